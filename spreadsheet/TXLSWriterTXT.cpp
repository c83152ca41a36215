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
    const QChar separator = fileType == txtCSV ? u',' : u'\t';
    // Lines are gathered into writes of some size: a write per line costs more than
    // making the line.
    constexpr qsizetype writeSize = 1 << 16;
    QByteArray pending;
    QString line;
    for (int row = rect.RowFrom; row <= rect.RowTo; ++row) {
        line.clear();
        for (int column = rect.ColumnFrom; column <= rect.ColumnTo; ++column) {
            if (column > rect.ColumnFrom)
                line += separator;
            const TCell *cell = cells.FindCell(quint16(row), quint16(column));
            if (fileType != txtCSV) {
                if (cell)
                    line += cell->ValueAsString();
                continue;
            }
            line += u'"';
            if (cell) {
                const QString text = cell->ValueAsString();
                if (!text.contains(u'"')) {
                    line += text;
                } else {
                    for (const QChar ch : text) {
                        if (ch == u'"')
                            line += ch;
                        line += ch;
                    }
                }
            }
            line += u'"';
        }
        line += QLatin1String("\r\n");
        pending += encoder.Encode(line);
        if (pending.size() >= writeSize) {
            WriteOutputBytes(stream, pending);
            pending.clear();
        }
    }
    if (!pending.isEmpty())
        WriteOutputBytes(stream, pending);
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
