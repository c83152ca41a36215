#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QVector>

class QPainter;

/// A list of images of one size, shared by the controls that show them by index (title
/// bars, buttons, menus). A change of the list is announced so that they repaint.
class TImageList : public QObject
{
    Q_OBJECT

public:
    explicit TImageList(int width = 16, int height = 16, QObject *parent = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }

    /// Adds image, scaled to the list's size; answers its index.
    int Add(const QPixmap &image);
    /// Empties the list.
    void Clear();

    /// The image at index; a null pixmap for an index outside the list.
    QPixmap Image(int index) const;
    /// The image at index as an icon (with the style's disabled look); null outside.
    QIcon Icon(int index) const;

    /// Draws the image at index with its top left corner at (x, y), greyed when not
    /// enabled; nothing for an index outside the list.
    void Draw(QPainter &painter, int x, int y, int index, bool enabled = true) const;

signals:
    /// The images changed.
    void Change();

private:
    int m_width;
    int m_height;
    QVector<QPixmap> m_images;
};
