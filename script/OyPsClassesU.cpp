/*
 * Keeps a process-wide registry of host class types, found by upper-cased name or by Qt
 * meta-object, converts values between Qt and script form, and builds the catalogue entries that
 * describe each class to scripts. RegisterHostClass and ClassOfMeta fill the registry; ClassOfMeta
 * never enters Qt's own classes but passes a lookup on to the superclass. BuildClassInfo turns a
 * class's hand-written types, fields, properties and methods, plus the own properties,
 * constructors and public methods of a reflected meta-object, into one TClassInfo in
 * ClassInfoList, cataloguing the classes its members refer to and numbering overloads. Reflected
 * setters and method arguments convert with FromScript, method results with ToScript, and enums
 * travel as ordinals or lists of bit numbers.
 */
#include "OyPsClassesU.h"

#include "PasTypes.h"
#include "SerialDate.h"
#include "uPSI_Classes.h"

#include <QHash>
#include <QDateTime>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace oyps {

namespace {

// byName owns every entry under its upper-cased name; byMeta points into those same entries, so
// both lookups reach one object.
struct Registry {
    std::map<QString, std::unique_ptr<TOyClassType>> byName; // upper-cased name
    std::unordered_map<const QMetaObject *, TOyClassType *> byMeta;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// True for names such as "QWidget": "Q" followed by an upper-case letter; "Quux" does not qualify.
bool isQtOwn(const QMetaObject *meta)
{
    const char *n = meta->className();
    return n[0] == 'Q' && n[1] >= 'A' && n[1] <= 'Z';
}

// The namespace is dropped: "oyps::TEdit" gives "TEdit".
QString scriptNameOfMeta(const QMetaObject *meta)
{
    QString n = QString::fromLatin1(meta->className());
    int colons = n.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? n.mid(colons + 2) : n;
}

// Enumerations offered to scripts count from 0 in steps of one; a flag's values are the
// single bits from bit 0 up, each a member of the set.
bool ordinalEnum(const QMetaEnum &e)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (e.value(i) != i)
            return false;
    // An enumeration with no keys is not offered.
    return e.keyCount() > 0;
}

// Example: values 1, 2, 4 and the combination 6 give the three single-bit names in bit order;
// values 1 and 4 give an empty list because bit 1 is missing. Zero and combined values are passed
// over.
QStringList flagBits(const QMetaEnum &e)
{
    QStringList names;
    std::map<int, QString> bits;
    for (int i = 0; i < e.keyCount(); ++i) {
        unsigned v = static_cast<unsigned>(e.value(i));
        if (v == 0)
            continue;
        if ((v & (v - 1)) != 0)
            continue; // a combination, not a member
        int bit = 0;
        // Counts trailing zero bits: 8 shifts three times and lands on bit 3.
        while (!(v & 1u)) {
            v >>= 1;
            ++bit;
        }
        bits.emplace(bit, QString::fromLatin1(e.key(i)));
    }
    int expect = 0;
    for (const auto &[bit, name] : bits) {
        if (bit != expect++)
            return {};
        names << name;
    }
    return names;
}

QVariant enumToScript(const QMetaEnum &e, const QVariant &v)
{
    // A non-flag value passes raw, which equals its ordinal for the enumerations addMetaEnum
    // accepts; a flag value becomes its set bit numbers, so 5 gives [0, 2].
    int raw = v.toInt();
    if (!e.isFlag())
        return raw;
    QVariantList bits;
    for (int b = 0; b < 32; ++b)
        if (raw & (1 << b))
            bits << b;
    return bits;
}

[[noreturn]] void writeFailed(const QString &member, const QString &why)
{
    // Raised as a script exception of class "Exception" with the text "member: reason", e.g.
    // "Text: the property refused the value".
    throw pas::ScriptException(QStringLiteral("Exception"), QStringLiteral("%1: %2").arg(member, why));
}

// What one parameter needs for conversion, worked out once when an invoker is built and reused on
// every call.
struct ParamInfo {
    QMetaType type;
    QMetaEnum en;
    bool hasEnum = false;
    bool openArray = false;
};

QVariant argumentOf(pas::HostCall &c, int i, const ParamInfo &p, const QString &method)
{
    QVariant sv;
    // A QStringList parameter is read as the script's open array, each element through toString.
    if (p.openArray) {
        QStringList list;
        for (const QVariant &x : c.OpenArray(i))
            list << x.toString();
        return list;
    }
    sv = c.Var(i);
    QVariant out;
    // A failed conversion throws, naming the argument counted from 1.
    if (!FromScript(sv, p.type, p.hasEnum ? &p.en : nullptr, out))
        writeFailed(method, QStringLiteral("argument %1 does not convert to %2").arg(i + 1).arg(QString::fromLatin1(p.type.name())));
    return out;
}

QMetaEnum enumOfType(const QMetaObject *owner, QMetaType t, bool &found)
{
    found = false;
    // A type that is not an enumeration returns an invalid enum with found false.
    if (!(t.flags() & (QMetaType::IsEnumeration)))
        return {};
    // The enum is sought in the type's own meta-object when it has one, else in the owner and its
    // ancestors, by the part after the last colon: "TMyForm::Mode" is matched as "Mode" against
    // both names of each enumerator.
    const QMetaObject *m = t.metaObject() ? t.metaObject() : owner;
    QByteArray full = t.name();
    QByteArray shortName = full.mid(full.lastIndexOf(':') + 1);
    for (const QMetaObject *k = m; k; k = k->superClass())
        for (int i = 0; i < k->enumeratorCount(); ++i) {
            QMetaEnum e = k->enumerator(i);
            if (shortName == e.name() || shortName == e.enumName()) {
                found = true;
                return e;
            }
        }
    return {};
}

// Calls one meta-method with the script's arguments converted to its parameter types.
pas::HostFunction metaInvoker(const QMetaObject *owner, QMetaMethod m, bool constructor)
{
    std::vector<ParamInfo> params;
    for (int i = 0; i < m.parameterCount(); ++i) {
        ParamInfo p;
        p.type = m.parameterMetaType(i);
        p.en = enumOfType(owner, p.type, p.hasEnum);
        p.openArray = p.type == QMetaType::fromType<QStringList>();
        params.push_back(p);
    }
    QMetaType ret = m.returnMetaType();
    bool retEnumFound = false;
    QMetaEnum retEnum = enumOfType(owner, ret, retEnumFound);
    QString name = QString::fromLatin1(m.name());
    // Parameter info, return type and name are captured by value, so the invoker stays usable
    // after metaInvoker returns.
    return [owner, m, params, ret, retEnum, retEnumFound, name, constructor](pas::HostCall &c) {
        std::vector<QVariant> args;
        args.reserve(params.size());
        // All arguments are converted before the call; args must outlive it because each
        // QGenericArgument points into one of its QVariants.
        for (size_t i = 0; i < params.size(); ++i)
            args.push_back(argumentOf(c, static_cast<int>(i), params[i], name));
        QGenericArgument ga[10];
        // newInstance and invoke take at most ten arguments; slots past the last argument stay
        // default.
        for (size_t i = 0; i < args.size() && i < 10; ++i)
            ga[i] = QGenericArgument(args[i].metaType().name(), args[i].constData());
        // A constructor creates the object through the meta-object and answers it as a script
        // reference; a null result throws.
        if (constructor) {
            QObject *o = owner->newInstance(ga[0], ga[1], ga[2], ga[3], ga[4], ga[5], ga[6], ga[7], ga[8], ga[9]);
            if (!o)
                writeFailed(name, QStringLiteral("the object could not be created"));
            c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), o)));
            return;
        }
        // For an ordinary method the receiver is the script's Self, taken as a QObject.
        auto *self = static_cast<QObject *>(c.Self().object);
        QVariant result;
        QGenericReturnArgument gr;
        if (ret.isValid() && ret.id() != QMetaType::Void) {
            // A value of the return type gives invoke storage to write into; for void methods
            // result stays invalid and nothing is returned to the script.
            result = QVariant(ret);
            gr = QGenericReturnArgument(ret.name(), result.data());
        }
        if (!m.invoke(self, Qt::DirectConnection, gr, ga[0], ga[1], ga[2], ga[3], ga[4], ga[5], ga[6], ga[7], ga[8], ga[9]))
            writeFailed(name, QStringLiteral("the call failed"));
        // Enum results go out as ordinals or bit lists, all others through ToScript.
        if (result.isValid())
            c.ReturnVar(retEnumFound ? enumToScript(retEnum, result) : ToScript(c.Exec(), result));
    };
}

} // namespace

TOyMemberDef MemberDef(const char *name, const char *type, TTypeKind kind, std::function<QVariant(void *)> get,
                       std::function<void(void *, const QVariant &)> set)
{
    TOyMemberDef d;
    d.name = QString::fromLatin1(name);
    d.type = QString::fromLatin1(type);
    d.kind = kind;
    d.get = std::move(get);
    d.set = std::move(set);
    return d;
}

bool TOyClassType::InheritsFrom(const TOyClassType *other) const
{
    // The class itself counts: A.InheritsFrom(A) is true.
    for (const TOyClassType *k = this; k; k = k->parent)
        if (k == other)
            return true;
    return false;
}

bool TOyClassType::IsQObject() const
{
    // True when the class or any ancestor has a meta-object.
    for (const TOyClassType *k = this; k; k = k->parent)
        if (k->meta)
            return true;
    return false;
}

TOyClassType *RegisterHostClass(const QString &name, const QString &parentName, const QString &unitName,
                                const QMetaObject *meta)
{
    // Registering a name again, in any case, updates the same entry: the unit always, the parent
    // only when a parent name is given, the meta-object only when one is given.
    Registry &r = registry();
    auto &slot = r.byName[name.toUpper()];
    if (!slot) {
        slot = std::make_unique<TOyClassType>();
        slot->name = name;
    }
    slot->unitName = unitName;
    // A parent name not yet registered leaves parent null.
    if (!parentName.isEmpty())
        slot->parent = FindHostClass(parentName);
    if (meta) {
        slot->meta = meta;
        // Reflection is on only when the meta-object's class name without namespace equals the
        // script name exactly, case included: "TEdit" over oyps::TEdit reflects, over QLineEdit it
        // does not.
        slot->reflect = scriptNameOfMeta(meta) == name;
        r.byMeta[meta] = slot.get();
        // Without a parent name the parent comes from the superclass, which ClassOfMeta may
        // register on the way.
        if (parentName.isEmpty() && meta->superClass())
            slot->parent = ClassOfMeta(meta->superClass());
    }
    return slot.get();
}

TOyClassType *FindHostClass(const QString &name)
{
    auto &m = registry().byName;
    auto it = m.find(name.toUpper());
    return it == m.end() ? nullptr : it->second.get();
}

const TOyClassType *ClassOfMeta(const QMetaObject *meta)
{
    if (!meta)
        return nullptr;
    Registry &r = registry();
    auto it = r.byMeta.find(meta);
    if (it != r.byMeta.end())
        return it->second;
    // Qt's classes are not entered: the lookup moves to the superclass, and a Qt root such as
    // QObject, which has no superclass, gives null.
    if (isQtOwn(meta))
        return ClassOfMeta(meta->superClass());
    // one of our own QObject classes: read from its meta-object
    TOyClassType *t = RegisterHostClass(scriptNameOfMeta(meta), QString(), QString(), meta);
    // Later lookups of this meta-object hit byMeta directly.
    return t;
}

const TOyClassType *ClassOfObject(const pas::ObjectRef &ref)
{
    // Null without an object or a runtime class.
    if (!ref.object || !ref.cls)
        return nullptr;
    const TOyClassType *declared = nullptr;
    // Walks the runtime classes from the object's own upward to the first name registered here.
    for (const pas::RuntimeClass *k = ref.cls; k && !declared; k = k->parent)
        declared = FindHostClass(QString::fromStdString(k->name));
    // For QObject-based classes the live object's meta-object decides, so a reference typed as a
    // base class still reports its most derived class.
    if (declared && declared->IsQObject())
        return ClassOfMeta(static_cast<QObject *>(ref.object)->metaObject());
    return declared;
}

// ---- values ------------------------------------------------------------------------------

void WatchObject(QObject *object)
{
    static std::unordered_set<QObject *> watched;
    // The set keeps each object connected once, however many references are made to it;
    // destruction removes it and tells the engine to forget it.
    if (!object || !watched.insert(object).second)
        return;
    QObject::connect(object, &QObject::destroyed, [object] {
        watched.erase(object);
        pas::ForgetObject(object);
    });
}

pas::ObjectRef ScriptRef(pas::Executor &exec, QObject *object)
{
    if (!object)
        return {};
    const pas::RuntimeClass *rc = nullptr;
    // Walks from the object's registered class up its parents to the first one this executor
    // knows, so an object of a class the script never imported is typed as its nearest imported
    // ancestor, or as TObject when there is none.
    for (const TOyClassType *t = ClassOfMeta(object->metaObject()); t && !rc; t = t->parent)
        rc = exec.FindClass(t->name.toStdString());
    if (!rc)
        rc = exec.FindClass("TObject");
    WatchObject(object);
    return {object, rc};
}

QVariant ToScript(pas::Executor &exec, const QVariant &v)
{
    const QMetaType t = v.metaType();
    switch (t.id()) {
    case QMetaType::QDateTime: return DaySerial::FromDateTime(v.toDateTime());
    case QMetaType::QDate: return DaySerial::FromDate(v.toDate());
    case QMetaType::QTime: {
        QTime tm = v.toTime();
        // A time is its fraction of a day: 06:00 gives 0.25; an invalid time gives 0.
        return tm.isValid() ? tm.msecsSinceStartOfDay() / double(DaySerial::kMSecsPerDay) : 0.0;
    }
    case QMetaType::QColor: {
        // through the colour's text, "#rrggbb" ("#aarrggbb" with alpha): the catalogue
        // needs nothing of Qt's GUI module, which a plain script's program never loads
        const uint rgb = v.toString().right(6).toUInt(nullptr, 16);
        // Red and blue swap so red sits in the lowest byte: "#112233" gives 0x332211.
        return int(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    case QMetaType::QStringList: {
        QVariantList l;
        for (const QString &s : v.toStringList())
            l << s;
        return l;
    }
    default: break;
    }
    // QObject pointers become script references and other enums plain ints; every other value
    // passes unchanged.
    if (t.flags() & QMetaType::PointerToQObject)
        return QVariant::fromValue(ScriptRef(exec, v.value<QObject *>()));
    if (t.flags() & QMetaType::IsEnumeration)
        return v.toInt();
    return v;
}

bool FromScript(const QVariant &sv, QMetaType metaType, const QMetaEnum *en, QVariant &out)
{
    // With a valid meta enum the enum rules decide before the meta type is looked at.
    if (en && en->isValid()) {
        if (en->isFlag()) {
            int mask = 0;
            // A flag value may be a list of bit numbers, [0, 2] giving mask 5, or a plain integer
            // mask; a bit outside 0..31 fails.
            for (const QVariant &b : sv.toList()) {
                int bit = b.toInt();
                if (bit < 0 || bit > 31)
                    return false;
                mask |= 1 << bit;
            }
            if (sv.typeId() != QMetaType::QVariantList)
                mask = sv.toInt();
            out = mask;
            return true;
        }
        // A plain enumeration takes an ordinal and maps it to that key's value; an ordinal outside
        // the key count fails.
        int ord = sv.toInt();
        if (ord < 0 || ord >= en->keyCount())
            return false;
        out = en->value(ord);
        return true;
    }
    switch (metaType.id()) {
    case QMetaType::QDateTime: {
        QDateTime d = DaySerial::ToDateTime(sv.toDouble());
        out = d;
        // Date and time targets fail when the day serial yields no valid value.
        return d.isValid();
    }
    case QMetaType::QDate: {
        QDate d = DaySerial::ToDate(sv.toDouble());
        out = d;
        return d.isValid();
    }
    case QMetaType::QTime: {
        QTime t = DaySerial::ToTime(sv.toDouble());
        out = t;
        return t.isValid();
    }
    case QMetaType::QColor: {
        bool ok = false;
        qlonglong c = sv.toLongLong(&ok);
        if (!ok)
            return false;
        // The reverse swap: 0x332211 becomes "#112233", which QVariant then converts to the colour
        // type.
        QVariant color = QStringLiteral("#%1").arg(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), 6, 16, QLatin1Char('0'));
        if (!color.convert(metaType))
            return false;
        out = color;
        return true;
    }
    case QMetaType::QStringList: {
        QStringList l;
        for (const QVariant &x : sv.toList())
            l << x.toString();
        out = l;
        return true;
    }
    case QMetaType::QVariant: out = sv; return true;
    default: break;
    }
    // A QObject pointer target takes a script reference of a QObject-based class that inherits the
    // target's class, or nil given as a null reference, an invalid value or 0; any other value
    // fails.
    if (metaType.flags() & QMetaType::PointerToQObject) {
        QObject *o = nullptr;
        if (sv.typeId() == QMetaType::fromType<pas::ObjectRef>().id()) {
            pas::ObjectRef r = sv.value<pas::ObjectRef>();
            const TOyClassType *k = ClassOfObject(r);
            if (r.object && !(k && k->IsQObject()))
                return false;
            o = static_cast<QObject *>(r.object);
        } else if (sv.isValid() && sv.toLongLong() != 0) {
            return false;
        }
        if (o && metaType.metaObject() && !o->metaObject()->inherits(metaType.metaObject()))
            return false;
        out = QVariant(metaType, &o);
        return true;
    }
    // Everything else is left to QVariant::convert.
    QVariant c = sv;
    if (!c.convert(metaType))
        return false;
    out = c;
    return true;
}

QString ScriptTypeOf(QMetaType type, TTypeKind *kind, const TOyClassType **cls)
{
    // An empty name means scripts cannot use the type, and then kind comes back as tkUnknown; kind
    // and cls may be null when not wanted.
    TTypeKind k = TTypeKind::tkUnknown;
    QString name;
    switch (type.id()) {
    case QMetaType::Int: k = TTypeKind::tkInteger; name = QStringLiteral("Integer"); break;
    case QMetaType::Short: k = TTypeKind::tkInteger; name = QStringLiteral("SmallInt"); break;
    case QMetaType::UShort: k = TTypeKind::tkInteger; name = QStringLiteral("Word"); break;
    case QMetaType::UChar: k = TTypeKind::tkInteger; name = QStringLiteral("Byte"); break;
    case QMetaType::UInt: k = TTypeKind::tkInteger; name = QStringLiteral("Cardinal"); break;
    case QMetaType::Long: case QMetaType::LongLong: case QMetaType::ULongLong:
        k = TTypeKind::tkInt64; name = QStringLiteral("Int64"); break;
    case QMetaType::Bool: k = TTypeKind::tkEnumeration; name = QStringLiteral("Boolean"); break;
    case QMetaType::Double: k = TTypeKind::tkFloat; name = QStringLiteral("Double"); break;
    case QMetaType::Float: k = TTypeKind::tkFloat; name = QStringLiteral("Single"); break;
    case QMetaType::QString: k = TTypeKind::tkUString; name = QStringLiteral("string"); break;
    case QMetaType::QChar: k = TTypeKind::tkWChar; name = QStringLiteral("WideChar"); break;
    case QMetaType::QByteArray: k = TTypeKind::tkLString; name = QStringLiteral("AnsiString"); break;
    case QMetaType::QDateTime: case QMetaType::QDate: case QMetaType::QTime:
        k = TTypeKind::tkFloat; name = QStringLiteral("TDateTime"); break;
    case QMetaType::QColor: k = TTypeKind::tkInteger; name = QStringLiteral("TColor"); break;
    case QMetaType::QVariant: k = TTypeKind::tkVariant; name = QStringLiteral("Variant"); break;
    default: break;
    }
    // A QObject pointer maps only when ClassOfMeta yields a class for its meta-object, and then
    // cls receives it.
    if (name.isEmpty() && (type.flags() & QMetaType::PointerToQObject) && type.metaObject()) {
        const TOyClassType *c = ClassOfMeta(type.metaObject());
        if (c) {
            k = TTypeKind::tkClass;
            name = c->name;
            if (cls)
                *cls = c;
        }
    }
    if (kind)
        *kind = k;
    return name;
}

// ---- catalogue ---------------------------------------------------------------------------

const char *const BaseTypeNames[10] = {"integer", "char", "extended", "string", "WideChar",
                                       "AnsiString", "WideString", "variant", "int64", "UnicodeString"};

uint32_t ClassNameHash(const QString &name)
{
    // Only a to z are upper-cased before hashing, so "tEdit" and "TEDIT" hash alike.
    QByteArray b = name.toLatin1();
    for (char &ch : b)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return pas::nameHash(b.toStdString());
}

void TDataType::SetName(const QString &name)
{
    // Hash is kept in step with Name.
    Name = name;
    Hash = ClassNameHash(name);
}

void TOyClass::SetClassItem(const TOyClassType *cls)
{
    m_class = cls;
    // A null class gives hash 0.
    m_hash = cls ? ClassNameHash(cls->name) : 0;
}

// True when `text` upper-cased equals `up` (already upper-cased). Member names are nearly
// always ASCII: those compare in place, others go through toUpper as before.
static bool upperEquals(const QString &text, const QString &up)
{
    const qsizetype n = text.size();
    const QChar *a = text.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (a[i].unicode() >= 128)
            return text.toUpper() == up;
    // an ASCII text upper-cases to the same length, letter by letter
    if (n != up.size())
        return false;
    const QChar *b = up.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        if (x >= 'a' && x <= 'z')
            x = static_cast<char16_t>(x - 'a' + 'A');
        if (x != b[i].unicode())
            return false;
    }
    return true;
}

template <class List, class Get>
static auto *findByName(const List &list, const QString &name, Get get)
{
    // The wanted name is upper-cased once; the first item whose name matches is returned, null
    // when none does.
    const QString up = name.toUpper();
    for (const auto &item : list)
        if (upperEquals(get(*item), up))
            return item.get();
    return static_cast<typename List::value_type::pointer>(nullptr);
}

TMethods *TClassInfo::FindMethod(const QString &name) const
{
    return findByName(Methods, name, [](const TMethods &m) -> const QString & { return m.MethodName; });
}
TClassField *TClassInfo::FindFields(const QString &name) const
{
    return findByName(Fields, name, [](const TClassField &m) -> const QString & { return m.FieldName; });
}
TProperty *TClassInfo::FindPropertys(const QString &name) const
{
    return findByName(Propertys, name, [](const TProperty &m) -> const QString & { return m.PropertyName; });
}
TEnumList *TClassInfo::FindEnum(const QString &name) const
{
    return findByName(Enums, name, [](const TEnumList &m) -> const QString & { return m.EnumName; });
}

std::vector<std::unique_ptr<TOyClass>> &ScriptClassList()
{
    // Process-wide catalogue lists; entries are owned by unique_ptr and keep their addresses as
    // the vectors grow.
    static std::vector<std::unique_ptr<TOyClass>> list;
    return list;
}

std::vector<std::unique_ptr<TClassInfo>> &ClassInfoList()
{
    static std::vector<std::unique_ptr<TClassInfo>> list;
    return list;
}

std::vector<std::unique_ptr<TDataType>> &ScriptDataTypes()
{
    static std::vector<std::unique_ptr<TDataType>> list;
    return list;
}

void AddScriptClasses(const std::vector<const TOyClassType *> &classes, bool global)
{
    // No duplicate check here: BuildClassInfo looks the class up before adding it.
    for (const TOyClassType *c : classes) {
        auto e = std::make_unique<TOyClass>();
        e->SetClassItem(c);
        e->GlobalClass = global;
        ScriptClassList().push_back(std::move(e));
    }
}

TOyClass *FindScriptClass(const TOyClassType *cls)
{
    for (auto &e : ScriptClassList())
        if (e->ClassItem() == cls)
            return e.get();
    return nullptr;
}

TClassInfo *FindClassInfo(const TOyClassType *cls)
{
    for (auto &e : ClassInfoList())
        if (e->FClass == cls)
            return e.get();
    return nullptr;
}

static TOpenArrayMethods openArrayMethods = nullptr;

// The hook BuildClassInfo runs before the hand-declared methods to add a class's open-array
// methods; null skips it.
void SetOpenArrayMethods(TOpenArrayMethods add)
{
    openArrayMethods = add;
}

int DeclaredParamCount(const QString &declaration)
{
    // Counts names between the first "(" and the last ")": "procedure P(A, B: Integer; C:
    // string);" gives 2 + 1 = 3, and "function F: Integer;" has no "(" and gives 0.
    int open = declaration.indexOf(QLatin1Char('('));
    int close = declaration.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return 0;
    int count = 0;
    for (const QString &group : declaration.mid(open + 1, close - open - 1).split(QLatin1Char(';'))) {
        QString names = group.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!names.isEmpty())
            count += static_cast<int>(names.count(QLatin1Char(','))) + 1;
    }
    return count;
}

QString BaseTypeName(const QString &name)
{
    // The name comes back lower-cased when it is one of BaseTypeNames, so "Int64" gives "int64";
    // any other name, such as "Byte", gives an empty string.
    for (const char *b : BaseTypeNames)
        if (name.compare(QLatin1String(b), Qt::CaseInsensitive) == 0)
            return name.toLower();
    return {};
}

TMethodSimilars GroupOverloads(const std::vector<std::unique_ptr<TMethods>> &methods)
{
    TMethodSimilars result;
    // each upper-cased name once, with its methods in their order
    std::vector<QString> ups;
    ups.reserve(methods.size());
    QHash<QString, std::vector<size_t>> byName;
    // Upper-cased names group methods ignoring case; each index list keeps the original order.
    for (size_t i = 0; i < methods.size(); ++i) {
        ups.push_back(methods[i]->MethodName.toUpper());
        byName[ups.back()].push_back(i);
    }
    for (size_t i = 0; i < methods.size(); ++i) {
        const std::vector<size_t> &same = byName[ups[i]];
        if (same.front() != i)
            continue;   // grouped with its first occurrence
        // Only names that occur more than once form a group; a lone method is left out.
        if (same.size() > 1) {
            std::vector<std::pair<QString, TMethods *>> group;
            for (size_t j : same)
                group.emplace_back(QString::number(methods[j]->ParamsCount), methods[j].get());
            // by the text of the count: "10" sorts before "2"
            std::stable_sort(group.begin(), group.end(), [](const auto &a, const auto &b) {
                return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
            });
            std::vector<TMethods *> g;
            for (auto &p : group)
                g.push_back(p.second);
            result.push_back(std::move(g));
        }
    }
    return result;
}

static QString addMetaEnum(const QMetaEnum &e, TClassInfo *info)
{
    // Answers the script type name for the enum and records the enum in info, or an empty name
    // when scripts cannot take it.
    if (!e.isValid())
        return {};
    if (e.isFlag()) {
        QStringList bits = flagBits(e);
        if (bits.isEmpty())
            return {};
        QString element = QString::fromLatin1(e.enumName());
        QString set = QString::fromLatin1(e.name());
        // When element and set share a name the element is renamed, e.g. "Mode" becomes
        // "ModeItem", so the two type names differ.
        if (element == set)
            element += QStringLiteral("Item");
        // An enum already recorded under the element name is reused; the set entry is added on
        // every call.
        if (!info->FindEnum(element)) {
            auto en = std::make_unique<TEnumList>();
            en->EnumName = element;
            en->EnumList = bits.join(QLatin1Char(','));
            info->Enums.push_back(std::move(en));
        }
        auto so = std::make_unique<TSetofList>();
        so->SetOfClassName = set;
        so->SetOfBaseClassName = element;
        info->SetOfs.push_back(std::move(so));
        return set;
    }
    // A non-flag enum is offered only when its values run 0, 1, 2 and so on.
    if (!ordinalEnum(e))
        return {};
    QString name = QString::fromLatin1(e.name());
    if (!info->FindEnum(name)) {
        QStringList names;
        for (int i = 0; i < e.keyCount(); ++i)
            names << QString::fromLatin1(e.key(i));
        auto en = std::make_unique<TEnumList>();
        en->EnumName = name;
        en->EnumList = names.join(QLatin1Char(','));
        info->Enums.push_back(std::move(en));
    }
    return name;
}

static void reflectMembers(TClassInfo *info, bool global)
{
    const TOyClassType *cls = info->FClass;
    const QMetaObject *meta = cls->meta;
    // Only properties the class itself declares are read, starting at propertyOffset.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        QMetaProperty p = meta->property(i);
        auto prop = std::make_unique<TProperty>();
        prop->PropertyName = QString::fromLatin1(p.name());
        prop->IsReadable = p.isReadable();
        prop->IsWritable = p.isWritable();
        QMetaEnum en;
        if (p.isEnumType()) {
            en = p.enumerator();
            QString n = addMetaEnum(en, info);
            // An enum property whose enum scripts cannot take is left out.
            if (n.isEmpty())
                continue;
            prop->PropertyTypeStr = prop->PropertyTypeOrj = n;
            prop->TypeKind = en.isFlag() ? TTypeKind::tkSet : TTypeKind::tkEnumeration;
        } else if (const TOyClassType *strings = FindHostClass(QStringLiteral("TStrings"));
                   strings && p.metaType() == QMetaType::fromType<QStringList>()) {
            // a list of lines is a TStrings view that writes each change back
            prop->PropertyTypeStr = prop->PropertyTypeOrj = strings->name;
            prop->TypeKind = TTypeKind::tkClass;
            prop->PropertyClass = strings;
            // Each read wraps the property in a TStringsView, and each write replaces the whole
            // list with the script's strings.
            prop->get = [p](void *o) { return QVariant::fromValue(static_cast<QObject *>(TStringsView::OfProperty(static_cast<QObject *>(o), p))); };
            if (p.isWritable())
                prop->set = [p](void *o, const QVariant &sv) { TStringsView::OfProperty(static_cast<QObject *>(o), p)->set(StringsOfScript(sv)); };
            info->Propertys.push_back(std::move(prop));
            continue;
        } else {
            const TOyClassType *pc = nullptr;
            TTypeKind k;
            QString n = ScriptTypeOf(p.metaType(), &k, &pc);
            // A property whose type has no script name is left out.
            if (n.isEmpty())
                continue;
            prop->PropertyTypeStr = prop->PropertyTypeOrj = n;
            prop->TypeKind = k;
            prop->PropertyClass = pc;
            if (pc)
                BuildClassInfo(pc, global);
        }
        QMetaType mt = p.metaType();
        QString pname = prop->PropertyName;
        bool isEnum = p.isEnumType();
        // Reads give the raw value, or ordinals and bit lists for enums; writes convert first and
        // throw when the value does not convert or the property refuses it.
        prop->get = [p, en, isEnum](void *o) {
            QVariant v = p.read(static_cast<QObject *>(o));
            return isEnum ? enumToScript(en, v) : v;
        };
        prop->set = [p, en, isEnum, mt, pname](void *o, const QVariant &sv) {
            QVariant v;
            if (!FromScript(sv, mt, isEnum ? &en : nullptr, v))
                writeFailed(pname, QStringLiteral("the value does not convert to %1").arg(QString::fromLatin1(mt.name())));
            if (!p.write(static_cast<QObject *>(o), v))
                writeFailed(pname, QStringLiteral("the property refused the value"));
        };
        info->Propertys.push_back(std::move(prop));
    }
    auto addMethod = [&](QMetaMethod m, bool constructor) {
        auto md = std::make_unique<TMethods>();
        // Qt names a constructor after its class; scripts call it Create.
        md->MethodName = constructor ? QStringLiteral("Create") : QString::fromLatin1(m.name());
        if (!constructor && info->FindMethod(md->MethodName) && info->FindMethod(md->MethodName)->Default)
            return; // written by hand with its open arrays
        QStringList params;
        const QList<QByteArray> names = m.parameterNames();
        for (int a = 0; a < m.parameterCount(); ++a) {
            QMetaType t = m.parameterMetaType(a);
            QString tn;
            bool found = false;
            // Each parameter type is tried as an enum of this class, then as a string list, then
            // through ScriptTypeOf; a class-typed parameter is noted in ParamsList and catalogued.
            QMetaEnum en = enumOfType(meta, t, found);
            if (found) {
                tn = addMetaEnum(en, info);
            } else if (t == QMetaType::fromType<QStringList>()) {
                tn = QStringLiteral("array of string");
            } else {
                const TOyClassType *pc = nullptr;
                TTypeKind k;
                tn = ScriptTypeOf(t, &k, &pc);
                if (pc) {
                    md->ParamsList.push_back(pc);
                    BuildClassInfo(pc, global);
                }
            }
            if (tn.isEmpty())
                return; // a parameter scripts cannot pass
            // Unnamed parameters are called A1, A2 and so on by position.
            QString pn = a < names.size() && !names[a].isEmpty() ? QString::fromLatin1(names[a]) : QStringLiteral("A%1").arg(a + 1);
            params << QStringLiteral("%1: %2").arg(pn, tn);
            ++md->ParamsCount;
        }
        QString result;
        QMetaType rt = m.returnMetaType();
        // Constructors never declare a result; a method whose result type scripts cannot take is
        // left out like one with an unusable parameter.
        if (!constructor && rt.isValid() && rt.id() != QMetaType::Void) {
            bool found = false;
            QMetaEnum en = enumOfType(meta, rt, found);
            const TOyClassType *rc = nullptr;
            result = found ? addMetaEnum(en, info) : ScriptTypeOf(rt, nullptr, &rc);
            if (result.isEmpty())
                return;
            md->ReturnClass = rc;
            if (rc)
                BuildClassInfo(rc, global);
        }
        md->IsConstructor = constructor;
        md->MethodKind = constructor ? TMethodKind::mkConstructor : result.isEmpty() ? TMethodKind::mkProcedure : TMethodKind::mkFunction;
        QString word = constructor ? QStringLiteral("constructor") : result.isEmpty() ? QStringLiteral("procedure") : QStringLiteral("function");
        // Example: a public "int count(const QString &text)" becomes "function count(text:
        // string): Integer;".
        md->MethodFullName = word + QLatin1Char(' ') + md->MethodName;
        if (!params.isEmpty())
            md->MethodFullName += QLatin1Char('(') + params.join(QStringLiteral("; ")) + QLatin1Char(')');
        if (!result.isEmpty())
            md->MethodFullName += QStringLiteral(": ") + result;
        md->MethodFullName += QLatin1Char(';');
        // Calls go through metaInvoker, which converts arguments and results at call time.
        md->CodeAddress = metaInvoker(meta, m, constructor);
        info->Methods.push_back(std::move(md));
    };
    for (int i = 0; i < meta->constructorCount(); ++i)
        if (!(meta->constructor(i).attributes() & QMetaMethod::Cloned)) // Qt's copies for default arguments
            addMethod(meta->constructor(i), true);
    // Only the class's own public plain methods are taken; signals, slots and inherited methods
    // are not.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Method && m.access() == QMetaMethod::Public)
            addMethod(m, false);
    }
}

TClassInfo *BuildClassInfo(const TOyClassType *cls, bool global)
{
    if (!cls)
        return nullptr;
    // A class already in ScriptClassList keeps its own global flag over the one passed; a new one
    // is added with the passed flag.
    if (TOyClass *known = FindScriptClass(cls))
        global = known->GlobalClass;
    else
        AddScriptClasses({cls}, global);
    if (TClassInfo *existing = FindClassInfo(cls))
        return existing;
    auto owned = std::make_unique<TClassInfo>();
    TClassInfo *info = owned.get();
    info->FClass = cls;
    info->GlobalClass = global;
    info->IsComponent = cls->IsQObject();
    // The entry is listed before any member is built, so a member that refers back to this class,
    // directly or through others, finds it and the recursion ends.
    ClassInfoList().push_back(std::move(owned));

    for (const auto &[name, decl] : cls->types) {
        // A type declared "set of X" becomes a set over X; anything else is an enumeration with
        // parentheses and spaces removed: "(alNone, alTop)" gives "alNone,alTop".
        if (decl.startsWith(QLatin1String("set of"), Qt::CaseInsensitive)) {
            auto so = std::make_unique<TSetofList>();
            so->SetOfClassName = name;
            so->SetOfBaseClassName = decl.mid(6).trimmed();
            info->SetOfs.push_back(std::move(so));
        } else {
            auto en = std::make_unique<TEnumList>();
            en->EnumName = name;
            en->EnumList = QString(decl).remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(' '));
            info->Enums.push_back(std::move(en));
        }
    }
    // Fields are copied whatever their visibility, and a field's class is catalogued as well.
    for (const TOyMemberDef &f : cls->fields) {
        auto cf = std::make_unique<TClassField>();
        cf->FieldName = f.name;
        cf->Visibility = f.visibility;
        cf->TypeStr = f.type;
        cf->TypeKind = f.kind;
        cf->FieldClass = f.cls;
        cf->get = f.get;
        cf->set = f.set;
        if (f.cls)
            BuildClassInfo(f.cls, global);
        info->Fields.push_back(std::move(cf));
    }
    for (const TOyMemberDef &p : cls->properties) {
        // the walk ends at the first member that is neither public nor published
        if (p.visibility != TMemberVisibility::mvPublic && p.visibility != TMemberVisibility::mvPublished)
            break;
        auto prop = std::make_unique<TProperty>();
        prop->PropertyName = p.name;
        prop->PropertyTypeStr = prop->PropertyTypeOrj = p.type;
        prop->TypeKind = p.kind;
        // A property is readable or writable exactly when it has a getter or a setter.
        prop->IsReadable = static_cast<bool>(p.get);
        prop->IsWritable = static_cast<bool>(p.set);
        prop->Visibility = p.visibility;
        prop->PropertyClass = p.cls;
        prop->get = p.get;
        prop->set = p.set;
        if (p.cls)
            BuildClassInfo(p.cls, global);
        info->Propertys.push_back(std::move(prop));
    }
    // The open-array methods come before the hand-declared and reflected ones, so reflection
    // already finds them by name.
    if (openArrayMethods)
        openArrayMethods(cls, info->Methods);
    for (const TOyMethodDef &m : cls->methods) {
        auto md = std::make_unique<TMethods>();
        md->MethodFullName = m.declaration;
        md->MethodName = QString::fromStdString(pas::declaredName(m.declaration.toStdString()));
        md->IsConstructor = m.constructor;
        // A declaration starting with "function", in any case, is a function; any other that is
        // not a constructor is a procedure.
        md->MethodKind = m.constructor ? TMethodKind::mkConstructor
                         : m.declaration.trimmed().startsWith(QLatin1String("function"), Qt::CaseInsensitive) ? TMethodKind::mkFunction
                                                                                                               : TMethodKind::mkProcedure;
        md->CodeAddress = m.fn;
        md->ParamsCount = DeclaredParamCount(m.declaration);
        info->Methods.push_back(std::move(md));
    }
    // Meta-object reflection runs only for classes registered with reflect set.
    if (cls->meta && cls->reflect)
        reflectMembers(info, global);

    // overload renaming: Create, Create1, Create2, ...
    for (const auto &group : GroupOverloads(info->Methods))
        for (size_t i = 1; i < group.size(); ++i) {
            // The first method of a group keeps its name and the rest take their place in the
            // sorted group as suffix; the first case-sensitive occurrence of the old name in
            // MethodFullName is replaced, and when none is found only MethodName changes.
            TMethods *m = group[i];
            QString renamed = m->MethodName + QString::number(i);
            int at = m->MethodFullName.indexOf(m->MethodName);
            if (at >= 0)
                m->MethodFullName.replace(at, m->MethodName.size(), renamed);
            m->MethodName = renamed;
        }
    return info;
}

} // namespace oyps
