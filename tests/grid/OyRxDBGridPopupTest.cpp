/*
 * Tests the pop-up component and the context menu it shares with grids. The first TOyRxDBGridPopup
 * constructed becomes the process-wide one that GlobalOyRxDBGridPopup returns, and a grid takes
 * its menu from the shared form only if such a component exists when the grid is made. Because of
 * that, SetUp refuses to run while a component from an earlier test is still alive. RightClick
 * shows the menu through a synthetic context-menu event and then hides it again. The tests cover
 * freeing components, which general component the form uses, a marker file that controls one menu
 * item, and when OnShowPopup runs.
 */
#include "OyRxDBGridPopup.h"

#include "AppTestSupport.h"
#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "K_OyRxDBGridGenelU.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

using namespace platform;

namespace {

// Opens the grid's context menu the way a right click does; answers whether it showed.
bool RightClick(TOYRXDBGrid &grid)
{
    // The point is taken in viewport coordinates and also mapped to global ones, so the event
    // carries both positions a real right click would.
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &event);
    // The menu is read back after the event is delivered, and the event is sent synchronously.
    QMenu *menu = grid.PopupMenu();
    const bool shown = menu && menu->isVisible();
    // The menu is hidden so that the next RightClick in the same test starts from a closed menu
    // and isVisible proves a new showing.
    if (menu)
        menu->hide();
    return shown;
}

class PopupComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        // The program folder lies inside the temporary directory, so files the tests write next to
        // it are removed with the directory.
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("app/program")));
        // A leftover component would stay the process-wide one, and the checks on
        // GlobalOyRxDBGridPopup in the next test would then fail.
        ASSERT_EQ(GlobalOyRxDBGridPopup(), nullptr) << "a component of an earlier test is still alive";
    }

    QTemporaryDir dir;
};

TEST_F(PopupComponentTest, TheFirstComponentIsTheProcessWideOneAndGivesNewGridsItsMenu)
{
    // This grid is made before any component exists, so it gets no menu, unlike the grid made
    // after the components at 62.
    TOYRXDBGrid before;
    EXPECT_EQ(before.PopupMenu(), nullptr);
    auto first = std::make_unique<TOyRxDBGridPopup>();
    auto second = std::make_unique<TOyRxDBGridPopup>();
    EXPECT_EQ(GlobalOyRxDBGridPopup(), first.get());
    ASSERT_NE(first->PopupMenu(), nullptr);
    EXPECT_EQ(first->PopupMenu(), K_OyRxDBGridGenelF()->PopupGrid());
    // The second component is not process-wide, yet it reports the same shared menu.
    EXPECT_EQ(second->PopupMenu(), first->PopupMenu());
    TOYRXDBGrid after;
    EXPECT_EQ(after.PopupMenu(), first->PopupMenu());
    EXPECT_EQ(K_OyRxDBGridGenelF()->OyRxDBGridPopup(), first.get());
}

TEST_F(PopupComponentTest, FreeingAComponentLeavesTheMenuToTheGridsThatUseIt)
{
    auto table = gridtest::MakeCards({{1, "A", "Kalem", 1}});
    TDataSource source;
    auto first = std::make_unique<TOyRxDBGridPopup>();
    auto second = std::make_unique<TOyRxDBGridPopup>();
    TOYRXDBGrid grid;
    ASSERT_TRUE(gridtest::ShowGrid(grid, source, table.get()));
    QPointer<QMenu> menu = grid.PopupMenu();
    QPointer<TK_OyRxDBGridGenelF> form = K_OyRxDBGridGenelF();

    // Freeing the process-wide component hands that role to the one still alive, while the form
    // and menu stay.
    first.reset();
    // The form and its menu stay for the grids that have them.
    ASSERT_TRUE(form);
    ASSERT_TRUE(menu);
    EXPECT_EQ(grid.PopupMenu(), menu.data());
    EXPECT_EQ(GlobalOyRxDBGridPopup(), second.get());
    int shown = 0;
    // After the handover, the right click goes to the remaining component's OnShowPopup, and the
    // form records the clicked grid.
    second->SetOnShowPopup([&shown](QObject *) { ++shown; });
    EXPECT_TRUE(RightClick(grid));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(form->GetOyRxDbGrid(), &grid);

    second.reset();
    EXPECT_EQ(GlobalOyRxDBGridPopup(), nullptr);
    ASSERT_TRUE(form);
    // With no component left, a grid that already holds the menu can still show it.
    EXPECT_TRUE(RightClick(grid));
    // Without a component new grids get no menu.
    TOYRXDBGrid later;
    EXPECT_EQ(later.PopupMenu(), nullptr);
}

TEST_F(PopupComponentTest, TheFormUsesTheProcessWideComponentsGeneralComponent)
{
    TOyGenelCmp first;  // the process-wide general component
    TOyGenelCmp own;
    TK_OyRxDBGridGenelF *form = K_OyRxDBGridGenelF();
    EXPECT_EQ(form->OyGenel(), &first);
    // Creating a pop-up component does not switch the form away from the process-wide general
    // component; only SetComponent does that.
    TOyRxDBGridPopup component;
    EXPECT_EQ(form->OyGenel(), &first);
    component.SetComponent(&own);
    EXPECT_EQ(form->OyGenel(), &own);
    EXPECT_EQ(component.OyGenel, &own);
}

struct MarkerCase
{
    const char *name;
    bool marker;
};

class TranslatorsItem : public PopupComponentTest, public testing::WithParamInterface<MarkerCase>
{
};

TEST_P(TranslatorsItem, ShowsOnlyWithTheMarkerBesideTheProgramFolder)
{
    TOyGenelCmp genel;
    const QString programFolder = genel.ProgramDizini();
    ASSERT_TRUE(QDir().mkpath(programFolder));
    // The marker lies in the parent of the program folder, and cleanPath resolves the "..".
    const QString marker = QDir::cleanPath(programFolder + QStringLiteral("../programci_dil_dosyasi.txt"));
    if (GetParam().marker)
        TUtils::StrToFile(marker, QStringLiteral("x"));
    TOyRxDBGridPopup component;
    QAction *item = K_OyRxDBGridGenelF()->MenuItem(QStringLiteral("AlanAl1"));
    ASSERT_NE(item, nullptr);
    // The item's visibility is first set to the opposite of the expected result, so the final
    // check proves SetComponent changed it.
    item->setVisible(!GetParam().marker);
    component.SetComponent(&genel);
    EXPECT_EQ(item->isVisible(), GetParam().marker);
}

INSTANTIATE_TEST_SUITE_P(Table, TranslatorsItem,
                         testing::Values(MarkerCase{"WithMarker", true}, MarkerCase{"WithoutMarker", false}),
                         [](const testing::TestParamInfo<MarkerCase> &info) { return std::string(info.param.name); });

TEST_F(PopupComponentTest, OnShowPopupGetsTheMenuAfterItsCaptionsAreSet)
{
    auto table = gridtest::MakeCards({{1, "A", "Kalem", 1}});
    TDataSource source;
    TOyRxDBGridPopup component;
    TOYRXDBGrid grid;
    ASSERT_TRUE(gridtest::ShowGrid(grid, source, table.get()));
    grid.SetOy_SummaryFooter(true);
    QObject *sender = nullptr;
    QString footerCaption;
    // The handler reads the caption at the moment it is called, so the expected caption shows the
    // footer item was relabelled for a grid whose footer is on before the handler ran.
    component.SetOnShowPopup([&](QObject *s) {
        sender = s;
        footerCaption = K_OyRxDBGridGenelF()->MenuItem(QStringLiteral("AltToplam"))->text();
    });
    EXPECT_TRUE(RightClick(grid));
    EXPECT_EQ(sender, component.PopupMenu());
    EXPECT_EQ(footerCaption, QStringLiteral("Alt Toplamı Gizle"));
}

} // namespace
