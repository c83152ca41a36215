#include "PasLexer.h"
#include "PasRuntime.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace pas {

namespace {

// Keys are upper case because next() looks up the upper-cased identifier; the table is built once,
// on first use.
const std::unordered_map<std::string, Tok> &reservedWords()
{
    static const std::unordered_map<std::string, Tok> words = {
        {"AND", Tok::And}, {"ARRAY", Tok::Array}, {"AS", Tok::As}, {"BEGIN", Tok::Begin},
        {"CASE", Tok::Case}, {"CLASS", Tok::Class}, {"CONST", Tok::Const},
        {"CONSTRUCTOR", Tok::Constructor}, {"DESTRUCTOR", Tok::Destructor}, {"DIV", Tok::Div},
        {"DO", Tok::Do}, {"DOWNTO", Tok::Downto}, {"ELSE", Tok::Else}, {"END", Tok::End},
        {"EXCEPT", Tok::Except}, {"FINALLY", Tok::Finally}, {"FOR", Tok::For},
        {"FORWARD", Tok::Forward}, {"FUNCTION", Tok::Function}, {"GOTO", Tok::Goto},
        {"IF", Tok::If}, {"IN", Tok::In}, {"INHERITED", Tok::Inherited}, {"IS", Tok::Is},
        {"LABEL", Tok::Label}, {"MOD", Tok::Mod}, {"NIL", Tok::Nil}, {"NOT", Tok::Not},
        {"OF", Tok::Of}, {"OR", Tok::Or}, {"OUT", Tok::Out}, {"PACKED", Tok::Packed},
        {"PROCEDURE", Tok::Procedure}, {"PROGRAM", Tok::Program}, {"PROPERTY", Tok::Property},
        {"RAISE", Tok::Raise}, {"RECORD", Tok::Record}, {"REPEAT", Tok::Repeat},
        {"SET", Tok::Set}, {"SHL", Tok::Shl}, {"SHR", Tok::Shr}, {"THEN", Tok::Then},
        {"TO", Tok::To}, {"TRY", Tok::Try}, {"TYPE", Tok::Type}, {"UNTIL", Tok::Until},
        {"USES", Tok::Uses}, {"VAR", Tok::Var}, {"WHILE", Tok::While}, {"WITH", Tok::With},
        {"XOR", Tok::Xor}, {"INTERFACE", Tok::Interface},
        {"IMPLEMENTATION", Tok::Implementation}, {"UNIT", Tok::Unit}, {"OBJECT", Tok::Object},
        {"EXTERNAL", Tok::External},
    };
    return words;
}

// Only ASCII letters and the underscore start a name, so a non-ASCII letter reaches next()'s
// default case and is reported as an invalid character.
bool isIdentStart(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentChar(char16_t c)
{
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// Answers -1 for a character that is not a hex digit; callers test for >= 0 rather than for a
// digit class.
int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Every character above 127 becomes '?', so a directive's name and argument compare as plain
// ASCII.
std::string asciiOf(const std::u16string &s)
{
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Every byte up to and including the space counts as blank, control characters included.
std::string trimmed(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

} // namespace

// Only ASCII letters change; bytes of multi-byte characters pass through untouched.
std::string upperName(const std::string &name)
{
    std::string out = name;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

// For a reserved word the map is searched for its value and the key lower-cased (Tok::Begin gives
// "begin"). The returned pointer is into a thread_local buffer, so it stays valid only until the
// next reserved-word lookup on the same thread.
const char *tokenName(Tok kind)
{
    switch (kind) {
    case Tok::Eof: return "end of file";
    case Tok::Ident: return "identifier";
    case Tok::Int: return "integer constant";
    case Tok::Float: return "float constant";
    case Tok::String: return "string constant";
    case Tok::Plus: return "+";
    case Tok::Minus: return "-";
    case Tok::Star: return "*";
    case Tok::Slash: return "/";
    case Tok::Eq: return "=";
    case Tok::Ne: return "<>";
    case Tok::Lt: return "<";
    case Tok::Le: return "<=";
    case Tok::Gt: return ">";
    case Tok::Ge: return ">=";
    case Tok::LParen: return "(";
    case Tok::RParen: return ")";
    case Tok::LBrack: return "[";
    case Tok::RBrack: return "]";
    case Tok::Dot: return ".";
    case Tok::DotDot: return "..";
    case Tok::Comma: return ",";
    case Tok::Semi: return ";";
    case Tok::Colon: return ":";
    case Tok::Assign: return ":=";
    case Tok::Caret: return "^";
    case Tok::At: return "@";
    default:
        for (const auto &[word, tok] : reservedWords())
            if (tok == kind) {
                static thread_local std::string lower;
                lower = word;
                for (char &c : lower)
                    c = static_cast<char>(c | 0x20);
                return lower.c_str();
            }
        return "?";
    }
}

// Defines are stored upper-cased because directive() upper-cases its argument, which makes $IFDEF
// case-insensitive.
Lexer::Lexer(std::u16string text, const std::set<std::string> &defines)
    : m_text(std::move(text))
{
    for (const std::string &d : defines)
        m_defines.insert(upperName(d));
}

// A replaying lexer has no text: next() hands out the shared tokens in order.
Lexer::Lexer(std::shared_ptr<const Lexed> lexed)
    : m_lexed(std::move(lexed))
{
}

// Each byte is widened on its own, so a byte above 127 becomes a code unit U+0080 to U+00FF. The
// token list ends with its Eof token, and the errors are kept beside it so a cached result carries
// them too.
std::shared_ptr<const Lexer::Lexed> Lexer::LexedDeclaration(const std::string &text)
{
    static DeclarationCache<Lexed> cache;
    if (std::shared_ptr<const Lexed> known = cache.Find(text))
        return known;
    auto lexed = std::make_shared<Lexed>();
    Lexer lexer(std::u16string(text.begin(), text.end()));
    do
        lexed->tokens.push_back(lexer.next());
    while (lexed->tokens.back().kind != Tok::Eof);
    lexed->errors = lexer.errors();
    cache.Keep(text, lexed);
    return lexed;
}

// Past the end this gives 0, which is also a legal character; callers that must tell the two apart
// check m_pos as well.
char16_t Lexer::peek(size_t ahead) const
{
    size_t p = m_pos + ahead;
    return p < m_text.size() ? m_text[p] : u'\0';
}

// Only '\n' starts a new row; a '\r' counts as a column. At the end this does nothing, so loops
// that advance past a missing terminator cannot run over the text.
void Lexer::advance()
{
    if (m_pos >= m_text.size())
        return;
    if (m_text[m_pos] == '\n') {
        ++m_row;
        m_col = 1;
    } else {
        ++m_col;
    }
    ++m_pos;
}

void Lexer::error(SourcePos where, std::string message)
{
    // One bad character can start a long run of them; a capped list keeps a
    // binary file fed to the compiler from filling memory with messages.
    if (m_errors.size() < 100)
        m_errors.push_back({where, std::move(message)});
}

// parentActive is captured when the branch opens, so a branch nested inside a switched-off one
// stays off even after its $ELSE flips taking.
bool Lexer::active() const
{
    return m_branches.empty() || (m_branches.back().taking && m_branches.back().parentActive);
}

// The name is the leading run of identifier characters, and the argument is the first identifier
// after it, upper-cased: "IFDEF Debug x" gives IFDEF and DEBUG. $IFDEF, $ELSE and $ENDIF are
// handled even in dead text so that nesting stays balanced; the other directives act only when
// active() holds.
void Lexer::directive(const std::u16string &body, SourcePos where)
{
    std::string text = trimmed(asciiOf(body));
    size_t sp = 0;
    while (sp < text.size() && (isIdentChar(static_cast<unsigned char>(text[sp]))))
        ++sp;
    std::string name = upperName(text.substr(0, sp));
    std::string arg = upperName(trimmed(text.substr(sp)));
    size_t argEnd = 0;
    while (argEnd < arg.size() && isIdentChar(static_cast<unsigned char>(arg[argEnd])))
        ++argEnd;
    arg = arg.substr(0, argEnd);

    if (name == "IFDEF" || name == "IFNDEF") {
        bool defined = m_defines.count(arg) != 0;
        bool take = name == "IFDEF" ? defined : !defined;
        m_branches.push_back({take, active(), false, where});
    } else if (name == "ELSE") {
        if (m_branches.empty() || m_branches.back().seenElse) {
            error(where, "$ELSE without $IFDEF");
            return;
        }
        // seenElse makes a second $ELSE for the same branch an error instead of flipping it back.
        m_branches.back().taking = !m_branches.back().taking;
        m_branches.back().seenElse = true;
    } else if (name == "ENDIF") {
        if (m_branches.empty()) {
            error(where, "$ENDIF without $IFDEF");
            return;
        }
        m_branches.pop_back();
    } else if (!active()) {
        return;
    } else if (name == "DEFINE") {
        if (arg.empty())
            error(where, "$DEFINE needs a name");
        else
            m_defines.insert(arg);
    } else if (name == "UNDEF") {
        m_defines.erase(arg);
    } else if (name == "I" || name == "INCLUDE") {
        // the file name as written (UTF-8): quotes around it, case kept
        std::string file;
        // The name is rebuilt from the raw body, encoded as UTF-8, rather than from the ASCII
        // form, so that case and non-ASCII characters survive.
        for (size_t i = 0; i < body.size(); ++i) {
            const char32_t ch = body[i];
            if (ch < 0x80) {
                file += static_cast<char>(ch);
            } else if (ch < 0x800) {
                file += static_cast<char>(0xC0 | (ch >> 6));
                file += static_cast<char>(0x80 | (ch & 0x3F));
            } else {
                file += static_cast<char>(0xE0 | (ch >> 12));
                file += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
                file += static_cast<char>(0x80 | (ch & 0x3F));
            }
        }
        // sp, measured on the trimmed ASCII form, is the length of the directive name, so this
        // drops "I" or "INCLUDE": "I 'unit.inc'" leaves "unit.inc" once the quotes go.
        file = trimmed(trimmed(file).substr(sp));
        if (file.size() >= 2 && file.front() == '\'' && file.back() == '\'')
            file = file.substr(1, file.size() - 2);
        if (file == "+" || file == "-")
            return;   // {$I+} and {$I-}: the input-output check switch, not an include
        if (file.empty())
            error(where, "$I needs a file name");
        else
            include(file, where);
    }
    // Other switches ({$H+}, {$MODE ...}) and the host's own macros are not ours:
    // the host expands its macros before the text reaches the compiler.
}

// Nesting is limited to 16 levels. The reader may overwrite why with its own reason; without a
// reader the default text is reported.
void Lexer::include(const std::string &name, SourcePos where)
{
    if (m_outer.size() >= 16) {
        error(where, "Include files nested too deep: " + name);
        return;
    }
    std::u16string text;
    std::string why = "included files are not read here";
    if (!m_includeReader || !m_includeReader(name, text, why)) {
        error(where, "Cannot include " + name + ": " + why);
        return;
    }
    // The new text's base starts one past the end of every range handed out so far. With a main
    // text at base 0 of 100 characters, the include gets base 101.
    m_nextBase = std::max(m_nextBase, m_base + m_text.size()) + 1;
    m_outer.push_back({std::move(m_text), m_pos, m_row, m_col, m_base});
    m_text = std::move(text);
    m_pos = 0;
    m_row = 1;
    m_col = 1;
    m_base = m_nextBase;
}

bool Lexer::leaveInclude()
{
    if (m_outer.empty())
        return false;
    m_nextBase = std::max(m_nextBase, m_base + m_text.size()) + 1;
    Outer &o = m_outer.back();
    m_text = std::move(o.text);
    m_pos = o.pos;
    m_row = o.row;
    m_col = o.col;
    m_base = o.base;
    m_outer.pop_back();
    return true;
}

// Runs until a token can start. At the end of an included text it returns to the outer text and
// keeps going. NUL and the byte-order mark count as blanks.
void Lexer::skipBlanksAndComments()
{
    for (;;) {
        char16_t c = peek();
        if (c == 0 && m_pos >= m_text.size()) {
            if (leaveInclude())
                continue;
            return;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0 || c == 0xFEFF) {
            advance();
            continue;
        }
        if (c == '/' && peek(1) == '/') {
            while (m_pos < m_text.size() && peek() != '\n')
                advance();
            continue;
        }
        // Comments do not nest; the first closer ends one. The body is gathered only for
        // directives, and it starts with the '$', which substr(1) removes.
        bool brace = c == '{';
        bool paren = c == '(' && peek(1) == '*';
        if (brace || paren) {
            SourcePos start = here();
            advance();
            if (paren)
                advance();
            bool isDirective = peek() == '$';
            std::u16string body;
            bool closed = false;
            while (m_pos < m_text.size()) {
                if (brace && peek() == '}') {
                    advance();
                    closed = true;
                    break;
                }
                if (paren && peek() == '*' && peek(1) == ')') {
                    advance();
                    advance();
                    closed = true;
                    break;
                }
                if (isDirective)
                    body += peek();
                advance();
            }
            // Returning here leaves m_pos at the end of the text, so next() then gives Eof.
            if (!closed) {
                error(start, "Unterminated comment");
                return;
            }
            // directive() may switch m_text to an included text, and the continue then reads on
            // from the start of that text.
            if (isDirective)
                directive(body.substr(1), start);
            continue;
        }
        if (!active()) {
            // Text of a switched-off branch: only comments (which hold the
            // directives) and string literals (which may hold braces) matter.
            if (c == '\'') {
                advance();
                // A doubled quote simply ends one skipped literal and starts another, which has
                // the same effect. A literal that reaches the newline stops there rather than
                // swallowing the rest of the file.
                while (m_pos < m_text.size() && peek() != '\'' && peek() != '\n')
                    advance();
                advance();
            } else {
                advance();
            }
            continue;
        }
        return;
    }
}

Token Lexer::next()
{
    // After the last token the final one, Eof, is repeated for every further call.
    if (m_lexed) {
        const std::vector<Token> &tokens = m_lexed->tokens;
        return tokens[m_lexedNext < tokens.size() ? m_lexedNext++ : tokens.size() - 1];
    }
restart:
    skipBlanksAndComments();
    Token t;
    t.where = here();
    if (m_pos >= m_text.size()) {
        // An open branch is reported once, at its $IFDEF, and the stack is cleared, so later calls
        // give Eof quietly.
        if (!m_branches.empty()) {
            error(m_branches.back().where, "Missing $ENDIF");
            m_branches.clear();
        }
        t.kind = Tok::Eof;
        return t;
    }
    char16_t c = peek();
    // spelling keeps the case as written; ident is upper case and is used for the reserved-word
    // lookup.
    if (isIdentStart(c)) {
        std::string name;
        while (isIdentChar(peek())) {
            name += static_cast<char>(peek());
            advance();
        }
        t.spelling = name;
        t.ident = upperName(name);
        auto it = reservedWords().find(t.ident);
        t.kind = it == reservedWords().end() ? Tok::Ident : it->second;
        return t;
    }
    // '$' starts a hex number only when a hex digit follows; a lone '$' falls to the default case
    // below.
    if (isDigit(c) || (c == '$' && hexValue(peek(1)) >= 0)) {
        uint64_t v = 0;
        bool overflow = false;
        if (c == '$') {
            advance();
            while (hexValue(peek()) >= 0) {
                // A nonzero top nibble before the shift means a 17th significant digit.
                // $FFFFFFFFFFFFFFFF still fits and is stored as -1 with intTooBig false.
                if (v >> 60)
                    overflow = true;
                v = v * 16 + static_cast<uint64_t>(hexValue(peek()));
                advance();
            }
            t.kind = Tok::Int;
            t.intValue = static_cast<int64_t>(v);
            t.intTooBig = overflow;
            return t;
        }
        std::string digits;
        while (isDigit(peek())) {
            digits += static_cast<char>(peek());
            advance();
        }
        bool isFloat = false;
        // A digit must follow the '.', so "1..5" lexes as Int, DotDot, Int.
        if (peek() == '.' && isDigit(peek(1))) {
            isFloat = true;
            digits += '.';
            advance();
            while (isDigit(peek())) {
                digits += static_cast<char>(peek());
                advance();
            }
        }
        // The exponent is taken only when a digit follows the e or its sign; in "1e" the number
        // ends before the e, and the e then starts an identifier.
        if ((peek() == 'e' || peek() == 'E')
            && (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            isFloat = true;
            digits += 'e';
            advance();
            if (peek() == '+' || peek() == '-') {
                digits += static_cast<char>(peek());
                advance();
            }
            while (isDigit(peek())) {
                digits += static_cast<char>(peek());
                advance();
            }
        }
        t.spelling = digits;
        if (isFloat) {
            t.kind = Tok::Float;
            t.floatValue = cStrtold(digits.c_str(), nullptr);
            return t;
        }
        for (char d : digits) {
            // The test is stricter than needed, but any value it flags is already above INT64_MAX,
            // so intTooBig ends up the same.
            if (v > (UINT64_MAX - 9) / 10)
                overflow = true;
            v = v * 10 + static_cast<uint64_t>(d - '0');
        }
        t.kind = Tok::Int;
        t.intValue = static_cast<int64_t>(v);
        // A decimal above INT64_MAX, such as 9223372036854775808, is marked too big, and its value
        // is kept as a float.
        t.intTooBig = overflow || v > static_cast<uint64_t>(INT64_MAX);
        if (t.intTooBig)
            t.floatValue = cStrtold(digits.c_str(), nullptr);
        return t;
    }
    // A string is any run of quoted pieces and #codes joined together, as in 'a'#13#10'b'. A
    // doubled quote inside a piece gives one quote.
    if (c == '\'' || c == '#') {
        t.kind = Tok::String;
        for (;;) {
            if (peek() == '\'') {
                advance();
                for (;;) {
                    // An unterminated string reports an error and still returns the text read so
                    // far.
                    if (m_pos >= m_text.size() || peek() == '\n' || peek() == '\r') {
                        error(t.where, "Unterminated string");
                        return t;
                    }
                    if (peek() == '\'') {
                        if (peek(1) == '\'') {
                            t.text += u'\'';
                            advance();
                            advance();
                            continue;
                        }
                        advance();
                        break;
                    }
                    t.text += peek();
                    advance();
                }
            } else if (peek() == '#') {
                SourcePos at = here();
                advance();
                uint32_t code = 0;
                bool any = false;
                if (peek() == '$') {
                    advance();
                    while (hexValue(peek()) >= 0) {
                        code = code * 16 + static_cast<uint32_t>(hexValue(peek()));
                        // A code past 0xFFFF is pinned at 0x10000 so that further digits cannot
                        // wrap it; the check below then reports it and puts '?' in its place.
                        if (code > 0xFFFF)
                            code = 0x10000;
                        any = true;
                        advance();
                    }
                } else {
                    while (isDigit(peek())) {
                        code = code * 10 + static_cast<uint32_t>(peek() - '0');
                        if (code > 0xFFFF)
                            code = 0x10000;
                        any = true;
                        advance();
                    }
                }
                if (!any || code > 0xFFFF) {
                    error(at, "Invalid character code");
                    code = '?';
                }
                t.text += static_cast<char16_t>(code);
            } else {
                break;
            }
        }
        return t;
    }
    advance();
    switch (c) {
    case '+': t.kind = Tok::Plus; break;
    case '-': t.kind = Tok::Minus; break;
    case '*': t.kind = Tok::Star; break;
    case '/': t.kind = Tok::Slash; break;
    case '=': t.kind = Tok::Eq; break;
    // "(." and ".)" are the alternative spellings of "[" and "]".
    case '(':
        if (peek() == '.') {
            advance();
            t.kind = Tok::LBrack;
        } else {
            t.kind = Tok::LParen;
        }
        break;
    case ')': t.kind = Tok::RParen; break;
    case '[': t.kind = Tok::LBrack; break;
    case ']': t.kind = Tok::RBrack; break;
    case ',': t.kind = Tok::Comma; break;
    case ';': t.kind = Tok::Semi; break;
    case '^': t.kind = Tok::Caret; break;
    case '@': t.kind = Tok::At; break;
    case '<':
        if (peek() == '=') {
            advance();
            t.kind = Tok::Le;
        } else if (peek() == '>') {
            advance();
            t.kind = Tok::Ne;
        } else {
            t.kind = Tok::Lt;
        }
        break;
    case '>':
        if (peek() == '=') {
            advance();
            t.kind = Tok::Ge;
        } else {
            t.kind = Tok::Gt;
        }
        break;
    case ':':
        if (peek() == '=') {
            advance();
            t.kind = Tok::Assign;
        } else {
            t.kind = Tok::Colon;
        }
        break;
    case '.':
        if (peek() == '.') {
            advance();
            t.kind = Tok::DotDot;
        } else if (peek() == ')') {
            advance();
            t.kind = Tok::RBrack;
        } else {
            t.kind = Tok::Dot;
        }
        break;
    default:
        // The bad character has already been consumed by advance(), so scanning restarts after it
        // and a token is still returned.
        error(t.where, "Invalid character");
        goto restart;
    }
    return t;
}

} // namespace pas
