// Ctrl+End on a list of 1,000,000 Firebird rows just opened: the grid fetches the rest in
// slices between events and ends on the last row; every turn of the event loop meanwhile
// comes within 0.2 s, or the run fails. The anchor is Qt's QTableView over a
// QSqlQueryModel on the QIBASE driver, which is asked for every row (fetchMore until
// done) before its Ctrl+End, the window answering nothing meanwhile. Both read the same
// embedded database in this process, their connections opened before the runs.

#include "BenchSupport.h"
#include "DBGridBase.h"
#include "general/data/FirebirdQueryTestSupport.h"
#include "grid/BigListTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>

using namespace platform;
using benchsupport::Run;

namespace {

constexpr int kRows = 1000000;
// This is the 0.2 s limit: the longest wait allowed between two turns of the event loop during the
// sliced fetch.
constexpr qint64 kLongestGapMs = 200;

void PressCtrlEnd(QWidget *view)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    // sendEvent delivers the key straight away, so the view has handled Ctrl+End before this
    // returns.
    QApplication::sendEvent(view, &press);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, because the platform plug-in is chosen when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *const work = "Ctrl+End over 1,000,000 invoices just opened";
    const std::string ours = "TDBGridBase, rest fetched in slices";
    const char *const anchor = "QTableView over QSqlQueryModel (QIBASE), all rows fetched first";
    {
        testsupport::FirebirdTestDatabase db({gridtest::BigListScript(kRows)});
        // why keeps the first reason to skip: the database, then the driver, then the connection.
        // Each later check runs only while it is still empty.
        QString why = db.Ok() ? QString() : db.Error();
        if (why.isEmpty() && !QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
            why = QStringLiteral("Qt's QIBASE driver is not installed (libqt6sql6-ibase)");
        // Declared outside the if, so the close at the end of the block runs on both paths.
        QSqlDatabase qdb;
        if (why.isEmpty()) {
            qdb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("anchor"));
            qdb.setDatabaseName(db.Path());
            qdb.setUserName(QStringLiteral("SYSDBA"));
            qdb.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            if (!qdb.open())
                why = qdb.lastError().text();
        }
        if (!why.isEmpty()) {
            benchsupport::Skip(work, ours, anchor, why.toStdString());
        } else {
            const QString select = QStringLiteral("SELECT ID, TUTAR FROM BUYUK ORDER BY ID");
            testsupport::FirebirdQuery list(db, select);
            TOyIBQuery &query = list.query;
            TDataSource source;
            source.SetDataSet(&query);
            TDBGridBase grid;
            grid.SetDataSource(&source);
            grid.resize(600, 400);
            grid.show();

            // Reopening the query puts the grid back on the first slice in each run. A timer with
            // interval 0 fires on each turn of the event loop, and longest keeps the biggest gap
            // between firings. For example, firings at 0, 30 and 260 ms give 230, which fails the
            // run.
            const benchsupport::Side sliced = [&](Run &run) {
                query.Close();
                query.Open();
                grid.setCurrentIndex(grid.model()->index(0, 0));
                QElapsedTimer clock;
                qint64 last = 0, longest = 0;
                QTimer turn;
                turn.setInterval(0);
                QObject::connect(&turn, &QTimer::timeout, [&] {
                    longest = std::max(longest, clock.elapsed() - last);
                    last = clock.elapsed();
                });
                run.Time([&] {
                    clock.start();
                    turn.start();
                    PressCtrlEnd(&grid);
                    // Events are served until the grid reports no more fetching, with each call
                    // waiting up to 50 ms.
                    while (grid.FetchingRest())
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                });
                turn.stop();
                // The last row is kRows - 1, which is 999,999.
                if (grid.currentIndex().row() != kRows - 1)
                    run.Fail("not on the last row");
                if (longest > kLongestGapMs)
                    run.Fail("the window stood still for " + std::to_string(longest) + " ms");
            };
            QSqlQueryModel model;
            QTableView view;
            view.setModel(&model);
            view.resize(600, 400);
            view.show();
            // setQuery runs outside Time, so executing the select is not timed. The timed part is
            // fetching every row, then Ctrl+End.
            const benchsupport::Side whole = [&](Run &run) {
                model.setQuery(select, qdb);
                view.setCurrentIndex(model.index(0, 0));
                run.Time([&] {
                    while (model.canFetchMore())
                        model.fetchMore();
                    PressCtrlEnd(&view);
                });
                if (view.currentIndex().row() != kRows - 1)
                    run.Fail("not on the last row");
            };
            benchsupport::Compare(work, ours, sliced, anchor, whole);
            // Our query and database are closed before db leaves the block.
            query.Close();
            model.clear();
            list.database.Close();
        }
        qdb.close();
    }
    // Called once the block has ended and qdb is destroyed, so no handle on "anchor" remains.
    QSqlDatabase::removeDatabase(QStringLiteral("anchor"));
    return benchsupport::ExitCode();
}
