/*
 * Maps registry key paths onto folders and values onto "<name>.value" files below a root folder.
 * RegistryStore resolves a path's first part to a root key folder in rootKey, then
 * RegistryKey::descend walks the remaining parts, matching each folder by findEntry and creating
 * it when asked. Value calls go through findValueFile, which turns a name into its file, "@.value"
 * for the empty name. The only shared state is the root override behind a mutex; every other call
 * reads the file system anew, so a key caches nothing it found.
 */
#include "RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <array>

namespace platform {

namespace {

// Appended to every value name; valueNames strips it again, matching it without regard to case.
constexpr QLatin1StringView kValueSuffix(".value");
constexpr QLatin1StringView kDefaultValueName("@");

// Process-wide, so rootFolder and setRootFolder may run on different threads.
QMutex rootLock;
QString rootOverride;  // guarded by rootLock

// Lets callers join names straight on: "Registry" becomes "Registry/", "Registry/" stays.
QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString executableFolder()
{
    // applicationDirPath needs the application object; canonicalFilePath resolves links, so a link
    // to the executable still yields the real folder.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A usable key or value part: not empty, not "." or "..", no "/" and no zero.
bool usableName(QStringView name)
{
    // Each refused form would leave the key's folder or name another entry: ".." reaches the
    // parent, "/" a deeper folder.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

// Both separators split, and empty parts are dropped: "\HKLM\\SOFTWARE/" gives HKLM and SOFTWARE.
// The parts are views into path, which rootKey relies on to find where the rest begins.
QList<QStringView> splitPath(QStringView path)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    // Running to i == size closes the last part, which has no separator after it.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\' || path[i] == u'/') {
            if (i > start)
                parts.append(path.sliced(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The full name of a root key named in full or short form; empty for another name.
QString rootKeyName(QStringView name)
{
    struct RootKey { QLatin1StringView full, abbreviation; };
    static constexpr std::array<RootKey, 5> rootKeys{{
        {QLatin1StringView("HKEY_LOCAL_MACHINE"), QLatin1StringView("HKLM")},
        {QLatin1StringView("HKEY_CURRENT_USER"), QLatin1StringView("HKCU")},
        {QLatin1StringView("HKEY_CLASSES_ROOT"), QLatin1StringView("HKCR")},
        {QLatin1StringView("HKEY_USERS"), QLatin1StringView("HKU")},
        {QLatin1StringView("HKEY_CURRENT_CONFIG"), QLatin1StringView("HKCC")},
    }};
    for (const RootKey &key : rootKeys) {
        // Either form answers the full name, so a root folder is created under the full name.
        if (name.compare(key.full, Qt::CaseInsensitive) == 0 || name.compare(key.abbreviation, Qt::CaseInsensitive) == 0)
            return key.full;
    }
    return {};
}

// The entry of folder called name (exactly, else without regard to case; of several,
// the first in name order) among the entries that filters select; empty when none.
QString findEntry(const QString &folder, QStringView name, QDir::Filters filters)
{
    const QFileInfo exact(folder + name.toString());
    // The exact name is tried first to spare a folder listing; the type check keeps a file from
    // matching a key, or a folder a value.
    if (exact.exists() && (filters.testFlag(QDir::Dirs) ? exact.isDir() : exact.isFile()))
        return exact.fileName();
    // Sorting by name makes the choice fixed when "Foo" and "foo" both exist.
    const QStringList entries = QDir(folder).entryList(filters | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (sameName(entry, name))
            return entry;
    }
    return {};
}

QString valueFileName(QStringView valueName)
{
    // Empty gives "@.value", "DisplayVersion" gives "DisplayVersion.value".
    return (valueName.isEmpty() ? QString(kDefaultValueName) : valueName.toString()) + kValueSuffix;
}

// The file of the value called name in the key's folder; empty when there is none.
QString findValueFile(const QString &folder, QStringView name)
{
    // The empty name is let through for the default value, though usableName refuses it; an
    // invalid key's empty folder finds nothing.
    if (folder.isEmpty() || !(name.isEmpty() || usableName(name)))
        return {};
    const QString file = findEntry(folder, valueFileName(name), QDir::Files);
    return file.isEmpty() ? QString() : folder + file;
}

} // namespace

// --- RegistryKey ---------------------------------------------------------------------

RegistryKey RegistryKey::descend(QStringView subPath, bool create) const
{
    if (!isValid())
        return {};
    // Working on copies leaves this key unchanged; an empty subPath yields the same key.
    QString folder = m_folder;
    QString path = m_path;
    for (QStringView part : splitPath(subPath)) {
        if (!usableName(part))
            return {};
        QString entry = findEntry(folder, part, QDir::Dirs);
        if (entry.isEmpty()) {
            // mkdir without parents suffices, since folder exists at each step; the new folder
            // keeps the case given.
            if (!create || !QDir(folder).mkdir(part.toString()))
                return {};
            entry = part.toString();
        }
        // The name as stored on disk goes into the path, so the path keeps the existing case.
        folder += entry + u'/';
        path += u'\\' + entry;
    }
    return RegistryKey(folder, path);
}

RegistryKey RegistryKey::openSubkey(QStringView subPath) const
{
    return descend(subPath, false);
}

RegistryKey RegistryKey::createSubkey(QStringView subPath) const
{
    return descend(subPath, true);
}

bool RegistryKey::hasValue(QStringView name) const
{
    return !findValueFile(m_folder, name).isEmpty();
}

QString RegistryKey::readString(QStringView name, bool *found) const
{
    // Cleared first, so every early return reports the value as not found, an unreadable file
    // included.
    if (found)
        *found = false;
    const QString fileName = findValueFile(m_folder, name);
    if (fileName.isEmpty())
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Only one break goes: "26.02.01\n\n" reads as "26.02.01\n".
    if (bytes.endsWith('\n'))
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
    if (found)
        *found = true;
    return QString::fromUtf8(bytes);
}

bool RegistryKey::writeString(QStringView name, const QString &text) const
{
    if (!isValid() || !(name.isEmpty() || usableName(name)))
        return false;
    // An existing value of another case is replaced in its own file.
    QString fileName = findValueFile(m_folder, name);
    if (fileName.isEmpty())
        fileName = m_folder + valueFileName(name);
    // QSaveFile writes beside the target and renames on commit, so a reader sees the old text or
    // the new, never a part.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        // Discards the temporary file and leaves the old value in place.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool RegistryKey::deleteValue(QStringView name) const
{
    const QString fileName = findValueFile(m_folder, name);
    return !fileName.isEmpty() && QFile::remove(fileName);
}

QStringList RegistryKey::subkeyNames() const
{
    if (!isValid())
        return {};
    return QDir(m_folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QStringList RegistryKey::valueNames() const
{
    if (!isValid())
        return {};
    QStringList names;
    const QStringList files = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        // A file named just ".value" has no name and is skipped.
        if (file.size() <= kValueSuffix.size() || !file.endsWith(kValueSuffix, Qt::CaseInsensitive))
            continue;
        const QString name = file.chopped(kValueSuffix.size());
        names.append(name == kDefaultValueName ? QString() : name);
    }
    return names;
}

// --- RegistryStore -------------------------------------------------------------------

RegistryStore::RegistryStore(const QString &root)
    : m_root(withSlash(root.isEmpty() ? rootFolder() : root))
{
}

QString RegistryStore::rootFolder()
{
    {
        // The lock covers only the override; the environment lookup runs unlocked.
        QMutexLocker locker(&rootLock);
        if (!rootOverride.isEmpty())
            return rootOverride;
    }
    const QString fromEnvironment = qEnvironmentVariable("NUVATO_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return withSlash(fromEnvironment);
    // cleanPath resolves the "..": an executable in "/a/b" gives "/a/Registry/".
    return withSlash(QDir::cleanPath(executableFolder() + QStringLiteral("/.."))) + QStringLiteral("Registry/");
}

void RegistryStore::setRootFolder(const QString &folder)
{
    QMutexLocker locker(&rootLock);
    rootOverride = folder.isEmpty() ? QString() : withSlash(folder);
}

// rest must not be null; it is set only once a root key is named.
RegistryKey RegistryStore::rootKey(QStringView path, QStringView *rest, bool create) const
{
    const QList<QStringView> parts = splitPath(path);
    if (parts.isEmpty())
        return {};
    const QString name = rootKeyName(parts.first());
    if (name.isEmpty())
        return {};
    // The rest of the path: everything after the first part.
    *rest = path.sliced(parts.first().data() - path.data() + parts.first().size());

    QString entry = findEntry(m_root, name, QDir::Dirs);
    if (entry.isEmpty()) {
        // mkpath creates the store's root folder too when it is missing.
        if (!create || !QDir().mkpath(m_root + name))
            return {};
        entry = name;
    }
    return RegistryKey(m_root + entry + u'/', entry);
}

RegistryKey RegistryStore::openKey(QStringView path) const
{
    QStringView rest;
    // When rootKey fails, the invalid key's openSubkey answers invalid as well.
    return rootKey(path, &rest, false).openSubkey(rest);
}

RegistryKey RegistryStore::createKey(QStringView path) const
{
    QStringView rest;
    return rootKey(path, &rest, true).createSubkey(rest);
}

QString RegistryStore::readString(QStringView path, QStringView valueName, bool *found) const
{
    return openKey(path).readString(valueName, found);
}

bool RegistryStore::writeString(QStringView path, QStringView valueName, const QString &text) const
{
    // The key is created before the write, so its folders remain even when the write fails.
    return createKey(path).writeString(valueName, text);
}

bool RegistryStore::deleteKey(QStringView path) const
{
    // "HKLM" alone has one part and is refused; "HKLM\Foo" has two.
    if (splitPath(path).size() < 2)  // the root keys stay
        return false;
    const RegistryKey key = openKey(path);
    return key.isValid() && QDir(key.folder()).removeRecursively();
}

bool RegistryStore::deleteValue(QStringView path, QStringView valueName) const
{
    return openKey(path).deleteValue(valueName);
}

} // namespace platform
