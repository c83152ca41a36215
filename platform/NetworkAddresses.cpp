/*
 * Reads the machine's interfaces and addresses with getifaddrs, resolves its host name with
 * getaddrinfo and tells whether an IPv4 address is its own. NetworkInterfaces walks the getifaddrs
 * list twice: first the AF_PACKET link entries for index, kind and hardware address, then the IPv4
 * and IPv6 entries, each joined to its link's entry by name. A datagram socket serves only as the
 * handle for the wireless ioctl; small holders free the list and close the socket on every return.
 * IsOwnIPv4Address checks against a fresh NetworkInterfaces call.
 */
#include "NetworkAddresses.h"

#include <QUrl>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
// After <net/if.h>: the kernel's header then leaves the C library's ifreq alone.
#include <linux/wireless.h>

#include <climits>
#include <memory>

namespace platform {

namespace {

// Each byte becomes two upper-case hex digits joined by colons, e.g. 0x0a, 0xff gives "0A:FF";
// length 0 gives empty text.
QString hardwareAddressText(const unsigned char *bytes, int length)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        if (i)
            text += u':';
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

// Anything not AF_INET is read as sockaddr_in6, so the callers filter the families first; a failed
// conversion gives empty text, which they skip.
QString addressText(const sockaddr *address, const char *interfaceName)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(address);
        return inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) ? QString::fromLatin1(text) : QString();
    }
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address);
    if (!inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text))
        return QString();
    QString result = QString::fromLatin1(text);
    // A link-local address means something only on its own link.
    if (v6->sin6_scope_id != 0)
        result += u'%' + QString::fromLocal8Bit(interfaceName);
    return result;
}

// Ethernet-framed links are wired unless the wireless extensions answer for them.
NetworkInterfaceKind kindOf(int socket, const char *name, unsigned short hardwareType)
{
    switch (hardwareType) {
    case ARPHRD_LOOPBACK:
        return NetworkInterfaceKind::Loopback;
    case ARPHRD_ETHER: {
        if (socket < 0)
            return NetworkInterfaceKind::Ethernet;
        iwreq request{};
        // qstrncpy truncates and terminates, so a long name stays within ifr_name.
        qstrncpy(request.ifr_name, name, sizeof request.ifr_name);
        return ::ioctl(socket, SIOCGIWMODE, &request) >= 0 ? NetworkInterfaceKind::Wifi
                                                           : NetworkInterfaceKind::Ethernet;
    }
    default:
        return NetworkInterfaceKind::Other;
    }
}

struct InterfaceList
{
    ifaddrs *first = nullptr;
    ~InterfaceList()
    {
        if (first)
            freeifaddrs(first);
    }
};

struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QList<NetworkInterfaceInfo> NetworkInterfaces()
{
    QList<NetworkInterfaceInfo> interfaces;
    InterfaceList list;
    if (getifaddrs(&list.first) != 0)
        return interfaces;
    // The socket may fail (fd -1): kindOf then calls every Ethernet link wired, and Descriptor
    // skips the close.
    const Descriptor probe{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    // The entry of a name; an address label ("eth0:1") belongs to its link ("eth0").
    const auto entryOf = [&](const char *label, unsigned flags) -> NetworkInterfaceInfo & {
        // Linear search by name; a new entry takes its index and flags from the first entry seen
        // for it. The returned reference points into interfaces, so it is used before the next
        // append.
        const QString name = QString::fromLocal8Bit(label).section(u':', 0, 0);
        for (NetworkInterfaceInfo &info : interfaces)
            if (info.name == name)
                return info;
        NetworkInterfaceInfo info;
        info.name = name;
        info.index = int(if_nametoindex(name.toLocal8Bit().constData()));
        info.up = flags & IFF_UP;
        info.running = flags & IFF_RUNNING;
        interfaces.append(info);
        return interfaces.last();
    };
    // The links come first in the list (their AF_PACKET entries), then the addresses.
    for (const ifaddrs *entry = list.first; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto *link = reinterpret_cast<const sockaddr_ll *>(entry->ifa_addr);
        NetworkInterfaceInfo &info = entryOf(entry->ifa_name, entry->ifa_flags);
        info.index = link->sll_ifindex;
        info.kind = kindOf(probe.fd, entry->ifa_name, link->sll_hatype);
        // sll_halen is capped at the size of sll_addr so the loop cannot read past it.
        info.hardwareAddress = hardwareAddressText(link->sll_addr, qMin(int(link->sll_halen), int(sizeof link->sll_addr)));
    }
    for (const ifaddrs *entry = list.first; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6))
            continue;
        const QString address = addressText(entry->ifa_addr, entry->ifa_name);
        // An address whose name had no link entry still creates one, with kind Other and no
        // hardware address.
        if (!address.isEmpty())
            entryOf(entry->ifa_name, entry->ifa_flags).addresses.append(address);
    }
    return interfaces;
}

QStringList HostIPv4Addresses()
{
    // One byte less than the buffer goes to gethostname, so the zeroed last byte terminates even a
    // truncated name.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return {};
    // The resolver's form of a name with letters beyond ASCII.
    const QByteArray ace = QUrl::toAce(QString::fromLocal8Bit(name));
    if (ace.isEmpty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *results = nullptr;
    int error = getaddrinfo(ace.constData(), nullptr, &hints, &results);
    // A resolver that rejects AI_ADDRCONFIG gets the query again without flags.
    if (error == EAI_BADFLAGS) {
        hints.ai_flags = 0;
        error = getaddrinfo(ace.constData(), nullptr, &hints, &results);
    }
    if (error != 0)
        return {};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(results, &freeaddrinfo);
    QStringList addresses;
    // getaddrinfo gives an entry per socket type, so one address comes several times; only its
    // first stays.
    for (const addrinfo *result = results; result; result = result->ai_next) {
        if (result->ai_family != AF_INET)
            continue;
        const QString address = addressText(result->ai_addr, "");
        if (!address.isEmpty() && !addresses.contains(address))
            addresses.append(address);
    }
    return addresses;
}

bool IsOwnIPv4Address(const QString &ipv4)
{
    in_addr parsed{};
    // inet_pton takes only the full dotted-quad form, so "127.1" is rejected.
    if (inet_pton(AF_INET, ipv4.toLatin1().constData(), &parsed) != 1)
        return false;
    if ((ntohl(parsed.s_addr) >> 24) == 127)
        return true;
    char text[INET_ADDRSTRLEN] = {};
    // Re-printing the parsed address gives inet_ntop's form, the same form the interface texts
    // come in, so the text comparison matches.
    const QString canonical = QString::fromLatin1(inet_ntop(AF_INET, &parsed, text, sizeof text));
    for (const NetworkInterfaceInfo &info : NetworkInterfaces())
        if (info.up && info.addresses.contains(canonical))
            return true;
    return false;
}

} // namespace platform
