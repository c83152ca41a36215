#include "OyRxDBGridPopup.h"

#include "HelperOyUtils.h"
#include "K_OyRxDBGridGenelU.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <vector>

namespace {

// Every component alive, oldest first: when the process-wide one goes, the next takes
// its place.
std::vector<TOyRxDBGridPopup *> &Components()
{
    static std::vector<TOyRxDBGridPopup *> components;
    return components;
}

} // namespace

TOyRxDBGridPopup *GlobalOyRxDBGridPopup()
{
    return Components().empty() ? nullptr : Components().front();
}

TOyRxDBGridPopup::TOyRxDBGridPopup(QObject *owner) : QObject(owner)
{
    Components().push_back(this);
    TK_OyRxDBGridGenelF *form = K_OyRxDBGridGenelF();
    if (GlobalOyRxDBGridPopup() == this)
        SetGridPopupMenu(form->PopupGrid());
}

TOyRxDBGridPopup::~TOyRxDBGridPopup()
{
    auto &components = Components();
    const bool wasGlobal = GlobalOyRxDBGridPopup() == this;
    std::erase(components, this);
    // Grids made from now on take the menu of the component that takes over, if any;
    // grids that have the menu keep it, as the form stays.
    if (wasGlobal)
        SetGridPopupMenu(components.empty() ? nullptr : components.front()->PopupMenu());
}

QMenu *TOyRxDBGridPopup::PopupMenu() const
{
    return K_OyRxDBGridGenelF()->PopupGrid();
}

void TOyRxDBGridPopup::SetComponent(TOyGenelCmp *AOyGenel)
{
    OyGenel = AOyGenel;
    const QString folder = AOyGenel ? AOyGenel->ProgramDizini() : TUtils::Folder()->ExeFolder();
    const bool marker = QFileInfo::exists(folder + QStringLiteral("../programci_dil_dosyasi.txt"));
    if (QAction *item = K_OyRxDBGridGenelF()->MenuItem(QStringLiteral("AlanAl1")))
        item->setVisible(marker);
}
