// The data grid on one SQLite file of 100,000 invoices (ID, DATE, CUSTOMER, AMOUNT,
// VAT), offscreen, each beside its anchor in the same run:
// - open the list query and scroll to the last row: TOYRXDBGrid over TOyAdQuery, the
//   view fetching rowset after rowset, and the same grid following the dataset's Last
//   (and the query alone, for what the grid adds); against QTableView on
//   QSqlQueryModel fetched to the end;
// - sort by a title click (the sorter re-runs the query ORDER BY the column) until the
//   first screen is painted, and until the last row is; against
//   QSortFilterProxyModel::sort over the fetched model, then scrolled to the end;
// - footer totals (TOySummaryFooter::Calc over every record, boxes on ID, AMOUNT and
//   VAT) against SQLite's SUM/AVG/COUNT/MAX/MIN of the three columns in one query.
// Every run checks its result (rows shown, the order the marker asks for, the sum);
// prints each best time and its ratio to the anchor.

#include "OYRXDBGrid.h"
#include "OyAdConnection.h"
#include "OyAdQuery.h"
#include "OyLangComboBox.h"
#include "OySummaryFooter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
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
#include <map>
#include <string>

using namespace platform;

namespace {

constexpr int kRows = 100000;
const QString kSelect = QStringLiteral("SELECT ID, DATE, CUSTOMER, AMOUNT, VAT FROM INVOICES");
const QString kAnchorConnection = QStringLiteral("grid-bench-anchor");

std::map<std::string, double> g_bestMs;

void Record(benchmark::State &state, const std::string &name, const QElapsedTimer &timer)
{
    const double ms = timer.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    auto [it, inserted] = g_bestMs.emplace(name, ms);
    if (!inserted)
        it->second = std::min(it->second, ms);
}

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

bool SkipWithoutFile(benchmark::State &state)
{
    if (Invoices().error.isEmpty())
        return false;
    state.SkipWithError(Invoices().error.toStdString().c_str());
    return true;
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
};

// The grid reaches the last row either by the view asking for rowset after rowset or
// by following the dataset's Last.
void OpenAndScrollGrid(benchmark::State &state, bool datasetLast, const char *name)
{
    if (SkipWithoutFile(state))
        return;
    GridForm form;
    if (!form.shown)
        state.SkipWithError("the grid never showed");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form.query.Open();
        if (datasetLast) {
            form.query.Last();
            form.grid.viewport()->repaint();
        } else {
            form.ScrollToTheEnd();
        }
        Record(state, name, timer);
        if (form.grid.model()->rowCount() != kRows
            || (datasetLast && form.grid.currentIndex().row() != kRows - 1))
            state.SkipWithError("the grid does not show every row");
        form.Close();
    }
}

// The dataset layer alone, the grid detached: what the grid adds is the difference.
void BM_Open_FetchAll_DataSetOnly(benchmark::State &state)
{
    if (SkipWithoutFile(state))
        return;
    GridForm form;
    form.grid.SetDataSource(nullptr);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form.query.Open();
        form.query.FetchAll();
        Record(state, "open+scroll: TOyAdQuery alone, FetchAll (no grid)", timer);
        if (form.query.FetchedRecordCount() != kRows)
            state.SkipWithError("the query did not fetch every row");
        form.Close();
    }
}

void BM_Open_Scroll_Grid(benchmark::State &state)
{
    OpenAndScrollGrid(state, false, "open+scroll: TOYRXDBGrid, view fetching");
}

void BM_Open_Scroll_GridDataSetLast(benchmark::State &state)
{
    OpenAndScrollGrid(state, true, "open+scroll: TOYRXDBGrid, dataset Last");
}

void BM_Open_Scroll_QTableView(benchmark::State &state)
{
    if (SkipWithoutFile(state))
        return;
    AnchorView anchor;
    if (!anchor.shown)
        state.SkipWithError("the view never showed");
    for (auto _ : state) {
        anchor.view.setModel(nullptr);
        anchor.model.clear();
        QElapsedTimer timer;
        timer.start();
        anchor.OpenAndFetchAll();
        anchor.view.setModel(&anchor.model);
        anchor.ScrollToTheEnd();
        Record(state, "open+scroll: QTableView on QSqlQueryModel (anchor)", timer);
        if (anchor.model.rowCount() != kRows)
            state.SkipWithError("the view does not show every row");
    }
}

// Title clicks alternate ascending and descending; the first row must hold the least
// (or greatest) amount, the last row the other end.
void SortByTitleClick(benchmark::State &state, bool toTheEnd, const char *name)
{
    if (SkipWithoutFile(state))
        return;
    GridForm form;
    if (!form.shown) {
        state.SkipWithError("the grid never showed");
        return;
    }
    form.query.Open();
    const int amount = form.Column("AMOUNT");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form.ClickTitle(amount);
        if (toTheEnd)
            form.ScrollToTheEnd();
        Record(state, name, timer);
        const bool ascending = form.grid.SortMarker() == smUp;
        const double first = ascending ? Invoices().minAmount : Invoices().maxAmount;
        const double last = ascending ? Invoices().maxAmount : Invoices().minAmount;
        if (form.grid.SortedField() != form.query.FindField(QStringLiteral("AMOUNT")) || form.Amount(0) != first
            || (toTheEnd && form.Amount(kRows - 1) != last))
            state.SkipWithError("the title click did not sort the rows");
    }
    form.Close();
}

void BM_Sort_GridTitleClick(benchmark::State &state)
{
    SortByTitleClick(state, false, "sort: TOYRXDBGrid title click, first screen");
}

void BM_Sort_GridTitleClickToTheEnd(benchmark::State &state)
{
    SortByTitleClick(state, true, "sort: TOYRXDBGrid title click, to the last row");
}

void BM_Sort_QSortFilterProxyModel(benchmark::State &state)
{
    if (SkipWithoutFile(state))
        return;
    AnchorView anchor;
    if (!anchor.shown) {
        state.SkipWithError("the view never showed");
        return;
    }
    anchor.OpenAndFetchAll();
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&anchor.model);
    anchor.view.setModel(&proxy);
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        proxy.sort(3, order);
        anchor.ScrollToTheEnd();
        Record(state, "sort: QSortFilterProxyModel::sort, to the last row (anchor)", timer);
        const bool ascending = order == Qt::AscendingOrder;
        if (proxy.index(0, 3).data().toDouble() != (ascending ? Invoices().minAmount : Invoices().maxAmount)
            || proxy.index(kRows - 1, 3).data().toDouble() != (ascending ? Invoices().maxAmount : Invoices().minAmount))
            state.SkipWithError("the proxy did not sort the rows");
        order = ascending ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}

void BM_Footer_Calc(benchmark::State &state)
{
    if (SkipWithoutFile(state))
        return;
    GridForm form;
    if (!form.shown) {
        state.SkipWithError("the grid never showed");
        return;
    }
    form.query.Open();
    form.query.FetchAll();
    form.grid.SetOy_SummaryFooter(true);
    const TMathType kinds[] = {mtsayisi, mttoplami, mtortlamasi};
    const char *names[] = {"ID", "AMOUNT", "VAT"};
    for (int i = 0; i < 3; ++i) {
        TOyFooterCalcEdit *box = form.grid.GetSummaryFooterCalcEdit(QLatin1String(names[i]));
        if (!box) {
            state.SkipWithError("the footer has no box for a numeric column");
            return;
        }
        box->SetMathType(kinds[i]);
    }
    // The dataset's refresh hook is how the footer is told to calculate again.
    const TDataSet::TDataSetNotifyEvent refreshed = form.query.AfterRefresh();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        refreshed(&form.query);
        Record(state, "footer: TOySummaryFooter::Calc", timer);
        const double sum = double(form.grid.GetSummaryFooterValue(QStringLiteral("AMOUNT")));
        if (std::abs(sum - Invoices().sumAmount) > 0.005 || form.grid.GetSummaryFooterValue(QStringLiteral("ID")) != kRows)
            state.SkipWithError("the footer's totals are wrong");
    }
    form.Close();
}

void BM_Footer_SqliteAggregates(benchmark::State &state)
{
    if (SkipWithoutFile(state))
        return;
    QString columns;
    for (const char *c : {"ID", "AMOUNT", "VAT"})
        for (const char *f : {"SUM", "AVG", "COUNT", "MAX", "MIN"})
            columns += QStringLiteral("%1%2(%3)").arg(columns.isEmpty() ? QString() : QStringLiteral(", "),
                                                      QLatin1String(f), QLatin1String(c));
    const QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM INVOICES");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QSqlQuery q(QSqlDatabase::database(kAnchorConnection));
        q.exec(sql);
        q.next();
        const double sum = q.value(5).toDouble();
        Record(state, "footer: SQLite SUM/AVG/COUNT/MAX/MIN (anchor)", timer);
        if (std::abs(sum - Invoices().sumAmount) > 0.005 || q.value(2).toInt() != kRows)
            state.SkipWithError("SQLite's totals are wrong");
    }
}

BENCHMARK(BM_Open_FetchAll_DataSetOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Open_Scroll_Grid)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Open_Scroll_GridDataSetLast)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Open_Scroll_QTableView)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Sort_GridTitleClick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_Sort_GridTitleClickToTheEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_Sort_QSortFilterProxyModel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_Footer_Calc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Footer_SqliteAggregates)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Each row's ratio is to the anchor of its group (the text before the colon).
void PrintRatios()
{
    std::printf("\n%-62s %10s %8s\n", "100,000 invoices", "best ms", "ratio");
    for (const auto &[name, ms] : g_bestMs) {
        const std::string group = name.substr(0, name.find(':'));
        double anchor = 0;
        for (const auto &[other, otherMs] : g_bestMs)
            if (other.rfind(group + ':', 0) == 0 && other.find("(anchor)") != std::string::npos)
                anchor = otherMs;
        std::printf("%-62s %10.1f %8.2f\n", name.c_str(), ms, anchor > 0 ? ms / anchor : 0.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Made here, not on first use: it must go before the SQL module's own statics.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    QSqlDatabase::removeDatabase(kAnchorConnection);
    return 0;
}
