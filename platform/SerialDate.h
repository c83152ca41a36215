#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Date-times of the data layer as the family keeps them: a double counting days since
// 1899-12-30, the time of day as the fraction, local time. Before that day the whole
// part counts back while the fraction still counts forward (-1.25 is 1899-12-29 06:00).

namespace platform::SerialDate {

/// The serial of a date at midnight; 0 for an invalid date.
double FromDate(QDate date);
/// The fraction of a time of day; 0 for an invalid time.
double FromTime(QTime time);
/// The serial of a local date-time; 0 for an invalid one.
double FromDateTime(const QDateTime &dateTime);
/// The date of the serial (rounded to the millisecond); invalid when out of range.
QDate ToDate(double serial);
/// The time of day of the serial, to the millisecond.
QTime ToTime(double serial);
/// The local date-time of the serial; invalid when out of range.
QDateTime ToDateTime(double serial);

} // namespace platform::SerialDate
