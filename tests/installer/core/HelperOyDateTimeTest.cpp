// Day serials: days since 1899-12-30 with the time of day as the fraction.
#include "HelperOyDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace DaySerial;

TEST(DaySerial, EncodesCalendarDatesOnTheFamilysAnchors)
{
    struct Case
    {
        int year, month, day;
        double serial;
    };
    // Serials that the family's stored data and spreadsheets agree on.
    const Case cases[] = {
        {1899, 12, 30, 0},     {1899, 12, 31, 1},      {1900, 1, 1, 2},    {2000, 1, 1, 36526},
        {2023, 3, 15, 45000},  {1, 1, 1, -693593},     {9999, 12, 31, 2958465},
        {1899, 12, 29, -1},    {2024, 2, 29, 45351},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(c.year).arg(c.month).arg(c.day).toStdString());
        const auto serial = TryEncodeDate(c.year, c.month, c.day);
        ASSERT_TRUE(serial.has_value());
        EXPECT_EQ(*serial, c.serial);
        EXPECT_EQ(ToDate(c.serial), QDate(c.year, c.month, c.day));
        EXPECT_EQ(FromDate(QDate(c.year, c.month, c.day)), c.serial);
    }
}

TEST(DaySerial, RefusesImpossibleDatesAndTimes)
{
    struct DateCase
    {
        const char *what;
        int year, month, day;
    };
    // Dates rejected, including 29 February 1900, since 1900 is not a leap year, and years outside
    // 1 to 9999.
    const DateCase dates[] = {
        {"31 February", 2023, 2, 31}, {"29 February of a common year", 2023, 2, 29},
        {"1900 is no leap year", 1900, 2, 29}, {"month 13", 2023, 13, 1},
        {"month 0", 2023, 0, 1}, {"day 0", 2023, 1, 0}, {"year 0", 0, 1, 1}, {"year 10000", 10000, 1, 1},
    };
    for (const DateCase &c : dates) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(TryEncodeDate(c.year, c.month, c.day).has_value());
    }
    struct TimeCase
    {
        const char *what;
        int hour, minute, second, msec;
    };
    const TimeCase times[] = {
        {"hour 24", 24, 0, 0, 0}, {"minute 60", 1, 60, 0, 0}, {"second 60", 1, 0, 60, 0},
        {"millisecond 1000", 1, 0, 0, 1000}, {"negative", -1, 0, 0, 0},
    };
    for (const TimeCase &c : times) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(TryEncodeTime(c.hour, c.minute, c.second, c.msec).has_value());
    }
    // A time is the fraction of a day: 12:00 is 0.5 and 6:00 is 0.25.
    EXPECT_EQ(TryEncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(TryEncodeTime(6, 0, 0, 0), 0.25);
}

TEST(DaySerial, SplitsIntoTimeStampsAsTheFamilysProgramsDo)
{
    struct Case
    {
        const char *what;
        double value;
        qint64 date;
        int time;
    };
    // ToTimeStamp splits a serial into a day number and the milliseconds of that day. For -1.25
    // the day is one before the epoch and the fraction 0.25 counts forward from its midnight,
    // giving 21600000 ms, or 6:00. A value 0.4 ms before midnight rounds into the next day. Serial
    // -693593 is day number 1.
    const Case cases[] = {
        {"the epoch", 0, kEpochTimeStampDay, 0},
        {"noon after the epoch", 0.5, kEpochTimeStampDay, 43200000},
        {"before the epoch the fraction still counts forward", -1.25, kEpochTimeStampDay - 1, 21600000},
        {"half a millisecond before midnight carries into the next day", 1.0 - 0.4 / 86400000.0,
         kEpochTimeStampDay + 1, 0},
        {"the first day", -693593, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto stamp = ToTimeStamp(c.value);
        ASSERT_TRUE(stamp.has_value());
        EXPECT_EQ(stamp->date, c.date);
        EXPECT_EQ(stamp->time, c.time);
    }
    // NaN, the infinities, huge values and serials past either end of the year range give no time
    // stamp, and give invalid QDate and QDateTime results.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             1e300, -1e300, 2958467.0, -693595.0}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ToTimeStamp(bad).has_value());
        EXPECT_FALSE(ToDate(bad).isValid());
        EXPECT_FALSE(ToDateTime(bad).isValid());
    }
}

TEST(DaySerial, DateTimesRoundTripThroughQDateTime)
{
    // The cases cover a time before the epoch, the first and last days of the range, and a leap
    // day, each to the millisecond.
    const QDateTime cases[] = {
        QDateTime(QDate(2023, 1, 5), QTime(9, 5, 3, 7)),
        QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
        QDateTime(QDate(1850, 7, 1), QTime(23, 59, 59, 999)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1)),
        QDateTime(QDate(2024, 2, 29), QTime(12, 0)),
    };
    for (const QDateTime &dateTime : cases) {
        SCOPED_TRACE(dateTime.toString(Qt::ISODateWithMs).toStdString());
        const double serial = FromDateTime(dateTime);
        EXPECT_EQ(ToDateTime(serial), dateTime);
        EXPECT_EQ(ToDate(serial), dateTime.date());
        EXPECT_EQ(ToTime(serial), dateTime.time());
        EXPECT_EQ(Combine(FromDate(dateTime.date()), *TryEncodeTime(dateTime.time().hour(), dateTime.time().minute(),
                                                                    dateTime.time().second(), dateTime.time().msec())),
                  serial);
    }
    // An invalid QDateTime or QDate maps to serial 0.
    EXPECT_EQ(FromDateTime(QDateTime()), 0.0);
    EXPECT_EQ(FromDate(QDate()), 0.0);
}

TEST(DaySerial, NowLiesBetweenTwoReadingsOfTheClock)
{
    // One millisecond of slack on each side allows for rounding the serial to whole milliseconds.
    const QDateTime before = QDateTime::currentDateTime();
    const double now = Now();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime read = ToDateTime(now);
    EXPECT_LE(before.addMSecs(-1), read);
    EXPECT_LE(read, after.addMSecs(1));
}

} // namespace
