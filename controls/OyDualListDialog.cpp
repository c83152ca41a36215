/*
 * Runs the two-list form modally for this dialog and, only when the user accepts it, copies both
 * lists' entries back into List1 and List2.
 */
#include "OyDualListDialog.h"

#include "MainForm.h"
#include "OyDualListBoxU.h"

#include <memory>

bool TOyDualListDialog::Execute()
{
    auto form = std::make_unique<TOyDualListBoxF>(platform::MainForm());
    form->OyDualListDialog = this;
    const bool ok = form->exec() == QDialog::Accepted;
    if (ok) {
        List1 = form->ListBox1->Entries();
        List2 = form->ListBox2->Entries();
    }
    return ok;
}
