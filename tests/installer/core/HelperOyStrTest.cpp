/*
 * Exercises the TStr string helper and the OyStrConvert number routines with table-driven Google
 * Test cases; each row carries a `what` text that is streamed into the failure message, so a
 * failing row names itself. Most tests build a TStr from a UTF-16 literal, move its 1-based
 * cursor, run a query, walk or transformation, and then check the value, the size and where the
 * cursor ends up. Number tests that depend on formatting run in a fixture that pins a
 * comma-decimal format locale before each test and resets it afterwards, so their expectations do
 * not depend on the machine's locale. Date tests compare day serials by reading them back through
 * TDateTimeValue into a QDateTime.
 */
#include "HelperOyStr.h"
#include "HelperOyStrConvert.h"
#include "OyVariant.h"
#include "QStringPrinting.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

// Lets table rows store plain u"..." pointers. fromUtf16 without a size reads up to the
// terminating zero, so a character 0 inside a literal would end the text; rows that need character
// 0 therefore build their expected QString directly.
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// One row of the static Split table: input text, separator, the two flags in the order Split takes
// them, and the list Split must return.
struct SplitCase
{
    const char *what;
    const char16_t *text;
    const char16_t *sep;
    bool allowEmpty;
    bool allowTrim;
    QStringList expected;
};

TEST(TStrSplit, Table)
{
    // The rows pin that trimming applies to every piece, that a trailing separator adds no empty
    // piece, that an empty separator returns the whole text, and that an empty text returns an
    // empty list even when empty pieces are allowed.
    const SplitCase cases[] = {
        {"empty pieces dropped", u"a, b,,c", u",", false, true, {"a", "b", "c"}},
        {"empty pieces kept", u"a, b,,c", u",", true, true, {"a", "b", "", "c"}},
        {"empty separator never occurs", u"abc", u"", false, false, {"abc"}},
        {"empty text gives nothing", u"", u",", true, true, {}},
        {"separator at the end adds nothing", u"a,b,", u",", false, true, {"a", "b"}},
        {"the last piece is trimmed by Split", u"a , b ", u",", false, true, {"a", "b"}},
        {"multi-character separator", u"1::2::3", u"::", false, true, {"1", "2", "3"}},
        {"dots of a version", u"26.02.01", u".", false, true, {"26", "02", "01"}},
    };
    // Streaming `what` after the assertion makes a failing row report its own name.
    for (const SplitCase &c : cases)
        EXPECT_EQ(TStr::Split(QString::fromUtf16(c.text), QString::fromUtf16(c.sep), c.allowEmpty, c.allowTrim),
                  c.expected)
            << c.what;
}

// With the same flags as the trimming Split row, ToStrings trims "a " to "a" but keeps " b " as it
// is, so only the final piece differs from Split. The earlier "old" entry is gone afterwards, so
// ToStrings replaces the list's contents rather than appending to them.
TEST(TStrSplit, ToStringsLeavesTheLastPieceUntrimmed)
{
    QStringList list{QStringLiteral("old")};
    TStr(QStringLiteral("a , b ")).ToStrings(QStringLiteral(","), list, false, true);
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral(" b ")}));
}

// A nonempty value starts with the cursor at 1 and C() on its first unit. An empty value puts the
// cursor at 0 and C() answers character 0, so position 0 means that nothing can be read there.
TEST(TStrValue, SettingTheValuePutsTheCursorOnTheFirstCharacter)
{
    TStr text(QStringLiteral("xyz"));
    EXPECT_EQ(text.Size(), 3);
    EXPECT_EQ(text.Position(), 1);
    EXPECT_EQ(text.C(), QLatin1Char('x'));
    text.SetValue(QString());
    EXPECT_EQ(text.Size(), 0);
    EXPECT_EQ(text.Position(), 0);
    EXPECT_EQ(text.C(), QChar(0));
    // UTF-16 units: a character outside the basic plane counts twice.
    EXPECT_EQ(TStr(QString::fromUtf8("a\xF0\x9F\x98\x80")).Size(), 3);
    // New returns a shared holder whose Value is the text it was given.
    EXPECT_EQ(TStr::New(QStringLiteral("ab"))->Value(), QStringLiteral("ab"));
}

// --- holder and cursor ------------------------------------------------------------------

TEST(TStrValue, TheHolderFreesTheObjectWithItsLastReference)
{
    // The weak watch shows when the object is freed. It can be assigned from an IShared, stays
    // alive after first is reset because second still holds the object, and expires once second
    // leaves the block.
    std::weak_ptr<TStr> watch;
    {
        IShared<TStr> first = TStr::New(QStringLiteral("kept"));
        watch = first;
        IShared<TStr> second = first;
        first.reset();
        ASSERT_FALSE(watch.expired());
        // Upper returns the object itself, so Value can be read straight from its result.
        EXPECT_EQ(second->Upper().Value(), QStringLiteral("KEPT"));
    }
    EXPECT_TRUE(watch.expired());
}

// Trace on "ab": the cursor starts at 1 on 'a'; Next goes to 2 and answers 'b'; Next goes to 3,
// past the end, and answers 0; Last returns to 2; Prior goes to 1 ('a'), then to 0 (character 0,
// Bof), then to -1.
TEST(TStrCursor, WalksBothWaysAndAnswersZeroOutsideTheText)
{
    TStr text(QStringLiteral("ab"));
    EXPECT_FALSE(text.Bof());
    EXPECT_FALSE(text.Eof());
    EXPECT_EQ(text.Next(), QLatin1Char('b'));
    EXPECT_EQ(text.Next(), QChar(0));
    // Size + 1 is the first position past the text, and Eof holds from there on.
    EXPECT_EQ(text.Position(), 3);
    EXPECT_TRUE(text.Eof());
    EXPECT_EQ(text.Last().C(), QLatin1Char('b'));
    EXPECT_EQ(text.Prior(), QLatin1Char('a'));
    EXPECT_EQ(text.Prior(), QChar(0));
    EXPECT_EQ(text.Position(), 0);
    EXPECT_TRUE(text.Bof());
    EXPECT_EQ(text.Prior(), QChar(0)); // no clamping, and still nothing read
    EXPECT_EQ(text.Position(), -1);
    EXPECT_EQ(text.First().C(), QLatin1Char('a'));

    // A default TStr has no units, so it is at Eof and at Bof at the same time, and Last finds
    // nothing to stand on.
    TStr empty;
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.Bof());
    EXPECT_EQ(empty.Last().C(), QChar(0));
}

// --- walks ------------------------------------------------------------------------------

struct RangeCase
{
    const char *what;
    const char16_t *text;
    int start;
    int stop;
    // Every index the callback receives, in call order.
    std::vector<int> positions;
    const char16_t *chars; // C() at each call; '#' stands for character 0
    // Where the cursor stands once EofRange returns: one step past the last index in the direction
    // of the walk.
    int positionAfter;
};

// The rows show that start and stop are clamped to 0..Size and that the walk runs downwards when
// start is above stop. For example, start 20 and stop 8 on ten units start from 10 and end with
// the cursor at 7. On an empty text both ends clamp to 0, so the callback still runs once, at
// position 0.
TEST(TStrWalk, EofRangeClampsAndNeverReadsOutsideTheText)
{
    const RangeCase cases[] = {
        {"downwards", u"abcdefghij", 5, 2, {5, 4, 3, 2}, u"edcb", 1},
        {"below 1 becomes 0", u"abcdefghij", -3, 2, {0, 1, 2}, u"#ab", 3},
        {"stop beyond the end", u"abcdefghij", 8, 20, {8, 9, 10}, u"hij", 11},
        {"start beyond the end, downwards", u"abcdefghij", 20, 8, {10, 9, 8}, u"jih", 7},
        {"down to 0", u"abc", 2, -7, {2, 1, 0}, u"ba#", -1},
        {"empty text", u"", 1, 5, {0}, u"#", 1},
    };
    for (const RangeCase &c : cases) {
        TStr text(S(c.text));
        std::vector<int> positions;
        QString chars;
        // The check inside the callback proves that EofRange moves the cursor to each index before
        // calling, so text.C() reads the unit at i.
        text.EofRange(c.start, c.stop, [&](int i) {
            positions.push_back(i);
            chars += text.C().isNull() ? QChar(u'#') : text.C();
            EXPECT_EQ(text.Position(), i);
        });
        EXPECT_EQ(positions, c.positions) << c.what;
        EXPECT_EQ(chars, S(c.chars)) << c.what;
        EXPECT_EQ(text.Position(), c.positionAfter) << c.what;
    }
}

struct PieceCase
{
    const char *what;
    const char16_t *text;
    QStringList pieces;
};

// A piece includes its closing separator, and while such a piece is handed out the cursor stands
// on that separator. A final piece without a separator is handed out as it is, an empty text
// yields no pieces, and every walk leaves the cursor at Eof.
TEST(TStrWalk, EofWithASeparatorHandsOutPiecesEndingWithIt)
{
    const PieceCase cases[] = {
        {"two pieces", u"a,b", {"a,", "b"}},
        {"separator at the end", u"a,b,", {"a,", "b,"}},
        {"separator first", u",a", {",", "a"}},
        {"separators only", u",,", {",", ","}},
        {"no separator", u"abc", {"abc"}},
        {"empty text", u"", {}},
    };
    for (const PieceCase &c : cases) {
        TStr text(S(c.text));
        QStringList pieces;
        text.Eof(u',', [&](const QString &piece) {
            pieces.append(piece);
            if (piece.endsWith(u','))
                EXPECT_EQ(text.C(), QLatin1Char(',')) << c.what;
        });
        EXPECT_EQ(pieces, c.pieces) << c.what;
        EXPECT_TRUE(text.Eof()) << c.what;

        QStringList again;
        // The static form gives the same pieces for each row and answers 1 in every row here,
        // including the empty text.
        EXPECT_EQ(TStr::Eof(S(c.text), u',', [&](const QString &piece) { again.append(piece); }), 1);
        EXPECT_EQ(again, c.pieces) << c.what;
    }
}

// Next has moved the cursor to 2, yet the walk starts at index 1. It passes the 1-based index and
// the unit, stops when the callback answers true at 'c' (index 3), and then leaves Position at 2,
// where it was before the walk.
TEST(TStrWalk, EofWithAFunctionStopsAtTheFirstTrueAndKeepsTheCursor)
{
    TStr text(QStringLiteral("abcabc"));
    text.Next();
    QString seen;
    text.Eof([&](int i, QChar c) {
        seen += QString::number(i) + c;
        return c == u'c';
    });
    EXPECT_EQ(seen, QStringLiteral("1a2b3c"));
    EXPECT_EQ(text.Position(), 2);

    int calls = 0;
    // On an empty text the callback is never called, so calls stays 0.
    TStr(QString()).Eof([&](int, QChar) { return ++calls > 0; });
    EXPECT_EQ(calls, 0);
}

struct SplitProcCase
{
    const char *what;
    const char16_t *text;
    TCharSet seps;
    bool trim;
    bool keepEmpty;
    QStringList pieces;
};

// Pieces keep their separator, and any character in the set ends a piece. With trimming, " a , b "
// gives "a ," because the leading blank goes but the blank before the comma stays. A trailing
// separator adds no empty piece; a tail that trims to nothing is dropped unless keepEmpty is set.
TEST(TStrWalk, SplitWithASetHandsOutPiecesUpToEachSeparatorAndTheEnd)
{
    const SplitProcCase cases[] = {
        {"one separator", u"a,b", {u','}, false, false, {"a,", "b"}},
        {"a set of separators", u"a;b,c", {u',', u';'}, false, false, {"a;", "b,", "c"}},
        {"the last character is also a separator", u"a,", {u','}, false, false, {"a,"}},
        {"trimmed", u" a , b ", {u','}, true, false, {"a ,", "b"}},
        {"a piece trimmed to nothing is dropped", u"a,  ", {u','}, true, false, {"a,"}},
        {"... or kept", u"a,  ", {u','}, true, true, {"a,", ""}},
        {"no separator", u"abc", {u','}, false, false, {"abc"}},
        {"empty text", u"", {u','}, false, true, {}},
    };
    for (const SplitProcCase &c : cases) {
        TStr text(S(c.text));
        QStringList pieces;
        text.Split([&](const QString &piece) { pieces.append(piece); }, c.seps, c.trim, c.keepEmpty);
        EXPECT_EQ(pieces, c.pieces) << c.what;
        EXPECT_TRUE(text.Eof()) << c.what;

        // The list overload replaces the list only when there are pieces; with no pieces the
        // earlier "old" entry survives, which is what the ternary below expects.
        QStringList result{QStringLiteral("old")};
        text.Split(result, c.seps, c.trim, c.keepEmpty);
        EXPECT_EQ(result, c.pieces.isEmpty() ? QStringList{QStringLiteral("old")} : c.pieces) << c.what;
    }
}

// --- queries ----------------------------------------------------------------------------

struct QueryCase
{
    const char *what;
    const char16_t *text;
    // Takes a const TStr, so a query cannot compile if it tries to change the object.
    std::function<QString(const TStr &)> query;
    const char16_t *expected;
};

TEST(TStrQuery, Table)
{
    // Positions are 1-based: MidStr(2, 3) takes three units from the second, MidStr(0, 2) acts
    // like MidStr(1, 2), and CopyIndex(2, 4) takes positions 2 through 4 inclusive. AfterStr(3)
    // keeps position 3 itself. A missing search text gives an empty AfterStr but the whole text
    // from BeforeStr. BetweenStr with characters is empty when no stop follows the start. ToHexStr
    // writes each UTF-16 unit in uppercase hex without padding: 'A' gives 41, '\n' gives A and
    // U+015F gives 15F.
    const QueryCase cases[] = {
        {"LeftStr", u"abcdef", [](const TStr &t) { return t.LeftStr(2); }, u"ab"},
        {"LeftStr beyond", u"abc", [](const TStr &t) { return t.LeftStr(9); }, u"abc"},
        {"LeftStr negative", u"abc", [](const TStr &t) { return t.LeftStr(-1); }, u""},
        {"RightStr", u"abcdef", [](const TStr &t) { return t.RightStr(2); }, u"ef"},
        {"RightStr negative", u"abc", [](const TStr &t) { return t.RightStr(-2); }, u""},
        {"MidStr", u"abcdef", [](const TStr &t) { return t.MidStr(2, 3); }, u"bcd"},
        {"MidStr from 0 counts from 1", u"abcdef", [](const TStr &t) { return t.MidStr(0, 2); }, u"ab"},
        {"MidStr past the end", u"abc", [](const TStr &t) { return t.MidStr(5, 2); }, u""},
        {"CopyIndex", u"abcdef", [](const TStr &t) { return t.CopyIndex(2, 4); }, u"bcd"},
        {"CopyIndex reversed", u"abcdef", [](const TStr &t) { return t.CopyIndex(4, 2); }, u""},
        {"AfterStr(N) keeps N", u"abcdef", [](const TStr &t) { return t.AfterStr(3); }, u"cdef"},
        {"AfterStr(N) past the end", u"abc", [](const TStr &t) { return t.AfterStr(4); }, u""},
        {"AfterStr(S)", u"key=value=x", [](const TStr &t) { return t.AfterStr(QStringLiteral("=")); },
         u"value=x"},
        {"AfterStr(S) missing", u"abc", [](const TStr &t) { return t.AfterStr(QStringLiteral("z")); }, u""},
        {"AfterStr(S) empty", u"abc", [](const TStr &t) { return t.AfterStr(QString()); }, u""},
        {"AfterStr(S) is case-sensitive", u"aXbxc", [](const TStr &t) { return t.AfterStr(QStringLiteral("x")); },
         u"c"},
        {"BeforeStr", u"key=value", [](const TStr &t) { return t.BeforeStr(QStringLiteral("=")); }, u"key"},
        {"BeforeStr missing", u"abc", [](const TStr &t) { return t.BeforeStr(QStringLiteral("z")); }, u"abc"},
        {"BetweenStr texts", u"x<<ab>>y",
         [](const TStr &t) { return t.BetweenStr(QStringLiteral("<<"), QStringLiteral(">>")); }, u"<ab"},
        {"BetweenStr characters", u"f(a,b)g", [](const TStr &t) { return t.BetweenStr(u'(', u')'); }, u"a,b"},
        {"BetweenStr adjacent", u"f()g", [](const TStr &t) { return t.BetweenStr(u'(', u')'); }, u""},
        {"BetweenStr stop before start only", u")a(", [](const TStr &t) { return t.BetweenStr(u'(', u')'); },
         u""},
        {"BetweenStr start last", u"ab(", [](const TStr &t) { return t.BetweenStr(u'(', u')'); }, u""},
        {"ProperStr", u"hELLO wORLD", [](const TStr &t) { return t.ProperStr(); }, u"Hello world"},
        {"ProperStr with delimiters", u"hello wORLD-x",
         [](const TStr &t) { return t.ProperStr(TCharSet{u' ', u'-'}); }, u"Hello WORLD-X"},
        {"ToHexStr", u"", [](const TStr &) { return TStr::ToHexStr(S(u"A\n\u015F")); }, u"410A15F"},
    };
    // Next moves the cursor to 2 before each query (or from 0 to 1 on an empty text), so the
    // checks below prove that a query changes neither the value nor the cursor.
    for (const QueryCase &c : cases) {
        TStr text(S(c.text));
        text.Next();
        EXPECT_EQ(c.query(text), S(c.expected)) << c.what;
        EXPECT_EQ(text.Value(), S(c.text)) << c.what << ": a query leaves the value";
        EXPECT_EQ(text.Position(), text.Size() > 0 ? 2 : 1) << c.what << ": and the cursor";
    }
}

// Matching ignores case only for A to Z. The row with "ÇAY" matches exactly, while "çay" does not,
// since Ç is outside that range. An empty entry matches nothing, and an empty list answers false.
TEST(TStrQuery, ContainsStrsLowersOnlyTheLettersAToZ)
{
    const TStr text(S(u"Hello ÇAY World"));
    EXPECT_TRUE(text.ContainsStrs({QStringLiteral("nothing"), QStringLiteral("WORLD")}));
    EXPECT_TRUE(text.ContainsStrs({S(u"ÇAY")}));
    EXPECT_FALSE(text.ContainsStrs({S(u"çay")})); // not a letter A to Z: no locale decides
    EXPECT_FALSE(text.ContainsStrs({QString(), QStringLiteral("xyz")}));
    EXPECT_FALSE(text.ContainsStrs({}));
}

// --- transformations --------------------------------------------------------------------

struct TransformCase
{
    const char *what;
    const char16_t *text;
    std::function<void(TStr &)> transform;
    const char16_t *expected;
};

// Last moves the cursor to the end first; without that, the check that a transformation puts the
// cursor back at 1 (or at 0 for an empty result) would pass trivially for texts that already start
// there. Size must also agree with the new value.
void RunTransforms(const std::vector<TransformCase> &cases)
{
    for (const TransformCase &c : cases) {
        TStr text(S(c.text));
        text.Last();
        c.transform(text);
        EXPECT_EQ(text.Value(), S(c.expected)) << c.what;
        EXPECT_EQ(text.Size(), text.Value().size()) << c.what;
        EXPECT_EQ(text.Position(), text.Size() > 0 ? 1 : 0) << c.what << ": the cursor goes to the start";
    }
}

TEST(TStrTransform, PiecesAndCase)
{
    RunTransforms({
        {"Left", u"abcdef", [](TStr &t) { t.Left(2); }, u"ab"},
        {"Right", u"abcdef", [](TStr &t) { t.Right(2); }, u"ef"},
        {"Mid", u"abcdef", [](TStr &t) { t.Mid(2, 2); }, u"bc"},
        {"After(N)", u"abcdef", [](TStr &t) { t.After(5); }, u"ef"},
        {"After(S)", u"a=b", [](TStr &t) { t.After(QStringLiteral("=")); }, u"b"},
        {"Before(S)", u"a=b", [](TStr &t) { t.Before(QStringLiteral("=")); }, u"a"},
        {"Between(C)", u"[x]", [](TStr &t) { t.Between(u'[', u']'); }, u"x"},
        {"Between(S)", u"x<<ab>>y", [](TStr &t) { t.Between(QStringLiteral("<<"), QStringLiteral(">>")); },
         u"<ab"},
        {"chained", u"  Hello World  ", [](TStr &t) { t.Trim().Upper().After(QStringLiteral(" ")); }, u"WORLD"},
        {"LowerChar", u"ABC", [](TStr &t) { t.LowerChar(2); }, u"AbC"},
        {"LowerChar of a dotted capital I", u"İZ", [](TStr &t) { t.LowerChar(1); }, u"iZ"},
        {"LowerChar outside", u"ABC", [](TStr &t) { t.LowerChar(4).LowerChar(0); }, u"ABC"},
        {"UpperChar", u"abc", [](TStr &t) { t.UpperChar(3); }, u"abC"},
        {"CaseSmart raises and never lowers", u"hello wORLD  x-y",
         [](TStr &t) { t.CaseSmart(TCharSet{u' ', u'-'}); }, u"Hello WORLD  X-Y"},
        {"CaseSmart empty", u"", [](TStr &t) { t.CaseSmart(TCharSet{u' '}); }, u""},
        {"Proper", u"hELLO wORLD", [](TStr &t) { t.Proper(); }, u"Hello world"},
        {"Proper with delimiters", u"hello world", [](TStr &t) { t.Proper(TCharSet{u' '}); }, u"Hello World"},
        {"Lower maps one unit to one", u"İSTANBUL", [](TStr &t) { t.Lower(); }, u"istanbul"},
        {"Upper keeps ß one unit", u"straße ıi", [](TStr &t) { t.Upper(); }, u"STRAßE II"},
        {"Reverse", u"abc", [](TStr &t) { t.Reverse(); }, u"cba"},
        {"Reverse keeps a surrogate pair", u"a\U0001F600b", [](TStr &t) { t.Reverse(); }, u"b\U0001F600a"},
    });
}

TEST(TStrTransform, PaddingQuotesAndAffixes)
{
    // StrCenter on "ab" to width 5 needs 3 fill units: 1 goes in front and 2 go behind. Quote adds
    // only the missing quote and leaves an empty text empty, whereas DoubleQuote always wraps,
    // even an already quoted text. TrimQuotes removes only a matching pair around at least the two
    // quotes themselves, so a lone quote stays. RepeatLength repeats the text and then cuts it to
    // exactly N units.
    RunTransforms({
        {"PadLeft", u"7", [](TStr &t) { t.PadLeft(3, u'0'); }, u"007"},
        {"PadLeft long enough", u"1234", [](TStr &t) { t.PadLeft(3, u'0'); }, u"1234"},
        {"PadRight", u"ab", [](TStr &t) { t.PadRight(4, u'.'); }, u"ab.."},
        {"StrCenter odd rest goes behind", u"ab", [](TStr &t) { t.StrCenter(5, u'*'); }, u"*ab**"},
        {"StrCenter long enough", u"abc", [](TStr &t) { t.StrCenter(2, u'*'); }, u"abc"},
        {"Quote", u"abc", [](TStr &t) { t.Quote(u'"'); }, u"\"abc\""},
        {"Quote half-quoted", u"\"abc", [](TStr &t) { t.Quote(u'"'); }, u"\"abc\""},
        {"Quote empty stays empty", u"", [](TStr &t) { t.Quote(u'"'); }, u""},
        {"DoubleQuote empty", u"", [](TStr &t) { t.DoubleQuote(); }, u"\"\""},
        {"DoubleQuote quotes again", u"\"a\"", [](TStr &t) { t.DoubleQuote(); }, u"\"\"a\"\""},
        {"SingleQuote", u"a", [](TStr &t) { t.SingleQuote(); }, u"'a'"},
        {"TrimQuotes double", u"\"a\"", [](TStr &t) { t.TrimQuotes(); }, u"a"},
        {"TrimQuotes single", u"''", [](TStr &t) { t.TrimQuotes(); }, u""},
        {"TrimQuotes mixed", u"'a\"", [](TStr &t) { t.TrimQuotes(); }, u"'a\""},
        {"TrimQuotes lone quote", u"\"", [](TStr &t) { t.TrimQuotes(); }, u"\""},
        {"PrefixAdd", u"path", [](TStr &t) { t.PrefixAdd(QStringLiteral("/")); }, u"/path"},
        {"PrefixAdd present", u"/path", [](TStr &t) { t.PrefixAdd(QStringLiteral("/")); }, u"/path"},
        {"SuffixAdd", u"dir", [](TStr &t) { t.SuffixAdd(QStringLiteral("/")); }, u"dir/"},
        {"SuffixAdd present", u"dir/", [](TStr &t) { t.SuffixAdd(QStringLiteral("/")); }, u"dir/"},
        {"PrefixRemove", u"abc", [](TStr &t) { t.PrefixRemove(QStringLiteral("ab")); }, u"c"},
        {"PrefixRemove is case-sensitive", u"abc", [](TStr &t) { t.PrefixRemove(QStringLiteral("AB")); }, u"abc"},
        {"SuffixRemove", u"file.txt", [](TStr &t) { t.SuffixRemove(QStringLiteral(".txt")); }, u"file"},
        {"StrRepeat", u"ab", [](TStr &t) { t.StrRepeat(3); }, u"ababab"},
        {"StrRepeat 0", u"ab", [](TStr &t) { t.StrRepeat(0); }, u""},
        {"RepeatLength", u"abc", [](TStr &t) { t.RepeatLength(7); }, u"abcabca"},
        {"RepeatLength shorter", u"abc", [](TStr &t) { t.RepeatLength(2); }, u"ab"},
        {"RepeatLength of nothing", u"", [](TStr &t) { t.RepeatLength(5); }, u""},
        {"ToHex", u"AB", [](TStr &t) { t.ToHex(); }, u"4142"},
    });
}

TEST(TStrTransform, RemovingAndTrimming)
{
    // Remove ignores case, and a list is applied in turn to the result. For "aabb" with {"ab",
    // "ab"}, the first entry takes out the middle "ab" and leaves "ab", which the second entry
    // then removes. Trim drops units 9 to 13 and the blank but keeps U+00A0. RemoveNumbers and
    // RemoveNonNumbers also count a digit from another script as a number.
    RunTransforms({
        {"Remove ignores case", u"abBa", [](TStr &t) { t.Remove(QStringLiteral("B")); }, u"aa"},
        {"Remove of nothing does nothing", u"abc", [](TStr &t) { t.Remove(QString()); }, u"abc"},
        {"Remove from nothing", u"", [](TStr &t) { t.Remove(QString()); }, u""},
        {"Remove longer than the text", u"ab", [](TStr &t) { t.Remove(QStringLiteral("abc")); }, u"ab"},
        {"Remove a list in turn", u"abcAB", [](TStr &t) { t.Remove(QStringList{"a", "b"}); }, u"c"},
        {"Remove a list with an empty entry", u"abc", [](TStr &t) { t.Remove(QStringList{"", "b"}); }, u"ac"},
        {"Remove a list, each on the result", u"aabb", [](TStr &t) { t.Remove(QStringList{"ab", "ab"}); }, u""},
        {"RemoveChars", u"a-b_c", [](TStr &t) { t.RemoveChars(TCharSet{u'-', u'_'}); }, u"abc"},
        {"KeepChars", u"a-b_c", [](TStr &t) { t.KeepChars(TCharSet{u'-', u'_'}); }, u"-_"},
        {"RemoveLeadingChars", u"00120", [](TStr &t) { t.RemoveLeadingChars(TCharSet{u'0'}); }, u"120"},
        {"RemoveEndChars", u"1.500", [](TStr &t) { t.RemoveEndChars(TCharSet{u'0', u'.'}); }, u"1.5"},
        {"TrimCharsLeft all", u"xxx", [](TStr &t) { t.TrimCharsLeft(TCharSet{u'x'}); }, u""},
        {"TrimCharsRight", u"a;;", [](TStr &t) { t.TrimCharsRight(TCharSet{u';'}); }, u"a"},
        {"TrimCharLeft", u"//a/", [](TStr &t) { t.TrimCharLeft(u'/'); }, u"a/"},
        {"TrimCharRight", u"/a//", [](TStr &t) { t.TrimCharRight(u'/'); }, u"/a"},
        {"RemoveLeft", u"abcdef", [](TStr &t) { t.RemoveLeft(2); }, u"cdef"},
        {"RemoveLeft beyond", u"abc", [](TStr &t) { t.RemoveLeft(9); }, u""},
        {"RemoveLeft negative", u"abc", [](TStr &t) { t.RemoveLeft(-1); }, u"abc"},
        {"RemoveRight", u"abcdef", [](TStr &t) { t.RemoveRight(2); }, u"abcd"},
        {"RemoveRight beyond", u"abc", [](TStr &t) { t.RemoveRight(9); }, u""},
        {"Trim white space 9 to 13 and blank", u"\t\n\v\f\r a b \r\n", [](TStr &t) { t.Trim(); }, u"a b"},
        {"Trim keeps a no-break space", u"\u00A0a ", [](TStr &t) { t.Trim(); }, u"\u00A0a"},
        {"TrimLeft", u"  a  ", [](TStr &t) { t.TrimLeft(); }, u"a  "},
        {"TrimRight", u"  a  ", [](TStr &t) { t.TrimRight(); }, u"  a"},
        {"RemoveNumbers", u"a1b2٣c", [](TStr &t) { t.RemoveNumbers(); }, u"abc"},
        {"RemoveNonNumbers", u"a1b2٣c-", [](TStr &t) { t.RemoveNonNumbers(); }, u"12٣"},
    });
}

TEST(TStrTransform, ReplacingCharacters)
{
    // In the rows, ',' pairs with the first list entry and ';' with the second. An entry that is
    // just character 0 deletes its character, and a character with no entry is left unchanged.
    RunTransforms({
        {"Replace a set by a text", u"a,b;c", [](TStr &t) { t.Replace(TCharSet{u',', u';'}, QStringLiteral("--")); },
         u"a--b--c"},
        {"Replace a set by its list", u"a,b;c",
         [](TStr &t) { t.Replace(TCharSet{u',', u';'}, QStringList{"<comma>", "<semi>"}); }, u"a<comma>b<semi>c"},
        {"an entry of character 0 removes", u"a,b;c",
         [](TStr &t) { t.Replace(TCharSet{u',', u';'}, QStringList{QString(QChar(0)), "|"}); }, u"ab|c"},
        {"a character without an entry stays", u"a,b;c",
         [](TStr &t) { t.Replace(TCharSet{u',', u';'}, QStringList{"|"}); }, u"a|b;c"},
        {"ReplaceChar", u"a.b.c", [](TStr &t) { t.ReplaceChar(u'.', u'/'); }, u"a/b/c"},
        {"ReplaceChars", u"a.b,c", [](TStr &t) { t.ReplaceChars(TCharSet{u'.', u','}, u'_'); }, u"a_b_c"},
        {"ReplaceButChars", u"a.b,c", [](TStr &t) { t.ReplaceButChars(TCharSet{u'.', u','}, u'_'); }, u"_._,_"},
    });
}

struct ReplaceCase
{
    const char *what;
    const char16_t *text;
    const char16_t *search;
    const char16_t *replace;
    TReplaceFlags flags;
    const char16_t *expected;
};

// After a match, scanning resumes behind it: "aaa" with "aa" gives "ba", and the "aa" that the
// replacement put in is not searched again. Without ReplaceAll only the first match changes. With
// IgnoreCase, both ı and i match I. On an empty text an empty search inserts the replacement once;
// on a nonempty text it throws instead, as the next test shows.
TEST(TStrReplace, ReplacesWithoutOverlapAndNeverReadsPastTheEnd)
{
    const TReplaceFlags all = TReplaceFlag::ReplaceAll;
    const TReplaceFlags allNoCase = TReplaceFlag::ReplaceAll | TReplaceFlag::IgnoreCase;
    const ReplaceCase cases[] = {
        {"all, case-sensitive", u"aXbxc", u"x", u"-", all, u"aXb-c"},
        {"all, ignoring case", u"aXbxc", u"x", u"-", allNoCase, u"a-b-c"},
        {"the first only", u"xxx", u"x", u"-", {}, u"-xx"},
        {"the first only, ignoring case", u"aXx", u"x", u"-", TReplaceFlag::IgnoreCase, u"a-x"},
        {"no overlap", u"aaa", u"aa", u"b", all, u"ba"},
        {"match at the very end", u"abcab", u"ab", u"-", all, u"-c-"},
        {"partial match at the end", u"abcab", u"abc", u"-", all, u"-ab"},
        {"search longer than the text", u"ab", u"abc", u"-", allNoCase, u"ab"},
        {"ignoring case at the end", u"xyZ", u"z", u"-", allNoCase, u"xy-"},
        {"replacement holds the search", u"ab", u"a", u"aa", all, u"aab"},
        {"empty text, search given", u"", u"x", u"y", all, u""},
        {"empty text, empty search", u"", u"", u"y", all, u"y"},
        {"dotless i raised", u"ıi", u"I", u"-", allNoCase, u"--"},
    };
    for (const ReplaceCase &c : cases) {
        TStr text(S(c.text));
        text.Replace(S(c.search), S(c.replace), c.flags);
        EXPECT_EQ(text.Value(), S(c.expected)) << c.what;
    }
}

// The error is std::invalid_argument with this exact message, and the value must still be
// unchanged after the throw.
TEST(TStrReplace, AnEmptySearchOnATextIsAnError)
{
    TStr text(QStringLiteral("abc"));
    try {
        text.Replace(QString(), QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Search string cannot be blank");
    }
    EXPECT_EQ(text.Value(), QStringLiteral("abc"));
}

struct EscapeCase
{
    const char *what;
    const char16_t *text;
    QString expected;
};

// Octal escapes read at most three octal digits and hex escapes at most two. "\\18" therefore
// gives character 1 followed by "8", and "\\x414" gives "A4". An escape that is unknown or
// incomplete, including a backslash at the very end, is kept literally with its backslash.
TEST(TStrTransform, EscapedToStringDecodesCEscapes)
{
    const EscapeCase cases[] = {
        {"quotes, question mark, backslash", u"\\\"\\'\\?\\\\", S(u"\"'?\\")},
        {"control characters", u"\\a\\b\\f\\n\\r\\t\\v", S(u"\a\b\f\n\r\t\v")},
        {"octal", u"\\101z", S(u"Az")},
        {"octal stops after three digits", u"\\1012", S(u"A2")},
        {"octal zero", u"a\\0b", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"octal stops at a non-octal digit", u"\\18", QString(QChar(1)) + QStringLiteral("8")},
        {"8 is no octal digit", u"\\8", S(u"\\8")},
        {"hex", u"\\x41", S(u"A")},
        {"hex lower case", u"\\x4a", S(u"J")},
        {"hex one digit", u"\\x4", QString(QChar(4))},
        {"hex stops after two digits", u"\\x414", S(u"A4")},
        {"\\x without a digit stays", u"\\xg", S(u"\\xg")},
        {"\\x at the end stays", u"a\\x", S(u"a\\x")},
        {"unknown escape stays", u"\\q", S(u"\\q")},
        {"backslash at the end stays", u"abc\\", S(u"abc\\")},
        {"no escape", u"plain", S(u"plain")},
    };
    for (const EscapeCase &c : cases) {
        TStr text(S(c.text));
        EXPECT_EQ(text.EscapedToString().Value(), c.expected) << c.what;
    }
}

// --- joining and coding -----------------------------------------------------------------

struct JoinCase
{
    const char *what;
    QStringList values;
    int first;
    int last;
    const char16_t *expected;
};

TEST(TStrJoin, JoinsTheRangeAndNeverReadsOutsideTheList)
{
    // In the rows, first and last are 0-based, and a last of -1 joins through the last entry.
    const QStringList abcd{"a", "b", "c", "d"};
    // Both ends are clamped to the list, and a reversed or out-of-range span joins nothing. Empty
    // entries before the first text add no separator, but later ones do: {"", "a", "", "b"} gives
    // "a,,b".
    const JoinCase cases[] = {
        {"leading empty entries add nothing, later ones get the separator", {"", "a", "", "b"}, 0, -1, u"a,,b"},
        {"a range", abcd, 1, 2, u"b,c"},
        {"last beyond the list", abcd, 1, 99, u"b,c,d"},
        {"first below 0", abcd, -5, 1, u"a,b"},
        {"first beyond the list", abcd, 10, -1, u""},
        {"last before first", abcd, 2, 1, u""},
        {"the last entry alone", abcd, 3, -1, u"d"},
        {"empty list", {}, 0, -1, u""},
    };
    for (const JoinCase &c : cases)
        EXPECT_EQ(TStr::Join(c.values, QStringLiteral(","), c.first, c.last), S(c.expected)) << c.what;
}

TEST(TStrCoding, LineBreaksAndLanguageKeys)
{
    // "\r\n", a lone "\r" and a lone "\n" each become one separator, so a trailing "\n\r" becomes
    // two. '&' is removed.
    EXPECT_EQ(TStr::OyEncodeLineBreak(S(u"a\r\nb\rc\nd&e\n\r"), QStringLiteral("|")), S(u"a|b|c|de||"));
    // Decoding turns every separator back into "\r\n", and an empty separator leaves the text
    // unchanged.
    EXPECT_EQ(TStr::OyDecodeLineBreak(S(u"a|b||"), QStringLiteral("|")), S(u"a\r\nb\r\n\r\n"));
    EXPECT_EQ(TStr::OyDecodeLineBreak(S(u"ab"), QString()), S(u"ab"));
    // An apostrophe becomes "^T", "\r\n" becomes "^M", and '&' is removed, which leaves its two
    // neighbouring blanks. The round trip below therefore holds only for text without '&'.
    EXPECT_EQ(TStr::OyLangStrEncode(S(u"it's\r\nok & done")), S(u"it^Ts^Mok  done"));
    EXPECT_EQ(TStr::OyLangStrDecode(S(u"it^Ts^Mok")), S(u"it's\r\nok"));
    const QString text = S(u"line 'one'\r\nline two");
    EXPECT_EQ(TStr::OyLangStrDecode(TStr::OyLangStrEncode(text)), text);
}

TEST(TStrJson, WritesTheFieldsInOrder)
{
    TStr text(QStringLiteral("ab"));
    text.Next();
    // The object is written in the key order Value, Size, Char, Position, Error, with the cursor's
    // unit as Char.
    EXPECT_EQ(text.ToJson().dump(), R"({"Value":"ab","Size":2,"Char":"b","Position":2,"Error":""})");
}

// --- numbers ----------------------------------------------------------------------------

// Number conversions under a comma-decimal locale unless a test pins another.
class TStrNumber : public ::testing::Test
{
protected:
    // The comma-decimal locale makes written numbers use ','. TearDown puts the default back so
    // that later tests are not affected.
    void SetUp() override { TStr::SetFormatLocale(QLocale(QLocale::Turkish, QLocale::Turkey)); }
    void TearDown() override { TStr::ResetFormatLocale(); }
};

struct FloatTextCase
{
    double value;
    const char16_t *expected;
};

TEST(TStrConvert, FloatToTextWritesFifteenDigitsInGeneralForm)
{
    // At most 15 significant digits are written. This is why 0.1 + 0.2 comes out as "0,3" and 2/3
    // ends in ...667. A fifteen-digit integer stays fixed while 1e15 switches to "1E15"; 0.00001
    // stays fixed while 1.5e-7 uses the exponent form.
    const FloatTextCase cases[] = {
        {0, u"0"},
        {1234.5, u"1234,5"},
        {-2.5, u"-2,5"},
        {100, u"100"},
        {0.1 + 0.2, u"0,3"},
        {123456789012345.0, u"123456789012345"},
        {1e15, u"1E15"},
        {1.5e20, u"1,5E20"},
        {0.00001, u"0,00001"},
        {0.000015, u"0,000015"},
        {1.5e-7, u"1,5E-7"},
        {2.0 / 3.0, u"0,666666666666667"},
    };
    for (const FloatTextCase &c : cases)
        EXPECT_EQ(OyStrConvert::FloatToText(c.value, u','), S(c.expected)) << c.value;
}

struct TextFloatCase
{
    const char16_t *text;
    std::optional<double> expected;
};

TEST(TStrConvert, TextToFloatAcceptsOnlyALocaleNumber)
{
    // Surrounding blanks, a sign, a missing integer or fraction part, an exponent and digits from
    // another script are all accepted. Grouping marks, a point when the decimal mark is ',', a
    // bare mark or sign, an incomplete exponent, a value out of double range and trailing text all
    // give nullopt.
    const TextFloatCase cases[] = {
        {u"12,5", 12.5},
        {u" +3 ", 3.0},
        {u"-0,25", -0.25},
        {u",5", 0.5},
        {u"5,", 5.0},
        {u"1e-2", 0.01},
        {u"1,5E3", 1500.0},
        {u"٣,٥", 3.5},
        {u"1.234,5", std::nullopt},
        {u"12.5", std::nullopt},
        {u"", std::nullopt},
        {u",", std::nullopt},
        {u"-", std::nullopt},
        {u"1e", std::nullopt},
        {u"1e400", std::nullopt},
        {u"12 TL", std::nullopt},
    };
    for (const TextFloatCase &c : cases)
        EXPECT_EQ(OyStrConvert::TextToFloat(S(c.text), u','), c.expected) << S(c.text).toStdString();
}

struct FixCase
{
    const char *what;
    const char16_t *text;
    QChar decimal;
    bool fix;
    double defaultValue;
    const char16_t *expected;
};

TEST_F(TStrNumber, FixNumberRewritesTheTextAsALocaleNumber)
{
    // Without fix, a point is dropped as a thousands mark. With fix, every mark counts as a
    // decimal mark and the rightmost wins, so "1.000.000" reads as 1000,000 and is written "1000".
    // A minus counts only in front of the number (a blank in between is allowed), not behind it or
    // in front of a letter. No number, or zero, gives the default, and the result is written in
    // the fixture's comma form.
    const FixCase cases[] = {
        {"thousands and currency", u"1.234,50 TL", u',', true, 0, u"1234,5"},
        {"without fix the point is dropped", u"1.234,50 TL", u',', false, 0, u"1234,5"},
        {"fix makes every mark decimal, the rightmost counts", u"1.000.000", u',', true, 0, u"1000"},
        {"with fix a point decimal reads", u"12.5", u',', true, 0, u"12,5"},
        {"point as decimal", u"12.5", u'.', false, 0, u"12,5"},
        {"minus before the number", u"- 12", u',', false, 0, u"-12"},
        {"minus after the number", u"12-", u',', false, 0, u"12"},
        {"minus before a letter", u"-a5", u',', false, 0, u"5"},
        {"no number gives the default", u"abc", u',', true, 5, u"5"},
        {"zero gives the default", u"0,0", u',', false, 3.5, u"3,5"},
        {"leading separator", u",5", u',', false, 0, u"0,5"},
        {"other scripts' digits", u"٣,٥", u',', false, 0, u"3,5"},
    };
    for (const FixCase &c : cases) {
        TStr text(S(c.text));
        EXPECT_EQ(text.FixNumber(c.decimal, c.fix, c.defaultValue).Value(), S(c.expected)) << c.what;
    }
    // Per the message, this two-argument form does not fix, so the point is dropped and "12.5"
    // becomes "125".
    TStr shortForm(QStringLiteral("12.5"));
    EXPECT_EQ(shortForm.FixNumber(u',', 0).Value(), QStringLiteral("125")) << "the short form does not fix";
}

struct ToFloatCase
{
    const char *what;
    const char16_t *text;
    double defaultValue;
    QChar decimal;
    bool fix;
    double expected;
    const char16_t *valueAfter;
};

TEST_F(TStrNumber, ToFloatReadsTheLocaleFormThenFixesTheText)
{
    // A text that reads in the locale form leaves the value untouched, blanks included. Otherwise
    // FixNumber rewrites the value and that result is read: "1.234,50 TL" becomes "1234,5", and
    // "12.5" becomes 125 without fix or 12.5 with fix or with '.' given as the decimal.
    const ToFloatCase cases[] = {
        {"locale number", u"12,5", 0, QChar(0), false, 12.5, u"12,5"},
        {"blanks and sign", u" -3,25 ", 0, QChar(0), false, -3.25, u" -3,25 "},
        {"exponent", u"1,5e3", 0, QChar(0), false, 1500, u"1,5e3"},
        {"thousands need fixing", u"1.234,50 TL", 0, QChar(0), false, 1234.5, u"1234,5"},
        {"point decimal without fix", u"12.5", 0, QChar(0), false, 125, u"125"},
        {"point decimal with fix", u"12.5", 0, QChar(0), true, 12.5, u"12,5"},
        {"point decimal given", u"12.5", 0, u'.', false, 12.5, u"12,5"},
        {"no number", u"abc", 7, QChar(0), false, 7, u"7"},
        {"minus one goes through the fix", u"-1", 0, QChar(0), false, -1, u"-1"},
    };
    for (const ToFloatCase &c : cases) {
        TStr text(S(c.text));
        EXPECT_DOUBLE_EQ(text.ToFloat(c.defaultValue, c.decimal, c.fix), c.expected) << c.what;
        EXPECT_EQ(text.Value(), S(c.valueAfter)) << c.what;
    }
}

TEST_F(TStrNumber, ToFloatUnderAPointLocale)
{
    // Overrides the fixture's locale; TearDown still resets it afterwards.
    TStr::SetFormatLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    TStr grouped(QStringLiteral("1,234.5"));
    EXPECT_DOUBLE_EQ(grouped.ToFloat(), 1234.5);
    EXPECT_EQ(grouped.Value(), QStringLiteral("1234.5"));
    EXPECT_EQ(TStr(QStringLiteral("1.234,50")).FixNumber(u'.', true, 0).Value(), QStringLiteral("1234.5"));
    // RemoveNonNumbersMath keeps digits, signs and the locale's decimal mark. Under a point locale
    // the comma goes and the point stays, the reverse of the comma-locale check at the end of the
    // next test.
    EXPECT_EQ(TStr(QStringLiteral("a-1,5+2.3")).RemoveNonNumbersMath().Value(), QStringLiteral("-15+2.3"));
}

TEST_F(TStrNumber, IntegersTruncateTowardZeroAndFallBackToTheDefault)
{
    // The fractional part is cut toward zero, so "-12,9" gives -12, not -13. "1e30" is out of int
    // range and falls back to the default.
    EXPECT_EQ(TStr(QStringLiteral("12,9")).ToInt(), 12);
    EXPECT_EQ(TStr(QStringLiteral("-12,9")).ToInt(), -12);
    EXPECT_EQ(TStr(QStringLiteral("1e30")).ToInt(4), 4);
    EXPECT_EQ(TStr(QStringLiteral("x")).ToInt(4), 4);

    TStr mixed(QStringLiteral("-12a3"));
    // ToIntMax rewrites the value to its digits; the minus before a letter is dropped, as in
    // FixNumber, so "-12a3" becomes 123.
    EXPECT_EQ(mixed.ToIntMax(7), 123);
    EXPECT_EQ(mixed.Value(), QStringLiteral("123"));
    EXPECT_EQ(TStr(QString()).ToIntMax(7), 7);
    // The largest qint64 is read exactly, while one more or anything longer overflows and gives
    // the default 7.
    EXPECT_EQ(TStr(QStringLiteral("9223372036854775807")).ToIntMax(7), std::numeric_limits<qint64>::max());
    EXPECT_EQ(TStr(QStringLiteral("9223372036854775808")).ToIntMax(7), 7);
    EXPECT_EQ(TStr(QStringLiteral("99999999999999999999")).ToIntMax(7), 7);

    EXPECT_EQ(TStr(QStringLiteral("a-1,5+2.3")).RemoveNonNumbersMath().Value(), QStringLiteral("-1,5+23"));
}

// --- dates ------------------------------------------------------------------------------

struct DateCase
{
    const char *what;
    const char16_t *text;
    QDate date; // null: the serial has no date part
    QTime time; // null: no time of day
    bool zero = false; // the answer is 0
};

TEST(TStrDate, ToDateTimeReadsDatesAndTimesAsDaySerials)
{
    // A date with a month above 12 in the second field swaps day and month. A time alone leaves
    // the date part at zero. 12 PM stays 12 and 12 AM becomes 0. Year 0 keeps only the time, while
    // hours and minutes without seconds keep only the date. Anything unreadable gives 0.
    const DateCase cases[] = {
        {"ISO date", u"2023-01-15", QDate(2023, 1, 15), QTime()},
        {"day first with time", u"15.01.2023 10:20:30", QDate(2023, 1, 15), QTime(10, 20, 30)},
        {"month above 12 swaps", u"01/15/2023", QDate(2023, 1, 15), QTime()},
        {"time with milliseconds", u"10:20:30.123", QDate(), QTime(10, 20, 30, 123)},
        {"PM", u"10:20:30 PM", QDate(), QTime(22, 20, 30)},
        {"12 PM stays", u"12:05:00 PM", QDate(), QTime(12, 5)},
        {"12 AM is midnight", u"12:05:00 AM", QDate(), QTime(0, 5)},
        {"time before date", u"10:20:30 15.01.2023", QDate(2023, 1, 15), QTime(10, 20, 30)},
        {"ISO with T", u"2023-01-15T10:20:30", QDate(2023, 1, 15), QTime(10, 20, 30)},
        {"blanks around", u"  2023-01-15 \t", QDate(2023, 1, 15), QTime()},
        {"other scripts' digits", u"٢٠٢٣-٠١-١٥", QDate(2023, 1, 15), QTime()},
        {"before 1899-12-30", u"1899-12-29 06:00:00", QDate(1899, 12, 29), QTime(6, 0)},
        {"year 0 is no date", u"0000-01-01 10:00:00", QDate(), QTime(10, 0)},
        {"hours and minutes only", u"15.01.2023 10:20", QDate(2023, 1, 15), QTime()},
        {"not a date", u"abc", QDate(), QTime(), true},
        {"empty", u"", QDate(), QTime(), true},
        {"no four-digit year", u"15.01.23", QDate(), QTime(), true},
        {"impossible day", u"31.02.2023", QDate(), QTime(), true},
        {"impossible hour", u"15.01.2023 25:00:00", QDate(), QTime(), true},
    };
    for (const DateCase &c : cases) {
        TStr text(S(c.text));
        const double serial = text.ToDateTime();
        // The stored value is trimmed in every row, including those that fail to read.
        EXPECT_EQ(text.Value(), TStr::TrimWhiteSpace(S(c.text))) << c.what << ": the value is trimmed";
        if (c.zero) {
            EXPECT_EQ(serial, 0.0) << c.what;
            continue;
        }
        // Read back through the variant's date-time: the serial follows its convention.
        const QDateTime expected(c.date.isValid() ? c.date : QDate(1899, 12, 30),
                                 c.time.isValid() ? c.time : QTime(0, 0), Qt::LocalTime);
        EXPECT_EQ(TDateTimeValue{serial}.ToDateTime(), expected) << c.what << " " << serial;
        // The serial is whole exactly when there is no time of day or the time is midnight.
        EXPECT_EQ(serial == std::trunc(serial), !c.time.isValid() || c.time == QTime(0, 0)) << c.what;
    }
}

TEST(TStrDate, KnownSerialsAndTheirParts)
{
    // 2023-01-15 is 44941 days after 1899-12-30. 1899-12-29 06:00 gives -1.25 rather than -0.75:
    // the quarter day counts away from zero on negative days.
    EXPECT_EQ(TStr(QStringLiteral("2023-01-15")).ToDateTime(), 44941.0);
    EXPECT_EQ(TStr(QStringLiteral("1899-12-29 06:00:00")).ToDateTime(), -1.25);
    TStr noon(QStringLiteral("15.01.2023 12:00:00"));
    // ToDate and ToTime split the noon serial into its whole day and its day fraction, 0.5.
    EXPECT_EQ(noon.ToDate(), 44941.0);
    EXPECT_EQ(noon.ToTime(), 0.5);
    EXPECT_EQ(TStr(QStringLiteral("18:00:00")).ToDateTime(), 0.75);
}

TEST(TStrDate, ATimeSkippedByAClockChangeKeepsItsSerial)
{
    // 02:30 does not exist in Berlin on 2023-03-26; the serial names the wall-clock time
    // all the same and must not depend on the machine's zone.
    const QByteArray oldZone = qgetenv("TZ");
    // TZ is restored straight after the call, or unset if it was not set before, so the zone
    // change does not reach other tests.
    qputenv("TZ", "Europe/Berlin");
    const double serial = TStr(QStringLiteral("26.03.2023 02:30:00")).ToDateTime();
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    // 45011 is 44941 plus the 70 days from January 15 to March 26, and 2.5 / 24 is the fraction of
    // the day for 02:30.
    EXPECT_DOUBLE_EQ(serial, 45011.0 + 2.5 / 24.0);
}

TEST(TStrDate, ToDateTimeStrFormatsWithoutChangingTheValue)
{
    const TStr text(QStringLiteral(" 15.01.2023 10:20:30 "));
    // The text is formatted with the given Qt format string, and since the object is const its
    // value, blanks included, stays as it was.
    EXPECT_EQ(text.ToDateTimeStr(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2023-01-15 10:20:30"));
    EXPECT_EQ(text.Value(), QStringLiteral(" 15.01.2023 10:20:30 "));
    // Unreadable text gives serial 0, which formats as 1899-12-30.
    EXPECT_EQ(TStr(QStringLiteral("abc")).ToDateTimeStr(QStringLiteral("yyyy-MM-dd")), QStringLiteral("1899-12-30"));
}

} // namespace
