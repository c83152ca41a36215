#include "NeutralCLocale.h"

#include "FbClient.h"
#include "SqlConnection.h"

#include "FirebirdTestSupport.h"
#include "LocaleTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <cctype>
#include <clocale>
#include <cstring>
#include <string>

using namespace platform;

namespace {

// The process's C locale as one category reports it.
std::string Category(int category)
{
    const char *name = std::setlocale(category, nullptr);
    return name ? name : "";
}

// Sets the process's whole C locale, as Qt's application object does from LANG/LC_ALL,
// and puts the previous one back at the end of the test.
class ProcessLocale
{
public:
    explicit ProcessLocale(const char *name) : m_previous(Category(LC_ALL))
    {
        m_set = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool Set() const { return m_set; }

private:
    std::string m_previous;
    bool m_set = false;
};

struct LocaleCase
{
    const char *what;
    const char *locale;
    bool changes;
    bool ctypeNeutralised;    // LC_CTYPE became C.UTF-8
    bool numericNeutralised;  // LC_NUMERIC became C
};

const LocaleCase kLocaleCases[] = {
    {"Turkish: i/I are not each other's case, decimal comma", "tr_TR.UTF-8", true, true, true},
    {"Azerbaijani: dotted and dotless i as in Turkish", "az_AZ.UTF-8", true, true, true},
    {"German: plain ASCII casing, decimal comma", "de_DE.UTF-8", true, false, true},
    {"English: nothing to change", "en_US.UTF-8", false, false, false},
    {"C.UTF-8: nothing to change", "C.UTF-8", false, false, false},
};

class NeutralCLocaleCases : public ::testing::TestWithParam<LocaleCase>
{
};

} // namespace

TEST_P(NeutralCLocaleCases, ChangesOnlyTheCategoriesThatBreakLibraries)
{
    const LocaleCase &c = GetParam();
    ProcessLocale locale(c.locale);
    if (!locale.Set())
        GTEST_SKIP() << c.locale << " is not installed (locales-all)";
    const std::string collate = Category(LC_COLLATE), messages = Category(LC_MESSAGES), time = Category(LC_TIME);
    const std::string ctype = Category(LC_CTYPE), numeric = Category(LC_NUMERIC);

    EXPECT_EQ(EnsureNeutralCLocale(), c.changes) << c.what;

    EXPECT_TRUE(testsupport::PlainAsciiCaseMapping()) << c.what;
    EXPECT_STREQ(std::localeconv()->decimal_point, ".") << c.what;
    EXPECT_EQ(Category(LC_CTYPE), c.ctypeNeutralised ? std::string("C.UTF-8") : ctype) << c.what;
    EXPECT_EQ(Category(LC_NUMERIC), c.numericNeutralised ? std::string("C") : numeric) << c.what;
    // What a person reads stays the user's.
    EXPECT_EQ(Category(LC_COLLATE), collate) << c.what;
    EXPECT_EQ(Category(LC_MESSAGES), messages) << c.what;
    EXPECT_EQ(Category(LC_TIME), time) << c.what;
    // A second call finds nothing left to do.
    EXPECT_FALSE(EnsureNeutralCLocale()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Locales, NeutralCLocaleCases, ::testing::ValuesIn(kLocaleCases));

// Qt reads the user's locale from the environment, not from the C library: numbers and
// Turkish casing for a person stay Turkish after the C locale was neutralised.
TEST(NeutralCLocale, KeepsWhatQtShowsAPerson)
{
    ProcessLocale locale("tr_TR.UTF-8");
    if (!locale.Set())
        GTEST_SKIP() << "tr_TR.UTF-8 is not installed (locales-all)";
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QString before = turkish.toString(21887.94, 'f', 2);
    EnsureNeutralCLocale();
    EXPECT_EQ(before, QStringLiteral("21.887,94"));
    EXPECT_EQ(turkish.toString(21887.94, 'f', 2), QStringLiteral("21.887,94"));
    EXPECT_EQ(turkish.toUpper(QStringLiteral("istanbul ılık")), QStringLiteral("İSTANBUL ILIK"));
    EXPECT_EQ(turkish.toLower(QStringLiteral("İZMİR IĞDIR")), QStringLiteral("izmir ığdır"));
    EXPECT_EQ(QString::fromLocal8Bit(QByteArray("Çağrı Şükrü")), QStringLiteral("Çağrı Şükrü"));
}

// A program under the Turkish locale that makes, fills and reads an embedded Firebird
// database: before the data layer neutralised the C locale the client refused its own
// plugins.conf ("illegal line <Module = $(dir_plugins)/udr_engine>").
TEST(NeutralCLocale, FirebirdWorksUnderTheTurkishLocaleWithTurkishPathsAndTexts)
{
    ProcessLocale locale("tr_TR.UTF-8");
    if (!locale.Set())
        GTEST_SKIP() << "tr_TR.UTF-8 is not installed (locales-all)";
    // The fixture is made by isql-fb and then read by this process, still Turkish.
    testsupport::FirebirdTestDatabase fixture;
    if (!fixture.Ok())
        FIREBIRD_FIXTURE_FAILED(fixture.Error());
    ASSERT_FALSE(testsupport::PlainAsciiCaseMapping()) << "the test must start under the Turkish case mapping";

    TFbDatabase db;
    TFbTransaction transaction;
    transaction.SetDefaultDatabase(&db);
    TFbSQL sql;
    sql.SetDatabase(&db);
    db.SetDatabaseName(fixture.Path());
    db.SetParams(fixture.Params());
    ASSERT_NO_THROW(db.Open());
    transaction.StartTransaction();
    sql.SetSQL(QStringLiteral("SELECT ADI FROM CARI WHERE BLKODU = 1"));
    sql.ExecQuery();
    EXPECT_EQ(sql.Field(0).toString(), QStringLiteral("Şükrü Öğüt"));
    sql.Close();
    transaction.Commit();
    db.Close();

    // A database of our own below folders with Turkish letters.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/Şirket İşlemleri");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Çağrı ığdır.fdb");
    db.SetDatabaseName(path);
    ASSERT_NO_THROW(db.CreateDatabase());
    ASSERT_TRUE(QFile::exists(path));
    transaction.StartTransaction();
    sql.SetSQL(QStringLiteral("CREATE TABLE \"KİŞİ\" (ADI VARCHAR(40), NOTU VARCHAR(40), ORAN DOUBLE PRECISION)"));
    sql.ExecQuery();
    transaction.CommitRetaining();
    sql.SetSQL(QStringLiteral("INSERT INTO \"KİŞİ\" (ADI, NOTU, ORAN) VALUES (:ADI, 'ılık İzmir ŞEKER', :ORAN)"));
    sql.SetParam(QStringLiteral("adi"), QStringLiteral("İĞNE ığne Iı iİ"));
    sql.SetParam(QStringLiteral("oran"), 1.5);
    sql.ExecQuery();
    sql.SetSQL(QStringLiteral("SELECT ADI, NOTU, ORAN, CAST(ORAN AS VARCHAR(30)), UPPER(NOTU) FROM \"KİŞİ\" "
                              "WHERE ADI = :ADI"));
    sql.SetParam(QStringLiteral("ADI"), QStringLiteral("İĞNE ığne Iı iİ"));
    sql.ExecQuery();
    ASSERT_FALSE(sql.Eof());
    EXPECT_EQ(sql.Field(0).toString(), QStringLiteral("İĞNE ığne Iı iİ"));
    EXPECT_EQ(sql.Field(1).toString(), QStringLiteral("ılık İzmir ŞEKER"));
    EXPECT_DOUBLE_EQ(sql.Field(2).toDouble(), 1.5);
    // The engine writes a double with the SQL point, not the Turkish comma.
    EXPECT_TRUE(sql.Field(3).toString().startsWith(QStringLiteral("1.5"))) << sql.Field(3).toString().toStdString();
    // Firebird's own casing of the column's character set, the same under any locale.
    EXPECT_EQ(sql.Field(4).toString(), QStringLiteral("ILIK İZMIR ŞEKER"));
    sql.Close();
    transaction.Commit();
    db.DropDatabase();
    EXPECT_TRUE(testsupport::PlainAsciiCaseMapping());
}

// SQLite (and the ODBC road, which shares the opening) under the Turkish locale: a file
// with Turkish letters, Turkish text in SQL, parameters and results.
TEST(NeutralCLocale, SqliteWorksUnderTheTurkishLocaleWithTurkishPathsAndTexts)
{
    ProcessLocale locale("tr_TR.UTF-8");
    if (!locale.Set())
        GTEST_SKIP() << "tr_TR.UTF-8 is not installed (locales-all)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/Öğrenci Şube.sqlite");
    TADConnection connection;
    connection.SetParams({QStringLiteral("DriverId=SQLite"), QStringLiteral("Database=") + path});
    ASSERT_NO_THROW(connection.Open());
    EXPECT_TRUE(testsupport::PlainAsciiCaseMapping());
    connection.ExecSQL(QStringLiteral("CREATE TABLE ÖĞRENCİ (ADI TEXT, ORAN REAL)"));
    connection.ExecSQL(QStringLiteral("INSERT INTO ÖĞRENCİ VALUES (:ADI, 2.25)"), {QStringLiteral("Işıl İnci")});
    EXPECT_EQ(connection.ExecSQLScalar(QStringLiteral("SELECT ADI FROM ÖĞRENCİ WHERE ADI = :A"),
                                       {QStringLiteral("Işıl İnci")})
                  .toString(),
              QStringLiteral("Işıl İnci"));
    EXPECT_EQ(connection.ExecSQLScalar(QStringLiteral("SELECT CAST(ORAN AS TEXT) FROM ÖĞRENCİ")).toString(),
              QStringLiteral("2.25"));
    connection.Close();
    EXPECT_TRUE(QFile::exists(path));
}
