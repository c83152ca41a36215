// Money arithmetic of the general-services component: the one rounding routine every
// amount goes through, tax and withholding amounts, the side of a balance, and amounts
// and durations in words. Number texts are the Turkish locale's (decimal comma)
// whatever the process runs under, since the family's printouts are made that way.

#include "OyGenelU.h"

#include "ConvertErrors.h"
#include "NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

const platform::TFormatSettings kTurkishNumbers{QLatin1Char(','), QLatin1Char('.')};

// x to fifteen significant digits: what the number's own text shows, so that 0.29 × 100
// is 29 and not 28.999999999999996.
double FifteenDigits(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    return std::strtod(buf, nullptr);
}

double RoundAuto(double value, int places)
{
    return TOyGenelCmp::SayiYuvarla(value, places, sydOtomatik);
}

// An amount's shortest text (fifteen significant digits, FloatToStr's form) split into
// its integer digits and its fraction digits, read from one correctly rounded digit
// string. The fraction of a tiny amount, which that text writes in exponent form
// ("1,5E-5"), is expanded to plain digits. Throws platform::ConvertError for integer
// parts of 10^15 and more, whose text is in exponent form and no digit string.
struct AmountDigits
{
    std::string integer;  // "0" for amounts below one
    std::string fraction; // empty when there is none
};

constexpr int kSignificantDigits = 15;

AmountDigits SplitAmount(double absolute, bool plainLargeIntegers = false)
{
    if (!std::isfinite(absolute))
        throw platform::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(absolute));
    AmountDigits digits;
    char buffer[400];
    const double whole = std::trunc(absolute);
    if (whole < 1e15) {
        digits.integer.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, quint64(whole)).ptr);
    } else {
        if (!plainLargeIntegers) {
            const QString text = platform::FloatToStr(whole, kTurkishNumbers);
            throw platform::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
        digits.integer.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0).ptr);
    }
    if (absolute == whole)
        return digits; // the text of a whole number has no separator
    // "d.dddddddddddddde±x": the digits without the point, and the place of the first
    char *const end = std::to_chars(buffer, buffer + sizeof buffer, absolute, std::chars_format::scientific,
                                     kSignificantDigits - 1).ptr;
    char *const e = std::find(buffer, end, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    std::string mantissa(1, buffer[0]);
    mantissa.append(buffer + 2, e);
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    const int integerDigits = exponent + 1;
    if (integerDigits > kSignificantDigits || integerDigits < -3) {
        if (exponent < 0) // exponent form: no digit above the separator
            digits.fraction = std::string(std::size_t(-exponent - 1), '0') + mantissa;
    } else if (integerDigits <= 0) {
        digits.fraction = std::string(std::size_t(-integerDigits), '0') + mantissa;
    } else if (int(mantissa.size()) > integerDigits) {
        digits.fraction = mantissa.substr(std::size_t(integerDigits));
    }
    return digits;
}

// The first `width` fraction digits, padded with zeros on the right ("5" is fifty
// kuruş); empty when the amount has no fraction or they are all zero.
std::string SubUnitDigits(const AmountDigits &digits, int width)
{
    if (width <= 0 || digits.fraction.empty())
        return std::string();
    std::string kept = digits.fraction.substr(0, std::size_t(width));
    kept.resize(std::size_t(width), '0');
    if (kept.find_first_not_of('0') == std::string::npos)
        return std::string();
    return kept;
}

// Walks a digit text in groups of three from the highest group down: body(group number,
// hundreds, tens, ones), group 0 the lowest. Group numbers past the scale words' table
// have no words: such digits fail as an integer too large does.
template <class Body>
void ForEachGroup(const std::string &digits, std::size_t scaleWords, Body body)
{
    const std::size_t n = digits.size();
    if (n == 0)
        return;
    if ((n - 1) / 3 >= scaleWords)
        throw platform::ConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(QString::fromStdString(digits)));
    std::size_t length = n % 3 == 0 ? 3 : n % 3;
    for (std::size_t at = 0, group = (n - 1) / 3; at < n; at += length, length = 3, --group) {
        int d[3] = {0, 0, 0};
        for (std::size_t i = 0; i < length; ++i)
            d[3 - length + i] = digits[at + i] - '0';
        body(group, d[0], d[1], d[2]);
    }
}

void TurkishUpperAt(QString &text, qsizetype at)
{
    QChar &c = text[at];
    c = c == u'i' ? QChar(u'İ') : c == u'ı' ? QChar(u'I') : c.toUpper();
}

const std::array<const char16_t *, 10> kTrOnes = {u"", u"bir", u"iki", u"üç", u"dört",
                                                 u"beş", u"altı", u"yedi", u"sekiz", u"dokuz"};
const std::array<const char16_t *, 10> kTrTens = {u"", u"on", u"yirmi", u"otuz", u"kırk",
                                                 u"elli", u"altmış", u"yetmiş", u"seksen", u"doksan"};
const std::array<const char16_t *, 6> kTrGroups = {u"", u"bin", u"milyon", u"milyar", u"trilyon", u"katrilyon"};

// "|" stands for "ə" until the end.
const std::array<const char16_t *, 10> kAzOnes = {u"", u" bir", u" iki", u" üç", u" dörd",
                                                 u" beş", u" altı", u" yeddi", u" s|kkiz", u" doqquz"};
const std::array<const char16_t *, 10> kAzTens = {u"", u" on", u" iyirmi", u" otuz", u" qırx",
                                                 u" |lli", u" altmış", u" yetmiş", u" s|ks|n", u" doxsan"};
const std::array<const char16_t *, 6> kAzGroups = {u"", u" min", u" milyon", u" milyard", u" trilyon", u" katrilyon"};

const std::array<const char *, 34> kEnglish = {
    "zero ",     "one ",      "two ",      "three ",   "four ",      "five ",       "six ",
    "seven ",    "eight ",    "nine ",     "ten ",     "eleven ",    "twelve ",     "thirteen ",
    "fourteen ", "fifteen ",  "sixteen ",  "seventeen ", "eighteen ", "nineteen ",   "twenty ",
    "thirty ",   "forty ",    "fifty ",    "sixty ",   "seventy ",   "eighty ",     "ninety ",
    "hundred ",  "thousand, ", "million, ", "billion, ", "trillion, ", "quadrillion, "};

// The Turkish tables as they are shown: through the translator when one is attached
// (built for each call then), else the tables themselves, built once.
struct TurkishTables
{
    std::array<QString, 10> ones, tens;
    std::array<QString, 6> groups;
    QString hundred, one;
};

TurkishTables MakeTurkishTables(const std::function<QString(const QString &)> &translate)
{
    TurkishTables t;
    for (std::size_t i = 0; i < 10; ++i) {
        t.ones[i] = translate(QString::fromUtf16(kTrOnes[i]));
        t.tens[i] = translate(QString::fromUtf16(kTrTens[i]));
    }
    for (std::size_t i = 0; i < 6; ++i)
        t.groups[i] = translate(QString::fromUtf16(kTrGroups[i]));
    t.hundred = translate(QStringLiteral("yüz"));
    t.one = translate(QStringLiteral("bir"));
    return t;
}

// Appends the Turkish words of a digit text. Every group that starts the text at its
// turn begins with a capital, so each group's first letter is raised (Turkish rules: İki).
void AppendTurkishWords(QString &text, const TurkishTables &t, const std::string &digits)
{
    ForEachGroup(digits, t.groups.size(), [&](std::size_t g, int h, int tens, int ones) {
        const qsizetype start = text.size();
        if (h > 0) {
            if (h != 1)
                text += t.ones[std::size_t(h)];
            text += t.hundred;
        }
        text += t.tens[std::size_t(tens)];
        text += t.ones[std::size_t(ones)];
        if (text.size() == start)
            return;
        if (g > 0) {
            if (g == 1 && QStringView(text).mid(start) == t.one) {
                text.truncate(start);
                text += t.groups[1];
            } else {
                text += t.groups[g];
            }
        }
        if (text.size() > start)
            TurkishUpperAt(text, start);
    });
}

// Appends the Azerbaijani words of a digit text, blanks doubled where the table words
// meet ("yüz " before " min"); the caller makes them single.
void AppendAzerbaijaniWords(QString &text, const std::string &digits)
{
    ForEachGroup(digits, kAzGroups.size(), [&](std::size_t g, int h, int tens, int ones) {
        const qsizetype start = text.size();
        if (h > 0) {
            if (h != 1)
                text += QStringView(kAzOnes[std::size_t(h)]);
            text += u" yüz ";
        }
        text += QStringView(kAzTens[std::size_t(tens)]);
        text += QStringView(kAzOnes[std::size_t(ones)]);
        if (g == 0 || text.size() == start)
            return;
        if (g == 1 && h == 0 && tens == 0 && ones == 1) {
            text.truncate(start);
            text += u" min ";
        } else {
            text += u' ';
            text += QStringView(kAzGroups[g]);
        }
    });
}

void AppendEnglishGroup(QString &text, int h, int t, int o)
{
    if (h > 0) {
        text += QLatin1StringView(kEnglish[std::size_t(h)]);
        text += QLatin1StringView(kEnglish[28]);
        if (t != 0 || o != 0)
            text += QLatin1StringView("and ");
    }
    if (t == 1) {
        text += QLatin1StringView(kEnglish[std::size_t(10 + o)]);
        return;
    }
    if (t > 1)
        text += QLatin1StringView(kEnglish[std::size_t(18 + t)]);
    if (o > 0)
        text += QLatin1StringView(kEnglish[std::size_t(o)]);
}

void AppendEnglishWords(QString &text, const std::string &digits)
{
    ForEachGroup(digits, 6, [&](std::size_t g, int h, int t, int o) {
        const qsizetype start = text.size();
        AppendEnglishGroup(text, h, t, o);
        if (g > 0 && text.size() > start)
            text += QLatin1StringView(kEnglish[28 + g]);
    });
}

// Whether a digit text stands for a number above one.
bool AboveOne(const std::string &digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first != std::string::npos && (digits.size() - first > 1 || digits[first] > '1');
}

} // namespace

double TOyGenelCmp::SayiYuvarla(double GelSayi, double Hassasiyet, TSayiYuvarlaDrmA YuvarlamaTuru)
{
    if (GelSayi == 0)
        return 0;
    const double f = std::pow(10.0, Hassasiyet);
    const double x = FifteenDigits(GelSayi * f);
    const double whole = std::trunc(x);
    // The fraction as the fifteen digits show it: 2.49 has 0.49, not 0.4900000000000002.
    const int integerDigits = whole == 0 ? 0 : int(std::floor(std::log10(std::fabs(whole)))) + 1;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 15 - integerDigits), x - whole);
    const double fraction = std::strtod(buf, nullptr);
    switch (YuvarlamaTuru) {
    case sydAsagi:
        return whole / f;
    case sydYukari:
        return (whole + (fraction > 0 ? 1 : 0)) / f;
    case sydOtomatik:
    default: {
        const long n = std::lround(Hassasiyet);
        // 0.49 followed by n - 1 nines, read from its text so that it is exact.
        const double threshold = QString(QStringLiteral("0.49") + QString(int(std::max(0L, n - 1)), u'9')).toDouble();
        double e = fraction;
        if (e > threshold && e < 0.5000000001)
            e = 0.5;
        return (whole + std::trunc(2 * e)) / f;
    }
    }
}

double TOyGenelCmp::OyABS(double Value, int Ondalik)
{
    return std::fabs(RoundAuto(Value, Ondalik));
}

double TOyGenelCmp::KDVTutariHesapla(double Matrah, double KDVOrani, int Ondalik)
{
    return RoundAuto((Matrah / 100) * KDVOrani, Ondalik);
}

void TOyGenelCmp::StringToTevkifat(const QString &Str, int &Tev1, int &Tev2)
{
    const auto toInt = [](const QString &text) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    const qsizetype slash = Str.indexOf(u'/');
    Tev1 = slash < 0 ? 0 : toInt(Str.left(slash));
    Tev2 = toInt(Str.mid(slash + 1));
}

double TOyGenelCmp::TevkifatHesaplaAlis(double KDVTutari, int Tev1, int Tev2, int Ondalik)
{
    if (Tev2 <= 0)
        return 0;
    return RoundAuto(KDVTutari * Tev1 / Tev2, Ondalik);
}

double TOyGenelCmp::TevkifatHesaplaSatis(double KDVTutari, int Tev1, int Tev2, int Ondalik)
{
    if (Tev2 <= 0)
        return 0;
    return RoundAuto(KDVTutari * (1 - double(Tev1) / Tev2), Ondalik);
}

QString TOyGenelCmp::BorcAlacakHesapla(double Deg1, double Deg2, int Ondalik, const QString &BorcStr,
                                       const QString &AlacakStr, const QString &SifirStr) const
{
    const double a = RoundAuto(Deg1, Ondalik);
    const double b = RoundAuto(Deg2, Ondalik);
    if (a < b)
        return AlacakStr.isEmpty() ? _(QStringLiteral("Alacak")) : AlacakStr;
    if (a > b)
        return BorcStr.isEmpty() ? _(QStringLiteral("Borç")) : BorcStr;
    return SifirStr.isEmpty() ? _(QStringLiteral("Sıfır")) : SifirStr;
}

QString TOyGenelCmp::SayiyiYaziyaCevir(double Sayi, int ParaOran, const QString &ParaSimge,
                                       const QString &KurusSimge) const
{
    const AmountDigits digits = SplitAmount(std::fabs(Sayi));
    static const TurkishTables plain = MakeTurkishTables([](const QString &word) { return word; });
    const TurkishTables translated =
        FileSearch() ? MakeTurkishTables([this](const QString &word) { return _(word); }) : TurkishTables();
    const TurkishTables &t = FileSearch() ? translated : plain;
    QString text;
    text.reserve(160);
    AppendTurkishWords(text, t, digits.integer);
    if (!text.isEmpty()) {
        text += u" . ";
        text += ParaSimge;
        text += u' ';
    }
    const qsizetype start = text.size();
    AppendTurkishWords(text, t, SubUnitDigits(digits, ParaOran));
    if (text.size() > start) {
        text += u" . ";
        text += KurusSimge;
        text += u' ';
    }
    return text;
}

QString TOyGenelCmp::SayiyiYaziyaCevirAzr(double Sayi, int ParaOran, const QString &ParaSimge,
                                          const QString &KurusSimge)
{
    const AmountDigits digits = SplitAmount(std::fabs(Sayi));
    QString text;
    text.reserve(200);
    AppendAzerbaijaniWords(text, digits.integer);
    if (!text.isEmpty()) {
        text += u' ';
        text += ParaSimge;
        text += u' ';
    }
    const qsizetype start = text.size();
    AppendAzerbaijaniWords(text, SubUnitDigits(digits, ParaOran));
    if (text.size() > start) {
        text += u' ';
        text += KurusSimge;
        text += u' ';
    }
    // "|" becomes "ə" and every run of blanks one blank (a lone hundred before a group
    // word would otherwise keep two), in one pass over the text.
    QChar *out = text.data();
    const QChar *const begin = out;
    for (const QChar c : std::as_const(text)) {
        if (c == u' ' && out > begin && out[-1] == u' ')
            continue;
        *out++ = c == u'|' ? QChar(u'ə') : c;
    }
    text.truncate(out - begin);
    return text.trimmed();
}

QString TOyGenelCmp::SayiyiYaziyaCevirEng(double Sayi, int ParaOran, const QString &ParaSimge,
                                          const QString &KurusSimge)
{
    // English always writes two cent digits; ParaOran only decides the plural.
    const bool negative = Sayi < 0;
    const double absolute = std::fabs(Sayi);
    // Eighteen integer digits and more have no words here.
    if (!std::isfinite(absolute) || absolute >= 1e17)
        return QStringLiteral("ERROR:");
    const AmountDigits digits = SplitAmount(absolute, true);
    QString text;
    text.reserve(200);
    if (negative)
        text += QLatin1StringView("minus ");
    const qsizetype start = text.size();
    if (digits.integer != "0")
        AppendEnglishWords(text, digits.integer);
    // A closing scale word keeps no comma ("one million dollars").
    if (text.endsWith(QLatin1StringView(", ")))
        text.remove(text.size() - 2, 1);
    const bool dollar = ParaSimge.compare(QLatin1StringView("dollar"), Qt::CaseInsensitive) == 0;
    const bool hasInteger = text.size() > start;
    if (hasInteger) {
        text += ParaSimge;
        if (dollar && std::trunc(Sayi) > 1)
            text += u's';
    }
    const std::string cents = SubUnitDigits(digits, 2);
    // Zero has no words, as in the other two languages: not a lone full stop.
    if (!hasInteger && cents.empty())
        return QString();
    if (!cents.empty()) {
        if (hasInteger)
            text += QLatin1StringView(" and ");
        AppendEnglishGroup(text, 0, cents[0] - '0', cents[1] - '0');
        text += KurusSimge;
        // The plural counts the sub-units in ParaOran digits, read from the amount's
        // decimal digits (1.01 is one cent, not a rounding error above one); a negative
        // amount never takes it.
        if (dollar && !negative && AboveOne(SubUnitDigits(digits, ParaOran)))
            text += u's';
    }
    text += u'.';
    return text;
}

QString TOyGenelCmp::SureyiYaziyaCevir(int aSaniye) const
{
    const int days = aSaniye / 86400;
    const int hours = (aSaniye % 86400) / 3600;
    const int minutes = (aSaniye % 86400 % 3600) / 60;
    QString text;
    if (days > 0)
        text += QString::number(days) + u' ' + _(QStringLiteral("Gün")) + u' ';
    if (hours > 0)
        text += QString::number(hours) + u' ' + _(QStringLiteral("Saat")) + u' ';
    if (minutes > 0)
        text += QString::number(minutes) + u' ' + _(QStringLiteral("Dk."));
    else
        text += QStringLiteral("0 ") + _(QStringLiteral("Dk."));
    return text;
}
