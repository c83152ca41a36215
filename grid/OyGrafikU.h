#pragma once

#include "OyFormBaseU.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPageLayout>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QChart;
class QChartView;
class QComboBox;
class QEventLoop;
class QGraphicsRectItem;
class QAbstractSeries;
class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QWidget;
class TOYFormHeader;
class TOYRXDBGrid;
class TOyCheckListBox;
class TOyGrafikChartView;

namespace platform {
class BalloonHint;
class TActionList;
class TDataSet;
class TDataSource;
} // namespace platform

/// One series of the chart form: a value field's points (label, X and Y value, an own
/// colour per point when set) and how it is drawn. The form renders its series into
/// the Qt chart again after every change, so the series stays the one place the
/// values live. Owned by the form; a rebuild frees it.
class TChartSeries : public QObject
{
    Q_OBJECT

public:
    explicit TChartSeries(QObject *owner = nullptr) : QObject(owner) {}

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    /// The number format of the values (FormatFloat's); blank: "#,##0.###".
    QString ValueFormat() const { return m_valueFormat; }
    void SetValueFormat(const QString &format) { m_valueFormat = format; }
    QColor SeriesColor() const { return m_color; }
    void SetSeriesColor(const QColor &color) { m_color = color; }
    /// One colour per point (the automatic colours, or a point's own).
    bool ColorEachPoint() const { return m_colorEachPoint; }
    void SetColorEachPoint(bool on) { m_colorEachPoint = on; }
    bool Active() const { return m_active; }
    void SetActive(bool on) { m_active = on; }
    /// Whether the value is the point's X value (horizontal bars), else its Y value.
    bool ValuesOnX() const { return m_valuesOnX; }
    void SetValuesOnX(bool on) { m_valuesOnX = on; }

    void Clear();
    /// Appends a point; its index.
    int Add(double value, const QString &label);
    int Count() const { return int(m_values.size()); }
    double Value(int index) const { return m_values.at(index); }
    QString Label(int index) const { return m_labels.at(index); }
    /// The point's X and Y value: the index on the other axis.
    double XValue(int index) const { return m_valuesOnX ? m_values.at(index) : index; }
    double YValue(int index) const { return m_valuesOnX ? index : m_values.at(index); }
    /// The colour a point is drawn in: its own, else with ColorEachPoint the automatic
    /// colour of its position, else the series colour.
    QColor PointColor(int index) const;
    void SetPointColor(int index, const QColor &color) { m_pointColors[index] = color; }
    bool HasPointColors() const { return !m_pointColors.isEmpty(); }
    /// Sum of the values (the base of the percent marks).
    double Total() const;
    /// The value as text in ValueFormat.
    QString FormatValue(double value) const;

    /// The automatic colour of position i (a fixed palette, repeated).
    static QColor AutoColor(int i);

private:
    QString m_title;
    QString m_valueFormat;
    QColor m_color = Qt::red;
    bool m_colorEachPoint = false;
    bool m_active = true;
    bool m_valuesOnX = false;
    std::vector<double> m_values;
    QStringList m_labels;
    QMap<int, QColor> m_pointColors;
};

/// A value field and the series that shows it.
struct TFieldSeries
{
    QString FieldName;
    QPointer<TChartSeries> Series;
};

/// The chart form of the graph reports: one series per value field over the rows of a
/// dataset, labelled by a label field, with a data page showing the same rows, an
/// options side page and a page that switches series on and off. Shown maximized and
/// modal, or embedded: its main panel moves into a host control.
///
/// How the report engine fills it:
///   1. create it (owned by the report component, which alone frees it: closing the
///      form never deletes it), set DefaultSeries and FooterShow when wanted;
///   2. modal: StorageKontrolAyarla(report name, grid); embedded: ParentKontrolAyarla
///      (host control) and move MainPanel() into the host;
///   3. GrafikAyarla(dataset, label field, title, colours, formats, titles, field names)
///      with one entry per value field in display order; call it again to refresh
///      (the user's ticks are kept by field name);
///   4. modal: ShowModal(), which returns once the form closed (CloseEvent() ran);
///      embedded: call CloseEvent() before freeing it, so the options are saved.
class TOyGrafikF : public TOyFormBaseF
{
    Q_OBJECT
    Q_PROPERTY(QString DefaultSeries READ DefaultSeries WRITE SetDefaultSeries)

public:
    /// The chart types in the order of ComboBox_GrafikTuru.
    enum TGrafikTuru {
        gtCizgi = 0, gtDikeyCubuk, gtYatayCubuk, gtBolge, gtNokta, gtPasta,
        gtHizliCizgi, gtOk, gtGantt, gtBalon, gtSekil,
    };
    /// The mark styles in the order of ComboBox_MarksStyle.
    enum TMarksStyle {
        msDeger = 0, msYuzdelik, msEtiket, msEtiketYuzdelik, msEtiketDeger, msAralik,
        msToplamYuzde, msEtiketToplamYuzde, msXDegeri,
    };

    explicit TOyGrafikF(QWidget *parent = nullptr);
    /// Deletes a settings file that "Varsayılan" marked (the closing steps saved it).
    ~TOyGrafikF() override;

    // --- what the report engine calls -------------------------------------------------

    /// Gives the form its rows and series: Data is read, not owned; LabelField's display
    /// text labels the points; Colors are family colour integers ($00BBGGRR); Formats,
    /// Titles and Values (field names) are parallel, one entry per series. Missing
    /// entries of the shorter lists count as blank (colour 255).
    void GrafikAyarla(platform::TDataSet *Data, const QString &LabelField, const QString &Title,
                      const QList<int> &Colors, const QStringList &Formats, const QStringList &Titles,
                      const QStringList &Values);
    /// Applies the options to the chart (every option control runs it).
    void ChartAyarYukle();
    /// Frees the series and builds them again from the rows (also on a change of the
    /// chart type and after a right click on the chart).
    void SerileriOlustur();
    /// Chooses and loads the settings file of a modal chart; nothing without a grid.
    void StorageKontrolAyarla(const QString &ARaporAdi, TOYRXDBGrid *AGrid);
    /// Prepares embedding into AParentControl and loads its settings file.
    void ParentKontrolAyarla(QWidget *AParentControl);
    /// The newest entry for the field (any case), or null.
    TFieldSeries *FindFieldSeries(const QString &AFieldName);
    /// The closing steps: focus the chart (or the data grid), save the options.
    void CloseEvent();
    /// The embedded main panel is being freed with its host: the options are saved and
    /// the panel and its controls are no more reached (the form then only waits to go).
    void MainPanelFreed();

    QString DefaultSeries() const { return FDefaultSeries; }
    /// A new value is stored and its item of the series list ticked.
    void SetDefaultSeries(const QString &value);
    bool FooterShow = false;

    // --- state -------------------------------------------------------------------------

    const std::vector<TFieldSeries> &FieldSeriesList() const { return m_fieldSeries; }
    QList<TChartSeries *> Series() const;
    bool ParentKontrol() const { return FParentKontrol; }
    /// The settings file in use; empty when none was set (nothing is then written).
    QString SettingsFileName() const { return m_settingsFile; }
    QString SilinecekDosyaAyar() const { return m_silinecekDosya; }
    TChartSeries *SelectedSeries() const { return FSelectedSeries; }
    int ValueIndex() const { return FValueIndex; }
    /// Where prints go: a PDF file when set (else the default printer).
    void SetPrintFileName(const QString &fileName) { m_printFileName = fileName; }

    /// The text of point index's mark in the current style.
    QString MarkText(const TChartSeries *series, int index) const;
    /// The marks drawn now (their texts), for every active series in order.
    QStringList VisibleMarkTexts() const;

    // --- user steps (what the controls run) --------------------------------------------

    /// A click on a point: remember it and show its balloon hint at the cursor.
    void PointClicked(TChartSeries *series, int index);
    /// The double click: a colour for the last clicked point (or its whole series).
    void RecolourClicked();
    /// Prints the chart on printer in the orientation.
    void PrintChart(QPrinter &printer, QPageLayout::Orientation orientation);
    /// "Yatay Yazdır" / "Dikey Yazdır".
    void GrafikYazdir(QPageLayout::Orientation orientation);
    /// Saves the chart picture as a bitmap, ".BMP" appended; whether it was written.
    bool SaveBitmap(const QString &fileName);
    /// The "Varsayılan" button.
    void VarsayilanClick();
    /// Zooms the chart by percent (100 = unchanged).
    void ZoomPercent(double percent);
    /// Undoes the zoom and rebuilds the series (the right button).
    void UndoZoom();

    // --- components (their original names) ---------------------------------------------

    TOYFormHeader *OYFormHeader1() const { return m_header; }
    QWidget *MainPanel() const { return m_mainPanel; }
    QTabWidget *PageControlData() const { return m_pageData; }
    QWidget *TabSheetGrafik() const { return m_tabGrafik; }
    QWidget *TabSheetVeri() const { return m_tabVeri; }
    QWidget *PanelGrf() const { return m_panelGrf; }
    QWidget *PanelHeader() const { return m_panelHeader; }
    QTabWidget *PageControl1() const { return m_pageOptions; }
    QChartView *ChartView() const;
    QChart *Chart1() const;
    TOYRXDBGrid *OYRXDBGrid1() const { return m_grid; }
    platform::TDataSource *DataSource1() const { return m_dataSource.get(); }
    TOyCheckListBox *CheckListBox1() const { return m_checkList; }
    platform::TActionList *ActionKS() const { return m_actions; }
    QAction *Kapat() const { return m_aKapat; }
    QAction *GrafikYaz() const { return m_aGrafikYaz; }
    QAction *TamEkran() const { return m_aTamEkran; }
    QAction *Kaydet() const { return m_aKaydet; }
    QMenu *PopupMenuGrafikYaz() const { return m_printMenu; }
    QCheckBox *CheckBox3D() const { return m_cb3D; }
    QScrollBar *ScrollBar1() const { return m_sb1; }
    QScrollBar *ScrollBar2() const { return m_sb2; }
    QCheckBox *CheckBox1() const { return m_cbLegend; }
    QComboBox *ComboBox1() const { return m_cbLegendPos; }
    QComboBox *ComboBox_GrafikTuru() const { return m_cbType; }
    QCheckBox *cbMarkVisible() const { return m_cbMarks; }
    QCheckBox *cbMarksTransparent() const { return m_cbMarksTransparent; }
    QComboBox *ComboBox_MarksStyle() const { return m_cbMarksStyle; }
    QCheckBox *CheckBoxCokRenkli() const { return m_cbCokRenkli; }
    QCheckBox *CheckBoxCizgi() const { return m_cbCizgi; }
    QPushButton *btnMarksBackColor() const { return m_btnBackColor; }
    QPushButton *btnMarksFont() const { return m_btnFont; }
    QToolButton *SpeedButtonVrs() const { return m_btnVarsayilan; }
    /// The "Seçenekler" buttons of the header tool bar and of PanelHeader.
    QToolButton *SeceneklerButton() const { return m_btnSecenekler; }
    QToolButton *PanelHeaderSeceneklerButton() const { return m_btnSecenekler2; }
    /// The toggles "Grafik" and "Grafik Verisi" of PanelHeader.
    QToolButton *GrafikButton() const { return m_btnGrafik; }
    QToolButton *GrafikVerisiButton() const { return m_btnVeri; }
    platform::BalloonHint *JvBalloonHint1() const { return m_balloon; }
    /// ColorDialog1's and FontDialog1's current values.
    QColor MarksBackColor() const { return m_marksBackColor; }
    void SetMarksBackColor(const QColor &c) { m_marksBackColor = c; }
    QFont MarksFont() const { return m_marksFont; }
    void SetMarksFont(const QFont &f) { m_marksFont = f; }
    /// FontDialog1's font colour (the marks' text colour).
    QColor MarksFontColor() const { return m_marksFontColor; }
    void SetMarksFontColor(const QColor &c) { m_marksFontColor = c; }

    /// Shows the form modally (application-modal, maximized) and returns when it is
    /// closed; the form stays alive for its owner to free.
    void ShowModal();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TOyGrafikChartView;
    void BuildUi();
    QWidget *BuildOptionsPage();
    void RenderChart();
    void PositionMarks();
    void ApplyTicks();
    void CheckClicked();
    void ToggleOptions();
    void TamEkranExecute();
    void KaydetExecute();
    void MarksBackColorClick();
    void MarksFontClick();
    /// The stored option controls and their keys, in the stored order.
    std::vector<std::pair<const char *, QObject *>> StoredControls() const;
    void LoadSettings();
    void SaveSettings() const;
    void SetSettingsFile(const QString &fileName);
    void MiddleScroll(const QPointF &delta);

    // FDataSet and friends: the rows and the per-series lists of the last GrafikAyarla.
    QPointer<platform::TDataSet> FDataSet;
    QString FLabelField;
    QStringList FValues, FTitles, FVFormats, FColor, FOldKaynak;
    QString FDefaultSeries;
    QPointer<TChartSeries> FSelectedSeries;
    int FValueIndex = -1;
    bool FParentKontrol = false;
    std::vector<TFieldSeries> m_fieldSeries;
    QList<QPointer<TChartSeries>> m_series;
    QString m_settingsFile;
    QString m_silinecekDosya;
    QString m_printFileName;
    QColor m_marksBackColor = Qt::white;
    QFont m_marksFont;
    QColor m_marksFontColor = Qt::black;
    QPointF m_scrollFrom;
    bool m_scrolling = false;
    QEventLoop *m_modalLoop = nullptr;
    bool m_rendering = false;
    bool m_loadingSettings = false;

    TOYFormHeader *m_header = nullptr;
    QPointer<QWidget> m_mainPanel;
    QTabWidget *m_pageData = nullptr;
    QWidget *m_tabGrafik = nullptr, *m_tabVeri = nullptr, *m_panelGrf = nullptr, *m_panelHeader = nullptr;
    QTabWidget *m_pageOptions = nullptr;
    TOyGrafikChartView *m_view = nullptr;
    struct MarkItem;
    std::vector<MarkItem> m_marks;
    TOYRXDBGrid *m_grid = nullptr;
    std::unique_ptr<platform::TDataSource> m_dataSource;
    TOyCheckListBox *m_checkList = nullptr;
    platform::TActionList *m_actions = nullptr;
    QAction *m_aKapat = nullptr, *m_aGrafikYaz = nullptr, *m_aTamEkran = nullptr, *m_aKaydet = nullptr;
    QMenu *m_printMenu = nullptr;
    QCheckBox *m_cb3D = nullptr, *m_cbLegend = nullptr, *m_cbMarks = nullptr, *m_cbMarksTransparent = nullptr,
              *m_cbCokRenkli = nullptr, *m_cbCizgi = nullptr;
    QScrollBar *m_sb1 = nullptr, *m_sb2 = nullptr;
    QComboBox *m_cbLegendPos = nullptr, *m_cbType = nullptr, *m_cbMarksStyle = nullptr;
    QPushButton *m_btnBackColor = nullptr, *m_btnFont = nullptr;
    QToolButton *m_btnVarsayilan = nullptr, *m_btnSecenekler = nullptr, *m_btnSecenekler2 = nullptr,
                *m_btnGrafik = nullptr, *m_btnVeri = nullptr, *m_btnPrint = nullptr;
    platform::BalloonHint *m_balloon = nullptr;
};
