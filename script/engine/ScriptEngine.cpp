/*
 * Keeps the host's declarations in the engine and replays them on every Compile in two halves: the
 * declarations go into a fresh Compiler, and the callbacks into a fresh Executor, bound both by
 * routine name and by declaration key. Compile first drops the previous executor, catalogue and
 * compiler. It installs a new executor only when the script, the host declarations and Load all
 * succeed, so Execute and GetProcMethod act only on the latest good compile. The stop control made
 * with the engine is handed to each executor. The executor's variable calls find a global by name
 * and follow an indirect global's stored pointer.
 */
#include "ScriptEngine.h"

#include "PasExecutorImpl.h"
#include "PasRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace pas {

// Returns the second word, or the third after a leading "class": "class function Make(...)" gives
// "Make". Blanks are bytes up to space. A word stops at the first byte that is not a letter, digit
// or underscore, and an empty declaration gives an empty name.
std::string declaredName(const std::string &declaration)
{
    size_t i = 0;
    auto skipBlanks = [&]() {
        while (i < declaration.size() && static_cast<unsigned char>(declaration[i]) <= ' ')
            ++i;
    };
    auto word = [&]() {
        skipBlanks();
        size_t b = i;
        while (i < declaration.size() && (std::isalnum(static_cast<unsigned char>(declaration[i])) || declaration[i] == '_'))
            ++i;
        return declaration.substr(b, i - b);
    };
    std::string w = word();
    if (upperName(w) == "CLASS")
        w = word();
    return word();
}

// The stop control is made once and passed to every executor, so Stop reaches whichever compile is
// running.
ScriptEngine::ScriptEngine()
    : m_stop(std::make_shared<StopControl>())
{
}

ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::AddFunction(const std::string &declaration, HostFunction fn)
{
    m_functions.emplace_back(declaration, std::move(fn));
}

ScriptEngine::HostClass &ScriptEngine::AddClass(const std::string &name, const std::string &parent)
{
    auto c = std::make_unique<HostClass>();
    c->m_name = name;
    c->m_parent = parent;
    m_classes.push_back(std::move(c));
    return *m_classes.back();
}

ScriptEngine::HostClass &ScriptEngine::HostClass::Method(const std::string &declaration, HostFunction fn)
{
    // A method keeps its declaration for the compiler and the name read from it for run-time
    // binding; type and write callback stay empty.
    m_members.push_back({0, declaration, declaredName(declaration), {}, std::move(fn), {}});
    return *this;
}

ScriptEngine::HostClass &ScriptEngine::HostClass::Constructor(const std::string &declaration, HostFunction fn)
{
    m_members.push_back({1, declaration, declaredName(declaration), {}, std::move(fn), {}});
    return *this;
}

ScriptEngine::HostClass &ScriptEngine::HostClass::Property(const std::string &name, const std::string &type, HostFunction read, HostFunction write)
{
    // A property has no declaration, and `fn` holds its read callback.
    m_members.push_back({2, {}, name, type, std::move(read), std::move(write)});
    return *this;
}

ScriptEngine::HostClass &ScriptEngine::HostClass::DefaultProperty(const std::string &name)
{
    m_default = name;
    return *this;
}

ScriptEngine::HostClass &ScriptEngine::HostClass::Destructor(HostFunction fn)
{
    m_destructor = std::move(fn);
    return *this;
}

bool ScriptEngine::Compile(bool debugMode, QStringList *usedClassList)
{
    m_messages.clear();
    m_exec.reset();   // method pointers into the previous script die with it
    m_catalogue.reset();
    m_lastCompiler.reset();
    m_lastProgram.reset();
    auto program = std::make_shared<Program>();
    std::vector<std::string> used;
    {
        auto compiler = std::make_unique<Compiler>(*program);
        Compiler &comp = *compiler;
        if (debugMode)
            comp.SetDebugClassList(&used);
        // Without DLL permission, the handler refuses every external routine.
        if (!m_allowDll)
            comp.SetExternalHandler([](ExternalRef &) { return false; });
        auto declareHost = [this](Compiler &comp) {
            declareStandardRoutines(comp);
            declareDllRoutines(comp);
            if (OnWrite)
                comp.DeclareConsoleOutput();
            // class names first, so that members and routines may name any of them
            std::vector<ClassDecl *> declared;
            // Host classes are added in AddClass order, and each parent is looked up by name at
            // that moment.
            for (const auto &cls : m_classes) {
                ClassDecl *parent = comp.FindClass(cls->m_parent);
                declared.push_back(comp.AddClassN(parent, cls->m_name));
            }
            for (size_t k = 0; k < m_classes.size(); ++k) {
                const auto &cls = m_classes[k];
                ClassDecl *c = declared[k];
                for (const auto &m : cls->m_members) {
                    // For a property, a write callback gives ReadWrite when a read callback is
                    // also set and Write otherwise; without a write callback the property is Read.
                    bool ok = m.kind == 2 ? comp.RegisterProperty(c, m.name, m.type, m.write ? (m.fn ? Access::ReadWrite : Access::Write) : Access::Read)
                                          : comp.RegisterMethod(c, m.declaration);
                    // A declaration the compiler rejects is reported and the remaining ones still
                    // declare; the error fails the compile afterwards.
                    if (!ok)
                        m_messages.push_back({CompilerMessage::Severity::Error, "Host declaration cannot be read: " + cls->m_name + "." + (m.declaration.empty() ? m.name : m.declaration), {}});
                }
                if (!cls->m_default.empty())
                    comp.SetDefaultProperty(c, cls->m_default);
            }
            for (const auto &[decl, fn] : m_functions)
                if (!comp.AddFunction(decl))
                    m_messages.push_back({CompilerMessage::Severity::Error, "Host declaration cannot be read: " + decl, {}});
            if (OnCompImport)
                OnCompImport(*this, comp);
            if (OnCompile)
                OnCompile(*this, comp);
        };
        // A plain runner's script that names nothing of the library starts without reading
        // it; what the host added itself is read by every compile, its mistakes reported.
        if (m_declareOnFirstUse && !debugMode && m_classes.empty() && m_functions.empty())
            comp.DeferDeclarations(declareHost);
        else
            declareHost(comp);
        // The folder is captured by value; an empty one resolves names against the current working
        // folder.
        comp.SetIncludeReader([folder = m_includeFolder](const std::string &name, std::u16string &text, std::string &error) {
            return ReadScriptFile(QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(QString::fromStdString(name)), text, error);
        });
        QString text = m_script.join(QLatin1Char('\n'));
        bool ok = comp.Compile(text.toStdU16String(), m_defines);
        for (const CompilerMessage &m : comp.Messages())
            m_messages.push_back(m);
        // the catalogue is read rarely (the debug views): it is built when asked for
        comp.SetDebugClassList(nullptr);
        // Kept even when the compile fails, so Catalogue can still answer from it.
        m_lastProgram = program;
        m_lastCompiler = std::move(compiler);
        // Each used name is appended unless the list already holds it, compared trimmed and
        // case-insensitively. `used` is filled only in debug mode.
        if (usedClassList) {
            for (const std::string &name : used) {
                QString n = QString::fromStdString(name);
                bool have = false;
                for (const QString &s : *usedClassList)
                    if (s.trimmed().compare(n, Qt::CaseInsensitive) == 0)
                        have = true;
                if (!have)
                    usedClassList->append(n);
            }
        }
        if (!ok)
            return false;
    }
    // Errors from unreadable host declarations fail the compile even when the script itself
    // compiled.
    for (const CompilerMessage &m : m_messages)
        if (m.severity == CompilerMessage::Severity::Error)
            return false;
    auto exec = std::make_shared<Executor>(program, this);
    exec->d->stop = m_stop;
    exec->SetMemoryLimit(m_memoryLimit);
    bindStandardRoutines(*exec);
    bindDllRoutines(*exec);
    for (const auto &[decl, fn] : m_functions) {
        // Each function is bound twice, by its declared name and by its declaration key, so
        // overloads of one name keep separate callbacks.
        exec->RegisterDelphiFunction(declaredName(decl), fn);
        exec->d->byDeclaration[Executor::Impl::declarationKey({}, decl)] = fn;
    }
    for (const auto &cls : m_classes) {
        RuntimeClass *rc = exec->AddClass(cls->m_name, cls->m_parent);
        for (const auto &m : cls->m_members) {
            // Kind 0 is a method and 1 a constructor. Kind 2 is a property, whose read and write
            // callbacks register together.
            if (m.kind == 0)
                rc->RegisterMethod(m.name, m.fn);
            else if (m.kind == 1)
                rc->RegisterConstructor(m.name, m.fn);
            else
                rc->RegisterPropertyHelper(m.name, m.fn, m.write);
            // Properties have no declaration, so only methods and constructors get a
            // declaration-key entry.
            if (m.kind != 2)
                exec->d->byDeclaration[Executor::Impl::declarationKey(cls->m_name, m.declaration)] = m.fn;
        }
        if (cls->m_destructor)
            rc->SetDestructor(cls->m_destructor);
    }
    if (OnExecImport)
        OnExecImport(*this, *exec);
    std::string error;
    // A failed Load leaves m_exec empty, so Execute returns false until the next good compile.
    if (!exec->Load(error)) {
        m_messages.push_back({CompilerMessage::Severity::Error, error, {}});
        return false;
    }
    m_exec = exec;
    return true;
}

// Built once per compile, since Compile resets it; without a kept compiler the catalogue is empty.
Compiler::Catalogue ScriptEngine::Catalogue() const
{
    if (!m_catalogue)
        m_catalogue = m_lastCompiler ? m_lastCompiler->BuildCatalogue() : Compiler::Catalogue{};
    return *m_catalogue;
}

void ScriptEngine::Stop(std::exception_ptr abort)
{
    m_stop->request(std::move(abort));
}

// Only errors are listed, each converted from 8-bit text with ansiToWide and joined by CR LF.
QString ScriptEngine::CompilerErrorText() const
{
    QStringList lines;
    for (const CompilerMessage &m : m_messages)
        if (m.severity == CompilerMessage::Severity::Error)
            lines << QString::fromStdU16String(ansiToWide(m.MessageToString()));
    return lines.join(QStringLiteral("\r\n"));
}

bool ScriptEngine::Execute()
{
    // Without a loaded executor nothing runs; OnExecute is called before each run of the main
    // block.
    if (!m_exec)
        return false;
    if (OnExecute)
        OnExecute(*this, *m_exec);
    return m_exec->RunMain();
}

QString ScriptEngine::ExecErrorText() const
{
    return m_exec ? m_exec->ErrorText() : QStringLiteral("The script is not compiled");
}

SourcePos ScriptEngine::ExecErrorPos() const
{
    return m_exec ? m_exec->ErrorPos() : SourcePos{};
}

// The ScriptMethod holds the executor weakly, so a recompile that replaces it leaves earlier
// ScriptMethods unassigned.
ScriptMethod ScriptEngine::GetProcMethod(const QString &name) const
{
    if (!m_exec)
        return {};
    int proc = m_exec->FindProc(name.toStdString());
    if (proc < 0)
        return {};
    return ScriptMethod(m_exec, proc);
}

void ScriptEngine::reportError(const QString &text)
{
    // With no handler set, the error is thrown to the caller.
    if (OnException)
        OnException(text);
    else
        throw ScriptRuntimeError(text);
}

// ---- variables ------------------------------------------------------------------------------------

const GlobalVar *Executor::FindVariable(const std::string &name) const
{
    // Case-insensitive linear search over the globals; the first match wins.
    std::string key = upperName(name);
    for (const GlobalVar &g : m_prog->globals)
        if (upperName(g.name) == key)
            return &g;
    return nullptr;
}

bool Executor::SetVariable(const std::string &name, const QVariant &value)
{
    const GlobalVar *g = FindVariable(name);
    if (!g)
        return false;
    uint8_t *p = d->globals + g->offset;
    // An indirect global's slot holds a pointer to its data. memcpy reads it without an alignment
    // requirement, and a null pointer (nothing bound) fails the call.
    if (g->indirect) {
        uint8_t *target = nullptr;
        std::memcpy(&target, p, sizeof target);
        if (!target)
            return false;
        p = target;
    }
    valueFromQVariant(*this, g->type, p, value, false);
    return true;
}

QVariant Executor::GetVariable(const std::string &name)
{
    const GlobalVar *g = FindVariable(name);
    if (!g)
        return QVariant();
    uint8_t *p = d->globals + g->offset;
    if (g->indirect) {
        uint8_t *target = nullptr;
        std::memcpy(&target, p, sizeof target);
        if (!target)
            return QVariant();
        p = target;
    }
    return valueToQVariant(*this, g->type, p);
}

bool Executor::SetVarToInstance(const std::string &name, ObjectRef obj)
{
    const GlobalVar *g = FindVariable(name);
    if (!g || (g->type->kind != Kind::Class && g->type->kind != Kind::Interface))
        return false;
    return SetVariable(name, QVariant::fromValue(obj));
}

bool Executor::SetPointerToData(const std::string &name, void *data, BaseType type)
{
    const GlobalVar *g = FindVariable(name);
    if (!g || !g->indirect)
        return false;
    // The script reads the data as the type it declared: the host's type must match it.
    if (g->type->baseType() != type && !(g->type->isBoolean && type == BaseType::U8))
        return false;
    // Only the pointer is stored in the slot; the data is not copied, and the script reads the
    // host's bytes through it.
    std::memcpy(d->globals + g->offset, &data, sizeof data);
    return true;
}

bool ReadScriptFile(const QString &path, std::u16string &text, std::string &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // An absent file reports "file not found"; any other failure reports QFile's own error
        // text.
        error = (QFileInfo(path).exists() ? f.errorString() : QStringLiteral("file not found")).toStdString();
        return false;
    }
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString decoded = decoder(bytes);
    // not UTF-8: the family's scripts are in the 8-bit code page
    text = decoder.hasError() ? ansiToWide(bytes.toStdString()) : decoded.toStdU16String();
    return true;
}

} // namespace pas
