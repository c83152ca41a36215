// 20,000 rows into a local temporary table: appended and posted one by one through
// TOyTempData (each post commits), and copied from a 20,000-row memory table with
// CopyRecord, each beside the sqlite3 C library inserting the same rows with a commit
// each, all with WAL and synchronous=NORMAL (aim: within 1.2x, as the INSERT is
// prepared once per table and the new key read from the connection, like the C side
// does). Making the fresh table (or database file) of each run is not timed.

#include "MemTable.h"
#include "OyTempData.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace platform;
using benchsupport::Run;

namespace {

constexpr int kRows = 20000;

QString RowName(int i)
{
    return QStringLiteral("Row %1").arg(i);
}

// A fresh table in a folder of its own, filled through fill (timed), which must leave
// kRows rows.
template <class Fill>
benchsupport::Side FillTempData(Fill fill)
{
    return [fill](Run &run) {
        QTemporaryDir dir;
        TOyTempData data;
        data.SetDatabaseName(dir.filePath(QStringLiteral("Temp.oydb")));
        data.SetTableName(QStringLiteral("T"));
        data.CreateField(&TIntegerField::staticMetaObject, QStringLiteral("ID"));
        data.CreateField(&TStringField::staticMetaObject, QStringLiteral("NAME"), 30);
        data.CreateField(&TFloatField::staticMetaObject, QStringLiteral("AMOUNT"));
        run.Time([&] { fill(data); });
        if (data.RecordCount() != kRows)
            run.Fail("rows missing");
    };
}

// The C library with the same pragmas and table, committing each insert.
void InsertWithCLibrary(Run &run)
{
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("anchor.db")));
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.constData(), &db) != SQLITE_OK) {
        run.Fail("cannot open");
        sqlite3_close(db);
        return;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE T (ID INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT, NAME VARCHAR(30), AMOUNT FLOAT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO T (NAME, AMOUNT) VALUES (?, ?)", -1, &insert, nullptr);
    run.Time([&] {
        for (int i = 0; i < kRows; ++i) {
            const QByteArray name = RowName(i).toUtf8();
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 2, i * 0.5);
            if (sqlite3_step(insert) != SQLITE_DONE)
                run.Fail("insert failed");
            sqlite3_reset(insert);
        }
    });
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchsupport::Compare("append and post 20,000 rows, a commit each", "TOyTempData Append+Post",
                          FillTempData([](TOyTempData &data) {
                              TField *name = data.FieldByName(QStringLiteral("NAME"));
                              TField *amount = data.FieldByName(QStringLiteral("AMOUNT"));
                              for (int i = 0; i < kRows; ++i) {
                                  data.Append();
                                  name->SetAsString(RowName(i));
                                  amount->SetAsFloat(i * 0.5);
                                  data.Post();
                              }
                          }),
                          "sqlite3 C, a commit each", InsertWithCLibrary);

    TMemTable source;
    source.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    source.FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    source.CreateDataSet();
    for (int i = 0; i < kRows; ++i)
        source.AppendRecord({RowName(i), i * 0.5});
    benchsupport::Compare("copy 20,000 rows from a memory table", "TOyTempData::CopyRecord",
                          FillTempData([&source](TOyTempData &data) { data.CopyRecord(nullptr, &source, {}, true); }),
                          "sqlite3 C, a commit each", InsertWithCLibrary);
    return benchsupport::ExitCode();
}
