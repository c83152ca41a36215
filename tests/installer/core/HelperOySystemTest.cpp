/*
 * Checks the system-facing helpers of TUtils against fixtures the tests build themselves: version
 * strings read from generated PE files, DisplayVersion values and uninstall entries in a registry
 * store rooted in a temporary folder, and the key-opening callback of GetRegistry. Every registry
 * test points RegistryStore at a fresh QTemporaryDir in SetUp and clears that root in TearDown, so
 * no test sees another's keys. The FireBirdIsInstall rows also redirect the package status file,
 * so packages installed on the test machine cannot change the answer. Each table row prints itself
 * and names its test instance by its what field.
 */
#include "HelperOyUtils.h"

#include "InstalledPackages.h"
#include "PeFixture.h"
#include "RegistryStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using platform::RegistryKey;
using platform::RegistryStore;

namespace {

// --- ExeVersion ----------------------------------------------------------------------

struct ExeVersionCase
{
    // Used by PrintTo and as the gtest parameter name, so it must stay a valid test-name
    // identifier (letters, digits, underscores).
    const char *what;
    QList<std::pair<QString, QString>> strings;  // of the first language ("US English")
    // Selects whether the fixture writes a version resource; the NoVersionResource row uses
    // ManifestOnly and expects an empty answer.
    PeFixture::Resources resources;
    const char *asked;                            // nullptr: the default argument
    QString expected;
};

// Test names show the row's name instead of its bytes.
void PrintTo(const ExeVersionCase &c, std::ostream *os)
{
    *os << c.what;
}

// Plain parameterised suite; unlike the registry tests it needs no shared setup beyond its own
// temporary folder.
class ExeVersionTest : public testing::TestWithParam<ExeVersionCase> {};

TEST_P(ExeVersionTest, AnswersTheTrimmedValue)
{
    const ExeVersionCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PeFixture::Options options;
    // The row's strings go into the first table, and a second table always holds ProductVersion
    // 9.9.9, so a lookup that reads past the first language gives 9.9.9 instead of the expected
    // empty string in NotInTheFirstLanguage.
    options.tables = {PeFixture::StringTable{QStringLiteral("040904B0"), c.strings},
                      PeFixture::StringTable{QStringLiteral("041F04B0"), {{"ProductVersion", "9.9.9"}}}};
    options.resources = c.resources;
    const QString path = dir.filePath(QStringLiteral("QAL.exe"));
    ASSERT_TRUE(PeFixture::write(path, options));

    // A null asked calls the one-argument overload, so the default itself is tested;
    // DefaultAsksProductVersion shows that the default reads ProductVersion.
    const QString answer = c.asked ? TUtils::ExeVersion(path, QString::fromLatin1(c.asked)) : TUtils::ExeVersion(path);
    EXPECT_EQ(answer, c.expected);
}

// Worked rows: " \t26.02.01\r\n " trims to "26.02.01", " 26.02.01 (Beta 5) " keeps its inner
// blanks, and "   " trims to an empty QString rather than to blanks.
const ExeVersionCase kExeVersionCases[] = {
    {"DefaultAsksProductVersion", {{"FileVersion", "1.0.0.1"}, {"ProductVersion", "26.02.01"}},
     PeFixture::Resources::Version, nullptr, QStringLiteral("26.02.01")},
    {"FileVersion", {{"FileVersion", "1.0.0.1"}, {"ProductVersion", "26.02.01"}}, PeFixture::Resources::Version,
     "FileVersion", QStringLiteral("1.0.0.1")},
    {"TrimmedOfBlanksAndControls", {{"ProductVersion", " \t26.02.01\r\n "}}, PeFixture::Resources::Version,
     "ProductVersion", QStringLiteral("26.02.01")},
    {"InnerBlanksStay", {{"ProductVersion", " 26.02.01 (Beta 5) "}}, PeFixture::Resources::Version, "ProductVersion",
     QStringLiteral("26.02.01 (Beta 5)")},
    {"OnlyBlanks", {{"ProductVersion", "   "}}, PeFixture::Resources::Version, "ProductVersion", QString()},
    {"NotInTheFirstLanguage", {{"FileVersion", "1.0"}}, PeFixture::Resources::Version, "ProductVersion", QString()},
    {"NoVersionResource", {{"ProductVersion", "26.02.01"}}, PeFixture::Resources::ManifestOnly, "ProductVersion",
     QString()},
};

// The generator turns each row into an id such as
// TUtils/ExeVersionTest.AnswersTheTrimmedValue/FileVersion.
INSTANTIATE_TEST_SUITE_P(TUtils, ExeVersionTest, testing::ValuesIn(kExeVersionCases),
                         [](const testing::TestParamInfo<ExeVersionCase> &info) { return std::string(info.param.what); });

TEST(TUtilsExeVersion, ReadsTheVersionNoteOfOurOwnExecutables)
{
    // The path comes from the VERSION_NOTE_SAMPLE build macro; both the default ProductVersion and
    // FileVersion are expected to read 26.02.01 from it.
    EXPECT_EQ(TUtils::ExeVersion(QStringLiteral(VERSION_NOTE_SAMPLE)), QStringLiteral("26.02.01"));
    EXPECT_EQ(TUtils::ExeVersion(QStringLiteral(VERSION_NOTE_SAMPLE), QStringLiteral("FileVersion")),
              QStringLiteral("26.02.01"));
}

TEST(TUtilsExeVersion, MissingOrForeignFileIsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file, a directory and the running test binary must all give an empty string rather
    // than throw.
    EXPECT_EQ(TUtils::ExeVersion(dir.filePath(QStringLiteral("missing.exe"))), QString());
    EXPECT_EQ(TUtils::ExeVersion(dir.path()), QString());
    EXPECT_EQ(TUtils::ExeVersion(QStringLiteral("/proc/self/exe")), QString());  // ELF without a note
}

// --- the registry: uninstall entries -------------------------------------------------

const QString kUninstall = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
// The same Uninstall path under WOW6432Node; the tests write here to stand for the 32-bit view and
// use kUninstall for the plain view.
const QString kUninstall32 =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
// Subkey name placed under both views; ExeVersionRegistry is given only this name, never a full
// path.
const QString kQlm = QStringLiteral("VELMORAN Nuvato Online Business Centre 9_is1");

// Every test here gets an empty registry store of its own.
class RegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The tests rely on this root for both their own RegistryStore instances and the ones
        // TUtils makes, so all reads and writes land in m_dir.
        RegistryStore::setRootFolder(m_dir.path());
    }
    // Clearing the root keeps later tests from pointing at this folder, which m_dir deletes when
    // the fixture is destroyed.
    void TearDown() override { RegistryStore::setRootFolder(QString()); }

    // ASSERT_TRUE in a void helper returns only from the helper, so after a failed write the
    // calling test goes on and usually fails on its next expectation.
    void setValue(const QString &key, const QString &name, const QString &text)
    {
        ASSERT_TRUE(RegistryStore().writeString(key, name, text));
    }
    // Makes a key that holds no values, for rows where only the key's existence is tested.
    void createKey(const QString &key) { ASSERT_TRUE(RegistryStore().createKey(key).isValid()); }

    QTemporaryDir m_dir;
};

struct RegistryVersionCase
{
    const char *what;
    const char *view32;  // DisplayVersion under WOW6432Node; nullptr: no key
    const char *view64;  // DisplayVersion in the plain view; nullptr: no key
    QString expected;
};

// Test names show the row's name instead of its bytes.
void PrintTo(const RegistryVersionCase &c, std::ostream *os)
{
    *os << c.what;
}

// Combines the per-test registry folder with a table row, so each row starts from an empty store.
class ExeVersionRegistryTest : public RegistryTest, public testing::WithParamInterface<RegistryVersionCase> {};

TEST_P(ExeVersionRegistryTest, ReadsDisplayVersionOf32BitViewFirst)
{
    const RegistryVersionCase &c = GetParam();
    // A null pointer leaves the key absent, while "" writes an empty DisplayVersion; this is what
    // separates the Neither row from BothEmpty.
    if (c.view32)
        setValue(kUninstall32 + kQlm, QStringLiteral("DisplayVersion"), QString::fromUtf8(c.view32));
    if (c.view64)
        setValue(kUninstall + kQlm, QStringLiteral("DisplayVersion"), QString::fromUtf8(c.view64));
    EXPECT_EQ(TUtils::ExeVersionRegistry(kQlm), c.expected);
}

// The 32-bit view is read first: with both set, 26.02.01 wins; an empty 32-bit value counts as
// missing, so Empty32BitValueFallsBack gives 25.01.03 from the plain view.
const RegistryVersionCase kRegistryVersionCases[] = {
    {"Only32BitView", "26.02.01", nullptr, QStringLiteral("26.02.01")},
    {"Only64BitView", nullptr, "25.01.03", QStringLiteral("25.01.03")},
    {"BothViews32BitWins", "26.02.01", "25.01.03", QStringLiteral("26.02.01")},
    {"Empty32BitValueFallsBack", "", "25.01.03", QStringLiteral("25.01.03")},
    {"Neither", nullptr, nullptr, QString()},
    {"BothEmpty", "", "", QString()},
};

INSTANTIATE_TEST_SUITE_P(TUtils, ExeVersionRegistryTest, testing::ValuesIn(kRegistryVersionCases),
                         [](const testing::TestParamInfo<RegistryVersionCase> &info) {
                             return std::string(info.param.what);
                         });

TEST_F(RegistryTest, ExeVersionRegistryKeyWithoutDisplayVersion)
{
    // A key present in the 32-bit view without DisplayVersion, plus a plain-view key holding only
    // Publisher, must still give an empty result.
    createKey(kUninstall32 + kQlm);
    setValue(kUninstall + kQlm, QStringLiteral("Publisher"), QStringLiteral("Velmoran"));
    EXPECT_EQ(TUtils::ExeVersionRegistry(kQlm), QString());
}

TEST_F(RegistryTest, ExeVersionRegistryMatchesNamesWithoutCase)
{
    // Lowercased path, uppercased subkey and lowercased value name must still find the value, so
    // lookups ignore case.
    setValue(kUninstall32.toLower() + kQlm.toUpper(), QStringLiteral("displayversion"), QStringLiteral("26.02.01"));
    EXPECT_EQ(TUtils::ExeVersionRegistry(kQlm), QStringLiteral("26.02.01"));
}

TEST_F(RegistryTest, ExeVersionRegistryReadsTheEnvironmentsStoreToo)
{
    // With the root cleared, the store has to be found through the NUVATO_REGISTRY environment
    // variable, which this test sets to the same folder.
    RegistryStore::setRootFolder(QString());
    const QByteArray saved = qgetenv("NUVATO_REGISTRY");
    qputenv("NUVATO_REGISTRY", QFile::encodeName(m_dir.path()));
    setValue(kUninstall + kQlm, QStringLiteral("DisplayVersion"), QStringLiteral("24.1.1"));
    EXPECT_EQ(TUtils::ExeVersionRegistry(kQlm), QStringLiteral("24.1.1"));
    // isNull tells an unset variable from one set to empty, so the old state is restored exactly;
    // TearDown then clears the root folder again.
    if (saved.isNull())
        qunsetenv("NUVATO_REGISTRY");
    else
        qputenv("NUVATO_REGISTRY", saved);
}

struct FirebirdCase
{
    const char *what;
    // Full key paths, each created empty; only the key's existence matters to FireBirdIsInstall.
    QStringList keys;  // created
    bool installed;
    // The default empty text gives an empty status file, meaning no packages at all.
    const char *dpkgStatus = "";  // the package manager's status file
};

// Test names show the row's name instead of its bytes.
void PrintTo(const FirebirdCase &c, std::ostream *os)
{
    *os << c.what;
}

// The machine's own packages must not count: each row brings its status file.
class FireBirdIsInstallTest : public RegistryTest, public testing::WithParamInterface<FirebirdCase>
{
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The row's status text is written into the same temporary folder, so it is removed
        // together with the registry store.
        const QString statusFile = m_dir.filePath(QStringLiteral("dpkg-status"));
        QFile file(statusFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when it leaves scope at the end of SetUp, so the text is flushed before
        // the test reads the file.
        file.write(GetParam().dpkgStatus);
        platform::setPackageStatusFile(statusFile);
    }
    void TearDown() override
    {
        // The status file is reset before the base class clears the registry root, the reverse of
        // the order SetUp used.
        platform::setPackageStatusFile(QString());
        RegistryTest::TearDown();
    }
};

TEST_P(FireBirdIsInstallTest, LooksForThe21And25EntriesAndServerPackages)
{
    for (const QString &key : GetParam().keys)
        createKey(key);
    EXPECT_EQ(TUtils::FireBirdIsInstall(), GetParam().installed);
}

// Only the 2_1 and 2_5 entries in the plain view count; 3_0 and WOW6432Node entries do not.
// Package rows count only server, server-core or super packages with status "install ok
// installed", and the first of those rows adds a continuation line the parser has to step over.
const FirebirdCase kFirebirdCases[] = {
    {"NoEntries", {}, false},
    {"Firebird21", {kUninstall + QStringLiteral("FBDBServer_2_1_is1")}, true},
    {"Firebird25", {kUninstall + QStringLiteral("FBDBServer_2_5_is1")}, true},
    {"Both", {kUninstall + QStringLiteral("FBDBServer_2_1_is1"), kUninstall + QStringLiteral("FBDBServer_2_5_is1")}, true},
    {"NameInOtherCase", {kUninstall + QStringLiteral("fbdbserver_2_5_IS1")}, true},
    {"Firebird30IsNotAsked", {kUninstall + QStringLiteral("FBDBServer_3_0_is1")}, false},
    {"Only32BitViewIsNotAsked", {kUninstall32 + QStringLiteral("FBDBServer_2_5_is1")}, false},
    {"OtherProductsOnly", {kUninstall + kQlm}, false},
    {"Firebird3ServerPackage", {}, true,
     "Package: libc6\nStatus: install ok installed\n\nPackage: firebird3.0-server\nStatus: install ok installed\n"
     "Description: Firebird server\n a continuation line\n"},
    {"Firebird3ServerCorePackage", {}, true, "Package: firebird3.0-server-core\nStatus: install ok installed\n"},
    {"Firebird25SuperPackage", {}, true, "Package: firebird2.5-super\nStatus: install ok installed\n\n"},
    {"ServerPackageRemoved", {}, false, "Package: firebird3.0-server\nStatus: deinstall ok config-files\n"},
    {"ClientAndToolsOnly", {}, false,
     "Package: libfbclient2\nStatus: install ok installed\n\nPackage: firebird3.0-utils\nStatus: install ok installed\n\n"
     "Package: firebird3.0-common\nStatus: install ok installed\n"},
};

INSTANTIATE_TEST_SUITE_P(TUtils, FireBirdIsInstallTest, testing::ValuesIn(kFirebirdCases),
                         [](const testing::TestParamInfo<FirebirdCase> &info) { return std::string(info.param.what); });

// --- GetRegistry ---------------------------------------------------------------------

TEST_F(RegistryTest, GetRegistryCallsProcWithTheOpenKey)
{
    setValue(kUninstall + kQlm, QStringLiteral("DisplayVersion"), QStringLiteral("26.02.01"));
    QString seen;
    // The root and the path below it are passed separately; the callback receives the opened key
    // and the call returns true.
    const bool opened = TUtils::GetRegistry(QStringLiteral("HKEY_LOCAL_MACHINE"),
                                            QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kQlm,
                                            [&](const RegistryKey &key) { seen = key.readString(u"DisplayVersion"); });
    EXPECT_TRUE(opened);
    EXPECT_EQ(seen, QStringLiteral("26.02.01"));
}

TEST_F(RegistryTest, GetRegistryOfAMissingKeyCallsNothing)
{
    bool called = false;
    // A missing subkey and an unknown root name both return false without calling the callback.
    EXPECT_FALSE(TUtils::GetRegistry(QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("SOFTWARE\\Missing"),
                                     [&](const RegistryKey &) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(TUtils::GetRegistry(QStringLiteral("HKEY_NOWHERE"), QStringLiteral("SOFTWARE"),
                                     [&](const RegistryKey &) { called = true; }));
    EXPECT_FALSE(called);
}

TEST_F(RegistryTest, GetRegistryOpensTheRootKeyItself)
{
    createKey(QStringLiteral("HKEY_CURRENT_USER\\Software"));
    QStringList subkeys;
    // An empty path opens the root key itself, whose only subkey here is Software.
    EXPECT_TRUE(TUtils::GetRegistry(QStringLiteral("HKEY_CURRENT_USER"), QString(),
                                    [&](const RegistryKey &key) { subkeys = key.subkeyNames(); }));
    EXPECT_EQ(subkeys, QStringList{QStringLiteral("Software")});
    // A null callback is allowed; the result still reports that the key could be opened.
    EXPECT_TRUE(TUtils::GetRegistry(QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("Software"), nullptr));
}

} // namespace
