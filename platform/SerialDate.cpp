#include "SerialDate.h"

#include <cmath>

namespace platform::SerialDate {

namespace {

constexpr qint64 kMSecsPerDay = 86400000;

qint64 epochJulianDay()
{
    return QDate(1899, 12, 30).toJulianDay();
}

// The serial split into a day and the milliseconds of its time, rounded to the
// millisecond; a time that rounds to midnight carries into the next day.
bool split(double serial, qint64 &day, qint64 &msecs)
{
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
        return false;
    day = qint64(std::trunc(serial));
    msecs = std::llround(std::fabs(serial - double(day)) * double(kMSecsPerDay));
    if (msecs >= kMSecsPerDay) {
        msecs -= kMSecsPerDay;
        ++day;
    }
    return true;
}

} // namespace

double FromDate(QDate date)
{
    return date.isValid() ? double(date.toJulianDay() - epochJulianDay()) : 0.0;
}

double FromTime(QTime time)
{
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / double(kMSecsPerDay) : 0.0;
}

double FromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const QDateTime local = dateTime.toLocalTime();
    const double date = FromDate(local.date());
    const double time = FromTime(local.time());
    return date < 0 ? date - time : date + time;
}

QDate ToDate(double serial)
{
    qint64 day = 0, msecs = 0;
    if (!split(serial, day, msecs))
        return {};
    return QDate::fromJulianDay(epochJulianDay() + day);
}

QTime ToTime(double serial)
{
    qint64 day = 0, msecs = 0;
    if (!split(serial, day, msecs))
        return {};
    return QTime::fromMSecsSinceStartOfDay(int(msecs));
}

QDateTime ToDateTime(double serial)
{
    const QDate date = ToDate(serial);
    if (!date.isValid())
        return {};
    return QDateTime(date, ToTime(serial));
}

} // namespace platform::SerialDate
