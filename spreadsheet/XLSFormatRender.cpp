#include "XLSFormatRender.h"

#include "XLSMetrics.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

const QDate dayZero(1899, 12, 30);
constexpr double msPerDay = 86400000.0;
constexpr double firstDay = -693593;  // 0001-01-01
constexpr double lastDay = 2958466;   // 10000-01-01

// ---- decimal digits ------------------------------------------------------------

/// |x| as 0.d1d2d3... x 10^Exponent with at most 15 significant digits and no
/// trailing zeros; no digits for zero.
struct Decimal
{
    QByteArray Digits;
    int Exponent = 0;
};

/// The significant digits of a finite x other than 0 (no trailing zeros) into digits,
/// answering their count; exponent as in Decimal.
int SignificantDigits(double x, char (&digits)[16], int &exponent)
{
    // d.ddddddddddddddde[+-]xx: the text printf's "%.14e" gives, without its locale.
    // The shortest text that reads back as x is found much faster; when it has 15
    // digits or fewer it is that text without its trailing zeros: a normal x lies
    // within half a unit in the last place of it, less than half a unit of the 15th
    // digit (a subnormal one has fewer bits, so not).
    char buffer[40];
    const double magnitude = std::fabs(x);
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
    const char *e = std::find(static_cast<const char *>(buffer), end, 'e');
    if ((e - buffer > 2 ? e - buffer - 1 : 1) > 15 || magnitude < std::numeric_limits<double>::min()) {
        end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14).ptr;
        e = std::find(static_cast<const char *>(buffer), end, 'e');
    }
    digits[0] = buffer[0];
    // "de+xx" has no point, "d.ddde+xx" has
    const char *fraction = e - buffer > 1 ? static_cast<const char *>(buffer) + 2 : e;
    const char *last = std::copy(fraction, e, digits + 1);
    while (last > digits + 1 && last[-1] == '0')
        --last;
    int power = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, power);
    exponent = power + 1;
    return int(last - digits);
}

Decimal ToDecimal(double x)
{
    Decimal d;
    if (x == 0)
        return d;
    char digits[16];
    const int count = SignificantDigits(x, digits, d.Exponent);
    d.Digits = QByteArray(digits, count);
    return d;
}

/// Keeps `keep` significant digits, a half rounding away from zero.
void RoundSignificant(Decimal &d, int keep)
{
    if (keep >= d.Digits.size())
        return;
    if (keep < 0) {
        d.Digits.clear();
        return;
    }
    const bool up = d.Digits.at(keep) >= '5';
    d.Digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits.at(i) == '9')
            d.Digits[i--] = '0';
        if (i >= 0) {
            d.Digits[i] = char(d.Digits.at(i) + 1);
        } else {
            d.Digits.prepend('1');
            ++d.Exponent;
        }
    }
    while (d.Digits.endsWith('0'))
        d.Digits.chop(1);
    if (d.Digits.isEmpty())
        d.Exponent = 0;
}

/// Rounds to `decimals` places after the point.
void RoundDecimals(Decimal &d, int decimals)
{
    RoundSignificant(d, d.Exponent + decimals);
}

/// The digits before the point (none for a value below 1) and the first `count`
/// after it, zero-padded.
QString IntegerDigits(const Decimal &d)
{
    if (d.Exponent <= 0 || d.Digits.isEmpty())
        return {};
    QString digits = QString::fromLatin1(d.Digits.left(d.Exponent));
    return digits.leftJustified(d.Exponent, u'0');
}

QString FractionDigits(const Decimal &d, int count)
{
    QString digits;
    if (!d.Digits.isEmpty()) {
        if (d.Exponent < 0)
            digits = QString(-d.Exponent, u'0') + QString::fromLatin1(d.Digits);
        else
            digits = QString::fromLatin1(d.Digits.mid(d.Exponent));
    }
    return digits.left(count).leftJustified(count, u'0');
}

// ---- sections and literals -----------------------------------------------------

/// The sections of a code at its ";" outside quotes and escapes.
QStringList SplitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'"' || ch == u'\'') {
            quote = ch;
        } else if (ch == u'\\' && i + 1 < format.size()) {
            current += ch;
            current += format.at(++i);
            continue;
        } else if (ch == u';') {
            sections.append(current);
            current.clear();
            continue;
        }
        current += ch;
    }
    sections.append(current);
    return sections;
}

QString Quoted(const QString &text)
{
    if (!text.contains(u'"'))
        return u'"' + text + u'"';
    if (!text.contains(u'\''))
        return u'\'' + text + u'\'';
    QString escaped;
    for (const QChar ch : text) {
        escaped += u'\\';
        escaped += ch;
    }
    return escaped;
}

/// Calls visit for every character outside quoted literals; quoted runs and escaped
/// characters are copied to out as they stand.
template <typename Visit>
QString RewriteUnquoted(const QString &format, Visit visit)
{
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar ch = format.at(i);
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = format.indexOf(ch, i + 1);
            const qsizetype next = end < 0 ? format.size() : end + 1;
            out += format.mid(i, next - i);
            i = next;
        } else if (ch == u'\\') {
            if (i + 1 < format.size())
                out += Quoted(format.mid(i + 1, 1));
            i += 2;
        } else {
            i = visit(i, out);
        }
    }
    return out;
}

bool ContainsUnquoted(const QString &format, QChar wanted)
{
    bool found = false;
    RewriteUnquoted(format, [&](qsizetype i, QString &) {
        found = found || format.at(i) == wanted;
        return i + 1;
    });
    return found;
}

QString RemoveUnquoted(const QString &format, QChar unwanted)
{
    return RewriteUnquoted(format, [&](qsizetype i, QString &out) {
        if (format.at(i) != unwanted)
            out += format.at(i);
        return i + 1;
    });
}

/// Drops leading bracket groups ("[Red]", "[>100]", "[$-41F]"); a "[" without "]"
/// stays.
QString DropLeadingBrackets(QString format)
{
    while (format.startsWith(u'[')) {
        const qsizetype end = format.indexOf(u']');
        if (end < 0)
            break;
        format.remove(0, end + 1);
    }
    return format;
}

// ---- the number formatter --------------------------------------------------------

// A "?" is a digit place like "#" that shows a blank where "#" shows nothing, so
// that columns of numbers line up.
enum class NumberTokenKind { Literal, Zero, Hash, Question, Point, Exponent };

struct NumberToken
{
    NumberTokenKind Kind = NumberTokenKind::Literal;
    QString Text;          // a literal's text, an exponent's letter
    bool PlusSign = false; // E+ rather than E-
    int ExponentDigits = 0;
};

struct NumberLayout
{
    QList<NumberToken> Tokens;
    int IntegerPlaces = 0;
    int MinIntegerDigits = 0;
    int FractionPlaces = 0;
    int MinFractionDigits = 0;
    bool Grouping = false;
    bool Scientific = false;
};

// Whether the "?" at position at begins the numerator of a fraction ("?/x", "??/8"):
// a fraction the renderer could not make shows as it stands.
bool StartsFraction(const QString &section, qsizetype at)
{
    while (at < section.size() && section.at(at) == u'?')
        ++at;
    return at < section.size() && section.at(at) == u'/';
}

NumberLayout ParseNumberSection(const QString &section)
{
    NumberLayout layout;
    bool afterPoint = false;
    bool seenZero = false;
    const auto literal = [&](const QString &text) {
        if (!layout.Tokens.isEmpty() && layout.Tokens.back().Kind == NumberTokenKind::Literal)
            layout.Tokens.back().Text += text;
        else
            layout.Tokens.append({NumberTokenKind::Literal, text});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar ch = section.at(i);
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = section.indexOf(ch, i + 1);
            literal(section.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? section.size() : end;
        } else if (ch == u'\\') {
            if (i + 1 < section.size())
                literal(section.mid(++i, 1));
        } else if ((ch == u'0' || ch == u'#' || (ch == u'?' && !StartsFraction(section, i))) && !layout.Scientific) {
            const bool zero = ch == u'0';
            layout.Tokens.append({zero ? NumberTokenKind::Zero : ch == u'#' ? NumberTokenKind::Hash
                                                                             : NumberTokenKind::Question,
                                  {}});
            if (afterPoint) {
                ++layout.FractionPlaces;
                if (zero)
                    layout.MinFractionDigits = layout.FractionPlaces;
            } else {
                ++layout.IntegerPlaces;
                seenZero = seenZero || zero;
                if (seenZero)
                    ++layout.MinIntegerDigits;
            }
        } else if (ch == u'.' && !afterPoint && !layout.Scientific) {
            afterPoint = true;
            layout.Tokens.append({NumberTokenKind::Point, {}});
        } else if (ch == u',' && !layout.Scientific) {
            layout.Grouping = layout.Grouping || !afterPoint;
        } else if ((ch == u'E' || ch == u'e') && !layout.Scientific && i + 1 < section.size()
                   && (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            NumberToken token{NumberTokenKind::Exponent, QString(ch)};
            token.PlusSign = section.at(i + 1) == u'+';
            i += 2;
            while (i < section.size() && section.at(i) == u'0') {
                ++token.ExponentDigits;
                ++i;
            }
            --i;
            layout.Tokens.append(token);
            layout.Scientific = true;
        } else {
            literal(QString(ch));
        }
    }
    return layout;
}

QString FormatSection(const QString &section, double x, const TRegionalSettings &settings)
{
    thread_local TFormatCodeCache<NumberLayout> cache;
    const NumberLayout layout = cache.Get(section, [&] { return ParseNumberSection(section); });
    if (layout.IntegerPlaces + layout.FractionPlaces == 0) {
        QString text = x < 0 ? QStringLiteral("-") : QString();
        for (const NumberToken &token : layout.Tokens)
            if (token.Kind == NumberTokenKind::Literal)
                text += token.Text;
        return text;
    }

    Decimal d = ToDecimal(x);
    int exponent = 0;
    if (layout.Scientific && !d.Digits.isEmpty()) {
        const int places = layout.IntegerPlaces;
        // All-zero integer places fix the digits before the point; with "#" among
        // them the exponent moves in steps of their count ("##0.0E+0": engineering).
        const auto integerDigits = [&] {
            if (places == 0)
                return 0;
            if (layout.MinIntegerDigits >= places || places == 1)
                return places;
            const int e = d.Exponent - 1;
            const int step = (e >= 0 ? e / places : -((-e + places - 1) / places)) * places;
            return d.Exponent - step;
        };
        int before = integerDigits();
        RoundSignificant(d, before + layout.FractionPlaces);
        before = integerDigits(); // rounding may have carried into one more digit
        exponent = d.Exponent - before;
        d.Exponent = before;
    } else {
        RoundDecimals(d, layout.FractionPlaces);
    }
    const bool negative = x < 0 && !d.Digits.isEmpty();

    QString integerDigits = IntegerDigits(d);
    if (integerDigits.size() < layout.MinIntegerDigits)
        integerDigits = integerDigits.rightJustified(layout.MinIntegerDigits, u'0');
    QString fractionDigits = FractionDigits(d, layout.FractionPlaces);
    while (fractionDigits.size() > layout.MinFractionDigits && fractionDigits.endsWith(u'0'))
        fractionDigits.chop(1);

    const qsizetype length = integerDigits.size();
    QString text = negative ? QStringLiteral("-") : QString();
    const auto emitDigit = [&](qsizetype index) {
        text += integerDigits.at(index);
        const qsizetype remaining = length - index - 1;
        if (layout.Grouping && remaining > 0 && remaining % 3 == 0)
            text += settings.ThousandSeparator;
    };
    int integerPlace = 0;
    int fractionPlace = 0;
    bool afterPoint = false;
    for (const NumberToken &token : layout.Tokens) {
        switch (token.Kind) {
        case NumberTokenKind::Literal:
            text += token.Text;
            break;
        case NumberTokenKind::Zero:
        case NumberTokenKind::Hash:
        case NumberTokenKind::Question:
            if (afterPoint) {
                if (fractionPlace < fractionDigits.size())
                    text += fractionDigits.at(fractionPlace);
                else if (token.Kind == NumberTokenKind::Question)
                    text += u' ';
                ++fractionPlace;
            } else {
                // Digits are right-aligned on the places; the first place takes any
                // the format has no room for.
                const qsizetype index = length - layout.IntegerPlaces + integerPlace;
                if (integerPlace == 0)
                    for (qsizetype i = 0; i < index; ++i)
                        emitDigit(i);
                if (index >= 0)
                    emitDigit(index);
                else if (token.Kind == NumberTokenKind::Question)
                    text += u' ';
                ++integerPlace;
            }
            break;
        case NumberTokenKind::Point:
            if (layout.IntegerPlaces == 0)
                for (qsizetype i = 0; i < length; ++i)
                    emitDigit(i);
            afterPoint = true;
            if (!fractionDigits.isEmpty())
                text += settings.DecimalSeparator;
            break;
        case NumberTokenKind::Exponent:
            text += token.Text;
            text += exponent < 0 ? QStringLiteral("-") : token.PlusSign ? QStringLiteral("+") : QString();
            text += QString::number(std::abs(exponent)).rightJustified(std::max(1, token.ExponentDigits), u'0');
            break;
        }
    }
    return text;
}

// ---- dates and times -------------------------------------------------------------

struct DateParts
{
    QDate Date;
    int Year = 0; // of Date, worked out once: every lookup repeats the calendar sums
    int Month = 0;
    int Day = 0;
    qint64 WholeDays = 0; // days of the value, without its time of day
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

std::optional<DateParts> SplitDays(double x)
{
    if (!std::isfinite(x) || x <= firstDay - 1 || x >= lastDay)
        return std::nullopt;
    DateParts parts;
    qint64 days = qint64(std::trunc(x));
    qint64 ms = XLSRound(std::fabs(x - double(days)) * msPerDay);
    if (ms >= qint64(msPerDay)) { // the time of day counts forward from its day
        ms -= qint64(msPerDay);
        ++days;
    }
    parts.WholeDays = days;
    parts.Date = dayZero.addDays(days);
    parts.Hour = int(ms / 3600000);
    parts.Minute = int(ms / 60000 % 60);
    parts.Second = int(ms / 1000 % 60);
    parts.Millisecond = int(ms % 1000);
    if (!parts.Date.isValid())
        return std::nullopt;
    parts.Date.getDate(&parts.Year, &parts.Month, &parts.Day);
    if (parts.Year < 1 || parts.Year > 9999)
        return std::nullopt;
    return parts;
}

enum class DateTokenKind {
    Literal, Day, DayPadded, DayShortName, DayLongName, ShortDate, LongDate, MonthOrMinute, MonthShortName,
    MonthLongName, MonthInitial, Year2, Year4, Hour, HourPadded, Minute, MinutePadded, Second, SecondPadded,
    SecondFraction, Millisecond, MillisecondPadded, AmPm, ShortTime, LongTime, DateAndTime, ElapsedHours,
    ElapsedMinutes, ElapsedSeconds, DateSeparator, TimeSeparator,
};

struct DateToken
{
    DateTokenKind Kind = DateTokenKind::Literal;
    QString Text;    // a literal; the written form of an AM/PM code
    int Count = 0;   // 1 or 2 for m/mm; digits of a fraction of a second
};

bool IsHourKind(DateTokenKind kind)
{
    return kind == DateTokenKind::Hour || kind == DateTokenKind::HourPadded || kind == DateTokenKind::ElapsedHours;
}

// Literals and separators stand between codes without separating them.
bool IsCodeKind(DateTokenKind kind)
{
    return kind != DateTokenKind::Literal && kind != DateTokenKind::DateSeparator
        && kind != DateTokenKind::TimeSeparator;
}

bool IsSecondKind(DateTokenKind kind)
{
    return kind == DateTokenKind::Second || kind == DateTokenKind::SecondPadded
        || kind == DateTokenKind::ElapsedSeconds;
}

qsizetype RunLength(const QString &format, qsizetype at)
{
    const QChar lower = format.at(at).toLower();
    qsizetype run = 1;
    while (at + run < format.size() && format.at(at + run).toLower() == lower)
        ++run;
    return run;
}

QList<DateToken> ParseDateFormat(const QString &format)
{
    QList<DateToken> tokens;
    const auto literal = [&](const QString &text) {
        if (!tokens.isEmpty() && tokens.back().Kind == DateTokenKind::Literal)
            tokens.back().Text += text;
        else
            tokens.append({DateTokenKind::Literal, text});
    };
    const auto code = [&](DateTokenKind kind, int count = 0) { tokens.append({kind, {}, count}); };
    for (qsizetype i = 0; i < format.size();) {
        const QChar ch = format.at(i);
        const QChar lower = ch.toLower();
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = format.indexOf(ch, i + 1);
            literal(format.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        if (ch == u'\\') {
            if (i + 1 < format.size())
                literal(format.mid(i + 1, 1));
            i += 2;
            continue;
        }
        if (ch == u'[') {
            const qsizetype end = format.indexOf(u']', i);
            if (end < 0) {
                literal(QStringLiteral("["));
                ++i;
                continue;
            }
            const QString inner = format.mid(i + 1, end - i - 1).toLower();
            const auto all = [&](QChar c) { return !inner.isEmpty() && inner.count(c) == inner.size(); };
            if (all(u'h'))
                code(DateTokenKind::ElapsedHours);
            else if (all(u'm'))
                code(DateTokenKind::ElapsedMinutes);
            else if (all(u's'))
                code(DateTokenKind::ElapsedSeconds);
            // anything else in brackets is a colour, condition or locale: not shown
            i = end + 1;
            continue;
        }
        const qsizetype run = RunLength(format, i);
        switch (lower.unicode()) {
        case u'a':
            if (format.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
                tokens.append({DateTokenKind::AmPm, format.mid(i, 5)});
                i += 5;
            } else if (format.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0) {
                tokens.append({DateTokenKind::AmPm, format.mid(i, 3)});
                i += 3;
            } else if (format.mid(i, 4).compare(u"ampm", Qt::CaseInsensitive) == 0) {
                tokens.append({DateTokenKind::AmPm, QStringLiteral("ampm")});
                i += 4;
            } else {
                literal(QString(ch));
                ++i;
            }
            continue;
        case u'c':
            code(DateTokenKind::DateAndTime);
            i += 1;
            continue;
        case u'd': {
            static const DateTokenKind kinds[] = {DateTokenKind::Day, DateTokenKind::DayPadded,
                                                  DateTokenKind::DayShortName, DateTokenKind::DayLongName,
                                                  DateTokenKind::ShortDate, DateTokenKind::LongDate};
            code(kinds[std::min<qsizetype>(run, 6) - 1]);
            break;
        }
        case u'm':
            if (run <= 2)
                code(DateTokenKind::MonthOrMinute, int(run));
            else
                code(run == 3 ? DateTokenKind::MonthShortName
                              : run == 4 ? DateTokenKind::MonthLongName : DateTokenKind::MonthInitial);
            break;
        case u'y':
            code(run <= 2 ? DateTokenKind::Year2 : DateTokenKind::Year4);
            break;
        case u'h':
            code(run == 1 ? DateTokenKind::Hour : DateTokenKind::HourPadded);
            break;
        case u'n':
            code(run == 1 ? DateTokenKind::Minute : DateTokenKind::MinutePadded);
            break;
        case u's': {
            code(run == 1 ? DateTokenKind::Second : DateTokenKind::SecondPadded);
            qsizetype next = i + run;
            if (next + 1 < format.size() && format.at(next) == u'.' && format.at(next + 1) == u'0') {
                const qsizetype zeros = RunLength(format, next + 1);
                code(DateTokenKind::SecondFraction, int(std::min<qsizetype>(zeros, 3)));
                i = next + 1 + zeros;
                continue;
            }
            break;
        }
        case u'z':
            code(run >= 3 ? DateTokenKind::MillisecondPadded : DateTokenKind::Millisecond);
            break;
        case u't':
            code(run == 1 ? DateTokenKind::ShortTime : DateTokenKind::LongTime);
            break;
        case u'/':
            code(DateTokenKind::DateSeparator);
            i += 1;
            continue;
        case u':':
            code(DateTokenKind::TimeSeparator);
            i += 1;
            continue;
        default:
            literal(QString(ch));
            i += 1;
            continue;
        }
        i += run;
    }
    // m and mm mean minutes right after an hour code or right before a seconds code.
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        if (tokens[t].Kind != DateTokenKind::MonthOrMinute)
            continue;
        const auto neighbour = [&](qsizetype from, int step) -> const DateToken * {
            for (qsizetype k = from + step; k >= 0 && k < tokens.size(); k += step)
                if (IsCodeKind(tokens[k].Kind))
                    return &tokens[k];
            return nullptr;
        };
        const DateToken *before = neighbour(t, -1);
        const DateToken *after = neighbour(t, 1);
        if ((before && IsHourKind(before->Kind)) || (after && IsSecondKind(after->Kind)))
            tokens[t].Kind = tokens[t].Count == 1 ? DateTokenKind::Minute : DateTokenKind::MinutePadded;
    }
    return tokens;
}

/// The tokens of a date-time code, read once per thread and code.
QList<DateToken> DateFormatTokens(const QString &format)
{
    thread_local TFormatCodeCache<QList<DateToken>> cache;
    return cache.Get(format, [&] { return ParseDateFormat(format); });
}

QString Padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

/// Appends the digits of value, zeros in front up to width (Padded without the
/// strings in between: a date has several of these).
void AppendPadded(QString &text, qint64 value, int width)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const qsizetype count = end - digits;
    char16_t units[64];
    const qsizetype pad = std::clamp<qsizetype>(width - count, 0, qsizetype(std::size(units)) - count);
    std::fill_n(units, pad, u'0');
    std::copy(digits, end, units + pad);
    text.append(QStringView(units, pad + count));
}

QString FormatDateParts(const QString &format, const DateParts &parts, double x, const TRegionalSettings &settings,
                        int depth);

QString FormatNested(const QString &format, const DateParts &parts, double x, const TRegionalSettings &settings,
                     int depth)
{
    return depth > 2 ? QString() : FormatDateParts(format, parts, x, settings, depth + 1);
}

QString FormatDateParts(const QString &format, const DateParts &parts, double x, const TRegionalSettings &settings,
                        int depth)
{
    const QList<DateToken> tokens = DateFormatTokens(format);
    bool twelveHour = false;
    for (const DateToken &token : tokens)
        twelveHour = twelveHour || token.Kind == DateTokenKind::AmPm;
    const bool afternoon = parts.Hour >= 12;
    const int hour = twelveHour ? (parts.Hour % 12 == 0 ? 12 : parts.Hour % 12) : parts.Hour;
    const qint64 totalHours = parts.WholeDays * 24 + parts.Hour;
    const qint64 totalMinutes = totalHours * 60 + parts.Minute;
    const int dayOfWeek = parts.Date.dayOfWeek() % 7; // Sunday 0
    const bool hasTime = parts.Hour || parts.Minute || parts.Second || parts.Millisecond;

    QString text;
    text.reserve(format.size() + 16); // the text is about as long as its code
    for (const DateToken &token : tokens) {
        switch (token.Kind) {
        case DateTokenKind::Literal: text += token.Text; break;
        case DateTokenKind::DateSeparator: text += settings.DateSeparator; break;
        case DateTokenKind::TimeSeparator: text += settings.TimeSeparator; break;
        case DateTokenKind::Day: AppendPadded(text, parts.Day, 1); break;
        case DateTokenKind::DayPadded: AppendPadded(text, parts.Day, 2); break;
        case DateTokenKind::DayShortName: text += settings.ShortDayNames[dayOfWeek]; break;
        case DateTokenKind::DayLongName: text += settings.LongDayNames[dayOfWeek]; break;
        case DateTokenKind::ShortDate: text += FormatNested(settings.ShortDateFormat, parts, x, settings, depth); break;
        case DateTokenKind::LongDate: text += FormatNested(settings.LongDateFormat, parts, x, settings, depth); break;
        case DateTokenKind::MonthOrMinute: AppendPadded(text, parts.Month, token.Count); break;
        case DateTokenKind::MonthShortName: text += settings.ShortMonthNames[parts.Month - 1]; break;
        case DateTokenKind::MonthLongName: text += settings.LongMonthNames[parts.Month - 1]; break;
        case DateTokenKind::MonthInitial: text += settings.LongMonthNames[parts.Month - 1].left(1); break;
        case DateTokenKind::Year2: AppendPadded(text, parts.Year % 100, 2); break;
        case DateTokenKind::Year4: AppendPadded(text, parts.Year, 4); break;
        case DateTokenKind::Hour: AppendPadded(text, hour, 1); break;
        case DateTokenKind::HourPadded: AppendPadded(text, hour, 2); break;
        case DateTokenKind::Minute: AppendPadded(text, parts.Minute, 1); break;
        case DateTokenKind::MinutePadded: AppendPadded(text, parts.Minute, 2); break;
        case DateTokenKind::Second: AppendPadded(text, parts.Second, 1); break;
        case DateTokenKind::SecondPadded: AppendPadded(text, parts.Second, 2); break;
        case DateTokenKind::SecondFraction:
            text += settings.DecimalSeparator;
            text += Padded(parts.Millisecond, 3).left(token.Count);
            break;
        case DateTokenKind::Millisecond: AppendPadded(text, parts.Millisecond, 1); break;
        case DateTokenKind::MillisecondPadded: AppendPadded(text, parts.Millisecond, 3); break;
        case DateTokenKind::AmPm:
            if (token.Text == u"ampm") {
                text += afternoon ? settings.TimePMString : settings.TimeAMString;
            } else if (token.Text.size() == 3) { // a/p keeps the letter's case
                const QChar letter = afternoon ? token.Text.at(2) : token.Text.at(0);
                text += letter;
            } else {
                const QString word = afternoon ? QStringLiteral("pm") : QStringLiteral("am");
                text += token.Text.at(0).isUpper() ? word.toUpper() : word;
            }
            break;
        case DateTokenKind::ShortTime: text += FormatNested(settings.ShortTimeFormat, parts, x, settings, depth); break;
        case DateTokenKind::LongTime: text += FormatNested(settings.LongTimeFormat, parts, x, settings, depth); break;
        case DateTokenKind::DateAndTime:
            text += FormatNested(settings.ShortDateFormat, parts, x, settings, depth);
            if (hasTime)
                text += u' ' + FormatNested(settings.LongTimeFormat, parts, x, settings, depth);
            break;
        case DateTokenKind::ElapsedHours: text += QString::number(totalHours); break;
        case DateTokenKind::ElapsedMinutes: text += QString::number(totalMinutes); break;
        case DateTokenKind::ElapsedSeconds: text += QString::number(totalMinutes * 60 + parts.Second); break;
        }
    }
    return text;
}

bool HasElapsedCode(const QString &format)
{
    bool found = false;
    for (const DateToken &token : DateFormatTokens(format))
        found = found || token.Kind == DateTokenKind::ElapsedHours || token.Kind == DateTokenKind::ElapsedMinutes
            || token.Kind == DateTokenKind::ElapsedSeconds;
    return found;
}

// ---- fractions -----------------------------------------------------------------

struct Fraction
{
    qint64 Numerator = 0;
    qint64 Denominator = 1;
};

Fraction NearestFraction(const QString &pattern, double x)
{
    qint64 denominator = 0;
    if (pattern.contains(u'?')) {
        const qint64 limit = pattern == u"??" ? 99 : pattern == u"???" ? 999 : 9;
        double bestError = 0;
        for (qint64 d = limit; d >= 1; --d) {
            const double error = std::fabs(x - double(XLSRound(double(d) * x)) / double(d));
            if (d == limit || error <= bestError) {
                bestError = error;
                denominator = d;
            }
        }
    } else {
        bool ok = false;
        denominator = pattern.trimmed().toLongLong(&ok);
        if (!ok || denominator <= 0)
            throw std::invalid_argument(("'" + pattern + "' is not a valid integer value").toStdString());
    }
    return {XLSRound(double(denominator) * x), denominator};
}

} // namespace

// ---- public --------------------------------------------------------------------------

double DateToXLSDays(const QDate &date)
{
    return double(dayZero.daysTo(date));
}

double DateTimeToXLSDays(const QDateTime &dateTime)
{
    const QTime time = dateTime.time();
    return DateToXLSDays(dateTime.date()) + (time.isValid() ? time.msecsSinceStartOfDay() / msPerDay : 0);
}

QDateTime XLSDaysToDateTime(double days)
{
    const std::optional<DateParts> parts = SplitDays(days);
    if (!parts)
        return {};
    return QDateTime(parts->Date, QTime(parts->Hour, parts->Minute, parts->Second, parts->Millisecond));
}

QString GeneralNumberText(double x, const TRegionalSettings &settings)
{
    if (std::isnan(x))
        return QStringLiteral("NAN");
    if (std::isinf(x))
        return x < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (x == 0)
        return QStringLiteral("0");
    // Built in one buffer: this is the text of most numbers a sheet shows.
    char digits[16];
    int exponent = 0;
    const int count = SignificantDigits(x, digits, exponent);
    char16_t text[48];
    char16_t *out = text;
    const auto put = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            *out++ = char16_t(digits[i]);
    };
    if (x < 0)
        *out++ = u'-';
    if (exponent > 15 || exponent < -3) {
        put(0, 1);
        if (count > 1) {
            *out++ = settings.DecimalSeparator.unicode();
            put(1, count);
        }
        *out++ = u'E';
        char power[8];
        const char *end = std::to_chars(power, power + sizeof power, exponent - 1).ptr;
        for (const char *p = power; p < end; ++p)
            *out++ = char16_t(*p);
    } else if (exponent <= 0) {
        *out++ = u'0';
        *out++ = settings.DecimalSeparator.unicode();
        out = std::fill_n(out, -exponent, u'0');
        put(0, count);
    } else {
        put(0, std::min(count, exponent));
        out = std::fill_n(out, std::max(0, exponent - count), u'0');
        if (count > exponent) {
            *out++ = settings.DecimalSeparator.unicode();
            put(exponent, count);
        }
    }
    return QString(reinterpret_cast<const QChar *>(text), out - text);
}

QString FormatFloatText(const QString &format, double x, const TRegionalSettings &settings)
{
    if (format.isEmpty() || !std::isfinite(x))
        return GeneralNumberText(x, settings);
    const QStringList sections = SplitSections(format);
    if (x < 0 && sections.size() > 1 && !sections.at(1).isEmpty())
        return FormatSection(sections.at(1), -x, settings);
    if (x == 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        return FormatSection(sections.at(2), x, settings);
    return FormatSection(sections.at(0), x, settings);
}

QString FormatDateTimeText(const QString &format, double x, const TRegionalSettings &settings)
{
    const std::optional<DateParts> parts = SplitDays(x);
    if (!parts)
        return GeneralNumberText(x, settings);
    return FormatDateParts(format, *parts, x, settings, 0);
}

QString FractionText(const QString &pattern, double x)
{
    const Fraction fraction = NearestFraction(pattern, x);
    if (fraction.Numerator == 0)
        return {};
    return QStringLiteral("%1/%2").arg(fraction.Numerator).arg(fraction.Denominator);
}

QString WithCurrencySymbols(const QString &format)
{
    return RewriteUnquoted(format, [&](qsizetype i, QString &out) {
        if (QStringView(format).mid(i).startsWith(u"[$")) {
            const qsizetype end = format.indexOf(u']', i);
            if (end > 0) {
                const QString inner = format.mid(i + 2, end - i - 2);
                const qsizetype dash = inner.indexOf(u'-');
                const QString symbol = dash < 0 ? inner : inner.left(dash);
                if (!symbol.isEmpty())
                    out += Quoted(symbol);
                return end + 1;
            }
        }
        out += format.at(i);
        return i + 1;
    });
}

QString FormatTextValue(const QString &text, const QString &format)
{
    if (!format.contains(u'@') && format.count(u';') < 3)
        return text; // no text section: the common case, kept cheap
    const QStringList sections = SplitSections(format);
    QString section;
    if (sections.size() >= 4) {
        section = sections.at(3);
    } else {
        for (const QString &candidate : sections)
            if (ContainsUnquoted(candidate, u'@'))
                section = candidate;
        if (section.isEmpty())
            return text;
    }
    section = WithCurrencySymbols(section);
    QString shown;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar ch = section.at(i);
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = section.indexOf(ch, i + 1);
            shown += section.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? section.size() : end;
        } else if (ch == u'\\') {
            if (i + 1 < section.size())
                shown += section.at(++i);
        } else if (ch == u'*') {
            ++i; // a fill shows nothing in text
        } else if (ch == u'_') {
            shown += u' ';
            ++i;
        } else if (ch == u'[') {
            const qsizetype end = section.indexOf(u']', i);
            if (end < 0)
                shown += ch;
            else
                i = end; // a colour or condition shows nothing
        } else if (ch == u'@') {
            shown += text;
        } else {
            shown += ch;
        }
    }
    return shown;
}

namespace {

/// One section of a number code made ready for the formatter: spacing, fills and
/// leading brackets resolved; what does not depend on the value.
struct NumberSectionCode
{
    QString Format;
    bool Parenthesised = false; // "(" and ")" show the sign
    bool HasGeneral = false;    // the word General, which shows the value itself
    bool Hidden = false;        // an empty section hides the value
};

struct NumberCode
{
    QString CurrencyString; // the settings' symbol the "_$" spacing was read for
    bool Percent = false;
    QList<NumberSectionCode> Sections;
};

NumberSectionCode PrepareNumberSection(QString fmt, const TRegionalSettings &settings)
{
    NumberSectionCode code;
    code.Parenthesised = ContainsUnquoted(fmt, u'(') && ContainsUnquoted(fmt, u')');
    code.Hidden = fmt.isEmpty();
    if (code.Hidden)
        return code;

    // Spacing codes ("_)" leaves the room of a ")": one blank, as text has no widths;
    // "_$" the room of the currency symbol, however long) and fill codes ("* ").
    QString spacing;
    for (const QChar ch : settings.CurrencyString)
        spacing += u'_' + QString(ch);
    fmt = RewriteUnquoted(fmt, [&](qsizetype i, QString &out) {
        const QChar ch = fmt.at(i);
        const QChar next = i + 1 < fmt.size() ? fmt.at(i + 1) : QChar();
        if (ch == u'_') {
            out += QStringLiteral("\" \"");
            if (!spacing.isEmpty() && QStringView(fmt).mid(i).startsWith(spacing))
                return i + spacing.size();
            return std::min(i + 2, fmt.size());
        }
        if (ch == u'-' && next == u'*')
            return std::min(i + 3, fmt.size());
        if (ch == u'*') // a fill widens a cell on screen; in text it shows nothing
            return std::min(i + 2, fmt.size());
        out += ch;
        return i + 1;
    });
    fmt.replace(QStringLiteral("( ("), QStringLiteral("("));
    const bool opens = ContainsUnquoted(fmt, u'(');
    const bool closes = ContainsUnquoted(fmt, u')');
    if (opens && !closes)
        fmt = RemoveUnquoted(fmt, u'(');
    else if (closes && !opens)
        fmt = RemoveUnquoted(fmt, u')');
    fmt = DropLeadingBrackets(fmt);
    code.HasGeneral = fmt.contains(QLatin1String("general"), Qt::CaseInsensitive);
    if (!code.HasGeneral) // the pass that shows General, which leaves such a code as this
        fmt = RewriteUnquoted(fmt, [&](qsizetype i, QString &out) {
            out += fmt.at(i);
            return i + 1;
        });
    code.Format = fmt;
    return code;
}

NumberCode PrepareNumberCode(const QString &format, const TRegionalSettings &settings)
{
    NumberCode code;
    code.CurrencyString = settings.CurrencyString;
    QString fmt = WithCurrencySymbols(format);

    // Percent: the value times 100, the sign a quoted literal.
    if (ContainsUnquoted(fmt, u'%')) {
        fmt = RewriteUnquoted(fmt, [&](qsizetype i, QString &out) {
            out += fmt.at(i) == u'%' ? QStringLiteral("\"%\"") : QString(fmt.at(i));
            return i + 1;
        });
        code.Percent = true;
    }
    for (const QString &section : SplitSections(fmt))
        code.Sections.append(PrepareNumberSection(section, settings));
    return code;
}

} // namespace

QString FormatNumberValue(double x, const QString &format, const TRegionalSettings &settings)
{
    if (format.isEmpty() || !std::isfinite(x))
        return GeneralNumberText(x, settings);
    thread_local TFormatCodeCache<NumberCode> cache;
    NumberCode code = cache.Get(format, [&] { return PrepareNumberCode(format, settings); });
    if (code.CurrencyString != settings.CurrencyString) {
        code = PrepareNumberCode(format, settings);
        cache.Put(format, code);
    }
    if (code.Percent)
        x *= 100;

    // The section for the value's sign; a negative or zero section carries its own
    // sign (or none), so the value is shown without one.
    const NumberSectionCode *section = &code.Sections.at(0);
    if (x < 0 && code.Sections.size() > 1) {
        section = &code.Sections.at(1);
        x = -x;
    } else if (x == 0 && code.Sections.size() > 2) {
        section = &code.Sections.at(2);
    }
    if (x < 0 && section->Parenthesised)
        x = -x; // the parentheses alone show the sign
    if (section->Hidden)
        return {};
    QString fmt = section->Format;

    // "General" in a section shows the number as General does.
    if (section->HasGeneral)
        fmt = RewriteUnquoted(fmt, [&](qsizetype i, QString &out) {
            if (QStringView(fmt).mid(i, 7).compare(u"general", Qt::CaseInsensitive) == 0) {
                out += Quoted(GeneralNumberText(std::fabs(x), settings));
                return i + 7;
            }
            out += fmt.at(i);
            return i + 1;
        });

    // Fractions: the whole part truncated before the fraction of the rest; without
    // a digit place before the fraction the whole value is the fraction.
    const qsizetype slash = fmt.indexOf(QStringLiteral("?/"));
    if (slash >= 0) {
        qsizetype specEnd = fmt.indexOf(u' ', slash + 2);
        if (specEnd < 0)
            specEnd = fmt.size();
        const QString pattern = fmt.mid(slash + 2, specEnd - slash - 2);
        const QString before = fmt.left(slash);
        const bool hasWholePart = ContainsUnquoted(before, u'0') || ContainsUnquoted(before, u'#');
        const double magnitude = std::fabs(x);
        double whole = hasWholePart ? std::trunc(magnitude) : 0;
        std::optional<Fraction> fraction;
        try {
            fraction = NearestFraction(pattern, magnitude - whole);
        } catch (const std::invalid_argument &) {
            // a denominator that is not a number: the code shows as it stands
        }
        if (fraction) {
            QString fractionText;
            if (fraction->Numerator == fraction->Denominator && hasWholePart)
                whole += 1; // 0.99 to the nearest ninth is a whole one
            else if (fraction->Numerator != 0)
                fractionText = QStringLiteral("%1/%2").arg(fraction->Numerator).arg(fraction->Denominator);
            fmt.replace(QStringLiteral("?/") + pattern, Quoted(fractionText));
            fmt = RemoveUnquoted(fmt, u'?');
            QString text = FormatSection(fmt, whole, settings);
            if (x < 0 && (whole != 0 || !fractionText.isEmpty())) { // one sign, before the first figure
                qsizetype at = 0;
                while (at < text.size() && text.at(at) == u' ')
                    ++at;
                text.insert(at, u'-');
            }
            return text;
        }
    }
    return FormatSection(fmt, x, settings);
}

namespace {

/// A date-time code made ready for the formatter: its first section with spacing and
/// fills resolved and minutes told from months.
struct DateTimeCode
{
    QString Format;
    bool Elapsed = false;
};

DateTimeCode PrepareDateTimeCode(const QString &format)
{
    QString fmt = SplitSections(format).at(0);
    fmt = RewriteUnquoted(fmt, [&](qsizetype i, QString &out) {
        const QChar ch = fmt.at(i);
        const QChar next = i + 1 < fmt.size() ? fmt.at(i + 1) : QChar();
        if (ch == u'_') { // the room of the next character: one blank
            out += u' ';
            return std::min(i + 2, fmt.size());
        }
        if (ch == u'-' && next == u'*')
            return std::min(i + 3, fmt.size());
        if (ch == u'*') // a fill widens a cell on screen; in text it shows nothing
            return std::min(i + 2, fmt.size());
        out += ch;
        return i + 1;
    });
    fmt.replace(QStringLiteral(":mm"), QStringLiteral(":nn"));
    const bool elapsed = HasElapsedCode(fmt);
    return {fmt, elapsed};
}

} // namespace

QString FormatDateTimeValue(double x, const QString &format, const TRegionalSettings &settings)
{
    thread_local TFormatCodeCache<DateTimeCode> cache;
    const DateTimeCode code = cache.Get(format, [&] { return PrepareDateTimeCode(format); });
    // Elapsed time shows a negative span as its size with a minus sign.
    if (x < 0 && code.Elapsed)
        return u'-' + FormatDateTimeText(code.Format, -x, settings);
    return FormatDateTimeText(code.Format, x, settings);
}

bool HasDateTimeCodes(const QString &format)
{
    bool codes = false;
    bool digits = false;
    QChar previous;
    bool secondFraction = false; // after "s." the zeros are tenths and hundredths
    const QString stripped = RewriteUnquoted(format, [&](qsizetype i, QString &out) {
        const QChar ch = format.at(i);
        if (ch == u'[') {
            const qsizetype end = format.indexOf(u']', i);
            if (end > 0) {
                const QString inner = format.mid(i + 1, end - i - 1).toLower();
                codes = codes || (!inner.isEmpty() && (inner.count(u'h') == inner.size() || inner.count(u'm') == inner.size()
                                                       || inner.count(u's') == inner.size()));
                return end + 1;
            }
        }
        out += ch;
        return i + 1;
    });
    for (qsizetype i = 0; i < stripped.size(); ++i) {
        const QChar ch = stripped.at(i).toLower();
        if (stripped.at(i) == u'"' || stripped.at(i) == u'\'') { // skip the literals kept by the rewrite
            const qsizetype end = stripped.indexOf(stripped.at(i), i + 1);
            i = end < 0 ? stripped.size() : end;
            previous = QChar();
            continue;
        }
        if (QStringView(stripped).mid(i, 7).compare(u"general", Qt::CaseInsensitive) == 0) {
            i += 6;
            continue;
        }
        if (ch == u'd' || ch == u'm' || ch == u'y' || ch == u'h' || ch == u's' || ch == u'n')
            codes = true;
        if (QStringView(stripped).mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0
            || QStringView(stripped).mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0)
            codes = true;
        if (ch == u'.' && previous == u's')
            secondFraction = true;
        else if (ch == u'0' && secondFraction)
            ;
        else {
            secondFraction = false;
            if (ch == u'0' || ch == u'#')
                digits = true;
        }
        previous = ch;
    }
    return codes && !digits;
}
