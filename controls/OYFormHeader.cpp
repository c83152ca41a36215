/*
 * Draws a form title bar: a sunken panel 30 pixels high. Without a skin it fills itself with a
 * left-to-right gradient, then draws the title and either a glyph from an image list or a circle.
 * Setters store a value and request a repaint, and the title and image-index setters also run
 * their change callbacks. The guarded image list and menu item repaint the bar when they are
 * destroyed. Without a layout, the bar pins itself to its parent's top edge by filtering the
 * parent's resize events, and Loaded completes it once the form is built.
 */
#include "OYFormHeader.h"

#include "ImageList.h"
#include "MainForm.h"
#include "SkinManager.h"

#include <QEvent>
#include <QPainter>

namespace {

// The gradient of a title bar: vertical bands from start at the left to end at the
// right, at most 255 of them and never more than the rectangle is wide.
void FillGradientBands(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end)
{
    const int width = rect.width();
    if (width <= 0 || rect.height() <= 0)
        return;
    const int bands = qMin(255, width);
    for (int i = 0; i < bands; ++i) {
        // Band edges come from integer division: a width of 510 gives 255 bands of 2 pixels, and a
        // width of 300 gives bands of 1 or 2 pixels whose edges still meet with no gap.
        const int left = rect.left() + i * width / bands;
        const int right = rect.left() + (i + 1) * width / bands;
        // Band i lies i/(bands−1) of the way from start to end, so the first band is exactly start
        // and the last exactly end; the single-band case avoids dividing by zero.
        const auto mix = [&](int from, int to) { return bands == 1 ? from : from + (to - from) * i / (bands - 1); };
        const QColor color(mix(start.red(), end.red()), mix(start.green(), end.green()),
                           mix(start.blue(), end.blue()));
        painter.fillRect(QRect(left, rect.top(), right - left, rect.height()), color);
    }
}

bool HasHandOverProperty(const QObject *object)
{
    // indexOfProperty finds only properties declared in the meta-object, not dynamic ones, so a
    // form must declare kHandOverProperty to receive title bars.
    return object && object->metaObject()->indexOfProperty(TOYFormHeader::kHandOverProperty) >= 0;
}

} // namespace

TOYFormHeader::TOYFormHeader(QWidget *parent)
    : QFrame(parent), m_startColor(99, 147, 206), m_endColor(229, 239, 255), m_titleFontColor(Qt::white)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_titleFont = QFont(QStringLiteral("MS Sans Serif"));
    m_titleFont.setPointSize(14);
    m_titleFont.setBold(true);
    if (parent) {
        // At the top of its parent across the whole width, unless a layout places it.
        parent->installEventFilter(this);
        FollowParentWidth();
    }
}

TOYFormHeader::~TOYFormHeader() = default;

void TOYFormHeader::FollowParentWidth()
{
    QWidget *parent = parentWidget();
    // A bar placed by a layout, or shown as its own window, is left where it is.
    if (parent && !parent->layout() && !isWindow())
        setGeometry(0, 0, parent->width(), height());
}

bool TOYFormHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FollowParentWidth();
    // Returning the base result means the parent's resize is only observed, never consumed.
    return QFrame::eventFilter(watched, event);
}

void TOYFormHeader::Repaint()
{
    // A hidden bar skips the update request; it is painted anyway when it is shown.
    if (isVisible())
        update();
}

void TOYFormHeader::SetStartColor(const QColor &color)
{
    if (color == m_startColor)
        return;
    m_startColor = color;
    update();
}

void TOYFormHeader::SetEndColor(const QColor &color)
{
    if (color == m_endColor)
        return;
    m_endColor = color;
    update();
}

void TOYFormHeader::SetTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    update();
    if (m_onTitleChange)
        m_onTitleChange(this);
}

void TOYFormHeader::SetTitleFont(const QFont &font)
{
    m_titleFont = font;
    update();
}

void TOYFormHeader::SetTitleFontColor(const QColor &color)
{
    m_titleFontColor = color;
    update();
}

void TOYFormHeader::SetImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    update();
    if (m_onImageIndexChange)
        m_onImageIndexChange(this);
}

void TOYFormHeader::SetImageList(TImageList *list)
{
    if (m_imageList)
        disconnect(m_imageList, nullptr, this, nullptr);
    m_imageList = list;
    if (list) {
        connect(list, &TImageList::Change, this, &TOYFormHeader::Repaint);
        // The guarded reference is already null by then; only the picture is left to fix.
        connect(list, &QObject::destroyed, this, &TOYFormHeader::Repaint);
    }
    Repaint();
}

void TOYFormHeader::SetMenuItem(QAction *item)
{
    if (m_menuItem)
        disconnect(m_menuItem, nullptr, this, nullptr);
    m_menuItem = item;
    if (!item)
        return;
    connect(item, &QObject::destroyed, this, &TOYFormHeader::Repaint);
    // An item without the dynamic property gives -1, which means no image.
    const QVariant index = item->property(kMenuItemImageIndexProperty);
    SetImageIndex(index.isValid() ? index.toInt() : -1);
    // The title is copied once, with mnemonic ampersands removed ("&Open" becomes "Open"). Only
    // the item's destruction is connected, so later text changes are not picked up.
    SetTitle(item->text().remove(QLatin1Char('&')));
}

void TOYFormHeader::SetElipsCiz(bool on)
{
    m_elipsCiz = on;
    update();
}

QString TOYFormHeader::GetTanim() const
{
    return QStringLiteral("VELMORAN - TOYFormHeader %1: form başlık çubuğu").arg(About());
}

void TOYFormHeader::AssignComponent(TOYFormHeader *other, bool withImage)
{
    if (!other)
        return;
    // Fields are written directly, bypassing the setters; the title, title font and circle flag
    // stay as they were.
    m_titleFontColor = other->m_titleFontColor;
    m_startColor = other->m_startColor;
    m_endColor = other->m_endColor;
    if (withImage) {
        m_imageList = other->m_imageList;
        m_imageIndex = other->m_imageIndex;
    }
    update();
}

void TOYFormHeader::Loaded()
{
    platform::SkinManager::Instance().ApplySection(this, QStringLiteral("TOOLBAR"));
    try {
        QObject *target = platform::MainForm();
        if (!HasHandOverProperty(target)) {
            QWidget *form = window();
            // A top-level bar is its own window(), and the comparison keeps it from being handed
            // to itself.
            target = form != this && HasHandOverProperty(form) ? form : nullptr;
        }
        if (target)
            target->setProperty(kHandOverProperty, QVariant::fromValue(this));
    } catch (...) {
        // A form's own handling of the new title bar never stops the form from loading.
    }
}

int TOYFormHeader::EffectiveImageIndex() const
{
    // A set menu item overrides ImageIndex. Its property is read again at each call, so a later
    // change shows at the next paint.
    if (m_menuItem) {
        const QVariant index = m_menuItem->property(kMenuItemImageIndexProperty);
        return index.isValid() ? index.toInt() : -1;
    }
    return m_imageIndex;
}

bool TOYFormHeader::DrawsImage() const
{
    return m_imageList && EffectiveImageIndex() >= 0;
}

QPoint TOYFormHeader::TitlePosition() const
{
    int x = 10;
    if (DrawsImage())
        x = m_imageList->Width() + 8;
    else if (m_elipsCiz)
        x = 40;
    // For example, an 18-pixel font height in a 30-pixel bar gives y 6.
    return QPoint(x, (height() - QFontMetrics(m_titleFont).height()) / 2);
}

void TOYFormHeader::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const platform::SkinManager &skin = platform::SkinManager::Instance();
    if (!skin.Active())
        FillGradientBands(painter, QRect(1, 1, width() + 1, height() - 3), m_startColor, m_endColor);
    else {
        const QColor skinColor = skin.SectionFontColor(platform::SkinManager::SectionOf(this));
        // While a skin is on, the skin's colour replaces m_titleFontColor and keeps it, so a
        // colour set through SetTitleFontColor is overwritten at the next paint unless the skin
        // gives NoColor.
        if (skinColor != platform::SkinManager::NoColor() && skinColor != m_titleFontColor)
            m_titleFontColor = skinColor;
    }

    painter.setFont(m_titleFont);
    painter.setPen(m_titleFontColor);
    const QPoint title = TitlePosition();
    // drawText at a point takes a baseline, so the ascent is added to the top of the text box from
    // TitlePosition.
    painter.drawText(title.x(), title.y() + QFontMetrics(m_titleFont).ascent(), m_title);

    painter.setRenderHint(QPainter::Antialiasing);
    if (DrawsImage()) {
        // A 16-pixel-high image in a 30-pixel bar starts at y 7.
        m_imageList->Draw(painter, 5, height() / 2 - m_imageList->Height() / 2, EffectiveImageIndex(), true);
    } else if (m_elipsCiz) {
        const int top = (height() - 20) / 2;
        painter.setBrush(m_endColor);
        painter.setPen(Qt::black);
        // The half-pixel offsets put the antialiased outline on pixel centres; in a 30-pixel bar
        // the top is 5, so the circle starts at y 5.5.
        painter.drawEllipse(QRectF(15.5, top + 0.5, 19, 19));
    }
}

void TOYFormHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    if (m_onDblClick)
        m_onDblClick(this);
}
