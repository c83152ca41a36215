// The grid's exports of 65,000 records (NO, KOD, ADI, TUTAR with two decimals; one
// sheet of an .xls holds them all), offscreen, each beside its anchor:
// - the formatted workbook (titles, colours, decimals, fitted columns) written through
//   the spreadsheet library, against LibreOffice Calc loading the same records from a
//   tab-separated file and saving them as .xls: once with the office started before
//   the runs (a python3-uno client asked over a pipe, timed here from the request to
//   its answer) beside our export in this process, and once as whole processes, starts
//   included (soffice --headless --convert-to xls, a private profile set up before,
//   beside this program run again in its writing mode);
// - the text export for a spreadsheet (UTF-16 with tabs) against the same records'
//   texts written by hand.
// Each run checks its result by the file's size.
//   GridExportBench
//   GridExportBench --write FILE   (the writing child: the records, then the workbook)

#include "K_OyRxDBGridGenelU.h"
#include "OYRXDBGrid.h"
#include "OyMemoryData.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QUuid>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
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

// Connects to the office listening on the pipe named first, then, for every line read,
// loads the tab-separated file named second and saves it as .xls under the third name,
// answering "ok" or the error on a line of its own.
const char *const kUnoConverter = R"PY(
import sys, time, uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p

pipe, tsv, xls = sys.argv[1:4]
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
deadline = time.monotonic() + 240
while True:
    try:
        remote = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        break
    except NoConnectException:
        if time.monotonic() > deadline:
            raise
        time.sleep(0.05)
desktop = remote.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", remote)
print("ready", flush=True)
for line in sys.stdin:
    try:
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(tsv), "_blank", 0, (
            prop("Hidden", True), prop("FilterName", "Text - txt - csv (StarCalc)"),
            prop("FilterOptions", "9,34,76,1,,1033")))
        doc.storeToURL(uno.systemPathToFileUrl(xls), (prop("FilterName", "MS Excel 97"),))
        doc.close(True)
        print("ok", flush=True)
    except Exception as e:
        print(str(e).replace("\n", " ") or type(e).__name__, flush=True)
try:
    desktop.terminate()
except Exception:
    pass
)PY";

// LibreOffice started once, headless with a private profile and listening on a pipe,
// and the python3-uno client that converts on request.
class RunningOffice
{
public:
    RunningOffice(const QString &soffice, const QString &folder, const QString &tsv, const QString &xls)
    {
        const QString pipe = QStringLiteral("gridexportbench_") + QUuid::createUuid().toString(QUuid::Id128);
        m_office.setProgram(soffice);
        m_office.setArguments({QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nologo"),
                               QStringLiteral("--norestore"), QStringLiteral("--nodefault"),
                               QStringLiteral("--nolockcheck"),
                               QStringLiteral("-env:UserInstallation=file://") + folder,
                               QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe)});
        m_office.setStandardOutputFile(QProcess::nullDevice());
        m_office.setStandardErrorFile(QProcess::nullDevice());
        m_office.start();
        if (!m_office.waitForStarted(60000)) {
            m_error = QStringLiteral("soffice did not start");
            return;
        }
        m_client.setProgram(QStringLiteral("/usr/bin/python3"));
        m_client.setArguments({QStringLiteral("-c"), QString::fromUtf8(kUnoConverter), pipe, tsv, xls});
        m_client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_client.start();
        if (!m_client.waitForStarted(60000) || Answer(300000) != "ready")
            m_error = QStringLiteral("the python3-uno client did not reach the office");
    }

    ~RunningOffice()
    {
        m_client.closeWriteChannel();
        if (!m_client.waitForFinished(60000))
            m_client.kill();
        if (!m_office.waitForFinished(60000))
            m_office.kill();
        m_client.waitForFinished(10000);
        m_office.waitForFinished(10000);
    }

    QString Error() const { return m_error; }

    /// Asks for one conversion; answers "ok" or why it failed.
    QByteArray Convert()
    {
        m_client.write("convert\n");
        return Answer(600000);
    }

private:
    QByteArray Answer(int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (!m_client.canReadLine() && m_client.state() == QProcess::Running && !deadline.hasExpired())
            m_client.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        return m_client.canReadLine() ? m_client.readLine().trimmed() : QByteArray("no answer");
    }

    QProcess m_office;
    QProcess m_client;
    QString m_error;
};

void CompareWorkbooks(Records &data, const QString &self)
{
    const char *const work = "formatted workbook of 65,000 records";
    const std::string workStarted = std::string(work) + ", the office started before";
    const std::string workWhole = std::string(work) + ", starts included";
    const char *const ours = "TK_OyRxDBGridGenelF::WriteFormattedWorkbook";
    const std::string oursWhole = std::string(ours) + ", this program writing";
    const char *const anchorStarted = "LibreOffice Calc over UNO: TSV loaded, saved as .xls";
    const char *const anchorWhole = "soffice --convert-to xls from TSV";
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        benchsupport::Skip(workStarted, ours, anchorStarted, "LibreOffice (soffice) is not installed");
        return benchsupport::Skip(workWhole, oursWhole, anchorWhole, "LibreOffice (soffice) is not installed");
    }
    const QString tsv = data.WriteTsv();
    const QString file = data.dir.filePath(QStringLiteral("formatted.xls"));
    const auto checkOurs = [&](Run &run) {
        if (QFileInfo(file).size() < kRows * 10)
            run.Fail("the workbook is too small for its records");
    };
    const QString converted = data.dir.filePath(QStringLiteral("soffice/records.xls"));
    const auto checkTheirs = [&](Run &run) {
        if (QFileInfo(converted).size() < kRows * 10)
            run.Fail("LibreOffice wrote no workbook of the records");
    };

    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) {
        benchsupport::Skip(workStarted, ours, anchorStarted, "/usr/bin/python3 is not installed");
    } else {
        RunningOffice office(soffice, data.dir.filePath(QStringLiteral("running-profile")), tsv, converted);
        if (!office.Error().isEmpty()) {
            benchsupport::Skip(workStarted, ours, anchorStarted, office.Error().toStdString());
        } else {
            benchsupport::Compare(
                workStarted, ours,
                [&](Run &run) {
                    QFile::remove(file);
                    run.Time([&] { TK_OyRxDBGridGenelF::WriteFormattedWorkbook(&data.grid, false, file); });
                    checkOurs(run);
                },
                anchorStarted, [&](Run &run) {
                    QFile::remove(converted);
                    QByteArray answer;
                    run.Time([&] { answer = office.Convert(); });
                    run.SetMeasured(benchsupport::Measured::RunningProcess);
                    if (answer != "ok")
                        run.Fail("LibreOffice: " + answer.toStdString());
                    checkTheirs(run);
                });
        }
    }

    const QString profile = QStringLiteral("-env:UserInstallation=file://") + data.dir.filePath(QStringLiteral("profile"));
    const QString outDir = QFileInfo(converted).path();
    QDir().mkpath(outDir);
    // The first start sets the profile up; it is not what is measured.
    QProcess warm;
    warm.start(soffice, {profile, QStringLiteral("--headless"), QStringLiteral("--terminate_after_init")});
    warm.waitForFinished(240000);
    benchsupport::Compare(
        workWhole, oursWhole,
        [&](Run &run) {
            QFile::remove(file);
            benchsupport::RunProcess(run, self, {QStringLiteral("--write"), file});
            checkOurs(run);
        },
        anchorWhole, [&](Run &run) {
            QFile::remove(converted);
            benchsupport::RunProcess(run, soffice,
                                     {profile, QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:9,34,76,1,,1033"),
                                      QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"),
                                      outDir, tsv});
            checkTheirs(run);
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
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        Records data;
        const QString file = QString::fromLocal8Bit(argv[2]);
        TK_OyRxDBGridGenelF::WriteFormattedWorkbook(&data.grid, false, file);
        return QFileInfo(file).size() > 0 ? 0 : 1;
    }
    {
        Records data;
        CompareWorkbooks(data, QCoreApplication::applicationFilePath());
        CompareTextExports(data);
    }
    return benchsupport::ExitCode();
}
