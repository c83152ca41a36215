#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;
class TOYFormHeader;

// The main form's MDI client for the tab strips: a child form is the widget of a
// QMdiSubWindow of the main form's QMdiArea (or a window of its own). A strip never
// activates or closes a form at once: it queues the call, as the forms' own hooks then
// bring the strip in step.

namespace oymdi {

/// The QMdiArea of the main form (the form itself, its central widget or any
/// descendant); null when there is no main form or it holds none.
QMdiArea *MdiClient();

/// The sub-window holding form; null for a form that is a window of its own.
QMdiSubWindow *SubWindowOf(const QWidget *form);

/// Puts form into the main form's MDI client in a sub-window that follows the form's
/// close action: destroyed with it when the form is destroyed on close, kept (hidden)
/// otherwise. The sub-window's top left corner is in the client's view (at the top
/// left of a client not shown yet), and the client has scroll bars as needed, so that
/// a form larger than the client can be scrolled to. Answers the sub-window; null
/// without an MDI client.
QMdiSubWindow *AddMdiForm(QWidget *form);

/// Whether form (or its sub-window) is minimised.
bool IsMinimized(const QWidget *form);

/// Queues bringing form forward: a minimised one is restored first, then it becomes
/// the active sub-window (or the active window).
void PostActivate(QWidget *form);

/// Queues closing form. A form that refuses stays; one destroyed on close takes its
/// sub-window with it; any other is closed but alive, its sub-window hidden.
void PostClose(QWidget *form);

/// Closes form now as PostClose does; answers whether the form accepted.
bool CloseForm(QWidget *form);

/// The form's title bar: its child named "OyFormHeader1"; null when it has none.
TOYFormHeader *FormHeader(const QWidget *form);

/// The form's title: its title bar's title, else its window title.
QString FormTitle(const QWidget *form);

/// Follows one form for a tab strip: a child object of the form that reports its
/// activation, showing, title changes and closing. A close that the form refuses is
/// not reported; the form's destruction reaches the strip through the watcher's own
/// destruction (it is the form's child).
class TFormWatch : public QObject
{
public:
    explicit TFormWatch(QWidget *form);
    ~TFormWatch() override;

    QWidget *Form() const { return m_form; }

protected:
    /// The form became the active sub-window or window.
    virtual void FormActivated() {}
    /// The form was shown.
    virtual void FormShown() {}
    /// The form's title bar title or its window title changed (a title bar's handler
    /// set before the hook still runs first).
    virtual void TitleChanged() {}
    /// The form accepted a close (it is now hidden, and destroyed soon when it frees).
    virtual void FormClosed() {}

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    bool m_closeSeen = false;
};

} // namespace oymdi
