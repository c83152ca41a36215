#pragma once

// A workbook's number formats (36 built-ins, then those a program or file adds) and
// the text a cell value shows through one of them.

#include <QList>
#include <QString>
#include <QVariant>

/// One number format: the number a file's FORMAT and XF records carry, and its code.
struct TNumberFormat
{
    quint16 ifmt = 0;
    QString FormatString;
};

/// The first format number a file may give its own formats.
constexpr quint16 FirstUserFormatNumber = 164;

/// The number formats of one workbook. A format's position is what XF records hold;
/// entries are never removed.
class TFormatStrings
{
public:
    /// The 36 built-in formats, "General" at position 0.
    TFormatStrings();

    qsizetype FormatsCount() const { return m_formats.size(); }
    /// A copy of the format at a position; EListError outside the list.
    TNumberFormat GetFormat(qsizetype index) const;
    /// Appends code with the next free number (164 at least); answers its position.
    /// Equal codes are not looked for.
    qsizetype AddFormat(const QString &code);
    /// The first position whose code equals code exactly, else AddFormat.
    qsizetype AddOrFindFormat(const QString &code);
    /// A file's FORMAT record: replaces the code of the entry with that number, or
    /// appends the pair; answers the position.
    qsizetype AddFormatAndIfmt(const QString &code, quint16 ifmt);
    /// The first position with that number; -1 when none.
    qsizetype IndexOfIfmt(quint16 ifmt) const;
    /// The highest number so far (49 in a fresh list).
    quint16 MaxIfmt() const { return m_maxIfmt; }

private:
    QList<TNumberFormat> m_formats;
    quint16 m_maxIfmt = 49;
};

/// The text a cell value shows. An empty or null value shows nothing; a text shows
/// itself (a byte string read in the library's code page); a Boolean "TRUE" or
/// "FALSE"; numbers and date-times (QDate, QTime, QDateTime) go through formatText,
/// or the regional form of the built-in format ifmt when formatText is empty. A date
/// in a format that is not a date format shows the short date.
QString FormatValue(const QVariant &value, quint16 ifmt, const QString &formatText);

/// "general", "text", "date", "double" or "integer": how a format code shows a
/// number. A code is a date only when it has date or time codes.
QString FormatKind(const QString &formatText);
/// The kind of a built-in format number; empty for other numbers.
QString BuiltInFormatKind(quint16 ifmt);
bool IsUserFormat(quint16 ifmt);
/// The position 0..35 of a built-in format number; -1 for others.
qsizetype BuiltInFormatPosition(quint16 ifmt);
/// A built-in format in the regional settings' form: their currency symbol and
/// layouts, date separator, short date and time; empty for other numbers.
QString BuiltInFormatText(quint16 ifmt);

/// Whether a value is one the renderer shows as a date and time.
bool IsDateValue(const QVariant &value);
/// The day count of a date value, or the number of a numeric one.
double ValueToDouble(const QVariant &value);
