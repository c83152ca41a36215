/*
 * Paints a progress bar into an off-screen image and copies it to the widget on each paint.
 * Setters store a value and call Changed, and SetPosition accepts only values from 0 to Max.
 * Render draws the border, then the filled and unfilled parts, as colours or, when both images are
 * set, as images. The fill grows left to right for oyVertical and bottom to top otherwise. With
 * ShowText, the text is drawn white on black into a second image that serves as a coverage mask,
 * and each covered bar pixel moves toward a colour readable over it.
 */
#include "OYProgress.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The relative luminance of a colour (sRGB, 0 for black to 1 for white).
double Luminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        // This is the sRGB transfer curve: channels up to 0.03928 are scaled linearly, and higher
        // ones follow the 2.4 power.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The 0.05 keeps black from giving a zero divisor; black against white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour text takes over a pixel of the bar: its inverse when that reads well
// against it (a contrast of 3 to 1, as large text needs), else black or white.
QRgb ReadableInverse(QRgb under)
{
    // Flips the colour bits and forces full alpha: black becomes white, and (0,255,0) becomes
    // (255,0,255).
    const QRgb inverse = (under ^ 0x00FFFFFF) | 0xFF000000;
    if (Contrast(inverse, under) >= 3)
        return inverse;
    // For pure green, the inverse magenta has a contrast of about 2.3, under 3. Black (about 15.3)
    // then beats white (about 1.4).
    return Contrast(qRgb(0, 0, 0), under) >= Contrast(qRgb(255, 255, 255), under) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}

// Half to even: 12.5 is 12, 13.5 is 14.
int RoundEven(double v)
{
    const double r = std::nearbyint(v);  // the default rounding mode rounds to nearest even
    // A non-finite value gives 0 instead of an undefined conversion to int.
    return std::isfinite(r) ? int(r) : 0;
}

void Frame3D(QPainter &p, QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // Each call shrinks the rect by one pixel on every side, so the 3D style's two frames leave a
    // 2-pixel border and the bar fills the rest.
    r.adjust(1, 1, -1, -1);
}

} // namespace

TOYProgress::TOYProgress(QWidget *parent)
    : QWidget(parent)
{
    resize(100, 35);
}

void TOYProgress::Changed()
{
    // repaint paints at once, so a visible bar updates even inside a loop that does not return to
    // the event loop; a hidden bar only schedules an update.
    if (isVisible())
        repaint();
    else
        update();
}

void TOYProgress::SetBackColor(const QColor &c)
{
    m_backColor = c;
    Changed();
}

void TOYProgress::SetForeColor(const QColor &c)
{
    m_foreColor = c;
    Changed();
}

void TOYProgress::SetBorderStyle(TBorderStyle s)
{
    if (s == m_borderStyle)
        return;
    m_borderStyle = s;
    Changed();
}

void TOYProgress::SetCtl3D(bool on)
{
    if (on == m_ctl3D)
        return;
    m_ctl3D = on;
    Changed();
}

void TOYProgress::SetPosition(double value)
{
    // Repeated values and values outside 0 to Max are dropped without notice.
    if (value == m_position || value < 0 || value > m_max)
        return;
    m_position = value;
    Changed();
}

void TOYProgress::SetMax(double value)
{
    if (value == m_max)
        return;
    m_max = value;
    Changed();
}

void TOYProgress::SetMin(double value)
{
    if (value == m_min || value < 0)
        return;
    m_min = value;
    Changed();
}

void TOYProgress::SetShowText(bool on)
{
    if (on == m_showText)
        return;
    m_showText = on;
    Changed();
}

void TOYProgress::SetBackImage(const QImage &image)
{
    m_backImage = image;
    Changed();
}

void TOYProgress::SetForeImage(const QImage &image)
{
    m_foreImage = image;
    Changed();
}

void TOYProgress::SetOriention(TOreiention o)
{
    if (o == m_oriention)
        return;
    m_oriention = o;
    // Switching direction restarts the bar at 0, bypassing SetPosition.
    m_position = 0;
    Changed();
}

void TOYProgress::SetStatement(const QString &s)
{
    if (s == m_statement)
        return;
    m_statement = s;
    Changed();
}

void TOYProgress::SetShowPosition(bool on)
{
    if (on == m_showPosition)
        return;
    m_showPosition = on;
    Changed();
}

double TOYProgress::Percentage() const
{
    // Position as a percentage of Max: 25 of 200 gives 12.5, and a Max of 0 or less gives 0.
    return m_max > 0 ? m_position / (m_max / 100) : 0;
}

int TOYProgress::GetPosition() const
{
    // 12.5 rounds to 12, not 13.
    return RoundEven(Percentage());
}

QString TOYProgress::ProgressText() const
{
    QString text = m_statement;
    if (m_showPosition)
        text += QStringLiteral(" (%1/%2)").arg(RoundEven(m_position)).arg(RoundEven(m_max));
    // With statement "Copy", ShowPosition on, position 25 and Max 200, the text is "Copy (25/200)
    // %12".
    text += QStringLiteral(" %") + QString::number(GetPosition());
    return text;
}

void TOYProgress::Render()
{
    // The work image is reallocated only when the widget's size changes; otherwise it is cleared
    // and reused.
    if (m_work.size() != size())
        m_work = QImage(size(), QImage::Format_RGB32);
    m_work.fill(palette().color(QPalette::Window));
    QPainter p(&m_work);
    QRect area = rect();
    if (m_borderStyle != bsNone) {
        if (m_ctl3D) {
            Frame3D(p, area, palette().color(QPalette::Dark), palette().color(QPalette::Light));
            Frame3D(p, area, Qt::black, palette().color(QPalette::Light));
        } else {
            Frame3D(p, area, Qt::black, Qt::black);
        }
    }
    const double pct = Percentage();
    const bool images = !m_backImage.isNull() && !m_foreImage.isNull();
    if (m_oriention == oyVertical) {
        // For oyVertical the fill grows from the left: a 96-pixel area at 50% fills 48 pixels.
        const int extent = int(area.width() / 100.0 * pct);
        if (!images) {
            p.fillRect(QRect(area.left() + extent, area.top(), area.width() - extent, area.height()), m_backColor);
            if (m_position > 0)
                p.fillRect(QRect(area.left(), area.top(), extent, area.height()), m_foreColor);
        } else {
            p.drawImage(area.adjusted(0, 0, -1, -1), m_backImage);
            if (m_position > 0 && area.right() > 0) {
                // Takes the same share of the fore image's width as the fill takes of the bar. A
                // 200-pixel image with extent 48 and right 98 gives 97 pixels, and the check above
                // keeps the divisor nonzero.
                const int part = int(m_foreImage.width() * double(extent) / area.right());
                p.drawImage(QRect(area.left(), area.top(), extent, area.height() - 1), m_foreImage,
                            QRect(0, 0, part, m_foreImage.height()));
            }
        }
    } else {
        // In the other direction the fill rises from the bottom edge by this many pixels.
        const int extent = int(area.height() / 100.0 * pct);
        if (!images) {
            p.fillRect(area, m_backColor);
            if (m_position > 0)
                p.fillRect(QRect(area.left(), area.bottom() + 1 - extent, area.width(), extent), m_foreColor);
        } else if (m_position <= 0) {
            p.drawImage(area, m_backImage);
        } else {
            // White is the transparent colour of both images.
            const auto keyed = [](const QImage &src) {
                QImage img = src.convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        if ((img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                            img.setPixel(x, y, 0);
                return img;
            };
            // The fore image covers the whole area first. The top, unfilled share of the back
            // image is then drawn over it, leaving the fore image visible in the bottom extent
            // pixels.
            p.drawImage(area, keyed(m_foreImage));
            const int unfilled = area.height() - extent;
            // The back image's source shrinks by the filled share: a 40-pixel image with extent 10
            // in an area 30 high gives 40 − 13 = 27 rows.
            const int srcHeight = m_backImage.height() - int(m_backImage.height() * double(extent) / area.height());
            p.drawImage(QRect(area.left(), area.top(), area.width(), unfilled), keyed(m_backImage),
                        QRect(0, 0, m_backImage.width(), srcHeight));
        }
    }
    p.end();
    if (!m_showText)
        return;
    // The text in white on black, laid over the bar below: inverted over both parts.
    if (m_text.size() != size())
        m_text = QImage(size(), QImage::Format_RGB32);
    // Black means zero coverage, and the white text drawn next becomes the mask read below.
    m_text.fill(Qt::black);
    QString text = ProgressText();
    if (OnProgressChangeText)
        OnProgressChangeText(this, text);
    QPainter t(&m_text);
    t.setFont(font());
    t.setPen(Qt::white);
    const QSize textSize = t.fontMetrics().size(Qt::TextSingleLine, text);
    const QPoint at(width() / 2 - textSize.width() / 2, height() / 2 - textSize.height() / 2);
    t.drawText(QRect(at, textSize), Qt::TextSingleLine, text);
    t.end();
    // Each pixel of the text takes the inverse of the bar under it (exclusive-or with
    // white), unless the inverse is hard to read there (a mid-tone bar: green gives
    // pink): then black or white, whichever stands out more. A glyph's soft edge blends
    // toward that colour by its coverage, not by its bits.
    for (int y = 0; y < m_text.height(); ++y) {
        const QRgb *text = reinterpret_cast<const QRgb *>(m_text.constScanLine(y));
        QRgb *bar = reinterpret_cast<QRgb *>(m_work.scanLine(y));
        for (int x = 0; x < m_text.width(); ++x) {
            // The grey level of the white text is its coverage, from 0 to 255; black pixels leave
            // the bar untouched.
            const int coverage = qGray(text[x]);
            if (coverage == 0)
                continue;
            const QRgb under = bar[x];
            const QRgb ink = ReadableInverse(under);
            // Blends by coverage: at 255 the pixel becomes the ink, and at 128 it lands about
            // halfway.
            const auto mix = [coverage](int from, int to) { return from + (to - from) * coverage / 255; };
            bar[x] = qRgb(mix(qRed(under), qRed(ink)), mix(qGreen(under), qGreen(ink)), mix(qBlue(under), qBlue(ink)));
        }
    }
}

void TOYProgress::paintEvent(QPaintEvent *)
{
    // The whole bar is rebuilt on every paint, whatever region was exposed.
    Render();
    QPainter p(this);
    p.drawImage(0, 0, m_work);
}
