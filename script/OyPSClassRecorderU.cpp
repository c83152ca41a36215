/*
 * Makes catalogued host classes known to the script engine. RecordClass_C declares a class to the
 * compiler, with its ancestors first and then its types, methods, properties and public fields,
 * recursing into every class these mention. RecordClass_R binds the same class in the executor
 * with destructors, constructors and methods, and routes every property and field through
 * ReadMemberValue and WriteMemberValue. Those two accessors take the member's name from the
 * running external call and consult the optional OnMemberAccess hook. They then reach the getter
 * or setter through accessOf, which caches per run-time class and name on top of
 * FindMemberAccess's own cache.
 */
#include "OyPSClassRecorderU.h"

#include <map>
#include <string>
#include <unordered_map>

namespace oyps {

TMemberAccessEvent OnMemberAccess;

// Allows by default. The hook is not called when it is unassigned or when Obj is null. An
// exception from the hook is swallowed, and whatever the hook had written to allow before throwing
// is returned.
bool CheckMemberAccess(bool IsRead, void *Obj, const QString &Name)
{
    bool allow = true;
    if (OnMemberAccess && Obj) {
        try {
            OnMemberAccess(IsRead, Obj, Name, allow);
        } catch (...) {
            // a failing hook keeps what it decided before it failed
        }
    }
    return allow;
}

const TMemberAccess *FindMemberAccess(const TOyClassType *cls, const QString &name)
{
    // Keyed by class pointer and upper-cased name, so "caption" and "Caption" share one entry.
    // Misses are stored as empty entries, so a failed lookup is not repeated.
    static std::map<std::pair<const TOyClassType *, QString>, TMemberAccess> cache;
    if (!cls)
        return nullptr;
    const QString key = name.toUpper();
    auto it = cache.find({cls, key});
    if (it != cache.end())
        return it->second.get || it->second.set ? &it->second : nullptr;
    TMemberAccess found;
    // Properties are searched first, from the class up through its ancestors, and the nearest hit
    // wins. Fields are searched only when no property gave a getter or a setter. A member found
    // with both accessors empty does not stop the search.
    for (const TOyClassType *k = cls; k && !found.get && !found.set; k = k->parent)
        if (TProperty *p = BuildClassInfo(k, true)->FindPropertys(name))
            found = {p->get, p->set};
    for (const TOyClassType *k = cls; k && !found.get && !found.set; k = k->parent)
        if (TClassField *f = BuildClassInfo(k, true)->FindFields(name))
            found = {f->get, f->set};
    // std::map does not move its elements on later inserts, so the returned pointer stays valid.
    auto &slot = cache[{cls, key}];
    slot = found;
    return slot.get || slot.set ? &slot : nullptr;
}

namespace {

// The member a generic accessor reaches, found without converting texts on the way: the
// catalogue's class of the running object and the member's name give the accessor, kept
// per class and name (the catalogue only grows, its entries stay where they are).
struct MemberKey {
    const TOyClassType *cls;
    std::string name;
    bool operator==(const MemberKey &o) const { return cls == o.cls && name == o.name; }
};
struct MemberKeyHash {
    // Combines the name hash with the shifted pointer hash. Equal names in different classes
    // therefore usually land in different buckets.
    size_t operator()(const MemberKey &k) const { return std::hash<std::string>()(k.name) ^ (std::hash<const void *>()(k.cls) << 1); }
};

// Null when the reference has no object or no run-time class.
const TOyClassType *classOfSelf(const pas::ObjectRef &ref)
{
    if (!ref.object || !ref.cls)
        return nullptr;
    // a run-time class of a declared name is that class for good; one known only through
    // an ancestor is looked up each time (its own name may be declared later)
    static std::unordered_map<std::string, const TOyClassType *> byRuntimeName;
    // Only names the host catalogue knows are cached. An unknown name goes to ClassOfObject on
    // every call.
    auto it = byRuntimeName.find(ref.cls->name);
    const TOyClassType *declared = nullptr;
    if (it != byRuntimeName.end()) {
        declared = it->second;
    } else if ((declared = FindHostClass(QString::fromStdString(ref.cls->name)))) {
        byRuntimeName.emplace(ref.cls->name, declared);
    } else {
        return ClassOfObject(ref);
    }
    // For a QObject class, the object's meta-object picks the catalogue class. A declared ancestor
    // name thus resolves to the object's actual class on each call.
    if (declared->IsQObject())
        return ClassOfMeta(static_cast<QObject *>(ref.object)->metaObject());
    return declared;
}

// Null when the object's class cannot be found, and that case is not cached. Otherwise the result
// of FindMemberAccess, null included, is cached by the resolved class and the raw name.
const TMemberAccess *accessOf(const pas::ObjectRef &self, const std::string &name)
{
    static std::unordered_map<MemberKey, const TMemberAccess *, MemberKeyHash> cache;
    MemberKey key{classOfSelf(self), name};
    if (!key.cls)
        return nullptr;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, FindMemberAccess(key.cls, QString::fromStdString(name))).first;
    return it->second;
}

} // namespace

// The member's name is that of the external call being run, which is the name the helper was
// registered under. If access is denied or no getter exists, the call returns without setting a
// result.
void ReadMemberValue(pas::HostCall &c)
{
    const std::string name = pas::CurrentExternalCall().name;
    void *obj = c.Self().object;
    if (OnMemberAccess && !CheckMemberAccess(true, obj, QString::fromStdString(name)))
        return;
    const TMemberAccess *a = accessOf(c.Self(), name);
    if (!a || !a->get)
        return;
    // the value goes through the script type of the member: a set of a few members, a
    // byte or a Boolean takes only the bytes of its own size
    c.ReturnVar(ToScript(c.Exec(), a->get(obj)));
}

void WriteMemberValue(pas::HostCall &c)
{
    const std::string name = pas::CurrentExternalCall().name;
    void *obj = c.Self().object;
    // CheckMemberAccess also allows the write when obj is null.
    if (OnMemberAccess && !CheckMemberAccess(false, obj, QString::fromStdString(name)))
        return;
    const TMemberAccess *a = accessOf(c.Self(), name);
    if (!a || !a->set)
        return;
    // a failed write of any type reaches the script (as a host error with the prefix)
    a->set(obj, c.Var(c.Count() - 1));
}

namespace {

std::string s(const QString &q)
{
    return q.toStdString();
}

// Declares only types the compiler does not know yet. Enums and sets declared here are marked
// Recorded; data types are not. An enum list X becomes "(X)", and a set of base B becomes "set of
// B".
void declareTypes_C(pas::Compiler &compiler, TClassInfo *info)
{
    for (auto &e : info->Enums)
        if (!compiler.FindType(s(e->EnumName))) {
            e->Recorded = true;
            compiler.AddTypeS(s(e->EnumName), s(QStringLiteral("(%1)").arg(e->EnumList)));
        }
    for (auto &so : info->SetOfs)
        if (!compiler.FindType(s(so->SetOfClassName))) {
            so->Recorded = true;
            compiler.AddTypeS(s(so->SetOfClassName), s(QStringLiteral("set of %1").arg(so->SetOfBaseClassName)));
        }
    for (auto &dt : info->DataTypes)
        if (!compiler.FindType(s(dt->Name)))
            compiler.AddTypeS(s(dt->Name), s(dt->Params));
}

// The fallback type name for a property's kind. Kinds not listed give an empty name.
QString baseNameOfKind(TTypeKind k)
{
    switch (k) {
    case TTypeKind::tkInteger: return QStringLiteral("integer");
    case TTypeKind::tkChar: return QStringLiteral("char");
    case TTypeKind::tkFloat: return QStringLiteral("extended");
    case TTypeKind::tkString: return QStringLiteral("string");
    case TTypeKind::tkWChar: return QStringLiteral("WideChar");
    case TTypeKind::tkLString: return QStringLiteral("AnsiString");
    case TTypeKind::tkWString: return QStringLiteral("WideString");
    case TTypeKind::tkVariant: return QStringLiteral("variant");
    case TTypeKind::tkInt64: return QStringLiteral("int64");
    case TTypeKind::tkUString: return QStringLiteral("UnicodeString");
    default: return {};
    }
}

bool isPublic(TMemberVisibility v)
{
    return v == TMemberVisibility::mvPublic || v == TMemberVisibility::mvPublished;
}

} // namespace

// A class already declared only gets its alongside_C hook. Because the class is declared before
// its members are recursed into, a method or property that refers back to it ends the recursion.
// The parent is recorded first so that AddClassN finds it. A class without a parent derives from
// TObject.
void RecordClass_C(pas::Compiler &compiler, const TOyClassType *cls, bool global)
{
    if (!cls)
        return;
    if (compiler.FindClass(s(cls->name))) {
        // the engine declares TObject itself: it still receives OyHelper
        if (cls->alongside_C)
            cls->alongside_C(compiler);
        return;
    }
    if (cls->parent && !compiler.FindClass(s(cls->parent->name)))
        RecordClass_C(compiler, cls->parent, global);
    TClassInfo *info = BuildClassInfo(cls, global);
    pas::ClassDecl *parent = cls->parent ? compiler.FindClass(s(cls->parent->name)) : compiler.FindClass("TObject");
    pas::ClassDecl *decl = compiler.AddClassN(parent, s(cls->name));
    // When declaring fails or no info is built, no types or members are added.
    if (!decl || !info)
        return;
    declareTypes_C(compiler, info);
    // Classes named in a method's return type or parameters are declared before its text is
    // registered.
    for (auto &m : info->Methods) {
        if (m->ReturnClass)
            RecordClass_C(compiler, m->ReturnClass, global);
        for (const TOyClassType *p : m->ParamsList)
            RecordClass_C(compiler, p, global);
        compiler.RegisterMethod(decl, s(m->MethodFullName)); // a text it cannot read is left out
    }
    for (auto &p : info->Propertys) {
        if (p->PropertyClass)
            RecordClass_C(compiler, p->PropertyClass, global);
        QString type = p->PropertyTypeStr;
        // The type comes from the explicit type text, else the original type name if the compiler
        // knows it, else the kind's base name, which may be empty.
        if (type.isEmpty())
            type = compiler.FindType(s(p->PropertyTypeOrj)) ? p->PropertyTypeOrj : baseNameOfKind(p->TypeKind);
        // Readable and writable gives ReadWrite, writable only gives Write, and anything else
        // gives Read, including a property that is neither.
        pas::Access access = p->IsReadable && p->IsWritable ? pas::Access::ReadWrite
                             : p->IsWritable               ? pas::Access::Write
                                                           : pas::Access::Read;
        compiler.RegisterProperty(decl, s(p->PropertyName), s(type), access);
    }
    for (auto &f : info->Fields) {
        if (!isPublic(f->Visibility))
            continue;
        if (f->FieldClass)
            RecordClass_C(compiler, f->FieldClass, global);
        // Public fields are always declared ReadWrite with their own type text.
        compiler.RegisterProperty(decl, s(f->FieldName), s(f->TypeStr), pas::Access::ReadWrite);
    }
}

// Mirrors RecordClass_C at run time: an existing class only gets alongside_R, and the parent is
// bound first. No null check of rc follows AddClass.
void RecordClass_R(pas::Executor &exec, const TOyClassType *cls, bool global)
{
    if (!cls)
        return;
    if (exec.FindClass(s(cls->name))) {
        if (cls->alongside_R)
            cls->alongside_R(exec);
        return;
    }
    if (cls->parent && !exec.FindClass(s(cls->parent->name)))
        RecordClass_R(exec, cls->parent, global);
    TClassInfo *info = BuildClassInfo(cls, global);
    pas::RuntimeClass *rc = exec.AddClass(s(cls->name), cls->parent ? s(cls->parent->name) : std::string("TObject"));
    if (!info)
        return;
    // A catalogue destroy function wins. Otherwise a QObject class whose parent is not a QObject
    // class gets a deferred delete. Neither case applies to a QObject class with a QObject parent,
    // which gets no destructor here.
    if (cls->destroy) {
        auto destroy = cls->destroy;
        rc->SetDestructor([destroy](pas::HostCall &c) { destroy(c.Self().object); });
    } else if (cls->meta && (!cls->parent || !cls->parent->IsQObject())) {
        // a script's Free: scripts lose the object at once, Qt deletes it when it is safe
        // (a button may be freed inside its own click handler)
        rc->SetDestructor([](pas::HostCall &c) {
            auto *o = static_cast<QObject *>(c.Self().object);
            // The executor forgets the object before the deferred delete, so no script reference
            // reaches it afterwards.
            pas::ForgetObject(o);
            o->deleteLater();
        });
    }
    for (auto &p : info->Propertys)
        if (p->PropertyClass)
            RecordClass_R(exec, p->PropertyClass, global);
    for (auto &f : info->Fields) {
        if (!isPublic(f->Visibility))
            continue;
        if (f->FieldClass)
            RecordClass_R(exec, f->FieldClass, global);
        rc->RegisterPropertyHelper(s(f->FieldName), ReadMemberValue, WriteMemberValue);
    }
    // A property gets the reader only if it is readable and the writer only if it is writable. A
    // missing accessor is an empty host function.
    for (auto &p : info->Propertys)
        rc->RegisterPropertyHelper(s(p->PropertyName), p->IsReadable ? pas::HostFunction(ReadMemberValue) : pas::HostFunction(),
                                   p->IsWritable ? pas::HostFunction(WriteMemberValue) : pas::HostFunction());
    for (auto &m : info->Methods) {
        if (m->ReturnClass)
            RecordClass_R(exec, m->ReturnClass, global);
        for (const TOyClassType *p : m->ParamsList)
            RecordClass_R(exec, p, global);
        // Constructors and methods are bound by their short name to their code address. The
        // compiler side uses the full declaration text instead.
        if (m->IsConstructor)
            rc->RegisterConstructor(s(m->MethodName), m->CodeAddress);
        else
            rc->RegisterMethod(s(m->MethodName), m->CodeAddress);
    }
    // Only THelper is flagged anyObject.
    if (cls->name == QLatin1String("THelper"))
        rc->anyObject = true;
}

// Adds every script data type without checking whether it is already declared, unlike
// declareTypes_C.
void RecordDataTypes_C(pas::Compiler &compiler)
{
    for (auto &dt : ScriptDataTypes())
        compiler.AddTypeS(s(dt->Name), s(dt->Params));
}

// A linear scan that returns the first class with that hash, or null when none matches.
TOyClass *FindScriptClassByHash(uint32_t hash)
{
    for (auto &e : ScriptClassList())
        if (e->Hash() == hash)
            return e.get();
    return nullptr;
}

} // namespace oyps
