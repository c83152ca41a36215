/*
 * Checks that platform::DefaultApplicationCommand turns a file extension into the command of its
 * default desktop entry, using a throwaway XDG tree in a temporary folder and the system's
 * xdg-mime tool. The test points XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_DATA_DIRS at that tree and
 * unsets XDG_CURRENT_DESKTOP. It then runs its checks and puts the old values back, so every
 * lookup must sit between those two steps.
 */
#include "DefaultApplication.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Test XDG folders: a user mimeapps.list and defaults.list, desktop entries, and system
// folders that hold nothing but the MIME database.
TEST(DefaultApplication, FollowsTheDesktopEntry)
{
    // Without xdg-mime the lookup cannot be exercised here, so the test is skipped rather than
    // failed.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    QTemporaryDir dir;
    const auto Path = [&dir](const QString &relative) { return dir.filePath(relative); };
    const QString config = Path(QStringLiteral("config"));
    const QString data = Path(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
    // xdg-mime takes a mimeapps.list entry only when its program exists; the
    // defaults.list of the data folder is taken as it stands.
    const QString program = Path(QStringLiteral("bin/goster"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("bin"))));
    ASSERT_TRUE(testsupport::WriteFileBytes(program, "#!/bin/sh\n"));
    // Owner read and execute are enough to make the stub script an existing program, which the
    // mimeapps.list entry needs before it is taken.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(testsupport::WriteFileBytes(config + QStringLiteral("/mimeapps.list"),
                                            "[Default Applications]\napplication/pdf=pdfgoster.desktop\n"));
    ASSERT_TRUE(testsupport::WriteFileBytes(data + QStringLiteral("/applications/defaults.list"),
                                            "[Default Applications]\ntext/plain=quoted.desktop\n"));
    // The Exec line ends in the %U field code; the .pdf check expects program plus --tek back,
    // with that code dropped.
    ASSERT_TRUE(testsupport::WriteFileBytes(data + QStringLiteral("/applications/pdfgoster.desktop"),
                                            "[Desktop Entry]\nType=Application\nName=PDF\nExec=" + program.toUtf8()
                                                + " --tek %U\n"));
    // A quoted path with a blank in it: the .txt check expects the unquoted path alone, with both
    // --new and %f gone, so a quoted first word is answered as just the program.
    ASSERT_TRUE(testsupport::WriteFileBytes(data + QStringLiteral("/applications/quoted.desktop"),
                                            "[Desktop Entry]\nType=Application\nName=Q\n"
                                            "Exec=\"/opt/my editor/edit\" --new %f\n"));
    // Kept so the process environment can be set back to what it was once the checks are done.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME"), oldData = qgetenv("XDG_DATA_HOME"),
                     oldDirs = qgetenv("XDG_DATA_DIRS"), oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    // The system folders hold no applications here, only the MIME database.
    const QString system = Path(QStringLiteral("system"));
    ASSERT_TRUE(QDir().mkpath(system));
    // A link to the host's MIME database lets extensions map to MIME types, while no system
    // desktop entries or default lists can interfere.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"), system + QStringLiteral("/mime")));
    qputenv("XDG_DATA_DIRS", system.toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_EQ(platform::DefaultApplicationCommand(QStringLiteral(".pdf")), program + QStringLiteral(" --tek"));
    // An extension in capitals and without its leading dot still reaches the PDF entry.
    EXPECT_EQ(platform::DefaultApplicationCommand(QStringLiteral("PDF")), program + QStringLiteral(" --tek"));
    EXPECT_EQ(platform::DefaultApplicationCommand(QStringLiteral(".txt")), QStringLiteral("/opt/my editor/edit"));
    // An extension with no known MIME type, and a known type with no default set, both answer an
    // empty string.
    EXPECT_EQ(platform::DefaultApplicationCommand(QStringLiteral(".xyzunknown")), QString());
    EXPECT_EQ(platform::DefaultApplicationCommand(QStringLiteral(".doc")), QString()) << "no .doc program set";
    EXPECT_EQ(platform::DefaultDesktopEntry(QStringLiteral("application/pdf")), QStringLiteral("pdfgoster.desktop"));
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_DATA_DIRS", oldDirs);
    // XDG_CURRENT_DESKTOP is set again only if it had a value before the test unset it.
    if (!oldDesktop.isEmpty())
        qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
}


} // namespace
