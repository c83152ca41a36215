/*
 * Checks TXLSFormulaParser, which compiles formula text into bytes, against hand-built expected
 * bytes and against the decoder that turns those bytes back into text. FormulaWorkbook supplies
 * the compiler, the decoder and the link table they share; Decode and RoundTrip go back to text,
 * while Cell, Num, Func, Hex, Word and Utf16 build the expected bytes. Tokens come in postfix
 * order: operands first, then the operator or call that uses them. Most tests run many formulas
 * through one workbook, so names and link-table entries made by one parse are still there for the
 * next. The last tests bring in LibreOffice and regional separators.
 */
#include "TXLSFormulaParser.h"

#include "TWorkbook.h"
#include "TXLSWriter.h"
#include "XLSError.h"
#include "XLSFunctions.h"
#include "spreadsheet/BiffTestBytes.h"
#include "spreadsheet/FormulaTestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace bifftest;
using formulatest::FormulaWorkbook;
using formulatest::Num;
using formulatest::Cell;
using formulatest::Func;

// what names the case in failure messages; bytes is the whole output Parse must give.
struct BytesCase
{
    const char *what;
    const char *formula;
    QByteArray bytes;
};

// Formula text and the bytes it compiles to, built token by token.
const BytesCase bytesCases[] = {
    {"cells as function arguments", "=SUM(A1,B1)", Cell(0x44, 0, 0, 0xC0) + Cell(0x44, 0, 1, 0xC0) + Func(2, 4)},
    {"absolute cell", "$A$1", Cell(0x44, 0, 0, 0)},
    {"mixed cell", "B$3+$C4", Cell(0x44, 2, 1, 0x40) + Cell(0x44, 3, 2, 0x80) + Hex("03")},
    {"area", "A1:B2", Hex("25") + Word(0) + Word(1) + Hex("00C001C0")},
    {"one-cell area is a cell", "A1:A1", Cell(0x24, 0, 0, 0xC0)},
    {"no arguments", "NOW()", Func(0, 74)},
    {"missing argument", "IF(A1,,1)", Cell(0x44, 0, 0, 0xC0) + Hex("16") + Num(1) + Func(3, 1)},
    {"missing first argument", "IF(,A1,1)", Hex("16") + Cell(0x44, 0, 0, 0xC0) + Num(1) + Func(3, 1)},
    {"missing last argument", "IF(A1,1,)", Cell(0x44, 0, 0, 0xC0) + Num(1) + Hex("16") + Func(3, 1)},
    {"unary minus", "-A1", Cell(0x44, 0, 0, 0xC0) + Hex("13")},
    {"unary plus", "+A1", Cell(0x44, 0, 0, 0xC0) + Hex("12")},
    {"sign after an operator", "2*-3", Num(2) + Num(3) + Hex("13") + Hex("05")},
    {"sign before a product", "-2*3", Num(2) + Hex("13") + Num(3) + Hex("05")},
    {"two signs", "--1", Num(1) + Hex("1313")},
    {"sign of a bracket", "-(A1+1)", Cell(0x44, 0, 0, 0xC0) + Num(1) + Hex("03") + Hex("15") + Hex("13")},
    {"divide then multiply from the left", "2/3*4", Num(2) + Num(3) + Hex("06") + Num(4) + Hex("05")},
    {"multiply then divide from the left", "2*3/4", Num(2) + Num(3) + Hex("05") + Num(4) + Hex("06")},
    {"subtract then add from the left", "1-2+3", Num(1) + Num(2) + Hex("04") + Num(3) + Hex("03")},
    {"sum before concatenation", "\"a\"&1+2", Hex("17010161 00") + Num(1) + Num(2) + Hex("03") + Hex("08")},
    {"concatenation before comparison", "1=2&3", Num(1) + Num(2) + Num(3) + Hex("08") + Hex("0B")},
    {"comparisons", "A1<=1", Cell(0x44, 0, 0, 0xC0) + Num(1) + Hex("0A")},
    {"not equal", "A1<>1", Cell(0x44, 0, 0, 0xC0) + Num(1) + Hex("0E")},
    {"exponent with sign", "1.5E-3+1E+2", Num(1.5e-3) + Num(100) + Hex("03")},
    {"doubled quotes", "\"say \"\"hi\"\"\"", Hex("170801") + Utf16(QStringLiteral("say \"hi\""))},
    {"empty string", "\"\"", Hex("170001")},
    {"Booleans", "TRUE<>false", Hex("1D01") + Hex("1D00") + Hex("0E")},
    {"defined name", "Total*2", Hex("23") + Word(1) + Word(0) + Num(2) + Hex("05")},
    {"second defined name", "Rates", Hex("23") + Word(2) + Word(0)},
    {"range operator under a function", "SUM(INDEX(A1:B2,1):B2)",
     Hex("29") + Word(28) + Hex("25") + Word(0) + Word(1) + Hex("00C001C0") + Num(1) + Hex("22021D00")
         + Cell(0x24, 1, 1, 0xC0) + Hex("11") + Func(1, 4)},
    {"range operator ending the formula", "(A1):B2",
     Cell(0x24, 0, 0, 0xC0) + Hex("15") + Cell(0x24, 1, 1, 0xC0) + Hex("11")},
    {"blanks and the equals sign", "  = SUM( A1 , 2 ) ", Cell(0x44, 0, 0, 0xC0) + Num(2) + Func(2, 4)},
};

// Read the cases as postfix. "2*-3" gives 2, 3, the negation, then the multiplication, while
// "-2*3" negates 2 before 3 is pushed, so a sign binds tighter than * and /. Operators of one rank
// apply from the left: "2/3*4" divides first. Defined names are numbered in the order
// FormulaWorkbook holds them, Total as 1 and Rates as 2.
TEST(TXLSFormulaParser, CompilesToTheExpectedBytes)
{
    // Rows and columns count from zero, so B$3 is Cell(..., 2, 1, ...). As the cases show, the
    // last argument carries the relative flags: 0xC0 for A1, 0 for $A$1, 0x40 for B$3 and 0x80 for
    // $C4. The one-cell area A1:A1 compiles to a single cell whose first byte is 0x24, not to an
    // area.
    FormulaWorkbook book;
    // In "SUM(INDEX(A1:B2,1):B2)" the word after the first byte, 28, is the number of bytes that
    // follow it up to and including the range operator 0x11. Bytes are compared as spaced hex, so
    // a failure shows which byte differs.
    for (const BytesCase &c : bytesCases)
        EXPECT_EQ(book.compiler.Parse(QString::fromUtf8(c.formula)).toHex(' '), c.bytes.toHex(' ')) << c.what;
}

TEST(TXLSFormulaParser, EmptyTextGivesNoBytes)
{
    FormulaWorkbook book;
    // Text that is empty, only blanks, or a lone equals sign gives no bytes rather than an error.
    EXPECT_TRUE(book.compiler.Parse(QString()).isEmpty());
    EXPECT_TRUE(book.compiler.Parse(QStringLiteral(" \t")).isEmpty());
    EXPECT_TRUE(book.compiler.Parse(QStringLiteral("=")).isEmpty());
}

// Every operand kind, operator and form of call, compiled and decoded back.
const char *const roundTripCorpus[] = {
    "1", "1.5", "0.25", "1000000", "3.14159265358979", "1E+20", "2.5E-07",
    "\"text\"", "\"\"", "\"say \"\"hi\"\"\"", "\"çğışöü\"",
    "TRUE", "FALSE",
    "A1", "$A$1", "B$3", "$C4", "IV65536", "A1:B2", "$A$1:$B$10", "A$1:$B2",
    "Sheet2!A1", "Sheet2!$B$2", "'My Sheet'!C3", "Sheet2!A1:B5", "'Sheet1:Sheet2'!B3",
    "'Sheet1:My Sheet'!A1:C3", "'C:\\dir\\[Book.xls]Data'!A1", "'C:\\dir\\[Book.xls]Data'!A1:B2",
    "Total", "Rates", "SUM(Total)",
    "'C:\\dir\\Book.xls'!Price", "FOO", "FOO(1,2)", "FOO()", "BAR(A1:B2,\"x\",FOO(3))",
    "IF(A1,,1)", "IF(,,)", "SUM(A1,,)",
    "1+2", "1-2", "2*3", "2/3", "\"a\"&\"b\"", "A1<B1", "A1<=B1", "A1=B1", "A1>=B1", "A1>B1", "A1<>B1",
    "-A1", "+A1", "-(A1+1)", "--1", "2*-3", "1-2+3", "2/3*4", "2*3/4", "1&2+3", "(1&2)+3", "1-(2-3)",
    "(1+2)*3", "((1))", "\"a\"&1+2", "A1=1&2", "-A1:B2", "(A1):B2", "SUM(INDEX(A1:B2,1):B2)",
    "SUM(A1:B2)*2+MAX(1,2,3)/MIN(A1,B1)", "IF(AND(A1>1,B1<2),\"yes\",\"no\")",
    "VLOOKUP(A1,Sheet2!$A$1:$C$10,3,FALSE)", "ROUND(SUM(A1:A10)/COUNT(A1:A10),2)",
    "CONCATENATE(\"a\",UPPER(\"b\"),LEFT(\"cd\",1))",
};

TEST(TXLSFormulaParser, CorpusDecodesToTheSameText)
{
    FormulaWorkbook book;
    for (const char *formula : roundTripCorpus) {
        const QString text = QString::fromUtf8(formula);
        // RoundTrip compiles and then decodes, and the text must come back character for
        // character, so the corpus is written in exactly the decoder's own forms of spacing, case
        // and doubled quotes.
        EXPECT_EQ(book.RoundTrip(text), text);
    }
}

// Each function of the table called with its fixed count of arguments (two when the
// count varies): the call's token carries the count and the function's number.
TEST(TXLSFormulaParser, EveryFunctionOfTheTable)
{
    FormulaWorkbook book;
    const char *const arguments[] = {"A1", "2", "\"x\"", "B$3:C4", "TRUE"};
    for (int i = 0; i < XLSFunctionsCount; ++i) {
        if (i == XLSUserFunctionIndex)
            continue;
        const TXLSFunctionRec &function = XLSFunction(i);
        // A negative ArgsCount marks a varying count, and such functions are called with two
        // arguments, for example "A1,2".
        const int count = function.ArgsCount < 0 ? 2 : function.ArgsCount;
        QStringList parts;
        for (int a = 0; a < count; ++a)
            parts << QString::fromLatin1(arguments[a % 5]);
        const QString formula = QString::fromLatin1(function.Name) + u'(' + parts.join(u',') + u')';
        const QByteArray bytes = book.compiler.Parse(formula);
        // The call is the last four bytes, holding the argument count and the function's code; SUM
        // with two arguments ends in Func(2, 4), as in the first byte case.
        EXPECT_EQ(bytes.right(4).toHex(), Func(quint8(count), quint16(function.Code)).toHex()) << function.Name;
        EXPECT_EQ(book.Decode(bytes), formula);
        // Lowercased text must decode to the table's own spelling, so lookup ignores case.
        EXPECT_EQ(book.RoundTrip(formula.toLower()), formula) << "names are found in any case";
    }
}

TEST(TXLSFormulaParser, AddinCallGoesThroughAnExternalName)
{
    FormulaWorkbook book;
    const QByteArray bytes = book.compiler.Parse(QStringLiteral("FOO(1,2)"));
    // FOO is in no table, so it becomes an external name: 7 bytes for the name token, 9 for each
    // number and 4 for the call. The call counts 3 arguments for two numbers, because the name
    // counts as the first.
    ASSERT_EQ(bytes.size(), 7 + 9 + 9 + 4);
    EXPECT_EQ(quint8(bytes[0]), 0x39);
    // The link-table index is read little-endian from the two bytes after the first byte.
    const quint16 externSheet = qFromLittleEndian<quint16>(bytes.constData() + 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 3), 1) << "the first name of its document";
    EXPECT_EQ(bytes.mid(7), Num(1) + Num(2) + Hex("4203FF00"));
    const TXLSExternSheet entry = book.linkTable.Items(externSheet);
    EXPECT_EQ(entry.FirstSheet, 0xFFFE);
    EXPECT_EQ(entry.LastSheet, 0xFFFE);
    EXPECT_TRUE(book.linkTable.Documents(entry.DocumentIndex)->IsAddin());
    EXPECT_EQ(book.linkTable.Documents(entry.DocumentIndex)->Names(0)->Name(), QStringLiteral("FOO"));
}

TEST(TXLSFormulaParser, ReferencesToOtherSheetsAndDocuments)
{
    FormulaWorkbook book;
    const QByteArray sheet2 = book.compiler.Parse(QStringLiteral("'Sheet2'!B3"));
    // Every sheet reference carries the same kind of link-table index at offset 1.
    const quint16 sheet2Entry = qFromLittleEndian<quint16>(sheet2.constData() + 1);
    EXPECT_EQ(sheet2, QByteArray("\x5A", 1) + Word(sheet2Entry) + Word(2) + Hex("01C0"));
    // Sheet2 is sheet index 1 of the local document, so its entry spans sheets 1 to 1; Word(2) is
    // row 3.
    EXPECT_EQ(book.linkTable.Items(sheet2Entry), (TXLSExternSheet{book.linkTable.LocalDocumentIndex(), 1, 1}));

    const QByteArray range = book.compiler.Parse(QStringLiteral("'Sheet1:Sheet2'!B3"));
    EXPECT_EQ(quint8(range[0]), 0x3A) << "a sheet range is always in reference class";
    EXPECT_EQ(book.linkTable.Items(qFromLittleEndian<quint16>(range.constData() + 1)),
              (TXLSExternSheet{book.linkTable.LocalDocumentIndex(), 0, 1}));

    const QByteArray area = book.compiler.Parse(QStringLiteral("Sheet2!$A$1:B2"));
    // The area on Sheet2 reuses sheet2Entry from the earlier parse, so repeated references to one
    // sheet share a single entry.
    EXPECT_EQ(area, QByteArray("\x3B", 1) + Word(sheet2Entry) + Word(0) + Word(1) + Hex("000001C0"));

    const QByteArray external = book.compiler.Parse(QStringLiteral("'C:\\dir\\[Book.xls]Data'!A1"));
    const TXLSExternSheet entry = book.linkTable.Items(qFromLittleEndian<quint16>(external.constData() + 1));
    // The bracketed file name is split off: the document is stored without brackets, and Data
    // becomes one of its sheet names.
    EXPECT_EQ(book.linkTable.Documents(entry.DocumentIndex)->DocumentName(), QStringLiteral("C:\\dir\\Book.xls"));
    EXPECT_EQ(book.linkTable.Documents(entry.DocumentIndex)->SheetNames(entry.FirstSheet), QStringLiteral("Data"));
}

TEST(TXLSFormulaParser, SharedFormulaWritesOffsetsFromTheBaseCell)
{
    FormulaWorkbook book;
    // With base row 5 and column 2, relative parts are stored as offsets. For A1, the row 0 - 5
    // wraps to 65531 and the column 0 - 2 to 254. $B$2 keeps its plain absolute form. In C$1:$D9,
    // the relative row 9 becomes 8 - 5 = 3, the relative column C becomes 2 - 2 = 0 with flag
    // 0x40, and the absolute column D stays 3.
    const QByteArray bytes = book.compiler.ParseForSharedFormula(QStringLiteral("A1+$B$2+C$1:$D9"), 5, 2);
    EXPECT_EQ(bytes.toHex(' '), (Cell(0x4C, quint16(0 - 5), quint8(0 - 2), 0xC0) + Cell(0x44, 1, 1, 0)
                                 + Hex("03") + Hex("2D") + Word(0) + Word(quint16(8 - 5)) + Hex("0040") + Hex("0380")
                                 + Hex("03"))
                                    .toHex(' '));
    // Decoding with the same base row and column, 5 and 2, turns the offsets back into the
    // original text.
    EXPECT_EQ(book.decoder.Parse(0, 5, 2, 0, bytes), 0);
    EXPECT_EQ(book.decoder.Expression(), QStringLiteral("A1+$B$2+C$1:$D9"));
    // With nothing relative in it, a one-cell area compiles as in a plain parse.
    EXPECT_EQ(book.compiler.ParseForSharedFormula(QStringLiteral("$A$1:$A$1"), 5, 2), Cell(0x24, 0, 0, 0))
        << "an absolute area keeps its plain form";
    // The shared mode lasts only for its own call; the next Parse writes plain references again.
    EXPECT_EQ(book.compiler.Parse(QStringLiteral("A1")), Cell(0x44, 0, 0, 0xC0)) << "a plain compilation again";
}

TEST(TXLSFormulaParser, StringConstantsUpTo255Characters)
{
    FormulaWorkbook book;
    // The length counts characters, not bytes: 255 two-byte characters still put 0xFF in the
    // second byte of the string token.
    const QString longest = u'"' + QString(255, u'ğ') + u'"';
    const QByteArray bytes = book.compiler.Parse(longest);
    EXPECT_EQ(bytes.left(3), Hex("17FF01"));
    EXPECT_EQ(book.Decode(bytes), longest);
    // One character past the byte's range must fail with EXLS_BADFORMULA instead of writing a
    // length that wrapped round.
    const QString tooLong = u'"' + QString(256, u'x') + u'"';
    try {
        book.compiler.Parse(tooLong);
        ADD_FAILURE() << "a string of 256 characters compiled";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_BADFORMULA);
    }
}

// A call's argument count is one byte: 255 arguments compile and read back, one more
// fails instead of writing a count that wrapped round.
TEST(TXLSFormulaParser, CallsUpTo255Arguments)
{
    FormulaWorkbook book;
    // Builds a call whose arguments are the digits 0 to 9 repeated.
    const auto call = [](const char *name, int arguments) {
        QStringList list;
        for (int i = 0; i < arguments; ++i)
            list << QString::number(i % 10);
        return QString::fromLatin1(name) + u'(' + list.join(u',') + u')';
    };
    const struct
    {
        const char *name;
        int allowed; // arguments the call may have
    } cases[] = {{"SUM", 255}, {"Total", 254}}; // an add-in call counts its name as one
    for (const auto &c : cases) {
        const QString longest = call(c.name, c.allowed);
        const QByteArray bytes = book.compiler.Parse(longest);
        // The call token is four bytes with the count second, so the count sits third from the
        // end.
        EXPECT_EQ(quint8(bytes.at(bytes.size() - 3)), 0xFF) << c.name;
        EXPECT_EQ(book.Decode(bytes), longest) << c.name;
        // Both one over and three over the limit must fail, not just the first value that no
        // longer fits.
        for (const int over : {c.allowed + 1, c.allowed + 3}) {
            try {
                book.compiler.Parse(call(c.name, over));
                ADD_FAILURE() << c.name << " with " << over << " arguments compiled";
            } catch (const EXLSError &e) {
                EXPECT_EQ(e.ErrorCode(), EXLS_BADFORMULA) << c.name << over;
            }
        }
    }
}

// What the grammar does not have, and text that is no expression, fail with the
// formula in the message; nothing is written silently.
const char *const negativeCorpus[] = {
    "2^", "^2", "10%", "A1 A2", "(A1,B1)", "SUM((A1,B1))", "#N/B", "#DIV/0", "#N/A1", "{1,2}", "A1:B2:C3",
    "SUM(A1", "1+2)", "(1+2", "1+", "*1", "1+*2", "()", "1 2", "(1)(2)", "SUM+1", "\"abc", "'Sheet2!A1",
    "Sheet9!A1", "A1!", "@A1", "1E", "1.2.3", "SUM(1)(2)", "SUM(INDEX(A1:B2)1,:B2)", "SUM(1,:B2)", "(1)2",
    "'a'b'!A1", "Sheet1!Sheet2!A1", "]!RSq", "[]!Foo", "''!Foo",
};

TEST(TXLSFormulaParser, RejectsWhatIsNoFormula)
{
    FormulaWorkbook book;
    for (const char *formula : negativeCorpus) {
        const QString text = QString::fromUtf8(formula);
        try {
            const QByteArray bytes = book.compiler.Parse(text);
            ADD_FAILURE() << formula << " compiled to " << bytes.toHex(' ').toStdString();
        } catch (const EXLSError &e) {
            // Every rejected text fails with EXLS_BADFORMULA, and the message is "Invalid formula.
            // " followed by the text as given.
            EXPECT_EQ(e.ErrorCode(), EXLS_BADFORMULA) << formula;
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid formula. ") + text);
        }
    }
    // A failed parse must leave the compiler fit for the next formula.
    EXPECT_EQ(book.RoundTrip(QStringLiteral("A1+1")), QStringLiteral("A1+1")) << "usable after failures";
}

// The power operator, error constants, the functions beyond the first table, calls
// of macro functions through a defined name: their bytes, and the text they decode to.
struct PowerErrorCallCase
{
    const char *what;
    const char *formula;
    QByteArray bytes;
    // A non-null decoded value is the decoder's normalised form, for example "#value!" coming back
    // as "#VALUE!" and "false()" as "FALSE()".
    const char *decoded; // nullptr: the formula itself
};

// 2^3^2 compiles as (2^3)^2, applying the operator from the left, and -2^2 negates 2 before
// raising it, so its value is 4 rather than -4. TRUE is a constant and TRUE() a call of code 34.
// Total(B1,C1) passes the name and two cells, so its call counts 3 arguments, and Rates() counts
// 1.
const PowerErrorCallCase powerErrorCallCases[] = {
    {"power", "2^3", Num(2) + Num(3) + Hex("07"), nullptr},
    {"power groups from the left", "2^3^2", Num(2) + Num(3) + Hex("07") + Num(2) + Hex("07"), nullptr},
    {"power before a product", "2*3^2", Num(2) + Num(3) + Num(2) + Hex("07") + Hex("05"), nullptr},
    {"sign before power", "-2^2", Num(2) + Hex("13") + Num(2) + Hex("07"), nullptr},
    {"signed exponent", "2^-1", Num(2) + Num(1) + Hex("13") + Hex("07"), nullptr},
    {"power of a cell", "A1^0.5", Cell(0x44, 0, 0, 0xC0) + Num(0.5) + Hex("07"), nullptr},
    {"not available", "#N/A", Hex("1C2A"), nullptr},
    {"division error keeps its slash", "#DIV/0!", Hex("1C07"), nullptr},
    {"errors in any case", "#value!+#ref!", Hex("1C0F") + Hex("1C17") + Hex("03"), "#VALUE!+#REF!"},
    {"every error", "CHOOSE(1,#NULL!,#NAME?,#NUM!)", Num(1) + Hex("1C00") + Hex("1C1D") + Hex("1C24") + Func(4, 100),
     nullptr},
    {"error as an argument", "IF(ISERROR(A1),#N/A,A1)",
     Cell(0x44, 0, 0, 0xC0) + Func(1, 3) + Hex("1C2A") + Cell(0x44, 0, 0, 0xC0) + Func(3, 1), nullptr},
    {"DATEDIF", "DATEDIF(A1,B1,\"d\")", Cell(0x44, 0, 0, 0xC0) + Cell(0x44, 0, 1, 0xC0) + Hex("170101") + Utf16(QStringLiteral("d")) + Func(3, 351), nullptr},
    {"LOG with a base", "LOG(8,2)", Num(8) + Num(2) + Func(2, 109), nullptr},
    {"HYPERLINK", "HYPERLINK(\"x\")", Hex("170101") + Utf16(QStringLiteral("x")) + Func(1, 359), nullptr},
    {"TRUE as a call", "TRUE()", Func(0, 34), nullptr},
    {"FALSE as a call", "false()", Func(0, 35), "FALSE()"},
    {"TRUE still a constant", "TRUE", Hex("1D01"), nullptr},
    {"macro-sheet function", "GET.CELL(1,A1)", Num(1) + Cell(0x44, 0, 0, 0xC0) + Func(2, 185), nullptr},
    {"call through a defined name", "Total(B1,C1)",
     Hex("23") + Word(1) + Word(0) + Cell(0x44, 0, 1, 0xC0) + Cell(0x44, 0, 2, 0xC0) + Func(3, 255), nullptr},
    {"call through a defined name, no arguments", "Rates()", Hex("23") + Word(2) + Word(0) + Func(1, 255), nullptr},
};

TEST(TXLSFormulaParser, PowerErrorConstantsAndEveryFunction)
{
    FormulaWorkbook book;
    for (const PowerErrorCallCase &c : powerErrorCallCases) {
        const QString text = QString::fromUtf8(c.formula);
        const QByteArray bytes = book.compiler.Parse(text);
        EXPECT_EQ(bytes.toHex(' '), c.bytes.toHex(' ')) << c.what;
        // Bytes and decoded text are checked from the same parse, so a case can fail on either
        // side alone.
        EXPECT_EQ(book.Decode(bytes), c.decoded ? QString::fromUtf8(c.decoded) : text) << c.what;
    }
}

// A name of the workbook that is also a word of the function table stays a name
// where it is not called.
TEST(TXLSFormulaParser, NameThatIsAFunctionWordWhenNotCalled)
{
    FormulaWorkbook book;
    TRangeRects area;
    area.AddRect(0, 0, 0, 0);
    // Result becomes the third name of the local document after Total and Rates, so its name token
    // carries 3.
    book.linkTable.LocalDocument()->AddName(QStringLiteral("Result"), &area, binNoName, 0);
    EXPECT_EQ(book.compiler.Parse(QStringLiteral("Result*2")), Hex("23") + Word(3) + Word(0) + Num(2) + Hex("05"));
    EXPECT_EQ(book.compiler.Parse(QStringLiteral("N(Result)")), Hex("23") + Word(3) + Word(0) + Hex("42")
                                                                           + Hex("01") + Word(131));
    // A function word used bare, which names nothing in the workbook, must fail to compile.
    EXPECT_THROW(book.compiler.Parse(QStringLiteral("PI+1")), EXLSError) << "a function word that names nothing";
}

// Formulas of the wider grammar written by our writer: LibreOffice, reading the file,
// shows the same formulas.
TEST(TXLSFormulaParser, LibreOfficeReadsTheWrittenFormulas)
{
    if (cfiletest::FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    const char *const formulas[] = {
        "2^3", "A1^0.5+1", "-2^2", "2*3^2", "#N/A+1", "IF(ISERROR(A1),#N/A,A1)", "DATEDIF(A1,B1,\"d\")",
        "LOG(8,2)", "HYPERLINK(\"http://example.com\",\"x\")", "PI()*2", "ISNA(A1)", "NA()",
        "MATCH(2,A1:B1,0)", "CHOOSE(2,\"a\",\"b\")", "TEXT(A1,\"0.0\")", "COUNTIF(A1:B1,\">1\")",
        "MEDIAN(A1,B1,3)", "ROWS(A1:B3)", "ATAN2(1,1)", "FIND(\"b\",\"abc\")", "EXACT(\"a\",\"A\")",
        "DAYS360(A1,B1)", "POWER(2,10)", "RADIANS(180)", "ROMAN(12)", "SUMIF(A1:B1,\">1\")",
    };
    QTemporaryDir dir;
    // The formulas are written as a United States user types them, whatever this
    // machine's region (a Turkish one reads "0.5" as no number).
    const formulatest::ScopedListSeparator comma(',');
    // Both settings are scoped: the region and the list separator go back to their previous values
    // when the test ends.
    const sheettest::ScopedRegionalSettings unitedStates;
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    // A1 and B1 hold numbers for the formulas that read those cells, such as DATEDIF and DAYS360.
    sheet.Cells().Items(0, 0).SetValue(40000.0);
    sheet.Cells().Items(0, 1).SetValue(40100.0);
    for (quint16 i = 0; i < std::size(formulas); ++i)
        sheet.Cells().Items(quint16(i + 1), 2).SetFormula(QString::fromUtf8(formulas[i]));
    const QString xls = dir.filePath(QStringLiteral("ours.xls"));
    const QString shown = dir.filePath(QStringLiteral("shown.fods"));
    {
        // The writer lives only in this block, so it has been destroyed before LibreOffice opens
        // the file.
        TXLSWriter writer(workbook, false);
        writer.SaveAs(xls);
    }
    QString why;
    ASSERT_TRUE(formulatest::ConvertWithLibreOffice(dir.path(), {{xls, shown}}, &why)) << why.toStdString();
    const formulatest::FodsContent calc = formulatest::ReadFods(shown);
    for (quint16 i = 0; i < std::size(formulas); ++i) {
        const formulatest::SheetCell cell{0, i + 1, 2};
        // An ASSERT here keeps calc.formulas.at from throwing when a formula is missing.
        ASSERT_EQ(calc.formulas.count(cell), 1u) << formulas[i];
        // Calc shows the error constant #N/A as its function NA(); the other error
        // constants it does not show at all, so their bytes are checked above
        EXPECT_EQ(formulatest::OdfFormulaText(calc.formulas.at(cell), u','),
                  QString::fromUtf8(formulas[i]).replace(QStringLiteral("#N/A"), QStringLiteral("NA()")));
    }
}

TEST(TXLSFormulaParser, SemicolonAndDecimalCommaOfTheRegion)
{
    TRegionalSettings turkish;
    turkish.DecimalSeparator = u',';
    turkish.ThousandSeparator = u'.';
    // The compiler takes ';' as its list separator, and the region makes ',' the decimal
    // separator, so "2,25" reads as 2.25 and "1,5E-20" as 1.5e-20.
    FormulaWorkbook book(';');
    sheettest::ScopedRegionalSettings region(turkish);
    const QString formula = QStringLiteral("SUM(A1;2,25;1,5E-20)");
    const QByteArray bytes = book.compiler.Parse(formula);
    EXPECT_EQ(bytes, Cell(0x44, 0, 0, 0xC0) + Num(2.25) + Num(1.5e-20) + Func(3, 4));
    EXPECT_EQ(book.Decode(bytes), formula);
    // With a decimal comma in force, "A1,B1" is no valid argument list and must throw.
    EXPECT_THROW(book.compiler.Parse(QStringLiteral("SUM(A1,B1)")), EXLSError) << "a comma is no separator here";
}

TEST(TXLSFormulaParser, ListSeparatorIsTakenWhenTheCompilerIsMade)
{
    FormulaWorkbook book(',');
    // Changing the separator after the compiler was made must not reach the compiler, which keeps
    // ','.
    formulatest::ScopedListSeparator later(';');
    EXPECT_EQ(book.compiler.ListSeparator(), u',');
    EXPECT_EQ(book.compiler.Parse(QStringLiteral("SUM(1,2)")), Num(1) + Num(2) + Func(2, 4));
}

} // namespace
