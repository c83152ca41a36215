// Text helpers of the general-services component: flags from texts, variant
// conversions, splitting, colours as HTML codes, named blocks inside a multi-line text,
// the hundred-slot array and the fuzzy search score.

#include "OyGenelU.h"

#include "ConvertErrors.h"
#include "HelperOyStr.h"
#include "HelperOyStrConvert.h"
#include "UThreadStringList.h"

#include <QStringDecoder>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Whole numbers as the platform's integer parsing reads them: blanks before, a sign,
// decimal digits or "$"/"0x" and hexadecimal digits, nothing after.
std::optional<qint64> ParseInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only plain spaces are skipped before the number; a leading tab makes the text no number.
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    // At most one sign is taken, and a "+" is simply passed over.
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    int base = 10;
    // The hexadecimal prefix comes after the sign, so "-$10" and "-0x10" both give -16.
    if (i < n && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // Text that ends after the blanks, sign or prefix, such as "", "-" or "0x", is no number.
    if (i >= n)
        return std::nullopt;
    bool ok = false;
    // toULongLong clears ok when the digits exceed 64 bits, which the check below turns into no
    // result.
    const qulonglong magnitude = QStringView(text).mid(i).toULongLong(&ok, base);
    // toULongLong takes blanks and signs of its own: only plain digits may follow.
    for (qsizetype k = i; k < n; ++k) {
        const char16_t c = text.at(k).unicode();
        const bool digit = c >= u'0' && c <= u'9';
        const bool hexLetter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !(base == 16 && hexLetter))
            return std::nullopt;
    }
    if (!ok)
        return std::nullopt;
    // The negative range reaches one further than the positive. For "-9223372036854775808" the
    // magnitude is 2^63, and 0 - magnitude in unsigned arithmetic gives the bit pattern of
    // qint64's minimum.
    if (negative) {
        if (magnitude > qulonglong(std::numeric_limits<qint64>::max()) + 1)
            return std::nullopt;
        return qint64(0 - magnitude);
    }
    if (magnitude > qulonglong(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(magnitude);
}

// Throws a ConvertError naming the variant's type. Being [[noreturn]] lets a switch case end with
// the call.
[[noreturn]] void NotAnInteger(const QVariant &value)
{
    throw platform::ConvertError(QStringLiteral("Could not convert variant of type (%1) into type (Integer)")
                                     .arg(QString::fromLatin1(value.typeName())));
}

[[noreturn]] void NotALargeint(const QVariant &value)
{
    throw platform::ConvertError(QStringLiteral("Could not convert variant of type (%1) into type (Int64)")
                                     .arg(QString::fromLatin1(value.typeName())));
}

// NaN, the infinities and anything outside int's range throw; the conversion then truncates toward
// zero, so callers round first wherever fractions matter.
int CheckedInt(long double value, const QVariant &original)
{
    if (!std::isfinite(double(value)) || value < std::numeric_limits<int>::min()
        || value > std::numeric_limits<int>::max())
        NotAnInteger(original);
    return int(value);
}

// 2^63 is exact in a double; anything at or beyond it (or below -2^63) does not fit.
qint64 CheckedLargeint(double value, const QVariant &original)
{
    // The limit is 2^63.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit)
        NotALargeint(original);
    return qint64(value);
}

// Forces round-to-nearest only for this call and then restores the caller's mode, so ties go to
// the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
double RoundedToEven(double value)
{
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return rounded;
}

// A variant as a number the way the platform's variant conversion reads it: true is -1,
// texts in the user's number format; none when it is no number.
std::optional<double> VariantNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar: {
        const QString text = value.toString();
        if (const auto whole = ParseInteger(text))
            return double(*whole);
        return OyStrConvert::TextToFloat(text, TStr::DecimalSeparator());
    }
    default: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    }
}

// A fraction rounds to the even neighbour at .5, as the platform's rounding does.
int RoundedInt(double value, const QVariant &original)
{
    return CheckedInt(RoundedToEven(value), original);
}

// For the name "Ayar" the markers are "<[Ayar]>" and "</[Ayar]>", and each must stand alone on its
// own line.
QString BlockStart(const QString &name) { return QStringLiteral("<[") + name + QStringLiteral("]>"); }
QString BlockEnd(const QString &name) { return QStringLiteral("</[") + name + QStringLiteral("]>"); }

// The first start line of the block and the first end line after it; -1 for what is
// missing. An end line before the start line belongs to no block.
std::pair<int, int> FindBlock(const TStringList &lines, const QString &name)
{
    const QString start = BlockStart(name);
    const QString end = BlockEnd(name);
    int s = -1;
    for (int i = 0; i < lines.Count(); ++i) {
        // A marker matches only a whole line, ignoring case; a line with blanks around the marker
        // does not match.
        if (lines[i].compare(start, Qt::CaseInsensitive) == 0) {
            s = i;
            break;
        }
    }
    if (s < 0)
        return {-1, -1};
    for (int i = s + 1; i < lines.Count(); ++i) {
        if (lines[i].compare(end, Qt::CaseInsensitive) == 0)
            return {s, i};
    }
    return {s, -1};
}

} // namespace

// The comparisons are exact and case-sensitive. When TrueStr equals FalseStr, true wins because it
// is checked first; any other text gives Default.
bool TOyGenelCmp::StrToBoolean(const QString &Str, const QString &TrueStr, const QString &FalseStr, bool Default)
{
    if (Str == TrueStr)
        return true;
    if (Str == FalseStr)
        return false;
    return Default;
}

// Invalid or null values, and values whose text is blank after trimming ("" or "  "), give
// Default. Integers are range-checked, floats and fractional texts are rounded to even, and any
// value that is still no number throws ConvertError.
int TOyGenelCmp::VarToInteger(const QVariant &Value, int Default)
{
    if (!Value.isValid() || Value.isNull() || Value.toString().trimmed().isEmpty())
        return Default;
    switch (Value.typeId()) {
    case QMetaType::Bool:
        // The platform's variants hold true as all bits set.
        return Value.toBool() ? -1 : 0;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // A LongLong of 3000000000 lies outside int and throws instead of wrapping.
        return CheckedInt(Value.toLongLong(), Value);
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return CheckedInt(Value.toULongLong(), Value);
    case QMetaType::Double:
    case QMetaType::Float:
        // 2.5 gives 2 and 3.7 gives 4.
        return RoundedInt(Value.toDouble(), Value);
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar: {
        const QString text = Value.toString();
        // "12" gives 12. With a comma as the decimal separator, "2,5" gives 2, and "abc" throws.
        if (const auto whole = ParseInteger(text))
            return CheckedInt(*whole, Value);
        if (const auto number = OyStrConvert::TextToFloat(text, TStr::DecimalSeparator()))
            return RoundedInt(*number, Value);
        NotAnInteger(Value);
    }
    default: {
        bool ok = false;
        const double number = Value.toDouble(&ok);
        if (!ok)
            NotAnInteger(Value);
        return RoundedInt(number, Value);
    }
    }
}

// Returns the lines strictly between the first start marker and the next end marker, joined with
// CRLF. The result is empty when either marker is missing, and also when the block holds no lines.
QString TOyGenelCmp::StringGetPart(const QString &Value, const QString &BlockName)
{
    TStringList lines;
    lines.SetText(Value);
    const auto [s, e] = FindBlock(lines, BlockName);
    if (s < 0 || e < 0)
        return QString();
    QStringList content;
    for (int i = s + 1; i < e; ++i)
        content << lines[i];
    return content.join(QStringLiteral("\r\n"));
}

QString TOyGenelCmp::StringDeletePart(const QString &Value, const QString &BlockName)
{
    TStringList lines;
    lines.SetText(Value);
    const auto [s, e] = FindBlock(lines, BlockName);
    if (s >= 0 && e >= 0) {
        // Lines are deleted from the end marker back to the start marker so that the indices still
        // to be deleted do not shift. Only the first block of that name is removed.
        for (int i = e; i >= s; --i)
            lines.Delete(i);
    }
    return lines.Text();
}

// Any existing block of the name is removed and the new one is appended after all other lines, so
// a block that already existed moves to the end.
QString TOyGenelCmp::StringSetPart(const QString &OldValue, const QString &BlockName, const QString &BlockValue)
{
    TStringList lines;
    lines.SetText(StringDeletePart(OldValue, BlockName));
    lines.Add(BlockStart(BlockName));
    lines.Add(BlockValue);
    lines.Add(BlockEnd(BlockName));
    return lines.Text();
}

// The same rule as StrToBoolean: an exact match with TrueValue wins over FalseValue, and any other
// value gives Default.
bool TOyGenelCmp::IntToBoolean(int Bool, int TrueValue, int FalseValue, bool Default)
{
    if (Bool == TrueValue)
        return true;
    if (Bool == FalseValue)
        return false;
    return Default;
}

// Unlike VarToInteger, text that is no number gives Default instead of throwing; true gives -1.0.
double TOyGenelCmp::VarToFloat(const QVariant &Value, double Default)
{
    if (!Value.isValid() || Value.isNull())
        return Default;
    return VariantNumber(Value).value_or(Default);
}

qint64 TOyGenelCmp::VarToLargeint(const QVariant &Value, qint64 Default)
{
    if (!Value.isValid() || Value.isNull())
        return Default;
    // Signed types and the unsigned types narrower than 64 bits always fit in qint64.
    switch (Value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::UInt:
        return Value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // A 64-bit unsigned value above qint64's maximum throws rather than turning negative.
        if (Value.toULongLong() > qulonglong(std::numeric_limits<qint64>::max()))
            NotALargeint(Value);
        return Value.toLongLong();
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        // Whole texts keep all 64 bits; a double would lose the low ones.
        if (const auto whole = ParseInteger(Value.toString()))
            return *whole;
        break;
    default:
        break;
    }
    // Other types, and texts with a fraction, go through a double and are rounded to even: "2.5"
    // gives 2, and "1e19" throws because it is past 2^63.
    const auto number = VariantNumber(Value);
    if (!number)
        NotALargeint(Value);
    return CheckedLargeint(RoundedToEven(*number), Value);
}

// Only whole numbers count. "12", " -7", "$FF" and "0x1f" are numeric; "1.5", "12 ", "" and values
// beyond qint64's range are not.
bool TOyGenelCmp::IsNumeric(const QString &AValue)
{
    return ParseInteger(AValue).has_value();
}

// Every character at or below the space, including tabs, line breaks and other control characters,
// counts as blank; the empty text is blank too.
bool TOyGenelCmp::StringEmpty(const QString &Text)
{
    for (const QChar c : Text) {
        if (c.unicode() > u' ')
            return false;
    }
    return true;
}

// Each character of Delimiters splits on its own, and adjacent delimiters give empty parts. For
// example, "a,,b," split on "," gives "a", "", "b", "". Empty S gives an empty list.
QStringList TOyGenelCmp::SplitString(const QString &S, const QString &Delimiters)
{
    QStringList parts;
    if (S.isEmpty())
        return parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (Delimiters.contains(S.at(i))) {
            parts << S.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << S.mid(start);
    return parts;
}

// An empty encoding name means UTF-8; a name that QStringDecoder does not know throws
// ConvertError.
QString TOyGenelCmp::BytesToString(const QByteArray &AValue, const QString &AByteEncoding)
{
    if (AByteEncoding.isEmpty())
        return QString::fromUtf8(AValue);
    QStringDecoder decoder(AByteEncoding.toLatin1().constData());
    if (!decoder.isValid())
        throw platform::ConvertError(QStringLiteral("Unknown text encoding: %1").arg(AByteEncoding));
    return decoder.decode(AValue);
}

QString TOyGenelCmp::ColorToHTML(qint64 aColor)
{
    // The colour integer holds blue, green, red from the high byte down; system colours
    // ($FF0000nn) are cut the same way, never resolved.
    const QString hex = QString::number(quint32(aColor), 16).toUpper().rightJustified(6, u'0');
    // For 0x0000FF, hex is "0000FF", and the byte pairs taken in reverse give "#FF0000".
    return QStringLiteral("#") + hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2);
}

// Values fill the empty slots in order and skip occupied ones. An empty value written into a slot
// leaves it free, so the next value lands in the same slot.
void TOyGenelCmp::SetStringArrayYuz(TStringArrayYuz &Array, const QStringList &Values, bool Clear)
{
    if (Clear)
        Array.fill(QString());
    std::size_t slot = 0;
    for (const QString &value : Values) {
        while (slot < Array.size() && !Array[slot].isEmpty())
            ++slot;
        // Once no free slot is left, the remaining values are dropped without notice.
        if (slot == Array.size())
            return;
        Array[slot] = value;
    }
}

// Sorts by numeric value, so "2", "10", "1" become "1", "2", "10". Equal numbers keep their order.
// A text that is no number throws before SList is changed.
void TOyGenelCmp::StringListExtendedSort(QStringList &SList)
{
    std::vector<std::pair<double, QString>> keyed;
    keyed.reserve(std::size_t(SList.size()));
    for (const QString &item : SList) {
        const auto number = OyStrConvert::TextToFloat(item, TStr::DecimalSeparator());
        if (!number)
            throw platform::ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(item));
        keyed.emplace_back(*number, item);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < SList.size(); ++i)
        SList[i] = keyed[std::size_t(i)].second;
}

// Each search character is looked for in the source only after the previous match, and it adds
// more the nearer it lies. For "AB" in "AB": 'A' at 1 adds 1 plus a bonus of 1, and 'B' at 2 adds
// 1/(2-1), for 3 in all, times 100 divided by 2, which is 150. So a score can exceed 100.
double TOyGenelCmp::StringSearchScoreBase(const QString &aSourceStr, const QString &aSearchStr)
{
    if (aSearchStr.isEmpty())
        return 100;
    // Positions are 1-based as the scoring rules count them.
    qsizetype from = 1;
    qsizetype last = 0;
    double sum = 0;
    for (qsizetype i = 1; i <= aSearchStr.size(); ++i) {
        const QChar c = aSearchStr.at(i - 1);
        // A character not found is skipped, but it still counts in the divisor, which lowers the
        // score.
        const qsizetype found = aSourceStr.indexOf(c, from - 1);
        if (found < 0)
            continue;
        const qsizetype j = found + 1;
        if (last == 0)
            last = j - 1;
        // A blank always adds 1. Any other character adds one over its distance from the previous
        // match, so "AC" in "ABC" adds 0.5 for 'C'.
        sum += c == u' ' ? 1.0 : 1.0 / double(j - last);
        const bool afterSearchBlank = i > 1 && aSearchStr.at(i - 2) == u' ';
        const bool afterSourceBlank = j > 1 && aSourceStr.at(j - 2) == u' ';
        // A word start earns a bonus: a match just after a blank in either text, or the first
        // search character found at the source's first position.
        if (afterSearchBlank || afterSourceBlank || (i == 1 && j == 1))
            sum += 1;
        from = j + 1;
        last = j;
    }
    return sum * 100 / double(aSearchStr.size());
}

// Both texts are upper-cased before scoring. The results are ordered by descending score, and ties
// keep their source order. aDestObjects receives the entry at the same index in aSourceObjects, or
// an empty QVariant when there is none.
void TOyGenelCmp::StringSearchScoreList(const QStringList &aSourceList, QStringList &aDestList,
                                        const QString &aSearchSt, double aMinScore, int aFirstLine,
                                        const QVariantList *aSourceObjects, QVariantList *aDestObjects)
{
    struct Scored
    {
        qsizetype index;
        double score;
    };
    aDestList.clear();
    if (aDestObjects)
        aDestObjects->clear();
    const QString search = OyUpperCase(aSearchSt);
    std::vector<Scored> scored;
    scored.reserve(std::size_t(aSourceList.size()));
    double best = 0;
    for (qsizetype i = 0; i < aSourceList.size(); ++i) {
        const double score = StringSearchScoreBase(OyUpperCase(aSourceList.at(i)), search);
        scored.push_back({i, score});
        best = std::max(best, score);
    }
    if (aMinScore > 0) {
        // The cut-off is relative to the best score, never below aMinScore itself. For example,
        // aMinScore 50 with a best score of 150 keeps scores from 75 up, and aMinScore 0 or less
        // keeps every entry.
        const double floor = aMinScore * std::max(best, 100.0) / 100;
        std::erase_if(scored, [floor](const Scored &s) { return s.score < floor; });
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    // aFirstLine of 0 or less keeps every entry that remains.
    if (aFirstLine > 0 && scored.size() > std::size_t(aFirstLine))
        scored.resize(std::size_t(aFirstLine));
    for (const Scored &s : scored) {
        aDestList << aSourceList.at(s.index);
        if (aDestObjects)
            *aDestObjects << (aSourceObjects && s.index < aSourceObjects->size() ? aSourceObjects->at(s.index)
                                                                                 : QVariant());
    }
}

// Returns only the ranked texts, without the parallel object list.
QStringList TOyGenelCmp::StringSearchScoreList(const QStringList &aSourceList, const QString &aSearchSt,
                                               double aMinScore, int aFirstLine)
{
    QStringList ranked;
    StringSearchScoreList(aSourceList, ranked, aSearchSt, aMinScore, aFirstLine);
    return ranked;
}
