// The local temporary table on real SQLite files, read back with the sqlite3 program;
// a second process holds a file to show it is never deleted under its holder.

#include "OyTempData.h"

#include "AppTestSupport.h"
#include "MemTable.h"
#include "OyGenelU.h"
#include "SerialDate.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

using namespace platform;

namespace {

// When set, this variable makes AFileHeldByAnotherProcessIsNotDeleted act as the holding child;
// its value is the database path.
constexpr char kHoldChildVariable[] = "OYTEMPDATA_HOLD_CHILD";

// What the sqlite3 program prints for sql on the file (list mode, "|" between
// columns), trimmed.
QString sqlite3(const QString &file, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {file, sql});
    // Waits up to 30 seconds; on a hang a marker string is returned, so the comparison fails
    // instead of blocking.
    if (!process.waitForFinished(30000))
        return QStringLiteral("<sqlite3 did not finish>");
    // Standard error is appended so an sqlite3 error message shows up in a failed comparison.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

class OyTempDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        // The DATA subfolder is not created here.
        file = dir.filePath(QStringLiteral("DATA/Temp.oydb"));
    }

    // Tests that read the file back call this and skip when sqlite3 is not on the PATH.
    bool HaveSqlite3() const { return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(); }

    // A component on the test's file with the table T: ID, NAME(20) and the given
    // extra fields.
    void Declare(TOyTempData &data, bool databaseDelete, bool tableDelete)
    {
        data.SetDatabaseName(file);
        data.SetTableName(QStringLiteral("T"));
        data.SetDatabaseDelete(databaseDelete);
        data.SetTableDelete(tableDelete);
        // Creating a field opens the dataset, as later tests check with Active() straight after
        // CreateField.
        data.CreateField(&TIntegerField::staticMetaObject, QStringLiteral("ID"));
        data.CreateField(&TStringField::staticMetaObject, QStringLiteral("NAME"), 20);
    }

    // ID is left unset; the key comes from the table on Post.
    void AddRow(TOyTempData &data, const QString &name)
    {
        data.Append();
        data.FieldByName(QStringLiteral("NAME"))->SetAsString(name);
        data.Post();
    }

    QTemporaryDir dir;
    QString file;
};

TEST_F(OyTempDataTest, DefaultsAndTableNamesCountUp)
{
    TOyTempData first, second;
    // The default path is relative to the working directory, and both delete switches default to
    // on.
    EXPECT_EQ(first.DatabaseName(), QStringLiteral("./DATA/Temp.oydb"));
    EXPECT_TRUE(first.DatabaseDelete());
    EXPECT_TRUE(first.TableDelete());
    ASSERT_TRUE(first.TableName().startsWith(QStringLiteral("TOyTempData_")));
    // mid(12) skips the 12 characters of "TOyTempData_" to read the counter; each new component
    // takes the next number, so second gets n1 + 1.
    const int n1 = first.TableName().mid(12).toInt();
    EXPECT_GE(n1, 1);
    EXPECT_EQ(second.TableName(), QStringLiteral("TOyTempData_%1").arg(n1 + 1));
}

TEST_F(OyTempDataTest, BackslashesInTheNameAreFolders)
{
    const QString previous = QDir::currentPath();
    // The working directory moves to the temporary one so the relative name resolves there; the
    // inner scope destroys the component before the directory is restored.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        TOyTempData data;
        // Backslashes act as folder separators, so this name lands in SUB under the current
        // directory.
        data.SetDatabaseName(QStringLiteral(".\\SUB\\Local.oydb"));
        data.CreateField(&TIntegerField::staticMetaObject, QStringLiteral("ID"));
        EXPECT_TRUE(data.Active());
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("SUB/Local.oydb"))));
}

TEST_F(OyTempDataTest, WithoutFieldsOrTableOpeningLeavesItClosed)
{
    TOyTempData data;
    data.SetDatabaseName(file);
    // With no fields and no existing table, Open leaves the dataset inactive, yet the connection
    // exists and no transaction is left open.
    data.Open();
    EXPECT_FALSE(data.Active());
    ASSERT_NE(data.AdConnection(), nullptr);
    EXPECT_FALSE(data.AdConnection()->InTransaction());
}

// One row fills every field kind and one leaves most of them null. The expected sqlite3 output
// shows how each is stored: dates as YYYY-MM-DD, date-times with milliseconds, booleans as 1 and
// 0, nulls as empty columns.
TEST_F(OyTempDataTest, EveryPostIsCommittedAndStoredAsSqliteText)
{
    if (!HaveSqlite3())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    TOyTempData data;
    Declare(data, true, true);
    data.CreateField(&TDateField::staticMetaObject, QStringLiteral("DAY"));
    data.CreateField(&TDateTimeField::staticMetaObject, QStringLiteral("AT"));
    data.CreateField(&TBooleanField::staticMetaObject, QStringLiteral("OK"));
    data.CreateField(&TFloatField::staticMetaObject, QStringLiteral("AMOUNT"));
    data.CreateField(&TLargeintField::staticMetaObject, QStringLiteral("BIG"));
    ASSERT_TRUE(data.Active());

    data.Append();
    data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Çağrı"));
    // A leap day checks the round trip through SerialDate.
    data.FieldByName(QStringLiteral("DAY"))->SetAsDateTime(SerialDate::FromDate(QDate(2024, 2, 29)));
    data.FieldByName(QStringLiteral("AT"))->SetAsDateTime(SerialDate::FromDateTime(QDateTime(QDate(2024, 3, 1), QTime(13, 45, 30))));
    data.FieldByName(QStringLiteral("OK"))->SetAsBoolean(true);
    data.FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(12.5);
    data.FieldByName(QStringLiteral("BIG"))->SetAsLargeInt(Q_INT64_C(5000000000));
    data.Post();
    data.Append();
    data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("b"));
    data.FieldByName(QStringLiteral("OK"))->SetAsBoolean(false);
    data.Post();

    // Read by another program while the dataset is still open: the posts are committed.
    EXPECT_EQ(sqlite3(file, QStringLiteral("SELECT ID, NAME, DAY, AT, OK, AMOUNT, BIG FROM T ORDER BY ID")),
              QStringLiteral("1|Çağrı|2024-02-29|2024-03-01 13:45:30.000|1|12.5|5000000000\n2|b|||0||"));
    // The journal mode is read from outside. Synchronous is read on the component's own connection
    // because it is a per-connection setting, and 1 is NORMAL.
    EXPECT_EQ(sqlite3(file, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(data.AdConnection()->ExecSQLScalar(QStringLiteral("PRAGMA synchronous")).toInt(), 1) << "NORMAL";
    // The integer ID field becomes the auto-increment primary key; the double space is part of the
    // generated text.
    EXPECT_EQ(sqlite3(file, QStringLiteral("SELECT sql FROM sqlite_master WHERE name='T'")),
              QStringLiteral("CREATE TABLE T (ID INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT, NAME VARCHAR(20), "
                             "DAY DATE, AT DATETIME, OK BOOLEAN, AMOUNT FLOAT, BIG BIGINT)"));

    // Values come back as they went in.
    data.Close();
    // Both switches go off before the reopen so the file and table are kept and the rows can be
    // read back.
    data.SetDatabaseDelete(false);
    data.SetTableDelete(false);
    data.Open();
    ASSERT_EQ(data.RecordCount(), 2);
    data.First();
    EXPECT_EQ(data.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Çağrı"));
    EXPECT_EQ(SerialDate::ToDate(data.FieldByName(QStringLiteral("DAY"))->AsDateTime()), QDate(2024, 2, 29));
    EXPECT_TRUE(data.FieldByName(QStringLiteral("OK"))->AsBoolean());
    EXPECT_EQ(data.FieldByName(QStringLiteral("BIG"))->AsLargeInt(), Q_INT64_C(5000000000));
}

TEST_F(OyTempDataTest, AnAppendedRowCanBeChangedAndDeleted)
{
    if (!HaveSqlite3())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    TOyTempData data;
    Declare(data, true, true);
    AddRow(data, QStringLiteral("a"));
    AddRow(data, QStringLiteral("b"));
    // After two appends the current row is the second, with key 2. Editing it and deleting the
    // first must leave only "2|B2", so edits and deletes find rows by the key given on insert.
    EXPECT_EQ(data.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    data.Edit();
    data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("B2"));
    data.Post();
    data.First();
    data.Delete();
    EXPECT_EQ(sqlite3(file, QStringLiteral("SELECT ID, NAME FROM T")), QStringLiteral("2|B2"));
}

// Two components write one table in turn: each new row takes the key SQLite gave it on
// that component's connection, so each can change its own row afterwards.
TEST_F(OyTempDataTest, NewRowsTakeTheKeySqliteGaveThemWithTwoWriters)
{
    if (!HaveSqlite3())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    TOyTempData first, second;
    // An open starts a transaction that only the first post ends: the second component
    // opens once the first has posted, so that its reads do not hold an old snapshot.
    Declare(first, false, false);
    AddRow(first, QStringLiteral("a"));
    Declare(second, false, false);
    AddRow(second, QStringLiteral("b"));
    AddRow(first, QStringLiteral("c"));
    // Keys interleave across the components: a gets 1 and c gets 3 through first, b gets 2 through
    // second, and each component holds the key of its own last row.
    EXPECT_EQ(first.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    EXPECT_EQ(second.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    // Uppercasing through each component updates only the row with that component's key, so a
    // stays lower case.
    for (TOyTempData *data : {&first, &second}) {
        data->Edit();
        data->FieldByName(QStringLiteral("NAME"))->SetAsString(data->FieldByName(QStringLiteral("NAME"))->AsString().toUpper());
        data->Post();
    }
    EXPECT_EQ(sqlite3(file, QStringLiteral("SELECT ID, NAME FROM T ORDER BY ID")), QStringLiteral("1|a\n2|B\n3|C"));
}

// A kept table whose first column is no rowid (made elsewhere, without AUTOINCREMENT):
// the key is numbered before the insert, past the highest one.
TEST_F(OyTempDataTest, AKeyThatIsNoRowIdIsNumberedBeforeTheInsert)
{
    if (!HaveSqlite3())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    QDir().mkpath(QFileInfo(file).absolutePath());
    // sqlite3 makes the table with a BIGINT key, which SQLite does not treat as an alias of the
    // rowid; the folder is created first so sqlite3 can create the file.
    sqlite3(file, QStringLiteral("CREATE TABLE T (ID BIGINT PRIMARY KEY, NAME VARCHAR(20)); INSERT INTO T VALUES (7, 'x')"));
    TOyTempData data;
    Declare(data, false, false);
    AddRow(data, QStringLiteral("y"));
    // The highest existing key is 7, so the new row is numbered 8 before the insert, and the edit
    // then finds it by that key.
    EXPECT_EQ(data.FieldByName(QStringLiteral("ID"))->AsInteger(), 8);
    data.Edit();
    data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Y"));
    data.Post();
    EXPECT_EQ(sqlite3(file, QStringLiteral("SELECT ID, NAME FROM T ORDER BY ID")), QStringLiteral("7|x\n8|Y"));
}

struct SwitchCase
{
    const char *name;
    bool databaseDelete;
    bool tableDelete;
    // The count a second component sees on the same file and table after the first was destroyed
    // holding two rows.
    int rowsAfterReopen;
};

class OyTempDataSwitches : public OyTempDataTest, public testing::WithParamInterface<SwitchCase>
{
};

TEST_P(OyTempDataSwitches, RowsSurviveOnlyWithBothSwitchesOff)
{
    // The inner scope destroys the first component so its switches take effect before the second
    // declares the table. The count is checked right after declaring and again after a close and
    // open, so a delete at either point is caught.
    const SwitchCase &c = GetParam();
    {
        TOyTempData data;
        Declare(data, c.databaseDelete, c.tableDelete);
        AddRow(data, QStringLiteral("a"));
        AddRow(data, QStringLiteral("b"));
    }
    TOyTempData again;
    Declare(again, c.databaseDelete, c.tableDelete);
    EXPECT_EQ(again.RecordCount(), c.rowsAfterReopen);
    again.Close();
    again.Open();
    EXPECT_EQ(again.RecordCount(), c.rowsAfterReopen);
}

// Either switch on removes the rows; only BothOff keeps both.
INSTANTIATE_TEST_SUITE_P(Switches, OyTempDataSwitches,
                         testing::Values(SwitchCase{"BothOn", true, true, 0},
                                         SwitchCase{"OnlyDatabaseDelete", true, false, 0},
                                         SwitchCase{"OnlyTableDelete", false, true, 0},
                                         SwitchCase{"BothOff", false, false, 2}),
                         [](const testing::TestParamInfo<SwitchCase> &info) { return std::string(info.param.name); });

// A kept table that lacks a declared column is rebuilt rather than extended: the old row is gone
// and the schema holds only ID and NOTE.
TEST_F(OyTempDataTest, AFieldWithoutAColumnRebuildsAKeptTable)
{
    if (!HaveSqlite3())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    {
        TOyTempData data;
        Declare(data, false, false);
        AddRow(data, QStringLiteral("a"));
    }
    TOyTempData wider;
    wider.SetDatabaseName(file);
    wider.SetTableName(QStringLiteral("T"));
    wider.SetDatabaseDelete(false);
    wider.SetTableDelete(false);
    // Fields are attached by hand instead of through CreateField, so nothing opens until Open;
    // NOTE has no size set and comes out as VARCHAR(20).
    auto *id = new TIntegerField(&wider);
    id->SetFieldName(QStringLiteral("ID"));
    id->SetDataSet(&wider);
    auto *note = new TStringField(&wider);
    note->SetFieldName(QStringLiteral("NOTE"));
    note->SetDataSet(&wider);
    wider.Open();
    EXPECT_EQ(wider.RecordCount(), 0);
    EXPECT_EQ(sqlite3(file, QStringLiteral("SELECT sql FROM sqlite_master WHERE name='T'")),
              QStringLiteral("CREATE TABLE T (ID INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT, NOTE VARCHAR(20))"));
}

// Two components share one file: the holder keeps its table, while the other has both switches on.
// DatabaseDelete must not remove a file that another component has open.
TEST_F(OyTempDataTest, TwoComponentsShareTheFileAndNeitherDeletesItUnderTheOther)
{
    TOyTempData holder;
    Declare(holder, false, false);
    // Declare has already opened T, so the table name changes and a close and open move the holder
    // onto HELD.
    holder.SetTableName(QStringLiteral("HELD"));
    holder.Close();
    holder.Open();
    AddRow(holder, QStringLiteral("kept"));

    TOyTempData other;
    Declare(other, true, true);
    AddRow(other, QStringLiteral("x"));
    // The holder's table and row are still in the one file both use.
    holder.Close();
    // The holder's own DatabaseDelete goes off so its reopen keeps the file.
    holder.SetDatabaseDelete(false);
    holder.Open();
    EXPECT_EQ(holder.RecordCount(), 1);
    EXPECT_EQ(holder.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("kept"));

    // Once nobody else holds it, DatabaseDelete deletes it.
    holder.Close();
    // With the holder closed, reopening other, which has DatabaseDelete on, deletes the file, and
    // the holder then reopens with an empty HELD.
    other.Close();
    other.Open();
    holder.Open();
    EXPECT_EQ(holder.RecordCount(), 0);
    // No rollback journal is left beside the file.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
}

// The holder's side of the next test, run in a child process of this program.
void RunHoldingChild(const QString &path)
{
    TOyTempData data;
    data.SetDatabaseName(path);
    data.SetTableName(QStringLiteral("HELD"));
    data.SetDatabaseDelete(false);
    data.SetTableDelete(false);
    data.CreateField(&TIntegerField::staticMetaObject, QStringLiteral("ID"));
    data.CreateField(&TStringField::staticMetaObject, QStringLiteral("NAME"), 20);
    data.Append();
    data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("child"));
    data.Post();
    // READY on stdout tells the parent the row is committed; the child then blocks on stdin,
    // holding the file open until the parent sends a line.
    std::cout << "READY" << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

TEST_F(OyTempDataTest, AFileHeldByAnotherProcessIsNotDeleted)
{
    // In the child, the same test body runs the holder's side and returns.
    if (qEnvironmentVariableIsSet(kHoldChildVariable)) {
        RunHoldingChild(qEnvironmentVariable(kHoldChildVariable));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the file path through the variable and runs only this test.
    env.insert(QString::fromLatin1(kHoldChildVariable), file);
    child.setProcessEnvironment(env);
    // The child's stderr goes to this process's stderr, so only stdout is scanned for READY.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OyTempDataTest.AFileHeldByAnotherProcessIsNotDeleted")});
    QByteArray out;
    // Reads until READY arrives or 30 seconds pass with no output.
    while (!out.contains("READY") && child.waitForReadyRead(30000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("READY")) << out.constData();

    TOyTempData data;
    data.SetDatabaseName(file);
    data.SetTableName(QStringLiteral("HELD"));
    // DatabaseDelete is on, but the child holds the file, so it is kept and the child's row is
    // readable.
    data.SetDatabaseDelete(true);
    data.SetTableDelete(false);
    data.Open(); // no fields: opens on the child's table when the file is still there
    ASSERT_TRUE(data.Active());
    EXPECT_EQ(data.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("child"));
    data.Close();

    // The newline ends the child's getline; the child exits and its hold on the file goes.
    child.write("\n");
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0);
    data.Open(); // now nobody holds the file: it is deleted and there is no table
    EXPECT_FALSE(data.Active());
}

struct ColumnCase
{
    const char *name;
    const QMetaObject *cls;
    int size;
    const char *inCreate;
    // inCreate is the type ColumnType gives for CREATE TABLE and inAlter the one for adding a
    // column; an empty string means ColumnType gives no type.
    const char *inAlter;
};

class OyTempDataColumns : public testing::TestWithParam<ColumnCase>
{
};

TEST_P(OyTempDataColumns, TypeOfEachFieldClass)
{
    const ColumnCase &c = GetParam();
    // The third argument picks the create form (true) or the alter form (false).
    EXPECT_EQ(TOyTempData::ColumnType(c.cls, c.size, true), QString::fromLatin1(c.inCreate));
    EXPECT_EQ(TOyTempData::ColumnType(c.cls, c.size, false), QString::fromLatin1(c.inAlter));
}

// The forms differ in a few cases. A zero-sized string is VARCHAR(0) in create but plain VARCHAR
// in alter, a GUID is VARCHAR only in create, and a wide memo is NTEXT in create but BLOB in
// alter. A variant gets no type in either.
INSTANTIATE_TEST_SUITE_P(
    Classes, OyTempDataColumns,
    testing::Values(
        ColumnCase{"WideString", &TWideStringField::staticMetaObject, 30, "NVARCHAR(30)", "NVARCHAR(30)"},
        ColumnCase{"StringSizeZero", &TStringField::staticMetaObject, 0, "VARCHAR(0)", "VARCHAR"},
        ColumnCase{"String", &TStringField::staticMetaObject, 12, "VARCHAR(12)", "VARCHAR(12)"},
        ColumnCase{"GuidIsAStringOnlyInCreate", &TGuidField::staticMetaObject, 38, "VARCHAR(38)", ""},
        ColumnCase{"Smallint", &TSmallintField::staticMetaObject, 0, "INTEGER", "INTEGER"},
        ColumnCase{"Word", &TWordField::staticMetaObject, 0, "INTEGER", "INTEGER"},
        ColumnCase{"AutoInc", &TAutoIncField::staticMetaObject, 0, "INTEGER", "INTEGER"},
        ColumnCase{"Largeint", &TLargeintField::staticMetaObject, 0, "BIGINT", "BIGINT"},
        ColumnCase{"Boolean", &TBooleanField::staticMetaObject, 0, "BOOLEAN", "BOOLEAN"},
        ColumnCase{"Currency", &TCurrencyField::staticMetaObject, 0, "FLOAT", "FLOAT"},
        ColumnCase{"BCD", &TBCDField::staticMetaObject, 0, "FLOAT", "FLOAT"},
        ColumnCase{"FMTBCD", &TFMTBCDField::staticMetaObject, 0, "FLOAT", "FLOAT"},
        ColumnCase{"Date", &TDateField::staticMetaObject, 0, "DATE", "DATE"},
        ColumnCase{"Time", &TTimeField::staticMetaObject, 0, "TIME", "TIME"},
        ColumnCase{"DateTime", &TDateTimeField::staticMetaObject, 0, "DATETIME", "DATETIME"},
        ColumnCase{"TimeStamp", &TSQLTimeStampField::staticMetaObject, 0, "TIMESTAMP", "TIMESTAMP"},
        ColumnCase{"WideMemo", &TWideMemoField::staticMetaObject, 0, "NTEXT", "BLOB"},
        ColumnCase{"Memo", &TMemoField::staticMetaObject, 0, "BLOB", "BLOB"},
        ColumnCase{"Graphic", &TGraphicField::staticMetaObject, 0, "BLOB", "BLOB"},
        ColumnCase{"VariantIsOutside", &TVariantField::staticMetaObject, 0, "", ""}),
    [](const testing::TestParamInfo<ColumnCase> &info) { return std::string(info.param.name); });

TEST_F(OyTempDataTest, ColumnsAddedToAnExistingTableTakeTheAlterTypes)
{
    if (!HaveSqlite3())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    TOyTempData data;
    // The table from Declare already exists when NOTES, CODE and ANY are created, so these three
    // are added with the alter types.
    Declare(data, false, false);
    data.CreateField(&TWideMemoField::staticMetaObject, QStringLiteral("NOTES"));
    data.CreateField(&TStringField::staticMetaObject, QStringLiteral("CODE"), 0);
    data.CreateField(&TVariantField::staticMetaObject, QStringLiteral("ANY"));
    EXPECT_EQ(sqlite3(file, QStringLiteral("SELECT name || ':' || type FROM pragma_table_info('T')")),
              QStringLiteral("ID:INTEGER\nNAME:VARCHAR(20)\nNOTES:BLOB\nCODE:VARCHAR\nANY:"));

    // The same fields in a fresh table take the CREATE TABLE types.
    data.Close();
    // With TableDelete on, the reopen builds a fresh table, so the create types apply and NOTES
    // becomes NTEXT.
    data.SetTableDelete(true);
    data.Open();
    EXPECT_EQ(sqlite3(file, QStringLiteral("SELECT name || ':' || type FROM pragma_table_info('T')")),
              QStringLiteral("ID:INTEGER\nNAME:VARCHAR(20)\nNOTES:NTEXT\nCODE:VARCHAR(20)\nANY:"));
}

TEST_F(OyTempDataTest, AStringKeyIsRefusedBySqlite)
{
    TOyTempData data;
    data.SetDatabaseName(file);
    // A string field as the first and only field is refused as the key: CreateField throws and the
    // dataset stays closed.
    EXPECT_THROW(data.CreateField(&TStringField::staticMetaObject, QStringLiteral("CODE"), 10), EDatabaseError);
    EXPECT_FALSE(data.Active());
}

TEST_F(OyTempDataTest, EmptyDataSetCancelsAnInsertAndDeletesEveryRow)
{
    TOyTempData data;
    Declare(data, false, false);
    AddRow(data, QStringLiteral("a"));
    AddRow(data, QStringLiteral("b"));
    data.Append();
    data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("pending"));
    // EmptyDataSet cancels the pending append and deletes every row of the kept table, which the
    // reopen confirms.
    data.EmptyDataSet();
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_EQ(data.RecordCount(), 0);
    data.Close();
    data.Open();
    EXPECT_EQ(data.RecordCount(), 0);
}

TEST_F(OyTempDataTest, CopyStructureAndCopyRecordFromAMemoryTable)
{
    TMemTable source;
    source.FieldDefs().Add(QStringLiteral("ID"), platform::ftInteger);
    source.FieldDefs().Add(QStringLiteral("NAME"), platform::ftString, 15);
    source.FieldDefs().Add(QStringLiteral("DAY"), platform::ftDate);
    source.FieldDefs().Add(QStringLiteral("SECRET"), platform::ftString, 5);
    source.FieldDefs().Add(QStringLiteral("ANY"), platform::ftVariant);
    // The source has an integer, a string, a date, a second string and a variant, with three rows.
    source.CreateDataSet();
    for (int i = 1; i <= 3; ++i)
        source.AppendRecord({i, QStringLiteral("n%1").arg(i), SerialDate::FromDate(QDate(2024, 1, i)), QStringLiteral("s"), QVariant()});

    TOyTempData data;
    data.SetDatabaseName(file);
    data.CopyStructure(&source);
    ASSERT_TRUE(data.Active());
    // The variant has no column type and is dropped; the other four are copied with their names
    // and sizes.
    EXPECT_EQ(data.FieldNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("DAY"),
                                              QStringLiteral("SECRET")}));
    EXPECT_EQ(data.FieldByName(QStringLiteral("NAME"))->Size(), 15);
    // A date field comes back as a TDateTimeField.
    EXPECT_STREQ(data.FieldByName(QStringLiteral("DAY"))->metaObject()->className(), "platform::TDateTimeField");

    source.First();
    // Copies the source's current row without SECRET; with false only that one row is appended.
    data.CopyRecord(nullptr, &source, {QStringLiteral("SECRET")}, false);
    EXPECT_EQ(data.RecordCount(), 1);
    // With true every source row is appended, three more, and ID is excluded so the table numbers
    // them itself: the last is 4.
    data.CopyRecord(nullptr, &source, {QStringLiteral("ID"), QStringLiteral("SECRET")}, true);
    ASSERT_EQ(data.RecordCount(), 4);
    data.Last();
    EXPECT_EQ(data.FieldByName(QStringLiteral("ID"))->AsInteger(), 4) << "the key is the table's own";
    EXPECT_EQ(data.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n3"));
    EXPECT_EQ(SerialDate::ToDate(data.FieldByName(QStringLiteral("DAY"))->AsDateTime()), QDate(2024, 1, 3));
    // SECRET was excluded, so it is null.
    EXPECT_TRUE(data.FieldByName(QStringLiteral("SECRET"))->IsNull());
    // Copying leaves controls enabled on both datasets.
    EXPECT_FALSE(source.ControlsDisabled());
    EXPECT_FALSE(data.ControlsDisabled());

    // No field name in common: nothing is appended.
    TMemTable foreign;
    foreign.FieldDefs().Add(QStringLiteral("OTHER"), platform::ftInteger);
    foreign.CreateDataSet();
    foreign.AppendRecord({1});
    // With nothing to exclude and no shared field, the count stays at 4.
    data.CopyRecord(nullptr, &foreign, {}, true);
    EXPECT_EQ(data.RecordCount(), 4);
}

} // namespace
