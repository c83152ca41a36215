#pragma once

// Reading an Excel 97-2003 workbook (a compound file with a BIFF8 "Workbook" stream,
// optionally RC4-encrypted) into a workbook: record by record, then names, formulas,
// the default cell format and the drawings once everything is known.

#include "TBIFFStream.h"
#include "XLSCompactCells.h"
#include "XLSStrings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;
class TBodyReader;
class TCFile;
class TCell;
class TMSOData;
class TPtgParser;
class TSheet;
class TWorkbook;

/// What a read takes from the file.
struct TReaderOptions
{
    /// Blank cells that carry formatting become cells.
    bool ReadEmptyCells = true;
    /// Row heights, hidden rows, outline levels and row formats.
    bool ReadRowFormats = true;
    /// Column widths, hidden columns, outline levels and column formats.
    bool ReadColumnFormats = true;
    /// Formulas are kept and decoded; off, formula cells keep only their results.
    bool ReadFormulas = true;
    /// A formula that can't be decoded raises EXLS_UNKNOWNFORMULA instead of being
    /// dropped (its cached result stays).
    bool RaiseErrorOnReadUnknownFormula = false;
    /// Pictures and cell comments.
    bool ReadDrawings = true;
};

/// Reads one workbook file into a workbook. One reader serves one read.
///
/// Everything a file says is checked before it is used: a record too short for its
/// fields, an index into a table the file did not fill, a row or column outside a
/// sheet gives EXLSError, never a crash or an unbounded amount of work or memory.
class TXLSReader
{
public:
    /// progress: the part of the workbook stream read so far, 0..1.
    using TProgressEvent = std::function<void(double progress)>;

    /// A reader that fills workbook (not owned).
    explicit TXLSReader(TWorkbook &workbook);
    ~TXLSReader();
    TXLSReader(const TXLSReader &) = delete;
    TXLSReader &operator=(const TXLSReader &) = delete;

    const TProgressEvent &OnProgress() const { return m_onProgress; }
    void SetOnProgress(TProgressEvent handler) { m_onProgress = std::move(handler); }

    /// Empties the workbook and reads the file into it. password opens an encrypted
    /// file (the format's default password is tried after it). Throws ECFileError
    /// when the file can't be opened as a compound file, EXLSError
    /// EXLS_STREAMNOTFOUND when it has no "Workbook" stream, EXLSError or
    /// std::runtime_error for what it holds. A failed read leaves the workbook as far
    /// as it was filled.
    void ReadFromFile(const QString &fileName, const QString &password, const TReaderOptions &options);
    /// The same from the whole of a stream (from its first byte); a null stream does
    /// nothing, the workbook is not even emptied.
    void ReadFromStream(QIODevice *stream, const QString &password, const TReaderOptions &options);

    /// 8 for a compound file whose root holds a "Workbook" stream (any letter case),
    /// else 0; never throws.
    static quint8 GetFileVersion(const QString &fileName);
    /// 0 when the file is not encrypted or opens with the default password, 10 when
    /// it is RC4-encrypted with a password of its own, -1 for any other encryption.
    /// Throws EXLSError EXLS_STREAMNOTFOUND without a "Workbook" stream and
    /// ECFileError when the file can't be opened.
    static int GetFileProtectionMethod(const QString &fileName);

    /// Hands the value cells of the sheet at sheetIndex to cells (not owned) instead of
    /// the sheet, for a caller that only prints them, as long as the file lists them in
    /// order and no other record touches the sheet's cells; from the first one that
    /// does, cells holds none and the sheet all of them. Set before reading.
    void SetCompactSheet(int sheetIndex, TCompactSheetCells *cells)
    {
        m_compactSheet = sheetIndex;
        m_compact = cells;
        // Printed cells copy their texts out as they go: the table keeps them in blocks.
        if (m_sst.Count() == 0)
            m_sst = TSharedStrings(cells != nullptr);
    }

    /// What the last read left out or could not keep (chart sheets, formulas it
    /// could not decode, damaged streams beside "Workbook"), one line each.
    const QStringList &Log() const { return m_log; }

private:
    void Read(TCFile &file);
    void ReadRecords();
    bool FetchRecord();
    /// Consumes the current record and reads the next one; false at the end of the
    /// stream. The record read is not consumed.
    bool FetchNextRecord();
    void Consume() { m_recordProcessed = true; }
    void DispatchRecord();
    /// Passes over a BOF..EOF nested in a sheet's substream, noting it once a sheet.
    void SkipNestedSubstream(const QByteArray &bof);

    TSheet *CurrentSheet() const;
    TSheet &RequireSheet() const;

    // globals
    void ReadFilePass(const QByteArray &body);
    void ReadBoundSheet(const QByteArray &body);
    void ReadFont(const QByteArray &body);
    void ReadFormat(const QByteArray &body);
    void ReadXF(const QByteArray &body);
    void ReadPalette(const QByteArray &body);
    void ReadSST();
    void ReadDrawingGroup();

    // sheets
    void ReadHeaderFooter(const QByteArray &body, bool header);
    void ReadSetup(const QByteArray &body);
    void ReadColInfo(const QByteArray &body);
    void ReadRow(const QByteArray &body);
    void ReadBlank(const QByteArray &body);
    void ReadMulBlank(const QByteArray &body);
    void ReadNumber(const QByteArray &body);
    void ReadRK(const QByteArray &body);
    void ReadMulRK(const QByteArray &body);
    void ReadLabel(const QByteArray &body);
    void ReadLabelSST(const QByteArray &body);
    void ReadBoolErr(const QByteArray &body);
    void ReadFormula(const QByteArray &body);
    void ReadString();
    void ReadMergeCells(const QByteArray &body);
    void ReadWindow2(const QByteArray &body);
    void ReadHyperlink(const QByteArray &body);
    void ReadValidation(const QByteArray &body);
    /// Runs one step of reading drawing records of a sheet (-1: the drawing group);
    /// a step that fails leaves that drawing out with a note instead of failing the read.
    void ReadDrawingPart(qint32 sheetIndex, const std::function<void()> &part);
    void ReadObject();
    void ReadTextObject();

    /// The characters a record's string announces, as far as the record holds them: a
    /// count past its end costs the string its end (with a line in the log naming
    /// what), not the workbook.
    QString ReadCharacters(TBodyReader &reader, qint64 count, const std::function<QString()> &what);
    /// Reads a string that may run on into CONTINUE records (SST entries, STRING).
    bool ReadContinuedString(TEasyStream &stream, TBIFFRichString &value);

    /// The cell at (row, column) of the current sheet with the XF applied and the
    /// value set, numbers in date formats as dates.
    TCell &SetCell(quint16 row, quint16 column, quint16 xf, const QVariant &value);
    /// Hands the cell to the compact cells while they take the current sheet's cells;
    /// false when the sheet itself must store it (the compact cells have moved there).
    /// A shared string is given by its index (sharedString), its value left null.
    bool TakeCompact(quint16 row, quint16 column, quint16 xf, const QVariant &value, qint32 sharedString = -1);
    bool CompactActive() const { return m_compact && m_globalSubstreamRead && m_currentSheetIndex == m_compactSheet; }
    /// Whether the record may touch stored cells of the current sheet.
    bool TouchesCells(int recNum, const QByteArray &body) const;
    /// Moves the compact cells into the sheet's cells and takes no more.
    void MoveCompactCells();
    void ApplyXF(TCell &cell, quint16 xf);
    bool IsDateXF(quint16 xf);
    QVariant SerialToDate(double serial) const;

    // post-processing
    void ResolveNames();
    void DecodeFormulas();
    /// Keeps a SHRFMLA (shared) or ARRAY body with the formula cell read before it.
    void KeepWithLastFormula(const QByteArray &body, bool shared);
    void PlaceDrawings();

    TWorkbook &m_workbook;
    TProgressEvent m_onProgress;
    TReaderOptions m_options;
    QString m_password;

    std::unique_ptr<TBIFFStream> m_workbookStream;
    TBIFFRecord *m_record = nullptr;
    bool m_recordProcessed = true;
    quint8 m_recordFetchCount = 0;

    int m_bofEofCounter = 0;
    bool m_globalSubstreamRead = false;
    int m_currentSheetIndex = 0;
    bool m_fontRecordsExist = false;
    bool m_xfRecordsExist = false;
    bool m_dateMode1904 = false;
    // inside a custom view's block (USERSVIEWBEGIN to USERSVIEWEND): its page setup is
    // the view's, not the sheet's
    bool m_inCustomView = false;

    // the cell waiting for the STRING record of its formula
    qint32 m_row = -1;
    qint32 m_column = -1;
    qint32 m_xfIndex = -1;

    // cells merged areas and hyperlinks may still create one by one in this read
    qint64 m_cellWalkBudget = 0;
    // a look-ahead for a CONTINUE met another record and left it for the loop
    bool m_lookAheadHandedBack = false;

    // per BOUNDSHEET in file order: the sheet its substream fills, -1 when left out
    std::vector<int> m_substreamSheets;
    std::vector<quint16> m_skippedSheets;
    qsizetype m_substreamCount = 0;
    bool m_skippingSubstream = false;
    int m_skipEndDepth = 0; // the BOF/EOF depth at which skipping ends
    QSet<int> m_sheetsWithNestedNote;
    QSet<qint32> m_leftOutDrawings; // sheets (-1: the group) whose drawings were left out
    quint32 m_lastFormulaKey = 0;
    std::vector<TSheet *> m_protectedSheets;
    // the globals' PROTECT decides the workbook's protection, PASSWORD only its hash
    bool m_workbookProtectRead = false;
    quint16 m_workbookPasswordHash = 0;
    QStringList m_log;

    TCompactSheetCells *m_compact = nullptr;
    int m_compactSheet = -1;

    std::vector<qint8> m_dateXFs; // by XF index: -1 not yet known, 0 no date format, 1 a date format

    TSharedStrings m_sst; // the shared strings' texts
    QHash<qsizetype, QString> m_sstRichFormats; // by position: the few that have runs
    QList<QByteArray> m_formulas;
    std::unique_ptr<TPtgParser> m_ptgParser;
    std::unique_ptr<TMSOData> m_msoData;
};
