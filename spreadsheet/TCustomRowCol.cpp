/*
 * Implements a sheet's rows and columns, each holding its size in two units (a row's points or a
 * column's characters, plus pixels), a hidden flag and an outline level. Every change calls
 * ItemChanged, which the header says stores the item in its collection. Collections find items by
 * a two-byte index key, and Items hands back either the stored item or a temporary one. Clearing
 * resets stored items and removes cells through the sheet's cell collection, and column AutoFit
 * measures cell text to set widths.
 */
#include "TCustomRowCol.h"

#include "XLSMetrics.h"
#include "XLSRichText.h"

#include <array>

// ---- TCustomRowCol ---------------------------------------------------------------------

TCustomRowCol::TCustomRowCol(TCustomRowCols *owner, quint16 index)
    : TCustomXLSItem(owner), m_index(index), m_key{char(index & 0xFF), char(index >> 8)}
{
}

void TCustomRowCol::Changing()
{
    m_changed = true;
}

void TCustomRowCol::SetHidden(bool value)
{
    // An unchanged value returns early, so a temporary item is neither marked changed nor stored.
    if (value == m_hidden)
        return;
    m_hidden = value;
    Changing();
    ItemChanged();
}

void TCustomRowCol::IncOutlineLevel()
{
    // Outline levels stop at 7; a call at the top leaves the item untouched.
    if (m_outlineLevel >= 7)
        return;
    ++m_outlineLevel;
    Changing();
    ItemChanged();
}

void TCustomRowCol::DecOutlineLevel()
{
    // At level 0 nothing changes and nothing is stored.
    if (m_outlineLevel == 0)
        return;
    --m_outlineLevel;
    Changing();
    ItemChanged();
}

void TCustomRowCol::PropagateFormatChange(const TFormatChange &change)
{
    // Scans every stored cell of the sheet rather than looking cells up, so the cost grows with
    // the sheet's cell count.
    TCells &cells = Owner().Sheet().Cells();
    for (qsizetype i = 0; i < cells.Count(); ++i) {
        TCell &cell = cells.ItemByIndex(i);
        if (HoldsCell(cell))
            change(cell);
    }
}

void TCustomRowCol::ChangeSize(double size, int sizePx)
{
    // Both units are set together so Size and SizePx agree; m_sizeChanged marks an explicit size.
    m_size = size;
    m_sizePx = sizePx;
    Changing();
    m_sizeChanged = true;
    ItemChanged();
}

void TCustomRowCol::SetSize(double size)
{
    // Only the size is compared; the pixel value is derived and rounded, so setting the current
    // size again does nothing.
    if (size != m_size)
        ChangeSize(size, int(XLSRound(PixelsOfSize(size))));
}

void TCustomRowCol::SetSizePx(int sizePx)
{
    // The stored size is the unrounded conversion of the given pixels.
    if (sizePx != m_sizePx)
        ChangeSize(SizeOfPixels(sizePx), sizePx);
}

void TCustomRowCol::SetDefaultSize()
{
    // Assigns fields directly, without Changing or ItemChanged, so a reset neither sets Changed
    // nor stores the item.
    m_sizePx = DefaultSizePx();
    m_size = SizeOfPixels(m_sizePx);
    m_hidden = false;
    SetXFIndexQuietly(qint32(CommonCellData().XFTable.DefaultIndex()));
}

void TCustomRowCol::AssignSizeFrom(const TCustomRowCol &source)
{
    // SetSize and SetHidden act only on differences, so the closing ItemChanged is what stores the
    // item when nothing differed.
    SetSize(source.m_size);
    SetHidden(source.m_hidden);
    SetXFIndexQuietly(source.XFTableIndex());
    ItemChanged();
}

// ---- TRow ------------------------------------------------------------------------------

TRow::TRow(TRows *owner, quint16 index)
    : TCustomRowCol(owner, index)
{
    SetDefaults();
}

void TRow::Clear()
{
    // Goes through the collection so the row's cells are removed as well as the row reset.
    static_cast<TRows &>(Owner()).ClearRows(Index(), Index());
}

double TRow::SizeOfPixels(double pixels) const
{
    return PixelsToPoints(pixels);
}

double TRow::PixelsOfSize(double size) const
{
    return PointsToPixels(size);
}

int TRow::DefaultSizePx() const
{
    return XLSScreenMetrics().DefaultRowHeightPx;
}

// ---- TColumn ---------------------------------------------------------------------------

TColumn::TColumn(TColumns *owner, quint16 index)
    : TCustomRowCol(owner, index)
{
    SetDefaults();
}

void TColumn::Clear()
{
    static_cast<TColumns &>(Owner()).ClearColumns(Index(), Index());
}

double TColumn::SizeOfPixels(double pixels) const
{
    return PixelsToChars(pixels);
}

double TColumn::PixelsOfSize(double size) const
{
    return CharsToPixels(size);
}

int TColumn::DefaultSizePx() const
{
    return XLSScreenMetrics().DefaultColumnWidthPx;
}

// ---- collections -----------------------------------------------------------------------

QByteArray TCustomRowCols::IndexKey(quint16 index)
{
    // Low byte first: index 0x0102 gives bytes 0x02, 0x01. This must match m_key built in the
    // constructor, or FindByKey misses stored items.
    const char key[2] = {char(index & 0xFF), char(index >> 8)};
    return QByteArray(key, 2);
}

QByteArray TCustomRowCols::ItemKey(const TCustomXLSItem &item) const
{
    // fromRawData does not copy; the key points into the item's m_key and is valid only while the
    // item lives.
    return QByteArray::fromRawData(static_cast<const TCustomRowCol &>(item).m_key, 2);
}

TRows::TRows(TSheetItemsOwner *sheet, PCommonWorkbookCellData commonCellData)
    : TCustomRowCols(sheet, commonCellData)
{
}

TRow &TRows::Items(quint16 index)
{
    if (TRow *row = FindItem(index))
        return *row;
    return KeepTemporary(std::make_unique<TRow>(this, index));
}

void TRows::ClearRows(quint16 topRow, quint16 bottomRow)
{
    // Reversed bounds do nothing, cells included.
    if (bottomRow < topRow)
        return;
    for (qsizetype i = 0; i < Count(); ++i) {
        TRow &row = ItemByIndex(i);
        if (row.Index() >= topRow && row.Index() <= bottomRow)
            row.SetDefaults();
    }
    // Clears cells in all columns 0..255 of these rows, including rows with no stored row item.
    Sheet().Cells().ClearCellsRange(topRow, bottomRow, 0, 255);
}

TColumns::TColumns(TSheetItemsOwner *sheet, PCommonWorkbookCellData commonCellData)
    : TCustomRowCols(sheet, commonCellData)
{
}

TColumn &TColumns::Items(quint16 index)
{
    if (TColumn *column = FindItem(index))
        return *column;
    return KeepTemporary(std::make_unique<TColumn>(this, index));
}

void TColumns::ClearColumns(quint16 leftColumn, quint16 rightColumn)
{
    if (rightColumn < leftColumn)
        return;
    for (qsizetype i = 0; i < Count(); ++i) {
        TColumn &column = ItemByIndex(i);
        if (column.Index() >= leftColumn && column.Index() <= rightColumn)
            column.SetDefaults();
    }
    Sheet().Cells().ClearCellsRange(0, 65535, leftColumn, rightColumn);
}

void TColumns::AutoFit(quint16 leftColumn, quint16 rightColumn, qint32 topRow, qint32 bottomRow, quint16 maxWidthPx)
{
    // Cells in columns past 255 are skipped by the loop below.
    constexpr int columnCount = 256;
    std::array<int, columnCount> current{};
    std::array<int, columnCount> fitted{};
    for (int c = 0; c < columnCount; ++c) {
        const TColumn *column = FindItem(quint16(c));
        // Current widths are needed to decide whether a wrapped cell overflows its column.
        current[c] = column ? column->WidthPx() : XLSScreenMetrics().DefaultColumnWidthPx;
    }

    TCommonWorkbookCellData &data = CommonCellData();
    TCells &cells = Sheet().Cells();
    for (qsizetype i = 0; i < cells.Count(); ++i) {
        const TCell &cell = cells.ItemByIndex(i);
        if (cell.Col() < leftColumn || cell.Col() > rightColumn || cell.Col() >= columnCount || cell.Row() < topRow
            || cell.Row() > bottomRow)
            continue;
        int width = MeasureRichText(cell.ValueAsString(), cell.Rotation(), cell.RichFormat(), cell.FontTableIndex(),
                                    data.FontTable, data.Palette);
        // Example: a wrapped cell measuring 120 px in an 80 px column is ignored; in a 150 px
        // column it counts as 120, which can narrow the column.
        if ((cell.Wrap() && current[cell.Col()] < width) || cell.Merged())
            width = 0;
        if (width > 0)
            fitted[cell.Col()] = std::max(fitted[cell.Col()], std::min<int>(width, maxWidthPx));
    }
    for (int c = 0; c < columnCount; ++c)
        if (fitted[c] > 0)
            Items(quint16(c)).SetWidthPx(fitted[c]);
}

void TColumns::AutoFit(quint16 leftColumn, quint16 rightColumn, quint16 maxWidthPx)
{
    AutoFit(leftColumn, rightColumn, 0, 65535, maxWidthPx);
}

void TColumns::AutoFit(quint16 leftColumn, quint16 rightColumn)
{
    AutoFit(leftColumn, rightColumn, 0, 65535, 10000);
}

void TColumns::AutoFit()
{
    AutoFit(0, 255, 0, 65535, 10000);
}

// ---- TSheetItems -----------------------------------------------------------------------

TSheetItems::TSheetItems(PCommonWorkbookCellData commonCellData)
    : m_cells(this, commonCellData), m_rows(this, commonCellData), m_columns(this, commonCellData)
{
}
