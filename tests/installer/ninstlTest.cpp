#include "App.Global.h"
#include "HelperOyUtils.h"
#include "ReleaseVersion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies a built program into a fresh folder under the name ninstl, as a user would
// find it, and runs it there without a display.
struct ProgramRun
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray standardError;
};

ProgramRun runCopy(const QString &builtProgram, const QString &folder)
{
    const QString copy = folder + QStringLiteral("/ninstl");
    EXPECT_TRUE(QFile::copy(builtProgram, copy));
    EXPECT_TRUE(QFile::setPermissions(copy, QFile::permissions(builtProgram)));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(copy, {});
    EXPECT_TRUE(process.waitForStarted(30000));
    // The refused program ends by itself; the deadline only guards a hang.
    EXPECT_TRUE(process.waitForFinished(60000)) << "the program did not end";
    ProgramRun run;
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.standardError = process.readAllStandardError();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return run;
}

TEST(ninstl, VersionMismatchShowsTheMessageAndEndsWithFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramRun run = runCopy(QStringLiteral(NINSTL_MISMATCH_PATH), dir.path());
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, TNuvatoApp::kExitVersionMismatch);
    EXPECT_TRUE(run.standardError.contains("Exe versiyonunu kontrol et")) << run.standardError.constData();
    EXPECT_TRUE(run.standardError.contains("Bilgi"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("ninstl")})
        << "nothing may be written beside the program";
}

TEST(ninstl, VersionMismatchLeavesAnExistingSettingsFileAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.path() + QStringLiteral("/ninstl.json");
    const QByteArray content = "\xEF\xBB\xBF{\"debug\":true,\"a\":{\"b\":\"x\"}}\r\n";
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const ProgramRun run = runCopy(QStringLiteral(NINSTL_MISMATCH_PATH), dir.path());
    EXPECT_EQ(run.exitCode, TNuvatoApp::kExitVersionMismatch);
    EXPECT_EQ(readAll(settings), content);
}

TEST(ninstl, ReleaseAndBetaBuildsPassTheCheck)
{
    TNuvatoApp app(QStringLiteral("QAL"), 9);
    ASSERT_TRUE(SelfApp());
    EXPECT_TRUE(TNuvatoApp::ExeVersionMatchesRelease(QStringLiteral(NINSTL_PATH)));
    EXPECT_TRUE(TNuvatoApp::ExeVersionMatchesRelease(QStringLiteral(NINSTL_BETA_PATH)))
        << "a beta part must not count";
    EXPECT_FALSE(TNuvatoApp::ExeVersionMatchesRelease(QStringLiteral(NINSTL_MISMATCH_PATH)));
    EXPECT_FALSE(TNuvatoApp::ExeVersionMatchesRelease(QStringLiteral("/no/such/file")))
        << "no version resource is version 0";
    EXPECT_EQ(TUtils::ExeVersion(QStringLiteral(NINSTL_PATH)), QString::fromLatin1(kReleaseVersion));
}

} // namespace
