#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

/// Date-times as the family's programs keep them: a double counting days since
/// 1899-12-30, with the time of day as the fraction, in local time. Before that day the
/// whole part counts back while the fraction still counts forward (-1.25 is 1899-12-29
/// 06:00). Dates run from 0001-01-01 to 9999-12-31 in the proleptic Gregorian calendar.
namespace DaySerial {

inline constexpr qint64 kMSecsPerDay = 86400000;

/// The time-stamp day (below) of 1899-12-30, the serial's day 0.
inline constexpr qint64 kEpochTimeStampDay = 693594;

/// A date-time split into the family's time stamp: the day counted from 0001-01-01
/// (that day is 1) and the milliseconds of the day.
struct TimeStamp
{
    qint64 date = 0;
    int time = 0;
};

/// The serial of a calendar date; no value for an impossible date (31 February,
/// month 13, year outside 1..9999).
std::optional<double> TryEncodeDate(int year, int month, int day);

/// The fraction of a time of day; no value for an impossible time (hour 24, minute 60,
/// millisecond 1000).
std::optional<double> TryEncodeTime(int hour, int minute, int second, int msec);

/// date + time joined the way the original does: the time is subtracted from a date
/// before the epoch, so that the fraction still counts forward.
double Combine(double date, double time);

/// The value rounded to the millisecond and split into day and time; a time that rounds
/// to midnight carries into the next day. No value when the serial is not finite or lies
/// outside the dates above.
std::optional<TimeStamp> ToTimeStamp(double value);

/// The local date of the value; an invalid QDate when it is out of range.
QDate ToDate(double value);

/// The time of day of the value, to the millisecond; an invalid QTime when the value is
/// out of range.
QTime ToTime(double value);

/// The local date-time of the value; invalid when the value is out of range.
QDateTime ToDateTime(double value);

/// The serial of a date at midnight; 0 for an invalid date.
double FromDate(QDate date);

/// The fraction of a time of day; 0 for an invalid time.
double FromTime(QTime time);

/// The serial of a date-time, taken in local time; 0 for an invalid one.
double FromDateTime(const QDateTime &dateTime);

/// The current local date-time.
double Now();

} // namespace DaySerial

// The data layer's name for the same serials.
namespace platform {
namespace SerialDate = ::DaySerial;
}
