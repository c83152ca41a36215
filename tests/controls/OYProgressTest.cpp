/*
 * Tests TOYProgress, a progress bar. The text tests check the statement, the optional
 * "(position/max)" part and a rounded percentage. Other tests check setter rules, fill painting
 * with text drawn inverted over both the filled and empty parts, text readability over any bar
 * colour, filling from the bottom in oyHorizontal orientation, and the OnProgressChangeText hook.
 * The paint tests grab the widget and count pixels of exact RGB colours inside rectangles.
 */
#include "OYProgress.h"

#include "AppTestSupport.h"

#include <QFont>
#include <QImage>

#include <gtest/gtest.h>

namespace {

struct TextCase
{
    const char *name;
    double position, max;
    bool showPosition;
    const char16_t *statement;
    const char16_t *text;
    int rounded;
};

// 25/200 is 12.5 and rounds to 12; 27/200 is 13.5 and rounds to 14, which is half to even. A zero
// maximum gives 0 rather than a division fault. An empty statement still leaves the space before
// "%".
const TextCase kTextCases[] = {
    {"half_rounds_to_even_down", 25, 200, true, u"Loading", u"Loading (25/200) %12", 12},
    {"half_rounds_to_even_up", 27, 200, false, u"", u" %14", 14},
    {"no_maximum_is_zero", 0, 0, false, u"X", u"X %0", 0},
    {"whole", 100, 100, false, u"", u" %100", 100},
};

class ProgressText : public ::testing::TestWithParam<TextCase>
{
protected:
    void SetUp() override { testsupport::Application(); }
};

TEST_P(ProgressText, ReadsStatementFiguresAndPercentage)
{
    const TextCase &c = GetParam();
    TOYProgress bar;
    bar.SetMax(c.max);
    bar.SetPosition(c.position);
    bar.SetShowPosition(c.showPosition);
    bar.SetStatement(QString::fromUtf16(c.statement));
    EXPECT_EQ(bar.ProgressText(), QString::fromUtf16(c.text));
    // GetPosition returns the rounded percentage, unlike Position, which returns the stored value.
    EXPECT_EQ(bar.GetPosition(), c.rounded);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressText, ::testing::ValuesIn(kTextCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Progress, SettersKeepTheirRules)
{
    testsupport::Application();
    TOYProgress bar;
    EXPECT_EQ(bar.size(), QSize(100, 35));
    bar.SetPosition(40);
    // 150 is above the default maximum, so the earlier 40 remains.
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 40) << "above Max is not stored";
    bar.SetPosition(-1);
    EXPECT_EQ(bar.Position(), 40) << "negative is ignored";
    bar.SetMin(-5);
    // A negative minimum is raised to 0.
    EXPECT_EQ(bar.Min(), 0);
    bar.SetOriention(oyHorizontal);
    EXPECT_EQ(bar.Position(), 0) << "a new orientation starts again";
}

int Count(const QImage &image, QRect area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return n;
}

// A borderless bar of 300 x 40 with a text large enough to count its pixels.
void UseLargeText(TOYProgress &bar)
{
    bar.resize(300, 40);
    QFont f = bar.font();
    f.setPixelSize(26);
    f.setBold(true);
    bar.setFont(f);
    // No border, so every pixel of the counted areas belongs to the fill or the background.
    bar.SetBorderStyle(TOYProgress::bsNone);
}

TEST(Progress, TheTextShowsInvertedOverBothParts)
{
    testsupport::Application();
    TOYProgress bar;
    UseLargeText(bar);
    bar.SetStatement(QStringLiteral("MMMMMMMMMMMM"));
    // 50 out of the default maximum fills half of 300 pixels, so columns 0 to 149 are blue.
    bar.SetPosition(50);
    const QImage image = bar.grab().toImage();
    const QRect filled(0, 0, 150, 40), empty(150, 0, 150, 40);
    // Blue bar XOR white text is yellow; white background XOR white text is black.
    EXPECT_GT(Count(image, filled, qRgb(255, 255, 0)), 20);
    EXPECT_GT(Count(image, filled, qRgb(0, 0, 255)), 100);
    EXPECT_GT(Count(image, empty, qRgb(0, 0, 0)), 20);
    EXPECT_GT(Count(image, empty, qRgb(255, 255, 255)), 100);
    EXPECT_EQ(Count(image, empty, qRgb(0, 0, 255)), 0) << "nothing filled beyond half";

    bar.SetShowText(false);
    const QImage plain = bar.grab().toImage();
    EXPECT_EQ(Count(plain, filled, qRgb(255, 255, 0)), 0);
    // With the text off, the filled half is all blue: 150 × 40 = 6000 pixels.
    EXPECT_EQ(Count(plain, filled, qRgb(0, 0, 255)), 150 * 40);
}

// Over a full bar the text is the bar's inverse where that reads well, else black or
// white, whichever stands out more: never a colour as dull as the bar.
TEST(Progress, TheTextReadsOverAnyBarColour)
{
    testsupport::Application();
    const struct
    {
        const char *what;
        // text is the colour expected for the text; dull is the colour the text must never take,
        // with 0 meaning there is nothing to check.
        QRgb bar, text, dull;
    } cases[] = {
        {"blue takes its inverse, yellow", qRgb(0, 0, 255), qRgb(255, 255, 0), 0},
        {"green would be pink: white", qRgb(0x2E, 0x7D, 0x32), qRgb(255, 255, 255), qRgb(0xD1, 0x82, 0xCD)},
        {"mid grey would be grey: black", qRgb(120, 120, 120), qRgb(0, 0, 0), qRgb(135, 135, 135)},
        {"white takes its inverse, black", qRgb(255, 255, 255), qRgb(0, 0, 0), 0},
    };
    for (const auto &c : cases) {
        TOYProgress bar;
        UseLargeText(bar);
        bar.SetForeColor(QColor(c.bar));
        bar.SetPosition(100);
        const QImage image = bar.grab().toImage();
        const QRect all(0, 0, 300, 40);
        EXPECT_GT(Count(image, all, c.text), 20) << c.what;
        // More than 1000 bar-coloured pixels show the bar was drawn full under the text.
        EXPECT_GT(Count(image, all, c.bar), 1000) << c.what;
        if (c.dull)
            EXPECT_EQ(Count(image, all, c.dull), 0) << c.what;
    }
}

TEST(Progress, HorizontalFillsFromTheBottom)
{
    testsupport::Application();
    TOYProgress bar;
    bar.resize(40, 100);
    bar.SetBorderStyle(TOYProgress::bsNone);
    bar.SetShowText(false);
    bar.SetOriention(oyHorizontal);
    bar.SetPosition(25);
    const QImage image = bar.grab().toImage();
    // 25 out of 100 fills the bottom 25 rows completely and leaves the 75 rows above untouched.
    EXPECT_EQ(Count(image, QRect(0, 75, 40, 25), qRgb(0, 0, 255)), 40 * 25);
    EXPECT_EQ(Count(image, QRect(0, 0, 40, 75), qRgb(0, 0, 255)), 0);
}

TEST(Progress, TheTextHandlerMayReplaceIt)
{
    testsupport::Application();
    TOYProgress bar;
    bar.resize(200, 40);
    QString seen;
    bar.OnProgressChangeText = [&](QObject *, QString &text) {
        seen = text;
        text = QStringLiteral("other");
    };
    bar.SetPosition(10);
    bar.grab();
    // The handler sees the built text, " %10", before it replaces it; grab triggers the paint that
    // calls the handler.
    EXPECT_EQ(seen, QStringLiteral(" %10"));
}

} // namespace
