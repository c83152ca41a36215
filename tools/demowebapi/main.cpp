// demowebapi: a stand-in for the maker's customer web service, for trying the
// installer and for tests. See README.md, "Demo servers".
#include "DemoServerMain.h"
#include "DemoWebApi.h"

#include "CompactJson.h"
#include "HelperOyUtils.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demowebapi"));
    QCommandLineParser parser;
    // The shared demo-server options are added before this program's own, so the single
    // parser.process call below reads all of them.
    AddDemoServerOptions(
        parser, QStringLiteral("Answers the customer web service's enciphered commands at /api/NuvatoApi/v1."), 8443);
    parser.addOption({QStringLiteral("versions"),
                      QStringLiteral("JSON file: the array VERSIYON_LISTESI answers (PROG_KODU, VERSIYON, DOWNLOAD_URL)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("downloads"),
                      QStringLiteral("Address of the built-in list's packages (default http://127.0.0.1:8080)."),
                      QStringLiteral("url"), QStringLiteral("http://127.0.0.1:8080")});
    parser.addOption({QStringLiteral("fault"),
                      QStringLiteral("Answer wrongly: html, 500, base64, request-id, failure or silent."),
                      QStringLiteral("fault"), QStringLiteral("none")});
    // QCommandLineParser::process ends the program by itself on an option it does not know.
    parser.process(app);

    TDemoWebApi service;
    // The built-in list comes first, so a run without --versions still answers; a --versions file
    // then replaces it whole rather than adding to it.
    service.SetVersions(TDemoWebApi::DefaultVersions(parser.value(QStringLiteral("downloads"))));
    if (parser.isSet(QStringLiteral("versions"))) {
        const QString file = parser.value(QStringLiteral("versions"));
        const std::optional<CompactJson::Json> versions =
            CompactJson::Parse(TUtils::FileToStr(file).toStdString());
        // A file that does not parse, or that parses to an object or number instead of an array,
        // ends the program with 1 before any server starts.
        if (!versions || !versions->is_array()) {
            std::fprintf(stderr, "demowebapi: %s holds no JSON array\n", qPrintable(file));
            return 1;
        }
        service.SetVersions(*versions);
    }
    // FaultNamed gives an empty optional for an unknown name, and "none", the default, must map to
    // a fault of its own for a plain run to start.
    const std::optional<TDemoWebApi::Fault> fault = TDemoWebApi::FaultNamed(parser.value(QStringLiteral("fault")));
    if (!fault) {
        std::fprintf(stderr, "demowebapi: unknown fault \"%s\"\n", qPrintable(parser.value(QStringLiteral("fault"))));
        return 1;
    }
    service.SetFault(*fault);
    // The lambda captures service by reference; service lives in main's frame until RunDemoServer
    // has returned.
    return RunDemoServer(DemoServerOptionsFrom(parser), QStringLiteral("demowebapi"),
                         [&service](httplib::Server &server) { service.Mount(server); });
}
