/*
 * Tests how the embedded Firebird engine is pointed at the ICU libraries of the running program. A
 * parameterised table checks IcuLibraryLookupName: bare ICU common and collation library names are
 * joined to the given folder, and every other name in the table reaches the loader unchanged. Two
 * engine tests then attach a database and run a Unicode case mapping. Unless LD_LIBRARY_PATH is
 * set, they compare FbClientIcuFolder with the folder the process loaded libicuuc from, and count
 * the look-ups sent there.
 */
#include "FbClientIcu.h"

#include "FbClient.h"

#include "FirebirdTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <unicode/uvernum.h>

#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <link.h>

using namespace platform;

namespace {

// what labels the case in failure output. lookup is the name expected to reach the loader for name
// and folder.
struct LookupCase
{
    const char *what;
    const char *name;
    const char *folder;
    const char *lookup;
};

const LookupCase kLookupCases[] = {
    {"the common library, in the folder", "libicuuc.so.72", "/usr/lib/x86_64-linux-gnu",
     "/usr/lib/x86_64-linux-gnu/libicuuc.so.72"},
    {"the collation library, underscore spelling", "libicui18n.so.5_2", "/opt/icu", "/opt/icu/libicui18n.so.5_2"},
    {"no folder: left to the loader", "libicuuc.so.72", "", "libicuuc.so.72"},
    {"a path stays as the caller gave it", "/opt/icu/libicuuc.so.72", "/usr/lib", "/opt/icu/libicuuc.so.72"},
    {"another library", "libz.so.1", "/usr/lib", "libz.so.1"},
    {"ICU's data library, which ICU itself loads", "libicudata.so.72", "/usr/lib", "libicudata.so.72"},
    {"no version", "libicuuc.so.", "/usr/lib", "libicuuc.so."},
    {"a longer name with the same start", "libicuucx.so.1", "/usr/lib", "libicuucx.so.1"},
};

class IcuLookupNameTest : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(IcuLookupNameTest, SendsOnlyBareIcuNamesToTheFolder)
{
    const LookupCase &c = GetParam();
    EXPECT_EQ(IcuLibraryLookupName(c.name, c.folder), QByteArray(c.lookup)) << c.what;
}

// Cases are named by index because the what labels hold spaces and punctuation, which GoogleTest
// test names cannot.
INSTANTIATE_TEST_SUITE_P(Cases, IcuLookupNameTest, ::testing::ValuesIn(kLookupCases),
                         [](const auto &info) { return std::to_string(info.index); });

// The folder of the ICU common library loaded in this process (Qt's), or empty.
QByteArray LoadedIcuFolder()
{
    QByteArray folder;
    // Walks the objects loaded in the process and stops at the first whose file name starts with
    // libicuuc.so.; returning 1 ends the walk, 0 goes on. For
    // /usr/lib/x86_64-linux-gnu/libicuuc.so.72 the folder is /usr/lib/x86_64-linux-gnu, the part
    // before the last slash.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            // Names with no slash, such as the main program's empty name, are skipped.
            const char *slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            if (!slash || std::strncmp(slash + 1, "libicuuc.so.", 12) != 0)
                return 0;
            *static_cast<QByteArray *>(data) = QByteArray(info->dlpi_name, slash - info->dlpi_name);
            return 1;
        },
        &folder);
    return folder;
}

bool LibraryPathSet()
{
    const char *path = std::getenv("LD_LIBRARY_PATH");
    // A variable that is set but empty counts as unset.
    return path && *path;
}

// The embedded engine attached through the data layer finds its ICU in the folder of
// the ICU this program uses, and its Unicode case mapping works with it.
TEST(FbClientIcuTest, EngineFindsItsIcuInTheProgramsIcuFolder)
{
    testsupport::FirebirdTestDatabase fixture;
    if (!fixture.Ok())
        FIREBIRD_FIXTURE_FAILED(fixture.Error());
    TFbDatabase db;
    db.SetDatabaseName(fixture.Path());
    db.SetParams(fixture.Params());
    db.Open();
    TFbTransaction transaction;
    transaction.SetDefaultDatabase(&db);
    transaction.StartTransaction();
    TFbSQL select;
    select.SetDatabase(&db);
    select.SetTransaction(&transaction);
    // The dotless and dotted i letters are outside ASCII, so this select needs the engine's
    // Unicode case mapping to work with the ICU it found.
    select.SetSQL(QStringLiteral("SELECT UPPER(_UTF8 'ışık ğüşöç i'), LOWER(_UTF8 'IŞIK İ') FROM RDB$DATABASE"));
    select.ExecQuery();
    EXPECT_EQ(select.Field(0).toString(), QStringLiteral("IŞIK ĞÜŞÖÇ I"));
    EXPECT_EQ(select.Field(1).toString(), QStringLiteral("işik i"));
    select.Close();
    transaction.Commit();
    db.Close();

    // With a library path set, ICU names are left to the loader, so no folder is recorded and the
    // folder checks below do not apply.
    if (LibraryPathSet()) {
        EXPECT_TRUE(FbClientIcuFolder().isEmpty()) << "a library path set for the process keeps the loader's search";
        return;
    }
    // Found only after the engine has run, so Qt's ICU is certainly loaded by now.
    const QByteArray folder = LoadedIcuFolder();
    ASSERT_FALSE(folder.isEmpty()) << "Qt's ICU is loaded";
    EXPECT_EQ(FbClientIcuFolder(), folder);
    EXPECT_GT(FbClientIcuLookups(), 0) << "the engine's look-ups went to the folder";
}

// After the set-up, an ICU version that is not installed fails at once with the
// loader's message (the engine reads it), the installed one loads, and every other
// name goes to the loader as before.
TEST(FbClientIcuTest, LookUpsAfterTheSetUp)
{
    // Runs the set-up in this test too, so it holds whether it runs alone or after the engine
    // test.
    EnsureFbClientFindsIcu();
    if (LibraryPathSet())
        GTEST_SKIP() << "LD_LIBRARY_PATH is set: ICU names are left to the loader";
    const QByteArray folder = FbClientIcuFolder();
    ASSERT_FALSE(folder.isEmpty());
    const int before = FbClientIcuLookups();

    // Version 5_2 is taken as not installed. The failing dlopen must still name the path inside
    // the folder in dlerror, which shows the name was sent to the folder and not searched for.
    EXPECT_EQ(dlopen("libicuuc.so.5_2", RTLD_NOW), nullptr);
    const char *error = dlerror();
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::strstr(error, (folder + "/libicuuc.so.5_2").constData()), nullptr) << error;

    // Builds the name of the ICU this test was compiled against, e.g. libicuuc.so.72 for major
    // version 72; that file must exist in the folder.
    const QByteArray installed = "libicuuc.so." + QByteArray::number(U_ICU_VERSION_MAJOR_NUM);
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(folder + '/' + installed)));
    void *icu = dlopen(installed.constData(), RTLD_NOW);
    EXPECT_NE(icu, nullptr) << dlerror();
    if (icu)
        dlclose(icu);
    // Both ICU opens count, the failed one and the successful one, so the counter rises by two.
    EXPECT_EQ(FbClientIcuLookups(), before + 2);

    void *zlib = dlopen("libz.so.1", RTLD_NOW);
    EXPECT_NE(zlib, nullptr) << dlerror();
    if (zlib)
        dlclose(zlib);
    // libz.so.1 is no ICU name, so the counter stays where it was.
    EXPECT_EQ(FbClientIcuLookups(), before + 2);
}

} // namespace
