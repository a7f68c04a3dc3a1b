// The two menus on their real scenes: the first-run settings, the sound switch, the language
// list, and the Warden menu's free cash and loading screen.
#include <gtest/gtest.h>

#include "frontend/main_menu.hpp"
#include "front_end_rig.hpp"
#include "platform/anim/pulse_tween.hpp"
#include "state/keys.hpp"

using frontend_test::Rig;
using namespace ds;

namespace {
// Parent of the two sound buttons below: while this panel is hidden they are not visible, whatever
// their own flags say.
constexpr const char* kPanel = "Canvas/FirstSettings";
constexpr const char* kSoundOff = "Canvas/FirstSettings/Box/SoundOff";  // shown while the sound is on
// Shown while the sound is off. Both buttons are named for what a click does, not for the state
// they show.
constexpr const char* kSoundOn = "Canvas/FirstSettings/Box/SoundOn";
// Tells a pulse by the presence of its component, so a check that expects false needs the
// PulseTween gone from the object, not merely paused.
bool pulsing(Rig& r, const char* path) { return r.obj(path).getComponent<PulseTween>() != nullptr; }
}  // namespace

// Each row seeds the store, starts the scene and reads the result without a click, so everything
// checked here comes from the menu's start alone.
TEST(MainMenu, TheFirstRunAndTheStoredSoundAtEachStart) {
    struct Case {
        const char* what;
        int checkLanguage, volume;  // -1: missing
        bool panel;
        int volumeAfter;
        float listener;
    };
    // Until CheckLanguage is 1, the start puts the volume back to 1, even over a stored 0 (second
    // row). After that the stored number is left alone, and only 1 counts as on: a stored 5 stays
    // 5 while the listener gets 0.
    const Case cases[] = {
        {"fresh install", -1, -1, true, 1, 1},
        {"sound switched off, game restarted before the panel was closed", 0, 0, true, 1, 1},
        {"settings done, sound off", 1, 0, false, 0, 0},
        {"settings done, sound on", 1, 1, false, 1, 1},
        {"settings done, an odd value", 1, 5, false, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A Rig is built per row, and a key is written only when its value is not negative, so -1
        // leaves it truly absent instead of storing -1.
        Rig r("Main Menu", [&](SettingsStore& s) {
            if (c.checkLanguage >= 0) s.setInt("CheckLanguage", c.checkLanguage);
            if (c.volume >= 0) s.setInt("Volume_", c.volume);
        });
        EXPECT_EQ(r.active(kPanel), c.panel);
        EXPECT_EQ(r.active("Canvas/Inhouse"), !c.panel);
        // The fallback of -1 tells a missing key from a stored 0: on a fresh install the menu must
        // have written the 1 itself.
        EXPECT_EQ(r.store->getInt("Volume_", -1), c.volumeAfter);
        EXPECT_EQ(AudioListener::volume(), c.listener);
        // The buttons follow the listener, not the stored number, so the row with 5 shows the
        // button that turns the sound on. activeSelf reads the button's own flag, which still
        // means something in the rows where the panel around it is hidden.
        EXPECT_EQ(r.obj(kSoundOff).activeSelf(), c.listener == 1);
        EXPECT_EQ(r.obj(kSoundOn).activeSelf(), c.listener != 1);
        // The attention pulses run until the first-run settings are done.
        EXPECT_EQ(pulsing(r, "Canvas/Settings"), c.panel);
        EXPECT_EQ(pulsing(r, "Canvas/LanguageBtn"), c.panel);
        EXPECT_EQ(r.views(), std::vector<std::string>{"Main Menu"});
        EXPECT_EQ(r.world->timeScale(), 1.f);
    }
}

TEST(MainMenu, TheSoundSwitchAndClosingTheFirstRunPanel) {
    // Declared outside the block because it must outlive the first Rig, which is destroyed before
    // the second one opens the same settings.
    std::filesystem::path dir;
    {
        Rig r("Main Menu");
        r.click(kSoundOff);
        EXPECT_EQ(r.store->getInt("Volume_"), 0);
        EXPECT_EQ(AudioListener::volume(), 0.f);
        EXPECT_FALSE(r.obj(kSoundOff).activeSelf());
        EXPECT_TRUE(r.obj(kSoundOn).activeSelf());
        r.click(kSoundOn);
        EXPECT_EQ(r.store->getInt("Volume_"), 1);
        EXPECT_EQ(AudioListener::volume(), 1.f);
        // Leaves the sound off for the restart. The Done click that follows matters as much:
        // without CheckLanguage at 1 the next start would set the volume back to 1.
        r.click(kSoundOff);
        r.click("Canvas/FirstSettings/Box/Done");
        EXPECT_EQ(r.store->getInt("CheckLanguage"), 1);
        EXPECT_FALSE(r.active(kPanel));
        dir = r.dir;
        // Has to be set before the block ends, so that the settings directory is still there for
        // the second Rig.
        r.keepDir = true;
    }
    Rig again("Main Menu", {}, dir);  // the next start keeps the sound off
    EXPECT_FALSE(again.active(kPanel));
    EXPECT_EQ(AudioListener::volume(), 0.f);
    EXPECT_TRUE(again.obj(kSoundOn).activeSelf());
}

TEST(MainMenu, ALanguageEntrySwitchesTheTextsAndApplyClosesThePanelAfterItsConfirmation) {
    Rig r("Main Menu");
    r.click("Canvas/FirstSettings/Box/Language");
    ASSERT_TRUE(r.active("Canvas/LanguagePanel"));
    EXPECT_TRUE(r.obj("Canvas/LanguagePanel/List/English/Tick").activeSelf());  // the language in use
    EXPECT_EQ(r.text("Canvas/LanguagePanel/List/Spanish/Label"), "Español");  // each name in its own language
    EXPECT_FALSE(r.obj("Canvas/LanguagePanel/List/Spanish/Tick").activeSelf());
    // Picking German first makes the tick move twice; German is then among the entries that must
    // have lost it.
    r.click("Canvas/LanguagePanel/List/German");
    r.click("Canvas/LanguagePanel/List/Spanish");
    EXPECT_EQ(r.loc->language(), "es");
    EXPECT_TRUE(r.obj("Canvas/LanguagePanel/List/Spanish/Tick").activeSelf());
    for (const char* other : {"English", "French", "German", "Portuguese", "Turkish", "Russian"})
        EXPECT_FALSE(r.obj(std::string("Canvas/LanguagePanel/List/") + other + "/Tick").activeSelf()) << other;
    EXPECT_EQ(r.text("Canvas/Play/Label"), "Jugar");  // every text follows at once
    EXPECT_EQ(r.text("Canvas/FirstSettings/Box/Done/Label"), "Listo");
    EXPECT_EQ(r.text("Canvas/LanguagePanel/List/English/Label"), "English");

    // Drops the view recorded at the scene's start, so that the list checked below holds only the
    // one sent by Apply.
    Analytics::current()->mark();
    r.click("Canvas/LanguagePanel/List/Apply");
    EXPECT_EQ(r.store->getInt("LanguageSet"), 1);
    EXPECT_TRUE(r.active("Canvas/ApplyPanel"));
    EXPECT_EQ(r.text("Canvas/ApplyPanel/Box/Text"), "¡Idioma cambiado!");
    // The two waits bracket the moment of closing: the confirmation is still up after 1.45 s and
    // gone after 1.55 s. The pulses too must last until then, not end at the click.
    r.seconds(1.45f);
    EXPECT_TRUE(r.active("Canvas/ApplyPanel"));
    EXPECT_TRUE(pulsing(r, "Canvas/Settings"));
    r.seconds(0.1f);
    EXPECT_FALSE(r.obj("Canvas/ApplyPanel").activeSelf());
    EXPECT_FALSE(r.obj("Canvas/LanguagePanel").activeSelf());
    EXPECT_TRUE(r.obj("Canvas/Inhouse").activeSelf());
    EXPECT_FALSE(pulsing(r, "Canvas/Settings"));
    EXPECT_FALSE(pulsing(r, "Canvas/LanguageBtn"));
    EXPECT_EQ(r.views(), std::vector<std::string>{"Language selected : Spanish"});

    // A second apply in the same scene: the pulses are already gone, nothing breaks.
    r.click("Canvas/LanguageBtn");
    r.click("Canvas/LanguagePanel/List/Apply");
    // Longer than the 1.55 s by which the first apply had closed its panels.
    r.seconds(1.6f);
    EXPECT_FALSE(r.obj("Canvas/LanguagePanel").activeSelf());
}

TEST(MainMenu, TheBackKeyClosesOnlyThePanelsThatCarryTheCloser) {
    // With the first-run settings done, the in-house panel is up from the start, so two panels
    // that carry the closer are open when the key comes.
    Rig r("Main Menu", [](SettingsStore& s) { s.setInt("CheckLanguage", 1); });
    r.click("Canvas/LanguageBtn");
    r.click("Canvas/Settings");
    ASSERT_TRUE(r.active("Canvas/LanguagePanel"));
    // Press and release both go in before a frame runs, and this single tap must close both
    // panels.
    r.input->injectKey(Key::Escape, true);
    r.input->injectKey(Key::Escape, false);
    r.frames(2);
    EXPECT_FALSE(r.obj("Canvas/LanguagePanel").activeSelf());
    EXPECT_FALSE(r.obj("Canvas/Inhouse").activeSelf());  // shown at start; it carries one too
    EXPECT_TRUE(r.active("Canvas/FirstSettings"));        // the settings panel does not
    EXPECT_EQ(r.scene(), "Main Menu");
}

TEST(MainMenu, ButtonsReachTheFacadeAndTheScenes) {
    Rig r("Main Menu", [](SettingsStore& s) { s.setInt("CheckLanguage", 1); });
    r.click("Canvas/Inhouse/Box/Close");
    EXPECT_FALSE(r.active("Canvas/Inhouse"));
    // Placed after the click on Close, so that the count covers only the three buttons that
    // follow.
    AudioSystem::current()->mark();
    r.click("Canvas/MoreGames");
    r.click("Canvas/Privacy");
    r.click("Canvas/RateUs");
    EXPECT_EQ(r.adCalls("More_Games"), 1);
    EXPECT_EQ(r.adCalls("Open_PrivacyPolicy"), 1);
    EXPECT_EQ(r.adCalls("Show_Rating"), 1);
    EXPECT_EQ(AudioSystem::current()->playedSinceMark().size(), 3u);  // the button sound each time
    Button& play = r.button("Canvas/Play");
    // Invoked directly, with no frame run, so that the loading screen can be seen; one frame later
    // the scene has already changed.
    play.onClick.invoke();
    EXPECT_TRUE(r.active("Canvas/Loading"));
    r.frames(1);
    EXPECT_EQ(r.scene(), "TrafficLevelSelection");
}

TEST(MainMenu, TheModesButtonIsASceneBindingToTheModeSelection) {
    Rig r("Main Menu", [](SettingsStore& s) { s.setInt("CheckLanguage", 1); });
    r.click("Canvas/Modes");
    EXPECT_EQ(r.scene(), "ModeSelection");
}

TEST(TrafficMenu, FreeCashAddsThreeHundredAndOnlyThenShowsTheCash) {
    Rig r("TrafficMainMenu", [](SettingsStore& s) { s.setInt("Cash", 0); });
    EXPECT_EQ(r.views(), std::vector<std::string>{"Main Menu"});
    EXPECT_EQ(r.text("Canvas/CashPanel/Cash"), "");  // not filled at start
    r.click("Canvas/FreeCash");
    EXPECT_EQ(r.store->getInt("Cash"), 300);
    EXPECT_EQ(r.text("Canvas/CashPanel/Cash"), "300");
    EXPECT_TRUE(r.active("Canvas/CashPanel"));
    r.click("Canvas/FreeCash");
    EXPECT_EQ(r.store->getInt("Cash"), 600);
    EXPECT_EQ(r.text("Canvas/CashPanel/Cash"), "600");
    // Near the largest amount the purse is filled, never wrapped to a negative one.
    r.store->setInt("Cash", 2147483647 - 100);
    // The first click would give 2147483547 + 300, which is 200 above the int limit, and must stop
    // at 2147483647. The second starts at the limit and must leave it unchanged.
    for (int i = 0; i < 2; ++i) {
        r.click("Canvas/FreeCash");
        EXPECT_EQ(r.store->getInt("Cash"), 2147483647);
        EXPECT_EQ(r.text("Canvas/CashPanel/Cash"), "2147483647");
    }
}

TEST(TrafficMenu, PlayWaitsThenLoadsThroughTheLoadingScreen) {
    Rig r("TrafficMainMenu");
    r.click("Canvas/Play");
    EXPECT_TRUE(r.active("Canvas/Loading"));
    // Still inside the wait before loading, so the percent label has to be empty.
    r.seconds(1.45f);
    EXPECT_EQ(r.text("Canvas/Loading/Percent"), "");
    std::vector<std::string> shown;
    // The limit of 10 frames ends the loop even if the scene never changes; the check after it
    // then fails instead of hanging.
    for (int i = 0; i < 10 && r.scene() == "TrafficMainMenu"; ++i) {
        r.frames(1);
        // The scene is asked again because the frame just run may have switched it, and the label
        // belongs to the old one.
        if (r.scene() == "TrafficMainMenu" && !r.text("Canvas/Loading/Percent").empty())
            shown.push_back(r.text("Canvas/Loading/Percent"));
    }
    EXPECT_EQ(r.scene(), "TrafficLevelSelection");
    // One entry per frame, in thirds rounded to the nearest whole number (66.7 gives 67). The
    // scene changes before a 100 is seen, and the two spaces before the sign are part of the text.
    EXPECT_EQ(shown, (std::vector<std::string>{"0  %", "33  %", "67  %"}));
}

TEST(TrafficMenu, StoreLinksOpenTheirAddressesDirectly) {
    Rig r("TrafficMainMenu");
    UrlOpener::mark();
    r.click("Canvas/MoreGames");
    r.click("Canvas/RateUs");
    EXPECT_EQ(UrlOpener::openedSinceMark().size(), 2u);
    // Unlike the main menu's buttons of the same names, these must not go through the ad calls.
    // Counts cannot be negative, so a sum of 0 means neither was made.
    EXPECT_EQ(r.adCalls("More_Games") + r.adCalls("Show_Rating"), 0);
}
