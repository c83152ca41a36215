// The catalogue's network loaders against the demo control-panel server and the demo
// customer web service, run on 127.0.0.1.
#include "OyAppInfo.h"

#include "HelperOyUtils.h"
#include "HelperOyWebApi.h"

#include "DemoControlPanel.h"
#include "DemoWebApi.h"
#include "HttpClient.h"
#include "PeFixture.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "HttpTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using Json = CompactJson::Json;

// Each test gets a temporary folder as the installation family. The installer's path is set below
// it, and an empty packages folder is what the demo control panel serves.
class OyAppInfoNetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        // Placing the installer's path inside the temporary folder puts every product folder below
        // it, for example family + "Erp/".
        TUtils::Folder()->SetExePath(m_dir.path() + QStringLiteral("/Installer/ninstl"));
        m_packages = m_dir.path() + QStringLiteral("/packages");
        ASSERT_TRUE(QDir().mkpath(m_packages));
        // The process-wide list knows the products the servers name.
        for (const char *code : {"QAL", "QCR", "QDM", "QEF", "QHJ"})
            ASSERT_TRUE(TAppInfo::News(QString::fromLatin1(code), 9));
    }

    // Files are written into the packages folder, so they have to be in place before startPanel
    // for the panel to list them.
    void writeText(const QString &name, const QByteArray &text) const
    {
        ASSERT_TRUE(testsupport::WriteFileBytes(QDir(m_packages).filePath(name), text));
    }

    // Starts the demo control-panel server on the packages folder; its address.
    QString startPanel()
    {
        // The panel is built on the packages folder. The server object is kept in the fixture, so
        // it keeps answering until the fixture is destroyed.
        m_panel = std::make_unique<TDemoControlPanel>(m_packages);
        m_panelServer = std::make_unique<testsupport::TestHttpServer>();
        m_panel->Mount(m_panelServer->server());
        m_panelServer->Start();
        // An empty path gives the server's base address. expectRows appends "/" and the setup file
        // name to it.
        return m_panelServer->Url(QString());
    }

    // The web fixture also writes its certificates into this folder, so it outlives every server
    // the tests start.
    QTemporaryDir m_dir;
    QString m_packages;
    std::unique_ptr<TDemoControlPanel> m_panel;
    std::unique_ptr<testsupport::TestHttpServer> m_panelServer;
};

// One expected row: the product code, the version text without its "s" prefix, and the setup file
// name relative to the server's base address.
struct Offer
{
    const char *code;
    const char *version;
    const char *setupFile;
};

// Rows are compared by position, so order matters as well as content. The size is asserted first
// so the loop never indexes past either list.
void expectRows(const TAppInfoList &list, const QString &baseUrl, const std::vector<Offer> &offers)
{
    ASSERT_EQ(list.List.size(), offers.size());
    for (size_t i = 0; i < offers.size(); ++i) {
        const TAppInfoPtr &record = list.List[i];
        EXPECT_EQ(record->_Code(), QString::fromLatin1(offers[i].code)) << "row " << i;
        // VersiyonText puts "s" before the version text, for example "s26.03.01".
        EXPECT_EQ(VersiyonText(*record->vKpSetup()), QStringLiteral("s") + QString::fromLatin1(offers[i].version))
            << offers[i].code;
        EXPECT_EQ(record->vKpSetup()->FURL, baseUrl + QLatin1Char('/') + QString::fromLatin1(offers[i].setupFile))
            << offers[i].code;
    }
}

TEST_F(OyAppInfoNetTest, LoadKPVersiyonKeepsTheServersMemberOrder)
{
    // The administrator's own list, in no sorted order, with a name that is no product.
    writeText(QStringLiteral("setupfiles.json"),
              R"({"qcrsetup":"26.03.01","qalsetup":"26.02.01","nosuchsetup":"1.00.00","qdm9setup":"26.02.05"})");
    const QString baseUrl = startPanel();

    TAppInfoList rows;
    // The rows keep the object's member order, with QCR before QAL. "nosuchsetup" matches no
    // product and is left out, and "qdm9setup" still maps to QDM despite the family number.
    ASSERT_TRUE(rows.LoadKPVersiyon(baseUrl));
    expectRows(rows, baseUrl,
               {{"QCR", "26.03.01", "qcrsetup.exe"}, {"QAL", "26.02.01", "qalsetup.exe"},
                {"QDM", "26.02.05", "qdm9setup.exe"}});
}

TEST_F(OyAppInfoNetTest, LoadKPVersiyonFromAFolderOfPackages)
{
    // Without its own list the server lists the folder's setup programs: versions
    // from a ".version" file or from the program's version resource.
    writeText(QStringLiteral("qcrsetup.exe"), "PK zip package of the ERP");
    writeText(QStringLiteral("qcrsetup.version"), "26.03.01\n");
    PeFixture::Options options;
    // A generated executable whose version resource holds ProductVersion 26.02.05. qdmsetup.exe
    // has no ".version" file, so this is where its version comes from.
    options.tables = {PeFixture::StringTable{QStringLiteral("040904B0"),
                                             {{QStringLiteral("ProductVersion"), QStringLiteral("26.02.05")}}}};
    QString error;
    ASSERT_TRUE(PeFixture::write(QDir(m_packages).filePath(QStringLiteral("qdmsetup.exe")), options, &error))
        << qPrintable(error);
    // Neither file yields a row: readme.txt is no setup program, and qefsetup.exe has no
    // ".version" file and no version resource.
    writeText(QStringLiteral("readme.txt"), "not a package");
    writeText(QStringLiteral("qefsetup.exe"), "a package without a version");

    const QString baseUrl = startPanel();

    TAppInfoList rows;
    ASSERT_TRUE(rows.LoadKPVersiyon(baseUrl));
    expectRows(rows, baseUrl, {{"QCR", "26.03.01", "qcrsetup.exe"}, {"QDM", "26.02.05", "qdmsetup.exe"}});
    // The address offered fetches the package.
    EXPECT_EQ(platform::HttpClient::GetBody(rows.List[0]->vKpSetup()->FURL), QByteArray("PK zip package of the ERP"));
}

// Two failures: a reply that is a JSON array rather than an object, and a server that no longer
// listens.
TEST_F(OyAppInfoNetTest, LoadKPVersiyonFailsWithoutAServerOrAList)
{
    testsupport::TestHttpServer server;
    server.server().Get("/setupfiles.json", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("[\"not\", \"an object\"]", "application/json");
    });
    server.Start();
    TAppInfoList rows;
    EXPECT_FALSE(rows.LoadKPVersiyon(server.Url(QString())));
    // The address is taken before Stop, so the second call goes to a port where nothing answers.
    const QString gone = server.Url(QString());
    server.Stop();
    EXPECT_FALSE(rows.LoadKPVersiyon(gone));
    // Neither failed load leaves any row behind.
    EXPECT_TRUE(rows.List.empty());
}

// The demo web service over HTTPS, with an authority the test makes and the client
// trusts; the client finds the service through NUVATO_WEBAPI_URL.
class OyAppInfoWebTest : public OyAppInfoNetTest
{
protected:
    // The base SetUp runs first, making the folder and the records. The certificates then go into
    // that folder, and the CA bundle is set before the server starts so the client accepts its
    // certificate. Clearing the loaded flag on the global list makes each test's first call ask
    // the service.
    void SetUp() override
    {
        OyAppInfoNetTest::SetUp();
        m_certificates = testsupport::MakeCertificates(m_dir.path());
        platform::HttpClient::SetCaBundle(m_certificates.caFile);
        m_server = std::make_unique<testsupport::TestHttpServer>(m_certificates);
        m_service.Mount(m_server->server());
        m_server->Start();
        qputenv("NUVATO_WEBAPI_URL", m_server->Url(QString()).toUtf8());
        TAppInfoList::Global().SetIsLoadLastVersions(false);
    }

    // Every change SetUp made is undone, and the flag is cleared again, so later tests in the
    // process do not see this test's list as already loaded.
    void TearDown() override
    {
        qunsetenv("NUVATO_WEBAPI_URL");
        m_server.reset();
        platform::HttpClient::SetCaBundle(QString());
        TAppInfoList::Global().SetIsLoadLastVersions(false);
    }

    // The server is built from these certificates. Members are destroyed in reverse order of
    // declaration, so m_server goes before the service it mounts, although TearDown has already
    // reset it.
    testsupport::TestCertificates m_certificates;
    TDemoWebApi m_service;
    std::unique_ptr<testsupport::TestHttpServer> m_server;
};

TEST_F(OyAppInfoWebTest, LoadWebLastVersiyonFillsTheOfferedVersionsOnce)
{
    // The rows cover three cases: an exact code, a lower-case "qhj" that still finds QHJ, and
    // "NOPE", which matches no product and is ignored.
    Json versions = Json::array();
    versions.push_back(Json{{"PROG_KODU", "QCR"}, {"VERSIYON", "26.03.01"}, {"DOWNLOAD_URL", "http://x/qcr.zip"}});
    versions.push_back(Json{{"PROG_KODU", "qhj"}, {"VERSIYON", "26.02.07"}, {"DOWNLOAD_URL", "http://x/qhj.zip"}});
    versions.push_back(Json{{"PROG_KODU", "NOPE"}, {"VERSIYON", "9.9.9"}, {"DOWNLOAD_URL", "http://x/nope.zip"}});
    m_service.SetVersions(versions);

    ASSERT_TRUE(TAppInfoList::Global().LoadWebLastVersiyon());
    EXPECT_TRUE(TAppInfoList::Global().IsLoadLastVersions());
    const TAppInfoPtr erp = TAppInfoList::Global().Find(QStringLiteral("QCR"));
    const TAppInfoPtr transfer = TAppInfoList::Global().Find(QStringLiteral("QHJ"));
    ASSERT_TRUE(erp && transfer);
    EXPECT_EQ(VersiyonText(*erp->vWeb()), QStringLiteral("s26.03.01"));
    EXPECT_EQ(erp->vWeb()->FURL, QStringLiteral("http://x/qcr.zip"));
    EXPECT_EQ(VersiyonText(*transfer->vWeb()), QStringLiteral("s26.02.07"));
    // The single request so far is this first load.
    EXPECT_EQ(m_service.RequestCount(), 1);

    // Loaded once: later calls, and IsLastVersiyon, ask the service nothing more.
    EXPECT_TRUE(TAppInfoList::Global().LoadWebLastVersiyon());
    EXPECT_FALSE(erp->IsLastVersiyon()); // not installed here
    EXPECT_EQ(m_service.RequestCount(), 1);
}

TEST_F(OyAppInfoWebTest, IsLastVersiyonLoadsTheListFirst)
{
    Json versions = Json::array();
    versions.push_back(Json{{"PROG_KODU", "QAL"}, {"VERSIYON", "26.02.01"}, {"DOWNLOAD_URL", "http://x/qal.zip"}});
    m_service.SetVersions(versions);
    // AddOrGet returns the QAL record already in the global list from SetUp.
    const TAppInfoPtr installer = TAppInfoList::Global().AddOrGet(QStringLiteral("QAL"));
    ASSERT_TRUE(installer);
    installer->MarkAsSelf(true); // the running program: its installed version is its release
    // The flag was cleared in SetUp, so this call makes the one request counted below. The offered
    // 26.02.01 then counts as the latest version.
    EXPECT_TRUE(installer->IsLastVersiyon());
    EXPECT_TRUE(TAppInfoList::Global().IsLoadLastVersions());
    EXPECT_EQ(m_service.RequestCount(), 1);
    // The record lives in the process-wide list, so the self mark is taken off again for later
    // tests.
    installer->MarkAsSelf(false);
}

TEST_F(OyAppInfoWebTest, AFailedLoadAnswersFalseAndTheNextCallTriesAgain)
{
    // The service answers with a server error, so the load fails and the flag stays false. The
    // next call therefore asks again.
    m_service.SetFault(TDemoWebApi::Fault::ServerError);
    EXPECT_FALSE(TAppInfoList::Global().LoadWebLastVersiyon());
    EXPECT_FALSE(TAppInfoList::Global().IsLoadLastVersions());
    m_service.SetFault(TDemoWebApi::Fault::None);
    EXPECT_TRUE(TAppInfoList::Global().LoadWebLastVersiyon());
    // The count is two: the failed request and the one that succeeded.
    EXPECT_EQ(m_service.RequestCount(), 2);
}

} // namespace
