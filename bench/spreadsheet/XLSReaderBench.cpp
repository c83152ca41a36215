// Reading a workbook of 100,000 cells (numbers, strings, dates) written by xlwt:
// TXLSReader against xlrd (a Python process: interpreter start included), catdoc's
// xls2csv (a process writing every cell as text) and libfreexl (in this process), in
// one run. Prints the ratio of our time to each of theirs at the end.
//   XLSReaderBench [google benchmark options]

#include "RatioReporter.h"
#include "TWorkbook.h"
#include "TXLSReader.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef HAVE_FREEXL
#include <freexl.h>
#endif


namespace {

constexpr int rowCount = 33334; // three cells a row: 100,002 cells

const QString python = QStringLiteral("/usr/bin/python3");

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QString error;
};

Fixture &TheFixture()
{
    static Fixture f = [] {
        Fixture f;
        f.path = f.dir.filePath(QStringLiteral("bench.xls"));
        const char *script = R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("Data")
date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
start = datetime.date(2000, 1, 1)
for r in range(int(sys.argv[2])):
    ws.write(r, 0, r * 1.25)
    ws.write(r, 1, "text %d \u00e7\u011f\u0131" % r)
    ws.write(r, 2, start + datetime.timedelta(days=r % 9000), date)
wb.save(sys.argv[1])
)PY";
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), f.path, QString::number(rowCount)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            f.error = QStringLiteral("xlwt could not write the workbook: ") + QString::fromUtf8(p.readAllStandardError());
        return f;
    }();
    return f;
}

void BM_TXLSReader(benchmark::State &state)
{
    Fixture &f = TheFixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        TWorkbook workbook;
        TXLSReader(workbook).ReadFromFile(f.path, QString(), TReaderOptions());
        if (workbook.Sheets().Items(0).Cells().Count() != rowCount * 3)
            state.SkipWithError("cells missing");
    }
    state.SetItemsProcessed(state.iterations() * rowCount * 3);
}

void RunProcess(benchmark::State &state, const QString &program, const QStringList &args)
{
    Fixture &f = TheFixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toStdString().c_str());
        return;
    }
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo::exists(program)) {
        state.SkipWithError((program + QStringLiteral(" is not installed")).toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            state.SkipWithError((program + QStringLiteral(" failed")).toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * rowCount * 3);
}

void BM_Xlrd(benchmark::State &state)
{
    const char *script = R"PY(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
n = 0
for sheet in book.sheets():
    for r in range(sheet.nrows):
        n += len(sheet.row_values(r))
print(n)
)PY";
    RunProcess(state, python, {QStringLiteral("-c"), QString::fromLatin1(script), TheFixture().path});
}

void BM_Xls2csv(benchmark::State &state)
{
    RunProcess(state, QStringLiteral("xls2csv"), {TheFixture().path});
}

#ifdef HAVE_FREEXL
void BM_FreeXL(benchmark::State &state)
{
    Fixture &f = TheFixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toStdString().c_str());
        return;
    }
    const QByteArray path = f.path.toLocal8Bit();
    for (auto _ : state) {
        const void *handle = nullptr;
        if (freexl_open(path.constData(), &handle) != FREEXL_OK) {
            state.SkipWithError("freexl_open failed");
            break;
        }
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_select_active_worksheet(handle, 0);
        freexl_worksheet_dimensions(handle, &rows, &columns);
        qint64 values = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                values += freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK && value.type != FREEXL_CELL_NULL;
            }
        }
        freexl_close(handle);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * rowCount * 3);
}
BENCHMARK(BM_FreeXL)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
#endif

BENCHMARK(BM_TXLSReader)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Xlrd)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Xls2csv)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    TheFixture();
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TXLSReader", "BM_Xlrd", "TXLSReader", "xlrd");
    reporter.PrintRatio("BM_TXLSReader", "BM_Xls2csv", "TXLSReader", "xls2csv");
    reporter.PrintRatio("BM_TXLSReader", "BM_FreeXL", "TXLSReader", "libfreexl");
    benchmark::Shutdown();
    return 0;
}
