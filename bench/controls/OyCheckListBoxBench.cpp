// SetChecked over 10,000 items with 5,000 values asked for, against a plain list widget:
// the same check marks set by index (the floor), and the same work done by hand
// (split the text, hash the parts, look each item's value up). SetChecked must stay
// close to the hand-made row: a look-up per item, never a scan of the parts per item.

#include "OyCheckListBox.h"

#include "BenchApplication.h"
#include "BenchSupport.h"

#include <QListWidget>
#include <QSet>

namespace {

constexpr int kItems = 10000;

// A plain list widget of kItems checkable items, none checked.
void FillPlainList(QListWidget &list)
{
    for (int i = 0; i < kItems; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("Öğe %1").arg(i), &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

} // namespace

int main()
{
    using benchsupport::Run;
    BenchApplication app;
    TOyCheckListBox box;
    QStringList captions, values, lowerValues, wanted;
    for (int i = 0; i < kItems; ++i) {
        captions << QStringLiteral("Öğe %1").arg(i);
        values << QStringLiteral("V%1").arg(i);
        lowerValues << QStringLiteral("v%1").arg(i);
        if (i % 2)
            wanted << QStringLiteral("v%1").arg(i);
    }
    box.SetItems(captions);
    box.SetValues(values);
    const QString joined = wanted.join(u',');
    const benchsupport::Side setChecked = [&](Run &run) {
        run.Time([&] { box.SetChecked(joined, QString()); });
        if (box.GetCheckedCount() != kItems / 2)
            run.Fail("wrong items checked");
    };

    QListWidget byIndex;
    FillPlainList(byIndex);
    benchsupport::Compare("check 5,000 of 10,000 items", "TOyCheckListBox::SetChecked", setChecked,
                          "QListWidget check states by index (floor)", [&](Run &) {
                              for (int i = 0; i < kItems; ++i)
                                  byIndex.item(i)->setCheckState(i % 2 ? Qt::Checked : Qt::Unchecked);
                          });

    QListWidget byHand;
    FillPlainList(byHand);
    benchsupport::Compare("check 5,000 of 10,000 items by value", "TOyCheckListBox::SetChecked", setChecked,
                          "QListWidget, values hashed and looked up by hand", [&](Run &) {
                              const QStringList parts = joined.split(u',');
                              const QSet<QString> set(parts.begin(), parts.end());
                              for (int i = 0; i < kItems; ++i)
                                  byHand.item(i)->setCheckState(set.contains(lowerValues[i]) ? Qt::Checked
                                                                                              : Qt::Unchecked);
                          });
    return benchsupport::ExitCode();
}
