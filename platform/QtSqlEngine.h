#pragma once

#include "SqlEngine.h"

// The engines on Qt's SQL drivers: "SQLite" on QSQLITE (a local file, made when
// missing) and "MSSQL" on QODBC with FreeTDS (TDS 7.4, UTF-8).
//
// SQLite keeps dates as ISO text ("yyyy-MM-dd", "HH:mm:ss.zzz", "yyyy-MM-dd
// HH:mm:ss.zzz"); reading takes that text or a number (a day serial). Column types
// come from the declared type of the column (BIGINT, VARCHAR(20), NUMERIC(15,2), DATE,
// BOOLEAN, ...), an expression's from its first value.

namespace platform {

/// A new engine of the driver "SQLite" or "MSSQL"; nullptr for another name.
std::unique_ptr<TSqlEngine> CreateQtSqlEngine(const QString &driverName);

/// The ODBC connection string for FreeTDS made from the parameter lines (Server,
/// Port (1433 by default), Database, User_Name, Password).
QString FreeTdsConnectionString(const QStringList &params);

/// The field type of a declared SQL column type ("VARCHAR(20)", "NUMERIC(15,2)",
/// "BIGINT", "BLOB SUB_TYPE TEXT", ...), with its size and scale; ftUnknown when the
/// text names no type.
TFieldType FieldTypeOfDeclared(const QString &declared, int *size = nullptr, int *scale = nullptr);

/// What a bound value goes to the driver as: SQLite (sqlite set) or ODBC. An exact
/// decimal goes to ODBC as its text, which the server reads exactly.
QVariant DriverValue(const TSqlValue &value, bool sqlite);
/// A value the driver fetched, in the data layer's form for a column of the type and
/// scale (an exact decimal for NUMERIC and DECIMAL, a day serial for dates).
QVariant FetchedValue(const QVariant &raw, TFieldType type, int scale);

} // namespace platform
