/*
 * Tests how the spreadsheet code rounds, converts between pixels, characters, stored column widths
 * and points, and measures text. Conversions read their metrics from the installed text measurer,
 * so each test either swaps that measurer or relies on the Qt measurer with or without a GUI
 * application.
 */
#include "SheetModelTestSupport.h"
#include "XLSMetrics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace sheettest;

namespace {

// Ties round to the even integer in both signs, while values just off a half round to the nearer
// integer.
TEST(XLSRound, HalvesGoToTheEvenNeighbour)
{
    const struct
    {
        double value;
        qint64 rounded;
    } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {-2.5001, -3}, {9.5, 10}, {10.5, 10},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XLSRound(c.value), c.rounded) << c.value;
}

// Only 96 pixels per inch gets the small set, so 72 falls into the large set as well.
TEST(TScreenMetrics, TwoSetsByResolution)
{
    const struct
    {
        int ppi;
        int charWidth, padding;
        double narrow, pointsPerPixel;
        int columnPx, rowPx, commentWidth, commentHeight;
    } cases[] = {
        {96, 7, 5, 0.0834, 0.75, 64, 17, 128, 75},
        {120, 9, 7, 0.0626, 0.6, 80, 22, 160, 100},
        {72, 9, 7, 0.0626, 0.6, 80, 22, 160, 100}, // any resolution but 96 counts as large
    };
    for (const auto &c : cases) {
        const TScreenMetrics m = TScreenMetrics::ForPixelsPerInch(c.ppi);
        EXPECT_EQ(m.PixelsPerInch, c.ppi);
        EXPECT_EQ(m.CharWidthPx, c.charWidth) << c.ppi;
        EXPECT_EQ(m.ColumnPaddingPx, c.padding) << c.ppi;
        EXPECT_DOUBLE_EQ(m.NarrowColumnFactor, c.narrow) << c.ppi;
        EXPECT_DOUBLE_EQ(m.PointsPerPixel, c.pointsPerPixel) << c.ppi;
        EXPECT_EQ(m.DefaultColumnWidthPx, c.columnPx) << c.ppi;
        EXPECT_EQ(m.DefaultRowHeightPx, c.rowPx) << c.ppi;
        EXPECT_EQ(m.DefaultCommentWidthPx, c.commentWidth) << c.ppi;
        EXPECT_EQ(m.DefaultCommentHeightPx, c.commentHeight) << c.ppi;
    }
}

TEST(XLSMetrics, ConversionsOnAStandardScreen)
{
    // Conversions below read the measurer this object installs, so it must outlive them.
    const ScopedMeasurer screen(96);
    EXPECT_EQ(XLSScreenMetrics().PixelsPerInch, 96);
    // The default column: 64 pixels are 59/7 characters and back.
    EXPECT_DOUBLE_EQ(PixelsToChars(64), 59.0 / 7);
    EXPECT_DOUBLE_EQ(CharsToPixels(59.0 / 7), 64);
    // Narrow columns scale linearly.
    EXPECT_DOUBLE_EQ(PixelsToChars(11), 11 * 0.0834);
    EXPECT_DOUBLE_EQ(CharsToPixels(0.5), 0.5 / 0.0834);
    // 64 / 7 * 256 = 2340.57: a file stores 2341 for the default column.
    EXPECT_EQ(CharsToColumnWidth(59.0 / 7), 2341);
    EXPECT_NEAR(ColumnWidthToChars(2341), 59.0 / 7, 0.01);
    // At 0.75 points per pixel, 17 px is 12.75 pt, and 15 pt divided by 0.75 is 20 px.
    EXPECT_DOUBLE_EQ(PixelsToPoints(17), 12.75);
    EXPECT_DOUBLE_EQ(PointsToPixels(15), 20);
}

TEST(XLSMetrics, ConversionsOnALargeScreenAndBack)
{
    {
        // The inner block ends this 120 ppi measurer before the 96 one is installed.
        const ScopedMeasurer screen(120);
        // (80 - 7 padding) / 9 gives 73/9, and 22 px times 0.6 is 13.2 pt.
        EXPECT_DOUBLE_EQ(PixelsToChars(80), 73.0 / 9);
        EXPECT_DOUBLE_EQ(PixelsToPoints(22), 13.2);
        EXPECT_DOUBLE_EQ(PointsToPixels(13.2), 22);
    }
    // The metrics follow the measurer put back.
    const ScopedMeasurer screen(96);
    EXPECT_EQ(XLSScreenMetrics().DefaultRowHeightPx, 17);
}

TEST(XLSMetrics, SettingAMeasurerAnswersThePreviousOne)
{
    auto first = std::make_unique<FixedMeasurer>(120);
    FixedMeasurer *firstAddress = first.get();
    // The return value is the measurer that was replaced, so keeping it allows it to be put back.
    std::unique_ptr<TTextMeasurer> original = SetXLSTextMeasurer(std::move(first));
    EXPECT_EQ(&XLSTextMeasurer(), firstAddress);
    EXPECT_EQ(XLSScreenMetrics().CharWidthPx, 9);
    std::unique_ptr<TTextMeasurer> back = SetXLSTextMeasurer(std::move(original));
    // Restoring hands the 120 ppi measurer back to the caller, proving the install stored that
    // very object.
    EXPECT_EQ(back.get(), firstAddress);
}

TEST(TQtTextMeasurer, EstimatesWithoutAGuiApplication)
{
    // Only runs when no application object exists, because without one the measurer uses
    // estimates.
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an application object exists in this process";
    const TQtTextMeasurer measurer;
    EXPECT_EQ(measurer.PixelsPerInch(), 96);
    TScreenFont font{QStringLiteral("Arial"), 20};
    const QSize four = measurer.TextExtent(QStringLiteral("abcd"), font);
    const QSize eight = measurer.TextExtent(QStringLiteral("abcdefgh"), font);
    // Without a GUI, the width grows exactly in proportion to the character count, and the height
    // does not depend on the text.
    EXPECT_EQ(eight.width(), 2 * four.width());
    EXPECT_EQ(four.height(), eight.height());
    EXPECT_GT(four.height(), 0);
}

TEST(TQtTextMeasurer, MeasuresArialWithLiberationSansMetrics)
{
    int argc = 1;
    char name[] = "XLSMetricsTest";
    char *argv[] = {name, nullptr};
    // The platform must be set before the application is built so that the test runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        GTEST_SKIP() << "Liberation Sans is not installed (Debian fonts-liberation)";

    const TQtTextMeasurer measurer;
    // With a GUI, the resolution is the primary screen's logical vertical DPI, rounded.
    EXPECT_EQ(measurer.PixelsPerInch(), qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));

    const QString text = QStringLiteral("Sales 2024: 1,234.56");
    const TScreenFont arial{QStringLiteral("Arial"), 13};
    TScreenFont liberation = arial;
    liberation.Name = QStringLiteral("Liberation Sans");
    // fontconfig puts the metric-compatible face in Arial's place.
    EXPECT_EQ(measurer.TextExtent(text, arial), measurer.TextExtent(text, liberation));
    QFont probe(QStringLiteral("Arial"));
    EXPECT_EQ(QFontInfo(probe).family(), QStringLiteral("Liberation Sans"));

    const QSize plain = measurer.TextExtent(text, arial);
    TScreenFont bold = arial;
    bold.Bold = true;
    TScreenFont large = arial;
    large.PixelHeight = 26;
    EXPECT_GT(measurer.TextExtent(text, bold).width(), plain.width());
    // Doubling the pixel height should roughly double the width, within a tenth of the plain
    // width.
    EXPECT_NEAR(measurer.TextExtent(text, large).width(), 2 * plain.width(), plain.width() / 10);
    EXPECT_GT(measurer.TextExtent(QStringLiteral("WWWW"), arial).width(),
              measurer.TextExtent(QStringLiteral("iiii"), arial).width());
    EXPECT_EQ(measurer.TextExtent(QString(), arial).width(), 0);
    // The extent's height is at least the font's pixel height.
    EXPECT_GE(plain.height(), 13);
}

} // namespace
