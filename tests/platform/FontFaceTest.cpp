/*
 * Checks how a face name becomes an ordered list of families and how that list is applied to
 * fonts. FaceFamilies is expected to trim the name and keep its case. It adds two fallback
 * families for Tahoma, Times New Roman and Courier New, leaves other names alone and gives nothing
 * for a blank name. Tests that touch fonts call testsupport::Application first, since Qt's font
 * handling needs an application object.
 */
#include "FontFace.h"

#include "AppTestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

using platform::FaceFamilies;

namespace {

TEST(FontFaceTest, FamiliesOfAFace)
{
    const struct
    {
        const char *face;
        QStringList families;
    } cases[] = {
        {"Tahoma", {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {"tahoma", {QStringLiteral("tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {" Tahoma ", {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {"Times New Roman",
         {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        {"Courier New",
         {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")}},
        {"DejaVu Sans", {QStringLiteral("DejaVu Sans")}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FaceFamilies(QString::fromLatin1(c.face)), c.families) << c.face;
}

TEST(FontFaceTest, SetFaceKeepsSizeAndStyleAndABlankFaceChangesNothing)
{
    testsupport::Application();
    QFont font;
    font.setPointSize(13);
    font.setBold(true);
    const QStringList before = font.families();
    platform::SetFace(font, QStringLiteral("  "));
    EXPECT_EQ(font.families(), before);
    platform::SetFace(font, QStringLiteral("Tahoma"));
    EXPECT_EQ(font.families(), FaceFamilies(QStringLiteral("Tahoma")));
    // family() reports the first of the families, the face itself, even when that face is not
    // installed.
    EXPECT_EQ(font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(font.pointSize(), 13);
    EXPECT_TRUE(font.bold());
}

// Without Tahoma installed, the face drawn is the first fallback the machine has.
TEST(FontFaceTest, TahomaResolvesToAnInstalledFallback)
{
    testsupport::Application();
    const QStringList installed = QFontDatabase::families();
    const QStringList families = FaceFamilies(QStringLiteral("Tahoma"));
    QString expected;
    // Walks the list in order and stops at the first installed family, the one that font matching
    // is expected to pick.
    for (const QString &family : families) {
        if (installed.contains(family)) {
            expected = family;
            break;
        }
    }
    if (expected.isEmpty())
        GTEST_SKIP() << "neither Tahoma nor its fallbacks are installed (fonts-liberation, fonts-dejavu-core)";
    EXPECT_EQ(QFontInfo(platform::FaceFont(QStringLiteral("Tahoma"))).family(), expected);
}

} // namespace
