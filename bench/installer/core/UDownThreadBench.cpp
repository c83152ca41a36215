// Downloading a 1 GB file from a loopback server: TDownloadThread against `curl -s -o`,
// both timed in every iteration of one run, into fresh files on the same disk. The
// file is made on the fly from a 1 MB pattern, never held whole in memory. Prints the
// throughput ratio (ours / curl's) and this process's peak memory before and after
// our downloads (the server lives in this process too; its buffers do not grow).
//   UDownThreadBench [google benchmark options]
//   NUVATO_BENCH_MB=<megabytes> changes the file's size (1024 unless set).

#include "UDownThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "../../PeakMemory.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

qint64 g_fileBytes = 1024LL * 1024 * 1024;
double g_oursSeconds = 0;
double g_curlSeconds = 0;
int g_runs = 0;
long g_peakBeforeKb = 0;
bool g_failed = false;

class PatternServer
{
public:
    PatternServer() : m_pattern(1 << 20, '\0')
    {
        for (size_t i = 0; i < m_pattern.size(); ++i)
            m_pattern[i] = char((i * 2654435761u) >> 24);
        m_server.Get("/big.bin", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(size_t(g_fileBytes), "application/octet-stream",
                                          [this](size_t offset, size_t length, httplib::DataSink &sink) {
                                              const size_t at = offset % m_pattern.size();
                                              const size_t piece = std::min(length, m_pattern.size() - at);
                                              return sink.write(m_pattern.data() + at, piece);
                                          });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PatternServer()
    {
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

PatternServer &server()
{
    static PatternServer instance;
    return instance;
}

double oursOnce(const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    TDownloadThread download(server().Url(), target);
    const TDownloadStatus status = download.StartWait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (status != dsCompleted || QFileInfo(target).size() != g_fileBytes) {
        std::fprintf(stderr, "our download failed: %s\n", qPrintable(download.ErrorMsg()));
        g_failed = true;
    }
    return seconds;
}

double curlOnce(const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), target, server().Url()});
    const bool ran = curl.waitForFinished(-1) && curl.exitCode() == 0;
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!ran || QFileInfo(target).size() != g_fileBytes) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        g_failed = true;
    }
    return seconds;
}

void BM_DownloadAgainstCurl(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        const QString ours = dir.filePath(QStringLiteral("ours.bin"));
        const QString theirs = dir.filePath(QStringLiteral("curl.bin"));
        // Alternate the order, so that neither always meets a warm or a cold cache.
        double oursSeconds;
        double curlSeconds;
        if (state.iterations() % 2 == 0) {
            oursSeconds = oursOnce(ours);
            curlSeconds = curlOnce(theirs);
        } else {
            curlSeconds = curlOnce(theirs);
            oursSeconds = oursOnce(ours);
        }
        QFile::remove(ours);
        QFile::remove(theirs);
        g_oursSeconds += oursSeconds;
        g_curlSeconds += curlSeconds;
        ++g_runs;
        state.SetIterationTime(oursSeconds);
    }
    state.SetBytesProcessed(state.iterations() * g_fileBytes);
    state.counters["curl_s"] = benchmark::Counter(g_curlSeconds / double(state.iterations()));
    state.counters["ours_s"] = benchmark::Counter(g_oursSeconds / double(state.iterations()));
}
BENCHMARK(BM_DownloadAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

} // namespace

int main(int argc, char **argv)
{
    if (const char *megabytes = std::getenv("NUVATO_BENCH_MB"))
        g_fileBytes = std::atoll(megabytes) * 1024LL * 1024;
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        std::fprintf(stderr, "curl is not installed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    server();
    g_peakBeforeKb = benchsupport::PeakMemoryKb();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("file: %.0f MB from %s\n", g_fileBytes / 1048576.0, qPrintable(server().Url()));
    if (g_failed) {
        std::printf("a download failed: no ratio\n");
    } else if (g_runs > 0) {
        const double megabytes = g_fileBytes / 1048576.0 * g_runs;
        std::printf("throughput ours / curl: %.3f (%.0f MB/s against %.0f MB/s)\n", g_curlSeconds / g_oursSeconds,
                    megabytes / g_oursSeconds, megabytes / g_curlSeconds);
    }
    std::printf("peak memory of this process: %ld kB before the downloads, %ld kB after\n", g_peakBeforeKb,
                benchsupport::PeakMemoryKb());
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
