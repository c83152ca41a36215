#pragma once

// Cells and rectangles of cells in A1 notation, their lists, and how rectangles follow
// rows and columns that move.

#include <QList>
#include <QString>

/// A cell: 0-based row and column; RelativeFlags bit 0 is set when the column was
/// written with "$", bit 1 when the row was.
struct TCellCoord
{
    quint16 Row = 0;
    quint8 Column = 0;
    quint8 RelativeFlags = 0;
};

/// A rectangle of cells; RelativeFlags bits 0 and 1 describe the first corner as in
/// TCellCoord, bits 2 and 3 the second.
struct TRangeRect
{
    quint16 RowFrom = 0;
    quint16 RowTo = 0;
    quint8 ColumnFrom = 0;
    quint8 ColumnTo = 0;
    quint8 RelativeFlags = 0;

    friend bool operator==(const TRangeRect &, const TRangeRect &) = default;
};

/// Cells in insertion order (a sheet's page breaks).
class TCellCoords
{
public:
    /// Appends a cell with RelativeFlags 0.
    void Add(quint16 row, quint8 column);
    /// Removes the cell at index; EListError outside the list.
    void Remove(qsizetype index);
    /// Appends copies of all cells of other.
    void AddCellCoords(const TCellCoords &other);
    qsizetype ItemsCount() const { return m_items.size(); }
    /// The cell at index; EListError outside the list.
    const TCellCoord &Items(qsizetype index) const;

private:
    QList<TCellCoord> m_items;
};

/// Rectangles in insertion order: the base of named and merged ranges, page breaks
/// and the areas of validations.
class TRangeRects
{
public:
    virtual ~TRangeRects() = default;

    /// Appends a rectangle with RelativeFlags 0; the corners are stored as given.
    void AddRect(quint16 rowFrom, quint16 rowTo, quint8 columnFrom, quint8 columnTo);
    /// Appends a copy of rect, flags included.
    void AddRectRec(const TRangeRect &rect) { m_rects.append(rect); }
    /// Appends copies of all rectangles of other.
    void AddRangeRects(const TRangeRects &other) { m_rects.append(other.m_rects); }
    /// Changes the corners of the rectangle at index, keeping its flags; EListError
    /// outside the list.
    void SetRect(qsizetype index, quint16 rowFrom, quint16 rowTo, quint8 columnFrom, quint8 columnTo);
    /// Removes the rectangle at index; an index outside the list is ignored.
    void DeleteRect(qsizetype index);
    /// The last rectangle that holds the cell; false when none does.
    bool FindRectContainingCellCoord(int row, int column, TRangeRect &rect) const;
    /// Follows a block of cells copied or moved from rows topRow..bottomRow and
    /// columns leftColumn..rightColumn to destTopRow, destLeftColumn: every rectangle
    /// wholly inside the block is shifted with it. Moving replaces each such rectangle
    /// (deleting one that falls off the sheet); copying appends the shifted copies.
    void InternalShift(int topRow, int bottomRow, int leftColumn, int rightColumn, int destTopRow,
                       int destLeftColumn, bool moveCells);
    qsizetype RectsCount() const { return m_rects.size(); }
    /// A copy of the rectangle at index; EListError outside the list.
    TRangeRect Rects(qsizetype index) const;

private:
    QList<TRangeRect> m_rects;
};

/// Reads column letters (A is 0, IV 255, any case); false for an empty text, a
/// character other than a letter A..Z, or a column past IV.
bool ColumnLettersToIndex(const QString &letters, int &index);
/// The letters of a 0-based column (A for 0, IV for 255); empty for a negative one.
QString ColumnIndexToLetters(int index);
/// Reads a cell such as b3 or $B$3; false for anything else, a column past IV and
/// a row outside 1..65536.
bool ParseCellRef(const QString &text, TCellCoord &cell);
/// Reads a cell or two cells joined by ":"; the corners are kept as written.
bool ParseAreaRef(const QString &text, TRangeRect &rect);
/// Reads areas joined by the library's list separator; on success rects holds them
/// (flags 0) in place of its own, on failure it is left as it is.
bool ParseAreaList(const QString &text, TRangeRects &rects);
/// The areas of an A1 list; EXLSError EXLS_BADROWCOL when a piece is no area.
TRangeRects AreaListFromA1(const QString &text);

/// Makes every rectangle follow rows firstRow..lastRow moved to destRow: rectangles
/// inside the moved rows move with them, others are cut or dropped where the moved
/// rows land.
void MoveRectRows(TRangeRects &rects, quint16 firstRow, quint16 lastRow, quint16 destRow);
/// The same for columns firstColumn..lastColumn moved to destColumn.
void MoveRectColumns(TRangeRects &rects, quint8 firstColumn, quint8 lastColumn, quint8 destColumn);
