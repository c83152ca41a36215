#pragma once

#include <QString>
#include <QStringView>

#include <optional>

/// Number texts as TStr reads and writes them. The members of TStr that convert
/// (ToFloat, FixNumber, ToDateTime, ...) and its locale setting live in
/// HelperOyStrConvert.cpp as well; date serials are DaySerial's (HelperOyDateTime.h).
namespace OyStrConvert {

/// value as the family's programs write a floating-point number: at most 15 significant
/// digits without trailing zeros; fixed notation when 1e-5 <= |value| < 1e15, else one
/// digit, the rest, "E" and the exponent ("1.5E20", "1E-7"). decimal is the separator.
QString FloatToText(double value, QChar decimal);

/// text as a number written with the decimal separator decimal: white space around, an
/// optional sign, digits (QChar::isDigit) with at most one separator, an optional
/// exponent ("e" or "E", optional sign, digits). No thousands separators. No value for
/// anything else, for a text without digits, or for a number beyond double's range.
std::optional<double> TextToFloat(QStringView text, QChar decimal);

} // namespace OyStrConvert
