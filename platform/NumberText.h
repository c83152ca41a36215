#pragma once

#include <QChar>
#include <QString>

class QLocale;

#include <string>

// Numbers as text with the family's rules, once for every caller:
// - FloatToStr: fifteen significant digits, no trailing zeros, scientific notation
//   ("1E20", "1.5E-5") when the decimal exponent is 15 or more or below -4;
// - FormatFloat: up to three sections "positive;negative;zero"; "0" a digit always
//   shown, "#" a digit shown when significant, the first "." the decimal point, a ","
//   anywhere before it groups thousands, "E+", "E-", "e+", "e-" followed by up to four
//   "0" an exponent, text in quotes literal, other characters as they stand. Rounding is
//   half away from zero on the value's fifteen significant digits (1.005 gives 1.01).
//   A negative value shown by the first section gets a minus; by the second, none.
//   An empty picture formats as FloatToStr.
// The decimal and thousands separators come from the settings, by default the
// locale's (QLocale()).

namespace platform {

struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
};

/// The separators of a locale.
TFormatSettings FormatSettingsOf(const QLocale &locale);
/// The separators of the default locale (QLocale()).
TFormatSettings DefaultFormatSettings();

QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings &settings);
QString FormatFloat(const QString &format, double value);
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings);

/// The decimal digits of |v| rounded to `digits` significant digits (1 to 40), as
/// printf's "%e" rounds, trailing zeros kept: |v| = 0.d1d2d3... * 10^exponent. A double
/// widened to long double keeps its value, so one routine serves every float type.
void DecimalDigits(long double v, int digits, std::string &out, int &exponent);

/// The text trimmed, with "." for the settings' decimal separator and without the
/// thousands separators before it: the number TryStrToFloat reads. Thousands
/// separators stand only between groups of three digits after a first group of one to
/// three ("1.234.567,5" under Turkish); any other use of them gives the empty text.
/// Program texts may write "." as the decimal point; where "." also groups thousands,
/// only where it cannot be read as grouping: a single "." followed by fewer than three
/// characters ("12.50", "1234.5") or with more than three on both sides ("1234.5678");
/// "1.234" is 1234 there, "1.2345" and "1234.567" are no number.
QString PlainNumberText(const QString &text, const TFormatSettings &settings);

/// Reads a number written as PlainNumberText reads it (an exponent allowed); false for
/// text that is no number.
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings);
bool TryStrToFloat(const QString &text, double &value);

} // namespace platform
