/*
 * Checks platform::installedPackages against status files written to a temporary folder and chosen
 * through setPackageStatusFile. The cases expect a package to count only when its Status ends in
 * "installed", whatever the first word, and names to come back in file order. They also expect
 * indented continuation lines to be ignored, the fields of an entry to be accepted in either
 * order, and CR LF or extra blank lines to be tolerated.
 */
#include "InstalledPackages.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class InstalledPackagesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Passing an empty name restores the default path, as the last test confirms, so later tests
    // do not read a deleted temporary file.
    void TearDown() override { platform::setPackageStatusFile(QString()); }

    QStringList readStatus(const QByteArray &content)
    {
        const QString file = m_dir.filePath(QStringLiteral("status"));
        EXPECT_TRUE(testsupport::WriteFileBytes(file, content));
        platform::setPackageStatusFile(file);
        return platform::installedPackages();
    }

    QTemporaryDir m_dir;
};

TEST_F(InstalledPackagesTest, OnlyFullyInstalledPackagesCount)
{
    struct Case
    {
        const char *what;
        QByteArray status;
        QStringList installed;
    };
    // In the continuation case, the indented Package and Status lines belong to Description. The
    // real Status of a is "purge ok not-installed", so nothing counts.
    const Case cases[] = {
        {"installed packages in file order",
         "Package: zlib1g\nStatus: install ok installed\nVersion: 1\n\nPackage: bash\nStatus: install ok installed\n",
         {QStringLiteral("zlib1g"), QStringLiteral("bash")}},
        {"removed with configuration kept", "Package: gone\nStatus: deinstall ok config-files\n", {}},
        {"half configured", "Package: half\nStatus: install ok half-configured\n", {}},
        {"held but installed", "Package: held\nStatus: hold ok installed\n", {QStringLiteral("held")}},
        {"continuation lines are not fields",
         "Package: a\nDescription: x\n Package: not-a-package\n Status: install ok installed\nStatus: purge ok not-installed\n",
         {}},
        {"status before the name, CR LF and blank lines around",
         "\r\n\r\nStatus: install ok installed\r\nPackage: crlf\r\n\r\n\r\n", {QStringLiteral("crlf")}},
        {"an empty file", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readStatus(c.status), c.installed);
    }
}

TEST_F(InstalledPackagesTest, MissingStatusFileMeansNoPackages)
{
    platform::setPackageStatusFile(m_dir.filePath(QStringLiteral("no-dpkg-here")));
    EXPECT_TRUE(platform::installedPackages().isEmpty());
    platform::setPackageStatusFile(QString());
    // An empty setting falls back to the system's dpkg status file.
    EXPECT_EQ(platform::packageStatusFile(), QStringLiteral("/var/lib/dpkg/status"));
}

} // namespace
