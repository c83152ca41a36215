// Members of TOyGenelCmp: control and menu helpers (OyGenelUControls.cpp).
// OyGenelU.h reads this file inside the class body: include OyGenelU.h, never this
// file on its own.

    /// The menu caption with every "&" removed.
    Q_INVOKABLE QString AccellTemizle(const QString &MenuCaption) const override;
    QString FUPEngText(const QString &Value) const override;
    QString OyUpperCaseText(const QString &Value) const override;

    // Control, combo-box and grid helpers, form sizing and the form display's set-up
    // of a new form's components (OyGenelUGridHelpers.cpp).

    /// Sets Enabled of every visible action of ActList (a widget's actions, else the
    /// object's QAction children); invisible actions are left alone; nothing for none.
    Q_INVOKABLE static void ActionListEnabled(QObject *ActList, bool Enabled);
    /// Enables or disables every child widget of ParentControl; without an active skin
    /// the background of each (check and radio boxes aside) becomes the window colour
    /// when enabling and the button face when disabling.
    Q_INVOKABLE static void ControlsEnabled(QWidget *ParentControl, bool Enabled);
    /// Repaints Control and every widget below it; one that fails does not stop the rest.
    Q_INVOKABLE static void ThemeControlRefresh(QWidget *Control);
    /// Width in pixels of Str in Form's font.
    Q_INVOKABLE static int GetTextWidth(QWidget *Form, const QString &Str);
    /// The drop-down width for item texts of these widths, in order: a text wider than
    /// the width reached so far makes it the text's width + 40. 0 for no items.
    static int AutoDropDownWidth(const QList<int> &TextWidths);
    /// Widens the list of the combo box Sender to AutoDropDownWidth of its item texts,
    /// measured in its form's font (never narrower than the box itself).
    Q_INVOKABLE static void ComboBoxAutoDropDownWidht(QObject *Sender);
    /// The drop-down handler the form display gives combo boxes: ComboBoxAutoDropDownWidht.
    Q_INVOKABLE static void ComboDropDown(QObject *Sender);
    /// A form's key filter: "'" becomes 0 (swallowed); Enter moves on as Tab (TabMesaj)
    /// unless the form's focused control is a combo box with its list open.
    void KeyPressKontrol(QWidget *Form, QChar &Key);
    /// Opens the drop-down menu of a visible, enabled tool button as its arrow would
    /// (returns when the menu closes).
    Q_INVOKABLE static void SendDropdownMsg(class QToolButton *Button);

    /// The spreadsheet letters of a 1-based column number (1 A, 26 Z, 27 AA, 703 AAA);
    /// empty below 1.
    Q_INVOKABLE static QString GridCollNameBul(int ACollIndex);
    /// Shows the data grid Grid full screen and read-only in the grid library's form,
    /// modally, translated; freed when it closes. Nothing (a debug trace) when Grid is
    /// no data grid or no grid has registered the form yet.
    Q_INVOKABLE void GridTamEkran(QWidget *Grid);

    /// Called by FormBoyutlandir with its arguments before it sizes the form.
    using TFormBoyut = std::function<void(QWidget *Form, TOyFormGosterimTipi FormDurum, bool Maximized)>;
    TFormBoyut OnFormBoyutlandir;
    /// The tab strip of the child forms; when it is a widget, its height + 5 is kept free
    /// below a fitted form (else 28 pixels).
    QPointer<QObject> TabMenu;
    /// Sizes a child form (its sub-window) to the main form's MDI client by the display
    /// mode: at the top-left; fitted without title-bar buttons, fitted with a maximise
    /// button (maximised with Maximized), or fitted to the width but never below its
    /// designed size. Nothing more for ofgtNull or without a main form.
    void FormBoyutlandir(QWidget *Form, TOyFormGosterimTipi FormDurum, bool Maximized);
    /// FormBoyutlandir with FormGosterimTipi and FormMaximized.
    Q_INVOKABLE void FormBoyutlandirA(QWidget *Form);
    /// The form display's set-up of a new form's components: every data grid gets
    /// KeyVK_END, XP themes and the Boolean editor off, title-button moving on, this
    /// component as OyGenel1, RaporGridSakla when the form has an owner and
    /// Export_Graphics on a form named "f_..." (either case); a skinned combo box
    /// without a drop-down handler gets ComboDropDown; a data-aware date edit is made
    /// writable.
    void PrepareFormComponents(QWidget *Form, bool Performans_VKEND, bool HasFormOwner);

    // Menus, actions, measuring, parent chains, tab pages and status bars
    // (OyGenelUMenus.cpp). A menu item is a QAction; a menu with items is a QMenu.

    /// Sets the action's Visible, then its Enabled, to Value.
    Q_INVOKABLE static void ActionVsbEnb(QAction *Act, bool Value);
    /// A new item owned by and appended to AMenuItem, with its caption and "ImageIndex".
    Q_INVOKABLE static QAction *AddMenuItem(class QMenu *AMenuItem, const QString &ACaption, int AImageIndex);
    /// 1 when an item before AItem in AMenuItems is visible and no separator, else 0.
    Q_INVOKABLE static int MenuItemChildVisibleCount(class QMenu *AMenuItems, QAction *AItem);
    /// Whether the item and every item above it up to the root menu are visible.
    Q_INVOKABLE static bool MenuItemParentKontrol(QAction *MenuItem);
    /// The tree gets one root node per visible top-level item of Menu whose Tag is 2
    /// (caption without "&"; the image indexes in the roles below); the first is selected.
    Q_INVOKABLE static void MenuTreeViewAktar(class QMenuBar *Menu, class QTreeWidget *TreeView, int ImageIndex,
                                              int StateIndex);
    static constexpr int TreeImageIndexRole = Qt::UserRole + 1;
    static constexpr int TreeSelectedIndexRole = Qt::UserRole + 2;
    /// Copies image AImageIndex to Dest and answers its new index; with -1 copies every
    /// image and answers -1 (also for an index out of range).
    Q_INVOKABLE static int ImageListCopy(TImageList *SourceImageList, TImageList *DestImageList, int AImageIndex);
    /// The component the menu last popped up for; for a tool bar the visible button whose
    /// left edge is at the pop-up point, else its last button (nullptr without buttons).
    Q_INVOKABLE static QObject *PopupMenuToPopupComponent(class QMenu *APopupMenu);
    /// Pops the menu up for aControl one pixel right of its top-right corner.
    Q_INVOKABLE static void ShowPopupMenu(class QMenu *aPopup, QWidget *aControl);
    /// Width in pixels of AText in AFont.
    static int FontCanvasWidthCalc(const QString &AText, const QFont &AFont);
    /// Text shortened with "..." to fit Width - 1 pixels in Font (four blanks appended
    /// first, as the family's forms expect).
    static QString GetEllipsisString(const QFont &Font, const QString &Text, int Width);
    /// Shortens the captions of a tool bar wider than its parent - 10 until each button
    /// fits its share ("..." appended); separators and check buttons keep theirs.
    Q_INVOKABLE static void SetToolBarWidth(class QToolBar *aToolBar);
    /// The first parent of ActiveComp (not itself) of class CompClass; the climb ends at
    /// the first window, which is tested. nullptr for a window or none.
    Q_INVOKABLE static QObject *ComponentParentBulClass(QObject *ActiveComp, const QMetaObject *CompClass);
    /// Whether ParentComponent is among ActiveComp's parents up to the first window.
    Q_INVOKABLE static bool ComponentParentBulComp(QObject *ActiveComp, QObject *ParentComponent);
    /// Focuses the tab page Sender when it can take the focus.
    Q_INVOKABLE static void TabSheetOnShow(QObject *Sender);
    /// TabSheetOnShow for the tab widget Sender's current page; AllowChange untouched.
    static void PageControlChange(QObject *Sender, bool &AllowChange);
    /// Hides every tab of PageCnt, then makes ActiveTab the current page.
    Q_INVOKABLE static void PageControlHideAllTabs(class QTabWidget *PageCnt, QWidget *ActiveTab);
    /// Repaints each panel's background.
    static void PanelBackground(const QList<QWidget *> &Panels);
    /// The summed height of Control's visible children whose "Align" property is alTop.
    Q_INVOKABLE static int ControlGetTopStart(QWidget *Control);
    /// Repaints the status bar and its panels.
    Q_INVOKABLE static void StatusBarRefresh(class QStatusBar *StBar);
    /// Puts a busy gauge into the status bar from Left to its right edge (top 2, height
    /// - 2, blue, value 0, text Statement), keeping the gauge's visibility.
    Q_INVOKABLE static void SBarProgressOlst(class QProgressBar *OyPBar, class QStatusBar *StBar, int Left,
                                             const QString &Statement);
