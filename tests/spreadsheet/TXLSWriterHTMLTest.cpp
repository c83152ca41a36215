/*
 * Tests the writer that turns a sheet into an HTML page. A golden sheet must give the stored page
 * byte for byte through both the stream path and the file path. Smaller tests pin class sharing
 * among cells that look alike, a sheet with no cells, a reversed rectangle and the character set
 * of the locale. Tables of cases then fix the text escaping, the CSS for borders and the style
 * text of single cells. The locale is pinned wherever page text is compared, since the output
 * charset follows it.
 */
#include "TXLSWriterHTML.h"

#include "SheetModelTestSupport.h"
#include "TWorkbook.h"
#include "TextWriterTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using textwritertest::GoldenText;
using textwritertest::ScopedLocale;

namespace {

// The sheet of the golden page: a merged title with "&", a tag-like text, a number
// aligned right, blanks on a fill, a quoted text with a bottom border, a link with
// "&" in it, a thick top border and a missing cell; sizes set in pixels.
void FillGoldenSheet(TSheet &sheet)
{
    sheet.Columns().Items(0).SetWidthPx(64);
    sheet.Columns().Items(1).SetWidthPx(80);
    sheet.Columns().Items(2).SetWidthPx(40);
    sheet.Rows().Items(0).SetHeightPx(17);
    sheet.Rows().Items(1).SetHeightPx(20);
    sheet.Rows().Items(2).SetHeightPx(17);

    TCells &cells = sheet.Cells();
    cells.Items(0, 0).SetValue(QStringLiteral("Ürün & Fiyat"));
    cells.Items(0, 0).SetFontBold(true);
    // A1:B1 is row 0, columns 0 and 1, in the zero-based Items(row, column) indexing used here.
    sheet.Ranges().AddFromA1Ref(QStringLiteral("A1:B1")).MergeCells();
    // By the escaping cases below, this comes out as "_b_" and not as a tag.
    cells.Items(0, 2).SetValue(QStringLiteral("<b>"));
    cells.Items(1, 0).SetValue(12.5);
    cells.Items(1, 0).SetHAlign(xlHAlignRight);
    // A cell of blanks only is written as "&nbsp;", so the yellow fill still shows in a cell with
    // visible content.
    cells.Items(1, 1).SetValue(QStringLiteral("   "));
    cells.Items(1, 1).SetFillPatternBGColorIndex(6); // yellow
    cells.Items(1, 2).SetValue(QStringLiteral("Say \"hi\""));
    cells.Items(1, 2).SetFontItalic(true);
    cells.Items(1, 2).SetBorderStyle(xlBorderBottom, bsThin);
    cells.Items(1, 2).SetBorderColorIndex(xlBorderBottom, 3); // red
    // No value is set, so this cell holds only the link, whose "&" must be escaped in the page.
    cells.Items(2, 0).SetHyperlink(QStringLiteral("http://example.com/?a=1&b=2"));
    // Cell (2, 2) is never touched and stays the missing cell.
    cells.Items(2, 1).SetBorderStyle(xlBorderTop, bsThick);
}

// Writes only the given rectangle and returns raw bytes rather than a decoded string, so tests can
// check the encoding as well as the text.
QByteArray WriteToBytes(TSheet &sheet, const TRangeRect &rect)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TXLSWriterHTML(&sheet).SaveToStream(buffer, rect);
    return buffer.data();
}

// The empty line between colour and vertical alignment is where text-align goes, as the
// horizontally centred case shows; bottom is the default vertical alignment.
const QString DefaultStyle = QStringLiteral("font-family: Arial;\r\nfont-size: 10pt;\r\ncolor: #000000;\r\n\r\n"
                                            "vertical-align:bottom;\r\n");

} // namespace

TEST(TXLSWriterHTML, MatchesTheGoldenPage)
{
    // Regional settings and locale are pinned because number text and the page charset depend on
    // them.
    const sheettest::ScopedRegionalSettings regional;
    const ScopedLocale locale("C.UTF-8");
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    FillGoldenSheet(sheet);
    const QByteArray golden = GoldenText(QStringLiteral("sheet.html"));
    // A missing golden file would read as empty, so the test stops here rather than comparing
    // against nothing.
    ASSERT_FALSE(golden.isEmpty());

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    sheet.SaveToStreamAsHTML(buffer);
    EXPECT_EQ(QString::fromUtf8(buffer.data()), QString::fromUtf8(golden));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.html"));
    sheet.SaveAsHTML(path);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file path must give exactly the same bytes as the stream path.
    EXPECT_EQ(written.readAll(), golden);
}

TEST(TXLSWriterHTML, AnEmptySheetCreatesNoFile)
{
    TWorkbook workbook(1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.html"));
    workbook.Sheets().Items(0).SaveAsHTML(path);
    // A sheet with no cells writes nothing at all, not even an empty page.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(TXLSWriterHTML, CellsThatLookAlikeShareOneClassStartingAtXl0)
{
    const ScopedLocale locale("C.UTF-8");
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.Cells().Items(0, 0).SetValue(QStringLiteral("a"));
    sheet.Cells().Items(0, 1).SetValue(QStringLiteral("b"));
    sheet.Cells().Items(0, 2).SetValue(QStringLiteral("c"));
    sheet.Cells().Items(0, 2).SetFontBold(true);

    // The rectangle covers row 0, columns 0 to 2; "a" and "b" look the same and share xl0, and the
    // bold "c" gets xl1.
    const QString page = QString::fromUtf8(WriteToBytes(sheet, TRangeRect{0, 0, 0, 2}));
    EXPECT_EQ(page.count(QStringLiteral("class=\"xl0\"")), 2);
    EXPECT_EQ(page.count(QStringLiteral("class=\"xl1\"")), 1);
    EXPECT_TRUE(page.contains(QStringLiteral(".xl0\r\n {") + DefaultStyle + u'}'));
    // Classes are numbered by distinct looks from zero, so two looks give no third class.
    EXPECT_FALSE(page.contains(QStringLiteral(".xl2")));
}

TEST(TXLSWriterHTML, AReversedRectangleGivesAnEmptyTable)
{
    const ScopedLocale locale("C.UTF-8");
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.Cells().Items(0, 0).SetValue(QStringLiteral("a"));
    // The first row, 5, comes after the last, 0, so no rows are written, but the page head and the
    // table close are still emitted.
    const QString page = QString::fromUtf8(WriteToBytes(sheet, TRangeRect{5, 2, 0, 0}));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<html>\r\n")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</table>\r\n</html>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<tr>")));
}

TEST(TXLSWriterHTML, DeclaresAndWritesTheLocalesCharacterSet)
{
    // The test is skipped rather than failed on machines without this locale.
    if (!ScopedLocale::Available("tr_TR.ISO-8859-9"))
        GTEST_SKIP() << "the locale tr_TR.ISO-8859-9 is not installed";
    const ScopedLocale locale("tr_TR.ISO-8859-9");
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.Cells().Items(0, 0).SetValue(QStringLiteral("ğ"));
    // Compared as raw bytes: the "ğ" must be the single byte of the declared charset, not its
    // two-byte UTF-8 form.
    const QByteArray page = WriteToBytes(sheet, TRangeRect{0, 0, 0, 0});
    EXPECT_TRUE(page.contains("<meta charset=\"ISO-8859-9\">\r\n"));
    EXPECT_TRUE(page.contains(">\xF0</td>"));
}

struct TextCase
{
    // Becomes the test name through the lambda in the instantiation, so it must be a valid
    // identifier that is unique within the suite.
    const char *name;
    QString text;
    QString html;
};

class CellHTMLTextTest : public testing::TestWithParam<TextCase>
{
};

TEST_P(CellHTMLTextTest, Escapes)
{
    EXPECT_EQ(TXLSWriterHTML::CellHTMLText(GetParam().text), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellHTMLTextTest,
    testing::Values(TextCase{"TagBracketsBecomeUnderscores", QStringLiteral("<b>"), QStringLiteral("_b_")},
                    TextCase{"BlanksOnlyBecomeANonBreakingSpace", QStringLiteral("   "), QStringLiteral("&nbsp;")},
                    TextCase{"EmptyBecomesANonBreakingSpace", QString(), QStringLiteral("&nbsp;")},
                    TextCase{"AmpersandIsAnEntity", QStringLiteral("a & b"), QStringLiteral("a &amp; b")},
                    TextCase{"QuotesAreEntities", QStringLiteral("\"q\" 'r'"),
                             QStringLiteral("&quot;q&quot; &#39;r&#39;")},
                    TextCase{"ControlCharactersAreTrimmed", QStringLiteral(" \tx y\r\n"), QStringLiteral("x y")}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

struct BorderCase
{
    const char *name;
    TXLBorderStyle style;
    const char *css;
    // Expected CSS width; it follows the style, not the word "medium" in its name.
    int widthPx;
};

class BorderStyleTest : public testing::TestWithParam<BorderCase>
{
};

TEST_P(BorderStyleTest, GivesCSSStyleAndWidthInPixels)
{
    TWorkbook workbook(1);
    TCell &cell = workbook.Sheets().Items(0).Cells().Items(0, 0);
    cell.SetBorderStyle(xlBorderLeft, GetParam().style);
    cell.SetBorderColorIndex(xlBorderLeft, 4); // green
    // Border declarations follow the default block in the order style, colour, width; for the
    // Thick case that is "solid" and "2px".
    EXPECT_EQ(TXLSWriterHTML::CellStyleText(cell),
              DefaultStyle
                  + QStringLiteral("border-left-style: %1;\r\nborder-left-color: #00FF00;\r\nborder-left-width: %2px;\r\n")
                        .arg(QLatin1String(GetParam().css))
                        .arg(GetParam().widthPx));
}

INSTANTIATE_TEST_SUITE_P(Styles, BorderStyleTest,
                         testing::Values(BorderCase{"Thin", bsThin, "solid", 1}, BorderCase{"Medium", bsMedium, "solid", 1},
                                         BorderCase{"Thick", bsThick, "solid", 2}, BorderCase{"Hair", bsHair, "solid", 1},
                                         BorderCase{"Dashed", bsDashed, "dashed", 1},
                                         BorderCase{"MediumDashed", bsMediumDashed, "dashed", 2},
                                         BorderCase{"SlantedDashDot", bsSlantedDashDot, "dashed", 1},
                                         BorderCase{"Dotted", bsDotted, "dotted", 1},
                                         BorderCase{"MediumDashDotDot", bsMediumDashDotDot, "dotted", 2},
                                         BorderCase{"Double", bsDouble, "double", 2}),
                         [](const testing::TestParamInfo<BorderCase> &info) { return std::string(info.param.name); });

struct LookCase
{
    const char *name;
    // Applied to a fresh default cell before its style text is taken.
    std::function<void(TCell &)> set;
    QString style;
};

class CellStyleTextTest : public testing::TestWithParam<LookCase>
{
};

TEST_P(CellStyleTextTest, IsValidCSS)
{
    TWorkbook workbook(1);
    TCell &cell = workbook.Sheets().Items(0).Cells().Items(0, 0);
    GetParam().set(cell);
    EXPECT_EQ(TXLSWriterHTML::CellStyleText(cell), GetParam().style);
}

// The three font lines every look starts with; each case appends the lines that differ from the
// default.
const QString Head = QStringLiteral("font-family: Arial;\r\nfont-size: 10pt;\r\ncolor: #000000;\r\n");

INSTANTIATE_TEST_SUITE_P(
    Looks, CellStyleTextTest,
    testing::Values(
        LookCase{"DefaultCell", [](TCell &) {}, DefaultStyle},
        LookCase{"UnderlinedAndStruckOutInOneDeclaration",
                 [](TCell &c) {
                     // Both decorations are set so they must share one text-decoration declaration
                     // rather than one overriding the other.
                     c.SetFontUnderline(true);
                     c.SetFontStrikeOut(true);
                 },
                 Head + QStringLiteral("text-decoration: underline line-through;\r\n\r\nvertical-align:bottom;\r\n")},
        LookCase{"CentredVerticallyIsMiddle", [](TCell &c) { c.SetVAlign(xlVAlignCenter); },
                 Head + QStringLiteral("\r\nvertical-align:middle;\r\n")},
        LookCase{"CentredHorizontally", [](TCell &c) { c.SetHAlign(xlHAlignCenter); },
                 Head + QStringLiteral("text-align: center;\r\nvertical-align:bottom;\r\n")},
        LookCase{"AFaceNameThatIsNoIdentifierIsQuoted",
                 [](TCell &c) {
                     // The quote and space make the name no CSS identifier, so it is quoted and
                     // the quote escaped as "\22 ". The space after 22 ends the escape and is not
                     // part of the name.
                     c.SetFontName(QStringLiteral("Odd\"Face 9"));
                     // A font height of 12 shows up as "font-size: 12pt".
                     c.SetFontHeight(12);
                 },
                 QStringLiteral("font-family: \"Odd\\22 Face 9\";\r\nfont-size: 12pt;\r\ncolor: #000000;\r\n\r\n"
                                "vertical-align:bottom;\r\n")},
        LookCase{"AFillInTheAutomaticColourIsNoBackground",
                 [](TCell &c) {
                     // A solid fill whose background is the automatic colour adds no background,
                     // leaving the default style.
                     c.SetFillPattern(xlPatternSolid);
                     c.SetFillPatternBGColorIndex(57);
                 },
                 DefaultStyle}),
    [](const testing::TestParamInfo<LookCase> &info) { return std::string(info.param.name); });
