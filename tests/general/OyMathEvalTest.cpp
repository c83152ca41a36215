/*
 * Checks TOyMathEvaluator, which handles + - * /, parentheses, unary signs and the functions Ceil,
 * Floor, Frac, Int, Exp, Sqrt and Power, with names matched in any case. Evaluate compiles and
 * runs in one step. Otherwise Compile must succeed before Run; a compiled formula can run
 * repeatedly, and a failed Compile makes Run fail until a later Compile succeeds. Syntax faults
 * fail in Compile with a CompileError text, and arithmetic faults fail in Run with an error text.
 * PrepareFormula turns a locale's decimal commas into points before compiling.
 */
#include "OyMathEval.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ValueCase
{
    const char *what;
    const char *formula;
    double expected;
};

// Each expected value is the same arithmetic written in C++.
const ValueCase kValueCases[] = {
    {"a whole number", "12", 12},
    {"a decimal number", "0.75", 0.75},
    {"parentheses before division", "(1+2)/4", (1.0 + 2) / 4},
    {"multiplication before addition", "2+3*4", 2 + 3 * 4},
    {"left to right for - and /", "20-4-6/2/3", 20.0 - 4 - 6.0 / 2 / 3},
    {"a unary minus", "-5+2", -5 + 2},
    {"a sign after an operator", "2*-3", 2 * -3},
    {"signs repeated", "--1", 1},
    {"white space between tokens", " 1 +\t2 ", 3},
    {"Ceil rounds up", "Ceil(2.1)", 3},
    {"Floor rounds down", "Floor(-2.1)", -3},
    {"Frac keeps the sign", "Frac(-1.25)", -0.25},
    {"Int cuts toward zero", "Int(-2.7)", -2},
    {"Exp", "Exp(1)", std::exp(1.0)},
    {"Sqrt", "Sqrt(2)", std::sqrt(2.0)},
    {"Power of two arguments", "Power(2,10)", 1024},
    {"Power with a negative base and whole exponent", "Power(-2,3)", -8},
    {"Power of zero to zero", "Power(0,0)", 1},
    {"names in any case", "SQRT(16)+power(3,2)+CeIl(0.5)", 4 + 9 + 1},
    {"nested calls", "Power(Sqrt(9),Floor(2.9))", 9},
    {"a real result of integers", "7/2", 3.5},
};

TEST(OyMathEvalTest, ComputesTheFormulasValue)
{
    for (const ValueCase &c : kValueCases) {
        const TOyMathEvaluator::RunResult result = TOyMathEvaluator::Evaluate(QString::fromLatin1(c.formula));
        // ASSERT stops at the first formula that fails and prints its error. DOUBLE_EQ allows a
        // few units in the last place for the Exp and Sqrt results.
        ASSERT_TRUE(result.ok) << c.what << ": " << result.error.toStdString();
        EXPECT_DOUBLE_EQ(result.value, c.expected) << c.what;
    }
}

struct ErrorCase
{
    const char *what;
    const char *formula;
};

// A number needs digits on both sides of a single point and has no exponent. Only the listed
// functions exist, each with a fixed number of arguments. Nesting has a depth limit, which the
// long run of parentheses exceeds.
const ErrorCase kSyntaxErrors[] = {
    {"an operator without a right side", "2+"},
    {"an empty formula", ""},
    {"blanks only", "   "},
    {"an unclosed parenthesis", "(1+2"},
    {"a parenthesis too many", "1+2)"},
    {"a number ending in a point", "5."},
    {"a number starting with a point", ".5"},
    {"two decimal points", "1.2.3"},
    {"an exponent", "1e5"},
    {"an unknown name", "Pi"},
    {"a name of a function not offered", "Sin(1)"},
    {"a function without parentheses", "Sqrt 4"},
    {"too few arguments", "Power(2)"},
    {"too many arguments", "Sqrt(4,2)"},
    {"a comma outside a call", "1,5"},
    {"two values side by side", "2(3)"},
    {"integer division is no operator here", "7 div 2"},
    {"a script statement", "MathScriptSonuc(1); Halt"},
    {"a very deep nesting", "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                            "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                            "((((((((((((((((((((((((((((((((((((((((((((((((((((1"},
};

TEST(OyMathEvalTest, SyntaxErrorsFailToCompile)
{
    for (const ErrorCase &c : kSyntaxErrors) {
        // A fresh evaluator for each row, so no compiled state carries over between rows.
        TOyMathEvaluator evaluator;
        EXPECT_FALSE(evaluator.Compile(QString::fromLatin1(c.formula))) << c.what;
        EXPECT_FALSE(evaluator.CompileError().isEmpty()) << c.what;
        EXPECT_FALSE(evaluator.Run().ok) << c.what;
    }
}

// These formulas parse, so Compile must pass and the failure must come from Run. 3000000000 is
// above 2147483647, so Ceil and Floor have no integer result.
const ErrorCase kRunErrors[] = {
    {"division by zero", "1/0"},
    {"zero divided by zero", "0/(1-1)"},
    {"square root of a negative number", "Sqrt(0-4)"},
    {"an overflow", "Exp(1000)"},
    {"a power without a real answer", "Power(-8,0.5)"},
    {"Ceil beyond the integers", "Ceil(3000000000)"},
    {"Floor beyond the integers", "Floor(-3000000000)"},
};

TEST(OyMathEvalTest, RunTimeErrorsFailWithTheirReason)
{
    for (const ErrorCase &c : kRunErrors) {
        TOyMathEvaluator evaluator;
        ASSERT_TRUE(evaluator.Compile(QString::fromLatin1(c.formula))) << c.what;
        const TOyMathEvaluator::RunResult result = evaluator.Run();
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.error.isEmpty()) << c.what;
    }
}

TEST(OyMathEvalTest, CompiledFormulaRunsAgainAndRecompiles)
{
    TOyMathEvaluator evaluator;
    ASSERT_TRUE(evaluator.Compile(QStringLiteral("1+1")));
    EXPECT_DOUBLE_EQ(evaluator.Run().value, 2);
    EXPECT_DOUBLE_EQ(evaluator.Run().value, 2);
    // The failed Compile discards the earlier 1+1, so Run now fails instead of returning 2.
    EXPECT_FALSE(evaluator.Compile(QStringLiteral("1+")));
    EXPECT_FALSE(evaluator.Run().ok);
    ASSERT_TRUE(evaluator.Compile(QStringLiteral("3*3")));
    EXPECT_DOUBLE_EQ(evaluator.Run().value, 9);
}

struct PrepareCase
{
    const char *what;
    char16_t decimal;
    const char *typed;
    const char *prepared;
};

// With a comma separator, a comma with a digit on both sides becomes a point. A comma next to a
// blank or a parenthesis stays an argument separator, and blanks are then dropped, which joins "1
// 2" into 12. With a point separator, commas are left unchanged.
const PrepareCase kPrepareCases[] = {
    {"decimal comma between digits", u',', "1,5+2", "1.5+2"},
    {"comma after a blank separates arguments", u',', "Power(2, 3)", "Power(2,3)"},
    {"comma after a parenthesis separates arguments", u',', "Power((2),3)", "Power((2),3)"},
    {"two decimal arguments", u',', "Power(1,5, 2,5)", "Power(1.5,2.5)"},
    {"blanks inside a number join it", u',', "1 2", "12"},
    {"a point locale keeps commas", u'.', "Power(2,3)", "Power(2,3)"},
    {"a point locale keeps 1,5 as two values", u'.', "1,5", "1,5"},
};

TEST(OyMathEvalTest, PrepareFormulaReadsTheLocalesDecimalComma)
{
    for (const PrepareCase &c : kPrepareCases) {
        EXPECT_EQ(TOyMathEvaluator::PrepareFormula(QString::fromLatin1(c.typed), QChar(c.decimal)),
                  QString::fromLatin1(c.prepared))
            << c.what;
    }
}

} // namespace
