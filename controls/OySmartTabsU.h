#pragma once

#include "F_SmartTabsU.h"
#include "ImageList.h"
#include "OyMdiForms.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QPointer>
#include <QPolygon>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;
class TOYFormHeader;
class TOyPopup;
class TsComboEdit;
namespace platform { class BalloonHint; }

/// A tab bar for an MDI main form drawn by itself: one tab per open child form, tabs
/// pinned to the left edge, reordering by dragging, a close glyph per tab, an optional
/// add button, scrolling when the tabs no longer fit, a pop-up list of all tabs, a hint
/// with the full tab name and a search box over the main menu at its right end.
///
/// Colours are the family's integers ($00BBGGRR). The bar is drawn into a back buffer
/// that reaches the window in one copy.
class TOySmartTabs : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int ActiveTab READ ActiveTab WRITE SetActiveTab)
    Q_PROPERTY(bool AllowTabDrag READ AllowTabDrag WRITE SetAllowTabDrag)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool AutoHideClose READ AutoHideClose WRITE SetAutoHideClose)
    Q_PROPERTY(bool AutoHideImages READ AutoHideImages WRITE SetAutoHideImages)
    Q_PROPERTY(bool GdiPlusText READ GdiPlusText WRITE SetGdiPlusText)
    Q_PROPERTY(int LevelTabActive READ LevelTabActive WRITE SetLevelTabActive)
    Q_PROPERTY(int LevelTabHot READ LevelTabHot WRITE SetLevelTabHot)
    Q_PROPERTY(int LevelTabInActive READ LevelTabInActive WRITE SetLevelTabInActive)
    Q_PROPERTY(bool Outline READ Outline WRITE SetOutline)
    Q_PROPERTY(QString PinnedStr READ PinnedStr WRITE SetPinnedStr)
    Q_PROPERTY(bool SeeThruTabs READ SeeThruTabs WRITE SetSeeThruTabs)
    Q_PROPERTY(bool ShowButton READ ShowButton WRITE SetShowButton)
    Q_PROPERTY(bool ShowClose READ ShowClose WRITE SetShowClose)
    Q_PROPERTY(bool ShowImages READ ShowImages WRITE SetShowImages)
    Q_PROPERTY(int TabOffset READ TabOffset WRITE SetTabOffset)
    Q_PROPERTY(QStringList Tabs READ Tabs WRITE SetTabs)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(int ColorBackground READ ColorBackground WRITE SetColorBackground)
    Q_PROPERTY(int CloseBtnColor READ CloseBtnColor WRITE SetCloseBtnColor)
    Q_PROPERTY(int ColorTxtActive READ ColorTxtActive WRITE SetColorTxtActive)
    Q_PROPERTY(int ColorTxtHot READ ColorTxtHot WRITE SetColorTxtHot)
    Q_PROPERTY(int ColorTxtInActive READ ColorTxtInActive WRITE SetColorTxtInActive)
    Q_PROPERTY(int ColorBrdActive READ ColorBrdActive WRITE SetColorBrdActive)
    Q_PROPERTY(int ColorBrdHot READ ColorBrdHot WRITE SetColorBrdHot)
    Q_PROPERTY(int ColorBrdInActive READ ColorBrdInActive WRITE SetColorBrdInActive)
    Q_PROPERTY(bool Oy_AramaVisible READ Oy_AramaVisible WRITE SetOy_AramaVisible)
    Q_PROPERTY(QString About READ About)

public:
    enum TabState { stNormal, stHot, stSelected };

    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TOnTabCloseEvent = std::function<void(QObject *Sender, int Index, bool &Close)>;
    using TOnCustomDrawEvent =
        std::function<void(QObject *Sender, QPainter &Canvas, const QRect &Rect, const QString &Text, TabState State, int Index)>;
    using TOnGetImageIndexEvent = std::function<void(QObject *Sender, int Index, int &ImageIndex)>;

    static constexpr int kMinTabWidth = 100;
    static constexpr int kMaxTabWidth = 150;
    static constexpr int kPinnedTabWidth = 49;
    /// Width of the search box while collapsed and while open.
    static constexpr int kSearchClosedWidth = 80;
    static constexpr int kSearchOpenWidth = 240;

    /// The bar's per-form hook: a child object of the form that keeps the form's tab in
    /// step with the form. It holds the bar by a guarded pointer: a bar destroyed before
    /// its forms leaves them inert.
    class TFormEventControl : public oymdi::TFormWatch
    {
    public:
        TFormEventControl(QWidget *form, TOySmartTabs *bar);
        ~TFormEventControl() override;
        TOySmartTabs *Bar() const { return FOySmartTabs; }

    protected:
        void FormActivated() override;
        void FormShown() override;
        void TitleChanged() override;

    private:
        void RefreshTitle();

        QPointer<TOYFormHeader> FOyFormHeader;
        QPointer<TOySmartTabs> FOySmartTabs;
    };

    explicit TOySmartTabs(QWidget *parent = nullptr);
    ~TOySmartTabs() override;

    QString About() const { return QStringLiteral("TOySmartTabs s1.05"); }

    // Tab list.
    int AddObject(const QString &Caption, QObject *Object);
    int AddTab(const QString &Caption) { return AddObject(Caption, nullptr); }
    void InsertObj(int Index, const QString &Caption, QObject *Object);
    void InsertTab(int Index, const QString &Caption) { InsertObj(Index, Caption, nullptr); }
    void DeleteTab(int Index);
    bool DeleteTab(QObject *Object);
    int FindTabIndex(const QObject *Object) const;
    bool ActiveTabObj(QObject *Object);
    bool ReplaceTitle(const QString &Title, QObject *Object);
    void PinTab(int Index);
    void UnPinTab(int Index);
    bool TabPinned(int Index) const;
    QString GetTabName(int Index) const;
    void SetTabName(int Index, const QString &Name);
    int TabCount() const { return int(FTabs.size()); }
    QObject *TabObject(int Index) const;
    /// The stored caption, marker included.
    QString TabCaption(int Index) const;
    QStringList Tabs() const;
    void SetTabs(const QStringList &Tabs);
    int MaxWidth() const { return kMaxTabWidth; }
    /// Gives form a tab and a hook, unless it has a tab already.
    void AddForm(QWidget *Form);

    int ActiveTab() const { return FActiveTab; }
    void SetActiveTab(int Index);

    // Geometry (bar coordinates).
    int GetTabAtXY(int X, int Y) const;
    /// The tab whose close glyph holds the point; -1 none.
    int CloseGlyphAt(QPoint P) const;
    /// The ten-point outline of tab Index as drawn now; empty for a bad index.
    QPolygon TabOutlineOf(int Index) const;
    /// The close glyph's square of tab Index (whether drawn or not).
    QRect CloseGlyphRect(int Index) const;
    /// Width left for the tabs: the bar's, less the search box's when it shows.
    int AvailableWidth() const;
    QRect LeftArrowRect() const;
    QRect RightArrowRect() const;
    /// The add button's area: its polygon outside scroll mode, its square in it.
    QPolygon AddButtonArea() const;
    void CalcTabLayout();

    // Layout results.
    bool InScrollMode() const { return ScrollMode; }
    int TabWidth() const { return FTabWidth; }
    int PinnedTabs() const { return FPinnedTabs; }
    int ScrollOffset() const { return ScrollOff; }
    int ScrollMaximum() const { return ScrollMax; }
    int PinnedAreaWidth() const { return BmPWidth; }
    int ScrollViewWidth() const { return BmTwidth; }
    QRect ScrollViewRect() const { return BmTabs; }
    int HotIndex() const { return FHotIdx; }
    bool Dragging() const { return FDragging; }
    int ClosePressedTab() const { return FCloseDown ? FTabX : -1; }
    /// One scroll step toward the start (true) or the end.
    void ScrollStep(bool TowardStart);
    void ScrollToTab(int ScrollIndex);
    bool ScrollTimerActive() const { return ScrollTimer.isActive(); }

    // Properties.
    /// Tab names as hints while the mouse rests on a tab.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v) { FShowHint = v; }
    bool AllowTabDrag() const { return FCanDrag; }
    void SetAllowTabDrag(bool v) { FCanDrag = v; }
    bool AutoHideClose() const { return FCloseHide; }
    void SetAutoHideClose(bool v) { FCloseHide = v; Repaint(); }
    bool AutoHideImages() const { return FImageHide; }
    void SetAutoHideImages(bool v) { FImageHide = v; Repaint(); }
    bool GdiPlusText() const { return FGdiPTExt; }
    void SetGdiPlusText(bool v) { FGdiPTExt = v; Repaint(); }
    int LevelTabActive() const { return FLevelTabActive; }
    void SetLevelTabActive(int v) { FLevelTabActive = qBound(0, v, 255); Repaint(); }
    int LevelTabHot() const { return FLevelTabHot; }
    void SetLevelTabHot(int v) { FLevelTabHot = qBound(0, v, 255); Repaint(); }
    int LevelTabInActive() const { return FLevelTabInActive; }
    void SetLevelTabInActive(int v) { FLevelTabInActive = qBound(0, v, 255); Repaint(); }
    bool Outline() const { return FOutline; }
    void SetOutline(bool v) { FOutline = v; Repaint(); }
    QString PinnedStr() const { return FPinnedStr; }
    void SetPinnedStr(const QString &v) { FPinnedStr = v; Repaint(); }
    bool SeeThruTabs() const { return FSeeThruTabs; }
    void SetSeeThruTabs(bool v) { FSeeThruTabs = v; Repaint(); }
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool v) { FShowButton = v; Repaint(); }
    bool ShowClose() const { return FShowClose; }
    void SetShowClose(bool v) { FShowClose = v; Repaint(); }
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool v) { FShowImages = v; Repaint(); }
    int TabOffset() const { return FTabOffset; }
    void SetTabOffset(int v) { FTabOffset = v; Repaint(); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) { FTransparent = v; Repaint(); }
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *v) { FImages = v; Repaint(); }
    int ColorBackground() const { return FColorBackground; }
    void SetColorBackground(int v) { FColorBackground = v; Repaint(); }
    int CloseBtnColor() const { return FCloseBtnColor; }
    void SetCloseBtnColor(int v) { FCloseBtnColor = v; Repaint(); }
    int ColorTxtActive() const { return FColorTxtActive; }
    void SetColorTxtActive(int v) { FColorTxtActive = v; Repaint(); }
    int ColorTxtHot() const { return FColorTxtHot; }
    void SetColorTxtHot(int v) { FColorTxtHot = v; Repaint(); }
    int ColorTxtInActive() const { return FColorTxtInActive; }
    void SetColorTxtInActive(int v) { FColorTxtInActive = v; Repaint(); }
    int ColorBrdActive() const { return FColorBrdActive; }
    void SetColorBrdActive(int v) { FColorBrdActive = v; Repaint(); }
    int ColorBrdHot() const { return FColorBrdHot; }
    void SetColorBrdHot(int v) { FColorBrdHot = v; Repaint(); }
    int ColorBrdInActive() const { return FColorBrdInActive; }
    void SetColorBrdInActive(int v) { FColorBrdInActive = v; Repaint(); }
    /// The pop-up menu of the bar itself; without one a right click opens the tab list.
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }

    // Events.
    TNotifyEvent OnTabChange;
    TNotifyEvent OnAddClick;
    TNotifyEvent OnClick;
    TOnTabCloseEvent OnCloseTab;
    TOnCustomDrawEvent OnCustomDraw;
    TOnGetImageIndexEvent OnGetImageIndex;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    /// The tab list menu last opened by a right click; null before the first.
    QMenu *TabListMenu() const { return FDefPopup; }
    /// Runs a command of the tab list menu as choosing its item does.
    void TabListCommand(QAction *Item);
    /// The tab under the last right click; -1 none.
    int PopupTab() const { return PopUpTab; }

    /// The balloon hint showing tab names.
    platform::BalloonHint *Hint() const { return BlHint; }
    /// One tick of the hint polling (runs every 20 ms while the mouse is over the bar).
    void HintTick();

    /// Renders the bar as the window shows it.
    QImage RenderBar();
    /// The back buffer of the last paint (ARGB, not premultiplied).
    const QImage &BackBuffer() const { return FBmp; }

    // The main-menu search box.
    QMenuBar *Oy_MainMenu() const { return FMainMenu; }
    void SetOy_MainMenu(QMenuBar *Menu);
    TsComboEdit *Oy_AramaBtnEdit() const { return FAramaBtnEdit; }
    bool Oy_AramaVisible() const { return FAramaVisible; }
    void SetOy_AramaVisible(bool v);
    /// Run-time set-up of the search box; call once the bar is in place.
    void Loaded();
    /// Opens (true) or closes the search.
    void AramaDurumAyarla(bool Enable);
    /// Whether the search is closed (collapsed or collapsing).
    bool SearchClosed() const { return AramaDurum; }
    /// Reloads the macro file "MainMenu_Macro.ini" of the shortcut folder.
    void RefreshData();
    /// Sets the macro lines directly (name=macro); used when no shortcut folder exists.
    void SetMacroLines(const QStringList &Lines);
    /// One tick of the width animation.
    void AramaBarTick();
    TF_SmartTabsF *ResultForm() const { return FResultForm; }
    TOyPopup *SearchPopup() const { return OyPopupArama; }
    /// Whether the result pop-up shows.
    bool ResultsVisible() const;
    /// Searches the main menu for Text as typing it does; the found commands in list order.
    QList<QAction *> Search(const QString &Text) const;
    /// Runs the selected result (posts it) and closes the search; false when none.
    bool ChooseSelectedResult();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    struct TabItem
    {
        QString caption;
        QPointer<QObject> object;
    };

    void Repaint();
    int TabLeft(int Index) const;
    int TabWidthOf(int Index) const;
    QPolygon Outline(int X0, int W, int Bottom) const;
    bool InOutline(int Index, QPoint P) const;
    bool HasCloseGlyph(int Index) const;
    void ActivateTabForm(int Index);
    void ResetScrollToStart();
    void MoveTab(int From, int To);
    void DragTo(int X, int Target);
    void ShowTabListMenu(QPoint GlobalPos);
    void PlaceSearchBox();
    void SearchTextChanged();
    void ShowResults();
    void FocusChanged(QWidget *Old, QWidget *Now);

    // Painting.
    void PaintBar(QImage &Buffer);
    void PaintNormal(QPainter &P, QImage &Buffer, const QImage &Back, const QImage &Mask);
    void PaintScroll(QPainter &P, QImage &Buffer, const QImage &Back, const QImage &Mask);
    void PaintTab(QPainter &P, QImage &Target, const QImage &Back, int BackX, const QImage &Mask, int Index, int X0,
                  int Bottom, TabState State, bool ClearOverlap, bool CloseGlyph, bool Flat);
    void PaintActiveBase(QImage &Target, const QImage &Back, int BackX, int Left, int Right);
    void PaintCloseGlyph(QPainter &P, int Index, int Right);
    void PaintText(QPainter &P, QRect TextRect, const QString &Text, TabState State);
    void PaintAddButton(QPainter &P, const QPolygonF &Shape, qreal Top, qreal Height, int PlusX, int PlusY);
    void PaintArrow(QPainter &P, const QPolygonF &Shape, bool Enabled);
    void ClearOverlapZone(QImage &Target, const QImage &Back, int BackX, const QImage &Mask, int X0, bool Mirror);
    QImage BackgroundImage();

    QList<TabItem> FTabs;
    int FActiveTab = 0;
    QImage FBmp;
    bool FButtonDown = false;
    bool FCanDrag = true;
    bool FCloseDown = false;
    bool FCloseHide = false;
    int FColorBackground = 16777215;
    int FColorBrdActive = 0;
    int FColorBrdHot = 38144;
    int FColorBrdInActive = 7895160;
    int FColorTabActive = 16777215;
    int FColorTabHot = 16777215;
    int FColorTabInActive = 16777215;
    int FColorTxtActive = 0;
    int FColorTxtHot = 2823424;
    int FColorTxtInActive = 4802889;
    int FColorOutActive = 8421504;
    int FColorOutHot = 8421504;
    int FColorOutInActive = 8421504;
    QPointer<QMenu> FDefPopup;
    QPointer<QMenu> FPopupMenu;
    bool FDragging = false;
    int FDragOff = 0;
    QPoint FDragPoint{-1, -1};
    int FDragX = -1;
    int FDragTab = -1;
    bool FGdiPTExt = false;
    bool FHotButton = false;
    bool FHotClose = false;
    int FHotIdx = -1;
    bool FImageHide = false;
    QPointer<TImageList> FImages;
    int FLevelTabActive = 255;
    int FLevelTabHot = 192;
    int FLevelTabInActive = 224;
    int FMinCloseWidth = 100;
    bool FOutline = false;
    QString FPinnedStr = QStringLiteral("!");
    bool FShowButton = false;
    int FPinnedTabs = 0;
    int FTabClose = -1;
    int FTabOffset = 0;
    int FTabOffsetTop = 2;
    int FTabX = -1;
    int FTabsHeight = 25;
    int FTabOverLap = 20;
    int FTabWidth = kMinTabWidth + 20;
    bool FShowImages = false;
    bool FShowClose = true;
    bool FTransparent = true;
    bool FSeeThruTabs = false;
    QTimer ScrollTimer;
    int FCloseBtnColor = 6974058;
    QTimer FHintTimer;
    bool FShowHint = true;
    platform::BalloonHint *BlHint = nullptr;
    int LastHintIndex = -1;
    int OldHintIndex = -1;
    int ShowHintIndex = -1;
    QPoint OldPoint{-1, -1};
    qint64 OldHintTime = 0;

    // Search box.
    QTimer FTimerAramaBar;
    bool AramaDurum = true;
    TOyPopup *OyPopupArama = nullptr;
    QPointer<QMenuBar> FMainMenu;
    QStringList MainMenu_MacroList;
    TsComboEdit *FAramaBtnEdit = nullptr;
    bool FAramaVisible = true;
    QPointer<TF_SmartTabsF> FResultForm;
    bool FSearchLoaded = false;
    bool FResultsShownOnce = false;

    // The menu's commands as the search reads them: depth first in menu order, each with
    // the entry of the command whose sub-menu holds it (-1 at the top), its folded caption
    // and its folded initials or macro. Built on the first search after the menu, the
    // macro lines or the general-services component changed, so that a key press only
    // compares texts.
    struct SearchEntry
    {
        QAction *command;
        int parent;
        QString caption; // shown in the result list
        QString plain;   // caption without blanks and "&", folded
        QString initials;
    };
    void BuildSearchEntries() const;
    /// The entries Text finds, in list order.
    QList<int> FoundEntries(const QString &Text) const;
    void ForgetSearchEntries();
    mutable std::vector<SearchEntry> FSearchEntries;
    mutable QList<QPointer<QWidget>> FSearchWatched;
    mutable const void *FSearchServices = nullptr;
    mutable bool FSearchStale = true;

    int ClsBtnX = 0;
    bool InCreate = true;
    int BmPWidth = 0;
    int BmTwidth = 0;
    QRect BmTabs;
    QPoint CMP{-1, -1};
    bool ScrollLeft = false;
    bool ScrollMode = false;
    int ScrollOff = 0;
    QPoint ScrollView;
    int ScrollMax = 0;
    int ScrollTabs = 0;
    int PopUpTab = -1;
};
