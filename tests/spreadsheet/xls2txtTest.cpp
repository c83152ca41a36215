// The comparison tool run as a child process: its CSV against xlrd's reading of the
// same file, its errors, its password and its re-save.

#include "CFileTestSupport.h"
#include "TXLSFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A password with non-ASCII letters and a space, so that the encrypted save and the tool's
// --password argument both have to carry such text; the error test and the re-save test use it
// too.
const QString kPassword = QStringLiteral("gizli şifre");

QString Xls2txt()
{
    return QString::fromUtf8(XLS2TXT_PATH);
}

/// The environment of the child with the given locale, so that its output cannot
/// follow the locale.
QProcessEnvironment WithLocale(const QString &locale)
{
    // The systemEnvironment is copied and then changed, so that anything else the tool needs from
    // the parent's environment is kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LANG"));
    env.remove(QStringLiteral("LANGUAGE"));
    // LC_ALL overrides every LC_* category and LANG, and LANGUAGE (read by gettext for messages)
    // is removed, so the locale given here is the only one the child sees.
    env.insert(QStringLiteral("LC_ALL"), locale);
    return env;
}

cfiletest::ProcessResult RunTool(const QStringList &args, const QString &locale = QStringLiteral("C"))
{
    // Each run of the tool gets 60 s; the tests check finished before they look at its exit code
    // or output.
    return cfiletest::RunProgram(Xls2txt(), args, {}, 60000, WithLocale(locale));
}

/// Every sheet of a file as xlrd reads it, written as the tool writes CSV: every field
/// in double quotes, rows ended by CR LF, whole numbers without a fraction.
QStringList XlrdCsv(const QString &path, QString *why)
{
    // Numbers are printed with "%d", so the expected CSV is right only for whole numbers, which
    // are the only numbers the fixture writes. Empty cells come out as "" and every row has ncols
    // fields. For example, the empty row 3 of "Veri" becomes "","","" followed by CR LF, and say
    // "merhaba", dünya becomes "say ""merhaba"", dünya".
    const char *script = R"PY(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1])
out = []
for sh in book.sheets():
    lines = []
    for r in range(sh.nrows):
        fields = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                v = "%d" % v
            fields.append('"' + str(v).replace('"', '""') + '"')
        lines.append(",".join(fields) + "\r\n")
    out.append("".join(lines))
json.dump(out, sys.stdout)
)PY";
    const cfiletest::ProcessResult r = cfiletest::RunPython(QString::fromLatin1(script), {path});
    // When xlrd fails, an empty list is returned with the Python error in why. The caller then
    // fails its size or equality check and shows that reason.
    if (!r.finished || r.exitCode != 0) {
        *why = QString::fromUtf8(r.err);
        return {};
    }
    QStringList sheets;
    // The script prints one JSON array of strings, one per sheet in the book's order. Output that
    // does not parse gives an empty array and so an empty list.
    for (const QJsonValue &sheet : QJsonDocument::fromJson(r.out).array())
        sheets.append(sheet.toString());
    return sheets;
}

class Xls2txtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFILE_REQUIRE_PYTHON_MODULE("xlwt");
        CFILE_REQUIRE_PYTHON_MODULE("xlrd");
        // The fixture is built fresh in a new temporary folder for each test, so the files one
        // test writes never reach another.
        ASSERT_TRUE(dir.isValid());
        // Two sheets of Turkish and CJK texts, quotes, commas, whole numbers and a gap.
        const char *script = R"PY(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("Veri")
rows = [["\u0130stanbul \u00e7\u0131\u011f\u015f\u00f6\u00fc", 42, "\u6f22\u5b57\u304b\u306a"],
        ["say \"merhaba\", d\u00fcnya", -7, ""],
        ["\u4e2d\u6587\u5b57\u7b26", 1000000, "I\u0131 \u0130i"]]
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v != "":
            ws.write(r, c, v)
ws.write(4, 1, "sonra")
second = wb.add_sheet("\u0130kinci")
second.write(0, 0, "\u65e5\u672c\u8a9e")
second.write(1, 1, 3)
wb.save(sys.argv[1])
)PY";
        // The empty string at row 1, column 2 is skipped by the script to leave a blank cell.
        // "sonra" at row 4 leaves row 3 as a gap.
        source = dir.filePath(QStringLiteral("xlwt.xls"));
        const cfiletest::ProcessResult made = cfiletest::RunPython(QString::fromLatin1(script), {source});
        ASSERT_TRUE(made.finished && made.exitCode == 0) << made.err.toStdString();
        QString why;
        // The expected text comes from xlrd's reading of the same file, not from fixed strings.
        // Its two entries are indexed by the sheet argument, 0 or 1.
        expected = XlrdCsv(source, &why);
        ASSERT_EQ(expected.size(), 2) << why.toStdString();
    }

    /// The xlwt file saved again by our facade with a password.
    QString Encrypted()
    {
        // The same path is used on every call, so a second call in one test writes over the first
        // file.
        const QString path = dir.filePath(QStringLiteral("encrypted.xls"));
        TXLSFile file;
        file.OpenFile(source);
        file.SaveAsProtected(path, kPassword);
        return path;
    }

    QTemporaryDir dir;
    QString source;
    QStringList expected;
};

TEST_F(Xls2txtTest, CsvIsUtf8AndMatchesXlrdInAnyLocale)
{
    struct Case
    {
        QString locale;
        QStringList sheetArgs;
        int sheet;
    };
    // With no sheet argument the tool must print sheet 0, and with "1" the second sheet. Each
    // choice runs in both the C and C.UTF-8 locales, so the UTF-8 output cannot come from the
    // locale.
    const Case cases[] = {
        {QStringLiteral("C"), {}, 0},
        {QStringLiteral("C"), {QStringLiteral("1")}, 1},
        {QStringLiteral("C.UTF-8"), {}, 0},
        {QStringLiteral("C.UTF-8"), {QStringLiteral("1")}, 1},
    };
    for (const Case &c : cases) {
        // Failures are labelled with the locale and the arguments, for example "C 1".
        SCOPED_TRACE((c.locale + u' ' + c.sheetArgs.join(u' ')).toStdString());
        const cfiletest::ProcessResult r = RunTool(QStringList{source} + c.sheetArgs, c.locale);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(r.out), expected[c.sheet]);
    }
}

TEST_F(Xls2txtTest, BadInputGivesAMessageAndAFailingExit)
{
    const QString garbage = dir.filePath(QStringLiteral("garbage.xls"));
    ASSERT_TRUE(cfiletest::WriteFileBytes(garbage, "this is not a workbook at all"));
    const QString empty = dir.filePath(QStringLiteral("empty.xls"));
    ASSERT_TRUE(cfiletest::WriteFileBytes(empty, QByteArray()));
    const QString zip = dir.filePath(QStringLiteral("book.xlsx"));
    // This is the zip local-file header signature followed by 600 filler bytes. The length 8 is
    // needed because the literal holds zero bytes, which would end a plain C string.
    ASSERT_TRUE(cfiletest::WriteFileBytes(zip, QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + QByteArray(600, 'z')));
    const QString cut = dir.filePath(QStringLiteral("cut.xls"));
    // The first 300 bytes are less than the 512-byte compound-file header. They still begin with
    // its signature, so only the structure check can reject the file.
    ASSERT_TRUE(cfiletest::WriteFileBytes(cut, cfiletest::ReadFileBytes(source).left(300)));
    const QString encrypted = Encrypted();
    const QString noWorkbook = QStringLiteral(" is no Excel 97-2003 workbook: ");
    struct Case
    {
        const char *name;
        QStringList args;
        QString mentioned; // in the message
    };
    // For the encrypted cases only the path is required in the message.
    const Case cases[] = {
        {"not a compound file", {garbage},
         garbage + noWorkbook + QStringLiteral("it does not begin with the compound-file signature")},
        {"an empty file", {empty}, empty + noWorkbook + QStringLiteral("the file is empty")},
        {"a zip archive", {zip}, zip + noWorkbook + QStringLiteral("it is a zip archive")},
        {"a workbook cut short", {cut}, cut + noWorkbook + QStringLiteral("its compound-file structure is damaged")},
        {"a folder", {dir.path()}, dir.path() + QStringLiteral(" is a folder, not an Excel 97-2003 workbook")},
        {"missing file", {dir.filePath(QStringLiteral("none.xls"))},
         dir.filePath(QStringLiteral("none.xls")) + QStringLiteral(": no such file")},
        {"no such sheet", {source, QStringLiteral("5")}, QStringLiteral("no sheet 5")},
        {"encrypted, no password", {encrypted}, encrypted},
        {"encrypted, wrong password", {encrypted, QStringLiteral("--password"), QStringLiteral("yanlış")}, encrypted},
        {"sheet not a number", {source, QStringLiteral("first")}, QStringLiteral("usage: xls2txt")},
        {"sheet by its name: the usage says what SHEET is", {source, QStringLiteral("Sheet1")},
         QStringLiteral("SHEET  the sheet to print, by its 0-based index")},
        {"negative sheet", {source, QStringLiteral("-1")}, QStringLiteral("usage: xls2txt")},
        {"no file", {}, QStringLiteral("usage: xls2txt")},
    };
    // Every bad case must end with a non-zero exit, print nothing on standard output, and name its
    // cause on standard error without the word "probably".
    for (const Case &c : cases) {
        const cfiletest::ProcessResult r = RunTool(c.args, QStringLiteral("C.UTF-8"));
        ASSERT_TRUE(r.finished) << c.name;
        EXPECT_NE(r.exitCode, 0) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name << ": " << r.out.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.mentioned)) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(QString::fromUtf8(r.err).contains(QLatin1String("probably"))) << c.name << ": a guess";
    }
}

TEST_F(Xls2txtTest, OutputThatCannotBeWrittenFailsTheRun)
{
    // A full disk: the few lines of this sheet fail only when they are flushed at
    // the end, and that must not read as success.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "/dev/full is not available";
    QProcess p;
    p.setProcessEnvironment(WithLocale(QStringLiteral("C.UTF-8")));
    // Writes to /dev/full fail with "no space left". The tool must report "cannot write" and exit
    // non-zero, and it must not crash.
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(Xls2txt(), {source});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("cannot write")));

    // Written to a file, the same run succeeds with every line.
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    // The same input written to a regular file gives the full sheet 0. This shows the first run
    // failed only because of where its output went.
    QProcess q;
    q.setProcessEnvironment(WithLocale(QStringLiteral("C.UTF-8")));
    q.setStandardOutputFile(csv);
    q.start(Xls2txt(), {source});
    ASSERT_TRUE(q.waitForFinished(60000));
    EXPECT_EQ(q.exitCode(), 0);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), expected[0]);
}

TEST_F(Xls2txtTest, PasswordOpensAnEncryptedSave)
{
    const QString encrypted = Encrypted();
    // The run uses the default C locale, so the password argument reaches the tool with no UTF-8
    // locale to help it.
    const cfiletest::ProcessResult r = RunTool({encrypted, QStringLiteral("--password"), kPassword});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), expected[0]);
}

TEST_F(Xls2txtTest, ResaveWritesAFileXlrdReadsAlike)
{
    const QString encrypted = Encrypted();
    struct Case
    {
        const char *name;
        QString input;
        QStringList extra;
    };
    const Case cases[] = {
        {"plain file", source, {}},
        {"encrypted file", encrypted, {QStringLiteral("--password"), kPassword}},
    };
    for (const Case &c : cases) {
        // Both cases write the same output path. It is removed first so that a file left by the
        // previous case cannot pass this one.
        const QString out = dir.filePath(QStringLiteral("resaved.xls"));
        QFile::remove(out);
        const cfiletest::ProcessResult r = RunTool(QStringList{c.input} + c.extra + QStringList{QStringLiteral("--resave"), out});
        ASSERT_TRUE(r.finished) << c.name;
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
        QString why;
        // The re-saved file, whether from the plain input or the decrypted one, must read in xlrd
        // as the same two sheets as the xlwt original.
        EXPECT_EQ(XlrdCsv(out, &why), expected) << c.name << ": " << why.toStdString();
    }
}

} // namespace
