// Opening a 100,000-row select and reading every row to the end: through the family's
// query class TOyAdQuery (keeping its rows, and unidirectional), through our Firebird
// dataset, and through Qt's QIBASE driver forward-only, on one embedded database. Prints
// the time ratio (aim: TOyAdQuery within 1.5x of QIBASE) and each read's peak resident
// memory above where it started.

#include "FbClient.h"
#include "FbClientDataSet.h"
#include "OyAdQuery.h"

#include "FirebirdTestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <map>
#include <malloc.h>
#include <string>

using namespace platform;

namespace {

constexpr int kRows = 100000;
const QString kSelect = QStringLiteral("SELECT ID, ADI, TUTAR, TARIH, ZAMAN FROM SATIR ORDER BY ID");

struct Measure
{
    double bestMs = 1e300;
    long peakGrowthKb = 0;
};
std::map<std::string, Measure> g_measures;

long StatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix(key);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return 0;
}

// One read's peak resident memory above where it started: freed heap goes back to the
// system first (else a read reuses what an earlier one left resident and seems free),
// the kernel's high-water mark is reset to the current size (clear_refs 5), and it is
// read after the run.
class PeakMemory
{
public:
    PeakMemory()
    {
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        m_start = StatusKb("VmRSS:");
    }
    long GrowthKb() const { return std::max(0L, StatusKb("VmHWM:") - m_start); }

private:
    long m_start = 0;
};

testsupport::FirebirdTestDatabase &Database()
{
    static testsupport::FirebirdTestDatabase db(
        {QStringLiteral("CREATE TABLE SATIR (ID INTEGER NOT NULL PRIMARY KEY, ADI VARCHAR(40), TUTAR NUMERIC(15,2), "
                        "TARIH DATE, ZAMAN TIMESTAMP);\nSET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                        "WHILE (I <= %1) DO BEGIN INSERT INTO SATIR VALUES (:I, 'Satır numarası ' || :I, :I * 1.25, "
                        "DATEADD(MOD(:I, 3000) DAY TO DATE '2020-01-01'), CURRENT_TIMESTAMP); I = I + 1; END END^\n"
                        "SET TERM ; ^")
             .arg(kRows)});
    return db;
}

void Record(const char *name, double ms, long growthKb)
{
    Measure &m = g_measures[name];
    m.bestMs = std::min(m.bestMs, ms);
    m.peakGrowthKb = std::max(m.peakGrowthKb, growthKb);
}

// Reads every row of a dataset from its first; answers the rows read.
int ReadToTheEnd(TDataSet &ds)
{
    double sum = 0;
    int rows = 0;
    TField *tutar = ds.FieldByName(QStringLiteral("TUTAR"));
    TField *adi = ds.FieldByName(QStringLiteral("ADI"));
    while (!ds.Eof()) {
        sum += tutar->AsFloat();
        rows += adi->AsString().isEmpty() ? 0 : 1;
        ds.Next();
    }
    benchmark::DoNotOptimize(sum);
    return rows;
}

void ScrollOyAdQuery(benchmark::State &state, bool unidirectional, const char *name)
{
    auto &db = Database();
    if (!db.Ok()) {
        state.SkipWithError(db.Error().toStdString().c_str());
        return;
    }
    TADConnection connection;
    connection.SetParams(db.EngineParams());
    connection.Open();
    for (auto _ : state) {
        const PeakMemory peak;
        QElapsedTimer timer;
        timer.start();
        int rows = 0;
        {
            TOyAdQuery query;
            query.SetConnection(&connection);
            query.SetUnidirectional(unidirectional);
            query.SetSQLText(kSelect);
            query.Open();
            rows = ReadToTheEnd(query);
            Record(name, timer.nsecsElapsed() / 1e6, peak.GrowthKb());
        }
        if (rows != kRows)
            state.SkipWithError("not every row was read");
        if (connection.InTransaction())
            connection.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Scroll_OyAdQuery(benchmark::State &state)
{
    ScrollOyAdQuery(state, false, "TOyAdQuery");
}

void BM_Scroll_OyAdQueryUnidirectional(benchmark::State &state)
{
    ScrollOyAdQuery(state, true, "TOyAdQuery, unidirectional");
}

void ScrollOurDataSet(benchmark::State &state, bool unidirectional, const char *name)
{
    auto &db = Database();
    if (!db.Ok()) {
        state.SkipWithError(db.Error().toStdString().c_str());
        return;
    }
    TFbDatabase database;
    TFbTransaction transaction;
    database.SetDatabaseName(db.Path());
    database.SetParams(db.Params());
    transaction.SetDefaultDatabase(&database);
    database.Open();
    for (auto _ : state) {
        const PeakMemory peak;
        QElapsedTimer timer;
        timer.start();
        TFbDataSet ds;
        ds.SetDatabase(&database);
        ds.SetUnidirectional(unidirectional);
        ds.SetSQLText(kSelect);
        ds.Open();
        const int rows = ReadToTheEnd(ds);
        Record(name, timer.nsecsElapsed() / 1e6, peak.GrowthKb());
        if (rows != kRows)
            state.SkipWithError("not every row was read");
        ds.Close();
        transaction.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Scroll_OurDataSet(benchmark::State &state)
{
    ScrollOurDataSet(state, false, "our dataset");
}

void BM_Scroll_OurDataSetUnidirectional(benchmark::State &state)
{
    ScrollOurDataSet(state, true, "our dataset, unidirectional");
}

void BM_Scroll_QIBASEForwardOnly(benchmark::State &state)
{
    auto &db = Database();
    if (!db.Ok()) {
        state.SkipWithError(db.Error().toStdString().c_str());
        return;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        state.SkipWithError("Qt's QIBASE driver is not installed (libqt6sql6-ibase)");
        return;
    }
    {
        QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
        qdb.setDatabaseName(db.Path());
        qdb.setUserName(QStringLiteral("SYSDBA"));
        qdb.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!qdb.open()) {
            state.SkipWithError(qdb.lastError().text().toStdString().c_str());
        } else {
            for (auto _ : state) {
                const PeakMemory peak;
                QElapsedTimer timer;
                timer.start();
                QSqlQuery q(qdb);
                q.setForwardOnly(true);
                q.exec(kSelect);
                double sum = 0;
                int rows = 0;
                while (q.next()) {
                    sum += q.value(2).toDouble();
                    rows += q.value(1).toString().isEmpty() ? 0 : 1;
                }
                benchmark::DoNotOptimize(sum);
                Record("QIBASE forward-only", timer.nsecsElapsed() / 1e6, peak.GrowthKb());
                if (rows != kRows)
                    state.SkipWithError("not every row was read");
            }
            state.SetItemsProcessed(state.iterations() * kRows);
        }
        qdb.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

BENCHMARK(BM_Scroll_OyAdQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Scroll_OyAdQueryUnidirectional)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Scroll_OurDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Scroll_OurDataSetUnidirectional)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Scroll_QIBASEForwardOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto anchor = g_measures.find("QIBASE forward-only");
    std::printf("\n%-32s %10s %8s %14s\n", "100,000 rows", "best ms", "ratio", "peak RSS KB");
    for (const auto &[name, m] : g_measures)
        std::printf("%-32s %10.1f %8.2f %14ld\n", name.c_str(), m.bestMs,
                    anchor != g_measures.end() ? m.bestMs / anchor->second.bestMs : 0.0, m.peakGrowthKb);
    std::printf("aim: TOyAdQuery within 1.5x of QIBASE forward-only\n");
    return 0;
}
