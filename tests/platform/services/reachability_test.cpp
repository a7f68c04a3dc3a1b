/*
 * Checks how Reachability decides that the machine is online. The rules for interfaces and
 * addresses are tested on made-up input, so they do not depend on the network of the machine. Only
 * the override test reads the real interfaces, and it compares answers with each other and expects
 * no particular one.
 */
#include "platform/services/reachability.hpp"

#include <gtest/gtest.h>

using ds::NetInterface;
using ds::Reachability;

TEST(Net, OnlineNeedsAnInterfaceUpRunningAndRoutableBesidesLoopback) {
    // Apart from the name the two differ only in the third flag, which marks loopback: lo is up,
    // running and has an address, and still must not count.
    NetInterface lo{"lo", true, true, true, true};
    NetInterface eth{"eth0", true, true, false, true};
    // Three copies of eth0, each with one flag cleared, so a failing case points at a single
    // condition.
    NetInterface down = eth, noCarrier = eth, noAddress = eth;
    down.up = false;
    noCarrier.running = false;
    noAddress.routableAddress = false;
    struct Case {
        const char* name;
        std::vector<NetInterface> list;
        bool online;
    } cases[] = {
        {"nothing", {}, false},
        {"loopback only", {lo}, false},
        {"ethernet", {lo, eth}, true},
        {"ethernet down", {lo, down}, false},
        {"cable out", {lo, noCarrier}, false},
        {"no address", {lo, noAddress}, false},
        {"one of several", {lo, noAddress, down, eth}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(Reachability::onlineFrom(c.list), c.online) << c.name;
}

TEST(Net, SelfAssignedAndLoopbackAddressesDoNotCount) {
    struct Case {
        const char* address;
        bool routable;
    } cases[] = {
        {"192.168.1.20", true}, {"10.0.0.7", true},   {"2001:db8::5", true},    {"127.0.0.1", false},
        {"169.254.3.4", false}, {"0.0.0.0", false},   {"::1", false},           {"fe80::1c2:3ff:fe4:5", false},
        {"::", false},          {"not an ip", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Reachability::isRoutableAddress(c.address), c.routable) << c.address;
}

TEST(Net, TheOverridePinsTheAnswerUntilCleared) {
    // Read before an override is set, to have something to compare with after clearing it. The
    // comparison holds as long as the network does not change during the test.
    const bool machine = Reachability::onlineFrom(Reachability::interfaces());
    Reachability::setOverride(false);
    EXPECT_FALSE(Reachability::online());
    Reachability::setOverride(true);
    EXPECT_TRUE(Reachability::online());
    // The result is an optional, so this checks that it is set and that it is true.
    EXPECT_EQ(Reachability::override(), true);
    Reachability::setOverride(std::nullopt);
    EXPECT_EQ(Reachability::online(), machine);
    // Every interface the machine lists has a name, loopback among them on any Linux.
    for (const auto& i : Reachability::interfaces()) EXPECT_FALSE(i.name.empty());
}
