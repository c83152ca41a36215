/*
 * Tests DosyaSayisiAl, which counts the rows of DOSYA whose BAGKODU equals a given code, on a
 * Firebird database built once for all cases. The cases are two matches, no match, a code
 * containing a quote, and text that would match every row if pasted unescaped into the condition,
 * which must count zero.
 */
#include "OyDBDosya.h"

#include "AppTestSupport.h"
#include "FirebirdTestSupport.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct CountCase
{
    const char *what;
    const char16_t *bagKodu;
    int files;
};

std::ostream &operator<<(std::ostream &os, const CountCase &c) { return os << c.what; }

const CountCase kCounts[] = {
    {"two_files", u"C001", 2},
    {"none", u"C002", 0},
    {"quote_in_the_code", u"O'X", 1},
    {"text_that_would_widen_the_condition", u"X' OR '1'='1", 0},
};

class DosyaSayisiAlTest : public testing::TestWithParam<CountCase>
{
};

TEST_P(DosyaSayisiAlTest, CountsTheFilesOfOneRecord)
{
    testsupport::Application();
    // Static, so the database is created once and shared by every parameter.
    static testsupport::FirebirdTestDatabase db(
        {QStringLiteral("CREATE TABLE DOSYA (ID INTEGER NOT NULL PRIMARY KEY, BAGKODU VARCHAR(40));\n"
                        "INSERT INTO DOSYA VALUES (1, 'C001');\nINSERT INTO DOSYA VALUES (2, 'C001');\n"
                        "INSERT INTO DOSYA VALUES (3, 'O''X');\nINSERT INTO DOSYA VALUES (4, 'C003');")});
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    TADConnection connection;
    connection.SetParams(db.EngineParams());
    EXPECT_EQ(DosyaSayisiAl(&connection, QString::fromUtf16(GetParam().bagKodu)), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(Codes, DosyaSayisiAlTest, testing::ValuesIn(kCounts),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(DosyaSayisiAlErrors, WithoutAConnectionItRaises)
{
    // A null connection raises EDatabaseError instead of giving a count.
    EXPECT_THROW(DosyaSayisiAl(nullptr, QStringLiteral("C001")), EDatabaseError);
}

} // namespace
