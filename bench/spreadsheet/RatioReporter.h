#pragma once

// The console report of a side-by-side benchmark run, keeping each benchmark's real
// time per iteration so that main can print the ratios of ours to theirs at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    /// Prints "<label> time / <other label> time: ratio" when both benchmarks ran.
    void PrintRatio(const std::string &ours, const std::string &theirs, const char *label, const char *otherLabel) const
    {
        const auto a = times.find(ours);
        const auto b = times.find(theirs);
        if (a != times.end() && b != times.end() && b->second > 0)
            std::printf("%s time / %s time: %.3f\n", label, otherLabel, a->second / b->second);
    }

    std::map<std::string, double> times;
};

} // namespace benchsupport
