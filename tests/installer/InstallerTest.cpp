// The product rows and the install run, on the real window against demo servers on
// 127.0.0.1, with the demo setups run as child processes.
#include "InstallerTestSupport.h"

#include "EnvironmentTestSupport.h"
#include "PeFixture.h"
#include "Process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>

namespace {

using namespace installertest;

// Reads the ProductVersion string from the executable's version data; the tests compare it with
// the version a demo setup was built with, such as "26.03.01".
QString installedVersion(const QString &exe)
{
    return TUtils::ExeVersion(exe, QStringLiteral("ProductVersion"));
}

// --- the pieces of a run -------------------------------------------------------------------

TEST(SetupArguments, OneArgumentPerSwitchInTheirOrder)
{
    // One row of the table: the fast and Firebird flags go to SetupArguments, and expected holds
    // the exact argument list in its exact order.
    struct Case
    {
        const char *what;
        bool fast;
        bool firebird;
        QStringList expected;
    };
    // The target keeps its trailing slash, and every expected list ends with "/DIR=" followed by
    // the target exactly as given.
    const QString target = QStringLiteral("/opt/nuvato/");
    // /RUN=false always comes first and /DIR last. Fast adds /NOCANCEL then /SILENT. An installed
    // Firebird server adds /MERGETASKS=!fbserver after them, so "both" gives five arguments.
    const Case cases[] = {
        {"plain", false, false, {"/RUN=false", "/DIR=/opt/nuvato/"}},
        {"fast", true, false, {"/RUN=false", "/NOCANCEL", "/SILENT", "/DIR=/opt/nuvato/"}},
        {"Firebird server installed", false, true, {"/RUN=false", "/MERGETASKS=!fbserver", "/DIR=/opt/nuvato/"}},
        {"both", true, true, {"/RUN=false", "/NOCANCEL", "/SILENT", "/MERGETASKS=!fbserver", "/DIR=/opt/nuvato/"}},
    };
    // QStringList equality compares element by element, so a right set of switches in the wrong
    // order fails here.
    for (const Case &c : cases)
        EXPECT_EQ(SetupArguments(c.fast, c.firebird, target), c.expected) << c.what;
}

// Each case writes its files into a fresh folder and expects FindSetupProgram to return that
// folder's path to the chosen file, or an empty string when none fits.
TEST(FindSetupProgram, TheSetupAmongTheUnpackedFiles)
{
    // Files are the names created in the folder; expected is one of those names or empty.
    struct Case
    {
        const char *what;
        QStringList files;
        const char *expected;  // "" for none
    };
    // As the case names say: an exact "setup.exe", in any case, wins over every other name;
    // failing that, the last name ending in "setup.exe" is chosen; a name that only starts with
    // "setup.exe" never counts.
    const Case cases[] = {
        {"exactly setup.exe wins over later names", {"qcrsetup.exe", "setup.exe", "zsetup.exe"}, "setup.exe"},
        {"case is ignored", {"SETUP.EXE", "readme.txt"}, "SETUP.EXE"},
        {"else the last ending in setup.exe", {"asetup.exe", "qcrsetup.exe", "readme.txt"}, "qcrsetup.exe"},
        {"a config file is never the setup", {"setup.exe.config", "readme.txt"}, ""},
        {"nothing that ends in setup.exe", {"install.exe", "data.cab"}, ""},
    };
    // Each case gets its own temporary folder, so files from one case cannot be picked in the
    // next.
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The contents do not matter for the choice, so every file gets the single byte "x".
        for (const QString &name : c.files)
            ASSERT_TRUE(testsupport::WriteFileBytes(QDir(dir.path()).filePath(name), "x"));
        // An empty expected name maps to an empty QString, the result for a folder without a
        // setup.
        const QString expected = *c.expected ? QDir(dir.path()).filePath(QString::fromLatin1(c.expected)) : QString();
        EXPECT_EQ(FindSetupProgram(dir.path()), expected) << c.what;
    }
}

// The fixture opens the real window against the demo servers; this subclass only groups the row
// tests under one name.
class InstallerRows : public InstallerFixture
{
};

// SetupTarget picks the folder given to a setup, depending on whether the product is installed,
// whether the setup is a Windows program, and which drive is stored.
TEST_F(InstallerRows, SetupTargetOfInstalledAndNewProducts)
{
    // QCR gets an installed executable at 26.02.01; QJK is left uninstalled, so the two cover both
    // branches.
    InstallProduct(QStringLiteral("QCR"), QStringLiteral("26.02.01"));
    TAppInfoPtr erp = TAppInfo::News(QStringLiteral("QCR"), 9);
    TAppInfoPtr restaurant = TAppInfo::News(QStringLiteral("QJK"), 9);
    ASSERT_TRUE(erp->IsInstall());
    ASSERT_FALSE(restaurant->IsInstall());
    // Wine shows the host's root as drive Z:, so a family folder such as "/tmp/x/Nuvato9/" is
    // expected as "Z:\tmp\x\Nuvato9\" when a Windows setup receives it.
    QString wineFamily = QStringLiteral("Z:") + m_family;
    wineFamily.replace(u'/', u'\\');
    // Each case names the product, whether its setup is a Windows program, the stored drive
    // letter, and the target expected back.
    struct Case
    {
        const char *what;
        TAppInfoPtr product;
        bool windows;
        const char *drive;
        QString expected;
    };
    // A new product with a Windows setup goes to VELMORAN\Nuvato9 on the stored drive, and to C:
    // when no drive is stored; native setups always go to the family folder here.
    const Case cases[] = {
        {"installed, native setup: the parent of its folder", erp, false, "C", m_family},
        {"installed, Windows setup: the same folder through wine's Z:", erp, true, "D", wineFamily},
        {"new, native setup: beside the installer's folder", restaurant, false, "C", m_family},
        {"new, Windows setup: the stored drive", restaurant, true, "D", QStringLiteral("D:\\VELMORAN\\Nuvato9")},
        {"new, Windows setup without a drive", restaurant, true, "", QStringLiteral("C:\\VELMORAN\\Nuvato9")},
    };
    // The drive is passed as a plain letter without a colon; an empty string stands for no stored
    // drive.
    for (const Case &c : cases)
        EXPECT_EQ(SetupTarget(*c.product, c.windows, QString::fromLatin1(c.drive)), c.expected) << c.what;

    // A product a Windows setup installed on drive C of wine's prefix: its next setup
    // goes to the same family folder, on the same drive.
    const QString prefix = m_dir.path() + QStringLiteral("/wineprefix");
    // A wine prefix whose dosdevices/c: link points at ../drive_c, the layout through which a path
    // under drive_c is seen as a C: path.
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/dosdevices")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../drive_c"), prefix + QStringLiteral("/dosdevices/c:")));
    // The product's executable sits under the prefix's drive_c, as if a Windows setup had
    // installed it on C:; the "MZ" bytes only need to make a file exist.
    const QString installed = prefix + QStringLiteral("/drive_c/VELMORAN/Nuvato9/Restaurant/nrestaurant.exe");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));
    ASSERT_TRUE(testsupport::WriteFileBytes(installed, "MZ"));
    // The guard is declared before the environment variable, so it runs after WINEPREFIX is
    // restored and leaves the product as it is seen without the prefix for the later tests.
    const auto refreshAfter = qScopeGuard([&] { restaurant->Refresh(); });
    const testsupport::ScopedEnvironmentVariable winePrefix("WINEPREFIX", prefix.toUtf8());
    // The product has to look again for its executable now that WINEPREFIX points at the prefix;
    // before this it counted as not installed.
    restaurant->Refresh();
    ASSERT_TRUE(restaurant->IsInstall());
    EXPECT_EQ(SetupTarget(*restaurant, true, QStringLiteral("D")), QStringLiteral("C:\\VELMORAN\\Nuvato9\\"));
    // For a native setup the target is the host folder itself. canonicalFilePath resolves the link
    // and drops a trailing slash, so both spellings of the same folder compare equal.
    EXPECT_EQ(QFileInfo(SetupTarget(*restaurant, false, QStringLiteral("D"))).canonicalFilePath(),
              QFileInfo(prefix + QStringLiteral("/drive_c/VELMORAN/Nuvato9")).canonicalFilePath());
}

// What a row offers to do, by what is installed and what the server offers.
TEST_F(InstallerRows, ServerRowsDecideTheirAction)
{
    // A server computer: every product gets a row, and the web service's offers decide each row's
    // action.
    WriteSettings(itServer);
    InstallProduct(QStringLiteral("QCR"), QStringLiteral("26.02.01"));  // older than offered
    InstallProduct(QStringLiteral("QDM"), QStringLiteral("26.02.05"));  // as offered
    InstallProduct(QStringLiteral("QJK"), QStringLiteral("26.03.09"));  // newer than offered
    InstallProduct(QStringLiteral("QRS"), QStringLiteral("26.02.04"));  // not offered at all
    // Each offer is a code, a version and the download address of its package on this run's file
    // server.
    OfferOnWeb({{"QAL", "26.01.01", FileUrl("qalsetup.zip")},
                {"QBE", "26.02.01", FileUrl("qbesetup.zip")},
                {"QCR", "26.03.01", FileUrl("qcrsetup.zip")},
                {"QDM", "26.02.05", FileUrl("qdmsetup.zip")},
                {"QJK", "26.02.03", FileUrl("qjksetup.zip")},
                {"QST", "26.02.02", FileUrl("qstsetup.zip")}});
    // OpenWindow shows the installer's window, and WaitForRows returns once the product rows are
    // built, false if they never are.
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    // QRS and QEF get rows too, though the web service does not offer them.
    EXPECT_EQ(RowCodes(), InstallerProductCodes()) << "a server shows every product in the code list's order";

    // The expected state of one row: visibility, tick and enabled state of its action box, the
    // box's text, the warning image index (-1 for none) and the installed label's text.
    struct Case
    {
        const char *code;
        bool visible;
        bool ticked;
        bool enabled;
        const char *text;
        int image;
        const char *installed;
    };
    // QRS is installed but not offered, so it has a mismatch warning and stays unticked. QEF is
    // neither installed nor offered and only gets an unticked "Yükle".
    const Case cases[] = {
        {"QAL", false, false, true, "Sürüm Uyuşmazlığı.", 0, "s26.02.01"},  // never back to an older self
        {"QBE", true, true, false, "Yükle", -1, "Yüklü Değil"},             // always installed on a server
        {"QCR", true, true, true, "Güncelle", 1, "s26.02.01"},
        {"QDM", false, false, true, "Program sürümünüz güncel.", 0, "s26.02.05"},
        {"QJK", true, true, false, "Sürüm Uyuşmazlığı.", 1, "s26.03.09"},
        {"QRS", true, false, true, "Sürüm Uyuşmazlığı.", 1, "s26.02.04"},  // no address: a choice only
        {"QST", true, false, true, "Yükle", -1, "Yüklü Değil"},
        {"QEF", true, false, true, "Yükle", -1, "Yüklü Değil"},
    };
    // SCOPED_TRACE adds the code to every failure inside the loop, and ASSERT_TRUE stops the case
    // before a missing row is dereferenced.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        TAppPanel *row = Row(QString::fromLatin1(c.code));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->CheckProcess->isVisible(), c.visible);
        EXPECT_EQ(row->CheckProcess->isChecked(), c.ticked);
        EXPECT_EQ(row->CheckProcess->isEnabled(), c.enabled);
        EXPECT_EQ(row->CheckProcess->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(row->WarningImageIndex(), c.image);
        EXPECT_EQ(row->LabelInstalled->text(), QString::fromUtf8(c.installed));
    }
    // Versions are shown with an "s" in front, as in "s26.03.01".
    EXPECT_EQ(Row(QStringLiteral("QCR"))->LabelLatest->text(), QStringLiteral("s26.03.01"));
    // Both links are built from MakerSite and the product code followed by 9.
    EXPECT_EQ(Row(QStringLiteral("QCR"))->LabelBilgi->URL(),
              TAnaFormF::MakerSite() + QStringLiteral("programlar/prg.php?id=QCR9"));
    EXPECT_EQ(Row(QStringLiteral("QCR"))->LabelGuncel->URL(),
              TAnaFormF::MakerSite() + QStringLiteral("medya-merkezi/program-haberleri.php?detay=QCR9"));
    // LabelBilgi is a null pointer on the installer's own row, not a hidden label.
    EXPECT_FALSE(Row(QStringLiteral("QAL"))->LabelBilgi) << "the installer's own row has no information link";

    // Download-only: every row offers "İndir", unticked; back again restores the actions.
    QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, 5));
    // The click at (5, 5) lands near the box's left edge, where its indicator is, so it toggles
    // the mode.
    ASSERT_TRUE(InstallerList().IndirmeModu());
    // Every product's row is checked, hidden ones included, since the mode change affects each
    // row.
    for (const TAppInfoPtr &product : InstallerList().List) {
        TAppPanel *row = TInstallerList::RowOf(product);
        EXPECT_TRUE(row->CheckProcess->isVisible() && !row->CheckProcess->isChecked() && row->CheckProcess->isEnabled())
            << qPrintable(product->_Code());
        EXPECT_EQ(row->CheckProcess->text(), QStringLiteral("İndir"));
    }
    // The second click leaves download-only mode, and QCR's update is ticked again with its
    // "Güncelle" text.
    QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(Row(QStringLiteral("QCR"))->CheckProcess->isChecked());
    EXPECT_EQ(Row(QStringLiteral("QCR"))->CheckProcess->text(), QStringLiteral("Güncelle"));
}

// On a client the control-panel server's version list alone decides which rows exist and what they
// offer; the web service's offers play no part.
TEST_F(InstallerRows, ClientRowsFollowTheControlPanelServerAlone)
{
    WriteSettings(itClient);
    InstallProduct(QStringLiteral("QCR"), QStringLiteral("26.02.01"));  // the server offers 26.03.01
    InstallProduct(QStringLiteral("QJK"), QStringLiteral("26.02.03"));  // as the server offers
    InstallProduct(QStringLiteral("QDM"), QStringLiteral("26.02.05"));  // the server does not offer it
    OpenWindow();
    ASSERT_TRUE(WaitForRows());
    // Only the products the control-panel server lists get a row, in this order; QDM is installed
    // but left out.
    EXPECT_EQ(RowCodes(), (QStringList{"QCR", "QJK", "QST", "QBE", "QLM"}));
    EXPECT_FALSE(Row(QStringLiteral("QDM"))) << "a product the server does not offer has no row";

    // QCR is installed at 26.02.01 and the server offers 26.03.01, so the update is ticked and the
    // warning image is 1.
    TAppPanel *erp = Row(QStringLiteral("QCR"));
    EXPECT_TRUE(erp->CheckProcess->isChecked());
    EXPECT_EQ(erp->WarningImageIndex(), 1);
    EXPECT_TRUE(erp->LabelGuncel->URL().isEmpty()) << "on a client the status text is no link";
    // QJK is installed at the offered version: no action box, no warning, and the up-to-date text.
    TAppPanel *restaurant = Row(QStringLiteral("QJK"));
    EXPECT_FALSE(restaurant->CheckProcess->isVisible());
    EXPECT_EQ(restaurant->WarningImageIndex(), 0);
    EXPECT_EQ(restaurant->LabelGuncel->text(), QStringLiteral("Program sürümünüz güncel."));
    TAppPanel *controlPanel = Row(QStringLiteral("QBE"));
    EXPECT_TRUE(controlPanel->CheckProcess->isChecked()) << "a client installs what its server offers";
    EXPECT_TRUE(controlPanel->CheckProcess->isEnabled());
    // The latest version shown for QBE is the one the control-panel server offers.
    EXPECT_EQ(controlPanel->LabelLatest->text(), QStringLiteral("s26.02.01"));
}

// Search keeps shown only the rows whose product name contains the typed text.
TEST_F(InstallerRows, SearchShowsTheRowsWhoseNameHoldsTheText)
{
    WriteSettings(itServer);
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    // The surrounding spaces and mixed case show that the text is trimmed and matched without
    // regard to case.
    window.Arama->setText(QStringLiteral("  sAleS "));
    QStringList shown;
    // Rows hidden by the search still belong to InstallerList().List, so the shown ones are picked
    // by isHidden.
    for (const TAppInfoPtr &product : InstallerList().List)
        if (!TInstallerList::RowOf(product)->isHidden())
            shown << product->_Code();
    // QMN and QST are the only products whose names contain "sales".
    EXPECT_EQ(shown, (QStringList{"QMN", "QST"})) << "Mobile Sales (Server), Fast Sales";

    // A hidden row keeps its action while the mode changes.
    QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, 5));
    // QCR is hidden by the search, and its action text is not changed to "İndir" while QST's is.
    EXPECT_NE(Row(QStringLiteral("QCR"))->CheckProcess->text(), QStringLiteral("İndir"));
    EXPECT_EQ(Row(QStringLiteral("QST"))->CheckProcess->text(), QStringLiteral("İndir"));

    // Ctrl+T empties the search box, and every row comes back into view.
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(window.Arama->text().isEmpty());
    for (const TAppInfoPtr &product : InstallerList().List)
        EXPECT_FALSE(TInstallerList::RowOf(product)->isHidden()) << qPrintable(product->_Code());
}

// --- install runs ----------------------------------------------------------------------------

class InstallRun : public InstallerFixture
{
protected:
    // A server computer with the ERP as a zip package from the file server and the cash
    // register program as a plain setup program from the control-panel server.
    void OfferZipAndPlain()
    {
        // WritePlainPackage writes the demo's plain setup program for QDM at 26.02.05 into the
        // folder the control-panel server serves.
        WriteSettings(itServer);
        QString error;
        ASSERT_TRUE(DemoSetups::WritePlainPackage(m_packages + QStringLiteral("/cp/qdmsetup.exe"), QStringLiteral("QDM"),
                                                  QStringLiteral("26.02.05"), {}, &error))
            << qPrintable(error);
        // Only QDM is fetched from the control-panel server; QAL and QCR come as zip packages from
        // the file server.
        OfferOnWeb({{"QAL", "26.02.01", FileUrl("qalsetup.zip")},
                    {"QCR", "26.03.01", FileUrl("qcrsetup.zip")},
                    {"QDM", "26.02.05", PanelUrl("qdmsetup.exe")}});
    }

    // A run starts only from the idle state: the button's tag is 1 there, the same value the tests
    // find again after a run ends.
    void Start(TAnaFormF &window)
    {
        ASSERT_EQ(platform::Tag(window.ButtonIslem), 1);
        QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
    }

    // Installs the ERP (QCR, 26.03.01) once more in an open window: the installed program
    // is removed, the rows decide their action again (the mode goes and comes back), and
    // the run must end without a row error, the program installed.
    void InstallQcrAgain(TAnaFormF &window)
    {
        // With its executable gone, QCR counts as not installed once it is refreshed, so the row
        // offers to install it again.
        ASSERT_TRUE(QFile::remove(m_family + QStringLiteral("Erp/nerpapp.exe")));
        // Refresh makes the product look for its executable again; without it the row would still
        // see the old install.
        InstallerList().Find(QStringLiteral("QCR"))->Refresh();
        QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, 5));
        // Tick sets the row's action box so the run includes it.
        Tick(Row(QStringLiteral("QCR")));
        Start(window);
        // WaitForRunEnd returns false if the run does not end, which stops the calling test
        // through the ASSERT.
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_TRUE(Row(QStringLiteral("QCR"))->RowError().isEmpty()) << qPrintable(Row(QStringLiteral("QCR"))->RowError());
        EXPECT_EQ(installedVersion(m_family + QStringLiteral("Erp/nerpapp.exe")), QStringLiteral("26.03.01"));
    }
};

// QCR is updated from a zip package and QDM installed from a plain setup program, in a fast run,
// and both rows are checked once it ends.
TEST_F(InstallRun, InstallsTwoTickedProductsInListOrder)
{
    OfferZipAndPlain();
    InstallProduct(QStringLiteral("QCR"), QStringLiteral("26.02.01"));
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    // Something another row left in Temp: a partial download must survive this run.
    ASSERT_TRUE(QDir().mkpath(m_temp));
    ASSERT_TRUE(testsupport::WriteFileBytes(m_temp + QStringLiteral("qxysetup.zip.down"), "partial"));
    // Fast mode is what makes ExpectedArguments(true, …) add /NOCANCEL and /SILENT to both setups'
    // arguments.
    QTest::mouseClick(window.CheckBoxHizli, Qt::LeftButton, {}, QPoint(5, 5));
    // QCR is installed at 26.02.01 and offered at 26.03.01, so its update is ticked without a
    // click.
    ASSERT_TRUE(Row(QStringLiteral("QCR"))->CheckProcess->isChecked()) << "an update is ticked";
    Tick(Row(QStringLiteral("QDM")));

    // Meanwhile runs the action once, while the run goes on, as soon as the condition turns true;
    // here it records the button text and whether the other controls are locked.
    Meanwhile meanwhile;
    QString startText;
    bool roadLocked = false;
    meanwhile.When([] { return InstallerList().Running(); },
                   [&] {
                       startText = window.ButtonIslem->text();
                       roadLocked = !window.ButtonInstallType->isEnabled() && !window.CheckBoxDownload->isEnabled();
                   });
    Start(window);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(startText, QStringLiteral("İptal Et"));
    EXPECT_TRUE(roadLocked) << "no new road while a run goes on";

    // After the run the start button is back to its idle text and tag, and the install-kind button
    // can be used again.
    EXPECT_EQ(window.ButtonIslem->text(), QStringLiteral("İşleme Başla"));
    EXPECT_EQ(platform::Tag(window.ButtonIslem), 1);
    EXPECT_TRUE(window.ButtonInstallType->isEnabled());
    // SetupRunWith gives the arguments a demo setup recorded when it ran; both setups went to the
    // family folder.
    EXPECT_EQ(SetupRunWith(QStringLiteral("QCR")), ExpectedArguments(true, m_family));
    EXPECT_EQ(SetupRunWith(QStringLiteral("QDM")), ExpectedArguments(true, m_family));
    EXPECT_EQ(installedVersion(m_family + QStringLiteral("Erp/nerpapp.exe")), QStringLiteral("26.03.01"));
    EXPECT_EQ(installedVersion(m_family + QStringLiteral("StoreAutomation/ncashregister.exe")),
              QStringLiteral("26.02.05"));
    // FTotalInstall counts the installs that succeeded in this run.
    EXPECT_EQ(InstallerList().FTotalInstall, 2);
    // m_hookMessages collects the texts of the message boxes the fixture answered; a run with no
    // failure shows none.
    EXPECT_TRUE(m_hookMessages.isEmpty()) << qPrintable(m_hookMessages.join(u'|'));

    // A finished row hides and unticks its action box, clears its warning, shrinks back to
    // kRowHeight and hides its progress bar.
    for (const char *code : {"QCR", "QDM"}) {
        TAppPanel *row = Row(QString::fromLatin1(code));
        EXPECT_TRUE(row->RowError().isEmpty()) << code << qPrintable(row->RowError());
        EXPECT_FALSE(row->CheckProcess->isVisible()) << code;
        EXPECT_FALSE(row->CheckProcess->isChecked()) << code;
        EXPECT_EQ(row->WarningImageIndex(), 0) << code;
        EXPECT_EQ(row->height(), TAppPanel::kRowHeight) << code;
        EXPECT_FALSE(row->AProgres->isVisible()) << code;
    }
    EXPECT_EQ(Row(QStringLiteral("QCR"))->LabelInstalled->text(), QStringLiteral("s26.03.01"));
    EXPECT_EQ(Row(QStringLiteral("QDM"))->LabelInstalled->text(), QStringLiteral("s26.02.05"));

    // The plain package and the unpack folder are gone; the zip package, its record and
    // the other row's partial download stay.
    EXPECT_EQ(testsupport::FolderEntries(m_temp),
              (QStringList{"qcrsetup.zip", "qcrsetup.zip.pkginfo", "qxysetup.zip.down"}));
    // The zip kept in Temp is byte for byte the one the file server offered.
    EXPECT_EQ(testsupport::ReadFileBytes(m_temp + QStringLiteral("qcrsetup.zip")),
              testsupport::ReadFileBytes(m_packages + QStringLiteral("/web/qcrsetup.zip")));
}

// Four ticked rows on a first install: QJK's package is not a zip, QST's address does not exist,
// and QCR and QLM must still be installed after them.
TEST_F(InstallRun, AFirstInstallWithoutFastSwitchesAndARowThatFailsDoesNotStopTheRun)
{
    WriteSettings(itServer);
    // The text "this is no zip" downloads without trouble and fails only when the package is
    // unpacked.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_packages + QStringLiteral("/web/qjksetup.zip"), "this is no zip"));
    OfferOnWeb({{"QCR", "26.03.01", FileUrl("qcrsetup.zip")},
                {"QJK", "26.02.03", FileUrl("qjksetup.zip")},
                {"QST", "26.02.02", FileUrl("nosuchsetup.zip")},
                {"QLM", "26.04.01", FileUrl("qlmsetup.zip")}});
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    for (const char *code : {"QCR", "QJK", "QST", "QLM"})
        Tick(Row(QString::fromLatin1(code)));
    Start(window);
    ASSERT_TRUE(WaitForRunEnd());

    // No fast mode here, so the setups get their arguments without /NOCANCEL and /SILENT.
    EXPECT_EQ(SetupRunWith(QStringLiteral("QCR")), ExpectedArguments(false, m_family));
    EXPECT_EQ(SetupRunWith(QStringLiteral("QLM")), ExpectedArguments(false, m_family)) << "the rows after failed ones ran";
    // SetupRunWith gives no value for a setup that never ran.
    EXPECT_FALSE(SetupRunWith(QStringLiteral("QJK")));
    // The unpack failure is the only message shown; QST's failed download reports in its row
    // alone.
    EXPECT_EQ(m_hookMessages,
              QStringList{QStringLiteral("Kur dosyası açılırken hata meydana geldi. Dosya bozulmuş olabilir.")});
    EXPECT_EQ(Row(QStringLiteral("QJK"))->RowError(),
              QStringLiteral("Kur dosyası açılırken hata meydana geldi. Dosya bozulmuş olabilir."));
    // The damaged zip is removed from Temp, so the next run downloads it again.
    EXPECT_FALSE(QFileInfo::exists(m_temp + QStringLiteral("qjksetup.zip"))) << "a damaged package is fetched anew";
    EXPECT_TRUE(Row(QStringLiteral("QST"))->RowError().startsWith(QStringLiteral("İndirme tamamlanamadı.")))
        << qPrintable(Row(QStringLiteral("QST"))->RowError());
    // A row whose download failed stays ticked so the next run tries it again.
    EXPECT_TRUE(Row(QStringLiteral("QST"))->CheckProcess->isChecked()) << "a download that failed stays ticked";
    // The product without an executable is known by its uninstall entry.
    EXPECT_EQ(Row(QStringLiteral("QLM"))->LabelInstalled->text(), QStringLiteral("s26.04.01"));
    // Two installs succeeded, QCR and QLM; the two failed rows are not counted.
    EXPECT_EQ(InstallerList().FTotalInstall, 2);
}

// Each refusal of a run says in its row, in Turkish, what went wrong, and puts its
// technical cause in the error log: a package whose entry would leave its folder, whose
// entry name no file system takes or whose entry inflates past the size it declares
// keeps the unpack message; a package name too
// long for a file and a download address holding a NUL name their cause instead of an
// "unexpected error", and leave no file in "Temp".
TEST_F(InstallRun, EveryRefusalSaysItsCauseInTheRowAndTheErrorLog)
{
    // Five packages, each refused before any setup runs; the loop below checks each row's message
    // and the log's cause.
    WriteSettings(itServer);
    QString error;
    // The second entry's name climbs out of the unpack folder with "../".
    ASSERT_TRUE(DemoSetups::WriteZip(m_packages + QStringLiteral("/web/qcrsetup.zip"),
                                     {{QStringLiteral("setup.exe"), "x"}, {QStringLiteral("../evil.txt"), "x"}}, &error))
        << qPrintable(error);
    // 300 letters plus ".txt" make a 304-character name, longer than common file systems accept in
    // a single name.
    const QString longEntry = QString(300, u'a') + QStringLiteral(".txt");
    ASSERT_TRUE(DemoSetups::WriteZip(m_packages + QStringLiteral("/web/qjksetup.zip"),
                                     {{QStringLiteral("setup.exe"), "x"}, {longEntry, "x"}}, &error))
        << qPrintable(error);
    // A package whose header says its 4 MiB of zeros unpack to 1,000 bytes.
    ASSERT_TRUE(DemoSetups::WriteZip(m_packages + QStringLiteral("/web/qdmsetup.zip"),
                                     {{QStringLiteral("setup.exe"), "x"}, {QStringLiteral("zeros.bin"), QByteArray(4 << 20, '\0')}},
                                     &error))
        << qPrintable(error);
    {
        // The zip format keeps each entry's uncompressed size in two places; both are patched so
        // the lie is the same in either.
        QByteArray zip = testsupport::ReadFileBytes(m_packages + QStringLiteral("/web/qdmsetup.zip"));
        // Every occurrence of the header's signature is searched, and only headers whose name
        // field starts with "zeros.bin" get the 32-bit little-endian size 1000 written at the
        // given offset.
        const auto declare = [&zip](const QByteArray &header, qsizetype nameAt, qsizetype sizeAt) {
            for (qsizetype at = zip.indexOf(header); at >= 0; at = zip.indexOf(header, at + 1)) {
                if (zip.mid(at + nameAt, 9) == "zeros.bin")
                    qToLittleEndian<quint32>(1000, zip.data() + at + sizeAt);
            }
        };
        // A local file header (PK\3\4) has its name at offset 30 and its uncompressed size at
        // offset 22.
        declare(QByteArray("PK\x03\x04"), 30, 22);
        // A central directory entry (PK\1\2) has its name at offset 46 and its uncompressed size
        // at offset 24.
        declare(QByteArray("PK\x01\x02"), 46, 24);
        ASSERT_TRUE(testsupport::WriteFileBytes(m_packages + QStringLiteral("/web/qdmsetup.zip"), zip));
    }
    // 300 letters plus ".zip" give a 304-character file name, which the log reports as "has 304
    // bytes".
    const QString longName = QString(300, u'p') + QStringLiteral(".zip");
    // All three bad zip packages show this same unpack message in their rows; only the log tells
    // them apart.
    const QString unpack = QStringLiteral("Kur dosyası açılırken hata meydana geldi. Dosya bozulmuş olabilir.");
    const struct
    {
        const char *code;
        QString url;
        QString rowError;
        // The QJK case logs the long entry's name itself, so the test finds it in the log.
        QString logged; // the cause's plain words in the error log
    } cases[] = {
        {"QCR", FileUrl("qcrsetup.zip"), unpack, QStringLiteral("entry ../evil.txt is a link or would leave the target folder")},
        {"QJK", FileUrl("qjksetup.zip"), unpack, longEntry},
        {"QDM", FileUrl("qdmsetup.zip"), unpack, QStringLiteral("entry zeros.bin inflates past the 1000 bytes it declares")},
        {"QLM", FileUrl(longName), QStringLiteral("Bu sürümün indirme adresindeki dosya adı çok uzun."),
         QStringLiteral("has 304 bytes")},
        {"QST", FileUrl(QStringLiteral("qst") + QChar(0) + QStringLiteral("setup.zip")),
         QStringLiteral("Bu sürümün indirme adresi geçersiz karakter içeriyor."), QStringLiteral("control character U+0000")},
    };
    // Every case is offered at 26.03.01; only the address differs.
    QList<std::tuple<const char *, const char *, QString>> offers;
    for (const auto &c : cases)
        offers.append({c.code, "26.03.01", c.url});
    OfferOnWeb(offers);
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    for (const auto &c : cases)
        Tick(Row(QString::fromLatin1(c.code)));
    Start(window);
    ASSERT_TRUE(WaitForRunEnd());

    // The error log sits under the installer's folder in Settings/Ini.
    const QString errorLog =
        QString::fromLocal8Bit(testsupport::ReadFileBytes(m_exeFolder + QStringLiteral("Settings/Ini/Error.Log")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Row(QString::fromLatin1(c.code))->RowError(), c.rowError);
        EXPECT_FALSE(SetupRunWith(QString::fromLatin1(c.code)));
        // Each cause is logged with the product code and ": " in front, which the ASSERT looks for
        // before searching for the cause's words.
        ASSERT_TRUE(errorLog.contains(QLatin1String(c.code) + QStringLiteral(": "))) << qPrintable(errorLog);
        EXPECT_TRUE(errorLog.contains(c.logged)) << qPrintable(errorLog);
    }
    // None of the refusals falls back to the generic "unexpected" error text.
    EXPECT_FALSE(errorLog.contains(QStringLiteral("Beklenmeyen"))) << qPrintable(errorLog);
    // Neither the long name nor the NUL address may leave a file behind, and the zip packages,
    // once refused, are removed too.
    EXPECT_EQ(testsupport::FolderEntries(m_temp), QStringList{}) << "no package, record or stray file is left";
}

// A package whose server announces 1 TB never reaches the disk: each try is refused
// before its first byte, the row says the download could not complete, the error log
// gives the reason, and no partial file or resume record is left to hold the disk.
TEST_F(InstallRun, ADownloadLargerThanTheDiskSaysWhyAndLeavesNothing)
{
    // The handler announces 10^12 bytes and would send 64 KiB of zeros on each call; the test only
    // checks that the installer refuses before keeping any of it.
    WriteSettings(itServer);
    testsupport::TestHttpServer huge;
    std::atomic<int> asked{0};
    huge.server().Get("/qcrsetup.zip", [&asked](const httplib::Request &, httplib::Response &response) {
        // The counter is atomic because the handler runs on the server's threads while the test
        // thread reads it.
        ++asked;
        response.set_content_provider(size_t(1000000000000LL), "application/zip",
                                       [](size_t, size_t, httplib::DataSink &sink) {
                                           // One static buffer serves every call, so sending costs
                                           // no allocation per piece.
                                           static const std::string zeros(64 * 1024, '\0');
                                           return sink.write(zeros.data(), zeros.size());
                                       });
    });
    huge.Start();
    OfferOnWeb({{"QCR", "26.03.01", huge.Url(QStringLiteral("/qcrsetup.zip"))}});
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    Tick(Row(QStringLiteral("QCR")));
    Start(window);
    ASSERT_TRUE(WaitForRunEnd());

    EXPECT_TRUE(Row(QStringLiteral("QCR"))->RowError().startsWith(QStringLiteral("İndirme tamamlanamadı.")))
        << qPrintable(Row(QStringLiteral("QCR"))->RowError());
    EXPECT_FALSE(SetupRunWith(QStringLiteral("QCR")));
    // Each try asks the server once, and the download gives up after TDownloadThread::MaxTries of
    // them.
    EXPECT_EQ(asked.load(), TDownloadThread::MaxTries);
    const QString errorLog =
        QString::fromLocal8Bit(testsupport::ReadFileBytes(m_exeFolder + QStringLiteral("Settings/Ini/Error.Log")));
    // The log gives the announced size in plain digits and the margin kept free on the disk.
    EXPECT_TRUE(errorLog.contains(QStringLiteral("announces 1000000000000 bytes"))) << qPrintable(errorLog);
    EXPECT_TRUE(errorLog.contains(QStringLiteral("64 MiB kept free"))) << qPrintable(errorLog);
    // Only the few bytes saying which package the row was fetching stay.
    EXPECT_EQ(testsupport::FolderEntries(m_temp), QStringList{QStringLiteral("qcrsetup.zip.pkginfo")})
        << "no partial file or resume record is left";
}

// One zip holds no setup program and one plain package is no program, so neither row installs
// anything.
TEST_F(InstallRun, PackagesThatCannotBeRunAreShownInTheirRow)
{
    WriteSettings(itServer);
    QString error;
    // "setup.exe.config" ends in ".config", so FindSetupProgram finds no setup in this package.
    ASSERT_TRUE(DemoSetups::WriteZip(m_packages + QStringLiteral("/web/qcrsetup.zip"),
                                     {{QStringLiteral("setup.exe.config"), "<configuration/>"},
                                      {QStringLiteral("readme.txt"), "no setup here"}},
                                     &error))
        << qPrintable(error);
    // A text file served as qjksetup.exe: it downloads fine but cannot be run as a setup program.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_packages + QStringLiteral("/web/qjksetup.exe"), "plain text, no program"));
    OfferOnWeb({{"QCR", "26.03.01", FileUrl("qcrsetup.zip")}, {"QJK", "26.02.03", FileUrl("qjksetup.exe")}});
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    Tick(Row(QStringLiteral("QCR")));
    Tick(Row(QStringLiteral("QJK")));
    Start(window);
    ASSERT_TRUE(WaitForRunEnd());

    EXPECT_EQ(Row(QStringLiteral("QCR"))->RowError(),
              QStringLiteral("Paket içinde kurulum programı (setup.exe) bulunamadı."));
    EXPECT_EQ(Row(QStringLiteral("QJK"))->RowError(),
              QStringLiteral("İndirilen dosya bu bilgisayarda çalıştırılabilen bir kurulum programı değil."));
    // The row shows its error in the status label, which stays visible.
    EXPECT_TRUE(Row(QStringLiteral("QJK"))->LabelGuncel->isVisible());
    EXPECT_EQ(Row(QStringLiteral("QJK"))->LabelGuncel->text(), Row(QStringLiteral("QJK"))->RowError());
    EXPECT_EQ(InstallerList().FTotalInstall, 0);
    // The run found ticked rows to process, so the "nothing to do" message is not shown even
    // though nothing was installed.
    EXPECT_TRUE(m_hookMessages.isEmpty()) << "rows were processed: no nothing-to-do message";
    EXPECT_FALSE(QFileInfo::exists(m_temp + QStringLiteral("setup"))) << "the unpack folder goes after a failure too";
}

// PATH as it is, but with wine taken out: a folder on it that holds wine is replaced by
// one of links to everything else in it. Put back when it goes.
class PathWithoutWine
{
public:
    // PATH is split on ':'. A folder without an executable named "wine" is kept as it is; a folder
    // that has one is replaced by a numbered folder under m_dir holding links to each of its files
    // whose names do not start with "wine".
    PathWithoutWine() : m_old(qgetenv("PATH"))
    {
        QStringList folders;
        int replaced = 0;
        for (const QString &folder : QString::fromLocal8Bit(m_old).split(u':', Qt::SkipEmptyParts)) {
            // Only a folder whose "wine" is executable counts as holding wine.
            if (!QFileInfo(QDir(folder).filePath(QStringLiteral("wine"))).isExecutable()) {
                folders << folder;
                continue;
            }
            // The replacement folders are named 1, 2, … in the order the wine folders come on
            // PATH.
            const QString copy = m_dir.filePath(QString::number(++replaced));
            QDir().mkpath(copy);
            // Every tool beside wine stays reachable through its link; wine and the names starting
            // with it are left out.
            for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
                if (!entry.fileName().startsWith(QLatin1String("wine")))
                    QFile::link(entry.absoluteFilePath(), QDir(copy).filePath(entry.fileName()));
            folders << copy;
        }
        // The new PATH keeps the folders' order, with each replaced folder in its old place.
        qputenv("PATH", folders.join(u':').toLocal8Bit());
    }
    // The destructor body runs before m_dir is removed, so PATH is put back before the link
    // folders go.
    ~PathWithoutWine() { qputenv("PATH", m_old); }
    // A copy would restore PATH a second time and point at link folders that belong to another
    // object, so copying is not allowed.
    PathWithoutWine(const PathWithoutWine &) = delete;
    PathWithoutWine &operator=(const PathWithoutWine &) = delete;

private:
    // PATH as it was on entry, put back by the destructor.
    QByteArray m_old;
    // Holds the link folders for as long as PATH points at them.
    QTemporaryDir m_dir;
};

TEST_F(InstallRun, AWindowsSetupWithoutWineSaysSoInItsRow)
{
    // Wine stays out of reach for the whole test and comes back when noWine goes out of scope.
    const PathWithoutWine noWine;
    // The test only means something if platform::findWine now finds nothing.
    ASSERT_TRUE(platform::findWine().isEmpty()) << "wine is still found";
    WriteSettings(itServer);
    // The PE fixture writes a Windows program whose version data says ProductVersion 26.03.01, so
    // the package downloads as a Windows setup that needs wine.
    PeFixture::Options options;
    options.tables = {PeFixture::StringTable{QStringLiteral("040904B0"),
                                             {{QStringLiteral("ProductVersion"), QStringLiteral("26.03.01")}}}};
    QString error;
    ASSERT_TRUE(PeFixture::write(m_packages + QStringLiteral("/web/qcrsetup.exe"), options, &error)) << qPrintable(error);
    OfferOnWeb({{"QCR", "26.03.01", FileUrl("qcrsetup.exe")}});
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    Tick(Row(QStringLiteral("QCR")));
    Start(window);
    ASSERT_TRUE(WaitForRunEnd());
    const QString rowError = Row(QStringLiteral("QCR"))->RowError();
    EXPECT_EQ(rowError, QStringLiteral("Kurulum programı başlatılamadı: Windows kurulum programları için wine kurulu "
                                       "olmalıdır."));
    // The downloaded setup stays in Temp, so a later run can start it once wine is there.
    EXPECT_TRUE(QFileInfo::exists(m_temp + QStringLiteral("qcrsetup.exe"))) << "kept until it can run";
}

// Neither an unpacked setup left from an earlier run nor a package of another version kept under
// the same name may be installed in place of the offered one.
TEST_F(InstallRun, AStaleOrLeftoverSetupIsNeverInstalled)
{
    WriteSettings(itServer);
    // The new package's setup program is not called exactly "setup.exe".
    QString error;
    // The zip holds "qcrsetup.exe" alone, so a leftover "setup.exe" in the unpack folder would win
    // the search if that folder were not emptied first.
    ASSERT_TRUE(DemoSetups::WriteZip(
        m_packages + QStringLiteral("/web/qcrsetup.zip"),
        {{QStringLiteral("qcrsetup.exe"), DemoSetups::SetupScript(QStringLiteral("QCR"), QStringLiteral("26.03.01"))}},
        &error))
        << qPrintable(error);
    OfferOnWeb({{"QCR", "26.03.01", FileUrl("qcrsetup.zip")}});
    // An earlier run left an unpacked "setup.exe", and a package of another version
    // under the same name.
    ASSERT_TRUE(QDir().mkpath(m_temp + QStringLiteral("setup")));
    ASSERT_TRUE(DemoSetups::WritePlainPackage(m_temp + QStringLiteral("setup/setup.exe"), QStringLiteral("QCR"),
                                              QStringLiteral("26.01.01"), {}, &error));
    // A complete zip of 26.01.01 already sits under the package's name in Temp.
    ASSERT_TRUE(DemoSetups::WriteZipPackage(m_temp + QStringLiteral("qcrsetup.zip"), QStringLiteral("QCR"),
                                            QStringLiteral("26.01.01"), {}, &error));
    // Its record names another address and version, so it does not match the offer and the package
    // is downloaded again.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_temp + QStringLiteral("qcrsetup.zip.pkginfo"),
                                            R"({"URL":"http://old.example/qcrsetup.zip","Version":"s26.01.01","Complete":true})"));
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    Tick(Row(QStringLiteral("QCR")));
    Start(window);
    ASSERT_TRUE(WaitForRunEnd());
    // The run ends without a row error and with 26.03.01 installed, not the stale 26.01.01.
    EXPECT_TRUE(Row(QStringLiteral("QCR"))->RowError().isEmpty()) << qPrintable(Row(QStringLiteral("QCR"))->RowError());
    EXPECT_EQ(installedVersion(m_family + QStringLiteral("Erp/nerpapp.exe")), QStringLiteral("26.03.01"));
    // The package in Temp has been replaced by the offered one.
    EXPECT_EQ(testsupport::ReadFileBytes(m_temp + QStringLiteral("qcrsetup.zip")),
              testsupport::ReadFileBytes(m_packages + QStringLiteral("/web/qcrsetup.zip")));

    // The next run of the same offer uses the package without asking the server.
    m_fileServer->Stop();
    // With the file server stopped, installing again can only succeed from the package and record
    // this run left in Temp.
    InstallQcrAgain(window);
}

// A package record past its bound is not read: the package counts as unrecorded, is
// fetched again and installed, and Error.Log says why. The record is padded with spaces,
// so it would still say "complete" if it were read.
TEST_F(InstallRun, AnOversizedPackageRecordFetchesThePackageAgain)
{
    // A first run downloads and installs QCR, leaving the package and its record in Temp; the
    // record is then grown past its bound and the server's bytes changed.
    WriteSettings(itServer);
    const QString web = m_packages + QStringLiteral("/web/qcrsetup.zip");
    const QString package = m_temp + QStringLiteral("qcrsetup.zip");
    const QString record = package + QStringLiteral(".pkginfo");
    const QByteArray script = DemoSetups::SetupScript(QStringLiteral("QCR"), QStringLiteral("26.03.01"));
    QString error;
    // The zip holds "qcrsetup.exe" with the demo setup script for 26.03.01, which installs the
    // ERP.
    ASSERT_TRUE(DemoSetups::WriteZip(web, {{QStringLiteral("qcrsetup.exe"), script}}, &error)) << qPrintable(error);
    OfferOnWeb({{"QCR", "26.03.01", FileUrl("qcrsetup.zip")}});
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    Tick(Row(QStringLiteral("QCR")));
    Start(window);
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_TRUE(Row(QStringLiteral("QCR"))->RowError().isEmpty()) << qPrintable(Row(QStringLiteral("QCR"))->RowError());
    // After the first run the package in Temp matches the server's first zip byte for byte.
    ASSERT_EQ(testsupport::ReadFileBytes(package), testsupport::ReadFileBytes(web));

    // The server now serves other bytes under the same address and version.
    ASSERT_TRUE(DemoSetups::WriteZip(web, {{QStringLiteral("qcrsetup.exe"), script}, {QStringLiteral("readme.txt"), "new"}},
                                     &error))
        << qPrintable(error);
    // GrowFile makes the record one byte longer than TUtils::kMaxRecordBytes.
    ASSERT_TRUE(testsupport::GrowFile(record, TUtils::kMaxRecordBytes + 1));
    InstallQcrAgain(window);
    // The package in Temp is now the server's new zip, which is only possible if it was fetched
    // again.
    EXPECT_EQ(testsupport::ReadFileBytes(package), testsupport::ReadFileBytes(web));
    // The oversized record has been replaced by a new one well under 1000 bytes.
    EXPECT_LT(QFileInfo(record).size(), 1000);
    const QString errorLog =
        QString::fromLocal8Bit(testsupport::ReadFileBytes(m_exeFolder + QStringLiteral("Settings/Ini/Error.Log")));
    // The log names the record's path and the bound in bytes.
    EXPECT_TRUE(errorLog.contains(QStringLiteral("\"%1\" is larger than %2 bytes").arg(record).arg(TUtils::kMaxRecordBytes)))
        << qPrintable(errorLog);
}

// A package server that dies half way through the first download, and comes back.
class ResumeRun : public InstallerFixture
{
protected:
    // Builds a zip of about 3 MiB, serves it at two addresses on m_server, and offers the first of
    // them for QCR on a server computer.
    void SetUp() override
    {
        InstallerFixture::SetUp();
        // A package large enough to be cut: random bytes do not compress.
        QByteArray payload(3 * 1024 * 1024, Qt::Uninitialized);
        // The fixed seed 42 makes the payload the same on every run.
        QRandomGenerator random(42);
        // fillRange takes a count of 32-bit words: 3 MiB / 4 = 786,432 of them fill the whole
        // payload.
        random.fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
        QString error;
        const QString zip = m_dir.path() + QStringLiteral("/big.zip");
        ASSERT_TRUE(DemoSetups::WriteZip(
            zip,
            {{QStringLiteral("setup.exe"), DemoSetups::SetupScript(QStringLiteral("QCR"), QStringLiteral("26.03.01"))},
             {QStringLiteral("payload.bin"), payload}},
            &error))
            << qPrintable(error);
        // The zip is kept in memory; both handlers serve their bytes from this copy.
        m_package = testsupport::ReadFileBytes(zip);
        // Each request's Range header is kept in m_ranges; httplib returns an empty string when
        // there is none, as on a first download.
        m_server.server().Get("/qcrsetup.zip", [this](const httplib::Request &request, httplib::Response &response) {
            m_ranges.push_back(request.get_header_value("Range"));
            response.set_content_provider(
                size_t(m_package.size()), "application/zip",
                [this](size_t offset, size_t length, httplib::DataSink &sink) {
                    // Pieces are at most 64 KiB, so with m_dieAfter at 1 MiB the 17th call, at
                    // offset 1,048,576, stops the listener and breaks the transfer after 1 MiB has
                    // gone out. A value of 0 turns this off.
                    if (m_dieAfter > 0 && offset >= size_t(m_dieAfter)) {
                        // The server goes away: this connection breaks, new ones are refused.
                        m_server.StopListening();
                        return false;
                    }
                    // A piece is at most 64 KiB, however much httplib asks for.
                    const size_t piece = std::min<size_t>(length, 64 * 1024);
                    return sink.write(m_package.constData() + offset, piece);
                });
        });
        // The same package, stalling after its first bytes until released.
        m_server.server().Get("/slow.zip", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(size_t(m_package.size()), "application/zip",
                                          [this](size_t offset, size_t length, httplib::DataSink &sink) {
                                              // Past 256 KiB, until released, each call sleeps 5
                                              // ms and sends nothing; returning whether the sink
                                              // can still be written keeps the connection open
                                              // while the client stays.
                                              if (offset >= kStallAt && !m_release.load())
                                                  return sink.is_writable() && (QThread::msleep(5), true);
                                              return sink.write(m_package.constData() + offset,
                                                                std::min<size_t>(length, 64 * 1024));
                                          });
        });
        m_server.Start();
        // The settings are written only once the server is started.
        WriteSettings(itServer);
        OfferOnWeb({{"QCR", "26.03.01", m_server.Url(QStringLiteral("/qcrsetup.zip"))}});
    }

    void TearDown() override
    {
        // Releases a handler that may still be stalled, so its connection can end before the
        // fixture's teardown.
        m_release = true;
        InstallerFixture::TearDown();
    }

    // The window with the ERP row ticked for the package that stalls; null when it does
    // not come up.
    TAppPanel *TickStallingPackage()
    {
        // The stalling package replaces the offer SetUp made; its download is kept in Temp as
        // "slow.zip.down".
        OfferOnWeb({{"QCR", "26.03.01", m_server.Url(QStringLiteral("/slow.zip"))}});
        OpenWindow();
        if (!WaitForRows())
            return nullptr;
        // The row of the product whose package stalls, ticked so a click on the start button
        // downloads it.
        TAppPanel *row = Row(QStringLiteral("QCR"));
        Tick(row);
        return row;
    }

    // The slow package stalls after 256 KiB, far before its end, so the row's progress shows a
    // value above zero first.
    static constexpr size_t kStallAt = 256 * 1024;
    QByteArray m_package;
    testsupport::TestHttpServer m_server;
    // Read on the server's threads and set on the test thread, hence atomic.
    std::atomic<qint64> m_dieAfter{1024 * 1024};
    // Set by TearDown to end any stall still running.
    std::atomic<bool> m_release{false};
    // Written on the server's threads; the test reads it only after a run has ended.
    std::vector<std::string> m_ranges;
};

// The first run breaks off after 1 MiB; the second, with the server whole again, must resume that
// file and end with the same bytes the server offers.
TEST_F(ResumeRun, TheNextRunResumesTheSameFileAndEndsByteIdentical)
{
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    Tick(Row(QStringLiteral("QCR")));
    QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
    // The run ends with the download failed, as the server stopped after 1 MiB.
    ASSERT_TRUE(WaitForRunEnd());

    TAppPanel *row = Row(QStringLiteral("QCR"));
    // Our words in the row; the technical cause (the address, the transfer's error) in
    // the error log only.
    EXPECT_EQ(row->RowError(), QStringLiteral("İndirme tamamlanamadı. Bağlantıyı kontrol edip tekrar deneyiniz."));
    const QString errorLog = QString::fromLocal8Bit(testsupport::ReadFileBytes(m_exeFolder + QStringLiteral("Settings/Ini/Error.Log")));
    // (The log's Turkish letters are in the system's code page: only the plain part is compared.)
    EXPECT_TRUE(errorLog.contains(QStringLiteral("QCR: "))) << qPrintable(errorLog);
    // The log holds the download address, which the row text leaves out.
    EXPECT_TRUE(errorLog.contains(m_server.Url(QStringLiteral("/qcrsetup.zip")))) << qPrintable(errorLog);
    EXPECT_TRUE(row->CheckProcess->isChecked()) << "the row waits for the next run";
    EXPECT_FALSE(SetupRunWith(QStringLiteral("QCR"))) << "an incomplete download is never run";
    // The incomplete download was never given the package's own name.
    EXPECT_FALSE(QFileInfo::exists(m_temp + QStringLiteral("qcrsetup.zip")));
    // The partial file keeps a size between 0 and the whole package, and the next run resumes from
    // it.
    const qint64 partial = QFileInfo(m_temp + QStringLiteral("qcrsetup.zip.down")).size();
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, m_package.size());
    EXPECT_TRUE(m_hookMessages.isEmpty()) << qPrintable(m_hookMessages.join(u'|'));

    // The server is back, whole.
    m_server.Stop();
    m_dieAfter = 0;
    m_ranges.clear();
    m_server.Start();
    QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(row->RowError().isEmpty()) << qPrintable(row->RowError());
    ASSERT_FALSE(m_ranges.empty());
    // rfind with position 0 tests whether the header starts with "bytes=".
    EXPECT_EQ(m_ranges.front().rfind("bytes=", 0), 0u) << m_ranges.front();
    // A range from 0 would mean the download started over.
    EXPECT_NE(m_ranges.front(), "bytes=0-") << "the download resumed where it broke off";
    // The resumed file, its first part from the broken run, matches the served package byte for
    // byte.
    EXPECT_TRUE(testsupport::ReadFileBytes(m_temp + QStringLiteral("qcrsetup.zip")) == m_package);
    EXPECT_EQ(SetupRunWith(QStringLiteral("QCR")), ExpectedArguments(false, m_family));
    EXPECT_EQ(row->LabelInstalled->text(), QStringLiteral("s26.03.01"));
}

// Cancelling during the stall ends the run with the row still ticked and the partial file kept.
TEST_F(ResumeRun, CancellingStopsTheDownloadAndKeepsItForTheNextRun)
{
    TAppPanel *row = TickStallingPackage();
    ASSERT_TRUE(row);
    TAnaFormF &window = *m_window;
    Meanwhile meanwhile;
    int busyHeight = 0;
    bool progressShown = false;
    // As soon as the row shows progress, its height and the progress bar and speed label are
    // recorded, then the button, now cancelling, is pressed.
    meanwhile.When([row] { return row->AProgres->value() > 0; },
                   [&] {
                       busyHeight = row->height();
                       progressShown = row->AProgres->isVisible() && row->LabelHiz->isVisible();
                       QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);  // "İptal Et"
                   });
    // This click starts the run; the Meanwhile action makes the second click while it goes on.
    QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd());
    // Done is true only if the Meanwhile action ran during the run.
    EXPECT_TRUE(meanwhile.Done());
    // A busy row grows by kBusyGrowth, and it is back at kRowHeight once the run ends.
    EXPECT_EQ(busyHeight, TAppPanel::kRowHeight + TAppPanel::kBusyGrowth);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(row->height(), TAppPanel::kRowHeight);
    EXPECT_EQ(row->RowError(), QStringLiteral("İndirme iptal edildi."));
    EXPECT_TRUE(row->CheckProcess->isChecked());
    // The cancelled download stays in Temp for the next run.
    EXPECT_GT(QFileInfo(m_temp + QStringLiteral("slow.zip.down")).size(), 0);
    EXPECT_FALSE(SetupRunWith(QStringLiteral("QCR")));
    EXPECT_TRUE(m_hookMessages.isEmpty()) << "a cancelled run says nothing";
}

// Closing the window during the stalled download hides it at once, but the run ends only after the
// step in progress.
TEST_F(ResumeRun, ClosingTheWindowDuringARunEndsItAfterTheCurrentStep)
{
    TAppPanel *row = TickStallingPackage();
    ASSERT_TRUE(row);
    TAnaFormF &window = *m_window;
    Meanwhile meanwhile;
    bool closedAtOnce = true;
    meanwhile.When([row] { return row->AProgres->value() > 0; },
                   [&] {
                       // close() returns false, as the window is not yet closed while the download
                       // goes on, yet the window is no longer visible.
                       closedAtOnce = window.close();
                       EXPECT_FALSE(window.isVisible());
                   });
    QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_TRUE(meanwhile.Done());
    EXPECT_FALSE(closedAtOnce) << "the window waits for the step in progress";
    EXPECT_FALSE(window.isVisible());
    // Once the run ends the window is no longer busy.
    EXPECT_FALSE(window.Busy());
    EXPECT_FALSE(SetupRunWith(QStringLiteral("QCR")));
    EXPECT_GT(QFileInfo(m_temp + QStringLiteral("slow.zip.down")).size(), 0);
}

// --- download-only runs ----------------------------------------------------------------------

TEST_F(InstallRun, DownloadOnlyStoresThePackagesInTheChosenFolder)
{
    // In download-only mode the packages are copied to the folder the user picks and no setup
    // runs.
    OfferZipAndPlain();
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, 5));
    Tick(Row(QStringLiteral("QCR")));
    Tick(Row(QStringLiteral("QDM")));
    const QString folder = m_dir.path() + QStringLiteral("/downloads");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The DialogAnswerer answers the folder dialog with the folder made above.
    DialogAnswerer answers;
    answers.Then(PickFolder(folder));
    QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd());
    // Done proves the folder dialog came up and was answered.
    EXPECT_TRUE(answers.Done());

    EXPECT_EQ(m_hookMessages, QStringList{QStringLiteral("İndirme işlemi tamamlandı.")});
    EXPECT_EQ(InstallerList().FTotalDownload, 2);
    // The stored download folder ends with a slash.
    EXPECT_EQ(InstallerList().DownloadFolder, folder + u'/');
    // Each package keeps the file name from its download address.
    EXPECT_EQ(testsupport::FolderEntries(folder), (QStringList{"qcrsetup.zip", "qdmsetup.exe"}));
    EXPECT_EQ(testsupport::ReadFileBytes(folder + QStringLiteral("/qcrsetup.zip")),
              testsupport::ReadFileBytes(m_packages + QStringLiteral("/web/qcrsetup.zip")));
    EXPECT_EQ(testsupport::ReadFileBytes(folder + QStringLiteral("/qdmsetup.exe")),
              testsupport::ReadFileBytes(m_packages + QStringLiteral("/cp/qdmsetup.exe")));
    // The demo setups write into m_logs when they run, so its absence shows no setup ran.
    EXPECT_FALSE(QFileInfo::exists(m_logs)) << "no setup runs in download-only mode";
    // A package stored in the download folder leaves its row unticked.
    EXPECT_FALSE(Row(QStringLiteral("QCR"))->CheckProcess->isChecked());
}

// Three runs in the same window, in download-only mode: a folder dialog that is cancelled, nothing
// ticked, and one package that does not arrive.
TEST_F(InstallRun, DownloadOnlyMessages)
{
    OfferZipAndPlain();
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, 5));
    const QString folder = m_dir.path() + QStringLiteral("/downloads");
    ASSERT_TRUE(QDir().mkpath(folder));

    // No folder chosen: nothing happens, nothing is said.
    {
        Tick(Row(QStringLiteral("QCR")));
        DialogAnswerer answers;
        // An empty folder answers the dialog as if it were cancelled.
        answers.Then(PickFolder(QString()));
        QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_TRUE(answers.Done());
        EXPECT_TRUE(m_hookMessages.isEmpty());
        // The run stopped before downloading anything, even into Temp.
        EXPECT_FALSE(QFileInfo::exists(m_temp + QStringLiteral("qcrsetup.zip")));
        EXPECT_TRUE(testsupport::FolderEntries(folder).isEmpty());
    }
    // Nothing ticked: only "nothing to do", with no folder asked for and nothing said
    // to be downloaded.
    {
        // A false second argument unticks the row, so nothing is ticked at all.
        Tick(Row(QStringLiteral("QCR")), false);
        bool folderAsked = false;
        DialogAnswerer answers;
        // Any dialog that comes up is recorded, and a folder dialog among them is noted before it
        // is cancelled.
        answers.Then([&folderAsked](QWidget *modal) {
            folderAsked = folderAsked || qobject_cast<QFileDialog *>(modal);
            return PickFolder(QString())(modal);
        });
        QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_FALSE(folderAsked);
        // No dialog came up at all, so the answerer was never used.
        EXPECT_FALSE(answers.Done()) << "no dialog came up";
        EXPECT_EQ(m_hookMessages,
                  QStringList{QStringLiteral("Yapılacak herhangi bir yükleme veya güncelleme işlemi bulunamadı.")});
        // FTotalDownload counts only this run's downloads, so the earlier cancelled run leaves it
        // at 0.
        EXPECT_EQ(InstallerList().FTotalDownload, 0);
    }
    // A package that does not arrive is not counted, and the run does not say it is done.
    {
        // The message list still holds the previous block's text, so it is emptied to see only
        // this run's message.
        m_hookMessages.clear();
        // Removing QDM's package from the control-panel server's folder makes its download fail.
        ASSERT_TRUE(QFile::remove(m_packages + QStringLiteral("/cp/qdmsetup.exe")));
        Tick(Row(QStringLiteral("QCR")));
        Tick(Row(QStringLiteral("QDM")));
        DialogAnswerer answers;
        answers.Then(PickFolder(folder));
        QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
        ASSERT_TRUE(WaitForRunEnd());
        // Only QCR's package arrived and is counted.
        EXPECT_EQ(InstallerList().FTotalDownload, 1);
        EXPECT_EQ(m_hookMessages, QStringList{QStringLiteral("Bazı dosyalar indirilemedi.")});
        EXPECT_EQ(testsupport::FolderEntries(folder), QStringList{"qcrsetup.zip"});
        // The row whose download failed stays ticked, as in install runs.
        EXPECT_TRUE(Row(QStringLiteral("QDM"))->CheckProcess->isChecked());
    }
}

// --- self-update ---------------------------------------------------------------------------

TEST_F(InstallRun, ASelfUpdateThatCannotStartLeavesTheProgramRunning)
{
    // A self-update whose package is not a program: the row reports it and the installer window
    // stays open.
    WriteSettings(itServer);
    ASSERT_TRUE(testsupport::WriteFileBytes(m_packages + QStringLiteral("/web/qalsetup.exe"), "no program"));
    OfferOnWeb({{"QAL", "26.09.01", FileUrl("qalsetup.exe")}});
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    TAppPanel *row = Row(QStringLiteral("QAL"));
    // The installer offered at 26.09.01 is newer than the running one, so its row is ticked
    // without a click.
    ASSERT_TRUE(row->CheckProcess->isChecked()) << "a newer installer is ticked";
    QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(row->RowError(),
              QStringLiteral("İndirilen dosya bu bilgisayarda çalıştırılabilen bir kurulum programı değil."));
    EXPECT_TRUE(window.isVisible());
}

// The process ends with the update: the window runs in a child process that gtest
// starts afresh (the threadsafe death-test style re-runs the test up to this point).
TEST_F(InstallRun, ASelfUpdateStartsTheSetupAndEndsTheProgram)
{
    // The threadsafe style runs the test binary again in the child and re-runs this test up to
    // EXPECT_EXIT there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child inherits the parent's log folder, so the parent can read what the
    // detached setup recorded.
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    // The child sees the variable set here and uses the same folder, not the temporary one it
    // makes itself, so both processes read the same log.
    const QByteArray shared = qgetenv("INSTALLERTEST_SELFUPDATE_LOG");
    const QString logFolder = shared.isEmpty() ? logs.path() : QString::fromUtf8(shared);
    qputenv("INSTALLERTEST_SELFUPDATE_LOG", logFolder.toUtf8());
    // The demo setups write their recorded arguments into this folder.
    qputenv("NUVATO_DEMO_SETUP_LOG", logFolder.toUtf8());
    WriteSettings(itServer);
    QString error;
    ASSERT_TRUE(DemoSetups::WriteZipPackage(m_packages + QStringLiteral("/web/qalsetup.zip"), QStringLiteral("QAL"),
                                            QStringLiteral("26.09.01"), {}, &error));
    OfferOnWeb({{"QAL", "26.09.01", FileUrl("qalsetup.zip")}});

    // The child prints every message text to standard error and answers it with 1; code 10 means
    // no rows, 11 that the run came back. Only exit code 0 with a message matching the pattern
    // passes. The pattern uses ".*" in place of the Turkish letters.
    EXPECT_EXIT(
        {
            TAnaFormF &window = OpenWindow();
            window.OyGenel()->SetOnMessageHook([](bool &accept, TMesajHookType, const QString &text, int &result) {
                std::fprintf(stderr, "message: %s\n", qUtf8Printable(text));
                result = 1;
                accept = true;
            });
            if (!WaitForRows())
                std::exit(10);
            QTest::mouseClick(window.CheckBoxHizli, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
            WaitForRunEnd();
            std::exit(11);  // the program went on: the update did not end it
        },
        testing::ExitedWithCode(0), "message: Tamam butonuna bast.*kendisini g.*ncelleyecek");
    // The shared folder's variable is removed so later tests in this process do not inherit it.
    qunsetenv("INSTALLERTEST_SELFUPDATE_LOG");

    // The setup runs on after the program that started it has ended.
    std::optional<QStringList> arguments;
    // qWaitFor checks every few milliseconds, for up to 20 s, whether the QAL setup has recorded
    // its arguments; the assignment inside sets arguments for the EXPECT below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(arguments = DemoSetups::RecordedArguments(logFolder, "QAL")); },
                                20000))
        << "the installer's setup did not start";
    // A fast self-update passes only /NOCANCEL and /SILENT, without /RUN=false or /DIR.
    EXPECT_EQ(*arguments, (QStringList{"/NOCANCEL", "/SILENT"}));
}

// Every state a row can take, laid out at the window's size: no text cut, no control
// over another. RowLayoutAtTextScale runs these again with text at 125 % and 150 %.
class RowLayout : public InstallerFixture
{
protected:
    // Lets the layouts settle (size hints, wrapped heights) without waiting on time.
    static void Settle(TAnaFormF &window)
    {
        // Four rounds let a change of size in one layout reach the layouts around it before the
        // geometry is measured.
        for (int round = 0; round < 4; ++round) {
            // Posted layout requests are delivered at once, without waiting for the event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            window.layout()->activate();
            window.RowsHost->layout()->activate();
        }
    }

    // The problems of every row, and of the rows against the visible width.
    static QStringList RowProblems(TAnaFormF &window)
    {
        Settle(window);
        QStringList problems;
        // Rows wider than the scroll area's viewport would need horizontal scrolling to be read
        // whole.
        if (window.RowsHost->width() > window.sScrollBox1->viewport()->width())
            problems << QStringLiteral("the rows are %1 px wide, the list shows %2")
                            .arg(window.RowsHost->width())
                            .arg(window.sScrollBox1->viewport()->width());
        // Only visible rows are checked, since rows hidden by the search have no layout on screen.
        for (const TAppInfoPtr &product : InstallerList().List)
            if (TAppPanel *row = TInstallerList::RowOf(product); row && row->isVisible())
                problems << LayoutProblems(row);
        return problems;
    }
};

// Builds every server row state at once, including one busy row and one with an error, and checks
// every visible row for cut or overlapping texts, first in normal mode and then in download-only
// mode.
TEST_F(RowLayout, ServerRowStatesShowTheirTextsWholeAndApart)
{
    ExpectAskedFontResolution();
    WriteSettings(itServer);
    OfferOnWeb({{"QAL", "26.02.01", FileUrl("qalsetup.zip")},
                {"QCR", "26.03.01", FileUrl("qcrsetup.zip")},
                {"QDM", "26.02.05", FileUrl("qdmsetup.zip")},
                {"QJK", "26.02.03", FileUrl("qjksetup.zip")},
                {"QRS", "26.02.04", FileUrl("qrssetup.zip")},
                {"QHJ", "26.03.01", FileUrl("qhjsetup.zip")}});
    InstallProduct(QStringLiteral("QCR"), QStringLiteral("26.02.01"));    // an update
    InstallProduct(QStringLiteral("QDM"), QStringLiteral("26.02.05"));    // current
    InstallProduct(QStringLiteral("QJK"), QStringLiteral("26.03.09"));    // newer than offered
    InstallProduct(QStringLiteral("QHJ"), QStringLiteral("26.03.01"));    // current, two offered
    // A version with four parts is shown as a beta in the installed label.
    InstallProduct(QStringLiteral("QST"), QStringLiteral("26.02.01.7"));  // a beta, not offered
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    // A product offered in two versions gets the list of them.
    TAppInfoPtr twoVersions = InstallerList().Find(QStringLiteral("QHJ"));
    twoVersions->AddVersions(QStringLiteral("26.03.01"), FileUrl("qhjsetup.zip"));
    twoVersions->AddVersions(QStringLiteral("26.02.01"), FileUrl("qhjsetup-old.zip"));
    window.SetWaitPanel(true);
    window.StartWebKontrol();
    // The states are there, as the rows decided them.
    EXPECT_EQ(Row(QStringLiteral("QCR"))->CheckProcess->text(), QStringLiteral("Güncelle"));
    EXPECT_EQ(Row(QStringLiteral("QJK"))->CheckProcess->text(), QStringLiteral("Sürüm Uyuşmazlığı."));
    EXPECT_FALSE(Row(QStringLiteral("QJK"))->CheckProcess->isEnabled());
    EXPECT_TRUE(Row(QStringLiteral("QHJ"))->EditGuncel->isVisible());
    EXPECT_TRUE(Row(QStringLiteral("QST"))->LabelInstalled->text().contains(QStringLiteral("Beta")));
    EXPECT_EQ(Row(QStringLiteral("QRS"))->CheckProcess->text(), QStringLiteral("Yükle"));
    // A row busy with its package, and one whose processing failed.
    TAppPanel *busy = Row(QStringLiteral("QRS"));
    // 1536 * 1024 is 1,572,864 bytes of 3 * 1024 * 1024 + 1000 = 3,146,728, so the progress texts
    // show sizes in MiB with decimals.
    busy->SetBusy(true);
    busy->ShowRowProgress(1536 * 1024, 3 * 1024 * 1024 + 1000, 42);
    // The busy row grows by at least kBusyGrowth to make room for its progress.
    EXPECT_GE(busy->height(), TAppPanel::kRowHeight + TAppPanel::kBusyGrowth);
    // The longest row error the installer has, to see that the row's layout shows it whole.
    Row(QStringLiteral("QEF"))->SetRowError(
        QStringLiteral("Kurulum programı başlatılamadı: Windows kurulum programları için wine kurulu olmalıdır."));
    EXPECT_EQ(RowProblems(window), QStringList());

    // Download-only mode.
    QTest::mouseClick(window.CheckBoxDownload, Qt::LeftButton, {}, QPoint(5, window.CheckBoxDownload->height() / 2));
    ASSERT_TRUE(InstallerList().IndirmeModu());
    EXPECT_EQ(Row(QStringLiteral("QAL"))->CheckProcess->text(), QStringLiteral("İndir"));
    EXPECT_EQ(RowProblems(window), QStringList());
    // The row is set idle again before the fixture tears the window down.
    busy->SetBusy(false);
}

// On a client an up-to-date row shows its status text and an update row stays ticked, and every
// visible row's layout is still whole.
TEST_F(RowLayout, ClientRowStatesShowTheirTextsWholeAndApart)
{
    ExpectAskedFontResolution();
    WriteSettings(itClient);
    InstallProduct(QStringLiteral("QJK"), QStringLiteral("26.02.03"));  // as the server offers
    InstallProduct(QStringLiteral("QCR"), QStringLiteral("26.02.01"));  // older than offered
    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    EXPECT_EQ(Row(QStringLiteral("QJK"))->LabelGuncel->text(), QStringLiteral("Program sürümünüz güncel."));
    EXPECT_TRUE(Row(QStringLiteral("QJK"))->LabelGuncel->isVisible());
    EXPECT_TRUE(Row(QStringLiteral("QCR"))->CheckProcess->isChecked());
    EXPECT_EQ(RowProblems(window), QStringList());
}

// TextScaleRun runs the chosen tests again in a child process with a larger text scale.
class RowLayoutAtTextScale : public TextScaleRun
{
};

TEST_P(RowLayoutAtTextScale, EveryRowStateStillShowsItsTextsWhole)
{
    // Every RowLayout test runs again, once for each text scale the suite was instantiated with.
    Check(QStringLiteral("RowLayout.*"));
}

// TextScales gives the scales and TextScaleName turns each into the name of its test.
INSTANTIATE_TEST_SUITE_P(, RowLayoutAtTextScale, TextScales(), TextScaleName);

} // namespace
