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
    auto grid = std::make_unique<TOYRXDBGrid>();
    for (int i = 1; i <= count; ++i) {
        TColumn *c = grid->Columns().Add();
        c->SetFieldName(QStringLiteral("F%1").arg(i));
        c->Title().Caption = QStringLiteral("C%1").arg(i);
    }
    grid->setGeometry(QRect(at, QSize(400, 150)));
    grid->show();
    return grid;
}

QStringList ListTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList ColumnTitles(TOYRXDBGrid &grid)
{
    QStringList titles;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        titles << grid.Columns()[i]->Title().Caption;
    return titles;
}

class GenelFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        // Layout and settings files go below the program folder.
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("app/program")));
        form = K_OyRxDBGridGenelF();
        ASSERT_TRUE(form);
    }
    void TearDown() override
    {
        if (form && form->OyPopup1()->PopupControl())
            form->OyPopup1()->FormPopupClose();
    }
    QTemporaryDir dir;
    QPointer<TK_OyRxDBGridGenelF> form;
};

TEST_F(GenelFormTest, OneFormServesEveryGridAndOutlivesThem)
{
    auto first = GridWithColumns(3);
    form->ColVisibleFormAc(first.get(), 0, first->horizontalHeader()->height());
    EXPECT_EQ(form->GccOyRxDbGrid, first.get());
    first.reset();
    ASSERT_TRUE(form) << "the pop-up form must not go with a grid";
    EXPECT_EQ(K_OyRxDBGridGenelF(), form.data());
    EXPECT_TRUE(form->GccOyRxDbGrid.isNull());
    // A check mark changed for a grid that is gone reaches nothing.
    form->CheckListBoxCol()->item(0)->setCheckState(Qt::Unchecked);
    form->OyPopup1()->FormPopupClose();
    EXPECT_EQ(form->PanelColVisbleState()->parentWidget(), form.data());

    auto second = GridWithColumns(2);
    second->Columns()[1]->Title().Caption.clear();
    EXPECT_EQ(K_OyRxDBGridGenelF(), form.data());
    form->ColVisibleFormAc(second.get(), 0, second->horizontalHeader()->height());
    // A column without a caption is listed by its field.
    EXPECT_EQ(ListTexts(form->CheckListBoxCol()), (QStringList{QStringLiteral("C1"), QStringLiteral("F2")}));
}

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
    const TColVisiblePlacement p = TK_OyRxDBGridGenelF::ColVisiblePlacement(c.columns, c.gridTop, c.titleHeight, c.screen);
    EXPECT_EQ(p.ListColumns, c.expected.ListColumns);
    EXPECT_EQ(p.Height, c.expected.Height);
    EXPECT_EQ(p.Top, c.expected.Top);
    EXPECT_EQ(p.Below, c.expected.Below);
}

const QRect kScreen(0, 0, 800, 600);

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
    auto grid = GridWithColumns(30, {10, screenRect.bottom() + 1 - 410});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    grid->Columns()[3]->SetVisible(false);
    const int title = grid->horizontalHeader()->height();
    const QPoint origin = grid->mapToGlobal(QPoint(0, 0));
    const TColVisiblePlacement expected =
        TK_OyRxDBGridGenelF::ColVisiblePlacement(30, origin.y(), title, grid->screen()->geometry());

    if (screenRect.height() < 834)
        EXPECT_EQ(expected.ListColumns, 2);
    form->ColVisibleFormAc(grid.get(), 0, title);
    QWidget *panel = form->PanelColVisbleState();
    QListWidget *list = form->CheckListBoxCol();
    ASSERT_TRUE(form->OyPopup1()->PopupForm());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->OyPopup1()->PopupForm()));
    EXPECT_EQ(panel->height(), expected.Height);
    EXPECT_EQ(list->count(), 30);
    EXPECT_EQ(list->item(3)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(4)->checkState(), Qt::Checked);
    const int perColumn = (30 + expected.ListColumns - 1) / expected.ListColumns;
    EXPECT_EQ(panel->width(), list->item(0)->sizeHint().width() * expected.ListColumns);
    // Each list column holds perColumn items; the next item opens the next list column.
    const QRect firstItem = list->visualItemRect(list->item(0));
    const QRect lastOfColumn = list->visualItemRect(list->item(perColumn - 1));
    EXPECT_EQ(lastOfColumn.left(), firstItem.left());
    EXPECT_EQ(lastOfColumn.bottom() + 1, firstItem.top() + perColumn * TK_OyRxDBGridGenelF::ColItemHeight);
    if (expected.ListColumns > 1) {
        const QRect nextColumn = list->visualItemRect(list->item(perColumn));
        EXPECT_GT(nextColumn.left(), firstItem.left());
        EXPECT_EQ(nextColumn.top(), firstItem.top());
    }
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
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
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
    TOyGenelCmp genel;
    QMainWindow host;
    auto *grid = new TOYRXDBGrid(&host);
    grid->setObjectName(QStringLiteral("GridStok"));
    host.setCentralWidget(grid);
    for (const char *name : {"KOD", "ADI", "TUTAR"})
        grid->Columns().Add()->SetFieldName(QString::fromLatin1(name));
    grid->SetOyGenel1(&genel);
    QObject *sender = nullptr;
    // KOD must stay.
    grid->SetOnCustomize([&](QObject *s) {
        sender = s;
        grid->Columns()[0]->SetVisible(true);
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    grid->SetColVisibleBtnState(true);
    form->ColVisibleFormAc(grid, 0, grid->horizontalHeader()->height());
    QListWidget *list = form->CheckListBoxCol();
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(sender, form.data());
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(grid->Columns()[0]->Visible());
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(grid->Columns()[1]->Visible());

    // The user's layout is written in the ".agr" form of its name.
    const QString layout = grid->GetIniFileNameUser().chopped(4) + QStringLiteral(".agr");
    QFile::remove(layout);
    form->OyPopup1()->PopupForm()->close();
    EXPECT_FALSE(grid->ColVisibleBtnState());
    ASSERT_TRUE(QFileInfo::exists(layout)) << layout.toStdString();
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
    grid->SetOy_PopupMenuType(gptExcel);
    form->ColVisibleFormAc(grid.get(), 0, 20);
    EXPECT_FALSE(form->OyPopup1()->PopupControl());
    EXPECT_NE(form->GccOyRxDbGrid, grid.get());
}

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
    form->MoveColumnItem(c.from, c.to);
    EXPECT_EQ(ListTexts(form->CheckListBoxCol()), c.order);
    EXPECT_EQ(ColumnTitles(*grid), c.order);
}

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
    const QPoint start = first.center() + QPoint(first.width() / 4, 0);
    const QPoint pastEnd(last.center().x(), last.bottom() + 5);
    ASSERT_FALSE(list->indexAt(pastEnd).isValid());
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    EXPECT_EQ(form->MovingIndex, 0);
    QTest::mouseMove(viewport, start + QPoint(0, 10));
    QTest::mouseMove(viewport, pastEnd);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pastEnd);
    const QStringList order{"C2", "C3", "C4", "C5", "C1"};
    EXPECT_EQ(ListTexts(list), order);
    EXPECT_EQ(ColumnTitles(*grid), order);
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
    form->SummaryTypeListAc(grid.get(), &box, 2, [&](int kind) {
        chosen.push_back(kind);
        popupOpenAtChoice = form->OyPopup1()->PopupControl() != nullptr;
    });
    EXPECT_EQ(form->GccOyRxDbGrid, grid.get());
    EXPECT_EQ(form->OyFooterCalcEdit, &box);
    QListWidget *list = form->SummaryTypeList();
    EXPECT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Toplamı"));
    EXPECT_EQ(list->currentRow(), 2);
    ASSERT_TRUE(form->OyPopup1()->PopupForm());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->OyPopup1()->PopupForm()));
    EXPECT_GE(form->PanelSummaryType()->mapToGlobal(QPoint(0, 0)).y(), box.mapToGlobal(QPoint(0, box.height())).y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(4)).center());
    EXPECT_EQ(chosen, std::vector<int>{4});
    EXPECT_FALSE(popupOpenAtChoice) << "the list closes before the footer recalculates";
    EXPECT_EQ(form->PanelSummaryType()->parentWidget(), form.data());
}

TEST_F(GenelFormTest, FooterGlyphsAreSixDistinctImages)
{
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
    QWidget *panel = c.panel(form.data());
    QPushButton *ok = (form.data()->*c.ok)();
    bool clicked = false;
    QTimer::singleShot(0, ok, [&] {
        clicked = true;
        ok->click();
    });
    const int result = genel.PanelFormGoster(panel, QStringLiteral("Not"), true, false, false);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(panel->parentWidget(), form.data());
}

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
    QTimer::singleShot(0, form->sDBDateEdit1(), [&] {
        QWidget *date = form->sDBDateEdit1();
        date->setFocus();
        QTest::keyClicks(date, QStringLiteral("'"));
        dateText = form->sDBDateEdit1()->text();
        QTest::keyClick(date, Qt::Key_Return);
        const QDeadlineTimer deadline(5000);
        while (date->window()->focusWidget() == date && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        movedToTime = date->window()->focusWidget() == form->OyDBTimeEdit1();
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
        QTest::keyClick(form->MemoBLOB(), Qt::Key_Escape);
    });
    EXPECT_EQ(genel.PanelFormGoster(form->PanelBLOB(), QStringLiteral("Not"), true, false, false), QDialog::Rejected);
    EXPECT_EQ(form->MemoBLOB()->toPlainText(), QStringLiteral("not"));
    form->MemoBLOB()->clear();
}

} // namespace
