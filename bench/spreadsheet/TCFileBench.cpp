// Reading a 100 MB compound file: every stream through TCFile, against `gsf cat` of
// the same streams (a whole process, its output sent to /dev/null).

#include "TCFile.h"

#include "BenchSupport.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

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

} // namespace

int main()
{
    using benchsupport::Run;
    const char *const work = "read every stream of a 100 MB compound file";
    const char *const ours = "TCFile", *const anchor = "gsf cat";
    const QString gsf = QStandardPaths::findExecutable(QStringLiteral("gsf"));
    if (gsf.isEmpty()) {
        benchsupport::Skip(work, ours, anchor, "gsf (Debian libgsf-bin) is not installed");
        return 0;
    }
    Fixture &f = TheFixture();
    QByteArray buffer(1 << 20, '\0');
    benchsupport::Compare(
        work, ours,
        [&](Run &run) {
            TCFile file(cfCreateFromFile, f.path);
            qint64 total = 0;
            for (int i = 0; i < file.Root()->Count(); ++i) {
                auto *stream = static_cast<TCFileStream *>(file.Root()->Items(i));
                stream->SetPosition(0);
                for (qint64 got; (got = stream->Read(buffer.data(), buffer.size())) > 0;)
                    total += got;
            }
            if (total != f.bytes)
                run.Fail("short read");
        },
        anchor,
        [&](Run &run) { benchsupport::RunProcess(run, gsf, QStringList{QStringLiteral("cat"), f.path} + f.streams); });
    return benchsupport::ExitCode();
}
