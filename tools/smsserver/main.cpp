// smsserver TOPLUSMS_SILENT <request file name>
//
// Reads the request from "SMS/<name>" beside the program (beside the link it was started
// through, when it was), appends it to "SMS/requests.log" and answers by the markers the
// general services look for. The file "smsserver.mode" beside the program picks the
// answer:
//   ok (or no file)  "SMS/smsok.txt"
//   error:<text>     "SMS/smserror.txt" with DESCRIPTION=<text>
//   hang             never ends (the caller must stop it)
//   none             ends without a marker
// Exit code 0 when the request was read, 2 for a missing request, 1 for bad arguments.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

bool WriteMarker(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

// The folder the program was started from, as its caller sees it: through a link that
// is the link's folder (where the caller put the request), not the folder of its target
// that applicationDirPath() answers. Started by a bare name found on PATH, only the
// target's folder is known.
QString ProgramFolder(const char *argv0)
{
    const QString started = QFile::decodeName(argv0);
    if (started.contains(u'/'))
        return QFileInfo(started).absolutePath();
    return QCoreApplication::applicationDirPath();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || args.at(1) != QLatin1String("TOPLUSMS_SILENT")) {
        std::fprintf(stderr, "usage: smsserver TOPLUSMS_SILENT <request file name>\n");
        return 1;
    }
    const QDir home(ProgramFolder(argv[0]));
    const QString folder = home.filePath(QStringLiteral("SMS"));
    QFile request(QDir(folder).filePath(QFileInfo(args.at(2)).fileName()));
    if (!request.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "smsserver: no request %s\n", qPrintable(request.fileName()));
        return 2;
    }
    const QByteArray bytes = request.readAll();
    QFile log(QDir(folder).filePath(QStringLiteral("requests.log")));
    if (log.open(QIODevice::Append))
        log.write(QFileInfo(request.fileName()).fileName().toUtf8() + '\n' + bytes.toHex() + '\n');
    log.close();

    QFile modeFile(home.filePath(QStringLiteral("smsserver.mode")));
    QByteArray mode = "ok";
    if (modeFile.open(QIODevice::ReadOnly))
        mode = modeFile.readAll().trimmed();
    if (mode == "hang") {
        for (;;)
            pause(); // until a signal ends it
    }
    if (mode == "none")
        return 0;
    if (mode.startsWith("error:"))
        return WriteMarker(QDir(folder).filePath(QStringLiteral("smserror.txt")),
                           "CODE=17\r\nDESCRIPTION=" + mode.mid(6) + "\r\n")
            ? 0
            : 3;
    return WriteMarker(QDir(folder).filePath(QStringLiteral("smsok.txt")), "OK\r\n") ? 0 : 3;
}
