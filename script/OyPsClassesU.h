#pragma once
// The class catalogue: what scripts may reach of the program's classes. QObject classes
// are read from Qt's meta-object (Q_PROPERTY, Q_INVOKABLE, Q_ENUM, Q_FLAG); Qt's own
// classes and the classes that are no QObject are described by hand (RegisterHostClass),
// under the names scripts know. Each class gets one catalogue entry, built on first use.

#include "HandleTable.h"
#include "ScriptEngine.h"

#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStringList;

namespace oyps {

enum class TTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
    tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray,
    tkUString, tkClassRef, tkPointer, tkProcedure, tkBoolean
};
enum class TMemberVisibility { mvPrivate, mvProtected, mvPublic, mvPublished };
enum class TMethodKind { mkProcedure, mkFunction, mkConstructor, mkDestructor };

struct TOyClassType;

/// A property or data member given by hand: its script type and how it is read and
/// written on an object of the class (values in the script's terms: see ToScript).
struct TOyMemberDef {
    QString name;
    QString type;                       ///< script type text ("string", "TStrings", "TMyEnum")
    TTypeKind kind = TTypeKind::tkInteger;
    std::function<QVariant(void *)> get;            ///< empty: not readable
    std::function<void(void *, const QVariant &)> set; ///< empty: not writable
    TMemberVisibility visibility = TMemberVisibility::mvPublished;
    const TOyClassType *cls = nullptr;  ///< the class of a class-typed member
};

/// The object behind a member's `void *` when the class is a QObject one.
template <class T> T *QObjectAs(void *p)
{
    return static_cast<T *>(static_cast<QObject *>(p));
}

/// A member given by hand, in one line.
TOyMemberDef MemberDef(const char *name, const char *type, TTypeKind kind, std::function<QVariant(void *)> get,
                       std::function<void(void *, const QVariant &)> set = {});

/// A method given by hand: its declaration and the code behind it.
struct TOyMethodDef {
    QString declaration;
    pas::HostFunction fn;
    bool constructor = false;
};

/// A class as the catalogue knows it: by meta-object, by hand, or both (a Qt class under
/// a script name gets hand-written members and no reflected ones).
struct TOyClassType {
    QString name;
    QString unitName;
    const QMetaObject *meta = nullptr;
    const TOyClassType *parent = nullptr;
    bool reflect = true;                ///< read the meta-object's own members
    std::vector<TOyMemberDef> properties;
    std::vector<TOyMemberDef> fields;
    std::vector<TOyMethodDef> methods;
    std::vector<std::pair<QString, QString>> types; ///< enumerations and sets: name, declaration
    std::function<void(void *)> destroy; ///< how a script's Free ends an object that is no QObject
    /// What recording the class declares beside it when the engine knows the class
    /// already (TObject brings its OyHelper along); empty for most classes.
    std::function<void(pas::Compiler &)> alongside_C;
    std::function<void(pas::Executor &)> alongside_R;
    bool InheritsFrom(const TOyClassType *other) const;
    bool IsQObject() const;
};

/// Declares a class by hand (once per name); parentName empty for a root class. A Qt
/// class given as `meta` is known under this name wherever Qt's meta-object meets it.
TOyClassType *RegisterHostClass(const QString &name, const QString &parentName, const QString &unitName,
                                const QMetaObject *meta = nullptr);
/// The class of that name (any case); null when unknown.
TOyClassType *FindHostClass(const QString &name);
/// The class of a meta-object: the hand-declared one, or one read from it (our own
/// QObject classes; Qt's undeclared classes stand for their nearest declared ancestor).
const TOyClassType *ClassOfMeta(const QMetaObject *meta);
/// The class of an object a script holds: by its meta-object for a QObject.
const TOyClassType *ClassOfObject(const pas::ObjectRef &ref);

// ---- catalogue -------------------------------------------------------------------------

struct TProperty {
    const TOyClassType *PropertyClass = nullptr;
    QString PropertyName, PropertyTypeStr, PropertyTypeOrj;
    TTypeKind TypeKind = TTypeKind::tkUnknown;
    bool IsReadable = false, IsWritable = false;
    QString EnumerationStr, SetOfClassName, SetOfEnumerationStr;
    TMemberVisibility Visibility = TMemberVisibility::mvPublished;
    // how the member is reached (filled from the meta-object or the hand-written entry)
    std::function<QVariant(void *)> get;
    std::function<void(void *, const QVariant &)> set;
};

struct TClassField {
    QString FieldName;
    TMemberVisibility Visibility = TMemberVisibility::mvPublic;
    QString TypeStr;
    TTypeKind TypeKind = TTypeKind::tkUnknown;
    const TOyClassType *FieldClass = nullptr;
    std::function<QVariant(void *)> get;
    std::function<void(void *, const QVariant &)> set;
};

struct TMethods {
    bool Default = false;
    TMethodKind MethodKind = TMethodKind::mkProcedure;
    QString MethodFullName, MethodName, ResultName;
    bool IsConstructor = false, IsDestructor = false, IsClassMethod = false;
    pas::HostFunction CodeAddress;
    const TOyClassType *ReturnClass = nullptr;
    std::vector<const TOyClassType *> ParamsList;
    int ParamsCount = 0;
};

struct TEnumList {
    QString EnumName, EnumList;
    bool Recorded = false;
};
struct TSetofList {
    QString SetOfClassName, SetOfBaseClassName;
    bool Recorded = false;
};
enum class TDType { dtEvent, dtVaraible };
struct TDataType {
    QString Name;
    uint32_t Hash = 0;
    QString Params;
    TDType DType = TDType::dtVaraible;
    void SetName(const QString &name);
};

struct TClassInfo {
    const TOyClassType *FClass = nullptr;
    std::vector<std::unique_ptr<TProperty>> Propertys;
    std::vector<std::unique_ptr<TClassField>> Fields;
    std::vector<std::unique_ptr<TMethods>> Methods;
    std::vector<std::unique_ptr<TEnumList>> Enums;
    std::vector<std::unique_ptr<TSetofList>> SetOfs;
    std::vector<std::unique_ptr<TDataType>> DataTypes;
    void *PSCompileTimeClass = nullptr;
    int Sira = 0;
    bool GlobalClass = true;
    bool IsComponent = false;

    TMethods *FindMethod(const QString &name) const;
    TClassField *FindFields(const QString &name) const;
    TProperty *FindPropertys(const QString &name) const;
    TEnumList *FindEnum(const QString &name) const;
};

struct TOyClass {
    const TOyClassType *ClassItem() const { return m_class; }
    void SetClassItem(const TOyClassType *cls);
    uint32_t Hash() const { return m_hash; }
    bool GlobalClass = true;

private:
    const TOyClassType *m_class = nullptr;
    uint32_t m_hash = 0;
};

using TMethodSimilars = std::vector<std::vector<TMethods *>>;

/// The classes offered to scripts, the catalogue and the data types (process-wide, only
/// growing, main thread only).
std::vector<std::unique_ptr<TOyClass>> &ScriptClassList();
std::vector<std::unique_ptr<TClassInfo>> &ClassInfoList();
std::vector<std::unique_ptr<TDataType>> &ScriptDataTypes();
extern const char *const BaseTypeNames[10];

TClassInfo *BuildClassInfo(const TOyClassType *cls, bool global);
/// Hand-written methods a class takes before the ones read from it (the open-array
/// methods of the program's classes, which the part of the library with those classes
/// installs before it registers them).
using TOpenArrayMethods = void (*)(const TOyClassType *cls, std::vector<std::unique_ptr<TMethods>> &methods);
void SetOpenArrayMethods(TOpenArrayMethods add);
/// The number of parameters a routine declaration names ("a, b: T" counts two).
int DeclaredParamCount(const QString &declaration);
void AddScriptClasses(const std::vector<const TOyClassType *> &classes, bool global);
TOyClass *FindScriptClass(const TOyClassType *cls);
TClassInfo *FindClassInfo(const TOyClassType *cls);
TMethodSimilars GroupOverloads(const std::vector<std::unique_ptr<TMethods>> &methods);
QString BaseTypeName(const QString &name);
/// The engine's name hash of a class name, upper-cased in ASCII.
uint32_t ClassNameHash(const QString &name);

// ---- values between Qt and scripts -------------------------------------------------------

/// A Qt value as a script holds it: dates as day serials, QColor as TColor ($00BBGGRR),
/// an enumeration as its ordinal, a flag as the list of its set bits, a QObject as an
/// object (watched: when it goes, scripts that hold it get an error).
QVariant ToScript(pas::Executor &exec, const QVariant &v);
/// A script value made into a value of metaType (the reverse of ToScript). False when
/// it cannot be: the caller reports it.
bool FromScript(const QVariant &scriptValue, QMetaType metaType, const QMetaEnum *metaEnum, QVariant &out);
/// The object reference a script holds for a QObject (class from its meta-object).
pas::ObjectRef ScriptRef(pas::Executor &exec, QObject *object);
/// Watches a QObject that scripts hold: its destruction makes their handles stale.
void WatchObject(QObject *object);
/// The script type text of a Qt type; empty when scripts have none for it.
QString ScriptTypeOf(QMetaType type, TTypeKind *kind = nullptr, const TOyClassType **cls = nullptr);

/// Registers the process's classes once: controls, forms, the general component, the XML
/// and JSON trees and the string list (called by the importer before its first walk).
void RegisterProgramClasses();

} // namespace oyps
