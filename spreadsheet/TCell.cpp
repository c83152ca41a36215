#include "TCell.h"

#include "TCustomRowCol.h"
#include "XLSError.h"
#include "XLSErrorValue.h"
#include "XLSStrings.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype maxTextLength = 65535;
constexpr qsizetype dateFormatPosition = 13; // "mm/dd/yy"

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
    if (CommonCellData().ProcessingState != psReading)
        ApplyRowColumnFormats();
}

TCell::~TCell()
{
    if (m_tracked)
        static_cast<TCells &>(Owner()).UnindexCell(*this);
}

void TCell::SetValue(const QVariant &value)
{
    if (!IsAcceptedKind(value) || TextLength(value) > maxTextLength)
        throw EXLSError(EXLS_BADCELLVALUE);
    if (IsDateValue(value) && !IsDateValue(m_value) && FormatStringIndex() == 0)
        SetFormatStringIndex(dateFormatPosition);
    m_value = value;
    if (value.typeId() != QMetaType::Nullptr)
        ItemChanged();
}

void TCell::SetPosition(quint16 row, quint16 col)
{
    m_row = row;
    m_col = col;
    const QByteArray key = TCells::CellKey(row, col);
    std::copy(key.begin(), key.end(), m_key);
}

TCell::Texts &TCell::MutableTexts()
{
    if (!m_texts)
        m_texts = std::make_unique<Texts>();
    return *m_texts;
}

QString TCell::Formula() const
{
    return m_texts ? m_texts->Formula : QString();
}

void TCell::SetFormula(const QString &formula)
{
    if (formula == Formula())
        return;
    MutableTexts().Formula = formula;
    ItemChanged();
}

QString TCell::Hyperlink() const
{
    return m_texts ? m_texts->Hyperlink : QString();
}

void TCell::SetHyperlink(const QString &link)
{
    if (link == Hyperlink())
        return;
    MutableTexts().Hyperlink = link;
    if (!link.isEmpty()) { // taking a link away leaves the look as it is
        SetFontColorIndex(5); // blue
        SetFontUnderline(true);
        if (!m_value.isValid())
            m_value = link;
    }
    ItemChanged();
}

TCellHyperlinkType TCell::HyperlinkType() const
{
    return m_texts ? m_texts->HyperlinkType : hltAuto;
}

void TCell::SetHyperlinkType(TCellHyperlinkType type)
{
    MutableTexts().HyperlinkType = type;
}

QString TCell::RichFormat() const
{
    return m_texts ? m_texts->RichFormat : QString();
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
    const TCommonWorkbookCellData &data = CommonCellData();
    const TNumberFormat format = data.FormatStringsTable.GetFormat(FormatStringIndex());
    // A workbook made here shows built-in formats in the regional settings' form; a
    // file's workbook shows the codes the file gave them.
    const bool regional = data.ProcessingState != psDataFromFile && !IsUserFormat(format.ifmt);
    return FormatValue(m_value, format.ifmt, regional ? QString() : format.FormatString);
}

void TCell::Clear()
{
    static_cast<TCells &>(Owner()).RemoveCell(*this);
}

void TCell::AssignFrom(const TCell &source)
{
    m_value = source.m_value;
    m_texts = source.m_texts ? std::make_unique<Texts>(*source.m_texts) : nullptr;
    SetXFIndexQuietly(source.XFTableIndex());
    if (source.Stored())
        ItemChanged();
}

void TCell::ApplyRowColumnFormats()
{
    TSheetItemsOwner &sheet = Owner().Sheet();
    const TRow *row = sheet.Rows().Count() ? sheet.Rows().FindItem(m_row) : nullptr;
    const TColumn *column = sheet.Columns().Count() ? sheet.Columns().FindItem(m_col) : nullptr;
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
    for (std::vector<TCell *> &row : m_rowCells)
        for (TCell *cell : row)
            cell->m_tracked = false;
    if (m_pending)
        m_pending->m_tracked = false;
}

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
    if (row.empty() || row.back()->Col() < col)
        return row.end(); // cells mostly come column by column
    return std::lower_bound(row.begin(), row.end(), col,
                            [](const TCell *cell, quint16 c) { return cell->Col() < c; });
}

} // namespace

void TCells::IndexCell(TCell &cell)
{
    if (cell.m_row >= m_rowCells.size())
        m_rowCells.resize(size_t(cell.m_row) + 1);
    std::vector<TCell *> &row = m_rowCells[cell.m_row];
    const auto at = ColumnPosition(row, cell.m_col);
    // A cell moved onto another one that has yet to move on takes its place.
    if (at != row.end() && (*at)->Col() == cell.m_col)
        *at = &cell;
    else
        row.insert(at, &cell);
    cell.m_tracked = true;
}

void TCells::UnindexCell(TCell &cell)
{
    cell.m_tracked = false;
    if (m_pending == &cell) {
        m_pending = nullptr;
        return;
    }
    if (cell.m_row >= m_rowCells.size())
        return;
    std::vector<TCell *> &row = m_rowCells[cell.m_row];
    const auto at = ColumnPosition(row, cell.m_col);
    if (at != row.end() && *at == &cell)
        row.erase(at);
}

QByteArray TCells::CellKey(quint16 row, quint16 col)
{
    const char key[4] = {char(row & 0xFF), char(row >> 8), char(col & 0xFF), char(col >> 8)};
    return QByteArray(key, 4);
}

QByteArray TCells::ItemKey(const TCustomXLSItem &item) const
{
    // Lookups compare many keys: the cell's own bytes serve without a copy.
    return QByteArray::fromRawData(static_cast<const TCell &>(item).m_key, 4);
}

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
    IndexPendingCell();
    if (row >= m_rowCells.size())
        return nullptr;
    std::vector<TCell *> &cells = m_rowCells[row];
    const auto at = ColumnPosition(cells, col);
    return at != cells.end() && (*at)->Col() == col ? *at : nullptr;
}

void TCells::ClearCellsRange(quint16 topRow, quint16 bottomRow, quint16 leftColumn, quint16 rightColumn)
{
    RemoveStoredWhere([=](const TCustomXLSItem &item) {
        const TCell &cell = static_cast<const TCell &>(item);
        return cell.m_row >= topRow && cell.m_row <= bottomRow && cell.m_col >= leftColumn && cell.m_col <= rightColumn;
    });
}

void TCells::RemoveCell(TCell &cell)
{
    RemoveStored(cell);
}

void TCells::ChangeCellKey(qsizetype index, quint16 row, quint16 col)
{
    IndexPendingCell();
    TCell &cell = ItemByIndex(index);
    const QByteArray oldKey = CellKey(cell.m_row, cell.m_col);
    UnindexCell(cell);
    cell.SetPosition(row, col);
    IndexCell(cell);
    StoredKeyChanged(index, oldKey);
}
