// Reading a workbook of 100,000 and of 1,000,000 cells (numbers, texts, dates in 16
// columns) written by xlwt, and writing its cells as CSV, each reader as a whole
// process: tools/xls2txt (ours, as a user runs it) beside catdoc's xls2csv, libfreexl
// (this program run again in its CSV mode) and xlrd (a Python process: interpreter
// start included).
//   XLSReaderBench
//   XLSReaderBench --freexl-csv FILE.xls   (the libfreexl child)

#include "BenchSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef HAVE_FREEXL
#include <freexl.h>
#endif

namespace {

// Every row holds 16 cells, so the row count is cells / columnCount: 100,000 cells make 6,250 rows
// and 1,000,000 make 62,500. Both the xlwt script and Reader divide by this.
constexpr int columnCount = 16;
constexpr int smallCells = 100000;
constexpr int largeCells = 1000000;

// The same interpreter writes the fixture with xlwt and runs the xlrd reader; main offers the xlrd
// side only when this path exists.
const QString python = QStringLiteral("/usr/bin/python3");

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QString error;
};

Fixture &TheFixture(int cells)
{
    // Each Fixture stays on the heap at a fixed address for the whole process, so the Reader
    // lambdas that capture it by reference stay valid and its temporary folder outlives every run.
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture> &f = fixtures[cells];
    // A later call returns the cached fixture even if it failed, so a failed write is not retried.
    if (f)
        return *f;
    f = std::make_unique<Fixture>();
    f->path = f->dir.filePath(QStringLiteral("bench.xls"));
    // Gets argv[1] as the path, argv[2] as cells and argv[3] as columns, and writes cells // cols
    // rows. Columns cycle through number, non-ASCII text and a date-formatted day; for example,
    // row 2 column 0 holds 2.5 and row 0 column 2 holds 2000-01-03.
    const char *script = R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("Data")
date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
start = datetime.date(2000, 1, 1)
cols = int(sys.argv[3])
for r in range(int(sys.argv[2]) // cols):
    for c in range(cols):
        k = c % 3
        if k == 0: ws.write(r, c, r * 1.25 + c)
        elif k == 1: ws.write(r, c, "text %d %d \u00e7\u011f\u0131" % (r, c))
        else: ws.write(r, c, start + datetime.timedelta(days=(r + c) % 9000), date)
wb.save(sys.argv[1])
)PY";
    benchsupport::Run run;
    // With "-c", sys.argv[0] is "-c", so the path, cell count and column count arrive as
    // sys.argv[1] to [3].
    benchsupport::RunProcess(run, python, {QStringLiteral("-c"), QString::fromUtf8(script), f->path,
                                           QString::number(cells), QString::number(columnCount)});
    // main skips every comparison for this size with this text, rather than timing readers on a
    // workbook that may not exist.
    if (!run.failure.empty())
        f->error = QStringLiteral("xlwt could not write the workbook (is python3-xlwt installed?)");
    return *f;
}

// Writes one CSV line per row of the first sheet to standard output, which is the line count that
// Reader checks.
const char *const kXlrdScript = R"PY(
import sys, csv, xlrd
book = xlrd.open_workbook(sys.argv[1])
out = csv.writer(sys.stdout)
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    out.writerow(sheet.row_values(r))
)PY";

#ifdef HAVE_FREEXL
/// The libfreexl child: every cell of the first sheet as CSV on standard output.
int FreeXLToCsv(const char *path)
{
    const void *handle = nullptr;
    // If the workbook cannot be opened, the child exits with 1 and writes nothing.
    if (freexl_open(path, &handle) != FREEXL_OK)
        return 1;
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_select_active_worksheet(handle, 0);
    freexl_worksheet_dimensions(handle, &rows, &columns);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            // The comma is written before the cell is read, so a cell that fails to read or has an
            // unlisted type still leaves an empty field in its place.
            if (c > 0)
                std::fputc(',', stdout);
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                continue;
            switch (value.type) {
            case FREEXL_CELL_INT: std::printf("%d", value.value.int_value); break;
            // Prints at most 15 significant digits: 2.5 prints as "2.5" and 3.0 as "3".
            case FREEXL_CELL_DOUBLE: std::printf("%.15g", value.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            // Texts, dates and times are printed as the text freexl gives them, inside double
            // quotes.
            case FREEXL_CELL_TIME: std::printf("\"%s\"", value.value.text_value); break;
            default: break;
            }
        }
        // Writes exactly one newline per sheet row.
        std::fputc('\n', stdout);
    }
    freexl_close(handle);
    return 0;
}
#endif

// A reader run as a whole process on the workbook; its output goes to a file whose
// lines must cover the sheet's rows.
benchsupport::Side Reader(const QString &program, const QStringList &args, const Fixture &f, int cells,
                          const QString &output)
{
    return [program, args, &f, cells, output](benchsupport::Run &run) {
        // Passes the reader's own arguments first and the workbook path last.
        benchsupport::RunProcess(run, program, args + QStringList{f.path}, {}, output);
        QFile file(output);
        file.open(QIODevice::ReadOnly);
        // This check is only a lower bound on newlines, for example 6,250 for 100,000 cells. Cell
        // contents are not compared, and extra lines pass.
        if (file.readAll().count('\n') < cells / columnCount)
            run.Fail("rows missing from the output");
    };
}

} // namespace

int main(int argc, char **argv)
{
#ifdef HAVE_FREEXL
    // The child mode is chosen before any fixture or temporary folder is made, so the child does
    // no benchmark setup.
    if (argc == 3 && std::strcmp(argv[1], "--freexl-csv") == 0)
        return FreeXLToCsv(argv[2]);
#endif
    (void)argc;
    // Holds an absolute path, because argv[0] may be relative; this program is run again as the
    // libfreexl side.
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out.csv"));
    for (const int cells : {smallCells, largeCells}) {
        // For 1,000,000 cells this reads "read 1,000,000 cells of an .xls to CSV".
        const std::string work = "read " + QLocale(QLocale::English).toString(cells).toStdString() + " cells of an .xls to CSV";
        const char *const ours = "tools/xls2txt";
        const Fixture &f = TheFixture(cells);
        struct Anchor
        {
            const char *name;
            QString program;
            QStringList args;
            QString missing;
        };
        // An empty program marks an anchor that cannot run, and missing holds why. findExecutable
        // answers empty when xls2csv is not on the PATH.
        std::vector<Anchor> anchors{{"catdoc xls2csv", QStandardPaths::findExecutable(QStringLiteral("xls2csv")), {},
                                     QStringLiteral("xls2csv (Debian catdoc) is not installed")},
                                    {"python3-xlrd", QFileInfo::exists(python) ? python : QString(),
                                     {QStringLiteral("-c"), QString::fromLatin1(kXlrdScript)},
                                     QStringLiteral("/usr/bin/python3 is not installed")}};
#ifdef HAVE_FREEXL
        // The program is this executable, so it is never empty and no missing text is needed.
        anchors.push_back({"libfreexl", self, {QStringLiteral("--freexl-csv")}, {}});
#else
        anchors.push_back({"libfreexl", {}, {}, QStringLiteral("libfreexl (Debian libfreexl-dev) was not found when building")});
#endif
#ifdef XLS2TXT_PATH
        const QString xls2txt = QStringLiteral(XLS2TXT_PATH);
#else
        const QString xls2txt;
#endif
        for (const Anchor &anchor : anchors) {
            // The reasons are checked in this order, and a later one replaces an earlier one: the
            // missing anchor, then the absent xls2txt, then the fixture error.
            QString why = anchor.program.isEmpty() ? anchor.missing : QString();
            if (xls2txt.isEmpty())
                why = QStringLiteral("tools/xls2txt is not part of this build");
            if (!f.error.isEmpty())
                why = f.error;
            if (!why.isEmpty()) {
                benchsupport::Skip(work, ours, anchor.name, why.toStdString());
                continue;
            }
            // tools/xls2txt gets no arguments but the workbook, and both sides are checked by the
            // same row count.
            benchsupport::Compare(work, ours, Reader(xls2txt, {}, f, cells, output), anchor.name,
                                  Reader(anchor.program, anchor.args, f, cells, output));
        }
    }
    return benchsupport::ExitCode();
}
