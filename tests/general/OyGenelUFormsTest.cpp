/*
 * Tests TOyGenelCmp::PanelFormGoster, which shows an existing panel inside a modal dialog and then
 * hands it back to its owner, and the component's handling of the skin customize event. The
 * fixture gives each test a temporary program folder, a component, and a panel parented to an
 * owner widget. Each modal dialog is inspected and closed from a DialogAnswerer callback while it
 * runs. The test then checks what that callback recorded, along with the panel's state afterwards.
 */
#include "OyGenelU.h"

#include "HelperOyUtils.h"
#include "MainForm.h"
#include "OYFormHeader.h"
#include "OySkinSetting.h"
#include "SkinManager.h"
#include "controls/ControlsTestSupport.h"
#include "sSkinManagerOY.h"

#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Animation = platform::SkinManager::Animation;

class PanelFormTest : public ::testing::Test
{
protected:
    // The executable path is pointed inside the temporary directory before any test runs. The
    // panel's starting geometry (4, 6, 200, 120) is what the oldWH cases expect to get back.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/prog")));
        panel = new QLabel(QStringLiteral("Panel"), &owner);
        panel->setGeometry(4, 6, 200, 120);
    }

    testsupport::ApplicationFirst app;
    QTemporaryDir dir;
    TOyGenelCmp genel;
    QWidget owner;
    QLabel *panel = nullptr;
};

// One row per parameterised run: the oldWH and headerVisible arguments, whether the dialog is
// closed with Esc or accepted, and the dialog result expected.
struct PanelCase
{
    const char *what;
    bool pressEsc;
    bool oldWH;
    bool headerVisible;
    int expectedResult;
};

class PanelFormCases : public PanelFormTest, public ::testing::WithParamInterface<PanelCase>
{
};

TEST_P(PanelFormCases, ShowsThePanelAloneAndGivesItBack)
{
    const PanelCase &c = GetParam();
    QSize dialogSize;
    QString title;
    bool headerShown = false;
    // The callback acts only once the panel is visible and its window is the dialog. It records
    // the dialog size, the header's title and visibility, then closes the dialog the way the case
    // asks.
    testsupport::DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
        if (panel->window() != dialog || !panel->isVisible())
            return false;
        dialogSize = dialog->size();
        const auto *header = dialog->findChild<TOYFormHeader *>();
        title = header ? header->Title() : QString();
        headerShown = header && header->isVisible();
        if (c.pressEsc)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->accept();
        return true;
    });
    const int result = genel.PanelFormGoster(panel, QStringLiteral("Görünüm Ayarı"), c.oldWH, c.headerVisible, true);
    ASSERT_TRUE(answer.Done()) << c.what;
    EXPECT_EQ(result, c.expectedResult) << c.what;
    EXPECT_EQ(title, QStringLiteral("Görünüm Ayarı"));
    EXPECT_EQ(headerShown, c.headerVisible) << c.what;
    // The panel must be at least 200 wide in the dialog, so the dialog is at least 205 wide.
    EXPECT_GE(dialogSize.width(), 205);
    EXPECT_EQ(panel->parentWidget(), &owner);
    EXPECT_TRUE(panel->isHidden());
    // With oldWH the original geometry must return. Otherwise the panel keeps the dialog's width
    // minus 5, so a 205-wide dialog leaves a 200-wide panel.
    if (c.oldWH)
        EXPECT_EQ(panel->geometry(), QRect(4, 6, 200, 120)) << c.what;
    else
        EXPECT_EQ(panel->width(), dialogSize.width() - 5) << c.what;
}

// Esc must give Rejected and accepting must give Accepted, independent of the size and header
// flags.
const PanelCase kPanelCases[] = {
    {"Esc cancels", true, true, false, QDialog::Rejected},
    {"OK with the old size", false, true, false, QDialog::Accepted},
    {"OK at the dialog's size, with a title bar", false, false, true, QDialog::Accepted},
};
INSTANTIATE_TEST_SUITE_P(Cases, PanelFormCases, ::testing::ValuesIn(kPanelCases));

// The dialog takes the main form's caption; without a main form, or with one that has
// no caption, its own title, never the executable's name the window system falls back to.
TEST_F(PanelFormTest, CaptionIsTheMainFormsElseTheTitle)
{
    const struct
    {
        const char *what;
        bool mainForm;
        QString mainCaption;
        QString expected;
    } cases[] = {
        {"a captioned main form", true, QStringLiteral("Faturalar"), QStringLiteral("Faturalar")},
        {"a main form without a caption", true, QString(), QStringLiteral("Grafik Raporu")},
        {"no main form", false, QString(), QStringLiteral("Grafik Raporu")},
    };
    for (const auto &c : cases) {
        QWidget main;
        main.setWindowTitle(c.mainCaption);
        platform::SetMainForm(c.mainForm ? &main : nullptr);
        QString caption;
        testsupport::DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
            caption = dialog->windowTitle();
            dialog->reject();
            return true;
        });
        genel.PanelFormGoster(panel, QStringLiteral("Grafik Raporu"), true, true, false);
        // Clearing the main form before the assertions means a failing case cannot leave the
        // main-form pointer aimed at the loop's local widget, which dies at the end of each pass.
        platform::SetMainForm(nullptr);
        ASSERT_TRUE(answer.Done()) << c.what;
        EXPECT_EQ(caption, c.expected) << c.what;
    }
}

TEST_F(PanelFormTest, TheFormHideAnimationIsBackAfterwards)
{
    platform::SkinManager &skin = platform::SkinManager::Instance();
    // The flag is set before the call, and it must still be set after the dialog closes.
    skin.SetAnimationActive(Animation::FormHide, true);
    testsupport::DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
        dialog->reject();
        return true;
    });
    genel.PanelFormGoster(panel, QString(), true, false, false);
    EXPECT_TRUE(skin.AnimationActive(Animation::FormHide));
    // Switching the flag back off keeps later tests starting from the same skin state.
    skin.SetAnimationActive(Animation::FormHide, false);
}

TEST_F(PanelFormTest, Event5144OpensTheManagersSkinForm)
{
    TsSkinManagerOY manager;
    manager.SetIniDizini(genel.IniDizini());
    bool opened = false;
    testsupport::DialogAnswerer<TOySkinSettingF> answer([&](TOySkinSettingF *form) {
        opened = form->SkinManager == &manager;
        form->reject();
        return true;
    });
    // The posted event carries the manager. The callback checks that the skin form it sees is
    // bound to that same manager.
    QCoreApplication::postEvent(&genel, new TOySkinCustomizeEvent(&manager));
    EXPECT_EQ(int(TOySkinCustomizeEvent::kType), QEvent::User + 5144);
    // qWaitFor spins the event loop for up to ten seconds so the posted event is delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Done(); }, 10000));
    EXPECT_TRUE(opened);
}

TEST_F(PanelFormTest, Event5144ForAManagerThatIsGoneOpensNothing)
{
    auto manager = std::make_unique<TsSkinManagerOY>();
    QCoreApplication::postEvent(&genel, new TOySkinCustomizeEvent(manager.get()));
    // The manager is destroyed before the event is delivered, so the component must notice that it
    // is gone.
    manager.reset();
    // The form would run modally inside the event: a watcher notes and closes it.
    bool opened = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *form = qobject_cast<TOySkinSettingF *>(QApplication::activeModalWidget())) {
            opened = true;
            form->reject();
        }
    });
    // The 1 ms timer would reject any skin form that opened, so sendPostedEvents, which delivers
    // the event synchronously, cannot hang.
    watcher.start(1);
    QCoreApplication::sendPostedEvents(&genel);
    EXPECT_FALSE(opened);
}

} // namespace
