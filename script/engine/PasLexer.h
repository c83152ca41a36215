#pragma once
// Tokens of the Pascal-dialect script language, with the conditional-compilation
// directives folded in: the parser never sees text of a branch that is switched off.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pas {

/// What was made once from a host declaration's text, shared by every thread. A host
/// declares a fixed set of texts; one that makes up texts without end only starts the
/// cache again.
template <typename Value>
class DeclarationCache
{
public:
    std::shared_ptr<const Value> Find(const std::string &text) const
    {
        std::lock_guard<std::mutex> lock(m_guard);
        auto it = m_values.find(text);
        return it == m_values.end() ? nullptr : it->second;
    }
    void Keep(const std::string &text, std::shared_ptr<const Value> value)
    {
        std::lock_guard<std::mutex> lock(m_guard);
        if (m_values.size() >= 20000)
            m_values.clear();
        m_values.insert_or_assign(text, std::move(value));
    }

private:
    mutable std::mutex m_guard;
    std::unordered_map<std::string, std::shared_ptr<const Value>> m_values;
};

enum class Tok : uint8_t {
    Eof, Ident, Int, Float, String,
    // symbols
    Plus, Minus, Star, Slash, Eq, Ne, Lt, Le, Gt, Ge, LParen, RParen, LBrack, RBrack,
    Dot, DotDot, Comma, Semi, Colon, Assign, Caret, At,
    // reserved words
    And, Array, As, Begin, Case, Class, Const, Constructor, Destructor, Div, Do, Downto,
    Else, End, Except, Finally, For, Forward, Function, Goto, If, In, Inherited, Is,
    Label, Mod, Nil, Not, Of, Or, Out, Packed, Procedure, Program, Property, Raise,
    Record, Repeat, Set, Shl, Shr, Then, To, Try, Type, Until, Uses, Var, While, With, Xor,
    Interface, Implementation, Unit, Object, External
};

/// Where a token or a message sits: offset into the script text and its 1-based row and column.
struct SourcePos {
    uint32_t pos = 0;
    uint32_t row = 1;
    uint32_t col = 1;
};

struct Token {
    Tok kind = Tok::Eof;
    SourcePos where;
    std::string ident;        // upper-cased name for identifiers and reserved words
    std::string spelling;     // the name as written
    int64_t intValue = 0;
    long double floatValue = 0;
    std::u16string text;      // string literal, #nn parts joined
    bool intTooBig = false;
};

/// Returns the display spelling of a token kind ("begin", ":=", ...).
const char *tokenName(Tok kind);

/// Upper-cases ASCII letters only, as the engine compares names.
std::string upperName(const std::string &name);

class Lexer {
public:
    struct Error {
        SourcePos where;
        std::string message;
    };

    /// Reads `text`; `defines` are the names switched on before the first line.
    Lexer(std::u16string text, const std::set<std::string> &defines = {});

    /// The tokens and errors of a whole text, read once.
    struct Lexed {
        std::vector<Token> tokens;   // the last one is the end of the text
        std::vector<Error> errors;
    };
    /// Hands out `lexed` again, token by token (the end of the text repeats).
    explicit Lexer(std::shared_ptr<const Lexed> lexed);
    /// A host declaration's text (each byte one character, no defines) read once per
    /// process: the host declares the same texts on every compile.
    static std::shared_ptr<const Lexed> LexedDeclaration(const std::string &text);

    /// Reads the text of an included file ({$I name}, {$INCLUDE name}): true with its text,
    /// false with the reason in `error`.
    using IncludeReader = std::function<bool(const std::string &name, std::u16string &text, std::string &error)>;
    /// Without a reader an include directive is an error.
    void SetIncludeReader(IncludeReader reader) { m_includeReader = std::move(reader); }

    /// The next token; errors (bad characters, unterminated strings and comments,
    /// unbalanced directives) are collected and the lexer goes on.
    Token next();
    const std::vector<Error> &errors() const { return m_lexed ? m_lexed->errors : m_errors; }
    const std::u16string &text() const { return m_text; }

private:
    char16_t peek(size_t ahead = 0) const;
    void advance();
    void skipBlanksAndComments();
    void directive(const std::u16string &body, SourcePos where);
    void skipInactive();
    bool active() const;
    SourcePos here() const { return {static_cast<uint32_t>(m_base + m_pos), m_row, m_col}; }
    void include(const std::string &name, SourcePos where);
    /// Back in the including text at the end of an included one; false at the very end.
    bool leaveInclude();
    void error(SourcePos where, std::string message);

    std::u16string m_text;
    size_t m_pos = 0;
    uint32_t m_row = 1;
    uint32_t m_col = 1;
    std::set<std::string> m_defines;
    struct Branch {
        bool taking;        // this branch is compiled
        bool parentActive;
        bool seenElse;
        SourcePos where;
    };
    std::vector<Branch> m_branches;
    // the texts an include left, innermost last; positions in an included text come after
    // those of every text read before it, so that no two places share one
    struct Outer {
        std::u16string text;
        size_t pos;
        uint32_t row, col;
        size_t base;
    };
    std::vector<Outer> m_outer;
    size_t m_base = 0;
    size_t m_nextBase = 0;
    IncludeReader m_includeReader;
    std::vector<Error> m_errors;
    std::shared_ptr<const Lexed> m_lexed;
    size_t m_lexedNext = 0;
};

} // namespace pas
