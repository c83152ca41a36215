// Writing 100,000 and 1,000,000 cells (numbers, texts, dates, a repeated text in 16
// columns) as an Excel 97-2003 file through TXLSFile, against libxlsxwriter writing
// the same cells as .xlsx and python3-xlwt writing them as .xls, each writer as a whole
// process in one run (this program run again in its writing mode for ours and for
// libxlsxwriter). Prints the ratios of our time and peak memory to theirs at the end.
//   TXLSWriterBench [google benchmark options]
//   TXLSWriterBench --write ours|xlsxwriter CELLS FILE   (the writing child)

#include "ChildProcess.h"
#include "RatioReporter.h"
#include "TWorkbook.h"
#include "TXLSFile.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#if HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

constexpr int columnCount = 16;
constexpr int smallCells = 100000;
constexpr int largeCells = 1000000;

QString g_self; // this program, run again as the writing child

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString CellText(int row, int column)
{
    return QStringLiteral("satır %1 %2 çğış").arg(row).arg(column);
}

int WriteOurs(int cells, const QString &path)
{
    TXLSFile file;
    TCells &sheet = file.Workbook().Sheets().Items(0).Cells();
    const qsizetype dateFormat = file.Workbook().FormatStrings().AddOrFindFormat(QStringLiteral("yyyy-mm-dd"));
    const QDate start(2000, 1, 1);
    const QString repeated = QStringLiteral("aynı metin");
    for (int r = 0; r < cells / columnCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            TCell &cell = sheet.Items(quint16(r), quint16(c));
            switch (c % 4) {
            case 0: cell.SetValue(r * 1.25 + c); break;
            case 1: cell.SetValue(CellText(r, c)); break;
            case 2:
                cell.SetValue(start.addDays((r + c) % 5000));
                cell.SetFormatStringIndex(dateFormat);
                break;
            default: cell.SetValue(repeated); break;
            }
        }
    }
    file.SaveAs(path);
    return 0;
}

#if HAVE_XLSXWRITER
int WriteXlsxwriter(int cells, const QString &path)
{
    lxw_workbook *workbook = workbook_new(path.toLocal8Bit().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    const QDate start(2000, 1, 1);
    for (int r = 0; r < cells / columnCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            switch (c % 4) {
            case 0: worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), r * 1.25 + c, nullptr); break;
            case 1:
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), CellText(r, c).toUtf8().constData(), nullptr);
                break;
            case 2: {
                const QDate d = start.addDays((r + c) % 5000);
                lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &dt, dateFormat);
                break;
            }
            default: worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), "ayn\xC4\xB1 metin", nullptr); break;
            }
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR ? 0 : 1;
}
#endif

void MeasureProcess(benchmark::State &state, const QString &program, const QStringList &args)
{
    benchsupport::MeasureChildRuns(state, program, args, state.range(0));
}

QString Cells(const benchmark::State &state)
{
    return QString::number(state.range(0));
}

void BM_TXLSFileWrite(benchmark::State &state)
{
    MeasureProcess(state, g_self,
                   {QStringLiteral("--write"), QStringLiteral("ours"), Cells(state), Dir().filePath(QStringLiteral("ours.xls"))});
}

void BM_LibxlsxwriterWrite(benchmark::State &state)
{
#if HAVE_XLSXWRITER
    MeasureProcess(state, g_self,
                   {QStringLiteral("--write"), QStringLiteral("xlsxwriter"), Cells(state),
                    Dir().filePath(QStringLiteral("xlsxwriter.xlsx"))});
#else
    state.SkipWithError("libxlsxwriter (Debian libxlsxwriter-dev) was not found when building");
#endif
}

void BM_XlwtWrite(benchmark::State &state)
{
    const char *script = R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Sheet1")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
start = datetime.date(2000, 1, 1)
cols = int(sys.argv[3])
for r in range(int(sys.argv[2]) // cols):
    for c in range(cols):
        k = c % 4
        if k == 0: ws.write(r, c, r * 1.25 + c)
        elif k == 1: ws.write(r, c, "sat\u0131r %d %d \u00e7\u011f\u0131\u015f" % (r, c))
        elif k == 2: ws.write(r, c, start + datetime.timedelta(days=(r + c) % 5000), date_style)
        else: ws.write(r, c, "ayn\u0131 metin")
wb.save(sys.argv[1])
)PY";
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) {
        state.SkipWithError("/usr/bin/python3 is not installed");
        return;
    }
    MeasureProcess(state, QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromUtf8(script), Dir().filePath(QStringLiteral("xlwt.xls")),
                    Cells(state), QString::number(columnCount)});
}

void Sizes(benchmark::internal::Benchmark *b)
{
    // one run per repetition: the medians are of single, alternated runs
    b->Arg(smallCells)->Arg(largeCells)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}

BENCHMARK(BM_TXLSFileWrite)->Apply(Sizes);
BENCHMARK(BM_LibxlsxwriterWrite)->Apply(Sizes);
BENCHMARK(BM_XlwtWrite)->Apply(Sizes);

std::string Name(const char *function, int cells)
{
    return std::string(function) + "/" + std::to_string(cells) + "/iterations:1/manual_time";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0) {
        const int cells = std::atoi(argv[3]);
        const QString path = QString::fromLocal8Bit(argv[4]);
        if (std::strcmp(argv[2], "ours") == 0)
            return WriteOurs(cells, path);
#if HAVE_XLSXWRITER
        if (std::strcmp(argv[2], "xlsxwriter") == 0)
            return WriteXlsxwriter(cells, path);
#endif
        return 2;
    }
    g_self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    benchsupport::AlternatedRunArgs args(argc, argv, 7);
    benchmark::Initialize(&args.Argc(), args.Argv());
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int cells : {smallCells, largeCells}) {
        std::printf("-- %d cells\n", cells);
        const std::string ours = Name("BM_TXLSFileWrite", cells);
        reporter.PrintRatio(ours, Name("BM_LibxlsxwriterWrite", cells), "TXLSFile", "libxlsxwriter");
        reporter.PrintRatio(ours, Name("BM_XlwtWrite", cells), "TXLSFile", "xlwt");
        reporter.PrintCounterRatio(ours, Name("BM_LibxlsxwriterWrite", cells), "peak_MB", "TXLSFile", "libxlsxwriter");
    }
    std::printf("-- growth from %d to %d cells (10x the cells)\n", smallCells, largeCells);
    reporter.PrintRatio(Name("BM_TXLSFileWrite", largeCells), Name("BM_TXLSFileWrite", smallCells), "TXLSFile 1M",
                        "TXLSFile 100k");
    benchmark::Shutdown();
    return 0;
}
