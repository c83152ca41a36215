// Conversions between types, stores into variables, properties and characters, and the
// operators with their constant folding.

#include "PasCompilerImpl.h"
#include "PasFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

namespace pas {

// ---- conversions -------------------------------------------------------------------------------

bool Compiler::Impl::assignable(const Type *to, const Operand &from) const
{
    // Decides implicit assignment compatibility by trying rules in order, and the first match
    // wins: identical types, Variant in either direction, nil into reference slots, numeric
    // widenings, string and char mixes, enums, class hierarchies, sets, dynamic arrays and
    // procedure pointers. It takes the whole operand, not only its type, so that a constant
    // one-character string can be accepted where a Char is wanted. A null type on either side is
    // never assignable.
    const Type *f = from.type;
    if (!to || !f)
        return false;
    // typesEqual is checked before any kind rule, so identical types pass even for kinds that no
    // later rule accepts, such as records and static arrays.
    if (typesEqual(to, f))
        return true;
    RegClass rt = to->regClass(), rf = f->regClass();
    // Anything can go into a Variant except records, static arrays, classes, sets, dynamic arrays
    // and procedure pointers; e.g. Integer, string, Boolean and Currency pass, a record does not.
    if (to->kind == Kind::Variant)
        return f->kind != Kind::Record && f->kind != Kind::StaticArray && f->kind != Kind::Class && f->kind != Kind::Set && f->kind != Kind::DynArray && f->kind != Kind::ProcPtr;
    // Out of a Variant only scalar targets accept the value: ordinals (enums and Boolean
    // included), floats, strings, Currency and PChar.
    if (f->kind == Kind::Variant)
        return to->isOrdinal() || to->isFloat() || to->isString() || to->kind == Kind::Currency || to->kind == Kind::PChar;
    // nil fits every target whose register form is a reference (object, pointer, procedure,
    // method, dynamic array), plus PChar and Interface.
    if (f->kind == Kind::Nil)
        return rt == RegClass::Obj || rt == RegClass::Ptr || rt == RegClass::Proc || rt == RegClass::Method || rt == RegClass::Dyn || to->kind == Kind::PChar || to->kind == Kind::Interface;
    // Any integer can be assigned to any other integer, whatever its width or sign; the only range
    // check is the hint that convert gives for constants.
    if (to->isInteger() && f->isInteger())
        return true;
    // Integers, floats and Currency all widen into a float implicitly; no rule covers float into
    // integer, so that case falls through to false.
    if (to->isFloat() && (f->isInteger() || f->isFloat() || f->kind == Kind::Currency))
        return true;
    if (to->kind == Kind::Currency && (f->isInteger() || f->isFloat()))
        return true;
    // Chars, strings and PChar all go into string and PChar targets, so a single Char value can be
    // assigned to a string.
    if ((to->isString() || to->kind == Kind::PChar) && (f->isString() || f->isChar() || f->kind == Kind::PChar))
        return true;
    if (to->kind == Kind::WideChar && f->kind == Kind::Char)
        return true;
    if (to->kind == Kind::Char && f->kind == Kind::WideChar)
        return true;
    // A one-character string constant such as 'x' counts as a Char; a non-constant string is never
    // accepted here, because its length is not known at compile time.
    if (to->isChar() && from.k == Operand::K::Const && f->isString() && from.cv.w.size() == 1)
        return true;
    // Two different enum types are compatible only when their name lists, value lists and Boolean
    // flags all match.
    if (to->kind == Kind::Enum && f->kind == Kind::Enum)
        return to->enumNames == f->enumNames && to->enumValues == f->enumValues && to->isBoolean == f->isBoolean;
    // Class and interface references assign upward only: the source class must inherit from the
    // target class, and both must have cls set.
    if ((to->kind == Kind::Class || to->kind == Kind::Interface) && (f->kind == Kind::Class || f->kind == Kind::Interface))
        return f->cls && to->cls && f->cls->inheritsFrom(to->cls);
    if (to->kind == Kind::ClassRef && f->kind == Kind::ClassRef)
        return f->cls && to->cls && f->cls->inheritsFrom(to->cls);
    // Sets are compatible when either base is unknown or the source base is ordinal; differences
    // in byte size are handled later, in convert.
    if (to->kind == Kind::Set && f->kind == Kind::Set)
        return !f->base || !to->base || f->base->isOrdinal();
    if (to->kind == Kind::Pointer && f->kind == Kind::ClassRef)
        return true;
    // Dynamic arrays need equal element types, not equal array types.
    if (to->kind == Kind::DynArray && f->kind == Kind::DynArray)
        return typesEqual(to->base, f->base);
    // Procedure pointers only need the same ofObject flag here; store checks the signature shape
    // when a routine name is assigned.
    if (to->kind == Kind::ProcPtr && f->kind == Kind::ProcPtr)
        return to->ofObject == f->ofObject;
    (void)rf;
    return false;
}

namespace {

// Copies the operand with only its type changed. Used where both sides share a register form, so
// no instruction is needed.
Operand retyped(Operand r, Type *target)
{
    r.type = target;
    return r;
}

} // namespace

// Turns an operand into a value of `target` and emits code only when the representation changes.
// It first loads the operand kinds that describe a source rather than a value, and constant
// conversions are done at compile time. Otherwise the register classes of the two types choose the
// conversion. With explicitCast the assignability check is skipped, and reinterpretations between
// ordinal, pointer and object forms are also allowed.
Operand Compiler::Impl::convert(Operand o, Type *target, const SourcePos &where, bool explicitCast)
{
    // Property reads, routine calls, string characters and variant elements must be loaded into a
    // register before their value can be converted.
    if (o.k == Operand::K::Prop || o.k == Operand::K::Routine || o.k == Operand::K::Method || o.k == Operand::K::StrChar || o.k == Operand::K::VarElem)
        o = toReg(o);
    // A comparison still pending as a Cmp becomes a Boolean in a register before it is converted.
    if (o.k == Operand::K::Cmp)
        o = materializeBool(o);
    // A class type name used as a value is loaded as its class reference; when the target is
    // itself a class type, the TypeRef is left as it is.
    if (o.k == Operand::K::TypeRef && o.type && o.type->kind == Kind::Class && target->kind != Kind::Class)
        o = toReg(o);   // a class name as a value: its class reference
    Type *from = o.type;
    if (!from)
        fail(where, "Expression has no value");
    // Equal types return the operand untouched, except for sets of different byte sizes, which go
    // on so that a constant set can be resized below.
    if (typesEqual(from, target) && !(from->kind == Kind::Set && from->size != target->size))
        return o;
    // Implicit conversions must pass assignable. Explicit casts skip that test and rely on the
    // register-class rules below to reject impossible pairs.
    if (!explicitCast && !assignable(target, o))
        fail(where, "Incompatible types: '" + typeDisplayName(target) + "' and '" + typeDisplayName(from) + "'");

    // a constant past the range of the float it is made is converted when the code runs,
    // which raises the overflow there
    if (o.k == Operand::K::Const && target->isFloat() && from->isFloat() && foldsPastRange(o.cv.d, target, o.cv.d))
        o = toReg(o);
    // constants convert at compile time
    if (o.k == Operand::K::Const) {
        // The copy carries the target type both on the operand and on its constant value, so later
        // folding sees the converted type.
        Operand c = o;
        c.type = target;
        c.cv.type = target;
        // Ordinal to ordinal keeps the integer value as it is. An integer outside
        // target->low..target->high only raises a hint, e.g. 300 against 0..255. Narrowing happens
        // later: store masks a constant to the slot width when it loads a register slot.
        if (target->isOrdinal() && from->isOrdinal()) {
            if (!explicitCast && from->isInteger() && target->isInteger() && (o.cv.i < target->low || o.cv.i > target->high))
                hint(where, "Constant expression violates subrange bounds");
            return c;
        }
        // A one-character string constant becomes its UTF-16 code unit; e.g. 'A' gives 65.
        if (target->isOrdinal() && from->isString() && o.cv.w.size() == 1) {
            c.cv.i = o.cv.w[0];
            return c;
        }
        // An integer constant becomes a float constant of the target type, built by constFloat.
        if (target->isFloat() && from->isOrdinal()) {
            c.cv.d = static_cast<long double>(o.cv.i);
            return constFloat(c.cv.d, target);
        }
        // The decimal text of the literal is kept across a float-to-float conversion, so a later
        // Currency conversion can still use the digits as they were written.
        if (target->isFloat() && from->isFloat()) {
            Operand f = constFloat(o.cv.d, target);
            f.cv.decimal = o.cv.decimal;
            return f;
        }
        // Currency holds ten-thousandths in an int64, so an integer n becomes n * 10000; e.g. 5
        // becomes 50000. A product that overflows int64, from integers beyond about 922 trillion,
        // is a compile error.
        if (target->kind == Kind::Currency && from->isOrdinal()) {
            if (__builtin_mul_overflow(o.cv.i, int64_t(10000), &c.cv.i))
                fail(where, "Constant expression violates subrange bounds");
            return c;
        }
        // a literal is taken as written, so that 1.00005 is a tie rounded to even
        if (target->kind == Kind::Currency && from->isFloat()) {
            // Without decimal text the value is scaled by 10000 and rounded by nearbyint in the
            // current rounding mode; e.g. 2.5 gives 25000.
            const double scaled = std::nearbyint(static_cast<double>(o.cv.d) * 10000.0);
            // With decimal text, CurrencyFromDecimal both checks the range and fills c.cv.i.
            // Without it, the rounded double is tested against the int64 range, and 2^63 is
            // excluded because it does not fit.
            bool fits = !o.cv.decimal.empty() ? CurrencyFromDecimal(o.cv.decimal, c.cv.i)
                                              : scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0;
            if (!fits)
                fail(where, "Constant expression violates subrange bounds");
            // Only the path without decimal text takes the rounded double; the decimal path has
            // already filled c.cv.i.
            if (o.cv.decimal.empty())
                c.cv.i = static_cast<int64_t>(scaled);
            return c;
        }
        // Currency to float divides the scaled integer by 10000 in long double; e.g. 12345 becomes
        // 1.2345.
        if (target->isFloat() && from->kind == Kind::Currency)
            return constFloat(static_cast<long double>(o.cv.i) / 10000.0L, target);
        // A Char constant becomes a one-unit string; a string constant keeps its text and only
        // takes the new type.
        if ((target->isString() || target->kind == Kind::PChar) && (from->isString() || from->isChar())) {
            if (from->isChar())
                c.cv.w = std::u16string(1, static_cast<char16_t>(o.cv.i));
            return c;
        }
        // The bytes of a set constant are resized to the target size, which pads with zero bytes
        // or cuts a longer string. Bits already present keep their positions.
        if (target->kind == Kind::Set && from->kind == Kind::Set) {
            c.cv.bytes.resize(target->size, '\0');
            return c;
        }
        // A nil constant keeps its value under the new type.
        if (from->kind == Kind::Nil)
            return c;
        // anything else converts at run time
    }
    // A nil operand that is not a Const becomes the constant 0 of the target type.
    if (o.k == Operand::K::Nil) {
        Operand c = constOperand(target, 0);
        return c;
    }
    // From here on the value is in a register, and the register classes of `from` and `target`
    // choose the instruction.
    Operand r = toReg(o);
    RegClass rf = from->regClass(), rt = target->regClass();
    auto out = [&](uint32_t reg) {
        return tempReg(target, reg, true);
    };
    // The general conversion instruction gets a temporary from managedTemp when the target type is
    // managed, and otherwise a plain slot of target->slotSize(). The code word names the
    // conversion and from->id names the source type.
    auto conv = [&](uint32_t code) {
        uint32_t t = typeIsManaged(target) ? managedTemp(target) : allocTemp(target->slotSize());
        emit(OP_CONV, {t, r.reg, code, from->id});
        return out(t);
    };
    // For a Variant target the source kind, not only its register class, picks the code, because
    // kinds that share a class must be told apart; e.g. Char and ordinary integers are both I32,
    // yet Char uses CV_C2V and other integers use CV_I2V.
    if (rt == RegClass::Var) {
        switch (from->kind) {
        case Kind::Char: return conv(CV_C2V);
        case Kind::WideChar: return conv(CV_WC2V);
        case Kind::U32: return conv(CV_U32V);
        case Kind::S64: return conv(CV_L2V);
        case Kind::Currency: return conv(CV_CUR2V);
        case Kind::AnsiString: case Kind::PChar: return conv(CV_S2V);
        case Kind::WideString: case Kind::UnicodeString: return conv(CV_W2V);
        case Kind::Enum: return conv(from->isBoolean ? CV_B2V : CV_I2V);
        case Kind::Extended: return conv(CV_X2V);
        case Kind::Double: case Kind::Single:
            // A Double or Single goes into the Variant as a date when it is tDateTime or named
            // TDateTime, TDate or TTime; any other float goes in as a plain float.
            return conv(from == tDateTime || from->name == "TDateTime" || from->name == "TDate" || from->name == "TTime" ? CV_DT2V : CV_F2V);
        default:
            // Other 32-bit ordinals and object references take the integer conversion; any other
            // source is refused.
            if (rf == RegClass::I32)
                return conv(CV_I2V);
            if (rf == RegClass::Obj)
                return conv(CV_I2V);
            fail(where, "Incompatible types: 'Variant' and '" + typeDisplayName(from) + "'");
        }
    }
    // From a Variant the target kind picks the code. A Boolean enum gets its own conversion, while
    // other enums and other 32-bit ordinals take the integer one.
    if (rf == RegClass::Var) {
        switch (target->kind) {
        case Kind::Char: return conv(CV_V2C);
        case Kind::WideChar: return conv(CV_V2WC);
        case Kind::U32: return conv(CV_V2U32);
        case Kind::S64: return conv(CV_V2L);
        case Kind::Currency: return conv(CV_V2CUR);
        case Kind::AnsiString: case Kind::PChar: return conv(CV_V2S);
        case Kind::WideString: case Kind::UnicodeString: return conv(CV_V2W);
        case Kind::Enum:
            if (target->isBoolean)
                return conv(CV_V2B);
            return conv(CV_V2I);
        case Kind::Extended: return conv(CV_V2X);
        case Kind::Double: case Kind::Single: return conv(CV_V2F);
        default:
            if (rt == RegClass::I32)
                return conv(CV_V2I);
            fail(where, "Incompatible types: '" + typeDisplayName(target) + "' and 'Variant'");
        }
    }
    // Integers of the same register width are only retyped, e.g. Integer to Byte. The narrowing to
    // 8 or 16 bits happens when store writes the value, with TRUNC_U8 or TRUNC_U16.
    if (rt == RegClass::I32 && rf == RegClass::I32)
        return retyped(r, target);
    if (rt == RegClass::I64 && rf == RegClass::I64)
        return retyped(r, target);
    // Widening from 32 to 64 bits, and narrowing from 64 to 32 bits, each take one instruction
    // into an 8-byte temporary.
    if (rt == RegClass::I64 && rf == RegClass::I32) {
        uint32_t t = allocTemp(8);
        emit(OP_I2L, {t, r.reg});
        return out(t);
    }
    if (rt == RegClass::I32 && rf == RegClass::I64) {
        uint32_t t = allocTemp(8);
        emit(OP_L2I, {t, r.reg});
        return out(t);
    }
    // For integers going to a float, a Single target uses the I2S or L2S form rather than going
    // through a Double.
    if (rt == RegClass::F64 && (rf == RegClass::I32 || rf == RegClass::I64)) {
        // an integer made a Single is rounded once, straight to 24 bits
        uint32_t t = allocTemp(8);
        if (target->kind == Kind::Single)
            emit(rf == RegClass::I32 ? OP_I2S : OP_L2S, {t, r.reg});
        else
            emit(rf == RegClass::I32 ? OP_I2F : OP_L2F, {t, r.reg});
        return out(t);
    }
    // Single and Double both live in F64 registers, so converting between them only changes the
    // type here.
    if (rt == RegClass::F64 && rf == RegClass::F64)
        return retyped(r, target);
    // Extended: to and from every other number
    auto extended = [&](Op op, uint32_t size) {
        uint32_t t = allocTemp(size);
        emit(op, {t, r.reg});
        return out(t);
    };
    // Extended values take 16-byte temporaries, and each source class has its own widening
    // instruction; e.g. a Currency is widened by C2X.
    if (rt == RegClass::F80) {
        switch (rf) {
        case RegClass::F80: return retyped(r, target);
        case RegClass::I32: return extended(OP_I2X, 16);
        case RegClass::I64: return extended(OP_L2X, 16);
        case RegClass::F64: return extended(OP_F2X, 16);
        case RegClass::Cur: return extended(OP_C2X, 16);
        default: break;
        }
    }
    // From Extended the only targets are Double, Single and Currency; any other target falls
    // through to the errors below.
    if (rf == RegClass::F80) {
        if (rt == RegClass::F64) {
            // an Extended with a constant, just computed into this temporary: the same
            // instruction rounds it to a Double itself
            static const std::pair<Op, Op> kToDouble[] = {
                {OP_ADD_XK, OP_ADD_XKF}, {OP_SUB_XK, OP_SUB_XKF}, {OP_MUL_XK, OP_MUL_XKF}, {OP_DIV_XK, OP_DIV_XKF},
                {OP_ADD_FXK, OP_ADD_FXKF}, {OP_SUB_FXK, OP_SUB_FXKF}, {OP_MUL_FXK, OP_MUL_FXKF}, {OP_DIV_FXK, OP_DIV_FXKF},
                {OP_MADD_XKK, OP_MADD_XKKF}, {OP_MADD_FXKK, OP_MADD_FXKKF}};
            // r was produced by the last emitted instruction when its relocPc, the code word of
            // its destination, sits right after lastOp. Only then can that opcode be rewritten.
            const bool justComputed = r.temp && r.relocPc >= 0 && lastOp >= 0 && r.relocPc == lastOp + 1;
            // For a Double target, an Extended-with-constant opcode is replaced in place by its
            // paired form, which writes a Double. The same temporary comes back retyped, and no
            // extra instruction is emitted.
            for (const auto &[wide, narrow] : kToDouble)
                if (justComputed && target->kind == Kind::Double && prog.code[static_cast<size_t>(lastOp)] == wide) {
                    prog.code[static_cast<size_t>(lastOp)] = narrow;
                    return tempReg(target, r.reg, true);
                }
            // a Single straight from the 80 bits, rounded once
            return extended(target->kind == Kind::Single ? OP_X2S : OP_X2F, 8);
        }
        // Extended to Currency takes one instruction into an 8-byte temporary.
        if (rt == RegClass::Cur)
            return extended(OP_X2C, 8);
    }
    // Integers and F64 values go into Currency, and Currency goes back into F64, each with its own
    // instruction into an 8-byte temporary.
    if (rt == RegClass::Cur && rf == RegClass::I32) {
        uint32_t t = allocTemp(8);
        emit(OP_I2C, {t, r.reg});
        return out(t);
    }
    if (rt == RegClass::Cur && rf == RegClass::I64) {
        uint32_t t = allocTemp(8);
        emit(OP_L2C, {t, r.reg});
        return out(t);
    }
    if (rt == RegClass::Cur && rf == RegClass::F64) {
        uint32_t t = allocTemp(8);
        emit(OP_F2C, {t, r.reg});
        return out(t);
    }
    if (rt == RegClass::F64 && rf == RegClass::Cur) {
        uint32_t t = allocTemp(8);
        emit(OP_C2F, {t, r.reg});
        return out(t);
    }
    // For AnsiString targets, a Char gets a direct single-character instruction; WideChar and wide
    // strings go through the general conversion, and a narrow string is only retyped.
    if (rt == RegClass::Str) {
        if (from->kind == Kind::Char) {
            uint32_t t = managedTemp(target);
            emit(OP_C2S, {t, r.reg});
            return out(t);
        }
        if (from->kind == Kind::WideChar)
            return conv(CV_WC2S);
        if (rf == RegClass::WStr)
            return conv(CV_W2S);
        if (rf == RegClass::Str)
            return retyped(r, target);
    }
    // Wide string targets mirror the narrow case: WideChar has a direct instruction, while Char
    // and narrow strings use the general conversion.
    if (rt == RegClass::WStr) {
        if (from->kind == Kind::WideChar) {
            uint32_t t = managedTemp(target);
            emit(OP_WC2W, {t, r.reg});
            return out(t);
        }
        if (from->kind == Kind::Char)
            return conv(CV_C2W);
        if (rf == RegClass::Str)
            return conv(CV_S2W);
        if (rf == RegClass::WStr)
            return retyped(r, target);
    }
    // Char and WideChar convert into each other through the general conversion instruction.
    if (target->kind == Kind::WideChar && from->kind == Kind::Char)
        return conv(CV_C2WC);
    if (target->kind == Kind::Char && from->kind == Kind::WideChar)
        return conv(CV_WC2C);
    // Any other pair with the same register class, such as two class types or two pointer types,
    // only needs the new type.
    if (rt == rf) {
        Operand x = r;
        x.type = target;
        return x;
    }
    if (explicitCast) {
        // value casts between ordinal, pointer and object forms
        if ((rt == RegClass::I32 || rt == RegClass::Obj) && (rf == RegClass::I32 || rf == RegClass::Obj)) {
            Operand x = r;
            x.type = target;
            return x;
        }
        // Int64 values, pointers and procedure pointers reinterpret one another in place.
        if ((rt == RegClass::I64 || rt == RegClass::Ptr || rt == RegClass::Proc) && (rf == RegClass::I64 || rf == RegClass::Ptr || rf == RegClass::Proc)) {
            Operand x = r;
            x.type = target;
            return x;
        }
        // Between the 32-bit group (ordinals, objects) and the 64-bit group (Int64, pointers), an
        // explicit cast widens with I2L or narrows with L2I; procedure pointers belong to neither
        // of these two pairs.
        if ((rt == RegClass::I64 || rt == RegClass::Ptr) && (rf == RegClass::I32 || rf == RegClass::Obj)) {
            uint32_t t = allocTemp(8);
            emit(OP_I2L, {t, r.reg});
            return out(t);
        }
        if ((rt == RegClass::I32 || rt == RegClass::Obj) && (rf == RegClass::I64 || rf == RegClass::Ptr)) {
            uint32_t t = allocTemp(8);
            emit(OP_L2I, {t, r.reg});
            return out(t);
        }
    }
    // Any pair of types not handled above stops compilation here.
    fail(where, "Incompatible types: '" + typeDisplayName(target) + "' and '" + typeDisplayName(from) + "'");
}

// Stores a value into a frame slot that holds `t` in its register form (a standalone
// variable, a parameter slot, a temporary).
void Compiler::Impl::storeInto(uint32_t reg, Type *t, Operand src, const SourcePos &where)
{
    // Builds a destination for the slot: a register operand when slotIsRegister says t lives in
    // one, otherwise a frame memory operand at offset reg. store then picks the instruction.
    Operand dst;
    dst.k = Operand::K::Reg;
    dst.type = t;
    dst.reg = reg;
    dst.writable = true;
    if (!slotIsRegister(t)) {
        dst.k = Operand::K::Mem;
        dst.base = Operand::Base::Frame;
        dst.off = reg;
    }
    store(dst, std::move(src), where);
}

// Compiles the assignment of src to dst. A property becomes a call to its writer, and string
// characters and variant elements have their own set instructions. Reg and Mem destinations take
// the converted value as a constant load, a move, a truncating move, a managed copy or a typed
// store, depending on the type. Any other destination kind is refused.
void Compiler::Impl::store(const Operand &dst, Operand src, const SourcePos &where)
{
    Type *t = dst.type;
    // A property write converts the value to the property's type and calls the external that
    // externalForProperty gives for writing. The object in selfReg is passed as Self.
    if (dst.k == Operand::K::Prop) {
        const PropertyDecl *p = dst.prop;
        if (!p->canWrite)
            fail(where, "Property '" + p->name + "' is read-only");
        int ext = externalForProperty(dst.cls, p, true);
        const Signature &sig = *prog.externals[static_cast<size_t>(ext)].sig;
        Operand value = convert(src, p->type, where);
        value = toReg(value);
        // The argument list holds any index arguments first and the value last.
        std::vector<Operand> args = dst.indexArgs;
        args.push_back(value);
        Operand self;
        self.k = Operand::K::Reg;
        self.reg = dst.selfReg;
        self.type = dst.cls->type;
        callSignature(sig, 1, ext, &self, &args, where, false);
        return;
    }
    // Writes one character of a string through the string and index registers carried by dst; the
    // value is converted to the element type, and a WideChar element uses WSETC.
    if (dst.k == Operand::K::StrChar) {
        Operand v = toReg(convert(src, t, where));
        emit(t->kind == Kind::WideChar ? OP_WSETC : OP_SSETC, {dst.ptrReg, dst.reg, v.reg});
        return;
    }
    // A variant array element always receives a Variant, whatever the source was, with
    // dst.indexCount indices.
    if (dst.k == Operand::K::VarElem) {
        Operand v = toReg(convert(src, tVariant, where));
        emit(OP_VSETIDX, {dst.ptrReg, dst.reg, dst.indexCount, v.reg});
        return;
    }
    if (dst.k != Operand::K::Reg && dst.k != Operand::K::Mem)
        fail(where, "Left side cannot be assigned to");
    // A routine name assigned to a procedure pointer must be a script procedure, must not be a
    // local routine (hasLink), and must match the pointer's signature shape when it has one. It is
    // loaded by LDMETH or LDPROC into a 16-byte temporary.
    if (src.k == Operand::K::Routine && t->kind == Kind::ProcPtr) {
        Symbol *s = src.sym;
        if (s->k != Symbol::K::Proc)
            fail(where, "Only script routines can be assigned to '" + typeDisplayName(t) + "'");
        Signature *ps = prog.procs[static_cast<size_t>(s->proc)].sig;
        if (ps->hasLink)
            fail(where, "Local routines cannot be assigned");
        if (t->sig && shapeId(*ps) != shapeId(*t->sig))
            fail(where, "Incompatible types: '" + typeDisplayName(t) + "' and routine '" + s->name + "'");
        uint32_t r = allocTemp(16);
        emit(t->ofObject ? OP_LDMETH : OP_LDPROC, {r, static_cast<uint32_t>(s->proc)});
        src.k = Operand::K::Reg;
        src.reg = r;
        src.type = t;
        src.temp = true;
        // A relocPc of -1 keeps the move below from retargeting this load into the destination.
        src.relocPc = -1;
    }
    Operand v = convert(std::move(src), t, where);
    // Constants go into a register slot already masked to the slot width; e.g. a Byte given 300
    // loads 44 (300 & 0xFF), and a WideChar given 70000 loads 4464 (70000 & 0xFFFF).
    if (v.k == Operand::K::Const && dst.k == Operand::K::Reg) {
        // constants go straight into the slot
        RegClass rc = t->regClass();
        if (rc == RegClass::I32) {
            int64_t val = v.cv.i;
            switch (t->kind) {
            case Kind::U8: case Kind::Char: val &= 0xFF; break;
            case Kind::U16: case Kind::WideChar: val &= 0xFFFF; break;
            // A 1-byte or 2-byte enum is masked like a Byte or a Word; wider enums keep all 32
            // bits.
            case Kind::Enum: if (t->size == 1) val &= 0xFF; else if (t->size == 2) val &= 0xFFFF; break;
            default: break;
            }
            emit(OP_LDI, {dst.reg, static_cast<uint32_t>(static_cast<int32_t>(val))});
            return;
        }
        // U32 keeps its low 32 bits, so -1 loads as 4294967295. Object constants load through LDI,
        // and the other 64-bit classes load through LDL with k64(val).
        if (rc == RegClass::I64 || rc == RegClass::Cur || rc == RegClass::Ptr || rc == RegClass::Proc || rc == RegClass::Obj) {
            int64_t val = v.cv.i;
            if (t->kind == Kind::U32)
                val &= 0xFFFFFFFFLL;
            emit(rc == RegClass::Obj ? OP_LDI : OP_LDL, {dst.reg, rc == RegClass::Obj ? static_cast<uint32_t>(val) : k64(val)});
            return;
        }
    }
    v = toReg(v);
    RegClass rc = t->regClass();
    if (dst.k == Operand::K::Reg) {
        uint32_t d = dst.reg;
        // canRetarget holds when v is a temporary written by the last emitted instruction. That
        // instruction's destination word can then be rewritten to d, which saves a move.
        bool canRetarget = v.temp && v.relocPc >= 0 && lastOp >= 0 && static_cast<uint32_t>(v.relocPc) == static_cast<uint32_t>(lastOp) + 1;
        auto moveOrRetarget = [&](Op mov) {
            // A source that is already in the destination slot needs nothing.
            if (v.reg == d)
                return;
            if (canRetarget) {
                prog.code[static_cast<size_t>(v.relocPc)] = d;
                return;
            }
            emit(mov, {d, v.reg});
        };
        switch (rc) {
        case RegClass::I32:
            switch (t->kind) {
            // Narrow ordinals always go through a truncating move and never retarget, so bits
            // above the type's width, such as those of an Integer that was only retyped, never
            // reach the slot.
            case Kind::U8: case Kind::Char:
                emit(OP_TRUNC_U8, {d, v.reg});
                return;
            case Kind::U16: case Kind::WideChar:
                emit(OP_TRUNC_U16, {d, v.reg});
                return;
            case Kind::Enum:
                if (t->size == 1)
                    emit(OP_TRUNC_U8, {d, v.reg});
                else if (t->size == 2)
                    emit(OP_TRUNC_U16, {d, v.reg});
                else
                    moveOrRetarget(OP_MOV4);
                return;
            default:
                moveOrRetarget(OP_MOV4);
                return;
            }
        case RegClass::I64:
            // U32 lives in a 64-bit register and is written through L2U32 rather than a plain
            // move; its constant path above masks it to 32 bits.
            if (t->kind == Kind::U32) {
                emit(OP_L2U32, {d, v.reg});
                return;
            }
            moveOrRetarget(OP_MOV8);
            return;
        case RegClass::F64: case RegClass::Cur: case RegClass::Ptr: case RegClass::Proc:
            moveOrRetarget(OP_MOV8);
            return;
        case RegClass::F80:
            moveOrRetarget(OP_MOVX);
            return;
        case RegClass::Obj:
            moveOrRetarget(OP_MOV4);
            return;
        // A string is retargeted only when the last instruction is one of the listed
        // concatenation, copy or char-to-string opcodes. Any other string source, such as a
        // variable, goes through SASSIGN.
        case RegClass::Str: case RegClass::WStr:
            if (v.reg == d)
                return;
            if (canRetarget && (prog.code[static_cast<size_t>(lastOp)] == OP_SCAT || prog.code[static_cast<size_t>(lastOp)] == OP_WCAT
                                || prog.code[static_cast<size_t>(lastOp)] == OP_SCATC || prog.code[static_cast<size_t>(lastOp)] == OP_WCATC
                                || prog.code[static_cast<size_t>(lastOp)] == OP_SCOPY || prog.code[static_cast<size_t>(lastOp)] == OP_C2S)) {
                prog.code[static_cast<size_t>(v.relocPc)] = d;
                return;
            }
            emit(OP_SASSIGN, {d, v.reg});
            return;
        // Variants always assign through VASSIGN; no retargeting is tried.
        case RegClass::Var:
            emit(OP_VASSIGN, {d, v.reg});
            return;
        // Method pointers and open values are 16 bytes and are copied with MOV16.
        case RegClass::Method: case RegClass::Open:
            emit(OP_MOV16, {d, v.reg});
            return;
        // Dynamic arrays are copied through COPYT with the type id.
        case RegClass::Dyn:
            emit(OP_COPYT, {d, v.reg, t->id});
            return;
        case RegClass::Set:
            if (v.reg != d)
                emit(OP_MOVN, {d, v.reg, t->size});
            return;
        // A block of a managed type is copied with COPYT and the type id; an unmanaged block, like
        // a set, is copied as t->size raw bytes with MOVN.
        case RegClass::Block:
            if (v.reg != d) {
                if (typeIsManaged(t))
                    emit(OP_COPYT, {d, v.reg, t->id});
                else
                    emit(OP_MOVN, {d, v.reg, t->size});
            }
            return;
        default:
            fail(where, "Cannot assign this value");
        }
    }
    // memory
    bool global = dst.base == Operand::Base::Global;
    // needPtr fills ptr and off only when an instruction needs an address. Frame and global slots
    // get their address loaded into a fresh 8-byte temporary with offset 0; other memory uses
    // dst.ptrReg plus dst.off.
    uint32_t ptr = 0, off = 0;
    auto needPtr = [&]() {
        if (dst.base == Operand::Base::Frame) {
            ptr = allocTemp(8);
            emit(OP_FADDR, {ptr, dst.off});
            off = 0;
        } else if (dst.base == Operand::Base::Global) {
            ptr = allocTemp(8);
            emit(OP_GADDR, {ptr, dst.off});
            off = 0;
        } else {
            ptr = dst.ptrReg;
            off = dst.off;
        }
    };
    // Scalars stored into globals use the GST forms, which take the global offset directly and
    // need no address register.
    auto scalar = [&](Op viaPtr, Op viaGlobal) {
        if (global) {
            emit(viaGlobal, {dst.off, v.reg});
            return;
        }
        needPtr();
        emit(viaPtr, {ptr, off, v.reg});
    };
    // The type kind chooses the width of a scalar store; e.g. a 2-byte enum uses ST_16 or GST_16.
    // Procedure pointers of object, and kinds not listed, fall through to STORET.
    switch (t->kind) {
    case Kind::S8: case Kind::U8: case Kind::Char: scalar(OP_ST_8, OP_GST_8); return;
    case Kind::S16: case Kind::U16: case Kind::WideChar: scalar(OP_ST_16, OP_GST_16); return;
    case Kind::Enum:
        if (t->size == 1)
            scalar(OP_ST_8, OP_GST_8);
        else if (t->size == 2)
            scalar(OP_ST_16, OP_GST_16);
        else
            scalar(OP_ST_32, OP_GST_32);
        return;
    case Kind::S32: case Kind::U32: case Kind::Class: case Kind::Interface: scalar(OP_ST_32, OP_GST_32); return;
    case Kind::S64: case Kind::Double: case Kind::Currency: case Kind::Pointer: case Kind::ClassRef:
        scalar(OP_ST_64, OP_GST_64);
        return;
    case Kind::ProcPtr:
        if (!t->ofObject) {
            scalar(OP_ST_64, OP_GST_64);
            return;
        }
        break;
    case Kind::Single: scalar(OP_ST_F32, OP_GST_F32); return;
    default:
        break;
    }
    // Strings, variants, Extended, records, sets, dynamic arrays and method pointers all reach
    // STORET, which is given the type id.
    needPtr();
    emit(OP_STORET, {ptr, off, v.reg, t->id});
}

// Turns a pending comparison into a Boolean in an 8-byte temporary with one compare instruction;
// any other operand kind is only loaded by toReg.
Operand Compiler::Impl::materializeBool(Operand o)
{
    if (o.k != Operand::K::Cmp)
        return toReg(o);
    static const Op ops[4][6] = {
        {OP_EQ_I, OP_NE_I, OP_LT_I, OP_LE_I, OP_GT_I, OP_GE_I},
        {OP_EQ_L, OP_NE_L, OP_LT_L, OP_LE_L, OP_GT_L, OP_GE_L},
        {OP_EQ_F, OP_NE_F, OP_LT_F, OP_LE_F, OP_GT_F, OP_GE_F},
        {OP_EQ_X, OP_NE_X, OP_LT_X, OP_LE_X, OP_GT_X, OP_GE_X},
    };
    // The row comes from the compared class: I32, F64 and F80 have their own rows, and every other
    // class, I64 among them, uses row 1. The columns follow Eq, Ne, Lt, Le, Gt and Ge, with Ge as
    // the fallback.
    int row = o.cmpClass == RegClass::I32 ? 0 : o.cmpClass == RegClass::F64 ? 2 : o.cmpClass == RegClass::F80 ? 3 : 1;
    int col = o.cmpOp == Tok::Eq ? 0 : o.cmpOp == Tok::Ne ? 1 : o.cmpOp == Tok::Lt ? 2 : o.cmpOp == Tok::Le ? 3 : o.cmpOp == Tok::Gt ? 4 : 5;
    uint32_t rb = o.rb;
    // An immediate right side is first loaded by LDI into its own temporary, because these compare
    // instructions take two registers.
    if (o.rbImm) {
        rb = allocTemp(8);
        emit(OP_LDI, {rb, static_cast<uint32_t>(o.imm)});
    }
    uint32_t t = allocTemp(8);
    emit(ops[row][col], {t, o.ra, rb});
    return tempReg(tBoolean, t, true);
}

// Emits a branch that is taken when cond evaluates to jumpWhen, and pushes what emitJump returns
// onto jumps. A constant condition emits one JMP or nothing. A comparison branches on the compare
// itself where a fused jump exists, and any other Boolean, or a Variant converted to one, branches
// with JT or JF.
void Compiler::Impl::condJump(Operand cond, bool jumpWhen, std::vector<uint32_t> &jumps, const SourcePos &where)
{
    // A constant condition must be Boolean. When its value matches jumpWhen one JMP is emitted;
    // otherwise no code is emitted at all.
    if (cond.k == Operand::K::Const) {
        if (!cond.type || !cond.type->isBoolean)
            fail(where, "Boolean expression expected");
        if ((cond.cv.i != 0) == jumpWhen)
            jumps.push_back(emitJump(OP_JMP, {}));
        return;
    }
    // Extended comparisons have no row in the jump tables below, so they are materialized and
    // branched on with JT or JF.
    if (cond.k == Operand::K::Cmp && cond.cmpClass == RegClass::F80) {
        Operand b = materializeBool(cond);
        jumps.push_back(emitJump(jumpWhen ? OP_JT : OP_JF, {b.reg}));
        return;
    }
    if (cond.k == Operand::K::Cmp) {
        Tok op = cond.cmpOp;
        // To jump when the test is false, the operator is inverted: Eq and Ne swap, Lt becomes Ge,
        // Le becomes Gt, Gt becomes Le, and Ge becomes Lt.
        if (!jumpWhen) {
            switch (op) {
            case Tok::Eq: op = Tok::Ne; break;
            case Tok::Ne: op = Tok::Eq; break;
            case Tok::Lt: op = Tok::Ge; break;
            case Tok::Le: op = Tok::Gt; break;
            case Tok::Gt: op = Tok::Le; break;
            default: op = Tok::Lt; break;
            }
            if (cond.cmpClass == RegClass::F64 && cond.cmpOp != Tok::Eq && cond.cmpOp != Tok::Ne) {
                // NaN makes "not less" differ from "greater or equal": keep the test, invert the jump.
                Operand b = materializeBool(cond);
                jumps.push_back(emitJump(OP_JF, {b.reg}));
                return;
            }
        }
        int col = op == Tok::Eq ? 0 : op == Tok::Ne ? 1 : op == Tok::Lt ? 2 : op == Tok::Le ? 3 : op == Tok::Gt ? 4 : 5;
        // A 32-bit comparison against an immediate has compare-with-constant jumps, so no register
        // is spent on the constant.
        if (cond.rbImm && cond.cmpClass == RegClass::I32) {
            static const Op ik[6] = {OP_JEQ_IK, OP_JNE_IK, OP_JLT_IK, OP_JLE_IK, OP_JGT_IK, OP_JGE_IK};
            jumps.push_back(emitJump(ik[col], {cond.ra, static_cast<uint32_t>(cond.imm)}));
            return;
        }
        uint32_t rb = cond.rb;
        // Other immediates are first loaded into a register, as an Int64 constant for I64
        // comparisons.
        if (cond.rbImm) {
            cond.rbImm = false;
            Operand k = constOperand(cond.cmpClass == RegClass::I64 ? tInt64 : tInteger, cond.imm);
            rb = toReg(k).reg;
        }
        static const Op ops[3][6] = {
            {OP_JEQ_I, OP_JNE_I, OP_JLT_I, OP_JLE_I, OP_JGT_I, OP_JGE_I},
            {OP_JEQ_L, OP_JNE_L, OP_JLT_L, OP_JLE_L, OP_JGT_L, OP_JGE_L},
            {OP_JEQ_F, OP_JNE_F, OP_JLT_F, OP_JLE_F, OP_JGT_F, OP_JGE_F},
        };
        // F80 never reaches this point, so the rows are I32, F64 and everything else as 64-bit
        // integers.
        int row = cond.cmpClass == RegClass::I32 ? 0 : cond.cmpClass == RegClass::F64 ? 2 : 1;
        jumps.push_back(emitJump(ops[row][col], {cond.ra, rb}));
        return;
    }
    // A condition that is not a comparison must be a Boolean in a register; a Variant is converted
    // to Boolean first, and anything else is an error.
    Operand b = toReg(cond);
    if (!b.type || !b.type->isBoolean) {
        if (b.type && b.type->kind == Kind::Variant) {
            b = toReg(convert(b, tBoolean, where));
        } else {
            fail(where, "Boolean expression expected");
        }
    }
    jumps.push_back(emitJump(jumpWhen ? OP_JT : OP_JF, {b.reg}));
}

// ---- operators -----------------------------------------------------------------------------

namespace {

// A float literal whose written digits are a currency value exactly.
bool isCurrencyLiteral(const Operand &o)
{
    // Needs decimal text. The scaled currency value, divided back by 10000, must then equal the
    // literal's stored value exactly; e.g. 2.5 gives 25000, and 25000 / 10000 is 2.5.
    if (o.k != Operand::K::Const || !o.type->isFloat() || o.cv.decimal.empty())
        return false;
    int64_t scaled = 0;
    return CurrencyFromDecimal(o.cv.decimal, scaled) && static_cast<long double>(scaled) / 10000.0L == o.cv.d;
}

} // namespace

// Picks the type that both operands of a binary operator are computed in. Variant wins if either
// side is one, then come the float rules, then Currency, then Int64 or Integer for integers, and a
// narrow or Unicode string for text. It returns null when no rule applies; the operands are only
// read here.
Type *Compiler::Impl::commonType(Operand &a, Operand &b) const
{
    Type *ta = a.type, *tb = b.type;
    if (!ta || !tb)
        return nullptr;
    if (ta->kind == Kind::Variant || tb->kind == Kind::Variant)
        return tVariant;
    if (ta->isFloat() || tb->isFloat()) {
        // the wider float of the two, integers taking the other's type; beside a currency
        // it is computed in Extended, which holds every currency value exactly, and a
        // currency the result is stored in rounds it. A literal that is itself an amount
        // of ten-thousandths (0.0001, 2.5) computes as a currency, exactly.
        if (ta->kind == Kind::Currency || tb->kind == Kind::Currency) {
            const Operand &other = ta->kind == Kind::Currency ? b : a;
            return isCurrencyLiteral(other) ? tCurrency : tExtended;
        }
        // Floats rank Extended 3, Double 2 and Single 1, and non-floats rank 0, so the higher rank
        // wins; e.g. Single with Integer gives Single, and Double with Single gives Double.
        auto rank = [](const Type *t) { return t->kind == Kind::Extended ? 3 : t->kind == Kind::Double ? 2 : t->kind == Kind::Single ? 1 : 0; };
        const int r = std::max(rank(ta), rank(tb));
        return r == 3 ? tExtended : r == 2 ? tDouble : tSingle;
    }
    // Currency beside an integer, with no float involved, stays Currency.
    if (ta->kind == Kind::Currency || tb->kind == Kind::Currency)
        return tCurrency;
    if (ta->isInteger() && tb->isInteger()) {
        // Any operand with a 64-bit register gives Int64, including a U32 operand, since U32 is
        // held in 64 bits; otherwise the result is Integer.
        bool wide = ta->regClass() == RegClass::I64 || tb->regClass() == RegClass::I64;
        return wide ? tInt64 : tInteger;
    }
    bool sa = ta->isString() || ta->isChar() || ta->kind == Kind::PChar;
    bool sb = tb->isString() || tb->isChar() || tb->kind == Kind::PChar;
    // Any wide string or WideChar makes the result UnicodeString; otherwise it is the narrow
    // tString.
    if (sa && sb) {
        if (ta->isWide() || tb->isWide() || ta->kind == Kind::WideChar || tb->kind == Kind::WideChar)
            return tUnicodeString;
        return tString;
    }
    return nullptr;
}

// Folds a binary operator applied to two constants. Sets and Booleans are combined directly.
// Otherwise commonType picks the domain: strings concatenate, floats and `/` are computed in long
// double, and integers use wrapping 64-bit arithmetic. Where nothing is folded it returns
// Operand{}, and binary then emits code.
Operand Compiler::Impl::foldBinary(Tok op, const Operand &a, const Operand &b, const SourcePos &where)
{
    Type *ta = a.type, *tb = b.type;
    // Both byte strings are padded to the longer one and combined byte by byte: + is union, - is
    // difference, and other operators give the intersection. E.g. bytes 0b0110 and 0b0011 give
    // 0b0111 for +, and 0b0100 for -. The larger set type becomes the result type.
    if (ta->kind == Kind::Set && tb->kind == Kind::Set) {
        std::string x = a.cv.bytes, y = b.cv.bytes;
        size_t n = std::max(x.size(), y.size());
        x.resize(n, '\0');
        y.resize(n, '\0');
        std::string r(n, '\0');
        for (size_t i = 0; i < n; ++i) {
            unsigned char p = static_cast<unsigned char>(x[i]), q = static_cast<unsigned char>(y[i]);
            r[i] = static_cast<char>(op == Tok::Plus ? (p | q) : op == Tok::Minus ? (p & ~q) : (p & q));
        }
        Operand o;
        o.k = Operand::K::Const;
        o.type = ta->size >= tb->size ? ta : tb;
        o.cv.type = o.type;
        o.cv.bytes = r;
        return o;
    }
    if (ta->isBoolean && tb->isBoolean) {
        // Two Boolean constants fold for and, or and xor.
        bool x = a.cv.i != 0, y = b.cv.i != 0;
        bool r = op == Tok::And ? (x && y) : op == Tok::Or ? (x || y) : op == Tok::Xor ? (x != y) : false;
        return constOperand(tBoolean, r ? 1 : 0);
    }
    Operand ca = a, cb = b;
    Type *t = commonType(ca, cb);
    if (!t)
        fail(where, "Operator not applicable to these operand types");
    if (t->isString()) {
        if (op != Tok::Plus)
            fail(where, "Operator not applicable to strings");
        // A Char constant contributes its single code unit and a string contributes its text; e.g.
        // 'a' + 'bc' folds to 'abc'.
        auto text = [](const Operand &o) {
            return o.type->isChar() ? std::u16string(1, static_cast<char16_t>(o.cv.i)) : o.cv.w;
        };
        Operand o = constString(text(a) + text(b));
        o.type = t == tUnicodeString ? tUnicodeString : (o.cv.w.size() == 1 ? tString : tString);
        o.cv.type = o.type;
        return o;
    }
    // Floats, Currency beside a float, and every `/` fold in long double, with currency values
    // first divided by 10000. A zero divisor, as in 1 / 0, is a compile error.
    if (t->isFloat() || op == Tok::Slash) {
        auto val = [](const Operand &o) {
            return o.type->isFloat() ? o.cv.d : o.type->kind == Kind::Currency ? o.cv.i / 10000.0L : static_cast<long double>(o.cv.i);
        };
        long double x = val(a), y = val(b), r = 0;
        switch (op) {
        case Tok::Plus: r = x + y; break;
        case Tok::Minus: r = x - y; break;
        case Tok::Star: r = x * y; break;
        case Tok::Slash:
            if (y == 0)
                fail(where, "Division by zero");
            r = x / y;
            break;
        default: fail(where, "Operator not applicable to real operands");
        }
        // integers divided give a Double
        Type *const rt = t->isFloat() ? t : tDouble;
        // A result that foldsPastRange judges out of range for rt is not folded, so it is left to
        // code computed at run time, as in the matching case in convert.
        if (foldsPastRange(r, rt, x, y))
            return Operand{};
        return constFloat(r, rt);
    }
    if (t->kind == Kind::Currency)
        return Operand{};   // not folded
    // Plus, minus and times are computed on unsigned bit patterns, so overflow wraps modulo 2^64
    // instead of being undefined; e.g. Int64 max + 1 folds to Int64 min.
    int64_t x = a.cv.i, y = b.cv.i;
    uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
    int64_t r = 0;
    bool wide = t == tInt64;
    switch (op) {
    case Tok::Plus: r = static_cast<int64_t>(ux + uy); break;
    case Tok::Minus: r = static_cast<int64_t>(ux - uy); break;
    case Tok::Star: r = static_cast<int64_t>(ux * uy); break;
    case Tok::Div:
    case Tok::Mod:
        if (y == 0)
            fail(where, "Division by zero");
        // div by -1 is computed as 0 - x in unsigned arithmetic and mod by -1 as 0, so Int64 min
        // div -1 gives Int64 min instead of a C++ overflow.
        if (y == -1)
            r = op == Tok::Div ? static_cast<int64_t>(0 - ux) : 0;
        else
            r = op == Tok::Div ? x / y : x % y;
        break;
    case Tok::And: r = x & y; break;
    case Tok::Or: r = x | y; break;
    case Tok::Xor: r = x ^ y; break;
    // The shift count is masked to 63 for Int64 and to 31 otherwise, and 32-bit shifts work on the
    // low 32 bits and sign-extend the result; e.g. 1 shl 31 folds to -2147483648, and 1 shl 32
    // folds to 1.
    case Tok::Shl: r = wide ? static_cast<int64_t>(ux << (y & 63)) : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(ux) << (y & 31))); break;
    case Tok::Shr: r = wide ? static_cast<int64_t>(ux >> (y & 63)) : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(ux) >> (y & 31))); break;
    default: fail(where, "Operator not applicable to integers");
    }
    // Constant expressions of 32-bit operands are evaluated in 64 bits when the result
    // needs them, as the usual compilers do for constants.
    if (!wide && (r < INT32_MIN || r > INT32_MAX) && (op == Tok::Plus || op == Tok::Minus || op == Tok::Star))
        wide = true;
    // E.g. 2147483647 + 1 folds to the Int64 2147483648. and, or, xor, shifts, div and mod on
    // 32-bit operands stay Integer even when the 64-bit result is larger.
    return constOperand(wide ? tInt64 : tInteger, r);
}

// Compiles a binary operator. Lazy operands are loaded first, then these are tried in order: in,
// set operators, constant folding, Boolean logic, Currency division, Variant, string concatenation
// and arithmetic. A float with a constant gets fused instructions that take the constant from a
// table or an immediate, and an integer plus or minus a small constant uses add-immediate. Results
// come back as temporaries of the common type.
Operand Compiler::Impl::binary(Tok op, Operand a, Operand b, const SourcePos &where)
{
    if (a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::Prop || a.k == Operand::K::StrChar || a.k == Operand::K::VarElem)
        a = toReg(a);
    if (b.k == Operand::K::Routine || b.k == Operand::K::Method || b.k == Operand::K::Prop || b.k == Operand::K::StrChar || b.k == Operand::K::VarElem)
        b = toReg(b);
    if (a.k == Operand::K::Cmp)
        a = materializeBool(a);
    if (b.k == Operand::K::Cmp)
        b = materializeBool(b);
    if (!a.type || !b.type)
        fail(where, "Expression has no value");
    // A one-character string constant on the left is read as a Char. A constant element in a
    // constant set folds by testing bit v % 8 of byte v / 8, so 10 tests bit 2 of byte 1. Values
    // below 0 or past the set's bits are not members.
    if (op == Tok::In) {
        if (b.type->kind != Kind::Set)
            fail(where, "Set expected after 'in'");
        if (a.k == Operand::K::Const && a.type->isString() && a.cv.w.size() == 1) {
            a.type = tChar;
            a.cv.i = a.cv.w[0];
        }
        if (!a.type->isOrdinal())
            fail(where, "Ordinal expected before 'in'");
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            int64_t v = a.cv.i;
            bool in = v >= 0 && v < static_cast<int64_t>(b.cv.bytes.size()) * 8 && (static_cast<unsigned char>(b.cv.bytes[static_cast<size_t>(v / 8)]) >> (v % 8)) & 1;
            return constOperand(tBoolean, in ? 1 : 0);
        }
        // ordinalValue gives the element's ordinal number, which SETIN tests against b's size in
        // bytes.
        Operand e = toReg(ordinalValue(a));
        Operand s = toReg(b);
        uint32_t r = allocTemp(8);
        emit(OP_SETIN, {r, e.reg, s.reg, b.type->size});
        return tempReg(tBoolean, r, false);
    }
    // Set +, - and * need sets on both sides. Two constants fold; otherwise the type of the
    // non-constant side is used, and two non-constant sets of different sizes are refused.
    if (a.type->kind == Kind::Set || b.type->kind == Kind::Set) {
        if (a.type->kind != Kind::Set || b.type->kind != Kind::Set || (op != Tok::Plus && op != Tok::Minus && op != Tok::Star))
            fail(where, "Operator not applicable to these operand types");
        if (a.k == Operand::K::Const && b.k == Operand::K::Const)
            return foldBinary(op, a, b, where);
        Type *t = a.k == Operand::K::Const ? b.type : a.type;
        if (a.type->size != b.type->size && a.k != Operand::K::Const && b.k != Operand::K::Const)
            fail(where, "Incompatible set types");
        // A constant set is resized to the other side's type by convert, so a literal set can be
        // combined with a variable set whatever byte size the literal has.
        Operand x = toReg(convert(a, t, where)), y = toReg(convert(b, t, where));
        uint32_t r = allocTemp(t->size);
        emit(OP_SETOP, {r, x.reg, y.reg, t->size, static_cast<uint32_t>(tokIndex(op))});
        return tempReg(t, r, false);
    }
    // Variants are never folded. When foldBinary declines, as for Currency or a float result past
    // its range, code is emitted as for non-constants.
    if (a.k == Operand::K::Const && b.k == Operand::K::Const && a.type->kind != Kind::Variant && b.type->kind != Kind::Variant) {
        Operand f = foldBinary(op, a, b, where);
        if (f.k == Operand::K::Const)
            return f;
    }
    // Boolean and, or, xor when not short-circuited (xor) and bitwise operators
    if ((op == Tok::And || op == Tok::Or || op == Tok::Xor) && a.type->isBoolean && b.type->isBoolean) {
        // Both Booleans are loaded and combined by the 32-bit bitwise instruction, and the result
        // keeps the Boolean type.
        Operand x = toReg(a), y = toReg(b);
        uint32_t r = allocTemp(8);
        emit(op == Tok::And ? OP_AND_I : op == Tok::Or ? OP_OR_I : OP_XOR_I, {r, x.reg, y.reg});
        return tempReg(tBoolean, r, true);
    }
    Type *t = commonType(a, b);
    if (!t)
        fail(where, "Operator not applicable to these operand types");
    // `/` never gives an integer: integer operands divide as Double, and Currency ones as
    // Currency; e.g. 7 / 2 is computed as the Double 3.5.
    if (op == Tok::Slash && t != tVariant && !t->isFloat())
        t = t->kind == Kind::Currency ? tCurrency : tDouble;
    if (op == Tok::Slash && t->kind == Kind::Currency) {
        // Currency / anything gives a currency value, computed exactly in scaled integers.
        Operand x = toReg(convert(a, tCurrency, where));
        Operand y = toReg(convert(b, tCurrency, where));
        uint32_t r = allocTemp(8);
        emit(OP_DIV_C, {r, x.reg, y.reg});
        return tempReg(tCurrency, r, true);
    }
    // Variant arithmetic goes through VOP with the operator's token index, into a managed
    // temporary.
    if (t->kind == Kind::Variant) {
        Operand x = toReg(convert(a, tVariant, where)), y = toReg(convert(b, tVariant, where));
        uint32_t r = managedTemp(tVariant);
        emit(OP_VOP, {r, x.reg, y.reg, static_cast<uint32_t>(tokIndex(op))});
        return tempReg(tVariant, r, false);
    }
    // Strings only concatenate. A Char of the string's own width (Char for narrow, WideChar for
    // wide) is appended directly by a CATC form, without building a one-character string first.
    if (t->isString()) {
        if (op != Tok::Plus)
            fail(where, "Operator not applicable to strings");
        bool wide = t->isWide();
        Operand x = toReg(convert(a, t, where));
        uint32_t r = managedTemp(t);
        if ((!wide && b.type->kind == Kind::Char) || (wide && b.type->kind == Kind::WideChar)) {
            Operand y = toReg(b);
            emit(wide ? OP_WCATC : OP_SCATC, {r, x.reg, y.reg});
        } else {
            Operand y = toReg(convert(b, t, where));
            emit(wide ? OP_WCAT : OP_SCAT, {r, x.reg, y.reg});
        }
        return tempReg(t, r, true);
    }
    RegClass rc = t->regClass();
    // div, mod, shifts and bitwise operators on values that are not Boolean need an integer
    // register class; e.g. 1.5 div 2 is refused.
    if ((op == Tok::Div || op == Tok::Mod || op == Tok::Shl || op == Tok::Shr || op == Tok::And || op == Tok::Or || op == Tok::Xor) && !isIntClass(rc))
        fail(where, "Operator requires integer operands");
    // a float with a constant: one instruction taking the constant from the code's tables.
    // An Extended's widens a Double operand itself (a literal beside a Double, as in
    // x * 1.1); a Single's result is rounded to a Single.
    const bool single = t->kind == Kind::Single;
    const bool arithmetic = op == Tok::Plus || op == Tok::Minus || op == Tok::Star || op == Tok::Slash;
    if ((rc == RegClass::F80 || rc == RegClass::F64) && arithmetic) {
        // + and * commute, so a constant on the left is swapped to the right to use the constant
        // forms; - and / keep their order.
        if (a.k == Operand::K::Const && b.k != Operand::K::Const && (op == Tok::Plus || op == Tok::Star))
            std::swap(a, b);
        if (b.k == Operand::K::Const && a.k != Operand::K::Const && (b.type->isFloat() || b.type->isInteger())) {
            const Operand k = convert(b, t, where);
            // Division by a constant zero does not get the constant form and goes through the
            // general division instruction.
            if (!(op == Tok::Slash && k.cv.d == 0)) {
                // `at` indexes the four-entry tables below: add 0, sub 1, mul 2, div 3.
                const int at = op == Tok::Plus ? 0 : op == Tok::Minus ? 1 : op == Tok::Star ? 2 : 3;
                if (rc == RegClass::F80) {
                    // a product with a constant just computed, plus or minus a constant: the
                    // product's instruction adds it (x * 1.1 + 0.25), the 80 bits kept between
                    const bool justMultiplied = a.temp && a.relocPc >= 0 && lastOp >= 0 && a.relocPc == lastOp + 1 &&
                                                (prog.code[static_cast<size_t>(lastOp)] == OP_MUL_XK || prog.code[static_cast<size_t>(lastOp)] == OP_MUL_FXK);
                    if (justMultiplied && (op == Tok::Plus || op == Tok::Minus)) {
                        uint32_t &code = prog.code[static_cast<size_t>(lastOp)];
                        code = code == OP_MUL_XK ? OP_MADD_XKK : OP_MADD_FXKK;
                        prog.extendedConstants.push_back(op == Tok::Plus ? k.cv.d : -k.cv.d);
                        prog.code.push_back(static_cast<uint32_t>(prog.extendedConstants.size() - 1));
                        return tempReg(t, a.reg, true);
                    }
                    // A Double operand is not widened first, because the FXK forms take a Double
                    // register together with the Extended constant. Each constant is appended to
                    // prog.extendedConstants, and the instruction carries its index.
                    const bool widen = a.type->regClass() == RegClass::F64;
                    const Operand x = toReg(widen ? a : convert(a, t, where));
                    prog.extendedConstants.push_back(k.cv.d);
                    const uint32_t index = static_cast<uint32_t>(prog.extendedConstants.size() - 1);
                    static const Op fromExtended[] = {OP_ADD_XK, OP_SUB_XK, OP_MUL_XK, OP_DIV_XK};
                    static const Op fromDouble[] = {OP_ADD_FXK, OP_SUB_FXK, OP_MUL_FXK, OP_DIV_FXK};
                    uint32_t r = allocTemp(16);
                    emit(widen ? fromDouble[at] : fromExtended[at], {r, x.reg, index});
                    return tempReg(t, r, true);
                }
                // Double and Single put the constant into the instruction as the bit pattern of a
                // double through k64; Single uses the SK forms.
                const Operand x = toReg(convert(a, t, where));
                static const Op doubles[] = {OP_ADD_FK, OP_SUB_FK, OP_MUL_FK, OP_DIV_FK};
                static const Op singles[] = {OP_ADD_SK, OP_SUB_SK, OP_MUL_SK, OP_DIV_SK};
                uint32_t r = allocTemp(8);
                emit(single ? singles[at] : doubles[at], {r, x.reg, k64(std::bit_cast<int64_t>(static_cast<double>(k.cv.d)))});
                return tempReg(t, r, true);
            }
        }
    }
    // The left side is converted to the common type; e.g. an Integer beside an Int64 is widened
    // with I2L.
    Operand x = toReg(convert(a, t, where));
    // x + constant: one instruction with an immediate
    if ((op == Tok::Plus || op == Tok::Minus) && isIntClass(rc) && b.k == Operand::K::Const && b.type->isInteger()) {
        int64_t k = op == Tok::Plus ? b.cv.i : -b.cv.i;
        if (k >= INT32_MIN && k <= INT32_MAX) {
            uint32_t r = allocTemp(8);
            emit(rc == RegClass::I32 ? OP_ADDK_I : OP_ADDK_L, {r, x.reg, static_cast<uint32_t>(static_cast<int32_t>(k))});
            return tempReg(t, r, true);
        }
    }
    Operand y = toReg(convert(b, t, where));
    // the integer opcodes of each width stand in this order: ADD SUB MUL DIV MOD AND OR XOR SHL SHR
    static_assert(OP_SHR_I == OP_ADD_I + 9 && OP_SHR_L == OP_ADD_L + 9, "integer opcodes out of order");
    static const Tok kIntegerOps[] = {Tok::Plus, Tok::Minus, Tok::Star, Tok::Div, Tok::Mod,
                                      Tok::And, Tok::Or, Tok::Xor, Tok::Shl, Tok::Shr};
    // integerOp finds the token's position in kIntegerOps and adds it to the first opcode of the
    // width; e.g. Mod is at position 4, so it selects the fifth integer opcode. Operators that are
    // not listed give NOP.
    auto integerOp = [op](Op first) {
        const Tok *at = std::find(std::begin(kIntegerOps), std::end(kIntegerOps), op);
        return at == std::end(kIntegerOps) ? OP_NOP : static_cast<Op>(first + (at - std::begin(kIntegerOps)));
    };
    Op code = OP_NOP;
    switch (rc) {
    case RegClass::I32: code = integerOp(OP_ADD_I); break;
    case RegClass::I64: code = integerOp(OP_ADD_L); break;
    case RegClass::F64:
        if (single)
            code = op == Tok::Plus ? OP_ADD_S : op == Tok::Minus ? OP_SUB_S : op == Tok::Star ? OP_MUL_S : op == Tok::Slash ? OP_DIV_S : OP_NOP;
        else
            code = op == Tok::Plus ? OP_ADD_F : op == Tok::Minus ? OP_SUB_F : op == Tok::Star ? OP_MUL_F : op == Tok::Slash ? OP_DIV_F : OP_NOP;
        break;
    case RegClass::F80:
        code = op == Tok::Plus ? OP_ADD_X : op == Tok::Minus ? OP_SUB_X : op == Tok::Star ? OP_MUL_X : op == Tok::Slash ? OP_DIV_X : OP_NOP;
        break;
    case RegClass::Cur:
        // currency is a scaled integer: sums are the integer ones, products rescale
        code = op == Tok::Plus ? OP_ADD_C : op == Tok::Minus ? OP_SUB_C : op == Tok::Star ? OP_MUL_C : OP_NOP;
        break;
    default:
        break;
    }
    // Any operator that has no instruction for this register class is left at NOP and stops
    // compilation here.
    if (code == OP_NOP)
        fail(where, "Operator not applicable to these operand types");
    // Extended results take 16-byte temporaries; all others take 8 bytes.
    uint32_t r = allocTemp(rc == RegClass::F80 ? 16 : 8);
    emit(code, {r, x.reg, y.reg});
    return tempReg(t, r, true);
}

// Compiles not and unary minus. A pending comparison under not is inverted without any code where
// that is exact. Constants fold, Variants go through VUN, and other values get a complement or
// negate instruction. Minus widens narrow integers to Integer.
Operand Compiler::Impl::unary(Tok op, Operand a, const SourcePos &where)
{
    if (a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::Prop || a.k == Operand::K::StrChar || a.k == Operand::K::VarElem)
        a = toReg(a);
    // Equality comparisons always flip in place. Ordered comparisons flip only when they are not
    // float ones; float ones are materialized, because with NaN not (a < b) differs from a >= b.
    if (op == Tok::Not && a.k == Operand::K::Cmp) {
        switch (a.cmpOp) {
        case Tok::Eq: a.cmpOp = Tok::Ne; return a;
        case Tok::Ne: a.cmpOp = Tok::Eq; return a;
        default:
            if (a.cmpClass != RegClass::F64 && a.cmpClass != RegClass::F80) {
                a.cmpOp = a.cmpOp == Tok::Lt ? Tok::Ge : a.cmpOp == Tok::Le ? Tok::Gt : a.cmpOp == Tok::Gt ? Tok::Le : Tok::Lt;
                return a;
            }
            // The Boolean loaded here is then complemented by NOTB below.
            a = materializeBool(a);
        }
    }
    if (!a.type)
        fail(where, "Expression has no value");
    if (a.k == Operand::K::Const) {
        if (op == Tok::Not) {
            // not on a Boolean constant swaps 0 and 1. On an integer constant it is bitwise,
            // giving Int64 for 64-bit types and Integer otherwise; e.g. not 0 gives -1 even for a
            // Byte constant.
            if (a.type->isBoolean)
                return constOperand(tBoolean, a.cv.i ? 0 : 1);
            if (a.type->isInteger())
                return constOperand(a.type->regClass() == RegClass::I64 ? tInt64 : tInteger, ~a.cv.i);
        } else {
            if (a.type->isFloat()) {
                Operand n = constFloat(-a.cv.d, a.type);
                // The sign of the kept decimal text is flipped too, so a later Currency conversion
                // sees the negated digits.
                if (!a.cv.decimal.empty())
                    n.cv.decimal = a.cv.decimal[0] == '-' ? a.cv.decimal.substr(1) : '-' + a.cv.decimal;
                return n;
            }
            if (a.type->isInteger()) {
                // Negation is done in unsigned arithmetic, so Int64 min wraps to itself. A result
                // within 32 bits stays Integer unless the operand was 64-bit; e.g. -(-2147483648)
                // gives 2147483648, which becomes Int64.
                int64_t v = static_cast<int64_t>(0 - static_cast<uint64_t>(a.cv.i));
                return constOperand(v >= INT32_MIN && v <= INT32_MAX && a.type->regClass() != RegClass::I64 ? tInteger : tInt64, v);
            }
            // A Currency constant negates its scaled integer.
            if (a.type->kind == Kind::Currency)
                return constOperand(tCurrency, -a.cv.i);
        }
    }
    if (a.type->kind == Kind::Variant) {
        Operand x = toReg(a);
        uint32_t r = managedTemp(tVariant);
        emit(OP_VUN, {r, x.reg, static_cast<uint32_t>(tokIndex(op))});
        return tempReg(tVariant, r, false);
    }
    Operand x = toReg(a);
    Type *t = x.type;
    uint32_t r = allocTemp(t && t->regClass() == RegClass::F80 ? 16 : 8);
    if (op == Tok::Not) {
        if (t->isBoolean)
            emit(OP_NOTB, {r, x.reg});
        else if (t->regClass() == RegClass::I32 && t->isInteger()) {
            emit(OP_NOT_I, {r, x.reg});
            // not on a Byte or Word complements all 32 bits and then truncates to 8 or 16 bits, so
            // not 5 on a Byte gives 250. Other 32-bit integers come out as Integer.
            t = t->kind == Kind::U8 ? tByte : t->kind == Kind::U16 ? tWord : tInteger;
            if (t != tInteger) {
                uint32_t n = allocTemp(8);
                emit(t == tByte ? OP_TRUNC_U8 : OP_TRUNC_U16, {n, r});
                r = n;
            }
        } else if (t->regClass() == RegClass::I64 && t->isInteger()) {
            emit(OP_NOT_L, {r, x.reg});
            // A U32 is complemented in 64 bits and then cut back by L2U32.
            if (t->kind == Kind::U32) {
                uint32_t n = allocTemp(8);
                emit(OP_L2U32, {n, r});
                r = n;
            }
        } else
            fail(where, "Operator 'not' not applicable to this operand type");
    } else {
        // For minus, 32-bit integers give an Integer and 64-bit ones an Int64, whatever the narrow
        // type was; e.g. -b for a Byte b is an Integer. Currency negates its scaled integer with
        // NEG_L, and floats keep their type.
        switch (t->regClass()) {
        case RegClass::I32:
            if (!t->isInteger())
                fail(where, "Operator '-' not applicable to this operand type");
            emit(OP_NEG_I, {r, x.reg});
            t = tInteger;
            break;
        case RegClass::I64:
            emit(OP_NEG_L, {r, x.reg});
            t = tInt64;
            break;
        case RegClass::F64:
            emit(OP_NEG_F, {r, x.reg});
            break;
        case RegClass::F80:
            emit(OP_NEG_X, {r, x.reg});
            break;
        case RegClass::Cur:
            emit(OP_NEG_L, {r, x.reg});
            break;
        default:
            fail(where, "Operator '-' not applicable to this operand type");
        }
    }
    return tempReg(t, r, false);
}

// Compiles a comparison. It usually returns a pending Cmp operand holding the class, the operator,
// the left register and a right register or immediate, which condJump or materializeBool later
// turn into a branch or a Boolean. Constants fold, and sets compare through SETCMP. Strings and
// Variants compare into an integer that is then tested against 0.
Operand Compiler::Impl::compare(Tok op, Operand a, Operand b, const SourcePos &where)
{
    if (a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::Prop || a.k == Operand::K::StrChar || a.k == Operand::K::VarElem)
        a = toReg(a);
    if (b.k == Operand::K::Routine || b.k == Operand::K::Method || b.k == Operand::K::Prop || b.k == Operand::K::StrChar || b.k == Operand::K::VarElem)
        b = toReg(b);
    if (a.k == Operand::K::Cmp)
        a = materializeBool(a);
    if (b.k == Operand::K::Cmp)
        b = materializeBool(b);
    if (!a.type || !b.type)
        fail(where, "Expression has no value");
    auto boolOp = [&](uint32_t reg) {
        return tempReg(tBoolean, reg, false);
    };
    // single-character constants compare as characters with characters
    if (a.type->isChar() && b.k == Operand::K::Const && b.type->isString() && b.cv.w.size() == 1) {
        b.type = a.type;
        b.cv.i = b.cv.w[0];
    }
    if (b.type->isChar() && a.k == Operand::K::Const && a.type->isString() && a.cv.w.size() == 1) {
        a.type = b.type;
        a.cv.i = a.cv.w[0];
    }
    // Sets compare with =, <>, <= and >= only. SETCMP receives the type's size and the operator's
    // token index.
    if (a.type->kind == Kind::Set || b.type->kind == Kind::Set) {
        if (a.type->kind != Kind::Set || b.type->kind != Kind::Set || op == Tok::Lt || op == Tok::Gt)
            fail(where, "Operator not applicable to these operand types");
        Type *t = a.k == Operand::K::Const ? b.type : a.type;
        Operand x = toReg(convert(a, t, where)), y = toReg(convert(b, t, where));
        uint32_t r = allocTemp(8);
        emit(OP_SETCMP, {r, x.reg, y.reg, t->size, static_cast<uint32_t>(tokIndex(op))});
        return boolOp(r);
    }
    Type *t = nullptr;
    bool aObj = a.type->regClass() == RegClass::Obj || a.k == Operand::K::Nil;
    bool bObj = b.type->regClass() == RegClass::Obj || b.k == Operand::K::Nil;
    // Chars with Chars, enums with enums, and objects (nil included) compare as 32-bit integers.
    // Other non-integer ordinals, e.g. a Char with an enum, are refused.
    if ((a.type->isOrdinal() && b.type->isOrdinal() && !a.type->isInteger() && !b.type->isInteger()) || (aObj && bObj)) {
        if (!aObj && !(a.type->isChar() && b.type->isChar()) && !(a.type->kind == Kind::Enum && b.type->kind == Kind::Enum))
            fail(where, "Incompatible types in comparison");
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            int64_t x = a.cv.i, y = b.cv.i;
            // Two constants of these kinds fold straight to a Boolean.
            bool r = op == Tok::Eq ? x == y : op == Tok::Ne ? x != y : op == Tok::Lt ? x < y : op == Tok::Le ? x <= y : op == Tok::Gt ? x > y : x >= y;
            return constOperand(tBoolean, r);
        }
        t = tInteger;
        if (a.k == Operand::K::Nil)
            a = constOperand(tInteger, 0);
        if (b.k == Operand::K::Nil)
            b = constOperand(tInteger, 0);
        // Constants are retyped as Integer, and a constant right side becomes the comparison's
        // immediate, truncated to 32 bits.
        a.type = a.k == Operand::K::Const ? tInteger : a.type;
        b.type = b.k == Operand::K::Const ? tInteger : b.type;
        Operand x = toReg(a);
        Operand o;
        o.k = Operand::K::Cmp;
        o.type = tBoolean;
        o.cmpOp = op;
        o.cmpClass = RegClass::I32;
        o.ra = x.reg;
        if (b.k == Operand::K::Const) {
            o.rbImm = true;
            o.imm = static_cast<int32_t>(b.cv.i);
        } else {
            o.rb = toReg(b).reg;
        }
        return o;
    }
    RegClass ra = a.type->regClass(), rb = b.type->regClass();
    // Pointers and procedure pointers, or nil beside one of them, compare as 64-bit values, with
    // nil loaded as the Int64 0.
    if ((ra == RegClass::Ptr || ra == RegClass::Proc || a.k == Operand::K::Nil) && (rb == RegClass::Ptr || rb == RegClass::Proc || b.k == Operand::K::Nil)) {
        Operand x = a.k == Operand::K::Nil ? toReg(constOperand(tInt64, 0)) : toReg(a);
        Operand y = b.k == Operand::K::Nil ? toReg(constOperand(tInt64, 0)) : toReg(b);
        Operand o;
        o.k = Operand::K::Cmp;
        o.type = tBoolean;
        o.cmpOp = op;
        o.cmpClass = RegClass::I64;
        o.ra = x.reg;
        o.rb = y.reg;
        return o;
    }
    // A method pointer, dynamic array or string compared with nil has 8 bytes of its value copied
    // by MOV8 and compared as an Int64 with 0.
    if ((ra == RegClass::Method || ra == RegClass::Dyn || ra == RegClass::Str) && b.k == Operand::K::Nil) {
        Operand x = toReg(a);
        uint32_t r = allocTemp(8);
        emit(OP_MOV8, {r, x.reg});
        Operand o;
        o.k = Operand::K::Cmp;
        o.type = tBoolean;
        o.cmpOp = op;
        o.cmpClass = RegClass::I64;
        o.ra = r;
        o.rb = toReg(constOperand(tInt64, 0)).reg;
        return o;
    }
    // Two Booleans compare as 32-bit integers; other pairs use commonType, so e.g. an Integer
    // beside a Double compares as a Double.
    if (a.type->isBoolean && b.type->isBoolean)
        t = tInteger;
    else
        t = commonType(a, b);
    if (!t)
        fail(where, "Incompatible types: '" + typeDisplayName(a.type) + "' and '" + typeDisplayName(b.type) + "'");
    // Constant pairs fold through a three-way result c: strings in UTF-16 code unit order, floats
    // in long double, and the rest as integers; e.g. 'abc' < 'abd' folds to True.
    if (a.k == Operand::K::Const && b.k == Operand::K::Const && t->kind != Kind::Variant) {
        int c = 0;
        if (t->isString()) {
            auto text = [](const Operand &o) { return o.type->isChar() ? std::u16string(1, static_cast<char16_t>(o.cv.i)) : o.cv.w; };
            std::u16string x = text(a), y = text(b);
            c = x < y ? -1 : x > y ? 1 : 0;
        } else if (t->isFloat()) {
            long double x = a.type->isFloat() ? a.cv.d : static_cast<long double>(a.cv.i);
            long double y = b.type->isFloat() ? b.cv.d : static_cast<long double>(b.cv.i);
            c = x < y ? -1 : x > y ? 1 : 0;
        } else {
            c = a.cv.i < b.cv.i ? -1 : a.cv.i > b.cv.i ? 1 : 0;
        }
        bool r = op == Tok::Eq ? c == 0 : op == Tok::Ne ? c != 0 : op == Tok::Lt ? c < 0 : op == Tok::Le ? c <= 0 : op == Tok::Gt ? c > 0 : c >= 0;
        return constOperand(tBoolean, r);
    }
    // Boolean sides are used as they are and others are converted to Integer; a constant right
    // side becomes the immediate.
    if (t->isBoolean || t == tInteger) {
        Operand x = toReg(a.type->isBoolean ? a : convert(a, t, where));
        Operand o;
        o.k = Operand::K::Cmp;
        o.type = tBoolean;
        o.cmpOp = op;
        o.cmpClass = RegClass::I32;
        o.ra = x.reg;
        if (b.k == Operand::K::Const) {
            o.rbImm = true;
            o.imm = static_cast<int32_t>(b.cv.i);
        } else {
            o.rb = toReg(b.type->isBoolean ? b : convert(b, t, where)).reg;
        }
        return o;
    }
    // VCMP gives an integer that the Cmp tests against the immediate 0 with the original operator,
    // so a < b becomes result < 0.
    if (t->kind == Kind::Variant) {
        Operand x = toReg(convert(a, tVariant, where)), y = toReg(convert(b, tVariant, where));
        uint32_t r = allocTemp(8);
        emit(OP_VCMP, {r, x.reg, y.reg});
        Operand o;
        o.k = Operand::K::Cmp;
        o.type = tBoolean;
        o.cmpOp = op;
        o.cmpClass = RegClass::I32;
        o.ra = r;
        o.rbImm = true;
        o.imm = 0;
        return o;
    }
    // Strings compare the same way through SCMP or WCMP, after both sides are converted to the
    // common string type.
    if (t->isString()) {
        Operand x = toReg(convert(a, t, where)), y = toReg(convert(b, t, where));
        uint32_t r = allocTemp(8);
        emit(t->isWide() ? OP_WCMP : OP_SCMP, {r, x.reg, y.reg});
        Operand o;
        o.k = Operand::K::Cmp;
        o.type = tBoolean;
        o.cmpOp = op;
        o.cmpClass = RegClass::I32;
        o.ra = r;
        o.rbImm = true;
        o.imm = 0;
        return o;
    }
    // For the remaining numeric pairs, Currency compares as its 64-bit scaled integer. An I32
    // comparison with an integer constant that fits in 32 bits uses it as an immediate; e.g. i <
    // 10 spends no register on 10. Other right sides are converted to t and loaded.
    RegClass rc = t->regClass();
    Operand x = toReg(convert(a, t, where));
    Operand o;
    o.k = Operand::K::Cmp;
    o.type = tBoolean;
    o.cmpOp = op;
    o.cmpClass = rc == RegClass::Cur ? RegClass::I64 : rc;
    o.ra = x.reg;
    if (rc == RegClass::I32 && b.k == Operand::K::Const && b.type->isInteger() && b.cv.i >= INT32_MIN && b.cv.i <= INT32_MAX) {
        o.rbImm = true;
        o.imm = static_cast<int32_t>(b.cv.i);
    } else {
        o.rb = toReg(convert(b, t, where)).reg;
    }
    return o;
}

} // namespace pas
