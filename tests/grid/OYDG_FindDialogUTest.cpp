/*
 * Tests of the grid's find dialog. The fixture fills a four-record cards table, shows it in a grid
 * through ShowGridWithGenel with a message list, and opens the dialog with ExecuteFindDialog,
 * keeping the single shared instance. Each test types text, clicks search buttons and checks where
 * the grid ends up as a record number and selected column. It also checks what LastFoundIndex
 * reports and whether one "not found" message was added. TearDown hides the shared dialog, deletes
 * the grid and sets the exe path back to the value saved at construction.
 */
#include "OYDG_FindDialogU.h"

#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Column indexes of the cards table: ID, KOD, ADI, TUTAR.
constexpr int kKod = 1, kAdi = 2, kTutar = 3;

struct FindDialog : ::testing::Test
{
    QApplication &app = testsupport::Application();
    QTemporaryDir dir;
    // Read before SetUp runs, so TearDown can restore it after each test.
    QString previousExe = TUtils::Folder()->ExeFileName();
    // The cells that contain "elma" are ADI of records 1 and 4 and KOD of record 3. The number
    // 1234 exists only in the numeric TUTAR column.
    std::unique_ptr<TOyMemoryData> table = gridtest::MakeCards({
        {1, "K1", "ELMA", 1},
        {2, "K2", "armut", 1234},
        {3, "ELMA2", "kiraz üzüm", 3},
        {4, "K4", "Elma suyu", 4},
    });
    TDataSource source;
    // A QPointer goes null when a test deletes the grid, so the delete in TearDown then deletes
    // null, which does nothing.
    QPointer<TOYRXDBGrid> grid = new TOYRXDBGrid;
    std::unique_ptr<TOyGenelCmp> genel;
    QStringList messages;
    // Not owned: it points at the one dialog that every grid shares.
    TOYDG_FindDialogF *dialog = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(gridtest::ShowGridWithGenel(dir, *grid, source, table.get(), genel, messages));
        grid->ExecuteFindDialog();
        dialog = TOYDG_FindDialogF::Instance();
        ASSERT_TRUE(dialog->isVisible());
    }
    void TearDown() override
    {
        // Hiding only an existing instance keeps the dialog from staying visible into the next
        // test.
        if (TOYDG_FindDialogF::Created())
            TOYDG_FindDialogF::Instance()->hide();
        delete grid.data();
        TUtils::Folder()->SetExePath(previousExe);
    }

    // The edit is cleared first, so each call replaces the text. As the FindFirst check shows, a
    // changed text makes the next search start over.
    void Type(const QString &text)
    {
        dialog->EditFIND()->clear();
        // QTest types ASCII keys only; other letters arrive as an edit of the text.
        bool ascii = true;
        // A single non-ASCII character sends the whole text through setText.
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(dialog->EditFIND(), text);
        else
            dialog->EditFIND()->setText(text);
    }
    void Click(QToolButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Where the grid stands: record number and selected column.
    std::pair<int, int> At() const { return {table->RecNo(), grid->SelectedIndex()}; }
};

// One button click and where it should leave the grid.
struct Step
{
    bool forward;
    int recNo, col; // where the search leaves the grid
    bool found;
};

void RunSteps(FindDialog &f, const std::vector<Step> &steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        const int messagesBefore = int(f.messages.size());
        f.Click(s.forward ? f.dialog->BtnFindNext() : f.dialog->BtnFindPrior());
        EXPECT_EQ(f.At(), std::make_pair(s.recNo, s.col)) << "step " << i;
        // LastFoundIndex holds the matched column, or -1 after a miss.
        EXPECT_EQ(f.dialog->LastFoundIndex(), s.found ? s.col : -1) << "step " << i;
        // A miss adds exactly one message and a hit adds none.
        EXPECT_EQ(int(f.messages.size()) - messagesBefore, s.found ? 0 : 1) << "step " << i;
        // After every click the search has ended and the close button's caption is "Kapat" again.
        EXPECT_FALSE(f.dialog->Finding());
        EXPECT_EQ(f.dialog->Kapat()->text(), QStringLiteral("Kapat"));
    }
}

TEST_F(FindDialog, ShowsEmptyWithSearchesDisabledUntilTextTyped)
{
    EXPECT_EQ(dialog->DBGrid(), grid.data());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Metin Ara"));
    EXPECT_TRUE(dialog->EditFIND()->text().isEmpty());
    EXPECT_FALSE(dialog->FindNext()->isEnabled());
    EXPECT_FALSE(dialog->FindPrior()->isEnabled());
    Type(QStringLiteral("   "));
    EXPECT_FALSE(dialog->FindNext()->isEnabled()) << "blanks only";
    Type(QStringLiteral("elma"));
    EXPECT_TRUE(dialog->FindNext()->isEnabled());
    EXPECT_TRUE(dialog->FindPrior()->isEnabled());
    EXPECT_TRUE(dialog->FindFirst());
    EXPECT_EQ(dialog->FindNext()->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(dialog->FindPrior()->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(dialog->Kapat()->shortcut(), QKeySequence(Qt::Key_Escape));
}

TEST_F(FindDialog, ForwardFindsEachStringCellInOrderThenStaysOnTheLast)
{
    // Trace: the scan from record 1, column TUTAR, finds no text column. Record 2 has nothing, and
    // record 3's KOD ELMA2 is the first match. Then comes record 4's ADI, and after that a miss
    // that leaves the grid on (4, ADI).
    table->SetRecNo(3);
    grid->SetSelectedIndex(kTutar);
    Type(QStringLiteral("elma"));
    // The first search starts at the first record, from the selected column on: the
    // first record's "ELMA" stands left of it.
    RunSteps(*this, {{true, 3, kKod, true}, {true, 4, kAdi, true}, {true, 4, kAdi, false}});
    // With column 0 the first search reaches record 1's ADI "ELMA".
    grid->SetSelectedIndex(0);
    Type(QStringLiteral("elma"));
    RunSteps(*this, {{true, 1, kAdi, true}, {true, 3, kKod, true}});
    EXPECT_EQ(messages.value(0), QStringLiteral("Aranan kelime bulunamadı."));
}

TEST_F(FindDialog, BackwardFromTheLastRecordThenStaysOnTheFirstMatch)
{
    // Going backward from TUTAR of record 4 reaches ADI "Elma suyu". Then comes KOD "ELMA2" of
    // record 3, then record 1's ADI. After the last match a miss leaves the grid on (1, ADI).
    table->Last();
    grid->SetSelectedIndex(kTutar);
    Type(QStringLiteral("ELMA"));
    RunSteps(*this, {{false, 4, kAdi, true}, {false, 3, kKod, true}, {false, 1, kAdi, true},
                     {false, 1, kAdi, false}});
}

TEST_F(FindDialog, TurkishLettersMatchInAnyCase)
{
    Type(QStringLiteral("ÜZÜM"));
    RunSteps(*this, {{true, 3, kAdi, true}});
}

TEST_F(FindDialog, NotFoundForwardGoesBackToTheStartingRecord)
{
    Type(QStringLiteral("armut"));
    RunSteps(*this, {{true, 2, kAdi, true}});
    // KOD of record 3 is after the only "armut" cell in record 2.
    table->SetRecNo(3);
    grid->SetSelectedIndex(kKod);
    // Found only in an earlier record: the further forward search finds nothing.
    RunSteps(*this, {{true, 3, kKod, false}});
    // A changed text starts at the first record again.
    Type(QStringLiteral("ARMUT"));
    EXPECT_TRUE(dialog->FindFirst());
    RunSteps(*this, {{true, 2, kAdi, true}});
}

TEST_F(FindDialog, NumericColumnsAreNotSearched)
{
    Type(QStringLiteral("1234"));
    // Only TUTAR holds 1234, and it is numeric, so the search misses and stays on (4, KOD).
    table->SetRecNo(4);
    grid->SetSelectedIndex(kKod);
    RunSteps(*this, {{true, 4, kKod, false}});
}

TEST_F(FindDialog, AfterScrollHandlerIsKeptAwayDuringTheSearchAndRunOnceAfterAMatch)
{
    int scrolls = 0;
    table->SetAfterScroll([&](TDataSet *) { ++scrolls; });
    Type(QStringLiteral("elma suyu"));
    RunSteps(*this, {{true, 4, kAdi, true}});
    // One call for a four-record walk means the handler was detached while the search moved and
    // run once on the match.
    EXPECT_EQ(scrolls, 1);
    // Controls are enabled again after the search.
    EXPECT_FALSE(table->ControlsDisabled());
    table->First();
    EXPECT_EQ(scrolls, 2) << "the handler is back on the dataset";
}

TEST_F(FindDialog, EnterInTheEditSearchesForward)
{
    Type(QStringLiteral("kiraz"));
    QTest::keyClick(dialog->EditFIND(), Qt::Key_Return);
    EXPECT_EQ(At(), std::make_pair(3, kAdi));
}

TEST_F(FindDialog, KapatClosesTheDialog)
{
    Click(dialog->BtnKapat());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FindDialog, OneDialogServesEveryGridAndCtrlFOpensIt)
{
    Click(dialog->BtnKapat());
    TDataSource otherSource;
    auto other = gridtest::MakeCards({{9, "Z", "zeytin", 9}});
    TOYRXDBGrid second;
    ASSERT_TRUE(gridtest::ShowGrid(second, otherSource, other.get()));
    // With key search off, Ctrl+F on this grid must not open the dialog.
    second.SetOy_KeyDownSearchEnabled(false);
    QTest::keyClick(&second, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(dialog->isVisible()) << "Ctrl+F switched off";
    second.SetOy_KeyDownSearchEnabled(true);
    QTest::keyClick(&second, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(TOYDG_FindDialogF::Instance(), dialog);
    // Opening from the second grid moves the same instance over to it.
    EXPECT_EQ(dialog->DBGrid(), &second);
    Type(QStringLiteral("zeytin"));
    Click(dialog->BtnFindNext());
    EXPECT_EQ(second.SelectedIndex(), kAdi);
}

TEST_F(FindDialog, NoDialogWithoutAnActiveDataset)
{
    Click(dialog->BtnKapat());
    // With the dataset closed, ExecuteFindDialog shows nothing.
    table->Close();
    grid->ExecuteFindDialog();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FindDialog, FreeingTheGridClosesTheDialog)
{
    Type(QStringLiteral("elma"));
    delete grid.data();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->DBGrid(), nullptr);
    // Search with no grid returns at once and leaves Finding false.
    dialog->Search(true); // nothing to search: no crash
    EXPECT_FALSE(dialog->Finding());
}

TEST_F(FindDialog, FreeingTheGridDuringASearchStopsItAndRestoresTheDataset)
{
    int scrolls = 0;
    table->SetAfterScroll([&](TDataSet *) { ++scrolls; });
    Type(QStringLiteral("not there"));
    // Runs among the events the search lets through after its first record.
    QTimer::singleShot(0, [this] { delete grid.data(); });
    Click(dialog->BtnFindNext());
    EXPECT_TRUE(grid.isNull());
    EXPECT_FALSE(dialog->Finding());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(table->ControlsDisabled());
    // No message is added even though "not there" matches nothing.
    EXPECT_TRUE(messages.isEmpty()) << "nothing to report for a grid that is gone";
    table->First();
    table->Next();
    // Moving the dataset after the search calls the handler, so the search put it back.
    EXPECT_GE(scrolls, 1) << "the handler is back on the dataset";
}

} // namespace
