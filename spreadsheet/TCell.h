#pragma once

// The cells of a sheet: typed values, formulas held as text, hyperlinks and rich text,
// with formats inherited from their row and column.

#include "TCustomXLSItem.h"
#include "XLSHyperlink.h"

#include <QVariant>

#include <vector>

class TCells;

/// One cell. Its value is a QVariant of one of these kinds: empty (an invalid
/// QVariant: a blank cell), null (QVariant::fromValue(nullptr): no cell), bool,
/// signed and unsigned 8-, 16- and 32-bit integers, signed 64-bit integers, float,
/// double, QString, QByteArray (text in the library's code page), QDate, QTime and
/// QDateTime (a date stays a date; the writer turns it into a serial number).
class TCell : public TCustomXLSItem
{
public:
    /// A temporary cell with an empty value that takes over the formats of its row
    /// and column (unless the workbook is being read).
    TCell(TCells *owner, quint16 row, quint16 col);
    ~TCell() override;

    quint16 Row() const { return quint16(quint8(m_key[0]) | quint8(m_key[1]) << 8); }
    quint16 Col() const { return quint16(quint8(m_key[2]) | quint8(m_key[3]) << 8); }

    /// The value (a copy: cells keep their values in a compact form).
    QVariant Value() const;
    /// Sets the value and stores the cell (a null value stores nothing). A date put
    /// into a "General" cell that held no date switches it to "mm/dd/yy". Throws
    /// EXLSError EXLS_BADCELLVALUE, changing nothing, for another kind of value or a
    /// text longer than 65535 UTF-16 units.
    void SetValue(const QVariant &value);

    /// The formula's text, without "=" (compiled when the workbook is written).
    QString Formula() const;
    void SetFormula(const QString &formula);
    QString Hyperlink() const;
    /// Links the cell: the font turns blue and underlined and an empty cell shows the
    /// link text. Setting the same link again changes nothing.
    void SetHyperlink(const QString &link);
    /// Links the cell as a file has it: the link and its kind, nothing else (the
    /// file gives the cell its look, and an empty cell of a linked area, a merged
    /// block say, stays empty). Stores the cell.
    void SetHyperlinkAsRead(const QString &link, TCellHyperlinkType type);
    /// hltAuto until set; setting it stores nothing.
    TCellHyperlinkType HyperlinkType() const;
    void SetHyperlinkType(TCellHyperlinkType type);
    /// The formatting runs of the text (see XLSRichText.h).
    QString RichFormat() const;
    void SetRichFormat(const QString &richFormat);

    /// The value as the cell's number format shows it.
    QString ValueAsString() const;

    /// Removes the cell from its collection; a stored cell no longer exists after.
    void Clear();

    // Cells come from blocks of many: a sheet holds them by the million, and the
    // allocator's own bookkeeping would add 8 bytes and some time to each.
    static void *operator new(std::size_t size);
    static void operator delete(void *cell, std::size_t size) noexcept;
    /// Takes the source's value, texts and format, keeping its own row and column;
    /// stored when the source is.
    void AssignFrom(const TCell &source);
    /// Takes over the formats of the cell's stored row and column: the XF entry of
    /// the one that has a format, or field by field (the row's when it is not the
    /// default, else the column's) when both have. Stores nothing.
    void ApplyRowColumnFormats();

private:
    friend class TCells;

    // What only some cells have: texts, and with them the value, held apart.
    struct Texts
    {
        QVariant Value;
        QString Formula;
        QString Hyperlink;
        QString RichFormat;
        TCellHyperlinkType HyperlinkType = hltAuto;
    };
    Texts &MutableTexts();
    const Texts *TextsPart() const { return m_typeId == textsHeld ? m_storage.texts : nullptr; }
    bool HasValue() const;
    /// Replaces the value, whatever kind it is, without checks.
    void StoreValue(const QVariant &value);
    void DestroyValue();

    void SetPosition(quint16 row, quint16 col);

    // A million cells are a million of these: the value lives inside the cell (the
    // kind's id and its bytes, as a QVariant holds it), so that a cell takes 56
    // bytes. Kinds too big to fit, and cells with texts, hold the value in Texts.
    static constexpr int textsHeld = -1; // m_typeId when m_storage.texts is set
    static constexpr size_t inlineSize = 24;

    // The small fields first: they fill what the base leaves at its end.
    bool m_tracked = false; // the collection's row index knows the cell (or waits for it to be stored)
    char m_key[4] = {}; // row and column as the collection finds them, kept to hand out without copying
    int m_typeId = QMetaType::UnknownType; // of the value in m_storage.bytes, or textsHeld
    union Storage {
        alignas(8) unsigned char bytes[inlineSize];
        Texts *texts; // owned
    } m_storage;
};

/// The text a cell with that XF index and value shows (TCell::ValueAsString).
QString CellValueAsString(const TCommonWorkbookCellData &data, qint32 xfIndex, const QVariant &value);

/// The cells of a sheet, found by row and column.
class TCells : public TCustomXLSItems
{
public:
    TCells(TSheetItemsOwner *sheet, PCommonWorkbookCellData commonCellData);
    ~TCells() override;

    /// The key of a position: row low and high byte, column low and high byte.
    static QByteArray CellKey(quint16 row, quint16 col);
    QByteArray ItemKey(const TCustomXLSItem &item) const override;

    /// The stored cell at a position, else a new temporary cell (the previous
    /// temporary cell is freed). Throws EXLSError EXLS_BADROWCOL for a column of 256
    /// or more.
    TCell &Items(quint16 row, quint16 col);
    /// The stored cell at a position; nullptr when none.
    TCell *FindCell(quint16 row, quint16 col);
    /// The stored cell at a position in insertion order; EListError outside.
    TCell &ItemByIndex(qsizetype index) const { return static_cast<TCell &>(TCustomXLSItems::ItemByIndex(index)); }
    /// Makes room for the cells a file announces (rows x columns), so that storing them
    /// moves no list: a hint, capped by what the caller can vouch for (maxCells).
    void ReserveForRead(quint32 rows, quint16 columns, qsizetype maxCells);
    /// Removes every stored cell in rows top..bottom and columns left..right.
    void ClearCellsRange(quint16 topRow, quint16 bottomRow, quint16 leftColumn, quint16 rightColumn);
    /// Removes and frees a stored cell; the temporary cell is left alone.
    void RemoveCell(TCell &cell);
    /// Moves the stored cell at a position to another row and column.
    void ChangeCellKey(qsizetype index, quint16 row, quint16 col);

    /// Moves the stored cells of rows topRow..bottomRow, columns leftColumn..rightColumn
    /// so that the block's top-left cell lands on destTopRow, destLeftColumn. Cells it
    /// lands on are replaced, cells pushed off the sheet dropped; merged ranges inside
    /// the block follow it.
    void MoveCellsRange(quint16 topRow, quint16 bottomRow, quint16 leftColumn, quint16 rightColumn,
                        quint16 destTopRow, quint16 destLeftColumn);
    /// The same, copying: destination cells without a source cell keep their content;
    /// merged ranges inside the block are duplicated at the destination.
    void CopyCellsRange(quint16 topRow, quint16 bottomRow, quint16 leftColumn, quint16 rightColumn,
                        quint16 destTopRow, quint16 destLeftColumn);
    /// Moves (move) or copies a block of cells to a corner that may lie past the sheet's
    /// end (counted in 32 bits, so nothing wraps round); with shiftMerged the sheet's
    /// merged ranges inside the block follow. Overlapping blocks are safe.
    void MoveCopyCells(int topRow, int bottomRow, int leftColumn, int rightColumn, int destTopRow,
                       int destLeftColumn, bool move, bool shiftMerged);

private:
    friend class TCell;

    // Finding a cell goes through its row: rows are indexed directly and each holds its
    // stored cells ordered by column, so a lookup never hashes and a sheet read or
    // written row by row touches memory in order. A cell leaves the index when it is
    // freed, whoever frees it.
    void IndexPendingCell();
    void IndexCell(TCell &cell);
    void UnindexCell(TCell &cell);

    std::vector<std::vector<TCell *>> m_rowCells; // by row; each by column
    quint16 m_columnsPerRow = 0; // room a new row's index gets, from ReserveForRead
    TCell *m_pending = nullptr; // the temporary cell handed out last, indexed once stored
};
