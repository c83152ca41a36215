#pragma once

// A test program run again in a child process on an offscreen screen of a given size
// and scale, for the tests that only mean something there (windows on a small screen at
// 150 %, texts at a larger font resolution).

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

/// Runs this test program again on the offscreen screen that screen (a JSON object of
/// the offscreen platform's configuration) describes, with environment added, and only
/// the tests of filter; answers the child's output when it failed (or, with
/// skipsFail, skipped a test), an empty text when it passed.
inline QString RunOnScreen(const QString &screen, const QProcessEnvironment &environment, const QString &filter,
                           bool skipsFail = false, int timeoutMs = 120000)
{
    QTemporaryDir dir;
    const QString screens = dir.path() + QStringLiteral("/screens.json");
    QFile config(screens);
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly))
        return QStringLiteral("no screen configuration");
    config.write(QStringLiteral("{\"screens\":[%1]}").arg(screen).toUtf8());
    config.close();
    QProcess child;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(environment);
    childEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens);
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("did not finish");
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !output.contains(QLatin1String("[  PASSED  ]"))
        || output.contains(QLatin1String("[  PASSED  ] 0 tests")) || (skipsFail && output.contains(QLatin1String("[  SKIPPED ]"))))
        return output;
    return QString();
}

/// Runs this test program again on a screen of size pixels with everything scaled to
/// percent (QT_SCALE_FACTOR), and only the tests of filter; the child finds the
/// percentage in NUVATO_TEST_SCREEN_PERCENT. Answers as RunOnScreen does; a skipped
/// test fails.
inline QString RunOnSmallScreen(int percent, const QString &filter, QSize size, int timeoutMs = 120000)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(percent / 100.0));
    environment.insert(QStringLiteral("NUVATO_TEST_SCREEN_PERCENT"), QString::number(percent));
    return RunOnScreen(QStringLiteral("{\"name\":\"small\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,"
                                      "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}")
                           .arg(size.width())
                           .arg(size.height()),
                       environment, filter, true, timeoutMs);
}

/// In a child of RunOnSmallScreen: the percentage it runs at; 0 in the program's own run.
inline int SmallScreenPercent()
{
    return qEnvironmentVariableIntValue("NUVATO_TEST_SCREEN_PERCENT");
}

} // namespace testsupport
