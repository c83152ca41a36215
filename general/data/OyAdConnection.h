#pragma once

#include "SqlConnection.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/// What one keep-alive probe found.
struct TOyProbeResult
{
    bool Ok = false;
    /// The probe could not reach the server (refused, reset, timed out, lost): the
    /// kind of failure that counts towards a restart.
    bool NetworkError = false;
    QString ErrorText;
};

/// The family's database connection: on SQL Server every transaction reads
/// uncommitted data; the server's version is cached while connected; and, while
/// ConnSupply is on, a keep-alive probe checks from a worker thread, one probe at a
/// time and with a connect time-out, that a second connection to the same database
/// can still be made. Two probes in a row failing with a network error restart the
/// program (once, from the main thread); other failures (a refused login, too many
/// connections) go to "Error.Log" and the debug trace.
class TOyAdConnection : public platform::TADConnection
{
    Q_OBJECT
    Q_PROPERTY(QString DBEngineVersion READ DBEngineVersion)
    Q_PROPERTY(int ProbeInterval READ ProbeInterval WRITE SetProbeInterval)

public:
    using TProbeEvent = std::function<void(TOyAdConnection *Sender, const TOyProbeResult &Result)>;
    using TRestartEvent = std::function<void(TOyAdConnection *Sender)>;

    explicit TOyAdConnection(QObject *owner = nullptr);
    /// Waits for a running probe (bounded by its connect time-out).
    ~TOyAdConnection() override;

    /// Connecting on "MSSQL" switches the connection to read uncommitted; every
    /// connect caches the server's version. Disconnecting forgets it.
    void SetConnected(bool value) override;

    /// The server's version text, read once per connection; empty for a driver other
    /// than "IB" and "MSSQL", or while not connected.
    QString DBEngineVersion();

    /// The keep-alive switch; off after creation.
    bool ConnSupply = false;

    /// Milliseconds between probes (60,000 by default).
    int ProbeInterval() const { return FConTestTimer.interval(); }
    void SetProbeInterval(int ms) { FConTestTimer.setInterval(ms); }
    /// Seconds a probe waits for the server to accept its connection (10 by default).
    int ProbeConnectTimeout() const { return FProbeConnectTimeout; }
    void SetProbeConnectTimeout(int seconds) { FProbeConnectTimeout = seconds; }
    /// Whether a probe is running now.
    bool ProbeRunning() const { return FProbeRunning.load(); }
    /// Network failures in a row so far.
    int NetworkFailures() const { return FNetworkFailures; }

    /// Called on the main thread after each probe (our own hook, for tools and tests).
    TProbeEvent OnProbe() const { return FOnProbe; }
    void SetOnProbe(TProbeEvent h) { FOnProbe = std::move(h); }
    /// Replaces the restart (start the executable again, then end this process).
    TRestartEvent OnRestart() const { return FOnRestart; }
    void SetOnRestart(TRestartEvent h) { FOnRestart = std::move(h); }

    /// Runs one probe now in the worker (nothing when one is running or the probe
    /// conditions do not hold); answers whether it started.
    bool StartProbe();

    /// Whether an error text of either engine says the server could not be reached.
    static bool IsNetworkError(const QString &ErrorText);
    /// The probe itself, run in the calling thread: a second connection with Params
    /// and DriverName (plus the connect time-out), then the driver's clock select.
    static TOyProbeResult Probe(const QString &DriverName, const QStringList &Params, int ConnectTimeout);

private:
    void ProbeFinished(const TOyProbeResult &result);
    void JoinProbe();
    void Restart();

    QString FDBEngineVersion;
    QTimer FConTestTimer;
    std::thread FJvThread;
    std::atomic<bool> FProbeRunning{false};
    int FProbeConnectTimeout = 10;
    int FNetworkFailures = 0;
    bool FRestarted = false;
    TProbeEvent FOnProbe;
    TRestartEvent FOnRestart;
};
