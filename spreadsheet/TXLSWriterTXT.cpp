#include "TXLSWriterTXT.h"

#include "TWorkbook.h"
#include "XLSTextOutput.h"

#include <QFile>

void TXLSWriterTXT::Save(const QString &fileName, TTXTFileType fileType, const TRangeRect &rect)
{
    const std::unique_ptr<QFile> file = CreateOutputFile(fileName);
    SaveToStream(*file, fileType, rect);
}

void TXLSWriterTXT::SaveToStream(QIODevice &stream, TTXTFileType fileType, const TRangeRect &rect)
{
    if (rect.RowTo < rect.RowFrom)
        return;
    const TLocaleTextEncoder encoder(m_charset);
    TCells &cells = m_sheet->Cells();
    const QString quote = QStringLiteral("\"");
    const QString doubledQuote = QStringLiteral("\"\"");
    QString line;
    for (int row = rect.RowFrom; row <= rect.RowTo; ++row) {
        line.clear();
        for (int column = rect.ColumnFrom; column <= rect.ColumnTo; ++column) {
            if (column > rect.ColumnFrom)
                line += fileType == txtCSV ? u',' : u'\t';
            const TCell *cell = cells.FindCell(quint16(row), quint16(column));
            const QString text = cell ? cell->ValueAsString() : QString();
            if (fileType == txtCSV)
                line += quote + QString(text).replace(quote, doubledQuote) + quote;
            else
                line += text;
        }
        line += QStringLiteral("\r\n");
        WriteOutputBytes(stream, encoder.Encode(line));
    }
}

// ---- the sheet's delimited-text exports ---------------------------------------------------

void TSheet::SaveAsTXT(const QString &fileName, TTXTFileType fileType)
{
    TRangeRect rect;
    if (GetUsedRect(rect))
        SaveRectAsTXT(fileName, fileType, rect);
}

void TSheet::SaveToStreamAsTXT(QIODevice &stream, TTXTFileType fileType)
{
    TRangeRect rect;
    if (GetUsedRect(rect))
        SaveRectToStreamAsTXT(stream, fileType, rect);
}

void TSheet::SaveRectAsTXT(const QString &fileName, TTXTFileType fileType, const TRangeRect &rect)
{
    TXLSWriterTXT(this).Save(fileName, fileType, rect);
}

void TSheet::SaveRectToStreamAsTXT(QIODevice &stream, TTXTFileType fileType, const TRangeRect &rect)
{
    TXLSWriterTXT(this).SaveToStream(stream, fileType, rect);
}
