/*
 * Shares command-line handling and start-up among the demo server programs. AddDemoServerOptions
 * declares the options, and DemoServerOptionsFrom reads them into DemoServerOptions after parsing.
 * RunDemoServer builds a plain or TLS httplib server, lets the caller add routes, binds, and then
 * listens until the server stops.
 */
#include "DemoServerMain.h"

#include <httplib.h>

#include <QCommandLineParser>

#include <cstdio>
#include <memory>

void AddDemoServerOptions(QCommandLineParser &parser, const QString &description, int defaultPort)
{
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addOption({QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                      QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one."),
                      QStringLiteral("port"), QString::number(defaultPort)});
    parser.addOption({QStringLiteral("cert"), QStringLiteral("PEM certificate: serve HTTPS (needs --key)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("key"), QStringLiteral("PEM private key of the certificate."),
                      QStringLiteral("file")});
}

DemoServerOptions DemoServerOptionsFrom(const QCommandLineParser &parser)
{
    DemoServerOptions options;
    options.host = parser.value(QStringLiteral("host"));
    // A port text that is not a number gives 0, which RunDemoServer takes as a request for any
    // free port.
    options.port = parser.value(QStringLiteral("port")).toInt();
    options.certFile = parser.value(QStringLiteral("cert"));
    options.keyFile = parser.value(QStringLiteral("key"));
    return options;
}

int RunDemoServer(const DemoServerOptions &options, const QString &name,
                  const std::function<void(httplib::Server &)> &mount)
{
    // Either file alone asks for TLS, and the check below then demands both.
    const bool tls = !options.certFile.isEmpty() || !options.keyFile.isEmpty();
    std::unique_ptr<httplib::Server> server;
    if (tls) {
        if (options.certFile.isEmpty() || options.keyFile.isEmpty()) {
            std::fprintf(stderr, "%s: --cert and --key go together\n", qPrintable(name));
            return 1;
        }
        server = std::make_unique<httplib::SSLServer>(options.certFile.toLocal8Bit().constData(),
                                                      options.keyFile.toLocal8Bit().constData());
    } else {
        server = std::make_unique<httplib::Server>();
    }
    if (!server->is_valid()) {
        std::fprintf(stderr, "%s: the certificate or key cannot be used\n", qPrintable(name));
        return 1;
    }
    // Routes are added before binding, so no request can reach a server that lacks them.
    mount(*server);
    const std::string host = options.host.toStdString();
    int port = options.port;
    // Port 0 lets the system choose; bind_to_any_port answers the chosen port, or a non-positive
    // value on failure, which the check below catches.
    if (port == 0)
        port = server->bind_to_any_port(host);
    else if (!server->bind_to_port(host, port))
        port = -1;
    if (port <= 0) {
        // The message shows the port that was asked for, 0 included, not a chosen one.
        std::fprintf(stderr, "%s: cannot listen on %s:%d\n", qPrintable(name), host.c_str(), options.port);
        return 1;
    }
    std::printf("%s listening on %s://%s:%d\n", qPrintable(name), tls ? "https" : "http", host.c_str(), port);
    // The listening line is flushed before listen_after_bind blocks, so a process reading this
    // output through a pipe sees it at once.
    std::fflush(stdout);
    return server->listen_after_bind() ? 0 : 1;
}
