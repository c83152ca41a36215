// SetChecked over 10,000 items with 5,000 values asked for, against a plain list widget:
// the same check marks set by index (the floor), and the same work done by hand
// (split the text, hash the parts, look each item's value up). SetChecked must stay
// close to the hand-made row: a look-up per item, never a scan of the parts per item.

#include "OyCheckListBox.h"

#include "BenchApplication.h"

#include <QListWidget>
#include <QSet>

#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 10000;

void BM_CheckListSetChecked(benchmark::State &state)
{
    BenchApplication();
    TOyCheckListBox box;
    QStringList captions, values, wanted;
    for (int i = 0; i < kItems; ++i) {
        captions << QStringLiteral("Öğe %1").arg(i);
        values << QStringLiteral("V%1").arg(i);
        if (i % 2)
            wanted << QStringLiteral("v%1").arg(i);
    }
    box.SetItems(captions);
    box.SetValues(values);
    const QString joined = wanted.join(u',');
    for (auto _ : state) {
        box.SetChecked(joined, QString());
        benchmark::DoNotOptimize(box.GetCheckedCount());
    }
    if (box.GetCheckedCount() != kItems / 2)
        state.SkipWithError("wrong items checked");
}
BENCHMARK(BM_CheckListSetChecked)->Unit(benchmark::kMillisecond);

// The anchor: setting the same check marks on a plain list widget by index.
void BM_PlainListSetCheckStates(benchmark::State &state)
{
    BenchApplication();
    QListWidget list;
    for (int i = 0; i < kItems; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("Öğe %1").arg(i), &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i)
            list.item(i)->setCheckState(i % 2 ? Qt::Checked : Qt::Unchecked);
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_PlainListSetCheckStates)->Unit(benchmark::kMillisecond);

// The anchor of the look-ups: the parts hashed, each item's value looked up, the marks
// set on a plain list widget.
void BM_PlainListLookUpAndCheck(benchmark::State &state)
{
    BenchApplication();
    QListWidget list;
    QStringList values, wanted;
    for (int i = 0; i < kItems; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("Öğe %1").arg(i), &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        values << QStringLiteral("v%1").arg(i);
        if (i % 2)
            wanted << QStringLiteral("v%1").arg(i);
    }
    const QString joined = wanted.join(u',');
    for (auto _ : state) {
        const QStringList parts = joined.split(u',');
        QSet<QString> set(parts.begin(), parts.end());
        for (int i = 0; i < kItems; ++i)
            list.item(i)->setCheckState(set.contains(values[i]) ? Qt::Checked : Qt::Unchecked);
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_PlainListLookUpAndCheck)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
