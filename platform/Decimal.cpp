#include "Decimal.h"

#include <charconv>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

using Wide = __int128;

constexpr int kMaxDigits = 18;
constexpr qint64 kLimit = 1000000000000000000LL; // 10^18: units stay below it

Wide Pow10(int n)
{
    Wide r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

bool Fits(Wide units)
{
    return units > -Wide(kLimit) && units < Wide(kLimit);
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
    if (twice >= p)
        return units < 0 ? q - 1 : q + 1;
    return q;
}

} // namespace

std::optional<Decimal> Decimal::FromText(const QString &text, QChar separator)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+'))
        negative = s.at(i++) == u'-';
    Wide units = 0;
    int scale = 0;
    int digits = 0;     // significant digits taken
    int dropped = 0;    // fraction digits beyond what fits, kept for rounding
    Wide droppedValue = 0;
    bool any = false, fraction = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == separator && !fraction) {
            fraction = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        any = true;
        const int d = c.unicode() - u'0';
        if (fraction && (digits >= kMaxDigits || scale >= kMaxDigits)) {
            // Past the 18 digits: only the rounding of what was kept depends on these.
            if (dropped < 30) {
                droppedValue = droppedValue * 10 + d;
                ++dropped;
            }
            continue;
        }
        if (digits > 0 || d != 0 || fraction)
            ++digits;
        if (!fraction && digits > kMaxDigits)
            return std::nullopt;
        units = units * 10 + d;
        if (fraction)
            ++scale;
    }
    if (!any)
        return std::nullopt;
    if (dropped > 0 && droppedValue * 2 >= Pow10(dropped))
        ++units;
    if (!Fits(units))
        return std::nullopt;
    return Decimal{qint64(negative ? -units : units), scale};
}

std::optional<Decimal> Decimal::FromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest fixed-point text that reads back as the same double.
    char buffer[400];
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
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool: {
        const qint64 v = value.toLongLong();
        if (!Fits(v))
            return std::nullopt;
        return FromInteger(v);
    }
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        if (v >= qulonglong(kLimit))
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
    if (newScale < 0 || newScale > kMaxDigits)
        return std::nullopt;
    Wide u = units;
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
    // Units stay below 10^18, so their magnitude never overflows.
    const bool negative = units < 0;
    QString digits = QString::number(negative ? -units : units);
    if (scale > 0) {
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
    const Wide x = Wide(a.units) * Pow10(s - a.scale);
    const Wide y = Wide(b.units) * Pow10(s - b.scale);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QVariant DecimalVariant(const Decimal &value)
{
    static std::once_flag once;
    std::call_once(once, [] {
        QMetaType::registerConverter<Decimal, double>(&Decimal::ToDouble);
        QMetaType::registerConverter<Decimal, QString>(&Decimal::ToText);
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
