/*
 * Tests the helpers that tie a QMenu to the control it is shown for. PopupFor, or a control's
 * context-menu event, records that control and the global point on the menu itself. One menu can
 * therefore serve several controls, and code run from it can ask which control and where. The
 * record must not outlive the control. Taking a control's menu away means its context-menu events
 * open nothing.
 */
#include "PopupMenu.h"

#include "AppTestSupport.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PopupMenuLayerTest, RemembersTheComponentItPoppedUpFor)
{
    testsupport::Application();
    QMenu menu;
    menu.addAction(QStringLiteral("Kopyala"));
    EXPECT_EQ(platform::PopupComponent(&menu), nullptr);
    auto first = std::make_unique<QLineEdit>();
    QLineEdit second;
    platform::PopupFor(&menu, first.get(), QPoint(40, 50));
    EXPECT_TRUE(menu.isVisible());
    // PopupFor both shows the menu and records the control and point; the point is stored as
    // given.
    EXPECT_EQ(platform::PopupComponent(&menu), first.get());
    EXPECT_EQ(platform::PopupPoint(&menu), QPoint(40, 50));
    menu.hide();
    platform::SetPopupComponent(&menu, &second);
    EXPECT_EQ(platform::PopupComponent(&menu), &second) << "one menu serves many controls";
    platform::SetPopupComponent(&menu, first.get());
    first.reset();
    EXPECT_EQ(platform::PopupComponent(&menu), nullptr) << "a destroyed component is no longer answered";
    EXPECT_EQ(platform::PopupComponent(nullptr), nullptr);
}

TEST(PopupMenuLayerTest, AControlsMenuPopsUpForIt)
{
    testsupport::Application();
    QWidget window;
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    second->move(0, 40);
    QMenu shared;
    shared.addAction(QStringLiteral("Kopyala"));
    platform::SetPopupMenu(first, &shared);
    platform::SetPopupMenu(second, &shared);
    platform::SetPopupMenu(second, &shared); // set twice: still one pop-up per request
    EXPECT_EQ(platform::PopupMenuOf(first), &shared);
    window.show();

    int shown = 0;
    QObject::connect(&shared, &QMenu::aboutToShow, [&] { ++shown; });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 4), second->mapToGlobal(QPoint(3, 4)));
    // sendEvent delivers the event at once, so aboutToShow has already been counted when shown is
    // checked.
    QCoreApplication::sendEvent(second, &click);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(platform::PopupComponent(&shared), second);
    EXPECT_EQ(platform::PopupPoint(&shared), second->mapToGlobal(QPoint(3, 4)));
    // The menu is hidden before the next request so that it opens afresh and aboutToShow fires
    // again.
    shared.hide();
    QCoreApplication::sendEvent(first, &click);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(platform::PopupComponent(&shared), first) << "one menu, the control it popped up for";
    shared.hide();

    // Passing nullptr removes the association, and the later event then opens nothing.
    platform::SetPopupMenu(first, nullptr);
    EXPECT_EQ(platform::PopupMenuOf(first), nullptr);
    QCoreApplication::sendEvent(first, &click);
    EXPECT_EQ(shown, 2) << "no menu any more";
}

} // namespace
