#pragma once

#include <QString>
#include <QStringList>

// The list-form demo's data: an embedded Firebird database of orders (table ORDERS) in
// the demo's data folder, made on the first start and used as it is on later ones.

namespace listformdemo {

inline constexpr int kOrderCount = 2000;

/// ~/.local/share/nuvato/listformdemo/ (the user's data folder), with a trailing "/".
QString DefaultDataFolder();

/// The database file in folder.
QString DatabasePath(const QString &folder);

/// Connection parameter lines of the data layer (driver "IB") for the database.
QStringList ConnectionParams(const QString &folder);

/// Makes the orders database in folder unless it is there already; the embedded
/// Firebird root must be prepared first (griddemo::PrepareEmbeddedFirebird). Answers
/// the error text, or empty on success. A database that could not be filled is
/// removed, so the next start makes it again.
QString EnsureDatabase(const QString &folder, bool *made = nullptr);

} // namespace listformdemo
