// Checks on the real Warden town of assets/.
#include <gtest/gtest.h>

#include "platform/render/detail/font.hpp"
#include "platform/services/localized_text.hpp"
#include <set>

#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/camera.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "town.hpp"
#include "warden/traffic_game_manager.hpp"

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

namespace {

// The HUD's controls that show together, by what the warden is doing.
const std::vector<std::string> kAlways = {"MissionPanel", "TimerPanel", "CashPanel", "Pause", "GoodBadPanel",
                                          "FreeCash",     "SkipLevel",  "Info"};
struct ControlSet {
    const char* name;
    std::vector<std::string> paths;  // under Canvas/Hud, or a root path when it starts with '/'
};
const ControlSet kSets[] = {
    {"on foot", {"Controls/Area", "Controls/Run", "ActionBtn", "DoorBtn", "TaskPanel"}},
    // The hit count shows only in the taxi chase, the lifter's hint only in the tow lifter.
    {"in the chase", {"CarControls/Left", "CarControls/Right", "CarControls/Brake", "CarControls/Gas",
                      "CarControls/Horn", "CarControls/Hits", "CarExitBtn"}},
    {"in the lifter", {"CarControls/Left", "CarControls/Right", "CarControls/Brake", "CarControls/Gas",
                       "CarControls/Horn", "CarExitBtn", "Hints/Lifter/Box"}},
    {"on the police bike", {"CarControls/Left", "CarControls/Right", "CarControls/Brake", "CarControls/Gas",
                            "CarControls/Horn", "GetOffBikeBtn"}},
    {"on the sport bike", {"/SportBike/BikeCanvas/Left", "/SportBike/BikeCanvas/Right", "/SportBike/BikeCanvas/Brake",
                           "/SportBike/BikeCanvas/Gas", "GetOffBikeBtn"}},
    {"at the spikes", {"SpikesBtn", "Hints/Spikes/Box"}},
    {"at the line-up", {"Hints/LineUp/Box"}},
};

bool overlap(const ds::Rect& a, const ds::Rect& b) {
    return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}

}  // namespace

// No two on-screen controls that show together overlap, and none leaves the screen, on a wide,
// a 16:9, a 4:3 and a tall window.
TEST(WardenTown, TheHudsControlsNeverOverlap) {
    Town t(0);
    const ds::Vec2 screens[] = {{1280, 720}, {2400, 1080}, {800, 600}, {1024, 768}, {720, 1280}, {1080, 1920}};
    for (ds::Vec2 screen : screens) {
        t.world->system<ds::Input>()->setScreenSize(screen);
        for (const ControlSet& set : kSets) {
            std::vector<std::pair<std::string, ds::Rect>> rects;
            std::vector<std::string> paths = kAlways;
            paths.insert(paths.end(), set.paths.begin(), set.paths.end());
            for (const std::string& p : paths) {
                const std::string full = p[0] == '/' ? p.substr(1) : "Canvas/Hud/" + p;
                auto r = t.obj(full).getComponent<ds::RectTransform>()->screenRect();
                ASSERT_TRUE(r) << full;
                rects.emplace_back(p, *r);
            }
            // The standard advert banner that stays at the top centre through the level (checked
            // on the landscape screens; on a tall one the HUD's top row is narrower than it).
            if (screen.x >= screen.y) {
                const ds::Vec2 banner = glm::min(ds::Vec2(320, 50) * (screen.y / 720.f), screen);
                rects.emplace_back("the top banner", ds::Rect{{(screen.x - banner.x) / 2, 0}, banner});
            }
            for (std::size_t i = 0; i < rects.size(); ++i) {
                const ds::Rect& a = rects[i].second;
                EXPECT_TRUE(a.min.x >= -0.5f && a.min.y >= -0.5f && a.max().x <= screen.x + 0.5f && a.max().y <= screen.y + 0.5f)
                    << rects[i].first << " leaves the " << screen.x << "x" << screen.y << " screen " << set.name;
                for (std::size_t j = i + 1; j < rects.size(); ++j)
                    EXPECT_FALSE(overlap(a, rects[j].second)) << rects[i].first << " and " << rects[j].first << " overlap "
                                                              << set.name << " at " << screen.x << "x" << screen.y;
            }
        }
    }
}

namespace {

// Every text the Warden scene shows, with the box it shows in: the terms of its localized labels,
// and the mission texts the level code writes into the mission panel.
struct Shown {
    std::string term;
    ds::Object* where;
};

std::vector<Shown> shownTexts(Town& t) {
    std::vector<Shown> out;
    auto walk = [&](auto&& self, ds::Object& o) -> void {
        if (auto* lt = o.getComponent<ds::LocalizedText>())
            if (o.getComponent<ds::Text>() && !lt->term().empty()) out.push_back({lt->term(), &o});
        for (ds::Transform* c : o.transform().children()) self(self, c->object());
    };
    for (ds::Object* r : t.world->roots()) walk(walk, *r);
    auto* gm = t.obj("GameManager").getComponent<TrafficGameManager>();
    ds::Object* brief = &gm->MissionBrief->object();
    for (const std::string& term : gm->TaskInfo) out.push_back({term, brief});
    for (const std::string& term : gm->ObjectiveTasks) out.push_back({term, &gm->StartObjective->object()});
    for (const char* term :
         {"Dress Up and goto work !!", "Go in side and pickup camera !!", "Go on your car and Fix the traffic signals!!",
          "Go on your bike and Arrest the person who caused the accident!!", "Catch that Taxi Driver, Hurry!!",
          "Remove the wrong Parked Cars!!", "Place the right sign boards on roads!!", "Catch the speeding car hurry!!",
          "Girl is injurd go fast and help her!!", "Take your Bike to Police Station !!", "Good Job!!",
          "Go out side and put camera in your car now !!",
          "Go to highway in your car and place camera and catch speedy car !!", "Place Cam in position!!",
          "place camera on road now !!", "Catch the offender !!", "Fix The Signals Now!!", "Arrest the right person!!",
          "Get out of the car and take postion to spot the right person!!", "Take postion to spot the right person!!",
          "Help the Injurd hurry!!"})
        out.push_back({term, brief});
    return out;
}

}  // namespace

// Every term, in every language, fits its box: wrapped, and made smaller where it must, but never
// below the text's smallest size, on a 16:9 and on a 4:3 window.
TEST(WardenTown, EveryTextFitsItsBoxInEveryLanguage) {
    std::string err;
    auto font = ds::render::FontAtlas::bake(ds::render::FontAtlas::defaultFontPath(), &err);
    ASSERT_TRUE(font) << err;
    Town t(0);
    t.obj("Canvas/Hud/TaskPanel/Sheet").transform().setLocalScale(ds::Vec3(1));  // rolled out
    auto* loc = t.world->system<ds::Localization>();
    const auto shown = shownTexts(t);
    ASSERT_GT(shown.size(), 60u);
    for (ds::Vec2 screen : {ds::Vec2(1280, 720), ds::Vec2(800, 600)}) {
        t.world->system<ds::Input>()->setScreenSize(screen);
        for (const auto& lang : ds::Localization::languages()) {
            loc->setLanguage(lang.code);
            for (const Shown& s : shown) {
                auto* text = s.where->getComponent<ds::Text>();
                auto* rt = s.where->getComponent<ds::RectTransform>();
                auto rect = rt->screenRect();
                ASSERT_TRUE(rect) << s.where->path();
                const float k = rt->canvas()->scaleFactor();
                const std::string shownText(loc->translate(s.term));
                const float px = font->fitSize(shownText, *rect, text->fontSize * k, text->minFontSize * k);
                EXPECT_TRUE(font->fits(shownText, *rect, px))
                    << "\"" << shownText << "\" (" << lang.code << ") does not fit " << s.where->path() << " at "
                    << screen.x << "x" << screen.y << " even at " << px / k;
            }
        }
    }
}

// The wardrobe booth's panel hides what lies under it: opaque wherever it covers a HUD control.
TEST(WardenTown, TheBoothPanelIsOpaqueOverTheHud) {
    Town t(0);
    ds::Object& panel = t.obj("Panels/CustomizationPanel");
    auto covered = panel.getComponent<ds::RectTransform>()->screenRect();
    ASSERT_TRUE(covered);
    int under = 0;
    for (ds::Transform* c : t.obj("Canvas/Hud").transform().children()) {
        auto* rt = c->object().getComponent<ds::RectTransform>();
        auto r = rt ? rt->screenRect() : std::nullopt;
        if (r && r->size.x > 0 && overlap(*r, *covered)) ++under;
    }
    EXPECT_GT(under, 0);  // the Info button, the mission panel, the pad
    EXPECT_FLOAT_EQ(panel.getComponent<ds::Image>()->color.a, 1.f);
    for (std::size_t i = 0; i < 6; ++i) {  // children 0 to 5: the category list and the five pages
        ds::Object& page = panel.transform().child(i).object();
        ASSERT_NE(page.getComponent<ds::Image>(), nullptr) << page.path();
        EXPECT_FLOAT_EQ(page.getComponent<ds::Image>()->color.a, 1.f) << page.path();
    }
}

namespace {
std::vector<std::string> markerTargets(Town& t) {
    std::vector<std::string> out;
    for (const auto& e : t.world->system<ds::NavIndicatorService>()->elements())
        if (e.target) out.push_back(e.target->path());
    return out;
}
bool shows(Town& t, const std::string& path) {
    const auto m = markerTargets(t);
    return std::find(m.begin(), m.end(), path) != m.end();
}
}  // namespace

// A spot's marker goes with its step: the way-point that holds the zone keeps no stale marker.
TEST(WardenTown, AMarkerGoesWhenItsStepIsDone) {
    struct Case {
        int level;
        const char* waypoint;  // switched on when the drive ends
        const char* zone;      // the spot whose step is pressed
    };
    for (const Case& c : {Case{1, "Levels/Level1/DosraBack", "Levels/Level1/DosraBack/dosra"},
                          Case{3, "Levels/Level3/LineUpSpot", "Levels/Level3/LineUpSpot/last"},
                          Case{2, "Levels/Level2/SignalSpot", "Levels/Level2/SignalSpot/signal"},
                          Case{7, "Levels/Level7/SpikeSpot", "Levels/Level7/SpikeSpot/next"}}) {
        SCOPED_TRACE(c.zone);
        Town t(c.level);
        auto* gm = t.obj("GameManager").getComponent<TrafficGameManager>();
        t.obj(c.waypoint).setActive(true);
        t.frames(1);
        ds::Object& zone = t.obj(c.zone);
        EXPECT_TRUE(shows(t, c.zone) || shows(t, c.waypoint));
        gm->Pl_Conditioner->colObj = zone.getComponent<ds::Collider>();
        gm->ActionBtn_Fun();
        t.seconds(2);
        EXPECT_FALSE(shows(t, c.zone));
        EXPECT_FALSE(shows(t, c.waypoint));
    }
}

// Level 1: with the camera in hand inside the station, the car's marker leads to the door first
// (heading straight for the car walks into the glass front); out of the hall it points at the car
// again. The open door slides aside clear of the doorway: nothing solid stands in it.
TEST(WardenTown, InsideTheStationTheCarsMarkerLeadsToTheDoorWhichOpensClear) {
    Town t(1);
    t.seconds(30);  // the opening's end
    auto* gm = t.obj("GameManager").getComponent<TrafficGameManager>();
    ds::Object& warden = *gm->Player;
    auto* marker = t.obj("Levels/Level1/CarBack").getComponent<ds::NavIndicator>();
    t.obj("Levels/Level1/CarBack").setActive(true);
    for (ds::Vec3 at : {ds::Vec3(30, 0, 27.6f), ds::Vec3(22, 0, 33), ds::Vec3(38, 0, 25)}) {
        warden.transform().setPosition(at);
        t.frames(2);
        EXPECT_EQ(marker->targetObject(), &t.obj("Levels/Level1/WayOut/Door")) << "inside at " << at.x << " " << at.z;
        EXPECT_TRUE(shows(t, "Levels/Level1/WayOut/Door"));
    }
    warden.transform().setPosition({30, 0, 20});
    t.frames(2);
    EXPECT_EQ(marker->targetObject(), &t.obj("Levels/Level1/CarBack"));
    EXPECT_TRUE(shows(t, "Levels/Level1/CarBack"));

    gm->Pl_Conditioner->colObj = t.obj("Levels/Level1/Door").getComponent<ds::Collider>();
    gm->Door_Fun();
    t.seconds(1.5f);
    auto* physics = t.world->system<ds::PhysicsWorld>();
    // Across the floor just inside the doorway, where he stands to open it and walks out.
    for (float z : {23.6f, 24.5f, 25.4f}) {
        for (const auto& h : physics->raycastAll({28.9f, 1, z}, {1, 0, 0}, 2.45f))
            EXPECT_TRUE(h.collider->isTrigger()) << h.object().path() << " stands in the way out at z " << z;
    }
}

// Distances count from the warden, or from the vehicle he drives; markers hide during cutscenes;
// in the taxi chase the car's marker points at the taxi.
TEST(WardenTown, MarkersMeasureFromThePlayerHideInCutscenesAndFollowTheTaxi) {
    Town t(4);
    auto* gm = t.obj("GameManager").getComponent<TrafficGameManager>();
    auto* markers = t.world->system<ds::NavIndicatorService>();
    EXPECT_TRUE(markers->hidden());  // the opening plays
    t.seconds(30);                   // the opening's end
    EXPECT_FALSE(markers->hidden());
    EXPECT_EQ(markers->origin(), gm->Player.get());
    EXPECT_EQ(t.obj("PoliceCar").getComponent<ds::NavIndicator>()->targetObject(), &t.obj("Levels/Level4/CarAI"));
    gm->Pl_Conditioner->colObj = t.obj("PoliceCar/CarEnter1").getComponent<ds::Collider>();
    gm->ActionBtn_Fun();
    EXPECT_TRUE(markers->hidden());  // getting in is a cutscene
    t.seconds(8);
    EXPECT_FALSE(markers->hidden());
    EXPECT_EQ(markers->origin(), gm->car1.get());
    EXPECT_TRUE(shows(t, "Levels/Level4/CarAI"));
}

// The coins are drawn where the coin animation moves them: a coin moved onto the cash text's
// point sits on the cash display, whatever the window's shape.
TEST(WardenTown, ACoinAtTheCashPointIsDrawnOnTheCashDisplay) {
    Town t(4);
    ds::Object& coin = t.obj("Canvas/Hud/Coins/Coin2");
    ds::Object& cash = t.obj("Canvas/Hud/CashPanel/Cash");
    const ds::Vec3 rest = coin.transform().position();
    for (ds::Vec2 screen : {ds::Vec2(1280, 720), ds::Vec2(800, 600), ds::Vec2(720, 1280), ds::Vec2(2400, 1080)}) {
        t.world->system<ds::Input>()->setScreenSize(screen);
        coin.transform().setPosition(rest);
        const ds::Vec2 from = coin.getComponent<ds::RectTransform>()->screenRect()->center();
        coin.transform().setPosition(cash.transform().position());
        const auto at = coin.getComponent<ds::RectTransform>()->screenRect();
        const auto target = cash.getComponent<ds::RectTransform>()->screenRect();
        EXPECT_TRUE(target->contains(at->center())) << screen.x << "x" << screen.y << ": the coin lands at " << at->center().x
                                                   << ", " << at->center().y;
        EXPECT_GT(glm::length(at->center() - from), 100.f);  // and it did fly
    }
}

// Through every level's opening cutscene and its first seconds of play, the camera the player sees
// through never stands inside solid scenery (a wall, a pillar, the booth, a tree's crown). Bodies
// that move (cars, the warden) are left out: the camera may brush past them.
TEST(WardenTown, TheCameraNeverStandsInsideTheScenery) {
    for (int level = 0; level < 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Town t(level);
        std::set<std::string> inside;
        for (int f = 0; f < 60 * 8; ++f) {
            t.frames(1);
            ds::Camera* cam = ds::Camera::main();
            if (!cam) continue;
            for (ds::Collider* c : ds::Physics::overlapSphere(cam->transform().position(), 0.05f)) {
                if (c->object().getComponent<ds::Rigidbody>()) continue;
                bool moving = false;
                for (ds::Transform* p = c->object().transform().parent(); p && !moving; p = p->parent())
                    moving = p->object().getComponent<ds::Rigidbody>() != nullptr;
                if (!moving) inside.insert(cam->object().path() + " in " + c->object().path());
            }
        }
        for (const std::string& s : inside) ADD_FAILURE() << s;
    }
}
