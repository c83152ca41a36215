// xls2txt FILE.xls [SHEET] [--password PW] [--resave OUT.xls] [--verbose]
//
// Opens FILE.xls and writes sheet SHEET (its 0-based index, 0 by default) to standard output
// as comma-separated text, or with --resave saves the opened workbook to OUT.xls and
// names on standard error each formula or record it could not carry over.
// --verbose also tells what the library says of its surroundings (no screen, ...).

#include "TCFile.h"
#include "TCFileFormat.h"
#include "TWorkbook.h"
#include "TXLSFile.h"
#include "TXLSWriter.h"
#include "TXLSWriterTXT.h"
#include "XLSCompactCells.h"
#include "XLSError.h"
#include "XLSMetrics.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

int Usage()
{
    std::fputs("usage: xls2txt FILE.xls [SHEET] [--password PW] [--resave OUT.xls] [--verbose]\n"
               "  SHEET  the sheet to print, by its 0-based index in the workbook (0, the first, by default)\n",
               stderr);
    return 2;
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "xls2txt: %s\n", message.toLocal8Bit().constData());
    return 1;
}

void Report(const QString &fileName, const QStringList &lines)
{
    for (const QString &line : lines)
        std::fprintf(stderr, "xls2txt: %s: %s\n", fileName.toLocal8Bit().constData(), line.toLocal8Bit().constData());
}

// Why fileName could not be opened as a compound file, said so that a person can act on
// it: the library's own text ("Can not open a file (probably it is already opened or
// does not exist)") guesses.
QString OpenFailure(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return QStringLiteral("%1: no such file").arg(fileName);
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not an Excel 97-2003 workbook").arg(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(fileName, file.errorString());
    const QByteArray start = file.peek(8);
    QString why;
    try {
        cfb::Document::Open(cfb::MakeDeviceSource(&file));
        return QStringLiteral("%1 is locked by another program").arg(fileName);
    } catch (const cfb::Malformed &e) {
        why = QString::fromUtf8(e.what());
    }
    const QString noWorkbook = QStringLiteral("%1 is no Excel 97-2003 workbook: ").arg(fileName);
    if (start.isEmpty())
        return noWorkbook + QStringLiteral("the file is empty");
    if (start.startsWith("PK\x03\x04"))
        return noWorkbook + QStringLiteral("it is a zip archive (a newer .xlsx workbook is one), and this tool "
                                           "reads only the compound files of the .xls format");
    if (!start.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return noWorkbook + QStringLiteral("it does not begin with the compound-file signature "
                                           "(D0 CF 11 E0 A1 B1 1A E1) every .xls file begins with");
    return noWorkbook + QStringLiteral("its compound-file structure is damaged (%1)").arg(why);
}

bool verboseMessages = false;

// Without --verbose the library's notes on its surroundings (it has no screen to
// measure text on here) stay unsaid: nothing a user of this tool can act on.
void FilterMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (!verboseMessages && type != QtCriticalMsg && type != QtFatalMsg
        && message.startsWith(QLatin1String("spreadsheet: ")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

// This tool never has a screen: its measurer estimates, as Qt's would without a
// QGuiApplication, and Qt's GUI module is not linked in (see XLSMetrics.h).
std::unique_ptr<TTextMeasurer> MakeProcessTextMeasurer()
{
    return std::make_unique<TEstimatedTextMeasurer>();
}

int main(int argc, char *argv[])
{
    qInstallMessageHandler(FilterMessages);
    // No application object: the tool has no events to run, and without one Qt starts
    // up quicker and smaller. The user's locale is taken as an application would take it.
    std::setlocale(LC_ALL, "");
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QString fileName, password, resave;
    int sheetIndex = 0;
    bool sheetGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == u"--verbose") {
            verboseMessages = true;
        } else if (arg == u"--password" || arg == u"--resave") {
            if (i + 1 >= args.size())
                return Usage();
            (arg == u"--password" ? password : resave) = args[++i];
        } else if (fileName.isEmpty()) {
            fileName = arg;
        } else if (!sheetGiven) {
            bool ok = false;
            sheetIndex = arg.toInt(&ok);
            if (!ok || sheetIndex < 0)
                return Usage();
            sheetGiven = true;
        } else {
            return Usage();
        }
    }
    if (fileName.isEmpty())
        return Usage();

    try {
        TXLSFile file;
        if (!resave.isEmpty()) {
            TXLSReader reader(file.Workbook());
            reader.ReadFromFile(fileName, password, file.ReaderOptions());
            Report(fileName, reader.Log());
            TXLSWriter writer(file.Workbook(), true);
            writer.SaveAs(resave);
            Report(resave, writer.Log());
            return 0;
        }
        // The sheet's values are only printed: they need not become stored cells
        // while the file lists them in order.
        TCompactSheetCells values;
        {
            TXLSReader reader(file.Workbook());
            reader.SetCompactSheet(sheetIndex, &values);
            reader.ReadFromFile(fileName, password, file.ReaderOptions());
        }
        TSheets &sheets = file.Workbook().Sheets();
        if (sheetIndex >= sheets.Count())
            return Fail(QStringLiteral("%1 has no sheet %2 (it has %3)").arg(fileName).arg(sheetIndex).arg(sheets.Count()));
        TSheet &sheet = sheets.Items(sheetIndex);
        TRangeRect used;
        if (values.Count() > 0) {
            used.RowTo = values.LastRow();
            used.ColumnTo = values.LastColumn();
        } else if (!sheet.GetUsedRect(used)) {
            return 0;
        }
        used.RowFrom = 0;
        used.ColumnFrom = 0;
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return Fail(QStringLiteral("cannot write to standard output"));
        // Comparison scripts read the output as UTF-8, whatever the locale says.
        TXLSWriterTXT writer(&sheet);
        writer.SetCharset("UTF-8");
        if (values.Count() > 0)
            writer.SaveToStream(out, txtCSV, used, values);
        else
            writer.SaveToStream(out, txtCSV, used);
        if (!out.flush() || std::fflush(stdout) != 0)
            return Fail(QStringLiteral("cannot write to standard output"));
        // All the output is out: freeing a million cells one by one would only make
        // the user wait, so the process ends here.
        std::_Exit(0);
    } catch (const ECFileError &e) {
        if (e.ErrorCode() == ECFILE_OPEN_DOCFILE)
            return Fail(OpenFailure(fileName));
        return Fail(fileName + QStringLiteral(": ") + e.Message());
    } catch (const std::exception &e) {
        return Fail(fileName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}
