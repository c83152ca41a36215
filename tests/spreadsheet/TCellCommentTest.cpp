/*
 * Tests the list of cell comments. Items(row, column) hands out the comment for a cell; it stays
 * temporary until something non-empty is set on it, and then it joins the list. The tests cover
 * the default size under a given screen resolution, column checks, removal by Clear, how Assign
 * builds the text and its rich format with an optional author line, copying between lists, and the
 * byte key of a cell.
 */
#include "TCellComment.h"

#include "XLSError.h"
#include "XLSRichText.h"
#include "spreadsheet/SheetModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// With 96 passed to ScopedMeasurer, a new comment defaults to 128 by 75 pixels.
TEST(TCellComments, TemporaryCommentJoinsTheListWhenSet)
{
    sheettest::ScopedMeasurer screen(96);
    TCellComments comments;
    // A cell without a stored comment gets a temporary one that Count does not include.
    TCellComment &first = comments.Items(1, 2);
    EXPECT_FALSE(first.Stored());
    TCellComment &second = comments.Items(3, 4);
    EXPECT_EQ(comments.Count(), 0);
    EXPECT_EQ(second.Row(), 3);
    EXPECT_EQ(second.Column(), 4);
    EXPECT_EQ(second.WidthPx(), 128);
    EXPECT_EQ(second.HeightPx(), 75);
    // Setting text stores the comment, making it index 0 and the answer for its cell.
    second.SetText(QStringLiteral("note"));
    EXPECT_TRUE(second.Stored());
    ASSERT_EQ(comments.Count(), 1);
    EXPECT_EQ(&comments.ItemByIndex(0), &second);
    EXPECT_EQ(&comments.Items(3, 4), &second) << "a stored comment is found by its cell";
    EXPECT_EQ(comments.FindComment(1, 2), nullptr) << "the first temporary comment was never stored";
    EXPECT_THROW(comments.ItemByIndex(1), EListError);
}

TEST(TCellComments, DefaultSizeFollowsTheScreen)
{
    // With 120 passed to ScopedMeasurer, the default becomes 160 by 100 pixels.
    sheettest::ScopedMeasurer screen(120);
    TCellComments comments;
    EXPECT_EQ(comments.Items(0, 0).WidthPx(), 160);
    EXPECT_EQ(comments.Items(0, 0).HeightPx(), 100);
}

struct StoringCase
{
    const char *what;
    void (*set)(TCellComment &);
    bool stores;
};

// Any non-empty text, author or rich format, or any size, stores a comment; setting an empty
// string does not.
const StoringCase storingCases[] = {
    {"text", [](TCellComment &c) { c.SetText(QStringLiteral("t")); }, true},
    {"author", [](TCellComment &c) { c.SetAuthor(QStringLiteral("a")); }, true},
    {"rich format", [](TCellComment &c) { c.SetRichFormat(QStringLiteral("1-1(style:b;);")); }, true},
    {"width", [](TCellComment &c) { c.SetWidthPx(10); }, true},
    {"height", [](TCellComment &c) { c.SetHeightPx(10); }, true},
    {"empty text", [](TCellComment &c) { c.SetText(QString()); }, false},
    {"empty author", [](TCellComment &c) { c.SetAuthor(QString()); }, false},
    {"empty rich format", [](TCellComment &c) { c.SetRichFormat(QString()); }, false},
};

TEST(TCellComments, WhatStoresAComment)
{
    for (const StoringCase &c : storingCases) {
        // A fresh list for each case, so one case's comment cannot count for the next.
        TCellComments comments;
        c.set(comments.Items(5, 6));
        EXPECT_EQ(comments.Count(), c.stores ? 1 : 0) << c.what;
    }
}

// Columns run from 0 to 255; column 256 throws EXLSError with EXLS_BADROWCOL, while row 65535 with
// column 255 is accepted.
TEST(TCellComments, ColumnsPastTheSheetAreRefused)
{
    TCellComments comments;
    try {
        comments.Items(0, 256);
        ADD_FAILURE() << "column 256 accepted";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_BADROWCOL);
    }
    EXPECT_NO_THROW(comments.Items(65535, 255));
}

TEST(TCellComments, ClearRemovesAStoredComment)
{
    TCellComments comments;
    for (quint16 row = 0; row < 3; ++row)
        comments.Items(row, 1).SetText(QStringLiteral("row %1").arg(row));
    // Clearing the middle comment shifts the later one down to index 1, where FindComment still
    // finds it.
    comments.Items(1, 1).Clear();
    ASSERT_EQ(comments.Count(), 2);
    EXPECT_EQ(comments.ItemByIndex(0).Text(), QStringLiteral("row 0"));
    EXPECT_EQ(comments.ItemByIndex(1).Text(), QStringLiteral("row 2"));
    EXPECT_EQ(comments.FindComment(1, 1), nullptr);
    EXPECT_EQ(comments.FindComment(2, 1), &comments.ItemByIndex(1)) << "later comments are still found";
    // Clear on a temporary comment changes nothing, and the comment can still be stored
    // afterwards.
    TCellComment &temporary = comments.Items(7, 7);
    temporary.Clear();
    EXPECT_EQ(comments.Count(), 2) << "a temporary comment is left alone";
    temporary.SetText(QStringLiteral("kept"));
    EXPECT_EQ(comments.Count(), 3);
}

// With the author line, the text starts with the author, a colon and a newline. Rich runs are
// 1-based and inclusive: characters 1 to 5 hold that line in bold Tahoma 8, and character 6, the
// single-character text, is in Tahoma 8 without bold.
TEST(TCellComment, AssignWithAuthorLine)
{
    TCellComments comments;
    TCellComment &comment = comments.Items(0, 0);
    comment.Assign(QStringLiteral("x"), QStringLiteral("Ann"), QString(), true);
    EXPECT_EQ(comment.Text(), QStringLiteral("Ann:\nx"));
    EXPECT_EQ(comment.Author(), QStringLiteral("Ann"));
    const QList<TRichRun> runs = ParseRichFormat(comment.RichFormat());
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].From, 1);
    EXPECT_EQ(runs[0].To, 5);
    EXPECT_TRUE(runs[0].Block.contains(QStringLiteral("style:b;")));
    EXPECT_TRUE(runs[0].Block.contains(QStringLiteral("font:Tahoma;size:8")));
    EXPECT_TRUE(runs[1].Block.contains(QStringLiteral("font:Tahoma;size:8")));
    EXPECT_EQ(runs[1].From, 6);
    EXPECT_EQ(runs[1].To, 6);
    EXPECT_FALSE(runs[1].Block.contains(QStringLiteral("style:b")));
    EXPECT_TRUE(comment.Stored());
}

struct AssignCase
{
    const char *what;
    const char *text;
    const char *author;
    const char *richFormat;
    bool addAuthor;
    const char *expectedText;
    const char *expectedRich;
};

// When the author line is added, given runs shift by its length: "Bo:\n" is 4 characters, so 2-3
// becomes 6-7. An empty author adds no line, and empty text gives an empty format.
const AssignCase assignCases[] = {
    {"whole text in Tahoma 8", "hello", "Bo", "", false, "hello", "1-5(font:Tahoma;size:8);"},
    {"own rich format kept", "hello", "Bo", "2-3(style:i;);", false, "hello", "2-3(style:i;);"},
    {"own rich format moved after the author", "hello", "Bo", "2-3(style:i;);", true, "Bo:\nhello",
     "1-4(style:b;font:Tahoma;size:8);6-7(style:i;);"},
    {"no author, no author line", "hello", "", "", true, "hello", "1-5(font:Tahoma;size:8);"},
    {"empty text", "", "Bo", "", false, "", ""},
};

TEST(TCellComment, Assign)
{
    for (const AssignCase &c : assignCases) {
        TCellComments comments;
        TCellComment &comment = comments.Items(2, 2);
        comment.Assign(QString::fromUtf8(c.text), QString::fromUtf8(c.author), QString::fromUtf8(c.richFormat), c.addAuthor);
        EXPECT_EQ(comment.Text(), QString::fromUtf8(c.expectedText)) << c.what;
        EXPECT_EQ(comment.RichFormat(), QString::fromUtf8(c.expectedRich)) << c.what;
    }
}

// Copy gives the destination the source's text, author, rich format and size, keeps the
// destination's cell, and stores it in its own list.
TEST(TCellComment, AssignWithSizeAndCopy)
{
    TCellComments comments;
    TCellComment &source = comments.Items(1, 1);
    source.AssignWithSize(QStringLiteral("çğış"), QStringLiteral("Ömer"), QString(), 200, 90, false);
    EXPECT_EQ(source.WidthPx(), 200);
    EXPECT_EQ(source.HeightPx(), 90);
    TCellComments other;
    TCellComment &dest = other.Items(4, 4);
    TCellComments::Copy(source, dest);
    ASSERT_EQ(other.Count(), 1);
    EXPECT_EQ(dest.Text(), source.Text());
    EXPECT_EQ(dest.Author(), source.Author());
    EXPECT_EQ(dest.RichFormat(), source.RichFormat());
    EXPECT_EQ(dest.WidthPx(), 200);
    EXPECT_EQ(dest.HeightPx(), 90);
    EXPECT_EQ(dest.Row(), 4) << "the copy keeps its cell";
}

// The key is 4 bytes: the row's low byte first, then the column's, so row 0x0102 gives 02 01.
TEST(TCellComments, KeyIsRowAndColumnLittleEndian)
{
    EXPECT_EQ(TCellComments::CommentKey(0x0102, 0x00FF), QByteArray::fromHex("0201ff00"));
}

} // namespace
