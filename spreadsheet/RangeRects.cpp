/*
 * Holds lists of cell coordinates and rectangles with 16-bit rows and 8-bit columns, and converts
 * A1-style text into them. ParseCellRef reads one reference, ParseAreaRef joins two at a colon,
 * ParseAreaList splits on the list separator, and AreaListFromA1 turns a parse failure into an
 * EXLSError. InternalShift moves or copies the rectangles lying inside a source area, while
 * MoveRectRows and MoveRectColumns adjust every rectangle through MoveSpan when a block of lines
 * moves. Row limits are 0..65535 and column limits 0..255 throughout.
 */
#include "RangeRects.h"

#include "XLSError.h"
#include "XLSStrings.h"

void TCellCoords::Add(quint16 row, quint8 column)
{
    m_items.append(TCellCoord{row, column, 0});
}

void TCellCoords::Remove(qsizetype index)
{
    CheckListIndex(index, m_items.size());
    m_items.removeAt(index);
}

void TCellCoords::AddCellCoords(const TCellCoords &other)
{
    m_items.append(other.m_items);
}

const TCellCoord &TCellCoords::Items(qsizetype index) const
{
    CheckListIndex(index, m_items.size());
    return m_items.at(index);
}

void TRangeRects::AddRect(quint16 rowFrom, quint16 rowTo, quint8 columnFrom, quint8 columnTo)
{
    // New rectangles always get flag value 0, so ParseAreaList keeps only their coordinates.
    m_rects.append(TRangeRect{rowFrom, rowTo, columnFrom, columnTo, 0});
}

void TRangeRects::SetRect(qsizetype index, quint16 rowFrom, quint16 rowTo, quint8 columnFrom, quint8 columnTo)
{
    CheckListIndex(index, m_rects.size());
    TRangeRect &rect = m_rects[index];
    rect.RowFrom = rowFrom;
    rect.RowTo = rowTo;
    rect.ColumnFrom = columnFrom;
    rect.ColumnTo = columnTo;
}

void TRangeRects::DeleteRect(qsizetype index)
{
    // Unlike SetRect and Rects, this ignores an index out of range.
    if (index >= 0 && index < m_rects.size())
        m_rects.removeAt(index);
}

bool TRangeRects::FindRectContainingCellCoord(int row, int column, TRangeRect &rect) const
{
    // Searched from the last rectangle back, so the latest one added wins when several contain the
    // cell.
    for (qsizetype i = m_rects.size() - 1; i >= 0; --i) {
        const TRangeRect &r = m_rects.at(i);
        if (r.RowFrom <= row && row <= r.RowTo && r.ColumnFrom <= column && column <= r.ColumnTo) {
            rect = r;
            return true;
        }
    }
    return false;
}

namespace {

// Shifts a span by delta: the start is clamped at 0 and may not pass maxValue, the
// end may not fall below 0 and is clamped at maxValue.
bool ShiftSpan(int &from, int &to, int delta, int maxValue)
{
    // With maxValue 255, the span 250..255 shifted by +10 gives 260..265; its start is past 255,
    // so the answer is false. Rows 3..8 shifted by -5 give -2..3, which is clamped to 0..3.
    from += delta;
    to += delta;
    if (from > maxValue || to < 0)
        return false;
    from = std::max(from, 0);
    to = std::min(to, maxValue);
    return true;
}

} // namespace

void TRangeRects::InternalShift(int topRow, int bottomRow, int leftColumn, int rightColumn, int destTopRow,
                                int destLeftColumn, bool moveCells)
{
    const int rowDelta = destTopRow - topRow;
    const int columnDelta = destLeftColumn - leftColumn;
    // Walked backwards so removeAt does not skip a rectangle, and copies appended past index i are
    // never revisited.
    for (qsizetype i = m_rects.size() - 1; i >= 0; --i) {
        const TRangeRect rect = m_rects.at(i);
        if (rect.RowFrom < topRow || rect.RowTo > bottomRow || rect.ColumnFrom < leftColumn
            || rect.ColumnTo > rightColumn)
            continue;
        int rowFrom = rect.RowFrom, rowTo = rect.RowTo;
        int columnFrom = rect.ColumnFrom, columnTo = rect.ColumnTo;
        const bool shifted = ShiftSpan(rowFrom, rowTo, rowDelta, 65535)
                          && ShiftSpan(columnFrom, columnTo, columnDelta, 255);
        TRangeRect moved = rect;
        moved.RowFrom = quint16(rowFrom);
        moved.RowTo = quint16(rowTo);
        moved.ColumnFrom = quint8(columnFrom);
        moved.ColumnTo = quint8(columnTo);
        // Moving replaces the rectangle, or drops it when it has left the grid. Copying appends
        // the shifted rectangle and keeps the original.
        if (moveCells) {
            if (shifted)
                m_rects[i] = moved;
            else
                m_rects.removeAt(i);
        } else if (shifted) {
            m_rects.append(moved);
        }
    }
}

TRangeRect TRangeRects::Rects(qsizetype index) const
{
    CheckListIndex(index, m_rects.size());
    return m_rects.at(index);
}

bool ColumnLettersToIndex(const QString &letters, int &index)
{
    if (letters.isEmpty())
        return false;
    int value = 0;
    for (const QChar c : letters) {
        const char16_t upper = (c >= u'a' && c <= u'z') ? char16_t(c.unicode() - 0x20) : c.unicode();
        if (upper < u'A' || upper > u'Z')
            return false;
        // Letters count in base 26 with digits 1..26: AB gives 1*26+2 = 28, which is index 27. IV
        // is 9*26+22 = 256, the largest value accepted.
        value = value * 26 + (upper - u'A' + 1);
        if (value > 256)
            return false; // past IV: no overflow into a wrong column
    }
    index = value - 1;
    return true;
}

QString ColumnIndexToLetters(int index)
{
    QString letters;
    // A remainder of 0 stands for Z and borrows one from the next digit. Index 51 gives n = 52,
    // which yields Z, then n = 1, which yields A, so the result is AZ. A negative index gives an
    // empty string.
    for (int n = index + 1; n > 0;) {
        if (n % 26 != 0) {
            letters.prepend(QChar(u'A' + n % 26 - 1));
            n /= 26;
        } else {
            letters.prepend(u'Z');
            n = n / 26 - 1;
        }
    }
    return letters;
}

bool ParseCellRef(const QString &text, TCellCoord &cell)
{
    // Bit 0 is set by a $ before the letters, bit 1 by a $ before the digits.
    quint8 flags = 0;
    qsizetype pos = 0;
    if (pos < text.size() && text[pos] == u'$') {
        flags |= 1;
        ++pos;
    }
    const qsizetype lettersStart = pos;
    // Only ASCII letters are collected, so a non-ASCII letter ends the column part and then fails
    // the digit check.
    while (pos < text.size() && text[pos].isLetter() && text[pos].unicode() < 0x80)
        ++pos;
    int column = 0;
    if (!ColumnLettersToIndex(text.mid(lettersStart, pos - lettersStart), column))
        return false;
    if (pos < text.size() && text[pos] == u'$') {
        flags |= 2;
        ++pos;
    }
    if (pos == text.size())
        return false;
    int row = 0;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c < u'0' || c > u'9')
            return false;
        row = row * 10 + (c.unicode() - u'0');
        // The cap stops long digit strings before int overflow. Rows are 1-based in the text, so
        // 1..65536 are stored as 0..65535, and row 0 fails below.
        if (row > 65536)
            return false;
    }
    if (row < 1)
        return false;
    cell = TCellCoord{quint16(row - 1), quint8(column), flags};
    return true;
}

bool ParseAreaRef(const QString &text, TRangeRect &rect)
{
    // Only the first colon splits; in A1:B2:C3 the second half, B2:C3, fails on its colon.
    const qsizetype colon = text.indexOf(u':');
    TCellCoord first, second;
    if (colon < 0) {
        if (!ParseCellRef(text, first))
            return false;
        second = first;
    } else if (!ParseCellRef(text.left(colon), first) || !ParseCellRef(text.mid(colon + 1), second)) {
        return false;
    }
    // The first reference's flags fill bits 0-1 and the second's fill bits 2-3: $A1:B$2 gives 1 +
    // 2*4 = 9.
    rect = TRangeRect{first.Row, second.Row, first.Column, second.Column,
                      quint8(second.RelativeFlags * 4 + first.RelativeFlags)};
    return true;
}

bool ParseAreaList(const QString &text, TRangeRects &rects)
{
    // Any bad piece fails the whole list and leaves rects unchanged. Empty text yields one empty
    // piece, which fails.
    const QChar separator = QChar(quint8(XLSListSeparator()));
    TRangeRects parsed;
    for (const QString &piece : text.split(separator)) {
        TRangeRect rect;
        if (!ParseAreaRef(piece, rect))
            return false;
        parsed.AddRect(rect.RowFrom, rect.RowTo, rect.ColumnFrom, rect.ColumnTo);
    }
    rects = parsed;
    return true;
}

TRangeRects AreaListFromA1(const QString &text)
{
    TRangeRects rects;
    if (!ParseAreaList(text, rects))
        throw EXLSError(EXLS_BADROWCOL);
    return rects;
}

namespace {

// Where a span from..to goes when the lines first..last move to dest; false when the
// rectangle is to be dropped.
bool MoveSpan(int &from, int &to, int first, int last, int dest, int maxValue)
{
    const int delta = dest - first;
    const int oldFrom = from, oldTo = to;
    bool drop = false;
    bool touched = false;
    if (first <= oldFrom && oldFrom <= last) {
        const int moved = oldFrom + delta;
        if (moved < 0)
            from = 0;
        else if (moved > maxValue)
            drop = true;
        else
            from = moved;
        touched = true;
    }
    if (first <= oldTo && oldTo <= last) {
        const int moved = oldTo + delta;
        if (moved < 0)
            drop = true;
        else if (moved > maxValue)
            to = maxValue;
        else
            to = moved;
        touched = true;
    }
    if (!touched) {
        // the moved lines land inside the span: it keeps the part outside them
        if (from <= dest && dest <= to) {
            if (dest - 1 >= 0)
                to = dest - 1;
            else
                drop = true;
        }
        const int landedEnd = dest - first + last;
        if (from <= landedEnd && landedEnd <= to) {
            if (landedEnd + 1 <= maxValue)
                from = landedEnd + 1;
            else
                drop = true;
        }
        // A span with both ends between dest and first is dropped.
        if ((dest <= from && from <= first && dest <= to && to <= first)
            || (first <= from && from <= dest && first <= to && to <= dest))
            drop = true;
    }
    return !drop && from <= to;
}

} // namespace

void MoveRectRows(TRangeRects &rects, quint16 firstRow, quint16 lastRow, quint16 destRow)
{
    // Walked backwards so DeleteRect does not shift rectangles still to be visited.
    for (qsizetype i = rects.RectsCount() - 1; i >= 0; --i) {
        const TRangeRect rect = rects.Rects(i);
        int from = rect.RowFrom, to = rect.RowTo;
        if (MoveSpan(from, to, firstRow, lastRow, destRow, 65535))
            rects.SetRect(i, quint16(from), quint16(to), rect.ColumnFrom, rect.ColumnTo);
        else
            rects.DeleteRect(i);
    }
}

void MoveRectColumns(TRangeRects &rects, quint8 firstColumn, quint8 lastColumn, quint8 destColumn)
{
    for (qsizetype i = rects.RectsCount() - 1; i >= 0; --i) {
        const TRangeRect rect = rects.Rects(i);
        int from = rect.ColumnFrom, to = rect.ColumnTo;
        if (MoveSpan(from, to, firstColumn, lastColumn, destColumn, 255))
            rects.SetRect(i, rect.RowFrom, rect.RowTo, quint8(from), quint8(to));
        else
            rects.DeleteRect(i);
    }
}
