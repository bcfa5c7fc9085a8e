// The machine's own addresses, from the kernel's list of interfaces.
#include "platform/MachineAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

// Gives IPv4 and IPv6 addresses as text, loopback included; the list is empty when the kernel's
// list cannot be read.
QStringList MachineAddresses::current()
{
    QStringList addresses;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address is listed with a null pointer here.
        if (!entry->ifa_addr)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        const int family = entry->ifa_addr->sa_family;
        const void *raw = nullptr;
        if (family == AF_INET)
            raw = &reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr;
        else if (family == AF_INET6)
            raw = &reinterpret_cast<const sockaddr_in6 *>(entry->ifa_addr)->sin6_addr;
        if (raw && inet_ntop(family, raw, text, sizeof text)) {
            const QString address = QString::fromLatin1(text);
            // The text carries no interface name, so one link-local address on two interfaces
            // would otherwise appear twice.
            if (!addresses.contains(address))
                addresses.append(address);
        }
    }
    freeifaddrs(list);
    return addresses;
}
