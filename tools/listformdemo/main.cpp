// A list form of orders in an MDI main window with the smart tab bar. The first start
// makes an embedded Firebird database of 2,000 orders in
// ~/.local/share/nuvato/listformdemo/ (or the folder given with "--data DIR"); the
// user's settings (sort order, criteria, placement, grid layout, administrator file)
// are kept below that folder, per login user.
//   listformdemo [--data DIR]                  the main window with the order list
//   listformdemo [--data DIR] --screenshot OUT saves pictures of every piece to OUT
//   listformdemo [--data DIR] --exit-after-first-rows
//                                              ends once the order list has painted its first rows
//   listformdemo [--data DIR] --say-first-rows says so on stdout once the order list has painted its first rows

#include "DemoDatabase.h"
#include "DemoProgram.h"
#include "ListFormWindow.h"
#include "OrderDatabase.h"
#include "OrderListForm.h"

#include "HelperOyUtils.h"
#include "OYRXDBGrid.h"
#include "OyAdQuery.h"
#include "OyLangComboBox.h"
#include "OyAdminUserStoreListU.h"
#include "OyFiltreEdit.h"
#include "OyGenelU.h"
#include "SerialDate.h"
#include "TsDBNavigator.h"
#include "ProgramOptions.h"
#include "ProgramStart.h"
#include "WindowSystem.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using griddemo::ArgumentAfter;
using griddemo::Settle;

struct Shots
{
    QString folder;
    bool ok = true;

    void Save(const QImage &image, const char *name) { ok &= griddemo::SavePicture(image, folder, name); }
    void Widget(QWidget *widget, const char *name) { Save(widget->grab().toImage(), name); }
    void Screen(const char *name)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        Save(screen ? screen->grabWindow(0).toImage() : QImage(), name);
    }

    // Runs blocking (which opens a modal dialog or a pop-up menu and returns when it
    // closes); step is called with each new state until it answers true, then the
    // window is closed. A bounded number of polls, so a window that never opens ends
    // the wait.
    void WhileOpen(const std::function<void()> &blocking, const std::function<bool(QWidget *)> &step, const char *what)
    {
        // The poll outlives this call in the timer queue: it stops once this call ends.
        auto done = std::make_shared<bool>(false);
        auto over = std::make_shared<bool>(false);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [done, over, step, poll] {
            if (*done || *over)
                return;
            QWidget *open = QApplication::activePopupWidget();
            if (!open)
                open = QApplication::activeModalWidget();
            if (open && open->isVisible()) {
                Settle();
                if (step(open)) {
                    *done = true;
                    if (auto *menu = qobject_cast<QMenu *>(open))
                        menu->close();
                    else if (auto *dialog = qobject_cast<QDialog *>(open))
                        dialog->reject();
                    else
                        open->close();
                    return;
                }
            }
            QTimer::singleShot(10, *poll);
        };
        QTimer::singleShot(0, *poll);
        blocking();
        // A window that opens by a posted event comes after blocking returned.
        QElapsedTimer clock;
        clock.start();
        while (!*done && clock.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        *over = true;
        if (!*done) {
            std::fprintf(stderr, "listformdemo: %s never opened\n", what);
            ok = false;
        }
    }
};

// The order list as a user leaves it after a run; then each piece in turn.
int Screenshots(ListFormWindow &window, const QString &folder)
{
    QDir().mkpath(folder);
    Shots shots{folder};
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "listformdemo: the window never showed\n");
        return 1;
    }
    Tf_SiparisListeF *form = window.OpenOrderList();
    if (!form)
        return 1;
    QMdiSubWindow *sub = window.Area()->activeSubWindow();
    if (sub)
        sub->showMaximized();
    Settle();

    // Filters typed as a user does: part of a customer name, a city, a date range,
    // a lower amount and a custom criterion on the quantity.
    QTest::keyClicks(form->EditMUSTERI, QStringLiteral("Ka"));
    form->ComboSEHIR->setCurrentIndex(form->ComboSEHIR->findText(QStringLiteral("İstanbul")));
    form->DateBAS->SetDate(platform::SerialDate::FromDate(QDate(2026, 3, 1)));
    form->TimeBAS->SetTime(platform::SerialDate::FromTime(QTime(9, 30)));
    form->DateSON->SetDate(platform::SerialDate::FromDate(QDate(2026, 9, 30)));
    form->TimeSON->SetTime(platform::SerialDate::FromTime(QTime(17, 0)));
    form->CalcTUTAR->SetValue(500);
    form->ComboALAN->setCurrentIndex(form->ComboALAN->FieldList().indexOf(QStringLiteral("O.QUANTITY")));
    form->OzelKriterEkle();
    if (auto *low = form->findChild<TOyFiltreCalcEdit *>(QStringLiteral("OyFiltreCalc_O_QUANTITY_1")))
        low->SetValue(5);

    // The wait panel while the filter runs.
    form->WhileFiltering = [&] {
        Settle();
        shots.Widget(&window, "listformdemo-wait-panel");
    };
    form->Listele();
    form->WhileFiltering = {};
    Settle();
    shots.Widget(&window, "listformdemo-list-form");

    // The criteria and sort page, the first two sort fields chosen.
    if (auto *sort = form->findChild<QWidget *>(QStringLiteral("TabSIRA"))) {
        form->PageControl1->setCurrentWidget(sort);
        auto *first = form->findChild<QComboBox *>(QStringLiteral("ComboSIRA1"));
        auto *second = form->findChild<QComboBox *>(QStringLiteral("ComboSIRA2"));
        if (first && second) {
            first->setCurrentIndex(first->findText(QStringLiteral("Şehir")));
            second->setCurrentIndex(second->findText(QStringLiteral("Tutar")));
        }
        if (auto *desc = form->findChild<QWidget *>(QStringLiteral("CheckTERS2")))
            QTest::mouseClick(desc, Qt::LeftButton);
        form->Listele();
        Settle();
        shots.Widget(&window, "listformdemo-sort-page");
        form->PageControl1->setCurrentIndex(0);
    }

    // The navigators: the form's record buttons after a move to the third record.
    form->Grid->setFocus();
    form->Query->First();
    form->Query->Next();
    form->Query->Next();
    Settle();
    if (QWidget *nav = form->DBNavigator1) {
        const QRect strip = nav->geometry().united(form->NavButtons.last()->geometry()).adjusted(-6, -6, 6, 6);
        shots.Save(form->grab(strip).toImage(), "listformdemo-navigators");
    }

    // The options button's menu, opened by Ctrl+G.
    shots.WhileOpen([&] { QTest::keyClick(form->Grid, Qt::Key_G, Qt::ControlModifier); },
                    [&](QWidget *open) {
                        if (!qobject_cast<QMenu *>(open))
                            return false;
                        shots.Screen("listformdemo-options-menu");
                        return true;
                    },
                    "the options menu");

    // The grid's context menu, the shared pop-up component's, by a right click on a row.
    shots.WhileOpen(
        [&] {
            QWidget *viewport = form->Grid->viewport();
            const QPoint at = form->Grid->visualRect(form->Grid->model()->index(2, 2)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &event);
        },
        [&](QWidget *open) {
            if (!qobject_cast<QMenu *>(open))
                return false;
            shots.Screen("listformdemo-grid-menu");
            return true;
        },
        "the grid's context menu");

    // The summary panel in its pop-up under the "Özet" button.
    form->OzetGoster();
    Settle();
    if (QWidget *popup = window.Genel()->FPanelPopup) {
        shots.ok &= QTest::qWaitForWindowExposed(popup);
        Settle();
        shots.Screen("listformdemo-panel-popup");
        popup->close();
        Settle();
    }

    // The administrator's editor: the short cut, the password, then the editor.
    shots.WhileOpen([&] { QTest::keyClick(form->Grid, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier); },
                    [&](QWidget *open) {
                        if (auto *prompt = qobject_cast<QInputDialog *>(open)) {
                            auto *edit = prompt->findChild<QLineEdit *>();
                            QTest::keyClicks(edit, QStringLiteral("kestrovil"));
                            QTest::keyClick(edit, Qt::Key_Return);
                            return false;
                        }
                        if (auto *editor = qobject_cast<TK_AdminUserStoreListF *>(open)) {
                            editor->resize(720, 360);
                            Settle();
                            shots.Widget(editor, "listformdemo-admin-editor");
                            return true;
                        }
                        return false;
                    },
                    "the administrator editor");

    // The full-screen grid.
    shots.WhileOpen([&] { form->ActTamEkran->trigger(); },
                    [&](QWidget *open) {
                        open->resize(1000, 600);
                        Settle();
                        shots.Widget(open, "listformdemo-full-screen");
                        return true;
                    },
                    "the full-screen grid");
    return shots.ok ? 0 : 1;
}

} // namespace

const char kUsage[] =
    "Usage: listformdemo [--data DIR] [--screenshot OUT | --exit-after-first-rows | --exit-after-count]\n"
    "                    [--say-first-rows]\n"
    "  A list form of orders in an MDI main window over an embedded Firebird database,\n"
    "  made in DIR (default ~/.local/share/nuvato/listformdemo/) on the first start.\n"
    "  --data DIR        the folder of the database and the user's settings\n"
    "  --screenshot OUT  saves pictures of every piece to OUT and ends\n"
    "  --exit-after-first-rows\n"
    "                    ends as soon as the order list has painted its first rows (to time the start)\n"
    "  --exit-after-count\n"
    "                    ends once the list's footer has counted every row (to time and weigh it)\n"
    "  --say-first-rows  prints \"first rows shown\" once the order list has painted its first rows\n"
    "  --help            prints this text\n";

int main(int argc, char **argv)
{
    // SIGTERM, SIGINT and SIGHUP end the program with 0 from here on, before the
    // application object and the display exist.
    platform::OwnTerminationSignalsAtStart();
    {
        QStringList plain;
        for (int i = 0; i < argc; ++i)
            plain << QString::fromLocal8Bit(argv[i]);
        if (griddemo::PrintUsageWhenAsked(plain, kUsage))
            return 0;
    }
    platform::PrepareWindowSystem(argc, argv);
    QApplication app(argc, argv);
    if (const int status = platform::CheckProgramOptions(app.arguments(), {{"--data", true}, {"--screenshot", true},
            {"--exit-after-first-rows", false}, {"--exit-after-count", false}, {"--say-first-rows", false}}, kUsage);
        status >= 0)
        return status;
    if (platform::ReportMissingDisplay("listformdemo"))
        return platform::kExitNoDisplay;
    SetProgramTitle(QStringLiteral("Liste Formları"));
    StartProgram();
    const QStringList arguments = QCoreApplication::arguments();
    const QString folder = griddemo::DataFolderArgument(arguments, listformdemo::DefaultDataFolder());

    auto fail = [](const QString &text, int code) { return griddemo::FailedStart("listformdemo", text, code, true); };
    if (const QString missing = griddemo::PrepareEmbeddedFirebird(folder); !missing.isEmpty())
        return fail(missing, 2);
    if (const QString error = listformdemo::EnsureDatabase(folder); !error.isEmpty())
        return fail(error, 1);
    // Told to end while the database was made: nothing more to start.
    if (platform::TerminationRequested())
        return 0;

    // The general component's program folder is the demo's folder: the user's settings
    // go to Settings/Ini/<user>/ below it.
    TUtils::Folder()->SetExePath(folder + QStringLiteral("listformdemo"));
    try {
        ListFormWindow window(listformdemo::ConnectionParams(folder));
        const QString shots = ArgumentAfter(arguments, QStringLiteral("--screenshot"));
        if (!shots.isEmpty())
            return Screenshots(window, shots);
        window.show();
        Tf_SiparisListeF *list = window.OpenOrderList();
        if (list) {
            griddemo::ExitAfterFirstRowsWhenAsked(arguments, list->Grid);
            griddemo::ExitAfterCountWhenAsked(arguments, list->Grid);
            griddemo::SayFirstRowsWhenAsked(arguments, list->Grid);
        }
        return app.exec();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()), 1);
    }
}
