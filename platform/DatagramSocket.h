#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A UDP socket over IPv4 for the small request-and-replies exchanges of the family
// (asking the SQL Server browsers of the network), on the system's own sockets: the
// programs that ask need not load Qt's network module at their start.

namespace platform {

/// One datagram received, with where it came from.
struct ReceivedDatagram
{
    QByteArray data;
    QString sender;          ///< dotted IPv4 address
    quint16 senderPort = 0;
};

/// An IPv4 UDP socket that may send to the broadcast address. Not copyable; closed when
/// destroyed.
class DatagramSocket
{
public:
    DatagramSocket();
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket &) = delete;
    DatagramSocket &operator=(const DatagramSocket &) = delete;

    /// Binds to port on every IPv4 interface (0: a free port the system chooses); false,
    /// with ErrorString(), when the system refuses.
    bool Bind(quint16 port = 0);

    /// The port the socket is bound to; 0 before Bind.
    quint16 LocalPort() const;

    /// Sends data to address (IPv4 text, "255.255.255.255" for the broadcast) and port;
    /// false, with ErrorString(), when address is not IPv4 text or the system refuses.
    bool SendTo(const QByteArray &data, const QString &address, quint16 port);

    /// The next datagram, waiting up to timeoutMs for it; nothing when none came in time
    /// (ErrorString() is then empty) or the socket failed (ErrorString() says why).
    std::optional<ReceivedDatagram> Receive(int timeoutMs);

    /// Why the last call failed; empty after a success or a silence.
    QString ErrorString() const { return m_error; }

private:
    bool Fail(const QString &what);

    int m_fd = -1;
    QString m_error;
};

} // namespace platform
