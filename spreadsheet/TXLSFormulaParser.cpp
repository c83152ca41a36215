/*
 * Compiles formula text into BIFF8 parsed-expression bytes, using a workbook's link table. Parse
 * and ParseForSharedFormula set the base cell and the mode. Compile then strips the text and an
 * optional leading "=", and runs the tokenizer m_parser with the operator and list separators. Its
 * callback ClassifyToken decides each operand's kind (number, string, boolean, error, function,
 * reference or name) as it is read. EmitToken then writes each output token's RawData,
 * PrefixMemoryFunctions adds prefixes ahead of reference runs, and the tokens' bytes are joined in
 * output order.
 */
#include "TXLSFormulaParser.h"

#include "RangeRects.h"
#include "TRegionalSettings.h"
#include "XLSError.h"
#include "XLSErrorValue.h"
#include "XLSFunctions.h"
#include "XLSLinkTable.h"
#include "XLSStrings.h"

#include <QtEndian>

#include <cstring>

namespace {

// These are the texts the tokenizer splits on; ":" is skipped when the separator list is built.
const char *const operatorTexts[] = {"(", ")", "+", "-", "*", "/", "^", "<", "<=", "=", ">=", ">", "<>", "&", ":"};

struct OperatorPtg
{
    const char *Text;
    quint8 Ptg;
};

// Maps each binary operator text to its one-byte token; EmitToken looks it up by exact text.
const OperatorPtg operatorPtgs[] = {
    {"+", 0x03}, {"-", 0x04}, {"*", 0x05}, {"/", 0x06}, {"^", 0x07}, {"(", 0x15}, {")", 0x15}, {"<", 0x09}, {"<=", 0x0A},
    {"=", 0x0B}, {">=", 0x0C}, {">", 0x0D}, {"<>", 0x0E}, {"&", 0x08}, {":", 0x11},
};

constexpr quint8 ptgMissArg = 0x16;
constexpr quint8 ptgErr = 0x1C;
constexpr quint8 ptgStr = 0x17;
constexpr quint8 ptgBool = 0x1D;
constexpr quint8 ptgNum = 0x1F;
constexpr quint8 ptgMemFunc = 0x29;
// These bits are set for a relative row or column in reference tokens; an absolute part leaves its
// bit clear.
constexpr quint8 rowRelative = 0x80;
constexpr quint8 columnRelative = 0x40;

void AppendWord(QByteArray &bytes, quint16 value)
{
    // Little-endian order: 0x1234 appends 0x34 and then 0x12.
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
}

// Digits with at most one decimal separator, then an optional exponent; the whole
// text or nothing. Signs are operators and never reach here.
bool ReadNumber(const QString &text, QChar decimalSeparator, double &value)
{
    // With a comma decimal separator, "1,5E-3" is rebuilt as "1.5E-3" and read as 0.0015, while
    // "1E", "1,2,3" and "," alone all fail.
    if (text.isEmpty() || !((text[0] >= u'0' && text[0] <= u'9') || text[0] == decimalSeparator))
        return false;
    QByteArray plain;
    plain.reserve(text.size());
    qsizetype i = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, digits = true)
        plain += char(text[i].unicode());
    if (i < text.size() && text[i] == decimalSeparator) {
        plain += '.';
        for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, digits = true)
            plain += char(text[i].unicode());
    }
    if (!digits)
        return false;
    // An exponent marker needs at least one digit after its optional sign.
    if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
        plain += 'E';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            plain += char(text[i++].unicode());
        const qsizetype exponentStart = i;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            plain += char(text[i].unicode());
        if (i == exponentStart)
            return false;
    }
    if (i != text.size())
        return false;
    bool ok = false;
    // The rebuilt text always uses ".", so the conversion does not depend on locale.
    value = plain.toDouble(&ok);
    return ok;
}

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'\\';
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\' || c == u'?';
}

bool IsPlainName(const QString &text)
{
    if (text.isEmpty() || !IsNameStart(text[0]))
        return false;
    for (const QChar c : text)
        if (!IsNameChar(c))
            return false;
    return true;
}

bool IsAreaText(const QString &text)
{
    TRangeRect rect;
    return ParseAreaRef(text, rect);
}

// The reference or name of a link text: what follows its document or sheet part and
// "!". False for text with more than one "!" (the link table cuts at the first, even
// between apostrophes), control characters, an empty part, or apostrophes other
// than around a whole part.
bool LinkTextTail(const QString &text, QString &tail)
{
    // "Sheet1!A1" gives the tail "A1", and "'My Sheet'!B2" passes because the apostrophes enclose
    // the whole part; "a!b!c" and "!A1" fail.
    const QStringList parts = text.split(u'!');
    if (parts.size() > 2)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty())
            return false;
        for (const QChar c : part)
            if (c.unicode() < 32)
                return false;
        const bool wholeQuoted = part.size() >= 2 && part.front() == u'\'' && part.back() == u'\'';
        if (part.count(u'\'') != (wholeQuoted ? 2 : 0))
            return false;
    }
    tail = parts.last();
    return true;
}

// Whether text can stand for a reference or a name at all: a cell or area, a name of
// name characters, or any name in apostrophes, after an optional document or sheet
// part. Anything else (2^3, 10%, A1 A2, #N/A) would become an add-in name silently.
bool CanBeLinkText(const QString &text, QString &tail)
{
    if (!LinkTextTail(text, tail))
        return false;
    // A quoted tail is taken whatever it holds; any other tail must parse as a cell or area, or be
    // a plain name.
    return tail.startsWith(u'\'') || IsAreaText(tail) || IsPlainName(tail);
}

// Link types without an operand kind map to okNone, which ClassifyToken rejects.
TOperandKind KindOfLink(TXLSLinkType type)
{
    switch (type) {
    case tlLocalRef:
        return okCellRef;
    case tlLocalRect:
        return okArea;
    case tl3dRef:
        return ok3dRef;
    case tl3dRefMsheet:
        return ok3dRefSheetRange;
    case tl3dRect:
        return ok3dArea;
    case tlName:
        return okName;
    case tlExternalName:
        return okExternalName;
    case tlExternal3dRef:
        return okExternal3dRef;
    case tlExternal3dRect:
        return okExternal3dArea;
    default:
        return okNone;
    }
}

quint8 FlagsOf(bool rowIsAbsolute, bool columnIsAbsolute)
{
    // "$A1" (column absolute, row relative) gives 0x80, "A$1" gives 0x40, and "$A$1" gives 0.
    return quint8((rowIsAbsolute ? 0 : rowRelative) | (columnIsAbsolute ? 0 : columnRelative));
}

} // namespace

QChar FormulaListSeparator()
{
    const char separator = XLSListSeparator();
    // '\0' means no separator has been set, so the comma is used.
    return separator == '\0' ? QChar(u',') : QChar(quint8(separator));
}

TXLSFormulaParser::TXLSFormulaParser(TXLSLinkTable &linkTable)
    : m_linkTable(linkTable), m_listSeparator(FormulaListSeparator())
{
    // ":" is not given to the tokenizer as a separator, so text such as A1:B2 can reach
    // ClassifyToken as one link text.
    for (const char *text : operatorTexts)
        if (std::strcmp(text, ":") != 0)
            m_separators.append(QString::fromLatin1(text));
    // The list separator is read only once, here, so a later process-wide change does not reach an
    // existing parser.
    m_separators.append(QString(m_listSeparator));
    m_parser.SetOnParseToken([this](TToken &token) { ClassifyToken(token); });
}

QByteArray TXLSFormulaParser::Parse(const QString &formula)
{
    // Resetting the mode and base keeps a previous shared parse from turning this formula's
    // references into offsets.
    m_baseRow = 0;
    m_baseColumn = 0;
    m_sharedFormulaParse = false;
    return Compile(formula);
}

QByteArray TXLSFormulaParser::ParseForSharedFormula(const QString &formula, quint16 baseRow, quint8 baseColumn)
{
    m_baseRow = baseRow;
    m_baseColumn = baseColumn;
    m_sharedFormulaParse = true;
    return Compile(formula);
}

QByteArray TXLSFormulaParser::Compile(const QString &formula)
{
    m_formula = formula;
    QString text = TrimBelow33(formula);
    if (text.startsWith(u'='))
        text = TrimBelow33(text.mid(1));
    // A formula that is empty after trimming, such as "=" alone, yields an empty byte array rather
    // than an error.
    if (text.isEmpty())
        return {};
    try {
        // This is read on each compile, before tokenizing, because ClassifyToken uses it while
        // m_parser.Parse runs.
        m_decimalSeparator = XLSRegionalSettings()->DecimalSeparator;
        m_parser.Parse(text, m_separators, u'"');
        // Every token is emitted before any prefix is added, because PrefixMemoryFunctions
        // measures each token's finished RawData.
        for (qsizetype i = 0; i < m_parser.OutTokensCount(); ++i)
            EmitToken(m_parser.OutTokens(i));
        PrefixMemoryFunctions();
        QByteArray bytes;
        for (qsizetype i = 0; i < m_parser.OutTokensCount(); ++i)
            bytes += m_parser.OutTokens(i).RawData;
        return bytes;
    } catch (const std::exception &) {
        // Any std::exception from tokenizing, classifying or emitting becomes one EXLS_BADFORMULA
        // that carries the formula as given, before trimming.
        throw EXLSError::CreateWithText(EXLS_BADFORMULA, formula);
    }
}

void TXLSFormulaParser::ClassifyToken(TToken &token)
{
    const QString &text = token.Value;
    // The order of tests matters: numbers are tried before words, so "1E5" is a number and never a
    // name.
    if (ReadNumber(text, m_decimalSeparator, token.Number)) {
        token.TokenSubtype = okNumber;
        return;
    }
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
        token.TokenSubtype = okString;
        return;
    }
    const bool isTrue = text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    // TRUE or FALSE followed by a call stays a function name, so TRUE() is not a boolean.
    if (!token.CallFollows && (isTrue || text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)) {
        token.TokenSubtype = okBoolean;
        token.Boolean = isTrue;
        return;
    }
    if (text.startsWith(u'#') && XLSErrorValueCode(text, token.ErrorCode)) {
        token.TokenSubtype = okError;
        return;
    }
    // a word of the function table that is no call may still be one of the
    // workbook's names (RESULT, INPUT, N are functions of the format, too)
    if (XLSFunctionIndexByName(text) >= 0
        && (token.CallFollows || m_linkTable.LocalDocument()->GetNameIndex(text) == 0xFFFF)) {
        token.TokenType = ttFunction;
        return;
    }
    QString tail;
    if (!CanBeLinkText(text, tail))
        throw EXLSError(EXLS_BADFORMULA);
    token.Link = TXLSLinkParameters();
    token.Link.LinkText = text;
    if (!m_linkTable.ParseLinkText(token.Link))
        throw EXLSError(EXLS_BADFORMULA);
    // a reference to a sheet that does not exist is no add-in name
    if (token.Link.LinkType == tlExternalName && IsAreaText(tail))
        throw EXLSError(EXLS_BADFORMULA);
    token.TokenSubtype = KindOfLink(token.Link.LinkType);
    if (token.TokenSubtype == okNone)
        throw EXLSError(EXLS_BADFORMULA);
}

void TXLSFormulaParser::EmitToken(TToken &token)
{
    // Clearing first means the token's bytes are rebuilt, whatever the token held before.
    QByteArray &raw = token.RawData;
    raw.clear();
    switch (token.TokenType) {
    case ttOperator:
        // A unary plus or minus gets its own one-byte token instead of the binary operator's.
        if (token.IsUnarySign()) {
            raw += char(token.Value == QLatin1String("+") ? 0x12 : 0x13);
            return;
        }
        for (const OperatorPtg &op : operatorPtgs) {
            if (token.Value == QLatin1String(op.Text)) {
                raw += char(op.Ptg);
                return;
            }
        }
        throw EXLSError(EXLS_BADFORMULA);
    case ttFunction: {
        const int index = XLSFunctionIndexByName(token.Value);
        if (index < 0)
            throw EXLSError(EXLS_BADFORMULA);
        // The count is one byte: a call with more arguments cannot be written.
        if (token.OperandCount() > 0xFF)
            throw EXLSError(EXLS_BADFORMULA);
        // The first code is used when the call must yield a reference, the second otherwise. It is
        // followed by the argument count byte and the function's code as a little-endian word.
        raw += char(token.RefRequired ? 0x22 : 0x42);
        raw += char(token.OperandCount());
        AppendWord(raw, quint16(XLSFunction(index).Code));
        return;
    }
    case ttArgSeparator:
        // An argument separator left among the output tokens is rejected, since no bytes are
        // written for it.
        throw EXLSError(EXLS_BADFORMULA);
    case ttOperand:
        break;
    }
    const TXLSLinkParameters &link = token.Link;
    switch (token.TokenSubtype) {
    case okNumber: {
        raw += char(ptgNum);
        char bytes[8];
        // The double is written as 8 little-endian bytes after ptgNum, which makes 9 bytes in all.
        qToLittleEndian(token.Number, bytes);
        raw.append(bytes, 8);
        return;
    }
    case okString:
        EmitString(token);
        return;
    case okBoolean:
        raw += char(ptgBool);
        raw += char(token.Boolean ? 1 : 0);
        return;
    case okMissingArgument:
        raw += char(ptgMissArg);
        return;
    case okError:
        raw += char(ptgErr);
        raw += char(token.ErrorCode);
        return;
    case okCellRef:
        // Picks the reference or value code, and hands EmitCell the matching N-form code for
        // shared formulas.
        EmitCell(token, token.RefRequired ? 0x24 : 0x44, token.RefRequired ? 0x2C : 0x4C);
        return;
    case okArea:
        EmitArea(token);
        return;
    case ok3dRef:
    case okExternal3dRef:
    case ok3dRefSheetRange:
        // A sheet-range reference always takes the first code, whatever RefRequired says; each of
        // these tokens is 7 bytes.
        raw += char(token.RefRequired || token.TokenSubtype == ok3dRefSheetRange ? 0x3A : 0x5A);
        AppendWord(raw, link.ExternSheetIndex);
        AppendWord(raw, link.RowFrom);
        raw += char(link.ColumnFrom);
        raw += char(FlagsOf(link.RowFromIsAbsolute, link.ColumnFromIsAbsolute));
        return;
    case ok3dArea:
    case okExternal3dArea:
        // 3D areas use one code whatever RefRequired says; the token is 11 bytes: the sheet index,
        // both rows, then each column with its flags.
        raw += char(0x3B);
        AppendWord(raw, link.ExternSheetIndex);
        AppendWord(raw, link.RowFrom);
        AppendWord(raw, link.RowTo);
        raw += char(link.ColumnFrom);
        raw += char(FlagsOf(link.RowFromIsAbsolute, link.ColumnFromIsAbsolute));
        raw += char(link.ColumnTo);
        raw += char(FlagsOf(link.RowToIsAbsolute, link.ColumnToIsAbsolute));
        return;
    case okName:
        raw += char(0x23);
        AppendWord(raw, link.NameIndex);
        // The name index is followed by a zero word, giving 5 bytes in all.
        AppendWord(raw, 0);
        return;
    case okExternalName:
        raw += char(0x39);
        AppendWord(raw, link.ExternSheetIndex);
        AppendWord(raw, link.NameIndex);
        // The external name token is 7 bytes: the sheet index, the name index and a zero word.
        AppendWord(raw, 0);
        return;
    default:
        throw EXLSError(EXLS_BADFORMULA);
    }
}

// A cell: in a shared formula its relative parts become offsets from the base cell
// and the token takes its N form.
void TXLSFormulaParser::EmitCell(TToken &token, quint8 ptg, quint8 nPtg)
{
    const TXLSLinkParameters &link = token.Link;
    const quint8 flags = FlagsOf(link.RowFromIsAbsolute, link.ColumnFromIsAbsolute);
    quint16 row = link.RowFrom;
    quint8 column = link.ColumnFrom;
    // A fully absolute cell keeps its normal code, even in a shared formula.
    if (m_sharedFormulaParse && flags != 0) {
        if (flags & rowRelative)
            row = quint16(row - m_baseRow);
        if (flags & columnRelative)
            column = quint8(column - m_baseColumn);
        ptg = nPtg;
    }
    token.RawData += char(ptg);
    AppendWord(token.RawData, row);
    token.RawData += char(column);
    token.RawData += char(flags);
}

// An area is always written in reference class; one of a single cell as a cell.
void TXLSFormulaParser::EmitArea(TToken &token)
{
    const TXLSLinkParameters &link = token.Link;
    const quint8 firstFlags = FlagsOf(link.RowFromIsAbsolute, link.ColumnFromIsAbsolute);
    const quint8 lastFlags = FlagsOf(link.RowToIsAbsolute, link.ColumnToIsAbsolute);
    // The single-cell test uses the original positions, before any offset is applied.
    const bool singleCell = link.RowFrom == link.RowTo && link.ColumnFrom == link.ColumnTo;
    quint16 rowFrom = link.RowFrom;
    quint16 rowTo = link.RowTo;
    quint8 columnFrom = link.ColumnFrom;
    quint8 columnTo = link.ColumnTo;
    bool offsets = false;
    // As in EmitCell, offsets and the N codes apply only when some part is relative.
    if (m_sharedFormulaParse && (firstFlags | lastFlags) != 0) {
        offsets = true;
        if (firstFlags & rowRelative)
            rowFrom = quint16(rowFrom - m_baseRow);
        if (firstFlags & columnRelative)
            columnFrom = quint8(columnFrom - m_baseColumn);
        if (lastFlags & rowRelative)
            rowTo = quint16(rowTo - m_baseRow);
        if (lastFlags & columnRelative)
            columnTo = quint8(columnTo - m_baseColumn);
    }
    QByteArray &raw = token.RawData;
    // A one-cell area such as B2:B2 is written as a 5-byte cell token with the first corner's
    // flags.
    if (singleCell) {
        raw += char(offsets ? 0x2C : 0x24);
        AppendWord(raw, rowFrom);
        raw += char(columnFrom);
        raw += char(firstFlags);
        return;
    }
    // Otherwise the token is 9 bytes: both rows, then each column followed by its flags.
    raw += char(offsets ? 0x2D : 0x25);
    AppendWord(raw, rowFrom);
    AppendWord(raw, rowTo);
    raw += char(columnFrom);
    raw += char(firstFlags);
    raw += char(columnTo);
    raw += char(lastFlags);
}

// The characters between the quotes, a doubled quote read as one, in UTF-16.
void TXLSFormulaParser::EmitString(TToken &token)
{
    // Value still holds the surrounding quotes that ClassifyToken checked for.
    const QString quoted = token.Value.mid(1, token.Value.size() - 2);
    QString text;
    text.reserve(quoted.size());
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        text += quoted[i];
        // For example, a""b becomes a"b, which is three characters.
        if (quoted[i] == u'"' && i + 1 < quoted.size() && quoted[i + 1] == u'"')
            ++i;
    }
    // The length goes into one byte, so a text of 256 or more characters cannot be written.
    if (text.size() >= 256)
        throw EXLSError(EXLS_FMLASTRINGTOOLONG);
    token.RawData += char(ptgStr);
    token.RawData += char(text.size());
    token.RawData += char(BIFFStrUnicode);
    token.RawData += WideToUTF16Bytes(text);
}

// A run of range sub-expression tokens followed by other tokens gets a memory
// function token in front, giving the run's length, so that readers can skip it.
void TXLSFormulaParser::PrefixMemoryFunctions()
{
    const qsizetype count = m_parser.OutTokensCount();
    qsizetype runStart = -1;
    qsizetype runLength = 0;
    // For example, two 7-byte RefRequired tokens followed by an operator give the first one a
    // ptgMemFunc prefix with length word 14; the prefix's own bytes are not counted.
    for (qsizetype i = 0; i < count; ++i) {
        const TToken &token = m_parser.OutTokens(i);
        if (token.RefRequired) {
            if (runStart < 0) {
                runStart = i;
                runLength = 0;
            }
            runLength += token.RawData.size();
            continue;
        }
        // A run that reaches the end of the output gets no prefix, because no other token follows
        // it.
        if (runStart >= 0) {
            QByteArray prefix(1, char(ptgMemFunc));
            AppendWord(prefix, quint16(runLength));
            // The prefix goes into the run's first token, so when the bytes are joined later it
            // lands just before the run.
            m_parser.OutTokens(runStart).RawData.prepend(prefix);
            runStart = -1;
        }
    }
}
