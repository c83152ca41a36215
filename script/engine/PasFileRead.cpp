#include "PasFileRead.h"

#include "OpenToRead.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pas {

namespace {

// One read or decode step: small enough that a stop is noticed well within 0.2 s.
constexpr qsizetype kPiece = 4 << 20;
constexpr qsizetype kFirstCapacity = 64 << 10;

} // namespace

bool ReadWholeFile(const QString &path, QByteArray &bytes, MemoryReservation &held, QString &why)
{
    // the open does not wait for a pipe's writer, which could be beyond any time limit
    QFile closer;   // closes the descriptor however the read ends
    struct stat st = {};
    if (!platform::OpenToRead(path, closer, st)) {
        why = closer.error() != QFileDevice::NoError ? closer.errorString() : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = QString::fromLocal8Bit(std::strerror(EISDIR));
        return false;
    }
    const int fd = closer.handle();
    // pipes, sockets and devices are asked whether data (or the writer's end) has come
    const bool waits = !S_ISREG(st.st_mode);
    // a regular file's size is a claim: taken against the bound first, and one byte more
    // shows its end without growing
    qsizetype capacity = !waits && st.st_size > 0 ? static_cast<qsizetype>(st.st_size) + 1 : kFirstCapacity;
    held.grow(static_cast<size_t>(capacity));
    bytes = QByteArray(capacity, Qt::Uninitialized);
    qsizetype used = 0;
    while (true) {
        CheckStop();
        if (used == capacity) {
            // the old buffer and the new one may both be there while it moves
            const qsizetype grown = capacity + std::max(capacity / 2, kFirstCapacity);
            held.grow(static_cast<size_t>(grown));
            bytes.resize(grown);
            held.shrink(static_cast<size_t>(capacity));
            capacity = grown;
        }
        if (waits) {
            pollfd p = {fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
            if (ready == 0 || (ready < 0 && errno == EINTR))
                continue;
        }
        const ssize_t n = ::read(fd, bytes.data() + used, static_cast<size_t>(std::min(capacity - used, kPiece)));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            why = QString::fromLocal8Bit(std::strerror(errno));
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        used += n;
    }
    bytes.truncate(used);
    return true;
}

bool DecodeUtf8(const QByteArray &bytes, QString &text, MemoryReservation &held)
{
    held.grow(static_cast<size_t>(bytes.size()) * sizeof(QChar));
    text.clear();
    text.reserve(bytes.size());
    QStringDecoder decoder(QStringDecoder::Utf8);
    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        CheckStop();
        // the decoder keeps a sequence cut between pieces for the next one
        text += decoder.decode(QByteArrayView(bytes).sliced(at, std::min(kPiece, bytes.size() - at)));
    }
    return !decoder.hasError();
}

} // namespace pas
