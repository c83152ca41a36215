/*
 * Implements the sheet, the ordered sheet list and the workbook. Every sheet is built on the
 * workbook's shared cell data and learns its position from the list, which owns the sheets through
 * unique pointers and rewrites each sheet's index after every insertion, move or removal. Names
 * pass CheckSheetName before a sheet is made and positions are checked before the list changes, so
 * a refused call leaves the list as it was. The workbook's Clear rebuilds the shared tables at
 * their own addresses because sheet items keep pointers to them.
 */
#include "TWorkbook.h"

#include "TBIFFStream.h"
#include "TCellComment.h"
#include "TCellValidation.h"
#include "XLSError.h"

#include <memory>
#include <stdexcept>
#include <string>

// --- TSheet -------------------------------------------------------------------------------

TSheet::TSheet(TWorkbook *workbook)
    : TSheetItems(&workbook->CommonCellData()),
      m_workbook(workbook),
      m_ranges(this),
      m_pageSetup(this),
      m_cellValidations(std::make_unique<TCellValidations>()),
      m_cellComments(std::make_unique<TCellComments>())
{
    // NewSheet builds the sheet before it enters the list, so IndexOf finds nothing here and the
    // index stays -1 until Add or Reindex sets it.
    UpdateIndex();
}

TSheet::~TSheet() = default;

void TSheet::UpdateIndex()
{
    m_index = qint32(m_workbook->Sheets().IndexOf(this));
}

void TSheet::SetName(const QString &name)
{
    // Returning early matters: CheckSheetName would otherwise find this very sheet under that name
    // and refuse it.
    if (name == m_name)
        return;
    if (const TXLSErrorCode code = m_workbook->Sheets().CheckSheetName(name))
        throw EXLSError(code);
    m_name = name;
}

void TSheet::Protect(const QByteArray &password)
{
    ProtectWithMode(password, DefaultSheetProtectMode);
}

void TSheet::ProtectWithMode(const QByteArray &password, quint16 protectMode)
{
    const quint16 hash = BIFF8PasswordHash(password);
    m_protectPassword = password;
    m_protectPasswordHash = hash;
    m_protectMode = protectMode;
}

namespace {

// A password too long to have been given cannot open anything.
bool PasswordMatches(const QByteArray &password, quint16 hash)
{
    return password.size() <= 15 && BIFF8PasswordHash(password) == hash;
}

} // namespace

bool TSheet::UnProtect(const QByteArray &password)
{
    if (!PasswordMatches(password, m_protectPasswordHash))
        return false;
    UnProtectWithoutPassword();
    return true;
}

void TSheet::UnProtectWithoutPassword()
{
    // Clearing the hash is what makes IsProtected false; the kept password hash read from a file
    // is left alone.
    m_protectPassword.clear();
    m_protectPasswordHash = 0;
    m_protectMode = DefaultSheetProtectMode;
}

void TSheet::AssignFrom(TSheet &source)
{
    TCells &sourceCells = source.Cells();
    // Only the source's coordinates are written, so cells of this sheet that the source lacks
    // stay; rows and columns below work the same way.
    for (qsizetype i = 0; i < sourceCells.Count(); ++i) {
        const TCell &cell = sourceCells.ItemByIndex(i);
        Cells().Items(cell.Row(), cell.Col()).AssignFrom(cell);
    }
    TRows &sourceRows = source.Rows();
    for (qsizetype i = 0; i < sourceRows.Count(); ++i) {
        const TRow &row = sourceRows.ItemByIndex(i);
        Rows().Items(row.Index()).AssignFrom(row);
    }
    TColumns &sourceColumns = source.Columns();
    for (qsizetype i = 0; i < sourceColumns.Count(); ++i) {
        const TColumn &column = sourceColumns.ItemByIndex(i);
        Columns().Items(column.Index()).AssignFrom(column);
    }
    // Ranges are appended to the ones this sheet already has rather than replacing them; page
    // breaks and pictures are added likewise.
    for (qsizetype i = 0; i < source.Ranges().RangesCount(); ++i)
        m_ranges.Add().AssignFrom(source.Ranges().Items(i));
    m_pageSetup.AssignFrom(source.PageSetup());
    m_pageBreaks.AddCellCoords(source.PageBreaks());
    // a picture held in memory or placed by pixels comes along whole
    for (qsizetype i = 0; i < source.Images().Count(); ++i)
        m_images.AddItem(source.Images().Items(i).Copy());
    WindowOptions = source.WindowOptions;
}

void TSheet::Group(bool rows, int from, int to, bool raise)
{
    // The counter is an int so a range ending at row 65535 still stops: a quint16 counter would
    // wrap to 0 and never exceed it. A from greater than to runs no step.
    for (int index = from; index <= to; ++index) {
        TCustomRowCol &item = rows ? static_cast<TCustomRowCol &>(Rows().Items(quint16(index)))
                                   : static_cast<TCustomRowCol &>(Columns().Items(quint16(index)));
        if (raise)
            item.IncOutlineLevel();
        else
            item.DecOutlineLevel();
    }
}

void TSheet::GroupRows(quint16 rowFrom, quint16 rowTo)
{
    Group(true, rowFrom, rowTo, true);
}

void TSheet::UnGroupRows(quint16 rowFrom, quint16 rowTo)
{
    Group(true, rowFrom, rowTo, false);
}

void TSheet::GroupColumns(quint8 columnFrom, quint8 columnTo)
{
    Group(false, columnFrom, columnTo, true);
}

void TSheet::UnGroupColumns(quint8 columnFrom, quint8 columnTo)
{
    Group(false, columnFrom, columnTo, false);
}

bool TSheet::FindMergedRectContainingCellCoord(quint16 row, quint8 column, TRangeRect &rect) const
{
    for (qsizetype i = 0; i < m_ranges.RangesCount(); ++i) {
        const TRange &range = m_ranges.Items(i);
        if (range.Merged() && range.FindRectContainingCellCoord(row, column, rect))
            return true;
    }
    return false;
}

bool TSheet::FindMergedRectContainingCell(const TCell &cell, TRangeRect &rect) const
{
    return FindMergedRectContainingCellCoord(cell.Row(), quint8(cell.Col() & 0xFF), rect);
}

bool TSheet::GetUsedRect(TRangeRect &rect)
{
    TCells &cells = Cells();
    if (cells.Count() == 0)
        return false;
    // The starts are the extremes so the first cell replaces them; cells at (3,5) and (10,2) give
    // rows 3..10 and columns 2..5.
    quint16 rowFrom = 65535, rowTo = 0, columnFrom = 255, columnTo = 0;
    for (qsizetype i = 0; i < cells.Count(); ++i) {
        const TCell &cell = cells.ItemByIndex(i);
        rowFrom = std::min(rowFrom, cell.Row());
        rowTo = std::max(rowTo, cell.Row());
        columnFrom = std::min(columnFrom, cell.Col());
        columnTo = std::max(columnTo, cell.Col());
    }
    rect.RowFrom = rowFrom;
    rect.RowTo = rowTo;
    rect.ColumnFrom = quint8(columnFrom);
    rect.ColumnTo = quint8(columnTo);
    return true;
}

void TSheet::Freeze(quint16 row, quint8 column)
{
    WindowOptions.FreezePoint.Row = row;
    WindowOptions.FreezePoint.Column = column;
}

void TSheet::UnFreeze()
{
    Freeze(0, 0);
}

// --- TSheets ------------------------------------------------------------------------------

TSheets::~TSheets() = default;

void TSheets::CheckIndex(qsizetype index, qsizetype count) const
{
    // The count is a parameter so insert positions can be checked against Count()+1, which allows
    // a place after the last sheet.
    if (index < 0 || index >= count)
        throw std::out_of_range("List index (" + std::to_string(index) + ") out of bounds !");
}

TSheet &TSheets::Items(qsizetype index) const
{
    CheckIndex(index, Count());
    return *m_sheets[size_t(index)];
}

TSheet *TSheets::ByName(const QString &sheetName) const
{
    for (const auto &sheet : m_sheets)
        if (sheet->Name() == sheetName)
            return sheet.get();
    return nullptr;
}

qsizetype TSheets::IndexOf(const TSheet *sheet) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].get() == sheet)
            return qsizetype(i);
    return -1;
}

TXLSErrorCode TSheets::CheckSheetName(const QString &sheetName) const
{
    if (sheetName.isEmpty() || sheetName.size() > 255)
        return EXLS_BADSHEETNAMELENGTH;
    // blanks and control characters at either end do not count
    qsizetype first = 0;
    qsizetype last = sheetName.size() - 1;
    // Example: "  " moves first past last, so a name of blanks only is refused; ByName still
    // compares the untrimmed name, so " A" and "A" count as different.
    while (first <= last && sheetName[first].unicode() <= u' ')
        ++first;
    while (last >= first && sheetName[last].unicode() <= u' ')
        --last;
    if (first > last || ByName(sheetName))
        return EXLS_BADSHEETNAME;
    return EXLS_NOERROR;
}

std::unique_ptr<TSheet> TSheets::NewSheet(const QString &sheetName) const
{
    if (const TXLSErrorCode code = CheckSheetName(sheetName))
        throw EXLSError(code);
    auto sheet = std::make_unique<TSheet>(m_workbook);
    sheet->m_name = sheetName;
    return sheet;
}

void TSheets::Reindex()
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        m_sheets[i]->m_index = qint32(i);
}

TSheet &TSheets::Add(const QString &sheetName)
{
    m_sheets.push_back(NewSheet(sheetName));
    // Only the new last sheet needs its index here; the others keep their positions, so no Reindex
    // is run.
    m_sheets.back()->m_index = qint32(m_sheets.size()) - 1;
    return *m_sheets.back();
}

TSheet &TSheets::AddTo(qsizetype destIndex, const QString &sheetName)
{
    // Checked before Add, so a bad position adds nothing; after Add the count has grown, so Move
    // accepts destIndex. Sheets A, B, C and AddTo(1, "X") give A, X, B, C.
    CheckIndex(destIndex, Count() + 1);
    TSheet &sheet = Add(sheetName);
    Move(Count() - 1, destIndex);
    return sheet;
}

void TSheets::Move(qsizetype sourceIndex, qsizetype destIndex)
{
    CheckIndex(sourceIndex, Count());
    CheckIndex(destIndex, Count());
    // destIndex is a position in the list after the removal: Move(0, 2) on A, B, C gives B, C, A.
    std::unique_ptr<TSheet> sheet = std::move(m_sheets[size_t(sourceIndex)]);
    m_sheets.erase(m_sheets.begin() + sourceIndex);
    m_sheets.insert(m_sheets.begin() + destIndex, std::move(sheet));
    Reindex();
}

TSheet &TSheets::Copy(qsizetype sourceIndex, qsizetype destIndex, const QString &newSheetName)
{
    // Name, source and position are all checked before the insert; on a throw the new sheet is
    // freed by its unique pointer and the list is untouched.
    std::unique_ptr<TSheet> sheet = NewSheet(newSheetName);
    TSheet &source = Items(sourceIndex);
    CheckIndex(destIndex, Count() + 1);
    sheet->AssignFrom(source);
    // The reference is taken before the pointer is moved into the list, after which sheet is
    // empty.
    TSheet &copy = *sheet;
    m_sheets.insert(m_sheets.begin() + destIndex, std::move(sheet));
    Reindex();
    return copy;
}

void TSheets::Delete(qsizetype index)
{
    CheckIndex(index, Count());
    m_sheets.erase(m_sheets.begin() + index);
    Reindex();
}

void TSheets::DeleteByName(const QString &sheetName)
{
    // No entry of the list is null, so IndexOf(nullptr) answers -1 when no sheet has that name.
    const qsizetype index = IndexOf(ByName(sheetName));
    if (index >= 0)
        Delete(index);
}

void TSheets::Clear()
{
    m_sheets.clear();
}

// --- TWorkbook ----------------------------------------------------------------------------

TWorkbook::TWorkbook(int sheetCount)
    : m_sheets(this)
{
    for (int i = 1; i <= sheetCount; ++i)
        m_sheets.Add(QStringLiteral("Sheet") + QString::number(i)); // no arg(): it would load locale code for a digit
    if (sheetCount > 0)
        m_sheets.Items(0).SetSelected(true);
}

TWorkbook::~TWorkbook()
{
    // Frees the sheets first, while the shared tables they point to still exist.
    m_sheets.Clear();
}

namespace {

// A table started afresh where it stands: the sheets' items keep the tables' address.
template <typename T>
void RenewInPlace(T &table)
{
    // The table's address does not change, so pointers to it held elsewhere stay valid; the type
    // must be default-constructible.
    std::destroy_at(&table);
    std::construct_at(&table);
}

} // namespace

void TWorkbook::Clear()
{
    m_sheets.Clear();
    // Sheets go first so no sheet item still refers to old entries; a renewed XF table holds the
    // default format at index 0 with DefaultIndex 0, where its own Clear would leave it empty.
    RenewInPlace(m_commonCellData.FormatStringsTable);
    RenewInPlace(m_commonCellData.FontTable);
    RenewInPlace(m_commonCellData.XFTable);
    m_linkTable.Clear();
    UnProtectWithoutPassword();
}

void TWorkbook::Protect(const QByteArray &password)
{
    const quint16 hash = BIFF8PasswordHash(password);
    m_protectPassword = password;
    m_protectPasswordHash = hash;
}

bool TWorkbook::UnProtect(const QByteArray &password)
{
    if (!PasswordMatches(password, m_protectPasswordHash))
        return false;
    UnProtectWithoutPassword();
    return true;
}

void TWorkbook::UnProtectWithoutPassword()
{
    m_protectPassword.clear();
    m_protectPasswordHash = 0;
}
