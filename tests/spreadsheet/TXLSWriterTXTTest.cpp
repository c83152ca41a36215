/*
 * Tests the sheet's plain-text export in comma-separated and tab-separated form. A golden sheet
 * with Turkish, Cyrillic and Japanese text is written both to a memory buffer and to a file, and
 * each result is compared byte for byte with stored golden text. A table of small ranges drives
 * the writer directly to check quoting, empty ranges and missing cells. Further tests cover the
 * character set the bytes come out in, an empty sheet, a path that cannot be created, and a large
 * output. Each test that compares bytes pins the locale first, because the writer's default
 * character set follows the locale.
 */
#include "TXLSWriterTXT.h"

#include "SheetModelTestSupport.h"
#include "TWorkbook.h"
#include "TextWriterTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using textwritertest::GoldenText;
using textwritertest::ScopedLocale;

namespace {

// The sheet of the golden files: texts in Turkish, Cyrillic and Japanese, a formatted
// number, a quote, a comma, and cells left out.
void FillGoldenSheet(TSheet &sheet)
{
    TCells &cells = sheet.Cells();
    cells.Items(0, 0).SetValue(QStringLiteral("Ürün"));
    cells.Items(0, 1).SetValue(QStringLiteral("Fiyat"));
    cells.Items(0, 2).SetValue(QStringLiteral("Not"));
    cells.Items(1, 0).SetValue(QStringLiteral("Çay"));
    cells.Items(1, 1).SetValue(1234.5);
    cells.Items(1, 1).SetFormatStringIndex(sheet.Workbook().FormatStrings().IndexOfIfmt(4)); // #,##0.00
    cells.Items(1, 2).SetValue(QStringLiteral("5\" ekran"));
    cells.Items(2, 0).SetValue(QStringLiteral("Кофе"));
    cells.Items(2, 2).SetValue(QStringLiteral("日本"));
    cells.Items(3, 1).SetValue(0.25);
    cells.Items(3, 2).SetValue(QStringLiteral("a,b"));
}

// Runs a new writer over the given range into an in-memory buffer and returns every byte written.
// The buffer must be open for writing before SaveToStream receives it.
QByteArray WriteToBytes(TSheet &sheet, TTXTFileType type, const TRangeRect &rect)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TXLSWriterTXT(&sheet).SaveToStream(buffer, type, rect);
    return buffer.data();
}

// The name becomes the test-name suffix through the lambda in INSTANTIATE_TEST_SUITE_P. The golden
// field is the file name handed to GoldenText.
struct GoldenCase
{
    const char *name;
    TTXTFileType type;
    const char *golden;
};

const GoldenCase goldenCases[] = {
    {"Csv", txtCSV, "sheet.csv"},
    {"Tab", txtTab, "sheet.txt"},
};

class TXLSWriterTXTGolden : public testing::TestWithParam<GoldenCase>
{
};

TEST_P(TXLSWriterTXTGolden, MatchesTheGoldenFile)
{
    // Regional settings and locale are both pinned, so the formatted number and the output
    // character set do not depend on the machine running the test.
    const sheettest::ScopedRegionalSettings regional;
    const ScopedLocale locale("C.UTF-8");
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    FillGoldenSheet(sheet);
    const QByteArray golden = GoldenText(QString::fromLatin1(GetParam().golden));
    // Stops here on an empty golden text, so that an empty output could not pass the comparison
    // below.
    ASSERT_FALSE(golden.isEmpty());

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    sheet.SaveToStreamAsTXT(buffer, GetParam().type);
    EXPECT_EQ(buffer.data(), golden);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    // The file written by SaveAsTXT must hold exactly the same bytes as the stream written above.
    sheet.SaveAsTXT(path, GetParam().type);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), golden);
}

INSTANTIATE_TEST_SUITE_P(Types, TXLSWriterTXTGolden, testing::ValuesIn(goldenCases),
                         [](const testing::TestParamInfo<GoldenCase> &info) { return std::string(info.param.name); });

// As the cases below use it, rect reads first row, last row, first column, last column. For
// example, {0, 0, 0, 2} is row 0, columns 0 to 2.
struct LineCase
{
    const char *name;
    TTXTFileType type;
    TRangeRect rect;
    QByteArray expected;
};

const LineCase lineCases[] = {
    {"CsvQuotesEveryTextAndDoublesQuotes", txtCSV, {0, 0, 0, 2}, "\"a\",\"b\"\"c\",\"\"\r\n"},
    {"TabWritesTextsAsTheyAre", txtTab, {0, 0, 0, 2}, "a\tb\"c\t\r\n"},
    {"NoRowsWriteNothing", txtCSV, {1, 0, 0, 2}, ""},
    {"NoColumnsWriteEmptyLines", txtTab, {0, 1, 2, 1}, "\r\n\r\n"},
    {"MissingCellsAreEmptyTexts", txtCSV, {1, 1, 0, 1}, "\"\",\"\"\r\n"},
};

class TXLSWriterTXTLines : public testing::TestWithParam<LineCase>
{
};

TEST_P(TXLSWriterTXTLines, Write)
{
    const ScopedLocale locale("C.UTF-8");
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.Cells().Items(0, 0).SetValue(QStringLiteral("a"));
    sheet.Cells().Items(0, 1).SetValue(QStringLiteral("b\"c"));
    // A cell that exists but holds a null string; it yields the same empty field as a cell that
    // was never created.
    sheet.Cells().Items(0, 2).SetValue(QString());
    EXPECT_EQ(WriteToBytes(sheet, GetParam().type, GetParam().rect), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TXLSWriterTXTLines, testing::ValuesIn(lineCases),
                         [](const testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

TEST(TXLSWriterTXT, AnEmptySheetCreatesNoFile)
{
    TWorkbook workbook(1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.csv"));
    // A sheet without cells leaves no file at all at the path, not even an empty one.
    workbook.Sheets().Items(0).SaveAsTXT(path, txtCSV);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(TXLSWriterTXT, WritesTheLocalesCharacterSet)
{
    if (!ScopedLocale::Available("tr_TR.ISO-8859-9"))
        GTEST_SKIP() << "the locale tr_TR.ISO-8859-9 is not installed";
    const ScopedLocale locale("tr_TR.ISO-8859-9");
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.Cells().Items(0, 0).SetValue(QStringLiteral("ğŞ"));
    sheet.Cells().Items(0, 1).SetValue(QStringLiteral("Ж"));
    // Each Turkish letter becomes a single byte of ISO-8859-9, while Ж, which that set lacks,
    // comes out as '?'.
    EXPECT_EQ(WriteToBytes(sheet, txtTab, TRangeRect{0, 0, 0, 1}), QByteArray("\xF0\xDE\t?\r\n"));
}

TEST(TXLSWriterTXT, WritesTheSetItIsGivenInsteadOfTheLocales)
{
    const ScopedLocale locale("C");
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.Cells().Items(0, 0).SetValue(QStringLiteral("日本"));
    TXLSWriterTXT writer(&sheet);
    // An empty Charset means the writer uses the locale's set. SetCharset overrides that for this
    // writer only.
    EXPECT_TRUE(writer.Charset().isEmpty());
    writer.SetCharset("UTF-8");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writer.SaveToStream(buffer, txtCSV, TRangeRect{0, 0, 0, 0});
    EXPECT_EQ(buffer.data(), QByteArray("\"\xE6\x97\xA5\xE6\x9C\xAC\"\r\n"));
    // A fresh writer under the "C" locale falls back to '?' for each of the two characters.
    EXPECT_EQ(WriteToBytes(sheet, txtCSV, TRangeRect{0, 0, 0, 0}), QByteArray("\"??\"\r\n"));
}

TEST(TXLSWriterTXT, RefusesAFileItCannotCreate)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.Cells().Items(0, 0).SetValue(QStringLiteral("a"));
    QTemporaryDir dir;
    // The "missing" directory does not exist, so the file cannot be created.
    const QString path = dir.filePath(QStringLiteral("missing/out.csv"));
    try {
        sheet.SaveAsTXT(path, txtCSV);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        // Only the start of the message is checked, so more text may follow the quoted path.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Cannot create file \"%1\".").arg(path)));
    }
}

TEST(TXLSWriterTXT, ManyRowsComeOutWhole)
{
    // Enough rows that the output goes out in several writes, with quotes to double.
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    QByteArray expected;
    constexpr int rows = 6000;
    for (int row = 0; row < rows; ++row) {
        const QString text = QStringLiteral("r%1 \"q\" ç").arg(row);
        sheet.Cells().Items(row, 0).SetValue(text);
        // Column 1 is never set, so each line carries an empty quoted field there. The number in
        // column 2 is quoted too.
        sheet.Cells().Items(row, 2).SetValue(row);
        // Example for row 7: "r7 ""q"" ç","","7" followed by CR LF.
        expected += "\"" + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")).toUtf8() + "\",\"\",\"" + QByteArray::number(row)
            + "\"\r\n";
    }
    TXLSWriterTXT writer(&sheet);
    writer.SetCharset("UTF-8");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writer.SaveToStream(buffer, txtCSV, TRangeRect{0, rows - 1, 0, 2});
    EXPECT_EQ(buffer.data(), expected);
}

} // namespace
