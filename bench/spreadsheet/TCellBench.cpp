// A million cells of one sheet: values and ten distinct looks set, then read back
// through the same collection. Reports the time of each half and the peak memory the
// process grew by (in its first run), per cell; medians over alternated runs.
//   TCellBench [google benchmark options]

#include "RatioReporter.h"
#include "TCustomRowCol.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int rows = 4000;
constexpr int columns = 250;
constexpr double cellCount = double(rows) * columns;

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void BM_MillionCells(benchmark::State &state)
{
    for (auto _ : state) {
        const long peakBefore = PeakKilobytes();
        TCommonWorkbookCellData data;
        TSheetItems sheet(&data);
        // Ten looks: five number formats, plain or bold.
        qsizetype formats[5] = {1, 2, 26};
        formats[3] = data.FormatStringsTable.AddFormat(QStringLiteral("#,##0.000"));
        formats[4] = data.FormatStringsTable.AddFormat(QStringLiteral("0.0%"));

        const auto setStart = std::chrono::steady_clock::now();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                TCell &cell = sheet.Cells().Items(quint16(r), quint16(c));
                cell.SetValue(r * 0.5 + c);
                const int look = (r + c) % 10;
                cell.SetFormatStringIndex(formats[look % 5]);
                if (look >= 5)
                    cell.SetFontBold(true);
            }
        }
        const double setMs = Milliseconds(setStart);

        const auto readStart = std::chrono::steady_clock::now();
        double sum = 0;
        qsizetype bold = 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const TCell &cell = sheet.Cells().Items(quint16(r), quint16(c));
                sum += cell.Value().toDouble() + double(cell.FormatStringIndex());
                bold += cell.FontBold() ? 1 : 0;
            }
        }
        const double readMs = Milliseconds(readStart);
        benchmark::DoNotOptimize(sum);
        if (sheet.Cells().Count() != rows * columns || bold != rows * columns / 2 || data.XFTable.Count() != 11)
            state.SkipWithError("the cells did not come back as set");

        state.counters["set_ms"] = setMs;
        state.counters["read_ms"] = readMs;
        state.counters["set_ns_per_cell"] = setMs * 1e6 / cellCount;
        state.counters["read_ns_per_cell"] = readMs * 1e6 / cellCount;
        // the process's peak only grows in its first run: later runs reuse its memory
        static bool peakMeasured = false;
        if (!peakMeasured)
            state.counters["peak_bytes_per_cell"] = double(PeakKilobytes() - peakBefore) * 1024 / cellCount;
        peakMeasured = true;
        state.counters["xf_records"] = double(data.XFTable.Count());
    }
}

} // namespace

BENCHMARK(BM_MillionCells)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchsupport::AlternatedRunArgs args(argc, argv);
    benchmark::Initialize(&args.Argc(), args.Argv());
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *counter : {"set_ns_per_cell", "read_ns_per_cell", "peak_bytes_per_cell"})
        std::printf("median %s: %.1f\n", counter, reporter.Counter("BM_MillionCells", counter));
    benchmark::Shutdown();
    return 0;
}
