#pragma once
// Member access by name for scripts: from any object, `OyHelper` gives a THelper (the
// same object) whose Fields, Propertys, Events and Methods make a one-use THelperValue,
// and CallcPascal evaluates a member path such as "Button1.Caption := 'Net (KDV)'".

#include "OyPsClassesU.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

namespace oyps {

enum class TValType { vtProperty, vtField, vtEvent, vtMethod };

/// A member of an object named for one read or write; freed by its first use.
struct THelperValue {
    QString Name;
    pas::ObjectRef Self;
    TValType ValType = TValType::vtProperty;
};

/// A saved event handler or method: a script routine, or a method of a host object.
struct TOyCalcHelperEvent {
    pas::ScriptMethod Script;            ///< a script routine set as a handler
    QPointer<QObject> Obj;               ///< the object the event or method belongs to
    TValType HType = TValType::vtEvent;
    QString MName;
    /// A saved binding: the handler the event had, as it was (a script's GetEvent).
    std::shared_ptr<const TOyCalcHelperEvent> Saved;
    /// Calls it with the arguments; the result of a function, else invalid.
    QVariant Invoke(const QVariantList &args) const;
};

/// An object carried through an integer script value; scripts pass its handle.
struct TToIntClass {
    enum TOyCalcHelperDataType { ochDTObject, ochDTPointer };
    TOyCalcHelperDataType DataType = ochDTObject;
    pas::ObjectRef ObjectData;
    void *PointerData = nullptr;
    TToIntClass();
    ~TToIntClass();
    /// Whether p is a wrapper that is still alive (nothing at p is read otherwise).
    static bool IsLive(const void *p);
};

/// Arguments as scripts pass them: the handle of a live object wrapper stands for what it
/// carries (its object, or its pointer as a number), and the wrapper is used up.
QVariantList UnwrapArguments(const QVariantList &params);

/// A handler for an event made from a script routine (the host's event routines).
TOyCalcHelperEvent *ScriptEventHandler(const pas::ScriptMethod &method);

/// The handler an object's event runs now; null when none is set.
const TOyCalcHelperEvent *CurrentHandler(QObject *obj, const QString &eventName);
/// Sets (or, for null, clears) the handler of an event; false when the object has no
/// such event.
bool SetEventHandler(QObject *obj, const QString &eventName, const TOyCalcHelperEvent *handler);
/// Where errors of script handlers run by Qt go (they cannot travel up Qt's event loop).
extern std::function<void(const QString &)> OnHandlerError;
/// Where an error of a handler that is a script routine goes first, by the engine that
/// runs the routine; unset, or answering false, leaves it to OnHandlerError.
extern std::function<bool(pas::ScriptEngine *engine, const QString &text)> OnScriptHandlerError;

/// One argument text as a value: a number (a leading "-" too), True or False, else a
/// text without its quotes.
QVariant ParseScriptValue(const QString &text);
/// The member path evaluated on an object (see CallcPascal); throws ScriptException.
QVariant EvaluatePath(pas::Executor &exec, QObject *start, const pas::ObjectRef &startRef, const QString &path);

// ---- importer hooks --------------------------------------------------------------------
void DeclareOyHelper_C(pas::Compiler &compiler);
void DeclareOyHelper_R(pas::Executor &exec);
void RegisterIndexedDefaults_R(pas::Executor &exec);
/// The classes of this unit for the catalogue (THelper, THelperValue, ...).
void RegisterHelperClasses();

} // namespace oyps
