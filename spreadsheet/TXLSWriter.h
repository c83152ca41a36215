#pragma once

// Saving a workbook as an Excel 97-2003 file: a compound file whose "Workbook" stream
// holds the BIFF8 records of the globals and of each sheet, optionally RC4-encrypted.

#include "TBIFFStream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;
class TBIFFRecordWriter;
class TMSOData;
class TSheet;
class TWorkbook;
class TXLSFile;
class TXLSFormulaParser;

/// Writes one workbook once. Making the writer prepares the workbook's link table
/// (sheet names, named ranges, print areas and titles, and every external reference
/// of the formulas and validations); freeing it clears the link table again.
class TXLSWriter
{
public:
    /// progress: 0..1.
    using TProgressEvent = std::function<void(double progress)>;

    /// The workbook of a facade; a workbook the facade read from a file keeps its own
    /// cell formats (no default XF records are written before them).
    explicit TXLSWriter(TXLSFile &xlsFile);
    /// A workbook not held by a facade; dataFromFile as above.
    TXLSWriter(TWorkbook &workbook, bool dataFromFile);
    ~TXLSWriter();
    TXLSWriter(const TXLSWriter &) = delete;
    TXLSWriter &operator=(const TXLSWriter &) = delete;

    const TProgressEvent &OnProgress() const { return m_onProgress; }
    void SetOnProgress(TProgressEvent handler) { m_onProgress = std::move(handler); }

    /// SaveAsProtected with no password, or with the format's default password
    /// "VelvetSweatshop" when the workbook is protected (the file then opens without
    /// asking for one).
    void SaveAs(const QString &fileName);
    /// Writes the file, encrypted with password when it is not empty. The file is
    /// built completely before it replaces one of that name: a failed save leaves
    /// an old file as it was. Throws EXLSError EXLS_NOSHEETS for a workbook without
    /// sheets (before the file is touched), EXLSError for a formula that does not
    /// compile or data too long for their record, ECFileError when the file can't be
    /// written, std::runtime_error for a password of more than 15 characters.
    void SaveAsProtected(const QString &fileName, const QString &password);
    /// SaveToStreamProtected without a password (the default password is not used).
    void SaveToStream(QIODevice &stream);
    /// Appends the compound file to stream at its position.
    void SaveToStreamProtected(QIODevice &stream, const QString &password);

    /// The "Workbook" stream of the workbook, padded to a multiple of 512 bytes and
    /// not yet encrypted; with a password it holds the FILEPASS record and digest
    /// gets the key to encrypt it with. Throws as SaveAsProtected.
    QByteArray MakeWorkbookStream(const QString &password, TMD5Digest *digest = nullptr);

    /// What the last save could not write as it was read (a formula of a shared or
    /// array formula whose first cell was changed: its value is written), one line each.
    const QStringList &Log() const { return m_log; }

private:
    void PrepareLinkTable();
    void Progress(double rate);
    void BuildSST();
    void BuildDrawings();
    void WriteGlobals(TBIFFRecordWriter &w, const QString &password, TMD5Digest *digest);
    void WriteFonts(TBIFFRecordWriter &w);
    void WriteXFs(TBIFFRecordWriter &w);
    void WriteLinkTable(TBIFFRecordWriter &w);
    void WriteSheet(TBIFFRecordWriter &w, TSheet &sheet, qsizetype sheetIndex);
    void WriteSheetSetup(TBIFFRecordWriter &w, TSheet &sheet);
    void WriteRowsAndColumns(TBIFFRecordWriter &w, TSheet &sheet);
    void WriteCells(TBIFFRecordWriter &w, TSheet &sheet, qsizetype sheetIndex);
    void WriteSheetWindow(TBIFFRecordWriter &w, TSheet &sheet);
    void WriteSheetTail(TBIFFRecordWriter &w, TSheet &sheet);

    TWorkbook &m_workbook;
    int m_defaultXFCount;
    std::unique_ptr<TXLSFormulaParser> m_formulaParser;
    TProgressEvent m_onProgress;
    double m_progressRate = 0;
    double m_progressForOneCell = 0;
    QList<QByteArray> m_sstKeys;
    QList<QList<quint32>> m_sstIndex; // per sheet, parallel to its cells
    std::unique_ptr<TMSOData> m_msoData;
    QList<qint64> m_sheetsOffsets;
    QStringList m_log;
};
