/*
 * Tests the grid's Excel export on two sides: the pure helpers that turn a display format into a
 * number format or a format index, and whole workbooks written by WriteGridWorkbook or
 * TGridWorkbookWriter and read back with TXLSFile. For a check that does not depend on the
 * project's own reader, one test also opens the same file through xlrd. Each fixture test writes
 * into its own temporary folder, saves, reopens the file, and then checks cell values, styles and
 * how rows are split over sheets.
 */
#include "GridWorkbookWriter.h"

#include "AppTestSupport.h"
#include "GridWorkbookTestSupport.h"
#include "TWorkbook.h"
#include "TXLSFile.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One parameter row: a label that gtest prints on failure, the grid's display format, and the
// number format GridWorkbookNumberFormat is expected to give for it.
struct FormatCase
{
    const char *what;
    const char *displayFormat;
    const char *numberFormat;
};

class NumberFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormat, KeepsTheDisplayFormatsDecimals)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(GridWorkbookNumberFormat(QString::fromLatin1(c.displayFormat)), QString::fromLatin1(c.numberFormat)) << c.what;
}

// Only the decimals after the first point and before any ';' are kept, behind a bare "0". So
// "#,##0.000;-#,##0.000" gives "0.000". Fifteen decimals are cut to ten. No point, or a point with
// nothing after it, gives "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormat,
    ::testing::Values(FormatCase{"two decimals", "#,##0.00", "0.00"},
                      FormatCase{"no display format", "", "0"},
                      FormatCase{"no decimals", "#,##0", "0"},
                      FormatCase{"decimals up to the negative section", "#,##0.000;-#,##0.000", "0.000"},
                      FormatCase{"at most ten characters", "0.000000000000000", "0.0000000000"},
                      FormatCase{"a point with nothing after it", "#,##0.", "0"}));

// Shared setup for the tests that write a real file: a QApplication for font metrics and a
// temporary folder that is deleted when the test ends.
struct WorkbookFixture : ::testing::Test
{
    QApplication &app = testsupport::Application();  // column widths are measured with fonts
    QTemporaryDir dir;
    // Each test has its own temporary folder, so the fixed name never collides between tests.
    QString FileName() const { return dir.filePath(QStringLiteral("Temp0.XLS")); }

    /// Writes count rows of (n, n - 2.5, "text n") and reads the file back.
    void WriteRows(int count, TXLSFile &read)
    {
        int n = 0;
        // The three columns are (title, display format): an integer column, a two-decimal column
        // and a text column with no format.
        WriteGridWorkbook(FileName(),
                          {{QStringLiteral("No"), QStringLiteral("0")},
                           {QStringLiteral("Tutar"), QStringLiteral("0.00")},
                           {QStringLiteral("Adı"), QString()}},
                          [&](QVariantList &row) {
                              // The callback is the row source: it fills row and returns true for
                              // each row, and returning false ends the export. Here it stops once
                              // count rows have been given.
                              if (n == count)
                                  return false;
                              ++n;
                              row << double(n) << (n - 2.5) << QStringLiteral("text %1").arg(n);
                              return true;
                          });
        read.OpenFile(FileName());
    }
};

// Writes two data rows by hand, so the title row, a zero, a negative value, non-Latin-1 text, an
// empty QVariant and a QDateTime all appear in one sheet.
TEST_F(WorkbookFixture, TitlesAreBoldAndCentredAndZeroAndNegativeValuesAreWritten)
{
    TXLSFile read;
    int n = 0;
    const QList<QVariantList> rows = {{0.0, -1.25, QStringLiteral("sıfır ₺")},
                                      {QVariant(), 3.5, QDateTime(QDate(2026, 3, 5), QTime(14, 30))}};
    WriteGridWorkbook(FileName(), {{QStringLiteral("No"), QStringLiteral("0")}, {QStringLiteral("Tutar"), QStringLiteral("0.00")},
                                   {QStringLiteral("Açıklama"), QString()}},
                      [&](QVariantList &row) {
                          if (n == rows.size())
                              return false;
                          // The whole row is assigned, so rows[1]'s invalid first value reaches
                          // the writer as an empty cell.
                          row = rows[n++];
                          return true;
                      });
    read.OpenFile(FileName());
    ASSERT_EQ(read.Workbook().Sheets().Count(), 1);
    TSheet &sheet = read.Workbook().Sheets().Items(0);
    EXPECT_EQ(sheet.Cells().Items(0, 2).Value().toString(), QStringLiteral("Açıklama"));
    EXPECT_TRUE(sheet.Cells().Items(0, 0).FontBold());
    EXPECT_EQ(sheet.Cells().Items(0, 0).HAlign(), xlHAlignCenter);
    EXPECT_DOUBLE_EQ(sheet.Cells().Items(1, 0).Value().toDouble(), 0.0);
    EXPECT_TRUE(sheet.Cells().Items(1, 0).Value().isValid()) << "a zero is written, not left empty";
    EXPECT_DOUBLE_EQ(sheet.Cells().Items(1, 1).Value().toDouble(), -1.25);
    // The "0.00" display format of column 1 reaches the cell as its number format string, read
    // through the workbook's format table.
    EXPECT_EQ(read.Workbook().FormatStrings().GetFormat(sheet.Cells().Items(1, 1).FormatStringIndex()).FormatString,
              QStringLiteral("0.00"));
    EXPECT_EQ(sheet.Cells().Items(1, 2).Value().toString(), QStringLiteral("sıfır ₺"));
    // Row 2 is the second data row. Its first value is an invalid QVariant, so no cell record is
    // expected there at all.
    EXPECT_EQ(sheet.Cells().FindCell(2, 0), nullptr) << "an empty value leaves no cell";
    EXPECT_EQ(sheet.Cells().Items(2, 2).Value().toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(14, 30)));
}

TEST_F(WorkbookFixture, RowsPastTheSheetsEndGoOnInANewSheetUnderTheTitles)
{
    TXLSFile read;
    WriteRows(70000, read);
    ASSERT_EQ(read.Workbook().Sheets().Count(), 2);
    TSheet &first = read.Workbook().Sheets().Items(0);
    TSheet &second = read.Workbook().Sheets().Items(1);
    EXPECT_EQ(first.Cells().Items(0, 0).Value().toString(), QStringLiteral("No"));
    EXPECT_DOUBLE_EQ(first.Cells().Items(1, 0).Value().toDouble(), 1.0) << "the first rows are not overwritten";
    EXPECT_DOUBLE_EQ(first.Cells().Items(65535, 0).Value().toDouble(), 65535.0);
    EXPECT_EQ(second.Cells().Items(0, 1).Value().toString(), QStringLiteral("Tutar"));
    EXPECT_DOUBLE_EQ(second.Cells().Items(1, 0).Value().toDouble(), 65536.0);
    // n = 70000 lands on row 70000 - 65535 = 4465 of the second sheet, and the row below it is
    // empty.
    EXPECT_EQ(second.Cells().Items(70000 - 65535, 2).Value().toString(), QStringLiteral("text 70000"));
    EXPECT_EQ(second.Cells().FindCell(70000 - 65535 + 1, 0), nullptr);
}

TEST_F(WorkbookFixture, NoRowsGiveTheTitlesAlone)
{
    TXLSFile read;
    // The row source returns false at once, so only the title row is written and a single sheet
    // still exists.
    WriteRows(0, read);
    ASSERT_EQ(read.Workbook().Sheets().Count(), 1);
    TSheet &sheet = read.Workbook().Sheets().Items(0);
    EXPECT_EQ(sheet.Cells().Items(0, 2).Value().toString(), QStringLiteral("Adı"));
    EXPECT_EQ(sheet.Cells().FindCell(1, 0), nullptr);
}

struct DecimalCase
{
    const char *what;
    const char *displayFormat;
    qsizetype position;  ///< -1: the cell keeps its format
};

class DecimalFormat : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalFormat, NamesOneOfTheNineFormatsOrNone)
{
    const DecimalCase &c = GetParam();
    const qsizetype position = TGridWorkbookWriter::DecimalFormatIndex(QString::fromLatin1(c.displayFormat));
    EXPECT_EQ(position, c.position) << c.what;
}

// The first ';' must come after a point that has digits right after it. The digit count then picks
// the index: one decimal gives 36, two give 37 and nine give 44. Ten decimals, or any missing
// piece, give -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalFormat,
    ::testing::Values(DecimalCase{"two decimals", "#,##0.00;-#,##0.00", 37},
                      DecimalCase{"one decimal", "0.0;(0.0)", 36},
                      DecimalCase{"nine decimals", "0.000000000;-0.000000000", 44},
                      DecimalCase{"ten decimals name no format of the nine", "0.0000000000;-0", -1},
                      DecimalCase{"a point right before the semicolon", "#,##0.;-#,##0.", -1},
                      DecimalCase{"the semicolon before the point", "0;-0.00", -1},
                      DecimalCase{"no semicolon", "#,##0.00", -1},
                      DecimalCase{"no point", "#,##0;-#,##0", -1},
                      DecimalCase{"empty", "", -1}));

// Drives TGridWorkbookWriter directly, cell by cell. AddDecimalFormats runs first, so the index
// DecimalFormatIndex returns names a format that is present in the file. The result is checked
// with TXLSFile and, if available, with xlrd.
TEST_F(WorkbookFixture, StylesReachTheFileAsXlrdSeesThem)
{
    TGridWorkbookWriter writer;
    writer.AddDecimalFormats();
    TGridWorkbookStyle plain;
    TGridWorkbookStyle red;
    red.FontColor = 0x000000FF;  // $00BBGGRR
    red.Bold = true;
    red.FontName = QStringLiteral("Courier New");
    TGridWorkbookStyle filled;
    filled.Filled = true;
    filled.FillColor = 0x0000FFFF;  // yellow
    // "0.000;-0.000" has three decimals, so the filled cells get the "0.000" format that is
    // checked below.
    filled.FormatIndex = TGridWorkbookWriter::DecimalFormatIndex(QStringLiteral("0.000;-0.000"));
    writer.SetCell(0, QStringLiteral("düz"), plain);
    writer.SetCell(1, QStringLiteral("kırmızı"), red);
    writer.SetCell(2, 1.23456, filled);
    writer.NextRow();
    writer.SetCell(2, QVariant(), filled);  // a blank cell keeps its fill
    writer.SetCell(1, QStringLiteral("yine"), red);
    writer.AutoFit();
    writer.SaveAs(FileName());

    TXLSFile read;
    read.OpenFile(FileName());
    TSheet &sheet = read.Workbook().Sheets().Items(0);
    EXPECT_EQ(read.Workbook().FormatStrings().GetFormat(sheet.Cells().Items(0, 2).FormatStringIndex()).FormatString,
              QStringLiteral("0.000"));
    EXPECT_EQ(sheet.Cells().Items(1, 2).FillPattern(), xlPatternSolid);
    // Both "kırmızı" and "yine" use the red style, so the writer is expected to reuse one XF
    // record for them instead of adding a second.
    EXPECT_EQ(sheet.Cells().Items(1, 1).XFTableIndex(), sheet.Cells().Items(0, 1).XFTableIndex())
        << "cells of one style share one record";

    // The xlrd part is skipped, not failed, when python3 or xlrd is missing, because XlrdSheets
    // gives no value in that case. The TXLSFile checks above still run.
    const auto sheets = gridtest::XlrdSheets(FileName());
    if (!sheets)
        GTEST_SKIP() << "python3 with xlrd is not installed";
    const QMap<QString, QJsonObject> &byCell = sheets->at(0);
    const QJsonObject r0c1 = byCell.value(QStringLiteral("0,1"));
    EXPECT_TRUE(r0c1[QStringLiteral("bold")].toBool());
    EXPECT_EQ(r0c1[QStringLiteral("font")].toString(), QStringLiteral("Courier New"));
    // FontColor is stored as $00BBGGRR, so 0x000000FF has red = 255 and comes back as [255, 0, 0].
    // For the same reason the fill 0x0000FFFF reads as [255, 255, 0].
    EXPECT_EQ(r0c1[QStringLiteral("colour")].toArray(), (QJsonArray{255, 0, 0}));
    EXPECT_FALSE(byCell.value(QStringLiteral("0,0"))[QStringLiteral("bold")].toBool());
    EXPECT_TRUE(byCell.value(QStringLiteral("0,0"))[QStringLiteral("fill")].isNull());
    for (const char *cell : {"0,2", "1,2"}) {
        const QJsonObject o = byCell.value(QString::fromLatin1(cell));
        EXPECT_EQ(o[QStringLiteral("fill")].toArray(), (QJsonArray{255, 255, 0})) << cell;
        EXPECT_EQ(o[QStringLiteral("fmt")].toString(), QStringLiteral("0.000")) << cell;
    }
    EXPECT_EQ(byCell.value(QStringLiteral("0,2"))[QStringLiteral("v")].toString(), QStringLiteral("1.23456"));
}

// Row 0 is an extra title line that is not kept. Row 1 is marked with KeepRowAsTitle, so when a
// sheet fills up, that row, with its bold style, is copied to the top of the next sheet.
TEST_F(WorkbookFixture, ANewSheetStartsWithTheTitleRowKeptLast)
{
    TGridWorkbookWriter writer;
    TGridWorkbookStyle title;
    title.Bold = true;
    writer.SetCell(0, QStringLiteral("başlık grid"), title);  // a header grid's title, not kept
    writer.NextRow();
    writer.KeepRowAsTitle();
    writer.SetCell(0, QStringLiteral("No"), title);
    writer.SetCell(1, QStringLiteral("Ad"), title);
    writer.NextRow();
    // Data starts on row 2, so SheetRows - 2 numbers fill the first sheet and the extra 3 spill
    // into the second.
    const int rows = TGridWorkbookWriter::SheetRows - 2 + 3;
    for (int n = 1; n <= rows; ++n) {
        writer.SetCell(0, n, {});
        writer.NextRow();
    }
    writer.NextRow();  // an empty row at the end opens no sheet
    // Row() counts across sheets: 1 untitled row + 1 title row + rows data rows + 1 trailing empty
    // row = rows + 3.
    EXPECT_EQ(writer.Row(), rows + 3);
    EXPECT_EQ(writer.SheetCount(), 2);
    writer.SaveAs(FileName());
    TXLSFile read;
    read.OpenFile(FileName());
    ASSERT_EQ(read.Workbook().Sheets().Count(), 2);
    TSheet &first = read.Workbook().Sheets().Items(0);
    TSheet &second = read.Workbook().Sheets().Items(1);
    // The first sheet's last row (65535) holds n = rows - 3. The second sheet has the kept title
    // on row 0, then n = rows - 2 .. rows on rows 1..3.
    EXPECT_EQ(first.Cells().Items(65535, 0).Value().toInt(), rows - 3);
    EXPECT_EQ(second.Cells().Items(0, 1).Value().toString(), QStringLiteral("Ad"));
    EXPECT_TRUE(second.Cells().Items(0, 1).FontBold());
    EXPECT_EQ(second.Cells().Items(1, 0).Value().toInt(), rows - 2);
    EXPECT_EQ(second.Cells().Items(3, 0).Value().toInt(), rows);
}

} // namespace
