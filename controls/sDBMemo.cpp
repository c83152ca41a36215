/*
 * Binds a plain-text editor to one field through the link. DataChange loads the field's text,
 * textChanged marks the link modified, UpdateData writes Text() back, and losing the focus runs
 * UpdateRecord. The editor stays read-only outside edit state, and keys that edit text call Edit
 * first. Line breaks are kept as LF in the editor and written back as CR LF.
 */
#include "sDBMemo.h"

#include "DataSet.h"
#include "FieldDataLink.h"

#include <QKeyEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDbMemo, "nuvato.controls.dbmemo")

TsDBMemo::TsDBMemo(QWidget *parent)
    : QPlainTextEdit(parent)
    , TDataAwareControl(
          this, [this] { DataChange(); }, [this] { EditingChange(); }, [this] { EditingChange(); },
          [this] { UpdateData(); })
{
    setReadOnly(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Text set by DataChange is no user edit, so m_showingField keeps it from marking the link
        // modified.
        if (!m_showingField)
            m_link->Modified();
    });
}

QString TsDBMemo::Text() const
{
    // Example: "a\nb" is returned as "a\r\nb".
    return toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void TsDBMemo::DataChange()
{
    platform::TField *field = m_link->Field();
    QString text = field ? field->AsString() : QString();
    // CR LF is replaced first and a lone CR after it, so "a\r\nb\rc" becomes "a\nb\nc" with no
    // doubled breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // Entering edit state announces the same text again: the caret stays where it is.
    if (text == toPlainText())
        return;
    m_showingField = true;
    setPlainText(text);
    m_showingField = false;
}

void TsDBMemo::EditingChange()
{
    setReadOnly(!m_link->Editing());
}

void TsDBMemo::UpdateData()
{
    if (platform::TField *field = m_link->Field())
        field->SetAsString(Text());
}

void TsDBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The reset runs only when there is something to undo; selectAll then marks the restored
        // text.
        if (m_link->IsModified()) {
            m_link->Reset();
            selectAll();
        }
        // The window decides what Esc does beyond that.
        event->ignore();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter also inserts a line, so it starts edit state too; a read-only link never asks for edit
    // state.
    if (!m_link->ReadOnly() && (enter || KeyEditsText(event)))
        m_link->Edit();
    QPlainTextEdit::keyPressEvent(event);
}

void TsDBMemo::focusOutEvent(QFocusEvent *event)
{
    try {
        // A failed write is reported but does not hold the focus; the base handler still runs
        // afterwards.
        m_link->UpdateRecord();
    } catch (const std::exception &e) {
        if (OnUpdateError)
            OnUpdateError(this, QString::fromUtf8(e.what()));
        else
            qCWarning(lcDbMemo) << "the text could not be written:" << e.what();
    }
    QPlainTextEdit::focusOutEvent(event);
}
