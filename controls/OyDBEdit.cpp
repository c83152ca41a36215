/*
 * Binds the time edit to a date-time field through TDataAwareControl: DataChange shows the field,
 * EditingChange makes the edit read-only unless the link is editing, and UpdateData writes back.
 * Only the time of day is shown; UpdateData joins the edited time with the field's own day, or
 * clears the field when the text holds no digit or is the empty time. Leaving the control
 * normalises the text and commits through UpdateRecord, and a failed write keeps the focus and is
 * reported. Editing keys put the record into edit state first, and "T" writes the current moment
 * into the field directly.
 */
#include "OyDBEdit.h"

#include "ConvertErrors.h"
#include "DataSet.h"
#include "FieldDataLink.h"
#include "SerialDate.h"

#include <QDateTime>
#include <algorithm>
#include <QKeyEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDbTimeEdit, "nuvato.controls.dbtimeedit")

using platform::SerialDate::FromDateTime;
using platform::SerialDate::FromTime;
using platform::SerialDate::ToDate;
using platform::SerialDate::ToTime;

TOyDBTimeEdit::TOyDBTimeEdit(QWidget *parent)
    : TOyTimeEdit(parent)
    , TDataAwareControl(
          this, [this] { DataChange(); }, [this] { EditingChange(); }, [this] { EditingChange(); },
          [this] { UpdateData(); })
{
    setReadOnly(true);
}

TOyDBTimeEdit::~TOyDBTimeEdit() = default;

void TOyDBTimeEdit::DataChange()
{
    platform::TField *field = m_link->Field();
    if (field && !field->IsNull())
        // Only the time of day shows; as a fraction it never reads as the empty time
        // (a moment at exactly 31 Dec 1899 00:00 is the time 00:00, not "no time").
        SetTime(FromTime(ToTime(field->AsDateTime())));
    else
        SetTime(TimeEditText::kEmptyTime);
}

void TOyDBTimeEdit::EditingChange()
{
    setReadOnly(!m_link->Editing());
}

void TOyDBTimeEdit::Change()
{
    // The link is marked modified before the base change notice runs.
    m_link->Modified();
    TOyTimeEdit::Change();
}

void TOyDBTimeEdit::UpdateData()
{
    platform::TField *field = m_link->Field();
    if (!field)
        return;
    const QString text = Text();
    // Text with no digit at all is treated as cleared even if Time() would parse it.
    const bool hasDigit = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    const double time = Time();  // a time past 23:59 raises here, before anything is written
    if (hasDigit && time != TimeEditText::kEmptyTime) {
        // The field's own day (also before 30 Dec 1899) joined with the edited time.
        const QDate day = field->IsNull() ? ToDate(0) : ToDate(field->AsDateTime());
        field->SetAsDateTime(FromDateTime(QDateTime(day, ToTime(time))));
    } else {
        field->Clear();
    }
}

void TOyDBTimeEdit::DoExit()
{
    // The text is normalised before it is committed.
    NormalizeTimeText();
    try {
        m_link->UpdateRecord();
    } catch (const std::exception &e) {
        // The edit keeps the focus with its text selected, so that the user mends it.
        selectAll();
        setFocus(Qt::OtherFocusReason);
        if (OnUpdateError)
            OnUpdateError(this, QString::fromUtf8(e.what()));
        else
            qCWarning(lcDbTimeEdit) << "the time could not be written:" << e.what();
        return;
    }
    // The caret returns to the start and the base exit runs only after a successful write.
    setCursorPosition(0);
    TsMaskEdit::DoExit();
}

void TOyDBTimeEdit::KeyDownStep(QKeyEvent *event)
{
    // A read-only link ignores Delete and Shift+Insert.
    if (m_link->ReadOnly())
        return;
    if (event->key() == Qt::Key_Delete ||
        (event->key() == Qt::Key_Insert && (event->modifiers() & Qt::ShiftModifier)))
        m_link->Edit();
}

bool TOyDBTimeEdit::KeyPressStep(QKeyEvent *event)
{
    const QString t = event->text();
    const QChar c = t.isEmpty() ? QChar() : t.front();
    if (c == u'T' || c == u't') {
        // "T" goes straight to the dataset and the field named by DataField, bypassing the link;
        // it is consumed even without a dataset, so the letter is never typed.
        platform::TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
        if (ds) {
            ds->Edit();
            const double now = Clock ? Clock() : FromDateTime(QDateTime::currentDateTime());
            ds->FieldByName(DataField())->SetAsDateTime(now);
        }
        return true;
    }
    // Ctrl with a digit is left out, so shortcuts do not start editing.
    if (event->key() == Qt::Key_Backspace || event == QKeySequence::Paste || event == QKeySequence::Cut ||
        (c.isDigit() && !(event->modifiers() & Qt::ControlModifier)))
        m_link->Edit();
    return false;
}

void TOyDBTimeEdit::keyPressEvent(QKeyEvent *event)
{
    KeyDownStep(event);
    if (KeyPressStep(event)) {
        event->accept();
        return;
    }
    TOyTimeEdit::keyPressEvent(event);
}
