#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

#include "NumberText.h"

// An exact decimal number: a 64-bit count of units of 10^-scale, so every value a
// NUMERIC(18,x) or DECIMAL(18,x) column holds, up to 19 digits (NUMERIC(18,4) holds
// -922337203685477.5808 to 922337203685477.5807, 9223372036854775807 units). Scaled
// NUMERIC and DECIMAL values travel through the data layer in this form, so that an
// amount read from a row is written back, bound or matched with the same digits;
// a double is made only when someone asks for one (QVariant::toDouble, AsFloat).

namespace platform {

struct Decimal
{
    qint64 units = 0;
    int scale = 0; ///< 0..18

    /// The exact value of text written with "." (or the given separator) as decimal
    /// point: an optional sign, digits, an optional fraction; blanks around it allowed.
    /// Nothing for text that is no such number or whose whole part does not fit 64-bit
    /// units. Decimals past 18, or past what fits, are rounded half away from zero.
    static std::optional<Decimal> FromText(const QString &text, QChar separator = QLatin1Char('.'));
    /// The exact value of text a person typed, read as TryStrToFloat reads it (the
    /// settings' separators, thousands grouped by three only, "." of program texts
    /// where it cannot be grouping, an exponent "1,5E3"), each digit kept as typed;
    /// nothing otherwise.
    static std::optional<Decimal> FromTypedText(const QString &text, const TFormatSettings &settings);
    /// A double's shortest decimal text (the digits that read back as the same double),
    /// then as FromText; nothing for infinities, NaN or values beyond 64-bit units.
    static std::optional<Decimal> FromDouble(double value);
    static Decimal FromInteger(qint64 value) { return {value, 0}; }
    /// Any value the data layer keeps (a Decimal, a number, "." text); nothing when it
    /// is none of them or is null.
    static std::optional<Decimal> FromVariant(const QVariant &value);

    /// The same value at another scale: more decimals add zeros, fewer round half away
    /// from zero. Nothing when the result does not fit 64-bit units.
    std::optional<Decimal> Rescaled(int newScale) const;

    /// The value with "." and exactly scale decimals: "-12.50".
    QString ToText() const;
    double ToDouble() const;

    /// Value comparison across scales (1.50 equals 1.5).
    friend bool operator==(const Decimal &a, const Decimal &b) { return Compare(a, b) == 0; }
    friend bool operator!=(const Decimal &a, const Decimal &b) { return Compare(a, b) != 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) { return Compare(a, b) < 0; }
    static int Compare(const Decimal &a, const Decimal &b);
};

/// A Decimal in a QVariant, its conversions to double, qint64 and QString registered
/// with Qt's meta-type system first.
QVariant DecimalVariant(const Decimal &value);
/// Whether v holds a Decimal.
bool IsDecimal(const QVariant &v);

} // namespace platform

Q_DECLARE_METATYPE(platform::Decimal)
