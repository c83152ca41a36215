#include "HelperOyStrConvert.h"

#include "HelperOyStr.h"
#include "HelperOyDateTime.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

std::mutex localeMutex;
std::optional<QLocale> pinnedLocale;

// The value of a run of digits (QChar::isDigit, so any script's decimal digits); runs too
// long for a date or time part answer a value no date or time accepts.
int DigitsValue(const QString &digits)
{
    int value = 0;
    for (QChar c : digits) {
        value = value * 10 + c.digitValue();
        if (value > 99999)
            return 99999;
    }
    return value;
}

bool IsThreeDigits(QStringView text)
{
    return text.size() >= 3 && TStr::IsDigit(text.at(0)) && TStr::IsDigit(text.at(1)) && TStr::IsDigit(text.at(2));
}

} // namespace

// --- number and date texts ----------------------------------------------------------------

QString OyStrConvert::FloatToText(double value, QChar decimal)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    // "d.dddddddddddddde+XX": 15 significant digits, already rounded, with the exponent of
    // the rounded value.
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(1) + e.mid(2, ePos - 2);
    const int exponent = e.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString out;
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0)
            out = u'0' + QString(decimal) + QString(-exponent - 1, u'0') + digits;
        else if (digits.size() <= exponent + 1)
            out = digits + QString(exponent + 1 - digits.size(), u'0');
        else
            out = digits.left(exponent + 1) + decimal + digits.mid(exponent + 1);
    } else {
        out = digits.left(1);
        if (digits.size() > 1)
            out += decimal + digits.mid(1);
        out += u'E' + QString::number(exponent);
    }
    return value < 0 ? u'-' + out : out;
}

std::optional<double> OyStrConvert::TextToFloat(QStringView text, QChar decimal)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    QByteArray ascii;
    const auto digits = [&]() {
        qsizetype count = 0;
        for (; i < n && TStr::IsDigit(text.at(i)); ++i, ++count)
            ascii += char('0' + text.at(i).digitValue());
        return count;
    };

    while (i < n && TStr::IsWhiteSpace(text.at(i)))
        ++i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ascii += char(text.at(i++).unicode());
    qsizetype mantissa = digits();
    if (i < n && text.at(i) == decimal) {
        ascii += '.';
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
            ascii += char(text.at(i++).unicode());
        if (digits() == 0)
            return std::nullopt;
    }
    while (i < n && TStr::IsWhiteSpace(text.at(i)))
        ++i;
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double value = ascii.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// --- locale -------------------------------------------------------------------------------

QLocale TStr::FormatLocale()
{
    std::lock_guard lock(localeMutex);
    return pinnedLocale ? *pinnedLocale : QLocale();
}

void TStr::SetFormatLocale(const QLocale &locale)
{
    std::lock_guard lock(localeMutex);
    pinnedLocale = locale;
}

void TStr::ResetFormatLocale()
{
    std::lock_guard lock(localeMutex);
    pinnedLocale.reset();
}

QChar TStr::DecimalSeparator()
{
    const QString point = FormatLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

// --- numbers ------------------------------------------------------------------------------

TStr &TStr::FixNumber(QChar decimal, bool fix, double defaultValue)
{
    const QChar localeDecimal = DecimalSeparator();
    QString text = FValue;
    if (fix)
        for (QChar &c : text)
            if (c == u'.' || c == u',' || c == localeDecimal)
                c = decimal;

    // From the right: the rightmost decimal counts and the ones left of it are taken for
    // thousands separators; a "-" counts only right before the number (blanks allowed).
    enum class Last { Nothing, Digit, Separator, Blank } last = Last::Nothing;
    QString number;
    bool decimalSeen = false;
    bool negative = false;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (IsDigit(c)) {
            number.prepend(QChar(u'0' + c.digitValue()));
            last = Last::Digit;
        } else if (c == decimal) {
            if (!decimalSeen)
                number.prepend(u'.');
            decimalSeen = true;
            last = Last::Separator;
        } else if (IsWhiteSpace(c)) {
            last = Last::Blank;
        } else if (c == u'-' && last != Last::Nothing) {
            negative = true;
        } else {
            last = Last::Nothing;
        }
    }
    // A separator with no digit on one side still reads as a number: ".5", "5.".
    if (number.startsWith(u'.'))
        number.prepend(u'0');
    if (number.endsWith(u'.'))
        number.append(u'0');
    bool ok = false;
    double value = number.isEmpty() ? 0.0 : number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        value = 0;
    if (negative)
        value = -value;
    return SetValue(OyStrConvert::FloatToText(value == 0 ? defaultValue : value, localeDecimal));
}

TStr &TStr::FixNumber(QChar decimal, double defaultValue)
{
    return FixNumber(decimal, false, defaultValue);
}

double TStr::ToFloat(double defaultValue, QChar decimal, bool fix)
{
    const QChar localeDecimal = DecimalSeparator();
    // -1 is the answer the family's programs took for "no number"; such a text goes
    // through FixNumber too, which reads it as -1 again.
    if (const auto value = OyStrConvert::TextToFloat(FValue, localeDecimal); value && *value != -1)
        return *value;
    FixNumber(decimal.isNull() ? localeDecimal : decimal, fix, defaultValue);
    return OyStrConvert::TextToFloat(FValue, localeDecimal).value_or(defaultValue);
}

qint64 TStr::ToInt(qint64 defaultValue, QChar decimal, bool fix)
{
    const double value = std::trunc(ToFloat(double(defaultValue), decimal, fix));
    // 2^63 is exactly representable; everything from it on (or below -2^63) does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return defaultValue;
    return qint64(value);
}

qint64 TStr::ToIntMax(qint64 defaultValue)
{
    RemoveNonNumbers();
    if (FValue.isEmpty())
        return defaultValue;
    qint64 value = 0;
    for (QChar c : FValue) {
        const int digit = c.digitValue();
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return defaultValue;
        value = value * 10 + digit;
    }
    return value;
}

// --- dates --------------------------------------------------------------------------------

double TStr::ToDateTime()
{
    SetValue(TrimWhiteSpace(FValue));

    // Runs of digits are collected in groups of three. A run ended by ":" or "T" makes the
    // group a time, a run of four digits a date (the year); other runs keep the kind.
    enum class Kind { None, Date, Time } kind = Kind::None;
    QString parts[3];
    int count = 0;
    QString run;
    bool dateKnown = false;
    bool timeKnown = false;
    bool invalid = false;
    std::optional<double> date;
    std::optional<double> time;

    for (int p = 1; p <= FSize + 1; ++p) {
        MoveTo(p); // at FSize + 1 the character is 0: the end ends a run like a blank
        const QChar c = FChar;
        if (p <= FSize && IsDigit(c)) {
            run += c;
            continue;
        }
        if (run.isEmpty())
            continue;
        // The "T" between an ISO date and its time ends the day's run; it makes the next
        // group a time, not the date it closes.
        if (c == u':' || (c == u'T' && !(count == 2 && kind == Kind::Date)))
            kind = Kind::Time;
        else if (run.size() == 4)
            kind = Kind::Date;
        parts[count++] = run;
        run.clear();
        if (count < 3)
            continue;
        count = 0;

        if (!dateKnown && kind == Kind::Date) {
            int year = 0;
            int month = 0;
            int day = 0;
            if (parts[0].size() == 4) {
                year = DigitsValue(parts[0]);
                month = DigitsValue(parts[1]);
                day = DigitsValue(parts[2]);
            } else if (parts[2].size() == 4) {
                day = DigitsValue(parts[0]);
                month = DigitsValue(parts[1]);
                year = DigitsValue(parts[2]);
            } else {
                continue;
            }
            if (month > 12)
                std::swap(month, day);
            dateKnown = true;
            if (year == 0) // no date at all, not a wrong one
                continue;
            date = DaySerial::TryEncodeDate(year, month, day);
            invalid = invalid || !date;
        } else if (!timeKnown && kind == Kind::Time) {
            int hour = DigitsValue(parts[0]);
            const int minute = DigitsValue(parts[1]);
            const int second = DigitsValue(parts[2]);
            int msec = 0;
            const QStringView after = QStringView(FValue).mid(std::min(p, FSize));
            if (after.startsWith(u"PM")) {
                if (hour <= 11)
                    hour += 12;
                p += 2; // the ending character, "P" and "M"
            } else if (after.startsWith(u"AM")) {
                if (hour == 12)
                    hour = 0;
                p += 2;
            } else if (IsThreeDigits(after)) {
                msec = DigitsValue(after.left(3).toString());
                p += 3; // the ending character and the three digits
            }
            timeKnown = true;
            time = DaySerial::TryEncodeTime(hour, minute, second, msec);
            invalid = invalid || !time;
        }
    }
    MoveTo(FSize + 1);
    if (invalid)
        return 0;
    return DaySerial::Combine(date.value_or(0), time.value_or(0));
}

double TStr::ToDate()
{
    return std::trunc(ToDateTime());
}

double TStr::ToTime()
{
    const double value = ToDateTime();
    return value - std::trunc(value);
}

QString TStr::ToDateTimeStr(const QString &format) const
{
    const double value = TStr(FValue).ToDateTime();
    return FormatLocale().toString(DaySerial::ToDateTime(value), format);
}

// --- JSON ---------------------------------------------------------------------------------

nlohmann::ordered_json TStr::ToJson() const
{
    nlohmann::ordered_json json;
    json["Value"] = FValue.toStdString();
    json["Size"] = FSize;
    json["Char"] = QString(FChar).toStdString();
    json["Position"] = FPosition;
    json["Error"] = FError.toStdString();
    return json;
}
