// Start to first rows: griddemo (10,000 invoices) and listformdemo (2,000 orders) over
// their embedded Firebird databases, each beside sqlitetableview, the least Qt program
// that shows the same rows from a SQLite file in a QTableView, and beside fbtableview,
// the same program reading the demo's own database through Qt's Firebird driver (what
// the embedded engine alone adds). Every side is a whole process that ends once its
// first rows are painted ("--exit-after-first-rows"), run offscreen; the demos'
// databases and settings are made by a first start beforehand.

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

#include <cstdio>

using namespace benchsupport;

namespace {

struct Demo
{
    const char *work;
    const char *program;
    QString (*databasePath)(const QString &folder);
    int rows;
    const char *table;
    const char *columns; // as the demo's list selects them
};

const Demo kDemos[] = {
    {"start to first rows, 10,000 invoices", GRIDDEMO_PROGRAM, griddemo::DatabasePath, griddemo::kInvoiceCount,
     "INVOICES", "ID, INVOICE_DATE, CUSTOMER, AMOUNT, VAT, PAID"},
    {"start to first rows, 2,000 orders (MDI list form)", LISTFORMDEMO_PROGRAM, listformdemo::DatabasePath,
     listformdemo::kOrderCount, "ORDERS", "ID, ORDER_TIME, CUSTOMER, CITY, QUANTITY, AMOUNT, PAID"},
};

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
    fb.SetDatabaseName(demo.databasePath(folder));
    fb.SetParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=UTF8")});
    fb.Open();
    platform::TFbTransaction transaction;
    transaction.SetDefaultDatabase(&fb);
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
                Skip(demo.work, QFileInfo(QString::fromUtf8(demo.program)).fileName().toStdString(), anchor,
                     missing.isEmpty() ? "no temporary folder" : missing.toStdString());
        return 0;
    }
    for (const Demo &demo : kDemos) {
        const QString program = QString::fromUtf8(demo.program);
        const std::string name = QFileInfo(program).fileName().toStdString();
        const QString folder = dir.path() + u'/' + QString::fromStdString(name) + u'/';
        const QStringList args{QStringLiteral("--data"), folder, QStringLiteral("--exit-after-first-rows")};
        // The first start makes the database and the user's settings.
        Run first;
        RunProcess(first, program, args);
        const QString sqliteFile = folder + QStringLiteral("rows.sqlite");
        QString why = first.failure.empty() ? QString() : QString::fromStdString(first.failure);
        int copied = -1;
        if (why.isEmpty()) {
            try {
                copied = CopyToSqlite(demo, folder, sqliteFile, &why);
            } catch (const std::exception &e) {
                why = QString::fromUtf8(e.what());
            }
        }
        if (why.isEmpty() && copied != demo.rows)
            why = QStringLiteral("%1 rows copied, not %2").arg(copied).arg(demo.rows);
        const QString select =
            QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(demo.columns), QLatin1String(demo.table));
        const QStringList anchorArgs{sqliteFile, select};
        const auto runDemo = [&](Run &run) {
            if (!why.isEmpty())
                return run.Fail(why.toStdString());
            RunProcess(run, program, args);
        };
        Compare(demo.work, name, runDemo, kSqliteAnchor, [&](Run &run) {
            if (!why.isEmpty())
                return run.Fail(why.toStdString());
            RunProcess(run, QStringLiteral(TABLE_PROGRAM), anchorArgs);
        });
        const QStringList firebirdArgs{demo.databasePath(folder), select};
        Compare(demo.work, name, runDemo, kFirebirdAnchor, [&](Run &run) {
            if (!why.isEmpty())
                return run.Fail(why.toStdString());
            // The demo's own embedded root, for the child started meanwhile.
            const QString root = QDir(folder).filePath(QStringLiteral("firebird"));
            const testsupport::ScopedEnvironmentVariable rootVariable("FIREBIRD", QFile::encodeName(root));
            const testsupport::ScopedEnvironmentVariable lockVariable(
                "FIREBIRD_LOCK", QFile::encodeName(root + QStringLiteral("/lock")));
            RunProcess(run, QStringLiteral(FIREBIRD_TABLE_PROGRAM), firebirdArgs);
        });
    }
    return ExitCode();
}
