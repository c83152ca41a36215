// The install road with a Windows setup program, run for real through wine in a private
// wine prefix: the demo's setup (built with mingw-w64, tools/windemosetup) writes the
// product's executable with its version resource, and the installer reads that version
// back from the PE file: at once, and after a restart, also for a new product installed
// on a drive of the prefix.
#include "InstallerTestSupport.h"

#include "Process.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

using namespace installertest;

// One wine prefix for the whole test program: making one takes a while.
class WinePrefix
{
public:
    static WinePrefix &Instance()
    {
        static WinePrefix prefix;
        return prefix;
    }

    /// Why wine cannot run here; empty when it can.
    QString Unusable() const { return m_unusable; }
    QString Folder() const { return m_dir.path() + QStringLiteral("/prefix"); }

private:
    WinePrefix()
    {
#ifndef WINDEMO_SETUP
        m_unusable = QStringLiteral("the Windows demo setup was not built: the mingw-w64 cross compiler "
                                    "(g++-mingw-w64-x86-64) was not found when configuring");
        return;
#else
        if (platform::findWine().isEmpty()) {
            m_unusable = QStringLiteral("wine is not installed (packages wine, wine64)");
            return;
        }
        if (!m_dir.isValid()) {
            m_unusable = QStringLiteral("no temporary folder for the wine prefix");
            return;
        }
        // Every wine started from here on (the installer's setups too) uses this prefix,
        // quietly, without offering to install Mono or Gecko.
        qputenv("WINEPREFIX", Folder().toUtf8());
        qputenv("WINEDEBUG", "-all");
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
        QProcess boot;
        boot.setProcessChannelMode(QProcess::MergedChannels);
        boot.start(QStandardPaths::findExecutable(QStringLiteral("wineboot")), {QStringLiteral("-i")});
        if (!boot.waitForStarted(30000)) {
            m_unusable = QStringLiteral("wineboot did not start");
            return;
        }
        if (!boot.waitForFinished(240000)) {
            boot.kill();
            boot.waitForFinished();
            m_unusable = QStringLiteral("wineboot did not finish making the prefix within 4 minutes");
            return;
        }
        if (boot.exitCode() != 0 || !QFileInfo::exists(Folder() + QStringLiteral("/drive_c")))
            m_unusable = QStringLiteral("wine cannot start here: wineboot ended with %1: %2")
                             .arg(boot.exitCode())
                             .arg(QString::fromLocal8Bit(boot.readAll()).right(400));
#endif
    }

    QTemporaryDir m_dir;
    QString m_unusable;
};

struct WineCase
{
    const char *name;
    const char *installed;  // the version already installed; none: a first install
};

const WineCase kWineCases[] = {
    {"UpdatesAnInstalledProductInItsFolder", "26.02.01"},
    {"InstallsANewProductOnTheChosenDrive", nullptr},
};

class WineRoad : public InstallerFixture, public testing::WithParamInterface<WineCase>
{
protected:
    void SetUp() override
    {
        const QString unusable = WinePrefix::Instance().Unusable();
        if (!unusable.isEmpty())
            GTEST_SKIP() << qPrintable(unusable);
        InstallerFixture::SetUp();
    }
};

TEST_P(WineRoad, TheWindowsSetupRunsAndItsVersionIsReadBack)
{
#ifdef WINDEMO_SETUP
    const WineCase &run = GetParam();
    const QString version = QStringLiteral(WINDEMO_VERSION);
    WriteSettings(itServer);
    {
        TOyStorage settings;
        AddInstallerStoredValues(*settings.StoredValues());
        settings.SetFileName(SettingsFile());
        settings.WriteStoredValue(QStringLiteral("SURUCU"), QStringLiteral("C"));
        settings.SaveValues();
    }
    if (run.installed)
        InstallProduct(QStringLiteral("QCR"), QString::fromLatin1(run.installed));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WINDEMO_SETUP), m_packages + QStringLiteral("/web/qcrsetup.exe")));
    ASSERT_TRUE(platform::isPeFile(m_packages + QStringLiteral("/web/qcrsetup.exe")));
    OfferOnWeb({{"QCR", WINDEMO_VERSION, FileUrl("qcrsetup.exe")}});

    TAnaFormF &window = OpenWindow();
    ASSERT_TRUE(WaitForRows());
    TAppPanel *row = Row(QStringLiteral("QCR"));
    Tick(row);
    QTest::mouseClick(window.ButtonIslem, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd(180000));
    EXPECT_EQ(row->RowError(), QString());

    // Where the setup was told to install: the family's folder (through wine's drive Z:)
    // for an installed product, the chosen drive's family folder for a new one.
    const QString family = run.installed ? m_family
                                         : WinePrefix::Instance().Folder() + QStringLiteral("/drive_c/VELMORAN/Nuvato9/");
    const QString target = run.installed ? QStringLiteral("Z:") + QString(m_family).replace(u'/', u'\\')
                                         : QStringLiteral("C:\\VELMORAN\\Nuvato9");
    EXPECT_EQ(SetupRunWith(QStringLiteral("QCR")), ExpectedArguments(false, target));
    const QString product = family + QStringLiteral("Erp/nerpapp.exe");
    ASSERT_TRUE(QFileInfo::exists(product)) << qPrintable(product);
    EXPECT_TRUE(platform::isPeFile(product));
    EXPECT_EQ(TUtils::ExeVersion(product, QStringLiteral("ProductVersion")), version);
    // The row read the new version back from the executable where the setup put it.
    EXPECT_EQ(row->LabelInstalled->text(), QStringLiteral("s") + version);
    EXPECT_EQ(InstallerList().FTotalInstall, 1);
    EXPECT_FALSE(row->CheckProcess->isVisible()) << "nothing left to do for the row";

    // After a restart the product is found again and its version read afresh: the row
    // offers no install, and a next update goes to the same place.
    m_window.reset();
    const TAppInfoPtr erp = InstallerList().Find(QStringLiteral("QCR"));
    ASSERT_TRUE(erp);
    ClearVersiyon(*erp->vInstalled());
    OpenWindow();
    ASSERT_TRUE(WaitForRows());
    row = Row(QStringLiteral("QCR"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(erp->IsInstall());
    EXPECT_EQ(row->LabelInstalled->text(), QStringLiteral("s") + version);
    EXPECT_NE(row->CheckProcess->text(), QStringLiteral("Yükle"));
    EXPECT_FALSE(row->CheckProcess->isChecked());
    EXPECT_EQ(QFileInfo(erp->ExeFile()).canonicalFilePath(), QFileInfo(product).canonicalFilePath());
    const QString familyTarget = run.installed ? target : QStringLiteral("C:\\VELMORAN\\Nuvato9\\");
    EXPECT_EQ(SetupTarget(*erp, true, QStringLiteral("D")), familyTarget);
#endif
}

INSTANTIATE_TEST_SUITE_P(, WineRoad, testing::ValuesIn(kWineCases),
                         [](const testing::TestParamInfo<WineCase> &info) { return std::string(info.param.name); });

} // namespace
