/*
 * Tests the grid's exports: the text file, the workbook, XML, HTML and mail HTML. Each test shows
 * an in-memory table in a grid through ExportFixture::Show and runs an export. The fixture's open
 * handler records each open request instead of starting a program. The written bytes are then read
 * back directly or through real readers: pugixml, Python's html.parser, xlrd and soffice. Other
 * tests cover the status bar's progress, the busy cursor, the dataset's AfterScroll handler,
 * failed writes and failed opens. Show must run before any export, and the exports create Base()'s
 * folders themselves.
 */
#include "OYRXDBGrid.h"

#include "AppTestSupport.h"
#include "GridTestSupport.h"
#include "HelperOyException.h"
#include "OyGenelU.h"
#include "OyMemoryData.h"
#include "PythonTestSupport.h"
#include "SerialDate.h"
#include "EnvironmentTestSupport.h"
#include "FileTestSupport.h"
#include "controls/AppearanceTestSupport.h"
#include "OYProgress.h"
#include "StatusBarPanels.h"
#include "spreadsheet/CFileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QMap>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include <unistd.h>

using namespace platform;

namespace {

// One record of the export table: ID, KOD (text), ACIKLAMA (memo), ISLEM_TARIHI (timestamp).
struct Record
{
    int id;
    QString kod;
    QString aciklama;
    QVariant stamp;  ///< a serial date-time, or invalid for an empty timestamp
};

// Builds a four-field table and fills it with the given records in order. ID keeps its field name
// as its title, so its header is "ID"; the other three labels give the remaining titles of
// kHeader. An empty list still gives an active, empty dataset.
std::unique_ptr<TOyMemoryData> MakeTable(const QList<Record> &records)
{
    auto table = std::make_unique<TOyMemoryData>();
    table->FieldDefs().Add(QStringLiteral("ID"), platform::ftInteger);
    // KOD is a string field of width 40; every code used here is shorter.
    table->FieldDefs().Add(QStringLiteral("KOD"), platform::ftString, 40);
    table->FieldDefs().Add(QStringLiteral("ACIKLAMA"), platform::ftMemo);
    table->FieldDefs().Add(QStringLiteral("ISLEM_TARIHI"), platform::ftTimeStamp);
    table->CreateDataSet();
    table->FieldByName(QStringLiteral("KOD"))->SetDisplayLabel(QStringLiteral("Kod"));
    table->FieldByName(QStringLiteral("ACIKLAMA"))->SetDisplayLabel(QStringLiteral("Açıklama"));
    table->FieldByName(QStringLiteral("ISLEM_TARIHI"))->SetDisplayLabel(QStringLiteral("İşlem Tarihi"));
    for (const Record &r : records)
        table->AppendRecord({r.id, r.kod, r.aciklama, r.stamp});
    // Leaves the cursor on the first record before the grid is bound to the table.
    table->First();
    return table;
}

// The seconds are zero, so the short time format shown by DateCell loses nothing the tests
// compare.
const QDateTime kStamp(QDate(2026, 3, 5), QTime(14, 30));

// What the text export writes for kStamp: the date and then the time in the default locale's short
// formats, joined by a TAB, so one timestamp fills two cells. The result follows QLocale's
// default, so it changes while DefaultLocale holds another locale.
QString DateCell()
{
    return QLocale().toString(kStamp.date(), QLocale::ShortFormat) + u'\t'
           + QLocale().toString(kStamp.time(), QLocale::ShortFormat);
}

// Five titles for four columns, because the timestamp column is split into a date title and the
// extra "İşlem Saati" title.
const QString kHeader = QStringLiteral("ID\tKod\tAçıklama\tİşlem Tarihi\tİşlem Saati");

// The expected file bytes: the UTF-16LE byte-order mark FF FE, then the text. The mark is added by
// hand because QStringEncoder writes none without its WriteBom flag.
QByteArray Utf16File(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
}

// A file that cannot be opened reads as an empty array, so a missing export fails the comparison
// rather than the test's setup.
QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are built in declaration order, so the application exists before the data source and the
// grid are constructed, and the temporary folder exists before any export runs.
struct ExportFixture : ::testing::Test
{
    QApplication &app = testsupport::Application();
    QTemporaryDir dir;
    TDataSource source;
    TOYRXDBGrid grid;
    std::unique_ptr<TOyMemoryData> table;
    // Each recorded open appends three strings: file, program and parameters. opened[0] is
    // therefore the first opened file, and an empty list means nothing was opened.
    QStringList opened;

    // A failing assertion here only leaves Show. The calling test goes on with the failure already
    // recorded.
    void Show(const QList<Record> &records)
    {
        table = MakeTable(records);
        ASSERT_TRUE(gridtest::ShowGrid(grid, source, table.get()));
        // One column per field: ID, KOD, ACIKLAMA and ISLEM_TARIHI, at indexes 0 to 3.
        ASSERT_EQ(grid.Columns().Count(), 4);
        // The handler replaces the grid's real opener and returns true, so the grid takes the file
        // as opened. ExportNotOpened clears it again to reach the real opener.
        grid.SetOnExportOpen([this](const QString &file, const QString &program, const QString &params) {
            opened << file << program << params;
            return true;
        });
    }
    // Neither TEMP nor sub exists when a test starts, so an export must create them. The exports
    // add to this base, for example Temp1.txt, Temp.html, Temp.xml or Temp0.XLS.
    QString Base() const { return dir.filePath(QStringLiteral("TEMP/sub/Temp")); }
};

// --- the text export's bytes --------------------------------------------------------

struct TextCase
{
    // A short description, printed when the case fails.
    const char *what;
    Record record;
    QString line;  ///< the data line expected in the file
};

class TextExport : public ExportFixture, public ::testing::WithParamInterface<TextCase> {};

// For a single record, the first free name is Base() + "1.txt". The file holds the header, then
// the data line, each ended by CR LF.
TEST_P(TextExport, WritesTheCellsOfOneRecordAsOneLine)
{
    const TextCase &c = GetParam();
    Show({c.record});
    const QString fileName = grid.WriteTextExport(Base());
    EXPECT_EQ(fileName, Base() + QStringLiteral("1.txt"));
    EXPECT_EQ(ReadAll(fileName), Utf16File(kHeader + QStringLiteral("\r\n") + c.line + QStringLiteral("\r\n"))) << c.what;
}

// An invalid QVariant is stored as an empty timestamp and exported as two empty trailing cells,
// hence the "\t\t" ending of these lines.
const QVariant kNoStamp;
// The serial date of kStamp; its exported cells equal DateCell().
const QVariant kSetStamp = SerialDate::FromDateTime(kStamp);

// Worked rules: a code "0123" is written as ="0123", so a spreadsheet keeps the zero, while an ID
// of 0 stays 0. Quotes are dropped: A"B" becomes AB. A CR LF pair, a lone CR, an LF and a TAB each
// become one blank, and ₺ becomes TL.
INSTANTIATE_TEST_SUITE_P(
    Cells, TextExport,
    ::testing::Values(
        TextCase{"a leading zero becomes a formula keeping it", {1, "0123", "x", kNoStamp}, "1\t=\"0123\"\tx\t\t"},
        TextCase{"a numeric zero is never wrapped", {0, "K", "x", kNoStamp}, "0\tK\tx\t\t"},
        TextCase{"double quotes are removed", {2, "A\"B\"", "say \"hi\"", kNoStamp}, "2\tAB\tsay hi\t\t"},
        TextCase{"CR LF in a memo is one blank", {3, "K", "iki\r\nsatır", kNoStamp}, "3\tK\tiki satır\t\t"},
        TextCase{"a lone CR keeps the next character", {4, "K", "a\rX", kNoStamp}, "4\tK\ta X\t\t"},
        TextCase{"an LF does not split the record", {5, "K", "a\nb", kNoStamp}, "5\tK\ta b\t\t"},
        TextCase{"a CR ending a cell keeps the TAB after it", {6, "K", "son\r", kNoStamp}, "6\tK\tson \t\t"},
        TextCase{"a TAB in a cell is a blank", {7, "K", "a\tb", kNoStamp}, "7\tK\ta b\t\t"},
        TextCase{"the lira sign becomes TL", {8, "100 ₺", "₺", kNoStamp}, "8\t100 TL\tTL\t\t"},
        TextCase{"a timestamp gives date and time cells", {9, "K", "x", kSetStamp}, "9\tK\tx\t" + DateCell()}));

// The AfterScroll handler is installed after Show, so only the export can run it. The count of 1
// shows the export moves through the three records without calling it, then calls it once when it
// is done and puts it back.
TEST_F(ExportFixture, EveryRecordFollowsTheHeaderAndTheAfterScrollHandlerComesBack)
{
    Show({{1, "A", "a", kNoStamp}, {2, "B", "b", kSetStamp}, {3, "C", "c", kNoStamp}});
    int scrolled = 0;
    table->SetAfterScroll([&](TDataSet *) { ++scrolled; });
    const QStringList lines = grid.TextExportLines();
    EXPECT_EQ(lines, QStringList({kHeader, "1\tA\ta\t\t", "2\tB\tb\t" + DateCell(), "3\tC\tc\t\t"}));
    EXPECT_EQ(scrolled, 1);  // once after the loop, never during it
    ASSERT_TRUE(table->AfterScroll());
}

// Column 2 (ACIKLAMA) is hidden, so its title and cells go. Renaming the timestamp field to
// OZELALANTANIM_T keeps that column as one cell: three titles and two TABs in the data line.
TEST_F(ExportFixture, HiddenColumnsAndSpecialTimestampsAreNotSplit)
{
    Show({{1, "A", "a", kSetStamp}});
    grid.Columns().Items(2)->SetVisible(false);
    table->FieldByName(QStringLiteral("ISLEM_TARIHI"))->SetFieldName(QStringLiteral("OZELALANTANIM_T"));
    // The column is renamed to the same new name as the field, so it stays bound to it; the next
    // line checks that.
    grid.Columns().Items(3)->SetFieldName(QStringLiteral("OZELALANTANIM_T"));
    ASSERT_TRUE(grid.Columns().Items(3)->Field());
    const QStringList lines = grid.TextExportLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("ID\tKod\tİşlem Tarihi"));
    EXPECT_EQ(lines[1].count(u'\t'), 2) << lines[1].toStdString();
}

// With a password, every cell is enciphered on its own and deciphers with MadSifreCoz. The header
// keeps the five plain titles and adds an enciphered check text and a plain marker, which makes
// seven cells. Each data line has one cell per column, four in all.
TEST_F(ExportFixture, PasswordCellsDecipherBackToTheirTexts)
{
    Show({{1, "0123", "iki\r\nsatır ₺", kSetStamp}, {2, "K", "x", kNoStamp}});
    const QString password = QStringLiteral("Şifre1");
    const QString fileName = grid.WriteTextExport(Base(), password);
    const QByteArray bytes = ReadAll(fileName);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    // The text ends with CR LF, so splitting leaves a last empty element; takeLast removes it and
    // checks it is empty.
    QStringList lines = QString(decoder.decode(bytes.mid(2))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.takeLast(), QString());
    ASSERT_EQ(lines.size(), 3);
    const QStringList header = lines[0].split(u'\t');
    ASSERT_EQ(header.size(), 7);
    EXPECT_EQ(header.mid(0, 5), kHeader.split(u'\t'));
    EXPECT_EQ(TOyGenelCmp::MadSifreCoz(header[5], password), TOYRXDBGrid::ExportCheckText());
    EXPECT_EQ(TOYRXDBGrid::ExportCheckText().size(), 8);
    EXPECT_EQ(header[6], TOYRXDBGrid::ExportCipherMarker());
    EXPECT_EQ(TOYRXDBGrid::ExportCipherMarker().size(), 10);

    // These are the plain texts under the cipher, and they differ from the plain export. The
    // leading-zero code becomes =||0123|| rather than ="0123", the memo keeps its CR LF and ₺, and
    // the timestamp stays one cell holding "date TAB time". An empty timestamp is a lone TAB.
    const QList<QStringList> plain = {{"1", "=||0123||", "iki\r\nsatır ₺", DateCell()}, {"2", "K", "x", "\t"}};
    for (int r = 0; r < 2; ++r) {
        const QStringList cells = lines[r + 1].split(u'\t');
        ASSERT_EQ(cells.size(), 4) << "one enciphered cell per column";
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(TOyGenelCmp::MadSifreCoz(cells[c], password), plain[r][c]) << r << ":" << c;
    }
}

// A lock file named ".~lock.Temp1.txt#" makes the export skip Temp1.txt, without creating it, and
// write Temp2.txt. When all of Temp1.txt to Temp999.txt are taken, the error names 999.txt and the
// search does not go on to 1000.
TEST_F(ExportFixture, ALockedFileIsSkippedAndTheSearchEndsAt999)
{
    Show({{1, "A", "a", kNoStamp}});
    // The folders must exist here, because the lock file is made before any export has created
    // them.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("TEMP/sub"))));
    QFile lock(dir.filePath(QStringLiteral("TEMP/sub/.~lock.Temp1.txt#")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    EXPECT_EQ(grid.WriteTextExport(Base()), Base() + QStringLiteral("2.txt"));
    EXPECT_FALSE(QFile::exists(Base() + QStringLiteral("1.txt")));

    // Folders in the way of every name: none can be written.
    ASSERT_TRUE(QFile::remove(Base() + QStringLiteral("2.txt")));
    // Folders with the candidates' names cannot be opened as files, so every number from 1 to 999
    // is taken.
    for (int n = 1; n <= 999; ++n)
        ASSERT_TRUE(QDir().mkpath(Base() + QString::number(n) + QStringLiteral(".txt")));
    try {
        grid.WriteTextExport(Base());
        FAIL() << "no free name, yet no error";
    } catch (const EOyException &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("999.txt"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(Base() + QStringLiteral("1000.txt")));
}

// --- failed exports --------------------------------------------------------------------

// The folder's files by name, links marked with "->".
QStringList FilesIn(const QString &folder)
{
    QStringList names;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
        names << info.fileName() + (info.isSymLink() ? QStringLiteral("->") : QString());
    return names;
}

struct FailedExportCase
{
    const char *what;
    // Cases with this flag are skipped when run as root.
    bool needsPermissions;  ///< root writes where permissions forbid it
    /// Lays out the folder of the export (made, empty) before the export runs.
    std::function<void(const QString &folder)> prepare;
    // Runs the export and returns the name of the written file, which matters only when the export
    // succeeds.
    std::function<QString(TOYRXDBGrid &, const QString &base)> run;
    const char *file;   ///< the file the message names ("" for a written export)
    const char *cause;  ///< the message's second line
    // The folder's files after the export, compared with FilesIn and in its format, links
    // included.
    QStringList left;   ///< the folder's files afterwards
};

class FailedExport : public ExportFixture, public ::testing::WithParamInterface<FailedExportCase> {};

// Every failed export names the file and the cause, stops at once, and leaves no file
// of its own behind; a file that exists but cannot be opened only moves the search on.
TEST_P(FailedExport, NamesTheFileAndTheCauseAndLeavesNothing)
{
    const FailedExportCase &c = GetParam();
    // Checks the effective user, since permissions decide these cases.
    if (c.needsPermissions && ::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders and files";
    Show({{1, "A", "a", kNoStamp}});
    const QString folder = dir.filePath(QStringLiteral("TEMP/sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    c.prepare(folder);
    QString message, written;
    try {
        written = c.run(grid, Base());
    } catch (const EOyException &e) {
        message = QString::fromStdString(e.what());
    }
    // Gives the owner write access again, so the temporary folder can be cleaned up after a
    // read-only case.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An empty file name marks a case whose export must succeed, with no message and a returned
    // name.
    if (QLatin1String(c.file).isEmpty()) {
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        EXPECT_FALSE(written.isEmpty()) << c.what;
    } else {
        // The expected message is a fixed prefix and the file's native path, then a newline and
        // the cause.
        EXPECT_EQ(message, QStringLiteral("Dosya yazılamadı: ")
                               + QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(c.file))) + u'\n'
                               + QString::fromUtf8(c.cause))
            << c.what;
    }
    EXPECT_EQ(FilesIn(folder), c.left) << c.what;
}

// Without owner write access, a user other than root cannot create the export's file in the
// folder.
void ReadOnlyFolder(const QString &folder)
{
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
}

// A link named as the export's file that points to /dev/full. Writes to /dev/full fail with
// ENOSPC, which the export reports as a full disk; the link stays in the folder.
void FullDiskAt(const QString &folder, const char *name)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), QDir(folder).filePath(QLatin1String(name))));
}

QString RunTextExport(TOYRXDBGrid &g, const QString &base)
{
    return g.WriteTextExport(base);
}

// The HTML export's result is not used. The expected name is the base with ".html".
QString RunHtmlExport(TOYRXDBGrid &g, const QString &base)
{
    g.HTMLAktar(base);
    return base + QStringLiteral(".html");
}

// Case example: a read-only Temp1.txt cannot be opened for writing, so the text export moves on
// and writes Temp2.txt, and both files remain.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailedExport,
    ::testing::Values(
        FailedExportCase{"text into a read-only folder", true, ReadOnlyFolder, RunTextExport, "Temp1.txt",
                         "Bu klasöre yazma izniniz yok.", {}},
        FailedExportCase{"text onto a full disk", false, [](const QString &f) { FullDiskAt(f, "Temp1.txt"); },
                         RunTextExport, "Temp1.txt", "Diskte yer kalmadı.", {QStringLiteral("Temp1.txt->")}},
        FailedExportCase{"text past a read-only file", true,
                         [](const QString &f) {
                             QFile old(QDir(f).filePath(QStringLiteral("Temp1.txt")));
                             ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                             old.write("eski");
                             old.close();
                             // Set after writing, so the file keeps its content but can no longer
                             // be opened for writing.
                             old.setPermissions(QFile::ReadOwner);
                         },
                         RunTextExport, "", "", {QStringLiteral("Temp1.txt"), QStringLiteral("Temp2.txt")}},
        FailedExportCase{"html into a read-only folder", true, ReadOnlyFolder, RunHtmlExport, "Temp.html",
                         "Bu klasöre yazma izniniz yok.", {}},
        FailedExportCase{"html onto a full disk", false, [](const QString &f) { FullDiskAt(f, "Temp.html"); },
                         RunHtmlExport, "Temp.html", "Diskte yer kalmadı.", {QStringLiteral("Temp.html->")}}),
    [](const auto &info) {
        std::string name = info.param.what;
        std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

// An export that fails part-way over an export of the same name (a disk that fills
// while it is written) leaves the old export whole, and nothing of its own beside it.
TEST_F(ExportFixture, AFailedRewriteKeepsTheOldExport)
{
    // A small mounted disk (8192 is passed to SmallDisk); the test is skipped when it cannot be
    // mounted.
    testsupport::SmallDisk disk(8192);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    QList<Record> records;
    // 400 records with 40-character memos make each export larger than the disk, so the write
    // fails part-way.
    for (int i = 1; i <= 400; ++i)
        records.append({i, QStringLiteral("KOD%1").arg(i), QString(40, u'a'), kNoStamp});
    Show(records);
    const QString base = disk.FilePath(QStringLiteral("Temp"));
    const struct
    {
        const char *what;
        const char *file;
        std::function<void()> run;
    } cases[] = {
        {"text", "Temp1.txt", [&] { grid.WriteTextExport(base); }},
        {"html", "Temp.html", [&] { grid.HTMLAktar(base); }},
    };
    for (const auto &c : cases) {
        const QString file = disk.FilePath(QLatin1String(c.file));
        // A writable file named as the target already exists. The text export takes Temp1.txt
        // again instead of skipping it, so both exports rewrite an existing file.
        ASSERT_TRUE(testsupport::WriteFileBytes(file, "eski")) << c.what;
        QString message;
        try {
            c.run();
        } catch (const EOyException &e) {
            message = QString::fromStdString(e.what());
        }
        EXPECT_EQ(message, QStringLiteral("Dosya yazılamadı: ") + QDir::toNativeSeparators(file)
                               + QStringLiteral("\nDiskte yer kalmadı."))
            << c.what;
        EXPECT_EQ(testsupport::ReadFileBytes(file), QByteArray("eski")) << c.what;
        // Only the old file remains; no temporary or partial file of the export is left beside it.
        EXPECT_EQ(testsupport::FolderEntries(disk.Path()), QStringList{QLatin1String(c.file)}) << c.what;
        QFile::remove(file);
    }
    // A failed export asks for no opening.
    EXPECT_TRUE(opened.isEmpty());
}

// With these arguments, ExcelAktar writes the text export (Temp1.txt) and asks for it to be
// opened.
TEST_F(ExportFixture, ExcelAktarHandsTheFileToCalcWithTheTextFilter)
{
    Show({{1, "A", "a", kNoStamp}});
    grid.ExcelAktar(Base(), 0, 1, QString());
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], Base() + QStringLiteral("1.txt"));
    EXPECT_TRUE(QFile::exists(opened[0]));
    // The program depends on whether soffice is on PATH. An empty program hands the file to the
    // desktop's opener.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        EXPECT_EQ(opened[1], QString()) << "the desktop's opener without soffice";
    } else {
        EXPECT_EQ(opened[1], QStringLiteral("soffice"));
        EXPECT_TRUE(opened[2].contains(QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,34,65535,1,,")));
        // The file's path comes last, in double quotes.
        EXPECT_TRUE(opened[2].endsWith(u'"' + opened[0] + u'"'));
    }
}

// Once the dataset is closed, all five exports do nothing: no folder is created, no file is
// opened, and the two returning calls give empty strings.
TEST_F(ExportFixture, NothingWithoutAnActiveDataset)
{
    Show({{1, "A", "a", kNoStamp}});
    table->Close();
    EXPECT_EQ(grid.WriteTextExport(Base()), QString());
    EXPECT_EQ(grid.MailHTMLAktar(), QString());
    grid.ExportToXML(Base());
    grid.HTMLAktar(Base());
    grid.ExcelAktar(Base(), 0, 3, QString());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("TEMP"))).exists());
    EXPECT_TRUE(opened.isEmpty());
}

// --- markup exports read back by real parsers ------------------------------------------------

const QList<Record> kMarkupRecords = {
    {1, "a < b & c > d", "<script>alert(1)</script>", kNoStamp},
    {2, "say \"hi\" there", "x ]]> y ]]>", kSetStamp},
    {3, "", "&amp; stays text", kNoStamp},
};

// XML is UTF-8 with a byte-order mark and CR LF lines. A "]]>" cannot sit inside one CDATA
// section, so a value may span several. The text lambda joins all child nodes of a field, and the
// full value must come back.
TEST_F(ExportFixture, XmlKeepsEveryTextThroughCdataSections)
{
    Show(kMarkupRecords);
    grid.ExportToXML(Base());
    const QString fileName = Base() + QStringLiteral(".xml");
    EXPECT_EQ(opened.value(0), fileName);
    const QByteArray bytes = ReadAll(fileName);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<ROWS>\r\n"));
    ASSERT_TRUE(bytes.endsWith("</ROW>\r\n</ROWS>\r\n"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes.constData(), bytes.size()));
    int r = 0;
    for (pugi::xml_node row : doc.child("ROWS").children("ROW")) {
        // Checked before kMarkupRecords[r] is indexed, so an extra ROW stops the test.
        ASSERT_LT(r, kMarkupRecords.size());
        const auto text = [&](const char *name) {
            std::string all;
            for (pugi::xml_node part : row.child(name).children())
                all += part.value();
            return QString::fromStdString(all);
        };
        EXPECT_EQ(text("ID"), QString::number(kMarkupRecords[r].id));
        EXPECT_EQ(text("KOD"), kMarkupRecords[r].kod);
        EXPECT_EQ(text("ACIKLAMA"), kMarkupRecords[r].aciklama);
        ++r;
    }
    EXPECT_EQ(r, kMarkupRecords.size());
}

// Prints the rows of the HTML on standard input, each a list of its cells' texts, as JSON.
const char *kTableReader = R"(
import sys, json
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell, self.tags = [], None, []
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == 'tr': self.rows.append([])
        elif tag == 'td': self.cell = ''
    def handle_endtag(self, tag):
        if tag == 'td':
            self.rows[-1].append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P()
p.feed(sys.stdin.buffer.read().decode('utf-8-sig'))
p.close()
print(json.dumps({'rows': p.rows, 'tags': sorted(set(p.tags))}))
)";

// Returns an empty object when Python fails or prints nothing; callers assert against that.
QJsonObject ReadTable(const QByteArray &html)
{
    const auto out = testsupport::RunPython(QString::fromLatin1(kTableReader), html);
    return out ? QJsonDocument::fromJson(*out).object() : QJsonObject();
}

QStringList Cells(const QJsonValue &row)
{
    QStringList out;
    for (const QJsonValue &v : row.toArray())
        out << v.toString();
    return out;
}

// Column 1 is right-aligned, so its cells get class ALIGNRIGHT. Blanks are written as "&nbsp"
// without a semicolon, and the parser still reads each as U+00A0. The tag count of 8 shows that no
// cell text turned into markup. The header row reads back as four cells, with one title for the
// timestamp.
TEST_F(ExportFixture, HtmlCellsReadBackWithBlanksAsNbspAndNoQuotes)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    Show(kMarkupRecords);
    grid.Columns().Items(1)->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid.HTMLAktar(Base());
    const QString fileName = Base() + QStringLiteral(".html");
    EXPECT_EQ(opened.value(0), fileName);
    const QByteArray bytes = ReadAll(fileName);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<HTML>\r\n"));
    ASSERT_TRUE(bytes.endsWith("</TABLE>\r\n</BODY> </HTML>\r\n"));
    EXPECT_TRUE(bytes.contains("<TD class=ALIGNRIGHT>a&nbsp&lt;&nbspb&nbsp&amp;&nbspc&nbsp&gt;&nbspd</TD>"));

    const QJsonObject table = ReadTable(bytes);
    ASSERT_FALSE(table.isEmpty());
    EXPECT_EQ(table[QStringLiteral("tags")].toArray().size(), 8) << "no tag from a cell text";
    const QJsonArray rows = table[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 1 + kMarkupRecords.size());
    const QChar nbsp(0xA0);
    EXPECT_EQ(Cells(rows[0]), QStringList({"ID", "Kod", QStringLiteral("Açıklama"), QStringLiteral("İşlem") + nbsp + "Tarihi"}));
    for (int r = 0; r < kMarkupRecords.size(); ++r) {
        const Record &rec = kMarkupRecords[r];
        // The expected reading of a cell: an empty or blank text becomes a single U+00A0.
        // Otherwise quotes are dropped and blanks become U+00A0, so say "hi" there reads as say,
        // hi, there joined by U+00A0.
        const auto html = [&](QString text) {
            return text.trimmed().isEmpty() ? QString(nbsp) : text.remove(u'"').replace(u' ', nbsp);
        };
        const QStringList cells = Cells(rows[r + 1]);
        ASSERT_EQ(cells.size(), 4);
        EXPECT_EQ(cells[1], html(rec.kod)) << r;
        EXPECT_EQ(cells[2], html(rec.aciklama)) << r;
    }
}

// A file written but not opened is named to the clerk: the desktop's opener finding no
// program for its kind (empty desktop settings, a browser that fails), the office suite
// failing to start (an interpreter that does not exist), or no opener on PATH at all.
struct NotOpenedCase
{
    const char *what;
    bool html;           // the HTML export, else the text export for the office suite
    bool withSystemPath; // /usr/bin and /bin on PATH (xdg-open among them)
    bool brokenOffice;   // a "soffice" on PATH whose interpreter is missing
};

// Lets gtest print a case by its description.
std::ostream &operator<<(std::ostream &os, const NotOpenedCase &c) { return os << c.what; }

class ExportNotOpened : public ExportFixture, public ::testing::WithParamInterface<NotOpenedCase> {};

// With the recording handler cleared, the grid uses its real opener. The environment makes that
// opener fail: PATH holds only the test's bin folder (and /usr/bin and /bin when asked), BROWSER
// is /bin/false, and the XDG folders are empty. The failure may be reported after the export
// returns, so the test processes events for up to 30 seconds and expects exactly one message
// naming the file.
TEST_P(ExportNotOpened, SaysSoNamingTheWrittenFile)
{
    const NotOpenedCase &c = GetParam();
    if (c.withSystemPath && QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open is not installed (xdg-utils)";
    testsupport::AppearanceSetting setting;
    ASSERT_NO_FATAL_FAILURE(setting.Start());
    Show({{1, "A", "a", kNoStamp}});
    // Given the setting's object, the grid's messages land in setting.messages.
    grid.SetOyGenel1(setting.genel.get());
    grid.SetOnExportOpen({});
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(empty));
    if (c.brokenOffice) {
        QFile office(bin + QStringLiteral("/soffice"));
        ASSERT_TRUE(office.open(QIODevice::WriteOnly));
        // The script names an interpreter that does not exist, so starting this soffice fails.
        office.write("#!/nonexistent/interpreter\n");
        office.close();
        office.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    using testsupport::ScopedEnvironmentVariable;
    const QByteArray path = QFile::encodeName(bin) + (c.withSystemPath ? QByteArray(":/usr/bin:/bin") : QByteArray());
    const ScopedEnvironmentVariable pathVariable("PATH", path);
    const ScopedEnvironmentVariable browser("BROWSER", "/bin/false");
    const ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", "");
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> folders;
    // The four XDG variables point to an empty folder, so no desktop settings or file associations
    // are found.
    for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        folders.push_back(std::make_unique<ScopedEnvironmentVariable>(name, QFile::encodeName(empty)));

    if (c.html)
        grid.HTMLAktar(Base());
    else
        grid.ExcelAktar(Base(), 0, 1, QString());
    // The file is written before the opening is tried, and it stays when the opening fails.
    const QString written = Base() + (c.html ? QStringLiteral(".html") : QStringLiteral("1.txt"));
    ASSERT_TRUE(QFile::exists(written)) << c.what;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !setting.messages.isEmpty(); }, 30000)) << c.what;
    ASSERT_EQ(setting.messages.size(), 1) << c.what;
    EXPECT_TRUE(setting.messages[0].contains(QStringLiteral("açılamadı"))) << setting.messages[0].toStdString();
    EXPECT_TRUE(setting.messages[0].contains(QDir::toNativeSeparators(written))) << setting.messages[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNotOpened,
    ::testing::Values(NotOpenedCase{"html_with_no_program_for_its_kind", true, true, false},
                      NotOpenedCase{"text_with_an_office_suite_that_fails_to_start", false, true, true},
                      NotOpenedCase{"html_with_no_opener_on_path", true, false, false}),
    [](const auto &info) { return std::string(info.param.what); });

// A number column is right-aligned by its field: its cells carry the alignment class in
// the HTML export and the alignment style in the mail text; the text columns none. The
// busy cursor shows while the records are written and goes afterwards.
TEST_F(ExportFixture, NumbersAreRightAlignedAndTheBusyCursorShowsWhileWriting)
{
    Show(kMarkupRecords);
    QList<int> cursorShapes;
    // Runs each time an ID cell's text is fetched. It records the override cursor's shape at that
    // moment, or -1 when there is none, and keeps the text unchanged.
    table->FieldByName(QStringLiteral("ID"))->SetOnGetText([&](TField *sender, QString &text, bool) {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        cursorShapes << (cursor ? int(cursor->shape()) : -1);
        text = sender->AsString();
    });
    grid.HTMLAktar(Base());
    ASSERT_FALSE(cursorShapes.isEmpty());
    for (int shape : cursorShapes)
        EXPECT_EQ(shape, int(Qt::WaitCursor));
    // The export removes its override cursor when it is done.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
    const QStringList lines = QString::fromUtf8(ReadAll(Base() + QStringLiteral(".html"))).split(QStringLiteral("\r\n"));
    for (const Record &r : kMarkupRecords) {
        // Each data row starts with the right-aligned ID cell, followed by a plain cell for the
        // code.
        const QString row = QStringLiteral("<TR><TD class=ALIGNRIGHT>%1</TD><TD>").arg(r.id);
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.startsWith(row); }))
            << r.id;
    }
    const QString mail = grid.MailHTMLAktar();
    EXPECT_TRUE(mail.contains(QStringLiteral("<tr><td style=\"text-align:right;height:12px;") ))
        << "the mail's number cells are right-aligned";
    // One right-aligned cell per record and none in the header, so the count equals the number of
    // records.
    EXPECT_EQ(mail.count(QStringLiteral("text-align:right")), kMarkupRecords.size()) << "only the numbers";
}

// The mail HTML keeps cell texts as they are, with no U+00A0 and no quote removal, and adds one
// trailing blank to each. An empty code reads as a single blank, and the tag count of 6 shows no
// markup came from a cell.
TEST_F(ExportFixture, MailHtmlCellsReadBackUnchanged)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    Show(kMarkupRecords);
    const QString mail = grid.MailHTMLAktar();
    EXPECT_TRUE(mail.startsWith(QStringLiteral("<html>\r\n<title>Rapor</title>\r\n<body>\r\n")));
    EXPECT_TRUE(mail.endsWith(QStringLiteral("\r\n</table></body> </html>\r\n")));
    const QJsonObject table = ReadTable(mail.toUtf8());
    ASSERT_FALSE(table.isEmpty());
    EXPECT_EQ(table[QStringLiteral("tags")].toArray().size(), 6) << "no tag from a cell text";
    const QJsonArray rows = table[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 1 + kMarkupRecords.size());
    for (int r = 0; r < kMarkupRecords.size(); ++r) {
        const Record &rec = kMarkupRecords[r];
        const QStringList cells = Cells(rows[r + 1]);
        ASSERT_EQ(cells.size(), 4);
        EXPECT_EQ(cells[1], rec.kod + u' ') << r;
        EXPECT_EQ(cells[2], rec.aciklama + u' ') << r;
    }
}

// With kind argument 2, the export writes Base() + "0.XLS" and opens it with no named program.
// xlrd reads numbers as floats, "0.0" and "-4.0". Unlike the text export, the workbook keeps the
// code's leading zero as text and the memo's CR LF.
TEST_F(ExportFixture, OtherKindsWriteAWorkbookAndOpenIt)
{
    Show({{0, "0123", "iki\r\nsatır", kSetStamp}, {-4, "K", "x", kNoStamp}});
    grid.ExcelAktar(Base(), 0, 2, QString());
    const QString fileName = Base() + QStringLiteral("0.XLS");
    ASSERT_EQ(opened.value(0), fileName);
    EXPECT_EQ(opened.value(1), QString());
    ASSERT_TRUE(ReadAll(fileName).startsWith("\xD0\xCF\x11\xE0")) << "a compound file";
    // RunPython gives nothing when Python or xlrd is missing, and the test is then skipped.
    const auto out = testsupport::RunPython(QStringLiteral(
        "import sys, json, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "print(json.dumps([[str(c.value) for c in s.row(r)] for r in range(s.nrows)]))\n"),
        {}, {fileName});
    if (!out)
        GTEST_SKIP() << "python3 with xlrd is not installed";
    const QJsonArray rows = QJsonDocument::fromJson(*out).array();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(Cells(rows[0]).mid(0, 3), QStringList({"ID", "Kod", QStringLiteral("Açıklama")}));
    EXPECT_EQ(Cells(rows[1]).mid(0, 3), QStringList({"0.0", "0123", QStringLiteral("iki\r\nsatır")}));
    EXPECT_EQ(Cells(rows[2]).mid(0, 3), QStringList({"-4.0", "K", "x"}));
}

// --- the text export read by LibreOffice Calc ------------------------------------------------

/// One row of the Calc table: the cells of Record and an amount shown "#,##0.00".
struct CalcRecord
{
    Record record;
    // Exported with the "#,##0.00" display format, so under the Turkish locale 1234.5 is written
    // 1.234,50.
    double tutar;
};

/// The record's text as the export's single line keeps it: each line break one blank,
/// the lira sign as "TL".
QString OneLine(QString text)
{
    // CR LF is replaced first, so it becomes one blank rather than two: "iki\r\nsatır" becomes
    // "iki satır".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\r', u' ')
        .replace(u'\n', u' ')
        .replace(QStringLiteral("₺"), QStringLiteral("TL"));
}

/// Processes whose command line names the folder: an office left running on it.
QStringList ProcessesNaming(const QString &folder)
{
    // Entries of /proc that are not processes have no cmdline to open and are skipped. The search
    // looks for the folder's UTF-8 path in each command line.
    QStringList found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(folder.toUtf8()))
            found << pid;
    }
    return found;
}

// Prints every row of the first sheet of the .xls as [type, value] pairs, dates and times
// as their (y, m, d, h, min, s) tuple, and the formulas of the .ods's first sheet as
// [row, column, formula, text].
const char *kSheetReader = R"(
import sys, json, xlrd, zipfile
import xml.etree.ElementTree as ET
book = xlrd.open_workbook(sys.argv[1])
s = book.sheet_by_index(0)
def cell(c):
    if c.ctype == xlrd.XL_CELL_DATE:
        return ['date', list(xlrd.xldate_as_tuple(c.value, book.datemode))]
    return [{0: 'empty', 1: 'text', 2: 'number', 4: 'bool'}.get(c.ctype, str(c.ctype)), c.value]
T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
O = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'
table = ET.fromstring(zipfile.ZipFile(sys.argv[2]).read('content.xml')).find('.//' + T + 'table')
formulas = []
for r, row in enumerate(table.iter(T + 'table-row')):
    c = 0
    for x in row:
        if x.get(T + 'formula') is not None:
            formulas.append([r, c, x.get(T + 'formula'), x.get(O + 'string-value')])
        c += int(x.get(T + 'number-columns-repeated', '1'))
print(json.dumps({'xls': [[cell(c) for c in s.row(r)] for r in range(s.nrows)], 'formulas': formulas}))
)";

/// Restores the default locale when the test ends.
struct DefaultLocale
{
    // Initialized before the constructor body runs, so it saves the locale that was in force
    // before the new one is set.
    QLocale saved = QLocale();
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved); }
};

// Builds its own table, because it needs the TUTAR float between the memo and the timestamp. KOD
// has no label here, so its title is the field name. The soffice command and filter option the
// grid hands over are run for real to convert the export, and the cells soffice reads are checked
// against the records.
TEST_F(ExportFixture, CalcReadsTheTextExportBackAsTheCellsUnderTheTurkishLocale)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    if (!cfiletest::HasPythonModule(QStringLiteral("xlrd")))
        GTEST_SKIP() << "python3 with xlrd is not installed (Debian python3-xlrd)";
    // Changes number and date texts in the export, and the filter option that ExcelAktar builds.
    const DefaultLocale turkish(QLocale(QLocale::Turkish, QLocale::Turkey));

    const QList<CalcRecord> records = {
        {{1, "0123", "iki\r\nsatır", kSetStamp}, 1234.5},
        {{2, "ĞÜŞİÖÇ ğüşıöç", "a\rb\nc", kNoStamp}, -1234.5},
        {{3, "100 ₺", "son\r", kSetStamp}, 0.5},
        {{4, "007", "Işık ₺ çiçek", kNoStamp}, 1000000},
    };
    auto table = std::make_unique<TOyMemoryData>();
    table->FieldDefs().Add(QStringLiteral("ID"), platform::ftInteger);
    table->FieldDefs().Add(QStringLiteral("KOD"), platform::ftString, 40);
    table->FieldDefs().Add(QStringLiteral("ACIKLAMA"), platform::ftMemo);
    table->FieldDefs().Add(QStringLiteral("TUTAR"), platform::ftFloat);
    table->FieldDefs().Add(QStringLiteral("ISLEM_TARIHI"), platform::ftTimeStamp);
    table->CreateDataSet();
    qobject_cast<TNumericField *>(table->FieldByName(QStringLiteral("TUTAR")))->SetDisplayFormat(QStringLiteral("#,##0.00"));
    table->FieldByName(QStringLiteral("ACIKLAMA"))->SetDisplayLabel(QStringLiteral("Açıklama"));
    table->FieldByName(QStringLiteral("ISLEM_TARIHI"))->SetDisplayLabel(QStringLiteral("İşlem Tarihi"));
    for (const CalcRecord &r : records)
        table->AppendRecord({r.record.id, r.record.kod, r.record.aciklama, r.tutar, r.record.stamp});
    table->First();
    // Moved into the fixture, so the table outlives this block while the grid is bound to it. Show
    // is not used, so the recording handler is installed by hand below.
    this->table = std::move(table);
    ASSERT_TRUE(gridtest::ShowGrid(grid, source, this->table.get()));
    grid.SetOnExportOpen([this](const QString &file, const QString &program, const QString &params) {
        opened << file << program << params;
        return true;
    });

    grid.ExcelAktar(Base(), 0, 1, QString());
    ASSERT_EQ(opened.size(), 3);
    ASSERT_EQ(opened[1], QStringLiteral("soffice"));
    const QStringList lines = grid.TextExportLines();
    ASSERT_EQ(lines.size(), 1 + records.size());
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\t1.234,50\t"))) << "a Turkish number: " << lines[1].toStdString();
    // The filter option Calc is started with, taken from the command itself.
    const qsizetype from = opened[2].indexOf(QStringLiteral("\"--infilter="));
    ASSERT_GE(from, 0) << opened[2].toStdString();
    // Skips the opening quote and ends at the next quote, leaving the bare --infilter=... option.
    const QString infilter = opened[2].mid(from + 1, opened[2].indexOf(u'"', from + 1) - from - 1);
    EXPECT_EQ(infilter, QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,34,65535,1,,1055"));

    // Calc reads the text with those options, once saved as .xls for xlrd, once as .ods for
    // the results of the ="0123" formulas: LibreOffice keeps 0 as a text formula's result
    // in .xls, while .ods holds the text Calc computed.
    const QString profile = dir.filePath(QStringLiteral("profile"));
    const QString outDir = dir.filePath(QStringLiteral("calc"));
    // The converted files take the export's base name, for example Temp1.xls and Temp1.ods, inside
    // outDir.
    const QString base = outDir + u'/' + QFileInfo(opened[0]).completeBaseName();
    for (const char *type : {"xls", "ods"}) {
        QString why;
        ASSERT_TRUE(cfiletest::RunSoffice(profile, {infilter, QStringLiteral("--convert-to"), QString::fromLatin1(type),
                                                    QStringLiteral("--outdir"), outDir, opened[0]},
                                          &why))
            << why.toStdString();
    }
    EXPECT_TRUE(ProcessesNaming(profile).isEmpty()) << "no office left running on the test's profile";
    const auto out = testsupport::RunPython(QString::fromLatin1(kSheetReader), {},
                                            {base + QStringLiteral(".xls"), base + QStringLiteral(".ods")});
    ASSERT_TRUE(out) << "xlrd cannot read " << base.toStdString();
    const QJsonObject sheets = QJsonDocument::fromJson(*out).object();
    const QJsonArray rows = sheets[QStringLiteral("xls")].toArray();
    ASSERT_EQ(rows.size(), 1 + records.size());
    // "row:column" -> [formula, text] of the formulas Calc made.
    QMap<QString, QJsonArray> formulas;
    // Keyed "row:column". Each expected formula is taken out below, so any entry left at the end
    // is a cell that unexpectedly became a formula.
    for (const QJsonValue &f : sheets[QStringLiteral("formulas")].toArray())
        formulas[QStringLiteral("%1:%2").arg(f[0].toInt()).arg(f[1].toInt())] = QJsonArray({f[2], f[3]});

    const auto cell = [&](int row, int column) { return rows[row].toArray()[column].toArray(); };
    const auto textOf = [&](int row, int column) {
        const QJsonArray c = cell(row, column);
        // A cell that is not text shows as "<type>", so a mismatch says what the cell became
        // instead.
        return c[0].toString() == QStringLiteral("text") ? c[1].toString() : QStringLiteral("<%1>").arg(c[0].toString());
    };
    // Titles as written, the timestamp's as date and time.
    const QStringList titles = lines[0].split(u'\t');
    ASSERT_EQ(titles.size(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(textOf(0, c), titles[c]) << "title " << c;
    EXPECT_EQ(textOf(0, 2), QStringLiteral("Açıklama"));
    EXPECT_EQ(textOf(0, 5), QStringLiteral("İşlem Saati"));

    for (int r = 0; r < records.size(); ++r) {
        const CalcRecord &rec = records[r];
        const QJsonArray row = rows[r + 1].toArray();
        ASSERT_GE(row.size(), 4) << r;
        EXPECT_EQ(cell(r + 1, 0), QJsonArray({QStringLiteral("number"), double(rec.record.id)})) << r;
        // Codes with a leading zero, "0123" and "007", must arrive as the formula of:="..." whose
        // computed text is the code. All other codes must arrive as their one-line text.
        if (rec.record.kod.startsWith(u'0')) {
            const QJsonArray formula = formulas.take(QStringLiteral("%1:1").arg(r + 1));
            EXPECT_EQ(formula, QJsonArray({QStringLiteral("of:=\"%1\"").arg(rec.record.kod), rec.record.kod}))
                << "a leading zero kept through a formula, row " << r;
        } else {
            EXPECT_EQ(textOf(r + 1, 1), OneLine(rec.record.kod)) << "letters kept, row " << r;
        }
        EXPECT_EQ(textOf(r + 1, 2), OneLine(rec.record.aciklama)) << "a memo on one line, row " << r;
        // The amount reads back as a number, so the Turkish thousands and decimal separators were
        // parsed.
        EXPECT_EQ(cell(r + 1, 3), QJsonArray({QStringLiteral("number"), rec.tutar})) << "the Turkish number, row " << r;
        // For an empty timestamp, every cell from column 4 on is empty; the row may also end
        // early.
        if (!rec.record.stamp.isValid()) {
            for (int c = 4; c < row.size(); ++c)
                EXPECT_EQ(cell(r + 1, c)[0].toString(), QStringLiteral("empty")) << r << ":" << c;
            continue;
        }
        ASSERT_EQ(row.size(), 6) << r;
        const QDateTime at = SerialDate::ToDateTime(rec.record.stamp.toDouble());
        // The date cell carries no time and the time cell no date; seconds are zero in both.
        EXPECT_EQ(cell(r + 1, 4), QJsonArray({QStringLiteral("date"),
                                              QJsonArray({at.date().year(), at.date().month(), at.date().day(), 0, 0, 0})}))
            << r;
        EXPECT_EQ(cell(r + 1, 5), QJsonArray({QStringLiteral("date"),
                                              QJsonArray({0, 0, 0, at.time().hour(), at.time().minute(), 0})}))
            << r;
    }
    EXPECT_TRUE(formulas.isEmpty()) << "no other cell became a formula";
}

// --- progress on the status bar ------------------------------------------------------------

/// What a watcher saw of the progress bar whenever the export let events through.
struct ProgressSeen
{
    QString statement;
    double max, position;
    QRect geometry, expected;
};

// A status bar with a 200-wide first panel and a second panel whose text is the count. A timer
// with zero interval fires whenever the export lets events through. At each tick it samples the
// TOYProgress child, if any, and the rectangle the test requires for it.
struct ProgressWatch
{
    TStatusBar bar;
    QList<ProgressSeen> seen;
    QTimer timer;

    // The count text becomes the progress maximum: "3" gives 3, and the non-number "yok" gives 0.
    explicit ProgressWatch(const QString &count)
    {
        bar.Panels().Add()->SetText(QStringLiteral("Kayıt Sayısı"));
        bar.Panels()[0]->SetWidth(200);
        bar.Panels().Add()->SetText(count);
        bar.resize(700, 24);
        bar.show();
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (const auto *p = bar.findChild<TOYProgress *>())
                seen << ProgressSeen{p->Statement(), p->Max(), p->Position(), p->geometry(),
                                     QRect(230, 2, bar.width() - 232, bar.height() - 2)};
        });
        timer.start();
    }
};

struct ProgressCase
{
    const char *what;
    std::function<void(TOYRXDBGrid &, const QString &)> run;
    QString statement;
};

class ExportProgressShown : public ExportFixture, public ::testing::WithParamInterface<ProgressCase> {};

// Repeated samples of one position are merged, so positions must run 1, 2, 3 exactly once each.
// Afterwards the progress widget is gone and the first panel's text is restored.
TEST_P(ExportProgressShown, CountsEveryRecordThenLeavesTheStatusBarAsItWas)
{
    const ProgressCase &c = GetParam();
    Show({{1, "A", "a", kNoStamp}, {2, "B", "b", kSetStamp}, {3, "C", "c", kNoStamp}});
    ProgressWatch watch(QStringLiteral("3"));
    grid.SetStatusBar(&watch.bar);
    c.run(grid, Base());
    watch.timer.stop();
    ASSERT_FALSE(watch.seen.isEmpty()) << c.what;
    QList<double> positions;
    for (const ProgressSeen &s : watch.seen) {
        EXPECT_EQ(s.statement, c.statement) << c.what;
        EXPECT_EQ(s.max, 3) << "the count in the second panel";
        EXPECT_EQ(s.geometry, s.expected) << "beside the first panel, over the rest of the bar";
        if (positions.isEmpty() || positions.last() != s.position)
            positions << s.position;
    }
    EXPECT_EQ(positions, QList<double>({1, 2, 3})) << c.what;
    EXPECT_EQ(watch.bar.findChild<TOYProgress *>(), nullptr) << "the bar goes with the export";
    EXPECT_EQ(watch.bar.Panels()[0]->Text(), QStringLiteral("Kayıt Sayısı"));
}

// The text and workbook exports share a statement ending in a blank. The XML and HTML cases use
// the line-building calls, which write no file.
INSTANTIATE_TEST_SUITE_P(
    Exports, ExportProgressShown,
    ::testing::Values(
        ProgressCase{"text", [](TOYRXDBGrid &g, const QString &base) { g.WriteTextExport(base); },
                     QStringLiteral("Excel e Aktarılıyor... ")},
        ProgressCase{"workbook", [](TOYRXDBGrid &g, const QString &base) { g.WriteWorkbookExport(base); },
                     QStringLiteral("Excel e Aktarılıyor... ")},
        ProgressCase{"xml", [](TOYRXDBGrid &g, const QString &) { g.XMLExportLines(); },
                     QStringLiteral("XML e Aktarılıyor...")},
        ProgressCase{"html", [](TOYRXDBGrid &g, const QString &) { g.HTMLExportLines(); },
                     QStringLiteral("HTML e Aktarılıyor...")},
        ProgressCase{"mail", [](TOYRXDBGrid &g, const QString &) { g.MailHTMLAktar(); },
                     QStringLiteral("HTML e Aktarılıyor...")}));

// The code field throws while record 2 is read. The progress must still go, the dataset's controls
// must be enabled again and AfterScroll must be put back without being run. Then, with no status
// bar, a second export must succeed and show no progress.
TEST_F(ExportFixture, AFailingExportStillTakesItsProgressAway)
{
    Show({{1, "A", "a", kNoStamp}, {2, "B", "b", kNoStamp}, {3, "C", "c", kNoStamp}});
    ProgressWatch watch(QStringLiteral("yok"));
    grid.SetStatusBar(&watch.bar);
    int scrolled = 0;
    table->SetAfterScroll([&](TDataSet *) { ++scrolled; });
    table->FieldByName(QStringLiteral("KOD"))->SetOnGetText([](TField *f, QString &text, bool) {
        // RecNo is 2 for the second record, so one record is exported before the throw.
        if (f->DataSet()->RecNo() == 2)
            throw EOyException(QStringLiteral("okunamadı"), 0);
        text = f->AsString();
    });
    EXPECT_THROW(grid.TextExportLines(), EOyException);
    watch.timer.stop();
    ASSERT_FALSE(watch.seen.isEmpty());
    for (const ProgressSeen &s : watch.seen) {
        EXPECT_EQ(s.max, 0) << "no number in the second panel";
        EXPECT_EQ(s.position, 0);
    }
    EXPECT_EQ(watch.bar.findChild<TOYProgress *>(), nullptr);
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_TRUE(table->AfterScroll()) << "the handler is back";
    EXPECT_EQ(scrolled, 0) << "an export that failed does not run it";

    grid.SetStatusBar(nullptr);
    table->FieldByName(QStringLiteral("KOD"))->SetOnGetText(nullptr);
    watch.seen.clear();
    watch.timer.start();
    // The header and three records.
    EXPECT_EQ(grid.TextExportLines().size(), 4);
    watch.timer.stop();
    EXPECT_TRUE(watch.seen.isEmpty()) << "no status bar, no progress";
}

} // namespace
