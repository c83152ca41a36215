/*
 * Tests QREvaluate, the report expression evaluator: STRINGREPLACE, the LineBreak constant, parse
 * and type errors, number kinds, the function library's entries, and YAZIILE. YAZIILE only works
 * while a TOyGenelCmp exists, which makes GlobalOyGenel non-null. Its tests first check the error
 * with no component, then construct one and compare against the component's own spelling methods.
 */
#include "ReportExpressions.h"

#include "OyGenelU.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

namespace {

using K = TQREvResultType;

struct ExpressionCase
{
    const char *what;
    const char *expression;
    K kind;
    const char *text; // the string result, or nullptr when the kind is not a string
};

// STRINGREPLACE takes exactly three text arguments and replaces every case-sensitive match. Any
// other count or a number input is an error, and a literal's apostrophe is written doubled.
const ExpressionCase kReplaceCases[] = {
    {"every occurrence, case-sensitive", "STRINGREPLACE('aXbxcX', 'X', '-')", K::resString, "a-bxc-"},
    {"longer replacement", "STRINGREPLACE('a.b.c', '.', '::')", K::resString, "a::b::c"},
    {"empty OldVal leaves the input", "STRINGREPLACE('abc', '', 'Z')", K::resString, "abc"},
    {"empty NewVal deletes", "stringreplace('a b c', ' ', '')", K::resString, "abc"},
    {"apostrophes doubled in a literal", "STRINGREPLACE('it''s', '''', '`')", K::resString, "it`s"},
    {"two arguments", "STRINGREPLACE('abc', 'a')", K::resError, nullptr},
    {"a number as input", "STRINGREPLACE(12, '1', '2')", K::resError, nullptr},
    {"four arguments", "STRINGREPLACE('a', 'a', 'b', 'c')", K::resError, nullptr},
    {"LineBreak is CR LF", "'a' + LineBreak + 'b'", K::resString, "a\r\nb"},
    {"LineBreak in any case", "linebreak", K::resString, "\r\n"},
    {"nested call", "STRINGREPLACE(STRINGREPLACE('abc', 'b', 'x'), 'x', 'yy')", K::resString, "ayyc"},
    {"unknown function", "NOSUCH('a')", K::resError, nullptr},
    {"unterminated text", "'abc", K::resError, nullptr},
    {"trailing text", "'a' 'b'", K::resError, nullptr},
    {"text plus number", "'a' + 1", K::resError, nullptr},
};

TEST(ReportExpressionsTest, EvaluatesTheTableOfExpressions)
{
    for (const ExpressionCase &c : kReplaceCases) {
        // Each failure is labelled with the case's description.
        SCOPED_TRACE(c.what);
        const TQREvResult r = QREvaluate(QString::fromUtf8(c.expression));
        // On failure, this prints strResult, which holds the error text.
        EXPECT_EQ(int(r.Kind), int(c.kind)) << r.strResult.toStdString();
        // The text is checked only for string results; the other cases hold nullptr.
        if (c.text)
            EXPECT_EQ(r.strResult, QString::fromUtf8(c.text));
        // Every error result starts with "ERROR: ".
        if (c.kind == K::resError)
            EXPECT_TRUE(r.strResult.startsWith(QLatin1String("ERROR: "))) << r.strResult.toStdString();
    }
}

TEST(ReportExpressionsTest, NumbersAddAndKeepTheirKinds)
{
    // Int plus int stays an int, 42. Adding a double, 1.5 + 2, gives the double 3.5.
    const TQREvResult i = QREvaluate(QStringLiteral("2 + 40"));
    ASSERT_EQ(int(i.Kind), int(K::resInt));
    EXPECT_EQ(i.intResult, 42);
    const TQREvResult f = QREvaluate(QStringLiteral("1.5 + 2"));
    ASSERT_EQ(int(f.Kind), int(K::resDouble));
    EXPECT_DOUBLE_EQ(f.dblResult, 3.5);
    EXPECT_EQ(int(QREvaluate(QStringLiteral("TRUE")).Kind), int(K::resBool));
}

TEST(ReportExpressionsTest, LibraryHoldsTheFamilyFunctionsInOrder)
{
    const TQRFunctionLibrary &lib = QRFunctionLibrary();
    // STRINGREPLACE must come first and YAZIILE second.
    ASSERT_GE(lib.Entries().size(), 2);
    EXPECT_EQ(lib.Entries()[0].Name, QStringLiteral("STRINGREPLACE"));
    EXPECT_EQ(lib.Entries()[0].ArgumentCode, QStringLiteral("5ZVV"));
    EXPECT_EQ(lib.Entries()[0].Description,
              QStringLiteral("STRINGREPLACE(<INPUTVAL>, <OLDVAL>, <NEWVAL>)|StringReplace Function"));
    EXPECT_EQ(lib.Entries()[1].Name, QStringLiteral("YAZIILE"));
    EXPECT_EQ(lib.Entries()[1].ArgumentCode, QStringLiteral("5ZVY"));
    EXPECT_EQ(lib.Entries()[1].Vendor, QStringLiteral("VELMORAN"));
    // The lookup ignores case: "yaziile" finds the YAZIILE entry.
    EXPECT_EQ(lib.Find(QStringLiteral("yaziile")), &lib.Entries()[1]);
    // The constant expands to a quoted CR LF literal.
    EXPECT_EQ(lib.ConstantExpression(QStringLiteral("LineBreak")), QStringLiteral("'\r\n'"));
}

TEST(ReportExpressionsTest, YaziIleWithoutGeneralComponentIsAnError)
{
    // No TOyGenelCmp exists here. The test relies on earlier tests leaving none registered.
    ASSERT_EQ(GlobalOyGenel(), nullptr);
    const TQREvResult r = QREvaluate(QStringLiteral("YAZIILE(12)"));
    EXPECT_EQ(int(r.Kind), int(K::resError));
    EXPECT_EQ(r.strResult, QStringLiteral("ERROR: "));
}

TEST(ReportExpressionsTest, YaziIleSpellsThroughTheGeneralComponent)
{
    testsupport::Application();
    // Constructing the component registers it globally, and the next line checks that.
    TOyGenelCmp genel;
    ASSERT_EQ(GlobalOyGenel(), &genel);
    // Expected texts come from the component's own methods, so the cases test how YAZIILE routes
    // its arguments, not the wording.
    const QString tr = genel.SayiyiYaziyaCevir(1234.5, 2, QStringLiteral("TL"), QStringLiteral("Kr"));
    ASSERT_TRUE(tr.startsWith(QStringLiteral("Bin"))) << tr.toStdString();
    const QString usd = TOyGenelCmp::SayiyiYaziyaCevirEng(1234.5, 2, QStringLiteral("USD"), QStringLiteral("c"));
    const QString azn = TOyGenelCmp::SayiyiYaziyaCevirAzr(7, 2, QStringLiteral("AZN"), QStringLiteral("q"));

    struct Case
    {
        const char *what;
        QString expression;
        K kind;
        QString text;
    } cases[] = {
        {"thousands points and decimal comma", QStringLiteral("YAZIILE('1.234,50')"), K::resString, tr},
        {"a float as it is", QStringLiteral("YAZIILE(1234.5)"), K::resString, tr},
        {"words default when not strings", QStringLiteral("YAZIILE(1234.5, 1, 2)"), K::resString, tr},
        {"Dil differing from TR in case is English", QStringLiteral("YAZIILE('1234,5', 'USD', 'c', 'tr')"),
         K::resString, usd},
        {"AZR", QStringLiteral("YAZIILE(7, 'AZN', 'q', 'AZR')"), K::resString, azn},
        {"no arguments", QStringLiteral("YAZIILE()"), K::resError, QStringLiteral("ERROR: ")},
        {"a Boolean", QStringLiteral("YAZIILE(TRUE)"), K::resError, QStringLiteral("ERROR: ")},
        {"text that is no number", QStringLiteral("YAZIILE('12a')"), K::resError, QStringLiteral("ERROR: ")},
        {"too large for words", QStringLiteral("YAZIILE(1000000000000000.0)"), K::resError,
         QStringLiteral("ERROR: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TQREvResult r = QREvaluate(c.expression);
        EXPECT_EQ(int(r.Kind), int(c.kind));
        // Errors are checked for strResult too: they carry the bare "ERROR: " prefix.
        EXPECT_EQ(r.strResult, c.text);
    }
}

} // namespace
