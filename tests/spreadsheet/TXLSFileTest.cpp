#include "TXLSFile.h"

#include "WorkbookFileTestSupport.h"
#include "XLSError.h"
#include "XLSStrings.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace workbookfiletest;

TEST(TXLSFileTest, ANewFacadeHoldsOneSelectedSheet)
{
    TXLSFile file;
    ASSERT_EQ(file.Workbook().Sheets().Count(), 1);
    const TSheet &sheet = file.Workbook().Sheets().Items(0);
    EXPECT_EQ(sheet.Name(), QStringLiteral("Sheet1"));
    EXPECT_TRUE(sheet.Selected());
    EXPECT_TRUE(sheet.Visible());
    EXPECT_FALSE(file.DataFromFile());
    EXPECT_EQ(file.CodePage(), 1254);
    EXPECT_EQ(XLSCodePage(), 1254u);
    EXPECT_TRUE(file.ReadEmptyCells() && file.ReadRowFormats() && file.ReadColumnFormats() && file.ReadFormulas() &&
                file.ReadDrawings());
    EXPECT_FALSE(file.RaiseErrorOnReadUnknownFormula());
}

TEST(TXLSFileTest, TheLaterFacadeSetsTheProcessWideValues)
{
    TXLSFile first;
    first.SetListSeparator(';');
    first.SetCodePage(1251);
    EXPECT_EQ(XLSListSeparator(), ';');
    EXPECT_EQ(XLSCodePage(), 1251u);
    TXLSFile second;
    EXPECT_EQ(XLSListSeparator(), second.ListSeparator());
    EXPECT_EQ(XLSCodePage(), 1254u);
}

TEST(TXLSFileTest, SavingAClearedWorkbookFails)
{
    QTemporaryDir dir;
    TXLSFile file;
    file.Clear();
    try {
        file.SaveAs(dir.filePath(QStringLiteral("none.xls")));
        FAIL() << "saved without sheets";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("There are no sheets in the workbook."));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none.xls"))));
}

TEST(TXLSFileTest, AFailedReadLeavesNoDataFromFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.xls"));
    ASSERT_TRUE(cfiletest::WriteFileBytes(path, "not a compound file"));
    TXLSFile file;
    EXPECT_ANY_THROW(file.OpenFile(path));
    EXPECT_FALSE(file.DataFromFile());
}

struct RoundTripCase
{
    const char *name;
    bool stream;
    QString password;
};

TEST(TXLSFileTest, WhatIsSavedOpensAgain)
{
    const RoundTripCase cases[] = {
        {"file", false, QString()},
        {"encrypted file", false, QStringLiteral("parola")},
        {"stream", true, QString()},
        {"encrypted stream", true, QStringLiteral("parola")},
    };
    for (const RoundTripCase &c : cases) {
        QTemporaryDir dir;
        TXLSFile out;
        FillSampleWorkbook(out.Workbook(), dir.path());
        const QString path = dir.filePath(QStringLiteral("book.xls"));
        QBuffer buffer;
        if (c.stream) {
            buffer.open(QIODevice::ReadWrite);
            out.SaveToStreamProtected(buffer, c.password);
            buffer.seek(0);
        } else {
            out.SaveAsProtected(path, c.password);
        }
        TXLSFile in;
        if (c.stream)
            in.OpenProtectedStream(buffer, c.password);
        else
            in.OpenProtectedFile(path, c.password);
        EXPECT_TRUE(in.DataFromFile()) << c.name;
        ASSERT_EQ(in.Workbook().Sheets().Count(), 2) << c.name;
        TSheet &sheet = in.Workbook().Sheets().Items(0);
        EXPECT_EQ(sheet.Name(), QStringLiteral("Veri")) << c.name;
        for (int i = 0; i < SampleTexts().size(); ++i)
            EXPECT_EQ(sheet.Cells().Items(quint16(i), 0).Value().toString(), SampleTexts()[i]) << c.name;
        EXPECT_DOUBLE_EQ(sheet.Cells().Items(0, 1).Value().toDouble(), 2.5) << c.name;
        EXPECT_EQ(sheet.Cells().Items(0, 2).Value(), QVariant(true)) << c.name;
        EXPECT_EQ(sheet.Cells().Items(3, 1).Value().toDate(), QDate(2024, 2, 29)) << c.name;
        EXPECT_EQ(sheet.Cells().Items(4, 1).Formula(), QStringLiteral("SUM(B1:B3)")) << c.name;
        EXPECT_EQ(sheet.CellComments().Count(), 1) << c.name;
        EXPECT_EQ(sheet.Images().Count(), 1) << c.name;
        EXPECT_EQ(sheet.Cells().Items(5, 0).Hyperlink(), QStringLiteral("https://example.com/yol")) << c.name;
        EXPECT_FALSE(in.Workbook().Sheets().Items(1).Visible()) << c.name;

        // Saved again, a workbook read from a file keeps its values.
        const QString again = dir.filePath(QStringLiteral("again.xls"));
        in.SaveAs(again);
        TXLSFile third;
        third.OpenFile(again);
        EXPECT_EQ(third.Workbook().Sheets().Items(0).Cells().Items(1, 0).Value().toString(), SampleTexts()[1]) << c.name;
        EXPECT_EQ(third.Workbook().Sheets().Items(0).Cells().Items(3, 1).Value().toDate(), QDate(2024, 2, 29)) << c.name;
    }
}

} // namespace
