/*
 * Drives the column customization dialog against a grid over a two-card table with the four fields
 * ID, KOD, ADI and TUTAR. The tests check that the dialog lists the grid's columns with their
 * visibility, fixed-column count and row height. Ticks, moves and drops change only the dialog's
 * own list and its hidden working grid, and OK copies them to the grid. An empty selection or
 * Cancel leaves the grid as it was. The fixture points the program folder at a temporary
 * directory, so a layout that Customize saves lands there, and TearDown restores the previous
 * path. AnswerMessageBox polls for a modal box because a modal box blocks the click that opened
 * it.
 */
#include "DBGCustomize.h"

#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct CustomizeDialog : ::testing::Test
{
    QApplication &app = testsupport::Application();
    QTemporaryDir dir;
    // Read when the fixture is built, before SetUp moves the program path, so TearDown can put the
    // old path back.
    QString previousExe = TUtils::Folder()->ExeFileName();
    // Each entry gives ID, KOD, ADI and TUTAR, so the grid shows four columns in that order.
    std::unique_ptr<TOyMemoryData> table = gridtest::MakeCards({{1, "K1", "ELMA", 1}, {2, "K2", "ARMUT", 2}});
    TDataSource source;
    std::unique_ptr<TOYRXDBGrid> grid = std::make_unique<TOYRXDBGrid>();
    // Made in SetUp after the program path moves, not at construction like the other members.
    std::unique_ptr<TOyGenelCmp> genel;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Files the grid derives from the program path, such as the user layout in the last test,
        // end up inside the temporary directory.
        TUtils::Folder()->SetExePath(dir.path() + QStringLiteral("/app/prog"));
        genel = std::make_unique<TOyGenelCmp>();
        grid->setObjectName(QStringLiteral("GridCards"));
        ASSERT_TRUE(gridtest::ShowGrid(*grid, source, table.get()));
        // Attached after ShowGrid, so the grid already has its columns when it gets the component.
        grid->SetOyGenel1(genel.get());
    }
    void TearDown() override
    {
        // The grid is destroyed first, while the program path still points into the temporary
        // directory, and only then is the path restored.
        grid.reset();
        TUtils::Folder()->SetExePath(previousExe);
    }

    QStringList GridFields() const
    {
        QStringList names;
        for (int i = 0; i < grid->Columns().Count(); ++i)
            names << grid->Columns()[i]->FieldName();
        return names;
    }
    // Pairs the i-th list item with FieldNameList()[i], so it relies on both lists staying in the
    // same order through moves and drops.
    static QStringList Checked(const TCustomizeForm &form)
    {
        QStringList names;
        for (int i = 0; i < form.CheckListBox1()->count(); ++i)
            if (form.CheckListBox1()->item(i)->checkState() == Qt::Checked)
                names << form.FieldNameList()[i];
        return names;
    }
    // Field order of the dialog's hidden working grid, which the tests compare against
    // FieldNameList after each move.
    static QStringList WorkFields(const TCustomizeForm &form)
    {
        QStringList names;
        for (int i = 0; i < form.RxDBGrid1()->Columns().Count(); ++i)
            names << form.RxDBGrid1()->Columns()[i]->FieldName();
        return names;
    }
};

// Answers the next modal message box with OK, keeping its text; stops at the deadline.
void AnswerMessageBox(QString *text)
{
    // The timer has no parent; it deletes itself with deleteLater once it has answered a box or
    // once the five seconds are over.
    auto *poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // The timer is the connection's context object, so the lambda stops with the timer's deletion;
    // the shared QElapsedTimer lives as long as the lambda.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text, started] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        } else if (started->elapsed() < 5000) {
            return;
        }
        poll->deleteLater();
    });
    // Ticks every 10 ms; the ticks arrive inside the nested event loop of the modal box.
    poll->start(10);
}

TEST_F(CustomizeDialog, ListsTheColumnsWithTheGridsSettings)
{
    // TUTAR is hidden, so its item comes out unticked; with selected index 2 the list starts on
    // ADI.
    grid->Columns().ColumnByFieldName(QStringLiteral("TUTAR"))->SetVisible(false);
    grid->SetSelectedIndex(2);
    TCustomizeForm form(grid.get(), genel.get());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tablo Özelleştirme"));
    ASSERT_EQ(form.CheckListBox1()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        const TColumn *c = grid->Columns()[i];
        // Each item reads "caption-fieldname", built from the grid's column at the same position.
        EXPECT_EQ(form.CheckListBox1()->item(i)->text(), c->Title().Caption + "-" + c->FieldName());
    }
    EXPECT_EQ(form.FieldNameList(), QStringList({"ID", "KOD", "ADI", "TUTAR"}));
    EXPECT_EQ(Checked(form), QStringList({"ID", "KOD", "ADI"}));
    EXPECT_EQ(form.CheckListBox1()->currentRow(), 2) << "the grid's selected field";
    // The count panel shows the number of columns, hidden ones included: 4.
    EXPECT_EQ(form.CountPanel()->text(), QStringLiteral("4"));
    EXPECT_EQ(form.RxCalcEdit1()->value(), grid->FixedCols());
    EXPECT_EQ(form.CalcEditSYukseklik()->value(), grid->RowsHeight());
    EXPECT_TRUE(form.BitBtn3()->isEnabled());
    EXPECT_FALSE(form.RxDBGrid1()->isVisible()) << "the working grid stays hidden";
}

// At 100, 125 and 150 % text size every caption and field name of the list shows whole.
TEST_F(CustomizeDialog, ListItemsFitAtEveryScale)
{
    grid->Columns().ColumnByFieldName(QStringLiteral("ID"))->Title().Caption = QStringLiteral("Fatura No");
    grid->Columns().ColumnByFieldName(QStringLiteral("ADI"))->Title().Caption = QStringLiteral("Müşteri Ödeme Şekli");
    for (const double scale : gridtest::kTextScales) {
        const gridtest::ScaledFont font(scale);
        TCustomizeForm form(grid.get(), genel.get());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(gridtest::CutListItems(*form.CheckListBox1()), QStringList()) << "at " << scale;
    }
}

TEST_F(CustomizeDialog, UntickReorderAndFixedColumnsReachTheGridOnOk)
{
    TCustomizeForm form(grid.get(), genel.get());
    form.show();
    // Trace of the moves: ID,KOD,ADI,TUTAR; Down on ADI gives ID,KOD,TUTAR,ADI with row 3 current;
    // Down at the end and Up at the top change nothing; Up on TUTAR at row 2 gives
    // ID,TUTAR,KOD,ADI.
    form.CheckListBox1()->item(1)->setCheckState(Qt::Unchecked); // KOD
    form.CheckListBox1()->setCurrentRow(2);                        // ADI
    QTest::mouseClick(form.BitBtn4(), Qt::LeftButton);            // down
    EXPECT_EQ(form.FieldNameList(), QStringList({"ID", "KOD", "TUTAR", "ADI"}));
    EXPECT_EQ(form.CheckListBox1()->currentRow(), 3) << "the moved item stays selected";
    QTest::mouseClick(form.BitBtn4(), Qt::LeftButton); // already last: stays
    form.CheckListBox1()->setCurrentRow(0);
    QTest::mouseClick(form.BitBtn3(), Qt::LeftButton); // already first: stays
    form.CheckListBox1()->setCurrentRow(2);            // TUTAR
    QTest::mouseClick(form.BitBtn3(), Qt::LeftButton);
    EXPECT_EQ(form.FieldNameList(), QStringList({"ID", "TUTAR", "KOD", "ADI"}));
    EXPECT_EQ(WorkFields(form), form.FieldNameList()) << "the working columns move with the list";
    // Moves and ticks stay inside the dialog; only OK hands them over to the grid.
    EXPECT_EQ(GridFields(), QStringList({"ID", "KOD", "ADI", "TUTAR"})) << "the grid waits for OK";
    form.RxCalcEdit1()->setValue(1);
    form.CalcEditSYukseklik()->setValue(31);
    QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(GridFields(), QStringList({"ID", "TUTAR", "KOD", "ADI"}));
    EXPECT_FALSE(grid->Columns().ColumnByFieldName(QStringLiteral("KOD"))->Visible());
    EXPECT_TRUE(grid->Columns().ColumnByFieldName(QStringLiteral("ADI"))->Visible());
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->RowsHeight(), 31);
    // Setting a row height through the dialog leaves automatic row sizing off.
    EXPECT_FALSE(grid->AutoSizeRows());
}

TEST_F(CustomizeDialog, NothingTickedKeepsTheDialogOpenAndTheGridUnchanged)
{
    TCustomizeForm form(grid.get(), genel.get());
    form.show();
    // A click at x 6, halfway down the box, lands on the check indicator; this first click clears
    // every tick, and the same click at 319 ticks all four again.
    QTest::mouseClick(form.CheckBox1(), Qt::LeftButton, {}, QPoint(6, form.CheckBox1()->height() / 2));
    EXPECT_EQ(form.CheckBox1()->text(), QStringLiteral("Hepsini İşaretle"));
    EXPECT_TRUE(Checked(form).isEmpty());
    QString message;
    // Armed before the click, because the box the click opens is modal and mouseClick returns only
    // after it has closed.
    AnswerMessageBox(&message);
    QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);
    EXPECT_EQ(message, QStringLiteral("En az bir tane alan seçmelisiniz"));
    EXPECT_TRUE(form.isVisible());
    // A rejected OK leaves the dialog open without setting an Accepted result.
    EXPECT_NE(form.result(), QDialog::Accepted);
    for (int i = 0; i < grid->Columns().Count(); ++i)
        EXPECT_TRUE(grid->Columns()[i]->Visible()) << i;
    QTest::mouseClick(form.CheckBox1(), Qt::LeftButton, {}, QPoint(6, form.CheckBox1()->height() / 2));
    EXPECT_EQ(form.CheckBox1()->text(), QStringLiteral("Hepsini Kaldır"));
    EXPECT_EQ(Checked(form).size(), 4);
}

TEST_F(CustomizeDialog, DroppedItemMovesWithItsFieldAndColumn)
{
    TCustomizeForm form(grid.get(), genel.get());
    struct Case
    {
        int from, to;
        QStringList order;
    } cases[] = {
        {3, 0, {"TUTAR", "ID", "KOD", "ADI"}},
        {0, 2, {"ID", "KOD", "TUTAR", "ADI"}},
        {1, 4, {"ID", "KOD", "TUTAR", "ADI"}},  // outside the items: nothing
        {-1, 0, {"ID", "KOD", "TUTAR", "ADI"}}, // nothing picked
    };
    // The cases run in order on one form, each starting from the previous result: from
    // TUTAR,ID,KOD,ADI the drop 0 to 2 moves TUTAR behind KOD. A target of 4 lies past the last
    // item and a source of -1 names no item, so both leave the order unchanged.
    for (const Case &c : cases) {
        // The signal is emitted directly, with no mouse drag and without showing the form; the
        // list and the working columns both follow it.
        emit form.CheckListBox1()->ItemDropped(c.from, c.to);
        EXPECT_EQ(form.FieldNameList(), c.order) << c.from << "->" << c.to;
        EXPECT_EQ(WorkFields(form), c.order);
    }
}

TEST_F(CustomizeDialog, CancelLeavesTheGrid)
{
    TCustomizeForm form(grid.get(), genel.get());
    form.show();
    form.CheckListBox1()->item(0)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(grid->Columns()[0]->Visible());
}

TEST_F(CustomizeDialog, CustomizeOnTheGridRaisesOnCustomizeAndSavesTheLayout)
{
    int raised = 0;
    grid->SetOnCustomize([&](QObject *sender) {
        EXPECT_EQ(sender, grid.get());
        ++raised;
    });
    bool seen = false;
    // Runs from inside the modal loop of Customize; if the active modal widget is not the dialog,
    // seen stays false and the ASSERT stops the test.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TCustomizeForm *>(QApplication::activeModalWidget());
        seen = form != nullptr;
        if (!form)
            return;
        // Unticks TUTAR, the fourth column, before OK.
        form->CheckListBox1()->item(3)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(form->BitBtn1(), Qt::LeftButton);
    });
    grid->Customize();
    ASSERT_TRUE(seen);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(grid->Columns()[3]->Visible());
    // The layout is expected next to the user ini file, with the same base name and the extension
    // .agr.
    const QString file = grid->GetIniFileNameUser();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(file).path() + "/" + QFileInfo(file).completeBaseName() + ".agr"));
}

} // namespace
