/*
 * Checks TOyPopup, which borrows a widget from its window, shows it in a pop-up form beside a
 * control, a point or a view's cell, and later gives it back. The placement tests check that the
 * form starts just past the control's edge. They also check that it switches to the opposite side
 * or is pulled back when the screen edge is in the way. The borrowing tests check that the widget
 * returns to its layout slot or grid cell when the pop-up closes, fails, is destroyed, or loses
 * the widget or its home. The closing tests cover Esc, activating another window, clicks on
 * controls listed as not closing, and NotClosePopup. Later tests cover cell placement, the
 * unrolling mask and use over a modal dialog.
 */
#include "OyPopupU.h"

#include "ControlsTestSupport.h"
#include "PopupFormU.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using testsupport::TestWindow;

// The widget's own rectangle in screen coordinates: its top-left corner is mapped to global and
// its size is kept.
QRect Global(QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QRect Screen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Shows, activates, and waits until the window system reports the window active; false if it never
// does.
bool ShowActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Waits until the pop-up has closed; false when it stayed open past the deadline.
bool WaitClosed(TOyPopup &popup)
{
    // The pop-up is closed when PopupForm() is null; 3000 ms is the deadline.
    return QTest::qWaitFor([&] { return popup.PopupForm() == nullptr; }, 3000);
}

// Lets the activation change and the zero-time close check that follows run.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// --- placement beside a control at the screen's edges ---------------------------------------

struct EdgeCase
{
    const char *name;
    QPoint windowAt;    // the window holding the position control; negative: from the far edge
    QSize popupSize;
    TAlign requested;
    TAlign used;
    bool clampedRight;  // the pop-up ends at the screen's right edge
};

// Each case puts the 180 x 60 window so the requested side has room or not. In
// "below_flips_up_at_the_bottom" the window sits 80 px above the screen's bottom and the edit's
// last row is 47 px above it. An 80 px pop-up below would overrun, so it goes above. In
// "below_clamped_to_the_right_edge" the edit starts 190 px from the right. The 300 px pop-up
// cannot start there and is expected to end at the right edge instead.
const EdgeCase kEdgeCases[] = {
    {"below_with_room", {100, 100}, {150, 80}, alBottom, alBottom, false},
    {"below_flips_up_at_the_bottom", {100, -80}, {150, 80}, alBottom, alTop, false},
    {"above_flips_down_at_the_top", {100, 0}, {150, 80}, alTop, alBottom, false},
    {"above_with_room", {100, 300}, {150, 80}, alTop, alTop, false},
    {"right_with_room", {100, 100}, {150, 80}, alRight, alRight, false},
    {"right_flips_left_at_the_right_edge", {-240, 100}, {150, 80}, alRight, alLeft, false},
    {"left_flips_right_at_the_left_edge", {0, 100}, {150, 80}, alLeft, alRight, false},
    {"below_clamped_to_the_right_edge", {-200, 100}, {300, 80}, alBottom, alBottom, true},
};

class PopupEdges : public ::testing::TestWithParam<EdgeCase>
{
protected:
    void SetUp() override { testsupport::Application(); }
};

TEST_P(PopupEdges, OpensBesideTheControlAndStaysOnScreen)
{
    const EdgeCase &c = GetParam();
    QWidget window(nullptr, Qt::FramelessWindowHint);
    // A negative coordinate counts back from the far edge. For example, y = -80 on a 1080 px high
    // screen gives 1000.
    const QPoint origin(c.windowAt.x() < 0 ? Screen().width() + c.windowAt.x() : c.windowAt.x(),
                    c.windowAt.y() < 0 ? Screen().height() + c.windowAt.y() : c.windowAt.y());
    window.setGeometry(QRect(origin, QSize(180, 60)));
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(10, 10, 120, 24);
    auto *list = new QListWidget(&window);
    list->resize(c.popupSize);
    // The list is hidden in its window before being borrowed. The pop-up form must still take the
    // list's size exactly.
    list->hide();
    ASSERT_TRUE(ShowActive(&window));

    TOyPopup popup;
    popup.ShowPopup(list, edit, c.requested);
    ASSERT_NE(popup.PopupForm(), nullptr);
    // PopupAlign keeps the side that was asked for, while ControlPositionAlign records the side
    // actually used after any flip.
    EXPECT_EQ(popup.PopupAlign, c.requested);
    EXPECT_EQ(popup.ControlPositionAlign, c.used);
    const QRect form = popup.PopupForm()->geometry();
    const QRect at = Global(edit);
    EXPECT_EQ(form.size(), c.popupSize);
    EXPECT_TRUE(Screen().contains(form)) << form.x() << "," << form.y();
    switch (c.used) {
    case alBottom:
        // QRect::bottom() is top + height - 1, so the +1 puts the pop-up on the first pixel after
        // the control, with no overlap and no gap.
        EXPECT_EQ(form.top(), at.bottom() + 1);
        break;
    case alTop:
        EXPECT_EQ(form.bottom() + 1, at.top());
        break;
    case alRight:
        EXPECT_EQ(form.left(), at.right() + 1);
        break;
    case alLeft:
        EXPECT_EQ(form.right() + 1, at.left());
        break;
    default:
        break;
    }
    // In the clamped case the left edge cannot line up with the control, so only the right edge is
    // checked.
    if (c.clampedRight)
        EXPECT_EQ(form.right(), Screen().right());
    else if (c.used == alBottom || c.used == alTop)
        EXPECT_EQ(form.left(), at.left());
    popup.FormPopupClose();
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupEdges, ::testing::ValuesIn(kEdgeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PopupPlacement, PointsOffTheScreenAreClamped)
{
    testsupport::Application();
    TOyPopup popup;
    QListWidget list;
    list.resize(200, 100);
    const QRect s = Screen();
    // A point above and left of the screen goes to (0, 0). A point 10 px from the bottom-right
    // corner is pulled back by the list's full 200 x 100, and a point with room is left as it is.
    EXPECT_EQ(popup.PositionTasmaAyarla(QPoint(-50, -20), &list), QPoint(0, 0));
    EXPECT_EQ(popup.PositionTasmaAyarla(QPoint(s.width() - 10, s.height() - 10), &list),
              QPoint(s.width() - 200, s.height() - 100));
    EXPECT_EQ(popup.PositionTasmaAyarla(QPoint(40, 50), &list), QPoint(40, 50));
}

// --- borrowing and giving back ---------------------------------------------------------------

struct Form : TestWindow
{
    // Add appends in declaration order, so the layout indexes are head 0, first 1, second 2, edit
    // 3 and keep 4; the borrowing tests check against them.
    QLabel *head = Add(new QLabel(QStringLiteral("head")));
    QListWidget *first = Add(new QListWidget);
    QListWidget *second = Add(new QListWidget);
    QLineEdit *edit = Add(new QLineEdit);
    QPushButton *keep = Add(new QPushButton(QStringLiteral("keep")));
};

TEST(PopupBorrowing, ASecondPopupReturnsTheFirstControlToItsLayoutPlace)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    TOyPopup popup;
    auto *layout = qobject_cast<QBoxLayout *>(form.layout());
    popup.ShowPopup(form.first, form.edit, alBottom);
    ASSERT_EQ(popup.PopupControl(), form.first);
    EXPECT_EQ(form.first->window(), popup.PopupForm());
    // While borrowed, the widget is out of its layout altogether and its window is the pop-up
    // form.
    EXPECT_EQ(layout->indexOf(form.first), -1);

    // Opening a second pop-up while one is open is expected to give the first widget back to index
    // 1, visible again, before the second is borrowed.
    popup.ShowPopup(form.second, form.edit, alBottom);
    EXPECT_EQ(popup.PopupControl(), form.second);
    EXPECT_EQ(form.first->parentWidget(), &form);
    EXPECT_EQ(layout->indexOf(form.first), 1);
    EXPECT_TRUE(form.first->isVisible());

    popup.FormPopupClose();
    EXPECT_EQ(layout->indexOf(form.second), 2);
    EXPECT_EQ(popup.PopupForm(), nullptr);
    EXPECT_EQ(popup.PopupControl(), nullptr);
}

TEST(PopupBorrowing, AGridCellIsKept)
{
    TestWindow window;
    auto *holder = window.Add(new QWidget);
    auto *grid = new QGridLayout(holder);
    auto *panel = new QListWidget;
    grid->addWidget(new QLabel(QStringLiteral("a")), 0, 0);
    // The panel sits at row 1, column 2 and spans one row and two columns. Closing must restore
    // both the cell and the span.
    grid->addWidget(panel, 1, 2, 1, 2);
    ASSERT_TRUE(window.ShowActive());
    TOyPopup popup;
    popup.ShowPopup(panel, QPoint(10, 10));
    ASSERT_EQ(panel->window(), popup.PopupForm());
    popup.FormPopupClose();
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(panel), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({1, 2, 1, 2}));
}

TEST(PopupBorrowing, AFailureWhileShowingPutsTheControlBack)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    TOyPopup popup;
    // The creation handler throws. ShowPopup is called outside any EXPECT_THROW, so it must not
    // let the exception out, and it must undo the borrowing.
    popup.OnPopupCreate = [](QObject *) { throw std::runtime_error("no"); };
    popup.ShowPopup(form.first, QPoint(5, 5));
    EXPECT_EQ(popup.PopupForm(), nullptr);
    EXPECT_EQ(form.first->parentWidget(), &form);
    EXPECT_EQ(form.layout()->indexOf(form.first), 1);
    // NotClosePopup must be clear afterwards, or later closes would be held back.
    EXPECT_FALSE(popup.NotClosePopup);
}

TEST(PopupBorrowing, DestroyingThePopupGivesTheControlBack)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    auto popup = std::make_unique<TOyPopup>();
    popup->ShowPopup(form.first, QPoint(5, 5));
    ASSERT_NE(popup->PopupForm(), nullptr);
    // Destroying the TOyPopup while it is open is expected to return the widget to its layout
    // slot.
    popup.reset();
    EXPECT_EQ(form.first->parentWidget(), &form);
    EXPECT_EQ(form.layout()->indexOf(form.first), 1);
}

TEST(PopupBorrowing, TheHostedControlOrItsHomeDestroyedEndsThePopup)
{
    testsupport::Application();
    TOyPopup popup;
    {
        Form form;
        ASSERT_TRUE(form.ShowActive());
        popup.ShowPopup(form.first, QPoint(5, 5));
        // Deleting the hosted widget ends the pop-up at once. The same TOyPopup can then open
        // again with another widget.
        delete form.first;
        EXPECT_EQ(popup.PopupForm(), nullptr);
        popup.ShowPopup(form.second, QPoint(5, 5));
        ASSERT_NE(popup.PopupForm(), nullptr);
    }  // the form (the control's home) goes while the control is borrowed
    EXPECT_EQ(popup.PopupForm(), nullptr);
    EXPECT_EQ(popup.PopupControl(), nullptr);
    Settle();  // the discarded pop-up form (and the orphaned control with it) goes now
}

// --- closing ----------------------------------------------------------------------------------

struct EscCase
{
    const char *name;
    bool escCloses;
};

class PopupEsc : public ::testing::TestWithParam<EscCase>
{
};

TEST_P(PopupEsc, ClosesOnlyWhenSwitchedOn)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    TOyPopup popup;
    // With EscPopupClose off, Esc must change nothing: no close handler call, no return of the
    // widget, and Kapatiliyor left clear.
    popup.EscPopupClose = GetParam().escCloses;
    int closes = 0;
    popup.OnPopupClose = [&](QObject *, TCloseAction &) { ++closes; };
    popup.ShowPopup(form.first, form.edit, alBottom);
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup.PopupForm()));
    // Esc is sent to the borrowed list inside the pop-up, not to the pop-up form.
    QTest::keyClick(form.first, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(popup.PopupForm() == nullptr, GetParam().escCloses);
    EXPECT_EQ(closes, GetParam().escCloses ? 1 : 0);
    EXPECT_EQ(form.first->parentWidget() == &form, GetParam().escCloses);
    // Kapatiliyor is expected set after an Esc close and clear when the pop-up stayed open.
    EXPECT_EQ(popup.Kapatiliyor, GetParam().escCloses);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupEsc, ::testing::Values(EscCase{"on", true}, EscCase{"off", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PopupClosing, ActivatingAnotherWindowClosesIt)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    TOyPopup popup;
    popup.ShowPopup(form.first, form.edit, alBottom);
    // The test waits until the pop-up itself is active, so that activating the other window is
    // what triggers the close.
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup.PopupForm()));
    TestWindow other;
    ASSERT_TRUE(other.ShowActive());
    EXPECT_TRUE(WaitClosed(popup));
    EXPECT_EQ(form.first->parentWidget(), &form);
}

TEST(PopupClosing, AClickOnANotClosingControlKeepsItOpenAndElsewhereClosesIt)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    TOyPopup popup;
    popup.ShowPopup(form.first, form.edit, alBottom);
    // The "keep" button is registered as not closing after the pop-up is shown.
    popup.NotCloseControls({form.keep});
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup.PopupForm()));

    // The cursor is placed over the control before the form is activated. The pointer is then
    // already over it when the activation change is handled.
    QCursor::setPos(form.keep->mapToGlobal(form.keep->rect().center()));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.keep, Qt::LeftButton);
    form.keep->setFocus(Qt::MouseFocusReason);
    Settle();
    EXPECT_NE(popup.PopupForm(), nullptr) << "a click on the not-closing control closed the pop-up";

    // A click on the edit, which is not registered, must close the pop-up.
    QCursor::setPos(form.edit->mapToGlobal(form.edit->rect().center()));
    QTest::mouseClick(form.edit, Qt::LeftButton);
    form.edit->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(WaitClosed(popup));
}

TEST(PopupClosing, NothingClosesItWhileOnPopupActiveRuns)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    TestWindow other;
    TOyPopup popup;
    bool openDuring = false;
    bool heldDuring = false;
    // The handler runs inside ShowPopup and activates another window. NotClosePopup is set for
    // that time, so the pop-up is expected to survive and the flag to be cleared after the handler
    // returns.
    popup.OnPopupActive = [&](QObject *) {
        heldDuring = popup.NotClosePopup;
        ShowActive(&other);
        Settle();
        openDuring = popup.PopupForm() != nullptr;
    };
    popup.ShowPopup(form.first, form.edit, alBottom);
    EXPECT_TRUE(heldDuring);
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(popup.NotClosePopup) << "restored after the handler";
    popup.FormPopupClose();
}

TEST(PopupClosing, NotClosePopupHoldsItOpen)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    TOyPopup popup;
    popup.ShowPopup(form.first, form.edit, alBottom);
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup.PopupForm()));
    // Set after the pop-up is already shown. Activating another window must then leave it open,
    // and FormPopupClose clears the flag.
    popup.NotClosePopup = true;
    TestWindow other;
    ASSERT_TRUE(other.ShowActive());
    Settle();
    EXPECT_NE(popup.PopupForm(), nullptr);
    popup.FormPopupClose();
    EXPECT_FALSE(popup.NotClosePopup);
}

// --- under a view's cell, animation ------------------------------------------------------------

struct GridCase
{
    const char *name;
    bool belowRow;
};

class PopupGrid : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(PopupGrid, OpensUnderTheCurrentCell)
{
    TestWindow window;
    auto *table = window.Add(new QTableWidget(6, 3));
    auto *list = window.Add(new QListWidget);
    list->resize(120, 60);
    list->hide();
    ASSERT_TRUE(window.ShowActive());
    window.move(20, 20);
    table->setCurrentCell(2, 1);
    TOyPopup popup;
    // The bool overload places the pop-up at the table's current cell, or one row lower when true.
    popup.ShowPopup(list, table, GetParam().belowRow);
    ASSERT_NE(popup.PopupForm(), nullptr);
    // visualRect is in viewport coordinates. Translating by the viewport's position adds the
    // header offset so the rectangle is in table coordinates.
    const QRect cell = table->visualRect(table->currentIndex()).translated(table->viewport()->pos());
    const QPoint g = table->mapToGlobal(QPoint(0, 0));
    // One row's height is the gap between rows 0 and 1, the shift expected in the "a_row_lower"
    // case.
    const int d = GetParam().belowRow ? table->rowViewportPosition(1) - table->rowViewportPosition(0) : 0;
    EXPECT_EQ(popup.PopupForm()->pos(), QPoint(g.x() + cell.left(), g.y() + cell.top() + d));
    popup.FormPopupClose();
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupGrid, ::testing::Values(GridCase{"at_the_cell", false}, GridCase{"a_row_lower", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PopupAnimation, UnrollsFromTheRequestedSide)
{
    Form form;
    ASSERT_TRUE(form.ShowActive());
    TOyPopup popup;
    popup.Animate = true;
    popup.ShowPopup(form.first, form.head, alBottom);
    TPopupForm *f = popup.PopupForm();
    ASSERT_NE(f, nullptr);
    // For alBottom the first mask starts at the form's top and covers less than its height, so the
    // form unrolls downward.
    const QRect start = f->mask().boundingRect();
    EXPECT_EQ(start.top(), 0);
    EXPECT_LT(start.height(), f->height());
    // When the animation ends the mask is removed entirely, leaving the whole form visible.
    EXPECT_TRUE(QTest::qWaitFor([f] { return f->mask().isEmpty(); }, 3000)) << "the mask is dropped at the end";
    popup.FormPopupClose();
}

} // namespace

// --- over a modal dialog ------------------------------------------------------------------

namespace {

/// A panel the pop-up borrows from a window that is never shown (as the grids' shared
/// pop-up form lends its panels): an edit, a check box and its "Tamam" button.
struct LentPanel
{
    QWidget home;
    // The panel is a child of a window that is never shown. The tests check that it comes back to
    // that parent.
    QWidget *panel = new QWidget(&home);
    QLineEdit *edit = new QLineEdit;
    QCheckBox *check = new QCheckBox(QStringLiteral("Doğru"));
    QPushButton *ok = new QPushButton(QStringLiteral("Tamam"));

    LentPanel()
    {
        auto *layout = new QVBoxLayout(panel);
        layout->addWidget(edit);
        layout->addWidget(check);
        layout->addWidget(ok);
        panel->resize(180, 100);
    }
};

// A click and keys as the window system delivers them, so that a window the modality
// blocks gets none of them.
void ClickThroughWindow(QWidget *w, std::optional<QPoint> at = std::nullopt)
{
    // The click goes to the top-level window's handle at a position mapped into that window. This
    // way modality decides who receives it.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {},
                      w->mapTo(w->window(), at.value_or(w->rect().center())));
}

void TypeThroughWindow(QWidget *window, const char *text)
{
    // Each character goes to the window handle one by one, so the keys take the same modality path
    // as a real keyboard.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window->windowHandle(), *c);
}

} // namespace

TEST(PopupOverAModalDialog, TakesClicksAndKeysAndClosesOnEscAndOutsideClicks)
{
    testsupport::Application();
    LentPanel lent;
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *field = new QLineEdit;
    auto *other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    dialog.resize(300, 200);
    TOyPopup popup;
    // The "Tamam" button closes the pop-up form itself. The test then expects the panel back in
    // its home.
    QObject::connect(lent.ok, &QPushButton::clicked, [&] {
        if (popup.PopupForm())
            popup.PopupForm()->close();
    });

    // A zero-time timer runs the body inside dialog.exec(), while the dialog is the active modal
    // widget.
    QTimer::singleShot(0, &dialog, [&] {
        // An ASSERT failing inside the lambda only returns from the lambda. The guard still ends
        // the dialog, so exec() returns and the test does not hang.
        const auto finish = qScopeGuard([&] { dialog.done(QDialog::Accepted); });
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

        popup.ShowPopup(lent.panel, field, alBottom);
        ASSERT_NE(popup.PopupForm(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(popup.PopupForm()));
        ClickThroughWindow(lent.edit);
        TypeThroughWindow(popup.PopupForm(), "1250");
        EXPECT_EQ(lent.edit->text(), QStringLiteral("1250"));
        EXPECT_EQ(field->text(), QString()) << "the keys went to the dialog behind";
        // x = 6 hits the check box's indicator rather than its text.
        ClickThroughWindow(lent.check, QPoint(6, lent.check->height() / 2));  // on its box
        EXPECT_TRUE(lent.check->isChecked());
        ClickThroughWindow(lent.ok);
        EXPECT_TRUE(WaitClosed(popup)) << "\"Tamam\" did not close it";
        EXPECT_EQ(lent.panel->parentWidget(), &lent.home);

        popup.ShowPopup(lent.panel, field, alBottom);
        ASSERT_TRUE(QTest::qWaitForWindowActive(popup.PopupForm()));
        QTest::keyClick(popup.PopupForm()->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(WaitClosed(popup)) << "Esc did not close it";

        popup.ShowPopup(lent.panel, field, alBottom);
        ASSERT_TRUE(QTest::qWaitForWindowActive(popup.PopupForm()));
        // The dialog is activated before the click, so the click lands on a dialog that has
        // regained focus from the pop-up.
        dialog.activateWindow();
        ClickThroughWindow(other);
        EXPECT_TRUE(WaitClosed(popup)) << "a click on the dialog did not close it";
        EXPECT_EQ(lent.panel->parentWidget(), &lent.home);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST(PopupOverAModalDialog, FreeingTheDialogGivesThePanelBack)
{
    testsupport::Application();
    LentPanel lent;
    auto dialog = std::make_unique<QDialog>();
    auto *field = new QLineEdit(dialog.get());
    dialog->setModal(true);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    TOyPopup popup;
    popup.ShowPopup(lent.panel, field, alBottom);
    ASSERT_NE(popup.PopupForm(), nullptr);
    // Over a modal dialog the pop-up form is expected to be a child window of that dialog.
    EXPECT_EQ(popup.PopupForm()->parentWidget(), dialog.get()) << "a window of the modal dialog";
    // Destroying the dialog takes the pop-up form with it. The popup must then report no form, and
    // the panel must be back in its home.
    dialog.reset();
    EXPECT_EQ(popup.PopupForm(), nullptr);
    EXPECT_EQ(lent.panel->parentWidget(), &lent.home) << "the panel went with the dialog";
}
