#include "HelperOyFormat.h"

namespace {

/// The first character of a format that is neither a letter nor a quote: the
/// separator between its fields ("." in "d.MM.yyyy"); fallback when there is none.
QChar FieldSeparatorOf(const QString &format, QChar fallback)
{
    for (const QChar ch : format) {
        if (!ch.isLetter() && ch != u'\'')
            return ch;
    }
    return fallback;
}

QChar FirstCharOf(const QString &text, QChar fallback)
{
    return text.isEmpty() ? fallback : text.front();
}

/// The locale's currency pattern in the four placements the family's programs know:
/// symbol first or last, with or without a blank between.
QString CurrencyFormatOf(const QLocale &locale, const QString &floatFormat)
{
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (symbol.isEmpty())
        return floatFormat;
    const QString sample = locale.toCurrencyString(1.0);
    const qsizetype at = sample.indexOf(symbol);
    if (at < 0)
        return symbol + floatFormat;
    if (at == 0) {
        const bool blank = sample.size() > symbol.size() && sample[symbol.size()].isSpace();
        return blank ? symbol + u' ' + floatFormat : symbol + floatFormat;
    }
    const bool blank = sample[at - 1].isSpace();
    return blank ? floatFormat + u' ' + symbol : floatFormat + symbol;
}

} // namespace

TOyFormat TOyFormat::Defaults(const QLocale &locale)
{
    TOyFormat format;
    format.oyCurrencyFormat = CurrencyFormatOf(locale, format.oyFloatFormat);
    format.oyTimeFormat = locale.timeFormat(QLocale::ShortFormat);
    format.oyDateFormat = locale.dateFormat(QLocale::ShortFormat);
    format.oyDateTimeFormat = format.oyDateFormat + u' ' + locale.timeFormat(QLocale::LongFormat);
    format.oyDecimalSeparator = FirstCharOf(locale.decimalPoint(), u'.');
    format.oyThousandSeparator = FirstCharOf(locale.groupSeparator(), u',');
    format.oyDateSeparator = FieldSeparatorOf(format.oyDateFormat, u'/');
    format.oyTimeSeparator = FieldSeparatorOf(format.oyTimeFormat, u':');
    return format;
}

TOyFormat &OyFormat()
{
    static TOyFormat format = TOyFormat::Defaults();
    return format;
}
