#pragma once
// The stdctrls unit over Qt's widgets (memo, list box, panel, tool bar and button, menu
// item, the combo box's items) and the TStrings view they share with every QStringList
// property: a script's change of a line is written back to its holder at once.

#include "ScriptEngine.h"

#include <QMetaProperty>
#include <QObject>
#include <QStringList>

#include <functional>

namespace oyps {

/// A script's TStrings: the lines of a holder, read from it on every use and written
/// back after every change. One view per holder and key, living as the holder's child.
class TStringsView : public QObject
{
    Q_OBJECT
public:
    std::function<QStringList()> get;
    std::function<void(const QStringList &)> set;

    /// The view of `key` on holder; `get` and `set` are given when it is made.
    static TStringsView *Of(QObject *holder, const QString &key, std::function<QStringList()> get,
                            std::function<void(const QStringList &)> set);
    /// The view of a QStringList property of a QObject.
    static TStringsView *OfProperty(QObject *holder, const QMetaProperty &property);

private:
    using QObject::QObject;
};

/// The lines a script gives a TStrings property: another TStrings' lines, or a list.
QStringList StringsOfScript(const QVariant &scriptValue);

/// Declares TStrings and the stdctrls classes to the catalogue once.
void RegisterStdCtrlsClasses();
/// The default indexed property Strings[Index] of TStrings.
void RegisterStdCtrls_C(pas::Compiler &compiler);
void RegisterStdCtrls_R(pas::Executor &exec);

} // namespace oyps
