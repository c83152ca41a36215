#pragma once

// Python as an independent oracle: tests compute expected values with the Debian
// Python's own codecs and hash functions instead of writing results down by hand.

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

/// The Debian Python, never one found first on PATH.
inline QString PythonPath()
{
    return QStringLiteral("/usr/bin/python3");
}

inline bool HasPython()
{
    return QFileInfo::exists(PythonPath());
}

/// Runs script with input on its standard input; its standard output when it ends with
/// exit code 0 within the deadline, no value otherwise.
inline std::optional<QByteArray> RunPython(const QString &script, const QByteArray &input = {},
                                           const QStringList &args = {}, int deadlineMs = 60000)
{
    QProcess python;
    python.start(PythonPath(), QStringList{QStringLiteral("-c"), script} + args);
    if (!python.waitForStarted(deadlineMs))
        return std::nullopt;
    python.write(input);
    python.closeWriteChannel();
    if (!python.waitForFinished(deadlineMs) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return std::nullopt;
    return python.readAllStandardOutput();
}

} // namespace testsupport
