/*
 * Turns the numeric fields of a dataset into chart series, draws them with Qt Charts, and shows
 * the same rows in a read-only grid on a second tab. GrafikAyarla stores the dataset, value
 * fields, titles, formats and colours. SerileriOlustur rebuilds the TChartSeries from the rows and
 * the field check list, and RenderChart redraws the whole QChart from the active series and the
 * option controls. Value marks are free graphics items that PositionMarks places from chart
 * coordinates. Option controls redraw unless m_loadingSettings is set, and the options are loaded
 * from and saved to an ini file chosen by StorageKontrolAyarla or ParentKontrolAyarla.
 */
#include "OyGrafikU.h"

#include "ActionList.h"
#include "BalloonHint.h"
#include "DataSet.h"
#include "FamilyColor.h"
#include "FormClass.h"
#include "IniFile.h"
#include "NumberText.h"
#include "OYFormHeader.h"
#include "OYRXDBGrid.h"
#include "OyCheckListBox.h"
#include "OyGenelU.h"
#include "SystemMessageBox.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <QBarSeries>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <QLocale>

#include <cmath>
#include <limits>

// --- TChartSeries -----------------------------------------------------------------------

void TChartSeries::Clear()
{
    // The values, labels and per-point colours are cleared together; colours are keyed by point
    // index and would otherwise land on the new points.
    m_values.clear();
    m_labels.clear();
    m_pointColors.clear();
}

int TChartSeries::Add(double value, const QString &label)
{
    m_values.push_back(value);
    m_labels << label;
    // The index of the point just added.
    return Count() - 1;
}

QColor TChartSeries::PointColor(int index) const
{
    // A colour set for this point wins; otherwise the palette colour when every point is coloured,
    // else the one series colour.
    const auto own = m_pointColors.constFind(index);
    if (own != m_pointColors.constEnd())
        return *own;
    return m_colorEachPoint ? AutoColor(index) : m_color;
}

double TChartSeries::Total() const
{
    // Negative values reduce the sum; MarkText divides by this total for its percentages.
    double sum = 0;
    for (double v : m_values)
        sum += v;
    return sum;
}

QString TChartSeries::FormatValue(double value) const
{
    // An empty value format falls back to a grouped format with up to three decimals.
    return platform::FormatFloat(m_valueFormat.isEmpty() ? QStringLiteral("#,##0.###") : m_valueFormat, value);
}

QColor TChartSeries::AutoColor(int i)
{
    static const QRgb palette[] = {0xFF0000, 0x00A000, 0xFFFF00, 0x0000FF, 0xFFFFFF, 0x808080, 0xFF00FF,
                                   0x008080, 0x000080, 0x800000, 0x00FF00, 0x808000, 0x800080, 0xC0C0C0,
                                   0x00FFFF, 0xFFA500};
    // The table has 16 entries; the double modulo wraps any index into it, negative ones included:
    // 17 gives 1, and -1 gives 15.
    constexpr int n = int(sizeof palette / sizeof palette[0]);
    return QColor(palette[((i % n) + n) % n]);
}

// --- the chart view -------------------------------------------------------------------

/// The chart's view: the mouse steps of the chart (focus, zoom reset, middle-button
/// scrolling, the double click that recolours, the wheel's small zoom steps).
class TOyGrafikChartView : public QChartView
{
public:
    // m_form is a raw pointer, so the form must outlive the view it builds in BuildUi.
    TOyGrafikChartView(QChart *chart, TOyGrafikF *form) : QChartView(chart), m_form(form)
    {
        setObjectName(QStringLiteral("Chart1"));
        setRenderHint(QPainter::Antialiasing);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Focus is taken first so that keys reach the chart. The middle button starts scrolling
        // and is not passed on, and the right button resets the zoom after the base class has
        // handled it.
        setFocus(Qt::MouseFocusReason);
        if (event->button() == Qt::MiddleButton) {
            m_form->m_scrolling = true;
            m_form->m_scrollFrom = event->position();
            event->accept();
            return;
        }
        QChartView::mousePressEvent(event);
        if (event->button() == Qt::RightButton)
            m_form->UndoZoom();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_form->m_scrolling && (event->buttons() & Qt::MiddleButton)) {
            // Scrolls by the distance since the last move, then stores the new position: a press
            // at (100,50) and a move to (110,50) scroll by (10,0).
            m_form->MiddleScroll(event->position() - m_form->m_scrollFrom);
            m_form->m_scrollFrom = event->position();
            event->accept();
            return;
        }
        QChartView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release always reaches the base class, and it ends middle scrolling.
        if (event->button() == Qt::MiddleButton)
            m_form->m_scrolling = false;
        QChartView::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QChartView::mouseDoubleClickEvent(event);
        // Recolouring needs a series selected by an earlier PointClicked; a double click elsewhere
        // does only the base handling.
        if (event->button() == Qt::LeftButton && m_form->SelectedSeries())
            m_form->RecolourClicked();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        // Small 2% steps. The form's event filter on the viewport runs first and, while the Grafik
        // tab is current, takes wheel events over the view with 20% steps.
        m_form->ZoomPercent(event->angleDelta().y() > 0 ? 102 : 98);
        event->accept();
    }

private:
    TOyGrafikF *m_form;
};

// --- the form -------------------------------------------------------------------------

struct TOyGrafikF::MarkItem
{
    // A child of the chart item; RenderChart deletes it before every redraw.
    QGraphicsRectItem *Box = nullptr;
    // The series whose axes mapToPosition uses to place the mark.
    QAbstractSeries *Series = nullptr;
    // The anchor in data coordinates, as category or index and value.
    QPointF At;
    // Kept so that VisibleMarkTexts can report it without reading the graphics items.
    QString Text;
    bool Beside = false; // right of a horizontal bar's end, else above the point
};

namespace {

bool IsBarType(int type)
{
    // These four types take RenderChart's bar branch; every other type except the pie is drawn as
    // lines, areas or points.
    return type == TOyGrafikF::gtDikeyCubuk || type == TOyGrafikF::gtYatayCubuk || type == TOyGrafikF::gtGantt ||
           type == TOyGrafikF::gtSekil;
}

// A slice or bar as light as the chart's white background stays visible, and so does
// its legend marker, by an outline a shade darker than its fill.
QColor OutlineOf(const QColor &fill)
{
    // darker(170) divides the brightness by 1.7 for fills with lightness above 200, so a white
    // slice gets a clearly grey border; darker fills get only the slight darker(120).
    return fill.lightness() > 200 ? fill.darker(170) : fill.darker(120);
}

// A mnemonic on a blank ("& Dağılım") underlines nothing a person can see: it goes to
// the letter after the blank.
QString MnemonicOnLetter(QString text)
{
    // Only the first "& " is looked at. A preceding '&' makes it an escaped ampersand and leaves
    // the text unchanged; otherwise the blank is removed, so "& Dağılım" becomes "&Dağılım".
    const qsizetype at = text.indexOf(QStringLiteral("& "));
    if (at >= 0 && (at == 0 || text.at(at - 1) != u'&'))
        text.remove(at + 1, 1);
    return text;
}

bool IsHorizontalType(int type)
{
    // Gantt is drawn as horizontal bars, with the value on the x axis.
    return type == TOyGrafikF::gtYatayCubuk || type == TOyGrafikF::gtGantt;
}

// Category names must be unique on a category axis; repeated group labels get
// invisible marks so that each row keeps its own category.
QStringList UniqueCategories(const QStringList &labels)
{
    QStringList out;
    for (const QString &label : labels) {
        // An empty label becomes a blank, and each repeat gets one more zero-width space:
        // {"A","A","A"} becomes "A", "A"+1, "A"+2 marks, and a second empty label becomes a blank
        // plus one mark.
        QString name = label.isEmpty() ? QStringLiteral(" ") : label;
        while (out.contains(name))
            name += QChar(0x200B);
        out << name;
    }
    return out;
}

QString FontStyleText(const QFont &font)
{
    QStringList parts;
    if (font.bold())
        parts << QStringLiteral("fsBold");
    if (font.italic())
        parts << QStringLiteral("fsItalic");
    if (font.underline())
        parts << QStringLiteral("fsUnderline");
    if (font.strikeOut())
        parts << QStringLiteral("fsStrikeOut");
    // For example, bold italic gives "[fsBold,fsItalic]" and a plain font gives "[]";
    // ApplyFontStyle reads this text back.
    return u'[' + parts.join(u',') + u']';
}

void ApplyFontStyle(QFont &font, const QString &text)
{
    // Case-insensitive substring checks; every flag is set or cleared, so a flag missing from the
    // text is turned off.
    const QString s = text.toLower();
    font.setBold(s.contains(QLatin1String("fsbold")));
    font.setItalic(s.contains(QLatin1String("fsitalic")));
    font.setUnderline(s.contains(QLatin1String("fsunderline")));
    font.setStrikeOut(s.contains(QLatin1String("fsstrikeout")));
}

// The stored Boolean texts; anything else leaves the value as it is.
void ReadBool(const platform::IniFile &ini, const QString &section, const QString &key, QCheckBox *box)
{
    const QString v = ini.readString(section, key).trimmed().toUpper();
    if (v == QLatin1String("TRUE") || v == QLatin1String("YES") || v == QLatin1String("Y"))
        box->setChecked(true);
    else if (v == QLatin1String("FALSE") || v == QLatin1String("NO") || v == QLatin1String("N"))
        box->setChecked(false);
}

QString BoolText(bool on)
{
    // The texts ReadBool accepts back.
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

} // namespace

TOyGrafikF::TOyGrafikF(QWidget *parent) : TOyFormBaseF(parent)
{
    // LoadSettings and SaveSettings use this name as the ini section.
    setObjectName(QStringLiteral("OyGrafikF"));
    // The inherited creation steps.
    SetFormDurumKodu(-1);
    OyFormLoaded = false;
    FNesneOzellestirmeYuklendi = false;
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Marks start in the form's own font until a stored or chosen font replaces it.
    m_marksFont = font();
    // Created before BuildUi because BuildUi hands this data source to the grid.
    m_dataSource = std::make_unique<platform::TDataSource>();
    BuildUi();
    // Starts on the options tab of the options pane and on the chart tab of the data pages.
    m_pageOptions->setCurrentIndex(0);
    m_pageData->setCurrentWidget(m_tabGrafik);
    setWindowState(Qt::WindowMaximized);
    // Without the global component, the form keeps its own size and the grid gets none.
    if (TOyGenelCmp *genel = GlobalOyGenel()) {
        genel->FormBoyutlandirA(this);
        m_grid->SetOyGenel1(genel);
    }
}

TOyGrafikF::~TOyGrafikF()
{
    // The chart's items go with the view; drop our pointers to them first.
    m_marks.clear();
    // The main panel may sit in a host control: it is ours wherever it is, and it goes
    // before the data source its grid shows.
    delete m_mainPanel.data();
    // Set by VarsayilanClick; SaveSettings in CloseEvent has already run by now, so removing the
    // file here makes the next opening start from the defaults.
    if (!m_silinecekDosya.isEmpty())
        QFile::remove(m_silinecekDosya);
}

QChartView *TOyGrafikF::ChartView() const
{
    return m_view;
}

QChart *TOyGrafikF::Chart1() const
{
    return m_view->chart();
}

QList<TChartSeries *> TOyGrafikF::Series() const
{
    QList<TChartSeries *> out;
    // Series already deleted have null QPointers and are skipped.
    for (const auto &s : m_series)
        if (s)
            out << s.data();
    return out;
}

void TOyGrafikF::BuildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_actions = new platform::TActionList(this);
    m_actions->setObjectName(QStringLiteral("ActionKS"));
    auto addAction = [this](const char *name, const char *caption, const char *hint, Qt::Key key) {
        // A null hint leaves the action without a tooltip; the shortcut lives on the action, so it
        // works through the action list.
        QAction *a = m_actions->AddAction(QString::fromLatin1(name), QString::fromUtf8(caption));
        if (hint)
            a->setToolTip(QString::fromUtf8(hint));
        a->setShortcut(QKeySequence(key));
        return a;
    };
    m_aKapat = addAction("Kapat", "Kapat", nullptr, Qt::Key_Escape);
    m_aGrafikYaz = addAction("GrafikYaz", "Yazdır", "Grafiği Yazdır", Qt::Key_F4);
    m_aTamEkran = addAction("TamEkran", "Tam Ekran", nullptr, Qt::Key_F5);
    m_aKaydet = addAction("Kaydet", "Kaydet", "Resim Olarak Kaydet", Qt::Key_F6);

    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("PopupMenuGrafikYaz"));
    QAction *yatay = m_printMenu->addAction(QStringLiteral("Yatay Yazdır"));
    yatay->setObjectName(QStringLiteral("YatayYazdir"));
    QAction *dikey = m_printMenu->addAction(QStringLiteral("Dikey Yazdır"));
    dikey->setObjectName(QStringLiteral("DikeyYazdir"));
    // The menu items print directly, landscape or portrait.
    connect(yatay, &QAction::triggered, this, [this] { GrafikYazdir(QPageLayout::Landscape); });
    connect(dikey, &QAction::triggered, this, [this] { GrafikYazdir(QPageLayout::Portrait); });

    // Tool buttons mirror the actions without holding them: the action list alone
    // dispatches the shortcuts.
    auto button = [this](QWidget *parent, QAction *action) {
        auto *b = new QToolButton(parent);
        b->setText(action->text());
        b->setToolTip(action->toolTip());
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
        // Hiding or disabling an action hides or disables every button made for it, as
        // ParentKontrolAyarla does with the close action.
        connect(action, &QAction::changed, b, [b, action] {
            b->setVisible(action->isVisible());
            b->setEnabled(action->isEnabled());
        });
        return b;
    };
    // Builds one of the two tool rows: the form header's, with a close button, and the panel
    // header's, without one. The options and print buttons are handed out through the pointer
    // parameters.
    auto toolBar = [&](QWidget *parent, bool withClose, QToolButton **options, QToolButton **print) {
        auto *bar = new QWidget(parent);
        auto *h = new QHBoxLayout(bar);
        h->setContentsMargins(2, 2, 2, 2);
        h->addWidget(button(bar, m_aKaydet));
        h->addWidget(button(bar, m_aTamEkran));
        QToolButton *p = button(bar, m_aGrafikYaz);
        // The button's menu holds the two print orientations; its own click triggers m_aGrafikYaz,
        // which opens this menu.
        p->setMenu(m_printMenu);
        p->setPopupMode(QToolButton::MenuButtonPopup);
        h->addWidget(p);
        auto *o = new QToolButton(bar);
        o->setText(QStringLiteral("Seçenekler"));
        connect(o, &QToolButton::clicked, this, &TOyGrafikF::ToggleOptions);
        h->addWidget(o);
        if (withClose)
            h->addWidget(button(bar, m_aKapat));
        *options = o;
        if (print)
            *print = p;
        return bar;
    };

    m_header = new TOYFormHeader(this);
    m_header->setObjectName(QStringLiteral("OYFormHeader1"));
    QFont titleFont = m_header->TitleFont();
    titleFont.setBold(true);
    m_header->SetTitleFont(titleFont);
    m_header->SetTitleFontColor(Qt::red);
    m_header->SetTitle(QStringLiteral("Grafik Gösterim"));
    m_header->setMinimumHeight(36);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 4, 0);
    headerLayout->addStretch(1);
    // The header row supplies m_btnSecenekler and m_btnPrint.
    headerLayout->addWidget(toolBar(m_header, true, &m_btnSecenekler, &m_btnPrint));
    layout->addWidget(m_header);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body, 1);

    m_mainPanel = new QWidget(body);
    m_mainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *mainLayout = new QVBoxLayout(m_mainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_mainPanel, 1);

    m_panelHeader = new QWidget(m_mainPanel);
    m_panelHeader->setObjectName(QStringLiteral("PanelHeader"));
    auto *ph = new QHBoxLayout(m_panelHeader);
    ph->setContentsMargins(2, 2, 2, 2);
    m_btnGrafik = new QToolButton(m_panelHeader);
    m_btnGrafik->setText(QStringLiteral("Grafik"));
    m_btnGrafik->setCheckable(true);
    m_btnGrafik->setAutoExclusive(true);
    m_btnGrafik->setChecked(true);
    m_btnVeri = new QToolButton(m_panelHeader);
    m_btnVeri->setText(QStringLiteral("Grafik Verisi"));
    m_btnVeri->setCheckable(true);
    m_btnVeri->setAutoExclusive(true);
    ph->addWidget(m_btnGrafik);
    ph->addWidget(m_btnVeri);
    ph->addStretch(1);
    // The panel row's print button is thrown away, so m_btnPrint stays the header's.
    QToolButton *unusedPrint = nullptr;
    ph->addWidget(toolBar(m_panelHeader, false, &m_btnSecenekler2, &unusedPrint));
    // Shown only by ParentKontrolAyarla, where the tab bar is hidden and these two buttons switch
    // the pages.
    m_panelHeader->hide();
    mainLayout->addWidget(m_panelHeader);

    m_pageData = new QTabWidget(m_mainPanel);
    m_pageData->setObjectName(QStringLiteral("PageControlData"));
    // Created without a parent; addTab reparents them into the tab widget.
    m_tabGrafik = new QWidget;
    m_tabGrafik->setObjectName(QStringLiteral("TabSheetGrafik"));
    m_tabVeri = new QWidget;
    m_tabVeri->setObjectName(QStringLiteral("TabSheetVeri"));
    m_pageData->addTab(m_tabGrafik, QStringLiteral("Grafik"));
    m_pageData->addTab(m_tabVeri, QStringLiteral("Grafik Verisi"));
    mainLayout->addWidget(m_pageData, 1);
    connect(m_btnGrafik, &QToolButton::clicked, this, [this] { m_pageData->setCurrentWidget(m_tabGrafik); });
    connect(m_btnVeri, &QToolButton::clicked, this, [this] { m_pageData->setCurrentWidget(m_tabVeri); });

    auto *grafikLayout = new QVBoxLayout(m_tabGrafik);
    grafikLayout->setContentsMargins(0, 0, 0, 0);
    m_panelGrf = new QWidget(m_tabGrafik);
    m_panelGrf->setObjectName(QStringLiteral("PanelGrf"));
    auto *grfLayout = new QVBoxLayout(m_panelGrf);
    grfLayout->setContentsMargins(0, 0, 0, 0);
    auto *chart = new QChart;
    // In ObjectBoundingMode, 0..1 spans the chart's own box: white at the top, light grey at the
    // bottom.
    QLinearGradient back(0, 0, 0, 1);
    back.setCoordinateMode(QGradient::ObjectBoundingMode);
    back.setColorAt(0, Qt::white);
    back.setColorAt(1, QColor(0xF5, 0xF5, 0xF5));
    chart->setBackgroundBrush(back);
    // Axis labels in the user's number format ("6.000.000" in Turkish).
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());
    QFont chartTitle = chart->titleFont();
    chartTitle.setBold(true);
    chart->setTitleFont(chartTitle);
    // Marks sit in chart coordinates, so every change of the plot area must move them.
    connect(chart, &QChart::plotAreaChanged, this, [this] { PositionMarks(); });
    m_view = new TOyGrafikChartView(chart, this);
    // Lets eventFilter take wheel events over the chart for its larger zoom steps.
    m_view->viewport()->installEventFilter(this);
    grfLayout->addWidget(m_view);
    grafikLayout->addWidget(m_panelGrf);

    auto *veriLayout = new QVBoxLayout(m_tabVeri);
    veriLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TOYRXDBGrid(m_tabVeri);
    m_grid->setObjectName(QStringLiteral("OYRXDBGrid1"));
    m_grid->SetReadOnly(true);
    // The grid shows the same dataset the series are read from.
    m_grid->SetDataSource(m_dataSource.get());
    veriLayout->addWidget(m_grid);

    // Sits outside the main panel, so it stays with the form when the main panel is hosted
    // elsewhere; ToggleOptions shows it.
    m_pageOptions = new QTabWidget(body);
    m_pageOptions->setObjectName(QStringLiteral("PageControl1"));
    m_pageOptions->addTab(BuildOptionsPage(), QStringLiteral("Seçenekler"));
    auto *alanlar = new QWidget;
    alanlar->setObjectName(QStringLiteral("TabSheetAlanlar"));
    auto *al = new QVBoxLayout(alanlar);
    m_checkList = new TOyCheckListBox(alanlar);
    m_checkList->setObjectName(QStringLiteral("CheckListBox1"));
    // A tick only switches series on or off and redraws; the data is not read again.
    m_checkList->OnClickCheck = [this](QObject *) { CheckClicked(); };
    al->addWidget(m_checkList);
    m_pageOptions->addTab(alanlar, QStringLiteral("Grafik Alanları"));
    m_pageOptions->setFixedWidth(260);
    m_pageOptions->hide();
    bodyLayout->addWidget(m_pageOptions);

    m_balloon = new platform::BalloonHint(this);
    m_balloon->setObjectName(QStringLiteral("JvBalloonHint1"));

    connect(m_aKapat, &QAction::triggered, this, &QWidget::close);
    // The print action opens the header button's orientation menu instead of printing.
    connect(m_aGrafikYaz, &QAction::triggered, this, [this] { TOyGenelCmp::SendDropdownMsg(m_btnPrint); });
    connect(m_aTamEkran, &QAction::triggered, this, &TOyGrafikF::TamEkranExecute);
    connect(m_aKaydet, &QAction::triggered, this, &TOyGrafikF::KaydetExecute);
}

QWidget *TOyGrafikF::BuildOptionsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetSecenekler"));
    auto *v = new QVBoxLayout(page);
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    m_cb3D = new QCheckBox(QStringLiteral("3 Boyutlu görünüm  "), page);
    named(m_cb3D, "CheckBox3D");
    m_cb3D->setChecked(true);
    v->addWidget(m_cb3D);
    auto *grid3D = new QGridLayout;
    // The two scroll bars only keep the 3D values: ChartAyarYukle enables them with the 3D box,
    // and settings store them.
    m_sb1 = new QScrollBar(Qt::Horizontal, page);
    named(m_sb1, "ScrollBar1");
    m_sb1->setRange(1, 100);
    m_sb1->setValue(15);
    m_sb2 = new QScrollBar(Qt::Horizontal, page);
    named(m_sb2, "ScrollBar2");
    m_sb2->setRange(270, 360);
    m_sb2->setValue(360);
    auto *l3d = new QLabel(QStringLiteral("3D"), page);
    auto *l2d = new QLabel(QStringLiteral("2D"), page);
    auto *lRota = new QLabel(QStringLiteral("&Rota"), page);
    lRota->setBuddy(m_sb2);
    grid3D->addWidget(l3d, 0, 0);
    grid3D->addWidget(m_sb1, 0, 1);
    grid3D->addWidget(l2d, 0, 2);
    grid3D->addWidget(lRota, 1, 0);
    grid3D->addWidget(m_sb2, 1, 1, 1, 2);
    v->addLayout(grid3D);

    // A captioned combo box of fixed items, selected at index.
    auto combo = [&](QWidget *parent, QVBoxLayout *into, const char *caption, const char *name,
                     std::initializer_list<const char *> items, int index) {
        into->addWidget(new QLabel(QString::fromUtf8(caption), parent));
        auto *box = new QComboBox(parent);
        named(box, name);
        for (const char *item : items)
            box->addItem(QString::fromUtf8(item));
        box->setCurrentIndex(index);
        into->addWidget(box);
        return box;
    };

    m_cbLegend = new QCheckBox(MnemonicOnLetter(QStringLiteral("& Dağılım Tablosunu Göster")), page);
    named(m_cbLegend, "CheckBox1");
    m_cbLegend->setChecked(true);
    v->addWidget(m_cbLegend);
    // The item indices match kAlign in RenderChart: 0 top, 1 bottom, 2 right, 3 left; it starts at
    // right.
    m_cbLegendPos = combo(page, v, "Konumu", "ComboBox1", {"Üstte", "Altta", "Sağda", "Solda"}, 2);
    // Item indices are the gt* type values that RenderChart and SerileriOlustur read back through
    // currentIndex; the two blank items take the indices after Gantt.
    m_cbType = combo(page, v, "Grafik Türü", "ComboBox_GrafikTuru",
                     {"Çizgi", "Dikey Çubuk", "Yatay Çubuk", "Bölge", "Nokta", "Pasta", "Hızlı Çizgi", "Ok", "Gantt",
                      "", ""},
                     gtDikeyCubuk);

    auto *marks = new QGroupBox(page);
    auto *mv = new QVBoxLayout(marks);
    m_cbMarks = new QCheckBox(QStringLiteral("Gösterge"), marks);
    named(m_cbMarks, "cbMarkVisible");
    m_cbMarksTransparent = new QCheckBox(QStringLiteral("Şeffaf"), marks);
    named(m_cbMarksTransparent, "cbMarksTransparent");
    mv->addWidget(m_cbMarks);
    mv->addWidget(m_cbMarksTransparent);
    // The order must match the ms* values in MarkText's switch; it starts at msEtiket.
    m_cbMarksStyle = combo(marks, mv, "Biçim", "ComboBox_MarksStyle",
                           {"Değer", "Yüzdelik", "Etiket", "Etiket ve Yüzdelik", "Etiket ve Değer", "Aralık", "Toplam %",
                            "Etiket ve Toplam %", "X Koor. Değeri"},
                           msEtiket);
    m_btnBackColor = new QPushButton(QStringLiteral("Zemin Rengi"), marks);
    named(m_btnBackColor, "btnMarksBackColor");
    m_btnFont = new QPushButton(QStringLiteral("Yazı Tipi"), marks);
    named(m_btnFont, "btnMarksFont");
    mv->addWidget(m_btnBackColor);
    mv->addWidget(m_btnFont);
    v->addWidget(marks);

    m_cbCokRenkli = new QCheckBox(QStringLiteral("Çok Renkli"), page);
    named(m_cbCokRenkli, "CheckBoxCokRenkli");
    m_cbCizgi = new QCheckBox(QStringLiteral("Çizgileri Gizle"), page);
    named(m_cbCizgi, "CheckBoxCizgi");
    v->addWidget(m_cbCokRenkli);
    v->addWidget(m_cbCizgi);
    // Hidden until ParentKontrolAyarla shows it for an embedded chart.
    m_btnVarsayilan = new QToolButton(page);
    named(m_btnVarsayilan, "SpeedButtonVrs");
    m_btnVarsayilan->setText(QStringLiteral("Varsayılan"));
    m_btnVarsayilan->setToolTip(QStringLiteral("Varsayılan Ayarları Yükle"));
    m_btnVarsayilan->hide();
    v->addWidget(m_btnVarsayilan);
    v->addStretch(1);

    auto apply = [this] {
        // While LoadSettings sets many controls in a row, each change is skipped; LoadSettings
        // then redraws once.
        if (!m_loadingSettings)
            ChartAyarYukle();
    };
    for (QCheckBox *b : {m_cb3D, m_cbLegend, m_cbMarks, m_cbMarksTransparent, m_cbCokRenkli, m_cbCizgi})
        connect(b, &QCheckBox::toggled, this, apply);
    for (QScrollBar *s : {m_sb1, m_sb2})
        connect(s, &QScrollBar::valueChanged, this, apply);
    for (QComboBox *c : {m_cbLegendPos, m_cbMarksStyle})
        connect(c, &QComboBox::currentIndexChanged, this, apply);
    // A new chart type rebuilds the series, because SerileriOlustur sets the values-on-x flag from
    // the type.
    connect(m_cbType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loadingSettings)
            SerileriOlustur();
    });
    connect(m_btnBackColor, &QPushButton::clicked, this, &TOyGrafikF::MarksBackColorClick);
    connect(m_btnFont, &QPushButton::clicked, this, &TOyGrafikF::MarksFontClick);
    connect(m_btnVarsayilan, &QToolButton::clicked, this, &TOyGrafikF::VarsayilanClick);
    return page;
}

// --- data and series ------------------------------------------------------------------

void TOyGrafikF::GrafikAyarla(platform::TDataSet *Data, const QString &LabelField, const QString &Title,
                              const QList<int> &Colors, const QStringList &Formats, const QStringList &Titles,
                              const QStringList &Values)
{
    // Titles, Formats and Colors line up by index with Values, the list of value field names; a
    // missing title or format becomes empty text, and a missing colour becomes 255. The dataset is
    // held by pointer, so the caller keeps it alive.
    setWindowTitle(Title);
    m_header->SetTitle(Title);
    Chart1()->setTitle(Title);
    FDataSet = Data;
    m_dataSource->SetDataSet(Data);
    FLabelField = LabelField;

    FValues = Values;
    FTitles.clear();
    FVFormats.clear();
    FColor.clear();
    for (int i = 0; i < Values.size(); ++i) {
        FTitles << Titles.value(i);
        FVFormats << Formats.value(i);
        // Colours are stored as text and turned into QColors by FamilyColorToQColor in
        // SerileriOlustur.
        FColor << QString::number(i < Colors.size() ? Colors.at(i) : 255);
    }
    // The check list is filled, with every field ticked, only while it is empty, so a later call
    // leaves the user's ticks in place.
    if (m_checkList->count() == 0) {
        for (int i = 0; i < FValues.size(); ++i) {
            m_checkList->AddItem(FTitles.at(i));
            m_checkList->SetItemChecked(i, true);
        }
        m_checkList->SetValues(FValues);
    }
    SerileriOlustur();
    // The data page shows every total whole.
    m_grid->FitColumnWidthsToText();
    m_grid->SetOy_SummaryFooter(FooterShow);
}

void TOyGrafikF::SerileriOlustur()
{
    // The old series and every entry that named one go together, so that no entry of
    // FieldSeriesList outlives its series.
    for (auto &s : m_series)
        delete s.data();
    m_series.clear();
    m_fieldSeries.clear();
    // The selection would point at a deleted series, so it is reset together with the series.
    FSelectedSeries = nullptr;
    FValueIndex = -1;

    // The field names of the ticked items are remembered before the list is cleared, so the ticks
    // survive the rebuild.
    FOldKaynak.clear();
    const QStringList oldValues = m_checkList->Values();
    for (int i = 0; i < m_checkList->count(); ++i)
        if (m_checkList->Checked(i))
            FOldKaynak << oldValues.value(i);
    m_checkList->clear();
    m_checkList->SetValues({});

    const int type = m_cbType->currentIndex();
    // Before the form is shown, and when it is not embedded, every series is ticked; after that,
    // only those ticked before. In both cases a series whose title equals a set FDefaultSeries
    // starts unticked.
    const bool showing = isVisible() || FParentKontrol;
    QStringList values;
    for (int i = 0; i < FValues.size(); ++i) {
        auto *s = new TChartSeries(this);
        s->SetTitle(FTitles.value(i));
        s->SetValueFormat(FVFormats.value(i));
        s->SetSeriesColor(platform::FamilyColorToQColor(FColor.value(i).toInt()));
        // Horizontal bars keep their values on x, and PointClicked then reads XValue.
        s->SetValuesOnX(type == gtYatayCubuk);
        m_series << s;
        m_checkList->AddItem(s->Title());
        const bool ticked = (!showing || FOldKaynak.contains(FValues.at(i))) &&
                            !(!FDefaultSeries.isEmpty() && s->Title() == FDefaultSeries);
        m_checkList->SetItemChecked(i, ticked);
        values << FValues.at(i);
        // Pairs each field name with its new series for FindFieldSeries; the old pairs were
        // cleared above.
        m_fieldSeries.push_back(TFieldSeries{FValues.at(i), s});
    }
    m_checkList->SetValues(values);

    // Without an active dataset the series stay empty and the chart draws nothing.
    if (FDataSet && FDataSet->Active()) {
        // DisableControls keeps the attached grid from following every row of the walk. Any
        // std::exception is caught, so EnableControls and the return to the first row always run.
        FDataSet->DisableControls();
        try {
            FDataSet->First();
            platform::TField *label = FDataSet->FindField(FLabelField);
            while (!FDataSet->Eof()) {
                // A missing label field gives every point an empty label.
                const QString text = label ? label->DisplayText() : QString();
                for (int i = 0; i < m_series.size(); ++i)
                    m_series.at(i)->Add(FDataSet->FieldByName(FValues.at(i))->AsFloat(), text);
                FDataSet->Next();
            }
        } catch (const std::exception &e) {
            // A row that cannot be read ends the filling; the chart shows what came before.
            qDebug() << "OyGrafikF: filling stopped:" << e.what();
        }
        FDataSet->First();
        FDataSet->EnableControls();
    }
    // Ticks first, then the options, which end in RenderChart.
    ApplyTicks();
    ChartAyarYukle();
}

void TOyGrafikF::ApplyTicks()
{
    // Check-list item i and series i refer to the same field, because SerileriOlustur fills both
    // in one loop.
    for (int i = 0; i < m_series.size(); ++i)
        if (m_series.at(i))
            m_series.at(i)->SetActive(m_checkList->Checked(i));
}

void TOyGrafikF::CheckClicked()
{
    ApplyTicks();
    RenderChart();
}

TFieldSeries *TOyGrafikF::FindFieldSeries(const QString &AFieldName)
{
    // Case-insensitive; the search runs backwards, so for a repeated field the last entry wins.
    // The returned pointer lives only until the next SerileriOlustur.
    for (auto it = m_fieldSeries.rbegin(); it != m_fieldSeries.rend(); ++it)
        if (it->FieldName.compare(AFieldName, Qt::CaseInsensitive) == 0)
            return &*it;
    return nullptr;
}

void TOyGrafikF::SetDefaultSeries(const QString &value)
{
    // Repeating the current value does nothing.
    if (value == FDefaultSeries)
        return;
    FDefaultSeries = value;
    // Ticks the first item with this text and redraws; without such an item the name is only
    // stored for the next rebuild.
    for (int i = 0; i < m_checkList->count(); ++i)
        if (m_checkList->item(i)->text() == value) {
            m_checkList->SetItemChecked(i, true);
            ApplyTicks();
            RenderChart();
            break;
        }
}

// --- options and drawing ----------------------------------------------------------------

void TOyGrafikF::ChartAyarYukle()
{
    // 3D depth, rotation and elevation are kept and enable their controls; the chart
    // itself is drawn flat.
    m_sb1->setEnabled(m_cb3D->isChecked());
    m_sb2->setEnabled(m_cb3D->isChecked());
    // The multicolour choice is pushed into every series before the redraw.
    for (auto &s : m_series)
        if (s)
            s->SetColorEachPoint(m_cbCokRenkli->isChecked());
    RenderChart();
}

void TOyGrafikF::RenderChart()
{
    // Guards against re-entry from signals that fire while the chart is rebuilt; PositionMarks
    // runs at the end, after the guard is released.
    if (m_rendering)
        return;
    m_rendering = true;
    QChart *chart = Chart1();
    // Marks are deleted before the series they refer to.
    for (MarkItem &m : m_marks)
        delete m.Box;
    m_marks.clear();
    // removeAllSeries deletes the series. The axes are removed and deleted here too, and their
    // connections to PositionMarks go with them.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis), delete axis;

    chart->legend()->setVisible(m_cbLegend->isChecked());
    static const Qt::Alignment kAlign[] = {Qt::AlignTop, Qt::AlignBottom, Qt::AlignRight, Qt::AlignLeft};
    // The index is clamped to 0..3, so no selection (-1) gives the top.
    chart->legend()->setAlignment(kAlign[std::clamp(m_cbLegendPos->currentIndex(), 0, 3)]);

    QList<TChartSeries *> active;
    for (auto &s : m_series)
        if (s && s->Active())
            active << s.data();
    const int type = m_cbType->currentIndex();
    QStringList labels;
    int points = 0;
    double lo = 0, hi = 0;
    // lo and hi start at 0, so the value axis always includes zero: values 5..20 give 0..20.
    for (TChartSeries *s : active) {
        points = std::max(points, s->Count());
        for (int i = 0; i < s->Count(); ++i) {
            lo = std::min(lo, s->Value(i));
            hi = std::max(hi, s->Value(i));
        }
    }
    // Category labels come from the first active series only.
    if (!active.isEmpty())
        for (int i = 0; i < active.first()->Count(); ++i)
            labels << active.first()->Label(i);
    const bool marks = m_cbMarks->isChecked();

    // A lambda that adds one mark: a box sized to its text with 3-pixel side and 1-pixel top and
    // bottom margins, so 40x12 text gives a 46x14 box. PositionMarks places it later.
    auto addMark = [&](QAbstractSeries *series, QPointF at, const QString &text, bool beside = false) {
        auto *box = new QGraphicsRectItem(chart);
        box->setZValue(50);
        auto *label = new QGraphicsSimpleTextItem(text, box);
        label->setFont(m_marksFont);
        label->setBrush(m_marksFontColor);
        const QRectF r = label->boundingRect().adjusted(-3, -1, 3, 1);
        box->setRect(QRectF(0, 0, r.width(), r.height()));
        label->setPos(3, 1);
        if (m_cbMarksTransparent->isChecked()) {
            box->setBrush(Qt::NoBrush);
            box->setPen(Qt::NoPen);
        } else {
            box->setBrush(m_marksBackColor);
            box->setPen(QPen(Qt::gray));
        }
        m_marks.push_back(MarkItem{box, series, at, text, beside});
    };

    QAbstractSeries *valueSeries = nullptr;
    if (active.isEmpty()) {
        // nothing to draw
    } else if (type == gtPasta) {
        TChartSeries *s = active.first();
        auto *pie = new QPieSeries;
        pie->setName(s->Title());
        for (int i = 0; i < s->Count(); ++i) {
            // With marks on, a slice's label is its mark text; the legend labels are set back to
            // the point labels after addSeries.
            QPieSlice *slice = pie->append(marks ? MarkText(s, i) : s->Label(i), std::max(0.0, s->Value(i)));
            // Without point colours or multicolour, slices still take palette colours by index, so
            // a pie is always multicoloured.
            slice->setColor(s->HasPointColors() || s->ColorEachPoint() ? s->PointColor(i) : TChartSeries::AutoColor(i));
            slice->setBorderColor(OutlineOf(slice->color()));
            slice->setLabelVisible(marks);
            slice->setLabelFont(m_marksFont);
            slice->setLabelColor(m_marksFontColor);
            // A click that arrives after a rebuild has deleted the series finds the guard null and
            // is ignored.
            QPointer<TChartSeries> guard(s);
            connect(slice, &QPieSlice::clicked, this, [this, guard, i] {
                if (guard)
                    PointClicked(guard, i);
            });
        }
        chart->addSeries(pie);
        const auto markers = chart->legend()->markers(pie);
        for (int i = 0; i < markers.size() && i < s->Count(); ++i)
            markers.at(i)->setLabel(s->Label(i));
    } else if (IsBarType(type)) {
        const bool horizontal = IsHorizontalType(type);
        const QStringList categories = UniqueCategories(labels);
        // Colour per point is possible only with a single active series.
        const bool perPoint = active.size() == 1 && (active.first()->ColorEachPoint() || active.first()->HasPointColors());
        QAbstractBarSeries *bars = nullptr;
        if (perPoint) {
            // No colour per bar in a bar set: one set per category on a stacked series,
            // each holding only its own bar.
            bars = horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries)
                              : static_cast<QAbstractBarSeries *>(new QStackedBarSeries);
            TChartSeries *s = active.first();
            QPointer<TChartSeries> guard(s);
            // With three points the sets are {v0,0,0}, {0,v1,0} and {0,0,v2}; stacked, each
            // category shows one bar in that point's colour, and the legend lists each point's
            // label.
            for (int k = 0; k < s->Count(); ++k) {
                auto *set = new QBarSet(s->Label(k));
                for (int c = 0; c < s->Count(); ++c)
                    *set << (c == k ? s->Value(k) : 0.0);
                set->setColor(s->PointColor(k));
                set->setBorderColor(OutlineOf(set->color()));
                // The bar index from the signal is ignored: a set holds one real bar, point k.
                connect(set, &QBarSet::clicked, this, [this, guard, k](int) {
                    if (guard)
                        PointClicked(guard, k);
                });
                bars->append(set);
            }
        } else {
            bars = horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                              : static_cast<QAbstractBarSeries *>(new QBarSeries);
            for (TChartSeries *s : active) {
                auto *set = new QBarSet(s->Title());
                for (int i = 0; i < s->Count(); ++i)
                    *set << s->Value(i);
                set->setColor(s->SeriesColor());
                set->setBorderColor(OutlineOf(set->color()));
                QPointer<TChartSeries> guard(s);
                // The index is the category, which is the point index within the series.
                connect(set, &QBarSet::clicked, this, [this, guard](int index) {
                    if (guard)
                        PointClicked(guard, index);
                });
                bars->append(set);
            }
        }
        chart->addSeries(bars);
        valueSeries = bars;
        if (marks) {
            // Categories sit at integer positions, and a group of width w is split into n slots; a
            // mark goes to the centre of its slot. With w 0.5, n 2 and i 3, series 0 goes to 2.875
            // and series 1 to 3.125.
            const double width = bars->barWidth();
            const int n = perPoint ? 1 : int(active.size());
            // With colour per point only the first series is marked, at the whole category
            // position.
            for (int k = 0; k < active.size() && (k == 0 || !perPoint); ++k) {
                TChartSeries *s = active.at(k);
                for (int i = 0; i < s->Count(); ++i) {
                    const double c = perPoint ? i : i - width / 2 + (k + 0.5) * width / n;
                    // Horizontal bars put the value on x and the category on y, with the mark
                    // beside the bar's end.
                    addMark(bars, horizontal ? QPointF(s->Value(i), c) : QPointF(c, s->Value(i)), MarkText(s, i),
                            horizontal);
                }
            }
        }
        auto *cat = new QBarCategoryAxis;
        cat->append(categories);
        auto *val = new QValueAxis;
        // The two axes swap sides for horizontal bars.
        chart->addAxis(cat, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(val, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        bars->attachAxis(cat);
        bars->attachAxis(val);
    } else {
        // Lines, areas and points: point i is at x = i on the category axis.
        auto *cat = new QBarCategoryAxis;
        cat->append(UniqueCategories(labels));
        auto *val = new QValueAxis;
        chart->addAxis(cat, Qt::AlignBottom);
        chart->addAxis(val, Qt::AlignLeft);
        // The largest absolute value over every active series, used to scale the gtBalon points.
        double maxAbs = 0;
        for (TChartSeries *s : active)
            for (int i = 0; i < s->Count(); ++i)
                maxAbs = std::max(maxAbs, std::abs(s->Value(i)));
        for (TChartSeries *s : active) {
            QXYSeries *xy = nullptr;
            QAbstractSeries *shown = nullptr;
            // gtOk uses triangles and the other point types circles; gtBalon has a larger base
            // size.
            if (type == gtNokta || type == gtOk || type == gtBalon) {
                auto *scatter = new QScatterSeries;
                scatter->setMarkerShape(type == gtOk ? QScatterSeries::MarkerShapeTriangle
                                                      : QScatterSeries::MarkerShapeCircle);
                scatter->setMarkerSize(type == gtBalon ? 20 : 12);
                xy = scatter;
            } else {
                auto *line = new QLineSeries;
                // gtHizliCizgi draws the line without point markers.
                line->setPointsVisible(type != gtHizliCizgi);
                xy = line;
            }
            for (int i = 0; i < s->Count(); ++i)
                xy->append(i, s->Value(i));
            xy->setName(s->Title());
            xy->setColor(s->SeriesColor());
            if (auto *line = qobject_cast<QLineSeries *>(xy)) {
                QPen pen(s->SeriesColor(), 2);
                line->setPen(pen);
                line->setMarkerSize(8);
            }
            for (int i = 0; i < s->Count(); ++i) {
                QHash<QXYSeries::PointConfiguration, QVariant> config;
                if (s->ColorEachPoint() || s->HasPointColors())
                    config.insert(QXYSeries::PointConfiguration::Color, s->PointColor(i));
                if (type == gtBalon)
                    config.insert(QXYSeries::PointConfiguration::Size,
                                  maxAbs > 0 ? 8.0 + 40.0 * std::abs(s->Value(i)) / maxAbs : 8.0);
                if (!config.isEmpty())
                    xy->setPointConfiguration(i, config);
            }
            shown = xy;
            if (type == gtBolge) {
                // gtBolge is not among the point types, so xy is a QLineSeries here. Reparenting
                // it to the area lets it go when removeAllSeries deletes the area.
                auto *area = new QAreaSeries(static_cast<QLineSeries *>(xy));
                xy->setParent(area);
                area->setName(s->Title());
                area->setColor(s->SeriesColor());
                area->setOpacity(0.8);
                shown = area;
                QPointer<TChartSeries> guard(s);
                connect(area, &QAreaSeries::clicked, this, [this, guard](const QPointF &p) {
                    // The x of the click is rounded to the nearest point index; PointClicked drops
                    // indices out of range.
                    if (guard)
                        PointClicked(guard, qRound(p.x()));
                });
            } else {
                QPointer<TChartSeries> guard(s);
                connect(xy, &QXYSeries::clicked, this, [this, guard](const QPointF &p) {
                    if (guard)
                        PointClicked(guard, qRound(p.x()));
                });
            }
            chart->addSeries(shown);
            shown->attachAxis(cat);
            shown->attachAxis(val);
            valueSeries = shown;
            if (marks)
                for (int i = 0; i < s->Count(); ++i)
                    addMark(shown, QPointF(i, s->Value(i)), MarkText(s, i));
        }
    }

    // "Çizgileri Gizle" hides every axis, labels included.
    const bool axesVisible = !m_cbCizgi->isChecked();
    for (QAbstractAxis *axis : chart->axes()) {
        axis->setVisible(axesVisible);
        // Labels on the bottom axis are turned to vertical.
        if (axis->alignment() == Qt::AlignBottom)
            axis->setLabelsAngle(270);
        if (auto *val = qobject_cast<QValueAxis *>(axis)) {
            // Flat or empty data still gets a range of 1, so all zeros give 0..1. 8% headroom
            // follows: 0..20 becomes 0..21.6 before nice numbers.
            if (hi <= lo)
                hi = lo + 1;
            val->setRange(lo, hi + (hi - lo) * 0.08);
            val->applyNiceNumbers();
            // Whole numbers when the ticks are a whole step apart, else two decimals.
            const double step = (val->max() - val->min()) / std::max(1, val->tickCount() - 1);
            val->setLabelFormat(step >= 1 && std::floor(step) == step ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
            // Zooming or scrolling changes the ranges, and the marks follow.
            connect(val, &QValueAxis::rangeChanged, this, [this] { PositionMarks(); });
        }
        if (auto *cat = qobject_cast<QBarCategoryAxis *>(axis))
            connect(cat, &QBarCategoryAxis::rangeChanged, this, [this] { PositionMarks(); });
    }
    Q_UNUSED(valueSeries);
    Q_UNUSED(points);
    m_rendering = false;
    // Places the new marks now that the guard is released.
    PositionMarks();
}

void TOyGrafikF::PositionMarks()
{
    QChart *chart = Chart1();
    const QRectF area = chart->plotArea();
    for (MarkItem &m : m_marks) {
        // Boxes are children of the chart, so the position mapToPosition returns can be set on
        // them directly.
        const QPointF p = chart->mapToPosition(m.At, m.Series);
        const QRectF r = m.Box->rect();
        // Beside marks sit 4 pixels right of the point, centred vertically; the others sit
        // centred, 4 pixels above it.
        if (m.Beside)
            m.Box->setPos(p.x() + 4, p.y() - r.height() / 2);
        else
            m.Box->setPos(p.x() - r.width() / 2, p.y() - r.height() - 4);
        // A mark shows only while its anchor lies in the plot area widened by the box's size above
        // and to the right, so marks of points scrolled away disappear.
        m.Box->setVisible(area.adjusted(-1, -r.height() - 6, r.width() + 6, 1).contains(p));
    }
}

QString TOyGrafikF::MarkText(const TChartSeries *series, int index) const
{
    const double value = series->Value(index);
    const double total = series->Total();
    const QString label = series->Label(index);
    // The percent is value * 100 / total before formatting, so 10 of a total of 40 gives 25; a
    // zero total gives 0.
    const QString percent = platform::FormatFloat(QStringLiteral("##0.## %"), total != 0 ? value * 100 / total : 0);
    const QString ofTotal = percent + QStringLiteral(" / ") + series->FormatValue(total);
    switch (m_cbMarksStyle->currentIndex()) {
    case msDeger:
        return series->FormatValue(value);
    case msYuzdelik:
        return percent;
    case msEtiket:
    // msAralik shows the same text as msEtiket; an empty label falls back to the value.
    case msAralik:
        return label.isEmpty() ? series->FormatValue(value) : label;
    case msEtiketYuzdelik:
        return label + u' ' + percent;
    case msEtiketDeger:
        return label + u' ' + series->FormatValue(value);
    case msToplamYuzde:
        return ofTotal;
    case msEtiketToplamYuzde:
        return label + u' ' + ofTotal;
    case msXDegeri:
        return series->FormatValue(series->XValue(index));
    default:
        return series->FormatValue(value);
    }
}

QStringList TOyGrafikF::VisibleMarkTexts() const
{
    QStringList out;
    // Every mark item's text, whether or not PositionMarks currently shows its box, followed by
    // the labels shown on pie slices.
    for (const MarkItem &m : m_marks)
        out << m.Text;
    for (QAbstractSeries *s : Chart1()->series())
        if (auto *pie = qobject_cast<QPieSeries *>(s))
            for (QPieSlice *slice : pie->slices())
                if (slice->isLabelVisible())
                    out << slice->label();
    return out;
}

// --- mouse, zoom, hint ------------------------------------------------------------------

void TOyGrafikF::PointClicked(TChartSeries *series, int index)
{
    // Null series and out-of-range indices are ignored, so the stale indices from a rounded area
    // or line click do nothing.
    if (!series || index < 0 || index >= series->Count())
        return;
    // Stored for RecolourClicked's double click.
    FSelectedSeries = series;
    FValueIndex = index;
    // Horizontal bars keep the value on x (see SerileriOlustur).
    const double value = m_cbType->currentIndex() == gtYatayCubuk ? series->XValue(index) : series->YValue(index);
    m_balloon->ActivateHintAt(QCursor::pos(), series->Title(),
                              series->Label(index) + QStringLiteral(" = ") + series->FormatValue(value),
                              platform::BalloonHint::Information, 5000);
}

void TOyGrafikF::RecolourClicked()
{
    if (!FSelectedSeries || FValueIndex < 0)
        return;
    QColorDialog dialog(FSelectedSeries->PointColor(FValueIndex), this);
    dialog.setObjectName(QStringLiteral("ColorDialogPoint"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // FSelectedSeries is checked again after the dialog, since a rebuild while it was open clears
    // the selection.
    if (dialog.exec() != QDialog::Accepted || !FSelectedSeries)
        return;
    int activeCount = 0;
    for (auto &s : m_series)
        if (s && s->Active())
            ++activeCount;
    // With one active series a single point is recoloured; with two or more the whole series is,
    // so bars, lines and legend stay one colour per series.
    if (activeCount < 2)
        FSelectedSeries->SetPointColor(FValueIndex, dialog.selectedColor());
    else
        FSelectedSeries->SetSeriesColor(dialog.selectedColor());
    RenderChart();
}

void TOyGrafikF::ZoomPercent(double percent)
{
    // 120 gives zoom(1.2), which zooms in; 80 gives 0.8, which zooms out.
    Chart1()->zoom(percent / 100.0);
}

void TOyGrafikF::UndoZoom()
{
    Chart1()->zoomReset();
    // The rebuild reads the dataset again and clears the selection.
    SerileriOlustur();
}

void TOyGrafikF::MiddleScroll(const QPointF &delta)
{
    // x is negated, so dragging right moves the view left and the content follows the pointer.
    Chart1()->scroll(-delta.x(), delta.y());
}

bool TOyGrafikF::eventFilter(QObject *watched, QEvent *event)
{
    // Only while the chart tab is current; otherwise the event goes on as usual.
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel &&
        m_pageData->currentWidget() == m_tabGrafik) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QRect chartRect(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
        if (chartRect.contains(wheel->globalPosition().toPoint())) {
            ZoomPercent(wheel->angleDelta().y() > 0 ? 120 : 80);
            wheel->accept();
            // Returning true stops the view's own 2% wheel handling.
            return true;
        }
    }
    return TOyFormBaseF::eventFilter(watched, event);
}

// --- tool bar ---------------------------------------------------------------------------

void TOyGrafikF::ToggleOptions()
{
    m_pageOptions->setVisible(!m_pageOptions->isVisible());
}

void TOyGrafikF::PrintChart(QPrinter &printer, QPageLayout::Orientation orientation)
{
    // The orientation is set before the painter starts the page.
    printer.setPageOrientation(orientation);
    QPainter painter(&printer);
    // The chart's own scene, scaled to the page: no view frame, no scroll bars.
    QChart *chart = Chart1();
    // A chart never shown may have almost no size; it is resized to 1000x700 so that its layout
    // exists before rendering.
    if (chart->size().width() < 100 || chart->size().height() < 100)
        chart->resize(1000, 700);
    // The chart's scene rect is scaled into the page viewport with its aspect ratio kept.
    m_view->scene()->render(&painter, QRectF(painter.viewport()), chart->sceneBoundingRect(), Qt::KeepAspectRatio);
}

void TOyGrafikF::GrafikYazdir(QPageLayout::Orientation orientation)
{
    QPrinter printer(QPrinter::HighResolution);
    // A set print file name sends the chart to a PDF file with no dialog; with no default printer,
    // a dialog asks, and cancelling prints nothing. Otherwise the default printer is used
    // directly.
    if (!m_printFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_printFileName);
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        // No default printer here: let the user choose one (or a file).
        printer.setPageOrientation(orientation);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    PrintChart(printer, orientation);
}

bool TOyGrafikF::SaveBitmap(const QString &fileName)
{
    const QImage image = m_view->grab().toImage();
    // ".BMP" is always appended, so "rapor" is written as "rapor.BMP".
    return image.save(fileName + QStringLiteral(".BMP"), "BMP");
}

void TOyGrafikF::KaydetExecute()
{
    QFileDialog dialog(this, QString(), QString(), QStringLiteral("Bitmap (*.BMP)"));
    dialog.setObjectName(QStringLiteral("SavePictureDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A cancelled dialog or an empty selection saves nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString name = dialog.selectedFiles().first();
    // A failed save is reported only when the global component exists.
    if (!SaveBitmap(name))
        if (TOyGenelCmp *genel = GlobalOyGenel())
            genel->MesajBilgi(genel->_(QStringLiteral("Resim kaydedilemedi:")) + u' ' + name + QStringLiteral(".BMP"));
}

void TOyGrafikF::TamEkranExecute()
{
    QDialog full(this, Qt::FramelessWindowHint | Qt::Dialog);
    full.setObjectName(QStringLiteral("TamEkranForm"));
    auto *layout = new QVBoxLayout(&full);
    layout->setContentsMargins(0, 0, 0, 0);
    // Moves the chart panel into a frameless maximized dialog while exec blocks.
    layout->addWidget(m_panelGrf);
    full.setWindowState(Qt::WindowMaximized);
    full.exec();
    // The panel is put back into the tab before full is destroyed; left in the dialog, it would be
    // deleted with it.
    m_tabGrafik->layout()->addWidget(m_panelGrf);
    m_panelGrf->show();
}

void TOyGrafikF::MarksBackColorClick()
{
    QColorDialog dialog(m_marksBackColor, this);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The chosen colour is applied by the redraw and stored by SaveSettings.
    m_marksBackColor = dialog.selectedColor();
    ChartAyarYukle();
}

void TOyGrafikF::MarksFontClick()
{
    QFontDialog dialog(m_marksFont, this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The chosen font is applied by the redraw and stored by SaveSettings.
    m_marksFont = dialog.selectedFont();
    ChartAyarYukle();
}

// --- settings, embedding, life ----------------------------------------------------------

void TOyGrafikF::StorageKontrolAyarla(const QString &ARaporAdi, TOYRXDBGrid *AGrid)
{
    TOyGenelCmp *genel = GlobalOyGenel();
    // Without a grid or the global component, the settings file stays unchanged.
    if (!AGrid || !genel)
        return;
    // The file name is the grid window's class name, the grid's name and, when given, a file-name
    // part of the report name, joined by '_' and ended with ".ini" in the ini folder.
    QString name = platform::FormClassName(AGrid->window()) + u'_' + AGrid->objectName();
    if (!ARaporAdi.trimmed().isEmpty())
        name += u'_' + platform::FileNamePart(ARaporAdi.trimmed());
    // Loads the file's settings at once.
    SetSettingsFile(genel->IniDizini() + name + QStringLiteral(".ini"));
}

void TOyGrafikF::ParentKontrolAyarla(QWidget *AParentControl)
{
    // Embedded mode: the tab bar is hidden, the panel header's buttons switch the pages, close is
    // hidden and disabled, and the defaults button is shown.
    FParentKontrol = true;
    m_pageData->tabBar()->hide();
    m_pageData->setCurrentWidget(m_tabGrafik);
    m_panelHeader->show();
    m_aKapat->setVisible(false);
    m_aKapat->setEnabled(false);
    if (TOyGenelCmp *genel = GlobalOyGenel(); genel && AParentControl) {
        QString name = platform::FormClassName(AParentControl->window()) + u'_' + AParentControl->objectName();
        // A non-zero tag is added to the name, so several charts on one host window get separate
        // files.
        if (const int tag = platform::Tag(AParentControl))
            name += u'_' + QString::number(tag);
        SetSettingsFile(genel->IniDizini() + name + QStringLiteral(".ini"));
    }
    m_btnVarsayilan->show();
}

void TOyGrafikF::SetSettingsFile(const QString &fileName)
{
    m_settingsFile = fileName;
    // Every new file name loads at once.
    LoadSettings();
}

std::vector<std::pair<const char *, QObject *>> TOyGrafikF::StoredControls() const
{
    // The same list is read and written, so the keys always match; each key names the control and
    // the property it stores.
    return {{"ComboBox_GrafikTuru.ItemIndex", m_cbType},     {"CheckBox3D.Checked", m_cb3D},
            {"ScrollBar1.Position", m_sb1},                  {"ScrollBar2.Position", m_sb2},
            {"CheckBox1.Checked", m_cbLegend},               {"ComboBox1.ItemIndex", m_cbLegendPos},
            {"cbMarkVisible.Checked", m_cbMarks},            {"cbMarksTransparent.Checked", m_cbMarksTransparent},
            {"ComboBox_MarksStyle.ItemIndex", m_cbMarksStyle}, {"CheckBoxCizgi.Checked", m_cbCizgi},
            {"CheckBoxCokRenkli.Checked", m_cbCokRenkli}};
}

void TOyGrafikF::LoadSettings()
{
    // A missing file leaves every control as it is.
    if (m_settingsFile.isEmpty() || !QFileInfo::exists(m_settingsFile))
        return;
    platform::IniFile ini;
    try {
        ini.load(m_settingsFile);
    } catch (const platform::IniFileError &e) {
        // A file that cannot be read is reported and nothing is applied.
        if (TOyGenelCmp *genel = GlobalOyGenel())
            genel->AddError(e.message());
        return;
    }
    const QString sec = objectName();
    // Suppresses the redraw of each control change; a single redraw or rebuild follows at the end.
    m_loadingSettings = true;
    const int typeBefore = m_cbType->currentIndex();
    m_marksFont.setFamily(ini.readString(sec, QStringLiteral("FontDialog1.Font.Name"), m_marksFont.family()));
    const int size = ini.readInteger(sec, QStringLiteral("FontDialog1.Font.Size"), m_marksFont.pointSize());
    // Sizes of zero or below keep the current point size.
    if (size > 0)
        m_marksFont.setPointSize(size);
    m_marksFontColor = platform::FamilyColorToQColor(ini.readInteger(
        sec, QStringLiteral("FontDialog1.Font.Color"), platform::QColorToFamilyColor(m_marksFontColor)));
    if (ini.valueExists(sec, QStringLiteral("FontDialog1.Font.Style")))
        ApplyFontStyle(m_marksFont, ini.readString(sec, QStringLiteral("FontDialog1.Font.Style")));
    m_marksBackColor = platform::FamilyColorToQColor(
        ini.readInteger(sec, QStringLiteral("ColorDialog1.Color"), platform::QColorToFamilyColor(m_marksBackColor)));
    for (const auto &[key, control] : StoredControls()) {
        const QString name = QString::fromLatin1(key);
        if (auto *box = qobject_cast<QCheckBox *>(control))
            ReadBool(ini, sec, name, box);
        else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            const int i = ini.readInteger(sec, name, combo->currentIndex());
            // Stored indices outside the combo's items are ignored.
            if (i >= 0 && i < combo->count())
                combo->setCurrentIndex(i);
        } else if (auto *bar = qobject_cast<QScrollBar *>(control))
            bar->setValue(ini.readInteger(sec, name, bar->value()));
    }
    m_loadingSettings = false;
    // A changed chart type needs the full rebuild; otherwise a redraw is enough.
    if (m_cbType->currentIndex() != typeBefore)
        SerileriOlustur();
    else
        ChartAyarYukle();
}

void TOyGrafikF::SaveSettings() const
{
    // Without a file name set by StorageKontrolAyarla or ParentKontrolAyarla, nothing is written.
    if (m_settingsFile.isEmpty())
        return;
    try {
        // Creates the folder first; any std::exception from writing is recorded instead of passed
        // on.
        QDir().mkpath(QFileInfo(m_settingsFile).absolutePath());
        platform::IniFile ini(m_settingsFile);
        const QString sec = objectName();
        ini.writeString(sec, QStringLiteral("FontDialog1.Font.Name"), m_marksFont.family());
        ini.writeInteger(sec, QStringLiteral("FontDialog1.Font.Size"), m_marksFont.pointSize());
        ini.writeInteger(sec, QStringLiteral("FontDialog1.Font.Color"), platform::QColorToFamilyColor(m_marksFontColor));
        ini.writeString(sec, QStringLiteral("FontDialog1.Font.Style"), FontStyleText(m_marksFont));
        ini.writeInteger(sec, QStringLiteral("ColorDialog1.Color"), platform::QColorToFamilyColor(m_marksBackColor));
        for (const auto &[key, control] : StoredControls()) {
            const QString name = QString::fromLatin1(key);
            if (auto *box = qobject_cast<QCheckBox *>(control))
                ini.writeString(sec, name, BoolText(box->isChecked()));
            else if (auto *combo = qobject_cast<QComboBox *>(control))
                ini.writeInteger(sec, name, combo->currentIndex());
            else if (auto *bar = qobject_cast<QScrollBar *>(control))
                ini.writeInteger(sec, name, bar->value());
        }
        ini.save();
    } catch (const std::exception &e) {
        if (TOyGenelCmp *genel = GlobalOyGenel())
            genel->AddError(QStringLiteral("OyGrafikF: ") + QString::fromUtf8(e.what()));
    }
}

void TOyGrafikF::VarsayilanClick()
{
    TOyGenelCmp *genel = GlobalOyGenel();
    if (!genel)
        return;
    const int answer = genel->MesajYESNO(genel->_(QStringLiteral("Varsayılan grafik ayarları yüklenecektir.")) +
                                             QStringLiteral("\r\n") +
                                             genel->_(QStringLiteral("Devam etmek istiyor musunuz?")),
                                         platform::MbDefButton2, platform::MbIconQuestion);
    if (answer != platform::IdYes)
        return;
    // The file is only marked here; closing still saves it, and the destructor then removes it.
    m_silinecekDosya = m_settingsFile;
    genel->MesajBilgi(genel->_(QStringLiteral("Varsayılan ayarların geçerli olabilmesi için formu yeniden açınız.")));
}

void TOyGrafikF::CloseEvent()
{
    // An embedded main panel goes with its host; the options (outside it) are still ours.
    if (m_mainPanel) {
        // Focus is moved inside the main panel only while the form still has it.
        if (m_pageData->currentWidget() == m_tabVeri)
            m_grid->setFocus();
        else
            m_view->setFocus();
    }
    SaveSettings();
}

void TOyGrafikF::MainPanelFreed()
{
    // Saves before the pointer is dropped, while the option controls still exist.
    SaveSettings();
    m_mainPanel = nullptr;
}

void TOyGrafikF::closeEvent(QCloseEvent *event)
{
    // The owner (the report component) frees the form; freeing it here as well would
    // free it twice.
    CloseEvent();
    event->accept();
    // Ends the event loop that ShowModal runs.
    if (m_modalLoop)
        m_modalLoop->quit();
}

void TOyGrafikF::showEvent(QShowEvent *event)
{
    // The grid's popup menus are turned off each time the form is shown.
    m_grid->SetDefaultPopupMenu(false);
    m_grid->SetPopupMenu(nullptr);
    m_grid->setContextMenuPolicy(Qt::NoContextMenu);
    TOyFormBaseF::showEvent(event);
}

void TOyGrafikF::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    showMaximized();
    QEventLoop loop;
    m_modalLoop = &loop;
    // The loop runs only if the form really became visible; closeEvent quits it through
    // m_modalLoop.
    if (isVisible())
        loop.exec();
    m_modalLoop = nullptr;
}
