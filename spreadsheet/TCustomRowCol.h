#pragma once

// The rows and columns of a sheet: sizes, hidden flags, outline levels, and a format
// that the row's or column's cells follow, and the cells, rows and columns of one
// sheet together.

#include "TCell.h"

class TCustomRowCols;

/// A row or a column. A format set on it is set on its stored cells too (but for
/// Merged and Locked), and new cells take it over.
class TCustomRowCol : public TCustomXLSItem
{
public:
    quint16 Index() const { return m_index; }
    /// 0..7.
    quint8 OutlineLevel() const { return m_outlineLevel; }
    /// Whether size, hidden flag or outline level were ever changed.
    bool Changed() const { return m_changed; }
    /// Whether the size was set explicitly (a row then has a custom height).
    bool SizeChanged() const { return m_sizeChanged; }
    bool Hidden() const { return m_hidden; }
    void SetHidden(bool value);
    void IncOutlineLevel();
    void DecOutlineLevel();

protected:
    TCustomRowCol(TCustomRowCols *owner, quint16 index);

    void PropagateFormatChange(const TFormatChange &change) override;
    /// Whether the cell lies in this row or column.
    virtual bool HoldsCell(const TCell &cell) const = 0;
    /// The size (a row's points, a column's characters) of a number of pixels, and back.
    virtual double SizeOfPixels(double pixels) const = 0;
    virtual double PixelsOfSize(double size) const = 0;
    /// The default size in pixels.
    virtual int DefaultSizePx() const = 0;

    double Size() const { return m_size; }
    int SizePx() const { return m_sizePx; }
    /// When it differs: sets the size in both units (pixels rounded), marks it
    /// changed and stores the item.
    void SetSize(double size);
    void SetSizePx(int sizePx);
    /// The default size, visible, the default format; flags and level untouched.
    void SetDefaultSize();
    /// The source's size, hidden flag and format; stores the item.
    void AssignSizeFrom(const TCustomRowCol &source);
    void SetSizeChanged(bool value) { m_sizeChanged = value; }

private:
    friend class TCustomRowCols;
    void Changing();
    void ChangeSize(double size, int sizePx);

    double m_size = 0; // a row's points, a column's characters
    qint32 m_sizePx = 0;
    quint16 m_index;
    char m_key[2]; // the index as the collection finds it
    quint8 m_outlineLevel = 0;
    bool m_hidden = false;
    bool m_changed = false;
    bool m_sizeChanged = false;
};

class TRows;
class TColumns;

class TRow : public TCustomRowCol
{
public:
    /// A temporary row of the default height and format.
    TRow(TRows *owner, quint16 index);

    /// Points.
    double Height() const { return Size(); }
    void SetHeight(double value) { SetSize(value); }
    int HeightPx() const { return SizePx(); }
    void SetHeightPx(int value) { SetSizePx(value); }
    /// 0 while hidden.
    double VisibleHeight() const { return Hidden() ? 0 : Size(); }
    int VisibleHeightPx() const { return Hidden() ? 0 : SizePx(); }
    /// Lets the row take its height from its cells (no custom height is written).
    void AutoFit() { SetSizeChanged(false); }
    /// Resets the row (it stays stored) and removes its cells.
    void Clear();
    /// The default height, visible, the default format.
    void SetDefaults() { SetDefaultSize(); }
    /// Takes the source's height, hidden flag and format and stores the row; the
    /// outline level stays.
    void AssignFrom(const TRow &source) { AssignSizeFrom(source); }

protected:
    bool HoldsCell(const TCell &cell) const override { return cell.Row() == Index(); }
    double SizeOfPixels(double pixels) const override;
    double PixelsOfSize(double size) const override;
    int DefaultSizePx() const override;
};

class TColumn : public TCustomRowCol
{
public:
    /// A temporary column of the default width and format.
    TColumn(TColumns *owner, quint16 index);

    /// Characters.
    double Width() const { return Size(); }
    void SetWidth(double value) { SetSize(value); }
    int WidthPx() const { return SizePx(); }
    void SetWidthPx(int value) { SetSizePx(value); }
    double VisibleWidth() const { return Hidden() ? 0 : Size(); }
    int VisibleWidthPx() const { return Hidden() ? 0 : SizePx(); }
    /// Resets the column (it stays stored) and removes its cells.
    void Clear();
    void SetDefaults() { SetDefaultSize(); }
    void AssignFrom(const TColumn &source) { AssignSizeFrom(source); }

protected:
    bool HoldsCell(const TCell &cell) const override { return cell.Col() == Index(); }
    double SizeOfPixels(double pixels) const override;
    double PixelsOfSize(double size) const override;
    int DefaultSizePx() const override;
};

/// The rows or the columns of a sheet, found by index.
class TCustomRowCols : public TCustomXLSItems
{
public:
    /// The key of an index: its low byte, then its high byte.
    static QByteArray IndexKey(quint16 index);
    QByteArray ItemKey(const TCustomXLSItem &item) const override;
    /// Whether a row or column is stored at index.
    bool Exists(quint16 index) { return FindByKey(IndexKey(index)) != nullptr; }
    /// Removes and frees a stored item; the temporary item is left alone.
    void RemoveItem(TCustomRowCol &item) { RemoveStored(item); }

protected:
    using TCustomXLSItems::TCustomXLSItems;
    /// Moves (move) or copies the items first..last with their cells to start at dest
    /// (counted in 32 bits: what lands past the last row or column is dropped); a move
    /// takes the sheet's ranges along.
    void MoveCopyRowCols(int first, int last, int dest, bool move);
};

class TRows : public TCustomRowCols
{
public:
    TRows(TSheetItemsOwner *sheet, PCommonWorkbookCellData commonCellData);

    /// The stored row at index, else a new temporary row.
    TRow &Items(quint16 index);
    /// The stored row at index; nullptr when none.
    TRow *FindItem(quint16 index) { return static_cast<TRow *>(FindByKey(IndexKey(index))); }
    TRow &ItemByIndex(qsizetype index) const { return static_cast<TRow &>(TCustomXLSItems::ItemByIndex(index)); }
    /// Resets the stored rows top..bottom (they stay stored, outline levels kept) and
    /// removes their cells.
    void ClearRows(quint16 topRow, quint16 bottomRow);

    /// Rows topRow..bottomRow with their cells to start at destTopRow; rows pushed past
    /// row 65535 are dropped.
    void MoveRows(quint16 topRow, quint16 bottomRow, quint16 destTopRow);
    void CopyRows(quint16 topRow, quint16 bottomRow, quint16 destTopRow);
    /// Moves the rows below rowAfter down by count; nothing after row 65535.
    void InsertRows(quint16 rowAfter, quint16 count);
    /// Clears the rows, then moves the rows below them up.
    void DeleteRows(quint16 topRow, quint16 bottomRow);
};

class TColumns : public TCustomRowCols
{
public:
    TColumns(TSheetItemsOwner *sheet, PCommonWorkbookCellData commonCellData);

    /// The stored column at index, else a new temporary column.
    TColumn &Items(quint16 index);
    TColumn *FindItem(quint16 index) { return static_cast<TColumn *>(FindByKey(IndexKey(index))); }
    TColumn &ItemByIndex(qsizetype index) const { return static_cast<TColumn &>(TCustomXLSItems::ItemByIndex(index)); }
    /// Resets the stored columns left..right and removes their cells.
    void ClearColumns(quint16 leftColumn, quint16 rightColumn);

    /// The same as the row operations, for columns 0..255.
    void MoveColumns(quint16 leftColumn, quint16 rightColumn, quint16 destLeftColumn);
    void CopyColumns(quint16 leftColumn, quint16 rightColumn, quint16 destLeftColumn);
    void InsertColumns(quint16 columnAfter, quint16 count);
    void DeleteColumns(quint16 leftColumn, quint16 rightColumn);

    /// Sets each of the columns left..right that has stored cells in rows top..bottom
    /// to the width of its widest cell text (drawn with the cell's font, rotation and
    /// runs), at most maxWidthPx. Wrapped cells wider than their column and merged
    /// cells do not count; columns without a measured cell keep their width.
    void AutoFit(quint16 leftColumn, quint16 rightColumn, qint32 topRow, qint32 bottomRow, quint16 maxWidthPx);
    void AutoFit(quint16 leftColumn, quint16 rightColumn, quint16 maxWidthPx);
    /// Rows 0..65535, at most 10000 pixels.
    void AutoFit(quint16 leftColumn, quint16 rightColumn);
    /// Every column.
    void AutoFit();
};

/// The cells, rows and columns of one sheet, each collection knowing the others.
class TSheetItems : public TSheetItemsOwner
{
public:
    explicit TSheetItems(PCommonWorkbookCellData commonCellData);
    TSheetItems(const TSheetItems &) = delete;
    TSheetItems &operator=(const TSheetItems &) = delete;

    TCells &Cells() override { return m_cells; }
    TRows &Rows() override { return m_rows; }
    TColumns &Columns() override { return m_columns; }

private:
    TCells m_cells;
    TRows m_rows;
    TColumns m_columns;
};
