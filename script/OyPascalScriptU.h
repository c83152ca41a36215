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

    // ---- events, timers, host messages, shared store (OyPascalScriptEvents.cpp) ----------
    // (declared by the events' owner below this line)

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
};

} // namespace oyps
