// The recording of every class of the program at once (and the importer that does it on
// each compile), apart from the recording of one class: a program that offers its scripts
// a few classes of its own links none of the program's controls, forms and data classes.
#include "OyPSClassRecorderU.h"

#include "OyPsDeclTablesU.h"
#include "OyPsHelperU.h"
#include "uPSI_Dialogs.h"
#include "uPSI_JSON.h"
#include "uPSI_StdCtrls.h"
#include "uPSI_SysUtils.h"
#include "uPSC_dateutils.h"
#include "uPSR_dateutils.h"

namespace oyps {

namespace {

// Adds a default indexed property to each of five listed classes, so a script can index the object
// itself. A row is skipped unless the compiler has already declared the class and the host
// catalogue also knows it. The default is set only when registering the property succeeds.
void declareIndexedDefaults_C(pas::Compiler &compiler)
{
    // One default property: the class, the property, the item type the index returns, and its
    // access.
    struct Row {
        const char *cls, *prop, *item;
        pas::Access access;
    } rows[] = {
        {"TDBGridColumns", "Items", "TColumn", pas::Access::ReadWrite},
        {"TFields", "Fields", "TField", pas::Access::Read},
        {"TMenuItem", "Items", "TMenuItem", pas::Access::Read},
        {"TComponent", "Components", "TComponent", pas::Access::Read},
        {"TList", "Items", "TObject", pas::Access::Read},
    };
    for (const Row &r : rows) {
        pas::ClassDecl *cls = compiler.FindClass(r.cls);
        if (!cls || !FindHostClass(QString::fromLatin1(r.cls)))
            continue;
        // The type text is the item class followed by one integer index, e.g. "TColumn integer"
        // for TDBGridColumns.Items.
        if (compiler.RegisterProperty(cls, r.prop, std::string(r.item) + " integer", r.access))
            compiler.SetDefaultProperty(cls, r.prop);
    }
}

// Registers the program classes, records TGenelClass first, then records either the global classes
// named by hash or every global class. Each class goes to the given recorder with global set to
// true.
template <class Record>
void recordAll(const QStringList &hashes, bool debugMode, Record record)
{
    RegisterProgramClasses();
    record(FindHostClass(QStringLiteral("TGenelClass")), true);
    // The list is used only outside debug mode and when its lines joined together are not blank.
    // Otherwise every global class is recorded.
    if (!debugMode && !hashes.join(QString()).trimmed().isEmpty()) {
        for (const QString &line : hashes) {
            if (line.trimmed().isEmpty())
                continue;
            bool ok = false;
            // leading blanks are read, trailing ones make the line no number
            qint64 v = line.startsWith(QLatin1Char(' ')) ? line.trimmed().toLongLong(&ok) : line.toLongLong(&ok);
            // Only leading blanks are trimmed before parsing. " 123" yields 123, but "123 " and
            // "abc" yield 0, which is skipped below.
            if (!ok || line.endsWith(QLatin1Char(' ')))
                v = 0;
            // The value is truncated to 32 bits. A hash of 0 never selects a class.
            uint32_t hash = static_cast<uint32_t>(v);
            if (!hash)
                continue;
            // A hash that matches no class, or matches a non-global class, records nothing.
            if (TOyClass *c = FindScriptClassByHash(hash); c && c->GlobalClass)
                record(c->ClassItem(), true);
        }
    } else {
        // The size is read once and the global classes are gathered before any recording. Classes
        // added to the list while recording are therefore not visited here.
        size_t n = ScriptClassList().size();
        std::vector<const TOyClassType *> global;
        for (size_t i = 0; i < n; ++i)
            if (ScriptClassList()[i]->GlobalClass)
                global.push_back(ScriptClassList()[i]->ClassItem());
        for (const TOyClassType *c : global)
            record(c, true);
    }
}

} // namespace

// Base types, graphics and the helper are declared before the classes. The indexed defaults come
// last because they look up classes that recording has declared.
void RecordAllClasses_C(pas::Compiler &compiler, const QStringList &hashes, bool debugMode)
{
    RegisterBaseTypes_C(compiler);
    RegisterProgramClasses();
    DeclareGraphics_C(compiler);
    DeclareOyHelper_C(compiler);
    recordAll(hashes, debugMode, [&](const TOyClassType *c, bool g) { RecordClass_C(compiler, c, g); });
    declareIndexedDefaults_C(compiler);
}

// The run-time counterpart. It declares no base types or graphics and binds the indexed defaults
// after the classes.
void RecordAllClasses_R(pas::Executor &exec, const QStringList &hashes, bool debugMode)
{
    RegisterProgramClasses();
    DeclareOyHelper_R(exec);
    recordAll(hashes, debugMode, [&](const TOyClassType *c, bool g) { RecordClass_R(exec, c, g); });
    RegisterIndexedDefaults_R(exec);
}

void InstallImporter(pas::ScriptEngine &engine)
{
    auto prevC = engine.OnCompImport;
    auto prevR = engine.OnExecImport;
    // The earlier handler is captured by value and runs after this importer. Every class and
    // library is therefore declared before it. An empty hash list means all global classes.
    engine.OnCompImport = [prevC](pas::ScriptEngine &e, pas::Compiler &c) {
        RecordAllClasses_C(c, {}, false);
        RegisterJSON_C(c);
        RegisterDialogs_C(c);
        RegisterStdCtrls_C(c);
        RegisterDateTimeLibrary_C(c);
        RegisterSysUtils_C(c);
        if (prevC)
            prevC(e, c);
    };
    engine.OnExecImport = [prevR](pas::ScriptEngine &e, pas::Executor &x) {
        RecordAllClasses_R(x, {}, false);
        RegisterJSON_R(x);
        RegisterDialogs_R(x);
        RegisterStdCtrls_R(x);
        RegisterDateTimeLibrary_R(x);
        RegisterSysUtils_R(x);
        if (prevR)
            prevR(e, x);
    };
}

} // namespace oyps
