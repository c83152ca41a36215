// What the workbook reader does after the last record: names, formulas and the
// drawings' pictures and comments.

#include "TXLSReader.h"
#include "TXLSReaderRecords.h"

#include "TCellComment.h"
#include "TMSOData.h"
#include "TPtgParser.h"
#include "TWorkbook.h"
#include "XLSMetrics.h"
#include "XLSRecords.h"

#include <QtEndian>

#include <algorithm>
#include <new>
#include <vector>

using namespace xlsreader;

namespace {

// Pixel positions of the starts of rows and columns of one sheet, for placing shapes.
struct SheetGrid
{
    // RowStart[r] is the pixel distance from the top of the sheet to the top of row r, so entry
    // 65536 is the bottom edge of the last row and every row 0..65535 has both RowStart[r] and
    // RowStart[r + 1].
    std::vector<qint64> RowStart;    // 65537 entries
    // The same running sums for the 256 columns; entry 256 is the right edge of the last column.
    std::vector<qint64> ColumnStart; // 257 entries

    // PlaceDrawings builds at most one grid per sheet and only for a sheet that has a shape.
    // Building always walks all 65536 rows and 256 columns, however few of them the sheet stores.
    explicit SheetGrid(TSheet &sheet)
        : RowStart(65537, 0), ColumnStart(257, 0)
    {
        // A row or column the sheet does not store is measured as a row or column made with index
        // 0 of the same collection, so the sheet's defaults apply and nothing is added to the
        // sheet. The same applies to the default column below.
        const TRow defaultRow(&sheet.Rows(), 0);
        for (int r = 0; r < 65536; ++r) {
            const TRow *row = sheet.Rows().FindItem(quint16(r));
            // Example: if every row measures 20 px, RowStart[3] is 60 and RowPx(2) is 60 - 40 =
            // 20.
            RowStart[r + 1] = RowStart[r] + (row ? row->VisibleHeightPx() : defaultRow.VisibleHeightPx());
        }
        const TColumn defaultColumn(&sheet.Columns(), 0);
        for (int c = 0; c < 256; ++c) {
            const TColumn *column = sheet.Columns().FindItem(quint16(c));
            ColumnStart[c + 1] = ColumnStart[c] + (column ? column->VisibleWidthPx() : defaultColumn.VisibleWidthPx());
        }
    }

    // Width or height of one cell, as the difference of neighbouring running sums. The index must
    // lie in 0..65535 for rows and 0..255 for columns, which ClampAnchor ensures before Place is
    // called.
    qint32 RowPx(int row) const { return qint32(RowStart[row + 1] - RowStart[row]); }
    qint32 ColumnPx(int column) const { return qint32(ColumnStart[column + 1] - ColumnStart[column]); }

    /// Offset, width and height in pixels of an anchor whose cells are valid.
    void Place(const TMSOClientAnchor &a, qint32 &left, qint32 &top, qint32 &width, qint32 &height) const
    {
        // The start offsets are turned into pixels from the anchor's fraction and the pixel size
        // of the start cell itself, so the same fraction gives more pixels in a wider cell.
        left = ColumnAdditionToPx(a.ColumnFromAddition, ColumnPx(a.ColumnFrom));
        top = RowAdditionToPx(a.RowFromAddition, RowPx(a.RowFrom));
        // These are the pixels of the whole cells from the start cell up to, but not including,
        // the end cell. The value is zero when the end cell is not past the start cell.
        const qint64 columnsBetween = a.ColumnTo > a.ColumnFrom ? ColumnStart[a.ColumnTo] - ColumnStart[a.ColumnFrom] : 0;
        const qint64 rowsBetween = a.RowTo > a.RowFrom ? RowStart[a.RowTo] - RowStart[a.RowFrom] : 0;
        // Width is the offset inside the end cell, minus the offset inside the start cell, plus
        // the cells between. Example: columns of 64 px, from column 1 at 16 px to column 3 at 32
        // px: 32 - 16 + 128 = 144.
        const qint64 w = ColumnAdditionToPx(a.ColumnToAddition, ColumnPx(a.ColumnTo)) - left + columnsBetween;
        const qint64 h = RowAdditionToPx(a.RowToAddition, RowPx(a.RowTo)) - top + rowsBetween;
        // A width or height of zero or below (an end before the start) becomes 1. Sizes above
        // 65535 are cut to 65535, so the quint16 casts of the comment size in PlaceDrawings never
        // wrap.
        width = qint32(std::clamp<qint64>(w, 1, 65535));
        height = qint32(std::clamp<qint64>(h, 1, 65535));
    }
};

// Brings an anchor's cells and offsets into their ranges: Excel itself writes offsets
// beyond a cell's 1024 (columns) or 256 (rows) parts, and a shape placed a little
// off is better than a comment lost with its text.
void ClampAnchor(TMSOClientAnchor &a)
{
    // Rows are kept to 0..65535 and columns to 0..255, so that SheetGrid can read its vectors at
    // cell and cell + 1 without passing their end.
    for (qint32 *row : {&a.RowFrom, &a.RowTo})
        *row = std::clamp(*row, 0, 65535);
    for (qint32 *column : {&a.ColumnFrom, &a.ColumnTo})
        *column = std::clamp(*column, 0, 255);
    // Column fractions count 1024 parts of a cell and row fractions 256. A larger value becomes
    // the full cell, which places the offset at the cell's far edge.
    for (qint32 *fraction : {&a.ColumnFromAddition, &a.ColumnToAddition})
        *fraction = std::clamp(*fraction, 0, 1024);
    for (qint32 *fraction : {&a.RowFromAddition, &a.RowToAddition})
        *fraction = std::clamp(*fraction, 0, 256);
}

} // namespace

// --- after the records ----------------------------------------------------------------

void TXLSReader::ResolveNames()
{
    // The names stay in the link table as the file listed them (formulas and other
    // names count them by position); the writer finds them again for the ranges,
    // print areas and print titles made from them here.
    TXLSLinkDocument *local = m_workbook.LinkTable().LocalDocument();
    // Names are only read here, never removed or reordered, so their positions in the link table
    // stay those of the file.
    for (qsizetype i = 0; i < local->NamesCount(); ++i) {
        const TXLSLinkName &name = *local->Names(i);
        // A name whose sheet index is past the workbook's sheets, or whose area has no rectangle,
        // stays only in the link table and makes nothing on a sheet.
        const bool onSheet = name.SheetIndex() < m_workbook.Sheets().Count();
        if (!onSheet || name.Area().RectsCount() == 0)
            continue;
        TSheet &sheet = m_workbook.Sheets().Items(name.SheetIndex());
        switch (name.BuiltInName()) {
        // The name's rectangles are added to whatever print area the sheet already has.
        case binPrintArea:
            sheet.PageSetup().PrintArea().AddRangeRects(name.Area());
            break;
        case binPrintTitles:
            // rows to repeat span every column, columns to repeat every row; either
            // may come alone
            for (qsizetype r = 0; r < name.Area().RectsCount(); ++r) {
                const TRangeRect rect = name.Area().Rects(r);
                // A rectangle over all 256 columns gives the title rows, and one over all 65536
                // rows gives the title columns. A rectangle that is both is taken as rows, and any
                // other shape is ignored. With several rectangles of one kind, the last one wins.
                if (rect.ColumnFrom == 0 && rect.ColumnTo == 255) {
                    sheet.PageSetup().SetPrintRowsOnEachPageFrom(rect.RowFrom);
                    sheet.PageSetup().SetPrintRowsOnEachPageTo(rect.RowTo);
                } else if (rect.RowFrom == 0 && rect.RowTo == 65535) {
                    sheet.PageSetup().SetPrintColumnsOnEachPageFrom(rect.ColumnFrom);
                    sheet.PageSetup().SetPrintColumnsOnEachPageTo(rect.ColumnTo);
                }
            }
            break;
        // Only user names become sheet ranges, keeping the name text as read. Every other built-in
        // kind is left in the link table alone.
        case binNoName: {
            TRange &range = sheet.Ranges().Add();
            range.AddRangeRects(name.Area());
            range.SetNameAsRead(name.Name());
            break;
        }
        default:
            break;
        }
    }
}

// Attaches a SHRFMLA body (shared) or an ARRAY body to the FORMULA record read last, found through
// m_lastFormulaKey, which ReadFormula sets. The body is dropped when there is no current sheet or
// no entry under that key. WriteCells writes these bodies right after the FORMULA record of a
// formula written as read.
void TXLSReader::KeepWithLastFormula(const QByteArray &body, bool shared)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    auto found = sheet->FileFormulas().find(m_lastFormulaKey);
    if (found == sheet->FileFormulas().end())
        return;
    (shared ? found->Shared : found->Array) = body;
}

// Runs after the last record. ReadFormula left in each cell's formula the decimal index of its
// bytes in m_formulas; here each index is parsed into expression text, and on success that text
// replaces the index.
void TXLSReader::DecodeFormulas()
{
    TSheets &sheets = m_workbook.Sheets();
    for (qsizetype s = 0; s < sheets.Count(); ++s) {
        TSheet &sheet = sheets.Items(s);
        TCells &cells = sheet.Cells();
        for (qsizetype i = 0; i < cells.Count(); ++i) {
            TCell &cell = cells.ItemByIndex(i);
            const QString stored = cell.Formula();
            if (stored.isEmpty())
                continue;
            bool known = false;
            // A formula string that is not a number, or whose index is out of range, is treated
            // like a parse failure.
            const qsizetype index = stored.toLongLong(&known);
            int result = -1;
            if (known && index >= 0 && index < m_formulas.size()) {
                const QByteArray &entry = m_formulas[index];
                // Each entry is two option bytes, then the token length word, then the tokens and
                // any array constants, as ReadFormula appended them. Only the length bytes from
                // offset 4 are given to the parser.
                const quint16 options = qFromLittleEndian<quint16>(entry.constData());
                const quint16 length = qFromLittleEndian<quint16>(entry.constData() + 2);
                try {
                    // The parser reports success with 0. Any std::exception it throws is turned
                    // into a failure, so one formula reaches the fallback below instead of ending
                    // the read.
                    result = m_ptgParser->Parse(quint16(s), cell.Row(), quint8(cell.Col()), options,
                                                entry.mid(4, length));
                } catch (const std::exception &) {
                    result = -1;
                }
            }
            // The decoded text, or an empty one on failure, is stored in the sheet's FileFormulas
            // entry. The writer compares it with the cell's formula at save time to decide whether
            // the bytes read can be written back unchanged.
            const QString text = result == 0 ? m_ptgParser->Expression() : QString();
            const quint32 key = TSheet::FileFormulaKey(cell.Row(), cell.Col());
            if (auto found = sheet.FileFormulas().find(key); found != sheet.FileFormulas().end())
                found->Text = text;
            if (result == 0) {
                cell.SetFormula(text);
                continue;
            }
            // With this option the whole read stops at the first formula that cannot be decoded.
            if (m_options.RaiseErrorOnReadUnknownFormula)
                throw EXLSError(EXLS_UNKNOWNFORMULA);
            // The parsed bytes stay with the sheet and are written back as they were.
            cell.SetFormula(QString());
            // The cell is named as letters plus the 1-based row, e.g. row 0, column 2 gives C1.
            m_log.append(QStringLiteral("The formula of %1!%2 could not be decoded; it is kept as it was read.")
                             .arg(sheet.Name(), ColumnIndexToLetters(cell.Col()) + QString::number(cell.Row() + 1)));
        }
    }
}

void TXLSReader::PlaceDrawings()
{
    // Shapes that DeleteUnconfirmedShapes removes are neither placed nor logged.
    m_msoData->DeleteUnconfirmedShapes();
    TSheets &sheets = m_workbook.Sheets();
    // One empty slot per sheet. gridOf fills a slot on first use, so a sheet without shapes never
    // pays for the row walk.
    std::vector<std::unique_ptr<SheetGrid>> grids(size_t(sheets.Count()));
    auto gridOf = [&](qint32 sheetIndex) -> const SheetGrid & {
        auto &grid = grids[size_t(sheetIndex)];
        if (!grid)
            grid = std::make_unique<SheetGrid>(sheets.Items(sheetIndex));
        return *grid;
    };
    // A shape that does not hold together is left out with a note; the others stay.
    auto leaveOut = [this, &sheets](const TMSOShape &shape) {
        // When the shape's sheet index names no sheet, the log gives the index plus one instead of
        // a sheet name.
        const QString sheetName = shape.SheetIndex >= 0 && shape.SheetIndex < sheets.Count()
                                      ? sheets.Items(shape.SheetIndex).Name()
                                      : QString::number(shape.SheetIndex + 1);
        // Any shape that is not a picture is reported as a comment.
        m_log.append(QStringLiteral("A %1 of the sheet \"%2\" was left out: its drawing data do not hold together.")
                         .arg(dynamic_cast<const TMSOShapeImage *>(&shape) ? QStringLiteral("picture")
                                                                            : QStringLiteral("comment"),
                              sheetName));
    };
    for (qint32 i = 0; i < m_msoData->ShapesCount(); ++i) {
        TMSOShape &shape = m_msoData->Shapes(i);
        // This check must come before gridOf, which indexes grids by the sheet index without
        // checking it.
        if (shape.SheetIndex < 0 || shape.SheetIndex >= sheets.Count()) {
            leaveOut(shape);
            continue;
        }
        // ClampAnchor must run before Place, because Place indexes the grid with the anchor's
        // cells. The clamped anchor is also what the image is attached to.
        ClampAnchor(shape.Anchor);
        TSheet &sheet = sheets.Items(shape.SheetIndex);
        qint32 left, top, width, height;
        gridOf(shape.SheetIndex).Place(shape.Anchor, left, top, width, height);
        if (auto *image = dynamic_cast<TMSOShapeImage *>(&shape)) {
            // BLIPID counts from 1 into the BLIP list: 0, or a value past the count, leaves the
            // picture out.
            if (image->BLIPID < 1 || image->BLIPID > m_msoData->BLIPCount()) {
                leaveOut(shape);
                continue;
            }
            TEasyStream data(m_msoData->BLIPs(image->BLIPID - 1).ImageData().Data());
            // The whole BLIP data is given as the picture, anchored at the start cell, with the
            // pixel offsets and the size that Place worked out.
            sheet.Images().AddStretchFromStreamPx(data, 0, data.Size(), shape.Anchor.ColumnFrom, shape.Anchor.RowFrom,
                                                  left, top, width, height);
        } else if (auto *comment = dynamic_cast<TMSOShapeComment *>(&shape)) {
            // The cell the comment is linked to decides which cell it belongs to, not the cell of
            // its box. That cell must lie within 65536 rows and 256 columns.
            if (comment->LinkedToRow < 0 || comment->LinkedToRow > 65535 || comment->LinkedToColumn < 0
                || comment->LinkedToColumn > 255) {
                leaveOut(shape);
                continue;
            }
            TCellComment &target =
                sheet.CellComments().Items(quint16(comment->LinkedToRow), quint16(comment->LinkedToColumn));
            target.SetText(comment->Text);
            target.SetAuthor(comment->Author);
            // The box size from Place always fits quint16, because Place keeps it to 1..65535.
            target.SetWidthPx(quint16(width));
            target.SetHeightPx(quint16(height));
            // TXO runs are 8 bytes each. Each run reaches to the next run's first character, and a
            // last run with no closing run after it reaches to the text length plus one.
            // RunsToRichFormat drops runs with font 0 and moves file font numbers above 3 down by
            // one.
            const QString richFormat =
                RunsToRichFormat(comment->RichFormat, 8, int(comment->Text.size()) + 1, m_workbook);
            // An empty result leaves any rich format the comment already had untouched.
            if (!richFormat.isEmpty())
                target.SetRichFormat(richFormat);
        }
    }
}
