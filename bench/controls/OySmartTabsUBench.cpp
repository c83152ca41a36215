// The smart tab bar against plain Qt: painting a bar of 200 tabs (scroll mode, only the
// visible tabs drawn) against rendering a QTabBar of as many, 100 times a run; and ten
// key presses in the menu search over 5,000 commands (search, list filled, pop-up kept)
// against a QSortFilterProxyModel filtering the same captions as often.

#include "OySmartTabsU.h"

#include "BenchApplication.h"
#include "BenchSupport.h"
#include "ComboEdit.h"
#include "MainForm.h"
#include "OyGenelU.h"

#include <QListWidget>
#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTabBar>
#include <QTest>

namespace {

using benchsupport::Run;

// The ours side fails its check unless 200 tabs on a 1200-pixel bar put the bar in scroll mode.
constexpr int kTabs = 200;
// Each run of either side draws this many times, so a run's median covers 100 paints, not one.
constexpr int kPaints = 100;
constexpr int kCommands = 5000;
// Each run times exactly this many key presses; resetting the text between presses is left out of
// the time.
constexpr int kKeyPresses = 10;

// The word for a caption is picked by i % 16 and (i / 16) % 16, with i appended, so every caption
// is distinct: i = 17 gives words[1], words[1], then 17.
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

// Both bars get the same width, the same 200 tabs and the same middle tab (kTabs / 2 = 100) as
// current, so the two sides draw comparable bars.
void ComparePaint()
{
    QWidget parent;
    parent.resize(1200, 60);
    TOySmartTabs bar(&parent);
    bar.resize(1200, bar.height());
    for (int i = 0; i < kTabs; ++i)
        bar.AddTab(QStringLiteral("Form %1").arg(i));
    bar.SetActiveTab(kTabs / 2);

    QTabBar plain;
    plain.setUsesScrollButtons(true);
    for (int i = 0; i < kTabs; ++i)
        plain.addTab(QStringLiteral("Form %1").arg(i));
    plain.resize(1200, plain.sizeHint().height());
    plain.setCurrentIndex(kTabs / 2);
    // The image is made after the resize so it has the plain bar's size, and only once, so the
    // anchor's time is rendering alone.
    QImage image(plain.size(), QImage::Format_ARGB32);

    benchsupport::Compare(
        "paint a bar of 200 tabs, 100 times", "TOySmartTabs::RenderBar",
        [&](Run &run) {
            // KeepValue holds on to each rendered result, so the 100 calls cannot be dropped as
            // unused.
            for (int i = 0; i < kPaints; ++i)
                benchsupport::KeepValue(bar.RenderBar());
            if (!bar.InScrollMode())
                run.Fail("the bar should scroll");
        },
        "QTabBar::render", [&](Run &) {
            for (int i = 0; i < kPaints; ++i) {
                plain.render(&image);
                benchsupport::KeepValue(image.bits());
            }
        });
}

// Builds a menu of 50 submenus with 100 actions each, hands it to a bar shown in a registered main
// window, and opens the search box fully before any timing starts.
void CompareSearch()
{
    // The menu outlives the window whose bar searches it.
    TOyGenelCmp genel;
    QMenuBar menu;
    QMainWindow window;
    platform::SetMainForm(&window);
    auto *bar = new TOySmartTabs;
    window.setMenuWidget(bar);
    const QStringList captions = Captions();
    for (int m = 0; m < kCommands / 100; ++m) {
        // Submenu m holds captions m * 100 to m * 100 + 99: m = 3 covers captions[300] to
        // captions[399].
        QMenu *sub = menu.addMenu(QStringLiteral("Menü %1").arg(m));
        for (int i = 0; i < 100; ++i)
            QObject::connect(sub->addAction(captions[m * 100 + i]), &QAction::triggered, &window, [] {});
    }
    bar->SetOy_MainMenu(&menu);
    bar->AddTab(QStringLiteral("A"));
    bar->Loaded();
    window.resize(1000, 500);
    window.show();
    // The search box is opened only after the window is exposed.
    QTest::qWaitForWindowExposed(&window);
    TsComboEdit *box = bar->Oy_AramaBtnEdit();
    bar->AramaDurumAyarla(true);
    // Calls the tick directly until the box is kSearchOpenWidth wide, so each timed key press
    // meets a fully open box.
    while (box->width() < TOySmartTabs::kSearchOpenWidth)
        bar->AramaBarTick();

    QStringListModel model(captions);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);

    benchsupport::Compare(
        "menu search over 5,000 commands, 10 key presses", "TOySmartTabs search box",
        [&](Run &run) {
            for (int i = 0; i < kKeyPresses; ++i) {
                // Each press goes from "ST" to "STO"; the anchor mirrors it by going from "st" to
                // "sto" under a case-insensitive filter.
                box->setText(QStringLiteral("ST"));
                run.Time([&] { QTest::keyClick(box, Qt::Key_O); });
            }
            // Checked once after all ten presses: the result form's list must hold at least one
            // entry.
            if (bar->ResultForm()->JvImageListBox1->count() == 0)
                run.Fail("nothing found");
        },
        "QSortFilterProxyModel fixed-string filter", [&](Run &run) {
            for (int i = 0; i < kKeyPresses; ++i) {
                proxy.setFilterFixedString(QStringLiteral("st"));
                run.Time([&] { proxy.setFilterFixedString(QStringLiteral("sto")); });
            }
            if (proxy.rowCount() == 0)
                run.Fail("nothing found");
        });
    // The bar belongs to the window: neither outlives the main form's registration.
    window.hide();
    platform::SetMainForm(nullptr);
}

} // namespace

int main()
{
    BenchApplication app;
    // Each comparison keeps its widgets local, so the paint fixtures are gone before the search
    // fixtures are built.
    ComparePaint();
    CompareSearch();
    return benchsupport::ExitCode();
}
