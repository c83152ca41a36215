#pragma once

// A grid's records as an Excel 97-2003 workbook: the plain export (a bold, centred title
// row over the values) and the formatted one (the grid's colours, fonts and decimals,
// with detail grids). Kept apart from the grid's headers, whose column class shares its
// name with the spreadsheet library's.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

/// One exported column: its title and, for a number, the format code of its cells.
struct TGridWorkbookColumn
{
    QString Caption;
    QString NumberFormat;  ///< empty: the cell's own format
};

/// Fills row with the next record's values (one per column, an invalid value for an
/// empty cell) and answers true, or answers false after the last record.
using TGridWorkbookNextRow = std::function<bool(QVariantList &row)>;

/// The number format of a float or integer column for the field's display format: its
/// decimals (what follows the first ".", up to ";", at most 10 characters), "0" without.
QString GridWorkbookNumberFormat(const QString &displayFormat);

/// Writes the columns' titles and every row to fileName ("Sheet1"). A BIFF8 sheet holds
/// 65,536 rows: past 65,535 records the rows go on in "Sheet2" under the title row again,
/// and so on. Columns past the 256th are left out; each column is fitted to its texts.
/// Raises the spreadsheet library's error when the file cannot be written.
void WriteGridWorkbook(const QString &fileName, const QList<TGridWorkbookColumn> &columns,
                       const TGridWorkbookNextRow &nextRow);

/// How one cell of a formatted workbook looks. Colours are $00BBGGRR; the workbook
/// takes the nearest colour of its palette.
struct TGridWorkbookStyle
{
    static constexpr quint32 AutomaticColor = 0xFFFFFFFFu;
    quint32 FontColor = AutomaticColor; ///< AutomaticColor: the font's own colour
    bool Filled = false;       ///< a solid fill of FillColor
    quint32 FillColor = 0;
    bool Bold = false;
    bool Centred = false;
    QString FontName;          ///< empty: the workbook's default font
    qsizetype FormatIndex = -1; ///< position in the workbook's number formats; -1: "General"

    bool operator==(const TGridWorkbookStyle &) const = default;
};

/// Writes cells row by row into a workbook. Rows are counted over the whole workbook;
/// when a sheet is full (65,536 rows) the next cell written opens a new sheet that
/// starts with the kept title row.
class TGridWorkbookWriter
{
public:
    static constexpr int SheetRows = 65536;
    static constexpr int SheetColumns = 256;

    TGridWorkbookWriter();
    ~TGridWorkbookWriter();
    TGridWorkbookWriter(const TGridWorkbookWriter &) = delete;
    TGridWorkbookWriter &operator=(const TGridWorkbookWriter &) = delete;

    /// Appends "0.0" ... "0.000000000" to the number formats: positions 36 to 44 of a
    /// new workbook, which DecimalFormatIndex answers.
    void AddDecimalFormats();
    /// The format position for a float field's display format holding both "." and
    /// ";": 35 + d, d being the characters between the first "." and the first ";".
    /// -1 (keep the cell's format) without both, or when d is outside 1..9.
    static qsizetype DecimalFormatIndex(const QString &displayFormat);
    /// The position of a number format code, added when the workbook lacks it.
    qsizetype FormatIndex(const QString &code);

    /// Rows written so far over all sheets (the row the next cells go to).
    int Row() const { return m_row; }
    void NextRow();
    /// Cells written from here to the next NextRow form the title row that every later
    /// sheet starts with (replacing the one kept before).
    void KeepRowAsTitle();
    /// Writes a cell of the current row; an invalid value leaves a blank cell with the
    /// style. Columns from SheetColumns on are left out.
    void SetCell(int column, const QVariant &value, const TGridWorkbookStyle &style);

    int SheetCount() const;
    /// Fits every written column of every sheet to its texts.
    void AutoFit();
    /// Raises the spreadsheet library's error when the file cannot be written.
    void SaveAs(const QString &fileName);

private:
    struct Private;
    std::unique_ptr<Private> d;
    int m_row = 0;
    int m_sheetRow = 0;
};
