// Analysis periods, identity numbers, formulas and small value helpers of the
// general-services component.

#include "OyGenelU.h"
#include "OyMathEval.h"

#include "ConvertErrors.h"
#include "HelperOyDateTime.h"
#include "HelperOyStr.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Indexed by month - 1; each name is passed through translation before use.
const char16_t *const kMonthNames[12] = {u"Ocak",   u"Şubat",   u"Mart",   u"Nisan",   u"Mayıs", u"Haziran",
                                         u"Temmuz", u"Ağustos", u"Eylül", u"Ekim", u"Kasım", u"Aralık"};

// Pads to two digits with zeros, e.g. 3 gives "03".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

/// The whole number in the code's characters [from, from + count) (1-based, as the
/// database writes the layout); throws ConvertError unless all of them are there and
/// are digits (no sign, no blank).
int codeNumber(const QString &code, int from, int count)
{
    // mid() is 0-based, hence from - 1. For example, from 6 and count 2 reads the sixth and
    // seventh characters.
    const QString part = code.mid(from - 1, count);
    // The size check rejects a code that ends early, e.g. "12" read for four characters.
    const bool digits = part.size() == count
                        && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits)
        throw platform::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(part));
    return part.toInt();
}

} // namespace

QString TOyGenelCmp::AnalizGunBul(int Analiz, double Tarih, double &YilSira) const
{
    // Kinds 0 to 5 are day, week, month, quarter, half-year and year. A non-positive or NaN date,
    // or an unknown kind, gives an empty text and leaves YilSira unchanged.
    if (!(Tarih > 0) || Analiz < 0 || Analiz > 5)
        return QString();
    const QDate date = DaySerial::ToDate(Tarih);
    if (!date.isValid())
        return QString();
    const int year = date.year();
    const int month = date.month();
    switch (Analiz) {
    case 0:
        YilSira = DaySerial::FromDate(date);
        return TStr::FormatLocale().toString(date, QLocale::ShortFormat);
    case 1: {
        // A week runs Monday to Sunday and belongs to the month (and year) of its
        // Thursday; its number is the ISO week of the year.
        const QDate thursday = date.addDays(4 - date.dayOfWeek());
        // The reports close a week on its Saturday.
        YilSira = DaySerial::FromDate(date.addDays((6 - date.dayOfWeek() + 7) % 7));
        // Worked example: Wednesday 2025-01-01 has its Thursday on Jan 2, so the label is
        // "2025-01-1.Hafta", and three days on gives Saturday Jan 4 as the end. The week number is
        // not zero-padded.
        return QStringLiteral("%1-%2-%3.%4")
            .arg(thursday.year())
            .arg(twoDigits(thursday.month()))
            .arg(date.weekNumber())
            .arg(_(QStringLiteral("Hafta")));
    }
    case 2:
        YilSira = DaySerial::FromDate(QDate(year, month, date.daysInMonth()));
        return QStringLiteral("%1-%2").arg(year).arg(twoDigits(month));
    case 3: {
        // Month 5 gives quarter 2, whose end is the last day of June; the label reads "2024 -
        // 2.Dönem" for 2024.
        const int quarter = (month - 1) / 3 + 1;
        YilSira = DaySerial::FromDate(QDate(year, quarter * 3, QDate(year, quarter * 3, 1).daysInMonth()));
        return QStringLiteral("%1 - %2.%3").arg(year).arg(quarter).arg(_(QStringLiteral("Dönem")));
    }
    case 4: {
        const int half = month <= 6 ? 1 : 2;
        YilSira = DaySerial::FromDate(half == 1 ? QDate(year, 6, 30) : QDate(year, 12, 31));
        return QStringLiteral("%1 - %2.%3").arg(year).arg(half).arg(_(QStringLiteral("Dönem")));
    }
    default:
        YilSira = DaySerial::FromDate(QDate(year, 12, 31));
        return QString::number(year);
    }
}

QString TOyGenelCmp::AnalizGunBul(int Analiz, double Tarih) const
{
    // The period end is computed and thrown away.
    double periodEnd = 0;
    return AnalizGunBul(Analiz, Tarih, periodEnd);
}

QString TOyGenelCmp::AnalizGunBulDB(const QString &Value) const
{
    // A wrong kind character gives an empty text, but a year that is not four digits throws
    // ConvertError.
    if (Value.isEmpty() || Value.at(0) < u'0' || Value.at(0) > u'5')
        return QString();
    // Every kind starts with the year: four digits, or the code is no code.
    codeNumber(Value, 2, 4);
    const QString year = Value.mid(1, 4);
    // Months outside 1 to 12 give an empty name, which the callers turn into an empty result.
    auto monthName = [this](int month) {
        return month >= 1 && month <= 12 ? _(QString::fromUtf16(kMonthNames[month - 1])) : QString();
    };
    switch (Value.at(0).unicode()) {
    case u'0': {
        const int y = year.toInt();
        // The month comes from characters 6-7; an impossible date such as month 13 yields an empty
        // text below.
        const int m = codeNumber(Value, 6, 2);
        bool dayOk = false;
        // The day in characters 8-9 falls back to 1 when it is missing or not a number.
        int d = Value.mid(7, 2).toInt(&dayOk);
        if (!dayOk)
            d = 1;
        const QDate date(y, m, d);
        if (!date.isValid())
            return QString();
        return TStr::FormatLocale().toString(date, QStringLiteral("dd.MM.yyyy dddd"));
    }
    case u'1': {
        // In a week code the month sits at characters 8-9, after the week at 6-7. The week text is
        // shown as written.
        const QString month = monthName(codeNumber(Value, 8, 2));
        if (month.isEmpty())
            return QString();
        // The week is only checked to be two digits; its value is not used.
        codeNumber(Value, 6, 2); // the week
        return QStringLiteral("%1-%2-%3.%4").arg(year, month, Value.mid(5, 2), _(QStringLiteral("Hafta")));
    }
    case u'2': {
        // Worked example: "2202403" has the year "2024" and month 03, giving "2024-" followed by
        // the translated name of March.
        const QString month = monthName(codeNumber(Value, 6, 2));
        if (month.isEmpty())
            return QString();
        return QStringLiteral("%1-%2").arg(year, month);
    }
    case u'3':
    case u'4': {
        const QChar part = Value.size() > 5 ? Value.at(5) : QChar();
        // Quarters may be 1 to 4 and halves 1 to 2; any other sixth character, or none, gives an
        // empty text.
        const QChar last = Value.at(0) == u'3' ? u'4' : u'2';
        if (part < u'1' || part > last)
            return QString();
        return QStringLiteral("%1 - %2").arg(year, _(QStringLiteral("%1.Dönem").arg(part)));
    }
    case u'5':
        return year;
    default:
        return QString();
    }
}

namespace {

/// The part the second range shares with the first: its start and end, or nothing.
bool overlapOf(double s1, double e1, double s2, double e2, double &start, double &end)
{
    // Touching ranges count as overlapping with zero length. For example, 1–5 and 3–8 give 3–5;
    // 2–4 inside 1–5 gives 2–4; 0–9 around 1–5 gives 1–5.
    if (s2 <= s1 && s2 <= e1 && e2 >= s1 && e2 <= e1) {
        start = s1;
        end = e2;
    } else if (s2 >= s1 && s2 <= e1 && e2 >= s1 && e2 <= e1) {
        start = s2;
        end = e2;
    } else if (s2 >= s1 && s2 <= e1 && e2 >= s1 && e2 >= e1) {
        start = s2;
        end = e1;
    } else if (s2 == s1 && e2 == e1) {
        start = s2;
        end = e2;
    } else if (s2 <= s1 && s2 <= e1 && e2 >= s1 && e2 >= e1) {
        start = s1;
        end = e1;
    } else {
        return false;
    }
    return true;
}

} // namespace

int TOyGenelCmp::KesisenSureInt(double Baslangic1, double Bitis1, double Baslangic2, double Bitis2)
{
    double start = 0, end = 0;
    if (!overlapOf(Baslangic1, Bitis1, Baslangic2, Bitis2, start, end))
        return 0;
    // The extra millisecond keeps 10:00 - 09:00 from coming out as 3599.999... seconds.
    const double seconds = std::trunc(std::abs(end + 1.0 / DaySerial::kMSecsPerDay - start) * 86400.0);
    // Seconds are truncated to whole minutes, so 3659 seconds count as 60 minutes.
    return int(seconds / 60);
}

double TOyGenelCmp::KesisenSureExt(double Baslangic1, double Bitis1, double Baslangic2, double Bitis2)
{
    double start = 0, end = 0;
    if (!overlapOf(Baslangic1, Bitis1, Baslangic2, Bitis2, start, end))
        return 0;
    // The overlap is returned in the inputs' own unit, untruncated.
    return std::abs(end - start);
}

bool TOyGenelCmp::CheckTCNoA(const QString &TCNo)
{
    // An 11-character all-digit string is required. The tenth digit is checked against the odd and
    // even position sums, and the eleventh against the sum of the first ten, modulo 10.
    if (TCNo.size() != 11)
        return false;
    int d[11];
    for (int i = 0; i < 11; ++i) {
        const QChar c = TCNo.at(i);
        if (c < u'0' || c > u'9')
            return false;
        d[i] = c.unicode() - u'0';
    }
    const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
    const int even = d[1] + d[3] + d[5] + d[7];
    // The remainder keeps the sign of 7 * odd - even: a negative difference matches
    // only when it is a multiple of 10.
    if (d[9] != (7 * odd - even) % 10)
        return false;
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += d[i];
    return d[10] == sum % 10;
}

void TOyGenelCmp::CheckTCNoB(const QString &TCNo, QWidget *Control)
{
    // A blank entry passes silently, and no warning is given unless TurkceAraYuz() is true.
    if (TCNo.trimmed().isEmpty() || CheckTCNoA(TCNo) || !TurkceAraYuz())
        return;
    if (Control)
        SetFocus(Control);
    MesajBilgi(_(QStringLiteral("Girilen TC No geçerli değildir.^M(Bu kontrol internet üzerinde yapılmamıştır.)")),
               MesajTipi(), Control);
}

double TOyGenelCmp::ExecuteMathScript(const QString &AScript, double ADefault)
{
    return ExecuteMathScript(AScript, ADefault, nullptr);
}

double TOyGenelCmp::ExecuteMathScript(const QString &AScript, double ADefault, QString *AError)
{
    // MathScriptDeger is reset to the default first, so a failed run never returns a previous
    // script's result.
    MathScriptDeger = ADefault;
    if (AError)
        AError->clear();

    // A plain number needs no evaluation; it is read as the user wrote it.
    QLocale locale = TStr::FormatLocale();
    // With group separators rejected, text such as "1.000", under a locale that groups with ".",
    // is not taken for a number here and goes to the evaluator.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool isNumber = false;
    const double number = locale.toDouble(AScript, &isNumber);
    // Infinite or NaN readings also fall through to the evaluator.
    if (isNumber && std::isfinite(number)) {
        MathScriptSonuc(number);
        return number;
    }

    TOyMathEvaluator evaluator;
    if (!evaluator.Compile(TOyMathEvaluator::PrepareFormula(AScript, TStr::DecimalSeparator()))) {
        // With an error string given, the compile error goes there silently; without one the user
        // gets a message. Either way the default is returned.
        if (AError)
            *AError = evaluator.CompileError();
        else
            MesajBilgi(_(QStringLiteral("Hatalı işlem girişi.")), 1);
        return ADefault;
    }
    const TOyMathEvaluator::RunResult result = evaluator.Run();
    if (!result.ok) {
        if (AError)
            *AError = result.error;
        // A run failure returns whatever MathScriptDeger holds, which starts as ADefault.
        return double(MathScriptDeger);
    }
    MathScriptSonuc(result.value);
    return double(MathScriptDeger);
}

void TOyGenelCmp::MathScriptSonuc(double AValue)
{
    MathScriptDeger = AValue;
}

double TOyGenelCmp::OyFrac(double Value)
{
    // Reading the digits of the shortest decimal form, rather than subtracting the
    // integer part, gives 0.3 for 12345678.3 instead of 0.300000000745.
    const double nudged = Value >= 0 ? Value + 1e-10 : Value - 1e-10;
    const QString text = QString::number(nudged, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    // The 'f' format never uses an exponent, so a missing point means a whole number and a zero
    // fraction.
    if (point < 0)
        return 0;
    return (QStringLiteral("0") + text.mid(point)).toDouble();
}

QVariant TOyGenelCmp::OyIfThenV(bool AValue, const QVariant &ATrue, const QVariant &AFalse)
{
    return AValue ? ATrue : AFalse;
}

bool TOyGenelCmp::OyIn(const QString &Value, const QStringList &InValue)
{
    return InValue.contains(Value, Qt::CaseSensitive);
}

double TOyGenelCmp::OyMin(double Value1, double Value2, bool ZeroCnt)
{
    // With ZeroCnt a zero operand is ignored by returning the larger value. OyMin(0, 5, true) is
    // 5, and both zero give 0.
    if (ZeroCnt && (Value1 == 0 || Value2 == 0))
        return Value1 > Value2 ? Value1 : Value2;
    return Value1 < Value2 ? Value1 : Value2;
}

double TOyGenelCmp::OyMax(double Value1, double Value2)
{
    return Value1 > Value2 ? Value1 : Value2;
}

QString TOyGenelCmp::AdSoyadAyir(const QString &Str, int DonusTipi)
{
    // The split is at the last blank: for "X Y Z", type 1 gives "X Y" and any other type gives
    // "Z". Text without a blank gives an empty result.
    const qsizetype blank = Str.lastIndexOf(u' ');
    if (blank < 0)
        return QString();
    return DonusTipi == 1 ? Str.left(blank) : Str.mid(blank + 1);
}
