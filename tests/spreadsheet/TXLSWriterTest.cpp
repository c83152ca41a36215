/*
 * Tests the binary workbook writer by building its stream with MakeWorkbookStream and splitting it
 * into records. Global records are checked first; each sheet's substream is then found through the
 * position stored in its BOUNDSHEET record. Other tests make sure that a failed save leaves an
 * existing file byte for byte as it was. They also check that the writer's log records formulas
 * falling back to bytes as read and pictures that were left out, and that progress runs in order.
 * External readers, namely xlrd, msoffcrypto and LibreOffice, then open the saved files and must
 * see the same values.
 */
#include "TXLSWriter.h"
#include "TXLSReader.h"

#include "WorkbookFileTestSupport.h"
#include "XLSError.h"
#include "XLSErrorValue.h"
#include "XLSMetrics.h"
#include "XLSRecords.h"

#include <QBuffer>
#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using drawingtest::Record;
using drawingtest::SplitRecords;
using namespace workbookfiletest;

QList<Record> Find(const QList<Record> &records, quint16 number)
{
    // Keeps every record with the given number, in stream order. The list is empty if none
    // matches.
    QList<Record> found;
    for (const Record &r : records)
        if (r.number == number)
            found.append(r);
    return found;
}

/// The records of one sheet's substream, from the BOF a BOUNDSHEET points to.
QList<Record> SheetRecords(const QByteArray &stream, quint32 position)
{
    QList<Record> records;
    // Splits everything from the position to the end, but stops after the first EOF and keeps it,
    // so records of later sheets are not included.
    for (const Record &r : SplitRecords(stream.mid(position))) {
        records.append(r);
        if (r.number == BIFF_EOF)
            break;
    }
    return records;
}

QByteArray StreamOf(TWorkbook &workbook, bool dataFromFile = false)
{
    // With dataFromFile set, the workbook's own XF table is written as it stands. See
    // WorkbookFromAFileKeepsItsXFIndexes for the contrast.
    TXLSWriter writer(workbook, dataFromFile);
    return writer.MakeWorkbookStream(QString());
}

TEST(TXLSWriterTest, OneEmptySheetWritesGlobalsAndABareSubstream)
{
    TWorkbook workbook(1);
    // With no sheet selected, the writer itself has to pick one. The check below shows that it
    // changes the model to do so.
    workbook.Sheets().Items(0).SetSelected(false);
    const QByteArray stream = StreamOf(workbook);
    EXPECT_EQ(stream.size() % 512, 0);
    EXPECT_TRUE(workbook.Sheets().Items(0).Selected()) << "sheet 0 is selected when none is";
    const QList<Record> all = SplitRecords(stream);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first().number, BIFF_BOF);
    EXPECT_EQ(TBOFRecord::Read(all.first().body).Type, BOFWorkbookGlobals);
    // Even without any cells, a new workbook writes one XF beyond the defaults.
    EXPECT_EQ(Find(all, BIFF_XF).size(), DefaultXFCount + 1);
    EXPECT_GE(Find(all, BIFF_FONT).size(), 4) << "the default XFs' font 1 exists";
    ASSERT_EQ(Find(all, BIFF_PALETTE).size(), 1);
    EXPECT_EQ(TPaletteRecord::Read(Find(all, BIFF_PALETTE).first().body).Colors.size(), PaletteRecordColors);
    EXPECT_EQ(Find(all, BIFF_STYLE).size(), 6);

    const QList<Record> bound = Find(all, BIFF_BOUNDSHEET);
    ASSERT_EQ(bound.size(), 1);
    const QList<Record> sheet = SheetRecords(stream, TBoundSheetRecord::Read(bound[0].body).Position);
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_EQ(TBOFRecord::Read(sheet.first().body).Type, BOFWorksheet);
    // An empty sheet writes no dimensions, cells, merges, zoom or pane. The two page-break records
    // are still written, the horizontal one with no breaks.
    for (quint16 absent : {BIFF_DIMENSIONS, BIFF_ROW, BIFF_BLANK, BIFF_NUMBER, BIFF_LABELSST, BIFF_MERGECELLS,
                           BIFF_SCL, BIFF_PANE})
        EXPECT_TRUE(Find(sheet, absent).isEmpty()) << std::hex << absent;
    ASSERT_EQ(Find(sheet, BIFF_HORIZONTALPAGEBREAKS).size(), 1);
    EXPECT_TRUE(ReadPageBreaks(Find(sheet, BIFF_HORIZONTALPAGEBREAKS)[0].body).isEmpty());
    EXPECT_EQ(Find(sheet, BIFF_VERTICALPAGEBREAKS).size(), 1);
}

TEST(TXLSWriterTest, SheetRecordsFollowTheModel)
{
    TWorkbook workbook(2);
    TSheet &first = workbook.Sheets().Items(0);
    first.Cells().Items(0, 0).SetValue(1.0);
    first.Cells().Items(0, 1).SetValue(QStringLiteral("same"));
    first.Cells().Items(1, 1).SetValue(QStringLiteral("same"));
    first.Cells().Items(2, 1).SetValue(QStringLiteral("same"));
    first.Cells().Items(2, 1).SetRichFormat(QStringLiteral("1-2(style:b;);"));
    first.Cells().Items(3, 3).SetValue(QVariant());
    first.Cells().Items(3, 3).SetFontItalic(true);
    // Freezes three rows, which must show up as the frozen bits in WINDOW2 and as one PANE record
    // with row 3.
    first.Freeze(3, 0);
    TSheet &second = workbook.Sheets().Items(1);
    second.SetVisible(false);
    // Only the second sheet gets a zoom, so only its substream may carry an SCL record.
    second.WindowOptions.ZoomPercent = 150;
    // Excel's 1900 date system counts the nonexistent 29 February 1900, so 1 March 1900 comes out
    // as serial 61.
    second.Cells().Items(0, 0).SetValue(QDate(1900, 3, 1));

    const QByteArray stream = StreamOf(workbook);
    const QList<Record> all = SplitRecords(stream);
    const QList<Record> bound = Find(all, BIFF_BOUNDSHEET);
    ASSERT_EQ(bound.size(), 2);
    EXPECT_EQ(TBoundSheetRecord::Read(bound[0].body).Visibility, 0);
    EXPECT_EQ(TBoundSheetRecord::Read(bound[1].body).Visibility, 1);

    const QList<Record> sheet1 = SheetRecords(stream, TBoundSheetRecord::Read(bound[0].body).Position);
    const TWindow2Record window = TWindow2Record::Read(Find(sheet1, BIFF_WINDOW2).value(0).body);
    EXPECT_TRUE(window.Options & Window2Frozen);
    EXPECT_TRUE(window.Options & Window2FrozenNoSplit);
    ASSERT_EQ(Find(sheet1, BIFF_PANE).size(), 1);
    const TPaneRecord pane = TPaneRecord::Read(Find(sheet1, BIFF_PANE)[0].body);
    EXPECT_EQ(pane.Row, 3);
    EXPECT_EQ(pane.ActivePane, 2);
    EXPECT_TRUE(Find(sheet1, BIFF_SCL).isEmpty());

    // Two plain "same" share an entry; the rich one has its own.
    const QList<Record> labels = Find(sheet1, BIFF_LABELSST);
    ASSERT_EQ(labels.size(), 3);
    // In a LABELSST body the 32-bit string index follows row, column and XF index, two bytes each.
    const auto sstIndex = [](const Record &r) { return qFromLittleEndian<quint32>(r.body.constData() + 6); };
    EXPECT_EQ(sstIndex(labels[0]), sstIndex(labels[1]));
    EXPECT_NE(sstIndex(labels[0]), sstIndex(labels[2]));
    // A new workbook's own formats come after the 21 default XFs.
    const QList<Record> numbers = Find(sheet1, BIFF_NUMBER);
    ASSERT_EQ(numbers.size(), 1);
    // A plain number gets the first XF after the defaults, at the XF index in body offset 4.
    EXPECT_EQ(qFromLittleEndian<quint16>(numbers[0].body.constData() + 4), DefaultXFCount);
    const QList<Record> blanks = Find(sheet1, BIFF_BLANK);
    ASSERT_EQ(blanks.size(), 1);
    // The cell has no value but is italic, so it is still written as BLANK, with a format of its
    // own beyond the first added XF.
    EXPECT_GT(qFromLittleEndian<quint16>(blanks[0].body.constData() + 4), DefaultXFCount);

    const QList<Record> sheet2 = SheetRecords(stream, TBoundSheetRecord::Read(bound[1].body).Position);
    ASSERT_EQ(Find(sheet2, BIFF_SCL).size(), 1);
    EXPECT_EQ(ReadScl(Find(sheet2, BIFF_SCL)[0].body), 150);
    const QList<Record> date = Find(sheet2, BIFF_NUMBER);
    ASSERT_EQ(date.size(), 1);
    double serial;
    // Reads the cached double bit by bit through memcpy, which avoids an unaligned type-punned
    // read.
    const quint64 bits = qFromLittleEndian<quint64>(date[0].body.constData() + 6);
    std::memcpy(&serial, &bits, 8);
    EXPECT_DOUBLE_EQ(serial, 61);
}

TEST(TXLSWriterTest, WorkbookFromAFileKeepsItsXFIndexes)
{
    TWorkbook workbook(1);
    workbook.Sheets().Items(0).Cells().Items(0, 0).SetValue(5);
    const QList<Record> all = SplitRecords(StreamOf(workbook, true));
    // With dataFromFile set, the XF count equals the table's own, and the number keeps XF index 0
    // instead of moving past the defaults.
    EXPECT_EQ(Find(all, BIFF_XF).size(), workbook.XFTable().Count());
    const QList<Record> numbers = Find(all, BIFF_NUMBER);
    ASSERT_EQ(numbers.size(), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(numbers[0].body.constData() + 4), 0);
}

TEST(TXLSWriterTest, NoSheetsIsRefusedBeforeTheFileIsTouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.xls"));
    // Known bytes on disk, so the test can show that a refused save leaves them unchanged.
    ASSERT_TRUE(cfiletest::WriteFileBytes(path, "old contents"));
    TWorkbook workbook(0);
    TXLSWriter writer(workbook, false);
    try {
        writer.SaveAs(path);
        FAIL() << "saved a workbook without sheets";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_NOSHEETS);
        EXPECT_EQ(e.Message(), QStringLiteral("There are no sheets in the workbook."));
    }
    EXPECT_EQ(cfiletest::ReadFileBytes(path), QByteArray("old contents"));
}

TEST(TXLSWriterTest, AFormulaThatDoesNotCompileKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.xls"));
    ASSERT_TRUE(cfiletest::WriteFileBytes(path, "old contents"));
    TWorkbook workbook(1);
    workbook.Sheets().Items(0).Cells().Items(0, 0).SetFormula(QStringLiteral("SUM(("));
    // Without a file formula to fall back on, an uncompilable formula makes the save throw. The
    // check below shows that the old file is still intact.
    EXPECT_THROW({ TXLSWriter writer(workbook, false); writer.SaveAs(path); }, EXLSError);
    EXPECT_EQ(cfiletest::ReadFileBytes(path), QByteArray("old contents"));
}

// A formula of a read file changed to text that does not compile: the cell's bytes
// as read are written and the log says so; the rest of the file is saved.
TEST(TXLSWriterTest, AChangedFormulaThatDoesNotCompileKeepsItsBytesAsRead)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    const QByteArray tokens = QByteArray::fromHex("44000000c01f0000000000000040" "05"); // A1*2
    QByteArray tail = QByteArray::fromHex("0000");
    // The token length is stored as a 16-bit little-endian value, low byte first. The comparisons
    // below line tail.mid(2) up with FORMULA body offset 20, where BIFF8 keeps that length.
    tail += char(tokens.size());
    tail += '\0';
    tail += tokens;
    sheet.Cells().Items(0, 0).SetValue(3.0);
    sheet.Cells().Items(1, 0).SetValue(6.0);
    sheet.Cells().Items(1, 0).SetFormula(QStringLiteral("SUM(("));
    // The stored text differs from the cell's current formula, which marks the formula as changed
    // since it was read.
    sheet.FileFormulas()[TSheet::FileFormulaKey(1, 0)] = {QStringLiteral("A1*2"), tail, {}, {}};
    sheet.Cells().Items(2, 0).SetFormula(QStringLiteral("A1+1"));
    TXLSWriter writer(workbook, true);
    const QList<Record> formulas = Find(SplitRecords(writer.MakeWorkbookStream(QString())), BIFF_FORMULA);
    ASSERT_EQ(formulas.size(), 2);
    // The first FORMULA is at row 1, written with the bytes as read and with the cell's value as
    // its cached result.
    EXPECT_EQ(formulas[0].body.left(2), QByteArray::fromHex("0100"));
    EXPECT_EQ(formulas[0].body.mid(20), tail.mid(2)) << "the bytes as read";
    double cached = 0;
    std::memcpy(&cached, formulas[0].body.constData() + 6, 8);
    EXPECT_EQ(cached, 6.0);
    // The tokens start at body offset 22, right after the 16-bit length at offset 20.
    EXPECT_EQ(formulas[1].body.mid(22), QByteArray::fromHex("44000000c01f000000000000f03f03")) << "A1+1 compiled";
    // One log line, naming the failing text and the cell as Sheet1!A2.
    ASSERT_EQ(writer.Log().size(), 1);
    EXPECT_TRUE(writer.Log().first().contains(QStringLiteral("SUM((")));
    EXPECT_TRUE(writer.Log().first().contains(QStringLiteral("Sheet1!A2"))) << writer.Log().first().toStdString();
}

TEST(TXLSWriterTest, ProgressRunsFromZeroToOne)
{
    TWorkbook workbook(1);
    for (int i = 0; i < 50; ++i)
        workbook.Sheets().Items(0).Cells().Items(quint16(i), 0).SetValue(i);
    TXLSWriter writer(workbook, false);
    QList<double> seen;
    // Collects every rate the writer reports. The checks require an exact 0 first, an exact 1
    // last, and no step backwards.
    writer.SetOnProgress([&seen](double rate) { seen.append(rate); });
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writer.SaveToStream(buffer);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), 0.0);
    EXPECT_EQ(seen.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(buffer.data().size(), 512);
}

// --- independent readers -----------------------------------------------------------------

TEST(TXLSWriterTest, XlrdReadsValuesAndFormats)
{
    CFILE_REQUIRE_PYTHON_MODULE("xlrd");
    QTemporaryDir dir;
    TWorkbook workbook(1);
    FillSampleWorkbook(workbook, dir.path());
    const QString path = dir.filePath(QStringLiteral("sample.xls"));
    {
        TXLSWriter writer(workbook, false);
        writer.SaveAs(path);
    }
    QString why;
    const QJsonObject book = ReadWithXlrd(path, &why);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject first = sheets[0].toObject();
    EXPECT_EQ(first[QStringLiteral("name")].toString(), QStringLiteral("Veri"));
    // In XlrdCell results, index 2 is the cell type, 3 the value, 4 the format string and 5 the
    // bold flag, as this test uses them.
    for (int i = 0; i < SampleTexts().size(); ++i)
        EXPECT_EQ(XlrdCell(first, i, 0)[3].toString(), SampleTexts()[i]);
    EXPECT_DOUBLE_EQ(XlrdCell(first, 0, 1)[3].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(XlrdCell(first, 1, 1)[3].toDouble(), -1234567);
    EXPECT_EQ(XlrdCell(first, 3, 1)[3].toString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(XlrdCell(first, 3, 1)[4].toString(), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(XlrdCell(first, 0, 2)[2].toInt(), 4) << "Boolean";
    EXPECT_EQ(XlrdCell(first, 0, 2)[3].toInt(), 1);
    EXPECT_EQ(XlrdCell(first, 1, 2)[3].toInt(), 0);
    EXPECT_EQ(XlrdCell(first, 2, 2)[4].toString(), QStringLiteral("#,##0.00"));
    EXPECT_TRUE(XlrdCell(first, 2, 2)[5].toBool()) << "bold";
    // The value xlrd reads here equals the sum of the three numbers in rows 0 to 2 of column 1.
    EXPECT_DOUBLE_EQ(XlrdCell(first, 4, 1)[3].toDouble(), 2.5 - 1234567 + 1e-3);
    EXPECT_EQ(XlrdCell(first, 4, 2)[3].toString(), SampleTexts()[0] + u'!');
    EXPECT_EQ(first[QStringLiteral("merged")].toArray(), (QJsonArray{QJsonArray{6, 8, 0, 2}}));
    EXPECT_EQ(first[QStringLiteral("width0")].toInt(), CharsToColumnWidth(24));
    const QJsonObject second = sheets[1].toObject();
    EXPECT_EQ(second[QStringLiteral("hidden")].toInt(), 1);
    EXPECT_EQ(XlrdCell(second, 1, 0)[3].toString(), QString::fromUtf8("code page ığ"));
}

TEST(TXLSWriterTest, EncryptedSaveOpensWithItsPassword)
{
    CFILE_REQUIRE_PYTHON_MODULE("msoffcrypto");
    CFILE_REQUIRE_PYTHON_MODULE("xlrd");
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        bool protect;
        QString password; // given to the writer; empty: SaveAs
        QString opens;
    };
    const Case cases[] = {
        {"own password", false, QStringLiteral("gizli şifre"), QStringLiteral("gizli şifre")},
        {"protected workbook, default password", true, QString(), QStringLiteral("VelvetSweatshop")},
    };
    for (const Case &c : cases) {
        TWorkbook workbook(1);
        FillSampleWorkbook(workbook, dir.path());
        // Protecting the workbook with "abc" does not make "abc" the file password. The decryptor
        // is handed c.opens instead.
        if (c.protect)
            workbook.Protect("abc");
        const QString path = dir.filePath(QStringLiteral("enc.xls"));
        const QString plain = dir.filePath(QStringLiteral("plain.xls"));
        {
            TXLSWriter writer(workbook, false);
            // With no password given, plain SaveAs is used. The case above still expects the file
            // to decrypt with the password in c.opens.
            if (c.password.isEmpty())
                writer.SaveAs(path);
            else
                writer.SaveAsProtected(path, c.password);
        }
        // Decrypts the saved file into plain.xls. A wrong password or a file that cannot be
        // decrypted gives a nonzero exit code.
        const cfiletest::ProcessResult r = cfiletest::RunPython(
            QStringLiteral("import sys, msoffcrypto\n"
                           "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
                           "f.load_key(password=sys.argv[2])\n"
                           "f.decrypt(open(sys.argv[3], 'wb'))\n"),
            {path, c.opens, plain});
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        QString why;
        const QJsonObject book = ReadWithXlrd(plain, &why);
        ASSERT_TRUE(why.isEmpty()) << c.name << ": " << why.toStdString();
        const QJsonObject first = book[QStringLiteral("sheets")].toArray()[0].toObject();
        EXPECT_EQ(XlrdCell(first, 1, 0)[3].toString(), SampleTexts()[1]) << c.name;
        EXPECT_EQ(XlrdCell(first, 3, 1)[3].toString(), QStringLiteral("2024-02-29")) << c.name;
    }
}

TEST(TXLSWriterTest, LibreOfficeShowsTheSameValues)
{
    QTemporaryDir dir;
    TWorkbook workbook(1);
    FillSampleWorkbook(workbook, dir.path());
    // The second sheet, hidden in the sample, is made visible before saving. Its CSV is read at
    // the end.
    workbook.Sheets().Items(1).SetVisible(true);
    const QString path = dir.filePath(QStringLiteral("sample.xls"));
    {
        TXLSWriter writer(workbook, false);
        writer.SaveAs(path);
    }
    QString why;
    // LibreOffice shows values in its locale's form: en-US, as the lines below expect,
    // whatever the test's locale (a Turkish one would show 2,5 and 1.234,50).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // All sheets, UTF-8, values as shown.
    if (!cfiletest::RunSoffice(dir.filePath(QStringLiteral("profile")),
                               {QStringLiteral("--convert-to"),
                                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
                                QStringLiteral("--outdir"), dir.path(), path},
                               &why, env)) {
        // A missing soffice skips the test. Any other conversion failure fails it.
        if (cfiletest::FindProgram(QStringLiteral("soffice")).isEmpty())
            GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    // The CSV of each sheet is named after the saved file plus the sheet name.
    const QString csv = QString::fromUtf8(cfiletest::ReadFileBytes(dir.filePath(QStringLiteral("sample-Veri.csv"))));
    ASSERT_FALSE(csv.isEmpty()) << "LibreOffice wrote no sheet file";
    const QStringList lines = csv.split(u'\n');
    ASSERT_GE(lines.size(), 7);
    // LibreOffice shows a Boolean in a "General" cell as 1 or 0 (as it does xlwt's).
    EXPECT_EQ(lines[0], SampleTexts()[0] + QStringLiteral(",2.5,1"));
    // The text is expected in quotes only if it contains a comma.
    EXPECT_TRUE(lines[1].startsWith(SampleTexts()[1].contains(u',') ? u'"' + SampleTexts()[1] + u'"' : SampleTexts()[1]));
    EXPECT_EQ(lines[2], SampleTexts()[2] + QStringLiteral(",0.001,\"1,234.50\""));
    EXPECT_EQ(lines[3], SampleTexts()[3] + QStringLiteral(",2024-02-29,"));
    EXPECT_TRUE(lines[4].endsWith(u',' + SampleTexts()[0] + u'!'));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("merged")));
    const QString second = QString::fromUtf8(cfiletest::ReadFileBytes(dir.filePath(QStringLiteral("sample-Gizli.csv"))));
    EXPECT_TRUE(second.startsWith(QStringLiteral("ikinci\ncode page ığ"))) << second.toStdString();
}

} // namespace

namespace {

// What a file held and this library can't turn into text is written back as it was:
// an error value stays an error, a formula kept as parsed bytes keeps its bytes (and
// its cached result), and a formula that no longer compiles falls back to them
// instead of failing the save. Names made for ranges survive a second save.
TEST(TXLSWriterTest, FileContentWrittenBackAsRead)
{
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    // An error value must come back as a BOOLERR record, with the error code followed by flag 1,
    // not as a number.
    sheet.Cells().Items(0, 0).SetValue(QVariant::fromValue(TXLSErrorValue{0x07}));
    // 2^3: kept as parsed bytes, no text
    const QByteArray power = QByteArray::fromHex("1e02001e030007");
    QByteArray tail = QByteArray::fromHex("0000");
    tail += char(power.size());
    tail += '\0';
    tail += power;
    sheet.Cells().Items(1, 0).SetValue(8.0);
    // An empty text means there is no formula text at all, only bytes. The cell's value 8.0
    // becomes the cached result.
    sheet.FileFormulas()[TSheet::FileFormulaKey(1, 0)] = {QString(), tail, {}, {}};
    // read as a text that does not compile here (brackets left open), unchanged since
    sheet.Cells().Items(2, 0).SetValue(0.5);
    sheet.Cells().Items(2, 0).SetFormula(QStringLiteral("SUM(A1"));
    // The stored text equals the cell's formula, so the formula is unchanged since it was read. It
    // falls back to the bytes without a log line, since the log holds only the A4 entry.
    sheet.FileFormulas()[TSheet::FileFormulaKey(2, 0)] = {QStringLiteral("SUM(A1"), tail, {}, {}};
    // a member of a shared formula whose first cell is gone: only its value is left
    sheet.Cells().Items(3, 0).SetValue(7.0);
    // Only A4 is logged, and it is written as a plain NUMBER holding its value.
    sheet.FileFormulas()[TSheet::FileFormulaKey(3, 0)] = {QString(), QByteArray::fromHex("08000500010500050000"), {}, {}};
    // A named range over the first cells. Exactly one NAME record is expected in each save.
    sheet.Ranges().Add().AddRect(0, 1, 0, 0);
    sheet.Ranges().Items(0).SetName(QStringLiteral("Kept"));

    // Two saves with fresh writers on the same model. The second checks that the first save left
    // everything it needs in the workbook.
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        TXLSWriter writer(workbook, false);
        const QByteArray stream = writer.MakeWorkbookStream(QString());
        const QList<Record> records = SplitRecords(stream);
        ASSERT_EQ(Find(records, BIFF_NAME).size(), 1);
        const QList<Record> errors = Find(records, BIFF_BOOLERR);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].body.mid(6), QByteArray::fromHex("0701")) << "#DIV/0! as an error";
        const QList<Record> formulas = Find(records, BIFF_FORMULA);
        ASSERT_EQ(formulas.size(), 2);
        for (const Record &formula : formulas) {
            EXPECT_EQ(formula.body.mid(20), tail.mid(2)) << "the parsed bytes as read";
            double cached = 0;
            std::memcpy(&cached, formula.body.constData() + 6, 8);
            // Row 1 (body starting 01) carries 8.0, row 2 carries 0.5: each formula keeps its own
            // cell's value.
            EXPECT_EQ(cached, formula.body[0] == 1 ? 8.0 : 0.5);
        }
        ASSERT_EQ(writer.Log().size(), 1);
        EXPECT_TRUE(writer.Log().first().contains(QStringLiteral("Sheet1!A4"))) << writer.Log().first().toStdString();
        const QList<Record> numbers = Find(records, BIFF_NUMBER);
        ASSERT_EQ(numbers.size(), 1);
        EXPECT_EQ(numbers[0].body.left(2), QByteArray::fromHex("0300"));
    }
}

// Pictures held in memory that the picture detection does not take never fail a
// save: a JPEG with an Exif header (as cameras write them) keeps its bytes, a kind
// the writer does not know (TIFF) is left out with a note in the log.
TEST(TXLSWriterTest, PicturesOfKindsItDoesNotDetectNeverFailTheSave)
{
    QTemporaryDir dir;
    QByteArray exif = drawingtest::MakePicture("JPG", 12, 7);
    ASSERT_EQ(exif.mid(6, 4), QByteArray("JFIF"));
    // Rewrites the first segment of the generated JPEG as an Exif one. The check above makes sure
    // that the bytes replaced were the JFIF identifier.
    exif[3] = char(0xE1);
    exif.replace(6, 4, "Exif");
    // A TIFF signature followed by filler bytes, a kind the writer does not support.
    const QByteArray tiff = QByteArray("II*\0", 4) + QByteArray(60, '\x11');
    TWorkbook workbook(1);
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.Cells().Items(0, 0).SetValue(1.0);
    sheet.Images().AddItem(TXLSImage::CreateFromStreamPx(std::make_unique<TEasyStream>(exif), 1, 1, 0, 0, 12, 7));
    sheet.Images().AddItem(TXLSImage::CreateFromStreamPx(std::make_unique<TEasyStream>(tiff), 3, 3, 0, 0, 10, 10));
    const QString path = dir.filePath(QStringLiteral("pictures.xls"));
    TXLSWriter writer(workbook, false);
    ASSERT_NO_THROW(writer.SaveAs(path));
    // Only the TIFF gives a log line. It names the picture as Picture 2, the second one added.
    ASSERT_EQ(writer.Log().size(), 1);
    EXPECT_TRUE(writer.Log().first().contains(QStringLiteral("Picture 2"))) << writer.Log().first().toStdString();
    EXPECT_TRUE(writer.Log().first().contains(QStringLiteral("Unsupported image file format")))
        << writer.Log().first().toStdString();

    TWorkbook read;
    // Reading the file back shows that only the JPEG was written, unchanged and still at column 1,
    // and that the cell's value survives.
    TXLSReader(read).ReadFromFile(path, {}, {});
    ASSERT_EQ(read.Sheets().Items(0).Images().Count(), 1);
    const TXLSImage &image = read.Sheets().Items(0).Images().Items(0);
    ASSERT_NE(image.ImageData(), nullptr);
    EXPECT_EQ(image.ImageData()->Data(), exif) << "the JPEG's bytes as they were";
    EXPECT_EQ(image.LeftColumn(), 1);
    EXPECT_EQ(read.Sheets().Items(0).Cells().FindCell(0, 0)->Value(), QVariant(1.0));
}

} // namespace
