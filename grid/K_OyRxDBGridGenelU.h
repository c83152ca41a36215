#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TImageList;
class TOYRXDBGrid;
class TOyDBTimeEdit;
class TOyGenelCmp;
class TOyPopup;
class TsDBDateEdit;

/// Rights a host application may take from every grid's menu.
class TGridYetki
{
public:
    /// "Seçili Çıktı" is offered while set.
    bool SeciliCikti = true;
};

/// Where the column chooser goes: ListColumns list columns, Height pixels high, its top
/// at Top (screen coordinates); Below tells whether that is under the title row.
struct TColVisiblePlacement
{
    int ListColumns = 1;
    int Height = 0;
    int Top = 0;
    bool Below = true;
};

/// The one form behind all grids' auxiliary panels: the column chooser, the footer's
/// summary-type list, the date-and-time input and the memo panel of in-cell editing, and
/// the footer's glyphs. It is never shown itself; its panels are lent to a pop-up or a
/// modal dialog and come back afterwards. Grids keep only guarded references to it.
class TK_OyRxDBGridGenelF : public QWidget
{
    Q_OBJECT

public:
    /// Height of one column-chooser item.
    static constexpr int ColItemHeight = 14;

    explicit TK_OyRxDBGridGenelF(QWidget *parent = nullptr);
    ~TK_OyRxDBGridGenelF() override;

    /// The process-wide general component (no pop-up component hands one yet).
    TOyGenelCmp *OyGenel() const;

    /// Opens the column chooser of the grid under (else over) its title row; RowHeights
    /// is the title row's height, ColWidths is not used. Nothing for gptExcel grids.
    /// Closing it releases the grid's corner button and saves the grid's layout.
    void ColVisibleFormAc(TOYRXDBGrid *OyRxDbGrid, int ColWidths, int RowHeights);
    /// The chooser's list columns, height and top for Columns items below a grid whose
    /// client origin is at GridTop, with a title row TitleHeight high, on Screen. When no
    /// count fits below or above, one item per list column under the title row.
    static TColVisiblePlacement ColVisiblePlacement(int Columns, int GridTop, int TitleHeight, const QRect &Screen);
    /// Moves chooser item From (and its grid column) to the place of item To; a To
    /// outside the items moves it to the end.
    void MoveColumnItem(int From, int To);

    /// Opens the summary-type list under a footer box with MathType selected; a click
    /// closes the list and hands the chosen kind to OnChoose, which sets it on the box
    /// and recomputes the grid's footer.
    void SummaryTypeListAc(TOYRXDBGrid *Grid, QWidget *Box, int MathType, std::function<void(int MathType)> OnChoose);

    /// Index of the column-chooser item a drag started on.
    int MovingIndex = -1;
    /// Offers multi-select on every grid.
    bool CookluSecim = false;
    /// The grid of the open column chooser or summary-type list.
    QPointer<TOYRXDBGrid> GccOyRxDbGrid;
    /// The footer box whose summary-type list is open.
    QPointer<QWidget> OyFooterCalcEdit;
    TGridYetki GridYetki;

    QWidget *PanelColVisbleState() const { return m_panelColVisible; }
    QListWidget *CheckListBoxCol() const { return m_checkListBoxCol; }
    QTimer *TimerMOVE() const { return m_timerMove; }
    QWidget *PanelSummaryType() const { return m_panelSummaryType; }
    QListWidget *SummaryTypeList() const { return m_summaryTypeList; }
    QGroupBox *GroupDATE() const { return m_groupDate; }
    TsDBDateEdit *sDBDateEdit1() const { return m_dateEdit; }
    TOyDBTimeEdit *OyDBTimeEdit1() const { return m_timeEdit; }
    QPushButton *sButton1() const { return m_dateOk; }
    QWidget *PanelBLOB() const { return m_panelBlob; }
    /// A plain memo: the grid fills it from the field and writes an accepted text back.
    QPlainTextEdit *MemoBLOB() const { return m_memoBlob; }
    QPushButton *BtnOK() const { return m_blobOk; }
    TOyPopup *OyPopup1() const { return m_popup; }
    /// Footer glyphs: 0 sum, 1 average, 2 count, 3 maximum, 4 minimum, 5 none.
    TImageList *ImageList16() const { return m_images; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildColumnChooser();
    void BuildSummaryType();
    void BuildDateGroup();
    void BuildMemoPanel();
    void BuildImages();
    void ColumnChecked();
    void DragScroll();
    void PopupClosed();

    QWidget *m_panelColVisible = nullptr;
    QListWidget *m_checkListBoxCol = nullptr;
    QTimer *m_timerMove = nullptr;
    QWidget *m_panelSummaryType = nullptr;
    QListWidget *m_summaryTypeList = nullptr;
    QGroupBox *m_groupDate = nullptr;
    TsDBDateEdit *m_dateEdit = nullptr;
    TOyDBTimeEdit *m_timeEdit = nullptr;
    QPushButton *m_dateOk = nullptr;
    QWidget *m_panelBlob = nullptr;
    QPlainTextEdit *m_memoBlob = nullptr;
    QPushButton *m_blobOk = nullptr;
    TOyPopup *m_popup = nullptr;
    TImageList *m_images = nullptr;
    std::function<void(int)> m_onChooseSummary;
    bool m_dragging = false;
    bool m_filling = false;
    QPoint m_pressPos;
};

/// The process-wide pop-up form, made on first use; it lives until the application
/// quits, longer than any grid.
TK_OyRxDBGridGenelF *K_OyRxDBGridGenelF();
