#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

// The registry store: a file-backed key tree standing in for the Windows registry, so
// that the installer can read uninstall entries (their "DisplayVersion", the Firebird
// server's entries) that setup programs, or the shell scripts of a demo, have written.
//
// Layout on disk (simple enough to write with `mkdir -p` and `printf`):
//
//     <root>/                                 the store's root folder (below)
//       HKEY_LOCAL_MACHINE/                   a root key: a top folder
//         SOFTWARE/WOW6432Node/Microsoft/     every key is a folder below its parent;
//           ...                               the 32-bit view is an ordinary subkey path
//             Uninstall/
//               Some Product_is1/
//                 DisplayVersion.value        one file per value: "<ValueName>.value",
//                 @.value                     the key's default (unnamed) value
//
// - A value file holds the value's text as UTF-8 (a byte-order mark is skipped). One
//   trailing line break (LF or CR LF) is dropped when reading, so that
//   `echo 26.02.01 > DisplayVersion.value` stores "26.02.01". Only string values exist.
// - Key and value names match without regard to case, like the registry's; a key or
//   value created here keeps the case it was given, and an existing one keeps its own.
// - Key paths are separated by "\" or "/"; the first part is the root key, either its
//   full name (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_USERS,
//   HKEY_CURRENT_CONFIG) or its short form (HKLM, HKCU, HKCR, HKU, HKCC). A name may not
//   be "." or "..", and a value name may not hold "/"; such paths open nothing.
// - The value name "@" is the default value's file, so no value can be called "@".
//
// The root folder (rootFolder()): the one set by setRootFolder() when set (tests), else
// the environment variable NUVATO_REGISTRY when set, else the folder "Registry/" beside
// the installer's folder, that is the parent of the running executable's folder plus
// "Registry/" (for /opt/nuvato/Installer/ninstl: /opt/nuvato/Registry/).
//
// Writes replace a value file atomically (written aside, then renamed). No operation
// throws: a failure answers false, an empty text or an invalid key.

namespace platform {

/// One open key of the registry store: a folder below the store's root. Opened
/// through RegistryStore; copying it is cheap.
class RegistryKey
{
public:
    /// An invalid key (what opening a missing key answers).
    RegistryKey() = default;

    /// Whether the key was opened (its folder existed or was created).
    bool isValid() const { return !m_folder.isEmpty(); }

    /// The key's path with the names as stored, joined by "\" ("HKEY_LOCAL_MACHINE\SOFTWARE").
    QString path() const { return m_path; }

    /// The key's folder, ending with "/"; empty for an invalid key.
    QString folder() const { return m_folder; }

    /// Whether the key has a value called name ("" for the default value).
    bool hasValue(QStringView name) const;

    /// The text of the value called name ("" for the default value); empty when there is
    /// no such value or it cannot be read, with *found (when given) saying which.
    QString readString(QStringView name, bool *found = nullptr) const;

    /// Sets the value called name ("" for the default value) to text, replacing the file
    /// atomically; false when the key is invalid, the name unusable or the write fails.
    bool writeString(QStringView name, const QString &text) const;

    /// Deletes the value called name; false when there is none or it cannot be deleted.
    bool deleteValue(QStringView name) const;

    /// The names of the key's subkeys, sorted without regard to case.
    QStringList subkeyNames() const;

    /// The names of the key's values ("" for the default value), sorted without regard
    /// to case.
    QStringList valueNames() const;

    /// The subkey at the relative path subPath; invalid when it does not exist.
    RegistryKey openSubkey(QStringView subPath) const;

    /// The subkey at the relative path subPath, created with its missing parents;
    /// invalid when that fails.
    RegistryKey createSubkey(QStringView subPath) const;

private:
    friend class RegistryStore;
    RegistryKey(QString folder, QString path) : m_folder(std::move(folder)), m_path(std::move(path)) {}
    RegistryKey descend(QStringView subPath, bool create) const;

    QString m_folder;
    QString m_path;
};

/// The registry store at one root folder (see RegistryKey for the layout). Key paths
/// start with the root key: "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft".
class RegistryStore
{
public:
    /// The store at root, or at rootFolder() when root is empty. The folder need not
    /// exist: then every key is missing until one is created.
    explicit RegistryStore(const QString &root = QString());

    /// This store's root folder, ending with "/".
    QString root() const { return m_root; }

    /// The registry store's place: the folder set by setRootFolder(), else
    /// $NUVATO_REGISTRY, else the parent of the executable's folder + "Registry/".
    static QString rootFolder();

    /// Points every store created afterwards without a root at folder (tests); an empty
    /// folder goes back to $NUVATO_REGISTRY or the default place.
    static void setRootFolder(const QString &folder);

    /// The key at path; invalid when it does not exist or path names no root key.
    RegistryKey openKey(QStringView path) const;

    /// The key at path, created with its missing parents; invalid when that fails.
    RegistryKey createKey(QStringView path) const;

    /// Whether the key at path exists.
    bool keyExists(QStringView path) const { return openKey(path).isValid(); }

    /// The text of the value called valueName of the key at path; empty when either is
    /// missing, with *found (when given) saying which.
    QString readString(QStringView path, QStringView valueName, bool *found = nullptr) const;

    /// Sets the value called valueName of the key at path (created when missing) to text;
    /// false when that fails.
    bool writeString(QStringView path, QStringView valueName, const QString &text) const;

    /// The subkey names of the key at path; empty when it is missing.
    QStringList subkeyNames(QStringView path) const { return openKey(path).subkeyNames(); }

    /// The value names of the key at path; empty when it is missing.
    QStringList valueNames(QStringView path) const { return openKey(path).valueNames(); }

    /// Deletes the key at path with all its subkeys and values; false when it does not
    /// exist, is a root key, or cannot be deleted entirely.
    bool deleteKey(QStringView path) const;

    /// Deletes the value called valueName of the key at path; false when there is none.
    bool deleteValue(QStringView path, QStringView valueName) const;

private:
    // The root key's folder named by path's first part, and the rest of path after it.
    RegistryKey rootKey(QStringView path, QStringView *rest, bool create) const;

    QString m_root;
};

} // namespace platform
