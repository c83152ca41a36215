/*
 * Keeps one tab per open MDI form. Each added form gets a TFormEventControl hook, which creates
 * its tab and keeps the title current. The hook also selects the tab when the form activates and
 * removes it when the form closes or the hook is destroyed. Tabs hold their form as a QPointer in
 * the tab data, so a destroyed form simply reads as null. Selecting a tab, its close button or a
 * middle click post requests to the form through oymdi, and NotTabActiveChange stops tab changes
 * made for a form from being posted back to it. After Loaded, the strip also filters the
 * application's key events and runs shortcuts of FMainMenu when that menu is not part of the main
 * form.
 */
#include "OyChromeTabsU.h"

#include "MainForm.h"
#include "OYFormHeader.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

// ---------------------------------------------------------------- the per-form hook

TOyChromeTabs::TFormEventControl::TFormEventControl(QWidget *form, TOyChromeTabs *strip)
    : TFormWatch(form), FOyFormHeader(oymdi::FormHeader(form)), FOyChromeTabs(strip)
{
    // setCurrentIndex emits currentChanged, and with NotTabActiveChange off that posts an
    // activation of the new form.
    const int index = strip->AddObject(oymdi::FormTitle(form), form);
    strip->setCurrentIndex(index);
}

TOyChromeTabs::TFormEventControl::~TFormEventControl()
{
    if (FOyChromeTabs)
        FOyChromeTabs->DeleteTab(Form());
}

void TOyChromeTabs::TFormEventControl::FormActivated()
{
    if (!FOyChromeTabs)
        return;
    // Raised so that selecting the tab of a form that has just activated does not post a second
    // activation.
    FOyChromeTabs->NotTabActiveChange = true;
    FOyChromeTabs->ActiveTabObj(Form());
    FOyChromeTabs->NotTabActiveChange = false;
}

void TOyChromeTabs::TFormEventControl::FormShown() { RefreshTitle(); }
void TOyChromeTabs::TFormEventControl::TitleChanged() { RefreshTitle(); }

void TOyChromeTabs::TFormEventControl::FormClosed()
{
    // Hidden or freed alike: the strip lists open forms only.
    if (FOyChromeTabs)
        FOyChromeTabs->DeleteTab(Form());
}

void TOyChromeTabs::TFormEventControl::RefreshTitle()
{
    if (FOyChromeTabs)
        FOyChromeTabs->ReplaceTitle(oymdi::FormTitle(Form()), Form());
}

// ---------------------------------------------------------------- the strip

TOyChromeTabs::TOyChromeTabs(QWidget *parent)
    : QTabBar(parent)
{
    setTabsClosable(true);
    setMovable(true);
    setUsesScrollButtons(true);
    setExpanding(false);
    setElideMode(Qt::ElideRight);
    // mousePressEvent only calls FOnMouseDown, so replacing this handler replaces middle-click
    // closing.
    FOnMouseDown = [this](QObject *, QMouseEvent *event) { MiddleClick(event); };
    connect(this, &QTabBar::currentChanged, this, &TOyChromeTabs::DoOnActiveTabChanged);
    connect(this, &QTabBar::tabCloseRequested, this, &TOyChromeTabs::DoOnButtonCloseTabClick);
    // A click on the current tab (its form minimised or behind another) brings it too.
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        // currentChanged does not fire when the current tab is clicked again, so the activation is
        // run here.
        if (index >= 0 && index == currentIndex())
            DoOnActiveTabChanged(index);
    });
}

TOyChromeTabs::~TOyChromeTabs()
{
    // Only removes the filter if Loaded installed it.
    if (FOnLoaded)
        qApp->removeEventFilter(this);
}

void TOyChromeTabs::Loaded()
{
    if (FOnLoaded)
        return;
    // When the lower-cased program file name contains kInternalToolWord, nothing is set up and
    // FOnLoaded stays false, so every later call checks again.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();
    if (program.contains(QLatin1String(kInternalToolWord)))
        return;
    setCursor(Qt::PointingHandCursor);
    while (count() > 0)
        removeTab(0);
    qApp->installEventFilter(this);
    FOnLoaded = true;
}

QSize TOyChromeTabs::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    // Applied to both hints, so neither the layout nor elision makes a tab narrower than
    // kMinTabWidth.
    size.setWidth(qMax(size.width(), kMinTabWidth));
    return size;
}

QSize TOyChromeTabs::minimumTabSizeHint(int index) const
{
    QSize size = QTabBar::minimumTabSizeHint(index);
    size.setWidth(qMax(size.width(), kMinTabWidth));
    return size;
}

void TOyChromeTabs::AddForm(QWidget *Form)
{
    // A form that already has a tab is ignored, so each form gets at most one hook.
    if (Form && FindTab(Form) < 0)
        new TFormEventControl(Form, this);
}

int TOyChromeTabs::AddObject(const QString &Caption, QObject *Object)
{
    const int index = addTab(Caption);
    setTabData(index, QVariant::fromValue(QPointer<QObject>(Object)));
    return index;
}

QObject *TOyChromeTabs::TabObject(int Index) const
{
    // An index out of range gives an invalid variant and so nullptr, as does a destroyed object.
    return tabData(Index).value<QPointer<QObject>>().data();
}

int TOyChromeTabs::FindTab(const QObject *Object) const
{
    if (!Object)
        return -1;
    for (int i = 0; i < count(); ++i)
        if (tabData(i).value<QPointer<QObject>>().data() == Object)
            return i;
    return -1;
}

bool TOyChromeTabs::ReplaceTitle(const QString &Caption, QObject *Object)
{
    const int index = FindTab(Object);
    if (index < 0)
        return false;
    setTabText(index, Caption);
    return true;
}

bool TOyChromeTabs::ActiveTabObj(QObject *Object)
{
    const int index = FindTab(Object);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

bool TOyChromeTabs::DeleteTab(const QObject *Object)
{
    const int index = FindTab(Object);
    if (index < 0)
        return false;
    // Removing a tab changes the current one; that must not bring another form forward
    // while the MDI client picks its own next window.
    const bool was = NotTabActiveChange;
    NotTabActiveChange = true;
    removeTab(index);
    NotTabActiveChange = was;
    return true;
}

void TOyChromeTabs::DoOnActiveTabChanged(int Index)
{
    if (NotTabActiveChange || Index < 0)
        return;
    // Only widgets are activated, and the activation is posted rather than done here.
    if (auto *form = qobject_cast<QWidget *>(TabObject(Index)))
        oymdi::PostActivate(form);
}

void TOyChromeTabs::DoOnButtonCloseTabClick(int Index)
{
    // The form's hook removes the tab once the form has closed.
    if (auto *form = qobject_cast<QWidget *>(TabObject(Index)))
        oymdi::PostClose(form);
}

void TOyChromeTabs::MiddleClick(QMouseEvent *Event)
{
    // Requires the middle button alone, with no other button held and no modifier; outside any
    // tab, tabAt gives -1 and TabObject gives nullptr.
    if (Event->buttons() != Qt::MiddleButton || Event->modifiers() != Qt::NoModifier)
        return;
    const int index = tabAt(Event->position().toPoint());
    if (auto *form = qobject_cast<QWidget *>(TabObject(index)))
        oymdi::PostClose(form);
}

void TOyChromeTabs::mousePressEvent(QMouseEvent *event)
{
    if (FOnMouseDown)
        FOnMouseDown(this, event);
    // The handler runs before the base class, which still handles the press for selecting and
    // dragging.
    QTabBar::mousePressEvent(event);
}

namespace {

QAction *FindInMenu(const QList<QAction *> &items, const QKeySequence &key)
{
    // Searches depth-first in menu order and returns the first enabled, visible action with the
    // key; a submenu is searched even when its own action is disabled.
    for (QAction *item : items) {
        if (item->isSeparator())
            continue;
        if (item->shortcuts().contains(key) && item->isEnabled() && item->isVisible())
            return item;
        if (QMenu *sub = item->menu())
            if (QAction *found = FindInMenu(sub->actions(), key))
                return found;
    }
    return nullptr;
}

} // namespace

QAction *TOyChromeTabs::FindShortcut(const QKeySequence &Key) const
{
    return FMainMenu ? FindInMenu(FMainMenu->actions(), Key) : nullptr;
}

bool TOyChromeTabs::RunShortcut(QKeyEvent *Event)
{
    // Shortcuts are left alone while a modal widget is open.
    if (!FMainMenu || QApplication::activeModalWidget())
        return false;
    QWidget *main = platform::MainForm();
    if (main && (main == FMainMenu || main->isAncestorOf(FMainMenu)))
        return false;
    const int key = Event->key();
    // A press of only a modifier key is never a shortcut.
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
        || key == Qt::Key_Meta)
        return false;
    // KeypadModifier is dropped so that keypad keys match ordinary shortcuts, for example Ctrl
    // with keypad Plus matches Ctrl++.
    const QKeySequence sequence(QKeyCombination(Event->modifiers() & ~Qt::KeypadModifier, Qt::Key(key)));
    QAction *item = FindShortcut(sequence);
    if (!item)
        return false;
    // A command without a handler still takes the key.
    item->trigger();
    return true;
}

bool TOyChromeTabs::eventFilter(QObject *watched, QEvent *event)
{
    // Events for objects that are not widgets pass straight to the base class.
    if (!watched->isWidgetType())
        return QTabBar::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Key and modifiers are packed into one int so that the KeyPress following a handled
        // ShortcutOverride can be recognised.
        const int combined = key->key() | int(key->modifiers());
        // Further override events for the same combination are swallowed while FHandledKey is set.
        if (combined == FHandledKey)
            return true;
        if (RunShortcut(key)) {
            // The key press that follows belongs to the command just run.
            FHandledKey = combined;
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int combined = key->key() | int(key->modifiers());
        // The KeyPress after a handled override is eaten and the mark cleared; any other press
        // clears the mark and tries the shortcut itself, covering keys that got no override event.
        if (FHandledKey != 0 && combined == FHandledKey) {
            FHandledKey = 0;
            return true;
        }
        FHandledKey = 0;
        if (RunShortcut(key))
            return true;
    }
    return QTabBar::eventFilter(watched, event);
}
