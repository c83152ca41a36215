#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QWidget;

// The family's action list: a QObject child of its form owning QActions in order
// (Visible, Enabled, shortcut, "ImageIndex"; OnExecute is QAction::triggered).
//
// Shortcuts are dispatched here, not by Qt: the actions are added to no widget, so Qt
// never sees their shortcuts. A key press inside a window runs the first enabled
// action with that shortcut, looking at the action lists of the focused widget's
// parents from the inside out (a form inside an MDI area before the main form), each
// list in its order, and stopping at the window. Two actions sharing a shortcut so run
// the first, where Qt would call the shortcut ambiguous and run neither.

namespace platform {

class TActionList : public QObject
{
    Q_OBJECT

public:
    /// A list owned by owner (its form); the shortcut dispatch is installed on the
    /// application the first time a list is made while one exists.
    explicit TActionList(QObject *owner = nullptr);
    ~TActionList() override;

    /// A new action named name at the end of the list, owned by it.
    QAction *AddAction(const QString &name, const QString &caption = QString());
    /// Takes action into the list (re-parented to it) at the end; an action already in
    /// it moves to the end.
    void Add(QAction *action);

    /// The actions in list order.
    QList<QAction *> Actions() const;
    int ActionCount() const;
    /// The action at index; null outside 0 .. ActionCount() - 1.
    QAction *Action(int index) const;
    /// The first action named name, ignoring case (component names of the family are
    /// case-insensitive); null when none.
    QAction *FindAction(const QString &name) const;

    /// Runs the first enabled action of this list whose shortcut is key; whether one
    /// ran. A list whose own Enabled is off runs nothing.
    bool IsShortCut(QKeyCombination key);

    /// Whether the list takes part in shortcut dispatch (the original's State).
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }

    /// The shortcut dispatch for a key pressed in target: runs the first enabled action
    /// with that shortcut among the action lists of target and its parents, inside out,
    /// up to its window; whether one ran.
    static bool DispatchShortCut(QWidget *target, QKeyCombination key);

private:
    bool m_enabled = true;
};

/// An action's image index (the dynamic property "ImageIndex"); -1 when unset.
int ActionImageIndex(const QAction *action);
void SetActionImageIndex(QAction *action, int index);

/// Whether a command has a click handler: something besides what listens to every
/// command that the menus, menu bars and action group holding it hold receives its
/// triggered signal.
bool HasTriggerHandler(const QAction *action);

} // namespace platform
