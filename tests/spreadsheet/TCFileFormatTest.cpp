/*
 * Tests the compound-file layer against its on-disk format and against damaged input. Files
 * written by TCFile are parsed by olefile in a Python helper, and each storage's sibling tree in
 * that listing must be sorted, searchable and red-black. Name order and nesting depth are also
 * checked, and so are hand-damaged files, each against the ECFileError code it must end in. The
 * damage helpers patch the raw bytes of a small in-memory file, at offsets read from its own
 * header and directory, assuming 512-byte sectors.
 */
#include "CFileTestSupport.h"

#include "TCFile.h"
#include "TCFileFormat.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace cfiletest;

namespace {

// ---- the directory's trees, as olefile sees them ------------------------------------

struct DirEntry
{
    // Fields as olefile prints them: stream id, name, entry type, color, and the left, right and
    // child stream ids.
    int sid = -1;
    QString name;
    int type = 0;
    int color = 0;
    qint64 left = -1, right = -1, child = -1;
};

// The id olefile prints for an absent link; it ends every search and walk of a tree here.
constexpr qint64 kNoStream = 0xFFFFFFFF;

/// The directory entries of a file as olefile parses them (name as hex UTF-16BE so
/// that any character survives the trip).
std::map<int, DirEntry> DirectoryByOlefile(const QString &path, QString *why)
{
    // Each entry that is not None is printed as seven space-separated fields, with the name as the
    // hex of its UTF-16BE bytes.
    const char *script = R"PY(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
for d in ole.direntries:
    if d is None:
        continue
    print(d.sid, d.name.encode("utf-16-be").hex(), d.entry_type, d.color, d.sid_left, d.sid_right, d.sid_child)
)PY";
    std::map<int, DirEntry> entries;
    const ProcessResult r = RunPython(QString::fromLatin1(script), {path});
    if (!r.finished || r.exitCode != 0) {
        *why = QString::fromUtf8(r.err);
        return entries;
    }
    for (const QByteArray &line : r.out.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // Lines with any other field count, such as the empty one after the last newline, are
        // skipped.
        if (f.size() != 7)
            continue;
        DirEntry e;
        e.sid = f[0].toInt();
        const QByteArray utf16 = QByteArray::fromHex(f[1]);
        for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
            e.name.append(QChar(char16_t((quint8(utf16[i]) << 8) | quint8(utf16[i + 1]))));
        e.type = f[2].toInt();
        e.color = f[3].toInt();
        e.left = f[4].toLongLong();
        e.right = f[5].toLongLong();
        e.child = f[6].toLongLong();
        entries[e.sid] = e;
    }
    return entries;
}

/// The order the format prescribes, written out here once more on purpose: shorter
/// names first, then code unit by code unit after upper-casing.
int PrescribedCompare(const QString &a, const QString &b)
{
    // For example, "B" sorts before "aa" because it is shorter, and "abc" equals "ABC".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const QString ua = a.toUpper();
    const QString ub = b.toUpper();
    return ua < ub ? -1 : ua == ub ? 0 : 1;
}

/// Checks one storage's tree: searching finds every child, the in-order walk is
/// sorted, no red node has a red child and every path has the same black count.
void CheckTree(const std::map<int, DirEntry> &dir, qint64 top, const QStringList &children)
{
    for (const QString &name : children) {
        qint64 node = top;
        int steps = 0;
        // A search is cut off after 100 steps, so a looping tree fails the search instead of
        // hanging.
        while (node != kNoStream && steps++ < 100) {
            const int c = PrescribedCompare(name, dir.at(int(node)).name);
            if (c == 0)
                break;
            node = c < 0 ? dir.at(int(node)).left : dir.at(int(node)).right;
        }
        EXPECT_NE(node, kNoStream) << "a search does not find " << name.toStdString();
    }
    QStringList inOrder;
    // Returns a subtree's black count, counting a missing child as one black leaf; color 0 is
    // taken as red and adds nothing. For example, a black node with two missing children returns 1
    // + 1 = 2.
    std::function<int(qint64, bool)> walk = [&](qint64 node, bool parentRed) -> int {
        if (node == kNoStream)
            return 1;
        const DirEntry &e = dir.at(int(node));
        const bool red = e.color == 0;
        EXPECT_FALSE(red && parentRed) << "red under red at " << e.name.toStdString();
        const int leftBlack = walk(e.left, red);
        inOrder << e.name;
        const int rightBlack = walk(e.right, red);
        EXPECT_EQ(leftBlack, rightBlack) << "black counts differ under " << e.name.toStdString();
        return leftBlack + (red ? 0 : 1);
    };
    walk(top, false);
    ASSERT_EQ(inOrder.size(), children.size());
    for (qsizetype i = 1; i < inOrder.size(); ++i)
        EXPECT_LT(PrescribedCompare(inOrder[i - 1], inOrder[i]), 0)
            << inOrder[i - 1].toStdString() << " before " << inOrder[i].toStdString();
}

QString RandomName(QRandomGenerator &gen)
{
    static const QString letters = QStringLiteral("abcXYZqrsTUV\u00e7\u011e\u0131\u0130_0123456789");
    QString name;
    // Names are 1 to 31 characters, drawn from ASCII letters and digits, '_' and a few non-ASCII
    // letters.
    const int length = 1 + int(gen.bounded(31));
    for (int i = 0; i < length; ++i)
        name.append(letters.at(gen.bounded(int(letters.size()))));
    return name;
}

// ---- damaged files -------------------------------------------------------------------

/// A small file of our own with known parts: "Workbook" (big, 5000 bytes), "Small"
/// (mini, 200 bytes) and the storage "Sub" holding "Inner".
QByteArray SmallFile()
{
    TCFile file(cfCreateNewInMemory, QString());
    file.Root()->AddNewStream("Workbook")->WriteBytes(RandomBytes(5000, 1).constData(), 5000);
    file.Root()->AddNewStream("Small")->WriteBytes(RandomBytes(200, 2).constData(), 200);
    file.Root()->AddNewStorage("Sub")->AddNewStream("Inner")->WriteBytes("inner", 5);
    // The bytes are copied out only after Commit.
    file.Root()->Commit();
    return *file.LockBytes();
}

quint32 Get32(const QByteArray &b, qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); }
void Set32(QByteArray &b, qint64 at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
// Sector n starts after the 512-byte header, so sector 0 is at 512 and sector 3 at 2048.
qint64 SectorOffset(quint32 id) { return (qint64(id) + 1) * 512; }
// Offset of sector id's value in the allocation table, whose first sector is the one named at
// header offset 0x4C; this holds only for ids below that sector's 128 values.
qint64 FatEntry(const QByteArray &b, quint32 id) { return SectorOffset(Get32(b, 0x4C)) + 4 * qint64(id); }

/// Offset of the directory entry of a name (first directory sector; enough here).
qint64 EntryOffset(const QByteArray &b, const QString &name)
{
    // Four 128-byte entries fill one 512-byte sector. The name length at +64 counts bytes
    // including the terminating zero, so "Workbook" stores 18 and gives 18 / 2 - 1 = 8 code units.
    const qint64 dir = SectorOffset(Get32(b, 0x30));
    for (int i = 0; i < 4; ++i) {
        const qint64 at = dir + 128 * i;
        const int units = qFromLittleEndian<quint16>(b.constData() + at + 64) / 2 - 1;
        QString n;
        for (int u = 0; u < units; ++u)
            n.append(QChar(qFromLittleEndian<quint16>(b.constData() + at + 2 * u)));
        if (n == name)
            return at;
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
    // On a miss the test is failed and the directory start returned, so callers still write inside
    // the buffer.
    return dir;
}

struct Damage
{
    const char *what;
    std::function<void(QByteArray &)> apply;
    int expectedCode; // an ECFileError code; -1: must open and read without error
};

// Each damage patches one field of SmallFile's bytes, with entry offsets +116 and +120 used as
// start sector and size, and +68 and +76 as the links the what strings name. The expected code is
// the ECFileError the open must end in.
const Damage kDamages[] = {
    {"big stream chain loops back", [](QByteArray &b) {
         const quint32 start = Get32(b, EntryOffset(b, "Workbook") + 116);
         Set32(b, FatEntry(b, start + 2), start);
     }, ECFILE_OPEN_STREAM},
    {"big stream chain points outside the file", [](QByteArray &b) {
         const quint32 start = Get32(b, EntryOffset(b, "Workbook") + 116);
         Set32(b, FatEntry(b, start + 1), 0x00FFFFFF);
     }, ECFILE_OPEN_STREAM},
    {"big stream chain ends early", [](QByteArray &b) {
         const quint32 start = Get32(b, EntryOffset(b, "Workbook") + 116);
         Set32(b, FatEntry(b, start + 1), 0xFFFFFFFE);
     }, ECFILE_OPEN_STREAM},
    {"stream larger than the file", [](QByteArray &b) {
         Set32(b, EntryOffset(b, "Workbook") + 120, 0x7FFFFFFF);
     }, ECFILE_OPEN_STREAM},
    {"mini stream chain loops", [](QByteArray &b) {
         const quint32 start = Get32(b, EntryOffset(b, "Small") + 116);
         const qint64 miniFat = SectorOffset(Get32(b, 0x3C));
         Set32(b, miniFat + 4 * (start + 1), start);
     }, ECFILE_OPEN_STREAM},
    {"mini stream larger than the file", [](QByteArray &b) {
         Set32(b, EntryOffset(b, "Root Entry") + 120, 0x7FFFFFF0);
     }, ECFILE_OPEN_STREAM},
    {"directory chain loops", [](QByteArray &b) {
         const quint32 dir = Get32(b, 0x30);
         Set32(b, FatEntry(b, dir), dir);
     }, ECFILE_OPEN_DOCFILE},
    {"directory starts outside the file", [](QByteArray &b) { Set32(b, 0x30, 0x00ABCDEF); }, ECFILE_OPEN_DOCFILE},
    {"allocation table sector outside the file", [](QByteArray &b) { Set32(b, 0x4C, 0x00ABCDEF); }, ECFILE_OPEN_DOCFILE},
    {"more allocation table sectors than the file has", [](QByteArray &b) { Set32(b, 0x2C, 0x10000000); }, ECFILE_OPEN_DOCFILE},
    {"first entry is not the root", [](QByteArray &b) { b[EntryOffset(b, "Root Entry") + 66] = 1; }, ECFILE_OPEN_DOCFILE},
    {"unknown sector size", [](QByteArray &b) { b[0x1E] = 20; }, ECFILE_OPEN_DOCFILE},
    {"child link out of range", [](QByteArray &b) {
         Set32(b, EntryOffset(b, "Root Entry") + 76, 999);
     }, ECFILE_OPEN_STORAGE},
    {"child link back to the root", [](QByteArray &b) {
         Set32(b, EntryOffset(b, "Sub") + 76, 0);
     }, ECFILE_OPEN_STORAGE},
    {"sibling link loops", [](QByteArray &b) {
         const qint64 e = EntryOffset(b, "Small");
         // An entry's index is its distance from the directory start divided by 128, e.g. the
         // third entry at +256 is index 2; a link pointed at that index points the entry at
         // itself.
         const quint32 self = quint32((e - SectorOffset(Get32(b, 0x30))) / 128);
         Set32(b, e + 68, self);
     }, ECFILE_OPEN_STORAGE},
    {"storage contains itself", [](QByteArray &b) {
         const qint64 e = EntryOffset(b, "Sub");
         const quint32 self = quint32((e - SectorOffset(Get32(b, 0x30))) / 128);
         Set32(b, e + 76, self);
     }, ECFILE_OPEN_STORAGE},
    {"entry shared by two storages", [](QByteArray &b) {
         Set32(b, EntryOffset(b, "Sub") + 76, Get32(b, EntryOffset(b, "Root Entry") + 76));
     }, ECFILE_OPEN_STORAGE},
    {"garbage in the high half of a version 3 size", [](QByteArray &b) {
         Set32(b, EntryOffset(b, "Workbook") + 124, 0xDEADBEEF);
     }, -1},
    {"file cut inside its allocation table", [](QByteArray &b) { b.chop(511); }, ECFILE_OPEN_DOCFILE},
};

// Parameterised over kDamages, one instance per damage.
class DamagedFileTest : public testing::TestWithParam<Damage>
{};

} // namespace

// For 1 to 100 random names split between the root and the storage "Sub", checks through olefile
// that each storage's sibling tree is a red-black tree in the prescribed order. It also checks
// that every stream is listed and that each name is found again after reopening.
TEST(TCFileFormatTest, SiblingTreesAreSortedSearchableRedBlackTrees)
{
    CFILE_REQUIRE_PYTHON_MODULE("olefile");
    QTemporaryDir dir;
    QRandomGenerator gen(5);
    for (int count : {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 40, 100}) {
        SCOPED_TRACE(count);
        const QString path = dir.filePath(QStringLiteral("tree%1.cfb").arg(count));
        QStringList names;
        {
            TCFile file(cfCreateNew, path);
            TCFileStorage *sub = file.Root()->AddNewStorage("Sub");
            while (names.size() < count) {
                const QString name = RandomName(gen);
                bool taken = false;
                for (const QString &n : names)
                    taken = taken || cfb::CompareNames(n, name) == 0;
                if (taken)
                    continue;
                names << name;
                // Names at odd positions (first, third, ...) go into Sub and the rest into the
                // root; the reopening check below makes the same split with a 0-based index.
                TCFileStorage *parent = names.size() % 2 ? sub : file.Root();
                parent->AddNewStream(WideToAnsi(name))->WriteBytes("x", 1);
            }
        }
        QString why;
        const auto entries = DirectoryByOlefile(path, &why);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        // Which names went where: the storage's children per olefile's listing.
        for (const auto &[sid, e] : entries) {
            // Only entries of type 1 or 5 have their child trees collected and checked.
            if (e.type != 1 && e.type != 5)
                continue;
            QStringList children;
            std::function<void(qint64)> collect = [&](qint64 n) {
                if (n == kNoStream)
                    return;
                collect(entries.at(int(n)).left);
                children << entries.at(int(n)).name;
                collect(entries.at(int(n)).right);
            };
            collect(e.child);
            CheckTree(entries, e.child, children);
        }
        // Every name written is in the directory.
        qsizetype streams = 0;
        for (const auto &[sid, e] : entries)
            streams += e.type == 2;
        // Type 2 entries are counted as streams; Sub and the root are not among them.
        EXPECT_EQ(streams, count);
        TCFile reopened(cfCreateFromFile, path);
        for (int i = 0; i < count; ++i) {
            TCFileStorage *parent = (i + 1) % 2 ? static_cast<TCFileStorage *>(reopened.Root()->FindItem("Sub"))
                                                : reopened.Root();
            EXPECT_NE(parent->FindItem(WideToAnsi(names[i])), nullptr) << names[i].toStdString();
        }
    }
}

TEST(TCFileFormatTest, NameOrderComparesLengthFirstThenUpperCase)
{
    struct Case
    {
        const char16_t *a;
        const char16_t *b;
        int sign;
    } cases[] = {
        {u"B", u"aa", -1},        // shorter first, whatever the letters
        {u"abc", u"ABC", 0},      // case does not count
        {u"abd", u"ABC", 1},
        {u"Workbook", u"WORKBOOK", 0},
        {u"\u00e7", u"\u00c7", 0}, // beyond ASCII too
        {u"a", u"_", -1},         // upper-cased first: "A" (0x41) before "_" (0x5F)
    };
    for (const Case &c : cases) {
        const int r = cfb::CompareNames(QString::fromUtf16(c.a), QString::fromUtf16(c.b));
        // Only the sign of the result is compared.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << QString::fromUtf16(c.a).toStdString();
    }
}

// A chain of 60 nested storages must open and one of 70 must fail with ECFILE_OPEN_STORAGE, so the
// reader's limit lies between them.
TEST(TCFileFormatTest, NestingIsBounded)
{
    QTemporaryDir dir;
    for (const auto &[depth, opens] : {std::pair{60, true}, std::pair{70, false}}) {
        const QString path = dir.filePath(QStringLiteral("deep%1.cfb").arg(depth));
        {
            TCFile file(cfCreateNew, path);
            TCFileStorage *s = file.Root();
            for (int i = 0; i < depth; ++i)
                s = s->AddNewStorage("D");
            s->AddNewStream("leaf")->WriteBytes("x", 1);
        }
        if (opens) {
            TCFile file(cfCreateFromFile, path);
            // The root holds only the outermost "D".
            EXPECT_EQ(file.Root()->Count(), 1);
        } else {
            try {
                TCFile file(cfCreateFromFile, path);
                ADD_FAILURE() << "opened a file nested " << depth << " deep";
            } catch (const ECFileError &e) {
                EXPECT_EQ(e.ErrorCode(), ECFILE_OPEN_STORAGE);
            }
        }
    }
}

// A 9 MiB stream needs more allocation table sectors than the header's 109 entries, so the file
// gets an index chain starting at the sector named at header offset 0x44. Two damages to that
// chain must each make CreateFromStream throw ECFILE_CREATE_DOCFILE.
TEST(TCFileFormatTest, AllocationTableIndexThatLoopsOrLeavesTheFileIsAnError)
{
    // Big enough for an allocation table index beyond the header's 109 entries.
    QByteArray good;
    {
        TCFile file(cfCreateNewInMemory, QString());
        const QByteArray bytes = RandomBytes(9 * 1024 * 1024, 3);
        file.Root()->AddNewStream("Large")->WriteBytes(bytes.constData(), bytes.size());
        file.Root()->Commit();
        good = *file.LockBytes();
    }
    const quint32 firstIndex = Get32(good, 0x44);
    // The header must name a real index sector, not the value the damage list also uses to end a
    // chain, or the damages would hit nothing.
    ASSERT_NE(firstIndex, 0xFFFFFFFEu);
    const std::pair<const char *, std::function<void(QByteArray &)>> damages[] = {
        {"index sector points back at itself", [&](QByteArray &b) {
             Set32(b, 0x2C, 109 + 127 * 3); // asks for more tables than the index holds
             // An index sector holds 128 four-byte values; the last, at 127 * 4 = 508, links to
             // the next index sector. Here it points back at the same sector, and the count of 109
             // + 127 * 3 tables makes the reader follow it.
             Set32(b, SectorOffset(firstIndex) + 127 * 4, firstIndex);
         }},
        {"index starts outside the file", [](QByteArray &b) { Set32(b, 0x44, 0x00FFFFFF); }},
    };
    for (const auto &[what, apply] : damages) {
        SCOPED_TRACE(what);
        QByteArray bytes = good;
        apply(bytes);
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        try {
            TCFile::CreateFromStream(b);
            ADD_FAILURE() << "opened";
        } catch (const ECFileError &e) {
            EXPECT_EQ(e.ErrorCode(), ECFILE_CREATE_DOCFILE);
        }
    }
}

// Opens SmallFile intact first, then damaged from a file on disk. The damage must end in exactly
// its expected ECFileError or, for -1, open with three streams and the Workbook bytes unchanged.
TEST_P(DamagedFileTest, EndsInAnErrorNeverAHangOrCrash)
{
    const Damage &d = GetParam();
    QByteArray bytes = SmallFile();
    {
        // The undamaged file opens.
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        // The root's three items are Workbook, Small and Sub.
        ASSERT_EQ(TCFile::CreateFromStream(b)->Root()->Count(), 3);
    }
    d.apply(bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xls"));
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    try {
        TCFile file(cfCreateFromFile, path);
        const Listing l = ListOurs(file);
        EXPECT_EQ(d.expectedCode, -1) << d.what << ": opened";
        EXPECT_EQ(l.streams.size(), 3u);
        auto *workbook = static_cast<TCFileStream *>(file.Root()->FindItem("Workbook"));
        ASSERT_NE(workbook, nullptr);
        EXPECT_EQ(ReadAll(*workbook), RandomBytes(5000, 1));
    } catch (const ECFileError &e) {
        EXPECT_EQ(int(e.ErrorCode()), d.expectedCode) << d.what;
    }
}

// Test names are the what strings with each run of other characters turned into '_', e.g. "big
// stream chain loops back" gives big_stream_chain_loops_back.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedFileTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage> &info) {
                             QString name = QString::fromLatin1(info.param.what);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return name.toStdString();
                         });
