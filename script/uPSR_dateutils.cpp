/*
 * Date and time routines for scripts, working on serial date-time numbers. Arithmetic goes through
 * toMSecs and fromMSecs, which turn a serial into whole milliseconds since 0001-01-01 and back,
 * and decode splits such a count into a QDate and clock parts. Text is written and read with one
 * set of regional settings built on first use: dates and times leave through FormatDateTimeText
 * after withSeparators, and come back through parseDate, parseTime and parseDateTime, wrapped by
 * bindReaders. Every routine sits in one table built once. DateRoutine_R looks a routine up by
 * name, and the registration functions hand the named ones to an executor.
 */
#include "uPSR_dateutils.h"

#include "SerialDate.h"
#include "PasFormat.h"
#include "TRegionalSettings.h"
#include "XLSFormatRender.h"

#include <QDate>

#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace oyps {

namespace {

using Settings = std::shared_ptr<const TRegionalSettings>;

// What scripts write and read dates with: the script format settings' separators and
// formats (the ones their numbers use), the locale's month and day names.
Settings scriptRegional()
{
    // Built once, at the first call: the month and day names come from QLocale() as it is then.
    // Later locale changes are not seen, while everything else follows the script format settings.
    static const Settings settings = [] {
        TRegionalSettings r = TRegionalSettings::FromLocale(QLocale());
        const pas::FormatSettings &f = pas::ScriptFormatSettings();
        auto q = [](const std::u16string &s) { return QString::fromStdU16String(s); };
        r.CurrencyString = q(f.CurrencyString);
        r.CurrencyFormat = f.CurrencyFormat;
        r.NegCurrFormat = f.NegCurrFormat;
        r.CurrencyDecimals = f.CurrencyDecimals;
        r.DecimalSeparator = QChar(f.DecimalSeparator);
        r.ThousandSeparator = QChar(f.ThousandSeparator);
        r.DateSeparator = QChar(f.DateSeparator);
        r.TimeSeparator = QChar(f.TimeSeparator);
        r.ShortDateFormat = q(f.ShortDateFormat);
        r.LongDateFormat = q(f.LongDateFormat);
        r.ShortTimeFormat = q(f.ShortTimeFormat);
        r.LongTimeFormat = q(f.LongTimeFormat);
        r.TimeAMString = q(f.TimeAMString);
        r.TimePMString = q(f.TimePMString);
        return std::make_shared<const TRegionalSettings>(r);
    }();
    return settings;
}

// Every conversion failure in this file surfaces to the script as EConvertError.
[[noreturn]] void convertError(const QString &message)
{
    throw pas::ScriptException(QStringLiteral("EConvertError"), message);
}

// DaySerial::TryEncodeDate decides validity; a rejected date becomes EConvertError rather than an
// empty answer.
double encodeDate(int64_t y, int64_t m, int64_t d)
{
    std::optional<double> v = DaySerial::TryEncodeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
    if (!v)
        convertError(QStringLiteral("Invalid argument to date encode"));
    return *v;
}

double encodeTime(int64_t h, int64_t n, int64_t s, int64_t z)
{
    std::optional<double> v = DaySerial::TryEncodeTime(static_cast<int>(h), static_cast<int>(n), static_cast<int>(s), static_cast<int>(z));
    if (!v)
        convertError(QStringLiteral("Invalid argument to time encode"));
    return *v;
}

// A serial as milliseconds since 0001-01-01 and back: the date arithmetic is exact there.
int64_t toMSecs(double v)
{
    // A value DaySerial cannot turn into a time stamp raises EConvertError here. Every routine
    // built on toMSecs shares that behaviour.
    std::optional<DaySerial::TimeStamp> ts = DaySerial::ToTimeStamp(v);
    if (!ts)
        throw pas::ScriptException(QStringLiteral("EConvertError"), QStringLiteral("Invalid date-time %1").arg(v));
    return ts->date * DaySerial::kMSecsPerDay + ts->time;
}

double fromMSecs(int64_t ms)
{
    // Floor division, so that a negative count still leaves a time of day in 0..day-1. For -1 ms,
    // day becomes -1 and time becomes one millisecond short of a full day.
    int64_t day = ms >= 0 ? ms / DaySerial::kMSecsPerDay : -((-ms + DaySerial::kMSecsPerDay - 1) / DaySerial::kMSecsPerDay);
    int64_t time = ms - day * DaySerial::kMSecsPerDay;
    return DaySerial::Combine(static_cast<double>(day - DaySerial::kEpochTimeStampDay),
                              static_cast<double>(time) / static_cast<double>(DaySerial::kMSecsPerDay));
}

struct Parts {
    QDate date;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

Parts decode(double v)
{
    int64_t ms = toMSecs(v);
    // Day 1 of the count is 0001-01-01, hence addDays(day - 1) below.
    int64_t day = ms / DaySerial::kMSecsPerDay;
    int time = static_cast<int>(ms % DaySerial::kMSecsPerDay);
    Parts p;
    p.date = QDate(1, 1, 1).addDays(day - 1);
    p.hour = time / 3600000;
    p.minute = time / 60000 % 60;
    p.second = time / 1000 % 60;
    p.msec = time % 1000;
    return p;
}

double timePart(double v)
{
    // Takes the fraction through whole milliseconds: 1.75 gives 0.75 with any binary noise beyond
    // the millisecond dropped.
    return static_cast<double>(toMSecs(v) % DaySerial::kMSecsPerDay) / static_cast<double>(DaySerial::kMSecsPerDay);
}

double datePart(double v)
{
    // Subtracting kEpochTimeStampDay turns the day count back into the serial's own day number.
    return static_cast<double>(toMSecs(v) / DaySerial::kMSecsPerDay - DaySerial::kEpochTimeStampDay);
}

int64_t spanMSecs(double a, double b)
{
    // The distance is unsigned, so the routines built on it answer the same whichever argument
    // comes first.
    int64_t d = toMSecs(a) - toMSecs(b);
    return d < 0 ? -d : d;
}

double incMonth(double v, int64_t months)
{
    Parts p = decode(v);
    // Months are counted from year 0 so that years and months carry together. The 31st of January
    // plus 1 gives total year*12 + 1, hence February; the day is then cut to 29 or 28. With -1
    // month, January gives December of the year before.
    int64_t total = p.date.year() * 12LL + (p.date.month() - 1) + months;
    int64_t y = total / 12, m = total % 12 + 1;
    int64_t d = std::min<int64_t>(p.date.day(), QDate(static_cast<int>(y), static_cast<int>(m), 1).daysInMonth());
    return DaySerial::Combine(encodeDate(y, m, d), timePart(v));
}

// The order of day, month and year in a short date format ("dmy", "mdy", "ymd").
QString dateOrder(const QString &format)
{
    // "dd/mm/yyyy" gives "dmy" and "yyyy-mm-dd" gives "ymd"; a format lacking one of the three
    // letters falls back to "mdy".
    QString order;
    for (QChar ch : format.toLower())
        if ((ch == u'd' || ch == u'm' || ch == u'y') && !order.contains(ch))
            order += ch;
    return order.size() == 3 ? order : QStringLiteral("mdy");
}

int currentYear()
{
    return QDate::currentDate().year();
}

// A two-digit year lands within fifty years of this year, as the platform reads it.
int expandYear(int y, int digits)
{
    if (digits > 2)
        return y;
    // Base is this year minus fifty. With base 1990, "95" becomes 1995, while "10" first becomes
    // 1910, which is below the base, and so 2010. Years written with three or four digits are kept
    // as they are.
    int base = currentYear() - 50;
    y += base / 100 * 100;
    if (y < base)
        y += 100;
    return y;
}

bool allDigits(const QString &s)
{
    // Between one and four ASCII digits; a sign, a space or an empty field fails.
    if (s.isEmpty() || s.size() > 4)
        return false;
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

bool parseDate(const QString &text, const TRegionalSettings &s, double &out)
{
    QStringList parts = text.trimmed().split(s.DateSeparator);
    // Two fields are read as day and month of the current year; one field or more than three is
    // not a date.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (QString &p : parts) {
        p = p.trimmed();
        if (!allDigits(p))
            return false;
    }
    QString order = dateOrder(s.ShortDateFormat);
    // With two fields the year drops out of the order, so "dmy" reads them as day then month.
    if (parts.size() == 2)
        order.remove(u'y');
    int y = currentYear(), m = 0, d = 0;
    for (int i = 0; i < parts.size(); ++i) {
        int v = parts[i].toInt();
        if (order[i] == u'y')
            y = expandYear(v, static_cast<int>(parts[i].size()));
        else if (order[i] == u'm')
            m = v;
        else
            d = v;
    }
    // Impossible combinations, such as month 13 or the 30th of February, are left to
    // TryEncodeDate, and out stays untouched.
    std::optional<double> v = DaySerial::TryEncodeDate(y, m, d);
    if (v)
        out = *v;
    return v.has_value();
}

bool parseTime(const QString &text, const TRegionalSettings &s, double &out)
{
    QString t = text.trimmed();
    int half = 0;   // 1 morning, 2 afternoon
    // The regional half-day words are tried before the plain "AM" and "PM", and the first matching
    // suffix wins. The comparison ignores case, so "1:05 pm" counts as afternoon.
    for (const auto &[word, which] : {std::pair{s.TimeAMString, 1}, std::pair{s.TimePMString, 2}, std::pair{QStringLiteral("AM"), 1},
                                      std::pair{QStringLiteral("PM"), 2}}) {
        if (!word.isEmpty() && t.endsWith(word, Qt::CaseInsensitive)) {
            half = which;
            t = t.left(t.size() - word.size()).trimmed();
            break;
        }
    }
    QStringList parts = t.split(s.TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int msec = 0;
    if (parts.size() == 3) {
        // Milliseconds may follow the seconds after either the regional decimal separator or ".".
        qsizetype dot = parts[2].indexOf(s.DecimalSeparator);
        if (dot < 0)
            dot = parts[2].indexOf(u'.');
        if (dot >= 0) {
            QString z = parts[2].mid(dot + 1);
            if (!allDigits(z) || z.size() > 3)
                return false;
            // One to three digits, padded on the right: "10:20:30.5" gives 500 ms, and "30.05"
            // gives 50 ms.
            msec = z.leftJustified(3, u'0').toInt();
            parts[2] = parts[2].left(dot);
        }
    }
    int v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        if (!allDigits(parts[i].trimmed()))
            return false;
        v[i] = parts[i].trimmed().toInt();
    }
    if (half) {
        if (v[0] < 1 || v[0] > 12)
            return false;
        // With a half-day word the hour must be 1 to 12. "12 AM" becomes 0, "1 PM" becomes 13, and
        // "12 PM" stays 12.
        v[0] = v[0] % 12 + (half == 2 ? 12 : 0);
    }
    std::optional<double> r = DaySerial::TryEncodeTime(v[0], v[1], v[2], msec);
    if (r)
        out = *r;
    return r.has_value();
}

bool parseDateTime(const QString &text, const TRegionalSettings &s, double &out)
{
    QString t = text.trimmed();
    qsizetype space = t.indexOf(u' ');
    double d = 0, tm = 0;
    // Without a space the text is tried as a date first, then as a time. With a space, the first
    // space splits it into a date and a time, and both must parse.
    if (space < 0)
        return parseDate(t, s, out) || parseTime(t, s, out);
    if (!parseDate(t.left(space), s, d) || !parseTime(t.mid(space + 1), s, tm))
        return false;
    out = DaySerial::Combine(d, tm);
    return true;
}


// Scripts write "/" and ":" for the regional date and time separators; the formatter
// takes them as they stand, so they become quoted separators outside quoted text.
QString withSeparators(const QString &format, const TRegionalSettings &s)
{
    QString out;
    QChar quote;
    // Text inside double or single quotes is copied unchanged until the same quote closes it.
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar ch = format[i];
        if (quote.isNull()) {
            // the half-day markers keep their own "/"
            qsizetype marker = 0;
            for (const char *m : {"am/pm", "a/p"})
                if (format.mid(i, qsizetype(std::strlen(m))).compare(QLatin1String(m), Qt::CaseInsensitive) == 0)
                    marker = qsizetype(std::strlen(m));
            if (marker) {
                out += format.mid(i, marker);
                i += marker - 1;
                continue;
            }
        }
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'"' || ch == u'\'') {
            quote = ch;
        } else if (ch == u'/' || ch == u':') {
            // With the date separator ".", "dd/mm/yyyy" becomes dd"."mm"."yyyy, so the separator
            // is printed literally.
            out += u'"' + QString(ch == u'/' ? s.DateSeparator : s.TimeSeparator) + u'"';
            continue;
        }
        out += ch;
    }
    return out;
}

// A "/" or ":" in the formats stands for the date or time separator.
QString dateText(double v, const TRegionalSettings &s)
{
    // std::trunc drops the time so the short date format never shows a clock.
    return FormatDateTimeText(withSeparators(s.ShortDateFormat, s), std::trunc(v), s);
}

QString timeText(double v, const TRegionalSettings &s)
{
    return FormatDateTimeText(withSeparators(s.LongTimeFormat, s), v, s);
}

QString dateTimeText(double v, const TRegionalSettings &s)
{
    QString text = dateText(v, s);
    // The time is appended only when the value is not exactly midnight, so a pure date prints
    // without one.
    if (timePart(v) != 0)
        text += u' ' + timeText(v, s);
    return text;
}

QString formatDateTime(const QString &format, double v)
{
    Settings s = scriptRegional();
    // An empty format prints as DateTimeToStr would.
    return format.isEmpty() ? dateTimeText(v, *s) : FormatDateTimeText(withSeparators(format, *s), v, *s);
}

using Parser = bool (*)(const QString &, const TRegionalSettings &, double &);

// StrToX, StrToXDef and TryStrToX of one kind of text.
void bindReaders(std::map<std::string, pas::HostFunction> &t, const std::string &kind, Parser parse, const QString &what)
{
    // The strict reader raises EConvertError naming the text. The Def form answers its second
    // argument instead, and the Try form writes its var argument only on success.
    t["StrTo" + kind] = [parse, what](pas::HostCall &c) {
        double v = 0;
        if (!parse(c.Str(0), *scriptRegional(), v))
            convertError(QStringLiteral("'%1' is not a valid %2").arg(c.Str(0), what));
        c.ReturnFloat(v);
    };
    t["StrTo" + kind + "Def"] = [parse](pas::HostCall &c) {
        double v = 0;
        c.ReturnFloat(parse(c.Str(0), *scriptRegional(), v) ? v : c.Float(1));
    };
    t["TryStrTo" + kind] = [parse](pas::HostCall &c) {
        double v = 0;
        bool ok = parse(c.Str(0), *scriptRegional(), v);
        if (ok)
            c.SetFloat(1, v);
        c.ReturnBool(ok);
    };
}

std::map<std::string, pas::HostFunction> buildRoutines()
{
    std::map<std::string, pas::HostFunction> t;
    // Small builders: unary maps a serial to a serial, part reads one field of decode, between
    // counts whole units in the distance, and increment adds units in milliseconds.
    auto unary = [&t](const char *name, double (*f)(double)) { t[name] = [f](pas::HostCall &c) { c.ReturnFloat(f(c.Float(0))); }; };
    auto part = [&t](const char *name, int (*f)(const Parts &)) { t[name] = [f](pas::HostCall &c) { c.Return(f(decode(c.Float(0)))); }; };
    auto between = [&t](const char *name, double unitMSecs) {
        t[name] = [unitMSecs](pas::HostCall &c) {
            // Rounded down: 47 hours of distance give 1 from DaysBetween.
            c.Return(static_cast<int64_t>(std::floor(static_cast<double>(spanMSecs(c.Float(0), c.Float(1))) / unitMSecs)));
        };
    };
    auto increment = [&t](const char *name, int64_t unitMSecs) {
        t[name] = [unitMSecs](pas::HostCall &c) { c.ReturnFloat(fromMSecs(toMSecs(c.Float(0)) + c.Int(1) * unitMSecs)); };
    };
    const double day = static_cast<double>(DaySerial::kMSecsPerDay);

    t["EncodeDate"] = [](pas::HostCall &c) { c.ReturnFloat(encodeDate(c.Int(0), c.Int(1), c.Int(2))); };
    t["EncodeTime"] = [](pas::HostCall &c) { c.ReturnFloat(encodeTime(c.Int(0), c.Int(1), c.Int(2), c.Int(3))); };
    t["TryEncodeDate"] = [](pas::HostCall &c) {
        std::optional<double> v = DaySerial::TryEncodeDate(static_cast<int>(c.Int(0)), static_cast<int>(c.Int(1)), static_cast<int>(c.Int(2)));
        if (v)
            c.SetFloat(3, *v);
        c.ReturnBool(v.has_value());
    };
    t["TryEncodeTime"] = [](pas::HostCall &c) {
        std::optional<double> v = DaySerial::TryEncodeTime(static_cast<int>(c.Int(0)), static_cast<int>(c.Int(1)),
                                                           static_cast<int>(c.Int(2)), static_cast<int>(c.Int(3)));
        if (v)
            c.SetFloat(4, *v);
        c.ReturnBool(v.has_value());
    };
    t["DecodeDate"] = [](pas::HostCall &c) {
        Parts p = decode(c.Float(0));
        c.SetInt(1, p.date.year());
        c.SetInt(2, p.date.month());
        c.SetInt(3, p.date.day());
    };
    // InternalDecodeDate has no contract of its own: it answers as DecodeDateFully
    t["DecodeDateFully"] = t["InternalDecodeDate"] = [](pas::HostCall &c) {
        Parts p = decode(c.Float(0));
        c.SetInt(1, p.date.year());
        c.SetInt(2, p.date.month());
        c.SetInt(3, p.date.day());
        // QDate counts Monday as 1 through Sunday as 7; % 7 + 1 shifts this to Sunday 1 through
        // Saturday 7.
        c.SetInt(4, p.date.dayOfWeek() % 7 + 1);
        c.ReturnBool(QDate::isLeapYear(p.date.year()));
    };
    t["DecodeTime"] = [](pas::HostCall &c) {
        Parts p = decode(c.Float(0));
        c.SetInt(1, p.hour);
        c.SetInt(2, p.minute);
        c.SetInt(3, p.second);
        c.SetInt(4, p.msec);
    };
    part("DayOfWeek", [](const Parts &p) { return p.date.dayOfWeek() % 7 + 1; });
    // Unlike DayOfWeek, this keeps QDate's Monday-first numbering.
    part("DayOfTheWeek", [](const Parts &p) { return p.date.dayOfWeek(); });
    part("DayOfTheYear", [](const Parts &p) { return p.date.dayOfYear(); });
    part("DaysInMonth", [](const Parts &p) { return p.date.daysInMonth(); });
    part("DaysInYear", [](const Parts &p) { return p.date.daysInYear(); });
    part("YearOf", [](const Parts &p) { return p.date.year(); });
    part("MonthOf", [](const Parts &p) { return p.date.month(); });
    part("WeekOf", [](const Parts &p) { return p.date.weekNumber(); });
    part("DayOf", [](const Parts &p) { return p.date.day(); });
    part("HourOf", [](const Parts &p) { return p.hour; });
    part("MinuteOf", [](const Parts &p) { return p.minute; });
    part("SecondOf", [](const Parts &p) { return p.second; });
    part("MilliSecondOf", [](const Parts &p) { return p.msec; });
    t["DaysInAMonth"] = [](pas::HostCall &c) {
        QDate d(static_cast<int>(c.Int(0)), static_cast<int>(c.Int(1)), 1);
        // A month outside 1..12, or a year QDate rejects, raises EConvertError instead of
        // answering a day count.
        if (!d.isValid())
            convertError(QStringLiteral("Invalid month %1 of year %2").arg(c.Int(1)).arg(c.Int(0)));
        c.Return(d.daysInMonth());
    };
    // The integer part of the current serial, so the time of day is zero.
    t["Date"] = [](pas::HostCall &c) { c.ReturnFloat(std::floor(DaySerial::Now())); };
    t["Time"] = t["GetTime"] = [](pas::HostCall &c) { c.ReturnFloat(timePart(DaySerial::Now())); };
    t["Now"] = [](pas::HostCall &c) { c.ReturnFloat(DaySerial::Now()); };
    t["CurrentYear"] = [](pas::HostCall &c) { c.Return(currentYear()); };
    // The offset 25569 is the serial at which the Unix count is zero: 25570.5 gives 1.5 * 86400 =
    // 129600 seconds.
    t["DateTimeToUnix"] = [](pas::HostCall &c) { c.Return(std::llround((c.Float(0) - 25569.0) * 86400.0)); };
    t["UnixToDateTime"] = [](pas::HostCall &c) { c.ReturnFloat(static_cast<double>(c.Int(0)) / 86400.0 + 25569.0); };
    t["DateToStr"] = [](pas::HostCall &c) { c.ReturnStr(dateText(c.Float(0), *scriptRegional())); };
    t["TimeToStr"] = [](pas::HostCall &c) { c.ReturnStr(timeText(c.Float(0), *scriptRegional())); };
    t["DateTimeToStr"] = [](pas::HostCall &c) { c.ReturnStr(dateTimeText(c.Float(0), *scriptRegional())); };
    t["FormatDateTime"] = [](pas::HostCall &c) { c.ReturnStr(formatDateTime(c.Str(0), c.Float(1))); };
    // Same text as FormatDateTime, written into the var first argument instead of being returned.
    t["DateTimeToString"] = [](pas::HostCall &c) { c.SetStr(0, formatDateTime(c.Str(1), c.Float(2))); };
    bindReaders(t, "Date", parseDate, QStringLiteral("date"));
    bindReaders(t, "Time", parseTime, QStringLiteral("time"));
    bindReaders(t, "DateTime", parseDateTime, QStringLiteral("date and time"));

    // Years and months use average lengths, so these results are approximate near boundaries.
    between("YearsBetween", 365.25 * day);
    between("MonthsBetween", 30.4375 * day);
    between("WeeksBetween", 7 * day);
    between("DaysBetween", day);
    between("HoursBetween", 3600000.0);
    between("MinutesBetween", 60000.0);
    between("SecondsBetween", 1000.0);
    between("MilliSecondsBetween", 1.0);
    t["IncYear"] = [](pas::HostCall &c) { c.ReturnFloat(incMonth(c.Float(0), c.Int(1) * 12)); };
    t["IncMonth"] = [](pas::HostCall &c) { c.ReturnFloat(incMonth(c.Float(0), c.Int(1))); };
    t["IncAMonth"] = [](pas::HostCall &c) {
        // The three var arguments are encoded, moved by the month count and written back, with the
        // day cut to the new month's length.
        double v = incMonth(encodeDate(c.Int(0), c.Int(1), c.Int(2)), c.Int(3));
        Parts p = decode(v);
        c.SetInt(0, p.date.year());
        c.SetInt(1, p.date.month());
        c.SetInt(2, p.date.day());
    };
    increment("IncWeek", 7 * DaySerial::kMSecsPerDay);
    // Pure millisecond steps, so the time of day never shifts and no calendar rules apply.
    increment("IncDay", DaySerial::kMSecsPerDay);
    increment("IncHour", 3600000);
    increment("IncMinute", 60000);
    increment("IncSecond", 1000);
    increment("IncMilliSecond", 1);
    t["EndOfTheMonth"] = [](pas::HostCall &c) {
        Parts p = decode(c.Float(0));
        double last = encodeDate(p.date.year(), p.date.month(), p.date.daysInMonth());
        // The last millisecond of the month's last day.
        c.ReturnFloat(DaySerial::Combine(last, encodeTime(23, 59, 59, 999)));
    };
    t["IsLeapYear"] = [](pas::HostCall &c) { c.ReturnBool(QDate::isLeapYear(static_cast<int>(c.Int(0)))); };
    unary("DateOf", datePart);
    unary("TimeOf", timePart);
    // The var first argument keeps its date and takes the time of the second; ReplaceDate below
    // does the reverse.
    t["ReplaceTime"] = [](pas::HostCall &c) { c.SetFloat(0, DaySerial::Combine(datePart(c.Float(0)), timePart(c.Float(1)))); };
    t["ReplaceDate"] = [](pas::HostCall &c) { c.SetFloat(0, DaySerial::Combine(datePart(c.Float(1)), timePart(c.Float(0)))); };
    t["FloatToDateTime"] = [](pas::HostCall &c) {
        double v = c.Float(0);
        // Written as a negated range test so that NaN, for which every comparison is false, is
        // rejected as well.
        if (!(v >= -693593.0 && v < 2958466.0))
            convertError(QStringLiteral("%1 is not a valid date-time value").arg(v));
        c.ReturnFloat(v);
    };
    t["TryFloatToDateTime"] = [](pas::HostCall &c) {
        double v = c.Float(0);
        bool ok = v >= -693593.0 && v < 2958466.0;
        if (ok)
            c.SetFloat(1, v);
        c.ReturnBool(ok);
    };
    t["DateTimeToTimeStamp"] = [](pas::HostCall &c) {
        int64_t ms = toMSecs(c.Float(0));
        // Date is the day count from 0001-01-01 as day 1, and Time is the milliseconds within that
        // day.
        c.ReturnVar(QVariantMap{{QStringLiteral("Time"), static_cast<int>(ms % DaySerial::kMSecsPerDay)},
                                {QStringLiteral("Date"), static_cast<int>(ms / DaySerial::kMSecsPerDay)}});
    };
    t["TimeStampToDateTime"] = [](pas::HostCall &c) {
        QVariantMap ts = c.Var(0).toMap();
        // A day count of 0 or below, or a negative time, is refused before anything is converted.
        if (ts.value(QStringLiteral("Date")).toLongLong() <= 0 || ts.value(QStringLiteral("Time")).toLongLong() < 0)
            convertError(QStringLiteral("Invalid time stamp"));
        c.ReturnFloat(fromMSecs(ts.value(QStringLiteral("Date")).toLongLong() * DaySerial::kMSecsPerDay + ts.value(QStringLiteral("Time")).toLongLong()));
    };
    t["MSecsToTimeStamp"] = [](pas::HostCall &c) {
        int64_t ms = c.Int(0);
        // No checks are made here: the count is split as it stands into days and milliseconds of
        // the day.
        c.ReturnVar(QVariantMap{{QStringLiteral("Time"), static_cast<int>(ms % DaySerial::kMSecsPerDay)},
                                {QStringLiteral("Date"), static_cast<int>(ms / DaySerial::kMSecsPerDay)}});
    };
    t["TimeStampToMSecs"] = [](pas::HostCall &c) {
        QVariantMap ts = c.Var(0).toMap();
        c.Return(ts.value(QStringLiteral("Date")).toLongLong() * DaySerial::kMSecsPerDay + ts.value(QStringLiteral("Time")).toLongLong());
    };
    return t;
}

const std::map<std::string, pas::HostFunction> &routines()
{
    // Built on the first lookup and shared by every later registration.
    static const std::map<std::string, pas::HostFunction> table = buildRoutines();
    return table;
}

} // namespace

const pas::HostFunction &DateRoutine_R(const char *name)
{
    auto it = routines().find(name);
    // An unknown name throws std::logic_error rather than ScriptException, since it comes from
    // host code, not from a script.
    if (it == routines().end())
        throw std::logic_error(std::string("no date routine ") + name);
    return it->second;
}

void RegisterDateRoutines_R(pas::Executor &x, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        x.RegisterDelphiFunction(name, DateRoutine_R(name));
}

void RegisterDateTimeLibrary_R(pas::Executor &x)
{
    RegisterDateRoutines_R(x, {"EncodeDate", "EncodeTime", "TryEncodeDate", "TryEncodeTime", "DecodeDate", "DecodeTime", "DayOfWeek",
                               "Date", "Time", "Now", "DateTimeToUnix", "UnixToDateTime", "DateToStr", "StrToDate", "FormatDateTime",
                               "YearsBetween", "MonthsBetween", "WeeksBetween", "DaysBetween", "HoursBetween", "MinutesBetween",
                               "SecondsBetween", "MilliSecondsBetween", "YearOf", "MonthOf", "WeekOf", "DayOf", "HourOf", "MinuteOf",
                               "SecondOf", "MilliSecondOf", "IncYear", "IncWeek", "IncDay", "IncHour", "IncMinute", "IncSecond",
                               "IncMilliSecond", "EndOfTheMonth", "DayOfTheWeek", "DayOfTheYear", "DaysInAMonth", "DaysInMonth",
                               "DaysInYear"});
}

} // namespace oyps
