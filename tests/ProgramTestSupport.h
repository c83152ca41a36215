#pragma once

// Outside programs as oracles (pdftotext, pdfinfo, ...): found on PATH, run to the end.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

/// The standard output of program run with args when it is installed and ends with exit
/// code 0 within the deadline; no value otherwise.
inline std::optional<QString> RunTool(const QString &program, const QStringList &args, int deadlineMs = 60000)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(path, args);
    if (!process.waitForFinished(deadlineMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace testsupport
