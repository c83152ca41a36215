// The smart tab bar's search box over the main menu.

#include "OySmartTabsU.h"

#include "ComboEdit.h"
#include "F_SmartTabsU.h"
#include "MainForm.h"
#include "OyGenelServices.h"
#include "OyPopupU.h"
#include "PopupFormU.h"
#include "SkinManager.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QSet>
#include <QTextStream>

namespace {

// Private event type for putting the search box's caret back after a key has been passed on to the
// result list; customEvent recognises it by this type.
constexpr QEvent::Type kCaretEvent = QEvent::Type(QEvent::User + 9217);

class CaretEvent : public QEvent
{
public:
    // Carries the caret position read from the box when the event is posted, so the box can be
    // restored to that position once the current key event has been handled.
    explicit CaretEvent(int position) : QEvent(kCaretEvent), m_position(position) {}
    int m_position;
};

// A command "has a click handler" when something besides the menus showing it (and
// its action group), which listen to every command they hold, receives its triggered
// signal.
class ActionReceivers : public QAction
{
public:
    // receivers() is protected, so the action is cast to this subclass to read it. Every menu or
    // menu bar showing the action, and its action group, counts as one built-in receiver. For
    // example, an action in one group and one menu has a baseline of 2 and counts as handled only
    // with 3 or more receivers.
    static bool HasHandler(const QAction *action)
    {
        int own = action->actionGroup() ? 1 : 0;
        for (const QObject *shown : action->associatedObjects())
            if (qobject_cast<const QMenu *>(shown) || qobject_cast<const QMenuBar *>(shown))
                ++own;
        return static_cast<const ActionReceivers *>(action)->receivers(SIGNAL(triggered(bool))) > own;
    }
};

// Folds text into the form used for matching. Without the services it falls back to plain upper
// case, so both the key and the entries are folded the same way either way.
QString Fold(const QString &text)
{
    IOyGenelServices *services = OyGenelServices();
    return services ? services->FUPEngText(text) : text.toUpper();
}

QString UserUpper(const QString &text)
{
    IOyGenelServices *services = OyGenelServices();
    return services ? services->OyUpperCaseText(text) : text.toUpper();
}

// Strips accelerator marks from a caption for display; the fallback removes every '&'.
QString CaptionText(const QString &caption)
{
    IOyGenelServices *services = OyGenelServices();
    return services ? services->AccellTemizle(caption) : QString(caption).remove(u'&');
}

// The first character of each word; "/", "-", "(" and ")" part words as blanks do.
QString Initials(QString caption)
{
    // For example, "Open/Save File" becomes "Open Save File", which gives "OSF" before
    // upper-casing.
    for (QChar &c : caption)
        if (c == u'/' || c == u'-' || c == u'(' || c == u')')
            c = u' ';
    QString initials;
    for (const QString &word : caption.split(u' ', Qt::SkipEmptyParts))
        initials += word.at(0);
    return UserUpper(initials);
}

// Text colours for the collapsed box and the fully open box.
const QColor kClosedColor(0xA6, 0xA6, 0xA6);
const QColor kOpenColor(0x00, 0x80, 0xFF);

void SetTextColor(QWidget *box, const QColor &color)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, color);
    box->setPalette(palette);
}

} // namespace

// Keeps the box 10 pixels from the right edge and centred vertically, with its height capped at
// the bar height minus 4. For example, a bar 30 high with a hint of 24 gives h = 24 and y = 3. The
// box shows only when searching is enabled and a menu is set.
void TOySmartTabs::PlaceSearchBox()
{
    if (!FAramaBtnEdit)
        return;
    const bool visible = FAramaVisible && FMainMenu;
    FAramaBtnEdit->setVisible(visible);
    const int w = FAramaBtnEdit->width();
    const int h = qMin(FAramaBtnEdit->sizeHint().height(), height() - 4);
    FAramaBtnEdit->setGeometry(width() - 10 - w, (height() - h) / 2, w, h);
}

void TOySmartTabs::SetOy_MainMenu(QMenuBar *Menu)
{
    // A different menu makes the cached entries stale, so the next search reads the new menu.
    if (Menu != FMainMenu)
        ForgetSearchEntries();
    FMainMenu = Menu;
    // A width of 0 keeps the box collapsed away when searching is off or there is no menu.
    FAramaBtnEdit->setFixedWidth(FAramaVisible && Menu ? kSearchClosedWidth : 0);
    PlaceSearchBox();
    Repaint();
}

void TOySmartTabs::SetOy_AramaVisible(bool v)
{
    FAramaVisible = v;
    // Re-applies the width and placement for the current menu with the new flag.
    SetOy_MainMenu(FMainMenu);
}

void TOySmartTabs::Loaded()
{
    // Runs once; everything the search needs (timer, result form, pop-up, filters) is created
    // here, so searching does nothing useful before this.
    if (FSearchLoaded)
        return;
    FSearchLoaded = true;
    QFont bold = FAramaBtnEdit->font();
    bold.setBold(true);
    FAramaBtnEdit->setFont(bold);
    SetTextColor(FAramaBtnEdit, kClosedColor);
    connect(FAramaBtnEdit, &QLineEdit::textEdited, this, &TOySmartTabs::SearchTextChanged);
    FAramaBtnEdit->installEventFilter(this);
    // A 1 ms interval makes each tick one animation step of the box width.
    FTimerAramaBar.setInterval(1);
    connect(&FTimerAramaBar, &QTimer::timeout, this, &TOySmartTabs::AramaBarTick);
    FResultForm = new TF_SmartTabsF(nullptr);
    FResultForm->FOySmartTabs = this;
    FResultForm->JvImageListBox1->installEventFilter(this);
    connect(FResultForm->JvImageListBox1, &QListWidget::itemDoubleClicked, this, [this] { ChooseSelectedResult(); });
    OyPopupArama = new TOyPopup(this);
    OyPopupArama->SetFocus = false;
    OyPopupArama->EscPopupClose = false;
    connect(qApp, &QApplication::focusChanged, this, &TOySmartTabs::FocusChanged);
    RefreshData();
    SetOy_MainMenu(FMainMenu);
}

void TOySmartTabs::RefreshData()
{
    IOyGenelServices *services = OyGenelServices();
    if (services) {
        const QString folder = services->KisayolDizini();
        QFile file(folder + QStringLiteral("MainMenu_Macro.ini"));
        // The macro list is replaced only when the folder is known and the file opens; otherwise
        // the previous list stays.
        if (!folder.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QStringList lines;
            QTextStream in(&file);
            in.setEncoding(QStringConverter::Utf8);
            while (!in.atEnd())
                lines << in.readLine();
            MainMenu_MacroList = lines;
            ForgetSearchEntries();
        }
    }
    if (FAramaBtnEdit) {
        // The placeholder is translated through the services when they exist.
        const QString word = services ? services->_(QStringLiteral("Arama")) : QStringLiteral("Arama");
        FAramaBtnEdit->setPlaceholderText(word + QStringLiteral("..."));
    }
}

void TOySmartTabs::SetMacroLines(const QStringList &Lines)
{
    MainMenu_MacroList = Lines;
    ForgetSearchEntries();
}

void TOySmartTabs::AramaDurumAyarla(bool Enable)
{
    // AramaDurum true means the box is closed or closing. Enable=true clears it so the next ticks
    // widen the box.
    if (Enable) {
        AramaDurum = false;
    } else {
        if (OyPopupArama && OyPopupArama->PopupForm())
            OyPopupArama->FormPopupClose();
        AramaDurum = true;
        // When closing while the box has focus, focus goes back to the focused widget of the
        // active MDI window.
        if (FAramaBtnEdit && FAramaBtnEdit->hasFocus()) {
            if (QMdiArea *area = oymdi::MdiClient())
                if (QMdiSubWindow *sub = area->activeSubWindow())
                    if (QWidget *focus = sub->focusWidget())
                        focus->setFocus();
        }
    }
    // The timer exists only after Loaded, so the animation starts only then.
    if (FSearchLoaded)
        FTimerAramaBar.start();
}

void TOySmartTabs::FocusChanged(QWidget *, QWidget *Now)
{
    if (!FResultForm || !Now || AramaDurum)
        return;
    // Focus moving anywhere other than the box or the result list collapses a fully open box.
    if (Now != FAramaBtnEdit && Now != FResultForm->JvImageListBox1
        && FAramaBtnEdit->width() >= kSearchOpenWidth) {
        AramaDurum = true;
        FTimerAramaBar.start();
    }
}

void TOySmartTabs::AramaBarTick()
{
    if (!isVisible() || !FResultForm || !FAramaBtnEdit->isVisible()) {
        FTimerAramaBar.stop();
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    // The tick checks focus again, because the focus change may have come before the box was fully
    // open.
    int w = FAramaBtnEdit->width();
    if (focus && focus != FAramaBtnEdit && focus != FResultForm->JvImageListBox1 && w >= kSearchOpenWidth)
        AramaDurum = true;
    // Stops once the width already matches the target state.
    if ((!AramaDurum && w >= kSearchOpenWidth) || (AramaDurum && w <= kSearchClosedWidth)) {
        FTimerAramaBar.stop();
        return;
    }
    // With a skin active, the width jumps straight to its target without animating.
    if (platform::SkinManager::Instance().Active()) {
        FAramaBtnEdit->setFixedWidth(AramaDurum ? kSearchClosedWidth : kSearchOpenWidth);
        PlaceSearchBox();
        Repaint();
        FTimerAramaBar.stop();
        return;
    }
    if (!AramaDurum)
        FAramaBtnEdit->clear();
    // Steps grow with width. For example, opening from 95 goes to 105 (+10), then 125 (+20). The
    // result is clamped between the closed and open widths.
    const int step = w <= 10 ? 5 : w <= 100 ? 10 : 20;
    w = AramaDurum ? w - step : w + step;
    FAramaBtnEdit->setFixedWidth(qBound(kSearchClosedWidth, w, kSearchOpenWidth));
    PlaceSearchBox();
    // Fully open: blue text, focus in the box, and the result panel sized to the box width.
    if (!AramaDurum && w >= kSearchOpenWidth) {
        SetTextColor(FAramaBtnEdit, kOpenColor);
        FAramaBtnEdit->setFocus();
        FResultForm->PanelPopupAramaSonuc->resize(FAramaBtnEdit->width(), 275);
        FTimerAramaBar.stop();
    } else if (AramaDurum && w <= kSearchClosedWidth) {
        FAramaBtnEdit->clear();
        RefreshData();
        if (OyPopupArama->PopupForm())
            OyPopupArama->FormPopupClose();
        SetTextColor(FAramaBtnEdit, kClosedColor);
        FAramaBtnEdit->setCursorPosition(0);
        FTimerAramaBar.stop();
    }
    Repaint();
}

void TOySmartTabs::ForgetSearchEntries()
{
    // Marks the cache stale without rebuilding; the rebuild waits for the next search.
    FSearchStale = true;
}

// Rebuilds the mutable cache inside a const method. Filters on previously watched menus are
// removed first; QPointer skips menus already destroyed. The services pointer is stored so that a
// change of services forces a rebuild.
void TOySmartTabs::BuildSearchEntries() const
{
    for (const QPointer<QWidget> &menu : std::as_const(FSearchWatched))
        if (menu)
            menu->removeEventFilter(const_cast<TOySmartTabs *>(this));
    FSearchWatched.clear();
    FSearchEntries.clear();
    IOyGenelServices *services = OyGenelServices();
    FSearchServices = services;
    FSearchStale = false;
    if (!FMainMenu)
        return;
    // name (upper case) → macro, the first line of a name winning as a scan would
    QHash<QString, QString> macros;
    // Walking the lines in reverse lets earlier lines overwrite later ones. For example,
    // "FILEOPEN=FO" followed by "fileopen=X" leaves "FO". Lines with no '=' or with '=' first are
    // ignored.
    for (auto it = MainMenu_MacroList.crbegin(); it != MainMenu_MacroList.crend(); ++it) {
        const int eq = it->indexOf(u'=');
        if (eq > 0)
            macros[it->left(eq).trimmed().toUpper()] = it->mid(eq + 1);
    }
    // Every menu read is filtered so that action changes mark the cache stale.
    const auto watch = [this](QWidget *menu) {
        menu->installEventFilter(const_cast<TOySmartTabs *>(this));
        FSearchWatched << menu;
    };
    watch(FMainMenu);
    // Depth-first, pre-order. Each submenu's entries record the index of the entry that opens it,
    // so a parent always comes before its children.
    std::function<void(const QList<QAction *> &, int)> visit = [&](const QList<QAction *> &items, int parent) {
        for (QAction *item : items) {
            if (item->isSeparator())
                continue;
            const QString caption = item->text();
            // plain is the caption with spaces and '&' removed, then folded, and is used for
            // substring matching.
            SearchEntry entry{item, parent, CaptionText(caption), Fold(QString(caption).remove(u' ').remove(u'&')),
                              QString()};
            if (services) {
                const QString macro = macros.value(item->objectName().toUpper());
                // A non-blank macro replaces the initials derived from the caption. Initials are
                // set only when the services exist.
                entry.initials = macro.trimmed().isEmpty() ? Fold(Initials(caption)) : Fold(macro);
            }
            FSearchEntries.push_back(std::move(entry));
            if (QMenu *sub = item->menu()) {
                watch(sub);
                visit(sub->actions(), int(FSearchEntries.size()) - 1);
            }
        }
    };
    visit(FMainMenu->actions(), -1);
}

QList<QAction *> TOySmartTabs::Search(const QString &Text) const
{
    QList<QAction *> found;
    // Maps matched entry indices back to their actions, in the same order.
    for (const int index : FoundEntries(Text))
        found << FSearchEntries[std::size_t(index)].command;
    return found;
}

QList<int> TOySmartTabs::FoundEntries(const QString &Text) const
{
    QList<int> found;
    // Blank text finds nothing and triggers no rebuild.
    if (!FMainMenu || Text.trimmed().isEmpty())
        return found;
    if (FSearchStale || FSearchServices != OyGenelServices())
        BuildSearchEntries();
    // Spaces are removed from the key as they are from plain, so "file open" matches "FileOpen".
    const QString key = Fold(QString(Text).remove(u' '));
    const bool services = FSearchServices != nullptr;
    QSet<const QAction *> listed;
    // Whether an entry and every parent up to the menu's root are enabled and visible.
    std::vector<char> shown(FSearchEntries.size());
    for (std::size_t i = 0; i < FSearchEntries.size(); ++i) {
        const SearchEntry &entry = FSearchEntries[i];
        QAction *item = entry.command;
        // Parents precede children, so one pass is enough: a disabled or hidden menu hides its
        // whole subtree.
        shown[i] = (entry.parent < 0 || shown[std::size_t(entry.parent)]) && item->isEnabled() && item->isVisible();
        if (!shown[i])
            continue;
        // Initials must match the whole key, while plain only has to contain it.
        const bool byInitials = services && entry.initials == key;
        if (!byInitials && !entry.plain.contains(key))
            continue;
        // Asking for receivers is the dear part: only for a command that matched.
        if (listed.contains(item) || !ActionReceivers::HasHandler(item))
            continue;
        listed.insert(item);
        // Prepending puts initials matches before substring matches, with the initials matches in
        // reverse menu order.
        if (byInitials)
            found.prepend(int(i));
        else
            found.append(int(i));
    }
    return found;
}

void TOySmartTabs::SearchTextChanged()
{
    // Typing is ignored while the box is closed, and blank text leaves the previous list in place.
    if (!FResultForm || !FMainMenu || AramaDurum)
        return;
    const QString text = FAramaBtnEdit->text();
    if (text.trimmed().isEmpty())
        return;
    const QList<int> found = FoundEntries(text);
    QListWidget *list = FResultForm->JvImageListBox1;
    // Updates are paused while the list is refilled to avoid repainting per item.
    list->setUpdatesEnabled(false);
    list->clear();
    for (const int index : found) {
        const SearchEntry &match = FSearchEntries[std::size_t(index)];
        QAction *command = match.command;
        auto *entry = new QListWidgetItem(command->icon(), match.caption);
        entry->setSizeHint(QSize(0, 40));
        // A QPointer is stored so an action deleted later reads back as null rather than dangling.
        entry->setData(TF_SmartTabsF::kCommandRole, QVariant::fromValue(QPointer<QAction>(command)));
        list->addItem(entry);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    list->setUpdatesEnabled(true);
    // The pop-up opens only once the box is fully wide; the animation's end handles a box still
    // opening.
    if (FAramaBtnEdit->width() >= kSearchOpenWidth)
        ShowResults();
}

bool TOySmartTabs::ResultsVisible() const
{
    return OyPopupArama && OyPopupArama->PopupForm() && OyPopupArama->PopupForm()->isVisible();
}

void TOySmartTabs::ShowResults()
{
    QListWidget *list = FResultForm->JvImageListBox1;
    // With nothing to show, any open pop-up is closed instead.
    if (list->count() == 0 || FAramaBtnEdit->text().trimmed().isEmpty()) {
        if (OyPopupArama->PopupForm())
            OyPopupArama->FormPopupClose();
        return;
    }
    if (!ResultsVisible()) {
        // The pop-up is shown under the box, panel width equal to the box and 275 high.
        OyPopupArama->NotClosePopup = true;
        FResultForm->PanelPopupAramaSonuc->resize(FAramaBtnEdit->width(), 275);
        OyPopupArama->ShowPopup(FResultForm->PanelPopupAramaSonuc, FAramaBtnEdit, alBottom);
    }
    // Focus is returned to the box so typing continues while the list is showing.
    if (!AramaDurum) {
        FAramaBtnEdit->window()->activateWindow();
        FAramaBtnEdit->setFocus();
        FAramaBtnEdit->end(false);
    }
}

bool TOySmartTabs::ChooseSelectedResult()
{
    if (!FResultForm)
        return false;
    QListWidget *list = FResultForm->JvImageListBox1;
    // Resolves the current row to its stored action; a row with no action (or -1) does nothing.
    QAction *command = FResultForm->CommandAt(list->currentRow());
    if (!command)
        return false;
    FResultForm->PostRun(command);
    // Running a command also collapses the box.
    AramaDurumAyarla(false);
    return true;
}

bool TOySmartTabs::eventFilter(QObject *watched, QEvent *event)
{
    // A command added, removed or changed (caption, enabled, visible, sub-menu) in a menu
    // the search reads: its entries are read again at the next search.
    const QEvent::Type type = event->type();
    // Only the first change after a rebuild needs handling, so later ones are skipped while the
    // cache is already stale.
    if ((type == QEvent::ActionAdded || type == QEvent::ActionRemoved || type == QEvent::ActionChanged)
        && !FSearchStale && (qobject_cast<QMenu *>(watched) || qobject_cast<QMenuBar *>(watched)))
        ForgetSearchEntries();
    if (!FResultForm)
        return QWidget::eventFilter(watched, event);
    QListWidget *list = FResultForm->JvImageListBox1;
    if (watched == FAramaBtnEdit) {
        switch (event->type()) {
        // Entering the box by click or Tab opens it.
        case QEvent::FocusIn:
            // The window coming back (a pop-up closed) is no entering of the box.
            if (AramaDurum && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason
                && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                AramaDurumAyarla(true);
            break;
        case QEvent::MouseButtonPress:
            if (AramaDurum)
                AramaDurumAyarla(true);
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool hasResults = ResultsVisible() && list->count() > 0;
            // Escape collapses an open box; on a closed box it only closes the pop-up. Either way
            // the key is consumed.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                if (!AramaDurum)
                    AramaDurumAyarla(false);
                else if (OyPopupArama->PopupForm())
                    OyPopupArama->FormPopupClose();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Without visible results, Enter selects the text instead.
                if (hasResults)
                    ChooseSelectedResult();
                else
                    FAramaBtnEdit->selectAll();
                return true;
            }
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            const bool moves = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
                || key->key() == Qt::Key_PageDown || (ctrl && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End));
            if (moves && hasResults) {
                // The selection moves while the typing and the caret stay in the box.
                QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
                QCoreApplication::sendEvent(list, &copy);
                QCoreApplication::postEvent(this, new CaretEvent(FAramaBtnEdit->cursorPosition()));
                return true;
            }
            const QString typed = key->text();
            // Printable keys without Ctrl or Alt are inserted upper-cased; insert emits
            // textEdited, which runs the search.
            if (!typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // The insertion is an edit: textEdited runs the search, once.
                FAramaBtnEdit->insert(UserUpper(typed));
                return true;
            }
            break;
        }
        default:
            break;
        }
    } else if (watched == list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter inside the list runs the selected command when a row is current.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && list->currentRow() >= 0) {
            ChooseSelectedResult();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TOySmartTabs::customEvent(QEvent *event)
{
    // Applies the caret position captured when navigation keys were passed to the list.
    if (event->type() == kCaretEvent) {
        if (FAramaBtnEdit)
            FAramaBtnEdit->setCursorPosition(static_cast<CaretEvent *>(event)->m_position);
        return;
    }
    QWidget::customEvent(event);
}
