/*
 * Tests platform::GetEllipsisString, which adds four blanks to a text when it fits the width less
 * one pixel, and otherwise cuts it to the longest start that fits followed by three full stops.
 * Widths come from QFontMetrics of a 13-pixel font, so the cases follow whatever font the platform
 * picks.
 */
#include "EllipsisText.h"

#include "AppTestSupport.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

TEST(EllipsisTextTest, ShortensToTheWidthWithThreeDots)
{
    // A Qt application object has to exist before fonts and font metrics are used.
    testsupport::Application();
    QFont font;
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("Müşteri Hesap Ekstresi Raporu");
    const QString padded = text + QStringLiteral("    ");
    const int full = metrics.horizontalAdvance(padded);

    struct Case
    {
        const char *what;
        int width;
    };
    // full + 1 leaves the padded text exactly one spare pixel, so it fits unchanged; full alone is
    // one pixel short and must be cut.
    const Case cases[] = {
        {"exactly room for the padded text", full + 1},
        {"one pixel short", full},
        {"half", full / 2},
        {"a few characters", metrics.horizontalAdvance(QStringLiteral("Müş...")) + 1},
        {"no room at all", 2},
    };
    for (const Case &c : cases) {
        const QString result = platform::GetEllipsisString(font, text, c.width);
        if (full <= c.width - 1) {
            EXPECT_EQ(result, padded) << c.what << ": a text that fits keeps its four blanks";
            continue;
        }
        ASSERT_TRUE(result.endsWith(QStringLiteral("..."))) << c.what;
        EXPECT_FALSE(result.contains(QChar(0x2026))) << c.what << ": three full stops, not Qt's ellipsis";
        const QString start = result.chopped(3);
        EXPECT_TRUE(padded.startsWith(start)) << c.what;
        if (!start.isEmpty()) {
            // An empty start means even the dots may not fit, so only a non-empty result is held
            // to the width.
            EXPECT_LE(metrics.horizontalAdvance(result), c.width - 1) << c.what;
        }
        // The longest start that fits: one more character would not.
        if (start.size() < padded.size() && metrics.horizontalAdvance(QStringLiteral("...")) <= c.width - 1) {
            // Adding the next character must overflow: for a start of "Müş", "Müşt..." is wider
            // than the width less one.
            EXPECT_GT(metrics.horizontalAdvance(padded.left(start.size() + 1) + QStringLiteral("...")), c.width - 1)
                << c.what;
        }
    }
}

TEST(EllipsisTextTest, EmptyTextIsFourBlanksWhenThereIsRoom)
{
    testsupport::Application();
    QFont font;
    font.setPixelSize(13);
    // With 500 pixels of room, empty text becomes the four blanks alone.
    EXPECT_EQ(platform::GetEllipsisString(font, QString(), 500), QStringLiteral("    "));
}

} // namespace
