/*
 * Turns the token bytes of a formula record into formula text. Parse resets the parser and, when
 * the shared option bit is set and a stored shared record covers the cell, takes that record's
 * tokens instead. ReadTokens then walks the bytes, and ReadToken turns each token into an operand
 * text, an operator or a function with its argument count, using the link table for names and
 * sheets. Evaluate combines the tokens on a string stack in reverse Polish order. The list and
 * decimal separators come from the regional settings on every call.
 */
#include "TPtgParser.h"

#include "RangeRects.h"
#include "TRegionalSettings.h"
#include "TXLSFormulaParser.h"
#include "XLSError.h"
#include "XLSErrorValue.h"
#include "XLSFunctions.h"
#include "XLSLinkTable.h"
#include "XLSStrings.h"

#include <QtEndian>

#include <cstdio>

namespace {

// Bit of Parse's options that asks for the covering shared record's tokens in place of the given
// bytes.
constexpr quint16 sharedFormulaOption = 0x0008;
// Bits of a cell reference's flags byte, its fourth byte: a set bit makes that part relative and
// leaves it without a dollar sign.
constexpr quint8 rowRelative = 0x80;
constexpr quint8 columnRelative = 0x40;

// attribute options
constexpr quint8 attrVolatile = 0x01;
// Bits of an attribute token's option byte: any of if, goto, volatile or space makes the token
// ignored, and sum alone makes it a one-argument SUM.
constexpr quint8 attrIf = 0x02;
constexpr quint8 attrGoto = 0x08;
constexpr quint8 attrSum = 0x10;
constexpr quint8 attrSpace = 0x40;

// Gives the symbol of each operator token that prints as one, and nullptr for every other code,
// which ReadToken handles in its own branches; 0x12 and 0x13 share the text of 0x03 and 0x04 but
// take one operand.
const char *OperatorText(quint8 ptg)
{
    switch (ptg) {
    case 0x03:
        return "+";
    case 0x04:
        return "-";
    case 0x05:
        return "*";
    case 0x06:
        return "/";
    case 0x07:
        return "^";
    case 0x08:
        return "&";
    case 0x09:
        return "<";
    case 0x0A:
        return "<=";
    case 0x0B:
        return "=";
    case 0x0C:
        return ">=";
    case 0x0D:
        return ">";
    case 0x0E:
        return "<>";
    case 0x11:
        return ":";
    case 0x12:
        return "+";
    case 0x13:
        return "-";
    }
    return nullptr;
}

// Reads a little-endian 16-bit word; callers keep offset + 2 within data, which ReadToken's size
// check secures for every token it reads.
quint16 WordAt(const QByteArray &data, int offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

// The text between double quotes, each quote inside doubled.
QString QuotedString(const QString &text)
{
    // Example: the text a"b comes out as "a""b" inside the outer quotes; the reserve covers the
    // two outer quotes, and each doubled quote grows the result further.
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'"';
    for (const QChar c : text) {
        quoted += c;
        if (c == u'"')
            quoted += u'"';
    }
    quoted += u'"';
    return quoted;
}

} // namespace

QString FormulaNumberText(double value, QChar decimalSeparator)
{
    char text[40];
    // %.15G gives at most 15 significant digits, drops trailing zeros and uses exponent form for
    // very large or small values: 0.5 gives 0.5 and 1e20 gives 1E+20.
    std::snprintf(text, sizeof text, "%.15G", value);
    QString result = QString::fromLatin1(text);
    // Only the point is replaced, so with a comma separator 2.5 becomes 2,5.
    if (decimalSeparator != u'.')
        result.replace(u'.', decimalSeparator);
    return result;
}

void TXLSSharedFormulas::AddSharedFormula(quint16 sheetIndex, const QByteArray &binaryData)
{
    // Fewer than 10 bytes cannot hold the rows at 0 and 2, the columns at 4 and 5 and the token
    // length at 8, so such a record is dropped.
    if (binaryData.size() < 10)
        return;
    TXLSSharedFormula formula;
    formula.SheetIndex = sheetIndex;
    formula.rwFirst = WordAt(binaryData, 0);
    formula.rwLast = WordAt(binaryData, 2);
    formula.colFirst = quint8(binaryData[4]);
    formula.colLast = quint8(binaryData[5]);
    // what follows the tokens (array constants) is no part of them
    formula.BinaryData = binaryData.mid(10, WordAt(binaryData, 8));
    // Records are kept in arrival order, and a lookup answers the first one whose range covers a
    // cell, so a later record overlapping an earlier one is never used there.
    m_items.append(formula);
}

// A linear search with inclusive row and column bounds; an empty array means no range covers the
// cell, and Parse then keeps the cell's own bytes.
QByteArray TXLSSharedFormulas::GetSharedFormulaData(quint16 sheetIndex, quint16 row, quint8 column) const
{
    for (const TXLSSharedFormula &formula : m_items) {
        if (formula.SheetIndex == sheetIndex && row >= formula.rwFirst && row <= formula.rwLast
            && column >= formula.colFirst && column <= formula.colLast)
            return formula.BinaryData;
    }
    return {};
}

const TXLSSharedFormula &TXLSSharedFormulas::Items(qsizetype index) const
{
    CheckListIndex(index, m_items.size());
    return m_items.at(index);
}

TPtgParser::TPtgParser(TXLSLinkTable &linkTable)
    : m_linkTable(linkTable)
{
}

// Resets only the results; the base cell, separators and bytes are set anew by each Parse.
void TPtgParser::Clear()
{
    m_tokens.clear();
    m_expression.clear();
    m_error = 0;
}

const TPtgToken &TPtgParser::Tokens(qsizetype index) const
{
    CheckListIndex(index, TokensCount());
    return m_tokens[size_t(index)];
}

// Answers 0 for a formula and -1 when a token is unknown or cut short or the tokens leave more
// than one expression; after -1 the token list is empty. Evaluate may also throw EListError when
// an operator or function finds too few operands.
int TPtgParser::Parse(quint16 sheetIndex, quint16 row, quint8 column, quint16 options, const QByteArray &binaryData)
{
    Clear();
    m_baseRow = row;
    m_baseColumn = column;
    m_binaryData = binaryData;
    // Relative references in shared tokens are resolved against this row and column, which is why
    // the base cell is stored before the swap.
    if (options & sharedFormulaOption) {
        const QByteArray shared = m_sharedFormulas.GetSharedFormulaData(sheetIndex, row, column);
        if (!shared.isEmpty())
            m_binaryData = shared;
    }
    m_listSeparator = FormulaListSeparator();
    m_decimalSeparator = XLSRegionalSettings()->DecimalSeparator;
    if (!ReadTokens()) {
        m_error = -1;
        m_tokens.clear();
        return m_error;
    }
    Evaluate();
    return m_error;
}

// Reads to the exact end of the bytes; one token that would run past the end fails the whole
// formula.
bool TPtgParser::ReadTokens()
{
    qsizetype at = 0;
    while (at < m_binaryData.size())
        if (!ReadToken(at))
            return false;
    return true;
}

// Reads the token at position at and moves past it; false for a token that is not
// accepted or is cut short.
bool TPtgParser::ReadToken(qsizetype &at)
{
    const quint8 ptg = quint8(m_binaryData[at]);
    TPtgToken token;
    token.Ptg = ptg;
    int size = 0;
    // size counts the bytes after the code byte. Example: a number token takes 8, so a formula
    // holding one number is 9 bytes long.
    switch (ptg) {
    case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B:
    case 0x0C: case 0x0D: case 0x0E: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16:
        break;
    case 0x1C:
        size = 1;
        break;
    case 0x17:
        // A string's size is its character count at +1 times 1 or 2 by the unicode flag at +2,
        // plus those two bytes: 3 single-byte characters give 5. The check makes both header bytes
        // present before they are read.
        if (at + 2 >= m_binaryData.size())
            return false;
        size = 2 + quint8(m_binaryData[at + 1]) * ((m_binaryData[at + 2] & BIFFStrUnicode) ? 2 : 1);
        break;
    case 0x19:
        size = 3;
        break;
    case 0x1D:
        size = 1;
        break;
    case 0x1E: case 0x21: case 0x41: case 0x61: case 0x29:
        size = 2;
        break;
    case 0x1F:
        size = 8;
        break;
    case 0x22: case 0x42: case 0x62:
        size = 3;
        break;
    case 0x23: case 0x43: case 0x63: case 0x24: case 0x44: case 0x64: case 0x2C: case 0x4C: case 0x6C:
        size = 4;
        break;
    case 0x25: case 0x45: case 0x65: case 0x2D: case 0x4D: case 0x6D:
        size = 8;
        break;
    case 0x39: case 0x59: case 0x79: case 0x3A: case 0x5A: case 0x7A:
        size = 6;
        break;
    case 0x3B: case 0x5B: case 0x7B:
        size = 10;
        break;
    default:
        return false;
    }
    // The whole token is checked against the end here, so the mid below always gets its full size.
    if (at + 1 + size > m_binaryData.size())
        return false;
    token.BinaryData = m_binaryData.mid(at + 1, size);
    at += 1 + size;
    const QByteArray &data = token.BinaryData;

    if (const char *text = OperatorText(ptg)) {
        token.TokenType = ptgOperator;
        token.Expression = QString::fromLatin1(text);
        token.ArgsCount = ptg == 0x12 || ptg == 0x13 ? 1 : 2;
    } else if (ptg == 0x15 || ptg == 0x14) {
        token.TokenType = ptgOperator;
        token.ArgsCount = 1;
    } else if (ptg == 0x1C) {
        token.Expression = XLSErrorValueText(quint8(data[0]));
    } else if (ptg == 0x16) {
        token.TokenType = ptgOperand;
    } else if (ptg == 0x17) {
        token.Expression = QuotedString(BIFFCharsToWide(data.mid(2), data[1] & BIFFStrUnicode));
    } else if (ptg == 0x19) {
        const quint8 attribute = quint8(data[0]);
        // The ignorable bits are tested first and win over sum; a byte with none of these bits
        // rejects the formula.
        if (attribute & (attrSpace | attrIf | attrGoto | attrVolatile)) {
            token.IgnoreToken = true;
        } else if (attribute & attrSum) {
            token.TokenType = ptgFunction;
            token.Expression = QStringLiteral("SUM");
            token.ArgsCount = 1;
        } else {
            return false;
        }
    } else if (ptg == 0x1D) {
        token.Expression = data[0] == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (ptg == 0x1E) {
        // An unsigned 16-bit integer, printed without separators: 65535 stays 65535.
        token.Expression = QString::number(WordAt(data, 0));
    } else if (ptg == 0x1F) {
        token.Expression = FormulaNumberText(qFromLittleEndian<double>(data.constData()), m_decimalSeparator);
    } else if (ptg == 0x21 || ptg == 0x41 || ptg == 0x61) {
        // A fixed-argument function takes its argument count from the function table; a code
        // missing from the table or listed with a negative count is rejected.
        const int index = XLSFunctionIndexByCode(WordAt(data, 0));
        if (index < 0 || XLSFunction(index).ArgsCount < 0)
            return false;
        token.TokenType = ptgFunction;
        token.Expression = QString::fromLatin1(XLSFunction(index).Name);
        token.ArgsCount = XLSFunction(index).ArgsCount;
    } else if (ptg == 0x22 || ptg == 0x42 || ptg == 0x62) {
        // Here the argument count byte comes first and the function code at offset 1. The
        // user-defined code makes a ptgUDF, whose first argument on the stack is the function's
        // name.
        const int index = XLSFunctionIndexByCode(WordAt(data, 1));
        if (index < 0)
            return false;
        token.TokenType = index == XLSUserFunctionIndex ? ptgUDF : ptgFunction;
        token.Expression = QString::fromLatin1(XLSFunction(index).Name);
        token.ArgsCount = quint8(data[0]);
    } else if (ptg == 0x23 || ptg == 0x43 || ptg == 0x63) {
        // Name indices are 1-based in the bytes and 0-based for the link table: a stored 1 asks
        // for name 0.
        token.Expression = LinkText(tlName, 0, quint16(WordAt(data, 0) - 1));
    } else if (ptg == 0x39 || ptg == 0x59 || ptg == 0x79) {
        token.Expression = LinkText(tlExternalName, WordAt(data, 0), quint16(WordAt(data, 2) - 1));
    } else if (ptg == 0x24 || ptg == 0x44 || ptg == 0x64 || ptg == 0x2C || ptg == 0x4C || ptg == 0x6C) {
        // The forms with low nibble C are relative to the base cell; the 0x24 forms are plain
        // references.
        token.Expression = CellText(data, 0, (ptg & 0x0F) == 0x0C);
    } else if (ptg == 0x25 || ptg == 0x45 || ptg == 0x65 || ptg == 0x2D || ptg == 0x4D || ptg == 0x6D) {
        // the corners' rows lie apart from their columns: rows at 0 and 2, columns at 4 and 6
        const bool relative = (ptg & 0x0F) == 0x0D;
        // Builds two 4-byte references in the row-then-column-and-flags layout CellText reads: the
        // first corner from the words at 0 and 4, the last from those at 2 and 6.
        const QByteArray first = data.mid(0, 2) + data.mid(4, 2);
        const QByteArray last = data.mid(2, 2) + data.mid(6, 2);
        token.Expression = CellText(first, 0, relative) + u':' + CellText(last, 0, relative);
    } else if (ptg == 0x3A || ptg == 0x5A || ptg == 0x7A) {
        // The first word picks the sheet through the link table and the cell follows at offset 2;
        // such a reference is never taken relative to the base cell.
        token.Expression = LinkText(tlSheet, WordAt(data, 0), 0) + u'!' + CellText(data, 2, false);
    } else if (ptg == 0x3B || ptg == 0x5B || ptg == 0x7B) {
        // After the sheet word, rows sit at 2 and 4 and columns at 6 and 8, paired as for a plain
        // area.
        const QByteArray first = data.mid(2, 2) + data.mid(6, 2);
        const QByteArray last = data.mid(4, 2) + data.mid(8, 2);
        token.Expression = LinkText(tlSheet, WordAt(data, 0), 0) + u'!' + CellText(first, 0, false) + u':'
                           + CellText(last, 0, false);
    } else if (ptg == 0x29) {
        token.IgnoreToken = true;
    }
    // Ignored tokens are consumed from the bytes but never reach Evaluate.
    if (!token.IgnoreToken)
        m_tokens.push_back(std::move(token));
    return true;
}

// A cell from row (2 bytes), column (1) and flags (1) at offset: "$" marks each
// absolute part; the relative parts of an N form are offsets from the base cell.
QString TPtgParser::CellText(const QByteArray &data, int offset, bool relativeToBase) const
{
    // Example: row 4 with both relative bits clear gives a dollar before the column letters and
    // $5; with both bits set the dollars go. In a base-relative form the stored parts are added to
    // the base row and column in 16 and 8 bits.
    quint16 row = WordAt(data, offset);
    quint8 column = quint8(data[offset + 2]);
    const quint8 flags = quint8(data[offset + 3]);
    const bool rowIsRelative = flags & rowRelative;
    const bool columnIsRelative = flags & columnRelative;
    if (relativeToBase) {
        if (rowIsRelative)
            row = quint16(m_baseRow + row);
        if (columnIsRelative)
            column = quint8(m_baseColumn + column);
    }
    QString text;
    if (!columnIsRelative)
        text += u'$';
    text += ColumnIndexToLetters(column);
    if (!rowIsRelative)
        text += u'$';
    text += QString::number(int(row) + 1);
    return text;
}

// The link table composes the text of a name, external name or sheet reference into the
// parameters' LinkText.
QString TPtgParser::LinkText(int type, quint16 externSheet, quint16 nameIndex) const
{
    TXLSLinkParameters link;
    link.LinkType = TXLSLinkType(type);
    link.ExternSheetIndex = externSheet;
    link.NameIndex = nameIndex;
    m_linkTable.CompileLinkText(link);
    return link.LinkText;
}

// Operands push their text; operators and functions pop their arguments and push the combined
// text, so the finished formula is the single string left.
void TPtgParser::Evaluate()
{
    std::vector<QString> stack;
    // fewer strings than a token takes is the list's index error, as a stack has it
    auto take = [&stack](int count) {
        if (count < 0 || size_t(count) > stack.size())
            throw EListError(qsizetype(stack.size()) - qsizetype(count < 0 ? 0 : count));
        // The top count strings move out in stack order, so operands[0] is the left operand and
        // the rightmost argument comes last.
        std::vector<QString> taken(std::make_move_iterator(stack.end() - count), std::make_move_iterator(stack.end()));
        stack.resize(stack.size() - size_t(count));
        return taken;
    };
    // Joins from index from with the list separator; the UDF case starts at 1 to leave out the
    // function's name.
    auto joined = [this](const std::vector<QString> &items, size_t from) {
        QString text;
        for (size_t i = from; i < items.size(); ++i) {
            if (i > from)
                text += m_listSeparator;
            text += items[i];
        }
        return text;
    };
    for (const TPtgToken &token : m_tokens) {
        switch (token.TokenType) {
        case ptgOperand:
            stack.push_back(token.Expression);
            break;
        case ptgOperator:
            if (token.Ptg == 0x15) {
                const auto operand = take(1);
                // Example: with A1 on the stack, 0x15 gives (A1), 0x14 gives A1%, a unary minus
                // gives -A1, and a binary plus over A1 and B1 gives A1+B1 with no spaces added.
                stack.push_back(u'(' + operand[0] + u')');
            } else if (token.Ptg == 0x14) {
                const auto operand = take(1);
                stack.push_back(operand[0] + u'%');
            } else if (token.ArgsCount == 1) {
                const auto operand = take(1);
                stack.push_back(token.Expression + operand[0]);
            } else {
                const auto operands = take(2);
                stack.push_back(operands[0] + token.Expression + operands[1]);
            }
            break;
        case ptgFunction: {
            // A SUM from an attribute token takes the one range already on the stack, giving for
            // example SUM(A1:A3).
            const auto arguments = take(token.ArgsCount);
            stack.push_back(token.Expression + u'(' + joined(arguments, 0) + u')');
            break;
        }
        case ptgUDF: {
            const auto arguments = take(token.ArgsCount);
            // A UDF without arguments has no name to call and throws as a stack short of operands
            // does.
            if (arguments.empty())
                throw EListError(0);
            stack.push_back(arguments[0] + u'(' + joined(arguments, 1) + u')');
            break;
        }
        }
    }
    // one expression is a formula; more are pieces the bytes never joined
    if (stack.size() > 1) {
        m_error = -1;
        m_tokens.clear();
        return;
    }
    // An empty token list leaves the expression empty and the error at 0.
    if (!stack.empty())
        m_expression = stack.front();
}
