/*
 * Implements a fixed-point decimal held as qint64 units with a scale from 0 to 18, whose value is
 * units divided by 10^scale. Parse turns text into a digit string and a decimal point position,
 * and FromDigits then keeps as many decimals as still fit in qint64. Intermediate values are
 * computed in __int128 and checked with Fits before narrowing, and every dropped digit rounds half
 * away from zero. DecimalVariant wraps a value in a QVariant and registers its conversions on the
 * first call.
 */
#include "Decimal.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

namespace platform {

namespace {

using Wide = __int128;

constexpr int kMaxScale = 18;
constexpr int kMaxWholeDigits = 19; // 9223372036854775807 units
constexpr int kMaxExponentDigits = 4;

Wide Pow10(int n)
{
    Wide r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

bool Fits(Wide units)
{
    return units >= Wide(std::numeric_limits<qint64>::min()) && units <= Wide(std::numeric_limits<qint64>::max());
}

// units / 10^drop, rounded half away from zero.
Wide DropDigits(Wide units, int drop)
{
    if (drop <= 0)
        return units;
    const Wide p = Pow10(drop);
    const Wide q = units / p;
    const Wide r = units % p;
    const Wide twice = (r < 0 ? -r : r) * 2;
    // Division truncates towards zero, so the remainder carries the sign of units. For example,
    // 125 with one digit dropped gives q 12, r 5, twice 10 ≥ 10, so 13; -125 gives -13.
    if (twice >= p)
        return units < 0 ? q - 1 : q + 1;
    return q;
}

// The value of the decimal digits with the decimal point before digits[point] (point
// may lie outside them): as many decimals as fit, up to 18, the rest rounding the last
// one half away from zero.
std::optional<Decimal> FromDigits(bool negative, const QByteArray &digits, qsizetype point)
{
    Wide whole = 0;
    int wholeDigits = 0;
    for (qsizetype i = 0; i < point; ++i) {
        const int d = i < digits.size() ? digits[i] - '0' : 0;
        // Leading zeros are skipped, so only significant whole digits count against the limit.
        // Positions past the digits read as zeros: digits "5" with point 3 give 500.
        if (wholeDigits == 0 && d == 0)
            continue;
        if (++wholeDigits > kMaxWholeDigits)
            return std::nullopt;
        whole = whole * 10 + d;
    }
    // Digit k of the fraction (0 first), zeros before and after the digits given.
    auto fractionDigit = [&](qsizetype k) {
        const qsizetype at = point + k;
        return at >= 0 && at < digits.size() ? digits[at] - '0' : 0;
    };
    const qsizetype fractionSize = std::max<qsizetype>(0, digits.size() - point);
    // Tries the most decimals first, then one fewer each time, rounding on the next digit. For
    // example, 123456789.123456789012 does not fit at scale 12; at scale 10 it gives units
    // 1234567891234567890 (next digit 1, no rounding), which fits.
    for (int scale = int(std::min<qsizetype>(fractionSize, kMaxScale)); scale >= 0; --scale) {
        Wide units = whole;
        for (int k = 0; k < scale; ++k)
            units = units * 10 + fractionDigit(k);
        if (scale < fractionSize && fractionDigit(scale) >= 5)
            ++units;
        if (negative)
            units = -units;
        if (Fits(units))
            return Decimal{qint64(units), scale};
    }
    // Nothing fits only when even the whole part rounded to scale 0 overflows qint64.
    return std::nullopt;
}

// Sign, digits, at most one separator and, when exponent is set, an "E" with an
// optional sign and up to four digits.
std::optional<Decimal> Parse(const QString &text, QChar separator, bool exponent)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+'))
        negative = s.at(i++) == u'-';
    QByteArray digits;
    qsizetype point = -1;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // Only the first separator marks the point. A second one ends the digits and is left-over
        // text, so the parse fails.
        if (c == separator && point < 0)
            point = digits.size();
        else if (c >= u'0' && c <= u'9')
            digits += char(c.unicode());
        else
            break;
    }
    // At least one digit is needed: ".5" parses, while "." or "-" alone do not.
    if (digits.isEmpty())
        return std::nullopt;
    if (point < 0)
        point = digits.size();
    if (i < s.size()) {
        if (!exponent || (s.at(i) != u'e' && s.at(i) != u'E'))
            return std::nullopt;
        ++i;
        bool down = false;
        if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+'))
            down = s.at(i++) == u'-';
        const QStringView power = QStringView(s).mid(i);
        if (power.isEmpty() || power.size() > kMaxExponentDigits)
            return std::nullopt;
        int shift = 0;
        for (QChar c : power) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            shift = shift * 10 + (c.unicode() - u'0');
        }
        // The exponent only moves the point. For example, "1.5E3" has digits "15" and point 1,
        // which moves to 4, giving 1500; "25E-3" moves the point from 2 to -1, giving 0.025.
        point += down ? -shift : shift;
    }
    return FromDigits(negative, digits, point);
}

} // namespace

std::optional<Decimal> Decimal::FromText(const QString &text, QChar separator)
{
    return Parse(text, separator, false);
}

std::optional<Decimal> Decimal::FromTypedText(const QString &text, const TFormatSettings &settings)
{
    // Typed text is first rewritten by PlainNumberText into the '.' form and may carry an
    // exponent.
    return Parse(PlainNumberText(text, settings), u'.', true);
}

std::optional<Decimal> Decimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest fixed-point text that reads back as the same double.
    char buffer[400];
    // Fixed notation without a precision gives the shortest digits that read back as the same
    // double, so 0.1 becomes units 1 at scale 1. The buffer leaves room for the roughly 309 whole
    // digits of the largest double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return std::nullopt;
    return FromText(QString::fromLatin1(buffer, result.ptr - buffer));
}

std::optional<Decimal> Decimal::FromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
        return FromDouble(value.toDouble());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool:
        return FromInteger(value.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Values above qint64's maximum are refused instead of wrapped.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return FromInteger(qint64(v));
    }
    case QMetaType::QString:
        return FromText(value.toString());
    case QMetaType::QByteArray:
        return FromText(QString::fromLatin1(value.toByteArray()));
    default:
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return value.value<Decimal>();
        return std::nullopt;
    }
}

std::optional<Decimal> Decimal::Rescaled(int newScale) const
{
    if (newScale < 0 || newScale > kMaxScale)
        return std::nullopt;
    Wide u = units;
    // Widening multiplies, and narrowing rounds half away from zero: 1.25 (units 125, scale 2) at
    // scale 1 gives 13. Fits rejects an overflow from widening.
    if (newScale > scale)
        u *= Pow10(newScale - scale);
    else
        u = DropDigits(u, scale - newScale);
    if (!Fits(u))
        return std::nullopt;
    return Decimal{qint64(u), newScale};
}

QString Decimal::ToText() const
{
    const bool negative = units < 0;
    // The magnitude of the lowest units has no positive qint64.
    QString digits = QString::number(negative ? 0 - quint64(units) : quint64(units));
    if (scale > 0) {
        // Zeros are padded so at least one digit stands before the point: units 5 at scale 3 give
        // "0005" and so "0.005".
        if (digits.size() <= scale)
            digits.prepend(QString(scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - scale, u'.');
    }
    return negative ? u'-' + digits : digits;
}

double Decimal::ToDouble() const
{
    // Both exact as doubles: the one division rounds correctly.
    constexpr qint64 kExact = qint64(1) << 53;
    // 10^22 is the largest power of ten a double holds exactly; any other value goes through its
    // text and from_chars, which also rounds correctly.
    if (units > -kExact && units < kExact && scale <= 22)
        return double(units) / double(Pow10(scale));
    const QByteArray text = ToText().toLatin1();
    double value = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

int Decimal::Compare(const Decimal &a, const Decimal &b)
{
    const int s = std::max(a.scale, b.scale);
    // Both sides are compared at the larger scale in __int128: 1.5 (15, scale 1) and 1.50 (150,
    // scale 2) both become 150 and are equal.
    const Wide x = Wide(a.units) * Pow10(s - a.scale);
    const Wide y = Wide(b.units) * Pow10(s - b.scale);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QVariant DecimalVariant(const Decimal &value)
{
    static std::once_flag once;
    // The converters are registered once for the whole process, even when several threads call
    // this at the same time.
    std::call_once(once, [] {
        QMetaType::registerConverter<Decimal, double>(&Decimal::ToDouble);
        QMetaType::registerConverter<Decimal, QString>(&Decimal::ToText);
        // Integer conversions round half away from zero: 2.5 gives 3 and -2.5 gives -3.
        QMetaType::registerConverter<Decimal, qlonglong>([](const Decimal &d) {
            return qlonglong(DropDigits(d.units, d.scale));
        });
        QMetaType::registerConverter<Decimal, int>([](const Decimal &d) { return int(DropDigits(d.units, d.scale)); });
        QMetaType::registerConverter<Decimal, bool>([](const Decimal &d) { return d.units != 0; });
    });
    return QVariant::fromValue(value);
}

bool IsDecimal(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Decimal>();
}

} // namespace platform
