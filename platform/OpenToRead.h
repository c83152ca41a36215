#pragma once

#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

/// Opens fileName for reading into file, which then owns the descriptor, and fills info
/// with what was opened, so that the caller checks the very file it reads (a regular
/// file, a pipe, a device) rather than what the name says at another moment. The open
/// never waits: a pipe without a writer opens at once (the descriptor stays non-blocking,
/// so a caller that reads a pipe or device waits for its data itself). False, with file closed, when the
/// file cannot be opened or examined: errno says why, or file's error when it refused
/// the descriptor.
inline bool OpenToRead(const QString &fileName, QFile &file, struct stat &info)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &info) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return false;
    }
    return true;
}

} // namespace platform
