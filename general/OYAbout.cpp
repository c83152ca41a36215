/*
 * Execute builds a TAboutF under the owner widget or the active window, fills it from the stored
 * texts and team, and runs it modally; the dialog is destroyed on return.
 */
#include "OYAbout.h"

#include "AboutU.h"
#include "OyGenelU.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>

#include <memory>

TOYAbout::TOYAbout(QObject *AOwner) : QObject(AOwner) {}

TOYAbout::~TOYAbout() = default;

void TOYAbout::Execute()
{
    QWidget *owner = qobject_cast<QWidget *>(parent());
    if (!owner)
        owner = QApplication::activeWindow();
    auto form = std::make_unique<TAboutF>(owner);
    form->LabelTitle->setText(FProgramName);
    form->LabelVersion->setText(FProgramVersion);
    if (!FUyariMetni.isEmpty())
        form->SetWarning(FUyariMetni);
    form->setWindowTitle(FCaption);
    for (const QString &name : FTeam)
        form->MemoTeam->appendPlainText(name);
    // OyGenel is used while it lives, else the process-wide component; with neither, the box is
    // shown as built.
    if (const TOyGenelCmp *genel = OyGenel ? OyGenel.data() : GlobalOyGenel())
        genel->ControlDilYukle(form.get());
    form->exec();
}
