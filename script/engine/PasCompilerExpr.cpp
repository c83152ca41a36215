// Expressions: operands, conversions, operators, calls and the routines the compiler
// itself understands (Length, Inc, Copy, ...).

#include "PasCompilerImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace pas {


// ---- code buffer --------------------------------------------------------------------------

uint32_t Compiler::Impl::emit(Op op, std::initializer_list<uint32_t> args)
{
    // Operand counts are checked against the kOperandCount table for the opcode. A mismatch throws
    // std::logic_error naming the opcode rather than reporting a source position, so it signals an
    // inconsistency inside the compiler, not an error in the script.
    if (args.size() != kOperandCount[op])
        throw std::logic_error(std::string("operand count of ") + kOpNames[op]);
    // Each instruction is laid out as its opcode word followed by one uint32 per operand, all in
    // prog.code. For example, emit(OP_MOV8, {r, s}) at pc 40 writes code[40] = op, code[41] = r
    // and code[42] = s, and returns 40.
    uint32_t at = pc();
    prog.code.push_back(op);
    prog.code.insert(prog.code.end(), args.begin(), args.end());
    // lastOp keeps the start of the most recent instruction. tempReg and toReg use lastOp + 1 as
    // relocPc, which is the index of that instruction's first operand.
    lastOp = static_cast<int>(at);
    // The limit is 2^28 code words. It is checked after the words are appended, so the instruction
    // that crosses it is already in the buffer when failHere reports at the current token.
    if (prog.code.size() > (size_t(1) << 28))
        failHere("Program too large");
    return at;
}

// emitJump appends a zero placeholder after the given operands and returns the index of that
// placeholder, not of the opcode. Callers collect these indices and pass them to patchHere once
// the target is known.
uint32_t Compiler::Impl::emitJump(Op op, std::initializer_list<uint32_t> args)
{
    std::vector<uint32_t> all(args);
    all.push_back(0);
    uint32_t at = pc();
    prog.code.push_back(op);
    prog.code.insert(prog.code.end(), all.begin(), all.end());
    lastOp = static_cast<int>(at);
    // pc() now points past the trailing zero, so pc() - 1 is the slot that patchHere later
    // overwrites with the jump target.
    return pc() - 1;
}

void Compiler::Impl::patchHere(const std::vector<uint32_t> &list)
{
    // Every recorded placeholder receives the current pc, so all those jumps land on whatever
    // instruction is emitted next.
    for (uint32_t at : list)
        prog.code[at] = pc();
    lastOp = -1;   // a jump lands here: the previous instruction is no longer the last one run
}

void Compiler::Impl::markLine(const SourcePos &where)
{
    // A second markLine at an unchanged pc replaces the last entry instead of adding one. The
    // table therefore keeps at most one entry per pc at its tail and stays ordered as long as pc
    // only grows.
    if (!prog.lines.empty() && prog.lines.back().pc == pc())
        prog.lines.back().where = where;
    else
        prog.lines.push_back({pc(), where});
}

uint32_t Compiler::Impl::allocTemp(uint32_t size)
{
    // Temporaries are carved upward from tempTop in 8-byte-aligned steps, and each takes at least
    // 8 bytes. For example, with tempTop 20 and size 3, at becomes 24 and tempTop becomes 32.
    uint32_t at = align8(proc->tempTop);
    proc->tempTop = at + align8(std::max<uint32_t>(size, 8));
    // The frame of one routine is limited to 2^28 bytes.
    if (proc->tempTop > (1u << 28))
        failHere("Routine too large");
    // maxFrame keeps the high-water mark. releaseTemps and releaseStatementTemps lower tempTop
    // again, but the frame must still be sized for the deepest point any statement reached.
    proc->maxFrame = std::max(proc->maxFrame, proc->tempTop);
    return at;
}

uint32_t Compiler::Impl::allocHidden(uint32_t size)
{
    // Above everything any statement so far has touched: a managed slot must start out
    // as the zero its routine's entry gave it, not as a temporary another statement left.
    uint32_t at = align8(std::max({proc->frameTop, proc->tempTop, proc->maxFrame}));
    // frameTop moves past the new slot, so neither releaseTemps nor releaseStatementTemps can hand
    // this space out again. tempTop is raised to match, so no later temporary of the current
    // statement overlaps it.
    proc->frameTop = at + align8(std::max<uint32_t>(size, 8));
    proc->tempTop = proc->frameTop;
    proc->maxFrame = std::max(proc->maxFrame, proc->tempTop);
    return at;
}

uint32_t Compiler::Impl::hiddenManaged(Type *t)
{
    // The hidden slot is added to the routine's finalize list. A block type contributes one entry
    // per managed part, placed at that part's offset inside the slot. Any other type registers the
    // whole slot once, under its own type.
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
    // The pool is keyed by type id, and each entry pairs a slot offset with a busy flag. The first
    // free slot is flagged busy and reused. Flags are cleared only by releaseStatementTemps, so
    // within one statement every call gets a distinct slot.
    auto &pool = proc->managedTemps[t->id];
    for (auto &slot : pool)
        if (!slot.second) {
            slot.second = true;
            return slot.first;
        }
    // When no free slot exists, a new hidden managed slot is made. Hidden slots are never
    // released, so a type's pool grows only to the largest number that a single statement needed
    // at once.
    uint32_t at = hiddenManaged(t);
    pool.emplace_back(at, true);
    return at;
}

void Compiler::Impl::releaseTemps(uint32_t mark)
{
    // The mark is normally a tempTop value saved before some code was compiled. It is never
    // allowed below frameTop, so hidden slots allocated since that mark stay reserved.
    proc->tempTop = std::max(mark, proc->frameTop);
}

void Compiler::Impl::releaseStatementTemps()
{
    // Outside any routine there is no frame to reset, so the call does nothing.
    if (!proc)
        return;
    proc->tempTop = proc->frameTop;
    // Every managed temporary becomes free for the next statement. The slot offsets themselves
    // stay reserved.
    for (auto &[id, pool] : proc->managedTemps)
        for (auto &slot : pool)
            slot.second = false;
}

uint32_t Compiler::Impl::k64(int64_t v)
{
    // Entries are not de-duplicated: loading the same 64-bit value twice adds two entries.
    prog.constants.push_back(v);
    return static_cast<uint32_t>(prog.constants.size() - 1);
}

uint32_t Compiler::Impl::literal(const std::u16string &w, bool wide)
{
    // The cache is keyed by both width and text. The same text used as a narrow and as a wide
    // string gets two records, while repeats of one form share a single index.
    auto key = std::make_pair(wide, w);
    auto it = literalIndex.find(key);
    if (it != literalIndex.end())
        return it->second;
    StrRec *r;
    if (wide) {
        r = strConstant(w.data(), w.size(), 2);
    } else {
        // A narrow literal is converted with wideToAnsi and stored with 1-byte characters. A wide
        // literal keeps its 2-byte units.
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
    // Blobs are appended without de-duplication, and the index returned is the new element's
    // position.
    prog.blobs.push_back(bytes);
    return static_cast<uint32_t>(prog.blobs.size() - 1);
}

uint32_t Compiler::Impl::shapeId(const Signature &sig)
{
    // emplace inserts only when the shape is new, and it offers the map's current size as the id.
    // Ids therefore run 0, 1, 2, … in order of first appearance, and signatures of equal shape
    // share one id. The @ operator compares these ids.
    return shapeIds.emplace(signatureShape(sig), static_cast<uint32_t>(shapeIds.size())).first->second;
}

int Compiler::Impl::classRefIndex(ClassDecl *cls)
{
    // A class gets its class-reference index lazily, on first use, and keeps it in classRefIndex.
    // Indices follow the order in which classes are first referenced.
    if (cls->classRefIndex < 0) {
        cls->classRefIndex = static_cast<int>(prog.classRefs.size());
        prog.classRefs.push_back(cls);
    }
    return cls->classRefIndex;
}

int Compiler::Impl::externalFor(HostFuncDecl *h)
{
    // The external entry is created once per host function and cached in h->external.
    if (h->external < 0) {
        ExternalRef e;
        // For a DLL import the entry starts as a copy of dllInfo. Role, name, signature and
        // declaration are then overwritten in every case.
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
    // Created once per method and cached in externalIndex. The role is taken from the method's
    // role: constructor, destructor, or plain method.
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
    // The const is cast away only to cache the getter and setter indices on the declaration. Each
    // direction is cached separately.
    auto *p = const_cast<PropertyDecl *>(pc);
    int &idx = setter ? p->setterIndex : p->getterIndex;
    if (idx < 0) {
        // The accessor signature always takes self first, followed by the property's index
        // parameters. A setter adds a const Value of the property type; a getter returns the
        // property type instead.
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
        // The signature is owned by prog.signatures, so the pointer stored in the ExternalRef
        // stays valid after the unique_ptr is moved in.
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

Operand Compiler::Impl::tempReg(Type *t, uint32_t reg, bool relocatable)
{
    // Marked temp, meaning the register belongs to the expression and is not a named variable.
    // When relocatable, relocPc is the first operand of the last emitted instruction; otherwise it
    // is -1.
    Operand o;
    o.k = Operand::K::Reg;
    o.type = t;
    o.reg = reg;
    o.temp = true;
    o.relocPc = relocatable ? lastOp + 1 : -1;
    return o;
}

Operand Compiler::Impl::constOperand(Type *t, int64_t i)
{
    // Both the integer field and the long double field are filled, so code that reads the constant
    // as an integer or as a float sees the same value.
    Operand o;
    o.k = Operand::K::Const;
    o.type = t;
    o.cv.type = t;
    o.cv.i = i;
    o.cv.d = static_cast<long double>(i);
    return o;
}

Operand Compiler::Impl::constFloat(long double d, Type *t)
{
    Operand o;
    o.k = Operand::K::Const;
    // Without a type, the constant is Extended.
    o.type = t ? t : tExtended;
    o.cv.type = o.type;
    // The value is rounded through double or float, so the constant holds exactly what its
    // narrower type can store. For example, 0.1 typed Single keeps the float-rounded value.
    if (o.type->kind == Kind::Double)
        d = static_cast<double>(d);
    else if (o.type->kind == Kind::Single)
        d = static_cast<float>(d);
    o.cv.d = d;
    return o;
}

Operand Compiler::Impl::constString(const std::u16string &w)
{
    Operand o;
    o.k = Operand::K::Const;
    // A one-character string is typed Char and carries its code in cv.i. For example, 'A' gives
    // Char with i = 65, while '' and 'AB' stay String.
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
    // Register numbers are frame offsets. A frame location whose type naturally lives in a
    // register is therefore returned as a Reg operand at that offset; every other location stays a
    // Mem operand.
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
    // Marks the symbol as used.
    s->used = true;
    Operand o;
    o.type = s->type;
    o.writable = !s->readOnly;
    // An open-array parameter gets a fresh 16-byte OpenArray type wrapping the element type on
    // every reference.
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
        // The global slot holds a pointer. OP_GPTR loads it into a temporary, and the variable is
        // then reached through that pointer.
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
    // A symbol of the current routine is read directly. A by-reference parameter's slot holds a
    // pointer. A value whose slot is a register becomes a Reg operand, and any other value stays
    // in frame memory.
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
    // A variable of an enclosing routine is reached through OP_UPADDR, using the level distance.
    // For example, a variable two levels up passes 2. A by-value variable is recorded as
    // address-taken in its owner's frame first.
    if (!s->byRef)
        noteAddressTaken(s->offset, s->type, s->level);
    uint32_t t = allocTemp(8);
    emit(OP_UPADDR, {t, static_cast<uint32_t>(proc->level - s->level), s->offset});
    // For a by-reference parameter of an outer routine, the outer slot holds the pointer. LD_64
    // fetches that pointer, and access then goes through it.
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

void Compiler::Impl::noteAddressTaken(uint32_t reg, const Type *t, int level)
{
    // Only types whose slot is a register but which are not naturally registers are recorded.
    // Anything else returns without effect.
    if (!t || naturalIsRegister(t) || !slotIsRegister(t))
        return;
    // The innermost routine on procStack at the given level receives the (slot, size) pair in its
    // addressedSlots list.
    for (auto it = procStack.rbegin(); it != procStack.rend(); ++it)
        if ((*it)->level == level) {
            (*it)->addressedSlots.emplace_back(reg, t->slotSize());
            return;
        }
}

uint32_t Compiler::Impl::addressOf(const Operand &o)
{
    switch (o.k) {
    case Operand::K::Mem:
        // Frame memory takes its address with FADDR, and globals take theirs with GADDR.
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
        // A pointer-based operand with zero offset already has its address in ptrReg, so no code
        // is emitted. A non-zero offset is added with PADD.
        if (o.off == 0)
            return o.ptrReg;
        {
            uint32_t t = allocTemp(8);
            emit(OP_PADD, {t, o.ptrReg, o.off});
            return t;
        }
    case Operand::K::Reg: {
        // A non-temporary register is a named variable, so taking its address is recorded.
        // Temporaries are not recorded.
        if (!o.temp)
            noteAddressTaken(o.reg, o.type, proc->level);
        uint32_t t = allocTemp(8);
        emit(OP_FADDR, {t, o.reg});
        return t;
    }
    default: {
        // Any other operand kind is first materialized into a register, and the address of that
        // register's frame slot is taken.
        Operand r = toReg(o);
        uint32_t t = allocTemp(8);
        emit(OP_FADDR, {t, r.reg});
        return t;
    }
    }
}

Operand Compiler::Impl::toReg(Operand o)
{
    // toReg turns every operand kind into a Reg operand holding its value. It emits loads,
    // property getter calls, or parameterless routine calls as needed, and fails for kinds that
    // have no value.
    switch (o.k) {
    case Operand::K::Reg:
        return o;
    case Operand::K::Cmp:
        return materializeBool(o);
    case Operand::K::Prop:
        return readProperty(o, tok.where);
    case Operand::K::Routine:
    case Operand::K::Method:
        // A routine named without arguments is called here. The result goes through toReg again,
        // because a call need not return a register operand.
        return toReg(callRoutine(o, nullptr, tok.where, false));
    case Operand::K::Nil: {
        // nil becomes 16 cleared bytes typed tNil.
        uint32_t t = allocTemp(16);
        emit(OP_SETCLR, {t, 16});
        return tempReg(tNil, t, false);
    }
    case Operand::K::TypeRef:
        // A class name used as a value yields its class reference, loaded with LDCLS and typed as
        // the class's refType. Any other type name is an error.
        if (o.type->kind == Kind::Class) {
            uint32_t t = allocTemp(8);
            emit(OP_LDCLS, {t, static_cast<uint32_t>(classRefIndex(o.type->cls))});
            return tempReg(o.type->cls->refType, t, false);
        }
        fail(tok.where, "Expression expected, type '" + typeDisplayName(o.type) + "' found");
    case Operand::K::StrChar: {
        uint32_t t = allocTemp(8);
        uint32_t sreg = allocTemp(8);
        // ptrReg holds the address of the string variable, and LD_64 fetches the string itself.
        // The index opcode is PCIDX for a zero-based PChar element, WIDX for a wide character and
        // SIDX for a narrow one.
        emit(OP_LD_64, {sreg, o.ptrReg, 0});
        emit(o.zeroBased ? OP_PCIDX : o.type->kind == Kind::WideChar ? OP_WIDX : OP_SIDX, {t, sreg, o.reg});
        return tempReg(o.type, t, true);
    }
    case Operand::K::VarElem: {
        // The variant element is read with OP_VIDX into a managed Variant temporary. reg holds the
        // first index register and indexCount the number of indices.
        uint32_t t = managedTemp(tVariant);
        emit(OP_VIDX, {t, o.ptrReg, o.reg, o.indexCount});
        return tempReg(tVariant, t, false);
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
            // 32-bit constants are placed inline in the instruction, truncated to 32 bits.
            emit(OP_LDI, {r.reg, static_cast<uint32_t>(static_cast<int32_t>(o.cv.i))});
            break;
        case RegClass::I64:
        case RegClass::Cur:
            r.reg = allocTemp(8);
            // 64-bit integers and Currency values go through the constants table.
            emit(OP_LDL, {r.reg, k64(o.cv.i)});
            break;
        case RegClass::F64: {
            r.reg = allocTemp(8);
            int64_t bits;
            // The value is narrowed to double, and its bit pattern is stored as a 64-bit constant.
            double d = static_cast<double>(o.cv.d);
            std::memcpy(&bits, &d, 8);
            emit(OP_LDL, {r.reg, k64(bits)});
            break;
        }
        case RegClass::F80: {
            r.reg = allocTemp(16);
            // Extended values keep their full long double precision in a separate table.
            prog.extendedConstants.push_back(o.cv.d);
            emit(OP_LDX, {r.reg, static_cast<uint32_t>(prog.extendedConstants.size() - 1)});
            break;
        }
        case RegClass::Str:
        case RegClass::WStr:
            // Strings need a managed temporary. The literal index is looked up in the table
            // matching the register class's width.
            r.reg = managedTemp(t);
            emit(OP_LDS, {r.reg, literal(o.cv.w, t->regClass() == RegClass::WStr)});
            break;
        case RegClass::Set:
            r.reg = allocTemp(t->size);
            {
                std::string bytes = o.cv.bytes;
                // cv.bytes may be shorter than the set type. It is padded with zeros to the full
                // size before being loaded as a blob.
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
        case RegClass::Method:
        case RegClass::Dyn:
            // nil: an empty method pointer, an empty dynamic array
            if (o.cv.i != 0)
                fail(tok.where, "Constant of this type cannot be used here");
            r.reg = allocTemp(16);
            emit(OP_SETCLR, {r.reg, 16});
            break;
        case RegClass::Var: {
            // a constant variant: build it from the typed constant
            fail(tok.where, "Variant constants are not supported");
        }
        default:
            fail(tok.where, "Constant of this type cannot be used here");
        }
        // relocPc points at the destination operand of the load just emitted.
        r.relocPc = lastOp + 1;
        return r;
    }
    case Operand::K::Mem: {
        Type *t = o.type;
        Operand r;
        r.k = Operand::K::Reg;
        r.type = t;
        r.temp = true;
        // The pointer register is chosen by base. Frame memory gets an FADDR temporary, and
        // pointer memory uses ptrReg. Globals keep no pointer here because they have their own
        // global-load opcodes.
        bool global = o.base == Operand::Base::Global;
        uint32_t ptr = 0;
        if (o.base == Operand::Base::Frame) {
            ptr = allocTemp(8);
            emit(OP_FADDR, {ptr, o.off});
        } else if (o.base == Operand::Base::Ptr) {
            ptr = o.ptrReg;
        }
        uint32_t off = o.base == Operand::Base::Ptr ? o.off : 0;
        // scalar emits a load of the given width, using the pointer form or the global form, and
        // records relocPc for that load.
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
        // An enum is loaded by its storage size: 1 or 2 bytes unsigned, anything larger as 32 bits
        // signed.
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
        case Kind::S64: case Kind::Double: case Kind::Currency: case Kind::Pointer:
        case Kind::ClassRef: case Kind::Nil:
            scalar(OP_LD_64, OP_GLD_64);
            return r;
        case Kind::ProcPtr:
            // A plain procedure pointer is 8 bytes. A method pointer (ofObject) falls through to
            // the whole-value copy below.
            if (!t->ofObject) {
                scalar(OP_LD_64, OP_GLD_64);
                return r;
            }
            break;
        case Kind::Single: scalar(OP_LD_F32, OP_GLD_F32); return r;
        default:
            break;
        }
        // A whole-value copy needs an address, so a global gets a GADDR pointer with offset 0.
        if (global) {
            ptr = allocTemp(8);
            emit(OP_GADDR, {ptr, o.off});
            off = 0;
        }
        // OP_LOADT copies the value by type id. The destination is a managed temporary when the
        // type is managed, otherwise a plain temporary of the type's size.
        r.reg = typeIsManaged(t) ? managedTemp(t) : allocTemp(t->size);
        emit(OP_LOADT, {r.reg, ptr, off, t->id});
        return r;
    }
    default:
        fail(tok.where, "Expression expected");
    }
}

// ---- expressions ----------------------------------------------------------------------------------

Operand Compiler::Impl::expression(Type *expected)
{
    NestGuard guard(*this, tok.where);
    // The loop lets relational operators chain from left to right. Each comparison result becomes
    // the next left operand.
    Operand left = simpleExpression(expected);
    for (;;) {
        Tok op = tok.kind;
        SourcePos where = tok.where;
        if (op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Le || op == Tok::Gt || op == Tok::Ge) {
            nextToken();
            // A set or enum on the left is passed as the expected type for the right side. A set
            // constructor there then takes the same set type.
            Type *hint = left.type && (left.type->kind == Kind::Set || left.type->kind == Kind::Enum) ? left.type : nullptr;
            Operand right = simpleExpression(hint);
            left = compare(op, left, right, where);
            continue;
        }
        if (op == Tok::In) {
            nextToken();
            // The set operand is parsed with no hint, and binary handles the membership test.
            Operand set = simpleExpression(nullptr);
            left = binary(Tok::In, left, set, where);
            continue;
        }
        if (op == Tok::Is) {
            nextToken();
            Type *t = parseTypeName(false);
            Operand obj = toReg(left);
            // The left side must be typed as a class or as nil, and the name after 'is' must be a
            // class. OP_ISCLS produces a Boolean from the class reference index.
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
    // The leading sign applies to a whole term, so -a*b compiles as -(a*b). A unary plus is
    // dropped.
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
        // The right side is parsed with term, so and binds tighter than or, for example in a or b
        // and c. Non-Boolean or, xor and the additive operators go through binary.
        if (op == Tok::Or && left.type && left.type->isBoolean) {
            // short-circuit: the right side runs only when the left is false
            Operand r;
            r.k = Operand::K::Reg;
            r.type = tBoolean;
            r.reg = allocTemp(8);
            r.temp = true;
            // The left value is stored into r first. JT then skips the right side when r is
            // already true.
            storeInto(r.reg, tBoolean, left, where);
            std::vector<uint32_t> done;
            done.push_back(emitJump(OP_JT, {r.reg}));
            Operand right = term(tBoolean);
            if (!right.type || !right.type->isBoolean)
                fail(where, "Boolean expression expected");
            storeInto(r.reg, tBoolean, right, where);
            patchHere(done);
            // r receives its value from two different stores, so no single last instruction
            // produced it.
            r.relocPc = -1;
            left = r;
            continue;
        }
        // A set on the left is passed as the hint for the right term; otherwise the caller's
        // expected type is passed down.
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
            // OP_ASCLS takes the same operands as 'is' but yields the object itself, typed as the
            // target class.
            Type *t = parseTypeName(false);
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
        // Boolean and short-circuits: JF skips the right factor when the left side is false. The
        // right side is a factor, so and binds tighter than any relational operator.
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
        // An integer literal too large for int64 becomes an Extended constant, and its source
        // spelling is kept in cv.decimal.
        if (t.intTooBig) {
            Operand big = constFloat(t.floatValue);
            big.cv.decimal = t.spelling;
            return big;
        }
        // Literals that fit in 32 bits are typed Integer, and larger ones Int64. For example,
        // 2147483647 is Integer and 2147483648 is Int64.
        if (t.intValue >= INT32_MIN && t.intValue <= INT32_MAX)
            return constOperand(tInteger, t.intValue);
        return constOperand(tInt64, t.intValue);
    }
    case Tok::Float: {
        // a real literal is a Single when a Single holds it exactly, else an Extended
        const long double v = tok.floatValue;
        // For example, 0.5 is exact in a float and becomes Single, while 0.1 does not survive the
        // float round trip and becomes Extended.
        Operand f = constFloat(v, static_cast<long double>(static_cast<float>(v)) == v ? tSingle : tExtended);
        f.cv.decimal = tok.spelling;
        nextToken();
        return f;
    }
    case Tok::String: {
        std::u16string w = tok.text;
        nextToken();
        Operand o = constString(w);
        // With a wide expected type, a string of any length other than one, the empty string
        // included, takes that type. A single character becomes WideChar only when WideChar is
        // expected.
        if (expected && expected->isWide() && w.size() != 1) {
            o.type = expected;
            o.cv.type = expected;
        }
        if (expected && expected->kind == Kind::WideChar && w.size() == 1) {
            o.type = tWideChar;
            o.cv.type = tWideChar;
        }
        // Selectors follow, so a literal can be indexed directly, as in 'abc'[2].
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
        // Selectors also apply after parentheses, for example (p)^ or (obj).Member.
        return selectors(o, expected);
    }
    case Tok::Not: {
        nextToken();
        // not applies to a single factor, so not a = b parses as (not a) = b.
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
        // @@p: the address of the procedure variable itself, not of its routine
        bool variableItself = accept(Tok::At);
        Token name = tok;
        if (tok.kind != Tok::Ident)
            failHere("Identifier expected after '@'");
        nextToken();
        Symbol *s = lookup(name.ident);
        // A named routine, unless @@ is used, becomes a procedure value loaded by its index into a
        // 16-byte register. Routines that need a static link are rejected, and with an expected
        // procedure type the shapes must match.
        if (s && s->k == Symbol::K::Proc && !variableItself) {
            Signature *ps = prog.procs[static_cast<size_t>(s->proc)].sig;
            if (ps->hasLink)
                fail(where, "Local routines cannot be referenced");
            if (expected && expected->kind == Kind::ProcPtr && expected->sig && shapeId(*ps) != shapeId(*expected->sig))
                fail(where, "Incompatible types: '" + typeDisplayName(expected) + "' and routine '" + s->name + "'");
            // A method procedure type takes the LDMETH form; everything else takes LDPROC.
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
                // Without an expected procedure type, the value gets a fresh ProcPtr type that
                // carries no signature.
                Type *t = prog.newType(Kind::ProcPtr, 8);
                o.type = t;
            }
            return o;
        }
        // For anything else, the name is resolved with its selectors and must end up as a
        // variable, in memory or in a register.
        Operand v = selectors(identifierOperand(name, nullptr), nullptr);
        if (v.k != Operand::K::Mem && v.k != Operand::K::Reg)
            fail(where, "Variable required");
        uint32_t r = allocTemp(8);
        if (v.type && v.type->kind == Kind::ProcPtr && !variableItself) {
            // @ of a procedure variable is the routine it holds, so that @p = @q and
            // @p = @f compare routines
            Operand pv = toReg(v);
            emit(OP_MOV8, {r, pv.reg});
            return tempReg(tPointer, r, false);
        }
        // the pointer remembers the call that owns the variable (see the executor)
        emit(OP_PTAG, {r, addressOf(v)});
        return tempReg(tPointer, r, false);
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
    // Elements are parsed with the expected set's base type as their hint.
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
        // Single-character string constants count as Char elements, so ['a'..'z'] works.
        if (it.lo.k == Operand::K::Const && it.lo.type && it.lo.type->isString() && it.lo.cv.w.size() == 1) {
            it.lo.type = tChar;
            it.lo.cv.i = it.lo.cv.w[0];
        }
        if (it.range && it.hi.k == Operand::K::Const && it.hi.type && it.hi.type->isString() && it.hi.cv.w.size() == 1) {
            it.hi.type = tChar;
            it.hi.cv.i = it.hi.cv.w[0];
        }
        // Every element must be ordinal. Without a hint, the set's element type comes from the
        // first item.
        if (!it.lo.type || !it.lo.type->isOrdinal())
            fail(where, "Ordinal type required in a set");
        if (!elem)
            elem = it.lo.type;
    }
    Type *setType;
    // The set type is chosen in this order. An expected set type wins. Otherwise an empty set is a
    // 32-byte set of Byte, and an enum within 0..255 gets setOf. Anything else becomes a 32-byte
    // set of Char or of Byte.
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
    // When every bound is constant, the set is folded into bytes at compile time: element v sets
    // bit v % 8 of byte v / 8. For example, [3, 9] gives byte 0 = 0x08 and byte 1 = 0x02.
    if (allConst) {
        std::string bytes(setType->size, '\0');
        for (const Item &it : items) {
            int64_t lo = it.lo.cv.i, hi = it.range ? it.hi.cv.i : lo;
            // A range whose low bound exceeds its high bound adds nothing. Any element outside 0
            // .. size*8-1, which is 0..255 for a 32-byte set, is an error.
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
    // Otherwise the set is built at run time. A cleared temporary receives each element with
    // SETINC and each range with SETRNG, using the elements' Integer values.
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
    return tempReg(setType, r, false);
}

Operand Compiler::Impl::ordinalValue(Operand o)
{
    // A constant is returned as an Integer constant taken from cv.i.
    if (o.k == Operand::K::Const)
        return constOperand(tInteger, o.cv.i);
    o = toReg(o);
    if (!o.type->isOrdinal())
        fail(tok.where, "Ordinal type required");
    // An Int64-class value is narrowed with L2I. Every result is then relabelled Integer, whatever
    // its ordinal type was.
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
    // with scopes are searched innermost first, before the symbol table, so a field named in a
    // with statement hides a variable of the same name.
    for (auto it = withs.rbegin(); it != withs.rend(); ++it) {
        Type *t = it->type;
        if (t->kind == Kind::Record) {
            for (const Field &f : t->fields)
                if (f.key == key) {
                    const Operand &b = it->base;
                    // A field is addressed relative to the with base. For a register base it is
                    // the frame offset reg + field offset; otherwise the base's frame, global or
                    // pointer location plus the field offset, keeping the base's writability.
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
            // For an object in a with scope, only properties and methods are searched, walking up
            // the parent chain. A match is resolved through memberOf using the stored base.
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
        // A constant without a type, or typed nil, becomes a Nil operand.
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
        // Type names become TypeRef operands, and class names are also noted as used types.
        if (s->k == Symbol::K::Class)
            noteUsedType(s->type);
        return o;
    }
    case Symbol::K::Proc:
    case Symbol::K::HostFunc: {
        // Inside a function, its own name on the left of := is its result.
        if (s->k == Symbol::K::Proc && tok.kind == Tok::Assign) {
            // procStack is searched from the innermost routine for a frame of this routine that
            // has a result. A match in an enclosing frame is an error, because only the current
            // routine's result may be assigned.
            for (auto it = procStack.rbegin(); it != procStack.rend(); ++it)
                if ((*it)->procIndex == s->proc && (*it)->result) {
                    if ((*it).get() != proc)
                        fail(name.where, "Cannot assign to an outer routine's result");
                    return varOperand((*it)->result);
                }
        }
        // Any other use of a routine name yields an untyped Routine operand. The caller later
        // decides whether it is called, and with what.
        Operand o;
        o.k = Operand::K::Routine;
        o.sym = s;
        o.type = nullptr;
        return o;
    }
    case Symbol::K::Intrinsic:
        // Intrinsics are compiled at once by callIntrinsic, which parses its own arguments.
        return callIntrinsic(s, expected, name.where, false);
    }
    fail(name.where, "Unknown identifier '" + name.spelling + "'");
}

Operand Compiler::Impl::memberOf(Operand o, const std::string &key, const std::string &name, const SourcePos &where, Type *expected)
{
    (void)expected;
    // The object is materialized so its register can serve as self.
    Operand self = toReg(o);
    ClassDecl *cls = self.type->cls;
    if (!cls)
        fail(where, "Object expected");
    // The search starts at the object's static class and walks parents. At each level properties
    // are checked before methods, so a member of a derived class is found before one of its
    // parent.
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
                // An indexed property reads its bracketed indices here. Each index is converted to
                // its parameter type and held in a register until the getter or setter is called.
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
                // A property keeps its declaring class in cls, but a method keeps the object's
                // static class. The method itself is resolved by name later.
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
            // a routine named without parentheses is called before the dot: the
            // parentheses after the member name are the member's own arguments
            if (o.k == Operand::K::Routine || o.k == Operand::K::Method)
                o = callRoutine(o, nullptr, where, false);
            nextToken();
            Token member = tok;
            std::string name = expectIdent();
            std::string key = upperName(name);
            // A property before a dot is read through its getter first, so a.B.C works on the
            // value of B.
            if (o.k == Operand::K::Prop)
                o = readProperty(o, where);
            if (o.k == Operand::K::TypeRef) {
                Type *t = o.type;
                // On a class name, Class.Method requires the method to exist in the class chain.
                // The class reference becomes self, and classSelf marks a class-level call.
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
                    // On an enum type name, Enum.Name yields the constant, using enumValues when
                    // present and the name's position otherwise. For example, with names Red,
                    // Green and no values, TColor.Green is 1.
                    for (size_t i = 0; i < t->enumNames.size(); ++i)
                        if (upperName(t->enumNames[i]) == key) {
                            o = constOperand(t, t->enumValues.empty() ? static_cast<int64_t>(i) : t->enumValues[i]);
                            break;
                        }
                    // If no name matched, o is still a TypeRef and falls through to the error.
                    if (o.k == Operand::K::Const)
                        continue;
                }
                fail(member.where, "Unknown member '" + name + "'");
            }
            if (!o.type)
                fail(member.where, "Record or object expected");
            if (o.type->kind == Kind::Pointer && o.type->base && o.type->base->kind == Kind::Record)
                o = dereference(o, where);   // p.Field for p^.Field
            if (o.type->kind == Kind::Record) {
                const Field *f = nullptr;
                for (const Field &ff : o.type->fields)
                    if (ff.key == key)
                        f = &ff;
                if (!f)
                    fail(member.where, "Unknown record field '" + name + "'");
                // A field of a register-held record becomes a frame location at reg + field
                // offset. A named variable stays writable, while a temporary is writable only if
                // it already was.
                if (o.k == Operand::K::Reg) {
                    o = memOperand(Operand::Base::Frame, 0, o.reg + f->offset, f->type, o.writable || !o.temp);
                } else if (o.k == Operand::K::Mem) {
                    if (o.base == Operand::Base::Ptr)
                        o = memOperand(Operand::Base::Ptr, o.ptrReg, o.off + f->offset, f->type, o.writable);
                    else
                        o = memOperand(o.base, 0, o.off + f->offset, f->type, o.writable);
                } else {
                    // A record of any other kind is materialized first, and its fields are read
                    // only.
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
                // A class-reference value reached through a dot calls the named method with that
                // value as self. No membership check is made here.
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
                if (o.type && o.type->kind == Kind::Pointer && o.type->base && o.type->base->kind == Kind::StaticArray)
                    o = dereference(o, where);   // p[i] for p^[i]
                Type *t = o.type;
                if (!t)
                    fail(where, "Array expected");
                if (t->kind == Kind::Class || t->kind == Kind::Interface) {
                    // Indexing an object goes to its default property. The declaring class is
                    // found by walking the chain for that property, and its index arguments are
                    // read inside these same brackets.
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
                } else if (t->kind == Kind::PChar) {
                    // A PChar index is converted to Integer and counted from 0, as pcharElement
                    // describes.
                    o = pcharElement(o, toReg(convert(expression(tInteger), tInteger, where)));
                } else if (t->isString()) {
                    Operand ix = toReg(convert(expression(tInteger), tInteger, where));
                    bool wide = t->isWide();
                    Operand r;
                    r.k = Operand::K::StrChar;
                    r.type = wide ? tWideChar : tChar;
                    r.reg = ix.reg;
                    r.writable = o.writable || o.k == Operand::K::Reg;
                    // A named variable or a memory location is addressed directly, so writing a
                    // character changes it. Other values are copied into a register first, and
                    // their characters are read only.
                    if ((o.k == Operand::K::Reg && !o.temp) || o.k == Operand::K::Mem) {
                        r.ptrReg = addressOf(o);
                    } else {
                        Operand s = toReg(o);
                        r.ptrReg = addressOf(s);
                        r.writable = false;
                    }
                    o = r;
                } else if (t->kind == Kind::Variant) {
                    // v[i, j, ...]: one index per dimension of the variant array
                    std::vector<uint32_t> regs;
                    do {
                        regs.push_back(toReg(convert(expression(tInteger), tInteger, where)).reg);
                        if (regs.size() > 64)
                            fail(where, "Too many indices");
                    } while (accept(Tok::Comma));
                    // A single index is used as is. Several indices are copied into consecutive
                    // 8-byte slots, so the executor receives them as one array. The break ends
                    // indexing after this bracket group.
                    uint32_t first = regs[0];
                    if (regs.size() > 1) {
                        first = allocTemp(8 * static_cast<uint32_t>(regs.size()));
                        for (size_t k = 0; k < regs.size(); ++k)
                            emit(OP_MOV4, {first + 8 * static_cast<uint32_t>(k), regs[k]});
                    }
                    Operand r;
                    r.k = Operand::K::VarElem;
                    r.type = tVariant;
                    r.reg = first;
                    r.indexCount = static_cast<uint32_t>(regs.size());
                    r.ptrReg = addressOf(o.k == Operand::K::Reg || o.k == Operand::K::Mem ? o : toReg(o));
                    r.writable = true;
                    o = r;
                    break;
                } else if (t->kind == Kind::StaticArray) {
                    // A static-array index is parsed with the array's index type as its expected
                    // type.
                    Operand ix = expression(t->indexType);
                    Type *elem = t->base;
                    if (ix.k == Operand::K::Const) {
                        int64_t i = ix.cv.i;
                        // A constant index, a single character included, is bounds-checked at
                        // compile time and folded into an offset. For example, for array[1..10] of
                        // a 4-byte Integer, index 3 gives offset (3-1)*4 = 8.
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
                        // A run-time index goes through ARRIDX, which receives the bounds and
                        // element size and yields the element's address.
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
                        // Dynamic and open arrays use DYNIDX or OPENIDX with the element size.
                        // Either way the element is reached through the resulting pointer.
                        emit(t->kind == Kind::DynArray ? OP_DYNIDX : OP_OPENIDX, {p, arr.reg, iv.reg, elem->size});
                        o = memOperand(Operand::Base::Ptr, p, 0, elem, true);
                    }
                } else {
                    fail(where, "Array type required");
                }
                // A comma keeps indexing the element just produced, so a[i, j] compiles as
                // a[i][j].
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
            // A type name followed by '(' is a cast.
            if (o.k == Operand::K::TypeRef) {
                o = castTo(o.type, where);
                continue;
            }
            if (o.type && o.type->kind == Kind::ProcPtr) {
                Operand pv = toReg(o);
                // A procedure variable is called through its signature, with its register passed
                // in place of a routine index. Of-object types pass 3, others 2.
                o = callSignature(*o.type->sig, o.type->ofObject ? 3 : 2, static_cast<int>(pv.reg), nullptr, nullptr, where, true);
                continue;
            }
            fail(where, "Routine or type expected before '('");
        }
        if (tok.kind == Tok::Caret) {
            nextToken();
            if (o.k == Operand::K::Routine || o.k == Operand::K::Method)
                o = callRoutine(o, nullptr, where, false);
            if (o.k == Operand::K::Prop)
                o = readProperty(o, where);
            // p^ on a PChar is its first character, element 0.
            if (o.type && o.type->kind == Kind::PChar) {
                o = pcharElement(o, toReg(constOperand(tInteger, 0)));
                continue;
            }
            if (!o.type || o.type->kind != Kind::Pointer)
                fail(where, "Pointer type required");
            if (!o.type->base)
                fail(where, "An untyped pointer cannot be dereferenced");
            o = dereference(o, where);
            continue;
        }
        return o;
    }
}

// The variable a typed pointer points at. The executor checks at run time that the
// pointer still leads to a live variable that the pointed-to type may be laid over.
Operand Compiler::Impl::dereference(Operand o, const SourcePos &where)
{
    (void)where;
    // PDEREF receives the pointer and the target type id. The result is a writable location
    // reached through the checked pointer.
    Type *target = o.type->base;
    Operand p = toReg(o);
    uint32_t r = allocTemp(8);
    emit(OP_PDEREF, {r, p.reg, target->id});
    return memOperand(Operand::Base::Ptr, r, 0, target, true);
}

// A character of a PChar: counted from 0, with the terminating #0 readable at the end.
// The characters are read only: the text behind a PChar here is its own copy, so
// writing into it could not change the string it was made from.
Operand Compiler::Impl::pcharElement(Operand o, Operand index)
{
    Operand r;
    r.k = Operand::K::StrChar;
    r.type = tChar;
    r.reg = index.reg;
    r.writable = false;
    r.zeroBased = true;
    // A named variable or a memory location is addressed in place; anything else is materialized
    // into a register first.
    if ((o.k == Operand::K::Reg && !o.temp) || o.k == Operand::K::Mem) {
        r.ptrReg = addressOf(o);
    } else {
        Operand s = toReg(o);
        r.ptrReg = addressOf(s);
    }
    return r;
}

Operand Compiler::Impl::castTo(Type *t, const SourcePos &where)
{
    expect(Tok::LParen);
    // The operand is parsed with the target type as its hint. Comparison, property, routine,
    // string-character and variant-element operands are then turned into plain values.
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
        // An object or interface becomes an Integer register, which is then converted to the
        // target with the fourth argument of convert set to true.
        Operand r = toReg(v);
        r.type = tInteger;
        return convert(r, t, where, true);
    }
    if (t->isOrdinal() && f->isOrdinal()) {
        if (v.k == Operand::K::Const) {
            Operand c = v;
            int64_t i = v.cv.i;
            switch (t->kind) {
            // Constants are truncated at compile time to the target width and signedness. For
            // example, Byte(300) is 44 and ShortInt(200) is -56.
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
        // At run time the width is first matched with L2I or I2L, then narrowed with a truncating
        // opcode chosen by target kind. Enums narrow by size 1 or 2.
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
        return tempReg(t, reg, false);
    }
    if (t->kind == Kind::Pointer || t->kind == Kind::ClassRef) {
        // nil becomes 0 for a pointer or class-reference target. Other sources go through convert,
        // and the result is relabelled with the target type.
        if (v.k == Operand::K::Nil)
            return constOperand(t, 0);
        // a class reference is the run time's own record of a class: never made from a number
        if (t->kind == Kind::ClassRef && f->kind != Kind::ClassRef)
            fail(where, "Invalid type cast from '" + typeDisplayName(f) + "' to '" + typeDisplayName(t) + "'");
        Operand r = convert(v, t, where, true);
        r.type = t;
        return r;
    }
    // Float targets accept floats, integers, Variant and Currency through convert. Currency,
    // string, Variant and PChar targets accept any source that convert handles.
    if (t->isFloat() && (f->isFloat() || f->isInteger() || f->kind == Kind::Variant || f->kind == Kind::Currency))
        return convert(v, t, where);
    if (t->kind == Kind::Currency || t->isString() || t->kind == Kind::Variant || t->kind == Kind::PChar)
        return convert(v, t, where);
    if (t->kind == Kind::ProcPtr && v.k == Operand::K::Nil)
        return constOperand(t, 0);
    // Identical types, or types of the same kind and size with the same reference layout, are
    // reinterpreted. The operand is relabelled and no code is emitted.
    if ((typesEqual(t, f) || (t->kind == f->kind && t->size == f->size)) && sameReferenceLayout(t, f)) {
        Operand r = v;
        r.type = t;
        return r;
    }
    // A Variant source is tried last, through convert.
    if (f->kind == Kind::Variant)
        return convert(v, t, where);
    fail(where, "Invalid type cast from '" + typeDisplayName(f) + "' to '" + typeDisplayName(t) + "'");
}

Operand Compiler::Impl::readProperty(Operand o, const SourcePos &where)
{
    const PropertyDecl *p = o.prop;
    // A property without read access is an error.
    if (!p->canRead)
        fail(where, "Property '" + p->name + "' is write-only");
    int ext = externalForProperty(o.cls, p, false);
    const Signature &sig = *prog.externals[static_cast<size_t>(ext)].sig;
    Operand self;
    self.k = Operand::K::Reg;
    self.reg = o.selfReg;
    // Self is typed as the declaring class. The index arguments collected by memberOf or selectors
    // are passed after it, and the getter's signature supplies the result type.
    self.type = o.cls->type;
    std::vector<Operand> args = o.indexArgs;
    return callSignature(sig, 1, ext, &self, &args, where, false);
}

} // namespace pas
