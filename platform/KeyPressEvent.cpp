/*
 * Attaches a key-press handler to a widget by installing an event filter object as the widget's
 * direct child, which is found again by its object name. The filter turns each key press into one
 * character and passes it to the handler. It then lets the press through, swallows it, or sends
 * the widget a substitute press carrying the changed character. SetOnKeyPress creates, replaces or
 * removes that filter, and OnKeyPress reads back its handler.
 */
#include "KeyPressEvent.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform {
namespace {

const char *const kFilterName = "platform_KeyPressFilter";

// Lives as the control's child, so it goes with the control.
class KeyPressFilter : public QObject
{
public:
    KeyPressFilter(QWidget *control, TKeyPressEvent handler) : QObject(control), m_handler(std::move(handler))
    {
        setObjectName(QString::fromLatin1(kFilterName));
    }

    TKeyPressEvent m_handler;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !m_handler || m_forwarding)
            return false;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        QChar key = TypedChar(*keyEvent);
        if (key.isNull())
            return false;
        const QChar typed = key;
        // The handler may change key. A null character swallows the press, an unchanged character
        // lets the original event through, and anything else is sent on as a replacement.
        m_handler(watched, key);
        if (key.isNull())
            return true;
        if (key == typed)
            return false;
        // The handler turned the key into another character: the control gets that one.
        QKeyEvent replaced(QEvent::KeyPress, 0, keyEvent->modifiers(), QString(key));
        m_forwarding = true;
        QCoreApplication::sendEvent(watched, &replaced);
        m_forwarding = false;
        // The original press is consumed, so the control receives the character only once, through
        // the substitute.
        return true;
    }

private:
    // The changed key goes to the control past the handler, which has seen it already.
    bool m_forwarding = false;

    static QChar TypedChar(const QKeyEvent &event)
    {
        switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QChar(u'\r');
        case Qt::Key_Escape:
            return QChar(0x1B);
        case Qt::Key_Backspace:
            return QChar(0x08);
        case Qt::Key_Tab:
            return QChar(u'\t');
        default:
            break;
        }
        // Other keys count only when they type exactly one UTF-16 unit; an empty or longer text
        // gives a null character, which eventFilter lets pass untouched.
        const QString text = event.text();
        return text.size() == 1 ? text.at(0) : QChar();
    }
};

KeyPressFilter *FilterOf(const QWidget *control)
{
    // Only direct children are searched, so a filter installed on a child widget is never taken
    // for this control's.
    return control ? control->findChild<KeyPressFilter *>(QString::fromLatin1(kFilterName),
                                                          Qt::FindDirectChildrenOnly)
                   : nullptr;
}

} // namespace

void SetOnKeyPress(QWidget *Control, TKeyPressEvent KeyPress)
{
    if (!Control)
        return;
    KeyPressFilter *filter = FilterOf(Control);
    if (!KeyPress) {
        if (filter) {
            Control->removeEventFilter(filter);
            // Clearing the name hides the filter from FilterOf until deleteLater runs, so a
            // handler set right afterwards gets a fresh filter instead of the one awaiting
            // deletion.
            filter->setObjectName(QString());
            filter->deleteLater();
        }
        return;
    }
    if (filter) {
        filter->m_handler = std::move(KeyPress);
        return;
    }
    filter = new KeyPressFilter(Control, std::move(KeyPress));
    Control->installEventFilter(filter);
}

TKeyPressEvent OnKeyPress(const QWidget *Control)
{
    KeyPressFilter *filter = FilterOf(Control);
    return filter ? filter->m_handler : TKeyPressEvent();
}

} // namespace platform
