// TUtils::ZipUnpack against archives built here with Python's zipfile, which writes
// whatever names, attributes and bytes a test asks for, hostile ones included.
#include "HelperOyUtils.h"
#include "FileTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "PythonTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include <zip.h>

namespace {

using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// One archive member as the test wants it written. SetUpTestSuite turns each Entry into a JSON
// object for kMakeZips.
struct Entry
{
    QString name;
    QByteArray data;
    // The script shifts this value 16 bits left into external_attr, so the regular-file type and
    // permissions travel with the entry.
    int mode = 0100644;   // Unix type and permission bits of the entry
    // When false, the entry's bytes are stored uncompressed.
    bool deflate = true;
};

// A folder entry has no data, directory type bits and a name ending in "/". A link entry has
// symlink type bits and carries its target as data.
Entry Folder(const QString &name) { return {name, QByteArray(), 040755, false}; }
Entry Link(const QString &name, const QByteArray &target) { return {name, target, 0120777, false}; }

// This must equal the date_time that kMakeZips and kMakeLyingZip give every entry, because
// unpacked modification times are compared against it.
const QDateTime kEntryTime(QDate(2020, 1, 2), QTime(3, 4, 6));

// Reads one JSON array of archives from standard input and writes each with zipfile. Entry data
// arrives base64-encoded because it may be any bytes.
const char *const kMakeZips = R"(
import base64, json, sys, zipfile
for archive in json.load(sys.stdin):
    with zipfile.ZipFile(archive['path'], 'w') as z:
        for e in archive['entries']:
            info = zipfile.ZipInfo(e['name'], date_time=(2020, 1, 2, 3, 4, 6))
            info.create_system = 3
            info.external_attr = e['mode'] << 16
            info.compress_type = zipfile.ZIP_DEFLATED if e['deflate'] else zipfile.ZIP_STORED
            z.writestr(info, base64.b64decode(e['data']))
)";

/// Some bytes that are not all alike, so that deflate has work to do.
QByteArray Content(const QByteArray &seed, int size)
{
    QByteArray data;
    data.reserve(size);
    // Lines of seed plus a number are appended until at least size bytes exist, then cut to size.
    // For seed "MZ" and i = 2: 2 × 7919 = 15838, and 15838 % 10007 = 5831, giving the line
    // "MZ5831\n". The output is deterministic, so tests rebuild the expected bytes by calling
    // Content again with the same arguments.
    for (int i = 0; data.size() < size; ++i)
        data += seed + QByteArray::number(i * 7919 % 10007) + '\n';
    data.truncate(size);
    return data;
}

// Each name tries to leave the target folder by parent steps, an absolute path, a drive letter or
// backslash separators.
const char *const kHostileNames[] = {
    "../evil.txt", "a/../../evil.txt",    "/tmp/evil.txt", "C:/evil.txt",        "c:evil.txt",
    "..\\evil.txt", "a\\..\\..\\evil.txt", "\\evil.txt",    "a/./../../evil.txt",
};

QList<Entry> ManyFiles()
{
    // Twelve entries of 800000 bytes each, spread over part0 to part2 by i % 3. For example, file5
    // goes to part2.
    QList<Entry> entries;
    // Enough bytes for more than one worker.
    for (int i = 0; i < 12; ++i)
        entries.append({QStringLiteral("part%1/file%2.bin").arg(i % 3).arg(i), Content(QByteArray::number(i), 800000)});
    return entries;
}

/// Every archive the tests use, by name.
QList<std::pair<QString, QList<Entry>>> Archives()
{
    // same-names.zip puts one.txt in two folders so the names collide once folder names are
    // dropped. ages.zip and masks.zip are read only by their own tests.
    QList<std::pair<QString, QList<Entry>>> archives{
        {QStringLiteral("layout.zip"),
         {Folder(QStringLiteral("docs/")),
          {QStringLiteral("setup.exe"), Content("MZ", 5000), 0100755, true},
          {QStringLiteral("docs/readme.txt"), "read me\r\n"},
          {QStringLiteral("docs/deep/er/big.dat"), Content("line of a larger file ", 300000)},
          {QStringLiteral("empty.txt"), QByteArray(), 0100644, false},
          Folder(QStringLiteral("unused/"))}},
        {QStringLiteral("same-names.zip"),
         {{QStringLiteral("a/one.txt"), "new one"},
          {QStringLiteral("b/c/two.txt"), "new two"},
          {QStringLiteral("b/one.txt"), "second one"}}},
        {QStringLiteral("ages.zip"),
         {{QStringLiteral("older.txt"), "from zip"},
          {QStringLiteral("newer.txt"), "from zip"},
          {QStringLiteral("absent.txt"), "from zip"}}},
        {QStringLiteral("masks.zip"),
         {{QStringLiteral("Setup.EXE"), "s"},
          {QStringLiteral("lib/core.dll"), "d"},
          {QStringLiteral("lib/notes.txt"), "n"},
          {QStringLiteral("doc/notes.txt"), "m"},
          {QStringLiteral("README"), "r"}}},
        {QStringLiteral("link.zip"), {{QStringLiteral("good.txt"), "fine"}, Link(QStringLiteral("escape"), "../outside")}},
        {QStringLiteral("through-link.zip"), {{QStringLiteral("sub/evil.txt"), "evil"}}},
        {QStringLiteral("over-link.zip"), {{QStringLiteral("victim.txt"), "evil"}}},
        {QStringLiteral("stored.zip"), {{QStringLiteral("data.bin"), Content("stored data ", 20000), 0100644, false}}},
        {QStringLiteral("deflated.zip"), {{QStringLiteral("data.bin"), Content("stored data ", 20000)}}},
        {QStringLiteral("many.zip"), ManyFiles()},
    };
    // Each hostile archive lists good.txt before the bad entry, so a test can see that nothing at
    // all was written. Archive i pairs with kHostileNames[i].
    int i = 0;
    for (const char *name : kHostileNames)
        archives.append({QStringLiteral("hostile%1.zip").arg(i++),
                         {{QStringLiteral("good.txt"), "fine"}, {QString::fromLatin1(name), "evil"}}});
    return archives;
}

class ZipUnpackTest : public ::testing::Test
{
protected:
    /// Builds every archive at once: Python takes a while to start.
    static void SetUpTestSuite()
    {
        // Without Python, s_archives stays null and SetUp skips every test of the suite.
        if (!testsupport::HasPython())
            return;
        s_archives = std::make_unique<QTemporaryDir>();
        QJsonArray archives;
        for (const auto &[name, entries] : Archives()) {
            QJsonArray list;
            for (const Entry &e : entries)
                list.append(QJsonObject{{"name", e.name},
                                        {"data", QString::fromLatin1(e.data.toBase64())},
                                        {"mode", e.mode},
                                        {"deflate", e.deflate}});
            archives.append(QJsonObject{{"path", s_archives->filePath(name)}, {"entries", list}});
        }
        QProcess python;
        python.start(testsupport::PythonPath(), {QStringLiteral("-c"), QString::fromLatin1(kMakeZips)});
        python.write(QJsonDocument(archives).toJson());
        // Closing the write channel gives the script end of input, which json.load waits for.
        python.closeWriteChannel();
        // On a timeout after 60 seconds or a non-zero exit, the script's error output is kept, and
        // SetUp then fails each test with it.
        if (!python.waitForFinished(60000) || python.exitCode() != 0)
            s_error = python.readAllStandardError().toStdString() + " (python3 did not build the archives)";
    }
    static void TearDownTestSuite() { s_archives.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // s_archives is checked before s_error, so a missing Python skips tests instead of failing
        // them.
        if (!s_archives)
            GTEST_SKIP() << "python3 is needed to build the test archives";
        ASSERT_TRUE(s_error.empty()) << s_error;
    }

    // Valid only after SetUp has passed, since s_archives is null when Python is absent.
    static QString Zip(const QString &name) { return s_archives->filePath(name); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QString Target() const { return Path(QStringLiteral("target")); }

    static inline std::unique_ptr<QTemporaryDir> s_archives;
    static inline std::string s_error;
    // Each test gets its own temporary folder. Target() names "target" inside it, and nothing
    // creates that folder in advance.
    QTemporaryDir m_dir;
};

TEST_F(ZipUnpackTest, AMissingArchiveAnswersFalseAndCreatesNoFolder)
{
    EXPECT_FALSE(TUtils::ZipUnpack(Path(QStringLiteral("missing.zip")), Target(), TUtils::ZipKeepFolderNames));
    // A failed unpack must not leave the target folder created.
    EXPECT_FALSE(QFileInfo::exists(Target()));
}

TEST_F(ZipUnpackTest, KeepsFolderNamesExactBytesTimesAndTheExecutableBit)
{
    // Built with the same arguments as docs/deep/er/big.dat in Archives, so the bytes must match
    // exactly.
    const QByteArray big = Content("line of a larger file ", 300000);
    const QString zip = Zip(QStringLiteral("layout.zip"));
    ASSERT_TRUE(TUtils::ZipUnpack(zip, Target(), TUtils::ZipKeepFolderNames));

    const QDir target(Target());
    EXPECT_EQ(ReadFileBytes(target.filePath(QStringLiteral("setup.exe"))), Content("MZ", 5000));
    EXPECT_EQ(ReadFileBytes(target.filePath(QStringLiteral("docs/readme.txt"))), QByteArray("read me\r\n"));
    EXPECT_EQ(ReadFileBytes(target.filePath(QStringLiteral("docs/deep/er/big.dat"))), big);
    EXPECT_TRUE(QFileInfo(target.filePath(QStringLiteral("empty.txt"))).isFile());
    EXPECT_TRUE(QFileInfo(target.filePath(QStringLiteral("unused"))).isDir());
    EXPECT_EQ(QFileInfo(target.filePath(QStringLiteral("docs/readme.txt"))).lastModified(), kEntryTime);
    // setup.exe was written with mode 0100755, readme.txt with the default 0100644.
    EXPECT_TRUE(QFileInfo(target.filePath(QStringLiteral("setup.exe"))).isExecutable());
    EXPECT_FALSE(QFileInfo(target.filePath(QStringLiteral("docs/readme.txt"))).isExecutable());
    // Each file went through a temporary name: none is left behind.
    EXPECT_EQ(FolderEntries(Target()),
              (QStringList{QStringLiteral("docs"), QStringLiteral("empty.txt"), QStringLiteral("setup.exe"),
                           QStringLiteral("unused")}));
}

TEST_F(ZipUnpackTest, WithoutOptionsFolderNamesAreDroppedAndExistingFilesStay)
{
    const QString zip = Zip(QStringLiteral("same-names.zip"));
    ASSERT_TRUE(QDir().mkpath(Target()));
    ASSERT_TRUE(WriteFileBytes(QDir(Target()).filePath(QStringLiteral("two.txt")), "old two"));

    // With no options, a/one.txt and b/one.txt both land on one.txt and the first is kept. The
    // existing two.txt is not replaced by b/c/two.txt.
    ASSERT_TRUE(TUtils::ZipUnpack(zip, Target()));
    EXPECT_EQ(FolderEntries(Target()), (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
    EXPECT_EQ(ReadFileBytes(QDir(Target()).filePath(QStringLiteral("one.txt"))), QByteArray("new one"))
        << "the first of two entries of one name wins when nothing is overwritten";
    EXPECT_EQ(ReadFileBytes(QDir(Target()).filePath(QStringLiteral("two.txt"))), QByteArray("old two"));

    // The same archive unpacked again with ZipOverwrite: the later one.txt entry and the archive's
    // two.txt now replace the files on disk.
    ASSERT_TRUE(TUtils::ZipUnpack(zip, Target(), TUtils::ZipOverwrite));
    EXPECT_EQ(ReadFileBytes(QDir(Target()).filePath(QStringLiteral("one.txt"))), QByteArray("second one"))
        << "when overwriting, the later entry wins";
    EXPECT_EQ(ReadFileBytes(QDir(Target()).filePath(QStringLiteral("two.txt"))), QByteArray("new two"));
}

TEST_F(ZipUnpackTest, FreshenAndUpdateReplaceOnlyOlderFiles)
{
    const QString zip = Zip(QStringLiteral("ages.zip"));
    const struct
    {
        const char *what;
        TUtils::ZipExtractOptions options;
        QByteArray older, newer;
        bool absentWritten;
    } cases[] = {
        {"freshen: existing older files only", TUtils::ZipFreshen, "from zip", "kept", false},
        {"update: older files and missing ones", TUtils::ZipUpdate, "from zip", "kept", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is cleared so an absent.txt written by the update case cannot carry into
        // another case.
        QDir(Target()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Target()));
        const QDir target(Target());
        for (const auto &[name, time] : {std::pair(QStringLiteral("older.txt"), kEntryTime.addDays(-1)),
                                         std::pair(QStringLiteral("newer.txt"), kEntryTime.addDays(1))}) {
            QFile file(target.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept");
            // The data is flushed before the time is set, so no buffered write on close moves the
            // modification time again.
            ASSERT_TRUE(file.flush());
            ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        // Both modes replace older.txt, whose time is a day before the entry's, and keep
        // newer.txt, a day after. Only ZipUpdate also creates absent.txt.
        ASSERT_TRUE(TUtils::ZipUnpack(zip, Target(), c.options));
        EXPECT_EQ(ReadFileBytes(target.filePath(QStringLiteral("older.txt"))), c.older);
        EXPECT_EQ(ReadFileBytes(target.filePath(QStringLiteral("newer.txt"))), c.newer);
        EXPECT_EQ(QFileInfo::exists(target.filePath(QStringLiteral("absent.txt"))), c.absentWritten);
    }
}

TEST_F(ZipUnpackTest, MasksSelectFilesByNameOrByPathWithoutRegardToCase)
{
    const QString zip = Zip(QStringLiteral("masks.zip"));
    const struct
    {
        const char *masks;
        QStringList files;
    } cases[] = {
        {"*.*", {"README", "Setup.EXE", "doc/notes.txt", "lib/core.dll", "lib/notes.txt"}},
        {"", {"README", "Setup.EXE", "doc/notes.txt", "lib/core.dll", "lib/notes.txt"}},
        {"setup.exe, *.DLL", {"Setup.EXE", "lib/core.dll"}},
        {"lib/*.txt", {"lib/notes.txt"}},
        {"lib\\*", {"lib/core.dll", "lib/notes.txt"}},
        {"*.txt", {"doc/notes.txt", "lib/notes.txt"}},
        {"nothing.*", {}},
    };
    // Masks are comma-separated and ignore case. One with a "/" or "\\" matches the whole path,
    // one without matches the file name in any folder, and "" or "*.*" selects everything.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.masks);
        QDir(Target()).removeRecursively();
        ASSERT_TRUE(TUtils::ZipUnpack(zip, Target(), TUtils::ZipKeepFolderNames, QString::fromLatin1(c.masks)));
        QStringList found;
        // Only the root, doc and lib are searched, since masks.zip has no other folders.
        for (const QString &folder : {QString(), QStringLiteral("doc/"), QStringLiteral("lib/")}) {
            for (const QString &name : QDir(Target() + u'/' + folder).entryList(QDir::Files, QDir::Name))
                found.append(folder + name);
        }
        found.sort();
        EXPECT_EQ(found, c.files);
        QStringList folders;
        // The expected folders are the first path parts of the selected files. For example,
        // {"Setup.EXE", "lib/core.dll"} gives {"lib"}, so unpacking must not create doc for it.
        for (const QString &file : c.files) {
            if (file.contains(u'/') && !folders.contains(file.section(u'/', 0, 0)))
                folders.append(file.section(u'/', 0, 0));
        }
        EXPECT_EQ(QDir(Target()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), folders)
            << "only the folders of the files selected";
    }
}

TEST_F(ZipUnpackTest, AnArchiveWithAnEntryLeavingTheFolderIsRefusedAndWritesNothing)
{
    for (size_t i = 0; i < std::size(kHostileNames); ++i) {
        // Every hostile name is tried both with and without folder names, always with
        // ZipOverwrite, so refusal cannot come from an existing file being kept.
        for (const TUtils::ZipExtractOptions options : {0u, unsigned(TUtils::ZipKeepFolderNames)}) {
            SCOPED_TRACE(std::string(kHostileNames[i]) + (options ? " keeping folder names" : " dropping folder names"));
            QDir(Target()).removeRecursively();
            // Taken after target is removed, so target is not part of the snapshot.
            const QStringList before = FolderEntries(m_dir.path());
            EXPECT_FALSE(TUtils::ZipUnpack(Zip(QStringLiteral("hostile%1.zip").arg(i)), Target(),
                                           options | TUtils::ZipOverwrite));
            EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("evil.txt"))));
            EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil.txt")));
            // good.txt comes first in the archive, yet it must not exist: the whole archive is
            // refused before any file is written.
            EXPECT_FALSE(QFileInfo::exists(QDir(Target()).filePath(QStringLiteral("good.txt"))));
            QStringList after = FolderEntries(m_dir.path());
            // target may have been created before the refusal, so it is left out and the rest of
            // m_dir is compared.
            after.removeAll(QStringLiteral("target"));
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(ZipUnpackTest, LinksAreNeitherCreatedNorFollowed)
{
    const QString outside = Path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));

    // A link entry in the archive: refused, nothing written.
    EXPECT_FALSE(TUtils::ZipUnpack(Zip(QStringLiteral("link.zip")), Target(), TUtils::ZipKeepFolderNames));
    // link.zip holds a symlink entry pointing at "../outside". The whole archive is refused, so
    // good.txt is absent as well.
    EXPECT_FALSE(QFileInfo(QDir(Target()).filePath(QStringLiteral("escape"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(QDir(Target()).filePath(QStringLiteral("good.txt"))));

    // A link already in the target folder: an entry below it is not written through it,
    // nor is a file entry written over a link.
    ASSERT_TRUE(QDir().mkpath(Target()));
    // sub is a link to outside, so writing sub/evil.txt through it would put a file in outside.
    ASSERT_TRUE(QFile::link(outside, QDir(Target()).filePath(QStringLiteral("sub"))));
    // victim.txt is a link to a file outside that does not yet exist. Writing over the link would
    // create outside/victim.txt.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), QDir(Target()).filePath(QStringLiteral("victim.txt"))));
    EXPECT_FALSE(TUtils::ZipUnpack(Zip(QStringLiteral("through-link.zip")), Target(),
                                   TUtils::ZipKeepFolderNames | TUtils::ZipOverwrite));
    EXPECT_FALSE(TUtils::ZipUnpack(Zip(QStringLiteral("over-link.zip")), Target(), TUtils::ZipOverwrite));
    // Neither unpack may have written into outside.
    EXPECT_EQ(FolderEntries(outside), QStringList());
}

TEST_F(ZipUnpackTest, DamagedArchivesAndWriteFailuresAnswerFalseAndLeaveNoPartialFile)
{
    const QByteArray data = Content("stored data ", 20000);
    const QByteArray stored = ReadFileBytes(Zip(QStringLiteral("stored.zip")));
    // The first 64 bytes of the stored data locate it within the archive file. ASSERT_GT also
    // rules out the -1 of a miss.
    const qsizetype at = stored.indexOf(data.left(64));
    ASSERT_GT(at, 0);
    QByteArray crcBroken = stored;
    // Flipping one byte 1000 bytes into the stored data leaves the archive readable but the
    // entry's CRC wrong.
    crcBroken[at + 1000] = char(crcBroken[at + 1000] ^ 0x55);
    QByteArray deflated = ReadFileBytes(Zip(QStringLiteral("deflated.zip")));
    // indexOf finds the name in the local header, which precedes the central directory. Skipping
    // its 8 bytes lands at the start of that entry's compressed data.
    const qsizetype dataStart = deflated.indexOf("data.bin") + 8;
    deflated[dataStart + 200] = char(deflated[dataStart + 200] ^ 0x5A);

    const struct
    {
        const char *what;
        QByteArray archive;
    } cases[] = {
        {"a CRC error in stored data", crcBroken},
        {"damaged deflated data", deflated},
        {"not an archive", QByteArray("this is no zip file at all")},
        {"a truncated archive", stored.left(stored.size() / 2)},
        {"an empty file", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Target()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Target()));
        // Every failure must leave this earlier data.bin unchanged and leave no other file beside
        // it.
        ASSERT_TRUE(WriteFileBytes(QDir(Target()).filePath(QStringLiteral("data.bin")), "previous"));
        const QString zip = Path(QStringLiteral("damaged.zip"));
        ASSERT_TRUE(WriteFileBytes(zip, c.archive));
        EXPECT_FALSE(TUtils::ZipUnpack(zip, Target(), TUtils::ZipOverwrite));
        EXPECT_EQ(ReadFileBytes(QDir(Target()).filePath(QStringLiteral("data.bin"))), QByteArray("previous"));
        EXPECT_EQ(FolderEntries(Target()), QStringList{QStringLiteral("data.bin")});
    }

    // A file that cannot be written: a folder stands where it should go.
    QDir(Target()).removeRecursively();
    // A folder named data.bin makes the file's write fail, and the folder must still be there
    // afterwards.
    ASSERT_TRUE(QDir().mkpath(Target() + QStringLiteral("/data.bin")));
    EXPECT_FALSE(TUtils::ZipUnpack(Zip(QStringLiteral("stored.zip")), Target(), TUtils::ZipOverwrite));
    EXPECT_TRUE(QFileInfo(Target() + QStringLiteral("/data.bin")).isDir());
}

TEST_F(ZipUnpackTest, ALargerArchiveSpreadOverWorkersComesOutWhole)
{
    // Twelve entries of 800000 bytes each add up to more than one worker gets, and every file is
    // then compared byte for byte.
    ASSERT_TRUE(TUtils::ZipUnpack(Zip(QStringLiteral("many.zip")), Target(), TUtils::ZipKeepFolderNames));
    for (const Entry &e : ManyFiles())
        EXPECT_EQ(ReadFileBytes(QDir(Target()).filePath(e.name)), e.data) << e.name.toStdString();
}

// An archive of empty deflated entries ("huge0.bin", "huge1.bin", ...) that say they
// unpack to the given sizes (zip64 sizes), however far beyond any disk: the sizes are
// what the archive declares, not what its data holds.
QByteArray ArchiveDeclaring(const QList<quint64> &declaredSizes)
{
    const QByteArray data("\x03\x00", 2); // an empty deflate stream
    QByteArray out;
    // Values are written little-endian, low byte first. u16(0x0102) appends 0x02 then 0x01, and
    // u32 and u64 write their low half first.
    const auto u16 = [&out](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto u32 = [&u16](quint32 v) { u16(quint16(v & 0xffff)); u16(quint16(v >> 16)); };
    const auto u64 = [&u32](quint64 v) { u32(quint32(v & 0xffffffffu)); u32(quint32(v >> 32)); };
    // A 16-byte extra block holding the declared size, then the real data size, which is 2.
    const auto zip64Sizes = [&](quint64 declared) { u16(0x0001); u16(16); u64(declared); u64(quint64(data.size())); };
    const auto nameOf = [](qsizetype i) { return QByteArray("huge") + QByteArray::number(i) + ".bin"; };
    QList<quint32> offsets;
    for (qsizetype i = 0; i < declaredSizes.size(); ++i) {
        const QByteArray name = nameOf(i);
        // Remembered so that each central record written below can point back to its entry's local
        // record.
        offsets.append(quint32(out.size()));
        u32(0x04034b50); u16(45); u16(0); u16(8); u16(0); u16(0x5021);
        // CRC 0 is the CRC of no bytes. The 32-bit size fields are all ones, and the sizes
        // themselves sit in the extra block.
        u32(0); u32(0xffffffffu); u32(0xffffffffu); u16(quint16(name.size())); u16(20);
        out += name;
        zip64Sizes(declaredSizes[i]);
        out += data;
    }
    // The central records begin where the last local record ends. Their start and length go into
    // the final record.
    const quint32 central = quint32(out.size());
    for (qsizetype i = 0; i < declaredSizes.size(); ++i) {
        const QByteArray name = nameOf(i);
        u32(0x02014b50); u16(0x031e); u16(45); u16(0); u16(8); u16(0); u16(0x5021);
        u32(0); u32(0xffffffffu); u32(0xffffffffu); u16(quint16(name.size())); u16(20); u16(0);
        u16(0); u16(0); u32(0100644u << 16); u32(offsets[i]);
        out += name;
        zip64Sizes(declaredSizes[i]);
    }
    const quint32 centralSize = quint32(out.size()) - central;
    const quint16 count = quint16(declaredSizes.size());
    // The final record gives the entry count twice, the size of the central records and their
    // start. The counts are truncated to 16 bits, which is enough for the few entries used here.
    u32(0x06054b50); u16(0); u16(0); u16(count); u16(count); u32(centralSize); u32(central); u16(0);
    return out;
}

QByteArray ArchiveDeclaringAHugeEntry()
{
    // 1 << 62 is 4611686018427387904, the figure the cause must quote.
    return ArchiveDeclaring({quint64(1) << 62});
}

TEST_F(ZipUnpackTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeItsFirstByte)
{
    const QString zip = Path(QStringLiteral("huge.zip"));
    ASSERT_TRUE(WriteFileBytes(zip, ArchiveDeclaringAHugeEntry()));
    ASSERT_TRUE(QDir().mkpath(Target()));
    int error = 0;
    QString cause;
    EXPECT_FALSE(TUtils::ZipUnpack(zip, Target(), TUtils::ZipKeepFolderNames, QString(), QString(), &error, &cause));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(cause.contains(QStringLiteral("unpacks to 4611686018427387904 bytes"))) << cause.toStdString();
    EXPECT_TRUE(cause.contains(QStringLiteral("bytes free"))) << cause.toStdString();
    // The target stays empty because the size check runs before any entry is unpacked.
    EXPECT_TRUE(FolderEntries(Target()).isEmpty()) << FolderEntries(Target()).join(u' ').toStdString();
}

// Entries whose declared sizes add up past 2^64 would wrap to a small sum: they fit on
// no disk, and nothing is written.
TEST_F(ZipUnpackTest, DeclaredSizesThatOverflowInSumAreRefused)
{
    const QString zip = Path(QStringLiteral("wrapping.zip"));
    // 2^63 + 2^63 wraps to 0 in 64 bits, and adding 16 gives 16, a sum any disk could hold. The
    // cause quotes 2^64 − 1 instead.
    ASSERT_TRUE(WriteFileBytes(zip, ArchiveDeclaring({quint64(1) << 63, quint64(1) << 63, 16})));
    ASSERT_TRUE(QDir().mkpath(Target()));
    int error = 0;
    QString cause;
    EXPECT_FALSE(TUtils::ZipUnpack(zip, Target(), 0, QString(), QString(), &error, &cause));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(cause.contains(QStringLiteral("declare more than 18446744073709551615 bytes"))) << cause.toStdString();
    EXPECT_TRUE(FolderEntries(Target()).isEmpty()) << FolderEntries(Target()).join(u' ').toStdString();
}

// A deflated entry of zeros whose headers say it unpacks to `declared` bytes while its
// data inflates to `inflated` bytes: the package that lies about its size.
const char *const kMakeLyingZip = R"(
import struct, sys, zipfile
path, declared, inflated = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('zeros.bin', date_time=(2020, 1, 2, 3, 4, 6)), bytes(inflated), zipfile.ZIP_DEFLATED)
data = bytearray(open(path, 'rb').read())
struct.pack_into('<I', data, 22, declared)
central = data.rfind(b'PK\x01\x02')
struct.pack_into('<I', data, central + 24, declared)
open(path, 'wb').write(bytes(data))
)";

// Runs kMakeLyingZip, which zips `inflated` zero bytes and then overwrites one 32-bit size field
// in the local header and one in the central record with `declared`. It waits up to 120 seconds
// and succeeds only on a normal exit with code 0.
bool MakeLyingZip(const QString &path, qint64 declared, qint64 inflated)
{
    QProcess python;
    python.start(testsupport::PythonPath(), {QStringLiteral("-c"), QString::fromLatin1(kMakeLyingZip), path,
                                             QString::number(declared), QString::number(inflated)});
    return python.waitForFinished(120000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// Unpacks zip into target, which must fail because zeros.bin inflates past the
// declared bytes, and leave nothing in target.
void ExpectStoppedAtDeclaredSize(const QString &zip, const QString &target, qint64 declared)
{
    // Cleared and recreated, so the empty-folder check at the end sees only what this unpack left.
    QDir(target).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(target));
    int error = 0;
    QString cause;
    EXPECT_FALSE(TUtils::ZipUnpack(zip, target, 0, QString(), QString(), &error, &cause));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(cause.contains(QStringLiteral("entry zeros.bin inflates past the %1 bytes it declares").arg(declared)))
        << cause.toStdString();
    EXPECT_TRUE(FolderEntries(target).isEmpty()) << FolderEntries(target).join(u' ').toStdString();
}

// Each entry stops as soon as it inflates past its declared size: nothing of it stays
// and the cause names the entry.
TEST_F(ZipUnpackTest, AnEntryInflatingPastItsDeclaredSizeStopsThereAndLeavesNothing)
{
    const struct
    {
        const char *what;
        qint64 declared;
        qint64 inflated;
    } cases[] = {
        {"1,000 bytes declared, 4 MiB inflated", 1000, 4 << 20},
        {"one byte less declared than inflated", (4 << 20) - 1, 4 << 20},
        {"nothing declared, 1 MiB inflated", 0, 1 << 20},
    };
    const QString zip = Path(QStringLiteral("zeros.zip"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeLyingZip(zip, c.declared, c.inflated));
        ExpectStoppedAtDeclaredSize(zip, Target(), c.declared);
    }
    // The honest entry of the same data still unpacks whole.
    ASSERT_TRUE(MakeLyingZip(zip, 4 << 20, 4 << 20));
    QDir(Target()).removeRecursively();
    EXPECT_TRUE(TUtils::ZipUnpack(zip, Target()));
    EXPECT_EQ(ReadFileBytes(QDir(Target()).filePath(QStringLiteral("zeros.bin"))), QByteArray(4 << 20, '\0'));
}

// An entry whose data ends before the size its headers declare is a damaged archive,
// reported as one (not as a failed write, which would send a caller after the disk),
// and leaves nothing.
TEST_F(ZipUnpackTest, AnEntryShorterThanItsHeaderSaysIsReportedAsDamaged)
{
    const QString zip = Path(QStringLiteral("short.zip"));
    // Declares 1048592 bytes, 16 more than the 1048576 the data inflates to, so the data ends 16
    // bytes early.
    ASSERT_TRUE(MakeLyingZip(zip, (1 << 20) + 16, 1 << 20));
    ASSERT_TRUE(QDir().mkpath(Target()));
    int error = 0;
    QString cause;
    EXPECT_FALSE(TUtils::ZipUnpack(zip, Target(), 0, QString(), QString(), &error, &cause));
    // ZIP_ER_INCONS is libzip's code for an inconsistent archive, not a write error.
    EXPECT_EQ(error, ZIP_ER_INCONS);
    EXPECT_TRUE(cause.contains(QStringLiteral("zeros.bin is shorter than its header says"))) << cause.toStdString();
    EXPECT_TRUE(FolderEntries(Target()).isEmpty()) << FolderEntries(Target()).join(u' ').toStdString();
}

// On a 64 MiB disk of its own, a package declaring 1,000 bytes that inflates to 96 MiB
// would fill it: it stops at its declared size and the disk keeps its space.
TEST_F(ZipUnpackTest, ALyingPackageNeverFillsTheDisk)
{
    // A 64 MiB disk of the test's own. The test is skipped, with the reason, where one cannot be
    // mounted.
    testsupport::SmallDisk disk(64 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const QString zip = Path(QStringLiteral("zeros.zip"));
    // 96 MiB of inflated data would not fit on the 64 MiB disk.
    ASSERT_TRUE(MakeLyingZip(zip, 1000, 96 << 20));
    const QString target = disk.FilePath(QStringLiteral("setup"));
    ASSERT_TRUE(QDir().mkpath(target));
    const qint64 freeBefore = disk.FreeBytes();
    ExpectStoppedAtDeclaredSize(zip, target, 1000);
    // Equal free space means even the bytes written before the stop were removed.
    EXPECT_EQ(disk.FreeBytes(), freeBefore) << "the disk keeps its space";
}

} // namespace
