/*
 * Judges whether the machine is connected from the state of its network interfaces, so a true
 * answer does not prove that a server can be reached. A pinned value wins, then the browser's own
 * state, then the interface list. That list comes from node or from getifaddrs, is merged to one
 * entry per name, and is read afresh on each call.
 */
#include "platform/services/reachability.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/log.hpp"
#include "platform/web/browser.hpp"

namespace ds {
namespace {

// Empty means nothing is pinned, which differs from a pinned false.
std::optional<bool> gOverride;

bool routable4(const in_addr& a) {
    std::uint32_t ip = ntohl(a.s_addr);
    bool loop = (ip >> 24) == 127;
    bool linkLocal = (ip >> 16) == 0xA9FE;  // 169.254/16: self-assigned, no network behind it
    return ip != 0 && !loop && !linkLocal;
}

bool routable6(const in6_addr& ip) {
    // Every interface that is up has an fe80:: address, connected or not.
    return !IN6_IS_ADDR_LOOPBACK(&ip) && !IN6_IS_ADDR_LINKLOCAL(&ip) && !IN6_IS_ADDR_UNSPECIFIED(&ip);
}

bool routable(const sockaddr* a) {
    // getifaddrs gives a null address for an interface that has none.
    if (!a) return false;
    if (a->sa_family == AF_INET) return routable4(reinterpret_cast<const sockaddr_in*>(a)->sin_addr);
    if (a->sa_family == AF_INET6) return routable6(reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
    return false;  // AF_PACKET and the like carry no address
}

}  // namespace

bool Reachability::online() {
    if (gOverride) return *gOverride;
    // A page cannot see the machine's interfaces; the browser's own online state stands in.
    if (auto page = browser::online()) return *page;
    return onlineFrom(interfaces());
}

void Reachability::setOverride(std::optional<bool> online) {
    gOverride = online;
    if (online) log::info("network: pinned {}", *online ? "online" : "offline");
    else log::info("network: following the machine's interfaces");
}

std::optional<bool> Reachability::override() { return gOverride; }

std::vector<NetInterface> Reachability::interfaces() {
    std::vector<NetInterface> out;
    if (auto node = browser::nodeAddresses()) {
        // The web build under node: node lists the interfaces that are up, with their addresses.
        for (const auto& a : *node) {
            auto it = std::find_if(out.begin(), out.end(), [&](const NetInterface& n) { return n.name == a.interfaceName; });
            if (it == out.end()) {
                // Being listed counts as up and running; the address flag starts false and is
                // settled below.
                out.push_back({a.interfaceName, true, true, a.internal, false});
                it = out.end() - 1;
            }
            // One routable address is enough: a link-local one listed after it must not clear the
            // flag.
            it->routableAddress = it->routableAddress || isRoutableAddress(a.address);
        }
        return out;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        log::warn("network: the interfaces cannot be read ({}); counting as offline", std::strerror(errno));
        // The empty list makes onlineFrom() false.
        return out;
    }
    // One entry per address: merge them by interface name.
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_name) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const NetInterface& n) { return n.name == i->ifa_name; });
        if (it == out.end()) {
            out.push_back({i->ifa_name});
            it = out.end() - 1;
        }
        // The flags belong to the interface, so its further entries may overwrite them; only the
        // address result has to accumulate.
        it->up = (i->ifa_flags & IFF_UP) != 0;
        it->running = (i->ifa_flags & IFF_RUNNING) != 0;
        it->loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        it->routableAddress = it->routableAddress || routable(i->ifa_addr);
    }
    freeifaddrs(list);
    return out;
}

bool Reachability::isRoutableAddress(const std::string& address) {
    in_addr a4{};
    in6_addr a6{};
    // Text that parses as neither family, such as a host name or an empty string, counts as not
    // routable.
    if (inet_pton(AF_INET, address.c_str(), &a4) == 1) return routable4(a4);
    if (inet_pton(AF_INET6, address.c_str(), &a6) == 1) return routable6(a6);
    return false;
}

bool Reachability::onlineFrom(const std::vector<NetInterface>& interfaces) {
    // One interface must meet all four conditions itself: an address on one that is down does not
    // combine with another that is running without an address.
    return std::any_of(interfaces.begin(), interfaces.end(),
                       [](const NetInterface& n) { return n.up && n.running && !n.loopback && n.routableAddress; });
}

}  // namespace ds
