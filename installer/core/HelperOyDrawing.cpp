/*
 * Helpers for installer windows: pausing a widget's painting, centring a control inside its form,
 * and centring a window on its screen.
 */
#include "HelperOyDrawing.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

void LockDrawing(QWidget *control, bool lock)
{
    if (!control || !control->testAttribute(Qt::WA_WState_Created))
        return;
    control->setUpdatesEnabled(!lock);
    if (!lock)
        control->update();
}

void CenterControl(QWidget *control, QWidget *form)
{
    if (!control || !form)
        return;
    // A control placed by hand must not be moved again by a layout.
    if (QWidget *parent = control->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(control);
    // Halves truncate: a form 400 wide and a control 101 wide give x = 149.
    control->move((form->width() - control->width()) / 2, (form->height() - control->height()) / 2);
}

void CenterOnScreen(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame size includes the window decorations, so the whole framed window is centred in the
    // area left free of panels.
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}
