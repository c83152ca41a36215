#include "OyAdConnection.h"

#include "ErrorLog.h"
#include "OyDebugViewerLib.h"
#include "OyGenelU.h"
#include "Process.h"

#include <QCoreApplication>
#include <QMetaObject>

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
    connect(&FConTestTimer, &QTimer::timeout, this, [this] { StartProbe(); });
    FConTestTimer.start();
}

TOyAdConnection::~TOyAdConnection()
{
    FConTestTimer.stop();
    JoinProbe();
}

void TOyAdConnection::SetConnected(bool value)
{
    platform::TADConnection::SetConnected(value);
    if (!value) {
        FDBEngineVersion.clear();
        return;
    }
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
    if (!ConnSupply || !Connected() || FProbeRunning.load())
        return false;
    JoinProbe();
    FProbeRunning = true;
    const QString driver = DriverName();
    const QStringList params = Params();
    const int timeout = FProbeConnectTimeout;
    FJvThread = std::thread([this, driver, params, timeout] {
        const TOyProbeResult result = Probe(driver, params, timeout);
        // The answer is handled on the connection's own thread; dropped when the
        // connection is gone by then.
        QMetaObject::invokeMethod(this, [this, result] { ProbeFinished(result); }, Qt::QueuedConnection);
    });
    return true;
}

TOyProbeResult TOyAdConnection::Probe(const QString &DriverName, const QStringList &Params, int ConnectTimeout)
{
    TOyProbeResult result;
    try {
        platform::TADConnection probe;
        probe.SetDriverName(DriverName);
        probe.SetParams(Params);
        probe.SetLoginPrompt(false);
        if (DriverName == QLatin1String("IB") && ConnectTimeout > 0)
            probe.SetParam(QStringLiteral("connect_timeout"), QString::number(ConnectTimeout));
        probe.Open();
        probe.ExecSQLScalar(DriverName.toUpper() == QLatin1String("MSSQL")
                                ? QStringLiteral("SELECT CURRENT_TIMESTAMP")
                                : QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE"));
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
    JoinProbe();
    FProbeRunning = false;
    if (result.Ok) {
        FNetworkFailures = 0;
    } else if (result.NetworkError) {
        ++FNetworkFailures;
        DebugTrace(QStringLiteral("Keep-alive probe failed (%1 in a row): %2").arg(FNetworkFailures).arg(result.ErrorText),
                   objectName());
    } else {
        // The server answered but refused: restarting would not help.
        FNetworkFailures = 0;
        LogProbeFailure(QStringLiteral("Keep-alive probe refused: ") + result.ErrorText);
    }
    if (FOnProbe)
        FOnProbe(this, result);
    if (FNetworkFailures >= 2 && !FRestarted) {
        FRestarted = true;
        LogProbeFailure(QStringLiteral("Database server lost, restarting: ") + result.ErrorText);
        Restart();
    }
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
