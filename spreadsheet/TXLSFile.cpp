/*
 * Builds a fresh writer or reader around the owned workbook for each save or read call. Saves and
 * reads hand the stored progress handler to that helper. They choose the protected or plain helper
 * call by whether the password is empty. A read clears the workbook first and sets DataFromFile
 * only once the read has returned.
 */
#include "TXLSFile.h"

#include "TRegionalSettings.h"
#include "TWorkbook.h"
#include "TXLSWriter.h"
#include "XLSStrings.h"

#include <QIODevice>

TXLSFile::TXLSFile()
    : m_workbook(std::make_unique<TWorkbook>(1))
{
    // Going through the setter also sets the process-wide code page, not just the field.
    SetCodePage(qint32(XLSDefaultCodePage));
    // The platform has no list separator setting; the regional settings' decimal
    // separator decides as Windows' own defaults do.
    SetListSeparator(XLSRegionalSettings()->DecimalSeparator == u',' ? ';' : ',');
}

TXLSFile::~TXLSFile() = default;

void TXLSFile::SetCodePage(qint32 value)
{
    m_codePage = value;
    SetXLSCodePage(quint32(value));
}

void TXLSFile::SetListSeparator(char value)
{
    m_listSeparator = value;
    SetXLSListSeparator(value);
}

void TXLSFile::SaveAs(const QString &fileName)
{
    SaveAsProtected(fileName, QString());
}

void TXLSFile::SaveAsProtected(const QString &fileName, const QString &password)
{
    TXLSWriter writer(*this);
    // The handler is passed on each call, so a handler changed later applies to the next save.
    writer.SetOnProgress(m_onProgress);
    // An empty password, which is what SaveAs passes, selects the writer's unprotected call.
    if (password.isEmpty())
        writer.SaveAs(fileName);
    else
        writer.SaveAsProtected(fileName, password);
}

void TXLSFile::SaveToStream(QIODevice &stream)
{
    SaveToStreamProtected(stream, QString());
}

void TXLSFile::SaveToStreamProtected(QIODevice &stream, const QString &password)
{
    TXLSWriter writer(*this);
    writer.SetOnProgress(m_onProgress);
    if (password.isEmpty())
        writer.SaveToStream(stream);
    else
        writer.SaveToStreamProtected(stream, password);
}

template <typename Read>
void TXLSFile::Open(Read read)
{
    // Clearing first resets DataFromFile, so a read that throws leaves it false.
    Clear();
    TXLSReader reader(*m_workbook);
    reader.SetOnProgress(m_onProgress);
    read(reader);
    // This is reached only when read returns normally.
    m_dataFromFile = true;
}

void TXLSFile::OpenFile(const QString &fileName)
{
    OpenProtectedFile(fileName, QString());
}

void TXLSFile::OpenProtectedFile(const QString &fileName, const QString &password)
{
    // Open invokes the lambda before returning, so its by-reference captures are still in scope.
    Open([&](TXLSReader &reader) { reader.ReadFromFile(fileName, password, m_readerOptions); });
}

void TXLSFile::OpenStream(QIODevice &stream)
{
    OpenProtectedStream(stream, QString());
}

void TXLSFile::OpenProtectedStream(QIODevice &stream, const QString &password)
{
    Open([&](TXLSReader &reader) { reader.ReadFromStream(&stream, password, m_readerOptions); });
}

void TXLSFile::Clear()
{
    m_workbook->Clear();
    m_dataFromFile = false;
}
