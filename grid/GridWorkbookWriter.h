#pragma once

// A grid's records as an Excel 97-2003 workbook: a bold, centred title row over the
// values. Kept apart from the grid's headers, whose column class shares its name with
// the spreadsheet library's.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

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
