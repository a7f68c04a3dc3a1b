/*
 * Checks where on-screen rectangles end up, which control a press reaches, and how buttons,
 * sliders, toggles, joysticks and texts answer. The interaction tests inject touches or mouse
 * events, run a frame so that the input and event systems deliver them, then read the control's
 * state or the counts its handlers kept. Positions rest on a default screen of 1280 x 720 with its
 * centre at (640, 360). Anchored positions count y upwards, while touches and expected rectangles
 * are in screen pixels with y downwards from the top left. Layout and slider range are read
 * without a frame, as they must be right at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/log.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/joystick.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/toggle.hpp"

using namespace ds;

namespace {

// Target for a binding made the way a scene file makes one, by object id and method name instead
// of a C++ handler.
class UiProbe : public Behaviour {
    DS_CLASS(UiProbe)
    int hits = 0;
    void Hit() { ++hits; }
};
// The text "Hit" is what the binding in the run-time handler test looks up; changing one without
// the other breaks the call.
void UiProbe::describe(ClassInfo<UiProbe>& c) { c.method("Hit", &UiProbe::Hit); }
DS_REGISTER(UiProbe)

constexpr float kDt = 1.f / 60.f;

// A world with input, the event system and one full-screen canvas.
struct Ui {
    // Must stay the first member: the references below are set, in this order, from what the world
    // creates.
    World w;
    Input& in = w.addSystem(std::make_unique<Input>());
    EventSystem& es = w.addSystem(std::make_unique<EventSystem>(w));
    Object& canvas = w.createObject("Canvas");

    Ui() { canvas.addComponent<Canvas>(); }

    // With no parent given, the object goes straight under the canvas. With the anchors at a
    // single point, size is the rectangle's own size and pos its offset from that point, y up.
    Object& rect(const char* name, Vec2 size, Vec2 pos = {0, 0}, Object* parent = nullptr) {
        Object& o = w.createObject(name, &(parent ? *parent : canvas).transform());
        auto* rt = o.addComponent<RectTransform>();
        rt->sizeDelta = size;
        rt->anchoredPosition = pos;
        return o;
    }
    Button& button(const char* name, Vec2 size, Vec2 pos = {0, 0}, Object* parent = nullptr) {
        Object& o = rect(name, size, pos, parent);
        // The image is what a press hits; without an enabled one that is a raycast target, the
        // press goes through to what lies below.
        o.addComponent<Image>();
        return *o.addComponent<Button>();
    }
    // Down and up arrive in the same frame, and that must still make a full click. The position is
    // in screen pixels.
    void tap(Vec2 at) {
        in.injectTouch(0, TouchPhase::Began, at);
        in.injectTouch(0, TouchPhase::Ended, at);
        w.runFrame(kDt);
    }
};

// Counts a button's events through run-time handlers.
struct Counts {
    int clicks = 0, downs = 0, ups = 0;
    // The handlers capture this, so the Counts must stay at one address for as long as the button
    // can fire.
    void watch(Button& b) {
        b.onClick.addHandler([this] { ++clicks; });
        b.onDown.addHandler([this] { ++downs; });
        b.onUp.addHandler([this] { ++ups; });
    }
};

void expectRect(const std::optional<Rect>& r, Rect want, const std::string& what) {
    // ASSERT leaves this helper when the rectangle is missing, so the optional is not read while
    // empty. It does not stop the caller, whose loop goes on to the next case.
    ASSERT_TRUE(r) << what;
    EXPECT_NEAR(r->min.x, want.min.x, 1e-3) << what;
    EXPECT_NEAR(r->min.y, want.min.y, 1e-3) << what;
    EXPECT_NEAR(r->size.x, want.size.x, 1e-3) << what;
    EXPECT_NEAR(r->size.y, want.size.y, 1e-3) << what;
}

}  // namespace

// The reference size is 1280 x 720. A 2400 x 1080 screen is 1.875 times as wide and 1.5 times as
// high: match 0 takes the width ratio and match 1 the height ratio. Halfway gives their geometric
// mean, about 1.677, not the plain average of 1.6875.
TEST(UILayout, CanvasScaleBlendsWidthAndHeightRatios) {
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{1280, 720}, 0.5f, 1},      {{2560, 1440}, 0.5f, 2},  {{2400, 1080}, 0, 1.875f},
        {{2400, 1080}, 1, 1.5f},     {{2400, 1080}, 0.5f, std::sqrt(1.875f * 1.5f)},
        {{0, 0}, 0.5f, 1},  // a minimised window: no NaN, no zero
    };
    for (const Case& c : cases) {
        Ui ui;
        ui.in.setScreenSize(c.screen);
        auto* cv = ui.canvas.getComponent<Canvas>();
        cv->matchWidthOrHeight = c.match;
        EXPECT_NEAR(cv->scaleFactor(), c.scale, 1e-4) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
    // Expanding: the smaller ratio, so the canvas is at least the reference size both ways.
    struct Expand {
        Vec2 screen;
        float scale;
    } expands[] = {{{1280, 720}, 1}, {{800, 600}, 0.625f}, {{720, 1280}, 0.5625f}, {{2400, 1080}, 1.5f}};
    // For 800 x 600 the ratios are 0.625 and 0.833. The smaller one makes the canvas 1280 x 960
    // units, so it grows in height and nothing of the reference area is cut off.
    for (const Expand& c : expands) {
        Ui ui;
        ui.in.setScreenSize(c.screen);
        auto* cv = ui.canvas.getComponent<Canvas>();
        cv->expand = true;
        EXPECT_NEAR(cv->scaleFactor(), c.scale, 1e-4) << c.screen.x << "x" << c.screen.y;
        // Pixels divided by the scale give canvas units; the small slack absorbs float rounding.
        EXPECT_GE(c.screen.x / cv->scaleFactor(), 1280 - 1e-3);
        EXPECT_GE(c.screen.y / cv->scaleFactor(), 720 - 1e-3);
    }
}

TEST(UILayout, RectanglesFollowAnchorsPivotsParentsAndScale) {
    struct Case {
        const char* what;
        // The lambdas below spell out -> Object& because a deduced return type would drop the
        // reference and try to return the object by value.
        std::function<Object&(Ui&)> build;
        Rect want;  // screen pixels, top-left origin
    } cases[] = {
        {"centred by default", [](Ui& u) -> Object& { return u.rect("a", {100, 100}); }, {{590, 310}, {100, 100}}},
        {"lower-left corner, y up",
         [](Ui& u) -> Object& {
             // The pivot is the rectangle's lower-left corner, put 10 right of and 20 above the
             // screen's. Its bottom is at 720 - 20 = 700 from the top, so its top is at 650.
             Object& o = u.rect("a", {200, 50}, {10, 20});
             auto* rt = o.getComponent<RectTransform>();
             rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0);
             return o;
         },
         {{10, 650}, {200, 50}}},
        {"stretched with a 10 px margin",
         [](Ui& u) -> Object& {
             // With stretched anchors sizeDelta is added to the span between them: 1280 - 20 =
             // 1260 by 720 - 20 = 700, centred, which leaves 10 on each side.
             Object& o = u.rect("a", {-20, -20});
             auto* rt = o.getComponent<RectTransform>();
             rt->anchorMin = Vec2(0);
             rt->anchorMax = Vec2(1);
             return o;
         },
         {{10, 10}, {1260, 700}}},
        {"top-right corner",
         [](Ui& u) -> Object& {
             // Pivot and anchor are both the top-right corner. The right edge is at 1280 - 10 =
             // 1270, so the left one is at 1170, and y = -10 means 10 down.
             Object& o = u.rect("a", {100, 40}, {-10, -10});
             auto* rt = o.getComponent<RectTransform>();
             rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(1);
             return o;
         },
         {{1170, 10}, {100, 40}}},
        {"inside a right-half parent, behind a plain object",
         [](Ui& u) -> Object& {
             // Spans x from 640 to 1280 over the full height, with sizeDelta adding nothing.
             Object& half = u.rect("half", {0, 0});
             auto* h = half.getComponent<RectTransform>();
             h->anchorMin = {0.5f, 0};
             h->anchorMax = {1, 1};
             // Has no RectTransform, so the child has to be laid out against the next rectangle
             // up, half. Its lower-left corner then lies at (640, 720) and its top at 620.
             Object& plain = u.w.createObject("plain", &half.transform());
             Object& o = u.rect("a", {100, 100}, {0, 0}, &plain);
             auto* rt = o.getComponent<RectTransform>();
             rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0);
             return o;
         },
         {{640, 620}, {100, 100}}},
        {"own scale about the pivot",
         [](Ui& u) -> Object& {
             // The pivot is the centre by default, so doubling grows the rectangle evenly: 640 -
             // 100 = 540 and 360 - 100 = 260.
             Object& o = u.rect("a", {100, 100});
             o.transform().setLocalScale({2, 2, 1});
             return o;
         },
         {{540, 260}, {200, 200}}},
        {"a scaled parent scales its child about the parent's pivot",
         [](Ui& u) -> Object& {
             // Scaled, the parent covers x 540 to 740 and y 260 to 460. The child sits in its
             // lower-left corner, (540, 460), and its 10 units become 20 pixels, so its top is at
             // 440.
             Object& p = u.rect("p", {100, 100});
             p.transform().setLocalScale({2, 2, 1});
             Object& o = u.rect("a", {10, 10}, {0, 0}, &p);
             auto* rt = o.getComponent<RectTransform>();
             rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0);
             return o;
         },
         {{540, 440}, {20, 20}}},
        {"a 2x screen",
         [](Ui& u) -> Object& {
             // Twice the reference size both ways gives scale 2: the centre is (1280, 720) and 100
             // units cover 200 pixels.
             u.in.setScreenSize({2560, 1440});
             return u.rect("a", {100, 100});
         },
         {{1180, 620}, {200, 200}}},
        {"a control that follows its transform, moved 30 right and 40 up from its rest",
         [](Ui& u) -> Object& {
             Object& o = u.rect("a", {100, 100});
             auto* rt = o.getComponent<RectTransform>();
             rt->followTransform = true;
             // What counts is the distance from rest: 530 - 500 = 30 to the right and 340 - 300 =
             // 40 up. The centred (590, 310) becomes (620, 270).
             rt->restPosition = {500, 300, 0};
             o.transform().setLocalPosition({530, 340, 0});
             return o;
         },
         {{620, 270}, {100, 100}}},
        {"its children go with it",
         [](Ui& u) -> Object& {
             Object& p = u.rect("p", {100, 100});
             auto* rt = p.getComponent<RectTransform>();
             rt->followTransform = true;
             // No rest position is set here, and the whole 40 counts as the move. The parent's
             // centre goes to x = 600, and the 10 wide child starts at 595.
             p.transform().setLocalPosition({-40, 0, 0});
             return u.rect("a", {10, 10}, {0, 0}, &p);
         },
         {{595, 355}, {10, 10}}},
        {"a transform moved without followTransform changes nothing",
         [](Ui& u) -> Object& {
             // Moved to the same place as in the first follow case but without the flag, so the
             // anchors alone decide.
             Object& o = u.rect("a", {100, 100});
             o.transform().setLocalPosition({530, 340, 0});
             return o;
         },
         {{590, 310}, {100, 100}}},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps one case's screen size and objects out of the next.
        Ui ui;
        Object& o = c.build(ui);
        expectRect(o.getComponent<RectTransform>()->screenRect(), c.want, c.what);
    }
    World w;
    auto& loose = w.createObject("loose");
    EXPECT_FALSE(loose.addComponent<RectTransform>()->screenRect());  // not under a canvas
}

// Hits are decided by images, topmost first. An image that belongs to no button still uses the
// press up, as the panel shows, while an image below a button in the tree hands the press to that
// button.
TEST(UIRouting, APressGoesToTheTopMostControlThatCanTakeIt) {
    // Bottom is a 200 px button; Top, a later sibling, a 100 px button over its centre.
    struct Case {
        const char* what;
        // Left null where the two buttons need no change; it is tested before the call because
        // calling an empty std::function throws.
        std::function<void(Ui&, Button& bottom, Button& top)> setup;
        // Bottom covers x 540 to 740 and Top 590 to 690, so (640, 360) is over both and (560, 360)
        // over Bottom alone.
        Vec2 at;
        int bottomClicks, topClicks;
    } cases[] = {
        {"the later sibling draws on top", nullptr, {640, 360}, 0, 1},
        {"outside the top one", nullptr, {560, 360}, 1, 0},
        {"an inactive button lets the press through",
         [](Ui&, Button&, Button& t) { t.object().setActive(false); }, {640, 360}, 1, 0},
        {"a non-interactable button takes it and does nothing",
         [](Ui&, Button&, Button& t) { t.setInteractable(false); }, {640, 360}, 0, 0},
        {"a disabled button takes it and does nothing",
         [](Ui&, Button&, Button& t) { t.setEnabled(false); }, {640, 360}, 0, 0},
        {"an image that is no raycast target is not hit",
         [](Ui&, Button&, Button& t) { t.object().getComponent<Image>()->raycastTarget = false; }, {640, 360}, 1, 0},
        {"a disabled image is not hit",
         [](Ui&, Button&, Button& t) { t.object().getComponent<Image>()->setEnabled(false); }, {640, 360}, 1, 0},
        {"a panel drawn over both takes the press",
         [](Ui& u, Button&, Button&) { u.rect("Panel", {400, 400}).addComponent<Image>(); }, {640, 360}, 0, 0},
        {"an inactive panel does not",
         [](Ui& u, Button&, Button&) {
             Object& p = u.rect("Panel", {400, 400});
             p.addComponent<Image>();
             p.setActive(false);
         },
         {640, 360}, 0, 1},
        {"an icon on a button belongs to the button",
         [](Ui& u, Button&, Button& t) { u.rect("Icon", {20, 20}, {0, 0}, &t.object()).addComponent<Image>(); },
         {640, 360}, 0, 1},
        {"a later canvas sorted below does not cover",
         [](Ui& u, Button&, Button&) {
             // Created after the main canvas, so creation order alone would put it on top. The
             // lower sort order has to win over that.
             Object& c0 = u.w.createObject("Canvas0");
             c0.addComponent<Canvas>()->sortOrder = -1;
             Object& cover = u.w.createObject("Cover", &c0.transform());
             cover.addComponent<RectTransform>()->sizeDelta = {400, 400};
             cover.addComponent<Image>();
         },
         {640, 360}, 0, 1},
        {"a later canvas sorted above covers",
         [](Ui& u, Button&, Button&) {
             Object& c0 = u.w.createObject("Canvas0");
             c0.addComponent<Canvas>()->sortOrder = 1;
             Object& cover = u.w.createObject("Cover", &c0.transform());
             cover.addComponent<RectTransform>()->sizeDelta = {400, 400};
             cover.addComponent<Image>();
         },
         {640, 360}, 0, 0},
    };
    for (const Case& c : cases) {
        Ui ui;
        // The order of these two calls decides which button is on top.
        Button& bottom = ui.button("Bottom", {200, 200});
        Button& top = ui.button("Top", {100, 100});
        Counts cb, ct;
        cb.watch(bottom);
        ct.watch(top);
        if (c.setup) c.setup(ui, bottom, top);
        ui.tap(c.at);
        EXPECT_EQ(cb.clicks, c.bottomClicks) << c.what;
        EXPECT_EQ(ct.clicks, c.topClicks) << c.what;
    }
}

TEST(UIButton, ClicksOnReleaseOverTheSameButtonAndHoldsLikeAPedal) {
    Ui ui;
    Button& gas = ui.button("Gas", {100, 100}, {-200, 0});
    Button& brake = ui.button("Brake", {100, 100}, {200, 0});
    Counts g, b;
    g.watch(gas);
    b.watch(brake);
    // The centres of the two pedals: 640 - 200 and 640 + 200 across, at half the screen's height.
    const Vec2 gasAt{440, 360}, brakeAt{840, 360};

    // Slid off before the release: down and up, no click.
    ui.in.injectTouch(0, TouchPhase::Began, gasAt);
    ui.w.runFrame(kDt);
    EXPECT_TRUE(gas.held());
    EXPECT_EQ(gas.tint(), gas.pressedColor);
    EXPECT_EQ(g.downs, 1);
    // Gas covers x 390 to 490 and y 310 to 410, so (10, 10) is well outside it.
    ui.in.injectTouch(0, TouchPhase::Moved, {10, 10});
    ui.in.injectTouch(0, TouchPhase::Ended, {10, 10});
    ui.w.runFrame(kDt);
    EXPECT_EQ(g.ups, 1);
    EXPECT_EQ(g.clicks, 0);
    EXPECT_EQ(gas.tint(), gas.normalColor);

    // Released over the other button: neither clicks.
    ui.in.injectTouch(1, TouchPhase::Began, gasAt);
    // The press belongs to the button it began on, so Brake sees neither a down nor a click from a
    // finger that merely ends there.
    ui.in.injectTouch(1, TouchPhase::Ended, brakeAt);
    ui.w.runFrame(kDt);
    EXPECT_EQ(g.clicks + b.clicks, 0);
    EXPECT_EQ(b.downs, 0);

    // Two fingers hold both pedals over several frames.
    ui.in.injectTouch(2, TouchPhase::Began, gasAt);
    ui.in.injectTouch(3, TouchPhase::Began, brakeAt);
    // Holding over several frames must not repeat the down event.
    for (int i = 0; i < 3; ++i) ui.w.runFrame(kDt);
    EXPECT_TRUE(gas.held());
    EXPECT_TRUE(brake.held());
    // One down for the slide-off, one for the release over Brake and one for this hold.
    EXPECT_EQ(g.downs, 3);
    EXPECT_EQ(b.downs, 1);

    // Hidden while held: the pedal lets go (no click); the finger's later release does nothing.
    gas.object().setActive(false);
    // Checked without running a frame: letting go happens inside setActive() itself.
    EXPECT_FALSE(gas.held());
    EXPECT_EQ(g.ups, 3);
    // Made non-interactable while held: the same.
    brake.setInteractable(false);
    // This too happens at once, inside the setter, and the colour below changes with it.
    EXPECT_EQ(b.ups, 1);
    EXPECT_EQ(brake.tint(), brake.disabledColor);
    ui.in.injectTouch(2, TouchPhase::Ended, gasAt);
    ui.in.injectTouch(3, TouchPhase::Ended, brakeAt);
    // Both fingers now lift from pedals that have already let go, so the up counts must stay as
    // they were.
    ui.w.runFrame(kDt);
    EXPECT_EQ(g.ups, 3);
    EXPECT_EQ(b.ups, 1);
    EXPECT_EQ(g.clicks + b.clicks, 0);

    // The mouse clicks as a finger does.
    brake.setInteractable(true);
    ui.in.injectMouseButton(true, brakeAt);
    ui.in.injectMouseButton(false, brakeAt);
    ui.w.runFrame(kDt);
    EXPECT_EQ(b.clicks, 1);
}

TEST(UIButton, RunTimeHandlersGoWhileSceneBindingsStay) {
    Ui ui;
    Button& skip = ui.button("Skip", {100, 100});
    auto& probe = ui.w.createWith<UiProbe>("Director");
    // Filled the way a scene file fills it.
    BindingValue bv{probe.object().instanceId(), "", "Hit", {}};
    // set() returns an error text, and an empty one means that the value was accepted.
    ASSERT_EQ(skip.classDesc().field("onClick").set(skip, Value(Value::List{Value(bv)})), "");
    int runtime = 0;
    skip.onClick.addHandler([&] { ++runtime; });
    ui.tap({640, 360});
    skip.onClick.removeRuntimeHandlers();
    skip.onClick.addHandler([&] { runtime += 10; });
    ui.tap({640, 360});
    EXPECT_EQ(probe.hits, 2);
    // The first tap adds 1 and the second 10. Had the first handler survived its removal, the
    // total would be 12.
    EXPECT_EQ(runtime, 11);
    EXPECT_EQ(skip.onClick.runtimeHandlerCount(), 1u);
}

TEST(UIEventSystem, ScriptedPressesRouteLikeFingersAndSayWhyNot) {
    Ui ui;
    Button& play = ui.button("Play", {100, 100});
    Counts c;
    c.watch(play);
    Object& label = ui.rect("Label", {50, 50}, {300, 0});

    // An empty answer means that the press was accepted, not that it has been delivered. It goes
    // through the normal routing in the next frame.
    EXPECT_EQ(ui.es.press(play), "");
    EXPECT_EQ(c.clicks, 0);  // next input step
    ui.w.runFrame(kDt);
    EXPECT_EQ(c.clicks, 1);
    EXPECT_FALSE(play.held());
    // The event system clicks with a pointer of its own that does not show up in the input's touch
    // list.
    EXPECT_TRUE(ui.in.touches().empty());  // game code sees no made-up finger

    EXPECT_EQ(ui.es.press(label), "Canvas/Label has no Button");
    play.setInteractable(false);
    EXPECT_EQ(ui.es.press(play), "Canvas/Play: the button is not interactable");
    // Each obstacle is cleared before the next is set, so every refusal has a single cause.
    play.setInteractable(true);
    play.object().setActive(false);
    EXPECT_EQ(ui.es.press(play), "Canvas/Play is not active in the scene");
    play.object().setActive(true);

    // Covered by a panel: the panel takes it, and the log says where the press went.
    ui.rect("Popup", {300, 300}).addComponent<Image>();
    // Set right before the press, so that the lines read back belong to this press alone.
    log::mark();
    // The cover is not a reason to refuse: what lies on top is found out when the press is routed.
    EXPECT_EQ(ui.es.press(play), "");
    ui.w.runFrame(kDt);
    EXPECT_EQ(c.clicks, 1);
    // ASSERT, because the next line reads the first entry.
    ASSERT_EQ(log::linesSinceMark().size(), 1u);
    EXPECT_NE(log::linesSinceMark()[0].find("landed on Canvas/Popup"), std::string::npos) << log::linesSinceMark()[0];
}

TEST(UIEventSystem, TellsWhetherAPointerIsOverAControl) {
    Ui ui;
    // Covers x 540 to 740 and y 260 to 460, which puts (700, 400) inside and (800, 360) outside.
    ui.rect("Panel", {200, 200}).addComponent<Image>();
    ui.in.injectMouseMove({640, 360});
    ui.in.injectTouch(4, TouchPhase::Began, {5, 5});
    ui.w.runFrame(kDt);
    EXPECT_TRUE(ui.es.isPointerOverControl(kMousePointer));  // the mouse need not be pressed
    EXPECT_FALSE(ui.es.isPointerOverControl(4));
    EXPECT_FALSE(ui.es.isPointerOverControl(99));  // no such pointer
    // This form asks about a point on the screen and needs no pointer there.
    EXPECT_TRUE(ui.es.isPointerOverControl(Vec2(700, 400)));
    EXPECT_FALSE(ui.es.isPointerOverControl(Vec2(800, 360)));
}

// In the last case 0 is below the range 0.5 to 2.5, and the answer must be whole as well as inside
// it, so it is 1.
TEST(UISlider, ValueStaysInRangeWhateverTheOrderOfSetting) {
    struct Case {
        float min, max;
        bool whole;
        float set, want;
    } cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 3, 1},      {0, 1, false, -2, 0},
        {0, 10, true, 3.6f, 4},     {0, 10, true, 12, 10},    {0.5f, 2.5f, true, 0, 1},
    };
    for (const Case& c : cases) {
        World w;
        auto& s = w.createWith<Slider>("Bar");
        int changes = 0;
        s.onValueChanged.addHandler([&] { ++changes; });
        const ClassDesc& d = s.classDesc();
        // The value first, as a scene file may fill it; clamping happens on reading.
        ASSERT_EQ(d.field("value").set(s, Value(c.set)), "");
        // The range arrives after the value. If setting clamped at once, 3.6 would be cut to 1,
        // the top of the default range, before maxValue became 10.
        d.field("minValue").set(s, Value(c.min));
        d.field("maxValue").set(s, Value(c.max));
        d.field("wholeNumbers").set(s, Value(c.whole));
        EXPECT_FLOAT_EQ(s.value(), c.want) << c.set << " in [" << c.min << ", " << c.max << "]";
        EXPECT_EQ(changes, 0);  // scene filling does not notify
    }
    World w;
    auto& s = w.createWith<Slider>("Bar");
    int changes = 0;
    s.onValueChanged.addHandler([&] { ++changes; });
    // Of these four calls two notify: the first 0.5, and 7, which is clamped to 1. The repeated
    // 0.5 changes nothing, and NaN is ignored, so the value stays at 1.
    s.setValue(0.5f);
    s.setValue(0.5f);
    s.setValue(7);
    s.setValue(std::nanf(""));
    EXPECT_FLOAT_EQ(s.value(), 1);
    EXPECT_EQ(changes, 2);
}

TEST(UISlider, DraggingSetsTheValueAndTheFillFollows) {
    Ui ui;
    Object& bar = ui.rect("Bar", {400, 20});
    bar.addComponent<Image>();
    auto* s = bar.addComponent<Slider>();
    // A child of the bar, so its anchors are fractions of the bar's width and can show the value
    // directly.
    Object& fill = ui.rect("Fill", {0, 0}, {0, 0}, &bar);
    s->fillRect = fill.getComponent<RectTransform>();
    ui.in.injectTouch(0, TouchPhase::Began, {540, 360});  // a quarter along
    ui.w.runFrame(kDt);
    // The bar runs from x = 440 to 840, so the touch at 540 gives (540 - 440) / 400 = 0.25.
    EXPECT_NEAR(s->value(), 0.25f, 1e-4);
    ui.in.injectTouch(0, TouchPhase::Moved, {2000, 300});  // dragged past the end, off the bar
    ui.w.runFrame(kDt);
    // The finger has left the bar, but the drag began on it and still steers it, with the value
    // held at the top of its range.
    EXPECT_FLOAT_EQ(s->value(), 1);
    EXPECT_FLOAT_EQ(fill.getComponent<RectTransform>()->anchorMax.x, 1);
}

TEST(UIToggle, AClickFlipsItAndShowsItsMark) {
    Ui ui;
    // Pointers, because the objects are made inside the block below and used after it has ended.
    Object* tp = nullptr;
    Toggle* tg = nullptr;
    Object* mp = nullptr;
    {
        World::LifecycleHold hold(ui.w);  // fields filled before awake, as a scene file does
        tp = &ui.rect("Sound", {100, 100});
        tg = tp->addComponent<Toggle>();
        mp = &ui.w.createObject("Mark", &tp->transform());
        tg->graphic = mp;
    }
    Object& t = *tp;
    Object& mark = *mp;
    int changes = 0;
    tg->onValueChanged.addHandler([&] { ++changes; });
    ui.w.runFrame(kDt);
    // The toggle starts off, so it must have hidden its mark by the end of the first frame without
    // any click.
    EXPECT_FALSE(mark.activeSelf());
    ui.tap({640, 360});
    EXPECT_TRUE(tg->isOn());
    EXPECT_TRUE(mark.activeSelf());
    // A scripted press takes a toggle's object as well as a button's.
    EXPECT_EQ(ui.es.press(t), "");
    ui.w.runFrame(kDt);
    EXPECT_FALSE(tg->isOn());
    // One change from the tap and one from the scripted press; putting the mark in step at the
    // start did not notify.
    EXPECT_EQ(changes, 2);
}

TEST(UIJoystick, FollowsTheFingerInsideItsRangeAndCentresOnRelease) {
    Ui ui;
    Object& pad = ui.rect("Pad", {200, 200});
    auto* j = pad.addComponent<Joystick>();
    ui.in.injectTouch(0, TouchPhase::Began, {690, 360});
    ui.w.runFrame(kDt);
    // The pad's radius is 100 pixels around (640, 360), so 50 to the right reads as 0.5.
    EXPECT_NEAR(j->value().x, 0.5f, 1e-4);
    ui.in.injectTouch(0, TouchPhase::Moved, {640, 100});  // far above: clipped to the circle
    ui.w.runFrame(kDt);
    EXPECT_NEAR(j->value().x, 0, 1e-4);
    // The finger is 260 pixels above the centre, far past the radius, so the value is cut to
    // length 1. Up is positive here although screen y grows downwards.
    EXPECT_NEAR(j->value().y, 1, 1e-4);
    ui.in.injectTouch(0, TouchPhase::Ended, {640, 100});
    ui.w.runFrame(kDt);
    EXPECT_EQ(j->value(), Vec2(0));
}

TEST(UIText, OnlyRealChangesCount) {
    World w;
    auto& t = w.createWith<Text>("Label");
    t.setText("Cash 300");
    t.setText("Cash 300");
    EXPECT_EQ(t.changeCount(), 1u);
    // Filling the field the way a scene does goes through the same count as setText().
    ASSERT_EQ(t.classDesc().field("text").set(t, Value("Cash 600")), "");
    EXPECT_EQ(t.text(), "Cash 600");
    EXPECT_EQ(t.changeCount(), 2u);
    // An unknown name is refused with an error text, while the known one below goes through.
    EXPECT_NE(t.classDesc().field("alignment").set(t, Value("Middle")), "");
    EXPECT_EQ(t.classDesc().field("alignment").set(t, Value("UpperRight")), "");
    EXPECT_EQ(t.alignment, TextAlignment::UpperRight);
}
