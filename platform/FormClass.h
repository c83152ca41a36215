#pragma once

#include <QList>
#include <QString>

class QMetaObject;
class QObject;
class QWidget;

// A form's class, its components and their tags, the way the family's forms use them.
// A form class is its QMetaObject: made through a Q_INVOKABLE constructor taking the
// owner, "derived from" is QMetaObject::inherits, and its name is the C++ class name
// without namespace (file names and INI sections are built from it).

namespace platform {

/// The class name without namespace ("TK_FaturaF" for "erp::TK_FaturaF"); empty for none.
QString FormClassName(const QMetaObject *cls);
/// The class name of the object's most derived class without namespace; empty for none.
QString FormClassName(const QObject *object);

/// Whether object is an instance of cls or of a class derived from it; false for none.
bool IsInstanceOf(const QObject *object, const QMetaObject *cls);

/// A new instance of cls made through its Q_INVOKABLE constructor taking the owner
/// (QWidget *, else QObject *); null when the class has no such constructor or cls is
/// null. A widget made with an owner is its child, so the owner frees it.
QObject *NewFormInstance(const QMetaObject *cls, QObject *owner);

/// The form a widget stands on: its window, or the widget an MDI sub-window shows
/// (the child form itself); null for none.
QWidget *FormOfWidget(QWidget *widget);

/// Whether object is a frame: a widget that holds its own components (TFrame).
bool IsFrame(const QObject *object);

/// The components of owner in index order: its object tree depth first, children in
/// order, each before its own children. A frame is listed but not entered (it holds
/// its own). Qt's own parts are not listed: layouts, size grips, objects named "qt_*"
/// (but a scroll area's widget and a tab widget's pages are, through them), and what
/// Qt's single controls hold (an edit's, a combo box's, a button's, a grid's parts);
/// an MDI area is listed but not entered (its child forms are forms of their own).
QList<QObject *> ComponentsInOrder(const QObject *owner);

/// ComponentsInOrder with every frame followed by its own components (recursively):
/// the walk of a whole form, frames entered at their place.
QList<QObject *> ComponentsInOrderWithFrames(const QObject *owner);

/// The first of ComponentsInOrder(owner) named name exactly (case-sensitive); a frame's
/// components are searched at the frame's place and the frame itself is not matched
/// when descendIntoFrames is true. Null when none.
QObject *FindComponentInOrder(const QObject *owner, const QString &name, bool descendIntoFrames = true);

/// The component's Tag (the dynamic property "Tag", or a Q_PROPERTY of that name); 0
/// for none or an object without one.
int Tag(const QObject *component);
/// Sets the component's Tag.
void SetTag(QObject *component, int tag);

} // namespace platform
