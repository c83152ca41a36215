#pragma once

#include "DBGridBaseColumns.h"
#include "DBGridBaseEditor.h"
#include "DataSet.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

// The data-aware grid the family's grid builds on: a table view over the records a data
// source's dataset has fetched (the view asks only for the rows it shows), a collection
// of columns, a title header with the sort marker, the record indicator and the rows
// picked in multi-select mode, kept as bookmarks.

enum TDBGridOption {
    dgEditing = 0x1, dgAlwaysShowEditor = 0x2, dgTitles = 0x4, dgIndicator = 0x8,
    dgColumnResize = 0x10, dgColLines = 0x20, dgRowLines = 0x40, dgTabs = 0x80,
    dgRowSelect = 0x100, dgAlwaysShowSelection = 0x200, dgConfirmDelete = 0x400,
    dgCancelOnExit = 0x800, dgMultiSelect = 0x1000
};
using TDBGridOptions = int;

enum TSortMarker { smNone, smDown, smUp };

/// text when it fits in width pixels of fm; else a row of "#" as wide as fits (at least
/// one), the spreadsheet's mark of a number too wide for its cell, so that a number is
/// never shown with digits cut off.
QString FitNumberText(const QFontMetrics &fm, const QString &text, int width);

/// Whether field holds numbers (a platform::TNumericField).
bool IsNumericField(const platform::TField *field);

/// The alignment a field's data take by their kind: numbers right, others left.
Qt::Alignment FieldAlignment(const platform::TField *field);
/// The item model over the dataset's fetched records: one model column per grid column.
class TDBGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TDBGridModel(TDBGridBase *grid);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Cells with a column are editable; whether the editor opens is the grid's decision.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Writes the text into the field of the current record through its SetText (the
    /// dataset goes into edit state first); false, with the error shown, when rejected.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    /// Re-reads the shape (rows fetched, columns) and tells the view.
    void Reset();
    /// Tells the view of rows fetched at the end of an unchanged view since it last heard.
    void AppendFetched();

private:
    TDBGridBase *m_grid;
};

/// The grid. Handlers are single-cast, as in the family's forms.
class TDBGridBase : public QTableView
{
    Q_OBJECT

public:
    /// Background and Font may be changed for the cell of Field in the row being painted.
    using TGetCellParamsEvent = std::function<void(QObject *Sender, platform::TField *Field, TDBGridFont &AFont,
                                                   qint32 &Background, bool Highlight)>;
    using TCanEditCellEvent = std::function<void(QObject *Sender, platform::TField *Field, bool &AllowEdit)>;
    using TTitleClickEvent = std::function<void(TColumn *Column)>;
    /// A value the in-place editor could not store (the field's or the dataset's error).
    using TEditErrorEvent = std::function<void(QObject *Sender, const QString &Message)>;

    explicit TDBGridBase(QWidget *parent = nullptr);
    ~TDBGridBase() override;

    platform::TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(platform::TDataSource *v);
    /// The data source's dataset; nullptr without one.
    platform::TDataSet *DataSet() const;

    TDBGridColumns &Columns() { return m_columns; }
    const TDBGridColumns &Columns() const { return m_columns; }
    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions v);
    bool ReadOnly() const { return m_readOnly; }
    /// A read-only grid closes its in-place editor.
    void SetReadOnly(bool v);
    /// Background of cells that cannot be edited (CanEditCell false); clNone keeps
    /// the column's colour.
    qint32 ReadOnlyColor() const { return m_readOnlyColor; }
    void SetReadOnlyColor(qint32 v);

    /// The column of the current cell; -1 when none.
    int SelectedIndex() const;
    void SetSelectedIndex(int v);
    platform::TField *SelectedField() const;
    TBookmarkList &SelectedRows() { return m_selectedRows; }

    platform::TField *SortedField() const { return m_sortedField; }
    void SetSortedField(platform::TField *v);
    TSortMarker SortMarker() const { return m_sortMarker; }
    void SetSortMarker(TSortMarker v);

    TGetCellParamsEvent OnGetCellParams() const { return m_onGetCellParams; }
    void SetOnGetCellParams(TGetCellParamsEvent h) { m_onGetCellParams = std::move(h); }
    TCanEditCellEvent OnCanEditCell() const { return m_onCanEditCell; }
    void SetOnCanEditCell(TCanEditCellEvent h) { m_onCanEditCell = std::move(h); }
    TTitleClickEvent OnTitleClick() const { return m_onTitleClick; }
    void SetOnTitleClick(TTitleClickEvent h) { m_onTitleClick = std::move(h); }
    /// Without a handler the error shows in a message box.
    TEditErrorEvent OnEditError() const { return m_onEditError; }
    void SetOnEditError(TEditErrorEvent h) { m_onEditError = std::move(h); }

    /// Whether the in-place editor is open on the current cell. Setting it true opens
    /// the editor when the cell may be edited; false stores the editor's text and closes it.
    bool EditorMode() const;
    void SetEditorMode(bool v);
    /// Opens the in-place editor on the current cell when CanEditShow allows it.
    void ShowEditor();
    /// Stores the editor's text in its field and closes the editor; a rejected text
    /// shows its error and leaves the editor open.
    void HideEditor();
    /// The open in-place editor; nullptr when none.
    TDBGridInplaceEdit *InplaceEditor() const { return m_editor; }

    /// Called by the form once its settings are in place.
    virtual void Loaded() {}
    /// Whether the cell of field may be edited: true unless OnCanEditCell refuses.
    virtual bool CanEditCell(platform::TField *field);
    /// The model row of a bookmark among the fetched records; -1 when not fetched.
    int RowOfBookmark(const platform::TBookmark &bm) const;
    /// The background (family colour) and font a cell of the column gets in the given row.
    void CellParams(int row, int column, TDBGridFont &font, qint32 &background, bool &highlight);
    /// Re-applies the columns (order, widths, visibility) to the view.
    virtual void LayoutChanged();

    /// The first columns, kept in view while the others scroll sideways (a second
    /// view over the same model and selection, laid over the left edge).
    int FixedCols() const { return m_fixedCols; }
    virtual void SetFixedCols(int v);
    /// The view showing the fixed columns; nullptr while FixedCols is 0.
    QTableView *FrozenView() const { return m_frozenView; }
    /// Height of one data row in pixels.
    int RowsHeight() const;
    void SetRowsHeight(int v);
    /// Whether rows take their height from the font (switched off by SetRowsHeight).
    bool AutoSizeRows() const { return m_autoSizeRows; }
    void SetAutoSizeRows(bool v);
    /// The first data column and row in view (model indexes; the column is the first
    /// scrolling one right of the fixed columns); -1 for none.
    QPoint TopLeft() const;
    /// Re-asks ScrollBarsWanted and applies the answer.
    void UpdateScrollBarPolicies();
    /// Widens every column that is narrower than its title or than the display text of
    /// one of the first rowLimit fetched rows, up to maxWidth pixels.
    void FitColumnWidthsToText(int rowLimit = 1000, int maxWidth = 480);
    /// What a cell of column shows of text in width pixels: a number whole or as "###",
    /// another text cut with an ellipsis.
    static QString ShownCellText(const QFontMetrics &fm, const TColumn *column, const QString &text, int width);
    /// The whole text of the cell at index when the cell shows less of it; else empty.
    QString CutCellText(const QModelIndex &index) const;
    /// Whether the rest of the list is being fetched for a jump to its end: the form
    /// takes no input meanwhile, but repaints and may be resized or closed.
    bool FetchingRest() const { return m_restFetch != nullptr; }

protected:
    /// Whether the in-place editor may open on the current cell: dgEditing, a grid that is
    /// not read-only, an active dataset that can be modified and is being edited or may
    /// be (AutoEdit), the current record's row, a column and field that are not read-only
    /// and hold stored data (no calculated, lookup or binary field), and CanEditCell.
    virtual bool CanEditShow();
    /// The grid's key-down and character steps, run before the view's own handling, also
    /// for keys typed into the in-place editor; true when the key goes no further.
    virtual bool KeyDown(QKeyEvent *event) { Q_UNUSED(event) return false; }
    virtual bool KeyPress(QKeyEvent *event) { Q_UNUSED(event) return false; }
    /// Stores the open editor's changed text in its field; false (error shown, editor
    /// kept with its text) when the value was rejected.
    bool CommitEditor();

    /// Fills background and font for a cell; runs OnGetCellParams.
    virtual void GetCellParams(platform::TField *field, TDBGridFont &font, qint32 &background, bool highlight);
    /// Paints one cell's background and text.
    virtual void DrawColumnCell(QPainter *painter, const QRect &rect, int dataCol, TColumn *column,
                                const TDBGridFont &font, qint32 background, const QString &text);
    /// The title-click step: toggles the sort marker of the column and runs OnTitleClick.
    virtual void TitleClick(TColumn *column);
    /// The dataset became active or inactive.
    virtual void LinkActive(bool value);

    /// The first visible cell changed (scrolling, resizing, a new layout).
    virtual void TopLeftChanged() {}
    /// The view is laid out: width and height are the room for the rows, in pixels;
    /// what is taken off them stays free along the right and bottom edges.
    virtual void UsableArea(int &width, int &height) { Q_UNUSED(width) Q_UNUSED(height) }
    /// A key is about to reach the grid (before the form's shortcuts): accept the event
    /// to keep the key for the grid.
    virtual void ShortcutOverride(QKeyEvent *event) { Q_UNUSED(event) }
    /// The focus left the grid: by default a new record left untouched is dropped
    /// (dgCancelOnExit).
    virtual void FocusExit();
    /// Which scroll bars may show; both by default.
    virtual void ScrollBarsWanted(bool &horizontal, bool &vertical) { horizontal = vertical = true; }

    bool event(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class TDBGridModel;
    friend class TDBGridDelegate;
    friend class TDBGridTitleHeader;
    friend class TDBGridIndicator;
    friend class TColumn;
    friend class TDBGridColumns;
    friend class TBookmarkList;
    friend class TDBGridFrozenView;
    friend class TDBGridInplaceEdit;

    void DataChanged(platform::TField *field);
    void StateChanged();
    void SyncCurrentFromDataSet();
    void SyncSelectionFromBookmarks();
    void ViewCurrentChanged(const QModelIndex &current);
    void ViewSelectionChanged();
    void ApplyColumnLayout();
    void PlaceFrozenView();
    /// A title was dragged to a new width: the column keeps it, the frozen view follows.
    void SectionResized(int logicalIndex, int newSize);
    /// A title of the frozen view was dragged to a new width: the grid's column takes it.
    void FrozenSectionResized(int logicalIndex, int newSize);
    bool m_syncingWidths = false;
    void NotifyTopLeft();

    // The in-place editor.
    QWidget *CreateInplaceEditor(QWidget *parent, const QModelIndex &index);
    /// The field's edit text of the record in the row (the edit buffer for the current one).
    QString EditTextAt(const QModelIndex &index) const;
    /// The editor shows its field's text again, unchanged.
    void ReloadEditor();
    void EditorTextEdited();
    bool InplaceEditorEvent(QEvent *event);
    /// Writes text into the cell's field (edit state first); false when the cell is no
    /// field of the current record or the dataset cannot be edited; throws what the
    /// field or dataset throws for a rejected value.
    bool WriteFieldText(const QModelIndex &index, const QString &text);
    /// The data source asks its controls for their contents (before a post).
    void UpdateData();
    /// Esc: restores the editor's text, or cancels the record's edit.
    bool EscapePressed();
    void CloseEditorUnchanged();
    /// Before the current cell moves to target: the editor's text is stored and, when
    /// the row changes, the record posted; false (error shown) keeps the cell.
    bool PrepareMove(const QModelIndex &target);
    void EditError(const QString &message);
    bool FocusWithin() const;

    // The rest of a long list fetched in slices between events before a jump to its end.
    struct RestFetch;
    void StartRestFetch(const QKeyEvent *jump);
    void FetchRestSlice();
    /// Gives the form its input back; the jump runs when every row came in.
    void EndRestFetch(bool completed);

    QPointer<platform::TDataSource> m_dataSource;
    QMetaObject::Connection m_dataLink, m_stateLink, m_updateLink;
    TDBGridColumns m_columns;
    TBookmarkList m_selectedRows;
    TDBGridModel *m_model;
    TDBGridOptions m_options = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines
                               | dgTabs | dgConfirmDelete | dgCancelOnExit;
    bool m_readOnly = false;
    bool m_syncing = false;
    bool m_wasActive = false;
    int m_shapeRows = -1;
    quint64 m_shapeVersion = 0;
    qint32 m_readOnlyColor = 0x1FFFFFFF; // clNone
    QPointer<platform::TField> m_sortedField;
    TSortMarker m_sortMarker = smNone;
    TGetCellParamsEvent m_onGetCellParams;
    TCanEditCellEvent m_onCanEditCell;
    TTitleClickEvent m_onTitleClick;
    TEditErrorEvent m_onEditError;
    QPointer<TDBGridInplaceEdit> m_editor;
    QPersistentModelIndex m_editorIndex;
    bool m_commitFailed = false, m_enteringEdit = false, m_writingField = false;
    int m_fixedCols = 0;
    QTableView *m_frozenView = nullptr;
    bool m_autoSizeRows = true;
    bool m_inGeometries = false;
    QPoint m_lastTopLeft{-2, -2};
    std::unique_ptr<RestFetch> m_restFetch;
};
