/*
 * Wraps a system IPv4 UDP socket with broadcasting allowed. Each call reports failure by its
 * return value and leaves the reason in m_error, which Fail builds from errno. If the socket
 * cannot be created, m_fd stays -1, and every later call then returns false or nothing at once.
 * Receive waits with poll against one deadline and then reads without blocking, so retries never
 * wait past the timeout.
 */
#include "DatagramSocket.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

DatagramSocket::DatagramSocket()
    : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
    if (m_fd < 0) {
        Fail(QStringLiteral("socket"));
        return;
    }
    const int on = 1;
    // Sending to the broadcast address needs this option. If it fails, the socket is still open,
    // with m_error set.
    if (::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        Fail(QStringLiteral("SO_BROADCAST"));
}

DatagramSocket::~DatagramSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Reads errno, so it has to follow the failing system call before anything else can change errno.
// It returns false so callers can return its result directly.
bool DatagramSocket::Fail(const QString &what)
{
    m_error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool DatagramSocket::Bind(quint16 port)
{
    if (m_fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return Fail(QStringLiteral("bind"));
    m_error.clear();
    return true;
}

quint16 DatagramSocket::LocalPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // 0 also on any failure.
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

bool DatagramSocket::SendTo(const QByteArray &data, const QString &address, quint16 port)
{
    if (m_fd < 0)
        return false;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    const QString text = address.trimmed();
    // Only dotted IPv4 text is accepted; host names are rejected here.
    if (text.isEmpty() || inet_pton(AF_INET, text.toLatin1().constData(), &target.sin_addr) != 1) {
        m_error = QStringLiteral("not an IPv4 address: \"%1\"").arg(address);
        return false;
    }
    for (;;) {
        const ssize_t sent = ::sendto(m_fd, data.constData(), size_t(data.size()), 0,
                                      reinterpret_cast<const sockaddr *>(&target), sizeof target);
        // A UDP send goes whole or not at all, so a short count gets its own message; an
        // interrupted call is tried again.
        if (sent == data.size()) {
            m_error.clear();
            return true;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        return sent < 0 ? Fail(QStringLiteral("sendto ") + text) : (m_error = QStringLiteral("datagram cut short"), false);
    }
}

std::optional<ReceivedDatagram> DatagramSocket::Receive(int timeoutMs)
{
    m_error.clear();
    if (m_fd < 0)
        return std::nullopt;
    // One deadline covers the whole wait, so after an interruption or an empty read poll waits
    // only what is left. A negative timeout becomes 0, which polls once without waiting.
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (;;) {
        pollfd wait{m_fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            Fail(QStringLiteral("poll"));
            return std::nullopt;
        }
        if (ready == 0)
            return std::nullopt;
        // The largest payload an IPv4 datagram carries.
        QByteArray buffer(65507, Qt::Uninitialized);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // MSG_DONTWAIT keeps a datagram that poll reported but that is already gone from blocking
        // the call; EAGAIN loops back to poll for the rest of the time.
        const ssize_t n = ::recvfrom(m_fd, buffer.data(), size_t(buffer.size()), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr *>(&from), &length);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0) {
            Fail(QStringLiteral("recvfrom"));
            return std::nullopt;
        }
        // The buffer is cut to the bytes received: a 40-byte reply leaves 40 bytes.
        buffer.truncate(int(n));
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        return ReceivedDatagram{buffer, QString::fromLatin1(text), ntohs(from.sin_port)};
    }
}

} // namespace platform
