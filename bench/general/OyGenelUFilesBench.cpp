// Pictures and archives: SaveScaledImage of a 4000 × 3000 JPEG beside ImageMagick's
// `convert -resize`, and ZipFiles / ZipFileExtr of 200 MB beside `zip -q` and
// `unzip -q`; every side a whole process (ours this program run again in one of its
// working modes); a comparison whose program is absent is skipped.
//   OyGenelUFilesBench
//   OyGenelUFilesBench --scale JPEG OUT | --zip FOLDER ZIP | --unzip ZIP FOLDER   (a child)

#include "OyGenelU.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <random>

namespace {

using benchsupport::Run;

// The expected total is 20 files of 10 MiB each. Extraction must give exactly this many bytes, and
// an archive must be at least a quarter of it.
constexpr qint64 kDataBytes = 200LL * 1024 * 1024;

// Builds every input in a temporary folder that is removed with the fixture. The folder is a
// member, so it exists before the constructor body writes into it.
struct Fixture
{
    Fixture()
    {
        // A gradient with 400 ellipses gives the JPEG real detail for the scaler to work on.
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
        // The picture is saved at quality 90.
        image.save(jpeg, "jpeg", 90);
        // 200 MB in 20 files: half text-like, half random.
        QDir().mkpath(Path("data"));
        // The fixed seed makes the random half of the files the same on every run.
        std::mt19937 random(7);
        for (int f = 0; f < 20; ++f) {
            // Each file is 10 MiB, so the 20 files add up to kDataBytes.
            QByteArray bytes(10 * 1024 * 1024, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = f % 2 ? char(random()) : "Fatura satiri 0123456789\n"[i % 25];
            QFile file(Path("data/f%1.bin").arg(f));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString jpeg;
};

// Looks the program up on PATH. When it is missing, the comparison is recorded as skipped with the
// reason, and the caller must not run it.
bool Installed(const char *program, const char *work, const char *ours, const char *anchor)
{
    if (!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
        return true;
    benchsupport::Skip(work, ours, anchor, std::string(program) + " is not installed");
    return false;
}

// The work of one child, named by its first argument; answers the exit status, or -1
// when the arguments name no work.
int ChildWork(int argc, char **argv)
{
    // Any argument count but four means this is the parent run, so -1 lets main go on to the
    // benchmarks.
    if (argc != 4)
        return -1;
    const QString a = QString::fromLocal8Bit(argv[2]), b = QString::fromLocal8Bit(argv[3]);
    TOyGenelCmp genel;
    if (std::strcmp(argv[1], "--scale") == 0) {
        genel.SaveScaledImage(800, 800, a, b, nullptr, false);
        // The exit status is the child's verdict: 0 when the scaled file is 800 wide, and 1
        // otherwise.
        return QImage(b).width() == 800 ? 0 : 1;
    }
    if (std::strcmp(argv[1], "--zip") == 0) {
        genel.ZipFiles({a}, b, QString(), true);
        return QFileInfo(b).size() >= kDataBytes / 4 ? 0 : 1;
    }
    if (std::strcmp(argv[1], "--unzip") == 0) {
        genel.ZipFileExtr(a, b, QString(), true);
        // The unzip child always answers 0. The parent checks the extracted byte total itself.
        return 0;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // The application is built before ChildWork, so child runs can load the JPEG plug-in too.
    QCoreApplication app(argc, argv); // Qt's picture plug-ins
    // A status of 0 or more means this process is a child, and that status becomes its exit code.
    if (const int status = ChildWork(argc, argv); status >= 0)
        return status;
    // Only the parent builds the fixture, so child runs never write the 200 MiB again.
    Fixture f;
    TOyGenelCmp genel;

    const char *scale = "scale a 4000 x 3000 JPEG into 800 x 800";
    if (Installed("convert", scale, "TOyGenelCmp::SaveScaledImage, this program scaling", "convert -resize")) {
        const QString ours = f.Path("scaled.jpg"), theirs = f.Path("convert.jpg");
        benchsupport::Compare(
            scale, "TOyGenelCmp::SaveScaledImage, this program scaling",
            [&](Run &run) {
                QFile::remove(ours);
                // Each run starts this program as a new process, so start-up time is timed on both
                // sides. The output is removed first so the width check cannot see the file from
                // an earlier run.
                benchsupport::RunThisProgram(run, {QStringLiteral("--scale"), f.jpeg, ours});
                if (QImage(ours).width() != 800)
                    run.Fail("the picture was not scaled to 800 wide");
            },
            "convert -resize", [&](Run &run) {
                // The 800x800 geometry fits the picture inside that box.
                benchsupport::RunProcess(run, QStringLiteral("convert"),
                                         {f.jpeg, QStringLiteral("-resize"), QStringLiteral("800x800"),
                                          QStringLiteral("-quality"), QStringLiteral("100"), theirs});
            });
    }

    const char *pack = "zip 200 MB in 20 files";
    // The archive paths are declared outside the zip block because the unzip comparison reuses
    // ourZip.
    const QString ourZip = f.Path("ours.zip"), toolZip = f.Path("tool.zip");
    if (Installed("zip", pack, "TOyGenelCmp::ZipFiles, this program zipping", "zip -q -r")) {
        benchsupport::Compare(
            pack, "TOyGenelCmp::ZipFiles, this program zipping",
            [&](Run &run) {
                QFile::remove(ourZip);
                benchsupport::RunThisProgram(run, {QStringLiteral("--zip"), f.Path("data"), ourZip});
                if (QFileInfo(ourZip).size() < kDataBytes / 4)
                    run.Fail("the archive is too small");
            },
            "zip -q -r", [&](Run &run) {
                // Removed so each run builds a whole new archive: zip given an existing archive
                // adds to it.
                QFile::remove(toolZip);
                // Runs inside the data folder with "." so the entries are stored under relative
                // paths.
                benchsupport::RunProcess(run, QStringLiteral("zip"),
                                         {QStringLiteral("-q"), QStringLiteral("-r"), toolZip, QStringLiteral(".")},
                                         f.Path("data"));
            });
    }

    const char *unpack = "unzip 200 MB in 20 files";
    if (Installed("unzip", unpack, "TOyGenelCmp::ZipFileExtr, this program unzipping", "unzip -q")) {
        // When zip is not installed, the zip comparison never made ourZip, so it is built here in
        // this process and not timed.
        if (!QFile::exists(ourZip))
            genel.ZipFiles({f.Path("data")}, ourZip, QString(), true);
        const QString ours = f.Path("ours"), theirs = f.Path("tool");
        benchsupport::Compare(
            unpack, "TOyGenelCmp::ZipFileExtr, this program unzipping",
            [&](Run &run) {
                // The target is emptied so files from an earlier run do not count toward the byte
                // total.
                QDir(ours).removeRecursively();
                benchsupport::RunThisProgram(run, {QStringLiteral("--unzip"), ourZip, ours});
                if (benchsupport::FolderBytes(ours) != kDataBytes)
                    run.Fail("files missing after extraction");
            },
            "unzip -q", [&](Run &run) {
                QDir(theirs).removeRecursively();
                // Both sides unpack the same archive, built by ZipFiles. The -o option overwrites
                // without asking.
                benchsupport::RunProcess(run, QStringLiteral("unzip"),
                                         {QStringLiteral("-q"), QStringLiteral("-o"), ourZip, QStringLiteral("-d"), theirs});
                if (benchsupport::FolderBytes(theirs) != kDataBytes)
                    run.Fail("files missing after extraction");
            });
    }
    return benchsupport::ExitCode();
}
