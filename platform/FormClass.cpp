#include "FormClass.h"

#include <QLayout>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

const char *const kTagProperty = "Tag";

enum class PartKind { Component, Passage, Hidden };

// Qt's own parts of a widget are not components of the form: layouts, size grips and
// the parts Qt names "qt_*" are hidden, except the two that hold the form's own
// widgets (a scroll area's viewport, a tab widget's pages), which are passed through.
PartKind KindOf(const QObject *object)
{
    const QString name = object->objectName();
    if (name.startsWith(QLatin1String("qt_"))) {
        return name == QLatin1String("qt_scrollarea_viewport") || name == QLatin1String("qt_tabwidget_stackedwidget")
                   ? PartKind::Passage
                   : PartKind::Hidden;
    }
    if (qobject_cast<const QLayout *>(object) || object->inherits("QSizeGrip"))
        return PartKind::Hidden;
    return PartKind::Component;
}

// Whether what the object holds is its own business: Qt's single controls (an edit's
// text control, a combo box's list, a grid's headers) and an MDI area (its child forms
// are forms of their own).
bool HoldsOnlyItsOwnParts(const QObject *object)
{
    static const char *const kSingleControls[] = {
        "QLineEdit", "QAbstractSpinBox", "QComboBox",   "QAbstractButton", "QTabBar",   "QAbstractSlider",
        "QTextEdit", "QPlainTextEdit",   "QAbstractItemView", "QProgressBar", "QLabel", "QMdiArea",
        "QCalendarWidget",
    };
    for (const char *name : kSingleControls)
        if (object->inherits(name))
            return true;
    return false;
}

void CollectComponents(const QObject *parent, QList<QObject *> &out, bool enterFrames)
{
    for (QObject *child : parent->children()) {
        switch (KindOf(child)) {
        case PartKind::Hidden:
            continue;
        case PartKind::Passage:
            CollectComponents(child, out, enterFrames);
            continue;
        case PartKind::Component:
            break;
        }
        out.append(child);
        if ((!IsFrame(child) || enterFrames) && !HoldsOnlyItsOwnParts(child))
            CollectComponents(child, out, enterFrames);
    }
}

} // namespace

QString FormClassName(const QMetaObject *cls)
{
    if (!cls)
        return {};
    const QString name = QString::fromLatin1(cls->className());
    const qsizetype cut = name.lastIndexOf(QLatin1String("::"));
    return cut < 0 ? name : name.mid(cut + 2);
}

QString FormClassName(const QObject *object)
{
    return object ? FormClassName(object->metaObject()) : QString();
}

bool IsInstanceOf(const QObject *object, const QMetaObject *cls)
{
    return object && cls && object->metaObject()->inherits(cls);
}

QObject *NewFormInstance(const QMetaObject *cls, QObject *owner)
{
    if (!cls)
        return nullptr;
    if (owner == nullptr || owner->isWidgetType()) {
        if (QObject *made = cls->newInstance(Q_ARG(QWidget *, static_cast<QWidget *>(owner))))
            return made;
    }
    return cls->newInstance(Q_ARG(QObject *, owner));
}

QWidget *FormOfWidget(QWidget *widget)
{
    while (widget && !widget->isWindow() && widget->parentWidget()
           && !qobject_cast<QMdiSubWindow *>(widget->parentWidget()))
        widget = widget->parentWidget();
    return widget;
}

bool IsFrame(const QObject *object)
{
    return object && object->inherits("TFrame");
}

QList<QObject *> ComponentsInOrder(const QObject *owner)
{
    QList<QObject *> out;
    if (owner)
        CollectComponents(owner, out, false);
    return out;
}

QList<QObject *> ComponentsInOrderWithFrames(const QObject *owner)
{
    QList<QObject *> out;
    if (owner)
        CollectComponents(owner, out, true);
    return out;
}

QObject *FindComponentInOrder(const QObject *owner, const QString &name, bool descendIntoFrames)
{
    if (!owner)
        return nullptr;
    for (QObject *component : ComponentsInOrder(owner)) {
        if (descendIntoFrames && IsFrame(component)) {
            if (QObject *found = FindComponentInOrder(component, name, true))
                return found;
            continue;
        }
        if (component->objectName() == name)
            return component;
    }
    return nullptr;
}

int Tag(const QObject *component)
{
    return component ? component->property(kTagProperty).toInt() : 0;
}

void SetTag(QObject *component, int tag)
{
    if (component)
        component->setProperty(kTagProperty, tag);
}

} // namespace platform
