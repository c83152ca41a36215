#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// An exact decimal number of up to 18 digits: a 64-bit count of units of 10^-scale
// (NUMERIC(18,4) 12345678901234.5678 is 123456789012345678 units at scale 4). Scaled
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
    /// Nothing for text that is no such number or needs more than 18 digits. Text with
    /// more decimals than fit is rounded half away from zero.
    static std::optional<Decimal> FromText(const QString &text, QChar separator = QLatin1Char('.'));
    /// A double's shortest decimal text (the digits that read back as the same double),
    /// then as FromText; nothing for infinities, NaN or values beyond 18 digits.
    static std::optional<Decimal> FromDouble(double value);
    static Decimal FromInteger(qint64 value) { return {value, 0}; }
    /// Any value the data layer keeps (a Decimal, a number, "." text); nothing when it
    /// is none of them or is null.
    static std::optional<Decimal> FromVariant(const QVariant &value);

    /// The same value at another scale: more decimals add zeros, fewer round half away
    /// from zero. Nothing when the result does not fit 18 digits.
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
