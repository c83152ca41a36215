// Extracting a package of about 350 MB: TUtils::ZipUnpack against `unzip -q` of the
// same file, into fresh folders on the same disk, both whole processes (ours this
// program run again in its unpacking mode).
//   ZipUnpackBench
//   ZipUnpackBench --unpack PACKAGE FOLDER   (the unpacking child)

#include "HelperOyUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The package and both extraction folders share one temporary folder. bytes is the total
// uncompressed size that each extraction is checked against.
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
    // Each random word gives a run of 1 to 8 bytes, from bits 0–2. Example: r & 7 = 3 gives a run
    // of 4. Bit 16 chooses between repeating one value, a multiple of 11 from 0 to 253, and bytes
    // taken from shifted copies of r.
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
    // fillRange writes size / 4 words, so every byte is set only when size is a multiple of 4. The
    // 8 MiB sizes used here are.
    gen.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    return data;
}

QByteArray TextLike(QRandomGenerator &gen, qsizetype size)
{
    static const char *const words[] = {"kurulum", "dosya", "sürüm", "veritabanı", "ayarlar", "program",
                                        "<item>",  "</item>", "value=", "\r\n",      "Nuvato",  "2024"};
    QByteArray data;
    data.reserve(size + 16);
    // Appends whole words plus a space until the size is reached, then cuts to exactly size bytes.
    while (data.size() < size)
        data += words[gen.bounded(int(std::size(words)))] + QByteArray(" ");
    data.truncate(size);
    return data;
}

/// The package, written once per run: big binary-like files, some that do not
/// compress, text files and many small files in a few folders.
Package &ThePackage()
{
    // Built once per process on first use. The fixed seed makes the package's content the same on
    // every run.
    static Package p = [] {
        Package p;
        p.path = p.dir.filePath(QStringLiteral("package.zip"));
        QRandomGenerator gen(20240601);
        std::vector<std::pair<QByteArray, QByteArray>> files;   // name, data
        // 30 × 6 MiB + 12 × 8 MiB + 20 × 3 MiB = 336 MiB in 62 large files. The loop below adds
        // 300 small ones of 4 to 64 KiB, 362 files in all.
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
            // The buffer is not handed to libzip (freep 0), so files must outlive zip_close, where
            // the data is actually read and compressed.
            zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
            if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
                std::fprintf(stderr, "cannot add %s: %s\n", name.constData(), zip_strerror(archive));
                std::exit(1);
            }
            p.bytes += data.size();
            ++p.files;
        }
        // zip_close writes the archive. A failure here exits like the other failures.
        if (zip_close(archive) != 0) {
            std::fprintf(stderr, "cannot write the package: %s\n", zip_strerror(archive));
            std::exit(1);
        }
        p.zipBytes = QFileInfo(p.path).size();
        return p;
    }();
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    // Child mode: extracts PACKAGE into FOLDER keeping folder names and overwriting. The exit code
    // is 0 on success, 1 otherwise.
    if (argc == 4 && std::strcmp(argv[1], "--unpack") == 0)
        return TUtils::ZipUnpack(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 TUtils::ZipKeepFolderNames | TUtils::ZipOverwrite)
                   ? 0
                   : 1;
    using benchsupport::Run;
    const char *const ours = "TUtils::ZipUnpack, this program unpacking", *const anchor = "unzip -q";
    Package &p = ThePackage();
    const std::string work = "unpack a package of " + std::to_string(p.files) + " files, "
                             + std::to_string(p.bytes >> 20) + " MB";
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty()) {
        benchsupport::Skip(work, ours, anchor, "unzip is not installed");
        return 0;
    }
    const QString oursFolder = p.dir.filePath(QStringLiteral("ours"));
    const QString theirsFolder = p.dir.filePath(QStringLiteral("theirs"));
    // Counts the extracted bytes and compares them with the package's uncompressed total, so a
    // missing or short file fails the run.
    const auto check = [&p](Run &run, const QString &folder) {
        if (benchsupport::FolderBytes(folder) != p.bytes)
            run.Fail("files missing after extraction");
    };
    benchsupport::Compare(
        work, ours,
        [&](Run &run) {
            // Emptying the folder before each run makes every extraction write every file afresh
            // rather than finding earlier output.
            QDir(oursFolder).removeRecursively();
            benchsupport::RunThisProgram(run, {QStringLiteral("--unpack"), p.path, oursFolder});
            check(run, oursFolder);
        },
        anchor, [&](Run &run) {
            QDir(theirsFolder).removeRecursively();
            // -q silences listing, -o overwrites without asking and -d names the target folder.
            benchsupport::RunProcess(run, unzip,
                                     {QStringLiteral("-q"), QStringLiteral("-o"), p.path, QStringLiteral("-d"), theirsFolder});
            check(run, theirsFolder);
        });
    return benchsupport::ExitCode();
}
