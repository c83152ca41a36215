#pragma once

#include <QList>
#include <QString>

class TOYRXDBGrid;
class TOyGenelCmp;

// The grid demo's stored graph reports: written beside the user's settings on the first
// start, in the definition file of the list form's grid, so that "Grafik Raporu Önizleme"
// has reports to offer before anyone designed one.

namespace griddemo {

/// One value row of a sample report: the stored field name, 1 sum or 2 count, and the
/// family colour integer ($00BBGGRR).
struct SampleGraphValue
{
    const char *field;
    int operation;
    int color;
};

/// One sample report: its name, group field, analysis type (-1 none, 2 month, 7 weekday)
/// and value rows.
struct SampleGraphReport
{
    QString name;
    QString groupField;
    int analysis;
    QList<SampleGraphValue> values;
};

/// "Aylık Ciro": amounts and VAT summed per month of the invoice date; the list form's
/// "Grafik" page shows it too.
SampleGraphReport MonthlyTurnoverReport();

/// The reports the demo stores, in the order they are written.
QList<SampleGraphReport> SampleGraphReports();

/// The definition file of grid (the file the grid menu's graph reports read).
QString GraphReportFile(TOyGenelCmp *genel, const TOYRXDBGrid *grid);

/// Writes the sample reports into the grid's definition file unless that file is there
/// already (a user who deleted them keeps them deleted). Answers the error text, or
/// empty on success (also when the file was kept).
QString EnsureSampleGraphReports(TOyGenelCmp *genel, const TOYRXDBGrid *grid, bool *made = nullptr);

} // namespace griddemo
