/*
 * Checks the filter controls, which turn typed text, dates, times, numbers or a combo's choice
 * into an SQL condition beginning " AND ", and into a criterion object through GetFilterCodeEx.
 * Most case tables are checked twice. A parameterized test compares the written condition with the
 * expected text, and a FirebirdOracle test appends each condition to a SELECT over the fixture
 * table and compares the ids it returns. The Firebird tests are skipped when FilterDatabase
 * reports a reason. DatabaseType 1 selects the SQL Server form of a condition; only DatabaseType 0
 * cases go to Firebird.
 */
#include "OyFiltreEdit.h"

#include "AppTestSupport.h"
#include "ControlsTestSupport.h"
#include "FirebirdTestSupport.h"
#include "OyAdQuery.h"
#include "OyAdQueryDialect.h"
#include "SerialDate.h"
#include "OyCustomDialogsU.h"
#include "SqlConnection.h"
#include "TypedAmountTestSupport.h"

#include <QClipboard>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Ids = std::vector<int>;
// All six fixture rows, the ids expected when a condition adds nothing.
const Ids kAll{1, 2, 3, 4, 5, 6};

// The embedded Firebird fixture with the small filter table (tests/controls/data).
class FilterDatabase
{
public:
    // A function-local static, so the database is created once, on first use, and shared by all
    // the Firebird tests of the run.
    static FilterDatabase &Instance()
    {
        static FilterDatabase db;
        return db;
    }
    // Empty when the database can be used; otherwise the reason Firebird is missing or the error
    // from creating the database.
    QString Missing() const
    {
        if (!testsupport::FirebirdMissing().isEmpty())
            return testsupport::FirebirdMissing();
        return m_database->Ok() ? QString() : m_database->Error();
    }
    // The ids the condition selects, through the family's query (which rewrites the
    // markers for Firebird); no value when the database refused the statement.
    std::optional<Ids> Select(const QString &condition)
    {
        TOyAdQuery query;
        query.SetConnection(&m_connection);
        // The condition follows "WHERE 1=1", so a text starting with " AND" fits; ORDER BY ID
        // returns the ids ascending, as the case tables list them.
        query.SetSQLText(QStringLiteral("SELECT ID FROM FLT WHERE 1=1") + condition + QStringLiteral(" ORDER BY ID"));
        try {
            query.Open();
        } catch (const platform::EDatabaseError &) {
            return std::nullopt;
        }
        Ids ids;
        for (; !query.Eof(); query.Next())
            ids.push_back(query.Fields()[0]->AsInteger());
        return ids;
    }

private:
    FilterDatabase()
    {
        testsupport::Application();
        const QString script = QStringLiteral(NUVATO_TESTS_DIR "/controls/data/FilterFixture.sql");
        QFile file(script);
        file.open(QIODevice::ReadOnly);
        // The fixture script's text is the one statement list given to the test database.
        m_database = std::make_unique<testsupport::FirebirdTestDatabase>(QStringList{QString::fromUtf8(file.readAll())});
        // The connection is opened only for a working database; otherwise Missing reports the
        // error.
        if (m_database->Ok()) {
            m_connection.SetDriverName(QStringLiteral("IB"));
            m_connection.SetParams(m_database->EngineParams());
            m_connection.Open();
        }
    }
    std::unique_ptr<testsupport::FirebirdTestDatabase> m_database;
    platform::TADConnection m_connection;
};

// Each condition appended to a SELECT over the fixture table: the rows it selects.
// One database per test program run, so the conditions of a table run in one test.
#define SKIP_WITHOUT_FIREBIRD()                                                         \
    if (!FilterDatabase::Instance().Missing().isEmpty())                               \
        GTEST_SKIP() << FilterDatabase::Instance().Missing().toStdString()

// Presence is asserted first, so *got is dereferenced only when both sides hold ids; nullopt on
// both sides means the statement was expected to be refused.
void ExpectSelects(const QString &condition, const std::optional<Ids> &ids)
{
    const std::optional<Ids> got = FilterDatabase::Instance().Select(condition);
    ASSERT_EQ(got.has_value(), ids.has_value()) << condition.toStdString();
    if (ids)
        EXPECT_EQ(*got, *ids) << condition.toStdString();
}

// The serial day of a date, as the date filter takes it.
double Day(int y, int m, int d)
{
    return platform::SerialDate::FromDate(QDate(y, m, d));
}

// The day fraction of a clock time, as the time filters take it.
double Clock(int h, int m, int s)
{
    return platform::SerialDate::FromTime(QTime(h, m, s));
}

// --- the text filter ------------------------------------------------------------------

struct TextCase
{
    const char *name;
    TFilterType type;
    TOyFFieldType fieldType;
    TOYFSQLUpperType upper;
    const char16_t *field;
    const char16_t *text;
    const char16_t *firebird;  // the condition as the control writes it
    std::optional<Ids> ids;    // what it selects on Firebird; none: refused there
};

// With sutVTSART each comparison ends in a blank, while sutYok and sutVT end at the closing quote.
// Apostrophes are doubled, several values are joined by OR (by AND for not-equal), and a prefix
// match carries the "#004 #004" block. Integer fields are unquoted only for numeric values.
const TextCase kTextCases[] = {
    {"equal", ftEsit, FtString, sutVTSART, u"AD", u"ab", u" AND AD='ab' ", Ids{1}},
    {"equal_two_values_or", ftEsit, FtString, sutVTSART, u"AD", u"ab, cd", u" AND (AD='ab'  OR AD='cd' )", Ids{1, 2}},
    {"apostrophe_doubled", ftEsit, FtString, sutVTSART, u"AD", u"O'Brien", u" AND AD='O''Brien' ", Ids{3}},
    {"injection_stays_a_value", ftEsit, FtString, sutVTSART, u"AD", u"x' OR '1'='1", u" AND AD='x'' OR ''1''=''1' ",
     Ids{}},
    {"placeholder_in_value_placed_once", ftEsit, FtString, sutYok, u"AD", u"[|v4|][|v1|]",
     u" AND AD='[|v4|][|v1|]'", Ids{}},
    {"no_blank_without_upper", ftEsit, FtString, sutYok, u"AD", u"ab", u" AND AD='ab'", Ids{1}},
    {"no_blank_with_vt", ftEsit, FtString, sutVT, u"AD", u"ab", u" AND AD='ab'", Ids{1}},
    {"less", ftKucuk, FtString, sutVTSART, u"AD", u"b", u" AND AD<'b' ", Ids{1, 3, 4, 6}},
    {"not_equal_joined_by_and", ftEsitDegil, FtString, sutVTSART, u"AD", u"ab,cd",
     u" AND (AD<>'ab'  AND AD<>'cd' )", Ids{3, 4, 6}},
    {"starts_with", ftLike1, FtString, sutVTSART, u"AD", u"ab", u" AND AD LIKE 'ab%#004 #004' ", Ids{1, 4}},
    {"does_not_start_with", ftNotLike1, FtString, sutVTSART, u"AD", u"ab",
     u" AND (AD NOT STARTING WITH 'ab#004 #004'  OR AD IS NULL)", Ids{2, 3, 5, 6}},
    {"contains_two_values", ftLike2, FtString, sutVTSART, u"AD", u"ab,cd",
     u" AND (AD LIKE '%ab%'  OR AD LIKE '%cd%' )", Ids{1, 2, 4}},
    {"contains_apostrophe", ftLike2, FtString, sutYok, u"AD", u"'B", u" AND AD LIKE '%''B%'", Ids{3}},
    {"contains_neither", ftNotLike2, FtString, sutVTSART, u"AD", u"a,c",
     u" AND ((AD NOT LIKE '%a%'  OR AD IS NULL) AND (AD NOT LIKE '%c%'  OR AD IS NULL))", Ids{3, 5, 6}},
    {"is_null_without_text", ftIsNull, FtString, sutVTSART, u"AD", u"", u" AND AD IS NULL", Ids{5}},
    {"is_not_null", ftIsNotNull, FtString, sutVTSART, u"AD", u"whatever", u" AND AD IS NOT NULL",
     Ids{1, 2, 3, 4, 6}},
    {"empty", ftEmpty, FtString, sutVTSART, u"AD", u"", u" AND COALESCE(AD,'') = ''", Ids{5, 6}},
    {"blank_values_skipped", ftEsit, FtString, sutYok, u"AD", u", ab,, cd ", u" AND (AD='ab' OR AD='cd')", Ids{1, 2}},
    {"sql_code_without_template_adds_nothing", ftSQLCode, FtString, sutVTSART, u"AD", u"ab, cd", u"", kAll},
    {"nothing_entered", ftEsit, FtString, sutVTSART, u"AD", u"  ", u"", kAll},
    {"blank_field", ftEsit, FtString, sutVTSART, u" ", u"ab", u"", kAll},
    {"integer_equal", ftEsit, ftInteger, sutVTSART, u"NUM", u"12", u" AND NUM=12", Ids{2}},
    {"integer_signed", ftEsit, ftInteger, sutVTSART, u"NUM", u"-5", u" AND NUM=-5", Ids{4}},
    {"integer_two_values", ftBuyukEsit, ftInteger, sutVTSART, u"NUM", u"123,12", u" AND (NUM>=123 OR NUM>=12)",
     Ids{2, 3}},
    {"integer_text_quoted", ftEsit, ftInteger, sutVTSART, u"NUM", u"1 OR 1=1", u" AND NUM='1 OR 1=1'", std::nullopt},
    {"integer_starts_with", ftLike1, ftInteger, sutVTSART, u"NUM", u"12", u" AND NUM LIKE '12%'", Ids{2, 3}},
    {"integer_contains", ftLike2, ftInteger, sutVTSART, u"NUM", u"2", u" AND NUM LIKE '%2%'", Ids{2, 3}},
    {"integer_sql_code_adds_nothing", ftSQLCode, ftInteger, sutVTSART, u"NUM", u"12", u"", kAll},
};

class TextFilter : public ::testing::TestWithParam<TextCase>
{
protected:
    void SetUp() override { testsupport::Application(); }
};

// A fresh edit per case. The empty first argument keeps F_FieldName, and the empty group is
// answered because no F_FiltreGrubu is set.
QString TextCondition(const TextCase &c)
{
    TOyFiltreEdit edit;
    edit.F_FieldName = QString::fromUtf16(c.field);
    edit.F_FilterType = c.type;
    edit.F_FieldType = c.fieldType;
    edit.F_UpperType = c.upper;
    edit.SetText(QString::fromUtf16(c.text));
    return edit.GetFilterCode(QString(), QString());
}

TEST_P(TextFilter, WritesTheCondition)
{
    EXPECT_EQ(TextCondition(GetParam()), QString::fromUtf16(GetParam().firebird));
}

TEST(FirebirdOracle, TextConditionsSelectTheirRows)
{
    testsupport::Application();
    SKIP_WITHOUT_FIREBIRD();
    // Every case runs inside this one test against the shared database; SCOPED_TRACE names the
    // failing case.
    for (const TextCase &c : kTextCases) {
        SCOPED_TRACE(c.name);
        ExpectSelects(TextCondition(c), c.ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFilter, ::testing::ValuesIn(kTextCases),
                         [](const auto &info) { return std::string(info.param.name); });

// On SQL Server the query rewrites the "#004" block into the wildcard.
TEST(TextFilterSqlServer, PrefixMatchCarriesTheWildcardAfterRewriting)
{
    testsupport::Application();
    TOyFiltreEdit edit;
    edit.F_FieldName = QStringLiteral("AD");
    edit.F_FilterType = ftLike1;
    // DatabaseType 1 still writes the "#004 #004" block; QueryOpenSQL for MSSQL turns it into the
    // second '%', giving "O''B%%".
    edit.DatabaseType = 1;
    edit.SetText(QStringLiteral("O'B"));
    const QString condition = edit.GetFilterCode(QString(), QString());
    EXPECT_EQ(condition, QStringLiteral(" AND AD LIKE 'O''B%#004 #004' "));
    EXPECT_EQ(OyAdQueryDialect::QueryOpenSQL(QStringLiteral("MSSQL"), condition, false),
              QStringLiteral(" AND AD LIKE 'O''B%%' "));
}

TEST(TextFilterSqlServer, CharacterGroupsBecomeClassesOnlyThere)
{
    testsupport::Application();
    // Both are global lists, so they are cleared at the end to keep other tests unaffected.
    FilterCharGroups() = {QStringLiteral("i,ı,İ,I")};
    FilterWildcardChars() = {QStringLiteral("?")};
    TOyFiltreEdit edit;
    edit.F_FieldName = QStringLiteral("AD");
    edit.F_FilterType = ftLike2;
    edit.F_UpperType = sutYok;
    edit.SetText(QStringLiteral("kı?"));
    edit.DatabaseType = 1;
    // Under DatabaseType 1 "ı" becomes the bracket class of its group; under both types "?"
    // becomes '_'.
    EXPECT_EQ(edit.GetFilterCode(QString(), QString()), QStringLiteral(" AND AD LIKE '%k[i,ı,İ,I]_%'"));
    edit.DatabaseType = 0;
    EXPECT_EQ(edit.GetFilterCode(QString(), QString()), QStringLiteral(" AND AD LIKE '%kı_%'"));
    FilterCharGroups().clear();
    FilterWildcardChars().clear();
}

struct SqlCodeCase
{
    const char *name;
    const char16_t *templ;
    const char16_t *text;
    const char16_t *condition;
    const char16_t *criterion;  // the single value of the afcoSQLCode criterion
    std::optional<Ids> ids;
};

// In the condition %c becomes " COLLATE UNICODE_CI" and %V or %v the value with apostrophes
// doubled. The criterion keeps %c and holds the value lowercased. A value holding "%c%v" is not
// expanded again.
const SqlCodeCase kSqlCodeCases[] = {
    {"value_and_collate", u"AND AD%c = '%V'", u"Ab", u" AND AD COLLATE UNICODE_CI = 'Ab'", u"AND AD%c = 'ab'",
     Ids{1}},
    {"apostrophe_doubled", u"AND AD = '%v'", u"O'Brien", u" AND AD = 'O''Brien'", u"AND AD = 'o''brien'", Ids{3}},
    {"placed_once", u"AND AD = '%v'", u"%c%v", u" AND AD = '%c%v'", u"AND AD = '%c%v'", Ids{}},
};

class SqlCodeFilter : public ::testing::TestWithParam<SqlCodeCase>
{
protected:
    void SetUp() override { testsupport::Application(); }
};

TEST_P(SqlCodeFilter, FillsTheTemplate)
{
    const SqlCodeCase &c = GetParam();
    TOyFiltreEdit edit;
    edit.F_FieldName = QStringLiteral("AD");
    edit.F_SQLCode = QString::fromUtf16(c.templ);
    edit.F_Collate = QStringLiteral("UNICODE_CI");
    edit.SetText(QString::fromUtf16(c.text));
    const QString condition = edit.GetFilterCode(QString(), QString());
    // The condition is the filled template after a leading blank.
    EXPECT_EQ(condition, QString::fromUtf16(c.condition));
    const auto criterion = edit.GetFilterCodeEx(QString(), QString());
    ASSERT_TRUE(criterion);
    EXPECT_EQ(criterion->CompOperator, afcoSQLCode);
    EXPECT_EQ(criterion->Values, QStringList{QString::fromUtf16(c.criterion)});
}

TEST(FirebirdOracle, TemplateConditionsSelectTheirRows)
{
    testsupport::Application();
    SKIP_WITHOUT_FIREBIRD();
    for (const SqlCodeCase &c : kSqlCodeCases) {
        SCOPED_TRACE(c.name);
        TOyFiltreEdit edit;
        // No F_FieldName is set; the template alone names the column.
        edit.F_SQLCode = QString::fromUtf16(c.templ);
        edit.F_Collate = QStringLiteral("UNICODE_CI");
        edit.SetText(QString::fromUtf16(c.text));
        ExpectSelects(edit.GetFilterCode(QString(), QString()), c.ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SqlCodeFilter, ::testing::ValuesIn(kSqlCodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- criteria -------------------------------------------------------------------------

struct CriteriaCase
{
    const char *name;
    TFilterType type;
    const char16_t *text;
    bool made;
    TOyFilterServiceCompOperator op;
    QStringList values;
};

// Criterion values are split at commas and empty pieces dropped, but blanks are kept. IsNull
// carries no values. Empty with no text, or text of only blanks and commas, gives no criterion.
const CriteriaCase kCriteriaCases[] = {
    {"values_untrimmed", ftEsit, u", a,,b ", true, afcoEqual, {QStringLiteral(" a"), QStringLiteral("b ")}},
    {"line_breaks_split", ftLike2, u"a\nb", true, afcoLike2, {QStringLiteral("a"), QStringLiteral("b")}},
    {"not_like2", ftNotLike2, u"x", true, afcoNotLike2, {QStringLiteral("x")}},
    {"is_null_keeps_no_value", ftIsNull, u"a,b", true, afcoIsNull, {}},
    {"is_not_null_without_text", ftIsNotNull, u"", true, afcoIsNotNull, {}},
    {"empty_without_text_gives_none", ftEmpty, u"", false, afcoEmpty, {}},
    {"blank_gives_none", ftEsit, u" , ", false, afcoEqual, {}},
};

class Criteria : public ::testing::TestWithParam<CriteriaCase>
{
protected:
    void SetUp() override { testsupport::Application(); }
};

TEST_P(Criteria, OfTheTextFilter)
{
    const CriteriaCase &c = GetParam();
    TOyFiltreEdit edit;
    edit.F_FieldName = QStringLiteral("AD");
    edit.F_FilterType = c.type;
    // Commas stand in for line breaks in the typed text.
    edit.SetText(QString::fromUtf16(c.text).replace(u'\n', QStringLiteral(",")));
    // Line breaks cannot be typed into the edit: the builder is asked directly for them.
    const auto criterion = QString::fromUtf16(c.text).contains(u'\n')
                               ? BuildFilterCriteria(QStringLiteral("AD"), QString::fromUtf16(c.text), QStringLiteral(","), c.type)
                               : edit.GetFilterCodeEx(QString(), QString());
    // Whether a criterion is made must match the case before its parts are compared.
    ASSERT_EQ(bool(criterion), c.made);
    if (!criterion)
        return;
    EXPECT_EQ(criterion->FieldName, QStringLiteral("AD"));
    EXPECT_EQ(criterion->CompOperator, c.op);
    EXPECT_EQ(criterion->Values, c.values);
}

INSTANTIATE_TEST_SUITE_P(Cases, Criteria, ::testing::ValuesIn(kCriteriaCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- date, time and number filters --------------------------------------------------------

struct DateCase
{
    const char *name;
    TDateFilterType type;
    TFiltreDateType fieldType;
    int databaseType;
    double date;
    double time;  // of a linked time filter; 1.0: none linked
    const char16_t *condition;
    std::optional<Ids> ids;  // on Firebird only
};

// Dates are written as day.Mon.year. Without a time, a timestamp column is compared by day through
// CAST. With a linked time, the full timestamp is compared, with dots on Firebird and colons on
// SQL Server. Date 0 writes nothing. Empty is IS NULL on Firebird and a COALESCE on SQL Server.
const DateCase kDateCases[] = {
    {"day_equal", dftEsit, dtTimeStamp, 0, Day(2024, 1, 5), 1.0,
     u" AND CAST(CAST(TARIH AS DATE) AS TIMESTAMP)='5.Jan.2024'", Ids{1, 2}},
    {"day_before", dftKucuk, dtTimeStamp, 0, Day(2024, 1, 5), 1.0,
     u" AND CAST(CAST(TARIH AS DATE) AS TIMESTAMP)<'5.Jan.2024'", Ids{5, 6}},
    {"with_time", dftEsit, dtTimeStamp, 0, Day(2024, 1, 5), Clock(13, 5, 0), u" AND TARIH ='5.Jan.2024 13.5.0'",
     Ids{1}},
    {"with_time_after", dftBuyukEsit, dtTimeStamp, 0, Day(2024, 1, 5), Clock(13, 5, 0),
     u" AND TARIH >='5.Jan.2024 13.5.0'", Ids{1, 3}},
    {"date_column", dftEsit, dtDateOrTime, 0, Day(2024, 1, 6), 1.0, u" AND TARIH='6.Jan.2024'", Ids{}},
    {"null", dftIsNull, dtTimeStamp, 0, 0, 1.0, u" AND CAST(CAST(TARIH AS DATE) AS TIMESTAMP) IS NULL", Ids{4}},
    {"not_null", dftIsNotNull, dtDateOrTime, 0, 0, 1.0, u" AND TARIH IS NOT NULL", Ids{1, 2, 3, 5, 6}},
    {"empty_is_null_on_firebird", dftEmpty, dtTimeStamp, 0, 0, 1.0,
     u" AND CAST(CAST(TARIH AS DATE) AS TIMESTAMP) IS NULL", Ids{4}},
    {"no_date_nothing", dftEsit, dtTimeStamp, 0, 0, 1.0, u"", kAll},
    {"server_day", dftEsit, dtTimeStamp, 1, Day(2024, 1, 5), 1.0,
     u" AND DATEADD(DAY,DATEDIFF(DAY,0,TARIH),0)='5.Jan.2024'", std::nullopt},
    {"server_with_time", dftEsit, dtTimeStamp, 1, Day(2024, 1, 5), Clock(13, 5, 0),
     u" AND TARIH ='5.Jan.2024 13:5:0'", std::nullopt},
    {"server_empty_keeps_coalesce", dftEmpty, dtTimeStamp, 1, 0, 1.0,
     u" AND COALESCE(DATEADD(DAY,DATEDIFF(DAY,0,TARIH),0),0)=0", std::nullopt},
};

class DateFilter : public ::testing::TestWithParam<DateCase>
{
protected:
    void SetUp() override { testsupport::Application(); }
};

// The date filter's condition, with a linked time filter when the case has a time.
QString DateCondition(const DateCase &c, QString *linkedTimeAnswer = nullptr)
{
    TOyFiltreDateEdit date;
    TOyFiltreTimeEdit time;
    date.F_FieldName = QStringLiteral("TARIH");
    date.F_FilterType = c.type;
    date.F_FieldType = c.fieldType;
    date.DatabaseType = qint16(c.databaseType);
    date.SetDate(c.date);
    // Only a case with a time links a time filter, in both directions, on the same column.
    if (c.time != 1.0) {
        time.SetTime(c.time);
        date.SetF_OyFltTimeEdit(&time);
        time.SetF_OyFltDateEdit(&date);
        time.F_FieldName = QStringLiteral("TARIH");
        if (linkedTimeAnswer)
            *linkedTimeAnswer = time.GetFilterCode(QString(), QString());
    }
    return date.GetFilterCode(QString(), QString());
}

TEST_P(DateFilter, WritesTheCondition)
{
    QString timeAnswer;
    EXPECT_EQ(DateCondition(GetParam(), &timeAnswer), QString::fromUtf16(GetParam().condition));
    // The linked time filter writes nothing; its time is already in the date filter's condition.
    EXPECT_EQ(timeAnswer, QString()) << "the date filter answers for both";
}

TEST(FirebirdOracle, DateConditionsSelectTheirRows)
{
    testsupport::Application();
    SKIP_WITHOUT_FIREBIRD();
    for (const DateCase &c : kDateCases) {
        // Cases in the SQL Server form are skipped, since the database is Firebird.
        if (c.databaseType != 0)
            continue;
        SCOPED_TRACE(c.name);
        ExpectSelects(DateCondition(c), c.ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DateFilter, ::testing::ValuesIn(kDateCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct TimeCase
{
    const char *name;
    TDateFilterType type;
    const char16_t *field;
    int databaseType;
    double time;
    const char16_t *condition;
    std::optional<Ids> ids;
};

const TimeCase kTimeCases[] = {
    {"equal", dftEsit, u"TARIH", 0, Clock(13, 5, 0), u" AND #005TARIH#005='13.5.0'", Ids{1, 3, 6}},
    {"before", dftKucuk, u"TARIH", 0, Clock(13, 5, 0), u" AND #005TARIH#005<'13.5.0'", Ids{2}},
    {"cast_not_wrapped", dftEsit, u"CAST(TARIH AS TIME)", 0, Clock(9, 0, 0), u" AND CAST(TARIH AS TIME)='9.0.0'",
     Ids{2}},
    {"empty_time_nothing", dftEsit, u"TARIH", 0, 1.0, u"", kAll},
    {"empty_is_null_on_firebird", dftEmpty, u"TARIH", 0, 1.0, u" AND #005TARIH#005 IS NULL", Ids{4}},
    {"server_colons", dftEsit, u"TARIH", 1, Clock(13, 5, 0), u" AND #005TARIH#005='13:5:0'", std::nullopt},
    {"server_empty_keeps_coalesce", dftEmpty, u"TARIH", 1, 1.0, u" AND COALESCE(#005TARIH#005,0)=0", std::nullopt},
};

class TimeFilter : public ::testing::TestWithParam<TimeCase>
{
protected:
    void SetUp() override { testsupport::Application(); }
};

// A time filter set up by the case.
struct TimeFilterOf
{
    TOyFiltreTimeEdit edit;
    explicit TimeFilterOf(const TimeCase &c)
    {
        // The seconds format, so a time such as 13:05:00 keeps its seconds.
        edit.SetTimeFormat(AtfSSDDSS);
        edit.F_FieldName = QString::fromUtf16(c.field);
        edit.F_FilterType = c.type;
        edit.DatabaseType = qint16(c.databaseType);
        edit.SetTime(c.time);
    }
};

TEST(FirebirdOracle, TimeConditionsSelectTheirRows)
{
    testsupport::Application();
    SKIP_WITHOUT_FIREBIRD();
    for (const TimeCase &c : kTimeCases) {
        if (c.databaseType != 0)
            continue;
        SCOPED_TRACE(c.name);
        TimeFilterOf f(c);
        ExpectSelects(f.edit.GetFilterCode(QString(), QString()), c.ids);
    }
}

TEST_P(TimeFilter, WritesTheConditionAndItsCriterion)
{
    const TimeCase &c = GetParam();
    TimeFilterOf f(c);
    TOyFiltreTimeEdit &edit = f.edit;
    const QString condition = edit.GetFilterCode(QString(), QString());
    EXPECT_EQ(condition, QString::fromUtf16(c.condition));
    const auto criterion = edit.GetFilterCodeEx(QString(), QString());
    // A criterion exists exactly when a condition is written.
    ASSERT_EQ(bool(criterion), !condition.isEmpty());
    if (criterion) {
        EXPECT_EQ(criterion->CompOperator, afcoSQLCode);
        // Its single value is the condition without its first four characters, " AND".
        EXPECT_EQ(criterion->Values, QStringList{condition.mid(4)});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeFilter, ::testing::ValuesIn(kTimeCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct NumberCase
{
    const char *name;
    TDateFilterType type;
    double value;
    const char16_t *condition;
    Ids ids;
};

// Zero writes nothing; other values are compared with a decimal point.
const NumberCase kNumberCases[] = {
    {"zero_nothing", dftEsit, 0, u"", kAll},
    {"less_negative", dftKucuk, -2.5, u" AND TUTAR<-2.5", Ids{3}},
    {"greater_or_equal", dftBuyukEsit, 1.5, u" AND TUTAR>=1.5", Ids{1, 5}},
    {"not_equal", dftEsitDegil, 7.25, u" AND TUTAR<>7.25", Ids{1, 2, 3, 6}},
    {"empty", dftEmpty, 0, u" AND COALESCE(TUTAR,0)=0", Ids{2, 4}},
};

class NumberFilter : public ::testing::TestWithParam<NumberCase>
{
protected:
    void SetUp() override { testsupport::Application(); }
};

QString NumberCondition(const NumberCase &c)
{
    TOyFiltreCalcEdit edit;
    // The Turkish locale uses a decimal comma, yet the condition uses a point, for example " AND
    // TUTAR<-2.5".
    edit.SetLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    edit.F_FieldName = QStringLiteral("TUTAR");
    edit.F_FilterType = c.type;
    edit.SetValue(c.value);
    return edit.GetFilterCode(QString(), QString());
}

TEST_P(NumberFilter, WritesWithAPointWhateverTheLocale)
{
    EXPECT_EQ(NumberCondition(GetParam()), QString::fromUtf16(GetParam().condition));
}

TEST(FirebirdOracle, NumberConditionsSelectTheirRows)
{
    testsupport::Application();
    SKIP_WITHOUT_FIREBIRD();
    for (const NumberCase &c : kNumberCases) {
        SCOPED_TRACE(c.name);
        ExpectSelects(NumberCondition(c), c.ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberFilter, ::testing::ValuesIn(kNumberCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Typed into the number filter, the process locale's decimal separator is taken and the
// other refused (the point under C, the comma under tr_TR); the condition is written
// with a point either way.
TEST(NumberFilterTyping, TakesTheLocalesDecimalSeparatorOnly)
{
    testsupport::Application();
    // Sets the default locale, which the default-constructed locale below takes and the edit reads
    // its separator from.
    QLocale::setDefault(QLocale::system()); // as every program's start does
    const QLocale locale;
    const QChar separator = locale.decimalPoint().front();
    const QChar other = separator == u'.' ? u',' : u'.';
    TOyFiltreCalcEdit edit;
    edit.F_FieldName = QStringLiteral("TUTAR");
    edit.F_FilterType = dftBuyukEsit;
    QTest::keyClicks(&edit, QStringLiteral("12") + separator + QStringLiteral("5"));
    EXPECT_EQ(edit.Text(), QStringLiteral("12") + separator + QStringLiteral("5")) << locale.name().toStdString();
    EXPECT_EQ(edit.GetFilterCode(QString(), QString()), QStringLiteral(" AND TUTAR>=12.5"));
    edit.SetText(QString());
    QTest::keyClicks(&edit, QStringLiteral("12") + other + QStringLiteral("5"));
    // The other separator is dropped, so "12,5" typed under the C locale becomes 125.
    EXPECT_EQ(edit.Text(), QStringLiteral("125")) << "the other separator is refused";
    EXPECT_EQ(edit.GetFilterCode(QString(), QString()), QStringLiteral(" AND TUTAR>=125"));
}

// A typed amount pasted into the number filter ("Tutar en az") of a shown window: taken
// as the edit's locale reads it, without its thousands separators, or not taken at all.
class NumberFilterPaste : public ::testing::TestWithParam<testsupport::TypedAmountCase>
{};

TEST_P(NumberFilterPaste, TakesWhatTheLocaleReadsOnly)
{
    const testsupport::TypedAmountCase &c = GetParam();
    testsupport::TestWindow window;
    auto *edit = window.Add(new TOyFiltreCalcEdit);
    edit->SetLocale(testsupport::LocaleOf(c));
    edit->F_FieldName = QStringLiteral("TUTAR");
    edit->F_FilterType = dftBuyukEsit;
    ASSERT_TRUE(window.ShowActive());
    ASSERT_TRUE(testsupport::FocusByTab(edit));
    QGuiApplication::clipboard()->setText(QString::fromLatin1(c.typed));
    // Pasted with the platform's paste shortcut while the edit has the focus.
    QTest::keySequence(edit, QKeySequence::Paste);
    // A case with no exact value is refused as a whole: the text stays empty and no condition is
    // written.
    if (!c.exact) {
        EXPECT_EQ(edit->Text(), QString()) << "refused whole";
        EXPECT_EQ(edit->GetFilterCode(QString(), QString()), QString());
        return;
    }
    EXPECT_DOUBLE_EQ(edit->Value(), QString::fromLatin1(c.exact).toDouble());
    // Thousands separators from the pasted text are not kept.
    EXPECT_FALSE(edit->Text().contains(testsupport::LocaleOf(c).groupSeparator())) << edit->Text().toStdString();
    EXPECT_EQ(edit->GetFilterCode(QString(), QString()), QStringLiteral(" AND TUTAR>=") + QString::fromLatin1(c.exact));
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberFilterPaste, ::testing::ValuesIn(testsupport::kTypedAmounts),
                         [](const auto &info) { return std::string(info.param.what); });

// Keys a number cannot hold are not taken; what is still no number when the clerk
// leaves the edit is told there, while the condition of such a text filters nothing and
// shows nothing.
TEST(NumberFilterTyping, HoldsOnlyANumberAndTellsWhatIsNoneOnLeaving)
{
    // Under the Turkish locale a minus is taken only first and a second comma is dropped. A sign
    // alone stays as text but is no number: it writes no condition and is reported on leaving.
    const struct
    {
        const char *what;
        const char *keys;
        const char *text;    // the edit's text afterwards
        const char *message; // told on leaving; nullptr: nothing
        const char *condition;
    } cases[] = {
        {"minus after digits", "4000--", "4000", nullptr, " AND TUTAR>=4000"},
        {"minus inside", "12-5", "125", nullptr, " AND TUTAR>=125"},
        {"second decimal comma", "1,,5,", "1,5", nullptr, " AND TUTAR>=1.5"},
        {"a sign first", "-12,5", "-12,5", nullptr, " AND TUTAR>=-12.5"},
        {"letters and blanks", "1a 2", "12", nullptr, " AND TUTAR>=12"},
        {"a sign alone", "-", "-", "Geçersiz sayı: -", ""},
        {"a sign and a comma", "-,", "-,", "Geçersiz sayı: -,", ""},
        {"zero filters nothing", "0", "0", nullptr, ""},
    };
    testsupport::TestWindow window;
    auto *edit = window.Add(new TOyFiltreCalcEdit);
    auto *other = window.Add(new QLineEdit);
    edit->SetLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    edit->F_FieldName = QStringLiteral("TUTAR");
    edit->F_FilterType = dftBuyukEsit;
    ASSERT_TRUE(window.ShowActive());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::FocusByTab(edit));
        // Each case starts with the focus in the edit and an empty text.
        edit->SetText(QString());
        QTest::keyClicks(edit, QString::fromUtf8(c.keys));
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.text));
        EXPECT_EQ(edit->GetFilterCode(QString(), QString()), QString::fromUtf8(c.condition));
        // Building the condition never opens a message, even for an invalid text.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no message while the condition is built";
        if (!c.message) {
            // A message would show while the focus moves (its queued call runs in the
            // wait for the focus); one that shows fails the case and is closed.
            const testsupport::NoDialog noDialog;
            ASSERT_TRUE(testsupport::FocusByTab(other));
            // Lets queued calls run while NoDialog is still watching.
            QCoreApplication::processEvents();
            continue;
        }
        QString seen;
        // Reads the message and clicks the form's first button to close it.
        testsupport::DialogAnswerer<TMessageForm> answer([&seen](TMessageForm *form) {
            seen = form->Message->text();
            form->Buttons().front()->click();
            return true;
        });
        ASSERT_TRUE(testsupport::FocusByTab(other));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Done(); }, 5000));
        EXPECT_EQ(seen, QString::fromUtf8(c.message));
        // After the message closes, the focus returns to the edit.
        EXPECT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 2000)) << "the edit has the focus back";
    }
}

// --- combo, groups, names -----------------------------------------------------------------

TEST(FilterCombo, SqlCodeEntriesAndPlainTexts)
{
    testsupport::Application();
    TOyFiltreComboBox combo;
    combo.F_FieldName = QStringLiteral("AD");
    combo.SetItems({QStringLiteral("Has ab"), QStringLiteral("Negative"), QStringLiteral("Beyond")});
    // There are fewer Values than Items, so item 2 has no condition.
    combo.SetValues({QStringLiteral("AD LIKE '%ab%'"), QStringLiteral("NUM<0")});
    // With F_SQLCode the chosen item's Value is written after " AND " as the condition.
    combo.F_SQLCode = true;
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.GetFilterCode(QString(), QString()), QStringLiteral(" AND NUM<0"));
    combo.SetItemIndex(2);  // beyond Values
    EXPECT_EQ(combo.GetFilterCode(QString(), QString()), QString());
    EXPECT_FALSE(combo.GetFilterCodeEx(QString(), QString()));
    combo.SetItemIndex(0);
    const auto criterion = combo.GetFilterCodeEx(QString(), QString());
    ASSERT_TRUE(criterion);
    EXPECT_EQ(criterion->Values, QStringList{QStringLiteral("AD LIKE '%ab%'")});

    combo.F_SQLCode = false;
    combo.F_FilterType = ftEsit;
    combo.SetText(QStringLiteral(" cd , O'Brien"));
    // Without F_SQLCode the text is split at commas, each value trimmed, apostrophes doubled and
    // the comparisons joined by OR.
    EXPECT_EQ(combo.GetFilterCode(QString(), QString()), QStringLiteral(" AND (AD='cd'  OR AD='O''Brien' )"));
}

TEST(FirebirdOracle, ComboConditionsSelectTheirRows)
{
    testsupport::Application();
    SKIP_WITHOUT_FIREBIRD();
    TOyFiltreComboBox combo;
    combo.F_FieldName = QStringLiteral("AD");
    combo.SetItems({QStringLiteral("Negative")});
    combo.SetValues({QStringLiteral("NUM<0")});
    combo.F_SQLCode = true;
    combo.SetItemIndex(0);
    ExpectSelects(combo.GetFilterCode(QString(), QString()), Ids{4});
    combo.F_SQLCode = false;
    combo.SetText(QStringLiteral(" cd , O'Brien"));
    ExpectSelects(combo.GetFilterCode(QString(), QString()), Ids{2, 3});
}

TEST(FilterCombo, ValueObjectsAreGuarded)
{
    testsupport::Application();
    TOyFiltreComboBox combo;
    combo.SetValues({QStringLiteral("a"), QStringLiteral("b")});
    auto *object = new QObject;
    combo.SetValueObject(1, object);
    EXPECT_EQ(combo.ValueObject(1), object);
    // Deleting the object clears its slot; an index past the values also gives nullptr.
    delete object;
    EXPECT_EQ(combo.ValueObject(1), nullptr);
    EXPECT_EQ(combo.ValueObject(5), nullptr);
}

TEST(FilterGroups, OnlyTheRequestedGroupAnswers)
{
    testsupport::Application();
    TOyFiltreEdit edit;
    edit.F_FieldName = QStringLiteral("AD");
    edit.F_FiltreGrubu = QStringLiteral("A");
    edit.SetText(QStringLiteral("ab"));
    // The group is matched by case, so "a" gets no answer, and neither does the empty group.
    EXPECT_EQ(edit.GetFilterCode(QString(), QStringLiteral("a")), QString());
    EXPECT_EQ(edit.GetFilterCode(QString(), QString()), QString());
    EXPECT_FALSE(edit.GetFilterCodeEx(QString(), QStringLiteral("B")));
    // A non-empty first argument replaces the field name: KODU instead of AD.
    EXPECT_EQ(edit.GetFilterCode(QStringLiteral("KODU"), QStringLiteral("A")), QStringLiteral(" AND KODU='ab' "));

    TOyFiltreCustom custom;
    // Without a filter event a custom filter writes nothing.
    EXPECT_EQ(custom.GetFilterCode(QStringLiteral("A")), QString());
    custom.SetFilterEvent([](QString group, QString &result) {
        if (group == QStringLiteral("A"))
            result = QStringLiteral(" AND NUM=10");
    });
    EXPECT_EQ(custom.GetFilterCode(QStringLiteral("A")), QStringLiteral(" AND NUM=10"));
    EXPECT_EQ(custom.GetFilterCode(QStringLiteral("B")), QString());
}

TEST(FilterNames, PropertiesByNameAndTheInterface)
{
    testsupport::Application();
    TOyFiltreEdit edit;
    TOyFiltreComboBox combo;
    TOyFiltreDateEdit date;
    TOyFiltreTimeEdit time;
    TOyFiltreCalcEdit number;
    // Each of the five controls implements IOyFilterService and takes the shared properties by
    // name.
    for (QObject *o : std::initializer_list<QObject *>{&edit, &combo, &date, &time, &number}) {
        EXPECT_TRUE(qobject_cast<IOyFilterService *>(o)) << o->metaObject()->className();
        EXPECT_TRUE(o->setProperty("F_FieldName", QStringLiteral("AD")));
        EXPECT_TRUE(o->setProperty("F_Customized", true));
        EXPECT_TRUE(o->setProperty("F_FiltreGrubu", QStringLiteral("G")));
    }
    EXPECT_TRUE(edit.setProperty("F_FilterType", int(ftLike2)));
    EXPECT_EQ(edit.F_FilterType, ftLike2);
    // With ';' as separator, "ab;cd" splits into the two values checked below.
    EXPECT_TRUE(edit.setProperty("F_Ayirac", QChar(u';')));
    EXPECT_TRUE(edit.setProperty("F_Collate", QStringLiteral("PXW_TURK")));
    EXPECT_EQ(edit.F_Collate, QStringLiteral("PXW_TURK"));
    // The enum property is also set from the enumerator's name as a string.
    EXPECT_TRUE(date.setProperty("F_FilterType", QStringLiteral("dftBuyuk")));
    EXPECT_EQ(date.F_FilterType, dftBuyuk);
    edit.setProperty("About", QStringLiteral("x"));
    EXPECT_EQ(edit.property("About").toString(), QStringLiteral("s1.03"));
    edit.SetText(QStringLiteral("ab;cd"));
    auto criterion = qobject_cast<IOyFilterService *>(&edit)->GetFilterCodeEx(QString(), QStringLiteral("G"));
    ASSERT_TRUE(criterion);
    EXPECT_EQ(criterion->Values, (QStringList{QStringLiteral("ab"), QStringLiteral("cd")}));
}

TEST(FilterEdit, IntegerFieldsTakeDigitsOnlyAndTheSyncEditFollows)
{
    testsupport::Application();
    TOyFiltreEdit edit, mirror;
    edit.F_FieldType = ftInteger;
    edit.SetSyncEdit(&mirror);
    // A field of type ftInteger takes only digits; each change is copied into the sync edit.
    QTest::keyClicks(&edit, QStringLiteral("1a2-3"));
    EXPECT_EQ(edit.Text(), QStringLiteral("123"));
    EXPECT_EQ(mirror.Text(), QStringLiteral("123"));
    {
        TOyFiltreEdit gone;
        edit.SetSyncEdit(&gone);
    }
    // The destroyed sync edit was dropped, so typing no longer reaches it and SyncEdit is null.
    QTest::keyClicks(&edit, QStringLiteral("4"));  // the freed mirror is not touched
    EXPECT_EQ(edit.SyncEdit(), nullptr);
}

TEST(FilterTexts, NumbersDatesAndTimes)
{
    // IsNumericText takes a point and an exponent but refuses a comma and an empty text.
    EXPECT_TRUE(IsNumericText(QStringLiteral("-12.5")));
    EXPECT_TRUE(IsNumericText(QStringLiteral("1e3")));
    EXPECT_FALSE(IsNumericText(QStringLiteral("12,5")));
    EXPECT_FALSE(IsNumericText(QStringLiteral("")));
    // Dates have an unpadded day and an English month abbreviation, also before 1900.
    EXPECT_EQ(FilterDateText(Day(2024, 1, 5)), QStringLiteral("5.Jan.2024"));
    EXPECT_EQ(FilterDateText(Day(1899, 12, 1)), QStringLiteral("1.Dec.1899"));
    // The empty time 1.0 gives no text; other parts are unpadded, with dots for type 0 and colons
    // for type 1.
    EXPECT_EQ(FilterTimeText(1.0, 0), QString());
    EXPECT_EQ(FilterTimeText(Clock(7, 0, 9), 0), QStringLiteral("7.0.9"));
    EXPECT_EQ(FilterTimeText(Clock(7, 0, 9), 1), QStringLiteral("7:0:9"));
    // Numbers are written with 15 significant digits and a point.
    EXPECT_EQ(FilterNumberText(1.0 / 3), QStringLiteral("0.333333333333333"));
}

} // namespace
