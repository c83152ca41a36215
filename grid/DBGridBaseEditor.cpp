/*
 * Runs the grid's in-place line editor: when it may open, how typed text reaches the current
 * record's field, and what Esc, moving to another cell or leaving the grid do with that text. The
 * editor opens through edit(), which CanEditShow gates, and is built by CreateInplaceEditor, which
 * records the editor and its cell in m_editor and m_editorIndex. The first typed change puts the
 * dataset into edit state. The text is written later, either through the delegate's setModelData
 * in CommitEditor or directly by WriteFieldText when a post asks for it through UpdateData. The
 * editor's m_modified marks unstored text, and m_commitFailed is read after setModelData to learn
 * whether the value was rejected.
 */
#include "DBGridBaseEditor.h"

#include "Abort.h"
#include "DBGridBase.h"
#include "MessageBox.h"
#include "OyGenelU.h"

#include <QApplication>
#include <QKeyEvent>

using platform::TDataSet;
using platform::TField;
using platform::TRecordPeek;

// Shift alone still counts, so Shift+a yields 'A'; an empty or unprintable text yields a null
// QChar.
QChar TypedCharacter(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const QString t = event->text();
    return !t.isEmpty() && t.front().isPrint() ? t.front() : QChar();
}

// Keys the grid handles itself while the editor is open; left and right arrows are absent, so they
// keep moving the editor's cursor.
bool IsGridKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return !(event->modifiers() & Qt::AltModifier);
    default:
        return false;
    }
}

TDBGridInplaceEdit::TDBGridInplaceEdit(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
}

// --- the in-place editor ------------------------------------------------------------------

bool TDBGridBase::EditorMode() const
{
    // The QPointer turns null when the editor widget is destroyed, so a closed editor reads as
    // false.
    return m_editor != nullptr;
}

void TDBGridBase::SetEditorMode(bool v)
{
    if (v)
        ShowEditor();
    else
        HideEditor();
}

void TDBGridBase::ShowEditor()
{
    const QModelIndex current = currentIndex();
    // AllEditTriggers passes edit()'s trigger filter, so only the current-cell test and
    // CanEditShow decide.
    if (!m_editor && current.isValid())
        edit(current, QAbstractItemView::AllEditTriggers, nullptr);
}

void TDBGridBase::HideEditor()
{
    // m_editor is tested again after CommitEditor, because the QPointer is null if the editor went
    // away meanwhile; a failed commit leaves the editor open.
    if (m_editor && CommitEditor() && m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
}

bool TDBGridBase::CanEditShow()
{
    // Row-select mode never edits single cells.
    if (!(m_options & dgEditing) || (m_options & dgRowSelect) || m_readOnly)
        return false;
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || !ds->CanModify())
        return false;
    // Only browse and edit states allow the editor; any other state refuses.
    if (ds->State() != platform::dsBrowse && ds->State() != platform::dsEdit)
        return false;
    const QModelIndex current = currentIndex();
    // RecNo is 1-based and model rows are 0-based: with RecNo 5 only row 4 may edit.
    if (!current.isValid() || current.column() >= m_columns.Count() || current.row() != ds->RecNo() - 1)
        return false;
    // A record still in browse state needs AutoEdit, because typing must be able to start the
    // edit.
    if (ds->State() == platform::dsBrowse && !(m_dataSource && m_dataSource->AutoEdit()))
        return false;
    const TColumn *column = m_columns.Items(current.column());
    TField *field = column->Field();
    if (!field || column->ReadOnly() || field->ReadOnly() || field->FieldKind() != platform::fkData)
        return false;
    // Binary values have no text to edit, unless the field turns a text into its value.
    const platform::TFieldType type = field->DataType();
    const bool binary = field->IsBlob() || type == platform::ftBytes || type == platform::ftVarBytes;
    if (binary && !field->OnSetText())
        return false;
    return CanEditCell(field);
}

bool TDBGridBase::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Only explicit requests (ShowEditor, the edit key) and a key that types a printable character
    // open the editor; clicks, double clicks and current-cell changes return false.
    switch (trigger) {
    case QAbstractItemView::AllEditTriggers:
    case QAbstractItemView::EditKeyPressed:
        break;
    case QAbstractItemView::AnyKeyPressed:
        if (!event || (event->type() != QEvent::KeyPress) || TypedCharacter(static_cast<QKeyEvent *>(event)).isNull())
            return false;
        break;
    default:
        return false;
    }
    if (index != currentIndex() || !CanEditShow())
        return false;
    return QTableView::edit(index, trigger, event);
}

QWidget *TDBGridBase::CreateInplaceEditor(QWidget *parent, const QModelIndex &index)
{
    auto *editor = new TDBGridInplaceEdit(parent);
    // A cell beyond the columns gets a plain editor without column settings.
    if (index.column() < m_columns.Count()) {
        const TColumn *column = m_columns.Items(index.column());
        editor->setFont(column->Font().Font);
        editor->setAlignment((column->Alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        if (TField *field = column->Field()) {
            const platform::TFieldType type = field->DataType();
            const bool text = type == platform::ftString || type == platform::ftWideString
                              || type == platform::ftFixedChar || type == platform::ftFixedWideChar;
            // Only text types with a positive Size limit the length; other types accept any
            // length.
            if (text && field->Size() > 0)
                editor->setMaxLength(field->Size());
        }
    }
    // textEdited fires only on user edits, not on setText, so ReloadEditor's setText does not mark
    // the text as modified.
    connect(editor, &QLineEdit::textEdited, this, [this] { EditorTextEdited(); });
    m_editor = editor;
    // A persistent index, so the recorded cell follows row changes in the model.
    m_editorIndex = index;
    return editor;
}

QString TDBGridBase::EditTextAt(const QModelIndex &index) const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || !index.isValid() || index.column() >= m_columns.Count())
        return {};
    TField *field = m_columns.Items(index.column())->Field();
    if (!field)
        return {};
    TRecordPeek peek(ds, index.row());
    return field->Text();
}

void TDBGridBase::ReloadEditor()
{
    if (!m_editor)
        return;
    m_editor->setText(EditTextAt(m_editorIndex));
    m_editor->m_modified = false;
}

void TDBGridBase::EditorTextEdited()
{
    if (!m_editor)
        return;
    // Set before the early returns, so text typed while the record is already being edited is
    // still stored later.
    m_editor->m_modified = true;
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->State() != platform::dsBrowse || !m_dataSource)
        return;
    // The record goes into edit state with the first change; the text typed stays.
    const QString typed = m_editor->text();
    const int cursor = m_editor->cursorPosition();
    m_enteringEdit = true;
    try {
        // EAbort is silent here; the IsEditing test below then decides whether the typed text
        // stays.
        m_dataSource->Edit();
    } catch (const platform::EAbort &) {
    } catch (const std::exception &e) {
        // Any other error replaces the typed text with the field's text and shows the message.
        m_enteringEdit = false;
        ReloadEditor();
        EditError(UserErrorText(e));
        return;
    }
    m_enteringEdit = false;
    // The editor may have been closed while Edit ran.
    if (!m_editor)
        return;
    // The edit did not take effect, so the typed text is discarded.
    if (!platform::IsEditing(ds)) {
        ReloadEditor();
        return;
    }
    if (m_editor->text() != typed) {
        m_editor->setText(typed);
        m_editor->setCursorPosition(cursor);
    }
    // Set again in case the editor was reloaded during Edit.
    m_editor->m_modified = true;
}

bool TDBGridBase::WriteFieldText(const QModelIndex &index, const QString &text)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || !index.isValid() || index.column() >= m_columns.Count())
        return false;
    TField *field = m_columns.Items(index.column())->Field();
    if (!field || index.row() != ds->RecNo() - 1)
        return false;
    // Errors from Edit propagate to the caller, like those from SetText.
    if (ds->State() == platform::dsBrowse && m_dataSource)
        m_dataSource->Edit();
    if (!platform::IsEditing(ds))
        return false;
    // The previous value is restored, also before rethrowing, so UpdateData called from inside
    // SetText sees the flag and does not write a second time.
    const bool wasWriting = m_writingField;
    m_writingField = true;
    try {
        field->SetText(text);
    } catch (...) {
        m_writingField = wasWriting;
        throw;
    }
    m_writingField = wasWriting;
    return true;
}

bool TDBGridBase::CommitEditor()
{
    if (!m_editor || !m_editor->m_modified)
        return true;
    m_commitFailed = false;
    // The delegate writes through the model's setData; the flag is cleared first, so only this
    // commit's rejection counts.
    itemDelegate()->setModelData(m_editor, model(), m_editorIndex);
    return !m_commitFailed;
}

void TDBGridBase::UpdateData()
{
    // A post asks for the typed text: a rejected one stops the post with its error.
    if (!m_editor || !m_editor->m_modified || m_writingField)
        return;
    // On success the editor shows the field's text again and is unmodified.
    if (WriteFieldText(m_editorIndex, m_editor->text()))
        ReloadEditor();
}

void TDBGridBase::CloseEditorUnchanged()
{
    if (!m_editor)
        return;
    // Cleared first, so the grid sees no unstored text while the editor closes.
    m_editor->m_modified = false;
    closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
}

bool TDBGridBase::EscapePressed()
{
    const bool keepEditor = m_options & dgAlwaysShowEditor;
    // A first Esc on changed text only restores the field's text; a second Esc cancels the
    // record's edit.
    if (m_editor && m_editor->m_modified) {
        ReloadEditor();
        if (!keepEditor)
            CloseEditorUnchanged();
        return true;
    }
    bool handled = false;
    if (m_editor && !keepEditor) {
        CloseEditorUnchanged();
        handled = true;
    }
    TDataSet *ds = DataSet();
    if (ds && ds->Active() && platform::IsEditing(ds)) {
        try {
            // Errors are shown, and Esc counts as handled either way.
            ds->Cancel();
        } catch (const platform::EAbort &) {
        } catch (const std::exception &e) {
            EditError(UserErrorText(e));
        }
        handled = true;
    }
    return handled;
}

bool TDBGridBase::PrepareMove(const QModelIndex &target)
{
    const QModelIndex current = currentIndex();
    if (!target.isValid() || target == current)
        return true;
    // Unstorable editor text keeps the current cell.
    if (!CommitEditor())
        return false;
    TDataSet *ds = DataSet();
    // A move within the same row does not leave the record's edit.
    if (target.row() == current.row() || !ds || !ds->Active() || !platform::IsEditing(ds))
        return true;
    try {
        // The record must leave edit state before the row changes; a failure keeps the cell.
        ds->CheckBrowseMode();
        return true;
    } catch (const platform::EAbort &) {
        return false;
    } catch (const std::exception &e) {
        EditError(UserErrorText(e));
        return false;
    }
}

void TDBGridBase::EditError(const QString &message)
{
    if (m_onEditError)
        m_onEditError(this, message);
    else
        platform::ShowMessageBox(message, QApplication::applicationDisplayName());
}

bool TDBGridBase::FocusWithin() const
{
    const QWidget *focus = QApplication::focusWidget();
    // True for the grid and any of its children, the editor included.
    return focus && (focus == this || isAncestorOf(focus));
}

bool TDBGridBase::InplaceEditorEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Esc belongs to the editor, not to the form's shortcuts; the grid may keep others.
        auto *key = static_cast<QKeyEvent *>(event);
        // Plain Esc is taken from the form's shortcuts so that it arrives here as a key press for
        // the grid.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            key->accept();
            return true;
        }
        // Ignored first, so that only an accept from the ShortcutOverride hook keeps the key.
        key->ignore();
        ShortcutOverride(key);
        return key->isAccepted();
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (IsGridKey(key)) {
            // Returning true keeps the editor from handling the key as well.
            keyPressEvent(key);
            return true;
        }
        // A typed character passes the grid's character step, then the field's valid characters.
        if (KeyPress(key))
            return true;
        const QChar c = TypedCharacter(key);
        if (!c.isNull() && m_editorIndex.isValid() && m_editorIndex.column() < m_columns.Count()) {
            const TField *field = m_columns.Items(m_editorIndex.column())->Field();
            // A character the field rejects beeps and never reaches the editor.
            if (field && !field->IsValidChar(c)) {
                QApplication::beep();
                return true;
            }
        }
        return false;
    }
    case QEvent::FocusOut: {
        auto *focus = static_cast<QFocusEvent *>(event);
        // Popups, window switches and focus moving within the grid leave the editor as it is.
        if (focus->reason() == Qt::PopupFocusReason || focus->reason() == Qt::ActiveWindowFocusReason || FocusWithin())
            return false;
        // Leaving the grid from its editor: the typed text goes into the field while the
        // field's handlers are still in place; the editor stays open on the cell.
        CommitEditor();
        // The commit's result is not checked, so FocusExit runs even when the text was rejected.
        FocusExit();
        return false;
    }
    default:
        return false;
    }
}
