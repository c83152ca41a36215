// The host boundary: script values to and from QVariant, the argument view of a host
// routine call, calls of script routines from the host, and the built-in classes.

#include "HandleTable.h"
#include "PasExecutorImpl.h"
#include "PasFormat.h"

#include <QDateTime>
#include <QVariantMap>

#include <cmath>
#include <cstring>

namespace pas {

namespace {


QString qstr(const std::u16string &w)
{
    return QString::fromStdU16String(w);
}

std::u16string u16(const QString &s)
{
    return s.toStdU16String();
}

// Declared ahead because arrayToQ and variantToQ call each other.
QVariant arrayToQ(VarArrayRec *a, int32_t dim, int64_t first);

// Maps a script variant by its kind tag. Null becomes a QVariant holding nullptr, so variantFromQ
// can tell it from Empty. Currency is stored as integer ten-thousandths: i = 12345 gives 1.2345.
// AnsiString text is widened through ansiToWide.
QVariant variantToQ(const Variant *v)
{
    switch (v->vt) {
    case varEmpty: return QVariant();
    case varNull: return QVariant::fromValue(nullptr);
    case varBoolean: return QVariant(v->i != 0);
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        return QVariant(static_cast<int>(v->i));
    case varLongWord: case varInt64: return QVariant(static_cast<qlonglong>(v->i));
    case varSingle: case varDouble: case varDate: return QVariant(v->d);
    case varExtendedArg: return QVariant(varToFloat(v));
    case varCurrency: return QVariant(static_cast<double>(v->i) / 10000.0);
    case varString: return QVariant(qstr(ansiToWide(ansiOf(v->s))));
    case varUString: case varOleStr: return QVariant(qstr(wideOf(v->s)));
    default:
        // Only an array with data goes through arrayToQ, starting at the first dimension. Every
        // other kind yields an invalid QVariant.
        if ((v->vt & varArray) && v->a)
            return arrayToQ(v->a, 0, 0);
        return QVariant();
    }
}

// One dimension of a variant array as a list; the dimensions after it as nested lists.
QVariant arrayToQ(VarArrayRec *a, int32_t dim, int64_t first)
{
    // Items are stored last dimension fastest, and stride is the product of the later dimensions'
    // counts. For a 2×3 array, dim 0 has stride 3, so row 1 starts at item 3, and its element 2 is
    // item 3 + 2 = 5.
    const VarArrayBound &b = varArrayBounds(a)[dim];
    int64_t stride = 1;
    for (int32_t k = dim + 1; k < a->dims; ++k)
        stride *= varArrayBounds(a)[k].count;
    QVariantList list;
    for (int64_t i = 0; i < b.count; ++i) {
        if (dim + 1 < a->dims)
            list << arrayToQ(a, dim + 1, first + i * stride);
        else
            list << variantToQ(varArrayItems(a) + first + i);
    }
    return list;
}

// The order of checks matters. An invalid QVariant clears the variant to Empty, and a nullptr
// becomes Null. Then come the plain meta types, an ObjectRef (as its handle), any type with a
// converter to double, and anything convertible to QString. Whatever is left clears the variant.
void variantFromQ(Executor &exec, Variant *v, const QVariant &q)
{
    if (!q.isValid()) {
        varClear(v);
        return;
    }
    // A null of another type, such as a null QString, is not Null here; it goes on to its own
    // type's case.
    if (q.isNull() && q.typeId() == QMetaType::Nullptr) {
        varClear(v);
        v->vt = varNull;
        return;
    }
    switch (q.typeId()) {
    case QMetaType::Bool: varFromBool(v, q.toBool()); return;
    case QMetaType::Int: case QMetaType::Short: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::UShort:
        varFromInt(v, q.toInt(), varInteger);
        return;
    // UInt goes to varInt64 together with the 64-bit types, since its values can exceed a 32-bit
    // Integer.
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong:
        varFromInt(v, q.toLongLong(), varInt64);
        return;
    case QMetaType::Double: case QMetaType::Float: varFromFloat(v, q.toDouble()); return;
    case QMetaType::QString: case QMetaType::QChar: {
        StrRec *r = wideMake(u16(q.toString()));
        varFromWide(v, r);
        strRelease(r);
        return;
    }
    case QMetaType::QByteArray: {
        QByteArray b = q.toByteArray();
        StrRec *r = strMake<char>(b.constData(), static_cast<size_t>(b.size()));
        varFromAnsi(v, r);
        strRelease(r);
        return;
    }
    // A list becomes a one-dimension array with bounds 0..size-1, and each element is converted by
    // recursion. A QStringList arrives here through toList. An empty list asks for bounds 0..-1.
    case QMetaType::QVariantList: case QMetaType::QStringList: {
        QVariantList list = q.toList();
        varMakeArray(v, 0, list.size() - 1);
        for (qsizetype i = 0; i < list.size(); ++i)
            variantFromQ(exec, varArrayItems(v->a) + i, list[i]);
        return;
    }
    // Milliseconds from the epoch divided by 86400000. For example, 31 Dec 1899 at midnight gives
    // 1.0, 30 Dec 1899 at noon gives 0.5, and earlier dates give negative numbers.
    case QMetaType::QDateTime: case QMetaType::QDate: {
        // days since 30 December 1899, the scripts' date-time numbers
        QDateTime dt = q.toDateTime();
        static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        double days = static_cast<double>(epoch.msecsTo(dt)) / 86400000.0;
        varFromFloat(v, days, varDate);
        return;
    }
    default:
        break;
    }
    // An object reference is stored as the executor's handle number, typed varInteger.
    if (q.canConvert<ObjectRef>() && q.typeId() == QMetaType::fromType<ObjectRef>().id()) {
        varFromInt(v, exec.HandleOf(q.value<ObjectRef>()), varInteger);
        return;
    }
    // A host's own number type (the data layer's exact decimals) is a number here.
    if (QMetaType::hasRegisteredConverterFunction(q.metaType(), QMetaType::fromType<double>())) {
        varFromFloat(v, q.toDouble());
        return;
    }
    if (q.canConvert<QString>()) {
        StrRec *r = wideMake(u16(q.toString()));
        varFromWide(v, r);
        strRelease(r);
        return;
    }
    varClear(v);
}

// The old record is released only after the slot holds the new one, so the slot never points at a
// released record.
void setString(void *p, StrRec *r)
{
    StrRec *old = rd<StrRec *>(p);
    wr<StrRec *>(p, r);
    strRelease(old);
}

} // namespace

// Reads a value of script type t at p. U32 widens to qlonglong because it can exceed int, and Char
// is widened through the ANSI page. Class and Interface values are stored as 32-bit handles and
// resolved by ObjectOf. Pointers become integer addresses. Arrays and records convert element by
// element, each with its own type.
QVariant valueToQVariant(Executor &exec, const Type *t, const void *p)
{
    switch (t->kind) {
    case Kind::U8: return QVariant(static_cast<int>(rd<uint8_t>(p)));
    case Kind::S8: return QVariant(static_cast<int>(rd<int8_t>(p)));
    case Kind::U16: return QVariant(static_cast<int>(rd<uint16_t>(p)));
    case Kind::S16: return QVariant(static_cast<int>(rd<int16_t>(p)));
    case Kind::S32: return QVariant(rd<int32_t>(p));
    case Kind::U32: return QVariant(static_cast<qlonglong>(rd<uint32_t>(p)));
    case Kind::S64: return QVariant(static_cast<qlonglong>(rd<int64_t>(p)));
    case Kind::Single: return QVariant(static_cast<double>(rd<float>(p)));
    case Kind::Double: return QVariant(rd<double>(p));
    case Kind::Extended: return QVariant(static_cast<double>(readExtended(p)));
    case Kind::Currency: return QVariant(static_cast<double>(rd<int64_t>(p)) / 10000.0);
    case Kind::Char: return QVariant(QString(QChar(ansiCharToWide(rd<uint8_t>(p)))));
    case Kind::WideChar: return QVariant(QString(QChar(rd<uint16_t>(p))));
    case Kind::Enum: {
        // The enum's storage size chooses the read: 1 or 2 bytes are read unsigned, anything else
        // as int32.
        int64_t v = t->size == 1 ? rd<uint8_t>(p) : t->size == 2 ? rd<uint16_t>(p) : rd<int32_t>(p);
        if (t->isBoolean)
            return QVariant(v != 0);
        return QVariant(static_cast<int>(v));
    }
    case Kind::AnsiString: case Kind::PChar: return QVariant(qstr(ansiToWide(ansiOf(rd<StrRec *>(p)))));
    case Kind::WideString: case Kind::UnicodeString: return QVariant(qstr(wideOf(rd<StrRec *>(p))));
    case Kind::Variant: return variantToQ(static_cast<const Variant *>(p));
    case Kind::Class: case Kind::Interface: {
        uint32_t h = rd<uint32_t>(p);
        return QVariant::fromValue(exec.ObjectOf(h));
    }
    case Kind::Pointer: return QVariant(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(rd<void *>(p))));
    case Kind::DynArray: {
        DynRec *a = rd<DynRec *>(p);
        QVariantList list;
        for (int64_t i = 0; i < dynLength(a); ++i)
            list << valueToQVariant(exec, t->base, dynData(a) + i * t->base->size);
        return list;
    }
    case Kind::StaticArray: {
        QVariantList list;
        // There are high - low + 1 items. For example, array[3..5] gives a list of 3, at positions
        // 0 to 2, not at the declared indexes.
        for (int64_t i = 0; i <= t->high - t->low; ++i)
            list << valueToQVariant(exec, t->base, static_cast<const uint8_t *>(p) + i * t->base->size);
        return list;
    }
    case Kind::Record: {
        QVariantMap map;
        for (const Field &f : t->fields)
            map.insert(QString::fromStdString(f.name), valueToQVariant(exec, f.type, static_cast<const uint8_t *>(p) + f.offset));
        return map;
    }
    case Kind::Set: {
        QVariantList list;
        // Each set bit becomes its ordinal counted from bit 0 of the storage. For example, a first
        // byte of 0x05 gives the list [0, 2].
        for (uint32_t i = 0; i < t->size * 8; ++i)
            if ((static_cast<const uint8_t *>(p)[i / 8] >> (i % 8)) & 1)
                list << QVariant(static_cast<int>(i));
        return list;
    }
    default:
        return QVariant();
    }
}

// slotForm writes a routine result in its widened slot form. U8, Char, U16 and WideChar become
// masked int32, U32 becomes zero-extended int64, and enums become int32. S8 and S16 keep their own
// width either way. Argument writes pass false; the Return methods pass true.
void valueFromQVariant(Executor &exec, const Type *t, void *p, const QVariant &v, bool slotForm)
{
    auto putInt = [&](int64_t i) {
        switch (t->kind) {
        case Kind::U8: case Kind::S8: case Kind::Char:
            // For example, Char in slot form with i = 0x141 stores int32 0x41, while an S8 stores
            // just the low byte.
            if (slotForm && t->kind != Kind::S8)
                wr<int32_t>(p, static_cast<int32_t>(i & 0xFF));
            else
                wr<uint8_t>(p, static_cast<uint8_t>(i));
            break;
        case Kind::U16: case Kind::S16: case Kind::WideChar:
            if (slotForm && t->kind != Kind::S16)
                wr<int32_t>(p, static_cast<int32_t>(i & 0xFFFF));
            else
                wr<uint16_t>(p, static_cast<uint16_t>(i));
            break;
        case Kind::S32: wr<int32_t>(p, static_cast<int32_t>(i)); break;
        case Kind::U32:
            // In slot form, -1 becomes 4294967295 held in 64 bits.
            if (slotForm)
                wr<int64_t>(p, static_cast<uint32_t>(i));
            else
                wr<uint32_t>(p, static_cast<uint32_t>(i));
            break;
        case Kind::Enum:
            if (slotForm || t->size == 4)
                wr<int32_t>(p, static_cast<int32_t>(i));
            else if (t->size == 2)
                wr<uint16_t>(p, static_cast<uint16_t>(i));
            else
                wr<uint8_t>(p, static_cast<uint8_t>(i));
            break;
        // S64 and the other integer kinds not listed above take all 64 bits.
        default: wr<int64_t>(p, i); break;
        }
    };
    switch (t->kind) {
    case Kind::U8: case Kind::S8: case Kind::U16: case Kind::S16: case Kind::S32: case Kind::U32: case Kind::S64:
        putInt(v.toLongLong());
        return;
    case Kind::Char: {
        // A string gives its first character through the ANSI page, and an empty string gives 0. A
        // number is taken as the character code itself.
        if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar) {
            QString s = v.toString();
            putInt(s.isEmpty() ? 0 : wideCharToAnsi(s[0].unicode()));
        } else {
            putInt(v.toLongLong());
        }
        return;
    }
    case Kind::WideChar: {
        if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar) {
            QString s = v.toString();
            putInt(s.isEmpty() ? 0 : s[0].unicode());
        } else {
            putInt(v.toLongLong());
        }
        return;
    }
    case Kind::Enum:
        putInt(t->isBoolean ? (v.toBool() ? 1 : 0) : v.toLongLong());
        return;
    case Kind::Single: {
        const double d = v.toDouble();
        wr<float>(p, checkedFloat(static_cast<float>(d), d));
        return;
    }
    case Kind::Double: wr<double>(p, v.toDouble()); return;
    case Kind::Extended: writeExtended(p, v.toDouble()); return;
    // Currency is stored as ten-thousandths via CurrencyFromDouble.
    case Kind::Currency: wr<int64_t>(p, CurrencyFromDouble(v.toDouble())); return;
    case Kind::AnsiString: case Kind::PChar:
        if (v.typeId() == QMetaType::QByteArray) {
            QByteArray b = v.toByteArray();
            setString(p, strMake<char>(b.constData(), static_cast<size_t>(b.size())));
        } else {
            setString(p, ansiMake(wideToAnsi(u16(v.toString()))));
        }
        return;
    case Kind::WideString: case Kind::UnicodeString: setString(p, wideMake(u16(v.toString()))); return;
    case Kind::Variant: variantFromQ(exec, static_cast<Variant *>(p), v); return;
    case Kind::Class: case Kind::Interface: {
        uint32_t h = 0;
        // An ObjectRef gives its handle, and any other valid value is read as a handle number. An
        // invalid QVariant gives 0, which no live object has.
        if (v.typeId() == QMetaType::fromType<ObjectRef>().id())
            h = exec.HandleOf(v.value<ObjectRef>());
        else if (v.isValid())
            h = static_cast<uint32_t>(v.toLongLong());
        wr<uint32_t>(p, h);
        return;
    }
    case Kind::Pointer: wr<void *>(p, reinterpret_cast<void *>(static_cast<uintptr_t>(v.toULongLong()))); return;
    case Kind::DynArray: {
        QVariantList list = v.toList();
        auto **slot = static_cast<DynRec **>(p);
        // The length is set to the list's size first, so every element written below lies inside
        // the array.
        dynSetLength(slot, list.size(), t->base);
        for (qsizetype i = 0; i < list.size(); ++i)
            valueFromQVariant(exec, t->base, dynData(*slot) + i * t->base->size, list[i], false);
        return;
    }
    case Kind::StaticArray: {
        QVariantList list = v.toList();
        // List items beyond high - low are ignored. Elements past a short list keep their old
        // values.
        for (qsizetype i = 0; i < list.size() && i <= t->high - t->low; ++i)
            valueFromQVariant(exec, t->base, static_cast<uint8_t *>(p) + i * t->base->size, list[i], false);
        return;
    }
    case Kind::Record: {
        QVariantMap map = v.toMap();
        // Keys are matched to fields by upper-cased name, and keys with no field are ignored.
        // Fields without a key keep their values. If two keys differ only in case, the one later
        // in the map's key order is written last and stays.
        for (const Field &f : t->fields) {
            for (auto it = map.begin(); it != map.end(); ++it)
                if (upperName(it.key().toStdString()) == f.key)
                    valueFromQVariant(exec, f.type, static_cast<uint8_t *>(p) + f.offset, it.value(), false);
        }
        return;
    }
    // A procedure value is never set from a QVariant.
    case Kind::ProcPtr:
        return;
    case Kind::Set: {
        // The set is cleared and then built from the ordinals. An ordinal outside 0..size*8-1 is
        // dropped; for a one-byte set, 9 is ignored.
        std::memset(p, 0, t->size);
        for (const QVariant &e : v.toList()) {
            int64_t i = e.toLongLong();
            if (i >= 0 && i < static_cast<int64_t>(t->size) * 8)
                static_cast<uint8_t *>(p)[i / 8] = static_cast<uint8_t>(static_cast<uint8_t *>(p)[i / 8] | (1u << (i % 8)));
        }
        return;
    }
    default:
        return;
    }
}

// ---- HostCall ---------------------------------------------------------------------------------------

HostCall::HostCall(Executor &exec, uint8_t *args, const ExternalRef &ext)
    : m_exec(exec), m_args(args), m_ext(ext)
{
}

// Gives back, in one step, every byte that chargeCopy took during this call.
HostCall::~HostCall()
{
    if (m_copies)
        memoryGive(m_copies);
}

// Counts a temporary copy against the memory bound for the whole call. The const methods can
// charge because the running total is kept in m_copies.
void HostCall::chargeCopy(size_t bytes) const
{
    memoryTake(bytes);
    m_copies += bytes;
}

// An index outside the call's parameters raises ERangeError, naming the routine. For a
// by-reference parameter the slot holds the variable's address, so the returned pointer reaches
// the caller's own variable.
const uint8_t *HostCall::argPtr(int i) const
{
    if (i < 0 || i >= Count())
        raiseError("ERangeError", "Host routine '" + m_ext.name + "' read argument " + std::to_string(i) + " of " + std::to_string(Count()));
    const Param &p = ParamInfo(i);
    const uint8_t *slot = m_args + p.offset;
    return p.byRef ? rd<const uint8_t *>(slot) : slot;
}

uint8_t *HostCall::argPtrW(int i)
{
    return const_cast<uint8_t *>(argPtr(i));
}

void *HostCall::Data(int i) const
{
    return const_cast<uint8_t *>(argPtr(i));
}

// Common integer kinds are read directly, and Class and Interface give their handle. Float and
// Currency are truncated toward zero, so 2.7 gives 2 and -2.7 gives -2. A Variant goes through
// varToInt, and any other kind through QVariant::toLongLong.
int64_t HostCall::Int(int i) const
{
    const Type *t = ParamInfo(i).type;
    const uint8_t *p = argPtr(i);
    switch (t->kind) {
    case Kind::S32: return rd<int32_t>(p);
    case Kind::S64: return rd<int64_t>(p);
    case Kind::U8: case Kind::Char: return rd<uint8_t>(p);
    case Kind::U16: case Kind::WideChar: return rd<uint16_t>(p);
    case Kind::U32: return rd<uint32_t>(p);
    case Kind::Class: case Kind::Interface: return rd<uint32_t>(p);
    default: {
        QVariant v = valueToQVariant(m_exec, t, p);
        if (t->isFloat() || t->kind == Kind::Currency)
            return static_cast<int64_t>(std::trunc(v.toDouble()));
        if (t->kind == Kind::Variant) {
            const auto *var = reinterpret_cast<const Variant *>(p);
            return varToInt(var);
        }
        return v.toLongLong();
    }
    }
}

// Reads at full precision through Extended and then narrows to double.
double HostCall::Float(int i) const
{
    return static_cast<double>(Extended(i));
}

long double HostCall::Extended(int i) const
{
    const Type *t = ParamInfo(i).type;
    const uint8_t *p = argPtr(i);
    switch (t->kind) {
    case Kind::Double: return rd<double>(p);
    case Kind::Extended: return readExtended(p);
    case Kind::Single: return rd<float>(p);
    case Kind::Currency: return static_cast<double>(rd<int64_t>(p)) / 10000.0;
    case Kind::Variant: return varToExtended(reinterpret_cast<const Variant *>(p));
    default: return static_cast<long double>(Int(i));
    }
}

// Only an Extended, or a Variant holding varExtendedArg, can be true. It is true when the value is
// infinite or NaN, or changes on a round trip through double. For example, 0.1L loses bits in
// double and gives true, while 0.5 gives false.
bool HostCall::IsExtended(int i) const
{
    const Type *t = ParamInfo(i).type;
    if (t->kind != Kind::Extended && !(t->kind == Kind::Variant && reinterpret_cast<const Variant *>(argPtr(i))->vt == varExtendedArg))
        return false;
    const long double v = Extended(i);
    return !std::isfinite(v) || static_cast<long double>(static_cast<double>(v)) != v;
}

// Integer kinds convert exactly through CurrencyFromInt. Everything else goes through a double.
int64_t HostCall::Currency(int i) const
{
    const Type *t = ParamInfo(i).type;
    if (t->kind == Kind::Currency)
        return rd<int64_t>(argPtr(i));
    if (t->isInteger())
        return CurrencyFromInt(Int(i));
    return CurrencyFromDouble(Float(i));
}

// A Variant uses its own truth rule; every other kind is true when Int is nonzero.
bool HostCall::Bool(int i) const
{
    const Type *t = ParamInfo(i).type;
    if (t->kind == Kind::Variant)
        return varToBool(reinterpret_cast<const Variant *>(argPtr(i)));
    return Int(i) != 0;
}

QString HostCall::Str(int i) const
{
    const Type *t = ParamInfo(i).type;
    const uint8_t *p = argPtr(i);
    // the copies on the way: 8-bit bytes, UTF-16 text, the QString
    const size_t length = static_cast<size_t>(t->isString() || t->kind == Kind::PChar ? strLength(rd<StrRec *>(p)) : 0);
    switch (t->kind) {
    case Kind::AnsiString: case Kind::PChar:
        // For example, a 1000-character AnsiString charges 5000 bytes, held until this HostCall is
        // destroyed.
        chargeCopy(length * 5);
        return qstr(ansiToWide(ansiOf(rd<StrRec *>(p))));
    case Kind::WideString: case Kind::UnicodeString:
        chargeCopy(length * 4);
        return qstr(wideOf(rd<StrRec *>(p)));
    case Kind::Variant: return qstr(varToWide(reinterpret_cast<const Variant *>(p)));
    default: return valueToQVariant(m_exec, t, p).toString();
    }
}

// AnsiString and PChar bytes come back unconverted, and Char gives a single byte. Other kinds pass
// through Str and then wideToAnsi.
std::string HostCall::Ansi(int i) const
{
    const Type *t = ParamInfo(i).type;
    const uint8_t *p = argPtr(i);
    switch (t->kind) {
    case Kind::AnsiString: case Kind::PChar:
        chargeCopy(static_cast<size_t>(strLength(rd<StrRec *>(p))));
        return ansiOf(rd<StrRec *>(p));
    case Kind::Char: return std::string(1, static_cast<char>(rd<uint8_t>(p)));
    case Kind::Variant: return varToAnsi(reinterpret_cast<const Variant *>(p));
    default: return wideToAnsi(u16(Str(i)));
    }
}

// String kinds give their stored length without making a copy. Char and WideChar give 1. Anything
// else is converted with Str and measured.
size_t HostCall::Length(int i) const
{
    const Type *t = ParamInfo(i).type;
    const uint8_t *p = argPtr(i);
    switch (t->kind) {
    case Kind::AnsiString: case Kind::PChar: case Kind::WideString: case Kind::UnicodeString:
        return static_cast<size_t>(strLength(rd<StrRec *>(p)));
    case Kind::Char: case Kind::WideChar: return 1;
    default: return Str(i).size();
    }
}

// Open arrays take the OpenArray path. Strings are charged as 5 bytes per character, the same as
// Str charges for AnsiString.
QVariant HostCall::Var(int i) const
{
    const Param &prm = ParamInfo(i);
    if (prm.openArray)
        return OpenArray(i);
    if (prm.type->isString() || prm.type->kind == Kind::PChar)
        chargeCopy(static_cast<size_t>(strLength(rd<StrRec *>(argPtr(i)))) * 5);
    return valueToQVariant(m_exec, prm.type, argPtr(i));
}

// An integer parameter is read as a handle number. Any kind other than Class, Interface, integer
// or Variant gives an empty ObjectRef.
ObjectRef HostCall::Obj(int i) const
{
    const Type *t = ParamInfo(i).type;
    const uint8_t *p = argPtr(i);
    if (t->kind == Kind::Class || t->kind == Kind::Interface || t->isInteger())
        return m_exec.ObjectOf(t->isInteger() ? static_cast<uint32_t>(Int(i)) : rd<uint32_t>(p));
    if (t->kind == Kind::Variant)
        return m_exec.ObjectOf(static_cast<uint32_t>(varToInt(reinterpret_cast<const Variant *>(p))));
    return {};
}

// An open array's slot holds a data pointer at offset 0 and the high index at offset 8, so a high
// of -1 gives an empty list. Any other parameter is converted whole and then turned into a list.
QVariantList HostCall::OpenArray(int i) const
{
    const Param &prm = ParamInfo(i);
    QVariantList list;
    if (!prm.openArray) {
        QVariant v = valueToQVariant(m_exec, prm.type, argPtr(i));
        return v.toList();
    }
    const uint8_t *slot = m_args + prm.offset;
    const uint8_t *data = rd<const uint8_t *>(slot);
    int64_t high = rd<int64_t>(slot + 8);
    for (int64_t k = 0; k <= high; ++k)
        list << valueToQVariant(m_exec, prm.type, data + k * prm.type->size);
    return list;
}

// Clears every held variant, which frees the strings and arrays copied in VariantArgs.
HostCall::VariantList::~VariantList()
{
    for (Variant &v : items)
        varClear(&v);
}

// An array of Variant is copied element by element without a QVariant in between. Every other open
// array is read as a list and each item converted into a Variant.
void HostCall::VariantArgs(int i, VariantList &out) const
{
    const Param &prm = ParamInfo(i);
    out.items.clear();
    if (prm.openArray && prm.type->kind == Kind::Variant) {
        const uint8_t *slot = m_args + prm.offset;
        const uint8_t *data = rd<const uint8_t *>(slot);
        const int64_t high = rd<int64_t>(slot + 8);
        // There are high + 1 elements, matching the 0..high loop.
        out.items.resize(static_cast<size_t>(high + 1));
        for (int64_t k = 0; k <= high; ++k) {
            Variant &v = out.items[static_cast<size_t>(k)];
            // The slot starts Empty with a zero payload, so the copy finds nothing to release.
            v.vt = varEmpty;
            v.i = 0;
            const auto *element = reinterpret_cast<const Variant *>(data + k * prm.type->size);
            if (element->vt == varExtendedArg)
                v = *element;   // all its 80 bits, for the formatting routines
            else
                copyValue(prm.type, &v, element);
        }
        return;
    }
    const QVariantList list = OpenArray(i);
    out.items.resize(static_cast<size_t>(list.size()));
    for (size_t k = 0; k < out.items.size(); ++k) {
        out.items[k].vt = varEmpty;
        out.items[k].i = 0;
        valueFromQVariant(m_exec, prm.type, &out.items[k], list[static_cast<qsizetype>(k)], false);
    }
}

// A procedure value stores its routine number plus 1 at offset 0, with 0 or less meaning
// unassigned; for example, 5 refers to routine 4. A method of an object also holds its executor at
// offset 8. The ScriptMethod keeps only a weak reference, so a call after that executor is gone
// fails.
ScriptMethod HostCall::Method(int i) const
{
    const Type *t = ParamInfo(i).type;
    const uint8_t *p = argPtr(i);
    if (t->kind != Kind::ProcPtr)
        return {};
    int64_t code = rd<int64_t>(p);
    if (code <= 0)
        return {};
    Executor *owner = t->ofObject ? rd<Executor *>(p + 8) : &m_exec;
    if (!owner)
        return {};
    return ScriptMethod(owner->weak_from_this(), static_cast<int>(code - 1));
}

// The Set methods write through argPtrW in plain, not slot, form. A by-reference parameter
// therefore changes the caller's variable.
void HostCall::SetInt(int i, int64_t v)
{
    valueFromQVariant(m_exec, ParamInfo(i).type, argPtrW(i), QVariant(static_cast<qlonglong>(v)), false);
}

void HostCall::SetFloat(int i, double v)
{
    valueFromQVariant(m_exec, ParamInfo(i).type, argPtrW(i), QVariant(v), false);
}

// Only an Extended target keeps all the bits. Other targets are narrowed to double with
// checkedFloat, then written as by SetFloat.
void HostCall::SetExtended(int i, long double v)
{
    if (ParamInfo(i).type->kind == Kind::Extended)
        writeExtended(argPtrW(i), v);
    else
        SetFloat(i, checkedFloat(static_cast<double>(v), v));
}

// A Currency target takes the ten-thousandths unchanged; any other is set from their value divided
// by 10000.
void HostCall::SetCurrency(int i, int64_t tenThousandths)
{
    if (ParamInfo(i).type->kind == Kind::Currency)
        wr<int64_t>(argPtrW(i), tenThousandths);
    else
        SetFloat(i, static_cast<double>(tenThousandths) / 10000.0);
}

void HostCall::SetBool(int i, bool v)
{
    valueFromQVariant(m_exec, ParamInfo(i).type, argPtrW(i), QVariant(v), false);
}

void HostCall::SetStr(int i, const QString &v)
{
    valueFromQVariant(m_exec, ParamInfo(i).type, argPtrW(i), QVariant(v), false);
}

void HostCall::SetVar(int i, const QVariant &v)
{
    valueFromQVariant(m_exec, ParamInfo(i).type, argPtrW(i), v, false);
}

void HostCall::SetObj(int i, ObjectRef v)
{
    valueFromQVariant(m_exec, ParamInfo(i).type, argPtrW(i), QVariant::fromValue(v), false);
}

// Calling this for a routine with no result raises Exception.
void *HostCall::ResultData() const
{
    if (!m_ext.sig->result)
        raiseError("Exception", "Host routine '" + m_ext.name + "' has no result");
    return m_args + m_ext.sig->resultOffset;
}

// A float or currency result turns the integer into a float. Any other result is stored in slot
// form, and a routine without a result ignores the call.
void HostCall::Return(int64_t v)
{
    const Type *t = m_ext.sig->result;
    if (!t)
        return;
    if (t->isFloat() || t->kind == Kind::Currency) {
        ReturnFloat(static_cast<double>(v));
        return;
    }
    valueFromQVariant(m_exec, t, ResultData(), QVariant(static_cast<qlonglong>(v)), true);
}

void HostCall::ReturnFloat(double v)
{
    ReturnExtended(v);
}

// Double and Single results are narrowed with checkedFloat, and Extended is written at full width.
// Any other result type is converted from a double in slot form. A routine without a result
// ignores the call.
void HostCall::ReturnExtended(long double v)
{
    const Type *t = m_ext.sig->result;
    if (t && t->kind == Kind::Double)
        wr<double>(ResultData(), checkedFloat(static_cast<double>(v), v));
    else if (t && t->kind == Kind::Single)
        wr<float>(ResultData(), checkedFloat(static_cast<float>(v), v));
    else if (t && t->kind == Kind::Extended)
        writeExtended(ResultData(), v);
    else if (t)
        valueFromQVariant(m_exec, m_ext.sig->result, ResultData(), QVariant(checkedFloat(static_cast<double>(v), v)), true);
}

// A Currency result takes the value unchanged; any other gets value / 10000 as a float.
void HostCall::ReturnCurrency(int64_t tenThousandths)
{
    const Type *t = m_ext.sig->result;
    if (t && t->kind == Kind::Currency)
        wr<int64_t>(ResultData(), tenThousandths);
    else
        ReturnFloat(static_cast<double>(tenThousandths) / 10000.0);
}

void HostCall::ReturnBool(bool v)
{
    if (m_ext.sig->result)
        valueFromQVariant(m_exec, m_ext.sig->result, ResultData(), QVariant(v), true);
}

// The charge is two bytes per character, held until the HostCall ends, and is made even when the
// routine has no result.
void HostCall::ReturnStr(const QString &v)
{
    // the routine's own text stays while the script's copy is made: both count
    chargeCopy(static_cast<size_t>(v.size()) * sizeof(QChar));
    if (m_ext.sig->result)
        valueFromQVariant(m_exec, m_ext.sig->result, ResultData(), QVariant(v), true);
}

// AnsiString and PChar results keep the bytes unconverted. Other result types are widened and go
// through ReturnStr, which charges a second time for the widened text.
void HostCall::ReturnAnsi(const std::string &bytes)
{
    const Type *t = m_ext.sig->result;
    if (!t)
        return;
    chargeCopy(bytes.size());
    if (t->kind == Kind::AnsiString || t->kind == Kind::PChar)
        setString(ResultData(), ansiMake(bytes));
    else
        ReturnStr(qstr(ansiToWide(bytes)));
}

void HostCall::ReturnVar(const QVariant &v)
{
    if (m_ext.sig->result)
        valueFromQVariant(m_exec, m_ext.sig->result, ResultData(), v, true);
}

void HostCall::ReturnObj(ObjectRef v)
{
    if (m_ext.sig->result)
        valueFromQVariant(m_exec, m_ext.sig->result, ResultData(), QVariant::fromValue(v), true);
}

// ---- ScriptMethod --------------------------------------------------------------------------------------

bool ScriptMethod::IsAssigned() const
{
    // True only while the executor still exists and a routine number is set.
    auto e = m_exec.lock();
    return e && m_proc >= 0;
}

// Hands a copy to the overload that takes the list by reference, so the caller's list is never
// touched.
QVariant ScriptMethod::Call(const QVariantList &args, ReturnKind kind) const
{
    QVariantList copy = args;
    return Call(copy, kind);
}

// A failure the script raised stays a script exception. EAbort gives an invalid QVariant, and any
// other class is thrown with the script error prefix added once. Any other failure is prefixed
// with the current host routine's class and name. It then goes to the engine's OnException
// handler, if one is set, with an invalid result; otherwise it is thrown as ScriptRuntimeError.
QVariant ScriptMethod::Call(QVariantList &args, ReturnKind kind) const
{
    auto exec = m_exec.lock();
    if (!exec || m_proc < 0)
        throw ScriptRuntimeError(QStringLiteral("The script routine is not assigned"));
    try {
        return exec->CallProc(m_proc, args, kind);
    } catch (const CallFailed &) {
        QString cls = exec->ErrorClass();
        QString text = exec->ErrorText();
        if (exec->ErrorWasRaised()) {
            if (cls.compare(QLatin1String("EAbort"), Qt::CaseInsensitive) == 0)
                return QVariant();
            const QString prefix = ScriptErrorPrefix();
            if (!text.startsWith(prefix))
                text = prefix + text;
            throw ScriptException(cls, text);
        }
        const ExternalCallInfo &call = CurrentExternalCall();
        QString full = call.name.empty() ? text
                                         : QStringLiteral("%1.%2: %3").arg(QString::fromStdString(call.sourceClass),
                                                                           QString::fromStdString(call.name), text);
        if (exec->engine() && exec->engine()->OnException) {
            exec->engine()->OnException(full);
            return QVariant();
        }
        throw ScriptRuntimeError(full);
    }
}

// ---- built-in classes -------------------------------------------------------------------------------------

void Executor::Impl::registerBuiltinClasses()
{
    // TObject is the root. Exception holds its message and help context in an ExceptionObject, and
    // the classes below it share that object.
    RuntimeClass *obj = x.AddClass("TObject", "");
    (void)obj;
    RuntimeClass *exc = x.AddClass("Exception", "TObject");
    // Format's text of the open array argument `at`
    auto formatted = [](HostCall &c, const std::string &format, int at) {
        HostCall::VariantList args;
        c.VariantArgs(at, args);
        return FormatText(format, args.items.data(), args.items.size(), ScriptFormatSettings());
    };
    // Each constructor builds the object here and returns it tagged with c.SelfClass(). The help
    // context is cut to 32 bits.
    auto make = [](HostCall &c, std::string message, int64_t helpContext) {
        auto *e = new ExceptionObject;
        e->message = std::move(message);
        e->helpContext = static_cast<int32_t>(helpContext);
        c.ReturnObj({e, c.SelfClass()});
    };
    exc->RegisterConstructor("Create", [make](HostCall &c) { make(c, c.Ansi(0), 0); });
    exc->RegisterConstructor("CreateFmt", [formatted, make](HostCall &c) { make(c, formatted(c, c.Ansi(0), 1), 0); });
    exc->RegisterConstructor("CreateHelp", [make](HostCall &c) { make(c, c.Ansi(0), c.Int(1)); });
    exc->RegisterConstructor("CreateFmtHelp", [formatted, make](HostCall &c) { make(c, formatted(c, c.Ansi(0), 1), c.Int(2)); });
    // no string resources: the identifier's text, and so the message, is empty
    exc->RegisterConstructor("CreateRes", [make](HostCall &c) { make(c, std::string(), 0); });
    // The Res variants still read their argument list, but format it with an empty format string.
    exc->RegisterConstructor("CreateResFmt", [formatted, make](HostCall &c) { make(c, formatted(c, std::string(), 1), 0); });
    exc->RegisterConstructor("CreateResHelp", [make](HostCall &c) { make(c, std::string(), c.Int(1)); });
    exc->RegisterConstructor("CreateResStrFmtHelp", [formatted, make](HostCall &c) { make(c, formatted(c, std::string(), 1), c.Int(2)); });
    exc->RegisterPropertyHelper(
        "Message", [](HostCall &c) { c.ReturnAnsi(c.SelfAs<ExceptionObject>()->message); },
        [](HostCall &c) { c.SelfAs<ExceptionObject>()->message = c.Ansi(0); });
    exc->RegisterPropertyHelper(
        "HelpContext", [](HostCall &c) { c.Return(c.SelfAs<ExceptionObject>()->helpContext); },
        [](HostCall &c) { c.SelfAs<ExceptionObject>()->helpContext = static_cast<int32_t>(c.Int(0)); });
    // Deletes the ExceptionObject when a script frees the exception.
    exc->SetDestructor([](HostCall &c) { delete c.SelfAs<ExceptionObject>(); });
    // Each class names its parent, so EDivByZero, for example, descends from Exception through
    // EIntError.
    for (const char *name : {"EAbort", "EConvertError", "EVariantError", "EOutOfMemory", "EInvalidCast",
                             "EAccessViolation", "EStackOverflow", "EExternal", "EInvalidPointer",
                             "EAssertionFailed", "EDllError", "EIntError", "EMathError"})
        x.AddClass(name, "Exception");
    for (const char *name : {"EDivByZero", "ERangeError", "EIntOverflow"})
        x.AddClass(name, "EIntError");
    for (const char *name : {"EInvalidOp", "EZeroDivide", "EOverflow", "EUnderflow"})
        x.AddClass(name, "EMathError");
    // IUnknown is registered with no parent.
    x.AddClass("IUnknown", "");
}

} // namespace pas
