#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform { class TFbDatabase; class TFbTransaction; }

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

/// Creates a new database at path with params, runs the schema script in transaction
/// and commits it; the transaction is left to take the rows.
void CreateWithSchema(platform::TFbDatabase &db, platform::TFbTransaction &transaction, const QString &path,
                      const QStringList &params, const QString &schema);

/// Makes the database file path with fill unless it is there already: filled under a
/// passing name and renamed when full, so that a start cut short leaves no half-filled
/// database to be taken for a finished one. Answers the error text, or empty.
QString EnsureDatabaseFile(const QString &path, const std::function<void(const QString &part)> &fill,
                           bool *made = nullptr);

} // namespace griddemo
