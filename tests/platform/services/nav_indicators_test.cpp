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
