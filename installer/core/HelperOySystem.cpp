// TUtils: version resources and the registry.
#include "HelperOyUtils.h"

#include "ExeVersionInfo.h"
#include "InstalledPackages.h"
#include "RegistryStore.h"

#include <QRegularExpression>

#include <algorithm>

using platform::ExeVersionInfo;
using platform::RegistryKey;
using platform::RegistryStore;

namespace {

const QString kUninstallKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
const QString kUninstallKey32 =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

// The original's Trim: every character up to the blank (controls included) goes at
// both ends.
QString trimControlsAndBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString TUtils::ExeVersion(const QString &fileName, const QString &value)
{
    return trimControlsAndBlanks(ExeVersionInfo::fromFile(fileName).value(value));
}

QString TUtils::ExeVersionRegistry(const QString &installerName)
{
    const RegistryStore registry;
    const QString displayVersion = QStringLiteral("DisplayVersion");
    const QString version = registry.readString(kUninstallKey32 + installerName, displayVersion);
    if (!version.isEmpty())
        return version;
    return registry.readString(kUninstallKey + installerName, displayVersion);
}

bool TUtils::FireBirdIsInstall()
{
    const RegistryStore registry;
    if (registry.keyExists(kUninstallKey + QStringLiteral("FBDBServer_2_1_is1"))
        || registry.keyExists(kUninstallKey + QStringLiteral("FBDBServer_2_5_is1")))
        return true;
    // On Linux the server usually comes from the distribution ("firebird3.0-server",
    // "firebird2.5-super", ...), which writes no uninstall entry. Only the server
    // packages count: client libraries and utilities alone serve no database.
    static const QRegularExpression serverPackage(
        QStringLiteral("^firebird\\d+(\\.\\d+)*-(server|server-core|super|classic|superclassic)$"));
    const QStringList packages = platform::installedPackages();
    return std::any_of(packages.cbegin(), packages.cend(),
                       [](const QString &name) { return serverPackage.match(name).hasMatch(); });
}

bool TUtils::GetRegistry(const QString &rootKey, const QString &key,
                         const std::function<void(const RegistryKey &)> &proc)
{
    const RegistryKey opened = RegistryStore().openKey(rootKey + u'\\' + key);
    if (!opened.isValid())
        return false;
    if (proc)
        proc(opened);
    return true;
}
