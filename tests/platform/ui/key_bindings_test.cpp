// Keys and pads on on-screen controls: bindings, focus, the back key and the gameplay pause.
#include <gtest/gtest.h>

#include "platform/input/input.hpp"
#include "platform/services/ads.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/gameplay_pause.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/modal_panel.hpp"

using namespace ds;

namespace {

// The advert test measures its wait in these steps: 60 * 4 frames make 4 seconds.
constexpr float kDt = 1.f / 60.f;

struct Counts {
    int clicks = 0, downs = 0, ups = 0;
};

// Members are built in the order they stand, so w has to come first: in, es and canvas are
// references to things it creates.
struct Ui {
    World w;
    Input& in = w.addSystem(std::make_unique<Input>());
    EventSystem& es = w.addSystem(std::make_unique<EventSystem>(w));
    Object& canvas = w.createObject("Canvas");
    // The handlers set in button() keep raw pointers to these counts. Holding each one on the heap
    // lets the vector grow without moving them, so the pointer taken for the first button stays
    // good after later ones are added.
    std::vector<std::unique_ptr<Counts>> counts;

    Ui() { canvas.addComponent<Canvas>(); }
    // The default Key::Count and PadButton::Count serve as "no binding". A later call makes a
    // later sibling, which draws above earlier ones where they overlap.
    Button& button(const char* name, Vec2 pos, Key key = Key::Count, PadButton pad = PadButton::Count) {
        Object& o = w.createObject(name, &canvas.transform());
        auto* rt = o.addComponent<RectTransform>();
        rt->sizeDelta = {100, 50};
        rt->anchoredPosition = pos;
        o.addComponent<Image>();
        auto* b = o.addComponent<Button>();
        b->key = key;
        b->padButton = pad;
        counts.push_back(std::make_unique<Counts>());
        Counts* c = counts.back().get();
        b->onClick.addHandler([c] { ++c->clicks; });
        b->onDown.addHandler([c] { ++c->downs; });
        b->onUp.addHandler([c] { ++c->ups; });
        return *b;
    }
    // The index is the order of the button() calls, so adding a button between two others shifts
    // the numbers behind it.
    Counts& of(std::size_t i) { return *counts[i]; }
    // Down and up get a frame each: the control is held after the first and clicks in the second.
    // The key is up again on return, so calls can follow each other.
    void key(Key k) {
        in.injectKey(k, true);
        w.runFrame(kDt);
        in.injectKey(k, false);
        w.runFrame(kDt);
    }
    void pad(PadButton b) {
        in.injectPadButton(b, true);
        w.runFrame(kDt);
        in.injectPadButton(b, false);
        w.runFrame(kDt);
    }
};

// Stands for a level controller: offers its pause and counts the calls.
class PauseProbe : public Behaviour {
    DS_CLASS(PauseProbe)
    int pauses = 0;
    // Read whenever the second lambda below runs, so a test can change it without making a new
    // offer.
    bool allow = true;
    void start() override {
        GameplayPause::offer(*this, [this] { ++pauses; }, [this] { return allow; });
    }
    // Both lambdas given to offer() capture this, so the offer must not outlive the probe.
    void onDestroy() override { GameplayPause::withdraw(*this); }
};
void PauseProbe::describe(ClassInfo<PauseProbe>& c) { c.inherits<Behaviour>(); }
DS_REGISTER(PauseProbe)

// Takes every back-key release it sees, as a panel's closer does.
class BackTaker : public Behaviour {
    DS_CLASS(BackTaker)
    void update() override {
        // Taking the release during update() is what keeps it from reaching the gameplay pause in
        // the same frame.
        if (Input* in = Input::current(); in && in->backReleased()) in->takeBack();
    }
};
void BackTaker::describe(ClassInfo<BackTaker>& c) { c.inherits<Behaviour>(); }
DS_REGISTER(BackTaker)

}  // namespace

TEST(KeyBindings, EachKeyAndPadButtonPressesItsControlLikeAFinger) {
    Ui ui;
    struct Case {
        const char* name;
        Key key;
        PadButton pad;
    };
    const Case cases[] = {
        {"Action", Key::E, PadButton::A},         {"Door", Key::F, PadButton::Y},
        {"Horn", Key::H, PadButton::LeftShoulder}, {"Info", Key::I, PadButton::RightShoulder},
        {"Pause", Key::P, PadButton::Start},       {"Skip", Key::C, PadButton::X},
    };
    // The centres run from x = -300 to 300 in steps of 120. The buttons are 100 wide, so 20 stays
    // free between neighbours and none covers another.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ui.button(cases[i].name, {-300 + 120.f * static_cast<float>(i), 0}, cases[i].key, cases[i].pad);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        Button* b = ui.w.find(cases[i].name)->getComponent<Button>();
        ui.in.injectKey(cases[i].key, true);
        ui.w.runFrame(kDt);
        EXPECT_EQ(ui.of(i).downs, 1);
        EXPECT_TRUE(b->held()) << "held while the key is down, as a pedal is under a finger";
        EXPECT_EQ(ui.of(i).clicks, 0);
        ui.in.injectKey(cases[i].key, false);
        ui.w.runFrame(kDt);
        EXPECT_EQ(ui.of(i).clicks, 1);
        EXPECT_EQ(ui.of(i).ups, 1);
        ui.pad(cases[i].pad);
        EXPECT_EQ(ui.of(i).clicks, 2);
        // Controls before i have had one key and one pad press, so 2 clicks; those after it have
        // had none. At i = 2, Action and Door stand at 2 while Info, Pause and Skip are still at
        // 0.
        for (std::size_t j = 0; j < std::size(cases); ++j) {
            if (j == i) continue;
            EXPECT_EQ(ui.of(j).clicks, j < i ? 2 : 0) << cases[j].name << " was not pressed";
        }
    }
}

TEST(KeyBindings, OnlyTheTopMostShownControlWithTheKeyTakesIt) {
    Ui ui;
    Button& under = ui.button("Under", {0, 0}, Key::E);
    ui.button("Over", {0, 0}, Key::E);
    Button& hidden = ui.button("Hidden", {200, 0}, Key::E);
    // Made last, this one would draw above its earlier siblings, but while inactive it must be
    // passed over in the search for the key's taker.
    hidden.object().setActive(false);
    ui.key(Key::E);
    EXPECT_EQ(ui.of(0).clicks, 0);
    EXPECT_EQ(ui.of(1).clicks, 1);
    EXPECT_EQ(ui.of(2).clicks, 0);
    ui.w.find("Over")->setActive(false);
    ui.key(Key::E);
    EXPECT_EQ(ui.of(0).clicks, 1) << "with the one on top gone, the key reaches the one below";
    // A panel's backdrop over a control keeps its key from it, as it keeps a finger.
    Object& backdrop = ui.w.createObject("Backdrop", &ui.canvas.transform());
    backdrop.addComponent<RectTransform>()->sizeDelta = {1000, 1000};
    backdrop.addComponent<Image>();
    ui.key(Key::E);
    EXPECT_EQ(ui.of(0).clicks, 1);
    backdrop.setActive(false);
    ui.key(Key::E);
    EXPECT_EQ(ui.of(0).clicks, 2);
    // Hidden while its key is held: the press ends without a click, as under a finger.
    ui.in.injectKey(Key::E, true);
    ui.w.runFrame(kDt);
    under.object().setActive(false);
    ui.in.injectKey(Key::E, false);
    ui.w.runFrame(kDt);
    EXPECT_EQ(ui.of(0).clicks, 2);
    // The two earlier clicks gave one up each; hiding the held control gives the third, and
    // letting the key go afterwards adds none.
    EXPECT_EQ(ui.of(0).ups, 3);
}

TEST(KeyBindings, TabArrowsAndTheDpadMoveTheFocusAndEnterOrAPressIt) {
    Ui ui;
    // Left, middle, right on one row and one below the middle.
    ui.button("L", {-200, 0});
    ui.button("M", {0, 0});
    ui.button("R", {200, 0});
    ui.button("B", {0, -150});
    auto focused = [&] { return ui.es.focused() ? ui.es.focused()->object().name() : std::string("none"); };
    EXPECT_EQ(focused(), "none");
    ui.key(Key::Tab);
    EXPECT_EQ(focused(), "L") << "Tab starts at the first in draw order";
    ui.key(Key::Tab);
    EXPECT_EQ(focused(), "M");
    ui.key(Key::Right);
    EXPECT_EQ(focused(), "R");
    ui.key(Key::Right);
    EXPECT_EQ(focused(), "R") << "nothing further right";
    ui.pad(PadButton::DPadLeft);
    EXPECT_EQ(focused(), "M");
    // B lies at y = -150, and y grows upwards in canvas units, so Down leads to it.
    ui.key(Key::Down);
    EXPECT_EQ(focused(), "B");
    // These buttons have no binding of their own, so Return and the pad's A can reach B just
    // through the focus.
    ui.key(Key::Return);
    EXPECT_EQ(ui.of(3).clicks, 1);
    ui.pad(PadButton::A);
    EXPECT_EQ(ui.of(3).clicks, 2);
    ui.w.find("B")->setActive(false);
    ui.key(Key::Return);
    EXPECT_EQ(focused(), "none") << "a hidden control loses the focus";
    EXPECT_EQ(ui.of(3).clicks, 2);

    // While walking or driving takes the arrows they do not move the focus, unless paused.
    ui.key(Key::Tab);
    ASSERT_EQ(focused(), "L");
    // Claims the movement keys before the frame in which Right goes down. The same call is
    // repeated for the second try below, so the time scale is what makes the difference there.
    ui.in.takeMovement();
    ui.in.injectKey(Key::Right, true);
    ui.w.runFrame(kDt);
    ui.in.injectKey(Key::Right, false);
    ui.w.runFrame(kDt);
    EXPECT_EQ(focused(), "L");
    // A time scale this close to zero already counts as paused; it need not be exactly 0.
    ui.w.setTimeScale(0.001f);
    ui.in.takeMovement();
    ui.in.injectKey(Key::Right, true);
    ui.w.runFrame(kDt);
    EXPECT_EQ(focused(), "M");
}

TEST(KeyBindings, TheBackKeyPausesTheLevelOnlyWhenNothingOnScreenTakesIt) {
    Ui ui;
    auto* level = ui.w.createObject("Level").addComponent<PauseProbe>();
    // The probe makes its offer in start(), so it needs a frame before the first Escape.
    ui.w.runFrame(kDt);
    ui.key(Key::Escape);
    EXPECT_EQ(level->pauses, 1);
    ui.pad(PadButton::Back);
    EXPECT_EQ(level->pauses, 2) << "the pad's Back is the back key";

    level->allow = false;  // already paused, or an end panel is up
    ui.key(Key::Escape);
    EXPECT_EQ(level->pauses, 2);
    level->allow = true;

    Button& resume = ui.button("Resume", {0, 0}, Key::Escape);
    ui.key(Key::Escape);
    ui.pad(PadButton::Back);
    // One click comes from Escape and one from the pad's Back, though the button names no pad
    // button: Back reaches what is bound to Escape.
    EXPECT_EQ(ui.of(0).clicks, 2);
    // A tap quicker than a frame (down and up arrive together) is still a click, not a pause.
    ui.in.injectKey(Key::Escape, true);
    ui.in.injectKey(Key::Escape, false);
    ui.w.runFrame(kDt);
    EXPECT_EQ(ui.of(0).clicks, 3);
    // Down and up in one frame must not leave the control stuck in its pressed state.
    EXPECT_FALSE(resume.held());
    EXPECT_EQ(level->pauses, 2) << "a control bound to Escape takes the back key";
    // Out of the way, so that the closer alone can take the back key in the next step.
    resume.object().setActive(false);

    Object& closer = ui.w.createObject("Closer");
    closer.addComponent<BackTaker>();
    ui.key(Key::Escape);
    EXPECT_EQ(level->pauses, 2) << "a closer on screen takes the back key";
    closer.setActive(false);
    ui.key(Key::Escape);
    EXPECT_EQ(level->pauses, 3);

    // Asks for the pause straight from code, with no key involved; true means that an offer was
    // there and was carried out.
    EXPECT_TRUE(GameplayPause::request());
    EXPECT_EQ(level->pauses, 4);
    ui.w.destroy(level->object());
    // Run after destroy() so that the probe's onDestroy() has withdrawn the offer by the time it
    // is checked.
    ui.w.runFrame(kDt);
    EXPECT_FALSE(GameplayPause::offered()) << "the offer ends with its level";
    EXPECT_FALSE(GameplayPause::request());
    ui.key(Key::Escape);  // a menu: nothing happens
}

TEST(PadInput, SticksHaveADeadZoneAndTheLastDeviceDecidesTheHints) {
    Ui ui;
    EXPECT_EQ(ui.in.lastDevice(), InputDevice::Pointer);
    ui.in.injectPadAxis(PadAxis::LeftX, 0.15f);
    ui.in.injectPadAxis(PadAxis::RightTrigger, 1.f);
    ui.w.runFrame(kDt);
    EXPECT_EQ(ui.in.padAxis(PadAxis::LeftX), 0.f);
    EXPECT_FLOAT_EQ(ui.in.padAxis(PadAxis::RightTrigger), 1.f);
    EXPECT_EQ(ui.in.lastDevice(), InputDevice::Gamepad);
    ui.in.injectPadAxis(PadAxis::LeftX, -0.6f);
    ui.in.injectPadAxis(PadAxis::LeftY, 0.9f);
    ui.w.runFrame(kDt);
    // The rest of the range is stretched so that it still starts at 0. The numbers fit a dead zone
    // of 0.2: (0.6 - 0.2) / (1 - 0.2) = 0.5, with the sign kept.
    EXPECT_NEAR(ui.in.padAxis(PadAxis::LeftX), -0.5f, 1e-5f);
    // By the same sum 0.9 becomes 0.875, and (-0.5, 0.875) is about 1.008 long. The move is cut to
    // length 1, so a diagonal push is no faster than a straight one.
    EXPECT_LE(glm::length(ui.in.padMove()), 1.0001f);
    EXPECT_GT(ui.in.padMove().y, 0.5f);
    ui.in.injectKey(Key::W, true);
    ui.w.runFrame(kDt);
    EXPECT_EQ(ui.in.lastDevice(), InputDevice::Keyboard);
    ui.in.injectTouch(0, TouchPhase::Began, {10, 10});
    ui.w.runFrame(kDt);
    EXPECT_EQ(ui.in.lastDevice(), InputDevice::Pointer) << "after a touch the hints go";
    // Neither the stick nor W was let go by an event, so the zeros below come from this call.
    ui.in.releaseAll();
    ui.w.runFrame(kDt);
    EXPECT_EQ(ui.in.padAxis(PadAxis::LeftY), 0.f) << "focus loss lets the sticks go too";
    EXPECT_FALSE(ui.in.key(Key::W));
}

TEST(KeyBindings, TheBackKeyClosesAnAdvertCardOnlyOnceItsCountdownIsOver) {
    Ui ui;
    auto& ads = ui.w.addSystem(std::make_unique<AdServices>());
    ads.setFill(AdNetwork::Primary, true);
    // Bound to Return so that the key has somewhere to land if the card fails to hold it back.
    Button& b = ui.button("Next", {0, 0}, Key::Return);
    (void)b;
    ads.primary().requestInterstitial("unit");
    ASSERT_TRUE(ads.primary().showInterstitial());
    ui.key(Key::Escape);
    EXPECT_TRUE(ads.card()) << "during the countdown the back key is taken and nothing closes";
    ui.key(Key::Return);
    EXPECT_EQ(ui.of(0).clicks, 0) << "the keys do not reach the game under the card";
    // Lets 4 seconds of frames pass, enough to bring the countdown to its end before Escape is
    // tried again.
    for (int i = 0; i < 60 * 4; ++i) ui.w.runFrame(kDt);
    ui.key(Key::Escape);
    EXPECT_FALSE(ads.card());
}

namespace {

// The HUD of a level under a small modal card: the HUD's Free Cash (key X, focused before the
// card opens) and Skip (pad RightStick) lie beside the card, not under it.
struct ModalUi : Ui {
    Button& freeCash = button("FreeCash", {500, 300}, Key::X, PadButton::X);
    Button& skip = button("Skip", {500, 200}, Key::N, PadButton::RightStick);
    Object& card = w.createObject("Card", &canvas.transform());
    ModalPanel* modal = nullptr;
    Button* ok = nullptr;
    Button* other = nullptr;
    Object* pauser = nullptr;

    explicit ModalUi(bool withBack) {
        auto* rt = card.addComponent<RectTransform>();
        rt->sizeDelta = {300, 200};
        card.addComponent<Image>();
        modal = card.addComponent<ModalPanel>();
        ok = &button("OK", {-60, 0});
        other = &button("Other", {60, 0}, Key::Return);
        for (Button* b : {ok, other}) b->object().transform().setParent(&card.transform(), false);
        if (withBack) modal->back = ok;
        card.setActive(false);
        pauser = &w.createObject("Level");
        pauser->addComponent<PauseProbe>();
        w.runFrame(kDt);
    }
    void open() {
        card.setActive(true);
        w.runFrame(kDt);
    }
};

}  // namespace

// While a modal card shows, keys, the pad, the focus ring and fingers reach only its controls: a
// focus left on a HUD button beside it is dropped, so Enter cannot press the hidden Free Cash.
TEST(ModalPanels, HoldTheFocusKeysPadAndPointers) {
    struct Case {
        const char* what;
        std::function<void(ModalUi&)> act;
        int freeCash, skip, ok, other;  // clicks expected
    } cases[] = {
        {"Enter after the focus sat on Free Cash", [](ModalUi& u) { u.key(Key::Return); }, 0, 0, 0, 1},
        {"the pad's A after the same", [](ModalUi& u) { u.pad(PadButton::A); }, 0, 0, 0, 0},
        {"Free Cash's own key", [](ModalUi& u) { u.key(Key::X); }, 0, 0, 0, 0},
        {"Skip's pad button", [](ModalUi& u) { u.pad(PadButton::RightStick); }, 0, 0, 0, 0},
        {"a tap on Free Cash beside the card",
         [](ModalUi& u) {
             const Vec2 at = u.freeCash.object().getComponent<RectTransform>()->screenRect()->center();
             u.in.injectTouch(0, TouchPhase::Began, at);
             u.w.runFrame(kDt);
             u.in.injectTouch(0, TouchPhase::Ended, at);
             u.w.runFrame(kDt);
         },
         0, 0, 0, 0},
        {"Tab twice, then Enter", [](ModalUi& u) { u.key(Key::Tab), u.key(Key::Tab), u.key(Key::Return); }, 0, 0, 0, 1},
        {"Tab once, then the pad's A", [](ModalUi& u) { u.key(Key::Tab), u.pad(PadButton::A); }, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModalUi u(true);
        u.es.setFocus(&u.freeCash);
        u.open();
        c.act(u);
        EXPECT_EQ(u.of(0).clicks, c.freeCash);
        EXPECT_EQ(u.of(1).clicks, c.skip);
        EXPECT_EQ(u.of(2).clicks, c.ok);
        EXPECT_EQ(u.of(3).clicks, c.other);
        u.key(Key::Tab);  // the ring moves on inside the card
        EXPECT_TRUE(u.es.focused() == u.ok || u.es.focused() == u.other);
    }
    // Closed again, the HUD is reachable as before.
    ModalUi u(true);
    u.key(Key::X);
    EXPECT_EQ(u.of(0).clicks, 1);
}

// The back key presses the modal's back control (its OK here) and never opens the pause behind
// it; a modal without one keeps the key to itself.
TEST(ModalPanels, TheBackKeyPressesTheBackControlOrNothing) {
    for (bool withBack : {true, false}) {
        SCOPED_TRACE(withBack ? "with a back control" : "without");
        ModalUi u(withBack);
        u.open();
        u.key(Key::Escape);
        u.pad(PadButton::Back);
        EXPECT_EQ(u.of(2).clicks, withBack ? 2 : 0);
        EXPECT_EQ(u.pauser->getComponent<PauseProbe>()->pauses, 0);
    }
    ModalUi bare(true);
    bare.key(Key::Escape);
    EXPECT_EQ(bare.pauser->getComponent<PauseProbe>()->pauses, 1);
}

// On a screen taller than wide the turn-your-phone notice covers the game: no press, key or pad
// button reaches a control, the level pauses once as it comes, and a wide screen again is played
// as before.
TEST(TurnNotice, APortraitScreenTakesNoInputAndPausesTheLevelOnce) {
    Ui u;
    Button& b = u.button("B", {0, 0}, Key::X, PadButton::X);
    Object& level = u.w.createObject("Level");
    auto* probe = level.addComponent<PauseProbe>();
    u.w.runFrame(kDt);
    u.in.setScreenSize({720, 1280});
    const Vec2 at = b.object().getComponent<RectTransform>()->screenRect()->center();
    u.in.injectTouch(0, TouchPhase::Began, at);
    u.w.runFrame(kDt);
    u.in.injectTouch(0, TouchPhase::Ended, at);
    u.w.runFrame(kDt);
    u.key(Key::X);
    u.pad(PadButton::X);
    u.key(Key::Escape);
    EXPECT_EQ(u.of(0).clicks, 0);
    EXPECT_EQ(probe->pauses, 1);
    u.in.setScreenSize({1280, 720});
    u.key(Key::X);
    EXPECT_EQ(u.of(0).clicks, 1);
    EXPECT_EQ(probe->pauses, 1);
}
