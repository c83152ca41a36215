// Drawing of the smart tab bar: everything goes to an ARGB back buffer (not
// premultiplied, so a pixel of alpha 0 keeps its colour) that reaches the window in one
// copy; pixel work runs on the buffers' scan lines.

#include "OySmartTabsU.h"

#include "ComboEdit.h"
#include "ImageList.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace {

// The family's colour integers are $00BBGGRR.
QColor FromColorRef(int value)
{
    // Takes red from the low byte, green from the next and blue from the third, and ignores the
    // top byte; for example 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

QColor WithAlpha(int value, int alpha)
{
    QColor color = FromColorRef(value);
    color.setAlpha(alpha);
    return color;
}

// Vertical gradient over a band 10 wide and `height` high, repeated below it.
QBrush Gradient(int top, int bottom, int height)
{
    // The stops run from y 0 to `height` in the painter's logical coordinates, not the shape's, so
    // a tab whose outline starts at y 2 begins two pixels into the ramp, and any pixel below
    // `height` starts the ramp again.
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, FromColorRef(top));
    gradient.setColorAt(1, FromColorRef(bottom));
    gradient.setSpread(QGradient::RepeatSpread);
    return QBrush(gradient);
}

// Picks the colour pair for the tab's state; any state other than hot or selected gets the normal
// pair. PaintTab uses these only when its Flat argument is false.
QBrush TabGradient(TOySmartTabs::TabState state)
{
    switch (state) {
    case TOySmartTabs::stHot:
        return Gradient(4227072, 8454016, 27);
    case TOySmartTabs::stSelected:
        return Gradient(16313833, 14857895, 27);
    default:
        return Gradient(16777215, 15790320, 27);
    }
}

// Pressed takes precedence over hot, so a button that is both gets the pressed pair.
QBrush ButtonGradient(bool pressed, bool hot)
{
    if (pressed)
        return Gradient(16744448, 13986304, 23);
    if (hot)
        return Gradient(4227072, 8454016, 23);
    return Gradient(16777215, 12632256, 23);
}

// The outline fades from grey level c0 at alpha a0 to grey level c1 at alpha a1 down `height`
// pixels, then repeats.
QPen ArrowPen(int height, int a0, int c0, int a1, int c1)
{
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor(c0, c0, c0, a0));
    gradient.setColorAt(1, QColor(c1, c1, c1, a1));
    gradient.setSpread(QGradient::RepeatSpread);
    return QPen(QBrush(gradient), 0.5);
}

// A point outside the mask counts as a miss. A pixel counts as a hit when any of its RGB bits are
// set, whatever its alpha, so only the opaque black fill from PaintBar reads as empty.
inline bool MaskHit(const QImage &mask, int x, int y)
{
    if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height())
        return false;
    return (reinterpret_cast<const QRgb *>(mask.constScanLine(y))[x] & 0x00ffffff) != 0;
}

} // namespace

// Without Transparent or a parent, the buffer holds the background colour at alpha 0. The buffer
// is not premultiplied, so the RGB survives, and RenderBar drops alpha, so that colour is what
// shows.
QImage TOySmartTabs::BackgroundImage()
{
    QImage back(size(), QImage::Format_ARGB32);
    const QColor color = FromColorRef(FColorBackground);
    if (FTransparent && parentWidget()) {
        back.fill(color);
        // The parent without its children, as it shows behind the bar.
        parentWidget()->render(&back, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    } else {
        back.fill(qRgba(color.red(), color.green(), color.blue(), 0));
    }
    return back;
}

// Copies background pixels back into an FTabOverLap-wide strip starting at X0, only where the
// mask's outline lies. Rows run from FTabOffsetTop to height-2, which leaves the bottom base line
// to PaintActiveBase.
void TOySmartTabs::ClearOverlapZone(QImage &Target, const QImage &Back, int BackX, const QImage &Mask, int X0,
                                    bool Mirror)
{
    const int ov = FTabOverLap;
    const int maskRight = Mask.width() - 1;
    for (int y = FTabOffsetTop; y <= Target.height() - 2; ++y) {
        auto *row = reinterpret_cast<QRgb *>(Target.scanLine(y));
        const auto *backRow = reinterpret_cast<const QRgb *>(Back.constScanLine(y));
        for (int c = 0; c < ov; ++c) {
            // The left zone meets the right end of the left neighbour's outline; the
            // right zone meets the right neighbour's left end.
            const int x = X0 + c;
            // Example: with FTabWidth 120 the mask is 121 wide, so maskRight is 120, and with ov
            // 20 a plain zone reads mask columns 100..119 while a mirrored zone reads columns
            // 0..19.
            const int maskX = Mirror ? c : maskRight - ov + c;
            if (x < 0 || x >= Target.width() || !MaskHit(Mask, maskX, y))
                continue;
            // BackX maps Target columns to Back columns; every caller here passes 0 because Target
            // and Back share coordinates.
            const int bx = x + BackX;
            if (bx >= 0 && bx < Back.width())
                row[x] = backRow[bx];
        }
    }
}

// Rewrites the whole bottom row. It is grey 128 outside (Left, Right], the bar colour at the
// edges, and strictly inside the bar colour is replaced by the active tab colour blended over the
// background. Left = Right = -2 yields an unbroken grey line.
void TOySmartTabs::PaintActiveBase(QImage &Target, const QImage &Back, int BackX, int Left, int Right)
{
    const int y = Target.height() - 1;
    auto *row = reinterpret_cast<QRgb *>(Target.scanLine(y));
    const auto *backRow = reinterpret_cast<const QRgb *>(Back.constScanLine(y));
    const QColor bar = FromColorRef(FColorBackground);
    const QColor tab = FromColorRef(FColorTabActive);
    const int level = FLevelTabActive;
    for (int x = 0; x < Target.width(); ++x) {
        // Base line, erased under the active tab, the whole row opaque.
        QRgb pixel = (x > Left && x <= Right) ? qRgb(bar.red(), bar.green(), bar.blue()) : qRgb(128, 128, 128);
        if (x > Left && x < Right) {
            const int bx = x + BackX;
            const QRgb under = bx >= 0 && bx < Back.width() ? backRow[bx] : pixel;
            // Moves each channel level/256 of the way from background to tab colour; for example
            // background 0, colour 255 and level 192 give (255*192)>>8 = 191, and the pixel's
            // alpha becomes the level.
            const auto blend = [level](int background, int colour) {
                return background + (((colour - background) * level) >> 8);
            };
            pixel = qRgba(blend(qRed(under), tab.red()), blend(qGreen(under), tab.green()),
                          blend(qBlue(under), tab.blue()), level);
        }
        row[x] = pixel;
    }
}

// The cross is 6 by 6, with its lower-left corner 24 pixels left of the tab's right edge. With
// FTabsHeight 25 and FTabOffsetTop 2, gy = 12 + 2 + 4 = 18.
void TOySmartTabs::PaintCloseGlyph(QPainter &P, int Index, int Right)
{
    const qreal gx = Right - 24;
    const qreal gy = FTabsHeight / 2 + FTabOffsetTop + 4;
    // Only the tab recorded in FTabX gets the hot circle, and only while FHotClose is set; the
    // circle turns dark while the glyph is pressed.
    const bool hot = Index == FTabX && FHotClose;
    if (hot) {
        P.setPen(Qt::NoPen);
        P.setBrush(FCloseDown ? QColor(52, 52, 52) : QColor(192, 52, 52));
        P.drawEllipse(QRectF(gx - 3, gy - 9, 12, 12));
    }
    P.setPen(QPen(hot ? QColor(255, 255, 255) : FromColorRef(FCloseBtnColor), 1.3));
    P.drawLine(QPointF(gx, gy - 6), QPointF(gx + 6, gy));
    P.drawLine(QPointF(gx + 6, gy - 6), QPointF(gx, gy));
}

void TOySmartTabs::PaintText(QPainter &P, QRect TextRect, const QString &Text, TabState State)
{
    const int text = State == stSelected ? FColorTxtActive : State == stHot ? FColorTxtHot : FColorTxtInActive;
    const int outline = State == stSelected ? FColorOutActive : State == stHot ? FColorOutHot : FColorOutInActive;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // This branch builds a fresh font of the same family and size, trims 4 pixels off the bottom
    // of the text box, ignores Outline, and puts the widget font back afterwards.
    if (FGdiPTExt) {
        QFont font(this->font().family());
        font.setPointSizeF(this->font().pointSizeF());
        P.setFont(font);
        P.setPen(FromColorRef(text));
        P.drawText(QRect(TextRect.left(), TextRect.top(), TextRect.width(), TextRect.height() - 4), flags, Text);
        P.setFont(this->font());
        return;
    }
    P.setFont(font());
    // The outline colour is drawn four times, each copy shifted one pixel left, right, down or up,
    // and the text colour then goes on top.
    if (FOutline) {
        P.setPen(FromColorRef(outline));
        for (const QPoint shift : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, 1), QPoint(0, -1)})
            P.drawText(TextRect.translated(shift), flags, Text);
    }
    P.setPen(FromColorRef(text));
    P.drawText(TextRect, flags, Text);
}

// Pinned tabs always take kPinnedTabWidth. The steps are ordered so that the shape is filled
// first, then overlap pixels are restored and the active base line redrawn, then icon, close glyph
// and text go on top. OnCustomDraw runs last, so it can paint over all of them.
void TOySmartTabs::PaintTab(QPainter &P, QImage &Target, const QImage &Back, int BackX, const QImage &Mask, int Index,
                            int X0, int Bottom, TabState State, bool ClearOverlap, bool CloseGlyph, bool Flat)
{
    const bool pinned = TabPinned(Index);
    const int W = pinned ? kPinnedTabWidth : FTabWidth;
    const QPolygon shape = Outline(X0, W, Bottom);
    if (Flat) {
        const int colour = State == stSelected ? FColorTabActive : State == stHot ? FColorTabHot : FColorTabInActive;
        const int level = State == stSelected ? FLevelTabActive : State == stHot ? FLevelTabHot : FLevelTabInActive;
        P.setBrush(WithAlpha(colour, level));
    } else {
        P.setBrush(TabGradient(State));
    }
    const int border = State == stSelected ? FColorBrdActive : State == stHot ? FColorBrdHot : FColorBrdInActive;
    P.setPen(QPen(FromColorRef(border), 1));
    P.drawPolygon(shape);

    // The callers loop from the last tab to the first, so the left neighbour is painted after this
    // tab. Clearing this strip first lets that neighbour's right end sit on background rather than
    // on this tab.
    if (ClearOverlap)
        ClearOverlapZone(Target, Back, BackX, Mask, X0, false);
    if (State == stSelected)
        PaintActiveBase(Target, Back, BackX, X0, X0 + W);

    // The text box is inset by the overlap on both sides and runs from the top offset to the
    // bottom row.
    QRect textRect(QPoint(X0 + FTabOverLap, FTabOffsetTop), QPoint(X0 + W - FTabOverLap, height() - 1));
    // A pinned tab always asks for an icon. Other tabs need ShowImages, and with AutoHideImages
    // also a tab width above 80. The handler may leave -1, and then no icon is drawn.
    const bool iconAllowed =
        FImages && OnGetImageIndex && (pinned || (FShowImages && (FTabWidth > 80 || !FImageHide)));
    if (iconAllowed) {
        int image = -1;
        OnGetImageIndex(this, Index, image);
        if (image >= 0) {
            // The icon is centred vertically as if 16 pixels high, and the text then moves 16
            // pixels right.
            const int y = FTabOffsetTop + (height() - FTabOffsetTop) / 2 - 8;
            const int x = pinned ? textRect.left() + (textRect.width() - FImages->Width()) / 2 : textRect.left() - 3;
            FImages->Draw(P, x, y, image);
            textRect.setLeft(textRect.left() + 16);
        }
    }
    // A pinned tab never gets a close glyph or text; only OnCustomDraw can label it.
    if (CloseGlyph && !pinned) {
        PaintCloseGlyph(P, Index, X0 + W);
        textRect.setRight(textRect.right() - 10);
    }
    if (!pinned)
        PaintText(P, textRect, GetTabName(Index), State);
    if (OnCustomDraw)
        OnCustomDraw(this, P, shape.boundingRect(), GetTabName(Index), State, Index);
}

void TOySmartTabs::PaintAddButton(QPainter &P, const QPolygonF &Shape, qreal, qreal, int PlusX, int PlusY)
{
    P.setBrush(ButtonGradient(FButtonDown, FHotButton));
    P.setPen(QPen(FromColorRef(12632256), 1));
    P.drawPolygon(Shape);
    const int a = PlusX, b = PlusY;
    const QPolygonF plus({QPointF(a, b), QPointF(a + 3, b), QPointF(a + 3, b - 3), QPointF(a + 6, b - 3),
                          QPointF(a + 6, b), QPointF(a + 9, b), QPointF(a + 9, b + 3), QPointF(a + 6, b + 3),
                          QPointF(a + 6, b + 6), QPointF(a + 3, b + 6), QPointF(a + 3, b + 3), QPointF(a, b + 3)});
    P.setBrush(QColor(255, 255, 255));
    P.setPen(ArrowPen(12, 64, 0, 48, 128));
    P.drawPolygon(plus);
}

void TOySmartTabs::PaintArrow(QPainter &P, const QPolygonF &Shape, bool Enabled)
{
    P.setBrush(Enabled ? WithAlpha(FColorTabActive, FLevelTabActive) : WithAlpha(FColorTabInActive, FLevelTabInActive));
    P.setPen(ArrowPen(8, 94, 0, 88, 48));
    P.drawPolygon(Shape);
}

// ClsBtnX becomes the right end of the last tab, where the add button starts. PaintBar returns
// before this when there are no tabs, so `last` is at least 0 here.
void TOySmartTabs::PaintNormal(QPainter &P, QImage &Buffer, const QImage &Back, const QImage &Mask)
{
    const int bottom = height() - 1;
    const int last = TabCount() - 1;
    ClsBtnX = TabLeft(last) + TabWidthOf(last);
    for (int i = last; i >= 0; --i) {
        if (i == FActiveTab)
            continue;
        const bool clear = i != 0 && i != FActiveTab + 1 && !FSeeThruTabs;
        // Inactive tabs show the glyph only when ShowClose is on and either AutoHideClose is off
        // or the tab is wider than FMinCloseWidth. The active tab below ignores the width rule.
        const bool glyph = FShowClose && (!FCloseHide || FTabWidth > FMinCloseWidth);
        PaintTab(P, Buffer, Back, 0, Mask, i, TabLeft(i), bottom, i == FHotIdx ? stHot : stNormal, clear, glyph, false);
    }
    if (FActiveTab >= 0 && FActiveTab <= last) {
        // While a drag is in progress, the active tab follows FDragX and neither overlap strip is
        // cleared, so the neighbours stay visible under it.
        const int x0 = FDragging ? FDragX : TabLeft(FActiveTab);
        if (!FDragging && !FSeeThruTabs) {
            ClearOverlapZone(Buffer, Back, 0, Mask, x0, false);
            // The mirrored strip reads the mask's left end, which is where the right neighbour's
            // outline begins.
            ClearOverlapZone(Buffer, Back, 0, Mask, x0 + TabWidthOf(FActiveTab) - FTabOverLap, true);
        }
        PaintTab(P, Buffer, Back, 0, Mask, FActiveTab, x0, bottom, stSelected, false, FShowClose, false);
    }
    if (FShowButton) {
        const int t = FTabOffsetTop;
        PaintAddButton(P, QPolygonF(AddButtonArea()), t + 6, 15, ClsBtnX + 4, t + 12);
    }
}

// Lays out the pinned tabs drawn flat, then the left arrow, then the scroll view of width BmTwidth
// at BmTabs, then the right arrow and the add button. The scrolling tabs are painted into their
// own image covering only the visible range.
void TOySmartTabs::PaintScroll(QPainter &P, QImage &Buffer, const QImage &Back, const QImage &Mask)
{
    const int ov = FTabOverLap;
    const int h = height();
    // Pinned area: flat translucent tabs.
    bool pinnedActive = false;
    for (int i = FPinnedTabs - 1; i >= 0; --i) {
        if (i == FActiveTab) {
            pinnedActive = true;
            continue;
        }
        PaintTab(P, Buffer, Back, 0, Mask, i, TabLeft(i), h - 1, i == FHotIdx ? stHot : stNormal,
                 i != 0 && i != FActiveTab + 1 && !FSeeThruTabs, false, true);
    }
    if (pinnedActive)
        PaintTab(P, Buffer, Back, 0, Mask, FActiveTab, FDragging ? FDragX : TabLeft(FActiveTab), h - 1, stSelected,
                 false, false, true);
    else
        PaintActiveBase(Buffer, Back, 0, -2, -2);

    // Left arrow.
    {
        // Points left, and is enabled unless the view is scrolled fully to the start.
        const qreal i = BmPWidth + 12, k = h - 7;
        PaintArrow(P, QPolygonF({QPointF(i, k), QPointF(i - 6, k - 6), QPointF(i - 6, k - 7), QPointF(i, k - 13),
                                 QPointF(i + 2, k - 11), QPointF(i - 2, k - 7), QPointF(i - 2, k - 6),
                                 QPointF(i + 2, k - 2)}),
                   ScrollOff != 0);
    }

    // The scroll view: only the visible scrolling tabs.
    const int step = FTabWidth - ov;
    // Example: ScrollView (250, 480) and step 100 (tab width 120 less overlap 20) give first = 1
    // and last = min(4, ScrollTabs-1). Starting one tab earlier covers a tab that overlaps into
    // view from the left.
    const int first = qMax(0, ScrollView.x() / step - 1);
    const int last = qMin(ScrollView.y() / step, ScrollTabs - 1);
    if (last >= first) {
        // With first 1 and last 4 the width is 4*100 + 20 + 1 = 421, so the last tab's overlap and
        // its right outline pixel fit.
        const int viewWidth = (last - first + 1) * step + ov + 1;
        const int viewOrigin = BmPWidth + 20 - ScrollOff + first * step; // bar x of view x 0
        QImage view(viewWidth, h, QImage::Format_ARGB32);
        const QColor bar = FromColorRef(FColorBackground);
        view.fill(qRgba(bar.red(), bar.green(), bar.blue(), 0));
        // When Transparent is on, the view starts as the parent background taken from Back;
        // otherwise it is the bar colour at alpha 0.
        if (FTransparent) {
            for (int y = 0; y < h; ++y) {
                auto *row = reinterpret_cast<QRgb *>(view.scanLine(y));
                const auto *backRow = reinterpret_cast<const QRgb *>(Back.constScanLine(y));
                for (int x = 0; x < viewWidth; ++x) {
                    const int bx = x + viewOrigin;
                    if (bx >= 0 && bx < Back.width())
                        row[x] = backRow[bx];
                }
            }
        }
        // Taken before any tab is painted, so overlap clearing and the base line inside the view
        // restore plain background.
        QImage viewBack = view.copy();
        {
            QPainter vp(&view);
            vp.setRenderHint(QPainter::Antialiasing);
            vp.setFont(font());
            // The active tab's index among the scrolling tabs; it is negative when the active tab
            // is pinned.
            const int activeK = FActiveTab - FPinnedTabs;
            for (int k = last; k >= first; --k) {
                if (k == activeK)
                    continue;
                const int x = (k - first) * step;
                const int index = k + FPinnedTabs;
                PaintTab(vp, view, viewBack, 0, Mask, index, x, h - 1, index == FHotIdx ? stHot : stNormal,
                         k != 0 && k != activeK + 1 && !FSeeThruTabs, false, false);
            }
            if (activeK >= first && activeK <= last && activeK >= 0) {
                int x = (activeK - first) * step;
                // During a drag the active tab follows the mouse, converted to view coordinates
                // and clamped so the tab stays inside the view.
                if (FDragging && FDragX != -1972)
                    x = qBound(0, FDragX - viewOrigin, viewWidth - FTabWidth - 1);
                PaintTab(vp, view, viewBack, 0, Mask, FActiveTab, x, h - 1, stSelected, false, FShowClose, false);
            } else {
                PaintActiveBase(view, viewBack, 0, -2, -2);
            }
        }
        P.save();
        P.setCompositionMode(QPainter::CompositionMode_Source);
        // Source mode replaces buffer pixels, alpha included, instead of blending over them.
        // Example: ScrollOff 150 with first 1 and step 100 starts copying at view x 50.
        P.drawImage(QPoint(BmTabs.left(), 0), view, QRect(ScrollOff - first * step, 0, BmTwidth, h));
        P.restore();
    }

    // Right arrow.
    {
        // Mirrors the left arrow, and is enabled unless ScrollOff has reached ScrollMax.
        const qreal i = BmPWidth + 20 + BmTwidth + 7, k = h - 7;
        PaintArrow(P, QPolygonF({QPointF(i, k), QPointF(i + 6, k - 6), QPointF(i + 6, k - 7), QPointF(i, k - 13),
                                 QPointF(i - 2, k - 11), QPointF(i + 2, k - 7), QPointF(i + 2, k - 6),
                                 QPointF(i - 2, k - 2)}),
                   ScrollOff != ScrollMax);
    }
    if (FShowButton) {
        // In scroll mode the add button is a 17-by-17 square with clipped corners, 20 pixels past
        // the right arrow's area.
        const qreal p = BmPWidth + 20 + BmTwidth + 20, q = FTabOffsetTop + 4;
        PaintAddButton(P,
                       QPolygonF({QPointF(p + 1, q + 17), QPointF(p, q + 16), QPointF(p, q + 1), QPointF(p + 1, q),
                                  QPointF(p + 16, q), QPointF(p + 17, q + 1), QPointF(p + 17, q + 16),
                                  QPointF(p + 16, q + 17)}),
                       q, 17, int(p) + 4, FTabOffsetTop + 11);
    }
}

// The buffer is always reset to the background first, so with no tabs only the background shows.
// `back` keeps that background for the overlap and base-line restores.
void TOySmartTabs::PaintBar(QImage &Buffer)
{
    Buffer = BackgroundImage();
    if (FTabs.isEmpty())
        return;
    const QImage back = Buffer.copy();
    CalcTabLayout();
    FTabsHeight = height() - FTabOffsetTop - 1;
    // The mask holds one normal-width tab outline, white on opaque black. Every tab uses it to
    // decide which overlap pixels to restore.
    QImage mask(FTabWidth + 1, height(), QImage::Format_ARGB32);
    mask.fill(qRgba(0, 0, 0, 255));
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setBrush(QColor(255, 255, 255));
        mp.setPen(QPen(FromColorRef(FColorBrdHot), 1));
        mp.drawPolygon(Outline(0, FTabWidth, height() - 1));
    }
    QPainter p(&Buffer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    if (ScrollMode)
        PaintScroll(p, Buffer, back, mask);
    else
        PaintNormal(p, Buffer, back, mask);
}

// FBmp's bytes are read as RGB32, which has the same layout with alpha ignored, and copied so the
// result owns its pixels. A grey separator line is then drawn at y 27.
QImage TOySmartTabs::RenderBar()
{
    PaintBar(FBmp);
    // The window copy ignores alpha, as a plain bit copy does.
    QImage shown = QImage(FBmp.constBits(), FBmp.width(), FBmp.height(), FBmp.bytesPerLine(), QImage::Format_RGB32)
                       .copy();
    QPainter p(&shown);
    p.setPen(FromColorRef(10066329));
    p.drawLine(0, 27, width(), 27);
    return shown;
}

// Nothing is drawn while InCreate is set. Otherwise the whole bar is rebuilt and copied on every
// paint, whatever the update region.
void TOySmartTabs::paintEvent(QPaintEvent *)
{
    if (InCreate)
        return;
    const QImage shown = RenderBar();
    QPainter p(this);
    p.drawImage(0, 0, shown);
}
