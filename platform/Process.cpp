/*
 * Starts external programs in three ways: detached (Start), in the background with a failure
 * callback (StartWatched), and blocking with a timeout and cancellation (StartAndWait). All three
 * go through prepare. prepare resolves the program with resolveProgram, which searches PATH and
 * sends PE files to wine, then checks the working folder and sets the child's environment.
 * StartAndWait waits in a local event loop when an application object exists and polls
 * waitForFinished otherwise. A child still running when the wait ends is killed and reaped before
 * the result is returned.
 */
#include "Process.h"

#include "RegistryStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

namespace platform {

namespace {

// Interval for polling the cancel callback, and the slice each waitForFinished call waits when no
// application object exists.
constexpr int kCancelPollMs = 50;
// Time granted to a killed child to be reaped before we stop waiting for it.
constexpr int kReapMs = 5000;

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// Checks what is common to both ways of starting and prepares the process object.
bool prepare(QProcess &process, const QString &program, const QStringList &arguments,
             const QString &workingDir, QString *error)
{
    const ProgramLaunch launch = resolveProgram(program, arguments);
    if (!launch.ok) {
        *error = launch.error;
        return false;
    }
    if (!workingDir.isEmpty() && !QFileInfo(workingDir).isDir()) {
        *error = QStringLiteral("The working folder %1 does not exist").arg(quoted(workingDir));
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every child inherits our environment plus NUVATO_REGISTRY, set to the absolute,
    // native-separator path of the registry's root folder.
    environment.insert(QStringLiteral("NUVATO_REGISTRY"),
                       QDir::toNativeSeparators(QFileInfo(RegistryStore::rootFolder()).absoluteFilePath()));
    process.setProcessEnvironment(environment);
    // For a PE file the executable is wine and the program's path is the first argument.
    process.setProgram(launch.executable);
    process.setArguments(launch.arguments);
    process.setWorkingDirectory(workingDir);
    return true;
}

WaitResult failure(WaitResult::Status status, const QString &error)
{
    WaitResult result;
    result.status = status;
    result.error = error;
    return result;
}

// Ends a child we gave up on, so that it neither keeps running nor stays a zombie.
void killAndReap(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    // Waiting after the kill reaps the child. If it has not ended within kReapMs, the wait is
    // abandoned.
    process.waitForFinished(kReapMs);
}

WaitResult outcome(QProcess &process, const QString &program)
{
    // Only a crash is a failure here; a normal exit with a non-zero code still counts as Finished
    // and carries that code.
    if (process.exitStatus() == QProcess::CrashExit)
        return failure(WaitResult::Status::Crashed,
                       QStringLiteral("The program %1 ended abnormally").arg(quoted(program)));
    WaitResult result;
    result.status = WaitResult::Status::Finished;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace

bool isPeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A PE file starts with a 64-byte DOS header beginning with "MZ". The 32-bit little-endian
    // value at offset 0x3C gives the position of the "PE\0\0" signature.
    const QByteArray dosHeader = file.read(0x40);
    if (dosHeader.size() < 0x40 || !dosHeader.startsWith("MZ"))
        return false;
    const quint32 peOffset = qFromLittleEndian<quint32>(dosHeader.constData() + 0x3C);
    // The offset must lie past the DOS header and leave four bytes before the end of the file. For
    // example, 0x80 in a 0x200-byte file passes, while 0x1FE fails.
    if (peOffset < 0x40 || qint64(peOffset) + 4 > file.size() || !file.seek(peOffset))
        return false;
    return file.read(4) == QByteArrayLiteral("PE\0\0");
}

QString findWine()
{
    return QStandardPaths::findExecutable(QStringLiteral("wine"));
}

ProgramLaunch resolveProgram(const QString &program, const QStringList &arguments)
{
    ProgramLaunch launch;
    if (program.isEmpty()) {
        launch.error = QStringLiteral("No program was given to start");
        return launch;
    }
    QString path;
    // A name containing '/' is taken as a path, relative to the current folder. A bare name is
    // searched for on PATH only, never in the current folder.
    if (program.contains(u'/')) {
        path = QFileInfo(program).absoluteFilePath();
    } else {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            launch.error = QStringLiteral("The program %1 was not found on PATH").arg(quoted(program));
            return launch;
        }
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        launch.error = QStringLiteral("The program %1 does not exist").arg(quoted(path));
        return launch;
    }
    if (info.isDir()) {
        launch.error = QStringLiteral("%1 is a folder, not a program").arg(quoted(path));
        return launch;
    }
    // A PE file is a Windows program even when it carries an execute bit: only wine
    // can run it.
    if (isPeFile(path)) {
        const QString wine = findWine();
        if (wine.isEmpty()) {
            launch.error = QStringLiteral("%1 is a Windows program and needs wine to run; "
                                          "wine was not found on PATH")
                               .arg(quoted(path));
            return launch;
        }
        launch.executable = wine;
        // The user's arguments follow the program path, so wine passes them on unchanged.
        launch.arguments = QStringList{path} + arguments;
    } else if (info.isExecutable()) {
        launch.executable = path;
        launch.arguments = arguments;
    } else {
        launch.error = QStringLiteral("%1 is not an executable program").arg(quoted(path));
        return launch;
    }
    launch.ok = true;
    return launch;
}

StartResult Start(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    StartResult result;
    QProcess process;
    if (!prepare(process, program, arguments, workingDir, &result.error))
        return result;
    // startDetached uses the program, arguments, environment and working folder that prepare set,
    // and fills the pid. The child keeps running after this stack QProcess is destroyed.
    if (!process.startDetached(&result.pid)) {
        result.error = QStringLiteral("The program %1 could not be started: %2")
                           .arg(quoted(program), process.errorString());
        return result;
    }
    result.started = true;
    return result;
}

bool StartWatched(const QString &program, const QStringList &arguments, QObject *context,
                  std::function<void(const QString &why)> failed)
{
    // The process object owns itself until the child ends: a QProcess freed earlier
    // would kill the child (a browser the user is reading in).
    auto *process = new QProcess;
    QString error;
    if (!prepare(*process, program, arguments, QString(), &error)) {
        delete process;
        if (failed)
            failed(error);
        return false;
    }
    // The child reads nothing and its output is discarded, while its error output still reaches
    // our stderr.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    // If context is destroyed before the child ends, the later exit report is dropped.
    const QPointer<QObject> watcher(context);
    QObject::connect(process, &QProcess::finished, process,
                     [process, program, watcher, failed](int exitCode, QProcess::ExitStatus status) {
                         // deleteLater frees the object only after this signal returns, so it ends
                         // the self-ownership described above.
                         process->deleteLater();
                         // Only a crash or a non-zero exit is reported, and only while both a
                         // callback and a live context remain.
                         if (!failed || !watcher || (status == QProcess::NormalExit && exitCode == 0))
                             return;
                         failed(status == QProcess::CrashExit
                                    ? QStringLiteral("The program %1 crashed").arg(quoted(program))
                                    : QStringLiteral("The program %1 ended with exit code %2")
                                          .arg(quoted(program))
                                          .arg(exitCode));
                     });
    process->start();
    // If the start fails, deleting the process also removes the finished connection, so the
    // failure is reported only once, through this path.
    if (!process->waitForStarted(-1)) {
        error = QStringLiteral("The program %1 could not be started: %2").arg(quoted(program), process->errorString());
        delete process;
        if (failed)
            failed(error);
        return false;
    }
    return true;
}

WaitResult StartAndWait(const QString &program, const QStringList &arguments, const QString &workingDir,
                        int timeoutMs, const std::function<bool()> &cancelled)
{
    QProcess process;
    QString error;
    if (!prepare(process, program, arguments, workingDir, &error))
        return failure(WaitResult::Status::FailedToStart, error);
    // The child's output goes where ours goes: captured, a chatty setup would only
    // fill our memory.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());

    // A negative timeout means no limit. The deadline starts before the child does, so startup
    // time counts: with 3000 ms and a 200 ms start, the loop timer gets about 2800 ms.
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs);
    process.start();
    if (!process.waitForStarted(-1))
        return failure(WaitResult::Status::FailedToStart,
                       QStringLiteral("The program %1 could not be started: %2")
                           .arg(quoted(program), process.errorString()));

    bool timedOut = false;
    bool wasCancelled = false;
    // With an application object, a local event loop keeps processing our events while we wait.
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        // remainingTime may already be zero or less; clamping to 0 makes the timer fire on the
        // loop's first pass.
        if (!deadline.isForever())
            timeout.start(int(qMax<qint64>(0, deadline.remainingTime())));
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancelled()) {
                wasCancelled = true;
                loop.quit();
            }
        });
        // The poll timer runs only when a cancel callback was given, so the lambda never calls an
        // empty function.
        if (cancelled)
            poll.start(kCancelPollMs);
        // A child that has already ended would leave only the timers able to quit the loop.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    } else {
        // waitForFinished also returns false when the child is not running, so the state check
        // stops the loop from spinning.
        while (!process.waitForFinished(kCancelPollMs)) {
            if (process.state() == QProcess::NotRunning)
                break;
            if (deadline.hasExpired()) {
                timedOut = true;
                break;
            }
            if (cancelled && cancelled()) {
                wasCancelled = true;
                break;
            }
        }
    }

    // A child still running here was timed out or cancelled, or the loop was ended from outside.
    if (process.state() != QProcess::NotRunning) {
        killAndReap(process);
        // When both flags are set, the result is Cancelled.
        if (timedOut && !wasCancelled)
            return failure(WaitResult::Status::TimedOut,
                           QStringLiteral("The program %1 did not end within %2 ms and was stopped")
                               .arg(quoted(program))
                               .arg(timeoutMs));
        // Cancelled, or the application quit and ended every event loop with ours.
        return failure(WaitResult::Status::Cancelled,
                       wasCancelled
                           ? QStringLiteral("The program %1 was stopped on request").arg(quoted(program))
                           : QStringLiteral("The wait for the program %1 was interrupted and it was stopped")
                                 .arg(quoted(program)));
    }
    // The child ended by itself, so its exit status decides between Crashed and Finished.
    return outcome(process, program);
}

} // namespace platform
