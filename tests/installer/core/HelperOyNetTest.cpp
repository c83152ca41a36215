/*
 * Tests TUtils::GetInternetDate and TUtils::SocketMsg against fakes on the loopback address.
 * FakeTimeServer answers SNTP requests on its own thread in one of four ways. The InternetDateTest
 * fixture points GetInternetDate at these servers with a short per-server timeout, then restores
 * the default list and timeout. FakeMessagePeer is a TCP server run by the main thread's event
 * loop: it deciphers each line under the socket key, records it, and answers as its Peer behaviour
 * says. The tests check the returned date or answer, how often each fake was asked, and how long
 * the call took.
 */
#include "HelperOyUtils.h"
#include "OyVariant.h"

#include "AppTestSupport.h"
#include "PortTestSupport.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// --- a time server on 127.0.0.1 ---------------------------------------------------------

constexpr qint64 kNtpToUnixSeconds = 2208988800LL;

// Builds an 8-byte NTP timestamp in big-endian order. The first four bytes hold whole seconds
// since 1900. The last four hold the millisecond remainder as a fraction of 2^32; for example, 500
// ms gives (500 << 32) / 1000 = 0x80000000, half a second.
QByteArray ntpTimestamp(const QDateTime &when)
{
    QByteArray bytes(8, '\0');
    const qint64 msecs = when.toMSecsSinceEpoch();
    qToBigEndian(quint32(msecs / 1000 + kNtpToUnixSeconds), bytes.data());
    qToBigEndian(quint32(((msecs % 1000) << 32) / 1000), bytes.data() + 4);
    return bytes;
}

// How the fake server treats a request.
enum class Reply {
    Time,            // a proper answer with the configured time
    Silent,          // no answer at all
    WrongOriginate,  // an answer that does not echo our transmit time
    KissOfDeath,     // stratum 0: the server refuses to give a time
};

// An SNTP server on its own thread (GetInternetDate blocks the thread that calls it).
class FakeTimeServer
{
public:
    FakeTimeServer(Reply reply, QDateTime time) : m_reply(reply), m_time(std::move(time))
    {
        // The constructor waits for m_ready, so address() already has the bound port when it
        // returns. If the bind fails, the port stays 0.
        m_thread = std::thread([this] { serve(); });
        EXPECT_TRUE(m_ready.WaitFor());
    }
    ~FakeTimeServer()
    {
        // The serve loop notices the flag within about 20 ms, because each wait for a datagram
        // times out after that.
        m_stop = true;
        m_thread.join();
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port.load()); }
    int requests() const { return m_requests; }

private:
    void serve()
    {
        // The socket is created inside serve, so it belongs to the server thread that uses it.
        QUdpSocket socket;
        if (socket.bind(QHostAddress::LocalHost, 0))
            m_port = socket.localPort();
        m_ready.Set();
        while (!m_stop) {
            if (!socket.waitForReadyRead(20))
                continue;
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram request = socket.receiveDatagram();
                // Every datagram counts as a request, even one that is too short or gets no
                // answer. A silent server's count therefore shows how often it was asked.
                ++m_requests;
                if (m_reply == Reply::Silent || request.data().size() < 48)
                    continue;
                QByteArray answer(48, '\0');
                answer[0] = char(0x1C);  // version 3, mode 4 (server)
                // This is the stratum byte: 0 for the refusal, 2 otherwise.
                answer[1] = char(m_reply == Reply::KissOfDeath ? 0 : 2);
                // The originate field normally echoes bytes 40 to 47 of the request, the client's
                // transmit timestamp. WrongOriginate puts a fixed filler there instead.
                const QByteArray originate =
                    m_reply == Reply::WrongOriginate ? QByteArray(8, '\x5a') : request.data().mid(40, 8);
                // Bytes 24, 32 and 40 of the 48-byte packet are the originate, receive and
                // transmit timestamps. Receive and transmit both carry the configured time.
                answer.replace(24, 8, originate);
                answer.replace(32, 8, ntpTimestamp(m_time));
                answer.replace(40, 8, ntpTimestamp(m_time));
                socket.writeDatagram(answer, request.senderAddress(), request.senderPort());
            }
        }
    }

    const Reply m_reply;
    const QDateTime m_time;
    // These are atomic because the server thread writes them while the test thread reads them.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_port{0};
    std::atomic<int> m_requests{0};
    testsupport::Event m_ready;
    std::thread m_thread;
};

const QDateTime kAnswer2025(QDate(2025, 6, 15), QTime(12, 30, 45), Qt::UTC);
const QDateTime kAnswer2023(QDate(2023, 12, 31), QTime(23, 0), Qt::UTC);

class InternetDateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object comes first, on this thread: the fake servers' threads
        // would otherwise be the first to touch Qt.
        testsupport::Application();
        // 150 ms per server keeps the cases that go through all five passes short.
        TUtils::SetInternetDateTimeout(150);
    }
    void TearDown() override
    {
        // An empty list brings back the default servers, as the public-pool test below relies on.
        TUtils::SetInternetDateServers({});
        TUtils::SetInternetDateTimeout(5000);
    }
};

TEST_F(InternetDateTest, AnswersTheServersTimeOrZero)
{
    struct ServerRow
    {
        Reply reply;
        QDateTime time;
        // For example, in the last case the silent server is asked once and the 2023 server is
        // rejected. The third server answers, so the fourth is never asked and the pass ends.
        int requests;  // how often it is asked
    };
    struct Case
    {
        const char *what;
        QList<ServerRow> servers;
        QDateTime expected;  // invalid: 0
    };
    const Case cases[] = {
        {"one server answers", {{Reply::Time, kAnswer2025, 1}}, kAnswer2025},
        {"a silent server is asked in each of five passes", {{Reply::Silent, {}, 5}}, {}},
        {"a date before 2024 is no answer", {{Reply::Time, kAnswer2023, 5}}, {}},
        {"an answer that is not to our request", {{Reply::WrongOriginate, kAnswer2025, 5}}, {}},
        {"a server that refuses", {{Reply::KissOfDeath, kAnswer2025, 5}}, {}},
        {"the next server answers in the same pass",
         {{Reply::Silent, {}, 1}, {Reply::Time, kAnswer2023, 1}, {Reply::Time, kAnswer2025, 1}, {Reply::Time, kAnswer2025, 0}},
         kAnswer2025},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<FakeTimeServer>> servers;
        QStringList addresses;
        for (const ServerRow &row : c.servers) {
            servers.push_back(std::make_unique<FakeTimeServer>(row.reply, row.time));
            addresses.append(servers.back()->address());
        }
        TUtils::SetInternetDateServers(addresses);
        const double date = TUtils::GetInternetDate();
        if (c.expected.isValid()) {
            // The double from GetInternetDate is turned into a QDateTime and must be within 2 s of
            // the server's time.
            const QDateTime got = TDateTimeValue{date}.ToDateTime();
            EXPECT_LT(qAbs(got.msecsTo(c.expected)), 2000) << got.toString(Qt::ISODateWithMs).toStdString();
        } else {
            EXPECT_EQ(date, 0.0);
        }
        for (size_t i = 0; i < servers.size(); ++i)
            EXPECT_EQ(servers[i]->requests(), c.servers[int(i)].requests) << "server " << i;
    }
}

TEST_F(InternetDateTest, UnusableEntriesArePassedOver)
{
    FakeTimeServer server(Reply::Time, kAnswer2025);
    // Port 0, an unclosed bracket and a port above 65535 are skipped. The real server is then
    // asked once only, so no further pass follows its answer.
    TUtils::SetInternetDateServers({QStringLiteral("127.0.0.1:0"), QStringLiteral("[::1"), QStringLiteral("127.0.0.1:99999"),
                                    server.address()});
    const QDateTime got = TDateTimeValue{TUtils::GetInternetDate()}.ToDateTime();
    EXPECT_LT(qAbs(got.msecsTo(kAnswer2025)), 2000);
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(InternetDateTest, OurServersAreSixPublicPoolNamesWithFiveSecondsEach)
{
    TUtils::SetInternetDateServers({});
    TUtils::SetInternetDateTimeout(5000);
    QStringList servers = TUtils::InternetDateServers();
    EXPECT_EQ(servers.size(), 6);
    // removeDuplicates returns how many it removed, so 0 means six distinct names.
    EXPECT_EQ(servers.removeDuplicates(), 0);
    for (const QString &server : servers)
        EXPECT_TRUE(server.endsWith(QLatin1String("pool.ntp.org"))) << server.toStdString();
    EXPECT_EQ(TUtils::InternetDateTimeout(), 5000);
}

// --- a message peer on 127.0.0.1 ---------------------------------------------------------

enum class Peer {
    Answers,         // answers the message enciphered, at once
    AnswersLater,    // answers after 700 ms
    Silent,          // reads and keeps the connection open
    Closes,          // reads and closes without an answer
    AnswersGarbage,  // answers a line that is not enciphered text
};

// A TCP peer on the main thread: SocketMsg keeps the event loop running while it waits.
class FakeMessagePeer : public QObject
{
public:
    explicit FakeMessagePeer(Peer behaviour) : m_behaviour(behaviour)
    {
        // Listens on a free loopback port. Each accepted socket's readyRead is routed to onData.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QStringList received;

private:
    void onData(QTcpSocket *socket)
    {
        // Only whole lines are handled. A partial line waits in the socket for a later readyRead.
        while (socket->canReadLine()) {
            const QString line = QString::fromLatin1(socket->readLine()).trimmed();
            const QString message = TUtils::MadSifreCoz(line, TUtils::SocketKey());
            received.append(message);
            // The reply is enciphered under the same key and ends in CRLF. The expected answer
            // shows the test wants "^M" turned into a line break and the trailing blanks dropped.
            const QByteArray answer =
                TUtils::MadSifrele(QStringLiteral("Alındı: ") + message + QStringLiteral("^Mikinci satır  "), TUtils::SocketKey())
                    .toLatin1()
                + "\r\n";
            switch (m_behaviour) {
            case Peer::Answers:
                socket->write(answer);
                break;
            case Peer::AnswersLater:
                // The socket is the timer's context object, so the delayed write is dropped if the
                // socket is gone first.
                QTimer::singleShot(700, socket, [socket, answer] { socket->write(answer); });
                break;
            case Peer::Silent:
                break;
            case Peer::Closes:
                socket->disconnectFromHost();
                break;
            case Peer::AnswersGarbage:
                socket->write("bu sifreli degil\r\n");
                break;
            }
        }
    }

    Peer m_behaviour;
    QTcpServer m_server;
};

class SocketMsgTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::Application(); }
};

TEST_F(SocketMsgTest, ExchangesEncipheredLines)
{
    const QString expected = QStringLiteral("Alındı: kur ğüşiöç\r\nikinci satır");
    struct Case
    {
        const char *what;
        Peer peer;
        int wait;
        QString answer;
        // This bounds the call's elapsed time. For example, a peer that closes must leave
        // SocketMsg within 3000 ms although the wait allows 5 s.
        qint64 maxMs;  // returns well before the whole wait when it can
    };
    const Case cases[] = {
        {"an answer at once", Peer::Answers, 5, expected, 3000},
        {"an answer after the first half second", Peer::AnswersLater, 2, expected, 2400},
        {"no wait reads nothing", Peer::Answers, 0, QString(), 3000},
        {"a peer that closes answers nothing at once", Peer::Closes, 5, QString(), 3000},
        {"an answer that is not enciphered", Peer::AnswersGarbage, 3, QString(), 3000},
        {"a silent peer within the wait", Peer::Silent, 1, QString(), 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeMessagePeer peer(c.peer);
        QElapsedTimer clock;
        clock.start();
        // The arguments are the message, the wait in seconds, the host and the port. The empty
        // expected answers cover a zero wait, a closed connection, an answer that is not
        // enciphered and silence.
        EXPECT_EQ(TUtils::SocketMsg(QStringLiteral("kur ğüşiöç"), c.wait, QStringLiteral("127.0.0.1"), peer.port()), c.answer);
        EXPECT_LT(clock.elapsed(), c.maxMs);
        // The message always reached the peer, enciphered under the socket key.
        ASSERT_TRUE(QTest::qWaitFor([&peer] { return !peer.received.isEmpty(); }, 5000));
        EXPECT_EQ(peer.received, QStringList{QStringLiteral("kur ğüşiöç")});
    }
}

TEST_F(SocketMsgTest, NoPeerNoAnswer)
{
    // Nothing listens on it, and no other test can take it meanwhile.
    const testsupport::ReservedPort closed;
    ASSERT_GT(closed.Port(), 0);
    // A port held by the test support but not listening: the connection fails and the answer is
    // empty.
    EXPECT_EQ(TUtils::SocketMsg(QStringLiteral("merhaba"), 1, QStringLiteral("127.0.0.1"), quint16(closed.Port())), QString());
}

} // namespace
