// The grid's exports of 65,000 records (NO, KOD, ADI, TUTAR with two decimals; one
// sheet of an .xls holds them all), offscreen, each beside its anchor:
// - the formatted workbook (titles, colours, decimals, fitted columns) written through
//   the spreadsheet library, against LibreOffice converting the same records from a
//   tab-separated file to .xls (soffice --headless --convert-to xls as a whole process,
//   a private profile set up before);
// - the text export for a spreadsheet (UTF-16 with tabs) against the same records'
//   texts written by hand.
// Each run checks its result by the file's size.

#include "K_OyRxDBGridGenelU.h"
#include "OYRXDBGrid.h"
#include "OyMemoryData.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace platform;
using benchsupport::Run;

namespace {

constexpr int kRows = 65000;

struct Records
{
    QTemporaryDir dir;
    TOyMemoryData table;
    TDataSource source;
    TOYRXDBGrid grid;

    Records()
    {
        table.FieldDefs().Add(QStringLiteral("NO"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("KOD"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("ADI"), ftString, 40);
        table.FieldDefs().Add(QStringLiteral("TUTAR"), ftFloat);
        table.CreateDataSet();
        for (int n = 1; n <= kRows; ++n)
            table.AppendRecord({n, QStringLiteral("K%1").arg(n, 6, 10, QLatin1Char('0')),
                                QStringLiteral("Ürün %1 çeşit").arg(n), n * 1.25 - 5000});
        qobject_cast<TFloatField *>(table.FieldByName(QStringLiteral("TUTAR")))
            ->SetDisplayFormat(QStringLiteral("#,##0.00;-#,##0.00"));
        table.First();
        source.SetDataSet(&table);
        grid.SetDataSource(&source);
        for (const char *name : {"NO", "KOD", "ADI", "TUTAR"}) {
            TColumn *column = grid.Columns().Add();
            column->SetFieldName(QString::fromLatin1(name));
            column->Title().Caption = QString::fromLatin1(name);
        }
        grid.Columns()[1]->SetColor(0x00CCFFFF);
        grid.Columns()[0]->Title().Color = 0x0000FFFF;
    }

    /// The records as the tab-separated file LibreOffice converts.
    QString WriteTsv()
    {
        const QString name = dir.filePath(QStringLiteral("records.tsv"));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        QByteArray text = "NO\tKOD\tADI\tTUTAR\n";
        for (table.First(); !table.Eof(); table.Next()) {
            for (int i = 0; i < 4; ++i) {
                text += table.Fields()[i]->AsString().toUtf8();
                text += i == 3 ? '\n' : '\t';
            }
        }
        file.write(text);
        return name;
    }
};

// The records' texts as the text export writes them, by hand: UTF-16 with tabs.
void WriteTextByHand(TOyMemoryData &table, const QString &name)
{
    QStringEncoder utf16(QStringConverter::Utf16LE);
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    QString line;
    for (table.First(); !table.Eof(); table.Next()) {
        line.clear();
        for (int i = 0; i < 4; ++i) {
            line += table.Fields()[i]->DisplayText();
            line += i == 3 ? u'\n' : u'\t';
        }
        file.write(utf16.encode(line));
    }
}

void CompareWorkbooks(Records &data)
{
    const char *const work = "formatted workbook of 65,000 records";
    const char *const ours = "TK_OyRxDBGridGenelF::WriteFormattedWorkbook", *const anchor = "soffice --convert-to xls";
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return benchsupport::Skip(work, ours, anchor, "LibreOffice (soffice) is not installed");
    const QString tsv = data.WriteTsv();
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + data.dir.filePath(QStringLiteral("profile"));
    const QString outDir = data.dir.filePath(QStringLiteral("soffice"));
    QDir().mkpath(outDir);
    // The first start sets the profile up; it is not what is measured.
    QProcess warm;
    warm.start(soffice, {profile, QStringLiteral("--headless"), QStringLiteral("--terminate_after_init")});
    warm.waitForFinished(240000);
    const QString file = data.dir.filePath(QStringLiteral("formatted.xls"));
    const QString converted = outDir + QStringLiteral("/records.xls");
    benchsupport::Compare(
        work, ours,
        [&](Run &run) {
            QFile::remove(file);
            run.Time([&] { TK_OyRxDBGridGenelF::WriteFormattedWorkbook(&data.grid, false, file); });
            if (QFileInfo(file).size() < kRows * 10)
                run.Fail("the workbook is too small for its records");
        },
        anchor, [&](Run &run) {
            QFile::remove(converted);
            benchsupport::RunProcess(run, soffice,
                                     {profile, QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:9,34,76,1,,1033"),
                                      QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"),
                                      outDir, tsv});
            if (QFileInfo(converted).size() < kRows * 10)
                run.Fail("soffice wrote no workbook of the records");
        });
}

void CompareTextExports(Records &data)
{
    const QString base = data.dir.filePath(QStringLiteral("TEMP/Temp"));
    const QString byHand = data.dir.filePath(QStringLiteral("by-hand.txt"));
    // Every record is one line of at least its four cells and their tabs.
    const auto check = [](Run &run, const QString &file) {
        if (file.isEmpty() || QFileInfo(file).size() < qint64(kRows) * 2 * 10)
            run.Fail("the text export is too small for its records");
        QFile::remove(file);
    };
    benchsupport::Compare(
        "text export of 65,000 records", "TOYRXDBGrid::WriteTextExport",
        [&](Run &run) {
            QString file;
            run.Time([&] { file = data.grid.WriteTextExport(base); });
            check(run, file);
        },
        "the records' texts written by hand", [&](Run &run) {
            run.Time([&] { WriteTextByHand(data.table, byHand); });
            check(run, byHand);
        });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        Records data;
        CompareWorkbooks(data);
        CompareTextExports(data);
    }
    return benchsupport::ExitCode();
}
