/*
 * Translates Qt's locale data into the family's regional-settings terms. FromQtFormat walks a Qt
 * date or time pattern run by run, maps each run of a code letter to the settings' letters, and
 * gathers other letters and quoted Qt text into double-quoted literals. SeparatorIn then picks the
 * first bare punctuation out of such a result. For currency, CurrencyShape formats sample amounts
 * with the locale and reduces them to a pattern of S, N, '-', blanks and parentheses.
 * CurrencyLayoutOf looks that pattern up in the settings' fixed numbered tables.
 */
#include "LocaleFormats.h"

#include <QStringList>

namespace platform {

namespace {

bool IsBlank(QChar ch)
{
    // Plain, no-break, narrow no-break and thin spaces are all treated as blanks between parts of
    // a date, time or amount.
    return ch == u' ' || ch == QChar(0x00A0) || ch == QChar(0x202F) || ch == QChar(0x2009);
}

// Qt's date and time notation in the renderer's letters; letters Qt does not use as
// codes become quoted literals.
QString FromQtFormat(const QString &qtFormat)
{
    QString result;
    // literal gathers adjacent literal text so that consecutive literal pieces end up inside one
    // pair of double quotes.
    QString literal;
    const auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            result += u'"' + literal + u'"';
            literal.clear();
        }
    };
    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar ch = qtFormat.at(i);
        if (ch == u'\'') {
            // A quote opens Qt literal text up to the next quote; when there is no closing quote,
            // the rest of the pattern is literal.
            const qsizetype end = qtFormat.indexOf(u'\'', i + 1);
            if (end == i + 1) { // '' is a quote character
                literal += u'\'';
                i += 2;
                continue;
            }
            literal += qtFormat.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? qtFormat.size() : end + 1;
            continue;
        }
        // run counts repeats of the same letter so each code is read whole: "MMMM" gives run 4 and
        // becomes "mmmm".
        qsizetype run = 1;
        while (i + run < qtFormat.size() && qtFormat.at(i + run) == ch)
            ++run;
        QString code;
        switch (ch.unicode()) {
        case u'd': code = QString(run, u'd'); break;
        case u'M': code = QString(run, u'm'); break;
        // Only "yy" stays two-digit; any other year run, even a single y, becomes "yyyy".
        case u'y': code = run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case u'h':
        // Hours, minutes and seconds are capped at two letters; H and h both map to h, and minutes
        // use n because m means month in the settings.
        case u'H': code = QString(std::min<qsizetype>(run, 2), u'h'); break;
        case u'm': code = QString(std::min<qsizetype>(run, 2), u'n'); break;
        case u's': code = QString(std::min<qsizetype>(run, 2), u's'); break;
        // One or two z give "z"; three or more give "zzz".
        case u'z': code = run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
        case u'A':
        case u'a':
            code = QStringLiteral("AMPM");
            // "AP" or "ap" is consumed as a single AMPM code, as is a lone A or a.
            if (i + 1 < qtFormat.size() && (qtFormat.at(i + 1) == u'P' || qtFormat.at(i + 1) == u'p'))
                run = 2;
            break;
        case u't': // a time zone: the renderer has none
            // Drops the blanks already written before the zone: "HH:mm t" gives "hh:nn" with no
            // trailing space. Blanks inside a still-open literal are kept.
            while (!result.isEmpty() && literal.isEmpty() && IsBlank(result.back()))
                result.chop(1);
            i += run;
            continue;
        default:
            // Other letters, including Qt codes the settings lack, become quoted literal text;
            // punctuation and blanks are copied bare.
            if (ch.isLetter()) {
                literal += QString(run, ch);
            } else {
                flushLiteral();
                result += QString(run, ch);
            }
            i += run;
            continue;
        }
        flushLiteral();
        result += code;
        i += run;
    }
    flushLiteral();
    // Trimming removes blanks left at either end, such as those before a dropped leading zone.
    return result.trimmed();
}

// The first character of a format that is neither a code letter, a blank nor quoted.
QChar SeparatorIn(const QString &format, QChar fallback)
{
    bool quoted = false;
    for (const QChar ch : format) {
        if (ch == u'"') {
            quoted = !quoted;
            continue;
        }
        // Commas are skipped too, so in "dddd, d.mm.yyyy" the separator found is '.'.
        if (!quoted && !ch.isLetter() && !IsBlank(ch) && ch != u',')
            return ch;
    }
    return fallback;
}

// An amount as the locale writes it, in letters: S the symbol, N the number, '-', blanks
// and parentheses.
QString CurrencyShape(const QLocale &locale, double value)
{
    QString text = locale.toCurrencyString(value);
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    // Direction marks are removed first so they cannot enter the shape and keep it from matching
    // the tables.
    text.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
    // A currency symbol of several characters still becomes a single S.
    if (!symbol.isEmpty())
        text.replace(symbol, QStringLiteral("S"));
    QString shape;
    bool inNumber = false;
    for (const QChar ch : text) {
        // Digits, with the decimal point and group separator inside a number, collapse into one N:
        // "-1,00 S" becomes "-N S".
        if (ch.isDigit() || (inNumber && (ch == locale.decimalPoint().at(0) || ch == locale.groupSeparator().at(0)))) {
            if (!inNumber)
                shape += u'N';
            inNumber = true;
            continue;
        }
        inNumber = false;
        if (IsBlank(ch))
            shape += u' ';
        else if (ch == u'-' || ch == QChar(0x2212) || locale.negativeSign().contains(ch))
            shape += u'-';
        else
            shape += ch;
    }
    return shape;
}

int DecimalsOf(const QLocale &locale)
{
    const QString text = locale.toCurrencyString(1.0);
    // The decimals are the digits after the last decimal point in the locale's rendering of 1;
    // with no point there are none.
    const qsizetype point = text.lastIndexOf(locale.decimalPoint());
    if (point < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = point + 1; i < text.size() && text.at(i).isDigit(); ++i)
        ++digits;
    return digits;
}

} // namespace

QString SettingsFormatOfQt(const QString &qtFormat)
{
    return FromQtFormat(qtFormat);
}

QChar FormatSeparator(const QString &format, QChar fallback)
{
    return SeparatorIn(format, fallback);
}

CurrencyLayout CurrencyLayoutOf(const QLocale &locale)
{
    static const QStringList positiveShapes = {QStringLiteral("SN"), QStringLiteral("NS"), QStringLiteral("S N"),
                                               QStringLiteral("N S")};
    static const QStringList negativeShapes = {
        QStringLiteral("(SN)"),  QStringLiteral("-SN"),   QStringLiteral("S-N"),   QStringLiteral("SN-"),
        QStringLiteral("(NS)"),  QStringLiteral("-NS"),   QStringLiteral("N-S"),   QStringLiteral("NS-"),
        QStringLiteral("-N S"),  QStringLiteral("-S N"),  QStringLiteral("N S-"),  QStringLiteral("S N-"),
        QStringLiteral("S -N"),  QStringLiteral("N- S"),  QStringLiteral("(S N)"), QStringLiteral("(N S)")};
    CurrencyLayout layout;
    // A shape missing from the table falls back to 0, symbol first with no blank.
    const qsizetype positive = positiveShapes.indexOf(CurrencyShape(locale, 1.0));
    layout.CurrencyFormat = positive >= 0 ? int(positive) : 0;
    const qsizetype negative = negativeShapes.indexOf(CurrencyShape(locale, -1.0));
    // An unknown negative shape gets a leading minus. It is 1 "-SN" when the symbol leads
    // (CurrencyFormat 0 or 2) and 5 "-NS" when it follows (1 or 3).
    layout.NegCurrFormat = negative >= 0 ? int(negative) : (layout.CurrencyFormat % 2 == 0 ? 1 : 5);
    layout.CurrencyDecimals = DecimalsOf(locale);
    return layout;
}

} // namespace platform
