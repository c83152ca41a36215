// The routines on objects, properties and components. Objects travel through script
// integers only as handles of the engine's handle table: a number that is no live handle
// is a script error, never an address the host would follow.

#include "OyPsRoutinesU.h"

#include "HandleTable.h"
#include "OyFormBaseU.h"
#include "OyGenelU.h"
#include "OyPSClassRecorderU.h"
#include "OyPascalScriptU.h"
#include "OyPsHelperU.h"
#include "OyPsRoutineTypes.h"

#include <QMetaProperty>
#include <QWidget>

namespace oyps {

namespace {

// Raises a pas::ScriptException whose class name is the given Latin-1 text, so the script sees an
// exception of that class with this message; it never returns, which lets callers use it as a
// guard with no return after it.
[[noreturn]] void fail(const char *className, const QString &message)
{
    throw pas::ScriptException(QString::fromLatin1(className), message);
}

// Gives null whenever the object's registered class is not a QObject class, so the Qt-side code
// below can test the result instead of casting blindly.
QObject *asQObject(const pas::ObjectRef &r)
{
    return QObjectOfRef(r);
}

// Wraps the host object in a ScriptRef for the running executor and returns it as a variant; a
// null object goes through the same path.
void returnObject(pas::HostCall &c, QObject *o)
{
    c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), o)));
}

// A top-level window counts as a form, and so does any TOyFormBaseF, even one embedded inside
// another widget.
bool isForm(const QWidget *w)
{
    return w->isWindow() || qobject_cast<const TOyFormBaseF *>(w);
}

/// The form holding the control: the nearest one, or the outermost with TopForm.
QWidget *parentForm(QWidget *control, bool topForm)
{
    // Walks up the widget parents, keeping the last form seen; for a button in an embedded
    // TOyFormBaseF inside a window, TopForm false stops at the embedded form, TopForm true goes on
    // to the window; a null control leaves the loop unrun and gives nil.
    QWidget *found = nullptr;
    for (QWidget *w = control; w; w = w->parentWidget())
        if (isForm(w)) {
            found = w;
            if (!topForm)
                break;
        }
    return found;
}

/// The object of a handle a script gives as an integer: nil for 0, an error for a
/// number that is no live handle.
void *objectOfHandle(int64_t handle, uint32_t &classId)
{
    // Cleared first so that the nil case reports class 0 too.
    classId = 0;
    if (handle == 0)
        return nullptr;
    void *o = nullptr;
    // The range is checked before the cast so that a value like 2^32 + 5 fails as no handle
    // instead of wrapping round to handle 5.
    if (handle < 0 || handle > UINT32_MAX || !pas::HandleTable::instance().find(static_cast<uint32_t>(handle), o, classId))
        fail("EAccessViolation", QStringLiteral("%1 is no object handle").arg(handle));
    return o;
}

// Linear, case-insensitive search over every Qt property, inherited ones included; the first match
// is copied into out and a pointer to out is returned, so the call can sit inside an if condition.
const QMetaProperty *metaPropertyOf(QObject *o, const QString &name, QMetaProperty &out)
{
    const QMetaObject *m = o->metaObject();
    for (int i = 0; i < m->propertyCount(); ++i)
        if (QString::fromLatin1(m->property(i).name()).compare(name, Qt::CaseInsensitive) == 0) {
            out = m->property(i);
            return &out;
        }
    return nullptr;
}

// Looks the accessor up through the script-side class registry, not the Qt meta-object: a nil
// object raises EAccessViolation and an unknown name raises EPropertyError, so callers always get
// a valid entry.
const TMemberAccess &propertyAccess(const pas::ObjectRef &ref, const QString &name)
{
    if (!ref.object)
        fail("EAccessViolation", QStringLiteral("Property %1 of a nil object").arg(name));
    const TMemberAccess *a = FindMemberAccess(ClassOfObject(ref), name);
    if (!a)
        fail("EPropertyError", QStringLiteral("Property %1 does not exist").arg(name));
    return *a;
}

// Arguments are the object, the property name and the new value; a property without a setter is
// rejected before any conversion.
void setPropValue(pas::HostCall &c)
{
    const pas::ObjectRef ref = c.Obj(0);
    const QString name = c.Str(1);
    const TMemberAccess &a = propertyAccess(ref, name);
    if (!a.set)
        fail("EPropertyError", QStringLiteral("Property %1 is read-only").arg(name));
    QVariant value = c.Var(2);
    // an enumeration or set may come by its names, as in the form files
    QMetaProperty p;
    // The name conversion runs only when every condition holds: the object is a QObject, the value
    // arrives as a string, and a Qt property of the same name is an enumeration; any other value
    // passes to the setter unchanged.
    if (QObject *o = asQObject(ref); o && value.typeId() == QMetaType::QString && metaPropertyOf(o, name, p) && p.isEnumType()) {
        bool ok = false;
        const QByteArray key = value.toString().toLatin1();
        // A set property takes its names through keysToValue, a plain enumeration through
        // keyToValue; an unknown name leaves ok false and raises EPropertyConvertError.
        const int v = p.isFlagType() ? p.enumerator().keysToValue(key.constData(), &ok) : p.enumerator().keyToValue(key.constData(), &ok);
        if (!ok)
            fail("EPropertyConvertError", QStringLiteral("Invalid property value %1 for %2").arg(value.toString(), name));
        // The setter then receives the numeric value, never the name.
        value = v;
    }
    a.set(ref.object, value);
}

// Arguments are the object, the property name and a Boolean asking for an enumeration to come back
// as its names instead of its number.
void getPropValue(pas::HostCall &c)
{
    const pas::ObjectRef ref = c.Obj(0);
    const QString name = c.Str(1);
    const TMemberAccess &a = propertyAccess(ref, name);
    if (!a.get)
        fail("EPropertyError", QStringLiteral("Property %1 is write-only").arg(name));
    QVariant value = ToScript(c.Exec(), a.get(ref.object));
    QMetaProperty p;
    if (QObject *o = asQObject(ref); c.Bool(2) && o && metaPropertyOf(o, name, p) && p.isEnumType()) {
        // The names are built from a fresh read through the Qt property, not from the accessor's
        // value; valueToKeys joins a set's names, valueToKey gives the single name.
        const int v = p.read(o).toInt();
        value = QString::fromLatin1(p.isFlagType() ? p.enumerator().valueToKeys(v) : QByteArray(p.enumerator().valueToKey(v)));
    }
    c.ReturnVar(value);
}

// Puts the object reference into a new TToIntClass wrapper and returns that wrapper's handle as
// the script integer; _PobjectToObj reads it back and _PobjectFree releases it.
void pobject(pas::HostCall &c)
{
    const pas::ObjectRef obj = c.Obj(0);
    auto *wrapper = new TToIntClass;
    wrapper->DataType = TToIntClass::ochDTObject;
    wrapper->ObjectData = obj;
    const pas::RuntimeClass *cls = c.Exec().FindClass("TToIntClass");
    c.Return(c.Exec().HandleOf({wrapper, cls}));
}

void pobjectToObj(pas::HostCall &c)
{
    uint32_t classId = 0;
    void *o = objectOfHandle(c.Int(0), classId);
    // Handle 0 and handles of anything but a live wrapper read as nil, not as an error; a number
    // that is no handle at all still fails inside objectOfHandle.
    if (!o || !TToIntClass::IsLive(o))
        return c.ReturnObj({});
    const pas::ObjectRef held = static_cast<TToIntClass *>(o)->ObjectData;
    // the object may have gone since it was wrapped: then it reads back as nil
    if (!held.object || !pas::HandleTable::instance().handleOf(held.object))
        return c.ReturnObj({});
    c.ReturnObj(held);
}

// Only wrapper handles are freed; 0 and the handles of ordinary objects are ignored, and a number
// that is no handle raises an error.
void pobjectFree(pas::HostCall &c)
{
    uint32_t classId = 0;
    void *o = objectOfHandle(c.Int(0), classId);
    if (o && TToIntClass::IsLive(o))
        c.Exec().FreeObject(static_cast<uint32_t>(c.Int(0)));
}

void integerToObject(pas::HostCall &c)
{
    const int64_t h = c.Int(0);
    uint32_t classId = 0;
    // Only the validation is wanted here; the object itself is resolved through the executor so
    // that it comes back with its script class.
    objectOfHandle(h, classId);   // an error for a number that is no handle
    c.ReturnObj(h == 0 ? pas::ObjectRef{} : c.Exec().ObjectOf(static_cast<uint32_t>(h)));
}

// Arguments are a list and an index; the class check runs before the static_cast, so only a TList
// or a descendant is ever treated as a TScriptList, and an index out of range raises EListError
// inside Item.
void collItem(pas::HostCall &c)
{
    const pas::ObjectRef list = c.Obj(0);
    if (!list.object)
        fail("EAccessViolation", QStringLiteral("CollItem of a nil list"));
    const pas::RuntimeClass *listClass = c.Exec().FindClass("TList");
    if (!listClass || !list.cls || !list.cls->InheritsFrom(listClass))
        fail("EInvalidCast", QStringLiteral("CollItem: a %1 is no list").arg(QString::fromStdString(list.cls ? list.cls->name : "TObject")));
    returnObject(c, static_cast<TScriptList *>(list.object)->Item(c.Int(1)));
}

void freeAndNil(pas::HostCall &c)
{
    const pas::ObjectRef obj = c.Obj(0);
    // A nil object is a no-op; otherwise the object is freed through its handle.
    if (obj.object)
        c.Exec().FreeObject(c.Exec().HandleOf(obj));
}

// Collects only the owner's direct children, not deeper descendants, whose registered class
// inherits the named one; children with no registered class are skipped, a nil owner gives an
// empty list, and an unknown class name raises EClassNotFound before any list is made.
void findClassToCompList(pas::HostCall &c)
{
    QObject *owner = asQObject(c.Obj(0));
    const QString className = c.Str(1);
    const TOyClassType *cls = FindHostClass(className);
    if (!cls)
        fail("EClassNotFound", QStringLiteral("Class %1 not found").arg(className));
    auto *list = new TScriptList;
    if (owner)
        for (QObject *child : owner->children())
            if (const TOyClassType *k = ClassOfMeta(child->metaObject()); k && k->InheritsFrom(cls))
                list->Items.emplace_back(child);
    // The new list goes to the script as a TList, whose destroy routine deletes it when the script
    // frees it.
    c.ReturnObj({list, c.Exec().FindClass("TList")});
}

} // namespace

void BindObjectRoutines(TRoutineBinder &b)
{
    // A nil object or a non-widget becomes a null control, so the result is nil.
    b.Bind("GetParentForm", [](pas::HostCall &c) { returnObject(c, parentForm(qobject_cast<QWidget *>(asQObject(c.Obj(0))), c.Bool(1))); });
    b.Bind("Abort", [](pas::HostCall &) { throw pas::ScriptException(QStringLiteral("EAbort"), QStringLiteral("Operation aborted")); });
    b.Bind("SetPropValue", setPropValue);
    b.Bind("GetPropValue", getPropValue);
    b.Bind("_Pobject", pobject);
    b.Bind("_PobjectToObj", pobjectToObj);
    b.Bind("_PobjectFree", pobjectFree);
    // The object's handle as an integer, the form _IntegerToObject turns back into the object.
    b.Bind("_Integer", [](pas::HostCall &c) { c.Return(c.Exec().HandleOf(c.Obj(0))); });
    b.Bind("_IntegerToObject", integerToObject);
    b.Bind("CollItem", collItem);
    // the object and its helper are one object (as OyHelper answers it)
    b.Bind("Helper", [](pas::HostCall &c) { c.ReturnObj(c.Obj(0)); });
    b.Bind("FreeAndNil", freeAndNil);
    // The host is captured once at bind time; with no host the component is returned unchanged.
    b.Bind("ComponentToGlobalVariable", [host = b.Host()](pas::HostCall &c) {
        QObject *component = asQObject(c.Obj(0));
        returnObject(c, host ? host->ComponentToGlobalVariable(component, c.Str(1)) : component);
    });
    b.Bind("FindClassToCompList", findClassToCompList);
    // The binder is captured by reference and read on every call, so it must still exist whenever
    // a script calls this routine.
    b.Bind("YetkilimiFunc", [&b](pas::HostCall &c) { c.ReturnBool(b.Genel().YetkilimiFunc()); });
}

} // namespace oyps
