/*
 * Builds the field data link owned by the control, wraps the control's parameterless handlers into
 * the link's notify-event form, and passes the published accessors straight through to the link.
 * KeyEditsText tells which key presses would change a text.
 */
#include "DataAwareControl.h"

#include "FieldDataLink.h"

#include <QKeyEvent>

TDataAwareControl::TDataAwareControl(QObject *control, TLinkEvent onDataChange, TLinkEvent onEditingChange,
                                     TLinkEvent onActiveChange, TLinkEvent onUpdateData)
    : m_link(new platform::TFieldDataLink(control))
{
    // As a QObject child the link is deleted with the control, after the derived members and this
    // base are gone.
    m_link->setParent(control);
    // An empty handler becomes nullptr, so the link sees no handler instead of a wrapper that does
    // nothing.
    const auto wrap = [](TLinkEvent handler) -> platform::TFieldDataLink::TNotifyEvent {
        if (!handler)
            return nullptr;
        return [handler = std::move(handler)](QObject *) { handler(); };
    };
    m_link->SetOnDataChange(wrap(std::move(onDataChange)));
    m_link->SetOnEditingChange(wrap(std::move(onEditingChange)));
    m_link->SetOnActiveChange(wrap(std::move(onActiveChange)));
    m_link->SetOnUpdateData(wrap(std::move(onUpdateData)));
}

TDataAwareControl::~TDataAwareControl()
{
    // Cleared so the link, which lives until the QObject base deletes it, cannot call handlers of
    // a control already torn down.
    m_link->SetOnDataChange(nullptr);
    m_link->SetOnEditingChange(nullptr);
    m_link->SetOnActiveChange(nullptr);
    m_link->SetOnUpdateData(nullptr);
}

platform::TDataSource *TDataAwareControl::DataSource() const
{
    return m_link->DataSource();
}

void TDataAwareControl::SetDataSource(platform::TDataSource *source)
{
    m_link->SetDataSource(source);
}

QString TDataAwareControl::DataField() const
{
    return m_link->FieldName();
}

void TDataAwareControl::SetDataField(const QString &name)
{
    m_link->SetFieldName(name);
}

bool TDataAwareControl::ReadOnly() const
{
    return m_link->ReadOnly();
}

void TDataAwareControl::SetReadOnly(bool on)
{
    m_link->SetReadOnly(on);
}

bool TDataAwareControl::KeyEditsText(QKeyEvent *event)
{
    const int key = event->key();
    const QString t = event->text();
    const QChar c = t.isEmpty() ? QChar() : t.front();
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Shift+Insert counts as a paste; a printable character typed with Ctrl is a shortcut and does
    // not count.
    return key == Qt::Key_Delete || key == Qt::Key_Backspace || event == QKeySequence::Paste
        || event == QKeySequence::Cut || (key == Qt::Key_Insert && (event->modifiers() & Qt::ShiftModifier))
        || (!control && c.isPrint());
}
