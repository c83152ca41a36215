/*
 * Keeps pixmaps of one fixed size in a vector and hands them out by index. Add and Clear emit
 * Change after altering the list, so that the controls showing the images can repaint.
 */
#include "ImageList.h"

#include <QPainter>

TImageList::TImageList(int width, int height, QObject *parent) : QObject(parent), m_width(width), m_height(height) {}

int TImageList::Add(const QPixmap &image)
{
    // Only a pixmap of another size is scaled, and without keeping its aspect ratio: a 32x24 image
    // in a 16x16 list is stretched to 16x16.
    m_images.append(image.size() == QSize(m_width, m_height)
                        ? image
                        : image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    emit Change();
    return Count() - 1;
}

void TImageList::Clear()
{
    m_images.clear();
    emit Change();
}

QPixmap TImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? m_images[index] : QPixmap();
}

QIcon TImageList::Icon(int index) const
{
    const QPixmap image = Image(index);
    return image.isNull() ? QIcon() : QIcon(image);
}

void TImageList::Draw(QPainter &painter, int x, int y, int index, bool enabled) const
{
    if (index < 0 || index >= Count())
        return;
    if (enabled) {
        painter.drawPixmap(x, y, m_images[index]);
        return;
    }
    // A disabled image goes through QIcon, whose Disabled mode gives the style's greyed rendering
    // at the list's size.
    painter.drawPixmap(x, y, QIcon(m_images[index]).pixmap(QSize(m_width, m_height), QIcon::Disabled));
}
