#include "platform/services/nav_indicators.hpp"

#include <gtest/gtest.h>

#include "platform/services/screen_sleep.hpp"
#include "platform/services/service_test_support.hpp"

using namespace ds;

namespace {

std::vector<std::string> shownTargets(const NavIndicatorService& s) {
    std::vector<std::string> out;
    for (const auto& e : s.elements()) out.push_back(e.target->name());
    return out;
}

}  // namespace

TEST(Indicator, EnabledIndicatorsOfActiveObjectsAreListedWithTheirTargets) {
    World w;
    auto& service = w.addSystem(std::make_unique<NavIndicatorService>());
    auto& car = w.createWith<NavIndicator>("car1");
    auto& bike = w.createWith<NavIndicator>("Bike");
    bike.setEnabled(false);
    auto& pointer = w.createWith<NavIndicator>("Arrow");
    Object& stove = w.createObject("Stove");
    stove.transform().setPosition({4, 0, 2});
    pointer.target = &stove;
    Object& hidden = w.createObject("Hidden");
    hidden.addComponent<NavIndicator>();
    hidden.setActive(false);

    w.runFrame(1.0f / 60);
    EXPECT_EQ(shownTargets(service), (std::vector<std::string>{"car1", "Stove"}));
    EXPECT_EQ(service.elements()[1].position, Vec3(4, 0, 2));
    EXPECT_EQ(service.refreshCount(), 0u) << "switching indicators needs no refresh of the game's";

    // The warden gets off the car and onto the bike.
    car.setEnabled(false);
    bike.setEnabled(true);
    w.runFrame(1.0f / 60);
    EXPECT_EQ(shownTargets(service), (std::vector<std::string>{"Stove", "Bike"}));

    // Positions move on with refresh(); a target that is gone drops out.
    stove.transform().setPosition({5, 0, 2});
    EXPECT_EQ(service.elements()[0].position, Vec3(4, 0, 2));
    service.refresh();
    EXPECT_EQ(service.elements()[0].position, Vec3(5, 0, 2));
    w.destroy(stove);
    w.runFrame(1.0f / 60);
    service.refresh();
    EXPECT_EQ(shownTargets(service), std::vector<std::string>{"Bike"});
    EXPECT_EQ(service.refreshCount(), 2u);

    w.destroy(bike.object());
    w.runFrame(1.0f / 60);
    EXPECT_TRUE(service.elements().empty());
}

TEST(ScreenSleepTimeout, KeepsTheValueAndRefusesNonsense) {
    setSleepTimeout(kNeverSleep);
    EXPECT_EQ(sleepTimeout(), kNeverSleep);
    for (int bad : {0, -3, -100}) {
        log::mark();
        setSleepTimeout(bad);
        EXPECT_EQ(sleepTimeout(), kNeverSleep) << bad;
        EXPECT_EQ(ds::testing::logLinesWith({"refused", std::to_string(bad)}).size(), 1u);
    }
    setSleepTimeout(30);
    EXPECT_EQ(sleepTimeout(), 30);
    setSleepTimeout(kSystemSleepSetting);
}

// Where a marker goes: on its target when that is on screen, else on the edge in its direction;
// a target behind the camera goes to an edge too, and an arrow never sits under the HUD.
TEST(Indicator, MarkersSitOnTheirTargetOrOnTheEdgeClearOfTheHud) {
    const Vec2 screen(1280, 720);
    const Mat4 view = glm::lookAt(Vec3(0, 2, 0), Vec3(0, 2, 10), Vec3(0, 1, 0));  // looking along +z
    const Mat4 vp = glm::perspective(glm::radians(60.f), screen.x / screen.y, 0.1f, 500.f) * view;
    const float margin = 48;
    auto onEdge = [&](Vec2 p) {
        return std::abs(p.x - margin) < 1 || std::abs(p.x - (screen.x - margin)) < 1 || std::abs(p.y - margin) < 1 ||
               std::abs(p.y - (screen.y - margin)) < 1;
    };

    auto ahead = NavIndicatorService::place(vp, Vec3(0, 2, 20), screen, margin);
    EXPECT_TRUE(ahead.onScreen);
    EXPECT_NEAR(ahead.point.x, 640, 1);
    EXPECT_NEAR(ahead.point.y, 360, 1);

    auto right = NavIndicatorService::place(vp, Vec3(-80, 2, 10), screen, margin);  // far to the right
    EXPECT_FALSE(right.onScreen);
    EXPECT_NEAR(right.point.x, screen.x - margin, 1);
    EXPECT_GT(right.direction.x, 0.9f);

    auto behind = NavIndicatorService::place(vp, Vec3(-3, 2, -20), screen, margin);
    EXPECT_FALSE(behind.onScreen);
    EXPECT_TRUE(onEdge(behind.point)) << behind.point.x << ", " << behind.point.y;

    // The HUD's right-hand column covers where the arrow would sit: it slides along the edge.
    const std::vector<NavIndicatorService::Box> hud = {{{1040, 250}, {1240, 470}}, {{1090, 530}, {1240, 680}}};
    auto clear = NavIndicatorService::place(vp, Vec3(-80, 2, 10), screen, margin, hud);
    EXPECT_TRUE(onEdge(clear.point));
    for (const auto& b : hud) EXPECT_FALSE(b.contains(clear.point, 0)) << clear.point.x << ", " << clear.point.y;
    for (const Vec3& t : {Vec3(3, 2, -20), Vec3(-3, 0, -20), Vec3(0, 2, -5)}) {
        auto p = NavIndicatorService::place(vp, t, screen, margin, hud);
        EXPECT_TRUE(onEdge(p.point));
        for (const auto& b : hud) EXPECT_FALSE(b.contains(p.point, 0)) << p.point.x << ", " << p.point.y;
    }
}

// The off-screen arrow points the way to turn, through the full circle of bearings: a target
// behind the right shoulder gets an arrow on the right, never at the top left; straight behind,
// at the bottom.
TEST(Indicator, TheArrowIsOnTheSideToTurnToForEveryBearing) {
    const Vec2 screen(1280, 720);
    const Vec3 eye(0, 2, 0), forward(0, 0, 1), right(-1, 0, 0);  // looking along +z, up +y
    const Mat4 vp = glm::perspective(glm::radians(60.f), screen.x / screen.y, 0.1f, 500.f) *
                    glm::lookAt(eye, eye + forward, Vec3(0, 1, 0));
    enum Side { Ahead, Right, Left, Bottom };
    const struct { float bearing; Side side; } cases[] = {
        {0, Ahead},    {20, Ahead},   {60, Right},   {90, Right},  {120, Right}, {150, Right}, {170, Right},
        {180, Bottom}, {190, Left},   {210, Left},   {240, Left},  {270, Left},  {300, Left},  {340, Ahead},
    };
    for (float height : {0.5f, 2.f, 6.f}) {  // below the eye (a grill), level with it, above it
        for (const auto& c : cases) {
            SCOPED_TRACE("bearing " + std::to_string(int(c.bearing)) + ", height " + std::to_string(height));
            const float a = glm::radians(c.bearing);
            const Vec3 target = Vec3(eye.x, height, eye.z) + 20.f * (forward * std::cos(a) + right * std::sin(a));
            const auto p = NavIndicatorService::place(vp, target, screen, 48);
            if (c.side == Ahead) {
                EXPECT_TRUE(p.onScreen);
                continue;
            }
            ASSERT_FALSE(p.onScreen);
            const Vec2 want = c.side == Right ? Vec2(1, 0) : c.side == Left ? Vec2(-1, 0) : Vec2(0, 1);
            EXPECT_GT(glm::dot(p.point - screen * 0.5f, want), 0.f) << p.point.x << ", " << p.point.y;
            EXPECT_GT(glm::dot(p.direction, want), c.side == Bottom ? 0.9f : 0.f);
            if (std::cos(a) < 0) {
                EXPECT_GT(p.point.y, screen.y * 0.5f) << "a target behind goes to the lower half";
            }
        }
    }
}

// A marker's label sits above its pin unless the HUD is there: then below it, or beside it, and
// with every side covered it is left out rather than drawn under a panel.
TEST(Indicator, LabelsKeepClearOfTheHud) {
    using Box = NavIndicatorService::Box;
    const Vec2 screen(1280, 720), size(200, 30), pin(640, 100);
    auto clearOf = [](const Box& a, const Box& b) { return a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y; };
    struct Case {
        const char* what;
        std::vector<Box> hud;
        float wantCentreY;  // NaN: no label
    } cases[] = {
        {"nothing in the way: above", {}, 100 - 8 - 15},
        {"the mission panel above it: below", {{{500, 0}, {800, 90}}}, 100 + 8 + 15},
        {"the top bar and a bar below: beside", {{{0, 0}, {1280, 80}}, {{0, 120}, {1280, 200}}}, 100},
        {"boxed in: none", {{{0, 0}, {1280, 80}}, {{0, 120}, {1280, 200}}, {{600, 80}, {1280, 120}}, {{0, 80}, {680, 120}}}, NAN},
    };
    for (const Case& c : cases) {
        auto b = NavIndicatorService::labelBox(pin, size, 8, screen, c.hud);
        if (std::isnan(c.wantCentreY)) {
            EXPECT_FALSE(b) << c.what;
            continue;
        }
        ASSERT_TRUE(b) << c.what;
        EXPECT_NEAR((b->min.y + b->max.y) / 2, c.wantCentreY, 0.5f) << c.what;
        for (const Box& h : c.hud) EXPECT_TRUE(clearOf(*b, h)) << c.what;
    }
}
