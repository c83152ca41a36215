/*
 * Implements spreadsheet cells and the per-sheet collection that finds them by row and column.
 * Cells come from a pool of 2 MB blocks aligned to their size. A cell keeps a small value inline
 * in its own bytes, tagged by its metatype id, and moves it into a heap Texts part once a formula,
 * hyperlink, rich format or an oversized value needs one. TCells keeps, beside its base collection
 * keyed by each cell's 4-byte key, one vector per row of cell pointers sorted by column. A cell
 * made by Items waits as the pending cell and joins that index on the next lookup once it has been
 * stored.
 */
#include "TCell.h"

#include "TCustomRowCol.h"
#include "XLSError.h"
#include "XLSErrorValue.h"
#include "XLSStrings.h"

#include <QDate>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include <sys/mman.h>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer through __SANITIZE_ADDRESS__ and Clang through
// __has_feature, so either one turns the poisoning on.
#define CELL_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CELL_POOL_ASAN 1
#endif
#endif
#ifdef CELL_POOL_ASAN
#include <sanitizer/asan_interface.h>
// A freed or never handed out cell stays poisoned, so that the address sanitizer
// still catches a cell used after it was freed.
#define CELL_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define CELL_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
// Without the sanitizer these do nothing; the casts to void only keep the arguments used.
#define CELL_POOL_POISON(address, size) ((void)(address), (void)(size))
#define CELL_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

/// The blocks cells are carved from. A block is aligned to its size, so that a cell's
/// block is found from its address; it goes back to the system when its last cell is
/// freed (one empty block is kept, so that a cell made and dropped again and again
/// costs no block each time). Shared by every workbook, of any thread.
class TCellPool
{
public:
    // Created on first use, under the language's rule that function-local statics start once even
    // across threads, and never destroyed.
    static TCellPool &Instance()
    {
        static TCellPool *pool = new TCellPool; // cells may outlive static destruction
        return *pool;
    }

    // Takes the first block with room, or the spare or a new block when none has room; freed cells
    // are reused before the untouched end is carved. Throws std::bad_alloc when no block can be
    // had.
    void *Allocate()
    {
        const std::lock_guard lock(m_mutex);
        Block *block = m_withRoom;
        if (!block) {
            block = m_spare ? std::exchange(m_spare, nullptr) : NewBlock();
            Link(block);
        }
        void *cell = block->free;
        if (cell) {
            // Only the link word is unpoisoned first, so that the next free cell can be read
            // before the whole cell is handed out.
            CELL_POOL_UNPOISON(cell, sizeof(void *));
            block->free = *static_cast<void **>(cell);
        } else {
            // Cells are carved in order: carved 0 gives firstOffset, carved 3 gives firstOffset +
            // 3 * cellBytes.
            cell = reinterpret_cast<char *>(block) + firstOffset + block->carved++ * cellBytes;
        }
        CELL_POOL_UNPOISON(cell, cellBytes);
        ++block->live;
        // A block with no freed cell and nothing left to carve leaves the list, so Allocate never
        // looks at it until Free gives it room again.
        if (!block->free && block->carved == cellsPerBlock)
            Unlink(block);
        return cell;
    }

    void Free(void *cell) noexcept
    {
        const std::lock_guard lock(m_mutex);
        // Masking off the low 21 bits finds the block header: 0x40123456 & ~0x1FFFFF gives
        // 0x40000000.
        auto *block = reinterpret_cast<Block *>(reinterpret_cast<std::uintptr_t>(cell) & ~(blockBytes - 1));
        *static_cast<void **>(cell) = block->free;
        block->free = cell;
        CELL_POOL_POISON(cell, cellBytes);
        if (--block->live == 0) {
            if (block->listed)
                Unlink(block);
            // The whole block is unpoisoned before std::free or the header reset, which both touch
            // its bytes.
            CELL_POOL_UNPOISON(block, blockBytes);
            if (m_spare) {
                std::free(block);
            } else {
                *block = Block();
                CELL_POOL_POISON(reinterpret_cast<char *>(block) + firstOffset, blockBytes - firstOffset);
                m_spare = block;
            }
            return;
        }
        // A block that was full and unlisted has room again and goes back on the list.
        if (!block->listed)
            Link(block);
    }

private:
    // The header at the start of each block; cells follow at firstOffset.
    struct Block
    {
        Block *prev = nullptr; // in the list of blocks with room
        Block *next = nullptr;
        void *free = nullptr;  // freed cells, each holding the next one's address
        // Cells handed out and not yet freed; at zero the block is released or kept as the spare.
        std::size_t live = 0;
        std::size_t carved = 0; // cells taken so far from the untouched end
        // Whether the block is in the m_withRoom list; the spare and full blocks are not.
        bool listed = false;
    };

    // Blocks sit in huge pages where the system allows: one page fault per block
    // rather than 512, which reading a large sheet otherwise spends much of its time
    // on; the process pays for its first block whole (2 MB).
    static constexpr std::size_t blockBytes = 2 * 1024 * 1024;
    // Sizes are rounded up to the cell's alignment, e.g. 44 bytes with alignment 8 give 48. On a
    // 64-bit system Block takes 48 bytes, so 48-byte cells would give (2097152 - 48) / 48 = 43689
    // cells per block.
    static constexpr std::size_t cellBytes = (sizeof(TCell) + alignof(TCell) - 1) / alignof(TCell) * alignof(TCell);
    static constexpr std::size_t firstOffset = (sizeof(Block) + alignof(TCell) - 1) / alignof(TCell) * alignof(TCell);
    static constexpr std::size_t cellsPerBlock = (blockBytes - firstOffset) / cellBytes;
    // A freed cell must hold a pointer, and no cell may need an alignment beyond max_align_t.
    static_assert(cellBytes >= sizeof(void *) && alignof(TCell) <= alignof(std::max_align_t));

    Block *NewBlock()
    {
        // aligned_alloc needs the size to be a multiple of the alignment, which holds with both at
        // 2 MB.
        void *memory = std::aligned_alloc(blockBytes, blockBytes);
        if (!memory)
            throw std::bad_alloc();
        madvise(memory, blockBytes, MADV_HUGEPAGE); // a hint: without it, small pages

        // Everything past the header stays poisoned until Allocate hands it out.
        CELL_POOL_POISON(static_cast<char *>(memory) + firstOffset, blockBytes - firstOffset);
        return new (memory) Block;
    }
    // Pushes the block onto the front of the list with room, which Allocate takes first.
    void Link(Block *block)
    {
        block->prev = nullptr;
        block->next = m_withRoom;
        if (m_withRoom)
            m_withRoom->prev = block;
        m_withRoom = block;
        block->listed = true;
    }
    void Unlink(Block *block)
    {
        (block->prev ? block->prev->next : m_withRoom) = block->next;
        if (block->next)
            block->next->prev = block->prev;
        block->prev = block->next = nullptr;
        block->listed = false;
    }

    // Guards every block, both lists and the spare.
    std::mutex m_mutex;
    Block *m_withRoom = nullptr;
    // At most one empty block, outside the list with room, handed out before a new block is made.
    Block *m_spare = nullptr;
};

// SetValue rejects text of more than 65535 units.
constexpr qsizetype maxTextLength = 65535;
constexpr qsizetype dateFormatPosition = 13; // "mm/dd/yy"

// The value kinds SetValue takes; an invalid variant clears the cell, and any other kind passes
// only as an XLS error value.
bool IsAcceptedKind(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    case QMetaType::ULong: // unsigned 32-bit only where long is
        return sizeof(unsigned long) == 4;
    default:
        return IsXLSErrorValue(value);
    }
}

// Byte arrays are measured after their conversion to wide text, so the limit counts converted
// units; other kinds count 0.
qsizetype TextLength(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString().size();
    case QMetaType::QByteArray: return AnsiToWide(value.toByteArray()).size();
    default: return 0;
    }
}

// Clears the collection's hold on stores when it goes, whatever happens between.
class StoreHold
{
public:
    // The previous flag is saved first, so a hold nested in another one restores true rather than
    // false.
    explicit StoreHold(TCustomXLSItems &items) : m_items(items), m_previous(items.PreventStoreItems())
    {
        m_items.SetPreventStoreItems(true);
    }
    ~StoreHold() { m_items.SetPreventStoreItems(m_previous); }
    StoreHold(const StoreHold &) = delete;
    StoreHold &operator=(const StoreHold &) = delete;

private:
    TCustomXLSItems &m_items;
    bool m_previous;
};

} // namespace

// ---- TCell ---------------------------------------------------------------------------

TCell::TCell(TCells *owner, quint16 row, quint16 col)
    : TCustomXLSItem(owner)
{
    SetPosition(row, col);
    // While a file is being read, new cells skip the row and column formats.
    if (CommonCellData().ProcessingState != psReading)
        ApplyRowColumnFormats();
}

// A tracked cell leaves the row index (or the pending slot) before its value goes.
TCell::~TCell()
{
    if (m_tracked)
        static_cast<TCells &>(Owner()).UnindexCell(*this);
    DestroyValue();
}

QVariant TCell::Value() const
{
    if (const Texts *texts = TextsPart())
        return texts->Value;
    // The kinds a read file fills sheets with are copied straight out.
    switch (m_typeId) {
    case QMetaType::UnknownType: return {};
    // std::launder is needed because the object was built in the raw bytes by
    // QMetaType::construct.
    case QMetaType::Double: return *std::launder(reinterpret_cast<const double *>(m_storage.bytes));
    case QMetaType::QString: return *std::launder(reinterpret_cast<const QString *>(m_storage.bytes));
    case QMetaType::QDate: return *std::launder(reinterpret_cast<const QDate *>(m_storage.bytes));
    default: return QVariant(QMetaType(m_typeId), m_storage.bytes);
    }
}

bool TCell::HasValue() const
{
    if (const Texts *texts = TextsPart())
        return texts->Value.isValid();
    return m_typeId != QMetaType::UnknownType;
}

// The unique_ptr deletes the Texts part at the end of that statement; the cell is left empty
// either way.
void TCell::DestroyValue()
{
    if (m_typeId == textsHeld)
        std::unique_ptr<Texts> owned(m_storage.texts);
    else if (m_typeId != QMetaType::UnknownType)
        QMetaType(m_typeId).destruct(m_storage.bytes);
    m_typeId = QMetaType::UnknownType;
}

// Once a Texts part exists, every value lives there. Otherwise a value is stored inline only when
// it fits inlineSize with alignment at most 8; an invalid value just empties the cell, and a
// larger one moves into a new Texts part.
void TCell::StoreValue(const QVariant &value)
{
    if (m_typeId == textsHeld) {
        m_storage.texts->Value = value;
        return;
    }
    const QMetaType kind = value.metaType();
    const bool fits = kind.isValid() && kind.sizeOf() <= qsizetype(inlineSize) && kind.alignOf() <= 8;
    if (!value.isValid() || fits) {
        DestroyValue();
        if (value.isValid()) {
            kind.construct(m_storage.bytes, value.constData());
            m_typeId = kind.id();
        }
        return;
    }
    MutableTexts().Value = value;
}

void TCell::SetValue(const QVariant &value)
{
    if (!IsAcceptedKind(value) || TextLength(value) > maxTextLength)
        throw EXLSError(EXLS_BADCELLVALUE);
    // A date put into a cell that holds no date and has format index 0 gets the date format; a
    // cell already holding a date keeps its format.
    if (IsDateValue(value) && !IsDateValue(Value()) && FormatStringIndex() == 0)
        SetFormatStringIndex(dateFormatPosition);
    StoreValue(value);
    // A Nullptr value is stored without marking the item changed.
    if (value.typeId() != QMetaType::Nullptr)
        ItemChanged();
}

// Row 0x0102, column 3 gives the bytes 02 01 03 00.
void TCell::SetPosition(quint16 row, quint16 col)
{
    // The bytes of TCells::CellKey, written in place: every new cell comes here.
    m_key[0] = char(row & 0xFF);
    m_key[1] = char(row >> 8);
    m_key[2] = char(col & 0xFF);
    m_key[3] = char(col >> 8);
}

TCell::Texts &TCell::MutableTexts()
{
    if (m_typeId != textsHeld) {
        auto texts = std::make_unique<Texts>();
        // The current value is read before DestroyValue, which would drop it.
        texts->Value = Value();
        DestroyValue();
        m_storage.texts = texts.release(); // owned by the cell from here on
        m_typeId = textsHeld;
    }
    return *m_storage.texts;
}

QString TCell::Formula() const
{
    const Texts *texts = TextsPart();
    return texts ? texts->Formula : QString();
}

void TCell::SetFormula(const QString &formula)
{
    // An unchanged formula returns early, creating no Texts part and marking no change.
    if (formula == Formula())
        return;
    MutableTexts().Formula = formula;
    ItemChanged();
}

QString TCell::Hyperlink() const
{
    const Texts *texts = TextsPart();
    return texts ? texts->Hyperlink : QString();
}

// A non-empty link also colours and underlines the font, and a cell with no value shows the link
// text as its value.
void TCell::SetHyperlink(const QString &link)
{
    if (link == Hyperlink())
        return;
    MutableTexts().Hyperlink = link;
    if (!link.isEmpty()) { // taking a link away leaves the look as it is
        SetFontColorIndex(5); // blue
        SetFontUnderline(true);
        if (!HasValue())
            StoreValue(link);
    }
    ItemChanged();
}

// Unlike SetHyperlink, this compares nothing, sets the type and leaves the font and value alone.
void TCell::SetHyperlinkAsRead(const QString &link, TCellHyperlinkType type)
{
    Texts &texts = MutableTexts();
    texts.Hyperlink = link;
    texts.HyperlinkType = type;
    ItemChanged();
}

TCellHyperlinkType TCell::HyperlinkType() const
{
    const Texts *texts = TextsPart();
    return texts ? texts->HyperlinkType : hltAuto;
}

// Creates a Texts part when needed, but marks no change.
void TCell::SetHyperlinkType(TCellHyperlinkType type)
{
    MutableTexts().HyperlinkType = type;
}

QString TCell::RichFormat() const
{
    const Texts *texts = TextsPart();
    return texts ? texts->RichFormat : QString();
}

void TCell::SetRichFormat(const QString &richFormat)
{
    if (richFormat == RichFormat())
        return;
    MutableTexts().RichFormat = richFormat;
    ItemChanged();
}

QString TCell::ValueAsString() const
{
    return CellValueAsString(CommonCellData(), XFTableIndex(), Value());
}

QString CellValueAsString(const TCommonWorkbookCellData &data, qint32 xfIndex, const QVariant &value)
{
    const TNumberFormat format = data.FormatStringsTable.GetFormat(data.XFTable.FormatIndexOf(xfIndex));
    // A workbook made here shows built-in formats in the regional settings' form; a
    // file's workbook shows the codes the file gave them.
    const bool regional = data.ProcessingState != psDataFromFile && !IsUserFormat(format.ifmt);
    // An empty format string makes FormatValue use the regional form of the built-in format.
    return FormatValue(value, format.ifmt, regional ? QString() : format.FormatString);
}

void TCell::Clear()
{
    static_cast<TCells &>(Owner()).RemoveCell(*this);
}

// A source with a Texts part is copied field by field. Otherwise the cell's own Texts part is
// dropped first, so that the value is stored inline again.
void TCell::AssignFrom(const TCell &source)
{
    if (&source == this)
        return;
    if (const Texts *texts = source.TextsPart()) {
        MutableTexts() = *texts;
    } else {
        DestroyValue();
        StoreValue(source.Value());
    }
    SetXFIndexQuietly(source.XFTableIndex());
    // The target is marked changed only when the source is stored.
    if (source.Stored())
        ItemChanged();
}

// When the row or the column has the default format, the cell takes the other's format index whole
// (both default give the default). Otherwise each property is merged: pick takes the row's value
// unless it is that property's default, e.g. a row aligned general and a column aligned right give
// right. The flags are combined by or.
void TCell::ApplyRowColumnFormats()
{
    TSheetItemsOwner &sheet = Owner().Sheet();
    const TRow *row = sheet.Rows().Count() ? sheet.Rows().FindItem(Row()) : nullptr;
    const TColumn *column = sheet.Columns().Count() ? sheet.Columns().FindItem(Col()) : nullptr;
    const qint32 defaultIndex = qint32(CommonCellData().XFTable.DefaultIndex());
    const qint32 rowIndex = row ? row->XFTableIndex() : defaultIndex;
    const qint32 columnIndex = column ? column->XFTableIndex() : defaultIndex;
    if (rowIndex == defaultIndex) {
        SetXFIndexQuietly(columnIndex);
        return;
    }
    if (columnIndex == defaultIndex) {
        SetXFIndexQuietly(rowIndex);
        return;
    }

    // The collection's PreventStoreItems flag stays set through all the setters below and is
    // restored afterwards.
    const StoreHold hold(Owner());
    // The row's value unless it is the default, then the column's.
    const auto pick = [&](auto read, auto defaultValue) {
        const auto fromRow = read(*row);
        return fromRow != defaultValue ? fromRow : read(*column);
    };
    const TCellBorderIndex edges[] = {xlBorderLeft, xlBorderRight, xlBorderTop, xlBorderBottom};
    for (const TCellBorderIndex edge : edges)
        SetBorderColorIndex(edge, pick([edge](const TCustomXLSItem &i) { return i.GetBorderColorIndex(edge); },
                                       XLColorAutoBackground));
    for (const TCellBorderIndex edge : edges)
        SetBorderStyle(edge, pick([edge](const TCustomXLSItem &i) { return i.GetBorderStyle(edge); }, bsNone));
    SetFillPatternBGColorIndex(
        pick([](const TCustomXLSItem &i) { return i.FillPatternBGColorIndex(); }, XLColorAutoBackground));
    SetFillPatternFGColorIndex(
        pick([](const TCustomXLSItem &i) { return i.FillPatternFGColorIndex(); }, XLColorAutoForeground));
    SetFillPattern(pick([](const TCustomXLSItem &i) { return i.FillPattern(); }, xlPatternNone));
    SetFormatStringIndex(pick([](const TCustomXLSItem &i) { return i.FormatStringIndex(); }, qsizetype(0)));
    SetHAlign(pick([](const TCustomXLSItem &i) { return i.HAlign(); }, xlHAlignGeneral));
    SetVAlign(pick([](const TCustomXLSItem &i) { return i.VAlign(); }, xlVAlignBottom));
    SetWrap(row->Wrap() || column->Wrap());
    SetRotation(pick([](const TCustomXLSItem &i) { return i.Rotation(); }, quint8(0)));
    SetIndent(pick([](const TCustomXLSItem &i) { return i.Indent(); }, quint8(0)));
    SetFontBold(row->FontBold() || column->FontBold());
    SetFontItalic(row->FontItalic() || column->FontItalic());
    SetFontUnderline(row->FontUnderline() || column->FontUnderline());
    SetFontStrikeOut(row->FontStrikeOut() || column->FontStrikeOut());
    SetFontUnderlineStyle(pick([](const TCustomXLSItem &i) { return i.FontUnderlineStyle(); }, xlFontUnderlineNone));
    SetFontSSStyle(pick([](const TCustomXLSItem &i) { return i.FontSSStyle(); }, xlFontSSNone));
    SetFontName(pick([](const TCustomXLSItem &i) { return i.FontName(); }, TFontData().NameText()));
    SetFontColorIndex(pick([](const TCustomXLSItem &i) { return i.FontColorIndex(); }, XLColorAutoForeground));
    SetFontHeight(pick([](const TCustomXLSItem &i) { return i.FontHeight(); }, TFontData().Height));
}

// ---- TCells --------------------------------------------------------------------------

TCells::TCells(TSheetItemsOwner *sheet, PCommonWorkbookCellData commonCellData)
    : TCustomXLSItems(sheet, commonCellData)
{
}

TCells::~TCells()
{
    // The base frees the cells after this object is gone: they must not call back.
    for (qsizetype i = 0; i < Count(); ++i)
        ItemByIndex(i).m_tracked = false;
    if (m_pending)
        m_pending->m_tracked = false;
}

// An unstored pending cell stays pending; a stored one moves into the row index.
void TCells::IndexPendingCell()
{
    if (m_pending && m_pending->Stored()) {
        TCell *cell = std::exchange(m_pending, nullptr);
        IndexCell(*cell);
    }
}

namespace {

// The first cell of a row at or after a column.
std::vector<TCell *>::iterator ColumnPosition(std::vector<TCell *> &row, quint16 col)
{
    // For a row with columns 1, 4, 9: column 12 gives end, column 4 the cell at 4, column 5 the
    // cell at 9.
    if (row.empty() || row.back()->Col() < col)
        return row.end(); // cells mostly come column by column
    return std::lower_bound(row.begin(), row.end(), col,
                            [](const TCell *cell, quint16 c) { return cell->Col() < c; });
}

} // namespace

void TCells::IndexCell(TCell &cell)
{
    // The outer vector grows to the cell's row, so a cell in row 500 makes rows 0 to 500 exist.
    if (cell.Row() >= m_rowCells.size())
        m_rowCells.resize(size_t(cell.Row()) + 1);
    std::vector<TCell *> &row = m_rowCells[cell.Row()];
    if (row.empty() && m_columnsPerRow > 0)
        row.reserve(m_columnsPerRow);
    const auto at = ColumnPosition(row, cell.Col());
    // A cell moved onto another one that has yet to move on takes its place; the
    // other one comes back when it moves.
    if (at != row.end() && (*at)->Col() == cell.Col()) {
        (*at)->m_tracked = false;
        *at = &cell;
    } else {
        row.insert(at, &cell);
    }
    cell.m_tracked = true;
}

// Clamps to 65536 rows and 256 columns, then to maxCells: 100000 rows of 10 columns give 655360
// cells when maxCells allows it.
void TCells::ReserveForRead(quint32 rows, quint16 columns, qsizetype maxCells)
{
    rows = std::min<quint32>(rows, 65536);
    columns = std::min<quint16>(columns, 256);
    const qsizetype cells = std::min<qsizetype>(qsizetype(rows) * columns, maxCells);
    if (cells <= 0)
        return;
    ReserveItems(Count() + cells);
    if (m_rowCells.size() < rows)
        m_rowCells.reserve(rows);
    // a row's index gets the announced width when that is small: a wide, sparse
    // sheet would waste what a row never fills
    m_columnsPerRow = columns <= 64 ? columns : 0;
}

// A pending cell has no row entry and only clears the pending slot.
void TCells::UnindexCell(TCell &cell)
{
    cell.m_tracked = false;
    if (m_pending == &cell) {
        m_pending = nullptr;
        return;
    }
    if (cell.Row() >= m_rowCells.size())
        return;
    std::vector<TCell *> &row = m_rowCells[cell.Row()];
    const auto at = ColumnPosition(row, cell.Col());
    // The cell is erased only if it still holds its slot; another cell may have taken it (see
    // IndexCell).
    if (at != row.end() && *at == &cell)
        row.erase(at);
}

QByteArray TCells::CellKey(quint16 row, quint16 col)
{
    const char key[4] = {char(row & 0xFF), char(row >> 8), char(col & 0xFF), char(col >> 8)};
    return QByteArray(key, 4);
}

// Only allocations of exactly a TCell's size use the pool; any other size goes to the global
// operator new.
void *TCell::operator new(std::size_t size)
{
    return size == sizeof(TCell) ? TCellPool::Instance().Allocate() : ::operator new(size);
}

// The size decides the path, matching operator new, so pool cells return to the pool.
void TCell::operator delete(void *cell, std::size_t size) noexcept
{
    if (!cell)
        return;
    if (size == sizeof(TCell))
        TCellPool::Instance().Free(cell);
    else
        ::operator delete(cell);
}

QByteArray TCells::ItemKey(const TCustomXLSItem &item) const
{
    // Lookups compare many keys: the cell's own bytes serve without a copy.
    return QByteArray::fromRawData(static_cast<const TCell &>(item).m_key, 4);
}

// Throws EXLS_BADROWCOL for a column IsValidCol refuses. A new cell is tracked so that its
// destructor clears the pending slot; it joins the row index on a later lookup once stored.
TCell &TCells::Items(quint16 row, quint16 col)
{
    if (!IsValidCol(col))
        throw EXLSError(EXLS_BADROWCOL);
    if (TCell *cell = FindCell(row, col))
        return *cell;
    TCell &cell = KeepTemporary(std::make_unique<TCell>(this, row, col));
    m_pending = &cell;
    cell.m_tracked = true;
    return cell;
}

TCell *TCells::FindCell(quint16 row, quint16 col)
{
    // The pending cell is indexed first, or a cell just made and stored would not be found.
    IndexPendingCell();
    if (row >= m_rowCells.size())
        return nullptr;
    std::vector<TCell *> &cells = m_rowCells[row];
    const auto at = ColumnPosition(cells, col);
    return at != cells.end() && (*at)->Col() == col ? *at : nullptr;
}

// All four bounds are inclusive.
void TCells::ClearCellsRange(quint16 topRow, quint16 bottomRow, quint16 leftColumn, quint16 rightColumn)
{
    RemoveStoredWhere([=](const TCustomXLSItem &item) {
        const TCell &cell = static_cast<const TCell &>(item);
        return cell.Row() >= topRow && cell.Row() <= bottomRow && cell.Col() >= leftColumn && cell.Col() <= rightColumn;
    });
}

void TCells::RemoveCell(TCell &cell)
{
    RemoveStored(cell);
}

// The old key is taken and the cell unindexed before SetPosition, because UnindexCell finds the
// cell by its current position and StoredKeyChanged needs the old key.
void TCells::ChangeCellKey(qsizetype index, quint16 row, quint16 col)
{
    IndexPendingCell();
    TCell &cell = ItemByIndex(index);
    const QByteArray oldKey = CellKey(cell.Row(), cell.Col());
    UnindexCell(cell);
    cell.SetPosition(row, col);
    IndexCell(cell);
    StoredKeyChanged(index, oldKey);
}
