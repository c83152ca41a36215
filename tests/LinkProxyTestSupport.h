#pragma once

// A TCP proxy on 127.0.0.1 between clients and one server port, for the tests of a link
// that breaks at a chosen moment. It forwards both ways until told to drop the server's
// next answer; when that answer arrives it is thrown away and every link is cut, so the
// request reached the server and the client never hears back. Or it swallows the next
// answer of the oldest link and from then on forwards nothing on that link while keeping
// it open, as a link that dies without closing does; new links still work.

#include <QString>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

class LinkProxy
{
public:
    explicit LinkProxy(int targetPort) : m_target(targetPort)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LocalAddress(0);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listen, 16) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0
            || ::pipe2(m_wake, O_CLOEXEC) != 0) {
            m_error = QStringLiteral("the proxy cannot listen: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }

    ~LinkProxy()
    {
        m_stopping = true;
        Wake();
        if (m_thread.joinable())
            m_thread.join();
        for (const Link &link : m_links)
            CloseLink(link);
        for (int fd : {m_listen, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }

    LinkProxy(const LinkProxy &) = delete;
    LinkProxy &operator=(const LinkProxy &) = delete;

    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    /// The port clients connect to.
    int Port() const { return m_port; }

    /// The server's next answer, on whichever link, is dropped and every link cut.
    void DropNextAnswer()
    {
        m_dropNext = true;
        Wake();
    }
    /// Whether an answer was dropped and the links cut.
    bool AnswerDropped() const { return m_dropped.load(); }
    /// Counts the Firebird commits (op_commit, op_commit_retaining) clients send from now
    /// on; the answer to the nth is dropped and every link cut.
    void DropAnswerToCommit(int nth)
    {
        m_commitsToAnswer = nth;
        Wake();
    }
    /// The next answer on the oldest open link is swallowed, and that link goes dead
    /// without closing.
    void DeadenOldestLinkAtNextAnswer()
    {
        m_deadenNext = true;
        Wake();
    }
    /// Whether an answer was swallowed and its link went dead.
    bool LinkDeadened() const { return m_deadened.load(); }

private:
    struct Link
    {
        int client;
        int server;
        bool dead = false;
    };

    static sockaddr_in LocalAddress(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void Wake()
    {
        const char byte = 0;
        if (m_wake[1] >= 0)
            (void)!::write(m_wake[1], &byte, 1);
    }

    static void CloseLink(const Link &link)
    {
        ::shutdown(link.client, SHUT_RDWR);
        ::shutdown(link.server, SHUT_RDWR);
        ::close(link.client);
        ::close(link.server);
    }

    // Whether a client's request ends in a commit: the client sends one at once, as
    // the last packet of what it writes (the operation's number, then the transaction's
    // handle, four bytes each, big-endian).
    static bool EndsWithCommit(const char *data, ssize_t size)
    {
        if (size < 8)
            return false;
        const auto *op = reinterpret_cast<const unsigned char *>(data + size - 8);
        const unsigned code = (unsigned(op[0]) << 24) | (unsigned(op[1]) << 16) | (unsigned(op[2]) << 8) | op[3];
        constexpr unsigned kCommit = 30, kCommitRetaining = 50;
        return code == kCommit || code == kCommitRetaining;
    }

    static bool SendAll(int fd, const char *data, ssize_t size)
    {
        while (size > 0) {
            const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            size -= sent;
        }
        return true;
    }

    void Accept()
    {
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = LocalAddress(m_target);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        m_links.push_back({client, server});
    }

    void CutAll()
    {
        for (const Link &link : m_links)
            CloseLink(link);
        m_links.clear();
    }

    void Run()
    {
        std::vector<char> buffer(65536);
        while (!m_stopping) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            // A dead link is polled for nothing: its sockets stay open and silent.
            for (const Link &link : m_links) {
                fds.push_back({link.dead ? -1 : link.client, POLLIN, 0});
                fds.push_back({link.dead ? -1 : link.server, POLLIN, 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents & POLLIN) {
                char drain[64];
                (void)!::read(m_wake[0], drain, sizeof drain);
            }
            std::vector<size_t> closed;
            for (size_t i = 0; i < m_links.size(); ++i) {
                const Link link = m_links[i];
                if (link.dead)
                    continue;
                const pollfd &fromClient = fds[2 + 2 * i];
                const pollfd &fromServer = fds[3 + 2 * i];
                if (fromClient.revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::recv(link.client, buffer.data(), buffer.size(), 0);
                    if (got <= 0 || !SendAll(link.server, buffer.data(), got)) {
                        closed.push_back(i);
                        continue;
                    }
                    if (m_commitsToAnswer.load() > 0 && EndsWithCommit(buffer.data(), got)
                        && --m_commitsToAnswer == 0)
                        m_dropNext = true;
                }
                if (fromServer.revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::recv(link.server, buffer.data(), buffer.size(), 0);
                    if (got > 0 && i == 0 && m_deadenNext.exchange(false)) {
                        m_links[i].dead = true;
                        m_deadened = true;
                        continue;
                    }
                    if (got > 0 && m_dropNext.exchange(false)) {
                        // The request was served: its answer goes nowhere, and the
                        // links with it.
                        m_dropped = true;
                        CutAll();
                        closed.clear();
                        break;
                    }
                    if (got <= 0 || !SendAll(link.client, buffer.data(), got))
                        closed.push_back(i);
                }
            }
            for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
                CloseLink(m_links[*it]);
                m_links.erase(m_links.begin() + std::ptrdiff_t(*it));
            }
            if (fds[0].revents & POLLIN)
                Accept();
        }
    }

    int m_target = 0;
    int m_port = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    QString m_error;
    std::vector<Link> m_links;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_dropNext{false};
    std::atomic<bool> m_dropped{false};
    std::atomic<bool> m_deadenNext{false};
    std::atomic<int> m_commitsToAnswer{0};
    std::atomic<bool> m_deadened{false};
    std::thread m_thread;
};

} // namespace testsupport
