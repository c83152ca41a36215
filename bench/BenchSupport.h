#pragma once

// What every benchmark program shares: our side and its anchor run in turn (ours first
// in even rounds, the anchor first in odd ones), at least five times each, and one line
// per comparison that bench/run gathers into its table:
//
//   BENCH <work> <ours> <anchor> <runs> <our median ms> <anchor's median ms> <ratio>
//         <our peak kB> <anchor's peak kB> <check> <how ours ran> <how the anchor ran>
//
// the fields separated by tabs; a number that is not known is "-"; check is "ok",
// "failed: <what>" (a side's own check of its result) or "skipped: <why>" (a side that
// cannot run here). How a side ran says what its time covers (Measured below): in this
// process, a whole process with its start, a process by its own clock, or a process
// started before the runs. Peak memory is the resident high-water mark while a side ran:
// the process's, reset before each run, or, for a side run as a process, the child's as
// /usr/bin/time reports it ("-" without that program). Both peaks are printed only when
// both sides ran the same way: this process holds the benchmark's fixtures, which a
// child does not, and a process started before the runs is not measured at all.
//
// A program's main builds its fixtures, calls Compare once per comparison and returns
// ExitCode().

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace benchsupport {

/// The process's resident high-water mark (VmHWM) in kB; -1 when it cannot be read.
inline long PeakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

/// Sets the high-water mark back to what is resident now, after giving freed heap back
/// (else a side would seem to need what an earlier one left resident).
inline void ResetPeakMemory()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// The runs a side gets: 5, or NUVATO_BENCH_RUNS when that is more.
inline int Runs()
{
    const char *text = std::getenv("NUVATO_BENCH_RUNS");
    return std::max(5, text ? std::atoi(text) : 0);
}

/// What a side's time and peak memory cover.
enum class Measured {
    InThisProcess,    // the body (or its Time parts) on this process's clock
    WholeProcess,     // a child's wall time, its start included; the child's peak
    ProcessOwnClock,  // the seconds a child printed by its own clock; the child's peak
    RunningProcess,   // work asked of a process started before the runs (a warm server)
};

/// The words bench/run shows for how a side ran.
inline const char *MeasuredText(Measured how)
{
    switch (how) {
    case Measured::InThisProcess: return "in this process";
    case Measured::WholeProcess: return "whole process, start included";
    case Measured::ProcessOwnClock: return "own process, its own clock (start left out)";
    case Measured::RunningProcess: return "process started before the runs";
    }
    return "-";
}

/// One run of one side: a side marks a wrong result with Fail, and may time only a part
/// of its body with Time (the whole body is timed otherwise).
class Run
{
public:
    /// The run's result is wrong: the comparison's check fails, saying why.
    void Fail(const std::string &why)
    {
        if (failure.empty())
            failure = why;
    }

    /// Times body as (a part of) this run; several calls add up.
    template <class Body>
    void Time(Body &&body)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        AddSeconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    /// Adds a time the side measured itself (a script's own clock, a child's wall time).
    void AddSeconds(double s)
    {
        timed = true;
        seconds += s;
    }

    /// The peak resident memory of a child process this run started, in kB.
    void AddChildPeakKb(long kb) { childPeakKb = std::max(childPeakKb, kb); }

    /// Says how this run was measured, when not in this process (RunProcess and
    /// RunSelfTimedProcess say it themselves).
    void SetMeasured(Measured how) { measured = how; }

    bool timed = false;
    double seconds = 0;
    long childPeakKb = -1;
    Measured measured = Measured::InThisProcess;
    std::string failure;
};

using Side = std::function<void(Run &)>;

struct Result
{
    double oursMs = 0;
    double anchorMs = 0;
    std::string check = "ok";
};

/// Whether a comparison's check failed so far in this process.
inline bool &AnyFailed()
{
    static bool failed = false;
    return failed;
}

/// 0 when every comparison's check held, 1 otherwise: main's answer.
inline int ExitCode()
{
    return AnyFailed() ? 1 : 0;
}

namespace detail {

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline std::string Field(std::string text)
{
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

inline std::string Number(double value, const char *format)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

struct SideRuns
{
    std::vector<double> ms;
    long peakKb = -1;
    Measured measured = Measured::InThisProcess;
    std::string failure;
};

// Which peaks may stand side by side: this process's with this process's, a child's
// with a child's.
inline int MemoryKind(Measured how)
{
    switch (how) {
    case Measured::InThisProcess: return 1;
    case Measured::WholeProcess:
    case Measured::ProcessOwnClock: return 2;
    case Measured::RunningProcess: break;
    }
    return 0;
}

inline void RunOnce(const Side &side, SideRuns &runs)
{
    Run run;
    ResetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    try {
        side(run);
    } catch (const std::exception &e) {
        run.Fail(std::string("exception: ") + e.what());
    } catch (...) {
        run.Fail("exception");
    }
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    runs.ms.push_back((run.timed ? run.seconds : whole) * 1000);
    runs.measured = run.measured;
    if (run.measured == Measured::InThisProcess)
        runs.peakKb = std::max(runs.peakKb, PeakMemoryKb());
    else if (run.measured != Measured::RunningProcess)
        runs.peakKb = std::max(runs.peakKb, run.childPeakKb);
    if (runs.failure.empty() && !run.failure.empty())
        runs.failure = run.failure;
}

inline void PrintLine(const std::string &work, const std::string &ours, const std::string &anchor, int runs,
                      const std::string &oursMs, const std::string &anchorMs, const std::string &ratio,
                      const std::string &oursKb, const std::string &anchorKb, const std::string &check,
                      const std::string &oursHow, const std::string &anchorHow)
{
    std::printf("BENCH\t%s\t%s\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", Field(work).c_str(),
                Field(ours).c_str(), Field(anchor).c_str(), runs, oursMs.c_str(), anchorMs.c_str(), ratio.c_str(),
                oursKb.c_str(), anchorKb.c_str(), Field(check).c_str(), Field(oursHow).c_str(),
                Field(anchorHow).c_str());
    std::fflush(stdout);
}

} // namespace detail

/// Runs ours and anchor in turn, runs times each, and prints the comparison's line; a
/// failed run of either side fails the check (and ExitCode()).
inline Result Compare(const std::string &work, const std::string &oursName, const Side &ours,
                      const std::string &anchorName, const Side &anchor, int runs = Runs())
{
    detail::SideRuns our, their;
    for (int round = 0; round < runs; ++round) {
        if (round % 2 == 0) {
            detail::RunOnce(ours, our);
            detail::RunOnce(anchor, their);
        } else {
            detail::RunOnce(anchor, their);
            detail::RunOnce(ours, our);
        }
    }
    Result result;
    result.oursMs = detail::Median(our.ms);
    result.anchorMs = detail::Median(their.ms);
    if (!our.failure.empty())
        result.check = "failed: " + oursName + ": " + our.failure;
    else if (!their.failure.empty())
        result.check = "failed: " + anchorName + ": " + their.failure;
    if (result.check != "ok")
        AnyFailed() = true;
    const int memoryKind = detail::MemoryKind(our.measured);
    const bool samePeaks = memoryKind != 0 && memoryKind == detail::MemoryKind(their.measured);
    const auto kb = [samePeaks](long value) {
        return value < 0 || !samePeaks ? std::string("-") : std::to_string(value);
    };
    detail::PrintLine(work, oursName, anchorName, runs, detail::Number(result.oursMs, "%.3f"),
                      detail::Number(result.anchorMs, "%.3f"),
                      result.anchorMs > 0 ? detail::Number(result.oursMs / result.anchorMs, "%.3f") : "-",
                      kb(our.peakKb), kb(their.peakKb), result.check, MeasuredText(our.measured),
                      MeasuredText(their.measured));
    return result;
}

/// Prints the line of a comparison that cannot run here (a missing outside program), in
/// place of Compare; it does not fail ExitCode().
inline void Skip(const std::string &work, const std::string &oursName, const std::string &anchorName,
                 const std::string &why)
{
    detail::PrintLine(work, oursName, anchorName, 0, "-", "-", "-", "-", "-", "skipped: " + why, "-", "-");
}

namespace detail {

// RunProcess and RunProcessAlone: the child under /usr/bin/time for its peak, or alone.
inline void SpawnAndWait(Run &run, const QString &program, const QStringList &args, const QString &folder,
                         const QString &outputFile, bool withPeak)
{
    // A child's own peak comes from /usr/bin/time: what wait4 tells of a child started
    // from this process includes this process's peak, which its exec inherits.
    static const bool timeProgram = access("/usr/bin/time", X_OK) == 0;
    QTemporaryFile peakFile;
    std::vector<std::string> words;
    if (withPeak && timeProgram && peakFile.open())
        words = {"/usr/bin/time", "-f", "%M", "-o", peakFile.fileName().toStdString()};
    words.push_back(program.toStdString());
    for (const QString &arg : args)
        words.push_back(arg.toStdString());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string output = outputFile.isEmpty() ? std::string("/dev/null") : outputFile.toStdString();
    const std::string name = program.toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.toStdString().c_str());
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        run.Fail(name + " did not start");
        return;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        run.Fail(name + " was lost");
        return;
    }
    run.AddSeconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    run.SetMeasured(Measured::WholeProcess);
    if (peakFile.isOpen()) {
        // The last line is the peak; a line before it may say how the program ended.
        const QList<QByteArray> lines = peakFile.readAll().trimmed().split('\n');
        bool ok = false;
        const long kb = lines.last().trimmed().toLong(&ok);
        if (ok)
            run.AddChildPeakKb(kb);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.Fail(name + " failed");
}

} // namespace detail

/// Runs program with args as a whole process, its output sent to /dev/null (or to
/// outputFile), in folder when given: the run's time is the child's wall time and its
/// peak memory the child's. A start failure or a non-zero exit fails the run.
inline void RunProcess(Run &run, const QString &program, const QStringList &args, const QString &folder = {},
                       const QString &outputFile = {})
{
    detail::SpawnAndWait(run, program, args, folder, outputFile, true);
}

/// Runs program as RunProcess does, but alone, without /usr/bin/time around it: for a
/// process of a few milliseconds (a start), which that program's own start would swell
/// by half or more. The run has no peak memory.
inline void RunProcessAlone(Run &run, const QString &program, const QStringList &args, const QString &folder = {})
{
    detail::SpawnAndWait(run, program, args, folder, {}, false);
}

/// Runs this program again with args as a whole process, as RunProcess does: how our side
/// stands beside an outside program on the same terms, its start and its own memory
/// only. The program's main answers those args in a mode of its own.
inline void RunThisProgram(Run &run, const QStringList &args, const QString &folder = {})
{
    static const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    RunProcess(run, self, args, folder);
}

/// Runs program as RunProcess does, but the run's time is the seconds the program prints
/// first on its standard output, by its own clock (leaving out an interpreter's start);
/// answers the rest of that output, trimmed.
inline QByteArray RunSelfTimedProcess(Run &run, const QString &program, const QStringList &args)
{
    QTemporaryFile output;
    if (!output.open()) {
        run.Fail("no temporary file for the output");
        return {};
    }
    Run process;
    RunProcess(process, program, args, {}, output.fileName());
    run.AddChildPeakKb(process.childPeakKb);
    run.SetMeasured(Measured::ProcessOwnClock);
    if (!process.failure.empty()) {
        run.Fail(process.failure);
        return {};
    }
    const QByteArray text = output.readAll().trimmed();
    const qsizetype space = text.indexOf(' ');
    bool ok = false;
    run.AddSeconds(text.left(space < 0 ? text.size() : space).toDouble(&ok));
    if (!ok)
        run.Fail(program.toStdString() + " printed no time");
    return space < 0 ? QByteArray() : text.mid(space + 1).trimmed();
}

/// The bytes of every file below folder: what an extraction must leave.
inline qint64 FolderBytes(const QString &folder)
{
    qint64 bytes = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        bytes += info.isDir() ? FolderBytes(info.filePath()) : info.size();
    return bytes;
}

/// Keeps the compiler from dropping a computed value.
template <class T>
inline void KeepValue(T &&value)
{
    asm volatile("" : : "g"(&value) : "memory");
}

} // namespace benchsupport
