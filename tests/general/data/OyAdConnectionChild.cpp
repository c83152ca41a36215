// A program that keeps one database connection alive, for the keep-alive tests: it
// connects to OY_PROBE_DATABASE (a Firebird connection string) as SYSDBA with
// OY_PROBE_PASSWORD, probes every 200 ms and prints one line per probe. Left alone, a
// lost server makes it start a new copy of itself and end with exit code 0; the copy
// finds the marker file OY_PROBE_MARKER and only notes that it ran. Without a lost
// server it gives up after OY_PROBE_LIMIT probes (exit code 3).

#include "OyAdConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

void AppendLine(const QString &fileName, const QByteArray &line)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString marker = qEnvironmentVariable("OY_PROBE_MARKER");
    if (marker.isEmpty())
        return 2;
    if (QFile::exists(marker)) {
        AppendLine(marker, "restarted " + QByteArray::number(QCoreApplication::applicationPid()));
        return 0;
    }
    AppendLine(marker, "started " + QByteArray::number(QCoreApplication::applicationPid()));

    TOyAdConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams({QStringLiteral("Database=") + qEnvironmentVariable("OY_PROBE_DATABASE"),
                          QStringLiteral("User_Name=SYSDBA"),
                          QStringLiteral("Password=") + qEnvironmentVariable("OY_PROBE_PASSWORD"),
                          QStringLiteral("CharacterSet=UTF8")});
    try {
        connection.Open();
    } catch (const platform::EDatabaseError &e) {
        std::printf("connect failed: %s\n", e.what());
        return 4;
    }
    // The probes after the first use what the test says (a wrong password, say).
    const QString probePassword = qEnvironmentVariable("OY_PROBE_LATER_PASSWORD");
    const int limit = qEnvironmentVariableIntValue("OY_PROBE_LIMIT");
    int probes = 0;
    connection.SetOnProbe([&](TOyAdConnection *sender, const TOyProbeResult &result) {
        ++probes;
        std::printf("probe %s%s %s\n", result.Ok ? "ok" : "failed", result.NetworkError ? " network" : "",
                    qPrintable(result.ErrorText.simplified()));
        std::fflush(stdout);
        if (probes == 1 && !probePassword.isEmpty())
            sender->SetParam(QStringLiteral("Password"), probePassword);
        if (limit > 0 && probes >= limit)
            QCoreApplication::exit(3);
    });
    connection.SetProbeInterval(200);
    connection.SetProbeConnectTimeout(5);
    connection.ConnSupply = true;
    return app.exec();
}
