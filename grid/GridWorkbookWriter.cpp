#include "GridWorkbookWriter.h"

#include "TWorkbook.h"
#include "TXLSFile.h"

namespace {

constexpr int kSheetRows = 65536;
constexpr int kSheetColumns = 256;

void WriteTitles(TSheet &sheet, const QList<TGridWorkbookColumn> &columns)
{
    for (int c = 0; c < columns.size(); ++c) {
        TCell &cell = sheet.Cells().Items(0, quint16(c));
        cell.SetValue(columns[c].Caption);
        cell.SetFontBold(true);
        cell.SetHAlign(xlHAlignCenter);
    }
}

} // namespace

QString GridWorkbookNumberFormat(const QString &displayFormat)
{
    const int point = displayFormat.indexOf(QLatin1Char('.'));
    if (point < 0)
        return QStringLiteral("0");
    QString decimals = displayFormat.mid(point + 1);
    if (const int semicolon = decimals.indexOf(QLatin1Char(';')); semicolon >= 0)
        decimals.truncate(semicolon);
    decimals.truncate(10);
    return decimals.isEmpty() ? QStringLiteral("0") : QStringLiteral("0.") + decimals;
}

void WriteGridWorkbook(const QString &fileName, const QList<TGridWorkbookColumn> &allColumns,
                       const TGridWorkbookNextRow &nextRow)
{
    const QList<TGridWorkbookColumn> columns = allColumns.mid(0, kSheetColumns);
    TXLSFile file;
    TWorkbook &workbook = file.Workbook();
    QList<qsizetype> formats;
    for (const TGridWorkbookColumn &column : columns)
        formats << (column.NumberFormat.isEmpty() ? -1 : workbook.FormatStrings().AddOrFindFormat(column.NumberFormat));

    TSheet *sheet = &workbook.Sheets().Items(0);
    WriteTitles(*sheet, columns);
    const auto fit = [&](TSheet &s) {
        if (!columns.isEmpty())
            s.Columns().AutoFit(0, quint16(columns.size() - 1));
    };
    int row = 1;
    QVariantList values;
    while (nextRow(values)) {
        if (row == kSheetRows) {
            fit(*sheet);
            sheet = &workbook.Sheets().Add(QStringLiteral("Sheet%1").arg(workbook.Sheets().Count() + 1));
            WriteTitles(*sheet, columns);
            row = 1;
        }
        for (int c = 0; c < columns.size() && c < values.size(); ++c) {
            if (!values[c].isValid() || values[c].isNull())
                continue;
            TCell &cell = sheet->Cells().Items(quint16(row), quint16(c));
            cell.SetValue(values[c]);
            if (formats[c] >= 0)
                cell.SetFormatStringIndex(formats[c]);
        }
        ++row;
        values.clear();
    }
    fit(*sheet);
    file.SaveAs(fileName);
}
