/*
 * Checks platform::IniFile against real files in a temporary folder. The areas covered are
 * unchanged round trips byte for byte, edits that touch only their own lines, lookups that ignore
 * case under any locale, refusal of names and values that could not be read back, and errors for
 * paths that cannot be loaded or saved. Most tests go through the fixture's edit helper, which
 * writes the starting bytes, loads them, applies one change, saves, and answers the file's bytes
 * for an exact comparison. Case tables use SCOPED_TRACE so a failure names the case that broke.
 */
#include "IniFile.h"

#include "FileTestSupport.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <functional>
#include <unistd.h>

using platform::IniFile;
using platform::IniFileError;
using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// A fresh IniFile and a save to a missing file both start with these bytes, but the "new section
// in an empty file" case shows an existing empty file gets none, so the mark follows what the
// loaded file had.
const QByteArray kMark("\xEF\xBB\xBF");

// Each test gets its own temporary folder, removed with the fixture, so files from one test never
// meet another's.
class IniFileTest : public ::testing::Test
{
protected:
    // With no argument this is settings.ini, the file that edit() and most tests work on.
    QString path(const QString &name = QStringLiteral("settings.ini")) const { return m_dir.filePath(name); }

    // Writes bytes as the file, loads it, applies change and saves; answers the bytes.
    QByteArray edit(const QByteArray &before, const std::function<void(IniFile &)> &change)
    {
        // EXPECT, not ASSERT, because gtest's ASSERT macros cannot be used in a function that
        // returns a value; a failed write still shows up in the compared bytes.
        EXPECT_TRUE(WriteFileBytes(path(), before));
        // Loading through the constructor also records the path, so the argument-less save() below
        // writes back to the same file.
        IniFile ini(path());
        change(ini);
        ini.save();
        // Reads the file from disk rather than calling toBytes(), so the check covers what save()
        // really wrote.
        return ReadFileBytes(path());
    }

    QTemporaryDir m_dir;
};

// One layout: a label for SCOPED_TRACE and the exact bytes that must survive a load and save
// untouched.
struct LayoutCase
{
    const char *what;
    QByteArray bytes;
};

// Files of every layout the family's programs and people's editors leave behind come
// back byte for byte when nothing is changed.
TEST_F(IniFileTest, LoadAndSaveKeepTheFileAsItWas)
{
    // The cases cover the mark present or absent, CR LF, LF and mixed line ends, a missing last
    // line break, lines the reader ignores, a section repeated in another case, and multi-byte
    // text.
    const LayoutCase cases[] = {
        {"empty file", ""},
        {"mark only", kMark},
        {"mark, CR LF", kMark + "[OyStored]\r\nINSTALLTYPE=1\r\nKPIP=10.0.0.5\r\n"},
        {"no mark, LF", "[OyStored]\nINSTALLTYPE=1\nSURUCU=D\n"},
        {"no final line break", "[A]\r\nx=1\r\n[B]\r\ny=2"},
        {"mixed line endings", "[A]\nx=1\r\ny=2\n\r\n[B]\r\nz=3\n"},
        {"comments, blanks and odd lines", "; top comment\r\n\r\nloose=before sections\r\n[A] ; note\r\n"
                                           "  spaced key  =  spaced value  \r\nno equals sign\r\n=no key\r\n"
                                           "# hash line\r\n\r\n\r\n[B]\r\n"},
        {"same section twice", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n"},
        {"Turkish and wider text", kMark + "[Ayarlar]\r\nŞİFRE=çğıöşü İĞÜ\r\nemoji=\xF0\x9F\x98\x80\r\n"},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The empty lambda makes edit() a plain load-then-save, so any difference can only come
        // from parsing or writing.
        EXPECT_EQ(edit(c.bytes, [](IniFile &) {}), c.bytes);
    }
}

// Starting bytes, one change made through the IniFile calls, and the exact bytes the saved file
// must then hold.
struct EditCase
{
    const char *what;
    QByteArray before;
    std::function<void(IniFile &)> change;
    QByteArray after;
};

TEST_F(IniFileTest, WritesChangeOnlyTheirOwnLines)
{
    // The expectations fix the placement rules. A changed key keeps its written name and spacing,
    // so "KpIp = " stays. A new key goes right after the section's last key line, so in
    // "[A]\nx=1\n; about B" it lands before the comment. A new section is appended after one blank
    // line, using the file's own line ending. A file without a final break gets one before the new
    // section, and the new last line then has none. Section and key lookups ignore case, so "a"
    // finds [A] and "X" deletes x.
    const EditCase cases[] = {
        {"existing key keeps its spelling and spacing", kMark + "; c\r\n[OyStored]\r\nKpIp = 10.0.0.5\r\nSURUCU=C\r\n",
         [](IniFile &ini) { ini.writeString("OyStored", "KPIP", "10.0.0.9"); },
         kMark + "; c\r\n[OyStored]\r\nKpIp = 10.0.0.9\r\nSURUCU=C\r\n"},
        {"new key goes after the section's last key, before blank lines and comments",
         "[A]\nx=1\n; about B\n\n[B]\ny=2\n", [](IniFile &ini) { ini.writeString("a", "new", "v"); },
         "[A]\nx=1\nnew=v\n; about B\n\n[B]\ny=2\n"},
        {"new key in a section without keys", "[A]\r\n[B]\r\ny=2\r\n", [](IniFile &ini) { ini.writeString("A", "k", "1"); },
         "[A]\r\nk=1\r\n[B]\r\ny=2\r\n"},
        {"new section at the end, apart from the rest", kMark + "[A]\r\nx=1",
         [](IniFile &ini) { ini.writeString("OyStored", "SURUCU", "D"); },
         kMark + "[A]\r\nx=1\r\n\r\n[OyStored]\r\nSURUCU=D"},
        {"new section in an empty file", "", [](IniFile &ini) { ini.writeString("S", "k", "v"); }, "[S]\r\nk=v\r\n"},
        {"LF file gets LF lines", "[A]\nx=1\n", [](IniFile &ini) { ini.writeString("A", "y", "2"); }, "[A]\nx=1\ny=2\n"},
        {"first of two equal keys changes", "[A]\nx=1\nX=2\n", [](IniFile &ini) { ini.writeString("A", "x", "9"); },
         "[A]\nx=9\nX=2\n"},
        {"delete a key", "[A]\r\nx=1\r\ny=2\r\n", [](IniFile &ini) { ini.deleteKey(u"A", u"X"); }, "[A]\r\ny=2\r\n"},
        {"delete the last line without line break", "[A]\nx=1\ny=2", [](IniFile &ini) { ini.deleteKey(u"A", u"y"); },
         "[A]\nx=1"},
        {"erase every copy of a section", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", [](IniFile &ini) { ini.eraseSection(u"A"); },
         "[B]\ny=2\n"},
        {"numbers and truth values", "[N]\n", [](IniFile &ini) {
             // writeInteger writes the decimal form and writeBool writes 1 or 0; the new lines
             // take the LF ending already in the file.
             ini.writeInteger("N", "i", -42);
             ini.writeBool("N", "b", true);
             ini.writeBool("N", "c", false);
         },
         "[N]\ni=-42\nb=1\nc=0\n"},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(edit(c.before, c.change), c.after);
    }
}

TEST_F(IniFileTest, ReadsValuesAsTheFamilysReadersDo)
{
    // The file mixes a key above any section, a header with a trailing comment, a padded name and
    // value, a duplicate key whose first copy is empty, a commented-out key, a value holding "=",
    // and the section written again in lower case at the end.
    ASSERT_TRUE(WriteFileBytes(path(), kMark + "loose=1\r\n[OyStored] ; comment\r\n  INSTALLTYPE  =  3 \t\r\n"
                                               "KPIP=\r\nKPIP=second\r\n; SURUCU=X\r\nformula=a=b\r\n[Other]\r\nx=1\r\n"
                                               "[oystored]\r\nLATE=yes\r\n"));
    // A const object, so every call below must work on a read-only IniFile.
    const IniFile ini(path());
    struct Case
    {
        const char16_t *section;
        const char16_t *key;
        const char16_t *expected;
    } cases[] = {
        {u"OyStored", u"INSTALLTYPE", u"3"},  // blanks around name and value dropped
        {u"OyStored", u"KPIP", u""},          // the first of two equal keys counts
        {u"OyStored", u"formula", u"a=b"},    // only the first "=" separates
        {u"OyStored", u"SURUCU", u"<none>"},  // a commented-out key is no key
        {u"OyStored", u"loose", u"<none>"},   // keys before the first section belong to none
        {u"OyStored", u"LATE", u"yes"},       // a section written twice is one section
        {u"Other", u"X", u"1"},
        {u"Missing", u"x", u"<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        EXPECT_EQ(ini.readString(c.section, c.key, QStringLiteral("<none>")), QString::fromUtf16(c.expected));
    }
    // Each section is listed once, in first-seen order with its first header's spelling, so the
    // later [oystored] adds no entry.
    EXPECT_EQ(ini.sections(), (QStringList{"OyStored", "Other"}));
    // keys() merges both copies of the section in file order, lists the duplicate KPIP once, and
    // leaves out the loose key above the first header.
    EXPECT_EQ(ini.keys(u"OYSTORED"), (QStringList{"INSTALLTYPE", "KPIP", "formula", "LATE"}));
    // sectionValues gives raw name=value entries rather than values alone.
    EXPECT_EQ(ini.sectionValues(u"Other"), QStringList{"x=1"});
    EXPECT_TRUE(ini.valueExists(u"oystored", u"kpip"));
    EXPECT_FALSE(ini.valueExists(u"Other", u"kpip"));
    EXPECT_FALSE(ini.sectionExists(u"Yok"));
}

TEST_F(IniFileTest, ReadsNumbersAndTruthValues)
{
    // Worked values: "$1F" is hex 31 and "0x10" is 16, while "$FFFFFFFF" and "-$1" both come back
    // as -1. 99999999999 is beyond an int and falls back to the default 555, as do text, an empty
    // value and a missing key.
    ASSERT_TRUE(WriteFileBytes(path(), "[N]\ndec=12\nneg=-7\nhex=$1F\nchex=0x10\nall=$FFFFFFFF\nbig=99999999999\n"
                                       "text=abc\nempty=\nsign=-$1\n"));
    const IniFile ini(path());
    struct Case
    {
        const char16_t *key;
        int expected;
    } cases[] = {{u"dec", 12},   {u"neg", -7},     {u"hex", 31},   {u"chex", 16}, {u"all", -1},
                 {u"big", 555},  {u"text", 555},   {u"empty", 555}, {u"sign", -1}, {u"missing", 555}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        EXPECT_EQ(ini.readInteger(u"N", c.key, 555), c.expected);
    }
    // 12 counts as true, a missing key answers the default, and "abc" with a true default answers
    // true.
    EXPECT_TRUE(ini.readBool(u"N", u"dec", false));
    EXPECT_FALSE(ini.readBool(u"N", u"missing", false));
    EXPECT_TRUE(ini.readBool(u"N", u"text", true));
}

// Names fold the same way whatever the locale: a Turkish locale must not make
// "installtype" miss "INSTALLTYPE".
TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseUnderATurkishLocale)
{
    // Saves Qt's default locale and the C library's locale so both can be put back; switching both
    // means a case fold through either one would show here.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // setlocale answers null where tr_TR.UTF-8 is not installed; the checks then run under Qt's
    // Turkish locale alone, and a skip is reported at the end.
    const bool turkishC = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    // Under a Turkish C locale, towupper maps 'i' to the dotted capital U+0130, so a fold through
    // it would make "installtype" differ from "INSTALLTYPE".
    if (turkishC)
        EXPECT_EQ(std::towupper(L'i'), wint_t(0x130)); // the locale really is Turkish

    // Built without a file, so these checks run on what writeString put in memory.
    IniFile ini;
    ini.writeString("OyStored", "INSTALLTYPE", "3");
    ini.writeString("Şube", "İL", "İstanbul");
    // Turkish letters must match across case (ş with Ş, İl with İL), but S and Ş are different
    // letters and the dotless ı is not i, so those two lookups must fail.
    struct Case
    {
        const char16_t *section;
        const char16_t *key;
        bool found;
    } cases[] = {
        {u"oystored", u"installtype", true},
        {u"OYSTORED", u"InstallType", true},
        {u"şube", u"İl", true},
        {u"ŞUBE", u"İL", true},
        {u"Sube", u"İL", false}, // a different letter, not a case
        {u"OyStored", u"ınstalltype", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        EXPECT_EQ(ini.valueExists(c.section, c.key), c.found);
    }
    // A write under a differently cased name updates the stored key in place, keeping the spelling
    // INSTALLTYPE, instead of adding a second key.
    ini.writeString("oystored", "installtype", "1"); // changes the existing key
    EXPECT_EQ(ini.keys(u"OyStored"), QStringList{"INSTALLTYPE"});
    EXPECT_EQ(ini.readString(u"OYSTORED", u"INSTALLTYPE"), "1");

    // Locales are restored before any skip, since GTEST_SKIP returns from the test and these
    // settings are process-wide.
    std::setlocale(LC_ALL, previousC.c_str());
    QLocale::setDefault(previous);
    if (!turkishC)
        GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (package locales-all); checked under Qt's Turkish locale only";
}

TEST_F(IniFileTest, ValuesRoundTripExactlyOrAreRefused)
{
    // writable means canWriteValue accepts the value and writeString stores it; exact means it
    // reads back identical after a save and a load. Blanks at either end are writable but not
    // exact, since reads drop blanks around values. Line breaks, NUL and unpaired surrogates are
    // refused.
    struct Case
    {
        const char *what;
        QString value;
        bool writable;
        bool exact;
    } cases[] = {
        {"plain", "abc", true, true},
        {"empty", "", true, true},
        {"Turkish letters", "Şişli İĞÜ ıöç", true, true},
        {"surrogate pair", QString::fromUtf16(u"a\U0001F600b"), true, true},
        {"complemented letters", QString(QChar(0xFFBE)) + QChar(0xFFFE), true, true},
        {"equals signs and semicolons", "a=b;c", true, true},
        {"blank at the end", "abc ", true, false},
        {"tab at the start", "\tabc", true, false},
        {"line feed", "a\nb", false, false},
        {"carriage return", "a\rb", false, false},
        {"NUL", QString(QChar(0)) + "x", false, false},
        {"lone high surrogate", QString(QChar(0xD83D)) + "x", false, false},
        {"lone low surrogate", QString(QChar(0xDE00)), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IniFile::canWriteValue(c.value), c.writable);
        EXPECT_EQ(IniFile::readsBackUnchanged(c.value), c.exact);
        // A fresh object per case, with a key already in the section, so a refused write can be
        // seen to leave the section as it was.
        IniFile ini;
        ini.writeString("S", "before", "1");
        if (!c.writable) {
            // A refused value throws std::invalid_argument and adds no key: the section still
            // holds only "before".
            EXPECT_THROW(ini.writeString("S", "k", c.value), std::invalid_argument);
            EXPECT_EQ(ini.keys(u"S"), QStringList{"before"});
            continue;
        }
        ini.writeString("S", "k", c.value);
        ini.writeString("S", "after", "2");
        // Round-trips through a real file so encoding and line splitting are both exercised;
        // "before" and "after" would catch a value that split or swallowed a line.
        ini.save(path());
        const IniFile back(path());
        // Compared against c.exact, so inexact cases must really differ once read back, not merely
        // be allowed to.
        EXPECT_EQ(back.readString(u"S", u"k") == c.value, c.exact);
        EXPECT_EQ(back.keys(u"S"), (QStringList{"before", "k", "after"}));
    }
}

TEST_F(IniFileTest, RefusesNamesThatCouldNotBeFoundAgain)
{
    // Each pair is a section and key that a reader could not find again once written. They cover
    // blank or padded names, a bracket, a line break, an empty key, "=" in the key, and keys
    // starting with "[" or ";". An empty section name is absent here, because "" is a section of
    // its own.
    const std::pair<QString, QString> cases[] = {
        {"  ", "k"}, {"a]b", "k"}, {" S", "k"}, {"S\n", "k"}, {"S", ""},
        {"S", "a=b"}, {"S", " k"}, {"S", "[k"}, {"S", ";k"}, {"S", "k\r"},
    };
    for (const auto &[section, key] : cases) {
        SCOPED_TRACE((section + u'|' + key).toStdString());
        IniFile ini;
        EXPECT_THROW(ini.writeString(section, key, "v"), std::invalid_argument);
        // The bytes are only the mark, so not even the section header was written before the
        // refusal.
        EXPECT_TRUE(ini.toBytes() == kMark);
    }
}

TEST_F(IniFileTest, TheEmptyNamedSectionIsASectionOfItsOwn)
{
    // Keys above the first header belong to no section; "[]" is the section "".
    ASSERT_TRUE(WriteFileBytes(path(), kMark + "top=0\r\n[A]\r\nx=1\r\n"));
    IniFile ini(path());
    // Keys above the first header belong to no section, so section "" does not see "top".
    EXPECT_EQ(ini.readString(u"", u"top", "none"), QStringLiteral("none"));
    ini.writeInteger(QString(), "MathType", 3);
    // The empty-named section is appended like any new section: a blank line, then the header
    // "[]".
    EXPECT_EQ(ini.toBytes(), kMark + "top=0\r\n[A]\r\nx=1\r\n\r\n[]\r\nMathType=3\r\n");
    ini.writeInteger(QString(), "MathType", 1);
    EXPECT_EQ(ini.readInteger(u"", u"MathType", -1), 1);
    // "" is listed as a section after A, while the loose keys above A form none.
    EXPECT_EQ(ini.sections(), QStringList({"A", ""}));
    ini.save();
    IniFile again(path());
    // After a reload the "[]" header is found again, and the lookup ignores case, so "mathtype"
    // finds MathType.
    EXPECT_EQ(again.readInteger(u"", u"mathtype", -1), 1);
    EXPECT_EQ(again.readString(u"", u"top", "none"), QStringLiteral("none"));
    again.eraseSection(u"");
    // Erasing "" removes its header and key but keeps the blank line before it and the loose top=0
    // line.
    EXPECT_EQ(again.toBytes(), kMark + "top=0\r\n[A]\r\nx=1\r\n\r\n");
}

TEST_F(IniFileTest, AMissingFileIsEmptyAndSaveCreatesIt)
{
    // A path that does not exist gives an empty object, not an error, unlike the unreadable files
    // in the next test.
    IniFile ini(path());
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeString("OyStored", "SURUCU", "C");
    ini.save();
    // The created file gets the mark and CR LF line ends, the form used when no loaded file sets
    // another.
    EXPECT_EQ(ReadFileBytes(path()), kMark + "[OyStored]\r\nSURUCU=C\r\n");
}

// A file that is there but cannot be read must never pass for an empty one: a save
// would then replace what it holds.
TEST_F(IniFileTest, AFileThatCannotBeReadIsReportedAndTheContentKept)
{
    // Three ways a file can exist yet not load: a folder with an .ini name, bytes that are not
    // UTF-8, and a file with no permissions at all.
    ASSERT_TRUE(WriteFileBytes(path("good.ini"), "[A]\nx=1\n"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.ini"));
    ASSERT_TRUE(WriteFileBytes(path("ansi.ini"), "[A]\nx=\xDE\xFD\n")); // code page 1254, not UTF-8
    ASSERT_TRUE(WriteFileBytes(path("unreadable.ini"), "[A]\nx=2\n"));
    ASSERT_EQ(::chmod(path("unreadable.ini").toLocal8Bit().constData(), 0), 0);
    // Root reads through mode 0, so access() decides whether the permission case can fail here; if
    // it cannot, that case is dropped rather than failed.
    const bool rootReadsAnything = ::access(path("unreadable.ini").toLocal8Bit().constData(), R_OK) == 0;

    QStringList bad{"folder.ini", "ansi.ini"};
    if (!rootReadsAnything)
        bad << "unreadable.ini";
    for (const QString &name : bad) {
        SCOPED_TRACE(name.toStdString());
        // Starts from a good load, so the test can see that a failed load() keeps the earlier name
        // and contents.
        IniFile ini(path("good.ini"));
        EXPECT_THROW(ini.load(path(name)), IniFileError);
        EXPECT_EQ(ini.fileName(), path("good.ini"));
        EXPECT_EQ(ini.readString(u"A", u"x"), "1");
        // Constructing straight from the bad path throws the same error.
        EXPECT_THROW(IniFile{path(name)}, IniFileError);
    }
    // The file that failed to decode still holds exactly the bytes written at the start.
    EXPECT_EQ(ReadFileBytes(path("ansi.ini")), QByteArray("[A]\nx=\xDE\xFD\n"));
}

TEST_F(IniFileTest, SaveReplacesTheFileAtomically)
{
    ASSERT_TRUE(WriteFileBytes(path(), "[A]\nx=1\n"));
    // A second name for the old file: an in-place write would change it too, a
    // replacement by rename leaves it alone.
    ASSERT_EQ(::link(path().toLocal8Bit().constData(), path("old.ini").toLocal8Bit().constData()), 0);
    IniFile ini(path());
    ini.writeString("A", "x", "2");
    ini.save();
    EXPECT_EQ(ReadFileBytes(path()), "[A]\nx=2\n");
    EXPECT_EQ(ReadFileBytes(path("old.ini")), "[A]\nx=1\n");
    EXPECT_EQ(FolderEntries(m_dir.path()), (QStringList{"old.ini", "settings.ini"})); // no temporary file left
}

TEST_F(IniFileTest, AFailedSaveReportsAndLeavesNothingBehind)
{
    IniFile ini;
    ini.writeString("A", "x", "1");
    // A folder that does not exist, an empty path, and a name taken by a folder must each throw
    // IniFileError.
    EXPECT_THROW(ini.save(path("missing/settings.ini")), IniFileError);
    EXPECT_THROW(ini.save(QString()), IniFileError);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.ini"));
    EXPECT_THROW(ini.save(path("taken.ini")), IniFileError);
    // Only the folder made by the test remains, so none of the failed saves left a partial or
    // temporary file.
    EXPECT_EQ(FolderEntries(m_dir.path()), QStringList{"taken.ini"});
}

} // namespace
