/*
 * Converts between calendar dates, times of day and day serials, and splits a serial into a day
 * count from 0001-01-01 plus milliseconds. Every reading direction goes through ToTimeStamp, which
 * rounds to the millisecond and checks the range; the writing direction builds the whole part and
 * the fraction separately and joins them with Combine.
 */
#include "SerialDate.h"

#include <cmath>

namespace DaySerial {

namespace {

QDate Epoch()
{
    return QDate(1899, 12, 30);
}

// Serials of 0001-01-01 and 9999-12-31: the range the family's programs accept.
constexpr double kFirstSerial = -693593;
constexpr double kLastSerial = 2958465;

} // namespace

std::optional<double> TryEncodeDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return std::nullopt;
    // 1900-01-01 gives 2; 1899-12-29 gives -1.
    return double(Epoch().daysTo(QDate(year, month, day)));
}

std::optional<double> TryEncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        return std::nullopt;
    const qint64 msecs = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    // 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    return double(msecs) / double(kMSecsPerDay);
}

double Combine(double date, double time)
{
    // Combine(-1, 0.25) is -1.25, which ToTimeStamp reads back as 1899-12-29 06:00.
    return date < 0 ? date - time : date + time;
}

std::optional<TimeStamp> ToTimeStamp(double value)
{
    // One day of slack on each side so that the carry of rounding stays in range.
    if (!std::isfinite(value) || value < kFirstSerial - 1 || value > kLastSerial + 1)
        return std::nullopt;
    // Rounding the whole value (halves to even) carries 23:59:59.9996 into the next day.
    const qint64 total = std::llrint(value * double(kMSecsPerDay));
    // For -1.25, total is -108000000; day is -1 and time is 108000000 % 86400000 = 21600000,
    // 06:00. Since -0.5 gives day 0, it reads as 12:00 of day 0, like 0.5.
    const qint64 day = total / kMSecsPerDay; // toward zero: the whole part counts back
    const qint64 time = (total < 0 ? -total : total) % kMSecsPerDay;
    const qint64 stampDay = kEpochTimeStampDay + day;
    // Refuses days before 0001-01-01 or after 9999-12-31, which the slack above let through.
    if (stampDay < 1 || stampDay > kEpochTimeStampDay + qint64(kLastSerial))
        return std::nullopt;
    return TimeStamp{stampDay, int(time)};
}

QDate ToDate(double value)
{
    const auto stamp = ToTimeStamp(value);
    // Day 0 of the serial is kEpochTimeStampDay, so the difference counts from the epoch.
    return stamp ? Epoch().addDays(stamp->date - kEpochTimeStampDay) : QDate();
}

QTime ToTime(double value)
{
    const auto stamp = ToTimeStamp(value);
    return stamp ? QTime::fromMSecsSinceStartOfDay(stamp->time) : QTime();
}

QDateTime ToDateTime(double value)
{
    const auto stamp = ToTimeStamp(value);
    if (!stamp)
        return QDateTime();
    return QDateTime(Epoch().addDays(stamp->date - kEpochTimeStampDay),
                     QTime::fromMSecsSinceStartOfDay(stamp->time), Qt::LocalTime);
}

double FromDate(QDate date)
{
    return date.isValid() ? double(Epoch().daysTo(date)) : 0.0;
}

double FromTime(QTime time)
{
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / double(kMSecsPerDay) : 0.0;
}

double FromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    // Converted to local time first, since serials hold local time.
    const QDateTime local = dateTime.toLocalTime();
    return Combine(FromDate(local.date()), FromTime(local.time()));
}

double Now()
{
    return FromDateTime(QDateTime::currentDateTime());
}

} // namespace DaySerial
