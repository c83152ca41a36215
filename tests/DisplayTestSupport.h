#pragma once

// Window programs started as on a machine without a display: an environment holding
// nothing but a home folder (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), or one
// naming an X display that nobody serves, or one that accepts and never answers.

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

/// An X display name (":<n>") that no X server serves here: neither its socket file nor
/// its abstract socket exists. Servers that pick a free number themselves (xvfb-run -a)
/// start at 99 and go up; these numbers lie far above.
inline QString UnservedXDisplay()
{
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QByteArray listed = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    for (int n = 4700; n < 4800; ++n) {
        const QString path = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (!QFileInfo::exists(path) && !listed.contains(("@" + path + "\n").toUtf8()))
            return QStringLiteral(":%1").arg(n);
    }
    return QStringLiteral(":4799");
}

/// The environment of a program started without a display: HOME alone, and DISPLAY when
/// display is given.
inline QProcessEnvironment NoDisplayEnvironment(const QString &home, const std::optional<QString> &display)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    if (display)
        environment.insert(QStringLiteral("DISPLAY"), *display);
    return environment;
}

/// An X display on 127.0.0.1 that accepts and never answers, as a display that hangs
/// does: a program connecting to it waits in its application object's constructor.
class SilentXDisplay
{
public:
    SilentXDisplay()
    {
        for (int number = 40; number < 140 && m_number < 0; ++number) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(quint16(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                && ::listen(fd, 16) == 0) {
                m_fd = fd;
                m_number = number;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ~SilentXDisplay()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentXDisplay(const SilentXDisplay &) = delete;
    SilentXDisplay &operator=(const SilentXDisplay &) = delete;

    bool Ok() const { return m_number >= 0; }
    /// The DISPLAY value that names it.
    QString Name() const { return QStringLiteral("127.0.0.1:%1").arg(m_number); }

private:
    int m_fd = -1;
    int m_number = -1;
};

/// Whether process pid handles signal itself (its main has taken it).
inline bool CatchesSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signal - 1)) & 1;
        }
    return false;
}

} // namespace testsupport
