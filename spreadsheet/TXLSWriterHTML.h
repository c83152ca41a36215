#pragma once

// Writing a rectangle of a sheet as an HTML table whose cells carry one CSS class per
// distinct look, in the character set of this machine's locale (declared in the page).

#include "RangeRects.h"
#include "XLSContainers.h"

#include <QList>
#include <QString>

class QIODevice;
class TCell;
class TLocaleTextEncoder;
class TSheet;

/// Serves one call at a time; the sheet must not change while it writes.
class TXLSWriterHTML
{
public:
    explicit TXLSWriterHTML(TSheet *sheet);
    ~TXLSWriterHTML();

    /// Creates or truncates the file and writes the rectangle to it; std::runtime_error
    /// when the file cannot be created or written (what was written stays).
    void Save(const QString &fileName, const TRangeRect &rect);
    /// A rectangle whose last row or column lies before its first gives a page with an
    /// empty table.
    void SaveToStream(QIODevice &stream, const TRangeRect &rect);

    /// The style text of a cell's look: font, colour, alignment, fill and borders, one
    /// declaration a line.
    static QString CellStyleText(const TCell &cell);
    /// A cell's displayed text as table text: trimmed, "<" and ">" as "_", "&" and
    /// quotes as entities, "&nbsp;" when nothing is left.
    static QString CellHTMLText(const QString &text);

private:
    void BuildStyles();
    void WriteStyles();
    void WriteTable();
    void Write(const QString &text);
    int ColumnCount() const;

    TSheet *m_sheet;
    QIODevice *m_stream = nullptr;
    const TLocaleTextEncoder *m_encoder = nullptr;
    TRangeRect m_rect;
    THashedStringList m_cssList{8191};
    QList<qsizetype> m_cssCellMap; // a class number per cell of the rectangle, row by row
};
