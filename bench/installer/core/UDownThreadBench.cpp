// Downloading a 1 GB file from a loopback server in this process: TDownloadThread
// against `curl -s -o`, into fresh files on the same disk, both whole processes (ours
// this program run again in its downloading mode). The file is made on the fly from a
// 1 MB pattern, never held whole in memory.
//   NUVATO_BENCH_MB=<megabytes> changes the file's size (1024 unless set).
//   UDownThreadBench --download URL FILE   (the downloading child)

#include "UDownThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Size of the served file in bytes. The content provider reads it when each request is answered,
// so main's NUVATO_BENCH_MB override takes effect as long as it is set before the first download,
// which it is.
qint64 g_fileBytes = 1024LL * 1024 * 1024;

class PatternServer
{
public:
    // Fills a 1 MiB pattern with bytes computed from each index by a multiply and a shift. The
    // file's content repeats this pattern, so memory use stays at 1 MiB whatever the file's size.
    PatternServer() : m_pattern(1 << 20, '\0')
    {
        for (size_t i = 0; i < m_pattern.size(); ++i)
            m_pattern[i] = char((i * 2654435761u) >> 24);
        m_server.Get("/big.bin", [this](const httplib::Request &, httplib::Response &response) {
            // Each call serves bytes from offset modulo the pattern size, up to the pattern's end
            // only. httplib calls again for the rest. Example: offset 1,048,000 and length 4096
            // give at = 1,048,000 and piece = min(4096, 576) = 576.
            response.set_content_provider(size_t(g_fileBytes), "application/octet-stream",
                                          [this](size_t offset, size_t length, httplib::DataSink &sink) {
                                              const size_t at = offset % m_pattern.size();
                                              const size_t piece = std::min(length, m_pattern.size() - at);
                                              return sink.write(m_pattern.data() + at, piece);
                                          });
        });
        // Binds a port chosen by the system on loopback before the listening thread starts, so
        // Url() has its port as soon as construction ends.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PatternServer()
    {
        // Stops the server only once the listen loop reports running, and then joins the thread.
        while (!m_server.is_running())
            std::this_thread::yield();
        m_server.stop();
        m_thread.join();
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/big.bin").arg(m_port); }

private:
    std::string m_pattern;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// The server starts on the first call to Url() inside a timed side and lives until exit. The
// downloading child returns before ever calling this, so it opens no server.
PatternServer &server()
{
    static PatternServer instance;
    return instance;
}

} // namespace

int main(int argc, char **argv)
{
    // Child mode: downloads URL into FILE. The exit code is 0 only when StartWait reports
    // dsCompleted.
    if (argc == 4 && std::strcmp(argv[1], "--download") == 0) {
        TDownloadThread download(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (download.StartWait() == dsCompleted)
            return 0;
        std::fprintf(stderr, "%s\n", qPrintable(download.ErrorMsg()));
        return 1;
    }
    using benchsupport::Run;
    // The override is in megabytes. A value that is not a number gives 0 bytes.
    if (const char *megabytes = std::getenv("NUVATO_BENCH_MB"))
        g_fileBytes = std::atoll(megabytes) * 1024LL * 1024;
    const std::string work = std::to_string(g_fileBytes >> 20) + " MB downloaded over loopback HTTP";
    const char *const ours = "TDownloadThread, this program downloading", *const anchor = "curl -s -o";
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        benchsupport::Skip(work, ours, anchor, "curl is not installed");
        return 0;
    }
    QTemporaryDir dir;
    const QString oursFile = dir.filePath(QStringLiteral("ours.bin"));
    const QString theirsFile = dir.filePath(QStringLiteral("curl.bin"));
    // Checks the size against g_fileBytes, then deletes the file so the next run writes a fresh
    // one.
    const auto check = [](Run &run, const QString &file) {
        if (QFileInfo(file).size() != g_fileBytes)
            run.Fail("the file did not arrive whole");
        QFile::remove(file);
    };
    benchsupport::Compare(
        work, ours,
        [&](Run &run) {
            benchsupport::RunThisProgram(run, {QStringLiteral("--download"), server().Url(), oursFile});
            check(run, oursFile);
        },
        anchor, [&](Run &run) {
            benchsupport::RunProcess(run, curl, {QStringLiteral("-s"), QStringLiteral("-o"), theirsFile, server().Url()});
            check(run, theirsFile);
        });
    return benchsupport::ExitCode();
}
