/*
 * Tests the product catalogue without a network. They cover the product table, names and paths
 * derived from a code and family number, case-insensitive lookup in the global list, and ordering
 * and judging versions. They also find an installed version from an executable, a Wine prefix or
 * an uninstall registry entry, and apply control-panel and web version lists given as text.
 * AppUpdateTest serves zip packages from a local HTTP server and checks what Update answers and
 * leaves on disk in each case. Every fixture points the installer's path into a fresh temporary
 * folder, so all product folders lie below it.
 */
#include "OyAppInfo.h"

#include "App.Global.h"
#include "HelperOyUtils.h"
#include "PeFixture.h"
#include "RegistryStore.h"

#include "EnvironmentTestSupport.h"
#include "FileTestSupport.h"
#include "HttpTestSupport.h"
#include "UDownThread.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <mutex>

#include <gtest/gtest.h>

namespace {

// Every test sees the family's folders below its own temporary folder.
class OyAppInfoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The installer sits at "<tmp>/Installer/ninstl", so family() is the temporary folder
        // itself, and the ERP, for example, resolves to family() + "Erp/".
        TUtils::Folder()->SetExePath(m_dir.path() + QStringLiteral("/Installer/ninstl"));
    }

    // Tests that move the registry store into the temporary folder have it put back here, so the
    // move does not outlive the folder.
    void TearDown() override { platform::RegistryStore::setRootFolder(QString()); }

    // The result ends in a slash, so callers append folder names directly.
    QString family() const { return m_dir.path() + QLatin1Char('/'); }

    // A Windows executable whose version resource names productVersion.
    static void writeExe(const QString &fileName, const QString &productVersion)
    {
        // The parent folder, such as a product's folder under the family, is made first so that
        // writing the file can succeed.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName).path()));
        PeFixture::Options options;
        options.tables = {PeFixture::StringTable{QStringLiteral("040904B0"),
                                                 {{QStringLiteral("ProductVersion"), productVersion}}}};
        QString error;
        ASSERT_TRUE(PeFixture::write(fileName, options, &error)) << qPrintable(error);
    }

    QTemporaryDir m_dir;
};

TEST_F(OyAppInfoTest, ProductCodesAndTable)
{
    // The table holds 26 codes, with QAL first and QDE and the five-letter QCDEF last.
    ASSERT_EQ(ProductCodes().size(), 26);
    EXPECT_EQ(ProductCodes().first(), QStringLiteral("QAL"));
    EXPECT_EQ(ProductCodes().at(24), QStringLiteral("QDE"));
    EXPECT_EQ(ProductCodes().at(25), QStringLiteral("QCDEF"));
    ASSERT_EQ(ProductTable().size(), 26u);
    for (const QString &code : ProductCodes()) {
        // Every code in the table must give a record through News whose code matches and whose
        // original name is not empty.
        const TAppInfoPtr record = TAppInfo::News(code, 9);
        ASSERT_TRUE(record) << qPrintable(code);
        EXPECT_EQ(record->_Code(), code);
        EXPECT_FALSE(record->_NameOrg().isEmpty()) << qPrintable(code);
    }
}

TEST_F(OyAppInfoTest, InstallerRecordNames)
{
    // The names build on one another. NameApp puts the software group before Name, and NameFull
    // adds the company in front. VersionApp and VersionFull append "s" and the version text.
    // SetupName is the lower-case code followed by "setup.exe".
    const TAppInfoPtr qal = TAppInfo::News(QStringLiteral("QAL"), 9);
    ASSERT_TRUE(qal);
    // Code appends the family number: QAL and 9 give "QAL9".
    EXPECT_EQ(qal->Code(), QStringLiteral("QAL9"));
    EXPECT_EQ(qal->SetupName(), QStringLiteral("qalsetup.exe"));
    EXPECT_EQ(qal->Name(), QStringLiteral("Installer"));
    EXPECT_EQ(qal->NameApp(), QStringLiteral("Nuvato Installer"));
    EXPECT_EQ(qal->NameFull(), QStringLiteral("VELMORAN Nuvato Installer"));
    EXPECT_EQ(qal->VersionApp(), QStringLiteral("Nuvato Installer s26.02.01"));
    EXPECT_EQ(qal->VersionFull(), QStringLiteral("VELMORAN Nuvato Installer s26.02.01"));
    EXPECT_EQ(qal->Company(), QStringLiteral("VELMORAN"));
    EXPECT_EQ(qal->SoftwareGroup(), QStringLiteral("Nuvato"));
}

TEST_F(OyAppInfoTest, FoldersAndFilesFollowTheFolderRecord)
{
    const TAppInfoPtr erp = TAppInfo::News(QStringLiteral("QCR"), 9);
    ASSERT_TRUE(erp);
    EXPECT_EQ(erp->AppFolder(), family() + QStringLiteral("Erp/"));
    EXPECT_EQ(erp->ExeName(), QStringLiteral("nerpapp.exe"));
    EXPECT_EQ(erp->ExeFile(), family() + QStringLiteral("Erp/nerpapp.exe"));
    // The setup program lies in a Setup/ folder beside the product folders, not in the product's
    // own folder.
    EXPECT_EQ(erp->SetupFile(), family() + QStringLiteral("Setup/qcrsetup.exe"));
}

TEST_F(OyAppInfoTest, OtherFamilyVersionsAppendTheirNumberToTheStem)
{
    // The record is built directly with family 8, whose number is appended to the stem as
    // "nerpapp8". Family 9 adds nothing, giving "nerpapp.exe" as the ERP test shows.
    const TAppInfo record(QStringLiteral("QCR"), 8);
    EXPECT_EQ(record._ExeName(), QStringLiteral("nerpapp8"));
    EXPECT_EQ(record.Code(), QStringLiteral("QCR8"));
}

TEST_F(OyAppInfoTest, CodesMatchWithoutRegardToCase)
{
    const TAppInfoPtr upper = TAppInfo::News(QStringLiteral("QST"), 9);
    // News finds codes regardless of case and returns the same pointer. A code missing from the
    // table, like XYZ, yields null.
    const TAppInfoPtr lower = TAppInfo::News(QStringLiteral("qst"), 9);
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper, lower) << "a lower-case code must find the same record, not make an empty one";
    EXPECT_EQ(lower->_Code(), QStringLiteral("QST"));
    EXPECT_FALSE(TAppInfo::News(QStringLiteral("XYZ"), 9));

    TAppInfoList &global = TAppInfoList::Global();
    // Find takes the code followed by the family number, in any case. "QSTX" has a wrong suffix
    // and finds nothing.
    EXPECT_EQ(global.Find(QStringLiteral("QST9")), upper);
    EXPECT_EQ(global.Find(QStringLiteral("qst9")), upper);
    EXPECT_FALSE(global.Find(QStringLiteral("QSTX")));
    const TAppInfoPtr qcdef = global.AddOrGet(QStringLiteral("QCDEF"));
    ASSERT_TRUE(qcdef);
    // Calling AddOrGet twice with the five-letter code returns the first record instead of adding
    // another.
    EXPECT_EQ(global.AddOrGet(QStringLiteral("QCDEF")), qcdef) << "the five-letter code makes one record";
    EXPECT_EQ(qcdef->vRelease()->FVersiyonInt, 10212u);
}

TEST_F(OyAppInfoTest, FindExeAndFindSetup)
{
    TAppInfoList rows;
    // Add makes one record for each listed code.
    rows.Add({QStringLiteral("QCR"), QStringLiteral("QRS")});
    const TAppInfoPtr qcr = rows.Find(QStringLiteral("QCR"));
    ASSERT_TRUE(qcr);
    // A setup program is matched by file name alone, whatever its folder or case, and with or
    // without the family number.
    for (const char *name : {"qcr9setup.exe", "QCRsetup.exe", "/srv/setup/qcr9setup.exe", "C:/x/QCRSETUP.EXE"})
        EXPECT_EQ(rows.FindSetup(QString::fromLatin1(name)), qcr) << name;
    EXPECT_FALSE(rows.FindSetup(QStringLiteral("qxysetup.exe")));
    EXPECT_EQ(rows.FindExe(QStringLiteral("/opt/Erp/nerpapp9.exe")), qcr);
    EXPECT_EQ(rows.FindExe(QStringLiteral("NERPAPP.EXE")), qcr);
    // The executable name carries family 8, so no family-9 record matches it.
    EXPECT_FALSE(rows.FindExe(QStringLiteral("nerpapp8.exe")));
}

TEST_F(OyAppInfoTest, AddVersionsKeepsDescendingOrderWithoutDuplicates)
{
    TAppInfo record(QStringLiteral("QCR"), 9);
    record.AddVersions(QStringLiteral("26.02.01"), QString());
    record.AddVersions(QStringLiteral("26.03.01"), QStringLiteral("http://a/3"));
    record.AddVersions(QStringLiteral("26.02.01"), QStringLiteral("http://a/2"));
    record.AddVersions(QStringLiteral("26.01.01"), QStringLiteral("http://a/1"));
    record.AddVersions(QStringLiteral("26.03.01"), QStringLiteral("http://other"));
    ASSERT_EQ(record.AllVersions().size(), 3u);
    EXPECT_EQ(record.AllVersions()[0]->FVersiyonInt, 260301u);
    EXPECT_EQ(record.AllVersions()[0]->FURL, QStringLiteral("http://a/3")) << "an address is never replaced";
    EXPECT_EQ(record.AllVersions()[1]->FVersiyonInt, 260201u);
    EXPECT_EQ(record.AllVersions()[1]->FURL, QStringLiteral("http://a/2")) << "an empty address is filled";
    EXPECT_EQ(record.AllVersions()[2]->FVersiyonInt, 260101u);
    // vMax is the largest known version, here 260301.
    EXPECT_EQ(record.vMax()->FVersiyonInt, 260301u);
}

TEST_F(OyAppInfoTest, VersionJudgements)
{
    TAppInfo record(QStringLiteral("QCR"), 9);
    // Not installed: vMin is the table's minimum and the release is the judged version.
    EXPECT_EQ(record.IsUsable(), 0) << "nothing installed, nothing to judge";
    // Against a minimum and release of 26.02.01, 26.01.01 is below and gives -1, and the equal
    // version gives 0.
    EXPECT_EQ(record.IsUsable(QStringLiteral("26.01.01")), -1);
    EXPECT_EQ(record.IsUsable(QStringLiteral("26.02.01")), 0);
    EXPECT_EQ(record.IsUsable(QStringLiteral("26.02.05")), 1) << "above vMax (the release while nothing is offered)";
    // CheckVersiyon answers differently from IsUsable. With only the release known, 26.09.01 gives
    // -2. Once 26.09.01 is offered, vMax rises, so 26.05.01 gives 1 here while IsUsable counts it
    // as in range with 0.
    EXPECT_EQ(record.CheckVersiyon(), 0);
    EXPECT_EQ(record.CheckVersiyon(QStringLiteral("26.01.01")), -1);
    EXPECT_EQ(record.CheckVersiyon(QStringLiteral("26.09.01")), -2);
    record.AddVersions(QStringLiteral("26.09.01"), QString());
    EXPECT_EQ(record.CheckVersiyon(QStringLiteral("26.05.01")), 1);
    EXPECT_EQ(record.IsUsable(QStringLiteral("26.05.01")), 0);
}

TEST_F(OyAppInfoTest, ProductWithoutExecutable)
{
    const TAppInfoPtr qlm = TAppInfo::News(QStringLiteral("QLM"), 9);
    ASSERT_TRUE(qlm);
    // QLM has no executable stem. ExeName still appends ".exe", giving just ".exe", and the
    // product never counts as installed.
    EXPECT_TRUE(qlm->_ExeName().isEmpty());
    EXPECT_EQ(qlm->ExeName(), QStringLiteral(".exe"));
    EXPECT_FALSE(qlm->IsInstall());
}

TEST_F(OyAppInfoTest, InstalledVersionComesFromTheExecutable)
{
    const TAppInfoPtr erp = TAppInfo::News(QStringLiteral("QCR"), 9);
    ASSERT_TRUE(erp);
    // Without an executable, Refresh answers false and vMin falls back to the table's minimum.
    EXPECT_FALSE(erp->Refresh());
    EXPECT_FALSE(erp->IsInstall());
    EXPECT_EQ(erp->vMin()->FVersiyonInt, 260201u) << "not installed: the table's minimum";

    // The version resource text has spaces around it and is still read as 260301.
    writeExe(erp->ExeFile(), QStringLiteral(" 26.03.01 "));
    EXPECT_TRUE(erp->IsInstall());
    EXPECT_TRUE(erp->Refresh());
    EXPECT_EQ(erp->vInstalled()->FVersiyonInt, 260301u);
    // When the installed version is at or above the minimum, vMin is the installed version object
    // itself, not a copy.
    EXPECT_EQ(erp->vMin(), erp->vInstalled()) << "installed at or above the minimum";
    EXPECT_EQ(erp->IsUsable(), 1) << "above the release while nothing else is offered";

    // Refresh reads the file again. 26.01.01 is below the minimum, so vMin returns to the table's
    // 260201 and IsUsable answers -1.
    writeExe(erp->ExeFile(), QStringLiteral("26.01.01"));
    EXPECT_TRUE(erp->Refresh());
    EXPECT_EQ(erp->vMin()->FVersiyonInt, 260201u);
    EXPECT_EQ(erp->IsUsable(), -1);
}

TEST_F(OyAppInfoTest, AProductInstalledThroughWineIsFoundOnADriveOfThePrefix)
{
    // The prefix's drives C and D; the product is on D, where a setup was once told to go.
    const QString prefix = m_dir.path() + QStringLiteral("/prefix");
    // A minimal Wine prefix: drive_c and drive_d folders, and dosdevices entries "c:" and "d:"
    // that link to them through relative paths.
    for (const char *drive : {"c", "d"}) {
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/drive_") + QLatin1String(drive)));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/dosdevices")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../drive_") + QLatin1String(drive),
                                prefix + QStringLiteral("/dosdevices/") + QLatin1String(drive) + u':'));
    }
    // WINEPREFIX points at the prefix just built, so the search looks at its drives.
    const testsupport::ScopedEnvironmentVariable winePrefix("WINEPREFIX", prefix.toUtf8());

    const TAppInfoPtr erp = TAppInfo::News(QStringLiteral("QCR"), 9);
    ASSERT_TRUE(erp);
    EXPECT_FALSE(erp->Refresh());
    EXPECT_FALSE(erp->IsInstall());
    EXPECT_EQ(erp->AppFolder(), family() + QStringLiteral("Erp/")) << "not installed: beside the installer";

    // Wine keeps the case a folder was first made with, and finds names in any case.
    const QString wineFolder = prefix + QStringLiteral("/dosdevices/d:/velmoran/NUVATO9/erp/");
    // The folders on disk differ in case from the product's own names. The search still finds
    // them, and AppFolder, ExeFile and ExeName keep the case found on disk.
    writeExe(wineFolder + QStringLiteral("NerpApp.exe"), QStringLiteral("26.03.01"));
    EXPECT_TRUE(erp->Refresh());
    EXPECT_TRUE(erp->IsInstall());
    EXPECT_EQ(erp->vInstalled()->FVersiyonInt, 260301u);
    EXPECT_EQ(erp->AppFolder(), wineFolder);
    EXPECT_EQ(erp->ExeFile(), wineFolder + QStringLiteral("NerpApp.exe"));
    EXPECT_EQ(erp->ExeName(), QStringLiteral("NerpApp.exe"));

    // A copy beside the installer is the one in use.
    writeExe(family() + QStringLiteral("Erp/nerpapp.exe"), QStringLiteral("26.02.01"));
    EXPECT_TRUE(erp->Refresh());
    EXPECT_EQ(erp->vInstalled()->FVersiyonInt, 260201u);
    EXPECT_EQ(erp->AppFolder(), family() + QStringLiteral("Erp/"));

    // With both copies gone, Refresh finds nothing and AppFolder returns to its default beside the
    // installer.
    ASSERT_TRUE(QFile::remove(family() + QStringLiteral("Erp/nerpapp.exe")));
    ASSERT_TRUE(QFile::remove(wineFolder + QStringLiteral("NerpApp.exe")));
    EXPECT_FALSE(erp->Refresh());
    EXPECT_FALSE(erp->IsInstall());
    EXPECT_EQ(erp->AppFolder(), family() + QStringLiteral("Erp/"));
}

TEST_F(OyAppInfoTest, ProductWithoutExecutableReadsTheUninstallEntry)
{
    // The registry store is moved into the temporary folder, and TearDown moves it back.
    platform::RegistryStore::setRootFolder(family() + QStringLiteral("Registry"));
    const TAppInfoPtr qlm = TAppInfo::News(QStringLiteral("QLM"), 9);
    ASSERT_TRUE(qlm);
    EXPECT_FALSE(qlm->Refresh());
    EXPECT_EQ(qlm->vInstalled()->FVersiyonInt, 0u);

    platform::RegistryStore store;
    // The entry's key name holds the product's full name and family number. QLM reads its
    // installed version from DisplayVersion there.
    ASSERT_TRUE(store.writeString(
        u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VELMORAN Nuvato Online Business Centre 9_is1",
        u"DisplayVersion", QStringLiteral("26.02.07")));
    EXPECT_FALSE(qlm->Refresh()) << "a product without an executable never counts as found on disk";
    // The version is read even though Refresh answers false.
    EXPECT_EQ(qlm->vInstalled()->FVersiyonInt, 260207u);
}

TEST_F(OyAppInfoTest, InstallerFindsAnOlderGeneration)
{
    TNuvatoApp app(QStringLiteral("QAL"), 9);
    const TAppInfoPtr hr = TAppInfo::News(QStringLiteral("QRS"), 9);
    ASSERT_TRUE(hr);
    // AfterConstruction runs before the flag is read. No older generation exists yet, so the flag
    // is false.
    hr->AfterConstruction();
    EXPECT_FALSE(hr->IsInstallOldVersion);
    // Only generations 8 and 7 exist, so Refresh is false because no family-9 executable is found.
    // Still, the older install is flagged and its version comes from generation 8, 251102, not 7.
    writeExe(hr->AppFolder() + QStringLiteral("nhumanres8.exe"), QStringLiteral("25.11.02"));
    writeExe(hr->AppFolder() + QStringLiteral("nhumanres7.exe"), QStringLiteral("24.01.01"));
    EXPECT_FALSE(hr->Refresh());
    EXPECT_TRUE(hr->IsInstallOldVersion);
    EXPECT_EQ(hr->vInstalled()->FVersiyonInt, 251102u) << "the newest generation found first";
}

TEST_F(OyAppInfoTest, ControlPanelListFollowsTheServerOrderAndReloads)
{
    TAppInfoList rows;
    const QStringList codes = {QStringLiteral("QAL"), QStringLiteral("QBE"), QStringLiteral("QCR"),
                               QStringLiteral("QDM"), QStringLiteral("QRS")};
    rows.Add(codes);
    ASSERT_EQ(rows.List.size(), 5u);

    const QString server = QStringLiteral("http://127.0.0.1:3056");
    // The text covers four cases: a plain setup name, an unknown name, a mixed-case name with the
    // family number, and a number instead of a version text.
    ASSERT_TRUE(rows.ApplyKPVersiyon(server, QStringLiteral(
        R"({"qrssetup":"26.03.01","nosuchsetup":"1.0.0","QCR9setup":"26.02.02","qalsetup":26})")));
    ASSERT_EQ(rows.List.size(), 5u) << "a product never stands twice";
    QStringList order;
    for (const TAppInfoPtr &record : rows.List)
        order << record->_Code();
    // Products the server does not name keep their place at the front (QBE, QDM). The named ones
    // follow in the object's member order (QRS, QCR, QAL), and none is added twice.
    EXPECT_EQ(order, (QStringList{"QBE", "QDM", "QRS", "QCR", "QAL"}));

    const TAppInfoPtr qrs = rows.Find(QStringLiteral("QRS"));
    EXPECT_EQ(qrs->vKpSetup()->FVersiyonInt, 260301u);
    // The address is the server, "/", the member name as written, and ".exe". That is why the
    // mixed-case name gives "/QCR9setup.exe".
    EXPECT_EQ(qrs->vKpSetup()->FURL, server + QStringLiteral("/qrssetup.exe"));
    EXPECT_EQ(rows.Find(QStringLiteral("QCR"))->vKpSetup()->FURL, server + QStringLiteral("/QCR9setup.exe"));
    EXPECT_EQ(rows.Find(QStringLiteral("QAL"))->vKpSetup()->FVersiyonInt, 0u) << "\"26\" has fewer than three parts";
    // A product the server does not name gets no address.
    EXPECT_TRUE(rows.Find(QStringLiteral("QBE"))->vKpSetup()->FURL.isEmpty());

    // A retry against a server that now offers only the ERP: the rest is cleared and
    // the ERP moves to the end once.
    ASSERT_TRUE(rows.ApplyKPVersiyon(server, QStringLiteral(R"({"qcrsetup":"26.04.01"})")));
    ASSERT_EQ(rows.List.size(), 5u);
    // The second reply names only QCR: it moves to the end, and every other product's setup
    // version and address are cleared.
    EXPECT_EQ(rows.List.back()->_Code(), QStringLiteral("QCR"));
    EXPECT_EQ(rows.Find(QStringLiteral("QCR"))->vKpSetup()->FVersiyonInt, 260401u);
    EXPECT_EQ(qrs->vKpSetup()->FVersiyonInt, 0u);
    EXPECT_TRUE(qrs->vKpSetup()->FURL.isEmpty());
}

TEST_F(OyAppInfoTest, ControlPanelListRejectsWhatIsNotAnObject)
{
    TAppInfoList rows;
    rows.Add({QStringLiteral("QCR")});
    // Empty text, an array, HTML and broken JSON are rejected. So is an object after a leading
    // space: the test expects the text to start with the brace.
    for (const char *text : {"", "[1,2]", "<html>", "{not json", " {\"qcrsetup\":\"1.2.3\"}"})
        EXPECT_FALSE(rows.ApplyKPVersiyon(QStringLiteral("http://h"), QString::fromLatin1(text))) << text;
}

TEST_F(OyAppInfoTest, WebVersionList)
{
    TAppInfoList &global = TAppInfoList::Global();
    // With "success" false, the data is not used: the call answers false and QHJ's web version
    // stays 0.
    const auto failed = nlohmann::ordered_json::parse(R"({"success":false,"data":[{"PROG_KODU":"QHJ","VERSIYON":"26.05.01"}]})");
    // The global flag is cleared first, so the flag checked after the second reply was set by that
    // reply.
    global.SetIsLoadLastVersions(false);
    EXPECT_FALSE(global.ApplyWebLastVersiyon(failed));
    const TAppInfoPtr qhj = global.AddOrGet(QStringLiteral("QHJ"));
    EXPECT_EQ(qhj->vWeb()->FVersiyonInt, 0u);

    // In the second reply, lower-case "qhj" finds QHJ, and ZZZ is not in the table so no record is
    // added for it. QJK has no DOWNLOAD_URL and still gets its version.
    const auto reply = nlohmann::ordered_json::parse(R"({"success":true,"data":[
        {"PROG_KODU":"qhj","VERSIYON":"26.05.01","DOWNLOAD_URL":"https://d/qhjsetup.zip"},
        {"PROG_KODU":"ZZZ","VERSIYON":"1.1.1","DOWNLOAD_URL":"https://d/zzz"},
        {"PROG_KODU":"QJK","VERSIYON":"26.06.01"}]})");
    EXPECT_TRUE(global.ApplyWebLastVersiyon(reply));
    EXPECT_TRUE(global.IsLoadLastVersions());
    EXPECT_EQ(qhj->vWeb()->FVersiyonInt, 260501u);
    EXPECT_EQ(qhj->vWeb()->FURL, QStringLiteral("https://d/qhjsetup.zip"));
    EXPECT_EQ(global.Find(QStringLiteral("QJK"))->vWeb()->FVersiyonInt, 260601u);
    EXPECT_FALSE(global.Find(QStringLiteral("ZZZ")));
    // QHJ is not installed here, so it is not at the latest version.
    EXPECT_FALSE(qhj->IsLastVersiyon());
}

// --- Update: packages served from 127.0.0.1 -------------------------------------------

// Serves the packages the test puts in place at "/<name>" (404 for others) and counts
// the requests.
class AppUpdateTest : public OyAppInfoTest
{
protected:
    void SetUp() override
    {
        OyAppInfoTest::SetUp();
        // Packages are built with the external zip program, so without it the test is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
            GTEST_SKIP() << "the zip program is needed to build the test packages";
        // The route catches every path. The name after the slash is looked up among the served
        // packages, and every request is counted, a 404 included.
        m_server.server().Get(R"(/(.+))", [this](const httplib::Request &request, httplib::Response &response) {
            // The handler runs on the server's thread while the test reads the count and adds
            // packages, so both sides take the mutex.
            std::lock_guard lock(m_mutex);
            ++m_requests;
            const auto found = m_packages.find(request.matches[1].str());
            if (found == m_packages.end()) {
                response.status = 404;
                return;
            }
            // The content is given as a pointer and a size, so zip bytes that contain zeros are
            // sent whole.
            response.set_content(found->second.constData(), size_t(found->second.size()), "application/zip");
        });
        m_server.Start();
        // The retry delay is saved and set to zero, so failing downloads do not wait. TearDown
        // restores it.
        m_retryDelay = TDownloadThread::DefaultRetryDelay();
        TDownloadThread::SetDefaultRetryDelay(0);
        // The offered versions are the test's own: no web service is asked.
        m_listLoaded = TAppInfoList::Global().IsLoadLastVersions();
        // Update then relies on the versions the test sets and never asks a web service. TearDown
        // puts the previous flag back.
        TAppInfoList::Global().SetIsLoadLastVersions(true);
    }
    void TearDown() override
    {
        TAppInfoList::Global().SetIsLoadLastVersions(m_listLoaded);
        TDownloadThread::SetDefaultRetryDelay(m_retryDelay);
        OyAppInfoTest::TearDown();
    }

    // A zip package of files (name to content) served as name; answers its address.
    QString servePackage(const QString &name, const std::map<QString, QByteArray> &files)
    {
        // The files are written into a temporary folder, and zip runs there on ".", so the paths
        // in the archive are relative, as in "lang/tr.txt".
        QTemporaryDir content;
        for (const auto &[file, bytes] : files) {
            const QString path = content.filePath(file);
            EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
        }
        // The zip file stays in m_dir after the call, so a test can copy it into place later, as
        // the QPR case does.
        const QString zipFile = m_dir.filePath(name);
        QProcess zip;
        zip.setWorkingDirectory(content.path());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), zipFile, QStringLiteral(".")});
        EXPECT_TRUE(zip.waitForFinished(30000) && zip.exitCode() == 0) << zip.readAllStandardError().toStdString();
        return serveBytes(name, testsupport::ReadFileBytes(zipFile));
    }
    // The name is stored without a slash, which is what the route's capture gives back, and the
    // full address is returned.
    QString serveBytes(const QString &name, const QByteArray &bytes)
    {
        std::lock_guard lock(m_mutex);
        m_packages[name.toStdString()] = bytes;
        return m_server.Url(QLatin1Char('/') + name);
    }
    int requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // The product installed (its executable holding exeContent) and offered in version
    // by the web service and from url.
    static TAppInfoPtr offered(const QString &code, const QByteArray &exeContent, const QString &version,
                               const QString &url)
    {
        const TAppInfoPtr record = TAppInfo::News(code, 9);
        // A null content means the product is not installed and no file is written.
        if (!exeContent.isNull()) {
            EXPECT_TRUE(QDir().mkpath(record->AppFolder()));
            EXPECT_TRUE(testsupport::WriteFileBytes(record->ExeFile(), exeContent));
        }
        // An empty version means nothing is offered. With an address, the version is also added to
        // the list, where Update can find a download address.
        if (!version.isEmpty()) {
            SetVersiyon(*record->vWeb(), version, url);
            if (!url.isEmpty())
                record->AddVersions(version, url);
        }
        return record;
    }

    testsupport::TestHttpServer m_server;
    std::mutex m_mutex;
    // Keyed by the request path without its leading slash.
    std::map<std::string, QByteArray> m_packages;
    int m_requests = 0;
    int m_retryDelay = 0;
    bool m_listLoaded = false;
};

TEST_F(AppUpdateTest, InstallsTheLargestOfferedVersionFromItsPackage)
{
    const QString url = servePackage(QStringLiteral("visitors.zip"),
                                     {{QStringLiteral("nvisitors.exe"), "new program"},
                                      {QStringLiteral("lang/tr.txt"), "merhaba"}});
    const TAppInfoPtr record = offered(QStringLiteral("QEF"), "old program", QStringLiteral("26.05.01"), url);
    // An older version whose package is never served is offered as well. Update must install the
    // largest one, 26.05.01.
    record->AddVersions(QStringLiteral("26.04.01"), m_server.Url(QStringLiteral("/older.zip")));

    EXPECT_EQ(record->Update(), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(record->ExeFile()), QByteArray("new program"));
    EXPECT_EQ(testsupport::ReadFileBytes(record->AppFolder() + QStringLiteral("lang/tr.txt")), QByteArray("merhaba"));
    // Named after the version it holds.
    EXPECT_TRUE(QFileInfo::exists(record->AppFolder() + QStringLiteral("Updates/QEF9s26.05.01.zip")));
    // The package is kept in the Updates folder, named after the code, family number, "s" and
    // version, and nothing else is there.
    EXPECT_EQ(testsupport::FolderEntries(record->AppFolder() + QStringLiteral("Updates")),
              QStringList{QStringLiteral("QEF9s26.05.01.zip")});
    // No ".old" copy of the program is left behind.
    EXPECT_FALSE(QFileInfo::exists(record->ExeFile() + QStringLiteral(".old")));
}

TEST_F(AppUpdateTest, AnswersOfEachCase)
{
    const QString good = servePackage(QStringLiteral("good.zip"), {{QStringLiteral("program.txt"), "new"}});
    const QString notZip = serveBytes(QStringLiteral("notzip.zip"), "<html>this is no package</html>");
    const QString missing = m_server.Url(QStringLiteral("/missing.zip"));
    struct Case
    {
        const char *what;
        const char *code;
        QByteArray exe;        // null: not installed
        const char *version;   // offered by the web service; empty: none
        QString url;
        qint16 expected;
        bool downloads;
    };
    // Expected answers: 0 when nothing is installed, 1 when the installed version is the latest,
    // -1 without an address, -2 when the download fails, and -4 when the package is no zip
    // archive. "downloads" says whether a request reached the server.
    const Case cases[] = {
        {"not installed", "QFG", QByteArray(), "26.05.01", good, 0, false},
        {"installed version is the latest", "QGH", "old", "", QString(), 1, false},
        {"no download address", "QKL", "old", "26.05.01", QString(), -1, false},
        {"download fails", "QMN", "old", "26.05.01", missing, -2, true},
        {"package is no zip archive", "QNP", "old", "26.05.01", notZip, -4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = requests();
        const TAppInfoPtr record = offered(QString::fromLatin1(c.code), c.exe, QString::fromLatin1(c.version), c.url);
        EXPECT_EQ(record->Update(), c.expected);
        EXPECT_EQ(requests() > before, c.downloads);
        if (!c.exe.isNull())
            EXPECT_EQ(testsupport::ReadFileBytes(record->ExeFile()), c.exe) << "the program stays as it was";
    }

    // A package already in place is used without downloading.
    const TAppInfoPtr record = offered(QStringLiteral("QPR"), "old", QStringLiteral("26.05.01"), missing);
    const QString package = record->AppFolder() + QStringLiteral("Updates/QPR9s26.05.01.zip");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(package).path()));
    ASSERT_TRUE(QFile::copy(m_dir.filePath(QStringLiteral("good.zip")), package));
    const int before = requests();
    EXPECT_EQ(record->Update(), 0);
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(testsupport::ReadFileBytes(record->AppFolder() + QStringLiteral("program.txt")), QByteArray("new"));
}

TEST_F(AppUpdateTest, RunningProgramIsMovedAsideOnlyOnceThePackageUnpacks)
{
    const TAppInfoPtr record = TAppInfo::News(QStringLiteral("QTU"), 9);
    // The product is marked as the running program, whose executable is moved aside only after the
    // package unpacks.
    record->SetIsSelf(true);
    const QString exe = record->ExeFile();
    const QString program = QFileInfo(exe).fileName();
    ASSERT_TRUE(QDir().mkpath(record->AppFolder()));
    // A file where the package wants a folder: the package unpacks on its own, but not
    // into the program's folder.
    ASSERT_TRUE(testsupport::WriteFileBytes(record->AppFolder() + QStringLiteral("blocked"), "a file"));

    struct Case
    {
        const char *what;
        const char *version;
        QString url;
        qint16 expected;
        QByteArray programAfter;
    };
    // Only the good package replaces the program. The case without the program still answers 0 and
    // leaves it as it was, and after every case no ".old" file is left.
    const Case cases[] = {
        {"package is no zip archive", "26.05.01", serveBytes(QStringLiteral("bad.zip"), "no zip"), -4, "old"},
        {"unpacking into the program's folder fails", "26.06.01",
         servePackage(QStringLiteral("blocked.zip"), {{program, "new"}, {QStringLiteral("blocked/x.txt"), "x"}}), -4,
         "old"},
        {"package without the program", "26.07.01",
         servePackage(QStringLiteral("noprogram.zip"), {{QStringLiteral("readme.txt"), "read me"}}), 0, "old"},
        {"good package", "26.08.01", servePackage(QStringLiteral("new.zip"), {{program, "new"}}), 0, "new"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The program is reset to "old" before each case, so each result stands on its own.
        ASSERT_TRUE(testsupport::WriteFileBytes(exe, "old"));
        SetVersiyon(*record->vWeb(), QString::fromLatin1(c.version), c.url);
        // Each case offers a higher version than the one before, so Update always picks this
        // case's package.
        record->AddVersions(QString::fromLatin1(c.version), c.url);
        EXPECT_EQ(record->Update(), c.expected);
        EXPECT_EQ(testsupport::ReadFileBytes(exe), c.programAfter);
        EXPECT_FALSE(QFileInfo::exists(exe + QStringLiteral(".old")));
    }
    // The record lives in the process-wide list, so the self mark is removed for later tests.
    record->SetIsSelf(false);
}

} // namespace
