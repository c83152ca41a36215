#pragma once

// Helpers of the compound-file and record-stream tests: outside programs used as
// oracles (Debian's olefile, gsf, xlwt, msoffcrypto-tool and LibreOffice) and small
// builders of test files.

#include "TCFile.h"
#include "XLSStrings.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace cfiletest {

struct ProcessResult
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs a program to its end (or the deadline) and collects its output.
inline ProcessResult RunProgram(const QString &program, const QStringList &args,
                                const QByteArray &input = {}, int deadlineMs = 120000,
                                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    ProcessResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(deadlineMs))
        return r;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    r.finished = p.waitForFinished(deadlineMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

/// The Debian Python, never one found first on PATH.
inline const QString &Python()
{
    static const QString path = QStringLiteral("/usr/bin/python3");
    return path;
}

/// Runs a Python script given as text with arguments.
inline ProcessResult RunPython(const QString &script, const QStringList &args = {}, int deadlineMs = 120000)
{
    return RunProgram(Python(), QStringList{QStringLiteral("-c"), script} + args, {}, deadlineMs);
}

inline bool HasPythonModule(const QString &module)
{
    if (!QFileInfo::exists(Python()))
        return false;
    const ProcessResult r = RunPython(QStringLiteral("import %1").arg(module));
    return r.finished && r.exitCode == 0;
}

inline QString FindProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

#define CFILE_REQUIRE_PYTHON_MODULE(module)                                                  \
    do {                                                                                     \
        if (!cfiletest::HasPythonModule(QStringLiteral(module)))                            \
            GTEST_SKIP() << "python module " module " is not installed (Debian python3-*)"; \
    } while (0)

inline QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

inline QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

/// The whole content of a stream item, from its first byte.
inline QByteArray ReadAll(TCFileStream &stream)
{
    QByteArray bytes(stream.Size(), '\0');
    stream.SetPosition(0);
    const qint64 got = stream.Read(bytes.data(), bytes.size());
    bytes.resize(got);
    return bytes;
}

/// A Python script that lists a file with olefile: one line per stream, "S <TAB> path
/// <TAB> size <TAB> SHA-256 of its bytes", one per storage, "D <TAB> path"; paths
/// joined with "/".
inline const char *OlefileDumpScript()
{
    return R"PY(
import sys, hashlib, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=True):
    path = "/".join(entry)
    if ole.get_type(entry) == olefile.STGTY_STREAM:
        data = ole.openstream(entry).read()
        print("S\t%s\t%d\t%s" % (path, len(data), hashlib.sha256(data).hexdigest()))
    else:
        print("D\t%s" % path)
)PY";
}

inline QByteArray Sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

/// Path (joined with "/") to the SHA-256 of the stream's bytes, and the storages, of
/// a compound file.
struct Listing
{
    std::map<QString, QByteArray> streams;
    std::set<QString> storages;
};

inline void ListInto(TCFileStorage &storage, const QString &prefix, Listing &out)
{
    for (int i = 0; i < storage.Count(); ++i) {
        TCFileItem *item = storage.Items(i);
        const QString path = prefix + AnsiToWide(item->Name());
        if (item->IsStorage()) {
            out.storages.insert(path);
            ListInto(*static_cast<TCFileStorage *>(item), path + u'/', out);
        } else {
            out.streams[path] = Sha256Hex(ReadAll(*static_cast<TCFileStream *>(item)));
        }
    }
}

inline Listing ListOurs(TCFile &file)
{
    Listing l;
    ListInto(*file.Root(), QString(), l);
    return l;
}

/// What olefile sees in a file, in the same shape.
inline Listing ListWithOlefile(const QString &path, QString *error)
{
    Listing l;
    const ProcessResult r = RunPython(QString::fromLatin1(OlefileDumpScript()), {path});
    if (!r.finished || r.exitCode != 0) {
        *error = QString::fromUtf8(r.err);
        return l;
    }
    for (const QByteArray &line : r.out.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 4 && parts[0] == "S")
            l.streams[QString::fromUtf8(parts[1])] = parts[3];
        else if (parts.size() == 2 && parts[0] == "D")
            l.storages.insert(QString::fromUtf8(parts[1]));
    }
    return l;
}

/// Runs soffice headless with a private profile under profileDir; answers false (and
/// the reason) when it is missing or fails.
inline bool RunSoffice(const QString &profileDir, const QStringList &args, QString *why,
                       const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                       int deadlineMs = 240000)
{
    const QString soffice = FindProgram(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *why = QStringLiteral("LibreOffice (soffice) is not installed");
        return false;
    }
    QStringList all{QStringLiteral("-env:UserInstallation=file://") + profileDir,
                    QStringLiteral("--headless"), QStringLiteral("--norestore"),
                    QStringLiteral("--nologo"), QStringLiteral("--nodefault")};
    all += args;
    const ProcessResult r = RunProgram(soffice, all, {}, deadlineMs, env);
    if (!r.finished || r.exitCode != 0) {
        *why = QStringLiteral("soffice failed: ") + QString::fromUtf8(r.err + r.out);
        return false;
    }
    return true;
}

/// A workbook saved by LibreOffice Calc from a CSV of rows lines, encrypted with the
/// password when one is given (through a Python macro in the private profile, since
/// the command line can't pass a password). Answers false and the reason on failure.
inline bool MakeLibreOfficeWorkbook(const QString &workDir, const QString &xlsPath, int rows,
                                    const QString &password, QString *why)
{
    QString csv;
    for (int r = 0; r < rows; ++r)
        csv += QStringLiteral("%1,row %1 text \u00e7\u011f,%2\n").arg(r).arg(r * 0.25);
    const QString csvPath = workDir + QStringLiteral("/source.csv");
    const QString profile = workDir + QStringLiteral("/profile");
    if (!WriteFileBytes(csvPath, csv.toUtf8())) {
        *why = QStringLiteral("can't write the CSV");
        return false;
    }
    if (password.isEmpty()) {
        if (!RunSoffice(profile, {QStringLiteral("--convert-to"), QStringLiteral("xls"),
                                  QStringLiteral("--outdir"), workDir, csvPath}, why))
            return false;
        const QString made = workDir + QStringLiteral("/source.xls");
        return made == xlsPath || (QFile::remove(xlsPath), QFile::rename(made, xlsPath));
    }
    const char *macro = R"PY(
import os, uno
from com.sun.star.beans import PropertyValue

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def save_with_password(*args):
    desktop = XSCRIPTCONTEXT.getDesktop()
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.environ["CFT_SOURCE"]), "_blank", 0,
                                       (prop("Hidden", True),))
    doc.storeToURL(uno.systemPathToFileUrl(os.environ["CFT_TARGET"]),
                   (prop("FilterName", "MS Excel 97"), prop("Password", os.environ["CFT_PASSWORD"])))
    doc.close(True)
)PY";
    const QString scripts = profile + QStringLiteral("/user/Scripts/python");
    if (!QDir().mkpath(scripts) || !WriteFileBytes(scripts + QStringLiteral("/cftsave.py"), macro)) {
        *why = QStringLiteral("can't write the macro");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CFT_SOURCE"), csvPath);
    env.insert(QStringLiteral("CFT_TARGET"), xlsPath);
    env.insert(QStringLiteral("CFT_PASSWORD"), password);
    if (!RunSoffice(profile, {QStringLiteral("vnd.sun.star.script:cftsave.py$save_with_password?language=Python&location=user")},
                    why, env))
        return false;
    if (!QFileInfo::exists(xlsPath)) {
        *why = QStringLiteral("LibreOffice saved nothing (is libreoffice-script-provider-python installed?)");
        return false;
    }
    return true;
}

/// A workbook written by xlwt (sheets of numbers and text; protected sheets for the
/// given passwords). Answers false and the reason when it can't be made.
inline bool MakeXlwtWorkbook(const QString &path, int rows, const QStringList &passwords, QString *why)
{
    const char *script = R"PY(
import sys, xlwt
path, rows = sys.argv[1], int(sys.argv[2])
passwords = sys.argv[3:]
wb = xlwt.Workbook()
for s in range(max(2, len(passwords))):
    ws = wb.add_sheet("Sheet%d" % s)
    for r in range(rows):
        ws.write(r, 0, r * 1.5 + s)
        ws.write(r, 1, "text %d of sheet %d, \u00e7\u011f\u0131\u015f" % (r, s))
    if s < len(passwords):
        ws.protect = True
        ws.password = passwords[s]
wb.save(path)
)PY";
    const ProcessResult r = RunPython(QString::fromLatin1(script),
                                      QStringList{path, QString::number(rows)} + passwords);
    if (!r.finished || r.exitCode != 0) {
        *why = QStringLiteral("xlwt failed: ") + QString::fromUtf8(r.err);
        return false;
    }
    return true;
}

/// The stream of a file as olefile extracts it.
inline QByteArray OlefileStream(const QString &path, const QString &stream, QString *why)
{
    const ProcessResult r = RunPython(
        QStringLiteral("import sys, olefile; sys.stdout.buffer.write(olefile.OleFileIO(sys.argv[1]).openstream(sys.argv[2]).read())"),
        {path, stream});
    if (!r.finished || r.exitCode != 0) {
        *why = QString::fromUtf8(r.err);
        return {};
    }
    return r.out;
}

} // namespace cfiletest
