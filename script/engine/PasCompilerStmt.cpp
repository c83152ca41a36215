// Statements: assignments and calls, the control structures, with, try and raise.

#include "PasCompilerImpl.h"

namespace pas {

namespace {

// The tokens that may directly follow a statement. Besides ending the statement in front of them,
// they make up the empty statement in statement() and stop error recovery in skipToStatementEnd().
bool endsStatement(Tok k)
{
    return k == Tok::Semi || k == Tok::End || k == Tok::Else || k == Tok::Until || k == Tok::Except
           || k == Tok::Finally || k == Tok::Eof;
}

} // namespace

// Error recovery after a CompileAbort: tokens are skipped up to the end of the broken statement.
// begin, try, case and record each open a level that a later end closes. A terminator only stops
// the skip at level 0, and so does an end with no level open, which is not consumed. For `a begin
// b ; end ; c` the begin raises the level to 1, the inner ';' is passed over, the end brings it
// back to 0 and is stepped over, and the skip stops at the second ';'.
void Compiler::Impl::skipToStatementEnd()
{
    int depth = 0;
    while (tok.kind != Tok::Eof) {
        if (tok.kind == Tok::Begin || tok.kind == Tok::Try || tok.kind == Tok::Case || tok.kind == Tok::Record)
            ++depth;
        else if (tok.kind == Tok::End) {
            if (depth == 0)
                return;
            --depth;
        } else if (depth == 0 && endsStatement(tok.kind)) {
            return;
        }
        nextToken();
    }
}

void Compiler::Impl::statement()
{
    // The line is marked before any code is emitted for the statement.
    markLine(tok.where);
    // Any CompileAbort from inside the statement is caught here. Only that statement is skipped,
    // so the enclosing list goes on and can report further errors.
    try {
        NestGuard guard(*this, tok.where);
        switch (tok.kind) {
        case Tok::Begin: compoundStatement(); break;
        case Tok::If: ifStatement(); break;
        case Tok::Case: caseStatement(); break;
        case Tok::For: forStatement(); break;
        case Tok::While: whileStatement(); break;
        case Tok::Repeat: repeatStatement(); break;
        case Tok::With: withStatement(); break;
        case Tok::Try: tryStatement(); break;
        case Tok::Raise: raiseStatement(); break;
        case Tok::Ident:
        case Tok::Inherited:
        case Tok::LParen:
            assignmentOrCall();
            break;
        case Tok::Goto:
            failHere("'goto' is not supported in scripts");
        default:
            // The terminator is left for the caller, so `begin end` or `;;` compile to nothing.
            if (endsStatement(tok.kind))
                break;   // the empty statement
            failHere(std::string("Statement expected but '") + (tok.kind == Tok::String ? "string constant" : tokenName(tok.kind)) + "' found");
        }
    } catch (const CompileAbort &) {
        skipToStatementEnd();
    }
    // This runs on both the normal and the recovery path, so no statement's temporaries outlive
    // it.
    releaseStatementTemps();
}

// Parses statements separated by ';' until one of `enders` or Eof is reached. The ender itself is
// left for the caller to expect().
void Compiler::Impl::statementList(std::initializer_list<Tok> enders)
{
    for (;;) {
        statement();
        if (accept(Tok::Semi))
            continue;
        bool ended = false;
        for (Tok e : enders)
            if (tok.kind == e)
                ended = true;
        if (ended || tok.kind == Tok::Eof)
            return;
        std::string found = tok.kind == Tok::Ident ? tok.spelling : tokenName(tok.kind);
        error(tok.where, "';' expected but '" + found + "' found");
        // A terminator that is not one of this list's enders is consumed. Otherwise statement()
        // would read it as an empty statement again and the loop would never advance. In `begin x
        // := 1 else y := 2 end` the else is reported and skipped, and `y := 2` is still compiled.
        if (endsStatement(tok.kind) && tok.kind != Tok::Semi)
            nextToken();   // a stray else, until, except, ...: step over it
    }
}

void Compiler::Impl::compoundStatement()
{
    expect(Tok::Begin);
    statementList({Tok::End});
    expect(Tok::End);
}

void Compiler::Impl::assignmentOrCall()
{
    SourcePos where = tok.where;
    Operand lhs;
    // This is filled only on the designator path. A target written with a leading '(' leaves it
    // empty, which turns the append path off.
    std::vector<Token> lhsTokens;   // the target as written, to find it again on the right
    if (tok.kind == Tok::LParen) {
        lhs = factor(nullptr);
    } else {
        std::vector<Token> *outer = recording;
        // The designator's tokens are captured while it is parsed. The outer recording pointer is
        // restored on both the normal and the exception path, so an enclosing trial never keeps a
        // dangling pointer to this local vector.
        recording = &lhsTokens;
        try {
            lhs = designator(nullptr);
        } catch (...) {
            recording = outer;
            throw;
        }
        recording = outer;
        // An enclosing recording also gets these tokens, so that a rewind there can unread the
        // whole statement.
        if (outer)
            outer->insert(outer->end(), lhsTokens.begin(), lhsTokens.end());
    }
    if (tok.kind == Tok::Assign) {
        SourcePos at = tok.where;
        nextToken();
        // Only a property, a string character, a variant element, writable memory or a writable
        // non-temporary register may be assigned. A temporary register holds a computed value.
        bool writable = lhs.k == Operand::K::Prop || lhs.k == Operand::K::StrChar || lhs.k == Operand::K::VarElem
                        || (lhs.k == Operand::K::Mem && lhs.writable) || (lhs.k == Operand::K::Reg && !lhs.temp && lhs.writable);
        if (lhs.k == Operand::K::StrChar && lhs.zeroBased)
            fail(at, "The characters of a PChar cannot be assigned");
        if (lhs.k == Operand::K::StrChar && !lhs.writable)
            writable = false;
        if (!writable)
            fail(at, "Left side cannot be assigned to");
        // The in-place append path is tried first. When it returns false, no token has been
        // consumed and the ordinary expression-and-store path follows.
        if (appendAssignment(lhs, lhsTokens, at))
            return;
        Operand rhs = expression(lhs.type);
        store(lhs, rhs, at);
        return;
    }
    if (lhs.k == Operand::K::Routine || lhs.k == Operand::K::Method) {
        callRoutine(lhs, nullptr, where, true);
        return;
    }
    // A procedure variable named alone as a statement is called with no arguments. Its value is
    // first loaded into a register to serve as the call target.
    if ((lhs.k == Operand::K::Reg || lhs.k == Operand::K::Mem) && lhs.type && lhs.type->kind == Kind::ProcPtr && !lhs.temp) {
        Operand pv = toReg(lhs);
        callSignature(*lhs.type->sig, lhs.type->ofObject ? 3 : 2, static_cast<int>(pv.reg), nullptr, nullptr, where, false);
        return;
    }
    // A designator that already evaluated to a value, such as a function called with arguments, is
    // accepted as a statement and its result is dropped.
    if (lhs.k == Operand::K::None || (lhs.k == Operand::K::Reg && lhs.temp) || (lhs.k == Operand::K::Mem && !lhs.writable))
        return;   // a call whose result is not used
    if (lhs.k == Operand::K::Prop) {
        fail(where, "Statement expected, property found");
    }
    fail(where, "Statement expected");
}

// Whether the next tokens repeat `expected` and then come to `following`; reads nothing.
bool Compiler::Impl::tokensAhead(const std::vector<Token> &expected, Tok following)
{
    // Recording is switched off so that the lookahead tokens, which are unread afterwards, do not
    // enter any trial's record twice.
    std::vector<Token> *outer = recording;
    recording = nullptr;
    std::vector<Token> seen;
    bool same = true;
    for (const Token &e : expected) {
        // Identifiers are matched by name and integers by value. Any other kind only needs the
        // same token kind.
        if (tok.kind != e.kind || (e.kind == Tok::Ident && tok.ident != e.ident) || (e.kind == Tok::Int && tok.intValue != e.intValue)) {
            same = false;
            break;
        }
        seen.push_back(tok);
        nextToken();
    }
    same = same && tok.kind == following;
    unreadTokens(seen);
    recording = outer;
    return same;
}

// `s := s + a + b + ...` with a string target that is a plain variable, field or array
// element: the pieces are evaluated first (a piece naming the target keeps its own
// reference), then appended to the target in place, so that building a text piece by
// piece stays linear. False, with nothing read or written, for any other right side.
bool Compiler::Impl::appendAssignment(const Operand &lhs, const std::vector<Token> &lhsTokens, const SourcePos &at)
{
    Type *t = lhs.type;
    bool regTarget = lhs.k == Operand::K::Reg && !lhs.temp;
    bool memTarget = lhs.k == Operand::K::Mem && lhs.writable;
    // Only a string target held in a named register or in writable memory qualifies, and it must
    // have been parsed from recorded tokens.
    if (!t || !t->isString() || (!regTarget && !memTarget) || lhsTokens.empty())
        return false;
    // a target whose indexes call routines must not be evaluated twice
    for (const Token &k : lhsTokens) {
        if (k.kind == Tok::Ident) {
            Symbol *sym = lookup(k.ident);
            if (sym && (sym->k == Symbol::K::Proc || sym->k == Symbol::K::HostFunc || sym->k == Symbol::K::Intrinsic))
                return false;
        } else if (k.kind != Tok::Dot && k.kind != Tok::LBrack && k.kind != Tok::RBrack && k.kind != Tok::Comma
                   && k.kind != Tok::Int && k.kind != Tok::Caret) {
            return false;
        }
    }
    // The right side must begin with the target itself and then '+'. `s := s + x` qualifies, `s :=
    // x + s` does not.
    if (!tokensAhead(lhsTokens, Tok::Plus))
        return false;

    // from here on a trial: anything but a chain of strings and characters is rewound
    std::vector<Token> recorded;
    std::vector<Token> *outer = recording;
    recording = &recorded;
    // From here on every token read is recorded and errors are suppressed. If the right side is
    // not a pure concatenation, rewindTrial undoes the emitted code and unreads the tokens.
    TrialMark mark = trialMark();
    bool savedSuppress = suppressErrors;
    suppressErrors = true;
    bool wide = t->isWide();
    struct Piece {
        uint32_t reg;
        uint32_t kind;   // 0 string, 1 wide string, 2 character, 3 wide character
    };
    std::vector<Piece> pieces;
    bool ok = true;
    try {
        // The loop runs size()+1 times, skipping the target and the first '+'. For the target
        // `a[1]` that is four tokens plus '+', so five calls.
        for (size_t i = 0; i <= lhsTokens.size(); ++i)
            nextToken();   // the target again and the first '+'
        for (;;) {
            // Each piece is parsed at term level, so '+' is what separates the pieces.
            Operand o = term(t);
            // Values that are not yet in a register (comparisons, properties, routines, characters
            // or variant elements) are loaded before their type is inspected.
            if (o.k == Operand::K::Cmp || o.k == Operand::K::Prop || o.k == Operand::K::Routine || o.k == Operand::K::Method
                || o.k == Operand::K::StrChar || o.k == Operand::K::VarElem)
                o = toReg(o);
            Type *ot = o.type;
            if (ot && ot->isChar()) {
                Type *ct = wide ? tWideChar : tChar;
                // A character piece is widened or narrowed to the target's character width. Its
                // kind index is 2 for a narrow character and 3 for a wide one.
                Operand c = toReg(ot->kind == ct->kind ? o : convert(o, ct, at));
                pieces.push_back({c.reg, wide ? 3u : 2u});
            } else if (ot && ot->isString()) {
                Operand v = toReg(ot->isWide() == wide ? o : convert(o, t, at));
                // A piece still living in a named variable, possibly the target itself as in `s :=
                // s + s`, is first copied into a managed temporary. Appending to the target then
                // cannot change a piece that has not been appended yet.
                if (!v.temp) {
                    uint32_t own = managedTemp(t);
                    emit(OP_SASSIGN, {own, v.reg});
                    v.reg = own;
                }
                pieces.push_back({v.reg, wide ? 1u : 0u});
            } else {
                ok = false;
                break;
            }
            if (tok.kind != Tok::Plus)
                break;
            nextToken();
        }
        // If the chain stops at a comparison, `in`, `is`, '-', `or` or `xor`, the '+' chain was
        // only part of a larger expression. For `s := s + a - b` the whole right side is rewound
        // and compiled normally.
        switch (tok.kind) {
        case Tok::Eq: case Tok::Ne: case Tok::Lt: case Tok::Le: case Tok::Gt: case Tok::Ge:
        case Tok::In: case Tok::Is: case Tok::Minus: case Tok::Or: case Tok::Xor:
            ok = false;
            break;
        default:
            break;
        }
    } catch (const CompileAbort &) {
        ok = false;
    }
    suppressErrors = savedSuppress;
    recording = outer;
    if (!ok) {
        rewindTrial(mark, recorded);
        return false;
    }
    // The accepted tokens are passed on to an enclosing recording, the same as for the target's
    // tokens in assignmentOrCall.
    if (outer)
        outer->insert(outer->end(), recorded.begin(), recorded.end());
    if (regTarget) {
        // The table is indexed by Piece::kind: 0 string, 1 wide string, 2 character, 3 wide
        // character.
        static const Op kAppend[] = {OP_SAPP, OP_WAPP, OP_SAPPC, OP_WAPPC};
        for (const Piece &p : pieces)
            emit(kAppend[p.kind], {lhs.reg, p.reg});
        return true;
    }
    Operand target = lhs;
    if (target.base == Operand::Base::Ptr) {
        // the pieces may have moved the element (SetLength in a called routine): its
        // address is taken again after them
        unreadTokens(lhsTokens);
        target = designator(nullptr);
        if (target.k != Operand::K::Mem || target.type != t)
            fail(at, "Left side cannot be assigned to");
    }
    uint32_t ptr = target.ptrReg, off = target.off;
    // A frame or global target has no pointer register, so its address is taken into a temporary
    // with an offset of 0.
    if (target.base != Operand::Base::Ptr) {
        ptr = allocTemp(8);
        emit(target.base == Operand::Base::Frame ? OP_FADDR : OP_GADDR, {ptr, target.off});
        off = 0;
    }
    for (const Piece &p : pieces)
        emit(OP_SAPPM, {ptr, off, p.reg, p.kind});
    return true;
}

void Compiler::Impl::ifStatement()
{
    SourcePos where = tok.where;
    expect(Tok::If);
    Operand cond = expression(tBoolean);
    expect(Tok::Then);
    std::vector<uint32_t> falseJumps;
    // condJump gathers the jumps taken when the condition is false. They are patched to the else
    // branch, or past the statement when there is no else.
    condJump(cond, false, falseJumps, where);
    // The condition's temporaries are released before the then-branch is compiled.
    releaseStatementTemps();
    statement();
    if (tok.kind == Tok::Else) {
        nextToken();
        // The then-branch ends by jumping over the else-branch.
        uint32_t j = emitJump(OP_JMP, {});
        patchHere(falseJumps);
        statement();
        patchHere({j});
    } else {
        patchHere(falseJumps);
    }
}

void Compiler::Impl::whileStatement()
{
    SourcePos where = tok.where;
    expect(Tok::While);
    // The loop top lies before the condition, so the condition is evaluated again on every pass.
    // lastOp is reset here, as at every jump target in this file.
    uint32_t top = pc();
    lastOp = -1;
    Operand cond = expression(tBoolean);
    expect(Tok::Do);
    std::vector<uint32_t> exitJumps;
    condJump(cond, false, exitJumps, where);
    releaseStatementTemps();
    // A loop context is pushed for break and continue. Its third field records how many blocks
    // were already open, which tells a break how many try blocks it has to leave.
    proc->loops.push_back({{}, {}, proc->blocks.size()});
    statement();
    LoopCtx loop = proc->loops.back();
    proc->loops.pop_back();
    // A continue goes back to the condition at the top. A break goes past the loop.
    for (uint32_t c : loop.continues)
        patch(c, top);
    uint32_t j = emitJump(OP_JMP, {});
    patch(j, top);
    patchHere(exitJumps);
    patchHere(loop.breaks);
}

void Compiler::Impl::repeatStatement()
{
    SourcePos where = tok.where;
    expect(Tok::Repeat);
    uint32_t top = pc();
    lastOp = -1;
    // The body runs before the test, so it always runs at least once.
    proc->loops.push_back({{}, {}, proc->blocks.size()});
    statementList({Tok::Until});
    expect(Tok::Until);
    LoopCtx loop = proc->loops.back();
    proc->loops.pop_back();
    // A continue inside the body goes to the until condition, not to the top.
    patchHere(loop.continues);
    Operand cond = expression(tBoolean);
    std::vector<uint32_t> again;
    // The loop repeats while the until condition is false, so its false jumps go back to the top.
    condJump(cond, false, again, where);
    for (uint32_t a : again)
        patch(a, top);
    patchHere(loop.breaks);
}

void Compiler::Impl::forStatement()
{
    SourcePos where = tok.where;
    expect(Tok::For);
    Token name = tok;
    if (tok.kind != Tok::Ident)
        failHere("Identifier expected");
    nextToken();
    Symbol *s = lookup(name.ident);
    // Only a symbol of kind Var is accepted as the control variable.
    if (!s || s->k != Symbol::K::Var)
        fail(name.where, "For loop control variable must be a simple local variable");
    Operand var = varOperand(s);
    Type *t = var.type;
    if (!t->isOrdinal())
        fail(name.where, "For loop control variable must have an ordinal type");
    expect(Tok::Assign);
    Operand from = expression(t);
    bool up = true;
    if (accept(Tok::Downto))
        up = false;
    else
        expect(Tok::To);
    // Types held in 64-bit registers count in Int64 and use the _L jump forms. All other ordinal
    // types count in Integer.
    bool wide = t->regClass() == RegClass::I64;
    Type *counterType = wide ? tInt64 : tInteger;
    // The hidden limit slot is allocated before the `to` expression is parsed.
    uint32_t limit = allocHidden(8);
    Operand to = expression(t);
    expect(Tok::Do);
    // A register variable of these kinds serves as the counter itself. Any other variable gets a
    // hidden counter that is copied into it at the start of each pass.
    bool direct = var.k == Operand::K::Reg && (t->kind == Kind::S32 || t->kind == Kind::S64 || t->kind == Kind::U8 || t->kind == Kind::U16 || t->kind == Kind::Char || t->kind == Kind::WideChar || (t->kind == Kind::Enum));
    uint32_t counter = direct ? var.reg : allocHidden(8);
    // the start value first, then the limit: both are evaluated once, before the loop
    {
        Operand f = convert(from, t, where);
        if (direct) {
            store(var, f, where);
        } else {
            Operand c = toReg(convert(f, counterType, where, true));
            emit(wide ? OP_MOV8 : OP_MOV4, {counter, c.reg});
        }
        Operand l = toReg(convert(convert(to, t, where), counterType, where, true));
        emit(wide ? OP_MOV8 : OP_MOV4, {limit, l.reg});
    }
    releaseStatementTemps();
    std::vector<uint32_t> exitJumps;
    // The test at entry skips the body when the range is empty. For `for i := 5 to 3` the
    // comparison 5 > 3 takes the jump, and the body never runs.
    if (wide)
        exitJumps.push_back(emitJump(up ? OP_JGT_L : OP_JLT_L, {counter, limit}));
    else
        exitJumps.push_back(emitJump(up ? OP_JGT_I : OP_JLT_I, {counter, limit}));
    uint32_t body = pc();
    lastOp = -1;
    // The counter is converted back to the variable's type and stored, so the body always sees the
    // current value.
    if (!direct) {
        Operand c;
        c.k = Operand::K::Reg;
        c.type = counterType;
        c.reg = counter;
        store(var, convert(c, t, where, true), where);
        releaseStatementTemps();
    }
    proc->loops.push_back({{}, {}, proc->blocks.size()});
    statement();
    LoopCtx loop = proc->loops.back();
    proc->loops.pop_back();
    // A continue goes to the closing FORUP/FORDN instruction, whose jump is patched back to the
    // start of the body.
    patchHere(loop.continues);
    uint32_t j;
    if (wide)
        j = emitJump(up ? OP_FORUP_L : OP_FORDN_L, {counter, limit});
    else
        j = emitJump(up ? OP_FORUP_I : OP_FORDN_I, {counter, limit});
    patch(j, body);
    patchHere(exitJumps);
    patchHere(loop.breaks);
}

void Compiler::Impl::caseStatement()
{
    SourcePos where = tok.where;
    expect(Tok::Case);
    Operand sel = expression(nullptr);
    expect(Tok::Of);
    // A comparison is made into a Boolean value, and values that are not yet in a register are
    // loaded, so the selector can be stored once.
    if (sel.k == Operand::K::Cmp)
        sel = materializeBool(sel);
    if (sel.k == Operand::K::Prop || sel.k == Operand::K::Routine || sel.k == Operand::K::Method || sel.k == Operand::K::StrChar || sel.k == Operand::K::VarElem)
        sel = toReg(sel);
    Type *st = sel.type;
    if (!st || (!st->isOrdinal() && !st->isString()))
        fail(where, "Ordinal or string expression expected");
    bool isString = st->isString();
    bool wide = st->regClass() == RegClass::I64;
    Type *strType = isString ? (st->isWide() ? tUnicodeString : tString) : nullptr;
    uint32_t slot;
    // A string selector is copied into a managed hidden slot of String or UnicodeString. An
    // ordinal selector is stored as Integer or Int64. Either way it is evaluated exactly once.
    if (isString) {
        slot = hiddenManaged(strType);
        Operand v = toReg(convert(sel, strType, where));
        emit(OP_SASSIGN, {slot, v.reg});
    } else {
        slot = allocHidden(8);
        Operand v = toReg(convert(sel, wide ? tInt64 : tInteger, where, true));
        emit(wide ? OP_MOV8 : OP_MOV4, {slot, v.reg});
    }
    releaseStatementTemps();
    std::vector<uint32_t> endJumps;
    // Each arm emits tests whose jumps are taken on a match, then a JMP to the next arm. The arm's
    // statement follows, and then a JMP to the end. A selector that matches no arm falls through
    // to the else part, or past the end when there is none.
    while (tok.kind != Tok::Else && tok.kind != Tok::End && tok.kind != Tok::Eof) {
        std::vector<uint32_t> match;
        do {
            SourcePos at = tok.where;
            ConstValue lo = parseConstExpr(isString ? nullptr : st);
            bool range = accept(Tok::DotDot);
            ConstValue hi = range ? parseConstExpr(isString ? nullptr : st) : lo;
            if (isString) {
                // String arms take single constants only, never ranges. A character constant
                // counts as a one-character string.
                if (range || !lo.type || (!lo.type->isString() && !lo.type->isChar()))
                    fail(at, "String constant expected");
                std::u16string text = lo.type->isChar() ? std::u16string(1, static_cast<char16_t>(lo.i)) : lo.w;
                // If the constant comes out as a Char, it is converted to the selector's string
                // type. Otherwise the constant is retyped directly.
                Operand k = toReg(constString(text).type == tChar ? convert(constString(text), strType, at) : [&] {
                    Operand c = constString(text);
                    c.type = strType;
                    c.cv.type = strType;
                    return c;
                }());
                uint32_t r = allocTemp(8);
                emit(st->isWide() ? OP_WCMP : OP_SCMP, {r, slot, k.reg});
                // A string compare result of 0 means the two strings are equal.
                match.push_back(emitJump(OP_JEQ_IK, {r, 0}));
            } else {
                if (!lo.type || !lo.type->isOrdinal())
                    fail(at, "Ordinal constant expected");
                int64_t a = lo.i, b = hi.i;
                // A one-character string constant stands for its character code, so 'A' matches an
                // ordinal selector holding 65.
                if (lo.type->isString() && lo.w.size() == 1)
                    a = lo.w[0];
                if (hi.type && hi.type->isString() && hi.w.size() == 1)
                    b = hi.w[0];
                if (wide) {
                    Operand ka = toReg(constOperand(tInt64, a));
                    if (range) {
                        Operand kb = toReg(constOperand(tInt64, b));
                        // A range is tested as: skip when the selector is below the low bound,
                        // match when it is at most the high bound. For 3..7 and a selector of 9,
                        // neither test jumps, and control moves on to the next label.
                        uint32_t skip = emitJump(OP_JLT_L, {slot, ka.reg});
                        match.push_back(emitJump(OP_JLE_L, {slot, kb.reg}));
                        patchHere({skip});
                    } else {
                        match.push_back(emitJump(OP_JEQ_L, {slot, ka.reg}));
                    }
                } else if (range) {
                    uint32_t skip = emitJump(OP_JLT_IK, {slot, static_cast<uint32_t>(static_cast<int32_t>(a))});
                    match.push_back(emitJump(OP_JLE_IK, {slot, static_cast<uint32_t>(static_cast<int32_t>(b))}));
                    patchHere({skip});
                } else {
                    match.push_back(emitJump(OP_JEQ_IK, {slot, static_cast<uint32_t>(static_cast<int32_t>(a))}));
                }
            }
            releaseStatementTemps();
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        uint32_t next = emitJump(OP_JMP, {});
        patchHere(match);
        statement();
        endJumps.push_back(emitJump(OP_JMP, {}));
        patchHere({next});
        // Without a ';' after an arm, the arm list ends, and else or end must follow.
        if (!accept(Tok::Semi))
            break;
    }
    if (accept(Tok::Else)) {
        statementList({Tok::End});
    }
    expect(Tok::End);
    patchHere(endJumps);
}

void Compiler::Impl::withStatement()
{
    SourcePos where = tok.where;
    expect(Tok::With);
    size_t pushed = 0;
    do {
        Operand o = expression(nullptr);
        if (o.k == Operand::K::Routine || o.k == Operand::K::Method || o.k == Operand::K::Prop)
            o = toReg(o);
        if (!o.type || (o.type->kind != Kind::Record && o.type->kind != Kind::Class))
            fail(where, "Record or object expected after 'with'");
        WithScope w;
        w.type = o.type;
        // A class reference is copied into a hidden slot, so the body keeps using the object the
        // expression named at entry.
        if (o.type->kind == Kind::Class) {
            Operand r = toReg(o);
            uint32_t slot = allocHidden(8);
            emit(OP_MOV4, {slot, r.reg});
            w.base.k = Operand::K::Reg;
            w.base.type = o.type;
            w.base.reg = slot;
        } else if (o.k == Operand::K::Reg || (o.k == Operand::K::Mem && o.base != Operand::Base::Ptr)) {
            w.base = o;
            w.base.writable = true;
        } else {
            // A record reached through a pointer has its address taken once and kept in a hidden
            // slot.
            uint32_t p = addressOf(o);
            uint32_t slot = allocHidden(8);
            emit(OP_MOV8, {slot, p});
            w.base.k = Operand::K::Mem;
            w.base.base = Operand::Base::Ptr;
            w.base.ptrReg = slot;
            w.base.off = 0;
            w.base.type = o.type;
            w.base.writable = o.writable || o.k == Operand::K::Mem;
        }
        // One scope is pushed per expression. `pushed` counts them so that exactly those are
        // removed afterwards, including when the body aborts.
        withs.push_back(w);
        ++pushed;
    } while (accept(Tok::Comma));
    expect(Tok::Do);
    releaseStatementTemps();
    try {
        statement();
    } catch (...) {
        withs.resize(withs.size() - pushed);
        throw;
    }
    withs.resize(withs.size() - pushed);
}

// Emits the code that leaves the open blocks from the innermost outward, stopping at index
// `downTo`. An exception handler is ended with ENDEXC.
void Compiler::Impl::emitLeaveBlocks(size_t downTo, std::vector<uint32_t> &finalJumps)
{
    (void)finalJumps;
    for (size_t i = proc->blocks.size(); i-- > downTo;) {
        BlockCtx &b = proc->blocks[i];
        switch (b.k) {
        case BlockCtx::K::Handler:
            emit(OP_ENDEXC);
            break;
        case BlockCtx::K::TryExcept:
        case BlockCtx::K::TryFinally: {
            // Whether this try ends in except or finally is known only later: the jump
            // goes to the finally body, or straight to the code after it.
            // Run the finally body, which then continues right after this jump.
            emit(OP_ENDTRY);
            // The continue slot is loaded with the address right after the jump. The JMP is kept
            // in finallyJumps, and tryStatement later patches it to the finally body or to the
            // next instruction.
            uint32_t ldi = emit(OP_LDI, {b.contSlot, 0});
            b.finallyJumps.push_back(emitJump(OP_JMP, {}));
            // This patches the LDI's value operand, which was emitted as 0, with the address that
            // follows the JMP.
            prog.code[ldi + 2] = pc();
            lastOp = -1;
            break;
        }
        }
    }
}

void Compiler::Impl::emitExit(const SourcePos &where)
{
    (void)where;
    std::vector<uint32_t> finals;
    // A return leaves every open block of the routine. Its jump is patched later together with the
    // routine's other exit jumps.
    emitLeaveBlocks(0, finals);
    proc->exitJumps.push_back(emitJump(OP_JMP, {}));
}

void Compiler::Impl::tryStatement()
{
    SourcePos where = tok.where;
    expect(Tok::Try);
    uint32_t contSlot = allocHidden(8);
    // The TRY operands are the handler address, which is patched later, a flag (1 for finally, 0
    // for except) and the continue slot.
    uint32_t tryAt = emit(OP_TRY, {0, 0, contSlot});
    // The block is pushed as TryExcept. Jumps out of the body, such as a break or an exit, add
    // their entries to this block's finallyJumps.
    proc->blocks.push_back({BlockCtx::K::TryExcept, contSlot, {}});
    size_t myBlock = proc->blocks.size() - 1;
    statementList({Tok::Except, Tok::Finally});
    if (tok.kind == Tok::Finally) {
        nextToken();
        // Jumps that left the try body are collected so they can be patched to enter the finally
        // body.
        std::vector<uint32_t> pending = proc->blocks[myBlock].finallyJumps;
        proc->blocks.pop_back();
        emit(OP_ENDTRY);
        // Normal completion reaches the finally body with the continue slot set to 0. Each leaving
        // jump has stored its own continuation there instead.
        emit(OP_LDI, {contSlot, 0});
        // The handler address points at the finally body and the flag is set to 1.
        prog.code[tryAt + 1] = pc();
        prog.code[tryAt + 2] = 1;
        patchHere(pending);
        statementList({Tok::End});
        expect(Tok::End);
        emit(OP_ENDFIN, {contSlot});
        return;
    }
    expect(Tok::Except);
    for (uint32_t j : proc->blocks[myBlock].finallyJumps)
        prog.code[j] = j + 1;
    proc->blocks.pop_back();
    emit(OP_ENDTRY);
    std::vector<uint32_t> endJumps;
    // Normal completion of the try body jumps over the whole handler.
    endJumps.push_back(emitJump(OP_JMP, {}));
    prog.code[tryAt + 1] = pc();
    prog.code[tryAt + 2] = 0;
    lastOp = -1;
    // A Handler block marks the region where a bare raise is allowed and where leaving jumps must
    // emit ENDEXC.
    proc->blocks.push_back({BlockCtx::K::Handler, 0, {}});
    if ((tok.kind == Tok::Ident && tok.ident == "ON")) {
        bool hasElse = false;
        while ((tok.kind == Tok::Ident && tok.ident == "ON")) {
            nextToken();
            std::string varName;
            SourcePos at = tok.where;
            if (tok.kind == Tok::Ident && peekToken().kind == Tok::Colon) {
                varName = tok.spelling;
                nextToken();
                nextToken();
            }
            Type *t = parseTypeName(false);
            if (t->kind != Kind::Class)
                fail(at, "Exception class expected");
            noteUsedType(t);
            expect(Tok::Do);
            uint32_t obj = allocTemp(8);
            // Each on-clause loads the current exception object and tests its class. On a
            // mismatch, JF goes on to the next clause.
            emit(OP_EXCOBJ, {obj});
            uint32_t r = allocTemp(8);
            emit(OP_ISCLS, {r, obj, static_cast<uint32_t>(classRefIndex(t->cls))});
            uint32_t next = emitJump(OP_JF, {r});
            // The named exception variable lives in a scope of its own, kept in a hidden frame
            // slot that is loaded from the object before the clause body runs.
            scopes.emplace_back();
            if (!varName.empty()) {
                Symbol *e = declare(Symbol::K::Var, varName, at);
                e->type = t;
                e->storage = Symbol::Storage::Frame;
                e->offset = allocHidden(8);
                e->level = proc->level;
                emit(OP_MOV4, {e->offset, obj});
            }
            releaseStatementTemps();
            try {
                statement();
            } catch (...) {
                scopes.pop_back();
                throw;
            }
            scopes.pop_back();
            // A clause that ran ends the handler and jumps past the remaining clauses.
            emit(OP_ENDEXC);
            endJumps.push_back(emitJump(OP_JMP, {}));
            patchHere({next});
            if (!accept(Tok::Semi))
                break;
        }
        if (accept(Tok::Else)) {
            hasElse = true;
            statementList({Tok::End});
            emit(OP_ENDEXC);
            endJumps.push_back(emitJump(OP_JMP, {}));
        }
        // When no clause matches and there is no else part, the exception is raised again.
        if (!hasElse) {
            proc->blocks.pop_back();
            emit(OP_RERAISE);
            proc->blocks.push_back({BlockCtx::K::Handler, 0, {}});
        }
    } else {
        // A plain except part handles every exception.
        statementList({Tok::End});
        emit(OP_ENDEXC);
    }
    proc->blocks.pop_back();
    expect(Tok::End);
    patchHere(endJumps);
    (void)where;
}

void Compiler::Impl::raiseStatement()
{
    SourcePos where = tok.where;
    expect(Tok::Raise);
    // A bare raise re-raises the current exception. It is accepted only when some block open in
    // this routine is an exception handler.
    if (endsStatement(tok.kind)) {
        bool inHandler = false;
        for (const BlockCtx &b : proc->blocks)
            if (b.k == BlockCtx::K::Handler)
                inHandler = true;
        if (!inHandler)
            fail(where, "'raise' without an exception is only allowed in an exception handler");
        emit(OP_RERAISE);
        return;
    }
    Operand e = expression(nullptr);
    // The exception expression must yield a class instance, which is loaded into a register for
    // RAISE.
    e = toReg(e);
    if (!e.type || e.type->kind != Kind::Class)
        fail(where, "Exception object expected");
    emit(OP_RAISE, {e.reg});
}

} // namespace pas
