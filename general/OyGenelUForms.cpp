// The general-services component's panel dialog and the requests it runs for the
// skin settings and the appearance menu.

#include "OyGenelU.h"

#include "App.Global.h"
#include "CustomContextMenuU.h"
#include "FamilyColor.h"
#include "MainForm.h"
#include "OYFormHeader.h"
#include "SkinManager.h"
#include "sSkinManagerOY.h"

#include <QDialog>
#include <QScopeGuard>
#include <QVBoxLayout>

// Shows Panel alone in a modal dialog over the main form and then hands it back to its old parent.
// It returns the result of exec, or Rejected without showing anything when Panel is null.
int TOyGenelCmp::PanelFormGoster(QWidget *Panel, const QString &Title, bool OldWH, bool FormHeaderVisible,
                                 bool AInvaliDate)
{
    if (!Panel)
        return QDialog::Rejected;
    platform::SkinManager &skin = platform::SkinManager::Instance();
    const bool formHide = skin.AnimationActive(platform::SkinManager::Animation::FormHide);
    // The FormHide animation is switched off only while a skin is active. The scope guard puts the
    // saved state back on every return path, including when exec throws.
    if (skin.Active())
        skin.SetAnimationActive(platform::SkinManager::Animation::FormHide, false);
    const auto restoreAnimation = qScopeGuard(
        [&skin, formHide] { skin.SetAnimationActive(platform::SkinManager::Animation::FormHide, formHide); });

    // The parent and geometry are saved so that Panel can be put back where it was once the dialog
    // closes.
    QWidget *oldParent = Panel->parentWidget();
    const QRect oldGeometry = Panel->geometry();

    QDialog form(platform::MainForm(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                           Qt::WindowCloseButtonHint);
    form.setObjectName(QStringLiteral("PanelForm"));
    // The main form's caption; a program without one captions the dialog with its own
    // title rather than leave the window system to show the executable's name.
    QWidget *main = platform::MainForm();
    const QString mainCaption = main ? main->windowTitle() : QString();
    form.setWindowTitle(mainCaption.isEmpty() ? Title : mainCaption);
    auto *header = new TOYFormHeader(&form);
    header->setObjectName(QStringLiteral("OyFormHeader1"));
    header->SetTitle(Title);
    if (DefaultApp() && DefaultApp()->NuvatoVersion().toInt() == 9) {
        header->SetStartColor(platform::FamilyColorToQColor(9260032));
        header->SetEndColor(platform::FamilyColorToQColor(15790320));
        header->SetTitleFontColor(Qt::white);
    }
    if (!FormHeaderVisible) {
        header->setFixedHeight(0);
        header->hide();
    }
    auto *layout = new QVBoxLayout(&form);
    // The right margin of 5 and bottom margin of 10 match the +5 and +10 in resize and the -5 and
    // -10 on return, so these values must change together.
    layout->setContentsMargins(0, 0, 5, 10);
    layout->setSpacing(0);
    layout->addWidget(header);
    Panel->setParent(&form);
    layout->addWidget(Panel, 1);
    Panel->show();
    const int headerHeight = FormHeaderVisible ? header->sizeHint().height() : 0;
    // A hidden header counts as zero height. For example, a 400x300 panel with a header hint of 40
    // gives a 405x350 dialog.
    form.resize(oldGeometry.width() + 5, headerHeight + oldGeometry.height() + 10);

    // Esc answers Cancel: QDialog rejects on it.
    ControlDilYukle(&form);
    const int result = form.exec();

    // The dialog lives on the stack and deletes its children when it goes out of scope. Panel must
    // therefore be removed and reparented before return, or it would be deleted with the dialog.
    Panel->hide();
    layout->removeWidget(Panel);
    Panel->setParent(oldParent);
    // With OldWH the panel gets its original size back. Otherwise it keeps its old position but
    // takes the size the dialog was resized to, less the margins and header height.
    if (OldWH)
        Panel->setGeometry(oldGeometry);
    else
        Panel->setGeometry(oldGeometry.x(), oldGeometry.y(), form.width() - 5, form.height() - headerHeight - 10);
    if (AInvaliDate && oldParent)
        oldParent->window()->update();
    return result;
}

bool TOyGenelCmp::CustomContextMenuInitalize()
{
    const bool created = TCustomContextMenu::Initalize();
    // A false result leaves CustomContextMenuOwned unchanged; it is never reset here.
    if (created)
        CustomContextMenuOwned = true;
    return created;
}

void TOyGenelCmp::customEvent(QEvent *event)
{
    if (event->type() == TOySkinCustomizeEvent::kType) {
        // A customize event with a null Manager is consumed without doing anything. Every other
        // event type goes to the QObject base.
        if (TsSkinManagerOY *manager = static_cast<TOySkinCustomizeEvent *>(event)->Manager)
            manager->Customize();
        return;
    }
    QObject::customEvent(event);
}
