#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform { class TFbSQL; }

// The grid demo's data: an embedded Firebird database of 10,000 invoices in the demo's
// data folder, made on the first start and used as it is on later ones.

namespace griddemo {

inline constexpr int kInvoiceCount = 10000;

/// The demo's folder: ~/.local/share/nuvato/griddemo/ (the user's data folder), with
/// a trailing "/".
QString DefaultDataFolder();

/// Points the Firebird client at an embedded root inside folder ("firebird/", the
/// installed engine's plugins linked). Call it before the first Firebird call of the
/// process. Answers why Firebird cannot run here; empty when it can.
QString PrepareEmbeddedFirebird(const QString &folder);

/// The database file in folder.
QString DatabasePath(const QString &folder);

/// Connection parameter lines of the data layer (driver "IB") for the database.
QStringList ConnectionParams(const QString &folder);

/// Makes the invoices database in folder unless it is there already. Answers the
/// error text, or empty on success (also when the database was kept). A database
/// that could not be filled is removed, so the next start makes it again.
QString EnsureDatabase(const QString &folder, bool *made = nullptr);

/// The demos' fixed number generator: for a seed, the same numbers on every machine, so
/// that a demo database holds the same rows wherever it is made.
class FixedRandom
{
public:
    explicit FixedRandom(quint32 seed) : seed_(seed) {}

    /// The next number, below bound.
    quint32 Next(quint32 bound)
    {
        seed_ = seed_ * 1664525u + 1013904223u;
        return (seed_ >> 8) % bound;
    }

private:
    quint32 seed_;
};

/// Creates a new database at path with the schema script, then inserts count rows into
/// table in one transaction: row sets the columns' parameters of the row with that id
/// (1 to count) on the prepared insert.
void FillDatabase(const QString &path, const QString &schema, const QString &table, const QStringList &columns,
                  int count, const std::function<void(platform::TFbSQL &insert, int id)> &row);

/// Makes the database file path with fill unless it is there already: filled under a
/// passing name and renamed when full, so that a start cut short leaves no half-filled
/// database to be taken for a finished one. Answers the error text, or empty.
QString EnsureDatabaseFile(const QString &path, const std::function<void(const QString &part)> &fill,
                           bool *made = nullptr);

} // namespace griddemo
