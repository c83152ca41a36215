// The two-list form's ">>" over 10,000 entries, against the plain list-widget steps it
// stands on (filling both lists and sorting the target once). The move must stay within
// a small factor of the plain steps: it may never go one entry at a time through a
// sorted list. Refilling the source list before each move is not timed.

#include "OyDualListBoxU.h"

#include "BenchApplication.h"
#include "BenchSupport.h"

#include <QListWidget>

namespace {

constexpr int kEntries = 10000;

QStringList Entries()
{
    QStringList list;
    for (int i = 0; i < kEntries; ++i)
        list << QStringLiteral("Kolon %1").arg((i * 7919) % kEntries, 5, 10, QLatin1Char('0'));
    return list;
}

} // namespace

int main()
{
    using benchsupport::Run;
    BenchApplication app;
    const QStringList entries = Entries();
    TOyDualListBoxF form;
    QListWidget source, target;
    benchsupport::Compare(
        "move 10,000 entries to the other list", "TOyDualListBoxF::MoveAll",
        [&](Run &run) {
            form.ListBox2->clear();
            form.ListBox1->clear();
            form.ListBox1->addItems(entries);
            run.Time([&] { form.MoveAll(form.ListBox1); });
            if (form.ListBox2->count() != kEntries || form.ListBox1->count() != 0)
                run.Fail("not every entry went over");
        },
        "QListWidget texts refilled and sorted", [&](Run &run) {
            target.clear();
            source.clear();
            source.addItems(entries);
            run.Time([&] {
                QStringList texts;
                texts.reserve(source.count());
                for (int i = 0; i < source.count(); ++i)
                    texts << source.item(i)->text();
                source.clear();
                target.addItems(texts);
                target.sortItems();
            });
        });
    return benchsupport::ExitCode();
}
