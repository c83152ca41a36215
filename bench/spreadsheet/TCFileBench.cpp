// Reading a 100 MB compound file: every stream through TCFile, against `gsf cat` of
// the same streams in one run. Prints the ratio of the two at the end.
//   TCFileBench [google benchmark options]

#include "RatioReporter.h"
#include "TCFile.h"

#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QStringList streams;
    qint64 bytes = 0;
};

/// 100 MB: twenty big streams of 5 MB and two hundred small ones in the mini stream.
Fixture &TheFixture()
{
    static Fixture f = [] {
        Fixture f;
        f.path = f.dir.filePath(QStringLiteral("bench.cfb"));
        QRandomGenerator gen(42);
        TCFile file(cfCreateNew, f.path);
        QByteArray chunk(5 * 1024 * 1024, '\0');
        for (int i = 0; i < 20; ++i) {
            for (qsizetype j = 0; j < chunk.size(); j += 4)
                *reinterpret_cast<quint32 *>(chunk.data() + j) = gen.generate();
            const QByteArray name = "Big" + QByteArray::number(i);
            file.Root()->AddNewStream(name)->WriteBytes(chunk.constData(), chunk.size());
            f.streams << QString::fromLatin1(name);
            f.bytes += chunk.size();
        }
        for (int i = 0; i < 200; ++i) {
            const QByteArray small(1000 + i * 10, char('a' + i % 26));
            const QByteArray name = "Small" + QByteArray::number(i);
            file.Root()->AddNewStream(name)->WriteBytes(small.constData(), small.size());
            f.streams << QString::fromLatin1(name);
            f.bytes += small.size();
        }
        file.Close();
        return f;
    }();
    return f;
}

void BM_TCFileReadEveryStream(benchmark::State &state)
{
    Fixture &f = TheFixture();
    QByteArray buffer(1 << 20, '\0');
    for (auto _ : state) {
        TCFile file(cfCreateFromFile, f.path);
        qint64 total = 0;
        for (int i = 0; i < file.Root()->Count(); ++i) {
            auto *stream = static_cast<TCFileStream *>(file.Root()->Items(i));
            stream->SetPosition(0);
            for (qint64 got; (got = stream->Read(buffer.data(), buffer.size())) > 0;)
                total += got;
        }
        if (total != f.bytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_GsfCatEveryStream(benchmark::State &state)
{
    Fixture &f = TheFixture();
    const QString gsf = QStandardPaths::findExecutable(QStringLiteral("gsf"));
    if (gsf.isEmpty()) {
        state.SkipWithError("gsf (Debian libgsf-bin) is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(gsf, QStringList{QStringLiteral("cat"), f.path} + f.streams);
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            state.SkipWithError("gsf cat failed");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

BENCHMARK(BM_TCFileReadEveryStream)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_GsfCatEveryStream)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchsupport::AlternatedRunArgs args(argc, argv);
    benchmark::Initialize(&args.Argc(), args.Argv());
    TheFixture();
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TCFileReadEveryStream", "BM_GsfCatEveryStream", "TCFile", "gsf cat");
    benchmark::Shutdown();
    return 0;
}
