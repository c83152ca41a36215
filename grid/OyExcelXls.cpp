// The MSExcel kind: the workbook lives in memory through the spreadsheet library and
// is read from and written to an Excel 97-2003 file. There is no application to show
// and no view to select rows in.

#include "OyExcelBackend.h"

#include "TCell.h"
#include "TRange.h"
#include "TWorkbook.h"
#include "TXLSFile.h"

#include <QFileInfo>

namespace {

// Excel 97-2003 sheet limits. Row() and Column() turn 1-based numbers into 0-based library indices
// within them, so row 65536 becomes 65535, which still fits the quint16 the library takes.
constexpr qint32 kMaxRows = 65536;
constexpr qint32 kMaxColumns = 256;

// Every public method takes the column first and the row second (sutun, satir), both 1-based. It
// is created only through OpenXlsBackend, and every cell call goes through m_sheet.
class TXlsBackend final : public TOyExcelBackend
{
public:
    // An existing file is opened into m_file; a name that does not exist yet, or an empty one,
    // leaves m_file as constructed. sayfaNo is 1-based and must lie within the sheet count, else
    // the constructor throws.
    TXlsBackend(const QString &fileName, qint32 sayfaNo)
        : m_fileName(fileName)
    {
        if (QFileInfo::exists(fileName))
            m_file.OpenFile(fileName);
        TSheets &sheets = m_file.Workbook().Sheets();
        if (sayfaNo < 1 || sayfaNo > sheets.Count())
            throw EOyExcelError(QStringLiteral("Sayfa bulunamadı: %1 (%2 sayfa var)").arg(sayfaNo).arg(sheets.Count()));
        // Points into the workbook's own sheet list; it is set here before any other method can
        // run and is moved only by MakeCurrent.
        m_sheet = &sheets.Items(sayfaNo - 1);
    }

    QString CellText(qint32 sutun, qint32 satir) override
    {
        // Out-of-range coordinates read as empty text instead of throwing, unlike the setters,
        // which go through Row() and Column().
        if (sutun < 1 || satir < 1 || sutun > kMaxColumns || satir > kMaxRows)
            return QString();
        // FindCell only looks a cell up; a position never written reads as empty text.
        TCell *cell = m_sheet->Cells().FindCell(quint16(satir - 1), quint16(sutun - 1));
        return cell ? OyExcelValueText(cell->Value()) : QString();
    }

    qint32 UsedRows() override
    {
        TRangeRect rect;
        // RowTo is the 0-based last used row, so adding 1 gives the 1-based number of the last
        // row; for example RowTo 4 gives 5. A sheet with no used area gives 0.
        return m_sheet->GetUsedRect(rect) ? qint32(rect.RowTo) + 1 : 0;
    }

    qint32 UsedColumns() override
    {
        TRangeRect rect;
        // The same as UsedRows, for columns: ColumnTo 2 gives 3.
        return m_sheet->GetUsedRect(rect) ? qint32(rect.ColumnTo) + 1 : 0;
    }

    void SetText(qint32 sutun, qint32 satir, const QString &text) override
    {
        // Non-empty text goes through Cell(). Empty text only clears a cell that already exists
        // and never adds one; Row() and Column() still throw on out-of-range numbers.
        if (!text.isEmpty()) {
            Cell(sutun, satir).SetValue(text);
        } else if (TCell *cell = m_sheet->Cells().FindCell(Row(satir), Column(sutun))) {
            cell->SetValue(QVariant());  // an empty text empties the value; the format stays
        }
    }

    void SetNumber(qint32 sutun, qint32 satir, double value) override { Cell(sutun, satir).SetValue(value); }

    void SetNumberFormat(qint32 sutun, qint32 satir, const QString &formatCode) override
    {
        // AddOrFindFormat returns the index of the code in the workbook's format table, so cells
        // that share a code share one entry.
        const qsizetype index = m_file.Workbook().FormatStrings().AddOrFindFormat(formatCode);
        Cell(sutun, satir).SetFormatStringIndex(index);
    }

    void SetAlignment(qint32 sutun, qint32 satir, THucreHiza hiza) override
    {
        // Any value other than hhCenter or hhRight gives left alignment.
        TCellHAlignment align = xlHAlignLeft;
        if (hiza == hhCenter)
            align = xlHAlignCenter;
        else if (hiza == hhRight)
            align = xlHAlignRight;
        Cell(sutun, satir).SetHAlign(align);
    }

    void SetFontName(qint32 sutun, qint32 satir, const QString &name) override { Cell(sutun, satir).SetFontName(name); }

    void SetFontSize(qint32 sutun, qint32 satir, qint32 points) override
    {
        // Sizes are clamped to 1..409 before narrowing to quint16: 500 becomes 409, and 0 or a
        // negative size becomes 1.
        Cell(sutun, satir).SetFontHeight(quint16(qBound(1, points, 409)));
    }

    void SetFontColor(qint32 sutun, qint32 satir, qint32 bgr) override
    {
        // Only the low 24 bits of the caller's value are kept.
        Cell(sutun, satir).SetFontColorRGB(TColor(bgr) & 0xFFFFFFu);
    }

    void SetBackColor(qint32 sutun, qint32 satir, qint32 bgr) override
    {
        TCell &cell = Cell(sutun, satir);
        cell.SetFillPattern(xlPatternSolid);
        cell.SetFillPatternBGColorRGB(TColor(bgr) & 0xFFFFFFu);  // the colour a solid fill shows
    }

    void SetBold(qint32 sutun, qint32 satir, bool on) override { Cell(sutun, satir).SetFontBold(on); }
    void SetItalic(qint32 sutun, qint32 satir, bool on) override { Cell(sutun, satir).SetFontItalic(on); }
    void SetUnderline(qint32 sutun, qint32 satir, bool on) override { Cell(sutun, satir).SetFontUnderline(on); }

    // Excel's column width is in characters of 7.5 pixels, its row height in points.
    void SetColumnWidth(qint32 sutun, qint32 pixels) override
    {
        // For example, 75 pixels / 7.5 gives a width of 10 characters.
        m_sheet->Columns().Items(Column(sutun)).SetWidth(pixels / 7.5);
    }

    void SetRowHeight(qint32 satir, qint32 pixels) override
    {
        // pixels / 10 * 7.5 is 0.75 points per pixel: 20 pixels give 15 points.
        m_sheet->Rows().Items(Row(satir)).SetHeight(pixels / 10.0 * 7.5);
    }

    void AutoFitColumn(qint32 sutun) override
    {
        const quint16 column = Column(sutun);
        // AutoFit takes a column range; passing the same index twice fits this one column.
        m_sheet->Columns().AutoFit(column, column);
    }

    void SelectRows(qint32, qint32) override
    {
        // Always throws, whatever the arguments.
        throw EOyExcelError(QStringLiteral("MSExcel türünde satır seçilemez: gösterilen bir çalışma kitabı yok."));
    }

    // first and last are 1-based row numbers; each is checked by Row().
    void GroupRows(qint32 first, qint32 last) override { m_sheet->GroupRows(Row(first), Row(last)); }

    void Merge(qint32 firstSutun, qint32 firstSatir, qint32 lastSutun, qint32 lastSatir) override
    {
        TRange &range = m_sheet->Ranges().Add();
        // AddRect takes rows first, then columns as quint8; Column() caps at 256, so the 0..255
        // result fits in a quint8.
        range.AddRect(Row(firstSatir), Row(lastSatir), quint8(Column(firstSutun)), quint8(Column(lastSutun)));
        range.MergeCells();
    }

    void SelectSheet(const QString &name) override
    {
        // An unknown name throws and leaves the current sheet as it was.
        TSheet *sheet = m_file.Workbook().SheetByName(name);
        if (!sheet)
            throw EOyExcelError(QStringLiteral("Sayfa bulunamadı: \"%1\"").arg(name));
        MakeCurrent(*sheet);
    }

    void AddSheet(const QString &name) override
    {
        // The new sheet is placed by the current sheet's Index() and then becomes the current and
        // selected sheet.
        MakeCurrent(m_file.Workbook().Sheets().AddTo(m_sheet->Index(), name));
    }

    void DeleteSheet(qint32 index) override
    {
        TSheets &sheets = m_file.Workbook().Sheets();
        // index is 1-based, like sayfaNo in the constructor.
        if (index < 1 || index > sheets.Count())
            throw EOyExcelError(QStringLiteral("Sayfa bulunamadı: %1 (%2 sayfa var)").arg(index).arg(sheets.Count()));
        if (sheets.Count() == 1)
            throw EOyExcelError(QStringLiteral("Çalışma kitabının son sayfası silinemez."));
        sheets.Delete(index - 1);
        // The first remaining sheet becomes current, because m_sheet may have pointed at the
        // deleted one.
        MakeCurrent(sheets.Items(0));
    }

    void Save() override
    {
        // The name comes from the constructor or from an earlier SaveAs.
        if (m_fileName.isEmpty())
            throw EOyExcelError(QStringLiteral("Dosya adı verilmedi: SaveAs ile kaydedin."));
        m_file.SaveAs(m_fileName);
    }

    void SaveAs(const QString &fileName) override
    {
        CheckXlsFileName(fileName);
        m_file.SaveAs(fileName);
        // The name is taken over only after SaveAs returns, so later Save calls write to the last
        // file saved.
        m_fileName = fileName;
    }

private:
    static quint16 Row(qint32 satir)
    {
        // Throws on numbers outside 1..kMaxRows; 1 maps to 0 and 65536 maps to 65535.
        if (satir < 1 || satir > kMaxRows)
            throw EOyExcelError(QStringLiteral("Satır %1, 1..%2 dışında").arg(satir).arg(kMaxRows));
        return quint16(satir - 1);
    }

    static quint16 Column(qint32 sutun)
    {
        // Throws on numbers outside 1..kMaxColumns; 256 maps to 255.
        if (sutun < 1 || sutun > kMaxColumns)
            throw EOyExcelError(QStringLiteral("Sütun %1, 1..%2 dışında").arg(sutun).arg(kMaxColumns));
        return quint16(sutun - 1);
    }

    // The cell every setter writes to, reached only after Row() and Column() have checked both
    // numbers.
    TCell &Cell(qint32 sutun, qint32 satir) { return m_sheet->Cells().Items(Row(satir), Column(sutun)); }

    // The current sheet is also the one the saved workbook opens on.
    void MakeCurrent(TSheet &sheet)
    {
        TSheets &sheets = m_file.Workbook().Sheets();
        // Sheets are matched by address, so exactly the given sheet ends up selected and every
        // other one is deselected.
        for (qsizetype i = 0; i < sheets.Count(); ++i)
            sheets.Items(i).SetSelected(&sheets.Items(i) == &sheet);
        m_sheet = &sheet;
    }

    TXLSFile m_file;
    QString m_fileName;
    // Never null once the constructor has returned.
    TSheet *m_sheet = nullptr;
};

} // namespace

std::unique_ptr<TOyExcelBackend> OpenXlsBackend(const QString &fileName, qint32 sayfaNo)
{
    // An empty name skips the name check; such a backend refuses Save until SaveAs has given it a
    // name.
    if (!fileName.isEmpty())
        CheckXlsFileName(fileName);
    return std::make_unique<TXlsBackend>(fileName, sayfaNo);
}
