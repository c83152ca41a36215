#include "FbClient.h"
#include "Decimal.h"
#include "FbClientDataSet.h"
#include "FbClientEngine.h"
#include "FbClientScript.h"
#include "FbClientServices.h"
#include "SerialDate.h"
#include "SqlConnection.h"

#include "FirebirdTestSupport.h"
#include "LinkProxyTestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <ibase.h>
#include <QTcpServer>
#include <QTime>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>

using namespace platform;
using testsupport::FirebirdTestDatabase;
using testsupport::FirebirdTestServer;

namespace {

// An embedded attachment to a fixture database with a started default transaction.
class EmbeddedFixture : public ::testing::Test
{
protected:
    // Fails the test through FIREBIRD_FIXTURE_FAILED when the fixture database could not be made.
    // Otherwise it attaches and starts the transaction that Scalar and the tests use.
    void SetUp() override
    {
        if (!db.Ok())
            FIREBIRD_FIXTURE_FAILED(db.Error());
        Connect(database, transaction);
    }

    // The transaction's default database is set before StartTransaction, and Open comes first, so
    // the transaction has a live attachment to begin on.
    void Connect(TFbDatabase &d, TFbTransaction &t)
    {
        d.SetDatabaseName(db.Path());
        d.SetParams(db.Params());
        t.SetDefaultDatabase(&d);
        d.Open();
        t.StartTransaction();
    }

    // Runs sql and returns the first column of the current row. Without t, the statement keeps
    // whatever transaction it takes from the database. Statements that return no row, such as the
    // inserts in the cursor test, are also run through here.
    QVariant Scalar(const QString &sql, TFbTransaction *t = nullptr)
    {
        TFbSQL q;
        q.SetDatabase(&database);
        if (t)
            q.SetTransaction(t);
        q.SetSQL(sql);
        q.ExecQuery();
        return q.Field(0);
    }

    // Declared before database and transaction, so it is made first and destroyed last, after the
    // attachment to its file has closed.
    FirebirdTestDatabase db;
    TFbDatabase database;
    TFbTransaction transaction;
};

// Gives the serial day number the data layer uses for dates and times. A time of day is the
// fraction of a day: 13:45:30 is (46800 + 2700 + 30) / 86400 = 49530 / 86400, as the SAAT check
// below uses.
double Serial(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return SerialDate::FromDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss)));
}

} // namespace

TEST_F(EmbeddedFixture, ReadsEveryColumnTypeAsTheDataLayerKeepsIt)
{
    TFbSQL q;
    q.SetDatabase(&database);
    q.SetSQL(QStringLiteral("SELECT BLKODU, KODU, ADI, ULKE, ADET, SIRA, BAKIYE, ORAN, TARIH, SAAT, ZAMAN, AKTIF, "
                            "NOTLAR, RESIM, CAST(NULL AS INTEGER) AS BOS FROM CARI WHERE BLKODU = :B"));
    // Parameter names match without regard to case: b fills :B.
    q.SetParam(QStringLiteral("b"), 1);
    q.ExecQuery();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("BLKODU").toInt(), 1);
    EXPECT_EQ(q.FieldByName("ADI").toString(), QStringLiteral("Şükrü Öğüt"));
    EXPECT_EQ(q.FieldByName("ULKE").toString(), QStringLiteral("TR"));  // CHAR(3) loses its padding
    // SMALLINT comes as an Int variant, not a 16-bit one.
    EXPECT_EQ(q.FieldByName("ADET").typeId(), QMetaType::Int);
    EXPECT_EQ(q.FieldByName("SIRA").toLongLong(), 9000000000LL);
    // A scaled NUMERIC comes as its exact digits; a double only when asked for.
    ASSERT_TRUE(IsDecimal(q.FieldByName("BAKIYE")));
    EXPECT_EQ(q.FieldByName("BAKIYE").toString(), QStringLiteral("1234.56"));
    EXPECT_DOUBLE_EQ(q.FieldByName("BAKIYE").toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(q.FieldByName("ORAN").toDouble(), 0.125);
    // DATE, TIME and TIMESTAMP all come as serial doubles; the two time checks use a tolerance
    // because the fraction of a day is not exact in binary.
    EXPECT_DOUBLE_EQ(q.FieldByName("TARIH").toDouble(), Serial(2024, 2, 29));
    EXPECT_NEAR(q.FieldByName("SAAT").toDouble(), (13 * 3600 + 45 * 60 + 30) / 86400.0, 1e-9);
    EXPECT_NEAR(q.FieldByName("ZAMAN").toDouble(), Serial(2024, 2, 29, 13, 45, 30), 1e-9);
    EXPECT_EQ(q.FieldByName("AKTIF").toBool(), true);
    EXPECT_EQ(q.FieldByName("NOTLAR").toString(), QStringLiteral("ilk satır"));
    EXPECT_FALSE(q.FieldByName("RESIM").isValid());
    EXPECT_FALSE(q.FieldByName("BOS").isValid());

    // size is the declared length for the character columns KODU (20) and ULKE (3), and 0 for
    // every other column in this table.
    struct Expected { const char *name; TFieldType type; int size; };
    const Expected types[] = {
        {"BLKODU", ftInteger, 0}, {"KODU", ftString, 20}, {"ULKE", ftString, 3}, {"ADET", ftSmallint, 0},
        {"SIRA", ftLargeint, 0}, {"BAKIYE", ftBCD, 0}, {"ORAN", ftFloat, 0}, {"TARIH", ftDate, 0},
        {"SAAT", ftTime, 0}, {"ZAMAN", ftTimeStamp, 0}, {"AKTIF", ftBoolean, 0}, {"NOTLAR", ftMemo, 0},
        {"RESIM", ftBlob, 0},
    };
    for (const Expected &e : types) {
        // FieldIndex gives the column's position in Columns(); relation names the table the column
        // comes from.
        const FbColumn &c = q.Columns()[size_t(q.FieldIndex(QLatin1String(e.name)))];
        EXPECT_EQ(c.FieldType(), e.type) << e.name;
        EXPECT_EQ(c.Size(), e.size) << e.name;
        EXPECT_EQ(c.relation, QStringLiteral("CARI")) << e.name;
    }
    EXPECT_TRUE(q.Columns().back().relation.isEmpty());  // an expression has no origin
    // Only row 1 matched, so the first Next reaches the end.
    EXPECT_FALSE(q.Next());
    EXPECT_TRUE(q.Eof());
}

TEST_F(EmbeddedFixture, PostedRowsAreReadBackByIsql)
{
    TFbSQL ins;
    ins.SetDatabase(&database);
    ins.SetSQL(QStringLiteral("INSERT INTO CARI (BLKODU, KODU, ADI, BAKIYE, TARIH, ZAMAN, AKTIF, NOTLAR, RESIM) "
                              "VALUES (:BLKODU, :KODU, :ADI, :BAKIYE, :TARIH, :ZAMAN, :AKTIF, :NOTLAR, :RESIM)"));
    ins.SetParam(QStringLiteral("BLKODU"), 10);
    ins.SetParam(QStringLiteral("KODU"), QStringLiteral("it's"));  // a quote is data, not SQL
    ins.SetParam(QStringLiteral("ADI"), QStringLiteral("Çağlar #001 ĞÜŞİÖÇ"));
    // BAKIYE keeps two decimals, so 99.995 is stored rounded and isql reads back 100.00.
    ins.SetParam(QStringLiteral("BAKIYE"), 99.995);
    ins.SetParam(QStringLiteral("TARIH"), Serial(1999, 12, 31));
    ins.SetParam(QStringLiteral("ZAMAN"), Serial(2001, 2, 3, 4, 5, 6));
    ins.SetParam(QStringLiteral("AKTIF"), false);
    // ş takes two bytes in UTF-8, so these 40000 characters make 80000 bytes, more than a 16-bit
    // length can hold.
    ins.SetParam(QStringLiteral("NOTLAR"), QString(40000, u'ş'));
    // A zero byte and 0xff, read back below as length 3 with a last byte of 255.
    ins.SetParam(QStringLiteral("RESIM"), QByteArray("\x00\x01\xff", 3));
    ins.ExecQuery();
    EXPECT_EQ(ins.RowsAffected(), 1);
    // Committed so that isql, on its own attachment, can see the row.
    transaction.Commit();

    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT KODU FROM CARI WHERE BLKODU = 10;")), QStringList{"it's"});
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT ADI FROM CARI WHERE BLKODU = 10;")),
              QStringList{QStringLiteral("Çağlar #001 ĞÜŞİÖÇ")});
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT BAKIYE FROM CARI WHERE BLKODU = 10;")), QStringList{"100.00"});
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT TARIH FROM CARI WHERE BLKODU = 10;")), QStringList{"1999-12-31"});
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT CAST(ZAMAN AS VARCHAR(30)) FROM CARI WHERE BLKODU = 10;")),
              QStringList{"2001-02-03 04:05:06.0000"});
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT CHAR_LENGTH(NOTLAR) FROM CARI WHERE BLKODU = 10;")),
              QStringList{"40000"});
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT OCTET_LENGTH(RESIM) || '/' || ASCII_VAL(SUBSTRING(RESIM FROM 3 FOR 1)) "
                                           "FROM CARI WHERE BLKODU = 10;")),
              QStringList{"3/255"});
}

TEST_F(EmbeddedFixture, DataSetPostsThroughItsStatementsAndIsqlReadsThem)
{
    TFbDataSet ds;
    ds.SetDatabase(&database);
    // The select feeds the rows; the insert, modify and delete statements below store the changes
    // Post and Delete make.
    ds.SetSQLText(QStringLiteral("SELECT BLKODU, KODU, ADI FROM CARI ORDER BY BLKODU"));
    ds.SetInsertSQL({QStringLiteral("INSERT INTO CARI (BLKODU, KODU, ADI) VALUES (:BLKODU, :KODU, :ADI)")});
    // :OLD_BLKODU takes the key as it was before the edit, so the update finds the row even if
    // BLKODU had been changed.
    ds.SetModifySQL({QStringLiteral("UPDATE CARI SET KODU = :KODU, ADI = :ADI WHERE BLKODU = :OLD_BLKODU")});
    ds.SetDeleteSQL({QStringLiteral("DELETE FROM CARI WHERE BLKODU = :OLD_BLKODU")});
    ds.Open();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("Şükrü Öğüt"));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("ADI"))->Origin().isEmpty());

    ds.Append();
    ds.FieldByName(QStringLiteral("BLKODU"))->SetAsInteger(20);
    ds.FieldByName(QStringLiteral("KODU"))->SetAsString(QStringLiteral("N20"));
    ds.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Yeni"));
    // Post stores the new row through InsertSQL at once, since cached updates are off here.
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("BLKODU"), 2));
    ds.Edit();
    ds.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Değişti"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("BLKODU"), 3));
    ds.Delete();
    // CommitRetaining commits but keeps the transaction running, so ds stays open and usable for
    // the checks that follow.
    transaction.CommitRetaining();

    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT BLKODU || ':' || ADI FROM CARI ORDER BY BLKODU;")),
              (QStringList{QStringLiteral("1:Şükrü Öğüt"), QStringLiteral("2:Değişti"), QStringLiteral("20:Yeni")}));

    // A row another attachment deleted meanwhile: the change finds nothing and raises.
    ASSERT_EQ(db.Isql(QStringLiteral("DELETE FROM CARI WHERE BLKODU = 20; COMMIT;")).exitCode, 0);
    // Row 20 is still in the dataset's rows, though the server no longer has it.
    ASSERT_TRUE(ds.Locate(QStringLiteral("BLKODU"), 20));
    ds.Edit();
    ds.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Kayıp"));
    EXPECT_THROW(ds.Post(), EDatabaseError);
}

TEST_F(EmbeddedFixture, ReadOnlyDataSetRefusesToPost)
{
    TFbDataSet ds;
    ds.SetDatabase(&database);
    ds.SetSQLText(QStringLiteral("SELECT BLKODU, ADI FROM CARI"));
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("x"));
    // No insert, modify or delete statement was given, so there is nothing to store the edit with
    // and Post raises.
    EXPECT_THROW(ds.Post(), EDatabaseError);
}

TEST_F(EmbeddedFixture, RetainingCommitKeepsTheCursorAndEndingFetchesTheRest)
{
    // Thirty rows, 100 to 129, committed so the dataset's select sees them.
    for (int i = 100; i < 130; ++i)
        Scalar(QStringLiteral("INSERT INTO STOK (BLKODU, STOKADI) VALUES (%1, 'S%1')").arg(i));
    transaction.CommitRetaining();

    TFbDataSet ds;
    ds.SetDatabase(&database);
    // With a rowset size of 5 the dataset has not reached the end of its source after Open, which
    // the SourceEof check confirms.
    ds.SetRowsetSize(5);
    ds.SetSQLText(QStringLiteral("SELECT BLKODU FROM STOK ORDER BY BLKODU"));
    ds.Open();
    EXPECT_FALSE(ds.SourceEof());
    // A retaining commit and a retaining rollback must both leave the open cursor in place, as the
    // reading loop shows.
    transaction.CommitRetaining();
    transaction.RollbackRetaining();
    int seen = 0;
    // Stops at 12, past two rowsets of five, so the loop needs a fetch after the retaining calls
    // yet leaves rows on the server: after 15 of 30 rows, SourceEof is still false.
    while (!ds.Eof() && seen < 12) {
        EXPECT_EQ(ds.FieldByName(QStringLiteral("BLKODU"))->AsInteger(), 100 + seen);
        ds.Next();
        ++seen;
    }
    EXPECT_EQ(seen, 12);
    EXPECT_FALSE(ds.SourceEof());

    // Ending the transaction fetches every row first; the dataset stays readable.
    transaction.Commit();
    EXPECT_TRUE(ds.SourceEof());
    EXPECT_EQ(ds.RecordCount(), 30);
    ds.Last();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BLKODU"))->AsInteger(), 129);
}

namespace {

// A cached-updates dataset over CARI with one change of each kind waiting: row 2
// renamed, row 3 deleted, row 20 appended.
void OpenWithPendingChanges(TFbDataSet &ds, TFbDatabase &database)
{
    ds.SetDatabase(&database);
    ds.SetSQLText(QStringLiteral("SELECT BLKODU, KODU, ADI FROM CARI ORDER BY BLKODU"));
    ds.SetInsertSQL({QStringLiteral("INSERT INTO CARI (BLKODU, KODU, ADI) VALUES (:BLKODU, :KODU, :ADI)")});
    ds.SetModifySQL({QStringLiteral("UPDATE CARI SET KODU = :KODU, ADI = :ADI WHERE BLKODU = :OLD_BLKODU")});
    ds.SetDeleteSQL({QStringLiteral("DELETE FROM CARI WHERE BLKODU = :OLD_BLKODU")});
    // With cached updates, Post and Delete keep the changes in the dataset; nothing is stored
    // until ApplyUpdates.
    ds.SetCachedUpdates(true);
    ds.Open();
    ASSERT_TRUE(ds.Locate(QStringLiteral("BLKODU"), 2));
    ds.Edit();
    ds.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Değişti"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("BLKODU"), 3));
    ds.Delete();
    // Values go in select-column order: BLKODU, KODU, ADI.
    ds.AppendRecord({20, QStringLiteral("N20"), QStringLiteral("Yeni")});
    ASSERT_EQ(ds.ChangeCount(), 3);
}

// Every CARI row as key:ADI in key order, for comparing with the fixture's original rows and with
// the rows after the three changes.
const QString kCariRows = QStringLiteral("SELECT BLKODU || ':' || ADI FROM CARI ORDER BY BLKODU;");
const QStringList kOriginalRows{QStringLiteral("1:Şükrü Öğüt"), QStringLiteral("2:İkinci"), QStringLiteral("3:Üçüncü")};
const QStringList kChangedRows{QStringLiteral("1:Şükrü Öğüt"), QStringLiteral("2:Değişti"), QStringLiteral("20:Yeni")};

// name becomes the test's name. end finishes the transaction in one way. committed tells whether
// that way keeps what ApplyUpdates stored.
struct TransactionEndCase
{
    const char *name;
    std::function<void(TFbDatabase &, TFbTransaction &)> end;
    bool committed;
};

// The embedded fixture with a TransactionEndCase parameter.
class StoredChangesAtTheEnd : public EmbeddedFixture, public ::testing::WithParamInterface<TransactionEndCase>
{
};

} // namespace

// ApplyUpdates stores the changes in the open transaction; the dataset keeps them
// pending until CommitUpdates and learns how the transaction ended: a rollback leaves
// them to store again, a commit keeps them stored, and no change is ever stored twice
// (a second insert of row 20 would break its key, a second delete of row 3 find nothing).
TEST_P(StoredChangesAtTheEnd, StayPendingUntilCommittedAndAreStoredOnce)
{
    const TransactionEndCase &c = GetParam();
    TFbDataSet ds;
    OpenWithPendingChanges(ds, database);
    // The dataset was given no transaction, so it uses the database's, which is the fixture's
    // started one.
    ASSERT_EQ(ds.Transaction(), &transaction);

    EXPECT_EQ(ds.ApplyUpdates(), 0);
    EXPECT_EQ(ds.ChangeCount(), 3) << "stored, still pending until CommitUpdates";
    EXPECT_EQ(db.IsqlValues(kCariRows), kOriginalRows) << "nothing is committed yet";

    c.end(database, transaction);
    if (c.committed) {
        EXPECT_EQ(db.IsqlValues(kCariRows), kChangedRows);
        EXPECT_EQ(ds.ApplyUpdates(0), 0) << "a committed change is not stored again";
    } else {
        EXPECT_EQ(db.IsqlValues(kCariRows), kOriginalRows);
        EXPECT_EQ(ds.ChangeCount(), 3) << "the rolled-back changes are still to store";
        EXPECT_EQ(ds.ApplyUpdates(0), 0);
        // Commits the second apply while keeping the transaction, so the next ApplyUpdates meets
        // changes that are already committed.
        ds.Transaction()->CommitRetaining();
        EXPECT_EQ(ds.ApplyUpdates(0), 0) << "stored again once, and only once";
    }
    EXPECT_TRUE(ds.UpdatesPending());
    ds.CommitUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
    // Committed only if still active, since some endings leave the transaction finished; isql then
    // sees the final rows.
    if (ds.Transaction()->Active())
        ds.Transaction()->Commit();
    EXPECT_EQ(db.IsqlValues(kCariRows), kChangedRows);
    EXPECT_EQ(ds.RecordCount(), 3) << "the dataset stays open on its rows";
}

const TransactionEndCase transactionEndCases[] = {
    {"Commit", [](TFbDatabase &, TFbTransaction &t) { t.Commit(); }, true},
    {"CommitRetaining", [](TFbDatabase &, TFbTransaction &t) { t.CommitRetaining(); }, true},
    {"Rollback", [](TFbDatabase &, TFbTransaction &t) { t.Rollback(); }, false},
    {"RollbackRetaining", [](TFbDatabase &, TFbTransaction &t) { t.RollbackRetaining(); }, false},
    {"DatabaseClosingCommits", [](TFbDatabase &d, TFbTransaction &) { d.Close(); }, true},
    {"DatabaseClosingRollsBack",
     [](TFbDatabase &d, TFbTransaction &t) {
         // The default action decides what closing the database does to its active transaction.
         // The case above, with the default left alone, expects a commit.
         t.SetDefaultAction(TFbTransactionAction::taRollback);
         d.Close();
     },
     false},
};

// Each case is named by its name field, which has no spaces.
INSTANTIATE_TEST_SUITE_P(Ends, StoredChangesAtTheEnd, ::testing::ValuesIn(transactionEndCases),
                         [](const ::testing::TestParamInfo<TransactionEndCase> &info) { return std::string(info.param.name); });

TEST_F(EmbeddedFixture, RolledBackChangeEditedAgainIsStoredOnceFromItsFirstBase)
{
    TFbDataSet ds;
    OpenWithPendingChanges(ds, database);
    // Stores all three changes in the running transaction before row 20 is edited again.
    EXPECT_EQ(ds.ApplyUpdates(), 0);
    // Edited after its apply: the row's base moves to what the transaction holds, and
    // a rollback brings the first base back.
    ASSERT_TRUE(ds.Locate(QStringLiteral("BLKODU"), 20));
    ds.Edit();
    ds.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Yeni2"));
    ds.Post();
    // RollbackRetaining undoes the stored insert of row 20 but keeps the transaction, so the next
    // apply has to insert row 20 again.
    transaction.RollbackRetaining();
    EXPECT_EQ(ds.ApplyUpdates(0), 0) << "row 20 is inserted with its latest values, not updated";
    transaction.Commit();
    EXPECT_EQ(db.IsqlValues(kCariRows),
              (QStringList{QStringLiteral("1:Şükrü Öğüt"), QStringLiteral("2:Değişti"), QStringLiteral("20:Yeni2")}));
}

TEST_F(EmbeddedFixture, FreeingAnActiveTransactionLeavesItsStoredChangesPending)
{
    // Held by a unique_ptr so the test can destroy the transaction while the dataset still uses
    // it.
    auto own = std::make_unique<TFbTransaction>();
    own->SetDefaultDatabase(&database);
    TFbDataSet ds;
    ds.SetTransaction(own.get());
    OpenWithPendingChanges(ds, database);
    EXPECT_EQ(ds.ApplyUpdates(), 0);
    own.reset();  // rolls back
    EXPECT_EQ(ds.ChangeCount(), 3);
    ASSERT_EQ(ds.Transaction(), &transaction) << "back on the database's own transaction";
    EXPECT_EQ(ds.ApplyUpdates(0), 0);
    transaction.Commit();
    EXPECT_EQ(db.IsqlValues(kCariRows), kChangedRows);
}

TEST_F(EmbeddedFixture, AutoCommitTransactionKeepsWhatARollbackCannotUndo)
{
    TFbTransaction autoCommit;
    // Parameter lines may carry the isc_tpb_ prefix, as here, or leave it off, as the autocommit
    // line in the server test does.
    autoCommit.SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
                          QStringLiteral("isc_tpb_autocommit")});
    EXPECT_TRUE(autoCommit.AutoCommit());
    EXPECT_FALSE(transaction.AutoCommit());
    autoCommit.SetDefaultDatabase(&database);
    TFbDataSet ds;
    ds.SetTransaction(&autoCommit);
    OpenWithPendingChanges(ds, database);
    EXPECT_EQ(ds.ApplyUpdates(), 0);
    // Rollback ends the transaction, but each stored statement had already committed on its own.
    autoCommit.Rollback();
    EXPECT_EQ(db.IsqlValues(kCariRows), kChangedRows) << "each statement committed on its own";
    EXPECT_EQ(ds.ApplyUpdates(0), 0) << "so nothing is stored a second time";
    // CommitUpdates clears the pending changes; with nothing left to store, none are pending
    // afterwards.
    ds.CommitUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
}

TEST_F(EmbeddedFixture, NoWaitLockConflictRaisesAtOnceWithTheServerLines)
{
    // A second attachment with its own transaction, so its update contends with the fixture's
    // uncommitted one on row 1.
    TFbDatabase other;
    TFbTransaction otherTransaction;
    Connect(other, otherTransaction);
    // Leaves row 1 locked by the fixture's transaction until that transaction ends.
    Scalar(QStringLiteral("UPDATE CARI SET ADI = 'A' WHERE BLKODU = 1"));

    TFbSQL q;
    q.SetDatabase(&other);
    // Both transactions use the nowait defaults, so this update fails at once instead of waiting
    // for the first to end.
    q.SetSQL(QStringLiteral("UPDATE CARI SET ADI = 'B' WHERE BLKODU = 1"));
    try {
        q.ExecQuery();
        FAIL() << "the second update did not raise";
    } catch (const EFbError &e) {
        // The message is the server's status lines joined with CR LF; the first three are checked
        // one by one.
        const QStringList lines = e.message().split(QStringLiteral("\r\n"));
        EXPECT_GE(lines.size(), 2) << e.message().toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("deadlock")) << e.message().toStdString();
        EXPECT_EQ(lines.value(1), QStringLiteral("update conflicts with concurrent update")) << e.message().toStdString();
        EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("concurrent transaction number is "))) << e.message().toStdString();
        EXPECT_EQ(e.SqlCode(), -913);
        EXPECT_EQ(e.SqlState(), QStringLiteral("40001"));
    }
}

TEST_F(EmbeddedFixture, ServerErrorsCarryEveryStatusLine)
{
    // firstLine must appear in the first status line. laterLine, when given, must appear in one of
    // the later lines. sqlCode is the expected SQL code.
    struct Case { const char *what; const char *sql; const char *firstLine; const char *laterLine; int sqlCode; };
    const Case cases[] = {
        {"duplicate key", "INSERT INTO CARI (BLKODU, KODU) VALUES (1, 'X')",
         "violation of PRIMARY or UNIQUE KEY constraint", "Problematic key value is (\"BLKODU\" = 1)", -803},
        {"unknown table", "SELECT * FROM YOKTABLO", "Dynamic SQL Error", "Table unknown", -204},
        {"not null", "INSERT INTO CARI (BLKODU) VALUES (77)",
         "validation error for column \"CARI\".\"KODU\", value \"*** null ***\"", nullptr, -625},
        {"conversion", "SELECT CAST('abc' AS INTEGER) FROM RDB$DATABASE", "conversion error from string \"abc\"",
         nullptr, -413},
    };
    for (const Case &c : cases) {
        try {
            Scalar(QLatin1String(c.sql));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EFbError &e) {
            const QStringList lines = e.message().split(QStringLiteral("\r\n"));
            EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.firstLine))) << c.what << ": " << e.message().toStdString();
            // The later lines are joined with | so a single contains searches all of them.
            if (c.laterLine)
                EXPECT_TRUE(lines.mid(1).join(u'|').contains(QString::fromUtf8(c.laterLine)))
                    << c.what << ": " << e.message().toStdString();
            // Rejects a message that breaks lines with LF but has no CR LF anywhere; a one-line
            // message passes.
            EXPECT_FALSE(e.message().contains(u'\n') && !e.message().contains(QStringLiteral("\r\n")));
            EXPECT_EQ(e.SqlCode(), c.sqlCode) << c.what;
        }
    }
    // The transaction survives a failing statement.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CARI")).toInt(), 3);
}

TEST_F(EmbeddedFixture, FixtureProceduresGiveCodesDocumentNumbersAndCipher)
{
    // SP_GEN_ID steps the named generator by the given amount, or by 1 when none is given, and
    // returns the new value. Names match without regard to case. Step 0 only reads: 5, then 6,
    // then 6 again, equal to GEN_ID with step 0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GEN_VALUE FROM SP_GEN_ID('GEN_CARI', 5)")).toLongLong(), 5);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GEN_VALUE FROM SP_GEN_ID('gen_cari')")).toLongLong(), 6);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GEN_VALUE FROM SP_GEN_ID('GEN_CARI', 0)")).toLongLong(), 6);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GEN_ID(GEN_CARI, 0) FROM RDB$DATABASE")).toLongLong(), 6);
    // An unknown generator name raises.
    EXPECT_THROW(Scalar(QStringLiteral("SELECT GEN_VALUE FROM SP_GEN_ID('GEN_YOK', 1)")), EFbError);

    // FISNO_URET counts separately for each argument: 7 gives 1 then 2, and 8 starts again at 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FIS_NO FROM FISNO_URET(7)")).toLongLong(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FIS_NO FROM FISNO_URET(7)")).toLongLong(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FIS_NO FROM FISNO_URET(8)")).toLongLong(), 1);

    // Applying ENDECRYPT with key 13 twice gives the text back; the once-applied text differs but
    // still holds Ş.
    const QString once = Scalar(QStringLiteral("SELECT ENDECRYPT('Gizli Ş 123', 13) FROM RDB$DATABASE")).toString();
    EXPECT_NE(once, QStringLiteral("Gizli Ş 123"));
    EXPECT_TRUE(once.contains(u'Ş'));
    TFbSQL twice;
    twice.SetDatabase(&database);
    // The parameter is cast to VARCHAR(100) so the server has a type for it inside the function
    // call.
    twice.SetSQL(QStringLiteral("SELECT ENDECRYPT(CAST(:V AS VARCHAR(100)), 13) FROM RDB$DATABASE"));
    twice.SetParam(QStringLiteral("V"), once);
    twice.ExecQuery();
    EXPECT_EQ(twice.Field(0).toString(), QStringLiteral("Gizli Ş 123"));
}

TEST_F(EmbeddedFixture, TransactionParameterLines)
{
    // BuildTpb rejects an unknown word, here the misspelt read_commited, and a lock_timeout whose
    // value is no number.
    EXPECT_THROW(TFbTransaction::BuildTpb({QStringLiteral("read_commited")}), EFbError);
    EXPECT_THROW(TFbTransaction::BuildTpb({QStringLiteral("lock_timeout=x")}), EFbError);
    // The isc_tpb_ prefix is accepted, and lock_timeout takes a number.
    EXPECT_NO_THROW(TFbTransaction::BuildTpb({QStringLiteral("isc_tpb_concurrency"), QStringLiteral("lock_timeout=3")}));
    TFbTransaction defaults;
    EXPECT_EQ(defaults.Params(), (QStringList{"read_committed", "rec_version", "nowait"}));

    // A snapshot keeps seeing what it saw; read committed sees the other commit.
    TFbTransaction snapshot;
    snapshot.SetDefaultDatabase(&database);
    snapshot.SetParams({QStringLiteral("concurrency"), QStringLiteral("nowait")});
    snapshot.StartTransaction();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM STOK"), &snapshot).toInt(), 0);
    // isql commits the row on its own attachment. The snapshot still counts 0, while the fixture's
    // read-committed transaction counts 1.
    ASSERT_EQ(db.Isql(QStringLiteral("INSERT INTO STOK VALUES (1, 'x'); COMMIT;")).exitCode, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM STOK"), &snapshot).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM STOK")).toInt(), 1);
}

TEST_F(EmbeddedFixture, MissingFileNamesItInTheOpenError)
{
    TFbDatabase missing;
    // Folder() exists but yok.fdb does not, so Open fails with the file's full path in the
    // message.
    missing.SetDatabaseName(db.Folder() + QStringLiteral("/yok.fdb"));
    missing.SetParams(db.Params());
    try {
        missing.Open();
        FAIL() << "opened a missing file";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("I/O error during \"open\" operation for file \"%1/yok.fdb\"")
                                             .arg(db.Folder())))
            << e.message().toStdString();
    }
    // A failed Open leaves the database disconnected.
    EXPECT_FALSE(missing.Connected());
}

// statements lists each expected statement, without its terminator, together with the line it
// starts on.
struct SplitCase
{
    const char *what;
    const char *script;
    std::vector<std::pair<const char *, int>> statements;  // text, line
};

class ScriptSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(ScriptSplit, StatementsAndLines)
{
    const SplitCase &c = GetParam();
    const auto got = SplitSqlScript(QString::fromUtf8(c.script));
    ASSERT_EQ(got.size(), c.statements.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, QString::fromUtf8(c.statements[i].first)) << c.what;
        EXPECT_EQ(got[i].line, c.statements[i].second) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FbClient, ScriptSplit,
    ::testing::Values(
        SplitCase{"plain", "A;\nB;", {{"A", 1}, {"B", 2}}},
        SplitCase{"terminator in a literal", "INSERT INTO T VALUES ('a;b');\nX;", {{"INSERT INTO T VALUES ('a;b')", 1}, {"X", 2}}},
        SplitCase{"terminator in a quoted name", "SELECT \"A;B\" FROM T;", {{"SELECT \"A;B\" FROM T", 1}}},
        SplitCase{"terminator in comments", "-- a; b\nA /* ; */;\n", {{"-- a; b\nA /* ; */", 1}}},
        SplitCase{"comment only remains nothing", "A;\n-- end;\n", {{"A", 1}}},
        SplitCase{"set term", "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X; Y; END^\nSET TERM ; ^\nZ;",
                  {{"CREATE PROCEDURE P AS BEGIN X; Y; END", 2}, {"Z", 4}}},
        SplitCase{"last statement without terminator", "A;\n\n  B", {{"A", 1}, {"B", 3}}},
        SplitCase{"doubled quote", "SELECT 'it''s;' FROM T;", {{"SELECT 'it''s;' FROM T", 1}}}));

TEST_F(EmbeddedFixture, ScriptStopsAtTheFailingStatementAndNamesIt)
{
    TFbScript script;
    script.SetDatabase(&database);
    script.SetScript({QStringLiteral("INSERT INTO STOK VALUES (1, 'bir');"),
                      QStringLiteral("SET TERM ^ ;"),
                      QStringLiteral("EXECUTE BLOCK AS BEGIN INSERT INTO STOK VALUES (2, 'iki;'); END^"),
                      QStringLiteral("SET TERM ; ^"),
                      QStringLiteral("INSERT INTO STOK VALUES (1, 'tekrar');"),
                      QStringLiteral("INSERT INTO STOK VALUES (3, 'üç');")});
    QString reported;
    int reportedLine = 0;
    // The handler records the failure and leaves ignore false, so the script stops there and
    // ExecuteScript returns false.
    script.SetOnError([&](TFbScript *, const EDatabaseError &e, const FbScriptStatement &s, bool &ignore) {
        reported = e.message() + QStringLiteral(" @ ") + s.text;
        reportedLine = s.line;
        ignore = false;
    });
    EXPECT_FALSE(script.ExecuteScript());
    EXPECT_EQ(reportedLine, 5);
    EXPECT_TRUE(reported.contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY")));
    EXPECT_TRUE(reported.endsWith(QStringLiteral("INSERT INTO STOK VALUES (1, 'tekrar')")));
    // What ran before the failure is in the open transaction; the rest did not run.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LIST(STOKADI, ',') FROM (SELECT STOKADI FROM STOK ORDER BY BLKODU)")).toString(),
              QStringLiteral("bir,iki;"));
    // Rollback removes the two rows that ran before the failure, since nothing was committed.
    transaction.Rollback();
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT COUNT(*) FROM STOK;")), QStringList{"0"});

    // Without a handler the error is raised; with an ignoring one the script goes on.
    TFbScript raising;
    raising.SetDatabase(&database);
    raising.SetScript({QStringLiteral("SELECT * FROM YOK;")});
    // With no handler, the error leaves ExecuteScript as an EFbError.
    EXPECT_THROW(raising.ExecuteScript(), EFbError);
    // Several statements on one line. The failing INSERT INTO YOK is ignored, the two STOK inserts
    // run, and COMMIT makes them visible to isql.
    raising.SetScript({QStringLiteral("INSERT INTO STOK VALUES (5, 'a'); INSERT INTO YOK VALUES (1); INSERT INTO STOK VALUES (6, 'b'); COMMIT;")});
    raising.SetOnError([](TFbScript *, const EDatabaseError &, const FbScriptStatement &, bool &ignore) { ignore = true; });
    // ExecuteScript still reports false after an ignored error.
    EXPECT_FALSE(raising.ExecuteScript());
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT COUNT(*) FROM STOK;")), QStringList{"2"});
}

TEST_F(EmbeddedFixture, EngineRunsMarkedStatementsInItsOwnTransactions)
{
    TFbEngine engine;
    // The engine opens its own attachment from the engine parameters, apart from the fixture's.
    engine.Open(db.EngineParams());
    ASSERT_TRUE(engine.IsOpen());
    // Table names match without regard to case. A name with quotes and an OR gives no columns, not
    // the columns of every table.
    EXPECT_EQ(engine.PrimaryKeyColumns(QStringLiteral("cari")), QStringList{"BLKODU"});
    EXPECT_TRUE(engine.PrimaryKeyColumns(QStringLiteral("YOK' OR '1'='1")).isEmpty());

    // Outside a transaction each statement commits on its own.
    auto ins = engine.Prepare(QStringLiteral("INSERT INTO STOK (BLKODU, STOKADI) VALUES (?, ?)"));
    ins->Execute({TSqlValue{ftInteger, 1}, TSqlValue{ftString, QStringLiteral("Bir")}});
    EXPECT_EQ(ins->RowsAffected(), 1);
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT STOKADI FROM STOK;")), QStringList{"Bir"});

    // A transaction keeps them until it commits; rollback undoes them.
    engine.StartTransaction();
    ins->Execute({TSqlValue{ftInteger, 2}, TSqlValue{ftString, QStringLiteral("İki")}});
    engine.RollbackRetaining();
    ins->Execute({TSqlValue{ftInteger, 3}, TSqlValue{ftString, QStringLiteral("Üç")}});
    engine.Commit();
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT BLKODU FROM STOK ORDER BY 1;")), (QStringList{"1", "3"}));

    auto sel = engine.Prepare(QStringLiteral("SELECT BLKODU, TARIH FROM CARI WHERE TARIH = ? OR BLKODU > ? ORDER BY 1"));
    // TARIH matches row 1, dated 2024-02-29, and BLKODU > 2 matches row 3, so rows 1 and 3 come
    // back.
    sel->Execute({TSqlValue{ftDate, Serial(2024, 2, 29)}, TSqlValue{ftInteger, 2}});
    ASSERT_TRUE(sel->HasResultSet());
    EXPECT_EQ(sel->Columns()[1].DataType, ftDate);
    EXPECT_EQ(sel->Columns()[0].OriginTable, QStringLiteral("CARI"));
    std::vector<QVector<QVariant>> rows;
    // Fetch appends up to the given count of rows to rows. It returns true while more may follow,
    // and false once the result is used up, here with the second call taking row 3.
    EXPECT_TRUE(sel->Fetch(1, rows));
    EXPECT_FALSE(sel->Fetch(10, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[1][0].toInt(), 3);

    try {
        engine.Prepare(QStringLiteral("SELECT * FROM YOK"));
        FAIL();
    } catch (const EDatabaseError &e) {
        // The engine keeps the text of the last error, and it equals the message raised.
        EXPECT_EQ(engine.LastErrorText(), e.message());
        EXPECT_TRUE(e.message().contains(QStringLiteral("Table unknown")));
    }
}

TEST_F(EmbeddedFixture, QueryOnDriverIBPostsByTheCatalogueKey)
{
    TADConnection connection;
    // Driver IB makes the Firebird engine, as the registry test below checks.
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(db.EngineParams());
    connection.Open();
    TADQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(QStringLiteral("SELECT BLKODU, ADI, BAKIYE, TARIH FROM CARI WHERE BLKODU < :UST ORDER BY BLKODU"));
    // Set before Open, which sends it with the select.
    query.ParamByName(QStringLiteral("UST")).SetAsInteger(100);
    connection.StartTransaction();
    query.Open();
    ASSERT_TRUE(query.Locate(QStringLiteral("BLKODU"), 2));
    query.Edit();
    query.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Güncel"));
    query.FieldByName(QStringLiteral("TARIH"))->SetAsDateTime(Serial(2025, 1, 2));
    // No update statement was given, so the edit of row 2 is stored by the catalogue's primary
    // key, BLKODU.
    query.Post();
    query.Append();
    query.FieldByName(QStringLiteral("BLKODU"))->SetAsInteger(50);
    query.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Eklendi"));
    EXPECT_THROW(query.Post(), EDatabaseError);  // KODU is NOT NULL: the server refuses
    // Cancel drops the refused append, so CommitRetaining stores only the edit of row 2.
    query.Cancel();
    connection.CommitRetaining();
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT ADI || ' ' || TARIH FROM CARI WHERE BLKODU = 2;")),
              QStringList{QStringLiteral("Güncel 2025-01-02")});
    connection.Commit();
}

TEST(FbClientEngine, RegistryMakesTheFirebirdEngineForIB)
{
    auto engine = CreateSqlEngine(QStringLiteral("IB"));
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->DriverName(), QStringLiteral("IB"));
    EXPECT_NE(dynamic_cast<TFbEngine *>(engine.get()), nullptr);
}

// --- a real server on 127.0.0.1 ---------------------------------------------------

class ServerFixture : public ::testing::Test
{
protected:
    // Each test gets a fresh r.fdb made on the server. The name is set here, but nothing is
    // attached until Attach.
    void SetUp() override
    {
        if (!server.Ok())
            FIREBIRD_FIXTURE_FAILED(server.Error());
        QString output;
        ASSERT_TRUE(server.CreateFixtureDatabase(QStringLiteral("r.fdb"), &output)) << output.toStdString();
        database.SetDatabaseName(server.DatabaseName(QStringLiteral("r.fdb")));
        transaction.SetDefaultDatabase(&database);
    }

    // Attaches the fixture database with the given password, the server's by default.
    void Attach(const QString &password = QString())
    {
        // A null password means the server's own. An empty one would be sent as given.
        database.SetParams({QStringLiteral("user_name=SYSDBA"),
                            QStringLiteral("password=") + (password.isNull() ? server.Password() : password)});
        database.Open();
    }

    // Attaches and prepares q to count CARI's rows in the fixture's transaction.
    void AttachWithCount(TFbSQL &q)
    {
        Attach();
        transaction.StartTransaction();
        q.SetDatabase(&database);
        q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM CARI"));
    }

    FirebirdTestServer server;
    TFbDatabase database;
    TFbTransaction transaction;
};

TEST_F(ServerFixture, ServicesManagerDescribesTheServer)
{
    Attach();

    TFbServerProperties props;
    props.SetServerName(server.ServerName());
    // The services manager attaches on its own; the user name is given in lower case here.
    props.SetParams({QStringLiteral("user_name=sysdba"), QStringLiteral("password=") + server.Password()});
    props.SetActive(true);
    // BaseLocation ends with a slash, and the security database is security3.fdb in the server's
    // root.
    EXPECT_EQ(props.FetchConfigParams().BaseLocation, server.Root() + u'/');
    EXPECT_EQ(props.FetchConfigParams().SecurityDatabaseLocation, server.Root() + QStringLiteral("/security3.fdb"));
    const TFbVersionInfo version = props.FetchVersionInfo();
    EXPECT_TRUE(version.ServerVersion.contains(QStringLiteral("Firebird 3.0"))) << version.ServerVersion.toStdString();
    const TFbDatabaseInfo info = props.FetchDatabaseInfo();
    // At least one attachment, the fixture's own from Attach above.
    EXPECT_GE(info.NoOfAttachments, 1);
    EXPECT_TRUE(info.DbName.contains(server.Root() + QStringLiteral("/r.fdb"))) << info.DbName.join(',').toStdString();
    props.SetActive(false);
    EXPECT_FALSE(props.Active());
}

TEST_F(ServerFixture, WrongPasswordIsRefusedWithTheServerText)
{
    const QString text = QStringLiteral("Your user name and password are not defined");
    try {
        Attach(QStringLiteral("yanlis"));
        FAIL() << "attached with a wrong password";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.message().contains(text)) << e.message().toStdString();
        EXPECT_FALSE(e.LinkLost()) << "a refusal is no lost link";
    }
    // The services manager is refused with the same text.
    TFbServerProperties props;
    props.SetServerName(server.ServerName());
    props.SetParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=yanlis")});
    try {
        props.Attach();
        FAIL() << "services attached with a wrong password";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.message().contains(text)) << e.message().toStdString();
    }
}

// The link breaks after the commit reached the server, before its answer came back: the
// dataset's stored changes are of unknown outcome, and neither the rollback of closing
// nor applying again after a new attach stores them a second time (a second insert of
// row 20 would break its key, a second delete of row 3 find nothing).
TEST_F(ServerFixture, ACommitWhoseAnswerIsLostLeavesItsChangesOfUnknownOutcome)
{
    // The proxy relays traffic between client and server, so one answer can be dropped after its
    // request has reached the server.
    testsupport::LinkProxy proxy(server.Port());
    ASSERT_TRUE(proxy.Ok()) << proxy.Error().toStdString();
    database.SetDatabaseName(server.DatabaseNameVia(proxy.Port(), QStringLiteral("r.fdb")));
    Attach();
    transaction.StartTransaction();
    TFbDataSet ds;
    OpenWithPendingChanges(ds, database);
    ds.Last();
    ASSERT_EQ(ds.ApplyUpdates(), 0);
    const QString rows = QStringLiteral("SET LIST ON; ") + kCariRows;
    const QString changed =
        QStringLiteral("CONCATENATION 1:Şükrü Öğüt CONCATENATION 2:Değişti CONCATENATION 20:Yeni");

    // Drops the answer to the next request, which is the commit.
    proxy.DropNextAnswer();
    try {
        transaction.Commit();
        FAIL() << "the commit's answer came back";
    } catch (const EOutcomeUnknown &e) {
        EXPECT_TRUE(e.LinkLost()) << e.message().toStdString();
        EXPECT_TRUE(e.UserMessage().contains(QStringLiteral("saklayıp saklamadığı bilinemiyor")))
            << e.UserMessage().toStdString();
    }
    ASSERT_TRUE(proxy.AnswerDropped());
    // isql on the server shows the changed rows, so the commit did take effect.
    EXPECT_EQ(server.Isql(QStringLiteral("r.fdb"), rows).output.simplified(), changed) << "the commit reached the server";
    // All three changes are now held as of unknown outcome.
    EXPECT_EQ(ds.OutcomeUnknownCount(), 3);
    EXPECT_NO_THROW(database.Close());
    EXPECT_EQ(ds.OutcomeUnknownCount(), 3) << "closing's rollback does not make them pending again";

    Attach();
    transaction.StartTransaction();
    // Applying again stores none of the three: the rows stay as the lost commit left them.
    EXPECT_EQ(ds.ApplyUpdates(0), 0);
    transaction.Commit();
    EXPECT_EQ(server.Isql(QStringLiteral("r.fdb"), rows).output.simplified(), changed);
    // The unknown outcome is settled with true, matching what isql showed, and only then are the
    // pending changes cleared.
    ds.SettleUnknownOutcome(true);
    ds.CommitUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
}

// The client's link and connect failures: its own text stays the message (the
// recognisers read it), a person reads Turkish.
struct LinkErrorCase
{
    const char *what;
    intptr_t code;
    const char *clientText;  // the first line the client words
    const char16_t *userText;
};

std::ostream &operator<<(std::ostream &os, const LinkErrorCase &c) { return os << c.what; }

const char16_t kCannotConnect[] =
    u"Veritabanı sunucusuna bağlanılamadı: sunucunun çalıştığını ve ağ bağlantısını denetleyip yeniden deneyin.";
const char16_t kLinkBroke[] = u"Veritabanı sunucusuyla bağlantı koptu; son işlem tamamlanamadı.";

// A lock conflict is no link failure, so it gets no text of its own for a person.
const LinkErrorCase kLinkErrors[] = {
    {"connection_rejected", isc_connect_reject, "connection rejected by remote interface", kCannotConnect},
    {"read_failed", isc_net_read_err, "Error reading data from the connection.", kLinkBroke},
    {"write_failed", isc_net_write_err, "Error writing data to the connection.", kLinkBroke},
    {"lost_connection", isc_lost_db_connection, "connection lost to database", kLinkBroke},
    {"lock_conflict_is_no_link_error", isc_lock_conflict, "lock conflict on no wait transaction", nullptr},
};

class LinkErrorText : public testing::TestWithParam<LinkErrorCase>
{
};

TEST_P(LinkErrorText, TheClientsTextStaysTheMessageAndAPersonReadsTurkish)
{
    const LinkErrorCase &c = GetParam();
    // A status vector holding the single code, ended by isc_arg_end.
    const intptr_t status[] = {isc_arg_gds, c.code, isc_arg_end};
    const EFbError e = FbStatusError(status);
    EXPECT_EQ(e.message().split(QStringLiteral("\r\n")).first(), QString::fromLatin1(c.clientText));
    EXPECT_EQ(e.UserMessage(), c.userText ? QString::fromUtf16(c.userText) : e.message());
}

INSTANTIATE_TEST_SUITE_P(Codes, LinkErrorText, testing::ValuesIn(kLinkErrors),
                         [](const auto &info) { return std::string(info.param.what); });

// A dataset storing in an autocommit transaction: a link lost while its statement is
// prepared stored nothing, a plain lost link; nothing is of unknown outcome.
TEST_F(ServerFixture, AStoreWhosePreparingAnswerIsLostIsAPlainLostLink)
{
    testsupport::LinkProxy proxy(server.Port());
    ASSERT_TRUE(proxy.Ok()) << proxy.Error().toStdString();
    database.SetDatabaseName(server.DatabaseNameVia(proxy.Port(), QStringLiteral("r.fdb")));
    // Autocommit, so each statement the dataset stores is committed on its own.
    transaction.SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
                           QStringLiteral("autocommit")});
    Attach();
    TFbDataSet ds;
    ds.SetTransaction(&transaction);
    OpenWithPendingChanges(ds, database);
    ASSERT_TRUE(transaction.Active());
    QStringList told;
    int unknown = 0;
    // Collects each message meant for a person and counts the errors of unknown outcome.
    ds.SetOnUpdateError([&](TDataSet *, EDatabaseError &e, TUpdateKind, TDataAction &) {
        told << e.UserMessage();
        unknown += dynamic_cast<EOutcomeUnknown *>(&e) != nullptr;
    });
    proxy.DropNextAnswer();
    ds.ApplyUpdates(0);
    ASSERT_TRUE(proxy.AnswerDropped());
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(told[0], QString::fromUtf16(kLinkBroke));
    EXPECT_EQ(ds.OutcomeUnknownCount(), 0);
    // The original rows are all there, so nothing was stored.
    EXPECT_EQ(server.Isql(QStringLiteral("r.fdb"), QStringLiteral("SET LIST ON; ") + kCariRows).output.simplified(),
              QStringLiteral("CONCATENATION 1:Şükrü Öğüt CONCATENATION 2:İkinci CONCATENATION 3:Üçüncü"));
}

TEST_F(ServerFixture, KilledServerGivesTheConnectionErrorTexts)
{
    TFbSQL q;
    AttachWithCount(q);
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).toInt(), 3);

    // After the kill, every statement must fail with SQL code -902 as a lost link.
    server.Kill();
    // The first call finds the peer gone while reading its answer, later ones cannot
    // even send.
    QStringList seen;
    QString told;
    for (int i = 0; i < 3; ++i) {
        try {
            q.ExecQuery();
            ADD_FAILURE() << "a statement ran on a killed server";
        } catch (const EFbError &e) {
            seen << e.message().split(QStringLiteral("\r\n")).first();
            told = e.UserMessage();
            EXPECT_EQ(e.SqlCode(), -902) << e.message().toStdString();
            EXPECT_TRUE(e.LinkLost()) << e.message().toStdString();
        }
    }
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], QStringLiteral("Error reading data from the connection."));
    EXPECT_EQ(told, QString::fromUtf16(kLinkBroke));
    EXPECT_EQ(seen[1], QStringLiteral("Error writing data to the connection."));
    // Once the link is broken, each later call fails with the same writing error.
    EXPECT_EQ(seen[2], seen[1]);
    // TestConnected probes the link and finds it gone. Close still succeeds and leaves the
    // database disconnected.
    EXPECT_FALSE(database.TestConnected());
    EXPECT_NO_THROW(database.Close());
    EXPECT_FALSE(database.Connected());
}

TEST_F(ServerFixture, ACutLinkFreesAStatementOnAFrozenServer)
{
    TFbSQL q;
    AttachWithCount(q);
    // A frozen server keeps its connection open but answers nothing.
    server.Freeze();
    // The select waits for an answer that never comes, until another thread cuts the
    // link (or, should that fail, the server is thawed after the deadline).
    auto run = std::async(std::launch::async, [&]() -> QString {
        try {
            q.ExecQuery();
            return QStringLiteral("answered");
        } catch (const EFbError &e) {
            return e.LinkLost() ? QStringLiteral("link lost") : e.message();
        }
    });
    // Cuts the link from this thread, which must free the select waiting on the other.
    database.AbortLink();
    const bool returned = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Thawed before the ASSERT can leave the test, so the server is not left frozen whatever the
    // wait gave.
    server.Thaw();
    ASSERT_TRUE(returned) << "the select stayed blocked";
    EXPECT_EQ(run.get(), QStringLiteral("link lost"));
    EXPECT_NO_THROW(database.Close());
}

namespace {

// timeoutLine is added to the attach parameters unless it is empty.
struct SilentServerCase
{
    const char *what;
    const char *timeoutLine;  // the connect_timeout line, none when empty
};

std::ostream &operator<<(std::ostream &os, const SilentServerCase &c) { return os << c.what; }

const SilentServerCase kSilentServer[] = {
    {"given_time_out", "connect_timeout=2"},
    {"default_time_out", ""},
};

class SilentServer : public testing::TestWithParam<SilentServerCase>
{
};

} // namespace

TEST_P(SilentServer, AnAttachmentThatGetsNoAnswerGivesUp)
{
    if (!testsupport::FirebirdMissing().isEmpty())
        GTEST_SKIP() << testsupport::FirebirdMissing().toStdString();
    // Accepts (the kernel does) and never answers, as a frozen server does.
    QTcpServer silent;
    // Port 0 lets the system pick a free port, read back with serverPort.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TFbDatabase database;
    // The host/port:path form, aimed at the silent listener.
    database.SetDatabaseName(QStringLiteral("127.0.0.1/%1:/nowhere/silent.fdb").arg(silent.serverPort()));
    QStringList params{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=x")};
    if (*GetParam().timeoutLine)
        params << QString::fromLatin1(GetParam().timeoutLine);
    database.SetParams(params);
    auto attach = std::async(std::launch::async, [&]() -> QString {
        try {
            database.Open();
            return QStringLiteral("attached");
        } catch (const EFbError &e) {
            return e.message();
        }
    });
    // The client's own default would be three minutes.
    ASSERT_EQ(attach.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the attachment never gave up";
    const QString text = attach.get();
    // Any error text will do, as long as the attachment was not made.
    EXPECT_NE(text, QStringLiteral("attached"));
    EXPECT_FALSE(database.Connected()) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Waits, SilentServer, testing::ValuesIn(kSilentServer),
                         [](const auto &info) { return std::string(info.param.what); });
