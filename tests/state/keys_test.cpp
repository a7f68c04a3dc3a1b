/*
 * Checks that the key builders put the decimal index straight after the stem, without padding or
 * separator; index 10 shows that two digits come out whole.
 */
#include <gtest/gtest.h>

#include "state/keys.hpp"

TEST(Keys, BuiltKeysAreStemAndDecimalIndex) {
    struct Case {
        std::string got, want;
    };
    for (const Case& c : {Case{keys::wardenOwned(keys::Shirts, 0), "ShirtsOwned0"},
                          Case{keys::wardenOwned(keys::Pents, 1), "PentsOwned1"},
                          Case{keys::wardenOwned(keys::Hats, 4), "HatsOwned4"},
                          Case{keys::owned(keys::HatOwn, 3), "HatOwn3"},
                          Case{keys::owned(keys::ShoesOwn, 10), "ShoesOwn10"}})
        EXPECT_EQ(c.got, c.want);
}
