/*
 * Tests the shared pop-up form returned by K_OyRxDBGridGenelF() and the grid context menu it
 * carries. The first part covers the column chooser. ColVisiblePlacement sizes and places a check
 * list of columns. Ticks and moves in that list go straight to the grid, and closing the chooser
 * gives the lent panel back and saves the user's layout. It also covers the summary-type list, the
 * footer glyphs and the memo and date panels that PanelFormGoster lends to a dialog. The second
 * part builds a shown grid over a card table, with a TOyRxDBGridPopup component and a TOyGenelCmp
 * whose messages are collected, and checks the menu's structure, visibility rules, toggles, layout
 * files, exports, field list and dialogs. Every test gets the same form, so fixtures reset the
 * menu and form state they rely on and close any open pop-up.
 */
#include "K_OyRxDBGridGenelU.h"

#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "ImageList.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"
#include "OyPopupU.h"
#include "PopupFormU.h"
#include "OyDBEdit.h"
#include "sDBDateEdit.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QImage>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace platform;

namespace {

// A top-level grid of Count columns "C1".."Cn" at screen point (x, y).
std::unique_ptr<TOYRXDBGrid> GridWithColumns(int count, QPoint at = {20, 40})
{
    // Field names F1..Fn differ from captions C1..Cn, so a test can tell a caption from the
    // field-name fallback used when a caption is empty.
    auto grid = std::make_unique<TOYRXDBGrid>();
    for (int i = 1; i <= count; ++i) {
        TColumn *c = grid->Columns().Add();
        c->SetFieldName(QStringLiteral("F%1").arg(i));
        c->Title().Caption = QStringLiteral("C%1").arg(i);
    }
    // A fixed 400×150 size, shown at once, so the header height and mapToGlobal give real values
    // for placement.
    grid->setGeometry(QRect(at, QSize(400, 150)));
    grid->show();
    return grid;
}

// Item texts in row order, compared with ColumnTitles to prove the list and the grid hold the same
// order.
QStringList ListTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Captions in the grid's current column order, so a moved column shows up as a reordered list.
QStringList ColumnTitles(TOYRXDBGrid &grid)
{
    QStringList titles;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        titles << grid.Columns()[i]->Title().Caption;
    return titles;
}

// Each test gets a fresh temporary folder as its program path, plus a guarded pointer to the one
// shared form.
class GenelFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        // The folder must exist before its path is handed over as the program location.
        ASSERT_TRUE(dir.isValid());
        // Layout and settings files go below the program folder.
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("app/program")));
        // Repeated calls return the same form (OneFormServesEveryGridAndOutlivesThem checks this),
        // so anything a test leaves on it reaches the next test.
        form = K_OyRxDBGridGenelF();
        ASSERT_TRUE(form);
    }
    void TearDown() override
    {
        // A chooser or list left open would keep a lent panel away from the form, so it is closed
        // before the next test starts.
        if (form && form->OyPopup1()->PopupControl())
            form->OyPopup1()->FormPopupClose();
    }
    QTemporaryDir dir;
    // A QPointer reads as null if the form is destroyed, where a plain pointer would dangle.
    QPointer<TK_OyRxDBGridGenelF> form;
};

TEST_F(GenelFormTest, OneFormServesEveryGridAndOutlivesThem)
{
    auto first = GridWithColumns(3);
    form->ColVisibleFormAc(first.get(), 0, first->horizontalHeader()->height());
    EXPECT_EQ(form->GccOyRxDbGrid, first.get());
    // The grid is destroyed while the chooser is still open for it; the form must survive and drop
    // its reference.
    first.reset();
    ASSERT_TRUE(form) << "the pop-up form must not go with a grid";
    EXPECT_EQ(K_OyRxDBGridGenelF(), form.data());
    EXPECT_TRUE(form->GccOyRxDbGrid.isNull());
    // A check mark changed for a grid that is gone reaches nothing.
    form->CheckListBoxCol()->item(0)->setCheckState(Qt::Unchecked);
    // Closing after the grid is gone must still return the panel to the form.
    form->OyPopup1()->FormPopupClose();
    EXPECT_EQ(form->PanelColVisbleState()->parentWidget(), form.data());

    auto second = GridWithColumns(2);
    // With the caption cleared, the list shows the second column by its field name, F2.
    second->Columns()[1]->Title().Caption.clear();
    EXPECT_EQ(K_OyRxDBGridGenelF(), form.data());
    form->ColVisibleFormAc(second.get(), 0, second->horizontalHeader()->height());
    // A column without a caption is listed by its field.
    EXPECT_EQ(ListTexts(form->CheckListBoxCol()), (QStringList{QStringLiteral("C1"), QStringLiteral("F2")}));
}

// One set of ColVisiblePlacement inputs with the expected result; name becomes the generated
// test's suffix.
struct PlacementCase
{
    const char *name;
    int columns, gridTop, titleHeight;
    QRect screen;
    TColVisiblePlacement expected;
};

class ChooserPlacementTest : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(ChooserPlacementTest, ListColumnsHeightAndTop)
{
    const PlacementCase &c = GetParam();
    // Placement is a static calculation, so it is tested with no widget at all.
    const TColVisiblePlacement p = TK_OyRxDBGridGenelF::ColVisiblePlacement(c.columns, c.gridTop, c.titleHeight, c.screen);
    // Each result field is compared on its own, so a failure names the field that is wrong.
    EXPECT_EQ(p.ListColumns, c.expected.ListColumns);
    EXPECT_EQ(p.Height, c.expected.Height);
    EXPECT_EQ(p.Top, c.expected.Top);
    EXPECT_EQ(p.Below, c.expected.Below);
}

// An 800×600 screen at the origin: a panel below the grid must end before y = 600.
const QRect kScreen(0, 0, 800, 600);

// The expected heights follow 4 plus 14 per row of one list column: 10 rows give 144, 15 give 214,
// one gives 18, none gives 4. Below puts Top at gridTop + titleHeight, and above puts it at
// gridTop − Height. In ThirtyColumns, one list column (424) would end at 270 + 424 = 694 > 600
// below and would start at 250 − 424 < 0 above, so two list columns of 214 are used, ending at
// 484. In AboveFromTheVeryTop, 592 + 32 overflows, and 32 − 32 = 0 just fits above.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooserPlacementTest,
    testing::Values(
        PlacementCase{"OneListColumnFitsBelow", 10, 100, 20, kScreen, {1, 144, 120, true}},
        // 424 pixels fit neither below nor above; 214 (two list columns of 15) fit below.
        PlacementCase{"ThirtyColumnsTakeTwoListColumns", 30, 250, 20, kScreen, {2, 214, 270, true}},
        PlacementCase{"AboveWhenNoRoomBelow", 10, 500, 20, kScreen, {1, 144, 356, false}},
        // Below needs the panel to end before the screen's end.
        PlacementCase{"TouchingTheEndGoesAbove", 1, 562, 20, kScreen, {1, 18, 544, false}},
        PlacementCase{"AboveFromTheVeryTop", 2, 32, 560, kScreen, {1, 32, 0, false}},
        // Not even one item per list column fits: that shape, under the title row.
        PlacementCase{"NothingFitsTakesOneItemPerListColumn", 5, 10, 580, kScreen, {5, 18, 590, true}},
        PlacementCase{"SecondScreenBelowTheFirst", 10, 700, 20, QRect(0, 600, 800, 600), {1, 144, 720, true}},
        PlacementCase{"NoColumns", 0, 100, 20, kScreen, {1, 4, 120, true}}),
    [](const testing::TestParamInfo<PlacementCase> &info) { return std::string(info.param.name); });

TEST_F(GenelFormTest, ChooserOnARealGridTakesTheComputedShapeAndTicksVisibleColumns)
{
    // Low enough that one list column of 30 fits neither below nor above the grid.
    const QRect screenRect = QGuiApplication::primaryScreen()->geometry();
    // The grid's top is 410 pixels above the screen's end.
    auto grid = GridWithColumns(30, {10, screenRect.bottom() + 1 - 410});
    // Header height and global positions are only real once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    // Hiding the fourth column means list item 3 must come unticked.
    grid->Columns()[3]->SetVisible(false);
    const int title = grid->horizontalHeader()->height();
    const QPoint origin = grid->mapToGlobal(QPoint(0, 0));
    // The expected shape comes from the same static calculation, fed with the grid's real origin,
    // header height and screen.
    const TColVisiblePlacement expected =
        TK_OyRxDBGridGenelF::ColVisiblePlacement(30, origin.y(), title, grid->screen()->geometry());

    // After the header, below has under 410 pixels, and above needs the grid's top at 424 or more,
    // so one list column fits nowhere when the screen is under 410 + 424 = 834 high.
    if (screenRect.height() < 834)
        EXPECT_EQ(expected.ListColumns, 2);
    form->ColVisibleFormAc(grid.get(), 0, title);
    QWidget *panel = form->PanelColVisbleState();
    QListWidget *list = form->CheckListBoxCol();
    // The pop-up form exists only once the chooser has opened.
    ASSERT_TRUE(form->OyPopup1()->PopupForm());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->OyPopup1()->PopupForm()));
    EXPECT_EQ(panel->height(), expected.Height);
    EXPECT_EQ(list->count(), 30);
    EXPECT_EQ(list->item(3)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(4)->checkState(), Qt::Checked);
    // This is ceiling division: 30 items in 2 list columns give 15 per column, and in 1 give 30.
    const int perColumn = (30 + expected.ListColumns - 1) / expected.ListColumns;
    // The panel is exactly as wide as its list columns, each one item wide.
    EXPECT_EQ(panel->width(), list->item(0)->sizeHint().width() * expected.ListColumns);
    // Each list column holds perColumn items; the next item opens the next list column.
    const QRect firstItem = list->visualItemRect(list->item(0));
    const QRect lastOfColumn = list->visualItemRect(list->item(perColumn - 1));
    EXPECT_EQ(lastOfColumn.left(), firstItem.left());
    // Items stack at ColItemHeight each, so perColumn items end perColumn × ColItemHeight below
    // the first.
    EXPECT_EQ(lastOfColumn.bottom() + 1, firstItem.top() + perColumn * TK_OyRxDBGridGenelF::ColItemHeight);
    if (expected.ListColumns > 1) {
        const QRect nextColumn = list->visualItemRect(list->item(perColumn));
        EXPECT_GT(nextColumn.left(), firstItem.left());
        EXPECT_EQ(nextColumn.top(), firstItem.top());
    }
    // The expected y is the computed Top after OyPopup1's PositionTasmaAyarla for this panel, not
    // Top itself.
    EXPECT_EQ(panel->mapToGlobal(QPoint(0, 0)).y(),
              form->OyPopup1()->PositionTasmaAyarla(QPoint(origin.x(), expected.Top), panel).y());
}

TEST_F(GenelFormTest, CheckMarksShowAndHideColumnsInOneUpdate)
{
    auto grid = GridWithColumns(4);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    form->ColVisibleFormAc(grid.get(), 0, grid->horizontalHeader()->height());
    QListWidget *list = form->CheckListBoxCol();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->OyPopup1()->PopupForm()));
    // Focus and the current row make the Space key act on item 1.
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // One key press updates both the column's Visible flag and the view's hidden state.
    EXPECT_FALSE(grid->Columns()[1]->Visible());
    EXPECT_TRUE(grid->isColumnHidden(1));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(grid->Columns()[1]->Visible());
    EXPECT_FALSE(grid->isColumnHidden(1));

    // Closing the pop-up gives the panel back and leaves the grid as chosen.
    list->item(2)->setCheckState(Qt::Unchecked);
    form->OyPopup1()->FormPopupClose();
    EXPECT_EQ(form->PanelColVisbleState()->parentWidget(), form.data());
    EXPECT_FALSE(grid->Columns()[2]->Visible());
}

TEST_F(GenelFormTest, AFormMayRefuseAChoiceAndClosingSavesTheLayout)
{
    // The general component lets the grid name and read its user layout file.
    TOyGenelCmp genel;
    QMainWindow host;
    auto *grid = new TOYRXDBGrid(&host);
    // The object name is part of the layout file name, so the second grid at the end must share it
    // to read this layout.
    grid->setObjectName(QStringLiteral("GridStok"));
    host.setCentralWidget(grid);
    for (const char *name : {"KOD", "ADI", "TUTAR"})
        grid->Columns().Add()->SetFieldName(QString::fromLatin1(name));
    // The general component is attached only after the columns exist.
    grid->SetOyGenel1(&genel);
    QObject *sender = nullptr;
    QStringList raised;
    // KOD must stay.
    grid->SetOnCustomize([&](QObject *s) {
        sender = s;
        raised << QStringLiteral("OnCustomize");
        // The handler shows the first column again, so the chooser must re-tick it after raising
        // the events.
        grid->Columns()[0]->SetVisible(true);
    });
    QObject *panelSender = nullptr;
    grid->SetOnCustomizePanel([&](QObject *s) {
        panelSender = s;
        raised << QStringLiteral("OnCustomizePanel");
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Closing the chooser must clear this state, which is checked after the close.
    grid->SetColVisibleBtnState(true);
    form->ColVisibleFormAc(grid, 0, grid->horizontalHeader()->height());
    QListWidget *list = form->CheckListBoxCol();
    // Unticking KOD raises OnCustomize, then OnCustomizePanel, both with the form as sender.
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(sender, form.data());
    EXPECT_EQ(panelSender, form.data());
    EXPECT_EQ(raised, (QStringList{QStringLiteral("OnCustomize"), QStringLiteral("OnCustomizePanel")}));
    // The list reflects the grid after the handler undid the choice.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(grid->Columns()[0]->Visible());
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(grid->Columns()[1]->Visible());

    // The user's layout is written in the ".agr" form of its name.
    const QString layout = grid->GetIniFileNameUser().chopped(4) + QStringLiteral(".agr");
    // The file is removed first, so its existence afterwards proves this close wrote it.
    QFile::remove(layout);
    // This closes the pop-up window itself rather than calling FormPopupClose, and must still save
    // the layout.
    form->OyPopup1()->PopupForm()->close();
    EXPECT_FALSE(grid->ColVisibleBtnState());
    ASSERT_TRUE(QFileInfo::exists(layout)) << layout.toStdString();
    // A new grid with the same name, columns and general component must read back the saved
    // choice: KOD shown, ADI hidden.
    QMainWindow other;
    auto *again = new TOYRXDBGrid(&other);
    again->setObjectName(QStringLiteral("GridStok"));
    other.setCentralWidget(again);
    for (const char *name : {"KOD", "ADI", "TUTAR"})
        again->Columns().Add()->SetFieldName(QString::fromLatin1(name));
    again->SetOyGenel1(&genel);
    EXPECT_TRUE(again->Columns()[0]->Visible());
    EXPECT_FALSE(again->Columns()[1]->Visible()) << "the chosen layout is the user's";
}

TEST_F(GenelFormTest, ExcelMenuGridsHaveNoChooser)
{
    auto grid = GridWithColumns(3);
    // Grids with the gptExcel menu type get no chooser: nothing opens and the form does not take
    // the grid.
    grid->SetOy_PopupMenuType(gptExcel);
    form->ColVisibleFormAc(grid.get(), 0, 20);
    EXPECT_FALSE(form->OyPopup1()->PopupControl());
    EXPECT_NE(form->GccOyRxDbGrid, grid.get());
}

// from and to are list rows; order is the expected caption order of both the list and the grid.
struct MoveCase
{
    const char *name;
    int from, to;
    QStringList order;
};

class ChooserMoveTest : public GenelFormTest, public testing::WithParamInterface<MoveCase>
{
};

TEST_P(ChooserMoveTest, ListItemAndGridColumnMoveTogether)
{
    const MoveCase &c = GetParam();
    auto grid = GridWithColumns(4);
    form->ColVisibleFormAc(grid.get(), 0, grid->horizontalHeader()->height());
    // MoveColumnItem must move the list item and the grid column in one step.
    form->MoveColumnItem(c.from, c.to);
    EXPECT_EQ(ListTexts(form->CheckListBoxCol()), c.order);
    EXPECT_EQ(ColumnTitles(*grid), c.order);
}

// The moved item ends at the target row: moving 0 to 2 gives C2 C3 C1 C4, and 3 to 1 gives C1 C4
// C2 C3. A target of −1 or past the last row moves the item to the end. A source with no item, or
// a move onto itself, leaves everything unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooserMoveTest,
    testing::Values(MoveCase{"Down", 0, 2, {"C2", "C3", "C1", "C4"}}, MoveCase{"Up", 3, 1, {"C1", "C4", "C2", "C3"}},
                    MoveCase{"BelowTheLastItemGoesToTheEnd", 1, -1, {"C1", "C3", "C4", "C2"}},
                    MoveCase{"PastTheItemsGoesToTheEnd", 0, 9, {"C2", "C3", "C4", "C1"}},
                    MoveCase{"OntoItself", 2, 2, {"C1", "C2", "C3", "C4"}},
                    MoveCase{"NoSuchItem", 7, 0, {"C1", "C2", "C3", "C4"}}),
    [](const testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

TEST_F(GenelFormTest, DraggingAnItemBelowTheLastMovesItToTheEnd)
{
    // Five columns in three list columns: the last list column has an empty place.
    auto grid = GridWithColumns(5, {10, 100});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    form->ColVisibleFormAc(grid.get(), 0, grid->horizontalHeader()->height());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->OyPopup1()->PopupForm()));
    QListWidget *list = form->CheckListBoxCol();
    QWidget *viewport = list->viewport();
    const QRect first = list->visualItemRect(list->item(0));
    const QRect last = list->visualItemRect(list->item(4));
    // The press lands a quarter of the item's width right of its centre.
    const QPoint start = first.center() + QPoint(first.width() / 4, 0);
    const QPoint pastEnd(last.center().x(), last.bottom() + 5);
    // The drop point must fall on no item, in the empty place after the last one.
    ASSERT_FALSE(list->indexAt(pastEnd).isValid());
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // The press alone records the pressed row as the item being moved.
    EXPECT_EQ(form->MovingIndex, 0);
    // A short move from the pressed item comes first; the second move goes to the drop point.
    QTest::mouseMove(viewport, start + QPoint(0, 10));
    QTest::mouseMove(viewport, pastEnd);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pastEnd);
    const QStringList order{"C2", "C3", "C4", "C5", "C1"};
    EXPECT_EQ(ListTexts(list), order);
    EXPECT_EQ(ColumnTitles(*grid), order);
    // The move timer must be stopped once the drop is done.
    EXPECT_FALSE(form->TimerMOVE()->isActive());
}

TEST_F(GenelFormTest, SummaryTypeListShowsTheKindAndHandsBackTheChosenOne)
{
    auto grid = GridWithColumns(2);
    QLineEdit box;
    box.setGeometry(100, 300, 120, 22);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    std::vector<int> chosen;
    bool popupOpenAtChoice = true;
    // The call takes the grid, the footer edit, the current kind (2) and a callback that receives
    // the chosen kind.
    form->SummaryTypeListAc(grid.get(), &box, 2, [&](int kind) {
        chosen.push_back(kind);
        popupOpenAtChoice = form->OyPopup1()->PopupControl() != nullptr;
    });
    EXPECT_EQ(form->GccOyRxDbGrid, grid.get());
    EXPECT_EQ(form->OyFooterCalcEdit, &box);
    QListWidget *list = form->SummaryTypeList();
    // The list always offers six kinds and selects the current one given in the call.
    EXPECT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Toplamı"));
    EXPECT_EQ(list->currentRow(), 2);
    ASSERT_TRUE(form->OyPopup1()->PopupForm());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->OyPopup1()->PopupForm()));
    // The panel's top must lie at or below the edit's bottom edge.
    EXPECT_GE(form->PanelSummaryType()->mapToGlobal(QPoint(0, 0)).y(), box.mapToGlobal(QPoint(0, box.height())).y());
    // A click on row 4 chooses kind 4.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(4)).center());
    EXPECT_EQ(chosen, std::vector<int>{4});
    // The pop-up must already be closed when the callback runs.
    EXPECT_FALSE(popupOpenAtChoice) << "the list closes before the footer recalculates";
    EXPECT_EQ(form->PanelSummaryType()->parentWidget(), form.data());
}

TEST_F(GenelFormTest, FooterGlyphsAreSixDistinctImages)
{
    // The footer glyph list holds six 16×16 images.
    TImageList *images = form->ImageList16();
    ASSERT_EQ(images->Count(), 6);
    std::vector<QImage> drawn;
    for (int i = 0; i < 6; ++i) {
        const QImage image = images->Image(i).toImage();
        EXPECT_EQ(image.size(), QSize(16, 16));
        int inked = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 3) << "glyph " << i;
        for (const QImage &other : drawn)
            EXPECT_NE(image, other) << "glyph " << i;
        drawn.push_back(image);
    }
}

// panel gets the lent panel, and ok is a pointer to the form member that returns that panel's
// confirm button.
struct LentPanelCase
{
    const char *name;
    QWidget *(*panel)(const TK_OyRxDBGridGenelF *);
    QPushButton *(TK_OyRxDBGridGenelF::*ok)() const;
};

class LentPanelTest : public GenelFormTest, public testing::WithParamInterface<LentPanelCase>
{
};

TEST_P(LentPanelTest, TamamClosesTheDialogWithOkAndThePanelComesHome)
{
    const LentPanelCase &c = GetParam();
    TOyGenelCmp genel;
    // PanelFormGoster blocks in its dialog, so the click is queued with a zero timer and runs
    // inside the dialog's event loop.
    QWidget *panel = c.panel(form.data());
    QPushButton *ok = (form.data()->*c.ok)();
    bool clicked = false;
    // The button is the context, so the queued click is dropped if the button is destroyed first.
    QTimer::singleShot(0, ok, [&] {
        clicked = true;
        ok->click();
    });
    const int result = genel.PanelFormGoster(panel, QStringLiteral("Not"), true, false, false);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, QDialog::Accepted);
    // After the dialog closes, the panel must be parented to the form again.
    EXPECT_EQ(panel->parentWidget(), form.data());
}

// The explicit QWidget * return makes the lambda's signature match the panel pointer type, which
// its conversion to that pointer needs.
INSTANTIATE_TEST_SUITE_P(
    Panels, LentPanelTest,
    testing::Values(LentPanelCase{"Memo", [](const TK_OyRxDBGridGenelF *f) { return f->PanelBLOB(); },
                                  &TK_OyRxDBGridGenelF::BtnOK},
                    LentPanelCase{"DateAndTime",
                                  [](const TK_OyRxDBGridGenelF *f) -> QWidget * { return f->GroupDATE(); },
                                  &TK_OyRxDBGridGenelF::sButton1}),
    [](const testing::TestParamInfo<LentPanelCase> &info) { return std::string(info.param.name); });

TEST_F(GenelFormTest, DateAndTimeEditsDropApostrophesAndMoveOnWithEnter)
{
    TOyGenelCmp genel;
    bool movedToTime = false;
    QString dateText;
    // The steps run inside the modal dialog's loop, queued by a zero timer.
    QTimer::singleShot(0, form->sDBDateEdit1(), [&] {
        QWidget *date = form->sDBDateEdit1();
        date->setFocus();
        // An apostrophe typed into the date edit must not appear in its text.
        QTest::keyClicks(date, QStringLiteral("'"));
        dateText = form->sDBDateEdit1()->text();
        QTest::keyClick(date, Qt::Key_Return);
        // Focus moves on Enter may arrive through later events, so the loop waits up to five
        // seconds, processing events in 20 ms slices.
        const QDeadlineTimer deadline(5000);
        while (date->window()->focusWidget() == date && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        movedToTime = date->window()->focusWidget() == form->OyDBTimeEdit1();
        // This button confirms the date panel, so the dialog returns Accepted.
        form->sButton1()->click();
    });
    EXPECT_EQ(genel.PanelFormGoster(form->GroupDATE(), QStringLiteral("Tarih"), true, false, false), QDialog::Accepted);
    EXPECT_FALSE(dateText.contains(u'\''));
    EXPECT_TRUE(movedToTime);
}

TEST_F(GenelFormTest, EscInTheMemoCancelsItsDialog)
{
    TOyGenelCmp genel;
    QTimer::singleShot(0, form->MemoBLOB(), [this] {
        form->MemoBLOB()->setFocus();
        QTest::keyClicks(form->MemoBLOB(), QStringLiteral("not"));
        // Esc must reject the whole dialog while the typed text stays in the memo.
        QTest::keyClick(form->MemoBLOB(), Qt::Key_Escape);
    });
    EXPECT_EQ(genel.PanelFormGoster(form->PanelBLOB(), QStringLiteral("Not"), true, false, false), QDialog::Rejected);
    EXPECT_EQ(form->MemoBLOB()->toPlainText(), QStringLiteral("not"));
    // The memo belongs to the shared form, so it is emptied for later tests.
    form->MemoBLOB()->clear();
}

} // namespace

// --- the context menu ---------------------------------------------------------------------

#include "CodePage.h"
#include "FileSearch.h"
#include "IniFile.h"
#include "OyDetailGrids.h"
#include "OyRxDBGridPopup.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>

namespace {

// Opens the grid's context menu the way a right click does.
void RightClick(QWidget *target)
{
    const QPoint at(10, 10);
    // A mouse-reason context event at (10, 10) in target, with its global position, as a right
    // click would send.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}

// Answers every input box that opens with the next of texts (until they run out), and
// counts the boxes; runs on the event loop of the boxes themselves.
class InputBoxAnswers : public QObject
{
public:
    explicit InputBoxAnswers(QStringList texts) : m_texts(std::move(texts))
    {
        // An application-wide filter sees every widget's Show event, including dialogs opened
        // inside a modal loop.
        qApp->installEventFilter(this);
    }
    ~InputBoxAnswers() override { qApp->removeEventFilter(this); }
    // The labels of the boxes answered, in the order they opened.
    QStringList prompts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only shown widgets named "InputBox" that are QInputDialogs are answered.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("InputBox")) {
            auto *box = qobject_cast<QInputDialog *>(watched);
            if (box) {
                prompts << box->labelText();
                // Once the texts run out, each further box gets an empty answer.
                const QString text = m_texts.isEmpty() ? QString() : m_texts.takeFirst();
                // The answer is deferred to the next turn of the box's own loop, with the box as
                // context, so it is dropped if the box is gone.
                QTimer::singleShot(0, box, [box, text] {
                    box->setTextValue(text);
                    box->accept();
                });
            }
        }
        // Events are only watched, never consumed.
        return false;
    }

private:
    QStringList m_texts;
};

// A shown grid over a card table, on a form class of its own, with the pop-up component
// and a general component whose messages a hook answers.
class PopupMenuTest : public GenelFormTest
{
protected:
    void SetUp() override
    {
        GenelFormTest::SetUp();
        genel = std::make_unique<TOyGenelCmp>();
        // Messages from the general component go into messages, which many tests expect to stay
        // empty.
        gridtest::CollectMessages(*genel, messages);
        // The program folder must exist for temporary exports and field list files.
        ASSERT_TRUE(QDir().mkpath(genel->ProgramDizini()));
        component = std::make_unique<TOyRxDBGridPopup>();
        component->SetComponent(genel.get());
        // What earlier tests or hosts left on the shared menu.
        for (const char *name : {"ExceleAktar1", "OpenOfficeAktar1", "HTMLyeAktar1"})
            form->MenuItem(QString::fromLatin1(name))->setVisible(true);
        // The shared form flags are reset to the values the visibility table treats as its base.
        form->CookluSecim = false;
        form->GridYetki.SeciliCikti = true;
        // The fields are ID, KOD, ADI and TUTAR; the second row holds "Defter", which the file
        // exports look for.
        table = gridtest::MakeCards({{1, "A1", "Kalem", 2.5}, {2, "B2", "Defter", 10}});
        host = std::make_unique<QWidget>();
        // The expected layout file names begin with QWidget, the host's class, followed by _Grid1,
        // not with this object name.
        host->setObjectName(QStringLiteral("KartForm"));
        grid = new TOYRXDBGrid(host.get());
        grid->setObjectName(QStringLiteral("Grid1"));
        source.SetDataSet(table.get());
        grid->SetDataSource(&source);
        host->resize(500, 250);
        grid->resize(480, 230);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // The grid takes the form's PopupGrid as its menu without any code here setting it.
        ASSERT_EQ(grid->PopupMenu(), form->PopupGrid());
    }
    void TearDown() override
    {
        // The menu is hidden before the host and its grid are destroyed, then the component goes.
        form->PopupGrid()->hide();
        host.reset();
        component.reset();
        GenelFormTest::TearDown();
    }
    QAction *Item(const char *name) const { return form->MenuItem(QString::fromLatin1(name)); }
    // The menu must open for this grid. It is then hidden, so items keep the visibility worked out
    // at opening while tests trigger them directly.
    void OpenMenu()
    {
        RightClick(grid->viewport());
        ASSERT_TRUE(form->PopupGrid()->isVisible());
        ASSERT_EQ(form->GetOyRxDbGrid(), grid.data());
        form->PopupGrid()->hide();
    }
    QString GridFolder() const { return genel->GridDizini(); }

    std::unique_ptr<TOyGenelCmp> genel;
    QStringList messages;
    std::unique_ptr<TOyRxDBGridPopup> component;
    std::unique_ptr<TOyMemoryData> table;
    TDataSource source;
    std::unique_ptr<QWidget> host;
    QPointer<TOYRXDBGrid> grid;
};

struct MenuItemCase
{
    const char *name;
    // For a separator, only isSeparator is checked, not its text.
    const char *caption;  ///< "-" for a separator
    const char *menu;     ///< the object name of the menu holding it
};

class MenuItems : public PopupMenuTest, public testing::WithParamInterface<MenuItemCase>
{
};

TEST_P(MenuItems, EveryItemHasItsNameCaptionAndPlace)
{
    const MenuItemCase &c = GetParam();
    QAction *item = Item(c.name);
    ASSERT_TRUE(item) << c.name;
    if (QString::fromUtf8(c.caption) == QStringLiteral("-"))
        EXPECT_TRUE(item->isSeparator()) << c.name;
    else
        EXPECT_EQ(item->text(), QString::fromUtf8(c.caption));
    // Submenus are found as named children of PopupGrid; the top menu is not its own child, hence
    // the fallback.
    const auto *menu = form->PopupGrid()->findChild<QMenu *>(QString::fromLatin1(c.menu));
    if (!menu && QLatin1String(c.menu) == QLatin1String("PopupGrid"))
        menu = form->PopupGrid();
    ASSERT_TRUE(menu) << c.menu;
    EXPECT_TRUE(menu->actions().contains(item)) << c.name << " in " << c.menu;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuItems,
    testing::Values(MenuItemCase{"GridArrange1", "Tablo Yerleşimi", "PopupGrid"},
                    MenuItemCase{"TabloYerleiminiKaydet1", "Tablo Yerleşimini Kaydet", "GridArrange1"},
                    MenuItemCase{"KayitliTabloYerlesiminiYukle1", "Kayıtlı Tablo Yerleşimini Yükle", "GridArrange1"},
                    MenuItemCase{"N9", "-", "GridArrange1"},
                    MenuItemCase{"OrjinalTabloYerleiminiYukle1", "Orjinal Tablo Yerleşimini Yükle", "GridArrange1"},
                    MenuItemCase{"N12", "-", "PopupGrid"}, MenuItemCase{"DisaAktar1", "Aktar", "PopupGrid"},
                    MenuItemCase{"ExceleAktar1", "Excel' e Aktar", "DisaAktar1"},
                    MenuItemCase{"OpenOfficeAktar1", "Open Office Aktar", "DisaAktar1"},
                    MenuItemCase{"ExceleAktar2", "Excel'e Formatlı Aktar", "DisaAktar1"},
                    MenuItemCase{"ExceleAktar3", "Excel'e Formatlı Aktar (Detaylı)", "DisaAktar1"},
                    MenuItemCase{"N3", "-", "DisaAktar1"}, MenuItemCase{"HTMLyeAktar1", "HTML' ye Aktar", "DisaAktar1"},
                    MenuItemCase{"XMLAktar1", "XML'e Aktar", "DisaAktar1"}, MenuItemCase{"N4", "-", "DisaAktar1"},
                    MenuItemCase{"ExceldenAktar1", "Excel' den Aktar", "DisaAktar1"},
                    MenuItemCase{"GrafikRaporu", "Grafik Raporu", "PopupGrid"},
                    MenuItemCase{"GrfOnizleme", "Grafik Raporu Önizleme", "GrafikRaporu"},
                    MenuItemCase{"N2", "-", "GrafikRaporu"},
                    MenuItemCase{"GrfEkle", "Yeni Grafik Raporu Ekle", "GrafikRaporu"},
                    MenuItemCase{"GrfTasarla", "Kayıtlı Grafik Raporu Tasarla", "GrafikRaporu"},
                    MenuItemCase{"GrfSil", "Grafik Raporu Sil", "GrafikRaporu"},
                    MenuItemCase{"SeciliCikti1", "Seçili Çıktı", "PopupGrid"}, MenuItemCase{"N13", "-", "PopupGrid"},
                    MenuItemCase{"Ozelletir1", "Özelleştir", "PopupGrid"},
                    MenuItemCase{"TabCustomize1", "Tab Sıralaması Özelleştir", "PopupGrid"},
                    MenuItemCase{"N1", "-", "PopupGrid"}, MenuItemCase{"AlToplamCizgi", "-", "PopupGrid"},
                    MenuItemCase{"TamEkran1", "Tam Ekran", "PopupGrid"}, MenuItemCase{"N5", "-", "PopupGrid"},
                    MenuItemCase{"AlanAl1", "****** Alan Al ******", "PopupGrid"}),
    [](const testing::TestParamInfo<MenuItemCase> &info) { return std::string(info.param.name); });

// The top level holds CokluSecim1 and AltToplam, which the item table does not list.
TEST_F(PopupMenuTest, ItemsComeInTheirDisplayOrder)
{
    QStringList names;
    for (QAction *a : form->PopupGrid()->actions())
        names << a->objectName();
    EXPECT_EQ(names, (QStringList{"GridArrange1", "N12", "DisaAktar1", "GrafikRaporu", "SeciliCikti1", "N13",
                                  "CokluSecim1", "Ozelletir1", "TabCustomize1", "N1", "AltToplam", "AlToplamCizgi",
                                  "TamEkran1", "N5", "AlanAl1"}));
}

// One grid set-up and what the menu shows for it.
struct VisibilityCase
{
    // Every field has a default, so a case sets only what it changes; the defaults give the full
    // menu.
    const char *name;
    TOyGridPopupMenuType menuType = gptFullMenu;
    const char *fieldOrigin = "";
    bool cookluSecim = false;
    bool customTabOrder = false;
    bool readOnly = false;
    TOyOptions options = 0;
    int tag = 0;
    int detailGrids = 0;
    bool seciliCiktiRight = true;
    bool hostHidesExcelBefore = false;  ///< ExceleAktar1 hidden before the menu opens
    bool hostHidesExcelInEvent = false; ///< ExceleAktar1 hidden by OnShowPopup
    bool closedDataSet = false;
    bool readOnlyFields = false;
    std::map<std::string, bool> visible;
};

class MenuVisibility : public PopupMenuTest, public testing::WithParamInterface<VisibilityCase>
{
};

TEST_P(MenuVisibility, FollowsTheGridAndTheHost)
{
    const VisibilityCase &c = GetParam();
    grid->SetOy_PopupMenuType(c.menuType);
    grid->SetF_FieldOrigin(QString::fromLatin1(c.fieldOrigin));
    form->CookluSecim = c.cookluSecim;
    grid->SetOy_CustomTabOrder(c.customTabOrder);
    grid->SetReadOnly(c.readOnly);
    grid->SetOy_Options(c.options);
    // Tag is set as a dynamic property on the grid.
    grid->setProperty("Tag", c.tag);
    std::vector<std::unique_ptr<TOYRXDBGrid>> details;
    for (int i = 0; i < c.detailGrids; ++i) {
        details.push_back(std::make_unique<TOYRXDBGrid>());
        // Each detail grid is owned by details, so the list on the grid is cleared before details
        // is destroyed at the end of the test.
        grid->OY_DetailGrid().Add().SetGrid(details.back().get());
    }
    form->GridYetki.SeciliCikti = c.seciliCiktiRight;
    // ExceleAktar1 is reset every time, because the shared menu keeps whatever the last case left.
    Item("ExceleAktar1")->setVisible(!c.hostHidesExcelBefore);
    if (c.hostHidesExcelInEvent)
        component->SetOnShowPopup([this](QObject *) { Item("ExceleAktar1")->setVisible(false); });
    if (c.readOnlyFields)
        for (TField *f : table->Fields())
            f->SetReadOnly(true);
    // Closing the table leaves the grid over a closed data set.
    if (c.closedDataSet)
        table->Close();
    OpenMenu();
    for (const auto &[name, expected] : c.visible)
        EXPECT_EQ(Item(name.c_str())->isVisible(), expected) << c.name << ": " << name;
    grid->OY_DetailGrid().Clear();
}

// Items a default shown grid with the full menu shows and hides; cases change only the entries
// that differ.
const std::map<std::string, bool> kFull{{"GridArrange1", true},    {"TabloYerleiminiKaydet1", true},
                                        {"Ozelletir1", true},      {"TamEkran1", true},
                                        {"SeciliCikti1", true},    {"CokluSecim1", false},
                                        {"TabCustomize1", false},  {"GrafikRaporu", false},
                                        {"ExceldenAktar1", true},  {"XMLAktar1", true},
                                        {"ExceleAktar2", true},    {"ExceleAktar3", false},
                                        {"AltToplam", false},      {"AlToplamCizgi", false}};

// base and changes are taken by value, so kFull itself is never changed.
std::map<std::string, bool> With(std::map<std::string, bool> base, std::map<std::string, bool> changes)
{
    for (const auto &[k, v] : changes)
        base[k] = v;
    return base;
}

// Tag 7777, read-only fields or a closed data set each hide ExceldenAktar1. Detail grids bring in
// ExceleAktar3, and hiding ExceleAktar1 beforehand hides XMLAktar1 and both ExceleAktar2/3.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuVisibility,
    testing::Values(
        VisibilityCase{.name = "FullMenu", .visible = kFull},
        VisibilityCase{.name = "ExcelMenuHidesLayoutsCustomiseFullScreenAndOutput",
                       .menuType = gptExcel,
                       .visible = With(kFull, {{"GridArrange1", false},
                                               {"TabloYerleiminiKaydet1", false},
                                               {"Ozelletir1", false},
                                               {"TamEkran1", false},
                                               {"SeciliCikti1", false}})},
        VisibilityCase{.name = "FieldOriginOffersMultiSelect", .fieldOrigin = "C.ID",
                       .visible = With(kFull, {{"CokluSecim1", true}})},
        VisibilityCase{.name = "BlankFieldOriginDoesNot", .fieldOrigin = "   ", .visible = kFull},
        VisibilityCase{.name = "CookluSecimOffersItEverywhere", .cookluSecim = true,
                       .visible = With(kFull, {{"CokluSecim1", true}})},
        VisibilityCase{.name = "CustomTabOrder", .customTabOrder = true,
                       .visible = With(kFull, {{"TabCustomize1", true}})},
        VisibilityCase{.name = "ReadOnlyGridHasNoTabOrder", .customTabOrder = true, .readOnly = true,
                       .visible = With(kFull, {{"TabCustomize1", false}})},
        VisibilityCase{.name = "GraphsWithTheOption", .options = Export_Graphics,
                       .visible = With(kFull, {{"GrafikRaporu", true}})},
        VisibilityCase{.name = "Tag7777TakesNoSheet", .tag = 7777, .visible = With(kFull, {{"ExceldenAktar1", false}})},
        VisibilityCase{.name = "ReadOnlyFieldsTakeNoSheet", .readOnlyFields = true,
                       .visible = With(kFull, {{"ExceldenAktar1", false}})},
        VisibilityCase{.name = "ClosedDataSetTakesNoSheet", .closedDataSet = true,
                       .visible = With(kFull, {{"ExceldenAktar1", false}})},
        VisibilityCase{.name = "DetailGridsOfferTheDetailedWorkbook", .detailGrids = 2,
                       .visible = With(kFull, {{"ExceleAktar3", true}})},
        VisibilityCase{.name = "RightWithdrawn", .seciliCiktiRight = false,
                       .visible = With(kFull, {{"SeciliCikti1", false}})},
        VisibilityCase{.name = "HostHidesTheTextExportBefore", .detailGrids = 1, .hostHidesExcelBefore = true,
                       .visible = With(kFull, {{"XMLAktar1", false}, {"ExceleAktar2", false}, {"ExceleAktar3", false}})},
        // XML follows the text export as it stood before the host's handler; the workbooks after it.
        VisibilityCase{.name = "HostHidesTheTextExportInItsHandler", .detailGrids = 1, .hostHidesExcelInEvent = true,
                       .visible = With(kFull, {{"XMLAktar1", true}, {"ExceleAktar2", false}, {"ExceleAktar3", false}})}),
    [](const testing::TestParamInfo<VisibilityCase> &info) { return std::string(info.param.name); });

TEST_F(PopupMenuTest, TheMenuWorksOnTheGridItOpenedOn)
{
    // A second grid shares the menu but uses gptExcel, so visibility must follow whichever grid
    // was right-clicked last.
    auto *other = new TOYRXDBGrid(host.get());
    other->setObjectName(QStringLiteral("Grid2"));
    other->SetPopupMenu(form->PopupGrid());
    other->SetOy_PopupMenuType(gptExcel);
    RightClick(other->viewport());
    EXPECT_EQ(form->GetOyRxDbGrid(), other);
    EXPECT_FALSE(Item("GridArrange1")->isVisible());
    form->PopupGrid()->hide();
    RightClick(grid->viewport());
    EXPECT_EQ(form->GetOyRxDbGrid(), grid.data());
    EXPECT_TRUE(Item("GridArrange1")->isVisible());
    form->PopupGrid()->hide();

    // The grid goes: the menu has no grid, and its commands do nothing.
    delete grid.data();
    EXPECT_EQ(form->GetOyRxDbGrid(), nullptr);
    // Commands triggered then write no layout file and raise no message.
    Item("CokluSecim1")->trigger();
    Item("TabloYerleiminiKaydet1")->trigger();
    EXPECT_TRUE(QDir(GridFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PopupMenuTest, ClickingAnItemOfTheOpenMenuRunsItsCommand)
{
    grid->SetF_FieldOrigin(QStringLiteral("C.ID"));
    RightClick(grid->viewport());
    QMenu *menu = form->PopupGrid();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(Item("CokluSecim1")->text(), QStringLiteral("Çoklu Seçim Yap"));
    // The click is aimed at the centre of the item's geometry in the open menu, as a user would
    // click.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Item("CokluSecim1")).center());
    EXPECT_TRUE(grid->Options() & dgMultiSelect);
    // Running the command closes the menu.
    EXPECT_FALSE(menu->isVisible());
    OpenMenu();
    EXPECT_EQ(Item("CokluSecim1")->text(), QStringLiteral("Çoklu Seçimi Kaldır"));
}

struct ToggleCase
{
    // offCaption shows while state is false; onCaption shows after one trigger.
    const char *item;
    const char *offCaption; ///< the caption before, while the state is off
    const char *onCaption;
    bool (*state)(TOYRXDBGrid &);
};

class MenuToggles : public PopupMenuTest, public testing::WithParamInterface<ToggleCase>
{
};

TEST_P(MenuToggles, SwitchOnAndOffWithTheirCaptions)
{
    const ToggleCase &c = GetParam();
    // The menu is opened three times, with the item triggered between openings, so the state goes
    // off, on and off again with its caption following.
    for (bool on : {false, true, false}) {
        OpenMenu();
        EXPECT_EQ(c.state(*grid), on);
        EXPECT_EQ(Item(c.item)->text(), QString::fromUtf8(on ? c.onCaption : c.offCaption));
        Item(c.item)->trigger();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuToggles,
    testing::Values(ToggleCase{"CokluSecim1", "Çoklu Seçim Yap", "Çoklu Seçimi Kaldır",
                               [](TOYRXDBGrid &g) { return bool(g.Options() & dgMultiSelect); }},
                    ToggleCase{"AltToplam", "Alt Toplamı Göster", "Alt Toplamı Gizle",
                               [](TOYRXDBGrid &g) { return g.Oy_SummaryFooter(); }}),
    [](const testing::TestParamInfo<ToggleCase> &info) { return std::string(info.param.item); });

TEST_F(PopupMenuTest, TogglesCaptionsAreTranslated)
{
    // A translator that knows one caption; a language file's first line is its header.
    TFileSearch translator;
    const QString lng = dir.filePath(QStringLiteral("en.lng"));
    // The first line is skipped as a header; each later line maps a caption to its translation.
    TUtils::StrToFile(lng, QStringLiteral("header\r\nÇoklu Seçim Yap=Select Many\r\n"));
    translator.SetFilename(lng);
    // Captions are translated when the menu opens, so the translator is attached first.
    genel->SetFileSearch(&translator);
    OpenMenu();
    EXPECT_EQ(Item("CokluSecim1")->text(), QStringLiteral("Select Many"));
    // The translator lives on the stack, so it is detached before it is destroyed.
    genel->SetFileSearch(nullptr);
}

// --- layout commands ----------------------------------------------------------------------

struct LayoutSaveCase
{
    const char *name;
    bool md5;
    const char *suffix;
};

class LayoutSave : public PopupMenuTest, public testing::WithParamInterface<LayoutSaveCase>
{
};

TEST_P(LayoutSave, WritesThePlainOrTheColumnsName)
{
    const LayoutSaveCase &c = GetParam();
    grid->SetGridSaveMD5(c.md5);
    // The second column is KOD, so the saved file must hold WIDTH = 77 in the KOD section.
    grid->Columns()[1]->SetWidth(77);
    OpenMenu();
    Item("TabloYerleiminiKaydet1")->trigger();
    // With MD5 naming, "_" and the columns' hash come between the host class and the grid name.
    const QString md5 = c.md5 ? QStringLiteral("_") + grid->GetColumnsMD5() : QString();
    const QString expected = GridFolder() + QStringLiteral("QWidget") + md5 + QStringLiteral("_Grid1.agr");
    EXPECT_TRUE(QFileInfo::exists(expected)) << expected.toStdString();
    // Exactly one file is written, so the other name form is never written as well.
    EXPECT_EQ(QDir(GridFolder()).entryList(QDir::Files).size(), 1);
    platform::IniFile written(expected);
    EXPECT_EQ(written.readInteger(u"KOD", u"WIDTH", 0), 77);
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutSave,
                         testing::Values(LayoutSaveCase{"Plain", false, ".agr"}, LayoutSaveCase{"Md5", true, ".agr"}),
                         [](const testing::TestParamInfo<LayoutSaveCase> &info) { return std::string(info.param.name); });

TEST_F(PopupMenuTest, LoadingReadsThePlainNameEvenWithMD5AndRaisesOnCustomize)
{
    grid->SetGridSaveMD5(true);
    QList<QObject *> customized;
    // Each load command must raise OnCustomize with the grid as sender.
    grid->SetOnCustomize([&customized](QObject *sender) { customized << sender; });
    // The designed width plus 9 makes the original layout file different from the grid's design.
    const int designed = grid->Columns()[1]->Width();
    // The plain layout and the designed one, written by the grid itself.
    grid->Columns()[1]->SetWidth(61);
    // The plain .ini names are written even though MD5 naming is on; the load commands must still
    // read them.
    grid->Save(GridFolder() + QStringLiteral("QWidget_Grid1.ini"));
    grid->Columns()[1]->SetWidth(designed + 9);
    grid->Save(GridFolder() + QStringLiteral("QWidget_Grid1_o.ini"));
    // A width of 5 matches neither file, so each load shows up as a change.
    grid->Columns()[1]->SetWidth(5);
    OpenMenu();

    Item("KayitliTabloYerlesiminiYukle1")->trigger();
    EXPECT_EQ(grid->Columns()[1]->Width(), 61);
    Item("OrjinalTabloYerleiminiYukle1")->trigger();
    EXPECT_EQ(grid->Columns()[1]->Width(), designed + 9);
    EXPECT_EQ(customized, (QList<QObject *>{grid.data(), grid.data()}));
}

TEST_F(PopupMenuTest, OyIniEkParamIsPartOfTheLayoutName)
{
    grid->SetOyGenel1(genel.get());
    // The extra parameter goes after the grid name in the layout file name.
    grid->SetOY_IniEkParam(QStringLiteral("_X"));
    OpenMenu();
    Item("TabloYerleiminiKaydet1")->trigger();
    EXPECT_TRUE(QFileInfo::exists(GridFolder() + QStringLiteral("QWidget_Grid1_X.agr")));
}

// --- exports ------------------------------------------------------------------------------

struct TextExportCase
{
    const char *item;
    const char *password; ///< what the host's OnExceleAktar sets
};

class MenuTextExport : public PopupMenuTest, public testing::WithParamInterface<TextExportCase>
{
};

TEST_P(MenuTextExport, RaisesOnExceleAktarThenWritesUnderTheProgramsTemp)
{
    const TextExportCase &c = GetParam();
    QStringList events;
    // The host's handler gets the component as sender and the grid, and may set a password through
    // the reference.
    component->SetOnExceleAktar([&](QObject *sender, TOYRXDBGrid *g, QString &password) {
        events << QStringLiteral("event");
        EXPECT_EQ(sender, component.get());
        EXPECT_EQ(g, grid.data());
        password = QString::fromLatin1(c.password);
    });
    QString opened;
    // Returning true from the open hook stands in for opening the file, and the hook records its
    // path.
    grid->SetOnExportOpen([&](const QString &file, const QString &, const QString &) {
        events << QStringLiteral("open");
        opened = file;
        return true;
    });
    OpenMenu();
    Item(c.item)->trigger();
    EXPECT_EQ(events, (QStringList{"event", "open"}));
    // The component keeps the password the handler gave.
    EXPECT_EQ(component->ExcelSifreStr, QString::fromLatin1(c.password));
    // Both text exports write TEMP/Temp1.txt under the program folder.
    EXPECT_EQ(opened, genel->ProgramDizini() + QStringLiteral("TEMP/Temp1.txt"));
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's first two bytes are skipped and the rest is read as UTF-16 code units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(file.readAll().constData() + 2),
                                            (file.size() - 2) / 2);
    // A password enciphers the cells: the plain values are gone.
    EXPECT_EQ(text.contains(QStringLiteral("Kalem")), QByteArray(c.password).isEmpty());
    // The cipher marker appears exactly when a password was set.
    EXPECT_EQ(text.contains(TOYRXDBGrid::ExportCipherMarker()), !QByteArray(c.password).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, MenuTextExport,
                         testing::Values(TextExportCase{"ExceleAktar1", ""}, TextExportCase{"OpenOfficeAktar1", ""},
                                         TextExportCase{"ExceleAktar1", "gizli"},
                                         TextExportCase{"OpenOfficeAktar1", "gizli"}));

struct FileExportCase
{
    const char *item;
    const char *extension;
};

class MenuFileExport : public PopupMenuTest, public testing::WithParamInterface<FileExportCase>
{
};

TEST_P(MenuFileExport, WritesTheTempFileAndOpensIt)
{
    const FileExportCase &c = GetParam();
    QString opened;
    // The hook records the path and stops a real open.
    grid->SetOnExportOpen([&](const QString &file, const QString &, const QString &) {
        opened = file;
        return true;
    });
    OpenMenu();
    Item(c.item)->trigger();
    // These exports write Temp plus their own extension in TEMP under the program folder.
    EXPECT_EQ(opened, genel->ProgramDizini() + QStringLiteral("TEMP/Temp") + QString::fromLatin1(c.extension));
    EXPECT_TRUE(TUtils::FileToStr(opened).contains(QStringLiteral("Defter")));
}

INSTANTIATE_TEST_SUITE_P(Table, MenuFileExport,
                         testing::Values(FileExportCase{"HTMLyeAktar1", ".html"}, FileExportCase{"XMLAktar1", ".xml"}));

// --- the settings file and the field list ---------------------------------------------------

TEST_F(PopupMenuTest, GlobalIniOpensWithTheMenuFromTheSettingsFolder)
{
    // The global settings file is read from the settings folder when the menu opens.
    const QString fileName = genel->IniDizini() + QStringLiteral("GlbGridSettings.ini");
    // The key sits in a section with an empty name, read back with an empty section string.
    TUtils::StrToFile(fileName, QStringLiteral("[]\r\nEXCELDEN_AKTARIM_TURU=1\r\n"));
    // Another test may have opened it already: the form keeps it for its life.
    if (!form->GlobalIniOpen()) {
        OpenMenu();
        ASSERT_TRUE(form->GlobalIniOpen());
        EXPECT_EQ(form->GlobalIni().readInteger(u"", u"EXCELDEN_AKTARIM_TURU", 0), 1);
    }
    EXPECT_FALSE(form->GlobalIni().fileName().isEmpty());
}

TEST_F(PopupMenuTest, FieldListLinesTakeCaptionsFromTheColumns)
{
    grid->Columns()[1]->Title().Caption = QStringLiteral("Kodu");
    // After this delete, ADI has no column, so its line gets an empty caption.
    grid->Columns().Delete(2); // ADI has no column: no caption
    const QStringList lines =
        TK_OyRxDBGridGenelF::AlanListesi(grid, table.get(), QStringLiteral("G"), QStringLiteral("Grup"),
                                         QStringLiteral("D"), QStringLiteral("Kartlar"));
    // Only the first line carries the group and data set display names. Each line ends with field,
    // caption and a bar. KOD takes the caption "Kodu", ID and TUTAR keep their default captions,
    // and ADI's is empty.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("G|Grup|D|Kartlar|ID|ID|"), QStringLiteral("G||D||KOD|Kodu|"),
                                  QStringLiteral("G||D||ADI||"), QStringLiteral("G||D||TUTAR|TUTAR|")}));
}

TEST_F(PopupMenuTest, FieldListIsAskedAndWrittenInTheProgramFolderInTheAnsiCodePage)
{
    grid->Columns()[2]->Title().Caption = QStringLiteral("Adı");
    // The four answers, in order, are the group name, group display, data set name and data set
    // display.
    InputBoxAnswers answers({QStringLiteral("G"), QStringLiteral("Grup"), QStringLiteral("D"), QStringLiteral("Kartlar")});
    OpenMenu();
    Item("AlanAl1")->trigger();
    EXPECT_EQ(answers.prompts,
              (QStringList{"Grup Adı", "Grup Adı Display", "DataSet Adı", "DataSet Adı Display"}));
    // The file is named after the data set display answer, "Kartlar", in the program folder.
    QFile file(genel->ProgramDizini() + QStringLiteral("Kartlar.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("G|Grup|D|Kartlar|ID|"));
    // Text is written in the ANSI code page, so "Adı" is matched in its converted bytes.
    EXPECT_TRUE(bytes.contains(platform::ToAnsi(QStringLiteral("G||D||ADI|Adı|\r\n"))));
    // The table has four fields, so four lines each end in CRLF.
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_TRUE(messages.isEmpty());
}

class FieldListName : public PopupMenuTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(FieldListName, ANameLeavingTheProgramFolderIsRefused)
{
    const QString name = QString::fromLatin1(GetParam());
    // The group display answer is empty; the last answer is the name being tried.
    InputBoxAnswers answers({QStringLiteral("G"), QString(), QStringLiteral("D"), name});
    OpenMenu();
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Item("AlanAl1")->trigger();
    // A refused name raises exactly one message.
    EXPECT_EQ(messages.size(), 1) << GetParam();
    // Nothing may appear anywhere in the temporary folder, including outside the program folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFileInfo::exists(genel->ProgramDizini() + name + QStringLiteral(".txt")));
    EXPECT_TRUE(QDir(genel->ProgramDizini()).entryList({QStringLiteral("*.txt")}, QDir::Files).isEmpty());
}

// The names cover parent steps, subfolders with either slash, a lone "..", empty and blank names,
// and an absolute path.
INSTANTIATE_TEST_SUITE_P(Table, FieldListName,
                         testing::Values("../Kartlar", "../../escaped", "sub/Kartlar", "sub\\Kartlar", "..", "",
                                         "   ", "/tmp/Kartlar"));

TEST(FieldListFileName, StaysInTheFolder)
{
    // A plain name is joined to the folder and ".txt" is added.
    EXPECT_EQ(TK_OyRxDBGridGenelF::AlanListesiDosyaAdi(QStringLiteral("/p/"), QStringLiteral("Kartlar")),
              QStringLiteral("/p/Kartlar.txt"));
    // A name with path parts gives an empty result, which callers treat as refused.
    EXPECT_TRUE(TK_OyRxDBGridGenelF::AlanListesiDosyaAdi(QStringLiteral("/p/"), QStringLiteral("a/../b")).isEmpty());
}

// --- dialogs from the menu --------------------------------------------------------------------

struct DialogCase
{
    const char *item;
    const char *dialogClass;
};

class MenuDialogs : public PopupMenuTest, public testing::WithParamInterface<DialogCase>
{
};

TEST_P(MenuDialogs, ItemOpensItsDialogOnTheMenusGrid)
{
    const DialogCase &c = GetParam();
    grid->SetOy_CustomTabOrder(true);
    QStringList shown;
    OpenMenu();
    // The queued check runs inside the dialog's modal loop, records its class and closes it so the
    // trigger returns.
    QTimer::singleShot(0, [&shown] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            QString name = QString::fromLatin1(modal->metaObject()->className());
            // The class name is kept only after its last colon, dropping any namespace.
            shown << name.mid(name.lastIndexOf(u':') + 1);
            modal->close();
        }
    });
    Item(c.item)->trigger();
    EXPECT_EQ(shown, QStringList{QString::fromLatin1(c.dialogClass)});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, MenuDialogs,
                         testing::Values(DialogCase{"TamEkran1", "TK_OyRXDBGridTamEkranF"},
                                         DialogCase{"TabCustomize1", "TOYDG_TabOrderF"},
                                         DialogCase{"SeciliCikti1", "TOy_SecCiktiF"},
                                         DialogCase{"Ozelletir1", "TCustomizeForm"}),
                         [](const testing::TestParamInfo<DialogCase> &info) { return std::string(info.param.item); });

TEST_F(PopupMenuTest, CustomiseHandsTheGridTheGeneralComponentOnce)
{
    // Answers the customisation dialog by cancelling it.
    int dialogs = 0;
    // Each call closes the active modal dialog, if there is one, and counts it.
    auto closeDialog = [&dialogs] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++dialogs;
            modal->close();
        }
    };
    // The grid starts with no general component, so the command must hand it over.
    ASSERT_EQ(grid->OyGenel1(), nullptr);
    OpenMenu();
    QTimer::singleShot(0, closeDialog);
    Item("Ozelletir1")->trigger();
    EXPECT_EQ(grid->OyGenel1(), genel.get());
    EXPECT_EQ(dialogs, 1);

    // Handed once: the designed layout is not written again from the current columns.
    const QString designed = GridFolder() + QStringLiteral("QWidget_Grid1_o.agr");
    ASSERT_TRUE(QFileInfo::exists(designed));
    const QString before = TUtils::FileToStr(designed);
    // A column width change must not reach the designed file on the second customise.
    grid->Columns()[0]->SetWidth(grid->Columns()[0]->Width() + 13);
    OpenMenu();
    QTimer::singleShot(0, closeDialog);
    Item("Ozelletir1")->trigger();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(TUtils::FileToStr(designed), before);
}

} // namespace
