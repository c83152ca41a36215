/*
 * Tests the Wine prefix helpers against a fake prefix in a temporary folder. winePrefixFolder and
 * wineInstallDrives follow WINEPREFIX, and wineLocalPath maps a Windows path to a local path
 * through the prefix's dosdevices links. wineWindowsPath maps a local path back to a Windows path.
 * The fixture builds the folders, the drive links and one file, then sets WINEPREFIX, before each
 * test runs.
 */
#include "WinePrefix.h"

#include "EnvironmentTestSupport.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// A prefix as wineboot leaves it: drive links in "dosdevices" ("a:" a floppy, "c:" and
// "d:" folders of the prefix, "z:" the whole file system), and $WINEPREFIX pointing at
// it for the test's time.
class WinePrefixTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The folders and links are made before WINEPREFIX is set, so the variable names a prefix
        // that is already complete.
        m_prefix = m_dir.path() + QStringLiteral("/prefix");
        for (const char *folder : {"/dosdevices", "/drive_c/VELMORAN/Nuvato9/Erp", "/drive_d", "/floppy"})
            ASSERT_TRUE(QDir().mkpath(m_prefix + QLatin1String(folder)));
        const struct
        {
            const char *drive;
            QString target;
        } links[] = {{"a:", QStringLiteral("../floppy")},
                     {"c:", QStringLiteral("../drive_c")},
                     {"d:", QStringLiteral("../drive_d")},
                     {"z:", QStringLiteral("/")}};
        for (const auto &link : links)
            ASSERT_TRUE(QFile::link(link.target, m_prefix + QStringLiteral("/dosdevices/") + QLatin1String(link.drive)));
        // One real file lets the case-blind lookup find an existing name down to the file itself.
        ASSERT_TRUE(testsupport::WriteFileBytes(m_prefix + QStringLiteral("/drive_c/VELMORAN/Nuvato9/Erp/nerpapp.exe"), "MZ"));
        // Created last, only once the prefix exists on disk.
        m_winePrefix = std::make_unique<testsupport::ScopedEnvironmentVariable>("WINEPREFIX", m_prefix.toUtf8());
    }

    QTemporaryDir m_dir;
    QString m_prefix;
    std::unique_ptr<testsupport::ScopedEnvironmentVariable> m_winePrefix;
};

TEST_F(WinePrefixTest, InstallDrivesLeaveOutFloppiesAndTheWholeFileSystem)
{
    EXPECT_EQ(platform::winePrefixFolder(), m_prefix);
    // Only C and D count as install drives; the a: floppy link and the z: link to the root are
    // left out.
    EXPECT_EQ(platform::wineInstallDrives(), (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    // With WINEPREFIX pointing at a folder that does not exist, there are no drives and
    // wineLocalPath answers an empty string.
    qputenv("WINEPREFIX", (m_dir.path() + QStringLiteral("/none")).toUtf8());
    EXPECT_TRUE(platform::wineInstallDrives().isEmpty());
    EXPECT_EQ(platform::wineLocalPath(QStringLiteral("C:\\VELMORAN")), QString()) << "no prefix, no drive";
}

TEST_F(WinePrefixTest, WindowsPathsToFilesOfThisComputer)
{
    // Expected local paths go through the dosdevices link rather than drive_c. Existing folders
    // come back in their on-disk spelling, whatever case the input used.
    const QString c = m_prefix + QStringLiteral("/dosdevices/c:/");
    const struct
    {
        const char *what;
        const char *windows;
        QString local;
    } cases[] = {
        {"a file in its own spelling", "C:\\VELMORAN\\Nuvato9\\Erp\\nerpapp.exe", c + QStringLiteral("VELMORAN/Nuvato9/Erp/nerpapp.exe")},
        {"names matched without regard to case", "c:\\velmoran\\NUVATO9\\erp\\NERPAPP.EXE",
         c + QStringLiteral("VELMORAN/Nuvato9/Erp/nerpapp.exe")},
        {"forward slashes and a trailing one", "C:/VELMORAN/nuvato9/", c + QStringLiteral("VELMORAN/Nuvato9/")},
        {"what does not exist yet keeps its spelling", "C:\\velmoran\\Yeni\\a.exe", c + QStringLiteral("VELMORAN/Yeni/a.exe")},
        {"the drive alone", "D:", m_prefix + QStringLiteral("/dosdevices/d:/")},
        {"a drive the prefix lacks", "E:\\x", QString()},
        {"no drive letter", "\\\\server\\share", QString()},
        {"a relative path", "VELMORAN\\Nuvato9", QString()},
    };
    // A trailing slash is kept, and names past the last existing folder keep the input's spelling.
    // A path with no drive letter the prefix has, such as a UNC or relative path, answers an empty
    // string.
    for (const auto &k : cases)
        EXPECT_EQ(platform::wineLocalPath(QString::fromLatin1(k.windows)), k.local) << k.what;
}

TEST_F(WinePrefixTest, FilesOfThisComputerAsWindowsPaths)
{
    // A folder outside the prefix's drives maps through Z:, the whole file system, with its
    // slashes turned into backslashes. For example, /tmp/x/y/ becomes Z:\tmp\x\y\.
    const QString outside = m_dir.path() + QStringLiteral("/Nuvato9/");
    QString outsideWindows = QStringLiteral("Z:") + outside;
    outsideWindows.replace(u'/', u'\\');
    const struct
    {
        const char *what;
        QString local;
        QString windows;
    } cases[] = {
        {"a folder through the drive link", m_prefix + QStringLiteral("/dosdevices/c:/VELMORAN/Nuvato9/"),
         QStringLiteral("C:\\VELMORAN\\Nuvato9\\")},
        {"a file below the drive's own folder", m_prefix + QStringLiteral("/drive_c/VELMORAN/Nuvato9/Erp/nerpapp.exe"),
         QStringLiteral("C:\\VELMORAN\\Nuvato9\\Erp\\nerpapp.exe")},
        {"another drive's root", m_prefix + QStringLiteral("/drive_d"), QStringLiteral("D:\\")},
        {"a folder outside the prefix's drives", outside, outsideWindows},
        {"the file system's root", QStringLiteral("/"), QStringLiteral("Z:\\")},
    };
    // The dosdevices link and the drive's own folder both map to the same letter. A drive folder
    // given without a trailing slash still answers its root, as in D:\.
    for (const auto &k : cases)
        EXPECT_EQ(platform::wineWindowsPath(k.local), k.windows) << k.what;
}

} // namespace
