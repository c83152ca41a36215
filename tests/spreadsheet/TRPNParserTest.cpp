/*
 * Checks that TRPNParser turns an infix formula into postfix output tokens. The Parser wrapper
 * installs a token classifier through SetOnParseToken and runs Parse with a fixed separator list
 * and the double quote as string delimiter. It then renders the output tokens as one space-joined
 * string, so a table of cases can compare precedence, signs, brackets and function argument
 * counts. Further tests read the raw tokens for subtree sizes and reference flags, feed malformed
 * text that must raise EXLS_BADFORMULA, and check Clear and TrimBelow33.
 */
#include "TRPNParser.h"

#include "XLSError.h"
#include "spreadsheet/SheetModelTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The separators the compiler hands over with a comma as list separator.
const QStringList separators = {
    QStringLiteral("("), QStringLiteral(")"), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
    QStringLiteral("/"), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("="), QStringLiteral(">="),
    QStringLiteral(">"), QStringLiteral("<>"), QStringLiteral("&"), QStringLiteral(","),
};

// A parser whose classifier takes SUM, IF and NOW as functions, FOO as an external
// name and anything else as a plain operand.
class Parser
{
public:
    Parser()
    {
        // The classifier sees each token the parser hands it: the three listed names become
        // functions, FOO is marked an external name, and every other token becomes an operand of
        // subtype okNumber, so cell references such as A1 pass as operands too.
        m_parser.SetOnParseToken([](TToken &token) {
            if (QStringList{"SUM", "IF", "NOW"}.contains(token.Value))
                token.TokenType = ttFunction;
            else
                token.TokenSubtype = token.Value == QLatin1String("FOO") ? okExternalName : okNumber;
        });
    }

    /// The output tokens in order: operands as written, functions with their
    /// argument count after "/", signs with "u", parentheses as "()".
    QString Ordered(const QString &expression)
    {
        // Each call parses into the same parser, so the output read below belongs to this
        // expression only because Parse replaces the earlier tokens, as the later tests expect.
        m_parser.Parse(expression, separators, u'"');
        QStringList texts;
        for (qsizetype i = 0; i < m_parser.OutTokensCount(); ++i) {
            const TToken &token = m_parser.OutTokens(i);
            // The order of checks matters: a function shows its argument count (SUM(1,2+3) gives
            // SUM/2), a unary sign gets a u (-2 shows as 2 -u), and a closing bracket stands for
            // the whole bracketed group and prints as ().
            if (token.TokenType == ttFunction)
                texts << token.Value + u'/' + QString::number(token.OperandCount());
            else if (token.IsUnarySign())
                texts << token.Value + u'u';
            else if (token.IsOperator(")"))
                texts << QStringLiteral("()");
            else
                texts << token.Value;
        }
        return texts.join(u' ');
    }

    TRPNParser &Raw() { return m_parser; }

private:
    // Declared before m_parser, so it is constructed first and destroyed last, and parsing runs
    // under fixed regional settings for the parser's whole life.
    sheettest::ScopedRegionalSettings m_region;
    TRPNParser m_parser;
};

struct OrderCase
{
    const char *what;
    const char *expression;
    const char *ordered;
};

// A FOO call puts FOO itself first as an operand and counts it among the <UDF> arguments, so
// FOO(1,2) gives <UDF>/3; an empty argument slot, even one holding only a blank, becomes <MISARG>.
const OrderCase orderCases[] = {
    {"product and quotient from the left", "2/3*4", "2 3 / 4 *"},
    {"quotient and product from the left", "2*3/4", "2 3 * 4 /"},
    {"sum and difference from the left", "1-2+3", "1 2 - 3 +"},
    {"product before sum", "1+2*3", "1 2 3 * +"},
    {"sum before concatenation", "\"a\"&1+2", "\"a\" 1 2 + &"},
    {"concatenation before comparison", "1=2&3", "1 2 3 & ="},
    {"comparison last", "1+2<=3*4", "1 2 + 3 4 * <="},
    {"sign after an operator", "2*-3", "2 3 -u *"},
    {"sign binds tighter than a product", "-2*3", "2 -u 3 *"},
    {"two signs", "--1", "1 -u -u"},
    {"sign after a bracket is binary", "(1)-2", "1 () 2 -"},
    {"range tighter than a sign", "-(A1):B2", "A1 () B2 : -u"},
    {"brackets", "(1+2)*3", "1 2 + () 3 *"},
    {"function arguments", "SUM(1,2+3)*2", "1 2 3 + SUM/2 2 *"},
    {"nested functions", "IF(SUM(1),NOW(),3)", "1 SUM/1 NOW/0 3 IF/3"},
    {"missing middle argument", "IF(A1,,1)", "A1 <MISARG> 1 IF/3"},
    {"missing first argument", "IF(,1,2)", "<MISARG> 1 2 IF/3"},
    {"missing last argument", "IF(1,2,)", "1 2 <MISARG> IF/3"},
    {"missing argument with a blank", "IF(1, ,2)", "1 <MISARG> 2 IF/3"},
    {"add-in call", "FOO(1,2)", "FOO 1 2 <UDF>/3"},
    {"add-in call without arguments", "FOO()", "FOO <UDF>/1"},
    {"number with exponent", "1E-3+2.5e+2", "1E-3 2.5e+2 +"},
    {"doubled quotes stay in the string", "\"say \"\"hi\"\"\"&1", "\"say \"\"hi\"\"\" 1 &"},
    {"operators inside strings", "\"a+b,(c)\"", "\"a+b,(c)\""},
    {"quoted sheet name", "'My (Sheet)'!A1+1", "'My (Sheet)'!A1 1 +"},
};

TEST(TRPNParser, OrdersTokens)
{
    Parser parser;
    // One parser serves every case, so state left over from one case would show up as a failure in
    // the next.
    for (const OrderCase &c : orderCases)
        EXPECT_EQ(parser.Ordered(QString::fromUtf8(c.expression)), QString::fromUtf8(c.ordered)) << c.what;
}

TEST(TRPNParser, SubtreeSizesAndRangeOperands)
{
    Parser parser;
    // A subtree size counts a token plus every token under it. (A1) is 2, the range : covers A1,
    // (), B2 and itself for 4, SUM/2 adds 1 and the range for 6, and the final + covers all 8.
    // RefRequired is expected only on the four tokens that make up the range operand.
    EXPECT_EQ(parser.Ordered(QStringLiteral("SUM(1,(A1):B2)+3")), QStringLiteral("1 A1 () B2 : SUM/2 3 +"));
    const int subtrees[] = {1, 1, 2, 1, 4, 6, 1, 8};
    const bool references[] = {false, true, true, true, true, false, false, false};
    TRPNParser &raw = parser.Raw();
    ASSERT_EQ(raw.OutTokensCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(raw.OutTokens(i).SubtreeTokens, subtrees[i]) << i;
        EXPECT_EQ(raw.OutTokens(i).RefRequired, references[i]) << i;
    }
    EXPECT_THROW(raw.OutTokens(8), EListError);
    // Of the 12 input tokens, four never reach the 8 output tokens: the comma, SUM's two brackets,
    // and the opening bracket of (A1), whose closing one stands for the group.
    EXPECT_EQ(raw.InTokensCount(), 12) << "separators and the brackets of a function are input only";
}

TEST(TRPNParser, RejectsTextThatIsNoExpression)
{
    Parser parser;
    // Each text lacks an operand or a bracket, has one too many, names a function without a call,
    // gives a list where no function takes it, or leaves a string or quoted name open.
    const char *const broken[] = {
        "(1+2", "1+2)", "SUM(1", "SUM(1))", "1+", "*1", "1*/2", "()", "(1)(2)", "SUM+1", "SUM", "(1,2)",
        "SUM((1,2))", "\"abc", "'abc", "1,2", "(1)SUM(2)", "1(2)", "SUM(1,:2)",
    };
    for (const char *expression : broken) {
        // Only an EXLSError carrying EXLS_BADFORMULA counts as the expected rejection; any other
        // exception type escapes the loop and fails the test.
        try {
            parser.Ordered(QString::fromUtf8(expression));
            ADD_FAILURE() << expression << " was ordered";
        } catch (const EXLSError &e) {
            EXPECT_EQ(e.ErrorCode(), EXLS_BADFORMULA) << expression;
        }
    }
    EXPECT_EQ(parser.Ordered(QStringLiteral("1+1")), QStringLiteral("1 1 +")) << "usable after failures";
}

TEST(TRPNParser, ClearForgetsTheTokens)
{
    Parser parser;
    parser.Ordered(QStringLiteral("1+2"));
    // Clear must empty both the output list and the input list left by the last parse.
    parser.Raw().Clear();
    EXPECT_EQ(parser.Raw().OutTokensCount(), 0);
    EXPECT_EQ(parser.Raw().InTokensCount(), 0);
}

TEST(TRPNParser, TrimsBlanksAndControlCharacters)
{
    // Blanks and control characters such as tab, CR, LF and \x01 go from both ends, inner blanks
    // stay, and text of blanks only comes back empty.
    EXPECT_EQ(TrimBelow33(QStringLiteral(" \t\r\nA1 \x01")), QStringLiteral("A1"));
    EXPECT_EQ(TrimBelow33(QStringLiteral("  ")), QString());
    EXPECT_EQ(TrimBelow33(QStringLiteral("a b")), QStringLiteral("a b"));
}

} // namespace
