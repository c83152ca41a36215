#include "XLSCompactCells.h"

#include "TCell.h"
#include "TWorkbook.h"
#include "XLSErrorValue.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Each kind of value comes back as it was given, the shared strings' through their
// index into the table set later.
TEST(TCompactSheetCells, KeepsEveryKindOfValue)
{
    const QList<QString> strings{QStringLiteral("bir"), QStringLiteral("iki \"ığ\"")};
    const struct
    {
        const char *what;
        QVariant value;
        qint32 sharedString;
    } cases[] = {
        {"number", -2.5, -1},
        {"date", QDate(1900, 3, 1), -1},
        {"date and time", QDateTime(QDate(2024, 2, 29), QTime(18, 0)), -1},
        {"true", true, -1},
        {"false", false, -1},
        {"error", QVariant::fromValue(TXLSErrorValue{0x07}), -1},
        {"shared string", strings[1], 1},
        {"text of its own", QStringLiteral("kendi"), -1},
        {"empty text", QString(QLatin1String("")), -1},
    };
    TCompactSheetCells cells;
    for (quint16 row = 0; row < std::size(cases); ++row)
        ASSERT_TRUE(cells.Take(row, quint8(row % 3), qint32(row + 1), cases[row].value, cases[row].sharedString))
            << cases[row].what;
    cells.SetSharedStrings(strings);
    ASSERT_EQ(cells.Count(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < cells.Count(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cells.Value(i), cases[i].value);
        EXPECT_EQ(cells.Value(i).typeId(), cases[i].value.typeId());
        EXPECT_EQ(cells.Row(i), quint16(i));
        EXPECT_EQ(cells.XF(i), qint32(i + 1));
    }
    EXPECT_EQ(cells.LastRow(), quint16(std::size(cases) - 1));
    EXPECT_EQ(cells.LastColumn(), 2);
}

// Only a cell after the last one taken is taken: one before it, or the same one again,
// is refused and changes nothing.
TEST(TCompactSheetCells, TakesOnlyCellsInOrder)
{
    const struct
    {
        quint16 row;
        quint8 column;
        bool taken;
    } cases[] = {
        {3, 5, true},  {3, 5, false}, {3, 4, false}, {2, 200, false},
        {3, 6, true},  {4, 0, true},  {4, 0, false}, {900, 255, true},
    };
    TCompactSheetCells cells;
    qsizetype taken = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(cells.Take(c.row, c.column, 0, 1.0, -1), c.taken) << c.row << ", " << int(c.column);
        taken += c.taken;
        EXPECT_EQ(cells.Count(), taken);
    }
    EXPECT_EQ(cells.LastRow(), 900);
    EXPECT_EQ(cells.LastColumn(), 255);
}

// Moved into a sheet, the cells are stored in the order taken, with their XF and
// value, across the chunks they were kept in; the compact cells are empty after.
TEST(TCompactSheetCells, MoveToStoresThemInOrder)
{
    TWorkbook workbook(1);
    const qint32 xf = qint32(workbook.XFTable().Count()) - 1;
    TCompactSheetCells cells;
    constexpr int count = 140000; // more than one chunk of 2 MB holds
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(cells.Take(quint16(i / 200), quint8(i % 200), i % 2 ? xf : 0, double(i), -1));
    TCells &sheet = workbook.Sheets().Items(0).Cells();
    cells.MoveTo(sheet);
    EXPECT_EQ(cells.Count(), 0);
    ASSERT_EQ(sheet.Count(), count);
    for (int i : {0, 1, 199, 200, count / 2 + 1, count - 1}) {
        const TCell &cell = sheet.ItemByIndex(i);
        EXPECT_EQ(cell.Row(), i / 200) << i;
        EXPECT_EQ(cell.Col(), i % 200) << i;
        EXPECT_EQ(cell.XFTableIndex(), i % 2 ? xf : 0) << i;
        EXPECT_EQ(cell.Value(), QVariant(double(i))) << i;
    }
    EXPECT_TRUE(cells.Take(0, 0, 0, 1.0, -1)) << "empty again: any cell comes first";
}

} // namespace
