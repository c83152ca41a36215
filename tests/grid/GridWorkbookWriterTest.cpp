#include "GridWorkbookWriter.h"

#include "AppTestSupport.h"
#include "TWorkbook.h"
#include "TXLSFile.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormat,
    ::testing::Values(FormatCase{"two decimals", "#,##0.00", "0.00"},
                      FormatCase{"no display format", "", "0"},
                      FormatCase{"no decimals", "#,##0", "0"},
                      FormatCase{"decimals up to the negative section", "#,##0.000;-#,##0.000", "0.000"},
                      FormatCase{"at most ten characters", "0.000000000000000", "0.0000000000"},
                      FormatCase{"a point with nothing after it", "#,##0.", "0"}));

struct WorkbookFixture : ::testing::Test
{
    QApplication &app = testsupport::Application();  // column widths are measured with fonts
    QTemporaryDir dir;
    QString FileName() const { return dir.filePath(QStringLiteral("Temp0.XLS")); }

    /// Writes count rows of (n, n - 2.5, "text n") and reads the file back.
    void WriteRows(int count, TXLSFile &read)
    {
        int n = 0;
        WriteGridWorkbook(FileName(),
                          {{QStringLiteral("No"), QStringLiteral("0")},
                           {QStringLiteral("Tutar"), QStringLiteral("0.00")},
                           {QStringLiteral("Adı"), QString()}},
                          [&](QVariantList &row) {
                              if (n == count)
                                  return false;
                              ++n;
                              row << double(n) << (n - 2.5) << QStringLiteral("text %1").arg(n);
                              return true;
                          });
        read.OpenFile(FileName());
    }
};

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
    EXPECT_EQ(read.Workbook().FormatStrings().GetFormat(sheet.Cells().Items(1, 1).FormatStringIndex()).FormatString,
              QStringLiteral("0.00"));
    EXPECT_EQ(sheet.Cells().Items(1, 2).Value().toString(), QStringLiteral("sıfır ₺"));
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
    EXPECT_EQ(second.Cells().Items(70000 - 65535, 2).Value().toString(), QStringLiteral("text 70000"));
    EXPECT_EQ(second.Cells().FindCell(70000 - 65535 + 1, 0), nullptr);
}

TEST_F(WorkbookFixture, NoRowsGiveTheTitlesAlone)
{
    TXLSFile read;
    WriteRows(0, read);
    ASSERT_EQ(read.Workbook().Sheets().Count(), 1);
    TSheet &sheet = read.Workbook().Sheets().Items(0);
    EXPECT_EQ(sheet.Cells().Items(0, 2).Value().toString(), QStringLiteral("Adı"));
    EXPECT_EQ(sheet.Cells().FindCell(1, 0), nullptr);
}

} // namespace
