#pragma once

// The top of the workbook model: the workbook with the tables its sheets share, the
// ordered list of sheets, and a sheet with its cells, ranges, page setup, pictures,
// comments, validations, protection and window options.

#include "RangeRects.h"
#include "TCustomRowCol.h"
#include "TPageSetup.h"
#include "TRange.h"
#include "TXLSImage.h"
#include "TXLSWriterTXT.h"
#include "XLSLinkTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class TCellComments;
class TCellValidations;
class TWorkbook;

/// How a sheet's window shows it.
struct TSheetWindowOptions
{
    bool DisplayGrids = true;
    bool DisplayRightToLeft = false;
    bool DisplayRowColHeaders = true;
    bool DisplayZero = true;
    /// The top-left cell of the scrolling part; row 0, column 0: no frozen panes.
    TCellCoord FreezePoint;
    quint8 ZoomPercent = 100;
    bool PageBreakPreview = false;
};

/// The option bits of sheet protection: selecting locked and unlocked cells allowed.
constexpr quint16 DefaultSheetProtectMode = 0x4400;

/// One sheet: its cells, rows and columns (TSheetItems) and the rest it owns.
class TSheet : public TSheetItems
{
public:
    /// A sheet of the workbook, not yet in its list (Index -1): visible, not
    /// selected, not protected, everything empty.
    explicit TSheet(TWorkbook *workbook);
    ~TSheet();

    TWorkbook &Workbook() const { return *m_workbook; }
    TRanges &Ranges() { return m_ranges; }
    const TRanges &Ranges() const { return m_ranges; }
    TPageSetup &PageSetup() { return m_pageSetup; }
    const TPageSetup &PageSetup() const { return m_pageSetup; }
    /// The page breaks as cells.
    TCellCoords &PageBreaks() { return m_pageBreaks; }
    const TCellCoords &PageBreaks() const { return m_pageBreaks; }
    TXLSImages &Images() { return m_images; }
    const TXLSImages &Images() const { return m_images; }
    TCellValidations &CellValidations() const { return *m_cellValidations; }
    TCellComments &CellComments() const { return *m_cellComments; }

    /// The position in the workbook's list; -1 when not in it.
    qint32 Index() const { return m_index; }
    /// Takes the position the sheet has now in the workbook's list.
    void UpdateIndex();

    QString Name() const { return m_name; }
    /// Throws EXLSError EXLS_BADSHEETNAMELENGTH or EXLS_BADSHEETNAME for a name the
    /// workbook's sheets refuse; giving the sheet its own name again changes nothing.
    void SetName(const QString &name);

    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }
    bool Selected() const { return m_selected; }
    void SetSelected(bool value) { m_selected = value; }

    bool IsProtected() const { return m_protectPasswordHash != 0; }
    quint16 ProtectPasswordHash() const { return m_protectPasswordHash; }
    void SetProtectPasswordHash(quint16 value) { m_protectPasswordHash = value; }
    /// The option bits of the sheet-protection record.
    quint16 ProtectMode() const { return m_protectMode; }
    void SetProtectMode(quint16 value) { m_protectMode = value; }
    /// The password hash of an unprotected sheet's PASSWORD record read from a file
    /// (a sheet whose protection was lifted keeps it): written back as it was, 0 for none.
    quint16 KeptPasswordHash() const { return m_keptPasswordHash; }
    void SetKeptPasswordHash(quint16 value) { m_keptPasswordHash = value; }
    /// ProtectWithMode with the default mode.
    void Protect(const QByteArray &password);
    /// Keeps the password (0 to 15 characters of the library's code page; an empty
    /// one protects too), its hash and the mode. Throws std::runtime_error "Sheet
    /// protection password must have 0-15 characters.", changing nothing.
    void ProtectWithMode(const QByteArray &password, quint16 protectMode);
    /// Lifts the protection when the password's hash matches; false otherwise.
    bool UnProtect(const QByteArray &password);
    void UnProtectWithoutPassword();

    /// Copies another sheet's cells, rows, columns, ranges, page setup, page breaks,
    /// pictures and window options; name, protection, visibility, selection,
    /// comments and validations stay the sheet's own.
    void AssignFrom(TSheet &source);

    /// Raises (lowers) the outline level of rows rowFrom..rowTo; nothing when rowTo
    /// lies before rowFrom.
    void GroupRows(quint16 rowFrom, quint16 rowTo);
    void UnGroupRows(quint16 rowFrom, quint16 rowTo);
    void GroupColumns(quint8 columnFrom, quint8 columnTo);
    void UnGroupColumns(quint8 columnFrom, quint8 columnTo);

    /// The rectangle of the first merged range that holds the cell; false when none.
    bool FindMergedRectContainingCellCoord(quint16 row, quint8 column, TRangeRect &rect) const;
    bool FindMergedRectContainingCell(const TCell &cell, TRangeRect &rect) const;
    /// The rows and columns the stored cells span; false, leaving rect alone, when
    /// the sheet has none. The relative flags stay as they are.
    bool GetUsedRect(TRangeRect &rect);

    /// The used rectangle as an HTML table (TXLSWriterHTML); a sheet without stored
    /// cells writes nothing and creates no file.
    void SaveAsHTML(const QString &fileName);
    void SaveToStreamAsHTML(QIODevice &stream);
    /// The given rectangle, always.
    void SaveRectAsHTML(const QString &fileName, const TRangeRect &rect);
    void SaveRectToStreamAsHTML(QIODevice &stream, const TRangeRect &rect);
    /// The same as delimited text (TXLSWriterTXT).
    void SaveAsTXT(const QString &fileName, TTXTFileType fileType);
    void SaveToStreamAsTXT(QIODevice &stream, TTXTFileType fileType);
    void SaveRectAsTXT(const QString &fileName, TTXTFileType fileType, const TRangeRect &rect);
    void SaveRectToStreamAsTXT(QIODevice &stream, TTXTFileType fileType, const TRangeRect &rect);

    /// Freezes the rows above and the columns left of a cell.
    void Freeze(quint16 row, quint8 column);
    void UnFreeze();

    TSheetWindowOptions WindowOptions;

    /// A formula cell as a file held it, kept so that a save writes back what was
    /// read: the text it decoded to (empty when it could not be decoded) and the
    /// FORMULA record's option word and parsed bytes (length word, tokens, array
    /// constants); for the first cell of a shared or array formula also the
    /// SHRFMLA or ARRAY body that follows it.
    struct TFileFormula
    {
        QString Text;
        QByteArray Tail;
        QByteArray Shared;
        QByteArray Array;
    };
    /// The file's formulas by cell (FileFormulaKey); used by the writer as long as
    /// the cell's formula text is the one read.
    QHash<quint32, TFileFormula> &FileFormulas() { return m_fileFormulas; }
    static quint32 FileFormulaKey(quint16 row, quint16 column) { return quint32(row) << 8 | (column & 0xFF); }

private:
    friend class TSheets;
    void Group(bool rows, int from, int to, bool raise);

    TWorkbook *m_workbook;
    TRanges m_ranges;
    qint32 m_index = -1;
    QString m_name;
    TPageSetup m_pageSetup;
    TCellCoords m_pageBreaks;
    TXLSImages m_images;
    QByteArray m_protectPassword;
    quint16 m_keptPasswordHash = 0;
    quint16 m_protectPasswordHash = 0;
    quint16 m_protectMode = DefaultSheetProtectMode;
    std::unique_ptr<TCellValidations> m_cellValidations;
    std::unique_ptr<TCellComments> m_cellComments;
    bool m_visible = true;
    bool m_selected = false;
    QHash<quint32, TFileFormula> m_fileFormulas;
};

/// The sheets of a workbook in tab order, owned. Every change of order gives each
/// sheet its new Index.
class TSheets
{
public:
    explicit TSheets(TWorkbook *workbook) : m_workbook(workbook) {}
    ~TSheets();
    TSheets(const TSheets &) = delete;
    TSheets &operator=(const TSheets &) = delete;

    qsizetype Count() const { return qsizetype(m_sheets.size()); }
    /// The sheet at a position; std::out_of_range "List index (n) out of bounds !"
    /// outside the list.
    TSheet &Items(qsizetype index) const;
    /// The first sheet of exactly that name (letter case counts); nullptr when none.
    TSheet *ByName(const QString &sheetName) const;
    /// The position of a sheet; -1 when it is not in the list.
    qsizetype IndexOf(const TSheet *sheet) const;
    /// 0 when a new sheet may take the name, else EXLS_BADSHEETNAMELENGTH (empty or
    /// longer than 255) or EXLS_BADSHEETNAME (blank, or a sheet's name already).
    TXLSErrorCode CheckSheetName(const QString &sheetName) const;

    /// Appends a sheet of that name; EXLSError for a name CheckSheetName refuses.
    TSheet &Add(const QString &sheetName);
    /// Add, then moved to position destIndex.
    TSheet &AddTo(qsizetype destIndex, const QString &sheetName);
    void Move(qsizetype sourceIndex, qsizetype destIndex);
    /// A copy of the sheet at sourceIndex (TSheet::AssignFrom) named newSheetName,
    /// put at destIndex (0..Count). A refused name or position changes nothing.
    TSheet &Copy(qsizetype sourceIndex, qsizetype destIndex, const QString &newSheetName);
    /// Frees the sheet at a position; the last sheet may go too.
    void Delete(qsizetype index);
    /// Deletes the sheet of that name; nothing when there is none.
    void DeleteByName(const QString &sheetName);
    void Clear();

private:
    void CheckIndex(qsizetype index, qsizetype count) const;
    void Reindex();
    std::unique_ptr<TSheet> NewSheet(const QString &sheetName) const;

    TWorkbook *m_workbook;
    std::vector<std::unique_ptr<TSheet>> m_sheets;
};

/// A workbook: its sheets and what they share (number formats, fonts, cell formats,
/// palette, link table) and its protection.
class TWorkbook
{
public:
    /// A workbook of sheetCount sheets named "Sheet1", "Sheet2", ...; the first is
    /// selected.
    explicit TWorkbook(int sheetCount = 0);
    ~TWorkbook();
    TWorkbook(const TWorkbook &) = delete;
    TWorkbook &operator=(const TWorkbook &) = delete;

    TSheets &Sheets() { return m_sheets; }
    const TSheets &Sheets() const { return m_sheets; }
    TFormatStrings &FormatStrings() { return m_commonCellData.FormatStringsTable; }
    TVirtualFontTable &FontTable() { return m_commonCellData.FontTable; }
    TVirtualXFTable &XFTable() { return m_commonCellData.XFTable; }
    TXLSLinkTable &LinkTable() { return m_linkTable; }
    TXLPalette &Palette() { return m_commonCellData.Palette; }
    /// The tables every item of every sheet points to.
    TCommonWorkbookCellData &CommonCellData() { return m_commonCellData; }

    /// TSheets::ByName.
    TSheet *SheetByName(const QString &sheetName) const { return m_sheets.ByName(sheetName); }
    TXLSProcessingState ProcessingState() const { return m_commonCellData.ProcessingState; }
    void SetProcessingState(TXLSProcessingState state) { m_commonCellData.ProcessingState = state; }

    /// Removes every sheet, starts number formats, fonts and cell formats afresh,
    /// empties the link table and lifts the protection; palette and processing state
    /// stay.
    void Clear();

    bool IsProtected() const { return m_protectPasswordHash != 0; }
    quint16 ProtectPasswordHash() const { return m_protectPasswordHash; }
    void SetProtectPasswordHash(quint16 value) { m_protectPasswordHash = value; }
    /// Keeps the password and its hash; an empty password protects too. Throws
    /// std::runtime_error "Sheet protection password must have 0-15 characters.",
    /// changing nothing.
    void Protect(const QByteArray &password);
    /// Lifts the protection when the password's hash matches; false otherwise.
    bool UnProtect(const QByteArray &password);
    void UnProtectWithoutPassword();

private:
    TCommonWorkbookCellData m_commonCellData; // outlives the sheets, which point to it
    TXLSLinkTable m_linkTable;
    QByteArray m_protectPassword;
    quint16 m_protectPasswordHash = 0;
    TSheets m_sheets;
};
