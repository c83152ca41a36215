/*
 * Translates between Windows paths and this system's paths through a Wine prefix's dosdevices
 * folder. The prefix comes from WINEPREFIX or else ~/.wine. Drive letters are the entries c: to y:
 * there that are folders. wineLocalPath walks a Windows path name by name, matching each without
 * regard to case; wineWindowsPath maps back to the first drive containing the file, or else to Z:.
 */
#include "WinePrefix.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {

QString dosDevices()
{
    // The trailing slash lets callers append an entry name directly.
    return winePrefixFolder() + QStringLiteral("/dosdevices/");
}

// The entry of folder named name without regard to case: the exact name first.
QString entryIgnoringCase(const QString &folder, const QString &name)
{
    // An exact match spares a folder listing.
    if (QFileInfo::exists(folder + name))
        return name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    // With no match the name is kept, so a path to an entry that does not exist yet still forms.
    return name;
}

} // namespace

QString winePrefixFolder()
{
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    // An empty WINEPREFIX means ~/.wine.
    return prefix.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : QDir::cleanPath(prefix);
}

QStringList wineInstallDrives()
{
    // Only c: to y: count, so a:, b: and z: are skipped; "d:" yields "D".
    static const QRegularExpression driveName(QStringLiteral("^[c-y]:$"));
    QStringList drives;
    const QFileInfoList entries =
        QDir(dosDevices()).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries)
        if (driveName.match(entry.fileName()).hasMatch() && entry.isDir())
            drives << entry.fileName().left(1).toUpper();
    return drives;
}

QString wineLocalPath(const QString &windowsPath)
{
    // Matches "D:\Games" and a bare "D:", but not "D:Games".
    static const QRegularExpression drivePath(QStringLiteral("^([A-Za-z]):(?:[\\\\/]|$)"));
    const QRegularExpressionMatch match = drivePath.match(windowsPath);
    if (!match.hasMatch())
        return QString();
    QString local = dosDevices() + match.captured(1).toLower() + QStringLiteral(":/");
    if (!QFileInfo(local).isDir())
        return QString();
    // For "C:\Foo\" the names are "Foo" and "", giving ".../c:/Foo/": the trailing separator is
    // kept, while a doubled one collapses.
    const QStringList names = windowsPath.mid(match.capturedLength()).split(QRegularExpression(QStringLiteral("[\\\\/]")));
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).isEmpty())
            continue;
        // Each name is searched inside the path built so far, so case is matched level by level.
        local += entryIgnoringCase(local, names.at(i));
        if (i + 1 < names.size())
            local += u'/';
    }
    return local;
}

QString wineWindowsPath(const QString &localPath)
{
    const bool folder = localPath.endsWith(u'/');
    // The canonical path is empty for a path that does not exist, which then stays on Z:.
    const QString canonical = QFileInfo(localPath).canonicalFilePath();
    // /home/u/x becomes Z:/home/u/x before the slashes turn into backslashes.
    QString windows = QStringLiteral("Z:") + QDir::cleanPath(QFileInfo(localPath).absoluteFilePath());
    for (const QString &letter : wineInstallDrives()) {
        const QString drive = QFileInfo(dosDevices() + letter.toLower() + u':').canonicalFilePath();
        // Comparing against drive plus '/' keeps a drive at /p/bar from matching /p/barbaz; drives
        // are tried in name order, and the first match wins.
        if (!canonical.isEmpty() && !drive.isEmpty() && (canonical == drive || canonical.startsWith(drive + u'/'))) {
            // With drive c: at /p/drive_c, /p/drive_c/Games gives "C:/Games".
            windows = letter + u':' + canonical.mid(drive.size());
            break;
        }
    }
    windows.replace(u'/', u'\\');
    // A bare "C:" becomes "C:\", and so does any path given with a trailing slash.
    if ((folder || windows.size() == 2) && !windows.endsWith(u'\\'))
        windows += u'\\';
    return windows;
}

} // namespace platform
