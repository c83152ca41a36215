#pragma once

// The console report of a side-by-side benchmark run. Each benchmark runs several
// times, its runs alternated at random with the other benchmarks' (so that a busy
// moment of the machine does not fall on one side only); the report keeps every
// run's real time (and its counters) and main prints the medians and the ratios of
// ours to theirs at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

/// The command line with the alternated repetitions added unless the caller chose
/// them: runs repetitions times each benchmark, interleaved at random.
class AlternatedRunArgs
{
public:
    AlternatedRunArgs(int argc, char **argv, int repetitions = 5)
    {
        bool repetitionsGiven = false, interleavingGiven = false;
        for (int i = 0; i < argc; ++i) {
            repetitionsGiven = repetitionsGiven || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
            interleavingGiven = interleavingGiven || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
            m_words.push_back(argv[i]);
        }
        if (!repetitionsGiven)
            m_words.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
        if (!interleavingGiven)
            m_words.push_back("--benchmark_enable_random_interleaving=true");
        for (std::string &word : m_words)
            m_argv.push_back(word.data());
        m_argv.push_back(nullptr);
        m_argc = int(m_words.size());
    }

    int &Argc() { return m_argc; }
    char **Argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<char *> m_argv;
    int m_argc = 0;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // the console shows the aggregates (median among them) of repeated benchmarks
        std::vector<Run> shown;
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
                shown.push_back(run);
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // Found by the function's name and by the full name with its arguments.
            for (const std::string &name : {run.run_name.function_name, run.benchmark_name()}) {
                times[name].push_back(run.GetAdjustedRealTime());
                for (const auto &[counter, value] : run.counters)
                    counters[name][counter].push_back(value.value);
            }
        }
    }

    /// The median of a benchmark's run times; 0 when it did not run.
    double MedianTime(const std::string &name) const
    {
        const auto found = times.find(name);
        return found == times.end() ? 0 : Median(found->second);
    }

    /// Prints "<label> median time / <other label> median time: ratio (n runs each)"
    /// when both benchmarks ran.
    void PrintRatio(const std::string &ours, const std::string &theirs, const char *label, const char *otherLabel) const
    {
        const auto a = times.find(ours);
        const auto b = times.find(theirs);
        if (a == times.end() || b == times.end())
            return;
        const double median = Median(b->second);
        if (median > 0)
            std::printf("%s median time / %s median time: %.3f (%zu and %zu alternated runs)\n", label, otherLabel,
                        Median(a->second) / median, a->second.size(), b->second.size());
    }

    /// Prints "<label> median <counter> / <other label> median <counter>: ratio" when
    /// both have it.
    void PrintCounterRatio(const std::string &ours, const std::string &theirs, const std::string &counter,
                           const char *label, const char *otherLabel) const
    {
        const double a = Counter(ours, counter), b = Counter(theirs, counter);
        if (a > 0 && b > 0)
            std::printf("%s median %s / %s median %s: %.3f (%.1f / %.1f)\n", label, counter.c_str(), otherLabel,
                        counter.c_str(), a / b, a, b);
    }

    /// The median of a benchmark's counter over its runs; 0 when it did not run or
    /// has no such counter.
    double Counter(const std::string &name, const std::string &counter) const
    {
        const auto run = counters.find(name);
        if (run == counters.end())
            return 0;
        const auto value = run->second.find(counter);
        return value == run->second.end() ? 0 : Median(value->second);
    }

    static double Median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::map<std::string, std::vector<double>>> counters;
};

} // namespace benchsupport
