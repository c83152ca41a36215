#pragma once

// Running corpus scripts and their reference programs, and comparing their output
// line by line; shared by the engine's corpus and the host units' corpus.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace corpussupport {

struct RunResult {
    bool started = false;
    bool finished = false;
    int exitCode = -1;   ///< -1 when the program crashed or was killed
    QString out;
    QString err;
};

/// Runs program to its end or the time limit (then kills it); an empty environment
/// or folder keeps the test's own.
inline RunResult Run(const QString &program, const QStringList &args, int timeoutMs = 60000, const QString &workDir = {},
                     const QProcessEnvironment &env = {})
{
    RunResult r;
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    r.started = p.waitForStarted(10000);
    if (!r.started)
        return r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

/// The lines of a program's output, without line-end differences or trailing empty lines.
inline QStringList Lines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList l = text.split(QLatin1Char('\n'));
    while (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

/// A hand-written expected file: the standard output lines, and after a line
/// "--- stderr" the standard error lines. False when the file cannot be read.
inline bool ReadExpected(const QString &path, QStringList &out, QStringList &err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    out = Lines(QString::fromUtf8(f.readAll()));
    err.clear();
    qsizetype marker = out.indexOf(QStringLiteral("--- stderr"));
    if (marker >= 0) {
        err = out.mid(marker + 1);
        out = out.mid(0, marker);
    }
    return true;
}

/// One "line N: got [..] expected [..]" per differing line; empty when both agree.
inline std::string LineDifferences(const QStringList &got, const QStringList &expected)
{
    std::string differences;
    for (qsizetype i = 0; i < std::max(got.size(), expected.size()); ++i) {
        QString g = got.value(i, QStringLiteral("<missing>")), e = expected.value(i, QStringLiteral("<missing>"));
        if (g != e)
            differences += "line " + std::to_string(i + 1) + ": got [" + g.toStdString() + "] expected [" + e.toStdString() + "]\n";
    }
    return differences;
}

/// A case name usable as a test name: anything but letters and digits becomes "_".
inline std::string TestName(const QString &name)
{
    std::string n = name.toStdString();
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

/// Checks our run against the case's hand-written expected file (standard error too) when
/// it has one, else against the output of its fpc program: build(log) answers the program
/// (empty, with the compiler's output in log, when it did not build), runReference runs it.
template <class Build, class RunReference>
void ExpectReferenceOutput(const RunResult &ours, const QString &expectedFile, bool fpcAvailable, Build build,
                           RunReference runReference)
{
    QStringList expected;
    if (!expectedFile.isEmpty()) {
        QStringList expectedErr;
        ASSERT_TRUE(ReadExpected(expectedFile, expected, expectedErr));
        EXPECT_EQ(Lines(ours.err).join(QLatin1Char('\n')).toStdString(), expectedErr.join(QLatin1Char('\n')).toStdString());
    } else {
        if (!fpcAvailable)
            GTEST_SKIP() << "fpc (Debian fp-compiler) is not installed; setup.sh installs it";
        QString log;
        const QString exe = build(log);
        ASSERT_FALSE(exe.isEmpty()) << "the fpc wrapper did not compile:\n" << log.toStdString();
        const RunResult ref = runReference(exe);
        ASSERT_TRUE(ref.finished);
        ASSERT_EQ(ref.exitCode, 0) << ref.err.toStdString();
        expected = Lines(ref.out);
    }
    const std::string differences = LineDifferences(Lines(ours.out), expected);
    EXPECT_TRUE(differences.empty()) << differences << ours.err.toStdString();
}

} // namespace corpussupport
