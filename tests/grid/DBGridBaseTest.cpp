/*
 * Tests the data-aware grid base: how its model shows a data set's fields and records, and how
 * column settings, clicks, sort markers, multi-select bookmarks and cell colours reach the view.
 * It also covers how the in-place editor opens, stores, posts and refuses values. GridFixture
 * shows a grid over four cards that are not in ID order. EditFixture also focuses that grid and
 * collects the editor's errors through OnEditError. StepGrid overrides the grid's virtual hooks to
 * count calls and to change the usable area, shortcut handling and scroll bars. The last tests
 * cover alignment, where the ink lands in a cell, narrow cells with their tooltips, and resizing
 * the frozen first column.
 */
#include "DBGridBase.h"

#include "GridTestSupport.h"
#include "NumberText.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolTip>

using namespace platform;
using gridtest::ClickCell;
using gridtest::ClickTitle;
using gridtest::MakeCards;

namespace {

struct GridFixture : ::testing::Test
{
    QApplication &app = testsupport::Application();
    // Row positions follow insertion order, not ID: row 0 holds ID 3, row 1 ID 1, row 2 ID 2 and
    // row 3 ID 4; the tests below refer to the rows by these positions.
    std::unique_ptr<TOyMemoryData> table = MakeCards({{3, "K3", "Çelik", 1.5}, {1, "K1", "Ahmet", -2.25},
                                                      {2, "K2", "Zeynep", 10}, {4, "K4", "Buğra", 0}});
    TDataSource source;
    TDBGridBase grid;

    void SetUp() override
    {
        ASSERT_TRUE(gridtest::ShowGrid(grid, source, table.get()));
    }

    // Reads through the view's model, without moving the data set's cursor.
    QString Cell(int row, int column) const
    {
        return grid.model()->index(row, column).data(Qt::DisplayRole).toString();
    }
};

TEST_F(GridFixture, ColumnsFollowTheFieldsAndCellsShowEachRecordsDisplayText)
{
    ASSERT_EQ(grid.Columns().Count(), 4);
    EXPECT_EQ(grid.Columns()[2]->FieldName(), QStringLiteral("ADI"));
    auto *tutar = qobject_cast<TFloatField *>(table->FieldByName(QStringLiteral("TUTAR")));
    ASSERT_NE(tutar, nullptr);
    tutar->SetDisplayFormat(QStringLiteral("0.00"));
    int scrolls = 0;
    // Counts cursor moves, so the test can show that reading cells through the model fires none.
    table->SetAfterScroll([&](TDataSet *) { ++scrolls; });
    ASSERT_EQ(grid.model()->rowCount(), 4);
    struct Case { int row; const char *adi; const char *tutar; };
    const Case cases[] = {{0, "Çelik", "1.50"}, {1, "Ahmet", "-2.25"}, {2, "Zeynep", "10.00"}, {3, "Buğra", "0.00"}};
    for (const Case &c : cases) {
        // The cursor walks to the row to capture the fields' own display text and then returns to
        // the first record; scrolls is reset after that, so only model reads remain to be counted.
        table->First();
        for (int i = 0; i < c.row; ++i)
            table->Next();
        const QString adiThere = table->FieldByName(QStringLiteral("ADI"))->DisplayText();
        const QString tutarThere = tutar->DisplayText();
        table->First();
        scrolls = 0;
        EXPECT_EQ(Cell(c.row, 2), adiThere) << c.row;
        EXPECT_EQ(Cell(c.row, 2), QString::fromUtf8(c.adi)) << c.row;
        EXPECT_EQ(Cell(c.row, 3), tutarThere) << c.row;
        // "0.00" writes the locale's decimal separator.
        EXPECT_EQ(Cell(c.row, 3), QString::fromLatin1(c.tutar).replace(u'.', DefaultFormatSettings().DecimalSeparator))
            << c.row;
        // Reading a row neither moves the cursor nor runs scroll events.
        EXPECT_EQ(table->RecNo(), 1);
        EXPECT_EQ(scrolls, 0);
    }
}

TEST_F(GridFixture, ColumnOrderAndVisibilityReachTheView)
{
    // After the move the order is ADI, ID, KOD, TUTAR, so Columns()[1] is ID and view column 0
    // shows the names (row 1: Ahmet).
    grid.Columns()[2]->SetIndex(0);
    grid.Columns()[1]->SetVisible(false);
    EXPECT_EQ(grid.Columns()[0]->FieldName(), QStringLiteral("ADI"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Ahmet"));
    EXPECT_TRUE(grid.isColumnHidden(1));
    grid.Columns()[0]->Title().Caption = QStringLiteral("Adı");
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Adı"));
    grid.Columns()[0]->PickList() << QStringLiteral("a") << QStringLiteral("b");
    // Assign copies the pick list and visibility as well as the order.
    TDBGridColumns copy(&grid);
    copy.Assign(grid.Columns());
    ASSERT_EQ(copy.Count(), 4);
    EXPECT_EQ(copy[0]->PickList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(copy[1]->Visible());
}

TEST_F(GridFixture, ClickingACellMovesTheDataSetAndScrollingMovesTheCurrentCell)
{
    // Row 2 is ID 2, the third record (RecNo 3); column 1 makes KOD the selected field.
    ClickCell(grid, 2, 1);
    EXPECT_EQ(table->RecNo(), 3);
    EXPECT_EQ(table->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(grid.SelectedField(), table->FieldByName(QStringLiteral("KOD")));
    // Moving the data set to its last record moves the current index to row 3 and keeps column 1.
    table->Last();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentIndex().column(), 1);
}

TEST_F(GridFixture, TitleClicksToggleTheSortMarkerOfTheClickedColumn)
{
    QList<QString> clicked;
    grid.SetOnTitleClick([&](TColumn *c) { clicked << c->FieldName(); });
    struct Step { int column; const char *field; TSortMarker marker; };
    // A second click on the sorted column flips its marker; a click on another column starts it at
    // smUp.
    const Step steps[] = {{2, "ADI", smUp}, {2, "ADI", smDown}, {2, "ADI", smUp}, {0, "ID", smUp}, {0, "ID", smDown}};
    for (const Step &s : steps) {
        ClickTitle(grid, s.column);
        ASSERT_NE(grid.SortedField(), nullptr);
        EXPECT_EQ(grid.SortedField()->FieldName(), QLatin1String(s.field));
        EXPECT_EQ(grid.SortMarker(), s.marker);
    }
    EXPECT_EQ(clicked.size(), 5);
    EXPECT_EQ(clicked.last(), QStringLiteral("ID"));
}

TEST_F(GridFixture, MultiSelectKeepsPickedRowsAsBookmarksThroughAReorder)
{
    // Ctrl-clicks pick rows 0 and 2 (IDs 3 and 2), and the bookmarks keep that click order.
    grid.SetOptions(grid.Options() | dgMultiSelect);
    ClickCell(grid, 0, 1);
    ClickCell(grid, 2, 1, Qt::ControlModifier);
    ASSERT_EQ(grid.SelectedRows().Count(), 2);
    // Moves the data set to the bookmark and returns that record's ID, so each call also changes
    // the current record.
    auto idOf = [&](const TBookmark &bm) {
        table->GotoBookmark(bm);
        return table->FieldByName(QStringLiteral("ID"))->AsInteger();
    };
    EXPECT_EQ(idOf(grid.SelectedRows().Items(0)), 3);
    EXPECT_EQ(idOf(grid.SelectedRows().Items(1)), 2);
    // A new order moves the rows; the picks stay on the same records.
    table->SetIndexFieldNames(QStringLiteral("ID"));
    ASSERT_EQ(grid.SelectedRows().Count(), 2);
    const QModelIndexList rows = grid.selectionModel()->selectedRows();
    QList<int> picked;
    for (const QModelIndex &i : rows)
        picked << i.row();
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, (QList<int>{1, 2})); // IDs 2 and 3 in ID order
    // Ctrl+click again drops a pick; the current record's flag answers for it.
    ClickCell(grid, 1, 1, Qt::ControlModifier);
    ASSERT_EQ(grid.SelectedRows().Count(), 1);
    EXPECT_EQ(idOf(grid.SelectedRows().Items(0)), 3);
    // The idOf call just before has moved the cursor to ID 3, so the current row is the picked
    // one.
    EXPECT_TRUE(grid.SelectedRows().CurrentRowSelected());
    grid.SelectedRows().SetCurrentRowSelected(false);
    EXPECT_EQ(grid.SelectedRows().Count(), 0);
    EXPECT_TRUE(grid.selectionModel()->selectedRows().isEmpty());
}

// Without multi-select only the current record's selected cell is highlighted (a
// record read in place for painting answers RecNo for itself, not for the current one).
TEST_F(GridFixture, OnlyTheCurrentCellIsHighlighted)
{
    // The current record becomes the second (RecNo 2) and the selected column 1, so only cell
    // (1,1) may be highlighted; RecNo at the end shows that CellParams leaves the cursor where it
    // was.
    grid.DataSet()->First();
    grid.DataSet()->Next();
    grid.SetSelectedIndex(1);
    const int rows = grid.model()->rowCount();
    ASSERT_GE(rows, 3);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < grid.model()->columnCount(); ++column) {
            TDBGridFont font;
            qint32 background = 0;
            bool highlight = false;
            grid.CellParams(row, column, font, background, highlight);
            EXPECT_EQ(highlight, row == 1 && column == 1) << row << "," << column;
        }
    EXPECT_EQ(grid.DataSet()->RecNo(), 2);
}

TEST_F(GridFixture, ReadOnlyCellsTakeTheReadOnlyColour)
{
    // The colour is stored with red in the low byte, as the red pixel expected at the end shows.
    grid.SetReadOnlyColor(0x0000FF); // clRed
    // KOD cells are refused editing and take the read-only colour; ADI keeps its normal
    // background.
    grid.SetOnCanEditCell([](QObject *, TField *f, bool &allow) { allow = f && f->FieldName() != u"KOD"; });
    TDBGridFont font;
    qint32 background = 0;
    bool highlight = false;
    grid.CellParams(1, 1, font, background, highlight);
    EXPECT_EQ(background, 0x0000FF);
    grid.CellParams(1, 2, font, background, highlight);
    EXPECT_EQ(background, qint32(0xFF000005));
    const QImage image = grid.grab().toImage();
    const QRect kod = grid.visualRect(grid.model()->index(1, 1));
    // The grab is of the whole grid, so the viewport point is mapped to grid coordinates and then
    // scaled by the image's device pixel ratio.
    const QPoint at = grid.viewport()->mapTo(&grid, kod.topLeft() + QPoint(1, 1));
    EXPECT_EQ(image.pixelColor(at * image.devicePixelRatio()), QColor(255, 0, 0));
}

TEST_F(GridFixture, ClosingAndReopeningTheDataSetEmptiesAndRefillsTheView)
{
    // Closing the data set empties the model.
    table->Close();
    EXPECT_EQ(grid.model()->rowCount(), 0);
    // A memory table starts empty again; the rows it gets show up.
    table->Open();
    table->AppendRecord({9, QStringLiteral("K9"), QStringLiteral("Deniz"), 4.0});
    table->AppendRecord({8, QStringLiteral("K8"), QStringLiteral("Ece"), 5.0});
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("K8"));
}

} // namespace

namespace {

/// A grid that keeps room under its rows and records the virtual steps it gets.
// At 100, 125 and 150 % text size every title keeps its letters in its column and in
// the title row, and every cell of its field's display width its whole text: the columns
// are made for the font in use.
// A query fetching its rows seven at a time: Ctrl+End reaches its last row, not the last
// one fetched so far; Ctrl+Home goes back to the first.
TEST(GridSteps, CtrlEndReachesTheLastRowOfAListStillBeingFetched)
{
    // The recursive query yields N from 1 to 5000 and fetches 7 rows per round trip, so only part
    // of the list is loaded after opening.
    testsupport::Application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TADConnection connection;
    connection.SetDriverName(QStringLiteral("SQLite"));
    connection.SetParams({QStringLiteral("Database=") + dir.filePath(QStringLiteral("liste.db"))});
    connection.Open();
    TADQuery query;
    query.SetConnection(&connection);
    query.SetRowsetSize(7);
    query.SetSQLText(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                    "SELECT i AS N FROM n"));
    query.Open();
    TDataSource source;
    TDBGridBase grid;
    source.SetDataSet(&query);
    grid.SetDataSource(&source);
    grid.resize(300, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Gives the grid focus and a current cell, so the key click reaches its navigation.
    ClickCell(grid, 0, 0);
    // Guards the test's premise: fewer than all 5000 rows have been fetched before Ctrl+End.
    ASSERT_LT(query.FetchedRecordCount(), 5000);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    // Fetching the rest carries on after keyClick returns, so the test waits up to 60 s for it to
    // finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.FetchingRest(); }, 60000));
    EXPECT_EQ(query.FieldByName(QStringLiteral("N"))->AsInteger(), 5000);
    EXPECT_EQ(grid.currentIndex().row(), 4999);
    EXPECT_EQ(grid.model()->rowCount(), 5000);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(query.FieldByName(QStringLiteral("N"))->AsInteger(), 1);
}

TEST(GridTextScale, TitlesAndCellsFitAtEveryScale)
{
    testsupport::Application();
    for (const double scale : gridtest::kTextScales) {
        const gridtest::ScaledFont font(scale);
        // Long Turkish names, a seven-digit amount and labels longer than the field names make the
        // widest texts a column has to fit.
        auto table = gridtest::MakeCards({{100001, "K-1", "Ödeme Çağrısı Şirketi", 1128755.64}, {2, "K2", "İz", -0.5}});
        table->FieldByName(QStringLiteral("ID"))->SetDisplayLabel(QStringLiteral("Fatura No"));
        table->FieldByName(QStringLiteral("KOD"))->SetDisplayLabel(QStringLiteral("Ödendi"));
        table->FieldByName(QStringLiteral("ADI"))->SetDisplayLabel(QStringLiteral("Müşteri"));
        table->FieldByName(QStringLiteral("TUTAR"))->SetDisplayLabel(QStringLiteral("KDV Tutarı"));
        TDataSource source;
        TDBGridBase grid;
        ASSERT_TRUE(gridtest::ShowGrid(grid, source, table.get()));
        EXPECT_EQ(gridtest::CutTexts(grid, true), QStringList()) << "at " << scale;
    }
}

class StepGrid : public TDBGridBase
{
public:
    // Pixels that UsableArea takes off the height available for rows.
    int bottomRoom = 0;
    // When set, ShortcutOverride accepts Ctrl+F, so the grid gets the key instead of the form's
    // shortcut.
    bool keepKey = false;
    // Answer that ScrollBarsWanted gives for the vertical bar; the horizontal bar is always
    // wanted.
    bool wantVertical = true;
    int topLeftChanges = 0, shortcutOverrides = 0, exits = 0;

protected:
    void TopLeftChanged() override { ++topLeftChanges; }
    void UsableArea(int &, int &height) override { height -= bottomRoom; }
    void ShortcutOverride(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_F)
            return; // the modifier's own press
        ++shortcutOverrides;
        if (keepKey)
            event->accept();
    }
    void FocusExit() override
    {
        ++exits;
        // Calls the base, so the grid's own handling on losing focus (dropping an untouched new
        // record) still runs.
        TDBGridBase::FocusExit();
    }
    void ScrollBarsWanted(bool &horizontal, bool &vertical) override
    {
        horizontal = true;
        vertical = wantVertical;
    }
};

// IDs 1 to n with amounts i * 1.5; First puts the cursor back at the top after the appends.
std::unique_ptr<TOyMemoryData> ManyCards(int n)
{
    auto table = MakeCards({});
    for (int i = 1; i <= n; ++i)
        table->AppendRecord({i, QStringLiteral("K%1").arg(i), QStringLiteral("Ad %1").arg(i), i * 1.5});
    table->First();
    return table;
}

TEST(GridSteps, UsableAreaKeepsRoomUnderTheRowsAndTheLastRowStaysReachable)
{
    testsupport::Application();
    auto table = ManyCards(60);
    TDataSource source;
    StepGrid plain, roomy;
    roomy.bottomRoom = 40;
    for (StepGrid *g : {&plain, &roomy})
        ASSERT_TRUE(gridtest::ShowGrid(*g, source, table.get()));
    // The 40 pixels kept under the rows come out of the viewport's height.
    EXPECT_EQ(plain.viewport()->height() - roomy.viewport()->height(), 40);
    // The row indicator in the vertical header is as tall as the rows area, not the whole widget.
    EXPECT_EQ(roomy.verticalHeader()->height(), roomy.viewport()->height()) << "the indicator ends with the rows";
    const int changesBefore = roomy.topLeftChanges;
    // Scrolling to the bottom must report a top-left change and show the last row above the kept
    // room.
    roomy.verticalScrollBar()->setValue(roomy.verticalScrollBar()->maximum());
    EXPECT_GT(roomy.topLeftChanges, changesBefore);
    EXPECT_GT(roomy.TopLeft().y(), 0);
    const QRect last = roomy.visualRect(roomy.model()->index(roomy.model()->rowCount() - 1, 0));
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), roomy.viewport()->height()) << "the last row is above the kept room";
}

TEST(GridSteps, ShortcutOverrideKeepsAKeyFromTheFormsShortcuts)
{
    testsupport::Application();
    auto table = ManyCards(3);
    TDataSource source;
    QWidget form;
    // The form owns the grid through its parent.
    auto *grid = new StepGrid;
    grid->setParent(&form);
    int fired = 0;
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), &form);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    source.SetDataSet(table.get());
    grid->SetDataSource(&source);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, 5000));
    // With keepKey false the override is left unaccepted and the form's Ctrl+F fires; the
    // modifier's own press does not count as an override.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(grid->shortcutOverrides, 1);
    grid->keepKey = true;
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(fired, 1) << "the grid kept the key";
    EXPECT_EQ(grid->shortcutOverrides, 2);
}

TEST(GridSteps, FocusLeavingTheGridDropsAnUntouchedNewRecord)
{
    testsupport::Application();
    auto table = ManyCards(3);
    TDataSource source;
    QWidget form;
    auto *grid = new StepGrid;
    grid->setParent(&form);
    auto *other = new QLineEdit(&form);
    other->move(0, 250);
    source.SetDataSet(table.get());
    grid->SetDataSource(&source);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, 5000));
    // A new record with nothing typed into it is dropped when focus leaves, so the table goes back
    // to browse and still has 3 records.
    table->Append();
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->exits == 1; }, 5000));
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(table->RecordCount(), 3);

    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, 5000));
    // With a value typed, the record stays in insert; the Cancel at the end leaves the table as it
    // was.
    table->Append();
    table->FieldByName(QStringLiteral("KOD"))->SetAsString(QStringLiteral("typed"));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->exits == 2; }, 5000));
    EXPECT_EQ(table->State(), dsInsert) << "a record with input stays";
    table->Cancel();
}

TEST(GridSteps, ScrollBarsFollowTheGridsWish)
{
    testsupport::Application();
    StepGrid grid;
    // The policies come from ScrollBarsWanted: wanted gives ScrollBarAsNeeded, not wanted gives
    // ScrollBarAlwaysOff.
    grid.UpdateScrollBarPolicies();
    EXPECT_EQ(grid.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    grid.wantVertical = false;
    grid.UpdateScrollBarPolicies();
    EXPECT_EQ(grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

} // namespace

// --- the in-place editor ---------------------------------------------------------------

namespace {

// Columns of the card fixture.
enum CardCol { kID, kKOD, kADI, kTUTAR };

/// A shown, focused grid over the cards, recording the errors its editor reports.
struct EditFixture : GridFixture
{
    QStringList errors;

    void SetUp() override
    {
        GridFixture::SetUp();
        // Collects each message the editor reports, so a test can count refused values.
        grid.SetOnEditError([this](QObject *, const QString &message) { errors.append(message); });
        grid.activateWindow();
        grid.setFocus();
        // Key clicks go to the focus widget, so the window must be active and the grid focused
        // before a test types.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        ASSERT_TRUE(QTest::qWaitFor([this] { return grid.hasFocus(); }, 2000));
    }

    void Select(int row, int column) { grid.setCurrentIndex(grid.model()->index(row, column)); }
    QLineEdit *Editor() const { return grid.InplaceEditor(); }
    QString Value(int row, const char *field)
    {
        // Reads the field of the given row through a TRecordPeek that lasts for the call, instead
        // of reading the current record.
        TRecordPeek peek(table.get(), row);
        return table->FieldByName(QLatin1String(field))->AsString();
    }
    // Keys typed where the focus is (the editor once it is open).
    static void Type(const QString &text)
    {
        // Each character is sent as its Latin-1 key code, so only Latin-1 text can be typed this
        // way.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
};

TEST_F(EditFixture, TypingIntoATextCellAndMovingDownPostsTheRecord)
{
    Select(0, kADI);
    // Typing a character on a cell opens the editor with that character in place of the cell's
    // text.
    QTest::keyClick(&grid, 'D');
    ASSERT_TRUE(grid.EditorMode()) << "a typed character opens the editor";
    ASSERT_TRUE(Editor()->hasFocus());
    EXPECT_EQ(Editor()->text(), QStringLiteral("D")) << "the character replaces the cell's text";
    EXPECT_EQ(table->State(), dsEdit) << "the first change puts the record into edit state";
    Type(QStringLiteral("eniz"));
    // Down closes the editor, stores its text, moves one row and posts the record it left.
    QTest::keyClick(Editor(), Qt::Key_Down);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(table->State(), dsBrowse) << "leaving the row posted it";
    EXPECT_EQ(Value(0, "ADI"), QStringLiteral("Deniz"));
    EXPECT_EQ(Value(1, "ADI"), QStringLiteral("Ahmet"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(EditFixture, F2OpensTheEditorWithTheCellsTextAndEnterStoresIt)
{
    Select(1, kKOD);
    // F2 keeps the text and puts the cursor after it: "K1" gives position 2.
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.EditorMode());
    EXPECT_EQ(Editor()->text(), QStringLiteral("K1"));
    EXPECT_FALSE(Editor()->hasSelectedText());
    EXPECT_EQ(Editor()->cursorPosition(), 2) << "F2 puts the cursor after the text";
    EXPECT_EQ(table->State(), dsBrowse) << "opening alone changes nothing";
    Type(QStringLiteral("7"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode()) << "Enter stores the text and closes the editor";
    EXPECT_EQ(table->FieldByName(QStringLiteral("KOD"))->AsString(), QStringLiteral("K17"));
    EXPECT_EQ(table->State(), dsEdit) << "the record stays in edit until the row is left";
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, kKOD));
    // Enter on a closed cell opens the editor again, showing the value stored before.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_TRUE(grid.EditorMode()) << "Enter on the cell opens the editor again";
    EXPECT_EQ(Editor()->text(), QStringLiteral("K17"));
}

TEST_F(EditFixture, EscRestoresTheTextThenCancelsTheRecordsEdit)
{
    Select(2, kADI);
    QTest::keyClick(&grid, Qt::Key_F2);
    Type(QStringLiteral("xx"));
    ASSERT_EQ(Editor()->text(), QStringLiteral("Zeynepxx"));
    ASSERT_EQ(table->State(), dsEdit);
    // Esc inside the editor only drops the typing; Esc on the grid after an Enter cancels the
    // record's whole edit.
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(table->State(), dsEdit) << "the first Esc only drops what was typed";
    EXPECT_EQ(table->FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("Zeynep"));

    // A value stored with Enter, then Esc twice on the grid: the record's edit is cancelled.
    QTest::keyClick(&grid, Qt::Key_F2);
    Type(QStringLiteral("yy"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    ASSERT_EQ(table->FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("Zeynepyy"));
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(table->FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("Zeynep"));
    EXPECT_EQ(Value(2, "ADI"), QStringLiteral("Zeynep"));
}

struct LeavingKeyCase
{
    const char *what;
    Qt::Key key;
};

class BadNumber : public EditFixture, public ::testing::WithParamInterface<LeavingKeyCase> {};

TEST_P(BadNumber, KeepsTheEditorOpenWithTheTextAndTheValue)
{
    // Row 0 is TUTAR 1.5; the 'x' makes "1,2x" invalid whatever the decimal separator is.
    Select(0, kTUTAR);
    QTest::keyClick(&grid, Qt::Key_F2);
    Editor()->selectAll();
    Type(QStringLiteral("1,2x"));
    // Down, Tab and Enter each try to store the text; a refused value reports one error and keeps
    // the cell, the text and the old value.
    QTest::keyClick(Editor(), GetParam().key);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("1,2x"))) << errors.front().toStdString();
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_EQ(Editor()->text(), QStringLiteral("1,2x"));
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, kTUTAR)) << "the cell stays";
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_DOUBLE_EQ(table->FieldByName(QStringLiteral("TUTAR"))->AsFloat(), 1.5);

    // Put right (with the locale's decimal separator), the same key stores the number
    // and goes on.
    Editor()->selectAll();
    Type(u'7' + QString(DefaultFormatSettings().DecimalSeparator) + QStringLiteral("25"));
    QTest::keyClick(Editor(), GetParam().key);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(grid.EditorMode());
    // The leaving key may have moved the cursor, so row 0 is read through a peek.
    TRecordPeek peek(table.get(), 0);
    EXPECT_DOUBLE_EQ(table->FieldByName(QStringLiteral("TUTAR"))->AsFloat(), 7.25);
}

const LeavingKeyCase kLeavingKeys[] = {
    {"Down", Qt::Key_Down},
    {"Tab", Qt::Key_Tab},
    {"Enter", Qt::Key_Return},
};
INSTANTIATE_TEST_SUITE_P(Keys, BadNumber, ::testing::ValuesIn(kLeavingKeys),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(EditFixture, APostFromCodeTakesTheTypedTextAndARejectedOneStopsIt)
{
    Select(3, kADI);
    QTest::keyClick(&grid, 'E');
    Type(QStringLiteral("ce"));
    // A Post from code takes the editor's typed text first: typing E then ce on row 3 stores
    // "Ece".
    table->Post();
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(Value(3, "ADI"), QStringLiteral("Ece"));

    Select(3, kTUTAR);
    // A letter in the numeric field makes Post throw EDatabaseError; the record stays in edit and
    // the editor keeps "q".
    QTest::keyClick(&grid, 'q');
    ASSERT_TRUE(grid.EditorMode());
    EXPECT_THROW(table->Post(), EDatabaseError);
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(Editor()->text(), QStringLiteral("q"));
    // Cancel brings back row 3's amount of 0, and the open editor shows it.
    table->Cancel();
    EXPECT_EQ(Editor()->text(), QStringLiteral("0")) << "a cancelled record shows in the editor";
}

TEST_F(EditFixture, ClickingAnotherRowPostsAndABadValueKeepsTheRow)
{
    Select(0, kKOD);
    QTest::keyClick(&grid, 'A');
    // Clicking another row stores the editor's text and posts: KOD of row 0 becomes "A" and the
    // cursor moves to RecNo 3.
    ClickCell(grid, 2, kADI);
    EXPECT_EQ(table->RecNo(), 3);
    EXPECT_EQ(Value(0, "KOD"), QStringLiteral("A"));
    EXPECT_EQ(table->State(), dsBrowse);

    Select(2, kTUTAR);
    // A letter in TUTAR makes the click on row 0 fail with one error; the cursor stays on RecNo 3
    // and the editor stays open.
    QTest::keyClick(&grid, 'z');
    ClickCell(grid, 0, kADI);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(table->RecNo(), 3);
    EXPECT_TRUE(grid.EditorMode());
}

TEST_F(EditFixture, EditorModeOpensAndStoresAndAlwaysShowEditorKeepsItOpen)
{
    Select(1, kADI);
    // SetEditorMode(true) opens the editor with the cell's text, and SetEditorMode(false) stores
    // what was typed.
    grid.SetEditorMode(true);
    ASSERT_TRUE(grid.EditorMode());
    EXPECT_EQ(Editor()->text(), QStringLiteral("Ahmet"));
    Editor()->selectAll();
    Type(QStringLiteral("Can"));
    grid.SetEditorMode(false);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(table->FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("Can"));

    // dgAlwaysShowEditor opens the editor at once; after Down posts the row, the editor opens
    // again on the next row.
    grid.SetOptions(grid.Options() | dgAlwaysShowEditor);
    ASSERT_TRUE(grid.EditorMode());
    QTest::keyClick(Editor(), Qt::Key_Down);
    EXPECT_EQ(Value(1, "ADI"), QStringLiteral("Can"));
    ASSERT_TRUE(grid.EditorMode()) << "the editor follows to the next row";
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(Editor()->text(), QStringLiteral("Zeynep"));
}

struct ClosedCase
{
    const char *what;
    std::function<void(EditFixture &)> setUp;
};

class EditorStaysClosed : public EditFixture, public ::testing::WithParamInterface<ClosedCase> {};

TEST_P(EditorStaysClosed, OnNoKey)
{
    // Each case's setup runs before the cell is selected; F2, a typed character, Enter and
    // ShowEditor must then all leave the editor closed.
    GetParam().setUp(*this);
    Select(1, kADI);
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_FALSE(grid.EditorMode()) << "F2";
    QTest::keyClick(&grid, 'z');
    EXPECT_FALSE(grid.EditorMode()) << "a typed character";
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode()) << "Enter";
    grid.ShowEditor();
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(Value(1, "ADI"), QStringLiteral("Ahmet"));
}

// Each case blocks editing in a different place: the grid, its options, the OnCanEditCell handler,
// the field, the column, the data set or the data source.
const ClosedCase kClosed[] = {
    {"ReadOnlyGrid", [](EditFixture &f) { f.grid.SetReadOnly(true); }},
    {"NoEditingOption", [](EditFixture &f) { f.grid.SetOptions(f.grid.Options() & ~dgEditing); }},
    {"CanEditCellRefuses",
     [](EditFixture &f) {
         // This handler dereferences field without a check; the card fixture has a field behind
         // every column.
         f.grid.SetOnCanEditCell([](QObject *, TField *field, bool &allow) { allow = field->FieldName() != u"ADI"; });
     }},
    {"ReadOnlyField", [](EditFixture &f) { f.table->FieldByName(QStringLiteral("ADI"))->SetReadOnly(true); }},
    {"ReadOnlyColumn", [](EditFixture &f) { f.grid.Columns()[kADI]->SetReadOnly(true); }},
    {"ReadOnlyDataSet", [](EditFixture &f) { f.table->SetReadOnly(true); }},
    {"NoAutoEdit", [](EditFixture &f) { f.source.SetAutoEdit(false); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, EditorStaysClosed, ::testing::ValuesIn(kClosed),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(EditFixture, WithoutAutoEditARecordAlreadyInEditStillTakesTheEditor)
{
    // Without AutoEdit, a record that is already in edit still lets F2 open the editor.
    source.SetAutoEdit(false);
    Select(1, kADI);
    table->Edit();
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_TRUE(grid.EditorMode());
}

TEST_F(EditFixture, ATitleDraggedToAnotherPlaceMovesItsColumn)
{
    grid.horizontalHeader()->setSectionsMovable(true);
    // A visual move of ID onto ADI's place makes the grid reorder its collection to KOD, ADI, ID,
    // TUTAR, so visual and logical positions match again; Cell(0,2) is row 0's ID, 3.
    grid.horizontalHeader()->moveSection(kID, kADI);
    ASSERT_EQ(grid.Columns().Count(), 4);
    EXPECT_EQ(grid.Columns()[0]->FieldName(), QStringLiteral("KOD"));
    EXPECT_EQ(grid.Columns()[2]->FieldName(), QStringLiteral("ID"));
    EXPECT_EQ(grid.horizontalHeader()->visualIndex(2), 2) << "the view shows the collection's order";
    EXPECT_EQ(Cell(0, 2), QStringLiteral("3"));
}

// --- alignment, whole numbers and the frozen column's width --------------------------------

TEST_F(GridFixture, ColumnsTakeTheirFieldsAlignmentUntilTheySetTheirOwn)
{
    struct Case { int column; Qt::Alignment expected; };
    // Without an alignment of their own, columns take their field's: numeric ID and TUTAR go
    // right, KOD and ADI go left.
    const Case cases[] = {{0, Qt::AlignRight}, {1, Qt::AlignLeft}, {2, Qt::AlignLeft}, {3, Qt::AlignRight}};
    for (const Case &c : cases) {
        TColumn *column = grid.Columns()[c.column];
        EXPECT_EQ(column->Alignment() & Qt::AlignHorizontal_Mask, c.expected) << c.column;
        EXPECT_FALSE(column->AlignmentAssigned());
        const auto role = grid.model()->index(0, c.column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(role & Qt::AlignHorizontal_Mask, c.expected) << c.column;
    }
    TColumn *tutar = grid.Columns()[3];
    tutar->SetAlignment(Qt::AlignHCenter);
    EXPECT_EQ(tutar->Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    TDBGridColumns copy(&grid);
    copy.Assign(grid.Columns());
    // Assign copies the assigned flag along with the alignment; RestoreDefaultAlignment clears it
    // and brings back the field's alignment.
    EXPECT_TRUE(copy[3]->AlignmentAssigned());
    tutar->RestoreDefaultAlignment();
    EXPECT_EQ(tutar->Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// The ink of a cell: the first and last pixel column that differs from its background.
std::pair<int, int> InkSpan(const QImage &picture, const QRect &cell)
{
    // The background is sampled one pixel inside the top-left corner, and the scan skips the
    // border pixels on each side.
    const QRgb background = picture.pixel(cell.left() + 1, cell.top() + 1);
    int first = -1, last = -1;
    for (int x = cell.left() + 1; x < cell.right(); ++x)
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            if (picture.pixel(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    // Returns the gap from the left edge to the first ink and from the last ink to the right edge;
    // a cell without ink gives first -1, so the left gap comes out negative.
    return {first - cell.left(), cell.right() - last};
}

TEST_F(GridFixture, NumbersArePaintedAgainstTheRightEdgeTextsAgainstTheLeft)
{
    // Both cells are 160 pixels wide: "10" painted against the right edge leaves a left gap of
    // over 100, and "Zeynep" against the left edge leaves a right gap of over 60.
    grid.resize(520, 200);
    grid.Columns()[0]->SetWidth(40);
    grid.Columns()[1]->SetWidth(40);
    grid.Columns()[2]->SetWidth(160);
    grid.Columns()[3]->SetWidth(160);
    QCoreApplication::processEvents();
    const QImage picture = grid.viewport()->grab().toImage();
    const QRect number = grid.visualRect(grid.model()->index(2, 3));  // "10" with no format
    const QRect text = grid.visualRect(grid.model()->index(2, 2));    // "Zeynep"
    const auto [numberLeft, numberRight] = InkSpan(picture, number);
    const auto [textLeft, textRight] = InkSpan(picture, text);
    ASSERT_GE(numberLeft, 0);
    ASSERT_GE(textLeft, 0);
    EXPECT_LT(numberRight, 10) << "the number ends at the cell's right edge";
    EXPECT_GT(numberLeft, 100);
    EXPECT_LT(textLeft, 10) << "the text starts at the cell's left edge";
    EXPECT_GT(textRight, 60);
}

struct NarrowCellCase
{
    const char *what;
    int column;
    int width;
    bool cut;       // the cell shows less than its text
    bool hashes;    // and shows it as "###"
};

class NarrowCells : public GridFixture, public ::testing::WithParamInterface<NarrowCellCase> {};

// A number too wide for its cell shows "###" and its whole text as tooltip; a text is
// cut with an ellipsis and has its whole text as tooltip too.
TEST_P(NarrowCells, ShowAMarkAndTheWholeTextAsTooltip)
{
    const NarrowCellCase &c = GetParam();
    auto *tutar = static_cast<TNumericField *>(table->FieldByName(QStringLiteral("TUTAR")));
    tutar->SetDisplayFormat(QStringLiteral("#,##0.00"));
    table->Edit();
    // Row 0 gets an amount in the trillions under "#,##0.00" and a long name, so a narrow width
    // has to cut them.
    tutar->SetAsFloat(1234567890123.45);
    table->FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("Çağlayan İnşaat Ödemeleri"));
    table->Post();
    grid.Columns()[c.column]->SetWidth(c.width);
    QCoreApplication::processEvents();
    const QModelIndex index = grid.model()->index(0, c.column);
    const QString whole = grid.Columns()[c.column]->Field()->DisplayText();
    if (c.column == 3)
        EXPECT_EQ(whole, FormatFloat(QStringLiteral("#,##0.00"), 1234567890123.45));
    EXPECT_EQ(grid.CutCellText(index), c.cut ? whole : QString());
    const QFontMetrics fm(grid.Columns()[c.column]->Font().Font);
    // The available width is 4 pixels less than the column width; a cut number must be all '#', a
    // cut text must end with U+2026.
    const QString shown = TDBGridBase::ShownCellText(fm, grid.Columns()[c.column], whole, c.width - 4);
    if (c.hashes)
        EXPECT_EQ(shown, QString(shown.size(), u'#'));
    else if (c.cut)
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << qPrintable(shown);
    else
        EXPECT_EQ(shown, whole);
    const QRect r = grid.visualRect(index);
    // A ToolTip help event at the cell's centre shows the whole text only for a cut cell; the
    // tooltip is hidden afterwards, so the next case starts without one.
    QHelpEvent help(QEvent::ToolTip, r.center(), grid.viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(grid.viewport(), &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.cut ? whole : QString());
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowCells,
    ::testing::Values(NarrowCellCase{"a_trillion_in_a_narrow_cell", 3, 50, true, true},
                      NarrowCellCase{"a_trillion_in_a_wide_cell", 3, 260, false, false},
                      NarrowCellCase{"a_long_name_in_a_narrow_cell", 2, 60, true, false},
                      NarrowCellCase{"a_long_name_in_a_wide_cell", 2, 300, false, false}),
    [](const auto &info) { return std::string(info.param.what); });

// Drags the boundary at the right edge of section of header by dx pixels, as a user does.
void DragSectionEdge(QHeaderView *header, int section, int dx)
{
    // The edge is the section's last pixel in viewport coordinates, where the header offers a
    // resize.
    const int edge = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const int y = header->height() / 2;
    QWidget *area = header->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(edge, y));
    const int steps = 4;
    // Moving in 4 steps (dx * i / 4, integer division) lets the header see a drag and not a jump.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(area, QPoint(edge + dx * i / steps, y));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(edge + dx, y));
}

class FrozenResize : public GridFixture, public ::testing::WithParamInterface<int> {};

// The frozen first column dragged wider or narrower: the grid's column under it takes
// the width (no band between it and the next column), a column move keeps it, and the
// column's Width (what a layout file stores) is what the user sees.
TEST_P(FrozenResize, TheGridFollowsAndAColumnMoveKeepsIt)
{
    // The parameters 60 and -30 turn the 80-pixel column into 140 and 50 pixels.
    const int dx = GetParam();
    for (int i = 0; i < 4; ++i)
        grid.Columns()[i]->SetWidth(80);
    // One fixed column creates the frozen view, as wide as column 0 (80).
    grid.SetFixedCols(1);
    QTableView *frozen = grid.FrozenView();
    ASSERT_NE(frozen, nullptr);
    ASSERT_EQ(frozen->width(), 80);
    DragSectionEdge(frozen->horizontalHeader(), 0, dx);
    const int wanted = 80 + dx;
    EXPECT_EQ(frozen->columnWidth(0), wanted);
    EXPECT_EQ(grid.columnWidth(0), wanted);
    EXPECT_EQ(grid.Columns()[0]->Width(), wanted);
    EXPECT_EQ(frozen->width(), wanted);
    // Column 1 must start exactly where the frozen view ends.
    EXPECT_EQ(grid.visualRect(grid.model()->index(0, 1)).left(), frozen->width()) << "a band under the frozen column";
    // Moving column 3 to index 2 gives ID, KOD, TUTAR, ADI, and the frozen width must survive it.
    grid.Columns()[3]->SetIndex(2);
    EXPECT_EQ(grid.columnWidth(0), wanted) << "the next column move undid the resize";
    EXPECT_EQ(frozen->width(), wanted);
    // A scrolling column dragged in the grid keeps its width through a move as well.
    DragSectionEdge(grid.horizontalHeader(), 2, dx);
    EXPECT_EQ(grid.Columns()[2]->Width(), 80 + dx);
    grid.Columns()[1]->SetIndex(3);
    EXPECT_EQ(grid.Columns()[1]->Width(), 80 + dx);
    EXPECT_EQ(grid.columnWidth(1), 80 + dx);
}

// Test names read "wider" for a positive drag and "narrower" for a negative one.
INSTANTIATE_TEST_SUITE_P(Drags, FrozenResize, ::testing::Values(60, -30),
                         [](const auto &info) { return info.param > 0 ? std::string("wider") : std::string("narrower"); });

} // namespace
