// A graph report over 100,000 invoice rows grouped by month and by weekday, summing the
// amount and counting the notes: as the Firebird grouped query the report sends (the
// rows copied into its memory table), as the memory grouping over the same rows already
// in a memory table, and as the same GROUP BY statement run by isql-fb (a process start
// included). One run each; prints the ratios to isql-fb.

#include "FirebirdTestSupport.h"
#include "IniFile.h"
#include "OyAdQuery.h"
#include "OyGenelU.h"
#include "OyGridGrfRapor.h"
#include "OyMemoryData.h"
#include "SqlConnection.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

using namespace platform;

namespace {

constexpr int kRows = 100000;
const char *const kRowsScript = R"(SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 100000) DO
  BEGIN
    INSERT INTO FATURA VALUES (:I, DATEADD(MINUTE, :I * 37, TIMESTAMP '2024-01-01 00:00:00'),
      MOD(:I, 1000) * 1.5, MOD(:I, 4), 'C' || MOD(:I, 50), IIF(MOD(:I, 3) = 0, NULL, 'n'));
    I = I + 1;
  END
END^
SET TERM ; ^)";

struct Fixture
{
    testsupport::FirebirdTestDatabase db{{QStringLiteral("GrfRaporFixture.sql"), QString::fromLatin1(kRowsScript)}};
    TADConnection connection;
    TOyAdQuery query;
    TOyMemoryData memory;
    TOyGenelCmp genel;
    QTemporaryDir dir;
    QString definitions;

    Fixture()
    {
        if (!db.Ok())
            return;
        connection.SetParams(db.EngineParams());
        connection.Open();
        query.SetConnection(&connection);
        query.SetSQLText(QStringLiteral("SELECT ID, TARIH, TUTAR, ADET, CARI, NOTU FROM FATURA"));
        query.Open();
        memory.CopyFromDataSet(&query);
        definitions = dir.path() + QStringLiteral("/F_Fatura_Grid.ini");
    }

    std::unique_ptr<TOyGridGrfRapor> Report(TDataSet *source, int type)
    {
        TVeri sum, count;
        sum.FieldName = QStringLiteral("TUTAR");
        count.FieldName = QStringLiteral("NOTU");
        count.Islem_Turu = 2;
        IniFile ini(definitions);
        ini.writeString(QString(), QStringLiteral("R"),
                        TOyGridGrfRapor::TanimDegeri(QStringLiteral("R"), QStringLiteral("TARIH"), {sum, count}, type));
        ini.save();
        auto r = std::make_unique<TOyGridGrfRapor>();
        r->GrfShowing = false;
        r->SetComponent(&genel, source, nullptr, definitions);
        r->IniFileYukle(QStringLiteral("R"));
        return r;
    }
};

Fixture &Data()
{
    static Fixture fixture;
    return fixture;
}

std::map<std::string, double> g_ms;

void Record(benchmark::State &state, const std::string &name, double ms, int groups)
{
    state.SetIterationTime(ms / 1000.0);
    state.counters["groups"] = groups;
    state.counters["rows/s"] = kRows / (ms / 1000.0);
    g_ms[name] = ms;
}

void BM_GroupedQuery(benchmark::State &state)
{
    Fixture &f = Data();
    if (!f.db.Ok()) {
        state.SkipWithError(f.db.Error().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        auto r = f.Report(&f.query, int(state.range(0)));
        QElapsedTimer t;
        t.start();
        r->VeriHazirla();
        const double ms = t.nsecsElapsed() / 1e6;
        if (!r->GroupedByQuery())
            state.SkipWithError("the report did not group in the database");
        Record(state, "query/" + std::to_string(state.range(0)), ms, r->DescDs()->RecordCount());
    }
}

void BM_MemoryGrouping(benchmark::State &state)
{
    Fixture &f = Data();
    if (!f.db.Ok()) {
        state.SkipWithError(f.db.Error().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        auto r = f.Report(&f.memory, int(state.range(0)));
        QElapsedTimer t;
        t.start();
        r->VeriHazirla();
        Record(state, "memory/" + std::to_string(state.range(0)), t.nsecsElapsed() / 1e6, r->DescDs()->RecordCount());
    }
}

void BM_IsqlGroupBy(benchmark::State &state)
{
    Fixture &f = Data();
    if (!f.db.Ok()) {
        state.SkipWithError(f.db.Error().toStdString().c_str());
        return;
    }
    auto r = f.Report(&f.query, int(state.range(0)));
    r->VeriHazirla();
    const QString statement = r->LastStatement();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const testsupport::IsqlResult out = f.db.Isql(statement + u';');
        const double ms = t.nsecsElapsed() / 1e6;
        if (out.exitCode != 0)
            state.SkipWithError(out.output.toStdString().c_str());
        Record(state, "isql/" + std::to_string(state.range(0)), ms, r->DescDs()->RecordCount());
    }
}

// 2: by month (ANALIZGUNBUL), 7: by weekday.
BENCHMARK(BM_GroupedQuery)->Arg(2)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryGrouping)->Arg(2)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsqlGroupBy)->Arg(2)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const char *type : {"2", "7"}) {
        const double isql = g_ms[std::string("isql/") + type];
        if (isql > 0)
            std::printf("type %s: grouped query %.2fx, memory grouping %.2fx the time of isql-fb's GROUP BY\n", type,
                        g_ms[std::string("query/") + type] / isql, g_ms[std::string("memory/") + type] / isql);
    }
    benchmark::Shutdown();
    return 0;
}
