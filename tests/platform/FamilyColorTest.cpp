/*
 * Checks that colour integers, their text identifiers and QColor convert into each other
 * consistently. Each row of kCases must parse from its identifier, print back to the same
 * identifier and, for fixed colours, make the round trip through QColor unchanged. Palette-bound
 * system colours and values with no colour are checked in their own tests.
 */
#include "FamilyColor.h"

#include "AppTestSupport.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

using namespace platform;

// One row of the round-trip table. The value keeps red in its low byte, as {"clRed", 0x0000FF}
// giving QColor(255, 0, 0) shows.
struct ColorCase
{
    const char *ident;
    qint32 value;
    QColor color; // invalid: follows the palette, checked separately
};

const ColorCase kCases[] = {
    {"clRed", 0x0000FF, QColor(255, 0, 0)},
    {"clBlue", 0xFF0000, QColor(0, 0, 255)},
    {"clOlive", 0x008080, QColor(128, 128, 0)},
    {"$00123456", 0x123456, QColor(0x56, 0x34, 0x12)},
    {"clWindow", -16777211, QColor()},
    {"clBtnFace", qint32(0xFF00000F), QColor()},
    {"clBlack", 0, QColor(0, 0, 0)},
    {"clNone", 0x1FFFFFFF, QColor()},
    {"clInfoBk", qint32(0xFF000018), QColor()},
    {"$00ABCDEF", 0xABCDEF, QColor(0xEF, 0xCD, 0xAB)}, // eight upper-case digits
    {"$FF0000EE", qint32(0xFF0000EE), QColor()},      // a system colour without a name
    {"$FFFFFFFF", -1, QColor()},
};

TEST(FamilyColorTest, IntegersIdentifiersAndColoursAgree)
{
    // Made before any conversion, since system colours are read from the application palette.
    testsupport::Application();
    for (const ColorCase &c : kCases) {
        qint32 parsed = 0;
        ASSERT_TRUE(IdentToFamilyColor(QLatin1String(c.ident), &parsed)) << c.ident;
        EXPECT_EQ(parsed, c.value) << c.ident;
        EXPECT_EQ(FamilyColorToIdent(c.value), QLatin1String(c.ident));
        // FamilyColorToRGB must leave a fixed colour as it is. Only palette-bound values change,
        // as the next test shows.
        if (c.color.isValid()) {
            EXPECT_EQ(FamilyColorToQColor(c.value), c.color) << c.ident;
            EXPECT_EQ(QColorToFamilyColor(c.color), c.value) << c.ident;
            EXPECT_EQ(FamilyColorToRGB(c.value), c.value);
        }
    }
}

TEST(FamilyColorTest, SystemColoursFollowTheApplicationPalette)
{
    testsupport::Application();
    // The palette is saved and put back so later tests see the original. A failing EXPECT does not
    // leave the body, so the restore still runs.
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Base, QColor(10, 20, 30));
    QGuiApplication::setPalette(palette);
    EXPECT_EQ(FamilyColorToQColor(-16777211), QColor(10, 20, 30));
    EXPECT_EQ(FamilyColorToRGB(-16777211), QColorToFamilyColor(QColor(10, 20, 30)));
    EXPECT_TRUE(IsSystemFamilyColor(-16777211));
    QGuiApplication::setPalette(saved);
}

TEST(FamilyColorTest, SpecialAndUnknownValues)
{
    testsupport::Application();
    EXPECT_FALSE(FamilyColorToQColor(0x1FFFFFFF).isValid()) << "clNone";
    EXPECT_FALSE(FamilyColorToQColor(qint32(0xFF0000EE)).isValid()) << "no such system colour";
    qint32 value = 0;
    // Identifiers match without regard to case. A signed decimal such as -16777201 is read as that
    // integer, here 0xFF00000F, the clBtnFace value of the table.
    EXPECT_TRUE(IdentToFamilyColor(QStringLiteral("CLWINDOWTEXT"), &value));
    EXPECT_EQ(value, qint32(0xFF000008));
    EXPECT_TRUE(IdentToFamilyColor(QStringLiteral("-16777201"), &value));
    EXPECT_EQ(value, qint32(0xFF00000F));
    EXPECT_FALSE(IdentToFamilyColor(QStringLiteral("clNoSuch"), &value));
}

} // namespace
