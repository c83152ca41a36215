// The two-list form's ">>" over 10,000 entries, against the plain list-widget steps it
// stands on (filling both lists and sorting the target once). The move must stay within
// a small factor of the plain steps: it may never go one entry at a time through a
// sorted list.

#include "OyDualListBoxU.h"

#include "BenchApplication.h"

#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 10000;

QStringList Entries()
{
    QStringList list;
    for (int i = 0; i < kEntries; ++i)
        list << QStringLiteral("Kolon %1").arg((i * 7919) % kEntries, 5, 10, QLatin1Char('0'));
    return list;
}

void BM_DualListMoveAll(benchmark::State &state)
{
    BenchApplication();
    const QStringList entries = Entries();
    TOyDualListBoxF form;
    for (auto _ : state) {
        state.PauseTiming();
        form.ListBox2->clear();
        form.ListBox1->clear();
        form.ListBox1->addItems(entries);
        state.ResumeTiming();
        form.MoveAll(form.ListBox1);
        benchmark::DoNotOptimize(form.ListBox2->count());
    }
    if (form.ListBox2->count() != kEntries)
        state.SkipWithError("not every entry went over");
}
BENCHMARK(BM_DualListMoveAll)->Unit(benchmark::kMillisecond);

// The anchor: what moving everything must at least do with plain list widgets.
void BM_PlainListsRefillAndSort(benchmark::State &state)
{
    BenchApplication();
    const QStringList entries = Entries();
    QListWidget source, target;
    for (auto _ : state) {
        state.PauseTiming();
        target.clear();
        source.clear();
        source.addItems(entries);
        state.ResumeTiming();
        QStringList texts;
        texts.reserve(source.count());
        for (int i = 0; i < source.count(); ++i)
            texts << source.item(i)->text();
        source.clear();
        target.addItems(texts);
        target.sortItems();
        benchmark::DoNotOptimize(target.count());
    }
}
BENCHMARK(BM_PlainListsRefillAndSort)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
