// Reading a workbook of 100,000 and of 1,000,000 cells (numbers, texts, dates in 16
// columns) written by xlwt, and writing its cells as CSV, each reader as a whole
// process in one run: tools/xls2txt (ours, as a user runs it), catdoc's xls2csv,
// libfreexl (this program run again in its CSV mode) and xlrd (a Python process:
// interpreter start included). TXLSReader alone, in this process, shows the reading
// part. Prints at the end, for both sizes, the ratios of our time and peak memory to
// theirs, and how our time grows from 100,000 to 1,000,000 cells.
//   XLSReaderBench [google benchmark options]
//   XLSReaderBench --freexl-csv FILE.xls   (the libfreexl child)

#include "ChildProcess.h"
#include "RatioReporter.h"
#include "TWorkbook.h"
#include "TXLSReader.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#ifdef HAVE_FREEXL
#include <freexl.h>
#endif

namespace {

constexpr int columnCount = 16;
constexpr int smallCells = 100000;
constexpr int largeCells = 1000000;

const QString python = QStringLiteral("/usr/bin/python3");
QString g_self; // this program, run again as the libfreexl child

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QString error;
};

Fixture &TheFixture(int cells)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture> &f = fixtures[cells];
    if (f)
        return *f;
    f = std::make_unique<Fixture>();
    f->path = f->dir.filePath(QStringLiteral("bench.xls"));
    const char *script = R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("Data")
date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
start = datetime.date(2000, 1, 1)
cols = int(sys.argv[3])
for r in range(int(sys.argv[2]) // cols):
    for c in range(cols):
        k = c % 3
        if k == 0: ws.write(r, c, r * 1.25 + c)
        elif k == 1: ws.write(r, c, "text %d %d \u00e7\u011f\u0131" % (r, c))
        else: ws.write(r, c, start + datetime.timedelta(days=(r + c) % 9000), date)
wb.save(sys.argv[1])
)PY";
    const benchsupport::ChildRun run = benchsupport::RunChild(
        python, {QStringLiteral("-c"), QString::fromUtf8(script), f->path, QString::number(cells),
                 QString::number(columnCount)});
    if (!run.ok)
        f->error = QStringLiteral("xlwt could not write the workbook (is python3-xlwt installed?)");
    return *f;
}

int Cells(const benchmark::State &state)
{
    return int(state.range(0));
}

/// Runs one reader as a process per iteration; reports its peak memory.
void MeasureProcess(benchmark::State &state, const QString &program, const QStringList &args)
{
    const Fixture &f = TheFixture(Cells(state));
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toStdString().c_str());
        return;
    }
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo::exists(program)) {
        state.SkipWithError((program + QStringLiteral(" is not installed")).toStdString().c_str());
        return;
    }
    benchsupport::MeasureChildRuns(state, program, args + QStringList{f.path}, Cells(state));
}

void BM_Xls2txt(benchmark::State &state)
{
#ifdef XLS2TXT_PATH
    MeasureProcess(state, QStringLiteral(XLS2TXT_PATH), {});
#else
    state.SkipWithError("tools/xls2txt is not part of this build");
#endif
}

void BM_Xls2csv(benchmark::State &state)
{
    MeasureProcess(state, QStringLiteral("xls2csv"), {});
}

void BM_Xlrd(benchmark::State &state)
{
    const char *script = R"PY(
import sys, csv, xlrd
book = xlrd.open_workbook(sys.argv[1])
out = csv.writer(sys.stdout)
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    out.writerow(sheet.row_values(r))
)PY";
    MeasureProcess(state, python, {QStringLiteral("-c"), QString::fromLatin1(script)});
}

void BM_FreeXL(benchmark::State &state)
{
#ifdef HAVE_FREEXL
    MeasureProcess(state, g_self, {QStringLiteral("--freexl-csv")});
#else
    state.SkipWithError("libfreexl (Debian libfreexl-dev) was not found when building");
#endif
}

/// The reading part alone, in this process: what the profile of a read looks at.
void BM_TXLSReader(benchmark::State &state)
{
    const Fixture &f = TheFixture(Cells(state));
    if (!f.error.isEmpty()) {
        state.SkipWithError(f.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        TWorkbook workbook;
        TXLSReader(workbook).ReadFromFile(f.path, QString(), TReaderOptions());
        if (workbook.Sheets().Items(0).Cells().Count() != Cells(state))
            state.SkipWithError("cells missing");
    }
    state.SetItemsProcessed(state.iterations() * Cells(state));
}

#ifdef HAVE_FREEXL
/// The libfreexl child: every cell of the first sheet as CSV on standard output.
int FreeXLToCsv(const char *path)
{
    const void *handle = nullptr;
    if (freexl_open(path, &handle) != FREEXL_OK)
        return 1;
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_select_active_worksheet(handle, 0);
    freexl_worksheet_dimensions(handle, &rows, &columns);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            if (c > 0)
                std::fputc(',', stdout);
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                continue;
            switch (value.type) {
            case FREEXL_CELL_INT: std::printf("%d", value.value.int_value); break;
            case FREEXL_CELL_DOUBLE: std::printf("%.15g", value.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: std::printf("\"%s\"", value.value.text_value); break;
            default: break;
            }
        }
        std::fputc('\n', stdout);
    }
    freexl_close(handle);
    return 0;
}
#endif

const int sizes[] = {smallCells, largeCells};

void Sizes(benchmark::internal::Benchmark *b)
{
    for (const int cells : sizes)
        b->Arg(cells);
    // one run per repetition: the medians are of single, alternated runs
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_Xls2txt)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_Xls2csv)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_FreeXL)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_Xlrd)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_TXLSReader)->Apply(Sizes)->UseRealTime();

std::string Name(const char *function, int cells)
{
    return std::string(function) + "/" + std::to_string(cells) + "/iterations:1/manual_time";
}

} // namespace

int main(int argc, char **argv)
{
#ifdef HAVE_FREEXL
    if (argc == 3 && std::strcmp(argv[1], "--freexl-csv") == 0)
        return FreeXLToCsv(argv[2]);
#endif
    g_self = QString::fromLocal8Bit(argv[0]);
    if (!QFileInfo(g_self).isAbsolute())
        g_self = QFileInfo(g_self).absoluteFilePath();
    benchsupport::AlternatedRunArgs args(argc, argv, 9);
    benchmark::Initialize(&args.Argc(), args.Argv());
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int cells : sizes) {
        std::printf("-- %d cells\n", cells);
        const std::string ours = Name("BM_Xls2txt", cells);
        reporter.PrintRatio(ours, Name("BM_Xls2csv", cells), "xls2txt", "xls2csv");
        reporter.PrintRatio(ours, Name("BM_FreeXL", cells), "xls2txt", "libfreexl");
        reporter.PrintRatio(ours, Name("BM_Xlrd", cells), "xls2txt", "xlrd");
        reporter.PrintCounterRatio(ours, Name("BM_Xls2csv", cells), "peak_MB", "xls2txt", "xls2csv");
    }
    std::printf("-- growth from %d to %d cells (10x the cells)\n", smallCells, largeCells);
    reporter.PrintRatio(Name("BM_Xls2txt", largeCells), Name("BM_Xls2txt", smallCells), "xls2txt 1M", "xls2txt 100k");
    reporter.PrintRatio(Name("BM_Xls2csv", largeCells), Name("BM_Xls2csv", smallCells), "xls2csv 1M", "xls2csv 100k");
    benchmark::Shutdown();
    return 0;
}
