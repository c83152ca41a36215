// A damaged grid layout file of 200,000 sections (none of them the grid's but the last):
// the grid's load of it against QSettings reading the same INI file and the grid's
// sections from it. The grid reads the file in one pass and looks each key up in a hash,
// so it must not fall behind QSettings by more than a small factor.

#include "OYRXDBGrid.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using benchsupport::Run;

const char *const kFields[] = {"ID", "KOD", "ADI", "TUTAR"};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Form_Grid.agr"));
    {
        QByteArray text;
        for (int i = 0; i < 200000; ++i)
            text += "[FIELD_" + QByteArray::number(i) + "]\r\nINDEX=" + QByteArray::number(i) + "\r\nWIDTH=" +
                    QByteArray::number(40 + i % 50) + "\r\n";
        text += "[ADI]\r\nINDEX=0\r\nWIDTH=97\r\n";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    int anchorRuns = 0;
    benchsupport::Compare(
        "load a grid layout of 200,000 sections", "TOYRXDBGrid::Load",
        [&](Run &run) {
            TOYRXDBGrid grid;
            for (const char *name : kFields)
                grid.Columns().Add()->SetFieldName(QString::fromLatin1(name));
            grid.Load(path);
            TColumn *column = grid.Columns().ColumnByFieldName(QStringLiteral("ADI"));
            if (!column || column->Width() != 97 || column->Index() != 0)
                run.Fail("the grid's section was not applied");
        },
        "QSettings (INI) read of the grid's sections", [&](Run &run) {
            // QSettings keeps a file it has read: each run reads a copy of its own.
            const QString copy = dir.filePath(QStringLiteral("anchor-%1.ini").arg(++anchorRuns));
            QFile::copy(path, copy);
            int width = 0;
            run.Time([&] {
                QSettings settings(copy, QSettings::IniFormat);
                for (const char *name : kFields) {
                    settings.beginGroup(QString::fromLatin1(name));
                    if (settings.contains(QStringLiteral("WIDTH")))
                        width = settings.value(QStringLiteral("WIDTH")).toInt();
                    settings.endGroup();
                }
            });
            QFile::remove(copy);
            if (width != 97)
                run.Fail("the grid's section was not read");
        });
    return benchsupport::ExitCode();
}
