/*
 * Tests that the image list scales every added image to its own size and answers null images or
 * icons for indexes outside the list. It also checks that Draw paints existing indexes only and
 * greys disabled drawings, and that Change fires once per Add and once for Clear.
 */
#include "ImageList.h"

#include "AppTestSupport.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QPixmap Filled(const QColor &color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}

TEST(TImageListTest, HoldsImagesOfOneSize)
{
    testsupport::Application();
    TImageList list(16, 16);
    QSignalSpy changes(&list, &TImageList::Change);
    EXPECT_EQ(list.Add(Filled(Qt::red, 16)), 0);
    EXPECT_EQ(list.Add(Filled(Qt::blue, 32)), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Image(1).size(), QSize(16, 16)) << "scaled to the list's size";
    EXPECT_TRUE(list.Image(2).isNull());
    EXPECT_TRUE(list.Image(-1).isNull());
    EXPECT_TRUE(list.Icon(5).isNull());
    EXPECT_EQ(changes.count(), 2);

    QImage canvas(40, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Image 1 is blue over x 2 to 17, so pixel 10,10 lies inside it. Image 0, drawn disabled at x
    // 20, covers pixel 28,10.
    list.Draw(painter, 2, 2, 1);
    list.Draw(painter, 20, 2, 0, false);
    list.Draw(painter, 20, 2, 7); // outside the list: nothing
    painter.end();
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_NE(canvas.pixelColor(28, 10), QColor(Qt::red)) << "drawn greyed when not enabled";
    EXPECT_NE(canvas.pixelColor(28, 10), QColor(Qt::white));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(changes.count(), 3);
}

} // namespace
