// Generators, new codes and record counts: on the embedded Firebird fixture, and SQL
// Server's statements recorded by a stand-in engine (no SQL Server runs here).

#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "FbClient.h"
#include "FirebirdTestSupport.h"
#include "MemTable.h"
#include "OyAdConnection.h"
#include "OyAdQuery.h"
#include "data/DataTestSupport.h"
#include "data/SqlServerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// Each test runs this set-up afresh: sequence GEN_T is created new, and table T gets five rows
// whose A is ID mod 2. That gives A = 1, 0, 1, 0, 1, so three rows have A=1 and two have A=0,
// which the counting tests rely on.
class GeneratorTest : public testsupport::FirebirdConnectionTest<TOyAdConnection>
{
protected:
    void SetUp() override
    {
        // When the base set-up has skipped the test, nothing is created and the test body is not
        // expected to use the connection.
        FirebirdConnectionTest::SetUp();
        if (IsSkipped())
            return;
        connection.ExecSQL(QStringLiteral("CREATE SEQUENCE GEN_T"));
        connection.ExecSQL(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER)"));
        // IDs 1 to 5 give A values 1,0,1,0,1; the expected counts 5, 3 and 2 below come from this
        // spread.
        for (int i = 1; i <= 5; ++i)
            connection.ExecSQL(QStringLiteral("INSERT INTO T (ID, A) VALUES (%1, %2)").arg(i).arg(i % 2));
        // Commits only when the statements left a transaction open, so the generator calls and
        // counts in each test start from stored data.
        if (connection.InTransaction())
            connection.Commit();
    }

    // The object under test; its generator and count methods take the connection as an argument
    // rather than holding one.
    TOyGenelCmp genel;
};

// The sequence is set just below the 32-bit limit. Two single steps cross 2147483647 into
// 2147483648, then NewKoduFB with step 10 gives 2147483648 + 10 = 2147483658, and
// GeneratorGetValue reads the same number back, so no value is cut to 32 bits.
TEST_F(GeneratorTest, CodesPastTheIntegerRangeStay64Bit)
{
    genel.GeneratorSetValue(&connection, QStringLiteral("GEN_T"), QStringLiteral("2147483646"));
    EXPECT_EQ(genel.GeneratorGetValue(&connection, QStringLiteral("GEN_T")), Q_INT64_C(2147483646));
    EXPECT_EQ(genel.NewKodu(&connection, QStringLiteral("GEN_T"), 1), Q_INT64_C(2147483647));
    EXPECT_EQ(genel.NewKodu(&connection, QStringLiteral("GEN_T"), 1), Q_INT64_C(2147483648));
    EXPECT_EQ(genel.NewKoduFB(&connection, 10, QStringLiteral("GEN_T")), Q_INT64_C(2147483658));
    EXPECT_EQ(genel.GeneratorGetValue(&connection, QStringLiteral("GEN_T")), Q_INT64_C(2147483658));
}

// The two calls report a missing generator differently: NewKodu returns -1, while
// GeneratorGetValue throws EDatabaseError.
TEST_F(GeneratorTest, AMissingGeneratorGivesMinusOne)
{
    EXPECT_EQ(genel.NewKodu(&connection, QStringLiteral("NO_SUCH_GEN"), 1), -1);
    EXPECT_THROW(genel.GeneratorGetValue(&connection, QStringLiteral("NO_SUCH_GEN")), EDatabaseError);
}

// Surrounding spaces in " 42 " are accepted. Each bad text must throw: trailing statement text,
// empty, a decimal, an exponent, hex, or a number too long for 64 bits. Afterwards the value is
// still 42 and T still counts 5 rows, so none of the refused texts reached the database.
TEST_F(GeneratorTest, SetValueRefusesAnythingButAWholeNumber)
{
    genel.GeneratorSetValue(&connection, QStringLiteral("GEN_T"), QStringLiteral(" 42 "));
    for (const char *bad : {"42; DROP TABLE T", "", "4.5", "1e3", "0x10", "99999999999999999999"}) {
        EXPECT_THROW(genel.GeneratorSetValue(&connection, QStringLiteral("GEN_T"), QString::fromLatin1(bad)),
                     EDatabaseError)
            << bad;
    }
    EXPECT_EQ(genel.GeneratorGetValue(&connection, QStringLiteral("GEN_T")), 42) << "nothing ran";
    EXPECT_EQ(genel.KayitSayisiAl2(&connection, QStringLiteral("T"), QStringLiteral("ID"), QString(), -1), 5);
}

// A freshly appended row has a null ID; the first call fills it with the sequence's first value,
// 1. The second call finds the field already set and leaves it at 1.
TEST_F(GeneratorTest, NewKoduFieldFillsOnlyANullField)
{
    TMemTable table;
    table.FieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    table.CreateDataSet();
    table.Append();
    genel.NewKoduField(&connection, table.FieldByName(QStringLiteral("ID")), QStringLiteral("GEN_T"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 1);
    genel.NewKoduField(&connection, table.FieldByName(QStringLiteral("ID")), QStringLiteral("GEN_T"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 1);
}

// Works on the same database file through TFbDatabase and TFbTransaction directly, with the test
// connection closed first. NewKoduFBIB with step 3 on a new sequence returns 3. The transaction
// passed in is not left active, both on success and when the generator is missing and -1 comes
// back.
TEST_F(GeneratorTest, FirebirdStatementCodesCommitAnInactiveTransaction)
{
    TFbDatabase database;
    database.SetDatabaseName(db.Path());
    database.SetParams(db.Params());
    connection.Close();
    database.Open();
    TFbTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    EXPECT_EQ(genel.NewKoduFBIB(&database, &transaction, 3, QStringLiteral("GEN_T")), 3);
    EXPECT_FALSE(transaction.Active());
    EXPECT_EQ(genel.NewKoduFBIB(&database, &transaction, 1, QStringLiteral("NO_SUCH_GEN")), -1);
    EXPECT_FALSE(transaction.Active());
}

// One row of the count table: a condition text for KayitSayisiAl2 and the count it should give.
struct CountCase
{
    const char *condition;
    qint64 expected;
};

// A condition may be empty, bare, or start with "where" in either case, and each counts the same
// rows. A condition on an unknown column makes the count fail, and KayitSayisiAl2 then returns the
// default given as its last argument, -7 here.
TEST_F(GeneratorTest, CountsWithAndWithoutWhere)
{
    const CountCase cases[] = {{"", 5}, {"A=1", 3}, {"where A=1", 3}, {"WHERE A=0", 2}, {"NO_SUCH=1", -7}};
    for (const CountCase &c : cases)
        EXPECT_EQ(genel.KayitSayisiAl2(&connection, QStringLiteral("T"), QStringLiteral("ID"),
                                       QString::fromLatin1(c.condition), -7),
                  c.expected)
            << c.condition;
}

// KayitSayisiAl1 counts what the query's own SQL selects, keeping its WHERE and the bound
// parameter, so :A = 1 gives 3. A FIRST 2 select gives 2 rather than all 5 rows of T.
TEST_F(GeneratorTest, CountOfAQueryKeepsItsConditionsAndParameters)
{
    TOyAdQuery query;
    query.SetConnection(&connection);
    query.SetSQL({QStringLiteral("SELECT ID, A FROM T"), QStringLiteral("WHERE A = :A")});
    query.ParamByName(QStringLiteral("A")).SetAsInteger(1);
    EXPECT_EQ(genel.KayitSayisiAl1(&query, QStringLiteral("T"), QStringLiteral("ID")), 3);
    query.SetSQL({QStringLiteral("SELECT FIRST 2 ID FROM T")});
    EXPECT_EQ(genel.KayitSayisiAl1(&query, QStringLiteral("T"), QStringLiteral("ID")), 2)
        << "a FIRST select is wrapped as a derived table and counted whole";
}

// --- texts -----------------------------------------------------------------------

struct NumberCase
{
    double number;
    int width;
    const char *text;
};

// NumaraUret pads with leading zeros up to the width but never cuts: 12345 stays whole at width 3,
// and width 0 or -1 gives the plain text. A fraction is padded as text, so 2.5 becomes "2.5" and
// then "002.5" at width 5.
TEST(GeneratorTexts, NumaraUret)
{
    const NumberCase cases[] = {{7, 4, "0007"}, {12345, 3, "12345"}, {0, 0, "0"}, {42, -1, "42"}, {2.5, 5, "002.5"}};
    for (const NumberCase &c : cases)
        EXPECT_EQ(TOyGenelCmp::NumaraUret(c.number, c.width), QString::fromLatin1(c.text)) << c.text;
}

// IsSQLFirst matches FIRST, TOP and ROWS only in upper case, so lower-case "first" gives false.
// FIRSTNAME is a column name, not a FIRST clause.
TEST(GeneratorTexts, IsSQLFirst)
{
    const struct
    {
        const char *sql;
        bool first;
    } cases[] = {{"SELECT FIRST 10 * FROM T", true}, {"SELECT TOP 5 * FROM T", true},
                 {"SELECT * FROM T ROWS 1 TO 5", true}, {"select first 10 * from t", false},
                 {"SELECT FIRSTNAME FROM T", false}};
    for (const auto &c : cases)
        EXPECT_EQ(TOyGenelCmp::IsSQLFirst(QString::fromLatin1(c.sql)), c.first) << c.sql;
}

// One case for KayitSayisiAlBase: the test name, the database type that selects the rules, the
// input SQL, the counted field and the exact statement expected.
struct BaseCase
{
    const char *name;
    TDatabaseType kind;
    const char *sql;
    const char *field;
    const char *expected;
};

class CountBase : public testing::TestWithParam<BaseCase>
{
};

TEST_P(CountBase, BuildsTheCountingStatement)
{
    testsupport::Application();
    TOyGenelCmp genel;
    genel.SetDatabaseType(GetParam().kind);
    EXPECT_EQ(genel.KayitSayisiAlBase(QString::fromLatin1(GetParam().sql), QString::fromLatin1(GetParam().field)),
              QString::fromLatin1(GetParam().expected));
}

// KayitSayisiAlBase keeps only the counted field in the select list, wraps the statement as
// derived table CNT and counts CNT.<field>. An ORDER BY line is removed, whether at the line start
// or indented. When FIRST or TOP is present, that clause is removed and the ORDER BY kept. An
// empty statement gives empty text.
INSTANTIATE_TEST_SUITE_P(
    Texts, CountBase,
    testing::Values(
        BaseCase{"FirebirdDropsOrder", dbtFirebird, "SELECT A.ID, A.N FROM T A\r\nWHERE A.X=1\r\nORDER BY A.N", "A.ID",
                 "SELECT COUNT(CNT.ID) FROM (\r\nSELECT A.ID FROM T A\r\nWHERE A.X=1\r\n) CNT"},
        BaseCase{"FirebirdKeepsOrderWithFirst", dbtFirebird, "SELECT FIRST 5 ID FROM T\r\nORDER BY ID", "ID",
                 "SELECT COUNT(CNT.ID) FROM (\r\nSELECT ID FROM T\r\nORDER BY ID\r\n) CNT"},
        BaseCase{"SqlServerDropsOrderOnItsOwnLine", dbtSQLServer, "SELECT ID FROM T\r\n ORDER BY ID", "ID",
                 "SELECT COUNT(CNT.ID) FROM (\r\nSELECT ID FROM T\r\n) CNT"},
        BaseCase{"SqlServerDropsOrderAtTheLineStart", dbtSQLServer, "SELECT ID FROM T\r\nORDER BY ID", "ID",
                 "SELECT COUNT(CNT.ID) FROM (\r\nSELECT ID FROM T\r\n) CNT"},
        BaseCase{"FirebirdDropsIndentedOrder", dbtFirebird, "SELECT ID FROM T\r\n   ORDER BY ID", "ID",
                 "SELECT COUNT(CNT.ID) FROM (\r\nSELECT ID FROM T\r\n) CNT"},
        BaseCase{"SqlServerKeepsOrderWithTop", dbtSQLServer, "SELECT TOP 5 ID FROM T\r\n ORDER BY ID", "ID",
                 "SELECT COUNT(CNT.ID) FROM (\r\nSELECT ID FROM T\r\n ORDER BY ID\r\n) CNT"},
        BaseCase{"Empty", dbtFirebird, "", "ID", ""}),
    [](const testing::TestParamInfo<BaseCase> &info) { return std::string(info.param.name); });

// --- SQL Server, through a stand-in engine that records every statement -------------

struct SqlServerCase
{
    const char *name;
    const char *version;
    // The version text the recorded engine reports; it decides which generation of generator
    // statements the code uses.
    const char *expected; // the statements after the version query, joined by " | "
};

// The version is set on the recorder before Open, so the connection sees it when it opens. server
// is declared before connection, so it is constructed before the connection and destroyed after
// it.
class SqlServerGenerators : public testing::TestWithParam<SqlServerCase>
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        testsupport::SqlServerRecorded().version = QString::fromLatin1(GetParam().version);
        connection.SetDriverName(QStringLiteral("MSSQL"));
        connection.Open();
        genel.SetDatabaseType(dbtSQLServer);
    }

    // Every statement the recorded engine received, in order.
    static QStringList Recorded() { return testsupport::RecordingSqlServer::Statements(); }

    testsupport::RecordingSqlServer server;
    TOyAdConnection connection;
    TOyGenelCmp genel;
};

// GeneratorGetValue returns 3000000000, the value the recorded engine gives back. Both the read
// and the set first run SP_GEN_ID with increment 0, then a statement that depends on the engine
// generation.
TEST_P(SqlServerGenerators, ValuesAndSettingsFollowTheEngineGeneration)
{
    EXPECT_EQ(genel.GeneratorGetValue(&connection, QStringLiteral("GEN_T")), Q_INT64_C(3000000000));
    genel.GeneratorSetValue(&connection, QStringLiteral("GEN_T"), QStringLiteral("77"));
    EXPECT_EQ(Recorded().join(QStringLiteral(" | ")), QString::fromLatin1(GetParam().expected));
}

// Version 10.50 reads and writes the GEN_IDT table. Version 11.0 reads sys.sequences, and sets the
// value by restarting the sequence and then selecting its next value.
INSTANTIATE_TEST_SUITE_P(
    Generations, SqlServerGenerators,
    testing::Values(
        SqlServerCase{"Before2012", "10.50.1600.1",
                      "DECLARE @GEN_VALUE2 BIGINT; EXEC SP_GEN_ID 'GEN_T', 0, @GEN_VALUE = @GEN_VALUE2 OUTPUT | "
                      "SELECT GEN_VALUE FROM GEN_IDT WHERE GEN_NAME='GEN_T' | "
                      "DECLARE @GEN_VALUE2 BIGINT; EXEC SP_GEN_ID 'GEN_T', 0, @GEN_VALUE = @GEN_VALUE2 OUTPUT | "
                      "UPDATE GEN_IDT SET GEN_VALUE=77 WHERE GEN_NAME='GEN_T'"},
        SqlServerCase{"From2012", "11.0.2100.60",
                      "DECLARE @GEN_VALUE2 BIGINT; EXEC SP_GEN_ID 'GEN_T', 0, @GEN_VALUE = @GEN_VALUE2 OUTPUT | "
                      "SELECT CAST(CURRENT_VALUE AS BIGINT) FROM sys.sequences WHERE NAME='GEN_T' | "
                      "DECLARE @GEN_VALUE2 BIGINT; EXEC SP_GEN_ID 'GEN_T', 0, @GEN_VALUE = @GEN_VALUE2 OUTPUT | "
                      "ALTER SEQUENCE GEN_T RESTART WITH 77; SELECT NEXT VALUE FOR GEN_T"}),
    [](const testing::TestParamInfo<SqlServerCase> &info) { return std::string(info.param.name); });

// A subclass overriding NewKoduMSSQL changes NewKodu's result (step 5 gives 1000 + 5 = 1005), so
// NewKodu dispatches to the virtual method. The base class runs SP_GEN_ID with the step and
// returns 3000000000. GeneratorSetValueStr builds its UPDATE only before 2012, doubling the quote
// in G'X; from 2012 it returns empty text.
TEST_P(SqlServerGenerators, NewCodesGoThroughTheVirtualMethod)
{
    struct OwnCodes : TOyGenelCmp
    {
        qint64 NewKoduMSSQL(TADConnection *, int Step, const QString &) override { return 1000 + Step; }
    } own;
    own.SetDatabaseType(dbtSQLServer);
    EXPECT_EQ(own.NewKodu(&connection, QStringLiteral("GEN_T"), 5), 1005);
    EXPECT_EQ(genel.NewKodu(&connection, QStringLiteral("GEN_T"), 1), Q_INT64_C(3000000000));
    EXPECT_TRUE(Recorded().last().contains(QLatin1String("EXECUTE SP_GEN_ID @GEN_NAME='GEN_T',@INCREMENT=1")));
    // A version starting with "10." marks the pre-2012 case.
    const bool before2012 = QString::fromLatin1(GetParam().version).startsWith(QLatin1String("10."));
    EXPECT_EQ(genel.GeneratorSetValueStr(&connection, QStringLiteral("T"), QStringLiteral("BLKODU"), QStringLiteral("G'X")),
              before2012 ? QStringLiteral("UPDATE GEN_IDT SET GEN_VALUE=(SELECT MAX(COALESCE(BLKODU,0)) FROM T) WHERE GEN_NAME='G''X'")
                         : QString());
}

} // namespace
