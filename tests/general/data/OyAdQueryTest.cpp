/*
 * Tests the query component on a Firebird fixture and on SQLite. The tests cover how opening and
 * executing rewrite the SQL text, how generator calls and marker blocks are handled, how the
 * primary key and the last error are reported, and how a local index reorders rows. The
 * FirebirdQuery fixture supplies query, connection and db, and each test sets SQLText before Open
 * or ExecSQL. EchoTest points OySqlEcho at a temporary folder, where the presence of sqldebug.txt
 * turns on writing statements with their parameter values into sqlquery.txt, and it clears the
 * folder again in TearDown.
 */
#include "OyAdQuery.h"

#include "DataTestSupport.h"
#include "OyAdQueryDialect.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

using namespace platform;

namespace {

using FirebirdQuery = testsupport::FirebirdQueryTest<>;

// The rewrite must happen only once: the GEN_ID call is wrapped in a subselect on SP_GEN_ID, and a
// reopen must leave SQLText identical instead of wrapping the wrapped call again, while the
// generator still advances.
TEST_F(FirebirdQuery, OpeningRewritesTheFamilysGeneratorCallOnce)
{
    query.SetSQLText(QStringLiteral("SELECT GEN_ID(GEN_CARI, 1) AS V FROM RDB$DATABASE"));
    query.Open();
    const qint64 first = query.FieldByName(QStringLiteral("V"))->AsLargeInt();
    EXPECT_TRUE(query.SQLText().contains(QLatin1String("(SELECT GEN_VALUE FROM SP_GEN_ID('GEN_CARI', 1))")))
        << query.SQLText().toStdString();
    const QString rewritten = query.SQLText();
    query.Close();
    query.Open();
    EXPECT_EQ(query.SQLText(), rewritten) << "a second open nests nothing";
    // Each open calls the generator again, so with a step of 1 the second value is exactly first +
    // 1.
    EXPECT_EQ(query.FieldByName(QStringLiteral("V"))->AsLargeInt(), first + 1);
}

TEST_F(FirebirdQuery, MarkerBlocksRunOnFirebird)
{
    // "#003" keeps its content on Firebird; "#001" drops the time of day.
    query.SetSQLText(QStringLiteral("SELECT 1 #003+1#003 AS A, #001ZAMAN#001 AS D FROM CARI WHERE BLKODU=1"));
    query.Open();
    // The "+1" inside the #003 block stays, so A is 1 + 1 = 2.
    EXPECT_EQ(query.FieldByName(QStringLiteral("A"))->AsInteger(), 2);
    const double day = query.FieldByName(QStringLiteral("D"))->AsDateTime();
    // A value with no time of day equals its own integer part; being above 45000 rules out a zero
    // or empty value.
    EXPECT_DOUBLE_EQ(day, std::trunc(day));
    EXPECT_GT(day, 45000);
}

TEST_F(FirebirdQuery, ExecutingRewritesTheTextButBindsValuesUnchanged)
{
    // A stored text holding the family's constructs comes back exactly as written.
    const QString stored = QStringLiteral("A #001x#001 || FIRST LEFT JOIN1 !GEN_ID(G,1) 'q'");
    // Only the statement text is rewritten; the stored string bound to ADI holds the same
    // constructs and must reach the table untouched.
    query.SetSQLText(QStringLiteral("INSERT INTO CARI (BLKODU, KODU, ADI) VALUES (!GEN_ID(GEN_CARI, 1) + 100, 'K', :ADI)"));
    query.ParamByName(QStringLiteral("ADI")).SetAsString(stored);
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 1);
    // The connection is closed before db reads the table through a separate isql session.
    connection.Close();
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT ADI FROM CARI WHERE KODU = 'K';")), QStringList{stored});
}

TEST_F(FirebirdQuery, KeepsTheLastErrorAndFindsThePrimaryKey)
{
    query.SetSQLText(QStringLiteral("SELECT BLKODU, KODU FROM CARI ORDER BY BLKODU"));
    query.Open();
    // A plain select on CARI reports BLKODU as its key, while an aggregate with no key column
    // reports an empty string.
    EXPECT_EQ(query.GetPrimaryKey(), QStringLiteral("BLKODU"));
    query.Close();
    query.SetSQLText(QStringLiteral("SELECT COUNT(*) AS N FROM CARI"));
    query.Open();
    EXPECT_EQ(query.GetPrimaryKey(), QString());
    query.Close();

    // BLKODU 1 already exists in the fixture, so this insert breaks the primary key; ExecSQL
    // throws and GetLastError keeps the server's message.
    query.SetSQLText(QStringLiteral("INSERT INTO CARI (BLKODU, KODU) VALUES (1, 'DUP')"));
    EXPECT_THROW(query.ExecSQL(), EDatabaseError);
    EXPECT_TRUE(query.GetLastError().contains(QLatin1String("PRIMARY"), Qt::CaseInsensitive))
        << query.GetLastError().toStdString();
}

TEST_F(FirebirdQuery, ADescendingLocalIndexOrdersTheRows)
{
    query.SetSQLText(QStringLiteral("SELECT BLKODU, KODU FROM CARI"));
    query.Open();
    // The index is built on the already open dataset and takes effect without a reopen: First
    // lands on the highest KODU and Last on the lowest.
    query.Oy_CreateNewIndex(QStringLiteral("IX_KODU"), QStringLiteral("KODU"), true, true);
    query.First();
    EXPECT_EQ(query.FieldByName(QStringLiteral("KODU"))->AsString(), QStringLiteral("C003"));
    query.Last();
    EXPECT_EQ(query.FieldByName(QStringLiteral("KODU"))->AsString(), QStringLiteral("C001"));
}

// Runs without the Firebird fixture, on a SQLite file in a temporary directory where A has one row
// and B is empty. The same Firebird-style text must work: the #003 block still adds 1, and LEFT
// JOIN1 behaves as a left join, so B.NOT_ is null for the unmatched row.
TEST(TOyAdQueryTest, SqliteTakesFirebirdsConstructs)
{
    testsupport::Application();
    QTemporaryDir dir;
    TADConnection connection;
    connection.SetParams({QStringLiteral("DriverId=SQLite"), QStringLiteral("Database=") + dir.filePath("t.db")});
    connection.Open();
    connection.ExecSQL(QStringLiteral("CREATE TABLE A (ID INTEGER, AD VARCHAR(10))"));
    connection.ExecSQL(QStringLiteral("CREATE TABLE B (ID INTEGER, NOT_ VARCHAR(10))"));
    connection.ExecSQL(QStringLiteral("INSERT INTO A VALUES (1, 'x')"));
    TOyAdQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(QStringLiteral("SELECT A.ID #003+1#003 AS V, B.NOT_ FROM A LEFT JOIN1 B ON B.ID = A.ID"));
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("V"))->AsInteger(), 2);
    EXPECT_TRUE(query.FieldByName(QStringLiteral("NOT_"))->IsNull());
}

// --- the echo files ---------------------------------------------------------------

class EchoTest : public FirebirdQuery
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the query exists before the echo folder is set.
        FirebirdQuery::SetUp();
        OySqlEcho::SetFolder(folder.path());
    }
    // An empty folder turns echoing off, so later tests do not write into this fixture's deleted
    // temporary directory.
    void TearDown() override { OySqlEcho::SetFolder(QString()); }

    // Creates sqldebug.txt with the given content; the ALLSQL line chooses between keeping only
    // the last statement (0) and appending each one (1).
    void Switch(const QByteArray &content)
    {
        QFile file(folder.filePath("sqldebug.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Reads sqlquery.txt in the local 8-bit encoding, or gives an empty string when the file does
    // not exist.
    QString Echo() const
    {
        QFile file(folder.filePath("sqlquery.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }
    // Closes first because a dataset left open by an earlier Run must be reopened to run and echo
    // again. ADI is bound as text and NO as the integer 0, so the echo shows values in place of
    // both parameters.
    void Run(const QString &name)
    {
        query.Close();
        query.SetSQLText(QStringLiteral("SELECT KODU FROM CARI WHERE ADI <> :ADI AND BLKODU > :NO"));
        query.ParamByName(QStringLiteral("ADI")).SetAsString(name);
        query.ParamByName(QStringLiteral("NO")).SetAsInteger(0);
        query.Open();
    }

    QTemporaryDir folder;
};

TEST_F(EchoTest, NothingIsWrittenWithoutTheSwitchFile)
{
    Run(QStringLiteral("a"));
    EXPECT_FALSE(QFile::exists(folder.filePath("sqlquery.txt")));
}

TEST_F(EchoTest, WritesTheLastStatementWithItsValues)
{
    Switch("ALLSQL=0\n");
    Run(QStringLiteral("O'Brien"));
    Run(QStringLiteral("İkinci"));
    const QString echo = Echo();
    // Each echoed statement carries one line of 107 dashes, so the count equals the number of
    // statements in the file; with ALLSQL=0 the second run replaces the first.
    EXPECT_EQ(echo.count(QString(107, u'-')), 1) << echo.toStdString();
    // Parameters appear as literals in the echo: the string in quotes and the integer bare.
    EXPECT_TRUE(echo.contains(QStringLiteral("WHERE ADI <> 'İkinci' AND BLKODU > 0"))) << echo.toStdString();
    EXPECT_FALSE(echo.contains(QLatin1String("Brien")));
}

TEST_F(EchoTest, AppendsEveryStatementWithAllSql)
{
    Switch("ALLSQL=1\n");
    Run(QStringLiteral("O'Brien"));
    Run(QStringLiteral("b"));
    const QString echo = Echo();
    EXPECT_EQ(echo.count(QString(107, u'-')), 2) << echo.toStdString();
    // A quote inside a value is doubled in the echo, as in an SQL string literal.
    EXPECT_TRUE(echo.contains(QStringLiteral("ADI <> 'O''Brien'"))) << echo.toStdString();
    EXPECT_TRUE(echo.contains(QStringLiteral("ADI <> 'b'")));
}

// An echo file already past 20,000,000 bytes is started anew rather than appended to, so after one
// statement it is under 1000 bytes and holds only that statement.
TEST_F(EchoTest, StartsAnewPastTwentyMillionBytes)
{
    Switch("ALLSQL=1\n");
    {
        QFile big(folder.filePath("sqlquery.txt"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit.
        ASSERT_TRUE(big.resize(20000001));
    }
    Run(QStringLiteral("c"));
    EXPECT_LT(QFileInfo(folder.filePath("sqlquery.txt")).size(), 1000);
    EXPECT_TRUE(Echo().contains(QStringLiteral("ADI <> 'c'")));
}

} // namespace
