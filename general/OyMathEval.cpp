/*
 * Compiles a formula by recursive descent into a vector of postfix instructions, then runs that
 * vector on a stack of doubles. Compile resets the code, the error and the compiled flag, lets a
 * Compiler append instructions, and turns any thrown message into CompileError; Run refuses until
 * a compile has succeeded. Expression handles + and -, Term handles * and /, and Factor handles
 * signs, numbers, parentheses and calls, so * binds tighter and both levels are left-associative.
 * Evaluate wraps both steps, and PrepareFormula rewrites decimal commas before compiling.
 */
#include "OyMathEval.h"

#include <cmath>
#include <limits>

namespace {

// Push carries its number in Instruction::value; every other code takes its operands from the run
// stack.
enum class OpCode { Push, Negate, Add, Subtract, Multiply, Divide, Ceil, Floor, Frac, Exp, Int, Power, Sqrt };

struct FunctionInfo
{
    const char16_t *name;
    OpCode op;
    int arity;
};

// Call searches the whole table; arity is how many comma-separated Expressions the call parses
// before ')'.
constexpr FunctionInfo kFunctions[] = {
    {u"ceil", OpCode::Ceil, 1}, {u"floor", OpCode::Floor, 1}, {u"frac", OpCode::Frac, 1},
    {u"exp", OpCode::Exp, 1},   {u"int", OpCode::Int, 1},     {u"power", OpCode::Power, 2},
    {u"sqrt", OpCode::Sqrt, 1},
};

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isIdentStart(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool isIdentPart(QChar c) { return isIdentStart(c) || isAsciiDigit(c); }

} // namespace

struct TOyMathEvaluator::Instruction
{
    OpCode op;
    double value = 0;
};

namespace {

/// Recursive descent over the formula, emitting postfix code. Every error is thrown as
/// the message, caught by Compile.
class Compiler
{
public:
    Compiler(const QString &text, std::vector<TOyMathEvaluator::Instruction> &code) : m_text(text), m_code(code) {}

    void CompileAll()
    {
        SkipSpace();
        if (AtEnd())
            Fail(QStringLiteral("empty formula"));
        Expression();
        SkipSpace();
        if (!AtEnd())
            Fail(QStringLiteral("unexpected '%1'").arg(m_text.at(m_pos)));
    }

private:
    // Loops instead of recursing for each operator, so "1-2-3" emits Push 1, Push 2, Subtract,
    // Push 3, Subtract, which is (1-2)-3 = -4.
    void Expression()
    {
        Term();
        for (;;) {
            SkipSpace();
            if (Accept(u'+')) {
                Term();
                Emit(OpCode::Add);
            } else if (Accept(u'-')) {
                Term();
                Emit(OpCode::Subtract);
            } else {
                return;
            }
        }
    }

    void Term()
    {
        Factor();
        for (;;) {
            SkipSpace();
            if (Accept(u'*')) {
                Factor();
                Emit(OpCode::Multiply);
            } else if (Accept(u'/')) {
                Factor();
                Emit(OpCode::Divide);
            } else {
                return;
            }
        }
    }

    // A sign applies to the whole following factor, so "-2*3" is (-2)*3 and "2*-3" is accepted; a
    // '+' sign emits nothing.
    void Factor()
    {
        // Nested signs ("2*-3", "--1") stay within a few levels of a formula typed by
        // hand; the depth limit keeps a pasted wall of signs from exhausting the stack.
        if (++m_depth > 200)
            Fail(QStringLiteral("formula nested too deeply"));
        SkipSpace();
        if (AtEnd())
            Fail(QStringLiteral("the formula ends where a value is expected"));
        const QChar c = m_text.at(m_pos);
        if (c == u'+' || c == u'-') {
            ++m_pos;
            Factor();
            if (c == u'-')
                Emit(OpCode::Negate);
        } else if (isAsciiDigit(c)) {
            Number();
        } else if (c == u'(') {
            ++m_pos;
            Expression();
            Expect(u')');
        } else if (isIdentStart(c)) {
            Call();
        } else if (c == u'.') {
            Fail(QStringLiteral("a number must start with a digit"));
        } else {
            Fail(QStringLiteral("unexpected '%1'").arg(c));
        }
        // Giving the level back on return makes m_depth count the factors open at once (signs,
        // parentheses and call arguments), not factors in total, so a long flat sum never reaches
        // the limit.
        --m_depth;
    }

    void Number()
    {
        const qsizetype start = m_pos;
        while (!AtEnd() && isAsciiDigit(m_text.at(m_pos)))
            ++m_pos;
        // "5." fails here; ".5" never reaches Number because Factor rejects a leading '.'.
        if (!AtEnd() && m_text.at(m_pos) == u'.') {
            ++m_pos;
            if (AtEnd() || !isAsciiDigit(m_text.at(m_pos)))
                Fail(QStringLiteral("a digit must follow the decimal point"));
            while (!AtEnd() && isAsciiDigit(m_text.at(m_pos)))
                ++m_pos;
        }
        // A letter or a second point right after the digits, as in "2x" or "1.2.3", fails here as
        // a malformed number instead of later as an unexpected character.
        if (!AtEnd() && (isIdentStart(m_text.at(m_pos)) || m_text.at(m_pos) == u'.'))
            Fail(QStringLiteral("malformed number"));
        bool ok = false;
        const double value = QStringView(m_text).mid(start, m_pos - start).toDouble(&ok);
        if (!ok || !std::isfinite(value))
            Fail(QStringLiteral("number out of range"));
        m_code.push_back({OpCode::Push, value});
    }

    void Call()
    {
        const qsizetype start = m_pos;
        while (!AtEnd() && isIdentPart(m_text.at(m_pos)))
            ++m_pos;
        const QString name = m_text.mid(start, m_pos - start);
        const FunctionInfo *function = nullptr;
        // Matching ignores case, so "SQRT(4)" and "Sqrt(4)" find the same entry; an identifier
        // such as "sqrt2" is read whole and is unknown.
        for (const FunctionInfo &f : kFunctions) {
            if (name.compare(QStringView(f.name), Qt::CaseInsensitive) == 0)
                function = &f;
        }
        if (!function)
            Fail(QStringLiteral("unknown name '%1'").arg(name), start);
        SkipSpace();
        Expect(u'(');
        // Each argument is a full Expression, so "Power(1+1, 3)" pushes 2 and 3 before Power; an
        // extra argument as in "Sqrt(1,2)" fails in Expect with "')' expected instead of ','".
        for (int i = 0; i < function->arity; ++i) {
            if (i > 0)
                Expect(u',');
            Expression();
        }
        Expect(u')');
        Emit(function->op);
    }

    void SkipSpace()
    {
        while (!AtEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    bool Accept(QChar c)
    {
        if (!AtEnd() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void Expect(QChar c)
    {
        SkipSpace();
        if (!Accept(c)) {
            if (AtEnd())
                Fail(QStringLiteral("'%1' expected at the end").arg(c));
            Fail(QStringLiteral("'%1' expected instead of '%2'").arg(c, m_text.at(m_pos)));
        }
    }
    void Emit(OpCode op) { m_code.push_back({op, 0}); }

    // Positions are reported 1-based: a fault at index 0 reads "(position 1)".
    [[noreturn]] void Fail(const QString &message, qsizetype at = -1) const
    {
        throw QStringLiteral("%1 (position %2)").arg(message).arg((at < 0 ? m_pos : at) + 1);
    }

    const QString &m_text;
    std::vector<TOyMathEvaluator::Instruction> &m_code;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

/// The integer that Ceil and Floor answer: they give 32-bit integers, so a value
/// beyond them has no answer.
bool toInt32(double value, double &out)
{
    // The bounds are inclusive: Ceil(2147483647) answers, while Ceil(2147483647.5) is 2147483648
    // and fails.
    if (!(value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()))
        return false;
    out = value;
    return true;
}

} // namespace

TOyMathEvaluator::TOyMathEvaluator() = default;
TOyMathEvaluator::~TOyMathEvaluator() = default;

bool TOyMathEvaluator::Compile(const QString &formula)
{
    // All three are reset before compiling, so after a failed Compile, Run fails with the new
    // error instead of running older code.
    m_code.clear();
    m_compileError.clear();
    m_compiled = false;
    try {
        Compiler(formula, m_code).CompileAll();
    } catch (const QString &message) {
        m_code.clear();
        m_compileError = message;
        return false;
    }
    m_compiled = true;
    return true;
}

TOyMathEvaluator::RunResult TOyMathEvaluator::Run() const
{
    RunResult result;
    if (!m_compiled) {
        result.error = m_compileError.isEmpty() ? QStringLiteral("no formula compiled") : m_compileError;
        return result;
    }
    std::vector<double> stack;
    // The stack never holds more than one value per instruction, so this reserve avoids every
    // reallocation.
    stack.reserve(m_code.size());
    // Returns a copy of result carrying the message, with ok still false.
    auto fail = [&result](const QString &message) {
        result.error = message;
        return result;
    };
    for (const Instruction &in : m_code) {
        if (in.op == OpCode::Push) {
            stack.push_back(in.value);
            continue;
        }
        double value = 0;
        if (in.op == OpCode::Add || in.op == OpCode::Subtract || in.op == OpCode::Multiply
            || in.op == OpCode::Divide || in.op == OpCode::Power) {
            // Compile emits a binary op only after the code for both operands, so the stack holds
            // at least two values here; right is popped first because it was pushed last.
            const double right = stack.back();
            stack.pop_back();
            const double left = stack.back();
            stack.pop_back();
            switch (in.op) {
            case OpCode::Add: value = left + right; break;
            case OpCode::Subtract: value = left - right; break;
            case OpCode::Multiply: value = left * right; break;
            case OpCode::Divide:
                if (right == 0)
                    return fail(QStringLiteral("division by zero"));
                value = left / right;
                break;
            default:
                // x^0 is 1 whatever x is, 0 included.
                value = right == 0 ? 1.0 : std::pow(left, right);
                break;
            }
        } else {
            const double x = stack.back();
            stack.pop_back();
            switch (in.op) {
            case OpCode::Negate: value = -x; break;
            case OpCode::Ceil:
                if (!toInt32(std::ceil(x), value))
                    return fail(QStringLiteral("Ceil: value out of the integer range"));
                break;
            case OpCode::Floor:
                if (!toInt32(std::floor(x), value))
                    return fail(QStringLiteral("Floor: value out of the integer range"));
                break;
            // Frac keeps the sign: Frac(-2.75) is -2.75 - (-2) = -0.75.
            case OpCode::Frac: value = x - std::trunc(x); break;
            case OpCode::Exp: value = std::exp(x); break;
            // Int truncates toward zero: Int(-2.5) is -2, where Floor gives -3.
            case OpCode::Int: value = std::trunc(x); break;
            case OpCode::Sqrt:
                if (x < 0)
                    return fail(QStringLiteral("square root of a negative number"));
                value = std::sqrt(x);
                break;
            default: break;
            }
        }
        // Catches overflow such as Exp(1000) and NaN from Power, so every value on the stack stays
        // finite.
        if (!std::isfinite(value))
            return fail(QStringLiteral("the result is not a finite number"));
        stack.push_back(value);
    }
    result.ok = true;
    // A successful compile leaves exactly one value, that of the whole expression.
    result.value = stack.back();
    return result;
}

// A throwaway evaluator, so the compiled code is not kept between calls.
TOyMathEvaluator::RunResult TOyMathEvaluator::Evaluate(const QString &formula)
{
    TOyMathEvaluator evaluator;
    if (!evaluator.Compile(formula)) {
        RunResult result;
        result.error = evaluator.CompileError();
        return result;
    }
    return evaluator.Run();
}

QString TOyMathEvaluator::PrepareFormula(const QString &typed, QChar decimalSeparator)
{
    QString text = typed;
    if (decimalSeparator == u',') {
        // Starting at 1 and stopping before the last character keeps both neighbours in range;
        // conversion runs before blanks are removed, so in "Power(2, 3)" the blank keeps the comma
        // off a digit and it stays a separator.
        for (qsizetype i = 1; i + 1 < text.size(); ++i) {
            if (text.at(i) == u',' && isAsciiDigit(text.at(i - 1)) && isAsciiDigit(text.at(i + 1)))
                text[i] = u'.';
        }
    }
    // Only the ASCII space is removed here; other white space is left for the Compiler to skip.
    text.remove(u' ');
    return text;
}
