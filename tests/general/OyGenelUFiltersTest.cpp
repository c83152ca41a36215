#include "OyGenelU.h"

#include "HelperOyUtils.h"
#include "controls/ControlsTestSupport.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WaitPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/prog")));
        form.resize(641, 481);
        save = new QAction(QStringLiteral("Kaydet"), &actions);
        hidden = new QAction(QStringLiteral("Gizli"), &actions);
        hidden->setVisible(false);
    }

    QList<QFrame *> Panels() const
    {
        return form.findChildren<QFrame *>(QStringLiteral("PanelFILTRE"), Qt::FindDirectChildrenOnly);
    }
    QString PanelText() const
    {
        const QList<QFrame *> panels = Panels();
        auto *label = panels.isEmpty() ? nullptr : panels.first()->findChild<QLabel *>(QStringLiteral("Label1"));
        return label ? label->text() : QString();
    }

    testsupport::ApplicationFirst app;
    QTemporaryDir dir;
    TOyGenelCmp genel;
    QWidget form;
    QObject actions;
    QAction *save = nullptr;
    QAction *hidden = nullptr;
};

TEST_F(WaitPanelTest, OnePanelInTheMiddleWhileTheFormIsLocked)
{
    genel.FFormFiltreBasla(&form, &actions);
    ASSERT_EQ(Panels().size(), 1);
    QFrame *panel = Panels().first();
    EXPECT_EQ(panel->geometry(), QRect((641 - 300) / 2, (481 - 74) / 2, 300, 74));
    EXPECT_EQ(PanelText(), QStringLiteral("Lütfen Bekleyiniz..."));
    EXPECT_FALSE(form.isEnabled());
    EXPECT_FALSE(save->isEnabled());

    genel.FFormFiltreBasla(&form, &actions, QStringLiteral("Kayıtlar okunuyor"));
    EXPECT_EQ(Panels().size(), 1) << "a second call adds no panel";
    EXPECT_EQ(PanelText(), QStringLiteral("Lütfen Bekleyiniz...")) << "an existing panel keeps its text";

    genel.FFormFiltreBitir(&form, &actions);
    EXPECT_TRUE(Panels().isEmpty());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(save->isEnabled());
    hidden->setVisible(true);
    EXPECT_TRUE(hidden->isEnabled()) << "an invisible action is left alone";
}

TEST_F(WaitPanelTest, TheCallersMessageAndEveryPanelRemoved)
{
    genel.FFormFiltreBasla(&form, nullptr, QStringLiteral("Kayıtlar okunuyor"));
    EXPECT_EQ(PanelText(), QStringLiteral("Kayıtlar okunuyor"));
    auto *stray = new QFrame(&form);
    stray->setObjectName(QStringLiteral("PanelFILTRE"));
    ASSERT_EQ(Panels().size(), 2);
    genel.FFormFiltreBitir(&form);
    EXPECT_TRUE(Panels().isEmpty()) << "every panel of the name goes";
    EXPECT_TRUE(form.isEnabled());
}

TEST_F(WaitPanelTest, TheProgramsOwnFilterFormStandsInForThePanel)
{
    QWidget filterForm;
    auto *label = new QLabel(&filterForm);
    label->setObjectName(QStringLiteral("RxLabel1"));
    genel.K_FiltreForm = &filterForm;

    genel.FFormFiltreBasla(&form, &actions, QStringLiteral("Süzülüyor"));
    EXPECT_TRUE(Panels().isEmpty());
    EXPECT_EQ(label->text(), QStringLiteral("Süzülüyor"));
    EXPECT_TRUE(filterForm.isVisible());
    EXPECT_FALSE(form.isEnabled());
    EXPECT_FALSE(save->isEnabled());

    genel.FFormFiltreBasla(&form, &actions);
    EXPECT_EQ(label->text(), QStringLiteral("Lütfen Bekleyiniz...")) << "the shown form takes the new text";

    genel.FFormFiltreBitir(&form, &actions);
    EXPECT_FALSE(filterForm.isVisible());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(WaitPanelTest, WithoutAFormNothingFails)
{
    genel.FFormFiltreBasla(nullptr, &actions);
    genel.FFormFiltreBitir(nullptr, &actions);
    EXPECT_TRUE(save->isEnabled());
}

} // namespace
