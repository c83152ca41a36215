#pragma once

// A test run again in a child of its test program that cannot load some libraries: the
// dynamic loader finds an empty file under each soname first (LD_LIBRARY_PATH), so the
// code under test meets the library missing as on a machine without it.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

/// True in the child, where the test goes on to check the code without the libraries.
/// In the test's own run, starts the child on this one test, fails the test unless the
/// child passed it, and answers false: the caller then returns.
inline bool InChildWithoutLibraries(const QStringList &sonames)
{
    if (qEnvironmentVariableIsSet("NUVATO_WITHOUT_LIBRARIES"))
        return true;
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    for (const QString &soname : sonames) {
        QFile empty(folder.filePath(soname));
        EXPECT_TRUE(empty.open(QIODevice::WriteOnly)) << soname.toStdString();
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NUVATO_WITHOUT_LIBRARIES"), sonames.join(u' '));
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the child without " << sonames.join(u' ').toStdString() << " did not end";
        return false;
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test."))) << output.toStdString();
    return false;
}

} // namespace testsupport
