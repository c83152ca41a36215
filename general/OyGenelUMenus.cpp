// Menu, action, text-measuring, parent-chain, tab-page and status-bar helpers of the
// general-services component.

#include "OyGenelU.h"

#include "ActionList.h"
#include "EllipsisText.h"
#include "FormClass.h"
#include "ImageList.h"
#include "OyAlign.h"
#include "PopupMenu.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The menus an item sits in: a QAction belongs to every menu that lists it.
QMenu *MenuOf(const QAction *item)
{
    // Returns the first menu among the objects the action is added to; an item listed only in a
    // menu bar or tool bar has no such holder and yields null.
    for (QObject *holder : item->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(holder))
            return menu;
    return nullptr;
}

// The item a menu hangs from in a menu or a menu bar; null for a pop-up menu.
QAction *ParentItemOf(const QMenu *menu)
{
    // A menu's own menuAction counts as its parent item only when that action is itself added to a
    // menu or menu bar; a menu shown on its own as a pop-up has none.
    QAction *item = menu->menuAction();
    for (QObject *holder : item->associatedObjects())
        if (qobject_cast<QMenu *>(holder) || qobject_cast<QMenuBar *>(holder))
            return item;
    return nullptr;
}

// The tool buttons of a tool bar in order: one per action that has a widget.
QList<QToolButton *> ToolButtonsOf(QToolBar *bar)
{
    QList<QToolButton *> buttons;
    // Separators and actions shown by a custom widget have no QToolButton and are skipped, so the
    // list can be shorter than actions().
    for (QAction *action : bar->actions())
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            buttons.append(button);
    return buttons;
}

} // namespace

// Visibility and enabled state always move together; a null action is ignored.
void TOyGenelCmp::ActionVsbEnb(QAction *Act, bool Value)
{
    if (!Act)
        return;
    Act->setVisible(Value);
    Act->setEnabled(Value);
}

QAction *TOyGenelCmp::AddMenuItem(QMenu *AMenuItem, const QString &ACaption, int AImageIndex)
{
    if (!AMenuItem)
        return nullptr;
    // The menu is the action's QObject parent, so the menu owns and deletes it.
    auto *item = new QAction(ACaption, AMenuItem);
    platform::SetActionImageIndex(item, AImageIndex);
    AMenuItem->addAction(item);
    return item;
}

// Answers 1 as soon as a visible, non-separator child is found before AItem, else 0; an item
// captioned "-" counts as a separator. If AItem is not in the menu, every child is checked.
int TOyGenelCmp::MenuItemChildVisibleCount(QMenu *AMenuItems, QAction *AItem)
{
    if (!AMenuItems)
        return 0;
    for (QAction *child : AMenuItems->actions()) {
        if (child == AItem)
            break;
        if (child->isVisible() && !child->isSeparator() && child->text() != u"-")
            return 1;
    }
    return 0;
}

bool TOyGenelCmp::MenuItemParentKontrol(QAction *MenuItem)
{
    // Climbs from the item to the menu holding it, then to that menu's parent item, and fails at
    // the first hidden item on the way. The climb stops at a menu bar or a pop-up, since neither
    // yields a parent item.
    for (QAction *item = MenuItem; item;) {
        if (!item->isVisible())
            return false;
        QMenu *menu = MenuOf(item);
        item = menu ? ParentItemOf(menu) : nullptr;
    }
    return MenuItem != nullptr;
}

void TOyGenelCmp::MenuTreeViewAktar(QMenuBar *Menu, QTreeWidget *TreeView, int ImageIndex, int StateIndex)
{
    if (!TreeView)
        return;
    // The tree is cleared even when no menu is given.
    TreeView->clear();
    if (!Menu)
        return;
    for (QAction *item : Menu->actions()) {
        // Only visible top-level menu-bar items tagged 2 become nodes; '&' mnemonic markers are
        // stripped from their captions.
        if (platform::Tag(item) != 2 || !item->isVisible())
            continue;
        auto *node = new QTreeWidgetItem(TreeView, QStringList{QString(item->text()).remove(u'&')});
        node->setData(0, TreeImageIndexRole, ImageIndex);
        node->setData(0, TreeSelectedIndexRole, StateIndex);
    }
    if (TreeView->topLevelItemCount() > 0)
        TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

int TOyGenelCmp::ImageListCopy(TImageList *SourceImageList, TImageList *DestImageList, int AImageIndex)
{
    if (!SourceImageList || !DestImageList)
        return -1;
    // With a single index the new image's index in the destination is returned. With -1 the whole
    // list is copied and -1 comes back, as it does for a bad index or a null list.
    if (AImageIndex != -1) {
        if (AImageIndex < 0 || AImageIndex >= SourceImageList->Count())
            return -1;
        return DestImageList->Add(SourceImageList->Image(AImageIndex));
    }
    for (int i = 0; i < SourceImageList->Count(); ++i)
        DestImageList->Add(SourceImageList->Image(i));
    return -1;
}

QObject *TOyGenelCmp::PopupMenuToPopupComponent(QMenu *APopupMenu)
{
    if (!APopupMenu)
        return nullptr;
    QObject *component = platform::PopupComponent(APopupMenu);
    // When the pop-up came from a tool bar, the button under the pop-up point is sought. The point
    // is mapped into tool bar coordinates and matched by the button's left x.
    auto *bar = qobject_cast<QToolBar *>(component);
    if (!bar)
        return component;
    const QList<QToolButton *> buttons = ToolButtonsOf(bar);
    if (buttons.isEmpty())
        return nullptr;
    const QPoint at = bar->mapFromGlobal(platform::PopupPoint(APopupMenu));
    for (QToolButton *button : buttons)
        if (button->isVisible() && button->x() == at.x())
            return button;
    // No visible button starts at that x, so the last button is taken.
    return buttons.last();
}

void TOyGenelCmp::ShowPopupMenu(QMenu *aPopup, QWidget *aControl)
{
    if (!aPopup || !aControl)
        return;
    // The menu opens at the control's top-right corner, one pixel past its right edge.
    platform::PopupFor(aPopup, aControl, aControl->mapToGlobal(QPoint(aControl->width() + 1, 0)));
}

int TOyGenelCmp::FontCanvasWidthCalc(const QString &AText, const QFont &AFont)
{
    return QFontMetrics(AFont).horizontalAdvance(AText);
}

QString TOyGenelCmp::GetEllipsisString(const QFont &Font, const QString &Text, int Width)
{
    return platform::GetEllipsisString(Font, Text, Width);
}

void TOyGenelCmp::SetToolBarWidth(QToolBar *aToolBar)
{
    // Icon-only tool bars are left alone, and so is a bar that already fits its parent's width
    // less a 10-pixel margin.
    if (!aToolBar || !aToolBar->parentWidget() || aToolBar->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    const int room = aToolBar->parentWidget()->width() - 10;
    if (aToolBar->sizeHint().width() <= room)
        return;
    QList<QAction *> captioned;
    for (QAction *action : aToolBar->actions()) {
        auto *button = qobject_cast<QToolButton *>(aToolBar->widgetForAction(action));
        // Plain and drop-down buttons; separators and checkable (check-style) ones keep theirs.
        if (button && action->isVisible() && !action->isSeparator() && !action->isCheckable() &&
            !action->text().trimmed().isEmpty())
            captioned.append(action);
    }
    if (captioned.isEmpty())
        return;
    // The room is shared equally. For example, a 300-pixel room and three captioned buttons give
    // 100 each: a caption 95 pixels wide (95 + 10 > 100) is cut a character at a time until it
    // plus ".." fits in 90. The shortened text stays on the action, so a later call starts from
    // it.
    const int perButton = room / int(captioned.size());
    const QFontMetrics metrics(aToolBar->font());
    for (QAction *action : captioned) {
        QString caption = action->text();
        if (metrics.horizontalAdvance(caption) + 10 <= perButton)
            continue;
        do {
            caption.chop(1);
            caption = caption.trimmed();
        } while (!caption.isEmpty() && metrics.horizontalAdvance(caption + QStringLiteral("..")) > perButton - 10);
        // A caption cut down to nothing still becomes "..".
        action->setText(caption + QStringLiteral(".."));
    }
}

QObject *TOyGenelCmp::ComponentParentBulClass(QObject *ActiveComp, const QMetaObject *CompClass)
{
    if (!ActiveComp || !CompClass)
        return nullptr;
    // A window is its own top, so it has no parent to find.
    if (auto *widget = qobject_cast<QWidget *>(ActiveComp); widget && widget->isWindow())
        return nullptr;
    for (QObject *parent = ActiveComp->parent(); parent; parent = parent->parent()) {
        // The window ancestor is itself tested before the search stops at it, so a matching window
        // is returned.
        const bool match = platform::IsInstanceOf(parent, CompClass);
        if (match)
            return parent;
        if (auto *widget = qobject_cast<QWidget *>(parent); widget && widget->isWindow())
            return nullptr;
    }
    return nullptr;
}

bool TOyGenelCmp::ComponentParentBulComp(QObject *ActiveComp, QObject *ParentComponent)
{
    if (!ActiveComp || !ParentComponent)
        return false;
    for (QObject *parent = ActiveComp->parent(); parent; parent = parent->parent()) {
        // As in the class search, the window ancestor can still match by identity before the walk
        // ends at it.
        if (parent == ParentComponent)
            return true;
        if (auto *widget = qobject_cast<QWidget *>(parent); widget && widget->isWindow())
            return false;
    }
    return false;
}

void TOyGenelCmp::TabSheetOnShow(QObject *Sender)
{
    auto *sheet = qobject_cast<QWidget *>(Sender);
    // Focus is given only to a page that is enabled, visible and accepts focus.
    if (sheet && sheet->isEnabled() && sheet->isVisible() && sheet->focusPolicy() != Qt::NoFocus)
        sheet->setFocus();
}

void TOyGenelCmp::PageControlChange(QObject *Sender, bool &AllowChange)
{
    // AllowChange is never touched, so the change always goes ahead; the newly current page gets
    // focus.
    Q_UNUSED(AllowChange)
    if (auto *pages = qobject_cast<QTabWidget *>(Sender); pages && pages->currentWidget())
        TabSheetOnShow(pages->currentWidget());
}

void TOyGenelCmp::PageControlHideAllTabs(QTabWidget *PageCnt, QWidget *ActiveTab)
{
    if (!PageCnt)
        return;
    for (int i = 0; i < PageCnt->count(); ++i)
        PageCnt->setTabVisible(i, false);
    // A page whose tab is hidden is hidden with it; the active one still shows its content.
    if (ActiveTab && PageCnt->indexOf(ActiveTab) >= 0) {
        PageCnt->setCurrentWidget(ActiveTab);
        ActiveTab->setVisible(true);
    }
}

// Each non-null panel only gets a repaint request; null entries are skipped.
void TOyGenelCmp::PanelBackground(const QList<QWidget *> &Panels)
{
    for (QWidget *panel : Panels)
        if (panel)
            panel->update();
}

int TOyGenelCmp::ControlGetTopStart(QWidget *Control)
{
    if (!Control)
        return 0;
    int top = 0;
    // Sums the heights of direct children visible relative to Control whose "Align" property
    // equals alTop. A child without that property reads as 0.
    for (QWidget *child : Control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(Control) && child->property("Align").toInt() == alTop)
            top += child->height();
    return top;
}

void TOyGenelCmp::StatusBarRefresh(QStatusBar *StBar)
{
    if (!StBar)
        return;
    // The first panel is the bar's first label; the message area follows it.
    const QList<QWidget *> panels = StBar->findChildren<QWidget *>(Qt::FindChildrenRecursively);
    // Every descendant widget, not only the direct panels, is asked to repaint, then the bar
    // itself.
    for (QWidget *panel : panels)
        panel->update();
    StBar->update();
}

void TOyGenelCmp::SBarProgressOlst(QProgressBar *OyPBar, QStatusBar *StBar, int Left, const QString &Statement)
{
    if (!OyPBar || !StBar)
        return;
    // The shown state is read before setParent, because reparenting hides the widget and the state
    // is restored at the end.
    const bool visible = !OyPBar->isHidden();
    OyPBar->hide();
    OyPBar->setParent(StBar);
    // A maximum of 0, with the minimum at 0, makes the bar a busy indicator with no percentage.
    OyPBar->setMaximum(0);
    // The bar fills the status bar from Left to its right edge, starting two pixels below the top.
    OyPBar->setGeometry(Left, 2, StBar->width() - Left, StBar->height() - 2);
    QPalette palette = OyPBar->palette();
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    OyPBar->setPalette(palette);
    OyPBar->setValue(0);
    OyPBar->setFormat(Statement);
    // The statement becomes the bar's text, which is shown only when the statement is not empty.
    OyPBar->setTextVisible(!Statement.isEmpty());
    OyPBar->setVisible(visible);
    StBar->update();
}
