#include "ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace platform {

namespace {

QRect WorkArea(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

class WindowFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
                FitToScreen(widget);
        }
        return false;
    }
};

} // namespace

QMargins FrameMargins(const QWidget *window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return QMargins();
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (window->isVisible() && frame != client)
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    return QMargins(border, titleBar, border, border);
}

QSize AvailableClientSize(const QWidget *window)
{
    const QRect area = WorkArea(window);
    if (area.isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return area.marginsRemoved(FrameMargins(window)).size().expandedTo(QSize(1, 1));
}

QString TitleBarText(const QString &caption)
{
    // Qt's X11 windows append a display name set apart from the application's name.
    const QString displayName = QGuiApplication::applicationDisplayName();
    if (displayName == QCoreApplication::applicationName() || caption.endsWith(displayName))
        return caption.isEmpty() ? QCoreApplication::applicationName() : caption;
    return caption.isEmpty() ? displayName : caption + QStringLiteral(" \u2014 ") + displayName;
}

int CaptionWidth(const QWidget *window, const QString &caption)
{
    // The window manager draws the title in a font of its own, commonly bold and a point
    // or two larger than the text of the dialogs, beside the window's icon and its
    // minimise, maximise and close buttons: room is kept for the larger font and five
    // buttons of a title bar's height.
    QFont title = window->font();
    title.setBold(true);
    if (title.pointSizeF() > 0)
        title.setPointSizeF(title.pointSizeF() * kTitleFontScale);
    else
        title.setPixelSize(qRound(title.pixelSize() * kTitleFontScale));
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const QMargins frame = FrameMargins(window);
    const int sides = frame.left() + frame.right();
    const int width =
        QFontMetrics(title).horizontalAdvance(TitleBarText(caption)) + kTitleBarButtons * titleBar + sides;
    const QRect area = WorkArea(window);
    return area.isEmpty() ? width : qMin(width, area.width() - sides);
}

void FitToScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    const QRect area = WorkArea(window);
    if (area.isEmpty())
        return;
    const QSize room = AvailableClientSize(window);
    const QSize size = window->size();
    if (size.width() > room.width() || size.height() > room.height()) {
        const QSize fitted = size.boundedTo(room);
        if (window->minimumSize() == window->maximumSize()) {
            window->setFixedSize(fitted);
        } else {
            window->setMinimumSize(window->minimumSize().boundedTo(fitted));
            window->resize(fitted);
        }
    }
    // A window nobody placed is placed by the window manager. One placed is placed anew
    // by its client area, which the window manager then frames: a position given with
    // move() to a window being shown counts without the frame, whose title bar would
    // then stand above the screen.
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    const QRect inside = area.marginsRemoved(FrameMargins(window));
    QRect client = window->geometry();
    client.moveLeft(qMax(inside.left(), qMin(client.left(), inside.x() + inside.width() - client.width())));
    client.moveTop(qMax(inside.top(), qMin(client.top(), inside.y() + inside.height() - client.height())));
    if (client != window->geometry())
        window->setGeometry(client);
}

void FitEveryWindowToScreen()
{
    QCoreApplication *application = QApplication::instance();
    if (!application || application->findChild<QObject *>(QStringLiteral("WindowFitter"), Qt::FindDirectChildrenOnly))
        return;
    auto *fitter = new WindowFitter(application);
    fitter->setObjectName(QStringLiteral("WindowFitter"));
    application->installEventFilter(fitter);
}

} // namespace platform
