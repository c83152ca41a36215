/*
 * Tests platform::ExeVersionInfo, which reads version strings through fromFile and fromData,
 * either from a PE executable's version resource or from an ELF note. PE images come from
 * PeFixture option rows, and ELF images come from the local elf32WithNotes writer or from a built
 * sample. Each image is checked through format(), value(), language() and entries(). Much of the
 * file feeds truncated, corrupted and randomly damaged bytes to fromData and requires only that it
 * returns, with answers bounded by the version resource's size. A last group checks that files of
 * neither kind, missing paths and folders answer empty.
 */
#include "ExeVersionInfo.h"

#include "FileTestSupport.h"
#include "PeFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <ostream>
#include <random>

using platform::ExeVersionInfo;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

using Strings = QList<std::pair<QString, QString>>;

// The language is the table key as stored in the resource, e.g. "040904B0", and it is what
// language() is expected to give back.
PeFixture::StringTable table(const char *language, Strings strings)
{
    PeFixture::StringTable t;
    t.language = QString::fromLatin1(language);
    t.strings = std::move(strings);
    return t;
}

// The defaults give a 32-bit PE with a version resource, so most rows name only their tables.
PeFixture::Options peOptions(QList<PeFixture::StringTable> tables,
                             PeFixture::Resources resources = PeFixture::Resources::Version, bool pe32Plus = false)
{
    PeFixture::Options options;
    options.tables = std::move(tables);
    options.resources = resources;
    options.pe32Plus = pe32Plus;
    return options;
}

// The usual fixture: US English, then Turkish.
PeFixture::Options twoLanguages()
{
    // Only the first table has CompanyName, and the second holds other versions, so an answer of
    // 9.9.9 would show that the wrong table was read.
    return peOptions({table("040904B0", {{"CompanyName", "Velmoran"},
                                         {"FileVersion", "26.02.01.7"},
                                         {"ProductVersion", "26.02.01"}}),
                      table("041F04B0", {{"FileVersion", "9.9.9.9"}, {"ProductVersion", "9.9.9"}})});
}

// --- PE files: one row per case ------------------------------------------------------

struct PeCase
{
    const char *what;
    PeFixture::Options options;
    // The name passed to value(), in whatever case the row is testing.
    const char *asked;
    // An empty QString where the row expects no value.
    QString expected;
    const char *language;  // the StringTable the strings come from ("" when none)
};

// Test names show the row's name instead of its bytes.
void PrintTo(const PeCase &c, std::ostream *os)
{
    *os << c.what;
}

class PeVersionTest : public testing::TestWithParam<PeCase> {};

TEST_P(PeVersionTest, AnswersTheValueOfTheFirstLanguage)
{
    const PeCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("setup.exe"));
    QString error;
    // Written to a real file so that fromFile is exercised, not only the parser.
    ASSERT_TRUE(PeFixture::write(path, c.options, &error)) << error.toStdString();

    const ExeVersionInfo info = ExeVersionInfo::fromFile(path);
    EXPECT_EQ(info.format(), ExeVersionInfo::Format::Pe);
    EXPECT_EQ(info.value(QString::fromUtf8(c.asked)), c.expected);
    EXPECT_EQ(info.language(), QString::fromLatin1(c.language));

    // The same from the bytes.
    const ExeVersionInfo fromBytes = ExeVersionInfo::fromData(ReadFileBytes(path));
    // fromFile and fromData must agree both on the asked value and on the whole entry list.
    EXPECT_EQ(fromBytes.value(QString::fromUtf8(c.asked)), c.expected);
    EXPECT_EQ(fromBytes.entries(), info.entries());
}

// TurkishFirstWins and ValueOnlyInSecondLanguage show that only the first StringTable is
// consulted: a value found only in a later table answers empty, while language() still names the
// first table.
const PeCase kPeCases[] = {
    {"ProductVersion", twoLanguages(), "ProductVersion", QStringLiteral("26.02.01"), "040904B0"},
    {"FileVersion", twoLanguages(), "FileVersion", QStringLiteral("26.02.01.7"), "040904B0"},
    {"NameWithoutRegardToCase", twoLanguages(), "PRODUCTversion", QStringLiteral("26.02.01"), "040904B0"},
    {"Pe32Plus", peOptions({table("040904B0", {{"ProductVersion", "1.2.3"}})}, PeFixture::Resources::Version, true),
     "ProductVersion", QStringLiteral("1.2.3"), "040904B0"},
    {"TurkishFirstWins",
     peOptions({table("041F04B0", {{"ProductVersion", "1.0"}}), table("040904B0", {{"ProductVersion", "2.0"}})}),
     "ProductVersion", QStringLiteral("1.0"), "041F04B0"},
    {"ValueOnlyInSecondLanguage",
     peOptions({table("040904B0", {{"FileVersion", "3.0"}}), table("041F04B0", {{"ProductVersion", "4.0"}})}),
     "ProductVersion", QString(), "040904B0"},
    {"NoSuchValue", twoLanguages(), "PrivateBuild", QString(), "040904B0"},
    {"NoVersionResource", peOptions({table("040904B0", {{"ProductVersion", "1.0"}})}, PeFixture::Resources::ManifestOnly),
     "ProductVersion", QString(), ""},
    {"NoResourceSection", peOptions({table("040904B0", {{"ProductVersion", "1.0"}})}, PeFixture::Resources::None),
     "ProductVersion", QString(), ""},
    {"NoStringTable", peOptions({}), "ProductVersion", QString(), ""},
    {"BlanksKeptAsStored", peOptions({table("040904B0", {{"ProductVersion", " 26.02.01\t "}})}), "ProductVersion",
     QStringLiteral(" 26.02.01\t "), "040904B0"},
    {"EmptyValue", peOptions({table("040904B0", {{"ProductVersion", ""}, {"FileVersion", "5.0"}})}), "FileVersion",
     QStringLiteral("5.0"), "040904B0"},
    {"OddLengthsKeepAlignment",
     peOptions({table("040904B0", {{"A", "b"}, {"Comments", "odd"}, {"ProductVersion", "7.77.777"}})}),
     "ProductVersion", QStringLiteral("7.77.777"), "040904B0"},
    {"NonAsciiText", peOptions({table("041F04B0", {{"CompanyName", "Velmoran Yazılım Ş.Ç.Ğ €"}})}), "CompanyName",
     QStringLiteral("Velmoran Yazılım Ş.Ç.Ğ €"), "041F04B0"},
};

// Each row's what becomes the test name, so those strings must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ExeVersionInfo, PeVersionTest, testing::ValuesIn(kPeCases),
                         [](const testing::TestParamInfo<PeCase> &info) { return std::string(info.param.what); });

TEST(ExeVersionInfoPe, EntriesComeInFileOrder)
{
    // build keeps the image in memory together with the offset and size of the version resource,
    // which the damage tests below rely on.
    const ExeVersionInfo info = ExeVersionInfo::fromData(PeFixture::build(twoLanguages()).bytes);
    const QList<ExeVersionInfo::Entry> expected{{QStringLiteral("CompanyName"), QStringLiteral("Velmoran")},
                                                {QStringLiteral("FileVersion"), QStringLiteral("26.02.01.7")},
                                                {QStringLiteral("ProductVersion"), QStringLiteral("26.02.01")}};
    // entries() lists the first table in file order, with names in their stored case.
    EXPECT_EQ(info.entries(), expected);
    // contains() matches names without regard to case, like value().
    EXPECT_TRUE(info.contains(u"companyname"));
    EXPECT_FALSE(info.contains(u"Comments"));
}

TEST(ExeVersionInfoPe, EmptyValueExistsButIsEmpty)
{
    const ExeVersionInfo info =
        ExeVersionInfo::fromData(PeFixture::build(peOptions({table("040904B0", {{"ProductVersion", ""}})})).bytes);
    // The stored value is empty, so value() equals a missing one; only contains() tells the two
    // apart.
    EXPECT_TRUE(info.contains(u"ProductVersion"));
    EXPECT_EQ(info.value(u"ProductVersion"), QString());
}

// Cut anywhere before the end of the version resource's data, the file answers empty;
// cut after it, the whole answer is there.
TEST(ExeVersionInfoPe, TruncatedAtEveryPoint)
{
    const PeFixture::Image image = PeFixture::build(twoLanguages());
    ASSERT_GT(image.versionOffset, 0);
    const qsizetype versionEnd = image.versionOffset + image.versionSize;
    // Every cut from no bytes up to the full image, both ends included.
    for (qsizetype cut = 0; cut <= image.bytes.size(); ++cut) {
        // first(cut) views the leading cut bytes without copying them.
        const ExeVersionInfo info = ExeVersionInfo::fromData(QByteArrayView(image.bytes).first(cut));
        if (cut < versionEnd)
            EXPECT_TRUE(info.isEmpty()) << "cut at " << cut;
        else
            EXPECT_EQ(info.value(u"ProductVersion"), QStringLiteral("26.02.01")) << "cut at " << cut;
    }
}

// Every byte of the headers, the resource directory and the version tree replaced by
// values that make counts, offsets and lengths go wrong: never a crash or a hang.
TEST(ExeVersionInfoPe, CorruptBytesNeverCrash)
{
    const PeFixture::Image image = PeFixture::build(twoLanguages());
    // Bytes that turn counts, offsets and lengths into zero, one, either side of the signed-byte
    // boundary, or all ones.
    const quint8 replacements[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    for (qsizetype at = 0; at < image.bytes.size(); ++at) {
        for (quint8 value : replacements) {
            // A fresh copy each time, so exactly one byte differs from the image.
            QByteArray bytes = image.bytes;
            bytes[at] = char(value);
            const ExeVersionInfo info = ExeVersionInfo::fromData(bytes);
            // A value read from inside the resource cannot have more characters than the resource
            // has bytes.
            for (const auto &[name, text] : info.entries())
                EXPECT_LE(text.size(), image.versionSize);
        }
    }
}

// Random damage anywhere: every answer stays inside the version resource and agrees with
// itself. Damage only after the version resource (which nothing needs, as the cuts
// above show) leaves the answer as it was. The build under AddressSanitizer turns any
// read outside the data into a failure.
TEST(ExeVersionInfoPe, RandomDamageNeverCrashes)
{
    const PeFixture::Image image = PeFixture::build(twoLanguages());
    const QByteArray &original = image.bytes;
    const qsizetype versionEnd = image.versionOffset + image.versionSize;
    ASSERT_LT(versionEnd, original.size()) << "the fixture has bytes after its version resource";
    const ExeVersionInfo undamaged = ExeVersionInfo::fromData(original);
    ASSERT_FALSE(undamaged.isEmpty());

    // A fixed seed, so a failing round repeats identically on every run.
    std::mt19937 random(20260201);
    std::uniform_int_distribution<qsizetype> anywhere(0, original.size() - 1);
    // Positions from versionEnd on touch only bytes after the version resource.
    std::uniform_int_distribution<qsizetype> afterVersion(versionEnd, original.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    int unchanged = 0, changed = 0;
    for (int round = 0; round < 3000; ++round) {
        // Every fourth round (3, 7, 11, ...) damages only bytes after the version resource; the
        // other rounds damage anywhere.
        const bool onlyAfter = round % 4 == 3;
        QByteArray bytes = original;
        // Rounds change 1 to 8 bytes in turn: round 0 changes one, round 7 eight, and round 8 one
        // again; positions may repeat.
        for (int n = 0; n < 1 + round % 8; ++n)
            bytes[onlyAfter ? afterVersion(random) : anywhere(random)] = char(byte(random));
        const ExeVersionInfo info = ExeVersionInfo::fromData(bytes);
        if (onlyAfter) {
            ASSERT_EQ(info.entries(), undamaged.entries()) << "round " << round;
            continue;
        }
        // Tallies whether this round's damage changed the answer, for the final check that both
        // outcomes occurred.
        ++(info.entries() == undamaged.entries() ? unchanged : changed);
        for (const auto &[name, text] : info.entries()) {
            // Name and text together must still fit inside the version resource.
            ASSERT_LE(name.size() + text.size(), image.versionSize) << "round " << round;
            // Every listed name must be found again through contains(), so the list and the lookup
            // agree even on damaged data.
            ASSERT_TRUE(info.contains(name)) << "round " << round;
        }
        // A non-empty answer can only have come from reading it as PE.
        if (!info.isEmpty())
            ASSERT_EQ(info.format(), ExeVersionInfo::Format::Pe) << "round " << round;
    }
    // The rounds reached both the answers damage spoils and those it leaves alone.
    EXPECT_GT(unchanged, 0);
    EXPECT_GT(changed, 0);
}

// Blocks whose lengths contradict their parents: answered without reading past the data.
TEST(ExeVersionInfoPe, ContradictoryBlockLengths)
{
    const PeFixture::Image image = PeFixture::build(twoLanguages());
    // The root block of the version tree: the damages treat its first 16-bit word as its length
    // and the word at root + 2 as the fixed info's length.
    const qsizetype root = image.versionOffset;
    struct Damage
    {
        const char *what;
        qsizetype at;
        quint16 value;
    };
    const Damage damages[] = {
        {"root shorter than its header", root, 4},
        {"root longer than the resource", root, 0xFFFF},
        {"fixed info longer than the root", root + 2, 0xFFFF},
        {"zero-length root", root, 0},
    };
    for (const Damage &d : damages) {
        QByteArray bytes = image.bytes;
        // Overwrites the two bytes at d.at with the value, little-endian.
        qToLittleEndian<quint16>(d.value, bytes.data() + d.at);
        const ExeVersionInfo info = ExeVersionInfo::fromData(bytes);
        for (const auto &[name, text] : info.entries())
            EXPECT_LE(text.size(), image.versionSize) << d.what;
    }
}

// Cross-check of our fixture with an independent reader: Python's pefile reads the same
// first StringTable and the same fixed version numbers.
TEST(ExeVersionInfoPe, FixtureAgreesWithPythonPefile)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // Skipped where the interpreter is absent, rather than failed.
    if (!QFileInfo(python).isExecutable())
        GTEST_SKIP() << "no /usr/bin/python3 (setup.sh installs python3-pefile)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fixture.exe"));
    // Both PE32 and PE32+ headers are checked; each pass overwrites the same path.
    for (bool pe32Plus : {false, true}) {
        PeFixture::Options options = twoLanguages();
        options.pe32Plus = pe32Plus;
        ASSERT_TRUE(PeFixture::write(path, options));

        // The script prints as JSON the optional header's magic, the fixed file version words, and
        // each StringTable of StringFileInfo with its entries. Exit code 77 marks a missing pefile
        // module, so the test can skip instead of failing.
        const char *script = R"(
import json, sys
try:
    import pefile
except ImportError:
    sys.exit(77)
pe = pefile.PE(sys.argv[1])
out = {"magic": pe.OPTIONAL_HEADER.Magic, "tables": []}
fixed = pe.VS_FIXEDFILEINFO[0]
out["fileMS"], out["fileLS"] = fixed.FileVersionMS, fixed.FileVersionLS
for info in pe.FileInfo:
    for entry in info:
        if entry.Key == b"StringFileInfo":
            for table in entry.StringTable:
                out["tables"].append({"lang": table.LangID.decode(),
                    "entries": {k.decode(): v.decode() for k, v in table.entries.items()}})
print(json.dumps(out))
)";
        QProcess process;
        process.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
        // Waits up to 60000 ms, i.e. one minute, for the interpreter.
        ASSERT_TRUE(process.waitForFinished(60000));
        if (process.exitCode() == 77)
            GTEST_SKIP() << "python3-pefile is not installed (setup.sh installs it)";
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QJsonObject out = QJsonDocument::fromJson(process.readAllStandardOutput()).object();

        // 0x10B and 0x20B are the PE32 and PE32+ optional header magic numbers.
        EXPECT_EQ(out.value(QStringLiteral("magic")).toInt(), pe32Plus ? 0x20B : 0x10B);
        EXPECT_EQ(out.value(QStringLiteral("fileMS")).toInteger(), (26 << 16) | 2);
        EXPECT_EQ(out.value(QStringLiteral("fileLS")).toInteger(), (1 << 16) | 7);
        // pefile stops after the first StringTable of such a small StringFileInfo; the
        // first is the one that counts.
        const QJsonObject first = out.value(QStringLiteral("tables")).toArray().first().toObject();
        const ExeVersionInfo ours = ExeVersionInfo::fromFile(path);
        EXPECT_EQ(first.value(QStringLiteral("lang")).toString(), ours.language());
        const QJsonObject entries = first.value(QStringLiteral("entries")).toObject();
        // Same number of entries, and each of ours equal to pefile's value under the same name.
        EXPECT_EQ(entries.size(), ours.entries().size());
        for (const auto &[name, text] : ours.entries())
            EXPECT_EQ(entries.value(name).toString(), text) << name.toStdString();
    }
}

// --- ELF files -----------------------------------------------------------------------

const QString kNoteSample = QStringLiteral(VERSION_NOTE_SAMPLE);

TEST(ExeVersionInfoElf, ReadsTheNoteOfOurBuild)
{
    // VERSION_NOTE_SAMPLE is a path fixed at compile time to a binary whose note stores 26.02.01
    // as both versions; a note has no CompanyName and no language.
    const ExeVersionInfo info = ExeVersionInfo::fromFile(kNoteSample);
    EXPECT_EQ(info.format(), ExeVersionInfo::Format::Elf);
    EXPECT_EQ(info.value(u"ProductVersion"), QStringLiteral("26.02.01"));
    EXPECT_EQ(info.value(u"FileVersion"), QStringLiteral("26.02.01"));
    EXPECT_EQ(info.value(u"CompanyName"), QString());
    EXPECT_EQ(info.language(), QString());
}

TEST(ExeVersionInfoElf, ExecutableWithoutNoteIsEmpty)
{
    // This test program is built without a version note.
    const ExeVersionInfo info = ExeVersionInfo::fromFile(QStringLiteral("/proc/self/exe"));
    // /proc/self/exe is the running test binary, which is still recognised as ELF though it has no
    // note.
    EXPECT_EQ(info.format(), ExeVersionInfo::Format::Elf);
    EXPECT_TRUE(info.isEmpty());
}

// Without section headers (as after sstrip) the note is found through PT_NOTE.
TEST(ExeVersionInfoElf, FoundThroughProgramHeadersWithoutSections)
{
    QByteArray bytes = ReadFileBytes(kNoteSample);
    ASSERT_GT(bytes.size(), 64);
    // Byte 4 is EI_CLASS, and 2 means 64-bit; this fixes the header offsets written below.
    ASSERT_EQ(bytes.at(4), 2) << "a 64-bit sample";
    // With e_shoff and e_shnum zeroed, the reader has only the program headers to go on.
    qToLittleEndian<quint64>(0, bytes.data() + 0x28);  // e_shoff
    qToLittleEndian<quint16>(0, bytes.data() + 0x3C);  // e_shnum
    EXPECT_EQ(ExeVersionInfo::fromData(bytes).value(u"ProductVersion"), QStringLiteral("26.02.01"));
}

TEST(ExeVersionInfoElf, TruncatedOrDamagedNeverCrashes)
{
    const QByteArray original = ReadFileBytes(kNoteSample);
    // Cut points: densely through the headers and notes at the start, then spread out.
    for (qsizetype cut = 0; cut <= original.size(); cut += cut < 4096 ? 1 : 509) {
        const ExeVersionInfo info = ExeVersionInfo::fromData(QByteArrayView(original).first(cut));
        // A cut file answers either nothing or the right version, never a wrong one.
        EXPECT_TRUE(info.isEmpty() || info.value(u"ProductVersion") == QStringLiteral("26.02.01")) << "cut at " << cut;
    }
    const quint8 replacements[] = {0x00, 0x7F, 0xFF};
    for (qsizetype at = 0; at < qMin<qsizetype>(original.size(), 2048); ++at) {
        for (quint8 value : replacements) {
            QByteArray bytes = original;
            bytes[at] = char(value);
            // The result is ignored: only returning at all is checked, over the first 2048 bytes.
            ExeVersionInfo::fromData(bytes);
        }
    }
}

// One ELF note as elf32WithNotes lays it out: namesz, descsz and type words, then the owner, then
// the description.
struct Note
{
    QByteArray owner;  // without the terminating zero
    quint32 type;
    QByteArray description;
};

// Writes numbers in one byte order.
class EndianWriter
{
public:
    explicit EndianWriter(bool bigEndian) : m_bigEndian(bigEndian) {}
    QByteArray bytes;
    void u16(quint16 v) { put(v); }
    void u32(quint32 v) { put(v); }
    // Pads with zeros to the next multiple of 4: a size of 10 gets 2 bytes, a size of 12 none.
    void pad4() { bytes.append((4 - bytes.size() % 4) % 4, '\0'); }

private:
    template<typename T>
    void put(T v)
    {
        char b[sizeof(T)];
        m_bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        bytes.append(b, sizeof(T));
    }
    bool m_bigEndian;
};

// A minimal 32-bit ELF file of the given byte order with one PT_NOTE segment holding
// the notes, and no sections.
QByteArray elf32WithNotes(bool bigEndian, const QList<Note> &notes)
{
    EndianWriter notesWriter(bigEndian);
    for (const Note &n : notes) {
        // namesz counts the terminating zero, e.g. 7 for a six-letter owner; the name and the
        // description are each padded to 4 bytes.
        notesWriter.u32(quint32(n.owner.size() + 1));
        notesWriter.u32(quint32(n.description.size()));
        notesWriter.u32(n.type);
        notesWriter.bytes.append(n.owner).append('\0');
        notesWriter.pad4();
        notesWriter.bytes.append(n.description);
        notesWriter.pad4();
    }
    const quint32 notesSize = quint32(notesWriter.bytes.size());

    EndianWriter w(bigEndian);
    w.bytes.append("\x7f" "ELF", 4);
    w.bytes.append(char(1));                  // 32 bit
    w.bytes.append(char(bigEndian ? 2 : 1));  // byte order
    w.bytes.append(char(1));                  // version
    // The rest of the 16-byte e_ident: 4 magic bytes, plus the 3 bytes above, plus these 9 zeros.
    w.bytes.append(9, '\0');
    w.u16(2);                     // e_type: executable
    w.u16(bigEndian ? 20 : 3);    // e_machine: PowerPC or i386
    w.u32(1);                     // e_version
    w.u32(0);                     // e_entry
    // Program headers start right after the 52-byte ELF32 header.
    w.u32(52);                    // e_phoff
    w.u32(0);                     // e_shoff
    w.u32(0);                     // e_flags
    w.u16(52);                    // e_ehsize
    w.u16(32);                    // e_phentsize
    w.u16(1);                     // e_phnum
    w.u16(40);                    // e_shentsize
    w.u16(0);                     // e_shnum
    w.u16(0);                     // e_shstrndx
    w.u32(4);                     // p_type: PT_NOTE
    // Notes follow the single 32-byte program header: 52 + 32 = 84.
    w.u32(84);                    // p_offset
    w.u32(0);                     // p_vaddr
    w.u32(0);                     // p_paddr
    w.u32(notesSize);             // p_filesz
    w.u32(notesSize);             // p_memsz
    w.u32(4);                     // p_flags: read
    w.u32(4);                     // p_align
    w.bytes.append(notesWriter.bytes);
    return w.bytes;
}

struct ElfCase
{
    const char *what;
    bool bigEndian;
    QList<Note> notes;
    QString productVersion;
};

// Test names show the row's name instead of its bytes.
void PrintTo(const ElfCase &c, std::ostream *os)
{
    *os << c.what;
}

class ElfNoteTest : public testing::TestWithParam<ElfCase> {};

TEST_P(ElfNoteTest, FindsTheNuvatoNote)
{
    const ElfCase &c = GetParam();
    const ExeVersionInfo info = ExeVersionInfo::fromData(elf32WithNotes(c.bigEndian, c.notes));
    EXPECT_EQ(info.format(), ExeVersionInfo::Format::Elf);
    EXPECT_EQ(info.value(u"ProductVersion"), c.productVersion);
}

// An unrelated note of another owner; AfterAnotherNote puts it first so the reader must step past
// it.
const Note kGnuNote{"GNU", 1, QByteArray("\x00\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00", 16)};
const Note kVersionNote{"Nuvato", 1, "ProductVersion=3.4.5\nFileVersion=3.4.5.6\n"};

// Rows pin the matching rules. The owner must match exactly and the type must be 1. Lines may end
// in LF or CRLF, with or without a final break. Lines without a name are skipped. A value runs
// from the first '=' to the line end, and a zero byte ends the text.
const ElfCase kElfCases[] = {
    {"LittleEndian32", false, {kVersionNote}, QStringLiteral("3.4.5")},
    {"BigEndian32", true, {kVersionNote}, QStringLiteral("3.4.5")},
    {"AfterAnotherNote", true, {kGnuNote, kVersionNote}, QStringLiteral("3.4.5")},
    {"OnlyAnotherOwner", false, {kGnuNote}, QString()},
    {"OtherTypeOfOurOwner", false, {{"Nuvato", 2, "ProductVersion=1\n"}}, QString()},
    {"OwnerPrefixOnly", false, {{"Nuvat", 1, "ProductVersion=1\n"}}, QString()},
    {"CrLfLinesAndNoFinalBreak", false, {{"Nuvato", 1, "FileVersion=2\r\nProductVersion=2.5"}}, QStringLiteral("2.5")},
    {"LinesWithoutEquals", false, {{"Nuvato", 1, "junk\n=x\nProductVersion=6=7\n"}}, QStringLiteral("6=7")},
    {"ZeroEndsTheText", false, {{"Nuvato", 1, QByteArray("ProductVersion=8\0ProductVersion=9\n", 34)}},
     QStringLiteral("8")},
    {"Utf8Text", false, {{"Nuvato", 1, "ProductVersion=ş1\n"}}, QStringLiteral("ş1")},
};

INSTANTIATE_TEST_SUITE_P(ExeVersionInfo, ElfNoteTest, testing::ValuesIn(kElfCases),
                         [](const testing::TestParamInfo<ElfCase> &info) { return std::string(info.param.what); });

TEST(ExeVersionInfoElf, NoteRunningPastItsSegmentIsIgnored)
{
    QByteArray bytes = elf32WithNotes(false, {kVersionNote});
    // 84 + 4 is the first note's descsz; this huge value runs the note past its segment, so
    // nothing is read.
    qToLittleEndian<quint32>(0xFFFFFFF0u, bytes.data() + 84 + 4);  // descsz
    EXPECT_TRUE(ExeVersionInfo::fromData(bytes).isEmpty());
    // 52 + 16 is p_filesz; enlarging the segment past the file as well still yields nothing.
    qToLittleEndian<quint32>(0xFFFFFFF0u, bytes.data() + 52 + 16);  // p_filesz
    EXPECT_TRUE(ExeVersionInfo::fromData(bytes).isEmpty());
}

// --- Neither PE nor ELF ------------------------------------------------------------

struct OtherCase
{
    const char *what;
    QByteArray bytes;
};

// Test names show the row's name instead of its bytes.
void PrintTo(const OtherCase &c, std::ostream *os)
{
    *os << c.what;
}

class OtherFileTest : public testing::TestWithParam<OtherCase> {};

TEST_P(OtherFileTest, AnswersEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(WriteFileBytes(path, GetParam().bytes));
    const ExeVersionInfo info = ExeVersionInfo::fromFile(path);
    EXPECT_TRUE(info.isEmpty());
    EXPECT_EQ(info.value(u"ProductVersion"), QString());
}

// Files that start like an executable but stop short or lack the later headers, plus unrelated
// formats; class byte 3 in ElfOfUnknownClass is neither 1 (32-bit) nor 2 (64-bit).
const OtherCase kOtherCases[] = {
    {"EmptyFile", QByteArray()},
    {"TextFile", QByteArray("ProductVersion=26.02.01\n")},
    {"OnlyMz", QByteArray("MZ")},
    {"OnlyElfMagic", QByteArray("\x7f" "ELF")},
    {"ElfOfUnknownClass", QByteArray("\x7f" "ELF\x03\x01\x01", 7) + QByteArray(64, '\0')},
    {"MzWithoutPe", QByteArray("MZ") + QByteArray(200, '\0')},
    {"ZipArchive", QByteArray("PK\x03\x04", 4) + QByteArray(100, '\x11')},
};

INSTANTIATE_TEST_SUITE_P(ExeVersionInfo, OtherFileTest, testing::ValuesIn(kOtherCases),
                         [](const testing::TestParamInfo<OtherCase> &info) { return std::string(info.param.what); });

TEST(ExeVersionInfoFile, MissingFileOrFolderIsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(ExeVersionInfo::fromFile(dir.filePath(QStringLiteral("missing.exe"))).isEmpty());
    // A folder and an empty path both answer empty, and a folder's format is Unknown.
    EXPECT_TRUE(ExeVersionInfo::fromFile(dir.path()).isEmpty());
    EXPECT_TRUE(ExeVersionInfo::fromFile(QString()).isEmpty());
    EXPECT_EQ(ExeVersionInfo::fromFile(dir.path()).format(), ExeVersionInfo::Format::Unknown);
}

} // namespace
