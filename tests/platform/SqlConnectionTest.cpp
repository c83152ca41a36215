/*
 * Tests the dataset layer of TADConnection, TADQuery, their fields and their cached-update log.
 * Some tests run against SQLite files that Python's sqlite3 module builds and reads back. Others
 * run against test Firebird servers, some killed mid-run and some reached through a proxy that
 * drops one answer. The SQLite tests cover field types and keys from the catalogue, posting by key
 * or by old values, rowset fetching, filters, parameters, master-detail links and transactions.
 * The Firebird tests cover over-long texts, a lost server, lost commit answers and bounded
 * retries. Throughout, a change whose outcome is unknown stays logged, is never sent again by
 * itself, and is settled by CheckUnknownOutcome reading the server's rows by key or by the caller
 * through SettleUnknownOutcome.
 */
#include "SqlConnection.h"

#include "Abort.h"
#include "FbClient.h"

#include "AppTestSupport.h"
#include "FirebirdTestSupport.h"
#include "LinkProxyTestSupport.h"
#include "PythonTestSupport.h"
#include "QStringPrinting.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A SQLite database file in a temporary folder, made by Python's own sqlite3 module,
// which also reads back what our classes stored.
class SqliteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every later path, the database and the Python script alike, lives in this folder, and it
        // is removed with the fixture.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("test.db");
        // The skip comes before any database exists, so skipped tests never open the connection.
        if (!testsupport::HasPython())
            GTEST_SKIP() << "the Debian Python (/usr/bin/python3) is not installed";
        // Three tables with different keys: CARI has a one-column integer key, HAREKET has a
        // two-column key, and KEYLESS has no key, two identical ('x', 1) rows and a blob column.
        // The script commits, so the file holds the rows before the connection opens it.
        Script("c.executescript('''"
               "CREATE TABLE CARI (BLKODU INTEGER PRIMARY KEY, KOD VARCHAR(20), UNVAN VARCHAR(60), "
               "  BAKIYE NUMERIC(15,2), NOTLAR BLOB SUB_TYPE TEXT);"
               "CREATE TABLE HAREKET (CARI INTEGER, SIRA INTEGER, TUTAR DOUBLE, PRIMARY KEY (CARI, SIRA));"
               "CREATE TABLE KEYLESS (A VARCHAR(10), B INTEGER, DATA BLOB);"
               "''')\n"
               "c.executemany('INSERT INTO CARI VALUES (?,?,?,?,?)', [(1,'C1','Bir',10.5,'n1'),"
               " (2,'C2','İki',0,None), (3,'C3','Üç',-2.25,'n3')])\n"
               "c.executemany('INSERT INTO HAREKET VALUES (?,?,?)', [(1,1,5.0),(1,2,6.0),(2,1,7.0),(3,1,8.0)])\n"
               "c.executemany('INSERT INTO KEYLESS VALUES (?,?,?)', [('x',1,b'\\x00\\x01'),('x',1,None),('y',2,None)])\n"
               "c.commit()\n");
        // The connection is described only by parameter lines; the driver comes from DriverId.
        connection.SetParams({"DriverId=SQLite", "Database=" + path});
        connection.Open();
    }

    // Runs Python with `c` a connection to the database; answers what it printed.
    QString Script(const QString &body)
    {
        // The body runs after `c` is connected to the database path, which is passed as the
        // script's first argument.
        const QString script = "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n" + body;
        const auto out = testsupport::RunPython(script, {}, {path});
        // EXPECT, not ASSERT: a failed run marks the test failed, answers an empty string and lets
        // the test go on.
        EXPECT_TRUE(out.has_value()) << body.toStdString();
        // trimmed drops the final newline, so expected texts end without one.
        return out ? QString::fromUtf8(*out).trimmed() : QString();
    }

    // The rows of a query as Python sees them, one "a|b|c" line each.
    QString Rows(const QString &sql)
    {
        // The SQL sits inside a single-quoted Python literal, so a quote in it must be written as
        // \\' in C++, as the KEYLESS query further down does. A NULL prints as empty: a row (10,
        // 'C10', None, None) prints "10|C10||".
        return Script("for r in c.execute('" + sql + "'): print('|'.join('' if v is None else str(v) for v in r))");
    }

    QTemporaryDir dir;
    QString path;
    TADConnection connection;
};

TEST_F(SqliteFixture, OpensWithTypesOriginsAndKeysFromTheCatalogue)
{
    TADQuery q;
    q.SetConnection(&connection);
    // A computed column, IKI, sits beside catalogue columns read through the alias C.
    q.SetSQLText("SELECT C.BLKODU, C.KOD, C.BAKIYE, C.NOTLAR, C.BLKODU * 2 AS IKI FROM CARI C ORDER BY C.BLKODU");
    q.Open();
    // Field classes follow the declared types: INTEGER gives TIntegerField, VARCHAR(20) gives
    // TStringField of size 20, NUMERIC(15,2) gives TBCDField, BLOB SUB_TYPE TEXT gives TMemoField,
    // and the computed product gives TLargeintField.
    EXPECT_STREQ(q.FieldByName("BLKODU")->metaObject()->className(), "platform::TIntegerField");
    EXPECT_STREQ(q.FieldByName("KOD")->metaObject()->className(), "platform::TStringField");
    EXPECT_EQ(q.FieldByName("KOD")->Size(), 20);
    EXPECT_STREQ(q.FieldByName("BAKIYE")->metaObject()->className(), "platform::TBCDField");
    EXPECT_STREQ(q.FieldByName("NOTLAR")->metaObject()->className(), "platform::TMemoField");
    EXPECT_STREQ(q.FieldByName("IKI")->metaObject()->className(), "platform::TLargeintField");
    // Only the primary key column carries pfInKey.
    EXPECT_TRUE(q.FieldByName("BLKODU")->ProviderFlags() & pfInKey);
    EXPECT_FALSE(q.FieldByName("KOD")->ProviderFlags() & pfInKey);
    // Fields keep Origin empty, while the field definitions carry the source table. The alias C
    // resolves to CARI, and the computed column at index 4 has no table.
    for (TField *f : q.Fields())
        EXPECT_TRUE(f->Origin().isEmpty());
    EXPECT_EQ(q.FieldDefs()[1].OriginTable, "CARI");
    EXPECT_EQ(q.FieldDefs()[4].OriginTable, "");
    EXPECT_DOUBLE_EQ(q.FieldByName("BAKIYE")->AsFloat(), 10.5);
    EXPECT_EQ(q.FieldByName("NOTLAR")->AsString(), "n1");
    EXPECT_EQ(q.RecordCount(), 3);
}

TEST_F(SqliteFixture, PostsByPrimaryKeyWithBoundValues)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM CARI ORDER BY BLKODU");
    q.Open();
    // Locate moves to the row by key value; Edit and Post then work on that row.
    q.Locate("BLKODU", 2);
    q.Edit();
    // Quotes, markers and comment marks are data, never SQL.
    q.FieldByName("UNVAN")->SetAsString("O'Brien :X -- /* ;");
    q.FieldByName("BAKIYE")->SetAsFloat(99.75);
    q.Post();
    // Only BLKODU and KOD are set, so UNVAN and BAKIYE stay NULL and print as empty: "10|C10||".
    q.Append();
    q.FieldByName("BLKODU")->SetAsInteger(10);
    q.FieldByName("KOD")->SetAsString("C10");
    q.Post();
    q.Locate("BLKODU", 3);
    // Without cached updates, Delete removes the row on the database at once.
    q.Delete();
    EXPECT_EQ(Rows("SELECT BLKODU, KOD, UNVAN, BAKIYE FROM CARI ORDER BY BLKODU"),
              "1|C1|Bir|10.5\n2|C2|O'Brien :X -- /* ;|99.75\n10|C10||");
}

// A fetched record's old value is what the database holds: while it is edited, once an
// edit is stored, and while a cached edit waits; a new record has none.
TEST_F(SqliteFixture, OldValueIsWhatTheDatabaseHolds)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM CARI ORDER BY BLKODU");
    q.Open();
    TField *name = q.FieldByName("UNVAN");
    // On a fetched row the old value equals the current one until the row is edited.
    EXPECT_EQ(name->OldValue().toString(), "Bir");
    q.Edit();
    name->SetAsString("Birinci");
    EXPECT_EQ(name->AsString(), "Birinci");
    EXPECT_EQ(name->OldValue().toString(), "Bir");
    q.Post();
    // A plain Post stores the edit, and the stored value becomes the old value.
    EXPECT_EQ(name->OldValue().toString(), "Birinci");

    // With cached updates a Post only logs the change, so the old value stays "İki" through the
    // post and a second edit.
    q.SetCachedUpdates(true);
    q.Next();
    q.Edit();
    name->SetAsString("İkinci");
    EXPECT_EQ(name->OldValue().toString(), "İki");
    q.Post();
    EXPECT_EQ(name->OldValue().toString(), "İki");
    q.Edit();
    name->SetAsString("İkincisi");
    EXPECT_EQ(name->OldValue().toString(), "İki");
    // Cancel drops only the unposted second edit; the posted, logged value comes back.
    q.Cancel();
    EXPECT_EQ(name->AsString(), "İkinci");

    q.Insert();
    name->SetAsString("Dört");
    EXPECT_TRUE(name->OldValue().isNull());
    q.Cancel();
    // The logged change on row 2 was never applied, so only the first post, made before cached
    // updates, reached the table.
    EXPECT_EQ(Rows("SELECT UNVAN FROM CARI ORDER BY BLKODU"), "Birinci\nİki\nÜç");
}

TEST_F(SqliteFixture, AFilterReadsEachFetchedRowAndTheCursorStaysWhereItWas)
{
    TADQuery q;
    q.SetConnection(&connection);
    // Rows come seven at a time, so walking the 3000 rows needs many fetches, each made while the
    // cursor stands on the batch's last row.
    q.SetRowsetSize(7);
    q.SetSQLText("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                 "SELECT i AS N FROM n");
    // The filter keeps multiples of three: 1000 of the 3000 rows.
    q.SetOnFilterRecord([](TDataSet *ds, bool &accept) { accept = ds->FieldByName("N")->AsInteger() % 3 == 0; });
    q.SetFiltered(true);
    q.Open();
    // Walked one by one, each batch fetched while the cursor stands on the last row.
    int expected = 3;
    // After the last accepted row, 3000, the step adds three more before Eof ends the loop,
    // leaving 3003.
    for (; !q.Eof(); q.Next(), expected += 3)
        ASSERT_EQ(q.FieldByName("N")->AsInteger(), expected);
    EXPECT_EQ(expected, 3003);
    // RecordCount counts only the rows the filter accepted.
    EXPECT_EQ(q.RecordCount(), 1000);
    q.First();
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), 3);
    q.Last();
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), 3000);
}

TEST_F(SqliteFixture, PostsToTheUpdateTableOfAJoin)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT H.CARI, H.SIRA, H.TUTAR, C.UNVAN FROM CARI C JOIN HAREKET H ON H.CARI = C.BLKODU "
                 "ORDER BY H.CARI, H.SIRA");
    // Posts go to HAREKET alone. Its two-column key marks CARI and SIRA as key fields, even though
    // the join also reads CARI.
    q.SetUpdateTableName("HAREKET");
    q.Open();
    EXPECT_TRUE(q.FieldByName("CARI")->ProviderFlags() & pfInKey);
    EXPECT_TRUE(q.FieldByName("SIRA")->ProviderFlags() & pfInKey);
    // Several fields are named with ";" and their values given as a list in the same order.
    q.Locate("CARI;SIRA", QVariantList{1, 2});
    q.Edit();
    q.FieldByName("TUTAR")->SetAsFloat(60.5);
    q.Post();
    EXPECT_EQ(Rows("SELECT CARI, SIRA, TUTAR FROM HAREKET ORDER BY CARI, SIRA"), "1|1|5.0\n1|2|60.5\n2|1|7.0\n3|1|8.0");
    // CARI's columns in the join are read only; the post leaves that table untouched.
    EXPECT_EQ(Rows("SELECT UNVAN FROM CARI WHERE BLKODU=1"), "Bir");
}

TEST_F(SqliteFixture, WithoutAKeyEveryNonBlobOldValueFindsTheRow)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT A, B, DATA FROM KEYLESS WHERE A = 'y'");
    q.Open();
    // KEYLESS has no key, so the row is found by the old values of A and B only; the blob column
    // is left out. The two ('x', 1) rows stay as they were.
    q.Edit();
    q.FieldByName("B")->SetAsInteger(20);
    q.Post();
    EXPECT_EQ(Rows("SELECT A, B FROM KEYLESS ORDER BY A, B"), "x|1\nx|1\ny|20");
}

TEST_F(SqliteFixture, AChangeThatReachesNoRowRaises)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM CARI ORDER BY BLKODU");
    q.Open();
    // The row is deleted behind the dataset's back, through Python's own connection.
    Script("c.execute('DELETE FROM CARI WHERE BLKODU=1')\nc.commit()\n");
    q.Edit();
    q.FieldByName("UNVAN")->SetAsString("lost");
    // The update reaches no row, so Post raises and the dataset stays in dsEdit, leaving the edit
    // to be cancelled or changed.
    EXPECT_THROW(q.Post(), EDatabaseError);
    EXPECT_EQ(q.State(), dsEdit);
    q.Cancel();
    // Delete also reaches no row and raises; the dataset keeps its three records.
    EXPECT_THROW(q.Delete(), EDatabaseError);
    EXPECT_EQ(q.RecordCount(), 3);
}

TEST_F(SqliteFixture, PostErrorHandlerRetriesOrAborts)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM CARI ORDER BY BLKODU");
    q.Open();
    int calls = 0;
    q.SetOnPostError([&](TDataSet *ds, EDatabaseError &, TDataAction &action) {
        // The first failure is mended and retried; the second is dropped silently.
        if (++calls == 1) {
            // The handler can change the record before answering daRetry; the retried insert then
            // uses key 20.
            ds->FieldByName("BLKODU")->SetAsInteger(20);
            action = daRetry;
        } else {
            action = daAbort;
        }
    });
    q.Append();
    // Key 1 already exists, so the insert fails and the handler is called.
    q.FieldByName("BLKODU")->SetAsInteger(1);  // taken
    q.Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Rows("SELECT BLKODU FROM CARI ORDER BY BLKODU"), "1\n2\n3\n20");
    q.Append();
    q.FieldByName("BLKODU")->SetAsInteger(2);
    // daAbort ends the post with EAbort instead of the database error, and the record stays in
    // dsInsert.
    EXPECT_THROW(q.Post(), EAbort);
    EXPECT_EQ(q.State(), dsInsert);
}

TEST_F(SqliteFixture, CachedUpdatesApplyAndCountErrors)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM CARI ORDER BY BLKODU");
    q.SetCachedUpdates(true);
    q.Open();
    q.Edit();
    q.FieldByName("KOD")->SetAsString("K1");
    q.Post();
    q.Next();
    q.Edit();
    q.FieldByName("KOD")->SetAsString("K2");
    q.Post();
    q.Append();
    // Key 3 already exists, but nothing is sent yet: the failure shows only when the log is
    // applied.
    q.FieldByName("BLKODU")->SetAsInteger(3);  // taken: the insert fails
    q.Post();
    EXPECT_EQ(Rows("SELECT KOD FROM CARI ORDER BY BLKODU"), "C1\nC2\nC3");
    int reported = 0;
    // The handler is called only for the failing insert; the two edits are stored without error.
    q.SetOnUpdateError([&](TDataSet *, EDatabaseError &, TUpdateKind kind, TDataAction &) {
        EXPECT_EQ(kind, ukInsert);
        ++reported;
    });
    // ApplyUpdates answers the number of changes that failed: here 1.
    EXPECT_EQ(q.ApplyUpdates(), 1);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(q.ChangeCount(), 3) << "the stored changes stay in the log until CommitUpdates";
    EXPECT_EQ(Rows("SELECT KOD FROM CARI ORDER BY BLKODU"), "K1\nK2\nC3");
    // The last record is the failed insert; giving it key 4 makes it storable.
    q.Last();
    q.Edit();
    q.FieldByName("BLKODU")->SetAsInteger(4);
    q.Post();
    // The edits already stored are not sent again; only the mended insert goes.
    EXPECT_EQ(q.ApplyUpdates(0), 0) << "only the failed insert is stored again";
    EXPECT_TRUE(q.UpdatesPending());
    // CommitUpdates empties the log, and nothing stays pending.
    q.CommitUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    // Row 4 was given no KOD, so it prints as "4|".
    EXPECT_EQ(Rows("SELECT BLKODU, KOD FROM CARI ORDER BY BLKODU"), "1|K1\n2|K2\n3|C3\n4|");
}

TEST_F(SqliteFixture, AppliedChangesStayLoggedUntilCommitUpdatesAndARollbackMakesThemPendingAgain)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT BLKODU, KOD FROM CARI ORDER BY BLKODU");
    q.SetCachedUpdates(true);
    q.Open();
    q.Edit();
    q.FieldByName("KOD")->SetAsString("K1");
    q.Post();
    q.Last();
    q.Delete();
    // AppendRecord fills the fields in select order: BLKODU 4, KOD "C4".
    q.AppendRecord({4, "C4"});
    const QString original = "1|C1\n2|C2\n3|C3";

    connection.StartTransaction();
    // All three changes are applied inside the transaction, and they stay in the log.
    EXPECT_EQ(q.ApplyUpdates(), 0);
    EXPECT_EQ(q.ChangeCount(), 3);
    // The rollback undoes them on the database and makes all three pending again.
    connection.Rollback();
    EXPECT_EQ(Rows("SELECT BLKODU, KOD FROM CARI ORDER BY BLKODU"), original);
    EXPECT_EQ(q.ChangeCount(), 3) << "the rolled-back changes are still to store";

    // Stored in a transaction, then edited again: a rollback undoes both, and the next
    // apply stores the row's latest values from its first base, once.
    connection.StartTransaction();
    EXPECT_EQ(q.ApplyUpdates(), 0);
    q.First();
    q.Edit();
    q.FieldByName("KOD")->SetAsString("K1b");
    q.Post();
    connection.Rollback();
    EXPECT_EQ(Rows("SELECT BLKODU, KOD FROM CARI ORDER BY BLKODU"), original);
    // One apply stores row 1's latest value "K1b" against its first base, deletes row 3 and
    // inserts row 4.
    EXPECT_EQ(q.ApplyUpdates(0), 0);
    EXPECT_EQ(Rows("SELECT BLKODU, KOD FROM CARI ORDER BY BLKODU"), "1|K1b\n2|C2\n4|C4");
    EXPECT_EQ(q.ApplyUpdates(0), 0) << "stored for good: nothing is stored twice";
    // Three rows: 1, 2 and 4, and no second insert of 4.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM CARI"), "3");
    q.CommitUpdates();
    EXPECT_FALSE(q.UpdatesPending());

    // A table without a key finds its row by the old values: after the rollback they
    // are the values the store holds again.
    TADQuery k;
    k.SetConnection(&connection);
    k.SetSQLText("SELECT A, B FROM KEYLESS WHERE A = 'y'");
    k.SetCachedUpdates(true);
    k.Open();
    k.Edit();
    k.FieldByName("B")->SetAsInteger(3);
    k.Post();
    connection.StartTransaction();
    // B=3 is applied inside the transaction, then B=4 is posted on top of it.
    EXPECT_EQ(k.ApplyUpdates(), 0);
    k.Edit();
    k.FieldByName("B")->SetAsInteger(4);
    k.Post();
    connection.Rollback();
    // After the rollback the server holds B=2 again, so the row is found by the old values A='y',
    // B=2 and given 4.
    EXPECT_EQ(k.ApplyUpdates(0), 0);
    EXPECT_EQ(Rows("SELECT A, B FROM KEYLESS WHERE A = \\'y\\'"), "y|4");
}

TEST_F(SqliteFixture, RowsArriveInRowsetsAndCommitFetchesTheRest)
{
    // Twenty-five HAREKET rows for CARI 9.
    Script("c.executemany('INSERT INTO HAREKET VALUES (?,?,?)', [(9, i, i) for i in range(1, 26)])\nc.commit()\n");
    TADQuery q;
    q.SetConnection(&connection);
    // With ten rows a batch, opening fetches only the first ten.
    q.SetRowsetSize(10);
    connection.StartTransaction();
    q.SetSQLText("SELECT * FROM HAREKET WHERE CARI = 9 ORDER BY SIRA");
    q.Open();
    EXPECT_FALSE(q.SourceEof());
    // Moving to record 15 fetches a second batch, 20 rows in all, and more remain.
    q.SetRecNo(15);
    EXPECT_FALSE(q.SourceEof());
    // Commit reads the rest before ending the transaction: the dataset then holds all 25 rows, the
    // source is at its end, and the cursor stays on record 15.
    connection.Commit();
    EXPECT_TRUE(q.SourceEof());
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(q.RecNo(), 15);
    EXPECT_EQ(q.RecordCount(), 25);
    q.Last();
    EXPECT_EQ(q.FieldByName("SIRA")->AsInteger(), 25);
}

TEST_F(SqliteFixture, RecordCountFetchesEverything)
{
    // 119 rows, more than opening fetches, so the source is not at its end after Open.
    Script("c.executemany('INSERT INTO HAREKET VALUES (?,?,?)', [(8, i, i) for i in range(1, 120)])\nc.commit()\n");
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM HAREKET WHERE CARI = 8");
    q.Open();
    EXPECT_FALSE(q.SourceEof());
    // RecordCount fetches every remaining row before it counts.
    EXPECT_EQ(q.RecordCount(), 119);
    EXPECT_TRUE(q.SourceEof());
}

TEST_F(SqliteFixture, ParametersKeepTheirValuesWhenTheTextChanges)
{
    TADQuery q;
    q.SetConnection(&connection);
    // The ':KOD' inside quotes is text, not a parameter, so only one parameter is found.
    q.SetSQLText("SELECT UNVAN FROM CARI WHERE BLKODU = :KOD AND UNVAN <> ':KOD'");
    ASSERT_EQ(q.Params().Count(), 1);
    // Parameter names match without regard to case.
    q.ParamByName("kod").SetAsInteger(3);
    q.Open();
    EXPECT_EQ(q.FieldByName("UNVAN")->AsString(), "Üç");
    // SQL() can be changed in place. The text is parsed again: :Kod is the same parameter as KOD
    // and keeps its value 3, and :AD is new, making 2.
    q.SQL().append("AND BLKODU = :Kod OR UNVAN = :AD");
    EXPECT_EQ(q.Params().Count(), 2);
    EXPECT_EQ(q.ParamByName("KOD").AsInteger(), 3);
    // An unknown parameter name raises instead of answering an empty parameter.
    EXPECT_THROW(q.ParamByName("YOK"), EDatabaseError);
}

TEST_F(SqliteFixture, ExecSqlCountsRowsAndReportsErrors)
{
    TADQuery q;
    q.SetConnection(&connection);
    QStringList events;
    q.SetBeforeExecute([&](TDataSet *) { events << "before"; });
    q.SetAfterExecute([&](TDataSet *) { events << "after"; });
    // On failure the error handler runs and the exception still reaches the caller; AfterExecute
    // does not run.
    q.SetOnExecuteError([&](TADQuery *, EDatabaseError &e) { events << "error: " + e.message().left(8); });
    q.SetSQLText("UPDATE HAREKET SET TUTAR = TUTAR + :D WHERE CARI = :C");
    q.ParamByName("D").SetAsFloat(1);
    q.ParamByName("C").SetAsInteger(1);
    q.ExecSQL();
    // CARI 1 has two HAREKET rows, so two rows are affected.
    EXPECT_EQ(q.RowsAffected(), 2);
    q.SetSQLText("UPDATE NO_TABLE SET A = 1");
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    EXPECT_EQ(events.mid(0, 3), QStringList({"before", "after", "before"}));
    ASSERT_EQ(events.size(), 4);
    EXPECT_TRUE(events[3].startsWith("error: "));
    // Parameters bind by name: both :C take the single value 2 and delete HAREKET row (2, 1), one
    // row.
    EXPECT_EQ(connection.ExecSQL("DELETE FROM HAREKET WHERE CARI = :C OR CARI = :C", {2}), 1);
    EXPECT_EQ(connection.ExecSQLScalar("SELECT COUNT(*) FROM HAREKET").toInt(), 3);
    // A parameter without a value raises.
    EXPECT_THROW(connection.ExecSQL("DELETE FROM HAREKET WHERE CARI = :C", {}), EDatabaseError);
}

TEST_F(SqliteFixture, DetailQueryFollowsTheMasterThroughItsParameters)
{
    TADQuery master, detail;
    master.SetConnection(&connection);
    detail.SetConnection(&connection);
    master.SetSQLText("SELECT BLKODU FROM CARI ORDER BY BLKODU");
    // The detail's parameter :BLKODU is named after the master field it follows.
    detail.SetSQLText("SELECT SIRA, TUTAR FROM HAREKET WHERE CARI = :BLKODU ORDER BY SIRA");
    TDataSource source;
    source.SetDataSet(&master);
    detail.SetMasterSource(&source);
    detail.SetMasterFields("BLKODU");
    master.Open();
    detail.Open();
    // CARI 1 has two HAREKET rows. Moving the master to CARI 2 reopens the detail with its single
    // row of amount 7.0.
    EXPECT_EQ(detail.RecordCount(), 2);
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(detail.FieldByName("TUTAR")->AsFloat(), 7.0);
}

TEST_F(SqliteFixture, RollbackUndoesAndRefreshRereads)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM CARI ORDER BY BLKODU");
    q.Open();
    connection.StartTransaction();
    q.Locate("BLKODU", 2);
    q.Edit();
    q.FieldByName("KOD")->SetAsString("TEMP");
    q.Post();
    // The rollback undoes the posted KOD on the database, but the dataset still shows "TEMP" until
    // Refresh.
    connection.Rollback();
    q.Refresh();
    // Refresh reads the rows again and keeps the cursor on BLKODU 2.
    EXPECT_EQ(q.FieldByName("BLKODU")->AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("KOD")->AsString(), "C2");
}

TEST_F(SqliteFixture, UnidirectionalQueriesMoveForwardOnly)
{
    TADQuery q;
    q.SetConnection(&connection);
    // With one row a batch on a forward-only cursor, every Next fetches.
    q.SetUnidirectional(true);
    q.SetRowsetSize(1);
    q.SetSQLText("SELECT SIRA, CARI FROM HAREKET ORDER BY CARI, SIRA");
    q.Open();
    QStringList seen;
    for (; !q.Eof(); q.Next())
        seen << q.FieldByName("CARI")->AsString();
    EXPECT_EQ(seen, QStringList({"1", "1", "2", "3"}));
    // Moving backwards raises.
    EXPECT_THROW(q.Prior(), EDatabaseError);
}

TEST_F(SqliteFixture, DisconnectClosesTheQueries)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM CARI");
    q.Open();
    // Closing the connection closes the queries on it, and later statements on it raise.
    connection.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(connection.Connected());
    EXPECT_THROW(connection.ExecSQL("DELETE FROM CARI"), EDatabaseError);
    // Opening a query on a closed connection opens the connection again.
    q.Open();  // reconnects on demand
    EXPECT_TRUE(connection.Connected());
}

// --- changes of unknown outcome ------------------------------------------------------

TEST_F(SqliteFixture, ChangesOfUnknownOutcomeAreNeverAppliedAgainUntilTheCallerDecides)
{
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT BLKODU, KOD FROM CARI ORDER BY BLKODU");
    q.SetCachedUpdates(true);
    q.Open();
    q.Edit();
    q.FieldByName("KOD")->SetAsString("K1");
    q.Post();
    q.AppendRecord({4, "C4"});
    connection.StartTransaction();
    // Both changes, the edit of row 1 and the insert of row 4, are applied in the transaction.
    ASSERT_EQ(q.ApplyUpdates(), 0);
    // What the connection does when a commit's answer is lost.
    q.StoreOutcomeUnknown();
    connection.Rollback();
    // Both applied changes are marked unknown, and the rollback does not make them pending again.
    EXPECT_EQ(q.OutcomeUnknownCount(), 2);
    EXPECT_EQ(q.ChangeCount(), 2) << "kept in the log";
    EXPECT_TRUE(q.UpdatesPending());
    // ApplyUpdates sends neither change and reports no error.
    EXPECT_EQ(q.ApplyUpdates(), 0);
    EXPECT_EQ(Rows("SELECT BLKODU, KOD FROM CARI ORDER BY BLKODU"), "1|C1\n2|C2\n3|C3") << "nothing applied again";

    // The record cannot build on a change nobody knows the server holds.
    q.First();
    // Row 1 carries an unknown change, so posting an edit to it or deleting it raises; row 2 does
    // not.
    EXPECT_TRUE(q.OutcomeUnknown());
    q.Edit();
    q.FieldByName("KOD")->SetAsString("K1b");
    EXPECT_THROW(q.Post(), EDatabaseError);
    q.Cancel();
    EXPECT_THROW(q.Delete(), EDatabaseError);
    q.Next();
    EXPECT_FALSE(q.OutcomeUnknown());

    // Decided as not stored: pending again, applied once.
    q.SettleUnknownOutcome(false);
    EXPECT_EQ(q.OutcomeUnknownCount(), 0);
    // Settled as not stored, both changes are pending again: the first apply stores them, the
    // second finds nothing left to store.
    EXPECT_EQ(q.ApplyUpdates(), 0);
    EXPECT_EQ(Rows("SELECT BLKODU, KOD FROM CARI ORDER BY BLKODU"), "1|K1\n2|C2\n3|C3\n4|C4");
    EXPECT_EQ(q.ApplyUpdates(), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM CARI"), "4");

    // Decided as stored: nothing more is written, and CommitUpdates clears the log.
    q.Last();
    q.Edit();
    q.FieldByName("KOD")->SetAsString("K4");
    q.Post();
    connection.StartTransaction();
    ASSERT_EQ(q.ApplyUpdates(), 0);
    q.StoreOutcomeUnknown();
    connection.Commit();
    // Only the K4 edit is unknown; the changes settled earlier are stored, and only logged.
    EXPECT_EQ(q.OutcomeUnknownCount(), 1);
    // Settled as stored: the edit is not sent again, and the row keeps the committed "K4".
    q.SettleUnknownOutcome(true);
    EXPECT_EQ(q.ApplyUpdates(), 0);
    EXPECT_EQ(Rows("SELECT BLKODU, KOD FROM CARI WHERE BLKODU = 4"), "4|K4");
    q.CommitUpdates();
    EXPECT_FALSE(q.UpdatesPending());
}

struct OutcomeCheckCase
{
    const char *what;
    const char *select;
    // Makes the one change on the open, cached dataset.
    void (*change)(TADQuery &q);
    bool committed;     // the transaction that held the change committed, else rolled back
    int unknownAfter;   // changes the server's rows could not show
    const char *rows;   // the table afterwards (the check writes nothing)
};

// Lets gtest print a case by its name in failure output.
std::ostream &operator<<(std::ostream &os, const OutcomeCheckCase &c) { return os << c.what; }

// Values in select order: BLKODU 5, KOD "C5", UNVAN "Beş".
void AppendFive(TADQuery &q) { q.AppendRecord({5, "C5", "Beş"}); }
void RenameTwo(TADQuery &q)
{
    q.Locate("BLKODU", 2);
    q.Edit();
    q.FieldByName("UNVAN")->SetAsString("İki bin");
    q.Post();
}
void DeleteThree(TADQuery &q)
{
    q.Locate("BLKODU", 3);
    q.Delete();
}
// Values in select order: A "z", B 9.
void AppendKeyless(TADQuery &q) { q.AppendRecord({"z", 9}); }

const char *const kCari = "SELECT BLKODU, KOD, UNVAN FROM CARI ORDER BY BLKODU";
const char *const kKeyless = "SELECT A, B FROM KEYLESS";

// CheckUnknownOutcome settles only a change that the server's rows show stored: an inserted key
// present, a row holding the edited name, a deleted key gone. A rolled-back change leaves rows
// that prove nothing, so it stays unknown (1). A keyless row cannot be found by key at all.
const OutcomeCheckCase kOutcomeChecks[] = {
    {"insert_committed", kCari, AppendFive, true, 0, "1|C1|Bir\n2|C2|İki\n3|C3|Üç\n5|C5|Beş"},
    {"insert_rolled_back", kCari, AppendFive, false, 1, "1|C1|Bir\n2|C2|İki\n3|C3|Üç"},
    {"edit_committed", kCari, RenameTwo, true, 0, "1|C1|Bir\n2|C2|İki bin\n3|C3|Üç"},
    {"edit_rolled_back", kCari, RenameTwo, false, 1, "1|C1|Bir\n2|C2|İki\n3|C3|Üç"},
    {"delete_committed", kCari, DeleteThree, true, 0, "1|C1|Bir\n2|C2|İki"},
    {"delete_rolled_back", kCari, DeleteThree, false, 1, "1|C1|Bir\n2|C2|İki\n3|C3|Üç"},
    // Without a key of its own a row cannot be told from its twin, stored or not.
    {"keyless_committed", kKeyless, AppendKeyless, true, 1, nullptr},
    {"keyless_rolled_back", kKeyless, AppendKeyless, false, 1, nullptr},
};

// Each case runs on its own SQLite fixture, so the cases start from the same three tables.
class OutcomeCheckTest : public SqliteFixture, public testing::WithParamInterface<OutcomeCheckCase>
{
};

TEST_P(OutcomeCheckTest, TheServersRowsShowByTheirKeyWhichChangesWereStored)
{
    const OutcomeCheckCase &c = GetParam();
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText(c.select);
    q.SetCachedUpdates(true);
    q.Open();
    c.change(q);
    connection.StartTransaction();
    ASSERT_EQ(q.ApplyUpdates(), 0);
    // Marks the applied changes as if the commit's answer had been lost, before the transaction
    // ends either way.
    q.StoreOutcomeUnknown();
    if (c.committed)
        connection.Commit();
    else
        connection.Rollback();
    // KEYLESS is read before the check, to show the check writes nothing there.
    const QString keyless = Rows("SELECT A, B FROM KEYLESS ORDER BY A, B");
    // CheckUnknownOutcome answers how many changes are still unknown after reading the server's
    // rows.
    EXPECT_EQ(q.CheckUnknownOutcome(), c.unknownAfter);
    EXPECT_EQ(q.OutcomeUnknownCount(), c.unknownAfter);
    if (c.rows)
        EXPECT_EQ(Rows("SELECT BLKODU, KOD, UNVAN FROM CARI ORDER BY BLKODU"), c.rows);
    EXPECT_EQ(Rows("SELECT A, B FROM KEYLESS ORDER BY A, B"), keyless);
    // A change shown stored is settled: applying stores nothing more.
    EXPECT_EQ(q.ApplyUpdates(), 0);
    if (c.rows)
        EXPECT_EQ(Rows("SELECT BLKODU, KOD, UNVAN FROM CARI ORDER BY BLKODU"), c.rows);
}

// The case name becomes the test name's suffix, for example
// Changes/OutcomeCheckTest...insert_committed.
INSTANTIATE_TEST_SUITE_P(Changes, OutcomeCheckTest, testing::ValuesIn(kOutcomeChecks),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(SqlConnection, UnknownDriverAndMissingConnectionRaise)
{
    TADConnection c;
    // A driver the layer does not know makes Open raise and leaves the connection closed.
    c.SetParams({"DriverId=Oracle"});
    EXPECT_THROW(c.Open(), EDatabaseError);
    EXPECT_FALSE(c.Connected());
    TADQuery q;
    q.SetSQLText("SELECT 1");
    // A query with no connection raises on Open and stays inactive.
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_FALSE(q.Active());
}

TEST(SqlConnection, DriverNameComesFromTheParametersWhenNotSet)
{
    TADConnection c;
    c.SetParams({"database=x", "DRIVERID=MSSQL"});
    // Keys in the parameter lines match without regard to case: "DRIVERID" gives the driver.
    EXPECT_EQ(c.DriverName(), "MSSQL");
    // A driver name set directly wins over the parameter line, which stays as it was.
    c.SetDriverName("IB");
    EXPECT_EQ(c.DriverName(), "IB");
    c.SetParam("DATABASE", "y");
    // SetParam replaces the "database=x" line in place and writes the key as the call gives it.
    EXPECT_EQ(c.Params(), QStringList({"DATABASE=y", "DRIVERID=MSSQL"}));
}

// --- a text longer than its column ------------------------------------------------------

struct OverlongCase
{
    const char *what;
    QString text;
    int refusedLength; // 0: accepted
    QString stored;    // what the column then holds
};

// The same table on each engine; a text is refused by the field at once, naming the
// field and the column's size, never cut. Characters count as the database counts them.
class OverlongText : public ::testing::TestWithParam<bool>
{
protected:
    // The parameter picks the engine: true runs on a Firebird test database, false on a SQLite
    // file in a temporary folder.
    void SetUp() override
    {
        testsupport::Application();
        if (GetParam()) {
            firebird = std::make_unique<testsupport::FirebirdTestDatabase>();
            if (!firebird->Ok())
                FIREBIRD_FIXTURE_FAILED(firebird->Error());
            connection.SetParams(firebird->EngineParams());
        } else {
            ASSERT_TRUE(dir.isValid());
            connection.SetParams({"DriverId=SQLite", "Database=" + dir.filePath("t.db")});
        }
        connection.Open();
        // The table is made through the connection under test, with row 1 holding 'ilk'.
        connection.ExecSQL("CREATE TABLE KISA (ID INTEGER NOT NULL PRIMARY KEY, KODU VARCHAR(12))");
        connection.ExecSQL("INSERT INTO KISA (ID, KODU) VALUES (1, 'ilk')");
        // The work is committed only if the engine left a transaction open, so both engines start
        // from a stored table.
        if (connection.InTransaction())
            connection.Commit();
    }

    QTemporaryDir dir;
    std::unique_ptr<testsupport::FirebirdTestDatabase> firebird;
    TADConnection connection;
};

TEST_P(OverlongText, IsRefusedWithTheFieldAndItsSize)
{
    // Worked sizes for VARCHAR(12): 12 characters fit and 13 are refused. Turkish letters count
    // one each, not by byte. Three trailing blanks on 12 characters are accepted and stored as 12.
    // Eleven letters plus one character beyond the basic plane are 13 UTF-16 units in QString, yet
    // count as 12.
    const OverlongCase cases[] = {
        {"twelve_characters", QString(12, u'K'), 0, QString(12, u'K')},
        {"thirteen_characters", QString(13, u'K'), 13, {}},
        {"twelve_turkish_letters", QStringLiteral("ŞĞÜİÇÖşğüıçö"), 0, QStringLiteral("ŞĞÜİÇÖşğüıçö")},
        {"thirteen_turkish_letters", QStringLiteral("ŞĞÜİÇÖşğüıçöI"), 13, {}},
        {"trailing_blanks_do_not_count", QString(12, u'K') + QStringLiteral("   "), 0, QString(12, u'K')},
        {"a_letter_beyond_the_basic_plane_is_one", QString(11, u'K') + QString::fromUcs4(U"\U0001F600"), 0,
         QString(11, u'K') + QString::fromUcs4(U"\U0001F600")},
        {"ten_thousand_characters", QString(10000, u'x'), 10000, {}},
    };
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT ID, KODU FROM KISA ORDER BY ID");
    q.Open();
    TField *kodu = q.FieldByName("KODU");
    kodu->SetDisplayLabel(QStringLiteral("Cari Kodu"));
    // Row 1 holds 'ilk'; each case appends the next id, 2, 3 and so on.
    int id = 1;
    for (const OverlongCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new row, and the first row edited: neither takes the text cut.
        q.Append();
        q.FieldByName("ID")->SetAsInteger(++id);
        // Each text is tried twice: on the new row, then on row 1 in edit.
        for (bool editing : {false, true}) {
            if (editing) {
                q.First();
                q.Edit();
            }
            try {
                // The setter itself refuses an over-long text, before any Post.
                kodu->SetAsString(c.text);
                EXPECT_EQ(c.refusedLength, 0) << "accepted";
                EXPECT_EQ(kodu->AsString(), c.stored);
            } catch (const EDatabaseError &e) {
                ASSERT_NE(c.refusedLength, 0) << e.message().toStdString();
                EXPECT_EQ(e.message(),
                          QStringLiteral("Value of field KODU is too long: at most 12 characters, %1 given")
                              .arg(c.refusedLength));
                EXPECT_EQ(e.UserMessage(), QStringLiteral("'Cari Kodu' alanının değeri çok uzun: en fazla 12 karakter "
                                                          "girilebilir, %1 karakter girildi.")
                                               .arg(c.refusedLength));
                // A refused text leaves the field's value: empty on the new row, 'ilk' on row 1.
                EXPECT_EQ(kodu->AsString(), editing ? QStringLiteral("ilk") : QString()) << "the field keeps its value";
            }
            // Posted in both branches, so a refused text stores the new row with KODU NULL and
            // leaves row 1 as it was.
            q.Post();
        }
        // NULL reads back as an empty string.
        const QString stored = c.refusedLength ? QString() : c.stored;
        EXPECT_EQ(connection.ExecSQLScalar(QStringLiteral("SELECT KODU FROM KISA WHERE ID = %1").arg(id)).toString(),
                  stored);
        EXPECT_EQ(connection.ExecSQLScalar("SELECT KODU FROM KISA WHERE ID = 1").toString(),
                  c.refusedLength ? QStringLiteral("ilk") : c.stored);
        // The first row back to its own value for the next case.
        q.First();
        q.Edit();
        // Row 1 gets 'ilk' again, so the next case starts from the same first row.
        kodu->SetAsString(QStringLiteral("ilk"));
        q.Post();
    }
}

// The suite runs once per engine, named Firebird or SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, OverlongText, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Firebird" : "SQLite"); });

// --- a server lost under an open connection -------------------------------------------

struct LostServerCase
{
    const char *what;
    bool duringCommit;     // killed while its commit runs, else before it
    bool foundByCommit;    // the commit finds the link broken, else a statement before it
};

std::ostream &operator<<(std::ostream &os, const LostServerCase &c) { return os << c.what; }

// The server dies while idle and a statement finds it, while idle and the commit finds it, or in
// the middle of a commit.
const LostServerCase kLostServer[] = {
    {"killed_when_idle_found_by_a_statement", false, false},
    {"killed_when_idle_found_by_the_commit", false, true},
    {"killed_during_commit", true, true},
};

class LostServerTest : public testing::TestWithParam<LostServerCase>
{
};

// A fixture database on a test server, with a further script of tests/platform/data.
testing::AssertionResult ServerDatabaseWith(testsupport::FirebirdTestServer &server, const QString &file,
                                            const QString &script)
{
    QString output;
    if (!server.CreateFixtureDatabase(file, &output))
        return testing::AssertionFailure() << output.toStdString();
    const testsupport::IsqlResult r = server.Isql(file, script);
    if (r.exitCode != 0)
        return testing::AssertionFailure() << r.output.toStdString();
    return testing::AssertionSuccess();
}

// Connection lines of a Firebird database as SYSDBA.
QStringList FirebirdParams(const QString &database, const QString &password)
{
    // Database, user, password and UTF8 character set, as connection parameter lines.
    return {QStringLiteral("Database=") + database, QStringLiteral("User_Name=SYSDBA"),
            QStringLiteral("Password=") + password, QStringLiteral("CharacterSet=UTF8")};
}

// What the connection said when it found its server gone.
struct LossReport
{
    QString message;
    // Whether the connection still said it was connected when the handler ran.
    bool connectedWhenTold = false;
};

TEST_P(LostServerTest, TheConnectionSaysSoOnceKeepsTheChangesAndConnectsAgain)
{
    testsupport::Application();
    const LostServerCase &c = GetParam();
    testsupport::FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    const QString file = QStringLiteral("lost.fdb");
    // SlowCommit.sql supplies what the duringCommit case uses below: the SLOW_COMMIT session
    // variable it sets and the G_COMMITTING generator it reads.
    ASSERT_TRUE(ServerDatabaseWith(server, file, QStringLiteral("SlowCommit.sql")));

    TADConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(FirebirdParams(server.DatabaseName(file), server.Password()));
    std::vector<LossReport> reports;
    // Records every loss report with the connection's state at that moment, so the test can check
    // it is told once and before it disconnects.
    connection.SetOnConnectionLost([&](TADConnection *sender, const QString &message) {
        reports.push_back({message, sender->Connected()});
    });
    connection.Open();
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText(QStringLiteral("SELECT BLKODU, KODU, ADI FROM CARI ORDER BY BLKODU"));
    q.SetCachedUpdates(true);
    // The second row is renamed and key 4 is appended, giving two logged changes.
    q.Open();
    q.Next();
    q.Edit();
    q.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Değişti"));
    q.Post();
    q.AppendRecord({4, QStringLiteral("C004"), QStringLiteral("Dört")});
    connection.StartTransaction();
    // Both changes reach the server inside a transaction not yet committed.
    ASSERT_EQ(q.ApplyUpdates(), 0);

    QString commitError;
    bool outcomeUnknown = false;
    // A lost commit answer raises EOutcomeUnknown and sets outcomeUnknown; any other database
    // error only records its message.
    auto commit = [&] {
        try {
            connection.Commit();
        } catch (const EOutcomeUnknown &e) {
            outcomeUnknown = true;
            commitError = e.message();
        } catch (const EDatabaseError &e) {
            commitError = e.message();
        }
    };
    if (c.duringCommit) {
        // Sets SLOW_COMMIT in this connection's session before the commit is started.
        connection.ExecSQLScalar(
            QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'SLOW_COMMIT', '1') FROM RDB$DATABASE"));
        // The commit runs in a thread of its own; this one watches the server take it.
        std::thread committer(commit);
        TADConnection watcher;
        watcher.SetDriverName(QStringLiteral("IB"));
        watcher.SetParams(connection.Params());
        watcher.Open();
        // A second connection polls G_COMMITTING for up to a minute until the server shows the
        // commit under way, then the server is killed.
        const bool inCommit = QTest::qWaitFor(
            [&] { return watcher.ExecSQLScalar(QStringLiteral("SELECT GEN_ID(G_COMMITTING, 0) FROM RDB$DATABASE")).toLongLong() > 0; },
            60000);
        server.Kill();
        // The thread is joined before any assertion, so an assertion failure cannot leave it
        // running.
        committer.join();
        ASSERT_TRUE(inCommit) << "the commit never reached the server";
    } else if (c.foundByCommit) {
        server.Kill();
        commit();
    } else {
        server.Kill();
        try {
            connection.ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM CARI"));
        } catch (const EDatabaseError &e) {
            commitError = e.message();
        }
    }

    EXPECT_FALSE(commitError.isEmpty());
    ASSERT_EQ(reports.size(), 1u);
    // A commit that got no answer may have been kept: the caller hears it cannot know.
    EXPECT_EQ(outcomeUnknown, c.foundByCommit) << commitError.toStdString();
    // The error raised to the caller ends with the same text the loss handler received.
    EXPECT_TRUE(commitError.endsWith(reports[0].message)) << commitError.toStdString();
    EXPECT_TRUE(reports[0].connectedWhenTold) << "told while the connection still said it was connected";
    EXPECT_FALSE(connection.Connected());
    EXPECT_TRUE(connection.LinkLost());
    EXPECT_FALSE(connection.InTransaction());
    // After the loss every statement raises, and a further failure is not reported again.
    EXPECT_THROW(connection.ExecSQLScalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE")), EDatabaseError);
    EXPECT_EQ(reports.size(), 1u) << "told once";
    // The dataset is still open with both changes: to store again when the lost
    // transaction took them with it, of unknown outcome when its commit was cut.
    EXPECT_TRUE(q.Active());
    // All four records and both logged changes survive the loss in the open dataset.
    EXPECT_EQ(q.RecordCount(), 4);
    EXPECT_EQ(q.ChangeCount(), 2);
    // When the commit found the loss, both applied changes are of unknown outcome. When a
    // statement found it first, the transaction was lost with the link and the changes are plain
    // pending ones (0).
    EXPECT_EQ(q.OutcomeUnknownCount(), c.foundByCommit ? 2 : 0);

    // The server comes back on the same port; connecting again stores the changes once.
    testsupport::FirebirdTestServer again(server.Port());
    if (!again.Ok())
        FIREBIRD_FIXTURE_FAILED(again.Error());
    connection.SetParam(QStringLiteral("Password"), again.Password());
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    EXPECT_FALSE(connection.LinkLost());
    if (c.foundByCommit) {
        // Nothing is applied again by itself; the server's rows show neither change
        // (the edit's row holds its old name, the new key is missing), so the caller
        // decides: not stored.
        connection.StartTransaction();
        // An apply and commit after reconnecting send nothing; both changes stay unknown, and the
        // check finds neither stored.
        EXPECT_EQ(q.ApplyUpdates(), 0);
        connection.Commit();
        EXPECT_EQ(q.OutcomeUnknownCount(), 2);
        EXPECT_EQ(q.CheckUnknownOutcome(), 2);
        q.SettleUnknownOutcome(false);
    }
    connection.StartTransaction();
    // Both changes now pending are stored once, and CommitUpdates clears the log.
    EXPECT_EQ(q.ApplyUpdates(), 0);
    connection.Commit();
    q.CommitUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    const testsupport::IsqlResult rows =
        again.Isql(server.Root() + u'/' + file,
                   QStringLiteral("SET LIST ON; SELECT BLKODU, ADI FROM CARI ORDER BY BLKODU;"));
    EXPECT_EQ(rows.output.simplified(),
              QStringLiteral("BLKODU 1 ADI Şükrü Öğüt BLKODU 2 ADI Değişti BLKODU 3 ADI Üçüncü BLKODU 4 ADI Dört"))
        << rows.output.toStdString();
    EXPECT_EQ(reports.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kills, LostServerTest, testing::ValuesIn(kLostServer),
                         [](const auto &info) { return std::string(info.param.what); });

// --- a commit whose answer is lost on the way back ------------------------------------

struct LostAnswerCase
{
    const char *what;
    const char *select;       // the dataset
    const char *values;       // the appended row, as "|"-separated values ("" for null)
    const char *count;        // counts the appended row on the server
    int unknownAfterCheck;    // 0 when the server's row shows the insert by its own key
};

std::ostream &operator<<(std::ostream &os, const LostAnswerCase &c) { return os << c.what; }

// A row keyed by a generator trigger is sent without its ID (the empty first value is NULL), so
// the server's row cannot be found by it. A keyless log row has no key at all. Only the CARI row
// carries its own key 4, so only it is settled by the check.
const LostAnswerCase kLostAnswers[] = {
    {"invoice_line_keyed_by_a_generator_trigger", "SELECT ID, STOK, MIKTAR FROM FATURA_SATIR", "|Kalem|3",
     "SELECT COUNT(*) FROM FATURA_SATIR WHERE STOK = 'Kalem';", 1},
    {"log_row_without_a_key", "SELECT MESAJ, ADET FROM ISLEM_LOG", "Fatura kaydedildi|1",
     "SELECT COUNT(*) FROM ISLEM_LOG WHERE MESAJ = 'Fatura kaydedildi';", 1},
    {"row_with_its_key_in_the_record", "SELECT BLKODU, KODU, ADI FROM CARI", "4|C004|Dört",
     "SELECT COUNT(*) FROM CARI WHERE BLKODU = 4;", 0},
};

class LostAnswerTest : public testing::TestWithParam<LostAnswerCase>
{
};

// A Firebird server on 127.0.0.1 with the commit tables, reached through a proxy that
// can drop an answer.
struct ProxiedServer
{
    // Requests go unenciphered, so that the proxy can tell a commit.
    testsupport::FirebirdTestServer server{0, {QStringLiteral("WireCrypt = Disabled")}};
    // Made by Make once the database exists; it listens on a port of its own and forwards to the
    // server's port.
    std::unique_ptr<testsupport::LinkProxy> proxy;
    const QString file = QStringLiteral("proxied.fdb");

    // Builds the commit tables first, then the proxy; either failure is returned with its message.
    testing::AssertionResult Make()
    {
        const testing::AssertionResult made = ServerDatabaseWith(server, file, QStringLiteral("CommitTables.sql"));
        if (!made)
            return made;
        proxy = std::make_unique<testsupport::LinkProxy>(server.Port());
        if (!proxy->Ok())
            return testing::AssertionFailure() << proxy->Error().toStdString();
        return testing::AssertionSuccess();
    }
    /// The database through the proxy, as a connection string.
    QString DatabaseName() const { return server.DatabaseNameVia(proxy->Port(), file); }
    /// Connection lines through the proxy.
    QStringList Params() const
    {
        return FirebirdParams(DatabaseName(), server.Password());
    }
    /// What isql-fb prints for a select, in list form on one line.
    QString Select(const QString &select)
    {
        // Queries the server with isql, not through the proxy, so a count reads what the server
        // holds.
        return server.Isql(file, QStringLiteral("SET LIST ON; ") + select).output.simplified();
    }
};

TEST_P(LostAnswerTest, NothingIsStoredTwiceAndTheCallerHearsTheOutcomeIsUnknown)
{
    testsupport::Application();
    const LostAnswerCase &c = GetParam();
    ProxiedServer link;
    if (!link.server.Ok())
        FIREBIRD_FIXTURE_FAILED(link.server.Error());
    ASSERT_TRUE(link.Make());
    testsupport::LinkProxy &proxy = *link.proxy;
    // Counts the appended row on the server, independently of the dataset.
    auto storedCount = [&] { return link.Select(QLatin1String(c.count)); };

    TADConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(link.Params());
    int losses = 0;
    connection.SetOnConnectionLost([&](TADConnection *, const QString &) { ++losses; });
    connection.Open();
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText(QString::fromLatin1(c.select));
    q.SetCachedUpdates(true);
    q.Open();
    QVariantList record;
    // Each "|" field becomes a value in select order: an empty field is NULL, anything else a
    // string.
    for (const QString &v : QString::fromUtf8(c.values).split(u'|'))
        record << (v.isEmpty() ? QVariant() : QVariant(v));
    q.AppendRecord(record);
    connection.StartTransaction();
    ASSERT_EQ(q.ApplyUpdates(), 0);

    // The commit reaches the server; its answer does not come back.
    proxy.DropNextAnswer();
    bool unknown = false;
    QString told, other;
    try {
        // The commit is applied on the server, but the dropped answer makes the connection unable
        // to tell, so it raises EOutcomeUnknown.
        connection.Commit();
    } catch (const EOutcomeUnknown &e) {
        unknown = true;
        told = e.UserMessage();
    } catch (const EDatabaseError &e) {
        other = e.message();
    }
    ASSERT_TRUE(proxy.AnswerDropped());
    ASSERT_TRUE(unknown) << other.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("saklayıp saklamadığı bilinemiyor"))) << told.toStdString();
    EXPECT_EQ(losses, 1);
    EXPECT_FALSE(connection.Connected());
    // The server holds the row: the commit was applied although its answer never arrived.
    EXPECT_EQ(storedCount(), QStringLiteral("COUNT 1")) << "the commit reached the server";
    EXPECT_EQ(q.OutcomeUnknownCount(), 1);
    EXPECT_TRUE(q.UpdatesPending()) << "kept, not dropped";

    // Connected again: applying and committing store nothing by themselves.
    connection.Open();
    connection.StartTransaction();
    EXPECT_EQ(q.ApplyUpdates(), 0) << "no key violation: the row is not sent again";
    connection.Commit();
    EXPECT_EQ(storedCount(), QStringLiteral("COUNT 1"));
    EXPECT_EQ(q.OutcomeUnknownCount(), 1);
    // The server's rows tell by the row's own key, where it has one; looking writes nothing.
    EXPECT_EQ(q.CheckUnknownOutcome(), c.unknownAfterCheck);
    EXPECT_EQ(storedCount(), QStringLiteral("COUNT 1"));
    // CommitUpdates empties the log even while a change's outcome is unknown.
    q.CommitUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_EQ(losses, 1);
}

INSTANTIATE_TEST_SUITE_P(Tables, LostAnswerTest, testing::ValuesIn(kLostAnswers),
                         [](const auto &info) { return std::string(info.param.what); });

// Outside a transaction each stored change makes itself lasting: one whose link breaks on
// the way may be on the server or not, and is never sent again by itself.
TEST(LostAnswerOutsideATransaction, AChangeWhoseLinkBreaksIsOfUnknownOutcome)
{
    testsupport::Application();
    ProxiedServer link;
    if (!link.server.Ok())
        FIREBIRD_FIXTURE_FAILED(link.server.Error());
    ASSERT_TRUE(link.Make());
    testsupport::LinkProxy &proxy = *link.proxy;
    TADConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(link.Params());
    connection.Open();
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText(QStringLiteral("SELECT BLKODU, KODU, ADI FROM CARI"));
    q.SetCachedUpdates(true);
    q.Open();
    q.AppendRecord({5, QStringLiteral("C005"), QStringLiteral("Beş")});
    q.AppendRecord({6, QStringLiteral("C006"), QStringLiteral("Altı")});
    QStringList told;
    q.SetOnUpdateError([&](TDataSet *, EDatabaseError &e, TUpdateKind, TDataAction &action) {
        told << e.UserMessage();
        action = daRetry;  // never honoured for a change that may be stored already
    });
    // Outside a transaction each change is committed by itself as it is applied.
    ASSERT_FALSE(connection.InTransaction());

    proxy.DropNextAnswer();
    // The first change's answer is lost: it is reported once through the handler with the
    // unknown-outcome message and counted as one failure. The second is not sent.
    EXPECT_EQ(q.ApplyUpdates(), 1);
    ASSERT_TRUE(proxy.AnswerDropped());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("saklayıp saklamadığı bilinemiyor"))) << told[0].toStdString();
    EXPECT_EQ(q.OutcomeUnknownCount(), 1) << "the first change; the second waits as it was";
    EXPECT_EQ(q.ChangeCount(), 2);

    // After reconnecting only the second change goes; the first stays unknown.
    connection.Open();
    EXPECT_EQ(q.ApplyUpdates(), 0) << "the second change only";
    EXPECT_EQ(q.OutcomeUnknownCount(), 1);
    const QString stored = link.Select(QStringLiteral("SELECT COUNT(*) FROM CARI WHERE BLKODU = 5;"));
    // Whether the first reached the server, its own key tells.
    EXPECT_EQ(q.CheckUnknownOutcome(), stored == QStringLiteral("COUNT 1") ? 0 : 1) << stored.toStdString();
    q.SettleUnknownOutcome(false);
    EXPECT_EQ(q.ApplyUpdates(), 0);
    EXPECT_EQ(link.Select(QStringLiteral("SELECT COUNT(*) FROM CARI WHERE BLKODU IN (5, 6);")),
              QStringLiteral("COUNT 2"));
}

// --- one answer for a lost answer, whichever road the change took ---------------------

// How a row reaches the server, up to the commit whose answer the proxy drops.
struct LostPathCase
{
    const char *what;
    int commitDropped;  // the answer to the nth commit sent from the start of the road
    bool unknown;       // EOutcomeUnknown is raised, else a plain lost link
    bool stored;        // the row is on the server afterwards
    // Sends kPathInsert by one route. It gets the connection lines through the proxy, the Firebird
    // database name through the proxy, and the server's own parameter lines.
    std::function<void(const QStringList &params, const QString &fbDatabase, const QStringList &fbParams)> road;
};

std::ostream &operator<<(std::ostream &os, const LostPathCase &c) { return os << c.what; }

// Key 9 is not in the fixture data, so a count of 1 shows this insert reached the server.
const QString kPathInsert = QStringLiteral("INSERT INTO CARI (BLKODU, KODU, ADI) VALUES (9, 'C009', 'Dokuz')");

// Opens an IB connection with the given lines and runs the route on it; the connection is
// destroyed when the route returns or throws.
void ConnectionRoad(const QStringList &params, const std::function<void(TADConnection &)> &road)
{
    TADConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(params);
    connection.Open();
    road(connection);
}

// The same insert through the lower-level Firebird database, transaction and statement objects,
// committed plainly or with CommitRetaining.
void FbTransactionRoad(const QString &database, const QStringList &params, bool retaining)
{
    TFbDatabase db;
    db.SetDatabaseName(database);
    db.SetParams(params);
    TFbTransaction tr;
    tr.SetDefaultDatabase(&db);
    db.Open();
    tr.StartTransaction();
    TFbSQL sql;
    sql.SetDatabase(&db);
    sql.SetTransaction(&tr);
    sql.SetSQL(kPathInsert);
    sql.ExecQuery();
    if (retaining)
        tr.CommitRetaining();
    else
        tr.Commit();
}

// The direct ExecSQL appears twice with different dropped commits. Dropping the second commit
// loses the statement's own commit answer, which is unknown with the row stored. Dropping the
// first loses the preparing step's answer, a plain lost link with nothing stored.
const LostPathCase kLostPaths[] = {
    {"connection_commit", 1, true, true,
     [](const QStringList &params, const QString &, const QStringList &) {
         ConnectionRoad(params, [](TADConnection &c) {
             c.StartTransaction();
             c.ExecSQL(kPathInsert);
             c.Commit();
         });
     }},
    {"connection_commit_retaining", 1, true, true,
     [](const QStringList &params, const QString &, const QStringList &) {
         ConnectionRoad(params, [](TADConnection &c) {
             c.StartTransaction();
             c.ExecSQL(kPathInsert);
             c.CommitRetaining();
         });
     }},
    // Outside a transaction the statement's own commit follows its preparing one.
    {"exec_sql_outside_a_transaction", 2, true, true,
     [](const QStringList &params, const QString &, const QStringList &) {
         ConnectionRoad(params, [](TADConnection &c) { c.ExecSQL(kPathInsert); });
     }},
    {"preparing_step_of_exec_sql_changed_nothing", 1, false, false,
     [](const QStringList &params, const QString &, const QStringList &) {
         ConnectionRoad(params, [](TADConnection &c) { c.ExecSQL(kPathInsert); });
     }},
    {"query_exec_sql_outside_a_transaction", 2, true, true,
     [](const QStringList &params, const QString &, const QStringList &) {
         ConnectionRoad(params, [](TADConnection &c) {
             TADQuery q;
             q.SetConnection(&c);
             q.SetSQLText(kPathInsert);
             q.ExecSQL();
         });
     }},
    {"firebird_transaction_commit", 1, true, true,
     [](const QStringList &, const QString &database, const QStringList &params) {
         FbTransactionRoad(database, params, false);
     }},
    {"firebird_transaction_commit_retaining", 1, true, true,
     [](const QStringList &, const QString &database, const QStringList &params) {
         FbTransactionRoad(database, params, true);
     }},
};

class LostPathTest : public testing::TestWithParam<LostPathCase>
{
};

TEST_P(LostPathTest, EveryRoadGivesTheSameAnswer)
{
    testsupport::Application();
    const LostPathCase &c = GetParam();
    ProxiedServer link;
    if (!link.server.Ok())
        FIREBIRD_FIXTURE_FAILED(link.server.Error());
    ASSERT_TRUE(link.Make());
    // The proxy drops the answer to the nth commit sent, counted from the start of the route.
    link.proxy->DropAnswerToCommit(c.commitDropped);
    QString outcome;
    try {
        // No route is expected to finish normally; "answered" would fail the outcome check.
        c.road(link.Params(), link.DatabaseName(), link.server.Params());
        outcome = QStringLiteral("answered");
    } catch (const EOutcomeUnknown &e) {
        outcome = QStringLiteral("unknown");
        EXPECT_TRUE(e.LinkLost());
        EXPECT_TRUE(e.UserMessage().contains(QStringLiteral("saklayıp saklamadığı bilinemiyor")));
        EXPECT_FALSE(e.EngineText().isEmpty());
    } catch (const ESqlEngineError &e) {
        // A lost link gives "lost"; any other engine error puts its message in outcome, so the
        // check shows it.
        outcome = e.LinkLost() ? QStringLiteral("lost") : e.message();
        EXPECT_EQ(e.UserMessage(), QStringLiteral("Veritabanı sunucusuyla bağlantı koptu; son işlem tamamlanamadı."))
            << "nothing was sent to be stored";
    }
    EXPECT_TRUE(link.proxy->AnswerDropped());
    EXPECT_EQ(outcome, c.unknown ? QStringLiteral("unknown") : QStringLiteral("lost"));
    // The server itself says whether the insert was stored, whatever the client heard.
    EXPECT_EQ(link.Select(QStringLiteral("SELECT COUNT(*) FROM CARI WHERE BLKODU = 9;")),
              c.stored ? QStringLiteral("COUNT 1") : QStringLiteral("COUNT 0"));
}

INSTANTIATE_TEST_SUITE_P(Roads, LostPathTest, testing::ValuesIn(kLostPaths),
                         [](const auto &info) { return std::string(info.param.what); });

// --- a retry on a lost link ------------------------------------------------------------

struct LostRetryCase
{
    const char *what;
    // Chooses whether the change is sent by Post or logged by Post and sent by ApplyUpdates.
    bool cached;  // stored by ApplyUpdates, else as it is posted
};

std::ostream &operator<<(std::ostream &os, const LostRetryCase &c) { return os << c.what; }

const LostRetryCase kLostRetries[] = {
    {"posted", false},
    {"applied_from_the_cache", true},
};

class LostRetryTest : public testing::TestWithParam<LostRetryCase>
{
};

// The server is killed; an error handler that answers "retry" is called a few times, not
// for ever, and the store ends with the lost link's error.
TEST_P(LostRetryTest, ARetryOnAKilledServerEndsTheRetries)
{
    testsupport::Application();
    const LostRetryCase &c = GetParam();
    testsupport::FirebirdTestServer server;
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    const QString file = QStringLiteral("retry.fdb");
    QString output;
    ASSERT_TRUE(server.CreateFixtureDatabase(file, &output)) << output.toStdString();
    TADConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(FirebirdParams(server.DatabaseName(file), server.Password()));
    connection.Open();
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText(QStringLiteral("SELECT BLKODU, KODU, ADI FROM CARI"));
    q.SetCachedUpdates(c.cached);
    q.Open();
    int calls = 0;
    // The same handler answers daRetry for both the post and the update error callbacks and counts
    // its calls.
    auto retry = [&](TDataSet *, EDatabaseError &, TDataAction &action) {
        ++calls;
        action = daRetry;
    };
    q.SetOnPostError(retry);
    q.SetOnUpdateError([&](TDataSet *ds, EDatabaseError &e, TUpdateKind, TDataAction &action) { retry(ds, e, action); });
    q.Append();
    q.FieldByName(QStringLiteral("BLKODU"))->SetAsInteger(11);
    q.FieldByName(QStringLiteral("KODU"))->SetAsString(QStringLiteral("C011"));
    // Killed after the record is filled and before anything is sent.
    server.Kill();
    bool lostError = false;
    int errors = -1;
    try {
        // Without cached updates Post sends the insert and raises the lost link's error. With them
        // Post only logs, and ApplyUpdates reports the failure as a count.
        q.Post();
        if (c.cached)
            errors = q.ApplyUpdates();
    } catch (const ESqlEngineError &e) {
        lostError = e.LinkLost();
    }
    // A retry on a lost link is honoured a bounded number of times: the handler runs once or
    // twice.
    EXPECT_LE(calls, 2) << "the handler's retries went on";
    EXPECT_GE(calls, 1);
    if (c.cached)
        EXPECT_EQ(errors, 1);
    else
        EXPECT_TRUE(lostError) << "the post ends with the lost link's error";
    EXPECT_FALSE(connection.Connected());
    // With cached updates the failed insert is still pending; a posted one has no log to check.
    EXPECT_TRUE(q.UpdatesPending() || !c.cached);
}

INSTANTIATE_TEST_SUITE_P(Stores, LostRetryTest, testing::ValuesIn(kLostRetries),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
