// Extracting a package of about 200 MB: TUtils::ZipUnpack against `unzip -q` of the
// same file, both timed in every iteration of one run, into fresh folders on the same
// disk. Prints the ratio of the two at the end (below 1: ZipUnpack is faster).
//   ZipUnpackBench [google benchmark options]

#include "HelperOyUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

struct Package
{
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;     // uncompressed
    qint64 zipBytes = 0;
    int files = 0;
};

/// Bytes like those of executables and libraries: short words from a small alphabet
/// with runs, so that deflate halves them.
QByteArray BinaryLike(QRandomGenerator &gen, qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size;) {
        const quint32 r = gen.generate();
        const qsizetype run = std::min<qsizetype>(1 + (r & 7), size - i);
        const char value = char((r >> 8) % 24 * 11);
        for (qsizetype k = 0; k < run; ++k)
            data[i + k] = (r >> 16) & 1 ? value : char((r >> (k % 24)) & 0xFF);
        i += run;
    }
    return data;
}

QByteArray Random(QRandomGenerator &gen, qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    gen.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    return data;
}

QByteArray TextLike(QRandomGenerator &gen, qsizetype size)
{
    static const char *const words[] = {"kurulum", "dosya", "sürüm", "veritabanı", "ayarlar", "program",
                                        "<item>",  "</item>", "value=", "\r\n",      "Nuvato",  "2024"};
    QByteArray data;
    data.reserve(size + 16);
    while (data.size() < size)
        data += words[gen.bounded(int(std::size(words)))] + QByteArray(" ");
    data.truncate(size);
    return data;
}

/// The package, written once per run: big binary-like files, some that do not
/// compress, text files and many small files in a few folders.
Package &ThePackage()
{
    static Package p = [] {
        Package p;
        p.path = p.dir.filePath(QStringLiteral("package.zip"));
        QRandomGenerator gen(20240601);
        std::vector<std::pair<QByteArray, QByteArray>> files;   // name, data
        for (int i = 0; i < 30; ++i)
            files.emplace_back("bin/module" + QByteArray::number(i) + ".dll", BinaryLike(gen, 6 << 20));
        for (int i = 0; i < 12; ++i)
            files.emplace_back("data/archive" + QByteArray::number(i) + ".cab", Random(gen, 8 << 20));
        for (int i = 0; i < 20; ++i)
            files.emplace_back("docs/text" + QByteArray::number(i) + ".xml", TextLike(gen, 3 << 20));
        for (int i = 0; i < 300; ++i)
            files.emplace_back("res/" + QByteArray::number(i % 10) + "/item" + QByteArray::number(i) + ".res",
                               BinaryLike(gen, 4096 + gen.bounded(60 * 1024)));

        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(p.path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive) {
            std::fprintf(stderr, "cannot create the package (libzip error %d)\n", error);
            std::exit(1);
        }
        for (const auto &[name, data] : files) {
            zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
            if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
                std::fprintf(stderr, "cannot add %s: %s\n", name.constData(), zip_strerror(archive));
                std::exit(1);
            }
            p.bytes += data.size();
            ++p.files;
        }
        if (zip_close(archive) != 0) {
            std::fprintf(stderr, "cannot write the package: %s\n", zip_strerror(archive));
            std::exit(1);
        }
        p.zipBytes = QFileInfo(p.path).size();
        return p;
    }();
    return p;
}

double g_oursSeconds = 0;
double g_unzipSeconds = 0;

/// Each iteration extracts the package twice into fresh folders, once by each side,
/// taking turns at going first; the benchmark's own time is ZipUnpack's.
void BM_ZipUnpackAgainstUnzip(benchmark::State &state)
{
    Package &p = ThePackage();
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty()) {
        state.SkipWithError("unzip is not installed");
        return;
    }
    const QString oursFolder = p.dir.filePath(QStringLiteral("ours"));
    const QString theirsFolder = p.dir.filePath(QStringLiteral("theirs"));
    bool oursFirst = true;
    for (auto _ : state) {
        QDir(oursFolder).removeRecursively();
        QDir(theirsFolder).removeRecursively();
        double ours = 0;
        double theirs = 0;
        const auto runOurs = [&] {
            QElapsedTimer timer;
            timer.start();
            if (!TUtils::ZipUnpack(p.path, oursFolder, TUtils::ZipKeepFolderNames | TUtils::ZipOverwrite))
                state.SkipWithError("ZipUnpack failed");
            ours = timer.nsecsElapsed() / 1e9;
        };
        const auto runTheirs = [&] {
            QElapsedTimer timer;
            timer.start();
            QProcess process;
            process.start(unzip, {QStringLiteral("-q"), QStringLiteral("-o"), p.path, QStringLiteral("-d"), theirsFolder});
            if (!process.waitForFinished(600000) || process.exitCode() != 0)
                state.SkipWithError("unzip -q failed");
            theirs = timer.nsecsElapsed() / 1e9;
        };
        if (oursFirst) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(ours);
        g_oursSeconds += ours;
        g_unzipSeconds += theirs;
    }
    state.counters["unzip_s"] = benchmark::Counter(g_unzipSeconds / double(state.iterations()));
    state.counters["ZipUnpack_s"] = benchmark::Counter(g_oursSeconds / double(state.iterations()));
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

BENCHMARK(BM_ZipUnpackAgainstUnzip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const Package &p = ThePackage();
    std::printf("package: %d files, %.0f MB in a %.0f MB zip\n", p.files, p.bytes / 1048576.0, p.zipBytes / 1048576.0);
    benchmark::RunSpecifiedBenchmarks();
    if (g_unzipSeconds > 0)
        std::printf("ZipUnpack time / unzip -q time: %.3f\n", g_oursSeconds / g_unzipSeconds);
    benchmark::Shutdown();
    return 0;
}
