// xls2txt FILE.xls [SHEET] [--password PW] [--resave OUT.xls]
//
// Opens FILE.xls and writes sheet SHEET (an index, 0 by default) to standard output
// as comma-separated text, or with --resave saves the opened workbook to OUT.xls.

#include "TCFile.h"
#include "TWorkbook.h"
#include "TXLSFile.h"
#include "TXLSWriterTXT.h"
#include "XLSError.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

int Usage()
{
    std::fputs("usage: xls2txt FILE.xls [SHEET] [--password PW] [--resave OUT.xls]\n", stderr);
    return 2;
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "xls2txt: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString fileName, password, resave;
    int sheetIndex = 0;
    bool sheetGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == u"--password" || arg == u"--resave") {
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
        file.OpenProtectedFile(fileName, password);
        if (!resave.isEmpty()) {
            file.SaveAs(resave);
            return 0;
        }
        TSheets &sheets = file.Workbook().Sheets();
        if (sheetIndex >= sheets.Count())
            return Fail(QStringLiteral("%1 has no sheet %2 (it has %3)").arg(fileName).arg(sheetIndex).arg(sheets.Count()));
        TSheet &sheet = sheets.Items(sheetIndex);
        TRangeRect used;
        if (!sheet.GetUsedRect(used))
            return 0;
        used.RowFrom = 0;
        used.ColumnFrom = 0;
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return Fail(QStringLiteral("cannot write to standard output"));
        // Comparison scripts read the output as UTF-8, whatever the locale says.
        TXLSWriterTXT writer(&sheet);
        writer.SetCharset("UTF-8");
        writer.SaveToStream(out, txtCSV, used);
        out.flush();
        return 0;
    } catch (const std::exception &e) {
        return Fail(fileName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}
