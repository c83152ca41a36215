/*
 * Tests the chart form TOyGrafikF against Qt Charts with GoogleTest. Each test gets a fresh
 * temporary folder, a global TOyGenelCmp whose messages are collected, a four-row in-memory table,
 * a host window holding a grid, and a new form. Fill hands the table to GrafikAyarla, which builds
 * one TChartSeries per field and the Qt series drawn from them. The tests then work the combo
 * boxes, check list, mouse, wheel and keys, and check the drawn series, axes, hint, marks and the
 * settings ini files. They also cover embedding in a panel, full screen, bitmap saving and
 * printing. Modal dialogs and popups are answered by zero-interval timers that poll for the open
 * widget.
 */
#include "OyGrafikU.h"

#include "ActionList.h"
#include "BalloonHint.h"
#include "FamilyColor.h"
#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "IniFile.h"
#include "NumberText.h"
#include "OYFormHeader.h"
#include "OYRXDBGrid.h"
#include "OyCheckListBox.h"
#include "OyGenelU.h"
#include "OyMemoryData.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace platform;

namespace {

// One row of the test table; the tests index kRows by the same row number the form uses for points
// and slices.
struct MonthRow
{
    const char *grup;
    double tutar;
    double adet;
};

// TUTAR runs 120.5, 80, 240.25, 40, so the size order is row 2 > 0 > 1 > 3, which the bubble test
// relies on; the TUTAR total is 480.75, which Percent divides by.
const MonthRow kRows[] = {{"Ocak", 120.5, 3}, {"Şubat", 80, 5}, {"Mart", 240.25, 2}, {"Nisan", 40, 7}};

// Field definitions must come before CreateDataSet, and rows are appended only after it; First()
// moves the cursor back to row 0 once all four rows are in.
std::unique_ptr<TOyMemoryData> MakeMonths()
{
    // GRUP is a 20-character string used as the category label; TUTAR and ADET are the float value
    // fields.
    auto table = std::make_unique<TOyMemoryData>();
    table->FieldDefs().Add(QStringLiteral("GRUP"), ftString, 20);
    table->FieldDefs().Add(QStringLiteral("TUTAR"), ftFloat);
    table->FieldDefs().Add(QStringLiteral("ADET"), ftFloat);
    table->CreateDataSet();
    for (const MonthRow &r : kRows)
        table->AppendRecord({QString::fromUtf8(r.grup), r.tutar, r.adet});
    table->First();
    return table;
}

// Decoded from UTF-8 because the month names hold non-ASCII letters, so they compare equal with
// the form's labels.
QString Label(int i)
{
    return QString::fromUtf8(kRows[i].grup);
}

// The text the tests expect wherever the form shows a value in its hint or marks: group separators
// and at most three decimals.
QString Shown(double v)
{
    return FormatFloat(QStringLiteral("#,##0.###"), v);
}

/// Runs answer on the next modal dialog of type D once it is open (no waiting by time:
/// the check runs when the dialog's event loop runs).
template <typename D> void AnswerNextDialog(std::function<void(D *)> answer, bool *answered)
{
    // The timer has no parent and deletes itself once it has answered; if no dialog of type D ever
    // opens, answered stays false, and every caller asserts on it.
    auto *timer = new QTimer;
    // A zero interval fires whenever the event loop is idle, including the nested loop a modal
    // dialog's exec runs, so the check happens while the dialog is open.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, answered] {
        // Before the dialog is shown, activeModalWidget is null or of another type, the cast fails
        // and the timer simply fires again.
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            // Stopped before answer runs, so the dialog's loop cannot call answer a second time
            // while answer accepts or closes it.
            timer->stop();
            timer->deleteLater();
            *answered = true;
            answer(d);
        }
    });
    timer->start();
}


// The shared fixture. Members are destroyed in reverse order of declaration, so the temporary
// folder outlives everything that writes into it.
class ChartFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Called before any widget is made, since widgets need the application object.
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        // genel keeps its ini folder under the temporary folder, so settings files never touch the
        // user's real ones.
        genel = gridtest::MakeGenel<TOyGenelCmp>(dir);
        // The form finds genel through the global; the next test checks that the form's grid got
        // this same object.
        ASSERT_EQ(GlobalOyGenel(), genel.get());
        gridtest::CollectMessages(*genel, messages);
        table = MakeMonths();
        host = std::make_unique<QMainWindow>();
        hostGrid = new TOYRXDBGrid(host.get());
        // The grid's window class and object name become part of the settings file name, as in
        // "QMainWindow_GridFatura_….ini".
        hostGrid->setObjectName(QStringLiteral("GridFatura"));
        host->setCentralWidget(hostGrid);
        // Made after genel so the form picks up the registered global.
        form = std::make_unique<TOyGrafikF>();
    }
    void TearDown() override
    {
        // The form goes first, while the message hook and the locals it may capture still exist,
        // because destroying the form can raise messages (see DefaultsTest).
        form.reset();
        // Tests may install a hook that captures their locals by reference; clearing it keeps
        // later messages from reaching those dead locals.
        genel->SetOnMessageHook({});
    }

    /// The report of the tests: the months with the sum of TUTAR and of ADET.
    void Fill(QStringList fields = {QStringLiteral("TUTAR"), QStringLiteral("ADET")})
    {
        // Titles, colours and fields are parallel lists, one entry per field, in the order the
        // fields are given.
        QStringList titles;
        QList<int> colors;
        for (const QString &f : fields) {
            titles << (f == QLatin1String("TUTAR") ? QStringLiteral("Tutar") : QStringLiteral("Adet"));
            // TUTAR always gets colour 255 and ADET 65280; the colour tests compare against
            // FamilyColorToQColor(255).
            colors << (f == QLatin1String("TUTAR") ? 255 : 65280);
        }
        // The arguments are the dataset, the label field, the chart title, colours, one empty
        // string per field, titles and field names, all matched by index.
        form->GrafikAyarla(table.get(), QStringLiteral("GRUP"), QStringLiteral("Aylık Satış"), colors,
                           QStringList(fields.size(), QString()), titles, fields);
    }

    bool ShowForm()
    {
        // A fixed size gives the chart a definite plot area, so points mapped to pixels land
        // inside the visible view.
        form->resize(1000, 700);
        form->showNormal();
        // Returns false if the window is never exposed; callers assert on it before clicking or
        // grabbing.
        return QTest::qWaitForWindowExposed(form.get());
    }

    // The Qt-side series, whose count can differ from form->Series(): bar kinds put every field
    // into one Qt series as separate sets.
    QList<QAbstractSeries *> QtSeries() const { return form->Chart1()->series(); }

    /// Where point index of the only shown Qt series lies on the view's viewport.
    QPoint PointOnViewport(int index, double value, bool horizontal)
    {
        QChart *chart = form->Chart1();
        // Half the value aims at the middle of a bar rather than its edge; row 2 on vertical bars
        // is value 240.25, so the point is (2, 120.125), and horizontal bars swap the coordinates.
        const QPointF at = horizontal ? QPointF(value / 2, index) : QPointF(index, value / 2);
        // Chart value to chart item position, then to the scene, then to the view's viewport,
        // using the axes of the first Qt series.
        const QPointF scene = chart->mapToScene(chart->mapToPosition(at, QtSeries().first()));
        return form->ChartView()->mapFromScene(scene);
    }

    // Returns the first value axis of the chart, or null when there is none, as on a pie.
    QValueAxis *ValueAxis() const
    {
        for (QAbstractAxis *a : form->Chart1()->axes())
            if (auto *v = qobject_cast<QValueAxis *>(a))
                return v;
        return nullptr;
    }

    // Declared first, so it is destroyed last, after the form, host and genel that write files
    // below it.
    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    QStringList messages;
    std::unique_ptr<TOyMemoryData> table;
    std::unique_ptr<QMainWindow> host;
    // Owned by host as a child widget; the raw pointer is only used while host lives.
    TOYRXDBGrid *hostGrid = nullptr;
    // Declared last and also reset in TearDown, so the form is always gone before host and genel.
    std::unique_ptr<TOyGrafikF> form;
};

// --- series per chart type --------------------------------------------------------------

struct TypeCase
{
    // Used as the test name suffix through the name generator of the instantiation.
    const char *name;
    // The index set on ComboBox_GrafikTuru; the values run 0 to 10 in the combo's order.
    int type;
    QAbstractSeries::SeriesType qtType;
    // Bar kinds hold both fields as two sets of one Qt series and the pie shows just one, giving
    // 1; the XY kinds draw one Qt series per field, giving 2.
    int qtSeriesCount; // for two active value fields
};

class ChartTypeTest : public ChartFormTest, public testing::WithParamInterface<TypeCase>
{
};

TEST_P(ChartTypeTest, EachTypeDrawsTheFieldsAsItsSeriesKind)
{
    const TypeCase &c = GetParam();
    Fill();
    // Changing the combo index rebuilds the series at once; no explicit rebuild call follows.
    form->ComboBox_GrafikTuru()->setCurrentIndex(c.type);
    const QList<QAbstractSeries *> shown = QtSeries();
    ASSERT_EQ(shown.size(), c.qtSeriesCount);
    for (QAbstractSeries *s : shown)
        EXPECT_EQ(s->type(), c.qtType);
    // A category axis and a value axis, none left over from the type before; no axes on a pie.
    EXPECT_EQ(form->Chart1()->axes().size(), c.type == TOyGrafikF::gtPasta ? 0 : 2);

    // The values arrive as the rows hold them.
    if (auto *bars = qobject_cast<QAbstractBarSeries *>(shown.first())) {
        // One set per field, in field order: set 0 is TUTAR and set 1 is ADET.
        ASSERT_EQ(bars->count(), 2);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(bars->barSets().at(0)->at(i), kRows[i].tutar);
            EXPECT_DOUBLE_EQ(bars->barSets().at(1)->at(i), kRows[i].adet);
        }
        // The first set carries TUTAR's colour 255 passed in by Fill.
        EXPECT_EQ(bars->barSets().at(0)->color(), FamilyColorToQColor(255));
    } else if (auto *pie = qobject_cast<QPieSeries *>(shown.first())) {
        // The pie draws only the first field: four slices, one per row, labelled with GRUP.
        ASSERT_EQ(pie->count(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(pie->slices().at(i)->value(), kRows[i].tutar);
            EXPECT_EQ(pie->slices().at(i)->label(), Label(i));
        }
    } else {
        auto *area = qobject_cast<QAreaSeries *>(shown.first());
        // An area series keeps its line in upperSeries; the other XY kinds are read as they are.
        QXYSeries *xy = area ? area->upperSeries() : qobject_cast<QXYSeries *>(shown.first());
        ASSERT_NE(xy, nullptr);
        ASSERT_EQ(xy->count(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(xy->at(i), QPointF(i, kRows[i].tutar));
        if (c.type == TOyGrafikF::gtCizgi)
            EXPECT_TRUE(static_cast<QLineSeries *>(xy)->pointsVisible());
        if (c.type == TOyGrafikF::gtHizliCizgi)
            EXPECT_FALSE(static_cast<QLineSeries *>(xy)->pointsVisible());
        if (c.type == TOyGrafikF::gtOk)
            EXPECT_EQ(static_cast<QScatterSeries *>(xy)->markerShape(), QScatterSeries::MarkerShapeTriangle);
        if (c.type == TOyGrafikF::gtBalon) {
            // Bubble sizes follow the values: the biggest value has the biggest bubble.
            auto size = [&](int i) {
                // Bubble sizes are kept per point in the series' point configuration, not in the
                // point values.
                return xy->pointConfiguration(i).value(QXYSeries::PointConfiguration::Size).toDouble();
            };
            // With TUTAR 240.25, 120.5, 80 and 40, the sizes must order row 2 > row 0 > row 1 >
            // row 3.
            EXPECT_GT(size(2), size(0));
            EXPECT_GT(size(0), size(1));
            EXPECT_GT(size(1), size(3));
        }
    }
    // The form keeps one TChartSeries per field, whatever the number of Qt series drawn.
    EXPECT_EQ(form->Series().size(), 2);
}

// The indices follow the combo order; Gantt is drawn as horizontal bars and Sekil as vertical
// bars.
INSTANTIATE_TEST_SUITE_P(
    Types, ChartTypeTest,
    testing::Values(TypeCase{"Cizgi", 0, QAbstractSeries::SeriesTypeLine, 2},
                    TypeCase{"DikeyCubuk", 1, QAbstractSeries::SeriesTypeBar, 1},
                    TypeCase{"YatayCubuk", 2, QAbstractSeries::SeriesTypeHorizontalBar, 1},
                    TypeCase{"Bolge", 3, QAbstractSeries::SeriesTypeArea, 2},
                    TypeCase{"Nokta", 4, QAbstractSeries::SeriesTypeScatter, 2},
                    TypeCase{"Pasta", 5, QAbstractSeries::SeriesTypePie, 1},
                    TypeCase{"HizliCizgi", 6, QAbstractSeries::SeriesTypeLine, 2},
                    TypeCase{"Ok", 7, QAbstractSeries::SeriesTypeScatter, 2},
                    TypeCase{"Gantt", 8, QAbstractSeries::SeriesTypeHorizontalBar, 1},
                    TypeCase{"Balon", 9, QAbstractSeries::SeriesTypeScatter, 2},
                    TypeCase{"Sekil", 10, QAbstractSeries::SeriesTypeBar, 1}),
    [](const testing::TestParamInfo<TypeCase> &info) { return std::string(info.param.name); });

TEST_F(ChartFormTest, TheFormStartsWithItsDesignedOptions)
{
    // The designed defaults, checked before any Fill touches the form.
    EXPECT_EQ(form->ComboBox_GrafikTuru()->currentText(), QStringLiteral("Dikey Çubuk"));
    EXPECT_EQ(form->ComboBox1()->currentText(), QStringLiteral("Sağda"));
    EXPECT_EQ(form->ComboBox_MarksStyle()->currentText(), QStringLiteral("Etiket"));
    EXPECT_TRUE(form->CheckBox3D()->isChecked());
    EXPECT_TRUE(form->CheckBox1()->isChecked());
    EXPECT_FALSE(form->cbMarkVisible()->isChecked());
    // The 3D depth and rotation bars start at 15 and 360.
    EXPECT_EQ(form->ScrollBar1()->value(), 15);
    EXPECT_EQ(form->ScrollBar2()->value(), 360);
    EXPECT_EQ(form->FormDurumKodu(), -1);
    EXPECT_EQ(form->OYRXDBGrid1()->OyGenel1(), genel.get());
    // The chart page, not the data page, is the one shown first.
    EXPECT_EQ(form->PageControlData()->currentWidget(), form->TabSheetGrafik());
    Fill();
    // The title passed to GrafikAyarla appears both in the form header and on the chart.
    EXPECT_EQ(form->OYFormHeader1()->Title(), QStringLiteral("Aylık Satış"));
    EXPECT_EQ(form->Chart1()->title(), QStringLiteral("Aylık Satış"));
    // The check list shows the series titles and keeps the field names as its values, in the same
    // order.
    EXPECT_EQ(form->CheckListBox1()->Items(), (QStringList{QStringLiteral("Tutar"), QStringLiteral("Adet")}));
    EXPECT_EQ(form->CheckListBox1()->Values(), (QStringList{QStringLiteral("TUTAR"), QStringLiteral("ADET")}));
    // Unticking 3D disables its depth and rotation.
    form->CheckBox3D()->setChecked(false);
    EXPECT_FALSE(form->ScrollBar1()->isEnabled());
    EXPECT_FALSE(form->ScrollBar2()->isEnabled());
}

// --- FieldSeriesList ---------------------------------------------------------------------

TEST_F(ChartFormTest, RebuildsDropTheEntriesOfFreedSeries)
{
    // Each type change plus each SerileriOlustur call frees the old series and makes new ones; a
    // final Fill then rebuilds again.
    Fill();
    for (int type : {0, 5, 2, 1}) {
        form->ComboBox_GrafikTuru()->setCurrentIndex(type);
        form->SerileriOlustur();
    }
    Fill(); // the engine's refresh
    // Entries of freed series must be gone, leaving exactly one per field.
    ASSERT_EQ(form->FieldSeriesList().size(), 2u) << "one entry per series alive";
    // Series is a guarded pointer, so a stale entry would show up here as null.
    for (const TFieldSeries &e : form->FieldSeriesList())
        EXPECT_NE(e.Series, nullptr);
    // Looked up in lower case, yet found: the field name match ignores case.
    TFieldSeries *tutar = form->FindFieldSeries(QStringLiteral("tutar"));
    ASSERT_NE(tutar, nullptr);
    // The entry points at the live series that the form lists first.
    EXPECT_EQ(tutar->Series.data(), form->Series().at(0));
    EXPECT_EQ(tutar->Series->Title(), QStringLiteral("Tutar"));
    EXPECT_EQ(form->FindFieldSeries(QStringLiteral("YOK")), nullptr);
}

// --- ticks ------------------------------------------------------------------------------

TEST_F(ChartFormTest, UserTicksSurviveARebuildOnceTheFormShows)
{
    // Unlike the next test, the form is shown here, which makes the user's ticks last across
    // rebuilds.
    Fill();
    ASSERT_TRUE(ShowForm());
    form->SeceneklerButton()->click();
    ASSERT_TRUE(form->PageControl1()->isVisible());
    form->PageControl1()->setCurrentIndex(1);
    TOyCheckListBox *list = form->CheckListBox1();
    list->setFocus();
    list->setCurrentRow(1);
    // The space key toggles the current row, as a user would.
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_FALSE(list->Checked(1));
    // Unticking deactivates that series, so the bar chart keeps one set.
    EXPECT_FALSE(form->Series().at(1)->Active());
    ASSERT_EQ(QtSeries().size(), 1);
    EXPECT_EQ(static_cast<QAbstractBarSeries *>(QtSeries().first())->count(), 1);

    // The right button rebuilds the series; the unticked one stays off.
    const TChartSeries *before = form->Series().at(0);
    // A right click on the chart rebuilds the series; the new first series is a different object.
    QTest::mouseClick(form->ChartView()->viewport(), Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_NE(form->Series().at(0), before);
    EXPECT_TRUE(list->Checked(0));
    EXPECT_FALSE(list->Checked(1));
    EXPECT_FALSE(form->Series().at(1)->Active());
    // A refresh by the engine keeps it off too.
    Fill();
    EXPECT_FALSE(list->Checked(1));
}

TEST_F(ChartFormTest, BeforeShowingEveryRebuildTicksAllButTheDefaultSeries)
{
    // Set before Fill, so the first rebuild already knows the default title.
    form->SetDefaultSeries(QStringLiteral("Adet"));
    Fill();
    // After Fill, item 0 (Tutar) is ticked and item 1, whose title is the default, is not.
    EXPECT_TRUE(form->CheckListBox1()->Checked(0));
    EXPECT_FALSE(form->CheckListBox1()->Checked(1));
    form->CheckListBox1()->SetItemChecked(0, false);
    // While the form has not been shown, each Fill re-applies the ticks and drops the user's
    // change.
    Fill();
    EXPECT_TRUE(form->CheckListBox1()->Checked(0)) << "not shown yet: ticked again";
    // Setting another default ticks the item of that title.
    form->SetDefaultSeries(QStringLiteral("Tutar"));
    form->SetDefaultSeries(QStringLiteral("Adet"));
    EXPECT_TRUE(form->CheckListBox1()->Checked(1));
}

// --- hint and recolouring ------------------------------------------------------------------

struct HintCase
{
    const char *name;
    int type;
    // True where the series keeps its values on X, as horizontal bars do.
    bool horizontal;
    // The row to click; each type tests a different one.
    int index;
};

class PointHintTest : public ChartFormTest, public testing::WithParamInterface<HintCase>
{
};

TEST_P(PointHintTest, AClickedPointShowsItsLabelAndValue)
{
    const HintCase &c = GetParam();
    // One field only, so PointOnViewport's first Qt series is the TUTAR one.
    Fill({QStringLiteral("TUTAR")});
    form->ComboBox_GrafikTuru()->setCurrentIndex(c.type);
    ASSERT_TRUE(ShowForm());
    const double value = kRows[c.index].tutar;
    QTest::mouseClick(form->ChartView()->viewport(), Qt::LeftButton, {},
                      PointOnViewport(c.index, c.type == TOyGrafikF::gtCizgi ? value * 2 : value, c.horizontal));
    // The click selects the form's series and remembers the clicked row.
    ASSERT_EQ(form->SelectedSeries(), form->Series().first());
    EXPECT_EQ(form->ValueIndex(), c.index);
    TChartSeries *s = form->SelectedSeries();
    // "Yatay Çubuk" holds its values on X, the others on Y; the hint shows the value.
    EXPECT_EQ(c.horizontal ? s->XValue(c.index) : s->YValue(c.index), value);
    EXPECT_EQ(c.horizontal ? s->YValue(c.index) : s->XValue(c.index), c.index);
    BalloonHint *hint = form->JvBalloonHint1();
    EXPECT_TRUE(hint->Active());
    EXPECT_EQ(hint->Header(), QStringLiteral("Tutar"));
    // The hint shows "label = value", e.g. "Nisan = " followed by Shown(40) for row 3.
    EXPECT_EQ(hint->Text(), Label(c.index) + QStringLiteral(" = ") + Shown(value));
    EXPECT_EQ(hint->CurrentIcon(), BalloonHint::Information);
}

INSTANTIATE_TEST_SUITE_P(Types, PointHintTest,
                         testing::Values(HintCase{"DikeyCubuk", 1, false, 2}, HintCase{"YatayCubuk", 2, true, 1},
                                         HintCase{"Cizgi", 0, false, 3}),
                         [](const testing::TestParamInfo<HintCase> &info) { return std::string(info.param.name); });

struct RecolourCase
{
    const char *name;
    // 1 unticks ADET before the form shows; 2 keeps both series active.
    int activeSeries;
};

class RecolourTest : public ChartFormTest, public testing::WithParamInterface<RecolourCase>
{
};

TEST_P(RecolourTest, ADoubleClickRecoloursTheBarOrTheWholeSeries)
{
    const RecolourCase &c = GetParam();
    Fill();
    if (c.activeSeries == 1) {
        // Setting the item's state directly triggers the same handling as a user's click on the
        // box.
        form->CheckListBox1()->item(1)->setCheckState(Qt::Unchecked); // as the user's click
        ASSERT_FALSE(form->Series().at(1)->Active());
    }
    // Shown only after the untick, so the tick is not reset by an unshown rebuild.
    ASSERT_TRUE(ShowForm());
    const QColor chosen(12, 200, 99);
    const QColor before0 = form->Series().at(0)->SeriesColor();
    const QColor before1 = form->Series().at(1)->SeriesColor();
    // The first set's bar of row 1: with two sets side by side it lies left of the centre.
    const double shift = c.activeSeries == 2 ? -0.125 : 0;
    QChart *chart = form->Chart1();
    // Row 1's TUTAR is 80, so the target is at height 40, halfway up its bar.
    const QPointF at = chart->mapToScene(chart->mapToPosition(QPointF(1 + shift, kRows[1].tutar / 2), QtSeries().first()));
    const QPoint p = form->ChartView()->mapFromScene(at);
    // A single click first selects the series and row that the double click will recolour.
    QTest::mouseClick(form->ChartView()->viewport(), Qt::LeftButton, {}, p);
    ASSERT_EQ(form->SelectedSeries(), form->Series().at(0));
    ASSERT_EQ(form->ValueIndex(), 1);
    bool answered = false;
    // Armed before the double click, because the double click opens the colour dialog modally and
    // only returns once the dialog closes.
    AnswerNextDialog<QColorDialog>(
        [&](QColorDialog *d) {
            d->setCurrentColor(chosen);
            d->accept();
        },
        &answered);
    QTest::mouseDClick(form->ChartView()->viewport(), Qt::LeftButton, {}, p);
    ASSERT_TRUE(answered);
    TChartSeries *s = form->Series().at(0);
    if (c.activeSeries == 1) {
        // With one active series, only the clicked point gets the new colour, and the series keeps
        // its own.
        EXPECT_EQ(s->PointColor(1), chosen);
        EXPECT_EQ(s->PointColor(0), before0);
        EXPECT_EQ(s->SeriesColor(), before0);
        // Drawn as one set per bar, so that only that bar changes.
        auto *bars = qobject_cast<QAbstractBarSeries *>(QtSeries().first());
        ASSERT_NE(bars, nullptr);
        // Redrawn as four single-bar sets so that one bar can have its own colour; set 1 is row 1.
        ASSERT_EQ(bars->count(), 4);
        EXPECT_EQ(bars->barSets().at(1)->color(), chosen);
        EXPECT_EQ(bars->barSets().at(0)->color(), before0);
    } else {
        // With two active series, the double click recolours the whole clicked series and leaves
        // the other as it was.
        EXPECT_EQ(s->SeriesColor(), chosen);
        EXPECT_EQ(s->PointColor(0), chosen);
        EXPECT_EQ(form->Series().at(1)->SeriesColor(), before1);
        auto *bars = qobject_cast<QAbstractBarSeries *>(QtSeries().first());
        ASSERT_NE(bars, nullptr);
        EXPECT_EQ(bars->barSets().at(0)->color(), chosen);
        EXPECT_EQ(bars->barSets().at(1)->color(), before1);
    }
}

INSTANTIATE_TEST_SUITE_P(Active, RecolourTest,
                         testing::Values(RecolourCase{"OneSeries", 1}, RecolourCase{"TwoSeries", 2}),
                         [](const testing::TestParamInfo<RecolourCase> &info) { return std::string(info.param.name); });

TEST_F(ChartFormTest, CokRenkliColoursEachPoint)
{
    Fill({QStringLiteral("TUTAR")});
    // Multi-colour mode gives row i the automatic colour i instead of the series colour.
    form->CheckBoxCokRenkli()->setChecked(true);
    auto *bars = qobject_cast<QAbstractBarSeries *>(QtSeries().first());
    ASSERT_NE(bars, nullptr);
    // The bars are drawn as one set per row so that each row can have its own colour.
    ASSERT_EQ(bars->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bars->barSets().at(i)->color(), TChartSeries::AutoColor(i));
    // Scatter points carry their colours in the point configuration instead.
    form->ComboBox_GrafikTuru()->setCurrentIndex(TOyGrafikF::gtNokta);
    auto *xy = qobject_cast<QXYSeries *>(QtSeries().first());
    ASSERT_NE(xy, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(xy->pointConfiguration(i).value(QXYSeries::PointConfiguration::Color).value<QColor>(),
                  TChartSeries::AutoColor(i));
}

// --- marks ------------------------------------------------------------------------------

struct MarkCase
{
    const char *name;
    int style;
    // Builds the mark text expected for row i of the TUTAR series.
    std::function<QString(int)> expected; // of row i of the TUTAR series
};

double TutarTotal()
{
    // Sums TUTAR over all rows: 480.75.
    double t = 0;
    for (const MonthRow &r : kRows)
        t += r.tutar;
    return t;
}

QString Percent(int i)
{
    // Row 0 gives 120.5 * 100 / 480.75, about 25.07, formatted with at most two decimals and a
    // percent sign.
    return FormatFloat(QStringLiteral("##0.## %"), kRows[i].tutar * 100 / TutarTotal());
}

class MarksTest : public ChartFormTest, public testing::WithParamInterface<MarkCase>
{
};

TEST_P(MarksTest, MarksShowTheStylesText)
{
    const MarkCase &c = GetParam();
    Fill({QStringLiteral("TUTAR")});
    // The style is chosen while the marks are still hidden, so their texts stay empty until shown.
    form->ComboBox_MarksStyle()->setCurrentIndex(c.style);
    // cbMarkVisible starts unticked, so no mark texts are visible yet.
    EXPECT_TRUE(form->VisibleMarkTexts().isEmpty()) << "marks start hidden";
    form->cbMarkVisible()->setChecked(true);
    QStringList expected;
    for (int i = 0; i < 4; ++i)
        expected << c.expected(i);
    EXPECT_EQ(form->VisibleMarkTexts(), expected);
    // The pie shows them as slice labels.
    form->ComboBox_GrafikTuru()->setCurrentIndex(TOyGrafikF::gtPasta);
    EXPECT_EQ(form->VisibleMarkTexts(), expected);
}

// Style indices 0 to 4, 6 and 8 are tested; XDegeri shows the row index as the X value, e.g. row 2
// shows Shown(2).
INSTANTIATE_TEST_SUITE_P(
    Styles, MarksTest,
    testing::Values(MarkCase{"Deger", 0, [](int i) { return Shown(kRows[i].tutar); }},
                    MarkCase{"Yuzdelik", 1, [](int i) { return Percent(i); }},
                    MarkCase{"Etiket", 2, [](int i) { return Label(i); }},
                    MarkCase{"EtiketVeYuzdelik", 3, [](int i) { return Label(i) + u' ' + Percent(i); }},
                    MarkCase{"EtiketVeDeger", 4, [](int i) { return Label(i) + u' ' + Shown(kRows[i].tutar); }},
                    MarkCase{"ToplamYuzde", 6,
                             [](int i) { return Percent(i) + QStringLiteral(" / ") + Shown(TutarTotal()); }},
                    MarkCase{"XDegeri", 8, [](int i) { return Shown(i); }}),
    [](const testing::TestParamInfo<MarkCase> &info) { return std::string(info.param.name); });

// --- zoom and scroll --------------------------------------------------------------------

void Wheel(QWidget *viewport, int delta)
{
    // The viewport centre, so the cursor is over the plot when the wheel turns.
    const QPoint local(viewport->width() / 2, viewport->height() / 2);
    // angleDelta 120 is one wheel notch; sending the event directly needs no real cursor.
    QWheelEvent event(local, viewport->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

TEST_F(ChartFormTest, TheWheelZoomsAndTheRightButtonUndoesIt)
{
    Fill();
    ASSERT_TRUE(ShowForm());
    QValueAxis *axis = ValueAxis();
    ASSERT_NE(axis, nullptr);
    // The span before any zoom, against which each step is measured.
    const double span = axis->max() - axis->min();
    // One notch forward zooms in by 1.2: the span becomes span / 1.2.
    Wheel(form->ChartView()->viewport(), 120);
    EXPECT_NEAR(span / (axis->max() - axis->min()), 1.2, 0.01);
    Wheel(form->ChartView()->viewport(), -120);
    // One notch back multiplies the zoom by 0.8, so the ratio ends at 0.96 and the span is
    // slightly wider than at the start.
    EXPECT_NEAR(span / (axis->max() - axis->min()), 1.2 * 0.8, 0.01);
    // A wheel turn the chart gets with the cursor elsewhere (it has the focus) takes the
    // chart's own small step.
    {
        QWidget *vp = form->ChartView()->viewport();
        // The wheel position lies outside the viewport, so the form's own zoom step is not used.
        const QPoint outside = form->ChartView()->mapToGlobal(QPoint(-50, -50));
        QWheelEvent event(QPointF(-50, -50), outside, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &event);
        // The chart's own step zooms in by a further 1.02, giving 0.96 * 1.02, about 0.98.
        EXPECT_NEAR(span / (axis->max() - axis->min()), 1.2 * 0.8 * 1.02, 0.01);
    }

    // The middle button drags the view.
    const double minBefore = axis->min();
    QWidget *vp = form->ChartView()->viewport();
    // A middle-button press, a move with the button held and a release pan the view by 40 pixels.
    QTest::mousePress(vp, Qt::MiddleButton, {}, QPoint(300, 300));
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 340), vp->mapToGlobal(QPointF(300, 340)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::MiddleButton, {}, QPoint(300, 340));
    EXPECT_NE(axis->min(), minBefore);

    // A right click rebuilds the series, and with them the axes; the old axis object is not used
    // after this.
    QTest::mouseClick(vp, Qt::RightButton, {}, QPoint(300, 300));
    QValueAxis *fresh = ValueAxis();
    ASSERT_NE(fresh, nullptr);
    // The new axis has the span it had before any zoom or pan.
    EXPECT_NEAR(fresh->max() - fresh->min(), span, 1e-9);
}

// --- settings -----------------------------------------------------------------------------

TEST_F(ChartFormTest, OptionsAreStoredOnCloseAndRestoredForTheSameReport)
{
    Fill();
    // The leading and trailing spaces of the report name do not appear in the file name.
    form->StorageKontrolAyarla(QStringLiteral(" Aylık Satış "), hostGrid);
    // The file name is the window class, the grid name and the report name joined by underscores,
    // in genel's ini folder.
    const QString file = genel->IniDizini() + QStringLiteral("QMainWindow_GridFatura_Aylık Satış.ini");
    EXPECT_EQ(form->SettingsFileName(), file);
    form->ComboBox_GrafikTuru()->setCurrentIndex(TOyGrafikF::gtPasta);
    form->CheckBox3D()->setChecked(false);
    form->ScrollBar1()->setValue(40);
    form->ScrollBar2()->setValue(300);
    form->CheckBox1()->setChecked(false);
    form->ComboBox1()->setCurrentIndex(0);
    form->cbMarkVisible()->setChecked(true);
    form->cbMarksTransparent()->setChecked(true);
    form->ComboBox_MarksStyle()->setCurrentIndex(4);
    form->CheckBoxCizgi()->setChecked(true);
    form->CheckBoxCokRenkli()->setChecked(true);
    form->SetMarksBackColor(QColor(10, 20, 30));
    QFont f(QStringLiteral("Liberation Serif"), 13);
    f.setBold(true);
    f.setItalic(true);
    form->SetMarksFont(f);
    form->SetMarksFontColor(QColor(0, 0, 200));
    // Settings are written when the shown form closes.
    ASSERT_TRUE(ShowForm());
    form->close();
    ASSERT_TRUE(QFileInfo::exists(file));

    IniFile ini(file);
    const QString sec = QStringLiteral("OyGrafikF");
    // Keys are "Component.Property" in the section OyGrafikF; booleans are stored as TRUE or
    // FALSE.
    EXPECT_EQ(ini.readString(sec, QStringLiteral("CheckBox3D.Checked")), QStringLiteral("FALSE"));
    EXPECT_EQ(ini.readString(sec, QStringLiteral("cbMarkVisible.Checked")), QStringLiteral("TRUE"));
    EXPECT_EQ(ini.readInteger(sec, QStringLiteral("ComboBox_GrafikTuru.ItemIndex"), -1), TOyGrafikF::gtPasta);
    EXPECT_EQ(ini.readString(sec, QStringLiteral("FontDialog1.Font.Name")), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(ini.readInteger(sec, QStringLiteral("FontDialog1.Font.Size"), 0), 13);
    // The font style is written as a set of style names, e.g. "[fsBold,fsItalic]".
    EXPECT_EQ(ini.readString(sec, QStringLiteral("FontDialog1.Font.Style")), QStringLiteral("[fsBold,fsItalic]"));
    // Colours are written as family colour integers.
    EXPECT_EQ(ini.readInteger(sec, QStringLiteral("ColorDialog1.Color"), 0), QColorToFamilyColor(QColor(10, 20, 30)));

    TOyGrafikF second;
    // The same report name without spaces leads to the same file, so every option comes back.
    second.StorageKontrolAyarla(QStringLiteral("Aylık Satış"), hostGrid);
    EXPECT_EQ(second.ComboBox_GrafikTuru()->currentIndex(), TOyGrafikF::gtPasta);
    EXPECT_FALSE(second.CheckBox3D()->isChecked());
    EXPECT_EQ(second.ScrollBar1()->value(), 40);
    EXPECT_EQ(second.ScrollBar2()->value(), 300);
    EXPECT_FALSE(second.CheckBox1()->isChecked());
    EXPECT_EQ(second.ComboBox1()->currentIndex(), 0);
    EXPECT_TRUE(second.cbMarkVisible()->isChecked());
    EXPECT_TRUE(second.cbMarksTransparent()->isChecked());
    EXPECT_EQ(second.ComboBox_MarksStyle()->currentIndex(), 4);
    EXPECT_TRUE(second.CheckBoxCizgi()->isChecked());
    EXPECT_TRUE(second.CheckBoxCokRenkli()->isChecked());
    EXPECT_EQ(second.MarksBackColor(), QColor(10, 20, 30));
    EXPECT_EQ(second.MarksFont().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(second.MarksFont().pointSize(), 13);
    EXPECT_TRUE(second.MarksFont().bold());
    EXPECT_TRUE(second.MarksFont().italic());
    EXPECT_EQ(second.MarksFontColor(), QColor(0, 0, 200));
    // Another report of the grid has its own file.
    TOyGrafikF other;
    // A report with no file yet starts from the designed options.
    other.StorageKontrolAyarla(QStringLiteral("Başka"), hostGrid);
    EXPECT_EQ(other.ComboBox_GrafikTuru()->currentIndex(), TOyGrafikF::gtDikeyCubuk);
}

struct BoolCase
{
    const char *text;
    // Compared with what cbMarkVisible reads back for the text.
    bool expected; // the designed default of cbMarkVisible is false
};

class StoredBoolTest : public ChartFormTest, public testing::WithParamInterface<BoolCase>
{
};

TEST_P(StoredBoolTest, BooleansAreReadFromAnyOfTheirTexts)
{
    // With an empty report name, the file name has no report part.
    const QString file = genel->IniDizini() + QStringLiteral("QMainWindow_GridFatura.ini");
    // The folder may not exist yet, since the form has not written anything.
    QDir().mkpath(genel->IniDizini());
    IniFile ini;
    // The same text goes to a key whose default is unticked and to one whose default is ticked.
    ini.writeString(QStringLiteral("OyGrafikF"), QStringLiteral("cbMarkVisible.Checked"), QString::fromUtf8(GetParam().text));
    ini.writeString(QStringLiteral("OyGrafikF"), QStringLiteral("CheckBox1.Checked"), QString::fromUtf8(GetParam().text));
    ini.save(file);
    form->StorageKontrolAyarla(QString(), hostGrid);
    // Only TRUE, YES and Y, in any case, read as ticked; "1" and "belki" leave cbMarkVisible
    // unticked.
    EXPECT_EQ(form->cbMarkVisible()->isChecked(), GetParam().expected);
    // CheckBox1 starts ticked: an unknown text keeps that.
    const QString t = QString::fromUtf8(GetParam().text).toUpper();
    const bool falseText = t == QLatin1String("FALSE") || t == QLatin1String("NO") || t == QLatin1String("N");
    EXPECT_EQ(form->CheckBox1()->isChecked(), !falseText);
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredBoolTest,
                         testing::Values(BoolCase{"TRUE", true}, BoolCase{"yes", true}, BoolCase{"Y", true},
                                         BoolCase{"FALSE", false}, BoolCase{"No", false}, BoolCase{"n", false},
                                         BoolCase{"1", false}, BoolCase{"belki", false}));

TEST_F(ChartFormTest, WithoutASettingsFileNothingIsWritten)
{
    Fill();
    // Without a grid there is no settings file name.
    form->StorageKontrolAyarla(QStringLiteral("Rapor"), nullptr);
    EXPECT_TRUE(form->SettingsFileName().isEmpty());
    ASSERT_TRUE(ShowForm());
    form->CheckBox1()->setChecked(false);
    form->close();
    const QDir ini(genel->IniDizini());
    // Closing after a change still writes no ini file anywhere in the folder.
    EXPECT_TRUE(ini.entryList({QStringLiteral("*.ini")}, QDir::Files).isEmpty());
}

TEST_F(ChartFormTest, AReportNameNeverLeadsOutOfTheSettingsFolder)
{
    // The slashes of the report name must not become path separators.
    form->StorageKontrolAyarla(QStringLiteral("../../x/y"), hostGrid);
    const QFileInfo file(form->SettingsFileName());
    // Comparing directories with a trailing slash compares the whole path and not a prefix.
    EXPECT_EQ(file.absolutePath() + u'/', QDir(genel->IniDizini()).absolutePath() + u'/');
    // Each slash becomes an underscore, while the dots stay.
    EXPECT_EQ(file.fileName(), QStringLiteral("QMainWindow_GridFatura_.._.._x_y.ini"));
}

// --- embedding and "Varsayılan" -------------------------------------------------------------

struct DefaultsCase
{
    const char *name;
    // The result the hook hands back for the yes/no question about the defaults.
    int answer;
    // Whether the settings file still exists after the form is destroyed.
    bool fileRemains;
};

class DefaultsTest : public ChartFormTest, public testing::WithParamInterface<DefaultsCase>
{
};

TEST_P(DefaultsTest, VarsayilanDeletesTheFileWhenTheFormGoes)
{
    const DefaultsCase &c = GetParam();
    auto *panel = new QWidget(host.get());
    panel->setObjectName(QStringLiteral("PanelGrafik"));
    // In a panel, the panel's name and Tag take the place of the grid and report parts of the file
    // name.
    panel->setProperty("Tag", 7);
    auto *layout = new QVBoxLayout(panel);
    host->setCentralWidget(panel);
    // Called before MainPanel is put into the panel's layout.
    form->ParentKontrolAyarla(panel);
    layout->addWidget(form->MainPanel());
    Fill();
    host->resize(900, 600);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    const QString file = genel->IniDizini() + QStringLiteral("QMainWindow_PanelGrafik_7.ini");
    EXPECT_EQ(form->SettingsFileName(), file);
    // Embedded, the form shows its own header, hides the page tabs and hides and disables Kapat.
    EXPECT_TRUE(form->ParentKontrol());
    EXPECT_TRUE(form->PanelHeader()->isVisible());
    EXPECT_FALSE(form->PageControlData()->tabBar()->isVisible());
    EXPECT_FALSE(form->Kapat()->isVisible());
    EXPECT_FALSE(form->Kapat()->isEnabled());
    // Without tabs, the header buttons switch between the data page and the chart page.
    QTest::mouseClick(form->GrafikVerisiButton(), Qt::LeftButton);
    EXPECT_EQ(form->PageControlData()->currentWidget(), form->TabSheetVeri());
    QTest::mouseClick(form->GrafikButton(), Qt::LeftButton);
    EXPECT_EQ(form->PageControlData()->currentWidget(), form->TabSheetGrafik());

    // The header's options button makes SpeedButtonVrs reachable.
    form->PanelHeaderSeceneklerButton()->click();
    ASSERT_TRUE(form->SpeedButtonVrs()->isVisibleTo(form.get()));
    // Installed only now, so the messages captured start with the Varsayılan question; accept set
    // to true stands for the user having answered.
    genel->SetOnMessageHook([&](bool &accept, TMesajHookType kind, const QString &text, int &result) {
        messages << text;
        accept = true;
        if (kind == mhtMesajYesNo)
            result = c.answer;
    });
    // Changes an option so that closing has something to write.
    form->ComboBox_GrafikTuru()->setCurrentIndex(TOyGrafikF::gtCizgi);
    QTest::mouseClick(form->SpeedButtonVrs(), Qt::LeftButton);
    ASSERT_GE(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("Varsayılan grafik ayarları yüklenecektir.\r\nDevam etmek istiyor musunuz?"));
    // Writes the file whatever the answer was; the answer only takes effect when the form is
    // destroyed.
    form->CloseEvent(); // the report component's closing steps
    ASSERT_TRUE(QFileInfo::exists(file));
    // Destroying the form deletes the file after a Yes and keeps it after a No.
    form.reset();
    // MainPanel was moved into the panel, yet it is destroyed with its form.
    EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("MainPanel")), nullptr) << "the embedded panel goes with its form";
    EXPECT_EQ(QFileInfo::exists(file), c.fileRemains);
    if (!c.fileRemains) {
        EXPECT_EQ(messages.last(), QStringLiteral("Varsayılan ayarların geçerli olabilmesi için formu yeniden açınız."));
        // The next chart starts from the designed options.
        TOyGrafikF next;
        next.ParentKontrolAyarla(panel);
        EXPECT_EQ(next.ComboBox_GrafikTuru()->currentIndex(), TOyGrafikF::gtDikeyCubuk);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DefaultsTest,
                         testing::Values(DefaultsCase{"Yes", 6, false}, DefaultsCase{"No", 7, true}),
                         [](const testing::TestParamInfo<DefaultsCase> &info) { return std::string(info.param.name); });

// --- closing, keys, full screen -----------------------------------------------------------------

TEST_F(ChartFormTest, AClosedModalFormIsLeftToItsOwner)
{
    Fill();
    form->StorageKontrolAyarla(QStringLiteral("R"), hostGrid);
    // A guarded pointer becomes null once the form is deleted, which shows whether closing freed
    // it.
    QPointer<TOyGrafikF> alive(form.get());
    // Queued on the form, so Escape is pressed once ShowModal's loop is running.
    QTimer::singleShot(0, form.get(), [this] { QTest::keyClick(form.get(), Qt::Key_Escape); });
    // Blocks until Escape closes the form.
    form->ShowModal();
    ASSERT_TRUE(alive) << "closing must not free the form";
    EXPECT_FALSE(form->isVisible());
    // A modal close also stores the settings.
    EXPECT_TRUE(QFileInfo::exists(form->SettingsFileName()));
    // Running the closing steps a second time must not fail.
    form->CloseEvent(); // the owner's closing steps may run again
    form.reset();       // freed once, by its owner
    // The guarded pointer is null only now, after the owner's reset.
    EXPECT_FALSE(alive);
}

TEST_F(ChartFormTest, F5ShowsTheChartFullScreenAndEscBringsItBack)
{
    Fill();
    ASSERT_TRUE(ShowForm());
    bool answered = false;
    QWidget *panelParentDuring = nullptr;
    AnswerNextDialog<QDialog>(
        [&](QDialog *d) {
            // Read during the dialog, since after it closes the panel is back on its page.
            panelParentDuring = form->PanelGrf()->parentWidget();
            QTest::keyClick(d, Qt::Key_Escape);
        },
        &answered);
    // The keys go to the chart view, which must have the focus.
    form->ChartView()->setFocus();
    QTest::keyClick(form->ChartView(), Qt::Key_F5);
    ASSERT_TRUE(answered);
    // In full screen, the chart panel lives in a widget named TamEkranForm.
    EXPECT_EQ(panelParentDuring->objectName(), QStringLiteral("TamEkranForm"));
    // Escape closes full screen and puts the panel back on the chart page.
    EXPECT_EQ(form->PanelGrf()->parentWidget(), form->TabSheetGrafik());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ChartFormTest, F6SavesTheChartAsABitmapWithBMPAppended)
{
    Fill();
    ASSERT_TRUE(ShowForm());
    const QString name = dir.filePath(QStringLiteral("grafik.bmp"));
    bool answered = false;
    AnswerNextDialog<QFileDialog>(
        [&](QFileDialog *d) {
            // The chosen name already ends in ".bmp".
            d->selectFile(name);
            static_cast<QDialog *>(d)->accept();
        },
        &answered);
    form->ChartView()->setFocus();
    QTest::keyClick(form->ChartView(), Qt::Key_F6);
    ASSERT_TRUE(answered);
    // ".BMP" is appended even so: "grafik.bmp" is written as "grafik.bmp.BMP".
    EXPECT_FALSE(QFileInfo::exists(name));
    const QString written = name + QStringLiteral(".BMP");
    ASSERT_TRUE(QFileInfo::exists(written));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // "BM" is the signature that opens every BMP file.
    EXPECT_EQ(f.read(2), QByteArray("BM"));
    const QImage image(written);
    // The bitmap has the size of the chart view.
    EXPECT_EQ(image.size(), form->ChartView()->size());
}

// --- printing -----------------------------------------------------------------------------

struct PrintCase
{
    const char *name;
    // Index of the item clicked in the print popup menu.
    int menuItem;
    // Whether the printed page must be wider than it is tall.
    bool landscape;
};

class PrintTest : public ChartFormTest, public testing::WithParamInterface<PrintCase>
{
};

TEST_P(PrintTest, ThePrintMenuPrintsInItsOrientation)
{
    // pdfinfo is needed to read the page size of the printed PDF.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    Fill();
    ASSERT_TRUE(ShowForm());
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    // Printing goes to this PDF file instead of a printer.
    form->SetPrintFileName(pdf);
    const QList<QAction *> items = form->PopupMenuGrafikYaz()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Yatay Yazdır"));
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("Dikey Yazdır"));
    // F4 drops the print menu down; the user picks the item.
    bool answered = false;
    QMenu *menu = form->PopupMenuGrafikYaz();
    QAction *item = items.at(GetParam().menuItem);
    // Parented to the form, so it is deleted with it; F4 opens the menu and blocks, and the timer
    // polls until the menu is the active popup.
    auto *timer = new QTimer(form.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        if (QApplication::activePopupWidget() == menu) {
            timer->stop();
            answered = true;
            // Clicks the centre of the chosen item, as the user would.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        }
    });
    timer->start();
    form->ChartView()->setFocus();
    QTest::keyClick(form->ChartView(), Qt::Key_F4);
    ASSERT_TRUE(answered);
    // Returns the tool's output, or nothing if it could not be run.
    const auto info = testsupport::RunTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.has_value());
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(*info);
    ASSERT_TRUE(m.hasMatch()) << info->toStdString();
    const double w = m.captured(1).toDouble(), h = m.captured(2).toDouble();
    // Landscape means width > height, e.g. 842 x 595 for an A4 sheet turned sideways.
    EXPECT_EQ(w > h, GetParam().landscape) << info->toStdString();
    // The chart fits on one page.
    EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    // Keeps a copy of the PDF when OYGRAFIK_SHOTS names a folder.
    if (const QString keep = qEnvironmentVariable("OYGRAFIK_SHOTS"); !keep.isEmpty())
        QFile::copy(pdf, keep + QStringLiteral("/chart-print-%1.pdf").arg(QString::fromLatin1(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Menu, PrintTest,
                         testing::Values(PrintCase{"Yatay", 0, true}, PrintCase{"Dikey", 1, false}),
                         [](const testing::TestParamInfo<PrintCase> &info) { return std::string(info.param.name); });

// --- drawing ------------------------------------------------------------------------------

/// The form's pages as pictures; with OYGRAFIK_SHOTS set they are also kept there.
TEST_F(ChartFormTest, ChartsDrawTheSeriesColours)
{
    Fill();
    // Marks are on so the pictures show them too.
    form->cbMarkVisible()->setChecked(true);
    ASSERT_TRUE(ShowForm());
    const QString keep = qEnvironmentVariable("OYGRAFIK_SHOTS");
    struct Shot
    {
        const char *name;
        int type;
    };
    for (const Shot &s : {Shot{"bars", 1}, Shot{"lines", 0}, Shot{"pie", 5}, Shot{"horizontal-bars", 2}}) {
        form->ComboBox_GrafikTuru()->setCurrentIndex(s.type);
        // The chart drops the old axes' items late, as the event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        const QImage image = form->grab().toImage();
        // The first series' colour is drawn (the pie draws the automatic colours).
        const QColor expected = s.type == 5 ? TChartSeries::AutoColor(0) : FamilyColorToQColor(255);
        bool found = false;
        // Looks for any pixel of exactly that colour and stops at the first one.
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = image.pixelColor(x, y) == expected;
        EXPECT_TRUE(found) << s.name;
        if (!keep.isEmpty())
            image.save(keep + QStringLiteral("/chart-%1.png").arg(QString::fromLatin1(s.name)));
    }
    // The extra pictures are taken only when OYGRAFIK_SHOTS is set; nothing in them is checked.
    if (!keep.isEmpty()) {
        form->ComboBox_GrafikTuru()->setCurrentIndex(1);
        form->SeceneklerButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        form->grab().save(keep + QStringLiteral("/chart-options.png"));
        form->PageControl1()->setCurrentIndex(1);
        form->grab().save(keep + QStringLiteral("/chart-series-list.png"));
        // The second click hides the options again before the data page is shown.
        form->SeceneklerButton()->click();
        // Set before the Fill, so the refresh sees it when it fills the data page.
        form->FooterShow = true;
        Fill();
        form->PageControlData()->setCurrentWidget(form->TabSheetVeri());
        QApplication::processEvents();
        form->grab().save(keep + QStringLiteral("/chart-data.png"));
    }
}

} // namespace
