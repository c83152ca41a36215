#pragma once
// The class importer: declares the catalogued classes to the compiler and binds them
// at run time, every field and property through one generic reader and writer that learn
// the member's name from the host call being run.

#include "OyPsClassesU.h"

#include <QStringList>

#include <functional>

namespace oyps {

/// Asked before each read and write of a member; unassigned: every access is allowed.
using TMemberAccessEvent = std::function<void(bool IsRead, void *Obj, const QString &Name, bool &Allow)>;
extern TMemberAccessEvent OnMemberAccess;

bool CheckMemberAccess(bool IsRead, void *Obj, const QString &Name);
/// The generic accessors registered under every member's name.
void ReadMemberValue(pas::HostCall &c);
void WriteMemberValue(pas::HostCall &c);

/// The property or field of that name (any case) on an object of the class, ancestors
/// included; the lookup is kept per class and name. Null when there is neither.
struct TMemberAccess {
    std::function<QVariant(void *)> get;
    std::function<void(void *, const QVariant &)> set;
};
const TMemberAccess *FindMemberAccess(const TOyClassType *cls, const QString &name);

void RecordClass_C(pas::Compiler &compiler, const TOyClassType *cls, bool global);
void RecordClass_R(pas::Executor &exec, const TOyClassType *cls, bool global);
void RecordDataTypes_C(pas::Compiler &compiler);
/// allClassListHash: one decimal class-name hash a line (all global classes when it is
/// blank or in debug mode).
void RecordAllClasses_C(pas::Compiler &compiler, const QStringList &allClassListHash, bool debugMode);
void RecordAllClasses_R(pas::Executor &exec, const QStringList &allClassListHash, bool debugMode);
TOyClass *FindScriptClassByHash(uint32_t hash);

/// Hooks an engine up with the importer: all classes on every compile and run.
void InstallImporter(pas::ScriptEngine &engine);

} // namespace oyps
