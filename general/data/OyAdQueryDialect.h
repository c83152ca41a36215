#pragma once

#include <QString>

/// The rewriting of the family's SQL texts for the engine a connection talks to. The
/// programs write every statement once in Firebird's dialect with a few constructs of
/// their own ("LEFT JOIN1", "!GEN_ID(", "#3GEN_ID(", "GM_FISNOURET(", the marker blocks
/// "#001" .. "#005"); these functions turn such a text into SQL Server's dialect (driver
/// "MSSQL") or into plain Firebird SQL (driver "IB"; SQLite and any other driver take
/// Firebird's forms).
///
/// The rules apply to the statement's own text, never to what its string literals hold:
/// a literal reaches the database as written, whatever markers, function names, "||" or
/// FIRST it carries, so a value a clerk typed or a row held never turns into SQL. The
/// one exception is the marker block "#004 ... #004" inside a literal, the wildcard of
/// the filters' prefix templates ("%" on SQL Server, nothing elsewhere); values placed
/// into literals through platform::SqlText::LiteralBody never hold one.
///
/// Only statement texts go through here. Parameter values are data: callers bind them
/// unchanged, so a stored text keeps its markers, quotes and "||".
namespace OyAdQueryDialect {

/// The process-wide Unicode switch: while on, the SQL Server rewriting writes string
/// literals as N'...' and " VARCHAR(" as " NVARCHAR(". Off at start; the general
/// component's DBIsUnicode setter keeps it. Thread-safe.
bool UnicodeSwitch();
void SetUnicodeSwitch(bool on);

/// Sql in the dialect of DriverName ("MSSQL", "IB", "SQLite", ...; compared exactly),
/// with the Unicode switch as given. Rewriting an already rewritten text changes it no
/// further.
QString ConvertSQLDialect(const QString &DriverName, const QString &Sql, bool Unicode);
/// The same with the process-wide Unicode switch.
QString ConvertSQLDialect(const QString &DriverName, const QString &Sql);

/// The text a query runs on opening or executing: on Firebird (and SQLite) every
/// "#003" is dropped first, so that "#003" blocks keep their content there, then the
/// text is rewritten as above; on SQL Server the text, one batch, then declares every
/// variable of the rewriting it uses (DeclareBatchVariables).
QString QueryOpenSQL(const QString &DriverName, const QString &Sql, bool Unicode);
QString QueryOpenSQL(const QString &DriverName, const QString &Sql);

/// One SQL Server batch with the rewriting's own variables (@GEN_VALUE2, @GEN_VALUE3,
/// ... and @GM_FISNO) that it uses but does not declare itself declared at its start.
/// The rewriting declares them once, at the head of the text; a script split into
/// batches, or a "#4GEN_ID(" the head's line does not name, would otherwise use a
/// variable SQL Server has never seen. A variable already declared stays as it is, so
/// a second pass changes nothing.
QString DeclareBatchVariables(const QString &Batch);

/// The marker cleaning of the Firebird-only query: each block "#001" .. "#004" (both
/// markers and what stands between them) is removed, kind by kind; a marker without a
/// partner is removed alone. "#005" stays. Literals are left alone but for their
/// "#004" blocks, as above.
QString CleanIBMarkers(const QString &Sql);

/// "N" before every string literal that lacks one (SQL Server's Unicode literals).
/// Comments ("--" to the end of the line, "/* */") and quoted names are skipped, so an
/// apostrophe there never shifts what counts as a literal.
QString AddUnicodePrefix(const QString &Sql);

} // namespace OyAdQueryDialect
