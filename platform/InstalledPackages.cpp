#include "InstalledPackages.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

QMutex statusFileMutex;
QString statusFileOverride;

bool isInstalledStatus(const QByteArray &status)
{
    // "Status: <want> <flag> <state>": only a fully installed package counts, not one
    // that was removed with its configuration kept or is half-configured.
    const QList<QByteArray> words = status.simplified().split(' ');
    return words.size() == 3 && words.at(1) == "ok" && words.at(2) == "installed";
}

} // namespace

QString packageStatusFile()
{
    QMutexLocker lock(&statusFileMutex);
    return statusFileOverride.isEmpty() ? QStringLiteral("/var/lib/dpkg/status") : statusFileOverride;
}

void setPackageStatusFile(const QString &statusFile)
{
    QMutexLocker lock(&statusFileMutex);
    statusFileOverride = statusFile;
}

QStringList installedPackages()
{
    QFile file(packageStatusFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    QByteArray package;
    bool installed = false;
    // Stanzas are separated by blank lines; continuation lines start with a blank.
    auto endStanza = [&] {
        if (installed && !package.isEmpty())
            names.append(QString::fromUtf8(package));
        package.clear();
        installed = false;
    };
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            endStanza();
            continue;
        }
        if (line.startsWith(' ') || line.startsWith('\t'))
            continue;
        if (line.startsWith("Package:"))
            package = line.mid(8).trimmed();
        else if (line.startsWith("Status:"))
            installed = isInstalledStatus(line.mid(7));
    }
    endStanza();
    return names;
}

} // namespace platform
