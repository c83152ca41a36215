#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;

// The family's form messages: a window message number n sent or posted to a form (or
// another receiver) is the event type QEvent::User + n. Their parameters are plain
// values, never addresses.

namespace platform {

/// The message numbers the library's forms and components exchange.
enum TFormMessageNumber : int {
    /// Sent to a form once it is prepared for showing.
    FormPreparedMessage = 5120,
    /// Posted to an open form that is brought to the front again.
    FormReactivatedMessage = 5121,
    /// The administrator settings store's own: the password prompt, ...
    AdminPromptMessage = 5121,
    /// ... and its password character.
    AdminPasswordCharMessage = 5122,
    /// Posted to a new form after it is shown.
    FormShownMessage = 5142,
};

/// The event type of message number n.
constexpr QEvent::Type FormMessageType(int number)
{
    return QEvent::Type(QEvent::User + number);
}

/// A form message: its number and two value parameters.
class TFormMessage : public QEvent
{
public:
    explicit TFormMessage(int number, qint64 wParam = 0, qint64 lParam = 0)
        : QEvent(FormMessageType(number)), m_number(number), m_wParam(wParam), m_lParam(lParam)
    {
    }
    int Number() const { return m_number; }
    qint64 WParam() const { return m_wParam; }
    qint64 LParam() const { return m_lParam; }

private:
    int m_number;
    qint64 m_wParam;
    qint64 m_lParam;
};

/// Whether event is message number n.
inline bool IsFormMessage(const QEvent *event, int number)
{
    return event && event->type() == FormMessageType(number);
}

/// Delivers message number n to receiver now; whether the receiver accepted it (the
/// event starts accepted, as every Qt event; a receiver that ignores it says no).
/// False for a null receiver.
bool SendFormMessage(QObject *receiver, int number, qint64 wParam = 0, qint64 lParam = 0);

/// Queues message number n to receiver (delivered by its thread's event loop; dropped
/// when the receiver is destroyed first). Nothing for a null receiver.
void PostFormMessage(QObject *receiver, int number, qint64 wParam = 0, qint64 lParam = 0);

} // namespace platform
