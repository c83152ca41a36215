/*
 * Tests TPtgParser, which turns the token bytes of a spreadsheet formula into formula text,
 * together with the shared-formula store and link table it consults. A table of byte strings runs
 * through FormulaWorkbook::Decode to check accepted tokens, dropped attributes, relative
 * references resolved against a cell, and inputs that must fail. Further tests cover the token
 * list kept after decoding, regional separators, lookups through TXLSLinkTable, short operand
 * stacks and shared formulas picked by sheet and cell. The last test decodes the formulas
 * LibreOffice Calc writes to an .xls file and compares them with what Calc shows on reopening.
 */
#include "TPtgParser.h"

#include "XLSError.h"
#include "spreadsheet/BiffTestBytes.h"
#include "spreadsheet/FormulaTestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace bifftest;
using formulatest::FormulaWorkbook;
using formulatest::Num;
using formulatest::Int;
using formulatest::Cell;
using formulatest::Area;

struct DecodeCase
{
    const char *what;
    QByteArray bytes;
    const char *text; ///< "<error>" when the decoder answers -1
    // The cell the formula belongs to; only the N form cases set it, since their offsets are added
    // to it, as in row 65535 plus 2 wrapping to row 1, shown $A2.
    quint16 row = 0;
    quint8 column = 0;
};

// Tokens other programs write (classes, integers, attributes, fixed-argument calls)
// and what is not accepted.
const DecodeCase decodeCases[] = {
    {"integer token", Int(65535), "65535"},
    {"value and array classes", Cell(0x64, 0, 0, 0xC0) + Area(0x45, 0, 1, 0, 1) + Hex("620204 00"), "SUM(A1,A1:B2)"},
    {"attribute sum", Area(0x25, 0, 1, 0, 1) + Hex("19100000"), "SUM(A1:B2)"},
    {"attribute space dropped", Hex("19400100") + Int(1) + Hex("19400100") + Int(2) + Hex("03"), "1+2"},
    {"if and goto attributes dropped", Cell(0x44, 0, 0, 0xC0) + Hex("19020800") + Int(1) + Hex("19080700") + Int(2)
                                           + Hex("19080300") + Hex("420301 00"),
     "IF(A1,1,2)"},
    {"missing argument", Cell(0x44, 0, 0, 0xC0) + Hex("16") + Int(1) + Hex("42030100"), "IF(A1,,1)"},
    {"volatile attribute dropped", Hex("19010000") + Hex("42004A00"), "NOW()"},
    {"choose attribute", Int(1) + Hex("19040100") + Hex("0200"), "<error>"},
    {"fixed-argument call", Num(1.25) + Int(1) + Hex("41D400"), "ROUNDUP(1.25,1)"},
    {"fixed-argument call of a variable function", Int(1) + Int(2) + Hex("214101"), "<error>"},
    {"unknown function code", Int(1) + Hex("4201FE01"), "<error>"},
    {"exp token of a shared formula", Hex("0100000000"), "<error>"},
    {"error literal", Hex("1C07"), "#DIV/0!"},
    {"error literal of an unknown code", Hex("1C63"), "#N/A"},
    {"power", Int(2) + Int(3) + Hex("07"), "2^3"},
    {"percent", Int(50) + Hex("14"), "50%"},
    {"array constant", Hex("20 00000000 000000"), "<error>"},
    {"union operator", Cell(0x44, 0, 0, 0xC0) + Cell(0x44, 1, 1, 0xC0) + Hex("10"), "<error>"},
    {"memory function skipped", Hex("290900") + Area(0x25, 0, 1, 0, 1) + Hex("19100000"), "SUM(A1:B2)"},
    {"compressed string", Hex("170500") + QByteArray("say \"", 5), "\"say \"\"\""},
    {"Latin-1 string", Hex("170300") + QByteArray("\xE7\xF0\xFE", 3), "\"\u00e7\u00f0\u00fe\""},
    {"UTF-16 string", Hex("170201") + Utf16(QStringLiteral("\u011f\u0131")), "\"\u011f\u0131\""},
    {"Booleans", Hex("1D011D000E"), "TRUE<>FALSE"},
    {"number in general format", Num(1e20) + Num(0.1) + Hex("05"), "1E+20*0.1"},
    {"N form, one row up", Cell(0x2C, 0xFFFF, 0, 0x80), "$A5", 5, 0},
    {"N form, both relative", Cell(0x4C, 0xFFFE, 0xFF, 0xC0), "B4", 5, 2},
    {"N form, absolute parts stay", Cell(0x4C, 7, 3, 0x00), "$D$8", 5, 2},
    {"N area", Area(0x2D, 0, 2, 0, 1), "C6:D8", 5, 2},
    {"N form wraps at the sheet's end", Cell(0x4C, 2, 0, 0x80), "$A2", 65535, 0},
    {"token cut short", Hex("1F0000"), "<error>"},
    {"string cut short", Hex("170501616263"), "<error>"},
    {"two expressions never joined", Int(1) + Int(2), "<error>"},
    {"parenthesis and signs", Int(1) + Hex("1215") + Hex("13"), "-(+1)"},
    {"no tokens", QByteArray(), ""},
};

// One book serves every case, so each case also relies on the decoder starting afresh after the
// one before.
TEST(TPtgParser, DecodesTokens)
{
    FormulaWorkbook book;
    for (const DecodeCase &c : decodeCases) {
        EXPECT_EQ(book.Decode(c.bytes, c.row, c.column), QString::fromUtf8(c.text)) << c.what;
        // A failed decode must leave the expression empty rather than holding the text of the
        // tokens read so far.
        if (QByteArray(c.text) == "<error>")
            EXPECT_TRUE(book.decoder.Expression().isEmpty()) << c.what;
    }
}

TEST(TPtgParser, KeepsTheTokensItDoesNotDrop)
{
    FormulaWorkbook book;
    // The space attribute and the memory function are dropped from the list; the integer, the
    // Boolean and the operator stay, giving three tokens.
    ASSERT_EQ(book.Decode(Hex("19400100") + Int(1) + Hex("290300") + Hex("1D01") + Hex("08")), QStringLiteral("1&TRUE"));
    ASSERT_EQ(book.decoder.TokensCount(), 3) << "the space and the memory function are dropped";
    const TPtgToken &last = book.decoder.Tokens(2);
    EXPECT_EQ(last.TokenType, ptgOperator);
    EXPECT_EQ(last.Ptg, 0x08);
    EXPECT_EQ(last.Expression, QStringLiteral("&"));
    EXPECT_EQ(last.ArgsCount, 2);
    // The integer token keeps its two-byte little-endian operand as its binary data.
    EXPECT_EQ(book.decoder.Tokens(0).BinaryData, Word(1));
    EXPECT_THROW(book.decoder.Tokens(3), EListError);
    // Clear empties both the token list and the expression.
    book.decoder.Clear();
    EXPECT_EQ(book.decoder.TokensCount(), 0);
    EXPECT_EQ(book.decoder.Expression(), QString());
}

TEST(TPtgParser, ListSeparatorAndDecimalSeparatorOfTheRegion)
{
    TRegionalSettings turkish;
    turkish.DecimalSeparator = u',';
    // The list separator goes to the workbook and the decimal separator comes from the scoped
    // region, in force until the test ends; together they turn 2.5 into 2,5 and join arguments
    // with a semicolon.
    FormulaWorkbook book(';');
    sheettest::ScopedRegionalSettings region(turkish);
    EXPECT_EQ(book.Decode(Cell(0x44, 0, 0, 0xC0) + Num(2.5) + Hex("42020400")), QStringLiteral("SUM(A1;2,5)"));
}

TEST(TPtgParser, NamesSheetsAndDocumentsThroughTheLinkTable)
{
    FormulaWorkbook book;
    // FindOrAddExternSheet takes the document and the first and last sheet index and returns the
    // index tokens use; sheets 1..1 name one sheet, and 0..2 a range quoted because one of its
    // names holds a space.
    const quint16 sheet2 = book.linkTable.FindOrAddExternSheet(book.linkTable.LocalDocumentIndex(), 1, 1);
    const quint16 sheets = book.linkTable.FindOrAddExternSheet(book.linkTable.LocalDocumentIndex(), 0, 2);
    EXPECT_EQ(book.Decode(QByteArray("\x7A", 1) + Word(sheet2) + Word(3) + Hex("0240")), QStringLiteral("Sheet2!C$4"));
    EXPECT_EQ(book.Decode(QByteArray("\x3B", 1) + Word(sheets) + Word(0) + Word(9) + Hex("00000100")),
              QStringLiteral("'Sheet1:My Sheet'!$A$1:$B$10"));
    // Name index 2 resolves to Rates; 3 lies past the list and 0 below its first entry, and both
    // throw.
    EXPECT_EQ(book.Decode(Hex("43") + Word(2) + Word(0)), QStringLiteral("Rates"));
    try {
        book.Decode(Hex("23") + Word(3) + Word(0));
        ADD_FAILURE() << "a name past the list decoded";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_INVALIDLINKTABLE);
    }
    EXPECT_THROW(book.Decode(Hex("23") + Word(0) + Word(0)), EXLSError) << "name indexes count from 1";
    // Extern index 99 was never added to the link table, so the reference throws.
    EXPECT_THROW(book.Decode(QByteArray("\x5A", 1) + Word(99) + Word(0) + Hex("00C0")), EXLSError);
}

TEST(TPtgParser, OperatorShortOfOperandsIsAnIndexError)
{
    FormulaWorkbook book;
    // Too few operands on the stack throws EListError, and the decoder must still decode the next
    // formula.
    EXPECT_THROW(book.Decode(Int(1) + Hex("03")), EListError);
    EXPECT_THROW(book.Decode(Int(1) + Hex("420204 00")), EListError);
    EXPECT_THROW(book.Decode(Hex("4200FF00")), EListError) << "an add-in call needs its name";
    EXPECT_EQ(book.Decode(Int(7)), QStringLiteral("7")) << "usable after the error";
}

TEST(TPtgParser, SharedFormulasServeTheirCells)
{
    FormulaWorkbook book;
    TXLSSharedFormulas &shared = book.decoder.SharedFormulas();
    // SHRFMLA bodies: rows 2..6 of column A, then rows 4..8 of columns A..B, each
    // followed by bytes that are no part of the tokens
    const QByteArray first = Cell(0x4C, 0xFFFF, 0, 0xC0) + Int(1) + Hex("03");
    const QByteArray second = Cell(0x2C, 0, 1, 0xC0);
    // A body gives a row range, a column range and two further bytes, then the token length and
    // the tokens; the trailing AA byte lies past that length and must stay out of the stored data.
    shared.AddSharedFormula(0, Word(1) + Word(5) + Hex("0000") + Hex("00") + Hex("05") + Word(quint16(first.size())) + first + Hex("AA"));
    shared.AddSharedFormula(0, Word(3) + Word(7) + Hex("0001") + Hex("00") + Hex("02") + Word(quint16(second.size())) + second);
    // This body stops after the ranges, so AddSharedFormula skips it and the count stays 2.
    shared.AddSharedFormula(1, Word(0) + Word(9) + Hex("0000"));
    ASSERT_EQ(shared.Count(), 2) << "a body too short for its header is passed over";
    EXPECT_EQ(shared.Items(0).BinaryData, first);
    EXPECT_EQ(shared.Items(1).rwLast, 7);
    EXPECT_EQ(shared.Items(1).colLast, 1);
    EXPECT_THROW(shared.Items(2), EListError);

    const QByteArray exp = Hex("01") + Word(1) + Word(0);
    // Row 3 of column A lies in both ranges (rows 1..5 and 3..7); the first is used, whose
    // reference one row up gives row 2, shown A3.
    EXPECT_EQ(book.Decode(exp, 3, 0, 0x0008), QStringLiteral("A3+1")) << "the first stored formula wins";
    // Row 6, column 1 lies only in the second range; its reference adds one column, giving C7.
    EXPECT_EQ(book.Decode(exp, 6, 1, 0x0008), QStringLiteral("C7"));
    // Option 0x0008 marks a cell that uses a shared formula; without it the exp token fails.
    EXPECT_EQ(book.Decode(exp, 3, 0, 0x0000), QStringLiteral("<error>")) << "without the shared flag";
    EXPECT_EQ(book.Decode(exp, 9, 0, 0x0008), QStringLiteral("<error>")) << "a cell outside every range";
    // Sheet 1 stores no formulas, so even a cell inside the ranges gets an empty array.
    EXPECT_EQ(shared.GetSharedFormulaData(1, 3, 0), QByteArray()) << "another sheet";
    shared.Clear();
    EXPECT_EQ(shared.Count(), 0);
}

// Formulas typed into LibreOffice Calc, saved by it as an Excel 97 workbook: the
// FORMULA records (plain and shared) of that file decode to the formulas Calc itself
// shows when it opens the file again.
TEST(TPtgParser, DecodesWhatLibreOfficeShows)
{
    if (cfiletest::FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    QTemporaryDir dir;
    // Wraps an ODF formula, escaped for XML, as a cell attribute.
    auto formula = [](const char *odf) {
        return QStringLiteral("table:formula=\"of:=%1\"").arg(QString::fromUtf8(odf).toHtmlEscaped());
    };
    auto value = [](double number) { return QStringLiteral("office:value-type=\"float\" office:value=\"%1\"").arg(number); };
    const char *const singles[] = {
        "SUM([.A1];[.B1])*2", "[.A1]+1", "\"say \"\"hi\"\"\"&-[.A1]", "IF([.A1]>1;\"x\";ROUND(2/3*4;2))",
        "[$Sheet2.A1]+1.5E+20", "SUM([.A1:.B2])", "[$'My Sheet'.$B$2:.C3]", "1+2*3", "(1+2)*3", "1-2+3",
        "\"a\"&1+2", "[.A1]<>1", "[.A1]<=[.B1]", "-([.A1]+1)", "TRUE()", "FALSE()",
        "AVERAGE([.A1:.A5];3)", "MIN([.A1];2)", "MAX([.$A$1:.B$2])", "COUNT([.A1:.A3])", "AND([.A1];[.B1])",
        "OR([.A1]>0;NOT([.B1]))", "ROUNDUP(1.25;1)", "LEFT(\"abc\";2)", "MID(\"abcdef\";2;3)", "LEN(\"çğ\")",
        "UPPER(\"x\")", "CONCATENATE(\"a\";\"b\";\"c\")", "VLOOKUP([.A1];[.$A$1:.$B$5];2;0)",
        "INDEX([.A1:.B5];2;1)", "ABS(-2.5)", "INT(2.5)", "MOD(7;3)", "SQRT(16)", "DATE(2024;2;29)",
        "YEAR(DATE(2024;1;1))", "NOW()", "TODAY()", "SUBTOTAL(9;[.A1:.A5])", "SUMIF([.A1:.A5];\">1\")",
        "COUNTA([.A1:.A5])", "COUNTBLANK([.A1:.A5])", "ISBLANK([.C9])", "TRIM(\" a \")",
        "SUBSTITUTE(\"aXa\";\"X\";\"b\";1)", "REPT(\"-\";3)", "VALUE(\"12\")", "SUM(Total)*0.25",
    };
    QList<QStringList> rows;
    rows << QStringList{value(1), value(2)};
    rows << QStringList{value(3), value(4)};
    // Equal relative formulas down a column, and next across a row, lead Calc to store shared
    // formulas.
    for (int i = 0; i < 4; ++i) // a column of one formula: a shared formula
        rows << QStringList{formula(QStringLiteral("[.A%1]*2+[.$B$1]").arg(i + 2).toUtf8().constData()), value(i)};
    QStringList shareRow;
    for (int c = 0; c < 6; ++c) // a row of one formula with a mixed reference
        shareRow << formula(QStringLiteral("[.%1$1]+[.$A%2]").arg(QChar(u'A' + c)).arg(7).toUtf8().constData());
    rows << shareRow;
    // Each single formula gets a row of its own in column C.
    for (const char *single : singles)
        rows << QStringList{QString(), QString(), formula(single)};
    const QString source = dir.filePath(QStringLiteral("formulas.fods"));
    const QString xls = dir.filePath(QStringLiteral("formulas.xls"));
    const QString shown = dir.filePath(QStringLiteral("shown.fods"));
    ASSERT_TRUE(cfiletest::WriteFileBytes(
        source,
        formulatest::MakeFods({{QStringLiteral("Sheet1"), rows},
                               {QStringLiteral("Sheet2"), {{value(5)}}},
                               {QStringLiteral("My Sheet"), {{value(6)}}}},
                              QString(),
                              QStringLiteral("<table:named-range table:name=\"Total\" table:base-cell-address=\"$Sheet1.$A$1\" "
                                             "table:cell-range-address=\"$Sheet1.$A$1:.$A$3\"/>"))));
    QString why;
    // Calc turns the flat ODF file into .xls and that .xls back into a flat ODF file, whose
    // formulas are the expected texts.
    ASSERT_TRUE(formulatest::ConvertWithLibreOffice(dir.path(), {{source, xls}, {xls, shown}}, &why)) << why.toStdString();

    const FormulaWorkbook commaAndUnitedStates; // the separators Calc shows formulas with
    const std::vector<formulatest::BiffRecord> records = formulatest::ReadWorkbookRecords(xls);
    TXLSLinkTable linkTable;
    // The link table is filled from the records so sheet references and the Total name resolve as
    // Calc wrote them.
    formulatest::FillLinkTable(records, linkTable);
    TPtgParser decoder(linkTable);
    struct Formula
    {
        formulatest::SheetCell cell;
        quint16 options;
        QByteArray tokens;
    };
    std::vector<Formula> formulas;
    // Each 0x0809 record raises sheet: the globals take it to 0 and the first sheet to 1, so sheet
    // - 1 is the zero-based sheet index.
    int sheet = -1; // the globals come before the first sheet
    for (const formulatest::BiffRecord &record : records) {
        if (record.num == 0x0809)
            ++sheet;
        else if (record.num == 0x04BC)
            decoder.SharedFormulas().AddSharedFormula(quint16(sheet - 1), record.body);
        else if (record.num == 0x0006)
            formulas.push_back({{sheet - 1, qFromLittleEndian<quint16>(record.body.constData()),
                                 qFromLittleEndian<quint16>(record.body.constData() + 2)},
                                qFromLittleEndian<quint16>(record.body.constData() + 14),
                                record.body.mid(22, qFromLittleEndian<quint16>(record.body.constData() + 20))});
    }
    EXPECT_GT(decoder.SharedFormulas().Count(), 0) << "Calc wrote no shared formula";

    const formulatest::FodsContent calc = formulatest::ReadFods(shown);
    ASSERT_EQ(formulas.size(), calc.formulas.size());
    int shared = 0;
    for (const Formula &f : formulas) {
        const auto [s, row, column] = f.cell;
        SCOPED_TRACE(QStringLiteral("sheet %1 row %2 column %3").arg(s).arg(row).arg(column).toStdString());
        ASSERT_EQ(calc.formulas.count(f.cell), 1u);
        // Parse returns 0 on success; on failure the token bytes are printed in hex.
        ASSERT_EQ(decoder.Parse(quint16(s), quint16(row), quint8(column), f.options, f.tokens), 0) << f.tokens.toHex(' ').toStdString();
        // Both sides pass through formulatest helpers before comparing, the Calc side with a comma
        // as separator.
        EXPECT_EQ(formulatest::WithPlainExponents(decoder.Expression()),
                  formulatest::OdfFormulaText(calc.formulas.at(f.cell), u','));
        // Cells with option 0x0008 went through a shared formula; the four cells of the shared
        // column give the minimum.
        if (f.options & 0x0008)
            ++shared;
    }
    EXPECT_GE(shared, 4);
}

} // namespace
