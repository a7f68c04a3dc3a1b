// The window build end to end: a real window on a virtual display (Xvfb, else SDL's offscreen
// EGL driver), real clicks, and the pixels of real screenshots.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/log.hpp"
#include "platform/input/input.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/light.hpp"
#include "platform/render/glb_fixture.hpp"
#include "platform/render/mesh_asset.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/surfaces.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/event_system.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/window/game_window.hpp"
#include "platform/window/virtual_display.hpp"
#include "mesh.hpp"

// Mesa, the X libraries and dbus keep small allocations for the life of the process; only ours
// should count. The GL driver is unloaded when the last window closes, which would leave its
// allocations without a module name to suppress them by, so the test keeps every library loaded.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <fstream>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\nleak:libGL.so\nleak:libEGL\nleak:_dri.so\nleak:libLLVM\nleak:libX11\nleak:libxcb\n"
           "leak:libdbus\nleak:libglapi\nleak:libgallium\n";
}
namespace {
void keepLibrariesLoaded() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
        dlopen(line.c_str() + slash, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
}  // namespace
#else
namespace {
void keepLibrariesLoaded() {}
}  // namespace
#endif

using namespace ds;
namespace fs = std::filesystem;

namespace {

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    void set(const char* v) { ::setenv(name_, v, 1); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A display to open windows on: Xvfb when it can be started, else SDL's offscreen driver.
struct Display {
    EnvGuard driver{"SDL_VIDEODRIVER"};
    EnvGuard display{"DISPLAY"};
    std::unique_ptr<VirtualDisplay> xvfb;
    bool clicksByXdotool = false;
    std::string why;

    Display() {
        std::string err;
        xvfb = VirtualDisplay::start(1280, 720, &err);
        if (xvfb) {
            xvfb->use();
            driver.set("x11");
            clicksByXdotool = std::system("command -v xdotool > /dev/null 2>&1") == 0;
        } else {
            why = err;
            driver.set("offscreen");
        }
    }
};

fs::path outDir() {
    fs::path d = fs::temp_directory_path() / ("ds_render_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

float luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

std::string text(Color c) { return fmt::format("({:.3f}, {:.3f}, {:.3f})", c.r, c.g, c.b); }

// A camera, a red box in front of it on grey ground, a sun from the left, and a green button with
// a label on a canvas.
struct Stage {
    World w;
    Input& input = w.addSystem(std::make_unique<Input>());
    EventSystem& events = w.addSystem(std::make_unique<EventSystem>(w));
    Camera* camera = nullptr;
    MeshRenderer* box = nullptr;
    Button* button = nullptr;
    RectTransform* buttonRect = nullptr;
    int clicks = 0;

    static constexpr Color kRed{0.9f, 0.12f, 0.1f, 1};
    static constexpr Color kBlue{0.1f, 0.2f, 0.95f, 1};
    static constexpr Color kGreen{0.1f, 0.75f, 0.2f, 1};

    Stage() {
        Object& cam = w.createObject("Main Camera");
        cam.transform().setPosition({0, 1.5f, -6});
        camera = cam.addComponent<Camera>();
        camera->isMain = true;

        Object& sun = w.createObject("Sun");
        sun.transform().setEulerAngles({50, 90, 0});  // shines down towards +X: shadows fall right
        sun.addComponent<Light>();

        Object& ground = w.createObject("Ground");
        ground.transform().setLocalScale({60, 1, 60});
        auto* g = ground.addComponent<MeshRenderer>();
        g->primitive = Primitive::Plane;
        g->color = {0.6f, 0.6f, 0.6f, 1};

        Object& b = w.createObject("Box");
        b.transform().setPosition({0, 1, 2});
        b.transform().setLocalScale({2, 2, 2});
        box = b.addComponent<MeshRenderer>();
        box->color = kRed;

        Object& canvas = w.createObject("Canvas");
        canvas.addComponent<Canvas>();
        Object& btn = w.createObject("PaintBtn", &canvas.transform());
        buttonRect = btn.addComponent<RectTransform>();
        buttonRect->anchorMin = buttonRect->anchorMax = buttonRect->pivot = {1, 0};
        buttonRect->anchoredPosition = {-40, 40};
        buttonRect->sizeDelta = {260, 110};
        auto* face = btn.addComponent<Image>();
        face->color = kGreen;
        face->style = "flat";  // one colour edge to edge, so a pixel shows the tint exactly
        button = btn.addComponent<Button>();
        button->onClick.addHandler([this] {
            ++clicks;
            box->color = kBlue;
        });
        Object& label = w.createObject("Label", &btn.transform());
        auto* lr = label.addComponent<RectTransform>();
        lr->anchorMin = {0, 0};
        lr->anchorMax = {1, 1};
        lr->sizeDelta = {0, 0};
        auto* t = label.addComponent<Text>();
        t->setText("Paint");
        t->fontSize = 40;
        t->color = {1, 1, 1, 1};
    }

    Vec2 screenOf(Vec3 world) const { return Vec2(camera->worldToScreenPoint(world)); }
};

class RenderWindow : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = std::make_unique<Display>();
        dir_ = outDir();
    }
    void TearDown() override {
        std::error_code ec;
        // Kept for a look when something failed, or when asked for.
        if (!HasFailure() && !std::getenv("DS_KEEP_SCREENSHOTS")) fs::remove_all(dir_, ec);
    }

    // The stage's window, or a skip when no display of any kind can be made.
    std::unique_ptr<GameWindow> open(Stage& s, WindowOptions o = {}, RendererOptions r = {}) {
        o.vsync = false;
        o.maxFps = 0;
        std::string err;
        auto gw = GameWindow::open(s.w, s.input, o, &err, r);
        keepLibrariesLoaded();
        if (!gw) noWindow_ = err + (display_->why.empty() ? "" : "; " + display_->why);
        return gw;
    }

    Pixels shot(GameWindow& gw, const std::string& name) {
        const std::string path = (dir_ / name).string();
        EXPECT_EQ(gw.screenshot(path), "");
        std::string err;
        Pixels p = readPng(path, &err);
        EXPECT_EQ(err, "");
        return p;
    }

    // A real click: xdotool moves the X pointer and presses, or the event goes into SDL's queue.
    void pointer(GameWindow& gw, Vec2 at, bool down) {
        if (display_->clicksByXdotool) {
            const Vec2 p = glm::round(gw.window().screenPosition() + at);
            // --sync waits for the pointer to move, so it is left out when it would not.
            const std::string move = p == pointerAt_ ? "" : fmt::format("mousemove --sync {} {} ", p.x, p.y);
            const std::string cmd = fmt::format("xdotool {}{} 1", move, down ? "mousedown" : "mouseup");
            pointerAt_ = p;
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        } else {
            gw.window().pushMouseButton(at, down);
        }
    }

    // Runs frames until the condition holds (the X server hands events over in its own time).
    template <class F>
    bool frameUntil(GameWindow& gw, F&& ok) {
        for (int i = 0; i < 200; ++i) {
            if (!gw.frame(1.f / 60)) return false;
            if (ok()) return true;
        }
        return false;
    }

    std::unique_ptr<Display> display_;
    fs::path dir_;
    std::string noWindow_;
    Vec2 pointerAt_{640, 360};  // where Xvfb puts the pointer at start
};

}  // namespace

TEST_F(RenderWindow, ClickingTheButtonRepaintsTheBoxAndScreenshotsShowEachStep) {
    Stage s;
    auto gw = open(s);
    if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;
    EXPECT_EQ(s.input.screenSize(), gw->window().size());
    for (int i = 0; i < 2; ++i) gw->frame(1.f / 60);

    const Rect btn = *s.buttonRect->screenRect();
    const Vec2 boxAt = s.screenOf({0, 1, 1});  // the middle of the box's near face
    const Vec2 beside = btn.min + Vec2(12, btn.size.y * 0.5f);  // on the button, clear of its label
    const Vec2 shade = s.screenOf({1.8f, 0, 2}), sunny = s.screenOf({-1.8f, 0, 2});

    Pixels before = shot(*gw, "before.png");
    ASSERT_EQ(before.width, 1280);
    ASSERT_EQ(before.height, 720);
    const Color box0 = before.at(int(boxAt.x), int(boxAt.y));
    // Its near face is in the shade of the sun: darker, but plainly red.
    EXPECT_TRUE(box0.r > 0.3f && box0.r > 3 * box0.g && box0.r > 3 * box0.b) << "the box should look red: " << text(box0);
    const Color sky = before.at(640, 5);
    EXPECT_TRUE(sky.b > sky.r && sky.b > 0.6f) << "a blue sky at the top: " << text(sky);
    const Color b0 = before.at(int(beside.x), int(beside.y));
    EXPECT_NEAR(b0.r, Stage::kGreen.r, 0.02f);
    EXPECT_NEAR(b0.g, Stage::kGreen.g, 0.02f);
    EXPECT_NEAR(b0.b, Stage::kGreen.b, 0.02f);
    int white = 0;  // the label's glyphs
    for (int y = int(btn.min.y); y < int(btn.max().y); ++y)
        for (int x = int(btn.min.x); x < int(btn.max().x); ++x)
            if (luminance(before.at(x, y)) > 0.9f) ++white;
    EXPECT_GT(white, 150) << "the label should be drawn on the button";
    const Color dark = before.at(int(shade.x), int(shade.y)), lit = before.at(int(sunny.x), int(sunny.y));
    EXPECT_LT(luminance(dark), 0.85f * luminance(lit)) << "the box's shadow on the ground: " << text(dark) << " vs lit " << text(lit);

    // Press and hold: the button shows its pressed tint.
    pointer(*gw, btn.center(), true);
    ASSERT_TRUE(frameUntil(*gw, [&] { return s.button->held(); })) << "the press never reached the button";
    Pixels pressed = shot(*gw, "pressed.png");
    const Color b1 = pressed.at(int(beside.x), int(beside.y));
    EXPECT_NEAR(b1.g, Stage::kGreen.g * s.button->pressedColor.g, 0.03f) << text(b1);
    EXPECT_EQ(s.clicks, 0);

    // Release over it: a click, whose handler paints the box blue.
    pointer(*gw, btn.center(), false);
    ASSERT_TRUE(frameUntil(*gw, [&] { return s.clicks > 0; })) << "the release never reached the button";
    Pixels after = shot(*gw, "after.png");
    const Color box2 = after.at(int(boxAt.x), int(boxAt.y));
    EXPECT_TRUE(box2.b > 0.3f && box2.b > 2.5f * box2.r && box2.b > 1.5f * box2.g) << "the box should look blue now: " << text(box2);
    EXPECT_NEAR(after.at(int(beside.x), int(beside.y)).g, Stage::kGreen.g, 0.02f) << "back to its normal colour";
    EXPECT_EQ(s.clicks, 1);
}

// The shadows of what stands still are kept from frame to frame and drawn again only when they
// change; what moves is drawn over them each frame. Whatever the box does, its shadow is where
// the box is and nowhere else.
TEST_F(RenderWindow, AShadowFollowsABoxThatStandsMovesAndStopsAgain) {
    Stage s;
    auto gw = open(s);
    if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;
    Transform& box = s.box->transform();
    // The ground just right of the box at x (the sun shines towards +X) against ground with no
    // shadow in front of it.
    auto shaded = [&](const Pixels& p, float x) {
        const Vec2 at = s.screenOf({x + 1.8f, 0, 2}), open = s.screenOf({x + 1.8f, 0, 0});
        return luminance(p.at(int(at.x), int(at.y))) / luminance(p.at(int(open.x), int(open.y)));
    };
    auto frames = [&](int n) {
        int redrawn = 0;
        for (int i = 0; i < n; ++i) {
            gw->frame(1.f / 60);
            redrawn += gw->renderer().stats().stillMapDrawn ? 1 : 0;
        }
        return redrawn;
    };

    frames(40);
    EXPECT_EQ(frames(5), 0) << "nothing changed: the kept shadows are not drawn again";
    Pixels still = shot(*gw, "shadow_still.png");
    EXPECT_LT(shaded(still, 0), 0.85f);

    box.setPosition({-4, 1, 2});  // a jump: its old shadow must go at once
    gw->frame(1.f / 60);
    Pixels jumped = shot(*gw, "shadow_jumped.png");
    EXPECT_LT(shaded(jumped, -4), 0.85f);
    EXPECT_GT(shaded(jumped, 0), 0.95f) << "no shadow left where the box stood";

    for (int i = 1; i <= 10; ++i) {  // moving every frame
        box.setPosition({-4 + 0.6f * static_cast<float>(i), 1, 2});
        gw->frame(1.f / 60);
    }
    Pixels moved = shot(*gw, "shadow_moving.png");
    EXPECT_LT(shaded(moved, 2), 0.85f);
    EXPECT_GT(shaded(moved, -4), 0.95f) << "no trail behind the moving box";

    EXPECT_EQ(frames(60), 1) << "drawn once more when the box comes to rest";
    Pixels rested = shot(*gw, "shadow_rested.png");
    EXPECT_LT(shaded(rested, 2), 0.85f);
    EXPECT_GT(shaded(rested, -4), 0.95f);
}

// The fallback context, with multisampling forced on as a GPU would have it, draws what the
// desktop context draws without it (only the edges of things may differ).
TEST_F(RenderWindow, TheGlesContextDrawsTheSameFrame) {
    Pixels desktop, gles;
    {
        Stage s;
        auto gw = open(s);
        if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;
        EXPECT_FALSE(gw->window().graphics().gles);
        gw->frame(1.f / 60);
        desktop = shot(*gw, "gl.png");
    }
    {
        Stage s;
        WindowOptions o;
        o.forceGles = true;
        RendererOptions r;
        r.msaaSamples = 4;
        auto gw = open(s, o, r);
        ASSERT_TRUE(gw) << noWindow_;
        EXPECT_TRUE(gw->window().graphics().gles) << gw->window().graphics().description();
        EXPECT_EQ(gw->renderer().msaaSamples(), 4);
        gw->frame(1.f / 60);
        gles = shot(*gw, "gles.png");
    }
    ASSERT_EQ(desktop.rgba.size(), gles.rgba.size());
    double diff = 0;
    for (std::size_t i = 0; i < desktop.rgba.size(); ++i) diff += std::abs(int(desktop.rgba[i]) - int(gles.rgba[i]));
    EXPECT_LT(diff / double(desktop.rgba.size()), 1.0) << "mean difference per channel, of 255";
}

TEST_F(RenderWindow, AnAdvertCardCoversTheGameAndTakesPressesUntilClosedAfterItsCountdown) {
    Stage s;
    auto& ads = s.w.addSystem(std::make_unique<AdServices>());
    auto& nav = s.w.addSystem(std::make_unique<NavIndicatorService>());
    auto gw = open(s);
    if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;

    // A marker over the box, in the indicator's colour.
    auto* marker = s.box->object().addComponent<NavIndicator>();
    marker->color = {1, 0, 1, 1};
    gw->frame(1.f / 60);
    ASSERT_EQ(nav.elements().size(), 1u);
    Pixels marked = shot(*gw, "marker.png");
    const Vec2 boxTop = s.screenOf({0, 1, 2});
    int magenta = 0;
    for (int y = std::max(0, int(boxTop.y) - 80); y < int(boxTop.y); ++y)
        for (int x = int(boxTop.x) - 30; x < int(boxTop.x) + 30; ++x) {
            const Color c = marked.at(x, y);
            if (c.r > 0.9f && c.b > 0.9f && c.g < 0.1f) ++magenta;
        }
    EXPECT_GT(magenta, 100) << "the navigation marker should stand over its target";

    ads.setFill(AdNetwork::Primary, true);
    ads.primary().requestInterstitial("test-unit");
    ASSERT_TRUE(ads.primary().showInterstitial());
    gw->frame(1.f / 60);
    const auto close = gw->renderer().advertCloseButton();
    ASSERT_TRUE(close);
    const Rect btn = *s.buttonRect->screenRect();
    Pixels covered = shot(*gw, "card.png");
    const Color behind = covered.at(int(btn.min.x) + 12, int(btn.center().y));
    EXPECT_LT(behind.g, 0.4f) << "the game's button is dimmed under the card: " << text(behind);
    const Color cardMiddle = covered.at(640, 360);
    EXPECT_GT(luminance(cardMiddle), 0.85f) << text(cardMiddle);

    // A tap on the game's button goes to the card, not the button.
    pointer(*gw, btn.center(), true);
    pointer(*gw, btn.center(), false);
    for (int i = 0; i < 10; ++i) gw->frame(1.f / 60);
    EXPECT_EQ(s.clicks, 0);
    EXPECT_TRUE(ads.card());

    // During its countdown the close mark takes no press; then it closes the card and the game
    // takes presses again.
    ASSERT_FALSE(ads.card()->closable());
    pointer(*gw, close->center(), true);
    pointer(*gw, close->center(), false);
    for (int i = 0; i < 5; ++i) gw->frame(1.f / 60);
    EXPECT_TRUE(ads.card()) << "closed before its countdown ended";
    for (int i = 0; i < 60 * 4 && !ads.card()->closable(); ++i) gw->frame(1.f / 20);
    ASSERT_TRUE(ads.card()->closable());
    pointer(*gw, close->center(), true);
    pointer(*gw, close->center(), false);
    ASSERT_TRUE(frameUntil(*gw, [&] { return !ads.card(); })) << "the close mark did not close the card";
    pointer(*gw, btn.center(), true);
    pointer(*gw, btn.center(), false);
    ASSERT_TRUE(frameUntil(*gw, [&] { return s.clicks == 1; }));
}

TEST_F(RenderWindow, ImagesShowTheirTextureAndAMissingOneIsReportedOnce) {
    // A 2 x 2 texture, blue on top and yellow below, in an asset folder of its own.
    const unsigned char px[16] = {0, 0, 255, 255, 0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 0, 255};
    ASSERT_TRUE(stbi_write_png((dir_ / "flag.png").c_str(), 2, 2, 4, px, 8));
    EnvGuard assets("DAYSHIFT_ASSETS");
    assets.set(dir_.c_str());

    Stage s;
    auto gw = open(s);
    if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;
    auto picture = [&](const char* name, const char* texture, Vec2 at) {
        Object& o = s.w.createObject(name, s.buttonRect->transform().parent());
        auto* rt = o.addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
        rt->anchoredPosition = at;
        rt->sizeDelta = {200, 200};
        o.addComponent<Image>()->texture = texture;
        return rt;
    };
    RectTransform* flag = picture("Flag", "flag.png", {20, -20});
    RectTransform* lost = picture("Lost", "no/such.png", {260, -20});
    log::mark();
    for (int i = 0; i < 3; ++i) gw->frame(1.f / 60);
    Pixels p = shot(*gw, "textures.png");
    const Rect f = *flag->screenRect(), l = *lost->screenRect();
    const Color top = p.at(int(f.center().x), int(f.min.y) + 20), bottom = p.at(int(f.center().x), int(f.max().y) - 20);
    EXPECT_TRUE(top.b > 0.9f && top.r < 0.1f) << "upper half blue: " << text(top);
    EXPECT_TRUE(bottom.r > 0.9f && bottom.g > 0.9f && bottom.b < 0.1f) << "lower half yellow: " << text(bottom);
    const Color plain = p.at(int(l.center().x), int(l.center().y));
    EXPECT_GT(luminance(plain), 0.95f) << "a missing texture draws the plain (white) colour: " << text(plain);
    int reports = 0;
    for (const auto& line : log::linesSinceMark())
        if (line.find("no/such.png") != std::string::npos) {
            ++reports;
            EXPECT_NE(line.find("Canvas/Lost"), std::string::npos) << line;
        }
    EXPECT_EQ(reports, 1) << "one line, not one per frame";
}

// A model file drawn whole and by one node: its own material's colour, the renderer's colour on
// its tint, each part where the file (or the node's own frame) puts it.
TEST_F(RenderWindow, AModelFileDrawsItsMaterialsAndTintWhereItsNodesSay) {
    fs::create_directories(dir_ / "models");
    {
        glbfix::Model m = glbfix::square();
        m.json["materials"][0].erase("extras");  // plain colours here; the surfaces have a test of their own
        std::ofstream out(dir_ / "models" / "square.glb", std::ios::binary);
        out << glbfix::glb(m);
    }
    EnvGuard assets("DAYSHIFT_ASSETS");
    assets.set(dir_.c_str());
    clearMeshCache();

    Stage s;
    s.box->visible = false;
    auto place = [&](const char* name, Vec3 at, const char* node) {
        Object& o = s.w.createObject(name);
        o.transform().setPosition(at);
        o.transform().setEulerAngles({0, 180, 0});  // its front (+Z in the file) towards the camera
        auto* mr = o.addComponent<MeshRenderer>();
        mr->mesh = "models/square.glb";
        mr->node = node;
        mr->color = Stage::kGreen;
        mr->unlit = true;  // colours as they are, whatever the sun does
        return mr;
    };
    place("Whole", {0, 0.5f, 0}, "");
    place("Door", {-3, 0.5f, 0}, "Door");
    auto gw = open(s);
    if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;
    log::mark();
    for (int i = 0; i < 2; ++i) gw->frame(1.f / 60);
    Pixels p = shot(*gw, "model.png");
    auto at = [&](Vec3 world) {
        const Vec2 q = s.screenOf(world);
        return p.at(int(q.x), int(q.y));
    };
    // The file's paint is linear (0.5, 0.25, 1), shown as its square root; at the square's middle
    // red is halfway down to the one corner whose vertex colour halves it.
    const Color paint = at({0.5f, 1, 0}), tint = at({2, 1, 0}), door = at({0.5f, 3, 0}), doorTint = at({2, 3, 0});
    for (const Color& c : {paint, door}) {
        EXPECT_NEAR(c.r, std::sqrt(0.5f * (1 + 128 / 255.f) / 2), 0.03f) << text(c);
        EXPECT_NEAR(c.g, 0.5f, 0.04f) << text(c);
        EXPECT_NEAR(c.b, 1, 0.04f) << text(c);
    }
    for (const Color& c : {tint, doorTint}) EXPECT_TRUE(c.g > 0.6f && c.g > 2 * c.r && c.g > 2 * c.b) << "the renderer's green: " << text(c);
    // The door alone, in its own frame: at the object, not 2 m above it; the body is not drawn.
    const Color own = at({-2.5f, 1, 0}), above = at({-2.5f, 3, 0});
    EXPECT_NEAR(own.b, 1, 0.04f) << text(own);
    EXPECT_FALSE(above.g < 0.55f && above.b > 0.95f) << "nothing of the file above the door alone: " << text(above);
    for (const auto& line : log::linesSinceMark()) EXPECT_EQ(line.find("error"), std::string::npos) << line;
    clearMeshCache();
}

// A generated piece whose parts were folded into one draw: the tinted part takes the renderer's
// colour, the part beside it keeps its own colour from the vertices.
TEST_F(RenderWindow, AFoldedModelTintsOnlyItsTintedPart) {
    fs::create_directories(dir_ / "models");
    {
        mg::Model m;
        const int n = m.node("Sign", {0, 0, 0});
        m.add(n, m.material(mg::Material{.name = "tint"}), mg::roundBox({1, 1, 0.2f}, 0), mg::at({-0.6f, 0, 0}));
        m.add(n, m.material(mg::Material{.name = "white", .color = {1, 1, 1, 1}}), mg::roundBox({1, 1, 0.2f}, 0), mg::at({0.6f, 0, 0}));
        m.mergeColours();
        ASSERT_EQ(m.nodes[0].prims.size(), 1u);
        std::string err;
        ASSERT_TRUE(mg::writeGlb(m, (dir_ / "models" / "folded.glb").string(), &err)) << err;
    }
    EnvGuard assets("DAYSHIFT_ASSETS");
    assets.set(dir_.c_str());
    clearMeshCache();

    Stage s;
    s.box->visible = false;
    Object& o = s.w.createObject("Folded");
    o.transform().setPosition({0, 1, 0});
    auto* mr = o.addComponent<MeshRenderer>();
    mr->mesh = "models/folded.glb";
    mr->color = Stage::kGreen;
    mr->unlit = true;
    auto gw = open(s);
    if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;
    for (int i = 0; i < 2; ++i) gw->frame(1.f / 60);
    Pixels p = shot(*gw, "folded.png");
    auto at = [&](Vec3 world) {
        const Vec2 q = s.screenOf(world);
        return p.at(int(q.x), int(q.y));
    };
    const Color tinted = at({-0.6f, 1, 0}), own = at({0.6f, 1, 0});
    EXPECT_TRUE(tinted.g > 0.6f && tinted.g > 2 * tinted.r && tinted.g > 2 * tinted.b) << "the renderer's green: " << text(tinted);
    EXPECT_TRUE(own.r > 0.9f && own.g > 0.9f && own.b > 0.9f) << "its own white, not tinted: " << text(own);
    clearMeshCache();
}

// Surfaces read back from the screen: a paved plane shows a pattern about the colour the plain
// plane has, and a wall is darker at its foot than at its top.
TEST_F(RenderWindow, ATexturedPlaneVariesAroundItsColourAndAWallDarkensAtItsFoot) {
    auto frameOf = [&](Surface surface, const char* name, Pixels& out) {
        Stage s;
        s.box->visible = false;
        s.w.find("Ground")->getComponent<MeshRenderer>()->surface = surface;
        Object& wall = s.w.createObject("Wall");
        wall.transform().setPosition({0, 1.5f, 8});
        wall.transform().setLocalScale({8, 3, 0.3f});
        auto* mr = wall.addComponent<MeshRenderer>();
        mr->color = {0.85f, 0.85f, 0.8f, 1};
        auto gw = open(s);
        if (!gw) return false;
        gw->frame(1.f / 60);
        out = shot(*gw, name);
        return true;
    };
    Pixels plain, paved;
    if (!frameOf(Surface::None, "plain.png", plain)) GTEST_SKIP() << "no window could be opened: " << noWindow_;
    ASSERT_TRUE(frameOf(Surface::Paving, "paved.png", paved));
    // A patch of ground in front of the camera, clear of the button.
    auto stats = [](const Pixels& p, double& mean, double& spread) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 560; y < 700; ++y)
            for (int x = 200; x < 900; ++x) {
                const double l = luminance(p.at(x, y));
                sum += l, sq += l * l, ++n;
            }
        mean = sum / n;
        spread = std::sqrt(std::max(0.0, sq / n - mean * mean));
    };
    double plainMean, plainSpread, pavedMean, pavedSpread;
    stats(plain, plainMean, plainSpread);
    stats(paved, pavedMean, pavedSpread);
    EXPECT_GT(pavedSpread, 3 * plainSpread + 0.01) << "slabs and joints, not one flat grey";
    EXPECT_NEAR(pavedMean, plainMean, 0.06 * plainMean) << "about the plain plane's colour";

    // The wall's face towards the camera, low and high.
    Stage where;
    auto screen = [&](Vec3 p) { return Vec2(where.camera->worldToScreenPoint(p)); };
    const Vec2 foot = screen({-2, 0.12f, 7.84f}), top = screen({-2, 2.8f, 7.84f});
    const float lf = luminance(plain.at(int(foot.x), int(foot.y))), lt = luminance(plain.at(int(top.x), int(top.y)));
    EXPECT_LT(lf, 0.85f * lt) << "foot " << lf << ", top " << lt;
    EXPECT_GT(lf, 0.2f) << "darker, not black";
}

// Particles are sprites facing the camera: round and soft-edged however the emitter is turned,
// and a flame adds light to the sky behind it as well as its colour.
TEST_F(RenderWindow, ParticlesAreSoftSpritesFacingTheCameraAndFlamesGlow) {
    Stage s;
    s.box->visible = false;
    auto emitter = [&](const char* name, Vec3 at, ParticleSprite sprite, Color c) {
        Object& o = s.w.createObject(name);
        o.transform().setPosition(at);
        o.transform().setEulerAngles({35, 60, 10});  // turned any way: sprites face the camera regardless
        auto* pe = o.addComponent<ParticleEmitter>();
        pe->burst = 1;
        pe->rate = 0;
        pe->speed = 0;
        pe->gravity = 0;
        pe->lifetime = 100;
        pe->size = 2;
        pe->endSize = 1;
        pe->startColor = pe->endColor = c;
        pe->sprite = sprite;
        pe->Clear();  // the default burst it let out on being added
        pe->Play();
        return pe;
    };
    emitter("Puff", {-1.5f, 2.5f, 0}, ParticleSprite::Soft, Stage::kRed);
    emitter("Glow", {2.5f, 3.5f, 0}, ParticleSprite::Flame, {1, 0.5f, 0.1f, 1});
    Pixels sky;
    {
        Stage bare;
        bare.box->visible = false;
        auto gw = open(bare);
        if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;
        gw->frame(1.f / 60);
        sky = shot(*gw, "no_particles.png");
    }
    auto gw = open(s);
    ASSERT_TRUE(gw) << noWindow_;
    gw->frame(1.f / 60);
    EXPECT_EQ(gw->renderer().stats().particles, 2);
    Pixels p = shot(*gw, "particles.png");
    auto at = [&](const Pixels& px, Vec3 w) {
        const Vec2 q = s.screenOf(w);
        return px.at(int(q.x), int(q.y));
    };
    auto redness = [](Color c) { return c.r - std::max(c.g, c.b); };
    const Vec3 c(-1.5f, 2.5f, 0);
    const float centre = redness(at(p, c));
    const float ring = redness(at(p, c + Vec3(0.45f, 0, 0))), ringUp = redness(at(p, c + Vec3(0, 0.45f, 0)));
    const float corner = redness(at(p, c + Vec3(0.9f, 0.9f, 0)));
    EXPECT_GT(centre, 0.5f) << "red in the middle";
    EXPECT_TRUE(ring < centre - 0.1f && ring > 0.05f) << "fading towards the edge: " << ring << " of " << centre;
    EXPECT_NEAR(ring, ringUp, 0.08f) << "as much across as up: round, facing the camera";
    EXPECT_LT(corner, redness(at(sky, c + Vec3(0.9f, 0.9f, 0))) + 0.03f) << "the quad's corner shows the sky";
    const Color glow = at(p, {2.5f, 3.5f, 0}), behind = at(sky, {2.5f, 3.5f, 0});
    EXPECT_GT(glow.r, behind.r + 0.1f) << text(glow) << " over " << text(behind);
    EXPECT_GT(luminance(glow), luminance(behind) + 0.05f) << "light added to the sky: " << text(glow) << " over " << text(behind);
    EXPECT_GT(glow.r, glow.b + 0.2f) << "and still the flame's colour: " << text(glow);
}

// System events as SDL delivers them: keys, fingers in pixels, focus going, the window closing.
TEST_F(RenderWindow, SystemEventsReachInputAndTheAppsCallbacks) {
    Stage s;
    auto gw = open(s);
    if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;
    int lost = 0, closing = 0;
    gw->setCallbacks({.focusLost = [&] { ++lost; }, .closing = [&] { ++closing; }});
    const Uint32 id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.keysym.scancode = SDL_SCANCODE_W;
    push(key);
    key.key.keysym.scancode = SDL_SCANCODE_AC_BACK;  // a phone's back key is Escape
    push(key);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 7;
    finger.tfinger.fingerId = 42;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    push(finger);
    ASSERT_TRUE(gw->frame(1.f / 60));
    EXPECT_TRUE(s.input.key(Key::W));
    EXPECT_TRUE(s.input.keyDown(Key::Escape));
    ASSERT_EQ(s.input.touches().size(), 1u);
    EXPECT_EQ(s.input.touches()[0].id, 0) << "fingers get small ids";
    EXPECT_EQ(s.input.touches()[0].position, Vec2(320, 360));

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = id;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(focus);
    ASSERT_TRUE(gw->frame(1.f / 60));
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(s.input.key(Key::W)) << "keys held when focus went are let go";
    EXPECT_TRUE(s.input.touches().empty() || s.input.touches()[0].phase == TouchPhase::Ended);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    const auto frames = s.w.time().frameCount;
    EXPECT_FALSE(gw->frame(1.f / 60));
    EXPECT_FALSE(gw->frame(1.f / 60));
    EXPECT_EQ(closing, 1);
    EXPECT_EQ(s.w.time().frameCount, frames) << "no frame runs once the player has quit";
}

TEST(RenderWindowErrors, NoDisplayIsOneClearLineAndNoWindow) {
    EnvGuard driver("SDL_VIDEODRIVER"), display("DISPLAY");
    driver.set("x11");
    display.set(":65000");  // nothing listens there
    World w;
    auto& input = w.addSystem(std::make_unique<Input>());
    std::string err;
    auto gw = GameWindow::open(w, input, {}, &err);
    EXPECT_FALSE(gw);
    EXPECT_EQ(err.rfind("window: no display", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;

    WindowOptions bad;
    bad.width = 0;
    EXPECT_FALSE(Window::open(bad, &err));
    EXPECT_NE(err.find("0x720"), std::string::npos) << err;
}

// A button drawn in the game's style: rounded (its very corner shows what lies behind), its own
// colour across the middle, a shadow under it, and while held it sinks, label and all.
TEST_F(RenderWindow, AStyledButtonIsRoundedShadowedAndSinksWhilePressed) {
    Stage s;
    s.button->object().getComponent<Image>()->style = "";  // a Button's default: the button style
    auto gw = open(s);
    if (!gw) GTEST_SKIP() << "no window could be opened: " << noWindow_;
    for (int i = 0; i < 2; ++i) gw->frame(1.f / 60);
    const Rect btn = *s.buttonRect->screenRect();
    Pixels up = shot(*gw, "styled.png");
    const Color corner = up.at(int(btn.min.x + 1), int(btn.min.y + 1));
    const Color middle = up.at(int(btn.min.x + 14), int(btn.center().y));
    EXPECT_FALSE(corner.g > 0.5f && corner.r < 0.3f) << "the corner is rounded off: " << text(corner);
    EXPECT_TRUE(middle.g > 0.5f && middle.g > 2 * middle.r && middle.g > 2 * middle.b) << "green across the middle: " << text(middle);
    const Color below = up.at(int(btn.center().x), int(btn.max().y + 3));
    const Color away = up.at(int(btn.center().x), int(btn.max().y + 30));
    EXPECT_LT(luminance(below), luminance(away)) << "a shadow under the button: " << text(below) << " vs " << text(away);

    // The label's lowest glyph row moves down while the button is held.
    auto lowestWhite = [&](const Pixels& p) {
        int lowest = -1;
        for (int y = int(btn.min.y); y < int(btn.max().y) + 4; ++y)
            for (int x = int(btn.min.x) + 20; x < int(btn.max().x) - 20; ++x)
                if (luminance(p.at(x, y)) > 0.9f) lowest = y;
        return lowest;
    };
    pointer(*gw, btn.center(), true);
    ASSERT_TRUE(frameUntil(*gw, [&] { return s.button->held(); }));
    Pixels held = shot(*gw, "styled_held.png");
    EXPECT_GE(lowestWhite(held), lowestWhite(up) + 2) << "the label sinks with the key";
    pointer(*gw, btn.center(), false);
}

// A dense phone screen on a GPU: the 3D fills a quarter of the window's pixels and is scaled up,
// the interface draws at the window's own size. Both with and without multisampling, since WebGL 2
// needs the multisampled frame resolved before it is scaled.
TEST_F(RenderWindow, UnderAPixelBudgetThe3DIsDrawnSmallerAndTheInterfaceStaysSharp) {
    struct Frame {
        Pixels pixels;
        Vec2 scene{0};
        Rect button;
        Vec2 boxAt{0};
    };
    auto frameWith = [&](int samples, double budget, const std::string& name) {
        Stage s;
        WindowOptions o;
        o.forceGles = true;
        RendererOptions r;
        r.msaaSamples = samples;
        r.scenePixelBudget = budget;
        Frame f;
        auto gw = open(s, o, r);
        if (!gw) return f;
        for (int i = 0; i < 2; ++i) gw->frame(1.f / 60);
        f.scene = gw->renderer().stats().scenePixels;
        f.button = *s.buttonRect->screenRect();
        f.boxAt = s.screenOf({0, 1, 1});
        f.pixels = shot(*gw, name);
        return f;
    };
    for (int samples : {0, 4}) {
        SCOPED_TRACE(fmt::format("{} samples", samples));
        const Frame full = frameWith(samples, 0, fmt::format("full{}.png", samples));
        if (full.pixels.width == 0) GTEST_SKIP() << "no window could be opened: " << noWindow_;
        const Frame small = frameWith(samples, 1280 * 720 / 4.0, fmt::format("budget{}.png", samples));
        ASSERT_EQ(small.pixels.width, 1280);
        EXPECT_EQ(full.scene, Vec2(1280, 720));
        EXPECT_EQ(small.scene, Vec2(640, 360));

        // The 3D still fills the window: sky at the top, the red box where it was, ground below.
        const Pixels& p = small.pixels;
        const Color sky = p.at(640, 5), box = p.at(int(small.boxAt.x), int(small.boxAt.y)), ground = p.at(40, 700);
        EXPECT_TRUE(sky.b > sky.r && sky.b > 0.6f) << text(sky);
        EXPECT_TRUE(box.r > 0.3f && box.r > 3 * box.g) << text(box);
        EXPECT_NEAR(luminance(ground), luminance(full.pixels.at(40, 700)), 0.05f) << text(ground);
        EXPECT_NEAR(p.at(1270, 10).b, full.pixels.at(1270, 10).b, 0.05f) << "the far corner is scaled up too";

        // The button and its label are the same pixels as at full size.
        const Rect& btn = full.button;
        double diff = 0;
        int n = 0;
        for (int y = int(btn.min.y); y < int(btn.max().y); ++y)
            for (int x = int(btn.min.x); x < int(btn.max().x); ++x, ++n) {
                const Color a = full.pixels.at(x, y), b = p.at(x, y);
                diff += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
        EXPECT_LT(diff / n, 0.01) << "mean difference on the button (of 3)";
        EXPECT_EQ(small.button.min, btn.min);
    }
}
