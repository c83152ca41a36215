// Tokens and conditional directives: comments of all three kinds, strings with doubled
// quotes and character codes, hexadecimal numbers, case-insensitive words.

#include "PasLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pulls tokens from a fresh Lexer until it reports Eof and returns them without the Eof token, so
// an empty text gives an empty vector; `defines` are the symbols the host declares before the text
// is read.
std::vector<pas::Token> tokensOf(const std::u16string &text, const std::set<std::string> &defines = {})
{
    pas::Lexer lex(text, defines);
    std::vector<pas::Token> out;
    for (;;) {
        pas::Token t = lex.next();
        if (t.kind == pas::Tok::Eof)
            break;
        out.push_back(t);
    }
    return out;
}

// Spells tokens as one space-separated string: identifiers as the lexer stores them (the cases
// show "myVar" becoming "MYVAR"), integers in decimal, strings in double quotes, and every other
// kind, keywords included, by tokenName.
std::string spelled(const std::vector<pas::Token> &tokens)
{
    std::string s;
    for (const pas::Token &t : tokens) {
        if (!s.empty())
            s += ' ';
        switch (t.kind) {
        case pas::Tok::Ident: s += t.ident; break;
        case pas::Tok::Int: s += std::to_string(t.intValue); break;
        case pas::Tok::String: {
            s += '"';
            for (char16_t c : t.text)
                s += c < 32 ? '#' + std::to_string(c) : std::string(1, static_cast<char>(c));
            s += '"';
            break;
        }
        default: s += pas::tokenName(t.kind); break;
        }
    }
    return s;
}

struct Case {
    const char *name;
    std::u16string text;
    std::set<std::string> defines;
    const char *expected;
};

class PasLexerTest : public ::testing::TestWithParam<Case> {
};

TEST_P(PasLexerTest, Tokens)
{
    const Case &c = GetParam();
    pas::Lexer lex(c.text, c.defines);
    std::vector<pas::Token> tokens = tokensOf(c.text, c.defines);
    EXPECT_EQ(spelled(tokens), c.expected) << c.name;
}

// Each case gives the text, the symbols the host defines and the expected spelling. "ifdef on from
// the host" passes a lowercase "x" that still turns on {$IFDEF X}, so the expected output relies
// on directive names being case-insensitive.
const Case kCases[] = {
    {"words are case-insensitive", u"Begin END bEgIn myVar", {}, "begin end begin MYVAR"},
    {"three comment kinds", u"a // line\nb { brace } c (* paren *) d", {}, "A B C D"},
    {"doubled quotes", u"'it''s'", {}, "\"it's\""},
    {"character codes join strings", u"'a'#13#10'b'#$41", {}, "\"a#13#10bA\""},
    {"hexadecimal numbers", u"$FF $10 255", {}, "255 16 255"},
    {"operators", u":= <> <= >= .. ( ) [ ]", {}, ":= <> <= >= .. ( ) [ ]"},
    {"ifdef off", u"a {$IFDEF X} b {$ENDIF} c", {}, "A C"},
    {"ifdef on from the host", u"a {$IFDEF X} b {$ENDIF} c", {"x"}, "A B C"},
    {"ifndef and else", u"{$IFNDEF X} a {$ELSE} b {$ENDIF}", {}, "A"},
    {"define in the text", u"{$DEFINE Y}{$IFDEF Y} y {$ENDIF}", {}, "Y"},
    {"undef", u"{$DEFINE Y}{$UNDEF Y}{$IFDEF Y} y {$ELSE} n {$ENDIF}", {}, "N"},
    {"nested branches inside an off branch", u"{$IFDEF A}{$IFDEF B} x {$ELSE} y {$ENDIF}{$ENDIF} z", {"B"}, "Z"},
    {"braces inside strings of an off branch", u"{$IFDEF A} '}' {$ENDIF} k", {}, "K"},
    {"paren directive form", u"(*$IFDEF A*) a (*$ENDIF*) b", {"A"}, "A B"},
    {"other switches are ignored", u"{$H+}{$MODE DELPHI} z", {}, "Z"},
};

INSTANTIATE_TEST_SUITE_P(Lexer, PasLexerTest, ::testing::ValuesIn(kCases));

TEST(PasLexerErrorsTest, UnterminatedAndUnbalancedAreReportedWithTheirPlace)
{
    struct Row {
        std::u16string text;
        const char *message;
        uint32_t row, col;
    } rows[] = {
        {u"a\n  'open", "Unterminated string", 2, 3},
        {u"a { never closed", "Unterminated comment", 1, 3},
        {u"{$IFDEF X} a", "Missing $ENDIF", 1, 1},
        {u"b\n{$ENDIF}", "$ENDIF without $IFDEF", 2, 1},
        {u"x ? y", "Invalid character", 1, 3},
    };
    // Each row must leave exactly one error behind, placed by 1-based row and column at the start
    // of the offending construct: "a\n  'open" reports row 2, column 3, where the quote stands.
    for (const Row &r : rows) {
        pas::Lexer lex(r.text);
        // The lexer is drained to Eof first, so every error it would record has been recorded
        // before the count is checked.
        while (lex.next().kind != pas::Tok::Eof) {
        }
        ASSERT_EQ(lex.errors().size(), 1u) << r.message;
        EXPECT_EQ(lex.errors()[0].message, r.message);
        EXPECT_EQ(lex.errors()[0].where.row, r.row) << r.message;
        EXPECT_EQ(lex.errors()[0].where.col, r.col) << r.message;
    }
}

} // namespace
