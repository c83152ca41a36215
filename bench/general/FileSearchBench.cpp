// Language-file lookups: a file of N entries, 100,000 texts translated per iteration,
// against a plain QHash lookup of the same keys. The time per lookup must not grow
// with the file (compare the rows of 2,000, 20,000 and 200,000 entries).

#include "FileSearch.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kLookups = 100000;

struct Fixture
{
    explicit Fixture(int entries)
    {
        QString text = QStringLiteral("; language file\r\n");
        std::mt19937 random(entries);
        for (int i = 0; i < entries; ++i) {
            const QString key = QStringLiteral("Türkçe metin numarası %1 için açıklama").arg(i);
            const QString value = QStringLiteral("English text number %1 with a description").arg(i);
            text += key + u'=' + value + QStringLiteral("\r\n");
            plain.insert(key, value);
            keys << key;
        }
        // Half the texts have an entry, half have none (translated to themselves).
        for (int i = 0; i < kLookups; ++i)
            lookups << (i % 2 ? keys[int(random() % entries)] : QStringLiteral("Girişi olmayan metin %1").arg(i));
        path = dir.filePath(QStringLiteral("english.lng"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }

    QTemporaryDir dir;
    QString path;
    QStringList keys;
    QStringList lookups;
    QHash<QString, QString> plain;
};

Fixture &FixtureFor(int entries)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto &f = fixtures[entries];
    if (!f)
        f = std::make_unique<Fixture>(entries);
    return *f;
}

void BM_LoadLanguageFile(benchmark::State &state)
{
    Fixture &f = FixtureFor(int(state.range(0)));
    for (auto _ : state) {
        TFileSearch search;
        search.SetFilename(f.path);
        benchmark::DoNotOptimize(search.Text().size());
    }
}

void BM_TranslateTexts(benchmark::State &state)
{
    Fixture &f = FixtureFor(int(state.range(0)));
    TFileSearch search;
    search.SetFilename(f.path);
    for (auto _ : state)
        for (const QString &text : f.lookups)
            benchmark::DoNotOptimize(search.Translate(text));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_FindKeys(benchmark::State &state)
{
    Fixture &f = FixtureFor(int(state.range(0)));
    TFileSearch search;
    search.SetFilename(f.path);
    for (auto _ : state)
        for (const QString &text : f.lookups)
            benchmark::DoNotOptimize(search.Find(text, true));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_PlainQHash(benchmark::State &state)
{
    Fixture &f = FixtureFor(int(state.range(0)));
    for (auto _ : state)
        for (const QString &text : f.lookups)
            benchmark::DoNotOptimize(f.plain.value(text, text));
    state.SetItemsProcessed(state.iterations() * kLookups);
}

} // namespace

BENCHMARK(BM_LoadLanguageFile)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateTexts)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKeys)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQHash)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
