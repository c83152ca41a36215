#pragma once
// The classes the routine library's declarations name beyond what the importer offers:
// the pointer list scripts know as TList (FindClassToCompList answers one), and empty
// stand-ins for data classes a host may not import.

#include "ScriptEngine.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace oyps {

/// A list of objects a script receives and frees (TList); an item freed meanwhile reads
/// back as nil.
class TScriptList {
public:
    std::vector<QPointer<QObject>> Items;
    /// Item Index; EListError "List index out of bounds (Index)" outside the list.
    QObject *Item(int64_t Index) const;
};

/// The QObject a script's object reference holds; null for nil and for objects that are no
/// QObject (a TToIntClass, a TList).
QObject *QObjectOfRef(const pas::ObjectRef &ref);

/// Declares TList and TClipboard (and the classes unit's TStringList) to the catalogue once (called by the declaring hooks).
void RegisterRoutineClasses();
/// Makes every class the declarations name known to the compiler: the catalogue's own
/// when it has one, else an empty class.
void DeclareRoutineTypes_C(pas::Compiler &compiler);
/// The run-time side of the catalogue classes DeclareRoutineTypes_C declared.
void DeclareRoutineTypes_R(pas::Executor &exec);

} // namespace oyps
