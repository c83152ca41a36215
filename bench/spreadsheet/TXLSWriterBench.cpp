// Writing 100,000 cells (numbers, texts, dates) as an Excel 97-2003 file through
// TXLSFile, against python3-xlwt writing the same cells as .xls and libxlsxwriter
// writing them as .xlsx, in one run. Prints the ratios at the end.
//   TXLSWriterBench [google benchmark options]

#include "RatioReporter.h"
#include "TWorkbook.h"
#include "TXLSFile.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#if HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif


namespace {

constexpr int Rows = 100000 / 4; // four cells a row: number, text, date, repeated text

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString RowText(int row)
{
    return QStringLiteral("satır %1 çğış").arg(row);
}

void BM_TXLSFileWrite(benchmark::State &state)
{
    const QString path = Dir().filePath(QStringLiteral("ours.xls"));
    const QDate start(2000, 1, 1);
    for (auto _ : state) {
        TXLSFile file;
        TCells &cells = file.Workbook().Sheets().Items(0).Cells();
        const qsizetype dateFormat = file.Workbook().FormatStrings().AddOrFindFormat(QStringLiteral("yyyy-mm-dd"));
        for (int r = 0; r < Rows; ++r) {
            cells.Items(quint16(r), 0).SetValue(r * 1.25);
            cells.Items(quint16(r), 1).SetValue(RowText(r));
            TCell &date = cells.Items(quint16(r), 2);
            date.SetValue(start.addDays(r % 5000));
            date.SetFormatStringIndex(dateFormat);
            cells.Items(quint16(r), 3).SetValue(QStringLiteral("aynı metin"));
        }
        file.SaveAs(path);
    }
    state.SetItemsProcessed(state.iterations() * Rows * 4);
}

void BM_XlwtWrite(benchmark::State &state)
{
    const char *script = R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Sheet1")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
start = datetime.date(2000, 1, 1)
for r in range(int(sys.argv[2])):
    ws.write(r, 0, r * 1.25)
    ws.write(r, 1, "sat\u0131r %d \u00e7\u011f\u0131\u015f" % r)
    ws.write(r, 2, start + datetime.timedelta(days=r % 5000), date_style)
    ws.write(r, 3, "ayn\u0131 metin")
wb.save(sys.argv[1])
)PY";
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) {
        state.SkipWithError("/usr/bin/python3 is not installed");
        return;
    }
    const QString path = Dir().filePath(QStringLiteral("xlwt.xls"));
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromUtf8(script), path, QString::number(Rows)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("xlwt failed (is python3-xlwt installed?)");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows * 4);
}

void BM_LibxlsxwriterWrite(benchmark::State &state)
{
#if HAVE_XLSXWRITER
    const QByteArray path = Dir().filePath(QStringLiteral("xlsxwriter.xlsx")).toLocal8Bit();
    for (auto _ : state) {
        lxw_workbook *workbook = workbook_new(path.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format *dateFormat = workbook_add_format(workbook);
        format_set_num_format(dateFormat, "yyyy-mm-dd");
        const QDate start(2000, 1, 1);
        for (int r = 0; r < Rows; ++r) {
            worksheet_write_number(sheet, lxw_row_t(r), 0, r * 1.25, nullptr);
            worksheet_write_string(sheet, lxw_row_t(r), 1, RowText(r).toUtf8().constData(), nullptr);
            const QDate d = start.addDays(r % 5000);
            lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
            worksheet_write_datetime(sheet, lxw_row_t(r), 2, &dt, dateFormat);
            worksheet_write_string(sheet, lxw_row_t(r), 3, "ayn\xC4\xB1 metin", nullptr);
        }
        if (workbook_close(workbook) != LXW_NO_ERROR) {
            state.SkipWithError("libxlsxwriter failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows * 4);
#else
    state.SkipWithError("libxlsxwriter (Debian libxlsxwriter-dev) was not found when building");
#endif
}

BENCHMARK(BM_TXLSFileWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_XlwtWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LibxlsxwriterWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TXLSFileWrite", "BM_XlwtWrite", "TXLSFile", "xlwt");
    reporter.PrintRatio("BM_TXLSFileWrite", "BM_LibxlsxwriterWrite", "TXLSFile", "libxlsxwriter");
    benchmark::Shutdown();
    return 0;
}
