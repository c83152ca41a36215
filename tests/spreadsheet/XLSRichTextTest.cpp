/*
 * Tests the rich-text helpers. These parse a run list written as "from-to(key:value;...);", turn a
 * run's block into a font in a TVirtualFontTable and back, and encode runs for shared strings and
 * comment text objects. They also shift runs and measure rich text. SSTEntry and TXOEntry build
 * the expected bytes of one run entry, a position and a font index, with the TXO entry padded by
 * four zero bytes. Fonts are interned, so the same block over the same base gives the same table
 * index.
 */
#include "BiffTestBytes.h"
#include "SheetModelTestSupport.h"
#include "XLSRichText.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace bifftest;
using namespace sheettest;

namespace {

QByteArray SSTEntry(quint16 position, quint16 font)
{
    return Word(position) + Word(font);
}

QByteArray TXOEntry(quint16 position, quint16 font)
{
    return Word(position) + Word(font) + DWord(0);
}

TEST(ParseRichFormat, RunsInTextOrder)
{
    // Spaces around the range and a trailing newline are accepted, and Block keeps the text after
    // '(' including the closing ')'. A non-numeric start or a missing dash throws
    // std::invalid_argument.
    const QList<TRichRun> runs =
        ParseRichFormat(QStringLiteral("  1-3(style:b;color:0000FF;);5 - 7 (size:12;font:Times New Roman;);\n"));
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].From, 1);
    EXPECT_EQ(runs[0].To, 3);
    EXPECT_EQ(runs[0].Block, QStringLiteral("style:b;color:0000FF;)"));
    EXPECT_EQ(runs[1].From, 5);
    EXPECT_EQ(runs[1].To, 7);
    EXPECT_EQ(runs[1].Block, QStringLiteral("size:12;font:Times New Roman;)"));
    EXPECT_TRUE(ParseRichFormat(QString()).isEmpty());
    EXPECT_THROW(ParseRichFormat(QStringLiteral("a-3(style:b;);")), std::invalid_argument);
    EXPECT_THROW(ParseRichFormat(QStringLiteral("3(style:b;);")), std::invalid_argument);
}

TEST(RichBlockToFont, ChangesTheBaseFontByItsKeys)
{
    TVirtualFontTable fonts;
    const TXLPalette palette;
    // Base font 0 here is 10-point Arial with colour index 57, and each block changes only the
    // keys it names. Values are trimmed, letter case is ignored, and a leading '(' or a '$' before
    // the colour is accepted.
    const struct
    {
        QString block;
        bool bold, italic, underline;
        TXLColorIndex color;
        quint16 height;
        QString name;
        TXLFontSSStyle script;
    } cases[] = {
        {QStringLiteral("style:b;"), true, false, false, 57, 10, QStringLiteral("Arial"), xlFontSSNone},
        {QStringLiteral("(style: IU ;)"), false, true, true, 57, 10, QStringLiteral("Arial"), xlFontSSNone},
        // colours are read 0xBBGGRR: FF0000 is blue
        {QStringLiteral("color:FF0000;"), false, false, false, 5, 10, QStringLiteral("Arial"), xlFontSSNone},
        {QStringLiteral("color:$0000ff;size:14;"), false, false, false, 3, 14, QStringLiteral("Arial"), xlFontSSNone},
        {QStringLiteral("font: Times New Roman ;script:SUPER;"), false, false, false, 57, 10,
         QStringLiteral("Times New Roman"), xlFontSSSuper},
        {QStringLiteral("script:sub;"), false, false, false, 57, 10, QStringLiteral("Arial"), xlFontSSSub},
    };
    for (const auto &c : cases) {
        const TFontData font = fonts.Items(RichBlockToFont(c.block, 0, fonts, palette));
        EXPECT_EQ(font.Bold, c.bold) << c.block.toStdString();
        EXPECT_EQ(font.Italic, c.italic) << c.block.toStdString();
        EXPECT_EQ(font.Underline, c.underline) << c.block.toStdString();
        EXPECT_EQ(font.ColorIndex, c.color) << c.block.toStdString();
        EXPECT_EQ(int(font.Height), c.height) << c.block.toStdString();
        EXPECT_EQ(font.NameText(), c.name) << c.block.toStdString();
        EXPECT_EQ(font.SSStyle, c.script) << c.block.toStdString();
    }
    const qsizetype count = fonts.Count();
    // Unknown keys leave the base font, index 0. Repeating the bold block returns index 1 again
    // without adding a font.
    EXPECT_EQ(RichBlockToFont(QStringLiteral("nothing:here;"), 0, fonts, palette), 0);
    EXPECT_EQ(RichBlockToFont(QStringLiteral("style:b;"), 0, fonts, palette), 1); // interned
    EXPECT_EQ(fonts.Count(), count);
    // A size that is not a number throws.
    EXPECT_THROW(RichBlockToFont(QStringLiteral("size:big;"), 0, fonts, palette), std::invalid_argument);
}

TEST(RichBlockToFont, ColoursFollowTheWorkbooksPalette)
{
    TVirtualFontTable fonts;
    TXLPalette palette;
    // With this colour set in the palette, the block's colour maps to the palette slot instead of
    // a default index.
    palette.SetColors(9, 0x123456); // index 10
    const TFontData font = fonts.Items(RichBlockToFont(QStringLiteral("color:123456;"), 0, fonts, palette));
    EXPECT_EQ(font.ColorIndex, 10);
    // FontToRichRun always writes colour, size and font, and adds style and script only when they
    // are set.
    EXPECT_EQ(FontToRichRun(1, 2, RichBlockToFont(QStringLiteral("color:123456;"), 0, fonts, palette), fonts,
                            palette),
              QStringLiteral("1-2(color:123456;size:10;font:Arial;);"));
}

TEST(FontToRichRun, WritesEveryField)
{
    TVirtualFontTable fonts;
    const TXLPalette palette;
    EXPECT_EQ(FontToRichRun(1, 3, 0, fonts, palette), QStringLiteral("1-3(color:000000;size:10;font:Arial;);"));
    // Edits a copy of font 0 through the buffer; SaveChangedBuffer adds it to the table and
    // returns its index.
    PFontData font = fonts.LoadFontToBuffer(0);
    font->Bold = font->Italic = font->Underline = true;
    font->ColorIndex = 3;
    font->Height = 12;
    font->SSStyle = xlFontSSSuper;
    font->SetName(QStringLiteral("Verdana"));
    const qsizetype index = fonts.SaveChangedBuffer();
    const QString run = FontToRichRun(2, 9, index, fonts, palette);
    EXPECT_EQ(run, QStringLiteral("2-9(style:biu;color:0000FF;size:12;font:Verdana;script:super;);"));
    // An index past the table gives an empty string.
    EXPECT_EQ(FontToRichRun(1, 1, 99, fonts, palette), QString());
    // A run read back gives the same font.
    EXPECT_EQ(RichBlockToFont(ParseRichFormat(run).at(0).Block, 0, fonts, palette), index);
}

TEST(RichRuns, SharedStringRuns)
{
    TVirtualFontTable fonts;
    const TXLPalette palette;
    // Positions are zero-based offsets while run text counts from 1, so run 1-3 starts at 0 and
    // returns to the base font at 3.
    EXPECT_EQ(RichFormatToSSTRuns(QStringLiteral("1-3(style:b;);"), 0, fonts, palette).toHex(),
              (SSTEntry(0, 1) + SSTEntry(3, 0)).toHex());
    EXPECT_EQ(fonts.Count(), 2);
    EXPECT_EQ(fonts.Items(1).Bold, true);

    // Table fonts above 3 are one higher in the file.
    for (int i = 0; i < 3; ++i) {
        fonts.LoadFontToBuffer(0)->Height = quint16(20 + i);
        fonts.SaveChangedBuffer();
    }
    // Height 22 lands at table index 4, which the runs write as 5. The base passed is also 4, so
    // both entries name font 5.
    ASSERT_EQ(fonts.Count(), 5);
    EXPECT_EQ(RichFormatToSSTRuns(QStringLiteral("2-4(size:22;);"), 4, fonts, palette).toHex(),
              (SSTEntry(1, 5) + SSTEntry(4, 5)).toHex());
}

TEST(RichRuns, CommentRunsHoldBackAdjacentReturns)
{
    TVirtualFontTable fonts;
    const TXLPalette palette;
    // Adjacent runs: no return to the base font between them.
    EXPECT_EQ(RichFormatToTXORuns(QStringLiteral("1-2(style:b;);3-4(style:i;);"), 0, fonts, palette).toHex(),
              (TXOEntry(0, 1) + TXOEntry(2, 2) + TXOEntry(4, 0)).toHex());
    // A gap: the base font returns after the first run.
    EXPECT_EQ(RichFormatToTXORuns(QStringLiteral("1-2(style:b;);5-6(style:i;);"), 0, fonts, palette).toHex(),
              (TXOEntry(0, 1) + TXOEntry(2, 0) + TXOEntry(4, 2) + TXOEntry(6, 0)).toHex());
    // Empty run text gives no entries, not even a return to the base font.
    EXPECT_TRUE(RichFormatToTXORuns(QString(), 0, fonts, palette).isEmpty());
}

TEST(ShiftRichFormat, MovesEveryRun)
{
    // The offset is added to both ends of every run, and the blocks are kept unchanged.
    EXPECT_EQ(ShiftRichFormat(QStringLiteral("1-3(style:b;);5-6(size:12;);"), 10),
              QStringLiteral("11-13(style:b;);15-16(size:12;);"));
    EXPECT_EQ(ShiftRichFormat(QString(), 3), QString());
}

TEST(MeasureRichText, WidensByRunsAndRotation)
{
    const ScopedMeasurer screen(96); // Arial 10: 13 pixels, 6 wide, 15 high; bold 7 wide
    TVirtualFontTable fonts;
    const TXLPalette palette;
    // Empty text measures 0.
    EXPECT_EQ(MeasureRichText(QString(), 0, QString(), 0, fonts, palette), 0);
    EXPECT_EQ(MeasureRichText(QStringLiteral("i"), 0, QString(), 0, fonts, palette), 12); // never below 12

    // 10 plain characters: W = 60, width = Round(60 * 1.035466 + 60 * 0.6 / 10) = 66.
    EXPECT_EQ(MeasureRichText(QStringLiteral("abcdefghij"), 0, QString(), 0, fonts, palette), 66);
    // Characters 3..6 bold: W = 6 * 6 + 4 * 7 = 64, width = Round(66.27 + 3.84) = 70.
    EXPECT_EQ(MeasureRichText(QStringLiteral("abcdefghij"), 0, QStringLiteral("3-6(style:b;);"), 0, fonts, palette),
              70);
    // The bold run splits measuring into three pieces, asked in order: before the run, inside it,
    // and after it.
    ASSERT_GE(screen.Asked().size(), 3);
    EXPECT_EQ(screen.Asked().at(screen.Asked().size() - 3).first, QStringLiteral("ab"));
    EXPECT_EQ(screen.Asked().at(screen.Asked().size() - 2).first, QStringLiteral("cdef"));
    EXPECT_EQ(screen.Asked().back().first, QStringLiteral("ghij"));

    // Rotated: 90 is the line height Round(15 * 1.5) = 22 (ties to even), 45 mixes both.
    EXPECT_EQ(MeasureRichText(QStringLiteral("abcdefghij"), 90, QString(), 0, fonts, palette), 22);
    EXPECT_EQ(MeasureRichText(QStringLiteral("abcdefghij"), 45, QString(), 0, fonts, palette), 62); // (66+22)*0.7071
    // 135 turns 45 degrees clockwise: as wide as 45.
    EXPECT_EQ(MeasureRichText(QStringLiteral("abcdefghij"), 135, QString(), 0, fonts, palette), 62);
}

} // namespace
