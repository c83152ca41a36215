#pragma once

// A locale's conventions in the terms of the family's regional settings: date and time
// formats in their letters (d, m, y, h, n for minutes, s, AMPM, literals in double
// quotes) and the place of the currency symbol in an amount.

#include <QChar>
#include <QLocale>
#include <QString>

namespace platform {

/// Qt's date or time notation ("d.MM.yyyy", "HH:mm") in the settings' letters; letters
/// Qt does not use as codes become quoted literals, a time zone is left out.
QString SettingsFormatOfQt(const QString &qtFormat);

/// The first character of a settings format that is no code letter, blank or quoted text.
QChar FormatSeparator(const QString &format, QChar fallback);

/// Where the locale puts its currency symbol: CurrencyFormat 0 "$1", 1 "1$", 2 "$ 1",
/// 3 "1 $", and NegCurrFormat 0 "($1)" ... 15 "(1 $)" as the settings number them; and
/// how many decimals its amounts have.
struct CurrencyLayout {
    int CurrencyFormat = 0;
    int NegCurrFormat = 1;
    int CurrencyDecimals = 2;
};
CurrencyLayout CurrencyLayoutOf(const QLocale &locale);

} // namespace platform
