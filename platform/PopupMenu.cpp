/*
 * Records, in dynamic Qt properties, which component a menu popped up for, where it popped up, and
 * which menu a control shows. Each object is held as a QPointer in a QVariant, so a destroyed
 * component or menu reads back as null. SetPopupMenu connects a control's
 * customContextMenuRequested signal once and marks the control with a flag property. The handler
 * looks up the control's current menu each time, so later SetPopupMenu calls take effect without
 * reconnecting.
 */
#include "PopupMenu.h"

#include <QMenu>
#include <QPointer>
#include <QVariant>

namespace platform {

namespace {

const char *const kComponentProperty = "_oy_popupComponent";
const char *const kPointProperty = "_oy_popupPoint";
const char *const kMenuProperty = "_oy_popupMenu";
const char *const kHookedProperty = "_oy_popupMenuHooked";

} // namespace

QObject *PopupComponent(const QMenu *menu)
{
    if (!menu)
        return nullptr;
    // A QPointer in the property: a destroyed component reads as none.
    return menu->property(kComponentProperty).value<QPointer<QObject>>().data();
}

void SetPopupComponent(QMenu *menu, QObject *component)
{
    if (menu)
        menu->setProperty(kComponentProperty, QVariant::fromValue(QPointer<QObject>(component)));
}

void PopupFor(QMenu *menu, QObject *component, const QPoint &pos)
{
    if (!menu)
        return;
    SetPopupComponent(menu, component);
    // Kept so that PopupPoint can return the screen point for as long as the menu lives; it is
    // overwritten by each later PopupFor.
    menu->setProperty(kPointProperty, pos);
    menu->popup(pos);
}

QPoint PopupPoint(const QMenu *menu)
{
    return menu ? menu->property(kPointProperty).toPoint() : QPoint();
}

void SetPopupMenu(QWidget *control, QMenu *menu)
{
    if (!control)
        return;
    control->setProperty(kMenuProperty, QVariant::fromValue(QPointer<QObject>(menu)));
    // The custom policy is needed for customContextMenuRequested to be emitted at all; a null menu
    // returns the control to its default handling.
    control->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    // The flag keeps repeated SetPopupMenu calls from adding further connections, each of which
    // would pop the menu up again.
    if (control->property(kHookedProperty).toBool())
        return;
    control->setProperty(kHookedProperty, true);
    // The control is the connection's context, so the handler goes away with it. pos is in the
    // control's coordinates; mapToGlobal turns it into the screen point PopupFor expects.
    QObject::connect(control, &QWidget::customContextMenuRequested, control, [control](const QPoint &pos) {
        if (QMenu *current = PopupMenuOf(control))
            PopupFor(current, control, control->mapToGlobal(pos));
    });
}

QMenu *PopupMenuOf(const QWidget *control)
{
    if (!control)
        return nullptr;
    // The property holds a QPointer<QObject>, so it is cast back to QMenu; an unset property or a
    // destroyed menu gives null.
    return qobject_cast<QMenu *>(control->property(kMenuProperty).value<QPointer<QObject>>().data());
}

} // namespace platform
