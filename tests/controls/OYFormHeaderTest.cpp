/*
 * Tests TOYFormHeader, a 30-pixel title bar that spans the top of its form. The checks cover its
 * defaults, its horizontal gradient, where the image, circle and title go, and a linked menu
 * action that supplies the title and image index. Further checks cover forgetting deleted image
 * lists, copying through AssignComponent, skin colours from SkinManager, and Loaded handing the
 * header to a form through the OYFormHeaderAyarla property. The fixture builds a 300 x 100 form
 * holding a header and a four-colour image list. TearDown clears the skin and main-form globals so
 * that no test sees another's state.
 */
#include "OYFormHeader.h"

#include "ControlsTestSupport.h"
#include "FileTestSupport.h"
#include "ImageList.h"
#include "MainForm.h"
#include "SkinManager.h"

#include <QAction>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using platform::SkinManager;

// Forms that take the title bars handed over to them.
class HeaderReceivingForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TOYFormHeader *OYFormHeaderAyarla READ Header WRITE SetHeader)

public:
    TOYFormHeader *Header() const { return m_header; }
    // Counts every write, so a test can prove which form received the header and how often.
    void SetHeader(TOYFormHeader *header)
    {
        m_header = header;
        ++m_received;
    }
    int Received() const { return m_received; }

private:
    // A QPointer becomes null when the header is destroyed with its form, instead of dangling.
    QPointer<TOYFormHeader> m_header;
    int m_received = 0;
};

// One that names the property with the plain object type.
class ObjectReceivingForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject *OYFormHeaderAyarla MEMBER m_header)

public:
    // Declared with a plain QObject type, to show the handover does not depend on the property's
    // pointer type.
    QPointer<QObject> m_header;
};

namespace {

// The default gradient ends, checked in CreatedAsTheFormsTitleBar and the gradient test.
const QColor kStart(99, 147, 206);
const QColor kEnd(229, 239, 255);

// Compares per channel with a tolerance, since gradient rendering can be off by a little; alpha is
// ignored.
bool Near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// A solid square, so any pixel of a drawn image shows which index was painted.
QPixmap Filled(const QColor &color, int size = 16)
{
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}

// Indices 0 to 3 are red, green, blue and magenta; tests name the drawn image by its colour.
const QColor kImageColors[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta};

class TOYFormHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        m_form = std::make_unique<QWidget>();
        m_form->resize(300, 100);
        m_header = new TOYFormHeader(m_form.get());
        for (const QColor &color : kImageColors)
            m_images.Add(Filled(color));
    }

    void TearDown() override
    {
        // The skin manager and the main form are process-wide, so they are reset after every test.
        SkinManager::Instance().SetActive(false);
        platform::SetMainForm(nullptr);
    }

    // Renders the header off screen with grab, so no test has to show the form.
    QImage Picture() const { return m_header->grab().toImage(); }

    TImageList m_images{16, 16};
    std::unique_ptr<QWidget> m_form;
    TOYFormHeader *m_header = nullptr;
};

// Beyond the defaults, the header follows its form's width: 300 at creation and 420 after the
// resize.
TEST_F(TOYFormHeaderTest, CreatedAsTheFormsTitleBar)
{
    EXPECT_EQ(m_header->StartColor(), kStart);
    EXPECT_EQ(m_header->EndColor(), kEnd);
    EXPECT_EQ(m_header->height(), 30);
    EXPECT_EQ(m_header->width(), 300) << "across the top of its form";
    EXPECT_EQ(m_header->ImageIndex(), -1);
    EXPECT_TRUE(m_header->Title().isEmpty());
    EXPECT_TRUE(m_header->TitleFont().bold());
    EXPECT_EQ(m_header->TitleFont().pointSize(), 14);
    EXPECT_EQ(m_header->TitleFontColor(), QColor(Qt::white));
    EXPECT_FALSE(m_header->ElipsCiz());
    EXPECT_EQ(m_header->property("About").toString(), QStringLiteral("s1.02"));
    m_form->show();
    m_form->resize(420, 100);
    EXPECT_EQ(m_header->width(), 420);
}

TEST_F(TOYFormHeaderTest, GradientFromStartToEnd)
{
    const QImage picture = Picture();
    EXPECT_TRUE(Near(picture.pixelColor(2, 15), kStart)) << qPrintable(picture.pixelColor(2, 15).name());
    EXPECT_TRUE(Near(picture.pixelColor(297, 15), kEnd)) << qPrintable(picture.pixelColor(297, 15).name());
    const QColor middle = picture.pixelColor(150, 15);
    // The middle column should be near the channel averages, 164, 193 and 230, with a tolerance of
    // 4.
    EXPECT_TRUE(Near(middle, QColor((99 + 229) / 2, (147 + 239) / 2, (206 + 255) / 2), 4))
        << qPrintable(middle.name());
}

struct PlacementCase
{
    const char *what;
    bool imageList;
    int imageIndex;
    bool ellipse;
    int titleX;
    bool drawsImage;
};

// Title x: 40 with the circle and no image, 10 with neither, and 16 + 8 = 24 for a 16-pixel image.
// An index with no image list draws nothing, so x stays at 10.
const PlacementCase kPlacementCases[] = {
    {"image list, index -1, circle", true, -1, true, 40, false},
    {"image list, index -1, no circle", true, -1, false, 10, false},
    {"image list and an index", true, 1, true, 16 + 8, true},
    {"an index without an image list", false, 1, false, 10, false},
};

TEST_F(TOYFormHeaderTest, TitleStandsRightOfImageOrCircle)
{
    for (const PlacementCase &c : kPlacementCases) {
        m_header->SetImageList(c.imageList ? &m_images : nullptr);
        m_header->SetImageIndex(c.imageIndex);
        m_header->SetElipsCiz(c.ellipse);
        EXPECT_EQ(m_header->TitlePosition().x(), c.titleX) << c.what;
        EXPECT_EQ(m_header->DrawsImage(), c.drawsImage) << c.what;
        // The title is centred vertically in the 30-pixel bar, using integer division of the free
        // height.
        EXPECT_EQ(m_header->TitlePosition().y(), (30 - QFontMetrics(m_header->TitleFont()).height()) / 2) << c.what;
    }
}

TEST_F(TOYFormHeaderTest, DrawsTheImageOrTheCircle)
{
    m_header->SetImageList(&m_images);
    m_header->SetImageIndex(2);
    // At x 5, centred: rows 7 to 22.
    QImage picture = Picture();
    EXPECT_EQ(picture.pixelColor(5 + 8, 15), QColor(Qt::blue));
    EXPECT_EQ(picture.pixelColor(5, 7), QColor(Qt::blue));
    EXPECT_EQ(picture.pixelColor(20, 22), QColor(Qt::blue));

    m_header->SetImageIndex(-1);
    m_header->SetElipsCiz(true);
    picture = Picture();
    EXPECT_EQ(picture.pixelColor(25, 15), kEnd) << "the circle is filled with EndColor";
    // The circle should cover row 15 but not row 5 in column 25.
    EXPECT_NE(picture.pixelColor(25, 5), picture.pixelColor(25, 15)) << "a circle of 20 pixels, not a band";

    // The title in the title colour.
    m_header->SetTitle(QStringLiteral("MMMMMMMM"));
    m_header->SetTitleFontColor(Qt::black);
    picture = Picture();
    int dark = 0;
    // The circle is still on, so the title starts at x 40. Dark pixels (value under 60) in columns
    // 40 to 119 prove the text used the black title colour.
    for (int x = 40; x < 120; ++x)
        for (int y = 0; y < 30; ++y)
            dark += picture.pixelColor(x, y).value() < 60;
    EXPECT_GT(dark, 20);
}

TEST_F(TOYFormHeaderTest, MenuItemGivesTitleAndImage)
{
    int titles = 0;
    int indexes = 0;
    m_header->SetOnTitleChange([&](QObject *sender) {
        EXPECT_EQ(sender, m_header);
        ++titles;
    });
    m_header->SetOnImageIndexChange([&](QObject *) { ++indexes; });
    m_header->SetImageList(&m_images);
    // The expected title drops every '&', so "&&" leaves no ampersand and the spaces around it
    // stay: "Cari  Kartlar".
    auto item = std::make_unique<QAction>(QStringLiteral("&Cari && Kartlar"));
    // The image index comes from a dynamic property on the action, under the name
    // kMenuItemImageIndexProperty.
    item->setProperty(TOYFormHeader::kMenuItemImageIndexProperty, 3);
    m_header->SetMenuItem(item.get());
    EXPECT_EQ(m_header->Title(), QStringLiteral("Cari  Kartlar"));
    EXPECT_EQ(m_header->EffectiveImageIndex(), 3);
    EXPECT_EQ(Picture().pixelColor(13, 15), QColor(Qt::magenta));
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(indexes, 1);
    // The same values again change nothing.
    m_header->SetTitle(QStringLiteral("Cari  Kartlar"));
    m_header->SetImageIndex(3);
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(indexes, 1);

    // The item follows its own image index while set; gone, the header's own counts.
    item->setProperty(TOYFormHeader::kMenuItemImageIndexProperty, 0);
    EXPECT_EQ(Picture().pixelColor(13, 15), QColor(Qt::red));
    m_header->SetImageIndex(1);
    item.reset();
    EXPECT_EQ(m_header->MenuItem(), nullptr);
    EXPECT_EQ(Picture().pixelColor(13, 15), QColor(Qt::green));
}

TEST_F(TOYFormHeaderTest, AGoneImageListIsForgotten)
{
    auto images = std::make_unique<TImageList>(24, 24);
    images->Add(Filled(Qt::red, 24));
    m_header->SetImageList(images.get());
    m_header->SetImageIndex(0);
    // A 24-pixel image moves the title to 24 + 8 = 32.
    EXPECT_EQ(m_header->TitlePosition().x(), 32);
    images.reset();
    EXPECT_EQ(m_header->ImageList(), nullptr);
    EXPECT_FALSE(m_header->DrawsImage());
    // Painting after the list is gone must still produce an image rather than fail.
    EXPECT_FALSE(Picture().isNull());

    // Also one copied by AssignComponent, which registers nothing with the list.
    TOYFormHeader other;
    auto copied = std::make_unique<TImageList>();
    copied->Add(Filled(Qt::red));
    other.SetImageList(copied.get());
    other.SetImageIndex(0);
    // Passing true copies the image list too, so the copied list is still noticed when it is
    // deleted.
    m_header->AssignComponent(&other, true);
    EXPECT_TRUE(m_header->DrawsImage());
    copied.reset();
    EXPECT_FALSE(m_header->DrawsImage());
    EXPECT_FALSE(Picture().isNull());
}

TEST_F(TOYFormHeaderTest, AssignComponentCopiesColoursAndOptionallyTheImage)
{
    TOYFormHeader other;
    other.SetStartColor(Qt::darkGreen);
    other.SetEndColor(Qt::yellow);
    other.SetTitleFontColor(Qt::black);
    other.SetImageList(&m_images);
    other.SetImageIndex(2);
    other.SetTitle(QStringLiteral("Başka"));
    int indexes = 0;
    m_header->SetOnImageIndexChange([&](QObject *) { ++indexes; });

    // Passing false copies only the three colours; neither the image list nor the title comes
    // across.
    m_header->AssignComponent(&other, false);
    EXPECT_EQ(m_header->StartColor(), QColor(Qt::darkGreen));
    EXPECT_EQ(m_header->EndColor(), QColor(Qt::yellow));
    EXPECT_EQ(m_header->TitleFontColor(), QColor(Qt::black));
    EXPECT_EQ(m_header->ImageList(), nullptr);
    EXPECT_TRUE(m_header->Title().isEmpty());

    m_header->AssignComponent(&other, true);
    EXPECT_EQ(m_header->ImageList(), &m_images);
    EXPECT_EQ(m_header->ImageIndex(), 2);
    // The copied image index must not fire OnImageIndexChange.
    EXPECT_EQ(indexes, 0) << "copied as a plain value";
}

TEST_F(TOYFormHeaderTest, SkinReplacesGradientAndTitleColour)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.filePath(QStringLiteral("QAL.oyz")),
                                            "[GLOBAL]\nFontColor=#101010\n[TOOLBAR]\nColor=#204060\nFontColor=#FFD700\n"));
    m_header->Loaded();
    // Loaded assigns the header to the TOOLBAR skin section, so that section's Color and FontColor
    // apply rather than GLOBAL's.
    EXPECT_EQ(SkinManager::SectionOf(m_header), QStringLiteral("TOOLBAR"));
    ASSERT_TRUE(SkinManager::Instance().ActivateIfPresent(dir.path(), QStringLiteral("QAL.oyz")));
    const QImage picture = Picture();
    // With a skin active, the middle pixel is the flat skin colour instead of a gradient blend.
    EXPECT_EQ(picture.pixelColor(150, 15), QColor(0x20, 0x40, 0x60)) << "the skin's panel, no gradient";
    EXPECT_EQ(m_header->TitleFontColor(), QColor(0xFF, 0xD7, 0x00));

    // "none" leaves the title's colour alone.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.filePath(QStringLiteral("none.oyz")),
                                            "[TOOLBAR]\nColor=#204060\nFontColor=none\n"));
    m_header->SetTitleFontColor(Qt::cyan);
    SkinManager::Instance().SetSkinName(QStringLiteral("none.oyz"));
    ASSERT_TRUE(SkinManager::Instance().SetActive(true));
    // Forces a paint before the colour is read, as in the first part, where the picture was
    // grabbed first.
    Picture();
    EXPECT_EQ(m_header->TitleFontColor(), QColor(Qt::cyan));

    SkinManager::Instance().SetActive(false);
    // Turning the skin off brings back the header's own gradient.
    EXPECT_TRUE(Near(Picture().pixelColor(2, 15), kStart)) << "the gradient is back";
}

TEST_F(TOYFormHeaderTest, LoadedHandsTheHeaderToTheMainFormFirst)
{
    HeaderReceivingForm mainForm;
    HeaderReceivingForm ownForm;
    // Owned by ownForm, so it is destroyed with that form at the end of the test.
    auto *header = new TOYFormHeader(&ownForm);

    // Without a main form that takes it, the header's own form does.
    header->Loaded();
    EXPECT_EQ(ownForm.Header(), header);

    platform::SetMainForm(&mainForm);
    // With a main form that has the property, that form receives the header. Received staying at 1
    // shows the own form was not written a second time.
    header->Loaded();
    EXPECT_EQ(mainForm.Header(), header);
    EXPECT_EQ(ownForm.Received(), 1) << "the own form's property is used only when the main form has none";

    // Any form's header goes to the main form, whatever type its property names.
    ObjectReceivingForm objectForm;
    platform::SetMainForm(&objectForm);
    QWidget plainForm;
    auto *plainHeader = new TOYFormHeader(&plainForm);
    plainHeader->Loaded();
    EXPECT_EQ(objectForm.m_header, plainHeader);

    // A main form without the property: nothing, and no failure.
    QWidget plainMain;
    platform::SetMainForm(&plainMain);
    QWidget nobody;
    auto *lonely = new TOYFormHeader(&nobody);
    lonely->Loaded();
    // Even with no receiving form, Loaded still sets the skin section without failing.
    EXPECT_EQ(SkinManager::SectionOf(lonely), QStringLiteral("TOOLBAR"));
}

} // namespace

#include "OYFormHeaderTest.moc"
