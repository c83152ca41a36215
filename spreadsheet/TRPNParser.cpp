/*
 * Turns formula text into tokens in reverse Polish order through a fixed pipeline run by Parse.
 * Tokenise cuts the text into operands, operators, argument separators and missing arguments, and
 * hands each operand to the OnParseToken hook. MakeUserFunctionCalls rewrites name calls into
 * calls of the user-function carrier, and CheckSequence rejects text where operands and operators
 * fail to alternate. Order then runs a shunting-yard pass with an operator stack and a stack of
 * open functions, CountSubtrees sizes each sub-expression, and MarkRangeOperands flags what lies
 * under a range operator. m_tokens holds every token, while m_in, m_out, m_operators and
 * m_functions hold indices into it, so the lists stay valid when it grows.
 */
#include "TRPNParser.h"

#include "TRegionalSettings.h"
#include "XLSError.h"
#include "XLSFunctions.h"

namespace {

// A unary sign gets prioritySign whatever its text; otherwise the first character decides, so
// "<=", "<>" and ">=" all rank as comparisons, and an unlisted operator gets 0.
int PriorityOf(const QString &op, bool unary)
{
    if (unary)
        return prioritySign;
    switch (op[0].unicode()) {
    case u'(':
        return priorityOpenBracket;
    case u')':
        return priorityCloseBracket;
    case u'<':
    case u'=':
    case u'>':
        return priorityComparison;
    case u'&':
        return priorityConcatenation;
    case u'+':
    case u'-':
        return priorityAddition;
    case u'*':
    case u'/':
        return priorityMultiplication;
    case u'^':
        return priorityPower;
    case u':':
        return priorityRange;
    }
    return 0;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString TrimBelow33(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() < 33)
        ++from;
    while (to > from && text[to - 1].unicode() < 33)
        --to;
    // Yields the text unchanged when nothing is trimmed and an empty string when every character
    // is below 33.
    return from == 0 && to == text.size() ? text : text.mid(from, to - from);
}

int TToken::OperandCount() const
{
    // A function with arguments takes one more operand than its separators (SUM(1,2,3): ArgCounter
    // 2, three operands), and F() takes none; a ")" kept in the output takes its one bracketed
    // operand, a unary sign one and other operators two.
    switch (TokenType) {
    case ttFunction:
        return HaveArgs ? ArgCounter + 1 : 0;
    case ttOperator:
        return Value == QLatin1String(")") || ArgCounter == 1 ? 1 : 2;
    default:
        return 0;
    }
}

void TRPNParser::Fail()
{
    throw EXLSError(EXLS_BADFORMULA);
}

void TRPNParser::Clear()
{
    m_tokens.clear();
    m_in.clear();
    m_out.clear();
    m_operators.clear();
    m_functions.clear();
    m_buffer.clear();
}

// The reference points into m_tokens and is valid only until the next Parse or Clear.
TToken &TRPNParser::OutTokens(qsizetype index)
{
    CheckListIndex(index, OutTokensCount());
    return m_tokens[m_out[index]];
}

const TToken &TRPNParser::InTokens(qsizetype index) const
{
    CheckListIndex(index, InTokensCount());
    return m_tokens[m_in[index]];
}

void TRPNParser::Parse(const QString &expression, const QStringList &separators, QChar stringQuote)
{
    Clear();
    m_expression = expression;
    m_separators = separators;
    // The list separator is the first character of the last entry, or ',' when the list is empty.
    m_listSeparator = separators.isEmpty() ? QChar(u',') : separators.last()[0];
    m_stringQuote = stringQuote;
    m_nameQuote = u'\'';
    m_decimalSeparator = XLSRegionalSettings()->DecimalSeparator;
    // Only one-character separators are marked; a two-character operator such as "<=" is found in
    // Tokenise by pairing a marked character with the next one.
    m_separatorChars.fill(false);
    for (const QString &separator : separators)
        if (separator.size() == 1 && separator[0].unicode() < 256)
            m_separatorChars[separator[0].unicode()] = true;
    // The order matters: MakeUserFunctionCalls reads the kinds the hook set, Order assumes a
    // checked sequence, and MarkRangeOperands needs the subtree sizes.
    Tokenise();
    MakeUserFunctionCalls();
    CheckSequence();
    Order();
    CountSubtrees();
    MarkRangeOperands();
}

TToken &TRPNParser::NewToken(TTokenType type, const QString &value)
{
    // The index is pushed before the token is appended, so it equals the token's position in
    // m_tokens.
    m_in.push_back(int(m_tokens.size()));
    TToken &token = m_tokens.emplace_back();
    token.TokenType = type;
    token.Value = value;
    return token;
}

void TRPNParser::EmitOperator(const QString &text, bool unary)
{
    TToken &token = NewToken(ttOperator, text);
    // ArgCounter 1 is what IsUnarySign tests; binary operators keep 0.
    token.ArgCounter = unary ? 1 : 0;
    token.Priority = PriorityOf(text, unary);
}

void TRPNParser::EmitArgSeparator()
{
    NewToken(ttArgSeparator, QString(m_listSeparator));
}

void TRPNParser::EmitMissingArgument()
{
    NewToken(ttOperand, QStringLiteral("<MISARG>")).TokenSubtype = okMissingArgument;
}

void TRPNParser::EmitBuffer(bool beforeBracket)
{
    const QString text = TrimBelow33(m_buffer);
    m_buffer.clear();
    // Blanks between operators leave an empty buffer and so make no token.
    if (text.isEmpty())
        return;
    const int at = int(m_tokens.size());
    // CallFollows is set before the hook runs, so the hook can tell FOO( from the name FOO.
    NewToken(ttOperand, text).CallFollows = beforeBracket;
    if (m_onParseToken)
        m_onParseToken(m_tokens[at]);
}

bool TRPNParser::LastEmittedIs(TTokenType type, const char *text) const
{
    if (m_in.empty())
        return false;
    const TToken &last = m_tokens[m_in.back()];
    return last.TokenType == type && (!text || last.Value == QLatin1String(text));
}

// A sign stands where an operand may: at the start, after an opening bracket, an
// argument separator or another operator (but not after a closing bracket).
bool TRPNParser::SignIsUnary() const
{
    // Examples: "-1" and "2*-3" give unary signs, "(1)-2" a binary one because the sign follows
    // ")".
    if (m_in.empty() || LastEmittedIs(ttArgSeparator))
        return true;
    return LastEmittedIs(ttOperator) && !LastEmittedIs(ttOperator, ")");
}

// "1E" before a sign is the start of a number such as 1E-5, not a name and an operator.
bool TRPNParser::BufferIsMantissaWithExponent() const
{
    const QString text = TrimBelow33(m_buffer);
    // Examples: "1E" and "1.5e" pass; "E" is too short, "A1E" has a letter and "1.2.E" a second
    // decimal separator.
    if (text.size() < 2 || (text.back() != u'E' && text.back() != u'e'))
        return false;
    bool digits = false;
    bool separator = false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (IsDigit(text[i]))
            digits = true;
        else if (text[i] == m_decimalSeparator && !separator)
            separator = true;
        else
            return false;
    }
    return digits;
}

bool TRPNParser::IsSeparatorChar(QChar c) const
{
    return c.unicode() < 256 && m_separatorChars[c.unicode()];
}

// The length of the error constant (#DIV/0!, #N/A, ...) at position at, 0 when there
// is none: its "/" and "!" are no operators.
qsizetype TRPNParser::ErrorConstantLength(qsizetype at) const
{
    static const char *const texts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
    for (const char *text : texts) {
        const QLatin1String error(text);
        if (QStringView(m_expression).mid(at, error.size()).compare(error, Qt::CaseInsensitive) == 0)
            return error.size();
    }
    return 0;
}

void TRPNParser::Tokenise()
{
    const QString &text = m_expression;
    bool inString = false;
    bool inName = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!inString && !inName && IsSeparatorChar(c)) {
            // Keeps "1E-5" as one operand instead of the name "1E" minus 5.
            if ((c == u'+' || c == u'-') && BufferIsMantissaWithExponent()) {
                m_buffer += c;
                continue;
            }
            EmitBuffer(c == u'(');
            QString separator(c);
            // "<" followed by "=" becomes "<=" when that pair is listed among the separators.
            if (i + 1 < text.size() && m_separators.contains(QString(c) + text[i + 1]))
                separator += text[++i];
            // A list separator right after another one or after "(" stands for an empty argument:
            // "IF(,1,2)" gets <MISARG> before its first separator.
            if (c == m_listSeparator && separator.size() == 1) {
                if (LastEmittedIs(ttArgSeparator) || LastEmittedIs(ttOperator, "("))
                    EmitMissingArgument();
                EmitArgSeparator();
            } else if ((c == u'+' || c == u'-') && separator.size() == 1) {
                EmitOperator(separator, SignIsUnary());
            } else {
                // "F(1,)" gets a missing last argument; "F()" does not, and CheckSequence accepts
                // it as an empty call.
                if (c == u')' && LastEmittedIs(ttArgSeparator))
                    EmitMissingArgument();
                EmitOperator(separator, false);
            }
            continue;
        }
        if (c == m_stringQuote && !inName) {
            m_buffer += c;
            // Both quotes of a doubled pair stay in the buffer, and the operand text keeps its
            // enclosing quotes; the closing quote ends the operand at once.
            if (inString && i + 1 < text.size() && text[i + 1] == m_stringQuote) {
                // a doubled quote stands for one quote inside the string
                m_buffer += text[++i];
                continue;
            }
            inString = !inString;
            if (!inString)
                EmitBuffer();
            continue;
        }
        // Inside a quoted sheet name separators are plain characters, so 'A-B'!A1 stays one
        // operand.
        if (c == m_nameQuote && !inString) {
            inName = !inName;
            m_buffer += c;
            continue;
        }
        // Only at the start of a token: #DIV/0! is emitted whole, so its "/" is no division.
        if (c == u'#' && !inString && !inName && TrimBelow33(m_buffer).isEmpty()) {
            if (const qsizetype length = ErrorConstantLength(i)) {
                m_buffer += text.mid(i, length);
                i += length - 1;
                EmitBuffer();
                continue;
            }
        }
        // ":" is not among the separators, so "A1:C3" stays one operand; only a colon that begins
        // a token, as in "INDEX(A1:C3,1,1):B2", becomes the range operator.
        if (c == u':' && !inString && !inName && TrimBelow33(m_buffer).isEmpty()) {
            m_buffer.clear();
            EmitOperator(QStringLiteral(":"), false);
            continue;
        }
        m_buffer += c;
    }
    // An unclosed string or quoted name fails.
    if (inString || inName)
        Fail();
    EmitBuffer();
}

// An external name followed by "(" is an add-in call, a defined name followed by "("
// a call of a macro function: FOO(1,2) is ordered as <UDF>(FOO,1,2), the name being
// the first argument of the carrier function.
void TRPNParser::MakeUserFunctionCalls()
{
    for (size_t i = 0; i + 1 < m_in.size(); ++i) {
        const TToken &name = m_tokens[m_in[i]];
        if (name.TokenType != ttOperand || (name.TokenSubtype != okExternalName && name.TokenSubtype != okName)
            || !m_tokens[m_in[i + 1]].IsOperator("("))
            continue;
        // FOO() becomes <UDF>(FOO) with no separator; FOO(1,2) becomes <UDF>(FOO,1,2), the added
        // separator parting the name from the first argument.
        const bool noArguments = i + 2 < m_in.size() && m_tokens[m_in[i + 2]].IsOperator(")");
        const int nameAt = m_in[i];
        const int bracketAt = m_in[i + 1];
        // NewToken appends to the input list; the tokens are moved into place below
        m_tokens.emplace_back();
        const int carrierAt = int(m_tokens.size()) - 1;
        m_tokens[carrierAt].TokenType = ttFunction;
        m_tokens[carrierAt].Value = QString::fromLatin1(XLSFunction(XLSUserFunctionIndex).Name);
        std::vector<int> replacement{carrierAt, bracketAt, nameAt};
        if (!noArguments) {
            m_tokens.emplace_back();
            m_tokens.back().TokenType = ttArgSeparator;
            m_tokens.back().Value = QString(m_listSeparator);
            replacement.push_back(int(m_tokens.size()) - 1);
        }
        // The name and "(" are replaced by the carrier, "(", the name and perhaps a separator; the
        // skip below lands i on the token after them, so the name is not rewritten again.
        m_in.erase(m_in.begin() + qsizetype(i), m_in.begin() + qsizetype(i) + 2);
        m_in.insert(m_in.begin() + qsizetype(i), replacement.begin(), replacement.end());
        i += replacement.size() - 1;
    }
}

// Operands and operators must alternate: an operand (a function call, a bracketed
// expression) where one may stand, a binary operator or separator after one. Counting
// operands alone would let "SUM(INDEX(A1)1,:B2)" through.
void TRPNParser::CheckSequence()
{
    // operandDue is true where an operand, "(", a function or a unary sign may stand; a function
    // leaves it true for its "(".
    bool operandDue = true;
    for (size_t i = 0; i < m_in.size(); ++i) {
        const TToken &token = m_tokens[m_in[i]];
        switch (token.TokenType) {
        case ttOperand:
            if (!operandDue)
                Fail();
            operandDue = false;
            break;
        case ttFunction:
            if (!operandDue)
                Fail();
            break;
        case ttArgSeparator:
            if (operandDue)
                Fail();
            operandDue = true;
            break;
        case ttOperator:
            if (token.IsOperator("(")) {
                if (!operandDue)
                    Fail();
            } else if (token.IsOperator(")")) {
                // only a function's brackets may be empty
                const bool emptyCall = i > 1 && m_tokens[m_in[i - 1]].IsOperator("(")
                                       && m_tokens[m_in[i - 2]].TokenType == ttFunction;
                if (operandDue && !emptyCall)
                    Fail();
                operandDue = false;
            } else if (token.IsUnarySign()) {
                if (!operandDue)
                    Fail();
            } else {
                if (operandDue)
                    Fail();
                operandDue = true;
            }
            break;
        }
    }
    // A trailing operator or separator fails, and so does an empty text, which leaves operandDue
    // true.
    if (operandDue)
        Fail();
}

void TRPNParser::Order()
{
    // The function whose brackets are the innermost still open, or null outside every call.
    auto innermostFunction = [this]() -> TToken * {
        return m_functions.empty() ? nullptr : &m_tokens[m_functions.back()];
    };
    // Moves operators to the output down to the nearest "(", which stays; false
    // when there is none.
    auto moveOperatorsToBracket = [this]() {
        while (!m_operators.empty()) {
            if (m_tokens[m_operators.back()].IsOperator("("))
                return true;
            m_out.push_back(m_operators.back());
            m_operators.pop_back();
        }
        return false;
    };

    for (size_t i = 0; i < m_in.size(); ++i) {
        const int at = m_in[i];
        TToken &token = m_tokens[at];
        switch (token.TokenType) {
        case ttOperand:
            m_out.push_back(at);
            // Marks the enclosing call as having arguments, so F(1) takes one operand and F()
            // none.
            if (TToken *function = innermostFunction())
                function->HaveArgs = true;
            break;
        case ttFunction:
            if (i + 1 >= m_in.size() || !m_tokens[m_in[i + 1]].IsOperator("("))
                Fail();
            // A nested call counts as an argument of the enclosing one.
            if (TToken *function = innermostFunction())
                function->HaveArgs = true;
            token.ArgCounter = 0;
            token.BraceCounter = 0;
            token.HaveArgs = false;
            m_functions.push_back(at);
            break;
        case ttArgSeparator: {
            TToken *function = innermostFunction();
            // a separator at a deeper bracket level would be a union, which there is not
            if (!function || function->BraceCounter != 1)
                Fail();
            ++function->ArgCounter;
            if (!moveOperatorsToBracket())
                Fail();
            break;
        }
        case ttOperator:
            if (token.Value == QLatin1String("(")) {
                m_operators.push_back(at);
                // Counts the function's own "(" too: right after F( its BraceCounter is 1.
                if (TToken *function = innermostFunction())
                    ++function->BraceCounter;
            } else if (token.Value == QLatin1String(")")) {
                // The "(" is dropped below and never reaches the output; a ")" with no "(" fails
                // here.
                if (!moveOperatorsToBracket())
                    Fail();
                m_operators.pop_back();
                TToken *function = innermostFunction();
                // Closing the function's own bracket outputs the function after its arguments; any
                // other ")" goes out as a one-operand token so the bracket survives: "(1+2)*3"
                // gives 1 2 + ) 3 *.
                if (function && --function->BraceCounter == 0) {
                    m_out.push_back(m_functions.back());
                    m_functions.pop_back();
                } else {
                    m_out.push_back(at); // a parenthesis of its own
                }
            } else if (token.IsUnarySign()) {
                // Its high priority lets later binary operators pop it: "-2^2" gives 2 - 2 ^, that
                // is (-2)^2.
                m_operators.push_back(at); // a prefix: nothing before it is its operand
            } else {
                // Equal priority pops, so operators group from the left: "1-2-3" gives 1 2 - 3 -,
                // and "2^3^2" is (2^3)^2; "(" has the lowest priority and so stops the popping.
                while (!m_operators.empty() && m_tokens[m_operators.back()].Priority >= token.Priority) {
                    m_out.push_back(m_operators.back());
                    m_operators.pop_back();
                }
                m_operators.push_back(at);
            }
            break;
        }
    }
    while (!m_operators.empty()) {
        // A "(" left on the stack is an unclosed bracket, and a function left below an unclosed
        // call.
        if (m_tokens[m_operators.back()].IsOperator("("))
            Fail();
        m_out.push_back(m_operators.back());
        m_operators.pop_back();
    }
    if (!m_functions.empty())
        Fail();
}

// Every output token learns the size of its sub-expression; a token that finds
// fewer operands than it takes, or operands left over at the end, make the text
// no expression.
void TRPNParser::CountSubtrees()
{
    // A stack of sub-expression sizes: "1+2*3" gives 1 2 3 * +, where "*" takes 1 and 1 to size 3
    // and "+" takes 1 and 3 to size 5, leaving a single entry.
    std::vector<int> sizes;
    for (const int at : m_out) {
        TToken &token = m_tokens[at];
        const size_t operands = size_t(token.OperandCount());
        if (sizes.size() < operands)
            Fail();
        int size = 1;
        for (size_t k = 0; k < operands; ++k) {
            size += sizes.back();
            sizes.pop_back();
        }
        token.SubtreeTokens = size;
        sizes.push_back(size);
    }
    if (sizes.size() != 1)
        Fail();
}

void TRPNParser::MarkRangeOperands()
{
    for (size_t i = 0; i < m_out.size(); ++i) {
        const TToken &token = m_tokens[m_out[i]];
        if (!token.IsOperator(":"))
            continue;
        // A sub-expression occupies the contiguous output positions ending at its token; for
        // "INDEX(A1:C3,1,1):B2" (output A1:C3 1 1 INDEX B2 :) all six tokens are marked, the index
        // arguments included.
        for (size_t k = i + 1 - size_t(token.SubtreeTokens); k <= i; ++k)
            m_tokens[m_out[k]].RefRequired = true;
    }
}
