/*
 * Tests the application-wide skin held by SkinManager::Instance(). The skin reads a sectioned
 * colour file from a skin folder, can be turned on or off, pushes its GLOBAL colours into the
 * application palette and paints widgets by section name. Every test shares the one instance, so
 * the fixture writes the same skin file into a fresh temporary folder before each test and turns
 * the skin off and clears its name afterwards, so no test inherits another's skin. Colours are
 * checked by value, through the application palette and through pixels of grabbed widgets. Hue and
 * saturation offsets are checked on single colours and on an active skin that repaints when they
 * change.
 */
#include "SkinManager.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using platform::SkinManager;
using testsupport::WriteFileBytes;

namespace {

// The skin file exactly as written to disk: CRLF line ends, a comment line, upper- and lower-case
// section headers and a FontColor of "none". These let the tests cover case-insensitive section
// lookup and the skin's no-colour value.
const QByteArray kSkin = "\xEF\xBB\xBF; the installer's skin\r\n"
                         "[SKIN]\r\n"
                         "Name=QAL\r\n"
                         "[GLOBAL]\r\n"
                         "Color=#EEF2F7\r\n"
                         "FontColor=#1F2D3D\r\n"
                         "ButtonColor=#D9E3EE\r\n"
                         "ButtonFontColor=#102030\r\n"
                         "EditColor=#FFFFF0\r\n"
                         "SelectionColor=#3D6FA8\r\n"
                         "SelectionFontColor=#FFFFFF\r\n"
                         "[toolbar]\r\n"
                         "Color=#3D6FA8\r\n"
                         "GradientColor=#6F97C6\r\n"
                         "FontColor=#FFFFFF\r\n"
                         "[DRAGBAR]\r\n"
                         "Color=#FFE9B0\r\n"
                         "[SELECTION]\r\n"
                         "Color=#2E7D32\r\n"
                         "FontColor=none\r\n";

// Each test gets its own temporary folder holding QAL.oyz, while the SkinManager singleton carries
// over from test to test.
class SkinManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object must exist before the palette is read and before the skin sets
        // it.
        testsupport::Application();
        // The palette as it stands before any skin is on, so tests can check that switching off
        // restores it and that roles the skin does not name are left alone.
        m_originalWindow = QApplication::palette().color(QPalette::Window);
        m_originalText = QApplication::palette().color(QPalette::Text);
        // A failed write ends SetUp, and with it the test, before any skin call runs on a missing
        // file.
        ASSERT_TRUE(WriteFileBytes(m_dir.filePath(QStringLiteral("QAL.oyz")), kSkin));
    }

    void TearDown() override
    {
        // The skin is switched off before its name is cleared, so the application palette is
        // handed back while the skin still knows what it changed.
        Skin().SetActive(false);
        Skin().SetSkinName(QString());
    }

    // Shorthand for the singleton; any state set through it outlives the test unless TearDown or
    // the test resets it.
    static SkinManager &Skin() { return SkinManager::Instance(); }

    // Removed with its files when the fixture is destroyed, after TearDown has switched the skin
    // off.
    QTemporaryDir m_dir;
    QColor m_originalWindow;
    QColor m_originalText;
};

// Whether two colours differ by at most one step in each channel (gradients round).
bool Near(const QColor &a, const QColor &b)
{
    // A tolerance of one step per channel. A gradient pixel at the top or bottom of a 40-pixel
    // row, or a colour taken through HSL and back, can land one step off the exact value.
    return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
}

TEST_F(SkinManagerTest, WithoutAFileTheSkinStaysOff)
{
    // The folder does not exist, so ActivateIfPresent answers false and leaves the skin off.
    EXPECT_FALSE(Skin().ActivateIfPresent(m_dir.filePath(QStringLiteral("elsewhere")), QStringLiteral("QAL.oyz")));
    Skin().SetSkinDirectory(m_dir.path());
    Skin().SetSkinName(QStringLiteral("missing.oyz"));
    // With a name whose file is absent, switching on fails, the skin stays off and LastError names
    // the missing file.
    EXPECT_FALSE(Skin().SetActive(true));
    EXPECT_FALSE(Skin().Active());
    EXPECT_TRUE(Skin().LastError().contains(QStringLiteral("missing.oyz")));
    // While the skin is off, SectionFontColor answers NoColor even for a section the file defines.
    EXPECT_EQ(Skin().SectionFontColor(QStringLiteral("TOOLBAR")), SkinManager::NoColor());
}

TEST_F(SkinManagerTest, ReadsSectionsAndColours)
{
    QSignalSpy changed(&Skin(), &SkinManager::SkinChanged);
    // ActivateIfPresent joins the folder and the name, here m_dir/QAL.oyz, loads it, and emits
    // SkinChanged exactly once.
    ASSERT_TRUE(Skin().ActivateIfPresent(m_dir.path(), QStringLiteral("QAL.oyz")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Skin().SkinFile(), m_dir.filePath(QStringLiteral("QAL.oyz")));
    EXPECT_TRUE(Skin().HasSection(QStringLiteral("TOOLBAR"))) << "section names match without regard to case";
    EXPECT_FALSE(Skin().HasSection(QStringLiteral("FORM")));

    // "Toolbar" finds the file's "[toolbar]" section, because section lookup ignores case.
    const platform::SkinSectionColors toolbar = Skin().Section(QStringLiteral("Toolbar"));
    EXPECT_EQ(toolbar.color, QColor(0x3D, 0x6F, 0xA8));
    EXPECT_EQ(toolbar.gradientColor, QColor(0x6F, 0x97, 0xC6));

    const struct
    {
        const char *section;
        QColor expected;
    } fonts[] = {{"TOOLBAR", QColor(Qt::white)},
                 {"DRAGBAR", QColor(0x1F, 0x2D, 0x3D)} /* no FontColor: the default text colour */,
                 {"FORM", QColor(0x1F, 0x2D, 0x3D)} /* no such section: the default text colour */,
                 {"SELECTION", SkinManager::NoColor()} /* "none" */};
    // Each section's font colour is either its own FontColor, the GLOBAL FontColor when it has
    // none or is absent, or NoColor when the file says "none".
    for (const auto &f : fonts)
        EXPECT_EQ(Skin().SectionFontColor(QString::fromLatin1(f.section)), f.expected) << f.section;
    EXPECT_EQ(Skin().GlobalColor(), QColor(0xEE, 0xF2, 0xF7));

    // Already on: a second start-up step changes nothing.
    EXPECT_TRUE(Skin().ActivateIfPresent(QStringLiteral("/nonexistent"), QStringLiteral("other.oyz")));
    // The skin name is still QAL.oyz, which shows the second call answered true without loading
    // anything from the other folder.
    EXPECT_EQ(Skin().SkinName(), QStringLiteral("QAL.oyz"));
}

TEST_F(SkinManagerTest, GivesTheApplicationItsColoursAndTakesThemBack)
{
    ASSERT_TRUE(Skin().ActivateIfPresent(m_dir.path(), QStringLiteral("QAL.oyz")));
    // GLOBAL Color becomes the application's Window colour.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xEE, 0xF2, 0xF7));
    const struct
    {
        QPalette::ColorRole role;
        QColor expected;
    } roles[] = {{QPalette::Window, QColor(0xEE, 0xF2, 0xF7)},       {QPalette::WindowText, QColor(0x1F, 0x2D, 0x3D)},
                 {QPalette::Button, QColor(0xD9, 0xE3, 0xEE)},       {QPalette::ButtonText, QColor(0x10, 0x20, 0x30)},
                 {QPalette::Base, QColor(0xFF, 0xFF, 0xF0)},         {QPalette::Highlight, QColor(0x3D, 0x6F, 0xA8)},
                 {QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF)}};
    // Each GLOBAL key maps to one palette role: Color to Window, FontColor to WindowText,
    // ButtonColor to Button, ButtonFontColor to ButtonText, EditColor to Base, SelectionColor to
    // Highlight, SelectionFontColor to HighlightedText.
    for (const auto &r : roles)
        EXPECT_EQ(QApplication::palette().color(r.role), r.expected) << r.role;
    // Roles the skin does not name stay the style's.
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), m_originalText);
    // Switching off puts back the palette recorded in SetUp.
    Skin().SetActive(false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), m_originalWindow);
}

TEST_F(SkinManagerTest, SectionsGiveWidgetsTheirLook)
{
    // A 200 by 40 row with a label child in a layout, so the top pixel row 0 and the bottom pixel
    // row 39 mark the two ends of the gradient.
    QWidget row;
    auto *label = new QLabel(QStringLiteral("Nuvato Muhasebe"), &row);
    new QVBoxLayout(&row);
    row.layout()->addWidget(label);
    row.resize(200, 40);
    ASSERT_TRUE(Skin().ActivateIfPresent(m_dir.path(), QStringLiteral("QAL.oyz")));

    // ApplySection tags the widget with its section name, which SectionOf reads back, and turns on
    // background filling.
    Skin().ApplySection(&row, QStringLiteral("DRAGBAR"));
    EXPECT_EQ(SkinManager::SectionOf(&row), QStringLiteral("DRAGBAR"));
    EXPECT_TRUE(row.autoFillBackground());
    // The pixel at (2,2) of the grabbed row shows DRAGBAR's plain fill colour.
    EXPECT_EQ(row.grab().toImage().pixelColor(2, 2), QColor(0xFF, 0xE9, 0xB0));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText))
        << "a section without a font colour keeps the inherited one";

    Skin().ApplySection(&row, QStringLiteral("TOOLBAR"));
    // TOOLBAR has a GradientColor, so the Window brush becomes a linear gradient instead of a
    // solid colour.
    EXPECT_EQ(row.palette().brush(QPalette::Window).style(), Qt::LinearGradientPattern);
    const QImage toolbar = row.grab().toImage();
    EXPECT_TRUE(Near(toolbar.pixelColor(100, 0), QColor(0x3D, 0x6F, 0xA8))) << "the gradient starts at the top";
    EXPECT_TRUE(Near(toolbar.pixelColor(100, 39), QColor(0x6F, 0x97, 0xC6))) << "and ends at the bottom";
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white)) << "children take the text colour";

    // Without the skin the busy states keep a look of their own; other sections none.
    Skin().ApplySection(&row, QStringLiteral("SELECTION"));
    // The section tag survives switching off. SELECTION then falls back to the application's
    // Highlight and HighlightedText colours, for the row and for its label child.
    Skin().SetActive(false);
    EXPECT_EQ(SkinManager::SectionOf(&row), QStringLiteral("SELECTION"));
    EXPECT_EQ(row.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Highlight));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::HighlightedText));
    Skin().ApplySection(&row, QStringLiteral("DRAGBAR"));
    EXPECT_NE(row.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    Skin().ApplySection(&row, QStringLiteral("TOOLBAR"));
    // With the skin off, TOOLBAR is one of the sections without a look of its own, so its
    // background is no longer filled.
    EXPECT_FALSE(row.autoFillBackground());
    // An empty section name removes the tag.
    Skin().ApplySection(&row, QString());
    EXPECT_TRUE(SkinManager::SectionOf(&row).isEmpty());
}

TEST_F(SkinManagerTest, AnUnreadableFileKeepsTheSkinThatIsOn)
{
    ASSERT_TRUE(Skin().ActivateIfPresent(m_dir.path(), QStringLiteral("QAL.oyz")));
    // A second skin file whose GLOBAL colour cannot be read as a colour.
    ASSERT_TRUE(WriteFileBytes(m_dir.filePath(QStringLiteral("broken.oyz")), QByteArray("[GLOBAL]\nColor=#\xFF\xFE\n")));
    Skin().SetSkinName(QStringLiteral("broken.oyz"));
    // The load fails and sets LastError, yet the skin loaded before stays active with its colours
    // unchanged.
    EXPECT_FALSE(Skin().SetActive(true));
    EXPECT_FALSE(Skin().LastError().isEmpty());
    EXPECT_TRUE(Skin().Active());
    EXPECT_EQ(Skin().GlobalColor(), QColor(0xEE, 0xF2, 0xF7));
}

// Hue and saturation: red turned by 120 degrees is green; -100 greys, +100 doubles.
struct AdjustCase
{
    // A label printed when a case fails.
    const char *what;
    int hue;
    int saturation;
    QColor in;
    QColor expected;
};

const AdjustCase kAdjustCases[] = {
    {"no change", 0, 0, QColor(12, 34, 56), QColor(12, 34, 56)},
    {"hue 120 turns red into green", 120, 0, QColor(255, 0, 0), QColor(0, 255, 0)},
    {"hue 360 is a whole turn", 360, 0, QColor(200, 40, 40), QColor(200, 40, 40)},
    {"saturation -100 greys", 0, -100, QColor(255, 0, 0), QColor(128, 128, 128)},
    {"saturation 100 doubles", 0, 100, QColor::fromHslF(0.5f, 0.25f, 0.5f), QColor::fromHslF(0.5f, 0.5f, 0.5f)},
    {"the skins' no colour stays", 90, 50, SkinManager::NoColor(), SkinManager::NoColor()},
    {"grey has no hue to turn", 180, 0, QColor(90, 90, 90), QColor(90, 90, 90)},
};

TEST_F(SkinManagerTest, HueAndSaturationAdjustColours)
{
    // The cases run in order on the singleton, and each sets both offsets, so no case inherits the
    // one before it.
    for (const AdjustCase &c : kAdjustCases) {
        Skin().SetHueOffset(c.hue);
        Skin().SetSaturation(c.saturation);
        // Compared within one step, because hue and saturation pass through HSL and back and may
        // round. The failure message shows the colour that came out.
        EXPECT_TRUE(Near(Skin().Adjusted(c.in), c.expected.toRgb()))
            << c.what << ": " << Skin().Adjusted(c.in).name().toStdString();
    }
    // Both offsets go back to zero, or later tests on the shared skin would see shifted colours.
    Skin().SetHueOffset(0);
    Skin().SetSaturation(0);
}

TEST_F(SkinManagerTest, AHueChangeRepaintsAnActiveSkin)
{
    // The skin is switched on in three steps, folder, name and SetActive, instead of through
    // ActivateIfPresent.
    Skin().SetSkinDirectory(m_dir.path());
    Skin().SetSkinName(QStringLiteral("QAL.oyz"));
    ASSERT_TRUE(Skin().SetActive(true));
    const QColor before = Skin().Section(QStringLiteral("TOOLBAR")).color;
    QSignalSpy changed(&Skin(), &SkinManager::SkinChanged);
    // A hue change on an active skin recolours it at once and emits SkinChanged once. Section
    // colours become the adjusted file colours, and the application palette follows the adjusted
    // GLOBAL colour.
    Skin().SetHueOffset(180);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Skin().Section(QStringLiteral("TOOLBAR")).color, Skin().Adjusted(before));
    EXPECT_NE(Skin().Section(QStringLiteral("TOOLBAR")).color, before);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Skin().GlobalColor());
    // Saturation -100 makes the toolbar grey: all three channels equal.
    Skin().SetSaturation(-100);
    const QColor grey = Skin().Section(QStringLiteral("TOOLBAR")).color;
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    // With both offsets back to zero the colour equals the original exactly. A greyed colour
    // cannot be turned back, so the offsets must be applied to the colours read from the file, not
    // to colours already adjusted.
    Skin().SetHueOffset(0);
    Skin().SetSaturation(0);
    EXPECT_EQ(Skin().Section(QStringLiteral("TOOLBAR")).color, before);
}

TEST_F(SkinManagerTest, TheSkinListHasTheBuiltInSkinAndTheFoldersFiles)
{
    // A second skin file and a file that is not a skin, in the same folder as QAL.oyz.
    ASSERT_TRUE(WriteFileBytes(m_dir.filePath(QStringLiteral("Autumn.oyz")), kSkin));
    ASSERT_TRUE(WriteFileBytes(m_dir.filePath(QStringLiteral("notes.txt")), "x"));
    // The list puts the built-in name first, then the .oyz files in name order (Autumn before
    // QAL). notes.txt is left out, and a missing folder lists only the built-in skin.
    EXPECT_EQ(SkinManager::SkinNames(m_dir.path()),
              QStringList({SkinManager::InternalSkinName(), QStringLiteral("Autumn.oyz"), QStringLiteral("QAL.oyz")}));
    EXPECT_EQ(SkinManager::SkinNames(m_dir.filePath(QStringLiteral("none"))),
              QStringList({SkinManager::InternalSkinName()}));
}

TEST_F(SkinManagerTest, TheBuiltInSkinLoadsWhateverTheFolder)
{
    // The folder does not exist, yet the built-in name loads with its sections and a valid GLOBAL
    // colour.
    Skin().SetSkinDirectory(m_dir.filePath(QStringLiteral("none")));
    Skin().SetSkinName(SkinManager::InternalSkinName());
    ASSERT_TRUE(Skin().SetActive(true)) << Skin().LastError().toStdString();
    EXPECT_TRUE(Skin().HasSection(QStringLiteral("TOOLBAR")));
    EXPECT_TRUE(Skin().GlobalColor().isValid());
}

TEST_F(SkinManagerTest, TheSkinFolderIsBesideTheExecutablesFolder)
{
    // With an executable in /opt/app/bin this gives cleanPath("/opt/app/bin/..") + "/SKINS/" =
    // "/opt/app/SKINS/", with the trailing slash kept.
    const QString expected =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")) + QStringLiteral("/SKINS/");
    EXPECT_EQ(SkinManager::DefaultSkinDirectory(), expected);
}

} // namespace
