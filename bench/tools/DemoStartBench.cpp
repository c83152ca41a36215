// Start to first rows: griddemo (its invoices grown to 10,000, 100,000 and 1,000,000)
// and listformdemo (2,000 and 1,000,000 orders) over their embedded Firebird databases,
// each beside sqlitetableview, the least Qt program that shows the same rows from a
// SQLite file in a QTableView, and beside fbtableview, the same program reading the
// demo's own database through Qt's Firebird driver (what the embedded engine alone
// adds). Every side is a whole process that ends once its first rows are painted
// ("--exit-after-first-rows"), run offscreen; the demos' databases and settings are made
// by a first start beforehand, then grown by the engine copying their rows.
// At a million rows the whole list is timed and weighed too: the demo until its footer
// has counted every row ("--exit-after-count"), fbtableview until its model holds them
// all ("--all-rows").

#include "BenchSupport.h"

#include "DemoDatabase.h"
#include "EnvironmentTestSupport.h"
#include "FbClient.h"
#include "OrderDatabase.h"
#include "SerialDate.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace benchsupport;

namespace {

struct Demo
{
    const char *what; // the rows, in the plural
    const char *program;
    QString (*databasePath)(const QString &folder);
    int rows;         // as the demo makes them
    const char *table;
    const char *columns; // as the demo's list selects them, the key first
    std::vector<int> sizes;
};

const Demo kDemos[] = {
    {"invoices", GRIDDEMO_PROGRAM, griddemo::DatabasePath, griddemo::kInvoiceCount, "INVOICES",
     "ID, INVOICE_DATE, CUSTOMER, AMOUNT, VAT, PAID", {10000, 100000, 1000000}},
    {"orders (MDI list form)", LISTFORMDEMO_PROGRAM, listformdemo::DatabasePath, listformdemo::kOrderCount, "ORDERS",
     "ID, ORDER_TIME, CUSTOMER, CITY, QUANTITY, AMOUNT, PAID", {listformdemo::kOrderCount, 1000000}},
};

// The size whose whole list is timed and weighed as well.
constexpr int kWholeListRows = 1000000;

std::string WithGrouping(int n)
{
    std::string text = std::to_string(n);
    for (int at = int(text.size()) - 3; at > 0; at -= 3)
        text.insert(size_t(at), ",");
    return text;
}

// Attaches fb to the demo's database, with transaction as its default.
void OpenDemoDatabase(const Demo &demo, const QString &folder, platform::TFbDatabase &fb,
                      platform::TFbTransaction &transaction)
{
    fb.SetDatabaseName(demo.databasePath(folder));
    fb.SetParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=UTF8")});
    fb.Open();
    transaction.SetDefaultDatabase(&fb);
}

// Grows the demo's table from its own rows to rows, the engine copying them under new
// keys (doubling each time), so the copies look like the rows the demo made.
void Grow(const Demo &demo, const QString &folder, int rows)
{
    platform::TFbDatabase fb;
    platform::TFbTransaction transaction;
    OpenDemoDatabase(demo, folder, fb, transaction);
    const QString columns = QLatin1String(demo.columns);
    const QString others = columns.mid(columns.indexOf(u',') + 1);
    for (int have = demo.rows; have < rows;) {
        const int copied = std::min(have, rows - have);
        transaction.StartTransaction();
        platform::TFbSQL insert;
        insert.SetDatabase(&fb);
        insert.SetTransaction(&transaction);
        insert.SetSQL(QStringLiteral("INSERT INTO %1 (%2) SELECT ID + %3,%4 FROM %1 WHERE ID <= %5")
                          .arg(QLatin1String(demo.table), columns)
                          .arg(have)
                          .arg(others)
                          .arg(copied));
        insert.ExecQuery();
        transaction.Commit();
        have += copied;
    }
    fb.Close();
}

// A Firebird value as SQLite keeps it: dates and times as ISO text.
QVariant SqliteValue(const QVariant &value, platform::TFieldType type)
{
    if (value.isNull())
        return value;
    switch (type) {
    case platform::ftDate:
        return platform::SerialDate::ToDate(value.toDouble()).toString(Qt::ISODate);
    case platform::ftTime:
    case platform::ftDateTime:
    case platform::ftTimeStamp:
        return platform::SerialDate::ToDateTime(value.toDouble()).toString(Qt::ISODate);
    default:
        return value;
    }
}

// Copies the demo's listed columns from its Firebird database into a new SQLite file;
// answers the rows copied, or -1 with why.
int CopyToSqlite(const Demo &demo, const QString &folder, const QString &sqliteFile, QString *why)
{
    platform::TFbDatabase fb;
    platform::TFbTransaction transaction;
    OpenDemoDatabase(demo, folder, fb, transaction);
    transaction.StartTransaction();
    platform::TFbSQL select;
    select.SetDatabase(&fb);
    select.SetTransaction(&transaction);
    select.SetSQL(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(demo.columns), QLatin1String(demo.table)));
    select.ExecQuery();

    int copied = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        db.setDatabaseName(sqliteFile);
        QSqlQuery query(db);
        QStringList names, marks;
        for (const platform::FbColumn &column : select.Columns()) {
            names << column.name;
            marks << QStringLiteral("?");
        }
        if (!db.open() || !query.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(demo.table), names.join(u','))))
            *why = db.lastError().text() + query.lastError().text();
        else if (db.transaction()
                 && query.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(demo.table), marks.join(u',')))) {
            copied = 0;
            for (; !select.Eof(); select.Next(), ++copied) {
                for (int i = 0; i < select.FieldCount(); ++i)
                    query.bindValue(i, SqliteValue(select.Field(i), select.Columns()[size_t(i)].FieldType()));
                if (!query.exec()) {
                    *why = query.lastError().text();
                    copied = -1;
                    break;
                }
            }
            if (copied >= 0 && !db.commit()) {
                *why = db.lastError().text();
                copied = -1;
            }
        } else {
            *why = query.lastError().text();
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    select.Close();
    transaction.Commit();
    fb.Close();
    return copied;
}

const char *const kSqliteAnchor = "QTableView over SQLite";
const char *const kFirebirdAnchor = "QTableView over its Firebird database (QIBASE)";
const char *const kFirebirdWholeAnchor = "QSqlQueryModel holding every row (QIBASE)";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // This process reads the demos' databases through an embedded root of its own; each
    // demo points its own process at the root below its folder.
    if (const QString missing = griddemo::PrepareEmbeddedFirebird(dir.path() + QStringLiteral("/bench/"));
        !dir.isValid() || !missing.isEmpty()) {
        for (const Demo &demo : kDemos)
            for (const char *anchor : {kSqliteAnchor, kFirebirdAnchor})
                Skip(std::string("start to first rows, ") + demo.what, QFileInfo(QString::fromUtf8(demo.program)).fileName().toStdString(), anchor,
                     missing.isEmpty() ? "no temporary folder" : missing.toStdString());
        return 0;
    }
    for (const Demo &demo : kDemos) {
        const QString program = QString::fromUtf8(demo.program);
        const std::string name = QFileInfo(program).fileName().toStdString();
        for (const int rows : demo.sizes) {
            const std::string work = "start to first rows, " + WithGrouping(rows) + ' ' + demo.what;
            const QString folder = QStringLiteral("%1/%2-%3/").arg(dir.path(), QString::fromStdString(name)).arg(rows);
            const QStringList args{QStringLiteral("--data"), folder, QStringLiteral("--exit-after-first-rows")};
            // The first start makes the database and the user's settings.
            Run first;
            RunProcess(first, program, args);
            const QString sqliteFile = folder + QStringLiteral("rows.sqlite");
            QString why = first.failure.empty() ? QString() : QString::fromStdString(first.failure);
            int copied = -1;
            if (why.isEmpty()) {
                try {
                    Grow(demo, folder, rows);
                    copied = CopyToSqlite(demo, folder, sqliteFile, &why);
                } catch (const std::exception &e) {
                    why = QString::fromUtf8(e.what());
                }
            }
            if (why.isEmpty() && copied != rows)
                why = QStringLiteral("%1 rows copied, not %2").arg(copied).arg(rows);
            const QString select =
                QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(demo.columns), QLatin1String(demo.table));
            const auto runDemo = [&](const QStringList &arguments) {
                return [&, arguments](Run &run) {
                    if (!why.isEmpty())
                        return run.Fail(why.toStdString());
                    RunProcess(run, program, arguments);
                };
            };
            Compare(work, name, runDemo(args), kSqliteAnchor, [&](Run &run) {
                if (!why.isEmpty())
                    return run.Fail(why.toStdString());
                RunProcess(run, QStringLiteral(TABLE_PROGRAM), {sqliteFile, select});
            });
            // The demo's own embedded root, for the anchor started meanwhile.
            const auto runFirebirdAnchor = [&](const QStringList &arguments) {
                return [&, arguments](Run &run) {
                    if (!why.isEmpty())
                        return run.Fail(why.toStdString());
                    const QString root = QDir(folder).filePath(QStringLiteral("firebird"));
                    const testsupport::ScopedEnvironmentVariable rootVariable("FIREBIRD", QFile::encodeName(root));
                    const testsupport::ScopedEnvironmentVariable lockVariable(
                        "FIREBIRD_LOCK", QFile::encodeName(root + QStringLiteral("/lock")));
                    RunProcess(run, QStringLiteral(FIREBIRD_TABLE_PROGRAM), arguments);
                };
            };
            Compare(work, name, runDemo(args), kFirebirdAnchor,
                    runFirebirdAnchor({demo.databasePath(folder), select}));
            if (rows == kWholeListRows)
                Compare("the whole list held and counted, " + WithGrouping(rows) + ' ' + demo.what, name,
                        runDemo({QStringLiteral("--data"), folder, QStringLiteral("--exit-after-count")}),
                        kFirebirdWholeAnchor,
                        runFirebirdAnchor({QStringLiteral("--all-rows"), demo.databasePath(folder), select}));
            QDir(folder).removeRecursively();
        }
    }
    return ExitCode();
}
