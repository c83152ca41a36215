/*
 * Tests the grid's overlay editors for date, time, check box and combo. These editors lie over the
 * current cell inside the viewport and follow it through scrolling and jumps. The file also tests
 * the grid's own text editor, key handling, float cells taking expressions, column auto-fit,
 * double clicks on memo cells, the blink timer and the scroll bars. EditorsFixture defines ten
 * fields in the order of Col and fills them through AddRows. Show then builds the grid with AKTIF
 * and BAYRAK as check-box fields and DURUM as a coded combo, and waits until it has focus. The
 * general component's messages are collected instead of shown. Most cases are parameterised
 * tables, and two tests post through the grid into a Firebird database.
 */
#include "OYRXDBGrid.h"

#include "FileTestSupport.h"
#include "FirebirdTestSupport.h"
#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "K_OyRxDBGridGenelU.h"
#include "controls/ControlsTestSupport.h"
#include "OyGenelU.h"
#include "OyGridEditors.h"
#include "SerialDate.h"
#include "SqlConnection.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Columns of the editor fixture, in field order.
enum Col { cID, cTARIH, cSAAT, cANI, cANI2, cAKTIF, cDURUM, cTUTAR, cNOTLAR, cBAYRAK, cCount };

// Gives a date's serial day number. Fractions of a day carry the time, as in (14*60+30)/1440 for
// 14:30 further down.
double Day(int y, int m, int d)
{
    return DaySerial::FromDate(QDate(y, m, d));
}

// Field order here must match Col, since Field(c) indexes the table's fields by position.
void Define(TOyMemoryData &table)
{
    table.FieldDefs().Add(QStringLiteral("ID"), platform::ftInteger);
    table.FieldDefs().Add(QStringLiteral("TARIH"), platform::ftDate);
    table.FieldDefs().Add(QStringLiteral("SAAT"), platform::ftTime);
    table.FieldDefs().Add(QStringLiteral("ANI"), platform::ftTimeStamp);
    table.FieldDefs().Add(QStringLiteral("ANI2"), platform::ftDateTime);
    table.FieldDefs().Add(QStringLiteral("AKTIF"), platform::ftInteger);
    table.FieldDefs().Add(QStringLiteral("DURUM"), platform::ftString, 60);
    table.FieldDefs().Add(QStringLiteral("TUTAR"), platform::ftFloat);
    table.FieldDefs().Add(QStringLiteral("NOTLAR"), platform::ftMemo);
    table.FieldDefs().Add(QStringLiteral("BAYRAK"), platform::ftBoolean);
    table.CreateDataSet();
}

// Registered below as the handler for file URLs. Qt calls the slot open by name, which needs
// Q_OBJECT and the moc include at the end of the file.
class RecordingOpener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Records each URL instead of launching a browser.
    void open(const QUrl &url) { opened.append(url); }
};

// A shown, active grid over a memory table of `rows` records, with the program's
// folders in a temporary folder and a general component that answers its messages.
struct EditorsFixture : ::testing::Test
{
    QApplication &app = testsupport::Application();
    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    QStringList messages;
    TOyMemoryData table;
    TDataSource source;
    std::unique_ptr<TOYRXDBGrid> grid;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        genel = gridtest::MakeGenel<TOyGenelCmp>(dir);
        // Keeps every message text and accepts it, so no message box blocks the test.
        genel->SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            messages.append(text);
            accept = true;
        });
        Define(table);
    }

    void AddRows(int rows)
    {
        // Values follow field order. For record i: TARIH is 1 Jan 2024 plus i days, SAAT is noon,
        // ANI is 06:00 on 1 Feb, ANI2 is 18:00 on 1 Mar, AKTIF is i%2, DURUM is "1", TUTAR is
        // 2.5*i, NOTLAR is "not i" and BAYRAK is true. Record 2 thus has AKTIF 0 and TUTAR 5.
        for (int i = 1; i <= rows; ++i)
            table.AppendRecord({i, Day(2024, 1, 1) + i, 0.5, Day(2024, 2, 1) + 0.25, Day(2024, 3, 1) + 0.75, i % 2,
                                QStringLiteral("1"), 2.5 * i, QStringLiteral("not %1").arg(i), true});
        // Back to record 1, so the grid opens on row 0.
        table.First();
    }

    // Shows the grid with the given options; the general component is set first.
    bool Show(int rows = 3, QSize size = QSize(900, 300))
    {
        AddRows(rows);
        grid = std::make_unique<TOYRXDBGrid>();
        grid->SetBoolControlsList({QStringLiteral("AKTIF"), QStringLiteral("BAYRAK")});
        // Texts and values alternate: items a, b and c, with values 1 and 2. The last item, c, has
        // no value.
        grid->SetOy_ComboList({QStringLiteral("DURUM=a|1|b|2|c")});
        grid->SetOyGenel1(genel.get());
        // The UK locale fixes day/month/year order, so typed digits 15032025 read as 15/03/2025.
        grid->DGDateEdit()->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        source.SetDataSet(&table);
        grid->SetDataSource(&source);
        // Runs once every property is set, before the grid is shown.
        grid->Loaded();
        grid->resize(size);
        grid->show();
        if (!QTest::qWaitForWindowExposed(grid.get()))
            return false;
        grid->activateWindow();
        grid->setFocus();
        // Key clicks go to the focus widget, so the grid must be active and focused. The result
        // lets callers ASSERT on it.
        return QTest::qWaitForWindowActive(grid.get()) && QTest::qWaitFor([this] { return grid->hasFocus(); }, 2000);
    }

    TColumn *Column(int c) const { return grid->Columns().Items(c); }
    TField *Field(int c) const { return table.Fields()[c]; }

    void Select(int row, int column)
    {
        grid->setCurrentIndex(grid->model()->index(row, column));
    }

    // Whether editor shows over the current cell (the check box 2 pixels in).
    bool OverCurrentCell(QWidget *editor, int inset = 0) const
    {
        // Shifts only the top-left corner by inset. The check box sits 2 px in from the cell's
        // top-left and shares its bottom-right.
        const QRect cell = grid->visualRect(grid->currentIndex()).adjusted(inset, inset, 0, 0);
        return editor->isVisible() && editor->geometry() == cell;
    }

    bool WaitOver(QWidget *editor, int inset = 0)
    {
        // Placement can wait for paint events, so this polls for up to 3 seconds.
        return QTest::qWaitFor([&] { return OverCurrentCell(editor, inset); }, 3000);
    }

    // Types text where the focus is, one key at a time, as a user would.
    static void Type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
};

// --- editors over the current cell -----------------------------------------------------

struct PlacementCase
{
    const char *what;
    int column;
    int dropDownRows;
    const char *editor; // "date", "time", "check", "combo" or "" for none
};

class EditorPlacement : public EditorsFixture, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(EditorPlacement, TheColumnsEditorLiesOverTheCurrentCellAndF2FocusesIt)
{
    const PlacementCase &c = GetParam();
    ASSERT_TRUE(Show());
    Column(c.column)->SetDropDownRows(c.dropDownRows);
    Select(1, c.column);
    // Paired index by index with kinds below.
    QWidget *editors[] = {grid->DGDateEdit(), grid->DGTimeEdit(), grid->DGCheckBox(), grid->DGComboBox()};
    const QString kinds[] = {QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("check"),
                             QStringLiteral("combo")};
    const QString expected = QString::fromLatin1(c.editor);
    if (expected.isEmpty()) {
        // Give the grid a full paint, then no editor may show.
        grid->viewport()->repaint();
        for (QWidget *e : editors)
            EXPECT_FALSE(e->isVisible());
        return;
    }
    QWidget *editor = nullptr;
    for (int i = 0; i < 4; ++i)
        if (kinds[i] == expected)
            editor = editors[i];
    ASSERT_NE(editor, nullptr);
    // Only the check box sits 2 px inside the cell.
    ASSERT_TRUE(WaitOver(editor, expected == u"check" ? 2 : 0));
    EXPECT_EQ(editor->parentWidget(), grid->viewport());
    for (QWidget *e : editors)
        if (e != editor)
            EXPECT_FALSE(e->isVisible());

    // F2 moves the focus from the grid into the overlay editor.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 2000));
}

// Drop-down rows of 99 turn a timestamp column from the date editor to the time editor, and leave
// a date-time column with none.
const PlacementCase kPlacements[] = {
    {"a date field gets the date editor", cTARIH, 7, "date"},
    {"a time field gets the time editor", cSAAT, 7, "time"},
    {"a timestamp gets the date editor", cANI, 7, "date"},
    {"a timestamp with 99 drop-down rows gets the time editor", cANI, 99, "time"},
    {"a date-time with 99 drop-down rows gets none", cANI2, 99, ""},
    {"a listed flag gets the check box", cAKTIF, 7, "check"},
    {"a Boolean listed flag gets the check box", cBAYRAK, 7, "check"},
    {"a coded value gets the combo", cDURUM, 7, "combo"},
    {"a plain text gets none", cID, 7, ""},
};
INSTANTIATE_TEST_SUITE_P(Kinds, EditorPlacement, ::testing::ValuesIn(kPlacements));

TEST_F(EditorsFixture, AStampListedTimestampGetsNoEditorAndAReadOnlyGridNone)
{
    ASSERT_TRUE(Show());
    // A timestamp in the stamp list gets no overlay editor, even though a plain timestamp gets the
    // date editor.
    grid->SetTStampControlsList({QStringLiteral("ANI")});
    Select(0, cANI);
    grid->viewport()->repaint();
    EXPECT_FALSE(grid->DGDateEdit()->isVisible());
    EXPECT_FALSE(grid->DGTimeEdit()->isVisible());

    // Once the grid is read-only, not even a date field shows its editor.
    grid->SetReadOnly(true);
    Select(0, cTARIH);
    grid->viewport()->repaint();
    EXPECT_FALSE(grid->DGDateEdit()->isVisible());
}

TEST_F(EditorsFixture, ClosingTheDataSetUnbindsAndHidesTheEditors)
{
    ASSERT_TRUE(Show());
    Select(0, cDURUM);
    ASSERT_TRUE(WaitOver(grid->DGComboBox()));
    // Closing the data set both hides the combo and clears its binding.
    table.Close();
    EXPECT_FALSE(grid->DGComboBox()->isVisible());
    EXPECT_EQ(grid->DGComboBox()->DataSource(), nullptr);
    EXPECT_TRUE(grid->DGComboBox()->DataField().isEmpty());
}

TEST_F(EditorsFixture, EditorsFollowTheCurrentCellAfterScrolling)
{
    // Sixty rows in a small grid need both scroll bars.
    ASSERT_TRUE(Show(60, QSize(260, 200)));
    Select(0, cTARIH);
    ASSERT_TRUE(WaitOver(grid->DGDateEdit()));
    // Down the rows: the editor goes with the current cell.
    for (int i = 0; i < 25; ++i)
        QTest::keyClick(grid.get(), Qt::Key_Down);
    // Twenty-five Down keys from row 0 land on row 25.
    EXPECT_EQ(grid->currentIndex().row(), 25);
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(WaitOver(grid->DGDateEdit()));
    // Sideways: the combo column scrolls into view and its editor lies over it.
    Select(25, cDURUM);
    EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(WaitOver(grid->DGComboBox()));
    EXPECT_FALSE(grid->DGDateEdit()->isVisible()) << "leaving the column hides the editor";
}

// A jump places the check box over the focused cell's new place at once, before any
// repaint; a jump that leaves the cell out of view hides it.
TEST_F(EditorsFixture, AJumpPlacesTheCheckBoxOverTheFocusedCellAtOnce)
{
    // Two hundred rows, so Ctrl+End and Page Up move by far more than the visible rows.
    ASSERT_TRUE(Show(200, QSize(500, 220)));
    // The last column holds a flag: Ctrl+End, to the last row's last cell, stays in it.
    Select(0, cBAYRAK);
    TOyDGCheckBox *check = grid->DGCheckBox();
    ASSERT_TRUE(WaitOver(check, 2));
    const struct
    {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    } jumps[] = {
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 199},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, -1},
        {"Page Up again", Qt::Key_PageUp, Qt::NoModifier, -1},
        {"Ctrl+End again", Qt::Key_End, Qt::ControlModifier, 199},
    };
    for (const auto &j : jumps) {
        QTest::keyClick(grid.get(), j.key, j.modifiers);
        if (j.row >= 0)
            EXPECT_EQ(grid->currentIndex().row(), j.row) << j.what;
        EXPECT_EQ(grid->currentIndex().column(), cBAYRAK) << j.what;
        EXPECT_TRUE(OverCurrentCell(check, 2)) << j.what << ": at " << check->geometry().top() << ", the cell at "
                                               << grid->visualRect(grid->currentIndex()).top();
    }
    // Scrolled away from the focused cell: the check box does not stay over another row.
    grid->verticalScrollBar()->setValue(0);
    EXPECT_FALSE(check->isVisible());
}

// --- keys through the editors ----------------------------------------------------------

struct DateTabCase
{
    const char *what;
    int column;
    double timeOfDay; // what the field keeps of its time
};

class DateTab : public EditorsFixture, public ::testing::WithParamInterface<DateTabCase> {};

TEST_P(DateTab, TabStoresTheTypedDateAndMovesToTheNextCell)
{
    const DateTabCase &c = GetParam();
    ASSERT_TRUE(Show());
    Select(1, c.column);
    ASSERT_TRUE(WaitOver(grid->DGDateEdit()));
    // The first digit typed on the grid goes to the editor, which keeps the focus.
    QTest::keyClick(grid.get(), '1');
    ASSERT_TRUE(grid->DGDateEdit()->hasFocus());
    Type(QStringLiteral("5032025"));
    EXPECT_EQ(grid->DGDateEdit()->text(), QStringLiteral("15/03/2025"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab leaves the editor and moves the grid one column to the right, on the same row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->currentIndex().column() == c.column + 1; }, 3000));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_TRUE(grid->hasFocus());
    // Row 1 is record 2.
    EXPECT_EQ(table.RecNo(), 2);
    // The date replaces only the day part: ANI2 keeps the 0.75 (18:00) that AddRows gave it.
    EXPECT_DOUBLE_EQ(Field(c.column)->AsDateTime(), Day(2025, 3, 15) + c.timeOfDay);
    // Posting, then moving away and back re-reads the stored record rather than the edit buffer.
    table.Post();
    table.First();
    table.Next();
    EXPECT_DOUBLE_EQ(Field(c.column)->AsDateTime(), Day(2025, 3, 15) + c.timeOfDay);
    EXPECT_FALSE(grid->DGDateEdit()->isVisible());
}

const DateTabCase kDateTabs[] = {
    {"a date", cTARIH, 0},
    {"a date-time keeps its time of day", cANI2, 0.75},
};
INSTANTIATE_TEST_SUITE_P(Fields, DateTab, ::testing::ValuesIn(kDateTabs));

// The date editor writes the date as its cell shows it (the field's display format),
// whatever the locale's short date format is, over the cell's own rectangle.
TEST_F(EditorsFixture, TheDateEditorTakesTheCellsDisplayFormat)
{
    ASSERT_TRUE(Show());
    // GetDateFormat writes "/" for the separator.
    struct Case { const char *format; const char *editorFormat; char separator; };
    for (const Case &c : {Case{"dd.mm.yyyy", "DD/MM/YYYY", '.'}, Case{"yyyy-mm-dd", "YYYY/MM/DD", '-'}}) {
        // Each case sets the display format, leaves the column and comes back, so the editor picks
        // up the new format.
        auto *date = qobject_cast<TDateTimeField *>(Field(cTARIH));
        ASSERT_NE(date, nullptr);
        date->SetDisplayFormat(QLatin1String(c.format));
        Select(0, cID);
        Select(1, cTARIH);
        ASSERT_TRUE(WaitOver(grid->DGDateEdit())) << c.format;
        EXPECT_EQ(grid->DGDateEdit()->GetDateFormat(), QLatin1String(c.editorFormat));
        // The separator in the rules is the display format's own character, unlike the "/" in
        // GetDateFormat.
        EXPECT_EQ(grid->DGDateEdit()->Rules().Separator(), QLatin1Char(c.separator));
        TRecordPeek peek(&table, 1);
        EXPECT_EQ(grid->DGDateEdit()->text(), date->DisplayText()) << c.format;
    }
}

TEST_F(EditorsFixture, TabStoresTheTypedTimeAndMovesOn)
{
    ASSERT_TRUE(Show());
    Select(0, cSAAT);
    ASSERT_TRUE(WaitOver(grid->DGTimeEdit()));
    // The digit 1 followed by 430 types 14:30.
    QTest::keyClick(grid.get(), '1');
    ASSERT_TRUE(grid->DGTimeEdit()->hasFocus());
    Type(QStringLiteral("430"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->currentIndex().column() == cSAAT + 1; }, 3000));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // A day fraction is not exact in binary, so a tolerance is used.
    EXPECT_NEAR(Field(cSAAT)->AsDateTime(), (14 * 60 + 30) / 1440.0, 1e-9);
}

TEST_F(EditorsFixture, EnterInTheComboHandsTabToTheGridAndArrowsMoveRows)
{
    ASSERT_TRUE(Show());
    Select(0, cDURUM);
    ASSERT_TRUE(WaitOver(grid->DGComboBox()));
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_TRUE(grid->DGComboBox()->hasFocus());
    // Down inside the combo moves the grid to row 1 and leaves the combo's choice alone.
    QTest::keyClick(grid->DGComboBox(), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->currentIndex().row() == 1; }, 2000))
        << "the arrow moved the grid one row, not the combo's choice";
    EXPECT_EQ(grid->currentIndex().column(), cDURUM);
    // Return in the combo acts as Tab: the grid moves to TUTAR and stays on row 1.
    QTest::keyClick(grid->DGComboBox(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->currentIndex().column() == cTUTAR; }, 2000));
    EXPECT_EQ(grid->currentIndex().row(), 1) << "one key moves one step";
}

TEST_F(EditorsFixture, TheComboListsItemsAndStoresTheirValues)
{
    ASSERT_TRUE(Show());
    Select(0, cDURUM);
    ASSERT_TRUE(WaitOver(grid->DGComboBox()));
    TOyDGComboBox *combo = grid->DGComboBox();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // Only two values exist, because c has none.
    EXPECT_EQ(combo->Values(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("a")) << "the stored 1 shows as a";
    // "b" typed on the grid goes to the combo, which picks b and stores its value.
    QTest::keyClick(grid.get(), 'b');
    EXPECT_TRUE(combo->hasFocus());
    EXPECT_EQ(combo->currentText(), QStringLiteral("b"));
    EXPECT_EQ(Field(cDURUM)->AsString(), QStringLiteral("2"));
}

struct TickCase
{
    const char *what;
    int column;
    bool readOnlyColumn;
    QVariant before, after;
    // Caption2 holds two parts split by ";". The first is shown when checked and the second when
    // unchecked, e.g. Evet for AKTIF 1 and Hayır for BAYRAK false.
    const char *caption; // the caption Caption2 gives the new state
};

class SpaceTicks : public EditorsFixture, public ::testing::WithParamInterface<TickCase> {};

TEST_P(SpaceTicks, SpaceOnTheGridClicksTheCheckBox)
{
    const TickCase &c = GetParam();
    ASSERT_TRUE(Show());
    Column(c.column)->SetReadOnly(c.readOnlyColumn);
    Select(1, c.column); // record 2: AKTIF 0, BAYRAK true
    ASSERT_TRUE(WaitOver(grid->DGCheckBox(), 2));
    grid->DGCheckBox()->SetCaption2(QStringLiteral("Evet;Hayır"));
    EXPECT_EQ(Field(c.column)->Value(), c.before);
    QTest::keyClick(grid.get(), Qt::Key_Space);
    // Space toggles the field through the check box and leaves the focus in it.
    EXPECT_TRUE(grid->DGCheckBox()->hasFocus());
    EXPECT_EQ(Field(c.column)->Value(), c.after);
    EXPECT_EQ(grid->DGCheckBox()->text(), QString::fromUtf8(c.caption));
    // Tab in the box goes on to the next cell.
    QTest::keyClick(grid->DGCheckBox(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->currentIndex().column() != c.column; }, 2000));
}

const TickCase kTicks[] = {
    {"an integer flag takes 1", cAKTIF, false, QVariant(0), QVariant(1), "Evet"},
    {"also on a read-only column", cAKTIF, true, QVariant(0), QVariant(1), "Evet"},
    {"a Boolean flag takes false", cBAYRAK, false, QVariant(true), QVariant(false), "Hayır"},
};
INSTANTIATE_TEST_SUITE_P(Flags, SpaceTicks, ::testing::ValuesIn(kTicks));

// --- grid keys -------------------------------------------------------------------------

TEST_F(EditorsFixture, CtrlCCopiesTheCellAndABlankCellLeavesTheClipboard)
{
    ASSERT_TRUE(Show());
    Select(1, cID);
    // A sentinel text shows whether the copy wrote anything.
    QGuiApplication::clipboard()->setText(QStringLiteral("önceki"));
    QTest::keyClick(grid.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2"));

    table.Edit();
    // Makes ID null, so the cell is blank.
    Field(cID)->Clear();
    table.Post();
    QGuiApplication::clipboard()->setText(QStringLiteral("önceki"));
    QTest::keyClick(grid.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("önceki"));
}

TEST_F(EditorsFixture, CtrlEndIsDiscardedWithoutKeyVkEnd)
{
    ASSERT_TRUE(Show(10));
    Select(0, cID);
    // Without KeyVK_END, Ctrl+End is dropped. With it, the grid goes to row 9, the last of the 10.
    grid->SetKeyVK_END(false);
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    grid->SetKeyVK_END(true);
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex().row(), 9);
}

TEST_F(EditorsFixture, CtrlKeypadMinusAndPlusSizeColumnsOfAReadOnlyGrid)
{
    ASSERT_TRUE(Show());
    Select(0, cDURUM);
    const Qt::KeyboardModifiers keypad = Qt::ControlModifier | Qt::KeypadModifier;
    // An editable grid ignores Ctrl with keypad minus or plus.
    QTest::keyClick(grid.get(), Qt::Key_Minus, keypad);
    EXPECT_NE(Column(cDURUM)->Width(), 50) << "an editable grid keeps its widths";

    grid->SetReadOnly(true);
    table.Edit();
    Field(cDURUM)->SetAsString(QStringLiteral("uzun bir durum açıklaması"));
    table.Post();
    QTest::keyClick(grid.get(), Qt::Key_Minus, keypad);
    // On a read-only grid, minus sets the width to 50 and plus fits the column to its widest text
    // plus 3 px.
    EXPECT_EQ(Column(cDURUM)->Width(), 50);
    QTest::keyClick(grid.get(), Qt::Key_Plus, keypad);
    const QFontMetrics fm(Column(cDURUM)->Font().Font);
    EXPECT_EQ(Column(cDURUM)->Width(), fm.horizontalAdvance(QStringLiteral("uzun bir durum açıklaması")) + 3);
}

TEST_F(EditorsFixture, EnterFollowsTheCustomOrderOfFields)
{
    ASSERT_TRUE(Show());
    const QString orderFile = grid->GetTabOrderFileName();
    ASSERT_FALSE(orderFile.isEmpty());
    // The file's first line is "1", followed by the fields in their order.
    TUtils::StrToFile(orderFile, QStringLiteral("1\nTARIH\nDURUM"));
    grid->LoadTabOrder();
    grid->SetOy_CustomTabOrder(true);
    Select(0, cTARIH);
    ASSERT_TRUE(WaitOver(grid->DGDateEdit()));
    // Enter follows the file order from TARIH straight to DURUM, skipping the columns between
    // them.
    QTest::keyClick(grid.get(), Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), cDURUM) << "Enter is no key for the date editor";
    EXPECT_FALSE(grid->DGDateEdit()->hasFocus());
}

// --- float cells as expressions --------------------------------------------------------

TEST_F(EditorsFixture, AFloatCellTakesAnExpressionAndABadTextKeepsTheValue)
{
    ASSERT_TRUE(Show());
    bool ownHandlerRan = false;
    // This handler is set before the column is entered, so the grid must keep calling it while it
    // is in the column.
    Field(cTUTAR)->SetOnSetText([&](TField *f, const QString &text) {
        ownHandlerRan = true;
        f->SetAsString(text);
    });
    Field(cTUTAR)->SetValidChars(QStringLiteral("0123456789"));
    Select(0, cTUTAR);
    // Entering the column clears ValidChars, so operators can be typed. Leaving restores them.
    EXPECT_TRUE(Field(cTUTAR)->ValidChars().isEmpty()) << "every character is admitted while in the column";

    // What the cell's editor writes when it closes.
    table.Edit();
    // The text is worked out as an expression, 12*3 = 36.
    Field(cTUTAR)->SetText(QStringLiteral("12*3"));
    EXPECT_EQ(Field(cTUTAR)->AsFloat(), 36);
    EXPECT_TRUE(ownHandlerRan) << "the form's own handler still runs";
    // An incomplete expression keeps the old 36 and posts one message through the hook.
    Field(cTUTAR)->SetText(QStringLiteral("12*"));
    EXPECT_EQ(Field(cTUTAR)->AsFloat(), 36);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Hatalı işlem girişi.")});
    // An empty cell stays empty after a bad text (its fallback is no value, not 0).
    Field(cTUTAR)->Clear();
    // A bad text leaves a null field null, and posts a second message.
    Field(cTUTAR)->SetText(QStringLiteral("3+"));
    EXPECT_TRUE(Field(cTUTAR)->IsNull());
    EXPECT_EQ(messages.size(), 2);
    // Parentheses are honoured: (1+2)*3 = 9.
    Field(cTUTAR)->SetText(QStringLiteral("(1+2)*3"));
    EXPECT_EQ(Field(cTUTAR)->AsFloat(), 9);
    table.Post();

    // Leaving the column gives the field back its own handler and characters.
    Select(0, cID);
    EXPECT_EQ(Field(cTUTAR)->ValidChars(), QStringLiteral("0123456789"));
    table.Edit();
    ownHandlerRan = false;
    // Outside the column, text goes straight to the form's handler again.
    Field(cTUTAR)->SetText(QStringLiteral("7"));
    EXPECT_TRUE(ownHandlerRan);
    EXPECT_EQ(Field(cTUTAR)->AsFloat(), 7);
    table.Cancel();
}

// --- auto-fit --------------------------------------------------------------------------

struct FitCase
{
    const char *what;
    int current;   // record number the grid is on
    int wide;      // record number holding the wide text
    bool measured; // whether that record is among those measured
};

class AutoFit : public EditorsFixture, public ::testing::WithParamInterface<FitCase> {};

// The window is a hundred records around the current one, clipped at the start. Record 30 measures
// 1 to 100, and record 200 measures 150 to 249.
TEST_P(AutoFit, MeasuresAHundredRecordsAroundTheCurrentOne)
{
    const FitCase &c = GetParam();
    ASSERT_TRUE(Show(260));
    // Forty W characters are far wider than any other DURUM text, "1".
    const QString wideText(40, u'W');
    table.SetRecNo(c.wide);
    table.Edit();
    Field(cDURUM)->SetAsString(wideText);
    table.Post();
    table.SetRecNo(c.current);
    grid->AutoFitColumns();
    // Measuring moves through records, yet the current record must be restored.
    EXPECT_EQ(table.RecNo(), c.current) << "the position is kept";
    const QFontMetrics fm(Column(cDURUM)->Font().Font);
    // A fitted column is the text's advance plus 3 px.
    const int wide = fm.horizontalAdvance(wideText) + 3;
    if (c.measured)
        EXPECT_EQ(Column(cDURUM)->Width(), wide);
    else
        EXPECT_LT(Column(cDURUM)->Width(), wide);
}

const FitCase kFits[] = {
    {"record 30 measures record 1", 30, 1, true},
    {"record 30 measures record 100", 30, 100, true},
    {"record 30 does not measure record 101", 30, 101, false},
    {"record 200 measures record 150", 200, 150, true},
    {"record 200 measures record 249", 200, 249, true},
    {"record 200 does not measure record 149", 200, 149, false},
    {"record 200 does not measure record 250", 200, 250, false},
};
INSTANTIATE_TEST_SUITE_P(Records, AutoFit, ::testing::ValuesIn(kFits));

TEST_F(EditorsFixture, AutoFitWithoutRecordsFitsTheTitles)
{
    ASSERT_TRUE(Show(0));
    Column(cNOTLAR)->Title().Caption = QStringLiteral("Açıklama notları");
    grid->AutoFitColumns();
    const QFontMetrics fm(Column(cNOTLAR)->Title().Font.Font);
    // With no records, the title decides the width: its advance plus 5 plus 3.
    EXPECT_EQ(Column(cNOTLAR)->Width(), fm.horizontalAdvance(QStringLiteral("Açıklama notları")) + 5 + 3);
    EXPECT_GT(Column(cID)->Width(), 3);
}

// --- double click, blink timer, scroll bars --------------------------------------------

TEST_F(EditorsFixture, DoubleClickingAnHtmlMemoOpensItInTheBrowser)
{
    ASSERT_TRUE(Show());
    const QString html = QStringLiteral("<HTML><body>Fatura açıklaması</body></HTML>");
    table.Edit();
    Field(cNOTLAR)->SetAsString(html);
    table.Post();
    RecordingOpener opener;
    // Routes file URLs to opener, so the double click does not start a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    // Clicking first makes the cell current before the double click.
    gridtest::ClickCell(*grid, 0, cNOTLAR);
    const QRect r = grid->visualRect(grid->model()->index(0, cNOTLAR));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    // Unset before any assertion can end the test, so the handler never stays registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // The memo is written to TempHtmlFile.html in the general component's temp folder, and that
    // file is opened.
    const QString file = genel->TempDizini() + QStringLiteral("TempHtmlFile.html");
    ASSERT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(html));
}

TEST_F(EditorsFixture, DoubleClickingAMemoOpensTheMemoPanelAtItsStoredSize)
{
    ASSERT_TRUE(Show());
    grid->setObjectName(QStringLiteral("GridFis"));
    QObject owner;
    owner.setObjectName(QStringLiteral("FisForm"));
    // The size file is named after the source's owner, the grid and the field. The source is a
    // fixture member, so it is detached again before owner, which would delete its children, goes
    // out of scope.
    source.setParent(&owner);
    const QString sizeFile = genel->IniDizini() + QStringLiteral("FisForm_GridFis_NOTLAR.ini");
    // The width is a number and is applied. The height is not, so the panel keeps its current
    // height.
    TUtils::StrToFile(sizeFile, QStringLiteral("PANELBLOB_W=321\nPANELBLOB_H=bad"));
    TK_OyRxDBGridGenelF *form = K_OyRxDBGridGenelF();
    const int oldHeight = form->PanelBLOB()->height();
    QSize shownSize;
    QString shownText;
    bool readOnly = true;
    // Answers the next dialog: records what it shows, writes a new text and accepts it.
    testsupport::DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
        shownSize = form->PanelBLOB()->size();
        shownText = form->MemoBLOB()->toPlainText();
        readOnly = form->MemoBLOB()->isReadOnly();
        form->MemoBLOB()->setPlainText(QStringLiteral("yeni not"));
        dialog->accept();
        return true;
    });
    gridtest::ClickCell(*grid, 1, cNOTLAR);
    const QRect r = grid->visualRect(grid->model()->index(1, cNOTLAR));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(answer.Done());
    source.setParent(nullptr);
    EXPECT_EQ(shownText, QStringLiteral("not 2"));
    EXPECT_EQ(shownSize.width(), 321);
    EXPECT_EQ(form->PanelBLOB()->size(), QSize(321, oldHeight)) << "a height that is no number keeps the current one";
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(Field(cNOTLAR)->AsString(), QStringLiteral("yeni not"));
    const QString sizes = TUtils::FileToStr(sizeFile);
    // The file is written back with CRLF line ends and the height actually used.
    EXPECT_EQ(sizes, QStringLiteral("PANELBLOB_W=321\r\nPANELBLOB_H=%1\r\n").arg(oldHeight));
}

TEST_F(EditorsFixture, F2OnAStampListedFieldOpensTheDateAndTimePanel)
{
    ASSERT_TRUE(Show());
    grid->SetTStampControlsList({QStringLiteral("ANI")});
    // The panel's group takes its title from this caption.
    Column(cANI)->Title().Caption = QStringLiteral("Kayıt anı");
    Select(0, cANI);
    TK_OyRxDBGridGenelF *form = K_OyRxDBGridGenelF();
    QString caption, timeField;
    testsupport::DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
        caption = form->GroupDATE()->title();
        timeField = form->OyDBTimeEdit1()->DataField();
        // Rejecting must leave the field as it was.
        dialog->reject();
        return true;
    });
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(caption, QStringLiteral("Kayıt anı"));
    EXPECT_EQ(timeField, QStringLiteral("ANI"));
    EXPECT_EQ(Field(cANI)->AsDateTime(), Day(2024, 2, 1) + 0.25) << "a cancelled panel changes nothing";
}

TEST_F(EditorsFixture, AKeyTypedWhileTheGridsEditorIsOpenOnAStampListedFieldOpensThePanel)
{
    ASSERT_TRUE(Show());
    grid->SetTStampControlsList({QStringLiteral("ANI")});
    Select(0, cANI);
    int panels = 0;
    testsupport::DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
        ++panels;
        dialog->reject();
        return true;
    });
    // The character opens the grid's editor, which hands it to the grid's key step.
    QTest::keyClick(grid.get(), '1');
    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(panels, 1);
    ASSERT_TRUE(grid->EditorMode());
    // The editor's text equals the field's text, so the typed 1 never reached it.
    EXPECT_EQ(grid->InplaceEditor()->text(), Field(cANI)->Text()) << "the character went to the panel, not the text";
    EXPECT_EQ(Field(cANI)->AsDateTime(), Day(2024, 2, 1) + 0.25);
}

// --- the grid's own editor beside the overlay editors ------------------------------------

struct OwnEditorCase
{
    const char *what;
    int column;
    bool opens; // whether the grid's own text editor opens (else the overlay editor owns the cell)
};

class OwnEditor : public EditorsFixture, public ::testing::WithParamInterface<OwnEditorCase> {};

TEST_P(OwnEditor, OpensOnlyWhereNoOverlayEditorIs)
{
    const OwnEditorCase &c = GetParam();
    ASSERT_TRUE(Show());
    Select(1, c.column);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    // The grid's own editor opens only for integer and float columns. Elsewhere InplaceEditor
    // stays null.
    EXPECT_EQ(grid->EditorMode(), c.opens);
    if (c.opens)
        EXPECT_EQ(grid->InplaceEditor()->text(), Field(c.column)->Text());
    else
        EXPECT_EQ(grid->InplaceEditor(), nullptr);
}

const OwnEditorCase kOwnEditors[] = {
    {"Date", cTARIH, false},  {"Time", cSAAT, false},   {"Timestamp", cANI, false},
    {"CheckBox", cAKTIF, false}, {"Combo", cDURUM, false}, {"Memo", cNOTLAR, false},
    {"Integer", cID, true},   {"Float", cTUTAR, true},
};
INSTANTIATE_TEST_SUITE_P(Columns, OwnEditor, ::testing::ValuesIn(kOwnEditors),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(EditorsFixture, AnExpressionTypedIntoAFloatCellStoresItsValue)
{
    ASSERT_TRUE(Show());
    Select(0, cTUTAR);
    // The typed digit opens the grid's own editor with that digit in it.
    QTest::keyClick(grid.get(), '1');
    ASSERT_TRUE(grid->EditorMode());
    Type(QStringLiteral("2*3"));
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("12*3")) << "every character is admitted";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_DOUBLE_EQ(Field(cTUTAR)->AsFloat(), 36);

    // A text that is no expression keeps the value; the editor shows it again.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    grid->InplaceEditor()->selectAll();
    Type(QStringLiteral("12*"));
    // Down leaves the row. The bad text fails, a message is posted and the stored 36 stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Hatalı işlem girişi.")});
    // Re-reads record 1 from the table.
    table.First();
    EXPECT_DOUBLE_EQ(Field(cTUTAR)->AsFloat(), 36);
}

TEST_F(EditorsFixture, TheBlinkTimerFlipsTheBlinkState)
{
    ASSERT_TRUE(Show());
    QTimer *timer = grid->GetTimerDrawCell();
    // The same timer comes back on each call.
    EXPECT_EQ(timer, grid->GetTimerDrawCell());
    EXPECT_EQ(timer->interval(), 2000);
    EXPECT_FALSE(timer->isActive());
    const bool before = grid->DrawCellIsBlink();
    // A 1 ms interval makes the flip quick; the timer is stopped again afterwards.
    timer->setInterval(1);
    timer->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->DrawCellIsBlink() != before; }, 2000));
    timer->stop();
}

TEST_F(EditorsFixture, HideScrollHidesBothScrollBars)
{
    ASSERT_TRUE(Show(60, QSize(200, 150)));
    EXPECT_NE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    grid->SetHideScroll(true);
    // Hiding sets both scroll bars always off; unhiding turns the vertical policy back from always
    // off.
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    grid->SetHideScroll(false);
    EXPECT_NE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// --- over Firebird ---------------------------------------------------------------------

/// A grid over a query of a Firebird fixture database, shown and focused.
struct FirebirdGridView
{
    TADConnection connection;
    TADQuery query;
    TDataSource source;
    TOYRXDBGrid grid;

    /// Opens select and shows the grid (with genel when given); false when the grid
    /// never got the focus.
    bool Open(const testsupport::FirebirdTestDatabase &db, const QString &select, TOyGenelCmp *genel = nullptr)
    {
        connection.SetDriverName(QStringLiteral("IB"));
        connection.SetParams(db.EngineParams());
        connection.Open();
        query.SetConnection(&connection);
        query.SetSQLText(select);
        query.Open();
        source.SetDataSet(&query);
        if (genel)
            grid.SetOyGenel1(genel);
        // The locale is set before the data source, as in the fixture.
        grid.DGDateEdit()->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        grid.SetDataSource(&source);
        grid.resize(500, 200);
        grid.show();
        if (!QTest::qWaitForWindowExposed(&grid))
            return false;
        grid.activateWindow();
        grid.setFocus();
        // Key clicks need the grid focused.
        return QTest::qWaitFor([&] { return grid.hasFocus(); }, 2000);
    }
};

TEST(EditorsOverFirebird, TabStoresTheTypedDateInTheDatabase)
{
    testsupport::Application();
    testsupport::FirebirdTestDatabase db({QStringLiteral(
        "CREATE TABLE GFIS (ID INTEGER NOT NULL PRIMARY KEY, TARIH DATE, TUTAR DOUBLE PRECISION);\n"
        "INSERT INTO GFIS VALUES (1, '2024-01-05', 10);\n"
        "INSERT INTO GFIS VALUES (2, '2024-01-06', 20);\n")});
    // Reports db.Error() when the fixture database could not be made.
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    FirebirdGridView view;
    ASSERT_TRUE(view.Open(db, QStringLiteral("SELECT ID, TARIH, TUTAR FROM GFIS ORDER BY ID")));
    TADConnection &connection = view.connection;
    TADQuery &query = view.query;
    TOYRXDBGrid &grid = view.grid;
    // Row 1, column 1 is the date of ID 2.
    grid.setCurrentIndex(grid.model()->index(1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.DGDateEdit()->isVisible(); }, 3000));

    // The digit 2 followed by 8022025 types 28/02/2025.
    QTest::keyClick(&grid, '2');
    for (QChar c : QStringLiteral("8022025"))
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.currentIndex().column() == 2; }, 3000));
    // Tab left the date in the query's edit buffer; Post writes it to the database.
    query.Post();

    // A separate query reads the stored value back from the database.
    TADQuery check;
    check.SetConnection(&connection);
    check.SetSQLText(QStringLiteral("SELECT TARIH FROM GFIS WHERE ID = 2"));
    check.Open();
    EXPECT_EQ(check.Fields()[0]->AsDateTime(), Day(2025, 2, 28));
}

// A fixture test, for the general component whose hook catches messages; its memory table is not
// used here.
TEST_F(EditorsFixture, TextAndAnExpressionTypedIntoTheGridArePostedToTheDatabase)
{
    testsupport::FirebirdTestDatabase db({QStringLiteral(
        "CREATE TABLE GKART (ID INTEGER NOT NULL PRIMARY KEY, ADI VARCHAR(40), TUTAR DOUBLE PRECISION);\n"
        "INSERT INTO GKART VALUES (1, 'Ahmet', 10);\n"
        "INSERT INTO GKART VALUES (2, 'Zeynep', 20);\n")});
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    FirebirdGridView view;
    ASSERT_TRUE(view.Open(db, QStringLiteral("SELECT ID, ADI, TUTAR FROM GKART ORDER BY ID"), genel.get()));
    TADConnection &connection = view.connection;
    TADQuery &query = view.query;
    TOYRXDBGrid &dbGrid = view.grid;

    dbGrid.setCurrentIndex(dbGrid.model()->index(0, 1));
    // The letter M opens the grid's own editor on ADI with that letter, and ehmet completes the
    // name.
    QTest::keyClick(&dbGrid, 'M');
    ASSERT_TRUE(dbGrid.EditorMode());
    Type(QStringLiteral("ehmet"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(dbGrid.currentIndex().column(), 2);
    QTest::keyClick(&dbGrid, '1');
    Type(QStringLiteral("2*3"));
    // Down leaves row 0, which posts it with ADI changed and TUTAR = 12*3 = 36.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(dbGrid.currentIndex().row(), 1);
    EXPECT_EQ(query.State(), dsBrowse) << "leaving the row posted it";
    // Committing any open transaction lets isql, on its own connection, see the posted row.
    if (connection.InTransaction())
        connection.Commit();

    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT ADI FROM GKART WHERE ID = 1;")), QStringList{QStringLiteral("Mehmet")});
    const QStringList tutar = db.IsqlValues(QStringLiteral("SELECT TUTAR FROM GKART WHERE ID = 1;"));
    ASSERT_EQ(tutar.size(), 1);
    EXPECT_DOUBLE_EQ(tutar.front().toDouble(), 36);
    // Row 2 must be untouched.
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT ADI FROM GKART WHERE ID = 2;")), QStringList{QStringLiteral("Zeynep")});
}

} // namespace

#include "OYRXDBGridEditorsTest.moc"
