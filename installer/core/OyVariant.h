#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <optional>

/// A currency amount as the original's variant holds it: fixed point with four
/// decimals. Stored in a QVariant as its own type because the settings cache file
/// writes it as an exact decimal number and reads such numbers back as currency.
struct TCurrency
{
    qint64 scaled = 0; ///< the amount times 10,000

    /// The amount nearest to value (half away from zero). The value must lie within
    /// about ±9.2e14.
    static TCurrency FromDouble(double value);

    /// Parses an optional "-", one or more digits, and optionally "." followed by one
    /// to four digits ("12.5", "-0.0001", "3"). No value for anything else or when the
    /// amount does not fit.
    static std::optional<TCurrency> FromString(QStringView text);

    double ToDouble() const { return double(scaled) / 10000.0; }

    /// "." as decimal point, the fraction's trailing zeros dropped and no point for a
    /// whole amount: "12.5", "-0.0001", "3".
    QString ToString() const;

    friend bool operator==(TCurrency, TCurrency) = default;
};
Q_DECLARE_METATYPE(TCurrency)

/// A date-time as the original's variant holds it: days since 1899-12-30 with the time
/// of day as fraction, in local time. Before that day the whole part counts back and the
/// fraction still counts forward (-1.25 is 1899-12-29 06:00).
struct TDateTimeValue
{
    double days = 0;

    /// The value of a QDateTime, taken in local time.
    static TDateTimeValue FromDateTime(const QDateTime &dateTime);

    /// The local date-time of the value, to the millisecond.
    QDateTime ToDateTime() const;

    /// Milliseconds since 1970-01-01 00:00 UTC of the stored local time.
    qint64 ToMSecsSinceEpoch() const { return ToDateTime().toMSecsSinceEpoch(); }

    friend bool operator==(TDateTimeValue, TDateTimeValue) = default;
};
Q_DECLARE_METATYPE(TDateTimeValue)

/// Registers the conversions QVariant offers for the two types (TCurrency to double
/// and QString; TDateTimeValue to double and QDateTime), so that toDouble() and the
/// like work on them. Idempotent and thread-safe; the cache calls it.
void RegisterOyVariantTypes();
