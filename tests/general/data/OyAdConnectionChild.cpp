// A program that keeps one database connection, for the tests of a lost or frozen
// server. It connects to OY_PROBE_DATABASE (a Firebird connection string) as SYSDBA
// with OY_PROBE_PASSWORD; a copy started while the marker file OY_PROBE_MARKER exists
// only notes that it ran. What it does then is OY_PROBE_MODE:
// - empty: probes every 200 ms and prints one line per probe. A lost server makes it
//   start a new copy of itself and end with exit code 0; without one it gives up after
//   OY_PROBE_LIMIT probes (exit code 3). The probes after the first use
//   OY_PROBE_LATER_PASSWORD when set.
// - "commit": stores a row in a transaction, asks the fixture's commit trigger to hold
//   the commit (SLOW_COMMIT), prints "committing" and commits.
// - "idle": prints "idle", waits for a line on its input, then runs a select.
// - "freeze": probes as above (interval OY_PROBE_INTERVAL ms, time-out 2 s); after its
//   first good probe it prints "ready", waits for a line on its input, then runs a
//   select.
// - "early": switches the keep-alive on (interval OY_PROBE_INTERVAL ms, time-out 2 s)
//   before connecting, prints "connected" once connected, then, its main thread
//   blocked from then on, waits for a line on its input and runs a select.
// - "reconnect": as "early", but connects, disconnects and connects again first.
// - "attach": as "early", but prints "connected" and waits for the line as soon as the
//   link is made, before the connection's own first statements.
// - "deadlink": switches the keep-alive on (interval OY_PROBE_INTERVAL ms, time-out 2 s),
//   stores a row in a transaction, prints "ready" and the path of its "Error.Log",
//   waits for a line on its input (the test makes the link die meanwhile), then commits.
// With OY_PROBE_SHOT set, the general-services component's box is shown instead of
// printed: it is saved as that PNG file, printed as above, and closed.
// The general-services component's messages are printed as "message: <text>", a link
// found broken as "link lost: <text>"; a statement that returns prints "statement
// done", one that raises "statement failed".

#include "HelperOyUtils.h"
#include "OyAdConnection.h"
#include "OyGenelU.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

void AppendLine(const QString &fileName, const QByteArray &line)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line + '\n');
}

void Say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Runs a select on the connection and says how it went.
void RunStatement(TOyAdConnection &connection)
{
    try {
        connection.ExecSQLScalar(QStringLiteral("SELECT COUNT(*) FROM CARI"));
        Say(QStringLiteral("statement done"));
    } catch (const platform::EDatabaseError &e) {
        Say(QStringLiteral("statement failed: ") + e.message().simplified());
    }
}

// Stores a row in a transaction and commits it, saying how the commit went;
// beforeCommit runs between the two.
int StoreAndCommit(TOyAdConnection &connection, const QString &insert, const std::function<void()> &beforeCommit)
{
    try {
        connection.StartTransaction();
        connection.ExecSQL(insert);
        beforeCommit();
        Say(QStringLiteral("committing"));
        connection.Commit();
        Say(QStringLiteral("statement done"));
    } catch (const platform::EDatabaseError &e) {
        Say(QStringLiteral("statement failed: ") + e.message().simplified());
    }
    return 5;
}

} // namespace

int main(int argc, char **argv)
{
    // A copy outlives the test's pipe on its output: a warning written there must not
    // end it before it notes that it ran.
    std::signal(SIGPIPE, SIG_IGN);
    const QString marker = qEnvironmentVariable("OY_PROBE_MARKER");
    if (marker.isEmpty())
        return 2;
    if (QFile::exists(marker)) {
        AppendLine(marker, "restarted " + QByteArray::number(::getpid()));
        return 0;
    }
    AppendLine(marker, "started " + QByteArray::number(::getpid()));
    QApplication app(argc, argv);
    const QString mode = qEnvironmentVariable("OY_PROBE_MODE");

    // The general services' files (Error.Log among them) go below the marker's folder.
    TUtils::Folder()->SetExePath(QFileInfo(marker).absolutePath() + QStringLiteral("/oyprobe"));
    std::unique_ptr<TOyGenelCmp> genel;
    const QString shot = qEnvironmentVariable("OY_PROBE_SHOT");
    QTimer boxWatch;
    if (!mode.isEmpty() && shot.isEmpty()) {
        genel = std::make_unique<TOyGenelCmp>();
        genel->SetOnMessageHook([](bool &accept, TMesajHookType, const QString &text, int &) {
            Say(QStringLiteral("message: ") + QString(text).replace(u'\n', u' ').replace(u'\r', u' '));
            accept = true;
        });
    } else if (!mode.isEmpty()) {
        genel = std::make_unique<TOyGenelCmp>();
        // The box runs its own event loop: this timer sees it there.
        boxWatch.setInterval(100);
        QObject::connect(&boxWatch, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxWatch.stop();
            box->grab().save(shot);
            Say(QStringLiteral("message: ") + box->text().replace(u'\n', u' ').replace(u'\r', u' '));
            box->accept();
        });
        boxWatch.start();
    }

    TOyAdConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams({QStringLiteral("Database=") + qEnvironmentVariable("OY_PROBE_DATABASE"),
                          QStringLiteral("User_Name=SYSDBA"),
                          QStringLiteral("Password=") + qEnvironmentVariable("OY_PROBE_PASSWORD"),
                          QStringLiteral("CharacterSet=UTF8")});
    // Called on the thread of the failing statement, before the program ends.
    connection.SetOnConnectionLost([](platform::TADConnection *, const QString &message) {
        Say(QStringLiteral("link lost: ") + message.simplified());
    });
    const int interval = qEnvironmentVariableIntValue("OY_PROBE_INTERVAL");
    const bool watchedFromTheStart = mode == QLatin1String("early") || mode == QLatin1String("reconnect")
                                     || mode == QLatin1String("attach");
    if (watchedFromTheStart) {
        connection.SetProbeInterval(interval > 0 ? interval : 200);
        connection.SetProbeConnectTimeout(2);
        connection.ConnSupply = true;
    }
    if (mode == QLatin1String("attach")) {
        connection.SetAfterConnect([](QObject *) {
            Say(QStringLiteral("connected"));
            std::string line;
            std::getline(std::cin, line);
        });
    }
    try {
        connection.Open();
        if (mode == QLatin1String("reconnect")) {
            connection.Close();
            connection.Open();
        }
    } catch (const platform::EDatabaseError &e) {
        Say(QStringLiteral("connect failed: ") + e.message());
        return 4;
    }
    if (watchedFromTheStart) {
        // No event loop from here on: only the keep-alive's own thread watches.
        Say(QStringLiteral("connected"));
        std::string line;
        std::getline(std::cin, line);
        RunStatement(connection);
        return 5;
    }

    if (mode == QLatin1String("deadlink")) {
        connection.SetProbeInterval(interval > 0 ? interval : 500);
        connection.SetProbeConnectTimeout(2);
        connection.ConnSupply = true;
        return StoreAndCommit(connection, QStringLiteral("INSERT INTO STOK (BLKODU, STOKADI) VALUES (7, 'Defter')"),
                              [&] {
                                  Say(QStringLiteral("ready ") + genel->IniDizini() + QStringLiteral("Error.Log"));
                                  std::string line;
                                  std::getline(std::cin, line);
                              });
    }
    if (mode == QLatin1String("commit")) {
        return StoreAndCommit(connection, QStringLiteral("INSERT INTO STOK (BLKODU, STOKADI) VALUES (1, 'Kalem')"),
                              [&] {
                                  connection.ExecSQLScalar(QStringLiteral(
                                      "SELECT RDB$SET_CONTEXT('USER_SESSION', 'SLOW_COMMIT', '1') FROM RDB$DATABASE"));
                              });
    }
    if (mode == QLatin1String("idle")) {
        Say(QStringLiteral("idle"));
        std::string line;
        std::getline(std::cin, line);
        RunStatement(connection);
        return 5;
    }

    // The probes after the first use what the test says (a wrong password, say).
    const QString probePassword = qEnvironmentVariable("OY_PROBE_LATER_PASSWORD");
    const int limit = qEnvironmentVariableIntValue("OY_PROBE_LIMIT");
    const bool freeze = mode == QLatin1String("freeze");
    int probes = 0;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(false);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        std::string line;
        std::getline(std::cin, line);
        // Blocks on a frozen server until the keep-alive cuts the link.
        RunStatement(connection);
        QCoreApplication::exit(5);
    });
    connection.SetOnProbe([&](TOyAdConnection *sender, const TOyProbeResult &result) {
        ++probes;
        Say(QStringLiteral("probe %1%2 %3")
                .arg(result.Ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                     result.NetworkError ? QStringLiteral(" network") : QString(), result.ErrorText.simplified()));
        if (freeze && probes == 1 && result.Ok) {
            Say(QStringLiteral("ready"));
            input.setEnabled(true);
        }
        if (probes == 1 && !probePassword.isEmpty())
            sender->SetParam(QStringLiteral("Password"), probePassword);
        if (limit > 0 && probes >= limit)
            QCoreApplication::exit(3);
    });
    connection.SetProbeInterval(interval > 0 ? interval : 200);
    connection.SetProbeConnectTimeout(freeze ? 2 : 5);
    connection.ConnSupply = true;
    return app.exec();
}
