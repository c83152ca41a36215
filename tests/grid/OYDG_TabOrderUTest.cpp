/*
 * Tests the grid's tab-order dialog. The fixture puts a grid with custom tab order on a form, over
 * a one-record card table with the columns ID, KOD, ADI and TUTAR in that order, and points the
 * program path into a temporary folder. TearDown puts the previous path back. The first test
 * drives the dialog's two lists and its move buttons directly. The second opens the modal dialog
 * through the grid, with a zero-delay timer that operates it. Every button press goes through
 * Click, whose fake clock keeps the buttons' half-second click guard from swallowing a press.
 */
#include "OYDG_TabOrderU.h"

#include "FileTestSupport.h"
#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "OYAlphaControl.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct TabOrderDialog : ::testing::Test
{
    QApplication &app = testsupport::Application();
    QTemporaryDir dir;
    // Read when the fixture is built, before SetUp changes the path, so TearDown can restore it.
    QString previousExe = TUtils::Folder()->ExeFileName();
    std::unique_ptr<TOyMemoryData> table = gridtest::MakeCards({{1, "K1", "A", 1}});
    TDataSource source;
    QWidget form;
    // Parented to form, so the form deletes it and no owning pointer is needed.
    TOYRXDBGrid *grid = new TOYRXDBGrid(&form);
    std::unique_ptr<TOyGenelCmp> genel;
    // Shared by every Click of a test, so the fake clock keeps rising from one click to the next.
    quint32 ticks = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TUtils::Folder()->SetExePath(dir.path() + QStringLiteral("/app/prog"));
        genel = std::make_unique<TOyGenelCmp>();
        grid->setObjectName(QStringLiteral("GridCards"));
        source.SetDataSet(table.get());
        grid->SetDataSource(&source);
        grid->SetOy_CustomTabOrder(true);
        grid->SetOyGenel1(genel.get());
    }
    void TearDown() override { TUtils::Folder()->SetExePath(previousExe); }

    // Buttons take one click per half second; the test's clock moves a second a click.
    void Click(TsBitBtnOY *button)
    {
        // Each call returns 1000 more than the last (1000, 2000, …), so two clicks always look a
        // second apart, beyond the half-second gap.
        button->SetTickSource([this] { return ticks += 1000; });
        button->Click();
    }
    static QStringList Items(const QListWidget *list)
    {
        QStringList texts;
        // Collects the texts in row order, so the order of moves can be compared.
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
};

TEST_F(TabOrderDialog, ListsButtonsAndMoves)
{
    // A hidden column stays out of the source list.
    grid->Columns().ColumnByFieldName(QStringLiteral("TUTAR"))->SetVisible(false);
    TOYDG_TabOrderF dialog;
    dialog.SetDBGrid(grid);
    // ADI is already in the target list, so the source list shows only ID and KOD.
    dialog.ListHedef()->addItem(QStringLiteral("ADI"));
    dialog.show();
    EXPECT_EQ(Items(dialog.ListKaynak()), QStringList({"ID", "KOD"})) << "visible columns not yet ordered";
    EXPECT_FALSE(dialog.CheckCUST()->isChecked());
    EXPECT_FALSE(dialog.ListKaynak()->isEnabled()) << "the lists follow the box";
    EXPECT_FALSE(dialog.IncAllBtn()->isEnabled());

    dialog.CheckCUST()->click();
    EXPECT_TRUE(dialog.ListKaynak()->isEnabled());
    EXPECT_TRUE(dialog.IncAllBtn()->isEnabled());
    EXPECT_FALSE(dialog.IncBtn()->isEnabled()) << "nothing selected";
    // Row 1 is KOD.
    dialog.ListKaynak()->item(1)->setSelected(true);
    EXPECT_TRUE(dialog.IncBtn()->isEnabled());
    Click(dialog.IncBtn());
    EXPECT_EQ(Items(dialog.ListHedef()), QStringList({"ADI", "KOD"}));
    // KOD left row 1 and only ID remains, so the current row falls back to the last one, 0.
    EXPECT_EQ(dialog.ListKaynak()->currentRow(), 0) << "the item at the moved place, or the last";

    dialog.ListHedef()->setCurrentRow(1);
    EXPECT_TRUE(dialog.BtnMoveUp()->isEnabled());
    EXPECT_FALSE(dialog.BtnMoveDown()->isEnabled());
    // KOD, at row 1, swaps with ADI above it.
    Click(dialog.BtnMoveUp());
    EXPECT_EQ(Items(dialog.ListHedef()), QStringList({"KOD", "ADI"}));

    Click(dialog.IncAllBtn());
    EXPECT_EQ(Items(dialog.ListHedef()), QStringList({"KOD", "ADI", "ID"}));
    EXPECT_EQ(dialog.ListKaynak()->count(), 0);
    EXPECT_FALSE(dialog.IncAllBtn()->isEnabled());
    Click(dialog.ExclAllBtn());
    // Excluding all returns every name in target order, including ADI, which was never in the
    // source list.
    EXPECT_EQ(Items(dialog.ListKaynak()), QStringList({"KOD", "ADI", "ID"}));
}

TEST_F(TabOrderDialog, OkStoresTheOrderAndAReadOnlyGridOpensNothing)
{
    bool ran = false;
    // Fires once the dialog's own event loop runs; if no modal dialog is active yet, it does
    // nothing and ran stays false.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TOYDG_TabOrderF *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ran = true;
        dialog->CheckCUST()->click();
        dialog->ListKaynak()->item(2)->setSelected(true); // ADI
        Click(dialog->IncBtn());
        // Removing ADI at row 2 moved TUTAR into that row with the selection; without clearing it,
        // TUTAR would be included too.
        dialog->ListKaynak()->clearSelection(); // the move left TUTAR selected
        dialog->ListKaynak()->item(0)->setSelected(true); // ID
        Click(dialog->IncBtn());
        Click(dialog->BtnOK());
    });
    grid->ExecuteTabOrderDialog();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(grid->GetIsCustomTabOrder());
    EXPECT_EQ(grid->Oy_CustTabOrderList(), QStringList({"ADI", "ID"}));
    // The file is UTF-8 with a byte-order mark, then a "1" line and one field name per line, with
    // CRLF line ends.
    EXPECT_EQ(testsupport::ReadFileBytes(grid->GetTabOrderFileName()), QByteArray("\xEF\xBB\xBF" "1\r\nADI\r\nID\r\n"));

    // A read-only grid must not open the dialog; the timer closes any modal widget, so a wrong
    // open cannot hang the test.
    grid->SetReadOnly(true);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    grid->ExecuteTabOrderDialog();
    // Lets the queued timer run, since no dialog loop ran to deliver it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

} // namespace
