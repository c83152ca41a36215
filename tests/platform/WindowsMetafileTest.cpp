/*
 * Tests that readWindowsMetafile renders metafiles built by the test support into a QImage, and
 * that isWindowsMetafile tells them from other bytes. The first test checks the picture's size and
 * the colour of each quadrant. The second feeds other formats and broken metafiles, and requires
 * that a null image always comes with an error message.
 */
#include "WindowsMetafile.h"

#include "MetafileTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

// The colour at a fraction of the picture's width and height.
QColor At(const QImage &image, double x, double y)
{
    // Fractions scale by the image size and are truncated, so on a 200 by 100 picture (0.75, 0.25)
    // reads pixel (150, 25).
    return image.pixelColor(int(image.width() * x), int(image.height() * y));
}

TEST(WindowsMetafile, DrawsItsRecordsWhereTheyLie)
{
    // 400 by 200 units at 192 units an inch read as 200 by 100 pixels. 30000 by 15000 is capped at
    // 4096 on its longer side, and keeping the 2:1 shape gives 2048.
    const struct
    {
        const char *what;
        QByteArray metafile;
        QSize size;
    } cases[] = {
        {"placeable, 96 units an inch", testsupport::WindowsMetafile(200, 100), QSize(200, 100)},
        {"placeable, 192 units an inch: half the units", testsupport::WindowsMetafile(400, 200, true, 192),
         QSize(200, 100)},
        {"a large one is scaled down to 4096 pixels a side", testsupport::WindowsMetafile(30000, 15000),
         QSize(4096, 2048)},
        {"without placeable header", testsupport::WindowsMetafile(200, 100, false), QSize()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(platform::isWindowsMetafile(c.metafile));
        QString error;
        const QImage image = platform::readWindowsMetafile(c.metafile, &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        // Without a placeable header the size is not pinned; only the 2:1 shape and the colours
        // below are checked.
        if (c.size.isValid())
            EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.width(), 2 * image.height());
        EXPECT_EQ(At(image, 0.25, 0.25), QColor(Qt::red));
        EXPECT_EQ(At(image, 0.75, 0.75), QColor(Qt::blue));
        EXPECT_EQ(At(image, 0.75, 0.25), QColor(Qt::white));
        EXPECT_EQ(At(image, 0.25, 0.75), QColor(Qt::white));
    }
}

TEST(WindowsMetafile, OnlyMetafilesAreTakenAndBrokenOnesGiveNoPicture)
{
    const QByteArray good = testsupport::WindowsMetafile(200, 100);
    QByteArray enhanced(88, '\0'); // an enhanced metafile's header record: type 1, 88 bytes
    enhanced[0] = 1;
    enhanced[4] = 88;
    enhanced.replace(40, 4, " EMF");
    // Overwrites every byte from offset 40 on and leaves the bytes before it as they were, so
    // isWindowsMetafile still takes the data.
    QByteArray garbled = good;
    for (qsizetype i = 40; i < garbled.size(); ++i)
        garbled[i] = char(0xA5 ^ i);
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool metafile;
    } cases[] = {
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(32, '\0'), false},
        {"too short for a header", good.left(10), false},
        {"an enhanced metafile", enhanced, false},
        {"cut after its headers", good.left(22 + 18), true},
        {"records garbled", garbled, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::isWindowsMetafile(c.bytes), c.metafile);
        QString error;
        const QImage image = platform::readWindowsMetafile(c.bytes, &error);
        // Bytes taken as a metafile may either render or fail; only a null image must come with an
        // error.
        if (!c.metafile) {
            EXPECT_TRUE(image.isNull());
            EXPECT_FALSE(error.isEmpty());
        } else if (image.isNull()) {
            EXPECT_FALSE(error.isEmpty()) << "a failure says why";
        }
    }
}

} // namespace
