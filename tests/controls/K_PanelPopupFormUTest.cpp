/*
 * Tests the popup host that borrows a panel from a form. After HostPanel and showing the host,
 * Escape or reactivating the form closes and deletes the host, and the panel goes back hidden to
 * its old parent. When that parent is destroyed first, the panel stays in the host and is deleted
 * with it.
 */
#include "K_PanelPopupFormU.h"

#include "ControlsTestSupport.h"
#include "OYFormHeader.h"

#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::TestWindow;

struct Form : TestWindow
{
    QListWidget *first = Add(new QListWidget);
    QListWidget *second = Add(new QListWidget);
};

bool ShowActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

TEST(PanelPopup, EscGivesThePanelBack)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    QPointer<TK_PanelPopupFormF> host = new TK_PanelPopupFormF;
    host->HostPanel(form.first, QStringLiteral("Alanlar"));
    EXPECT_EQ(host->OYFormHeader1->Title(), QStringLiteral("Alanlar"));
    ASSERT_TRUE(ShowActive(host));
    QTest::keyClick(host, Qt::Key_Escape);
    // The host deletes itself on close, so the QPointer turning null within three seconds shows
    // that it closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.isNull(); }, 3000));
    EXPECT_EQ(form.first->parentWidget(), &form);
    EXPECT_FALSE(form.first->isVisible());
}

TEST(PanelPopup, LosingTheActivationClosesIt)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    QPointer<TK_PanelPopupFormF> host = new TK_PanelPopupFormF;
    host->HostPanel(form.second, QStringLiteral("x"));
    ASSERT_TRUE(ShowActive(host));
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.isNull(); }, 3000));
    EXPECT_EQ(form.second->parentWidget(), &form);
}

TEST(PanelPopup, AFreedOldParentLeavesThePanelToTheHost)
{
    testsupport::Application();
    QPointer<TK_PanelPopupFormF> host = new TK_PanelPopupFormF;
    QPointer<QListWidget> panel;
    {
        Form form;
        panel = form.first;
        host->HostPanel(form.first, QStringLiteral("x"));
    }
    // Leaving the scope destroyed the form, and the panel survived because HostPanel had
    // reparented it into the host.
    ASSERT_FALSE(panel.isNull()) << "the panel lives in the host now";
    host->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.isNull(); }, 3000));
    EXPECT_TRUE(panel.isNull()) << "it went with the host, not into a freed parent";
}

} // namespace
