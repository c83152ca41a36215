/*
 * Serves one folder over HTTP through a cpp-httplib server. Mount adds three routes. The first
 * answers setupfiles.json from a file of that name in the folder, or builds it with SetupFiles
 * from each .exe and its version. The second returns any single file of the folder, streamed in
 * pieces of at most 64 KiB. The third, POST /api, parses a request and echoes its command and
 * parameters in a success reply. The object holds only the folder path, which the handlers read
 * through this.
 */
#include "DemoControlPanel.h"

#include "HelperOyUtils.h"
#include "HelperOyWebApi.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

using Json = CompactJson::Json;

const QString kSetupFiles = QStringLiteral("setupfiles.json");
constexpr qint64 kChunk = 64 * 1024;

} // namespace

TDemoControlPanel::TDemoControlPanel(QString folder) : m_folder(std::move(folder)) {}

// Keys are the .exe names without the last suffix, in name order. The version comes from
// name.version, trimmed, or else from the executable; a file with neither is left out with a
// message. E.g. Stok.exe with Stok.version holding "2.1\n" gives "Stok": "2.1".
Json TDemoControlPanel::SetupFiles(const QString &folder)
{
    Json list = Json::object();
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.exe")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString name = file.completeBaseName();
        QString version = TUtils::FileToStr(dir.filePath(name + QStringLiteral(".version"))).trimmed();
        if (version.isEmpty())
            version = TUtils::ExeVersion(file.filePath());
        if (version.isEmpty()) {
            std::fprintf(stderr, "democp: %s has no version; left out\n", qPrintable(file.fileName()));
            continue;
        }
        list[name.toStdString()] = version.toStdString();
    }
    return list;
}

// A setupfiles.json on disk is returned byte for byte; only without one is the list built, anew on
// each request.
QByteArray TDemoControlPanel::SetupFilesJson() const
{
    QFile own(QDir(m_folder).filePath(kSetupFiles));
    if (own.open(QIODevice::ReadOnly))
        return own.readAll();
    return QByteArray::fromStdString(CompactJson::Write(SetupFiles(m_folder)));
}

void TDemoControlPanel::Mount(httplib::Server &server)
{
    // Registered before the catch-all route below, whose pattern also matches this path.
    server.Get("/" + kSetupFiles.toStdString(), [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(SetupFilesJson().toStdString(), "application/json");
    });

    server.Get(R"(/([^/]+))", [this](const httplib::Request &request, httplib::Response &response) {
        const QString name = QString::fromStdString(request.matches[1]);
        const QFileInfo info(QDir(m_folder).filePath(name));
        // Only the folder's own files: no "..", no links leading elsewhere.
        if (name == QLatin1String("..") || name == QLatin1String(".") || !info.isFile()
            || QFileInfo(info.canonicalFilePath()).absolutePath() != QFileInfo(m_folder).canonicalFilePath()) {
            response.status = 404;
            response.set_content("Not Found", "text/plain");
            return;
        }
        // shared_ptr because the content provider runs after this handler returns; the lambda's
        // copy keeps the file open for as long as httplib holds the provider.
        auto file = std::make_shared<QFile>(info.filePath());
        if (!file->open(QIODevice::ReadOnly)) {
            response.status = 403;
            response.set_content("Forbidden", "text/plain");
            return;
        }
        response.set_content_provider(size_t(file->size()), "application/octet-stream",
                                      [file](size_t offset, size_t length, httplib::DataSink &sink) {
                                          if (!file->seek(qint64(offset)))
                                              return false;
                                          // Reads at most 64 KiB per call from the given offset.
                                          // For a 150 KiB file, the first call at offset 0 sends
                                          // 64 KiB, and later calls come with later offsets. A
                                          // failed seek or an empty read returns false and stops
                                          // the transfer.
                                          const QByteArray piece = file->read(qMin<qint64>(qint64(length), kChunk));
                                          if (piece.isEmpty())
                                              return false;
                                          return sink.write(piece.constData(), size_t(piece.size()));
                                      });
    });

    server.Post("/api", [](const httplib::Request &request, httplib::Response &response) {
        // An unreadable body gets 400; otherwise KOMUT (null when absent) and PARAMS (an empty
        // object when absent) are sent back under data, with success set to true.
        const std::optional<Json> command = NuvatoApiWire::ReadRequest(QByteArray::fromStdString(request.body));
        if (!command) {
            response.status = 400;
            response.set_content("Bad request", "text/plain");
            return;
        }
        Json data = Json::object();
        data["KOMUT"] = command->value("KOMUT", Json());
        data["PARAMS"] = command->value("PARAMS", Json::object());
        Json reply = Json::object();
        reply["success"] = true;
        reply["data"] = std::move(data);
        response.set_content(NuvatoApiWire::ReplyBody(reply).toStdString(), "text/plain");
    });
}
