// The least a Qt program does to show rows of a SQLite file: a QTableView over a
// QSqlQueryModel. It ends (status 0) once its first rows are painted, which makes it the
// anchor of the demos' start benchmark; with "--all-rows" the model fetches every row
// before the view shows (what holding the whole list costs).
//   sqlitetableview [--all-rows] FILE SELECT
// Built as fbtableview (TABLE_VIEW_FIREBIRD), the same program reads an embedded
// Firebird database through Qt's own driver (QIBASE), as user SYSDBA in UTF8, with the
// engine's ICU found as our programs find it and the C library's case mapping made
// neutral as our programs make it (the client reads its configuration with toupper,
// which a Turkish locale breaks): what showing the rows costs when they come from the
// engine the demos use.

#include <QApplication>
#include <QEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <cstring>

#ifdef TABLE_VIEW_FIREBIRD
#include "FbClientIcu.h"
#include "NeutralCLocale.h"
#define TABLE_VIEW_NAME "fbtableview"
#else
#define TABLE_VIEW_NAME "sqlitetableview"
#endif

namespace {

// Ends the program after the first paint of the view's rows.
class FirstRowsExit : public QObject
{
public:
    explicit FirstRowsExit(QTableView *view) : QObject(view), m_view(view)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_view->model()->rowCount() > 0) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QTableView *m_view;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool allRows = argc == 4 && std::strcmp(argv[1], "--all-rows") == 0;
    if (argc != 3 && !allRows) {
        std::fputs("Usage: " TABLE_VIEW_NAME " [--all-rows] FILE SELECT\n", stderr);
        return 2;
    }
    const char *file = argv[argc - 2];
    const char *select = argv[argc - 1];
#ifdef TABLE_VIEW_FIREBIRD
    platform::EnsureFbClientFindsIcu();
    platform::EnsureNeutralCLocale();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"));
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
#else
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
#endif
    db.setDatabaseName(QString::fromLocal8Bit(file));
    if (!db.open()) {
        std::fprintf(stderr, TABLE_VIEW_NAME ": %s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QSqlQueryModel model;
    model.setQuery(QString::fromUtf8(select), db);
    if (model.lastError().isValid()) {
        std::fprintf(stderr, TABLE_VIEW_NAME ": %s\n", qPrintable(model.lastError().text()));
        return 1;
    }
    while (allRows && model.canFetchMore())
        model.fetchMore();
    QTableView view;
    view.setModel(&model);
    new FirstRowsExit(&view);
    view.resize(800, 500);
    view.show();
    return app.exec();
}
