// TUtils on dates and times, and the SQL date and time literals.
#include "HelperOyDateTime.h"
#include "HelperOyUtils.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// These helpers dereference the optionals, so they are only for dates and times known to be valid.
double Date(int year, int month, int day)
{
    return *DaySerial::TryEncodeDate(year, month, day);
}

double DateTime(int year, int month, int day, int hour, int minute, int second = 0, int msec = 0)
{
    return DaySerial::Combine(Date(year, month, day), *DaySerial::TryEncodeTime(hour, minute, second, msec));
}

double Time(int hour, int minute, int second = 0, int msec = 0)
{
    return *DaySerial::TryEncodeTime(hour, minute, second, msec);
}

/// Runs each test twice: under the C locale and under Turkish (Qt's default locale and
/// the C library's), where decimal commas and dotted capitals could leak into texts.
class DatesTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // The name is copied because the pointer setlocale returns may be overwritten by later
        // setlocale calls.
        m_previousCLocale = std::setlocale(LC_ALL, nullptr);
        if (std::string(GetParam()) == "tr_TR") {
            // The Turkish run is skipped, not failed, where that C locale is not installed.
            if (!std::setlocale(LC_ALL, "tr_TR.UTF-8"))
                GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (Debian locales-all)";
            QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        }
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, m_previousCLocale.c_str());
        // Qt's default goes back to the C locale, not to whatever was set before the test.
        QLocale::setDefault(QLocale::c());
    }

private:
    std::string m_previousCLocale;
};

// Every test in the suite runs once under "C" and once under "tr_TR".
INSTANTIATE_TEST_SUITE_P(Locales, DatesTest, ::testing::Values("C", "tr_TR"));

TEST_P(DatesTest, DayCountsAndTheirTexts)
{
    struct Case
    {
        const char *what;
        double value;
        int days;
        QString general;
    };
    // DateToInt cuts toward zero, so -1.25 gives -1, and 1e20 gives int's maximum. DateTimeToStr
    // writes at most fifteen significant digits with a point. It switches to exponent form for
    // 1e20 and 0.000001, while 0.00001 stays fixed.
    const Case cases[] = {
        {"the epoch", 0, 0, QStringLiteral("0")},
        {"noon", 45000.5, 45000, QStringLiteral("45000.5")},
        {"before the epoch the count is cut toward zero", -1.25, -1, QStringLiteral("-1.25")},
        {"fifteen significant digits", 1.0 / 3.0, 0, QStringLiteral("0.333333333333333")},
        {"a time of day with its milliseconds", 45123.123456789, 45123, QStringLiteral("45123.123456789")},
        {"large values in exponent form", 1e20, std::numeric_limits<int>::max(), QStringLiteral("1E20")},
        {"tiny values in exponent form", 0.000001, 0, QStringLiteral("1E-6")},
        {"the smallest fixed value", 0.00001, 0, QStringLiteral("0.00001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::DateToInt(c.value), c.days);
        EXPECT_EQ(TUtils::DateToStr(c.value), QString::number(c.days));
        EXPECT_EQ(TUtils::DateTimeToStr(c.value), c.general);
        // Back to the value within the fifteen digits written.
        EXPECT_NEAR(TUtils::StrToDateTime(c.general), c.value, std::abs(c.value) * 1e-14);
    }
}

TEST_P(DatesTest, StrToDateTimeReadsOnlyNumbersWithAPoint)
{
    struct Case
    {
        const char *what;
        QString text;
        double value;
    };
    // Only plain numbers with a point are read, with surrounding blanks ignored. Commas, letters,
    // empty text, "inf" and "nan" all give 0.
    const Case cases[] = {
        {"a point", QStringLiteral("45000.25"), 45000.25},
        {"blanks around", QStringLiteral(" 12 "), 12},
        {"negative", QStringLiteral("-3.5"), -3.5},
        {"a decimal comma is no number", QStringLiteral("1,5"), 0},
        {"nor is a thousands separator", QStringLiteral("1,500"), 0},
        {"letters", QStringLiteral("abc"), 0},
        {"empty", QString(), 0},
        {"infinity", QStringLiteral("inf"), 0},
        {"not a number", QStringLiteral("nan"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::StrToDateTime(c.text), c.value);
    }
}

TEST_P(DatesTest, StrToDateLocaleReadsDayMonthYearOrYearFirst)
{
    struct Case
    {
        const char *what;
        QString text;
        double date;
    };
    // The cases show day.month.year or year-month-day with any separators and no padding, and
    // anything after the date is ignored. Each of the following gives 0: a two-digit year, a
    // missing, zero or empty part, a leading blank, a date that does not exist, a year past 9999,
    // a part too long for a number, and non-ASCII digits.
    const Case cases[] = {
        {"day, month, year", QStringLiteral("15.01.2023"), Date(2023, 1, 15)},
        {"year first", QStringLiteral("2023-01-15"), Date(2023, 1, 15)},
        {"any separators, no padding", QStringLiteral("5/1/2023 10:30"), Date(2023, 1, 5)},
        {"a two-digit year is ambiguous", QStringLiteral("15/01/23"), 0},
        {"no year", QStringLiteral("1.2"), 0},
        {"a zero part", QStringLiteral("0.1.2023"), 0},
        {"an empty part", QStringLiteral("15..2023"), 0},
        {"a leading blank starts with an empty part", QStringLiteral(" 15.01.2023"), 0},
        {"31 February is no date", QStringLiteral("31.02.2023"), 0},
        {"month 13 is no date", QStringLiteral("1.13.2023"), 0},
        {"29 February of a leap year", QStringLiteral("29.02.2024"), Date(2024, 2, 29)},
        {"29 February of a common year", QStringLiteral("29.02.2023"), 0},
        {"a year past 9999", QStringLiteral("1.1.10000"), 0},
        {"a part too long for a number", QStringLiteral("99999999999.1.2023"), 0},
        {"Arabic-Indic digits are not read", QStringLiteral("١٥.٠١.٢٠٢٣"), 0},
        {"empty", QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::StrToDateLocale(c.text), c.date);
    }
}

TEST_P(DatesTest, MillisecondsCountFromTheFirstDayOfYearOne)
{
    const QDate first(1, 1, 1);
    struct Case
    {
        const char *what;
        double value;
        QDate date;
        qint64 msecOfDay;
    };
    const Case cases[] = {
        {"the epoch", 0, QDate(1899, 12, 30), 0},
        {"the first day", Date(1, 1, 1), first, 0},
        {"a date-time", DateTime(2023, 1, 5, 9, 5, 3, 7), QDate(2023, 1, 5), ((9 * 60 + 5) * 60 + 3) * 1000 + 7},
        {"before the epoch", -1.25, QDate(1899, 12, 29), 6 * 3600 * 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The count starts with 1 January of year 1 as day one, so that day alone gives 86400000
        // ms. Any other date adds its days from that day, then its milliseconds of the day.
        EXPECT_EQ(TUtils::DateTimeToMilliseconds(c.value), (first.daysTo(c.date) + 1) * 86400000 + c.msecOfDay);
    }
    struct TimeCase
    {
        const char *what;
        double value;
        qint64 msecs;
    };
    // Only the fraction of the absolute value counts. For -1.25 that is 0.25, or 21600000 ms; for
    // 45000.75 it is 0.75, or 64800000 ms.
    const TimeCase times[] = {
        {"noon", 0.5, 43200000},
        {"the date is ignored", 45000.75, 64800000},
        {"the absolute value", -1.25, 21600000},
        {"rounded to the millisecond", Time(9, 5, 3, 7), 32703007},
    };
    for (const TimeCase &c : times) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::TimeToMilliSeconds(c.value), c.msecs);
    }
}

TEST_P(DatesTest, RangesOfDaysDateTimesAndTimes)
{
    struct Case
    {
        const char *what;
        bool (*check)(double, double, double, bool);
        double value, start, end;
        bool inclusive;
        bool inRange;
    };
    const double day = Date(2023, 6, 10);
    // DateInRange compares whole days, so an evening lies within its own day when the range is
    // inclusive. DateTimeInRange compares moments. Before the epoch, -1.0 is 29 December at 0:00,
    // -1.25 is 6:00 and -1.5 is 12:00, so -1.25 lies strictly inside. TimeInRange ignores the
    // date, and a start later than the end wraps past midnight.
    const Case cases[] = {
        {"a day counts whole: its evening is inside", &TUtils::DateInRange, day + 0.9, day, day, true, true},
        {"a day is not strictly inside itself", &TUtils::DateInRange, day + 0.9, day, day + 1, false, false},
        {"a day strictly inside", &TUtils::DateInRange, day + 1, day, day + 2, false, true},
        {"a date-time equal to the start, inclusive", &TUtils::DateTimeInRange, day + 0.5, day + 0.5, day + 1, true, true},
        {"a date-time equal to the start, exclusive", &TUtils::DateTimeInRange, day + 0.5, day + 0.5, day + 1, false, false},
        {"a date-time a millisecond later", &TUtils::DateTimeInRange, DateTime(2023, 6, 10, 12, 0, 0, 1),
         day + 0.5, day + 1, false, true},
        {"before the epoch the fraction counts forward: -1.5 is after -1.25", &TUtils::DateTimeInRange, -1.25, -1.0,
         -1.5, false, true},
        {"across midnight, late", &TUtils::TimeInRange, Time(23, 30), Time(22, 0), Time(2, 0), true, true},
        {"across midnight, early", &TUtils::TimeInRange, Time(1, 0), Time(22, 0), Time(2, 0), true, true},
        {"across midnight, midday is outside", &TUtils::TimeInRange, Time(12, 0), Time(22, 0), Time(2, 0), true, false},
        {"across midnight, on the end, exclusive", &TUtils::TimeInRange, Time(2, 0), Time(22, 0), Time(2, 0), false, false},
        {"within a day, on the end, inclusive", &TUtils::TimeInRange, Time(17, 0), Time(9, 0), Time(17, 0), true, true},
        {"within a day, the date part is ignored", &TUtils::TimeInRange, day + Time(10, 0), Time(9, 0), Time(17, 0), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.check(c.value, c.start, c.end, c.inclusive), c.inRange);
    }
}

TEST_P(DatesTest, SqlDateLiteralsUseTheEnglishMonthNames)
{
    // The month names stay English under either locale.
    const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(TUtils::SQLConvertDate(Date(2023, month, 5), QStringLiteral("NULL")),
                  QStringLiteral("5.%1.2023").arg(QLatin1String(months[month - 1])));
    }
    struct Case
    {
        const char *what;
        double value;
        QString date, time, dateTime;
    };
    // The date is written as day.Mon.year without padding. The time is hours, minutes, seconds and
    // milliseconds joined by the given separator, also unpadded. Rounding to the millisecond can
    // carry into the next day. Zero, negative values, NaN and years past 9999 give the null text
    // passed in. SQLTarihCevir gives the date alone when its flag is false and the date and time
    // when it is true.
    const Case cases[] = {
        {"no padding, the milliseconds too", DateTime(2023, 1, 5, 9, 5, 3, 7), QStringLiteral("5.Jan.2023"),
         QStringLiteral("9:5:3:7"), QStringLiteral("5.Jan.2023 9:5:3:7")},
        {"two-digit milliseconds", DateTime(2023, 1, 5, 10, 0, 0, 45), QStringLiteral("5.Jan.2023"),
         QStringLiteral("10:0:0:45"), QStringLiteral("5.Jan.2023 10:0:0:45")},
        {"three-digit milliseconds as they are", DateTime(2024, 12, 31, 23, 59, 58, 123), QStringLiteral("31.Dec.2024"),
         QStringLiteral("23:59:58:123"), QStringLiteral("31.Dec.2024 23:59:58:123")},
        {"rounding carries into the next day", Date(2023, 1, 5) + 1.0 - 0.4 / 86400000.0, QStringLiteral("6.Jan.2023"),
         QStringLiteral("0:0:0:0"), QStringLiteral("6.Jan.2023 0:0:0:0")},
        {"0 is no date", 0, QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")},
        {"a negative value is no date", -5.5, QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")},
        {"not a number is no date", std::numeric_limits<double>::quiet_NaN(), QStringLiteral("NULL"),
         QStringLiteral("NULL"), QStringLiteral("NULL")},
        {"past year 9999 is no date", 1e9, QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")},
    };
    const QString null = QStringLiteral("NULL");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::SQLConvertDate(c.value, null), c.date);
        EXPECT_EQ(TUtils::SQLConvertTime(c.value, null, QStringLiteral(":")), c.time);
        EXPECT_EQ(TUtils::SQLConvertDateTime(c.value, null, QStringLiteral(":")), c.dateTime);
        EXPECT_EQ(TUtils::SQLTarihCevir(c.value, null, QStringLiteral(":"), false), c.date);
        EXPECT_EQ(TUtils::SQLTarihCevir(c.value, null, QStringLiteral(":"), true), c.dateTime);
    }
    // The separator argument sits between every pair of time parts, not only the first.
    EXPECT_EQ(TUtils::SQLConvertTime(DateTime(2023, 1, 5, 9, 5, 3, 7), null, QStringLiteral(".")),
              QStringLiteral("9.5.3.7"));
}

} // namespace
