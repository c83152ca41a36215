// Calls: arguments laid out for the callee, overloads chosen on the arguments as
// written, and the routines the compiler itself understands (Length, Inc, Copy, ...).

#include "PasCompilerImpl.h"

#include <algorithm>
#include <utility>
#include <cmath>

namespace pas {

// ---- calls ---------------------------------------------------------------------------------------

bool Compiler::Impl::argumentMatches(const Param &p, const Operand &arg, int &score) const
{
    // An operand without a type fits only when it is nil, which costs 1; any other typeless
    // operand fits no parameter.
    if (!arg.type) {
        if (arg.k == Operand::K::Nil) {
            score += 1;
            return true;
        }
        return false;
    }
    // An open-array parameter takes only a dynamic, open or static array. For array of const any
    // element type fits; otherwise the element type must equal the parameter's type, which here
    // holds the element type. A match costs nothing.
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
    if (arg.k == Operand::K::TypeRef && arg.type->kind == Kind::Class && p.type->kind == Kind::ClassRef)
        return arg.type->cls->inheritsFrom(p.type->cls);
    // Equal types add nothing, so a call whose arguments all match exactly scores 0 before
    // trialScore adds its arity term.
    if (typesEqual(p.type, arg.type)) {
        return true;
    }
    // A var or out parameter never converts its argument. Besides an equal type, it accepts only a
    // type of the same kind and the same size, at a cost of 1. This is the same rule passArgument
    // enforces when the call is compiled.
    if (p.mode == ParamMode::Var || p.mode == ParamMode::Out) {
        if (p.type->kind == arg.type->kind && p.type->size == arg.type->size) {
            score += 1;
            return true;
        }
        return false;
    }
    // Value parameters fit when assignable allows the conversion. The score then ranks how far the
    // conversion goes, lower being closer: integer widening 1 and narrowing 3, strings of the same
    // width 1 and ANSI/wide mixed 2, anything to Variant 6, and any other conversion 4.
    if (!assignable(p.type, arg))
        return false;
    // prefer the closest kind: integers to integers, floats to floats, strings to strings
    if (p.type->isInteger() && arg.type->isInteger())
        score += p.type->size >= arg.type->size ? 1 : 3;
    else if (p.type->isFloat() && arg.type->isFloat()) {
        // the nearest wider float first: a Single goes to a Double before an Extended
        auto rank = [](const Type *t) { return t->kind == Kind::Single ? 0 : t->kind == Kind::Double ? 1 : 2; };
        // Worked ranks: a Single argument scores 1 against a Double parameter and 2 against an
        // Extended one. A Double argument for a Single parameter gives -1, which is counted as 3.
        const int widen = rank(p.type) - rank(arg.type);
        score += widen >= 0 ? widen : 3;
    }
    else if (p.type->isString() && arg.type->isString())
        score += p.type->isWide() == arg.type->isWide() ? 1 : 2;
    else if (p.type->kind == Kind::Variant)
        score += 6;
    else
        score += 4;
    // Each accepted argument ends here; trialScore adds up these per-argument scores.
    return true;
}

// Compiles one argument for an open-array parameter into a 16-byte descriptor temp. It handles
// either a bracketed list "[a, b, ...]" laid out in the frame, or an existing open, dynamic or
// static array.
Operand Compiler::Impl::openArrayArgument(const Param &p, const SourcePos &where)
{
    // For array of const the elements are Variants; otherwise p.type is the element type itself.
    Type *elem = p.arrayOfConst ? tVariant : p.type;
    // A fresh OpenArray type is made for each argument, sized 16 to match the descriptor temp
    // allocated for it.
    Type *openType = prog.newType(Kind::OpenArray, 16);
    openType->base = elem;
    if (tok.kind == Tok::LBrack) {
        nextToken();
        std::vector<Operand> items;
        if (tok.kind != Tok::RBrack) {
            do {
                // Each element is parsed with the element type as the expected type, so literals
                // and calls are compiled toward it.
                Operand v = expression(elem);
                // an Extended keeps its 80 bits for the routine that formats it (made an element below)
                if (p.arrayOfConst && v.type && v.type->kind == Kind::Extended && v.k != Operand::K::Prop) {
                    // The Extended stays unconverted in its register; the store loop below turns
                    // it into an element with CV_X2ARG instead of going through convert.
                    items.push_back(toReg(v));
                    continue;
                }
                items.push_back(toReg(convert(v, elem, where)));
            } while (accept(Tok::Comma));
        }
        expect(Tok::RBrack);
        uint32_t open = allocTemp(16);
        // An empty list allocates no element block: the descriptor is cleared and made from itself
        // with a count of 0.
        if (items.empty()) {
            emit(OP_SETCLR, {open, 16});
            emit(OP_OPENMK, {open, open, 0});
        } else {
            // The elements go into a static array block indexed 0..count-1; three items give
            // indices 0..2. When the element type is managed, for example Variant for array of
            // const, the block is a managed temp.
            Type *blockType = staticArrayOf(tInteger, 0, static_cast<int64_t>(items.size()) - 1, elem);
            uint32_t base = typeIsManaged(blockType) ? managedTemp(blockType) : allocTemp(blockType->size);
            for (size_t i = 0; i < items.size(); ++i) {
                // Element i sits at base + i * elem->size; with 16-byte elements, the third
                // element is at base + 32.
                Operand dst = memOperand(Operand::Base::Frame, 0, base + static_cast<uint32_t>(i) * elem->size, elem, true);
                // memOperand may hand back a register operand for the slot. When the element type
                // is not register-held, the operand is forced back to frame memory at the same
                // offset, so store writes into the block.
                if (dst.k == Operand::K::Reg && !slotIsRegister(elem)) {
                    dst.k = Operand::K::Mem;
                    dst.base = Operand::Base::Frame;
                    dst.off = base + static_cast<uint32_t>(i) * elem->size;
                }
                if (items[i].type->kind == Kind::Extended && dst.k == Operand::K::Reg) {
                    emit(OP_CONV, {dst.reg, items[i].reg, CV_X2ARG, tExtended->id});
                    continue;
                }
                store(dst, convert(items[i], elem, where), where);
            }
            // The descriptor receives the block's frame address and the item count.
            uint32_t ptr = allocTemp(8);
            emit(OP_FADDR, {ptr, base});
            emit(OP_OPENMK, {open, ptr, static_cast<uint32_t>(items.size())});
        }
        return tempReg(openType, open, false);
    }
    // Without brackets, the argument is any expression. Routine, method and property operands are
    // evaluated first, so their type is the type of the value they give.
    Operand v = expression(nullptr);
    if (v.k == Operand::K::Routine || v.k == Operand::K::Method || v.k == Operand::K::Prop)
        v = toReg(v);
    Type *t = v.type;
    // A value without a type, such as nil, is rejected as not being an array.
    if (!t)
        fail(where, "Array expected");
    // An open array whose elements already match is passed through unchanged.
    if (t->kind == Kind::OpenArray && (p.arrayOfConst || typesEqual(t->base, elem))) {
        return toReg(v);
    }
    // A dynamic array with the same element type is turned into a descriptor by OP_DYN2OPEN from
    // the array register.
    if (t->kind == Kind::DynArray && (typesEqual(t->base, elem))) {
        Operand d = toReg(v);
        uint32_t open = allocTemp(16);
        emit(OP_DYN2OPEN, {open, d.reg});
        return tempReg(openType, open, false);
    }
    // A static array passes its address and its element count, high - low + 1; array[1..5] gives
    // 5.
    if (t->kind == Kind::StaticArray && typesEqual(t->base, elem)) {
        uint32_t ptr = addressOf(v);
        uint32_t open = allocTemp(16);
        emit(OP_OPENMK, {open, ptr, static_cast<uint32_t>(t->high - t->low + 1)});
        return tempReg(openType, open, false);
    }
    fail(where, "Incompatible types: 'array of " + typeDisplayName(elem) + "' and '" + typeDisplayName(t) + "'");
}

void Compiler::Impl::passArgument(const Param &p, Operand arg, uint32_t argBase, const SourcePos &where)
{
    // Each parameter's slot lies at its fixed offset inside the argument block that starts at
    // argBase.
    uint32_t slot = argBase + p.offset;
    // An open-array argument is already a descriptor, and all 16 bytes of it are copied into the
    // slot.
    if (p.openArray) {
        Operand o = toReg(arg);
        emit(OP_MOV16, {slot, o.reg});
        return;
    }
    if (p.byRef) {
        // A const by-reference parameter converts its value first. A constant or register value
        // has no memory address, so it is put in a register and that register's frame address
        // (OP_FADDR) is passed. A memory value passes its own address.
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
        // A var or out argument must be a memory location or a non-temporary register (a variable
        // held in a register); expression results are rejected.
        if (arg.k != Operand::K::Mem && !(arg.k == Operand::K::Reg && !arg.temp))
            fail(where, "Variable required");
        if (!arg.writable && arg.k == Operand::K::Mem)
            fail(where, "Constant object cannot be passed as var parameter");
        // This keeps the same rule argumentMatches scores: equal types, or the same kind and size.
        if (!typesEqual(p.type, arg.type) && !(p.type->kind == arg.type->kind && p.type->size == arg.type->size))
            fail(where, "Types of actual and formal var parameters must be identical");
        if (arg.k == Operand::K::Reg) {
            // A register variable whose address is handed to the callee is reported to
            // noteAddressTaken with the current routine's level before its frame address is taken.
            noteAddressTaken(arg.reg, arg.type, proc->level);
            uint32_t ptr = allocTemp(8);
            emit(OP_FADDR, {ptr, arg.reg});
            emit(OP_MOV8, {slot, ptr});
        } else {
            emit(OP_MOV8, {slot, addressOf(arg)});
        }
        return;
    }
    // A by-value argument is stored into its slot with the parameter's type, which applies the
    // conversion.
    storeInto(slot, p.type, std::move(arg), where);
}

// Compiles a whole call. It allocates the argument block and fills it with self, the static link,
// pre-parsed arguments, written arguments and defaults, in that order. It then emits the call
// selected by kind and returns an operand for the result slot, or a None operand for a procedure.
Operand Compiler::Impl::callSignature(const Signature &sig, int kind, int target, const Operand *self,
                                      std::vector<Operand> *preArgs, const SourcePos &where, bool haveParens)
{
    // The block has at least 8 bytes, so the self or link slot at argBase fits even when the
    // signature's argSize is smaller.
    uint32_t argBase = allocTemp(std::max<uint32_t>(sig.argSize, 8));
    bool managedArgs = false;
    // When any by-value parameter or the result is of a managed type, the whole block is cleared
    // before anything is stored. Managed slots therefore start out empty rather than holding old
    // frame contents.
    for (const Param &p : sig.params)
        if (!p.byRef && !p.openArray && typeIsManaged(p.type))
            managedArgs = true;
    if (sig.result && typeIsManaged(sig.result))
        managedArgs = true;
    if (managedArgs)
        emit(OP_SETCLR, {argBase, sig.argSize});
    // Self goes to the first slot: a class reference moves 8 bytes, an instance self moves 4.
    if (sig.hasSelf && self) {
        if (self->classSelf)
            emit(OP_MOV8, {argBase, self->reg});
        else
            emit(OP_MOV4, {argBase, self->reg});
    }
    // A nested routine gets a static link at argBase, found hops levels up from the caller. For
    // example, a level-2 routine calling its own level-3 child gives 2 - (3 - 1) = 0 hops, and
    // calling a level-2 sibling gives 1.
    if (sig.hasLink) {
        int calleeLevel = prog.procs[static_cast<size_t>(target)].level;
        int hops = proc->level - (calleeLevel - 1);
        emit(OP_LINK, {argBase, static_cast<uint32_t>(hops)});
    }
    size_t i = 0;
    // preArgs fill the first parameters before any written ones and count toward the same limit.
    if (preArgs) {
        for (Operand &a : *preArgs) {
            if (i >= sig.params.size())
                fail(where, "Too many actual parameters");
            passArgument(sig.params[i], a, argBase, where);
            ++i;
        }
    }
    // Without parentheses, only preArgs and default values supply parameters.
    if (haveParens) {
        expect(Tok::LParen);
        if (tok.kind != Tok::RParen) {
            for (;;) {
                if (i >= sig.params.size())
                    failHere("Too many actual parameters");
                const Param &p = sig.params[i];
                SourcePos at = tok.where;
                // Each written argument is parsed with its parameter in view: open arrays through
                // openArrayArgument, and all others with the parameter's type as the expected
                // type.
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
    // Trailing parameters the call leaves out take their declared default values.
    for (; i < sig.params.size(); ++i) {
        const Param &p = sig.params[i];
        // A trailing parameter without a default makes the call fail.
        if (!p.defaultValue)
            fail(where, "Not enough actual parameters");
        Operand d;
        // A nil default is passed as a Nil operand so it converts like a written nil; any other
        // default is passed as a constant of its own type.
        d.k = p.defaultValue->type && p.defaultValue->type->kind == Kind::Nil ? Operand::K::Nil : Operand::K::Const;
        d.type = p.defaultValue->type;
        d.cv = *p.defaultValue;
        passArgument(p, d, argBase, where);
    }
    // callRoutine uses kind 0 for script routines and 1 for host routines and methods. Kinds 2 and
    // above also pass the signature's shape id.
    switch (kind) {
    case 0: emit(OP_CALL, {static_cast<uint32_t>(target), argBase}); break;
    case 1: emit(OP_CALLX, {static_cast<uint32_t>(target), argBase}); break;
    case 2: emit(OP_CALLV, {static_cast<uint32_t>(target), argBase, shapeId(sig)}); break;
    default: emit(OP_CALLM, {static_cast<uint32_t>(target), argBase, shapeId(sig)}); break;
    }
    Operand r;
    if (!sig.result) {
        r.k = Operand::K::None;
        return r;
    }
    Type *rt = sig.result;
    uint32_t at = argBase + sig.resultOffset;
    // A managed result is moved out of the block by OP_TAKE into a managed temp of its own, and
    // that temp is the operand returned.
    if (typeIsManaged(rt)) {
        uint32_t t = managedTemp(rt);
        emit(OP_TAKE, {t, at, rt->id});
        r.k = Operand::K::Reg;
        r.type = rt;
        r.reg = t;
        r.temp = true;
        return r;
    }
    // A register-held result is used where it lies, in the block's result slot. Any other result
    // becomes a read-only frame memory operand at argBase + resultOffset.
    if (slotIsRegister(rt)) {
        r.k = Operand::K::Reg;
        r.type = rt;
        r.reg = at;
        r.temp = true;
        return r;
    }
    return memOperand(Operand::Base::Frame, 0, at, rt, false);
}

// Parses the arguments as written against one declaration of an overloaded routine,
// then rewinds: the score says how close the match is (0 exact), -1 when it does not fit.
int Compiler::Impl::trialScore(const Signature &sig, bool haveParens)
{
    // Every token read during the trial is recorded so rewindTrial can put it back. The outer
    // recording pointer is saved and restored, so a trial nested inside an argument keeps its own
    // list.
    std::vector<Token> recorded;
    std::vector<Token> *savedRec = recording;
    recording = &recorded;
    // The mark saves the code position, the temp and frame tops, the finalize list size and the
    // managed temps. Everything the trial emits or allocates is undone afterwards.
    TrialMark mark = trialMark();
    bool savedSuppress = suppressErrors;
    // Errors are suppressed and any outer trial error is set aside. A compile error then ends the
    // trial through CompileAbort instead of reaching the script's author.
    suppressErrors = true;
    std::optional<CompilerMessage> outerError = std::exchange(trialError, std::nullopt);
    bool aborted = false;
    int score = 0;
    bool ok = true;
    try {
        size_t n = 0;
        if (haveParens) {
            expect(Tok::LParen);
            if (tok.kind != Tok::RParen) {
                for (;;) {
                    // More arguments than parameters makes the trial fail without parsing the
                    // rest; the tokens read so far are rewound all the same.
                    if (n >= sig.params.size()) {
                        ok = false;
                        break;
                    }
                    const Param &p = sig.params[n];
                    if (p.openArray) {
                        openArrayArgument(p, tok.where);
                    } else {
                        Operand a = expression(p.type);
                        // Comparisons become booleans, and property, routine, method,
                        // string-character and variant-element operands are read. argumentMatches
                        // therefore sees the type of the value, not of the access.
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
        // The number of arguments must lie between the required count and the parameter count.
        if (n < sig.requiredCount() || n > sig.params.size())
            ok = false;
        // Each parameter left to its default adds 1. Two arguments score 1 more against (A, B, C =
        // 0) than against (A, B).
        score += static_cast<int>(sig.params.size() - std::min(n, sig.params.size()));   // exact arity first
    } catch (const CompileAbort &) {
        ok = false;
        aborted = true;
    }
    // The trial's own error is kept in lastTrialError only when the trial aborted, so callRoutine
    // can collect one entry per candidate. The outer trial's error is restored.
    std::optional<CompilerMessage> ownError = std::exchange(trialError, outerError);
    lastTrialError = aborted ? ownError : std::nullopt;
    suppressErrors = savedSuppress;
    recording = savedRec;
    rewindTrial(mark, recorded);
    // A score of -1 means this declaration cannot take the arguments.
    return ok ? score : -1;
}

// When every candidate failed with the same message at the same position, that message is reported
// as it stands. For instance, an unknown identifier inside an argument fails each trial alike and
// is reported as itself. Otherwise the general overload error is raised at the call.
void Compiler::Impl::noOverload(const SourcePos &where, const std::string &name, const std::vector<std::optional<CompilerMessage>> &errors)
{
    // A candidate rejected by a plain mismatch leaves no error, which makes alike false.
    const bool alike = !errors.empty() && std::all_of(errors.begin(), errors.end(), [&](const std::optional<CompilerMessage> &e) {
        return e && e->text == errors.front()->text && e->where.pos == errors.front()->where.pos;
    });
    if (alike)
        fail(errors.front()->where, errors.front()->text);
    fail(where, "There is no overloaded version of '" + name + "' that can be called with these arguments");
}

Compiler::Impl::TrialMark Compiler::Impl::trialMark() const
{
    // Snapshot of everything a trial can change outside the token stream, restored by rewindTrial.
    return {pc(), proc->tempTop, proc->frameTop, proc->maxFrame, proc->finalize().size(), proc->managedTemps};
}

void Compiler::Impl::unreadTokens(const std::vector<Token> &read)
{
    // The current token is pushed first and the recorded tokens after it, last to second. Popping
    // from the back of pushedBack then returns read[1], read[2] and so on, and finally the token
    // that was current. read[0] becomes the current token again.
    if (read.empty())
        return;
    pushedBack.push_back(tok);
    for (size_t k = read.size(); k-- > 1;)
        pushedBack.push_back(read[k]);
    tok = read[0];
}

void Compiler::Impl::rewindTrial(const TrialMark &mark, const std::vector<Token> &recorded)
{
    unreadTokens(recorded);
    // Code emitted by the trial is cut off. lastOp is reset because the instruction it referred to
    // may no longer exist.
    prog.code.resize(mark.code);
    lastOp = -1;
    proc->tempTop = mark.tempTop;
    proc->frameTop = mark.frameTop;
    proc->maxFrame = mark.maxFrame;
    proc->finalize().resize(mark.finalize);
    proc->managedTemps = mark.managedTemps;
}

Operand Compiler::Impl::callRoutine(Operand routine, Type *expected, const SourcePos &where, bool asStatement)
{
    (void)asStatement;
    // Whether the call has an argument list is decided by the current token alone.
    bool haveParens = tok.kind == Tok::LParen;
    if (routine.k == Operand::K::Routine) {
        Symbol *s = routine.sym;
        if (s->k == Symbol::K::Proc) {
            // With no argument list and a procedure pointer expected, the routine operand is
            // returned uncalled.
            if (!haveParens && expected && expected->kind == Kind::ProcPtr)
                return routine;   // a routine as a value; the assignment makes it a pointer
            const ProcInfo &pi = prog.procs[static_cast<size_t>(s->proc)];
            // A script routine has a single signature, so no overload resolution is needed.
            return callSignature(*pi.sig, 0, s->proc, nullptr, nullptr, where, haveParens);
        }
        // host routine, maybe overloaded
        std::vector<HostFuncDecl *> &cands = s->hostDecls;
        // A host routine with a single declaration is taken without a trial.
        HostFuncDecl *chosen = cands.front();
        if (cands.size() > 1)
            chosen = nullptr;
        if (!chosen) {
            // Try each declaration on the arguments as written; the closest match wins.
            int bestScore = 1 << 30;
            std::vector<std::optional<CompilerMessage>> errors;
            for (HostFuncDecl *h : cands) {
                int score = trialScore(*h->sig, haveParens);
                // errors runs parallel to cands so noOverload can compare the failures of all
                // candidates.
                errors.push_back(lastTrialError);
                if (score >= 0 && score < bestScore) {
                    bestScore = score;
                    chosen = h;
                }
            }
            if (!chosen)
                noOverload(where, s->name, errors);
        }
        // externalFor gives the target index used with call kind 1.
        return callSignature(*chosen->sig, 1, externalFor(chosen), nullptr, nullptr, where, haveParens);
    }
    // ClassName on a class reference is compiled inline as OP_CLSNAME, with an optional empty
    // "()".
    if (routine.k == Operand::K::Method && routine.classSelf && routine.methodName == "CLASSNAME") {
        // the name of the class a class reference holds
        if (haveParens) {
            expect(Tok::LParen);
            expect(Tok::RParen);
        }
        uint32_t r = managedTemp(tString);
        emit(OP_CLSNAME, {r, routine.selfReg});
        return tempReg(tString, r, false);
    }
    if (routine.k == Operand::K::Method) {
        std::vector<std::pair<ClassDecl *, MethodDecl *>> cands;
        // Candidates are gathered from the named class up through its parents. On equal scores,
        // the declaration found first, in the nearest class, wins.
        for (ClassDecl *c = routine.cls; c; c = c->parent)
            for (auto &m : c->methods)
                if (m->key == routine.methodName) {
                    bool ctor = m->role == MethodDecl::Role::Constructor;
                    // Through a class reference, only constructors and class methods are
                    // candidates.
                    if (routine.classSelf && !ctor && m->role != MethodDecl::Role::ClassMethod)
                        continue;
                    cands.emplace_back(c, m.get());
                }
        if (cands.empty())
            fail(where, "Unknown method '" + routine.methodName + "'");
        // A single candidate is taken without a trial.
        std::pair<ClassDecl *, MethodDecl *> chosen = cands.front();
        if (cands.size() > 1) {
            int bestScore = 1 << 30;
            bool found = false;
            std::vector<std::optional<CompilerMessage>> errors;
            for (auto &cand : cands) {
                int score = trialScore(*cand.second->sig, haveParens);
                errors.push_back(lastTrialError);
                if (score >= 0 && score < bestScore) {
                    bestScore = score;
                    chosen = cand;
                    found = true;
                }
            }
            if (!found)
                noOverload(where, routine.methodName, errors);
        }
        MethodDecl *m = chosen.second;
        int ext = externalForMethod(chosen.first, m);
        // Self is built from the register that holds the object or class reference.
        Operand self;
        self.k = Operand::K::Reg;
        self.reg = routine.selfReg;
        self.classSelf = routine.classSelf;
        Operand r = callSignature(*m->sig, 1, ext, &self, nullptr, where, haveParens);
        // A constructor's result takes the type of the class it was called through, so a
        // constructor inherited from a parent still yields the derived type.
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
        return tempReg(t, reg, true);
    };
    switch (which) {
    case Intrinsic::Exit: {
        // Exit(value) first stores the value in the function's result variable, then leaves.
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
        // The jumps that leave the enclosing blocks, and the jump itself, all go into the
        // innermost loop's break or continue list, to be patched when the loop ends.
        emitLeaveBlocks(loop.blockDepth, finals);
        uint32_t j = emitJump(OP_JMP, {});
        finals.push_back(j);
        for (uint32_t f : finals)
            (which == Intrinsic::Break ? loop.breaks : loop.continues).push_back(f);
        return Operand{};
    }
    case Intrinsic::Write:
    case Intrinsic::WriteLn:
        writeIntrinsic(which == Intrinsic::WriteLn, where);
        return Operand{};
    case Intrinsic::Concat:
        return concatIntrinsic(where);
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
        // A type name directly followed by ")" is taken as a type argument, as in High(TColors) or
        // Length(TArr).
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
        // Static arrays fold to constants: array[1..5] gives Length 5, High 5 and Low 1. For a
        // non-integer index type, such as an enumeration, High and Low keep that type.
        if (t->kind == Kind::StaticArray) {
            int64_t v = which == Intrinsic::Length ? t->high - t->low + 1 : which == Intrinsic::High ? t->high : t->low;
            Type *it = which == Intrinsic::Length ? tInteger : (t->indexType && !t->indexType->isInteger() ? t->indexType : tInteger);
            return constOperand(it, v);
        }
        // An ordinal type or value gives its type's bounds as a constant of that type.
        if (t->isOrdinal() && typeArg && which != Intrinsic::Length)
            return constOperand(t, which == Intrinsic::High ? t->high : t->low);
        if (t->isOrdinal() && which != Intrinsic::Length)
            return constOperand(t, which == Intrinsic::High ? t->high : t->low);
        // Dynamic and open arrays start at 0, strings at 1.
        if (which == Intrinsic::Low && (t->kind == Kind::DynArray || t->kind == Kind::OpenArray))
            return constOperand(tInteger, 0);
        if (which == Intrinsic::Low && t->isString())
            return constOperand(tInteger, 1);
        // A constant string's length is its count of UTF-16 units; a constant character has length
        // 1.
        if (a.k == Operand::K::Const && t->isString())
            return constOperand(tInteger, static_cast<int64_t>(a.cv.w.size()));
        if (a.k == Operand::K::Const && t->isChar())
            return constOperand(tInteger, 1);
        Operand v = toReg(a);
        uint32_t reg = allocTemp(8);
        // Otherwise the length is computed at run time with the operation for the argument's kind;
        // any other kind is an error.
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
        // High of a dynamic or open array is its length minus 1, so 4 elements give 3. For strings
        // and PChar, High stays equal to the length.
        if (which == Intrinsic::High && !t->isString() && t->kind != Kind::PChar) {
            uint32_t h = allocTemp(8);
            emit(OP_ADDK_I, {h, reg, static_cast<uint32_t>(-1)});
            reg = h;
        }
        return result(tInteger, reg);
    }
    case Intrinsic::SetLength: {
        // SetLength needs a variable: memory or a non-temporary register.
        Operand v = expression(nullptr);
        if (v.k != Operand::K::Mem && !(v.k == Operand::K::Reg && !v.temp))
            fail(where, "Variable required");
        expect(Tok::Comma);
        Operand n = toReg(convert(expression(tInteger), tInteger, where));
        if (tok.kind == Tok::Comma && v.type->kind == Kind::DynArray) {
            // SetLength(a, n1, n2, ...): every level of an array of arrays at once; the
            // lengths go to consecutive registers
            std::vector<Operand> lengths{n};
            while (accept(Tok::Comma))
                lengths.push_back(toReg(convert(expression(tInteger), tInteger, where)));
            expect(Tok::RParen);
            const Type *level = v.type;
            // Each length needs one dynamic-array level. SetLength(a, 2, 3) on an array of array
            // of Integer passes; three lengths on it fail.
            for (size_t k = 0; k < lengths.size(); ++k, level = level->base)
                if (!level || level->kind != Kind::DynArray)
                    fail(where, "SetLength has more lengths than the array has dimensions");
            // The lengths are laid out 8 bytes apart, and OP_MOV4 writes 4 bytes of each.
            uint32_t block = allocTemp(static_cast<uint32_t>(8 * lengths.size()));
            for (size_t k = 0; k < lengths.size(); ++k)
                emit(OP_MOV4, {block + static_cast<uint32_t>(8 * k), lengths[k].reg});
            uint32_t p = addressOf(v);
            emit(OP_DYNSETLENN, {p, block, static_cast<uint32_t>(lengths.size()), v.type->id});
            return Operand{};
        }
        expect(Tok::RParen);
        uint32_t p = addressOf(v);
        // For strings, the last operand is the character size: 2 for wide strings, 1 otherwise.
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
        // Inc and Dec also accept properties, because the value is read, changed and written back
        // through store.
        if (v.k != Operand::K::Mem && !(v.k == Operand::K::Reg && !v.temp) && v.k != Operand::K::Prop)
            fail(where, "Variable required");
        if (!v.type->isOrdinal())
            fail(where, "Ordinal type required");
        Operand step = constOperand(tInteger, 1);
        if (accept(Tok::Comma))
            step = expression(tInteger);
        expect(Tok::RParen);
        Type *t = v.type;
        // Types of the 64-bit register class use Int64 arithmetic; all others use 32-bit Integer
        // arithmetic.
        bool wide = t->regClass() == RegClass::I64;
        Operand cur = toReg(v);
        Operand sum;
        Type *calc = wide ? tInt64 : tInteger;
        Operand curAs = cur;
        curAs.type = calc;
        // a constant step is an immediate when it fits 32 bits (a 32-bit variable wraps
        // the same with the step's low half); a wider one is added from a register
        const int64_t k = which == Intrinsic::Inc ? step.cv.i : static_cast<int64_t>(0 - static_cast<uint64_t>(step.cv.i));
        // Inc(x, 5) on an Integer becomes OP_ADDK_I with 5, and Dec(i, 3) on an Int64 becomes
        // OP_ADDK_L with -3. A constant 64-bit step outside the 32-bit range, or any variable
        // step, is added from a register instead.
        if (step.k == Operand::K::Const && (!wide || (k >= INT32_MIN && k <= INT32_MAX))) {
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
        // Ord of a one-character string constant folds to that character's code, and Ord of a
        // constant ordinal folds to its value.
        if (a.k == Operand::K::Const && a.type && a.type->isString() && a.cv.w.size() == 1)
            return constOperand(tInteger, a.cv.w[0]);
        if (a.k == Operand::K::Const && a.type && a.type->isOrdinal())
            return constOperand(a.type->regClass() == RegClass::I64 ? tInt64 : tInteger, a.cv.i);
        Operand v = toReg(a);
        if (!v.type->isOrdinal())
            fail(where, "Ordinal type required");
        // A value that is not constant needs no instruction: the same register is reinterpreted as
        // Integer or Int64.
        Operand o = v;
        o.type = v.type->regClass() == RegClass::I64 ? tInt64 : tInteger;
        o.relocPc = -1;
        return o;
    }
    case Intrinsic::Chr: {
        Operand a = expression(tInteger);
        expect(Tok::RParen);
        // Chr keeps the low 8 bits: Chr(321) gives character 65.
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
        // A constant folds to its value plus or minus 1 in the same type.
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
        // A routine name denotes a routine, so the result is the constant True.
        if (a.k == Operand::K::Routine)
            return constOperand(tBoolean, 1);
        Operand v = toReg(a);
        RegClass rc = v.type->regClass();
        Operand o;
        o.k = Operand::K::Cmp;
        o.type = tBoolean;
        o.cmpOp = Tok::Ne;
        // Obj-class values are compared with an immediate 0 as 32-bit; every other class is
        // compared with a 0 held in a 64-bit register.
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
            // a type name, not a value cast such as Double(1.5)
            if (ts && (ts->k == Symbol::K::TypeName || ts->k == Symbol::K::Class) && peekToken().kind != Tok::LParen) {
                t = ts->type;
                nextToken();
            }
        }
        if (!t) {
            // Otherwise the expression is compiled only to learn its type, and the code it emitted
            // is cut back.
            uint32_t mark = pc();
            Operand a = expression(nullptr);
            prog.code.resize(mark);
            lastOp = -1;
            t = a.type;
        }
        expect(Tok::RParen);
        if (!t)
            fail(where, "Invalid argument for SizeOf");
        // A class type counts 8 bytes; every other type counts its own size.
        return constOperand(tInteger, t->kind == Kind::Class ? 8 : t->size);
    }
    case Intrinsic::Copy: {
        Operand a = expression(nullptr);
        if (a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::Prop || a.k == Operand::K::StrChar)
            a = toReg(a);
        // Copy(a) of a dynamic array: all of it, as a new array
        bool whole = a.type && a.type->kind == Kind::DynArray && tok.kind == Tok::RParen;
        if (!whole)
            expect(Tok::Comma);
        Operand i = whole ? toReg(constOperand(tInteger, 0)) : toReg(convert(expression(tInteger), tInteger, where));
        Operand n;
        if (!whole && accept(Tok::Comma))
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
        // Strings are copied in wide form when the source is wide or a WideChar, and as an ANSI
        // string otherwise.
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
        // Both operands are searched in wide form when either one is wide.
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
        // The inserted text is converted to the target variable's string type.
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
        // A set held in a register changes in place; a set in memory is loaded, changed and stored
        // back.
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
        // An integer argument needs no rounding and is only widened to Int64.
        if (a.type && a.type->isInteger()) {
            return convert(a, tInt64, where);
        }
        // an Extended is cut or rounded from its 80 bits, other floats as Doubles
        Type *from = a.type && a.type->kind == Kind::Currency ? tCurrency : a.type && a.type->kind == Kind::Extended ? tExtended : tDouble;
        Operand v = toReg(convert(a, from, where));
        if (from == tCurrency) {
            uint32_t f = allocTemp(8);
            emit(OP_C2F, {f, v.reg});
            v.reg = f;
        }
        uint32_t reg = allocTemp(8);
        emit(OP_CONV, {reg, v.reg, which == Intrinsic::Trunc ? CV_TRUNC : CV_ROUND, from == tExtended ? tExtended->id : tDouble->id});
        return result(tInt64, reg);
    }
    case Intrinsic::Abs:
    case Intrinsic::Sqr:
    case Intrinsic::Sqrt: {
        Operand a = expression(nullptr);
        expect(Tok::RParen);
        if (a.k == Operand::K::Cmp)
            a = materializeBool(a);
        // a function named without parentheses is called, a property read
        if (a.k == Operand::K::Prop || a.k == Operand::K::Routine || a.k == Operand::K::Method || a.k == Operand::K::StrChar || a.k == Operand::K::VarElem)
            a = toReg(a);
        if (!a.type || (!a.type->isInteger() && !a.type->isFloat() && a.type->kind != Kind::Currency && a.type->kind != Kind::Variant))
            fail(where, "Number expected");
        if (which == Intrinsic::Sqrt) {
            // the square root of a Single is a Single's, of a Double a Double's, of anything
            // else (and of a constant, taken when compiling: NaN below zero) an Extended's
            if (a.k == Operand::K::Const && a.type->kind != Kind::Variant) {
                // A constant is folded when compiling. A Currency value is its stored integer
                // divided by 10000, and an integer 16 gives 4 as an Extended.
                const long double v = a.type->isFloat() ? a.cv.d : a.type->kind == Kind::Currency ? a.cv.i / 10000.0L : static_cast<long double>(a.cv.i);
                return constFloat(std::sqrt(v), tExtended);
            }
            const Kind kind = a.type->kind;
            Type *t = kind == Kind::Single ? tSingle : kind == Kind::Double ? tDouble : tExtended;
            Operand v = toReg(convert(a, t, where));
            uint32_t reg = allocTemp(t == tExtended ? 16 : 8);
            emit(t == tExtended ? OP_SQRT_X : kind == Kind::Single ? OP_SQRT_S : OP_SQRT_F, {reg, v.reg});
            return tempReg(t, reg, true);
        }
        // Constants fold, except the Sqr of a float whose square foldsPastRange rejects; that one
        // is computed at run time instead.
        if (a.k == Operand::K::Const &&
            !(a.type->isFloat() && which == Intrinsic::Sqr && foldsPastRange(a.cv.d * a.cv.d, a.type, a.cv.d))) {
            if (a.type->isFloat())
                return constFloat(which == Intrinsic::Abs ? std::fabs(a.cv.d) : a.cv.d * a.cv.d, a.type);
            int64_t v = a.cv.i;
            return constOperand(a.type->regClass() == RegClass::I64 ? tInt64 : tInteger, which == Intrinsic::Abs ? (v < 0 ? -v : v) : v * v);
        }
        // A Variant is worked on as an Extended.
        if (a.type->kind == Kind::Variant)
            a = convert(a, tExtended, where);
        Operand v = toReg(a);
        RegClass rc = v.type->regClass();
        // The result type follows the operand's register class, with Single kept apart from
        // Double.
        Type *t = rc == RegClass::I32 ? tInteger : rc == RegClass::I64 ? tInt64 : rc == RegClass::Cur ? tCurrency
                : rc == RegClass::F80 ? tExtended : v.type->kind == Kind::Single ? tSingle : tDouble;
        const bool ext = rc == RegClass::F80;
        uint32_t reg = allocTemp(ext ? 16 : 8);
        if (which == Intrinsic::Sqr) {
            emit(rc == RegClass::I32 ? OP_MUL_I : rc == RegClass::I64 ? OP_MUL_L : rc == RegClass::Cur ? OP_MUL_C : ext ? OP_MUL_X
                 : t == tSingle ? OP_MUL_S : OP_MUL_F, {reg, v.reg, v.reg});
        } else {
            // |x| as max(x, -x) without a branch in the code: neg then pick
            uint32_t n = allocTemp(ext ? 16 : 8);
            // reg first takes x. The jump taken when x < 0 is false skips the copy of -x, so reg
            // ends up holding the absolute value.
            emit(rc == RegClass::I32 ? OP_NEG_I : rc == RegClass::F64 ? OP_NEG_F : ext ? OP_NEG_X : OP_NEG_L, {n, v.reg});
            std::vector<uint32_t> j;
            Operand cmp;
            cmp.k = Operand::K::Cmp;
            cmp.cmpOp = Tok::Lt;
            // Currency is compared as a 64-bit integer.
            cmp.cmpClass = rc == RegClass::Cur ? RegClass::I64 : rc;
            cmp.ra = v.reg;
            cmp.rb = toReg(rc == RegClass::F64 ? constFloat(0, tDouble) : ext ? constFloat(0, tExtended) : constOperand(rc == RegClass::I32 ? tInteger : tInt64, 0)).reg;
            emit(ext ? OP_MOVX : OP_MOV8, {reg, v.reg});
            condJump(cmp, false, j, where);
            emit(ext ? OP_MOVX : OP_MOV8, {reg, n});
            patchHere(j);
        }
        return tempReg(t, reg, false);
    }
    case Intrinsic::Str: {
        // Str(X[:Width[:Decimals]], S): S is what Write would print for X
        Operand v = toReg(expression(nullptr));
        const Type *t = v.type;
        if (!t || !(t->isOrdinal() || t->isFloat() || t->kind == Kind::Currency))
            fail(where, "Number expected");
        // UINT32_MAX marks a width or precision that was not given.
        uint32_t widthReg = UINT32_MAX, precReg = UINT32_MAX;
        writeLayout(t, widthReg, precReg, where);
        expect(Tok::Comma);
        SourcePos at = tok.where;
        Operand dst = expression(nullptr);
        expect(Tok::RParen);
        // The destination must be a writable string variable.
        if (!dst.type || !dst.type->isString() || !dst.writable || (dst.k != Operand::K::Reg && dst.k != Operand::K::Mem))
            fail(at, "Variable of a string type expected");
        uint32_t text = managedTemp(tUnicodeString);
        // The number is formatted exactly as Write would format it (flag 1 starts the text afresh)
        // and then stored in the destination.
        emit(OP_WRFMT, {text, v.reg, t->id, widthReg, precReg, 1u});
        store(dst, tempReg(tUnicodeString, text, false), where);
        return Operand{};
    }
    case Intrinsic::Odd: {
        // The low bit, masked with OP_AND_L and narrowed with OP_L2I, is the boolean result.
        Operand a = toReg(convert(expression(tInt64), tInt64, where));
        expect(Tok::RParen);
        uint32_t one = toReg(constOperand(tInt64, 1)).reg;
        uint32_t reg = allocTemp(8);
        emit(OP_AND_L, {reg, a.reg, one});
        uint32_t b = allocTemp(8);
        emit(OP_L2I, {b, reg});
        return tempReg(tBoolean, b, false);
    }
    default:
        fail(where, "Unsupported built-in routine '" + s->name + "'");
    }
    (void)r;
}

// Write and WriteLn: every argument is turned into text as Pascal writes it (width and
// precision after colons) and handed to the executor's output before the next one is
// evaluated: a function among the arguments that writes itself shows its text after the
// pieces before it, as Pascal prints them.
// ":Width" and ":Decimals" after a value that Write or Str prints.
void Compiler::Impl::writeLayout(const Type *t, uint32_t &widthReg, uint32_t &precReg, const SourcePos &where)
{
    // Without a colon there is no layout, and both registers keep the value they had when passed
    // in.
    if (!accept(Tok::Colon))
        return;
    widthReg = toReg(convert(expression(tInteger), tInteger, where)).reg;
    if (accept(Tok::Colon)) {
        // Only floats and Currency accept a second ":Decimals" part.
        if (!t->isFloat() && t->kind != Kind::Currency)
            fail(where, "Only floating point values take a precision");
        precReg = toReg(convert(expression(tInteger), tInteger, where)).reg;
    }
}

void Compiler::Impl::writeIntrinsic(bool newLine, const SourcePos &where)
{
    // One managed accumulator serves every piece. Each piece starts afresh with flag 1 and is
    // written out at once, so a call inside a later argument prints after the pieces before it.
    uint32_t acc = managedTemp(tUnicodeString);
    uint32_t flags = 1;   // the first piece starts the text afresh
    if (accept(Tok::LParen)) {
        if (tok.kind != Tok::RParen) {
            do {
                Operand v = expression(nullptr);
                v = toReg(v);
                const Type *t = v.type;
                bool writable = t && (t->isOrdinal() || t->isFloat() || t->isString() || t->kind == Kind::Currency
                                      || t->kind == Kind::Variant || t->kind == Kind::PChar);
                if (!writable)
                    fail(where, "Can't write variables of this type");
                uint32_t widthReg = UINT32_MAX, precReg = UINT32_MAX;
                writeLayout(t, widthReg, precReg, where);
                emit(OP_WRFMT, {acc, v.reg, t->id, widthReg, precReg, flags});
                emit(OP_WROUT, {acc, 0u});
            } while (accept(Tok::Comma));
        }
        expect(Tok::RParen);
    }
    if (newLine) {
        // WriteLn formats an empty piece with type id UINT32_MAX, and OP_WROUT is given 1 instead
        // of 0.
        emit(OP_WRFMT, {acc, 0, UINT32_MAX, UINT32_MAX, UINT32_MAX, flags});   // nothing but the line end
        emit(OP_WROUT, {acc, 1u});
    }
}

// Concat(s1, s2, ...): the strings and characters joined, as the + operator joins them.
Operand Compiler::Impl::concatIntrinsic(const SourcePos &where)
{
    expect(Tok::LParen);
    Operand acc = expression(nullptr);
    while (accept(Tok::Comma)) {
        Operand next = expression(nullptr);
        // Arguments are joined left to right with +, so Concat(a, b, c) compiles as (a + b) + c.
        acc = binary(Tok::Plus, acc, next, where);
    }
    expect(Tok::RParen);
    if (!acc.type || !(acc.type->isString() || acc.type->isChar()))
        fail(where, "Concat needs strings");
    // A lone character is turned into a one-character string, wide for a WideChar.
    if (acc.type->isChar())
        acc = convert(acc, acc.type->kind == Kind::WideChar ? tUnicodeString : tString, where);
    return acc;
}

} // namespace pas
