/*
 * Drives the process-wide log window through AddLogScr and checks what it shows: its layout, the
 * table's fields and the grid's columns, how entries are numbered and timed, which record stays
 * current as entries arrive, clearing, closing and reopening, logging from a compiled script, and
 * the general component the grid gets. The window exists only once something is logged. LogScrTest
 * makes sure no window is open before each test, and after each test it closes the window and
 * waits until it is freed. Rows reads each row's number and type from the grid model and its
 * message from the table.
 */
#include "F_LogScrU.h"

// Before the general library, whose filter edit has field types of its own.
#include "grid/GridTestSupport.h"

#include "AppTestSupport.h"
#include "OYAlphaControl.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"
#include "OyMemoryData.h"
#include "OySplitterU.h"
#include "RoutineTestSupport.h"
#include "SerialDate.h"
#include "sDBMemo.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::TField;

// One row as the window shows it: the number and type from the grid, the message from
// the table.
struct LogRow
{
    // Display text of grid column 0, the BLKODU column, so an entry number compares as text such
    // as "1".
    QString number;
    // Display text of grid column 2, which the layout test shows is the LOG_TYPE column.
    QString type;
    // Read from the table's LOG_MSG field, because no grid column shows the message.
    QString message;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of rows.
    bool operator==(const LogRow &) const = default;
};

// gtest finds this through argument-dependent lookup, so a failed row comparison prints the three
// texts instead of raw bytes.
void PrintTo(const LogRow &r, std::ostream *os)
{
    *os << '{' << r.number.toStdString() << ", " << r.type.toStdString() << ", " << r.message.toStdString() << '}';
}

class LogScrTest : public ::testing::Test
{
protected:
    // The window is one per process, so a window left open by an earlier test would change the
    // numbering and the current record here; the assertion stops the test before that can happen.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_EQ(TF_LogScrF::Instance(), nullptr) << "a log window was left open";
    }
    // EXPECT rather than ASSERT, so a window that is not freed within the wait is reported but
    // teardown still finishes.
    void TearDown() override { EXPECT_TRUE(CloseLogWindow()); }

    // Closes the process-wide window; true once it is freed.
    static bool CloseLogWindow()
    {
        // A QPointer turns null when the window object is destroyed. The wait below depends on
        // that; a raw pointer would keep its old address.
        QPointer<TF_LogScrF> w = TF_LogScrF::Instance();
        if (!w)
            return true;
        // close() does not free the window at once: the ClosedWindow test sees the old object
        // still alive after Instance() already returns null.
        w->close();
        // Processes events until the window is gone, or gives false after 5000 ms.
        return QTest::qWaitFor([&] { return w.isNull(); }, 5000);
    }

    // Records a failure and returns null when nothing has been logged yet. Otherwise it waits
    // until the window is exposed, so sizes, positions and the memo text have settled before they
    // are checked.
    static TF_LogScrF *ShownWindow()
    {
        TF_LogScrF *w = TF_LogScrF::Instance();
        EXPECT_NE(w, nullptr);
        if (w)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    // Walks the model's rows. For each row, BeginRecordPeek moves the table to that row and
    // returns the previous position, and EndRecordPeek is given that value back, so every row is
    // read without leaving the table on another record.
    static std::vector<LogRow> Rows(TF_LogScrF *w)
    {
        std::vector<LogRow> rows;
        QAbstractItemModel *model = w->DBGrid1()->model();
        TOyMemoryData *table = w->Log_M();
        for (int r = 0; r < model->rowCount(); ++r) {
            const int previous = table->BeginRecordPeek(r);
            rows.push_back({model->index(r, 0).data().toString(), model->index(r, 2).data().toString(),
                            table->FieldByName(QStringLiteral("LOG_MSG"))->AsString()});
            table->EndRecordPeek(previous);
        }
        return rows;
    }
};

// One entry is logged because no window exists before that; its message "ilk" is what the memo
// must show at the end.
TEST_F(LogScrTest, WindowIsLaidOutAsTheLogForm)
{
    AddLogScr(QStringLiteral("Bilgi"), QStringLiteral("ilk"));
    TF_LogScrF *w = ShownWindow();
    ASSERT_NE(w, nullptr);

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Script Log"));
    EXPECT_EQ(w->size(), QSize(709, 545));
    EXPECT_TRUE(w->font().bold());
    EXPECT_EQ(w->font().pointSize(), 8);
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::white));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Checks that the window is centred on the primary screen's free area, allowing up to 2 pixels
    // of Manhattan distance for rounding.
    EXPECT_LE((w->frameGeometry().center() - screen.center()).manhattanLength(), 2);

    // Fields of the log table.
    struct FieldCase {
        const char *name;
        platform::TFieldType type;
        int size;
    };
    // A size of 0 skips the size check. LOG_TYPE's 500 is why the 600-character type in the next
    // test comes back cut to 500.
    const FieldCase fields[] = {{"BLKODU", platform::ftLargeint, 0},
                                {"LOG_TYPE", platform::ftString, 500},
                                {"LOG_TIME", platform::ftTime, 0},
                                {"LOG_MSG", platform::ftMemo, 0}};
    for (const FieldCase &f : fields) {
        TField *field = w->Log_M()->FindField(QString::fromLatin1(f.name));
        ASSERT_NE(field, nullptr) << f.name;
        EXPECT_EQ(field->DataType(), f.type) << f.name;
        if (f.size)
            EXPECT_EQ(field->Size(), f.size) << f.name;
    }

    // The grid's columns, titles, widths and rows.
    struct ColumnCase {
        const char *field;
        const char *title;
        int width; // 0: any
        bool readOnly;
    };
    // Width 0 accepts any width for BLKODU, and only that first column is editable.
    const ColumnCase columns[] = {{"BLKODU", "Sıra No", 0, false},
                                  {"LOG_TIME", "Loglama Zamanı", 139, true},
                                  {"LOG_TYPE", "Log Türü", 398, true}};
    TOYRXDBGrid *grid = w->DBGrid1();
    ASSERT_EQ(grid->Columns().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const ColumnCase &c = columns[i];
        TColumn *col = grid->Columns()[i];
        EXPECT_EQ(col->FieldName(), QString::fromLatin1(c.field));
        EXPECT_EQ(col->Title().Caption, QString::fromUtf8(c.title));
        // The title is also checked through the model's header data, so the caption really reaches
        // the header the grid draws.
        EXPECT_EQ(grid->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(c.title));
        if (c.width)
            EXPECT_EQ(col->Width(), c.width) << c.field;
        EXPECT_EQ(col->ReadOnly(), c.readOnly) << c.field;
        EXPECT_TRUE(col->Alignment() & Qt::AlignLeft) << c.field;
    }
    // Row height 17 is checked three ways: the grid's setting, the height of the first drawn row,
    // and the header.
    EXPECT_EQ(grid->RowsHeight(), 17);
    EXPECT_EQ(grid->rowHeight(0), 17);
    EXPECT_EQ(grid->horizontalHeader()->height(), 17);

    // Top to bottom: grid, a 7-pixel splitter bar, the 192-pixel message box, the button.
    EXPECT_EQ(w->OySplitter1()->handleWidth(), 7);
    EXPECT_EQ(w->OySplitter1()->orientation(), Qt::Vertical);
    QGroupBox *group = w->GroupBox1();
    EXPECT_EQ(group->title(), QStringLiteral("Log Mesajı"));
    EXPECT_EQ(group->height(), 192);
    TsBitBtnOY *button = w->BtnTemizle();
    EXPECT_EQ(button->text(), QStringLiteral("Temizle"));
    EXPECT_EQ(button->height(), 45);
    // Maps each child's origin into window coordinates, so widgets nested in the splitter are
    // compared in one frame.
    const auto top = [w](QWidget *c) { return c->mapTo(w, QPoint()).y(); };
    EXPECT_EQ(top(grid), 0);
    // Less-than rather than equality, because the splitter bar lies between the grid and the group
    // box.
    EXPECT_LT(top(grid) + grid->height(), top(group));
    // The group box sits directly on the button, and the button fills the bottom edge and the full
    // width.
    EXPECT_EQ(top(group) + group->height(), top(button));
    EXPECT_EQ(top(button) + button->height(), w->height());
    EXPECT_EQ(button->width(), w->width());

    TsDBMemo *memo = w->DBMemo1();
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->DataField(), QStringLiteral("LOG_MSG"));
    EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("ilk"));
}

TEST_F(LogScrTest, EntriesAreNumberedAndTimed)
{
    // Serial dates count days, with the time of day as the fraction; reading the clock before and
    // after logging brackets the moment each entry was made.
    const double before = platform::SerialDate::Now();
    AddLogScr(QStringLiteral("Hata"), QStringLiteral("bir"));
    AddLogScr(QStringLiteral("Uyarı"), QStringLiteral("iki\r\nsatır"));
    AddLogScr(QString(600, QLatin1Char('x')), QString());
    const double after = platform::SerialDate::Now();
    TF_LogScrF *w = ShownWindow();
    ASSERT_NE(w, nullptr);

    // The 600-character type is stored cut to LOG_TYPE's 500 characters, CR LF survives inside a
    // message, and an empty message stays empty.
    const std::vector<LogRow> expected = {{"1", "Hata", "bir"},
                                          {"2", "Uyarı", "iki\r\nsatır"},
                                          {"3", QString(500, QLatin1Char('x')), ""}};
    EXPECT_EQ(Rows(w), expected);

    // The time of day the entry was logged (unless the day changed meanwhile).
    const double t = w->Log_M()->FieldByName(QStringLiteral("LOG_TIME"))->AsDateTime();
    // The field holds only a time, so the value is under one day.
    EXPECT_LT(t, 1.0);
    // The bounds are checked only if midnight did not pass between the two clock readings, because
    // the fraction would wrap there.
    if (std::floor(before) == std::floor(after)) {
        // One millisecond as a fraction of a day, 1/(24·60·60·1000); for example 12:00 is 0.5. It
        // allows for rounding of the stored time.
        const double oneMs = 1.0 / 86400000.0;
        EXPECT_GE(t, before - std::floor(before) - oneMs);
        EXPECT_LE(t, after - std::floor(after) + oneMs);
    }
}

// Where the list stands after a new entry: on it when the list stood on the last entry,
// else where the user left it.
struct FollowCase
{
    // Also becomes the test's name suffix through the generator passed to
    // INSTANTIATE_TEST_SUITE_P.
    const char *name;
    int before;    // entries logged first
    int standOn;   // record the user moves to (0: stays where the log left it)
    int expectRec; // record after the new entry
};

// Adds the FollowCase parameter to the log fixture, so each case still gets the open and close
// checks.
class LogScrFollowTest : public LogScrTest, public ::testing::WithParamInterface<FollowCase>
{
};

TEST_P(LogScrFollowTest, KeepsOrFollowsTheCurrentRecord)
{
    const FollowCase &c = GetParam();
    // Logs messages m1 to m<before>, so record n holds "m<n>".
    for (int i = 1; i <= c.before; ++i)
        AddLogScr(QStringLiteral("T"), QStringLiteral("m%1").arg(i));
    TF_LogScrF *w = nullptr;
    // With nothing logged there is no window yet, so nothing can be clicked; the EmptyLog case
    // goes straight to the new entry.
    if (c.before) {
        w = ShownWindow();
        ASSERT_NE(w, nullptr);
        // Grid rows count from 0 and RecNo counts from 1; for example, standOn 2 clicks grid row 1
        // in column 0.
        if (c.standOn)
            gridtest::ClickCell(*w->DBGrid1(), c.standOn - 1, 0);
    }
    AddLogScr(QStringLiteral("T"), QStringLiteral("new"));
    if (!w)
        w = ShownWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Log_M()->RecordCount(), c.before + 1);
    EXPECT_EQ(w->Log_M()->RecNo(), c.expectRec);
    EXPECT_EQ(w->DBGrid1()->currentIndex().row(), c.expectRec - 1);
    // If the new entry became current, the memo shows "new"; otherwise it shows the clicked
    // entry's message. For example, InTheMiddle (3 logged, record 2 clicked) expects record 2 and
    // "m2".
    const QString shown = c.expectRec == c.before + 1 ? QStringLiteral("new") : QStringLiteral("m%1").arg(c.expectRec);
    EXPECT_EQ(w->DBMemo1()->toPlainText(), shown);
}

// LastClicked clicks record 3 of 3, so the list still follows to 4; OnTheFirst and InTheMiddle
// stay where they were clicked.
INSTANTIATE_TEST_SUITE_P(Cases, LogScrFollowTest,
                         ::testing::Values(FollowCase{"EmptyLog", 0, 0, 1}, FollowCase{"OnTheLast", 3, 0, 4},
                                           FollowCase{"LastClicked", 3, 3, 4}, FollowCase{"OnTheFirst", 3, 1, 1},
                                           FollowCase{"InTheMiddle", 3, 2, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// Three entries are logged, so the list starts on the last one before the second row is clicked.
TEST_F(LogScrTest, ClickingARowShowsItsMessage)
{
    for (const char *m : {"birinci", "ikinci", "üçüncü"})
        AddLogScr(QStringLiteral("T"), QString::fromUtf8(m));
    TF_LogScrF *w = ShownWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DBMemo1()->toPlainText(), QStringLiteral("üçüncü"));
    // Row 1 is the second entry; column 2 is its type cell. Clicking any cell of a row makes that
    // row's record current.
    gridtest::ClickCell(*w->DBGrid1(), 1, 2);
    EXPECT_EQ(w->Log_M()->RecNo(), 2);
    EXPECT_EQ(w->DBMemo1()->toPlainText(), QStringLiteral("ikinci"));
    // The memo is for reading: typing changes neither it nor the entry.
    w->DBMemo1()->setFocus();
    QTest::keyClicks(w->DBMemo1(), QStringLiteral("zz"));
    EXPECT_EQ(w->DBMemo1()->toPlainText(), QStringLiteral("ikinci"));
    EXPECT_EQ(w->Log_M()->State(), platform::dsBrowse);
}

TEST_F(LogScrTest, TemizleEmptiesTheLogAndNumberingStartsAgain)
{
    AddLogScr(QStringLiteral("A"), QStringLiteral("1"));
    AddLogScr(QStringLiteral("B"), QStringLiteral("2"));
    TF_LogScrF *w = ShownWindow();
    ASSERT_NE(w, nullptr);
    // Uses a real mouse click on the button, not a direct call, so the button's click path is
    // tested as well.
    QTest::mouseClick(w->BtnTemizle(), Qt::LeftButton);
    EXPECT_EQ(w->Log_M()->RecordCount(), 0);
    EXPECT_EQ(w->DBGrid1()->model()->rowCount(), 0);
    EXPECT_EQ(w->DBMemo1()->toPlainText(), QString());

    AddLogScr(QStringLiteral("C"), QStringLiteral("3"));
    // Clearing keeps the same window: the next entry goes into it and does not open another.
    EXPECT_EQ(TF_LogScrF::Instance(), w);
    // After clearing, numbering starts at 1 again, not at 3.
    EXPECT_EQ(Rows(w), (std::vector<LogRow>{{"1", "C", "3"}}));
}

TEST_F(LogScrTest, ClosedWindowIsFreedAndTheNextEntryOpensANewOne)
{
    AddLogScr(QStringLiteral("A"), QStringLiteral("1"));
    AddLogScr(QStringLiteral("B"), QStringLiteral("2"));
    QPointer<TF_LogScrF> first = ShownWindow();
    ASSERT_TRUE(first);
    // close() returns true when the window accepts the close.
    ASSERT_TRUE(first->close());

    // Logged before the closed window is gone: the entry goes to a new window.
    EXPECT_EQ(TF_LogScrF::Instance(), nullptr);
    AddLogScr(QStringLiteral("C"), QStringLiteral("3"));
    TF_LogScrF *second = ShownWindow();
    ASSERT_NE(second, nullptr);
    // The new window is another object, even though the old one has not been freed yet.
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(Rows(second), (std::vector<LogRow>{{"1", "C", "3"}}));

    // The old window is freed later, during event processing, and Instance() keeps pointing at the
    // new one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    EXPECT_EQ(TF_LogScrF::Instance(), second);
}

TEST_F(LogScrTest, ScriptsLogThroughAddLogScr)
{
    // The null argument runs the script with no general component.
    testsupport::RoutineScript script(nullptr);
    ASSERT_TRUE(script.Compile(QStringLiteral("procedure Run(const T: string);\n"
                                              "begin\n"
                                              "  AddLogScr(T, 'Satır 1'#13#10'Satır 2');\n"
                                              "  AddLogScr('İkinci', T + '!');\n"
                                              "end;")));
    script.Call("Run", {QStringLiteral("Uyarı")});
    TF_LogScrF *w = ShownWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Rows(w), (std::vector<LogRow>{{"1", "Uyarı", "Satır 1\r\nSatır 2"}, {"2", "İkinci", "Uyarı!"}}));
}

TEST_F(LogScrTest, GridGetsTheProcessWideGeneralComponent)
{
    // The test depends on no general component existing yet, so the grid of the first window must
    // get null.
    ASSERT_EQ(GlobalOyGenel(), nullptr);
    AddLogScr(QStringLiteral("A"), QStringLiteral("1"));
    TF_LogScrF *w = ShownWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DBGrid1()->OyGenel1(), nullptr);
    // Closed first, so the next entry opens a new window, created while the general component
    // exists.
    ASSERT_TRUE(CloseLogWindow());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The component's files go into the temporary folder; genel stays alive until the end of the
    // test, after the window is closed at the last line.
    auto genel = gridtest::MakeGenel<TOyGenelCmp>(dir);
    ASSERT_EQ(GlobalOyGenel(), genel.get());
    AddLogScr(QStringLiteral("A"), QStringLiteral("1"));
    w = ShownWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DBGrid1()->OyGenel1(), genel.get());
    // The grid's layout files are the log form's.
    EXPECT_TRUE(w->DBGrid1()->GetIniFileNameUser().contains(QStringLiteral("TF_LogScrF_DBGrid1")))
        << qPrintable(w->DBGrid1()->GetIniFileNameUser());
    ASSERT_TRUE(CloseLogWindow());
}

} // namespace
