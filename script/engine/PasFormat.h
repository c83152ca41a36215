#pragma once
// Numbers as text the way Pascal's run-time library prints and reads them, with one set
// of format settings taken from the user's locale when first asked, and the locale's
// casing and order of texts for the Ansi... routines.

#include <cstdint>
#include <string>

class QLocale;

namespace pas {

struct Variant;

/// The fields of the run-time library's TFormatSettings record; the members' defaults
/// are the library's own (what a script sees under the C locale), with a date that keeps
/// its four-digit year so that it reads back.
struct FormatSettings {
    uint8_t CurrencyFormat = 1;    ///< 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    uint8_t NegCurrFormat = 5;     ///< 0 "($1)", 1 "-$1", ..., 5 "-1$", ..., 15 "(1 $)"
    char16_t ThousandSeparator = u',';
    char16_t DecimalSeparator = u'.';
    uint8_t CurrencyDecimals = 2;
    char16_t DateSeparator = u'-';
    char16_t TimeSeparator = u':';
    char16_t ListSeparator = u',';
    std::u16string CurrencyString = u"$";
    std::u16string ShortDateFormat = u"yyyy/mm/dd";
    std::u16string LongDateFormat = u"dd\" \"mmmm\" \"yyyy";
    std::u16string TimeAMString = u"AM";
    std::u16string TimePMString = u"PM";
    std::u16string ShortTimeFormat = u"hh:nn";
    std::u16string LongTimeFormat = u"hh:nn:ss";
    uint16_t TwoDigitYearCenturyWindow = 50;
};

/// The settings of a locale: its separators, currency layout, date and time formats (in
/// the run-time library's letters: d, m, y, h, n for minutes, s, AMPM). The C locale,
/// which has no conventions of its own, answers the members' defaults.
FormatSettings FormatSettingsOf(const QLocale &locale);

/// The settings every script routine formats and reads numbers and dates with: those of
/// the default locale when first asked, the same for the whole run.
const FormatSettings &ScriptFormatSettings();

// ---- casing and order of texts by the same locale ------------------------------------------
/// Upper and lower case as the locale has them, one character for one: under a Turkish
/// or Azerbaijani locale "i" and "İ", "ı" and "I" are each other's cases.
std::u16string LocaleUpperCase(std::u16string s);
std::u16string LocaleLowerCase(std::u16string s);
/// -1, 0 or 1: the locale's order of two texts (code point order under the C locale);
/// the Text form ignores case as LocaleUpperCase maps it.
int LocaleCompareStr(const std::u16string &a, const std::u16string &b);
int LocaleCompareText(const std::u16string &a, const std::u16string &b);
/// The same orders of two 8-bit texts as their wide forms have them. Long texts are widened
/// a piece at a time: the stretch both share is passed over looking at a stop of the run
/// between pieces, and only the rest, from a little before the first difference, is ordered
/// whole.
int LocaleCompareAnsi(const std::string &a, const std::string &b, bool ignoreCase);

// ---- numbers ---------------------------------------------------------------------------------
enum class FloatFormat { General, Exponent, Fixed, Number, Currency };

/// A float as FloatToStrF writes it; a precision below 0 or above 17 means 17 digits.
/// `extended`: the value is an Extended, whose digits the library reads otherwise than
/// a Double's.
std::string FloatToStrF(long double v, FloatFormat format, int precision, int digits, const FormatSettings &s, bool extended = false);
/// FloatToStrF with the general format and 15 digits.
std::string FloatToStr(long double v, const FormatSettings &s, bool extended = false);
/// A currency value (ten-thousandths) in full, and as CurrToStrF writes it.
std::string CurrToStr(int64_t value, const FormatSettings &s);
std::string CurrToStrF(int64_t value, FloatFormat format, int digits, const FormatSettings &s);
/// FormatFloat's pictures: up to three sections "positive;negative;zero", "0" and "#"
/// digits, "." and ",", "E+", "E-", "e+", "e-" exponents, quoted and other literals.
std::string FormatFloat(const std::string &picture, long double v, const FormatSettings &s);
/// FormatFloat of a currency value, from its exact digits.
std::string FormatCurr(const std::string &picture, int64_t value, const FormatSettings &s);
/// Format's directives (%d %u %x %e %f %g %n %m %s %p with index, "-", width and
/// precision, "*" taking them from the arguments); EConvertError when one does not fit.
std::string FormatText(const std::string &format, const Variant *args, size_t count, const FormatSettings &s);
/// Reads a number written with the settings' decimal separator and no thousands
/// separators (blanks around it allowed), to the precision of an Extended; false when
/// the text is no number.
bool TextToFloat(const std::string &text, long double &value, const FormatSettings &s);
/// Reads an integer as StrToInt does: blanks before it, a sign, decimal digits or "$",
/// "0x" or "x" hexadecimal, "&" octal, "%" binary digits, nothing after it. A decimal
/// value must lie in the signed range of `bits` (32 or 64); the other bases take up to
/// `bits` bits and wrap into it ("$FFFFFFFF" is -1 for 32). False when it is no number.
bool TextToInteger(const std::string &text, int64_t &value, int bits);

// ---- currency ------------------------------------------------------------------------------
/// A currency value is a count of ten-thousandths in 64 bits; these round halves to even
/// at the fourth decimal and raise EOverflow past the type's range.
int64_t CurrencyFromDouble(double v);
int64_t CurrencyFromExtended(long double v);
int64_t CurrencyFromInt(int64_t v);
/// A decimal literal as written ("1.00005", "-922337203685477.5807"); false when it is
/// out of range or no decimal.
bool CurrencyFromDecimal(const std::string &text, int64_t &out);

} // namespace pas
