#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

/// The arithmetic of the formulas users type into the programs (price rules, amounts
/// computed from other fields): real numbers, + - * /, unary signs, parentheses and
/// the functions Ceil, Floor, Frac, Exp, Int, Power and Sqrt (names in any case).
/// A formula is compiled once into a short postfix program and then run; it is never
/// handed to a script engine, so a formula can only ever compute a number.
///
/// Syntax, as the family's formulas have always been written:
/// - a number is digits with an optional "." and more digits ("12", "0.75"); a
///   leading or trailing "." ("5.", ".5") and exponents are not numbers;
/// - ",", only inside a function's parentheses, separates its arguments;
/// - white space between tokens is ignored.
///
///   TOyMathEvaluator eval;
///   if (eval.Compile("Power(2,10)/4")) { auto r = eval.Run(); if (r.ok) use(r.value); }
class TOyMathEvaluator
{
public:
    /// What Run answers: the value, or why the formula could not be computed.
    struct RunResult
    {
        bool ok = false;
        double value = 0;
        QString error;
    };

    TOyMathEvaluator();
    ~TOyMathEvaluator();
    TOyMathEvaluator(const TOyMathEvaluator &) = delete;
    TOyMathEvaluator &operator=(const TOyMathEvaluator &) = delete;

    /// Compiles the formula, replacing what was compiled before. False for a syntax
    /// error (then CompileError() says where and why, and Run fails).
    bool Compile(const QString &formula);
    QString CompileError() const { return m_compileError; }

    /// Runs the compiled formula. A division by zero, a square root of a negative
    /// number, an overflow, any operation without a finite real answer and a Ceil or
    /// Floor outside the 32-bit integers fail with the reason.
    RunResult Run() const;

    /// Compile and Run in one step.
    static RunResult Evaluate(const QString &formula);

    /// The formula as typed, made ready for Compile under the number format of the
    /// locale whose decimal separator is decimalSeparator: where that separator is ",",
    /// a "," standing between two digits is the decimal point ("1,5" is 1.5) and every
    /// other "," still separates arguments ("Power(2, 3)"); then every blank is removed.
    static QString PrepareFormula(const QString &typed, QChar decimalSeparator);

    /// One step of a compiled formula (defined in the .cpp).
    struct Instruction;

private:
    std::vector<Instruction> m_code;
    QString m_compileError;
    bool m_compiled = false;
};
