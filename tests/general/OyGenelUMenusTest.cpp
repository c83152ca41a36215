/*
 * Tests TOyGenelCmp's menu, action, tool bar, popup, text-width, parent-chain, tab-page and
 * status-bar helpers against real Qt widgets built in each test. Each test builds its widgets on
 * the stack or under a stack parent, calls one helper and checks the resulting Qt state. The
 * helper MenuOf builds menus whose captions encode separators and hidden items. Several tests show
 * the widgets first, because layout, geometry and focus only settle once a window is shown and its
 * events are processed.
 */
#include "OyGenelU.h"

#include "ActionList.h"
#include "FormClass.h"
#include "ImageList.h"
#include "OyAlign.h"
#include "PopupMenu.h"
#include "controls/ControlsTestSupport.h"

#include <QAction>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class MenusTest : public ::testing::Test
{
protected:
    testsupport::ApplicationFirst app;
};

// A menu of items by caption; "-" is a separator, a leading "~" an invisible item.
QMenu *MenuOf(QWidget *owner, const QStringList &items)
{
    // The menu is parented to owner, so it is deleted along with owner and the caller need not
    // free it.
    auto *menu = new QMenu(owner);
    for (const QString &item : items) {
        if (item == u"-") {
            menu->addSeparator();
            continue;
        }
        // A "~" prefix is dropped from the caption, so "~H" becomes a hidden item captioned "H".
        QAction *action = menu->addAction(item.startsWith(u'~') ? item.mid(1) : item);
        action->setVisible(!item.startsWith(u'~'));
    }
    return menu;
}

} // namespace

TEST_F(MenusTest, ActionVsbEnbSetsBoth)
{
    // Each pass starts the action in the opposite state, so both setters must really change it for
    // the checks to pass.
    for (const bool value : {false, true}) {
        QAction action;
        action.setVisible(!value);
        action.setEnabled(!value);
        TOyGenelCmp::ActionVsbEnb(&action, value);
        EXPECT_EQ(action.isVisible(), value);
        EXPECT_EQ(action.isEnabled(), value);
    }
    // A null action must be accepted without a crash; there is nothing to check afterwards.
    TOyGenelCmp::ActionVsbEnb(nullptr, true);
}

TEST_F(MenusTest, ActionListEnabledOnAnActionListLeavesHiddenActionsAlone)
{
    QWidget form;
    platform::TActionList list(&form);
    QAction *shown = list.AddAction(QStringLiteral("Kaydet"));
    QAction *hidden = list.AddAction(QStringLiteral("Sil"));
    hidden->setVisible(false);
    // Only visible actions are disabled; the hidden one is untouched, which shows once it is made
    // visible again and is still enabled.
    TOyGenelCmp::ActionListEnabled(&list, false);
    EXPECT_FALSE(shown->isEnabled());
    hidden->setVisible(true);
    EXPECT_TRUE(hidden->isEnabled()) << "left enabled while it was hidden";
}

TEST_F(MenusTest, AddMenuItemAppendsAnOwnedItemWithItsImage)
{
    QWidget owner;
    QMenu *menu = MenuOf(&owner, {"Aç"});
    // The new item is expected to be the menu's child, to come last in its action list and to
    // carry image index 7; a null menu yields null.
    QAction *item = TOyGenelCmp::AddMenuItem(menu, QStringLiteral("Yeni"), 7);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parent(), menu);
    EXPECT_EQ(menu->actions().last(), item);
    EXPECT_EQ(item->text(), QStringLiteral("Yeni"));
    EXPECT_EQ(platform::ActionImageIndex(item), 7);
    EXPECT_EQ(TOyGenelCmp::AddMenuItem(nullptr, QStringLiteral("x"), 0), nullptr);
}

TEST_F(MenusTest, MenuItemChildVisibleCount)
{
    // The cases expect only 0 or 1: 1 when some visible, non-separator item comes before the asked
    // one (A and B before C still give 1), and 0 when only separators or hidden items come before
    // it.
    const struct
    {
        const char *what;
        QStringList items;
        int asked;
        int expected;
    } cases[] = {
        {"the first item: nothing before it", {"A", "B", "C"}, 0, 0},
        {"a visible item before", {"A", "B", "C"}, 2, 1},
        {"only a separator and a hidden item before", {"-", "~H", "C"}, 2, 0},
        {"a visible item after the separator", {"-", "B", "C"}, 2, 1},
        {"a caption of a lone dash counts as a separator", {"~X", "C"}, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        QMenu *menu = MenuOf(&owner, c.items);
        EXPECT_EQ(TOyGenelCmp::MenuItemChildVisibleCount(menu, menu->actions().at(c.asked)), c.expected);
    }
}

TEST_F(MenusTest, MenuItemParentKontrolClimbsToTheRoot)
{
    // The chain is bar → "Dosya" → "Son" → item. The check is true only while the item and each
    // menu action above it are visible, so hiding any one link, or passing null, gives false.
    QMenuBar bar;
    QMenu *file = bar.addMenu(QStringLiteral("&Dosya"));
    QMenu *recent = file->addMenu(QStringLiteral("Son"));
    QAction *item = recent->addAction(QStringLiteral("a.txt"));
    EXPECT_TRUE(TOyGenelCmp::MenuItemParentKontrol(item));
    recent->menuAction()->setVisible(false);
    EXPECT_FALSE(TOyGenelCmp::MenuItemParentKontrol(item)) << "a hidden parent item";
    recent->menuAction()->setVisible(true);
    file->menuAction()->setVisible(false);
    EXPECT_FALSE(TOyGenelCmp::MenuItemParentKontrol(item)) << "a hidden top-level item";
    file->menuAction()->setVisible(true);
    item->setVisible(false);
    EXPECT_FALSE(TOyGenelCmp::MenuItemParentKontrol(item)) << "the item itself";
    EXPECT_FALSE(TOyGenelCmp::MenuItemParentKontrol(nullptr));
}

TEST_F(MenusTest, MenuTreeTakesTheVisibleTopItemsTaggedTwo)
{
    QMenuBar bar;
    const struct
    {
        const char *caption;
        int tag;
        bool visible;
    } items[] = {{"&Cari", 2, true}, {"&Stok", 1, true}, {"&Fatura", 2, false}, {"&Kasa && Banka", 2, true}};
    for (const auto &i : items) {
        QAction *action = bar.addMenu(QString::fromUtf8(i.caption))->menuAction();
        platform::SetTag(action, i.tag);
        action->setVisible(i.visible);
    }
    QTreeWidget tree;
    // The pre-existing "eski" row must be cleared, so the tree ends with exactly the two copied
    // items.
    new QTreeWidgetItem(&tree, QStringList{QStringLiteral("eski")});
    TOyGenelCmp::MenuTreeViewAktar(&bar, &tree, 4, 5);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Cari"));
    // Every ampersand is stripped, including both of a doubled pair, so "Kasa && Banka" keeps its
    // two spaces as "Kasa  Banka".
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("Kasa  Banka")) << "every & goes";
    // The two int arguments (4 and 5) are stored under the image-index and selected-index roles of
    // each added item, and the first added item becomes current.
    EXPECT_EQ(tree.topLevelItem(1)->data(0, TOyGenelCmp::TreeImageIndexRole).toInt(), 4);
    EXPECT_EQ(tree.topLevelItem(1)->data(0, TOyGenelCmp::TreeSelectedIndexRole).toInt(), 5);
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
}

TEST_F(MenusTest, ImageListCopyOneOrAll)
{
    TImageList source, dest;
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    for (const QColor &colour : colours) {
        QPixmap image(16, 16);
        image.fill(colour);
        source.Add(image);
    }
    // Copying a single image returns its index in dest: source 1 lands at 0, then source 2 lands
    // at 1. The pixel checks confirm the images arrive in the expected order.
    EXPECT_EQ(TOyGenelCmp::ImageListCopy(&source, &dest, 1), 0);
    EXPECT_EQ(TOyGenelCmp::ImageListCopy(&source, &dest, 2), 1);
    EXPECT_EQ(dest.Image(0).toImage().pixelColor(8, 8), QColor(Qt::green));
    EXPECT_EQ(dest.Image(1).toImage().pixelColor(8, 8), QColor(Qt::blue));
    // An index of -1 copies all three source images and returns -1, so dest grows from 2 to 5,
    // with source 0 (red) at position 2. An out-of-range index (9) also returns -1 and adds
    // nothing.
    EXPECT_EQ(TOyGenelCmp::ImageListCopy(&source, &dest, -1), -1);
    ASSERT_EQ(dest.Count(), 5);
    EXPECT_EQ(dest.Image(2).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(TOyGenelCmp::ImageListCopy(&source, &dest, 9), -1) << "no such image";
    EXPECT_EQ(dest.Count(), 5);
}

TEST_F(MenusTest, PopupComponentOfAToolBarIsTheButtonUnderThePoint)
{
    QWidget form;
    auto *bar = new QToolBar(&form);
    QMenu menu;
    // With no popup component set, and later with a tool bar that has no buttons, the answer is
    // null.
    EXPECT_EQ(TOyGenelCmp::PopupMenuToPopupComponent(&menu), nullptr);
    platform::SetPopupComponent(&menu, bar);
    EXPECT_EQ(TOyGenelCmp::PopupMenuToPopupComponent(&menu), nullptr) << "a tool bar without buttons";

    bar->addAction(QStringLiteral("Bir"));
    bar->addAction(QStringLiteral("İki"));
    bar->addAction(QStringLiteral("Üç"));
    // The form is shown and events processed so the tool buttons get their geometry before points
    // are mapped onto them.
    form.show();
    QApplication::processEvents();
    auto *second = qobject_cast<QToolButton *>(bar->widgetForAction(bar->actions().at(1)));
    auto *last = qobject_cast<QToolButton *>(bar->widgetForAction(bar->actions().at(2)));
    ASSERT_TRUE(second && last);
    // The point sits on the second button's left edge; a point elsewhere answers the last.
    platform::PopupFor(&menu, bar, bar->mapToGlobal(QPoint(second->x(), 5)));
    EXPECT_EQ(TOyGenelCmp::PopupMenuToPopupComponent(&menu), second);
    menu.close();
    // Three pixels right of the second button's left edge no longer answers the second button; the
    // expected answer there is the last button.
    platform::PopupFor(&menu, bar, bar->mapToGlobal(QPoint(second->x() + 3, 5)));
    EXPECT_EQ(TOyGenelCmp::PopupMenuToPopupComponent(&menu), last);
    menu.close();

    // For a control that is not a tool bar, the popup component is returned as is.
    auto *edit = new QLineEdit(&form);
    platform::SetPopupComponent(&menu, edit);
    EXPECT_EQ(TOyGenelCmp::PopupMenuToPopupComponent(&menu), edit) << "any other control is itself";
}

TEST_F(MenusTest, ShowPopupMenuOpensRightOfTheControl)
{
    QWidget form;
    form.resize(300, 200);
    auto *button = new QToolButton(&form);
    button->setGeometry(20, 30, 60, 25);
    form.show();
    QMenu *menu = MenuOf(&form, {"Bir", "İki"});
    TOyGenelCmp::ShowPopupMenu(menu, button);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(platform::PopupComponent(menu), button);
    // The menu is expected to open at the control's top-right plus one: for a 60-pixel-wide button
    // the local point is (61, 0), mapped to global.
    EXPECT_EQ(platform::PopupPoint(menu), button->mapToGlobal(QPoint(61, 0)));
    menu->close();
}

TEST_F(MenusTest, TextWidthsAndEllipsis)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QString text = QStringLiteral("Müşteri Hesap Ekstresi");
    const QFontMetrics metrics(font);
    EXPECT_EQ(TOyGenelCmp::FontCanvasWidthCalc(text, font), metrics.horizontalAdvance(text));
    EXPECT_EQ(TOyGenelCmp::FontCanvasWidthCalc(QString(), font), 0);

    // A text that fits the width comes back with four blanks appended ("Kod" → "Kod    "). A text
    // that does not fit is cut to a prefix of the original plus "...", and the result must measure
    // at most 59 pixels for a width of 60.
    const QString fits = TOyGenelCmp::GetEllipsisString(font, QStringLiteral("Kod"), 400);
    EXPECT_EQ(fits, QStringLiteral("Kod    ")) << "a fitting text keeps the four blanks";
    const QString cut = TOyGenelCmp::GetEllipsisString(font, text, 60);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("..."))) << qPrintable(cut);
    EXPECT_TRUE(text.startsWith(cut.chopped(3))) << qPrintable(cut);
    EXPECT_LE(metrics.horizontalAdvance(cut), 59);
}

TEST_F(MenusTest, ToolBarCaptionsShrinkToTheirShare)
{
    QWidget parent;
    parent.resize(210, 60);
    auto *bar = new QToolBar(&parent);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QStringList captions{QStringLiteral("Yeni Kayıt Ekle"), QStringLiteral("Kaydet"),
                               QStringLiteral("Seçili Kaydı Sil ve Çık")};
    for (const QString &caption : captions)
        bar->addAction(caption);
    bar->addSeparator();
    parent.show();
    // The 210-pixel parent is shown and laid out first, so the bar's size hint shows the captions
    // overflowing the width the test works with.
    QApplication::processEvents();
    ASSERT_GT(bar->sizeHint().width(), 200) << "the captions do not fit the parent";
    TOyGenelCmp::SetToolBarWidth(bar);
    const QFontMetrics metrics(bar->font());
    // The test shares 200 pixels among the three buttons: 200 / 3 = 66 each. A caption stays whole
    // when its width plus 10 is at most 66. Otherwise it must be a prefix followed by "..",
    // measuring at most 56, or just "..".
    const int share = 200 / 3;
    for (int i = 0; i < 3; ++i) {
        const QString now = bar->actions().at(i)->text();
        SCOPED_TRACE(now.toStdString());
        if (metrics.horizontalAdvance(captions[i]) + 10 <= share) {
            EXPECT_EQ(now, captions[i]) << "a caption that fits stays";
            continue;
        }
        EXPECT_TRUE(now.endsWith(QStringLiteral("..")));
        EXPECT_TRUE(now == QStringLiteral("..") || metrics.horizontalAdvance(now) <= share - 10);
        EXPECT_TRUE(captions[i].startsWith(now.chopped(2)));
    }
}

TEST_F(MenusTest, ToolBarEdgeCases)
{
    QWidget parent;
    parent.resize(20, 60);
    auto *bar = new QToolBar(&parent);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addSeparator();
    bar->addSeparator();
    bar->addSeparator();
    parent.show();
    // A bar holding only separators has nothing to shrink, so its size hint must stay as it was.
    const QSize before = bar->sizeHint();
    TOyGenelCmp::SetToolBarWidth(bar);
    EXPECT_EQ(bar->sizeHint(), before) << "only separators: nothing changes";

    QAction *wide = bar->addAction(QStringLiteral("Çok Uzun Bir Düğme Başlığı"));
    // In a 20-pixel parent not even one letter fits, so the caption collapses to "..".
    TOyGenelCmp::SetToolBarWidth(bar);
    EXPECT_EQ(wide->text(), QStringLiteral("..")) << "no room even for one letter";

    // A new QToolBar keeps Qt's default icon-only button style, so its captions are not shown and
    // are left unchanged.
    auto *icons = new QToolBar(&parent);
    QAction *plain = icons->addAction(QStringLiteral("Çok Uzun Bir Düğme Başlığı"));
    TOyGenelCmp::SetToolBarWidth(icons);
    EXPECT_EQ(plain->text(), QStringLiteral("Çok Uzun Bir Düğme Başlığı")) << "a bar showing no captions";
}

TEST_F(MenusTest, ParentChainSearch)
{
    QWidget form;
    auto *tabs = new QTabWidget(&form);
    auto *page = new QWidget;
    // addTab reparents the page into the tab widget's internal stack, so the edit's chain is box →
    // page → stack → tabs → form.
    tabs->addTab(page, QStringLiteral("Genel"));
    auto *box = new QFrame(page);
    auto *edit = new QLineEdit(box);
    QWidget other;

    // The climb starts at the component's parent, so QWidget finds box first and the edit's own
    // class is never matched. Called on the form itself, or on objects with no parent form, it
    // yields null.
    EXPECT_EQ(TOyGenelCmp::ComponentParentBulClass(edit, &QTabWidget::staticMetaObject), tabs);
    EXPECT_EQ(TOyGenelCmp::ComponentParentBulClass(edit, &QFrame::staticMetaObject), box);
    EXPECT_EQ(TOyGenelCmp::ComponentParentBulClass(edit, &QLineEdit::staticMetaObject), nullptr)
        << "the component itself is not tested";
    EXPECT_EQ(TOyGenelCmp::ComponentParentBulClass(edit, &QWidget::staticMetaObject), box);
    EXPECT_EQ(TOyGenelCmp::ComponentParentBulClass(&form, &QWidget::staticMetaObject), nullptr) << "a form";
    QLineEdit loose;
    EXPECT_EQ(TOyGenelCmp::ComponentParentBulClass(&loose, &QTabWidget::staticMetaObject), nullptr);
    QObject orphan;
    EXPECT_EQ(TOyGenelCmp::ComponentParentBulClass(&orphan, &QTabWidget::staticMetaObject), nullptr)
        << "no parent form: nil, no failure";

    // ComponentParentBulComp does compare the form that ends the climb, and page as an ancestor,
    // but never the component itself or an unrelated widget.
    EXPECT_TRUE(TOyGenelCmp::ComponentParentBulComp(edit, &form)) << "the form ends the climb and is compared";
    EXPECT_TRUE(TOyGenelCmp::ComponentParentBulComp(edit, page));
    EXPECT_FALSE(TOyGenelCmp::ComponentParentBulComp(edit, edit));
    EXPECT_FALSE(TOyGenelCmp::ComponentParentBulComp(edit, &other));
}

TEST_F(MenusTest, TabPagesHideAndFocus)
{
    QWidget form;
    auto *tabs = new QTabWidget(&form);
    QList<QWidget *> pages;
    for (const char *caption : {"Genel", "Adres", "Notlar"}) {
        pages << new QWidget;
        // Plain QWidget pages refuse focus by default; StrongFocus lets the focus check below
        // succeed.
        pages.last()->setFocusPolicy(Qt::StrongFocus);
        tabs->addTab(pages.last(), QString::fromLatin1(caption));
    }
    form.show();
    form.activateWindow();
    // Focus is only handed out inside an active window, so the test waits for activation before
    // checking focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Every tab button is hidden while the given page is made current.
    TOyGenelCmp::PageControlHideAllTabs(tabs, pages[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tabs->isTabVisible(i));
    EXPECT_EQ(tabs->currentWidget(), pages[2]);

    bool allow = false;
    // The allow flag is expected to stay false, and focus is expected to move to the current page;
    // the long message prints the state needed to diagnose a failure.
    TOyGenelCmp::PageControlChange(tabs, allow);
    EXPECT_FALSE(allow) << "left as it was";
    EXPECT_TRUE(pages[2]->hasFocus()) << pages[2]->isVisible() << " " << tabs->currentIndex() << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
}

TEST_F(MenusTest, TopStartSumsTheVisibleTopAlignedChildren)
{
    QWidget form;
    const struct
    {
        int height;
        int align;
        bool visible;
    } children[] = {{30, alTop, true}, {20, alTop, false}, {40, alClient, true}, {25, alTop, true}, {10, alBottom, true}};
    for (const auto &c : children) {
        auto *child = new QWidget(&form);
        child->resize(100, c.height);
        child->setProperty("Align", c.align);
        child->setVisible(c.visible);
    }
    form.show();
    EXPECT_EQ(TOyGenelCmp::ControlGetTopStart(&form), 30 + 25);
    EXPECT_EQ(TOyGenelCmp::ControlGetTopStart(nullptr), 0);
}

TEST_F(MenusTest, GaugeSitsInTheStatusBar)
{
    QWidget form;
    auto *bar = new QStatusBar(&form);
    // With a 400×22 status bar and a left offset of 150, the gauge is expected at x 150 and y 2,
    // with a width of 400 − 150 = 250 and a height of 20.
    bar->setGeometry(0, 0, 400, 22);
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        QProgressBar gauge(&form);
        gauge.setVisible(visible);
        gauge.setMaximum(50);
        gauge.setValue(20);
        // Besides being moved into the bar, the gauge is reset to maximum 0 and value 0. It takes
        // the caption as its format and a pure blue highlight, and keeps whatever visibility it
        // had.
        TOyGenelCmp::SBarProgressOlst(&gauge, bar, 150, QStringLiteral("Aktarılıyor"));
        EXPECT_EQ(gauge.parentWidget(), bar);
        EXPECT_EQ(gauge.geometry(), QRect(150, 2, 250, 20));
        EXPECT_EQ(gauge.maximum(), 0);
        EXPECT_EQ(gauge.value(), 0);
        EXPECT_EQ(gauge.format(), QStringLiteral("Aktarılıyor"));
        EXPECT_EQ(gauge.palette().color(QPalette::Highlight), QColor(0, 0, 255));
        EXPECT_EQ(!gauge.isHidden(), visible) << "keeps its visibility";
        // The stack gauge is detached from the bar before it goes out of scope at the end of each
        // pass.
        gauge.setParent(nullptr);
    }
}
