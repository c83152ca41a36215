// The data grid in a list form of invoices. The first start makes an embedded Firebird
// database of 10,000 invoices in ~/.local/share/nuvato/griddemo/ (or the folder given
// with "--data DIR"), and beside it "ornek-aktarim.xls", new invoices for the grid menu's
// "Excel' den Aktar"; later starts use both as they are. The user's column layout and
// the grid's graph reports (three stored on the first start) are kept below that folder,
// per login user.
//   griddemo [--data DIR]                  the list form
//   griddemo [--data DIR] --make-database  only makes the database and the workbook (prints their paths)
//   griddemo [--data DIR] --screenshot OUT saves pictures of the form, its menu, the
//                                          grid's dialogs and its charts to OUT and ends
//   griddemo [--data DIR] --exit-after-first-rows
//                                          ends once the grid has painted its first rows
//   griddemo [--data DIR] --exit-after-count
//                                          ends once the footer has counted every row
//   griddemo [--data DIR] --say-first-rows says so on stdout once the grid has painted its first rows

#include "DemoDatabase.h"
#include "DemoProgram.h"
#include "InvoiceListForm.h"
#include "SampleGraphReports.h"
#include "SampleWorkbook.h"

#include "HelperOyUtils.h"
#include "K_OyRXDBGridTamEkranU.h"
#include "K_OyRxDBGridGenelU.h"
#include "OYDG_FindDialogU.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"
#include "OyGrafikU.h"
#include "OyLangComboBox.h"
#include "OyPopupU.h"
#include "PopupFormU.h"
#include "OyRxDBGridPopup.h"
#include "ProgramOptions.h"
#include "ProgramStart.h"
#include "WindowSystem.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace griddemo;

namespace {

// A right click on the grid's row (second column) opens the shared grid menu.
QMenu *OpenGridMenu(TOYRXDBGrid *grid, TOyRxDBGridPopup &gridPopup, int row)
{
    const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    Settle();
    return gridPopup.PopupMenu();
}

// The form as a user leaves it: listed by amount, descending (the sort selector marks
// the title), three rows picked, scrolled so the frozen first column stands over the
// others; then the date editor over the current date cell, and the full-screen view.
int Screenshots(InvoiceListForm &form, TOyGenelCmp *genel, const QString &folder)
{
    QDir().mkpath(folder);
    form.SortCombo()->setCurrentIndex(form.SortCombo()->FieldList().indexOf(QStringLiteral("I.AMOUNT")));
    form.DescCheck()->setChecked(true);
    form.Open();
    form.resize(640, 420);
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "griddemo: the form never showed\n");
        return 1;
    }
    TOYRXDBGrid *grid = form.Grid();
    Settle();

    const int amount = grid->Columns().ColumnByFieldName(QStringLiteral("AMOUNT"))->Index();
    static_cast<QTableView *>(grid)->scrollTo(grid->model()->index(0, amount));
    Settle();
    for (int row : {1, 3, 4}) {
        const QRect r = grid->visualRect(grid->model()->index(row, amount));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }
    Settle();
    bool ok = SavePicture(form.grab().toImage(), folder, "griddemo-list");

    // The date editor: a plain click on a date cell of the focused grid.
    const int date = grid->Columns().ColumnByFieldName(QStringLiteral("INVOICE_DATE"))->Index();
    static_cast<QTableView *>(grid)->scrollTo(grid->model()->index(2, date));
    Settle();
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, date)).center());
    grid->viewport()->repaint();
    Settle();
    ok &= SavePicture(form.grab().toImage(), folder, "griddemo-date-editor");

    TK_OyRXDBGridTamEkranF full(&form);
    full.SetGrid(grid, genel);
    full.resize(800, 480);
    full.show();
    if (QTest::qWaitForWindowExposed(&full)) {
        Settle();
        ok &= SavePicture(full.grab().toImage(), folder, "griddemo-full-screen");
    }
    return ok ? 0 : 1;
}

// Runs open, which shows a modal dialog; fill prepares the dialog, which is saved as
// name and closed. The whole screen is saved when the dialog holds pop-ups.
bool ModalShot(const std::function<void()> &open, const std::function<void(QDialog *)> &fill, const QString &folder,
               const char *name)
{
    bool saved = false, seen = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (seen || !dialog || !dialog->isVisible() || !QTest::qWaitForWindowExposed(dialog))
            return;
        seen = true;
        if (fill)
            fill(dialog);
        Settle();
        saved = SavePicture(dialog->grab().toImage(), folder, name);
        dialog->reject();
    });
    poll.start();
    open();
    if (!seen)
        std::fprintf(stderr, "griddemo: no dialog for %s\n", name);
    return saved;
}

// The grid's dialogs: find, tab order, customisation, the column chooser of the corner
// button and the import panel with the sample workbook chosen.
bool DialogShots(InvoiceListForm &form, TOyRxDBGridPopup &gridPopup, const QString &workbook, const QString &folder)
{
    TOYRXDBGrid *grid = form.Grid();
    QMenu *menu = gridPopup.PopupMenu();
    for (QMenu *open : menu->findChildren<QMenu *>())
        open->hide();
    menu->hide();
    form.activateWindow();
    Settle();
    bool ok = true;

    grid->ExecuteFindDialog();
    TOYDG_FindDialogF *find = TOYDG_FindDialogF::Instance();
    if (QTest::qWaitForWindowExposed(find)) {
        if (auto *word = find->findChild<QLineEdit *>())
            QTest::keyClicks(word, QStringLiteral("Sahil"));
        Settle();
        ok &= SavePicture(find->grab().toImage(), folder, "griddemo-find");
    } else {
        ok = false;
    }
    find->hide();

    // The order made custom, so that its lists take part.
    ok &= ModalShot([grid] { grid->ExecuteTabOrderDialog(); },
                    [](QDialog *dialog) {
                        if (auto *custom = dialog->findChild<QCheckBox *>())
                            QTest::mouseClick(custom, Qt::LeftButton, {}, QPoint(6, custom->height() / 2));
                    },
                    folder, "griddemo-tab-order");
    ok &= ModalShot([grid] { grid->Customize(); }, {}, folder, "griddemo-customize");

    // The column chooser: a click on the corner button; it is a pop-up window of its own.
    if (QWidget *corner = grid->CornerButton()) {
        QTest::mouseClick(corner, Qt::LeftButton, {}, corner->rect().center());
        Settle();
        TOyPopup *popup = K_OyRxDBGridGenelF()->OyPopup1();
        if (popup && popup->PopupForm() && QTest::qWaitForWindowExposed(popup->PopupForm())) {
            Settle();
            QScreen *screen = QGuiApplication::primaryScreen();
            ok &= screen && SavePicture(screen->grabWindow(0).toImage(), folder, "griddemo-column-chooser");
            popup->FormPopupClose();
        } else {
            std::fprintf(stderr, "griddemo: the column chooser did not show\n");
            ok = false;
        }
        Settle();
    } else {
        std::fprintf(stderr, "griddemo: the grid has no corner button\n");
        ok = false;
    }

    // The import panel as the menu opens it, the sample workbook chosen.
    OpenGridMenu(grid, gridPopup, 0);
    QAction *import = menu->findChild<QAction *>(QStringLiteral("ExceldenAktar1"));
    menu->hide();
    if (!import) {
        std::fprintf(stderr, "griddemo: the menu has no import item\n");
        return false;
    }
    ok &= ModalShot([import] { import->trigger(); },
                    [&workbook](QDialog *) { K_OyRxDBGridGenelF()->FilenameEditExcel()->setText(workbook); },
                    folder, "griddemo-import");
    return ok;
}

// The stored monthly report opened through the grid menu's "Grafik Raporu Önizleme" (the
// report chosen in its list, the chart form saved and closed), then the form's "Grafik"
// page with its embedded chart.
bool GraphShots(InvoiceListForm &form, TOyRxDBGridPopup &gridPopup, const QString &folder)
{
    form.activateWindow();
    QMenu *menu = OpenGridMenu(form.Grid(), gridPopup, 0);
    QAction *preview = menu->findChild<QAction *>(QStringLiteral("GrfOnizleme"));
    menu->hide();
    if (!preview || !preview->isVisible()) {
        std::fprintf(stderr, "griddemo: the menu offers no graph reports\n");
        return false;
    }
    TK_OyRxDBGridGenelF *panel = K_OyRxDBGridGenelF();
    bool saved = false, chosen = false;
    QPointer<QWidget> worked;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == worked || !modal->isVisible() || !QTest::qWaitForWindowExposed(modal))
            return;
        worked = modal;
        if (auto *chart = qobject_cast<TOyGrafikF *>(modal)) {
            // A bare X server maximizes nothing: the picture gets a usual window size.
            chart->resize(900, 560);
            Settle();
            saved = SavePicture(chart->grab().toImage(), folder, "griddemo-graph");
            chart->close();
            return;
        }
        // The report list: the monthly report, then "Tamam".
        const QList<QListWidgetItem *> items =
            panel->ListBoxRaporlar()->findItems(MonthlyTurnoverReport().name, Qt::MatchExactly);
        if (items.isEmpty()) {
            modal->close();
            return;
        }
        chosen = true;
        panel->ListBoxRaporlar()->setCurrentItem(items.first());
        QTest::mouseClick(panel->GrfRaporTamam(), Qt::LeftButton);
    });
    poll.start();
    preview->trigger();
    poll.stop();
    if (!chosen || !saved)
        std::fprintf(stderr, "griddemo: the stored report showed no chart\n");

    form.Pages()->setCurrentIndex(1);
    Settle();
    return saved && SavePicture(form.grab().toImage(), folder, "griddemo-graph-page");
}

} // namespace

const char kUsage[] =
    "Usage: griddemo [--data DIR] [--make-database | --screenshot OUT | --exit-after-first-rows |\n"
    "                --exit-after-count] [--say-first-rows]\n"
    "  A list form of invoices in the data grid over an embedded Firebird database,\n"
    "  made in DIR (default ~/.local/share/nuvato/griddemo/) on the first start.\n"
    "  --data DIR        the folder of the database, the sample workbook and the settings\n"
    "  --make-database   only makes the database and the workbook (prints their paths)\n"
    "  --screenshot OUT  saves pictures of the form, its menu, dialogs and charts to OUT\n"
    "  --exit-after-first-rows\n"
    "                    ends as soon as the grid has painted its first rows (to time the start)\n"
    "  --exit-after-count\n"
    "                    ends once the footer has counted every row (to time and weigh the whole list)\n"
    "  --say-first-rows  prints \"first rows shown\" once the grid has painted its first rows\n"
    "  --help            prints this text\n";

int main(int argc, char **argv)
{
    // SIGTERM, SIGINT and SIGHUP end the program with 0 from here on, before the
    // application object and the display exist.
    platform::OwnTerminationSignalsAtStart();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (PrintUsageWhenAsked(arguments, kUsage))
        return 0;
    const bool makeOnly = arguments.contains(QStringLiteral("--make-database"));
    std::unique_ptr<QCoreApplication> app;
    if (makeOnly) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        platform::PrepareWindowSystem(argc, argv);
        app = std::make_unique<QApplication>(argc, argv);
        if (platform::ReportMissingDisplay("griddemo"))
            return platform::kExitNoDisplay;
    }
    if (const int status = platform::CheckProgramOptions(app->arguments(), {{"--data", true}, {"--make-database", false},
            {"--screenshot", true}, {"--exit-after-first-rows", false}, {"--exit-after-count", false},
            {"--say-first-rows", false}}, kUsage); status >= 0)
        return status;
    SetProgramTitle(QStringLiteral("Fatura Listesi"));
    StartProgram();
    const QString folder = DataFolderArgument(arguments, DefaultDataFolder());

    auto fail = [makeOnly](const QString &text, int code) { return FailedStart("griddemo", text, code, !makeOnly); };
    if (const QString missing = PrepareEmbeddedFirebird(folder); !missing.isEmpty())
        return fail(missing, 2);
    bool made = false;
    if (const QString error = EnsureDatabase(folder, &made); !error.isEmpty())
        return fail(error, 1);
    bool sampleMade = false;
    if (const QString error = EnsureSampleWorkbook(folder, &sampleMade); !error.isEmpty())
        return fail(error, 1);
    // Told to end while the files were made: nothing more to start.
    if (platform::TerminationRequested())
        return 0;
    if (makeOnly) {
        std::printf("%s %s\n", made ? "made" : "kept", qPrintable(DatabasePath(folder)));
        std::printf("%s %s\n", sampleMade ? "made" : "kept", qPrintable(SampleWorkbookPath(folder)));
        return 0;
    }

    // The program folder of the general services is the demo's folder: the grid's
    // layouts go to Settings/Ini/<user>/Grid/ below it.
    TUtils::Folder()->SetExePath(folder + QStringLiteral("griddemo"));
    TOyGenelCmp genel;
    genel.SetFileSearch(ProgramTranslator());
    try {
        genel.SetLoginUserName(qEnvironmentVariable("USER", QStringLiteral("ADMIN")));
    } catch (const std::invalid_argument &) {
        genel.SetLoginUserName(QStringLiteral("ADMIN"));
    }
    // Every grid made from here on takes the shared context menu.
    TOyRxDBGridPopup gridPopup;
    gridPopup.SetComponent(&genel);
    try {
        InvoiceListForm form(ConnectionParams(folder), &genel);
        if (const QString error = EnsureSampleGraphReports(&genel, form.Grid()); !error.isEmpty())
            return fail(error, 1);
        const QString shots = ArgumentAfter(arguments, QStringLiteral("--screenshot"));
        if (!shots.isEmpty()) {
            int result = Screenshots(form, &genel, shots);
            // The context menu opened by a right click on a row, with its "Aktar" submenu;
            // the whole screen, as the menus are windows of their own.
            form.activateWindow();
            QMenu *menu = OpenGridMenu(form.Grid(), gridPopup, 1);
            if (QAction *transfer = menu->findChild<QAction *>(QStringLiteral("DisaAktar1"))) {
                menu->setActiveAction(transfer);
                transfer->menu()->popup(menu->mapToGlobal(menu->actionGeometry(transfer).topRight()));
            }
            Settle();
            QScreen *screen = QGuiApplication::primaryScreen();
            if (!screen || !SavePicture(screen->grabWindow(0).toImage(), shots, "griddemo-context-menu"))
                result = 1;
            if (!DialogShots(form, gridPopup, SampleWorkbookPath(folder), shots))
                result = 1;
            if (!GraphShots(form, gridPopup, shots))
                result = 1;
            return result;
        }
        ExitAfterFirstRowsWhenAsked(arguments, form.Grid());
        ExitAfterCountWhenAsked(arguments, form.Grid());
        SayFirstRowsWhenAsked(arguments, form.Grid());
        form.Open();
        form.show();
        return app->exec();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()), 1);
    }
}
