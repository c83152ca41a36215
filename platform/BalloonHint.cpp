/*
 * Keeps one pop-up window, built on first use, that holds an icon, a bold header and a wrapping
 * text. ActivateHint and ActivateHintAt each cancel the hint showing, fill the labels, size the
 * window and place it on a screen, show it without taking focus, and may start a single-shot
 * timer. That timer, a click on the window and the destruction of the anchor all end in
 * CancelHint, which hides the window but keeps it. The window has no parent, so the destructor
 * deletes it.
 */
#include "BalloonHint.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace platform {

namespace {

// The pop-up closes on a click anywhere on it, as a balloon tip does.
class BalloonWindow : public QFrame
{
public:
    // A parentless tool-tip window floats above the application's windows, and only the destructor
    // frees it.
    BalloonWindow() : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    {
        // The control the hint points at keeps the focus.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::ToolTipBase);
        setForegroundRole(QPalette::ToolTipText);
    }

protected:
    // Only hides; the same window is reused for the next hint.
    void mousePressEvent(QMouseEvent *) override { hide(); }
};

QStyle::StandardPixmap StandardIcon(BalloonHint::Icon icon)
{
    switch (icon) {
    case BalloonHint::Warning:
        return QStyle::SP_MessageBoxWarning;
    case BalloonHint::Error:
        return QStyle::SP_MessageBoxCritical;
    // NoIcon lands here too, but the callers hide the icon label for it before using this.
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

BalloonHint::BalloonHint(QObject *parent)
    : QObject(parent)
{
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &BalloonHint::CancelHint);
}

BalloonHint::~BalloonHint()
{
    // Through the QPointer, data() is null once the window is gone, and deleting null does
    // nothing.
    delete m_window.data();
}

void BalloonHint::EnsureWindow()
{
    if (m_window)
        return;
    m_window = new BalloonWindow;
    m_iconLabel = new QLabel(m_window);
    m_headerLabel = new QLabel(m_window);
    QFont bold = m_headerLabel->font();
    bold.setBold(true);
    m_headerLabel->setFont(bold);
    m_textLabel = new QLabel(m_window);
    m_textLabel->setWordWrap(true);
    auto *top = new QHBoxLayout;
    top->addWidget(m_iconLabel);
    top->addWidget(m_headerLabel, 1);
    auto *layout = new QVBoxLayout(m_window);
    layout->addLayout(top);
    layout->addWidget(m_textLabel);
}

QWidget *BalloonHint::HintWindow() const
{
    // The const_cast lets this const getter build the window on first use.
    const_cast<BalloonHint *>(this)->EnsureWindow();
    return m_window;
}

void BalloonHint::ActivateHint(QWidget *anchor, const QString &header, const QString &text, Icon icon, int visibleMs)
{
    CancelHint();
    if (!anchor)
        return;
    EnsureWindow();
    // Drops the old anchor's connection, so its later destruction cannot hide a hint that points
    // elsewhere.
    if (m_anchor)
        disconnect(m_anchor, &QObject::destroyed, this, &BalloonHint::CancelHint);
    m_anchor = anchor;
    m_header = header;
    m_text = text;
    m_icon = icon;
    connect(anchor, &QObject::destroyed, this, &BalloonHint::CancelHint);

    m_headerLabel->setText(header);
    m_textLabel->setText(text);
    if (icon == NoIcon) {
        m_iconLabel->hide();
    } else {
        const int size = anchor->style()->pixelMetric(QStyle::PM_SmallIconSize);
        m_iconLabel->setPixmap(anchor->style()->standardIcon(StandardIcon(icon)).pixmap(size, size));
        m_iconLabel->show();
    }
    m_window->adjustSize();

    // Below the control's middle when there is room on its screen, else above it.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Example: the area's bottom is 1079, the anchor's bottom edge is at 1000 and the window
        // is 120 high; 1120 > 1079, so the top becomes the anchor's top minus 120.
        if (at.y() + m_window->height() > area.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - m_window->height());
        // Keeps the right edge on the screen; qMax pins a window wider than the area to its left
        // edge.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_window->width())));
    }
    m_window->move(at);
    m_window->show();
    // With 0 or less, the hint stays until it is cancelled, clicked or its anchor is destroyed.
    if (visibleMs > 0)
        m_hideTimer.start(visibleMs);
}

void BalloonHint::ActivateHintAt(QPoint globalPos, const QString &header, const QString &text, Icon icon,
                                 int visibleMs)
{
    CancelHint();
    EnsureWindow();
    if (m_anchor)
        disconnect(m_anchor, &QObject::destroyed, this, &BalloonHint::CancelHint);
    // Anchor() now answers null, and no widget's destruction ends this hint.
    m_anchor = nullptr;
    m_header = header;
    m_text = text;
    m_icon = icon;
    m_headerLabel->setText(header);
    m_textLabel->setText(text);
    if (icon == NoIcon) {
        m_iconLabel->hide();
    } else {
        const int size = m_window->style()->pixelMetric(QStyle::PM_SmallIconSize);
        m_iconLabel->setPixmap(m_window->style()->standardIcon(StandardIcon(icon)).pixmap(size, size));
        m_iconLabel->show();
    }
    m_window->adjustSize();
    QPoint at = globalPos;
    // A point that lies on no screen is used as it is.
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_window->width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - m_window->height())));
    }
    m_window->move(at);
    m_window->show();
    if (visibleMs > 0)
        m_hideTimer.start(visibleMs);
}

void BalloonHint::CancelHint()
{
    // Stopping the timer keeps an earlier hint's timeout from hiding a newer hint.
    m_hideTimer.stop();
    if (m_window)
        m_window->hide();
}

bool BalloonHint::Active() const
{
    return m_window && m_window->isVisible();
}

} // namespace platform
