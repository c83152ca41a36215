/*
 * Exercises the database services of TOyGenelCmp against a temporary Firebird database. It also
 * checks how SQL Server scripts are turned into batches, using a testsupport::RecordingSqlServer
 * whose Statements() lists what was sent. Most tests share the DBTest fixture, which opens a
 * connection, makes it genel's Master_DB and offers two helpers: CachedQuery for datasets that
 * keep edits until TrsCommitA stores them, and Isql for reading results back through the external
 * tool. Isql closes the connection first, so later reads in the same test go straight to
 * db.IsqlValues. The parameterised suites take their cases from constant tables; each row's `what`
 * or `name` text becomes the test's name.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "FbClient.h"
#include "FirebirdTestSupport.h"
#include "data/DataTestSupport.h"
#include "data/SqlServerTestSupport.h"
#include "OyAdConnection.h"
#include "OyAdQuery.h"
#include "OyIBQuery.h"
#include "PortTestSupport.h"
#include "SerialDate.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

using namespace platform;
using testsupport::FirebirdTestDatabase;

namespace {

// Fixture with a Firebird connection for each test; `connection` and `db` come from the base
// FirebirdConnectionTest, and `genel` is rebuilt for every test, so settings such as the database
// type never leak between tests.
class DBTest : public testsupport::FirebirdConnectionTest<TOyAdConnection>
{
protected:
    void SetUp() override
    {
        // The base set-up must run first so the connection is ready before genel is pointed at it.
        FirebirdConnectionTest::SetUp();
        // Services of genel that fall back on Master_DB now reach the same connection the test
        // passes explicitly.
        genel.Master_DB = &connection;
    }

    /// An open query with cached updates on the connection.
    std::unique_ptr<TOyAdQuery> CachedQuery(const QString &sql)
    {
        // The caller owns the query through the returned unique_ptr; it is freed when the test's
        // local goes out of scope.
        auto query = std::make_unique<TOyAdQuery>();
        query->SetConnection(&connection);
        // Cached updates are switched on before Open, so Edit, Post and Delete only collect
        // changes in the dataset until TrsCommitA or a cancel handles them.
        query->SetCachedUpdates(true);
        query->SetSQLText(sql);
        query->Open();
        return query;
    }

    // Reads values through the command-line tool after closing the test's connection. Callers that
    // read again in the same test use db.IsqlValues directly, since the connection is already
    // closed.
    QStringList Isql(const QString &select)
    {
        // Closing comes first, so the tool does not share the file with the test's own open
        // connection.
        connection.Close();
        return db.IsqlValues(select);
    }

    // The object under test; each test gets a fresh one with the default database type.
    TOyGenelCmp genel;
};

// --- scripts ------------------------------------------------------------------------

TEST_F(DBTest, ScriptSplitsOutsideLiteralsCommentsAndKnowsSetTerm)
{
    // Each semicolon inside a quoted literal, a block comment or a trailing line comment must not
    // split a statement. Only the semicolons between the two list entries count, so this list must
    // give exactly two inserts.
    QStringList first{QStringLiteral("INSERT INTO STOK VALUES (1, 'a;b')"),
                      QStringLiteral("/* one; two */ INSERT INTO STOK VALUES (2, 'c') -- d;e")};
    // SET TERM switches the terminator to ^, so the semicolon that ends the INSERT inside the
    // block does not cut the EXECUTE BLOCK short. The second SET TERM restores ';'.
    QStringList second{QStringLiteral("SET TERM ^ ;"),
              QStringLiteral("EXECUTE BLOCK AS BEGIN INSERT INTO STOK VALUES (3, 'x;y'); END^"),
              QStringLiteral("SET TERM ; ^")};
    QStringList third{QStringLiteral("UPDATE STOK SET STOKADI = STOKADI || '!' WHERE BLKODU = 3")};
    // Lines of the second list carry their terminators already: no separator for it.
    EXPECT_TRUE(genel.SQLCalistirScr(&connection, {&first}, false, QStringLiteral(";"), true));
    // The empty separator leaves each line as written; the SET TERM lines supply their own
    // terminators.
    EXPECT_TRUE(genel.SQLCalistirScr(&connection, {&second}, false, QString(), false));
    // The update appends '!' to row 3, so the expected 'x;y!' proves the block stored 'x;y' whole.
    EXPECT_TRUE(genel.SQLCalistirScr(&connection, {&third}, true, QStringLiteral(";"), false));
    // A successful run consumes its lines: both lists are emptied by the service.
    EXPECT_TRUE(first.isEmpty());
    EXPECT_TRUE(second.isEmpty());
    // The static ScreenCursor counter must be back at 0 once the calls return, whatever the calls
    // did to it in between.
    EXPECT_EQ(TOyGenelCmp::ScreenCursor(), 0);
    // Three rows in key order: 'a;b' from the literal, 'c' from the commented line, and the
    // block's 'x;y' with the '!' from the third script.
    EXPECT_EQ(Isql(QStringLiteral("SELECT STOKADI FROM STOK ORDER BY BLKODU;")),
              (QStringList{QStringLiteral("a;b"), QStringLiteral("c"), QStringLiteral("x;y!")}));
}

// The second insert repeats key 10, so the failure comes at statement 2 of 3 and the third insert
// must never run.
TEST_F(DBTest, AScriptFailingMidwayStopsThereAndNamesTheStatement)
{
    QTemporaryDir echo;
    // Statements are echoed into a temporary folder while it is set; the folder is cleared again
    // before QTemporaryDir removes it.
    OySqlEcho::SetFolder(echo.path());
    // An empty sqldebug.txt is created in the echo folder before the run; after the run the test
    // expects sqlquery2.txt there to hold data.
    QFile(echo.filePath("sqldebug.txt")).open(QIODevice::WriteOnly);
    QStringList lines{QStringLiteral("INSERT INTO STOK VALUES (10, 'ilk')"), QStringLiteral("INSERT INTO STOK VALUES (10, 'ikinci')"),
                      QStringLiteral("INSERT INTO STOK VALUES (12, 'üçüncü')")};
    try {
        // Reaching the next line means no exception came out, which is the failure being reported.
        genel.SQLCalistirScr(&connection, {&lines}, true, QStringLiteral(";"), false);
        ADD_FAILURE() << "the duplicate key did not raise";
    } catch (const EDatabaseError &e) {
        // The server's own text is kept in the message...
        EXPECT_TRUE(e.message().contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Line 2: INSERT INTO STOK VALUES (10, 'ikinci')")))
            << e.message().toStdString();
        // The same message is also left in FUpdateError for callers that do not catch the
        // exception.
        EXPECT_EQ(genel.FUpdateError, e.message());
    }
    // Echoing is turned off before the check, so nothing else writes into the folder after it is
    // measured.
    OySqlEcho::SetFolder(QString());
    EXPECT_TRUE(QFileInfo(echo.filePath("sqlquery2.txt")).size() > 0);
    // The first statement ran in the open transaction; the caller decides: here it
    // commits, so the row before the failure stays and the one after never ran.
    genel.TrsCommit(&connection);
    // Only 'ilk' is stored: the commit keeps the statement run before the failure, and the
    // statement after it never ran.
    EXPECT_EQ(Isql(QStringLiteral("SELECT STOKADI FROM STOK ORDER BY BLKODU;")), QStringList{QStringLiteral("ilk")});
}

// Both guard cases answer false instead of raising, and neither touches the lines it was given.
TEST_F(DBTest, ScriptWithoutListsOrConnectionAnswersFalse)
{
    QStringList lines{QStringLiteral("INSERT INTO STOK VALUES (1, 'a')")};
    // An empty list of lists gives false even though the connection is open.
    EXPECT_FALSE(genel.SQLCalistirScr(&connection, {}, true, QStringLiteral(";"), false));
    // A connection that was never opened gives false as well.
    TADConnection closed;
    EXPECT_FALSE(genel.SQLCalistirScr(&closed, {&lines}, true, QStringLiteral(";"), false));
    // The list still holds its one line, so nothing was consumed or run.
    EXPECT_EQ(lines.size(), 1);
}

// --- scripts on SQL Server: each statement is a batch of its own -----------------------

struct SqlServerScriptCase
{
    // Case name, also used as the test's name suffix.
    const char *what;
    // Script lines handed to SQLCalistirScr in this order.
    std::vector<const char16_t *> lines;
    // Each entry is one batch recorded by the server, in the order sent. The first batch is always
    // SET NOCOUNT ON.
    std::vector<const char16_t *> batches; // what the server is sent, in order
};

// Lets gtest print a failing case by its name instead of its bytes.
std::ostream &operator<<(std::ostream &os, const SqlServerScriptCase &c) { return os << c.what; }

// Header expected in the first batch that needs generator variables: it always declares
// @GEN_VALUE2 and @GEN_VALUE3, even when only one is used. Later batches declare just what they
// use.
#define GEN_HEAD u"DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\n"
// Text expected in front of the generator value in an INSERT ... SELECT whose GEN_ID carries a
// leading '!', so each selected row gets its own number.
#define ROW_WISE u"ROW_NUMBER() OVER (ORDER BY (SELECT TOP 1 DATABASE_ID FROM SYS.DATABASES)) + "

// Each input line becomes its own batch, and a batch redeclares every variable it uses, because
// T-SQL local variables do not outlive a batch. GEN_ID(G,n) becomes an SP_GEN_ID call into
// @GEN_VALUE2, or into @GEN_VALUE3 / @GEN_VALUE4 when prefixed with #3 / #4; calls appear in
// reverse order of the GEN_IDs in the statement. GM_FISNOURET(k) becomes a FISNO_URET call into
// @GM_FISNO, preceded by a separate declaring batch. The #001, #004 and #005 pairs are rewritten
// exactly as the expected texts show.
const SqlServerScriptCase kSqlServerScripts[] = {
    {"no_variables",
     {u"UPDATE T SET A=1", u"DELETE FROM T WHERE A=2"},
     {u"SET NOCOUNT ON", u"UPDATE T SET A=1", u"DELETE FROM T WHERE A=2"}},
    {"two_generator_inserts",
     {u"INSERT INTO T (A) VALUES (GEN_ID(GEN_T,1))", u"INSERT INTO T (A) VALUES (GEN_ID(GEN_T,1))"},
     {u"SET NOCOUNT ON",
      GEN_HEAD u"EXECUTE SP_GEN_ID @GEN_NAME=GEN_T,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
               u"INSERT INTO T (A) VALUES (@GEN_VALUE2)",
      u"DECLARE @GEN_VALUE2 BIGINT\r\nEXECUTE SP_GEN_ID @GEN_NAME=GEN_T,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
      u"INSERT INTO T (A) VALUES (@GEN_VALUE2)"}},
    {"every_generator_and_marker_form",
     {u"INSERT INTO T (A, B) VALUES (GEN_ID(GEN_A,1), #3GEN_ID(GEN_B,1))",
      u"INSERT INTO T2 (A, D) SELECT !GEN_ID(GEN_C,1), #001X.TARIH#001 FROM X",
      u"INSERT INTO T3 (A, B) VALUES (#4GEN_ID(GEN_D,1), #3GEN_ID(GEN_E,2))",
      u"UPDATE T SET B='#004 #004' WHERE A STARTING WITH 'A#004 #004' AND #005D#005 > '10:00'"},
     {u"SET NOCOUNT ON",
      GEN_HEAD u"EXECUTE SP_GEN_ID @GEN_NAME=GEN_B,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE3 OUTPUT\r\n"
               u"EXECUTE SP_GEN_ID @GEN_NAME=GEN_A,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
               u"INSERT INTO T (A, B) VALUES (@GEN_VALUE2, @GEN_VALUE3)",
      u"DECLARE @GEN_VALUE2 BIGINT\r\nEXECUTE SP_GEN_ID @GEN_NAME=GEN_C,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
      u"INSERT INTO T2 (A, D) SELECT " ROW_WISE u"@GEN_VALUE2, DATEADD(DAY,DATEDIFF(DAY,0,X.TARIH),0) FROM X",
      u"DECLARE @GEN_VALUE3 BIGINT,@GEN_VALUE4 BIGINT\r\n"
      u"EXECUTE SP_GEN_ID @GEN_NAME=GEN_E,@INCREMENT=2,@GEN_VALUE=@GEN_VALUE3 OUTPUT\r\n"
      u"EXECUTE SP_GEN_ID @GEN_NAME=GEN_D,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE4 OUTPUT\r\n"
      u"INSERT INTO T3 (A, B) VALUES (@GEN_VALUE4, @GEN_VALUE3)",
      u"UPDATE T SET B='%' WHERE A LIKE 'A%' AND CAST(D AS TIME) > '10:00'"}},
    {"document_numbers_in_two_statements",
     {u"INSERT INTO FIS (NO) VALUES (GM_FISNOURET(7))", u"UPDATE SAYAC SET SON=GM_FISNOURET(7)"},
     {u"SET NOCOUNT ON", u"DECLARE @GM_FISNO BIGINT",
      u"DECLARE @GM_FISNO BIGINT\r\n" GEN_HEAD u"EXECUTE FISNO_URET @FISTIPI=7,@FIS_NO=@GM_FISNO OUTPUT\r\n"
      u"INSERT INTO FIS (NO) VALUES (@GM_FISNO)",
      u"DECLARE @GM_FISNO BIGINT\r\nEXECUTE FISNO_URET @FISTIPI=7,@FIS_NO=@GM_FISNO OUTPUT\r\n"
      u"UPDATE SAYAC SET SON=@GM_FISNO"}},
    {"document_numbers_and_generators",
     {u"INSERT INTO FIS (BLKODU, NO) VALUES (GEN_ID(GEN_FIS,1), GM_FISNOURET(3))",
      u"INSERT INTO FISHR (BLKODU, NO) VALUES (GEN_ID(GEN_FISHR,1), GM_FISNOURET(3))"},
     {u"SET NOCOUNT ON", u"DECLARE @GM_FISNO BIGINT",
      u"DECLARE @GM_FISNO BIGINT\r\n" GEN_HEAD
      u"EXECUTE SP_GEN_ID @GEN_NAME=GEN_FIS,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
      u"EXECUTE FISNO_URET @FISTIPI=3,@FIS_NO=@GM_FISNO OUTPUT\r\n"
      u"INSERT INTO FIS (BLKODU, NO) VALUES (@GEN_VALUE2, @GM_FISNO)",
      u"DECLARE @GEN_VALUE2 BIGINT,@GM_FISNO BIGINT\r\n"
      u"EXECUTE SP_GEN_ID @GEN_NAME=GEN_FISHR,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
      u"EXECUTE FISNO_URET @FISTIPI=3,@FIS_NO=@GM_FISNO OUTPUT\r\n"
      u"INSERT INTO FISHR (BLKODU, NO) VALUES (@GEN_VALUE2, @GM_FISNO)"}},
};

#undef GEN_HEAD
#undef ROW_WISE

// Runs scripts on a connection with the MSSQL driver; the recording server takes the batches
// instead of a real one.
class SqlServerScripts : public testing::TestWithParam<SqlServerScriptCase>
{
protected:
    void SetUp() override
    {
        // The application object has to exist before the connection is opened.
        testsupport::Application();
        connection.SetDriverName(QStringLiteral("MSSQL"));
        connection.Open();
        // The SQL Server type is what makes SQLCalistirScr turn the script into the batches in the
        // table.
        genel.SetDatabaseType(dbtSQLServer);
    }

    // Declared before the connection, so it is built first and destroyed last, outliving every
    // batch the connection sends.
    testsupport::RecordingSqlServer server;
    TADConnection connection;
    TOyGenelCmp genel;
};

TEST_P(SqlServerScripts, EveryBatchDeclaresWhatItUses)
{
    QStringList lines;
    for (const char16_t *line : GetParam().lines)
        lines << QString::fromUtf16(line);
    // A failed run stops here, since comparing batches from a failed run would say nothing.
    ASSERT_TRUE(genel.SQLCalistirScr(&connection, {&lines}, true, QStringLiteral(";"), false));
    QStringList expected;
    for (const char16_t *batch : GetParam().batches)
        expected << QString::fromUtf16(batch);
    // The whole recorded sequence must match exactly: the count, the order and every character,
    // including the "\r\n" separators.
    EXPECT_EQ(testsupport::RecordingSqlServer::Statements(), expected);
    // As on Firebird, a successful run empties the list it was given.
    EXPECT_TRUE(lines.isEmpty());
}

// Test names come from each case's `what` text.
INSTANTIATE_TEST_SUITE_P(Cases, SqlServerScripts, testing::ValuesIn(kSqlServerScripts),
                         [](const auto &info) { return std::string(info.param.what); });

// --- reachable by name ------------------------------------------------------------

// Grids, reports and scripts call the database services by name.
TEST(DBServicesByName, AreInvokable)
{
    // Services that callers reach through Qt's meta-object system by name; each must be an
    // invokable method, slot or signal of TOyGenelCmp.
    const char *const names[] = {"ActiveAssignDsRecord", "AliasReplace", "AliasReplaceStr", "AssignDsRecord",
                                 "DataSetAcInt", "DataSetClone", "DsLocate", "DuplicateDsRecord", "ExecProc",
                                 "FieldHassAyarla", "GetServerDate", "JvCalcHassAyarla", "QueryCreate",
                                 "QueryMathAyarlaBase", "SQLCalistir1", "SQLCalistirScr", "SQLInsertEkle",
                                 "SQLSayiCevir", "StrToFieldClass", "TrsCommitA", "TrsCommitA1", "TrsCommitB",
                                 "TrsRollbackA", "GetActiveDBField", "ActionDBFieldStrOlustur"};
    const QMetaObject &meta = TOyGenelCmp::staticMetaObject;
    for (const char *name : names) {
        bool found = false;
        // methodCount also counts inherited methods, so a name declared in a base class is found
        // as well; the loop stops at the first match.
        for (int i = 0; i < meta.methodCount() && !found; ++i)
            found = meta.method(i).name() == name;
        EXPECT_TRUE(found) << name;
    }
    TOyGenelCmp genel;
    const QMetaObject *fieldClass = nullptr;
    // Calls the service by name as a caller would. The blanks and lower case in the argument show
    // that the lookup trims the text and ignores case before matching a field class.
    ASSERT_TRUE(QMetaObject::invokeMethod(&genel, "StrToFieldClass", Q_RETURN_ARG(const QMetaObject *, fieldClass),
                                          Q_ARG(QString, QStringLiteral(" tstringfield "))));
    EXPECT_EQ(fieldClass, &TStringField::staticMetaObject);
}

// --- transactions -----------------------------------------------------------------

TEST_F(DBTest, TrsCommitAStoresCachedUpdatesAndStatementsTogether)
{
    // CARI holds three rows here, with KODU values such as C001 for BLKODU 1.
    const auto cached = CachedQuery(QStringLiteral("SELECT BLKODU, KODU, ADI FROM CARI ORDER BY BLKODU"));
    TOyAdQuery &query = *cached;
    query.Edit();
    query.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Değişti"));
    query.Post();
    QStringList lines{QStringLiteral("INSERT INTO STOK VALUES (5, 'beş')")};
    // Changes to the cached dataset and the statement list are stored in one transaction.
    genel.TrsCommitA(&connection, {&query}, {&lines}, true, true);
    // After a successful store the dataset has no pending changes left.
    EXPECT_FALSE(query.UpdatesPending());
    EXPECT_EQ(Isql(QStringLiteral("SELECT ADI FROM CARI WHERE BLKODU = 1;")), QStringList{QStringLiteral("Değişti")});
    // Read with db.IsqlValues directly because Isql has just closed the connection.
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT STOKADI FROM STOK;")), QStringList{QStringLiteral("beş")});
}

TEST_F(DBTest, TrsCommitARollsBackAndLeavesTheFailingQueryInEditState)
{
    const auto cached = CachedQuery(QStringLiteral("SELECT BLKODU, KODU, ADI FROM CARI ORDER BY BLKODU"));
    TOyAdQuery &query = *cached;
    query.Edit();
    // Clearing KODU lets Post succeed locally; the refusal only comes when the changes are stored.
    query.FieldByName(QStringLiteral("KODU"))->Clear();  // NOT NULL: the store refuses it
    query.Post();
    QStringList lines{QStringLiteral("INSERT INTO STOK VALUES (6, 'altı')")};
    try {
        // The dataset fails before the statement list is reached.
        genel.TrsCommitA(&connection, {&query}, {&lines}, false, true);
        ADD_FAILURE() << "the refused change did not raise";
    } catch (const EDatabaseError &e) {
        EXPECT_FALSE(e.message().isEmpty());
        // The exception carries the same text the query recorded as its last error.
        EXPECT_EQ(e.message(), query.GetLastError());
    }
    // The failing query is put back into edit state with its changes still pending, so the user
    // can correct and retry.
    EXPECT_EQ(query.State(), dsEdit);
    EXPECT_TRUE(query.UpdatesPending());
    // The list still holds its insert, which shows the statements come after the datasets and were
    // skipped.
    EXPECT_EQ(lines.size(), 1) << "the statements never ran";
    // Cancel leaves edit state and CancelUpdates drops the cached changes; both are needed before
    // the query is clean.
    query.Cancel();
    query.CancelUpdates();
    // KODU of row 1 is unchanged in the database.
    EXPECT_EQ(Isql(QStringLiteral("SELECT KODU FROM CARI WHERE BLKODU = 1;")), QStringList{QStringLiteral("C001")});
    EXPECT_TRUE(db.IsqlValues(QStringLiteral("SELECT STOKADI FROM STOK;")).isEmpty());
}

// A later failure in TrsCommitA rolls back what the first dataset already stored; its
// changes must stay pending so that they can be stored again, never lost half-way.
struct LaterFailureCase
{
    // Case name, used as the test's name suffix.
    const char *name;
    // True makes the STOK dataset fail by leaving its NOT NULL key empty. False makes the
    // statement list fail with an insert into NOPE.
    bool secondDataSetFails;  // else the statement list fails
};

// Combines the Firebird fixture with the LaterFailureCase parameter.
class TrsCommitALaterFailure : public DBTest, public testing::WithParamInterface<LaterFailureCase>
{
};

TEST_P(TrsCommitALaterFailure, KeepsTheFirstDataSetsChangesPendingAndStoresNothing)
{
    const auto cachedCari = CachedQuery(QStringLiteral("SELECT BLKODU, KODU, ADI FROM CARI ORDER BY BLKODU"));
    TOyAdQuery &cari = *cachedCari;
    cari.Edit();
    cari.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Değişti"));
    cari.Post();
    // Moves to the last row (BLKODU 3) so the delete removes it; together with the edit and the
    // append this gives three cached changes.
    cari.Last();
    cari.Delete();
    cari.AppendRecord({4, QStringLiteral("C004"), QStringLiteral("Dördüncü")});
    ASSERT_EQ(cari.ChangeCount(), 3);

    const auto cachedStok = CachedQuery(QStringLiteral("SELECT BLKODU, STOKADI FROM STOK"));
    TOyAdQuery &stok = *cachedStok;
    stok.Append();
    // Only when the statement list is the failing part does the new STOK row get its key, so that
    // this dataset stores cleanly.
    if (!GetParam().secondDataSetFails)
        stok.FieldByName(QStringLiteral("BLKODU"))->SetAsInteger(8);  // else NOT NULL refuses it
    stok.FieldByName(QStringLiteral("STOKADI"))->SetAsString(QStringLiteral("sekiz"));
    stok.Post();

    // When the second dataset fails, this valid insert must not run either.
    QStringList lines{GetParam().secondDataSetFails ? QStringLiteral("INSERT INTO STOK VALUES (9, 'dokuz')")
                                                    : QStringLiteral("INSERT INTO NOPE VALUES (1)")};
    // CARI is stored first and succeeds; the later failure must undo that store inside the same
    // transaction.
    EXPECT_THROW(genel.TrsCommitA(&connection, {&cari, &stok}, {&lines}, false, true), EDatabaseError);

    // Nothing half-stored...
    const QStringList original{QStringLiteral("1 Şükrü Öğüt"), QStringLiteral("2 İkinci"), QStringLiteral("3 Üçüncü")};
    const QString cariRows = QStringLiteral("SELECT BLKODU || ' ' || ADI FROM CARI ORDER BY BLKODU;");
    // The three original rows are back: row 1's name, the deleted row 3 and the missing row 4 all
    // show that nothing of CARI stayed stored.
    EXPECT_EQ(db.IsqlValues(cariRows), original);
    // STOK stays empty in both cases: neither the dataset row nor the statement row was kept.
    EXPECT_TRUE(db.IsqlValues(QStringLiteral("SELECT STOKADI FROM STOK;")).isEmpty());
    // ...and nothing forgotten: the first dataset still holds its three changes.
    EXPECT_EQ(cari.State(), dsEdit);
    EXPECT_EQ(cari.ChangeCount(), 3);

    // Cancel only leaves edit state; the three cached changes stay and are stored by the retry.
    cari.Cancel();
    if (GetParam().secondDataSetFails) {
        // The refused STOK row is dropped only in that case. Otherwise its row 8 stays cached and
        // is stored by the retry.
        stok.CancelUpdates();
    }
    QStringList good{QStringLiteral("INSERT INTO STOK VALUES (10, 'on')")};
    // The retry uses a statement that succeeds, so both datasets and the list are stored together.
    genel.TrsCommitA(&connection, {&cari, &stok}, {&good}, false, true);
    EXPECT_FALSE(cari.UpdatesPending());
    EXPECT_FALSE(stok.UpdatesPending());
    // Row 1 changed, row 3 deleted and row 4 appended, exactly as cached before the first attempt.
    EXPECT_EQ(db.IsqlValues(cariRows),
              (QStringList{QStringLiteral("1 Değişti"), QStringLiteral("2 İkinci"), QStringLiteral("4 Dördüncü")}));
    // Row 8 appears only in the case where STOK itself was valid.
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT STOKADI FROM STOK ORDER BY BLKODU;")),
              GetParam().secondDataSetFails ? QStringList{QStringLiteral("on")}
                                            : (QStringList{QStringLiteral("sekiz"), QStringLiteral("on")}));
}

// One case for each place a later failure can come from.
const LaterFailureCase laterFailureCases[] = {
    {"SecondDataSet", true},
    {"StatementList", false},
};

// Names come from each case's `name` field.
INSTANTIATE_TEST_SUITE_P(Cases, TrsCommitALaterFailure, testing::ValuesIn(laterFailureCases),
                         [](const testing::TestParamInfo<LaterFailureCase> &info) { return std::string(info.param.name); });

TEST_F(DBTest, TrsCommitA1DestroysTheListsItTakes)
{
    // Allocated with new and never freed by the test: TrsCommitA1 takes the list and is expected
    // to destroy it.
    auto *lines = new QStringList{QStringLiteral("INSERT INTO STOK VALUES (7, 'yedi')")};
    // No datasets, just the list; the insert is still stored and committed.
    genel.TrsCommitA1(&connection, {}, {lines}, false, true);
    EXPECT_EQ(Isql(QStringLiteral("SELECT STOKADI FROM STOK;")), QStringList{QStringLiteral("yedi")});
}

// --- single statements --------------------------------------------------------------

struct StatementCase
{
    // Case name, used as the test's name suffix.
    const char *what;
    // Statement given to SQLCalistir1.
    const char16_t *sql;
    // Passed as the last argument of SQLCalistir1. With false a failing statement answers the
    // default; with true it raises.
    bool showException;
    // Expected result compared as text with the returned QVariant; "default" means the fallback
    // value passed in came back.
    const char *expected;  // the answer as text; "throws" when it must raise
};

std::ostream &operator<<(std::ostream &os, const StatementCase &c) { return os << c.what; }

// A SELECT is recognised even with leading blanks and lower case. A missing row or a failing
// select without showException gives the default. An UPDATE is executed and also answers the
// default. A GEN_ID on a fresh database answers the incremented value 5.
const StatementCase kStatements[] = {
    {"select_with_leading_blanks_opens", u"  select KODU from CARI where BLKODU = 2", false, "C002"},
    {"select_without_row_gives_default", u"SELECT KODU FROM CARI WHERE BLKODU = 99", false, "default"},
    {"failing_select_gives_default", u"SELECT NOPE FROM CARI", false, "default"},
    {"failing_select_raises_when_asked", u"SELECT NOPE FROM CARI", true, "throws"},
    {"update_with_subselect_is_executed", u"UPDATE CARI SET ADI = (SELECT MAX(KODU) FROM CARI) WHERE BLKODU = 3", false,
     "default"},
    {"rewritten_generator", u"SELECT GEN_ID(GEN_FIS, 5) FROM RDB$DATABASE", false, "5"},
};

class SQLCalistir1Test : public DBTest, public testing::WithParamInterface<StatementCase>
{
};

TEST_P(SQLCalistir1Test, AnswersTheFirstColumnOrTheDefault)
{
    const StatementCase &c = GetParam();
    // The "throws" cases pass true for showException and expect EDatabaseError; no value is
    // compared.
    if (QLatin1String(c.expected) == QLatin1String("throws")) {
        EXPECT_THROW(genel.SQLCalistir1(&connection, QString::fromUtf16(c.sql), QStringLiteral("default"), true),
                     EDatabaseError);
        return;
    }
    // The default is the text "default", so a case answering it can be told apart from an empty
    // column value.
    const QVariant v = genel.SQLCalistir1(&connection, QString::fromUtf16(c.sql), QStringLiteral("default"), c.showException);
    EXPECT_EQ(v.toString(), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Statements, SQLCalistir1Test, testing::ValuesIn(kStatements),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(DBTest, AnUpdateThroughSQLCalistir1IsCommitted)
{
    // The subselect is run against CARI itself: the highest KODU is written into row 3's ADI.
    genel.SQLCalistir1(&connection, QStringLiteral("UPDATE CARI SET ADI = (SELECT MAX(KODU) FROM CARI) WHERE BLKODU = 3"), 0);
    // Isql closes the connection and reads through the tool, so seeing C003 means the update was
    // committed, not just run.
    EXPECT_EQ(Isql(QStringLiteral("SELECT ADI FROM CARI WHERE BLKODU = 3;")), QStringList{QStringLiteral("C003")});
}

TEST_F(DBTest, AuditTagBindsTheUserName)
{
    // A quote in the name can neither end the literal nor add to the statement.
    const QString user = QStringLiteral("O'Brien', 'X");
    genel.SetLoginUserName(user);
    // Puts the login user name into the session context of this connection.
    genel.CreateAuditConstsOnDB(&connection);
    // Reading the context variable in the same session returns the whole name, quote included.
    EXPECT_EQ(genel.SQLCalistir1(&connection,
                                 QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', 'USER_NAME') FROM RDB$DATABASE"),
                                 QString())
                  .toString(),
              user);
}

TEST_F(DBTest, EnDeCryptDBRoundTripsAQuotedText)
{
    const QString plain = QStringLiteral("O'Neil 123");
    // The quote in the text must survive the round trip through the database.
    const QString coded = genel.EnDeCryptDB(&connection, plain, 7);
    EXPECT_NE(coded, plain);
    // Applying the same operation with the same key 7 to the coded text restores the original.
    EXPECT_EQ(genel.EnDeCryptDB(&connection, coded, 7), plain);
}

TEST_F(DBTest, QueryCreateOpensOnlyWithText)
{
    // Text of blanks only gives a closed query; as checked, it also ends up without a parent
    // despite the owner passed.
    std::unique_ptr<TOyAdQuery> blank(genel.QueryCreate(&connection, QStringLiteral("  "), false, &genel));
    EXPECT_FALSE(blank->Active());
    EXPECT_EQ(blank->parent(), nullptr);
    QObject owner;
    // Not freed here: the owner QObject deletes its children when it goes out of scope.
    TOyAdQuery *owned = genel.QueryCreate(&connection, QStringLiteral("SELECT KODU FROM CARI"), true, &owner);
    EXPECT_EQ(owned->parent(), &owner);
    EXPECT_TRUE(owned->Active());
    // A query created by QueryCreate uses the connection's own transaction.
    EXPECT_EQ(owned->Transaction(), connection.Transaction());
    // QueryCreateT returns its query in a unique_ptr, so the caller owns it.
    const std::unique_ptr<TOyAdQuery> threaded = genel.QueryCreateT(&connection, QStringLiteral("SELECT 1 FROM RDB$DATABASE"), false);
    EXPECT_TRUE(threaded->Active());
}

TEST_F(DBTest, ServerDateAndTheRunningClock)
{
    const double server = genel.GetServerDate(&connection);
    const double now = platform::SerialDate::FromDateTime(QDateTime::currentDateTime());
    // The tolerance is 1/24 of a day, so the server clock must be within one hour of the local
    // one.
    EXPECT_NEAR(server, now, 1.0 / 24);
    genel.ServerTarihSet(45000.5);
    // ServerTarihSet takes a serial date: 45000.5 is noon of day 45000.
    EXPECT_EQ(genel.ServerDate, platform::SerialDate::ToDateTime(45000.5));
    genel.ServerTarihCreate();
    ASSERT_NE(genel.ServerTimer, nullptr);
    // ServerTarihCreate starts a timer that fires every 1000 ms.
    EXPECT_TRUE(genel.ServerTimer->isActive());
    EXPECT_EQ(genel.ServerTimer->interval(), 1000);
}

// --- Firebird-only objects ----------------------------------------------------------

TEST_F(DBTest, FirebirdScriptsTransactionsAndQueries)
{
    // The shared connection is closed before a second client object opens the same database file.
    connection.Close();
    TFbDatabase database;
    database.SetDatabaseName(db.Path());
    database.SetParams(db.Params());
    // The transaction is created for the database; the unique_ptr below owns it.
    TFbTransaction *trs = genel.CreateTransactionIB(&database);
    // Declared after `database`, so it is destroyed before the database it belongs to.
    std::unique_ptr<TFbTransaction> owned(trs);
    EXPECT_EQ(trs->Params(), (QStringList{"read_committed", "rec_version", "nowait"}));
    database.SetDefaultTransaction(trs);
    database.Open();
    QStringList bad{QStringLiteral("INSERT INTO STOK VALUES (20, 'a')"), QStringLiteral("INSERT INTO NOPE VALUES (1)")};
    // The second statement fails, so the script raises...
    EXPECT_THROW(genel.SQLCalistirScrIB(trs, {&bad}, true, QStringLiteral(";"), false), EDatabaseError);
    // ...and, as on the TOyAd path, FUpdateError names the failing statement's line.
    EXPECT_TRUE(genel.FUpdateError.contains(QLatin1String("Line 2"))) << genel.FUpdateError.toStdString();
    QStringList good{QStringLiteral("INSERT INTO STOK VALUES (21, 'b')")};
    EXPECT_TRUE(genel.SQLCalistirScrIB(trs, {&good}, true, QStringLiteral(";"), false));
    // A count of 1 means the row from the first insert of the failed script is not seen through
    // trs; only row 21 is.
    EXPECT_EQ(genel.SQLCalistirIB3(trs, QStringLiteral("SELECT COUNT(*) FROM STOK"), -1, false).toInt(), 1);
    // A failing select with false for its last argument gives the default -1 instead of raising.
    EXPECT_EQ(genel.SQLCalistirIB3(trs, QStringLiteral("SELECT NOPE FROM STOK"), -1, false).toInt(), -1);
    std::unique_ptr<TOyIBQuery> query(genel.QueryCreateIB(&database, QStringLiteral("SELECT STOKADI FROM STOK"), false));
    EXPECT_EQ(query->FieldByName(QStringLiteral("STOKADI"))->AsString(), QStringLiteral("b"));
    // Afterwards the query returns all three CARI rows, so the WHERE 1=0 between the #001 markers
    // has no effect.
    EXPECT_TRUE(genel.SQLCalistirIB2(query.get(), QStringLiteral("SELECT KODU FROM CARI #001 WHERE 1=0 #001")));
    EXPECT_EQ(query->RecordCount(), 3);
    genel.TrsCommitIB(trs);
    // The query is freed while the database is still open.
    query.reset();
    database.Close();
    // Only 'b' survives the commit, checked after the database has been closed.
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT STOKADI FROM STOK;")), QStringList{QStringLiteral("b")});
}

// --- connecting ---------------------------------------------------------------------

TEST_F(DBTest, AFailedConnectIsWordedWithTheDatabaseName)
{
    TADConnection dest;
    // A file name in the test folder that does not exist.
    const QString missing = db.Folder() + QStringLiteral("/missing.fdb");
    try {
        genel.ConnectDatabase(&connection, &dest, missing, true);
        ADD_FAILURE() << "a missing file connected";
    } catch (const EDatabaseError &e) {
        // The message starts with the database name in a fixed frame ending in "\r\n"...
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Veritabanı : ") + missing + QStringLiteral(" Bağlantısı Başarısız!\r\n")))
            << e.message().toStdString();
        // ...and keeps the client library's own reason after it.
        EXPECT_TRUE(e.message().contains(QLatin1String("I/O error"))) << e.message().toStdString();
    }
    // The same destination connection can be used again after the failure; the second attempt
    // connects and starts a transaction.
    genel.ConnectDatabase(&connection, &dest, db.Path(), true);
    EXPECT_TRUE(dest.Connected());
    EXPECT_TRUE(dest.Transaction()->Active());
}

// A Firebird server that cannot be reached: the message keeps the client's words, a
// person reads the database's name and why in Turkish.
TEST(ConnectDatabaseTest, FirebirdOnAClosedPortReadsTurkish)
{
    testsupport::Application();
    // Skipped when the Firebird client is not available, with the reason it gives.
    if (!testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    // A port reserved by the test, with nothing listening on it, so the connect must fail at the
    // network step.
    const testsupport::ReservedPort closed;
    ASSERT_GT(closed.Port(), 0);
    TOyGenelCmp genel;
    TADConnection source;
    source.SetDriverName(QStringLiteral("IB"));
    // The credentials do not matter: the connection fails before any login.
    source.SetParams({QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=x")});
    TADConnection dest;
    // Firebird's host/port:path form points the connection at the closed port.
    const QString name = QStringLiteral("127.0.0.1/%1:/nowhere/nuvato.fdb").arg(closed.Port());
    try {
        genel.ConnectDatabase(&source, &dest, name, true);
        ADD_FAILURE() << "a closed port connected";
    } catch (const EDatabaseError &e) {
        const QString failed = QStringLiteral("Veritabanı : ") + name + QStringLiteral(" Bağlantısı Başarısız!\r\n");
        // The message is framed like the missing-file case...
        EXPECT_TRUE(e.message().startsWith(failed)) << e.message().toStdString();
        // ...and keeps the client's network error text.
        EXPECT_TRUE(e.message().contains(QLatin1String("Unable to complete network request"))) << e.message().toStdString();
        // UserMessage holds the same frame followed by a fixed explanation instead of the client's
        // text.
        EXPECT_EQ(e.UserMessage(), failed + QStringLiteral("Veritabanı sunucusuna bağlanılamadı: sunucunun çalıştığını "
                                                          "ve ağ bağlantısını denetleyip yeniden deneyin."));
    }
}

TEST(ConnectDatabaseTest, FreeTdsToAClosedPortFailsWithItsOwnWords)
{
    testsupport::Application();
    // Both the Qt ODBC plugin and the FreeTDS driver must be installed; otherwise the test is
    // skipped with a reason.
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/sqldrivers/libqsqlodbc.so")))
        GTEST_SKIP() << "Qt's ODBC driver (libqt6sql6-odbc) is not installed";
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so")))
        GTEST_SKIP() << "FreeTDS's ODBC driver (tdsodbc) is not installed";
    // Nothing listens on it, and no other test can take it meanwhile.
    const testsupport::ReservedPort closed;
    // The reserved port is held for the whole test, so the failure cannot depend on timing.
    const int port = closed.Port();
    ASSERT_GT(port, 0);
    TOyGenelCmp genel;
    genel.SetDatabaseType(dbtSQLServer);
    TADConnection source;
    source.SetDriverName(QStringLiteral("MSSQL"));
    source.SetParams({QStringLiteral("Server=127.0.0.1"), QStringLiteral("Port=%1").arg(port),
                      QStringLiteral("User_Name=sa"), QStringLiteral("Password=x")});
    TOyAdConnection dest;
    try {
        // With the SQL Server type, the third argument is the database name placed into the
        // message frame.
        genel.ConnectDatabase(&source, &dest, QStringLiteral("NUVATO"), true);
        ADD_FAILURE() << "a closed port connected";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Veritabanı : NUVATO Bağlantısı Başarısız!\r\n")))
            << e.message().toStdString();
        // The driver's own reason is kept in the message.
        EXPECT_TRUE(e.message().contains(QLatin1String("Unable to connect"))) << e.message().toStdString();
    }
}

// --- a lost connection ends the program ---------------------------------------------

struct LostCase
{
    // Case name, used as the test's name suffix.
    const char *what;
    // Error text passed to ConnectionLost.
    const char16_t *message;
    // Whether a real Firebird database is opened first, so the connection is connected when the
    // message arrives.
    bool connected;
    // True when ConnectionLost must end the process with exit code 0; false when it must return
    // false.
    bool lost;
};

std::ostream &operator<<(std::ostream &os, const LostCase &c) { return os << c.what; }

// Read and write failures count as a lost server only while connected; the two explicit
// lost-connection texts count either way; a network request failure counts only while connected;
// any other error never does.
const LostCase kLost[] = {
    {"firebird_read", u"Error reading data from the connection.", true, true},
    {"firebird_write", u"Error writing data to the connection.", true, true},
    {"freetds_read", u"[FreeTDS][SQL Server]Read from the server failed", true, true},
    {"freetds_write", u"[FreeTDS][SQL Server]Write to the server failed", true, true},
    {"connection_lost", u"Connection lost to database", false, true},
    {"forcibly_closed", u"Varolan bir bağlantı uzak bir ana bilgisayar tarafından zorla kapatıldı.", false, true},
    {"network_while_connected", u"Unable to complete network request to host \"db\".", true, true},
    {"network_while_disconnected", u"Unable to complete network request to host \"db\".", false, false},
    {"other_error", u"violation of PRIMARY or UNIQUE KEY constraint", true, false},
};

class ConnectionLostTest : public testing::TestWithParam<LostCase>
{
};

TEST_P(ConnectionLostTest, EndsTheProgramOnlyForALostServer)
{
    testsupport::Application();
    const LostCase &c = GetParam();
    // All work happens inside the lambda, so in the lost cases it runs only in the death-test
    // child.
    auto run = [&] {
        TOyGenelCmp genel;
        // The hook sets accept to true for every message.
        genel.SetOnMessageHook([](bool &accept, TMesajHookType, const QString &, int &) { accept = true; });
        TADConnection connection;
        // Only created in connected cases; it lives until the lambda returns.
        std::unique_ptr<FirebirdTestDatabase> db;
        if (c.connected) {
            db = std::make_unique<FirebirdTestDatabase>();
            connection.SetParams(db->EngineParams());
            connection.Open();
        }
        return genel.ConnectionLost(&connection, QString::fromUtf16(c.message));
    };
    if (c.lost) {
        // The child ends at once, without removing its folders: they are made below one
        // that this process removes.
        QTemporaryDir childTemp;
        // The child's temporary folders go below this one, which this process removes.
        ASSERT_TRUE(childTemp.isValid());
        const QByteArray oldTemp = qgetenv("TMPDIR");
        // Set before the child starts, so the child inherits the redirected TMPDIR; the old value
        // is restored afterwards.
        qputenv("TMPDIR", QFile::encodeName(childTemp.path()));
        // The "threadsafe" style runs the child as a fresh run of the test binary instead of a
        // plain fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Exit code 0 with no required output: the process must end, not raise or crash.
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
        // An empty old value is treated as unset and removed again.
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    } else {
        // Without a lost server the call returns false and the process goes on.
        EXPECT_FALSE(run());
    }
}

// Names come from each case's `what` text.
INSTANTIATE_TEST_SUITE_P(Messages, ConnectionLostTest, testing::ValuesIn(kLost),
                         [](const auto &info) { return std::string(info.param.what); });

// --- texts --------------------------------------------------------------------------

TEST(OyGenelUDBTextTest, AliasesConditionsAndDateParts)
{
    testsupport::Application();
    TOyGenelCmp genel;
    // As checked, "C." is replaced inside "ABC.ADI" too, while the alias C after FROM, with no
    // dot, stays.
    EXPECT_EQ(genel.AliasReplaceStr(QStringLiteral("SELECT C.ADI, ABC.ADI FROM PTMP_X C"), {"C"}, {"K"}),
              QStringLiteral("SELECT K.ADI, ABK.ADI FROM PTMP_X C"));
    genel.SetDatabaseType(dbtSQLServer);
    // With SQL Server, the PTMP_ prefix of the table name also becomes ## in the same call.
    EXPECT_EQ(genel.AliasReplaceStr(QStringLiteral("SELECT C.A FROM PTMP_X C"), {"C"}, {"K"}),
              QStringLiteral("SELECT K.A FROM ##X C"));
    // Alias lists of different lengths raise instead of pairing partly.
    EXPECT_THROW(genel.AliasReplaceStr(QStringLiteral("x"), {"A", "B"}, {"C"}), std::invalid_argument);
    // Tables get a "_12" suffix on SQL Server and none on Firebird.
    EXPECT_EQ(genel.GetTableSuffix(12), QStringLiteral("_12"));
    genel.SetDatabaseType(dbtFirebird);
    EXPECT_EQ(genel.GetTableSuffix(12), QString());

    TOyAdQuery query;
    query.SetSQLText(QStringLiteral("SELECT S.ADI FROM STOK S"));
    // The pair T=Y is recorded even though T does not appear in the text.
    genel.AliasReplace(&query, {"S", "T"}, {"X", "Y"});
    EXPECT_EQ(query.SQLText(), QStringLiteral("SELECT X.ADI FROM STOK S"));
    // The query remembers every pair in "old=new" form.
    EXPECT_EQ(query.AliasList, (QStringList{"S=X", "T=Y"}));

    // The last time of day is 86399.059 seconds, i.e. 23:59:59.059.
    EXPECT_DOUBLE_EQ(TOyGenelCmp::GetLastTime() * 86400.0, 86399.059);
    // GetDate keeps the day part of 45000.75 and GetTime the fraction 0.75, which is 18:00.
    EXPECT_DOUBLE_EQ(TOyGenelCmp::GetDate(45000.75), 45000.0);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::GetTime(45000.75), 0.75);
}

struct ConditionCase
{
    // Case name, used as the test's name suffix.
    const char *what;
    // Statement lines before the call.
    QStringList statement;
    // Lines after inserting "AND X".
    QStringList expected;
};

std::ostream &operator<<(std::ostream &os, const ConditionCase &c) { return os << c.what; }

// The condition goes in before the first line holding an upper-case GROUP BY (two spaces included)
// or ORDER BY; lower case is not matched, and with no match it is appended. In the split case the
// line with ORDER BY is the match.
const ConditionCase kConditions[] = {
    {"no_clause_appends", {"SELECT A FROM T", "WHERE 1=1"}, {"SELECT A FROM T", "WHERE 1=1", "AND X"}},
    {"before_group_by", {"SELECT A FROM T", "WHERE 1=1", "GROUP  BY A", "ORDER BY A"},
     {"SELECT A FROM T", "WHERE 1=1", "AND X", "GROUP  BY A", "ORDER BY A"}},
    {"before_order_by", {"SELECT A FROM T", "ORDER BY A"}, {"SELECT A FROM T", "AND X", "ORDER BY A"}},
    {"lower_case_only_appends", {"SELECT A FROM T", "group by A"}, {"SELECT A FROM T", "group by A", "AND X"}},
    {"clause_split_over_lines_appends", {"SELECT A FROM T GROUP", "BY A ORDER BY A"},
     {"SELECT A FROM T GROUP", "AND X", "BY A ORDER BY A"}},
};

class SqlSartEkleTest : public testing::TestWithParam<ConditionCase>
{
};

TEST_P(SqlSartEkleTest, PutsTheConditionBeforeTheClause)
{
    QStringList lines = GetParam().statement;
    // Static and works in place on the list.
    TOyGenelCmp::SqlSartEkle(lines, QStringLiteral("AND X"));
    EXPECT_EQ(lines, GetParam().expected);
}

// Names come from each case's `what` text.
INSTANTIATE_TEST_SUITE_P(Statements, SqlSartEkleTest, testing::ValuesIn(kConditions),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(DBTest, EmptyTempTableDeletesOnlyTheUsersRowsAndNothingForUserZero)
{
    // Creates the temporary table through the same service before the inserts use it.
    genel.SQLCalistir1(&connection, QStringLiteral("CREATE TABLE PTMP_L (USERID INTEGER, V INTEGER)"), 0, true, true);
    genel.SQLCalistir1(&connection, QStringLiteral("INSERT INTO PTMP_L VALUES (1, 1)"), 0, true);
    genel.SQLCalistir1(&connection, QStringLiteral("INSERT INTO PTMP_L VALUES (2, 2)"), 0, true);
    // User 0 deletes nothing: both rows remain.
    genel.EmptyTempTable(&connection, QStringLiteral("PTMP_L"), 0);
    // Counted through SQLCalistir1, with -1 as the default, before the connection is closed.
    EXPECT_EQ(genel.SQLCalistir1(&connection, QStringLiteral("SELECT COUNT(*) FROM PTMP_L"), -1).toInt(), 2);
    // User 1 removes only its own row.
    genel.EmptyTempTable(&connection, QStringLiteral("PTMP_L"), 1);
    // Only V = 2 of user 2 is left.
    EXPECT_EQ(Isql(QStringLiteral("SELECT V FROM PTMP_L;")), QStringList{QStringLiteral("2")});
}

} // namespace
