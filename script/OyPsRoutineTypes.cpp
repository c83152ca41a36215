/*
 * Registers the host classes the script routines hand out, a clipboard and a list of objects, and
 * makes the classes their declaration texts name known to both the compiler and the executor.
 * RegisterRoutineClasses fills the host class registry once; DeclareRoutineTypes_C then records
 * each named class in the compiler, falling back to an empty TObject descendant when no host class
 * exists, and adds alias types; DeclareRoutineTypes_R records the same classes on the executor
 * only where a host class is registered. TScriptList is the list object behind TList, whose Items
 * default property and Get method both go through Item's bounds check.
 */
#include "OyPsRoutineTypes.h"

#include "OyPSClassRecorderU.h"
#include "OyPsClassesU.h"
#include "uPSI_StdCtrls.h"

#include <QClipboard>

#include <memory>

namespace oyps {

namespace {

// Class names the declaration texts use, in the order they are made known; a parent
// comes before its children.
const char *const kRoutineClasses[] = {"TStrings", "TStringList", "TList", "TDataSet", "TField", "TDBGrid", "TColumn",
                                       "TClipboard"};

// Ancestors of classes scripts hold that our hierarchy does not have: the name stands for
// the class itself, so that a connection or a form passes where the texts name them.
struct Alias {
    const char *name, *of;
};
// Each alias name is declared as a type equal to the class after it.
const Alias kAliases[] = {{"TAdCustomConnection", "TADConnection"}, {"TCustomForm", "TForm"}};

TScriptList *listOf(pas::HostCall &c)
{
    return c.SelfAs<TScriptList>();
}

} // namespace

// Valid indexes run from 0 to size-1: with three items, 3 or -1 raises EListError instead of
// reading outside the vector.
QObject *TScriptList::Item(int64_t Index) const
{
    if (Index < 0 || Index >= static_cast<int64_t>(Items.size()))
        throw pas::ScriptException(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(Index));
    return Items[static_cast<size_t>(Index)].data();
}

// Only a reference whose registered class is a QObject class is cast; any other object, or one
// with no registered class, gives null.
QObject *QObjectOfRef(const pas::ObjectRef &ref)
{
    const TOyClassType *k = ClassOfObject(ref);
    return k && k->IsQObject() ? static_cast<QObject *>(ref.object) : nullptr;
}

// Guarded by a static flag so that later calls return at once.
void RegisterRoutineClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // the classes unit's string lists and the stdctrls the declarations name
    RegisterStdCtrlsClasses();
    // the application's clipboard: its text, as scripts read and set it
    TOyClassType *clip = RegisterHostClass(QStringLiteral("TClipboard"), QStringLiteral("TComponent"), QStringLiteral("Clipbrd"),
                                           &QClipboard::staticMetaObject);
    clip->reflect = false;
    clip->properties.push_back(MemberDef("AsText", "string", TTypeKind::tkUString,
                                         [](void *p) { return QVariant(QObjectAs<QClipboard>(p)->text()); },
                                         [](void *p, const QVariant &v) { QObjectAs<QClipboard>(p)->setText(v.toString()); }));
    // Clear and HasText act on the clipboard the script object refers to; HasText is true when its
    // text is non-empty.
    clip->methods.push_back({QStringLiteral("procedure Clear;"), [](pas::HostCall &c) { c.SelfAs<QClipboard>()->clear(); }});
    clip->methods.push_back({QStringLiteral("function HasText: Boolean;"), [](pas::HostCall &c) {
                                 c.ReturnBool(!c.SelfAs<QClipboard>()->text().isEmpty());
                             }});

    TOyClassType *list = RegisterHostClass(QStringLiteral("TList"), QStringLiteral("TObject"), QStringLiteral("Classes"));
    // Freeing a script TList deletes the list object only; the objects it holds are not touched.
    list->destroy = [](void *p) { delete static_cast<TScriptList *>(p); };
    list->properties.push_back(MemberDef("Count", "Integer", TTypeKind::tkInteger, [](void *p) {
        return QVariant(static_cast<int>(static_cast<TScriptList *>(p)->Items.size()));
    }));
    list->methods.push_back({QStringLiteral("function Get(Index: Integer): TObject;"), [](pas::HostCall &c) {
                                 c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), listOf(c)->Item(c.Int(0)))));
                             }});
    list->methods.push_back({QStringLiteral("procedure Clear;"), [](pas::HostCall &c) { listOf(c)->Items.clear(); }});
    // Compares by object address and returns the first matching index, or -1 when the object is
    // not in the list.
    list->methods.push_back({QStringLiteral("function IndexOf(Item: TObject): Integer;"), [](pas::HostCall &c) {
                                 const pas::ObjectRef item = c.Obj(0);
                                 const auto &items = listOf(c)->Items;
                                 for (size_t i = 0; i < items.size(); ++i)
                                     if (items[i].data() == item.object) {
                                         c.Return(static_cast<int64_t>(i));
                                         return;
                                     }
                                 c.Return(-1);
                             }});
}

void DeclareRoutineTypes_C(pas::Compiler &compiler)
{
    // The host registry must be filled before any class is recorded, so it is called first.
    RegisterRoutineClasses();
    RegisterClasses_C(compiler);
    // Names the compiler already knows are left alone; a name with no host class still becomes an
    // empty class so the declarations that mention it compile.
    for (const char *name : kRoutineClasses) {
        if (compiler.FindType(name))
            continue;
        if (const TOyClassType *cls = FindHostClass(QString::fromLatin1(name)))
            RecordClass_C(compiler, cls, true);
        else
            compiler.AddClassN(compiler.FindClass("TObject"), name);
    }
    // The target is recorded first if missing; if it is still unknown or the alias type cannot be
    // added, the alias becomes an empty TObject descendant instead.
    for (const Alias &a : kAliases) {
        if (compiler.FindType(a.name))
            continue;
        if (!compiler.FindType(a.of))
            RecordClass_C(compiler, FindHostClass(QString::fromLatin1(a.of)), true);
        if (!compiler.FindType(a.of) || !compiler.AddTypeS(a.name, a.of))
            compiler.AddClassN(compiler.FindClass("TObject"), a.name);
    }
    // the list's items by index, as scripts write List[i]
    if (pas::ClassDecl *list = compiler.FindClass("TList"))
        if (compiler.RegisterProperty(list, "Items", "TObject integer", pas::Access::Read))
            compiler.SetDefaultProperty(list, "Items");
}

void DeclareRoutineTypes_R(pas::Executor &exec)
{
    RegisterClasses_R(exec);
    // Alias targets are recorded before the routine classes, and only where a host class exists.
    for (const Alias &a : kAliases)
        if (!exec.FindClass(a.of))
            if (const TOyClassType *cls = FindHostClass(QString::fromLatin1(a.of)))
                RecordClass_R(exec, cls, true);
    for (const char *name : kRoutineClasses)
        if (!exec.FindClass(name))
            if (const TOyClassType *cls = FindHostClass(QString::fromLatin1(name)))
                RecordClass_R(exec, cls, true);
    if (pas::RuntimeClass *list = exec.FindClass("TList"))
        list->RegisterPropertyHelper("Items", [](pas::HostCall &c) {
            c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), c.SelfAs<TScriptList>()->Item(c.Int(0)))));
        }, {});
}

} // namespace oyps
