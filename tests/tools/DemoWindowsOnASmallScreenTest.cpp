// Every window of both demos can be reached on a 1280 x 800 screen at 100, 125 and 150 %
// (853 x 533 at 150 %): the main windows and every dialog stand with their frames in the
// work area, none is squeezed below what its layout needs, and no control is cut off
// its parent; the list form opens in the MDI client with its top left corner in view,
// and where it is larger than the client, the client's scroll bars reach its far edges.
// The scale must be set before the application object exists: each test runs itself
// again in a child on that screen and checks there.

#include "DemoDatabase.h"
#include "InvoiceListForm.h"
#include "ListFormWindow.h"
#include "OrderDatabase.h"
#include "OrderListForm.h"
#include "SampleGraphReports.h"

#include "AppTestSupport.h"
#include "FirebirdTestSupport.h"
#include "ScreenTestSupport.h"
#include "tools/DemoTestSupport.h"
#include "HelperOyUtils.h"
#include "K_OyRxDBGridGenelU.h"
#include "OYRXDBGrid.h"
#include "OYDG_FindDialogU.h"
#include "OyGenelU.h"
#include "OyRxDBGridPopup.h"
#include "OYAlphaControl.h"
#include "Oy_SecCiktiU.h"
#include "ScreenFit.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QSize kScreen(1280, 800);

// Controls that stand beyond their window by design: the full-screen view's cancel
// button, which only Esc reaches.
bool PutAwayOnPurpose(const QString &path)
{
    return path.endsWith(QLatin1String("K_OyRXDBGridTamEkranF/Button1"));
}

// What a clerk cannot reach of window: its frame beyond the work area, the window
// smaller than its layout needs, a control standing (partly) outside its parent. What a
// scroll area holds can be scrolled to and is not looked into.
void CutOffControls(QWidget *parent, const QString &path, QStringList &problems)
{
    QWidget *skipped = nullptr;
    if (auto *scroll = qobject_cast<QAbstractScrollArea *>(parent))
        skipped = scroll->viewport();
    for (QObject *object : parent->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow() || !child->isVisible() || child->geometry().isEmpty())
            continue;
        const QString name = path + u'/' + (child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                                             : child->objectName());
        if (!parent->rect().contains(child->geometry()) && !PutAwayOnPurpose(name))
            problems << QStringLiteral("%1 stands at %2,%3 %4x%5 in %6x%7")
                            .arg(name)
                            .arg(child->x())
                            .arg(child->y())
                            .arg(child->width())
                            .arg(child->height())
                            .arg(parent->width())
                            .arg(parent->height());
        if (child != skipped)
            CutOffControls(child, name, problems);
    }
}

QString WindowName(const QWidget *window)
{
    return QString::fromLatin1(window->metaObject()->className()) + u' ' + window->objectName();
}

QStringList Unreachable(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList problems;
    const QString name = WindowName(window);
    const QRect area = window->screen()->availableGeometry();
    // A maximised window fills the work area; its frame is the window manager's (here
    // measured off by the scale's rounding).
    const bool frameless = window->windowType() == Qt::Popup || window->isMaximized() || window->isFullScreen();
    const QMargins frame = frameless ? QMargins() : platform::FrameMargins(window);
    const QRect outer = window->geometry().marginsAdded(frame);
    if (!area.contains(outer))
        problems << QStringLiteral("%1: frame %2,%3 %4x%5 leaves the work area %6x%7")
                        .arg(name)
                        .arg(outer.x())
                        .arg(outer.y())
                        .arg(outer.width())
                        .arg(outer.height())
                        .arg(area.width())
                        .arg(area.height());
    if (QLayout *layout = window->layout()) {
        const QSize least = layout->totalMinimumSize();
        if (window->width() < least.width() || window->height() < least.height())
            problems << QStringLiteral("%1: %2x%3, its layout needs %4x%5")
                            .arg(name)
                            .arg(window->width())
                            .arg(window->height())
                            .arg(least.width())
                            .arg(least.height());
    }
    CutOffControls(window, name, problems);
    return problems;
}

// The list form in its sub-window: top left corner in the client's view, and the client
// scrolls to its far edges where it is larger; its controls not cut off.
QStringList UnreachableChild(QMdiArea *area, QWidget *form)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QStringList problems;
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!sub)
        return {QStringLiteral("the form is no MDI child")};
    const QRect view = area->viewport()->rect();
    QScrollBar *across = area->horizontalScrollBar(), *down = area->verticalScrollBar();
    across->setValue(across->minimum());
    down->setValue(down->minimum());
    if (!view.contains(sub->geometry().topLeft()))
        problems << QStringLiteral("the child's top left corner %1,%2 is outside the client's view %3x%4")
                        .arg(sub->x())
                        .arg(sub->y())
                        .arg(view.width())
                        .arg(view.height());
    if (sub->width() > view.width() && !across->isVisible())
        problems << QStringLiteral("the child is wider than the client, which shows no scroll bar across");
    if (sub->height() > view.height() && !down->isVisible())
        problems << QStringLiteral("the child is higher than the client, which shows no scroll bar down");
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    if (sub->geometry().right() > view.right() || sub->geometry().bottom() > view.bottom())
        problems << QStringLiteral("scrolled to the end, the child still reaches %1,%2 past the view %3x%4")
                        .arg(sub->geometry().right())
                        .arg(sub->geometry().bottom())
                        .arg(view.width())
                        .arg(view.height());
    across->setValue(across->minimum());
    down->setValue(down->minimum());
    CutOffControls(form, WindowName(form), problems);
    return problems;
}

// The windows a step opens: each top-level window that shows while open runs (a modal
// one holds open until it closes) or soon after is checked once laid out, then handed
// to answer, which answers whether to close it now (a list whose choice opens the next
// window closes itself). Problems gathers what cannot be reached.
class WindowVisitor
{
public:
    QStringList problems;

    void Visit(const QString &what, const std::function<void()> &open, int expected = 1,
               const std::function<bool(QWidget *)> &answer = {})
    {
        QList<QPointer<QWidget>> known;
        for (QWidget *shown : QApplication::topLevelWidgets())
            if (shown->isVisible())
                known << shown;
        int seen = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *shown : QApplication::topLevelWidgets()) {
                if (!shown->isVisible() || !Checked(shown) || known.contains(shown))
                    continue;
                known << shown;
                ++seen;
                for (const QString &problem : Unreachable(shown))
                    problems << what + QStringLiteral(": ") + problem;
                if (!answer || answer(shown))
                    Close(shown);
            }
        });
        poll.start();
        open();
        const bool allShown = QTest::qWaitFor([&] { return seen >= expected; }, 15000);
        poll.stop();
        if (!allShown)
            problems << QStringLiteral("%1: %2 of %3 windows showed").arg(what).arg(seen).arg(expected);
    }

private:
    // Menus, combo lists and tips place themselves on the screen.
    static bool Checked(const QWidget *shown)
    {
        const Qt::WindowType type = shown->windowType();
        return (type == Qt::Window || type == Qt::Dialog || type == Qt::Popup || type == Qt::Tool)
               && !qobject_cast<const QMenu *>(shown) && !shown->inherits("QComboBoxPrivateContainer");
    }
    static void Close(QWidget *shown)
    {
        if (auto *dialog = qobject_cast<QDialog *>(shown))
            dialog->reject();
        else
            shown->close();
    }
};

// The shared grid menu of grid, opened by a right click on its first row; the item
// called name (null when the menu has none, or hides it).
QAction *GridMenuItem(TOYRXDBGrid *grid, QMenu *menu, const char *name)
{
    const QPoint at = grid->visualRect(grid->model()->index(0, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    QAction *item = menu ? menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
    if (menu)
        for (QMenu *open : menu->findChildren<QMenu *>())
            open->hide();
    if (menu)
        menu->hide();
    return item && item->isVisible() && item->isEnabled() ? item : nullptr;
}

// The grid's own windows, each as its menu or its corner button opens it: find, tab
// order (through the grid), customisation, selected output and its preview, the
// spreadsheet import, the graph reports (the stored list, a chart of the first, the
// designer of a new one), the full screen and the column chooser.
void VisitGridWindows(WindowVisitor &visitor, TOYRXDBGrid *grid, QMenu *menu, bool graphReports)
{
    visitor.Visit(QStringLiteral("find"), [grid] { grid->ExecuteFindDialog(); });
    struct Item
    {
        const char *name;
        bool required;
    };
    // The menu offers the tab order only to a grid with a custom order; the grid opens it.
    visitor.Visit(QStringLiteral("tab order"), [grid] { grid->ExecuteTabOrderDialog(); });
    // The selected output with every field chosen, then its preview.
    if (QAction *output = GridMenuItem(grid, menu, "SeciliCikti1"))
        visitor.Visit(QStringLiteral("SeciliCikti1"), [output] { output->trigger(); }, 2, [](QWidget *shown) {
            auto *dialog = qobject_cast<TOy_SecCiktiF *>(shown);
            if (!dialog)
                return true;
            QTest::mouseClick(dialog->IncAllBtn(), Qt::LeftButton);
            // The preview runs modal from the click; the dialog is closed after it.
            QTimer::singleShot(0, dialog, [dialog] {
                QTest::mouseClick(dialog->OnIzlemeBtn(), Qt::LeftButton);
                dialog->reject();
            });
            return false;
        });
    else
        visitor.problems << QStringLiteral("the grid menu offers no SeciliCikti1");
    for (const Item &item : {Item{"Ozelletir1", true},
                             Item{"ExceldenAktar1", false}, Item{"GrfEkle", graphReports}, Item{"TamEkran1", true}}) {
        QAction *action = GridMenuItem(grid, menu, item.name);
        if (!action) {
            if (item.required)
                visitor.problems << QStringLiteral("the grid menu offers no %1").arg(QLatin1String(item.name));
            continue;
        }
        visitor.Visit(QLatin1String(item.name), [action] { action->trigger(); });
    }
    if (graphReports) {
        QAction *preview = GridMenuItem(grid, menu, "GrfOnizleme");
        if (!preview) {
            visitor.problems << QStringLiteral("the grid menu offers no stored graph reports");
        } else {
            TK_OyRxDBGridGenelF *panel = K_OyRxDBGridGenelF();
            visitor.Visit(QStringLiteral("GrfOnizleme"), [preview] { preview->trigger(); }, 2, [panel](QWidget *shown) {
                QListWidget *list = panel->ListBoxRaporlar();
                if (!list->isVisibleTo(shown) || list->count() == 0)
                    return true;
                list->setCurrentRow(0);
                QTest::mouseClick(panel->GrfRaporTamam(), Qt::LeftButton);
                return false;
            });
        }
    }
    if (QWidget *corner = grid->CornerButton())
        visitor.Visit(QStringLiteral("column chooser"),
                      [corner] { QTest::mouseClick(corner, Qt::LeftButton, {}, corner->rect().center()); });
    else
        visitor.problems << QStringLiteral("the grid has no corner button");
}

// In the program's own run, the test runs itself again in a child on the small screen
// at the parameter's scale (RunInAChild); in that child (InTheChild) it checks.
class DemoOnASmallScreen : public ::testing::TestWithParam<int>
{
protected:
    static bool InTheChild() { return testsupport::SmallScreenPercent() != 0; }

    void RunInAChild()
    {
        if (const QString missing = testsupport::FirebirdMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        testsupport::Application(); // the child is this program again, found through the application
        const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        const QString name = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
        EXPECT_EQ(testsupport::RunOnSmallScreen(GetParam(), name, kScreen, 280000), QString());
    }

    // In the child: the fitting every program's start switches on, the demo's database
    // that Ensure makes and the program folder of program; answers the data folder,
    // empty when there is no database (error says why).
    template <QString (*Ensure)(const QString &, bool *)>
    QString PrepareChild(const char *program, QString *error)
    {
        EXPECT_EQ(testsupport::SmallScreenPercent(), GetParam());
        testsupport::Application();
        platform::FitEveryWindowToScreen();
        testsupport::DemoData &data = testsupport::DemoDataOnce<Ensure>();
        *error = data.error;
        if (!error->isEmpty())
            return QString();
        if (!programDir.isValid()) {
            *error = QStringLiteral("no program folder");
            return QString();
        }
        TUtils::Folder()->SetExePath(programDir.filePath(QLatin1String(program)));
        return data.folder;
    }

    QTemporaryDir programDir;
};

std::string ScaleName(const testing::TestParamInfo<int> &info)
{
    return "Scale" + std::to_string(info.param);
}

class ListFormDemoOnASmallScreen : public DemoOnASmallScreen
{
};

TEST_P(ListFormDemoOnASmallScreen, EveryWindowCanBeReached)
{
    if (!InTheChild())
        return RunInAChild();
    QString error;
    const QString folder = PrepareChild<listformdemo::EnsureDatabase>("listformdemo", &error);
    if (folder.isEmpty())
        FIREBIRD_FIXTURE_FAILED(error);
    WindowVisitor visitor;
    {
        ListFormWindow window(listformdemo::ConnectionParams(folder));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        visitor.problems << Unreachable(&window);

        Tf_SiparisListeF *form = window.OpenOrderList();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([form] { return form->isVisible() && form->Grid->model()->rowCount() > 0; }, 15000));
        for (int page = 0; page < form->PageControl1->count(); ++page) {
            form->PageControl1->setCurrentIndex(page);
            for (const QString &problem : UnreachableChild(window.Area(), form))
                visitor.problems << form->PageControl1->tabText(page).remove(u'&') + QStringLiteral(": ") + problem;
        }
        form->PageControl1->setCurrentIndex(0);

        visitor.Visit(QStringLiteral("Özet"), [form] { form->OzetGoster(); });
        // The administrator's editor behind its password.
        visitor.Visit(
            QStringLiteral("administrator"),
            [form] { QTest::keyClick(form->Grid, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier); },
            2, [](QWidget *shown) {
                auto *prompt = qobject_cast<QInputDialog *>(shown);
                if (!prompt)
                    return true;
                prompt->setTextValue(QStringLiteral("kestrovil"));
                prompt->accept();
                return false;
            });
        // The criteria menu's "Kriterleri Kaydet...": the name of the set.
        if (QAction *save = window.KriterPopup()->PopupMenu()->findChild<QAction *>(QStringLiteral("KriterKaydet1")))
            visitor.Visit(QStringLiteral("Kriterleri Kaydet"), [save] { save->trigger(); });
        else
            visitor.problems << QStringLiteral("the criteria menu has no save item");
        VisitGridWindows(visitor, form->Grid, window.GridPopup()->PopupMenu(), false);
    }
    EXPECT_TRUE(visitor.problems.isEmpty()) << GetParam() << " %:\n" << visitor.problems.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, ListFormDemoOnASmallScreen, testing::Values(100, 125, 150), ScaleName);

class GridDemoOnASmallScreen : public DemoOnASmallScreen
{
};

TEST_P(GridDemoOnASmallScreen, EveryWindowCanBeReached)
{
    if (!InTheChild())
        return RunInAChild();
    QString error;
    const QString folder = PrepareChild<griddemo::EnsureDatabase>("griddemo", &error);
    if (folder.isEmpty())
        FIREBIRD_FIXTURE_FAILED(error);
    WindowVisitor visitor;
    TOyGenelCmp genel;
    genel.SetLoginUserName(QStringLiteral("tester"));
    TOyRxDBGridPopup popup;
    popup.SetComponent(&genel);
    {
        InvoiceListForm form(griddemo::ConnectionParams(folder), &genel);
        ASSERT_EQ(griddemo::EnsureSampleGraphReports(&genel, form.Grid()), QString());
        form.Open();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        for (int page = 0; page < form.Pages()->count(); ++page) {
            form.Pages()->setCurrentIndex(page);
            QCoreApplication::processEvents();
            for (const QString &problem : Unreachable(&form))
                visitor.problems << form.Pages()->tabText(page).remove(u'&') + QStringLiteral(": ") + problem;
        }
        form.Pages()->setCurrentIndex(0);
        VisitGridWindows(visitor, form.Grid(), popup.PopupMenu(), true);
    }
    EXPECT_TRUE(visitor.problems.isEmpty()) << GetParam() << " %:\n" << visitor.problems.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, GridDemoOnASmallScreen, testing::Values(100, 125, 150), ScaleName);

} // namespace
