// The folder record and the whole-text-file helpers of TUtils.
#include "HelperOyUtils.h"
#include "FileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

namespace {

using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

/// The file key's bytes, as enciphering zero bytes reveals them.
QByteArray FileKeyBytes(qsizetype count)
{
    // This works because enciphering adds the key byte by byte, so 0 plus key[i] is key[i]. The
    // buffer is changed in place.
    QByteArray zeros(count, '\0');
    TUtils::CipherBytes(zeros, true);
    return zeros;
}

// Each test gets a fresh temporary folder, and Entries lists its contents for checks that nothing
// extra was left.
class HelperOyFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QStringList Entries() const { return FolderEntries(m_dir.path()); }

    QTemporaryDir m_dir;
};

// --- StrToFile and FileToStr --------------------------------------------------------

struct TextCase
{
    // Label shown by SCOPED_TRACE when the case fails.
    const char *what;
    QString value;
    QByteArray bytes;   // the file StrToFile writes
    QString readBack;   // what FileToStr answers for it
};

TEST_F(HelperOyFilesTest, StrToFileWritesLinesInUtf8WithMarkAndFileToStrReadsThemBack)
{
    // The rows show the rules. Every line ends in CR LF, the last included. LF and a lone CR
    // become CR LF, while an existing CR LF is kept. The file starts with the UTF-8 mark. Empty
    // text writes only the mark and reads back empty, not as a single line break.
    const TextCase cases[] = {
        {"LF between lines", QStringLiteral("a\nb"), "\xEF\xBB\xBF" "a\r\nb\r\n", QStringLiteral("a\r\nb\r\n")},
        {"empty text: the mark only", QString(), "\xEF\xBB\xBF", QString()},
        {"CR LF kept, lone CR becomes CR LF", QStringLiteral("a\r\nb\r"), "\xEF\xBB\xBF" "a\r\nb\r\n", QStringLiteral("a\r\nb\r\n")},
        {"CR then CR LF is two breaks", QStringLiteral("x\r\r\ny"), "\xEF\xBB\xBF" "x\r\n\r\ny\r\n", QStringLiteral("x\r\n\r\ny\r\n")},
        {"a final break is not doubled", QStringLiteral("a\n"), "\xEF\xBB\xBF" "a\r\n", QStringLiteral("a\r\n")},
        {"non-ASCII as UTF-8", QStringLiteral("A\u011f"), "\xEF\xBB\xBF" "A\xC4\x9F\r\n", QStringLiteral("A\u011f\r\n")},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Path(QStringLiteral("text.txt"));
        // false writes the plain bytes without the file cipher, and every case overwrites the same
        // file.
        TUtils::StrToFile(file, c.value, false);
        EXPECT_EQ(ReadFileBytes(file), c.bytes);
        // FileToStr answers the normalised text, not the value that was written, so a\nb reads
        // back as a\r\nb\r\n.
        EXPECT_EQ(TUtils::FileToStr(file, false), c.readBack);
    }
}

TEST_F(HelperOyFilesTest, FileToStrSkipsTheMarkAndEndsEveryLineWithCrLf)
{
    // A file without a final break still gains one on reading, a blank line stays a blank CR LF
    // line, and an empty file stays empty.
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"no mark, LF lines, no final break", "a\nb", QStringLiteral("a\r\nb\r\n")},
        {"mark skipped", "\xEF\xBB\xBF" "a", QStringLiteral("a\r\n")},
        {"empty file", "", QString()},
        {"blank line kept", "a\n\nb\n", QStringLiteral("a\r\n\r\nb\r\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Path(QStringLiteral("in.txt"));
        ASSERT_TRUE(WriteFileBytes(file, c.bytes));
        EXPECT_EQ(TUtils::FileToStr(file), c.text);
        // For a readable file, ReadFileText gives the same text as FileToStr, wrapped in an
        // optional.
        const std::optional<QString> read = TUtils::ReadFileText(file);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.text);
    }
}

TEST_F(HelperOyFilesTest, AMissingOrUnreadableFileReadsAsEmptyTextButAsNoValueForReadFileText)
{
    // FileToStr cannot tell a missing file from an empty one, but ReadFileText can, by answering
    // no value.
    EXPECT_EQ(TUtils::FileToStr(Path(QStringLiteral("missing.txt"))), QString());
    EXPECT_FALSE(TUtils::ReadFileText(Path(QStringLiteral("missing.txt"))).has_value());
    // A folder cannot be read as a file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    EXPECT_EQ(TUtils::FileToStr(Path(QStringLiteral("folder"))), QString());
    EXPECT_FALSE(TUtils::ReadFileText(Path(QStringLiteral("folder"))).has_value());
}

// A record file (a package record, a resume record) is read up to its bound and no
// further: one byte past it, or a sparse file of GBs, is unreadable, unread, and told in
// Error.Log; one at the bound still reads.
TEST_F(HelperOyFilesTest, ARecordPastItsBoundIsUnreadableAndToldInTheErrorLog)
{
    // The process-wide folder record is pointed into the temporary folder so Error.Log is written
    // there, and it is restored at the end.
    const QString previousExe = TUtils::Folder()->ExeFileName();
    TUtils::Folder()->SetExePath(Path(QStringLiteral("app/ninstl")));
    // Error.Log is found relative to the executable's folder, so its path follows SetExePath.
    const QString errorLog = TUtils::Folder()->ExeFolder() + QStringLiteral("Settings/Ini/Error.Log");
    const QByteArray record = R"({"URL":"http://example.org/a.zip","Version":"s26.01.01","Complete":true})";
    // The first two rows bracket the bound: exactly kMaxRecordBytes reads, while one byte more
    // does not. The sparse row, 4 << 30 bytes, must be refused like the one-byte-over row.
    const struct
    {
        const char *what;
        qint64 size;
        bool sparse;
        bool readable;
    } cases[] = {
        {"a record padded to the bound", TUtils::kMaxRecordBytes, false, true},
        {"a record padded one byte past the bound", TUtils::kMaxRecordBytes + 1, false, false},
        {"a sparse record of 4 GiB", qint64(4) << 30, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The log is removed first so that each case sees only its own message.
        QFile::remove(errorLog);
        const QString file = Path(QStringLiteral("a.zip.pkginfo"));
        ASSERT_TRUE(WriteFileBytes(file, record));
        // GrowFile extends the file to c.size bytes, and the readable case is compared after
        // trimmed(), so padding at the ends is ignored.
        ASSERT_TRUE(testsupport::GrowFile(file, c.size, c.sparse));
        const std::optional<QString> text = TUtils::ReadRecordText(file);
        EXPECT_EQ(text.has_value(), c.readable);
        if (text)
            EXPECT_EQ(text->trimmed(), QString::fromLatin1(record));
        const QString log = QString::fromUtf8(ReadFileBytes(errorLog));
        // The message names the file in quotes and the bound in bytes. It must appear for exactly
        // the refused cases.
        EXPECT_EQ(log.contains(QStringLiteral("\"%1\" is larger than %2 bytes").arg(file).arg(TUtils::kMaxRecordBytes)),
                  !c.readable)
            << log.toStdString();
        // Reading or refusing must leave the file's size at c.size.
        EXPECT_EQ(QFileInfo(file).size(), c.size);
    }
    // Restores the shared record so that later tests, such as the process-record test, see the
    // real executable path.
    TUtils::Folder()->SetExePath(previousExe);
}

// Only regular files are read, links to them included. A device, a pipe without a
// writer, a folder or a link to any of them is unreadable at once: nothing waits for a
// writer, nothing reads a device without end.
TEST_F(HelperOyFilesTest, OnlyARegularFileIsReadAndNothingElseIsWaitedFor)
{
    const QString regular = Path(QStringLiteral("regular.json"));
    ASSERT_TRUE(WriteFileBytes(regular, "{}"));
    const QString fifo = Path(QStringLiteral("fifo.json"));
    // Creates a named pipe that has no writer. Opening it for reading in the usual way would
    // block, which must not happen here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.json")));
    const struct
    {
        const char *what;
        QString target; // what the name is, or what a link by that name points to
        bool link;
        bool readable;
    } cases[] = {
        {"a regular file", regular, false, true},
        {"a link to a regular file", regular, true, true},
        {"a pipe without a writer", fifo, false, false},
        {"a link to a pipe", fifo, true, false},
        {"a link to /dev/zero", QStringLiteral("/dev/zero"), true, false},
        {"a link to /dev/null", QStringLiteral("/dev/null"), true, false},
        {"a folder", Path(QStringLiteral("folder.json")), false, false},
        {"a link to a folder", Path(QStringLiteral("folder.json")), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString name = c.target;
        if (c.link) {
            // Every link case reuses one name, so any earlier link is removed first and the new
            // one can be created.
            name = Path(QStringLiteral("link.json"));
            QFile::remove(name);
            ASSERT_TRUE(QFile::link(c.target, name));
        }
        const std::optional<QString> text = TUtils::ReadFileText(name);
        EXPECT_EQ(text.has_value(), c.readable);
        if (c.readable)
            EXPECT_EQ(*text, QStringLiteral("{}\r\n"));
        // Each readable target holds {}, so FileToStr gives empty text exactly when ReadFileText
        // gives no value.
        EXPECT_EQ(TUtils::FileToStr(name).isEmpty(), !c.readable);
    }
}

// Bytes that are not UTF-8 are replaced in the text, unless the caller requires UTF-8:
// then the file is unreadable.
TEST_F(HelperOyFilesTest, TextThatIsNotUtf8IsUnreadableWhenUtf8IsRequired)
{
    // The last three rows are invalid UTF-8 in three ways: a single-byte code page character, a
    // sequence cut short at the end, and an encoded surrogate.
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"ASCII", "{\"a\":1}", true},
        {"UTF-8 with mark", "\xEF\xBB\xBF{\"\xC5\x9E\":1}", true},
        {"Windows-1254 S with cedilla", "\xEF\xBB\xBF{\"\xDE\":1}", false},
        {"a cut UTF-8 sequence at the end", "{}\xC5", false},
        {"an encoded surrogate", "{\"\xED\xA0\x80\":1}", false},
    };
    const QString file = Path(QStringLiteral("text.json"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(file, c.bytes));
        // With true as the third argument, the file must be valid UTF-8 or there is no value.
        EXPECT_EQ(TUtils::ReadFileText(file, false, true).has_value(), c.utf8);
        const std::optional<QString> lenient = TUtils::ReadFileText(file);
        ASSERT_TRUE(lenient.has_value());
        // Without that requirement the text is still returned, with bad sequences replaced by
        // U+FFFD, so that character shows whether anything was replaced.
        EXPECT_EQ(lenient->contains(QChar::ReplacementCharacter), !c.utf8);
    }
}

TEST_F(HelperOyFilesTest, StrToFileCreatesMissingFoldersAndReplacesAtomically)
{
    const QString file = Path(QStringLiteral("one/two/three.txt"));
    // The call itself creates the missing folders one and two.
    TUtils::StrToFile(file, QStringLiteral("first"));
    EXPECT_EQ(TUtils::FileToStr(file), QStringLiteral("first\r\n"));

    // The second write replaces the content instead of appending to it.
    TUtils::StrToFile(file, QStringLiteral("second"));
    EXPECT_EQ(TUtils::FileToStr(file), QStringLiteral("second\r\n"));
    // Nothing but the file remains beside it: no temporary file is left behind.
    EXPECT_EQ(FolderEntries(Path(QStringLiteral("one/two"))), QStringList{QStringLiteral("three.txt")});
}

TEST_F(HelperOyFilesTest, StrToFileRefusesANameWithoutFolderAndAFolderThatCannotBeMade)
{
    // A bare relative name has no folder part, so it is refused with runtime_error and nothing is
    // written in the working folder.
    EXPECT_THROW(TUtils::StrToFile(QStringLiteral("bare-name.txt"), QStringLiteral("x")), std::runtime_error);
    EXPECT_FALSE(QFile::exists(QStringLiteral("bare-name.txt")));

    // A file where a folder should be: the folder cannot be created, even by root.
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("plain")), "x"));
    EXPECT_THROW(TUtils::StrToFile(Path(QStringLiteral("plain/sub/f.txt")), QStringLiteral("x")), std::runtime_error);
    // After the refusal the temporary folder holds only the blocking file, with no sub-folder or
    // temporary file made.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("plain")});
}

// --- the file cipher -------------------------------------------------------------------

TEST_F(HelperOyFilesTest, CipherBytesAddsTheKeyByteWiseAndSubtractsItBack)
{
    // 64 key bytes cover the positions 0 and 5 compared below.
    const QByteArray key = FileKeyBytes(64);
    ASSERT_NE(key, QByteArray(64, '\0')) << "the file key is not empty";

    QByteArray data;
    // data[i] is i * 37 truncated to a byte, so neighbouring positions hold different values.
    for (int i = 0; i < 300; ++i)
        data += char(i * 37);
    QByteArray enciphered = data;
    TUtils::CipherBytes(enciphered, true);
    EXPECT_NE(enciphered, data);
    // Each byte is the data byte plus the key byte modulo 256, and the uchar casts make the sum
    // wrap, for example 0xF0 + 0x20 gives 0x10.
    EXPECT_EQ(uchar(enciphered[0]), uchar(uchar(data[0]) + uchar(key[0])));
    EXPECT_EQ(uchar(enciphered[5]), uchar(uchar(data[5]) + uchar(key[5])));
    // false subtracts the same key, which restores the original bytes exactly.
    TUtils::CipherBytes(enciphered, false);
    EXPECT_EQ(enciphered, data);
}

TEST_F(HelperOyFilesTest, AnEncipheredFileIsThePlainFormEncipheredAsAWhole)
{
    const QString file = Path(QStringLiteral("secret.txt"));
    // true enciphers the whole file, the mark included, after the plain form is built.
    TUtils::StrToFile(file, QStringLiteral("a\nb"), true);
    QByteArray bytes = ReadFileBytes(file);
    ASSERT_FALSE(bytes.isEmpty());
    // The first stored byte is the mark's first byte, 0xEF, plus key byte 0, so the mark is
    // enciphered as well.
    EXPECT_EQ(uchar(bytes[0]), uchar(0xEF + uchar(FileKeyBytes(1)[0])));

    TUtils::CipherBytes(bytes, false);
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF" "a\r\nb\r\n"));
    // FileToStr with true deciphers the bytes before decoding them.
    EXPECT_EQ(TUtils::FileToStr(file, true), QStringLiteral("a\r\nb\r\n"));
}

// --- the folder record --------------------------------------------------------------

TEST(FolderRecordTest, FoldersOfAGivenExecutablePath)
{
    // Get's index order is 0 for the executable's folder and 1 for its parent, then CommonData,
    // Utils, Utils/Voices and Setup under the parent. Every path ends with a slash, and at the
    // root both folder and parent are /.
    const struct
    {
        const char *exe;
        const char *folders[6];
    } cases[] = {
        {"/A/B/setup", {"/A/B/", "/A/", "/A/CommonData/", "/A/Utils/", "/A/Utils/Voices/", "/A/Setup/"}},
        {"/opt/nuvato/bin/ninstl", {"/opt/nuvato/bin/", "/opt/nuvato/", "/opt/nuvato/CommonData/", "/opt/nuvato/Utils/",
                                    "/opt/nuvato/Utils/Voices/", "/opt/nuvato/Setup/"}},
        {"/ninstl", {"/", "/", "/CommonData/", "/Utils/", "/Utils/Voices/", "/Setup/"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exe);
        TRecFolder folder;
        folder.SetExePath(QString::fromLatin1(c.exe));
        EXPECT_EQ(folder.ExeFileName(), QString::fromLatin1(c.exe));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(folder.Get(i), QString::fromLatin1(c.folders[i])) << "index " << i;
        EXPECT_EQ(folder.ExeFolder(), folder.Get(0));
        EXPECT_EQ(folder.ParentFolder(), folder.Get(1));
        EXPECT_EQ(folder.CommonDataFolder(), folder.Get(2));
        EXPECT_EQ(folder.UtilsFolder(), folder.Get(3));
        EXPECT_EQ(folder.VoicesFolder(), folder.Get(4));
        EXPECT_EQ(folder.SetupFolder(), folder.Get(5));
        // Indexes outside 0 to 5 answer an empty string.
        EXPECT_EQ(folder.Get(6), QString());
        EXPECT_EQ(folder.Get(-1), QString());
    }
}

// One common-data folder, however a copied tree spells it.
TEST(FolderRecordTest, CommonDataIsTheFolderThatExistsInAnyCase)
{
    // With no such folder the usual CommonData spelling is the answer. An existing folder in
    // another case is used as it is spelled, and when both exist the usual spelling wins. A plain
    // file named COMMONDATA is ignored.
    const struct
    {
        const char *what;
        QStringList folders;
        QString file;
        const char *expected;
    } cases[] = {
        {"none yet", {}, {}, "CommonData"},
        {"upper case from Windows", {QStringLiteral("COMMONDATA")}, {}, "COMMONDATA"},
        {"lower case", {QStringLiteral("commondata")}, {}, "commondata"},
        {"the usual spelling first", {QStringLiteral("COMMONDATA"), QStringLiteral("CommonData")}, {}, "CommonData"},
        {"a file of that name is no folder", {}, QStringLiteral("COMMONDATA"), "CommonData"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The executable sits in app, so its parent, the temporary folder, is where the
        // common-data folder is looked for.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("app")));
        for (const QString &name : c.folders)
            ASSERT_TRUE(QDir(dir.path()).mkdir(name));
        if (!c.file.isEmpty())
            ASSERT_TRUE(WriteFileBytes(dir.filePath(c.file), "x"));
        TRecFolder folder;
        folder.SetExePath(dir.filePath(QStringLiteral("app/ninstl")));
        // The expected value is the parent path, then the chosen name, then a trailing slash.
        EXPECT_EQ(folder.CommonDataFolder(), dir.path() + u'/' + QLatin1String(c.expected) + u'/');
    }
}

TEST(FolderRecordTest, TheProcessRecordComesFromTheRunningExecutable)
{
    // No application object exists here, so the record reads /proc/self/exe.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    ASSERT_FALSE(exe.isEmpty());
    // Folder() answers the same object on every call, the one process-wide record.
    TRecFolder *folder = TUtils::Folder();
    EXPECT_EQ(folder, TUtils::Folder());
    EXPECT_EQ(folder->ExeFileName(), exe);
    EXPECT_EQ(folder->ExeFolder(), QFileInfo(exe).absolutePath() + u'/');
    // For the parent only the trailing slash is checked, since its exact path depends on where the
    // test binary runs.
    EXPECT_TRUE(folder->ParentFolder().endsWith(u'/'));
}

} // namespace
