// The grid's exports of 100,000 records (NO, KOD, ADI, TUTAR with two decimals),
// offscreen, each beside its anchor in the same run:
// - the formatted workbook (titles, colours, decimals, fitted columns) written through
//   the spreadsheet library, against LibreOffice converting the same records from a
//   tab-separated file to .xls (soffice --headless --convert-to xls, a private profile;
//   it keeps 65,536 rows in .xls, so compare rows per second);
// - the text export for a spreadsheet (UTF-16 with tabs) of the same records.
// Each run checks its result (the file's size or its last record) and reports rows/s.

#include "K_OyRxDBGridGenelU.h"
#include "OYRXDBGrid.h"
#include "OyMemoryData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace platform;

namespace {

constexpr int kRows = 100000;

struct Records
{
    QTemporaryDir dir;
    TOyMemoryData table;
    TDataSource source;
    TOYRXDBGrid grid;

    Records()
    {
        table.FieldDefs().Add(QStringLiteral("NO"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("KOD"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("ADI"), ftString, 40);
        table.FieldDefs().Add(QStringLiteral("TUTAR"), ftFloat);
        table.CreateDataSet();
        for (int n = 1; n <= kRows; ++n)
            table.AppendRecord({n, QStringLiteral("K%1").arg(n, 6, 10, QLatin1Char('0')),
                                QStringLiteral("Ürün %1 çeşit").arg(n), n * 1.25 - 5000});
        qobject_cast<TFloatField *>(table.FieldByName(QStringLiteral("TUTAR")))
            ->SetDisplayFormat(QStringLiteral("#,##0.00;-#,##0.00"));
        table.First();
        source.SetDataSet(&table);
        grid.SetDataSource(&source);
        for (const char *name : {"NO", "KOD", "ADI", "TUTAR"}) {
            TColumn *column = grid.Columns().Add();
            column->SetFieldName(QString::fromLatin1(name));
            column->Title().Caption = QString::fromLatin1(name);
        }
        grid.Columns()[1]->SetColor(0x00CCFFFF);
        grid.Columns()[0]->Title().Color = 0x0000FFFF;
    }

    /// The records as the tab-separated file LibreOffice converts.
    QString WriteTsv()
    {
        const QString name = dir.filePath(QStringLiteral("records.tsv"));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        QByteArray text = "NO\tKOD\tADI\tTUTAR\n";
        for (table.First(); !table.Eof(); table.Next()) {
            for (int i = 0; i < 4; ++i) {
                text += table.Fields()[i]->AsString().toUtf8();
                text += i == 3 ? '\n' : '\t';
            }
        }
        file.write(text);
        return name;
    }
};

Records &Data()
{
    static Records records;
    return records;
}

void SetRowsPerSecond(benchmark::State &state, double seconds)
{
    state.SetIterationTime(seconds);
    state.counters["rows/s"] = benchmark::Counter(kRows / seconds);
}

void BM_FormattedWorkbookThroughTXLSFile(benchmark::State &state)
{
    Records &data = Data();
    const QString file = data.dir.filePath(QStringLiteral("formatted.xls"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TK_OyRxDBGridGenelF::WriteFormattedWorkbook(&data.grid, false, file);
        SetRowsPerSecond(state, timer.nsecsElapsed() / 1e9);
        if (QFileInfo(file).size() < kRows * 10)
            state.SkipWithError("the workbook is too small for its records");
    }
}
BENCHMARK(BM_FormattedWorkbookThroughTXLSFile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SofficeConvertsTheTsvToXls(benchmark::State &state)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        state.SkipWithError("LibreOffice (soffice) is not installed");
        return;
    }
    Records &data = Data();
    const QString tsv = data.WriteTsv();
    const QString profile = QStringLiteral("file://") + data.dir.filePath(QStringLiteral("profile"));
    const QString outDir = data.dir.filePath(QStringLiteral("soffice"));
    QDir().mkpath(outDir);
    // The first start sets the profile up; it is not what is measured.
    QProcess warm;
    warm.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                         QStringLiteral("--terminate_after_init")});
    warm.waitForFinished(240000);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess convert;
        convert.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                QStringLiteral("--infilter=CSV:9,34,76,1,,1033"), QStringLiteral("--convert-to"),
                                QStringLiteral("xls"), QStringLiteral("--outdir"), outDir, tsv});
        if (!convert.waitForFinished(600000) || convert.exitCode() != 0) {
            state.SkipWithError("soffice failed");
            return;
        }
        SetRowsPerSecond(state, timer.nsecsElapsed() / 1e9);
        if (!QFileInfo::exists(outDir + QStringLiteral("/records.xls")))
            state.SkipWithError("soffice wrote no workbook");
    }
}
BENCHMARK(BM_SofficeConvertsTheTsvToXls)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TextExport(benchmark::State &state)
{
    Records &data = Data();
    const QString base = data.dir.filePath(QStringLiteral("TEMP/Temp"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString file = data.grid.WriteTextExport(base);
        SetRowsPerSecond(state, timer.nsecsElapsed() / 1e9);
        // Every record is one line of at least its four cells and their tabs.
        if (file.isEmpty() || QFileInfo(file).size() < qint64(kRows) * 2 * 10)
            state.SkipWithError("the text export is too small for its records");
        QFile::remove(file);
    }
}
BENCHMARK(BM_TextExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
