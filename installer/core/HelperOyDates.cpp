// TUtils on dates and times (day serials) and the SQL date and time literals.
#include "HelperOyUtils.h"

#include "HelperOyDateTime.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

using DaySerial::kMSecsPerDay;

/// The engines read month names in English whatever the server's or the user's
/// language, so the table is fixed rather than the locale's.
constexpr const char *kSqlMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/// value in general floating-point form with 15 significant digits and "." as the
/// decimal point: fixed notation from 1E-5 up to below 1E15, else "1.5E20", "1E-7".
QString GeneralFloatText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : QString::number(value);
    // The 'e' form rounds to 15 digits first, so the exponent is that of the rounded
    // value (9.9999999999999999E14 becomes 1E15).
    const QString scientific = QString::number(value, 'e', 14);
    const qsizetype ePos = scientific.indexOf(u'e');
    const int exponent = scientific.mid(ePos + 1).toInt();
    const bool negative = value < 0;
    QString digits = scientific.left(ePos).remove(u'.').remove(u'-');
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString text;
    if (exponent >= 15 || exponent < -5) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += u'.' + digits.mid(1);
        text += u'E' + QString::number(exponent);
    } else if (exponent >= 0) {
        const QString padded = digits.leftJustified(exponent + 1, u'0');
        text = padded.left(exponent + 1);
        if (padded.size() > exponent + 1)
            text += u'.' + padded.mid(exponent + 1);
    } else {
        text = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
    }
    return negative ? u'-' + text : text;
}

/// Reads a run of "0" to "9" (empty: 0); no value when it does not fit an int.
std::optional<int> RunValue(QStringView run)
{
    int value = 0;
    for (const QChar ch : run) {
        if (qMulOverflow(value, 10, &value) || qAddOverflow(value, int(ch.unicode() - u'0'), &value))
            return std::nullopt;
    }
    return value;
}

} // namespace

int TUtils::DateToInt(double date)
{
    if (!std::isfinite(date))
        return 0;
    return int(std::clamp(std::trunc(date), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

QString TUtils::DateToStr(double date)
{
    return QString::number(DateToInt(date));
}

QString TUtils::DateTimeToStr(double dateTime)
{
    return GeneralFloatText(dateTime);
}

double TUtils::StrToDateTime(const QString &str)
{
    bool ok = false;
    // QString reads the C form: "." only, no thousands separators, whatever the locale.
    const double value = str.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

double TUtils::StrToDateLocale(const QString &str)
{
    // A final "." closes the last run; every character other than "0" to "9" ends one.
    const QString text = str + u'.';
    int parts[3] = {0, 0, 0};
    int found = 0;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size() && found < 3; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch >= u'0' && ch <= u'9')
            continue;
        const auto value = RunValue(QStringView(text).mid(runStart, i - runStart));
        if (!value)
            return 0;
        parts[found++] = *value;
        runStart = i + 1;
    }
    const int d = parts[0], m = parts[1], y = parts[2];
    if (d <= 0 || m <= 0 || y <= 0)
        return 0;
    std::optional<double> date;
    if (y >= 32)
        date = DaySerial::TryEncodeDate(y, m, d);
    else if (d >= 32)
        date = DaySerial::TryEncodeDate(d, m, y);
    // An impossible date answers 0 like any other text that is no date.
    return date.value_or(0.0);
}

qint64 TUtils::DateTimeToMilliseconds(double dateTime)
{
    const auto stamp = DaySerial::ToTimeStamp(dateTime);
    return stamp ? stamp->date * kMSecsPerDay + stamp->time : 0;
}

qint64 TUtils::TimeToMilliSeconds(double time)
{
    if (!std::isfinite(time))
        return 0;
    const double absolute = std::fabs(time);
    return std::llrint((absolute - std::trunc(absolute)) * double(kMSecsPerDay));
}

bool TUtils::DateInRange(double date, double startDate, double endDate, bool inclusive)
{
    const int d = DateToInt(date), s = DateToInt(startDate), e = DateToInt(endDate);
    return inclusive ? s <= d && d <= e : s < d && d < e;
}

bool TUtils::DateTimeInRange(double dateTime, double startDateTime, double endDateTime, bool inclusive)
{
    const qint64 t = DateTimeToMilliseconds(dateTime);
    const qint64 s = DateTimeToMilliseconds(startDateTime);
    const qint64 e = DateTimeToMilliseconds(endDateTime);
    return inclusive ? s <= t && t <= e : s < t && t < e;
}

bool TUtils::TimeInRange(double time, double startTime, double endTime, bool inclusive)
{
    const qint64 t = TimeToMilliSeconds(time);
    const qint64 s = TimeToMilliSeconds(startTime);
    const qint64 e = TimeToMilliSeconds(endTime);
    if (e >= s)
        return inclusive ? s <= t && t <= e : s < t && t < e;
    // Across midnight.
    return inclusive ? t >= s || t <= e : t > s || t < e;
}

// --- SQL literals -------------------------------------------------------------------

QString TUtils::SQLConvertDate(double tarih, const QString &nullValue)
{
    if (!(tarih > 0))
        return nullValue;
    const QDate date = DaySerial::ToDate(tarih);
    if (!date.isValid())
        return nullValue;
    return QStringLiteral("%1.%2.%3")
        .arg(date.day())
        .arg(QLatin1String(kSqlMonthNames[date.month() - 1]))
        .arg(date.year());
}

QString TUtils::SQLConvertTime(double tarih, const QString &nullValue, const QString &separator)
{
    if (!(tarih > 0))
        return nullValue;
    const QTime time = DaySerial::ToTime(tarih);
    if (!time.isValid())
        return nullValue;
    // After a colon the engines read the last field as milliseconds: 7 ms is ":7".
    return QString::number(time.hour()) + separator + QString::number(time.minute()) + separator
        + QString::number(time.second()) + separator + QString::number(time.msec());
}

QString TUtils::SQLConvertDateTime(double tarih, const QString &nullValue, const QString &separator)
{
    // No date gives the null value once, never "NULL NULL".
    if (!(tarih > 0) || !DaySerial::ToTimeStamp(tarih))
        return nullValue;
    return SQLConvertDate(tarih, nullValue) + u' ' + SQLConvertTime(tarih, nullValue, separator);
}

QString TUtils::SQLTarihCevir(double tarih, const QString &nullValue, const QString &separator, bool timeStamp)
{
    const QString date = SQLConvertDate(tarih, nullValue);
    if (!timeStamp)
        return date;
    const QString time = SQLConvertTime(tarih, nullValue, separator);
    return time == nullValue ? date : date + u' ' + time;
}
