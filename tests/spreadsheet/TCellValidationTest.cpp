/*
 * Checks cell data validations in two steps: building them through the TCellValidations add
 * methods, then encoding them into a record body with ValidationToRecord and decoding them back
 * with RecordToValidation. Both use the compiler and decoder of a FormulaWorkbook. The helpers
 * Body and WideText build the expected bodies field by field: a 32-bit flag word, four texts, two
 * formulas each with a byte length, and a counted list of areas. The tests check field order,
 * round trips of every validation kind, the explicit-list encoding, Latin-1 texts, unknown
 * formulas, truncated bodies and uncompilable formulas. A final test exchanges files with
 * LibreOffice and compares how it shows its own validations and the ones rewritten here.
 */
#include "TCellValidation.h"

#include "XLSError.h"
#include "spreadsheet/BiffTestBytes.h"
#include "spreadsheet/FormulaTestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace bifftest;
using formulatest::FormulaWorkbook;
using formulatest::Num;

// Adds a validation between 1 and 10 of the given type, with all three flags on, stop style, no
// texts and the single area 0,0,0,0. It is used to see which types the plain add method refuses.
TCellValidation &AddNumberValidation(TCellValidations &validations, TCellValidationType type)
{
    return validations.AddValidation(type, cvoBetween, QStringLiteral("1"), QStringLiteral("10"), true, true, true,
                                     cveStop, QString(), QString(), QString(), QString(), 0, 0, 0, 0);
}

// After type and operation, the arguments are two expressions, allow blank, show input, show
// error, error style, four texts, and the area as row from, row to, column from, column to.
// In-cell dropdown is not among them.
TEST(TCellValidations, AddValidationFillsOneArea)
{
    TCellValidations validations;
    TCellValidation &v = validations.AddValidation(
        cvtTextLength, cvoLTE, QStringLiteral("5"), QString(), false, true, false, cveInfo, QStringLiteral("In"),
        QStringLiteral("Type"), QStringLiteral("Err"), QStringLiteral("Too long"), 2, 9, 1, 3);
    ASSERT_EQ(validations.Count(), 1);
    EXPECT_EQ(&validations.Items(0), &v);
    EXPECT_EQ(v.ValidationType(), cvtTextLength);
    EXPECT_EQ(v.ValidationOperation(), cvoLTE);
    EXPECT_EQ(v.Expression1(), QStringLiteral("5"));
    EXPECT_FALSE(v.AllowBlank());
    EXPECT_TRUE(v.ShowInputMessage());
    EXPECT_FALSE(v.ShowErrorMessage());
    EXPECT_TRUE(v.InCellDropdown()) << "keeps its default";
    EXPECT_EQ(v.ErrorStyle(), cveInfo);
    EXPECT_EQ(v.InputTitle(), QStringLiteral("In"));
    EXPECT_EQ(v.InputMessage(), QStringLiteral("Type"));
    EXPECT_EQ(v.ErrorTitle(), QStringLiteral("Err"));
    EXPECT_EQ(v.ErrorMessage(), QStringLiteral("Too long"));
    ASSERT_EQ(v.Rects().RectsCount(), 1);
    EXPECT_EQ(v.Rects().Rects(0), (TRangeRect{2, 9, 1, 3, 0}));
    // Items checks its index and throws EListError for index 1 of a one-item list.
    EXPECT_THROW(validations.Items(1), EListError);
}

// For both list types the plain method throws std::runtime_error naming the method to use instead,
// and adds nothing.
TEST(TCellValidations, ListsHaveMethodsOfTheirOwn)
{
    TCellValidations validations;
    try {
        AddNumberValidation(validations, cvtInList);
        ADD_FAILURE() << "a list was added as a plain validation";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Use AddListValidation method for list validations.");
    }
    try {
        AddNumberValidation(validations, cvtInExplicitList);
        ADD_FAILURE() << "an explicit list was added as a plain validation";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Use AddExplicitListValidation method for list validations.");
    }
    EXPECT_EQ(validations.Count(), 0);

    // Lists get operation cvoNone, and the range text is kept exactly as given.
    TCellValidation &list = validations.AddListValidation(QStringLiteral("$A$1:$A$5"), true, false, false, true, cveWarning,
                                                          {}, {}, {}, {}, 0, 4, 2, 2);
    EXPECT_EQ(list.ValidationType(), cvtInList);
    EXPECT_EQ(list.ValidationOperation(), cvoNone);
    EXPECT_EQ(list.Expression1(), QStringLiteral("$A$1:$A$5"));
    EXPECT_FALSE(list.InCellDropdown());
    EXPECT_FALSE(list.ShowInputMessage());
}

TEST(TCellValidations, ExplicitListIsKeptWithTheLibraryListSeparator)
{
    // The items are given with '|' between them. They are stored with the library's list separator
    // instead, so "a|b|c" becomes "a,b,c" or "a;b;c". Expression 2 stays empty.
    for (const char separator : {',', ';'}) {
        formulatest::ScopedListSeparator library(separator);
        TCellValidations validations;
        TCellValidation &v = validations.AddExplicitListValidation(QStringLiteral("a|b|c"), u'|', true, true, true,
                                                                   true, cveStop, {}, {}, {}, {}, 0, 0, 0, 0);
        EXPECT_EQ(v.ValidationType(), cvtInExplicitList);
        EXPECT_EQ(v.Expression1(), QStringLiteral("a%1b%1c").arg(QChar(separator)));
        EXPECT_EQ(v.Expression2(), QString());
    }
}

// A DV body laid out field by field.
QByteArray Body(quint32 flags, const QList<QByteArray> &texts, const QByteArray &formula1, const QByteArray &formula2,
                const QList<TRangeRect> &areas)
{
    // The texts are appended already encoded, in the order given. Each formula gets its byte
    // length and a zero word in front. The areas get a word count, then four words each: row from,
    // row to, column from, column to.
    QByteArray body = DWord(flags);
    for (const QByteArray &text : texts)
        body += text;
    body += Word(quint16(formula1.size())) + Word(0) + formula1;
    body += Word(quint16(formula2.size())) + Word(0) + formula2;
    body += Word(quint16(areas.size()));
    for (const TRangeRect &area : areas)
        body += Word(area.RowFrom) + Word(area.RowTo) + Word(area.ColumnFrom) + Word(area.ColumnTo);
    return body;
}

QByteArray WideText(const QString &text)
{
    // The length counts characters, not bytes. The flag byte 1 marks two-byte UTF-16 text, in
    // contrast to the 0 byte of the Latin-1 texts in CompressedTextsAreLatin1.
    return Word(quint16(text.size())) + '\x01' + Utf16(text);
}

// This is how the writer encodes an empty text. The reader turns the same bytes back into an empty
// QString.
const QByteArray emptyText = Hex("01000000");

// The texts must come in the order input title, error title, input message, error message,
// followed by formula 1, formula 2 and then every area. The input message was left empty, so it
// appears as emptyText.
TEST(ValidationRecord, WritesTheFieldsInOrder)
{
    FormulaWorkbook book;
    TCellValidations validations;
    TCellValidation &v = validations.AddValidation(cvtIsInteger, cvoNotBetween, QStringLiteral("A1"),
                                                   QStringLiteral(" $B$1+1 "), true, false, true, cveWarning,
                                                   QStringLiteral("Gir"), QString(), QStringLiteral("Hata"),
                                                   QStringLiteral("Sayı değil"), 3, 5, 2, 2);
    // An area added after creation is written after the area given to AddValidation.
    v.Rects().AddRect(10, 10, 7, 7);
    const QByteArray expected = Body(0x00180111, // integer, warning, blank allowed, error shown, not between
                                     {WideText(QStringLiteral("Gir")), WideText(QStringLiteral("Hata")), emptyText,
                                      WideText(QStringLiteral("Sayı değil"))},
                                     QByteArray("\x4C", 1) + Word(quint16(0 - 3)) + char(quint8(0 - 2)) + '\xC0',
                                     Hex("4400000100") + Num(1) + Hex("03"), {{3, 5, 2, 2, 0}, {10, 10, 7, 7, 0}});
    // Both sides are compared as spaced hex, so a failure prints two byte dumps that line up.
    EXPECT_EQ(ValidationToRecord(v, book.compiler).toHex(' '), expected.toHex(' '));
}

// One validation kind: its settings, two expressions, and the flag bits that these settings alone
// must produce in a written record.
struct FieldsCase
{
    const char *what;
    TCellValidationType type;
    TCellValidationOperation operation;
    TCellValidationErrorStyle style;
    const char *expression1;
    const char *expression2;
    quint32 typeAndOperationFlags;
};

// Every type and every comparison operation appears at least once. The expressions range from
// plain numbers to a name, a reference to another sheet and function calls. The explicit list has
// a quoted item and non-ASCII letters.
const FieldsCase fieldsCases[] = {
    {"any value", cvtNone, cvoNone, cveStop, "", "", 0x00000000},
    {"integer between", cvtIsInteger, cvoBetween, cveStop, "1", "10", 0x00000001},
    {"number not between", cvtIsNumber, cvoNotBetween, cveWarning, "0.5", "A1*2", 0x00100012},
    {"list of a range", cvtInList, cvoNone, cveInfo, "$A$1:$A$9", "", 0x00000023},
    {"explicit list", cvtInExplicitList, cvoNone, cveStop, "a,b \"q\",çğ", "", 0x00000083},
    {"date equal", cvtIsDate, cvoEqual, cveStop, "DATE(2024,2,29)", "", 0x00200004},
    {"time not equal", cvtIsTime, cvoNotEqual, cveStop, "TIME(12,0,0)", "", 0x00300005},
    {"text longer than", cvtTextLength, cvoGT, cveStop, "5", "", 0x00400006},
    {"less than", cvtIsNumber, cvoLT, cveStop, "Total", "", 0x00500002},
    {"at least", cvtIsNumber, cvoGTE, cveStop, "Sheet2!B2", "", 0x00600002},
    {"at most", cvtIsNumber, cvoLTE, cveStop, "SUM(B1:B3)", "", 0x00700002},
    {"custom formula", cvtCustomFormula, cvoNone, cveStop, "AND(C3>1,ISNUMBER(D3))", "", 0x00000007},
};

// Every case is written with blanks and dropdown off, an input title and an error message, so the
// same extra bits 0x000C0200 are expected on each flag word.
TEST(ValidationRecord, EveryKindReadsBackAsWritten)
{
    FormulaWorkbook book;
    for (const FieldsCase &c : fieldsCases) {
        TCellValidation written;
        written.SetValidationType(c.type);
        written.SetValidationOperation(c.operation);
        written.SetErrorStyle(c.style);
        written.SetExpression1(QString::fromUtf8(c.expression1));
        written.SetExpression2(QString::fromUtf8(c.expression2));
        written.SetAllowBlank(false);
        written.SetInCellDropdown(false);
        written.SetInputTitle(QStringLiteral("Başlık"));
        written.SetErrorMessage(QStringLiteral("Geçersiz \"değer\""));
        written.Rects().AddRect(2, 4, 2, 3);
        const QByteArray body = ValidationToRecord(written, book.compiler);
        // The flag word is the first four bytes of the body, little-endian.
        EXPECT_EQ(qFromLittleEndian<quint32>(body.constData()), c.typeAndOperationFlags | 0x000C0200) << c.what;

        TCellValidation read;
        // With true as the fourth argument, a formula that cannot be decoded throws instead of
        // reading as empty, as UnknownFormulaIsEmptyOrAnError shows.
        RecordToValidation(body, read, book.decoder, true, 0);
        EXPECT_EQ(read.ValidationType(), c.type) << c.what;
        // cvoNone does not survive a round trip: it reads back as cvoBetween.
        EXPECT_EQ(read.ValidationOperation(), c.operation == cvoNone ? cvoBetween : c.operation) << c.what;
        EXPECT_EQ(read.ErrorStyle(), c.style) << c.what;
        EXPECT_EQ(read.Expression1(), written.Expression1()) << c.what;
        EXPECT_EQ(read.Expression2(), written.Expression2()) << c.what;
        EXPECT_FALSE(read.AllowBlank()) << c.what;
        EXPECT_FALSE(read.InCellDropdown()) << c.what;
        // Neither message flag was switched off on the written validation, so both read back true.
        EXPECT_TRUE(read.ShowInputMessage()) << c.what;
        EXPECT_TRUE(read.ShowErrorMessage()) << c.what;
        EXPECT_EQ(read.InputTitle(), written.InputTitle()) << c.what;
        // Texts that were never set read back as empty strings.
        EXPECT_EQ(read.InputMessage(), QString()) << c.what;
        EXPECT_EQ(read.ErrorTitle(), QString()) << c.what;
        EXPECT_EQ(read.ErrorMessage(), written.ErrorMessage()) << c.what;
        ASSERT_EQ(read.Rects().RectsCount(), 1) << c.what;
        EXPECT_EQ(read.Rects().Rects(0), written.Rects().Rects(0)) << c.what;
    }
}

TEST(ValidationRecord, ExplicitListIsOneStringOfNulSeparatedItems)
{
    FormulaWorkbook book;
    TCellValidations validations;
    TCellValidation &v = validations.AddExplicitListValidation(QStringLiteral("x|y \"z\"|ü"), u'|', true, true, true,
                                                               true, cveStop, {}, {}, {}, {}, 0, 0, 0, 0);
    // The offset 4 + 4 * 4 skips the flag word and the four empty texts, which are four bytes
    // each. Formula 1 follows there.
    const QByteArray body = ValidationToRecord(v, book.compiler);
    const QString items = QStringLiteral("x") + QChar(0) + QStringLiteral("y \"z\"") + QChar(0) + QStringLiteral("ü");
    // The list is one string token: a one-byte length in characters, flag 1, and the items in
    // UTF-16 joined by NUL characters.
    const QByteArray token = Hex("17") + char(items.size()) + '\x01' + Utf16(items);
    EXPECT_EQ(body.mid(4 + 4 * 4, 4 + token.size()), Word(quint16(token.size())) + Word(0) + token);

    TCellValidation read;
    RecordToValidation(body, read, book.decoder, true, 0);
    EXPECT_EQ(read.ValidationType(), cvtInExplicitList);
    // On reading, the NUL characters become commas between the items, and the quotes inside an
    // item are kept.
    EXPECT_EQ(read.Expression1(), QStringLiteral("x,y \"z\",ü"));

    // Set directly, the expression is one quoted item holding a comma. After the round trip the
    // outer quotes are gone and the comma is kept inside the one item.
    v.SetExpression1(QStringLiteral("\"p,q\""));
    TCellValidation quoted;
    RecordToValidation(ValidationToRecord(v, book.compiler), quoted, book.decoder, true, 0);
    EXPECT_EQ(quoted.Expression1(), QStringLiteral("p,q")) << "a list given in quotes is taken as it stands";
}

// Texts with flag byte 0 hold one byte per character, read as Latin-1, so three bytes give three
// letters.
TEST(ValidationRecord, CompressedTextsAreLatin1)
{
    FormulaWorkbook book;
    const QByteArray latin1 = Word(3) + '\x00' + QByteArray("\xE7\xFC\xDF", 3);
    const QByteArray body = Body(0x00000103, {latin1, Hex("01000000"), Hex("0000 00"), Word(2) + '\x00' + "ok"},
                                 Hex("250000020000000000"), {}, {{0, 0, 0, 0, 0}});
    TCellValidation v;
    // Non-strict reading is enough here: every field in this body is readable.
    RecordToValidation(body, v, book.decoder, false, 0);
    EXPECT_EQ(v.InputTitle(), QStringLiteral("çüß"));
    EXPECT_EQ(v.ErrorTitle(), QString()) << "the NUL that stands for an empty text";
    EXPECT_EQ(v.InputMessage(), QString()) << "a length of 0";
    EXPECT_EQ(v.ErrorMessage(), QStringLiteral("ok"));
    EXPECT_EQ(v.ValidationType(), cvtInList) << "bit 8 is blanks allowed, not an explicit list";
    EXPECT_TRUE(v.AllowBlank());
    EXPECT_EQ(v.Expression1(), QStringLiteral("$A$1:$A$3"));
}

// The decoder does not know formula 1, and formula 2 makes it throw. Non-strict reading turns both
// into empty expressions, while strict reading throws the unknown-formula error.
TEST(ValidationRecord, UnknownFormulaIsEmptyOrAnError)
{
    FormulaWorkbook book;
    const QByteArray body = Body(0x00000001, {emptyText, emptyText, emptyText, emptyText}, Hex("20 00000000 000000"),
                                 Hex("4200FF00"), {{1, 1, 1, 1, 0}});
    TCellValidation quiet;
    RecordToValidation(body, quiet, book.decoder, false, 0);
    EXPECT_EQ(quiet.Expression1(), QString());
    EXPECT_EQ(quiet.Expression2(), QString()) << "a decoder exception reads as an unknown formula too";
    TCellValidation strict;
    try {
        RecordToValidation(body, strict, book.decoder, true, 0);
        ADD_FAILURE() << "an unknown formula was read";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_UNKNOWNFORMULA);
    }
}

TEST(ValidationRecord, BodyCutShortIsAnError)
{
    FormulaWorkbook book;
    TCellValidation v;
    v.Rects().AddRect(0, 0, 0, 0);
    const QByteArray body = ValidationToRecord(v, book.compiler);
    // The prefixes are empty, 3 bytes, 10 bytes and all but the last byte. Each must throw the
    // not-enough-buffer error.
    for (const qsizetype size : {qsizetype(0), qsizetype(3), qsizetype(10), body.size() - 1}) {
        TCellValidation read;
        try {
            RecordToValidation(body.left(size), read, book.decoder, false, 0);
            ADD_FAILURE() << "a body of " << size << " bytes was read";
        } catch (const EXLSError &e) {
            EXPECT_EQ(e.ErrorCode(), EXLS_NOTENOUGHBUFFER) << size;
        }
    }
}

// An unbalanced parenthesis makes the compiler fail, so ValidationToRecord throws the bad-formula
// error instead of returning a body.
TEST(ValidationRecord, FormulaThatDoesNotCompile)
{
    FormulaWorkbook book;
    TCellValidation v;
    v.SetValidationType(cvtCustomFormula);
    v.SetExpression1(QStringLiteral("SUM((A1)"));
    try {
        ValidationToRecord(v, book.compiler);
        ADD_FAILURE() << "SUM((A1) compiled";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_BADFORMULA);
    }
}

// Validations made in LibreOffice Calc and saved as an Excel 97 workbook read as
// made; written again by us (and one more of our own), Calc shows the same
// validations as in its own file, the explicit lists as lists of items.
TEST(ValidationRecord, LibreOfficeReadsWhatWeWrite)
{
    // The whole test needs the soffice program and is skipped without it.
    if (cfiletest::FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    QTemporaryDir dir;
    // Builds the attribute that ties a cell of the flat ODS source to a validation by name.
    auto cell = [](const char *name) { return QStringLiteral("table:content-validation-name=\"%1\"").arg(QLatin1String(name)); };
    // There are six validations: an explicit list with a doubled quote and non-ASCII letters, a
    // whole number between 1 and 10 with both messages, a range list with blanks refused, a custom
    // formula, a text-length limit with an information error, and a decimal of at least 2.5.
    const QString definitions = QStringLiteral(
        "<table:content-validation table:name=\"v1\" table:condition=\"of:cell-content-is-in-list(&quot;a&quot;;&quot;b &quot;&quot;q&quot;&quot;&quot;;&quot;çğ&quot;)\" "
        "table:allow-empty-cell=\"true\" table:base-cell-address=\"Sheet1.D1\" table:display-list=\"unsorted\"/>"
        "<table:content-validation table:name=\"v2\" table:condition=\"of:cell-content-is-whole-number() and cell-content-is-between(1,10)\" "
        "table:allow-empty-cell=\"true\" table:base-cell-address=\"Sheet1.D2\"><table:help-message table:title=\"Hi\" table:display=\"true\">"
        "<text:p>Enter a number</text:p></table:help-message><table:error-message table:title=\"Oops\" table:message-type=\"warning\" "
        "table:display=\"true\"><text:p>Bad çğ</text:p></table:error-message></table:content-validation>"
        "<table:content-validation table:name=\"v3\" table:condition=\"of:cell-content-is-in-list([.$A$1:.$A$3])\" "
        "table:allow-empty-cell=\"false\" table:base-cell-address=\"Sheet1.D3\"/>"
        "<table:content-validation table:name=\"v4\" table:condition=\"of:is-true-formula([.A4]&gt;[.B4])\" "
        "table:allow-empty-cell=\"true\" table:base-cell-address=\"Sheet1.D4\"/>"
        "<table:content-validation table:name=\"v5\" table:condition=\"of:cell-content-text-length()&lt;=5\" "
        "table:allow-empty-cell=\"true\" table:base-cell-address=\"Sheet1.D5\"><table:error-message table:title=\"Long\" "
        "table:message-type=\"information\" table:display=\"true\"><text:p>Too long</text:p></table:error-message></table:content-validation>"
        "<table:content-validation table:name=\"v6\" table:condition=\"of:cell-content-is-decimal-number() and cell-content()&gt;=2.5\" "
        "table:allow-empty-cell=\"true\" table:base-cell-address=\"Sheet1.D6\"/>");
    QList<QStringList> rows;
    // The first row holds 1 in column A and validation v1 in columns D and E. Each later row
    // carries one validation in column D.
    rows << QStringList{QStringLiteral("office:value-type=\"float\" office:value=\"1\""), {}, {}, cell("v1"), cell("v1")};
    for (const char *name : {"v2", "v3", "v4", "v5", "v6"})
        rows << QStringList{{}, {}, {}, cell(name)};
    const QString source = dir.filePath(QStringLiteral("validations.fods"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.xls"));
    const QString theirsShown = dir.filePath(QStringLiteral("theirs.fods"));
    ASSERT_TRUE(cfiletest::WriteFileBytes(source, formulatest::MakeFods({{QStringLiteral("Sheet1"), rows}}, definitions)));
    QString why;
    // The source is converted to xls, and that xls back to flat ODS, so Calc's own view of its
    // validations can be compared later.
    ASSERT_TRUE(formulatest::ConvertWithLibreOffice(dir.path(), {{source, theirs}, {theirs, theirsShown}}, &why))
        << why.toStdString();

    FormulaWorkbook book;
    std::vector<formulatest::BiffRecord> records = formulatest::ReadWorkbookRecords(theirs);
    // The link table is filled from the file's records before any body is decoded with it.
    formulatest::FillLinkTable(records, book.linkTable);
    std::vector<TCellValidation> read;
    for (formulatest::BiffRecord &record : records) {
        // Only records numbered 0x01BE are read as validations. Each body is replaced in place by
        // the encoding of what was read, so the records written later carry this code's bodies.
        if (record.num != 0x01BE)
            continue;
        RecordToValidation(record.body, read.emplace_back(), book.decoder, true, 0);
        record.body = ValidationToRecord(read.back(), book.compiler);
    }
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[0].ValidationType(), cvtInExplicitList);
    EXPECT_EQ(read[0].Expression1(), QStringLiteral("a,b \"q\",çğ"));
    // The two v1 cells of the first row merge into one area: row 0, columns 3 to 4.
    EXPECT_EQ(read[0].Rects().Rects(0), (TRangeRect{0, 0, 3, 4, 0}));
    EXPECT_EQ(read[1].ValidationType(), cvtIsInteger);
    EXPECT_EQ(read[1].ValidationOperation(), cvoBetween);
    EXPECT_EQ(read[1].Expression1(), QStringLiteral("1"));
    EXPECT_EQ(read[1].Expression2(), QStringLiteral("10"));
    EXPECT_EQ(read[1].InputTitle(), QStringLiteral("Hi"));
    EXPECT_EQ(read[1].InputMessage(), QStringLiteral("Enter a number"));
    EXPECT_EQ(read[1].ErrorTitle(), QStringLiteral("Oops"));
    EXPECT_EQ(read[1].ErrorMessage(), QStringLiteral("Bad çğ"));
    EXPECT_EQ(read[1].ErrorStyle(), cveWarning);
    EXPECT_EQ(read[2].ValidationType(), cvtInList);
    EXPECT_EQ(read[2].Expression1(), QStringLiteral("$A$1:$A$3"));
    EXPECT_FALSE(read[2].AllowBlank());
    EXPECT_EQ(read[3].ValidationType(), cvtCustomFormula);
    EXPECT_EQ(read[3].Expression1(), QStringLiteral("A4>B4"));
    EXPECT_EQ(read[4].ValidationType(), cvtTextLength);
    EXPECT_EQ(read[4].ValidationOperation(), cvoLTE);
    EXPECT_EQ(read[4].ErrorStyle(), cveInfo);
    EXPECT_EQ(read[4].ErrorTitle(), QStringLiteral("Long"));
    EXPECT_EQ(read[5].ValidationType(), cvtIsNumber);
    EXPECT_EQ(read[5].ValidationOperation(), cvoGTE);
    EXPECT_EQ(read[5].Expression1(), QStringLiteral("2.5"));

    // one more of our own: an explicit list over F1:F3, counted in the DVAL record
    TCellValidations ours;
    // The arguments 0, 2, 5, 5 give rows 0 to 2 of column 5, that is F1:F3.
    const TCellValidation &extra = ours.AddExplicitListValidation(QStringLiteral("x|y|ü"), u'|', true, true, false,
                                                                  false, cveStop, {}, {}, {}, {}, 0, 2, 5, 5);
    // The new record goes right after the last existing validation record, because the base of a
    // reverse iterator points one past the element found.
    const auto lastDv = std::find_if(records.rbegin(), records.rend(), [](const auto &r) { return r.num == 0x01BE; });
    records.insert(lastDv.base(), {0x01BE, ValidationToRecord(extra, book.compiler)});
    const auto dval = std::find_if(records.begin(), records.end(), [](const auto &r) { return r.num == 0x01B2; });
    ASSERT_NE(dval, records.end());
    // The count at offset 14 of the 0x01B2 body becomes 6 read plus 1 added, which is 7.
    qToLittleEndian<quint32>(7, dval->body.data() + 14);

    const QString ourFile = dir.filePath(QStringLiteral("ours.xls"));
    const QString oursShown = dir.filePath(QStringLiteral("ours.fods"));
    formulatest::WriteWorkbookRecords(ourFile, records);
    ASSERT_TRUE(formulatest::ConvertWithLibreOffice(dir.path(), {{ourFile, oursShown}}, &why)) << why.toStdString();

    const formulatest::FodsContent calcOwn = formulatest::ReadFods(theirsShown);
    const formulatest::FodsContent calcOurs = formulatest::ReadFods(oursShown);
    ASSERT_EQ(calcOwn.validations.size(), 6u);
    ASSERT_EQ(calcOurs.validations.size(), 7u);
    // Matched by name, each of Calc's own validations must come out of this code's file with
    // identical attributes.
    for (const auto &[name, attributes] : calcOwn.validations)
        EXPECT_EQ(calcOurs.validations.at(name), attributes) << name.toStdString();
    std::map<formulatest::SheetCell, QString> ownCells = calcOwn.validationNames;
    std::map<formulatest::SheetCell, QString> ourCells = calcOurs.validationNames;
    // Whatever name Calc gave the added validation, all of F1:F3 must carry it. Those three cells
    // are then removed so that the remaining cells can be compared with Calc's own map.
    const QString extraName = ourCells.at({0, 0, 5});
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(ourCells.at({0, row, 5}), extraName);
        ourCells.erase({0, row, 5});
    }
    EXPECT_EQ(ourCells, ownCells);
    // The added list must appear as separate quoted items, not as a single text.
    EXPECT_EQ(calcOurs.validations.at(extraName).at(QStringLiteral("condition")),
              QStringLiteral("of:cell-content-is-in-list(\"x\";\"y\";\"ü\")"));
}

} // namespace
