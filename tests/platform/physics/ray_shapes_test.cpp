// Rays against boxes, spheres and capsules are answered by their exact tests; these must give
// what Bullet's generic convex test gives for the same scene: the same colliders in the same
// order, at the same distances, with the same normals. And rays that find still geometry
// through the static index must find what Bullet's broadphase finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/physics/detail/test_switches.hpp"
#include "platform/physics/physics_fixture.hpp"

using namespace ds;
using namespace ds::test;

namespace {

// How far p lies outside the collider's surface, in world units (negative inside); meshes 0.
float outside(const Collider& c, Vec3 p) {
    const Transform& t = c.transform();
    const Vec3 s = glm::abs(t.lossyScale());
    const Vec3 l = (t.inverseTransformPoint(p) - c.center()) * s;
    switch (c.shape()) {
        case Collider::Shape::Box: {
            const Vec3 q = glm::abs(l) - static_cast<const BoxCollider&>(c).size() * 0.5f * s;
            return glm::length(glm::max(q, Vec3(0))) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.f);
        }
        case Collider::Shape::Sphere: return glm::length(l) - static_cast<const SphereCollider&>(c).radius() * std::max({s.x, s.y, s.z});
        case Collider::Shape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const int axis = cap.direction();
            const float r = cap.radius(), half = std::max(0.f, cap.height() * 0.5f - r);
            Vec3 onAxis(0);
            onAxis[axis] = std::clamp(l[axis], -half, half);
            return glm::length(l - onAxis) - r;
        }
        default: return 0;
    }
}

struct RayScene : PhysicsFixture {
    RayScene() {
        Object& crate = box("Crate", {0, 0, 0}, {2, 1, 3});
        crate.transform().setRotation(quatFromEuler({10, 30, 0}));
        Object& ball = w.createObject("Ball");
        ball.transform().setPosition({5, 0, 0});
        ball.transform().setLocalScale(Vec3(2));
        ball.addComponent<SphereCollider>()->setRadius(0.5f);  // 1 across the scale
        for (int axis = 0; axis < 3; ++axis) {
            Object& pole = w.createObject("Pole" + std::string(1, "XYZ"[axis]));
            pole.transform().setPosition({-5.f, 0, -4.f + 4.f * axis});
            pole.transform().setRotation(quatFromEuler({0, 20, 15}));
            auto* c = pole.addComponent<CapsuleCollider>();
            c->setDirection(axis);
            c->setRadius(0.4f);
            c->setHeight(3);
        }
        Object& ramp = w.createObject("Ramp");
        ramp.setActive(false);  // joins with its triangles
        ramp.transform().setPosition({0, -3, 0});
        ramp.addComponent<MeshCollider>()->setMesh({{-6, 0, -6}, {6, 0, -6}, {6, 2, 6}, {-6, 2, 6}}, {0, 1, 2, 0, 2, 3});
        ramp.setActive(true);
        // A kinematic body of two parts, and one of a single capsule.
        Object& cart = kinematicBox("Cart", {8, 0, 5}, {1.5f, 1, 2});
        Object& wheel = w.createObject("CartWheel");
        wheel.transform().setParent(&cart.transform(), false);
        wheel.transform().setLocalPosition({0, 0, 1.6f});
        wheel.addComponent<SphereCollider>()->setRadius(0.6f);
        Object& barrel = w.createObject("Barrel");
        barrel.transform().setPosition({3, 2, -5});
        barrel.addComponent<CapsuleCollider>()->setHeight(0.5f);  // a sphere: height below twice the radius
        barrel.addComponent<Rigidbody>()->setIsKinematic(true);
        box("Zone", {0, 3, 4}, {3, 2, 3}, true);
        step();
    }

    std::vector<RaycastHit> both(bool exact, Vec3 from, Vec3 dir, float len, bool triggers) {
        detail::setShapeRayTests(physics, exact);
        auto hits = physics.raycastAll(from, dir, len, kAllLayers, triggers);
        detail::setShapeRayTests(physics, true);
        return hits;
    }

    // The two answers to one ray, as the same list; the names along it for the caller. They may
    // differ only where the generic test is off: it counts a ray that passes within its
    // centimetre of tolerance, and now and then a capsule far from the ray; the exact test
    // counts a ray that only just enters. Where they differ, the ray itself is walked in
    // millimetre steps to see which is right.
    std::string compare(Vec3 from, Vec3 dir, float len = PhysicsWorld::kInfinity, bool triggers = false) {
        dir = glm::normalize(dir);
        auto exact = both(true, from, dir, len, triggers);
        auto generic = both(false, from, dir, len, triggers);
        auto has = [](const std::vector<RaycastHit>& hits, const Collider* c) {
            return std::any_of(hits.begin(), hits.end(), [&](const RaycastHit& h) { return h.collider == c; });
        };
        auto deepest = [&](const Collider& c, float at) {
            float in = 1e9f;
            for (float t = std::max(0.f, at - 1.f); t < at + 1.f; t += 1e-3f) in = std::min(in, outside(c, from + dir * t));
            return in;
        };
        std::erase_if(generic, [&](const RaycastHit& h) {
            if (has(exact, h.collider)) return false;
            EXPECT_GT(deepest(*h.collider, h.distance), -2e-3f) << h.object().name() << " hit by the generic test only, but the ray enters it";
            return true;
        });
        std::erase_if(exact, [&](const RaycastHit& h) {
            if (has(generic, h.collider)) return false;
            EXPECT_LT(std::abs(glm::dot(h.normal, dir)), 0.2f) << h.object().name() << " hit by the exact test only, not a graze";
            return true;
        });
        std::string names, genericNames;
        for (const auto& h : exact) names += (names.empty() ? "" : " ") + h.object().name();
        for (const auto& h : generic) genericNames += (genericNames.empty() ? "" : " ") + h.object().name();
        EXPECT_EQ(names, genericNames);
        for (std::size_t i = 0; i < std::min(exact.size(), generic.size()); ++i) {
            // The exact hit lies on the surface; the generic test stops short of it, within a
            // centimetre of the surface (more along the ray when the ray meets it at a slant).
            EXPECT_NEAR(outside(*exact[i].collider, exact[i].point), 0.f, 1e-3f) << names;
            EXPECT_LE(generic[i].distance, exact[i].distance + 1e-3f) << names;
            const float out = outside(*generic[i].collider, generic[i].point);
            EXPECT_TRUE(out > -1e-3f && out < 0.012f) << names << ": the generic hit lies " << out << " outside";
            // The exact normal points out of the surface and back along the ray; the generic
            // one near an edge leans towards the other face.
            if (exact[i].collider->shape() != Collider::Shape::Mesh) {
                EXPECT_NEAR(outside(*exact[i].collider, exact[i].point + exact[i].normal * 0.01f), 0.01f, 1e-3f) << names;
            }
            EXPECT_LT(glm::dot(exact[i].normal, dir), 0.f) << names;
            EXPECT_GT(glm::dot(exact[i].normal, generic[i].normal), 0.5f) << names;
        }
        detail::setShapeRayTests(physics, true);
        const auto nearest = physics.raycast(from, dir, len, kAllLayers, triggers);
        EXPECT_EQ(nearest.has_value(), !exact.empty());
        if (nearest && !exact.empty()) {
            EXPECT_EQ(nearest->collider, exact[0].collider);
            EXPECT_FLOAT_EQ(nearest->distance, exact[0].distance);
        }
        return names;
    }
};

}  // namespace

TEST(PhysicsRayShapes, NamedRaysHitWhatTheGenericTestHits) {
    RayScene s;
    struct Case {
        const char* what;
        Vec3 from, dir;
        float len;
        bool triggers;
        const char* hits;  // what the ray meets, nearest first
    };
    const Case cases[] = {
        {"down onto the tilted crate", {0.2f, 5, 0.1f}, {0, -1, 0}, 100, false, "Crate Ramp"},
        {"the crate's near corner", {-4, 0.1f, 0.3f}, {1, 0, 0.05f}, 3.5f, false, "Crate"},
        {"into the crate's side", {-4, 0.1f, 0.3f}, {1, 0, 0.05f}, 100, false, "Crate Ball"},
        {"stops short of the crate", {0, 5, 0}, {0, -1, 0}, 4, false, ""},
        {"starts inside the crate", {0, 0, 0}, {0, -1, 0}, 100, false, "Ramp"},
        {"past the crate's corner", {2.2f, 5, 2.2f}, {0, -1, 0}, 100, false, "Ramp"},
        {"the scaled ball", {5, 5, 0.3f}, {0, -1, 0}, 100, false, "Ball Ramp"},
        {"just beside the scaled ball", {5, 5, 1.05f}, {0, -1, 0}, 100, false, "Ramp"},
        {"from inside the ball", {5, 0, 0}, {1, 0, 0}, 100, false, ""},
        {"the three poles' sides", {-5, 0.2f, -10}, {0, 0, 1}, 100, false, "PoleX PoleY PoleZ"},
        {"the upright pole's top", {-5, 5, 0}, {0, -1, 0}, 100, false, "PoleY Ramp"},
        {"from inside the pole", {-5, 0, 0}, {0, 1, 0}, 100, false, ""},
        {"the level pole end on", {-10, 0, -4}, {1, 0, 0}, 100, false, "PoleX"},
        {"the cart's box part", {8, 5, 4.5f}, {0, -1, 0}, 100, false, "Cart"},
        {"the cart's wheel part", {8, 5, 6.6f}, {0, -1, 0}, 100, false, "CartWheel"},
        {"the barrel body", {3, 6, -5}, {0, -1, 0}, 100, false, "Barrel Ramp"},
        {"triggers left out", {0, 10, 4}, {0, -1, 0}, 100, false, "Ramp"},
        {"triggers asked for", {0, 10, 4}, {0, -1, 0}, 100, true, "Zone Ramp"},
        {"up from under the ramp", {1, -8, 1}, {0, 1, 0}, 100, false, "Ramp Crate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.compare(c.from, c.dir, c.len, c.triggers), c.hits);
    }
}

TEST(PhysicsRayShapes, ManyRaysThroughTheSceneAgreeWithTheGenericTest) {
    RayScene s;
    std::mt19937 rng(25);
    std::uniform_real_distribution<float> at(-11.f, 11.f), dir(-1.f, 1.f);
    int hit = 0;
    for (int i = 0; i < 600; ++i) {
        const Vec3 from(at(rng), at(rng) * 0.5f, at(rng));
        // Towards somewhere among the shapes, so that most rays meet some.
        const Vec3 d = Vec3(at(rng) * 0.8f, dir(rng) * 2.f, at(rng) * 0.6f) - from;
        if (glm::length(d) < 0.1f) continue;
        if (!s.compare(from, d, 30.f, i % 2 == 0).empty()) ++hit;
        if (HasFailure()) {
            ADD_FAILURE() << "ray " << i << " from (" << from.x << ", " << from.y << ", " << from.z << ") along (" << d.x << ", " << d.y
                          << ", " << d.z << ")";
            break;
        }
    }
    EXPECT_GT(hit, 250);  // the rays did meet the shapes
}

namespace {

// A street of many still boxes on a wide ground, with things that move among them.
struct Street : PhysicsFixture {
    std::mt19937 rng{7};
    Street() {
        box("Ground", {0, -1, 0}, {400, 2, 400});
        std::uniform_real_distribution<float> u(0.f, 1.f);
        for (int i = 0; i < 240; ++i) {
            // Placed before the collider joins: from the start they stand still.
            Object& b = w.createObject("Block" + std::to_string(i));
            b.transform().setPosition({(i % 16) * 6.f - 45.f, 1.5f * u(rng), (i / 16) * 6.f - 45.f});
            b.transform().setRotation(quatFromEuler({0, 90 * u(rng), 0}));
            auto* c = b.addComponent<BoxCollider>();
            c->setSize({0.5f + 3 * u(rng), 0.5f + 3 * u(rng), 0.5f + 3 * u(rng)});
            c->setIsTrigger(i % 17 == 0);
        }
        for (int i = 0; i < 6; ++i) dynamicBox("Crate" + std::to_string(i), {i * 7.f - 20.f, 6, 3});
        kinematicBox("Lift", {4, 2, 4}, {2, 0.5f, 2});
        step();
    }
    std::string rays(int n) {
        std::uniform_real_distribution<float> at(-50.f, 50.f), up(0.f, 8.f);
        std::string diffs;
        int hits = 0;
        for (int i = 0; i < n; ++i) {
            const Vec3 from(at(rng), up(rng), at(rng));
            const Vec3 d = glm::normalize(Vec3(at(rng), -up(rng), at(rng)) - from);
            detail::setStaticIndex(physics, false);
            const auto broad = physics.raycastAll(from, d, 80, kAllLayers, i % 2 == 0);
            const auto first = physics.raycast(from, d, 80);
            detail::setStaticIndex(physics, true);
            const auto indexed = physics.raycastAll(from, d, 80, kAllLayers, i % 2 == 0);
            const auto nearest = physics.raycast(from, d, 80);
            hits += !indexed.empty();
            bool same = broad.size() == indexed.size() && first.has_value() == nearest.has_value();
            for (std::size_t k = 0; same && k < broad.size(); ++k)
                same = broad[k].collider == indexed[k].collider && broad[k].distance == indexed[k].distance;
            if (same && first) same = first->collider == nearest->collider && first->distance == nearest->distance;
            if (!same) diffs += fmt::format("ray {} differs; ", i);
        }
        EXPECT_GT(hits, n / 2);
        return diffs;
    }
};

}  // namespace

TEST(PhysicsStaticIndex, RaysFindWhatTheBroadphaseFinds) {
    Street s;
    struct Change {
        const char* what;
        std::function<void(Street&)> apply;
        int steps;
    };
    const Change changes[] = {
        {"the street as built", [](Street&) {}, 1},
        {"bodies fall and the lift rises", [](Street& s) { s.w.find("Lift")->transform().translate({0, 1, 0}); }, 30},
        {"blocks just moved", [](Street& s) {
             for (int i = 0; i < 240; i += 9) s.w.find("Block" + std::to_string(i))->transform().translate({0.7f, 0, 0.3f});
         }, 1},
        {"the moved blocks stood still a while", [](Street&) {}, 120},
        {"blocks taken away and one put back", [](Street& s) {
             for (int i = 1; i < 240; i += 11) s.w.find("Block" + std::to_string(i))->setActive(false);
             s.box("Late", {3, 0.5f, -3}, {2, 1, 2});
         }, 1},
        {"a block changes layer", [](Street& s) { s.w.find("Block5")->setLayer(3); }, 1},
        {"a few blocks switched off and on again", [](Street& s) {
             for (int i = 3; i < 240; i += 60) {
                 Object* b = s.w.find("Block" + std::to_string(i));
                 b->setActive(false);
                 s.step();
                 b->setActive(true);
             }
         }, 1},
        {"more bodies than are looked at one by one", [](Street& s) {
             for (int i = 0; i < 60; ++i) s.kinematicBox("Cart" + std::to_string(i), {i * 1.5f - 45.f, 0.5f, 10}, {1, 1, 1});
         }, 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(s);
        s.step(c.steps);
        EXPECT_EQ(s.rays(300), "");
        // Most of the street is found through the index, not one by one.
        if (c.steps < 100) {
            EXPECT_GT(detail::staticIndexSize(s.physics), 180u);
        }
    }
}
