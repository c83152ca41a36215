/*
 * Hosts one Pascal script for a form. Compile expands the "{$FilePath}", "{$fileexists(...)}" and
 * "{$CompFinder ...}" directives, appends an empty main block, compiles the text and runs that
 * block once, and keeps the engine so the script's procedures stay callable. The four engine hooks
 * set in the constructor tie this host in: the import hooks register the libraries, catalogue
 * classes and host routines, the compile hook declares the host variables and the execute hook
 * assigns them. Each host is in a process-wide list from construction to destruction. After a
 * compile, ComponentToGlobalVariable calls the generated SetOyFormVaraible procedure to bind form
 * components to the variables the directives declared.
 */
#include "OyPascalScriptU.h"

#include "HelperOyUtils.h"
#include "OyDebugViewerLib.h"
#include "OyGenelU.h"
#include "OyPSClassRecorderU.h"
#include "OyPsEventSupport.h"
#include "OyPsRoutinesU.h"
#include "PasRuntime.h"
#include "uPSC_dateutils.h"
#include "uPSI_Dialogs.h"
#include "uPSI_JSON.h"
#include "uPSI_StdCtrls.h"
#include "uPSI_SysUtils.h"
#include "uPSR_dateutils.h"
#include "OyPsDeclTablesU.h"

#include <QFileInfo>
#include <QDir>

#include <algorithm>

namespace oyps {

namespace {

// Every live host, in construction order; the constructor appends to it, the destructor removes
// from it, and Hosts() hands it out.
std::vector<TOyPascalScript *> &hostList()
{
    static std::vector<TOyPascalScript *> hosts;
    return hosts;
}

// The units every compile imports whether or not the whole catalogue is asked for.
const char *const kStandardUnits[] = {"System",  "Classes", "Graphics", "Controls", "StdCtrls", "ExtCtrls",
                                      "ComCtrls", "Menus",   "Forms",    "Dialogs",  "DB"};

// Membership ignores case, so "stdctrls" matches "StdCtrls".
bool isStandardUnit(const QString &unit)
{
    for (const char *u : kStandardUnits)
        if (unit.compare(QLatin1String(u), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// RegisterProgramClasses runs first so ScriptClassList is filled; only global entries that have a
// class whose unit is a standard one are kept, and entries without a class are passed over.
std::vector<const TOyClassType *> standardClasses()
{
    RegisterProgramClasses();
    std::vector<const TOyClassType *> out;
    for (auto &e : ScriptClassList())
        if (e->GlobalClass && e->ClassItem() && isStandardUnit(e->ClassItem()->unitName))
            out.push_back(e->ClassItem());
    return out;
}

// The standard classes as decimal ClassNameHash texts: the list the class recorders take in place
// of AllClassListHash when not every class is imported.
QStringList standardClassHashes()
{
    QStringList hashes;
    for (const TOyClassType *c : standardClasses())
        hashes << QString::number(ClassNameHash(c->name));
    return hashes;
}

// The data-set state names are the DB unit's own constants; a host variable of that name
// would hide them.
bool skippedVariable(const QString &name)
{
    return name.compare(QLatin1String("DSEDIT"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("DSINSERT"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("DSBROWSE"), Qt::CaseInsensitive) == 0;
}

/// The script type of a pointer variable's base-type code; empty outside the table.
std::string pointerTypeName(uint8_t code)
{
    // Only the low seven bits choose the type: code 134 gives 134 % 128 = 6, "Integer", the same
    // as 6 itself; AssignVariables applies the same % 128 when binding.
    switch (code % 128) {
    case 1: return "Boolean";
    case 4: return "SmallInt";
    case 6: return "Integer";
    case 7: return "Single";
    case 8: return "Double";
    case 9: return "Extended";
    case 10: return "String";
    case 13: return "Pointer";
    case 16: return "Variant";
    case 17: return "Int64";
    case 19: return "WideString";
    default: return {};
    }
}

void replaceAllCI(QString &text, const QString &what, const QString &with)
{
    // An empty pattern leaves the text unchanged; a match ignores case and every occurrence is
    // replaced.
    if (!what.isEmpty())
        text.replace(what, with, Qt::CaseInsensitive);
}

/// The text between the first "(" and the next ")"; empty when no ")" follows.
QString extractParenText(const QString &s)
{
    // Example: "{$fileexists(data.txt)}" gives "data.txt"; a text without "(", or with no ")"
    // after it, gives an empty string.
    const qsizetype open = s.indexOf(u'(');
    if (open < 0)
        return {};
    const qsizetype close = s.indexOf(u')', open + 1);
    if (close < 0)
        return {};
    return s.mid(open + 1, close - open - 1);
}

/// Every text from a start marker through the next end marker, in order, without repeats.
QStringList collectTextBetween(const QString &text, const QString &start, const QString &end)
{
    QStringList out;
    qsizetype from = 0;
    for (;;) {
        // The start marker is found ignoring case, but the returned text keeps the script's own
        // spelling, both markers included, e.g. "{$CompFinder a,b,c}".
        const qsizetype s = text.indexOf(start, from, Qt::CaseInsensitive);
        if (s < 0)
            break;
        const qsizetype e = text.indexOf(end, s, Qt::CaseInsensitive);
        if (e < 0)
            break;
        const QString found = text.mid(s, e - s + end.size());
        // A directive written twice is collected once; replaceAllCI later replaces every copy of
        // it together.
        if (!out.contains(found))
            out << found;
        // The search resumes after the end marker, so text already collected is not scanned again.
        from = e + end.size();
    }
    return out;
}

QString programFolderOf(TOyGenelCmp *genel)
{
    // The general component's program folder is preferred, the executable folder used without one;
    // a non-empty result always ends in "/" so file names can be appended directly.
    QString dir = genel ? genel->ProgramDizini() : TUtils::Folder()->ExeFolder();
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString className(const QObject *o)
{
    // The namespace is dropped from the meta-object's class name: "oyps::TForm" gives "TForm".
    QString name = QString::fromLatin1(o->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(u':');
    return colon >= 0 ? name.mid(colon + 1) : name;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

TOyPascalScript::TOyPascalScript(QObject *AOwner)
    : QObject(AOwner), m_engine(std::make_unique<pas::ScriptEngine>())
{
    // The binder gets a callback rather than a pointer, so host routines see whatever OyGenel
    // returns at the moment of the call, including the process-wide component.
    m_binder = std::make_unique<TRoutineBinder>(this, [this] { return OyGenel(); });
    // The import hooks register libraries and classes, OnCompile declares the host variables and
    // OnExecute assigns their values, each routed to this host.
    m_engine->OnCompImport = [this](pas::ScriptEngine &, pas::Compiler &x) { DoCompImport(x); };
    m_engine->OnExecImport = [this](pas::ScriptEngine &, pas::Executor &se) { DoExecImport(se); };
    m_engine->OnCompile = [this](pas::ScriptEngine &, pas::Compiler &x) { DeclareVariables(x); };
    m_engine->OnExecute = [this](pas::ScriptEngine &, pas::Executor &se) { AssignVariables(se); };
    // A failed call's text goes to the application's handler; without one it stays the
    // engine's error for the caller to deal with.
    m_engine->OnException = [this](const QString &text) {
        if (!OnException)
            throw pas::ScriptRuntimeError(text);
        OnException(text);
    };
    // Joins the list Hosts() returns, in creation order.
    hostList().push_back(this);
    RouteHandlerErrors();
}

TOyPascalScript::~TOyPascalScript()
{
    auto &hosts = hostList();
    // Leaving the list first means Hosts() never hands out this host once its destruction has
    // begun.
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    // The stored ScriptMessage handle is dropped before the engine that compiled it goes.
    ScriptMessage = {};
    // the compiled script dies before the binder its host routines refer to
    m_engine.reset();
}

const std::vector<TOyPascalScript *> &TOyPascalScript::Hosts()
{
    return hostList();
}

void TOyPascalScript::SetComponent(TOyGenelCmp *AOyGenel, QObject *ABaseComponent)
{
    m_oyGenel = AOyGenel;
    m_baseComponent = ABaseComponent;
}

TOyGenelCmp *TOyPascalScript::OyGenel() const
{
    // A component set by SetComponent is used while it lives; the QPointer turns null when it is
    // destroyed, and the process-wide component is used from then on.
    return m_oyGenel ? m_oyGenel.data() : GlobalOyGenel();
}

void TOyPascalScript::SetUniqueID(const QString &id)
{
    m_uniqueID = AsciiUpperCase(id);
}

// ---- variables ------------------------------------------------------------------------------

TVariable *TOyPascalScript::AddVariable(const QString &AName, TVType AType, const QVariant &ADefValue)
{
    // Variables are held by unique_ptr, so the returned pointer stays valid as more are added,
    // until ClearVariable; names are not checked for duplicates.
    auto v = std::make_unique<TVariable>();
    v->Name = AName;
    v->VariableType = AType;
    v->DefValue = ADefValue;
    m_variables.push_back(std::move(v));
    return m_variables.back().get();
}

TVariable *TOyPascalScript::AddVariableObject(const QString &AName, const QString &AObjectClassName, QObject *ADefValue)
{
    auto v = std::make_unique<TVariable>();
    v->Name = AName;
    v->VariableType = TVType::VtObject;
    v->ObjectClassName = AObjectClassName;
    v->DefValueObject = ADefValue;
    m_variables.push_back(std::move(v));
    return m_variables.back().get();
}

TVariable *TOyPascalScript::AddVariablePointer(const QString &AName, void *AData, uint8_t ABaseType)
{
    // Data is kept as given, neither copied nor owned; AssignVariables binds the script variable
    // to that memory on each run.
    auto v = std::make_unique<TVariable>();
    v->Name = AName;
    v->VariableType = TVType::VtPointer;
    v->Data = AData;
    v->PointerDataType = ABaseType;
    m_variables.push_back(std::move(v));
    return m_variables.back().get();
}

void TOyPascalScript::ClearVariable()
{
    m_variables.clear();
}

void TOyPascalScript::DefaultVaraibleYukle()
{
    m_defVariables.clear();
}

void TOyPascalScript::DeclareVariables(pas::Compiler &x)
{
    // The host's own variables are declared before the default ones, each skipping the DB state
    // names.
    for (const auto *list : {&m_variables, &m_defVariables}) {
        for (const auto &v : *list) {
            if (skippedVariable(v->Name))
                continue;
            const std::string name = v->Name.toStdString();
            switch (v->VariableType) {
            case TVType::VtString: x.AddRegisteredVariable(name, "String"); break;
            case TVType::VtInteger: x.AddRegisteredVariable(name, "Integer"); break;
            case TVType::VtInt64: x.AddRegisteredVariable(name, "Int64"); break;
            case TVType::VtExtended: x.AddRegisteredVariable(name, "Extended"); break;
            case TVType::VtPointer: {
                const std::string type = pointerTypeName(v->PointerDataType);
                // A base code outside pointerTypeName's table declares nothing and only traces;
                // AssignVariables later skips the name because the executor does not know it.
                if (type.empty()) {
                    DebugTrace(QStringLiteral("pointer variable %1 not declared: base type %2 has no script type")
                                   .arg(v->Name)
                                   .arg(v->PointerDataType),
                               QStringLiteral("TOyPascalScript"));
                    break;
                }
                x.AddRegisteredPTRVariable(name, type);
                break;
            }
            case TVType::VtObject:
                // An object variable is declared only when the compiler already knows its class;
                // otherwise it is left out without a trace, and AssignVariables skips it.
                if (x.FindType(v->ObjectClassName.toStdString()))
                    x.AddRegisteredVariable(name, v->ObjectClassName.toStdString());
                break;
            }
        }
    }
    // In debug mode the catalogue is taken here, after the variables, so they appear among its
    // entries.
    if (m_debugMode)
        BuildOperationList(x);
}

void TOyPascalScript::AssignVariables(pas::Executor &se)
{
    for (const auto *list : {&m_variables, &m_defVariables}) {
        for (const auto &v : *list) {
            if (skippedVariable(v->Name))
                continue;
            const std::string name = v->Name.toStdString();
            if (!se.FindVariable(name))
                continue;   // not declared at compile time
            switch (v->VariableType) {
            case TVType::VtObject:
                // A lost or unset object assigns nil; a live one is wrapped by ScriptRef with the
                // nearest of its classes the executor knows.
                se.SetVarToInstance(name, v->DefValueObject ? ScriptRef(se, v->DefValueObject.data()) : pas::ObjectRef{});
                break;
            case TVType::VtString: se.SetVariable(name, v->DefValue.toString()); break;
            // Integer values are read as 64 bits and then cut to int.
            case TVType::VtInteger: se.SetVariable(name, static_cast<int>(v->DefValue.toLongLong())); break;
            case TVType::VtInt64: se.SetVariable(name, v->DefValue.toLongLong()); break;
            case TVType::VtExtended: se.SetVariable(name, v->DefValue.toDouble()); break;
            case TVType::VtPointer:
                // The base code goes through the same % 128 as in pointerTypeName; a mismatch only
                // traces and leaves the variable unbound.
                if (!se.SetPointerToData(name, v->Data, static_cast<pas::BaseType>(v->PointerDataType % 128)))
                    DebugTrace(QStringLiteral("pointer variable %1 not bound: base type %2 does not match its script type")
                                   .arg(v->Name)
                                   .arg(v->PointerDataType),
                               QStringLiteral("TOyPascalScript"));
                break;
            }
        }
    }
}

// ---- imports --------------------------------------------------------------------------------

void TOyPascalScript::DoCompImport(pas::Compiler &x)
{
    RegisterDateTimeLibrary_C(x);
    DeclareGraphics_C(x);
    // Only with RegisterAllClass are the classes named in AllClassListHash recorded, and only then
    // are the data types added below.
    if (m_registerAllClass)
        RecordAllClasses_C(x, m_allClassListHash, m_debugMode);
    // std, classes, graphics, controls, stdctrls, dialogs and DB: their catalogue classes
    if (m_registerAllClass) {
        for (const TOyClassType *c : standardClasses())
            RecordClass_C(x, c, true);
    } else {
        RecordAllClasses_C(x, standardClassHashes(), false);
    }
    RegisterStdCtrls_C(x);
    RegisterDialogs_C(x);
    RegisterSysUtils_C(x);
    RegisterJSON_C(x);
    // Classes the application put in RegisterClassList are recorded on every compile, after the
    // library units and with false as the second argument, unlike the standard classes.
    for (const TOyClassType *c : RegisterClassList)
        RecordClass_C(x, c, false);
    if (m_registerAllClass)
        RecordDataTypes_C(x);
    RegisterRoutines_C(x);
    // The application hook runs last, after every built-in import.
    if (OnScriptCompImport)
        OnScriptCompImport(this, x);
}

void TOyPascalScript::DoExecImport(pas::Executor &se)
{
    // Takes the same class choices as DoCompImport, so what was declared at compile time is also
    // bound here; host routines are bound through this host's binder.
    if (m_registerAllClass)
        RecordAllClasses_R(se, m_allClassListHash, m_debugMode);
    if (m_registerAllClass) {
        for (const TOyClassType *c : standardClasses())
            RecordClass_R(se, c, true);
    } else {
        RecordAllClasses_R(se, standardClassHashes(), false);
    }
    RegisterStdCtrls_R(se);
    RegisterDialogs_R(se);
    RegisterSysUtils_R(se);
    RegisterDateTimeLibrary_R(se);
    RegisterJSON_R(se);
    for (const TOyClassType *c : RegisterClassList)
        RecordClass_R(se, c, false);
    RegisterRoutines_R(se, *m_binder);
    if (OnScriptExecImport)
        OnScriptExecImport(this, se);
}

// ---- compile --------------------------------------------------------------------------------

TCompileResult TOyPascalScript::Compile(const QString &AScript)
{
    TCompileResult r;
    TOyGenelCmp *genel = OyGenel();
    if (!genel) {
        r.HataMsg = QStringLiteral("No general services component: the script cannot be compiled.");
        return r;
    }
    // A "notcompile.txt" in the program folder stops every compile: the result has Compile false
    // and an empty HataMsg, and the previous script stays in the engine.
    if (QFileInfo::exists(programFolderOf(genel) + QStringLiteral("notcompile.txt")))
        return r;
    // Default variables are cleared on each compile, before any are declared.
    m_defVariables.clear();

    QStringList &lines = m_engine->Script();
    lines.clear();
    QString text = ReplaceScriptMacros(AScript);
    text = PrepareFormVariables(text);
    // The whole expanded text becomes one entry followed by "BEGIN" and "END.", an empty main
    // block that Execute runs once.
    lines << text << QStringLiteral("BEGIN") << QStringLiteral("END.");

    // The old ScriptMessage is dropped before compiling, so after a failed compile or run it stays
    // unassigned.
    ScriptMessage = {};
    // AllClassListHash goes to the engine by pointer; in debug mode UsedClassesToHashes reworks
    // the names it holds after a successful run.
    if (m_engine->Compile(m_debugMode, &m_allClassListHash)) {
        // Compiling alone is not success: a failing main block returns its error text with Compile
        // still false.
        if (!m_engine->Execute()) {
            r.HataMsg = m_engine->ExecErrorText();
            return r;
        }
        r.Compile = true;
        if (m_debugMode)
            UsedClassesToHashes();
        // ScriptMessage is kept only when the script declares a procedure of that name.
        pas::ScriptMethod m = m_engine->GetProcMethod(QStringLiteral("ScriptMessage"));
        if (m.IsAssigned())
            ScriptMessage = m;
        return r;
    }
    // Only error-severity messages count: each adds a line joined by CR LF, and Pos, Row and Col
    // are overwritten each time, so they end as the place of the last error.
    for (const pas::CompilerMessage &m : m_engine->CompilerMessages()) {
        if (m.severity != pas::CompilerMessage::Severity::Error)
            continue;
        const QString full = QString::fromStdU16String(pas::ansiToWide(m.MessageToString()));
        r.HataMsg = r.HataMsg.isEmpty() ? full : r.HataMsg + QStringLiteral("\r\n") + full;
        r.Pos = m.where.pos;
        r.Row = m.where.row;
        r.Col = m.where.col;
    }
    return r;
}

QString TOyPascalScript::ReplaceScriptMacros(const QString &AScript) const
{
    QString text = AScript;
    // {$FilePath} becomes the executable folder, not the program folder that relative names in
    // {$fileexists} are resolved against.
    replaceAllCI(text, QStringLiteral("{$FilePath}"), TUtils::Folder()->ExeFolder());

    const QString start = QStringLiteral("{$fileexists(");
    qsizetype last = -1;
    for (;;) {
        // Each pass replaces the first remaining macro and every identical copy of it, so the
        // search restarts from the beginning of the text.
        const qsizetype at = text.indexOf(start, 0, Qt::CaseInsensitive);
        if (at < 0 || at == last)
            break;
        last = at;
        const qsizetype close = text.indexOf(u'}', at);
        if (close < 0)
            break;   // a macro without "}" stays as it is
        const QString macro = text.mid(at, close - at + 1);
        QString name = extractParenText(macro);
        bool exists = false;
        // An empty name, as in "{$fileexists()}", counts as a missing file.
        if (!name.isEmpty()) {
            try {
                name = ScriptPath(name);
                // A relative result is taken from the program folder, e.g. "cfg/a.ini" under
                // "/opt/app/" gives "/opt/app/cfg/a.ini".
                if (QFileInfo(name).isRelative())
                    name = programFolderOf(OyGenel()) + name;
                // isFile is used, so a directory of that name answers false.
                exists = QFileInfo(name).isFile();
            } catch (const pas::ScriptException &) {
                exists = false;   // a drive letter names no file here
            }
        }
        replaceAllCI(text, macro, exists ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return text;
}

QString TOyPascalScript::PrepareFormVariables(const QString &AScript)
{
    m_formVariables.clear();
    QString text = AScript;
    const QStringList found = collectTextBetween(text, QStringLiteral("{$CompFinder"), QStringLiteral("}"));
    int id = 0;
    for (const QString &line : found) {
        // The directive is lower-cased before splitting, so form, component, class and variable
        // names all reach the script in lower case; FullText keeps the original spelling for the
        // replacement.
        QString body = line.trimmed().toLower();
        body.remove(QStringLiteral("{$compfinder"));
        body.remove(u'}');
        QStringList items;
        for (const QString &item : body.split(u','))
            if (!item.trimmed().isEmpty())
                items << item.trimmed();
        // Fewer than three items shows a message and stops: directives handled so far stay
        // replaced, this one and any later ones stay in the text, the list is emptied and no
        // setter is appended.
        if (items.size() < 3) {
            if (TOyGenelCmp *genel = OyGenel())
                genel->MesajBilgi(genel->_(QStringLiteral("OyForm variable kullanım hatası.")), 1, nullptr);
            m_formVariables.clear();
            return text;
        }
        auto v = std::make_unique<TOyFormVariable>();
        // IDs run from 1 in directive order and select the setter's branch for each directive.
        v->ID = ++id;
        v->FullText = line;
        v->FormName = items[0];
        v->CompName = items[1];
        // The variable is named after the component unless a fourth item gives a name.
        v->VarName = items[1];
        v->CompClassName = items[2];
        if (items.size() > 3)
            v->VarName = items[3];
        // Example: "{$CompFinder Form1, Edit1, TEdit}" becomes the declaration "edit1:tedit;" and
        // later gets the setter line " if (AIndex=1) then edit1 := tedit(AComponent);".
        replaceAllCI(text, v->FullText, QStringLiteral("%1:%2;").arg(v->VarName, v->CompClassName));
        m_formVariables.push_back(std::move(v));
    }
    // The setter is appended at the very end, after every declaration the directives produced.
    if (!m_formVariables.empty()) {
        QStringList add{QString(), QString(),
                        QStringLiteral("procedure SetOyFormVaraible(AComponent: TComponent; AIndex: Integer);"),
                        QStringLiteral("begin")};
        for (const auto &v : m_formVariables)
            add << QStringLiteral(" if (AIndex=%1) then %2 := %3(AComponent);").arg(v->ID).arg(v->VarName, v->CompClassName);
        add << QStringLiteral("end;") << QString();
        text += QLatin1Char('\n') + add.join(QLatin1Char('\n'));
    }
    return text;
}

QObject *TOyPascalScript::ComponentToGlobalVariable(QObject *AComponent, const QString &ACompName)
{
    // AComponent is returned unchanged in every case; without form variables or a compiled setter
    // nothing is bound.
    if (!AComponent || m_formVariables.empty())
        return AComponent;
    pas::ScriptMethod setter = m_engine->GetProcMethod(QStringLiteral("SetOyFormVaraible"));
    std::shared_ptr<pas::Executor> exec = setter.Exec();
    if (!setter.IsAssigned() || !exec)
        return AComponent;
    const QString formName = AComponent->objectName();
    const QString formClass = className(AComponent);
    for (const auto &v : m_formVariables) {
        // A directive applies when its form name matches, ignoring case, the component's
        // objectName, the name passed in or its class name without namespace.
        const bool thisForm = v->FormName.compare(formName, Qt::CaseInsensitive) == 0
                              || v->FormName.compare(ACompName, Qt::CaseInsensitive) == 0
                              || v->FormName.compare(formClass, Qt::CaseInsensitive) == 0;
        if (!thisForm)
            continue;
        QObject *comp = nullptr;
        // findChildren searches all descendants, not only direct children; the first whose
        // objectName matches is bound, and later ones of the same name are ignored.
        for (QObject *child : AComponent->findChildren<QObject *>())
            if (child->objectName().compare(v->CompName, Qt::CaseInsensitive) == 0) {
                comp = child;
                break;
            }
        if (!comp)
            continue;
        // The component is wrapped for the setter's own executor and passed with the directive's
        // ID, so only that directive's branch assigns.
        setter.Call(QVariantList{QVariant::fromValue(ScriptRef(*exec, comp)), v->ID}, pas::ReturnKind::None);
    }
    return AComponent;
}

// ---- debug catalogue ------------------------------------------------------------------------

void TOyPascalScript::BuildOperationList(const pas::Compiler &x)
{
    // The catalogue is rebuilt from scratch on each debug compile.
    m_operations.clear();
    const pas::Compiler::Catalogue cat = x.BuildCatalogue();
    auto add = [this](TPSOpT type) {
        m_operations.push_back(std::make_unique<TPSOperation>());
        m_operations.back()->OpType = type;
        return m_operations.back().get();
    };
    for (const auto &r : cat.routines) {
        // A routine with an empty result type is listed as a procedure, any other as a function.
        TPSOperation *op = add(r.resultType.empty() ? TPSOpT::opProcedure : TPSOpT::opFunction);
        op->MethodName = QString::fromStdString(r.name);
        op->MethodParams = QString::fromStdString(r.params);
        op->ResultType = QString::fromStdString(r.resultType);
    }
    for (const auto &[name, type] : cat.constants) {
        TPSOperation *op = add(TPSOpT::opConst);
        op->ConstName = QString::fromStdString(name);
        op->ConstType = QString::fromStdString(type);
    }
    for (const auto &[name, type] : cat.variables) {
        TPSOperation *op = add(TPSOpT::opVar);
        op->VarName = QString::fromStdString(name);
        op->VarType = QString::fromStdString(type);
    }
    for (const std::string &name : cat.types)
        add(TPSOpT::opType)->FClassName = QString::fromStdString(name);
}

void TOyPascalScript::UsedClassesToHashes()
{
    // The walk goes backwards so removeAt does not shift entries still to be visited. Unknown
    // class names are dropped; known ones become the decimal text of their hash read as signed 32
    // bits, so hash 0xFFFFFFFF gives "-1".
    for (qsizetype i = m_allClassListHash.size() - 1; i >= 0; --i) {
        const uint32_t hash = ClassNameHash(m_allClassListHash[i].trimmed());
        if (FindScriptClassByHash(hash))
            m_allClassListHash[i] = QString::number(static_cast<int32_t>(hash));
        else
            m_allClassListHash.removeAt(i);
    }
}

} // namespace oyps
