#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

/// Writes a file's whole new content; false with the reason in `error` when it cannot.
/// A regular file, or a new one, is replaced at once through a temporary file beside it,
/// so that a failed write leaves the old content. A path that names a device, a pipe or
/// a socket is written into, as any program writes to it (a pipe only while something
/// reads it): replacing it would put a regular file in the device's place (as root even
/// /dev/null), and a full device's error would go unseen.
inline bool WriteWholeFile(const QString &fileName, const QByteArray &bytes, QString &error)
{
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // a pipe nobody reads is refused at once instead of waiting for a reader
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        QFile f;
        if (!f.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            error = f.errorString();
            return false;
        }
        const bool ok = f.write(bytes) == bytes.size();
        error = f.errorString();
        return ok;
    }
    QSaveFile f(fileName);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
    error = f.errorString();
    return ok;
}

} // namespace platform
