#pragma once

// The workbook's link table: the documents its formulas point into (SUPBOOK), the
// names those documents export (EXTERNNAME), the sheet entries formulas refer to
// (EXTERNSHEET) and the workbook's own defined names (NAME).

#include "RangeRects.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

/// What a link points at.
enum TXLSLinkType : quint8 {
    tlUnknown = 0,
    tlLocalRef = 1,        ///< a cell of the formula's own sheet
    tlLocalRect = 2,       ///< an area of the own sheet
    tl3dRef = 3,           ///< a cell of another sheet
    tl3dRefMsheet = 4,     ///< a cell over a range of sheets
    tl3dRect = 5,          ///< an area of another sheet or sheet range
    tlSheet = 6,           ///< the sheet part of a 3D reference
    tlName = 7,            ///< a defined name of this workbook
    tlExternalName = 8,    ///< a name of an external document or add-in
    tlExternal3dRef = 9,   ///< a cell of a sheet of an external workbook
    tlExternal3dRect = 10, ///< an area there
};

/// A link between formula text and the link table.
struct TXLSLinkParameters
{
    QString LinkText;
    TXLSLinkType LinkType = tlUnknown;
    quint16 ExternSheetIndex = 0;
    quint16 RowFrom = 0;
    quint16 RowTo = 0;
    quint8 ColumnFrom = 0;
    quint8 ColumnTo = 0;
    bool RowFromIsAbsolute = false;
    bool RowToIsAbsolute = false;
    bool ColumnFromIsAbsolute = false;
    bool ColumnToIsAbsolute = false;
    /// 1-based when ParseLinkText answers it, 0-based when given to CompileLinkText.
    quint16 NameIndex = 0;
};

/// The names Excel gives a meaning of its own.
enum TXLSBuiltInName : quint8 {
    binNoName = 0, ///< a user's name
    binConsolidateArea,
    binAutoOpen,
    binAutoClose,
    binExtract,
    binDatabase,
    binCriteria,
    binPrintArea,
    binPrintTitles,
    binRecorder,
    binDataForm,
    binAutoActivate,
    binAutoDeactivate,
    binSheetTitle,
    binFilterDatabase,
};

/// The code a NAME record stores for a built-in name; 255 for a user's name. The
/// value's top bit is ignored.
quint8 BuiltInNameToCode(int value);
/// The built-in name of a stored code; binNoName for codes past 13.
TXLSBuiltInName CodeToBuiltInName(quint8 code);
/// The text of a built-in name ("Print_Area"); empty for a user's name. The value's
/// top bit is ignored.
QString BuiltInNameText(int value);

/// A document name as SUPBOOK stores it (drive, folder separators and UNC marks as
/// control characters), and back.
QString EncodeDocumentName(const QString &name);
QString DecodeDocumentName(const QString &stored);

/// A defined name of this workbook or a name exported by another document.
class TXLSLinkName
{
public:
    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    /// The sheet the name belongs to; 0xFFFF while not known.
    quint16 SheetIndex() const { return m_sheetIndex; }
    void SetSheetIndex(quint16 index) { m_sheetIndex = index; }
    /// The rectangles the name covers.
    TRangeRects &Area() { return m_area; }
    const TRangeRects &Area() const { return m_area; }
    TXLSBuiltInName BuiltInName() const { return m_builtInName; }
    void SetBuiltInName(TXLSBuiltInName builtInName) { m_builtInName = builtInName; }
    /// The NAME or EXTERNNAME body read from a file; empty for a name made here.
    QByteArray RawData() const { return m_rawData; }
    void SetRawData(const QByteArray &data) { m_rawData = data; }

private:
    QString m_name;
    quint16 m_sheetIndex = 0;
    TRangeRects m_area;
    TXLSBuiltInName m_builtInName = binNoName;
    QByteArray m_rawData;
};

/// One document of the link table (one SUPBOOK record).
class TXLSLinkDocument
{
public:
    /// The path and file name of an external workbook; empty for this workbook and
    /// for add-ins.
    QString DocumentName() const { return m_documentName; }
    void SetDocumentName(const QString &name) { m_documentName = name; }
    /// The SUPBOOK body read from a file, written back unchanged.
    QByteArray RawData() const { return m_rawData; }
    void SetRawData(const QByteArray &data) { m_rawData = data; }
    bool IsLocal() const { return m_isLocal; }
    bool IsAddin() const { return m_isAddin; }
    bool IsExternal() const { return !m_isLocal && !m_isAddin; }

    qsizetype NamesCount() const { return qsizetype(m_names.size()); }
    qsizetype SheetsCount() const { return m_sheetNames.size(); }
    /// The name at index; EListError outside the list.
    TXLSLinkName *Names(qsizetype index) const;
    /// The sheet name at index; EListError outside the list.
    QString SheetNames(qsizetype index) const;

    /// The position of the first name equal to name; 0xFFFF when none.
    quint16 GetNameIndex(const QString &name) const;
    /// The position of the sheet name; 0xFFFF when none.
    quint16 GetSheetIndex(const QString &sheetName) const;
    TXLSLinkName *AddNameObject(std::unique_ptr<TXLSLinkName> name);
    /// A new name: the built-in text for a built-in name, else name; area's
    /// rectangles copied when given.
    TXLSLinkName *AddName(const QString &name, const TRangeRects *area, TXLSBuiltInName builtInName,
                          quint16 sheetIndex);
    /// Appends the sheet name unless present. A document read from a file then
    /// forgets its SUPBOOK body, which no longer lists all its sheets.
    void AddSheetName(const QString &sheetName);
    /// Drops the sheet names, names, document name and the local mark.
    void ClearData();
    /// Replaces the sheet names (the workbook's sheets in their order).
    void SetSheetNames(const QStringList &names) { m_sheetNames = names; }
    /// The position of the name of that text, built-in kind and sheet; -1 when none.
    qsizetype FindName(const QString &name, TXLSBuiltInName builtInName, quint16 sheetIndex) const;

private:
    friend class TXLSLinkTable;

    QString m_documentName;
    QStringList m_sheetNames;
    std::vector<std::unique_ptr<TXLSLinkName>> m_names;
    bool m_isLocal = false;
    bool m_isAddin = false;
    QByteArray m_rawData;
};

/// One EXTERNSHEET entry: a document and a sheet or range of sheets in it.
struct TXLSExternSheet
{
    quint16 DocumentIndex = 0;
    quint16 FirstSheet = 0;
    quint16 LastSheet = 0;

    friend bool operator==(const TXLSExternSheet &, const TXLSExternSheet &) = default;
};

/// The link table of one workbook. Errors in what a file holds throw EXLSError
/// EXLS_INVALIDLINKTABLE.
class TXLSLinkTable
{
public:
    /// Empty lists and the document of this workbook at position 0.
    TXLSLinkTable();

    void Clear();
    void ClearLocalDocumentData();
    /// Finds or adds the entry (local document, i, i) for every local sheet i.
    void AddLocalSheetIndexes();
    /// Takes the file's sheets at the given positions (ascending) out of the sheet
    /// numbers of the EXTERNSHEET entries and names: later sheets move down, an
    /// entry or name on a removed sheet is left pointing at no sheet (0xFFFF).
    void RemoveLocalSheets(const std::vector<quint16> &positions);

    // --- reading: record bodies in the order of the file ---------------------------
    void AddSupbook(const QByteArray &supbookRawData);
    void AddExternname(const QByteArray &externnameRawData);
    void AddExternsheet(const QByteArray &externsheetRawData);
    void AddName(const QByteArray &nameRawData);
    /// Fills name from its NAME body: its text, built-in kind, sheet and area. False
    /// for a body it does not read (a hidden, function or macro name) or one without
    /// a 3D reference; such a name keeps its body.
    bool ParseNameData(TXLSLinkName &name);

    // --- writing -------------------------------------------------------------------
    QByteArray GetSupbookData(qsizetype documentIndex) const;
    QByteArray GetExternalNameData(qsizetype documentIndex, qsizetype nameIndex) const;
    QByteArray GetExternsheetData() const;
    /// The NAME body of the local name at nameIndex; adds the EXTERNSHEET entry of
    /// its sheet when missing.
    QByteArray GetNameData(qsizetype nameIndex);

    // --- formula text --------------------------------------------------------------
    /// Resolves link.LinkText into a link, adding documents, sheet names, names and
    /// EXTERNSHEET entries as needed; false only for an external name without a name.
    bool ParseLinkText(TXLSLinkParameters &link);
    /// Composes link.LinkText for tlSheet, tlName and tlExternalName (empty for the
    /// other kinds); throws when an index points outside its list.
    bool CompileLinkText(TXLSLinkParameters &link) const;

    // --- lists ---------------------------------------------------------------------
    TXLSLinkDocument *LocalDocument() const { return m_localDocument; }
    /// The position of the local document; 0xFFFF when absent.
    quint16 LocalDocumentIndex() const;
    qsizetype DocumentsCount() const { return qsizetype(m_documents.size()); }
    /// The document at index; EListError outside the list.
    TXLSLinkDocument *Documents(qsizetype index) const;
    qsizetype ItemsCount() const { return m_items.size(); }
    /// The EXTERNSHEET entry at index; EListError outside the list.
    TXLSExternSheet Items(qsizetype index) const;
    /// The position of the entry (document, first, last), appended when missing.
    quint16 FindOrAddExternSheet(quint16 documentIndex, quint16 firstSheet, quint16 lastSheet);
    /// The position of the document of that name (an empty name: the add-in
    /// document), appended when missing.
    quint16 FindOrAddDocument(const QString &documentName);

private:
    bool ParseSheetLink(TXLSLinkParameters &link, const QString &sheetPart, const QString &reference);
    bool ParseExternalLink(TXLSLinkParameters &link, const QString &bookPart, const QString &reference);
    void ParseExternalName(TXLSLinkParameters &link, const QString &documentPart, const QString &namePart);
    [[noreturn]] static void Fail();

    std::vector<std::unique_ptr<TXLSLinkDocument>> m_documents;
    QList<TXLSExternSheet> m_items;
    TXLSLinkDocument *m_localDocument = nullptr;
    int m_supbooksRead = 0;
    bool m_localSupbookRead = false;
};
