// The smart tab bar against plain Qt: painting a bar of 200 tabs (scroll mode, only the
// visible tabs drawn) against rendering a QTabBar of as many, and one key press in the
// menu search over 5,000 commands (search, list filled, pop-up kept) against a
// QSortFilterProxyModel filtering the same captions.

#include "OySmartTabsU.h"

#include "BenchApplication.h"
#include "ComboEdit.h"
#include "MainForm.h"
#include "OyGenelU.h"

#include <QListWidget>
#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTabBar>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTabs = 200;
constexpr int kCommands = 5000;

void BM_SmartTabsPaint200(benchmark::State &state)
{
    BenchApplication();
    QWidget parent;
    parent.resize(1200, 60);
    TOySmartTabs bar(&parent);
    bar.resize(1200, bar.height());
    for (int i = 0; i < kTabs; ++i)
        bar.AddTab(QStringLiteral("Form %1").arg(i));
    bar.SetActiveTab(kTabs / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(bar.RenderBar());
    if (!bar.InScrollMode())
        state.SkipWithError("the bar should scroll");
}
BENCHMARK(BM_SmartTabsPaint200)->Unit(benchmark::kMicrosecond);

// The anchor: a plain tab bar of as many tabs rendered into an image of the same size.
void BM_QTabBarPaint200(benchmark::State &state)
{
    BenchApplication();
    QTabBar bar;
    bar.setUsesScrollButtons(true);
    for (int i = 0; i < kTabs; ++i)
        bar.addTab(QStringLiteral("Form %1").arg(i));
    bar.resize(1200, bar.sizeHint().height());
    bar.setCurrentIndex(kTabs / 2);
    QImage image(bar.size(), QImage::Format_ARGB32);
    for (auto _ : state) {
        bar.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_QTabBarPaint200)->Unit(benchmark::kMicrosecond);

QStringList Captions()
{
    static const char *words[] = {"Stok", "Kartı", "Cari", "Fatura", "Sipariş", "Rapor", "Liste", "Hareket",
                                  "Depo", "Kasa", "Banka", "Çek", "Senet", "Muhasebe", "Fiş", "Analiz"};
    QStringList captions;
    for (int i = 0; i < kCommands; ++i)
        captions << QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(words[i % 16]), QString::fromUtf8(words[(i / 16) % 16]),
                                                  QString::number(i));
    return captions;
}

void BM_SmartTabsSearchKeyPress(benchmark::State &state)
{
    BenchApplication();
    TOyGenelCmp genel;
    QMainWindow window;
    platform::SetMainForm(&window);
    auto *bar = new TOySmartTabs;
    window.setMenuWidget(bar);
    const QStringList captions = Captions();
    QMenuBar menu;
    for (int m = 0; m < kCommands / 100; ++m) {
        QMenu *sub = menu.addMenu(QStringLiteral("Menü %1").arg(m));
        for (int i = 0; i < 100; ++i)
            QObject::connect(sub->addAction(captions[m * 100 + i]), &QAction::triggered, &window, [] {});
    }
    bar->SetOy_MainMenu(&menu);
    bar->AddTab(QStringLiteral("A"));
    bar->Loaded();
    window.resize(1000, 500);
    window.show();
    QTest::qWaitForWindowExposed(&window);
    TsComboEdit *box = bar->Oy_AramaBtnEdit();
    bar->AramaDurumAyarla(true);
    while (box->width() < TOySmartTabs::kSearchOpenWidth)
        bar->AramaBarTick();
    box->setText(QStringLiteral("ST"));
    for (auto _ : state) {
        QTest::keyClick(box, Qt::Key_O);
        state.PauseTiming();
        box->setText(QStringLiteral("ST"));
        state.ResumeTiming();
    }
    if (bar->ResultForm()->JvImageListBox1->count() == 0)
        state.SkipWithError("nothing found");
    platform::SetMainForm(nullptr);
}
BENCHMARK(BM_SmartTabsSearchKeyPress)->Unit(benchmark::kMillisecond);

// The anchor: a proxy model filtering the same captions by the same text.
void BM_ProxyFilterKeyPress(benchmark::State &state)
{
    BenchApplication();
    QStringListModel model(Captions());
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    bool flip = false;
    for (auto _ : state) {
        proxy.setFilterFixedString(flip ? QStringLiteral("st") : QStringLiteral("sto"));
        flip = !flip;
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_ProxyFilterKeyPress)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
