#pragma once

#include "DBGridBase.h"
#include "OyGridColumns.h"
#include "OyGridHook.h"
#include "OySummaryFooter.h"

#include <QAction>
#include <QByteArray>
#include <QByteArrayView>
#include <QCheckBox>
#include <QPointer>

class QMenu;
class TOyGenelCmp;
class TOyLangComboBox;
class QTimer;
class TOyDGCheckBox;
class TOyDGComboBox;
class TOyDGDateEdit;
class TOyDGTimeEdit;
class TOYRXDBGrid;

enum TOyGridPopupMenuType { gptFullMenu, gptExcel };
enum TOyOption { Export_Graphics = 0x1 };
using TOyOptions = int;

/// One column of the older layout files: fixed 492-byte little-endian records, one per
/// column; short strings are a length byte and that many bytes of the ANSI code page.
/// Bytes the record does not use (padding, the rest of a short string's area) are kept
/// from the record decoded, so a record encodes back to the same bytes.
struct TOyGridFile
{
    static constexpr int RecordSize = 492;

    QString TitleFontName;
    quint16 TitleFontSize = 0;
    quint8 TitleFontStyle = 0; ///< 1 bold, 2 italic, 4 underline, 8 strike-out
    qint32 TitleFontColor = 0;
    qint32 TitleColor = 0;
    QString TitleCaption;
    QString ColumnFontName;
    quint16 ColumnFontSize = 0;
    qint32 ColumnFontColor = 0;
    quint8 ColumnFontStyle = 0;
    qint32 ColumnColor = 0;
    qint32 ColumnWidth = 0;
    bool ColumnVisible = true;
    QString ColumnFieldName;
    bool ReadOnly = false;
    quint8 ButtonStyle = 0; ///< 0 automatic, 1 ellipsis, 2 none
    QString PickList;
    /// The record's bytes as read; empty for a record made in memory (zero padding).
    QByteArray Raw;

    /// The record at the start of bytes; bytes shorter than RecordSize are zero-filled.
    static TOyGridFile Decode(QByteArrayView bytes);
    /// The RecordSize bytes of the record; a text longer than its area is cut.
    QByteArray Encode() const;
};

/// The process-wide pop-up component's menu, which new grids take; nullptr when none.
QMenu *GridPopupMenu();
void SetGridPopupMenu(QMenu *Menu);

/// Binds a grid's title clicks to a list form's sort selector: the combo's FieldList
/// holds the field origin of each sort choice, the check box asks for descending order,
/// and the action re-runs the list query.
class TOyDBGridSorter
{
public:
    QAction *FilterAction() const { return m_filterAction; }
    void SetFilterAction(QAction *v) { m_filterAction = v; }
    TOyLangComboBox *SortCombo() const;
    void SetSortCombo(TOyLangComboBox *v);
    QCheckBox *DescCheck() const { return m_descCheck; }
    void SetDescCheck(QCheckBox *v) { m_descCheck = v; }

private:
    friend class TOYRXDBGrid;
    QPointer<QAction> m_filterAction;
    QPointer<QObject> m_sortCombo;
    QPointer<QCheckBox> m_descCheck;
};

/// The data grid of the family's list forms: alternate row colours, the sort selector
/// binding and the picked rows as a filter fragment of the list query.
class TOYRXDBGrid : public TDBGridBase, public IOyDataGrid
{
    Q_OBJECT
    // Published: the list forms' filter framework reads them by name.
    Q_PROPERTY(QString F_FilterGroup READ F_FilterGroup WRITE SetF_FilterGroup)
    Q_PROPERTY(QString F_FieldOrigin READ F_FieldOrigin WRITE SetF_FieldOrigin)

public:
    explicit TOYRXDBGrid(QWidget *parent = nullptr);

    /// Background of odd records; clNone turns alternate colours off.
    qint32 Oy_AlternateColor() const { return m_alternateColor; }
    void SetOy_AlternateColor(qint32 v);
    TOyDBGridSorter &Oy_Sorter() { return m_sorter; }
    /// Whether the sorter and its three references, the data source and dataset are set.
    bool SorterBound() const;

    QString F_FieldOrigin() const { return m_fieldOrigin; }
    void SetF_FieldOrigin(const QString &v) { m_fieldOrigin = v; }
    QString F_FilterGroup() const { return m_filterGroup; }
    void SetF_FilterGroup(const QString &v) { m_filterGroup = v; }
    /// The filter fragment of the picked rows, recomputed by SetSelectedFilterCode.
    QString LastFilterCode() const { return m_lastFilterCode; }
    /// Recomputes LastFilterCode from the picked rows: " AND origin IN (-1,v1,v2...)",
    /// each key written as an SQL literal; empty without picked rows or key field.
    void SetSelectedFilterCode();
    /// LastFilterCode for the grid's own filter group; empty for any other.
    QString GetSelectedFilterCode(const QString &FilterGroup) const;

    /// Hooks the dataset's BeforeClose (unless another grid's hook is there) and the
    /// data source's OnDataChange, and takes over OnGetCellParams for the alternate
    /// colours (a form's own handler keeps only the highlight colours).
    void Loaded() override;
    /// Takes back the grid's own hooks, where they are still installed.
    ~TOYRXDBGrid() override;
    /// Whether Loaded has run.
    bool LoadedComplated() const { return m_loadedComplated; }

    using TNotifyEvent = std::function<void(QObject *Sender)>;

    QString About() const { return QStringLiteral("s1.09"); }

    // --- layouts -----------------------------------------------------------------------

    /// The general component: folders, translation, messages. Setting it loads the tab
    /// order, keeps the designed layout under the "_o" name and applies the user's.
    TOyGenelCmp *OyGenel1() const;
    void SetOyGenel1(TOyGenelCmp *v);
    /// Extra part of the layout file names; a new value first restores the designed
    /// layout, then keeps it and applies the user's layout of the new name.
    QString OY_IniEkParam() const { return m_iniEkParam; }
    void SetOY_IniEkParam(const QString &v);
    /// Raised after a layout was applied.
    TNotifyEvent OnCustomize() const { return m_onCustomize; }
    void SetOnCustomize(TNotifyEvent h) { m_onCustomize = std::move(h); }
    /// Raised by the shared pop-up form after each change in its column chooser (after
    /// OnCustomize), with that form as Sender.
    TNotifyEvent OnCustomizePanel() const { return m_onCustomizePanel; }
    void SetOnCustomizePanel(TNotifyEvent h) { m_onCustomizePanel = std::move(h); }

    /// The class name of the form holding the grid (namespace cut); empty without one.
    QString OwnerClassName() const;
    /// The user's layout file ("<grid folder><form class>_<name><param>.ini"); empty
    /// while OyGenel1 is unset.
    QString GetIniFileNameUser() const;
    /// The designed layout file, the same with "_o".
    QString GetIniFileNameOrj() const;
    QString GetTabOrderFileName() const;
    /// Applies the layout of FileName (the user's when blank). An ".ini" name that
    /// exists is an older record file: applied when it has a record per column, then
    /// replaced by the ".agr" file. Errors stop the loading silently.
    void Load(const QString &FileName = QString());
    /// Writes the current layout to FileName's ".agr" file (the user's when blank),
    /// keeping the sections of fields that are no columns; an ".ini" name is deleted.
    void Save(const QString &FileName = QString());
    /// Applies the layout kept for this set of columns, then raises OnCustomize.
    void LoadMD5();
    /// MD5 of the columns' field names joined, over their ANSI bytes: 32 upper-case
    /// hexadecimal digits.
    QString GetColumnsMD5() const;
    /// Whether the menu's layout save writes the layout kept for this set of columns
    /// (GetColumnsMD5 in its name); the menu's load always reads the plain name. Off.
    bool GridSaveMD5() const { return m_gridSaveMD5; }
    void SetGridSaveMD5(bool v) { m_gridSaveMD5 = v; }

private:
    bool m_gridSaveMD5 = false;

public:
    /// Keeps the designed layout, applies the user's, raises OnCustomize.
    void RaporGridSakla2();
    /// Kept for the forms that call it; does nothing.
    void RaporGridSakla() {}
    /// Whether the user's layout shows the field: true for every name.
    bool GetUserColVisible(const QString &aFieldName) const;
    /// Field name = "1"/"0" per column of the user's layout last applied.
    QStringList UserColVisible() const { return m_userColVisible; }

    void SetFixedCols(int v) override;
    enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };
    /// Themed without fixed columns, classic with them.
    TGridDrawingStyle DrawingStyle() const { return m_drawingStyle; }

    // --- Enter order ---------------------------------------------------------------------

    /// Whether the form allows the custom Enter order.
    bool Oy_CustomTabOrder() const { return m_customTabOrder; }
    void SetOy_CustomTabOrder(bool v) { m_customTabOrder = v; }
    /// Whether the custom order is on: the file's flag and Oy_CustomTabOrder.
    bool GetIsCustomTabOrder() const { return m_isCustomTabOrder && m_customTabOrder; }
    /// Field names of the custom order (before SaveTabOrder: the flag line first).
    QStringList &Oy_CustTabOrderList() { return m_custTabOrderList; }
    /// Reads the tab-order file: its first line "1" turns the order on.
    void LoadTabOrder();
    /// Writes Oy_CustTabOrderList (flag line first) to the tab-order file, reads it back.
    void SaveTabOrder();
    /// Enter in the custom order: selects the visible column of the next field in the
    /// list, else posts a Tab key to the grid.
    void GotoNextTabField();
    /// The "Tab Sıralaması" dialog over the grid's order; OK stores the order. Nothing
    /// for a read-only grid.
    void ExecuteTabOrderDialog();

    // --- find and customisation dialogs (OYRXDBGridDialogs.cpp) ------------------------------

    /// Shows the process-wide find dialog over this grid; nothing without an active dataset.
    void ExecuteFindDialog();
    /// Whether Ctrl+F opens the find dialog.
    bool Oy_KeyDownSearchEnabled() const { return m_keyDownSearchEnabled; }
    void SetOy_KeyDownSearchEnabled(bool v) { m_keyDownSearchEnabled = v; }
    /// The column customisation dialog; on OK raises OnCustomize and saves the user's
    /// layout. Nothing without an active dataset.
    void Customize();

private:
    bool m_keyDownSearchEnabled = true;

public:
    // --- menu and corner ------------------------------------------------------------------

    bool DefaultPopupMenu() const { return m_defaultPopupMenu; }
    /// false drops the grid's menu when it is the process-wide one.
    void SetDefaultPopupMenu(bool v);
    QMenu *PopupMenu() const;
    void SetPopupMenu(QMenu *v);
    TOyGridPopupMenuType Oy_PopupMenuType() const { return m_popupMenuType; }
    void SetOy_PopupMenuType(TOyGridPopupMenuType v);
    TOyOptions Oy_Options() const { return m_oyOptions; }
    void SetOy_Options(TOyOptions v) { m_oyOptions = v; }
    bool KeyVK_END() const { return m_keyVkEnd; }
    void SetKeyVK_END(bool v) { m_keyVkEnd = v; }
    /// Whether the corner "::" button is held down (the column chooser clears it).
    bool ColVisibleBtnState() const { return m_colVisibleBtnState; }
    void SetColVisibleBtnState(bool v);
    /// The corner button; nullptr when the grid shows none.
    QWidget *CornerButton() const;

    // --- hooks -----------------------------------------------------------------------------

    /// The dataset is about to close: keeps the picked rows' filter, then the saved handler.
    void DataSetBeforeClose(platform::TDataSet *DataSet);
    /// The record changed: the saved handler, then the footer.
    void DataSourceDataChange(QObject *Sender, platform::TField *Field);

protected:
    void TitleClick(TColumn *column) override;
    void LinkActive(bool value) override;
    void updateGeometries() override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    friend class TOyGridCorner;
    bool m_loadedComplated = false;
    struct BeforeCloseTag;
    struct DataChangeTag;
    using TBeforeCloseHook = TOyGridHook<BeforeCloseTag, platform::TDataSet *>;
    using TDataChangeHook = TOyGridHook<DataChangeTag, QObject *, platform::TField *>;

    void AlternateCellParams(QObject *Sender, platform::TField *Field, TDBGridFont &AFont, qint32 &Background,
                             bool Highlight);
    QString LayoutFileName(const QString &suffix) const;
    void ApplyLegacyFile(const QString &fileName);
    void ApplyLayoutFile(const QString &fileName);
    void UpdateCorner();
    bool CornerWanted() const;
    void CornerPressed();
    void CornerReleased(bool over);

    qint32 m_alternateColor;
    TOyDBGridSorter m_sorter;
    TGetCellParamsEvent m_savedCellParams;
    bool m_hasSavedCellParams = false;
    QString m_fieldOrigin, m_filterGroup, m_lastFilterCode;
    QPointer<TOyGenelCmp> m_oyGenel;
    QString m_iniEkParam;
    TNotifyEvent m_onCustomize;
    TNotifyEvent m_onCustomizePanel;
    QStringList m_userColVisible;
    TGridDrawingStyle m_drawingStyle = gdsThemed;
    bool m_customTabOrder = false, m_isCustomTabOrder = false;
    QStringList m_custTabOrderList;
    bool m_defaultPopupMenu = true;
    QPointer<QMenu> m_popupMenu;
    TOyGridPopupMenuType m_popupMenuType = gptFullMenu;
    TOyOptions m_oyOptions = 0;
    bool m_keyVkEnd = true;
    bool m_colVisibleBtnState = false;
    bool m_useXPThemes = true, m_booleanEditor = true;
    QWidget *m_corner = nullptr;
    TBeforeCloseHook m_beforeCloseHook;
    TDataChangeHook m_dataChangeHook;

    // --- what the general services reach without linking the grid (OYRXDBGridColumns.cpp)
public:
    void AddColumn(const TOyGridColumnDef &Column) override;
    QWidget *GridWidget() override { return this; }
    int ColumnCount() const override { return Columns().Count(); }
    TOyGridColumnDef ColumnAt(int Index) const override;
    bool ColumnVisible(int Index) const override;
    void SetColumnVisible(int Index, bool Visible) override;
    void DeleteColumn(int Index) override { Columns().Delete(Index); }
    platform::TDataSource *GridDataSource() const override { return DataSource(); }
    platform::TDataSet *GridDataSet() const override { return DataSet(); }
    platform::TField *GridSelectedField() const override { return SelectedField(); }
    bool Oy_ExportGraphics() const override { return Oy_Options() & Export_Graphics; }
    void SetOy_ExportGraphics(bool On) override;
    /// Whether the corner button is drawn as a themed header item under its "::".
    bool UseXPThemes() const override { return m_useXPThemes; }
    void SetUseXPThemes(bool On) override;
    /// Kept for the forms that set it; the grid's flags use their own check-box editor.
    bool BooleanEditor() const override { return m_booleanEditor; }
    void SetBooleanEditor(bool On) override { m_booleanEditor = On; }
    /// Whether a title may be dragged to move its column (the columns' order follows).
    bool TitleButtonAllowMove() const override;
    void SetTitleButtonAllowMove(bool On) override;

    // --- in-cell editors, keys, double click and drawing (OYRXDBGridEditors.cpp) ---------
public:
    /// Hides both scroll bars while set.
    bool HideScroll() const { return m_hideScroll; }
    void SetHideScroll(bool v);
    /// Fields edited with the check box (read-only columns too).
    QStringList BoolControlsList() const { return m_boolControlsList; }
    void SetBoolControlsList(const QStringList &v) { m_boolControlsList = v; }
    /// Timestamp fields edited in the date-and-time panel (F2) instead of an editor.
    QStringList TStampControlsList() const { return m_tStampControlsList; }
    void SetTStampControlsList(const QStringList &v) { m_tStampControlsList = v; }
    /// "FIELD=item0|value0|item1|value1...": the combo editor's items and stored values.
    QStringList Oy_ComboList() const { return m_oyComboList; }
    void SetOy_ComboList(const QStringList &v) { m_oyComboList = v; }
    /// The editors laid over the current cell, made on first use (children of the viewport).
    TOyDGDateEdit *DGDateEdit();
    TOyDGTimeEdit *DGTimeEdit();
    TOyDGCheckBox *DGCheckBox();
    TOyDGComboBox *DGComboBox();
    /// The editors lose data source and field and hide (the dataset is closing).
    void CloseEditors();
    /// The blink timer (2 s, off until a form starts it); each tick flips DrawCellIsBlink.
    QTimer *GetTimerDrawCell();
    bool DrawCellIsBlink() const { return m_drawCellBlink; }
    /// Widens each column to its title and the texts of up to 100 records around the
    /// current one.
    void AutoFitColumns();
    /// The date-and-time panel for the selected timestamp field.
    void ShowTimeStampPanel();
    /// Fills the combo editor from the field's Oy_ComboList entry (unless bound to it).
    void FillComboEditor(const QString &fieldName);
    /// The float field's text: evaluated as an expression, the old value kept for a bad one.
    void FloatFieldSetText(platform::TField *Sender, const QString &Text);
    /// Gives the float field its own text handler and valid characters back.
    void RestoreFloatField();
    /// Hooks a float field for expressions (once a general component is set).
    bool CanEditCell(platform::TField *field) override;

protected:
    /// The base editor does not open on cells that have one of the editors above.
    bool CanEditShow() override;
    void DrawColumnCell(QPainter *painter, const QRect &rect, int dataCol, TColumn *column, const TDBGridFont &font,
                        qint32 background, const QString &text) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    /// The current column was left: float hook back, editors hidden.
    virtual void ColExit();
    /// The grid's own key steps; true when the key goes no further.
    bool KeyDown(QKeyEvent *event) override;
    bool KeyPress(QKeyEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    /// A memo: an HTML text opens in the browser, any other in the memo panel.
    virtual void DblClick();
    void FocusExit() override;
    void ScrollBarsWanted(bool &horizontal, bool &vertical) override;

private:
    struct TFloatFieldHook;
    enum class TOverlayEditor { None, Date, Time, Check, Combo };
    /// Which of the editors above the column's current cell gets.
    TOverlayEditor OverlayEditorOf(const TColumn *column) const;
    void PlaceEditor(TColumn *column, const QRect &cell);
    void HideEditors();
    /// The editors made so far that show over a cell: date, time, check box, combo box.
    QList<QWidget *> MadeOverlayEditors() const;
    /// Moves the editor showing over the focused cell to where that cell is now; hides
    /// it when the cell is out of view.
    void PlaceShownEditor();
    void ShowMemoPanel(platform::TField *field);

    bool m_hideScroll = false;
    QStringList m_boolControlsList, m_tStampControlsList, m_oyComboList;
    QPointer<TOyDGDateEdit> m_dgDateEdit;
    QPointer<TOyDGTimeEdit> m_dgTimeEdit;
    QPointer<TOyDGCheckBox> m_dgCheckBox;
    QPointer<TOyDGComboBox> m_dgComboBox;
    QTimer *m_timerDrawCell = nullptr;
    bool m_drawCellBlink = false;
    std::shared_ptr<TFloatFieldHook> m_floatHook;

    // --- exports of the visible columns of every record (OYRXDBGridExport.cpp) ----------
    // Each does nothing (answers empty) without a data source over an active dataset.
public:
    /// DosyaDurum 1 and 3: the text export, then Calc (soffice) reads it with the user's
    /// locale, or the desktop's opener takes it without soffice; a non-blank
    /// ExcelSifreStr enciphers every cell. Any other: the workbook export, opened.
    /// DosyaAdi is the base name; MMSize changes nothing.
    void ExcelAktar(const QString &DosyaAdi, double MMSize, quint16 DosyaDurum, const QString &ExcelSifreStr);
    /// Writes DosyaAdi + "0.XLS" (replaced): a bold title row, then the records' values,
    /// numbers with their display format's decimals; answers its name.
    QString WriteWorkbookExport(const QString &DosyaAdi);
    /// Writes the text export (UTF-16 LE with BOM, CR LF lines) to the first of
    /// DosyaAdi + "1.txt" ... "999.txt" that is not locked by a spreadsheet and can be
    /// written; answers its name. Throws EOyException when none of them can.
    QString WriteTextExport(const QString &DosyaAdi, const QString &ExcelSifreStr = QString());
    /// The text export's lines: the captions, then one line of tab-separated cells per record.
    QStringList TextExportLines(const QString &ExcelSifreStr = QString());
    /// The plain check cell and the marker that end the header of an enciphered export.
    static QString ExportCheckText();
    static QString ExportCipherMarker();
    /// Writes DosyaAdi + ".xml" (UTF-8 with BOM, a ROW element per record) and opens it.
    void ExportToXML(const QString &DosyaAdi);
    QStringList XMLExportLines();
    /// Writes DosyaAdi + ".html" (UTF-8 with BOM, a table row per record) and opens it.
    void HTMLAktar(const QString &DosyaAdi);
    QStringList HTMLExportLines();
    /// The HTML table of a mail body, lines ended by CR LF.
    QString MailHTMLAktar();
    /// Asked to open an exported file instead of starting anything: Program is empty for
    /// the desktop's opener. Answers whether it opened.
    using TExportOpenEvent =
        std::function<bool(const QString &FileName, const QString &Program, const QString &Params)>;
    TExportOpenEvent OnExportOpen() const { return m_onExportOpen; }
    void SetOnExportOpen(TExportOpenEvent h) { m_onExportOpen = std::move(h); }

private:
    bool ExportReady() const;
    bool OpenExport(const QString &FileName, const QString &Program, const QString &Params);
    /// Tells the user that FileName was written but could not be opened.
    void ExportNotOpened(const QString &FileName, const QString &why);
    TExportOpenEvent m_onExportOpen;

    // --- export progress and the selected output (OYRXDBGridExport.cpp, OYRXDBGridDialogs.cpp)
public:
    /// The status bar the exports show their progress on; nullptr for none.
    class TStatusBar *StatusBar() const;
    void SetStatusBar(class TStatusBar *v);
    /// A progress bar laid over the status bar beside its first panel, counting up to the
    /// number in the second panel, with Text as its statement; nullptr without a status
    /// bar. The caller frees it.
    class TOYProgress *CreateExportProgress(const QString &Text);
    /// The "Seçili Çıktı" dialog over the grid's dataset; nothing without a data source.
    void SeciliCikti();

private:
    QPointer<QObject> m_statusBar;

    // --- grids the detailed workbook export writes with this one (OyDetailGrids.cpp) ----
public:
    /// The grid's list of header, detail and subtotal grids, made on first use.
    class TDetailGrids &OY_DetailGrid() const;

private:
    mutable std::shared_ptr<class TDetailGrids> m_detailGrids;

    // --- the summary footer (OYRXDBGridFooter.cpp) ---------------------------------------
public:
    /// Whether the footer strip shows; switching it on creates the footer, hooks the
    /// dataset, builds the boxes and calculates.
    bool Oy_SummaryFooter() const { return m_summaryFooterVisible; }
    void SetOy_SummaryFooter(bool Value);
    /// True: every numeric column gets a box with a type button; false: only the fields
    /// of Oy_SummaryFooterMT, without a button.
    bool Oy_SummaryFooterEnabled() const { return m_summaryFooterEnabled; }
    void SetOy_SummaryFooterEnabled(bool v) { m_summaryFooterEnabled = v; }
    /// Design-time default kinds per field.
    TOy_SummaryFooterCollection &Oy_SummaryFooterMT() { return m_oySumColl; }
    const TOy_SummaryFooterCollection &Oy_SummaryFooterMT() const { return m_oySumColl; }
    /// The footer; nullptr until it was first switched on.
    TOySummaryFooter *SummaryFooter() const { return m_summaryFooter.get(); }
    /// Whether the footer flag is on and the strip is not hidden.
    bool SummaryFooterShown() const;
    /// The box whose field name equals AFieldName exactly; nullptr for a blank name or
    /// without footer.
    TOyFooterCalcEdit *GetSummaryFooterCalcEdit(const QString &AFieldName) const;
    /// That box's value; 0 when there is none.
    long double GetSummaryFooterValue(const QString &AFieldName) const;
    /// The box whose field name equals AFieldName in any case; nullptr without footer.
    TOyFooterCalcEdit *GetCalcEdit(const QString &AFieldName) const;
    /// The form class naming the footer's settings files: the class of the grid's form,
    /// unless set (the full-screen form sets the class of the form of the grid it shows).
    QString SummaryFooterFormClass() const;
    void SetSummaryFooterFormClass(const QString &v) { m_summaryFooterFormClass = v; }
    /// The data source's record changed: recalculates when the controls were disabled at
    /// the last calculation or the record count changed.
    void SummaryFooterDataChange();
    /// The dataset is closing: the boxes go.
    void SummaryFooterBeforeClose();
    /// After Loaded: a shown footer hooks the dataset again and rebuilds its boxes.
    void SummaryFooterLoaded();
    /// Each box's button hint (its column's title) through OyGenel1's translation.
    void SummaryFooterTranslateHints();
    /// Re-applies the columns, then builds and places the footer's boxes.
    void LayoutChanged() override;

protected:
    /// Places the footer's boxes under their columns again.
    void TopLeftChanged() override;
    /// The footer's strip is taken off the bottom of the rows' room.
    void UsableArea(int &width, int &height) override;

private:
    bool m_summaryFooterVisible = false;
    bool m_summaryFooterEnabled = true;
    TOy_SummaryFooterCollection m_oySumColl;
    QString m_summaryFooterFormClass;
    // Last member: the footer and its boxes go before the rest of the grid.
    std::unique_ptr<TOySummaryFooter> m_summaryFooter;
};
