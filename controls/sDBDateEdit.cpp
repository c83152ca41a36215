#include "sDBDateEdit.h"

#include "DataSet.h"
#include "FieldDataLink.h"
#include "SerialDate.h"

#include <QKeyEvent>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcDbDateEdit, "nuvato.controls.dbdateedit")

TsDBDateEdit::TsDBDateEdit(QWidget *parent)
    : TsCustomDateEdit(parent)
    , TDataAwareControl(
          this, [this] { DataChange(); }, [this] { EditingChange(); }, [this] { EditingChange(); },
          [this] { UpdateData(); })
{
    setReadOnly(true);
}

void TsDBDateEdit::DataChange()
{
    platform::TField *field = m_link->Field();
    const double date = field && !field->IsNull() ? std::floor(field->AsDateTime()) : 0;
    // Entering edit state announces the same date again: the caret stays where it is.
    const bool shown = date == 0 ? !Rules().HasContent(Text()) : Text() == Rules().Write(date);
    if (shown)
        return;
    // Showing the field's value is no edit of the user's.
    m_showingField = true;
    SetDate(date);
    m_showingField = false;
    setModified(false);
}

void TsDBDateEdit::EditingChange()
{
    setReadOnly(!m_link->Editing());
}

void TsDBDateEdit::Change()
{
    if (!m_showingField)
        m_link->Modified();
    TsCustomDateEdit::Change();
}

void TsDBDateEdit::UpdateData()
{
    platform::TField *field = m_link->Field();
    if (!field)
        return;
    const double date = Rules().HasContent(Text()) ? Date() : 0;
    if (date == 0) {
        field->Clear();
        return;
    }
    // A date-time field keeps the time of day it had: only its date was edited.
    const bool withTime = field->DataType() == platform::ftDateTime || field->DataType() == platform::ftTimeStamp;
    if (withTime && !field->IsNull()) {
        const double old = field->AsDateTime();
        field->SetAsDateTime(DaySerial::Combine(date, std::fabs(old - std::trunc(old))));
    } else {
        field->SetAsDateTime(date);
    }
}

void TsDBDateEdit::UpdateRecord()
{
    m_link->UpdateRecord();
}

void TsDBDateEdit::DoExit()
{
    TsCustomDateEdit::DoExit();
    // A text that is still no date was refused by the base (it takes the focus back):
    // nothing is written until the user mends it.
    const QString text = Text();
    if (Rules().HasContent(text) && !Rules().Read(text, DaySerial::ToDate(Today()).year()))
        return;
    try {
        m_link->UpdateRecord();
    } catch (const std::exception &e) {
        selectAll();
        setFocus(Qt::OtherFocusReason);
        if (OnUpdateError)
            OnUpdateError(this, QString::fromUtf8(e.what()));
        else
            qCWarning(lcDbDateEdit) << "the date could not be written:" << e.what();
    }
}

void TsDBDateEdit::DropDown()
{
    // Picking a day edits the record: without edit state there is no calendar.
    if (!m_link->Edit())
        return;
    TsCustomDateEdit::DropDown();
}

void TsDBDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (!m_link->ReadOnly() && KeyEditsText(event))
        m_link->Edit();
    TsCustomDateEdit::keyPressEvent(event);
}
