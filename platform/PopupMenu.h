#pragma once

#include <QPoint>

class QMenu;
class QObject;
class QWidget;

// A pop-up menu remembers the component it popped up for (the original's
// PopupComponent), so that one menu can serve many controls.

namespace platform {

/// The component menu last popped up for; null when none or it was destroyed.
QObject *PopupComponent(const QMenu *menu);
/// Records component as the one menu pops up for (null clears it).
void SetPopupComponent(QMenu *menu, QObject *component);
/// Records component, then pops menu up at the screen point pos (not waiting).
void PopupFor(QMenu *menu, QObject *component, const QPoint &pos);
/// The screen point where PopupFor last popped menu up; a null point when never.
QPoint PopupPoint(const QMenu *menu);

/// Makes menu the control's context menu (the original's PopupMenu property): a
/// right click or the menu key pops it up through PopupFor, recording the control.
/// Null gives the control no menu. The menu is not owned.
void SetPopupMenu(QWidget *control, QMenu *menu);
/// The control's context menu set by SetPopupMenu; null when none or destroyed.
QMenu *PopupMenuOf(const QWidget *control);

} // namespace platform
