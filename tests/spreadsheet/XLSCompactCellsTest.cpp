#include "XLSCompactCells.h"

#include "TCell.h"
#include "TWorkbook.h"
#include "XLSErrorValue.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>

namespace {

// Each kind of value comes back as it was given, to the bit, the shared strings' through
// their index into the table set later; each cell with its position and XF, whether
// the next column of its row or not, its XF its column's last one or not.
TEST(TCompactSheetCells, KeepsEveryKindOfValue)
{
    const QList<QString> strings{QStringLiteral("bir"), QStringLiteral("iki \"ığ\"")};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *what;
        QVariant value;
        qint32 sharedString;
        quint16 row;
        quint8 column;
        qint32 xf;
    } cases[] = {
        {"number", -2.5, -1, 0, 0, 1},
        {"whole number", 42.0, -1, 0, 1, 1},
        {"negative whole number", -7.0, -1, 0, 2, 0},
        {"zero", 0.0, -1, 0, 3, 0},
        {"negative zero", -0.0, -1, 0, 4, 0},
        {"lowest 32-bit whole number", -2147483648.0, -1, 0, 5, 0},
        {"past the 32-bit whole numbers", 2147483648.0, -1, 0, 6, 0},
        {"a float's number", 78125.75, -1, 0, 255, 70000},
        {"a double's only", 0.1, -1, 1, 0, 1},
        {"huge", 1e300, -1, 1, 1, 1},
        {"tiny", -5e-324, -1, 1, 2, 2},
        {"infinity", std::numeric_limits<double>::infinity(), -1, 1, 3, 2},
        {"not a number", nan, -1, 1, 4, 2},
        {"date", QDate(1900, 3, 1), -1, 2, 0, 1},
        {"date far ahead", QDate(9999, 12, 31), -1, 2, 1, 1},
        {"date and time", QDateTime(QDate(2024, 2, 29), QTime(18, 0)), -1, 300, 0, 15},
        {"true", true, -1, 300, 1, 15},
        {"false", false, -1, 300, 2, 0},
        {"error", QVariant::fromValue(TXLSErrorValue{0x07}), -1, 65535, 0, 15},
        {"shared string", strings[1], 1, 65535, 1, 16},
        {"first shared string", strings[0], 0, 65535, 2, 16},
        {"text of its own", QStringLiteral("kendi"), -1, 65535, 3, 16},
        {"empty text", QString(QLatin1String("")), -1, 65535, 254, 0},
    };
    TCompactSheetCells cells;
    for (const auto &c : cases)
        ASSERT_TRUE(cells.Take(c.row, c.column, c.xf, c.value, c.sharedString)) << c.what;
    cells.SetSharedStrings(strings);
    ASSERT_EQ(cells.Count(), qsizetype(std::size(cases)));
    TCompactSheetCells::Cursor cursor(cells);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(cursor.Next());
        const QVariant value = cursor.Value();
        EXPECT_EQ(value.typeId(), c.value.typeId());
        if (c.value.typeId() == QMetaType::Double) {
            const double given = c.value.toDouble();
            const double back = value.toDouble();
            EXPECT_EQ(std::memcmp(&given, &back, sizeof given), 0) << given << " came back as " << back;
        } else {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(cursor.Row(), c.row);
        EXPECT_EQ(cursor.Column(), c.column);
        EXPECT_EQ(cursor.XF(), c.xf);
    }
    EXPECT_FALSE(cursor.Next());
    EXPECT_EQ(cells.LastRow(), 65535);
    EXPECT_EQ(cells.LastColumn(), 255);
}

// The shared strings as the reader keeps them for printing, in one buffer, give each
// string back with its length, also once made strings of their own (and a copy made
// before keeps its buffer); a lone surrogate, which UTF-8 can't carry, comes back as it
// was too.
TEST(TSharedStrings, PooledStringsComeBackWhole)
{
    const QString pair = QString::fromUcs4(U"a\U0001F600b");
    const QString lone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    for (const bool withLone : {false, true}) {
        SCOPED_TRACE(withLone ? "with a lone surrogate" : "without");
        QStringList texts{QStringLiteral("bir"), QString(), QStringLiteral("iki \"ığ\""), QString(70000, u'x'),
                          pair, QStringLiteral("ü")};
        if (withLone)
            texts.insert(2, lone);
        TSharedStrings pooled(true);
        pooled.Reserve(texts.size());
        for (const QString &text : texts)
            pooled.Append(text);
        ASSERT_EQ(pooled.Count(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(pooled.At(i), texts[i]) << i;
            EXPECT_EQ(pooled.Length(i), texts[i].size()) << i;
        }
        const TSharedStrings copy = pooled;
        EXPECT_EQ(pooled.Shared(), QList<QString>(texts.begin(), texts.end()));
        pooled.Append(QStringLiteral("sonra"));
        EXPECT_EQ(pooled.At(texts.size()), QStringLiteral("sonra"));
        EXPECT_EQ(pooled.Count(), texts.size() + 1);
        EXPECT_EQ(copy.At(3), texts[3]) << "a copy made before keeps its buffer";
        EXPECT_EQ(copy.Count(), texts.size());
    }
}

// Texts enough to fill several of the table's blocks, of lengths that leave a block's
// end just short of a text: each comes back whole, in order.
TEST(TSharedStrings, TextsAcrossBlocksComeBackWhole)
{
    TSharedStrings pooled(true);
    QStringList texts;
    for (int i = 0; i < 90; ++i) {
        texts.append(QString(20000 + i * 7, QChar(u'a' + i % 26)) + QStringLiteral("ğ") + QString::number(i));
        if (i % 9 == 0)
            texts.append(QString());
    }
    for (const QString &text : texts)
        pooled.Append(text);
    ASSERT_EQ(pooled.Count(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(pooled.At(i), texts[i]) << i;
        ASSERT_EQ(pooled.Length(i), texts[i].size()) << i;
    }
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
    constexpr int count = 300000; // of 10 bytes or more each: more than one chunk of 2 MB holds
    const auto value = [](int i) { return i * 0.1 + 0.01; };
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(cells.Take(quint16(i / 200), quint8(i % 200), i % 2 ? xf : 0, value(i), -1));
    TCells &sheet = workbook.Sheets().Items(0).Cells();
    cells.MoveTo(sheet);
    EXPECT_EQ(cells.Count(), 0);
    ASSERT_EQ(sheet.Count(), count);
    for (int i : {0, 1, 199, 200, count / 2 + 1, count - 1}) {
        const TCell &cell = sheet.ItemByIndex(i);
        EXPECT_EQ(cell.Row(), i / 200) << i;
        EXPECT_EQ(cell.Col(), i % 200) << i;
        EXPECT_EQ(cell.XFTableIndex(), i % 2 ? xf : 0) << i;
        EXPECT_EQ(cell.Value(), QVariant(value(i))) << i;
    }
    EXPECT_TRUE(cells.Take(0, 0, 0, 1.0, -1)) << "empty again: any cell comes first";
}

} // namespace
