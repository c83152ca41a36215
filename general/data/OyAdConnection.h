#pragma once

#include "SqlConnection.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/// The keep-alive switch: read and assigned as a Boolean, from any thread. Switching it
/// on calls the owner's hook at once, so the keep-alive starts without waiting for a
/// timer of the main thread.
class TKeepAliveSwitch
{
public:
    explicit TKeepAliveSwitch(std::function<void()> switchedOn) : m_switchedOn(std::move(switchedOn)) {}
    TKeepAliveSwitch &operator=(bool on)
    {
        if (!m_on.exchange(on) && on && m_switchedOn)
            m_switchedOn();
        return *this;
    }
    operator bool() const { return m_on.load(); }

private:
    std::atomic<bool> m_on{false};
    std::function<void()> m_switchedOn;
};

/// What one keep-alive probe found.
struct TOyProbeResult
{
    bool Ok = false;
    /// The probe could not reach the server (refused, reset, timed out, lost): the
    /// kind of failure that counts towards a restart.
    bool NetworkError = false;
    /// This probe was the second network failure in a row: the server is taken as lost.
    bool ServerLost = false;
    QString ErrorText;
    /// What the server's monitoring tables said of the connection's own attachment, when
    /// the probe was asked to look: 1 running a statement or a commit, 0 not running
    /// anything (or gone), -1 not looked at or not readable.
    int AttachmentRunning = -1;
    /// The probe found a call of the connection waiting on a link the server no longer
    /// answers on, and the keep-alive cut that link.
    bool DeadLinkCut = false;
};

/// The family's database connection: on SQL Server every transaction reads
/// uncommitted data; the server's version is cached while connected; and, while
/// ConnSupply is on, a keep-alive probe checks from a worker thread, one probe at a
/// time and with a time-out, that a second connection to the same database can still
/// be made and answer. The worker starts when the connection is made (or made again)
/// and when ConnSupply is switched on, before anything else is asked of the server, so
/// that a server frozen from the first moment is noticed even while the main thread
/// waits on it.
///
/// A server lost for good is handled in one of two ways:
/// - a statement of this connection that finds the link broken goes to the
///   general-services component's ConnectionLost (the user is told, the program ends);
/// - two probes in a row failing with a network error (the second one made by the
///   worker at once, without waiting for the main thread) restart the program: the
///   worker first cuts this connection's link, so that a statement blocked on a server
///   that stopped answering returns, then the main thread starts the program again and
///   ends this copy; when the main thread does not get to it within the probe's
///   time-out, the worker does it itself.
/// Other probe failures (a refused login, too many connections) go to "Error.Log" and
/// the debug trace.
///
/// The connection's own link may die without closing (a network change, a proxy that
/// stops forwarding) while new connections still succeed. On Firebird the probe then
/// also reads, on its own connection, whether the server is running anything for this
/// connection's attachment, when a statement or commit of it has waited half an
/// interval or longer. When two probes in a row find the same call waiting and the
/// server running nothing for it, the worker cuts the link (AbortLink): the call
/// returns with a lost link and goes to ConnectionLost as above (a commit under way
/// becomes of unknown outcome). A long statement the server is still running is left
/// alone; a monitoring read that fails only leaves the link as it is.
class TOyAdConnection : public platform::TADConnection
{
    Q_OBJECT
    Q_PROPERTY(QString DBEngineVersion READ DBEngineVersion)
    Q_PROPERTY(int ProbeInterval READ ProbeInterval WRITE SetProbeInterval)

public:
    using TProbeEvent = std::function<void(TOyAdConnection *Sender, const TOyProbeResult &Result)>;
    using TRestartEvent = std::function<void(TOyAdConnection *Sender)>;

    explicit TOyAdConnection(QObject *owner = nullptr);
    /// Stops the keep-alive and waits for a running probe (bounded by its time-out).
    ~TOyAdConnection() override;

    /// Connecting on "MSSQL" switches the connection to read uncommitted; every
    /// connect caches the server's version. Disconnecting forgets it.
    void SetConnected(bool value) override;

    /// The server's version text, read once per connection; empty for a driver other
    /// than "IB" and "MSSQL", or while not connected.
    QString DBEngineVersion();

    /// The keep-alive switch; off after creation. Read by the probe's worker too.
    TKeepAliveSwitch ConnSupply{[this] { StartProbe(); }};

    /// Milliseconds between probes (60,000 by default); also the pause before the
    /// worker confirms a network failure with a second probe.
    int ProbeInterval() const { return FConTestTimer.interval(); }
    void SetProbeInterval(int ms);
    /// Seconds a probe waits for the server to accept its connection, and again for its
    /// answer (10 by default). The worker waits for a probe three times as long at most;
    /// one that has not answered by then counts as a network failure.
    int ProbeConnectTimeout() const { return FProbeConnectTimeout; }
    void SetProbeConnectTimeout(int seconds) { FProbeConnectTimeout = seconds; }
    /// Whether a probe is running now.
    bool ProbeRunning() const { return FProbeRunning.load(); }
    /// Network failures in a row so far.
    int NetworkFailures() const { return FNetworkFailures.load(); }
    /// Whether the keep-alive took the server as lost.
    bool ServerLost() const { return FServerLost.load(); }

    /// Called on the main thread after each probe (our own hook, for tools and tests).
    TProbeEvent OnProbe() const { return FOnProbe; }
    void SetOnProbe(TProbeEvent h) { FOnProbe = std::move(h); }
    /// Replaces the restart (start the executable again, then end this process). Called
    /// on the main thread, or on the probe's worker when the main thread did not answer.
    TRestartEvent OnRestart() const { return FOnRestart; }
    void SetOnRestart(TRestartEvent h) { FOnRestart = std::move(h); }

    /// Starts the keep-alive worker now, or has a running one probe at once (nothing
    /// when the probe conditions do not hold); answers whether a worker was started.
    /// The worker probes at once and then every ProbeInterval for as long as ConnSupply
    /// is on and the connection is up; the timer starts it again when it stopped.
    bool StartProbe();

    /// Whether an error text of either engine says the server could not be reached.
    static bool IsNetworkError(const QString &ErrorText);
    /// The probe itself, run in the calling thread: a second connection with Params
    /// and DriverName (plus the connect time-out), then the driver's clock select; a
    /// select that gets no answer within the time-out has its link cut.
    /// With a WatchedAttachment (a Firebird attachment id), the probe also reads the
    /// server's monitoring tables for it (TOyProbeResult::AttachmentRunning).
    static TOyProbeResult Probe(const QString &DriverName, const QStringList &Params, int ConnectTimeout,
                                qint64 WatchedAttachment = 0);
    /// The server's id of this connection's attachment (Firebird), 0 when unknown.
    qint64 AttachmentId() const { return FAttachmentId.load(); }

protected:
    /// A statement found the link broken: after a lost server the keep-alive noticed,
    /// the restart; else the general-services component's ConnectionLost.
    void DoConnectionLost(const QString &Message) override;

private:
    /// Whether the worker goes on probing; when not, it is no longer running.
    bool KeepProbing();
    void ProbeLoop();
    void ProbeFinished(const TOyProbeResult &result);
    void RestartOnce(const QString &reason);
    void JoinProbe();
    void Restart();

    QString FDBEngineVersion;
    QTimer FConTestTimer;
    std::thread FJvThread;
    std::atomic<bool> FProbeRunning{false};
    std::atomic<int> FProbeConnectTimeout{10};
    std::atomic<int> FRetryInterval{60000};
    std::atomic<int> FNetworkFailures{0};
    std::atomic<bool> FServerLost{false};
    // Whether the connection's link is up, for the worker (Connected is the main thread's).
    std::atomic<bool> FLinkUp{false};
    std::atomic<bool> FRestarted{false};
    std::atomic<qint64> FAttachmentId{0};
    // The waiting call the last probe found the server not running; 0 when none.
    std::atomic<quint64> FSuspectCall{0};
    // Wakes the worker's pauses: at destruction, and when the main thread restarted.
    std::mutex FWakeMutex;
    std::condition_variable FWake;
    bool FStopping = false;
    // A running worker is to probe at once (the connection was made again).
    bool FProbeNow = false;
    TProbeEvent FOnProbe;
    TRestartEvent FOnRestart;
};
