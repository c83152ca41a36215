/*
 * Turns cell validations into the body of a validation record and back, and keeps a sheet's list
 * of them. Writing packs type, operation, error style and switches into one flag word, then writes
 * the four message texts, then the two formulas compiled relative to the top-left cell of the
 * first rectangle, and then the rectangles. Reading walks the same layout in order, but decodes
 * the formulas only after the rectangles, because they give the base cell. Explicit lists travel
 * as one string constant whose values are separated by NULs. Every Add method builds through
 * AddListValidation and then overwrites what differs.
 */
#include "TCellValidation.h"

#include "EasyStream.h"
#include "TPtgParser.h"
#include "TXLSFormulaParser.h"
#include "XLSError.h"
#include "XLSStrings.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace {

// DV option flags
constexpr quint32 explicitListFlag = 0x00000080;
constexpr quint32 allowBlankFlag = 0x00000100;
constexpr quint32 suppressDropdownFlag = 0x00000200;
constexpr quint32 showInputFlag = 0x00040000;
constexpr quint32 showErrorFlag = 0x00080000;
// The error style takes two bits from bit 4 and the operation three bits from bit 20, matching the
// masks the reader applies.
constexpr int errorStyleShift = 4;
constexpr int operationShift = 20;

// Two types share code 3, and on reading explicitListFlag tells them apart. Each table is indexed
// by the enum's value, so its order must follow the enum's order.
constexpr quint8 typeCodes[] = {0, 1, 2, 3, 3, 4, 5, 6, 7}; // by TCellValidationType
constexpr TCellValidationType typesOfCodes[] = {cvtNone, cvtIsInteger, cvtIsNumber, cvtInList,
                                                cvtIsDate, cvtIsTime, cvtTextLength, cvtCustomFormula};
// The first two operations share code 0, which reads back as cvoBetween.
constexpr quint8 operationCodes[] = {0, 0, 1, 2, 3, 4, 5, 6, 7}; // by TCellValidationOperation
constexpr TCellValidationOperation operationsOfCodes[] = {cvoBetween, cvoNotBetween, cvoEqual, cvoNotEqual,
                                                          cvoGT, cvoLT, cvoGTE, cvoLTE};

// An empty text is stored as the single NUL character other programs expect.
void WriteText(TEasyStream &body, const QString &text)
{
    if (text.isEmpty()) {
        body.WriteBytes(QByteArray("\x01\x00\x00\x00", 4));
        return;
    }
    // The length counts UTF-16 units and is cut to 16 bits. The text is always written in the wide
    // form, two bytes per unit.
    body.WriteWord(quint16(text.size()));
    body.WriteByte(BIFFStrUnicode);
    body.WriteBytes(WideToUTF16Bytes(text));
}

QString ReadText(TBodyReader &reader)
{
    const quint16 length = reader.Word();
    const quint8 options = reader.Byte();
    const bool wide = options & BIFFStrUnicode;
    // Narrow text takes one byte per character and wide text two, so a wide length of 3 reads 6
    // bytes.
    const QString text = BIFFCharsToWide(reader.Bytes(qint64(length) * (wide ? 2 : 1)), wide);
    // the NUL that stands for an empty text ends it
    return text.left(text.indexOf(QChar(u'\0')));
}

// Size of the token at tokens[at] after its id byte; -1 for a token this walk does
// not know.
qsizetype TokenSize(const QByteArray &tokens, qsizetype at)
{
    const quint8 ptg = quint8(tokens[at]);
    // Ids from 0x20 up that share their low five bits get one size: 0x44 folds to 0x24, which is 4
    // bytes.
    if (ptg >= 0x20) {
        switch ((ptg & 0x1F) | 0x20) {
        case 0x21: case 0x29: return 2;
        case 0x22: return 3;
        case 0x23: case 0x24: case 0x2A: case 0x2C: return 4;
        case 0x26: case 0x27: case 0x28: case 0x39: case 0x3A: case 0x3C: return 6;
        case 0x20: return 7;
        case 0x25: case 0x2B: case 0x2D: return 8;
        case 0x3B: case 0x3D: return 10;
        default: return -1;
        }
    }
    switch (ptg) {
    case 0x01: case 0x02: return 4;
    case 0x17:
        // The bounds check stops a token cut off at the end from reading past the bytes; such a
        // token ends the walk like an unknown one.
        if (at + 2 >= tokens.size())
            return -1;
        // A length byte and an option byte come first, then the characters: a length of 3 with the
        // wide bit set gives 2 + 6 = 8.
        return 2 + quint8(tokens[at + 1]) * ((tokens[at + 2] & BIFFStrUnicode) ? 2 : 1);
    case 0x19: {
        if (at + 3 >= tokens.size())
            return -1;
        const bool choose = tokens[at + 1] & 0x04;
        const quint16 count = quint16(quint8(tokens[at + 2]) | quint8(tokens[at + 3]) << 8);
        // With bit 0x04 of the option byte set, count + 1 words follow the three fixed bytes: a
        // count of 2 gives 3 + 2 × 3 = 9.
        return choose ? 3 + 2 * (qsizetype(count) + 1) : 3;
    }
    case 0x1C: case 0x1D: return 1;
    case 0x1E: return 2;
    case 0x1F: return 8;
    default:
        // Ids 0x03 to 0x16 carry nothing after the id byte.
        return ptg >= 0x03 && ptg <= 0x16 ? 0 : -1;
    }
}

// A formula's tokens may be followed by data of their own: the values of each array
// constant and the rectangles of each memory-area token, in token order. Reads past
// them; where a token is not known, nothing more is taken as the formula's.
void SkipFormulaExtraData(const QByteArray &tokens, TBodyReader &reader)
{
    for (qsizetype at = 0; at < tokens.size();) {
        const quint8 ptg = quint8(tokens[at]);
        const qsizetype size = TokenSize(tokens, at);
        // An unknown token stops the walk, and the bytes after it are left for the reads that
        // follow.
        if (size < 0)
            return;
        // The extra data comes in token order, so it is read during this same walk. For an id with
        // low bits 0 there is a column byte and a row word, each one less than the real count (1
        // and 2 mean 2 × 3 = 6 values). In each value, marker 0x02 starts a text with a length
        // word and an option byte; any other marker is followed by eight bytes.
        if (ptg >= 0x20 && (ptg & 0x1F) == 0x00) {
            const qint64 columns = qint64(reader.Byte()) + 1;
            const qint64 rows = qint64(reader.Word()) + 1;
            for (qint64 i = 0; i < columns * rows; ++i) {
                if (reader.Byte() == 0x02) {
                    const quint16 length = reader.Word();
                    reader.Skip(qint64(length) * ((reader.Byte() & BIFFStrUnicode) ? 2 : 1));
                } else {
                    reader.Skip(8);
                }
            }
        } else if (ptg >= 0x20 && (ptg & 0x1F) == 0x06) {
            // For low bits 6, a word gives the number of eight-byte rectangles: 3 skips 24 bytes.
            reader.Skip(qint64(reader.Word()) * 8);
        }
        // The walk moves past the id byte and the size after it.
        at += 1 + size;
    }
}

bool IsQuoted(const QString &text)
{
    return text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"');
}

// The values of an explicit list as the one string constant of its formula: quotes
// doubled, the values separated by NUL characters.
QString ExplicitListFormula(const QString &values)
{
    // Values already wrapped in quotes are kept as written; otherwise each quote is doubled, so
    // say "hi" becomes "say ""hi""" once it is wrapped.
    QString inner = IsQuoted(values) ? values.mid(1, values.size() - 2) : QString(values).replace(u'"', QStringLiteral("\"\""));
    // Each FormulaListSeparator becomes a NUL, the value boundary that the record uses.
    inner.replace(FormulaListSeparator(), QChar(u'\0'));
    return u'"' + inner + u'"';
}

QString ExplicitListValues(const QString &formula)
{
    // Undoes ExplicitListFormula: one quote is stripped from each end, doubled quotes are halved,
    // and each NUL turns back into the separator.
    QString values = formula;
    if (values.startsWith(u'"'))
        values.remove(0, 1);
    if (values.endsWith(u'"'))
        values.chop(1);
    return values.replace(QStringLiteral("\"\""), QStringLiteral("\"")).replace(QChar(u'\0'), FormulaListSeparator());
}

QByteArray CompileFormula(const QString &expression, const TCellValidation &validation, quint16 baseRow,
                          quint8 baseColumn, TXLSFormulaParser &compiler)
{
    QString text = TrimBelow33(expression);
    // An expression that is empty after TrimBelow33 means no formula, and the writer then stores a
    // size of 0.
    if (text.isEmpty())
        return {};
    if (validation.ValidationType() == cvtInExplicitList)
        text = ExplicitListFormula(text);
    // It is compiled as a shared formula, so its references are relative to baseRow and
    // baseColumn.
    return compiler.ParseForSharedFormula(text, baseRow, baseColumn);
}

QString DecodeFormula(const QByteArray &bytes, const TCellValidation &validation, quint16 baseRow, quint8 baseColumn,
                      TPtgParser &decoder, bool raiseErrorOnReadUnknownFormula, quint16 sheetIndex)
{
    if (bytes.isEmpty())
        return {};
    bool decoded = false;
    try {
        // Parse returning 0 counts as success. An exception from it counts as failure, so both
        // cases reach the same choice below.
        decoded = decoder.Parse(sheetIndex, baseRow, baseColumn, 0, bytes) == 0;
    } catch (const std::exception &) {
        decoded = false;
    }
    if (!decoded) {
        // raiseErrorOnReadUnknownFormula chooses between failing the whole read and keeping an
        // empty expression.
        if (raiseErrorOnReadUnknownFormula)
            throw EXLSError(EXLS_UNKNOWNFORMULA);
        return {};
    }
    const QString text = decoder.Expression();
    // Explicit lists come back as their values joined by the separator, not as a string constant.
    return validation.ValidationType() == cvtInExplicitList ? ExplicitListValues(text) : text;
}

} // namespace

TCellValidation &TCellValidations::AddValidation(
    TCellValidationType validationType, TCellValidationOperation operation, const QString &expression1,
    const QString &expression2, bool allowBlank, bool showInputMessage, bool showErrorMessage,
    TCellValidationErrorStyle errorStyle, const QString &inputTitle, const QString &inputMessage,
    const QString &errorTitle, const QString &errorMessage, quint16 areaRowFrom, quint16 areaRowTo,
    quint8 areaColumnFrom, quint8 areaColumnTo)
{
    // List types need their own add methods, which take a source or values instead of two
    // expressions.
    if (validationType == cvtInList)
        throw std::runtime_error("Use AddListValidation method for list validations.");
    if (validationType == cvtInExplicitList)
        throw std::runtime_error("Use AddExplicitListValidation method for list validations.");
    // It is built as a list validation with the dropdown on; then the type, operation and second
    // expression are overwritten, and expression1 stays as passed.
    TCellValidation &validation =
        AddListValidation(expression1, allowBlank, true, showInputMessage, showErrorMessage, errorStyle, inputTitle,
                          inputMessage, errorTitle, errorMessage, areaRowFrom, areaRowTo, areaColumnFrom, areaColumnTo);
    validation.SetValidationType(validationType);
    validation.SetValidationOperation(operation);
    validation.SetExpression2(expression2);
    return validation;
}

TCellValidation &TCellValidations::AddListValidation(
    const QString &listAreaFormula, bool allowBlank, bool inCellDropdown, bool showInputMessage,
    bool showErrorMessage, TCellValidationErrorStyle errorStyle, const QString &inputTitle,
    const QString &inputMessage, const QString &errorTitle, const QString &errorMessage, quint16 areaRowFrom,
    quint16 areaRowTo, quint8 areaColumnFrom, quint8 areaColumnTo)
{
    // The one rectangle given becomes the validation's only area, and the list takes ownership of
    // the validation.
    auto validation = std::make_unique<TCellValidation>();
    validation->SetValidationType(cvtInList);
    validation->SetValidationOperation(cvoNone);
    validation->SetExpression1(listAreaFormula);
    validation->SetAllowBlank(allowBlank);
    validation->SetInCellDropdown(inCellDropdown);
    validation->SetShowInputMessage(showInputMessage);
    validation->SetShowErrorMessage(showErrorMessage);
    validation->SetErrorStyle(errorStyle);
    validation->SetInputTitle(inputTitle);
    validation->SetInputMessage(inputMessage);
    validation->SetErrorTitle(errorTitle);
    validation->SetErrorMessage(errorMessage);
    validation->Rects().AddRect(areaRowFrom, areaRowTo, areaColumnFrom, areaColumnTo);
    return AddItem(std::move(validation));
}

TCellValidation &TCellValidations::AddExplicitListValidation(
    const QString &listValues, QChar listSeparator, bool allowBlank, bool inCellDropdown, bool showInputMessage,
    bool showErrorMessage, TCellValidationErrorStyle errorStyle, const QString &inputTitle,
    const QString &inputMessage, const QString &errorTitle, const QString &errorMessage, quint16 areaRowFrom,
    quint16 areaRowTo, quint8 areaColumnFrom, quint8 areaColumnTo)
{
    // The caller's separator is swapped for FormulaListSeparator, so with ';' given, "a;b" is
    // stored with FormulaListSeparator between a and b.
    TCellValidation &validation =
        AddListValidation(QString(listValues).replace(listSeparator, FormulaListSeparator()), allowBlank,
                          inCellDropdown, showInputMessage, showErrorMessage, errorStyle, inputTitle, inputMessage,
                          errorTitle, errorMessage, areaRowFrom, areaRowTo, areaColumnFrom, areaColumnTo);
    validation.SetValidationType(cvtInExplicitList);
    return validation;
}

TCellValidation &TCellValidations::AddItem(std::unique_ptr<TCellValidation> validation)
{
    m_validations.push_back(std::move(validation));
    return *m_validations.back();
}

TCellValidation &TCellValidations::Items(qsizetype index) const
{
    // CheckListIndex checks index against Count() before the vector is indexed.
    CheckListIndex(index, Count());
    return *m_validations[size_t(index)];
}

QByteArray ValidationToRecord(const TCellValidation &validation, TXLSFormulaParser &compiler)
{
    // The type code fills the low three bits, which the reader masks with 0x07.
    quint32 flags = typeCodes[validation.ValidationType()];
    if (validation.ValidationType() == cvtInExplicitList)
        flags |= explicitListFlag;
    flags |= quint32(validation.ErrorStyle()) << errorStyleShift;
    if (validation.AllowBlank())
        flags |= allowBlankFlag;
    // The dropdown switch is stored inverted: a set bit means no dropdown.
    if (!validation.InCellDropdown())
        flags |= suppressDropdownFlag;
    if (validation.ShowInputMessage())
        flags |= showInputFlag;
    if (validation.ShowErrorMessage())
        flags |= showErrorFlag;
    flags |= quint32(operationCodes[validation.ValidationOperation()]) << operationShift;

    TEasyStream body;
    body.WriteDWord(flags);
    WriteText(body, validation.InputTitle());
    WriteText(body, validation.ErrorTitle());
    WriteText(body, validation.InputMessage());
    WriteText(body, validation.ErrorMessage());

    const TRangeRects &rects = validation.Rects();
    // Both formulas are compiled relative to the first rectangle's top-left cell, or to a default
    // TRangeRect's cell when there are no rectangles. The reader uses the same base.
    const TRangeRect base = rects.RectsCount() > 0 ? rects.Rects(0) : TRangeRect();
    for (const QString &expression : {validation.Expression1(), validation.Expression2()}) {
        const QByteArray formula = CompileFormula(expression, validation, base.RowFrom, base.ColumnFrom, compiler);
        // Each formula is written as its size in bytes, a zero word, then the tokens.
        body.WriteWord(quint16(formula.size()));
        body.WriteWord(0);
        body.WriteBytes(formula);
    }

    // The rectangle count comes next, then four words per rectangle, with the columns widened from
    // 8 to 16 bits.
    body.WriteWord(quint16(rects.RectsCount()));
    for (qsizetype i = 0; i < rects.RectsCount(); ++i) {
        const TRangeRect rect = rects.Rects(i);
        body.WriteWord(rect.RowFrom);
        body.WriteWord(rect.RowTo);
        body.WriteWord(rect.ColumnFrom);
        body.WriteWord(rect.ColumnTo);
    }
    return body.Data();
}

void RecordToValidation(const QByteArray &body, TCellValidation &validation, TPtgParser &decoder,
                        bool raiseErrorOnReadUnknownFormula, quint16 sheetIndex)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint32 flags = reader.DWord();
    // The type code is masked to three bits, so it always falls inside the eight entries of
    // typesOfCodes.
    TCellValidationType type = typesOfCodes[flags & 0x07];
    if (type == cvtInList && (flags & explicitListFlag))
        type = cvtInExplicitList;
    validation.SetValidationType(type);
    const quint32 errorStyle = (flags >> errorStyleShift) & 0x03;
    // Two bits can hold values above cveInfo; such a value leaves the style as it was.
    if (errorStyle <= cveInfo)
        validation.SetErrorStyle(TCellValidationErrorStyle(errorStyle));
    validation.SetValidationOperation(operationsOfCodes[(flags >> operationShift) & 0x07]);
    validation.SetAllowBlank(flags & allowBlankFlag);
    validation.SetInCellDropdown(!(flags & suppressDropdownFlag));
    validation.SetShowInputMessage(flags & showInputFlag);
    validation.SetShowErrorMessage(flags & showErrorFlag);

    validation.SetInputTitle(ReadText(reader));
    validation.SetErrorTitle(ReadText(reader));
    validation.SetInputMessage(ReadText(reader));
    validation.SetErrorMessage(ReadText(reader));

    // The formulas, then the cells. Where array constants' values follow a formula's
    // tokens they are passed over; a body that does not hold together that way is read
    // once more as tokens alone, and taken only when that fills it exactly.
    QByteArray formulas[2];
    std::vector<std::array<quint16, 4>> rects;
    // The position is kept so that a second pass can start again from the first formula.
    const qint64 formulasAt = reader.Position();
    auto readFormulasAndCells = [&](bool withExtraData) {
        reader.Seek(formulasAt);
        for (QByteArray &formula : formulas) {
            const quint16 size = reader.Word();
            reader.Skip(2);
            formula = reader.Bytes(size);
            if (withExtraData)
                SkipFormulaExtraData(formula, reader);
        }
        const quint16 count = reader.Word();
        // The list is cleared so that a second pass does not add the first pass's rectangles
        // again.
        rects.clear();
        for (quint16 i = 0; i < count; ++i) {
            const quint16 rowFrom = reader.Word();
            const quint16 rowTo = reader.Word();
            const quint16 columnFrom = reader.Word();
            const quint16 columnTo = reader.Word();
            rects.push_back({rowFrom, rowTo, columnFrom, columnTo});
        }
    };
    // The first pass skips the data that follows the tokens; if it throws EXLSError, the second
    // pass reads tokens only. Only the fallback must end exactly at the body's end, and if both
    // passes fail the reader's Fail is called.
    try {
        readFormulasAndCells(true);
    } catch (const EXLSError &) {
        try {
            readFormulasAndCells(false);
        } catch (const EXLSError &) {
            reader.Fail();
        }
        if (!reader.AtEnd())
            reader.Fail();
    }
    for (const auto &[rowFrom, rowTo, columnFrom, columnTo] : rects)
        validation.Rects().AddRect(rowFrom, rowTo, quint8(columnFrom), quint8(columnTo));
    const qsizetype count = qsizetype(rects.size());
    const TRangeRect base = count > 0 ? validation.Rects().Rects(0) : TRangeRect();

    // Decoding comes after the type and the rectangles are set, because DecodeFormula checks the
    // type for explicit lists and takes its base cell from the first rectangle.
    validation.SetExpression1(DecodeFormula(formulas[0], validation, base.RowFrom, base.ColumnFrom, decoder,
                                            raiseErrorOnReadUnknownFormula, sheetIndex));
    validation.SetExpression2(DecodeFormula(formulas[1], validation, base.RowFrom, base.ColumnFrom, decoder,
                                            raiseErrorOnReadUnknownFormula, sheetIndex));
}
