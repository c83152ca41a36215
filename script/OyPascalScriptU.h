#pragma once
// The script host a form owns: takes one script text, expands the host's macros and form
// variables, compiles it with every import, runs its main block once and keeps it alive so
// that its procedures serve as event handlers, timer targets and message receivers.
//
//   auto *host = new oyps::TOyPascalScript(form);
//   host->SetComponent(genel, form);
//   oyps::TCompileResult r = host->Compile(text);
//   if (r.Compile) host->ComponentToGlobalVariable(form, form->objectName());

#include "ScriptEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TOyGenelCmp;

namespace oyps {

struct TOyClassType;
class TRoutineBinder;

/// What `Compile` answers: whether the script compiled and its main block ran, the error
/// text (one line per error) and the place of the last compiler error.
struct TCompileResult {
    bool Compile = false;
    QString HataMsg;
    uint32_t Pos = 0;
    uint32_t Row = 0;
    uint32_t Col = 0;
};

enum class TVType { VtObject, VtString, VtInteger, VtInt64, VtExtended, VtPointer };

/// A host variable declared to the script before it compiles and set before it runs.
struct TVariable {
    QString Name;
    TVType VariableType = TVType::VtString;
    QVariant DefValue;
    QPointer<QObject> DefValueObject;   // not owned
    QString ObjectClassName;
    void *Data = nullptr;               // VtPointer: the host memory the variable refers to
    uint8_t PointerDataType = 0;        // VtPointer: the engine's base-type code
};

/// A "{$CompFinder form, component, class[, variable]}" directive of the last compile.
struct TOyFormVariable {
    QString FullText, FormName, CompName, VarName, CompClassName;
    int ID = 0;
};

enum class TPSOpT { opConst, opVar, opProcedure, opFunction, opType };

/// One entry of the debug catalogue: what the host offers to scripts.
struct TPSOperation {
    TPSOpT OpType = TPSOpT::opProcedure;
    QString ConstName, ConstType, FClassName, VarName, VarType, MethodName, MethodParams, ResultType;
};

class TOyPascalScript : public QObject
{
    Q_OBJECT
public:
    explicit TOyPascalScript(QObject *AOwner = nullptr);
    ~TOyPascalScript() override;

    // ---- the host (OyPascalScriptU.cpp) ---------------------------------------------------
    TCompileResult Compile(const QString &AScript);
    /// The general component the host's routines use (not owned) and the component that
    /// message kind 1 frees.
    void SetComponent(TOyGenelCmp *AOyGenel, QObject *ABaseComponent);
    TVariable *AddVariable(const QString &AName, TVType AType, const QVariant &ADefValue);
    TVariable *AddVariableObject(const QString &AName, const QString &AObjectClassName, QObject *ADefValue);
    TVariable *AddVariablePointer(const QString &AName, void *AData, uint8_t ABaseType);
    void ClearVariable();
    void DefaultVaraibleYukle();
    /// Binds the form variables of the last compile to the components `AComponent` owns.
    QObject *ComponentToGlobalVariable(QObject *AComponent, const QString &ACompName);

    pas::ScriptEngine &PSScript() { return *m_engine; }
    /// The host's general component; the process-wide one when none was set.
    TOyGenelCmp *OyGenel() const;
    QObject *BaseComponent() const { return m_baseComponent; }

    bool RegisterAllClass() const { return m_registerAllClass; }
    void SetRegisterAllClass(bool v) { m_registerAllClass = v; }
    bool DebugMode() const { return m_debugMode; }
    void SetDebugMode(bool v) { m_debugMode = v; }
    QStringList &AllClassListHash() { return m_allClassListHash; }
    void SetAllClassListHash(const QStringList &list) { m_allClassListHash = list; }
    QString UniqueID() const { return m_uniqueID; }
    /// Stored ASCII-upper-cased (only a to z change).
    void SetUniqueID(const QString &id);

    /// Classes the application wants imported on every compile.
    std::vector<const TOyClassType *> RegisterClassList;

    const std::vector<std::unique_ptr<TVariable>> &VariableList() const { return m_variables; }
    const std::vector<std::unique_ptr<TVariable>> &DefVariableList() const { return m_defVariables; }
    const std::vector<std::unique_ptr<TPSOperation>> &OperationList() const { return m_operations; }
    const std::vector<std::unique_ptr<TOyFormVariable>> &FormVariableList() const { return m_formVariables; }

    /// Application hooks at the end of the compile-time and run-time imports.
    std::function<void(QObject *Sender, pas::Compiler &x)> OnScriptCompImport;
    std::function<void(QObject *Sender, pas::Executor &se)> OnScriptExecImport;
    /// Errors of script calls that are not the script's raised exceptions.
    std::function<void(const QString &AExceptText)> OnException;
    /// Message kind 3 of the host window.
    std::function<void(int AValue)> WMessage;
    /// The script's own `ScriptMessage` procedure after a successful compile.
    pas::ScriptMethod ScriptMessage;

    /// Every live host of the process, in creation order.
    static const std::vector<TOyPascalScript *> &Hosts();

    /// The script text with "{$FilePath}" and "{$fileexists(...)}" expanded.
    QString ReplaceScriptMacros(const QString &AScript) const;
    /// The script text with its "{$CompFinder ...}" directives made into variables and the
    /// procedure that assigns them appended; the form variables are rebuilt.
    QString PrepareFormVariables(const QString &AScript);
    /// Turns the type names the last debug compile used into class-name hashes.
    void UsedClassesToHashes();

    // ---- events, timers, host messages, shared store (OyPascalScriptEvents.cpp) ----------
    // (declared by the events' owner below this line)

    /// The host message number of the hidden window; its kind travels in LParam.
    static constexpr int HostMessage = 5142;

    /// Sets the script procedure AMethod as the handler of AObject's event AEventName;
    /// nothing happens when either is missing or the procedure's parameters do not fit.
    void SetEventMethod(QObject *AObject, const QString &AEventName, const QString &AMethod);
    /// Runs the handler of AObject's event AMethodName with the host as Sender; false when
    /// the object has no such event.
    bool ExecNotifyEvent(QObject *AObject, const QString &AMethodName);
    /// Calls a script procedure (no object), a saved handler or an object's member by
    /// name; the result read as AKind. Failures leave the result invalid (traced).
    QVariant ExecEvent(const pas::ObjectRef &AObject, const QString &AMethodName, const QVariantList &AParams,
                       pas::ReturnKind AKind = pas::ReturnKind::Variant);
    /// The result kind a script's `TTypeKind` ordinal asks `ExecEvent1` for.
    static pas::ReturnKind ReturnKindOfTypeKind(int ATypeKind);
    /// Calls the script procedure AEventName once after AInterval ms (looked up when the
    /// timer fires); the timer is the host's child and dies with it.
    void ExecTimerEvent(int AInterval, const QString &AEventName);
    /// Queues a call of AEventName with ASender for after the current event (kind 2).
    void PostMessageCalcEvent(const QString &AEventName, const pas::ObjectRef &ASender);
    /// Queues freeing the base component (kind 1).
    void FreeMessageBaseComponent();
    /// The hidden window: the receiver of the host messages, made on first use.
    QObject *HostWindow();
    /// Calls `ScriptMessage` of every other host (of the one whose UniqueID equals
    /// AReceiverClassName when that is set); answers how many were called.
    int SendScriptMessage(const QString &AReceiverClassName, const QString &AMessage, qint64 AParam,
                          const pas::ObjectRef &AObject);
    /// Where errors of calls from Qt into the script go: `OnException`, else a message
    /// box and "Error.Log".
    void ReportCallError(const QString &AText);

private:
    friend class THostWindow;
    struct TPendingCall {
        pas::ScriptMethod Method;
        uint32_t Sender = 0;   // handle of the Sender, 0 for nil
    };
    /// Message 5142 as the hidden window receives it.
    void HandleHostMessage(qint64 AWParam, qint64 ALParam);
    /// Runs a call from Qt into the script; nothing of it crosses the event loop.
    void RunFromEventLoop(const std::function<void()> &ACall);
    /// Sends errors of script handlers that Qt runs (clicks, key presses) to the host whose
    /// script the handler is; set up with the first host.
    static void RouteHandlerErrors();
    QObject *m_hostWindow = nullptr;
    std::unordered_map<qint64, TPendingCall> m_pendingCalls;
    qint64 m_nextCallId = 0;

public:

private:
    std::unique_ptr<pas::ScriptEngine> m_engine;
    QPointer<TOyGenelCmp> m_oyGenel;
    QPointer<QObject> m_baseComponent;
    bool m_registerAllClass = false;
    bool m_debugMode = false;
    QStringList m_allClassListHash;
    QString m_uniqueID;
    std::vector<std::unique_ptr<TVariable>> m_variables;
    std::vector<std::unique_ptr<TVariable>> m_defVariables;
    std::vector<std::unique_ptr<TPSOperation>> m_operations;
    std::vector<std::unique_ptr<TOyFormVariable>> m_formVariables;
    std::unique_ptr<TRoutineBinder> m_binder;

    void DoCompImport(pas::Compiler &x);
    void DoExecImport(pas::Executor &se);
    void DeclareVariables(pas::Compiler &x);
    void AssignVariables(pas::Executor &se);
    void BuildOperationList(const pas::Compiler &x);
};

} // namespace oyps
