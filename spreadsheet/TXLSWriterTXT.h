#pragma once

// Writing a rectangle of a sheet as comma-separated values or tab-separated text, in
// the character set of this machine's locale.

#include "RangeRects.h"

#include <QByteArray>
#include <QString>

class QIODevice;
class TCompactSheetCells;
class TSheet;

enum TTXTFileType : quint8 {
    txtCSV = 0, ///< every text in double quotes, separated by ","
    txtTab = 1, ///< texts as they are, separated by tabs
};

/// Writes the displayed texts of a sheet's cells, one line per row, every line ended by
/// a carriage return and a line feed. Serves one call; the sheet must not change
/// meanwhile.
class TXLSWriterTXT
{
public:
    explicit TXLSWriterTXT(TSheet *sheet) : m_sheet(sheet) {}

    /// The character set written (an iconv name such as "UTF-8"); empty, the default,
    /// for the locale's.
    QByteArray Charset() const { return m_charset; }
    void SetCharset(const QByteArray &charset) { m_charset = charset; }

    /// Creates or truncates the file and writes the rectangle to it; std::runtime_error
    /// when the file cannot be created or written (what was written stays).
    void Save(const QString &fileName, TTXTFileType fileType, const TRangeRect &rect);
    /// Writes nothing for a rectangle whose last row lies before its first; a missing
    /// cell is an empty text.
    void SaveToStream(QIODevice &stream, TTXTFileType fileType, const TRangeRect &rect);
    /// The same for the sheet's values as a compact reading of it holds them (the
    /// sheet's own cells are not looked at).
    void SaveToStream(QIODevice &stream, TTXTFileType fileType, const TRangeRect &rect,
                      const TCompactSheetCells &values);

private:
    TSheet *m_sheet;
    QByteArray m_charset;
};
