/*
 * Opens the grid's find, column customisation and selected-output dialogs. The find and
 * customisation dialogs need an active dataset, while the selected-output dialog needs only a data
 * source.
 */
#include "OYRXDBGrid.h"

#include "DBGCustomize.h"
#include "DataSet.h"
#include "OYDG_FindDialogU.h"
#include "Oy_SecCiktiU.h"

using namespace platform;

void TOYRXDBGrid::ExecuteFindDialog()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    TOYDG_FindDialogF *dialog = TOYDG_FindDialogF::Instance();
    dialog->SetDBGrid(this);
    // There is one find dialog for the whole process. It is rebound to this grid first, and when
    // it is already showing it is only brought to the front.
    if (dialog->isVisible()) {
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    dialog->show();
}

void TOYRXDBGrid::Customize()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    TCustomizeForm form(this, OyGenel1(), window());
    form.RxDBGrid1()->SetOy_AlternateColor(Oy_AlternateColor());
    form.RxDBGrid1()->setPalette(palette());
    if (form.exec() != QDialog::Accepted)
        return;
    // OnCustomize runs before the user's layout is written.
    if (m_onCustomize)
        m_onCustomize(this);
    Save(GetIniFileNameUser());
}

void TOYRXDBGrid::SeciliCikti()
{
    if (!DataSource())
        return;
    TOy_SecCiktiF form;
    form.SetOyGenel(OyGenel1());
    form.SetGrid(this);
    form.exec();
}
