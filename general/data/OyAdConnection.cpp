#include "OyAdConnection.h"

#include "ErrorLog.h"
#include "OyDebugViewerLib.h"
#include "OyGenelU.h"
#include "Process.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <chrono>

using platform::EDatabaseError;

namespace {

// Texts of both engines that mean the server was not reached or the line broke:
// Firebird's client and FreeTDS, in lower case.
const char *const kNetworkTexts[] = {
    "unable to complete network request",
    "failed to establish a connection",
    // What the client says when the handshake times out, or no Firebird answers.
    "connection rejected by remote interface",
    "error reading data from the connection",
    "error writing data to the connection",
    "connection lost",
    "connection shutdown",
    "connection refused",
    "connection reset",
    "connection timed out",
    "timeout",
    "timed out",
    "unable to connect",
    "read from the server failed",
    "write to the server failed",
    "server is unavailable or does not exist",
    "physical connection is not usable",
};

// Runs the probe in a thread of its own and waits for it a while longer than the probe
// itself would: an attach caught by the server freezing in mid-handshake has no handle to
// cut yet and would hold the worker for good. A probe without an answer in time counts
// as a network failure and is left to end by itself.
TOyProbeResult ProbeInTime(const QString &driverName, const QStringList &params, int connectTimeout,
                           qint64 watchedAttachment)
{
    struct Answer
    {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        TOyProbeResult result;
    };
    auto answer = std::make_shared<Answer>();
    std::thread([answer, driverName, params, connectTimeout, watchedAttachment] {
        TOyProbeResult result = TOyAdConnection::Probe(driverName, params, connectTimeout, watchedAttachment);
        {
            const std::lock_guard<std::mutex> lock(answer->mutex);
            answer->result = std::move(result);
            answer->done = true;
        }
        answer->ready.notify_all();
    }).detach();
    const int limit = 3 * std::max(1, connectTimeout);
    std::unique_lock<std::mutex> lock(answer->mutex);
    if (answer->ready.wait_for(lock, std::chrono::seconds(limit), [&] { return answer->done; }))
        return answer->result;
    TOyProbeResult late;
    late.NetworkError = true;
    late.ErrorText =
        QStringLiteral("The keep-alive probe got no answer from the server in %1 s (timed out)").arg(limit);
    return late;
}

// Whether the server runs a statement or a commit for the attachment: 1 yes, 0 no (or
// the attachment is gone), -1 when the monitoring tables could not be read.
int AttachmentRunning(platform::TADConnection &probe, qint64 attachment)
{
    try {
        // The attachment is active while the server runs a statement or a commit for it.
        const QVariant running = probe.ExecSQLScalar(
            QStringLiteral("SELECT MON$STATE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"), {attachment});
        return running.isNull() ? 0 : running.toInt();
    } catch (const EDatabaseError &e) {
        // Not a failed probe: the link is only left as it is.
        DebugTrace(QStringLiteral("Keep-alive monitoring read failed: ") + e.message(), QStringLiteral("TOyAdConnection"));
        return -1;
    }
}

void LogProbeFailure(const QString &text)
{
    DebugTrace(text, QStringLiteral("TOyAdConnection"));
    if (TOyGenelCmp *genel = GlobalOyGenel())
        genel->AddError(text);
    else
        platform::AppendErrorLog(QCoreApplication::applicationDirPath() + QStringLiteral("/Error.Log"), text);
}

} // namespace

TOyAdConnection::TOyAdConnection(QObject *owner) : platform::TADConnection(owner)
{
    FConTestTimer.setInterval(60000);
    // Starts a worker that stopped; a running one keeps its own pace.
    connect(&FConTestTimer, &QTimer::timeout, this, [this] {
        if (!FProbeRunning.load())
            StartProbe();
    });
    FConTestTimer.start();
}

TOyAdConnection::~TOyAdConnection()
{
    FConTestTimer.stop();
    {
        const std::lock_guard<std::mutex> lock(FWakeMutex);
        FStopping = true;
    }
    FWake.notify_all();
    JoinProbe();
}

void TOyAdConnection::SetProbeInterval(int ms)
{
    FConTestTimer.setInterval(ms);
    {
        const std::lock_guard<std::mutex> lock(FWakeMutex);
        FRetryInterval = ms;
    }
    FWake.notify_all();
}

void TOyAdConnection::SetConnected(bool value)
{
    platform::TADConnection::SetConnected(value);
    FLinkUp = Connected();
    FSuspectCall = 0;
    if (!value) {
        FAttachmentId = 0;
        FDBEngineVersion.clear();
        return;
    }
    // Watched before the first statement: the server may freeze under it.
    FAttachmentId = 0;
    StartProbe();
    // The keep-alive looks this attachment up in the server's monitoring tables.
    if (DriverName() == QLatin1String("IB"))
        FAttachmentId = ExecSQLScalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
    if (DriverName() == QLatin1String("MSSQL")) {
        // Lists never wait for a writer's lock on SQL Server: every transaction of this
        // connection reads uncommitted rows.
        SetIsolation(platform::xiDirtyRead);
        if (Transaction())
            Transaction()->SetIsolation(platform::xiDirtyRead);
        ExecSQL(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
    }
    DBEngineVersion();
}

QString TOyAdConnection::DBEngineVersion()
{
    if (FDBEngineVersion.trimmed().isEmpty() && Connected()) {
        const QString driver = DriverName();
        if (driver == QLatin1String("IB"))
            FDBEngineVersion = ExecSQLScalar(
                QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE")).toString();
        else if (driver == QLatin1String("MSSQL"))
            FDBEngineVersion =
                ExecSQLScalar(QStringLiteral("SELECT CAST(SERVERPROPERTY('PRODUCTVERSION') AS VARCHAR(100))")).toString();
    }
    return FDBEngineVersion;
}

bool TOyAdConnection::StartProbe()
{
    if (!ConnSupply || !Connected())
        return false;
    {
        // The worker decides to end under this lock too: a running one sees the link
        // up again and probes at once.
        const std::lock_guard<std::mutex> lock(FWakeMutex);
        if (FProbeRunning.load()) {
            FProbeNow = true;
            FWake.notify_all();
            return false;
        }
        FProbeRunning = true;
    }
    JoinProbe();
    FJvThread = std::thread([this] {
        try {
            ProbeLoop();
        } catch (const std::exception &e) {
            DebugTrace(QStringLiteral("Keep-alive worker failed: ") + QString::fromUtf8(e.what()),
                       QStringLiteral("TOyAdConnection"));
            const std::lock_guard<std::mutex> lock(FWakeMutex);
            FProbeRunning = false;
        }
    });
    return true;
}

bool TOyAdConnection::KeepProbing()
{
    const std::lock_guard<std::mutex> lock(FWakeMutex);
    FProbeNow = false;
    if (ConnSupply && FLinkUp && !FStopping)
        return true;
    FProbeRunning = false;
    return false;
}

void TOyAdConnection::ProbeLoop()
{
    // Paced by the worker itself: a main thread held by a statement on a server that
    // stopped answering must not hold the probes too.
    while (KeepProbing()) {
        // A call that has waited half an interval is looked up on the server.
        const platform::TADConnection::WaitingCall call = CallWaiting();
        const qint64 attachment = FAttachmentId.load();
        const bool watch = attachment > 0 && call.Number != 0 && call.WaitedMs >= FRetryInterval.load() / 2;
        TOyProbeResult result = ProbeInTime(DriverName(), Params(), FProbeConnectTimeout, watch ? attachment : 0);
        const int failures = result.NetworkError ? ++FNetworkFailures : (FNetworkFailures = 0);
        result.ServerLost = failures >= 2 && !FServerLost.exchange(true);
        // Cut the link of a statement that may be blocked on the server, so that it
        // returns and the restart can run.
        if (result.ServerLost)
            AbortLink();
        // The server answers others but runs nothing for a call of ours that waits: its
        // answer was lost on the way. Seen twice for the same call, the link is dead.
        const bool idleOnServer = watch && result.Ok && result.AttachmentRunning == 0;
        if (idleOnServer && FSuspectCall == call.Number && CallWaiting().Number == call.Number) {
            result.DeadLinkCut = true;
            FSuspectCall = 0;
            DebugTrace(QStringLiteral("The server runs nothing for a call that has waited %1 ms: cutting its link")
                           .arg(call.WaitedMs),
                       QStringLiteral("TOyAdConnection"));
            AbortLink();
        } else {
            FSuspectCall = idleOnServer ? call.Number : 0;
        }
        // The answer is handled on the connection's own thread; dropped when the
        // connection is gone by then.
        QMetaObject::invokeMethod(this, [this, result] { ProbeFinished(result); }, Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(FWakeMutex);
        if (result.ServerLost) {
            const auto grace = std::chrono::seconds(std::max(1, FProbeConnectTimeout.load()));
            if (!FWake.wait_for(lock, grace, [this] { return FStopping || FRestarted.load(); })) {
                lock.unlock();
                RestartOnce(QStringLiteral("the main thread did not answer; ") + result.ErrorText);
                lock.lock();
            }
        }
        // A network failure is confirmed by the next probe; the pause is the same. An
        // interval changed meanwhile applies to the pause under way.
        const auto began = std::chrono::steady_clock::now();
        for (;;) {
            const auto until = began + std::chrono::milliseconds(std::max(1, FRetryInterval.load()));
            if (FStopping || FProbeNow || std::chrono::steady_clock::now() >= until)
                break;
            FWake.wait_until(lock, until);
        }
    }
}

TOyProbeResult TOyAdConnection::Probe(const QString &DriverName, const QStringList &Params, int ConnectTimeout,
                                      qint64 WatchedAttachment)
{
    TOyProbeResult result;
    try {
        platform::TADConnection probe;
        probe.SetDriverName(DriverName);
        probe.SetParams(Params);
        probe.SetLoginPrompt(false);
        if (DriverName == QLatin1String("IB") && ConnectTimeout > 0)
            probe.SetParam(QStringLiteral("connect_timeout"), QString::number(ConnectTimeout));
        // The connect time-out bounds the connect; a server that freezes after it would
        // hold the select for ever, so its link is cut when the answer is late.
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!answered.wait_for(lock, std::chrono::seconds(2 * std::max(1, ConnectTimeout)), [&] { return done; }))
                probe.AbortLink();
        });
        auto stopWatchdog = [&] {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                done = true;
            }
            answered.notify_all();
            watchdog.join();
        };
        try {
            probe.Open();
            probe.ExecSQLScalar(DriverName.toUpper() == QLatin1String("MSSQL")
                                    ? QStringLiteral("SELECT CURRENT_TIMESTAMP")
                                    : QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE"));
            if (WatchedAttachment > 0 && DriverName == QLatin1String("IB"))
                result.AttachmentRunning = AttachmentRunning(probe, WatchedAttachment);
        } catch (...) {
            stopWatchdog();
            throw;
        }
        stopWatchdog();
        probe.Close();
        result.Ok = true;
    } catch (const EDatabaseError &e) {
        result.ErrorText = e.message();
    } catch (const std::exception &e) {
        result.ErrorText = QString::fromUtf8(e.what());
    }
    if (!result.Ok)
        result.NetworkError = IsNetworkError(result.ErrorText);
    return result;
}

bool TOyAdConnection::IsNetworkError(const QString &ErrorText)
{
    const QString lower = ErrorText.toLower();
    for (const char *text : kNetworkTexts)
        if (lower.contains(QLatin1String(text)))
            return true;
    return false;
}

void TOyAdConnection::ProbeFinished(const TOyProbeResult &result)
{
    if (result.NetworkError)
        DebugTrace(QStringLiteral("Keep-alive probe failed: %1").arg(result.ErrorText), objectName());
    else if (!result.Ok)
        // The server answered but refused: restarting would not help.
        LogProbeFailure(QStringLiteral("Keep-alive probe refused: ") + result.ErrorText);
    if (FOnProbe)
        FOnProbe(this, result);
    if (result.ServerLost)
        RestartOnce(result.ErrorText);
}

void TOyAdConnection::DoConnectionLost(const QString &Message)
{
    FLinkUp = false;
    platform::TADConnection::DoConnectionLost(Message);
    if (FServerLost) {
        RestartOnce(Message);
        return;
    }
    if (TOyGenelCmp *genel = GlobalOyGenel())
        genel->ConnectionLost(this, Message);
    else
        LogProbeFailure(QStringLiteral("Database connection lost: ") + Message);
}

void TOyAdConnection::RestartOnce(const QString &reason)
{
    if (FRestarted.exchange(true))
        return;
    {
        const std::lock_guard<std::mutex> lock(FWakeMutex);
    }
    FWake.notify_all();
    LogProbeFailure(QStringLiteral("Database server lost, restarting: ") + reason);
    Restart();
}

void TOyAdConnection::JoinProbe()
{
    if (FJvThread.joinable())
        FJvThread.join();
}

void TOyAdConnection::Restart()
{
    if (FOnRestart) {
        FOnRestart(this);
        return;
    }
    const platform::StartResult started = platform::Start(QCoreApplication::applicationFilePath(), {});
    if (!started.started)
        LogProbeFailure(QStringLiteral("Restart failed: ") + started.error);
    TOyGenelCmp::ApplicationTerminate();
}
