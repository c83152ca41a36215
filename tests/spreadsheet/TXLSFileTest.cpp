/*
 * Tests the TXLSFile facade end to end: what a new facade holds, how saving a workbook with no
 * sheets and opening bytes that are no workbook fail, and round trips through files and QIODevice
 * streams, with and without a password. Building a facade writes its list separator and code page
 * into process-wide values, so the most recently built facade decides what XLSListSeparator and
 * XLSCodePage return. Encrypted saves are also opened by msoffcrypto-tool, and the decrypted bytes
 * are read by xlrd through the workbookfiletest helpers.
 */
#include "TXLSFile.h"
#include "TXLSReader.h"

#include "WorkbookFileTestSupport.h"
#include "XLSError.h"
#include "XLSStrings.h"

#include <QBuffer>
#include <QFile>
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
    // Right after construction, 1254 is both the facade's code page and the process-wide one.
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
    // The facade's setters change the process-wide values at once.
    EXPECT_EQ(XLSListSeparator(), ';');
    EXPECT_EQ(XLSCodePage(), 1251u);
    TXLSFile second;
    // The second facade puts back its own default separator and the code page 1254, even though
    // the first facade still exists and had set 1251.
    EXPECT_EQ(XLSListSeparator(), second.ListSeparator());
    EXPECT_EQ(XLSCodePage(), 1254u);
}

TEST(TXLSFileTest, SavingAClearedWorkbookFails)
{
    QTemporaryDir dir;
    TXLSFile file;
    // After Clear the workbook has no sheets at all, unlike a new facade, which holds one.
    file.Clear();
    try {
        file.SaveAs(dir.filePath(QStringLiteral("none.xls")));
        FAIL() << "saved without sheets";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("There are no sheets in the workbook."));
    }
    // The failed save leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none.xls"))));
}

TEST(TXLSFileTest, AFailedReadLeavesNoDataFromFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.xls"));
    // These bytes are not a compound file, so OpenFile must throw.
    ASSERT_TRUE(cfiletest::WriteFileBytes(path, "not a compound file"));
    TXLSFile file;
    EXPECT_ANY_THROW(file.OpenFile(path));
    // DataFromFile turns true only after a successful read, so a read that throws leaves it false.
    EXPECT_FALSE(file.DataFromFile());
}

// stream chooses a QBuffer over a file path; an empty password is used for the unprotected cases.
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
        // Each case gets its own folder, so the files of one case never meet those of another.
        QTemporaryDir dir;
        TXLSFile out;
        FillSampleWorkbook(out.Workbook(), dir.path());
        const QString path = dir.filePath(QStringLiteral("book.xls"));
        QBuffer buffer;
        if (c.stream) {
            buffer.open(QIODevice::ReadWrite);
            out.SaveToStreamProtected(buffer, c.password);
            // After the save the buffer's position is at its end; without rewinding, the read
            // would start there and find no workbook.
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
        // Column 0 holds SampleTexts in order, starting at row 0.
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
        // SaveAs takes no password, so this copy is written unencrypted even when it was read from
        // an encrypted source.
        in.SaveAs(again);
        TXLSFile third;
        third.OpenFile(again);
        EXPECT_EQ(third.Workbook().Sheets().Items(0).Cells().Items(1, 0).Value().toString(), SampleTexts()[1]) << c.name;
        EXPECT_EQ(third.Workbook().Sheets().Items(0).Cells().Items(3, 1).Value().toDate(), QDate(2024, 2, 29)) << c.name;
    }
}

// The password goes with each save call: a file opened with its password and saved
// with it again is RC4-encrypted so that another reader (msoffcrypto-tool) opens it
// with that password; saved without one, it is written unencrypted.
TEST(TXLSFileTest, PasswordIsGivenPerSaveCall)
{
    CFILE_REQUIRE_PYTHON_MODULE("msoffcrypto");
    CFILE_REQUIRE_PYTHON_MODULE("xlrd");
    QTemporaryDir dir;
    const QString password = QStringLiteral("gizli şifre");
    const QString original = dir.filePath(QStringLiteral("original.xls"));
    {
        // The writing facade is destroyed when this block ends, before the file is read, so the
        // read gets nothing from its state.
        TXLSFile out;
        FillSampleWorkbook(out.Workbook(), dir.path());
        out.SaveAsProtected(original, password);
    }
    // Both protected saves below must report this same protection method.
    ASSERT_EQ(TXLSReader::GetFileProtectionMethod(original), 10);
    TXLSFile in;
    in.OpenProtectedFile(original, password);

    const QString toFile = dir.filePath(QStringLiteral("file.xls"));
    const QString toStream = dir.filePath(QStringLiteral("stream.xls"));
    const QString plain = dir.filePath(QStringLiteral("plain.xls"));
    in.SaveAsProtected(toFile, password);
    {
        // The QFile closes when the block ends, so its bytes are written out before the checks
        // below read the file.
        QFile stream(toStream);
        ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
        in.SaveToStreamProtected(stream, password);
    }
    in.SaveAs(plain);

    // The script prints whether the file is encrypted and decrypts into argv[3] only when it is,
    // so the plain file can go through it with empty arguments.
    const char *decrypt = "import sys, msoffcrypto\n"
                          "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
                          "print(f.is_encrypted())\n"
                          "if f.is_encrypted():\n"
                          "    f.load_key(password=sys.argv[2])\n"
                          "    f.decrypt(open(sys.argv[3], 'wb'))\n";
    for (const QString &saved : {toFile, toStream}) {
        SCOPED_TRACE(saved.toStdString());
        ASSERT_EQ(TXLSReader::GetFileProtectionMethod(saved), 10);
        const QString decrypted = saved + QStringLiteral(".plain");
        const cfiletest::ProcessResult r = cfiletest::RunPython(QString::fromLatin1(decrypt), {saved, password, decrypted});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), QByteArray("True"));
        QString why;
        const QJsonObject book = ReadWithXlrd(decrypted, &why);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        const QJsonObject first = book[QStringLiteral("sheets")].toArray()[0].toObject();
        EXPECT_EQ(XlrdCell(first, 1, 0)[3].toString(), SampleTexts()[1]);
        EXPECT_EQ(XlrdCell(first, 3, 1)[3].toString(), QStringLiteral("2024-02-29"));
        TXLSFile again; // and it opens with the password here
        again.OpenProtectedFile(saved, password);
        EXPECT_EQ(again.Workbook().Sheets().Items(0).Cells().Items(1, 0).Value().toString(), SampleTexts()[1]);
        // Without the password, opening must throw std::runtime_error.
        EXPECT_THROW(TXLSFile().OpenFile(saved), std::runtime_error) << "no password, no workbook";
    }

    // saved without a password: no encryption at all
    EXPECT_EQ(TXLSReader::GetFileProtectionMethod(plain), 0);
    // The empty password and output path are never used, because the script decrypts nothing when
    // the file is not encrypted.
    const cfiletest::ProcessResult r = cfiletest::RunPython(QString::fromLatin1(decrypt), {plain, QString(), QString()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QByteArray("False"));
    TXLSFile open;
    open.OpenFile(plain);
    EXPECT_EQ(open.Workbook().Sheets().Items(0).Cells().Items(1, 0).Value().toString(), SampleTexts()[1]);
}

} // namespace
