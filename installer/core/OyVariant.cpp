/*
 * Converts the fixed-point currency amount to and from double and text, and the day-serial
 * date-time to and from QDateTime through DaySerial. RegisterOyVariantTypes hands these
 * conversions to QMetaType, so that a QVariant holding either type can be read as double, QString
 * or QDateTime.
 */
#include "OyVariant.h"

#include "SerialDate.h"

#include <QtNumeric>

#include <cmath>
#include <mutex>

namespace {

// Four decimal places: 12.5 is stored as 125000.
constexpr qint64 kCurrencyScale = 10000;

} // namespace

TCurrency TCurrency::FromDouble(double value)
{
    // llround rounds halves away from zero.
    return TCurrency{std::llround(value * double(kCurrencyScale))};
}

std::optional<TCurrency> TCurrency::FromString(QStringView text)
{
    qsizetype i = 0;
    const bool negative = text.startsWith(u'-');
    if (negative)
        ++i;
    const auto isDigit = [&](qsizetype at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
    if (!isDigit(i))
        return std::nullopt;

    // Accumulate towards the sign so that the most negative amount parses too.
    const qint64 sign = negative ? -1 : 1;
    qint64 whole = 0;
    for (; isDigit(i); ++i) {
        // Digits are added with the sign, so "-12" goes 0, -1, -12. This lets the most negative
        // qint64 amount parse, although its magnitude does not fit as a positive number.
        if (qMulOverflow(whole, qint64(10), &whole) || qAddOverflow(whole, sign * (text[i].unicode() - u'0'), &whole))
            return std::nullopt;
    }
    qint64 fraction = 0;
    if (i < text.size()) {
        if (text[i] != u'.')
            return std::nullopt;
        ++i;
        int digits = 0;
        for (; isDigit(i); ++i, ++digits)
            fraction = fraction * 10 + (text[i].unicode() - u'0');
        // "12." and text after the digits are rejected. A fifth decimal is refused, not rounded.
        if (digits == 0 || digits > 4 || i != text.size())
            return std::nullopt;
        // The fraction is padded to four digits: "12.5" gives 5, then 5000.
        for (; digits < 4; ++digits)
            fraction *= 10;
    }
    qint64 scaled = 0;
    if (qMulOverflow(whole, kCurrencyScale, &scaled) || qAddOverflow(scaled, sign * fraction, &scaled))
        return std::nullopt;
    return TCurrency{scaled};
}

QString TCurrency::ToString() const
{
    // Work on the magnitude as unsigned so that the most negative amount prints too.
    const bool negative = scaled < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / kCurrencyScale);
    quint64 fraction = magnitude % kCurrencyScale;
    if (fraction != 0) {
        // Fraction 1 becomes "0001", and 5000 becomes "5" once trailing zeros are chopped.
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return text;
}

TDateTimeValue TDateTimeValue::FromDateTime(const QDateTime &dateTime)
{
    return TDateTimeValue{DaySerial::FromDateTime(dateTime)};
}

QDateTime TDateTimeValue::ToDateTime() const
{
    return DaySerial::ToDateTime(days);
}

void RegisterOyVariantTypes()
{
    static std::once_flag once;
    // call_once registers the converters a single time, even when several threads call at once.
    std::call_once(once, [] {
        QMetaType::registerConverter<TCurrency, double>(&TCurrency::ToDouble);
        QMetaType::registerConverter<TCurrency, QString>(&TCurrency::ToString);
        QMetaType::registerConverter<TDateTimeValue, double>([](const TDateTimeValue &value) { return value.days; });
        QMetaType::registerConverter<TDateTimeValue, QDateTime>(&TDateTimeValue::ToDateTime);
    });
}
