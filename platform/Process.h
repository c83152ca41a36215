#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// Starting programs, and starting them and waiting for their end, the way a setup
// program of the family expects to be run here:
// - a native program (an executable file, or a name found on PATH) runs directly;
// - a Windows program (a PE file: "MZ" header pointing at a "PE\0\0" signature) runs
//   through `wine` when wine is on PATH; without wine the start fails with a clear
//   error saying that the program needs wine;
// - every child gets NUVATO_REGISTRY set to the registry store's root folder
//   (RegistryStore::rootFolder()), so that what a setup writes there (its uninstall
//   entry with "DisplayVersion") lands in the store the installer reads.
// Nothing here throws: a failure answers its error text.

namespace platform {

/// How a program is to be run: the executable actually started and the arguments
/// given to it (for a PE file: wine, with the file as first argument).
struct ProgramLaunch
{
    bool ok = false;
    QString executable;
    QStringList arguments;
    QString error;  ///< why the program cannot be started, when not ok
};

/// Whether the file starts with a DOS "MZ" header whose e_lfanew points at a "PE\0\0"
/// signature: a Windows executable or DLL.
bool isPeFile(const QString &fileName);

/// The full path of the wine program on PATH; empty when there is none.
QString findWine();

/// Resolves program (a path, or a bare name looked up on PATH) into what to start.
/// Fails for a missing program, a folder, a file that is neither executable nor a PE
/// file, and a PE file when wine is not on PATH.
ProgramLaunch resolveProgram(const QString &program, const QStringList &arguments);

/// What Start answers.
struct StartResult
{
    bool started = false;
    qint64 pid = 0;  ///< the started process's id
    QString error;   ///< why it did not start, when not started
};

/// Starts program with arguments in workingDir (the current folder when empty) and
/// does not wait; the child outlives this process. Answers whether it started.
StartResult Start(const QString &program, const QStringList &arguments,
                  const QString &workingDir = QString());

/// Starts program like Start and does not wait. When the child fails, failed is called
/// with why: right here when it cannot be started, from the event loop when it crashes
/// or ends with an exit code other than 0 (unless context is gone by then). The child is
/// never killed for context or this process: it may outlive both. Answers whether it
/// started.
bool StartWatched(const QString &program, const QStringList &arguments, QObject *context,
                  std::function<void(const QString &why)> failed);

/// What StartAndWait answers.
struct WaitResult
{
    enum class Status {
        Finished,       ///< ran to its end; exitCode holds its exit code
        Crashed,        ///< ended by a signal
        TimedOut,       ///< still running when the time-out passed: it was killed
        Cancelled,      ///< the cancel test answered true: it was killed
        FailedToStart,  ///< never ran (see error)
    };
    Status status = Status::FailedToStart;
    int exitCode = -1;  ///< the exit code when Finished, else -1
    QString error;      ///< a clear message for every status but Finished

    bool finished() const { return status == Status::Finished; }
};

/// Starts program like Start, then waits for its end. While waiting the calling
/// thread's Qt event loop keeps running (a nested QEventLoop), so a window stays
/// alive; without a QCoreApplication the wait simply blocks. timeoutMs < 0 waits
/// without limit; cancelled, when given, is asked about every 50 ms and a true answer
/// kills the child. A child that times out or is cancelled is killed and reaped.
WaitResult StartAndWait(const QString &program, const QStringList &arguments,
                        const QString &workingDir = QString(), int timeoutMs = -1,
                        const std::function<bool()> &cancelled = {});

} // namespace platform
