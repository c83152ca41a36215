#pragma once

// The front door of the spreadsheet library: a workbook with its reader options, code
// page and list separator, saved through the writer and filled through the reader.

#include "TXLSReader.h"

#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class TWorkbook;

/// A workbook to build, save or read. Each save or read makes a writer or reader
/// for that one call.
class TXLSFile
{
public:
    /// progress: 0..1.
    using TProgressEvent = std::function<void(double progressRate)>;

    /// A workbook of one sheet "Sheet1", selected; every reader option on but
    /// RaiseErrorOnReadUnknownFormula; the code page of the family's Windows
    /// programs (1254) and the list separator of the regional settings (";" where
    /// the decimal separator is ",", else ","), both set for the whole process.
    TXLSFile();
    ~TXLSFile();
    TXLSFile(const TXLSFile &) = delete;
    TXLSFile &operator=(const TXLSFile &) = delete;

    TWorkbook &Workbook() const { return *m_workbook; }
    const TProgressEvent &OnProgress() const { return m_onProgress; }
    void SetOnProgress(TProgressEvent handler) { m_onProgress = std::move(handler); }
    /// True after a successful read, false again after Clear or a failed read.
    bool DataFromFile() const { return m_dataFromFile; }

    const TReaderOptions &ReaderOptions() const { return m_readerOptions; }
    bool ReadEmptyCells() const { return m_readerOptions.ReadEmptyCells; }
    void SetReadEmptyCells(bool value) { m_readerOptions.ReadEmptyCells = value; }
    bool ReadRowFormats() const { return m_readerOptions.ReadRowFormats; }
    void SetReadRowFormats(bool value) { m_readerOptions.ReadRowFormats = value; }
    bool ReadColumnFormats() const { return m_readerOptions.ReadColumnFormats; }
    void SetReadColumnFormats(bool value) { m_readerOptions.ReadColumnFormats = value; }
    bool ReadFormulas() const { return m_readerOptions.ReadFormulas; }
    void SetReadFormulas(bool value) { m_readerOptions.ReadFormulas = value; }
    bool RaiseErrorOnReadUnknownFormula() const { return m_readerOptions.RaiseErrorOnReadUnknownFormula; }
    void SetRaiseErrorOnReadUnknownFormula(bool value) { m_readerOptions.RaiseErrorOnReadUnknownFormula = value; }
    bool ReadDrawings() const { return m_readerOptions.ReadDrawings; }
    void SetReadDrawings(bool value) { m_readerOptions.ReadDrawings = value; }

    qint32 CodePage() const { return m_codePage; }
    /// Also the library's code page for the whole process; a code page this system
    /// cannot convert is kept here but leaves the library's as it was.
    void SetCodePage(qint32 value);
    char ListSeparator() const { return m_listSeparator; }
    /// Also the library's list separator for the whole process.
    void SetListSeparator(char value);

    /// SaveAsProtected with no password. The password a file was opened with is not
    /// kept: without one the workbook is written unencrypted (a protected workbook
    /// under the format's default password, which opens without asking).
    void SaveAs(const QString &fileName);
    /// Saves through TXLSWriter::SaveAsProtected with a password (an RC4-encrypted
    /// file that opens with it), TXLSWriter::SaveAs (the default password for a
    /// protected workbook) without one. The password is given per call.
    void SaveAsProtected(const QString &fileName, const QString &password);
    /// SaveToStreamProtected with no password: unencrypted, protected or not.
    void SaveToStream(QIODevice &stream);
    /// The same as SaveAsProtected, into stream at its position.
    void SaveToStreamProtected(QIODevice &stream, const QString &password);

    /// OpenProtectedFile with no password.
    void OpenFile(const QString &fileName);
    /// Empties the workbook and reads the file into it; the reader's errors pass on
    /// with the workbook empty or partly filled and DataFromFile false.
    void OpenProtectedFile(const QString &fileName, const QString &password);
    void OpenStream(QIODevice &stream);
    void OpenProtectedStream(QIODevice &stream, const QString &password);

    /// Empties the workbook (no sheets) and sets DataFromFile false.
    void Clear();

private:
    template <typename Read>
    void Open(Read read);

    std::unique_ptr<TWorkbook> m_workbook;
    TProgressEvent m_onProgress;
    TReaderOptions m_readerOptions;
    bool m_dataFromFile = false;
    qint32 m_codePage = 0;
    char m_listSeparator = ',';
};
