// make-demo-folder: fills the folders of the demo servers with setup packages, and
// points an installer's settings at the demo control-panel server. See README.md.
//
//   make-demo-folder <folder> --web-url http://127.0.0.1:8081 [--family <folder>]
//                    [--settings <settings.ini> --kp-port <port>]
#include "DemoSetups.h"

#include "OyStorage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("make-demo-folder"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes demo setup packages: <folder>/cp for democp (plain setup programs and setupfiles.json), "
        "<folder>/web for a file server (zip packages) and <folder>/web/versions.json for demowebapi."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Folder to fill."));
    parser.addOption({QStringLiteral("web-url"), QStringLiteral("Address the zip packages are served from."),
                      QStringLiteral("url"), QStringLiteral("http://127.0.0.1:8081")});
    parser.addOption({QStringLiteral("family"),
                      QStringLiteral("Family folder a setup installs into when it gets no /DIR=."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("settings"),
                      QStringLiteral("An installer's settings.ini to point at the control-panel server."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("kp-port"), QStringLiteral("The control-panel server's port (with --settings)."),
                      QStringLiteral("port")});
    parser.process(app);
    // Exactly one folder must be given; otherwise help is shown and the program exits with code
    // 64.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(64);

    const QString folder = QDir(parser.positionalArguments().first()).absolutePath();
    // Without --family the setups get an empty default folder, so a setup run without /DIR=
    // installs nothing, and the executable-writing setups exit with code 2.
    const QString family =
        parser.isSet(QStringLiteral("family")) ? QDir(parser.value(QStringLiteral("family"))).absolutePath() : QString();
    QString error;
    // Any failure of MakeDemoFolder ends the program with code 1 before the settings file is
    // touched.
    if (!DemoSetups::MakeDemoFolder(folder, parser.value(QStringLiteral("web-url")), family, &error)) {
        std::fprintf(stderr, "make-demo-folder: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("demo packages in %s/cp and %s/web\n", qPrintable(folder), qPrintable(folder));

    if (parser.isSet(QStringLiteral("settings"))) {
        // The install kind the user chose earlier stays; only the server's address moves.
        TOyStorage storage;
        // The installer's stored values are registered on the storage before any of them is
        // written.
        AddInstallerStoredValues(*storage.StoredValues());
        try {
            storage.SetFileName(QDir(parser.value(QStringLiteral("settings"))).absolutePath());
            // The control-panel address is set to the loopback address, and its port to the
            // --kp-port value; that option has no default value.
            storage.WriteStoredValue(QStringLiteral("KPIP"), QStringLiteral("127.0.0.1"));
            storage.WriteStoredValue(QStringLiteral("KPGUNCELLEMEPORT"), parser.value(QStringLiteral("kp-port")));
            storage.SaveValues();
        } catch (const std::exception &failure) {
            std::fprintf(stderr, "make-demo-folder: %s\n", failure.what());
            return 1;
        }
    }
    return 0;
}
