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

/// Writes a file's whole new content; false with the reason in `error` (and, when asked,
/// the errno of the failed call in `errorNumber`) when it cannot.
/// A regular file, or a new one, is replaced at once through a temporary file beside it,
/// so that a failed write leaves the old content. A path that names a device, a pipe or
/// a socket is written into, as any program writes to it (a pipe only while something
/// reads it): replacing it would put a regular file in the device's place (as root even
/// /dev/null), and a full device's error would go unseen.
inline bool WriteWholeFile(const QString &fileName, const QByteArray &bytes, QString &error, int *errorNumber = nullptr)
{
    const auto failed = [&](const QString &text) {
        if (errorNumber)
            *errorNumber = errno;
        error = text;
        return false;
    };
    errno = 0;
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // a pipe nobody reads is refused at once instead of waiting for a reader
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return failed(QString::fromLocal8Bit(std::strerror(errno)));
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        QFile f;
        if (!f.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            const bool result = failed(f.errorString());
            ::close(fd);
            return result;
        }
        if (f.write(bytes) != bytes.size())
            return failed(f.errorString());
        error = f.errorString();
        return true;
    }
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return failed(f.errorString());
    error = f.errorString();
    return true;
}

} // namespace platform
