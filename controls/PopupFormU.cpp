#include "PopupFormU.h"

#include "OyPopupU.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>

TPopupForm::TPopupForm(TOyPopup *owner, QWidget *host)
    : QWidget(host, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , OyPopup(owner)
{
    setObjectName(QStringLiteral("PopupForm"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    AFormClose = new QAction(this);
    AFormClose->setObjectName(QStringLiteral("AFormClose"));
    AFormClose->setShortcut(QKeySequence(Qt::Key_Escape));
    AFormClose->setShortcutContext(Qt::WindowShortcut);
    addAction(AFormClose);
    connect(AFormClose, &QAction::triggered, this, [this] {
        CancelState = true;
        close();
    });

    TimerClose.setSingleShot(true);
    TimerClose.setInterval(0);
    connect(&TimerClose, &QTimer::timeout, this, [this] {
        if (!Deactivate && isVisible() && CloseTest())
            close();
    });
    connect(qApp, &QApplication::focusChanged, this, &TPopupForm::FocusChanged);
}

TPopupForm::~TPopupForm()
{
    // Freed with its host window while showing: the borrowed control goes home first.
    if (OyPopup && OyPopup->PopupForm() == this)
        OyPopup->FormPopupClose();
}

// Whether the pop-up lost the user to another window: the focus is on another window,
// or another framed window is active, or (activation not settled yet) the pop-up itself
// still counts as active; and nothing holds it open: NotClosePopup, or the mouse over a
// not-closing control of the active window.
bool TPopupForm::CloseTest() const
{
    if (!OyPopup)
        return false;
    QWidget *focus = QApplication::focusWidget();
    QWidget *active = QApplication::activeWindow();
    bool test = false;
    if (focus && focus->window() != this)
        test = true;
    else if (active && active != this && !(active->windowFlags() & Qt::FramelessWindowHint))
        test = true;
    else if (active == this)
        test = true;
    if (!test || OyPopup->NotClosePopup)
        return false;
    const QPoint cursor = QCursor::pos();
    for (const QPointer<QWidget> &c : OyPopup->NotClosingControls()) {
        if (!c || c->window() != active)
            continue;
        const QRect area(c->mapToGlobal(QPoint(0, 0)), c->size());
        // Edges included.
        if (cursor.x() >= area.left() && cursor.x() <= area.left() + area.width() && cursor.y() >= area.top() &&
            cursor.y() <= area.top() + area.height())
            return false;
    }
    return true;
}

void TPopupForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TPopupForm::FormShow()
{
    CloseCall = false;
    CancelState = false;
    Deactivate = false;
    if (OyPopup) {
        AFormClose->setEnabled(OyPopup->EscPopupClose);
        if (OyPopup->OnPopupShow)
            OyPopup->OnPopupShow(OyPopup);
    }
}

void TPopupForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (CloseCall)
        return;
    CloseCall = true;
    TimerClose.stop();
    if (OyPopup) {
        TCloseAction action = caFree;
        if (OyPopup->OnPopupClose)
            OyPopup->OnPopupClose(this, action);
        OyPopup->Kapatiliyor = true;
        OyPopup->FormPopupClose();
    }
}

void TPopupForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || !isVisible() || CloseCall)
        return;
    if (CloseTest()) {
        Deactivate = true;
        close();
    } else {
        // The activation may not have settled yet: look again from the event loop.
        TimerClose.start();
    }
}

void TPopupForm::FocusChanged(QWidget *, QWidget *now)
{
    if (!isVisible() || CloseCall || !now || now->window() == this)
        return;
    if (CloseTest()) {
        Deactivate = true;
        close();
    }
}
