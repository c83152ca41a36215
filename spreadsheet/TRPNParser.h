#pragma once

// The tokeniser and orderer of the formula compiler: formula text is cut into
// operators, argument separators, functions and operands, then put in reverse
// Polish order. Operands and function names are classified by the compiler through
// the OnParseToken hook; operators, brackets and signs are this class's own.

#include "XLSLinkTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

enum TTokenType : quint8 {
    ttOperator = 0,
    ttFunction = 1,
    ttOperand = 2,
    ttArgSeparator = 3,
};

/// What an operand is (a TToken's TokenSubtype) and so which token it becomes.
enum TOperandKind : int {
    okNone = 0,
    okNumber = 1,
    okCellRef = 2,            ///< a cell of the formula's sheet
    okArea = 3,               ///< an area of the formula's sheet
    okString = 4,             ///< text in double quotes, quotes included
    ok3dRef = 5,              ///< a cell of another sheet
    ok3dArea = 6,             ///< an area of another sheet or range of sheets
    okBoolean = 7,
    okName = 8,               ///< a defined name of the workbook
    okExternalName = 9,       ///< a name of another document or an add-in
    okExternal3dRef = 10,     ///< a cell of another workbook
    okExternal3dArea = 11,    ///< an area of another workbook
    okMissingArgument = 12,   ///< an argument left empty
    ok3dRefSheetRange = 13,   ///< a cell over a range of sheets
    okError = 14,             ///< an error constant such as #N/A
};

/// How tightly operators bind; a greater value binds tighter. The range operator
/// binds tightest, then signs, then "^", then "*" and "/", "+" and "-", "&", comparisons.
enum TOperatorPriority : int {
    priorityOpenBracket = 20,
    priorityCloseBracket = 30,
    priorityComparison = 35,
    priorityConcatenation = 37,
    priorityAddition = 40,
    priorityMultiplication = 45,
    priorityPower = 46,
    prioritySign = 47,
    priorityRange = 50,
};

/// One token of a formula text.
struct TToken
{
    TTokenType TokenType = ttOperand;
    /// The operand kind (TOperandKind); 0 for other tokens.
    int TokenSubtype = okNone;
    /// The text as written, trimmed.
    QString Value;
    int Priority = 0;
    /// A sign: 1 when it is unary. A function: the argument separators met at its
    /// own bracket level.
    int ArgCounter = 0;
    /// A function: how many of its brackets are still open.
    int BraceCounter = 0;
    /// A function: an operand or function was met inside its brackets.
    bool HaveArgs = false;
    /// Part of a range operator's sub-expression: written in reference class.
    bool RefRequired = false;
    /// Output tokens of the sub-expression this token closes, itself included.
    int SubtreeTokens = 0;
    /// An operand's text stands right before "(": a call, even of a word that is
    /// also a Boolean or a name.
    bool CallFollows = false;
    /// What the classifier found: the number, the Boolean, the error code, the
    /// reference or name.
    double Number = 0;
    bool Boolean = false;
    quint8 ErrorCode = 0;
    TXLSLinkParameters Link;
    /// The bytes this token is written as.
    QByteArray RawData;

    bool IsOperator(const char *text) const { return TokenType == ttOperator && Value == QLatin1String(text); }
    bool IsUnarySign() const { return TokenType == ttOperator && ArgCounter == 1; }
    /// How many sub-expressions the token takes from the output in front of it.
    int OperandCount() const;
};

/// The text without blanks and control characters (below U+0021) at its ends: they
/// are no part of a formula or a token.
QString TrimBelow33(const QString &text);

class TRPNParser
{
public:
    using TTokenProc = std::function<void(TToken &AToken)>;

    /// Classifies each operand and function token as it is cut from the text
    /// (TokenType, TokenSubtype and the found value); throws to reject the text.
    void SetOnParseToken(TTokenProc onParseToken) { m_onParseToken = std::move(onParseToken); }

    /// Cuts expression into tokens and orders them. separators are the operator
    /// texts that end a token ("(", ")", "+", "-", "*", "/", "^", "<", "<=", "=",
    /// ">=", ">", "<>", "&"), the list separator last. Throws EXLSError EXLS_BADFORMULA for
    /// a text that is no expression: unbalanced brackets or quotes, an operator
    /// without its operands, operands left over, a function without brackets, an
    /// argument separator outside a function's own brackets.
    void Parse(const QString &expression, const QStringList &separators, QChar stringQuote);
    /// Forgets every token.
    void Clear();

    /// The tokens in reverse Polish order.
    qsizetype OutTokensCount() const { return qsizetype(m_out.size()); }
    /// The output token at index; EListError outside the output.
    TToken &OutTokens(qsizetype index);
    /// The tokens in text order, before ordering; EListError outside the list.
    qsizetype InTokensCount() const { return qsizetype(m_in.size()); }
    const TToken &InTokens(qsizetype index) const;

private:
    void Tokenise();
    void EmitBuffer(bool beforeBracket = false);
    qsizetype ErrorConstantLength(qsizetype at) const;
    TToken &NewToken(TTokenType type, const QString &value);
    void EmitOperator(const QString &text, bool unary);
    void EmitArgSeparator();
    void EmitMissingArgument();
    bool LastEmittedIs(TTokenType type, const char *text = nullptr) const;
    bool SignIsUnary() const;
    bool BufferIsMantissaWithExponent() const;
    bool IsSeparatorChar(QChar c) const;
    void MakeUserFunctionCalls();
    void CheckSequence();
    void Order();
    void CountSubtrees();
    void MarkRangeOperands();
    [[noreturn]] static void Fail();

    QString m_expression;
    QStringList m_separators;
    QChar m_listSeparator;
    QChar m_stringQuote;
    QChar m_nameQuote = u'\'';
    QString m_buffer;
    QChar m_decimalSeparator;
    std::array<bool, 256> m_separatorChars{}; // the one-character separators

    std::vector<TToken> m_tokens; // every token; the lists below hold positions in it
    std::vector<int> m_in;
    std::vector<int> m_out;
    std::vector<int> m_operators;
    std::vector<int> m_functions;
    TTokenProc m_onParseToken;
};
