/*
 * Checks conversion between date-times and serial day numbers counted from 30 December 1899, with
 * the time of day as the fraction. The conversions are tested in both directions, at the edges of
 * millisecond rounding, on invalid input and for times before day zero.
 */
#include "SerialDate.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct SerialCase
{
    const char *what;
    QDateTime dateTime;
    double serial;
};

TEST(SerialDate, CountsDaysFrom1899WithTheTimeAsFraction)
{
    const SerialCase cases[] = {
        {"day zero", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {"a century later", QDateTime(QDate(2000, 1, 1), QTime(0, 0)), 36526.0},
        {"noon", QDateTime(QDate(2024, 2, 29), QTime(12, 0)), 45351.5},
        {"before day zero the fraction counts forward", QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const SerialCase &c : cases) {
        EXPECT_DOUBLE_EQ(SerialDate::FromDateTime(c.dateTime), c.serial) << c.what;
        EXPECT_EQ(SerialDate::ToDateTime(c.serial), c.dateTime) << c.what;
    }
}

TEST(SerialDate, RoundsToTheMillisecondAndCarriesMidnight)
{
    // Less than a millisecond before midnight, so it rounds up to 45352.0: the date moves on to 1
    // March and the time becomes midnight.
    const double almost = 45351.0 + 0.99999999999;
    EXPECT_EQ(SerialDate::ToDate(almost), QDate(2024, 3, 1));
    EXPECT_EQ(SerialDate::ToTime(almost), QTime(0, 0));
    // A quarter second as a fraction of a day's 86400 seconds gives exactly 250 milliseconds past
    // noon.
    EXPECT_EQ(SerialDate::ToTime(0.5 + 0.25 / 86400.0), QTime(12, 0, 0, 250));
    EXPECT_FALSE(SerialDate::ToDate(std::nan("")).isValid());
    // An invalid date converts to day zero.
    EXPECT_DOUBLE_EQ(SerialDate::FromDate(QDate()), 0.0);
    EXPECT_DOUBLE_EQ(SerialDate::FromTime(QTime(18, 0)), 0.75);
}

} // namespace
