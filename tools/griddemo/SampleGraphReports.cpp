/*
 * Defines three stored graph report designs and writes them once into the grid's report definition
 * file. MonthlyTurnoverReport is both the first stored report and the design the list form embeds.
 * EnsureSampleGraphReports asks the report class for the file name and leaves an existing file
 * alone. Otherwise it writes one entry per report, keyed by report name, then saves, answering an
 * error text or empty.
 */
#include "SampleGraphReports.h"

#include "IniFile.h"
#include "OyGridGrfRapor.h"

#include <QFileInfo>

namespace griddemo {

namespace {

// Colours as the family stores them ($00BBGGRR).
constexpr int kBlue = 0x00B4771F, kOrange = 0x000E7FFF, kGreen = 0x002CA02C;

} // namespace

SampleGraphReport MonthlyTurnoverReport()
{
    return {QStringLiteral("Aylık Ciro"), QStringLiteral("I.INVOICE_DATE"), 2,
            {{"I.AMOUNT", 1, kBlue}, {"I.VAT", 1, kOrange}}};
}

QList<SampleGraphReport> SampleGraphReports()
{
    return {
        MonthlyTurnoverReport(),
        {QStringLiteral("Haftanın Günü"), QStringLiteral("I.INVOICE_DATE"), 7, {{"I.ID", 2, kGreen}}},
        {QStringLiteral("Müşteri Bazında"), QStringLiteral("I.CUSTOMER"), -1, {{"I.AMOUNT", 1, kBlue}}},
    };
}

QString GraphReportFile(TOyGenelCmp *genel, const TOYRXDBGrid *grid)
{
    return TOyGridGrfRapor::DefinitionFileName(genel, grid);
}

QString EnsureSampleGraphReports(TOyGenelCmp *genel, const TOYRXDBGrid *grid, bool *made)
{
    if (made)
        *made = false;
    const QString file = GraphReportFile(genel, grid);
    if (file.isEmpty())
        return QStringLiteral("the grid has no general component for its graph reports");
    // Any existing file is kept unchanged, whatever reports it holds.
    if (QFileInfo::exists(file))
        return QString();
    platform::IniFile ini;
    ini.setFileName(file);
    for (const SampleGraphReport &report : SampleGraphReports()) {
        std::vector<TVeri> rows;
        for (const SampleGraphValue &value : report.values) {
            TVeri row;
            row.FieldName = QLatin1String(value.field);
            // The operation is narrowed to quint8, the type the report's value rows store.
            row.Islem_Turu = quint8(value.operation);
            row.Color = value.color;
            rows.push_back(row);
        }
        ini.writeString(QString(), report.name,
                        TOyGridGrfRapor::TanimDegeri(report.name, report.groupField, rows, report.analysis));
    }
    // On a save failure the message includes the file, and made stays false.
    try {
        ini.save();
    } catch (const platform::IniFileError &e) {
        return QStringLiteral("cannot write the graph reports %1: %2").arg(file, e.message());
    }
    if (made)
        *made = true;
    return QString();
}

} // namespace griddemo
