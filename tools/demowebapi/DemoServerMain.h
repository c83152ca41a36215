#pragma once

#include <QString>

#include <functional>

class QCommandLineParser;
namespace httplib { class Server; }

/// What the demo servers' programs share: where they listen and, for HTTPS, their
/// certificate.
struct DemoServerOptions
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;      ///< 0: any free port
    QString certFile;  ///< PEM certificate (chain); with keyFile the server speaks HTTPS
    QString keyFile;
};

/// Sets parser's description and help, and adds --host, --port, --cert and --key.
void AddDemoServerOptions(QCommandLineParser &parser, const QString &description, int defaultPort);

/// The options parser holds.
DemoServerOptions DemoServerOptionsFrom(const QCommandLineParser &parser);

/// Runs a server (HTTPS when a certificate and key are given, plain HTTP otherwise)
/// with the routes mount adds, until the process is ended. Prints "<name> listening on
/// <address>" on standard output once it accepts connections. Answers the exit code: 1
/// when the server cannot be set up or bound.
int RunDemoServer(const DemoServerOptions &options, const QString &name,
                  const std::function<void(httplib::Server &)> &mount);
