/*
 * Checks how declared SQL column types become field types and field classes, and how values travel
 * between fields and the SQLite and ODBC/FreeTDS drivers. The kDeclared table drives both a pure
 * mapping test and a real SQLite table created from the same declarations, so the two must agree.
 * The SqliteEngine fixture opens a fresh database file in a temporary folder for each test. Its
 * tests cover date, time and boolean storage, date texts written by other programs, fetch errors
 * and primary-key lookup. The FreeTDS tests build connection strings, carry exact decimals as text
 * and check the error from a refused connection.
 */
#include "QtSqlEngine.h"

#include "Decimal.h"
#include "PortTestSupport.h"
#include "PythonTestSupport.h"
#include "SerialDate.h"
#include "SqlConnection.h"
#include "QStringPrinting.h"

#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct DeclaredCase
{
    const char *declared;
    TFieldType type;
    int size;
    int scale;
    const char *fieldClass;
};

// NUMERIC(p,s) depends on both numbers. Scale 0 picks an integer type by precision: 4 gives
// Smallint, 9 Integer and 18 Largeint. Scales 2 and 4 give ftBCD, while scale 8 gives ftFMTBcd.
// Size is filled only for character types and scale only for the decimal ones.
const DeclaredCase kDeclared[] = {
    {"CHAR(5)", ftString, 5, 0, "TStringField"},
    {"VARCHAR(60)", ftString, 60, 0, "TStringField"},
    {"VARCHAR(20) CHARACTER SET UTF8", ftString, 20, 0, "TStringField"},
    {"CHARACTER VARYING(8)", ftString, 8, 0, "TStringField"},
    {"NVARCHAR(10)", ftWideString, 10, 0, "TWideStringField"},
    {"NATIONAL CHARACTER(3)", ftWideString, 3, 0, "TWideStringField"},
    {"TEXT", ftMemo, 0, 0, "TMemoField"},
    {"BLOB SUB_TYPE TEXT", ftMemo, 0, 0, "TMemoField"},
    {"BLOB SUB_TYPE 1", ftMemo, 0, 0, "TMemoField"},
    {"NTEXT", ftWideMemo, 0, 0, "TWideMemoField"},
    {"BLOB", ftBlob, 0, 0, "TBlobField"},
    {"BLOB SUB_TYPE 0", ftBlob, 0, 0, "TBlobField"},
    {"SMALLINT", ftSmallint, 0, 0, "TSmallintField"},
    {"INTEGER", ftInteger, 0, 0, "TIntegerField"},
    {"BIGINT", ftLargeint, 0, 0, "TLargeintField"},
    {"NUMERIC(15,2)", ftBCD, 0, 2, "TBCDField"},
    {"DECIMAL(18, 4)", ftBCD, 0, 4, "TBCDField"},
    {"NUMERIC(18,8)", ftFMTBcd, 0, 8, "TFMTBCDField"},
    {"NUMERIC(4,0)", ftSmallint, 0, 0, "TSmallintField"},
    {"NUMERIC(9)", ftInteger, 0, 0, "TIntegerField"},
    {"NUMERIC(18,0)", ftLargeint, 0, 0, "TLargeintField"},
    {"DOUBLE PRECISION", ftFloat, 0, 0, "TFloatField"},
    {"FLOAT", ftFloat, 0, 0, "TFloatField"},
    {"DATE", ftDate, 0, 0, "TDateField"},
    {"TIME", ftTime, 0, 0, "TTimeField"},
    {"TIMESTAMP", ftTimeStamp, 0, 0, "TSQLTimeStampField"},
    {"BOOLEAN", ftBoolean, 0, 0, "TBooleanField"},
};

class DeclaredTypeTest : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(DeclaredTypeTest, MapsToTheFieldClass)
{
    const DeclaredCase &c = GetParam();
    // Both start at -1, so each case proves the function writes them, even when the answer is 0.
    int size = -1, scale = -1;
    EXPECT_EQ(FieldTypeOfDeclared(QString::fromLatin1(c.declared), &size, &scale), c.type) << c.declared;
    EXPECT_EQ(size, c.size) << c.declared;
    EXPECT_EQ(scale, c.scale) << c.declared;
    // className includes the namespace, hence the platform:: prefix.
    EXPECT_EQ(QString::fromLatin1(DefaultFieldClass(c.type)->className()),
              QStringLiteral("platform::") + QLatin1String(c.fieldClass)) << c.declared;
}

INSTANTIATE_TEST_SUITE_P(Cases, DeclaredTypeTest, ::testing::ValuesIn(kDeclared));

class SqliteEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("types.db");
        connection.SetParams({"DriverId=SQLite", "Database=" + path});
        connection.Open();
    }

    QTemporaryDir dir;
    QString path;
    TADConnection connection;
};

TEST_F(SqliteEngine, EveryDeclaredTypeGivesItsFieldClass)
{
    // SQLite takes every type name but Firebird's character sets and blob sub-type numbers.
    std::vector<const DeclaredCase *> taken;
    QStringList columns;
    // Skipped declarations are never numbered, so the column name C<n> always matches the index
    // into taken.
    for (const DeclaredCase &c : kDeclared) {
        const QString declared = QString::fromLatin1(c.declared);
        if (declared.contains("CHARACTER SET") || declared.contains(QRegularExpression("SUB_TYPE \\d")))
            continue;
        columns << QStringLiteral("C%1 %2").arg(taken.size()).arg(declared);
        taken.push_back(&c);
    }
    connection.ExecSQL("CREATE TABLE T (" + columns.join(", ") + ")");
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM T");
    q.Open();
    ASSERT_EQ(q.FieldCount(), int(taken.size()));
    // Columns come back in creation order, so field i is checked against the i-th kept
    // declaration.
    for (size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ(QString::fromLatin1(q.Fields()[int(i)]->metaObject()->className()),
                  QStringLiteral("platform::") + QLatin1String(taken[i]->fieldClass))
            << taken[i]->declared;
}

TEST_F(SqliteEngine, DatesTimesAndBooleansAreStoredAsTextAndReadAsSerials)
{
    connection.ExecSQL("CREATE TABLE E (ID INTEGER PRIMARY KEY, D DATE, T TIME, TS TIMESTAMP, B BOOLEAN)");
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT * FROM E");
    q.Open();
    // The timestamp is the date serial plus the time serial, the time of day being the fraction of
    // a day.
    const double day = SerialDate::FromDate(QDate(2024, 2, 29));
    const double noonish = SerialDate::FromTime(QTime(13, 45, 30, 250));
    q.Append();
    q.FieldByName("ID")->SetAsInteger(1);
    q.FieldByName("D")->SetAsDateTime(day);
    q.FieldByName("T")->SetAsDateTime(noonish);
    q.FieldByName("TS")->SetAsDateTime(day + noonish);
    q.FieldByName("B")->SetAsBoolean(true);
    q.Post();
    // Checking the stored text needs Python's sqlite3 module and is skipped without Python; the
    // reads below run either way.
    if (testsupport::HasPython()) {
        const auto out = testsupport::RunPython(
            "import sqlite3, sys\nfor r in sqlite3.connect(sys.argv[1]).execute('SELECT D, T, TS, B FROM E'):"
            " print('|'.join(str(v) for v in r))",
            {}, {path});
        ASSERT_TRUE(out.has_value());
        // Values are stored as ISO text with milliseconds and the boolean as 1, which other SQLite
        // programs can read as they are.
        EXPECT_EQ(QString::fromUtf8(*out).trimmed(), "2024-02-29|13:45:30.250|2024-02-29 13:45:30.250|1");
    }
    // Closing and reopening makes the values come back from the database rather than from the row
    // just posted.
    q.Close();
    q.Open();
    EXPECT_DOUBLE_EQ(q.FieldByName("D")->AsDateTime(), day);
    // Time and timestamp are compared within 1e-9 of a day, about 86 µs, since milliseconds pass
    // through text.
    EXPECT_NEAR(q.FieldByName("T")->AsDateTime(), noonish, 1e-9);
    EXPECT_NEAR(q.FieldByName("TS")->AsDateTime(), day + noonish, 1e-9);
    EXPECT_TRUE(q.FieldByName("B")->AsBoolean());
}

// Date texts another program stored: every ISO form reads to its serial, the time of
// day as written; a text that is no date fails the read instead of becoming a number.
TEST_F(SqliteEngine, DateTextsOfOtherProgramsRead)
{
    connection.ExecSQL("CREATE TABLE W (ID INTEGER PRIMARY KEY, TS TIMESTAMP)");
    const double day = SerialDate::FromDate(QDate(2024, 2, 29));
    const double old = SerialDate::FromDate(QDate(1890, 5, 1));
    // For example, 13:45 is 825 minutes, and 825/1440 ≈ 0.5729 of a day is added to the date.
    // Digits below the millisecond are dropped, so .250123 reads the same as .25. Surrounding
    // spaces are ignored, and a plain number is taken as a serial as it stands.
    struct Case
    {
        const char *text;
        double serial;
    } const cases[] = {
        {"2024-02-29", day},
        {"2024-02-29 13:45", day + (13 * 60 + 45) / 1440.0},
        {"2024-02-29T13:45:30", day + (13 * 3600 + 45 * 60 + 30) / 86400.0},
        {"2024-02-29 13:45:30.25", day + (13 * 3600 + 45 * 60 + 30.25) / 86400.0},
        {"2024-02-29 13:45:30.250123", day + (13 * 3600 + 45 * 60 + 30.25) / 86400.0},
        {"  2024-02-29 00:00:00.000 ", day},
        {"1890-05-01 06:00", old - 0.25}, // before 1899-12-30 the fraction counts away from zero
        {"45351.5", 45351.5},
    };
    int id = 0;
    for (const Case &c : cases)
        connection.ExecSQL("INSERT INTO W VALUES (:I, :T)", {++id, QString::fromLatin1(c.text)});
    TADQuery q;
    q.SetConnection(&connection);
    q.SetSQLText("SELECT TS FROM W ORDER BY ID");
    q.Open();
    for (const Case &c : cases) {
        EXPECT_NEAR(q.FieldByName("TS")->AsDateTime(), c.serial, 1e-9) << c.text;
        q.Next();
    }
    // Each bad text is the only row, so any error comes from it. A thirteenth month, 30 February,
    // hour 25, a wrong separator and day-first order must all make Open fail.
    for (const char *bad : {"2024-13-01", "2024-02-30 10:00", "2024-02-29 25:00", "2024-02-29x10:00", "29.02.2024"}) {
        connection.ExecSQL("DELETE FROM W");
        connection.ExecSQL("INSERT INTO W VALUES (1, :T)", {QString::fromLatin1(bad)});
        TADQuery bq;
        bq.SetConnection(&connection);
        bq.SetSQLText("SELECT TS FROM W");
        EXPECT_ANY_THROW(bq.Open()) << bad;
    }
}

TEST_F(SqliteEngine, AFetchErrorRaisesInsteadOfEndingTheRows)
{
    connection.ExecSQL("CREATE TABLE N (I INTEGER)");
    for (int i = 1; i <= 6; ++i)
        connection.ExecSQL("INSERT INTO N VALUES (:I)", {i});
    TADQuery q;
    q.SetConnection(&connection);
    // With a rowset of two, Open fetches only the first rows. The overflow on the sixth row
    // therefore surfaces later, when RecordCount has to fetch the rest.
    q.SetRowsetSize(2);
    // abs() of the smallest integer overflows when the sixth row is computed (rows in
    // insertion order: no sorting that would compute them all first).
    q.SetSQLText("SELECT CASE WHEN I > 5 THEN abs(-9223372036854775807 - 1) ELSE I END AS V FROM N");
    q.Open();
    EXPECT_EQ(q.FieldByName("V")->AsInteger(), 1);
    // A fetch error arrives as EDatabaseError; bad SQL given to ExecSQL arrives as
    // ESqlEngineError.
    EXPECT_THROW(q.RecordCount(), EDatabaseError);
    EXPECT_THROW(connection.ExecSQL("SELEC nonsense"), ESqlEngineError);
}

TEST_F(SqliteEngine, PrimaryKeyColumnsInKeyOrder)
{
    connection.ExecSQL("CREATE TABLE K (A INTEGER, B VARCHAR(5), C INTEGER, PRIMARY KEY (C, A))");
    // A table name with a space and a doubled quote is passed unquoted, so the engine must quote
    // it itself when it looks up the key.
    connection.ExecSQL("CREATE TABLE \"Odd \"\"Name\" (X INTEGER PRIMARY KEY)");
    EXPECT_EQ(connection.Engine().PrimaryKeyColumns("K"), QStringList({"C", "A"}));
    EXPECT_EQ(connection.Engine().PrimaryKeyColumns("Odd \"Name"), QStringList({"X"}));
    // An unknown table gives an empty list rather than an error.
    EXPECT_TRUE(connection.Engine().PrimaryKeyColumns("MISSING").isEmpty());
}

TEST(FreeTds, ConnectionStringQuotesValues)
{
    // Each value is wrapped in braces, and a closing brace inside it is doubled, so p}w becomes
    // {p}}w}. A ';' inside the braces stays part of the value.
    const QString s = FreeTdsConnectionString({"Server=127.0.0.1", "Database=ERP;X", "User_Name=sa", "Password=p}w"});
    // The port, TDS version and client character set are added although none of them was given.
    EXPECT_TRUE(s.startsWith("DRIVER={FreeTDS};SERVER={127.0.0.1};PORT=1433;TDS_Version=7.4;ClientCharset=UTF-8"));
    EXPECT_TRUE(s.contains("DATABASE={ERP;X}"));
    EXPECT_TRUE(s.contains("UID={sa}"));
    EXPECT_TRUE(s.contains("PWD={p}}w}"));
}

// SQL Server's road: an exact decimal goes to ODBC as its text and is read back from
// the text the driver hands over, every digit of NUMERIC(18,x) kept. SQLite takes up
// to 15 significant digits as the double that reads back as them, more as text.
TEST(FreeTds, ExactDecimalsTravelAsText)
{
    const struct
    {
        const char *text;
        TFieldType type;
        int scale;
        bool sqliteText;
    } cases[] = {
        {"922337203685477.5807", ftBCD, 4, true},
        {"-922337203685477.5808", ftBCD, 4, true},
        {"92233720368547758.07", ftBCD, 2, true},
        {"-9.223372036854775808", ftFMTBcd, 18, true},
        {"12345678901234.5679", ftBCD, 4, true},
        {"12345678901.2345", ftBCD, 4, false},
        {"-0.0001", ftBCD, 4, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        SCOPED_TRACE(c.text);
        // Every text in the table must parse, since the result of FromText is dereferenced
        // straight away.
        const QVariant value = DecimalVariant(*Decimal::FromText(text));
        // The second argument chooses SQLite's behaviour. With false, the ODBC road sends every
        // value here as its exact text.
        const QVariant sent = DriverValue({c.type, value}, false);
        ASSERT_EQ(sent.typeId(), QMetaType::QString);
        EXPECT_EQ(sent.toString(), text);
        const QVariant back = FetchedValue(sent, c.type, c.scale);
        ASSERT_TRUE(IsDecimal(back));
        EXPECT_EQ(back.toString(), text);

        const QVariant lite = DriverValue({c.type, value}, true);
        // SQLite gets a double only up to 15 significant digits. 12345678901.2345 (15 digits) and
        // -0.0001 go as doubles, while 12345678901234.5679 (18 digits) goes as text.
        EXPECT_EQ(lite.typeId(), c.sqliteText ? QMetaType::QString : QMetaType::Double);
        // Whichever form was sent, reading it back must give exactly the original text, trailing
        // digits such as .5807 included.
        EXPECT_EQ(FetchedValue(lite, c.type, c.scale).toString(), text);
    }
}

TEST(FreeTds, AClosedPortFailsWithFreeTdsText)
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/sqldrivers/libqsqlodbc.so";
    if (!QFile::exists(plugin))
        GTEST_SKIP() << "Qt's ODBC driver (libqt6sql6-odbc) is not installed";
    if (!QFile::exists("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"))
        GTEST_SKIP() << "FreeTDS's ODBC driver (tdsodbc) is not installed";
    // Nothing listens on it, and no other test can take it meanwhile.
    const testsupport::ReservedPort closed;
    const int port = closed.Port();
    ASSERT_GT(port, 0);
    TADConnection c;
    c.SetParams({"DriverId=MSSQL", "Server=127.0.0.1", QStringLiteral("Port=%1").arg(port), "Database=ERP",
                 "User_Name=sa", "Password=x"});
    // Only EDatabaseError is caught, so any other exception also fails the test. The message must
    // carry FreeTDS's own wording.
    try {
        c.Open();
        FAIL() << "connected to a closed port";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains("Unable to connect")) << e.message().toStdString();
    }
    EXPECT_FALSE(c.Connected());
}

} // namespace
