// TUtils: numbered file names and the in-use test.
#include "HelperOyUtils.h"
#include "FileTestSupport.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::WriteFileBytes;

// Gives each test an empty temporary folder, and Path builds names inside it.
class FileNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(FileNamesTest, NextFileNameCountsUpBehindTheDateUntilANameIsFree)
{
    // The third row shows the extension is only the text after the last dot, so arsiv.2024.zip
    // keeps arsiv.2024 as its base.
    const struct
    {
        const char *name;
        const char *base;
        const char *extension;
    } cases[] = {
        {"log.txt", "log", ".txt"},
        {"no-extension", "no-extension", ""},
        {"arsiv.2024.zip", "arsiv.2024", ".zip"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QString::fromLatin1(c.name));
        EXPECT_EQ(TUtils::NextFileName(file, QStringLiteral("yyyymmdd")), file) << "a free name stays";
        ASSERT_TRUE(WriteFileBytes(file, "x"));
        // Writing each returned name makes it taken, so the following call must move on to counter
        // 2, then 3.
        for (int counter = 1; counter <= 3; ++counter) {
            // The date is read both before and after the call, and either result is accepted, so a
            // run that crosses midnight does not fail.
            const QString before = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
            // The helper's format is not Qt's. Lower-case yyyymmdd here matches Qt's yyyyMMdd,
            // because mm with no hour before it means the month.
            const QString next = TUtils::NextFileName(file, QStringLiteral("yyyymmdd"));
            const QString after = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
            const auto expected = [&](const QString &date) {
                // The expected name is base, then date, then counter, then extension, for example
                // log<date>1.txt the first time.
                return Path(QString::fromLatin1(c.base) + date + QString::number(counter) + QString::fromLatin1(c.extension));
            };
            EXPECT_TRUE(next == expected(before) || next == expected(after)) << next.toStdString();
            ASSERT_TRUE(WriteFileBytes(next, "x"));
        }
    }
}

TEST_F(FileNamesTest, NextFileNameWritesTheDateInTheFamilysFormat)
{
    // With f.txt taken and nothing else written, every call below answers f<date>1.txt, the first
    // numbered name.
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("f.txt")), "x"));
    // The rows show that quoted text in double or single quotes is copied as is, zzz gives three
    // digits, and a single d or m gives one or two digits.
    const struct
    {
        const char *format;
        const char *pattern;   // of the part between "f" and "1.txt"
    } cases[] = {
        {"yyyy-mm-dd", R"(\d{4}-\d\d-\d\d)"},
        {"dd.mm.yy", R"(\d\d\.\d\d\.\d\d)"},
        {"yyyymmdd_hhnnss", R"(\d{8}_\d{6})"},
        {"hh.mm", R"(\d\d\.\d\d)"},
        {"\"at\"hh'h'", R"(at\d\dh)"},
        {"d.m.yyyy zzz", R"(\d{1,2}\.\d{1,2}\.\d{4} \d{3})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const QString next = TUtils::NextFileName(Path(QStringLiteral("f.txt")), QString::fromLatin1(c.format));
        // The folder part is escaped so that characters in the temporary path are not read as
        // regex syntax, and the pattern must match the whole name.
        const QRegularExpression expected(
            QRegularExpression::anchoredPattern(QRegularExpression::escape(Path(QStringLiteral("f"))) + QString::fromLatin1(c.pattern)
                                                + QStringLiteral("1\\.txt")));
        EXPECT_TRUE(expected.match(next).hasMatch()) << next.toStdString();
    }

    // "mm" right after an hour is the minute, elsewhere the month.
    const QString dated = TUtils::NextFileName(Path(QStringLiteral("f.txt")), QStringLiteral("mm"));
    const QString month = QDate::currentDate().toString(QStringLiteral("MM"));
    EXPECT_EQ(dated, Path(QStringLiteral("f") + month + QStringLiteral("1.txt")));
}

TEST_F(FileNamesTest, IsFileInUseWhileThisProcessHoldsTheFileOpen)
{
    const QString file = Path(QStringLiteral("held.dat"));
    EXPECT_FALSE(TUtils::IsFileInUse(file)) << "a missing file";
    ASSERT_TRUE(WriteFileBytes(file, "data"));
    EXPECT_FALSE(TUtils::IsFileInUse(file));
    {
        // The handle closes at the end of this block, after which the file must no longer count as
        // in use.
        QFile held(file);
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        EXPECT_TRUE(TUtils::IsFileInUse(file));
    }
    EXPECT_FALSE(TUtils::IsFileInUse(file));
}

TEST_F(FileNamesTest, IsFileInUseWhileAnotherProcessHoldsItOpen)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    if (shell.isEmpty())
        GTEST_SKIP() << "sh is needed as the other process";
    const QString file = Path(QStringLiteral("shared.dat"));
    ASSERT_TRUE(WriteFileBytes(file, "data"));

    // The child opens the file, says so, and keeps it open until its input ends.
    QProcess child;
    // exec 3< keeps the file open on descriptor 3 for the shell's lifetime. $1 is the file,
    // because the extra sh argument fills $0, and read blocks until stdin closes.
    child.start(shell, {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\"; echo ready; read line"),
                        QStringLiteral("sh"), file});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForReadyRead(10000));
    // Waiting for ready makes sure the file is already open before the check.
    ASSERT_EQ(child.readAllStandardOutput(), QByteArray("ready\n"));
    EXPECT_TRUE(TUtils::IsFileInUse(file));
    // Closing stdin ends the read, so the shell exits and its descriptor to the file closes.
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_FALSE(TUtils::IsFileInUse(file));
}

TEST_F(FileNamesTest, IsFileInUseWhileAProgramRunsFromIt)
{
    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    if (cat.isEmpty())
        GTEST_SKIP() << "cat is needed as the running program";
    const QString program = Path(QStringLiteral("copied-cat"));
    // A private copy lets the check concern a file that only this test runs, and the copy must be
    // made executable before it can be started.
    ASSERT_TRUE(QFile::copy(cat, program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    // Before it runs, the copy is only a file on disk.
    EXPECT_FALSE(TUtils::IsFileInUse(program));

    // cat copies its input until it ends: it runs for as long as we keep that open.
    QProcess child;
    child.start(program, {});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Here the file is held only because a process runs from it. No descriptor to it is opened by
    // the test.
    EXPECT_TRUE(TUtils::IsFileInUse(program));
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_FALSE(TUtils::IsFileInUse(program));
}

} // namespace
