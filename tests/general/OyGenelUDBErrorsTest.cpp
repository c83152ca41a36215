/*
 * Tests how HataMesajBul turns a database error text into a user explanation and what it closes
 * for connection failures, how UNIQUEMesajBul names the table and field of a unique violation, and
 * how UserErrorText gives data-layer failures in Turkish while the engine's English text goes to
 * Error.Log. The table-driven cases run against a SQLite connection with a shown main form. The
 * Firebird groups use real engine messages from the fixture database and from a server that is
 * killed mid-session. Translation goes through a language file set on TFileSearch.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "FileSearch.h"
#include "FileTestSupport.h"
#include "FbClient.h"
#include "FirebirdTestSupport.h"
#include "HelperOyUtils.h"
#include "MainForm.h"
#include "MemTable.h"
#include "SqlConnection.h"

#include <QDirIterator>
#include <ibase.h>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Blank-line separator that the expected texts place between the problem, solution and note
// blocks.
const QString kCrLf2 = QStringLiteral("\r\n\r\n");

// The explanations by the first words of their problem line (as the user reads them,
// "^M" decoded).
const char16_t *const kServer = u"Problem  :\r\n   Server bilgisayar ile bağlantı kurulamadı...";
// Unlike most explanations this has no "Problem" heading; the server-gone test expects exactly
// this text and nothing more.
const char16_t *const kLost = u"Veritabanı ile bağlantı kurulamadı...";
const char16_t *const kDeadlock = u"Problem  :\r\n   İşlem yapmaya çalıştığınız kayıt baska bir\r\nkullanıcı";
const char16_t *const kLogin = u"Problem  :\r\n   Geçersiz kullanıcı adı veya parolası...";
const char16_t *const kFile = u"Problem  :\r\n   Veritabanı dosyasına bağlanılamadı.";
const char16_t *const kResources = u"Problem  :\r\n   Yetersiz sistem kaynakları...";
const char16_t *const kInternet = u"Problem  :\r\n   Aktif bir internet bağlantısı bulunamadı...";
const char16_t *const kNoInsert = u"Problem  :\r\n   Kayıt eklemek için yetkiniz yok.";
const char16_t *const kNoEdit = u"Problem  :\r\n   Kayıt düzenlemek için yetkiniz yok.";
const char16_t *const kNoDelete = u"Problem  :\r\n   Kayıt silmek için yetkiniz yok.";
const char16_t *const kColumnSize = u"Problem  :\r\n   Girilen alan boyutu önceki alan boyutundan küçük olamaz.";
// Also without a heading; the whole-text test shows it followed by a single retry line.
const char16_t *const kLocalLocked = u"Yerel veritabanı üzerinde şuan devam eden bir işlem var ve veritabanı kilitli!";
const char16_t *const kUnique = u"Problem  :\r\n   Bu veri değeri daha önce kaydedilmiş.";
// The fallback explanation, which the expected texts always follow with CRLF and the failure's own
// text.
const char16_t *const kGeneric = u"Programda bir hatayla karşılaşıldı!..";

// What an explanation is expected to close: nothing, the connection, or the connection and the
// shown main form.
enum Closes { Nothing, ConnectionOnly, ConnectionAndForm };

struct MessageCase
{
    const char *what;
    const char16_t *message;
    const char16_t *begins;
    Closes closes;
};

std::ostream &operator<<(std::ostream &os, const MessageCase &c) { return os << c.what; }

// The pairs show the matching rules. "connection failed" counts only at the start of the text, in
// any case. "database is locked" needs SQLite to be named. The deadlock check comes before the
// "Cannot update" row. The missing-file case closes the connection but keeps the form visible.
const MessageCase kMessageCases[] = {
    {"firebird_host_unreachable",
     u"Unable to complete network request to host \"127.0.0.1\".\r\n-Failed to establish a connection.", kServer,
     ConnectionAndForm},
    {"freetds_server_refused",
     u"[FreeTDS][SQL Server]Unable to connect: Adaptor Server is unavailable or does not exist\r\n"
     u"[FreeTDS][SQL Server]Unable to connect to data source",
     kServer, ConnectionAndForm},
    {"connection_lost", u"connection lost to database", kLost, ConnectionAndForm},
    {"firebird_linux_read", u"Error reading data from the connection.", kLost, ConnectionAndForm},
    {"firebird_linux_write", u"Error writing data to the connection.\r\n-Broken pipe", kLost, ConnectionAndForm},
    {"freetds_read", u"[FreeTDS][SQL Server]Read from the server failed", kLost, ConnectionAndForm},
    {"freetds_write", u"[FreeTDS][SQL Server]Write to the server failed", kLost, ConnectionAndForm},
    {"firebird_deadlock", u"deadlock\r\n-update conflicts with concurrent update\r\n-concurrent transaction number is 12",
     kDeadlock, Nothing},
    {"deadlock_before_cannot_update", u"Cannot update: deadlock", kDeadlock, Nothing},
    {"firebird_login",
     u"Your user name and password are not defined. Ask your database administrator to set up a Firebird login.",
     kLogin, Nothing},
    {"server_login", u"[FreeTDS][SQL Server]Login failed for user 'sa'.", kLogin, Nothing},
    {"firebird_3_missing_file",
     u"I/O error during \"open\" operation for file \"/tmp/yok.fdb\"\r\n-Error while trying to open file\r\n-No such "
     u"file or directory",
     kFile, ConnectionOnly},
    {"canvas", u"Canvas does not allow drawing", kResources, Nothing},
    {"parametre", u"Parametre hatalı.", kResources, Nothing},
    {"resources", u"Out of system resources", kResources, Nothing},
    {"connect_time_out_any_case", u"Connect Time Out while waiting", kInternet, Nothing},
    {"connection_failed", u"CONNECTION FAILED: no route", kInternet, Nothing},
    {"connection_failed_not_first", u"socket: connection failed", kGeneric, Nothing},
    {"no_insert", u"Cannot insert into dataset", kNoInsert, Nothing},
    {"no_update", u"Cannot update", kNoEdit, Nothing},
    {"read_only", u"Cannot modify a read-only dataset", kNoEdit, Nothing},
    {"no_delete", u"Cannot delete from dataset", kNoDelete, Nothing},
    {"column_size", u"unsuccessful metadata update\r\n-New size specified for column ADI must be at least 40 characters.",
     kColumnSize, Nothing},
    {"sqlite_locked", u"SQLite error 5: database is locked", kLocalLocked, Nothing},
    {"sqlite_table_locked", u"sqlite: table is locked", kLocalLocked, Nothing},
    {"locked_without_sqlite", u"database is locked", kGeneric, Nothing},
    {"unknown", u"something odd", kGeneric, Nothing},
};

// Each case runs with a real connection (a SQLite file) and the main form shown, so
// that what the explanation closes can be seen.
class HataMesajBulTest : public ::testing::TestWithParam<MessageCase>
{
protected:
    // Each case gets a fresh open connection and a shown main form, so any closing done by
    // HataMesajBul is visible afterwards.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        connection.SetDriverName(QStringLiteral("SQLite"));
        connection.SetParams({QStringLiteral("Database=") + m_dir.filePath(QStringLiteral("yerel.db"))});
        connection.Open();
        form = std::make_unique<QWidget>();
        platform::SetMainForm(form.get());
        form->show();
    }
    // The main form is cleared here because the form member is destroyed after TearDown, so the
    // pointer never refers to a destroyed widget.
    void TearDown() override { platform::SetMainForm(nullptr); }

    QTemporaryDir m_dir;
    platform::TADConnection connection;
    std::unique_ptr<QWidget> form;
    TOyGenelCmp genel;
};

TEST_P(HataMesajBulTest, ExplainsAndCloses)
{
    const MessageCase &c = GetParam();
    const QString message = QString::fromUtf16(c.message);
    const QString text = genel.HataMesajBul(&connection, message);
    EXPECT_TRUE(text.startsWith(QString::fromUtf16(c.begins))) << text.toStdString();
    // Only the fallback is checked as a whole text: kGeneric, then CRLF, then the original
    // message.
    if (c.begins == kGeneric)
        EXPECT_EQ(text, QString::fromUtf16(kGeneric) + QStringLiteral("\r\n") + message);
    EXPECT_EQ(connection.Connected(), c.closes == Nothing);
    EXPECT_EQ(form->isVisible(), c.closes != ConnectionAndForm);
}

INSTANTIATE_TEST_SUITE_P(Messages, HataMesajBulTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto &info) { return std::string(info.param.what); });

// A refused connect that no row of the table names: the generic explanation, then the
// client's failure as a person reads it, in Turkish.
TEST(HataMesajBul, TheClientsConnectFailureReadsTurkish)
{
    testsupport::Application();
    TOyGenelCmp genel;
    // A Firebird status vector holding one error code and its end marker, which FbStatusError
    // turns into an exception.
    const intptr_t status[] = {isc_arg_gds, isc_connect_reject, isc_arg_end};
    const platform::EFbError rejected = platform::FbStatusError(status);
    ASSERT_TRUE(rejected.message().contains(QLatin1String("connection rejected by remote interface")));
    // Given the exception rather than a string, the fallback ends with the client's Turkish text,
    // not the English message checked above.
    EXPECT_EQ(genel.HataMesajBul(nullptr, rejected),
              QString::fromUtf16(kGeneric) + QStringLiteral("\r\n")
                  + QStringLiteral("Veritabanı sunucusuna bağlanılamadı: sunucunun çalıştığını ve ağ bağlantısını "
                                   "denetleyip yeniden deneyin."));
}

TEST(HataMesajBul, WholeTexts)
{
    testsupport::Application();
    TOyGenelCmp genel;
    // An empty message still produces the fallback, with nothing after its CRLF.
    EXPECT_EQ(genel.HataMesajBul(nullptr, QString()), QString::fromUtf16(kGeneric) + QStringLiteral("\r\n"));
    // The quoted path is taken from the message and shown on its own indented line. "I/O error for
    // file" matches without the "during open operation" wording.
    EXPECT_EQ(genel.HataMesajBul(nullptr, QStringLiteral("I/O error for file \"C:\\DATA\\X.FDB\"\r\nError while trying to open file")),
              QString::fromUtf16(kFile) + QStringLiteral("\r\n   \"C:\\DATA\\X.FDB\"") + kCrLf2
                  + QStringLiteral("Çözüm  :\r\n   Yolun doğruluğunu kontrol edip yeniden deneyiniz.."));
    EXPECT_EQ(genel.HataMesajBul(nullptr, QStringLiteral("Cannot delete from dataset")),
              QString::fromUtf16(kNoDelete) + kCrLf2 + QStringLiteral("Çözüm  :\r\n   Program yöneticinize başvurunuz."));
    EXPECT_EQ(genel.HataMesajBul(nullptr, QStringLiteral("sqlite database is locked")),
              QString::fromUtf16(kLocalLocked) + QStringLiteral("\r\nLütfen daha sonra tekrar deneyiniz."));
    // A SQL Server that refuses: the firewall note names its port.
    const QString server = QString::fromUtf16(kServer) + kCrLf2
        + QStringLiteral("Çözüm  :\r\n   Ağ komşularından Server bilgisayarın göründüğünden\r\nemin olduktan sonra yeniden "
                         "deneyiniz.")
        + kCrLf2 + QStringLiteral("NOT : Eğer herhangi bir firewall programı kullanıyorsanız,\r\n%1 nolu portu açmanız gerekir.");
    // The same template carries port 1433 when the FreeTDS text matched and 3050 when the Firebird
    // network text matched.
    EXPECT_EQ(genel.HataMesajBul(nullptr, QStringLiteral("[FreeTDS][SQL Server]Unable to connect: Adaptor Server is "
                                                         "unavailable or does not exist")),
              server.arg(1433));
    EXPECT_EQ(genel.HataMesajBul(nullptr, QStringLiteral("Unable to complete network request to host \"x\".")),
              server.arg(3050));
}

TEST(HataMesajBul, UniqueViolationWithoutCatalogueNamesNothing)
{
    testsupport::Application();
    TOyGenelCmp genel;
    // Without a connection the table and field lines stay empty after their tabs.
    const QString expected = QString::fromUtf16(kUnique) + QStringLiteral("\r\nVeri Tablosu\t: \r\nVeri Alanı\t\t: ") + kCrLf2
        + QStringLiteral("Çözüm  :\r\n   Veri değerini değiştirerek yeniden kaydediniz...");
    const QString firebird = QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"INTEG_5\" on table \"CARI\"");
    EXPECT_EQ(genel.UNIQUEMesajBul(nullptr, firebird), expected);
    // HataMesajBul returns exactly what UNIQUEMesajBul builds for a unique violation.
    EXPECT_EQ(genel.HataMesajBul(nullptr, firebird), expected);
    EXPECT_EQ(genel.UNIQUEMesajBul(nullptr, QStringLiteral("Violation of UNIQUE KEY constraint 'UQ_X'. Cannot insert")),
              expected);
    // A text that is not a unique violation gives an empty string, which the connection-less cases
    // rely on.
    EXPECT_EQ(genel.UNIQUEMesajBul(nullptr, QStringLiteral("deadlock")), QString());
}

TEST(HataMesajBul, TextsGoThroughTheTranslator)
{
    testsupport::Application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("english.lng"));
    // Each line maps a Turkish text to its translation, with "^M" standing in for a line break
    // inside the keys. The table and field labels are translated one by one.
    ASSERT_TRUE(testsupport::WriteFileBytes(
        file, QStringLiteral("header\r\nProblem  :^M   Bu veri değeri daha önce kaydedilmiş.=Problem:^MDuplicate value.\r\n"
                             "Veri Tablosu=Table\r\nVeri Alanı=Field\r\n"
                             "Çözüm  :^M   Veri değerini değiştirerek yeniden kaydediniz...=Solution:^MChange it.\r\n"
                             "Programda bir hatayla karşılaşıldı!..=An error occurred.\r\n")
                  .toUtf8()));
    TFileSearch search;
    search.SetFilename(file);
    TOyGenelCmp genel;
    genel.SetFileSearch(&search);
    EXPECT_EQ(genel.UNIQUEMesajBul(nullptr, QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK\"")),
              QStringLiteral("Problem:\r\nDuplicate value.\r\nTable\t: \r\nField\t\t: \r\n\r\nSolution:\r\nChange it."));
    // The fallback heading is translated, but the failure text "x" after it is not.
    EXPECT_EQ(genel.HataMesajBul(nullptr, QStringLiteral("x")), QStringLiteral("An error occurred.\r\nx"));
}

} // namespace

// --- the engines' own texts --------------------------------------------------------------

namespace firebird {

// The message a failing step raises; empty when it does not fail.
QString FailureOf(const std::function<void()> &step)
{
    // Any std::exception becomes its what() text, read as UTF-8; a step that does not throw gives
    // an empty string.
    try {
        step();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// The full unique-violation explanation for a given table and shown field name, as the Firebird
// cases expect it.
QString UniqueText(const QString &table, const QString &field)
{
    return QString::fromUtf16(kUnique) + QStringLiteral("\r\nVeri Tablosu\t: ") + table + QStringLiteral("\r\nVeri Alanı\t\t: ")
        + field + kCrLf2 + QStringLiteral("Çözüm  :\r\n   Veri değerini değiştirerek yeniden kaydediniz...");
}

// The fixture database with a unique constraint of its author's naming and a table
// whose field has a display name of its own.
class FirebirdErrors : public ::testing::Test
{
protected:
    // The database is built once for the whole suite. It adds a constraint with an author's name
    // on STOKADI, a table whose unique constraint the engine names, and rows for the inserts to
    // collide with.
    static void SetUpTestSuite()
    {
        database = std::make_unique<testsupport::FirebirdTestDatabase>(QStringList{QStringLiteral(
            "ALTER TABLE STOK ADD CONSTRAINT UQ_STOKADI UNIQUE (STOKADI);\n"
            "CREATE TABLE GRUP (ID INTEGER NOT NULL, GRUP_ADI VARCHAR(30) NOT NULL UNIQUE);\n"
            "COMMIT;\nINSERT INTO STOK VALUES (1, 'Vida');\nINSERT INTO GRUP VALUES (1, 'A');")});
    }
    static void TearDownTestSuite() { database.reset(); }

    void SetUp() override
    {
        testsupport::Application();
        // When the fixture database could not be made, the macro reports it before any connection
        // is tried.
        if (!database->Ok())
            FIREBIRD_FIXTURE_FAILED(database->Error());
        Connect(connection);
        genel.SetDatabaseType(dbtFirebird);
    }

    static void Connect(platform::TADConnection &c)
    {
        c.SetDriverName(QStringLiteral("IB"));
        c.SetParams(database->EngineParams());
        c.Open();
    }

    // Runs the statement in a transaction of its own; the engine's message when it fails.
    static QString Execute(platform::TADConnection &c, const QString &sql)
    {
        // The rollback undoes the statement whatever its outcome, so every case starts from the
        // same rows.
        c.StartTransaction();
        const QString failure = FailureOf([&] { c.ExecSQL(sql); });
        c.Rollback();
        return failure;
    }

    static std::unique_ptr<testsupport::FirebirdTestDatabase> database;
    platform::TADConnection connection;
    TOyGenelCmp genel;
};

// Definition of the static member that the suite's setup and teardown fill and clear.
std::unique_ptr<testsupport::FirebirdTestDatabase> FirebirdErrors::database;

TEST_F(FirebirdErrors, UniqueViolationNamesTableAndFieldFromTheCatalogue)
{
    struct Case
    {
        const char *what;
        const char *statement;
        const char *table;
        const char *shownField;
    };
    // The shown field is GRUP_ADI expected as "GRUP ADI", while the primary-key and author-named
    // constraints give the column name unchanged.
    const Case cases[] = {
        {"engine_named_primary_key", "INSERT INTO CARI (BLKODU, KODU) VALUES (1, 'X')", "CARI", "BLKODU"},
        {"author_named_unique", "INSERT INTO STOK VALUES (2, 'Vida')", "STOK", "STOKADI"},
        {"field_with_a_display_name", "INSERT INTO GRUP VALUES (2, 'A')", "GRUP", "GRUP ADI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = Execute(connection, QString::fromLatin1(c.statement));
        ASSERT_FALSE(message.isEmpty());
        const QString expected = UniqueText(QString::fromLatin1(c.table), QString::fromLatin1(c.shownField));
        EXPECT_EQ(genel.UNIQUEMesajBul(&connection, message), expected) << message.toStdString();
        EXPECT_EQ(genel.HataMesajBul(&connection, message), expected);
        // A unique violation leaves the connection open.
        EXPECT_TRUE(connection.Connected());
    }
}

// A text too long for its column is refused before it reaches the engine, naming the
// column (the statement's parameter) and its size; trailing blanks and Turkish letters
// count as the server counts them.
TEST_F(FirebirdErrors, ATooLongValueNamesTheColumnAndItsSize)
{
    const QString insert = QStringLiteral("INSERT INTO CARI (BLKODU, KODU) VALUES (:BLKODU, :KODU)");
    connection.StartTransaction();
    try {
        // The 21-character value is refused before the engine runs the statement, with the English
        // message() and the Turkish UserMessage() each naming KODU, 20 and 21.
        connection.ExecSQL(insert, {90, QString(21, u'K')});
        ADD_FAILURE() << "21 characters went into KODU VARCHAR(20)";
    } catch (const platform::EDatabaseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Value of parameter KODU is too long: at most 20 characters, 21 given"));
        EXPECT_EQ(error.UserMessage(),
                  QStringLiteral("'KODU' alanının değeri çok uzun: en fazla 20 karakter girilebilir, 21 karakter girildi."));
    }
    // Twenty Turkish letters fit, because the limit counts characters rather than bytes; twenty
    // letters plus three trailing blanks also fit.
    EXPECT_NO_THROW(connection.ExecSQL(insert, {91, QString(20, u'Ş')}));
    EXPECT_NO_THROW(connection.ExecSQL(insert, {92, QString(20, u'K') + QStringLiteral("   ")}));
    // The Turkish letters read back unchanged.
    EXPECT_EQ(connection.ExecSQLScalar(QStringLiteral("SELECT KODU FROM CARI WHERE BLKODU = 91")).toString(),
              QString(20, u'Ş'));
    connection.Rollback();
}

TEST_F(FirebirdErrors, UpdateConflictIsADeadlock)
{
    platform::TADConnection other;
    Connect(other);
    connection.StartTransaction();
    // The first connection holds an uncommitted update of row 2, so the second connection's update
    // of the same row fails.
    connection.ExecSQL(QStringLiteral("UPDATE CARI SET ADI = 'birinci' WHERE BLKODU = 2"));
    const QString message = Execute(other, QStringLiteral("UPDATE CARI SET ADI = 'ikinci' WHERE BLKODU = 2"));
    connection.Rollback();
    ASSERT_FALSE(message.isEmpty());
    EXPECT_TRUE(genel.HataMesajBul(&other, message).startsWith(QString::fromUtf16(kDeadlock))) << message.toStdString();
    // A deadlock explanation closes nothing.
    EXPECT_TRUE(other.Connected());
}

TEST_F(FirebirdErrors, MissingFileIsNamed)
{
    const QString path = database->Folder() + QStringLiteral("/yok.fdb");
    platform::TADConnection missing;
    missing.SetDriverName(QStringLiteral("IB"));
    // There is no file at this path, so opening fails with the I/O error that names the path.
    missing.SetParams({QStringLiteral("Database=") + path, QStringLiteral("User_Name=SYSDBA")});
    const QString message = FailureOf([&] { missing.Open(); });
    ASSERT_FALSE(message.isEmpty());
    EXPECT_EQ(genel.HataMesajBul(&missing, message),
              QString::fromUtf16(kFile) + QStringLiteral("\r\n   \"") + path + u'"' + kCrLf2
                  + QStringLiteral("Çözüm  :\r\n   Yolun doğruluğunu kontrol edip yeniden deneyiniz.."))
        << message.toStdString();
}

TEST(FirebirdServerErrors, WrongPasswordAndServerGone)
{
    testsupport::Application();
    testsupport::FirebirdTestServer server;
    // When the server fixture could not start, the macro reports it before anything else runs.
    if (!server.Ok())
        FIREBIRD_FIXTURE_FAILED(server.Error());
    QString output;
    ASSERT_TRUE(server.CreateFixtureDatabase(QStringLiteral("sunucu.fdb"), &output)) << output.toStdString();
    auto params = [&server](const QString &password) {
        return QStringList{QStringLiteral("DriverId=IB"), QStringLiteral("Server=127.0.0.1"),
                           QStringLiteral("Port=%1").arg(server.Port()),
                           QStringLiteral("Database=") + server.Root() + QStringLiteral("/sunucu.fdb"),
                           QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + password};
    };
    TOyGenelCmp genel;

    platform::TADConnection refused;
    refused.SetParams(params(QStringLiteral("yanlis")));
    const QString login = FailureOf([&] { refused.Open(); });
    // A wrong password gives the login explanation.
    EXPECT_TRUE(genel.HataMesajBul(&refused, login).startsWith(QString::fromUtf16(kLogin))) << login.toStdString();

    platform::TADConnection connection;
    connection.SetParams(params(server.Password()));
    connection.Open();
    auto form = std::make_unique<QWidget>();
    platform::SetMainForm(form.get());
    form->show();
    // The server is killed while the connection is open, so the next query fails with a
    // lost-connection text.
    server.Kill();
    const QString gone = FailureOf([&] {
        platform::TADQuery query;
        query.SetConnection(&connection);
        query.Open(QStringLiteral("SELECT KODU FROM CARI"));
    });
    ASSERT_FALSE(gone.isEmpty());
    // That failure closes the connection and hides the main form.
    EXPECT_EQ(genel.HataMesajBul(&connection, gone), QString::fromUtf16(kLost)) << gone.toStdString();
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(form->isVisible());
    // Cleared before the form is destroyed at scope end.
    platform::SetMainForm(nullptr);
}

} // namespace firebird

// The data layer's failures as a person reads them: Turkish through the language file,
// while the engine's English text stays what HataMesajBul's table reads and what the
// trace and "Error.Log" keep.
namespace texts {

using platform::EDatabaseError;

// A failure of one step; fails the test when the step does not raise.
EDatabaseError FailureFrom(const std::function<void()> &step)
{
    // Only EDatabaseError is caught; any other exception escapes and fails the test.
    try {
        step();
    } catch (const EDatabaseError &error) {
        return error;
    }
    // When the step does not raise, the test is failed and an empty error is returned so the case
    // can continue.
    ADD_FAILURE() << "the step did not fail";
    return EDatabaseError(QString());
}

struct TextCase
{
    const char *what;
    std::function<EDatabaseError()> failure;
    // The english text only needs to be contained in message(); the turkish text must match
    // UserErrorText exactly.
    const char16_t *english;  // part of the engine's own text
    const char16_t *turkish;  // the whole text a person reads
};

std::ostream &operator<<(std::ostream &os, const TextCase &c) { return os << c.what; }

// A memory table with a required text, an integer and a date field.
std::unique_ptr<platform::TMemTable> Table()
{
    // ADI is required and has no display label, so its name is used in both texts. ADET has the
    // label "Adet", which the Turkish text uses while the English text keeps ADET.
    auto table = std::make_unique<platform::TMemTable>();
    auto *name = new platform::TStringField(table.get());
    name->SetFieldName(QStringLiteral("ADI"));
    name->SetRequired(true);
    name->SetDataSet(table.get());
    auto *count = new platform::TIntegerField(table.get());
    count->SetFieldName(QStringLiteral("ADET"));
    count->SetDisplayLabel(QStringLiteral("Adet"));
    count->SetDataSet(table.get());
    auto *date = new platform::TDateTimeField(table.get());
    date->SetFieldName(QStringLiteral("TARIH"));
    date->SetDataSet(table.get());
    table->CreateDataSet();
    return table;
}

// A SQLite table of one row whose row is deleted behind the query's back.
EDatabaseError LostRow()
{
    // The directory and connection live until the function returns, and the error is returned by
    // value, so it outlives them.
    QTemporaryDir dir;
    platform::TADConnection connection;
    connection.SetParams({QStringLiteral("DriverId=SQLite"), QStringLiteral("Database=") + dir.filePath("t.db")});
    connection.Open();
    connection.ExecSQL(QStringLiteral("CREATE TABLE CARI (BLKODU INTEGER PRIMARY KEY, ADI VARCHAR(20))"));
    connection.ExecSQL(QStringLiteral("INSERT INTO CARI VALUES (1, 'Bir')"));
    platform::TADQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(QStringLiteral("SELECT * FROM CARI"));
    query.Open();
    // The row is deleted through the connection while the query still holds it, so the later Post
    // matches no row.
    connection.ExecSQL(QStringLiteral("DELETE FROM CARI"));
    query.Edit();
    query.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("İki"));
    return FailureFrom([&] { query.Post(); });
}

const TextCase kTextCases[] = {
    {"required_field",
     [] {
         auto t = Table();
         t->Append();
         // Posting an appended row with ADI left empty fails the required check.
         return FailureFrom([&] { t->Post(); });
     },
     u"Field 'ADI' must have a value", u"'ADI' alanına bir değer girilmelidir."},
    {"integer_conversion",
     [] {
         auto t = Table();
         t->Append();
         return FailureFrom([&] { t->FieldByName(QStringLiteral("ADET"))->SetAsString(QStringLiteral("on iki")); });
     },
     u"'on iki' is not a valid integer value for field 'ADET'", u"'on iki', 'Adet' alanı için geçerli bir tam sayı değil."},
    {"date_conversion",
     [] {
         auto t = Table();
         t->Append();
         return FailureFrom([&] { t->FieldByName(QStringLiteral("TARIH"))->SetAsString(QStringLiteral("32.13.2024")); });
     },
     u"'32.13.2024' is not a valid date and time for field 'TARIH'",
     u"'32.13.2024', 'TARIH' alanı için geçerli bir tarih ve saat değil."},
    {"read_only",
     [] {
         auto t = Table();
         // Appending to the read-only table fails at once, before any Post.
         t->SetReadOnly(true);
         return FailureFrom([&] { t->Append(); });
     },
     u"Cannot modify a read-only dataset", u"Bu listede kayıt değiştirilemez, eklenemez ya da silinemez."},
    {"no_row_matched", LostRow, u"no row of table CARI matched the record",
     u"Kayıt saklanamadı: CARI tablosunda bu kayıt bulunamadı; başka bir kullanıcı kaydı bu arada değiştirmiş ya da "
     u"silmiş olabilir."},
};

class DatabaseErrorTexts : public ::testing::TestWithParam<TextCase>
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        // Pointing the program folder into the per-test directory means each test's Error.Log
        // writes land there and are separate from other tests.
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("program")));
    }

    // Every "Error.Log" below the program's folder, joined.
    QString ErrorLog() const
    {
        // Subdirectories are searched, so the log is found wherever it sits below the program
        // folder.
        QString text;
        QDirIterator files(m_dir.path(), {QStringLiteral("Error.Log")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            text += QString::fromLocal8Bit(testsupport::ReadFileBytes(files.next()));
        return text;
    }

    QTemporaryDir m_dir;
    TOyGenelCmp m_genel;
};

TEST_P(DatabaseErrorTexts, APersonReadsTurkishAndTheEngineTextIsKept)
{
    const TextCase &c = GetParam();
    const EDatabaseError error = c.failure();
    const QString english = QString::fromUtf16(c.english), turkish = QString::fromUtf16(c.turkish);
    EXPECT_TRUE(error.message().contains(english)) << error.message().toStdString();
    EXPECT_EQ(m_genel.UserErrorText(error), turkish);
    EXPECT_TRUE(ErrorLog().contains(english)) << "the engine's text goes to Error.Log";
    EXPECT_FALSE(ErrorLog().contains(turkish));
    // HataMesajBul's table reads the engine's text; its generic explanation shows the
    // Turkish one.
    const QString explained = m_genel.HataMesajBul(nullptr, error);
    // The read-only text matches the no-edit row; every other case falls to the fallback followed
    // by the Turkish text.
    if (error.message().toUpper().contains(QLatin1String("MODIFY A READ-ONLY DATASET")))
        EXPECT_TRUE(explained.startsWith(QString::fromUtf16(kNoEdit))) << explained.toStdString();
    else
        EXPECT_EQ(explained, QString::fromUtf16(kGeneric) + QStringLiteral("\r\n") + turkish);
    // The message and what() carry the same text, so both string forms give the same explanation.
    EXPECT_EQ(m_genel.HataMesajBul(nullptr, error.message()),
              m_genel.HataMesajBul(nullptr, QString::fromUtf8(error.what())));
}

INSTANTIATE_TEST_SUITE_P(Failures, DatabaseErrorTexts, ::testing::ValuesIn(kTextCases),
                         [](const auto &info) { return std::string(info.param.what); });

// HataMesajBul's rows 8 to 10 still receive the dataset texts they recognise.
TEST(DatabaseErrorTexts, HataMesajBulRowsMatchTheEnglishTexts)
{
    testsupport::Application();
    TOyGenelCmp genel;
    const struct
    {
        const char *message;
        const char16_t *begins;
    } rows[] = {
        {"Cannot insert into dataset", kNoInsert},
        {"Cannot update", kNoEdit},
        {"Query1: Cannot modify a read-only dataset", kNoEdit},
        {"Cannot delete from dataset", kNoDelete},
    };
    for (const auto &row : rows) {
        // The user text here differs from the English message, yet each row still matches, which
        // shows the match is made on the English message. The "Query1:" prefix shows a match does
        // not need to start at the beginning.
        const EDatabaseError error(QString::fromUtf8(row.message), QStringLiteral("Türkçe metin"), {});
        EXPECT_TRUE(genel.HataMesajBul(nullptr, error).startsWith(QString::fromUtf16(row.begins))) << row.message;
    }
}

// A language file translates the Turkish text; its markers take the values.
TEST(DatabaseErrorTexts, TheLanguageFileTranslatesThem)
{
    testsupport::Application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program")));
    const QString file = dir.filePath(QStringLiteral("english.lng"));
    ASSERT_TRUE(testsupport::WriteFileBytes(
        file, QStringLiteral("\r\n^T%1^T alanının değeri çok uzun: en fazla %2 karakter girilebilir, %3 karakter "
                             "girildi.=The value of ^T%1^T is too long: %3 characters, at most %2\r\n")
                  .toUtf8()));
    TFileSearch search;
    search.SetFilename(file);
    TOyGenelCmp genel;
    genel.SetFileSearch(&search);
    const EDatabaseError error(QStringLiteral("Value of parameter KODU is too long: at most 20 characters, 25 given"),
                               QStringLiteral("'%1' alanının değeri çok uzun: en fazla %2 karakter girilebilir, %3 "
                                              "karakter girildi."),
                               {QStringLiteral("KODU"), QStringLiteral("20"), QStringLiteral("%2")});
    // Trace: %1 is KODU, %2 is 20 and %3 is the literal "%2", so "%3 characters, at most %2"
    // becomes "%2 characters, at most 20".
    EXPECT_EQ(genel.UserErrorText(error), QStringLiteral("The value of 'KODU' is too long: %2 characters, at most 20"))
        << "markers filled in one pass: a value holding %2 stays";
}

} // namespace texts
