// Checks on the real Warden town of assets/.
#include <gtest/gtest.h>

#include "town.hpp"

using warden_test::Town;

// The two traffic cars loop the ring road for ever: at no level's start do they meet a parked
// vehicle or the warden and stay stuck there.
TEST(WardenTown, TheTrafficNeverJamsAtALevelsStart) {
    for (int level = 0; level < 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Town t(level);
        ds::Vec3 last[2] = {t.obj("Env/Traffic/TrafficCar1").transform().position(),
                            t.obj("Env/Traffic/TrafficCar2").transform().position()};
        for (int window = 0; window < 8; ++window) {
            t.seconds(5);
            for (int i = 0; i < 2; ++i) {
                const ds::Vec3 now = t.obj(i == 0 ? "Env/Traffic/TrafficCar1" : "Env/Traffic/TrafficCar2").transform().position();
                EXPECT_GT(glm::length(now - last[i]), 15.f) << "traffic car " << i + 1 << " stuck near (" << now.x << ", " << now.z
                                                            << ") in the 5 s up to " << (window + 1) * 5 << " s";
                last[i] = now;
            }
        }
    }
}
