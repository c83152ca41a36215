// The data grid on one SQLite file of 100,000 invoices (ID, DATE, CUSTOMER, AMOUNT,
// VAT), offscreen, each beside its anchor in the same run:
// - open the list query and scroll to the last row: TOYRXDBGrid over TOyAdQuery, the
//   view fetching rowset after rowset, and the same grid following the dataset's Last
//   (and the query alone, for what the grid adds); against QTableView on
//   QSqlQueryModel fetched to the end;
// - sort by a title click (the sorter re-runs the query ORDER BY the column) until the
//   first screen is painted, and until the last row is; against
//   QSortFilterProxyModel::sort over the fetched model, its first screen painted, and
//   then scrolled to the end;
// - footer totals (TOySummaryFooter::Calc over every record, boxes on ID, AMOUNT and
//   VAT) against SQLite's SUM/AVG/COUNT/MAX/MIN of the three columns in one query.
// Every run checks its result (rows shown, the order the marker asks for, the sum).

#include "OYRXDBGrid.h"
#include "OyAdConnection.h"
#include "OyAdQuery.h"
#include "OyLangComboBox.h"
#include "OySummaryFooter.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <iterator>

using namespace platform;
using benchsupport::Run;

namespace {

constexpr int kRows = 100000;
const QString kSelect = QStringLiteral("SELECT ID, DATE, CUSTOMER, AMOUNT, VAT FROM INVOICES");
const QString kAnchorConnection = QStringLiteral("grid-bench-anchor");

struct InvoiceFile
{
    QTemporaryDir dir;
    QString path;
    QString error;
    double minAmount = 0, maxAmount = 0, sumAmount = 0;
};

// The invoices file, made on first use: amounts with two decimals in a shuffled order,
// VAT a fifth of the amount.
InvoiceFile &Invoices()
{
    static InvoiceFile file = [] {
        InvoiceFile f;
        f.path = f.dir.filePath(QStringLiteral("invoices.sqlite"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kAnchorConnection);
        db.setDatabaseName(f.path);
        if (!db.open()) {
            f.error = db.lastError().text();
            return f;
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE INVOICES (ID INTEGER NOT NULL PRIMARY KEY, DATE DATE, "
                              "CUSTOMER VARCHAR(40), AMOUNT DOUBLE, VAT DOUBLE)"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO INVOICES VALUES (?, ?, ?, ?, ?)"));
        QRandomGenerator random(20260212);
        const QDate first(2024, 1, 1);
        for (int i = 1; i <= kRows; ++i) {
            const double amount = random.bounded(1000, 1000000) / 100.0;
            q.addBindValue(i);
            q.addBindValue(first.addDays(i % 730).toString(Qt::ISODate));
            q.addBindValue(QStringLiteral("Müşteri %1").arg(random.bounded(1, 501), 3, 10, QLatin1Char('0')));
            q.addBindValue(amount);
            q.addBindValue(std::round(amount * 20) / 100);
            if (!q.exec()) {
                f.error = q.lastError().text();
                return f;
            }
        }
        db.commit();
        q.exec(QStringLiteral("SELECT MIN(AMOUNT), MAX(AMOUNT), SUM(AMOUNT) FROM INVOICES"));
        if (q.next()) {
            f.minAmount = q.value(0).toDouble();
            f.maxAmount = q.value(1).toDouble();
            f.sumAmount = q.value(2).toDouble();
        }
        return f;
    }();
    return file;
}

// A list form's parts: connection, query with its designed fields (origins for the
// sorter), data source, the grid shown offscreen and its sort selector re-running the
// query ORDER BY the chosen origin.
struct GridForm
{
    TOyAdConnection connection;
    TOyAdQuery query;
    TDataSource source;
    TOYRXDBGrid grid;
    TOyLangComboBox sortCombo;
    QCheckBox descCheck;
    QAction sortAction;
    bool shown = false;

    GridForm()
    {
        connection.SetDriverName(QStringLiteral("SQLite"));
        connection.SetParams({QStringLiteral("Database=") + Invoices().path});
        connection.Open();
        query.SetConnection(&connection);
        query.SetSQLText(kSelect);
        struct Def { TFieldClass cls; const char *name; int size; };
        for (const Def &d : {Def{&TIntegerField::staticMetaObject, "ID", 0}, Def{&TDateField::staticMetaObject, "DATE", 0},
                             Def{&TStringField::staticMetaObject, "CUSTOMER", 40},
                             Def{&TFloatField::staticMetaObject, "AMOUNT", 0},
                             Def{&TFloatField::staticMetaObject, "VAT", 0}}) {
            TField *f = CreateFieldOfClass(d.cls, &query);
            f->SetFieldName(QLatin1String(d.name));
            f->SetOrigin(QStringLiteral("INVOICES.") + QLatin1String(d.name));
            if (d.size > 0)
                f->SetSize(d.size);
            if (auto *n = qobject_cast<TNumericField *>(f); n && d.cls == &TFloatField::staticMetaObject)
                n->SetDisplayFormat(QStringLiteral("#,##0.00"));
            f->SetDataSet(&query);
        }
        for (const char *name : {"ID", "DATE", "CUSTOMER", "AMOUNT", "VAT"}) {
            sortCombo.addItem(QLatin1String(name));
            sortCombo.FieldList() << QStringLiteral("INVOICES.") + QLatin1String(name);
        }
        QObject::connect(&sortAction, &QAction::triggered, [this] {
            query.Close();
            query.SetSQLText(kSelect + QStringLiteral(" ORDER BY ") + sortCombo.GetValue()
                             + (descCheck.isChecked() ? QStringLiteral(" DESC") : QString()));
            query.Open();
        });
        grid.Oy_Sorter().SetFilterAction(&sortAction);
        grid.Oy_Sorter().SetSortCombo(&sortCombo);
        grid.Oy_Sorter().SetDescCheck(&descCheck);
        source.SetDataSet(&query);
        grid.SetDataSource(&source);
        grid.Loaded();
        grid.resize(900, 600);
        grid.show();
        shown = QTest::qWaitForWindowExposed(&grid);
    }

    ~GridForm()
    {
        query.Close();
        if (connection.InTransaction())
            connection.Commit();
    }

    void Close()
    {
        query.Close();
        if (connection.InTransaction())
            connection.Commit();
        query.SetSQLText(kSelect);
    }

    // The view asks for rowset after rowset as a user's scrolling would, then shows the
    // last row.
    void ScrollToTheEnd()
    {
        QAbstractItemModel *model = grid.model();
        while (model->canFetchMore({}))
            model->fetchMore({});
        grid.scrollToBottom();
        grid.viewport()->repaint();
    }

    int Column(const char *fieldName) { return grid.Columns().ColumnByFieldName(QLatin1String(fieldName))->Index(); }

    void ClickTitle(int column)
    {
        QHeaderView *h = grid.horizontalHeader();
        const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
        grid.viewport()->repaint();
    }

    double Amount(int row) { return grid.model()->index(row, Column("AMOUNT")).data(Qt::EditRole).toDouble(); }
};

// The anchor's view: QTableView on QSqlQueryModel over the same file.
struct AnchorView
{
    QSqlQueryModel model;
    QTableView view;
    bool shown = false;

    AnchorView()
    {
        view.resize(900, 600);
        view.show();
        shown = QTest::qWaitForWindowExposed(&view);
    }

    void OpenAndFetchAll()
    {
        model.setQuery(kSelect, QSqlDatabase::database(kAnchorConnection));
        while (model.canFetchMore())
            model.fetchMore();
    }

    void ScrollToTheEnd()
    {
        view.scrollToBottom();
        view.viewport()->repaint();
    }

    void ShowTheFirstScreen()
    {
        view.scrollToTop();
        view.viewport()->repaint();
    }
};

// The anchor of opening and scrolling: the model cleared, the query run and fetched to
// the end, the view shown at its last row.
benchsupport::Side OpenAndScrollAnchor(AnchorView &anchor)
{
    return [&anchor](Run &run) {
        anchor.view.setModel(nullptr);
        anchor.model.clear();
        run.Time([&] {
            anchor.OpenAndFetchAll();
            anchor.view.setModel(&anchor.model);
            anchor.ScrollToTheEnd();
        });
        if (anchor.model.rowCount() != kRows)
            run.Fail("the view does not show every row");
    };
}

// The grid reaches the last row either by the view asking for rowset after rowset or
// by following the dataset's Last.
benchsupport::Side OpenAndScrollGrid(GridForm &form, bool datasetLast)
{
    return [&form, datasetLast](Run &run) {
        run.Time([&] {
            form.query.Open();
            if (datasetLast) {
                form.query.Last();
                form.grid.viewport()->repaint();
            } else {
                form.ScrollToTheEnd();
            }
        });
        if (form.grid.model()->rowCount() != kRows || (datasetLast && form.grid.currentIndex().row() != kRows - 1))
            run.Fail("the grid does not show every row");
        form.Close();
    };
}

// The dataset layer alone, the grid detached: what the grid adds is the difference.
benchsupport::Side OpenAndFetchDataSet(GridForm &form)
{
    return [&form](Run &run) {
        run.Time([&] {
            form.query.Open();
            form.query.FetchAll();
        });
        if (form.query.FetchedRecordCount() != kRows)
            run.Fail("the query did not fetch every row");
        form.Close();
    };
}

void CompareOpenAndScroll()
{
    const char *const work = "open 100,000 SQLite rows and scroll to the last";
    const char *const anchorName = "QTableView on QSqlQueryModel";
    GridForm viewFetching, datasetLast, detached;
    detached.grid.SetDataSource(nullptr);
    AnchorView anchor;
    if (!viewFetching.shown || !datasetLast.shown || !anchor.shown) {
        for (const char *ours : {"TOYRXDBGrid, view fetching", "TOYRXDBGrid, dataset Last", "TOyAdQuery alone, FetchAll"})
            benchsupport::Skip(work, ours, anchorName, "the windows never showed");
        return;
    }
    const benchsupport::Side plain = OpenAndScrollAnchor(anchor);
    benchsupport::Compare(work, "TOYRXDBGrid, view fetching", OpenAndScrollGrid(viewFetching, false), anchorName, plain);
    benchsupport::Compare(work, "TOYRXDBGrid, dataset Last", OpenAndScrollGrid(datasetLast, true), anchorName, plain);
    benchsupport::Compare(work, "TOyAdQuery alone, FetchAll (no grid)", OpenAndFetchDataSet(detached), anchorName, plain);
}

// Title clicks alternate ascending and descending; the first row must hold the least
// (or greatest) amount, the last row the other end.
benchsupport::Side SortByTitleClick(GridForm &form, bool toTheEnd)
{
    return [&form, toTheEnd](Run &run) {
        const int amount = form.Column("AMOUNT");
        run.Time([&] {
            form.ClickTitle(amount);
            if (toTheEnd)
                form.ScrollToTheEnd();
        });
        const bool ascending = form.grid.SortMarker() == smUp;
        const double first = ascending ? Invoices().minAmount : Invoices().maxAmount;
        const double last = ascending ? Invoices().maxAmount : Invoices().minAmount;
        if (form.grid.SortedField() != form.query.FindField(QStringLiteral("AMOUNT")) || form.Amount(0) != first
            || (toTheEnd && form.Amount(kRows - 1) != last))
            run.Fail("the title click did not sort the rows");
    };
}

// The proxy sorts the fetched rows by AMOUNT, ascending and descending in turn, and the
// view shows the first screen or scrolls to the last row.
benchsupport::Side SortByProxy(AnchorView &anchor, QSortFilterProxyModel &proxy, bool toTheEnd)
{
    return [&anchor, &proxy, toTheEnd, order = Qt::AscendingOrder](Run &run) mutable {
        run.Time([&] {
            proxy.sort(3, order);
            if (toTheEnd)
                anchor.ScrollToTheEnd();
            else
                anchor.ShowTheFirstScreen();
        });
        const bool ascending = order == Qt::AscendingOrder;
        if (proxy.index(0, 3).data().toDouble() != (ascending ? Invoices().minAmount : Invoices().maxAmount)
            || proxy.index(kRows - 1, 3).data().toDouble() != (ascending ? Invoices().maxAmount : Invoices().minAmount))
            run.Fail("the proxy did not sort the rows");
        order = ascending ? Qt::DescendingOrder : Qt::AscendingOrder;
    };
}

void CompareSorting()
{
    const char *const work = "sort 100,000 rows by a column";
    const struct
    {
        const char *ours, *anchor;
        bool toTheEnd;
    } rows[] = {
        {"TOYRXDBGrid title click, first screen", "QSortFilterProxyModel::sort, first screen", false},
        {"TOYRXDBGrid title click, to the last row", "QSortFilterProxyModel::sort, to the last row", true},
    };
    GridForm firstScreen, toTheEnd;
    AnchorView anchor;
    if (!firstScreen.shown || !toTheEnd.shown || !anchor.shown) {
        for (const auto &row : rows)
            benchsupport::Skip(work, row.ours, row.anchor, "the windows never showed");
        return;
    }
    firstScreen.query.Open();
    toTheEnd.query.Open();
    anchor.OpenAndFetchAll();
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&anchor.model);
    anchor.view.setModel(&proxy);
    GridForm *forms[] = {&firstScreen, &toTheEnd};
    for (size_t i = 0; i < std::size(rows); ++i)
        benchsupport::Compare(work, rows[i].ours, SortByTitleClick(*forms[i], rows[i].toTheEnd), rows[i].anchor,
                              SortByProxy(anchor, proxy, rows[i].toTheEnd));
    firstScreen.Close();
    toTheEnd.Close();
}

void CompareFooterTotals()
{
    const char *const work = "totals of 100,000 rows (ID, AMOUNT, VAT)";
    const char *const ours = "TOySummaryFooter::Calc", *const anchorName = "SQLite SUM/AVG/COUNT/MAX/MIN";
    GridForm form;
    if (!form.shown)
        return benchsupport::Skip(work, ours, anchorName, "the grid never showed");
    form.query.Open();
    form.query.FetchAll();
    form.grid.SetOy_SummaryFooter(true);
    const TMathType kinds[] = {mtsayisi, mttoplami, mtortlamasi};
    const char *names[] = {"ID", "AMOUNT", "VAT"};
    for (int i = 0; i < 3; ++i) {
        TOyFooterCalcEdit *box = form.grid.GetSummaryFooterCalcEdit(QLatin1String(names[i]));
        if (!box)
            return benchsupport::Skip(work, ours, anchorName, "the footer has no box for a numeric column");
        box->SetMathType(kinds[i]);
    }
    QString columns;
    for (const char *c : {"ID", "AMOUNT", "VAT"})
        for (const char *f : {"SUM", "AVG", "COUNT", "MAX", "MIN"})
            columns += QStringLiteral("%1%2(%3)").arg(columns.isEmpty() ? QString() : QStringLiteral(", "),
                                                      QLatin1String(f), QLatin1String(c));
    const QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM INVOICES");
    // The dataset's refresh hook is how the footer is told to calculate again.
    const TDataSet::TDataSetNotifyEvent refreshed = form.query.AfterRefresh();
    benchsupport::Compare(
        work, ours,
        [&](Run &run) {
            run.Time([&] { refreshed(&form.query); });
            const double sum = double(form.grid.GetSummaryFooterValue(QStringLiteral("AMOUNT")));
            if (std::abs(sum - Invoices().sumAmount) > 0.005
                || form.grid.GetSummaryFooterValue(QStringLiteral("ID")) != kRows)
                run.Fail("the footer's totals are wrong");
        },
        anchorName, [&](Run &run) {
            QSqlQuery q(QSqlDatabase::database(kAnchorConnection));
            q.exec(sql);
            q.next();
            if (std::abs(q.value(5).toDouble() - Invoices().sumAmount) > 0.005 || q.value(2).toInt() != kRows)
                run.Fail("SQLite's totals are wrong");
        });
    form.Close();
}

} // namespace

int main(int argc, char **argv)
{
    // Made here, not on first use: it must go before the SQL module's own statics.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!Invoices().error.isEmpty()) {
        std::fprintf(stderr, "OYRXDBGridBench: %s\n", qPrintable(Invoices().error));
        return 1;
    }
    CompareOpenAndScroll();
    CompareSorting();
    CompareFooterTotals();
    QSqlDatabase::removeDatabase(kAnchorConnection);
    return benchsupport::ExitCode();
}
