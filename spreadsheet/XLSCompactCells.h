#pragma once

// The value cells of one sheet held in a few bytes each, and the shared strings they
// point into, for a reader that only prints them: a stored cell takes 56 bytes and a
// place in two indexes, and a million of them cost more to make and free than to print.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TCells;

/// A workbook's shared strings. Read for printing, they sit in large blocks as UTF-8, 4
/// bytes each besides their text, and each is copied out when asked for; Shared() turns
/// them into strings of their own once, for cells that keep them (and share them). A
/// text UTF-8 can't carry (a lone surrogate) makes them strings of their own at once.
class TSharedStrings
{
public:
    /// pooled: the texts are kept in the blocks until Shared() is called.
    explicit TSharedStrings(bool pooled = false) : m_pooled(pooled) {}
    TSharedStrings(const QList<QString> &strings) : m_strings(strings) {}

    void Reserve(qsizetype count);
    void Append(const QString &text);
    qsizetype Count() const { return m_pooled ? qsizetype(m_ends.size()) : m_strings.size(); }
    /// The length of the string at index (0 <= index < Count()).
    qsizetype Length(qsizetype index) const;
    /// A copy of the string at index.
    QString At(qsizetype index) const;
    /// Every string as a string of its own, made once from the blocks.
    const QList<QString> &Shared();

private:
    QByteArrayView Bytes(qsizetype index) const; // pooled: the UTF-8 of the string at index

    bool m_pooled = false;
    // Pooled: the texts one after another, in UTF-8, in blocks of 1 MB that are filled
    // and never moved (a text, under 200 kB, never spans two), and where
    // each text ends: its block's number above the low 20 bits, the end in the block below.
    static constexpr int blockBits = 20;
    static constexpr qsizetype blockBytes = qsizetype(1) << blockBits;
    static constexpr qsizetype maxBlocks = qsizetype(1) << (32 - blockBits);
    QList<QByteArray> m_blocks;
    QList<quint32> m_ends;
    QList<QString> m_strings;
};

/// Cells with a value, taken while the file lists them in order (by row, and by column
/// within a row) and each new to the sheet, with the XF index and the value a stored cell
/// would have (TXLSReader::SetCompactSheet fills it). What it can't hold as a stored
/// cell would is refused; the reader then moves what it holds into the sheet's cells.
/// A cell takes a few bytes: the next column of a row, the XF its column had before and
/// small numbers say themselves in a byte or none (see the layout below).
class TCompactSheetCells
{
    enum Kind : quint8 { Integer, Single, Number, Date, Bool, Error, SharedString, Other };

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
    void SetSharedStrings(const TSharedStrings &strings) { m_sharedStrings = strings; }

    qsizetype Count() const { return m_count; }
    /// The row of the last cell, the highest column of any.
    quint16 LastRow() const { return m_lastRow; }
    quint8 LastColumn() const { return m_lastColumn; }

    /// Walks the cells in the order taken: Next() moves to the first, then to each
    /// following one, false after the last.
    class Cursor
    {
    public:
        explicit Cursor(const TCompactSheetCells &cells);
        bool Next();
        quint16 Row() const { return m_row; }
        quint8 Column() const { return quint8(m_column); }
        qint32 XF() const { return m_xf; }
        QVariant Value() const;

    private:
        const TCompactSheetCells &m_cells;
        qsizetype m_chunk = 0;
        qsizetype m_at = 0; // in the chunk
        qsizetype m_index = 0; // cells read
        quint16 m_row = 0;
        int m_column = -1;
        qint32 m_xf = 0;
        Kind m_kind = Integer;
        quint64 m_bits = 0; // the value's: see Take
        qint32 m_columnXF[256] = {};
    };

    /// Stores every cell in cells (which holds none of their positions) as the reader
    /// stores them, in the order taken, and empties itself.
    void MoveTo(TCells &cells);

private:
    // A cell: a byte of its kind (the low 3 bits), whether it is the next column of
    // the row (bit 3) and whether its XF is the one its column had last (bit 4); then
    // the rows down and the column when it is not the next one, the XF when it is
    // not the same, and the value by kind: an Integer, a date's Julian day and the
    // indexes as variable-length numbers, a Single in 4 bytes, a Number in 8, a
    // Bool or an error code in a byte.
    static constexpr quint8 nextColumnBit = 0x08;
    static constexpr quint8 sameXFBit = 0x10;
    static constexpr qsizetype maxCellBytes = 32;
    // Cells in chunks of 2 MB: taking more never copies those taken, and a chunk after
    // the first sits in huge pages where the system allows (a page fault per chunk, not 512).
    static constexpr qsizetype chunkBytes = 2 * 1024 * 1024;
    struct FreeChunk
    {
        void operator()(uchar *chunk) const;
    };

    std::vector<std::unique_ptr<uchar[], FreeChunk>> m_chunks;
    std::vector<qsizetype> m_used; // bytes used in each chunk
    qsizetype m_count = 0;
    quint16 m_lastRow = 0;
    int m_lastTakenColumn = -1;
    quint8 m_lastColumn = 0;
    qint32 m_columnXF[256] = {};
    TSharedStrings m_sharedStrings;
    QList<QVariant> m_others; // values of the kinds seldom met: date-times, texts of LABEL records
};
