// Pictures and archives: SaveScaledImage of a 4000 × 3000 JPEG beside ImageMagick's
// `convert -resize`, and ZipFiles / ZipFileExtr of 200 MB beside `zip -q` and
// `unzip -q` (one run each; the outside programs are skipped when absent).

#include "OyGenelU.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct Fixture
{
    Fixture()
    {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, Qt::darkBlue);
        g.setColorAt(1, Qt::yellow);
        p.fillRect(image.rect(), g);
        for (int i = 0; i < 400; ++i)
            p.drawEllipse(QPoint(i * 10, i * 7), 50 + i, 30 + i);
        p.end();
        jpeg = dir.filePath(QStringLiteral("big.jpg"));
        image.save(jpeg, "jpeg", 90);
        // 200 MB in 20 files: half text-like, half random.
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        std::mt19937 random(7);
        for (int f = 0; f < 20; ++f) {
            QByteArray bytes(10 * 1024 * 1024, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = f % 2 ? char(random()) : "Fatura satiri 0123456789\n"[i % 25];
            QFile file(dir.filePath(QStringLiteral("data/f%1.bin").arg(f)));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
    }
    QTemporaryDir dir;
    QString jpeg;
};

Fixture &Data()
{
    static Fixture fixture;
    return fixture;
}

bool RunTool(const QString &program, const QStringList &args, const QString &folder = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

void BM_SaveScaledImage(benchmark::State &state)
{
    TOyGenelCmp genel;
    const QString out = Data().dir.filePath(QStringLiteral("scaled.jpg"));
    for (auto _ : state)
        benchmark::DoNotOptimize(genel.SaveScaledImage(800, 800, Data().jpeg, out, nullptr, false));
}

void BM_ConvertResize(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    const QString out = Data().dir.filePath(QStringLiteral("convert.jpg"));
    for (auto _ : state)
        RunTool(QStringLiteral("convert"), {Data().jpeg, QStringLiteral("-resize"), QStringLiteral("800x800"),
                                            QStringLiteral("-quality"), QStringLiteral("100"), out});
}

void BM_ZipFiles(benchmark::State &state)
{
    TOyGenelCmp genel;
    const QString zip = Data().dir.filePath(QStringLiteral("ours.zip"));
    for (auto _ : state) {
        QFile::remove(zip);
        benchmark::DoNotOptimize(genel.ZipFiles({Data().dir.filePath(QStringLiteral("data"))}, zip, QString(), true));
    }
    state.SetBytesProcessed(state.iterations() * 200LL * 1024 * 1024);
}

void BM_ZipTool(benchmark::State &state)
{
    const QString zip = Data().dir.filePath(QStringLiteral("tool.zip"));
    for (auto _ : state) {
        QFile::remove(zip);
        RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), zip, QStringLiteral(".")},
                Data().dir.filePath(QStringLiteral("data")));
    }
    state.SetBytesProcessed(state.iterations() * 200LL * 1024 * 1024);
}

void BM_ZipFileExtr(benchmark::State &state)
{
    TOyGenelCmp genel;
    const QString zip = Data().dir.filePath(QStringLiteral("ours.zip"));
    if (!QFile::exists(zip))
        genel.ZipFiles({Data().dir.filePath(QStringLiteral("data"))}, zip, QString(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(genel.ZipFileExtr(zip, Data().dir.filePath(QStringLiteral("ours")), QString(), true));
    state.SetBytesProcessed(state.iterations() * 200LL * 1024 * 1024);
}

void BM_UnzipTool(benchmark::State &state)
{
    const QString zip = Data().dir.filePath(QStringLiteral("ours.zip"));
    const QString target = Data().dir.filePath(QStringLiteral("tool"));
    QDir().mkpath(target);
    for (auto _ : state)
        RunTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), zip, QStringLiteral("-d"), target});
    state.SetBytesProcessed(state.iterations() * 200LL * 1024 * 1024);
}

BENCHMARK(BM_SaveScaledImage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertResize)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipTool)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipFileExtr)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipTool)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // Qt's picture plug-ins
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
