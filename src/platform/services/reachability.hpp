#pragma once
// Whether the game may reach the internet: the machine counts as online while a network
// interface other than loopback is up, running and has a routable address. A command-line flag
// or the automation driver's `net` verb can pin the answer.
#include <optional>
#include <string>
#include <vector>

namespace ds {

struct NetInterface {
    std::string name;
    bool up = false;
    bool running = false;   // carrier present
    bool loopback = false;
    bool routableAddress = false;  // an IPv4 or IPv6 address that is neither loopback nor link-local
};

class Reachability {
public:
    // The override when set, else the interfaces.
    static bool online();
    // nullopt goes back to the interfaces.
    static void setOverride(std::optional<bool> online);
    static std::optional<bool> override();

    // The machine's interfaces (empty when they cannot be read, which counts as offline).
    static std::vector<NetInterface> interfaces();
    static bool onlineFrom(const std::vector<NetInterface>& interfaces);
    // "192.168.1.4" or "2001:db8::1": true unless loopback, link-local, unspecified or not an address.
    static bool isRoutableAddress(const std::string& address);
};

}  // namespace ds
