// libFuzzer target: any bytes read as a workbook file, and as the "Workbook" stream of
// a compound file, so that mutations reach the records directly. Every failure must
// be an exception of the library; a crash, a hang, a sanitizer report or running out
// of memory is a finding.

#include "TCFile.h"
#include "TWorkbook.h"
#include "TXLSReader.h"
#include "TXLSWriterTXT.h"
#include "XLSCompactCells.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <exception>
#include <new>

namespace {

// compactSheet: a sheet read into compact cells and printed from them as xls2txt
// does (-1: none).
void ReadWorkbook(QByteArray &file, const TReaderOptions &options, int compactSheet)
{
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TWorkbook workbook;
    try {
        TCompactSheetCells values;
        {
            TXLSReader reader(workbook);
            if (compactSheet >= 0)
                reader.SetCompactSheet(compactSheet, &values);
            reader.ReadFromStream(&buffer, QString(), options);
        }
        if (values.Count() > 0 && compactSheet < workbook.Sheets().Count()) {
            TRangeRect used;
            used.RowTo = values.LastRow();
            used.ColumnTo = values.LastColumn();
            QByteArray csv;
            QBuffer out(&csv);
            out.open(QIODevice::WriteOnly);
            TXLSWriterTXT(&workbook.Sheets().Items(compactSheet)).SaveToStream(out, txtCSV, used, values);
        }
    } catch (const std::bad_alloc &) {
        __builtin_trap();
    } catch (const std::exception &) {
        // EXLSError, ECFileError and the record stream's errors are the answers expected.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TReaderOptions options;
    options.RaiseErrorOnReadUnknownFormula = size % 2 == 1;
    ReadWorkbook(bytes, options, -1);

    QByteArray wrapped;
    try {
        TCFile file(cfCreateNewInMemory, QString());
        TCFileStream *stream = file.Root()->AddNewStream("Workbook");
        stream->WriteBytes(bytes.constData(), bytes.size());
        QBuffer out(&wrapped);
        out.open(QIODevice::WriteOnly);
        file.SaveLockBytesToStream(out);
    } catch (const std::exception &) {
        return 0;
    }
    ReadWorkbook(wrapped, options, int(size % 3) - 1);
    return 0;
}
