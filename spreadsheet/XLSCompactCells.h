#pragma once

// The value cells of one sheet held in 16 bytes each, for a reader that only prints
// them: a stored cell takes 56 bytes and a place in two indexes, and a million of them
// cost more to make and free than to print.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TCells;

/// Cells with a value, taken while the file lists them in order (by row, and by column
/// within a row) and each new to the sheet, with the XF index and the value a stored cell
/// would have (TXLSReader::SetCompactSheet fills it). What it can't hold as a stored
/// cell would is refused; the reader then moves what it holds into the sheet's cells.
class TCompactSheetCells
{
public:
    TCompactSheetCells();
    ~TCompactSheetCells();
    TCompactSheetCells(const TCompactSheetCells &) = delete;
    TCompactSheetCells &operator=(const TCompactSheetCells &) = delete;

    /// Takes the cell at (row, column) with its XF index and value (sharedString: the
    /// value is the shared string of that index, else -1). False, taking nothing, for a
    /// cell that does not come after the last one taken.
    bool Take(quint16 row, quint8 column, qint32 xf, const QVariant &value, qint32 sharedString);
    /// The shared strings the cells' values point into (the reader's table).
    void SetSharedStrings(const QList<QString> &strings) { m_sharedStrings = strings; }

    qsizetype Count() const { return m_count; }
    /// The row of the last cell, the highest column of any.
    quint16 LastRow() const { return m_lastRow; }
    quint8 LastColumn() const { return m_lastColumn; }

    quint16 Row(qsizetype index) const { return At(index).row; }
    quint8 Column(qsizetype index) const { return At(index).column; }
    qint32 XF(qsizetype index) const { return At(index).xf; }
    QVariant Value(qsizetype index) const;

    /// Stores every cell in cells (which holds none of their positions) as the reader
    /// stores them, in the order taken, and empties itself.
    void MoveTo(TCells &cells);

private:
    enum Kind : quint8 { Number, Date, Bool, Error, SharedString, Other };
    struct Cell
    {
        quint16 row;
        quint8 column;
        Kind kind;
        qint32 xf;
        union {
            double number;
            qint64 day; // a date's Julian day
            quint32 index; // into the shared strings or the other values; a Boolean or an error code
        };
    };
    static_assert(sizeof(Cell) == 16);
    // Cells in chunks of 2 MB: taking more never copies those taken, and a chunk after
    // the first sits in huge pages where the system allows (a page fault per chunk, not 512).
    static constexpr qsizetype chunkBytes = 2 * 1024 * 1024;
    static constexpr qsizetype chunkSize = chunkBytes / qsizetype(sizeof(Cell));
    struct FreeChunk
    {
        void operator()(Cell *chunk) const;
    };

    const Cell &At(qsizetype index) const { return m_chunks[size_t(index / chunkSize)].get()[index % chunkSize]; }

    std::vector<std::unique_ptr<Cell[], FreeChunk>> m_chunks;
    qsizetype m_count = 0;
    quint16 m_lastRow = 0;
    quint8 m_lastColumn = 0;
    QList<QString> m_sharedStrings;
    QList<QVariant> m_others; // values of the kinds seldom met: date-times, texts of LABEL records
};
