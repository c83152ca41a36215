// TUtils: the internet time (SNTP) and the enciphered socket message.
#include "HelperOyUtils.h"

#include "HelperOyEventWait.h"
#include "OyVariant.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <optional>

namespace {

// --- SNTP --------------------------------------------------------------------------

constexpr int kPasses = 5;
// The wait for each server until SetInternetDateTimeout sets another. With the six default servers
// and five passes, a run in which no server answers can take 5 × 6 × 5000 ms = 150 s, plus name
// lookups.
constexpr int kDefaultTimeoutMs = 5000;
constexpr quint16 kNtpPort = 123;
// An SNTP message without optional fields. The client's transmit timestamp is written at byte 40,
// and the server echoes it back as the originate timestamp at byte 24.
constexpr int kNtpPacketSize = 48;
// Seconds from 1900-01-01 (NTP's epoch) to 1970-01-01.
constexpr qint64 kNtpToUnixSeconds = 2208988800LL;

// Used as the starting list and again whenever SetInternetDateServers is given an empty list.
QStringList defaultTimeServers()
{
    return {QStringLiteral("0.pool.ntp.org"),      QStringLiteral("1.pool.ntp.org"),
            QStringLiteral("2.pool.ntp.org"),      QStringLiteral("3.pool.ntp.org"),
            QStringLiteral("europe.pool.ntp.org"), QStringLiteral("tr.pool.ntp.org")};
}

// Process-wide settings that GetInternetDate reads and the setters write. Every access goes
// through mutex.
struct TimeSettings
{
    QMutex mutex;
    QStringList servers = defaultTimeServers();
    int timeoutMs = kDefaultTimeoutMs;
};

// A function-local static, so it is built on first use and its construction is thread-safe.
TimeSettings &timeSettings()
{
    static TimeSettings settings;
    return settings;
}

// The earliest date a server may answer: a clock that is further back is wrong.
qint64 earliestPlausibleMSecs()
{
    // GetInternetDate needs an answer strictly later than this moment, so a server that reports an
    // older time is skipped like one that stays silent.
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

// A 64-bit NTP timestamp as milliseconds since 1970. The 32-bit seconds wrap in 2036:
// a value with the top bit clear belongs to the next era.
qint64 ntpToUnixMSecs(const uchar *timestamp)
{
    qint64 seconds = qFromBigEndian<quint32>(timestamp);
    const quint32 fraction = qFromBigEndian<quint32>(timestamp + 4);
    if (seconds < 0x80000000LL)
        seconds += 0x100000000LL;
    // Example: a fraction of 0x80000000 adds (2^31 × 1000) >> 32 = 500 ms. Seconds with the top
    // bit clear have 2^32 added before the shift to 1970.
    return (seconds - kNtpToUnixSeconds) * 1000 + ((qint64(fraction) * 1000) >> 32);
}

void unixMSecsToNtp(qint64 msecs, uchar *timestamp)
{
    // Only the low 32 bits of the seconds are kept, which is how the era wraps. The fraction
    // scales milliseconds to parts of 2^32; for example 250 ms gives (250 << 32) / 1000 =
    // 0x40000000.
    const quint32 seconds = quint32((msecs / 1000 + kNtpToUnixSeconds) & 0xFFFFFFFFLL);
    const quint32 fraction = quint32(((msecs % 1000) << 32) / 1000);
    qToBigEndian(seconds, timestamp);
    qToBigEndian(fraction, timestamp + 4);
}

struct TimeServer
{
    QString host;
    quint16 port = kNtpPort;
};

// "host", "host:port", "[v6 address]:port" or a bare IPv6 address.
std::optional<TimeServer> parseServer(const QString &text)
{
    // Examples: "host:123" gives port 123, "[v6]" keeps the default port, and "[v6]x", "host:",
    // "host:0" and "[]" all give nothing.
    TimeServer server;
    const QString entry = text.trimmed();
    qsizetype portAt = -1;
    if (entry.startsWith(u'[')) {
        const qsizetype close = entry.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        server.host = entry.mid(1, close - 1);
        if (close + 1 < entry.size()) {
            if (entry.at(close + 1) != u':')
                return std::nullopt;
            portAt = close + 2;
        }
    } else if (entry.count(u':') == 1) {
        portAt = entry.indexOf(u':') + 1;
        server.host = entry.left(portAt - 1);
    } else {
        server.host = entry;
    }
    if (portAt >= 0) {
        bool ok = false;
        // An empty or non-numeric port text fails toUInt, and a port of 0 or above 65535 is
        // rejected, so the whole entry is refused.
        const uint port = entry.mid(portAt).toUInt(&ok);
        if (!ok || port == 0 || port > 0xFFFF)
            return std::nullopt;
        server.port = quint16(port);
    }
    if (server.host.isEmpty())
        return std::nullopt;
    return server;
}

bool sameAddress(const QHostAddress &a, const QHostAddress &b)
{
    // ConvertV4MappedToIPv4 treats an IPv4 sender and its IPv4-mapped IPv6 form as equal, so an
    // answer is not dropped when the stack reports it in the other form.
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// Asks one server once; the date-time it answers, as milliseconds since 1970, or
// nothing when it cannot be reached or stays silent for timeoutMs.
std::optional<qint64> askTimeServer(const TimeServer &server, int timeoutMs)
{
    // A literal address skips the lookup. A name is resolved with the blocking
    // QHostInfo::fromName, and the first IPv4 result is preferred over the first address of any
    // kind.
    QHostAddress address(server.host);
    if (address.isNull()) {
        const QHostInfo info = QHostInfo::fromName(server.host);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            return std::nullopt;
        address = info.addresses().constFirst();
        for (const QHostAddress &candidate : info.addresses())
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                address = candidate;
                break;
            }
    }

    QUdpSocket socket;
    // Binds to the wildcard address of the target's family on a port the system picks, so the
    // answer comes back to this socket.
    if (!socket.bind(address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::AnyIPv6)
                                                                         : QHostAddress(QHostAddress::AnyIPv4),
                     0))
        return std::nullopt;

    // Client request: leap indicator 0, version 3, mode 3. Our transmit time comes back
    // as the answer's originate time, which tells the answer from stray datagrams.
    QByteArray request(kNtpPacketSize, '\0');
    request[0] = char(0x1B);
    const qint64 sentAt = QDateTime::currentMSecsSinceEpoch();
    unixMSecsToNtp(sentAt, reinterpret_cast<uchar *>(request.data()) + 40);
    // A partial write counts as a failure.
    if (socket.writeDatagram(request, address, server.port) != request.size())
        return std::nullopt;

    // One deadline covers the whole wait, so stray datagrams that wake the socket do not extend
    // it.
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // The socket waits only when its queue is empty. Datagrams already queued are all examined
        // first.
        if (!socket.hasPendingDatagrams()) {
            const qint64 remaining = deadline.remainingTime();
            if (remaining <= 0 || !socket.waitForReadyRead(int(remaining)))
                return std::nullopt;
        }
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            const qint64 receivedAt = QDateTime::currentMSecsSinceEpoch();
            const QByteArray reply = datagram.data();
            // Datagrams from another address, or shorter than a full packet, are skipped and the
            // wait goes on.
            if (!sameAddress(datagram.senderAddress(), address) || reply.size() < kNtpPacketSize)
                continue;
            const auto *bytes = reinterpret_cast<const uchar *>(reply.constData());
            const int mode = bytes[0] & 0x07;
            const int stratum = bytes[1];
            // Mode 4 is a server's answer; stratum 0 a "kiss of death" with no time.
            if (mode != 4 || stratum == 0 || reply.mid(24, 8) != request.mid(40, 8))
                continue;
            // An answer whose transmit timestamp is zero carries no time and is skipped.
            if (qFromBigEndian<quint64>(bytes + 40) == 0)
                continue;
            const qint64 transmit = ntpToUnixMSecs(bytes + 40);
            // A zero receive timestamp falls back to the transmit time, so the offset is then
            // worked out from the transmit time alone.
            const qint64 receive = qFromBigEndian<quint64>(bytes + 32) == 0 ? transmit : ntpToUnixMSecs(bytes + 32);
            // The usual clock offset: half of what the two legs of the trip disagree by.
            const qint64 offset = ((receive - sentAt) + (transmit - receivedAt)) / 2;
            // Example: sentAt 1000, server receive 1600, server transmit 1610 and receivedAt 1020
            // give ((600) + (590)) / 2 = 595, so the result is 1020 + 595 = 1615.
            return receivedAt + offset;
        }
    }
}

// --- socket message ---------------------------------------------------------------

constexpr int kConnectTimeoutMs = 5000;
constexpr int kSendTimeoutMs = 5000;
constexpr int kFirstAnswerWaitMs = 500;

// Produces the key that SocketMsg uses both to encipher its request with MadSifrele and to
// decipher the answer with MadSifreCoz, so both calls must see the same text.
QString buildSocketKey()
{
    QString key;
    for (int i = 0; i < 12; ++i)
        key += QChar(u'a' + (i * 5 + 7) % 26);
    key.insert(4, QString::number(0x7e3 * 3));
    key += QChar(u'K' ^ 0x20);
    return key;
}

} // namespace

double TUtils::GetInternetDate()
{
    // The settings are copied under the lock, and the lock is released before any network call, so
    // the setters are never held up by a slow lookup.
    QStringList servers;
    int timeoutMs;
    {
        TimeSettings &settings = timeSettings();
        QMutexLocker lock(&settings.mutex);
        servers = settings.servers;
        timeoutMs = settings.timeoutMs;
    }
    const qint64 earliest = earliestPlausibleMSecs();
    // Each pass asks every server in list order. The first answer later than
    // earliestPlausibleMSecs is returned at once. An entry that parseServer rejects is warned
    // about again on every pass.
    for (int pass = 0; pass < kPasses; ++pass) {
        for (const QString &entry : std::as_const(servers)) {
            const std::optional<TimeServer> server = parseServer(entry);
            if (!server) {
                qWarning("GetInternetDate: unusable time server \"%s\"", qPrintable(entry));
                continue;
            }
            const std::optional<qint64> msecs = askTimeServer(*server, timeoutMs);
            if (msecs && *msecs > earliest)
                return TDateTimeValue::FromDateTime(QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC)).days;
        }
    }
    // 0 means that no server gave a usable answer in any pass.
    return 0;
}

QStringList TUtils::InternetDateServers()
{
    TimeSettings &settings = timeSettings();
    QMutexLocker lock(&settings.mutex);
    return settings.servers;
}

void TUtils::SetInternetDateServers(const QStringList &servers)
{
    TimeSettings &settings = timeSettings();
    QMutexLocker lock(&settings.mutex);
    // An empty list restores the defaults, so the list GetInternetDate copies is never empty.
    settings.servers = servers.isEmpty() ? defaultTimeServers() : servers;
}

int TUtils::InternetDateTimeout()
{
    TimeSettings &settings = timeSettings();
    QMutexLocker lock(&settings.mutex);
    return settings.timeoutMs;
}

void TUtils::SetInternetDateTimeout(int milliseconds)
{
    TimeSettings &settings = timeSettings();
    QMutexLocker lock(&settings.mutex);
    // Zero or a negative value restores kDefaultTimeoutMs rather than producing a wait that ends
    // at once.
    settings.timeoutMs = milliseconds > 0 ? milliseconds : kDefaultTimeoutMs;
}

QString TUtils::SocketKey()
{
    // A function-local static: the key is built on the first call and shared by every later one.
    static const QString key = buildSocketKey();
    return key;
}

// Connects, sends msg as one enciphered line and, when wait is above 0, reads one enciphered line
// back. Any failure along the way returns an empty string.
QString TUtils::SocketMsg(const QString &msg, int wait, const QString &ipAdr, quint16 port)
{
    // The socket moves on only while events are processed.
    if (!QCoreApplication::instance()) {
        qWarning("SocketMsg: there is no application object to run the event loop");
        return QString();
    }
    QTcpSocket socket;
    socket.connectToHost(ipAdr, port);
    // The wait ends early once the socket is connected, or once it has fallen back to unconnected,
    // which is how a refused or failed connection shows. Otherwise it gives up after
    // kConnectTimeoutMs.
    helperoy::WaitWithEvents(kConnectTimeoutMs, [&socket] {
        return socket.state() == QAbstractSocket::ConnectedState
            || socket.state() == QAbstractSocket::UnconnectedState;
    });
    if (socket.state() != QAbstractSocket::ConnectedState)
        return QString();

    // The enciphered text goes out as Latin-1, ended by CR LF, which closes the line the peer
    // reads.
    const QByteArray message = MadSifrele(msg, SocketKey()).toLatin1() + "\r\n";
    if (socket.write(message) != message.size())
        return QString();
    const bool sent = helperoy::WaitWithEvents(kSendTimeoutMs, [&socket] {
        return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState;
    });
    // wait is the number of seconds to wait for an answer, bounded to 0–255. With 0 the message is
    // sent and an empty string comes back without reading anything.
    wait = qBound(0, wait, 255);
    if (!sent || socket.bytesToWrite() > 0 || wait == 0)
        return QString();

    // The peer answers one line; read it once it is complete or the peer has closed.
    helperoy::WaitWithEvents(kFirstAnswerWaitMs + wait * 1000, [&socket] {
        return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState;
    });
    // Whatever has arrived is read even when the wait timed out, so a partial line can come
    // through.
    const QString answer = QString::fromLatin1(socket.readAll()).trimmed();
    // abort closes the connection at once without a graceful shutdown, since nothing is left to
    // send.
    socket.abort();
    if (answer.isEmpty())
        return QString();
    // A "^M" in the deciphered answer becomes CR LF, the same marker that TStr::OyLangStrEncode
    // writes for line breaks.
    return MadSifreCoz(answer, SocketKey()).replace(QStringLiteral("^M"), QStringLiteral("\r\n")).trimmed();
}
