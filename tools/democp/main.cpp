// democp: a stand-in for the control-panel server of a customer's network, serving a
// folder of setup packages. See README.md, "Demo servers".
#include "DemoControlPanel.h"
#include "DemoServerMain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("democp"));
    QCommandLineParser parser;
    // Adds the shared --host, --port, --cert and --key options, with 8080 as the port used when
    // --port is not given.
    AddDemoServerOptions(
        parser, QStringLiteral("Serves a folder of setup packages and its /setupfiles.json over plain HTTP."), 8080);
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Folder of setup packages (default: the current one)."),
                      QStringLiteral("folder"), QStringLiteral(".")});
    parser.process(app);

    // A relative --folder, including the default ".", resolves against the current folder, so the
    // path printed and served is absolute.
    const QString folder = QDir(parser.value(QStringLiteral("folder"))).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "democp: %s is no folder\n", qPrintable(folder));
        return 1;
    }
    TDemoControlPanel panel(folder);
    std::printf("democp serving %s\n", qPrintable(folder));
    // The lambda holds panel by reference; panel outlives the server because RunDemoServer returns
    // only after listening has ended.
    return RunDemoServer(DemoServerOptionsFrom(parser), QStringLiteral("democp"),
                         [&panel](httplib::Server &server) { panel.Mount(server); });
}
