#pragma once
// Private state of the compiler, shared by its declaration, expression and statement
// halves. Not for use outside the engine.

#include "PasCompiler.h"
#include "PasRuntime.h"

#include <optional>

namespace pas {

struct CompileAbort {};   // thrown to leave a construct after its error was recorded

enum class Intrinsic {
    None, Length, SetLength, High, Low, Inc, Dec, Ord, Chr, Succ, Pred, Assigned, SizeOf,
    Exit, Break, Continue, Copy, Pos, Delete, Insert, Include, Exclude, Trunc, Round, Abs,
    Sqr, Sqrt, Odd, WriteStr, StrSetLength, Concat, Write, WriteLn, Str,
};

struct HostFuncDecl {
    std::string name;
    Signature *sig = nullptr;
    std::string declaration;
    int external = -1;
    bool dll = false;
    ExternalRef dllInfo;
};

struct Symbol {
    enum class K { Const, Var, TypeName, Proc, HostFunc, Intrinsic, Class } k = K::Var;
    std::string name;
    Type *type = nullptr;
    ConstValue cv;
    // variables
    enum class Storage { Global, Frame, GlobalIndirect } storage = Storage::Frame;
    uint32_t offset = 0;
    int level = 0;
    bool byRef = false;
    bool readOnly = false;
    bool openArray = false;
    bool arrayOfConst = false;
    bool used = false;
    // routines
    int proc = -1;
    bool forward = false;
    std::vector<HostFuncDecl *> hostDecls;
    Intrinsic intrinsic = Intrinsic::None;
    ClassDecl *cls = nullptr;
};

struct Operand {
    enum class K { None, Const, Reg, Mem, Prop, Cmp, TypeRef, Routine, Method, Nil, StrChar, VarElem };
    K k = K::None;
    Type *type = nullptr;
    ConstValue cv;
    uint32_t reg = 0;
    bool temp = false;
    int relocPc = -1;
    // memory
    enum class Base { Frame, Global, Ptr } base = Base::Frame;
    uint32_t off = 0;
    uint32_t ptrReg = 0;
    bool writable = false;
    // pending property access, method call
    uint32_t selfReg = 0;
    ClassDecl *cls = nullptr;
    const PropertyDecl *prop = nullptr;
    std::vector<Operand> indexArgs;
    bool classSelf = false;          // Self is a class reference (constructor calls)
    // comparison not yet turned into a Boolean
    Tok cmpOp = Tok::Eq;
    RegClass cmpClass = RegClass::I32;
    uint32_t ra = 0, rb = 0;
    bool rbImm = false;
    int32_t imm = 0;
    // variant array element: `reg` is the first of `indexCount` index registers
    uint32_t indexCount = 1;
    bool zeroBased = false;          // a PChar character: index from 0, #0 at the end
    // routine name used before its call
    Symbol *sym = nullptr;
    std::string methodName;

    bool isConst() const { return k == K::Const; }
};

struct LoopCtx {
    std::vector<uint32_t> breaks;
    std::vector<uint32_t> continues;
    size_t blockDepth;
};

struct BlockCtx {
    enum class K { TryExcept, TryFinally, Handler } k;
    uint32_t contSlot = 0;
    std::vector<uint32_t> finallyJumps;   // jumps to the finally body, patched later
};

struct ProcCtx {
    int procIndex = -1;
    int level = 0;
    uint32_t frameTop = 0;        // bytes of parameters and locals
    uint32_t tempTop = 0;
    uint32_t maxFrame = 0;
    Program *prog = nullptr;
    std::vector<ManagedPart> ownFinalize;   // constant expressions outside any routine
    // by index: the routine table grows while nested routines are compiled
    std::vector<ManagedPart> &finalize()
    {
        return procIndex >= 0 ? prog->procs[static_cast<size_t>(procIndex)].finalize : ownFinalize;
    }
    std::map<uint32_t, std::vector<std::pair<uint32_t, bool>>> managedTemps; // type id -> (slot, in use)
    std::vector<uint32_t> exitJumps;
    Symbol *result = nullptr;
    Signature *sig = nullptr;
    std::vector<LoopCtx> loops;
    std::vector<BlockCtx> blocks;
    // slots of small unsigned variables whose address was handed out: a write through it
    // sets only the value's own bytes, so the rest of the slot must start as zero
    std::vector<std::pair<uint32_t, uint32_t>> addressedSlots;
};

struct WithScope {
    Operand base;                 // a record in memory or an object register
    Type *type;
};

struct Compiler::Impl {
    Impl(Compiler &owner, Program &program);

    Compiler &c;
    Program &prog;
    std::unique_ptr<Lexer> lex;
    Token tok;
    std::vector<Token> pushedBack;
    bool suppressErrors = false;   // trial parses of overloaded calls
    std::optional<CompilerMessage> lastTrialError;   // the error the last trial parse stopped at
    int nesting = 0;               // recursion depth of the parser, bounded

    // Deeply nested text would exhaust the machine stack of this recursive parser: it may
    // nest as deep as the thread's stack allows (a fixed bound where its size is unknown).
    // The first levels take far less than the room kept below the floor, so the stack's
    // bounds (on the main thread a read of the process's memory map) are asked for only
    // by deeper text.
    struct NestGuard {
        Impl &impl;
        NestGuard(Impl &i, const SourcePos &where) : impl(i)
        {
            if (++impl.nesting <= 32)
                return;
            const char *floor = nativeStackFloor();
            const char *here = static_cast<const char *>(__builtin_frame_address(0));
            if (impl.nesting > (floor ? 1000000 : 200) || (floor && here < floor)) {
                --impl.nesting;
                impl.fail(where, "Nesting too deep");
            }
        }
        ~NestGuard() { --impl.nesting; }
    };
    int errorCountAtStatement = 0;

    std::deque<Symbol> symbolStore;
    std::deque<HostFuncDecl> hostStore;
    std::vector<std::unordered_map<std::string, Symbol *>> scopes;
    std::vector<WithScope> withs;
    ProcCtx *proc = nullptr;
    std::vector<std::unique_ptr<ProcCtx>> procStack;

    // base types
    Type *tByte, *tShortInt, *tWord, *tSmallInt, *tCardinal, *tInteger, *tInt64, *tSingle,
        *tDouble, *tExtended, *tCurrency, *tBoolean, *tChar, *tWideChar, *tString, *tWideString,
        *tUnicodeString, *tVariant, *tPointer, *tPChar, *tNil, *tTObjectType, *tClassRefAny,
        *tOpenVariant, *tDateTime;
    ClassDecl *clsTObject = nullptr;
    ClassDecl *clsException = nullptr;

    // ---- messages ----
    void error(const SourcePos &where, const std::string &text);
    [[noreturn]] void fail(const SourcePos &where, const std::string &text);
    [[noreturn]] void failHere(const std::string &text) { fail(tok.where, text); }
    void hint(const SourcePos &where, const std::string &text);

    // ---- tokens ----
    void startText(const std::u16string &text, const std::set<std::string> &defines);
    /// Starts on a host declaration's text (each byte one character, no defines).
    void startDeclaration(const std::string &text);
    void nextToken();
    Token peekToken();
    bool accept(Tok k);
    void expect(Tok k);
    std::string expectIdent();

    // ---- symbols ----
    Symbol *newSymbol(Symbol::K k, const std::string &name);
    Symbol *declare(Symbol::K k, const std::string &name, const SourcePos &where);
    Symbol *lookup(const std::string &key) const;
    Symbol *lookupGlobal(const std::string &key) const;
    void declareBuiltins();
    /// The built-in names besides those the compiler itself uses (see DeferDeclarations).
    void declareBuiltinLibrary();
    Type *makeBase(Kind kind, uint32_t size, const std::string &name);
    /// An enumeration; `values` gives explicit ordinals (empty: 0, 1, 2, ...).
    Type *makeEnum(const std::string &name, const std::vector<std::string> &names, bool declareValues,
                   const std::vector<int64_t> &values = {});
    void noteUsedType(const Type *t);

    // ---- types ----
    Type *parseType(const std::string &nameForNew = {});
    /// A type's name; a class the run time only knows (the standard exception classes)
    /// is no type for a declaration, only for `is`, `as` and exception handlers.
    Type *parseTypeName(bool declaration = true);
    Type *arrayOf(Type *elem);
    Type *staticArrayOf(Type *index, int64_t low, int64_t high, Type *elem);
    Type *setOf(Type *elem);
    Type *subrangeType(int64_t low, int64_t high);
    uint32_t addField(Type *t, const std::string &name, const SourcePos &at, Type *ft, uint32_t offset);
    uint32_t parseFieldList(Type *t, uint32_t offset, bool inVariant);
    uint32_t parseVariantPart(Type *t, uint32_t offset);
    void finishRecord(Type *t, uint32_t end);
    void layoutSignature(Signature &sig);
    std::unique_ptr<Signature> parseParams(bool allowDefaults = true);
    bool typesEqual(const Type *a, const Type *b) const;

    // ---- declarations ----
    void parseProgram();
    void parseDeclarations(bool topLevel);
    void finishFrame(ProcInfo &pi, const ProcCtx &ctx);
    void parseConstSection();
    void parseTypeSection();
    void parseTypeDeclarations();
    // pointer types whose target a later declaration of the same type section gives
    struct PendingPointer {
        Type *type;
        std::string key, spelling;
        SourcePos where;
    };
    std::vector<PendingPointer> *pendingPointers = nullptr;
    void parseVarSection(bool topLevel);
    void parseRoutine(bool isFunction);
    void parseRoutineBody(Symbol *sym, Signature *sig, const SourcePos &where);
    ConstValue parseConstExpr(Type *expected = nullptr);
    void parseTypedConst(Symbol *var);
    void initConst(uint32_t offset, Type *t);
    void initVariable(const Operand &dst, Type *type);
    Symbol *declareVariable(const std::string &name, Type *type, const SourcePos &where, bool topLevel);
    uint32_t allocLocal(uint32_t size);
    uint32_t allocGlobal(uint32_t size);
    bool parseHeading(const std::string &text, std::string &name, std::unique_ptr<Signature> &sig,
                      MethodDecl::Role *role, bool delphiOpenArrays, ExternalRef *dll);
    /// parseHeading's full parse of the text, with the compiler's reading state kept.
    bool parseHeadingText(const std::string &text, std::string &name, std::unique_ptr<Signature> &sig,
                          MethodDecl::Role *role, ExternalRef *dll);

    // ---- code ----
    uint32_t pc() const { return static_cast<uint32_t>(prog.code.size()); }
    uint32_t emit(Op op, std::initializer_list<uint32_t> args = {});
    void patch(uint32_t at, uint32_t target) { prog.code[at] = target; }
    void patchHere(const std::vector<uint32_t> &list);
    uint32_t emitJump(Op op, std::initializer_list<uint32_t> args);   // returns the slot to patch
    void markLine(const SourcePos &where);
    uint32_t allocTemp(uint32_t size);
    uint32_t managedTemp(Type *t);
    void releaseTemps(uint32_t mark);
    void releaseStatementTemps();
    uint32_t allocHidden(uint32_t size);
    uint32_t hiddenManaged(Type *t);
    uint32_t k64(int64_t v);
    int lastOp = -1;
    std::map<std::pair<bool, std::u16string>, uint32_t> literalIndex;
    std::vector<Token> *recording = nullptr;
    uint32_t literal(const std::u16string &w, bool wide);
    uint32_t blob(const std::string &bytes);
    int classRefIndex(ClassDecl *cls);
    std::map<std::string, uint32_t> shapeIds;
    /// The number standing for a signature's shape (see signatureShape).
    uint32_t shapeId(const Signature &sig);
    int externalFor(HostFuncDecl *h);
    int externalForMethod(ClassDecl *cls, MethodDecl *m);
    int externalForProperty(ClassDecl *cls, const PropertyDecl *p, bool setter);

    // ---- expressions ----
    Operand expression(Type *expected = nullptr);
    Operand simpleExpression(Type *expected);
    Operand term(Type *expected);
    Operand factor(Type *expected);
    Operand designator(Type *expected);
    Operand identifierOperand(const Token &name, Type *expected);
    Operand selectors(Operand o, Type *expected);
    Operand setConstructor(Type *expected);
    Operand binary(Tok op, Operand a, Operand b, const SourcePos &where);
    Operand unary(Tok op, Operand a, const SourcePos &where);
    Operand compare(Tok op, Operand a, Operand b, const SourcePos &where);
    Operand foldBinary(Tok op, const Operand &a, const Operand &b, const SourcePos &where);
    Operand constOperand(Type *t, int64_t i);
    /// A value the last instruction left in a temporary (`relocatable`: that instruction
    /// may write straight into the variable the value is stored to).
    Operand tempReg(Type *t, uint32_t reg, bool relocatable);
    /// A float constant of type `t` (Extended when none), its value rounded to that type.
    Operand constFloat(long double d, Type *t = nullptr);
    /// Whether `r`, computed while compiling from the finite values `from`, is past the
    /// range of the float type `t`: such a constant is not folded but left to the code,
    /// which raises the overflow when it runs.
    template <class... From> bool foldsPastRange(long double r, Type *t, From... from)
    {
        return std::isinf(constFloat(r, t).cv.d) && (std::isfinite(from) && ...);
    }
    Operand constString(const std::u16string &w);
    Operand toReg(Operand o);
    Operand toRegClass(Operand o, Type *target, const SourcePos &where);
    Operand convert(Operand o, Type *target, const SourcePos &where, bool explicitCast = false);
    bool assignable(const Type *to, const Operand &from) const;
    uint32_t addressOf(const Operand &o);
    /// Notes that the address of the variable in slot `reg` of the routine at `level` is
    /// taken, so that its slot starts as zero (see slotIsRegister).
    void noteAddressTaken(uint32_t reg, const Type *t, int level);
    Operand memOperand(Operand::Base base, uint32_t ptrRegOrZero, uint32_t off, Type *t, bool writable);
    Operand varOperand(Symbol *s);
    void store(const Operand &dst, Operand src, const SourcePos &where);
    void storeInto(uint32_t reg, Type *t, Operand src, const SourcePos &where);
    Operand materializeBool(Operand o);
    void condJump(Operand cond, bool jumpWhen, std::vector<uint32_t> &jumps, const SourcePos &where);
    Operand readProperty(Operand o, const SourcePos &where);
    Operand callRoutine(Operand routine, Type *expected, const SourcePos &where, bool asStatement);
    Operand callSignature(const Signature &sig, int kind, int target, const Operand *self,
                          std::vector<Operand> *preArgs, const SourcePos &where, bool haveParens);
    Operand callIntrinsic(Symbol *s, Type *expected, const SourcePos &where, bool asStatement);
    void writeIntrinsic(bool newLine, const SourcePos &where);
    void writeLayout(const Type *t, uint32_t &widthReg, uint32_t &precReg, const SourcePos &where);
    Operand concatIntrinsic(const SourcePos &where);
    bool appendAssignment(const Operand &lhs, const std::vector<Token> &lhsTokens, const SourcePos &at);
    /// Where a trial parse began: its code, frame and tokens are rewound to it.
    struct TrialMark {
        uint32_t code, tempTop, frameTop, maxFrame;
        size_t finalize;
        std::map<uint32_t, std::vector<std::pair<uint32_t, bool>>> managedTemps;
    };
    TrialMark trialMark() const;
    /// Puts back the tokens `recorded` since the mark (the current one after them) and
    /// drops the code and frame slots of the trial.
    void rewindTrial(const TrialMark &mark, const std::vector<Token> &recorded);
    /// Makes `read` (the tokens read last, oldest first) the next ones again.
    void unreadTokens(const std::vector<Token> &read);
    bool tokensAhead(const std::vector<Token> &expected, Tok following);
    Operand castTo(Type *t, const SourcePos &where);
    Operand dereference(Operand o, const SourcePos &where);
    Operand pcharElement(Operand o, Operand index);
    bool argumentMatches(const Param &p, const Operand &arg, int &score) const;
    int trialScore(const Signature &sig, bool haveParens);
    /// The error a trial parse stopped at (empty when it ran through).
    std::optional<CompilerMessage> trialError;
    /// No overload fits: an error every trial stopped at alike (an unknown identifier among
    /// the arguments) is the one reported, else "no overloaded version".
    [[noreturn]] void noOverload(const SourcePos &where, const std::string &name, const std::vector<std::optional<CompilerMessage>> &errors);
    void passArgument(const Param &p, Operand arg, uint32_t argBase, const SourcePos &where);
    Operand openArrayArgument(const Param &p, const SourcePos &where);
    Type *commonType(Operand &a, Operand &b) const;
    Operand ordinalValue(Operand o);
    Operand memberOf(Operand o, const std::string &key, const std::string &name, const SourcePos &where, Type *expected);
    Operand methodCall(Operand self, ClassDecl *cls, const std::string &key, const SourcePos &where, Type *expected);

    // ---- statements ----
    void statement();
    void compoundStatement();
    void statementList(std::initializer_list<Tok> enders);
    void assignmentOrCall();
    void ifStatement();
    void caseStatement();
    void forStatement();
    void whileStatement();
    void repeatStatement();
    void withStatement();
    void tryStatement();
    void raiseStatement();
    void emitExit(const SourcePos &where);
    void emitLeaveBlocks(size_t downTo, std::vector<uint32_t> &finalJumps);
    void skipToStatementEnd();
};

inline uint32_t align8(uint32_t v)
{
    return (v + 7) & ~7u;
}

inline bool isBlock(const Type *t)
{
    return t->kind == Kind::Record || t->kind == Kind::StaticArray;
}

// The value's own bytes are already its register form.
inline bool naturalIsRegister(const Type *t)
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
// zero-extended, which stays true when a callee writes them through a pointer as long as
// the slot started as zero (finishFrame clears those whose address is taken).
inline bool slotIsRegister(const Type *t)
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

inline bool isIntClass(RegClass r)
{
    return r == RegClass::I32 || r == RegClass::I64;
}

inline int tokIndex(Tok t)
{
    return static_cast<int>(t);
}

} // namespace pas
