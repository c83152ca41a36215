/*
 * Tests the full-screen view of a list grid, TK_OyRXDBGridTamEkranF. The view gets a copy of the
 * list grid's columns, data source, footer and handlers, and stores a refresh interval and a font
 * size per form class and grid name in GridFullScreen.Ini. Each test binds the view with SetGrid
 * to the fixture's grid on a three-row memory table, then checks settings, timer, painting and
 * closing. Tests that need a real reopen swap the data source for an SQLite or Firebird query and
 * clear the grid's columns, so the columns follow the query's fields.
 */
#include "K_OyRXDBGridTamEkranU.h"

#include "FirebirdTestSupport.h"
#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"
#include "OyGridColumns.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace platform;

namespace {

// A list form (class "QMainWindow") with the grid "GridCari" over a card table, and the
// general component with its folders in a temporary program folder.
class FullScreenTest : public testing::Test
{
protected:
    // Order matters here: the program folder and the general component come first, because SetGrid
    // reads and writes settings under its GridDizini. The grid is named "GridCari" because the
    // settings key is built from that name.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        genel = gridtest::MakeGenel<TOyGenelCmp>(dir);
        table = gridtest::MakeCards({{1, "A1", "Bir", 10}, {2, "A2", "İki", 20}, {3, "A3", "Üç", 30}});
        source.SetDataSet(table.get());
        host = std::make_unique<QMainWindow>();
        grid = new TOYRXDBGrid(host.get());
        grid->setObjectName(QStringLiteral("GridCari"));
        host->setCentralWidget(grid);
        grid->SetDataSource(&source);
        // The default font size is read from a fresh, unbound view's grid, so expectations do not
        // depend on the platform's default font.
        defaultSize = TK_OyRXDBGridTamEkranF().OYRXDBGrid1()->font().pointSize();
    }

    QString SettingsFile() const { return genel->GridDizini() + QStringLiteral("GridFullScreen.Ini"); }
    QStringList SettingsLines() const
    {
        // The settings file is split on CRLF with empty parts dropped, so the tests compare whole
        // key=value lines in the order they were written.
        return TUtils::FileToStr(SettingsFile()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    std::unique_ptr<TOyMemoryData> table;
    TDataSource source;
    std::unique_ptr<QMainWindow> host; // goes first, with its grid
    // A raw pointer: the QMainWindow owns the grid and deletes it.
    TOYRXDBGrid *grid = nullptr;
    int defaultSize = 0;
};

// A view run with no stored values writes its defaults and keeps any other form's keys. Choices
// made in a second view are stored when that view is destroyed, and a third view reads them back.
TEST_F(FullScreenTest, FirstViewWritesDefaultsAndTheNextRestoresTheChoices)
{
    // A key from another form checks that writing the settings keeps lines it does not own.
    TUtils::StrToFile(SettingsFile(), QStringLiteral("TForm9_Other_Interval=7"));
    {
        TK_OyRXDBGridTamEkranF form;
        form.SetGrid(grid, genel.get());
        EXPECT_EQ(form.sSpinEdit1()->value(), 0);
        EXPECT_FALSE(form.Timer1()->isActive());
        EXPECT_EQ(form.FontSize(), defaultSize);
        // The key is the host window's class name and the grid's object name joined by "_".
        EXPECT_EQ(form.SettingsKey(), QStringLiteral("QMainWindow_GridCari"));
    }
    EXPECT_EQ(SettingsLines(), (QStringList{QStringLiteral("TForm9_Other_Interval=7"),
                                            QStringLiteral("QMainWindow_GridCari_Interval=0"),
                                            QStringLiteral("QMainWindow_GridCari_FontSize=%1").arg(defaultSize)}));
    {
        TK_OyRXDBGridTamEkranF form;
        form.SetGrid(grid, genel.get());
        form.sSpinEdit1()->setValue(5);
        // Three clicks on SpeedButtonBuyult and one on sSpeedButton2 leave the font two points
        // above the default.
        QTest::mouseClick(form.SpeedButtonBuyult(), Qt::LeftButton);
        QTest::mouseClick(form.SpeedButtonBuyult(), Qt::LeftButton);
        QTest::mouseClick(form.sSpeedButton2(), Qt::LeftButton);
        QTest::mouseClick(form.SpeedButtonBuyult(), Qt::LeftButton);
        EXPECT_EQ(form.FontSize(), defaultSize + 2);
    }
    // The third view is built after the second one is destroyed, so it reads what the second one
    // saved.
    TK_OyRXDBGridTamEkranF form;
    form.SetGrid(grid, genel.get());
    EXPECT_EQ(form.sSpinEdit1()->value(), 5);
    EXPECT_TRUE(form.Timer1()->isActive());
    // The spin box is in minutes: 5 gives a timer interval of 5 * 60000 ms.
    EXPECT_EQ(form.Timer1()->interval(), 5 * 60000);
    EXPECT_EQ(form.FontSize(), defaultSize + 2);
    TDBGridColumns &columns = form.OYRXDBGrid1()->Columns();
    ASSERT_EQ(columns.Count(), 4);
    for (int i = 0; i < columns.Count(); ++i) {
        // The stored size reaches each column's current font and its default font as well.
        EXPECT_EQ(columns[i]->Font().Font.pointSize(), defaultSize + 2);
        EXPECT_EQ(columns[i]->DefaultFont().Font.pointSize(), defaultSize + 2);
    }
    EXPECT_TRUE(SettingsLines().contains(QStringLiteral("TForm9_Other_Interval=7")));
}

struct StoredCase
{
    const char *name;
    const char *lines;
    int interval;
    int fontSize; // 0: the grid's own
};

class FullScreenStoredTest : public FullScreenTest, public testing::WithParamInterface<StoredCase>
{
};

// Each case writes the given lines as the whole settings file, then checks what SetGrid reads. An
// interval of 0 leaves the timer stopped, and a font size of 0 in the case means the grid's
// default.
TEST_P(FullScreenStoredTest, StoredValuesAreReadWithTheirDefaults)
{
    const StoredCase &c = GetParam();
    TUtils::StrToFile(SettingsFile(), QString::fromUtf8(c.lines));
    TK_OyRXDBGridTamEkranF form;
    form.SetGrid(grid, genel.get());
    EXPECT_EQ(form.sSpinEdit1()->value(), c.interval);
    EXPECT_EQ(form.Timer1()->isActive(), c.interval > 0);
    EXPECT_EQ(form.FontSize(), c.fontSize ? c.fontSize : defaultSize);
}

// The cases cover these rules: keys match in any letter case, non-numeric values fall back to the
// defaults, another grid's keys are ignored, and 45 is clamped to the spin box's limit of 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullScreenStoredTest,
    testing::Values(StoredCase{"Both", "QMainWindow_GridCari_Interval=12\nQMainWindow_GridCari_FontSize=20", 12, 20},
                    StoredCase{"KeysInAnyCase", "qmainwindow_gridcari_interval=3\nQMAINWINDOW_GRIDCARI_FONTSIZE=15", 3, 15},
                    StoredCase{"NotNumbers", "QMainWindow_GridCari_Interval=abc\nQMainWindow_GridCari_FontSize=x", 0, 0},
                    StoredCase{"OtherGridOnly", "QMainWindow_GridStok_Interval=9\nQMainWindow_GridStok_FontSize=30", 0, 0},
                    StoredCase{"BeyondTheSpinRange", "QMainWindow_GridCari_Interval=45", 30, 0},
                    StoredCase{"Empty", "", 0, 0}),
    [](const testing::TestParamInfo<StoredCase> &info) { return std::string(info.param.name); });

// The spin box alone runs the timer: 2 minutes starts it at 120000 ms, and 0 stops it.
TEST_F(FullScreenTest, AnIntervalOfZeroStopsTheTimer)
{
    TK_OyRXDBGridTamEkranF form;
    form.SetGrid(grid, genel.get());
    form.sSpinEdit1()->setValue(2);
    EXPECT_TRUE(form.Timer1()->isActive());
    EXPECT_EQ(form.Timer1()->interval(), 120000);
    form.sSpinEdit1()->setValue(0);
    EXPECT_FALSE(form.Timer1()->isActive());
}

// The handlers and a column width are set on the list grid before SetGrid, so the test can show
// that the view takes them over, reads through the same TDataSource and cannot be edited.
TEST_F(FullScreenTest, TheViewShowsTheGridsDataReadOnlyWithItsHandlers)
{
    int titleClicks = 0, cellParams = 0;
    grid->SetOnTitleClick([&](TColumn *) { ++titleClicks; });
    grid->SetOnGetCellParams([&](QObject *, TField *, TDBGridFont &, qint32 &, bool) { ++cellParams; });
    grid->Columns()[1]->SetWidth(111);
    TK_OyRXDBGridTamEkranF form;
    form.SetGrid(grid, genel.get());
    TOYRXDBGrid *view = form.OYRXDBGrid1();
    EXPECT_EQ(view->DataSource(), &source);
    EXPECT_TRUE(view->ReadOnly());
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    ASSERT_EQ(view->Columns().Count(), grid->Columns().Count());
    EXPECT_EQ(view->Columns()[1]->Width(), 111);
    EXPECT_EQ(view->Columns()[2]->FieldName(), QStringLiteral("ADI"));
    // A copy: the list grid's columns stay as they are.
    view->Columns()[1]->SetVisible(false);
    EXPECT_TRUE(grid->Columns()[1]->Visible());

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Shown, the view is frameless and covers the whole screen it is on.
    EXPECT_EQ(form.geometry(), form.screen()->geometry());
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(view->model()->rowCount(), 3);
    // The counter is reset after show, so only the grab's own paint is counted as proof that the
    // list grid's cell-params handler runs for the view.
    cellParams = 0;
    view->grab();
    EXPECT_GT(cellParams, 0);
    // Clicking the title of column 2 in the view calls the handler that was set on the list grid.
    gridtest::ClickTitle(*view, 2);
    EXPECT_EQ(titleClicks, 1);
}

// The footer flag is checked both off and on, so a view that always copies one fixed value would
// fail one of the passes.
TEST_F(FullScreenTest, FooterFlagIsTakenOver)
{
    for (const bool on : {false, true}) {
        grid->SetOy_SummaryFooter(on);
        TK_OyRXDBGridTamEkranF form;
        form.SetGrid(grid, genel.get());
        EXPECT_EQ(form.OYRXDBGrid1()->Oy_SummaryFooter(), on);
        EXPECT_EQ(form.OYRXDBGrid1()->SummaryFooterFormClass(), grid->SummaryFooterFormClass());
    }
}

// The view's footer shows the list grid's kinds and totals, whatever its own grid
// stored: a design default and a kind the user picked on the list are both carried over.
TEST_F(FullScreenTest, FooterKindsAndTotalsAreCarriedOver)
{
    // The host is shown and sized before the footer is set up, and Calc runs before the view
    // exists. So the view's footer must copy values the list grid has already computed.
    host->resize(500, 300);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    grid->SetOyGenel1(genel.get());
    grid->Oy_SummaryFooterMT().Add()->SetFieldName(QStringLiteral("TUTAR"));
    grid->Oy_SummaryFooterMT().Items(0)->SetMathType(mttoplami);
    grid->SetOy_SummaryFooter(true);
    // The calc box for ID only exists once the footer is on. Its kind is then changed by hand, so
    // the view must copy it from the list grid and not only from the Oy_SummaryFooterMT design
    // items.
    TOyFooterCalcEdit *id = grid->GetCalcEdit(QStringLiteral("ID"));
    ASSERT_NE(id, nullptr);
    id->SetMathType(mtmax);
    grid->SummaryFooter()->Calc();
    // TUTAR values 10 + 20 + 30 give the total 60. The maximum ID of the three rows is 3.
    ASSERT_EQ(double(grid->GetSummaryFooterValue(QStringLiteral("TUTAR"))), 60);

    TK_OyRXDBGridTamEkranF form;
    form.SetGrid(grid, genel.get());
    TOYRXDBGrid *view = form.OYRXDBGrid1();
    struct Case { const char *field; TMathType kind; double value; };
    for (const Case &c : {Case{"TUTAR", mttoplami, 60}, Case{"ID", mtmax, 3}}) {
        TOyFooterCalcEdit *box = view->GetCalcEdit(QLatin1String(c.field));
        ASSERT_NE(box, nullptr) << c.field;
        EXPECT_EQ(box->MathType(), c.kind) << c.field;
        EXPECT_EQ(double(box->Value()), c.value) << c.field;
        EXPECT_EQ(box->FullText(), grid->GetCalcEdit(QLatin1String(c.field))->FullText()) << c.field;
    }
}

TEST_F(FullScreenTest, EscAndTheCloseButtonCloseTheView)
{
    TK_OyRXDBGridTamEkranF form;
    form.SetGrid(grid, genel.get());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(form.OYRXDBGrid1(), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.sSpeedButton1(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// Snapshots which of the table's event hooks are set before a view is opened and closed with Esc.
// Afterwards the same hooks must be set, and the source's data-change, the table's after-post and
// the grid's cell-params handlers must still fire for the list grid.
TEST_F(FullScreenTest, ClosingTheViewLeavesTheListGridsHooks)
{
    int formDataChanges = 0, formCellParams = 0, formAfterPosts = 0;
    source.SetOnDataChange([&](QObject *, TField *) { ++formDataChanges; });
    table->SetAfterPost([&](TDataSet *) { ++formAfterPosts; });
    grid->SetOnGetCellParams([&](QObject *, TField *, TDBGridFont &, qint32 &, bool) { ++formCellParams; });
    grid->SetOy_SummaryFooter(true);
    grid->Loaded();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    const bool hooked[] = {bool(table->BeforeClose()), bool(table->AfterOpen()), bool(table->AfterPost()),
                           bool(table->AfterDelete()), bool(table->AfterClose()), bool(table->AfterRefresh())};
    {
        TK_OyRXDBGridTamEkranF form;
        form.SetGrid(grid, genel.get());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The record is moved while the view is open, so the view's hooks are live while it
        // closes.
        table->Next();
        QTest::keyClick(form.OYRXDBGrid1(), Qt::Key_Escape);
    }
    ASSERT_TRUE(source.OnDataChange());
    const bool after[] = {bool(table->BeforeClose()), bool(table->AfterOpen()), bool(table->AfterPost()),
                          bool(table->AfterDelete()), bool(table->AfterClose()), bool(table->AfterRefresh())};
    EXPECT_TRUE(std::equal(std::begin(hooked), std::end(hooked), std::begin(after)));

    formDataChanges = 0;
    table->Last();
    EXPECT_GT(formDataChanges, 0) << "the form's OnDataChange went silent";
    // After Last, the list grid's current row follows the table's record number, which counts from
    // 1.
    EXPECT_EQ(grid->currentIndex().row(), table->RecNo() - 1);
    table->Edit();
    table->FieldByName(QStringLiteral("TUTAR"))->SetAsFloat(35);
    table->Post();
    EXPECT_EQ(formAfterPosts, 1);
    formCellParams = 0;
    grid->grab();
    EXPECT_GT(formCellParams, 0);
}

// GridFullScreenFactory is registered as a side effect of creating a grid. It returns a QDialog
// that is already bound to the given grid, and nothing for a null grid.
TEST_F(FullScreenTest, TheFactoryMakesABoundViewOnceAGridExists)
{
    const TGridFullScreenFactory &factory = GridFullScreenFactory();
    ASSERT_TRUE(factory) << "a grid was made, so the factory is registered";
    std::unique_ptr<QDialog> dialog = factory(grid, genel.get());
    auto *form = qobject_cast<TK_OyRXDBGridTamEkranF *>(dialog.get());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->OYRXDBGrid1()->DataSource(), &source);
    EXPECT_EQ(form->SettingsKey(), QStringLiteral("QMainWindow_GridCari"));
    EXPECT_EQ(factory(nullptr, genel.get()), nullptr);
}

// RefreshDataSet on a memory table keeps the table open, with its 3 records and its current record
// where they were.
TEST_F(FullScreenTest, AMemoryTableHasNothingToReRead)
{
    TK_OyRXDBGridTamEkranF form;
    form.SetGrid(grid, genel.get());
    table->Last();
    form.RefreshDataSet();
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(table->RecNo(), 3);
}

// After the view is bound, the table behind the query is dropped. The next timer tick then fails
// to reopen the query: the query is closed, the error is written to Error.Log in IniDizini, and
// the timer keeps running.
TEST_F(FullScreenTest, AFailedReopenIsLoggedAndTheTimerGoesOn)
{
    TADConnection connection;
    connection.SetDriverName(QStringLiteral("SQLite"));
    connection.SetParams({QStringLiteral("Database=") + dir.filePath(QStringLiteral("liste.db"))});
    connection.Open();
    connection.ExecSQL(QStringLiteral("CREATE TABLE KART (ID INTEGER, KOD VARCHAR(10))"));
    connection.ExecSQL(QStringLiteral("INSERT INTO KART VALUES (1, 'A'), (2, 'B')"));
    TADQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(QStringLiteral("SELECT ID, KOD FROM KART WHERE ID >= :ILK"));
    query.ParamByName(QStringLiteral("ILK")).SetAsInteger(2);
    query.Open();
    source.SetDataSet(&query);
    grid->Columns().Clear();
    TK_OyRXDBGridTamEkranF form;
    form.SetGrid(grid, genel.get());
    connection.ExecSQL(QStringLiteral("DROP TABLE KART"));
    int closed = 0;
    query.SetAfterClose([&](TDataSet *) { ++closed; });
    form.sSpinEdit1()->setValue(1);
    // The spin box sets a one-minute interval. It is cut to 1 ms so the tick comes within the wait
    // below.
    form.Timer1()->setInterval(1);
    const QString log = genel->IniDizini() + QStringLiteral("Error.Log");
    QTRY_VERIFY_WITH_TIMEOUT(closed > 0 && QFileInfo::exists(log), 10000);
    EXPECT_TRUE(form.Timer1()->isActive()) << "the next tick tries again";
    EXPECT_TRUE(TUtils::FileToStr(log).contains(QStringLiteral("KART"))) << TUtils::FileToStr(log).toStdString();
    form.sSpinEdit1()->setValue(0);
    // The source is pointed back at the fixture's table before the local query and connection are
    // destroyed, because the source outlives them.
    source.SetDataSet(table.get());
}

// The shown grid's query on the Firebird fixture, parameterised by its first key.
class FullScreenRefreshTest : public FullScreenTest
{
protected:
    // Builds on the base SetUp, then binds the source to a Firebird query with a parameter. The
    // grid's columns are cleared so they follow the query's BLKODU and KODU fields.
    void SetUp() override
    {
        FullScreenTest::SetUp();
        // A failed ASSERT in the base SetUp only ends that function, so this check stops setup
        // from going on without the fixture.
        if (HasFatalFailure())
            return;
        if (!db.Ok())
            FIREBIRD_FIXTURE_FAILED(db.Error());
        connection.SetParams(db.EngineParams());
        connection.Open();
        query.SetConnection(&connection);
        query.SetSQLText(QStringLiteral("SELECT BLKODU, KODU FROM CARI WHERE BLKODU >= :ILK ORDER BY BLKODU"));
        query.ParamByName(QStringLiteral("ILK")).SetAsInteger(2);
        query.Open();
        source.SetDataSet(&query);
        grid->Columns().Clear();
    }

    testsupport::FirebirdTestDatabase db;
    TADConnection connection;
    TADQuery query;
};

TEST_F(FullScreenRefreshTest, TheTimerReopensTheDataSetWithItsParams)
{
    TK_OyRXDBGridTamEkranF form;
    form.SetGrid(grid, genel.get());
    const int before = query.RecordCount();
    ASSERT_GT(before, 0);
    // With ILK = 2, only the row 40 meets BLKODU >= 2 after the reopen. The row -5 does not, so
    // the count grows by exactly one if the parameter survives.
    connection.ExecSQL(QStringLiteral("INSERT INTO CARI (BLKODU, KODU, ADI) VALUES (40, 'C040', 'Yeni')"));
    connection.ExecSQL(QStringLiteral("INSERT INTO CARI (BLKODU, KODU, ADI) VALUES (-5, 'C-05', 'Eski')"));
    int opened = 0;
    query.SetAfterOpen([&](TDataSet *) { ++opened; });
    form.sSpinEdit1()->setValue(1);
    ASSERT_TRUE(form.Timer1()->isActive());
    form.Timer1()->setInterval(1); // a minute is the real step; the tick is what is tested
    QTRY_VERIFY_WITH_TIMEOUT(opened > 0, 10000);
    form.sSpinEdit1()->setValue(0);
    EXPECT_TRUE(query.Active());
    EXPECT_EQ(query.ParamByName(QStringLiteral("ILK")).AsInteger(), 2);
    EXPECT_EQ(query.RecordCount(), before + 1) << "the new row is read, the one below the key is not";
    query.Last();
    EXPECT_EQ(query.FieldByName(QStringLiteral("BLKODU"))->AsInteger(), 40);
    EXPECT_EQ(form.OYRXDBGrid1()->model()->rowCount(), before + 1);
}

} // namespace
