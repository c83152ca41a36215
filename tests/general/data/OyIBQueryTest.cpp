/*
 * Tests the IB query component on Firebird. Before opening, it must strip the marker blocks #001
 * to #004 from the SQL text, leave #005 in place, keep markers inside parameter values, and echo
 * the text and values into a UTF-8 file. IBQueryTest opens the fixture database with its default
 * transaction and attaches the query. It also points OySqlEcho at a temporary folder and clears it
 * in TearDown.
 */
#include "OyIBQuery.h"

#include "AppTestSupport.h"
#include "FirebirdQueryTestSupport.h"
#include "OyAdQuery.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace platform;
using testsupport::FirebirdTestDatabase;

namespace {

class IBQueryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        if (!db.Ok())
            FIREBIRD_FIXTURE_FAILED(db.Error());
        testsupport::OpenWithDefaultTransaction(db, database, transaction);
        query.SetDatabase(&database);
        OySqlEcho::SetFolder(folder.path());
    }
    void TearDown() override { OySqlEcho::SetFolder(QString()); }

    FirebirdTestDatabase db;
    TFbDatabase database;
    TFbTransaction transaction;
    TOyIBQuery query;
    QTemporaryDir folder;
};

struct CleaningCase
{
    const char *what;
    const char16_t *sql;
    int rows;
};

std::ostream &operator<<(std::ostream &os, const CleaningCase &c) { return os << c.what; }

// Each rows value is what CARI returns once the blocks are gone; a block left in place would
// change the count, since AND 1=0 returns nothing.
const CleaningCase kCleaning[] = {
    {"block_removed_whole", u"SELECT KODU FROM CARI WHERE 1=1 #001 AND 1=0 #001", 3},
    {"each_kind", u"SELECT KODU FROM CARI WHERE 1=1 #002 AND 1=0#002 #003AND 1=0#003 #004 AND 1=0 #004", 3},
    {"two_blocks_of_one_kind", u"SELECT KODU FROM CARI WHERE BLKODU > 1 #001 AND 1=0 #001 #001 OR 1=1 #001", 2},
    {"lone_marker_ends", u"SELECT KODU FROM CARI WHERE BLKODU = 2 #004", 1},
    {"time_marker_stays_for_firebird", u"SELECT KODU FROM CARI WHERE BLKODU = 1 AND #005ZAMAN#005 IS NOT NULL", 1},
};

class CleaningTest : public IBQueryTest, public testing::WithParamInterface<CleaningCase>
{
};

TEST_P(CleaningTest, OpensWithTheMarkerBlocksCleanedOut)
{
    query.SetSQLText(QString::fromUtf16(GetParam().sql));
    // A #005 case is expected to fail at Open, so the row count and the check for leftover '#'
    // apply only to the other cases.
    if (QString::fromUtf16(GetParam().sql).contains(QLatin1String("#005")))
        // Firebird has no "#005": the Firebird-only query leaves it, and the server says so.
        EXPECT_THROW(query.Open(), EDatabaseError);
    else {
        query.Open();
        EXPECT_EQ(query.RecordCount(), GetParam().rows);
        // No '#' may remain in SQLText after opening, including from an unpaired marker such as
        // the lone #004.
        EXPECT_FALSE(query.SQLText().contains(u'#')) << query.SQLText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Markers, CleaningTest, testing::ValuesIn(kCleaning),
                         [](const auto &info) { return std::string(info.param.what); });

// Markers inside a bound value are data: the value comes back unchanged, although the same markers
// in the text would be stripped.
TEST_F(IBQueryTest, ParameterValuesKeepTheirMarkers)
{
    const QString stored = QStringLiteral("#001keep#001 #004");
    query.SetSQLText(QStringLiteral("SELECT CAST(:V AS VARCHAR(40)) AS V FROM RDB$DATABASE"));
    query.ParamByName(QStringLiteral("V")).SetAsString(stored);
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("V"))->AsString(), stored);
}

TEST_F(IBQueryTest, EchoesTextAndValuesAsUtf8WithByteOrderMark)
{
    {
        // An empty sqldebug.txt is enough to turn echoing on.
        QFile sw(folder.filePath("sqldebug.txt"));
        ASSERT_TRUE(sw.open(QIODevice::WriteOnly));
    }
    query.SetSQLText(QStringLiteral("SELECT KODU FROM CARI\nWHERE ADI <> :ADI #001 AND 1=0 #001"));
    query.ParamByName(QStringLiteral("ADI")).SetAsString(QStringLiteral("Öğüt"));
    query.Open();
    QFile echo(folder.filePath("sqlquery.txt"));
    ASSERT_TRUE(echo.open(QIODevice::ReadOnly));
    const QByteArray bytes = echo.readAll();
    // The file begins with the UTF-8 byte order mark, which is skipped before decoding.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u'\n', Qt::SkipEmptyParts);
    // The echo holds the cleaned text with the :ADI placeholder still in it, then a //Parameters
    // line, then each value on its own line.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("SELECT KODU FROM CARI"), QStringLiteral("WHERE ADI <> :ADI "),
                                  QStringLiteral("//Parameters"), QStringLiteral("Öğüt")}));
}

} // namespace
