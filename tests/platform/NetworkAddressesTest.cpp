// The machine's network facts read from the system's calls, held against Qt's network
// module on this machine: the same interfaces with the same index, kind, flags, hardware
// and IP addresses, the same IPv4 addresses of the host name, in the same order.

#include "NetworkAddresses.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <algorithm>

using namespace platform;

namespace {

// Converts to std::string so Google Test prints the text in failure messages.
std::string str(const QString &text) { return text.toStdString(); }

// Any Qt interface type other than loopback, Ethernet and Wi-Fi is expected as Other.
NetworkInterfaceKind expectedKind(QNetworkInterface::InterfaceType type)
{
    switch (type) {
    case QNetworkInterface::Loopback: return NetworkInterfaceKind::Loopback;
    case QNetworkInterface::Ethernet: return NetworkInterfaceKind::Ethernet;
    case QNetworkInterface::Wifi: return NetworkInterfaceKind::Wifi;
    default: return NetworkInterfaceKind::Other;
    }
}

// Takes the list by copy and sorts it, so address lists are compared regardless of their order.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

TEST(NetworkAddresses, InterfacesAgreeWithQtNetwork)
{
    const QList<QNetworkInterface> qtInterfaces = QNetworkInterface::allInterfaces();
    const QList<NetworkInterfaceInfo> ours = NetworkInterfaces();
    ASSERT_FALSE(ours.isEmpty()) << "every machine has at least its loopback";
    // Equal counts, together with finding every Qt interface by name below, leave no extra
    // interface in ours.
    ASSERT_EQ(ours.size(), qtInterfaces.size());
    bool sawLoopback = false;
    for (const QNetworkInterface &qt : qtInterfaces) {
        const auto found = std::find_if(ours.begin(), ours.end(),
                                        [&](const NetworkInterfaceInfo &info) { return info.name == qt.name(); });
        ASSERT_NE(found, ours.end()) << str(qt.name());
        // Adds the interface name to every failure reported inside this loop.
        SCOPED_TRACE(str(qt.name()));
        EXPECT_EQ(found->index, qt.index());
        EXPECT_EQ(found->kind, expectedKind(qt.type()));
        EXPECT_EQ(found->up, bool(qt.flags() & QNetworkInterface::IsUp));
        EXPECT_EQ(found->running, bool(qt.flags() & QNetworkInterface::IsRunning));
        EXPECT_EQ(str(found->hardwareAddress), str(qt.hardwareAddress()));
        QStringList qtAddresses;
        for (const QNetworkAddressEntry &entry : qt.addressEntries())
            qtAddresses << entry.ip().toString();
        EXPECT_EQ(sorted(found->addresses), sorted(qtAddresses));
        sawLoopback = sawLoopback || found->kind == NetworkInterfaceKind::Loopback;
    }
    EXPECT_TRUE(sawLoopback);
}

TEST(NetworkAddresses, HostNameAddressesAgreeWithQtsResolver)
{
    QStringList expected;
    // Only the resolver's IPv4 results are kept, in the resolver's order, and HostIPv4Addresses
    // must match that order.
    for (const QHostAddress &address : QHostInfo::fromName(QHostInfo::localHostName()).addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            expected << address.toString();
    EXPECT_EQ(HostIPv4Addresses(), expected);
}

TEST(NetworkAddresses, OwnAddressesAreThoseOfInterfacesThatAreUp)
{
    int checked = 0;
    // Every IPv4 address Qt reports on any interface must count as this machine's own.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        EXPECT_TRUE(IsOwnIPv4Address(address.toString())) << str(address.toString());
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the loopback's 127.0.0.1 at least";

    struct Case
    {
        const char *address;
        bool own;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.3.2.1", true},  // the whole loopback network
        {"192.0.2.77", false},  // the documentation network, never configured
        {"", false},
        {"not an address", false},
        {"::1", false},  // IPv4 only
        {"300.1.1.1", false},
    };
    // Qt's list of this machine's addresses, used to skip negative cases the machine happens to
    // have configured.
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.address);
        // Only cases expected to be foreign can be skipped; positive cases are always checked.
        if (!c.own && own.contains(QHostAddress(text)))
            continue;  // this machine happens to use it
        EXPECT_EQ(IsOwnIPv4Address(text), c.own) << c.address;
    }
}

} // namespace
