/*
 * Lays out the button at the edit's right edge and drives the drop-down window that a subclass
 * supplies through PopupWindow. DropDown sizes and places that window below the edit, or above it
 * when there is no room below. It also hooks an event filter onto each new window, so that the
 * window's Hide event runs OnCloseUp, whether CloseUp hid it or a click elsewhere closed the
 * pop-up. Without direct input, keys that would change the text are dropped and a left click opens
 * the window instead.
 */
#include "ComboEdit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

TsCustomComboEdit::TsCustomComboEdit(QWidget *parent) : TsMaskEdit(parent)
{
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("Button"));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setAutoRaise(true);
    // The lambda drops the clicked(bool) argument and calls the virtual ButtonClick, so a subclass
    // override runs.
    connect(m_button, &QToolButton::clicked, this, [this] { ButtonClick(); });
    // The first layout uses the size at construction; resizeEvent places the button again at each
    // resize.
    PlaceButton();
}

void TsCustomComboEdit::SetButtonVisible(bool visible)
{
    m_buttonVisible = visible;
    PlaceButton();
}

void TsCustomComboEdit::SetButtonWidth(int width)
{
    // A negative width is clamped to 0.
    m_buttonWidth = qMax(0, width);
    PlaceButton();
}

void TsCustomComboEdit::PlaceButton()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // Example: edit width 200, frame 2, button width 21 puts the button at x 177, y 2, with a
    // height 4 less than the edit's.
    m_button->setGeometry(width() - frame - m_buttonWidth, frame, m_buttonWidth, qMax(0, height() - 2 * frame));
    m_button->setVisible(m_buttonVisible);
    // The right text margin is ButtonWidth(), which is 0 while hidden, so text never runs under a
    // shown button.
    setTextMargins(0, 0, ButtonWidth(), 0);
}

void TsCustomComboEdit::resizeEvent(QResizeEvent *event)
{
    TsMaskEdit::resizeEvent(event);
    PlaceButton();
}

bool TsCustomComboEdit::DroppedDown() const
{
    // The QPointer turns null when the window is deleted, so that case reads as closed.
    return m_watchedPopup && m_watchedPopup->isVisible();
}

void TsCustomComboEdit::ButtonClick()
{
    if (m_onButtonClick) {
        m_onButtonClick(this);
        return;
    }
    if (DroppedDown())
        CloseUp();
    else
        DropDown();
}

void TsCustomComboEdit::DropDown()
{
    QWidget *popup = PopupWindow();
    // An already shown window is neither moved nor shown again.
    if (!popup || popup->isVisible())
        return;
    // Filter and flags are set only for a window not seen before; the old window loses the filter
    // so its Hide no longer runs OnCloseUp.
    if (m_watchedPopup != popup) {
        if (m_watchedPopup)
            m_watchedPopup->removeEventFilter(this);
        m_watchedPopup = popup;
        popup->installEventFilter(this);
        // A drop-down window has no frame, on any platform.
        popup->setWindowFlags(popup->windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
    }
    // Sized before measuring, so the placement below uses the real height.
    popup->adjustSize();
    // Under the edit, or above it when the screen has no room below.
    const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    QPoint position = mapToGlobal(QPoint(0, height()));
    // Example: edit bottom at 1000, window 300 high, screen bottom 1079; 1300 is past 1079, so the
    // window's top goes 300 above the edit's top.
    if (position.y() + popup->height() > screen.bottom())
        position.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
    // The qMax keeps the upper bound at least screen.left(), so a window wider than the screen
    // gets a valid range and sits at the left edge.
    position.setX(qBound(screen.left(), position.x(), qMax(screen.left(), screen.right() - popup->width())));
    popup->move(position);
    popup->show();
    popup->setFocus(Qt::PopupFocusReason);
}

void TsCustomComboEdit::CloseUp()
{
    if (DroppedDown())
        m_watchedPopup->hide(); // OnCloseUp runs when the window has gone (eventFilter)
}

bool TsCustomComboEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedPopup && event->type() == QEvent::Hide && m_onCloseUp)
        m_onCloseUp(this);
    return TsMaskEdit::eventFilter(watched, event);
}

void TsCustomComboEdit::keyPressEvent(QKeyEvent *event)
{
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    // Alt+F4 is left alone to reach the window; both keys only toggle for an edit that has a
    // drop-down.
    if (altDown || (event->key() == Qt::Key_F4 && !(event->modifiers() & Qt::AltModifier))) {
        if (PopupWindow()) {
            DroppedDown() ? CloseUp() : DropDown();
            return;
        }
    }
    if (!m_directInput && !isReadOnly()) {
        // Without direct input the text changes only through the drop-down window.
        const bool edits = (!event->text().isEmpty() && event->text().front().isPrint())
                           || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
                           || event == QKeySequence::Paste || event == QKeySequence::Cut;
        if (edits)
            return;
    }
    TsMaskEdit::keyPressEvent(event);
}

void TsCustomComboEdit::mousePressEvent(QMouseEvent *event)
{
    // Only the left button, only without direct input and only when a window exists; otherwise the
    // click places the cursor as usual.
    if (!m_directInput && event->button() == Qt::LeftButton && PopupWindow()) {
        DropDown();
        return;
    }
    TsMaskEdit::mousePressEvent(event);
}
