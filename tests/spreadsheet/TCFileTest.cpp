/*
 * Tests the compound-file writer and reader. Each round trip builds a fixed tree of storages and
 * streams from kSample with seeded random contents, writes it to disk or memory, reopens it, and
 * compares a listing of paths and content hashes with one derived from the same table. When
 * external readers are installed, they cross-check that others read our files and that we read
 * theirs; otherwise those tests skip. Other tests cover the error codes for opening, creating,
 * naming and committing, file locking, stream positions, reads and writes, assigned bytes, and
 * replacing an old file only once a save completes. BuildSample, ExpectedSample and the gsf test
 * must walk kSample in the same order with seeds starting at 1, or the stream contents no longer
 * match.
 */
#include "CFileTestSupport.h"

#include "TCFile.h"
#include "XLSError.h"
#include "XLSStrings.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace cfiletest;

namespace {

// One entry of the sample tree: where a stream (or empty storage) lives and how many seeded random
// bytes it holds.
struct SampleStream
{
    const char *path; // UTF-8, "/" between storages; a trailing "/" names an empty storage
    // Byte count of the stream; 0 makes a stream that exists but holds nothing.
    qsizetype size;
};

// Sizes around the borders of mini sectors, sectors and the mini-stream cut-off,
// names of many lengths and cases, nested and empty storages.
const SampleStream kSample[] = {
    {"Workbook", 20000},       {"\x05SummaryInformation", 300}, {"Empty", 0},
    {"One", 1},                {"Mini63", 63},                  {"Mini64", 64},
    {"Mini65", 65},            {"Below4096", 4095},             {"At4096", 4096},
    {"Above4096", 4097},       {"Big", 100000},                 {"zeta", 10},
    {"Alpha", 700},            {"alpha2", 512},                 {"\xC3\x87\xC4\x9E\xC4\xB0\xC5\x9F\xC4\xB1", 33},
    {"Sub/a", 5},              {"Sub/B", 5000},                 {"Sub/Deep/leaf", 70},
    {"Sub/Deep/Deeper/x", 1},  {"EmptyStorage/", 0},            {"abcdefghijklmnopqrstuvwxyz01234", 40},
};

// Walks parts from the given storage, reusing a child that FindItem already knows (matching
// ignores case) and creating any missing storage, so "Sub/a" and "Sub/B" share one "Sub". An empty
// list answers the starting storage itself.
TCFileStorage *StorageFor(TCFileStorage *root, const QStringList &parts)
{
    TCFileStorage *storage = root;
    for (const QString &part : parts) {
        TCFileItem *found = storage->FindItem(WideToAnsi(part));
        // The cast relies on kSample never naming a stream and a storage alike on the same path.
        storage = found ? static_cast<TCFileStorage *>(found) : storage->AddNewStorage(WideToAnsi(part));
    }
    return storage;
}

// Creates every kSample entry in table order; see ExpectedSample for the matching listing.
void BuildSample(TCFile &file)
{
    // The seed advances only for entries that make a stream, so the n-th stream always gets seed
    // n.
    quint32 seed = 1;
    for (const SampleStream &s : kSample) {
        // "Sub/Deep/leaf" splits into storages Sub, Deep and leaf "leaf"; "EmptyStorage/" splits
        // into "EmptyStorage" and an empty leaf; "Workbook" leaves no storages, so it goes into
        // the root.
        QStringList parts = QString::fromUtf8(s.path).split(u'/');
        const QString leaf = parts.takeLast();
        TCFileStorage *storage = StorageFor(file.Root(), parts);
        // An empty leaf means the entry only asked for its storages, which StorageFor has already
        // made.
        if (leaf.isEmpty())
            continue;
        TCFileStream *stream = storage->AddNewStream(WideToAnsi(leaf));
        // RandomBytes with the same size and seed gives the same bytes, which ExpectedSample
        // relies on.
        const QByteArray bytes = RandomBytes(s.size, seed++);
        // Written in uneven pieces, as a record writer does.
        for (qsizetype at = 0; at < bytes.size(); at += 777)
            ASSERT_TRUE(stream->WriteBytes(bytes.constData() + at, std::min<qsizetype>(777, bytes.size() - at)));
    }
}

// Builds the listing the sample must produce: every storage path and, for each stream path, the
// hash of its expected bytes.
Listing ExpectedSample()
{
    Listing l;
    quint32 seed = 1;
    for (const SampleStream &s : kSample) {
        QStringList parts = QString::fromUtf8(s.path).split(u'/');
        const QString leaf = parts.takeLast();
        // Inserts each prefix of the storage path, so "Sub/Deep/Deeper/x" yields Sub, Sub/Deep and
        // Sub/Deep/Deeper; the root itself is never listed.
        for (qsizetype i = 1; i <= parts.size(); ++i)
            l.storages.insert(parts.mid(0, i).join(u'/'));
        // Same seed rule as BuildSample: only stream entries consume a seed.
        if (!leaf.isEmpty())
            l.streams[QString::fromUtf8(s.path)] = Sha256Hex(RandomBytes(s.size, seed++));
    }
    return l;
}

// Compares the storage paths as a whole, then checks stream counts before looking up each expected
// path, so a failure names the missing or differing stream.
void ExpectSameListing(const Listing &actual, const Listing &expected)
{
    EXPECT_EQ(actual.storages, expected.storages);
    // A count mismatch stops here rather than reporting every path separately.
    ASSERT_EQ(actual.streams.size(), expected.streams.size());
    for (const auto &[path, hash] : expected.streams) {
        const auto it = actual.streams.find(path);
        ASSERT_NE(it, actual.streams.end()) << path.toStdString();
        EXPECT_EQ(it->second, hash) << path.toStdString();
    }
}

// Writes the full sample to sample.xls in dir and answers its path; Close puts the file in place
// before reopening.
QString WriteSampleFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("sample.xls"));
    TCFile file(cfCreateNew, path);
    BuildSample(file);
    file.Close();
    return path;
}

// The action fails with an ECFileError of code, whose message begins with the code's
// own; answers the message (empty when there was none).
QString ExpectCode(const std::function<void()> &action, TCFileErrorCode code)
{
    try {
        action();
        // Reached only when the action returns normally; the function then answers an empty
        // message.
        ADD_FAILURE() << "no ECFileError, expected code " << int(code);
    } catch (const ECFileError &e) {
        EXPECT_EQ(e.ErrorCode(), code) << e.what();
        // The message starts with the code's fixed text, and may add details such as a path and
        // cause after it.
        EXPECT_TRUE(e.Message().startsWith(ECFileError::MessageOf(code))) << e.what();
        return e.Message();
    }
    return QString();
}

// One labelled expectation for ExpectCodes: an action and the error code it must throw.
struct CodeCase
{
    const char *what;
    std::function<void()> action;
    TCFileErrorCode code;
};

// Runs each case through ExpectCode; SCOPED_TRACE adds the case label to any failure inside it.
void ExpectCodes(std::initializer_list<CodeCase> cases)
{
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectCode(c.action, c.code);
    }
}

} // namespace

// File round trip: the root entry always reads back as "Root Entry", and a file-backed TCFile
// keeps no in-memory image, so LockBytes is null.
TEST(TCFileTest, WhatWeWriteOnDiskReadsBack)
{
    QTemporaryDir dir;
    const QString path = WriteSampleFile(dir);
    TCFile file(cfCreateFromFile, path);
    EXPECT_EQ(file.Root()->Name(), QByteArray("Root Entry"));
    EXPECT_EQ(file.LockBytes(), nullptr);
    ExpectSameListing(ListOurs(file), ExpectedSample());
}

// An in-memory file is saved from the device's current position: at offset 6 the prefix survives,
// the image follows it, and the position ends at the buffer's end.
TEST(TCFileTest, InMemoryFileIsAppendedToStreamAndReadBackFromAnyPosition)
{
    TCFile file(cfCreateNewInMemory, QString());
    BuildSample(file);
    QByteArray target("PREFIX");
    QBuffer out(&target);
    out.open(QIODevice::ReadWrite);
    out.seek(6);
    file.SaveLockBytesToStream(out);
    ASSERT_NE(file.LockBytes(), nullptr);
    const QByteArray image = *file.LockBytes();
    EXPECT_TRUE(target.startsWith("PREFIX"));
    EXPECT_EQ(target.mid(6), image);
    EXPECT_EQ(out.pos(), target.size());
    // The image is a whole number of 512-byte sectors.
    EXPECT_EQ(image.size() % 512, 0);

    QByteArray copy = image;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    // The reader is started from the middle of the buffer yet must still see the whole sample, so
    // it does not depend on the device position.
    in.seek(image.size() / 2);
    const auto reopened = TCFile::CreateFromStream(in);
    ExpectSameListing(ListOurs(*reopened), ExpectedSample());
    // Read-only: nothing can be written or added.
    auto *workbook = static_cast<TCFileStream *>(reopened->Root()->FindItem("Workbook"));
    ASSERT_NE(workbook, nullptr);
    // A write to a stream of a file opened from a stream reports 0 bytes written.
    EXPECT_EQ(workbook->Write("x", 1), 0);
    ExpectCode([&] { reopened->Root()->AddNewStream("New"); }, ECFILE_CREATE_STREAM);
    ExpectCode([&] { reopened->Root()->AddNewStorage("New"); }, ECFILE_CREATE_STORAGE);
}

// Our file must be listed and extracted by the olefile module exactly as ExpectedSample predicts.
TEST(TCFileTest, OlefileListsAndExtractsWhatWeWrite)
{
    CFILE_REQUIRE_PYTHON_MODULE("olefile");
    QTemporaryDir dir;
    const QString path = WriteSampleFile(dir);
    QString error;
    const Listing theirs = ListWithOlefile(path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ExpectSameListing(theirs, ExpectedSample());
}

// Checks each stream's bytes through "gsf cat" and, for top-level streams, a "size name" line in
// "gsf list".
TEST(TCFileTest, GsfListsAndExtractsWhatWeWrite)
{
    const QString gsf = FindProgram(QStringLiteral("gsf"));
    if (gsf.isEmpty())
        GTEST_SKIP() << "gsf (Debian libgsf-bin) is not installed";
    QTemporaryDir dir;
    const QString path = WriteSampleFile(dir);
    const ProcessResult list = RunProgram(gsf, {QStringLiteral("list"), path});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    // Same seed sequence as BuildSample; the empty-storage entry is skipped before it could take a
    // seed.
    quint32 seed = 1;
    for (const SampleStream &s : kSample) {
        const QString name = QString::fromUtf8(s.path);
        if (name.endsWith(u'/'))
            continue;
        const QByteArray bytes = RandomBytes(s.size, seed++);
        const ProcessResult cat = RunProgram(gsf, {QStringLiteral("cat"), path, name});
        ASSERT_EQ(cat.exitCode, 0) << name.toStdString() << ": " << cat.err.toStdString();
        EXPECT_EQ(cat.out, bytes) << name.toStdString();
        if (!name.contains(u'/')) {
            // For example, the first entry gives the line "20000 Workbook".
            const QByteArray line = QByteArray::number(s.size) + ' ' + name.toUtf8();
            EXPECT_TRUE(list.out.contains(line)) << line.toStdString();
        }
    }
}

// With 512-byte sectors and 4-byte entries, one table sector maps 128 sectors; 9437307 bytes need
// 18433 sectors, that is 145 table sectors, more than the 109 indexed in the header.
TEST(TCFileTest, LargeFileNeedsTheAllocationIndexAndStillReads)
{
    // Over 109 allocation table sectors: the table's index continues past the header.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.cfb"));
    const QByteArray bytes = RandomBytes(9 * 1024 * 1024 + 123, 77);
    {
        // No Close here: leaving the block puts the file in place through the destructor.
        TCFile file(cfCreateNew, path);
        file.Root()->AddNewStream("Large")->WriteBytes(bytes.constData(), bytes.size());
        file.Root()->AddNewStream("Small")->WriteBytes("tiny", 4);
    }
    TCFile file(cfCreateFromFile, path);
    // The lower-case lookup finds "Large" because FindItem ignores case.
    auto *large = static_cast<TCFileStream *>(file.Root()->FindItem("large"));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(ReadAll(*large), bytes);
    if (HasPythonModule(QStringLiteral("olefile"))) {
        QString error;
        EXPECT_EQ(OlefileStream(path, QStringLiteral("Large"), &error), bytes) << error.toStdString();
        EXPECT_EQ(OlefileStream(path, QStringLiteral("Small"), &error), QByteArray("tiny"));
    }
}

// Reads Workbook streams of two generated workbook sizes and compares them with olefile's
// extraction.
TEST(TCFileTest, ReadsWorkbookOfXlwtLikeOlefile)
{
    CFILE_REQUIRE_PYTHON_MODULE("olefile");
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    QTemporaryDir dir;
    for (int rows : {3, 3000}) {
        const QString path = dir.filePath(QStringLiteral("xlwt%1.xls").arg(rows));
        QString why;
        ASSERT_TRUE(MakeXlwtWorkbook(path, rows, {}, &why)) << why.toStdString();
        const QByteArray expected = OlefileStream(path, QStringLiteral("Workbook"), &why);
        // An empty result means olefile failed; why then holds the reason.
        ASSERT_FALSE(expected.isEmpty()) << why.toStdString();
        TCFile file(cfCreateFromFile, path);
        auto *stream = static_cast<TCFileStream *>(file.Root()->FindItem("WORKBOOK"));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(ReadAll(*stream), expected) << rows;
    }
}

// A LibreOffice-made workbook must list exactly as olefile lists it, and its Workbook stream must
// read the same bytes.
TEST(TCFileTest, ReadsLibreOfficeFileLikeOlefile)
{
    CFILE_REQUIRE_PYTHON_MODULE("olefile");
    if (FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calc.xls"));
    QString why;
    ASSERT_TRUE(MakeLibreOfficeWorkbook(dir.path(), path, 2000, QString(), &why)) << why.toStdString();
    const Listing theirs = ListWithOlefile(path, &why);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    ASSERT_TRUE(theirs.streams.count(QStringLiteral("Workbook")));
    TCFile file(cfCreateFromFile, path);
    ExpectSameListing(ListOurs(file), theirs);
    auto *stream = static_cast<TCFileStream *>(file.Root()->FindItem("Workbook"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(*stream), OlefileStream(path, QStringLiteral("Workbook"), &why));
}

// Opening a missing, non-compound or empty file gives ECFILE_OPEN_DOCFILE.
TEST(TCFileTest, OpeningFailuresGiveTheirCodes)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text.xls"));
    const QString empty = dir.filePath(QStringLiteral("empty.xls"));
    ASSERT_TRUE(WriteFileBytes(text, QByteArray(4096, 'x')));
    ASSERT_TRUE(WriteFileBytes(empty, QByteArray()));
    ExpectCodes({
        {"missing file", [&] { TCFile(cfCreateFromFile, dir.filePath(QStringLiteral("none.xls"))); }, ECFILE_OPEN_DOCFILE},
        {"not a compound file", [&] { TCFile(cfCreateFromFile, text); }, ECFILE_OPEN_DOCFILE},
        {"empty file", [&] { TCFile(cfCreateFromFile, empty); }, ECFILE_OPEN_DOCFILE},
        {"stream of other bytes", [&] {
             QByteArray bytes(5000, 'y');
             QBuffer b(&bytes);
             b.open(QIODevice::ReadOnly);
             // Bad bytes from a stream give ECFILE_CREATE_DOCFILE, not the open code used for
             // files.
             TCFile::CreateFromStream(b);
         }, ECFILE_CREATE_DOCFILE},
        {"new file in a missing folder", [&] { TCFile(cfCreateNew, dir.filePath(QStringLiteral("no/such/x.xls"))); }, ECFILE_CREATE_DOCFILE},
    });
    EXPECT_EQ(ECFileError::MessageOf(ECFILE_OPEN_DOCFILE),
              QStringLiteral("Can not open a file (probably it is already opened or does not exist)"));
}

// While one TCFile holds the file, a second one cannot open it; once the first is destroyed,
// opening succeeds again.
TEST(TCFileTest, AFileHeldOpenByAnotherTCFileCannotBeOpened)
{
    QTemporaryDir dir;
    const QString path = WriteSampleFile(dir);
    {
        TCFile first(cfCreateFromFile, path);
        ExpectCode([&] { TCFile(cfCreateFromFile, path); }, ECFILE_OPEN_DOCFILE);
    }
    TCFile again(cfCreateFromFile, path);
    EXPECT_GT(again.Root()->Count(), 0);
}

// Another process takes an exclusive lock on the file with flock; while it holds it, opening fails
// with ECFILE_OPEN_DOCFILE.
TEST(TCFileTest, AFileLockedByAnotherProgramCannotBeOpened)
{
    const QString flock = FindProgram(QStringLiteral("flock"));
    if (flock.isEmpty())
        GTEST_SKIP() << "flock (util-linux) is not installed";
    QTemporaryDir dir;
    const QString path = WriteSampleFile(dir);
    QProcess holder;
    // "echo locked" runs only once the lock is held, so the test waits for it; "exec cat" keeps
    // the lock until its input closes.
    holder.start(flock, {QStringLiteral("-x"), path, QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo locked; exec cat")});
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));
    ExpectCode([&] { TCFile(cfCreateFromFile, path); }, ECFILE_OPEN_DOCFILE);
    // Closing cat's input ends it and releases the lock, so the next open succeeds.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    TCFile file(cfCreateFromFile, path);
    EXPECT_GT(file.Root()->Count(), 0);
}

// A new element's name must be 1 to 31 characters, contain no "/", and differ, ignoring case, from
// every stream and storage in the same storage.
TEST(TCFileTest, NewElementsNeedFreeAllowedNames)
{
    TCFile file(cfCreateNewInMemory, QString());
    TCFileStorage *root = file.Root();
    root->AddNewStream("Workbook");
    TCFileStorage *sub = root->AddNewStorage("Sub");
    ExpectCodes({
        {"stream of an existing name", [&] { root->AddNewStream("Workbook"); }, ECFILE_CREATE_STREAM},
        {"stream differing in case only", [&] { root->AddNewStream("WORKBOOK"); }, ECFILE_CREATE_STREAM},
        {"stream named like a storage", [&] { root->AddNewStream("sub"); }, ECFILE_CREATE_STREAM},
        {"32-character name", [&] { root->AddNewStream(QByteArray(32, 'a')); }, ECFILE_CREATE_STREAM},
        {"empty name", [&] { root->AddNewStream(QByteArray()); }, ECFILE_CREATE_STREAM},
        {"name with a slash", [&] { root->AddNewStream("a/b"); }, ECFILE_CREATE_STREAM},
        {"storage of an existing name", [&] { root->AddNewStorage("Sub"); }, ECFILE_CREATE_STORAGE},
        {"storage named like a stream", [&] { root->AddNewStorage("workbook"); }, ECFILE_CREATE_STORAGE},
    });
    // The same name is free in another storage, and 31 characters are allowed.
    EXPECT_NE(sub->AddNewStream("Workbook"), nullptr);
    EXPECT_NE(root->AddNewStream(QByteArray(31, 'a')), nullptr);
    // Root holds Workbook, Sub and the 31-character stream; the refused names added nothing.
    EXPECT_EQ(root->Count(), 3);
    EXPECT_EQ(sub->Count(), 1);
    // Valid indexes are 0 to Count() - 1; index 3 throws EListError.
    EXPECT_THROW(root->Items(3), EListError);
}

// FindItem matches names in any case, but only among the storage's own children; it answers null
// when nothing matches.
TEST(TCFileTest, FindItemIgnoresCaseAndLooksAtDirectChildrenOnly)
{
    TCFile file(cfCreateNewInMemory, QString());
    EXPECT_EQ(file.Root()->FindItem("Workbook"), nullptr);
    TCFileStream *workbook = file.Root()->AddNewStream("WorkBook");
    TCFileStorage *sub = file.Root()->AddNewStorage("Sub");
    sub->AddNewStream("Inner");
    EXPECT_EQ(file.Root()->FindItem("workbook"), workbook);
    EXPECT_EQ(file.Root()->FindItem("WORKBOOK"), workbook);
    EXPECT_EQ(file.Root()->FindItem("Inner"), nullptr);
    EXPECT_NE(sub->FindItem("INNER"), nullptr);
}

TEST(TCFileTest, StreamPositionReadsAndWrites)
{
    TCFile file(cfCreateNewInMemory, QString());
    TCFileStream *s = file.Root()->AddNewStream("S");
    // Values are stored little-endian, so these writes give the bytes 01 to 09 in order.
    EXPECT_TRUE(s->WriteByte(0x01));
    EXPECT_TRUE(s->WriteWord(0x0302));
    EXPECT_TRUE(s->WriteDWord(0x07060504));
    EXPECT_TRUE(s->WriteBytes("\x08\x09", 2));
    // A null buffer fails and writes nothing: size stays 9.
    EXPECT_FALSE(s->WriteBytes(nullptr, 2));
    EXPECT_EQ(s->Size(), 9);
    EXPECT_EQ(s->Position(), 9);

    struct SeekCase
    {
        qint64 offset;
        int origin;
        qint64 expected;
    } seeks[] = {{2, 0, 2}, {3, 1, 5}, {-1, 2, 8}, {-100, 1, 8}, {20, 0, 20}, {0, 0, 0}};
    for (const SeekCase &c : seeks)
        EXPECT_EQ(s->Seek(c.offset, c.origin), c.expected) << c.offset << "/" << c.origin;

    // SetPosition throws on a negative position, where Seek only refuses it.
    ExpectCode([&] { s->SetPosition(-1); }, ECFILE_STREAM_SETPOSITION);
    s->SetPosition(1);
    quint16 w = 0;
    quint32 d = 0;
    // From position 1 the word reads 0x0302 and the double word 0x07060504, leaving the position
    // at 7.
    EXPECT_TRUE(s->ReadWord(w));
    EXPECT_EQ(w, 0x0302);
    EXPECT_TRUE(s->ReadDWord(d));
    EXPECT_EQ(d, 0x07060504u);
    // A short read is not a success; what did not arrive reads as zeros.
    char buffer[4] = {'a', 'b', 'c', 'd'};
    // Only bytes 08 and 09 remain, so the read fails and the rest of the buffer is zeroed.
    EXPECT_FALSE(s->ReadBytes(buffer, 4));
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("\x08\x09\0\0", 4));
    EXPECT_FALSE(s->ReadBytes(nullptr, 1));
    EXPECT_FALSE(s->ReadWord(w));

    // Writing past the end leaves zeros in the gap.
    s->SetPosition(12);
    EXPECT_TRUE(s->WriteByte(0xFF));
    s->SetPosition(9);
    char gap[4];
    EXPECT_TRUE(s->ReadBytes(gap, 4));
    EXPECT_EQ(QByteArray(gap, 4), QByteArray("\0\0\0\xFF", 4));
}

// AssignBytes makes the given bytes the stream's contents with the position at the end. Later
// writes leave the caller's array as it was, and a stream of a file read from a stream refuses
// assignment without moving its position.
TEST(TCFileTest, AssignedBytesBecomeTheStreamAndAReadOnlyStreamRefusesThem)
{
    QByteArray big(70000, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    const QByteArray original = big;
    TCFile file(cfCreateNewInMemory, QString());
    TCFileStream *bigStream = file.Root()->AddNewStream("Big");
    TCFileStream *smallStream = file.Root()->AddNewStream("Small");
    ASSERT_TRUE(bigStream->AssignBytes(big));
    ASSERT_TRUE(smallStream->AssignBytes(QByteArray("tiny")));
    EXPECT_EQ(bigStream->Size(), big.size());
    EXPECT_EQ(bigStream->Position(), big.size()); // as if written
    // Writing on changes the stream only, never the caller's bytes.
    bigStream->SetPosition(1);
    ASSERT_TRUE(bigStream->WriteBytes("XY", 2));
    EXPECT_EQ(big, original);
    QByteArray expected = original;
    expected.replace(1, 2, "XY");
    EXPECT_EQ(ReadAll(*bigStream), expected);

    QByteArray image;
    QBuffer out(&image);
    // The image is written from position 0 of an empty buffer, so it starts the buffer.
    out.open(QIODevice::WriteOnly);
    file.SaveLockBytesToStream(out);
    QBuffer in(&image);
    in.open(QIODevice::ReadOnly);
    const auto reopened = TCFile::CreateFromStream(in);
    auto *bigBack = static_cast<TCFileStream *>(reopened->Root()->FindItem("Big"));
    auto *smallBack = static_cast<TCFileStream *>(reopened->Root()->FindItem("Small"));
    ASSERT_NE(bigBack, nullptr);
    ASSERT_NE(smallBack, nullptr);
    EXPECT_EQ(ReadAll(*bigBack), expected);
    EXPECT_EQ(ReadAll(*smallBack), QByteArray("tiny"));
    smallBack->SetPosition(2);
    // Assignment is refused here; the position and contents stay as they were.
    EXPECT_FALSE(smallBack->AssignBytes(QByteArray("other bytes")));
    EXPECT_EQ(smallBack->Position(), 2);
    EXPECT_EQ(ReadAll(*smallBack), QByteArray("tiny"));
}

// While a new file is being written, the old file stays on disk unchanged. It is replaced only
// when the TCFile closes normally, and no extra file is left in the folder.
TEST(TCFileTest, SavingNeverLosesTheOldFileToAnUnfinishedSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    const QByteArray old = "the old file";
    ASSERT_TRUE(WriteFileBytes(path, old));

    // A save that fails with an exception keeps the old file and leaves no trace.
    try {
        TCFile file(cfCreateNew, path);
        BuildSample(file);
        EXPECT_EQ(ReadFileBytes(path), old);
        // The TCFile is destroyed while this exception unwinds; that must not replace the old
        // file.
        throw std::runtime_error("the writer failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(ReadFileBytes(path), old);
    // Only book.xls remains, so the unfinished save left no side file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("book.xls")});

    // A save that ends normally replaces it, with or without Close().
    {
        TCFile file(cfCreateNew, path);
        BuildSample(file);
        EXPECT_EQ(ReadFileBytes(path), old);
    }
    {
        TCFile file(cfCreateFromFile, path);
        ExpectSameListing(ListOurs(file), ExpectedSample());
    }
    // Restores the old file before checking replacement through an explicit Close.
    ASSERT_TRUE(WriteFileBytes(path, old));
    {
        TCFile file(cfCreateNew, path);
        file.Root()->AddNewStream("Only")->WriteBytes("1", 1);
        file.Close();
        // A second Close does nothing more: the file written by the first Close reopens with one
        // stream.
        file.Close();
        TCFile reopened(cfCreateFromFile, path);
        ASSERT_EQ(reopened.Root()->Count(), 1);
        EXPECT_EQ(reopened.Root()->Items(0)->Name(), QByteArray("Only"));
    }
}

// A file that cannot be put in place fails on Close; the message names it and the cause.
TEST(TCFileTest, AFileThatCannotBePutInPlaceFailsOnClose)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString book = folder + QStringLiteral("/book.xls");
    TCFile file(cfCreateNew, book);
    file.Root()->AddNewStream("Workbook")->WriteBytes("data", 4);
    // Removing the target folder after creation makes putting the file in place fail at Close.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const QString message = ExpectCode([&] { file.Close(); }, ECFILE_COMMIT_STORAGE);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not commit a storage: %1 (").arg(QDir::toNativeSeparators(book))))
        << message.toStdString();
}

// A file that cannot be created: the message names it and the cause.
TEST(TCFileTest, AFileThatCannotBeCreatedNamesItselfAndTheCause)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/x.xls"));
    const QString message = ExpectCode([&] { TCFile(cfCreateNew, missing); }, ECFILE_CREATE_DOCFILE);
    // The cause in parentheses is compared as written, so it must match the system's own message
    // for a missing folder.
    EXPECT_EQ(message, QStringLiteral("Can not create a file: %1 (Klasör bulunamadı.)").arg(QDir::toNativeSeparators(missing)));
}
