// Form display of the general-services component: FormGoster and the small form
// services around it (finding, closing and placing forms, the panel pop-up and the log
// of form-opening times).

#include "OyGenelU.h"

#include "Abort.h"
#include "ActionList.h"
#include "CustomContextMenuU.h"
#include "FormClass.h"
#include "FormMessages.h"
#include "FormStorage.h"
#include "ImageList.h"
#include "K_PanelPopupFormU.h"
#include "MainForm.h"
#include "OYFormHeader.h"
#include "OyChromeTabsU.h"
#include "OyDebugViewerLib.h"
#include "OyFormBaseU.h"
#include "OyGridColumns.h"
#include "OyAdminUserU.h"
#include "OyJvTabMenu.h"
#include "OyMdiForms.h"
#include "OySmartTabsU.h"
#include "OyTempData.h"
#include "ShortCuts.h"
#include "SkinManager.h"
#include "TsDBNavigator.h"
#include "TsPanel.h"
#include "sComboBox.h"
#include "sDBDateEdit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <chrono>

namespace {

// The name FormGoster looks up through oymdi::FormHeader; only the constant is declared here.
const QString kFormHeaderName = QStringLiteral("OyFormHeader1");
// The filter-options button is created under this name, and the Ctrl+G action finds it again by
// the same name.
const QString kFilterButtonName = QStringLiteral("Button_FiltreKaydet");

// Milliseconds of a clock that never goes back (the log's "tick count").
qint64 MonotonicTicks()
{
    using namespace std::chrono;
    // Milliseconds of the steady clock. Only differences between readings mean anything, as in
    // DIFF_TIME.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The page of a tab widget a widget is, with its tab widget; null when it is none.
QTabWidget *TabWidgetOfPage(QWidget *page)
{
    // A QTabWidget keeps its pages in an inner stacked widget, so a page's grandparent is the tab
    // widget. indexOf confirms the widget is one of its pages.
    QWidget *stack = page ? page->parentWidget() : nullptr;
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

// The menu of the criteria pop-up: a menu itself, an object answering PopupMenu(), or
// the first menu it holds.
QMenu *MenuOfPopup(QObject *popup)
{
    // A null pop-up has no menu.
    if (!popup)
        return nullptr;
    if (auto *menu = qobject_cast<QMenu *>(popup))
        return menu;
    QMenu *menu = nullptr;
    // The method's presence is checked before the call, and a null result falls through to the
    // next lookup.
    if (popup->metaObject()->indexOfMethod("PopupMenu()") >= 0 &&
        QMetaObject::invokeMethod(popup, "PopupMenu", Qt::DirectConnection, Q_RETURN_ARG(QMenu *, menu)) && menu)
        return menu;
    // Next tries a property holding the menu, and last the first QMenu among the pop-up's
    // children.
    if (auto *held = popup->property("PopupMenu").value<QMenu *>())
        return held;
    return popup->findChild<QMenu *>();
}

// Keeps a child at its distance from the right edge of its parent.
class RightAnchor : public QObject
{
public:
    // m_right is the parent's width minus the child's right(). Example: a parent 600 wide and a
    // child at 400, 180 wide give right() 579 and m_right 21. The anchor is owned by the child and
    // filters the parent.
    RightAnchor(QWidget *child, QWidget *parent)
        : QObject(child), m_child(child), m_right(parent->width() - child->geometry().right())
    {
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the child's parent's resizes move it. Continuing the example, a parent 800 wide
        // gives x = 800 - 21 - 180 + 1 = 600.
        if (event->type() == QEvent::Resize && watched == m_child->parentWidget()) {
            auto *parent = static_cast<QWidget *>(watched);
            m_child->move(parent->width() - m_right - m_child->width() + 1, m_child->y());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_child;
    int m_right;
};

// Ctrl+Tab inside a form with tab pages: the key reaches the form's shortcut step before
// the focused control, as the form's own short-cut handler did.
class FormShortCutFilter : public QObject
{
public:
    // The filter is installed on the whole application and owned by the form, so it goes when the
    // form does.
    FormShortCutFilter(QWidget *form, TOyGenelCmp *owner) : QObject(form), m_form(form), m_owner(owner)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Non-key events, and every event once the owner is gone, pass through untouched.
        if (event->type() != QEvent::KeyPress || !m_owner)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only keys sent to the form or to one of its descendants are offered to FormShortCut.
        if (!widget || (widget != m_form && !m_form->isAncestorOf(widget)))
            return false;
        bool handled = false;
        m_owner->FormShortCut(static_cast<QKeyEvent *>(event), handled);
        // A handled key is swallowed and never reaches the focused control.
        return handled;
    }

private:
    QWidget *m_form;
    QPointer<TOyGenelCmp> m_owner;
};

// What the walk over a new form's components found for the steps after it.
struct PreparedForm
{
    // Set once the walk meets any QTabWidget; FormGoster then installs the Ctrl+Tab filter.
    bool HasPageControl = false;
    QPointer<platform::TActionList> ActionKS;
    QPointer<QStatusBar> StatusBar;
    QPointer<platform::TJvFormStorage> FormStorage;
    QPointer<platform::TJvAppIniFileStorage> IniFileStorage;
    // Four slots in the order of kNavigatorButtonNames; each slot keeps the first button found
    // with that name.
    QList<QPointer<QToolButton>> NavigatorButtons{nullptr, nullptr, nullptr, nullptr};
};

const QStringList kNavigatorButtonNames{QStringLiteral("BtnFirst"), QStringLiteral("BtnPrior"),
                                        QStringLiteral("BtnNext"), QStringLiteral("BtnLast")};

} // namespace

QString TOyGenelCmp::TabSheetAccelerator(const QString &Caption, QStringList &Used)
{
    // Takes the first character that is neither in the excluded set nor already used (ignoring
    // case). The last character is taken even when it is used. Example: "Genel" gives "&Genel" and
    // records "G"; "Gider" then gives "G&ider".
    static const QString excluded = QStringLiteral(" AaÇĞÖÜİŞçğöüış");
    int chosen = -1;
    for (int i = 0; i < Caption.size(); ++i) {
        const QChar c = Caption.at(i);
        if (excluded.contains(c))
            continue;
        const bool last = i == Caption.size() - 1;
        if (!last && Used.contains(QString(c), Qt::CaseInsensitive))
            continue;
        chosen = i;
        break;
    }
    QString result = Caption;
    // With no usable character, "&" goes at the end: "a" gives "a&" and an empty caption gives
    // "&".
    if (chosen < 0) {
        result += u'&';
        return result;
    }
    result.insert(chosen, u'&');
    // A one-character caption is marked but not recorded as used.
    if (Caption.size() > 1)
        Used.append(QString(Caption.at(chosen)));
    return result;
}

namespace {

// The walk over a new form's components, in index order with frames entered.
void PrepareComponents(TOyGenelCmp &genel, QWidget *Form, bool Performans_KSY, bool Performans_VKEND,
                       bool HasFormOwner, QStringList &UsedAccelerators, PreparedForm &found)
{
    // A list form is one whose object name starts with "f_", ignoring case.
    const bool listForm = Form->objectName().startsWith(QStringLiteral("f_"), Qt::CaseInsensitive);
    const bool skinActive = platform::SkinManager::Instance().Active();
    const bool turkish = genel.TurkceAraYuz();

    // Each component takes at most one branch of the else-if chain below. The steps after the
    // chain (collate, toolbar width, panel bevel and the trigger) apply to every component.
    for (QObject *component : platform::ComponentsInOrderWithFrames(Form)) {
        auto *widget = qobject_cast<QWidget *>(component);
        if (qobject_cast<QTabWidget *>(component))
            found.HasPageControl = true;
        if (auto *list = qobject_cast<platform::TActionList *>(component)) {
            // Every ActionKS and ActionDS list has its shortcuts imported, but only the first
            // ActionKS is kept for the Ctrl+G action.
            if (list->objectName() == u"ActionKS") {
                if (!found.ActionKS)
                    found.ActionKS = list;
                genel.KisayolAktarForm(list);
            } else if (list->objectName() == u"ActionDS") {
                genel.KisayolAktarNavigator(list);
            }
        }

        if (auto *navigator = qobject_cast<TsDBNavigator *>(component)) {
            genel.NavigatorResimAktar(navigator);
        } else if (auto *button = qobject_cast<QToolButton *>(component)) {
            const int k = kNavigatorButtonNames.indexOf(button->objectName());
            if (k >= 0 && !found.NavigatorButtons[k])
                found.NavigatorButtons[k] = button;
        } else if (auto *action = qobject_cast<QAction *>(component)) {
            // The record-count action is hidden and disabled when Performans_KSY is set.
            if (action->objectName() == u"KAYIT_SAYISI") {
                action->setVisible(!Performans_KSY);
                action->setEnabled(!Performans_KSY);
            }
        } else if (auto *grid = dynamic_cast<IOyDataGrid *>(component)) {
            grid->SetKeyVK_END(Performans_VKEND);
            grid->SetUseXPThemes(false);
            grid->SetBooleanEditor(false);
            grid->SetTitleButtonAllowMove(true);
            grid->SetOyGenel1(&genel);
            // Grids of forms made with an owner run RaporGridSakla.
            if (HasFormOwner)
                grid->RaporGridSakla();
            if (listForm)
                grid->SetOy_ExportGraphics(true);
        } else if (auto *tabs = qobject_cast<QTabWidget *>(component)) {
            // The pages in their order (the page shown is raised to the end of the
            // children, so the object tree does not keep it).
            for (int index = 0; index < tabs->count(); ++index)
                tabs->setTabText(index, TOyGenelCmp::TabSheetAccelerator(tabs->tabText(index), UsedAccelerators));
            // The dynamic property stops a second walk over the same tabs from connecting the
            // handler twice.
            if (!tabs->property("OyPageShowHooked").toBool()) {
                tabs->setProperty("OyPageShowHooked", true);
                QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [tabs](int) {
                    bool allow = true;
                    TOyGenelCmp::PageControlChange(tabs, allow);
                });
            }
        } else if (auto *bar = qobject_cast<QStatusBar *>(component)) {
            if (!found.StatusBar)
                found.StatusBar = bar;
        } else if (auto *combo = qobject_cast<TsComboBox *>(component)) {
            // Only combos that have no drop-down handler yet are given one.
            if (!combo->OnDropDown())
                combo->SetOnDropDown([](QObject *Sender) { TOyGenelCmp::ComboDropDown(Sender); });
        } else if (auto *filterEdit = qobject_cast<TOyFiltreEdit *>(component)) {
            filterEdit->DatabaseType = qint16(genel.DatabaseType());
        } else if (auto *timeEdit = qobject_cast<TOyFiltreTimeEdit *>(component)) {
            timeEdit->DatabaseType = qint16(genel.DatabaseType());
        } else if (auto *dateEdit = qobject_cast<TOyFiltreDateEdit *>(component)) {
            dateEdit->DatabaseType = qint16(genel.DatabaseType());
            dateEdit->F_FieldType = genel.DBDateType;
        } else if (auto *storage = qobject_cast<platform::TJvFormStorage *>(component)) {
            if (!found.FormStorage)
                found.FormStorage = storage;
        } else if (auto *iniStorage = qobject_cast<platform::TJvAppIniFileStorage *>(component)) {
            if (!found.IniFileStorage)
                found.IniFileStorage = iniStorage;
        } else if (auto *panel = qobject_cast<TsPanel *>(component)) {
            // A panel with no border and no bevels takes the BARTITLE skin section.
            if (panel->BorderStyle() == bsNone && panel->BevelOuter() == bvNone && panel->BevelInner() == bvNone)
                panel->SetSkinSection(QStringLiteral("BARTITLE"));
        } else if (auto *dbDate = qobject_cast<TsDBDateEdit *>(component)) {
            dbDate->SetReadOnly(false);
        }

        if (widget && widget->metaObject()->indexOfProperty("F_Collate") >= 0)
            widget->setProperty("F_Collate", genel.DBCollate());
        if (auto *toolBar = qobject_cast<QToolBar *>(component); toolBar && !turkish)
            TOyGenelCmp::SetToolBarWidth(toolBar);
        // With the skin active, any panel without an outer bevel is raised, including one given
        // BARTITLE above.
        if (auto *panel = qobject_cast<TsPanel *>(component); panel && skinActive && panel->BevelOuter() == bvNone)
            panel->SetBevelOuter(bvRaised);
        // The trigger is called once per component, and always with the form rather than the
        // component.
        if (genel.AfterFormComponentCreateTrigger)
            genel.AfterFormComponentCreateTrigger(Form);
    }
}

// The record buttons of a card form take the 32-pixel navigator's pictures and hints.
void PrepareNavigatorButtons(TOyGenelCmp &genel, TsDBNavigator *navigator, const QList<QPointer<QToolButton>> &Buttons)
{
    // The four captions follow kNavigatorButtonNames' order and are translated through _.
    static const char *const captions[] = {"İlk Kayıt", "Önceki", "Sonraki", "Son Kayıt"};
    for (int k = 0; k < Buttons.size() && k < 4; ++k) {
        QToolButton *button = Buttons.at(k);
        if (!button)
            continue;
        QFont font = button->font();
        font.setBold(false);
        button->setFont(font);
        // A button wider than 84 pixels shows its text beside the icon; a narrower one shows the
        // icon only.
        button->setToolButtonStyle(button->width() > 84 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        if (navigator) {
            // Images are taken in a row from the navigator's first index. Example: a first index
            // of 10 gives image 12 for the Next button.
            const int image = navigator->FirstImageIndex() + k;
            platform::SetActionImageIndex(button->defaultAction(), image);
            button->setProperty("ImageIndex", image);
            // The icon is set only when the index lies within the image list.
            if (TImageList *images = navigator->Images(); images && image >= 0 && image < images->Count())
                button->setIcon(QIcon(images->Image(image)));
            if (k < navigator->Hints().size())
                button->setToolTip(navigator->Hints().at(k));
        }
        button->setText(genel._(QString::fromUtf8(captions[k])));
    }
}

// The list form's "Filtreleme Seçenekleri" drop-down on its status bar, opened by Ctrl+G.
void CreateFilterOptionsButton(TOyGenelCmp &genel, QWidget *Form, QStatusBar *StatusBar, QObject *OyExtPopup,
                               platform::TActionList *ActionKS)
{
    auto *button = new QToolButton(StatusBar);
    button->setObjectName(kFilterButtonName);
    QFont font = button->font();
    font.setBold(false);
    button->setFont(font);
    // 180 × 17, with 20 pixels to the status bar's right edge. Example: a bar 800 wide puts it at
    // x 600, and RightAnchor then keeps it 21 pixels from the edge.
    button->setGeometry(StatusBar->width() - 180 - 20, 3, 180, 17);
    button->setText(genel._(QStringLiteral("Filtreleme Seçenekleri")));
    button->setToolTip(button->text() + QStringLiteral(" (Ctrl+G)"));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMenu(MenuOfPopup(OyExtPopup));
    // InstantPopup opens the menu on a plain click.
    button->setPopupMode(QToolButton::InstantPopup);
    new RightAnchor(button, StatusBar);
    button->show();
    if (!ActionKS)
        return;
    // Without an ActionKS list the form gets no Ctrl+G shortcut, only the button.
    QAction *action = ActionKS->AddAction(QString());
    action->setShortcut(platform::TextToShortCut(QStringLiteral("Ctrl+G")));
    QPointer<platform::TActionList> list(ActionKS);
    QObject::connect(action, &QAction::triggered, action, [list, Form] {
        // The button is looked up by name each time the shortcut fires, first under the list's
        // owner and then among the form's children. A disabled button opens nothing.
        QObject *owner = list ? list->parent() : Form;
        auto *target = qobject_cast<QToolButton *>(platform::FindComponentInOrder(owner, kFilterButtonName));
        if (!target)
            target = Form->findChild<QToolButton *>(kFilterButtonName);
        // A click on the drop-down button opens its menu.
        if (target && target->isEnabled())
            target->showMenu();
    });
}

} // namespace

void TOyGenelCmp::PrepareFormComponents(QWidget *Form, bool Performans_VKEND, bool HasFormOwner)
{
    if (!Form)
        return;
    QStringList used;
    PreparedForm found;
    // Runs the walk with Performans_KSY false and a fresh accelerator list. The findings are
    // discarded, so no navigator pictures, filter button or storage are set up here.
    PrepareComponents(*this, Form, false, Performans_VKEND, HasFormOwner, used, found);
}

void TOyGenelCmp::FormGoster(const QMetaObject *FClass, QWidget *&Form, bool Showing, bool MultiCreate,
                             const TNuvatoFormYetkiKontrol &FormYetkiKontrol, const TFormNotifyEvent &AssignFormHeader,
                             QObject *OyTabMenu, bool Performans_KSY, bool Performans_VKEND, QObject *OyExtPopup,
                             qint16 MultiCreateDurumKodu, bool SinirsizMultiForm, QObject *FormOwner,
                             const TStepStateEvent &AStepState)
{
    // A null class is an error, thrown before any trace or lookup.
    if (!FClass)
        throw std::invalid_argument("FormGoster: no form class");
    const QString className = platform::FormClassName(FClass);
    DebugTrace(className + QStringLiteral(" FormGoster-Before"), QStringLiteral("FormGoster"));

    QMdiArea *area = oymdi::MdiClient();
    // The active child is taken before the new form exists; it is used to restore a maximised
    // child later.
    QPointer<QMdiSubWindow> activeChild = area && !area->subWindowList().isEmpty() ? area->activeSubWindow() : nullptr;
    // TabMenu is replaced only when a tab menu is given, so a null argument keeps the earlier one.
    if (OyTabMenu)
        TabMenu = OyTabMenu;
    // A refused permission returns at once: Form is unchanged, and ssCompleted is not reported.
    if (FormYetkiKontrol && !FormYetkiKontrol(FClass, MultiCreateDurumKodu))
        return;
    // Only with MultiCreate, a status code of 0 or more and no unlimited-form flag is Form
    // replaced by an open instance with that code. When none is open it becomes null.
    if (MultiCreate && !SinirsizMultiForm && MultiCreateDurumKodu >= 0)
        Form = FindFormClass(FClass, MultiCreateDurumKodu);

    // A new form is made when there is none, or when MultiCreate has code -1, which always asks
    // for another instance. Otherwise the existing Form is only activated.
    if (!Form || (MultiCreate && MultiCreateDurumKodu == -1)) {
        if (AStepState)
            AStepState(Form, ssBeforeCreate);
        // Stage 0 records the start tick for the creation-time log.
        if (AU_FormCreateTimeStep)
            FormAcilisZamaniYaz(FClass, 0, MonotonicTicks());

        QObject *made = platform::NewFormInstance(FClass, FormOwner);
        auto *form = qobject_cast<QWidget *>(made);
        // A class whose instance is not a widget has that instance deleted, and the call throws.
        if (!form) {
            delete made;
            throw std::invalid_argument("FormGoster: " + className.toStdString() + " is no form class");
        }
        // An owner frees the form; the form stays a window of its own.
        if (form->parentWidget())
            form->setWindowFlag(Qt::Window, true);
        Form = form;
        if (AStepState)
            AStepState(form, ssAfterCreate);

        if (FDBIsUnicode)
            FieldToUnicode(form, false);
        TCustomContextMenu::AddComponentContextMenu(form);
        // The status code is stored only on forms that publish the FormDurumKodu property.
        if (MultiCreateDurumKodu >= 0 && form->metaObject()->indexOfProperty("FormDurumKodu") >= 0)
            form->setProperty("FormDurumKodu", int(MultiCreateDurumKodu));
        if (TFileSearch *translator = FileSearch())
            translator->DilDosyasiYukle(form, true);

        QStringList usedAccelerators;
        TOYFormHeader *header = oymdi::FormHeader(form);
        if (header) {
            if (AssignFormHeader)
                AssignFormHeader(header);
            QPointer<TOyGenelCmp> self(this);
            // The header holds only a QPointer to this component, so a double click after it is
            // gone does nothing.
            header->SetOnDblClick([self](QObject *Sender) {
                if (self)
                    self->FormMinimizeMaximize(Sender);
            });
            if (MultiCreate && MultiCreateDurumKodu == -1) {
                // n counts the open forms of the same class plus one. Example: two already open
                // give " (3)" after the title.
                int n = 1;
                if (area)
                    for (QMdiSubWindow *sub : area->subWindowList())
                        if (sub->widget() && sub->widget() != form && sub->widget()->metaObject() == FClass)
                            ++n;
                header->SetTitle(header->Title() + QStringLiteral(" (%1)").arg(n));
            }
        }
        // The window title follows the header's title, or stays empty without a header.
        form->setWindowTitle(header && !header->Title().isEmpty() ? header->Title() : QString());

        // The tab-menu types are tried in order, and only for forms being shown outside
        // database-language work.
        if (Showing && TabMenu && !VeritabaniDilIslemi) {
            if (auto *smart = qobject_cast<TOySmartTabs *>(TabMenu.data()))
                smart->AddForm(form);
            else if (auto *chrome = qobject_cast<TOyChromeTabs *>(TabMenu.data()))
                chrome->AddForm(form);
            else if (auto *menu = qobject_cast<TOyJvTabMenu *>(TabMenu.data()))
                menu->MenuOlustur(form);
        }

        PreparedForm found;
        PrepareComponents(*this, form, Performans_KSY, Performans_VKEND, FormOwner != nullptr, usedAccelerators, found);
        // The card form's record buttons take the pictures and hints of the 32-pixel navigator.
        PrepareNavigatorButtons(*this, DBNavigator32(), found.NavigatorButtons);

        // The filter-options button goes only on list forms that have a status bar and are given a
        // pop-up. FOyFFormExtPopup keeps that pop-up.
        if (form->objectName().startsWith(QStringLiteral("f_"), Qt::CaseInsensitive) && found.StatusBar &&
            OyExtPopup) {
            CreateFilterOptionsButton(*this, form, found.StatusBar, OyExtPopup, found.ActionKS);
            FOyFFormExtPopup = OyExtPopup;
        }
        // An ini storage is made only when the form has a form storage and no ini storage of its
        // own.
        if (found.FormStorage && !found.IniFileStorage)
            CreateJvStorage(form, found.FormStorage);
        if (AStepState)
            AStepState(form, ssLoaded);

        platform::SendFormMessage(form, platform::FormPreparedMessage);

        if (Showing && area) {
            // A form keeps the maximise button unless its flags take it away.
            const Qt::WindowFlags flags = form->windowFlags();
            // Without CustomizeWindowHint the default flags include the maximise button, so only a
            // customised form without that hint counts as not maximisable.
            const bool maximizable = !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowMaximizeButtonHint);
            // A maximised active child is restored before a form that cannot be maximised is added
            // to the area.
            if (activeChild && !maximizable && activeChild->isMaximized())
                activeChild->showNormal();
            if (auto *baseForm = qobject_cast<TOyFormBaseF *>(form))
                baseForm->OyGenelB = this;
            // Only shown forms with an MDI area are added as sub-windows.
            if (QMdiSubWindow *sub = oymdi::AddMdiForm(form))
                sub->show();
        }
        platform::PostFormMessage(form, platform::FormShownMessage);
        // Stage 1 records the end tick and the elapsed time.
        if (AU_FormCreateTimeStep)
            FormAcilisZamaniYaz(FClass, 1, MonotonicTicks());
        // The Ctrl+Tab filter is installed only on forms that have a page control.
        if (found.HasPageControl)
            new FormShortCutFilter(form, this);
        if (AfterFormCreateTrigger)
            AfterFormCreateTrigger(form);
    } else {
        // An existing form is activated and told it was reactivated; none of the preparation steps
        // run again.
        oymdi::PostActivate(Form);
        platform::PostFormMessage(Form, platform::FormReactivatedMessage);
    }

    // Reported on both the new and the existing path, but not after a refused permission.
    if (AStepState)
        AStepState(Form, ssCompleted);
    DebugTrace(className + QStringLiteral(" FormGoster-After"), QStringLiteral("FormGoster"));
}

QWidget *TOyGenelCmp::FormGosterA(const QMetaObject *FClass, bool Showing, bool MultiCreate)
{
    QWidget *form = nullptr;
    // Every other argument keeps its default; the form made or found is returned.
    FormGoster(FClass, form, Showing, MultiCreate);
    return form;
}

void TOyGenelCmp::FormMinimizeMaximize(QObject *Sender)
{
    auto *header = qobject_cast<QWidget *>(Sender);
    QWidget *form = header ? header->window() : nullptr;
    // Looks for the header's nearest ancestor that is a sub-window's form or a window of its own;
    // without one, the header's window is used.
    if (header)
        for (QWidget *up = header->parentWidget(); up; up = up->parentWidget())
            if (oymdi::SubWindowOf(up) || up->isWindow()) {
                form = up;
                break;
            }
    if (!form)
        return;
    QWidget *frame = oymdi::SubWindowOf(form);
    if (!frame)
        frame = form;
    // Double clicks toggle: a maximised frame goes back to normal, and any other frame is
    // maximised only when its flags allow it.
    if (frame->isMaximized())
        frame->showNormal();
    else if (!(frame->windowFlags() & Qt::CustomizeWindowHint) || (frame->windowFlags() & Qt::WindowMaximizeButtonHint))
        frame->showMaximized();
}

void TOyGenelCmp::FormShortCut(QKeyEvent *Msg, bool &Handled)
{
    // Only Ctrl+Tab is handled here; every other key leaves Handled unchanged.
    if (!Msg || Msg->key() != Qt::Key_Tab || !(Msg->modifiers() & Qt::ControlModifier))
        return;
    QMdiArea *area = oymdi::MdiClient();
    QMdiSubWindow *child = area ? area->activeSubWindow() : nullptr;
    if (!child || !child->widget())
        return;
    // The focus inside the active child is used, or failing that the application's focus widget.
    QWidget *active = child->widget()->focusWidget();
    if (!active)
        active = QApplication::focusWidget();
    // The focused widget counts if it is a tab widget itself; otherwise the nearest ancestor that
    // is one of a tab widget's pages decides.
    auto *target = qobject_cast<QTabWidget *>(active);
    for (QWidget *up = active; !target && up; up = up->parentWidget())
        if (QTabWidget *tabs = TabWidgetOfPage(up))
            target = tabs;
    if (!target || target->count() == 0)
        return;
    // The page control's own Ctrl+Tab: the next visible page, Shift going back.
    const int step = Msg->modifiers() & Qt::ShiftModifier ? -1 : 1;
    // Steps at most count times, skipping hidden or disabled pages. Example: with 4 pages, index 3
    // forward gives 0, and index 0 with Shift gives (0 - 1 + 4) % 4 = 3. When no other page
    // qualifies, the loop ends back on the current page.
    int index = target->currentIndex();
    for (int i = 0; i < target->count(); ++i) {
        index = (index + step + target->count()) % target->count();
        if (target->isTabVisible(index) && target->isTabEnabled(index))
            break;
    }
    target->setCurrentIndex(index);
    Handled = true;
}

QObject *TOyGenelCmp::FindComponent(QObject *Control, const QString &ComponentName)
{
    // The search goes inside frames as well.
    return Control ? platform::FindComponentInOrder(Control, ComponentName, true) : nullptr;
}

QObject *TOyGenelCmp::_FindComponent(const QString &AName)
{
    // Direct components are searched first; only then are the components inside frames searched.
    for (QObject *component : platform::ComponentsInOrder(this))
        if (component->objectName() == AName)
            return component;
    for (QObject *component : platform::ComponentsInOrder(this))
        if (platform::IsFrame(component))
            if (QObject *inside = platform::FindComponentInOrder(component, AName, true))
                return inside;
    return nullptr;
}

QWidget *TOyGenelCmp::FindFormClass(const QMetaObject *FClass, int FormDurumKodu)
{
    QMdiArea *area = oymdi::MdiClient();
    if (!area || !FClass)
        return nullptr;
    // In creation order, the first instance of the class wins. When a code of 0 or more is given,
    // the form's FormDurumKodu must also match it.
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder)) {
        QWidget *form = sub->widget();
        if (!form || !platform::IsInstanceOf(form, FClass))
            continue;
        if (FormDurumKodu >= 0) {
            const QVariant code = form->property("FormDurumKodu");
            if (!code.isValid() || code.toInt() != FormDurumKodu)
                continue;
        }
        return form;
    }
    return nullptr;
}

void TOyGenelCmp::CreateJvStorage(QWidget *Form, QObject *FormStorage)
{
    auto *AJvFormStorage = qobject_cast<platform::TJvFormStorage *>(FormStorage);
    if (!Form || !AJvFormStorage)
        return;
    auto *storage = new platform::TJvAppIniFileStorage(Form);
    // The storage takes the name JvAppIniFileStorage1 only when no child of the form has it
    // already.
    if (!Form->findChild<QObject *>(QStringLiteral("JvAppIniFileStorage1")))
        storage->setObjectName(QStringLiteral("JvAppIniFileStorage1"));
    const QString className = platform::FormClassName(Form);
    // The storage path is the class name without its first character, followed by a backslash.
    // Example: "TFormX" gives "FormX\".
    AJvFormStorage->SetAppStoragePath(className.mid(1) + u'\\');
    storage->SetLocation(platform::TJvAppIniFileStorage::flCustom);
    storage->SetFileName(FormAyarDizini() + className + QStringLiteral(".ini"));
    AJvFormStorage->SetAppStorage(storage);
    // Placement is restored only after the ini storage is attached.
    AJvFormStorage->RestoreFormPlacement();
}

bool TOyGenelCmp::FormClose_DsKontrol(platform::TDataSet *Ds)
{
    // With no dataset, or one not in edit or insert state, closing goes ahead without a question.
    if (!Ds || !DsKontrol(Ds, dksEditInsert))
        return true;
    SetCevap(MesajGosterONAY(mtFormClose, 256));
    // Answer 7 cancels the edit and answer 6 posts it. Any other answer throws EAbort, which stops
    // the close.
    switch (Cevap()) {
    case 7:
        Ds->Cancel();
        break;
    case 6:
        Ds->Post();
        break;
    default:
        throw platform::EAbort();
    }
    return true;
}

bool TOyGenelCmp::FormClose_DsKontrolArray(const QList<platform::TDataSet *> &Ds)
{
    bool result = true;
    // Null entries are skipped and an empty list gives true. The walk stops at the first false,
    // and an EAbort from any dataset passes straight out.
    for (platform::TDataSet *ds : Ds) {
        if (!ds)
            continue;
        result = FormClose_DsKontrol(ds);
        if (!result)
            break;
    }
    return result;
}

bool TOyGenelCmp::ChildFormClose(QWidget *AForm)
{
    // The main form's children live in the MDI client; any other form uses its own child area.
    QMdiArea *area = AForm == platform::MainForm() ? oymdi::MdiClient() : AForm->findChild<QMdiArea *>();
    if (!area)
        return true;
    // Picks the active sub-window when it is visible. Otherwise it takes the topmost visible one
    // in stacking order, making it active.
    const auto nextChild = [area]() -> QMdiSubWindow * {
        QMdiSubWindow *active = area->activeSubWindow();
        if (active && active->isVisible())
            return active;
        for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::StackingOrder))
            if (sub->isVisible())
                active = sub;
        if (active && active->isVisible()) {
            area->setActiveSubWindow(active);
            return active;
        }
        return nullptr;
    };
    QElapsedTimer clock;
    clock.start();
    while (QMdiSubWindow *active = nextChild()) {
        const bool closed = active->widget() ? oymdi::CloseForm(active->widget()) : active->close();
        // A form that refuses (its user cancelled) ends the run: closing it again would
        // ask the user the same question over and over until the time is up.
        if (!closed || clock.elapsed() > 20000)
            break;
        // Pending events and deferred deletions are processed, so a closed window is gone before
        // the next one is picked.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // True only when no visible sub-window is left.
    for (QMdiSubWindow *sub : area->subWindowList())
        if (sub->isVisible())
            return false;
    return true;
}

void TOyGenelCmp::ChildFormCloseB(QWidget *AForm, const QStringList &KeepClassNames)
{
    QMdiArea *area = AForm == platform::MainForm() ? oymdi::MdiClient() : AForm->findChild<QMdiArea *>();
    if (!area)
        return;
    QList<QPointer<QWidget>> closing;
    // The forms to close are gathered first as QPointers, so a form deleted while others close is
    // skipped. Forms whose class name is in KeepClassNames stay open.
    for (QMdiSubWindow *sub : area->subWindowList())
        if (QWidget *form = sub->widget(); form && !KeepClassNames.contains(platform::FormClassName(form)))
            closing.append(form);
    for (const QPointer<QWidget> &form : closing)
        if (form)
            oymdi::CloseForm(form);
}

void TOyGenelCmp::PanelPopupGoster(QWidget *Panel, QWidget *PositionComp, const QString &Title, bool ShowTitle,
                                   bool ActivateForm)
{
    if (!Panel || !PositionComp)
        return;
    platform::SkinManager &skin = platform::SkinManager::Instance();
    // The form-hide animation's state is saved and, with the skin active, turned off. The scope
    // guard puts the saved state back on every exit.
    const bool formHide = skin.AnimationActive(platform::SkinManager::Animation::FormHide);
    if (skin.Active())
        skin.SetAnimationActive(platform::SkinManager::Animation::FormHide, false);
    const auto restore = qScopeGuard(
        [&skin, formHide] { skin.SetAnimationActive(platform::SkinManager::Animation::FormHide, formHide); });

    QWidget *panelOwner = Panel->parentWidget();
    // Only one panel pop-up is open at a time; the earlier one is closed first.
    if (FPanelPopup)
        FPanelPopup->close();
    // The host is a tool window of the position control's window, or of the modal
    // window running, whose modality blocks the input of every other window; it frees
    // itself on close and gives the panel back then.
    QWidget *hostWindow = QApplication::activeModalWidget();
    auto *popup = new TK_PanelPopupFormF(hostWindow ? hostWindow : PositionComp->window());
    FPanelPopup = popup;
    popup->HostPanel(Panel, Title);
    popup->OYFormHeader1->setVisible(ShowTitle);
    // Sized to the panel's own size (a panel without a layout has no size hint).
    const QSize panelSize = Panel->size();
    popup->resize(panelSize.width(),
                  panelSize.height() + (ShowTitle ? popup->OYFormHeader1->sizeHint().height() : 0));

    const QPoint p = PositionComp->mapToGlobal(QPoint(0, 0));
    // Without a screen, a 1024 × 768 area at the origin is assumed.
    QRect work = PositionComp->screen() ? PositionComp->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The work area's edges, not its size: a work area need not start at the screen's
    // corner (a panel on the left or top, a second screen).
    int x = p.x();
    int y = p.y() + PositionComp->height() + 1;
    // Moves the pop-up left when it would pass the work area's right edge. Example: with a work
    // area 1920 wide from 0, a pop-up 300 wide and the control at x 1800 gives x = 1920 - 300 - 10
    // = 1610.
    if (x + popup->width() > work.right())
        x = work.x() + work.width() - popup->width() - 10;
    if (y + popup->height() > work.bottom())
        y = work.y() + work.height() - popup->height() - 10;
    const int below = p.y() + PositionComp->height();
    // When moving up left the pop-up covering the control's bottom edge, it goes above the control
    // instead.
    if (y <= below && below <= y + popup->height())
        y = p.y() - popup->height() - 1;
    // A panel too tall for the room above the control stays on the screen all the same.
    x = qMax(work.left(), qMin(x, work.x() + work.width() - popup->width()));
    y = qMax(work.top(), qMin(y, work.y() + work.height() - popup->height()));
    popup->move(x, y);
    // Unless ActivateForm is set, the pop-up shows without taking activation from the current
    // window.
    popup->setAttribute(Qt::WA_ShowWithoutActivating, !ActivateForm);
    popup->show();
    if (ActivateForm)
        popup->activateWindow();
    if (panelOwner)
        ThemeControlRefresh(panelOwner->window());
}

QString TOyGenelCmp::FormCreateTimeDosyasi() const
{
    return ProgramDizini() + QStringLiteral("TEMP/FormCreateTime.db");
}

void TOyGenelCmp::FormAcilisZamaniYaz(const QMetaObject *FClass, int Stage, qint64 Tick)
{
    if (!FClass)
        return;
    const QString name = platform::FormClassName(FClass);
    // The table is set up and opened on each call, and each form class name has one row.
    TOyTempData table;
    table.SetDatabaseName(FormCreateTimeDosyasi());
    table.SetDatabaseDelete(false);
    table.SetTableDelete(false);
    table.SetTableName(QStringLiteral("FORMCREATE_TIME"));
    table.SetOY_SQL({QStringLiteral("SELECT * FROM FORMCREATE_TIME")});
    table.CreateField(&platform::TAutoIncField::staticMetaObject, QStringLiteral("TEMPBLKODU"));
    table.CreateField(&platform::TStringField::staticMetaObject, QStringLiteral("FORM_NAME"), 50);
    table.CreateField(&platform::TLargeintField::staticMetaObject, QStringLiteral("START_TIME"));
    table.CreateField(&platform::TLargeintField::staticMetaObject, QStringLiteral("END_TIME"));
    table.CreateField(&platform::TLargeintField::staticMetaObject, QStringLiteral("DIFF_TIME"));
    table.Open();
    // A class already in the table has its row edited; a new class gets a row appended.
    if (table.Locate(QStringLiteral("FORM_NAME"), name)) {
        table.Edit();
    } else {
        table.Append();
        table.FieldByName(QStringLiteral("FORM_NAME"))->SetAsString(name);
    }
    if (Stage == 0) {
        table.FieldByName(QStringLiteral("START_TIME"))->SetAsLargeInt(Tick);
    } else {
        platform::TField *start = table.FieldByName(QStringLiteral("START_TIME"));
        table.FieldByName(QStringLiteral("END_TIME"))->SetAsLargeInt(Tick);
        // Any stage other than 0 records the end and its difference from the stored start.
        // Example: start 1000 and end 1450 give 450 ms.
        table.FieldByName(QStringLiteral("DIFF_TIME"))->SetAsLargeInt(Tick - start->AsLargeInt());
    }
    table.Post();
    table.Close();
}

void TOyGenelCmp::AdminUserAyarla()
{
    TOyAdminUser *store = OyAdminUser();
    if (!store)
        return;
    store->SetFileName(IniDizini() + QStringLiteral("AdminUser") + QStringLiteral(".oyf"));
    // Registers the setting bound to AU_FormCreateTimeStep, off by default. That flag gates both
    // creation-time log calls in FormGoster.
    store->Add(QStringLiteral("FORMCREATE_TIMESTEP"), QStringLiteral("Form Açılış Zamanlarını Hesapla"),
               &AU_FormCreateTimeStep, auVtBoolean, false);
}
