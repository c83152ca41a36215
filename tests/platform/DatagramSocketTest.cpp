// The IPv4 datagram socket: datagrams between two sockets on 127.0.0.1 arrive whole, in
// order and with their sender, a silence ends a wait without an error, and an address
// that is not IPv4 text is refused with a reason.

#include "DatagramSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using platform::DatagramSocket;

namespace {

TEST(DatagramSocket, DatagramsArriveWholeInOrderWithTheirSender)
{
    DatagramSocket receiver, sender;
    ASSERT_TRUE(receiver.Bind()) << receiver.ErrorString().toStdString();
    ASSERT_TRUE(sender.Bind()) << sender.ErrorString().toStdString();
    ASSERT_NE(receiver.LocalPort(), 0);
    ASSERT_NE(sender.LocalPort(), receiver.LocalPort());

    const QList<QByteArray> datagrams = {
        QByteArray(1, '\x02'),
        QByteArray("\x05\x00\x10ServerName;A;\0tail", 21),  // bytes after a NUL
        QByteArray(),                                        // an empty datagram is one too
        QByteArray(60000, 'x'),                              // larger than any usual reply
    };
    for (const QByteArray &data : datagrams)
        ASSERT_TRUE(sender.SendTo(data, QStringLiteral("127.0.0.1"), receiver.LocalPort()))
            << sender.ErrorString().toStdString();
    for (const QByteArray &data : datagrams) {
        const auto received = receiver.Receive(10000);
        ASSERT_TRUE(received.has_value()) << receiver.ErrorString().toStdString();
        EXPECT_EQ(received->data, data);
        EXPECT_EQ(received->sender, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(received->senderPort, sender.LocalPort());
    }
}

TEST(DatagramSocket, SilenceEndsTheWaitWithoutAnError)
{
    DatagramSocket socket;
    ASSERT_TRUE(socket.Bind());
    EXPECT_FALSE(socket.Receive(30).has_value());
    EXPECT_TRUE(socket.ErrorString().isEmpty()) << socket.ErrorString().toStdString();
    EXPECT_FALSE(socket.Receive(0).has_value());
}

TEST(DatagramSocket, AddressesThatAreNotIPv4TextAreRefused)
{
    DatagramSocket socket;
    ASSERT_TRUE(socket.Bind());
    for (const char *address : {"", "   ", "localhost", "::1", "256.1.1.1", "1.2.3", "10.0.0.1:1434"}) {
        EXPECT_FALSE(socket.SendTo(QByteArray(1, '\x02'), QString::fromLatin1(address), 1434)) << address;
        EXPECT_TRUE(socket.ErrorString().contains(QString::fromLatin1(address))) << socket.ErrorString().toStdString();
    }
    // Blanks around an address are not part of it.
    EXPECT_TRUE(socket.SendTo(QByteArray(1, '\x02'), QStringLiteral(" 127.0.0.1 "), socket.LocalPort()));
    EXPECT_TRUE(socket.Receive(10000).has_value());
}

TEST(DatagramSocket, MaySendToTheBroadcastAddress)
{
    DatagramSocket socket;
    ASSERT_TRUE(socket.Bind());
    // Without the permission to broadcast the system answers "permission denied"; a
    // machine without a broadcast route may still answer that the network is unreachable.
    if (!socket.SendTo(QByteArray(1, '\x02'), QStringLiteral("255.255.255.255"), 9))
        EXPECT_FALSE(socket.ErrorString().contains(QString::fromLocal8Bit(std::strerror(EACCES))))
            << socket.ErrorString().toStdString();
}

} // namespace
