/*
 * Tests the SQL text helpers and the engine registry. A parameterized suite feeds ParamMarkers one
 * statement at a time and compares the marker names it finds with an expected list. The remaining
 * tests check ReplaceParamMarkers together with marker offsets, FirstTableAfterFrom, ParamValue
 * lookups in key=value lists, and which driver names CreateSqlEngine accepts.
 */
#include "SqlEngine.h"
#include "QStringPrinting.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Reduces the markers found in sql to their names, in order and with duplicates kept, so a case
// can compare them with a plain list.
QStringList names(const QString &sql)
{
    QStringList out;
    for (const TParamMarker &m : ParamMarkers(sql))
        out << m.Name;
    return out;
}

struct MarkerCase
{
    // A label that is streamed into the failure message, so a failing instance names its case.
    const char *what;
    const char *sql;
    QStringList expected;
};

class ParamMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(ParamMarkerTest, FindsMarkersOnlyInCode)
{
    const MarkerCase &c = GetParam();
    EXPECT_EQ(names(QString::fromUtf8(c.sql)), c.expected) << c.what;
}

// A colon followed by a second colon or by a digit starts no marker. Bodies of created procedures,
// triggers and functions yield none. An EXECUTE BLOCK yields only the markers in its parameter
// list before AS, so X appears once even though the body uses :X again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamMarkerTest,
    ::testing::Values(
        MarkerCase{"plain markers in order", "SELECT * FROM T WHERE A=:A AND B = :b_2", {"A", "b_2"}},
        MarkerCase{"a name repeated", "UPDATE T SET X=:V WHERE Y=:V", {"V", "V"}},
        MarkerCase{"inside a literal", "SELECT ':NOT' FROM T WHERE A=:A", {"A"}},
        MarkerCase{"doubled quote in a literal", "SELECT 'it''s :NOT' , :YES FROM T", {"YES"}},
        MarkerCase{"line comment", "SELECT 1 -- :NOT here\nFROM T WHERE A=:A", {"A"}},
        MarkerCase{"block comment", "SELECT /* :NOT\n:NOR */ :A FROM T", {"A"}},
        MarkerCase{"quoted name", "SELECT \"col:NOT\" FROM T WHERE \"X\"=:X", {"X"}},
        MarkerCase{"bracketed name", "SELECT [a:NOT] FROM T WHERE B=:B", {"B"}},
        MarkerCase{"cast with two colons", "SELECT A::INTEGER FROM T", {}},
        MarkerCase{"colon then digit", "SELECT '12' || :1 FROM T", {}},
        MarkerCase{"Turkish letters in a name", "SELECT * FROM T WHERE A=:ŞUBE", {"ŞUBE"}},
        MarkerCase{"procedure body is PSQL", "CREATE PROCEDURE P (A INT) AS DECLARE X INT; BEGIN X = :A; END", {}},
        MarkerCase{"create or alter trigger", "CREATE OR ALTER TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END",
                   {}},
        MarkerCase{"recreate function", "RECREATE FUNCTION F RETURNS INT AS BEGIN RETURN :X; END", {}},
        MarkerCase{"execute block takes markers before AS only",
                   "EXECUTE BLOCK (X INTEGER = :X, Y VARCHAR(10) = :Y) AS DECLARE Z INT; BEGIN Z = :X; END",
                   {"X", "Y"}},
        MarkerCase{"comment before an execute block",
                   "/* note */ EXECUTE BLOCK (X INT = :X) AS BEGIN INSERT INTO T VALUES (:X); END", {"X"}},
        MarkerCase{"create table is plain SQL", "CREATE TABLE T (A INT DEFAULT 0)", {}},
        MarkerCase{"markers in a select after a table name like AS", "SELECT A AS B FROM T WHERE C=:C", {"C"}}));

TEST(SqlEngine, ReplacesMarkersWithQuestionMarks)
{
    // The ':B' inside the literal must survive replacement unchanged, while both real markers
    // become question marks.
    const QString sql = QStringLiteral("INSERT INTO T (A, B, C) VALUES (:A, ':B', :Cc)");
    EXPECT_EQ(ReplaceParamMarkers(sql, ParamMarkers(sql)), QStringLiteral("INSERT INTO T (A, B, C) VALUES (?, ':B', ?)"));
    const QVector<TParamMarker> m = ParamMarkers(sql);
    ASSERT_EQ(m.size(), 2);
    // Offset and Length index the original string and include the colon, so the second marker
    // spans the three characters ":Cc".
    EXPECT_EQ(sql.mid(m[1].Offset, m[1].Length), QStringLiteral(":Cc"));
}

struct TableCase
{
    const char *sql;
    const char *table;
};

TEST(SqlEngine, FirstTableAfterFrom)
{
    // A FROM inside a literal, a subquery or a comment is skipped. Quotes around a name are
    // dropped, and a dotted name stays whole. An empty string means FROM is missing or is followed
    // by a derived table.
    const TableCase cases[] = {
        {"SELECT * FROM STOK WHERE A=1", "STOK"},
        {"select a from  stok_hareket s join cari c on 1=1", "stok_hareket"},
        {"SELECT 'FROM X' AS A FROM \"Table One\" T", "Table One"},
        {"SELECT (SELECT MAX(B) FROM INNER_T) AS M FROM OUTER_T", "OUTER_T"},
        {"SELECT * FROM (SELECT 1 FROM RDB$DATABASE)", ""},
        {"SELECT 1", ""},
        {"-- FROM NOTE\nSELECT * FROM dbo.CARI", "dbo.CARI"},
    };
    for (const TableCase &c : cases)
        EXPECT_EQ(FirstTableAfterFrom(QString::fromUtf8(c.sql)), QString::fromUtf8(c.table)) << c.sql;
}

TEST(SqlEngine, ParamValueIgnoresCaseAndTakesTheFirst)
{
    // Key matching ignores case and the spaces around '='. The value is split at the first '=', so
    // "a=b" is kept whole. The first match wins, giving /tmp/a.db rather than /tmp/b.db. An entry
    // with no '=' matches nothing, and a missing key gives an empty string.
    const QStringList params = {"DriverId=SQLite", "database = /tmp/a.db", "Database=/tmp/b.db", "Password=a=b",
                                "broken line"};
    EXPECT_EQ(ParamValue(params, "DRIVERID"), "SQLite");
    EXPECT_EQ(ParamValue(params, "Database"), "/tmp/a.db");
    EXPECT_EQ(ParamValue(params, "password"), "a=b");
    EXPECT_EQ(ParamValue(params, "Server"), "");
}

TEST(SqlEngine, RegistryKnowsTheDriversAndRefusesOthers)
{
    const QStringList drivers = RegisteredSqlEngines();
    for (const char *d : {"IB", "MSSQL", "SQLite"}) {
        EXPECT_TRUE(drivers.contains(QLatin1String(d))) << d;
        std::unique_ptr<TSqlEngine> e = CreateSqlEngine(QLatin1String(d));
        ASSERT_TRUE(e) << d;
        EXPECT_EQ(e->DriverName(), QLatin1String(d));
        // A newly created engine reports its own driver name and starts closed.
        EXPECT_FALSE(e->IsOpen());
    }
    // Driver names are matched with case, so "sqlite" throws EDatabaseError just like an unknown
    // driver.
    EXPECT_THROW(CreateSqlEngine("sqlite"), EDatabaseError);
    EXPECT_THROW(CreateSqlEngine("ORACLE"), EDatabaseError);
}

} // namespace
