#pragma once
// The routine library scripts get from their host beyond the engine's standard units:
// one declaration text per routine, registered in a fixed order, and its run-time binding
// found by name (any case). Each family of routines binds itself through a TRoutineBinder.

#include "ScriptEngine.h"

#include <QString>

#include <functional>
#include <unordered_map>
#include <vector>

class TOyGenelCmp;

namespace oyps {

class TOyPascalScript;

struct TRoutineDecl {
    const char *name;
    const char *declaration;
    bool openArray;   // registered with the compiler's open-array registration
};

/// Every routine of the library, in registration order.
const std::vector<TRoutineDecl> &RoutineDeclarations();

/// Collects the bindings of the routines for one executor.
class TRoutineBinder {
public:
    /// `host` may be null (a bare engine in tests); `genel` then gives the general component.
    TRoutineBinder(TOyPascalScript *host, std::function<TOyGenelCmp *()> genel);

    TOyPascalScript *Host() const { return m_host; }
    /// The general component the routines hand their calls to; a script error when none.
    TOyGenelCmp &Genel() const;
    TOyGenelCmp *GenelOrNull() const { return m_genel ? m_genel() : nullptr; }

    void Bind(const char *name, pas::HostFunction fn);
    const pas::HostFunction *Find(const char *name) const;
    /// Names of the declarations nothing bound.
    std::vector<QString> Unbound() const;

private:
    TOyPascalScript *m_host;
    std::function<TOyGenelCmp *()> m_genel;
    std::unordered_map<std::string, pas::HostFunction> m_fns;   // upper-cased names
};

// The families, each in its own file.
/// Numbers, conditions, dates, texts and encodings (string cells included).
void BindNumberTextRoutines(TRoutineBinder &b);
/// Files, folders and programs.
void BindFileRoutines(TRoutineBinder &b);
/// Messages and user interface.
void BindUiRoutines(TRoutineBinder &b);
/// Data access.
void BindDataRoutines(TRoutineBinder &b);
/// Objects, properties and components.
void BindObjectRoutines(TRoutineBinder &b);
/// Events, timers, host messages and the shared store (need a host).
void BindEventRoutines(TRoutineBinder &b);
/// The script log window.
void BindLogRoutines(TRoutineBinder &b);

/// Declares every routine to the compiler in registration order (classes the texts name
/// that the compiler does not know yet are declared empty first).
void RegisterRoutines_C(pas::Compiler &compiler);
/// Binds every routine on the executor through all families.
void RegisterRoutines_R(pas::Executor &exec, TRoutineBinder &binder);

} // namespace oyps
