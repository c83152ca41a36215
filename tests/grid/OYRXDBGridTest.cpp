#include "OYRXDBGrid.h"

#include "GridTestSupport.h"
#include "OyLangComboBox.h"

#include <gtest/gtest.h>

using namespace platform;
using gridtest::ClickCell;
using gridtest::ClickTitle;
using gridtest::MakeCards;

namespace {

struct OyGridFixture : ::testing::Test
{
    QApplication &app = testsupport::Application();
    std::unique_ptr<TOyMemoryData> table = MakeCards({{5, "O'Brien", "Ahmet", 2.5}, {6, "K6", "Zeynep", 3},
                                                      {7, "K7", "Buğra", -1.25}, {8, "K8", "Cemil", 4}});
    TDataSource source;
    TOYRXDBGrid grid;

    void SetUp() override
    {
        ASSERT_TRUE(gridtest::ShowGrid(grid, source, table.get()));
    }
};

struct FilterCase
{
    const char *what;
    const char *origin;
    QList<int> rows;
    const char *group;
    const char *expected;
};

class SelectedFilter : public OyGridFixture, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(SelectedFilter, PickedRowsBecomeSqlLiterals)
{
    const FilterCase &c = GetParam();
    grid.SetOptions(grid.Options() | dgMultiSelect);
    grid.SetF_FieldOrigin(QString::fromLatin1(c.origin));
    grid.SetF_FilterGroup(QStringLiteral("KART"));
    for (int i = 0; i < c.rows.size(); ++i)
        ClickCell(grid, c.rows[i], 1, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    ASSERT_EQ(grid.SelectedRows().Count(), c.rows.size()) << c.what;
    grid.SetSelectedFilterCode();
    EXPECT_EQ(grid.GetSelectedFilterCode(QString::fromLatin1(c.group)), QString::fromUtf8(c.expected)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedFilter,
    ::testing::Values(FilterCase{"integer keys", "C.ID", {0, 2}, "KART", " AND C.ID IN (-1,5,7)"},
                      FilterCase{"text key with a quote", "C.KOD", {0, 1}, "KART", " AND C.KOD IN ('-1','O''Brien','K6')"},
                      FilterCase{"float keys with a point", "C.TUTAR", {0, 2}, "KART", " AND C.TUTAR IN (-1,2.5,-1.25)"},
                      FilterCase{"another filter group", "C.ID", {0}, "FIS", ""},
                      FilterCase{"blank origin", "", {0}, "KART", ""},
                      FilterCase{"origin no field has", "X.ID", {0}, "KART", ""}));

TEST_F(OyGridFixture, AlternateRowsFromThePaintedPixels)
{
    struct Case { const char *what; bool ownHandler; QColor odd; };
    const QColor base = grid.palette().base().color();
    const Case cases[] = {{"alternate colour on odd records", false, QColor(0xD2, 0xE9, 0xFF)},
                          {"a form's own handler keeps it off", true, base}};
    for (const Case &c : cases) {
        TOYRXDBGrid g;
        g.SetDataSource(&source);
        g.resize(400, 200);
        if (c.ownHandler)
            g.SetOnGetCellParams([](QObject *, TField *, TDBGridFont &, qint32 &, bool) {});
        g.Loaded();
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        const QImage image = g.grab().toImage();
        auto pixel = [&](int row, int column) {
            const QRect r = g.visualRect(g.model()->index(row, column));
            return image.pixelColor(g.viewport()->mapTo(&g, r.topLeft() + QPoint(1, 1)) * image.devicePixelRatio());
        };
        EXPECT_EQ(pixel(2, 2), c.odd) << c.what;  // record 3
        EXPECT_EQ(pixel(1, 2), base) << c.what;   // record 2
        // The current cell (record 1, first column) is highlighted either way.
        EXPECT_EQ(pixel(0, 0), g.palette().highlight().color()) << c.what;
    }
}

TEST_F(OyGridFixture, TitleClicksDriveTheSortSelector)
{
    TOyLangComboBox combo;
    combo.addItems({QStringLiteral("Ad"), QStringLiteral("Tutar")});
    combo.SetFieldList({QStringLiteral("C.ADI"), QStringLiteral("C.TUTAR")});
    QCheckBox desc;
    QAction action;
    int runs = 0;
    // The list query's stand-in: order the memory table as the selector says.
    QObject::connect(&action, &QAction::triggered, [&] {
        ++runs;
        const QString field = combo.currentIndex() == 0 ? QStringLiteral("ADI") : QStringLiteral("TUTAR");
        table->SetIndexFieldNames(field + (desc.isChecked() ? QStringLiteral(":D") : QString()));
    });
    grid.Oy_Sorter().SetFilterAction(&action);
    grid.Oy_Sorter().SetSortCombo(&combo);
    grid.Oy_Sorter().SetDescCheck(&desc);
    ASSERT_TRUE(grid.SorterBound());
    auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            texts << grid.model()->index(r, c).data().toString();
        return texts.join(u',');
    };
    struct Step { int title; int combo; bool desc; int runs; const char *order; };
    const Step steps[] = {
        {3, 1, false, 1, "-1.25,2.50,3.00,4.00"},
        {3, 1, true, 2, "4.00,3.00,2.50,-1.25"},
        {2, 0, false, 3, "Ahmet,Buğra,Cemil,Zeynep"},
        {1, 0, false, 3, "Ahmet,Buğra,Cemil,Zeynep"}, // KOD is not offered: ignored
    };
    qobject_cast<TFloatField *>(table->FieldByName(QStringLiteral("TUTAR")))->SetDisplayFormat(QStringLiteral("0.00"));
    for (const Step &s : steps) {
        ClickTitle(grid, s.title);
        EXPECT_EQ(combo.currentIndex(), s.combo);
        EXPECT_EQ(desc.isChecked(), s.desc);
        EXPECT_EQ(runs, s.runs);
        EXPECT_EQ(column(s.combo == 0 ? 2 : 3), QString::fromUtf8(s.order));
    }
    EXPECT_EQ(grid.SortedField(), table->FieldByName(QStringLiteral("ADI")));
}

} // namespace
