/*
 * Keeps a tab bar in step with MDI child forms. MenuOlustur attaches a per-form hook whose
 * constructor adds the form's tab; its destructor, which runs when the form is destroyed, removes
 * that tab. The tabs and FFormlar share positions, and every lookup goes by the form's object
 * name. FYeniTabEkleniyor is raised around tab changes the code makes itself, so TabSelected does
 * not activate forms for them. Tab clicks and close buttons only queue activation or closing
 * through oymdi; the form events that follow bring the bar back in step.
 */
#include "OyJvTabMenu.h"

#include "OYFormHeader.h"

#include <QMdiArea>
#include <QMdiSubWindow>

// ---------------------------------------------------------------- the per-form hook

TOyJvTabMenu::TFormEventControl::TFormEventControl(QWidget *form, TOyJvTabMenu *menu)
    : TFormWatch(form), FMenu(menu), FOyFormHeader(oymdi::FormHeader(form)), FName(form->objectName())
{
    // A form without a title bar, or whose name already has a tab, gets no tab here; FHasTab stays
    // false, so this hook never touches another hook's tab.
    if (FOyFormHeader && !menu->FFormlar.contains(FName)) {
        // Adding a first tab and setCurrentIndex both emit currentChanged; the flag keeps
        // TabSelected from posting an activation for them.
        menu->FYeniTabEkleniyor = true;
        const int index = menu->addTab(menu->CutCaption(FOyFormHeader->Title()));
        // Inserting the name at the index addTab returned keeps each name at the same position as
        // its tab.
        menu->FFormlar.insert(index, FName);
        menu->SetTabImage(index, FOyFormHeader->ImageIndex());
        menu->setCurrentIndex(index);
        FHasTab = true;
        // The callback is stored in the title bar, which may outlive this hook; the guarded
        // pointer makes it do nothing once the hook is gone.
        QPointer<TFormEventControl> self(this);
        FOyFormHeader->SetOnImageIndexChange([self](QObject *) {
            if (!self || !self->FMenu || !self->FOyFormHeader)
                return;
            const int at = self->FMenu->IndexOfName(self->FName);
            if (at >= 0)
                self->FMenu->SetTabImage(at, self->FOyFormHeader->ImageIndex());
        });
        menu->FYeniTabEkleniyor = false;
    }
    menu->UpdateVisibility();
}

TOyJvTabMenu::TFormEventControl::~TFormEventControl()
{
    // The form is being destroyed; only the hook that made the tab removes it.
    if (!FMenu || !FHasTab)
        return;
    // Looked up by name again, since removing earlier tabs shifts positions.
    const int at = FMenu->IndexOfName(FName);
    if (at >= 0) {
        FMenu->FYeniTabEkleniyor = true;
        FMenu->FFormlar.removeAt(at);
        FMenu->removeTab(at);
        FMenu->FYeniTabEkleniyor = false;
    }
    FMenu->UpdateVisibility();
}

void TOyJvTabMenu::TFormEventControl::FormActivated()
{
    if (!FMenu || !FHasTab)
        return;
    const int at = FMenu->IndexOfName(FName);
    if (at < 0)
        return;
    FMenu->FYeniTabEkleniyor = true;
    FMenu->setCurrentIndex(at);
    FMenu->FYeniTabEkleniyor = false;
}

void TOyJvTabMenu::TFormEventControl::TitleChanged()
{
    if (!FMenu || !FHasTab || !FOyFormHeader)
        return;
    const int at = FMenu->IndexOfName(FName);
    if (at >= 0)
        FMenu->setTabText(at, FMenu->CutCaption(FOyFormHeader->Title()));
}

void TOyJvTabMenu::TFormEventControl::FormClosed()
{
    if (FMenu)
        FMenu->UpdateVisibility();
}

// ---------------------------------------------------------------- the menu

TOyJvTabMenu::TOyJvTabMenu(QWidget *parent)
    : QTabBar(parent)
{
    setTabsClosable(true);
    setMovable(false);
    setUsesScrollButtons(true);
    setExpanding(false);
    setCursor(Qt::PointingHandCursor);
    hide();
    connect(this, &QTabBar::currentChanged, this, &TOyJvTabMenu::TabSelected);
    connect(this, &QTabBar::tabCloseRequested, this, &TOyJvTabMenu::TabClosing);
}

TOyJvTabMenu::~TOyJvTabMenu() = default;

// Switching either way drops every tab and name; hooks made earlier keep running, but they find no
// tab by name and do nothing.
void TOyJvTabMenu::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FYeniTabEkleniyor = true;
    while (count() > 0)
        removeTab(0);
    FYeniTabEkleniyor = false;
    FFormlar.clear();
    FActive = Value;
    UpdateVisibility();
    if (FImagesSource) {
        FImages.clear();
        for (int i = 0; i < FImagesSource->Count(); ++i)
            FImages << FImagesSource->Icon(i);
    }
}

void TOyJvTabMenu::SetMinVisibleTab(int Value)
{
    if (Value == FMinVisibleTab)
        return;
    FMinVisibleTab = Value;
    UpdateVisibility();
}

void TOyJvTabMenu::UpdateVisibility()
{
    setVisible(FActive && count() >= FMinVisibleTab);
}

void TOyJvTabMenu::MenuOlustur(QWidget *Form)
{
    if (FActive && Form)
        new TFormEventControl(Form, this);
}

QString TOyJvTabMenu::CutCaption(const QString &Title) const
{
    // With the default 30, keep is 27, so a 40-character title becomes its first 27 characters
    // plus "...", 30 in all.
    const int keep = FCaptionMaxSize - 3;
    if (Title.size() <= keep)
        return Title;
    return Title.left(keep) + QStringLiteral("...");
}

int TOyJvTabMenu::IndexOfName(const QString &Name) const
{
    const int at = FFormlar.indexOf(Name);
    // A name whose position lies at or past the tab count is treated as absent.
    return at < count() ? at : -1;
}

void TOyJvTabMenu::SetTabImage(int Index, int ImageIndex)
{
    // An image index outside FImages clears the icon instead of indexing the list.
    setTabIcon(Index, ImageIndex >= 0 && ImageIndex < FImages.size() ? FImages[ImageIndex] : QIcon());
}

QWidget *TOyJvTabMenu::FormOfTab(int Index) const
{
    if (Index < 0 || Index >= FFormlar.size())
        return nullptr;
    // A tab keeps only a name, so the form is found by scanning the MDI client's sub-windows; a
    // form outside the client is not found.
    if (QMdiArea *area = oymdi::MdiClient())
        for (QMdiSubWindow *sub : area->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == FFormlar[Index])
                return sub->widget();
    return nullptr;
}

void TOyJvTabMenu::TabSelected(int Index)
{
    if (!FActive || FYeniTabEkleniyor)
        return;
    if (QWidget *form = FormOfTab(Index))
        oymdi::PostActivate(form);
    if (OnTabSelected)
        OnTabSelected(this, Index);
}

void TOyJvTabMenu::TabClosing(int Index)
{
    if (!FActive)
        return;
    if (OnTabClosing)
        OnTabClosing(this, Index);
    // The form of the tab whose button was pressed closes; its hook removes the tab.
    if (QWidget *form = FormOfTab(Index))
        oymdi::PostClose(form);
}
