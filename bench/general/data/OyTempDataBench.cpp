// 100,000 rows into a local temporary table: appended and posted one by one through
// TOyTempData (each post commits), beside the sqlite3 C library inserting the same rows
// with a commit each and in one transaction, all with WAL and synchronous=NORMAL; and
// CopyRecord of a 100,000-row memory table. Prints both ratios against the C library's
// commit-each run (aim: within 2x).

#include "MemTable.h"
#include "OyTempData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

using namespace platform;

namespace {

constexpr int kRows = 100000;

std::map<std::string, double> &BestMs()
{
    static std::map<std::string, double> best;
    return best;
}

void Record(const std::string &name, double ms)
{
    auto [it, inserted] = BestMs().emplace(name, ms);
    if (!inserted)
        it->second = std::min(it->second, ms);
}

QString RowName(int i)
{
    return QStringLiteral("Row %1").arg(i);
}

void Declare(TOyTempData &data, const QString &file)
{
    data.SetDatabaseName(file);
    data.SetTableName(QStringLiteral("T"));
    data.CreateField(&TIntegerField::staticMetaObject, QStringLiteral("ID"));
    data.CreateField(&TStringField::staticMetaObject, QStringLiteral("NAME"), 30);
    data.CreateField(&TFloatField::staticMetaObject, QStringLiteral("AMOUNT"));
}

// Times one run of body as this iteration and as label's best.
template <class Body>
void TimeIteration(benchmark::State &state, const std::string &label, Body &&body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    const double ms = timer.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    Record(label, ms);
}

// Each iteration fills a fresh table in a folder of its own through fill, which must
// leave kRows rows.
template <class Fill>
void FillTempData(benchmark::State &state, const std::string &label, Fill &&fill)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        TOyTempData data;
        Declare(data, dir.filePath(QStringLiteral("Temp.oydb")));
        TimeIteration(state, label, [&] { fill(data); });
        if (data.RecordCount() != kRows)
            state.SkipWithError("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_TempData_AppendPost(benchmark::State &state)
{
    FillTempData(state, "TOyTempData append+post", [](TOyTempData &data) {
        TField *name = data.FieldByName(QStringLiteral("NAME"));
        TField *amount = data.FieldByName(QStringLiteral("AMOUNT"));
        for (int i = 0; i < kRows; ++i) {
            data.Append();
            name->SetAsString(RowName(i));
            amount->SetAsFloat(i * 0.5);
            data.Post();
        }
    });
}

void BM_TempData_CopyRecord(benchmark::State &state)
{
    TMemTable source;
    source.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    source.FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    source.CreateDataSet();
    for (int i = 0; i < kRows; ++i)
        source.AppendRecord({RowName(i), i * 0.5});
    FillTempData(state, "TOyTempData CopyRecord",
                 [&source](TOyTempData &data) { data.CopyRecord(nullptr, &source, {}, true); });
}

// The C library with the same pragmas and table; oneTransaction wraps every insert in
// one BEGIN/COMMIT instead of committing each.
void InsertWithCLibrary(benchmark::State &state, bool oneTransaction, const char *label)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("anchor.db")));
        sqlite3 *db = nullptr;
        if (sqlite3_open(file.constData(), &db) != SQLITE_OK) {
            state.SkipWithError("cannot open");
            return;
        }
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE T (ID INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT, NAME VARCHAR(30), AMOUNT FLOAT)",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO T (NAME, AMOUNT) VALUES (?, ?)", -1, &insert, nullptr);
        TimeIteration(state, label, [&] {
            if (oneTransaction)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int i = 0; i < kRows; ++i) {
                const QByteArray name = RowName(i).toUtf8();
                sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_double(insert, 2, i * 0.5);
                if (sqlite3_step(insert) != SQLITE_DONE)
                    state.SkipWithError("insert failed");
                sqlite3_reset(insert);
            }
            if (oneTransaction)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        });
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_CLibrary_CommitEach(benchmark::State &state)
{
    InsertWithCLibrary(state, false, "sqlite3 C commit each");
}

void BM_CLibrary_OneTransaction(benchmark::State &state)
{
    InsertWithCLibrary(state, true, "sqlite3 C one transaction");
}

} // namespace

BENCHMARK(BM_CLibrary_CommitEach)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CLibrary_OneTransaction)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TempData_AppendPost)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TempData_CopyRecord)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto &best = BestMs();
    const auto anchor = best.find("sqlite3 C commit each");
    std::printf("\n%-28s %10s %22s\n", "100,000 rows", "best ms", "ratio to C commit each");
    for (const auto &[name, ms] : best)
        std::printf("%-28s %10.1f %22.2f\n", name.c_str(), ms,
                    anchor != best.end() && anchor->second > 0 ? ms / anchor->second : 0.0);
    std::printf("aim: TOyTempData append+post within 2x of the C library's commit-each run\n");
    return 0;
}
