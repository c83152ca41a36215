/*
 * Writes grid rows into a BIFF8 workbook through the spreadsheet library's TXLSFile, keeping the
 * library types inside TGridWorkbookWriter's Private. SetCell puts each cell on the current sheet
 * row and turns its TGridWorkbookStyle into an XF index, cached once per distinct style. When a
 * sheet's rows run out, SetCell opens a new sheet headed by the kept title row. WriteGridWorkbook
 * drives the writer in order: the title row, then one row per record from the callback, then
 * AutoFit and SaveAs.
 */
#include "GridWorkbookWriter.h"

#include "TWorkbook.h"
#include "TXLSFile.h"

#include <vector>

namespace {

// A cell of the kept title row, held so it can be written again at row 0 of each later sheet.
struct KeptCell
{
    int Column;
    QVariant Value;
    TGridWorkbookStyle Style;
};

} // namespace

struct TGridWorkbookWriter::Private
{
    TXLSFile File;
    TSheet *Sheet = nullptr;
    // Styles seen so far and their XF entries: setting one entry is far cheaper than
    // interning the record again for every cell.
    std::vector<std::pair<TGridWorkbookStyle, qint32>> Styles;
    std::vector<KeptCell> Title;
    bool KeepingTitle = false;
    // Highest column written on any sheet, -1 until a cell is written; AutoFit fits columns 0 to
    // it on every sheet.
    int LastColumn = -1;

    // Answers a cached XF index when an equal style was seen before. Otherwise it sets the style's
    // format, font, fill and alignment on the cell, then caches and answers the index the cell
    // ends up with.
    qint32 StyleIndex(TCell &cell, const TGridWorkbookStyle &style)
    {
        for (const auto &[known, index] : Styles)
            if (known == style)
                return index;
        // Attributes left at their defaults are not set on the cell.
        if (style.FormatIndex >= 0)
            cell.SetFormatStringIndex(style.FormatIndex);
        if (!style.FontName.isEmpty())
            cell.SetFontName(style.FontName);
        if (style.FontColor != TGridWorkbookStyle::AutomaticColor)
            cell.SetFontColorRGB(style.FontColor);
        if (style.Bold)
            cell.SetFontBold(true);
        if (style.Filled) {
            cell.SetFillPattern(xlPatternSolid);
            cell.SetFillPatternBGColorRGB(style.FillColor);
        }
        if (style.Centred)
            cell.SetHAlign(xlHAlignCenter);
        Styles.emplace_back(style, cell.XFTableIndex());
        return cell.XFTableIndex();
    }

    void Write(int row, int column, const QVariant &value, const TGridWorkbookStyle &style)
    {
        // Row and column are cast to 16 bits; SetCell keeps them below SheetRows and SheetColumns,
        // so the cast does not wrap.
        TCell &cell = Sheet->Cells().Items(quint16(row), quint16(column));
        cell.SetXFTableIndex(StyleIndex(cell, style));
        // The format goes first: a date then keeps a date format it was given.
        cell.SetValue(value.isValid() ? value : QVariant());
        LastColumn = std::max(LastColumn, column);
    }
};

TGridWorkbookWriter::TGridWorkbookWriter() : d(std::make_unique<Private>())
{
    d->Sheet = &d->File.Workbook().Sheets().Items(0);
}

TGridWorkbookWriter::~TGridWorkbookWriter() = default;

void TGridWorkbookWriter::AddDecimalFormats()
{
    TFormatStrings &formats = d->File.Workbook().FormatStrings();
    for (int decimals = 1; decimals <= 9; ++decimals)
        formats.AddFormat(QStringLiteral("0.") + QString(decimals, QLatin1Char('0')));
}

qsizetype TGridWorkbookWriter::DecimalFormatIndex(const QString &displayFormat)
{
    // For "#,##0.00;-#,##0.00" the point is at 5 and the first semicolon at 8, so d = 2 and the
    // answer is 37, the second format AddDecimalFormats appends.
    const qsizetype point = displayFormat.indexOf(QLatin1Char('.'));
    const qsizetype semicolon = displayFormat.indexOf(QLatin1Char(';'));
    if (point < 0 || semicolon < 0)
        return -1;
    const qsizetype decimals = semicolon - point - 1;
    if (decimals < 1 || decimals > 9)
        return -1;
    return 35 + decimals;
}

qsizetype TGridWorkbookWriter::FormatIndex(const QString &code)
{
    return d->File.Workbook().FormatStrings().AddOrFindFormat(code);
}

void TGridWorkbookWriter::NextRow()
{
    // m_row counts rows over all sheets for Row(); m_sheetRow is the row within the current sheet,
    // reset when SetCell opens a new one. Ending a row also ends title keeping.
    ++m_row;
    ++m_sheetRow;
    d->KeepingTitle = false;
}

void TGridWorkbookWriter::KeepRowAsTitle()
{
    // Clearing here lets a later call replace the title kept before.
    d->Title.clear();
    d->KeepingTitle = true;
}

void TGridWorkbookWriter::SetCell(int column, const QVariant &value, const TGridWorkbookStyle &style)
{
    if (column < 0 || column >= SheetColumns)
        return;
    // With a title, the first sheet holds it at row 0 and records at rows 1..65535. The next
    // record's first cell finds m_sheetRow = 65536, opens Sheet2, writes the title at row 0 and
    // lands at row 1.
    if (m_sheetRow >= SheetRows) {
        // A BIFF8 row number has 16 bits: the rows go on in a new sheet under the title.
        TSheets &sheets = d->File.Workbook().Sheets();
        d->Sheet = &sheets.Add(QStringLiteral("Sheet%1").arg(sheets.Count() + 1));
        for (const KeptCell &kept : d->Title)
            d->Write(0, kept.Column, kept.Value, kept.Style);
        m_sheetRow = d->Title.empty() ? 0 : 1;
    }
    // While keeping, each cell is both written and copied into Title, so later sheets can repeat
    // it.
    if (d->KeepingTitle)
        d->Title.push_back({column, value, style});
    d->Write(m_sheetRow, column, value, style);
}

int TGridWorkbookWriter::SheetCount() const
{
    return d->File.Workbook().Sheets().Count();
}

void TGridWorkbookWriter::AutoFit()
{
    // Nothing was written, so there are no columns to fit.
    if (d->LastColumn < 0)
        return;
    TSheets &sheets = d->File.Workbook().Sheets();
    // Every sheet is fitted over the same span, up to the widest column written on any sheet.
    for (int i = 0; i < sheets.Count(); ++i)
        sheets.Items(i).Columns().AutoFit(0, quint16(d->LastColumn));
}

void TGridWorkbookWriter::SaveAs(const QString &fileName)
{
    d->File.SaveAs(fileName);
}

QString GridWorkbookNumberFormat(const QString &displayFormat)
{
    // For "0.00;-0.00" the decimals are "00" and the code "0.00"; "#,##0" has no point and gives
    // "0"; "0." leaves no decimals and also gives "0".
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
    // Columns past SheetColumns are dropped here, so the styles and loops below cover only what
    // SetCell would write.
    const QList<TGridWorkbookColumn> columns = allColumns.mid(0, TGridWorkbookWriter::SheetColumns);
    TGridWorkbookWriter writer;
    TGridWorkbookStyle title;
    title.Bold = true;
    title.Centred = true;
    QList<TGridWorkbookStyle> styles;
    for (const TGridWorkbookColumn &column : columns) {
        TGridWorkbookStyle style;
        // Each column's number format code is looked up or added once, here; -1 keeps General.
        style.FormatIndex = column.NumberFormat.isEmpty() ? -1 : writer.FormatIndex(column.NumberFormat);
        styles << style;
    }
    writer.KeepRowAsTitle();
    for (int c = 0; c < columns.size(); ++c)
        writer.SetCell(c, columns[c].Caption, title);
    writer.NextRow();
    QVariantList values;
    // values is cleared after each record so the callback fills a fresh list. An invalid or null
    // value leaves its cell unwritten, and values beyond the column count are ignored.
    while (nextRow(values)) {
        for (int c = 0; c < columns.size() && c < values.size(); ++c)
            if (values[c].isValid() && !values[c].isNull())
                writer.SetCell(c, values[c], styles[c]);
        writer.NextRow();
        values.clear();
    }
    // Fitting runs after all rows so widths take in every sheet's texts; SaveAs lets the library's
    // error propagate.
    writer.AutoFit();
    writer.SaveAs(fileName);
}
