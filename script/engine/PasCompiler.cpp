// Declarations: the built-in types and routines, the host's declarations from their
// texts, and the script's const, type, var and routine sections.

#include "PasCompilerImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pas {

// Builds the one-line form "[Kind] (row:col): text". For example, a Warning at row 3, column 7
// with text "x" gives "[Warning] (3:7): x". Any severity other than Error or Warning is printed as
// "Hint".
std::string CompilerMessage::MessageToString() const
{
    const char *kind = severity == Severity::Error ? "Error" : severity == Severity::Warning ? "Warning" : "Hint";
    return std::string("[") + kind + "] (" + std::to_string(where.row) + ":" + std::to_string(where.col) + "): " + text;
}

Compiler::Impl::Impl(Compiler &owner, Program &program)
    : c(owner), prog(program)
{
    // Scope 0 holds the built-ins, the deferred library and the host's declarations. lookup and
    // lookupGlobal run the deferred declarations only when a search reaches this scope.
    // parseProgram later pushes scope 1 for the script's top level.
    scopes.emplace_back();   // the engine's and the host's names
}

Compiler::Compiler(Program &program)
    : d(std::make_unique<Impl>(*this, program))
{
    // declareBuiltins has to run before the deferred library, because declareBuiltinLibrary uses
    // tInteger, clsTObject and the other types created here. The deferred callback runs later,
    // through DeclareDeferred.
    d->declareBuiltins();
    // what only a name the script looks up reaches: read when the first such name is
    DeferDeclarations([](Compiler &c) { c.d->declareBuiltinLibrary(); });
}

Compiler::~Compiler() = default;

void Compiler::DeclareConsoleOutput()
{
    // Pending deferred declarations are made first, so that a Write or WriteLn among them is found
    // by the check below and is not declared a second time.
    DeclareDeferred();
    for (auto [name, which] : {std::pair{"Write", Intrinsic::Write}, std::pair{"WriteLn", Intrinsic::WriteLn}}) {
        auto &scope = d->scopes.front();
        // A name already in the outermost scope, such as one the host declared, is kept. A second
        // call therefore declares nothing.
        if (scope.count(upperName(name)))
            continue;
        Symbol *s = d->declare(Symbol::K::Intrinsic, name, {});
        s->intrinsic = which;
    }
}

bool Compiler::HasErrors() const
{
    // Only errors make the compile fail; hints and warnings do not count.
    return std::any_of(m_messages.begin(), m_messages.end(),
                       [](const CompilerMessage &m) { return m.severity == CompilerMessage::Severity::Error; });
}

// ---- messages ---------------------------------------------------------------------------

void Compiler::Impl::error(const SourcePos &where, const std::string &text)
{
    // While errors are suppressed, only the first one is remembered in trialError, and the message
    // list is left untouched.
    if (suppressErrors) {
        if (!trialError)
            trialError = CompilerMessage{CompilerMessage::Severity::Error, text, where};
        return;
    }
    // One mistake often confuses the next few tokens: a second error at the very same
    // place says nothing new.
    for (const CompilerMessage &m : c.m_messages)
        if (m.severity == CompilerMessage::Severity::Error && m.where.pos == where.pos)
            return;
    // The list stops growing at 200 errors, and later errors are dropped without notice. The
    // duplicate scan above therefore stays bounded.
    if (c.m_messages.size() >= 200)
        return;
    c.m_messages.push_back({CompilerMessage::Severity::Error, text, where});
}

void Compiler::Impl::fail(const SourcePos &where, const std::string &text)
{
    // error may drop the message, because of a duplicate position, the cap or suppression, but the
    // throw happens in every case. CompileAbort is caught by parseDeclarations, which moves on to
    // the next declaration, and by parseProgram and Compile.
    error(where, text);
    throw CompileAbort{};
}

void Compiler::Impl::hint(const SourcePos &where, const std::string &text)
{
    // Unlike errors, hints are neither deduplicated nor capped. They are dropped only while errors
    // are suppressed.
    if (!suppressErrors)
        c.m_messages.push_back({CompilerMessage::Severity::Hint, text, where});
}

// ---- tokens ------------------------------------------------------------------------------

void Compiler::Impl::startText(const std::u16string &text, const std::set<std::string> &defines)
{
    // Each text gets a fresh Lexer carrying the defines. The include reader is passed on so that
    // include directives in the text can be read.
    lex = std::make_unique<Lexer>(text, defines);
    lex->SetIncludeReader(c.m_includeReader);
    // Tokens pushed back during an earlier text must not leak into this one.
    pushedBack.clear();
    // Primes tok with the first token, because every parser routine expects tok to hold the
    // current token.
    nextToken();
}

void Compiler::Impl::startDeclaration(const std::string &text)
{
    // Used for the host's declaration texts: these have no defines and no include reader.
    lex = std::make_unique<Lexer>(Lexer::LexedDeclaration(text));
    pushedBack.clear();
    nextToken();
}

void Compiler::Impl::nextToken()
{
    // The token being left, not the new one, is appended. A recorder therefore collects exactly
    // the tokens the parser has consumed.
    if (recording)
        recording->push_back(tok);
    // Tokens pushed back by peekToken are replayed, last pushed first, before the lexer is read
    // again.
    if (!pushedBack.empty()) {
        tok = pushedBack.back();
        pushedBack.pop_back();
        return;
    }
    tok = lex->next();
}

Token Compiler::Impl::peekToken()
{
    Token save = tok;
    // Recording is suspended during the lookahead. Otherwise the current token would be recorded
    // now and then again when the parser really moves past it.
    std::vector<Token> *savedRecording = recording;
    recording = nullptr;
    nextToken();
    recording = savedRecording;
    Token peeked = tok;
    // The peeked token goes back onto pushedBack, so the next nextToken returns it. Two peeks in a
    // row pop it and push it back again, and both return the same token.
    pushedBack.push_back(peeked);
    tok = save;
    return peeked;
}

bool Compiler::Impl::accept(Tok k)
{
    // Consumes the token only on a match; on a mismatch, tok is left as it was.
    if (tok.kind != k)
        return false;
    nextToken();
    return true;
}

void Compiler::Impl::expect(Tok k)
{
    if (tok.kind != k) {
        // Identifiers are quoted by their spelling and other tokens by their token name. For
        // example, "';' expected but 'foo' found".
        std::string found = tok.kind == Tok::Ident ? "'" + tok.spelling + "'" : std::string("'") + tokenName(tok.kind) + "'";
        // failHere throws, so the token is consumed only when it matches.
        failHere(std::string("'") + tokenName(k) + "' expected but " + found + " found");
    }
    nextToken();
}

std::string Compiler::Impl::expectIdent()
{
    if (tok.kind != Tok::Ident) {
        // A few reserved words double as ordinary names in declarations the host hands us.
        if (tok.kind == Tok::String || tok.kind == Tok::Int || tok.kind == Tok::Eof || tok.ident.empty())
            failHere("Identifier expected");
        // Out, Object, Property, Unit and Label are taken as names when they carry identifier
        // text. Every other reserved word fails here.
        if (tok.kind != Tok::Out && tok.kind != Tok::Object && tok.kind != Tok::Property && tok.kind != Tok::Unit && tok.kind != Tok::Label)
            failHere("Identifier expected but '" + std::string(tokenName(tok.kind)) + "' found");
    }
    // The spelling keeps the case as written. Lookups elsewhere use tok.ident as their key
    // instead.
    std::string name = tok.spelling;
    nextToken();
    return name;
}

// ---- symbols ------------------------------------------------------------------------------

Symbol *Compiler::Impl::newSymbol(Symbol::K k, const std::string &name)
{
    // The new symbol belongs to no scope yet. declare enters it into a scope, and a detached
    // duplicate simply stays outside every scope.
    symbolStore.emplace_back();
    Symbol *s = &symbolStore.back();
    s->k = k;
    s->name = name;
    return s;
}

Symbol *Compiler::Impl::declare(Symbol::K k, const std::string &name, const SourcePos &where)
{
    // Keys are the upper-cased name, so "count" and "Count" clash. Only the innermost scope is
    // checked, so a routine's names may hide outer ones.
    std::string key = upperName(name);
    auto &scope = scopes.back();
    auto it = scope.find(key);
    if (it != scope.end()) {
        // Host declarations may repeat a routine name: those are overloads, kept together.
        if (!(k == Symbol::K::HostFunc && it->second->k == Symbol::K::HostFunc)) {
            error(where, "Duplicate identifier '" + name + "'");
            // The caller gets a symbol it can fill in as usual, but lookups never find it, because
            // it is in no scope.
            return newSymbol(k, name);   // detached: the compile goes on without it
        }
        return it->second;
    }
    Symbol *s = newSymbol(k, name);
    scope[key] = s;
    return s;
}

Symbol *Compiler::Impl::lookup(const std::string &key) const
{
    // Searches the scopes from the innermost outward. A name found in a script or routine scope
    // never triggers the deferred library.
    for (size_t i = scopes.size(); i-- > 0;) {
        // The deferred declarations run only when the search is about to look in scope 0. Names
        // such as LongInt or TRect therefore appear on first need.
        if (i == 0 && !c.m_deferred.empty())
            c.DeclareDeferred();
        auto f = scopes[i].find(key);
        if (f != scopes[i].end())
            return f->second;
    }
    return nullptr;
}

Symbol *Compiler::Impl::lookupGlobal(const std::string &key) const
{
    // Looks only in scope 1 (the script's top level) and scope 0, skipping every routine scope.
    // With fewer than two scopes, it looks in scope 0 alone.
    for (size_t i = std::min<size_t>(scopes.size(), 2); i-- > 0;) {
        if (i == 0 && !c.m_deferred.empty())
            c.DeclareDeferred();
        auto f = scopes[i].find(key);
        if (f != scopes[i].end())
            return f->second;
    }
    return nullptr;
}

void Compiler::Impl::noteUsedType(const Type *t)
{
    // Names are collected only when the host supplied a list, and only for named types.
    if (!c.m_usedClasses || !t || t->name.empty())
        return;
    std::string name = t->name;
    // A name made only of spaces and tabs is skipped.
    if (name.find_first_not_of(" \t") == std::string::npos)
        return;
    // The list is searched case-insensitively, so each type name appears at most once, in the case
    // of its first use.
    for (const std::string &s : *c.m_usedClasses)
        if (upperName(s) == upperName(name))
            return;
    c.m_usedClasses->push_back(name);
}

Type *Compiler::Impl::makeBase(Kind kind, uint32_t size, const std::string &name)
{
    Type *t = prog.newType(kind, size, name);
    // Ordinal kinds get their value range, which later drives subrange and set checks. Strings,
    // Variant, dynamic arrays and PChar are marked managed, so the variables that hold them are
    // listed for finalization.
    switch (kind) {
    case Kind::U8: t->low = 0; t->high = 255; break;
    case Kind::S8: t->low = -128; t->high = 127; break;
    case Kind::U16: t->low = 0; t->high = 65535; break;
    case Kind::S16: t->low = -32768; t->high = 32767; break;
    // The upper bound 4294967295 needs the 64-bit low and high fields.
    case Kind::U32: t->low = 0; t->high = 4294967295LL; break;
    case Kind::S32: t->low = INT32_MIN; t->high = INT32_MAX; break;
    case Kind::S64: t->low = INT64_MIN; t->high = INT64_MAX; break;
    case Kind::Char: t->low = 0; t->high = 255; break;
    case Kind::WideChar: t->low = 0; t->high = 65535; break;
    case Kind::AnsiString: case Kind::WideString: case Kind::UnicodeString: case Kind::Variant:
    case Kind::DynArray: case Kind::PChar:
        t->managed = true;
        break;
    default:
        break;
    }
    // A named base type is declared in the current scope, which is scope 0 while the constructor
    // runs. An unnamed one, such as tNil, is reachable only through its pointer.
    if (!name.empty()) {
        Symbol *s = declare(Symbol::K::TypeName, name, {});
        s->type = t;
    }
    return t;
}

Type *Compiler::Impl::makeEnum(const std::string &name, const std::vector<std::string> &names, bool declareValues,
                               const std::vector<int64_t> &values)
{
    // Without explicit values, each name's ordinal is its position.
    auto valueOf = [&](size_t i) { return values.empty() ? static_cast<int64_t>(i) : values[i]; };
    // An empty name list gives low 0 and high -1, and therefore a size of 1.
    int64_t low = 0, high = static_cast<int64_t>(names.size()) - 1;
    if (!values.empty()) {
        low = *std::min_element(values.begin(), values.end());
        high = *std::max_element(values.begin(), values.end());
    }
    // Loads of 1- and 2-byte enumerations are unsigned: negative ordinals take 4 bytes.
    uint32_t size = low < 0 ? 4 : high <= 255 ? 1 : high <= 65535 ? 2 : 4;
    Type *t = prog.newType(Kind::Enum, size, name);
    t->low = low;
    t->high = high;
    t->enumNames = names;
    t->enumValues = values;
    // Each name becomes a constant of the enumeration, reported at the current token's position. A
    // clash with an existing name is reported as a duplicate.
    if (declareValues)
        for (size_t i = 0; i < names.size(); ++i) {
            Symbol *s = declare(Symbol::K::Const, names[i], tok.where);
            s->type = t;
            s->cv.type = t;
            s->cv.i = valueOf(i);
        }
    return t;
}

void Compiler::Impl::declareBuiltins()
{
    tByte = makeBase(Kind::U8, 1, "Byte");
    tShortInt = makeBase(Kind::S8, 1, "ShortInt");
    tWord = makeBase(Kind::U16, 2, "Word");
    tSmallInt = makeBase(Kind::S16, 2, "SmallInt");
    tCardinal = makeBase(Kind::U32, 4, "Cardinal");
    tInteger = makeBase(Kind::S32, 4, "Integer");
    tInt64 = makeBase(Kind::S64, 8, "Int64");
    tSingle = makeBase(Kind::Single, 4, "Single");
    tDouble = makeBase(Kind::Double, 8, "Double");
    tExtended = makeBase(Kind::Extended, 10, "Extended");   // the 80-bit type, ten bytes in memory
    tCurrency = makeBase(Kind::Currency, 8, "Currency");
    tChar = makeBase(Kind::Char, 1, "Char");
    tWideChar = makeBase(Kind::WideChar, 2, "WideChar");
    tString = makeBase(Kind::AnsiString, 8, "String");
    tWideString = makeBase(Kind::WideString, 8, "WideString");
    tUnicodeString = makeBase(Kind::UnicodeString, 8, "UnicodeString");
    tVariant = makeBase(Kind::Variant, 16, "Variant");
    tPointer = makeBase(Kind::Pointer, 8, "Pointer");
    tPChar = makeBase(Kind::PChar, 8, "PChar");
    tNil = prog.newType(Kind::Nil, 8, "");
    {
        // makeEnum declares False and True as constants with the values 0 and 1 but does not
        // declare the type name. The block below declares Boolean itself.
        tBoolean = makeEnum("Boolean", {"False", "True"}, true);
        tBoolean->isBoolean = true;
        Symbol *s = declare(Symbol::K::TypeName, "Boolean", {});
        s->type = tBoolean;
    }
    // TDateTime, TDate and TTime are separate Type objects whose aliasOf is Double. typesEqual
    // therefore lets them mix with Double and with each other.
    tDateTime = makeBase(Kind::Double, 8, "TDateTime");
    tDateTime->aliasOf = tDouble;
    makeBase(Kind::Double, 8, "TDate")->aliasOf = tDouble;
    makeBase(Kind::Double, 8, "TTime")->aliasOf = tDouble;

    // The type of an array of const parameter: an open array of Variant, 16 bytes wide like every
    // open array slot in layoutSignature.
    tOpenVariant = prog.newType(Kind::OpenArray, 16, "");
    tOpenVariant->base = tVariant;

    // TObject has no parent. Its class type is kept for later checks against TObject.
    clsTObject = c.AddClassN(nullptr, "TObject");
    tTObjectType = clsTObject->type;

    // Each entry becomes an Intrinsic symbol in scope 0. What a call to one of them compiles to is
    // decided where the symbol is used.
    struct { const char *name; Intrinsic which; } intrinsics[] = {
        {"Length", Intrinsic::Length}, {"SetLength", Intrinsic::SetLength}, {"High", Intrinsic::High},
        {"Low", Intrinsic::Low}, {"Inc", Intrinsic::Inc}, {"Dec", Intrinsic::Dec}, {"Ord", Intrinsic::Ord},
        {"Chr", Intrinsic::Chr}, {"Succ", Intrinsic::Succ}, {"Pred", Intrinsic::Pred},
        {"Assigned", Intrinsic::Assigned}, {"SizeOf", Intrinsic::SizeOf}, {"Exit", Intrinsic::Exit},
        {"Break", Intrinsic::Break}, {"Continue", Intrinsic::Continue}, {"Copy", Intrinsic::Copy},
        {"Pos", Intrinsic::Pos}, {"Delete", Intrinsic::Delete}, {"Insert", Intrinsic::Insert},
        {"Include", Intrinsic::Include}, {"Exclude", Intrinsic::Exclude}, {"Trunc", Intrinsic::Trunc},
        {"Round", Intrinsic::Round}, {"Abs", Intrinsic::Abs}, {"Sqr", Intrinsic::Sqr}, {"Sqrt", Intrinsic::Sqrt}, {"Odd", Intrinsic::Odd},
        {"Concat", Intrinsic::Concat}, {"Str", Intrinsic::Str},
    };
    for (const auto &i : intrinsics) {
        Symbol *s = declare(Symbol::K::Intrinsic, i.name, {});
        s->intrinsic = i.which;
    }
}

void Compiler::Impl::declareBuiltinLibrary()
{
    // A name declared here refers to the same Type object as its target. LongInt and Integer are
    // therefore one type, unlike TDateTime, which is a separate type with aliasOf set.
    auto alias = [&](const std::string &name, Type *t) {
        Symbol *s = declare(Symbol::K::TypeName, name, {});
        s->type = t;
    };
    alias("LongInt", tInteger);
    alias("LongWord", tCardinal);
    alias("DWord", tCardinal);
    alias("NativeInt", tInteger);
    alias("LargeInt", tInt64);
    alias("Real", tDouble);
    alias("AnsiChar", tChar);
    alias("AnsiString", tString);
    alias("ShortString", tString);
    alias("OleVariant", tVariant);
    alias("ByteBool", tBoolean);
    alias("WordBool", tBoolean);
    alias("LongBool", tBoolean);
    alias("HWND", tCardinal);
    alias("THandle", tCardinal);
    alias("HResult", tInteger);
    alias("TColor", tInteger);
    alias("TTypeKindCode", tByte);
    // typed pointers to the base types
    for (auto [name, target] : std::initializer_list<std::pair<const char *, Type *>>{
             {"PByte", tByte}, {"PShortInt", tShortInt}, {"PWord", tWord}, {"PSmallInt", tSmallInt},
             {"PCardinal", tCardinal}, {"PLongWord", tCardinal}, {"PInteger", tInteger}, {"PLongInt", tInteger},
             {"PInt64", tInt64}, {"PSingle", tSingle}, {"PDouble", tDouble}, {"PExtended", tExtended},
             {"PCurrency", tCurrency}, {"PBoolean", tBoolean}, {"PAnsiString", tString},
             {"PWideString", tWideString}, {"PUnicodeString", tUnicodeString}, {"PVariant", tVariant},
             {"PPointer", tPointer}}) {
        // Each typed pointer is a new pointer type with the target as its base. typesEqual
        // compares bases, so PInteger and PLongInt are equal types.
        Type *p = prog.newType(Kind::Pointer, 8, name);
        p->base = target;
        alias(name, p);
    }
    // TObject and the exception classes the executor itself raises.
    c.RegisterMethod(clsTObject, "procedure Free;");
    c.RegisterMethod(clsTObject, "function ClassName: string;");
    c.RegisterMethod(clsTObject, "function ClassNameIs(const Name: string): Boolean;");
    // TClass is a class reference whose class is TObject.
    tClassRefAny = prog.newType(Kind::ClassRef, 8, "TClass");
    tClassRefAny->cls = clsTObject;
    alias("TClass", tClassRefAny);
    // Exception derives from TObject. Its constructors and properties are given as declaration
    // texts, like the TObject methods above.
    clsException = c.AddClassN(clsTObject, "Exception");
    c.RegisterMethod(clsException, "constructor Create(const Msg: string);");
    c.RegisterMethod(clsException, "constructor CreateFmt(const Msg: string; const Args: array of const);");
    c.RegisterMethod(clsException, "constructor CreateHelp(const Msg: string; AHelpContext: Integer);");
    c.RegisterMethod(clsException, "constructor CreateFmtHelp(const Msg: string; const Args: array of const; AHelpContext: Integer);");
    // the resource forms: a script has no string resources, so their texts are empty
    c.RegisterMethod(clsException, "constructor CreateRes(Ident: Integer);");
    c.RegisterMethod(clsException, "constructor CreateResFmt(Ident: Integer; const Args: array of const);");
    c.RegisterMethod(clsException, "constructor CreateResHelp(Ident: Integer; AHelpContext: Integer);");
    c.RegisterMethod(clsException, "constructor CreateResStrFmtHelp(Ident: Integer; const Args: array of const; AHelpContext: Integer);");
    c.RegisterProperty(clsException, "Message", "string", Access::ReadWrite);
    c.RegisterProperty(clsException, "HelpContext", "Integer", Access::ReadWrite);
    // The run-time library's exception classes are the run time's: a script catches them
    // (on E: EConvertError do), tests and raises them, but declares nothing of their types.
    auto runtimeClass = [this](ClassDecl *parent, const char *name) {
        ClassDecl *k = c.AddClassN(parent, name);
        // AddClassN may return null, and the flag is set only when a class came back.
        if (k)
            k->runtimeOnly = true;
        return k;
    };
    for (const char *name : {"EAbort", "EConvertError", "EVariantError", "EOutOfMemory", "EInvalidCast", "EAccessViolation",
                             "EInvalidPointer", "EAssertionFailed"})
        runtimeClass(clsException, name);
    // These three are not marked runtimeOnly, so a script may also name them in its declarations.
    for (const char *name : {"EStackOverflow", "EExternal", "EDllError"})
        c.AddClassN(clsException, name);
    // EDivByZero, ERangeError and EIntOverflow derive from EIntError. The EMathError family below
    // is built the same way.
    ClassDecl *intError = runtimeClass(clsException, "EIntError");
    for (const char *name : {"EDivByZero", "ERangeError", "EIntOverflow"})
        runtimeClass(intError, name);
    ClassDecl *mathError = runtimeClass(clsException, "EMathError");
    for (const char *name : {"EInvalidOp", "EZeroDivide", "EOverflow", "EUnderflow"})
        runtimeClass(mathError, name);
    c.AddInterface(nullptr, "IUnknown");
    // IInterface is a second name for the same interface type as IUnknown.
    alias("IInterface", c.FindType("IUnknown"));

    // These texts rely on names declared above in this function, such as LongWord and TObject, so
    // they must come after them.
    c.AddTypeS("TPoint", "record X, Y: Integer; end");
    c.AddTypeS("TRect", "record Left, Top, Right, Bottom: Integer; end");
    c.AddTypeS("TGUID", "record D1: LongWord; D2: Word; D3: Word; D4: array[0..7] of Byte; end");
    c.AddTypeS("TNotifyEvent", "procedure(Sender: TObject) of object");
    c.AddTypeS("TVariantArray", "array of Variant");
    c.AddTypeS("TStringArray", "array of string");
    c.AddTypeS("TIntegerArray", "array of Integer");
    c.AddTypeS("TSysCharSet", "set of Char");

}

// ---- types --------------------------------------------------------------------------------

bool Compiler::Impl::typesEqual(const Type *a, const Type *b) const
{
    // Identity settles equality first. Aliases are followed one step: TDateTime equals Double, and
    // TDate equals TTime through their common aliasOf.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (a->aliasOf == b || b->aliasOf == a || (a->aliasOf && a->aliasOf == b->aliasOf))
        return true;
    // Beyond aliases, types of different kinds are never equal.
    if (a->kind != b->kind)
        return false;
    switch (a->kind) {
    case Kind::DynArray:
    case Kind::OpenArray:
        // Two unnamed `array of Integer` types are equal because only their element types are
        // compared.
        return typesEqual(a->base, b->base);
    case Kind::Set:
        // For example, a set of 0..7 and a set of Boolean are both one byte with ordinal bases, so
        // they count as equal.
        return a->base && b->base && (typesEqual(a->base, b->base) || (a->base->isOrdinal() && b->base->isOrdinal() && a->size == b->size));
    case Kind::Enum:
        // Enumerations, records and static arrays are equal only when they are the same Type
        // object, even if their layouts match.
        return false;
    case Kind::Record:
    case Kind::StaticArray:
        return false;
    case Kind::Class:
    case Kind::Interface:
    case Kind::ClassRef:
        return a->cls == b->cls;
    case Kind::ProcPtr:
        // Procedural types are compared only by whether they are `of object`; their parameters are
        // not compared.
        return a->ofObject == b->ofObject;
    case Kind::Pointer:
        // an untyped pointer goes with every pointer type
        return !a->base || !b->base || typesEqual(a->base, b->base);
    default:
        // Remaining kinds of the same kind are equal. For example, a U8 subrange such as 1..5
        // equals Byte.
        return true;
    }
}

Type *Compiler::Impl::arrayOf(Type *elem)
{
    // Each call makes a new unnamed type; typesEqual matches such types by their element type.
    Type *t = prog.newType(Kind::DynArray, 8);
    t->base = elem;
    t->managed = true;
    return t;
}

Type *Compiler::Impl::staticArrayOf(Type *index, int64_t low, int64_t high, Type *elem)
{
    // A reversed range gives 0 elements instead of a negative count.
    int64_t count = high - low + 1;
    if (count < 0)
        count = 0;
    // The byte size is limited to 2^28 (256 MiB), which also keeps it within the uint32 size
    // below.
    if (count * static_cast<int64_t>(elem->size) > (int64_t(1) << 28))
        failHere("Array too large");
    Type *t = prog.newType(Kind::StaticArray, static_cast<uint32_t>(count * elem->size));
    t->base = elem;
    t->indexType = index;
    t->low = low;
    t->high = high;
    // The managed slots of every element are flattened into one list of offsets. For example,
    // array[1..3] of string, with 8-byte elements, gives parts at 0, 8 and 16.
    if (typeIsManaged(elem)) {
        t->managed = true;
        for (int64_t i = 0; i < count; ++i) {
            uint32_t at = static_cast<uint32_t>(i * elem->size);
            // Records and static arrays contribute their own parts, shifted to the element's
            // offset.
            if (elem->kind == Kind::Record || elem->kind == Kind::StaticArray) {
                for (const ManagedPart &m : elem->managedParts)
                    t->managedParts.push_back({at + m.offset, m.type});
            } else {
                t->managedParts.push_back({at, elem});
            }
            // More than a million managed parts fail, even when the byte size is within bounds.
            if (t->managedParts.size() > 1000000)
                failHere("Array too large");
        }
    }
    return t;
}

Type *Compiler::Impl::setOf(Type *elem)
{
    // The base must be ordinal, with values from 0 through 255.
    if (!elem->isOrdinal() || elem->low < 0 || elem->high > 255)
        failHere("Set base type out of range");
    // The size is high/8+1, rounded to 1, 2, 4, 8 or 32. For example, a set of 0..20 gives 3,
    // which becomes 4; a set of 0..63 gives 8; a set of Char (high 255) gives 32.
    uint32_t bytes = static_cast<uint32_t>(elem->high / 8 + 1);
    if (bytes == 3)
        bytes = 4;
    else if (bytes > 4 && bytes < 8)
        bytes = 8;
    else if (bytes > 8)
        bytes = 32;
    Type *t = prog.newType(Kind::Set, bytes);
    t->base = elem;
    return t;
}

Type *Compiler::Impl::subrangeType(int64_t low, int64_t high)
{
    Kind k = Kind::S64;
    uint32_t size = 8;
    // Picks the first fitting kind in this order, preferring unsigned when low is 0 or more. For
    // example, 0..300 gives U16, -5..5 gives S8, and 0..3000000000 gives U32. Anything wider stays
    // S64.
    if (low >= 0 && high <= 255) { k = Kind::U8; size = 1; }
    else if (low >= -128 && high <= 127) { k = Kind::S8; size = 1; }
    else if (low >= 0 && high <= 65535) { k = Kind::U16; size = 2; }
    else if (low >= -32768 && high <= 32767) { k = Kind::S16; size = 2; }
    else if (low >= INT32_MIN && high <= INT32_MAX) { k = Kind::S32; size = 4; }
    else if (low >= 0 && high <= 4294967295LL) { k = Kind::U32; size = 4; }
    Type *t = prog.newType(k, size);
    t->low = low;
    t->high = high;
    return t;
}

uint32_t Compiler::Impl::addField(Type *t, const std::string &name, const SourcePos &at, Type *ft, uint32_t offset)
{
    std::string key = upperName(name);
    // Every field of the record is checked, variant fields included, since all of them share
    // t->fields.
    for (const Field &f : t->fields)
        if (f.key == key)
            fail(at, "Duplicate identifier '" + name + "'");
    // Alignment follows the field size, capped at 8. Records, static arrays and sets are always
    // 8-aligned, and Extended is 16-aligned.
    uint32_t a = ft->size >= 8 ? 8 : ft->size >= 4 ? 4 : ft->size >= 2 ? 2 : 1;
    if (ft->kind == Kind::Record || ft->kind == Kind::StaticArray || ft->kind == Kind::Set)
        a = 8;
    // an Extended field starts at a multiple of 16, and so does the record's size
    if (ft->kind == Kind::Extended)
        a = 16;
    // Rounds the offset up to the alignment. For example, an Integer at offset 5 is placed at 8
    // and the next offset is 12. An Extended at offset 4 is placed at 16, and the next offset is
    // 26.
    offset = (offset + a - 1) / a * a;
    t->fields.push_back({name, key, ft, offset});
    return offset + ft->size;
}

// Fields up to the closing "end" or ")" of a variant; returns where they end.
uint32_t Compiler::Impl::parseFieldList(Type *t, uint32_t offset, bool inVariant)
{
    // Stops at "end", ")" or the end of the text. A variant part is always the last thing in a
    // list, so its end is returned directly.
    while (tok.kind != Tok::End && tok.kind != Tok::RParen && tok.kind != Tok::Eof) {
        if (tok.kind == Tok::Case)
            return parseVariantPart(t, offset);
        // Names are kept with their positions, so that a duplicate is reported where it is
        // written.
        std::vector<std::pair<std::string, SourcePos>> names;
        do {
            SourcePos at = tok.where;
            names.emplace_back(expectIdent(), at);
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        SourcePos typeAt = tok.where;
        Type *ft = parseType();
        // Variants share their bytes: a reference overlaid by other bytes would be
        // followed by the engine (or released) as if it were still one.
        if (inVariant && ft->guarded())
            fail(typeAt, "Type '" + typeDisplayName(ft) + "' is not allowed in a variant part");
        for (auto &[n, at] : names)
            offset = addField(t, n, at, ft, offset);
        // A list without a closing ';' ends here, and the caller's expect checks what follows.
        if (!accept(Tok::Semi))
            break;
    }
    return offset;
}

// case [Tag:] Ordinal of Label, ...: (fields); ... -- every variant starts where the
// fixed part ends, and the record is as long as its longest variant.
uint32_t Compiler::Impl::parseVariantPart(Type *t, uint32_t offset)
{
    expect(Tok::Case);
    SourcePos tagAt = tok.where;
    Type *tagType;
    // The token after the identifier tells `case Tag: TKind of`, which has a tag field, from `case
    // TKind of`, which does not.
    if (tok.kind == Tok::Ident && peekToken().kind == Tok::Colon) {
        std::string tagName = expectIdent();
        expect(Tok::Colon);
        tagType = parseTypeName();
        // The tag is a real field of the fixed part, placed before the variants.
        offset = addField(t, tagName, tagAt, tagType, offset);
    } else {
        tagType = parseTypeName();
    }
    if (!tagType->isOrdinal())
        fail(tagAt, "Ordinal type expected");
    expect(Tok::Of);
    // All variants start at one place, aligned for any field they may hold.
    offset = align8(offset);
    uint32_t end = offset;
    while (tok.kind != Tok::End && tok.kind != Tok::RParen && tok.kind != Tok::Eof) {
        do {
            SourcePos at = tok.where;
            // Labels are evaluated as constants of the tag type and checked to be ordinal. Their
            // values are not stored or compared with each other.
            ConstValue label = parseConstExpr(tagType);
            if (!label.type || !label.type->isOrdinal())
                fail(at, "Ordinal constant expected");
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        expect(Tok::LParen);
        // Every variant starts at the same aligned offset, and the furthest end wins. For example,
        // a fixed part ending at 12 starts the variants at 16; an Integer variant ends at 20 and a
        // Double variant at 24, so 24 is returned.
        end = std::max(end, parseFieldList(t, offset, true));
        expect(Tok::RParen);
        if (!accept(Tok::Semi))
            break;
    }
    return end;
}

void Compiler::Impl::finishRecord(Type *t, uint32_t end)
{
    // Managed parts of nested records and static arrays are copied with the field's offset added.
    // Other managed fields add one part at their own offset.
    for (const Field &f : t->fields) {
        if (!typeIsManaged(f.type))
            continue;
        t->managed = true;
        if (f.type->kind == Kind::Record || f.type->kind == Kind::StaticArray) {
            for (const ManagedPart &m : f.type->managedParts)
                t->managedParts.push_back({f.offset + m.offset, m.type});
        } else {
            t->managedParts.push_back({f.offset, f.type});
        }
    }
    const bool extendedField = std::any_of(t->fields.begin(), t->fields.end(), [](const Field &f) { return f.type->kind == Kind::Extended; });
    // The size is rounded to 16 when an Extended field exists and to 8 otherwise, with at least 8
    // bytes. For example, end 12 gives 16, end 26 with an Extended gives 32, and an empty record
    // gives 8.
    t->size = extendedField ? (end + 15) & ~15u : align8(std::max<uint32_t>(end, 1));
}

Type *Compiler::Impl::parseTypeName(bool declaration)
{
    SourcePos where = tok.where;
    // The keyword Object is also accepted as a type name.
    if (tok.kind == Tok::Ident || tok.kind == Tok::Object) {
        Symbol *s = lookup(tok.ident);
        // When declaration is set, a runtimeOnly class is reported as unknown, just like a missing
        // name.
        if (!s || (s->k != Symbol::K::TypeName && s->k != Symbol::K::Class)
            || (declaration && s->type && s->type->cls && s->type->cls->runtimeOnly))
            fail(where, "Unknown type '" + tok.spelling + "'");
        nextToken();
        // The length in string[n] is parsed as a constant and discarded, so the type stays the
        // plain String.
        if (s->type && s->type->kind == Kind::AnsiString && tok.kind == Tok::LBrack) {
            // string[n]: short strings are plain strings here
            nextToken();
            parseConstExpr();
            expect(Tok::RBrack);
        }
        return s->type;
    }
    fail(where, "Type expected");
}

Type *Compiler::Impl::parseType(const std::string &nameForNew)
{
    SourcePos where = tok.where;
    NestGuard guard(*this, where);
    // A leading `packed` is accepted and does not change the layout.
    accept(Tok::Packed);
    switch (tok.kind) {
    case Tok::LParen: {
        nextToken();
        std::vector<std::string> names;
        std::vector<int64_t> values;
        bool explicitValues = false;
        int64_t next = 0;
        do {
            names.push_back(expectIdent());
            if (tok.kind == Tok::Eq) {
                SourcePos at = tok.where;
                nextToken();
                ConstValue v = parseConstExpr();
                if (!v.type || !v.type->isInteger())
                    fail(at, "Integer constant expected");
                if (v.i < INT32_MIN || v.i > INT32_MAX)
                    fail(at, "Enumeration value out of range");
                // Values continue from the last explicit one. For example, (A, B = 5, C) gives 0,
                // 5 and 6.
                next = v.i;
                explicitValues = true;
            }
            // For example, (A = 2147483647, B) fails, because B would be 2^31.
            if (next > INT32_MAX)
                fail(where, "Enumeration value out of range");
            values.push_back(next++);
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        // When no value was given, the list is dropped, so the ordinals are the positions and
        // makeEnum keeps enumValues empty.
        if (!explicitValues)
            values.clear();
        return makeEnum(nameForNew, names, true, values);
    }
    case Tok::Array: {
        nextToken();
        if (accept(Tok::LBrack)) {
            std::vector<std::tuple<Type *, int64_t, int64_t>> dims;
            do {
                Type *index = nullptr;
                int64_t low = 0, high = 0;
                Symbol *s = tok.kind == Tok::Ident ? lookup(tok.ident) : nullptr;
                // A type name not followed by '..' is the index type and takes its whole range.
                // Otherwise the bounds are constant expressions.
                if (s && s->k == Symbol::K::TypeName && s->type->isOrdinal() && peekToken().kind != Tok::DotDot) {
                    nextToken();
                    index = s->type;
                    low = index->low;
                    high = index->high;
                } else {
                    ConstValue lo = parseConstExpr();
                    expect(Tok::DotDot);
                    ConstValue hi = parseConstExpr();
                    if (!lo.type || !hi.type || !lo.type->isOrdinal() || !hi.type->isOrdinal())
                        fail(where, "Ordinal bounds expected");
                    low = lo.i;
                    high = hi.i;
                    // Enumeration and Char bounds keep their own type as the index. Integer bounds
                    // get the smallest fitting subrange.
                    index = lo.type->kind == Kind::Enum || lo.type->isChar() ? lo.type : subrangeType(low, high);
                }
                if (high < low)
                    fail(where, "High bound is below low bound");
                dims.emplace_back(index, low, high);
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
            expect(Tok::Of);
            Type *elem = parseType();
            // Dimensions are built from the last one outward. For example, array[1..2, 0..3] of
            // Byte becomes two arrays of a 4-byte array, 8 bytes in all. Only the outermost type
            // gets the declared name.
            for (auto it = dims.rbegin(); it != dims.rend(); ++it)
                elem = staticArrayOf(std::get<0>(*it), std::get<1>(*it), std::get<2>(*it), elem);
            elem->name = nameForNew;
            return elem;
        }
        expect(Tok::Of);
        // `array of const` becomes a dynamic array of Variant.
        if (tok.kind == Tok::Const) {
            nextToken();
            Type *t = arrayOf(tVariant);
            t->name = nameForNew;
            return t;
        }
        Type *t = arrayOf(parseType());
        t->name = nameForNew;
        return t;
    }
    case Tok::Set: {
        nextToken();
        expect(Tok::Of);
        Type *t = setOf(parseType());
        t->name = nameForNew;
        return t;
    }
    case Tok::Record: {
        nextToken();
        Type *t = prog.newType(Kind::Record, 0, nameForNew);
        // The record's size is left at 0 until finishRecord has seen every field.
        uint32_t end = parseFieldList(t, 0, false);
        expect(Tok::End);
        finishRecord(t, end);
        return t;
    }
    case Tok::Procedure:
    case Tok::Function: {
        bool isFunction = tok.kind == Tok::Function;
        nextToken();
        Type *t = prog.newType(Kind::ProcPtr, 8, nameForNew);
        t->sig = parseParams();
        if (isFunction) {
            expect(Tok::Colon);
            t->sig->result = parseTypeName();
        }
        // `of object` makes the type 16 bytes instead of 8.
        if (accept(Tok::Of)) {
            expect(Tok::Object);
            t->ofObject = true;
            t->size = 16;
        }
        layoutSignature(*t->sig);
        return t;
    }
    case Tok::Class: {
        nextToken();
        expect(Tok::Of);
        Type *target = parseTypeName();
        if (target->kind != Kind::Class)
            fail(where, "Class type expected");
        // Every `class of` the same class returns that class's single reference type, so no new
        // type is made and nameForNew is not applied.
        return target->cls->refType;
    }
    case Tok::Caret: {
        nextToken();
        Type *t = prog.newType(Kind::Pointer, 8, nameForNew);
        Symbol *target = tok.kind == Tok::Ident ? lookup(tok.ident) : nullptr;
        // Inside a type section, a pointer to a name not yet declared as a type is queued and gets
        // its base when the section ends. Outside a type section, parseTypeName must find the
        // target at once.
        if (tok.kind == Tok::Ident && pendingPointers && (!target || (target->k != Symbol::K::TypeName && target->k != Symbol::K::Class))) {
            // ^TNode before TNode: resolved when the type section ends
            pendingPointers->push_back({t, tok.ident, tok.spelling, tok.where});
            nextToken();
            return t;
        }
        t->base = parseTypeName();
        return t;
    }
    default:
        break;
    }
    // A name that is a type, and is not the start of a range, is used as that type.
    if (tok.kind == Tok::Ident && peekToken().kind != Tok::DotDot) {
        Symbol *s = lookup(tok.ident);
        if (s && (s->k == Symbol::K::TypeName || s->k == Symbol::K::Class))
            return parseTypeName();
    }
    // a subrange: low..high
    ConstValue lo = parseConstExpr();
    expect(Tok::DotDot);
    ConstValue hi = parseConstExpr();
    if (!lo.type || !lo.type->isOrdinal() || !hi.type || !hi.type->isOrdinal())
        fail(where, "Ordinal bounds expected");
    if (hi.i < lo.i)
        fail(where, "High bound is below low bound");
    // Enumeration and Char subranges keep the base kind, size and names and narrow the range. For
    // example, 'a'..'z' is a one-byte Char type with low 97 and high 122.
    if (lo.type->kind == Kind::Enum || lo.type->isChar()) {
        Type *t = prog.newType(lo.type->kind, lo.type->size, nameForNew);
        t->low = lo.i;
        t->high = hi.i;
        t->enumNames = lo.type->enumNames;
        t->enumValues = lo.type->enumValues;
        t->isBoolean = lo.type->isBoolean;
        return t;
    }
    Type *t = subrangeType(lo.i, hi.i);
    t->name = nameForNew;
    return t;
}

void Compiler::Impl::layoutSignature(Signature &sig)
{
    // The first 8 bytes are reserved when the routine has a Self or a link to its outer frame.
    uint32_t off = (sig.hasSelf || sig.hasLink) ? 8 : 0;
    for (Param &p : sig.params) {
        p.offset = off;
        // An open array always takes 16 bytes and is never passed by reference.
        if (p.openArray) {
            p.byRef = false;
            off += 16;
            continue;
        }
        // var and out parameters are always passed by reference, and so are const records and
        // static arrays larger than 16 bytes. A TRect (16 bytes) passed as const is therefore
        // passed by value.
        bool large = (p.type->kind == Kind::Record || p.type->kind == Kind::StaticArray) && p.type->size > 16;
        p.byRef = p.mode == ParamMode::Var || p.mode == ParamMode::Out || (p.mode == ParamMode::Const && large);
        off += p.byRef ? 8 : p.type->slotSize();
    }
    // The result slot follows the parameters, and the whole argument area is rounded up to a
    // multiple of 8.
    sig.resultOffset = off;
    if (sig.result)
        off += sig.result->slotSize();
    sig.argSize = align8(off);
}

std::unique_ptr<Signature> Compiler::Impl::parseParams(bool allowDefaults)
{
    auto sig = std::make_unique<Signature>();
    // No parameter list and an empty "()" both give a signature without parameters.
    if (!accept(Tok::LParen))
        return sig;
    if (accept(Tok::RParen))
        return sig;
    for (;;) {
        ParamMode mode = ParamMode::Value;
        if (accept(Tok::Var))
            mode = ParamMode::Var;
        else if (accept(Tok::Const))
            mode = ParamMode::Const;
        else if (accept(Tok::Out))
            mode = ParamMode::Out;
        std::vector<std::string> names;
        do {
            names.push_back(expectIdent());
        } while (accept(Tok::Comma));
        Type *type = nullptr;
        bool open = false, ofConst = false;
        if (accept(Tok::Colon)) {
            if (tok.kind == Tok::Array) {
                nextToken();
                expect(Tok::Of);
                open = true;
                if (accept(Tok::Const)) {
                    ofConst = true;
                    type = tVariant;
                } else {
                    type = parseTypeName();
                }
            } else {
                type = parseTypeName();
            }
        } else {
            // Every parameter needs a type; `var X` without one is rejected.
            failHere("Untyped parameters are not supported");
        }
        std::optional<ConstValue> defaultValue;
        if (tok.kind == Tok::Eq) {
            SourcePos at = tok.where;
            nextToken();
            if (!allowDefaults)
                fail(at, "Default values are not allowed here");
            // Defaults are allowed only for value and const parameters that are not open arrays.
            if (open || (mode != ParamMode::Value && mode != ParamMode::Const))
                fail(at, "Only value and const parameters can have default values");
            ConstValue v = parseConstExpr(type);
            Operand given;
            // The default is checked with the same assignability test as an ordinary argument,
            // presented as a nil or constant operand.
            given.k = v.type && v.type->kind == Kind::Nil ? Operand::K::Nil : Operand::K::Const;
            given.type = v.type;
            given.cv = v;
            if (!assignable(type, given))
                fail(at, "Incompatible types: '" + typeDisplayName(type) + "' and '" + typeDisplayName(v.type) + "'");
            defaultValue = v;
        } else if (!sig->params.empty() && sig->params.back().defaultValue) {
            failHere("Default value required for '" + names.front() + "'");
        }
        for (const std::string &n : names) {
            Param p;
            p.name = n;
            p.type = type;
            p.mode = mode;
            p.openArray = open;
            p.arrayOfConst = ofConst;
            p.defaultValue = defaultValue;
            sig->params.push_back(p);
        }
        if (accept(Tok::RParen))
            break;
        expect(Tok::Semi);
    }
    return sig;
}

// ---- constants ------------------------------------------------------------------------------

ConstValue Compiler::Impl::parseConstExpr(Type *expected)
{
    SourcePos where = tok.where;
    // The expression is compiled like any other, and the code it emits is cut off again at
    // codeMark, so only its constant value remains.
    uint32_t codeMark = pc();
    ProcCtx *saved = proc;
    ProcCtx scratch;
    std::vector<ManagedPart> scratchFinal;
    scratch.prog = &prog;
    // Outside a routine, a scratch context stands in, so that the expression compiler has a frame
    // to work with.
    if (!proc)
        proc = &scratch;
    Operand o;
    try {
        o = expression(expected);
    } catch (...) {
        proc = saved;
        prog.code.resize(codeMark);
        throw;
    }
    proc = saved;
    prog.code.resize(codeMark);
    // nil is returned as a value whose type is tNil, and the caller decides where nil fits.
    if (o.k == Operand::K::Nil) {
        ConstValue v;
        v.type = tNil;
        return v;
    }
    if (o.k != Operand::K::Const)
        fail(where, "Constant expression expected");
    // When an expected type is given and conversion yields a constant, the converted value is
    // returned. Otherwise the value keeps its own type.
    if (expected && o.cv.type && expected != o.cv.type) {
        Operand conv = convert(o, expected, where);
        if (conv.k == Operand::K::Const)
            return conv.cv;
    }
    return o.cv;
}

void Compiler::Impl::parseConstSection()
{
    while (tok.kind == Tok::Ident) {
        SourcePos where = tok.where;
        std::string name = expectIdent();
        // A typed constant is stored as a global even inside a routine, because declareVariable is
        // called with topLevel true. Its name is still declared in the current scope.
        if (accept(Tok::Colon)) {
            Type *t = parseType();
            expect(Tok::Eq);
            // A typed constant is an initialised variable.
            Symbol *var = declareVariable(name, t, where, true);
            parseTypedConst(var);
        } else {
            expect(Tok::Eq);
            ConstValue v = parseConstExpr();
            // An untyped constant keeps the type of its expression.
            Symbol *s = declare(Symbol::K::Const, name, where);
            s->type = v.type;
            s->cv = v;
        }
        expect(Tok::Semi);
    }
}

void Compiler::Impl::parseTypedConst(Symbol *var)
{
    // Only variables in the global area can carry an initial value.
    if (var->storage != Symbol::Storage::Global)
        failHere("Local variables cannot be initialised");
    initConst(var->offset, var->type);
}

// Typed constants and initialised globals are values of the global area before the
// main block runs: (a, b, c) for arrays, (Field: value; ...) for records.
void Compiler::Impl::initConst(uint32_t offset, Type *t)
{
    if (t->kind == Kind::StaticArray) {
        expect(Tok::LParen);
        // Exactly one value per element is required: a comma must come between values, and ")"
        // must follow the last one. For example, array[1..3] of Integer at offset 16 with 4-byte
        // elements fills 16, 20 and 24.
        for (int64_t i = t->low; i <= t->high; ++i) {
            initConst(offset + static_cast<uint32_t>((i - t->low) * t->base->size), t->base);
            if (i < t->high)
                expect(Tok::Comma);
        }
        expect(Tok::RParen);
        return;
    }
    if (t->kind == Kind::Record) {
        expect(Tok::LParen);
        // Record fields are named and may come in any order, separated by ';'. A field that is not
        // named gets no GlobalInit entry.
        while (tok.kind == Tok::Ident) {
            std::string key = tok.ident;
            SourcePos at = tok.where;
            nextToken();
            expect(Tok::Colon);
            const Field *f = nullptr;
            for (const Field &ff : t->fields)
                if (ff.key == key)
                    f = &ff;
            if (!f)
                fail(at, "Unknown record field");
            initConst(offset + f->offset, f->type);
            if (!accept(Tok::Semi))
                break;
        }
        expect(Tok::RParen);
        return;
    }
    SourcePos where = tok.where;
    ConstValue v = parseConstExpr(t);
    // nil records no GlobalInit entry.
    if (v.type && v.type->kind == Kind::Nil)
        return;
    // The value must have the target's type, except that any set constant is accepted for a set.
    if (!v.type || (!typesEqual(v.type, t) && !(t->kind == Kind::Set && v.type->kind == Kind::Set)))
        fail(where, "Constant of type '" + typeDisplayName(t) + "' expected");
    // Every part of the value is copied into the GlobalInit entry. Which part is used depends on
    // g.type.
    GlobalInit g;
    g.offset = offset;
    g.type = t;
    g.i = v.i;
    g.d = v.d;
    g.w = v.w;
    g.bytes = v.bytes;
    prog.globalInits.push_back(g);
}

// ---- variables --------------------------------------------------------------------------------

uint32_t Compiler::Impl::allocLocal(uint32_t size)
{
    // Slots start at the next multiple of 8. For example, frameTop 12 and size 5 give a slot at 16
    // and a new frameTop of 24.
    uint32_t at = align8(proc->frameTop);
    proc->frameTop = at + align8(size);
    // Temporaries live above the variables, so tempTop is lifted to frameTop. maxFrame keeps the
    // highest mark reached.
    if (proc->tempTop < proc->frameTop)
        proc->tempTop = proc->frameTop;
    proc->maxFrame = std::max(proc->maxFrame, proc->tempTop);
    return at;
}

uint32_t Compiler::Impl::allocGlobal(uint32_t size)
{
    uint32_t at = align8(prog.globalsSize);
    // The global area is limited to 1 GiB.
    if (static_cast<uint64_t>(at) + size > (uint64_t(1) << 30))
        failHere("Too many global variables");
    // Every global takes at least 8 bytes. For example, globalsSize 20 and size 4 give offset 24
    // and a new globalsSize of 32.
    prog.globalsSize = at + align8(std::max<uint32_t>(size, 1));
    return at;
}

Symbol *Compiler::Impl::declareVariable(const std::string &name, Type *type, const SourcePos &where, bool topLevel)
{
    Symbol *s = declare(Symbol::K::Var, name, where);
    s->type = type;
    noteUsedType(type);
    if (topLevel) {
        s->storage = Symbol::Storage::Global;
        s->offset = allocGlobal(type->slotSize());
        s->level = 0;
        prog.globals.push_back({name, type, s->offset, false});
        // A managed global's slots are listed for finalization; records and static arrays list
        // each managed part at its offset.
        if (typeIsManaged(type)) {
            if (type->kind == Kind::Record || type->kind == Kind::StaticArray)
                for (const ManagedPart &m : type->managedParts)
                    prog.globalManaged.push_back({s->offset + m.offset, m.type});
            else
                prog.globalManaged.push_back({s->offset, type});
        }
    } else {
        s->storage = Symbol::Storage::Frame;
        s->offset = allocLocal(type->slotSize());
        s->level = proc->level;
        // The variable is added to the routine's variable list only when the context belongs to a
        // real routine (procIndex 0 or more).
        if (proc->procIndex >= 0)
            prog.procs[static_cast<size_t>(proc->procIndex)].variables.push_back({s->offset, type});
        // Managed locals go into the context's finalize list, with record and static array parts
        // at their own offsets.
        if (typeIsManaged(type)) {
            if (type->kind == Kind::Record || type->kind == Kind::StaticArray)
                for (const ManagedPart &m : type->managedParts)
                    proc->finalize().push_back({s->offset + m.offset, m.type});
            else
                proc->finalize().push_back({s->offset, type});
        }
    }
    return s;
}

void Compiler::Impl::parseVarSection(bool topLevel)
{
    while (tok.kind == Tok::Ident) {
        std::vector<std::pair<std::string, SourcePos>> names;
        do {
            SourcePos at = tok.where;
            names.emplace_back(expectIdent(), at);
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        Type *t = parseType();
        std::vector<Symbol *> declared;
        for (auto &[n, at] : names)
            declared.push_back(declareVariable(n, t, at, topLevel));
        if (accept(Tok::Eq)) {
            // For example, `a, b: Integer = 1` is rejected. For a local variable, parseTypedConst
            // fails as well.
            if (declared.size() != 1)
                failHere("Only one variable can be initialised");
            parseTypedConst(declared[0]);
        }
        expect(Tok::Semi);
    }
}

void Compiler::Impl::parseTypeSection()
{
    std::vector<PendingPointer> pending;
    std::vector<PendingPointer> *outer = pendingPointers;
    // Forward pointers declared in this section are collected here. The enclosing list is restored
    // once the section ends.
    pendingPointers = &pending;
    // Each queued pointer gets its base from the name as declared by the end of the section. For
    // example, `PNode = ^TNode; TNode = record ... end` links PNode to TNode here.
    auto resolve = [&]() {
        pendingPointers = outer;
        for (const PendingPointer &p : pending) {
            Symbol *s = lookup(p.key);
            if (s && (s->k == Symbol::K::TypeName || s->k == Symbol::K::Class))
                p.type->base = s->type;
            else
                error(p.where, "Unknown type '" + p.spelling + "'");
        }
    };
    try {
        parseTypeDeclarations();
    } catch (...) {
        resolve();
        throw;
    }
    resolve();
}

void Compiler::Impl::parseTypeDeclarations()
{
    while (tok.kind == Tok::Ident) {
        SourcePos where = tok.where;
        std::string name = expectIdent();
        expect(Tok::Eq);
        // In `T = type X`, the word `type` is accepted and has no effect.
        accept(Tok::Type);
        Type *t = parseType(name);
        if (t->name.empty() || upperName(t->name) != upperName(name)) {
            // A new unnamed type takes the declared name. A named type, as in `TMy = Integer`,
            // keeps its name and is declared here under a second one.
            if (t->name.empty()) {
                t->name = name;
            } else if (t->kind != Kind::ClassRef && t->kind != Kind::Class) {
                // An alias of a named type: the same type under a second name.
            }
        }
        Symbol *s = declare(Symbol::K::TypeName, name, where);
        s->type = t;
        expect(Tok::Semi);
    }
}

// ---- routines ------------------------------------------------------------------------------------

void Compiler::Impl::parseRoutine(bool isFunction)
{
    SourcePos where = tok.where;
    NestGuard guard(*this, where);
    std::string name = expectIdent();
    if (tok.kind == Tok::Dot)
        fail(tok.where, "Methods of script classes are not supported");
    std::unique_ptr<Signature> sig = parseParams();
    if (isFunction) {
        expect(Tok::Colon);
        sig->result = parseTypeName();
        noteUsedType(sig->result);
    }
    for (const Param &p : sig->params)
        if (p.type && (p.type->kind == Kind::Class))
            noteUsedType(p.type);
    // A routine at the top level has level 1, and each nesting adds 1. Nested routines get an
    // outer-frame link in the first slot.
    int level = proc ? proc->level + 1 : 1;
    sig->hasLink = level >= 2;
    layoutSignature(*sig);
    expect(Tok::Semi);

    bool isForward = false;
    bool isExternal = false;
    ExternalRef dll;
    // Directives may come in any order and repeat. Calling-convention names are read and ignored.
    for (;;) {
        if (tok.kind == Tok::Forward) {
            nextToken();
            isForward = true;
            expect(Tok::Semi);
        } else if (tok.kind == Tok::External) {
            nextToken();
            isExternal = true;
            // external 'Symbol@Library.so' [stdcall|cdecl] [delayload];
            if (tok.kind != Tok::String)
                failHere("Library name expected");
            std::string target = wideToAnsi(tok.text);
            nextToken();
            size_t at = target.find('@');
            dll.dllSymbol = at == std::string::npos ? name : target.substr(0, at);
            dll.dllName = at == std::string::npos ? target : target.substr(at + 1);
            // `name 'x'` overrides the symbol taken from the library text.
            if (tok.kind == Tok::Ident && tok.ident == "NAME") {
                nextToken();
                if (tok.kind != Tok::String)
                    failHere("Symbol name expected");
                dll.dllSymbol = wideToAnsi(tok.text);
                nextToken();
            }
            while (tok.kind == Tok::Ident) {
                if (tok.ident == "DELAYLOAD")
                    dll.delayLoad = true;
                else if (tok.ident != "STDCALL" && tok.ident != "CDECL" && tok.ident != "REGISTER" && tok.ident != "PASCAL" && tok.ident != "SAFECALL")
                    break;
                nextToken();
            }
            expect(Tok::Semi);
        } else if (tok.kind == Tok::Ident && (tok.ident == "OVERLOAD" || tok.ident == "STDCALL" || tok.ident == "CDECL" || tok.ident == "REGISTER" || tok.ident == "INLINE")) {
            nextToken();
            expect(Tok::Semi);
        } else {
            break;
        }
    }

    if (isExternal) {
        // Externals are allowed only at the top level.
        if (level != 1)
            fail(where, "External routines must be declared at the top level");
        // An external routine has no outer-frame link, so its arguments are laid out again without
        // the reserved slot.
        sig->hasLink = false;
        layoutSignature(*sig);
        prog.signatures.push_back(std::move(sig));
        hostStore.emplace_back();
        HostFuncDecl *h = &hostStore.back();
        h->name = name;
        h->sig = prog.signatures.back().get();
        h->dll = true;
        dll.role = ExternalRef::Role::Dll;
        dll.name = name;
        dll.sig = h->sig;
        // A host handler may refuse any external reference, and then the declaration fails.
        if (c.m_externalHandler && !c.m_externalHandler(dll))
            fail(where, "External routines are not allowed");
        h->dllInfo = dll;
        // The external is declared as a host routine, so a second one with the same name is added
        // as an overload.
        Symbol *s = declare(Symbol::K::HostFunc, name, where);
        s->hostDecls.push_back(h);
        return;
    }

    std::string key = upperName(name);
    Symbol *existing = nullptr;
    {
        auto f = scopes.back().find(key);
        if (f != scopes.back().end())
            existing = f->second;
    }
    Symbol *sym;
    // A forward declaration of this name in the current scope is completed here instead of being
    // declared a second time.
    if (existing && existing->k == Symbol::K::Proc && existing->forward) {
        sym = existing;
        Signature *old = prog.procs[static_cast<size_t>(sym->proc)].sig;
        bool same = old->params.size() == sig->params.size() && (old->result == sig->result || typesEqual(old->result, sig->result));
        for (size_t i = 0; same && i < old->params.size(); ++i)
            same = typesEqual(old->params[i].type, sig->params[i].type) && old->params[i].mode == sig->params[i].mode && old->params[i].openArray == sig->params[i].openArray;
        // An implementation header with no parameters is accepted for any forward declaration. The
        // body then uses the forward declaration's signature, which is the one passed to
        // parseRoutineBody below.
        if (!same && !sig->params.empty())
            fail(where, "Declaration of '" + name + "' differs from its forward declaration");
        if (isForward)
            fail(where, "Duplicate forward declaration");
    } else {
        // Any other clash is reported as a duplicate by declare. The routine still gets an entry
        // and its body is compiled.
        sym = declare(Symbol::K::Proc, name, where);
        sym->proc = static_cast<int>(prog.procs.size());
        prog.procs.emplace_back();
        ProcInfo &pi = prog.procs.back();
        pi.name = name;
        prog.signatures.push_back(std::move(sig));
        pi.sig = prog.signatures.back().get();
        pi.level = level;
        pi.where = where;
        pi.shapeId = shapeId(*pi.sig);
    }
    // A forward routine stops here, and a later header with the same name supplies its body.
    sym->forward = isForward;
    if (isForward)
        return;
    parseRoutineBody(sym, prog.procs[static_cast<size_t>(sym->proc)].sig, where);
    expect(Tok::Semi);
}

void Compiler::Impl::parseRoutineBody(Symbol *sym, Signature *sig, const SourcePos &where)
{
    int procIndex = sym->proc;
    auto ctx = std::make_unique<ProcCtx>();
    ctx->procIndex = procIndex;
    ctx->level = prog.procs[static_cast<size_t>(procIndex)].level;
    ctx->sig = sig;
    ctx->prog = &prog;
    // Locals are placed after the argument area, so the first local starts at argSize.
    ctx->frameTop = sig->argSize;
    ctx->tempTop = ctx->frameTop;
    ctx->maxFrame = ctx->frameTop;
    ProcCtx *outer = proc;
    procStack.push_back(std::move(ctx));
    proc = procStack.back().get();
    // Parameters and locals go into a new scope, which restore removes on every path out.
    scopes.emplace_back();
    auto restore = [&]() {
        scopes.pop_back();
        procStack.pop_back();
        proc = outer;
    };
    try {
        // parameters
        for (const Param &p : sig->params) {
            Symbol *ps = declare(Symbol::K::Var, p.name, where);
            ps->type = p.type;
            ps->storage = Symbol::Storage::Frame;
            ps->offset = p.offset;
            ps->level = proc->level;
            ps->byRef = p.byRef;
            ps->openArray = p.openArray;
            ps->arrayOfConst = p.arrayOfConst;
            ps->readOnly = p.mode == ParamMode::Const;
            // Only value parameters are frame variables of the routine. Parameters passed by
            // reference and open arrays are the caller's storage and are not finalized here.
            if (!p.byRef && !p.openArray)
                prog.procs[static_cast<size_t>(procIndex)].variables.push_back({p.offset, p.type});
            if (!p.byRef && !p.openArray && typeIsManaged(p.type)) {
                if (p.type->kind == Kind::Record || p.type->kind == Kind::StaticArray)
                    for (const ManagedPart &m : p.type->managedParts)
                        proc->finalize().push_back({p.offset + m.offset, m.type});
                else
                    proc->finalize().push_back({p.offset, p.type});
            }
        }
        if (sig->result) {
            Symbol *r = declare(Symbol::K::Var, "Result", where);
            r->type = sig->result;
            r->storage = Symbol::Storage::Frame;
            r->offset = sig->resultOffset;
            r->level = proc->level;
            proc->result = r;
            ProcInfo &pi = prog.procs[static_cast<size_t>(procIndex)];
            pi.variables.push_back({sig->resultOffset, sig->result});
            // A managed result is listed in finalizeOnUnwind, not in the finalize list that holds
            // locals and value parameters.
            if (typeIsManaged(sig->result)) {
                if (sig->result->kind == Kind::Record || sig->result->kind == Kind::StaticArray)
                    for (const ManagedPart &m : sig->result->managedParts)
                        pi.finalizeOnUnwind.push_back({sig->resultOffset + m.offset, m.type});
                else
                    pi.finalizeOnUnwind.push_back({sig->resultOffset, sig->result});
            }
        }
        // Nested routines are compiled first, so this routine's entry is taken after their code.
        parseDeclarations(false);
        ProcInfo &pi = prog.procs[static_cast<size_t>(procIndex)];
        pi.entry = pc();
        // The first byte that may need zeroing is the Result slot, or the end of the arguments
        // when there is no Result. finishFrame narrows this further.
        pi.zeroFrom = sig->result ? sig->resultOffset : sig->argSize;
        markLine(tok.where);
        if (tok.kind != Tok::Begin)
            failHere("'begin' expected but '" + std::string(tokenName(tok.kind)) + "' found");
        compoundStatement();
        // Exit jumps inside the body land on the return.
        patchHere(proc->exitJumps);
        emit(OP_RET);
        ProcInfo &done = prog.procs[static_cast<size_t>(procIndex)];
        // The frame covers the highest mark of variables and temporaries, rounded up to a multiple
        // of 8, plus 8 more bytes.
        done.frameSize = align8(std::max(proc->maxFrame, proc->tempTop)) + 8;
        done.defined = true;
        finishFrame(done, *proc);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Only the Result, the managed slots and the small variables whose address was taken
// need zero at entry; temporaries are always written before they are read, so most
// calls clear a few bytes or none.
void Compiler::Impl::finishFrame(ProcInfo &pi, const ProcCtx &ctx)
{
    if (pi.sig && pi.sig->result) {
        pi.resultOffset = pi.sig->resultOffset;
        pi.resultSize = pi.sig->result->slotSize();
    }
    // The variables are sorted by offset.
    std::sort(pi.variables.begin(), pi.variables.end(), [](const FrameVar &a, const FrameVar &b) { return a.offset < b.offset; });
    uint32_t from = pi.frameSize, to = 0;
    auto cover = [&](uint32_t a, uint32_t b) {
        from = std::min(from, a);
        to = std::max(to, b);
    };
    if (pi.sig && pi.sig->result)
        cover(pi.sig->resultOffset, pi.sig->resultOffset + pi.sig->result->slotSize());
    // Managed slots below zeroFrom are value parameters, which the caller fills, so they are not
    // zeroed.
    for (const ManagedPart &m : pi.finalize)
        if (m.offset >= pi.zeroFrom)
            cover(m.offset, m.offset + m.type->size);
    for (const ManagedPart &m : pi.finalizeOnUnwind)
        cover(m.offset, m.offset + m.type->size);
    // Slots whose address was taken are zeroed too, when they lie at or above zeroFrom.
    for (const auto &[offset, size] : ctx.addressedSlots)
        if (offset >= pi.zeroFrom)
            cover(offset, offset + size);
    // When nothing needs zero, the range is empty (0, 0) and the entry clears no bytes.
    if (to == 0) {
        pi.zeroFrom = pi.zeroTo = 0;
        return;
    }
    // One range covers all marked slots, gaps included. For example, a string at 16 (8 bytes) and
    // an addressed Integer at 32 (4 bytes) with zeroFrom 16 clear bytes 16 through 35.
    pi.zeroFrom = std::max(pi.zeroFrom, from);
    pi.zeroTo = std::min(to, pi.frameSize);
}

void Compiler::Impl::parseDeclarations(bool topLevel)
{
    for (;;) {
        try {
            // Sections may come in any order and may repeat. The first token that starts no
            // section, usually `begin`, ends the loop.
            switch (tok.kind) {
            case Tok::Const:
                nextToken();
                parseConstSection();
                break;
            case Tok::Type:
                nextToken();
                parseTypeSection();
                break;
            case Tok::Var:
                nextToken();
                parseVarSection(topLevel);
                break;
            case Tok::Procedure:
            case Tok::Function: {
                bool isFunction = tok.kind == Tok::Function;
                nextToken();
                parseRoutine(isFunction);
                break;
            }
            // A uses clause is read and otherwise ignored.
            case Tok::Uses:
                nextToken();
                do {
                    expectIdent();
                } while (accept(Tok::Comma));
                expect(Tok::Semi);
                break;
            case Tok::Label:
                failHere("Labels are not supported");
            default:
                return;
            }
        } catch (const CompileAbort &) {
            // Go on with the next declaration, so that one mistake does not hide the others.
            while (tok.kind != Tok::Eof && tok.kind != Tok::Semi && tok.kind != Tok::Procedure
                   && tok.kind != Tok::Function && tok.kind != Tok::Var && tok.kind != Tok::Const
                   && tok.kind != Tok::Type && tok.kind != Tok::Begin)
                nextToken();
            if (tok.kind == Tok::Semi)
                nextToken();
            // Inside a routine, recovery that reaches `begin` returns, so the body is still
            // parsed.
            if (proc && !topLevel && tok.kind == Tok::Begin)
                return;
        }
    }
}

void Compiler::Impl::parseProgram()
{
    // The program header is optional and its name is discarded.
    if (tok.kind == Tok::Program) {
        nextToken();
        expectIdent();
        expect(Tok::Semi);
    }
    scopes.emplace_back();   // the script's own names may hide the host's
    // Routines are compiled first, so the main block's code follows all of them.
    parseDeclarations(true);
    // the main block
    Symbol mainSym;
    mainSym.proc = static_cast<int>(prog.procs.size());
    prog.procs.emplace_back();
    // The main block is an extra routine with level 0 and an empty signature, and it becomes the
    // program's start.
    prog.procs.back().name = "!MAIN";
    prog.signatures.push_back(std::make_unique<Signature>());
    prog.procs.back().sig = prog.signatures.back().get();
    prog.procs.back().level = 0;
    prog.mainProc = mainSym.proc;
    // A routine left without a body, such as a forward with no completion, is reported at its
    // declaration. The check skips the main block's own entry.
    for (const ProcInfo &p : prog.procs)
        if (!p.defined && &p != &prog.procs.back())
            error(p.where, "Unsatisfied forward or external declaration: '" + p.name + "'");
    // The main block's frame starts at 0, since it has no arguments.
    auto ctx = std::make_unique<ProcCtx>();
    ctx->procIndex = mainSym.proc;
    ctx->level = 0;
    ctx->sig = prog.procs.back().sig;
    ctx->prog = &prog;
    procStack.push_back(std::move(ctx));
    proc = procStack.back().get();
    ProcInfo &pi = prog.procs[static_cast<size_t>(mainSym.proc)];
    pi.entry = pc();
    markLine(tok.where);
    // An abort in the main block is caught here, so HALT is still emitted and the frame is still
    // finished.
    try {
        if (tok.kind != Tok::Begin)
            failHere("'BEGIN' expected but '" + std::string(tok.kind == Tok::Ident ? tok.spelling : tokenName(tok.kind)) + "' found");
        compoundStatement();
        expect(Tok::Dot);
        if (tok.kind != Tok::Eof)
            failHere("Unexpected text after the final 'end.'");
    } catch (const CompileAbort &) {
    }
    patchHere(proc->exitJumps);
    emit(OP_HALT);
    ProcInfo &done = prog.procs[static_cast<size_t>(mainSym.proc)];
    // The frame size is computed as for routines: the highest mark rounded up to a multiple of 8,
    // plus 8.
    done.frameSize = align8(std::max(proc->maxFrame, proc->tempTop)) + 8;
    done.defined = true;
    finishFrame(done, *proc);
    procStack.pop_back();
    proc = nullptr;
}

bool Compiler::Compile(const std::u16string &text, const std::set<std::string> &defines)
{
    d->startText(text, defines);
    try {
        // An abort from parseProgram ends parsing, and the messages collected so far are still
        // sorted and returned.
        d->parseProgram();
    } catch (const CompileAbort &) {
    }
    auto byPosition = [](const CompilerMessage &a, const CompilerMessage &b) { return a.where.pos < b.where.pos; };
    // The stable sort keeps messages at the same position in the order they were reported.
    std::stable_sort(m_messages.begin(), m_messages.end(), byPosition);
    // an unterminated string or comment swallows the text after it, so what the parser
    // then says follows from it: the lexer's own errors come first
    std::vector<CompilerMessage> lexical;
    // Lexer errors are sorted on their own and put before all other messages, so their order is
    // kept at the front.
    for (const Lexer::Error &e : d->lex->errors())
        lexical.push_back({CompilerMessage::Severity::Error, e.message, e.where});
    std::stable_sort(lexical.begin(), lexical.end(), byPosition);
    m_messages.insert(m_messages.begin(), lexical.begin(), lexical.end());
    // The result is true only when no errors remain, lexer errors included.
    return !HasErrors();
}

} // namespace pas
