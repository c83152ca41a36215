#pragma once

// Runs a program as a whole process, as a user would, and answers its wall time and
// its peak resident memory (from wait4), so that benchmarks can set processes side by
// side on both.

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace benchsupport {

struct ChildRun
{
    bool ok = false;     ///< started and exited with 0
    double seconds = 0;  ///< wall time from start to exit
    double peakMB = 0;   ///< the child's peak resident set
};

/// Runs program with args, its standard output and error sent to /dev/null.
inline ChildRun RunChild(const QString &program, const QStringList &args)
{
    std::vector<std::string> words{program.toStdString()};
    for (const QString &arg : args)
        words.push_back(arg.toStdString());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

/// Runs program once per iteration of a benchmark with manual time, each run's wall
/// time as the iteration's; reports the largest peak as the counter "peak_MB" and
/// itemsPerRun items per run. A run that fails stops the benchmark with an error.
inline void MeasureChildRuns(benchmark::State &state, const QString &program, const QStringList &args,
                             int64_t itemsPerRun)
{
    double peakMB = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild(program, args);
        if (!run.ok) {
            state.SkipWithError((program + QStringLiteral(" failed")).toStdString().c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        peakMB = std::max(peakMB, run.peakMB);
    }
    state.counters["peak_MB"] = peakMB;
    state.SetItemsProcessed(state.iterations() * itemsPerRun);
}

} // namespace benchsupport
