// The suspects' sight and pursuit, the follower, and the line-up's taps, on the rig scene with
// small objects built in code. Searches are run by hand where the timing matters; contacts are
// delivered by calling the enter and leave hooks.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/anim/animator.hpp"
#include "platform/core/log.hpp"
#include "platform/nav/nav_agent.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/camera.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "warden/clickable_objects.hpp"
#include "warden/field_of_view.hpp"
#include "warden_rig.hpp"

using warden_test::Rig;
using namespace ds;

namespace {

constexpr int kTargetLayer = 8;
constexpr int kWallLayer = 9;
constexpr int kSuspectLayer = 10;

struct Street : Rig {
    Street() : Rig(3) {}

    FieldOfView& suspect(Vec3 at = {0, 0, 0}, float radius = 10, float angle = 90, std::vector<Handle<Object>> beat = {}) {
        Object& o = world->createObject("Suspect");
        o.transform().setPosition(at);
        o.addComponent<Animator>();
        o.addComponent<NavAgent>();
        auto* fov = o.addComponent<FieldOfView>();
        fov->viewRadius = radius;
        fov->viewAngle = angle;
        fov->targetMask = LayerMask(1u << kTargetLayer);
        fov->obstacleMask = LayerMask(1u << kWallLayer);
        fov->WayPoints = std::move(beat);
        frames(1);  // his start: the agent and the animator are looked up
        return *fov;
    }
    Object& target(Vec3 at, int layer = kTargetLayer, const char* name = "Target") {
        Object& o = world->createObject(name);
        o.setLayer(layer);
        o.transform().setPosition(at);
        o.addComponent<SphereCollider>()->setRadius(0.3f);
        return o;
    }
    void wall(Vec3 at, Vec3 size) {
        Object& o = world->createObject("Wall");
        o.setLayer(kWallLayer);
        o.transform().setPosition(at);
        o.addComponent<BoxCollider>()->setSize(size);
    }
    // Searches as the routine would, with the physics up to date.
    void search(FieldOfView& f) {
        PhysicsWorld::of(*world)->syncTransforms();
        f.FindVisibleTargets();
    }
    static bool flag(FieldOfView& f, const char* name) { return f.object().getComponent<Animator>()->getBool(name); }
    static float speed(FieldOfView& f) { return f.object().getComponent<NavAgent>()->speed(); }
};

}  // namespace

TEST(WardenSight, WhatTheSuspectSees) {
    struct Case {
        const char* what;
        Vec3 at;
        int layer;
        bool wall;  // a wall between them
        bool seen;
    };
    const Case cases[] = {
        {"straight ahead", {0, 0, 5}, kTargetLayer, false, true},
        {"just inside half the view angle", {5, 0, 0.1f}, kTargetLayer, false, true},
        {"exactly at half the view angle", {5, 0, 0}, kTargetLayer, false, false},
        {"behind", {0, 0, -5}, kTargetLayer, false, false},
        {"beyond the view radius", {0, 0, 10.5f}, kTargetLayer, false, false},
        {"on a layer that is no target", {0, 0, 5}, 0, false, false},
        {"behind a wall", {0, 0, 5}, kTargetLayer, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Street s;
        FieldOfView& f = s.suspect({0, 0, 0}, 10, 180);  // sees what is in front of him
        Object& t = s.target(c.at, c.layer);
        if (c.wall) s.wall({0, 0, 2.5f}, {4, 2, 0.2f});
        s.search(f);
        EXPECT_EQ(f.PlayerTarget.get() == &t, c.seen);
        EXPECT_EQ(f.detect, c.seen);
        EXPECT_EQ(f.Target.get() == &t, c.seen);
        if (c.seen) {
            EXPECT_TRUE(Street::flag(f, "Run"));
            EXPECT_EQ(Street::speed(f), FieldOfView::kRunSpeed);
        }
    }
}

TEST(WardenSight, CatchingUpIsLoggedAtTwoUnitsAndNotBeyond) {
    for (float d : {2.f, 2.01f}) {
        Street s;
        FieldOfView& f = s.suspect();
        s.target({0, 0, d});
        log::mark();
        s.search(f);
        const auto& lines = log::linesSinceMark();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Pkrloo"), d <= 2.f ? 1 : 0) << d;
    }
}

TEST(WardenSight, TheFirstTargetTheOverlapReturnsIsChased) {
    Street s;
    FieldOfView& f = s.suspect();
    s.target({0, 0, 7}, kTargetLayer, "Far");
    Object& near = s.target({1, 0, 4}, kTargetLayer, "Near");
    s.search(f);
    ASSERT_EQ(f.visibleTargets.size(), 2u);
    EXPECT_EQ(f.visibleTargets.front().get(), &near);  // the overlap returns the nearest first
    EXPECT_EQ(f.Target.get(), &near);
}

TEST(WardenSight, LosingTheTargetWaitsOnceThenWalksOn) {
    Street s;
    FieldOfView& f = s.suspect();
    f.LostTime = 5;
    Object& beat = s.world->createObject("Corner");
    beat.transform().setPosition({40, 0, 0});
    f.WayPoints = {&beat};  // he has a beat to walk back to
    s.search(f);  // nothing in sight and no chase: nothing changes
    EXPECT_FALSE(f.detect);
    EXPECT_FALSE(f.Lost);

    Object& t = s.target({0, 0, 5});
    s.search(f);
    ASSERT_TRUE(f.detect);
    t.transform().setPosition({0, 0, -5});  // out of sight: the wait starts
    s.search(f);
    EXPECT_FALSE(f.detect);
    EXPECT_FALSE(f.Target);
    EXPECT_TRUE(f.Lost);
    s.seconds(1);
    t.transform().setPosition({0, 0, 5});  // seen again, and lost again within the wait
    s.search(f);
    EXPECT_TRUE(f.detect);
    t.transform().setPosition({0, 0, -5});
    s.search(f);
    EXPECT_TRUE(f.Lost);
    s.frames(1);
    EXPECT_EQ(Street::speed(f), 0);  // he stands while he waits
    s.seconds(3.9f);
    EXPECT_TRUE(f.Lost);
    s.seconds(0.2f);  // five seconds after the first loss
    EXPECT_FALSE(f.Lost);
    EXPECT_FALSE(f.PlayerTarget);
    EXPECT_TRUE(Street::flag(f, "Walk"));
    EXPECT_FALSE(Street::flag(f, "Run"));
    EXPECT_EQ(Street::speed(f), FieldOfView::kWalkSpeed);
    EXPECT_EQ(f.object().getComponent<NavAgent>()->destination(), Vec3(40, 0, 0));
    s.seconds(2.5f);  // a second wait, had one started, would have set it again
    EXPECT_FALSE(f.Lost);
}

// Seen again during the wait and still chased when it ends: losing him then waits again and
// then walks the beat, never running it for ever.
TEST(WardenSight, AChaseStillOnWhenTheWaitEndsWaitsAgainAtTheNextLoss) {
    Street s;
    FieldOfView& f = s.suspect();
    f.LostTime = 2;
    Object& beat = s.world->createObject("Corner");
    beat.transform().setPosition({40, 0, 0});
    f.WayPoints = {&beat};
    Object& t = s.target({0, 0, 5});
    s.search(f);
    t.transform().setPosition({0, 0, -5});
    s.search(f);
    ASSERT_TRUE(f.Lost);
    s.seconds(1);
    t.transform().setPosition({0, 0, 5});  // seen again during the wait
    s.search(f);
    s.seconds(1.5f);  // the wait ends while he chases
    ASSERT_TRUE(f.detect);
    t.transform().setPosition({0, 0, -5});
    s.search(f);
    EXPECT_TRUE(f.Lost);
    s.frames(1);
    EXPECT_EQ(Street::speed(f), 0);  // he waits again
    s.seconds(2.1f);
    EXPECT_FALSE(f.Lost);
    EXPECT_FALSE(Street::flag(f, "Run"));
    EXPECT_EQ(Street::speed(f), FieldOfView::kWalkSpeed);
}

TEST(WardenSight, TheSearchRunsFiveTimesASecondFromTheStart) {
    Street s;
    FieldOfView& f = s.suspect();
    s.target({0, 0, 5});
    s.seconds(0.15f);
    EXPECT_FALSE(f.detect);
    s.seconds(0.1f);
    EXPECT_TRUE(f.detect);
    EXPECT_EQ(f.object().getComponent<NavAgent>()->destination(), Vec3(0, 0, 5));
}

TEST(WardenSight, WayPointsPauseTheSuspectAndTheBeatGoesOn) {
    Street s;
    s.gm->MaxWayPoints = 2;
    auto wayPoint = [&](Vec3 at) -> Collider& {
        Object& o = s.world->createObject("WayPoint");
        o.transform().setPosition(at);
        auto* box = o.addComponent<BoxCollider>();
        box->setIsTrigger(true);
        return *box;
    };
    Collider& a = wayPoint({0, 0, 30});
    Collider& b = wayPoint({30, 0, 30});
    FieldOfView& f = s.suspect({0, 0, -30}, 10, 90, {&a.object(), &b.object()});
    s.frames(1);
    NavAgent& agent = *f.object().getComponent<NavAgent>();
    EXPECT_EQ(agent.destination(), Vec3(0, 0, 30));  // off along his beat
    EXPECT_EQ(agent.speed(), FieldOfView::kWalkSpeed);
    EXPECT_TRUE(Street::flag(f, "Walk"));

    f.onTriggerEnter(a);
    EXPECT_FALSE(a.enabled());
    EXPECT_EQ(s.gm->wayPointCount, 1);
    EXPECT_EQ(agent.speed(), 0);
    EXPECT_FALSE(Street::flag(f, "Walk"));
    s.frames(1);
    EXPECT_EQ(agent.destination(), Vec3(30, 0, 30));  // the next stop
    s.seconds(1);
    f.onTriggerEnter(b);  // a second way-point within 4.5 s
    EXPECT_EQ(s.gm->wayPointCount, 0);  // the shared count wraps
    s.seconds(1.6f);
    EXPECT_EQ(agent.speed(), FieldOfView::kWalkSpeed);  // the first stop's 2.5 s are up
    s.seconds(2.5f);
    EXPECT_TRUE(b.enabled());
    EXPECT_FALSE(a.enabled());  // both re-enables acted on the last way-point
    s.frames(1);
    EXPECT_EQ(agent.destination(), Vec3(0, 0, 30));  // round again
}

TEST(WardenSight, DirFromAngle) {
    Street s;
    FieldOfView& f = s.suspect();
    auto near = [](Vec3 a, Vec3 b) { return glm::distance(a, b) < 1e-5f; };
    EXPECT_TRUE(near(f.DirFromAngle(0, true), {0, 0, 1}));
    EXPECT_TRUE(near(f.DirFromAngle(90, true), {1, 0, 0}));
    f.transform().setEulerAngles({0, 90, 0});
    EXPECT_TRUE(near(f.DirFromAngle(0, false), {1, 0, 0}));
    EXPECT_TRUE(near(f.DirFromAngle(0, true), {0, 0, 1}));
}

TEST(WardenFollower, WalksByDistanceAndStopsWhileTheWardenIsNear) {
    Street s;
    Object& leader = s.world->createObject("Leader");
    leader.transform().setPosition({0, 0, 3});
    Object& o = s.world->createObject("Follower");
    auto* anim = o.addComponent<Animator>();
    auto* agent = o.addComponent<NavAgent>();
    auto* follow = o.addComponent<FollowAi>();
    follow->Target = &leader;
    s.frames(1);
    EXPECT_TRUE(anim->getBool("Walk"));  // 3 units away: walking, however he is blocked
    EXPECT_EQ(agent->destination(), Vec3(0, 0, 3));
    leader.transform().setPosition({0, 0, 2});
    s.frames(1);
    EXPECT_FALSE(anim->getBool("Walk"));

    Object& warden = s.obj("Warden");
    warden.setTag("Player");
    auto* body = warden.addComponent<SphereCollider>();
    auto* stranger = s.world->createObject("Stranger").addComponent<SphereCollider>();
    follow->onTriggerEnter(*stranger);
    EXPECT_GT(agent->speed(), 0);
    follow->onTriggerEnter(*body);
    EXPECT_EQ(agent->speed(), 0);
    follow->onTriggerExit(*body);
    EXPECT_EQ(agent->speed(), FollowAi::kFollowSpeed);
}

namespace {

// The line-up before a fixed camera: "Criminal" on the left, "Innocent" on the right.
struct LineUp : Rig {
    ClickableObjects* taps = nullptr;
    Camera* cam = nullptr;

    LineUp() : Rig(3) {
        Object& c = world->createObject("TapCam");
        c.transform().setPosition({0, 1.5f, -6});
        cam = c.addComponent<Camera>();
        cam->isMain = true;
        for (auto [name, x] : {std::pair{"Criminal", -1.f}, std::pair{"Innocent", 1.f}}) {
            Object& o = world->createObject(name);
            o.setLayer(kSuspectLayer);
            o.transform().setPosition({x, 1, 0});
            o.addComponent<BoxCollider>()->setSize({0.6f, 1.8f, 0.4f});
        }
        Object& lamp = world->createObject("Lamp");  // tappable only if the mask said so
        lamp.transform().setPosition({0, 1, 2});
        lamp.addComponent<BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
        taps = world->createObject("Taps").addComponent<ClickableObjects>();
        taps->rayLength = 20;
        taps->layermask = LayerMask(1u << kSuspectLayer);
        // The task-complete panel switches the car on a frame before any answer (scene wiring);
        // here the car has run its first frame too, so its cash counter is there.
        obj("Car").setActive(true);
        frames(2);
        PhysicsWorld::of(*world)->syncTransforms();
    }
    Vec2 screenOf(const char* name) {
        const Vec3 p = cam->worldToScreenPoint(obj(name).transform().position());
        return {p.x, p.y};
    }
    void click(Vec2 at) {
        Input& in = *world->system<Input>();
        in.injectMouseButton(true, at);
        frames(1);
        in.injectMouseButton(false, at);
        frames(1);
    }
    bool on(const char* path) { return obj(path).activeSelf(); }
};

}  // namespace

TEST(WardenLineUp, TappingTheCriminalShowsTheTaskCompletePanel) {
    LineUp l;
    l.obj("Car").setActive(false);
    log::mark();
    l.click(l.screenOf("Criminal"));
    EXPECT_EQ(l.taps->hitObjName, "Criminal");
    const auto& lines = log::linesSinceMark();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Criminal"), lines.end());
    EXPECT_FALSE(l.on("Hud/TaskComplete"));
    l.seconds(0.5f);
    EXPECT_TRUE(l.on("Hud/TaskComplete"));
    EXPECT_TRUE(l.on("Car"));
    EXPECT_FALSE(l.on("Hud/WinPanel"));
}

TEST(WardenLineUp, CriminalThenInnocentWithinHalfASecondPaysOnce) {
    // Both taps used to schedule the outcome, and both ran the bribe of the latest tap.
    LineUp l;
    l.click(l.screenOf("Criminal"));
    l.seconds(0.2f);
    l.click(l.screenOf("Innocent"));
    l.seconds(4);
    EXPECT_TRUE(l.on("Hud/WinPanel"));
    EXPECT_FALSE(l.on("Hud/TaskComplete"));
    EXPECT_EQ(l.store->getInt("Cash"), 500);  // 100 (no key) + the bribe's 100 + the level's 300
    // The line-up is decided: a later tap pays nothing more.
    l.obj("Hud/WinPanel").setActive(false);
    l.click(l.screenOf("Criminal"));
    l.seconds(4);
    EXPECT_FALSE(l.on("Hud/TaskComplete"));
    EXPECT_EQ(l.store->getInt("Cash"), 500);
}

TEST(WardenLineUp, TapsOverAControlOutsideTheMaskOrOutOfReachDoNothing) {
    struct Case {
        const char* what;
        std::function<void(LineUp&)> setUp;
        const char* aim;  // the object aimed at
    };
    const Case cases[] = {
        {"over an on-screen control",
         [](LineUp& l) {
             Object& canvas = l.world->createObject("Screen");
             canvas.addComponent<Canvas>();
             Object& b = l.world->createObject("Cover", &canvas.transform());
             auto* rt = b.addComponent<RectTransform>();
             rt->sizeDelta = {4000, 4000};
             b.addComponent<Image>();
         },
         "Criminal"},
        {"on a layer outside the mask", [](LineUp&) {}, "Lamp"},
        {"beyond the ray's reach", [](LineUp& l) { l.taps->rayLength = 3; }, "Criminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineUp l;
        c.setUp(l);
        l.frames(1);
        l.click(l.screenOf(c.aim));
        l.seconds(1);
        EXPECT_EQ(l.taps->hitObjName, "");
        EXPECT_FALSE(l.on("Hud/TaskComplete"));
        EXPECT_FALSE(l.on("Hud/WinPanel"));
    }
}

TEST(WardenIndicators, TheHookShowsAMarkerOnItsTargetWhileActive) {
    Street s;
    Object& goal = s.world->createObject("Goal");
    Object& o = s.world->createObject("Marked");
    o.setActive(false);
    auto* marker = o.addComponent<NavIndicator>();
    marker->setEnabled(false);
    auto* hook = o.addComponent<IndicatorController>();
    hook->t = &goal;
    hook->type = IndicatorType::other1;
    o.setActive(true);
    EXPECT_TRUE(marker->enabled());
    EXPECT_EQ(marker->targetObject(), &goal);
    EXPECT_NE(marker->color, (Color{1, 0.85f, 0.1f, 1}));  // the kind tells markers apart from the usual
    o.setActive(false);
    EXPECT_FALSE(marker->enabled());
}
