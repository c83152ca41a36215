// From the window's creation to its first rows shown, against the demo servers on
// 127.0.0.1: the web service over HTTPS for a server computer, the control-panel
// server for a client. The time includes the window's 150 ms start-up timer; the aim
// is under 300 ms. The peak memory of the process is reported as a counter.
//   AnaFormUBench [google benchmark options]

#include "AnaFormU.h"

#include "installer/InstallerDemoSupport.h"

#include <QElapsedTimer>
#include <QScrollArea>
#include <QTest>

#include "../PeakMemory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The surroundings, made once for the whole run.
installertest::DemoEnvironment &demo()
{
    static installertest::DemoEnvironment *environment = [] {
        auto *made = new installertest::DemoEnvironment;
        QString error;
        if (!made->StartDemo(&error)) {
            std::fprintf(stderr, "AnaFormUBench: %s\n", qPrintable(error));
            std::exit(1);
        }
        return made;
    }();
    return *environment;
}

void startToFirstRows(benchmark::State &state, int installType)
{
    demo().WriteSettings(installType);
    for (auto _ : state) {
        // Every start asks the web service again, as a new program would.
        TAppInfoList::Global().SetIsLoadLastVersions(false);
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<TAnaFormF>();
        window->show();
        const bool shown =
            QTest::qWaitFor([&window] { return !window->Busy() && window->sScrollBox1->isVisible(); }, 30000);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!shown) {
            state.SkipWithError("the rows were not shown");
            break;
        }
        state.SetIterationTime(seconds);
        window.reset();
    }
    state.counters["peak_MB"] = double(benchsupport::PeakMemoryKb()) / 1024.0;
}

void BM_StartToFirstRowsServer(benchmark::State &state)
{
    startToFirstRows(state, itServer);
}
void BM_StartToFirstRowsClient(benchmark::State &state)
{
    startToFirstRows(state, itClient);
}

BENCHMARK(BM_StartToFirstRowsServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToFirstRowsClient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
