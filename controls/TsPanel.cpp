/*
 * Paints the panel from the outside in: an optional one-pixel border, then the outer and inner
 * bevels, each shrinking the remaining rectangle, then the caption centred in what is left. Every
 * setter that changes the frame goes through UpdateMargins, which sets the contents margins to
 * FrameSize and repaints, so children laid out by the panel stay inside the frame.
 */
#include "TsPanel.h"

#include <QPainter>

namespace {

// One bevel of width w along the rectangle's edges, light above and left for a raised
// one; the rectangle shrinks by w.
void DrawBevel(QPainter &painter, QRect &rect, TBevelCut cut, int width, const QPalette &palette)
{
    // No bevel draws nothing and takes no room, while bvSpace draws nothing but still takes its
    // width.
    if (cut == bvNone)
        return;
    if (cut != bvSpace) {
        const QColor topLeft = cut == bvRaised ? palette.color(QPalette::Light) : palette.color(QPalette::Dark);
        const QColor bottomRight = cut == bvRaised ? palette.color(QPalette::Dark) : palette.color(QPalette::Light);
        // Each pass draws one ring of pixels, moved in by i; with width 2 on a 100x40 rectangle
        // the second ring runs from (1,1) to (98,38).
        for (int i = 0; i < width; ++i) {
            const QRect r = rect.adjusted(i, i, -i, -i);
            painter.setPen(topLeft);
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(bottomRight);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        }
    }
    // The rectangle shrinks for bvSpace too, so the inner bevel and the caption sit inside the
    // gap.
    rect.adjust(width, width, -width, -width);
}

} // namespace

TsPanel::TsPanel(QWidget *owner) : QFrame(owner)
{
    setAutoFillBackground(true);
    UpdateMargins();
}

void TsPanel::SetBevelOuter(TBevelCut value)
{
    m_bevelOuter = value;
    UpdateMargins();
}

void TsPanel::SetBevelInner(TBevelCut value)
{
    m_bevelInner = value;
    UpdateMargins();
}

void TsPanel::SetBevelWidth(int value)
{
    // A width below 1 becomes 1, so a bevel that is set always takes room.
    m_bevelWidth = qMax(1, value);
    UpdateMargins();
}

void TsPanel::SetBorderStyle(TPanelBorderStyle value)
{
    m_borderStyle = value;
    UpdateMargins();
}

void TsPanel::SetCaption(const QString &value)
{
    m_caption = value;
    update();
}

int TsPanel::FrameSize() const
{
    // Example: bsSingle, a raised outer bevel, a lowered inner bevel and width 2 give 1 + 2 + 2 =
    // 5 pixels per side; this must match what paintEvent draws, or children overlap the frame.
    return (m_borderStyle == bsSingle ? 1 : 0) + (m_bevelOuter != bvNone ? m_bevelWidth : 0)
           + (m_bevelInner != bvNone ? m_bevelWidth : 0);
}

void TsPanel::UpdateMargins()
{
    const int size = FrameSize();
    setContentsMargins(size, size, size, size);
    update();
}

void TsPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect rect = this->rect();
    if (m_borderStyle == bsSingle) {
        painter.setPen(palette().color(QPalette::WindowText));
        // With a one-pixel pen, drawRect covers one pixel more than the rectangle, so the -1 keeps
        // the border inside the widget.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        rect.adjust(1, 1, -1, -1);
    }
    // Outer before inner: each call shrinks rect, so the inner bevel lies inside the outer one.
    DrawBevel(painter, rect, m_bevelOuter, m_bevelWidth, palette());
    DrawBevel(painter, rect, m_bevelInner, m_bevelWidth, palette());
    if (!m_caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    }
}
