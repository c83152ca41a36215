/*
 * Applies values, formats, merging and borders to the cells of one sheet's range rectangles, and
 * keeps that sheet's list of ranges. Most setters go through ForEachCell, which hands each cell
 * from the sheet's TCells to a lambda. The value, formula and hyperlink setters pass the merged
 * flag so that a merged range writes only one cell. The border methods walk the rectangles
 * themselves so they reach only edge cells, and the RGB variants first map a colour to a palette
 * index. TRanges holds each range through a unique_ptr, so a reference it returns still points to
 * the same range after later appends.
 */
#include "TRange.h"

#include "TWorkbook.h"
#include "XLSError.h"

TRange::TRange(TSheet *sheet)
    : m_sheet(sheet)
{
}

std::unique_ptr<TRange> TRange::CreateFromA1Ref(TSheet *sheet, const QString &rangeA1Ref)
{
    // AreaListFromA1 runs before the range leaves this function, so a bad reference throws while
    // the unique_ptr still owns the new range and frees it.
    auto range = std::make_unique<TRange>(sheet);
    range->AddRangeRects(AreaListFromA1(rangeA1Ref));
    return range;
}

void TRange::SetName(const QString &name)
{
    // A name with a space is refused before anything changes; names read from files go through
    // SetNameAsRead instead.
    if (name.contains(u' '))
        throw EXLSError::CreateFmt(EXLS_INVALIDNAME, name);
    if (name != m_name)
        m_name = name;
}

// Walks the rectangles in index order, rows top to bottom and columns left to right; an inverted
// rectangle simply gives no loop iterations. With firstOnly the walk ends after the first cell it
// reaches, so for rectangles B2:C3 then A1 only B2 is set.
void TRange::ForEachCell(const std::function<void(TCell &)> &set, bool firstOnly)
{
    TCells &cells = m_sheet->Cells();
    for (qsizetype i = 0; i < RectsCount(); ++i) {
        const TRangeRect rect = Rects(i);
        for (int row = rect.RowFrom; row <= rect.RowTo; ++row) {
            for (int column = rect.ColumnFrom; column <= rect.ColumnTo; ++column) {
                set(cells.Items(quint16(row), quint16(column)));
                if (firstOnly)
                    return;
            }
        }
    }
}

TXLColorIndex TRange::NearestColorIndex(TColor color) const
{
    // Both RGB border methods use the palette held in the sheet's common cell data to turn a
    // colour into an index.
    return m_sheet->Cells().CommonCellData().Palette.ColorToXLSColorIndex(color);
}

void TRange::SetValue(const QVariant &value)
{
    // m_merged is passed as firstOnly, so a merged range gets the value only in the top-left cell
    // of its first rectangle and its other cells keep what they had.
    ForEachCell([&](TCell &cell) { cell.SetValue(value); }, m_merged);
}

void TRange::SetFormula(const QString &formula)
{
    ForEachCell([&](TCell &cell) { cell.SetFormula(formula); }, m_merged);
}

void TRange::SetHyperlink(const QString &hyperlink)
{
    ForEachCell([&](TCell &cell) { cell.SetHyperlink(hyperlink); }, m_merged);
}

void TRange::SetHyperlinkType(TCellHyperlinkType type)
{
    ForEachCell([&](TCell &cell) { cell.SetHyperlinkType(type); }, m_merged);
}

// The formatting setters reach every cell, merged range or not.
#define RANGE_FORMAT_SETTER(Name, Type)                                       \
    void TRange::Set##Name(Type value)                                        \
    {                                                                         \
        ForEachCell([&](TCell &cell) { cell.Set##Name(value); });            \
    }

// Each line expands to a setter whose ForEachCell call has no firstOnly argument, so
// SetFontBold(true) on A1:B2 sets all four cells, even after MergeCells.
RANGE_FORMAT_SETTER(FillPatternBGColorIndex, TXLColorIndex)
RANGE_FORMAT_SETTER(FillPatternFGColorIndex, TXLColorIndex)
RANGE_FORMAT_SETTER(FillPatternBGColorRGB, TColor)
RANGE_FORMAT_SETTER(FillPatternFGColorRGB, TColor)
RANGE_FORMAT_SETTER(FillPattern, TXLPattern)
RANGE_FORMAT_SETTER(HAlign, TCellHAlignment)
RANGE_FORMAT_SETTER(VAlign, TCellVAlignment)
RANGE_FORMAT_SETTER(Wrap, bool)
RANGE_FORMAT_SETTER(Locked, bool)
RANGE_FORMAT_SETTER(Rotation, quint8)
RANGE_FORMAT_SETTER(Indent, quint8)
RANGE_FORMAT_SETTER(FormatStringIndex, qsizetype)
RANGE_FORMAT_SETTER(FontBold, bool)
RANGE_FORMAT_SETTER(FontItalic, bool)
RANGE_FORMAT_SETTER(FontUnderline, bool)
RANGE_FORMAT_SETTER(FontStrikeOut, bool)
RANGE_FORMAT_SETTER(FontUnderlineStyle, TXLFontUnderlineStyle)
RANGE_FORMAT_SETTER(FontSSStyle, TXLFontSSStyle)
RANGE_FORMAT_SETTER(FontName, const QString &)
RANGE_FORMAT_SETTER(FontColorIndex, TXLColorIndex)
RANGE_FORMAT_SETTER(FontColorRGB, TColor)
RANGE_FORMAT_SETTER(FontHeight, quint16)

#undef RANGE_FORMAT_SETTER

void TRange::Clear()
{
    TCells &cells = m_sheet->Cells();
    for (qsizetype i = 0; i < RectsCount(); ++i) {
        const TRangeRect rect = Rects(i);
        // Only rectangles whose row and column spans are both in order reach ClearCellsRange; the
        // cells are removed through TCells and are not visited one by one.
        if (rect.RowTo >= rect.RowFrom && rect.ColumnTo >= rect.ColumnFrom)
            cells.ClearCellsRange(rect.RowFrom, rect.RowTo, rect.ColumnFrom, rect.ColumnTo);
    }
}

void TRange::AssignFrom(const TRange &source)
{
    m_name = source.m_name;
    m_merged = source.m_merged;
    // The rectangles this range already holds are kept; only the name and the merged flag are
    // overwritten.
    AddRangeRects(source);
}

void TRange::MergeCells()
{
    // The flag is set first, and then every cell is marked, not only the first. The value setters
    // later read this flag to limit themselves to the first cell.
    m_merged = true;
    ForEachCell([](TCell &cell) { cell.SetMerged(true); });
}

void TRange::UnMergeCells()
{
    m_merged = false;
    ForEachCell([](TCell &cell) { cell.SetMerged(false); });
}

namespace {

void SetEdge(TCell &cell, TCellBorderIndex edge, TXLBorderStyle style, TXLColorIndex colorIndex)
{
    cell.SetBorderStyle(edge, style);
    cell.SetBorderColorIndex(edge, colorIndex);
}

} // namespace

// A cell on the border gets only the edges it lies on. For B2:D4, B2 gets top and left, C2 top
// only, C3 nothing and D4 bottom and right. A one-cell rectangle gets all four edges.
void TRange::BordersOutline(TXLColorIndex colorIndex, TXLBorderStyle style)
{
    TCells &cells = m_sheet->Cells();
    for (qsizetype i = 0; i < RectsCount(); ++i) {
        const TRangeRect rect = Rects(i);
        for (int row = rect.RowFrom; row <= rect.RowTo; ++row) {
            const bool top = row == rect.RowFrom;
            const bool bottom = row == rect.RowTo;
            for (int column = rect.ColumnFrom; column <= rect.ColumnTo; ++column) {
                const bool left = column == rect.ColumnFrom;
                const bool right = column == rect.ColumnTo;
                if (!top && !bottom && !left && !right)
                    continue; // inner cells get nothing
                TCell &cell = cells.Items(quint16(row), quint16(column));
                if (top)
                    SetEdge(cell, xlBorderTop, style, colorIndex);
                if (bottom)
                    SetEdge(cell, xlBorderBottom, style, colorIndex);
                if (left)
                    SetEdge(cell, xlBorderLeft, style, colorIndex);
                if (right)
                    SetEdge(cell, xlBorderRight, style, colorIndex);
            }
        }
    }
}

void TRange::BordersOutlineRGB(TColor color, TXLBorderStyle style)
{
    BordersOutline(NearestColorIndex(color), style);
}

void TRange::BordersEdge(TXLColorIndex colorIndex, TXLBorderStyle style, TCellBorderIndex edge)
{
    // xlBorderAll means the outline, so inner cells get no borders.
    if (edge == xlBorderAll) {
        BordersOutline(colorIndex, style);
        return;
    }
    TCells &cells = m_sheet->Cells();
    for (qsizetype i = 0; i < RectsCount(); ++i) {
        const TRangeRect rect = Rects(i);
        if (rect.RowTo < rect.RowFrom || rect.ColumnTo < rect.ColumnFrom)
            continue;
        // Left and right choose a single column to walk down. Any other edge walks a single row,
        // which is RowFrom only for xlBorderTop; xlBorderBottom on B2:D4 styles B4, C4 and D4.
        if (edge == xlBorderLeft || edge == xlBorderRight) {
            const int column = edge == xlBorderLeft ? rect.ColumnFrom : rect.ColumnTo;
            for (int row = rect.RowFrom; row <= rect.RowTo; ++row)
                SetEdge(cells.Items(quint16(row), quint16(column)), edge, style, colorIndex);
        } else {
            const int row = edge == xlBorderTop ? rect.RowFrom : rect.RowTo;
            for (int column = rect.ColumnFrom; column <= rect.ColumnTo; ++column)
                SetEdge(cells.Items(quint16(row), quint16(column)), edge, style, colorIndex);
        }
    }
}

void TRange::BordersEdgeRGB(TColor color, TXLBorderStyle style, TCellBorderIndex edge)
{
    BordersEdge(NearestColorIndex(color), style, edge);
}

// --- TRanges ------------------------------------------------------------------------------

TRange &TRanges::Add()
{
    // The new range has no rectangles until the caller adds some.
    m_items.push_back(std::make_unique<TRange>(m_sheet));
    return *m_items.back();
}

TRange &TRanges::AddFromA1Ref(const QString &rangeA1Ref)
{
    m_items.push_back(TRange::CreateFromA1Ref(m_sheet, rangeA1Ref));
    return *m_items.back();
}

TRange &TRanges::Items(qsizetype index) const
{
    CheckListIndex(index, RangesCount());
    return *m_items[size_t(index)];
}
