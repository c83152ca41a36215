/*
 * Moves and copies blocks of cells, rows and columns of a sheet and makes the sheet's ranges
 * follow. A row or column operation first carries the sizes of its row or column items, then hands
 * the same lines, full width or full height, to TCells::MoveCopyCells, and on a move shifts the
 * sheet's ranges last through FollowMovedLines. Inserting and deleting are moves of everything
 * past a point. Both copy loops follow chains of source items that land on other source items, so
 * content is read before it is overwritten.
 */
#include "XLSMoveCopy.h"

#include "TWorkbook.h"
#include "XLSError.h"

#include <unordered_set>
#include <vector>

namespace {

constexpr int LastRow = 65535;
constexpr int LastColumn = 255;

// The sheet whose cells, rows and columns these are; nullptr for collections that
// stand alone (they have no ranges to follow).
TSheet *SheetOf(TSheetItemsOwner &owner)
{
    return dynamic_cast<TSheet *>(&owner);
}

// Lines first..last land past the end: what starts in them goes, what reaches into
// them is cut at the end.
void PushOutLines(TRangeRects &rects, bool rows, int first, int last, int lastLine)
{
    // Walked backwards so DeleteRect does not shift rectangles still to be visited.
    for (qsizetype i = rects.RectsCount() - 1; i >= 0; --i) {
        const TRangeRect rect = rects.Rects(i);
        const int from = rows ? rect.RowFrom : rect.ColumnFrom;
        const int to = rows ? rect.RowTo : rect.ColumnTo;
        // A rectangle starting in the pushed-out lines is deleted; one only ending in them is
        // clipped: with rows 60000..65535 pushed out, rows 59000..61000 become 59000..65535.
        if (from >= first && from <= last) {
            rects.DeleteRect(i);
        } else if (to >= first && to <= last) {
            if (rows)
                rects.SetRect(i, rect.RowFrom, quint16(lastLine), rect.ColumnFrom, rect.ColumnTo);
            else
                rects.SetRect(i, rect.RowFrom, rect.RowTo, rect.ColumnFrom, quint8(lastLine));
        }
    }
}

} // namespace

void FollowMovedRows(TRangeRects &rects, int first, int last, int dest)
{
    // A destination past the last line cannot be passed as quint16, so the lines are treated as
    // pushed off the sheet.
    if (dest > LastRow)
        PushOutLines(rects, true, first, last, LastRow);
    else
        MoveRectRows(rects, quint16(first), quint16(last), quint16(dest));
}

void FollowMovedColumns(TRangeRects &rects, int first, int last, int dest)
{
    if (dest > LastColumn)
        PushOutLines(rects, false, first, last, LastColumn);
    else
        MoveRectColumns(rects, quint8(first), quint8(last), quint8(dest));
}

void FollowMovedLines(TSheet &sheet, bool rows, int first, int last, int dest)
{
    TRanges &ranges = sheet.Ranges();
    // Unmerge everything before merging anything again: a range merged where it lands
    // must not lose its flags to another range unmerged at its old place afterwards.
    std::vector<TRange *> merged;
    for (qsizetype i = 0; i < ranges.RangesCount(); ++i) {
        TRange &range = ranges.Items(i);
        if (range.Merged()) {
            range.UnMergeCells();
            merged.push_back(&range);
        }
    }
    // Ranges are shifted only between the two passes, with no range merged.
    for (qsizetype i = 0; i < ranges.RangesCount(); ++i) {
        if (rows)
            FollowMovedRows(ranges.Items(i), first, last, dest);
        else
            FollowMovedColumns(ranges.Items(i), first, last, dest);
    }
    for (TRange *range : merged)
        range->MergeCells();
}

// ---- TCells ------------------------------------------------------------------------------

void TCells::MoveCellsRange(quint16 topRow, quint16 bottomRow, quint16 leftColumn, quint16 rightColumn,
                            quint16 destTopRow, quint16 destLeftColumn)
{
    MoveCopyCells(topRow, bottomRow, leftColumn, rightColumn, destTopRow, destLeftColumn, true, true);
}

void TCells::CopyCellsRange(quint16 topRow, quint16 bottomRow, quint16 leftColumn, quint16 rightColumn,
                            quint16 destTopRow, quint16 destLeftColumn)
{
    MoveCopyCells(topRow, bottomRow, leftColumn, rightColumn, destTopRow, destLeftColumn, false, true);
}

void TCells::MoveCopyCells(int topRow, int bottomRow, int leftColumn, int rightColumn, int destTopRow,
                           int destLeftColumn, bool move, bool shiftMerged)
{
    // An empty block or a zero shift changes nothing.
    if (rightColumn < leftColumn || bottomRow < topRow || (destTopRow == topRow && destLeftColumn == leftColumn))
        return;
    const int rowShift = destTopRow - topRow;
    const int columnShift = destLeftColumn - leftColumn;
    const auto inSource = [&](int row, int column) {
        return row >= topRow && row <= bottomRow && column >= leftColumn && column <= rightColumn;
    };
    const auto landsOnSheet = [&](const TCell &cell) {
        return IsValidRow(cell.Row() + rowShift) && IsValidCol(cell.Col() + columnShift);
    };

    if (move) {
        // What the block lands on goes, and so does what it pushes off the sheet; then
        // the cells change keys in place, keeping their objects and positions.
        RemoveStoredWhere([&](const TCustomXLSItem &item) {
            const TCell &cell = static_cast<const TCell &>(item);
            // A source cell goes only if its new place is off the sheet; any other cell goes if it
            // sits where a source cell lands. Moving rows 2..3 down one removes a cell of row 4,
            // since row 3 is in the source.
            if (inSource(cell.Row(), cell.Col()))
                return !landsOnSheet(cell);
            return inSource(cell.Row() - rowShift, cell.Col() - columnShift);
        });
        for (qsizetype i = 0; i < Count(); ++i) {
            const TCell &cell = ItemByIndex(i);
            if (inSource(cell.Row(), cell.Col()))
                ChangeCellKey(i, quint16(cell.Row() + rowShift), quint16(cell.Col() + columnShift));
        }
    } else {
        // A chain follows a cell to the source cell it lands on, and so on; carried from
        // its end, no content is overwritten before it has been copied on.
        const qsizetype tracked = Count();
        // Only the cells present at the start take part; any position from tracked on is not
        // followed as a chain link.
        std::vector<quint8> done(size_t(tracked), 0);
        std::vector<qsizetype> chain;
        for (qsizetype i = 0; i < tracked; ++i) {
            if (done[size_t(i)] || !inSource(ItemByIndex(i).Row(), ItemByIndex(i).Col()))
                continue;
            // Copying rows 2..4 down one: row 2 lands on 3, 3 on 4, 4 on 5 outside the source, so
            // the chain is 2, 3, 4; row 4 is copied to 5, then 3 into 4, then 2 into 3.
            chain.assign(1, i);
            for (;;) {
                const TCell &last = ItemByIndex(chain.back());
                const int row = last.Row() + rowShift, column = last.Col() + columnShift;
                if (!inSource(row, column))
                    break;
                TCell *next = FindCell(quint16(row), quint16(column));
                const qsizetype position = next ? IndexOfItem(*next) : -1;
                // A link already done ends the chain, so a chain begun in its middle does not copy
                // the same content twice.
                if (position < 0 || position >= tracked || done[size_t(position)])
                    break;
                chain.push_back(position);
            }
            const TCell &last = ItemByIndex(chain.back());
            done[size_t(chain.back())] = 1;
            // A cell landing off the sheet is not copied, but the rest of its chain still shifts.
            if (landsOnSheet(last))
                Items(quint16(last.Row() + rowShift), quint16(last.Col() + columnShift)).AssignFrom(last);
            for (size_t k = chain.size() - 1; k >= 1; --k) {
                ItemByIndex(chain[k]).AssignFrom(ItemByIndex(chain[k - 1]));
                done[size_t(chain[k - 1])] = 1;
            }
        }
    }

    // Row and column moves pass false here and leave merged ranges to FollowMovedLines.
    if (!shiftMerged)
        return;
    if (TSheet *sheet = SheetOf(Sheet())) {
        TRanges &ranges = sheet->Ranges();
        for (qsizetype i = 0; i < ranges.RangesCount(); ++i) {
            TRange &range = ranges.Items(i);
            if (!range.Merged())
                continue;
            // Each merged range is shifted and merged again so its merge applies at its new place.
            range.InternalShift(topRow, bottomRow, leftColumn, rightColumn, destTopRow, destLeftColumn, move);
            range.MergeCells();
        }
    }
}

// ---- rows and columns ----------------------------------------------------------------------

void TCustomRowCols::MoveCopyRowCols(int first, int last, int dest, bool move)
{
    // An empty span or a zero shift changes nothing.
    if (last < first || first == dest)
        return;
    TSheetItemsOwner &owner = Sheet();
    // Rows only when this is the owner's Rows collection; anything else is handled as columns.
    const bool rows = this == static_cast<TCustomRowCols *>(&owner.Rows());
    const int lastLine = rows ? LastRow : LastColumn;
    const int shift = dest - first;
    const auto inSource = [&](int index) { return index >= first && index <= last; };
    const auto item = [&](qsizetype position) -> TCustomRowCol & {
        return static_cast<TCustomRowCol &>(ItemByIndex(position));
    };

    const qsizetype tracked = Count();
    if (tracked > 0) {
        std::vector<quint8> done(size_t(tracked), 0);
        std::vector<quint8> remove(size_t(tracked), 0);
        if (move) {
            for (qsizetype i = 0; i < tracked; ++i) {
                const int index = item(i).Index();
                if (index >= dest && index <= dest + (last - first) && !inSource(index))
                    remove[size_t(i)] = 1;
            }
        }
        std::vector<qsizetype> chain;
        for (qsizetype i = 0; i < tracked; ++i) {
            if (done[size_t(i)] || !inSource(item(i).Index()))
                continue;
            chain.assign(1, i);
            for (;;) {
                const int index = item(chain.back()).Index() + shift;
                if (!inSource(index))
                    break;
                TCustomXLSItem *next = FindByKey(IndexKey(quint16(index)));
                const qsizetype position = next ? IndexOfItem(*next) : -1;
                if (position < 0 || position >= tracked || done[size_t(position)])
                    break;
                chain.push_back(position);
            }
            const TCustomRowCol &lastItem = item(chain.back());
            done[size_t(chain.back())] = 1;
            const int target = lastItem.Index() + shift;
            // An item landing past the last line is not made; a landing item that already existed
            // keeps living, so its removal mark is cleared.
            if (target >= 0 && target <= lastLine) {
                TCustomRowCol &landing = rows ? static_cast<TCustomRowCol &>(owner.Rows().Items(quint16(target)))
                                              : static_cast<TCustomRowCol &>(owner.Columns().Items(quint16(target)));
                landing.AssignSizeFrom(lastItem);
                const qsizetype position = IndexOfItem(landing);
                if (position >= 0 && position < tracked)
                    remove[size_t(position)] = 0;
            }
            for (size_t k = chain.size() - 1; k >= 1; --k) {
                item(chain[k]).AssignSizeFrom(item(chain[k - 1]));
                done[size_t(chain[k - 1])] = 1;
                // Each chain link after the head has received a size, so it stays.
                remove[size_t(chain[k])] = 0;
            }
            if (move)
                remove[size_t(chain.front())] = 1;
        }
        // Items are collected by address and removed once all chains are done, so the positions
        // the loops use stay valid until then.
        std::unordered_set<const TCustomXLSItem *> removed;
        for (qsizetype i = 0; i < tracked; ++i) {
            if (remove[size_t(i)])
                removed.insert(&ItemByIndex(i));
        }
        if (!removed.empty())
            RemoveStoredWhere([&](const TCustomXLSItem &stored) { return removed.count(&stored) != 0; });
    }

    // Cells follow over the full width or height of the lines; merged ranges are shifted here only
    // for a copy.
    if (rows)
        owner.Cells().MoveCopyCells(first, last, 0, LastColumn, dest, 0, move, !move);
    else
        owner.Cells().MoveCopyCells(0, LastRow, first, last, 0, dest, move, !move);

    if (move) {
        if (TSheet *sheet = SheetOf(owner))
            FollowMovedLines(*sheet, rows, first, last, dest);
    }
}

void TRows::MoveRows(quint16 topRow, quint16 bottomRow, quint16 destTopRow)
{
    MoveCopyRowCols(topRow, bottomRow, destTopRow, true);
}

void TRows::CopyRows(quint16 topRow, quint16 bottomRow, quint16 destTopRow)
{
    MoveCopyRowCols(topRow, bottomRow, destTopRow, false);
}

void TRows::InsertRows(quint16 rowAfter, quint16 count)
{
    // Everything from the row after rowAfter moves down by count; rowAfter 9 with count 3 moves
    // rows 10..65535 to 13, and the last three rows fall off the sheet.
    if (rowAfter < LastRow)
        MoveCopyRowCols(rowAfter + 1, LastRow, rowAfter + 1 + count, true);
}

void TRows::DeleteRows(quint16 topRow, quint16 bottomRow)
{
    // The deleted rows are cleared first, then the rows below move up onto topRow: deleting 5..7
    // moves rows 8..65535 to 5.
    ClearRows(topRow, bottomRow);
    if (bottomRow < LastRow)
        MoveCopyRowCols(bottomRow + 1, LastRow, topRow, true);
}

void TColumns::MoveColumns(quint16 leftColumn, quint16 rightColumn, quint16 destLeftColumn)
{
    MoveCopyRowCols(leftColumn, rightColumn, destLeftColumn, true);
}

void TColumns::CopyColumns(quint16 leftColumn, quint16 rightColumn, quint16 destLeftColumn)
{
    MoveCopyRowCols(leftColumn, rightColumn, destLeftColumn, false);
}

void TColumns::InsertColumns(quint16 columnAfter, quint16 count)
{
    MoveCopyRowCols(columnAfter + 1, LastColumn, columnAfter + 1 + count, true);
}

void TColumns::DeleteColumns(quint16 leftColumn, quint16 rightColumn)
{
    ClearColumns(leftColumn, rightColumn);
    // As with rows, the columns right of the deleted ones move left onto leftColumn.
    MoveCopyRowCols(rightColumn + 1, LastColumn, leftColumn, true);
}
