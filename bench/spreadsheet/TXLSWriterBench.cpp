// Writing 100,000 and 1,000,000 cells (numbers, texts, dates, a repeated text in 16
// columns) as an Excel 97-2003 file through TXLSFile, against python3-xlwt writing them
// in the same format and libxlsxwriter writing them as .xlsx (zipped XML: another
// format, which its row says), each writer as a whole process (this program run again
// in its writing mode for ours and for libxlsxwriter).
//   TXLSWriterBench
//   TXLSWriterBench --write ours|xlsxwriter CELLS FILE   (the writing child)

#include "TWorkbook.h"
#include "TXLSFile.h"

#include "BenchSupport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <string>

#if HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

// cells / columnCount rows are written: 6,250 for 100,000 cells and 62,500 for 1,000,000, which
// still fit the quint16 row cast.
constexpr int columnCount = 16;
constexpr int smallCells = 100000;
constexpr int largeCells = 1000000;

// One temporary directory, made on first use and removed at exit, holds every writer's output; the
// file names repeat for both cell counts.
QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// Each text cell gets its own text with non-ASCII letters; the xlwt script builds the same
// pattern.
QString CellText(int row, int column)
{
    return QStringLiteral("satır %1 %2 çğış").arg(row).arg(column);
}

// The work of the "--write ours" child: column c % 4 picks the cell kind, for example c = 6 gives
// a date; the parent judges success only by the file's size.
int WriteOurs(int cells, const QString &path)
{
    TXLSFile file;
    TCells &sheet = file.Workbook().Sheets().Items(0).Cells();
    // The date format is added or found once, and every date cell reuses its index.
    const qsizetype dateFormat = file.Workbook().FormatStrings().AddOrFindFormat(QStringLiteral("yyyy-mm-dd"));
    const QDate start(2000, 1, 1);
    const QString repeated = QStringLiteral("aynı metin");
    for (int r = 0; r < cells / columnCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            TCell &cell = sheet.Items(quint16(r), quint16(c));
            switch (c % 4) {
            case 0: cell.SetValue(r * 1.25 + c); break;
            case 1: cell.SetValue(CellText(r, c)); break;
            case 2:
                // (r + c) % 5000 keeps every date within 5000 days after 2000-01-01.
                cell.SetValue(start.addDays((r + c) % 5000));
                cell.SetFormatStringIndex(dateFormat);
                break;
            default: cell.SetValue(repeated); break;
            }
        }
    }
    file.SaveAs(path);
    return 0;
}

#if HAVE_XLSXWRITER
int WriteXlsxwriter(int cells, const QString &path)
{
    lxw_workbook *workbook = workbook_new(path.toLocal8Bit().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    const QDate start(2000, 1, 1);
    for (int r = 0; r < cells / columnCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            switch (c % 4) {
            case 0: worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), r * 1.25 + c, nullptr); break;
            case 1:
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), CellText(r, c).toUtf8().constData(), nullptr);
                break;
            case 2: {
                const QDate d = start.addDays((r + c) % 5000);
                // Year, month and day, then hour, minute and second at zero.
                lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &dt, dateFormat);
                break;
            }
            // Every default column gets one fixed string, given as UTF-8 bytes because
            // libxlsxwriter takes char strings.
            default: worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), "ayn\xC4\xB1 metin", nullptr); break;
            }
        }
    }
    // The exit code is the result of workbook_close, which writes the file.
    return workbook_close(workbook) == LXW_NO_ERROR ? 0 : 1;
}
#endif

const char *const kXlsxAnchor = "libxlsxwriter, .xlsx (another format, not .xls)";
const char *const kXlwtAnchor = "python3-xlwt, .xls (the same format)";

// sys.argv[1] is the output file, [2] the cell count, [3] the column count, in the order main
// passes them.
const char *const kXlwtScript = R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Sheet1")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
start = datetime.date(2000, 1, 1)
cols = int(sys.argv[3])
for r in range(int(sys.argv[2]) // cols):
    for c in range(cols):
        k = c % 4
        if k == 0: ws.write(r, c, r * 1.25 + c)
        elif k == 1: ws.write(r, c, "sat\u0131r %d %d \u00e7\u011f\u0131\u015f" % (r, c))
        elif k == 2: ws.write(r, c, start + datetime.timedelta(days=(r + c) % 5000), date_style)
        else: ws.write(r, c, "ayn\u0131 metin")
wb.save(sys.argv[1])
)PY";

// A writer run as a whole process that must leave a file of some size behind.
benchsupport::Side Writer(const QString &program, const QStringList &args, const QString &file)
{
    // The copies captured keep program, args and file alive after Writer returns; the old file is
    // removed first so that a file left by an earlier run cannot pass the size check.
    return [program, args, file](benchsupport::Run &run) {
        QFile::remove(file);
        benchsupport::RunProcess(run, program, args);
        if (QFileInfo(file).size() < 10000)
            run.Fail("no workbook written");
    };
}

} // namespace

int main(int argc, char **argv)
{
    // The writing child takes the writer, the cell count and the path; an unknown writer gives
    // exit code 2.
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0) {
        const int cells = std::atoi(argv[3]);
        const QString path = QString::fromLocal8Bit(argv[4]);
        if (std::strcmp(argv[2], "ours") == 0)
            return WriteOurs(cells, path);
#if HAVE_XLSXWRITER
        if (std::strcmp(argv[2], "xlsxwriter") == 0)
            return WriteXlsxwriter(cells, path);
#endif
        return 2;
    }
    // argv[0] is made absolute against the current directory so that the child can be started
    // again from it.
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    const QString python = QStringLiteral("/usr/bin/python3");
    for (const int cells : {smallCells, largeCells}) {
        const QString count = QString::number(cells);
        const std::string work = "write " + QLocale(QLocale::English).toString(cells).toStdString() + " cells";
        const char *const ours = "TXLSFile, .xls";
        const QString oursFile = Dir().filePath(QStringLiteral("ours.xls"));
        // The same side for our writer is used in both comparisons, so it runs against each
        // anchor.
        const benchsupport::Side oursSide =
            Writer(self, {QStringLiteral("--write"), QStringLiteral("ours"), count, oursFile}, oursFile);
#if HAVE_XLSXWRITER
        const QString xlsxFile = Dir().filePath(QStringLiteral("xlsxwriter.xlsx"));
        benchsupport::Compare(work, ours, oursSide, kXlsxAnchor,
                              Writer(self, {QStringLiteral("--write"), QStringLiteral("xlsxwriter"), count, xlsxFile},
                                     xlsxFile));
#else
        benchsupport::Skip(work, ours, kXlsxAnchor,
                           "libxlsxwriter (Debian libxlsxwriter-dev) was not found when building");
#endif
        // A missing python skips only the xlwt row; the libxlsxwriter row has already run.
        if (!QFileInfo::exists(python)) {
            benchsupport::Skip(work, ours, kXlwtAnchor, "/usr/bin/python3 is not installed");
            continue;
        }
        const QString xlwtFile = Dir().filePath(QStringLiteral("xlwt.xls"));
        benchsupport::Compare(work, ours, oursSide, kXlwtAnchor,
                              Writer(python,
                                     {QStringLiteral("-c"), QString::fromUtf8(kXlwtScript), xlwtFile, count,
                                      QString::number(columnCount)},
                                     xlwtFile));
    }
    // The process result is whatever benchsupport gathered from every Compare and Skip above.
    return benchsupport::ExitCode();
}
