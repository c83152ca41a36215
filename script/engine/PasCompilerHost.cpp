// The host's declarations from their texts: routines, types, constants, classes with
// their members, and host variables; and the catalogue of what a compile offers.

#include "PasCompilerImpl.h"

#include <algorithm>
#include <cmath>

namespace pas {

// ---- host declarations -------------------------------------------------------------------------

namespace {

// A routine heading as words: what it declares, with its types still by name. A host
// declares the same few thousand headings on every compile; read once, each compile
// only looks the type names up again.
struct HeadingForm {
    // Set true only by readHeadingForm when it has read the whole heading; parseHeading clears it
    // again when the form's answer differs from the full parse.
    bool usable = false;   // false: the text needs the full parse every time
    // A mark carries no name or parameters; parseHeading replaces it with a real form when the
    // same text arrives again.
    bool seenOnce = false; // only a mark: the text was read once, its form not yet made
    std::string name;
    MethodDecl::Role role = MethodDecl::Role::Method;
    bool isFunction = false;
    // One parameter; each name in a group such as "A, B: Integer" gets its own copy with the
    // group's mode and type.
    struct P {
        std::string name;
        ParamMode mode = ParamMode::Value;
        bool open = false, ofConst = false;
        // Kept as a name and looked up on each compile, so a type that a host declares anew under
        // the same name is found anew.
        std::string typeKey;
    };
    std::vector<P> params;
    // Empty for procedures, constructors and destructors; only a function reads a result type.
    std::string resultKey;
};

// The headings made of plain words only: no default values and nothing after a type name
// (string[n]), whose meaning depends on more than the names' lookup.
HeadingForm readHeadingForm(const std::vector<Token> &toks)
{
    // h starts with usable false, so every early return below declines the text and sends it to
    // the full parse.
    HeadingForm h;
    size_t i = 0;
    // Clamps the index to the last token, so reading past the end keeps seeing the final token
    // instead of reading out of range; this needs toks to hold at least one token.
    auto at = [&]() -> const Token & { return toks[std::min(i, toks.size() - 1)]; };
    auto is = [&](Tok k) { return at().kind == k; };
    // the names expectIdent takes
    auto nameHere = [&]() {
        // Keywords such as out, object or property count as names when they carry an identifier
        // spelling, as expectIdent takes them.
        const Token &t = at();
        return t.kind == Tok::Ident
               || (!t.ident.empty() && (t.kind == Tok::Out || t.kind == Tok::Object || t.kind == Tok::Property || t.kind == Tok::Unit || t.kind == Tok::Label));
    };
    // Reads one type name into key and moves past it, but fails when a bracket or '=' follows: "S:
    // string[20]" or a default value "N: Integer = 0" need the full parse.
    auto typeHere = [&](std::string &key) {
        if (!is(Tok::Ident) && !is(Tok::Object))
            return false;
        key = at().ident;
        ++i;
        return !is(Tok::LBrack) && !is(Tok::Eq);
    };
    // "class function F: Integer" gives the ClassMethod role together with isFunction.
    if (is(Tok::Class)) {
        ++i;
        h.role = MethodDecl::Role::ClassMethod;
    }
    if (is(Tok::Function))
        h.isFunction = true;
    else if (is(Tok::Constructor))
        h.role = MethodDecl::Role::Constructor;
    else if (is(Tok::Destructor))
        h.role = MethodDecl::Role::Destructor;
    else if (!is(Tok::Procedure))
        return h;
    // Steps past the routine keyword to the routine's name.
    ++i;
    if (!nameHere())
        return h;
    h.name = at().spelling;
    ++i;
    // No parenthesis means no parameters, and "()" gives an empty list.
    if (is(Tok::LParen)) {
        ++i;
        if (is(Tok::RParen)) {
            ++i;
        } else {
            for (;;) {
                ParamMode mode = ParamMode::Value;
                // One mode covers the whole group: "var A, B: Integer" makes both A and B var
                // parameters.
                if (is(Tok::Var))
                    mode = ParamMode::Var, ++i;
                else if (is(Tok::Const))
                    mode = ParamMode::Const, ++i;
                else if (is(Tok::Out))
                    mode = ParamMode::Out, ++i;
                std::vector<std::string> names;
                for (;;) {
                    if (!nameHere())
                        return h;
                    names.push_back(at().spelling);
                    ++i;
                    if (!is(Tok::Comma))
                        break;
                    ++i;
                }
                if (!is(Tok::Colon))
                    return h;
                ++i;
                HeadingForm::P p;
                p.mode = mode;
                // "array of T" is an open array of T; "array of const" has no type name and is
                // marked ofConst instead.
                if (is(Tok::Array)) {
                    ++i;
                    if (!is(Tok::Of))
                        return h;
                    ++i;
                    p.open = true;
                    if (is(Tok::Const)) {
                        p.ofConst = true;
                        ++i;
                        // An '=' after "array of const" would begin a default value, which the
                        // form does not carry.
                        if (is(Tok::Eq))
                            return h;
                    } else if (!typeHere(p.typeKey)) {
                        return h;
                    }
                } else if (!typeHere(p.typeKey)) {
                    return h;
                }
                // The group's parameter is copied once per name, so the names keep their written
                // order.
                for (const std::string &n : names) {
                    p.name = n;
                    h.params.push_back(p);
                }
                // A group ends the list with ')' or is followed by another after ';'; any other
                // token declines the text.
                if (is(Tok::RParen)) {
                    ++i;
                    break;
                }
                if (!is(Tok::Semi))
                    return h;
                ++i;
            }
        }
    }
    // A function must end in ": TypeName" with a plain type name to be usable.
    if (h.isFunction) {
        if (!is(Tok::Colon))
            return h;
        ++i;
        if (!typeHere(h.resultKey))
            return h;
    }
    h.usable = true;   // what follows (directives) declares nothing
    return h;
}

// Compares parameter by parameter. Any default value on either side counts as a difference,
// because a word form never carries defaults and so never matches a heading that has them.
bool sameSignature(const Signature &a, const Signature &b)
{
    if (a.params.size() != b.params.size() || a.result != b.result)
        return false;
    for (size_t k = 0; k < a.params.size(); ++k) {
        const Param &x = a.params[k];
        const Param &y = b.params[k];
        if (x.name != y.name || x.type != y.type || x.mode != y.mode || x.openArray != y.openArray
            || x.arrayOfConst != y.arrayOfConst || x.defaultValue.has_value() || y.defaultValue.has_value())
            return false;
    }
    return true;
}

} // namespace

// Gets a heading's name, signature and role, caching each text's reading in a static cache shared
// by every compile. A call with dll always takes the full parse, since the cached form holds
// nothing of an external clause. For other texts, the first arrival gets the full parse and leaves
// a mark. The second gets the full parse again, then builds a word form and checks it against that
// parse. Later arrivals use the form when it passed the check, or the full parse when it did not.
bool Compiler::Impl::parseHeading(const std::string &text, std::string &name, std::unique_ptr<Signature> &sig,
                                  MethodDecl::Role *role, bool delphiOpenArrays, ExternalRef *dll)
{
    (void)delphiOpenArrays;
    if (dll)
        return parseHeadingText(text, name, sig, role, dll);
    // The cache holds names only, so sharing it across compiles stays correct: each compile
    // resolves the type names through its own lookup.
    static DeclarationCache<HeadingForm> forms;
    const std::shared_ptr<const HeadingForm> form = forms.Find(text);
    // Only type names and classes resolve; a name that is missing or names something else fails
    // the form.
    auto typeOf = [this](const std::string &key, Type *&t) {
        Symbol *s = lookup(key);
        if (!s || (s->k != Symbol::K::TypeName && s->k != Symbol::K::Class))
            return false;
        t = s->type;
        return true;
    };
    // Builds into a local signature and writes name, signature and role only on success, so a
    // failed lookup leaves the caller's outputs as they were.
    auto fromForm = [&](const HeadingForm &h, std::string &outName, std::unique_ptr<Signature> &outSig, MethodDecl::Role *outRole) {
        auto built = std::make_unique<Signature>();
        built->params.reserve(h.params.size());
        for (const HeadingForm::P &p : h.params) {
            Param prm;
            prm.name = p.name;
            prm.mode = p.mode;
            prm.openArray = p.open;
            prm.arrayOfConst = p.ofConst;
            // Each element of "array of const" is typed as a Variant.
            if (p.ofConst)
                prm.type = tVariant;
            else if (!typeOf(p.typeKey, prm.type))
                return false;
            built->params.push_back(std::move(prm));
        }
        if (h.isFunction && !typeOf(h.resultKey, built->result))
            return false;
        outName = h.name;
        outSig = std::move(built);
        if (outRole)
            *outRole = h.role;
        return true;
    };
    // The third and later arrivals of a text take this path once a real form is kept.
    if (form && !form->seenOnce)
        return form->usable ? fromForm(*form, name, sig, role) : parseHeadingText(text, name, sig, role, nullptr);

    // The full parse answers. The word form is made when the text comes a second time (a
    // program that declares each text once, as a runner of one script, never needs it)
    // and kept only when it gives the same answer.
    MethodDecl::Role realRole = MethodDecl::Role::Method;
    bool ok = parseHeadingText(text, name, sig, &realRole, nullptr);
    if (ok && role)
        *role = realRole;
    // First arrival: only a mark is kept, so a text declared once is never tokenised a second
    // time.
    if (!form) {
        auto mark = std::make_shared<HeadingForm>();
        mark->seenOnce = true;
        forms.Keep(text, std::move(mark));
        return ok;
    }
    // Second arrival: the text is lexed and read into words.
    auto fresh = std::make_shared<HeadingForm>(readHeadingForm(Lexer::LexedDeclaration(text)->tokens));
    if (fresh->usable) {
        std::string n;
        std::unique_ptr<Signature> s;
        MethodDecl::Role r = MethodDecl::Role::Method;
        const bool formOk = fromForm(*fresh, n, s, &r);
        // The form is trusted only when it agrees with the full parse on success or failure, and
        // on success also on name, role and every parameter. For example, when the full parse
        // fails but the form succeeds, formOk differs from ok and the form is set unusable.
        fresh->usable = formOk == ok && (!ok || (n == name && r == realRole && sameSignature(*s, *sig)));
    }
    // Kept even when unusable, so later arrivals go straight to the full parse without reading the
    // words again.
    forms.Keep(text, std::move(fresh));
    return ok;
}

bool Compiler::Impl::parseHeadingText(const std::string &text, std::string &name, std::unique_ptr<Signature> &sig,
                                      MethodDecl::Role *role, ExternalRef *dll)
{
    // Saves the messages, the error switch and the lexer position, so a host heading read in the
    // middle of a compile adds no messages and the script's reading resumes where it stopped.
    std::vector<CompilerMessage> saved = c.m_messages;
    bool savedSuppress = suppressErrors;
    suppressErrors = true;
    std::unique_ptr<Lexer> savedLex = std::move(lex);
    Token savedTok = tok;
    auto savedPushed = pushedBack;
    bool ok = true;
    try {
        startDeclaration(text);
        MethodDecl::Role r = MethodDecl::Role::Method;
        bool isFunction = false;
        if (tok.kind == Tok::Class) {
            nextToken();
            r = MethodDecl::Role::ClassMethod;
        }
        if (tok.kind == Tok::Function) {
            isFunction = true;
        } else if (tok.kind == Tok::Constructor) {
            r = MethodDecl::Role::Constructor;
        } else if (tok.kind == Tok::Destructor) {
            r = MethodDecl::Role::Destructor;
        } else if (tok.kind != Tok::Procedure) {
            // Any first word other than a routine keyword aborts, and the heading is reported as
            // not parsed.
            throw CompileAbort{};
        }
        nextToken();
        name = expectIdent();
        sig = parseParams(true);
        if (isFunction) {
            expect(Tok::Colon);
            sig->result = parseTypeName();
        }
        // Directives after the heading are skipped: each identifier or forward may be followed by
        // a semicolon.
        accept(Tok::Semi);
        while (tok.kind == Tok::Ident || tok.kind == Tok::Forward) {
            nextToken();
            accept(Tok::Semi);
        }
        if (tok.kind == Tok::External && dll) {
            nextToken();
            if (tok.kind != Tok::String)
                throw CompileAbort{};
            std::string target = wideToAnsi(tok.text);
            size_t at = target.find('@');
            dll->dllSymbol = at == std::string::npos ? name : target.substr(0, at);
            dll->dllName = at == std::string::npos ? target : target.substr(at + 1);
            nextToken();
        }
        if (role)
            *role = r;
    } catch (const CompileAbort &) {
        ok = false;
    }
    // Restores the state on both paths; the catch keeps an abort from leaving the parser on the
    // heading's text.
    lex = std::move(savedLex);
    tok = savedTok;
    pushedBack = savedPushed;
    suppressErrors = savedSuppress;
    c.m_messages = saved;
    return ok;
}

bool Compiler::AddFunction(const std::string &declaration, bool delphiOpenArrays)
{
    DeclareDeferred();   // what was declared before comes first, as when made at once
    std::string name;
    std::unique_ptr<Signature> sig;
    if (!d->parseHeading(declaration, name, sig, nullptr, delphiOpenArrays, nullptr))
        return false;
    // Laid out before storing, so the stored signature is complete when the declaration points at
    // it.
    d->layoutSignature(*sig);
    d->prog.signatures.push_back(std::move(sig));
    d->hostStore.emplace_back();
    HostFuncDecl *h = &d->hostStore.back();
    h->name = name;
    h->sig = d->prog.signatures.back().get();
    h->declaration = declaration;
    auto saved = d->scopes.size();
    (void)saved;
    // Names are keyed upper-cased, so host names match whatever case a script uses.
    std::string key = upperName(name);
    auto &scope = d->scopes.front();
    auto it = scope.find(key);
    Symbol *s;
    // A second routine of the same name is added as another declaration of the existing host
    // symbol; a symbol of any other kind under that key is replaced in the outermost scope.
    if (it != scope.end() && it->second->k == Symbol::K::HostFunc) {
        s = it->second;
    } else {
        s = d->newSymbol(Symbol::K::HostFunc, name);
        scope[key] = s;   // a host routine may hide a built-in of the same name
    }
    s->hostDecls.push_back(h);
    return true;
}

// Parses a type text under saved parser state, in the same way as parseHeadingText. It returns
// nullptr when the parse aborts or stops before the text's end or a semicolon. An unnamed type
// such as a record takes the given name.
Type *Compiler::AddTypeS(const std::string &name, const std::string &declaration)
{
    DeclareDeferred();
    std::vector<CompilerMessage> saved = m_messages;
    bool savedSuppress = d->suppressErrors;
    d->suppressErrors = true;
    std::unique_ptr<Lexer> savedLex = std::move(d->lex);
    Token savedTok = d->tok;
    auto savedPushed = d->pushedBack;
    Type *t = nullptr;
    try {
        d->startDeclaration(declaration);
        auto savedScopes = d->scopes.size();
        (void)savedScopes;
        t = d->parseType(name);
        if (t->name.empty())
            t->name = name;
        // Text left after the type means the declaration was more than one type, so it is refused.
        if (d->tok.kind != Tok::Eof && d->tok.kind != Tok::Semi)
            t = nullptr;
    } catch (const CompileAbort &) {
        t = nullptr;
    }
    d->lex = std::move(savedLex);
    d->tok = savedTok;
    d->pushedBack = savedPushed;
    d->suppressErrors = savedSuppress;
    m_messages = saved;
    // The name is bound only on success; it replaces any earlier entry of that key in the
    // outermost scope.
    if (t) {
        std::string key = upperName(name);
        Symbol *s = d->newSymbol(Symbol::K::TypeName, name);
        s->type = t;
        d->scopes.front()[key] = s;
    }
    return t;
}

// Makes a distinct named type with the base's kind, size, range and managed flag, linked to the
// base by aliasOf. It returns nullptr when the base name is unknown.
Type *Compiler::AddTypeCopyN(const std::string &name, const std::string &baseTypeName)
{
    Type *base = FindType(baseTypeName);
    if (!base)
        return nullptr;
    Type *t = d->prog.newType(base->kind, base->size, name);
    t->low = base->low;
    t->high = base->high;
    t->managed = base->managed;
    t->aliasOf = base;
    Symbol *s = d->newSymbol(Symbol::K::TypeName, name);
    s->type = t;
    d->scopes.front()[upperName(name)] = s;
    return t;
}

Type *Compiler::FindType(const std::string &name) const
{
    Symbol *s = d->lookup(upperName(name));
    // Only type names and classes count; a constant or variable with that name gives nullptr.
    return s && (s->k == Symbol::K::TypeName || s->k == Symbol::K::Class) ? s->type : nullptr;
}

Type *Compiler::FindBaseType(BaseType code) const
{
    // BaseType::Class maps to the TObject type, and any code not listed gives nullptr.
    switch (code) {
    case BaseType::U8: return d->tByte;
    case BaseType::S8: return d->tShortInt;
    case BaseType::U16: return d->tWord;
    case BaseType::S16: return d->tSmallInt;
    case BaseType::U32: return d->tCardinal;
    case BaseType::S32: return d->tInteger;
    case BaseType::Single: return d->tSingle;
    case BaseType::Double: return d->tDouble;
    case BaseType::Extended: return d->tExtended;
    case BaseType::String: return d->tString;
    case BaseType::Pointer: return d->tPointer;
    case BaseType::PChar: return d->tPChar;
    case BaseType::Variant: return d->tVariant;
    case BaseType::S64: return d->tInt64;
    case BaseType::Char: return d->tChar;
    case BaseType::WideString: return d->tWideString;
    case BaseType::WideChar: return d->tWideChar;
    case BaseType::Currency: return d->tCurrency;
    case BaseType::UnicodeString: return d->tUnicodeString;
    case BaseType::Class: return d->tTObjectType;
    default: return nullptr;
    }
}

// Binds a typed constant in the outermost scope and fills in whichever numeric form the type reads
// from the other. A float type given i=3, d=0 gets d=3.0. A Currency type is stored scaled by
// 10000: d=1.25 with i=0 becomes i=12500.
bool Compiler::AddConstantN(const std::string &name, const std::string &typeName, const ConstValue &value)
{
    Type *t = FindType(typeName);
    if (!t)
        return false;
    Symbol *s = d->newSymbol(Symbol::K::Const, name);
    s->type = t;
    s->cv = value;
    s->cv.type = t;
    if (t->isFloat() && value.d == 0 && value.i != 0)
        s->cv.d = static_cast<double>(value.i);
    if (t->kind == Kind::Currency && value.i == 0 && value.d != 0)
        s->cv.i = static_cast<int64_t>(std::llround(value.d * 10000.0));
    d->scopes.front()[upperName(name)] = s;
    return true;
}

bool Compiler::AddConstant(const std::string &name, int64_t value, const std::string &typeName)
{
    ConstValue v;
    v.i = value;
    // Both forms are set, so a float type reads the value without conversion.
    v.d = static_cast<double>(value);
    return AddConstantN(name, typeName, v);
}

bool Compiler::AddConstant(const std::string &name, double value, const std::string &typeName)
{
    ConstValue v;
    // Only d is set; for a Currency type AddConstantN derives the scaled integer when i is zero.
    v.d = value;
    return AddConstantN(name, typeName, v);
}

bool Compiler::AddConstant(const std::string &name, const std::u16string &value, const std::string &typeName)
{
    ConstValue v;
    v.w = value;
    return AddConstantN(name, typeName, v);
}

// Evaluates a constant expression against the named type under saved parser state; an abort
// returns false and discards any messages the expression raised.
bool Compiler::AddConstantExpr(const std::string &name, const std::string &typeName, const std::string &expression)
{
    Type *t = FindType(typeName);
    if (!t)
        return false;
    std::vector<CompilerMessage> saved = m_messages;
    std::unique_ptr<Lexer> savedLex = std::move(d->lex);
    Token savedTok = d->tok;
    auto savedPushed = d->pushedBack;
    bool ok = true;
    ConstValue v;
    try {
        d->startDeclaration(expression);
        v = d->parseConstExpr(t);
    } catch (const CompileAbort &) {
        ok = false;
    }
    d->lex = std::move(savedLex);
    d->tok = savedTok;
    d->pushedBack = savedPushed;
    m_messages = saved;
    if (!ok)
        return false;
    Symbol *s = d->newSymbol(Symbol::K::Const, name);
    s->type = t;
    s->cv = v;
    s->cv.type = t;
    d->scopes.front()[upperName(name)] = s;
    return true;
}

// Declaring an existing name returns that class unchanged, whatever parent is passed. A class
// without a parent descends from TObject, except TObject itself. Two types are made and both point
// back at the declaration: the instance type and an unnamed class-reference type.
ClassDecl *Compiler::AddClassN(ClassDecl *parent, const std::string &name)
{
    if (ClassDecl *existing = FindClass(name))
        return existing;
    auto cls = std::make_unique<ClassDecl>();
    cls->name = name;
    cls->key = upperName(name);
    cls->parent = parent ? parent : (d->clsTObject && upperName(name) != "TOBJECT" ? d->clsTObject : nullptr);
    Type *t = d->prog.newType(Kind::Class, 4, name);
    t->cls = cls.get();
    cls->type = t;
    Type *ref = d->prog.newType(Kind::ClassRef, 8, "");
    ref->cls = cls.get();
    cls->refType = ref;
    d->prog.classes.push_back(std::move(cls));
    // The pointer is taken after ownership moves into prog.classes, which holds the declaration
    // from here on.
    ClassDecl *c = d->prog.classes.back().get();
    Symbol *s = d->newSymbol(Symbol::K::Class, name);
    s->type = t;
    s->cls = c;
    d->scopes.front()[c->key] = s;
    return c;
}

ClassDecl *Compiler::AddInterface(ClassDecl *parent, const std::string &name)
{
    ClassDecl *cls = AddClassN(parent, name);
    cls->isInterface = true;
    // Set again after AddClassN, so an interface without a parent gets none rather than TObject.
    cls->parent = parent;
    cls->type->kind = Kind::Interface;
    return cls;
}

ClassDecl *Compiler::FindClass(const std::string &name) const
{
    Symbol *s = d->lookup(upperName(name));
    return s && s->k == Symbol::K::Class ? s->cls : nullptr;
}

// Parses a method heading and appends it to the class. Each call appends, so repeated names sit
// side by side. A constructor's result is the class's own type.
bool Compiler::RegisterMethod(ClassDecl *cls, const std::string &declaration)
{
    DeclareDeferred();
    if (!cls)
        return false;
    std::string name;
    std::unique_ptr<Signature> sig;
    MethodDecl::Role role = MethodDecl::Role::Method;
    if (!d->parseHeading(declaration, name, sig, &role, true, nullptr))
        return false;
    // Set before layoutSignature so that the layout includes Self.
    sig->hasSelf = true;
    if (role == MethodDecl::Role::Constructor)
        sig->result = cls->type;
    d->layoutSignature(*sig);
    auto m = std::make_unique<MethodDecl>();
    m->name = name;
    m->key = upperName(name);
    m->role = role;
    m->sig = std::move(sig);
    m->declaration = declaration;
    cls->methods.push_back(std::move(m));
    return true;
}

bool Compiler::RegisterProperty(ClassDecl *cls, const std::string &name, const std::string &typeText, Access access)
{
    if (!cls)
        return false;
    // "Items Integer" style texts: index parameter types before the value type are
    // not used by the importers; "TColumn Integer" means item type then index type.
    std::vector<std::string> words;
    // Splits the text on spaces and tabs. The first word is the value type; each further word adds
    // a const index parameter, named Index1, Index2 and so on. "Integer String" gives an Integer
    // property indexed by one String.
    std::string w;
    for (char ch : typeText) {
        if (ch == ' ' || ch == '\t') {
            if (!w.empty())
                words.push_back(w);
            w.clear();
        } else {
            w += ch;
        }
    }
    if (!w.empty())
        words.push_back(w);
    if (words.empty())
        return false;
    Type *t = FindType(words[0]);
    if (!t)
        return false;
    auto p = std::make_unique<PropertyDecl>();
    p->name = name;
    p->key = upperName(name);
    p->type = t;
    for (size_t i = 1; i < words.size(); ++i) {
        Type *it = FindType(words[i]);
        // One unknown index type refuses the whole property, and nothing is added to the class.
        if (!it)
            return false;
        Param prm;
        prm.name = "Index" + std::to_string(i);
        prm.type = it;
        prm.mode = ParamMode::Const;
        p->indexParams.push_back(prm);
    }
    // Read gives a read-only property, Write a write-only one, and any other access both.
    p->canRead = access != Access::Write;
    p->canWrite = access != Access::Read;
    cls->properties.push_back(std::move(p));
    return true;
}

bool Compiler::SetDefaultProperty(ClassDecl *cls, const std::string &name)
{
    DeclareDeferred();
    if (!cls)
        return false;
    std::string key = upperName(name);
    // The first property with the key wins when names repeat; the index stored is its position in
    // cls->properties.
    for (size_t i = 0; i < cls->properties.size(); ++i)
        if (cls->properties[i]->key == key) {
            cls->defaultProperty = static_cast<int>(i);
            return true;
        }
    return false;
}

bool Compiler::AddRegisteredVariable(const std::string &name, const std::string &typeName)
{
    Type *t = FindType(typeName);
    if (!t)
        return false;
    // The routine context is cleared while the variable is made and restored afterwards, so the
    // variable is created with no routine active even during a compile.
    ProcCtx *saved = d->proc;
    d->proc = nullptr;
    Symbol *s = d->newSymbol(Symbol::K::Var, name);
    s->type = t;
    s->storage = Symbol::Storage::Global;
    s->offset = d->allocGlobal(t->slotSize());
    d->prog.globals.push_back({name, t, s->offset, false});
    // Managed records and static arrays register each managed part at its own address. A string
    // part at offset 8 of a record placed at 64 is listed at 72, while any other managed type is
    // listed once at its own offset.
    if (typeIsManaged(t)) {
        if (t->kind == Kind::Record || t->kind == Kind::StaticArray)
            for (const ManagedPart &m : t->managedParts)
                d->prog.globalManaged.push_back({s->offset + m.offset, m.type});
        else
            d->prog.globalManaged.push_back({s->offset, t});
    }
    d->scopes.front()[upperName(name)] = s;
    d->proc = saved;
    return true;
}

bool Compiler::AddRegisteredPTRVariable(const std::string &name, const std::string &typeName)
{
    Type *t = FindType(typeName);
    if (!t)
        return false;
    // Only an 8-byte slot for an address is allocated, with indirect storage and the indirect flag
    // set in globals; nothing is listed as managed.
    Symbol *s = d->newSymbol(Symbol::K::Var, name);
    s->type = t;
    s->storage = Symbol::Storage::GlobalIndirect;
    s->offset = d->allocGlobal(8);
    d->prog.globals.push_back({name, t, s->offset, true});
    d->scopes.front()[upperName(name)] = s;
    return true;
}

void Compiler::DeferDeclarations(std::function<void(Compiler &)> declare)
{
    // Queued only: the declarations run at the next DeclareDeferred, which every declaring call
    // and BuildCatalogue make first.
    m_deferred.push_back(std::move(declare));
}

void Compiler::DeclareDeferred()
{
    if (m_deferred.empty())
        return;
    // The queue is moved out before running, so the Add calls inside the declarations, which call
    // DeclareDeferred themselves, find it empty and do not run entries twice; entries queued
    // meanwhile wait for the next call.
    std::vector<std::function<void(Compiler &)>> pending = std::move(m_deferred);
    m_deferred.clear();
    // The declarations see the host's names only, as before the script: its scopes, the
    // routine, the with statements, the trial parse and the type section being read are
    // put aside meanwhile and the reading goes on where it was.
    Impl &x = *d;
    // Moves the script's state aside on construction and puts it back on destruction, which runs
    // even when a declaration throws.
    struct Aside {
        Impl &x;
        std::vector<std::unordered_map<std::string, Symbol *>> scopes;
        std::vector<WithScope> withs;
        ProcCtx *proc;
        std::vector<Token> *recording;
        std::vector<Impl::PendingPointer> *pendingPointers;
        bool suppressErrors;
        std::optional<CompilerMessage> trialError, lastTrialError;
        int lastOp;
        std::unique_ptr<Lexer> lex;
        Token tok;
        std::vector<Token> pushedBack;
        // All scopes but the outermost are moved out, and resize(1) then drops the moved-from
        // entries, leaving only the host's names visible.
        explicit Aside(Impl &impl)
            : x(impl), scopes(std::make_move_iterator(impl.scopes.begin() + 1), std::make_move_iterator(impl.scopes.end())),
              withs(std::move(impl.withs)), proc(impl.proc), recording(impl.recording), pendingPointers(impl.pendingPointers),
              suppressErrors(impl.suppressErrors), trialError(std::move(impl.trialError)),
              lastTrialError(std::move(impl.lastTrialError)), lastOp(impl.lastOp), lex(std::move(impl.lex)), tok(impl.tok),
              pushedBack(std::move(impl.pushedBack))
        {
            x.scopes.resize(1);
            x.withs.clear();
            x.proc = nullptr;
            x.recording = nullptr;
            x.pendingPointers = nullptr;
            x.suppressErrors = false;
            x.trialError.reset();
            x.lastTrialError.reset();
            x.pushedBack.clear();
        }
        ~Aside()
        {
            // Drops any scopes the declarations opened before the script's scopes are put back on
            // top.
            x.scopes.resize(1);
            for (auto &scope : scopes)
                x.scopes.push_back(std::move(scope));
            x.withs = std::move(withs);
            x.proc = proc;
            x.recording = recording;
            x.pendingPointers = pendingPointers;
            x.suppressErrors = suppressErrors;
            x.trialError = std::move(trialError);
            x.lastTrialError = std::move(lastTrialError);
            x.lastOp = lastOp;
            x.lex = std::move(lex);
            x.tok = std::move(tok);
            x.pushedBack = std::move(pushedBack);
        }
    } aside(x);
    for (auto &declare : pending)
        declare(*this);
}

// Runs pending declarations first, then lists every routine, constant, variable and type in every
// scope. The order follows the hash maps, so it is not fixed. Parameters read like "A: Integer; B:
// array of String".
Compiler::Catalogue Compiler::BuildCatalogue() const
{
    d->c.DeclareDeferred();
    Catalogue cat;
    for (const auto &scope : d->scopes) {
        for (const auto &[key, s] : scope) {
            switch (s->k) {
            case Symbol::K::HostFunc:
                // Each overload of a host routine is listed as a routine of its own.
                for (HostFuncDecl *h : s->hostDecls) {
                    Catalogue::Routine r;
                    r.name = h->name;
                    for (const Param &p : h->sig->params) {
                        if (!r.params.empty())
                            r.params += "; ";
                        r.params += p.name;
                        // A parameter without a type shows its name alone.
                        if (p.type)
                            r.params += ": " + (p.openArray ? "array of " + typeDisplayName(p.type) : typeDisplayName(p.type));
                    }
                    // Procedures keep an empty result type.
                    if (h->sig->result)
                        r.resultType = typeDisplayName(h->sig->result);
                    cat.routines.push_back(r);
                }
                break;
            case Symbol::K::Const:
                cat.constants.emplace_back(s->name, s->type ? typeDisplayName(s->type) : "");
                break;
            case Symbol::K::Var:
                cat.variables.emplace_back(s->name, s->type ? typeDisplayName(s->type) : "");
                break;
            case Symbol::K::TypeName:
            case Symbol::K::Class:
                cat.types.push_back(s->name);
                break;
            default:
                break;
            }
        }
    }
    return cat;
}

} // namespace pas
