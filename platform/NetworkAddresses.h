#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The machine's own network facts (its interfaces, their hardware and IP addresses, the
// addresses of its host name), read from the system's own calls. The routines that only
// need to know where the machine is answer without loading Qt's network module and the
// libraries it pulls in (Kerberos, proxies) at every program's start.

namespace platform {

/// What kind of link an interface is, as far as the callers tell them apart.
enum class NetworkInterfaceKind { Other, Loopback, Ethernet, Wifi };

/// One interface of the machine.
struct NetworkInterfaceInfo
{
    QString name;                 ///< "eth0", "wlan0", "lo"
    int index = 0;                ///< the system's interface index
    NetworkInterfaceKind kind = NetworkInterfaceKind::Other;
    bool up = false;              ///< switched on (IFF_UP)
    bool running = false;         ///< has a carrier (IFF_RUNNING)
    QString hardwareAddress;      ///< "00:1A:2B:3C:4D:5E", upper case; empty when the link has none
    QStringList addresses;        ///< IPv4 and IPv6 addresses as text, a link-local IPv6 one with "%<name>"
};

/// The machine's interfaces in the system's order, with their addresses; empty when
/// the system cannot list them.
QList<NetworkInterfaceInfo> NetworkInterfaces();

/// The IPv4 addresses the machine's host name resolves to, in the resolver's order,
/// each once; empty when the name does not resolve.
QStringList HostIPv4Addresses();

/// Whether ipv4 (dotted text) is a loopback address or an address of one of the
/// machine's interfaces that are up.
bool IsOwnIPv4Address(const QString &ipv4);

} // namespace platform
