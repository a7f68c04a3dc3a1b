// Ray, sphere and sweep queries against layer masks, and rays from the main camera.
#include <gtest/gtest.h>

#include "platform/input/input.hpp"
#include "platform/physics/physics_fixture.hpp"
#include "platform/render/camera.hpp"

using namespace ds;
using namespace ds::test;

namespace {

// Three boxes along +x at 5, 10 and 15 on layers 0, 8 and 9, and a trigger at 2.5.
struct Row : PhysicsFixture {
    // The boxes are 1 wide, so the faces met from the origin lie half a metre before the centres:
    // 4.5 here, then 9.5 and 14.5, and 2 for the zone. This one stays on layer 0.
    Object& near_ = box("Near", {5, 0, 0}, {1, 1, 1});
    Object& mid = box("Mid", {10, 0, 0}, {1, 1, 1});
    Object& far_ = box("Far", {15, 0, 0}, {1, 1, 1});
    Object& zone = box("Zone", {2.5f, 0, 0}, {1, 1, 1}, true);
    // Runs once all four boxes exist, so one step is enough to bring shapes and layers into the
    // physics before a test queries them.
    Row() {
        mid.setLayer(8);
        far_.setLayer(9);
        step();  // layers are taken up at the step
    }
};

}  // namespace

TEST(PhysicsQueries, RaycastFindsTheNearestHitInTheMask) {
    Row r;
    struct Case {
        // Bit n stands for layer n, so 1u << 8 selects layer 8.
        LayerMask mask;
        bool triggers;
        // Null means that no hit is expected.
        const char* hit;
        float distance;
    };
    const Case cases[] = {
        {kAllLayers, false, "Near", 4.5f},
        {kAllLayers, true, "Zone", 2.f},
        {LayerMask(1u << 8 | 1u << 9), false, "Mid", 9.5f},
        {LayerMask(1u << 9), false, "Far", 14.5f},
        {LayerMask(1u << 3), false, nullptr, 0},
    };
    for (const auto& c : cases) {
        auto hit = r.physics.raycast({0, 0, 0}, {1, 0, 0}, 100, c.mask, c.triggers);
        SCOPED_TRACE(c.hit ? c.hit : "none");
        ASSERT_EQ(hit.has_value(), c.hit != nullptr);
        // The case without a hit ends here, since everything below reads the hit.
        if (!hit) continue;
        EXPECT_EQ(hit->object().name(), c.hit);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        // The ray starts at x = 0 and runs along +x, so the point's x equals the distance.
        EXPECT_NEAR(hit->point.x, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.x, -1.f, 1e-4f);
    }
    // Ends 0.1 short of Near's face. The zone at 2 is within reach, but triggers are left out
    // unless asked for.
    EXPECT_FALSE(r.physics.raycast({0, 0, 0}, {1, 0, 0}, 4.4f)) << "out of reach";
    EXPECT_FALSE(r.physics.raycast({0, 0, 0}, {-1, 0, 0}, 100));
    // A ray that starts inside a collider does not hit that one.
    auto inside = r.physics.raycast({5, 0, 0}, {1, 0, 0}, 100);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->object().name(), "Mid");
    auto all = r.physics.raycastAll({0, 0, 0}, {1, 0, 0}, 100, kAllLayers, true);
    // All four colliders, sorted by distance even though the zone was created last.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].object().name(), "Zone");
    EXPECT_EQ(all[3].object().name(), "Far");
}

TEST(PhysicsQueries, LayerNamesMakeMasks) {
    Row r;
    Layers::setName(8, "Player");
    Layers::setName(9, "Obstacle");
    log::mark();
    const LayerMask m = Layers::mask({"Obstacle", "Nope"});
    EXPECT_EQ(log::linesSinceMark().size(), 1u) << "the unknown name is logged and left out";
    EXPECT_EQ(m, LayerMask(1u << 9));
    EXPECT_EQ(r.physics.raycast({0, 0, 0}, {1, 0, 0}, 100, m)->object().name(), "Far");
    LayerMask fromScene;
    // Default is layer 0 and Player is 8 here, so the list becomes 256 + 1. An empty return string
    // means success, any other text is the error.
    EXPECT_EQ(ValueTraits<LayerMask>::from(Value(Value::List{Value("Player"), Value("Default")}), fromScene), "");
    EXPECT_EQ(fromScene, LayerMask(1u << 8 | 1u));
    EXPECT_NE(ValueTraits<LayerMask>::from(Value("Nope"), fromScene), "");
    EXPECT_EQ(Layers::nameToLayer("UI"), 5);
    EXPECT_EQ(Layers::layerToName(8), "Player");
    // Layer names are shared by the whole process, so they are put back before other tests run.
    Layers::reset();
    EXPECT_EQ(Layers::nameToLayer("Player"), -1);
}

TEST(PhysicsQueries, QueriesSeeThePosesOfTheLastStepUntilTheyAreSynced) {
    Row r;
    // Lifts the box to y from 9.5 to 10.5, clear of the ray, but without a step the physics still
    // holds the old pose.
    r.near_.transform().setPosition({5, 10, 0});
    EXPECT_EQ(r.physics.raycast({0, 0, 0}, {1, 0, 0})->object().name(), "Near");
    r.physics.syncTransforms();
    EXPECT_EQ(r.physics.raycast({0, 0, 0}, {1, 0, 0})->object().name(), "Mid");
}

TEST(PhysicsQueries, OverlapSphereReturnsWhatItTouchesNearestFirst) {
    Row r;
    auto names = [](const std::vector<Collider*>& cs) {
        // Keeps the order of the results, because the checks below compare the order as well as
        // the content.
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->object().name());
        return out;
    };
    using Names = std::vector<std::string>;
    // From x = 9 the nearest faces are 0.5 away for Mid, 3.5 for Near and 5.5 for Far, all within
    // 6.
    EXPECT_EQ(names(r.physics.overlapSphere({9, 0, 0}, 6)), (Names{"Mid", "Near", "Far"}));
    EXPECT_EQ(names(r.physics.overlapSphere({9, 0, 0}, 6, LayerMask(1u << 0 | 1u << 9))), (Names{"Near", "Far"}));
    // The zone ends at x = 3, exactly 6 away, so it is only touched and stays out even with
    // triggers asked for.
    EXPECT_EQ(names(r.physics.overlapSphere({9, 0, 0}, 6, kAllLayers, true)), (Names{"Mid", "Near", "Far"}));
    EXPECT_EQ(names(r.physics.overlapSphere({0, 0, 0}, 2.5f, kAllLayers, true)), (Names{"Zone"}));
    EXPECT_TRUE(r.physics.overlapSphere({0, 0, 0}, 2.f, kAllLayers, true).empty()) << "touching is not overlapping";
    // Equal distances fall back to the order the colliders joined the physics.
    EXPECT_EQ(names(r.physics.overlapSphere({7.5f, 0, 0}, 2.5f)), (Names{"Near", "Mid"}));
}

TEST(PhysicsQueries, BadQueriesAreLoggedAndFindNothing) {
    Row r;
    log::mark();
    EXPECT_FALSE(r.physics.raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(r.physics.raycast({std::nanf(""), 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(r.physics.overlapSphere({0, 0, 0}, -1).empty());
    EXPECT_FALSE(r.physics.sphereCast({0, 0, 0}, 0, {1, 0, 0}));
    // A zero direction, a NaN origin, a negative radius and a zero radius give one line each.
    EXPECT_EQ(log::linesSinceMark().size(), 4u);
    EXPECT_FALSE(r.physics.raycast({0, 0, 0}, {1, 0, 0}, -5)) << "a negative reach is just empty";
}

TEST(PhysicsQueries, SphereCastStopsWhereTheSphereFirstTouches) {
    Row r;
    auto hit = r.physics.sphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object().name(), "Near");
    // The distance is how far the sphere's centre travels: the face at 4.5 less the radius of 0.5.
    // The point lies on the face itself.
    EXPECT_NEAR(hit->distance, 4.f, 0.02f);
    EXPECT_NEAR(hit->point.x, 4.5f, 0.02f);
}

TEST(PhysicsQueries, TheMainCameraCastsRaysThroughScreenPixels) {
    PhysicsFixture f;
    auto& input = f.w.addSystem(std::make_unique<Input>());
    // Pixels are turned into rays using this size, so the centre of the view is pixel 640, 360.
    input.setScreenSize({1280, 720});
    Object& camObj = f.w.createObject("Camera");
    camObj.transform().setPosition({0, 0, -10});
    auto* cam = camObj.addComponent<Camera>();
    cam->isMain = true;
    // A second camera without isMain, so that main() has to choose by the mark.
    f.w.createObject("Other").addComponent<Camera>();
    ASSERT_EQ(Camera::main(), cam);

    const Ray centre = cam->screenPointToRay({640, 360});
    EXPECT_NEAR(centre.direction.z, 1.f, 1e-5f) << "+Z is forward";
    // Screen x grows to the right (+X), screen y grows downwards (-Y).
    const Ray corner = cam->screenPointToRay({1280, 0});
    EXPECT_GT(corner.direction.x, 0.f);
    EXPECT_GT(corner.direction.y, 0.f);
    // In the top right corner y / z is the tangent of half the vertical angle; doubling that angle
    // must give fieldOfView.
    EXPECT_NEAR(glm::degrees(2 * std::atan2(corner.direction.y, corner.direction.z)), cam->fieldOfView, 1e-3f);

    Object& target = f.box("Target", {3, -1, 0}, {1, 1, 1});
    const Vec3 px = cam->worldToScreenPoint(target.transform().position());
    EXPECT_GT(px.x, 640.f);
    EXPECT_GT(px.y, 360.f);
    // The z of a screen point is the depth in front of the camera: from z = -10 to 0.
    EXPECT_NEAR(px.z, 10.f, 1e-4f);
    // Sends the projected pixel back as a ray, so both conversions must agree. No step has run
    // since the box was made, so a new collider can be hit at once.
    auto hit = f.physics.raycast(cam->screenPointToRay({px.x, px.y}), 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object().name(), "Target");

    // isMain stays set on the inactive camera, and the other active one does not take its place.
    camObj.setActive(false);
    EXPECT_EQ(Camera::main(), nullptr) << "only an active camera marked main";
}
