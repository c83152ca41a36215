/*
 * Checks the SQL text builders and query rewriting of TOyGenelCmp, mostly as a parameterized suite
 * run under en_US and de_DE. Each run sets the Qt default locale, the format locale and the C
 * library locale together, so literals must come out the same under a point or a comma decimal
 * separator. Date, time and number literals are compared per engine, and list, IN, substring and
 * insert builders are compared as text. The sum rewriting is then run for real on a SQLite file
 * and on Firebird databases, where the filter query's parameters and conditions must carry into
 * the summed query.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "ConvertErrors.h"
#include "DataSet.h"
#include "HelperOyDateTime.h"
#include "HelperOyStr.h"
#include "HelperOyUtils.h"
#include "LocaleTestSupport.h"
#include "MemTable.h"
#include "OyAdQuery.h"
#include "OyAdQueryDialect.h"
#include "OyFiltreEdit.h"
#include "OyIBQuery.h"
#include "FbClient.h"
#include "FirebirdTestSupport.h"
#include "SqlConnection.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Day and At give date serials. TimeOf gives a time with no date by dereferencing TryEncodeTime's
// result, so it suits only valid clock times.
double Day(int y, int m, int d) { return DaySerial::FromDate(QDate(y, m, d)); }
double At(int y, int m, int d, int h, int n, int s)
{
    return DaySerial::FromDateTime(QDateTime(QDate(y, m, d), QTime(h, n, s)));
}
double TimeOf(int h, int n, int s) { return *DaySerial::TryEncodeTime(h, n, s, 0); }

// The builders run under a locale with a "." and under one with a "," decimal separator
// (parameter), both for the format locale and for the C library, so that no step can lean
// on either.
class SQLBuilders : public ::testing::TestWithParam<const char *>
{
protected:
    // Each old setting is saved before it is replaced: the Qt default into m_oldDefault, and the C
    // locale's name copied into a std::string, because the pointer setlocale returns can be
    // overwritten by the next call.
    void SetUp() override
    {
        testsupport::Application();
        const QString name = QString::fromLatin1(GetParam());
        TStr::SetFormatLocale(QLocale(name));
        m_oldDefault = QLocale();
        QLocale::setDefault(QLocale(name));
        m_oldCLocale = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, (name + QStringLiteral(".UTF-8")).toLatin1().constData());
        genel = std::make_unique<TOyGenelCmp>();
    }
    void TearDown() override
    {
        // The component goes first, then the locales are restored. The dialect's Unicode switch is
        // cleared because a component can set it for the whole process.
        genel.reset();
        std::setlocale(LC_ALL, m_oldCLocale.c_str());
        QLocale::setDefault(m_oldDefault);
        TStr::ResetFormatLocale();
        OyAdQueryDialect::SetUnicodeSwitch(false);
    }
    void Engine(TDatabaseType type) { genel->SetDatabaseType(type); }

    std::unique_ptr<TOyGenelCmp> genel;
    std::string m_oldCLocale;
    QLocale m_oldDefault;
};

// --- date and time literals ------------------------------------------------------------

struct DateCase
{
    const char *what;
    TDatabaseType engine;
    TFiltreDateType dbDateType;
    TOyGenelDateType kind;
    double value;
    const char16_t *expected;
};

TEST_P(SQLBuilders, SQLTarihCevir)
{
    const double moment = At(2020, 1, 5, 14, 5, 9);
    // Firebird writes times with points and SQL Server with colons, neither pads with zeros, and
    // months are English abbreviations under either locale. odtDefault follows DBDateType:
    // dtTimeStamp writes date and time, midnight included as 0.0.0, while dtDateOrTime writes the
    // date alone. Milliseconds are dropped, and zero or below yields the given null text BOS.
    const DateCase cases[] = {
        {"firebird_date_and_time", dbtFirebird, dtDateOrTime, odtTimeStamp, moment, u"5.Jan.2020 14.5.9"},
        {"server_date_and_time", dbtSQLServer, dtDateOrTime, odtTimeStamp, moment, u"5.Jan.2020 14:5:9"},
        {"date_only_either_engine", dbtSQLServer, dtTimeStamp, odtDateOrTime, moment, u"5.Jan.2020"},
        {"default_follows_timestamp_setting", dbtFirebird, dtTimeStamp, odtDefault, moment, u"5.Jan.2020 14.5.9"},
        {"default_follows_date_setting", dbtFirebird, dtDateOrTime, odtDefault, moment, u"5.Jan.2020"},
        {"midnight_keeps_its_time", dbtFirebird, dtTimeStamp, odtDefault, Day(2021, 12, 31), u"31.Dec.2021 0.0.0"},
        {"milliseconds_dropped", dbtSQLServer, dtTimeStamp, odtTimeStamp, moment + 0.4 / 86400.0, u"5.Jan.2020 14:5:9"},
        {"zero_is_null_value", dbtFirebird, dtTimeStamp, odtTimeStamp, 0, u"BOS"},
        {"negative_is_null_value", dbtSQLServer, dtTimeStamp, odtDateOrTime, -3.5, u"BOS"},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.what);
        Engine(c.engine);
        // DBDateType is a plain member the builder reads on each call, so setting it per case is
        // enough.
        genel->DBDateType = c.dbDateType;
        EXPECT_EQ(genel->SQLTarihCevir(c.value, QStringLiteral("BOS"), c.kind), QString::fromUtf16(c.expected));
    }
}

TEST_P(SQLBuilders, SQLTarihCevirQ)
{
    Engine(dbtSQLServer);
    EXPECT_EQ(genel->SQLTarihCevirQ(At(2020, 1, 5, 14, 5, 9), odtTimeStamp), QStringLiteral("'5.Jan.2020 14:5:9'"));
    EXPECT_EQ(genel->SQLTarihCevirQ(Day(2020, 3, 1), odtDateOrTime), QStringLiteral("'1.Mar.2020'"));
    // The quoted form answers an unquoted NULL for zero.
    EXPECT_EQ(genel->SQLTarihCevirQ(0, odtTimeStamp), QStringLiteral("NULL"));
}

struct TimeCase
{
    const char *what;
    TDatabaseType engine;
    double value;
    const char16_t *plain;  // SQLSaatCevir1
    const char16_t *insert; // SQLSaatCevirIns2
};

TEST_P(SQLBuilders, TimeLiterals)
{
    // Only the time of day is written: 0.0 gives midnight, and a date-time keeps its clock part,
    // while the whole value 1.0 writes nothing.
    const TimeCase cases[] = {
        {"firebird_time", dbtFirebird, TimeOf(14, 5, 9), u"14.5.9", u"'14.5.9'"},
        {"server_time", dbtSQLServer, TimeOf(14, 5, 9), u"14:5:9", u"'14:5:9'"},
        {"midnight", dbtFirebird, 0.0, u"0.0.0", u"'0.0.0'"},
        {"empty_time", dbtFirebird, 1.0, u"", u""},
        {"time_of_a_date_time", dbtSQLServer, At(2020, 1, 5, 23, 59, 58), u"23:59:58", u"'23:59:58'"},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.what);
        Engine(c.engine);
        EXPECT_EQ(genel->SQLSaatCevir1(c.value), QString::fromUtf16(c.plain));
        EXPECT_EQ(genel->SQLSaatCevirIns2(c.value), QString::fromUtf16(c.insert));
    }
}

TEST_P(SQLBuilders, TimeFieldLiterals)
{
    platform::TMemTable table;
    table.FieldDefs().Add(QStringLiteral("SAAT"), platform::ftTime);
    table.CreateDataSet();
    table.AppendRecord({QVariant()});
    table.AppendRecord({TimeOf(8, 30, 0)});
    auto *field = qobject_cast<platform::TTimeField *>(table.FieldByName(QStringLiteral("SAAT")));
    ASSERT_NE(field, nullptr);
    Engine(dbtSQLServer);
    // The first record's null time gives an unquoted NULL from both builders, and the second gives
    // 8:30:0 without zero padding.
    table.First();
    EXPECT_EQ(genel->SQLSaatCevir2(field), QStringLiteral("NULL"));
    EXPECT_EQ(genel->SQLSaatCevirIns1(field), QStringLiteral("NULL"));
    table.Next();
    EXPECT_EQ(genel->SQLSaatCevir2(field), QStringLiteral("8:30:0"));
    EXPECT_EQ(genel->SQLSaatCevirIns1(field), QStringLiteral("'8:30:0'"));
}

TEST_P(SQLBuilders, SQLDateStrToDateReadsLiteralsBack)
{
    struct Case
    {
        const char *what;
        const char16_t *text;
        std::optional<double> expected;
    };
    // Month names are read in any case or as digits, with either time separator; an impossible
    // date, a word or empty text throws ConvertError instead of yielding a value.
    const Case cases[] = {
        {"date", u"5.Jan.2020", Day(2020, 1, 5)},
        {"upper_case_month", u"5.JAN.2020", Day(2020, 1, 5)},
        {"server_time", u"5.Jan.2020 14:5:9", At(2020, 1, 5, 14, 5, 9)},
        {"firebird_time", u"31.Dec.2021 0.0.0", Day(2021, 12, 31)},
        {"digits_month", u"1.12.2021", Day(2021, 12, 1)},
        {"impossible_date", u"31.Feb.2020", std::nullopt},
        {"no_date", u"yarın", std::nullopt},
        {"empty", u"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected)
            EXPECT_DOUBLE_EQ(TOyGenelCmp::SQLDateStrToDate(QString::fromUtf16(c.text)), *c.expected);
        else
            EXPECT_THROW(TOyGenelCmp::SQLDateStrToDate(QString::fromUtf16(c.text)), platform::ConvertError);
    }
    // Whatever the engine and locale, a literal the builder wrote reads back as itself.
    for (TDatabaseType engine : {dbtFirebird, dbtSQLServer}) {
        Engine(engine);
        const double moment = At(1999, 8, 17, 9, 41, 3);
        EXPECT_DOUBLE_EQ(TOyGenelCmp::SQLDateStrToDate(genel->SQLTarihCevir(moment, QString(), odtTimeStamp)), moment);
    }
}

// --- numbers -----------------------------------------------------------------------

TEST_P(SQLBuilders, Numbers)
{
    struct Case
    {
        const char *what;
        double value;
        const char16_t *text;
    };
    // Every literal uses a point without grouping, whatever the locale, and keeps up to fifteen
    // significant digits: 1/3 becomes 0.333333333333333 and 1e20 takes the exponent form 1E20.
    const Case cases[] = {
        {"fraction", 1234.5, u"1234.5"},
        {"no_thousands_separator", 1234567.25, u"1234567.25"},
        {"negative_whole", -3, u"-3"},
        {"small_fraction", 0.1, u"0.1"},
        {"shortest_text", 1.0 / 3.0, u"0.333333333333333"},
        {"large", 1e20, u"1E20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::SQLSayiCevir(c.value), QString::fromUtf16(c.text));
        EXPECT_EQ(TOyGenelCmp::SQLSayiCevirIns(c.value, QStringLiteral("NULL")), u'\'' + QString::fromUtf16(c.text) + u'\'');
        // The text holds fifteen significant digits: it reads back to within them.
        EXPECT_NEAR(TOyGenelCmp::SQLdenSayiCevir(QString::fromUtf16(c.text), -99), c.value, std::abs(c.value) * 1e-14);
    }
    // The insert form writes the given null text for zero, and SQLdenSayiCevir returns its default
    // for unreadable or empty text.
    EXPECT_EQ(TOyGenelCmp::SQLSayiCevirIns(0, QStringLiteral("NULL")), QStringLiteral("NULL"));
    EXPECT_EQ(TOyGenelCmp::SQLdenSayiCevir(QStringLiteral("abc"), -99), -99);
    EXPECT_EQ(TOyGenelCmp::SQLdenSayiCevir(QString(), 7), 7);
}

// --- small texts and statements ----------------------------------------------------------

TEST_P(SQLBuilders, SQLSubStr)
{
    Engine(dbtFirebird);
    // Firebird takes the FROM/FOR form; with the quote flag the first argument becomes a text
    // literal with its apostrophe doubled.
    EXPECT_EQ(genel->SQLSubStr(QStringLiteral("ADI"), 2, 3, false), QStringLiteral("SUBSTRING(ADI FROM 2 FOR 3)"));
    EXPECT_EQ(genel->SQLSubStr(QStringLiteral("O'X"), 1, 2, true), QStringLiteral("SUBSTRING('O''X' FROM 1 FOR 2)"));
    Engine(dbtSQLServer);
    EXPECT_EQ(genel->SQLSubStr(QStringLiteral("ADI"), 2, 3, false), QStringLiteral("SUBSTRING(ADI,2,3)"));
}

TEST_P(SQLBuilders, SQLGetStrAndInLists)
{
    struct GetCase
    {
        const char *what;
        const char16_t *value;
        bool quote;
        const char16_t *expected;
    };
    // Blank text, or NULL in any case, returns the default argument D instead of a literal. Only
    // the whole text counts, so NULLS is quoted.
    const GetCase gets[] = {
        {"null_any_case", u"nUlL", true, u"D"},
        {"blank", u"   ", true, u"D"},
        {"quoted_apostrophe", u"O'Neil", true, u"'O''Neil'"},
        {"unquoted", u"O'Neil", false, u"O'Neil"},
        {"null_inside_text", u"NULLS", true, u"'NULLS'"},
    };
    for (const GetCase &c : gets) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::SQLGetStr(QString::fromUtf16(c.value), c.quote, QStringLiteral("D")),
                  QString::fromUtf16(c.expected));
    }
    struct InCase
    {
        const char *what;
        const char16_t *value;
        char16_t separator;
        const char16_t *expected;
    };
    // Items are split on the separator and quoted. A final separator adds no item, an empty middle
    // item stays as '', and a blank value gives one empty literal.
    const InCase ins[] = {
        {"two_items", u"a,b", u',', u"'a','b'"},
        {"blank_gives_two_apostrophes", u"  ", u',', u"''"},
        {"final_separator_ends_the_list", u"a,b,", u',', u"'a','b'"},
        {"empty_middle_item_kept", u"a;;b", u';', u"'a','','b'"},
        {"apostrophe_doubled", u"x'y,z", u',', u"'x''y','z'"},
    };
    for (const InCase &c : ins) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::SQLInOlustur(QString::fromUtf16(c.value), QChar(c.separator)), QString::fromUtf16(c.expected));
    }
    QStringList list{QStringLiteral("-- start")};
    // One statement is appended after the existing lines, with fields and values joined by commas
    // and a closing semicolon; the values go in as the literals they already are.
    TOyGenelCmp::SQLInsertEkle(list, QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")},
                               {QStringLiteral("1"), QStringLiteral("'x'")});
    EXPECT_EQ(list, QStringList({QStringLiteral("-- start"), QStringLiteral("INSERT INTO T(A,B) VALUES(1,'x');")}));
}

// --- summing a list query ------------------------------------------------------------

TEST_P(SQLBuilders, QueryMathAyarlaBase)
{
    struct Case
    {
        const char *what;
        TDatabaseType engine;
        QStringList lines;
        const char16_t *expected;
    };
    // Lists limited by FIRST or ROWS under Firebird, or by TOP under SQL Server, are wrapped whole
    // in SELECT * FROM ( ... ) MTH so sums cover only the limited rows; SQL Server also drops the
    // last ORDER BY. Other lists lose their GROUP BY and ORDER BY lines, including continuation
    // lines and a lone DESC line, while conditions holding DESC stay. An indented ORDER BY and a
    // FIRST under SQL Server are not treated as such.
    const Case cases[] = {
        {"firebird_first_wrapped", dbtFirebird, {"SELECT FIRST 10 A", "FROM T", "ORDER BY A"},
         u"SELECT * FROM \r\n( \r\nSELECT FIRST 10 A\r\nFROM T\r\nORDER BY A\r\n) MTH\r\n"},
        {"firebird_rows_wrapped", dbtFirebird, {"SELECT A", "FROM T", "ROWS 5"},
         u"SELECT * FROM \r\n( \r\nSELECT A\r\nFROM T\r\nROWS 5\r\n) MTH\r\n"},
        {"server_top_loses_last_order", dbtSQLServer, {"SELECT TOP 10 A", "FROM T", "ORDER BY A"},
         u"SELECT * FROM \r\n( \r\nSELECT TOP 10 A\r\nFROM T\r\n) MTH\r\n"},
        {"server_ignores_firebird_limit", dbtSQLServer, {"SELECT FIRST 10 A", "FROM T", "ORDER BY A"},
         u"SELECT FIRST 10 A\r\nFROM T\r\n"},
        {"unlimited_loses_order_and_group", dbtFirebird, {"SELECT A, SUM(B)", "FROM T", "GROUP BY A", "ORDER BY A DESC"},
         u"SELECT A, SUM(B)\r\nFROM T\r\n"},
        {"unlimited_keeps_conditions_holding_desc", dbtFirebird,
         {"SELECT A", "FROM T", "WHERE C LIKE 'DESC%'", "AND D LIKE 'DESC%'", "OR E = 'DESC'"},
         u"SELECT A\r\nFROM T\r\nWHERE C LIKE 'DESC%'\r\nAND D LIKE 'DESC%'\r\nOR E = 'DESC'\r\n"},
        {"order_loses_its_desc_line", dbtFirebird, {"SELECT A", "FROM T", "WHERE 1=1", " AND ADI LIKE '%DESC%'", "ORDER BY A", "DESC"},
         u"SELECT A\r\nFROM T\r\nWHERE 1=1\r\n AND ADI LIKE '%DESC%'\r\n"},
        {"order_list_on_the_next_line", dbtSQLServer, {"SELECT A", "FROM T", "WHERE ADI LIKE 'DESC%'", "ORDER BY", "  A DESC"},
         u"SELECT A\r\nFROM T\r\nWHERE ADI LIKE 'DESC%'\r\n"},
        {"order_list_continued_after_a_comma", dbtFirebird, {"SELECT A, B", "FROM T", "ORDER BY A,", "B DESC"},
         u"SELECT A, B\r\nFROM T\r\n"},
        {"desc_on_the_order_line_keeps_the_conditions", dbtFirebird,
         {"SELECT A, SUM(B)", "FROM T", "WHERE C LIKE '%DESC%'", "GROUP BY A", "ORDER BY A DESC", "AND D = 'DESC'"},
         u"SELECT A, SUM(B)\r\nFROM T\r\nWHERE C LIKE '%DESC%'\r\nAND D = 'DESC'\r\n"},
        {"group_and_order_with_desc_line", dbtFirebird,
         {"SELECT A, SUM(B)", "FROM T", "WHERE C LIKE '%DESC%'", "GROUP BY A", "ORDER BY A", " DESC"},
         u"SELECT A, SUM(B)\r\nFROM T\r\nWHERE C LIKE '%DESC%'\r\n"},
        {"order_list_over_three_lines", dbtFirebird, {"SELECT A, B, C", "FROM T", "WHERE C = 1", "ORDER BY A,", "B,", "C DESC"},
         u"SELECT A, B, C\r\nFROM T\r\nWHERE C = 1\r\n"},
        {"no_order_line_no_desc_removed", dbtFirebird, {"SELECT A", "FROM T", "DESC"}, u"SELECT A\r\nFROM T\r\nDESC\r\n"},
        {"indented_order_stays", dbtFirebird, {"SELECT A", "FROM T", " ORDER BY A"}, u"SELECT A\r\nFROM T\r\n ORDER BY A\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Engine(c.engine);
        QStringList lines = c.lines;
        // The lines are rewritten in place, and the returned text must be exactly those lines,
        // each ended by CRLF.
        const QString text = genel->QueryMathAyarlaBase(lines);
        EXPECT_EQ(text, QString::fromUtf16(c.expected));
        EXPECT_EQ(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), text);
    }
}

// --- datasets ---------------------------------------------------------------------------

// A memory table with a text, a whole-number and a fractional column.
std::unique_ptr<platform::TMemTable> ListTable(const QList<QVariantList> &rows)
{
    // A text, a whole-number and a fractional column; rows go in order and the cursor ends on the
    // first record.
    auto table = std::make_unique<platform::TMemTable>();
    table->FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 20);
    table->FieldDefs().Add(QStringLiteral("NO"), platform::ftInteger);
    table->FieldDefs().Add(QStringLiteral("TUTAR"), platform::ftFloat);
    table->CreateDataSet();
    for (const QVariantList &row : rows)
        table->AppendRecord(row);
    table->First();
    return table;
}

TEST_P(SQLBuilders, OySQLListFunc)
{
    auto table = ListTable({{"a", 1, 1.5}, {"A", 2, 1.5}, {"b", 1, QVariant()}, {"", 3, 2.0}, {"O'X", QVariant(), -0.25},
                            {"12", 4, 3.0}, {"1,5", 5, 4.0}});
    // The rows hold case duplicates, a blank, nulls, an apostrophe and texts that look like
    // numbers. Record 3 is selected to show the builder puts the cursor back.
    table->SetRecNo(3);
    struct Case
    {
        const char *what;
        const char *field;
        bool quoted;
        const char16_t *expected;
    };
    // Duplicates count once with the first spelling kept, and blanks and nulls are dropped. So
    // ADI's seven rows give five values, and TUTAR's 1.5, 1.5, null, 2, -0.25, 3, 4 give
    // 1.5,2,-0.25,3,4.
    const Case cases[] = {
        // Texts that are no plain number are quoted even without AddQuoted.
        {"texts_quoted_numbers_plain", "ADI", false, u"'a','b','O''X',12,'1,5'"},
        {"all_quoted", "ADI", true, u"'a','b','O''X','12','1,5'"},
        {"whole_numbers", "NO", false, u"1,2,3,4,5"},
        {"fractions_with_point", "TUTAR", false, u"1.5,2,-0.25,3,4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::OySQLListFunc(table.get(), QString::fromLatin1(c.field), c.quoted), QString::fromUtf16(c.expected));
        // After each call the cursor is back on record 3 and controls are enabled again.
        EXPECT_EQ(table->RecNo(), 3);
        EXPECT_FALSE(table->ControlsDisabled());
    }
    auto empty = ListTable({});
    // An empty column yields -1, quoted when asked, rather than nothing; an unknown field throws
    // EDatabaseError.
    EXPECT_EQ(TOyGenelCmp::OySQLListFunc(empty.get(), QStringLiteral("ADI"), false), QStringLiteral("-1"));
    EXPECT_EQ(TOyGenelCmp::OySQLListFunc(empty.get(), QStringLiteral("ADI"), true), QStringLiteral("'-1'"));
    EXPECT_THROW(TOyGenelCmp::OySQLListFunc(table.get(), QStringLiteral("YOK"), false), platform::EDatabaseError);
}

// Fields shown grouped ("1.234") still list their numbers as a statement reads them.
TEST_P(SQLBuilders, OySQLListFuncListsFormattedNumbersPlain)
{
    auto table = ListTable({{"a", 1234, 1234.5}, {"b", 1000000, -2000.25}});
    qobject_cast<platform::TNumericField *>(table->FieldByName(QStringLiteral("NO")))
        ->SetDisplayFormat(QStringLiteral("#,##0"));
    qobject_cast<platform::TNumericField *>(table->FieldByName(QStringLiteral("TUTAR")))
        ->SetDisplayFormat(QStringLiteral("#,##0.00"));
    // Display formats do not reach the list: 1234 stays 1234 under either locale.
    EXPECT_EQ(TOyGenelCmp::OySQLListFunc(table.get(), QStringLiteral("NO"), false), QStringLiteral("1234,1000000"));
    EXPECT_EQ(TOyGenelCmp::OySQLListFunc(table.get(), QStringLiteral("TUTAR"), false),
              QStringLiteral("1234.5,-2000.25"));
}

TEST_P(SQLBuilders, OySQLListFuncStopsAt1300Values)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 1400; ++i)
        rows.append({QString::number(i), i, QVariant()});
    auto table = ListTable(rows);
    // Only the first 1300 values in record order are listed, so 1300 is the last one.
    const QStringList values = TOyGenelCmp::OySQLListFunc(table.get(), QStringLiteral("NO"), false).split(u',');
    ASSERT_EQ(values.size(), 1300);
    EXPECT_EQ(values.first(), QStringLiteral("1"));
    EXPECT_EQ(values.last(), QStringLiteral("1300"));
}

// Values that differ only in case are one value by the program's casing (OyLowerCase):
// Turkish keeps "ISIK" (ısık) and "isik" apart and takes "İSTANBUL" for "istanbul";
// other casing folds "ISIK" into "isik" and keeps the Turkish letters apart.
TEST(SQLListCasing, FoldsDuplicatesByTheLocalesCasing)
{
    testsupport::Application();
    const struct
    {
        const char *what;
        QLocale locale;
        const char16_t *expected;
    } cases[] = {
        {"turkish", QLocale(QLocale::Turkish, QLocale::Turkey), u"'ISIK','isik','İSTANBUL','ışık'"},
        {"english", QLocale(QLocale::English, QLocale::UnitedStates), u"'ISIK','İSTANBUL','istanbul','ışık','IŞIK'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Folding follows the Qt default locale set for this scope, and the first spelling met is
        // the one listed. This is why IŞIK falls to ışık under Turkish but stays under English.
        const testsupport::ScopedDefaultLocale locale(c.locale);
        auto table = ListTable({{QStringLiteral("ISIK"), 1, 1.0}, {QStringLiteral("isik"), 2, 2.0},
                                {QStringLiteral("İSTANBUL"), 3, 3.0}, {QStringLiteral("istanbul"), 4, 4.0},
                                {QStringLiteral("ışık"), 5, 5.0}, {QStringLiteral("IŞIK"), 6, 6.0}});
        EXPECT_EQ(TOyGenelCmp::OySQLListFunc(table.get(), QStringLiteral("ADI"), false), QString::fromUtf16(c.expected));
    }
}

TEST_P(SQLBuilders, StringToDataSetReplace)
{
    auto table = ListTable({{"Ali", 7, 12.5}});
    struct Case
    {
        const char *what;
        const char16_t *text;
        const char16_t *expected;
    };
    // Built from the current default locale's decimal point, since a formatted value follows it:
    // 12.50 under en_US, 12,50 under de_DE.
    const QString twoDecimals = QStringLiteral("12") + QLocale().decimalPoint() + QStringLiteral("50");
    // A bracketed name is trimmed and replaced by the field's display text. Unknown names, blank
    // brackets and an unclosed bracket stay as written.
    const Case cases[] = {
        {"display_text", u"Sayın [ADI]", u"Sayın Ali"},
        {"trimmed_name", u"[ ADI ]-[NO]", u"Ali-7"},
        {"missing_field_stays", u"[YOK] [ADI]", u"[YOK] Ali"},
        {"blank_brackets_stay", u"[] [  ] [ADI]", u"[] [  ] Ali"},
        {"no_brackets", u"düz metin", u"düz metin"},
        {"unclosed_bracket", u"[ADI", u"[ADI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::StringToDataSetReplace(QString::fromUtf16(c.text), table.get()), QString::fromUtf16(c.expected));
    }
    // A format before the semicolon is applied to the field's value.
    EXPECT_EQ(TOyGenelCmp::StringToDataSetReplace(QStringLiteral("Tutar: [#0.00;TUTAR]"), table.get()),
              QStringLiteral("Tutar: ") + twoDecimals);
}

TEST_P(SQLBuilders, GetQuerySelectSQL)
{
    platform::TMemTable table;
    // Each field gets the table as its owner and is attached to it through SetDataSet.
    auto field = [&table](const char *name, const char *origin, platform::TFieldKind kind) {
        auto *f = new platform::TStringField(&table);
        f->SetFieldName(QString::fromLatin1(name));
        f->SetOrigin(QString::fromLatin1(origin));
        f->SetFieldKind(kind);
        f->SetDataSet(&table);
    };
    field("KODU", "S.KODU", platform::fkData);
    field("STOK_ADI", "S.ADI", platform::fkData);
    field("HESAP", "S.HESAP", platform::fkCalculated);
    field("BOS", "  ", platform::fkData);
    field("TARIH", "TARIH", platform::fkData);
    // Data fields with a non-blank origin are listed in order, and an origin that differs from the
    // field name gets AS and the name. The calculated field and the blank origin are left out.
    EXPECT_EQ(TOyGenelCmp::GetQuerySelectSQL(&table), QStringLiteral("S.KODU,S.ADI AS STOK_ADI,TARIH"));
    platform::TMemTable none;
    EXPECT_EQ(TOyGenelCmp::GetQuerySelectSQL(&none), QString());
}

// --- queries on a real database -------------------------------------------------------

// Sums over table T (A 1..4, B = 10 A) through sumOf, which is SQLSUM or SQLSUMIB:
// the filter's parameters and conditions carry over, its ORDER BY goes, EkSQL adds on.
template <class Query, class SumOf>
void ExpectSummed(Query &filter, Query &sum, SumOf sumOf)
{
    // Rows with A > 2 are 3 and 4, so TOPLAM is 30+40 = 70 and ADET is 2.
    filter.SetSQL({QStringLiteral("SELECT A, B"), QStringLiteral("FROM T"), QStringLiteral("WHERE A > :ALT"),
                   QStringLiteral("ORDER BY A DESC")});
    filter.ParamByName(QStringLiteral("ALT")).SetValue(2);
    sumOf(&sum, &filter, QStringLiteral("SELECT SUM(B) AS TOPLAM, COUNT(*) AS ADET"), QString());
    ASSERT_TRUE(sum.Active());
    EXPECT_EQ(sum.FieldByName(QStringLiteral("TOPLAM"))->AsInteger(), 70);
    EXPECT_EQ(sum.FieldByName(QStringLiteral("ADET"))->AsInteger(), 2);
    // The sum query puts the new select line over the filter's FROM and WHERE lines and loses
    // ORDER BY, while the ALT parameter still applies.
    EXPECT_EQ(sum.SQL(), QStringList({QStringLiteral("SELECT SUM(B) AS TOPLAM, COUNT(*) AS ADET"), QStringLiteral("FROM T"),
                                      QStringLiteral("WHERE A > :ALT")}));
    // EkSQL adds a condition: B < 40 leaves only A = 3, so TOPLAM is 30.
    sumOf(&sum, &filter, QStringLiteral("SELECT SUM(B) AS TOPLAM"), QStringLiteral("AND B < 40"));
    EXPECT_EQ(sum.FieldByName(QStringLiteral("TOPLAM"))->AsInteger(), 30);
}

// A SQLite file in a temporary folder: the sum query and the parameter lookup run on it.
class SQLiteQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        connection.SetDriverName(QStringLiteral("SQLite"));
        // The database file lies in the temporary folder, so each test starts from the four rows
        // inserted below.
        connection.SetParams({QStringLiteral("Database=") + m_dir.filePath(QStringLiteral("liste.db"))});
        connection.Open();
        connection.ExecSQL(QStringLiteral("CREATE TABLE T (A INTEGER, B INTEGER)"));
        for (int a = 1; a <= 4; ++a)
            connection.ExecSQL(QStringLiteral("INSERT INTO T VALUES (:A, :B)"), {a, a * 10});
    }

    QTemporaryDir m_dir;
    platform::TADConnection connection;
    TOyGenelCmp genel;
};

TEST_F(SQLiteQueries, SQLSUMRunsTheFilterQuerySummed)
{
    platform::TADQuery filter;
    filter.SetConnection(&connection);
    platform::TADQuery sum;
    sum.SetConnection(&connection);
    ExpectSummed(filter, sum, [this](platform::TADQuery *s, platform::TADQuery *f, const QString &select,
                                     const QString &more) { genel.SQLSUM(s, f, select, more); });
}

// Texts rows hold reach the rewritten statement as they were: the IN list of a column's
// values, and a single value as SQLGetStr quotes it, find exactly their rows.
TEST_F(SQLiteQueries, StoredTextsInLiteralsStayTheirText)
{
    // The extra row 'xy' must match none of the literals, so the IN count reaches the number of
    // texts only if each literal kept its exact text.
    const QStringList texts = {QStringLiteral("x#004"), QStringLiteral("#004y"), QStringLiteral("a#004 #004b"),
                               QStringLiteral("GEN_ID(a,b)"), QStringLiteral("O'X||#001")};
    connection.ExecSQL(QStringLiteral("CREATE TABLE S (ID INTEGER, AD VARCHAR(40))"));
    QList<QVariantList> rows;
    for (int i = 0; i < texts.size(); ++i) {
        connection.ExecSQL(QStringLiteral("INSERT INTO S VALUES (:ID, :AD)"), {i + 1, texts[i]});
        rows.append({texts[i], i, 0.0});
    }
    connection.ExecSQL(QStringLiteral("INSERT INTO S VALUES (99, 'xy')"));
    auto table = ListTable(rows);
    const QString list = TOyGenelCmp::OySQLListFunc(table.get(), QStringLiteral("ADI"), true);
    // Each statement passes through QueryOpenSQL for SQLite before it runs, so the literals are
    // checked after that step as well.
    auto count = [this](const QString &condition) {
        return connection
            .ExecSQLScalar(OyAdQueryDialect::QueryOpenSQL(QStringLiteral("SQLite"),
                                                          QStringLiteral("SELECT COUNT(*) FROM S WHERE ") + condition))
            .toInt();
    };
    EXPECT_EQ(count(QStringLiteral("AD IN (") + list + u')'), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        // ID pins the row and the equality must still hit it; a literal whose text changed would
        // give 0.
        EXPECT_EQ(count(QStringLiteral("ID = %1 AND AD = ").arg(i + 1) + TOyGenelCmp::SQLGetStr(texts[i], true, QString())), 1);
    }
}

TEST_F(SQLiteQueries, ParamByNameByEngine)
{
    platform::TADQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(QStringLiteral("SELECT B FROM T WHERE A = :KOD"));
    genel.SetDatabaseType(dbtFirebird);
    // Under Firebird a lower-case kod finds the :KOD parameter.
    genel.ParamByName(&query, QStringLiteral("kod")).SetValue(3);
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("B"))->AsInteger(), 30);
    // SQL Server names its procedure parameters with "@".
    genel.SetDatabaseType(dbtSQLServer);
    // Here the name is looked up with @ in front, so plain KOD is not found and EDatabaseError is
    // thrown; once @SONUC exists, SONUC finds it.
    EXPECT_THROW(genel.ParamByName(&query, QStringLiteral("KOD")), platform::EDatabaseError);
    query.Params().Add(QStringLiteral("@SONUC"));
    EXPECT_EQ(genel.ParamByName(&query, QStringLiteral("SONUC")).Name(), QStringLiteral("@SONUC"));
}

// The Firebird-only query class sums the same way, parameters and row limit included.
TEST(FirebirdQueries, SQLSUMIBRunsTheFilterQuerySummed)
{
    testsupport::Application();
    // Creates a Firebird database from the scripts; when that fails, the fixture macro ends the
    // test with the reason.
    testsupport::FirebirdTestDatabase db({QStringLiteral("CREATE TABLE T (A INTEGER, B INTEGER);"),
                                          QStringLiteral("INSERT INTO T VALUES (1, 10);"),
                                          QStringLiteral("INSERT INTO T VALUES (2, 20);"),
                                          QStringLiteral("INSERT INTO T VALUES (3, 30);"),
                                          QStringLiteral("INSERT INTO T VALUES (4, 40);")});
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    platform::TFbDatabase database;
    database.SetDatabaseName(db.Path());
    database.SetParams(db.Params());
    database.Open();
    platform::TFbTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    TOyIBQuery filter, sum;
    // Both queries share the one database and transaction.
    for (TOyIBQuery *q : {&filter, &sum}) {
        q->SetDatabase(&database);
        q->SetTransaction(&transaction);
    }
    TOyGenelCmp genel;
    ExpectSummed(filter, sum, [&genel](TOyIBQuery *s, TOyIBQuery *f, const QString &select, const QString &more) {
        genel.SQLSUMIB(s, f, select, more);
    });

    // A row-limited list is summed over its limited rows.
    filter.SetSQL({QStringLiteral("SELECT FIRST 3 A, B FROM T"), QStringLiteral("ORDER BY A")});
    // The sum runs over the wrapped list, whose alias is MTH, so the select names MTH.B and ends
    // at FROM: 10+20+30 = 60.
    genel.SQLSUMIB(&sum, &filter, QStringLiteral("SELECT SUM(MTH.B) AS TOPLAM FROM "), QString());
    EXPECT_EQ(sum.FieldByName(QStringLiteral("TOPLAM"))->AsInteger(), 60);
    // The filter's own lines are rewritten into the wrapped form, with its ORDER BY kept inside.
    genel.QueryMathAyarlaIB(&filter);
    EXPECT_EQ(filter.SQL(), QStringList({QStringLiteral("SELECT * FROM "), QStringLiteral("( "),
                                         QStringLiteral("SELECT FIRST 3 A, B FROM T"), QStringLiteral("ORDER BY A"),
                                         QStringLiteral(") MTH")}));
}

// A list whose filter or sort holds "DESC" is summed over the rows it shows: the sums
// and counts equal what isql-fb answers over the list's own conditions.
TEST(FirebirdQueries, SumsKeepTheListsConditionsHoldingDesc)
{
    testsupport::Application();
    testsupport::FirebirdTestDatabase db(
        {QStringLiteral("CREATE TABLE LISTE (ID INTEGER, ADI VARCHAR(40), TUTAR INTEGER);"),
         QStringLiteral("INSERT INTO LISTE VALUES (1, 'DESCO Ltd', 10);"),
         QStringLiteral("INSERT INTO LISTE VALUES (2, 'Ak Ticaret', 20);"),
         QStringLiteral("INSERT INTO LISTE VALUES (3, 'Ege DESC', 30);"),
         QStringLiteral("INSERT INTO LISTE VALUES (4, 'Deniz', 40);"),
         QStringLiteral("INSERT INTO LISTE VALUES (5, 'DESC', 3);")});
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    // The conditions as the list's filters write them.
    TOyFiltreEdit name;
    name.F_FieldName = QStringLiteral("ADI");
    name.F_FilterType = ftLike2;
    name.SetText(QStringLiteral("DESC"));
    // GetFilterCode gives the condition text a list filter adds; the assert below fixes its exact
    // form, blanks included.
    const QString nameCondition = name.GetFilterCode(QString(), QString());
    TOyFiltreEdit amount;
    amount.F_FieldName = QStringLiteral("TUTAR");
    amount.F_FieldType = ftInteger;
    amount.F_FilterType = ftBuyukEsit;
    amount.SetText(QStringLiteral("5"));
    const QString amountCondition = amount.GetFilterCode(QString(), QString());
    ASSERT_EQ(nameCondition, QStringLiteral(" AND ADI LIKE '%DESC%' "));

    struct Case
    {
        const char *what;
        QStringList lines;
        QString conditions; // the list's own conditions, for isql-fb
    };
    const QString head[] = {QStringLiteral("SELECT ID, ADI, TUTAR"), QStringLiteral("FROM LISTE"), QStringLiteral("WHERE 1=1")};
    const QStringList base(std::begin(head), std::end(head));
    // Rows whose ADI holds DESC are 1, 3 and 5, with amounts 10, 30 and 3. The first case
    // therefore counts 3 and sums 43, and with TUTAR >= 5 the others count 2 and sum 40.
    const Case cases[] = {
        {"filter_then_sort_line", base + QStringList{nameCondition, QStringLiteral("ORDER BY  ID DESC")},
         QStringLiteral("ADI LIKE '%DESC%'")},
        {"two_filters_sort_with_desc_line",
         base + QStringList{nameCondition, amountCondition, QStringLiteral("ORDER BY ID"), QStringLiteral("DESC")},
         QStringLiteral("ADI LIKE '%DESC%' AND TUTAR >= 5")},
        {"no_sort", base + QStringList{amountCondition, nameCondition}, QStringLiteral("TUTAR >= 5 AND ADI LIKE '%DESC%'")},
    };
    platform::TADConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(db.EngineParams());
    connection.Open();
    TOyGenelCmp genel;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // isql-fb answers count and sum as text, so the fields are compared as strings.
        const QStringList expected =
            db.IsqlValues(QStringLiteral("SELECT COUNT(*) AS ADET, SUM(TUTAR) AS TOPLAM FROM LISTE WHERE ") + c.conditions
                          + u';');
        ASSERT_EQ(expected.size(), 2);
        TOyAdQuery list;
        list.SetConnection(&connection);
        list.SetSQL(c.lines);
        list.Open();
        int shown = 0;
        // Walking the open list to its end counts the rows it really shows, independently of the
        // sum query.
        for (; !list.Eof(); list.Next())
            ++shown;
        EXPECT_EQ(QString::number(shown), expected[0]) << "the list shows the rows isql-fb counts";
        TOyAdQuery sum;
        sum.SetConnection(&connection);
        // The sum must keep the DESC-holding conditions while dropping ORDER BY and any lone DESC
        // line, or its figures would differ from isql-fb's.
        genel.SQLSUM(&sum, &list, QStringLiteral("SELECT COUNT(*) AS ADET, SUM(TUTAR) AS TOPLAM"), QString());
        EXPECT_EQ(sum.FieldByName(QStringLiteral("ADET"))->AsString(), expected[0]);
        EXPECT_EQ(sum.FieldByName(QStringLiteral("TOPLAM"))->AsString(), expected[1]);
    }
}

TEST(OyGenelUSQLUnicode, DBIsUnicodeSetsTheRewritingSwitch)
{
    testsupport::Application();
    TOyGenelCmp a;
    TOyGenelCmp b;
    // The setter also sets the dialect's process-wide switch, after which MSSQL text literals get
    // the N prefix.
    a.SetDBIsUnicode(true);
    EXPECT_TRUE(OyAdQueryDialect::UnicodeSwitch());
    EXPECT_EQ(OyAdQueryDialect::ConvertSQLDialect(QStringLiteral("MSSQL"), QStringLiteral("SELECT 'x'")),
              QStringLiteral("SELECT N'x'"));
    // The switch follows the last value set on any component.
    b.SetDBIsUnicode(false);
    // Each component keeps its own value, so a still reports true while the shared switch is off.
    EXPECT_TRUE(a.DBIsUnicode());
    EXPECT_FALSE(OyAdQueryDialect::UnicodeSwitch());
}

// Each locale name becomes the instance's name in test output.
INSTANTIATE_TEST_SUITE_P(Locales, SQLBuilders, ::testing::Values("en_US", "de_DE"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
