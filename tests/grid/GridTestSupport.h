#pragma once

#include "AppTestSupport.h"
#include "DBGridBase.h"
#include "HelperOyUtils.h"
#include "OyMemoryData.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QStyle>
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

/// The application's font scaled as a desktop's text scaling does (125 % draws every
/// text 1.25 times as large in the same pixels); the previous font comes back with it.
class ScaledFont
{
public:
    explicit ScaledFont(double factor) : m_previous(QApplication::font())
    {
        QFont font = m_previous;
        font.setPointSizeF(m_previous.pointSizeF() * factor);
        QApplication::setFont(font);
    }
    ~ScaledFont() { QApplication::setFont(m_previous); }
    ScaledFont(const ScaledFont &) = delete;
    ScaledFont &operator=(const ScaledFont &) = delete;

private:
    QFont m_previous;
};

/// The scales a test of fitting texts sweeps: 100, 125 and 150 %.
inline constexpr double kTextScales[] = {1.0, 1.25, 1.5};

/// The titles of grid that their column or the title row cuts, and with cells the
/// display texts of the current dataset's records cut by their column: "caption" or
/// "caption: text". Empty when every text fits whole.
inline QStringList CutTexts(TDBGridBase &grid, bool cells)
{
    QStringList cut;
    const int titleHeight = grid.horizontalHeader()->height();
    for (int i = 0; i < grid.Columns().Count(); ++i) {
        TColumn *column = grid.Columns().Items(i);
        if (!column->Visible())
            continue;
        const QString caption = column->Title().Caption.isEmpty() ? column->FieldName() : column->Title().Caption;
        const QFontMetrics titleMetrics(column->Title().Font.Font);
        if (titleMetrics.horizontalAdvance(caption) + 4 > column->Width() || titleMetrics.height() > titleHeight)
            cut << caption;
        platform::TField *field = column->Field();
        platform::TDataSet *ds = field ? field->DataSet() : nullptr;
        if (!cells || !ds || !ds->Active())
            continue;
        const QFontMetrics cellMetrics(column->Font().Font);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString text = field->DisplayText();
            if (cellMetrics.horizontalAdvance(text) + 4 > column->Width())
                cut << caption + QStringLiteral(": ") + text;
        }
        ds->First();
    }
    return cut;
}

/// The items of list whose text its shown width cuts (beside a check box when the item
/// has one).
inline QStringList CutListItems(const QListWidget &list)
{
    QStringList cut;
    const QFontMetrics metrics(list.font());
    const int indicator = list.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &list);
    for (int i = 0; i < list.count(); ++i) {
        const QListWidgetItem *item = list.item(i);
        const bool checkable = item->flags() & Qt::ItemIsUserCheckable;
        if (metrics.horizontalAdvance(item->text()) + (checkable ? indicator + 4 : 0) + 4 > list.viewport()->width())
            cut << item->text();
    }
    return cut;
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
