// The installer's program block in child processes: closing the window (or pressing
// "İptal", or a termination request) while the list loads or a package downloads ends the
// process with exit code 0 after the step in progress, with the settings cache saved.
#include "InstallerDemoSupport.h"
#include "InstallerProgram.h"
#include "ProgramStart.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace installertest;

// A settings cache the program must write again, in its own form, when it ends.
const QByteArray kLooseCache = "{ \"debug\" : false }\n";
const QByteArray kSavedCache = "\xEF\xBB\xBF{\"debug\":false}\r\n";

struct CloseCase
{
    const char *name;
    const char *drive;     // what the driver does ($NINSTL_DRIVE)
    bool silentList;       // the server's version list never comes
    bool storedKind;       // settings.ini holds the client kind
    const char *saidLast;  // the driver's last word before the program ended
};

const CloseCase kCloseCases[] = {
    {"WindowClosedWhileTheListLoads", "close-while-loading", true, true, "loading"},
    {"CancelPressedWhileTheListLoads", "cancel-while-loading", true, true, "loading"},
    {"WindowClosedWhileAPackageDownloads", "close-while-downloading", false, true, "downloading"},
    {"TerminatedWhileTheKindIsAsked", "terminate-in-kind-dialog", false, false, "kind-dialog"},
};

class ProgramClose : public testing::TestWithParam<CloseCase>
{
};

TEST_P(ProgramClose, EndsWithCodeZeroAndSavesTheSettingsCache)
{
    const CloseCase &run = GetParam();
    testsupport::Application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StallingPanel panel;
    panel.SetSilent(run.silentList);

    const QString folder = dir.path() + QStringLiteral("/Nuvato9/Installer/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("ninstl");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DRIVER_PATH), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(QStringLiteral(DRIVER_PATH))));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + QStringLiteral("ninstl.json"), kLooseCache));
    if (run.storedKind)
        WriteInstallerSettings(folder + QStringLiteral("settings.ini"), itClient, QStringLiteral("127.0.0.1"),
                               panel.port());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("NINSTL_DRIVE"), QString::fromLatin1(run.drive));
    if (run.silentList) {
        const QString asked = dir.path() + QStringLiteral("/list-asked");
        panel.SetAskedMarker(asked);
        environment.insert(QStringLiteral("NINSTL_LIST_ASKED"), asked);
    }
    environment.insert(QStringLiteral("NUVATO_REGISTRY"), dir.path() + QStringLiteral("/Registry"));
    environment.remove(QStringLiteral("NUVATO_WEBAPI_URL"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(dir.path());
    child.start(program, {});
    ASSERT_TRUE(child.waitForStarted(30000));
    // Long before the version list's own time-out (60 s) or the package's end.
    const bool ended = child.waitForFinished(30000);
    const QByteArray said = child.readAllStandardOutput();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program did not end after its window closed; it said: " << said.constData()
                       << child.readAllStandardError().constData();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QList<QByteArray> words = said.trimmed().split('\n');
    ASSERT_GE(words.size(), 2) << said.constData();
    EXPECT_EQ(words[words.size() - 2], QByteArray(run.saidLast)) << said.constData();
    EXPECT_EQ(words.last(), QByteArray("ended")) << "the program block ran to its end";
    EXPECT_EQ(testsupport::ReadFileBytes(folder + QStringLiteral("ninstl.json")), kSavedCache)
        << "the settings cache was saved";
    if (run.silentList)
        EXPECT_EQ(panel.ListAsked(), 1);
    if (QByteArray(run.drive) == "close-while-downloading") {
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Temp/qcrsetup.exe.down")))
            << "the partial download stays for the next run";
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Temp/qcrsetup.exe")))
            << "an incomplete package is never run";
    }
    if (!run.storedKind)
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("settings.ini")))
            << "no kind chosen: no settings written";
}

INSTANTIATE_TEST_SUITE_P(, ProgramClose, testing::ValuesIn(kCloseCases),
                         [](const testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// The standard buttons of message boxes speak Turkish once Qt's Turkish texts are loaded.
TEST(InstallerProgram, StandardButtonsSayTurkishWords)
{
    testsupport::Application();
    ASSERT_TRUE(LoadQtTexts(QStringLiteral("tr"))) << "qtbase_tr.qm (package qt6-translations-l10n) is needed";
    struct Case
    {
        QMessageBox::StandardButton button;
        const char *text;
    };
    const Case cases[] = {
        {QMessageBox::Yes, "&Evet"}, {QMessageBox::No, "&Hayır"}, {QMessageBox::Ok, "&Tamam"}, {QMessageBox::Cancel, "İptal"},
    };
    QMessageBox box;
    for (const Case &c : cases) {
        box.setStandardButtons(c.button);
        QAbstractButton *button = box.button(c.button);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text().remove(u'&'), QString::fromUtf8(c.text).remove(u'&'));
    }
}

} // namespace
