// Reading a 100 MB compound file: every stream through TCFile, against `gsf cat` of
// the same streams, both whole processes writing the streams to /dev/null (ours this
// program run again in its reading mode).
//   TCFileBench
//   TCFileBench --cat FILE BYTES   (the reading child: fails unless it read BYTES)

#include "TCFile.h"

#include "BenchSupport.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

/// Writes every stream of the compound file at path to standard output; answers the
/// bytes written.
qint64 CatEveryStream(const QString &path)
{
    QByteArray buffer(1 << 20, '\0');
    TCFile file(cfCreateFromFile, path);
    qint64 total = 0;
    for (int i = 0; i < file.Root()->Count(); ++i) {
        auto *stream = static_cast<TCFileStream *>(file.Root()->Items(i));
        stream->SetPosition(0);
        for (qint64 got; (got = stream->Read(buffer.data(), buffer.size())) > 0;)
            total += qint64(std::fwrite(buffer.constData(), 1, size_t(got), stdout));
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--cat") == 0)
        return CatEveryStream(QString::fromLocal8Bit(argv[2])) == std::atoll(argv[3]) ? 0 : 1;
    using benchsupport::Run;
    const char *const work = "read every stream of a 100 MB compound file";
    const char *const ours = "TCFile, this program reading", *const anchor = "gsf cat";
    const QString gsf = QStandardPaths::findExecutable(QStringLiteral("gsf"));
    if (gsf.isEmpty()) {
        benchsupport::Skip(work, ours, anchor, "gsf (Debian libgsf-bin) is not installed");
        return 0;
    }
    Fixture &f = TheFixture();
    benchsupport::Compare(
        work, ours,
        [&](Run &run) {
            benchsupport::RunThisProgram(run, {QStringLiteral("--cat"), f.path, QString::number(f.bytes)});
        },
        anchor,
        [&](Run &run) { benchsupport::RunProcess(run, gsf, QStringList{QStringLiteral("cat"), f.path} + f.streams); });
    return benchsupport::ExitCode();
}
