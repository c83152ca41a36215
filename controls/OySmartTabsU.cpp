/*
 * Draws a bar of tabs, each a caption with an optional guarded object (usually a form), and
 * handles clicking, closing, pinning, dragging, wheel scrolling and hints on it. AddForm attaches
 * a TFormEventControl hook to a form; the hook adds the tab, activates it when the form activates,
 * refreshes its caption on show or title change and deletes it when the form is destroyed. A tab
 * is pinned when its caption starts with FPinnedStr, and pinned tabs are kept at the front and
 * counted into FPinnedTabs by CalcTabLayout. CalcTabLayout sizes the tabs and, when the unpinned
 * ones do not fit, turns on scroll mode, where they slide by ScrollOff inside BmTabs between two
 * arrow zones while the pinned ones stay put.
 */
#include "OySmartTabsU.h"

#include "BalloonHint.h"
#include "ComboEdit.h"
#include "OYFormHeader.h"
#include "OyGenelServices.h"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

// ---------------------------------------------------------------- the per-form hook

TOySmartTabs::TFormEventControl::TFormEventControl(QWidget *form, TOySmartTabs *bar)
    : TFormWatch(form), FOyFormHeader(oymdi::FormHeader(form)), FOySmartTabs(bar)
{
    // AddObject makes the new tab the active one, so a form hooked here becomes the current tab at
    // once.
    bar->AddObject(oymdi::FormTitle(form), form);
}

TOySmartTabs::TFormEventControl::~TFormEventControl()
{
    // The hook dies with its form: the form is being destroyed.
    if (FOySmartTabs)
        FOySmartTabs->DeleteTab(static_cast<QObject *>(Form()));
}

void TOySmartTabs::TFormEventControl::FormActivated()
{
    if (!FOySmartTabs)
        return;
    try {
        FOySmartTabs->ActiveTabObj(Form());
    } catch (...) {
        // Activation from the form must never break the form's own activation.
    }
}

void TOySmartTabs::TFormEventControl::FormShown() { RefreshTitle(); }

void TOySmartTabs::TFormEventControl::TitleChanged() { RefreshTitle(); }

// Shared by show and title change. ReplaceTitle goes through SetTabName, so the pin marker stays
// in front of the new title.
void TOySmartTabs::TFormEventControl::RefreshTitle()
{
    if (FOySmartTabs)
        FOySmartTabs->ReplaceTitle(oymdi::FormTitle(Form()), Form());
}

// ---------------------------------------------------------------- construction

TOySmartTabs::TOySmartTabs(QWidget *parent)
    : QWidget(parent)
{
    // The bar undertakes to paint every pixel itself, so Qt does not clear the background before
    // each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::ClickFocus);
    resize(150, 30);
    setFixedHeight(FTabOffsetTop + 26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ScrollTimer.setInterval(25);
    connect(&ScrollTimer, &QTimer::timeout, this, [this] { ScrollStep(ScrollLeft); });
    FHintTimer.setInterval(20);
    connect(&FHintTimer, &QTimer::timeout, this, &TOySmartTabs::HintTick);
    // The search box starts hidden and narrow. AvailableWidth subtracts it only while it is
    // visible, so the tabs use the whole width until then.
    BlHint = new platform::BalloonHint(this);
    ScrollView = QPoint(0, 0);

    FAramaBtnEdit = new TsComboEdit(this);
    FAramaBtnEdit->setObjectName(QStringLiteral("OySmartTabsAramaBtnEdit"));
    FAramaBtnEdit->SetButtonVisible(false);
    FAramaBtnEdit->setFocusPolicy(Qt::ClickFocus);
    FAramaBtnEdit->setFixedWidth(kSearchClosedWidth);
    FAramaBtnEdit->hide();
    // Until this point Repaint does not call update, so nothing is scheduled for painting during
    // construction.
    InCreate = false;
}

// The menu and the result form are held by QPointer; data() is null when either is already gone,
// and deleting null does nothing.
TOySmartTabs::~TOySmartTabs()
{
    delete FDefPopup.data();
    delete FResultForm.data();
}

// ---------------------------------------------------------------- tab list

void TOySmartTabs::Repaint()
{
    if (!InCreate)
        update();
}

QObject *TOySmartTabs::TabObject(int Index) const
{
    // Returns null for an index out of range, and also for a tab whose object has been destroyed,
    // since the QPointer clears itself.
    return Index >= 0 && Index < TabCount() ? FTabs[Index].object.data() : nullptr;
}

QString TOySmartTabs::TabCaption(int Index) const
{
    return Index >= 0 && Index < TabCount() ? FTabs[Index].caption : QString();
}

QStringList TOySmartTabs::Tabs() const
{
    QStringList list;
    for (const TabItem &tab : FTabs)
        list << tab.caption;
    return list;
}

// Replaces every tab with a caption-only one, lays them out again and keeps the active index in
// range. With an empty list, qMin gives -1, which SetActiveTab turns into 0.
void TOySmartTabs::SetTabs(const QStringList &Tabs)
{
    FTabs.clear();
    for (const QString &caption : Tabs)
        FTabs.append({caption, nullptr});
    CalcTabLayout();
    SetActiveTab(qMin(FActiveTab, TabCount() - 1));
    if (OnTabChange)
        OnTabChange(this);
}

// With the offset at 0, a following ScrollToTab finds the tab right of the view and scrolls just
// far enough to bring its right edge to the view's end, which puts the last tab flush right unless
// ScrollMax clamps it.
void TOySmartTabs::ResetScrollToStart()
{
    ScrollOff = 0;
    ScrollView = QPoint(0, BmTwidth);
}

// The new tab becomes active by direct assignment, without SetActiveTab. Layout and scrolling are
// redone only in scroll mode for an unpinned tab, and OnTabChange is held back while InCreate is
// set. Returns the new index.
int TOySmartTabs::AddObject(const QString &Caption, QObject *Object)
{
    FTabs.append({Caption, Object});
    FActiveTab = TabCount() - 1;
    if (ScrollMode && !TabPinned(FActiveTab)) {
        CalcTabLayout();
        ResetScrollToStart();
        ScrollToTab(FActiveTab - FPinnedTabs);
    }
    Repaint();
    if (!InCreate && OnTabChange)
        OnTabChange(this);
    return FActiveTab;
}

// Inserts only before an existing tab, so Index equal to TabCount() is rejected. CalcTabLayout
// runs first so that FPinnedTabs already counts the new tab.
void TOySmartTabs::InsertObj(int Index, const QString &Caption, QObject *Object)
{
    if (Index < 0 || Index >= TabCount())
        return;
    FTabs.insert(Index, {Caption, Object});
    CalcTabLayout();
    int at = Index;
    const bool pinned = TabPinned(Index);
    // Pinned tabs stay first: FPinnedTabs now counts the new tab when it is pinned.
    if (pinned && Index > FPinnedTabs - 1) {
        // Example: with two pinned tabs, a pinned caption inserted at 4 makes FPinnedTabs 3 and is
        // moved to index 2, the end of the pinned group.
        MoveTab(Index, FPinnedTabs - 1);
        at = FPinnedTabs - 1;
    } else if (!pinned && Index < FPinnedTabs) {
        MoveTab(Index, FPinnedTabs);
        at = FPinnedTabs;
    }
    FActiveTab = at;
    if (ScrollMode && !pinned) {
        if (at == TabCount() - 1)
            ResetScrollToStart();
        ScrollToTab(at - FPinnedTabs);
    }
    Repaint();
    if (OnTabChange)
        OnTabChange(this);
}

// OnTabChange runs before the empty-list reset, so a handler sees FActiveTab as -1 when the last
// tab was removed.
void TOySmartTabs::DeleteTab(int Index)
{
    if (Index < 0 || Index >= TabCount())
        return;
    FTabs.removeAt(Index);
    if (FActiveTab > TabCount() - 1)
        FActiveTab = TabCount() - 1;
    if (OnTabChange)
        OnTabChange(this);
    if (FTabs.isEmpty()) {
        FPinnedTabs = 0;
        FActiveTab = 0;
    }
    if (ScrollMode && !TabPinned(FActiveTab)) {
        CalcTabLayout();
        if (FActiveTab == TabCount() - 1)
            ResetScrollToStart();
        ScrollToTab(FActiveTab - FPinnedTabs);
    }
    Repaint();
}

bool TOySmartTabs::DeleteTab(QObject *Object)
{
    const int index = FindTabIndex(Object);
    if (index < 0)
        return false;
    DeleteTab(index);
    return true;
}

// A null object never matches, which also keeps tabs whose object was destroyed (their QPointer
// reads null) from being found; the first match wins.
int TOySmartTabs::FindTabIndex(const QObject *Object) const
{
    if (!Object)
        return -1;
    for (int i = 0; i < TabCount(); ++i)
        if (FTabs[i].object.data() == Object)
            return i;
    return -1;
}

bool TOySmartTabs::ActiveTabObj(QObject *Object)
{
    const int index = FindTabIndex(Object);
    if (index < 0)
        return false;
    SetActiveTab(index);
    return true;
}

bool TOySmartTabs::ReplaceTitle(const QString &Title, QObject *Object)
{
    const int index = FindTabIndex(Object);
    if (index < 0)
        return false;
    // A pinned tab keeps its marker, so a new title never unpins it.
    SetTabName(index, Title);
    Repaint();
    return true;
}

// An index out of range falls back to 0 without calling OnTabChange. In scroll mode the strip then
// goes back to its start only when there are no pinned tabs.
void TOySmartTabs::SetActiveTab(int Index)
{
    if (Index >= 0 && Index < TabCount()) {
        FActiveTab = Index;
        if (ScrollMode && !TabPinned(Index)) {
            if (Index == TabCount() - 1)
                ResetScrollToStart();
            ScrollToTab(Index - FPinnedTabs);
        }
        Repaint();
        if (OnTabChange)
            OnTabChange(this);
        return;
    }
    FActiveTab = 0;
    if (ScrollMode && FPinnedTabs == 0)
        ScrollToTab(0);
    Repaint();
}

// Only reorders FTabs; callers adjust FActiveTab and FPinnedTabs themselves.
void TOySmartTabs::MoveTab(int From, int To)
{
    if (From == To || From < 0 || To < 0 || From >= TabCount() || To >= TabCount())
        return;
    FTabs.move(From, To);
}

// Moves the tab to the first unpinned slot and prefixes FPinnedStr. Does nothing when no marker is
// set or the tab is already pinned.
void TOySmartTabs::PinTab(int Index)
{
    if (Index < 0 || Index >= TabCount() || TabPinned(Index) || FPinnedStr.isEmpty())
        return;
    const int target = FPinnedTabs;
    const bool wasActive = Index == FActiveTab;
    MoveTab(Index, target);
    FTabs[target].caption = FPinnedStr + FTabs[target].caption;
    ++FPinnedTabs;
    // The tabs from the target up to the old index each shift right by one, and an active tab
    // among them follows. Example: with one pinned tab, pinning tab 4 while tab 2 is active moves
    // tab 4 to 1 and makes tab 3 active.
    if (wasActive)
        SetActiveTab(target);
    else if (FActiveTab >= target && FActiveTab < Index)
        FActiveTab = qMin(FActiveTab + 1, TabCount() - 1);
    Repaint();
}

// Takes the tab out of the pinned group. The count drops first, so target is the first slot after
// the remaining pinned tabs, and the marker is then cut from the caption.
void TOySmartTabs::UnPinTab(int Index)
{
    if (!TabPinned(Index))
        return;
    FPinnedTabs = qMax(0, FPinnedTabs - 1);
    const int target = FPinnedTabs;
    const bool wasActive = Index == FActiveTab;
    MoveTab(Index, target);
    FTabs[target].caption = FTabs[target].caption.mid(FPinnedStr.size());
    // Example: with three pinned tabs, unpinning tab 0 while tab 2 is active moves tab 0 to 2. The
    // old tabs 1 and 2 shift to 0 and 1, so the active index becomes 1.
    if (wasActive)
        SetActiveTab(target);
    else if (FActiveTab > Index && FActiveTab <= target && FActiveTab > 0)
        --FActiveTab;
    Repaint();
}

// Pinning lives only in the caption's prefix; with an empty FPinnedStr no tab counts as pinned.
bool TOySmartTabs::TabPinned(int Index) const
{
    return Index >= 0 && Index < TabCount() && !FPinnedStr.isEmpty() && FTabs[Index].caption.startsWith(FPinnedStr);
}

// Gives the name without the pin marker, as shown in the tab list menu and in hints.
QString TOySmartTabs::GetTabName(int Index) const
{
    if (Index < 0 || Index >= TabCount())
        return QString();
    return TabPinned(Index) ? FTabs[Index].caption.mid(FPinnedStr.size()) : FTabs[Index].caption;
}

void TOySmartTabs::SetTabName(int Index, const QString &Name)
{
    if (Index < 0 || Index >= TabCount())
        return;
    FTabs[Index].caption = TabPinned(Index) ? FPinnedStr + Name : Name;
}

// A null form, or one that already has a tab, is ignored; the hook's constructor adds the tab.
void TOySmartTabs::AddForm(QWidget *Form)
{
    if (!Form || FindTabIndex(Form) >= 0)
        return;
    new TFormEventControl(Form, this);
}

// Only a tab whose object is a QWidget is activated, and the activation is posted through
// oymdi::PostActivate.
void TOySmartTabs::ActivateTabForm(int Index)
{
    if (auto *form = qobject_cast<QWidget *>(TabObject(Index)))
        oymdi::PostActivate(form);
}

// ---------------------------------------------------------------- layout

int TOySmartTabs::AvailableWidth() const
{
    int width = this->width();
    // The box keeps a margin of 10 at its right; the tabs stop where it begins.
    if (FAramaBtnEdit && FAramaBtnEdit->isVisibleTo(this))
        width -= FAramaBtnEdit->width() + 10;
    return width;
}

// Example, with an overlap of 10 and no pins: 600 pixels available and no add button leave space
// 540. Five tabs then get w = 108 if that lies between the minimum and maximum widths, so
// FTabWidth is 118. Since 5*108+10 = 550 is not above 576, scroll mode stays off.
void TOySmartTabs::CalcTabLayout()
{
    const bool wasScrolling = ScrollMode;
    ScrollMode = false;
    const int ov = FTabOverLap;
    const int avail = AvailableWidth();
    int space = avail - (ov + 50);
    if (FShowButton)
        space -= 24;
    // The pinned count is rebuilt from the captions here, which is how FPinnedTabs catches up
    // after captions change.
    FPinnedTabs = 0;
    for (int i = 0; i < TabCount(); ++i)
        if (TabPinned(i))
            ++FPinnedTabs;
    const int n = TabCount() - FPinnedTabs;
    const int P = (kPinnedTabWidth - ov) * FPinnedTabs;
    int w = n > 0 ? (space - P) / n : 0;
    w = qMax(w, kMinTabWidth);
    if (space - P < n * (w - ov))
        w = kMaxTabWidth;
    w = qMin(w, kMaxTabWidth);
    FTabWidth = w + ov;
    BmPWidth = FPinnedTabs > 0 ? P + ov : 0;
    BmTwidth = avail - BmPWidth - 64;
    // Scroll mode gives every unpinned tab the minimum width. ScrollMax is the strip length (n
    // tabs less their overlaps) beyond the visible width BmTwidth, and the old offset is clamped
    // to it.
    if (n > 0 && n * w + P + ov > avail - 24) {
        ScrollMode = true;
        FTabWidth = kMinTabWidth + ov;
        ScrollView = QPoint(ScrollOff, ScrollOff + BmTwidth);
        ScrollTabs = n;
        ScrollMax = qMax(0, (FTabWidth - ov) * n + ov - BmTwidth);
        ScrollOff = qMin(ScrollOff, ScrollMax);
        ScrollView = QPoint(ScrollOff, ScrollOff + BmTwidth);
    } else {
        ScrollOff = 0;
        ScrollTabs = 0;
        ScrollMax = 0;
    }
    // BmTabs is the visible strip. It starts 20 pixels after the pinned block, leaving room for
    // the left arrow, and ends 44 pixels before the available end for the right arrow and the add
    // button.
    BmTabs = QRect(QPoint(BmPWidth + 20, 0), QPoint(avail - 44, height()));
    // On entering scroll mode, the active tab is brought into view.
    if (ScrollMode && !wasScrolling && FActiveTab > FPinnedTabs)
        ScrollToTab(FActiveTab - FPinnedTabs);
}

void TOySmartTabs::ScrollToTab(int ScrollIndex)
{
    if (ScrollIndex < 0)
        return;
    // p is the tab's left edge in strip coordinates. Example: FTabWidth 70 and an overlap of 10
    // put tab 5 at 300; with a view of 0..250 its right end at 370 lies beyond, so ScrollOff grows
    // by 120 and is then clamped to 0..ScrollMax.
    const int p = ScrollIndex * (FTabWidth - FTabOverLap);
    if (p < ScrollOff)
        ScrollOff = p;
    else if (ScrollView.y() < p + FTabWidth)
        ScrollOff += p + FTabWidth - ScrollView.y();
    ScrollOff = qBound(0, ScrollOff, ScrollMax);
    ScrollView = QPoint(ScrollOff, ScrollOff + BmTwidth);
    Repaint();
}

// Each step moves a quarter of the minimum tab width. While dragging, the tab at the strip's edge
// on the scrolling side swaps with the dragged one, so holding a tab over an arrow keeps carrying
// it along.
void TOySmartTabs::ScrollStep(bool TowardStart)
{
    const int step = kMinTabWidth / 4;
    if (TowardStart)
        ScrollOff = qMax(0, ScrollOff - step);
    else if (ScrollOff < ScrollMax)
        ScrollOff = qMin(ScrollMax, ScrollOff + step);
    ScrollView = QPoint(ScrollOff, ScrollOff + BmTwidth);
    if (FDragging) {
        const int x = TowardStart ? BmPWidth + 21 : AvailableWidth() - 45;
        const int target = GetTabAtXY(x, height() / 2);
        if (target >= 0 && target != FDragTab && !TabPinned(target) && !TabPinned(FDragTab)) {
            MoveTab(FDragTab, target);
            FActiveTab = FDragTab = target;
        }
    }
    Repaint();
}

int TOySmartTabs::TabWidthOf(int Index) const
{
    return TabPinned(Index) ? kPinnedTabWidth : FTabWidth;
}

// Pinned tabs are packed from FTabOffset, with neighbours overlapping by FTabOverLap. Unpinned
// tabs follow them or, in scroll mode, start at the strip's left edge shifted back by ScrollOff.
int TOySmartTabs::TabLeft(int Index) const
{
    const int ov = FTabOverLap;
    const int P = (kPinnedTabWidth - ov) * FPinnedTabs;
    if (Index < FPinnedTabs)
        return FTabOffset + Index * (kPinnedTabWidth - ov);
    const int k = Index - FPinnedTabs;
    if (!ScrollMode)
        return FTabOffset + P + k * (FTabWidth - ov);
    return BmPWidth + 20 - ScrollOff + (k < 1 ? 0 : k * (FTabWidth - ov));
}

// Gives the tab shape: W wide, with its bottom corners at y b and its sides sloping in to a flat
// top at FTabOffsetTop, with small bevels at the upper corners.
QPolygon TOySmartTabs::Outline(int x0, int W, int b) const
{
    const int t = FTabOffsetTop;
    return QPolygon({QPoint(x0, b), QPoint(x0 + 3, b - 4), QPoint(x0 + 11, t + 3), QPoint(x0 + 13, t + 1),
                     QPoint(x0 + 15, t), QPoint(x0 + W - 15, t), QPoint(x0 + W - 13, t + 1),
                     QPoint(x0 + W - 11, t + 3), QPoint(x0 + W - 3, b - 4), QPoint(x0 + W, b)});
}

QPolygon TOySmartTabs::TabOutlineOf(int Index) const
{
    if (Index < 0 || Index >= TabCount())
        return QPolygon();
    return Outline(TabLeft(Index), TabWidthOf(Index), height() - 1);
}

bool TOySmartTabs::InOutline(int Index, QPoint P) const
{
    if (Index < 0 || Index >= TabCount())
        return false;
    return TabOutlineOf(Index).containsPoint(P, Qt::OddEvenFill);
}

// The index is first worked out from the widths and then corrected with the outlines, because
// neighbouring tabs overlap. A point inside both the estimated tab and the one before it goes to
// the earlier tab, unless the estimate is the active tab. Returns -1 outside every tab and over
// the arrow zones.
int TOySmartTabs::GetTabAtXY(int X, int Y) const
{
    const int ov = FTabOverLap;
    const int P = (kPinnedTabWidth - ov) * FPinnedTabs;
    const int n = TabCount() - FPinnedTabs;
    int i;
    if (!ScrollMode || X <= BmPWidth) {
        const int r = X - FTabOffset;
        if (r > P + n * (FTabWidth - ov) + ov)
            return -1;
        if (r > 0 && r < P + ov && FPinnedTabs > 0)
            i = r / (kPinnedTabWidth - ov);
        else
            i = (r - P) / (FTabWidth - ov) + FPinnedTabs;
        // In scroll mode, a point left of BmPWidth can only be on a pinned tab, so an estimate
        // that lands on the first unpinned tab is pulled back.
        if (ScrollMode && i == FPinnedTabs)
            i = FPinnedTabs - 1;
    } else if (X >= BmPWidth + 20 && X <= AvailableWidth() - 44) {
        const int x = X + ScrollOff - BmPWidth - 20;
        i = x / (FTabWidth - ov) + FPinnedTabs;
    } else {
        return -1;
    }
    const QPoint pt(X, Y);
    if (i > 0 && InOutline(i - 1, pt)) {
        if (!(i == FActiveTab && InOutline(i, pt)))
            --i;
    } else if (InOutline(i + 1, pt)) {
        ++i;
    }
    if (i < 0 || i >= TabCount() || !InOutline(i, pt))
        return -1;
    return i;
}

// Pinned tabs never have a close glyph. With FShowClose and FCloseHide both set, inactive tabs
// narrower than FMinCloseWidth lose it too.
bool TOySmartTabs::HasCloseGlyph(int Index) const
{
    if (Index < 0 || Index >= TabCount() || TabPinned(Index))
        return false;
    if (FShowClose && FCloseHide && Index != FActiveTab && FTabWidth < FMinCloseWidth)
        return false;
    return true;
}

// A 12x12 box whose left edge is 27 pixels in from the tab's right end and whose top is 4 pixels
// above the middle of the tab height.
QRect TOySmartTabs::CloseGlyphRect(int Index) const
{
    const int right = TabLeft(Index) + TabWidthOf(Index);
    return QRect(right - 27, FTabOffsetTop + FTabsHeight / 2 - 4, 12, 12);
}

int TOySmartTabs::CloseGlyphAt(QPoint P) const
{
    for (int i = 0; i < TabCount(); ++i) {
        if (!HasCloseGlyph(i))
            continue;
        // In scroll mode, a glyph scrolled out of the visible strip cannot be hit.
        if (ScrollMode && (P.x() < BmTabs.left() || P.x() > BmTabs.right()))
            continue;
        if (CloseGlyphRect(i).contains(P))
            return i;
    }
    return -1;
}

QRect TOySmartTabs::LeftArrowRect() const
{
    return QRect(QPoint(BmPWidth, 0), QPoint(BmPWidth + 20, height()));
}

QRect TOySmartTabs::RightArrowRect() const
{
    const int avail = AvailableWidth();
    return QRect(QPoint(avail - 44, 0), QPoint(avail - 24, height()));
}

// In scroll mode the add button is a rectangle right of the right arrow; otherwise it is a small
// tab-shaped polygon around ClsBtnX.
QPolygon TOySmartTabs::AddButtonArea() const
{
    if (ScrollMode) {
        const int avail = AvailableWidth();
        return QPolygon(QRect(QPoint(avail - 24, height() - 20), QPoint(avail - 6, height() - 4)));
    }
    const int t = FTabOffsetTop;
    const int c = ClsBtnX;
    return QPolygon({QPoint(c + 3, t + 21), QPoint(c, t + 19), QPoint(c - 4, t + 8), QPoint(c - 3, t + 6),
                     QPoint(c + 13, t + 6), QPoint(c + 16, t + 8), QPoint(c + 20, t + 19), QPoint(c + 20, t + 21)});
}

// ---------------------------------------------------------------- mouse

void TOySmartTabs::mousePressEvent(QMouseEvent *event)
{
    // The press state is reset first. Closing and adding both wait for the release, which checks
    // that the pointer is still over what was pressed.
    QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    FTabX = -1;
    FCloseDown = false;
    FDragging = false;
    FDragPoint = QPoint(-1, -1);
    const int tab = GetTabAtXY(pos.x(), pos.y());

    // A custom FPopupMenu replaces the tab list menu, and PopUpTab is then left as it was.
    if (event->button() == Qt::RightButton) {
        // The menu takes the mouse: a hint shown or due would stand over it.
        BlHint->CancelHint();
        if (!FPopupMenu) {
            PopUpTab = tab;
            ShowTabListMenu(event->globalPosition().toPoint());
        } else {
            FPopupMenu->popup(event->globalPosition().toPoint());
        }
        return;
    }
    const bool left = event->button() == Qt::LeftButton;
    const bool middle = event->button() == Qt::MiddleButton;
    // Besides activating the tab, records the press point and the tab so that a later move can
    // start a drag.
    const auto activate = [&](int index) {
        SetActiveTab(index);
        if (index >= 0 && index == FActiveTab)
            ActivateTabForm(index);
        if (OnTabChange)
            OnTabChange(this);
        Repaint();
        FDragTab = index;
        FDragPoint = pos;
    };
    // Without scrolling, a left press on a close glyph or a middle press on a tab arms a close
    // instead of activating. In scroll mode, a left press arms a close only on the active tab's
    // glyph, and any other left press activates.
    if (!ScrollMode) {
        if (left)
            FTabX = CloseGlyphAt(pos);
        else if (middle)
            FTabX = tab;
        if (FTabX >= 0 && FShowClose) {
            FCloseDown = true;
            Repaint();
        } else if (tab >= 0 && (left || middle)) {
            activate(tab);
        }
    } else if ((left || middle) && tab >= 0) {
        FTabClose = tab;
        if (middle)
            FTabX = tab;
        if (tab == FActiveTab && FTabX != tab && HasCloseGlyph(tab) && CloseGlyphRect(tab).contains(pos))
            FTabX = tab;
        if (FTabX < 0)
            activate(tab);
        else if (FShowClose) {
            FCloseDown = true;
            Repaint();
        }
    }
    if (FShowButton && left) {
        const bool down = AddButtonArea().containsPoint(pos, Qt::OddEvenFill);
        if (down != FButtonDown) {
            FButtonDown = down;
            Repaint();
        }
    }
    // A press on an arrow zone starts the 25 ms timer, which steps toward the start when
    // ScrollLeft is set.
    if (ScrollMode && left) {
        ScrollLeft = LeftArrowRect().contains(pos);
        if (ScrollLeft || RightArrowRect().contains(pos))
            ScrollTimer.start();
    }
}

// In scroll mode, inside the strip, only unpinned tabs trade places; elsewhere a tab trades only
// with one of the same pin state. FDragX, the dragged tab's left edge, is then clamped between
// FTabOffset and a limit that keeps the tab before the arrows, or before the strip for a pinned
// tab.
void TOySmartTabs::DragTo(int X, int Target)
{
    if (Target >= 0 && Target != FDragTab && FDragTab >= 0) {
        const bool inView = ScrollMode && X >= BmTabs.left();
        const bool samePinning = TabPinned(Target) == TabPinned(FDragTab);
        const bool allowed = inView ? !TabPinned(Target) && !TabPinned(FDragTab) : samePinning;
        if (allowed) {
            MoveTab(FDragTab, Target);
            FActiveTab = FDragTab = Target;
        }
    }
    const int width = TabPinned(FDragTab) ? kPinnedTabWidth : FTabWidth;
    const int limit = ScrollMode ? (TabPinned(FDragTab) ? BmPWidth - width : AvailableWidth() - 44 - width)
                                 : AvailableWidth() - width;
    FDragX = qMax(FTabOffset, qMin(X - FDragOff, limit));
    Repaint();
}

void TOySmartTabs::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    CMP = pos;
    if (!FHintTimer.isActive())
        FHintTimer.start();
    const bool leftHeld = event->buttons() & Qt::LeftButton;
    if (!FDragging) {
        int hot = GetTabAtXY(pos.x(), pos.y());
        if (ScrollMode && pos.x() >= BmPWidth && (pos.x() < BmTabs.left() || pos.x() > BmTabs.right()))
            hot = hot < FPinnedTabs ? hot : -1;
        if (hot != FHotIdx) {
            FHotIdx = hot;
            Repaint();
        }
        if (!FCloseDown) {
            const int glyph = CloseGlyphAt(pos);
            if (glyph != FTabX) {
                FTabX = glyph;
                Repaint();
            }
        }
        const bool hotClose = FTabX >= 0 && CloseGlyphAt(pos) == FTabX;
        if (hotClose != FHotClose) {
            FHotClose = hotClose;
            Repaint();
        }
        const bool hotButton = FShowButton && AddButtonArea().containsPoint(pos, Qt::OddEvenFill);
        if (hotButton != FHotButton) {
            FHotButton = hotButton;
            Repaint();
        }
        // A drag starts only when the first move after a press lies within 10 pixels of the press
        // point. A larger first jump clears the point, so no drag starts until the next press. The
        // dragged tab is the active one.
        if (leftHeld && FCanDrag && FDragPoint != QPoint(-1, -1) && FDragTab >= 0) {
            const QPoint d = pos - FDragPoint;
            const int distance = int(std::sqrt(double(d.x()) * d.x() + double(d.y()) * d.y()));
            if (distance < 10) {
                FDragging = true;
                FDragPoint = QPoint(-1, -1);
                FDragTab = FActiveTab;
                FDragOff = pos.x() - TabLeft(FDragTab);
                FDragX = ScrollMode ? -1972 : TabLeft(FDragTab);
            } else {
                FDragPoint = QPoint(-1, -1);
            }
        }
    } else {
        DragTo(pos.x(), GetTabAtXY(pos.x(), height() / 2));
    }
    // Holding the left button over an arrow keeps the auto-scroll running, except while dragging a
    // pinned tab, since pinned tabs do not scroll.
    if (ScrollMode && leftHeld) {
        ScrollLeft = LeftArrowRect().contains(pos);
        const bool overArrow = ScrollLeft || RightArrowRect().contains(pos);
        if (overArrow && !(FDragging && TabPinned(FDragTab)))
            ScrollTimer.start();
        else
            ScrollTimer.stop();
    }
}

void TOySmartTabs::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    ScrollTimer.stop();
    // After a drag in scroll mode, SetActiveTab scrolls the dropped tab fully into view.
    if (FDragging) {
        FDragging = false;
        FDragOff = 0;
        if (ScrollMode)
            SetActiveTab(FActiveTab);
        else
            Repaint();
    }
    // The add button fires only when both the press and the release were inside its area.
    if (FShowButton && FButtonDown && AddButtonArea().containsPoint(pos, Qt::OddEvenFill)) {
        if (OnAddClick)
            OnAddClick(this);
        Repaint();
    }
    // A close fires on a middle release, or on a release over the same glyph that was pressed.
    // OnCloseTab is told first, and then a QWidget object is posted a close through
    // oymdi::PostClose.
    if (FShowClose && FCloseDown && FTabX >= 0
        && (event->button() == Qt::MiddleButton || CloseGlyphAt(pos) == FTabX)) {
        bool close = true;
        if (OnCloseTab)
            OnCloseTab(this, FTabX, close);
        if (auto *form = qobject_cast<QWidget *>(TabObject(FTabX)))
            oymdi::PostClose(form);
        Repaint();
    }
    FButtonDown = false;
    FHotButton = false;
    FCloseDown = false;
    FHotClose = false;
    FTabX = -1;
    FDragPoint = QPoint(-1, -1);
}

void TOySmartTabs::wheelEvent(QWheelEvent *event)
{
    if (!isVisible() || !ScrollMode) {
        QWidget::wheelEvent(event);
        return;
    }
    // The vertical wheel delta is used, or the horizontal one when the vertical is zero; a
    // negative delta steps toward the start.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta != 0)
        ScrollStep(delta < 0);
    event->accept();
}

void TOySmartTabs::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    FHintTimer.start();
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TOySmartTabs::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    FHintTimer.stop();
    BlHint->CancelHint();
    OldHintIndex = ShowHintIndex = -1;
    FHotIdx = -1;
    FHotButton = false;
    // An armed close keeps its tab, so a release over the same glyph can still complete it.
    if (!FCloseDown)
        FTabX = -1;
    Repaint();
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TOySmartTabs::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The search box is placed first because AvailableWidth depends on it, and the layout follows.
    // SetActiveTab then scrolls the active tab back into view.
    PlaceSearchBox();
    CalcTabLayout();
    if (!FTabs.isEmpty() && FActiveTab >= 0)
        SetActiveTab(FActiveTab);
}

// ---------------------------------------------------------------- tab list menu

void TOySmartTabs::ShowTabListMenu(QPoint GlobalPos)
{
    // The menu is built afresh on each call and the previous one is deleted. Pin or unpin appears
    // only for a tab under the cursor, and pin only when a marker is set. Every tab then follows
    // as a checkable item in an exclusive group, with the active one checked.
    delete FDefPopup.data();
    FDefPopup = new QMenu(this);
    const auto translate = [](const char *text) {
        const QString source = QString::fromUtf8(text);
        return OyGenelServices() ? OyGenelServices()->_(source) : source;
    };
    // Commands are told apart from tabs by their kind, never by a tab's index.
    const auto command = [this](const QString &text, int id) {
        QAction *action = FDefPopup->addAction(text);
        action->setProperty("OyTabCommand", id);
        return action;
    };
    if (PopUpTab >= 0) {
        if (TabPinned(PopUpTab))
            command(translate("Sabitlemeyi Kaldır"), 96);
        else if (!FPinnedStr.isEmpty())
            command(translate("Sabitle"), 95);
        FDefPopup->addSeparator();
    }
    auto *group = new QActionGroup(FDefPopup);
    for (int i = 0; i < TabCount(); ++i) {
        QAction *action = FDefPopup->addAction(GetTabName(i));
        action->setProperty("OyTabIndex", i);
        action->setCheckable(true);
        action->setChecked(i == FActiveTab);
        group->addAction(action);
    }
    connect(FDefPopup, &QMenu::triggered, this, &TOySmartTabs::TabListCommand);
    FDefPopup->popup(GlobalPos);
}

void TOySmartTabs::TabListCommand(QAction *Item)
{
    if (!Item)
        return;
    // Commands carry OyTabCommand and tab items carry OyTabIndex. PopUpTab is the tab from the
    // right-click that opened the menu.
    const QVariant command = Item->property("OyTabCommand");
    if (command.isValid()) {
        switch (command.toInt()) {
        case 95:
            if (PopUpTab >= 0)
                PinTab(PopUpTab);
            break;
        case 96:
            if (PopUpTab >= 0)
                UnPinTab(PopUpTab);
            break;
        case 99:
            if (OnAddClick)
                OnAddClick(this);
            break;
        default:
            break;
        }
    } else {
        const QVariant tab = Item->property("OyTabIndex");
        if (tab.isValid()) {
            const int index = tab.toInt();
            SetActiveTab(index);
            if (OnClick)
                OnClick(this);
            ActivateTabForm(index);
        }
    }
    Repaint();
}

// ---------------------------------------------------------------- hint

void TOySmartTabs::HintTick()
{
    // Runs every 20 ms while the pointer is over the bar, but does nothing unless hints are on and
    // the application is active.
    if (!FShowHint || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    if (FDragging) {
        BlHint->CancelHint();
        return;
    }
    // While a menu is open (the bar's own or any other) the hint waits, its delay counted
    // afresh: the menu owns the mouse, and a hint would cover its items.
    if (QApplication::activePopupWidget()) {
        BlHint->CancelHint();
        OldHintTime = QDateTime::currentMSecsSinceEpoch();
        return;
    }
    const QPoint cursor = CMP;
    int tab = GetTabAtXY(cursor.x(), cursor.y());
    // Once shown (even after it hid itself), a tab's hint waits for the next tab.
    const bool hintShown = ShowHintIndex >= 0 && ShowHintIndex == tab;
    // A vertical move of more than 2 pixels counts as leaving the tab and restarts the delay, and
    // so does a horizontal one within the same tab before its hint has shown.
    if (OldPoint != QPoint(-1, -1)) {
        if (qAbs(cursor.y() - OldPoint.y()) > 2)
            tab = -1;
        else if (qAbs(cursor.x() - OldPoint.x()) > 2 && tab == OldHintIndex && !hintShown)
            tab = -1;
    }
    OldPoint = cursor;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A new tab, or no tab, cancels any hint and restarts the 450 ms count.
    if (tab != OldHintIndex) {
        BlHint->CancelHint();
        ShowHintIndex = -1;
        OldHintIndex = tab;
        OldHintTime = now;
        return;
    }
    // The hint shows after the pointer has stayed on one tab for more than 450 ms. It is placed
    // one cursor height below the pointer (16 when the cursor has no pixmap) and carries the tab's
    // name without the pin marker.
    if (tab >= 0 && !hintShown && now - OldHintTime > 450) {
        const int cursorHeight = QCursor().pixmap().isNull() ? 16 : QCursor().pixmap().height();
        BlHint->ActivateHintAt(mapToGlobal(cursor) + QPoint(0, cursorHeight), QString(), GetTabName(tab),
                               platform::BalloonHint::NoIcon, 800);
        ShowHintIndex = tab;
        LastHintIndex = tab;
    }
}
