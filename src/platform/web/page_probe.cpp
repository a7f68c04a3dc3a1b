// What a browser test of the page may ask the running game, to find where to touch and to see
// what happened: the scene and its clock, an object's place on screen or in the world and whether
// it shows, a saved key. It reads only; every input still goes through the browser's real touch and
// key events. The page offers it when opened with ?probe=1 (pre.js); the web build alone has it.
#include "platform/web/page_probe.hpp"

namespace ds::browser {
namespace {
// The slot shared by the setter below and the "card" question. As a static inside a function it is
// built on first use, whatever order other files' statics start in.
std::function<std::optional<Rect>()>& closeLocator() {
    static std::function<std::optional<Rect>()> f;
    return f;
}
}  // namespace
// Replaces the locator held before; an empty function clears it. GameWindow's destructor does so
// because its locator holds a bare Renderer pointer, which would dangle afterwards.
void setAdvertCloseLocator(std::function<std::optional<Rect>()> locator) { closeLocator() = std::move(locator); }
}  // namespace ds::browser

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "platform/automation/object_ref.hpp"
#include "platform/core/object.hpp"
#include "platform/core/world.hpp"
#include "platform/render/camera.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/prefs.hpp"
#include "platform/ui/canvas.hpp"

namespace ds {
namespace {

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string failure(std::string_view why) { return "{\"ok\":false,\"error\":" + jsonString(why) + "}"; }

// Splits the query at its first space, so "rect A B" asks rect about "A B"; with no space the
// argument is empty. Each reply is a JSON object whose ok field tells an answer from a failure.
std::string answer(std::string_view query) {
    World* w = World::current();
    if (!w) return failure("no world is running");
    const auto space = query.find(' ');
    const std::string_view verb = query.substr(0, space);
    const std::string_view arg = space == std::string_view::npos ? std::string_view() : query.substr(space + 1);
    if (verb == "scene")
        return fmt::format("{{\"ok\":true,\"scene\":{},\"timeScale\":{},\"time\":{},\"frames\":{}}}",
                           jsonString(w->activeScene().name()), w->timeScale(), w->time().unscaledTime,
                           w->time().frameCount);
    if (verb == "store") return fmt::format("{{\"ok\":true,\"value\":{}}}", Prefs::getInt(arg, 0));
    if (verb == "rect") {
        std::string err;
        Object* o = resolveObjectRef(*w, arg, &err);
        if (!o) return failure(err);
        const bool active = o->activeInScene();
        if (auto* rt = o->getComponent<RectTransform>()) {
            auto r = rt->screenRect();
            if (!r) return failure(std::string(arg) + " has no canvas above it");
            return fmt::format("{{\"ok\":true,\"active\":{},\"x\":{},\"y\":{},\"w\":{},\"h\":{}}}", active, r->min.x,
                               r->min.y, r->size.x, r->size.y);
        }
        // Without a RectTransform the object is a point of no size, seen through the main camera;
        // behind is true at a depth of zero or less.
        Camera* cam = Camera::main();
        if (!cam) return failure("no main camera");
        const Vec3 p = cam->worldToScreenPoint(o->transform().position());
        return fmt::format("{{\"ok\":true,\"active\":{},\"x\":{},\"y\":{},\"w\":0,\"h\":0,\"behind\":{}}}", active, p.x,
                           p.y, p.z <= 0);
    }
    if (verb == "card") {
        auto* ads = w->system<AdServices>();
        const bool up = ads && ads->card().has_value();
        // The locator is asked only while a card is up and a locator is set, so "up" with a null
        // close is a possible answer.
        std::optional<Rect> r = up && browser::closeLocator() ? browser::closeLocator()() : std::nullopt;
        if (!r) return fmt::format("{{\"ok\":true,\"up\":{},\"close\":null}}", up);
        return fmt::format("{{\"ok\":true,\"up\":true,\"close\":{{\"x\":{},\"y\":{},\"w\":{},\"h\":{}}}}}", r->min.x,
                           r->min.y, r->size.x, r->size.y);
    }
    if (verb == "pose") {
        std::string err;
        Object* o = resolveObjectRef(*w, arg, &err);
        if (!o) return failure(err);
        const Vec3 p = o->transform().position(), f = o->transform().forward();
        return fmt::format("{{\"ok\":true,\"active\":{},\"x\":{},\"y\":{},\"z\":{},\"fx\":{},\"fy\":{},\"fz\":{}}}",
                           o->activeInScene(), p.x, p.y, p.z, f.x, f.y, f.z);
    }
    return failure(fmt::format("unknown question \"{}\" (scene, store KEY, rect REF, pose REF, card)", verb));
}

}  // namespace
}  // namespace ds

// The static string keeps the returned text alive after the call, but the next call overwrites it,
// so the caller must copy it first. A std::exception becomes a failure reply instead of crossing
// the C boundary.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ds_probe(const char* query) {
    static std::string last;
    try {
        last = ds::answer(query ? query : "");
    } catch (const std::exception& e) {
        last = ds::failure(e.what());
    }
    return last.c_str();
}
#endif
