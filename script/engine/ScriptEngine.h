#pragma once
// The script engine as the application sees it: script lines in, compile with the host's
// declarations, run the main block, then call the script's routines by name.
//
//   pas::ScriptEngine engine;
//   engine.AddFunction("procedure Say(const S: string);",
//                      [](pas::HostCall &c) { qInfo() << c.Str(0); });
//   engine.Script() << "procedure Main; begin Say('hello'); end;" << "begin Main; end.";
//   if (engine.Compile() && engine.Execute()) ...
//
// Typed pointers (@ and ^) reach the script's own variables and host data bound with
// SetPointerToData: each dereference is checked against the variable that lives there
// now, so a stale or made-up pointer is a script error, never a stray access.

#include "PasCompiler.h"
#include "PasProgram.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pas {

class Executor;
class HostCall;
struct RuntimeClass;

using HostFunction = std::function<void(HostCall &)>;

/// A host object as scripts hold it: the host's pointer and the script class it has.
/// Host interfaces travel the same way: a script holds a handle (see HandleTable), not a
/// counted reference, so the host keeps the object alive while scripts may use it and
/// calls ForgetObject when it goes. Scripts declare no classes or interfaces of their own.
struct ObjectRef {
    void *object = nullptr;
    const RuntimeClass *cls = nullptr;
    explicit operator bool() const { return object != nullptr; }
    bool operator==(const ObjectRef &o) const { return object == o.object; }
};

/// A class as the executor knows it: the C++ callbacks behind its members, bound by name.
struct RuntimeClass {
    std::string name;
    std::string key;
    RuntimeClass *parent = nullptr;
    uint32_t classId = 0;
    std::unordered_map<std::string, HostFunction> methods;
    std::unordered_map<std::string, HostFunction> constructors;
    struct PropertyHelper {
        HostFunction read;
        HostFunction write;
    };
    std::unordered_map<std::string, PropertyHelper> properties;
    HostFunction destructor;
    /// A helper class: its methods run on an object of any class (the object and its
    /// helper are one object, as the class importer's THelper is).
    bool anyObject = false;

    void RegisterMethod(const std::string &name, HostFunction fn);
    void RegisterConstructor(const std::string &name, HostFunction fn);
    void RegisterPropertyHelper(const std::string &name, HostFunction read, HostFunction write);
    void SetDestructor(HostFunction fn) { destructor = std::move(fn); }
    bool InheritsFrom(const RuntimeClass *other) const;
};

/// An exception that crosses between host and script: thrown by a host routine it
/// reaches the script as an exception of `className`; a script error leaving a
/// method-pointer call reaches the host as one.
class ScriptException : public std::exception {
public:
    ScriptException(QString className, QString message);
    const QString &className() const { return m_className; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_className;
    QString m_message;
    std::string m_what;
};

/// The engine's own error for a failed call when no exception handler is set.
class ScriptRuntimeError : public std::exception {
public:
    explicit ScriptRuntimeError(QString text);
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

/// How the host wants a called script function's result.
enum class ReturnKind { None, Variant, Boolean, Integer, Int64, Float, String, Object };

/// A script routine held by the host: valid while the compiled script that has it lives.
class ScriptMethod {
public:
    ScriptMethod() = default;
    ScriptMethod(std::weak_ptr<Executor> exec, int proc) : m_exec(std::move(exec)), m_proc(proc) {}
    /// Code and data both set: the routine exists and its script is still loaded.
    bool IsAssigned() const;
    int Proc() const { return m_proc; }
    std::shared_ptr<Executor> Exec() const { return m_exec.lock(); }
    /// Calls the routine with the arguments converted to its parameter types; var
    /// parameters are written back into `args`. A script error follows the engine's
    /// rules: an abort ends silently, a raised exception comes back as ScriptException
    /// with "Script Hatası :" before its message, other errors go to the engine's
    /// exception handler (OnException) or come back as ScriptRuntimeError.
    QVariant Call(QVariantList &args, ReturnKind kind = ReturnKind::Variant) const;
    QVariant Call(const QVariantList &args = {}, ReturnKind kind = ReturnKind::Variant) const;

private:
    std::weak_ptr<Executor> m_exec;
    int m_proc = -1;
};

/// The arguments, result and object of one call of a host routine.
class HostCall {
public:
    HostCall(Executor &exec, uint8_t *args, const ExternalRef &ext);
    ~HostCall();
    HostCall(const HostCall &) = delete;
    HostCall &operator=(const HostCall &) = delete;

    int Count() const { return static_cast<int>(m_ext.sig->params.size()); }
    const Param &ParamInfo(int i) const { return m_ext.sig->params[static_cast<size_t>(i)]; }
    const std::string &Name() const { return m_ext.name; }

    int64_t Int(int i) const;
    double Float(int i) const;
    /// The argument at full precision: an Extended's 80 bits, any other number converted.
    long double Extended(int i) const;
    /// Whether the argument is an Extended (also an Extended element of an array of const)
    /// whose value no Double holds: the number routines write its digits as the run-time
    /// library writes an Extended's, those of every other number as a Double's.
    bool IsExtended(int i) const;
    /// A currency argument's ten-thousandths (other numbers converted as the type rounds).
    int64_t Currency(int i) const;
    bool Bool(int i) const;
    QString Str(int i) const;
    std::string Ansi(int i) const;          // the 8-bit bytes of a string argument
    size_t Length(int i) const;             // a string argument's length in characters, without copying it
    QVariant Var(int i) const;              // any argument as a QVariant
    ObjectRef Obj(int i) const;
    template <class T> T *ObjAs(int i) const { return static_cast<T *>(Obj(i).object); }
    QVariantList OpenArray(int i) const;
    /// An open array of const (or of Variant) argument's elements as they are, currency
    /// and all; the copies are released when the holder goes.
    struct VariantList {
        std::vector<Variant> items;
        VariantList() = default;
        VariantList(const VariantList &) = delete;
        VariantList &operator=(const VariantList &) = delete;
        ~VariantList();
    };
    void VariantArgs(int i, VariantList &out) const;
    ScriptMethod Method(int i) const;
    void *Data(int i) const;                // the argument's storage (a var parameter's variable)

    void SetInt(int i, int64_t v);
    void SetFloat(int i, double v);
    void SetExtended(int i, long double v);
    void SetCurrency(int i, int64_t tenThousandths);
    void SetBool(int i, bool v);
    void SetStr(int i, const QString &v);
    void SetVar(int i, const QVariant &v);
    void SetObj(int i, ObjectRef v);

    void Return(int64_t v);
    void ReturnFloat(double v);
    /// The result at full precision when the routine's result is Extended.
    void ReturnExtended(long double v);
    void ReturnCurrency(int64_t tenThousandths);
    void ReturnBool(bool v);
    void ReturnStr(const QString &v);
    void ReturnAnsi(const std::string &bytes);
    void ReturnVar(const QVariant &v);
    void ReturnObj(ObjectRef v);
    void *ResultData() const;

    /// The object a method or property runs on; nil for plain routines.
    ObjectRef Self() const { return m_self; }
    template <class T> T *SelfAs() const { return static_cast<T *>(m_self.object); }
    /// The class a constructor creates (the class it was called on).
    const RuntimeClass *SelfClass() const { return m_selfClass; }
    Executor &Exec() const { return m_exec; }

    void setSelf(ObjectRef self) { m_self = self; }
    void setSelfClass(const RuntimeClass *c) { m_selfClass = c; }

private:
    const uint8_t *argPtr(int i) const;
    uint8_t *argPtrW(int i);
    /// Counts a copy of an argument against the script memory bound until the call ends
    /// (EOutOfMemory past it), before the copy is made.
    void chargeCopy(size_t bytes) const;

    Executor &m_exec;
    mutable size_t m_copies = 0;   // bytes chargeCopy took
    uint8_t *m_args;
    const ExternalRef &m_ext;
    ObjectRef m_self;
    const RuntimeClass *m_selfClass = nullptr;
};

/// The host routine that the executor is running on this thread (read by the class
/// importer's generic member accessors); the answer holds until the next host routine
/// asks, so a caller that runs other script code first keeps a copy.
struct ExternalCallInfo {
    std::string name;
    std::string sourceClass;
};
const ExternalCallInfo &CurrentExternalCall();
/// Cleared by a host to drop the host error of the next call; set again after every call.
void SetReportHostErrors(bool report);
bool ReportHostErrors();

/// Converts between script values and QVariant; used by HostCall and the variables API.
QVariant valueToQVariant(Executor &exec, const Type *t, const void *p);
void valueFromQVariant(Executor &exec, const Type *t, void *p, const QVariant &v, bool slotForm);

class ScriptEngine;

/// The words put before a host's or a script's exception message when it crosses between
/// them (UTF-8), followed by a line break; one text for the executor and ScriptMethod.
inline constexpr const char kScriptErrorPrefix[] = "Script Hatas\xC4\xB1 :";
/// The prefix with its line break, as the host sees it.
QString ScriptErrorPrefix();

/// A compiled script loaded for running: globals, stack, host bindings and objects.
class Executor : public std::enable_shared_from_this<Executor> {
public:
    Executor(std::shared_ptr<Program> program, ScriptEngine *engine);
    ~Executor();

    // ---- run-time import ----
    void RegisterDelphiFunction(const std::string &name, HostFunction fn);
    RuntimeClass *AddClass(const std::string &name, const std::string &parentName = "TObject");
    RuntimeClass *FindClass(const std::string &name) const;

    /// Binds every host routine the script calls; false with `error` when one is missing.
    bool Load(std::string &error);

    bool RunMain();
    QVariant CallProc(int proc, QVariantList &args, ReturnKind kind);

    /// Asks the running script to end at its next jump or call; safe from any thread.
    /// Script handlers do not run. Without `abort` the run ends as the silent abort
    /// (RunMain false with ErrorClass "EAbort", a ScriptMethod call returns quietly);
    /// with one, that exception reaches the host from the outermost RunMain or CallProc.
    /// A stop asked while nothing runs ends the next run at its first jump or call.
    void Stop(std::exception_ptr abort = nullptr);
    /// A stop was asked and the run has not ended yet.
    bool StopRequested() const;
    /// Waits `milliseconds` unless a stop is asked meanwhile; false when it was (the
    /// script then ends as the stop says once the host routine returns).
    bool WaitUnlessStopped(int64_t milliseconds);
    /// While the answer lives, a stop also calls `wake` (on the stopping thread): a host
    /// routine's dialog or event loop ends its wait that way.
    std::shared_ptr<void> WakeOnStop(std::function<void()> wake);
    /// Bounds the bytes of strings and dynamic arrays while this executor's scripts run
    /// (0: none); past it a SetLength or a concatenation is the script error "Out of memory".
    void SetMemoryLimit(int64_t bytes);
    int64_t MemoryLimit() const;
    int FindProc(const std::string &name) const;

    // ---- objects ----
    /// The handle scripts hold for a host object (the same object gives the same handle).
    uint32_t HandleOf(ObjectRef obj);
    /// The object of a handle; an unknown or stale handle raises a script error.
    ObjectRef ObjectOf(uint32_t handle) const;
    /// Frees a script-visible object: its class's destructor runs and the handle dies.
    void FreeObject(uint32_t handle);

    // ---- variables ----
    const GlobalVar *FindVariable(const std::string &name) const;
    bool SetVariable(const std::string &name, const QVariant &value);
    QVariant GetVariable(const std::string &name);
    bool SetVarToInstance(const std::string &name, ObjectRef obj);
    bool SetPointerToData(const std::string &name, void *data, BaseType type);

    // ---- errors of the last run ----
    const QString &ErrorText() const { return m_errorText; }
    const QString &ErrorClass() const { return m_errorClass; }
    SourcePos ErrorPos() const { return m_errorPos; }
    bool ErrorWasRaised() const { return m_errorRaised; }

    Program &program() { return *m_prog; }
    ScriptEngine *engine() const { return m_engine; }
    const RuntimeClass *classForId(uint32_t classId) const;
    RuntimeClass *exceptionClass(const std::string &name) const;
    uint32_t newException(const std::string &className, const std::string &message, bool engineError);

    struct Impl;
    std::unique_ptr<Impl> d;

private:
    std::shared_ptr<Program> m_prog;
    ScriptEngine *m_engine;
    QString m_errorText;
    QString m_errorClass;
    SourcePos m_errorPos;
    bool m_errorRaised = false;
    friend struct Impl;
};

/// A script file's text: UTF-8 (a byte-order mark dropped), else the 8-bit code page.
/// False with the reason in `error` when it cannot be read.
bool ReadScriptFile(const QString &path, std::u16string &text, std::string &error);

/// The engine: script lines, import hooks, compile, execute and calls by name.
class ScriptEngine {
public:
    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    QStringList &Script() { return m_script; }
    /// Names switched on for {$IFDEF} before the first line.
    std::set<std::string> &Defines() { return m_defines; }
    /// The folder {$I name} reads a relative name from (empty: the working folder).
    void SetIncludeFolder(const QString &folder) { m_includeFolder = folder; }

    // ---- hooks ----
    std::function<void(ScriptEngine &, Compiler &)> OnCompImport;
    std::function<void(ScriptEngine &, Executor &)> OnExecImport;
    std::function<void(ScriptEngine &, Compiler &)> OnCompile;   // after the imports, before the script
    std::function<void(ScriptEngine &, Executor &)> OnExecute;   // before the main block
    /// Errors of method-pointer calls that are not raised exceptions, as "%s.%s: %s".
    std::function<void(const QString &)> OnException;
    /// Where the script's Write and WriteLn send their text. Set before Compile: scripts
    /// of an engine without it have no Write or WriteLn (unless the host declares them).
    std::function<void(const QString &)> OnWrite;

    // ---- declarations kept for every compile (both halves at once) ----
    /// Each declaration keeps its own callback, also among overloads of one name.
    void AddFunction(const std::string &declaration, HostFunction fn);
    class HostClass {
    public:
        HostClass &Method(const std::string &declaration, HostFunction fn);
        HostClass &Constructor(const std::string &declaration, HostFunction fn);
        HostClass &Property(const std::string &name, const std::string &type, HostFunction read, HostFunction write = {});
        HostClass &DefaultProperty(const std::string &name);
        HostClass &Destructor(HostFunction fn);

    private:
        friend class ScriptEngine;
        std::string m_name, m_parent, m_default;
        struct Member {
            int kind;   // 0 method, 1 constructor, 2 property
            std::string declaration, name, type;
            HostFunction fn, write;
        };
        std::vector<Member> m_members;
        HostFunction m_destructor;
    };
    HostClass &AddClass(const std::string &name, const std::string &parent = "TObject");
    /// Allows "external" routines of shared libraries (off: they do not compile).
    void SetAllowDll(bool allow) { m_allowDll = allow; }
    /// Declares the standard routines and what the import hooks declare only once the
    /// script looks for a name that is not its own (see Compiler::DeferDeclarations), so
    /// that a script naming none of them starts without reading them. For a runner of
    /// plain scripts: a compile that does not need them has no host variables either. Not
    /// in debug mode, nor for an engine with its own AddFunction or AddClass declarations.
    void SetDeclareOnFirstUse(bool on) { m_declareOnFirstUse = on; }

    // ---- compile and run ----
    /// Compiles the script lines; in debug mode the names of the types the script uses
    /// are appended to `usedClassList`. True when there is no error.
    bool Compile(bool debugMode = false, QStringList *usedClassList = nullptr);
    const std::vector<CompilerMessage> &CompilerMessages() const { return m_messages; }
    /// All error texts, one per line.
    QString CompilerErrorText() const;
    /// Runs the main block; false on a run error (ExecErrorText, ExecErrorPos).
    bool Execute();
    QString ExecErrorText() const;
    SourcePos ExecErrorPos() const;
    /// The script routine of that name; unassigned when there is none.
    ScriptMethod GetProcMethod(const QString &name) const;
    std::shared_ptr<Executor> Exec() const { return m_exec; }
    /// Stops the running script (see Executor::Stop); safe from any thread.
    void Stop(std::exception_ptr abort = nullptr);
    /// The memory bound of this engine's scripts (see Executor::SetMemoryLimit).
    void SetMemoryLimit(int64_t bytes) { m_memoryLimit = bytes; }
    /// What the last compile offered (built when first asked for).
    Compiler::Catalogue Catalogue() const;

    /// Called by ScriptMethod when a call ends in an error that is not a raised exception.
    void reportError(const QString &text);

private:
    QStringList m_script;
    std::set<std::string> m_defines;
    QString m_includeFolder;
    std::vector<std::pair<std::string, HostFunction>> m_functions;
    std::vector<std::unique_ptr<HostClass>> m_classes;
    std::vector<CompilerMessage> m_messages;
    std::shared_ptr<Executor> m_exec;
    // the last compile's compiler (and the program its types live in), kept for the catalogue
    std::shared_ptr<Program> m_lastProgram;
    std::unique_ptr<Compiler> m_lastCompiler;
    mutable std::optional<Compiler::Catalogue> m_catalogue;
    bool m_allowDll = true;
    bool m_declareOnFirstUse = false;
    int64_t m_memoryLimit = 0;
    std::shared_ptr<struct StopControl> m_stop;
};

/// The name a routine declaration declares ("function Foo(...)" gives "Foo").
std::string declaredName(const std::string &declaration);

} // namespace pas

Q_DECLARE_METATYPE(pas::ObjectRef)
