// Numbers as text as Pascal's run-time library writes them: Write's float layout, and
// FloatToStrF, FormatFloat, Format and the currency type with the script format settings.

#include "PasFormat.h"
#include "NumberText.h"
#include "PasRuntime.h"

#include "LocaleFormats.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pas {

namespace {

// Rounds a digit string half away from zero so that `keep` digits remain (none or a
// single "1" when keep is zero or less); `exponent` follows a carry out of the first digit.
void roundDigitsHalfUp(std::string &digits, int &exponent, int keep)
{
    // When keep reaches past the last digit there is nothing to round and the digits stay as they
    // are.
    if (keep >= static_cast<int>(digits.size()))
        return;
    // A negative keep puts the rounding place left of the first digit, so the value rounds to
    // nothing, which callers read as zero.
    if (keep < 0) {
        digits.clear();
        return;
    }
    // The first dropped digit decides: 5 or more rounds up. For example "2675" with keep 3 looks
    // at '5', cuts to "267" and then carries to "268".
    bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (!up)
        return;
    int k = keep - 1;
    // Trailing nines turn into zeros as the carry moves left. For example "1996" with keep 3
    // becomes "199", then "190", then "200".
    while (k >= 0 && digits[static_cast<size_t>(k)] == '9') {
        digits[static_cast<size_t>(k)] = '0';
        --k;
    }
    if (k >= 0) {
        ++digits[static_cast<size_t>(k)];
    } else {
        // Every kept digit was a nine. A leading "1" goes in front and the last zero is dropped so
        // that keep digits remain, and the exponent rises by one: "999" rounds to "100" with
        // exponent e+1, since 0.999..×10^e rounds to 0.1×10^(e+1).
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
        // With keep zero the insert and pop leave an empty string, so the single digit "1" one
        // place higher is set here.
        if (keep == 0)
            digits = "1";
    }
}

// Adds one at the last of `digits` (0.digits * 10^exponent; none at all is below the
// first place), carrying; the digits end at the one that took the carry.
void addOneAtLast(std::string &digits, int &exponent)
{
    // Finds the last digit that is not a nine. The nines after it are dropped rather than turned
    // into zeros, so the result gains no trailing zeros.
    int k = static_cast<int>(digits.size()) - 1;
    while (k >= 0 && digits[static_cast<size_t>(k)] == '9')
        --k;
    // Only nines, or no digits at all: the sum is a power of ten. For example "999" with exponent
    // 2 (99.9) plus one in its last place is 100, which is "1" with exponent 3.
    if (k < 0) {
        digits = "1";
        ++exponent;
        return;
    }
    // For example "1299" becomes "13", with the exponent unchanged.
    ++digits[static_cast<size_t>(k)];
    digits.resize(static_cast<size_t>(k) + 1);
}

// The digits the run-time library converts an Extended with before a fixed layout rounds
// them: its exact digits up to 22, rounded half to even to 21 (a digit string that ends
// earlier is exact), v = 0.digits * 10^exponent.
void extendedDigits(long double v, std::string &digits, int &exponent)
{
    std::string exact;
    // Forty digits are taken so that both the first 22 digits and whether anything nonzero lies
    // past them are known.
    platform::DecimalDigits(v, 40, exact, exponent);
    const size_t last = exact.find_last_not_of('0');
    // When the value has fewer than 22 significant digits they are exact. They are kept without
    // trailing zeros, and an all-zero string keeps a single "0".
    if (last == std::string::npos || last < 21) {
        digits = exact.substr(0, last == std::string::npos ? 1 : last + 1);
        return;
    }
    // 22 digits and whether any follows, rounded to 21, halves to even
    const char round = exact[21];
    // Any nonzero digit past the 22nd means the value is above the half, so a 5 in the 22nd place
    // then rounds up.
    const bool sticky = exact.find_first_not_of('0', 22) != std::string::npos;
    digits = exact.substr(0, 21);
    // A 22nd digit above 5 rounds up. An exact half goes to the even digit: "...3" followed by a
    // lone 5 becomes "...4", while "...4" followed by a lone 5 stays "...4".
    if (round > '5' || (round == '5' && (sticky || (digits.back() - '0') % 2 == 1)))
        addOneAtLast(digits, exponent);
}

// Rounds those digits for a fixed layout so that `keep` remain, as the run-time library
// does: halves up, and a 4 followed only by nines up to a second-last digit of 8 or 9 up
// as well (2.67499...996 written with two decimals is 2.68, 0.000499...979 with three
// 0.000).
void roundExtendedDigits(std::string &digits, int &exponent, int keep)
{
    const int n = static_cast<int>(digits.size());
    // A keep covering every digit leaves nothing to round.
    if (keep >= n)
        return;
    // The rounding place lies before the first digit, so no digits remain.
    if (keep < 0) {
        digits.clear();
        return;
    }
    char round = digits[static_cast<size_t>(keep)];
    // The special case needs a 4 at the rounding place, at least three digits after it, and an 8
    // or 9 as the second-last digit. The loop then walks left from the third-last digit. If it
    // reaches keep, every digit between is a nine, and the 4 is treated as a digit that rounds up.
    if (round == '4' && keep < n - 3 && digits[static_cast<size_t>(n - 2)] >= '8') {
        int i = n - 2;
        do
            --i;
        while (i != keep && digits[static_cast<size_t>(i)] == '9');
        if (i == keep)
            round = '9';
    }
    // With the comment's example, "267499...996" with keep 3 (exponent 1 plus two decimals)
    // reaches here with round set to '9', so "267" becomes "268".
    digits.resize(static_cast<size_t>(keep));
    if (round >= '5')
        addOneAtLast(digits, exponent);
}

// Raises EConvertError naming the format and never returns, so callers use it as a guard before
// reading an argument.
[[noreturn]] void formatError(const std::string &format)
{
    raiseError("EConvertError", "Format '" + format + "' invalid or incompatible with argument");
}

// How Write lays out each float type: significant digits of the plain form, digits of
// the exponent, the digits that are exact from the value and those rounded on first.
struct FloatLayout {
    int defaultDigits;   // significant digits without a width
    // The exponent is zero-padded to this many digits.
    int exponentDigits;
    int roundFirst;      // shorter requests are rounded from this many digits, halves up
    int exactDigits;     // digits past these are zeros
};

// Any kind other than Single, Extended or Currency is laid out as a Double: 17 digits and a
// three-digit exponent, rounded from 15.
FloatLayout floatLayout(Kind kind)
{
    switch (kind) {
    case Kind::Single: return {10, 2, 10, 10};
    case Kind::Extended: return {21, 4, 19, 21};
    case Kind::Currency: return {19, 2, 19, 19};
    default: return {17, 3, 15, 17};
    }
}

// `count` significant digits of |v| (v = 0.digits * 10^exponent), or, with count <= 0,
// the digits rounded at that position before the first one.
void writeDigits(long double v, int64_t currency, Kind kind, int count, std::string &digits, int &exponent)
{
    FloatLayout l = floatLayout(kind);
    // A Currency holds ten-thousandths, so its digits are exact and the point sits four places
    // from the right. For example 12345 (1.2345) gives "12345" with exponent 1.
    if (kind == Kind::Currency) {
        // The magnitude is taken by unsigned negation, so the most negative value also gets its
        // digits.
        uint64_t mag = currency < 0 ? 0 - static_cast<uint64_t>(currency) : static_cast<uint64_t>(currency);
        digits = std::to_string(mag);
        exponent = static_cast<int>(digits.size()) - 4;
        // Zero is "0" with exponent 1, so the mantissa is never empty.
        if (mag == 0) {
            digits = "0";
            exponent = 1;
        }
        roundDigitsHalfUp(digits, exponent, count);
    } else if (v == 0) {
        digits = "0";
        exponent = 1;
    } else if (count <= l.roundFirst) {
        platform::DecimalDigits(v, l.roundFirst, digits, exponent);
        roundDigitsHalfUp(digits, exponent, count);
    } else {
        // Longer requests are converted directly, up to the exact digits. The padding below fills
        // any further places with zeros.
        platform::DecimalDigits(v, std::min(count, l.exactDigits), digits, exponent);
    }
    // For example a Single asked for 12 digits gets its 10 exact digits and two zeros.
    if (count > static_cast<int>(digits.size()))
        digits.append(static_cast<size_t>(count) - digits.size(), '0');
}

// Lays out one float, Currency included, for Write. A precision gives a fixed layout with that
// many decimals; otherwise the value is written in exponent form, its digit count taken from the
// width.
std::string writeFloat(long double v, int64_t currency, Kind kind, bool hasWidth, int64_t width, bool hasPrecision, int64_t precision)
{
    FloatLayout l = floatLayout(kind);
    // The sign comes from the ten-thousandths for Currency and from signbit for the others, so a
    // negative zero keeps its minus.
    bool negative = kind == Kind::Currency ? currency < 0 : std::signbit(v);
    // NaN and the infinities are written as words before any layout takes place.
    if (kind != Kind::Currency && !std::isfinite(v))
        return std::isnan(v) ? "Nan" : negative ? "-Inf" : "+Inf";
    std::string digits;
    int exponent = 0;
    std::string out;
    if (hasPrecision && precision >= 0) {
        // The decimals are capped at 4000, which also bounds the string built below.
        int decimals = static_cast<int>(std::min<int64_t>(precision, 4000));
        // the position of the last kept digit decides how many significant digits there are
        if (kind == Kind::Extended && v != 0) {
            extendedDigits(std::fabs(v), digits, exponent);
            roundExtendedDigits(digits, exponent, exponent + decimals);
        } else {
            // A probe at roundFirst digits finds the exponent, that is, how many integer digits
            // there are. The significant count is then the exponent plus the decimals. For example
            // the Double 123.456 with 2 decimals gives probe exponent 3, so 5 digits "12346" are
            // kept, written as "123.46".
            std::string probe;
            int probeExp = 0;
            writeDigits(v, currency, kind, l.roundFirst, probe, probeExp);
            writeDigits(v, currency, kind, probeExp + decimals, digits, exponent);
        }
        std::string intPart, fracPart;
        // No digits left means the value rounded away to nothing, and it is written as 0.
        if (digits.empty()) {
            intPart = "0";
        } else if (exponent > 0) {
            std::string d = digits;
            if (static_cast<int>(d.size()) < exponent)
                d.append(static_cast<size_t>(exponent) - d.size(), '0');
            intPart = d.substr(0, static_cast<size_t>(exponent));
            fracPart = d.substr(static_cast<size_t>(exponent));
        } else {
            // A value below one gets leading zeros after the point: digits "5" with exponent -2
            // gives 0.005.
            intPart = "0";
            fracPart = std::string(static_cast<size_t>(-exponent), '0') + digits;
        }
        if (static_cast<int>(fracPart.size()) > decimals)
            fracPart.resize(static_cast<size_t>(decimals));
        fracPart.append(static_cast<size_t>(decimals) - fracPart.size(), '0');
        // Unlike the exponent form, a positive value gets no leading space here.
        out = negative ? "-" : "";
        out += intPart;
        // With zero decimals no point is written.
        if (decimals > 0)
            out += "." + fracPart;
        return out;
    }
    int count = l.defaultDigits;
    if (hasWidth)
        count = static_cast<int>(std::clamp<int64_t>(width - 4 - l.exponentDigits, 2, l.defaultDigits));
    writeDigits(v, currency, kind, count, digits, exponent);
    // An all-zero mantissa is written with exponent 0.
    bool zero = digits.find_first_not_of('0') == std::string::npos;
    int e = zero ? 0 : exponent - 1;
    // A positive value gets a space where the minus would stand.
    out = negative ? "-" : " ";
    out += digits[0];
    out += ".";
    out += digits.substr(1);
    out += e < 0 ? "E-" : "E+";
    // The exponent is zero-padded to the type's width. For example a Double 1.5 without width
    // becomes " 1.5000000000000000E+000".
    std::string ed = std::to_string(std::abs(e));
    if (static_cast<int>(ed.size()) < l.exponentDigits)
        ed.insert(0, static_cast<size_t>(l.exponentDigits) - ed.size(), '0');
    return out + ed;
}

} // namespace

// Reads the raw value in `reg` as the kind of `t` says and makes its text for Write or WriteLn.
// The result is then padded to `width`; the precision reaches only the float layouts.
std::u16string writeArgumentText(const Type *t, const void *reg, bool hasWidth, int64_t width, bool hasPrecision, int64_t precision)
{
    std::u16string text;
    // These helpers copy 4 or 8 bytes, or a string record pointer, out of the register.
    auto i32 = [&]() { int32_t v; std::memcpy(&v, reg, 4); return v; };
    auto i64 = [&]() { int64_t v; std::memcpy(&v, reg, 8); return v; };
    auto str = [&]() { StrRec *r; std::memcpy(&r, reg, sizeof r); return r; };
    switch (t->kind) {
    case Kind::Char:
        // A Char is one 8-bit code page character, widened to UTF-16.
        text.assign(1, ansiCharToWide(static_cast<unsigned char>(i32())));
        break;
    case Kind::WideChar:
        text.assign(1, static_cast<char16_t>(i32()));
        break;
    case Kind::Enum: {
        int64_t v = i32();
        // Booleans print in capitals, with any nonzero ordinal shown as TRUE.
        if (t->isBoolean) {
            text = v ? u"TRUE" : u"FALSE";
            break;
        }
        size_t at = t->enumNames.size();
        // Without explicit values the ordinal indexes the names directly. With them, the name sits
        // at the position of the matching value, and an ordinal that matches no name is written as
        // its number.
        if (t->enumValues.empty()) {
            if (v >= 0 && static_cast<uint64_t>(v) < t->enumNames.size())
                at = static_cast<size_t>(v);
        } else {
            at = static_cast<size_t>(std::find(t->enumValues.begin(), t->enumValues.end(), v) - t->enumValues.begin());
        }
        text = at < t->enumNames.size() ? ansiToWide(t->enumNames[at]) : ansiToWide(std::to_string(v));
        break;
    }
    case Kind::U8: case Kind::S8: case Kind::U16: case Kind::S16: case Kind::S32:
        text = ansiToWide(std::to_string(i32()));
        break;
    case Kind::U32: case Kind::S64:
        // U32 and S64 are read as 64-bit values.
        text = ansiToWide(std::to_string(i64()));
        break;
    case Kind::Single: case Kind::Double: case Kind::Extended: {
        // Extended is read with readExtended, while Single and Double are both read from an 8-byte
        // double in the register.
        long double v = t->kind == Kind::Extended ? readExtended(reg) : 0;
        if (t->kind != Kind::Extended) {
            double d;
            std::memcpy(&d, reg, 8);
            v = d;
        }
        text = ansiToWide(writeFloat(v, 0, t->kind, hasWidth, width, hasPrecision, precision));
        break;
    }
    case Kind::Currency:
        // Currency passes its ten-thousandths and leaves the float at zero.
        text = ansiToWide(writeFloat(0, i64(), Kind::Currency, hasWidth, width, hasPrecision, precision));
        break;
    case Kind::AnsiString: case Kind::PChar:
        text = ansiToWide(ansiOf(str()));
        break;
    case Kind::WideString: case Kind::UnicodeString:
        text = wideOf(str());
        break;
    case Kind::Variant:
        text = varToWide(static_cast<const Variant *>(reg));
        break;
    default:
        // Any other kind, records and sets for example, raises EInvalidCast.
        raiseError("EInvalidCast", "Can't write variables of type " + typeDisplayName(t));
    }
    if (hasWidth && width > static_cast<int64_t>(text.size())) {
        // The padded width is capped at 1048576 characters, so a huge width cannot build a huge
        // string.
        size_t pad = static_cast<size_t>(std::min<int64_t>(width, 1 << 20)) - text.size();
        // enumeration names stand on the left of their field, everything else on the right
        if (t->kind == Kind::Enum && !t->isBoolean)
            text.append(pad, u' ');
        else
            text.insert(0, pad, u' ');
    }
    return text;
}

// ---- the script locale -------------------------------------------------------------------------

namespace {

bool encodable(const QString &text)
{
    // A non-ASCII character that the code page maps to '?' counts as unencodable; a literal '?' is
    // ASCII and passes.
    for (QChar ch : text)
        if (ch.unicode() >= 128 && wideCharToAnsi(ch.unicode()) == '?')
            return false;
    return true;
}

struct ScriptLocale {
    // The process's default locale, which holds the settings and casing rules below.
    QLocale locale;
    FormatSettings settings;
    bool codePointOrder = false;
    bool turkishCasing = false;
};

const ScriptLocale &scriptLocale()
{
    // Built once on first use from a default QLocale; every later call returns the same settings.
    static const ScriptLocale l = [] {
        ScriptLocale s;
        s.settings = FormatSettingsOf(s.locale);
        // The C locale orders strings by UTF-16 code units instead of a collator.
        s.codePointOrder = s.locale.language() == QLocale::C;
        // Turkish and Azerbaijani map dotted and dotless i differently when changing case.
        s.turkishCasing = s.locale.language() == QLocale::Turkish || s.locale.language() == QLocale::Azerbaijani;
        return s;
    }();
    return l;
}

char16_t upperChar(char16_t c, bool turkish)
{
    // In Turkish casing 'i' becomes U+0130, the dotted capital I; everything else uses Qt's
    // one-character mapping.
    if (turkish && c == u'i')
        return u'\u0130';
    return QChar(c).toUpper().unicode();
}

char16_t lowerChar(char16_t c, bool turkish)
{
    // In Turkish casing 'I' becomes U+0131, the dotless small i. U+0130 lowers to plain 'i' in
    // every locale.
    if (turkish && c == u'I')
        return u'\u0131';
    if (c == u'\u0130')
        return u'i';
    return QChar(c).toLower().unicode();
}

int sign(int v)
{
    // Normalises any comparison result to -1, 0 or 1.
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

FormatSettings FormatSettingsOf(const QLocale &locale)
{
    FormatSettings s;
    // The C locale keeps the defaults of FormatSettings unchanged.
    if (locale.language() == QLocale::C)
        return s;
    // what the scripts' 8-bit strings cannot hold is written with its nearest they can
    auto separator = [](const QString &text, char16_t fallback) {
        // Only the first character of Qt's text is used, and an empty or unencodable one is
        // replaced by the fallback.
        const QString one = text.left(1);
        return one.isEmpty() || !encodable(one) ? fallback : one[0].unicode();
    };
    s.DecimalSeparator = separator(locale.decimalPoint(), u'.');
    // A missing group separator becomes a no-break space if the code page holds one, and a plain
    // space otherwise.
    s.ThousandSeparator = separator(locale.groupSeparator(), encodable(QStringLiteral("\u00A0")) ? u'\u00A0' : u' ');
    // A comma decimal separator moves the list separator to ';' so that the two never clash.
    s.ListSeparator = s.DecimalSeparator == u',' ? u';' : u',';
    QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    // A symbol the code page cannot hold is replaced by the ISO currency code.
    if (!encodable(symbol))
        symbol = locale.currencySymbol(QLocale::CurrencyIsoCode);
    s.CurrencyString = symbol.toStdU16String();
    const platform::CurrencyLayout layout = platform::CurrencyLayoutOf(locale);
    s.CurrencyFormat = static_cast<uint8_t>(layout.CurrencyFormat);
    s.NegCurrFormat = static_cast<uint8_t>(layout.NegCurrFormat);
    s.CurrencyDecimals = static_cast<uint8_t>(layout.CurrencyDecimals);
    // without direction marks; a date keeps its whole year so that StrToDate reads it back
    auto format = [](const QString &qt) {
        QString f = platform::SettingsFormatOfQt(qt);
        // Removes the left-to-right mark, the right-to-left mark and the Arabic letter mark.
        f.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
        return f;
    };
    QString shortDate = format(locale.dateFormat(QLocale::ShortFormat));
    // A two-digit year is widened, so "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!shortDate.contains(QLatin1String("yyyy")))
        shortDate.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QString longTime = format(locale.timeFormat(QLocale::LongFormat));
    s.ShortDateFormat = shortDate.toStdU16String();
    s.LongDateFormat = format(locale.dateFormat(QLocale::LongFormat)).toStdU16String();
    s.ShortTimeFormat = format(locale.timeFormat(QLocale::ShortFormat)).toStdU16String();
    s.LongTimeFormat = longTime.toStdU16String();
    // The separators are read out of the patterns themselves, with '/' and ':' as fallbacks.
    s.DateSeparator = platform::FormatSeparator(shortDate, u'/').unicode();
    s.TimeSeparator = platform::FormatSeparator(longTime, u':').unicode();
    s.TimeAMString = locale.amText().toStdU16String();
    s.TimePMString = locale.pmText().toStdU16String();
    return s;
}

const FormatSettings &ScriptFormatSettings()
{
    // The settings of the cached script locale, built on first use.
    return scriptLocale().settings;
}

std::u16string LocaleUpperCase(std::u16string s)
{
    // Case is mapped one UTF-16 unit at a time, so the string's length never changes.
    const bool turkish = scriptLocale().turkishCasing;
    for (char16_t &c : s)
        c = upperChar(c, turkish);
    return s;
}

std::u16string LocaleLowerCase(std::u16string s)
{
    const bool turkish = scriptLocale().turkishCasing;
    for (char16_t &c : s)
        c = lowerChar(c, turkish);
    return s;
}

int LocaleCompareStr(const std::u16string &a, const std::u16string &b)
{
    const ScriptLocale &l = scriptLocale();
    // Code-unit order; the result is only normalised to a sign.
    if (l.codePointOrder)
        return sign(a.compare(b));
    // a collator serves one thread at a time
    thread_local QCollator collator(l.locale);
    // QStringView reads the char16_t data in place. The collator is created once per thread from
    // the script locale.
    return sign(collator.compare(QStringView(a), QStringView(b)));
}

int LocaleCompareText(const std::u16string &a, const std::u16string &b)
{
    // Case is ignored by upper-casing both sides with the locale's rules before collating.
    return LocaleCompareStr(LocaleUpperCase(a), LocaleUpperCase(b));
}

int LocaleCompareAnsi(const std::string &a, const std::string &b, bool ignoreCase)
{
    // the piece the case maps work in, and what is kept before the first difference so that
    // the order sees whole any letters the locale joins
    constexpr size_t kPiece = 1 << 16;
    constexpr size_t kContext = 64;
    // Widens the slice of `s` from `at` of at most `n` bytes to UTF-16, upper-cased when case is
    // ignored.
    auto widened = [ignoreCase](const std::string &s, size_t at, size_t n) {
        std::u16string w = ansiToWide(s.data() + at, std::min(n, s.size() - at));
        return ignoreCase ? LocaleUpperCase(std::move(w)) : w;
    };
    // Strings of at most one piece each are widened whole and compared at once.
    if (a.size() <= kPiece && b.size() <= kPiece)
        return LocaleCompareStr(widened(a, 0, a.size()), widened(b, 0, b.size()));
    const size_t shared = std::min(a.size(), b.size());
    size_t at = 0;
    // Skips leading pieces that are byte-equal, or equal once widened, while more than a piece of
    // the shorter string remains. The loop stops at the first piece that differs, so `at` is where
    // the difference starts.
    for (; shared - at > kPiece; at += kPiece) {
        // A stop is checked between pieces, not before the first one.
        if (at)
            CheckStop();
        if (std::memcmp(a.data() + at, b.data() + at, kPiece) != 0 && widened(a, at, kPiece) != widened(b, at, kPiece))
            break;
    }
    if (scriptLocale().codePointOrder) {
        // code units decide one by one: the first pieces that differ give the answer
        for (;; at += kPiece) {
            // Pieces are compared in turn from `at`. The first nonzero result decides, and
            // reaching the end of the longer string with no difference gives equality.
            const int order = LocaleCompareStr(widened(a, at, kPiece), widened(b, at, kPiece));
            if (order != 0 || at + kPiece >= std::max(a.size(), b.size()))
                return order;
            CheckStop();
        }
    }
    // the rest is ordered whole: its wide copies count against the memory bound and are
    // made a piece at a time
    const size_t from = at > kContext ? at - kContext : 0;
    // Two bytes per character for both wide copies are reserved before they are built.
    MemoryReservation wideRest((a.size() - from + b.size() - from) * sizeof(char16_t));
    auto rest = [&](const std::string &s) {
        std::u16string w;
        w.reserve(s.size() - from);
        for (size_t p = from; p < s.size(); p += kPiece) {
            if (p != from)
                CheckStop();
            w += widened(s, p, kPiece);
        }
        return w;
    };
    return LocaleCompareStr(rest(a), rest(b));
}

// ---- numbers -----------------------------------------------------------------------------------

namespace {

// A decimal number: 0.digits * 10^exponent, no trailing zeros in digits, none at all for zero.
struct Decimal {
    std::string digits;
    int exponent = 0;
    bool negative = false;
    // A zero has no digits, and trimZeros also sets its exponent to 0.
    bool zero() const { return digits.empty(); }
};

void trimZeros(Decimal &d)
{
    // Trailing zeros are removed; a number left with no digits is zero and gets exponent 0.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

// How many significant digits the library converts a value with before it rounds for
// the layout: a Double with 15 when no more are asked for and 17 otherwise, FormatFloat
// always 17; an Extended (and every argument of Format, which become Extended there)
// with 19 when no more are asked for, so that 2.675 written to 80 bits (2.67499...9996)
// rounds as 2.675, and with up to 21 exact digits otherwise (a fixed layout of an
// Extended rounds as the library's own conversion does: extendedDigits).
enum class Conversion { Double, Picture, Extended };

struct Number {
    long double v = 0;
    // The Currency value, read only when isCurrency is set.
    int64_t currency = 0;   // ten-thousandths
    bool isCurrency = false;
    Conversion conversion = Conversion::Double;
};

// Converts to a base number of significant digits chosen by the conversion kind, with `wanted`
// only choosing between the two bases. For example a Double asked for 15 digits converts with 15,
// and one asked for 16 converts with 17.
Decimal converted(const Number &n, int wanted)
{
    Decimal d;
    if (n.isCurrency) {
        d.negative = n.currency < 0;
        // Currency follows the same rule as in writeDigits: ten-thousandths with the point four
        // places from the right.
        uint64_t mag = n.currency < 0 ? 0 - static_cast<uint64_t>(n.currency) : static_cast<uint64_t>(n.currency);
        if (mag == 0)
            return d;
        d.digits = std::to_string(mag);
        d.exponent = static_cast<int>(d.digits.size()) - 4;
    } else {
        d.negative = std::signbit(n.v);
        if (n.v == 0)
            return d;
        int base = n.conversion == Conversion::Extended ? (wanted <= 19 ? 19 : 21)
                 : n.conversion == Conversion::Picture ? 17 : wanted <= 15 ? 15 : 17;
        platform::DecimalDigits(n.v, base, d.digits, d.exponent);
    }
    trimZeros(d);
    return d;
}

// Halves away from zero, on the converted digits.
void roundTo(Decimal &d, int keep)
{
    // A zero has nothing to round.
    if (d.zero())
        return;
    roundDigitsHalfUp(d.digits, d.exponent, keep);
    // Carries can leave trailing zeros, which are removed: "1996" kept to 3 digits gives "200",
    // stored as "2".
    trimZeros(d);
}

Decimal significant(const Number &n, int count)
{
    // Asking for `count` digits also chooses the conversion base before rounding to them.
    Decimal d = converted(n, count);
    roundTo(d, count);
    return d;
}

Decimal fixedPoint(const Number &n, int decimals)
{
    // A nonzero Extended is rounded the way the library's own conversion does it.
    if (n.conversion == Conversion::Extended && !n.isCurrency && n.v != 0) {
        Decimal d;
        d.negative = std::signbit(n.v);
        extendedDigits(n.v, d.digits, d.exponent);
        roundExtendedDigits(d.digits, d.exponent, d.exponent + decimals);
        trimZeros(d);
        return d;
    }
    // A probe at 17 digits gives the exponent, and the exponent plus the decimals is the count
    // that chooses the base. For example the Double 1234.5678 with 2 decimals gives probe exponent
    // 4, so 6 digits are wanted, converted with 15 and rounded to "123457", which is 1234.57.
    Decimal probe = converted(n, 17);
    Decimal d = converted(n, probe.exponent + decimals);
    roundTo(d, d.exponent + decimals);
    return d;
}

// The integer digits (empty for none) and exactly `decimals` fraction digits.
void fixedParts(const Decimal &d, int decimals, std::string &intPart, std::string &fracPart)
{
    // With zero, both parts stay empty and the fraction is then filled with zeros.
    intPart.clear();
    fracPart.clear();
    if (!d.zero()) {
        // The first exponent digits form the integer part, padded with zeros: digits "12" with
        // exponent 4 is "1200".
        if (d.exponent > 0) {
            size_t e = static_cast<size_t>(d.exponent);
            intPart = d.digits.substr(0, std::min(e, d.digits.size()));
            intPart.append(e - intPart.size(), '0');
            if (d.digits.size() > e)
                fracPart = d.digits.substr(e);
        } else {
            // Below one, the fraction starts with -exponent zeros: digits "5" with exponent -1
            // gives "05".
            fracPart = std::string(static_cast<size_t>(-d.exponent), '0') + d.digits;
        }
    }
    // The fraction is cut or zero-filled to exactly `decimals` digits.
    if (fracPart.size() > static_cast<size_t>(decimals))
        fracPart.resize(static_cast<size_t>(decimals));
    fracPart.append(static_cast<size_t>(decimals) - fracPart.size(), '0');
}

std::string grouped(const std::string &digits, char separator)
{
    std::string out;
    for (size_t k = 0; k < digits.size(); ++k) {
        out += digits[k];
        size_t left = digits.size() - k - 1;
        // A separator goes after every digit that has a nonzero multiple of three digits to its
        // right: "1234567" becomes "1,234,567".
        if (left > 0 && left % 3 == 0)
            out += separator;
    }
    return out;
}

char ansiChar(char16_t c)
{
    // Maps one UTF-16 unit to the 8-bit code page.
    return static_cast<char>(wideCharToAnsi(c));
}

std::string ansiText(const std::u16string &s)
{
    return wideToAnsi(s.data(), s.size());
}

std::string specialText(long double v)
{
    // Positive infinity is written with its plus sign.
    return std::isnan(v) ? "Nan" : v > 0 ? "+Inf" : "-Inf";
}

int clampPrecision(int precision, int most)
{
    // A negative or too large precision gives `most`, and smaller ones are raised to 2. For
    // example 1 becomes 2, and 30 with most 17 becomes 17.
    return precision < 0 || precision > most ? most : std::max(precision, 2);
}

std::string generalText(const Number &n, int precision, const FormatSettings &s, int most)
{
    if (!n.isCurrency && !std::isfinite(n.v))
        return specialText(n.v);
    const int p = clampPrecision(precision, most);
    Decimal d = significant(n, p);
    // Zero is "0" with no sign and no point.
    if (d.zero())
        return "0";
    std::string out = d.negative ? "-" : "";
    // The exponent form is used when there are more integer digits than the precision, or when the
    // value is below 0.00001. For example 0.00001 (exponent -4) stays "0.00001", while 0.000001
    // (exponent -5) becomes "1E-6".
    if (d.exponent > p || d.exponent < -4) {
        out += d.digits[0];
        if (d.digits.size() > 1)
            out += ansiChar(s.DecimalSeparator) + d.digits.substr(1);
        int e = d.exponent - 1;
        // The exponent has no plus sign and no padding: 1.5e20 is "1.5E20".
        return out + 'E' + (e < 0 ? "-" : "") + std::to_string(std::abs(e));
    }
    std::string ip, fp;
    // There are as many fraction digits as digits past the exponent: "12345" with exponent 2
    // writes as "12.345".
    fixedParts(d, std::max(0, static_cast<int>(d.digits.size()) - d.exponent), ip, fp);
    out += ip.empty() ? "0" : ip;
    if (!fp.empty())
        out += ansiChar(s.DecimalSeparator) + fp;
    return out;
}

std::string exponentText(const Number &n, int precision, int digits, const FormatSettings &s, int most)
{
    if (!n.isCurrency && !std::isfinite(n.v))
        return specialText(n.v);
    // The mantissa always has exactly p digits, zero-filled. For example 1234.5 with precision 4
    // and digits 2 rounds to "1235" with exponent 4, written "1.235E+03".
    const int p = clampPrecision(precision, most);
    Decimal d = significant(n, p);
    std::string m = d.zero() ? std::string() : d.digits;
    m.resize(static_cast<size_t>(p), '0');
    std::string out = d.negative && !d.zero() ? "-" : "";
    out += m[0];
    out += ansiChar(s.DecimalSeparator);
    out += m.substr(1);
    const int e = d.zero() ? 0 : d.exponent - 1;
    // A zero exponent has no digits of its own. It is written only when `digits` asks for padding,
    // so with digits 0 the "E" part is left off.
    std::string et = e == 0 ? std::string() : std::to_string(std::abs(e));
    // The exponent's least width is `digits` clamped to between 0 and 4, and its sign is always
    // written.
    const size_t least = static_cast<size_t>(std::clamp(digits, 0, 4));
    if (et.size() < least)
        et.insert(0, least - et.size(), '0');
    return et.empty() ? out : out + 'E' + (e < 0 ? '-' : '+') + et;
}

std::string currencyLayout(const std::string &amount, bool negative, const FormatSettings &s)
{
    // With "$" as the symbol and "1.50" as the amount, CurrencyFormat 0 gives "$1.50" and
    // NegCurrFormat 0 gives "($1.50)". Codes not listed fall to the defaults.
    const std::string c = ansiText(s.CurrencyString);
    if (!negative) {
        switch (s.CurrencyFormat) {
        case 0: return c + amount;
        case 2: return c + ' ' + amount;
        case 3: return amount + ' ' + c;
        default: return amount + c;
        }
    }
    switch (s.NegCurrFormat) {
    case 0: return '(' + c + amount + ')';
    case 1: return '-' + c + amount;
    case 2: return c + '-' + amount;
    case 3: return c + amount + '-';
    case 4: return '(' + amount + c + ')';
    case 6: return amount + '-' + c;
    case 7: return amount + c + '-';
    case 8: return '-' + amount + ' ' + c;
    case 9: return '-' + c + ' ' + amount;
    case 10: return amount + ' ' + c + '-';
    case 11: return c + ' ' + amount + '-';
    case 12: return c + " -" + amount;
    case 13: return amount + "- " + c;
    case 14: return "(" + c + ' ' + amount + ')';
    case 15: return '(' + amount + ' ' + c + ')';
    default: return '-' + amount + c;
    }
}

// ffFixed, ffNumber and ffCurrency; the precision plays no part in them.
std::string fixedText(const Number &n, FloatFormat f, int digits, const FormatSettings &s)
{
    if (!n.isCurrency && !std::isfinite(n.v))
        return specialText(n.v);
    // Digits of -1 means the default: the settings' CurrencyDecimals for ffCurrency and 2
    // otherwise.
    int decimals = digits;
    if (digits == -1)
        decimals = f == FloatFormat::Currency ? s.CurrencyDecimals : 2;
    // ffNumber allows up to 17 decimals and the others up to 18.
    decimals = std::clamp(decimals, 0, f == FloatFormat::Number ? 17 : 18);
    Decimal d = fixedPoint(n, decimals);
    std::string ip, fp;
    fixedParts(d, decimals, ip, fp);
    if (ip.empty())
        ip = "0";
    // ffNumber and ffCurrency group the integer digits with the thousands separator; ffFixed does
    // not.
    if (f != FloatFormat::Fixed)
        ip = grouped(ip, ansiChar(s.ThousandSeparator));
    std::string amount = decimals > 0 ? ip + ansiChar(s.DecimalSeparator) + fp : ip;
    // A negative value that rounds to zero loses its minus: -0.001 with 2 decimals writes "0.00".
    const bool negative = d.negative && !d.zero();
    if (f == FloatFormat::Currency)
        return currencyLayout(amount, negative, s);
    return negative ? '-' + amount : amount;
}

std::string numberText(const Number &n, FloatFormat f, int precision, int digits, const FormatSettings &s, int most)
{
    switch (f) {
    case FloatFormat::General: return generalText(n, precision, s, most);
    // The exponent layout takes at most 17 significant digits, Currency included.
    case FloatFormat::Exponent: return exponentText(n, precision, digits, s, std::min(most, 17));
    default: return fixedText(n, f, digits, s);
    }
}

// ---- FormatFloat's pictures

struct Picture {
    int intPlaces = 0;      // digit places before the decimal point
    // For "#,#00" these are the last two of its four places.
    int intZeros = 0;       // those from the first "0" on: always written
    int decPlaces = 0;
    // For "0.0#0#" there are 4 places, of which 3 reach up to the last "0".
    int decZeros = 0;       // fraction places up to the last "0"
    bool thousands = false;
    bool scientific = false;
    bool expPlus = false;   // "E+": the exponent always signed
    int expDigits = 0;
};

std::vector<std::string> pictureSections(const std::string &format)
{
    // Splits at each ';' outside quotes, keeping the quotes in the sections for walkSection.
    // "#,##0;(#,##0);'none'" gives three sections.
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char ch : format) {
        if (quote) {
            if (ch == quote)
                quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == ';') {
            sections.emplace_back();
            // The ';' itself belongs to no section.
            continue;
        }
        sections.back() += ch;
    }
    return sections;
}

// Walks a picture section: quoted text goes to `literal` a character at a time, every
// other character to `code` with its position, which answers where to go on from.
template <class Literal, class Code>
void walkSection(const std::string &section, Literal literal, Code code)
{
    // Text between a quote and the same quote character is literal, and the quotes themselves are
    // not passed on. An unclosed quote makes the rest of the section literal.
    char quote = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        const char ch = section[i];
        if (quote) {
            if (ch == quote)
                quote = 0;
            else
                literal(ch);
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else {
            // The handler returns the index it has read up to, and the loop's increment moves past
            // it. Returning the section's size ends the walk.
            i = code(i, ch);
        }
    }
}

Picture parsePicture(const std::string &section)
{
    Picture p;
    bool inFraction = false;
    // The index, among the integer places, of the first '0', or -1 when there is none.
    int firstIntZero = -1;
    walkSection(section, [](char) {}, [&](size_t i, char ch) {
        switch (ch) {
        case '0': case '#':
            if (inFraction) {
                ++p.decPlaces;
                if (ch == '0')
                    p.decZeros = p.decPlaces;
            } else {
                if (ch == '0' && firstIntZero < 0)
                    firstIntZero = p.intPlaces;
                ++p.intPlaces;
            }
            break;
        case '.':
            inFraction = true;
            break;
        case ',':
            // A ',' anywhere before the exponent turns grouping on, wherever it stands.
            p.thousands = true;
            break;
        case 'E': case 'e':
            // nothing after the exponent counts
            if (i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
                p.scientific = true;
                p.expPlus = section[i + 1] == '+';
                // The zeros after "E+" or "E-" give the exponent's least width: "0.00E+000" has 3.
                for (size_t k = i + 2; k < section.size() && section[k] == '0'; ++k)
                    ++p.expDigits;
                // Returning the section's size ends the walk, so digit places after the exponent
                // are not counted.
                return section.size();
            }
            break;
        default:
            break;
        }
        return i;
    });
    if (firstIntZero >= 0)
        p.intZeros = p.intPlaces - firstIntZero;
    return p;
}

// One section laid out: the digits fill the digit places right-aligned (those the places
// cannot hold go to the first of them), the fraction's digits its places in order, and
// every literal stays where it is written, so "00:00" writes 930 as "09:30".
std::string layPicture(const std::string &section, const Number &n, bool minus, const FormatSettings &s)
{
    const Picture p = parsePicture(section);
    std::string intText, fracText, expText;
    if (p.scientific) {
        // Scientific pictures keep at least one integer digit.
        const int intDigits = std::max(p.intPlaces, 1);
        // All places are filled with significant digits. For example 1234.5 with "0.00E+00" keeps
        // 3 digits "123" with exponent 4. That gives integer "1", fraction "23" and exponent 4-1 =
        // 3, written "1.23E+03".
        Decimal d = significant(n, intDigits + p.decPlaces);
        std::string all = d.digits;
        all.resize(static_cast<size_t>(intDigits + p.decPlaces), '0');
        intText = all.substr(0, static_cast<size_t>(intDigits));
        fracText = all.substr(static_cast<size_t>(intDigits));
        // The exponent is shifted so that intDigits digits stand before the point.
        const int e = d.zero() ? 0 : d.exponent - intDigits;
        expText = e < 0 ? "-" : p.expPlus ? "+" : "";
        std::string ed = std::to_string(std::abs(e));
        if (ed.size() < static_cast<size_t>(p.expDigits))
            ed.insert(0, static_cast<size_t>(p.expDigits) - ed.size(), '0');
        expText += ed;
        // Fraction zeros past the last '0' place are optional and are dropped from the right.
        while (static_cast<int>(fracText.size()) > p.decZeros && fracText.back() == '0')
            fracText.pop_back();
    } else {
        Decimal d = fixedPoint(n, p.decPlaces);
        fixedParts(d, p.decPlaces, intText, fracText);
        // The integer part is padded to the always-written places: 5 under "000" becomes "005".
        if (static_cast<int>(intText.size()) < p.intZeros)
            intText.insert(0, static_cast<size_t>(p.intZeros) - intText.size(), '0');
        // a value that rounds to zero keeps all its fraction places, as the library has it
        const bool roundedAway = d.zero() && (n.isCurrency ? n.currency != 0 : n.v != 0);
        // For example 1.5 under "0.##" gives fraction "50", trimmed to "5", so the text is "1.5".
        while (!roundedAway && static_cast<int>(fracText.size()) > p.decZeros && fracText.back() == '0')
            fracText.pop_back();
    }
    const char separator = ansiChar(s.ThousandSeparator);
    const int intCount = static_cast<int>(intText.size());
    // The index in intText of the next digit still to be written.
    int nextDigit = 0;   // of intText
    // writes intText's digits up to (not including) `upTo`, with the thousands separators
    auto putDigits = [&](std::string &out, int upTo) {
        // Each call writes the digits still unwritten before `upTo`, so later calls continue where
        // earlier ones stopped.
        for (; nextDigit < upTo; ++nextDigit) {
            out += intText[static_cast<size_t>(nextDigit)];
            const int left = intCount - nextDigit - 1;
            if (p.thousands && left > 0 && left % 3 == 0)
                out += separator;
        }
    };
    // The caller asks for a minus only when the value is negative and the section used is not a
    // negative section of its own.
    std::string out = minus ? "-" : "";
    int intPlace = 0, fracPlace = 0;
    bool inFraction = false, expDone = false;
    // Writes any integer digits still left before the point. The separator is written only when
    // fraction digits remain, so 2 under "0.##" writes "2" with no point.
    auto putPoint = [&] {
        putDigits(out, intCount);   // a picture without integer places writes them here
        inFraction = true;
        if (!fracText.empty())
            out += ansiChar(s.DecimalSeparator);
    };
    // The second walk copies literals and replaces each code character with its text.
    walkSection(section, [&](char ch) { out += ch; }, [&](size_t i, char ch) {
        switch (ch) {
        case '0': case '#':
            if (expDone)
                break;
            if (inFraction) {
                if (fracPlace < static_cast<int>(fracText.size()))
                    out += fracText[static_cast<size_t>(fracPlace)];
                ++fracPlace;
            } else {
                // place k of intPlaces shows the digit that many places from the right end
                ++intPlace;
                // Integer place k writes every digit up to intCount-(intPlaces-k). With "00:00"
                // and 930 padded to "0930", the places write "0", "9", then ':' is copied, then
                // "3" and "0". Extra digits come out at the first place: 12345 under "#0" writes
                // "1234" and then "5".
                putDigits(out, intCount - (p.intPlaces - intPlace));
            }
            break;
        case '.':
            // Only the first point before the exponent counts, and later points vanish.
            if (!inFraction && !expDone)
                putPoint();
            break;
        case ',':
            // Separators come from putDigits, not from where the ',' stands.
            break;
        case 'E': case 'e':
            // At "E+" or "E-" in a scientific picture, the point (when not yet written) and any
            // unplaced fraction digits come first, then the letter as written, then the exponent.
            // The sign and the zeros that follow are skipped.
            if (p.scientific && !expDone && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
                if (!inFraction)
                    putPoint();
                out += fracText.substr(std::min(fracText.size(), static_cast<size_t>(fracPlace)));
                out += ch;
                out += expText;
                expDone = true;
                i += 1;
                while (i + 1 < section.size() && section[i + 1] == '0')
                    ++i;
                break;
            }
            // An "E" with no sign after it is plain text.
            out += ch;
            break;
        default:
            out += ch;
        }
        return i;
    });
    // Integer digits not yet written, for a picture with no integer places and no point, are
    // written at the end.
    putDigits(out, intCount);
    return out;
}

std::string pictureText(const std::string &format, const Number &n, const FormatSettings &s)
{
    const bool negative = n.isCurrency ? n.currency < 0 : n.v < 0;
    const bool zero = n.isCurrency ? n.currency == 0 : n.v == 0;
    // The general fallback writes 15 significant digits with the Double conversion.
    auto general = [&] {
        Number g = n;
        g.conversion = Conversion::Double;
        return generalText(g, 15, s, n.isCurrency ? 19 : 17);
    };
    // An empty picture, or a NaN or infinity, is written in the general form.
    if (format.empty() || (!n.isCurrency && !std::isfinite(n.v)))
        return general();
    const std::vector<std::string> sections = pictureSections(format);
    // The sections lay out the magnitude, and the minus comes from the flag passed on below.
    Number magnitude = n;
    magnitude.v = std::fabs(n.v);
    magnitude.currency = n.currency < 0 ? -n.currency : n.currency;
    // an empty negative or zero section leaves the value to the first one
    if (zero && sections.size() > 2 && !sections[2].empty())
        return layPicture(sections[2], magnitude, false, s);
    // A negative value uses the second section when it is present and nonempty, and that section
    // writes no minus of its own. Otherwise the first section is used with a minus in front.
    const bool ownNegative = negative && sections.size() > 1 && !sections[1].empty();
    const std::string &section = ownNegative ? sections[1] : sections[0];
    // Outside a scientific picture, a value of 1e17 or more is written in the general form: 1e18
    // has exponent 19 and becomes "1E18".
    if (!parsePicture(section).scientific && !zero && converted(n, 17).exponent > 17)
        return general();
    return layPicture(section, magnitude, negative && !ownNegative, s);
}

} // namespace

std::string FloatToStrF(long double v, FloatFormat format, int precision, int digits, const FormatSettings &s, bool extended)
{
    // The extended flag chooses the Extended conversion, which gives its argument up to 21 exact
    // digits.
    return numberText(Number{v, 0, false, extended ? Conversion::Extended : Conversion::Double}, format, precision, digits, s, 17);
}

std::string FloatToStr(long double v, const FormatSettings &s, bool extended)
{
    // The general layout with 15 significant digits.
    return FloatToStrF(v, FloatFormat::General, 15, 0, s, extended);
}

std::string CurrToStrF(int64_t value, FloatFormat format, int digits, const FormatSettings &s)
{
    // Currency uses a precision of 19 and a cap of 19, so the general layout can show every digit
    // of its range.
    return numberText(Number{0, value, true, Conversion::Double}, format, 19, digits, s, 19);
}

std::string CurrToStr(int64_t value, const FormatSettings &s)
{
    return CurrToStrF(value, FloatFormat::General, 0, s);
}

std::string FormatFloat(const std::string &picture, long double v, const FormatSettings &s)
{
    // Pictures convert a float with 17 significant digits.
    return pictureText(picture, Number{v, 0, false, Conversion::Picture}, s);
}

std::string FormatCurr(const std::string &picture, int64_t value, const FormatSettings &s)
{
    return pictureText(picture, Number{0, value, true, Conversion::Picture}, s);
}

bool TextToInteger(const std::string &text, int64_t &value, int bits)
{
    size_t i = 0;
    // Leading characters up to the space are skipped, but trailing ones are not, so "12 " fails.
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    // The sign comes before any prefix: "-$10" is -16.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // "$", "x", "X" and "0x" mean hexadecimal, "&" octal and "%" binary.
    unsigned base = 10;
    if (i < text.size()) {
        const char c = text[i];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++i;
        } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else if (c == '&') {
            base = 8;
            ++i;
        } else if (c == '%') {
            base = 2;
            ++i;
        }
    }
    // A sign or prefix with no digits after it is no number.
    if (i >= text.size())
        return false;
    const uint64_t mask = bits >= 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1;
    // decimals up to the signed range's magnitude (one more when negative), the other bases the width's bits
    const uint64_t limit = base == 10 ? (mask >> 1) + (negative ? 1 : 0) : mask;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        // Hex letters are read in either case. Any other character gets the value `base`, so the
        // test below fails.
        unsigned d = std::isdigit(ch) ? ch - '0' : std::isxdigit(ch) ? (ch | 0x20) - 'a' + 10 : base;
        // Checks before multiplying that v*base+d stays within the limit. For 32 bits, decimal
        // accepts up to 2147483647, or 2147483648 when negative.
        if (d >= base || v > (limit - d) / base)
            return false;
        v = v * base + d;
    }
    if (negative)
        v = 0 - v;
    // the width's bits as a signed number of that width
    value = bits >= 64 ? static_cast<int64_t>(v) : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v & mask)));
    return true;
}

std::string floatToText(double v, int significant)
{
    // The general layout with the default FormatSettings, not the locale's.
    return generalText(Number{v, 0, false, Conversion::Double}, significant, FormatSettings(), 17);
}

std::string FormatText(const std::string &format, const Variant *args, size_t count, const FormatSettings &s)
{
    std::string out;
    size_t argIndex = 0;
    size_t i = 0;
    // Running out of arguments raises the format error.
    auto nextArg = [&]() -> const Variant * {
        if (argIndex >= count)
            formatError(format);
        return &args[argIndex++];
    };
    // a number of the directive, or "*" taking it from the next argument
    auto readNumber = [&](int &value) -> bool {
        if (i < format.size() && format[i] == '*') {
            ++i;
            const Variant *a = nextArg();
            if (!varIsInteger(a) || a->vt == varBoolean)
                formatError(format);
            // A width or precision taken from an argument is clamped to ±100000.
            value = static_cast<int>(std::clamp<int64_t>(varToInt(a), -100000, 100000));
            return true;
        }
        bool any = false;
        value = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            // Written digits saturate at 100000.
            value = std::min(value * 10 + (format[i] - '0'), 100000);
            ++i;
            any = true;
        }
        return any;
    };
    // the text grows against the script memory bound; a stop is noticed between characters
    MemoryReservation outMemory;
    size_t reserved = 0;
    // Reservations at least double, so the memory bound is charged in few steps, and it is charged
    // before the string grows.
    auto room = [&](size_t extra) {
        const size_t needed = out.size() + extra;
        if (needed <= reserved)
            return;
        const size_t capacity = std::max(needed, 2 * reserved);
        outMemory.grow(capacity - reserved);
        reserved = capacity;
        out.reserve(capacity);
    };
    uint32_t steps = 0;
    while (i < format.size()) {
        CheckStopEvery(steps);
        room(1);
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        // "%%" writes a single '%'.
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // an argument index "n:" is digits only
        size_t save = i;
        int index = 0;
        bool digits = false;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            index = std::min(index * 10 + (format[i] - '0'), 100000);
            ++i;
            digits = true;
        }
        if (digits && i < format.size() && format[i] == ':') {
            // Later directives go on from this index: "%1:s %s" uses arguments 1 and 2.
            argIndex = static_cast<size_t>(index);
            ++i;
        } else {
            // Digits not followed by ':' are read again as the width.
            i = save;
        }
        bool left = false;
        if (i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        int width = -1, w = 0;
        if (readNumber(w)) {
            // A negative width from '*' left-justifies, as '-' does.
            if (w < 0) {
                left = true;
                w = -w;
            }
            width = w;
        }
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            int p = 0;
            readNumber(p);
            // A negative precision from '*' means there is none.
            precision = p < 0 ? -1 : p;
        }
        // A format that ends inside a directive is an error.
        if (i >= format.size())
            formatError(format);
        // Setting bit 0x20 lowercases the letter, so "%D" acts as "%d".
        const char type = static_cast<char>(format[i] | 0x20);
        ++i;
        const Variant *a = nextArg();
        std::string text;
        switch (type) {
        case 'd': case 'u': {
            if (!varIsInteger(a) || a->vt == varBoolean)
                formatError(format);
            int64_t v = a->i;
            // Except for Int64, 'u' reads the low 32 bits unsigned, so -1 becomes 4294967295.
            if (type == 'u' && a->vt != varInt64)
                v = static_cast<int64_t>(static_cast<uint32_t>(v));
            const bool neg = v < 0;
            // The minus is taken off before zero padding, so -42 with "%.5d" writes "-00042".
            std::string digitsText = neg ? std::to_string(v).substr(1) : std::to_string(v);
            if (precision > 0 && static_cast<int>(digitsText.size()) < precision)
                digitsText.insert(0, static_cast<size_t>(precision) - digitsText.size(), '0');
            text = (neg ? "-" : "") + digitsText;
            break;
        }
        case 'x': {
            if (!varIsInteger(a) || a->vt == varBoolean)
                formatError(format);
            uint64_t v = static_cast<uint64_t>(a->i);
            // Except for Int64, only the low 32 bits are written, so -1 is "FFFFFFFF".
            if (a->vt != varInt64)
                v &= 0xFFFFFFFFu;
            char buf[32];
            std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
            text = buf;
            if (precision > 0 && static_cast<int>(text.size()) < precision)
                text.insert(0, static_cast<size_t>(precision) - text.size(), '0');
            break;
        }
        case 'e': case 'f': case 'g': case 'n': case 'm': {
            if (!varIsFloat(a))
                formatError(format);
            Number n;
            // Every float argument, Currency included, is converted as an Extended.
            n.conversion = Conversion::Extended;
            if (a->vt == varCurrency) {
                n.isCurrency = true;
                n.currency = a->i;
            } else {
                n.v = varToExtended(a);
            }
            switch (type) {
            // 'e' pads its exponent to at least three digits.
            case 'e': text = exponentText(n, precision, 3, s, 17); break;
            case 'f': text = fixedText(n, FloatFormat::Fixed, precision < 0 ? 2 : precision, s); break;
            case 'g': text = generalText(n, precision, s, n.isCurrency ? 19 : 17); break;
            case 'n': text = fixedText(n, FloatFormat::Number, precision < 0 ? 2 : precision, s); break;
            // 'm' passes precision -1 when none is given, which means the settings'
            // CurrencyDecimals.
            default: text = fixedText(n, FloatFormat::Currency, precision, s); break;
            }
            break;
        }
        case 's': {
            if (!varIsString(a))
                formatError(format);
            text = varToAnsi(a);
            // For strings the precision is the most characters kept.
            if (precision >= 0 && static_cast<int>(text.size()) > precision)
                text.resize(static_cast<size_t>(precision));
            break;
        }
        case 'p': {
            char buf[32];
            // The argument's 64 bits are written as 16 hex digits.
            std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(a->i));
            text = buf;
            break;
        }
        default:
            formatError(format);
        }
        if (width > 0 && static_cast<int>(text.size()) < width) {
            std::string pad(static_cast<size_t>(width) - text.size(), ' ');
            // Spaces go on the right for '-' and on the left otherwise.
            text = left ? text + pad : pad + text;
        }
        // Room is charged against the memory bound before the text is appended.
        room(text.size());
        out += text;
    }
    return out;
}

bool TextToFloat(const std::string &text, long double &value, const FormatSettings &s)
{
    // Characters up to the space are trimmed from both ends.
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    std::string t = text.substr(b, e - b);
    const char point = ansiChar(s.DecimalSeparator);
    // with another decimal separator a "." is no part of a number
    if (point != '.' && t.find('.') != std::string::npos)
        return false;
    // The settings' separator becomes '.' so that the C conversion below can read it.
    std::replace(t.begin(), t.end(), point, '.');
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t mantissa = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        ++i;
        ++mantissa;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
            ++i;
            ++mantissa;
        }
    }
    // At least one digit is needed, so ".5" and "5." pass while "." fails.
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
            ++i;
            ++expDigits;
        }
        // An 'E' with no digits after it fails.
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as a second point or letters, fails.
    if (i != t.size())
        return false;
    // a number past an Extended's range is no value (a tiny one underflows to zero)
    value = cStrtold(t.c_str(), nullptr);
    // Too large a value becomes infinity and fails.
    return !std::isinf(value);
}

int64_t CurrencyFromDouble(double v)
{
    // The value is scaled to ten-thousandths and rounded to the nearest integer: 1.23456 becomes
    // 12345.6 and then 12346.
    const double r = std::nearbyint(v * 10000.0);
    // The test is written so that NaN fails it too and raises the overflow.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        floatOverflow();
    return static_cast<int64_t>(r);
}

int64_t CurrencyFromExtended(long double v)
{
    const long double r = std::nearbyint(v * 10000.0L);
    // The same range test at Extended precision; NaN fails it as well.
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L))
        floatOverflow();
    return static_cast<int64_t>(r);
}

int64_t CurrencyFromInt(int64_t v)
{
    int64_t r;
    // Ten-thousandths of the integer; a product past 64 bits overflows.
    if (__builtin_mul_overflow(v, int64_t(10000), &r))
        floatOverflow();
    return r;
}

bool CurrencyFromDecimal(const std::string &text, int64_t &out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string digits;
    int scale = 0;   // digits after the point
    bool point = false;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            digits += ch;
            if (point)
                ++scale;
        } else if (ch == '.' && !point) {
            point = true;
        } else {
            // Scanning stops at the first character that is neither a digit nor the first point;
            // only an exponent may follow.
            break;
        }
    }
    if (digits.empty())
        return false;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E')
            return false;
        char *end = nullptr;
        const long e = std::strtol(text.c_str() + i + 1, &end, 10);
        // The exponent must run to the end of the text and lie within ±400.
        if (*end || e < -400 || e > 400)
            return false;
        scale -= static_cast<int>(e);
    }
    // the value in ten-thousandths: digits * 10^(4 - scale), halves to even
    const int shift = 4 - scale;
    std::string kept = digits, dropped;
    if (shift >= 0) {
        // At most 40 zeros are appended; any more would already overflow the check below.
        kept.append(static_cast<size_t>(std::min(shift, 40)), '0');
    } else {
        const size_t drop = static_cast<size_t>(-shift);
        // Digits below the ten-thousandths are dropped, zero-padded on the left when there are
        // fewer digits than places. For example "1.23456" has scale 5 and shift -1, keeping
        // "12345" and dropping "6".
        dropped = drop >= kept.size() ? std::string(drop - kept.size(), '0') + kept : kept.substr(kept.size() - drop);
        kept = drop >= kept.size() ? std::string() : kept.substr(0, kept.size() - drop);
    }
    unsigned __int128 v = 0;
    for (char ch : kept) {
        v = v * 10 + static_cast<unsigned>(ch - '0');
        // The value stops growing once it passes 2^64, which is already past the range.
        if (v > (static_cast<unsigned __int128>(1) << 64))
            return false;
    }
    if (!dropped.empty()) {
        const bool rest = dropped.find_first_not_of('0', 1) != std::string::npos;
        // Ties go to even: "0.00005" keeps 0, and "0.00015" keeps 1 and rounds to 2.
        if (dropped[0] > '5' || (dropped[0] == '5' && (rest || (v & 1))))
            ++v;
    }
    // A negative value may reach one more than INT64_MAX.
    const unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (negative ? 1 : 0);
    if (v > limit)
        return false;
    // The negative value is formed by unsigned negation, so the most negative value fits.
    out = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : static_cast<int64_t>(v);
    return true;
}

} // namespace pas
