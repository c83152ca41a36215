// Expressions: operands, conversions, operators, calls and the routines the compiler
// itself understands (Length, Inc, Copy, ...).

#include "PasCompilerImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace pas {

namespace {

uint32_t align8(uint32_t v)
{
    return (v + 7) & ~7u;
}

bool isBlock(const Type *t)
{
    return t->kind == Kind::Record || t->kind == Kind::StaticArray;
}

// The value's own bytes are already its register form.
bool naturalIsRegister(const Type *t)
{
    switch (t->kind) {
    case Kind::S32: case Kind::S64: case Kind::Double: case Kind::Extended: case Kind::Currency:
    case Kind::AnsiString: case Kind::WideString: case Kind::UnicodeString: case Kind::PChar:
    case Kind::Variant: case Kind::Pointer: case Kind::ClassRef: case Kind::Class: case Kind::Interface:
    case Kind::ProcPtr: case Kind::DynArray: case Kind::Set: case Kind::Record: case Kind::StaticArray:
    case Kind::OpenArray: case Kind::Nil:
        return true;
    case Kind::Enum:
        return t->size == 4;
    default:
        return false;
    }
}

// A standalone variable's slot holds the register form: unsigned small values are kept
// zero-extended, which stays true when a callee writes them through a pointer.
bool slotIsRegister(const Type *t)
{
    if (naturalIsRegister(t))
        return true;
    switch (t->kind) {
    case Kind::U8: case Kind::U16: case Kind::Char: case Kind::WideChar: case Kind::U32: case Kind::Enum:
        return true;
    default:
        return false;
    }
}

bool isIntClass(RegClass r)
{
    return r == RegClass::I32 || r == RegClass::I64;
}

int tokIndex(Tok t)
{
    return static_cast<int>(t);
}

} // namespace

// ---- code buffer --------------------------------------------------------------------------

uint32_t Compiler::Impl::emit(Op op, std::initializer_list<uint32_t> args)
{
    if (args.size() != kOperandCount[op])
        throw std::logic_error(std::string("operand count of ") + kOpNames[op]);
    uint32_t at = pc();
    prog.code.push_back(op);
    prog.code.insert(prog.code.end(), args.begin(), args.end());
    lastOp = static_cast<int>(at);
    if (prog.code.size() > (size_t(1) << 28))
        failHere("Program too large");
    return at;
}

uint32_t Compiler::Impl::emitJump(Op op, std::initializer_list<uint32_t> args)
{
    std::vector<uint32_t> all(args);
    all.push_back(0);
    uint32_t at = pc();
    prog.code.push_back(op);
    prog.code.insert(prog.code.end(), all.begin(), all.end());
    lastOp = static_cast<int>(at);
    return pc() - 1;
}

void Compiler::Impl::patchHere(const std::vector<uint32_t> &list)
{
    for (uint32_t at : list)
        prog.code[at] = pc();
    lastOp = -1;   // a jump lands here: the previous instruction is no longer the last one run
}

void Compiler::Impl::markLine(const SourcePos &where)
{
    if (!prog.lines.empty() && prog.lines.back().pc == pc())
        prog.lines.back().where = where;
    else
        prog.lines.push_back({pc(), where});
}

uint32_t Compiler::Impl::allocTemp(uint32_t size)
{
    uint32_t at = align8(proc->tempTop);
    proc->tempTop = at + align8(std::max<uint32_t>(size, 8));
    if (proc->tempTop > (1u << 28))
        failHere("Routine too large");
    proc->maxFrame = std::max(proc->maxFrame, proc->tempTop);
    return at;
}

uint32_t Compiler::Impl::allocHidden(uint32_t size)
{
    // Above everything any statement so far has touched: a managed slot must start out
    // as the zero its routine's entry gave it, not as a temporary another statement left.
    uint32_t at = align8(std::max({proc->frameTop, proc->tempTop, proc->maxFrame}));
    proc->frameTop = at + align8(std::max<uint32_t>(size, 8));
    proc->tempTop = proc->frameTop;
    proc->maxFrame = std::max(proc->maxFrame, proc->tempTop);
    return at;
}

uint32_t Compiler::Impl::hiddenManaged(Type *t)
{
    uint32_t at = allocHidden(t->slotSize());
    if (isBlock(t))
        for (const ManagedPart &m : t->managedParts)
            proc->finalize().push_back({at + m.offset, m.type});
    else
        proc->finalize().push_back({at, t});
    return at;
}

uint32_t Compiler::Impl::managedTemp(Type *t)
{
    auto &pool = proc->managedTemps[t->id];
    for (auto &slot : pool)
        if (!slot.second) {
            slot.second = true;
            return slot.first;
        }
    uint32_t at = hiddenManaged(t);
    pool.emplace_back(at, true);
    return at;
}

void Compiler::Impl::releaseTemps(uint32_t mark)
{
    proc->tempTop = std::max(mark, proc->frameTop);
}

void Compiler::Impl::releaseStatementTemps()
{
    if (!proc)
        return;
    proc->tempTop = proc->frameTop;
    for (auto &[id, pool] : proc->managedTemps)
        for (auto &slot : pool)
            slot.second = false;
}

uint32_t Compiler::Impl::k64(int64_t v)
{
    prog.constants.push_back(v);
    return static_cast<uint32_t>(prog.constants.size() - 1);
}

uint32_t Compiler::Impl::literal(const std::u16string &w, bool wide)
{
    auto key = std::make_pair(wide, w);
    auto it = literalIndex.find(key);
    if (it != literalIndex.end())
        return it->second;
    StrRec *r;
    if (wide) {
        r = strConstant(w.data(), w.size(), 2);
    } else {
        std::string a = wideToAnsi(w);
        r = strConstant(a.data(), a.size(), 1);
    }
    prog.literals.push_back(r);
    uint32_t idx = static_cast<uint32_t>(prog.literals.size() - 1);
    literalIndex[key] = idx;
    return idx;
}

uint32_t Compiler::Impl::blob(const std::string &bytes)
{
    prog.blobs.push_back(bytes);
    return static_cast<uint32_t>(prog.blobs.size() - 1);
}

int Compiler::Impl::classRefIndex(ClassDecl *cls)
{
    if (cls->classRefIndex < 0) {
        cls->classRefIndex = static_cast<int>(prog.classRefs.size());
        prog.classRefs.push_back(cls);
    }
    return cls->classRefIndex;
}

int Compiler::Impl::externalFor(HostFuncDecl *h)
{
    if (h->external < 0) {
        ExternalRef e;
        if (h->dll)
            e = h->dllInfo;
        e.role = h->dll ? ExternalRef::Role::Dll : ExternalRef::Role::Function;
        e.name = h->name;
        e.sig = h->sig;
        e.declaration = h->declaration;
        prog.externals.push_back(e);
        h->external = static_cast<int>(prog.externals.size() - 1);
    }
    return h->external;
}

int Compiler::Impl::externalForMethod(ClassDecl *cls, MethodDecl *m)
{
    if (m->externalIndex < 0) {
        ExternalRef e;
        e.role = m->role == MethodDecl::Role::Constructor ? ExternalRef::Role::Constructor
                 : m->role == MethodDecl::Role::Destructor ? ExternalRef::Role::Destructor
                                                           : ExternalRef::Role::Method;
        e.name = m->name;
        e.className = cls->name;
        e.sig = m->sig.get();
        e.declaration = m->declaration;
        prog.externals.push_back(e);
        m->externalIndex = static_cast<int>(prog.externals.size() - 1);
    }
    return m->externalIndex;
}

int Compiler::Impl::externalForProperty(ClassDecl *cls, const PropertyDecl *pc, bool setter)
{
    auto *p = const_cast<PropertyDecl *>(pc);
    int &idx = setter ? p->setterIndex : p->getterIndex;
    if (idx < 0) {
        auto sig = std::make_unique<Signature>();
        sig->hasSelf = true;
        sig->params = p->indexParams;
        if (setter) {
            Param v;
            v.name = "Value";
            v.type = p->type;
            v.mode = ParamMode::Const;
            sig->params.push_back(v);
        } else {
            sig->result = p->type;
        }
        layoutSignature(*sig);
        prog.signatures.push_back(std::move(sig));
        ExternalRef e;
        e.role = setter ? ExternalRef::Role::PropSet : ExternalRef::Role::PropGet;
        e.name = p->name;
        e.className = cls->name;
        e.sig = prog.signatures.back().get();
        prog.externals.push_back(e);
        idx = static_cast<int>(prog.externals.size() - 1);
    }
    return idx;
}

// ---- operands ------------------------------------------------------------------------------

Operand Compiler::Impl::constOperand(Type *t, int64_t i)
{
    Operand o;
    o.k = Operand::K::Const;
    o.type = t;
    o.cv.type = t;
    o.cv.i = i;
    o.cv.d = static_cast<double>(i);
    return o;
}

Operand Compiler::Impl::constFloat(double d)
{
    Operand o;
    o.k = Operand::K::Const;
    o.type = tExtended;
    o.cv.type = tExtended;
    o.cv.d = d;
    return o;
}

Operand Compiler::Impl::constString(const std::u16string &w)
{
    Operand o;
    o.k = Operand::K::Const;
    o.type = w.size() == 1 ? tChar : tString;
    o.cv.type = o.type;
    o.cv.w = w;
    if (w.size() == 1)
        o.cv.i = w[0];
    return o;
}

Operand Compiler::Impl::memOperand(Operand::Base base, uint32_t ptr, uint32_t off, Type *t, bool writable)
{
    Operand o;
    o.type = t;
    o.writable = writable;
    if (base == Operand::Base::Frame && naturalIsRegister(t)) {
        o.k = Operand::K::Reg;
        o.reg = off;
        return o;
    }
    o.k = Operand::K::Mem;
    o.base = base;
    o.ptrReg = ptr;
    o.off = off;
    return o;
}

Operand Compiler::Impl::varOperand(Symbol *s)
{
    s->used = true;
    Operand o;
    o.type = s->type;
    o.writable = !s->readOnly;
    if (s->openArray) {
        Type *open = prog.newType(Kind::OpenArray, 16);
        open->base = s->type;
        o.type = open;
    }
    switch (s->storage) {
    case Symbol::Storage::Global:
        o.k = Operand::K::Mem;
        o.base = Operand::Base::Global;
        o.off = s->offset;
        return o;
    case Symbol::Storage::GlobalIndirect: {
        uint32_t t = allocTemp(8);
        emit(OP_GPTR, {t, s->offset});
        o.k = Operand::K::Mem;
        o.base = Operand::Base::Ptr;
        o.ptrReg = t;
        o.off = 0;
        return o;
    }
    case Symbol::Storage::Frame:
        break;
    }
    if (s->level == proc->level) {
        if (s->byRef) {
            o.k = Operand::K::Mem;
            o.base = Operand::Base::Ptr;
            o.ptrReg = s->offset;
            o.off = 0;
            return o;
        }
        if (slotIsRegister(o.type)) {
            o.k = Operand::K::Reg;
            o.reg = s->offset;
            return o;
        }
        o.k = Operand::K::Mem;
        o.base = Operand::Base::Frame;
        o.off = s->offset;
        return o;
    }
    uint32_t t = allocTemp(8);
    emit(OP_UPADDR, {t, static_cast<uint32_t>(proc->level - s->level), s->offset});
    if (s->byRef) {
        uint32_t p = allocTemp(8);
        emit(OP_LD_64, {p, t, 0});
        t = p;
    }
    o.k = Operand::K::Mem;
    o.base = Operand::Base::Ptr;
    o.ptrReg = t;
    o.off = 0;
    return o;
}

uint32_t Compiler::Impl::addressOf(const Operand &o)
{
    switch (o.k) {
    case Operand::K::Mem:
        if (o.base == Operand::Base::Frame) {
            uint32_t t = allocTemp(8);
            emit(OP_FADDR, {t, o.off});
            return t;
        }
        if (o.base == Operand::Base::Global) {
            uint32_t t = allocTemp(8);
            emit(OP_GADDR, {t, o.off});
            return t;
        }
        if (o.off == 0)
            return o.ptrReg;
        {
            uint32_t t = allocTemp(8);
            emit(OP_PADD, {t, o.ptrReg, o.off});
            return t;
        }
    case Operand::K::Reg: {
        uint32_t t = allocTemp(8);
        emit(OP_FADDR, {t, o.reg});
        return t;
    }
    default: {
        Operand r = toReg(o);
        uint32_t t = allocTemp(8);
        emit(OP_FADDR, {t, r.reg});
        return t;
    }
    }
}

Operand Compiler::Impl::toReg(Operand o)
{
    switch (o.k) {
    case Operand::K::Reg:
        return o;
    case Operand::K::Cmp:
        return materializeBool(o);
    case Operand::K::Prop:
        return readProperty(o, tok.where);
    case Operand::K::Routine:
    case Operand::K::Method:
        return toReg(callRoutine(o, nullptr, tok.where, false));
    case Operand::K::Nil: {
        uint32_t t = allocTemp(16);
        emit(OP_SETCLR, {t, 16});
        Operand r;
        r.k = Operand::K::Reg;
        r.type = tNil;
        r.reg = t;
        r.temp = true;
        return r;
    }
    case Operand::K::TypeRef:
        if (o.type->kind == Kind::Class) {
            uint32_t t = allocTemp(8);
            emit(OP_LDCLS, {t, static_cast<uint32_t>(classRefIndex(o.type->cls))});
            Operand r;
            r.k = Operand::K::Reg;
            r.type = o.type->cls->refType;
            r.reg = t;
            r.temp = true;
            return r;
        }
        fail(tok.where, "Expression expected, type '" + typeDisplayName(o.type) + "' found");
    case Operand::K::StrChar: {
        uint32_t t = allocTemp(8);
        uint32_t sreg = allocTemp(8);
        emit(OP_LD_64, {sreg, o.ptrReg, 0});
        emit(o.type->kind == Kind::WideChar ? OP_WIDX : OP_SIDX, {t, sreg, o.reg});
        Operand r;
        r.k = Operand::K::Reg;
        r.type = o.type;
        r.reg = t;
        r.temp = true;
        r.relocPc = lastOp + 1;
        return r;
    }
    case Operand::K::VarElem: {
        uint32_t t = managedTemp(tVariant);
        emit(OP_VIDX, {t, o.ptrReg, o.reg});
        Operand r;
        r.k = Operand::K::Reg;
        r.type = tVariant;
        r.reg = t;
        r.temp = true;
        return r;
    }
    case Operand::K::Const: {
        Type *t = o.type;
        Operand r;
        r.k = Operand::K::Reg;
        r.type = t;
        r.temp = true;
        switch (t->regClass()) {
        case RegClass::I32:
            r.reg = allocTemp(8);
            emit(OP_LDI, {r.reg, static_cast<uint32_t>(static_cast<int32_t>(o.cv.i))});
            break;
        case RegClass::I64:
        case RegClass::Cur:
            r.reg = allocTemp(8);
            emit(OP_LDL, {r.reg, k64(o.cv.i)});
            break;
        case RegClass::F64: {
            r.reg = allocTemp(8);
            int64_t bits;
            double d = o.cv.d;
            std::memcpy(&bits, &d, 8);
            emit(OP_LDL, {r.reg, k64(bits)});
            break;
        }
        case RegClass::Str:
        case RegClass::WStr:
            r.reg = managedTemp(t);
            emit(OP_LDS, {r.reg, literal(o.cv.w, t->regClass() == RegClass::WStr)});
            break;
        case RegClass::Set:
            r.reg = allocTemp(t->size);
            {
                std::string bytes = o.cv.bytes;
                bytes.resize(t->size, '\0');
                emit(OP_LDBLK, {r.reg, blob(bytes), t->size});
            }
            break;
        case RegClass::Ptr:
        case RegClass::Obj:
        case RegClass::Proc:
            r.reg = allocTemp(8);
            emit(OP_LDL, {r.reg, k64(o.cv.i)});
            break;
        case RegClass::Var: {
            // a constant variant: build it from the typed constant
            fail(tok.where, "Variant constants are not supported");
        }
        default:
            fail(tok.where, "Constant of this type cannot be used here");
        }
        r.relocPc = lastOp + 1;
        return r;
    }
    case Operand::K::Mem: {
        Type *t = o.type;
        Operand r;
        r.k = Operand::K::Reg;
        r.type = t;
        r.temp = true;
        bool global = o.base == Operand::Base::Global;
        uint32_t ptr = 0;
        if (o.base == Operand::Base::Frame) {
            ptr = allocTemp(8);
            emit(OP_FADDR, {ptr, o.off});
        } else if (o.base == Operand::Base::Ptr) {
            ptr = o.ptrReg;
        }
        uint32_t off = o.base == Operand::Base::Ptr ? o.off : 0;
        auto scalar = [&](Op viaPtr, Op viaGlobal) {
            r.reg = allocTemp(8);
            if (global)
                emit(viaGlobal, {r.reg, o.off});
            else
                emit(viaPtr, {r.reg, ptr, off});
            r.relocPc = lastOp + 1;
        };
        switch (t->kind) {
        case Kind::S8: scalar(OP_LD_S8, OP_GLD_S8); return r;
        case Kind::U8: case Kind::Char: scalar(OP_LD_U8, OP_GLD_U8); return r;
        case Kind::S16: scalar(OP_LD_S16, OP_GLD_S16); return r;
        case Kind::U16: case Kind::WideChar: scalar(OP_LD_U16, OP_GLD_U16); return r;
        case Kind::Enum:
            if (t->size == 1)
                scalar(OP_LD_U8, OP_GLD_U8);
            else if (t->size == 2)
                scalar(OP_LD_U16, OP_GLD_U16);
            else
                scalar(OP_LD_S32, OP_GLD_S32);
            return r;
        case Kind::S32: case Kind::Class: case Kind::Interface: scalar(OP_LD_S32, OP_GLD_S32); return r;
        case Kind::U32: scalar(OP_LD_U32, OP_GLD_U32); return r;
        case Kind::S64: case Kind::Double: case Kind::Extended: case Kind::Currency: case Kind::Pointer:
        case Kind::ClassRef: case Kind::Nil:
            scalar(OP_LD_64, OP_GLD_64);
            return r;
        case Kind::ProcPtr:
            if (!t->ofObject) {
                scalar(OP_LD_64, OP_GLD_64);
                return r;
            }
            break;
        case Kind::Single: scalar(OP_LD_F32, OP_GLD_F32); return r;
        default:
            break;
        }
        if (global) {
            ptr = allocTemp(8);
            emit(OP_GADDR, {ptr, o.off});
            off = 0;
        }
        r.reg = typeIsManaged(t) ? managedTemp(t) : allocTemp(t->size);
        emit(OP_LOADT, {r.reg, ptr, off, t->id});
        return r;
    }
    default:
        fail(tok.where, "Expression expected");
    }
}

// ---- conversions -------------------------------------------------------------------------------

bool Compiler::Impl::assignable(const Type *to, const Operand &from) const
{
    const Type *f = from.type;
    if (!to || !f)
        return false;
    if (typesEqual(to, f))
        return true;
    RegClass rt = to->regClass(), rf = f->regClass();
    if (to->kind == Kind::Variant)
        return f->kind != Kind::Record && f->kind != Kind::StaticArray && f->kind != Kind::Class && f->kind != Kind::Set && f->kind != Kind::DynArray && f->kind != Kind::ProcPtr;
    if (f->kind == Kind::Variant)
        return to->isOrdinal() || to->isFloat() || to->isString() || to->kind == Kind::Currency || to->kind == Kind::PChar;
    if (f->kind == Kind::Nil)
        return rt == RegClass::Obj || rt == RegClass::Ptr || rt == RegClass::Proc || rt == RegClass::Method || rt == RegClass::Dyn || to->kind == Kind::PChar || to->kind == Kind::Interface;
    if (to->isInteger() && f->isInteger())
        return true;
    if (to->isFloat() && (f->isInteger() || f->isFloat() || f->kind == Kind::Currency))
        return true;
    if (to->kind == Kind::Currency && (f->isInteger() || f->isFloat()))
        return true;
    if ((to->isString() || to->kind == Kind::PChar) && (f->isString() || f->isChar() || f->kind == Kind::PChar))
        return true;
    if (to->kind == Kind::WideChar && f->kind == Kind::Char)
        return true;
    if (to->kind == Kind::Char && f->kind == Kind::WideChar)
        return true;
    if (to->isChar() && from.k == Operand::K::Const && f->isString() && from.cv.w.size() == 1)
        return true;
    if (to->kind == Kind::Enum && f->kind == Kind::Enum)
        return to->enumNames == f->enumNames && to->isBoolean == f->isBoolean;
    if ((to->kind == Kind::Class || to->kind == Kind::Interface) && (f->kind == Kind::Class || f->kind == Kind::Interface))
        return f->cls && to->cls && f->cls->inheritsFrom(to->cls);
    if (to->kind == Kind::ClassRef && f->kind == Kind::ClassRef)
        return f->cls && to->cls && f->cls->inheritsFrom(to->cls);
    if (to->kind == Kind::Set && f->kind == Kind::Set)
        return !f->base || !to->base || f->base->isOrdinal();
    if (to->kind == Kind::Pointer && (f->kind == Kind::Pointer || f->kind == Kind::ClassRef))
        return true;
    if (to->kind == Kind::DynArray && f->kind == Kind::DynArray)
        return typesEqual(to->base, f->base);
    if (to->kind == Kind::ProcPtr && f->kind == Kind::ProcPtr)
        return to->ofObject == f->ofObject;
    (void)rf;
    return false;
}

Operand Compiler::Impl::convert(Operand o, Type *target, const SourcePos &where, bool explicitCast)
{
    if (o.k == Operand::K::Prop || o.k == Operand::K::Routine || o.k == Operand::K::Method || o.k == Operand::K::StrChar || o.k == Operand::K::VarElem)
        o = toReg(o);
    if (o.k == Operand::K::Cmp)
        o = materializeBool(o);
    Type *from = o.type;
    if (!from)
        fail(where, "Expression has no value");
    if (typesEqual(from, target) && !(from->kind == Kind::Set && from->size != target->size))
        return o;
    if (!explicitCast && !assignable(target, o))
        fail(where, "Incompatible types: '" + typeDisplayName(target) + "' and '" + typeDisplayName(from) + "'");

    // constants convert at compile time
    if (o.k == Operand::K::Const) {
        Operand c = o;
        c.type = target;
        c.cv.type = target;
        if (target->isOrdinal() && from->isOrdinal()) {
            if (!explicitCast && from->isInteger() && target->isInteger() && (o.cv.i < target->low || o.cv.i > target->high))
                hint(where, "Constant expression violates subrange bounds");
            return c;
        }
        if (target->isOrdinal() && from->isString() && o.cv.w.size() == 1) {
            c.cv.i = o.cv.w[0];
            return c;
        }
        if (target->isFloat() && from->isOrdinal()) {
            c.cv.d = static_cast<double>(o.cv.i);
            return c;
        }
        if (target->isFloat() && from->isFloat())
            return c;
        if (target->kind == Kind::Currency && from->isOrdinal()) {
            c.cv.i = o.cv.i * 10000;
            return c;
        }
        if (target->kind == Kind::Currency && from->isFloat()) {
            c.cv.i = static_cast<int64_t>(std::llround(o.cv.d * 10000.0));
            return c;
        }
        if (target->isFloat() && from->kind == Kind::Currency) {
            c.cv.d = static_cast<double>(o.cv.i) / 10000.0;
            return c;
        }
        if ((target->isString() || target->kind == Kind::PChar) && (from->isString() || from->isChar())) {
            if (from->isChar())
                c.cv.w = std::u16string(1, static_cast<char16_t>(o.cv.i));
            return c;
        }
        if (target->kind == Kind::Set && from->kind == Kind::Set) {
            c.cv.bytes.resize(target->size, '\0');
            return c;
        }
        if (from->kind == Kind::Nil)
            return c;
        // anything else converts at run time
    }
    if (o.k == Operand::K::Nil) {
        Operand c = constOperand(target, 0);
        return c;
    }
    Operand r = toReg(o);
    RegClass rf = from->regClass(), rt = target->regClass();
    auto out = [&](uint32_t reg) {
        Operand x;
        x.k = Operand::K::Reg;
        x.type = target;
        x.reg = reg;
        x.temp = true;
        x.relocPc = lastOp + 1;
        return x;
    };
    auto conv = [&](uint32_t code) {
        uint32_t t = typeIsManaged(target) ? managedTemp(target) : allocTemp(target->slotSize());
        emit(OP_CONV, {t, r.reg, code, from->id});
        return out(t);
    };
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
        case Kind::Double: case Kind::Extended: case Kind::Single:
            return conv(from == tDateTime || from->name == "TDateTime" || from->name == "TDate" || from->name == "TTime" ? CV_DT2V : CV_F2V);
        default:
            if (rf == RegClass::I32)
                return conv(CV_I2V);
            if (rf == RegClass::Obj)
                return conv(CV_I2V);
            fail(where, "Incompatible types: 'Variant' and '" + typeDisplayName(from) + "'");
        }
    }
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
        case Kind::Double: case Kind::Extended: case Kind::Single: return conv(CV_V2F);
        default:
            if (rt == RegClass::I32)
                return conv(CV_V2I);
            fail(where, "Incompatible types: '" + typeDisplayName(target) + "' and 'Variant'");
        }
    }
    if (rt == RegClass::I32 && rf == RegClass::I32)
        return Operand{r.k, target, r.cv, r.reg, r.temp, r.relocPc};
    if (rt == RegClass::I64 && rf == RegClass::I64)
        return Operand{r.k, target, r.cv, r.reg, r.temp, r.relocPc};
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
    if (rt == RegClass::F64 && (rf == RegClass::I32 || rf == RegClass::I64)) {
        uint32_t t = allocTemp(8);
        emit(rf == RegClass::I32 ? OP_I2F : OP_L2F, {t, r.reg});
        return out(t);
    }
    if (rt == RegClass::F64 && rf == RegClass::F64)
        return Operand{r.k, target, r.cv, r.reg, r.temp, r.relocPc};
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
            return Operand{r.k, target, r.cv, r.reg, r.temp, r.relocPc};
    }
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
            return Operand{r.k, target, r.cv, r.reg, r.temp, r.relocPc};
    }
    if (target->kind == Kind::WideChar && from->kind == Kind::Char)
        return conv(CV_C2WC);
    if (target->kind == Kind::Char && from->kind == Kind::WideChar)
        return conv(CV_WC2C);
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
        if ((rt == RegClass::I64 || rt == RegClass::Ptr || rt == RegClass::Proc) && (rf == RegClass::I64 || rf == RegClass::Ptr || rf == RegClass::Proc)) {
            Operand x = r;
            x.type = target;
            return x;
        }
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
    fail(where, "Incompatible types: '" + typeDisplayName(target) + "' and '" + typeDisplayName(from) + "'");
}

void Compiler::Impl::checkRange(Operand &o, Type *t)
{
    (void)o;
    (void)t;
}

// Stores a value into a frame slot that holds `t` in its register form (a standalone
// variable, a parameter slot, a temporary).
void Compiler::Impl::storeInto(uint32_t reg, Type *t, Operand src, const SourcePos &where)
{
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

void Compiler::Impl::store(const Operand &dst, Operand src, const SourcePos &where)
{
    Type *t = dst.type;
    if (dst.k == Operand::K::Prop) {
        const PropertyDecl *p = dst.prop;
        if (!p->canWrite)
            fail(where, "Property '" + p->name + "' is read-only");
        int ext = externalForProperty(dst.cls, p, true);
        const Signature &sig = *prog.externals[static_cast<size_t>(ext)].sig;
        Operand value = convert(src, p->type, where);
        value = toReg(value);
        std::vector<Operand> args = dst.indexArgs;
        args.push_back(value);
        Operand self;
        self.k = Operand::K::Reg;
        self.reg = dst.selfReg;
        self.type = dst.cls->type;
        callSignature(sig, 1, ext, &self, &args, where, false);
        return;
    }
    if (dst.k == Operand::K::StrChar) {
        Operand v = toReg(convert(src, t, where));
        emit(t->kind == Kind::WideChar ? OP_WSETC : OP_SSETC, {dst.ptrReg, dst.reg, v.reg});
        return;
    }
    if (dst.k == Operand::K::VarElem) {
        Operand v = toReg(convert(src, tVariant, where));
        emit(OP_VSETIDX, {dst.ptrReg, dst.reg, v.reg});
        return;
    }
    if (dst.k != Operand::K::Reg && dst.k != Operand::K::Mem)
        fail(where, "Left side cannot be assigned to");
    if (src.k == Operand::K::Routine && t->kind == Kind::ProcPtr) {
        Symbol *s = src.sym;
        if (s->k != Symbol::K::Proc)
            fail(where, "Only script routines can be assigned to '" + typeDisplayName(t) + "'");
        Signature *ps = prog.procs[static_cast<size_t>(s->proc)].sig;
        if (ps->hasLink)
            fail(where, "Local routines cannot be assigned");
        if (t->sig && (ps->params.size() != t->sig->params.size() || (ps->result == nullptr) != (t->sig->result == nullptr)))
            fail(where, "Incompatible types: '" + typeDisplayName(t) + "' and routine '" + s->name + "'");
        uint32_t r = allocTemp(16);
        emit(t->ofObject ? OP_LDMETH : OP_LDPROC, {r, static_cast<uint32_t>(s->proc)});
        src.k = Operand::K::Reg;
        src.reg = r;
        src.type = t;
        src.temp = true;
        src.relocPc = -1;
    }
    Operand v = convert(std::move(src), t, where);
    if (v.k == Operand::K::Const && dst.k == Operand::K::Reg) {
        // constants go straight into the slot
        RegClass rc = t->regClass();
        if (rc == RegClass::I32) {
            int64_t val = v.cv.i;
            switch (t->kind) {
            case Kind::U8: case Kind::Char: val &= 0xFF; break;
            case Kind::U16: case Kind::WideChar: val &= 0xFFFF; break;
            case Kind::Enum: if (t->size == 1) val &= 0xFF; else if (t->size == 2) val &= 0xFFFF; break;
            default: break;
            }
            emit(OP_LDI, {dst.reg, static_cast<uint32_t>(static_cast<int32_t>(val))});
            return;
        }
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
        bool canRetarget = v.temp && v.relocPc >= 0 && lastOp >= 0 && static_cast<uint32_t>(v.relocPc) == static_cast<uint32_t>(lastOp) + 1;
        auto moveOrRetarget = [&](Op mov) {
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
            if (t->kind == Kind::U32) {
                emit(OP_L2U32, {d, v.reg});
                return;
            }
            moveOrRetarget(OP_MOV8);
            return;
        case RegClass::F64: case RegClass::Cur: case RegClass::Ptr: case RegClass::Proc:
            moveOrRetarget(OP_MOV8);
            return;
        case RegClass::Obj:
            moveOrRetarget(OP_MOV4);
            return;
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
        case RegClass::Var:
            emit(OP_VASSIGN, {d, v.reg});
            return;
        case RegClass::Method: case RegClass::Open:
            emit(OP_MOV16, {d, v.reg});
            return;
        case RegClass::Dyn:
            emit(OP_COPYT, {d, v.reg, t->id});
            return;
        case RegClass::Set:
            if (v.reg != d)
                emit(OP_MOVN, {d, v.reg, t->size});
            return;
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
    auto scalar = [&](Op viaPtr, Op viaGlobal) {
        if (global) {
            emit(viaGlobal, {dst.off, v.reg});
            return;
        }
        needPtr();
        emit(viaPtr, {ptr, off, v.reg});
    };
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
    case Kind::S64: case Kind::Double: case Kind::Extended: case Kind::Currency: case Kind::Pointer: case Kind::ClassRef:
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
    needPtr();
    emit(OP_STORET, {ptr, off, v.reg, t->id});
}

Operand Compiler::Impl::materializeBool(Operand o)
{
    if (o.k != Operand::K::Cmp)
        return toReg(o);
    static const Op ops[3][6] = {
        {OP_EQ_I, OP_NE_I, OP_LT_I, OP_LE_I, OP_GT_I, OP_GE_I},
        {OP_EQ_L, OP_NE_L, OP_LT_L, OP_LE_L, OP_GT_L, OP_GE_L},
        {OP_EQ_F, OP_NE_F, OP_LT_F, OP_LE_F, OP_GT_F, OP_GE_F},
    };
    int row = o.cmpClass == RegClass::I32 ? 0 : o.cmpClass == RegClass::F64 ? 2 : 1;
    int col = o.cmpOp == Tok::Eq ? 0 : o.cmpOp == Tok::Ne ? 1 : o.cmpOp == Tok::Lt ? 2 : o.cmpOp == Tok::Le ? 3 : o.cmpOp == Tok::Gt ? 4 : 5;
    uint32_t rb = o.rb;
    if (o.rbImm) {
        rb = allocTemp(8);
        emit(OP_LDI, {rb, static_cast<uint32_t>(o.imm)});
    }
    uint32_t t = allocTemp(8);
    emit(ops[row][col], {t, o.ra, rb});
    Operand r;
    r.k = Operand::K::Reg;
    r.type = tBoolean;
    r.reg = t;
    r.temp = true;
    r.relocPc = lastOp + 1;
    return r;
}

void Compiler::Impl::condJump(Operand cond, bool jumpWhen, std::vector<uint32_t> &jumps, const SourcePos &where)
{
    if (cond.k == Operand::K::Const) {
        if (!cond.type || !cond.type->isBoolean)
            fail(where, "Boolean expression expected");
        if ((cond.cv.i != 0) == jumpWhen)
            jumps.push_back(emitJump(OP_JMP, {}));
        return;
    }
    if (cond.k == Operand::K::Cmp) {
        Tok op = cond.cmpOp;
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
        if (cond.rbImm && cond.cmpClass == RegClass::I32) {
            static const Op ik[6] = {OP_JEQ_IK, OP_JNE_IK, OP_JLT_IK, OP_JLE_IK, OP_JGT_IK, OP_JGE_IK};
            jumps.push_back(emitJump(ik[col], {cond.ra, static_cast<uint32_t>(cond.imm)}));
            return;
        }
        uint32_t rb = cond.rb;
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
        int row = cond.cmpClass == RegClass::I32 ? 0 : cond.cmpClass == RegClass::F64 ? 2 : 1;
        jumps.push_back(emitJump(ops[row][col], {cond.ra, rb}));
        return;
    }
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

// ---- expressions ----------------------------------------------------------------------------------

Operand Compiler::Impl::expression(Type *expected)
{
    NestGuard guard(*this, tok.where);
    Operand left = simpleExpression(expected);
    for (;;) {
        Tok op = tok.kind;
        SourcePos where = tok.where;
        if (op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Le || op == Tok::Gt || op == Tok::Ge) {
            nextToken();
            Type *hint = left.type && (left.type->kind == Kind::Set || left.type->kind == Kind::Enum) ? left.type : nullptr;
            Operand right = simpleExpression(hint);
            left = compare(op, left, right, where);
            continue;
        }
        if (op == Tok::In) {
            nextToken();
            Operand set = simpleExpression(nullptr);
            left = binary(Tok::In, left, set, where);
            continue;
        }
        if (op == Tok::Is) {
            nextToken();
            Type *t = parseTypeName();
            Operand obj = toReg(left);
            if (!obj.type || (obj.type->kind != Kind::Class && obj.type->kind != Kind::Nil) || t->kind != Kind::Class)
                fail(where, "'is' needs an object and a class");
            uint32_t r = allocTemp(8);
            emit(OP_ISCLS, {r, obj.reg, static_cast<uint32_t>(classRefIndex(t->cls))});
            noteUsedType(t);
            Operand b;
            b.k = Operand::K::Reg;
            b.type = tBoolean;
            b.reg = r;
            b.temp = true;
            left = b;
            continue;
        }
        return left;
    }
}

Operand Compiler::Impl::simpleExpression(Type *expected)
{
    SourcePos where = tok.where;
    Operand left;
    if (tok.kind == Tok::Minus || tok.kind == Tok::Plus) {
        Tok op = tok.kind;
        nextToken();
        left = term(expected);
        if (op == Tok::Minus)
            left = unary(Tok::Minus, left, where);
    } else {
        left = term(expected);
    }
    for (;;) {
        Tok op = tok.kind;
        where = tok.where;
        if (op != Tok::Plus && op != Tok::Minus && op != Tok::Or && op != Tok::Xor)
            return left;
        nextToken();
        if (op == Tok::Or && left.type && left.type->isBoolean) {
            // short-circuit: the right side runs only when the left is false
            Operand r;
            r.k = Operand::K::Reg;
            r.type = tBoolean;
            r.reg = allocTemp(8);
            r.temp = true;
            storeInto(r.reg, tBoolean, left, where);
            std::vector<uint32_t> done;
            done.push_back(emitJump(OP_JT, {r.reg}));
            Operand right = term(tBoolean);
            if (!right.type || !right.type->isBoolean)
                fail(where, "Boolean expression expected");
            storeInto(r.reg, tBoolean, right, where);
            patchHere(done);
            r.relocPc = -1;
            left = r;
            continue;
        }
        Type *hint = left.type && left.type->kind == Kind::Set ? left.type : expected;
        Operand right = term(hint);
        left = binary(op, left, right, where);
    }
}

Operand Compiler::Impl::term(Type *expected)
{
    Operand left = factor(expected);
    for (;;) {
        Tok op = tok.kind;
        SourcePos where = tok.where;
        if (op != Tok::Star && op != Tok::Slash && op != Tok::Div && op != Tok::Mod && op != Tok::And
            && op != Tok::Shl && op != Tok::Shr && op != Tok::As)
            return left;
        nextToken();
        if (op == Tok::As) {
            Type *t = parseTypeName();
            Operand obj = toReg(left);
            if (!obj.type || (obj.type->kind != Kind::Class && obj.type->kind != Kind::Nil) || t->kind != Kind::Class)
                fail(where, "'as' needs an object and a class");
            uint32_t r = allocTemp(8);
            emit(OP_ASCLS, {r, obj.reg, static_cast<uint32_t>(classRefIndex(t->cls))});
            noteUsedType(t);
            Operand o;
            o.k = Operand::K::Reg;
            o.type = t;
            o.reg = r;
            o.temp = true;
            left = o;
            continue;
        }
        if (op == Tok::And && left.type && left.type->isBoolean) {
            Operand r;
            r.k = Operand::K::Reg;
            r.type = tBoolean;
            r.reg = allocTemp(8);
            r.temp = true;
            storeInto(r.reg, tBoolean, left, where);
            std::vector<uint32_t> done;
            done.push_back(emitJump(OP_JF, {r.reg}));
            Operand right = factor(tBoolean);
            if (!right.type || !right.type->isBoolean)
                fail(where, "Boolean expression expected");
            storeInto(r.reg, tBoolean, right, where);
            patchHere(done);
            left = r;
            continue;
        }
        Type *hint = left.type && left.type->kind == Kind::Set ? left.type : expected;
        Operand right = factor(hint);
        left = binary(op, left, right, where);
    }
}

Operand Compiler::Impl::factor(Type *expected)
{
    SourcePos where = tok.where;
    NestGuard guard(*this, where);
    switch (tok.kind) {
    case Tok::Int: {
        Token t = tok;
        nextToken();
        if (t.intTooBig)
            return constFloat(t.floatValue);
        if (t.intValue >= INT32_MIN && t.intValue <= INT32_MAX)
            return constOperand(tInteger, t.intValue);
        return constOperand(tInt64, t.intValue);
    }
    case Tok::Float: {
        double d = tok.floatValue;
        nextToken();
        return constFloat(d);
    }
    case Tok::String: {
        std::u16string w = tok.text;
        nextToken();
        Operand o = constString(w);
        if (expected && expected->isWide() && w.size() != 1) {
            o.type = expected;
            o.cv.type = expected;
        }
        if (expected && expected->kind == Kind::WideChar && w.size() == 1) {
            o.type = tWideChar;
            o.cv.type = tWideChar;
        }
        return selectors(o, expected);
    }
    case Tok::Nil: {
        nextToken();
        Operand o;
        o.k = Operand::K::Nil;
        o.type = tNil;
        return o;
    }
    case Tok::LParen: {
        nextToken();
        Operand o = expression(expected);
        expect(Tok::RParen);
        return selectors(o, expected);
    }
    case Tok::Not: {
        nextToken();
        Operand o = factor(expected);
        return unary(Tok::Not, o, where);
    }
    case Tok::Minus: {
        nextToken();
        Operand o = factor(expected);
        return unary(Tok::Minus, o, where);
    }
    case Tok::Plus:
        nextToken();
        return factor(expected);
    case Tok::LBrack:
        return setConstructor(expected);
    case Tok::At: {
        nextToken();
        Token name = tok;
        if (tok.kind != Tok::Ident)
            failHere("Identifier expected after '@'");
        nextToken();
        Symbol *s = lookup(name.ident);
        if (s && s->k == Symbol::K::Proc) {
            Signature *ps = prog.procs[static_cast<size_t>(s->proc)].sig;
            if (ps->hasLink)
                fail(where, "Local routines cannot be referenced");
            bool method = expected && expected->kind == Kind::ProcPtr && expected->ofObject;
            uint32_t r = allocTemp(16);
            emit(method ? OP_LDMETH : OP_LDPROC, {r, static_cast<uint32_t>(s->proc)});
            Operand o;
            o.k = Operand::K::Reg;
            o.reg = r;
            o.temp = true;
            if (expected && expected->kind == Kind::ProcPtr) {
                o.type = expected;
            } else {
                Type *t = prog.newType(Kind::ProcPtr, 8);
                o.type = t;
            }
            return o;
        }
        Operand v = selectors(identifierOperand(name, nullptr), nullptr);
        if (v.k != Operand::K::Mem && v.k != Operand::K::Reg)
            fail(where, "Variable required");
        uint32_t p = addressOf(v);
        Operand o;
        o.k = Operand::K::Reg;
        o.type = tPointer;
        o.reg = p;
        o.temp = true;
        return o;
    }
    case Tok::Ident:
    case Tok::Inherited:
        return designator(expected);
    default:
        if (tok.kind == Tok::Eof)
            failHere("Unexpected end of file");
        failHere(std::string("Expression expected but '") + tokenName(tok.kind) + "' found");
    }
}

Operand Compiler::Impl::setConstructor(Type *expected)
{
    SourcePos where = tok.where;
    expect(Tok::LBrack);
    struct Item { Operand lo, hi; bool range; };
    std::vector<Item> items;
    Type *elemHint = expected && expected->kind == Kind::Set ? expected->base : nullptr;
    if (tok.kind != Tok::RBrack) {
        do {
            Item it;
            it.lo = expression(elemHint);
            it.range = accept(Tok::DotDot);
            if (it.range)
                it.hi = expression(elemHint);
            items.push_back(std::move(it));
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBrack);
    Type *elem = elemHint;
    for (Item &it : items) {
        if (it.lo.k == Operand::K::Const && it.lo.type && it.lo.type->isString() && it.lo.cv.w.size() == 1) {
            it.lo.type = tChar;
            it.lo.cv.i = it.lo.cv.w[0];
        }
        if (it.range && it.hi.k == Operand::K::Const && it.hi.type && it.hi.type->isString() && it.hi.cv.w.size() == 1) {
            it.hi.type = tChar;
            it.hi.cv.i = it.hi.cv.w[0];
        }
        if (!it.lo.type || !it.lo.type->isOrdinal())
            fail(where, "Ordinal type required in a set");
        if (!elem)
            elem = it.lo.type;
    }
    Type *setType;
    if (expected && expected->kind == Kind::Set) {
        setType = expected;
    } else if (!elem) {
        setType = prog.newType(Kind::Set, 32);
        setType->base = tByte;
    } else if (elem->kind == Kind::Enum && elem->high <= 255 && elem->low >= 0) {
        setType = setOf(elem);
    } else {
        setType = prog.newType(Kind::Set, 32);
        setType->base = elem->isChar() ? tChar : tByte;
    }
    bool allConst = std::all_of(items.begin(), items.end(), [](const Item &it) {
        return it.lo.k == Operand::K::Const && (!it.range || it.hi.k == Operand::K::Const);
    });
    if (allConst) {
        std::string bytes(setType->size, '\0');
        for (const Item &it : items) {
            int64_t lo = it.lo.cv.i, hi = it.range ? it.hi.cv.i : lo;
            for (int64_t v = lo; v <= hi; ++v) {
                if (v < 0 || v >= static_cast<int64_t>(setType->size) * 8)
                    fail(where, "Set element out of range");
                bytes[static_cast<size_t>(v / 8)] = static_cast<char>(bytes[static_cast<size_t>(v / 8)] | (1 << (v % 8)));
            }
        }
        Operand o;
        o.k = Operand::K::Const;
        o.type = setType;
        o.cv.type = setType;
        o.cv.bytes = bytes;
        return o;
    }
    uint32_t r = allocTemp(setType->size);
    emit(OP_SETCLR, {r, setType->size});
    for (Item &it : items) {
        Operand lo = toReg(ordinalValue(it.lo));
        if (it.range) {
            Operand hi = toReg(ordinalValue(it.hi));
            emit(OP_SETRNG, {r, lo.reg, hi.reg, setType->size});
        } else {
            emit(OP_SETINC, {r, lo.reg, setType->size});
        }
    }
    Operand o;
    o.k = Operand::K::Reg;
    o.type = setType;
    o.reg = r;
    o.temp = true;
    return o;
}

Operand Compiler::Impl::ordinalValue(Operand o)
{
    if (o.k == Operand::K::Const)
        return constOperand(tInteger, o.cv.i);
    o = toReg(o);
    if (!o.type->isOrdinal())
        fail(tok.where, "Ordinal type required");
    if (o.type->regClass() == RegClass::I64) {
        uint32_t t = allocTemp(8);
        emit(OP_L2I, {t, o.reg});
        o.reg = t;
    }
    o.type = tInteger;
    return o;
}

Operand Compiler::Impl::designator(Type *expected)
{
    if (tok.kind == Tok::Inherited)
        failHere("'inherited' is not supported in scripts");
    Token name = tok;
    nextToken();
    Operand o = identifierOperand(name, expected);
    return selectors(o, expected);
}

Operand Compiler::Impl::identifierOperand(const Token &name, Type *expected)
{
    const std::string &key = name.ident;
    for (auto it = withs.rbegin(); it != withs.rend(); ++it) {
        Type *t = it->type;
        if (t->kind == Kind::Record) {
            for (const Field &f : t->fields)
                if (f.key == key) {
                    const Operand &b = it->base;
                    if (b.k == Operand::K::Reg)
                        return memOperand(Operand::Base::Frame, 0, b.reg + f.offset, f.type, b.writable);
                    if (b.base == Operand::Base::Frame)
                        return memOperand(Operand::Base::Frame, 0, b.off + f.offset, f.type, b.writable);
                    if (b.base == Operand::Base::Global) {
                        Operand m = memOperand(Operand::Base::Global, 0, b.off + f.offset, f.type, b.writable);
                        return m;
                    }
                    return memOperand(Operand::Base::Ptr, b.ptrReg, b.off + f.offset, f.type, b.writable);
                }
        } else if (t->kind == Kind::Class && t->cls) {
            for (ClassDecl *c = t->cls; c; c = c->parent) {
                bool found = false;
                for (auto &p : c->properties)
                    if (p->key == key)
                        found = true;
                for (auto &m : c->methods)
                    if (m->key == key)
                        found = true;
                if (found)
                    return memberOf(it->base, key, name.spelling, name.where, expected);
            }
        }
    }
    Symbol *s = lookup(key);
    if (!s)
        fail(name.where, "Unknown identifier '" + name.spelling + "'");
    switch (s->k) {
    case Symbol::K::Const: {
        Operand o;
        o.k = Operand::K::Const;
        o.type = s->type;
        o.cv = s->cv;
        if (!o.type)
            o.type = tNil;
        if (o.type->kind == Kind::Nil)
            o.k = Operand::K::Nil;
        return o;
    }
    case Symbol::K::Var:
        if (c.m_usedClasses)
            noteUsedType(s->type);
        return varOperand(s);
    case Symbol::K::TypeName:
    case Symbol::K::Class: {
        Operand o;
        o.k = Operand::K::TypeRef;
        o.type = s->type;
        if (s->k == Symbol::K::Class)
            noteUsedType(s->type);
        return o;
    }
    case Symbol::K::Proc:
    case Symbol::K::HostFunc: {
        // Inside a function, its own name on the left of := is its result.
        if (s->k == Symbol::K::Proc && tok.kind == Tok::Assign) {
            for (auto it = procStack.rbegin(); it != procStack.rend(); ++it)
                if ((*it)->procIndex == s->proc && (*it)->result) {
                    if ((*it).get() != proc)
                        fail(name.where, "Cannot assign to an outer routine's result");
                    return varOperand((*it)->result);
                }
        }
        Operand o;
        o.k = Operand::K::Routine;
        o.sym = s;
        o.type = nullptr;
        return o;
    }
    case Symbol::K::Intrinsic:
        return callIntrinsic(s, expected, name.where, false);
    }
    fail(name.where, "Unknown identifier '" + name.spelling + "'");
}

Operand Compiler::Impl::memberOf(Operand o, const std::string &key, const std::string &name, const SourcePos &where, Type *expected)
{
    (void)expected;
    Operand self = toReg(o);
    ClassDecl *cls = self.type->cls;
    if (!cls)
        fail(where, "Object expected");
    for (ClassDecl *c = cls; c; c = c->parent) {
        for (auto &p : c->properties)
            if (p->key == key) {
                Operand r;
                r.k = Operand::K::Prop;
                r.type = p->type;
                r.selfReg = self.reg;
                r.cls = c;
                r.prop = p.get();
                r.writable = p->canWrite;
                if (!p->indexParams.empty()) {
                    expect(Tok::LBrack);
                    for (size_t i = 0; i < p->indexParams.size(); ++i) {
                        if (i)
                            expect(Tok::Comma);
                        Operand ix = expression(p->indexParams[i].type);
                        r.indexArgs.push_back(toReg(convert(ix, p->indexParams[i].type, where)));
                    }
                    expect(Tok::RBrack);
                }
                return r;
            }
        for (auto &m : c->methods)
            if (m->key == key) {
                Operand r;
                r.k = Operand::K::Method;
                r.selfReg = self.reg;
                r.cls = cls;
                r.methodName = key;
                r.classSelf = false;
                return r;
            }
    }
    fail(where, "Unknown member '" + name + "' of class '" + cls->name + "'");
}

Operand Compiler::Impl::selectors(Operand o, Type *expected)
{
    for (;;) {
        SourcePos where = tok.where;
        if (tok.kind == Tok::Dot) {
            nextToken();
            Token member = tok;
            std::string name = expectIdent();
            std::string key = upperName(name);
            if (o.k == Operand::K::Routine || o.k == Operand::K::Method)
                o = callRoutine(o, nullptr, where, false);
            if (o.k == Operand::K::Prop)
                o = readProperty(o, where);
            if (o.k == Operand::K::TypeRef) {
                Type *t = o.type;
                if (t->kind == Kind::Class) {
                    bool found = false;
                    for (ClassDecl *c = t->cls; c && !found; c = c->parent)
                        for (auto &m : c->methods)
                            if (m->key == key)
                                found = true;
                    if (!found)
                        fail(member.where, "Unknown member '" + name + "' of class '" + t->cls->name + "'");
                    uint32_t r = allocTemp(8);
                    emit(OP_LDCLS, {r, static_cast<uint32_t>(classRefIndex(t->cls))});
                    Operand m;
                    m.k = Operand::K::Method;
                    m.selfReg = r;
                    m.cls = t->cls;
                    m.methodName = key;
                    m.classSelf = true;
                    o = m;
                    continue;
                }
                if (t->kind == Kind::Enum) {
                    for (size_t i = 0; i < t->enumNames.size(); ++i)
                        if (upperName(t->enumNames[i]) == key) {
                            o = constOperand(t, static_cast<int64_t>(i));
                            break;
                        }
                    if (o.k == Operand::K::Const)
                        continue;
                }
                fail(member.where, "Unknown member '" + name + "'");
            }
            if (!o.type)
                fail(member.where, "Record or object expected");
            if (o.type->kind == Kind::Record) {
                const Field *f = nullptr;
                for (const Field &ff : o.type->fields)
                    if (ff.key == key)
                        f = &ff;
                if (!f)
                    fail(member.where, "Unknown record field '" + name + "'");
                if (o.k == Operand::K::Reg) {
                    o = memOperand(Operand::Base::Frame, 0, o.reg + f->offset, f->type, o.writable || !o.temp);
                } else if (o.k == Operand::K::Mem) {
                    if (o.base == Operand::Base::Ptr)
                        o = memOperand(Operand::Base::Ptr, o.ptrReg, o.off + f->offset, f->type, o.writable);
                    else
                        o = memOperand(o.base, 0, o.off + f->offset, f->type, o.writable);
                } else {
                    Operand r = toReg(o);
                    o = memOperand(Operand::Base::Frame, 0, r.reg + f->offset, f->type, false);
                }
                continue;
            }
            if (o.type->kind == Kind::Class || o.type->kind == Kind::Interface) {
                o = memberOf(o, key, name, member.where, expected);
                continue;
            }
            if (o.type->kind == Kind::ClassRef && o.type->cls) {
                Operand self = toReg(o);
                Operand m;
                m.k = Operand::K::Method;
                m.selfReg = self.reg;
                m.cls = o.type->cls;
                m.methodName = key;
                m.classSelf = true;
                o = m;
                continue;
            }
            fail(member.where, "Record or object expected before '.'");
        }
        if (tok.kind == Tok::LBrack) {
            if (o.k == Operand::K::Routine || o.k == Operand::K::Method)
                o = callRoutine(o, nullptr, where, false);
            if (o.k == Operand::K::Prop)
                o = readProperty(o, where);
            nextToken();
            for (;;) {
                Type *t = o.type;
                if (!t)
                    fail(where, "Array expected");
                if (t->kind == Kind::Class || t->kind == Kind::Interface) {
                    const PropertyDecl *p = t->cls ? t->cls->findDefaultProperty() : nullptr;
                    if (!p)
                        fail(where, "Class '" + typeDisplayName(t) + "' has no default property");
                    Operand self = toReg(o);
                    Operand r;
                    r.k = Operand::K::Prop;
                    r.type = p->type;
                    r.selfReg = self.reg;
                    ClassDecl *owner = t->cls;
                    for (ClassDecl *c = t->cls; c; c = c->parent)
                        for (auto &pp : c->properties)
                            if (pp.get() == p)
                                owner = c;
                    r.cls = owner;
                    r.prop = p;
                    r.writable = p->canWrite;
                    for (size_t i = 0; i < p->indexParams.size(); ++i) {
                        if (i)
                            expect(Tok::Comma);
                        Operand ix = expression(p->indexParams[i].type);
                        r.indexArgs.push_back(toReg(convert(ix, p->indexParams[i].type, where)));
                    }
                    o = r;
                } else if (t->isString() || t->kind == Kind::PChar) {
                    Operand ix = toReg(convert(expression(tInteger), tInteger, where));
                    bool wide = t->isWide();
                    Operand r;
                    r.k = Operand::K::StrChar;
                    r.type = wide ? tWideChar : tChar;
                    r.reg = ix.reg;
                    r.writable = o.writable || o.k == Operand::K::Reg;
                    if ((o.k == Operand::K::Reg && !o.temp) || o.k == Operand::K::Mem) {
                        r.ptrReg = addressOf(o);
                    } else {
                        Operand s = toReg(o);
                        r.ptrReg = addressOf(s);
                        r.writable = false;
                    }
                    o = r;
                } else if (t->kind == Kind::Variant) {
                    Operand ix = toReg(convert(expression(tInteger), tInteger, where));
                    Operand r;
                    r.k = Operand::K::VarElem;
                    r.type = tVariant;
                    r.reg = ix.reg;
                    r.ptrReg = addressOf(o.k == Operand::K::Reg || o.k == Operand::K::Mem ? o : toReg(o));
                    r.writable = true;
                    o = r;
                } else if (t->kind == Kind::StaticArray) {
                    Operand ix = expression(t->indexType);
                    Type *elem = t->base;
                    if (ix.k == Operand::K::Const) {
                        int64_t i = ix.cv.i;
                        if (ix.type && ix.type->isString() && ix.cv.w.size() == 1)
                            i = ix.cv.w[0];
                        if (i < t->low || i > t->high)
                            fail(where, "Constant index out of range");
                        uint32_t off = static_cast<uint32_t>((i - t->low) * elem->size);
                        if (o.k == Operand::K::Reg)
                            o = memOperand(Operand::Base::Frame, 0, o.reg + off, elem, true);
                        else if (o.k == Operand::K::Mem && o.base == Operand::Base::Ptr)
                            o = memOperand(Operand::Base::Ptr, o.ptrReg, o.off + off, elem, o.writable);
                        else if (o.k == Operand::K::Mem)
                            o = memOperand(o.base, 0, o.off + off, elem, o.writable);
                        else
                            fail(where, "Array expected");
                    } else {
                        Operand iv = toReg(ordinalValue(ix));
                        uint32_t base = addressOf(o);
                        uint32_t p = allocTemp(8);
                        emit(OP_ARRIDX, {p, base, iv.reg, static_cast<uint32_t>(static_cast<int32_t>(t->low)),
                                         static_cast<uint32_t>(static_cast<int32_t>(t->high)), elem->size});
                        o = memOperand(Operand::Base::Ptr, p, 0, elem, true);
                    }
                } else if (t->kind == Kind::DynArray || t->kind == Kind::OpenArray) {
                    Operand iv = toReg(ordinalValue(expression(tInteger)));
                    Operand arr = toReg(o);
                    Type *elem = t->base;
                    if (t->kind == Kind::DynArray && elem->kind == Kind::S32 && tok.kind == Tok::RBrack && peekToken().kind != Tok::LBrack && peekToken().kind != Tok::Dot) {
                        // Integer elements read straight into a register; writes take the
                        // general path through the element's address.
                        Operand r;
                        r.k = Operand::K::Mem;
                        uint32_t p = allocTemp(8);
                        emit(OP_DYNIDX, {p, arr.reg, iv.reg, elem->size});
                        o = memOperand(Operand::Base::Ptr, p, 0, elem, true);
                    } else {
                        uint32_t p = allocTemp(8);
                        emit(t->kind == Kind::DynArray ? OP_DYNIDX : OP_OPENIDX, {p, arr.reg, iv.reg, elem->size});
                        o = memOperand(Operand::Base::Ptr, p, 0, elem, true);
                    }
                } else {
                    fail(where, "Array type required");
                }
                if (!accept(Tok::Comma))
                    break;
            }
            expect(Tok::RBrack);
            continue;
        }
        if (tok.kind == Tok::LParen) {
            if (o.k == Operand::K::Routine || o.k == Operand::K::Method) {
                o = callRoutine(o, expected, where, false);
                continue;
            }
            if (o.k == Operand::K::TypeRef) {
                o = castTo(o.type, where);
                continue;
            }
            if (o.type && o.type->kind == Kind::ProcPtr) {
                Operand pv = toReg(o);
                o = callSignature(*o.type->sig, o.type->ofObject ? 3 : 2, static_cast<int>(pv.reg), nullptr, nullptr, where, true);
                continue;
            }
            fail(where, "Routine or type expected before '('");
        }
        if (tok.kind == Tok::Caret)
            failHere("Pointer dereference is not supported in scripts");
        return o;
    }
}

Operand Compiler::Impl::castTo(Type *t, const SourcePos &where)
{
    expect(Tok::LParen);
    Operand v = expression(t);
    expect(Tok::RParen);
    if (v.k == Operand::K::Cmp)
        v = materializeBool(v);
    if (v.k == Operand::K::Prop || v.k == Operand::K::Routine || v.k == Operand::K::Method || v.k == Operand::K::StrChar || v.k == Operand::K::VarElem)
        v = toReg(v);
    Type *f = v.type;
    if (!f)
        fail(where, "Invalid type cast");
    if (t->kind == Kind::Class && (f->kind == Kind::Class || f->kind == Kind::Nil)) {
        // an unchecked downcast: member calls still check the object's real class
        Operand r = v.k == Operand::K::Nil ? constOperand(t, 0) : toReg(v);
        r.type = t;
        return r;
    }
    if (t->kind == Kind::Class && f->isOrdinal()) {
        // an object that travelled in an integer: its handle
        Operand r = toReg(convert(v, tInteger, where));
        r.type = t;
        return r;
    }
    if (t->isOrdinal() && v.k == Operand::K::Nil)
        return constOperand(t, 0);
    if (t->isOrdinal() && (f->kind == Kind::Class || f->kind == Kind::Interface)) {
        Operand r = toReg(v);
        r.type = tInteger;
        return convert(r, t, where, true);
    }
    if (t->isOrdinal() && f->isOrdinal()) {
        if (v.k == Operand::K::Const) {
            Operand c = v;
            int64_t i = v.cv.i;
            switch (t->kind) {
            case Kind::U8: case Kind::Char: i &= 0xFF; break;
            case Kind::S8: i = static_cast<int8_t>(i); break;
            case Kind::U16: case Kind::WideChar: i &= 0xFFFF; break;
            case Kind::S16: i = static_cast<int16_t>(i); break;
            case Kind::U32: i &= 0xFFFFFFFFLL; break;
            case Kind::S32: i = static_cast<int32_t>(i); break;
            default: break;
            }
            c.type = t;
            c.cv.type = t;
            c.cv.i = i;
            return c;
        }
        Operand r = toReg(v);
        RegClass rt = t->regClass(), rf = f->regClass();
        uint32_t reg = r.reg;
        if (rt == RegClass::I32 && rf == RegClass::I64) {
            uint32_t x = allocTemp(8);
            emit(OP_L2I, {x, reg});
            reg = x;
        } else if (rt == RegClass::I64 && rf == RegClass::I32) {
            uint32_t x = allocTemp(8);
            emit(OP_I2L, {x, reg});
            reg = x;
        }
        Op narrow = OP_NOP;
        switch (t->kind) {
        case Kind::U8: case Kind::Char: narrow = OP_TRUNC_U8; break;
        case Kind::S8: narrow = OP_TRUNC_S8; break;
        case Kind::U16: case Kind::WideChar: narrow = OP_TRUNC_U16; break;
        case Kind::S16: narrow = OP_TRUNC_S16; break;
        case Kind::U32: narrow = OP_L2U32; break;
        case Kind::Enum: if (t->size == 1) narrow = OP_TRUNC_U8; else if (t->size == 2) narrow = OP_TRUNC_U16; break;
        default: break;
        }
        if (narrow != OP_NOP) {
            uint32_t x = allocTemp(8);
            emit(narrow, {x, reg});
            reg = x;
        }
        Operand o;
        o.k = Operand::K::Reg;
        o.type = t;
        o.reg = reg;
        o.temp = true;
        o.relocPc = -1;
        return o;
    }
    if (t->kind == Kind::Pointer || t->kind == Kind::ClassRef) {
        if (v.k == Operand::K::Nil)
            return constOperand(t, 0);
        return convert(v, t, where, true);
    }
    if (t->isFloat() && (f->isFloat() || f->isInteger() || f->kind == Kind::Variant || f->kind == Kind::Currency))
        return convert(v, t, where);
    if (t->kind == Kind::Currency || t->isString() || t->kind == Kind::Variant || t->kind == Kind::PChar)
        return convert(v, t, where);
    if (t->kind == Kind::ProcPtr && v.k == Operand::K::Nil)
        return constOperand(t, 0);
    if (typesEqual(t, f) || (t->kind == f->kind && t->size == f->size)) {
        Operand r = v;
        r.type = t;
        return r;
    }
    if (f->kind == Kind::Variant)
        return convert(v, t, where);
    fail(where, "Invalid type cast from '" + typeDisplayName(f) + "' to '" + typeDisplayName(t) + "'");
}

Operand Compiler::Impl::readProperty(Operand o, const SourcePos &where)
{
    const PropertyDecl *p = o.prop;
    if (!p->canRead)
        fail(where, "Property '" + p->name + "' is write-only");
    int ext = externalForProperty(o.cls, p, false);
    const Signature &sig = *prog.externals[static_cast<size_t>(ext)].sig;
    Operand self;
    self.k = Operand::K::Reg;
    self.reg = o.selfReg;
    self.type = o.cls->type;
    std::vector<Operand> args = o.indexArgs;
    return callSignature(sig, 1, ext, &self, &args, where, false);
}

// ---- operators -----------------------------------------------------------------------------

Type *Compiler::Impl::commonType(Operand &a, Operand &b) const
{
    Type *ta = a.type, *tb = b.type;
    if (!ta || !tb)
        return nullptr;
    if (ta->kind == Kind::Variant || tb->kind == Kind::Variant)
        return tVariant;
    if (ta->isFloat() || tb->isFloat())
        return tExtended;
    if (ta->kind == Kind::Currency || tb->kind == Kind::Currency)
        return tCurrency;
    if (ta->isInteger() && tb->isInteger()) {
        bool wide = ta->regClass() == RegClass::I64 || tb->regClass() == RegClass::I64;
        return wide ? tInt64 : tInteger;
    }
    bool sa = ta->isString() || ta->isChar() || ta->kind == Kind::PChar;
    bool sb = tb->isString() || tb->isChar() || tb->kind == Kind::PChar;
    if (sa && sb) {
        if (ta->isWide() || tb->isWide() || ta->kind == Kind::WideChar || tb->kind == Kind::WideChar)
            return tUnicodeString;
        return tString;
    }
    return nullptr;
}

Operand Compiler::Impl::foldBinary(Tok op, const Operand &a, const Operand &b, const SourcePos &where)
{
    Type *ta = a.type, *tb = b.type;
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
        auto text = [](const Operand &o) {
            return o.type->isChar() ? std::u16string(1, static_cast<char16_t>(o.cv.i)) : o.cv.w;
        };
        Operand o = constString(text(a) + text(b));
        o.type = t == tUnicodeString ? tUnicodeString : (o.cv.w.size() == 1 ? tString : tString);
        o.cv.type = o.type;
        return o;
    }
    if (t->isFloat() || op == Tok::Slash) {
        auto val = [](const Operand &o) { return o.type->isFloat() ? o.cv.d : o.type->kind == Kind::Currency ? o.cv.i / 10000.0 : static_cast<double>(o.cv.i); };
        double x = val(a), y = val(b), r = 0;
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
        return constFloat(r);
    }
    if (t->kind == Kind::Currency)
        return Operand{};   // not folded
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
        if (y == -1)
            r = op == Tok::Div ? static_cast<int64_t>(0 - ux) : 0;
        else
            r = op == Tok::Div ? x / y : x % y;
        break;
    case Tok::And: r = x & y; break;
    case Tok::Or: r = x | y; break;
    case Tok::Xor: r = x ^ y; break;
    case Tok::Shl: r = wide ? static_cast<int64_t>(ux << (y & 63)) : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(ux) << (y & 31))); break;
    case Tok::Shr: r = wide ? static_cast<int64_t>(ux >> (y & 63)) : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(ux) >> (y & 31))); break;
    default: fail(where, "Operator not applicable to integers");
    }
    // Constant expressions of 32-bit operands are evaluated in 64 bits when the result
    // needs them, as the usual compilers do for constants.
    if (!wide && (r < INT32_MIN || r > INT32_MAX) && (op == Tok::Plus || op == Tok::Minus || op == Tok::Star))
        wide = true;
    return constOperand(wide ? tInt64 : tInteger, r);
}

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
        Operand e = toReg(ordinalValue(a));
        Operand s = toReg(b);
        uint32_t r = allocTemp(8);
        emit(OP_SETIN, {r, e.reg, s.reg, b.type->size});
        Operand o;
        o.k = Operand::K::Reg;
        o.type = tBoolean;
        o.reg = r;
        o.temp = true;
        return o;
    }
    if (a.type->kind == Kind::Set || b.type->kind == Kind::Set) {
        if (a.type->kind != Kind::Set || b.type->kind != Kind::Set || (op != Tok::Plus && op != Tok::Minus && op != Tok::Star))
            fail(where, "Operator not applicable to these operand types");
        if (a.k == Operand::K::Const && b.k == Operand::K::Const)
            return foldBinary(op, a, b, where);
        Type *t = a.k == Operand::K::Const ? b.type : a.type;
        if (a.type->size != b.type->size && a.k != Operand::K::Const && b.k != Operand::K::Const)
            fail(where, "Incompatible set types");
        Operand x = toReg(convert(a, t, where)), y = toReg(convert(b, t, where));
        uint32_t r = allocTemp(t->size);
        emit(OP_SETOP, {r, x.reg, y.reg, t->size, static_cast<uint32_t>(tokIndex(op))});
        Operand o;
        o.k = Operand::K::Reg;
        o.type = t;
        o.reg = r;
        o.temp = true;
        return o;
    }
    if (a.k == Operand::K::Const && b.k == Operand::K::Const && a.type->kind != Kind::Variant && b.type->kind != Kind::Variant) {
        Operand f = foldBinary(op, a, b, where);
        if (f.k == Operand::K::Const)
            return f;
    }
    // Boolean and, or, xor when not short-circuited (xor) and bitwise operators
    if ((op == Tok::And || op == Tok::Or || op == Tok::Xor) && a.type->isBoolean && b.type->isBoolean) {
        Operand x = toReg(a), y = toReg(b);
        uint32_t r = allocTemp(8);
        emit(op == Tok::And ? OP_AND_I : op == Tok::Or ? OP_OR_I : OP_XOR_I, {r, x.reg, y.reg});
        Operand o;
        o.k = Operand::K::Reg;
        o.type = tBoolean;
        o.reg = r;
        o.temp = true;
        o.relocPc = lastOp + 1;
        return o;
    }
    Type *t = commonType(a, b);
    if (!t)
        fail(where, "Operator not applicable to these operand types");
    if (op == Tok::Slash && t != tVariant)
        t = t->kind == Kind::Currency ? tCurrency : tExtended;
    if (op == Tok::Slash && t->kind == Kind::Currency) {
        // Currency / anything gives a currency value, computed exactly in scaled integers.
        Operand x = toReg(convert(a, tCurrency, where));
        Operand y = toReg(convert(b, tCurrency, where));
        uint32_t r = allocTemp(8);
        emit(OP_DIV_C, {r, x.reg, y.reg});
        Operand o;
        o.k = Operand::K::Reg;
        o.type = tCurrency;
        o.reg = r;
        o.temp = true;
        o.relocPc = lastOp + 1;
        return o;
    }
    if (t->kind == Kind::Variant) {
        Operand x = toReg(convert(a, tVariant, where)), y = toReg(convert(b, tVariant, where));
        uint32_t r = managedTemp(tVariant);
        emit(OP_VOP, {r, x.reg, y.reg, static_cast<uint32_t>(tokIndex(op))});
        Operand o;
        o.k = Operand::K::Reg;
        o.type = tVariant;
        o.reg = r;
        o.temp = true;
        return o;
    }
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
        Operand o;
        o.k = Operand::K::Reg;
        o.type = t;
        o.reg = r;
        o.temp = true;
        o.relocPc = lastOp + 1;
        return o;
    }
    RegClass rc = t->regClass();
    if ((op == Tok::Div || op == Tok::Mod || op == Tok::Shl || op == Tok::Shr || op == Tok::And || op == Tok::Or || op == Tok::Xor) && !isIntClass(rc))
        fail(where, "Operator requires integer operands");
    Operand x = toReg(convert(a, t, where));
    // x + constant: one instruction with an immediate
    if ((op == Tok::Plus || op == Tok::Minus) && isIntClass(rc) && b.k == Operand::K::Const && b.type->isInteger()) {
        int64_t k = op == Tok::Plus ? b.cv.i : -b.cv.i;
        if (k >= INT32_MIN && k <= INT32_MAX) {
            uint32_t r = allocTemp(8);
            emit(rc == RegClass::I32 ? OP_ADDK_I : OP_ADDK_L, {r, x.reg, static_cast<uint32_t>(static_cast<int32_t>(k))});
            Operand o;
            o.k = Operand::K::Reg;
            o.type = t;
            o.reg = r;
            o.temp = true;
            o.relocPc = lastOp + 1;
            return o;
        }
    }
    Operand y = toReg(convert(b, t, where));
    Op code = OP_NOP;
    switch (rc) {
    case RegClass::I32:
        switch (op) {
        case Tok::Plus: code = OP_ADD_I; break;
        case Tok::Minus: code = OP_SUB_I; break;
        case Tok::Star: code = OP_MUL_I; break;
        case Tok::Div: code = OP_DIV_I; break;
        case Tok::Mod: code = OP_MOD_I; break;
        case Tok::And: code = OP_AND_I; break;
        case Tok::Or: code = OP_OR_I; break;
        case Tok::Xor: code = OP_XOR_I; break;
        case Tok::Shl: code = OP_SHL_I; break;
        case Tok::Shr: code = OP_SHR_I; break;
        default: break;
        }
        break;
    case RegClass::I64:
        switch (op) {
        case Tok::Plus: code = OP_ADD_L; break;
        case Tok::Minus: code = OP_SUB_L; break;
        case Tok::Star: code = OP_MUL_L; break;
        case Tok::Div: code = OP_DIV_L; break;
        case Tok::Mod: code = OP_MOD_L; break;
        case Tok::And: code = OP_AND_L; break;
        case Tok::Or: code = OP_OR_L; break;
        case Tok::Xor: code = OP_XOR_L; break;
        case Tok::Shl: code = OP_SHL_L; break;
        case Tok::Shr: code = OP_SHR_L; break;
        default: break;
        }
        break;
    case RegClass::F64:
        switch (op) {
        case Tok::Plus: code = OP_ADD_F; break;
        case Tok::Minus: code = OP_SUB_F; break;
        case Tok::Star: code = OP_MUL_F; break;
        case Tok::Slash: code = OP_DIV_F; break;
        default: break;
        }
        break;
    case RegClass::Cur:
        switch (op) {
        case Tok::Plus: code = OP_ADD_L; break;
        case Tok::Minus: code = OP_SUB_L; break;
        case Tok::Star: code = OP_MUL_C; break;
        default: break;
        }
        break;
    default:
        break;
    }
    if (code == OP_NOP)
        fail(where, "Operator not applicable to these operand types");
    uint32_t r = allocTemp(8);
    emit(code, {r, x.reg, y.reg});
    Operand o;
    o.k = Operand::K::Reg;
    o.type = t;
    o.reg = r;
    o.temp = true;
    o.relocPc = lastOp + 1;
    return o;
}

Operand Compiler::Impl::unary(Tok op, Operand a, const SourcePos &where)
{
    if (a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::Prop || a.k == Operand::K::StrChar || a.k == Operand::K::VarElem)
        a = toReg(a);
    if (op == Tok::Not && a.k == Operand::K::Cmp) {
        switch (a.cmpOp) {
        case Tok::Eq: a.cmpOp = Tok::Ne; return a;
        case Tok::Ne: a.cmpOp = Tok::Eq; return a;
        default:
            if (a.cmpClass != RegClass::F64) {
                a.cmpOp = a.cmpOp == Tok::Lt ? Tok::Ge : a.cmpOp == Tok::Le ? Tok::Gt : a.cmpOp == Tok::Gt ? Tok::Le : Tok::Lt;
                return a;
            }
            a = materializeBool(a);
        }
    }
    if (!a.type)
        fail(where, "Expression has no value");
    if (a.k == Operand::K::Const) {
        if (op == Tok::Not) {
            if (a.type->isBoolean)
                return constOperand(tBoolean, a.cv.i ? 0 : 1);
            if (a.type->isInteger())
                return constOperand(a.type->regClass() == RegClass::I64 ? tInt64 : tInteger, ~a.cv.i);
        } else {
            if (a.type->isFloat())
                return constFloat(-a.cv.d);
            if (a.type->isInteger()) {
                int64_t v = static_cast<int64_t>(0 - static_cast<uint64_t>(a.cv.i));
                return constOperand(v >= INT32_MIN && v <= INT32_MAX && a.type->regClass() != RegClass::I64 ? tInteger : tInt64, v);
            }
            if (a.type->kind == Kind::Currency)
                return constOperand(tCurrency, -a.cv.i);
        }
    }
    if (a.type->kind == Kind::Variant) {
        Operand x = toReg(a);
        uint32_t r = managedTemp(tVariant);
        emit(OP_VUN, {r, x.reg, static_cast<uint32_t>(tokIndex(op))});
        Operand o;
        o.k = Operand::K::Reg;
        o.type = tVariant;
        o.reg = r;
        o.temp = true;
        return o;
    }
    Operand x = toReg(a);
    uint32_t r = allocTemp(8);
    Type *t = x.type;
    if (op == Tok::Not) {
        if (t->isBoolean)
            emit(OP_NOTB, {r, x.reg});
        else if (t->regClass() == RegClass::I32 && t->isInteger()) {
            emit(OP_NOT_I, {r, x.reg});
            t = t->kind == Kind::U8 ? tByte : t->kind == Kind::U16 ? tWord : tInteger;
            if (t != tInteger) {
                uint32_t n = allocTemp(8);
                emit(t == tByte ? OP_TRUNC_U8 : OP_TRUNC_U16, {n, r});
                r = n;
            }
        } else if (t->regClass() == RegClass::I64 && t->isInteger()) {
            emit(OP_NOT_L, {r, x.reg});
            if (t->kind == Kind::U32) {
                uint32_t n = allocTemp(8);
                emit(OP_L2U32, {n, r});
                r = n;
            }
        } else
            fail(where, "Operator 'not' not applicable to this operand type");
    } else {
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
        case RegClass::Cur:
            emit(OP_NEG_L, {r, x.reg});
            break;
        default:
            fail(where, "Operator '-' not applicable to this operand type");
        }
    }
    Operand o;
    o.k = Operand::K::Reg;
    o.type = t;
    o.reg = r;
    o.temp = true;
    o.relocPc = -1;
    return o;
}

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
        Operand o;
        o.k = Operand::K::Reg;
        o.type = tBoolean;
        o.reg = reg;
        o.temp = true;
        return o;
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
    if ((a.type->isOrdinal() && b.type->isOrdinal() && !a.type->isInteger() && !b.type->isInteger()) || (aObj && bObj)) {
        if (!aObj && !(a.type->isChar() && b.type->isChar()) && !(a.type->kind == Kind::Enum && b.type->kind == Kind::Enum))
            fail(where, "Incompatible types in comparison");
        if (a.k == Operand::K::Const && b.k == Operand::K::Const) {
            int64_t x = a.cv.i, y = b.cv.i;
            bool r = op == Tok::Eq ? x == y : op == Tok::Ne ? x != y : op == Tok::Lt ? x < y : op == Tok::Le ? x <= y : op == Tok::Gt ? x > y : x >= y;
            return constOperand(tBoolean, r);
        }
        t = tInteger;
        if (a.k == Operand::K::Nil)
            a = constOperand(tInteger, 0);
        if (b.k == Operand::K::Nil)
            b = constOperand(tInteger, 0);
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
    if (a.type->isBoolean && b.type->isBoolean)
        t = tInteger;
    else
        t = commonType(a, b);
    if (!t)
        fail(where, "Incompatible types: '" + typeDisplayName(a.type) + "' and '" + typeDisplayName(b.type) + "'");
    if (a.k == Operand::K::Const && b.k == Operand::K::Const && t->kind != Kind::Variant) {
        int c = 0;
        if (t->isString()) {
            auto text = [](const Operand &o) { return o.type->isChar() ? std::u16string(1, static_cast<char16_t>(o.cv.i)) : o.cv.w; };
            std::u16string x = text(a), y = text(b);
            c = x < y ? -1 : x > y ? 1 : 0;
        } else if (t->isFloat()) {
            double x = a.type->isFloat() ? a.cv.d : static_cast<double>(a.cv.i);
            double y = b.type->isFloat() ? b.cv.d : static_cast<double>(b.cv.i);
            c = x < y ? -1 : x > y ? 1 : 0;
        } else {
            c = a.cv.i < b.cv.i ? -1 : a.cv.i > b.cv.i ? 1 : 0;
        }
        bool r = op == Tok::Eq ? c == 0 : op == Tok::Ne ? c != 0 : op == Tok::Lt ? c < 0 : op == Tok::Le ? c <= 0 : op == Tok::Gt ? c > 0 : c >= 0;
        return constOperand(tBoolean, r);
    }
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

// ---- calls ---------------------------------------------------------------------------------------

bool Compiler::Impl::argumentMatches(const Param &p, const Operand &arg, int &score) const
{
    if (!arg.type) {
        if (arg.k == Operand::K::Nil) {
            score += 1;
            return true;
        }
        return false;
    }
    if (p.openArray) {
        if (arg.type->kind == Kind::DynArray || arg.type->kind == Kind::OpenArray || arg.type->kind == Kind::StaticArray) {
            if (p.arrayOfConst || typesEqual(arg.type->base, p.type)) {
                score += 0;
                return true;
            }
            return false;
        }
        return false;
    }
    if (typesEqual(p.type, arg.type)) {
        return true;
    }
    if (p.mode == ParamMode::Var || p.mode == ParamMode::Out) {
        if (p.type->kind == arg.type->kind && p.type->size == arg.type->size) {
            score += 1;
            return true;
        }
        return false;
    }
    if (!assignable(p.type, arg))
        return false;
    // prefer the closest kind: integers to integers, floats to floats, strings to strings
    if (p.type->isInteger() && arg.type->isInteger())
        score += p.type->size >= arg.type->size ? 1 : 3;
    else if (p.type->isFloat() && arg.type->isFloat())
        score += 1;
    else if (p.type->isString() && arg.type->isString())
        score += p.type->isWide() == arg.type->isWide() ? 1 : 2;
    else if (p.type->kind == Kind::Variant)
        score += 6;
    else
        score += 4;
    return true;
}

Operand Compiler::Impl::openArrayArgument(const Param &p, const SourcePos &where)
{
    Type *elem = p.arrayOfConst ? tVariant : p.type;
    Type *openType = prog.newType(Kind::OpenArray, 16);
    openType->base = elem;
    if (tok.kind == Tok::LBrack) {
        nextToken();
        std::vector<Operand> items;
        if (tok.kind != Tok::RBrack) {
            do {
                Operand v = expression(elem);
                items.push_back(toReg(convert(v, elem, where)));
            } while (accept(Tok::Comma));
        }
        expect(Tok::RBrack);
        uint32_t open = allocTemp(16);
        if (items.empty()) {
            emit(OP_SETCLR, {open, 16});
            emit(OP_OPENMK, {open, open, 0});
        } else {
            Type *blockType = staticArrayOf(tInteger, 0, static_cast<int64_t>(items.size()) - 1, elem);
            uint32_t base = typeIsManaged(blockType) ? managedTemp(blockType) : allocTemp(blockType->size);
            for (size_t i = 0; i < items.size(); ++i) {
                Operand dst = memOperand(Operand::Base::Frame, 0, base + static_cast<uint32_t>(i) * elem->size, elem, true);
                if (dst.k == Operand::K::Reg && !slotIsRegister(elem)) {
                    dst.k = Operand::K::Mem;
                    dst.base = Operand::Base::Frame;
                    dst.off = base + static_cast<uint32_t>(i) * elem->size;
                }
                store(dst, items[i], where);
            }
            uint32_t ptr = allocTemp(8);
            emit(OP_FADDR, {ptr, base});
            emit(OP_OPENMK, {open, ptr, static_cast<uint32_t>(items.size())});
        }
        Operand o;
        o.k = Operand::K::Reg;
        o.type = openType;
        o.reg = open;
        o.temp = true;
        return o;
    }
    Operand v = expression(nullptr);
    if (v.k == Operand::K::Routine || v.k == Operand::K::Method || v.k == Operand::K::Prop)
        v = toReg(v);
    Type *t = v.type;
    if (!t)
        fail(where, "Array expected");
    if (t->kind == Kind::OpenArray && (p.arrayOfConst || typesEqual(t->base, elem))) {
        return toReg(v);
    }
    if (t->kind == Kind::DynArray && (typesEqual(t->base, elem))) {
        Operand d = toReg(v);
        uint32_t open = allocTemp(16);
        emit(OP_DYN2OPEN, {open, d.reg});
        Operand o;
        o.k = Operand::K::Reg;
        o.type = openType;
        o.reg = open;
        o.temp = true;
        return o;
    }
    if (t->kind == Kind::StaticArray && typesEqual(t->base, elem)) {
        uint32_t ptr = addressOf(v);
        uint32_t open = allocTemp(16);
        emit(OP_OPENMK, {open, ptr, static_cast<uint32_t>(t->high - t->low + 1)});
        Operand o;
        o.k = Operand::K::Reg;
        o.type = openType;
        o.reg = open;
        o.temp = true;
        return o;
    }
    fail(where, "Incompatible types: 'array of " + typeDisplayName(elem) + "' and '" + typeDisplayName(t) + "'");
}

void Compiler::Impl::passArgument(const Param &p, Operand arg, uint32_t argBase, const SourcePos &where)
{
    uint32_t slot = argBase + p.offset;
    if (p.openArray) {
        Operand o = toReg(arg);
        emit(OP_MOV16, {slot, o.reg});
        return;
    }
    if (p.byRef) {
        if (p.mode == ParamMode::Const) {
            Operand v = convert(arg, p.type, where);
            if (v.k == Operand::K::Const || v.k == Operand::K::Reg) {
                v = toReg(v);
                uint32_t ptr = allocTemp(8);
                emit(OP_FADDR, {ptr, v.reg});
                emit(OP_MOV8, {slot, ptr});
            } else {
                emit(OP_MOV8, {slot, addressOf(v)});
            }
            return;
        }
        if (arg.k != Operand::K::Mem && !(arg.k == Operand::K::Reg && !arg.temp))
            fail(where, "Variable required");
        if (!arg.writable && arg.k == Operand::K::Mem)
            fail(where, "Constant object cannot be passed as var parameter");
        if (!typesEqual(p.type, arg.type) && !(p.type->kind == arg.type->kind && p.type->size == arg.type->size))
            fail(where, "Types of actual and formal var parameters must be identical");
        if (arg.k == Operand::K::Reg) {
            uint32_t ptr = allocTemp(8);
            emit(OP_FADDR, {ptr, arg.reg});
            emit(OP_MOV8, {slot, ptr});
        } else {
            emit(OP_MOV8, {slot, addressOf(arg)});
        }
        return;
    }
    storeInto(slot, p.type, std::move(arg), where);
}

Operand Compiler::Impl::callSignature(const Signature &sig, int kind, int target, const Operand *self,
                                      std::vector<Operand> *preArgs, const SourcePos &where, bool haveParens)
{
    uint32_t argBase = allocTemp(std::max<uint32_t>(sig.argSize, 8));
    bool managedArgs = false;
    for (const Param &p : sig.params)
        if (!p.byRef && !p.openArray && typeIsManaged(p.type))
            managedArgs = true;
    if (sig.result && typeIsManaged(sig.result))
        managedArgs = true;
    if (managedArgs)
        emit(OP_SETCLR, {argBase, sig.argSize});
    if (sig.hasSelf && self) {
        if (self->classSelf)
            emit(OP_MOV8, {argBase, self->reg});
        else
            emit(OP_MOV4, {argBase, self->reg});
    }
    if (sig.hasLink) {
        int calleeLevel = prog.procs[static_cast<size_t>(target)].level;
        int hops = proc->level - (calleeLevel - 1);
        emit(OP_LINK, {argBase, static_cast<uint32_t>(hops)});
    }
    size_t i = 0;
    if (preArgs) {
        for (Operand &a : *preArgs) {
            if (i >= sig.params.size())
                fail(where, "Too many actual parameters");
            passArgument(sig.params[i], a, argBase, where);
            ++i;
        }
    }
    if (haveParens) {
        expect(Tok::LParen);
        if (tok.kind != Tok::RParen) {
            for (;;) {
                if (i >= sig.params.size())
                    failHere("Too many actual parameters");
                const Param &p = sig.params[i];
                SourcePos at = tok.where;
                if (p.openArray) {
                    Operand o = openArrayArgument(p, at);
                    passArgument(p, o, argBase, at);
                } else {
                    Operand a = expression(p.type);
                    passArgument(p, a, argBase, at);
                }
                ++i;
                if (!accept(Tok::Comma))
                    break;
            }
        }
        expect(Tok::RParen);
    }
    if (i < sig.params.size())
        fail(where, "Not enough actual parameters");
    switch (kind) {
    case 0: emit(OP_CALL, {static_cast<uint32_t>(target), argBase}); break;
    case 1: emit(OP_CALLX, {static_cast<uint32_t>(target), argBase}); break;
    case 2: emit(OP_CALLV, {static_cast<uint32_t>(target), argBase}); break;
    default: emit(OP_CALLM, {static_cast<uint32_t>(target), argBase}); break;
    }
    Operand r;
    if (!sig.result) {
        r.k = Operand::K::None;
        return r;
    }
    Type *rt = sig.result;
    uint32_t at = argBase + sig.resultOffset;
    if (typeIsManaged(rt)) {
        uint32_t t = managedTemp(rt);
        emit(OP_TAKE, {t, at, rt->id});
        r.k = Operand::K::Reg;
        r.type = rt;
        r.reg = t;
        r.temp = true;
        return r;
    }
    if (slotIsRegister(rt)) {
        r.k = Operand::K::Reg;
        r.type = rt;
        r.reg = at;
        r.temp = true;
        return r;
    }
    return memOperand(Operand::Base::Frame, 0, at, rt, false);
}

Operand Compiler::Impl::callRoutine(Operand routine, Type *expected, const SourcePos &where, bool asStatement)
{
    (void)asStatement;
    bool haveParens = tok.kind == Tok::LParen;
    if (routine.k == Operand::K::Routine) {
        Symbol *s = routine.sym;
        if (s->k == Symbol::K::Proc) {
            if (!haveParens && expected && expected->kind == Kind::ProcPtr)
                return routine;   // a routine as a value; the assignment makes it a pointer
            const ProcInfo &pi = prog.procs[static_cast<size_t>(s->proc)];
            return callSignature(*pi.sig, 0, s->proc, nullptr, nullptr, where, haveParens);
        }
        // host routine, maybe overloaded
        std::vector<HostFuncDecl *> &cands = s->hostDecls;
        HostFuncDecl *chosen = cands.front();
        if (cands.size() > 1)
            chosen = nullptr;
        if (!chosen) {
            // Try each declaration on the arguments as written; the closest match wins.
            int bestScore = 1 << 30;
            for (HostFuncDecl *h : cands) {
                std::vector<Token> recorded;
                std::vector<Token> *savedRec = recording;
                recording = &recorded;
                uint32_t codeMark = pc();
                uint32_t tempMark = proc->tempTop;
                uint32_t frameMark = proc->frameTop;
                uint32_t maxMark = proc->maxFrame;
                size_t finalizeMark = proc->finalize().size();
                auto savedManaged = proc->managedTemps;
                bool savedSuppress = suppressErrors;
                suppressErrors = true;
                int score = 0;
                bool ok = true;
                Token start = tok;
                try {
                    size_t n = 0;
                    if (haveParens) {
                        expect(Tok::LParen);
                        if (tok.kind != Tok::RParen) {
                            for (;;) {
                                if (n >= h->sig->params.size()) {
                                    ok = false;
                                    break;
                                }
                                const Param &p = h->sig->params[n];
                                if (p.openArray) {
                                    Operand o = openArrayArgument(p, tok.where);
                                    score += 0;
                                } else {
                                    Operand a = expression(p.type);
                                    if (a.k == Operand::K::Cmp)
                                        a = materializeBool(a);
                                    if (a.k == Operand::K::Prop || a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::StrChar || a.k == Operand::K::VarElem)
                                        a = toReg(a);
                                    if (!argumentMatches(p, a, score))
                                        ok = false;
                                }
                                ++n;
                                if (!accept(Tok::Comma))
                                    break;
                            }
                        }
                        if (ok)
                            expect(Tok::RParen);
                    }
                    if (n != h->sig->params.size())
                        ok = false;
                } catch (const CompileAbort &) {
                    ok = false;
                }
                suppressErrors = savedSuppress;
                recording = savedRec;
                // rewind to the token where the trial began
                if (!recorded.empty()) {
                    pushedBack.push_back(tok);
                    for (size_t k = recorded.size(); k-- > 1;)
                        pushedBack.push_back(recorded[k]);
                    tok = recorded[0];
                }
                (void)start;
                prog.code.resize(codeMark);
                lastOp = -1;
                proc->tempTop = tempMark;
                proc->frameTop = frameMark;
                proc->maxFrame = maxMark;
                proc->finalize().resize(finalizeMark);
                proc->managedTemps = savedManaged;
                if (ok && score < bestScore) {
                    bestScore = score;
                    chosen = h;
                }
            }
            if (!chosen)
                fail(where, "There is no overloaded version of '" + s->name + "' that can be called with these arguments");
        }
        return callSignature(*chosen->sig, 1, externalFor(chosen), nullptr, nullptr, where, haveParens);
    }
    if (routine.k == Operand::K::Method) {
        std::vector<std::pair<ClassDecl *, MethodDecl *>> cands;
        for (ClassDecl *c = routine.cls; c; c = c->parent)
            for (auto &m : c->methods)
                if (m->key == routine.methodName) {
                    bool ctor = m->role == MethodDecl::Role::Constructor;
                    if (routine.classSelf && !ctor && m->role != MethodDecl::Role::ClassMethod)
                        continue;
                    cands.emplace_back(c, m.get());
                }
        if (cands.empty())
            fail(where, "Unknown method '" + routine.methodName + "'");
        std::pair<ClassDecl *, MethodDecl *> chosen = cands.front();
        if (cands.size() > 1) {
            int bestScore = 1 << 30;
            bool found = false;
            for (auto &cand : cands) {
                const Signature &sg = *cand.second->sig;
                std::vector<Token> recorded;
                std::vector<Token> *savedRec = recording;
                recording = &recorded;
                uint32_t codeMark = pc();
                uint32_t tempMark = proc->tempTop;
                uint32_t frameMark = proc->frameTop;
                uint32_t maxMark = proc->maxFrame;
                size_t finalizeMark = proc->finalize().size();
                auto savedManaged = proc->managedTemps;
                bool savedSuppress = suppressErrors;
                suppressErrors = true;
                int score = 0;
                bool ok = true;
                try {
                    size_t n = 0;
                    if (haveParens) {
                        expect(Tok::LParen);
                        if (tok.kind != Tok::RParen) {
                            for (;;) {
                                if (n >= sg.params.size()) {
                                    ok = false;
                                    break;
                                }
                                const Param &p = sg.params[n];
                                if (p.openArray) {
                                    openArrayArgument(p, tok.where);
                                } else {
                                    Operand a = expression(p.type);
                                    if (a.k == Operand::K::Cmp)
                                        a = materializeBool(a);
                                    if (a.k == Operand::K::Prop || a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::StrChar || a.k == Operand::K::VarElem)
                                        a = toReg(a);
                                    if (!argumentMatches(p, a, score))
                                        ok = false;
                                }
                                ++n;
                                if (!accept(Tok::Comma))
                                    break;
                            }
                        }
                        if (ok)
                            expect(Tok::RParen);
                    }
                    if (n != sg.params.size())
                        ok = false;
                } catch (const CompileAbort &) {
                    ok = false;
                }
                suppressErrors = savedSuppress;
                recording = savedRec;
                if (!recorded.empty()) {
                    pushedBack.push_back(tok);
                    for (size_t k = recorded.size(); k-- > 1;)
                        pushedBack.push_back(recorded[k]);
                    tok = recorded[0];
                }
                prog.code.resize(codeMark);
                lastOp = -1;
                proc->tempTop = tempMark;
                proc->frameTop = frameMark;
                proc->maxFrame = maxMark;
                proc->finalize().resize(finalizeMark);
                proc->managedTemps = savedManaged;
                if (ok && score < bestScore) {
                    bestScore = score;
                    chosen = cand;
                    found = true;
                }
            }
            if (!found)
                fail(where, "There is no overloaded version of '" + routine.methodName + "' that can be called with these arguments");
        }
        MethodDecl *m = chosen.second;
        int ext = externalForMethod(chosen.first, m);
        Operand self;
        self.k = Operand::K::Reg;
        self.reg = routine.selfReg;
        self.classSelf = routine.classSelf;
        Operand r = callSignature(*m->sig, 1, ext, &self, nullptr, where, haveParens);
        if (m->role == MethodDecl::Role::Constructor && r.k == Operand::K::Reg && routine.cls)
            r.type = routine.cls->type;
        return r;
    }
    fail(where, "Routine expected");
}

// ---- built-in routines ---------------------------------------------------------------------------

Operand Compiler::Impl::callIntrinsic(Symbol *s, Type *expected, const SourcePos &where, bool asStatement)
{
    (void)expected;
    (void)asStatement;
    Intrinsic which = s->intrinsic;
    auto result = [&](Type *t, uint32_t reg) {
        Operand o;
        o.k = Operand::K::Reg;
        o.type = t;
        o.reg = reg;
        o.temp = true;
        o.relocPc = lastOp + 1;
        return o;
    };
    switch (which) {
    case Intrinsic::Exit: {
        if (accept(Tok::LParen)) {
            if (!proc->result)
                failHere("Exit with a value needs a function");
            Operand v = expression(proc->result->type);
            store(varOperand(proc->result), v, where);
            expect(Tok::RParen);
        }
        emitExit(where);
        return Operand{};
    }
    case Intrinsic::Break:
    case Intrinsic::Continue: {
        if (proc->loops.empty())
            fail(where, std::string(which == Intrinsic::Break ? "Break" : "Continue") + " outside a loop");
        LoopCtx &loop = proc->loops.back();
        std::vector<uint32_t> finals;
        emitLeaveBlocks(loop.blockDepth, finals);
        uint32_t j = emitJump(OP_JMP, {});
        finals.push_back(j);
        for (uint32_t f : finals)
            (which == Intrinsic::Break ? loop.breaks : loop.continues).push_back(f);
        return Operand{};
    }
    default:
        break;
    }
    expect(Tok::LParen);
    Operand r;
    switch (which) {
    case Intrinsic::Length:
    case Intrinsic::High:
    case Intrinsic::Low: {
        Operand a;
        Type *typeArg = nullptr;
        if (tok.kind == Tok::Ident) {
            Symbol *ts = lookup(tok.ident);
            if (ts && (ts->k == Symbol::K::TypeName) && peekToken().kind == Tok::RParen) {
                typeArg = ts->type;
                nextToken();
            }
        }
        if (!typeArg) {
            a = expression(nullptr);
            if (a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::Prop || a.k == Operand::K::StrChar)
                a = toReg(a);
            typeArg = a.k == Operand::K::TypeRef ? a.type : nullptr;
        }
        expect(Tok::RParen);
        Type *t = typeArg ? typeArg : a.type;
        if (!t)
            fail(where, "Invalid argument");
        if (t->kind == Kind::StaticArray) {
            int64_t v = which == Intrinsic::Length ? t->high - t->low + 1 : which == Intrinsic::High ? t->high : t->low;
            Type *it = which == Intrinsic::Length ? tInteger : (t->indexType && !t->indexType->isInteger() ? t->indexType : tInteger);
            return constOperand(it, v);
        }
        if (t->isOrdinal() && typeArg && which != Intrinsic::Length)
            return constOperand(t, which == Intrinsic::High ? t->high : t->low);
        if (t->isOrdinal() && which != Intrinsic::Length)
            return constOperand(t, which == Intrinsic::High ? t->high : t->low);
        if (which == Intrinsic::Low && (t->kind == Kind::DynArray || t->kind == Kind::OpenArray))
            return constOperand(tInteger, 0);
        if (which == Intrinsic::Low && t->isString())
            return constOperand(tInteger, 1);
        if (a.k == Operand::K::Const && t->isString())
            return constOperand(tInteger, static_cast<int64_t>(a.cv.w.size()));
        if (a.k == Operand::K::Const && t->isChar())
            return constOperand(tInteger, 1);
        Operand v = toReg(a);
        uint32_t reg = allocTemp(8);
        if (t->isString() || t->kind == Kind::PChar)
            emit(OP_SLEN, {reg, v.reg});
        else if (t->kind == Kind::DynArray)
            emit(OP_DYNLEN, {reg, v.reg});
        else if (t->kind == Kind::OpenArray)
            emit(OP_OPENLEN, {reg, v.reg});
        else if (t->isChar())
            emit(OP_LDI, {reg, 1});
        else
            fail(where, "Invalid argument for " + s->name);
        if (which == Intrinsic::High) {
            uint32_t h = allocTemp(8);
            emit(OP_ADDK_I, {h, reg, static_cast<uint32_t>(-1)});
            reg = h;
        }
        return result(tInteger, reg);
    }
    case Intrinsic::SetLength: {
        Operand v = expression(nullptr);
        if (v.k != Operand::K::Mem && !(v.k == Operand::K::Reg && !v.temp))
            fail(where, "Variable required");
        expect(Tok::Comma);
        Operand n = toReg(convert(expression(tInteger), tInteger, where));
        expect(Tok::RParen);
        uint32_t p = addressOf(v);
        if (v.type->isString())
            emit(OP_SSETLEN, {p, n.reg, v.type->isWide() ? 2u : 1u});
        else if (v.type->kind == Kind::DynArray)
            emit(OP_DYNSETLEN, {p, n.reg, v.type->id});
        else
            fail(where, "SetLength needs a string or a dynamic array");
        return Operand{};
    }
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
        Operand v = expression(nullptr);
        if (v.k != Operand::K::Mem && !(v.k == Operand::K::Reg && !v.temp) && v.k != Operand::K::Prop)
            fail(where, "Variable required");
        if (!v.type->isOrdinal())
            fail(where, "Ordinal type required");
        Operand step = constOperand(tInteger, 1);
        if (accept(Tok::Comma))
            step = expression(tInteger);
        expect(Tok::RParen);
        Type *t = v.type;
        bool wide = t->regClass() == RegClass::I64;
        Operand cur = toReg(v);
        Operand sum;
        Type *calc = wide ? tInt64 : tInteger;
        Operand curAs = cur;
        curAs.type = calc;
        if (step.k == Operand::K::Const) {
            int64_t k = which == Intrinsic::Inc ? step.cv.i : -step.cv.i;
            uint32_t reg = allocTemp(8);
            emit(wide ? OP_ADDK_L : OP_ADDK_I, {reg, cur.reg, static_cast<uint32_t>(static_cast<int32_t>(k))});
            sum = result(calc, reg);
        } else {
            Operand st = toReg(convert(step, calc, where));
            uint32_t reg = allocTemp(8);
            emit(which == Intrinsic::Inc ? (wide ? OP_ADD_L : OP_ADD_I) : (wide ? OP_SUB_L : OP_SUB_I), {reg, cur.reg, st.reg});
            sum = result(calc, reg);
        }
        sum.type = t;   // the same ordinal type, wrapped on store
        store(v, sum, where);
        return Operand{};
    }
    case Intrinsic::Ord: {
        Operand a = expression(nullptr);
        expect(Tok::RParen);
        if (a.k == Operand::K::Cmp)
            a = materializeBool(a);
        if (a.k == Operand::K::Const && a.type && a.type->isString() && a.cv.w.size() == 1)
            return constOperand(tInteger, a.cv.w[0]);
        if (a.k == Operand::K::Const && a.type && a.type->isOrdinal())
            return constOperand(a.type->regClass() == RegClass::I64 ? tInt64 : tInteger, a.cv.i);
        Operand v = toReg(a);
        if (!v.type->isOrdinal())
            fail(where, "Ordinal type required");
        Operand o = v;
        o.type = v.type->regClass() == RegClass::I64 ? tInt64 : tInteger;
        o.relocPc = -1;
        return o;
    }
    case Intrinsic::Chr: {
        Operand a = expression(tInteger);
        expect(Tok::RParen);
        if (a.k == Operand::K::Const)
            return constOperand(tChar, a.cv.i & 0xFF);
        Operand v = toReg(ordinalValue(a));
        uint32_t reg = allocTemp(8);
        emit(OP_TRUNC_U8, {reg, v.reg});
        return result(tChar, reg);
    }
    case Intrinsic::Succ:
    case Intrinsic::Pred: {
        Operand a = expression(nullptr);
        expect(Tok::RParen);
        if (!a.type || !a.type->isOrdinal())
            fail(where, "Ordinal type required");
        int k = which == Intrinsic::Succ ? 1 : -1;
        if (a.k == Operand::K::Const)
            return constOperand(a.type, a.cv.i + k);
        Operand v = toReg(a);
        bool wide = v.type->regClass() == RegClass::I64;
        uint32_t reg = allocTemp(8);
        emit(wide ? OP_ADDK_L : OP_ADDK_I, {reg, v.reg, static_cast<uint32_t>(k)});
        return result(v.type, reg);
    }
    case Intrinsic::Assigned: {
        Operand a = expression(nullptr);
        expect(Tok::RParen);
        if (a.k == Operand::K::Routine)
            return constOperand(tBoolean, 1);
        Operand v = toReg(a);
        RegClass rc = v.type->regClass();
        Operand o;
        o.k = Operand::K::Cmp;
        o.type = tBoolean;
        o.cmpOp = Tok::Ne;
        if (rc == RegClass::Obj) {
            o.cmpClass = RegClass::I32;
            o.ra = v.reg;
            o.rbImm = true;
            o.imm = 0;
        } else {
            o.cmpClass = RegClass::I64;
            o.ra = v.reg;
            o.rb = toReg(constOperand(tInt64, 0)).reg;
        }
        return o;
    }
    case Intrinsic::SizeOf: {
        Type *t = nullptr;
        if (tok.kind == Tok::Ident) {
            Symbol *ts = lookup(tok.ident);
            if (ts && (ts->k == Symbol::K::TypeName || ts->k == Symbol::K::Class)) {
                t = ts->type;
                nextToken();
            }
        }
        if (!t) {
            uint32_t mark = pc();
            Operand a = expression(nullptr);
            prog.code.resize(mark);
            lastOp = -1;
            t = a.type;
        }
        expect(Tok::RParen);
        if (!t)
            fail(where, "Invalid argument for SizeOf");
        return constOperand(tInteger, t->kind == Kind::Class ? 8 : t->size);
    }
    case Intrinsic::Copy: {
        Operand a = expression(nullptr);
        if (a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::Prop || a.k == Operand::K::StrChar)
            a = toReg(a);
        expect(Tok::Comma);
        Operand i = toReg(convert(expression(tInteger), tInteger, where));
        Operand n;
        if (accept(Tok::Comma))
            n = toReg(convert(expression(tInteger), tInteger, where));
        else
            n = toReg(constOperand(tInteger, INT32_MAX));
        expect(Tok::RParen);
        if (a.type && a.type->kind == Kind::DynArray) {
            Operand v = toReg(a);
            uint32_t reg = managedTemp(a.type);
            emit(OP_DYNCOPY, {reg, v.reg, i.reg, n.reg, a.type->id});
            return result(a.type, reg);
        }
        Type *t = a.type && (a.type->isWide() || a.type->kind == Kind::WideChar) ? tUnicodeString : tString;
        Operand v = toReg(convert(a, t, where));
        uint32_t reg = managedTemp(t);
        emit(OP_SCOPY, {reg, v.reg, i.reg, n.reg, t->isWide() ? 2u : 1u});
        return result(t, reg);
    }
    case Intrinsic::Pos: {
        Operand sub = expression(nullptr);
        expect(Tok::Comma);
        Operand str = expression(nullptr);
        expect(Tok::RParen);
        bool wide = (sub.type && (sub.type->isWide() || sub.type->kind == Kind::WideChar)) || (str.type && str.type->isWide());
        Type *t = wide ? tUnicodeString : tString;
        Operand x = toReg(convert(sub, t, where)), y = toReg(convert(str, t, where));
        uint32_t reg = allocTemp(8);
        emit(OP_SPOS, {reg, x.reg, y.reg, wide ? 2u : 1u});
        return result(tInteger, reg);
    }
    case Intrinsic::Delete: {
        Operand v = expression(nullptr);
        if ((v.k != Operand::K::Mem && !(v.k == Operand::K::Reg && !v.temp)) || !v.type->isString())
            fail(where, "String variable required");
        expect(Tok::Comma);
        Operand i = toReg(convert(expression(tInteger), tInteger, where));
        expect(Tok::Comma);
        Operand n = toReg(convert(expression(tInteger), tInteger, where));
        expect(Tok::RParen);
        emit(OP_SDEL, {addressOf(v), i.reg, n.reg, v.type->isWide() ? 2u : 1u});
        return Operand{};
    }
    case Intrinsic::Insert: {
        Operand sub = expression(nullptr);
        expect(Tok::Comma);
        Operand v = expression(nullptr);
        if ((v.k != Operand::K::Mem && !(v.k == Operand::K::Reg && !v.temp)) || !v.type->isString())
            fail(where, "String variable required");
        expect(Tok::Comma);
        Operand i = toReg(convert(expression(tInteger), tInteger, where));
        expect(Tok::RParen);
        Operand s2 = toReg(convert(sub, v.type, where));
        emit(OP_SINS, {s2.reg, addressOf(v), i.reg, v.type->isWide() ? 2u : 1u});
        return Operand{};
    }
    case Intrinsic::Include:
    case Intrinsic::Exclude: {
        Operand v = expression(nullptr);
        if ((v.k != Operand::K::Mem && !(v.k == Operand::K::Reg && !v.temp)) || v.type->kind != Kind::Set)
            fail(where, "Set variable required");
        expect(Tok::Comma);
        Operand e = toReg(ordinalValue(expression(v.type->base)));
        expect(Tok::RParen);
        if (v.k == Operand::K::Reg) {
            emit(which == Intrinsic::Include ? OP_SETINC : OP_SETEXC, {v.reg, e.reg, v.type->size});
        } else {
            Operand cur = toReg(v);
            emit(which == Intrinsic::Include ? OP_SETINC : OP_SETEXC, {cur.reg, e.reg, v.type->size});
            store(v, cur, where);
        }
        return Operand{};
    }
    case Intrinsic::Trunc:
    case Intrinsic::Round: {
        Operand a = expression(nullptr);
        expect(Tok::RParen);
        if (a.type && a.type->isInteger()) {
            return convert(a, tInt64, where);
        }
        Type *from = a.type && a.type->kind == Kind::Currency ? tCurrency : tExtended;
        if (a.type && a.type->kind == Kind::Variant)
            from = tExtended;
        Operand v = toReg(convert(a, from, where));
        if (from == tCurrency) {
            uint32_t f = allocTemp(8);
            emit(OP_C2F, {f, v.reg});
            v.reg = f;
        }
        uint32_t reg = allocTemp(8);
        emit(OP_CONV, {reg, v.reg, which == Intrinsic::Trunc ? CV_TRUNC : CV_ROUND, 0});
        return result(tInt64, reg);
    }
    case Intrinsic::Abs:
    case Intrinsic::Sqr: {
        Operand a = expression(nullptr);
        expect(Tok::RParen);
        if (a.k == Operand::K::Cmp)
            a = materializeBool(a);
        if (!a.type || (!a.type->isInteger() && !a.type->isFloat() && a.type->kind != Kind::Currency && a.type->kind != Kind::Variant))
            fail(where, "Number expected");
        if (a.k == Operand::K::Const) {
            if (a.type->isFloat())
                return constFloat(which == Intrinsic::Abs ? std::fabs(a.cv.d) : a.cv.d * a.cv.d);
            int64_t v = a.cv.i;
            return constOperand(a.type->regClass() == RegClass::I64 ? tInt64 : tInteger, which == Intrinsic::Abs ? (v < 0 ? -v : v) : v * v);
        }
        if (a.type->kind == Kind::Variant)
            a = convert(a, tExtended, where);
        Operand v = toReg(a);
        RegClass rc = v.type->regClass();
        Type *t = rc == RegClass::I32 ? tInteger : rc == RegClass::I64 ? tInt64 : rc == RegClass::Cur ? tCurrency : tExtended;
        uint32_t reg = allocTemp(8);
        if (which == Intrinsic::Sqr) {
            emit(rc == RegClass::I32 ? OP_MUL_I : rc == RegClass::I64 ? OP_MUL_L : rc == RegClass::Cur ? OP_MUL_C : OP_MUL_F, {reg, v.reg, v.reg});
        } else {
            // |x| as max(x, -x) without a branch in the code: neg then pick
            uint32_t n = allocTemp(8);
            emit(rc == RegClass::I32 ? OP_NEG_I : (rc == RegClass::F64 ? OP_NEG_F : OP_NEG_L), {n, v.reg});
            std::vector<uint32_t> j;
            Operand cmp;
            cmp.k = Operand::K::Cmp;
            cmp.cmpOp = Tok::Lt;
            cmp.cmpClass = rc == RegClass::Cur ? RegClass::I64 : rc;
            cmp.ra = v.reg;
            cmp.rb = toReg(rc == RegClass::F64 ? constFloat(0) : constOperand(rc == RegClass::I32 ? tInteger : tInt64, 0)).reg;
            emit(OP_MOV8, {reg, v.reg});
            condJump(cmp, false, j, where);
            emit(OP_MOV8, {reg, n});
            patchHere(j);
        }
        Operand o;
        o.k = Operand::K::Reg;
        o.type = t;
        o.reg = reg;
        o.temp = true;
        return o;
    }
    case Intrinsic::Odd: {
        Operand a = toReg(convert(expression(tInt64), tInt64, where));
        expect(Tok::RParen);
        uint32_t one = toReg(constOperand(tInt64, 1)).reg;
        uint32_t reg = allocTemp(8);
        emit(OP_AND_L, {reg, a.reg, one});
        uint32_t b = allocTemp(8);
        emit(OP_L2I, {b, reg});
        Operand o;
        o.k = Operand::K::Reg;
        o.type = tBoolean;
        o.reg = b;
        o.temp = true;
        return o;
    }
    default:
        fail(where, "Unsupported built-in routine '" + s->name + "'");
    }
    (void)r;
}

} // namespace pas
