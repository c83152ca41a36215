/*
 * Keeps a workbook's list of number format codes and turns values into text with them. The list
 * starts with the built-in codes of builtInFormats in table order, each paired with its format
 * number (ifmt). AddFormat, AddOrFindFormat and AddFormatAndIfmt extend the list or replace a code
 * by number. BuiltInFormatText builds a built-in number's code from the current regional settings.
 * FormatValue chooses text, boolean, error, date or number output from the value's type and the
 * code's kind, caching prepared codes per thread.
 */
#include "TFormatStrings.h"

#include "XLSErrorValue.h"

#include "TRegionalSettings.h"
#include "XLSError.h"
#include "XLSFormatRender.h"
#include "XLSStrings.h"

#include <QDateTime>

namespace {

struct BuiltInFormat
{
    quint16 ifmt;
    const char16_t *code;
};

// In list order: positions and format numbers differ from 4 on.
constexpr BuiltInFormat builtInFormats[] = {
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {5, u"($#,##0_);($#,##0)"},
    {6, u"($#,##0_);[Red]($#,##0)"},
    {7, u"($#,##0.00_);($#,##0.00)"},
    {8, u"($#,##0.00_);[Red]($#,##0.00)"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/??"},
    {14, u"mm/dd/yy"},
    {15, u"dd-mmm-yy"},
    {16, u"dd-mmm"},
    {17, u"mmm-yy"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"mm/dd/yy h:mm"},
    {42, u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {41, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {44, u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"?\?_);_(@_)"},
    {43, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)"},
    {4, u"#,##0.00"},
    {37, u"(#,##0_);(#,##0)"},
    {38, u"(#,##0_);[Red](#,##0)"},
    {39, u"(#,##0.00_);(#,##0.00)"},
    {40, u"(#,##0.00_);[Red](#,##0.00)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
};

QString BuiltInCode(quint16 ifmt)
{
    // Numbers missing from the table, such as 23 to 36, give an empty string.
    const qsizetype position = BuiltInFormatPosition(ifmt);
    return position < 0 ? QString() : QString::fromUtf16(builtInFormats[position].code);
}

// Drops a leading locale part such as "[$-41F]"; a currency symbol in one such as
// "[$$-409]" stays, as a literal.
QString WithoutLocalePart(const QString &format)
{
    if (format.startsWith(u"[$")) {
        const qsizetype end = format.indexOf(u']');
        // A code that starts with "[$" but has no ']' is returned unchanged.
        if (end >= 0)
            return WithCurrencySymbols(format.left(end + 1)) + format.mid(end + 1);
    }
    return format;
}

QString NumberPart(int decimals)
{
    // 2 decimals give #,##0.00; 0 or a negative count give #,##0.
    return decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, u'0') : QStringLiteral("#,##0");
}

bool ParenthesisedNegatives(const TRegionalSettings &settings)
{
    const int format = settings.NegCurrFormat;
    // These are the NegCurrFormat values whose negative form in CurrencyForm is wrapped in
    // parentheses: 0 through the default case, plus 4, 14 and 15.
    return format == 0 || format == 4 || format == 14 || format == 15;
}

QString CurrencyForm(quint16 ifmt, const TRegionalSettings &settings)
{
    // Of the currency numbers, only 7, 8, 43 and 44 carry decimals; 5, 6, 41 and 42 use whole
    // units.
    const bool withDecimals = ifmt == 7 || ifmt == 8 || ifmt == 43 || ifmt == 44;
    const QString num = NumberPart(withDecimals ? settings.CurrencyDecimals : 0);
    // Quoting the symbol makes its characters literals in the code.
    const QString sym = u'"' + settings.CurrencyString + u'"';
    const bool paren = ParenthesisedNegatives(settings);

    QString positive;
    switch (settings.CurrencyFormat) {
    case 1: positive = num + sym; break;
    case 2: positive = sym + u' ' + num; break;
    case 3: positive = num + u' ' + sym; break;
    default: positive = sym + num; break;
    }
    positive += u'_';
    // Only 41 to 44 wrap the positive part in _( and ), and only when negatives use parentheses.
    if (paren && ifmt >= 41)
        positive = QStringLiteral("_(") + positive + u')';

    QString negative;
    switch (settings.NegCurrFormat) {
    case 1: negative = u'-' + sym + num; break;
    case 2: negative = sym + u'-' + num; break;
    case 3: negative = sym + num + u'-'; break;
    case 4: negative = u'(' + num + sym + u')'; break;
    case 5: negative = u'-' + num + sym; break;
    case 6: negative = num + u'-' + sym; break;
    case 7: negative = num + sym + u'-'; break;
    case 8: negative = u'-' + num + u' ' + sym; break;
    case 9: negative = u'-' + sym + u' ' + num; break;
    case 10: negative = num + u' ' + sym + u'-'; break;
    case 11: negative = sym + u' ' + num + u'-'; break;
    case 12: negative = sym + QStringLiteral(" -") + num; break;
    case 13: negative = num + QStringLiteral("- ") + sym; break;
    case 14: negative = u'(' + sym + u' ' + num + u')'; break;
    case 15: negative = u'(' + num + u' ' + sym + u')'; break;
    default: negative = u'(' + sym + num + u')'; break;
    }
    // Example: with symbol $, 2 decimals, CurrencyFormat 0 and NegCurrFormat 0, ifmt 7 gives
    // "$"#,##0.00_;("$"#,##0.00).
    return positive + u';' + negative;
}

QString GroupedForm(quint16 ifmt, const TRegionalSettings &settings)
{
    // 39 and 40 take the currency decimal count, 37 and 38 none. With parenthesised negatives,
    // ifmt 37 gives (#,##0_);(#,##0).
    const QString num = NumberPart(ifmt >= 39 ? settings.CurrencyDecimals : 0);
    if (ParenthesisedNegatives(settings))
        return u'(' + num + QStringLiteral("_);(") + num + u')';
    // A negative section shows no sign of its own: it writes the minus.
    return num + QStringLiteral("_;-") + num;
}

} // namespace

TFormatStrings::TFormatStrings()
{
    // Positions in m_formats match positions in builtInFormats, so index 13 holds ifmt 14.
    for (const BuiltInFormat &format : builtInFormats)
        m_formats.append({format.ifmt, QString::fromUtf16(format.code)});
}

TNumberFormat TFormatStrings::GetFormat(qsizetype index) const
{
    // Throws for an index outside the list before reading anything.
    CheckListIndex(index, m_formats.size());
    return m_formats.at(index);
}

qsizetype TFormatStrings::AddFormat(const QString &code)
{
    // A new code gets the number after the highest recorded one, never below
    // FirstUserFormatNumber. The caller gets its position, not its number.
    m_maxIfmt = std::max<quint16>(quint16(m_maxIfmt + 1), FirstUserFormatNumber);
    m_formats.append({m_maxIfmt, code});
    return m_formats.size() - 1;
}

qsizetype TFormatStrings::AddOrFindFormat(const QString &code)
{
    // Exact, case-sensitive match against every code, built-in ones included, and the first match
    // wins. For example, 0.00 returns position 2 without adding anything.
    for (qsizetype i = 0; i < m_formats.size(); ++i)
        if (m_formats.at(i).FormatString == code)
            return i;
    return AddFormat(code);
}

qsizetype TFormatStrings::AddFormatAndIfmt(const QString &code, quint16 ifmt)
{
    const qsizetype existing = IndexOfIfmt(ifmt);
    // A number already present keeps its position and takes the new code. A file redefining 14,
    // for example, replaces the code at position 13.
    if (existing >= 0) {
        m_formats[existing].FormatString = code;
        return existing;
    }
    m_formats.append({ifmt, code});
    // Raising m_maxIfmt keeps later AddFormat numbers above any number added this way.
    m_maxIfmt = std::max(m_maxIfmt, ifmt);
    return m_formats.size() - 1;
}

qsizetype TFormatStrings::IndexOfIfmt(quint16 ifmt) const
{
    for (qsizetype i = 0; i < m_formats.size(); ++i)
        if (m_formats.at(i).ifmt == ifmt)
            return i;
    return -1;
}

bool IsDateValue(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime;
}

double ValueToDouble(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return DateToXLSDays(value.toDate());
    case QMetaType::QDateTime: return DateTimeToXLSDays(value.toDateTime());
    // A time becomes its fraction of a day: 12:00 is 43,200,000 ms / 86,400,000 = 0.5.
    case QMetaType::QTime: return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    default: return value.toDouble();
    }
}

QString FormatValue(const QVariant &value, quint16 ifmt, const QString &formatText)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return {};
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // a text section of the format ("_(@_)", "\"Name: \"@") shows strings
        const QString text = value.typeId() == QMetaType::QString ? value.toString() : AnsiToWide(value.toByteArray());
        // An empty formatText falls back to the localized built-in code for ifmt.
        return FormatTextValue(text, formatText.isEmpty() ? BuiltInFormatText(ifmt) : formatText);
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default: break;
    }
    // Checked after the null, string and bool cases, so only other types reach the error test.
    if (IsXLSErrorValue(value))
        return XLSErrorValueText(value.value<TXLSErrorValue>().Code);
    // Values that are neither dates nor convertible to double are shown with their own toString.
    if (!IsDateValue(value) && !value.canConvert<double>())
        return value.toString();
    const double x = ValueToDouble(value);
    // The code and its kind, worked out once per code rather than for every cell.
    struct Prepared
    {
        QString Format;
        QString Kind;
    };
    thread_local TFormatCodeCache<Prepared> cache;
    const QString code = formatText.isEmpty() ? BuiltInFormatText(ifmt) : formatText;
    // prepared is a copy, so the date override below affects this call only and never the cached
    // entry.
    Prepared prepared = cache.Get(code, [&] {
        Prepared made{WithoutLocalePart(code), {}};
        made.Kind = FormatKind(made.Format);
        // An empty format makes FormatNumberValue use its general output for these kinds.
        if (made.Kind == u"general" || made.Kind == u"text")
            made.Format.clear();
        return made;
    });
    QString &fmt = prepared.Format;
    QString &kind = prepared.Kind;
    const std::shared_ptr<const TRegionalSettings> settings = XLSRegionalSettings();
    // A date value under a non-date code, such as General, uses the short date format from the
    // settings.
    if (IsDateValue(value) && kind != u"date") {
        fmt = settings->ShortDateFormat;
        kind = QStringLiteral("date");
    }
    return kind == u"date" ? FormatDateTimeValue(x, fmt, *settings) : FormatNumberValue(x, fmt, *settings);
}

QString FormatKind(const QString &formatText)
{
    const QString fmt = WithoutLocalePart(formatText);
    const QString lower = WideLowerCaseBytes(fmt);
    // General is matched case-insensitively; @ is matched exactly.
    if (fmt.isEmpty() || lower == u"general")
        return QStringLiteral("general");
    if (fmt == u"@")
        return QStringLiteral("text");
    // Tested before the separator check, because mm:ss.0 contains '.' and would otherwise be
    // classed as double.
    if (lower == u"mm:ss.0" || HasDateTimeCodes(fmt))
        return QStringLiteral("date");
    // Of the remaining codes, a comma or point gives double (#,##0) and anything else gives
    // integer (0).
    if (fmt.contains(u',') || fmt.contains(u'.'))
        return QStringLiteral("double");
    return QStringLiteral("integer");
}

QString BuiltInFormatKind(quint16 ifmt)
{
    if (ifmt == 0)
        return QStringLiteral("general");
    // Classifies by number alone, so 1 (0) and 3 (#,##0) count as double here.
    if ((ifmt >= 1 && ifmt <= 13) || (ifmt >= 37 && ifmt <= 44) || ifmt == 48)
        return QStringLiteral("double");
    if ((ifmt >= 14 && ifmt <= 22) || (ifmt >= 45 && ifmt <= 47))
        return QStringLiteral("date");
    if (ifmt == 49)
        return QStringLiteral("text");
    // Empty for numbers outside these ranges, such as 23 to 36 or anything above 49.
    return {};
}

bool IsUserFormat(quint16 ifmt)
{
    return ifmt >= FirstUserFormatNumber;
}

qsizetype BuiltInFormatPosition(quint16 ifmt)
{
    for (qsizetype i = 0; i < qsizetype(std::size(builtInFormats)); ++i)
        if (builtInFormats[i].ifmt == ifmt)
            return i;
    return -1;
}

QString BuiltInFormatText(quint16 ifmt)
{
    const std::shared_ptr<const TRegionalSettings> settings = XLSRegionalSettings();
    // Currency and grouped codes are rebuilt from the settings on every call instead of being
    // taken from builtInFormats.
    if ((ifmt >= 5 && ifmt <= 8) || (ifmt >= 41 && ifmt <= 44))
        return CurrencyForm(ifmt, *settings);
    if (ifmt >= 37 && ifmt <= 40)
        return GroupedForm(ifmt, *settings);
    if (ifmt == 14)
        return settings->ShortDateFormat;
    if (ifmt == 22)
        return settings->ShortDateFormat + u' ' + settings->ShortTimeFormat;
    if (ifmt <= 4 || (ifmt >= 9 && ifmt <= 21) || (ifmt >= 45 && ifmt <= 49)) {
        QString code = BuiltInCode(ifmt);
        // With / as the separator, 15 becomes dd/mmm/yy.
        if (ifmt >= 15 && ifmt <= 17)
            code.replace(u'-', settings->DateSeparator);
        return code;
    }
    // Numbers outside the built-in set, such as 23 to 36 or user numbers, give an empty code.
    return {};
}
