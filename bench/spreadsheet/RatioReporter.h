#pragma once

// The console report of a side-by-side benchmark run, keeping each benchmark's real
// time per iteration (and its counters) so that main can print the ratios of ours to
// theirs at the end.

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
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // Found by the function's name and by the full name with its arguments.
            for (const std::string &name : {run.run_name.function_name, run.benchmark_name()}) {
                times[name] = run.GetAdjustedRealTime();
                for (const auto &[counter, value] : run.counters)
                    counters[name][counter] = value.value;
            }
        }
    }

    /// Prints "<label> time / <other label> time: ratio" when both benchmarks ran.
    void PrintRatio(const std::string &ours, const std::string &theirs, const char *label, const char *otherLabel) const
    {
        const auto a = times.find(ours);
        const auto b = times.find(theirs);
        if (a != times.end() && b != times.end() && b->second > 0)
            std::printf("%s time / %s time: %.3f\n", label, otherLabel, a->second / b->second);
    }

    /// Prints "<label> <counter> / <other label> <counter>: ratio" when both have it.
    void PrintCounterRatio(const std::string &ours, const std::string &theirs, const std::string &counter,
                           const char *label, const char *otherLabel) const
    {
        const double a = Counter(ours, counter), b = Counter(theirs, counter);
        if (a > 0 && b > 0)
            std::printf("%s %s / %s %s: %.3f\n", label, counter.c_str(), otherLabel, counter.c_str(), a / b);
    }

    /// A counter of a benchmark; 0 when it did not run or has no such counter.
    double Counter(const std::string &name, const std::string &counter) const
    {
        const auto run = counters.find(name);
        if (run == counters.end())
            return 0;
        const auto value = run->second.find(counter);
        return value == run->second.end() ? 0 : value->second;
    }

    std::map<std::string, double> times;
    std::map<std::string, std::map<std::string, double>> counters;
};

} // namespace benchsupport
