#pragma once

#include "AppTestSupport.h"
#include "DBGridBase.h"
#include "HelperOyUtils.h"
#include "OyMemoryData.h"

#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A memory table of cards (ID, KOD, ADI, TUTAR) for the grid tests, and clicks on a
// grid's titles and cells.
namespace gridtest {

/// The test's general component, its program folder "app/program" below dir (a template
/// so that tests without one need not include the general library's header).
template <typename Genel> std::unique_ptr<Genel> MakeGenel(const QTemporaryDir &dir)
{
    TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("app/program")));
    return std::make_unique<Genel>();
}

struct CardRow
{
    int id;
    const char *kod;
    const char *adi;
    double tutar;
};

inline std::unique_ptr<TOyMemoryData> MakeCards(std::initializer_list<CardRow> rows)
{
    using namespace platform;
    auto table = std::make_unique<TOyMemoryData>();
    table->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    table->FieldDefs().Add(QStringLiteral("KOD"), ftString, 20);
    table->FieldDefs().Add(QStringLiteral("ADI"), ftString, 40);
    table->FieldDefs().Add(QStringLiteral("TUTAR"), ftFloat);
    table->CreateDataSet();
    for (const CardRow &r : rows)
        table->AppendRecord({r.id, QString::fromUtf8(r.kod), QString::fromUtf8(r.adi), r.tutar});
    table->First();
    table->FieldByName(QStringLiteral("ID"))->SetOrigin(QStringLiteral("C.ID"));
    table->FieldByName(QStringLiteral("KOD"))->SetOrigin(QStringLiteral("C.KOD"));
    table->FieldByName(QStringLiteral("ADI"))->SetOrigin(QStringLiteral("C.ADI"));
    table->FieldByName(QStringLiteral("TUTAR"))->SetOrigin(QStringLiteral("C.TUTAR"));
    return table;
}

/// Shows grid over table through source; false when the window never showed.
inline bool ShowGrid(TDBGridBase &grid, platform::TDataSource &source, TOyMemoryData *table)
{
    source.SetDataSet(table);
    grid.SetDataSource(&source);
    grid.resize(400, 200);
    grid.show();
    return QTest::qWaitForWindowExposed(&grid);
}

inline void ClickTitle(QTableView &view, int column)
{
    QHeaderView *h = view.horizontalHeader();
    const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

inline void ClickCell(QTableView &view, int row, int column, Qt::KeyboardModifiers mods = {})
{
    const QRect r = view.visualRect(view.model()->index(row, column));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, r.center());
}

/// Answers every message dialog of genel (a TOyGenelCmp) in place of the user, keeping
/// its text.
template <typename Genel> void CollectMessages(Genel &genel, QStringList &messages)
{
    genel.SetOnMessageHook([&messages](bool &accept, auto, const QString &text, int &) {
        messages << text;
        accept = true;
    });
}

/// The usual stand of a grid test: a general component for dir whose messages land in
/// messages, and grid, named "GridCards", showing table with that component.
template <typename Grid, typename Genel>
bool ShowGridWithGenel(const QTemporaryDir &dir, Grid &grid, platform::TDataSource &source, TOyMemoryData *table,
                       std::unique_ptr<Genel> &genel, QStringList &messages)
{
    genel = MakeGenel<Genel>(dir);
    CollectMessages(*genel, messages);
    grid.setObjectName(QStringLiteral("GridCards"));
    if (!ShowGrid(grid, source, table))
        return false;
    grid.SetOyGenel1(genel.get());
    return true;
}

} // namespace gridtest
