/*
 * Writes a rectangle of a sheet as CSV or as tab-separated text. WriteLines builds one line for
 * each row and asks a cellText callback for the text of each cell. It quotes the text as the
 * format needs, encodes it in the chosen character set and writes it in batches. The two
 * SaveToStream overloads differ only in where the text comes from: the sheet's own cells, or a
 * forward cursor over a TCompactSheetCells. The TSheet exports pick the used rectangle and build a
 * writer for each call.
 */
#include "TXLSWriterTXT.h"

#include "TWorkbook.h"
#include "XLSCompactCells.h"
#include "XLSTextOutput.h"

#include <QFile>

void TXLSWriterTXT::Save(const QString &fileName, TTXTFileType fileType, const TRangeRect &rect)
{
    // The file is closed when the unique_ptr goes out of scope, also when writing throws.
    const std::unique_ptr<QFile> file = CreateOutputFile(fileName);
    SaveToStream(*file, fileType, rect);
}

namespace {

// Writes the rectangle's lines; cellText(row, column, text) sets the text of a cell
// and answers false where there is none.
template <typename CellText>
void WriteLines(QIODevice &stream, const QByteArray &charset, TTXTFileType fileType, const TRangeRect &rect,
                CellText cellText)
{
    if (rect.RowTo < rect.RowFrom)
        return;
    const TLocaleTextEncoder encoder(charset);
    const QChar separator = fileType == txtCSV ? u',' : u'\t';
    // Lines are gathered into writes of some size: a write per line costs more than
    // making the line.
    constexpr qsizetype writeSize = 1 << 16;
    QByteArray pending;
    QString line;
    QString text;
    for (int row = rect.RowFrom; row <= rect.RowTo; ++row) {
        line.resize(0); // keeps the room the last line took
        for (int column = rect.ColumnFrom; column <= rect.ColumnTo; ++column) {
            if (column > rect.ColumnFrom)
                line += separator;
            const bool found = cellText(row, column, text);
            // Tab text goes in as it is, and a missing cell leaves nothing between two separators.
            if (fileType != txtCSV) {
                if (found)
                    line += text;
                continue;
            }
            // In CSV every field is quoted, a missing cell included, and each quote inside is
            // doubled: a"b is written as "a""b".
            line += u'"';
            if (found) {
                if (!text.contains(u'"')) {
                    line += text;
                } else {
                    for (const QChar ch : std::as_const(text)) {
                        if (ch == u'"')
                            line += ch;
                        line += ch;
                    }
                }
            }
            line += u'"';
        }
        line += QLatin1String("\r\n");
        pending += encoder.Encode(line);
        // Encoded lines gather until they reach at least 64 KiB and then go out in one write; the
        // last, partial batch is written after the loop.
        if (pending.size() >= writeSize) {
            WriteOutputBytes(stream, pending);
            pending.clear();
        }
    }
    if (!pending.isEmpty())
        WriteOutputBytes(stream, pending);
}

} // namespace

void TXLSWriterTXT::SaveToStream(QIODevice &stream, TTXTFileType fileType, const TRangeRect &rect)
{
    TCells &cells = m_sheet->Cells();
    // Looks each cell up in the sheet; a missing cell returns false and leaves text unchanged, and
    // WriteLines then ignores it.
    WriteLines(stream, m_charset, fileType, rect, [&](int row, int column, QString &text) {
        const TCell *cell = cells.FindCell(quint16(row), quint16(column));
        if (cell)
            text = cell->ValueAsString();
        return cell != nullptr;
    });
}

void TXLSWriterTXT::SaveToStream(QIODevice &stream, TTXTFileType fileType, const TRangeRect &rect,
                                 const TCompactSheetCells &values)
{
    const TCommonWorkbookCellData &data = m_sheet->Cells().CommonCellData();
    TCompactSheetCells::Cursor next(values);
    // The cursor starts on the first stored cell; more turns false once the cells have run out.
    bool more = next.Next();
    WriteLines(stream, m_charset, fileType, rect, [&](int row, int column, QString &text) {
        // Cells come in the order the lines are written: the next one is the only one to look at.
        while (more && (next.Row() < row || (next.Row() == row && next.Column() < column)))
            more = next.Next();
        // When the cursor stands past the position, the cell is missing: at (3,1) with the cursor
        // on (3,4), columns 1 to 3 of row 3 give empty text.
        if (!more || next.Row() != row || next.Column() != column)
            return false;
        // The text is formatted from the cell's XF and the workbook's shared cell data; the cursor
        // then moves on, so each stored cell is read once.
        text = CellValueAsString(data, next.XF(), next.Value());
        more = next.Next();
        return true;
    });
}

// ---- the sheet's delimited-text exports ---------------------------------------------------

void TSheet::SaveAsTXT(const QString &fileName, TTXTFileType fileType)
{
    // Without a used rectangle nothing is written and no file is created.
    TRangeRect rect;
    if (GetUsedRect(rect))
        SaveRectAsTXT(fileName, fileType, rect);
}

void TSheet::SaveToStreamAsTXT(QIODevice &stream, TTXTFileType fileType)
{
    TRangeRect rect;
    if (GetUsedRect(rect))
        SaveRectToStreamAsTXT(stream, fileType, rect);
}

void TSheet::SaveRectAsTXT(const QString &fileName, TTXTFileType fileType, const TRangeRect &rect)
{
    TXLSWriterTXT(this).Save(fileName, fileType, rect);
}

void TSheet::SaveRectToStreamAsTXT(QIODevice &stream, TTXTFileType fileType, const TRangeRect &rect)
{
    TXLSWriterTXT(this).SaveToStream(stream, fileType, rect);
}
