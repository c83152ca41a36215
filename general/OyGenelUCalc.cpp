// Money arithmetic of the general-services component: the one rounding routine every
// amount goes through, tax and withholding amounts, the side of a balance, and amounts
// and durations in words. Number texts are the Turkish locale's (decimal comma)
// whatever the process runs under, since the family's printouts are made that way.

#include "OyGenelU.h"

#include "ConvertErrors.h"
#include "NumberText.h"

#include <array>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// An amount's shortest text split into its integer digits and its fraction digits.
// The fraction of a tiny amount written in exponent form ("1,5E-5") is expanded to
// plain digits. Throws platform::ConvertError for integer parts of 10^15 and more,
// whose text is in exponent form and no digit string.
struct AmountDigits
{
    QString integer;  // "0" for amounts below one
    QString fraction; // empty when there is none
};

AmountDigits SplitAmount(double absolute, bool plainLargeIntegers = false)
{
    if (!std::isfinite(absolute))
        throw platform::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(absolute));
    QString integerText = platform::FloatToStr(std::trunc(absolute), kTurkishNumbers);
    if (integerText.contains(u'E')) {
        if (!plainLargeIntegers)
            throw platform::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(integerText));
        integerText = QString::number(std::trunc(absolute), 'f', 0);
    }
    AmountDigits digits{integerText, QString()};
    const QString text = platform::FloatToStr(absolute, kTurkishNumbers);
    const qsizetype e = text.indexOf(u'E');
    if (e < 0) {
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0)
            digits.fraction = text.mid(comma + 1);
        return digits;
    }
    const int exponent = text.mid(e + 1).toInt();
    if (exponent >= 0)
        return digits; // fifteen significant digits end above the separator
    QString mantissa = text.left(e);
    mantissa.remove(u',');
    digits.fraction = QString(-exponent - 1, u'0') + mantissa;
    return digits;
}

// The first `width` fraction digits, padded with zeros on the right ("5" is fifty
// kuruş); empty when the amount has no fraction or they are all zero.
QString SubUnitDigits(const AmountDigits &digits, int width)
{
    if (width <= 0 || digits.fraction.isEmpty())
        return QString();
    const QString kept = digits.fraction.left(width).leftJustified(width, u'0');
    for (const QChar c : kept) {
        if (c != u'0')
            return kept;
    }
    return QString();
}

// Groups of three digits, lowest first.
QStringList GroupsFromRight(const QString &digits)
{
    QStringList groups;
    for (qsizetype end = digits.size(); end > 0; end -= 3) {
        const qsizetype start = std::max<qsizetype>(0, end - 3);
        groups << digits.mid(start, end - start).rightJustified(3, u'0');
    }
    return groups;
}

int Digit(const QString &group, int index) { return group.at(index).digitValue(); }

QString TurkishUpperFirst(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QChar c = text.at(0);
    QChar upper = c == u'i' ? QChar(u'İ') : c == u'ı' ? QChar(u'I') : c.toUpper();
    return upper + text.mid(1);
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

QString W(const char16_t *word) { return QString::fromUtf16(word); }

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

// Turkish digit text in words. Every group that starts the text at its turn begins
// with a capital, so each group's first letter is raised (Turkish rules: İki).
QString TurkishWords(const TOyGenelCmp &genel, const QString &digits)
{
    if (digits.isEmpty())
        return QString();
    static const TurkishTables plain = MakeTurkishTables([](const QString &word) { return word; });
    const TurkishTables translated =
        genel.FileSearch() ? MakeTurkishTables([&genel](const QString &word) { return genel._(word); }) : TurkishTables();
    const TurkishTables &t = genel.FileSearch() ? translated : plain;
    const QStringList groups = GroupsFromRight(digits);
    QString text;
    for (qsizetype g = groups.size() - 1; g >= 0; --g) {
        const QString &group = groups.at(g);
        QString words;
        if (const int h = Digit(group, 0); h > 0)
            words += (h == 1 ? QString() : t.ones[std::size_t(h)]) + t.hundred;
        words += t.tens[std::size_t(Digit(group, 1))];
        words += t.ones[std::size_t(Digit(group, 2))];
        if (g > 0 && !words.isEmpty()) {
            if (g == 1 && words == t.one)
                words = t.groups[1];
            else
                words += t.groups[std::size_t(g)];
        }
        text += TurkishUpperFirst(words);
    }
    return text;
}

QString AzerbaijaniWords(const QString &digits)
{
    QString text;
    const QStringList groups = GroupsFromRight(digits);
    for (int g = 0; g < groups.size(); ++g) {
        const QString &group = groups.at(g);
        QString words;
        if (const int h = Digit(group, 0); h > 0)
            words += (h == 1 ? QString() : W(kAzOnes[std::size_t(h)])) + QStringLiteral(" yüz ");
        words += W(kAzTens[std::size_t(Digit(group, 1))]);
        words += W(kAzOnes[std::size_t(Digit(group, 2))]);
        if (g > 0 && !words.isEmpty()) {
            if (g == 1 && words.trimmed() == QStringLiteral("bir"))
                words = QStringLiteral(" min ");
            else
                words += QStringLiteral(" ") + W(kAzGroups[std::size_t(g)]);
        }
        text = words + text;
    }
    return text;
}

QString EnglishGroup(const QString &group)
{
    QString words;
    const int h = Digit(group, 0);
    const int t = Digit(group, 1);
    const int o = Digit(group, 2);
    if (h > 0) {
        words += QLatin1String(kEnglish[std::size_t(h)]) + QLatin1String(kEnglish[28]);
        if (t != 0 || o != 0)
            words += QStringLiteral("and ");
    }
    if (t == 1)
        return words + QLatin1String(kEnglish[std::size_t(10 + o)]);
    if (t > 1)
        words += QLatin1String(kEnglish[std::size_t(18 + t)]);
    if (o > 0)
        words += QLatin1String(kEnglish[std::size_t(o)]);
    return words;
}

QString EnglishWords(const QString &digits)
{
    const QStringList groups = GroupsFromRight(digits);
    QString text;
    for (int g = 0; g < groups.size(); ++g) {
        const QString words = EnglishGroup(groups.at(g));
        if (g == 0)
            text = words;
        else if (!words.isEmpty())
            text = words + QLatin1String(kEnglish[std::size_t(28 + g)]) + text;
    }
    return text;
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
    QString text = TurkishWords(*this, digits.integer);
    if (!text.isEmpty())
        text += QStringLiteral(" . ") + ParaSimge + QStringLiteral(" ");
    const QString sub = TurkishWords(*this, SubUnitDigits(digits, ParaOran));
    if (!sub.isEmpty())
        text += sub + QStringLiteral(" . ") + KurusSimge + QStringLiteral(" ");
    return text;
}

QString TOyGenelCmp::SayiyiYaziyaCevirAzr(double Sayi, int ParaOran, const QString &ParaSimge,
                                          const QString &KurusSimge)
{
    const AmountDigits digits = SplitAmount(std::fabs(Sayi));
    QString text = AzerbaijaniWords(digits.integer);
    if (!text.isEmpty())
        text += QStringLiteral(" ") + ParaSimge + QStringLiteral(" ");
    const QString sub = AzerbaijaniWords(SubUnitDigits(digits, ParaOran));
    if (!sub.isEmpty())
        text += sub + QStringLiteral(" ") + KurusSimge + QStringLiteral(" ");
    text.replace(u'|', u'ə');
    // Every run of blanks becomes one: a lone hundred before a group word would
    // otherwise keep two.
    QString single;
    single.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if (c == u' ' && single.endsWith(u' '))
            continue;
        single += c;
    }
    return single.trimmed();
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
    QString text = digits.integer == QStringLiteral("0") ? QString() : EnglishWords(digits.integer);
    // A closing scale word keeps no comma ("one million dollars").
    if (text.endsWith(QStringLiteral(", ")))
        text.remove(text.size() - 2, 1);
    const bool dollar = ParaSimge.toLower() == QStringLiteral("dollar");
    if (!text.isEmpty()) {
        text += ParaSimge;
        if (dollar && std::trunc(Sayi) > 1)
            text += u's';
    }
    const QString cents = SubUnitDigits(digits, 2);
    if (!cents.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral(" and ");
        text += EnglishGroup(QStringLiteral("0") + cents) + KurusSimge;
        // The plural counts the sub-units in ParaOran digits, read from the amount's
        // decimal digits (1.01 is one cent, not a rounding error above one); a negative
        // amount never takes it.
        if (dollar && !negative && SubUnitDigits(digits, ParaOran).toLongLong() > 1)
            text += u's';
    }
    text += u'.';
    return negative ? QStringLiteral("minus ") + text : text;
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
