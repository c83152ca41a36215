/*
 * Checks a registry emulation kept as plain files. Each key is a folder below a root folder, named
 * by its path with the long root name, and each value is a file named after it with a .value
 * suffix; the default value is @.value. A fixture gives every test a fresh temporary root and
 * helpers that write, read and list raw files the way other programs would, so each test can
 * compare the store with the disk in both directions. A table of rows drives the reading rules,
 * and separate tests cover writing, listing, deleting and key objects. A last fixture checks which
 * root folder the store picks from an explicit argument, a setter, an environment variable and the
 * program's own location.
 */
#include "RegistryStore.h"

#include "FileTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using platform::RegistryKey;
using platform::RegistryStore;

namespace {

// Uses forward slashes and the long root name, so the same string serves as a key path for
// writeString and as a file path relative to the root for readRaw and allFiles; that only works
// because the store lays keys out as folders with exactly these names.
const QString kUninstall = QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall");

class RegistryStoreTest : public testing::Test
{
protected:
    // A temporary folder that could not be made would send every write outside the test's own
    // space, so the test stops here instead.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Ends in a slash, so relative paths can be appended directly and allFiles can cut the root
    // off by its length.
    QString root() const { return m_dir.path() + u'/'; }

    // Writes a value file the way a shell script would, creating its folders.
    void writeRaw(const QString &relativeFile, const QByteArray &bytes) const
    {
        // Goes beside the store instead of through it, so reading tests see files just as a script
        // or another tool left them.
        const QString path = root() + relativeFile;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));
    }

    // Raw bytes, with no line-break or byte-order-mark handling, so a test can check exactly what
    // a write put on disk.
    QByteArray readRaw(const QString &relativeFile) const
    {
        return testsupport::ReadFileBytes(root() + relativeFile);
    }

    // Every file below the root, relative to it, sorted.
    QStringList allFiles() const
    {
        QStringList files;
        // QDir::Hidden also lists names starting with a dot, so a leftover temporary file or a
        // nameless ".value" would show up and fail a comparison; folders themselves are not
        // listed, only files.
        QDirIterator it(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(root().size()));
        // Sorting makes the comparison independent of the order in which the file system returns
        // entries.
        files.sort();
        return files;
    }

    // Removed with its contents when the fixture is destroyed, so no test sees another's files.
    QTemporaryDir m_dir;
};

// --- reading what others wrote: one row per case ------------------------------------

struct ReadCase
{
    // Also the test's name through the generator at the instantiation, so it must be unique and
    // use only identifier characters.
    const char *what;
    const char *file;       // written below the root
    // May be empty or hold line breaks and a byte order mark; the store must turn it into the
    // expected text.
    QByteArray bytes;
    const char *keyPath;    // asked for
    const char *valueName;
    // Whether readString should report the value as present; an empty expected string with found
    // true is a stored empty value, not a missing one.
    bool found;
    QString expected;
};

// Test names show the row's name instead of its bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.what;
}

// Each row gets the fixture's fresh temporary root, so rows cannot see one another's files.
class RegistryReadTest : public RegistryStoreTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(RegistryReadTest, ReadsTheValue)
{
    const ReadCase &c = GetParam();
    writeRaw(QString::fromUtf8(c.file), c.bytes);
    const RegistryStore store(root());
    // Starts as the opposite of the expected answer, so the check below passes only if readString
    // really sets the flag, in both directions.
    bool found = !c.found;
    EXPECT_EQ(store.readString(QString::fromUtf8(c.keyPath), QString::fromUtf8(c.valueName), &found), c.expected);
    EXPECT_EQ(found, c.found);
}

// Rows are grouped as accepted spellings first, then lookups that must fail. Exactly one trailing
// line break, LF or CRLF, is dropped: "a\nb\n\n" reads as "a\nb\n". Blanks stay, and key names,
// value names, the suffix and short roots such as HKLM match without regard to case. Paths that
// climb with "..", value names holding a slash and a folder named like a value all report nothing.
const ReadCase kReadCases[] = {
    {"PlainText", "HKEY_LOCAL_MACHINE/SOFTWARE/A/DisplayVersion.value", "26.02.01",
     "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "DisplayVersion", true, QStringLiteral("26.02.01")},
    {"EchoLineBreakDropped", "HKEY_LOCAL_MACHINE/SOFTWARE/A/DisplayVersion.value", "26.02.01\n",
     "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "DisplayVersion", true, QStringLiteral("26.02.01")},
    {"CrLfDropped", "HKEY_LOCAL_MACHINE/SOFTWARE/A/DisplayVersion.value", "26.02.01\r\n",
     "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "DisplayVersion", true, QStringLiteral("26.02.01")},
    {"OnlyOneLineBreakDropped", "HKEY_LOCAL_MACHINE/SOFTWARE/A/Text.value", "a\nb\n\n",
     "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "Text", true, QStringLiteral("a\nb\n")},
    {"BlanksKept", "HKEY_LOCAL_MACHINE/SOFTWARE/A/Text.value", " x ", "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "Text",
     true, QStringLiteral(" x ")},
    {"ByteOrderMarkSkipped", "HKEY_LOCAL_MACHINE/SOFTWARE/A/Text.value", "\xEF\xBB\xBFyes",
     "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "Text", true, QStringLiteral("yes")},
    {"Utf8", "HKEY_LOCAL_MACHINE/SOFTWARE/A/Publisher.value", "Velmoran Yazılım",
     "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "Publisher", true, QStringLiteral("Velmoran Yazılım")},
    {"EmptyValueFound", "HKEY_LOCAL_MACHINE/SOFTWARE/A/Empty.value", "", "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "Empty",
     true, QString()},
    {"DefaultValue", "HKEY_LOCAL_MACHINE/SOFTWARE/A/@.value", "default", "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "", true,
     QStringLiteral("default")},
    {"KeyNamesWithoutCase", "HKEY_LOCAL_MACHINE/SOFTWARE/Some Product_is1/DisplayVersion.value", "1.0",
     "hkey_local_machine\\software\\SOME PRODUCT_IS1", "DisplayVersion", true, QStringLiteral("1.0")},
    {"ValueNameWithoutCase", "HKEY_LOCAL_MACHINE/SOFTWARE/A/DisplayVersion.value", "1.1",
     "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "displayversion", true, QStringLiteral("1.1")},
    {"SuffixWithoutCase", "HKEY_LOCAL_MACHINE/SOFTWARE/A/DisplayVersion.VALUE", "1.2",
     "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "DisplayVersion", true, QStringLiteral("1.2")},
    {"ShortRootKey", "HKEY_LOCAL_MACHINE/SOFTWARE/A/V.value", "short", "HKLM\\SOFTWARE\\A", "V", true,
     QStringLiteral("short")},
    {"SlashSeparatorsAndDoubled", "HKEY_CURRENT_USER/Software/B/V.value", "slash", "HKCU//Software/B\\", "V", true,
     QStringLiteral("slash")},
    {"Wow6432NodeIsAPlainSubkey", "HKEY_LOCAL_MACHINE/SOFTWARE/WOW6432Node/Microsoft/V.value", "32",
     "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft", "V", true, QStringLiteral("32")},
    {"MissingValue", "HKEY_LOCAL_MACHINE/SOFTWARE/A/Other.value", "x", "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "V", false,
     QString()},
    {"MissingKey", "HKEY_LOCAL_MACHINE/SOFTWARE/A/V.value", "x", "HKEY_LOCAL_MACHINE\\SOFTWARE\\B", "V", false,
     QString()},
    {"UnknownRootKey", "HKEY_NOWHERE/A/V.value", "x", "HKEY_NOWHERE\\A", "V", false, QString()},
    {"DotDotOpensNothing", "HKEY_LOCAL_MACHINE/V.value", "x", "HKEY_LOCAL_MACHINE\\SOFTWARE\\..", "V", false,
     QString()},
    {"ValueNameWithSlash", "HKEY_LOCAL_MACHINE/A/V.value", "x", "HKEY_LOCAL_MACHINE\\A", "x/V", false, QString()},
    {"FolderIsNoValue", "HKEY_LOCAL_MACHINE/A/V.value/inner.value", "x", "HKEY_LOCAL_MACHINE\\A", "V", false,
     QString()},
};

// The name generator returns each row's what, so a failing row is reported by its name instead of
// by a dump of its bytes.
INSTANTIATE_TEST_SUITE_P(RegistryStore, RegistryReadTest, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.what); });

// --- writing, listing, deleting ------------------------------------------------------

TEST_F(RegistryStoreTest, WriteCreatesTheKeyAndOneFile)
{
    // The store is built on the same root the fixture's raw helpers use.
    const RegistryStore store(root());
    ASSERT_TRUE(store.writeString(kUninstall + QStringLiteral("/Prod_is1"), QStringLiteral("DisplayVersion"),
                                  QStringLiteral("26.02.01")));
    // Exactly one file, so the write created the key folders without putting any marker or
    // temporary file in them.
    EXPECT_EQ(allFiles(), QStringList{kUninstall + QStringLiteral("/Prod_is1/DisplayVersion.value")});
    EXPECT_EQ(readRaw(kUninstall + QStringLiteral("/Prod_is1/DisplayVersion.value")), QByteArray("26.02.01"));

    // An empty value name writes the default value, stored as @.value; the non-ASCII text must
    // reach the file as UTF-8 with no line break added.
    ASSERT_TRUE(store.writeString(QStringLiteral("HKLM\\SOFTWARE\\X"), QString(), QStringLiteral("ş")));
    EXPECT_EQ(readRaw(QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/X/@.value")), QByteArray("ş"));
}

TEST_F(RegistryStoreTest, WriteReplacesAValueOfAnotherCaseInItsOwnFile)
{
    // The existing file has other casing in both the key folder and the value name, and carries a
    // trailing line break.
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/Software/P/displayversion.value"), "1.0\n");
    const RegistryStore store(root());
    ASSERT_TRUE(store.writeString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\p"), QStringLiteral("DisplayVersion"),
                                  QStringLiteral("2.0")));
    // The key and the value keep the names they had; no temporary file is left.
    EXPECT_EQ(allFiles(), QStringList{QStringLiteral("HKEY_LOCAL_MACHINE/Software/P/displayversion.value")});
    // Reading back through yet another casing of the key shows the new text replaced the old in
    // that same file.
    EXPECT_EQ(store.readString(QStringLiteral("HKLM\\Software\\P"), QStringLiteral("DisplayVersion")),
              QStringLiteral("2.0"));
}

TEST_F(RegistryStoreTest, WriteRefusesUnusableNames)
{
    const RegistryStore store(root());
    // A slash in a value name would reach into a subfolder, so the write is refused.
    EXPECT_FALSE(store.writeString(QStringLiteral("HKLM\\A"), QStringLiteral("a/b"), QStringLiteral("x")));
    // Two ".." steps would climb out of the root; the existence check at the end confirms nothing
    // was created there either.
    EXPECT_FALSE(store.writeString(QStringLiteral("HKLM\\A\\..\\..\\escape"), QStringLiteral("v"), QStringLiteral("x")));
    EXPECT_FALSE(store.writeString(QStringLiteral("NOT_A_ROOT\\A"), QStringLiteral("v"), QStringLiteral("x")));
    // An empty key path names no root key, so there is no folder to write into.
    EXPECT_FALSE(store.writeString(QString(), QStringLiteral("v"), QStringLiteral("x")));
    // Looks one level above the temporary folder, which is where the escaping key path would have
    // led.
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/../escape")));
}

TEST_F(RegistryStoreTest, ListsSubkeysAndValuesSortedWithoutCase)
{
    // Mixes casings so the sort order below shows case is ignored: "Alpha" comes before "beta",
    // and "another" before "Zeta".
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/K/beta/x.value"), "1");
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/K/Alpha/x.value"), "1");
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/K/Zeta.value"), "1");
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/K/@.value"), "1");
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/K/another.value"), "1");
    // Files without the .value suffix, and a ".value" file with no name, are not values and must
    // be left out of the list.
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/K/notes.txt"), "not a value");
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/K/.value"), "no name");
    const RegistryStore store(root());
    EXPECT_EQ(store.subkeyNames(QStringLiteral("HKLM\\K")), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta")}));
    // The default value lists as an empty name and sorts first.
    EXPECT_EQ(store.valueNames(QStringLiteral("HKLM\\K")),
              (QStringList{QString(), QStringLiteral("another"), QStringLiteral("Zeta")}));
    // A missing key lists no subkeys instead of failing.
    EXPECT_EQ(store.subkeyNames(QStringLiteral("HKLM\\Missing")), QStringList());
    // A root key can be listed like any other key.
    EXPECT_EQ(store.subkeyNames(QStringLiteral("HKEY_LOCAL_MACHINE")), QStringList{QStringLiteral("K")});
}

TEST_F(RegistryStoreTest, DeleteKeyRemovesItsTree)
{
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/P/V.value"), "1");
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/P/Sub/W.value"), "2");
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Q/V.value"), "3");
    const RegistryStore store(root());
    // A root key is never deleted, even though its folder exists.
    EXPECT_FALSE(store.deleteKey(QStringLiteral("HKLM")));  // root keys stay
    EXPECT_FALSE(store.deleteKey(QStringLiteral("HKLM\\SOFTWARE\\Missing")));
    // Matching ignores case, and the whole folder goes, including the nested Sub key and its
    // value, while the sibling Q is untouched.
    EXPECT_TRUE(store.deleteKey(QStringLiteral("hklm\\software\\p")));
    EXPECT_FALSE(store.keyExists(QStringLiteral("HKLM\\SOFTWARE\\P")));
    EXPECT_EQ(allFiles(), QStringList{QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Q/V.value")});
}

TEST_F(RegistryStoreTest, DeleteValue)
{
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/A/V.value"), "1");
    const RegistryStore store(root());
    // Deleting a value that does not exist reports failure.
    EXPECT_FALSE(store.deleteValue(QStringLiteral("HKLM\\A"), QStringLiteral("W")));
    EXPECT_TRUE(store.deleteValue(QStringLiteral("HKLM\\A"), QStringLiteral("v")));
    // Removing the last value leaves the key's folder, so the key still exists.
    EXPECT_TRUE(store.keyExists(QStringLiteral("HKLM\\A")));
    EXPECT_FALSE(store.openKey(QStringLiteral("HKLM\\A")).hasValue(u"V"));
}

TEST_F(RegistryStoreTest, KeysOpenSubkeysAndKnowTheirPath)
{
    writeRaw(QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Vendor/V.value"), "1");
    const RegistryStore store(root());
    // Opening ignores case, but the key then reports the long root name and the casing the folders
    // have on disk.
    const RegistryKey software = store.openKey(QStringLiteral("hklm\\software"));
    ASSERT_TRUE(software.isValid());
    EXPECT_EQ(software.path(), QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE"));
    // The folder is the real directory with a trailing slash, so value file names can be appended
    // directly.
    EXPECT_EQ(software.folder(), root() + QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/"));
    // Subkeys open relative to their parent, ignoring case like paths given to the store.
    const RegistryKey vendor = software.openSubkey(u"VENDOR");
    ASSERT_TRUE(vendor.isValid());
    EXPECT_EQ(vendor.path(), QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor"));
    EXPECT_EQ(vendor.readString(u"v"), QStringLiteral("1"));
    EXPECT_FALSE(software.openSubkey(u"Other").isValid());

    // A backslash inside the name creates every missing level, so New and Deeper both exist as
    // folders before any value is written.
    const RegistryKey created = software.createSubkey(u"New\\Deeper");
    ASSERT_TRUE(created.isValid());
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/New/Deeper")).isDir());
    EXPECT_TRUE(created.writeString(u"Name", QStringLiteral("value")));
    // The store sees the created key's value through a differently cased path, so both ways of
    // access share the same files.
    EXPECT_EQ(store.readString(QStringLiteral("HKLM\\SOFTWARE\\new\\deeper"), QStringLiteral("name")),
              QStringLiteral("value"));
}

TEST_F(RegistryStoreTest, InvalidKeyAnswersNothing)
{
    // A default-constructed key refers to no folder; each operation below must answer empty or
    // false without touching the disk.
    const RegistryKey key;
    bool found = true;
    EXPECT_FALSE(key.isValid());
    EXPECT_EQ(key.readString(u"V", &found), QString());
    EXPECT_FALSE(found);
    EXPECT_FALSE(key.hasValue(u"V"));
    EXPECT_FALSE(key.writeString(u"V", QStringLiteral("x")));
    EXPECT_FALSE(key.deleteValue(u"V"));
    EXPECT_TRUE(key.subkeyNames().isEmpty());
    EXPECT_TRUE(key.valueNames().isEmpty());
    EXPECT_FALSE(key.openSubkey(u"A").isValid());
    EXPECT_FALSE(key.createSubkey(u"A").isValid());
}

TEST_F(RegistryStoreTest, MissingRootFolderHasNoKeys)
{
    // Points at a folder that does not exist yet.
    const RegistryStore store(root() + QStringLiteral("not-there"));
    EXPECT_FALSE(store.keyExists(QStringLiteral("HKLM")));
    EXPECT_EQ(store.readString(QStringLiteral("HKLM\\A"), QStringLiteral("V")), QString());
    // Writing creates it.
    EXPECT_TRUE(store.writeString(QStringLiteral("HKLM\\A"), QStringLiteral("V"), QStringLiteral("x")));
    EXPECT_TRUE(store.keyExists(QStringLiteral("HKEY_LOCAL_MACHINE\\A")));
}

// What a demo's setup script does, run by a real shell.
TEST_F(RegistryStoreTest, ReadsWhatAShellScriptWrote)
{
    // Runs the script in the temporary root, so its relative paths land where the store reads.
    QProcess shell;
    shell.setWorkingDirectory(root());
    // echo leaves a trailing line break and printf '%s' leaves none, so both file endings must
    // read back the same.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("key='HKEY_LOCAL_MACHINE/SOFTWARE/WOW6432Node/Microsoft/Windows/CurrentVersion/"
                                "Uninstall/VELMORAN Nuvato Online Business Centre 9_is1' && mkdir -p \"$key\" && "
                                "echo 26.02.01 > \"$key/DisplayVersion.value\" && "
                                "printf '%s' 'Velmoran' > \"$key/Publisher.value\"")});
    // Waits up to 30 seconds; a missing or hung shell fails the test here instead of at the reads.
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();

    const RegistryStore store(root());
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                                       "Uninstall\\VELMORAN Nuvato Online Business Centre 9_is1");
    EXPECT_EQ(store.readString(key, QStringLiteral("DisplayVersion")), QStringLiteral("26.02.01"));
    // Only the two .value files are values, listed in sorted order.
    EXPECT_EQ(store.valueNames(key), (QStringList{QStringLiteral("DisplayVersion"), QStringLiteral("Publisher")}));
}

// --- where the store lives -----------------------------------------------------------

class RegistryRootTest : public testing::Test
{
protected:
    // Saves and clears the environment variable and the setter's override, so each test starts
    // from the built-in default whatever the process inherited.
    void SetUp() override
    {
        m_savedEnvironment = qgetenv("NUVATO_REGISTRY");
        m_hadEnvironment = qEnvironmentVariableIsSet("NUVATO_REGISTRY");
        qunsetenv("NUVATO_REGISTRY");
        RegistryStore::setRootFolder(QString());
    }
    // Restores the variable exactly: set again if it was set before, removed if it was not, so
    // later tests in the same process see the original environment.
    void TearDown() override
    {
        RegistryStore::setRootFolder(QString());
        if (m_hadEnvironment)
            qputenv("NUVATO_REGISTRY", m_savedEnvironment);
        else
            qunsetenv("NUVATO_REGISTRY");
    }

    QByteArray m_savedEnvironment;
    bool m_hadEnvironment = false;
};

TEST_F(RegistryRootTest, DefaultIsRegistryBesideTheProgramFolder)
{
    // This test program lives in <build>/tests/platform/: its store is <build>/tests/Registry/.
    const QString exeFolder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    // cleanPath resolves the "..", giving the parent of the program's folder, and the root always
    // ends in a slash.
    const QString expected = QDir::cleanPath(exeFolder + QStringLiteral("/..")) + QStringLiteral("/Registry/");
    EXPECT_EQ(RegistryStore::rootFolder(), expected);
    EXPECT_EQ(RegistryStore().root(), expected);
}

TEST_F(RegistryRootTest, EnvironmentVariableThenSetterWin)
{
    qputenv("NUVATO_REGISTRY", "/tmp/from-environment");
    // A folder taken from the environment gains a trailing slash.
    EXPECT_EQ(RegistryStore::rootFolder(), QStringLiteral("/tmp/from-environment/"));
    RegistryStore::setRootFolder(QStringLiteral("/tmp/from-setter/"));
    EXPECT_EQ(RegistryStore::rootFolder(), QStringLiteral("/tmp/from-setter/"));
    EXPECT_EQ(RegistryStore().root(), QStringLiteral("/tmp/from-setter/"));
    // An explicit root beats both.
    EXPECT_EQ(RegistryStore(QStringLiteral("/tmp/explicit")).root(), QStringLiteral("/tmp/explicit/"));
    // Clearing the setter's value makes the environment variable count again.
    RegistryStore::setRootFolder(QString());
    EXPECT_EQ(RegistryStore::rootFolder(), QStringLiteral("/tmp/from-environment/"));
}

} // namespace
