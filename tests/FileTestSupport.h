#pragma once

// Small tools for tests that check files byte by byte.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace testsupport {

/// The whole file; empty when it cannot be read.
inline QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes bytes as the whole file; whether that worked.
inline bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// Grows the file at path (made when missing) to size bytes: with spaces after what it
/// holds, so that a JSON or text file still says the same, or, when sparse, with a hole
/// that takes no disk. Whether that worked.
inline bool GrowFile(const QString &path, qint64 size, bool sparse = false)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size()))
        return false;
    const qint64 pad = size - file.size();
    if (!sparse && pad > 0 && file.write(QByteArray(pad, ' ')) != pad)
        return false;
    return file.resize(size);
}

/// The names in a folder, hidden ones included, sorted by name.
inline QStringList FolderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

/// A small disk of its own: a tmpfs of the given size mounted on a fresh folder, and
/// unmounted again when the object goes. Mounting needs root; Mounted() says whether it
/// worked, and Why() why not, for the test's skip.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (!m_dir.isValid()) {
            m_why = "no temporary folder";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.c_str())
            != 0) {
            m_why = std::string("cannot mount a tmpfs (") + std::strerror(errno) + ")";
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string &Why() const { return m_why; }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }
    /// Bytes still free on the disk.
    qint64 FreeBytes() const
    {
        struct statvfs info;
        if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
            return -1;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

} // namespace testsupport
