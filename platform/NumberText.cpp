#include "NumberText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace platform {

namespace {

// All formatting rounds to this many significant digits first, so 0.1 + 0.2 is written 0.3.
constexpr int kSignificant = 15;

// |v|'s fifteen significant digits without trailing zeros ("0" and exponent 0 for zero).
void significantDigits(double v, QByteArray &out, int &exponent)
{
    std::string digits;
    DecimalDigits(v, kSignificant, digits, exponent);
    out = QByteArray::fromStdString(digits);
    // Example: 1234.5 prints as 1.23450000000000e+03 and leaves "12345" with exponent 4, read as
    // 0.12345 times 10^4; zero leaves "0" with exponent 1, reset below.
    while (out.size() > 1 && out.endsWith('0'))
        out.chop(1);
    if (out == "0")
        exponent = 0;
}

// |v| rounded to `decimals` places, halves away from zero, on its fifteen significant
// digits: integer digits and fraction digits (exactly `decimals` of them).
void fixedDigits(double v, int decimals, QByteArray &intPart, QByteArray &fracPart)
{
    QByteArray digits;
    int exponent = 0;
    significantDigits(v, digits, exponent);
    if (digits == "0") {
        intPart = "0";
        fracPart = QByteArray(decimals, '0');
        return;
    }
    // digits padded so that it covers every place down to 10^-decimals
    const int keep = exponent + decimals;
    // Below zero the value is under a tenth of the last place and rounds to zero, e.g. 0.001 to
    // one place has exponent -2 and keep -1.
    if (keep < 0) {
        intPart = "0";
        fracPart = QByteArray(decimals, '0');
        return;
    }
    QByteArray d = digits;
    // Only the first dropped digit decides, and the carry runs through nines: 9.995 to two places
    // has "9995", exponent 1, keep 3, and rounds up to "1000" with exponent 2, giving 10.00. With
    // keep 0, as for 0.06 to one place, d empties and the carry makes "1", giving 0.1.
    if (keep < d.size()) {
        const bool up = d[keep] >= '5';
        d.truncate(keep);
        if (up) {
            int k = keep - 1;
            while (k >= 0 && d[k] == '9') {
                d[k] = '0';
                --k;
            }
            if (k >= 0) {
                d[k] = char(d[k] + 1);
            } else {
                d.prepend('1');
                ++exponent;
            }
        }
    }
    while (d.size() < exponent + decimals)
        d += '0';
    // Below 1 the fraction gets -exponent zeros first: 0.0012 to four places has exponent -2 and
    // gives "0012".
    if (exponent <= 0) {
        intPart = "0";
        fracPart = QByteArray(-exponent, '0') + d;
    } else {
        intPart = d.left(exponent);
        fracPart = d.mid(exponent);
    }
    fracPart = fracPart.left(decimals);
    while (fracPart.size() < decimals)
        fracPart += '0';
    int nz = 0;
    while (nz < intPart.size() - 1 && intPart[nz] == '0')
        ++nz;
    intPart = intPart.mid(nz);
}

QString specialText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

// One section of a picture, split into what FormatFloat needs.
struct Section
{
    QString text;
    int intPlaceholders = 0;   // 0 and # before the point
    int intForced = 0;         // placeholders from the first 0 to the point
    int fracPlaceholders = 0;  // 0 and # after the point
    int fracForced = 0;        // up to the last 0 after the point
    bool hasPoint = false;
    bool thousands = false;
    bool scientific = false;
    bool expAlwaysSign = false;
    int expDigits = 0;
};

// Quoted text is skipped, and once an E+ or E- follows a digit placeholder everything after it is
// ignored. Example: "#,##0.0#" gives four integer placeholders with one forced, two fraction
// placeholders with one forced, and grouping; "0.00E+00" gives two exponent digits.
Section analyse(const QString &text)
{
    Section s;
    s.text = text;
    bool afterPoint = false;
    bool seenZero = false;
    int firstDigit = -1, lastDigit = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = text.indexOf(c, i + 1);
            i = end < 0 ? text.size() : end;
            continue;
        }
        if (s.scientific)
            continue;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
            if (afterPoint) {
                ++s.fracPlaceholders;
                if (c == QLatin1Char('0'))
                    s.fracForced = s.fracPlaceholders;
            } else {
                ++s.intPlaceholders;
                if (c == QLatin1Char('0'))
                    seenZero = true;
                if (seenZero)
                    ++s.intForced;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            s.hasPoint = true;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            s.thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < text.size() &&
                   (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-')) && firstDigit >= 0) {
            s.scientific = true;
            s.expAlwaysSign = text[i + 1] == QLatin1Char('+');
            int j = i + 2;
            while (j < text.size() && text[j] == QLatin1Char('0') && s.expDigits < 4) {
                ++s.expDigits;
                ++j;
            }
        }
    }
    return s;
}

// Writes |value| with the section's picture.
QString render(const Section &s, double value, const TFormatSettings &settings, bool &isZero)
{
    QByteArray intDigits, fracDigits;
    int exponent = 0;
    if (s.scientific) {
        QByteArray digits;
        int e10 = 0;
        significantDigits(value, digits, e10);
        const int intCount = std::max(1, s.intPlaceholders);
        // The exponent leaves intCount integer digits in the mantissa: 12345 under "0.00E+00" has
        // e10 5, exponent 4, mantissa 1.2345, written 1.23E+04; 9.999 first rounds to 10.00 and is
        // redone with exponent 1 as 1.00E+01.
        exponent = digits == "0" ? 0 : e10 - intCount;
        double mantissa = std::fabs(value) / std::pow(10.0, exponent);
        fixedDigits(mantissa, s.fracPlaceholders, intDigits, fracDigits);
        if (intDigits.size() > intCount) {  // 9.99 rounded up to 10.0
            ++exponent;
            mantissa = std::fabs(value) / std::pow(10.0, exponent);
            fixedDigits(mantissa, s.fracPlaceholders, intDigits, fracDigits);
        }
    } else {
        fixedDigits(value, s.fracPlaceholders, intDigits, fracDigits);
    }
    // Taken before trimming: 0.004 under "0.00" is all zeros, so FormatFloat drops its minus or
    // switches to the zero section.
    isZero = intDigits.count('0') == intDigits.size() && fracDigits.count('0') == fracDigits.size();
    // Optional fraction digits drop their trailing zeros; forced ones stay.
    while (fracDigits.size() > s.fracForced && fracDigits.endsWith('0'))
        fracDigits.chop(1);
    // Integer digits: at least the forced count; a lone zero under "#" vanishes.
    if (intDigits == "0" && s.intForced == 0)
        intDigits.clear();
    // 0.5 under "#.##" thus renders as ".5", and 7 under "00" as "07".
    while (intDigits.size() < s.intForced)
        intDigits.prepend('0');

    QString out;
    // offset is how many digits outnumber the placeholders. For 12345 under "#,##0" it is 1: the
    // first placeholder writes 1 and 2 and the others 3, 4 and 5, giving 12,345; a negative offset
    // leaves the leading placeholders empty.
    const int offset = int(intDigits.size()) - s.intPlaceholders;
    int placeholder = 0;   // integer placeholders met
    int fracIndex = 0;
    bool afterPoint = false;
    const int total = int(intDigits.size());
    auto writeIntDigit = [&](int i) {
        out += QLatin1Char(intDigits[i]);
        const int left = total - 1 - i;
        if (s.thousands && left > 0 && left % 3 == 0)
            out += settings.ThousandSeparator;
    };
    for (int i = 0; i < s.text.size(); ++i) {
        const QChar c = s.text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = s.text.indexOf(c, i + 1);
            out += s.text.mid(i + 1, (end < 0 ? s.text.size() : end) - i - 1);
            i = end < 0 ? s.text.size() : end;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (fracIndex < fracDigits.size())
                    out += QLatin1Char(fracDigits[fracIndex]);
                ++fracIndex;
            } else {
                // Placeholder k shows the digit aligned to it from the right; the first
                // one also takes every digit beyond the placeholders.
                const int to = placeholder + offset;
                for (int k = placeholder == 0 ? 0 : to; k <= to; ++k)
                    if (k >= 0)
                        writeIntDigit(k);
                ++placeholder;
            }
            continue;
        }
        // The separator is written only while fraction digits remain, so 2 under "0.##" renders as
        // "2".
        if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            if (s.intPlaceholders == 0)
                for (int k = 0; k < int(intDigits.size()); ++k)
                    writeIntDigit(k);
            if (!fracDigits.isEmpty())
                out += settings.DecimalSeparator;
            continue;
        }
        // A comma after the point is ordinary text.
        if (c == QLatin1Char(',') && !afterPoint)
            continue;
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && s.scientific && i + 1 < s.text.size() &&
            (s.text[i + 1] == QLatin1Char('+') || s.text[i + 1] == QLatin1Char('-'))) {
            out += c;
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (s.expAlwaysSign)
                out += QLatin1Char('+');
            // A width of zero, from a picture with no zeros after the sign, writes the exponent
            // unpadded; the loop below skips the sign and the zeros analyse counted.
            out += QStringLiteral("%1").arg(std::abs(exponent), s.expDigits, 10, QLatin1Char('0'));
            i += 1;
            int zeros = 0;
            while (i + 1 < s.text.size() && s.text[i + 1] == QLatin1Char('0') && zeros < 4) {
                ++i;
                ++zeros;
            }
            continue;
        }
        out += c;
    }
    return out;
}

// Semicolons inside quotes do not split, and the quotes stay in the section for analyse and
// render; "a;;b" gives an empty middle section, which FormatFloat treats as absent.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

} // namespace

// %.*Le with digits-1 places yields exactly that many significant digits, clamped to 1..40; the
// point is dropped and the exponent raised by one so that the value reads 0.d1d2... times
// 10^exponent.
void DecimalDigits(long double v, int digits, std::string &out, int &exponent)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*Le", std::clamp(digits, 1, 40) - 1, std::fabs(v));
    out.clear();
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            out += *p;
    exponent = std::atoi(p + 1) + 1;
}

TFormatSettings DefaultFormatSettings()
{
    return FormatSettingsOf(QLocale());
}

QString FloatToStr(double value)
{
    return FloatToStr(value, DefaultFormatSettings());
}

QString FloatToStr(double value, const TFormatSettings &settings)
{
    if (!std::isfinite(value))
        return specialText(value);
    QByteArray digits;
    int exponent = 0;
    significantDigits(value, digits, exponent);
    if (digits == "0")
        return QStringLiteral("0");
    QString out;
    if (value < 0)
        out += QLatin1Char('-');
    // E notation covers magnitudes from 1e15 up and below 0.0001: 1e15 has exponent 16 and gives
    // "1E15", 0.00001 has exponent -4 and gives "1E-5", while 0.0001, exponent -3, stays "0.0001".
    if (exponent > kSignificant || exponent < -3) {
        out += QLatin1Char(digits[0]);
        if (digits.size() > 1) {
            out += settings.DecimalSeparator;
            out += QString::fromLatin1(digits.mid(1));
        }
        out += QLatin1Char('E');
        out += QString::number(exponent - 1);
        return out;
    }
    if (exponent <= 0) {
        out += QLatin1Char('0');
        out += settings.DecimalSeparator;
        out += QString(-exponent, QLatin1Char('0'));
        out += QString::fromLatin1(digits);
        return out;
    }
    // Whole numbers are padded with zeros: 1200 has "12" and exponent 4.
    if (digits.size() <= exponent) {
        out += QString::fromLatin1(digits);
        out += QString(exponent - digits.size(), QLatin1Char('0'));
        return out;
    }
    out += QString::fromLatin1(digits.left(exponent));
    out += settings.DecimalSeparator;
    out += QString::fromLatin1(digits.mid(exponent));
    return out;
}

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, DefaultFormatSettings());
}

QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    if (!std::isfinite(value))
        return specialText(value);
    if (format.isEmpty())
        return FloatToStr(value, settings);
    const QStringList sections = splitSections(format);
    // Sections are positive;negative;zero, and an empty second or third is ignored. Under
    // "0.00;(0.00);zero", -1.5 gives "(1.50)" with no minus added, 0 gives "zero", and -0.001
    // rounds to zero in the negative section and also ends as "zero".
    int index = 0;
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        index = 1;
    else if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        index = 2;
    bool isZero = false;
    QString text = render(analyse(sections[index]), value, settings, isZero);
    // A value that rounds to zero takes the zero section when there is one.
    if (isZero && index != 2 && sections.size() > 2 && !sections[2].isEmpty())
        return render(analyse(sections[2]), 0.0, settings, isZero);
    if (value < 0 && index == 0 && !isZero)
        text.prepend(QLatin1Char('-'));
    return text;
}

namespace {

bool AllDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The whole part without its group separators, or nothing when they stand anywhere but
// between groups of three digits after a first group of one to three.
std::optional<QString> Ungrouped(QStringView whole, QChar group)
{
    QString plain;
    qsizetype i = 0;
    for (QStringView part : whole.split(group)) {
        // AllDigits accepts empty parts, hence the isEmpty test: "1,234,567" gives "1234567",
        // while "12,34" and ",123" give nothing.
        if (!AllDigits(part) || part.isEmpty() || (i == 0 ? part.size() > 3 : part.size() != 3))
            return std::nullopt;
        plain += part;
        ++i;
    }
    return plain;
}

} // namespace

TFormatSettings FormatSettingsOf(const QLocale &locale)
{
    TFormatSettings s;
    s.DecimalSeparator = locale.decimalPoint().at(0);
    s.ThousandSeparator = locale.groupSeparator().at(0);
    return s;
}

QString PlainNumberText(const QString &text, const TFormatSettings &settings)
{
    const QString s = text.trimmed();
    const QChar group = settings.ThousandSeparator;
    // The sign and an exponent part pass through; only the mantissa between them is rewritten.
    const qsizetype begin = s.startsWith(u'-') || s.startsWith(u'+') ? 1 : 0;
    qsizetype end = begin;
    while (end < s.size() && s.at(end) != u'e' && s.at(end) != u'E')
        ++end;
    const QStringView mantissa = QStringView(s).mid(begin, end - begin);
    qsizetype point = mantissa.indexOf(settings.DecimalSeparator);
    // Program texts write "." as the decimal point; where "." also groups, only where it
    // cannot be a group separator, mistyped or not: a single "." with fewer than three
    // characters after it ("12.50"), or more than three on both sides ("1234.5678").
    const bool pointGroups = group == u'.';
    // Where "." does not group it also serves as the point when the settings' separator is
    // missing, so with a comma point and space groups "12.5" reads 12.5.
    if (point < 0 && !pointGroups)
        point = mantissa.indexOf(u'.');
    const QStringView whole = point < 0 ? mantissa : mantissa.left(point);
    QString plainWhole = whole.toString();
    if (group != settings.DecimalSeparator && whole.contains(group)) {
        const std::optional<QString> ungrouped = Ungrouped(whole, group);
        const qsizetype dot = whole.indexOf(u'.');
        const qsizetype after = whole.size() - dot - 1;
        // With "," as point and "." as group: "1.234" ungroups to 1234; "12.50" and "1234.5678"
        // fail Ungrouped but keep their dot as the point; "12.3456" fits neither and is rejected.
        const bool programPoint = point < 0 && pointGroups && dot == whole.lastIndexOf(u'.')
                                  && (after < 3 || (after > 3 && dot > 3));
        if (ungrouped)
            plainWhole = *ungrouped;
        else if (!programPoint)
            return QString();
    }
    // The rebuilt text always uses "." as its point; empty text makes TryStrToFloat fail.
    QString plain = s.left(begin) + plainWhole;
    if (point >= 0) {
        plain += u'.';
        plain += mantissa.mid(point + 1);
    }
    plain += QStringView(s).mid(end);
    return plain;
}

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    const QString plain = PlainNumberText(text, settings);
    if (plain.isEmpty())
        return false;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (ok)
        value = v;
    return ok;
}

bool TryStrToFloat(const QString &text, double &value)
{
    return TryStrToFloat(text, value, DefaultFormatSettings());
}

} // namespace platform
