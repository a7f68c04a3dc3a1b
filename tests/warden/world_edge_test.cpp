// The town's safety net: a body that falls below the world is put back on the nearest road,
// facing along it the way it was heading, at rest.
#include <gtest/gtest.h>

#include "platform/core/world.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "warden/world_edge.hpp"

using namespace ds;

TEST(WorldEdge, ABodyBelowTheWorldGoesBackOnTheNearestRoadFacingAlongIt) {
    World w;
    w.addSystem(std::make_unique<PhysicsWorld>());
    Object* car = nullptr;
    Object* walker = nullptr;
    {
        World::LifecycleHold hold(w);
        auto& env = w.createObject("Env");
        auto& highway = w.createObject("Highway", &env.transform());  // runs east-west at z = -65
        highway.transform().setLocalPosition(Vec3(0, 0.01f, -65));
        highway.transform().setLocalScale(Vec3(260, 0.02f, 16));
        auto& avenue = w.createObject("Avenue", &env.transform());  // runs north-south at x = 0
        avenue.transform().setLocalPosition(Vec3(0, 0.01f, 0));
        avenue.transform().setLocalScale(Vec3(12, 0.02f, 100));
        auto* edge = env.addComponent<WorldEdge>();
        edge->roads = {Handle<Object>(&highway), Handle<Object>(&avenue)};
        car = &w.createObject("Car");
        car->addComponent<Rigidbody>()->setUseGravity(false);
        walker = &w.createObject("Walker");
        walker->addComponent<Rigidbody>()->setIsKinematic(true);
        w.createObject("Prop");  // no body: left alone
    }
    // The car fell off the east end heading east and a little south; the walker off the south end.
    car->transform().setPositionAndRotation(Vec3(140, -30, -70), quatFromEuler(Vec3(0, 120, 0)));
    car->getComponent<Rigidbody>()->setVelocity(Vec3(5, -20, 0));
    walker->transform().setPositionAndRotation(Vec3(3, -8, -60), quatFromEuler(Vec3(0, 200, 0)));
    for (int i = 0; i < 3; ++i) w.runFrame(1.f / 60.f);

    const Vec3 c = car->transform().position();
    EXPECT_NEAR(c.x, 126, 0.01);  // short of the road's end
    EXPECT_NEAR(c.z, -65, 0.01);
    EXPECT_GT(c.y, 0);
    EXPECT_NEAR(car->transform().forward().x, 1, 1e-4);  // east, along the highway
    EXPECT_LT(glm::length(car->getComponent<Rigidbody>()->velocity()), 0.5f);

    const Vec3 p = walker->transform().position();
    EXPECT_NEAR(p.x, 3, 0.01);  // the highway is nearer than the avenue's south end
    EXPECT_NEAR(p.z, -65, 0.01);
    EXPECT_NEAR(walker->transform().forward().x, -1, 1e-4);  // heading south-west: west along it
}
