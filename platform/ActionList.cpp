#include "ActionList.h"

#include "ShortCuts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

const char *const kImageIndexProperty = "ImageIndex";

// Sees every key press before the focused widget does, as the family's forms look at
// their action lists before a control gets the key.
class ShortCutDispatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const QKeyCombination key = ShortCutOfKeyEvent(static_cast<QKeyEvent *>(event));
        if (key.toCombined() == 0)
            return false;
        return TActionList::DispatchShortCut(static_cast<QWidget *>(watched), key);
    }
};

void InstallDispatcherOnce()
{
    // Owned by the application, so it goes with it; a later application gets its own.
    static QPointer<ShortCutDispatcher> dispatcher;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (dispatcher || !app)
        return;
    dispatcher = new ShortCutDispatcher(app);
    app->installEventFilter(dispatcher);
}

bool MatchesShortCut(const QAction *action, QKeyCombination key)
{
    for (const QKeySequence &sequence : action->shortcuts())
        if (sequence.count() == 1 && sequence[0] == key)
            return true;
    return false;
}

// receivers() is protected: asked through a class that adds nothing.
class ActionReceivers : public QAction
{
public:
    static int Count(const QAction *action)
    {
        return static_cast<const ActionReceivers *>(action)->receivers(SIGNAL(triggered(bool)));
    }
};

} // namespace

TActionList::TActionList(QObject *owner) : QObject(owner)
{
    InstallDispatcherOnce();
}

TActionList::~TActionList() = default;

QAction *TActionList::AddAction(const QString &name, const QString &caption)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    return action;
}

void TActionList::Add(QAction *action)
{
    if (!action)
        return;
    // Re-parenting appends to the children, which is the list's order.
    action->setParent(nullptr);
    action->setParent(this);
}

QList<QAction *> TActionList::Actions() const
{
    QList<QAction *> out;
    for (QObject *child : children())
        if (auto *action = qobject_cast<QAction *>(child))
            out.append(action);
    return out;
}

int TActionList::ActionCount() const
{
    return int(Actions().size());
}

QAction *TActionList::Action(int index) const
{
    const QList<QAction *> actions = Actions();
    return index >= 0 && index < actions.size() ? actions.at(index) : nullptr;
}

QAction *TActionList::FindAction(const QString &name) const
{
    for (QAction *action : Actions())
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return action;
    return nullptr;
}

bool TActionList::IsShortCut(QKeyCombination key)
{
    if (!m_enabled)
        return false;
    for (QAction *action : Actions()) {
        if (action->isEnabled() && MatchesShortCut(action, key)) {
            action->trigger();
            return true;
        }
    }
    return false;
}

bool TActionList::DispatchShortCut(QWidget *target, QKeyCombination key)
{
    for (QWidget *widget = target; widget; widget = widget->parentWidget()) {
        // A disabled form (a list form under its wait panel) runs none of its actions.
        if (widget->isEnabled()) {
            for (QObject *child : widget->children()) {
                auto *list = qobject_cast<TActionList *>(child);
                if (list && list->IsShortCut(key))
                    return true;
            }
        }
        if (widget->isWindow())
            break;
    }
    return false;
}

int ActionImageIndex(const QAction *action)
{
    if (!action)
        return -1;
    const QVariant value = action->property(kImageIndexProperty);
    return value.isValid() ? value.toInt() : -1;
}

void SetActionImageIndex(QAction *action, int index)
{
    if (action)
        action->setProperty(kImageIndexProperty, index);
}

bool HasTriggerHandler(const QAction *action)
{
    // What holds an action may listen to its triggered signal (a menu owning it, a menu
    // bar, an action group): those listeners are counted on a probe owned and held the
    // same way, and only receivers beyond them are a handler.
    QAction probe(action->parent());
    QList<QWidget *> holders;
    for (const QObject *shown : action->associatedObjects())
        if (auto *holder = qobject_cast<QWidget *>(const_cast<QObject *>(shown)))
            holders << holder;
    for (QWidget *holder : holders)
        holder->addAction(&probe);
    if (action->actionGroup())
        action->actionGroup()->addAction(&probe);
    const int own = ActionReceivers::Count(&probe);
    if (action->actionGroup())
        action->actionGroup()->removeAction(&probe);
    for (QWidget *holder : holders)
        holder->removeAction(&probe);
    return ActionReceivers::Count(action) > own;
}

} // namespace platform
