/*
 * Hidden in-cell editors for the grid (date, time, check box, combo), each a child of the grid's
 * viewport, that hand navigation keys back to the grid. A plain Tab is caught in event() before
 * focus handling: the editor's exit step is queued and an Enter is posted, and the editor's
 * keyPressEvent turns that Enter into a Tab sent to the grid, so the value is written before the
 * grid moves on. Vertical arrows, and for the check box all four arrows, go to the grid instead of
 * changing the editor.
 */
#include "OyGridEditors.h"

#include "FieldDataLink.h"
#include "OYRXDBGrid.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace gridkeys {

// Focuses the grid and delivers a key press to it at once, not queued; only Tab carries text
// ("\t"), other keys carry none. A null grid does nothing.
void SendKeyToGrid(TOYRXDBGrid *grid, int key, Qt::KeyboardModifiers modifiers)
{
    if (!grid)
        return;
    grid->setFocus(Qt::OtherFocusReason);
    const QString text = key == Qt::Key_Tab ? QStringLiteral("\t") : QString();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(grid, &press);
}

// Posted rather than sent, so the Enter arrives after the current event and after any exit step
// queued before it.
void PostEnter(QWidget *editor)
{
    QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                                      QStringLiteral("\r")));
}

// Only a press counts; a Tab with Ctrl, Alt or Shift held is left to the normal handling.
bool IsPlainTab(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
}

bool IsEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool IsVerticalArrow(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
}

} // namespace gridkeys

using namespace gridkeys;

namespace {

// Tab is taken before the focus chain sees it: the exit runs first, then Enter hands the
// key to the grid. Both are queued, so they run in that order after the current event.
template<typename Editor, typename Exit>
bool TakeTab(Editor *editor, QEvent *event, Exit exit)
{
    if (!IsPlainTab(event))
        return false;
    QMetaObject::invokeMethod(editor, exit, Qt::QueuedConnection);
    PostEnter(editor);
    event->accept();
    return true;
}

} // namespace

// --- date ------------------------------------------------------------------------------

TOyDGDateEdit::TOyDGDateEdit(TOYRXDBGrid *grid) : TsDBDateEdit(grid ? grid->viewport() : nullptr), m_grid(grid)
{
    hide();
}

bool TOyDGDateEdit::event(QEvent *event)
{
    if (TakeTab(this, event, [this] { DoExit(); }))
        return true;
    return TsDBDateEdit::event(event);
}

void TOyDGDateEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter while the calendar is closed commits the typed date, then moves the grid on to the
    // next cell.
    if (IsEnter(event) && !DroppedDown()) {
        SetTarih();
        SendKeyToGrid(m_grid, Qt::Key_Tab);
        TsDBDateEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    if (IsVerticalArrow(event) && !DroppedDown()) {
        // The arrow belongs to the grid alone: stepping the date here as well would
        // change the record the grid has just moved to.
        SetTarih();
        SendKeyToGrid(m_grid, event->key());
        event->accept();
        return;
    }
    TsDBDateEdit::keyPressEvent(event);
}

void TOyDGDateEdit::DoExit()
{
    platform::TDataSet *ds = DataLink()->DataSet();
    // Nothing is written unless the dataset is in edit or insert state and a field is linked.
    if (!ds || (ds->State() != platform::dsEdit && ds->State() != platform::dsInsert) || !DataLink()->Field())
        return;
    // Written whether or not the text changed: a date sets the field (keeping a
    // date-time's time of day), no date clears it.
    DataLink()->Modified();
    try {
        UpdateRecord();
    } catch (const std::exception &e) {
        // A failed write goes to OnUpdateError when one is set, otherwise it is logged; the
        // exception is never rethrown.
        if (OnUpdateError)
            OnUpdateError(this, QString::fromUtf8(e.what()));
        else
            qWarning("grid date editor: the date could not be written: %s", e.what());
    }
}

// --- time ------------------------------------------------------------------------------

TOyDGTimeEdit::TOyDGTimeEdit(TOYRXDBGrid *grid) : TOyDBTimeEdit(grid ? grid->viewport() : nullptr), m_grid(grid)
{
    hide();
}

bool TOyDGTimeEdit::event(QEvent *event)
{
    if (TakeTab(this, event, [this] { DoExit(); }))
        return true;
    return TOyDBTimeEdit::event(event);
}

void TOyDGTimeEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter reaches the grid as Tab and arrows reach it unchanged; the base editor still sees the
    // key before it is marked handled.
    if (IsEnter(event) || IsVerticalArrow(event)) {
        SendKeyToGrid(m_grid, IsEnter(event) ? int(Qt::Key_Tab) : event->key());
        TOyDBTimeEdit::keyPressEvent(event);
        // Handed over: it must not reach the grid a second time through the viewport.
        event->accept();
        return;
    }
    TOyDBTimeEdit::keyPressEvent(event);
}

// --- check box -------------------------------------------------------------------------

TOyDGCheckBox::TOyDGCheckBox(TOYRXDBGrid *grid) : TsDBCheckBox(grid ? grid->viewport() : nullptr), m_grid(grid)
{
    // The field values written for the checked and unchecked states.
    SetValueChecked(QStringLiteral("True"));
    SetValueUnchecked(QStringLiteral("False"));
    hide();
}

bool TOyDGCheckBox::event(QEvent *event)
{
    // The check box has no exit step, so the posted Enter only moves the grid on.
    if (IsPlainTab(event)) {
        PostEnter(this);
        event->accept();
        return true;
    }
    return TsDBCheckBox::event(event);
}

void TOyDGCheckBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (IsEnter(event) || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
        SendKeyToGrid(m_grid, IsEnter(event) ? int(Qt::Key_Tab) : key);
        TsDBCheckBox::keyPressEvent(event);
        event->accept();
        return;
    }
    TsDBCheckBox::keyPressEvent(event);
}

void TOyDGCheckBox::nextCheckState()
{
    TsDBCheckBox::nextCheckState();
    // m_caption2 holds both captions split at the first ';': with "Yes;No" a checked box shows
    // "Yes" and an unchecked one "No". Without a ';' the text is left as it is.
    const qsizetype split = m_caption2.indexOf(u';');
    if (split >= 0)
        setText(isChecked() ? m_caption2.left(split) : m_caption2.mid(split + 1));
}

// --- combo -----------------------------------------------------------------------------

TOyDGComboBox::TOyDGComboBox(TOYRXDBGrid *grid) : TOyDBComboBox(grid ? grid->viewport() : nullptr), m_grid(grid)
{
    hide();
}

bool TOyDGComboBox::event(QEvent *event)
{
    // The exit step writes the record only when a data source is linked.
    if (TakeTab(this, event, [this] {
            if (DataSource())
                DataLink()->UpdateRecord();
        }))
        return true;
    return TOyDBComboBox::event(event);
}

void TOyDGComboBox::keyPressEvent(QKeyEvent *event)
{
    if (IsEnter(event)) {
        SendKeyToGrid(m_grid, Qt::Key_Tab);
        event->accept();
        return;
    }
    // Alt+arrow, and any arrow while the list is open, stay with the combo so its own list
    // handling runs.
    if (IsVerticalArrow(event) && !(event->modifiers() & Qt::AltModifier) && !DroppedDown()) {
        SendKeyToGrid(m_grid, event->key());
        event->accept();
        return;
    }
    TOyDBComboBox::keyPressEvent(event);
}
