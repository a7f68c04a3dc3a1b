/*
 * Runs a checked script against a world and its host, one command at a time, and turns the outcome
 * into an exit code. ScriptDriver::run checks the commands, then looks each verb up in the
 * handlers() map and calls its handler with an Exec, which carries the world, the host and the
 * frame counter. A handler answers with a message when it fails, and the first message ends the
 * script. Only the load, wait and frames handlers call Exec::frame; the others add nothing to the
 * frame count.
 */
#include "platform/automation/script_driver.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/automation/object_ref.hpp"
#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds {

namespace {

// Holds references, so it must not outlive the driver and the host it was built from; run makes
// one per call. Counting through frames writes straight to the driver's own counter, which
// therefore adds up over several runs.
struct Exec {
    World& world;
    AutomationHost& host;
    std::uint64_t& frames;

    void frame() {
        host.runFrame(world);
        ++frames;
    }
    void runFrames(long long n) {
        for (long long i = 0; i < n; ++i) frame();
    }
    Object* resolve(const std::string& ref, std::string& error) const {
        return resolveObjectRef(world, ref, &error);
    }
};

// Returns what went wrong; empty when the command did its work or its expectation held.
using Handler = std::string (*)(Exec&, const ScriptCommand&);

// Defaults for when the script gives no ~TOL: this one for floats, the next for the distance in
// expect at. Ints get 0 instead, so they must match exactly.
constexpr double kFloatTolerance = 1e-4;
constexpr double kPositionTolerance = 0.01;
constexpr const char* kNoStore = "no settings store in this build";

std::string showVec(Vec3 v) {
    return fmt::format("({}, {}, {})", v.x, v.y, v.z);
}

std::string quotedList(const std::vector<std::string>& items) {
    if (items.empty()) return "none";
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "\"" : ", \"") + s + "\"";
    return out;
}

// A number read back from the game: ints exactly, floats to their own precision.
struct Found {
    double value = 0;
    bool isFloat = false;
    std::string shown() const {
        // Narrowing to float first prints the shortest text that identifies the float: 0.1 instead
        // of 0.10000000149011612.
        return isFloat ? fmt::format("{}", static_cast<float>(value))
                       : fmt::format("{}", static_cast<long long>(value));
    }
};

std::string compareNumber(const NumberCheck& want, const Found& found, double defaultTolerance) {
    // A float read back differs from the decimal the script wrote by its rounding.
    const double slack =
        found.isFloat ? 1e-6 * std::max(1.0, std::fabs(want.isRange ? want.high : want.value)) : 0.0;
    // For 1000.1 the nearest float is about 1000.09998, some 0.000024 off, and the slack is about
    // 0.001. For values up to 1 the slack stays at 0.000001, so even an explicit ~0 lets a float
    // match its own decimal.
    bool ok = false;
    if (want.isRange) {
        ok = found.value >= want.low - slack && found.value <= want.high + slack;
    } else {
        // hasTolerance decides, not a non-zero tolerance, so ~0 replaces the default instead of
        // falling back to it. With 10 ~2, a found 12 passes and an int 13 does not.
        const double tol = want.hasTolerance ? want.tolerance : defaultTolerance;
        ok = std::fabs(found.value - want.value) <= tol + slack;
    }
    if (ok) return "";
    return fmt::format("expected {}, found {}", want.text, found.shown());
}

std::optional<Found> readStore(const AutomationHost& h, std::string_view key) {
    if (!h.hasKey(key)) return std::nullopt;
    // A key holds an int or a float; asking for the other kind gives the default back.
    const int a = h.getInt(key, 0), b = h.getInt(key, 1);
    // Two different defaults tell the kinds apart: an int 7 comes back as 7 both times, while a
    // float key gives 0 and then 1. One call would not do, since a stored int 0 looks the same as
    // the default 0.
    if (a == b) return Found{static_cast<double>(a), false};
    return Found{static_cast<double>(h.getFloat(key, 0.f)), true};
}

std::optional<Found> numberOf(const Value& v) {
    if (auto i = v.as<int>()) return Found{static_cast<double>(*i), false};
    if (auto f = v.as<float>()) return Found{static_cast<double>(*f), true};
    return std::nullopt;
}

// "Class.member" or "member".
std::pair<std::string, std::string> splitMember(const std::string& m) {
    // Player.speed gives Player and speed; without a dot the class comes back empty, which callers
    // read as any class.
    auto dot = m.find('.');
    if (dot == std::string::npos) return {"", m};
    return {m.substr(0, dot), m.substr(dot + 1)};
}

struct FieldHit {
    Component* component = nullptr;
    const FieldInfo* field = nullptr;
};

// Without a class, the first component in component order that has the field wins. With a class,
// the first component of that class decides and the search ends there, since another of the same
// class shares the same registered description. A null field in the result means failure, with the
// reason in error.
FieldHit findField(Object& o, const std::string& member, std::string& error) {
    auto [cls, name] = splitMember(member);
    bool classSeen = false;
    for (auto& c : o.components()) {
        if (!cls.empty() && cls != c->className()) continue;
        classSeen = true;
        const ClassDesc* d = Registry::get().find(c->className());
        if (const FieldInfo* f = d ? d->findField(name) : nullptr) return {c.get(), f};
        if (!cls.empty()) {
            error = fmt::format("class {} has no field {}", cls, name);
            return {};
        }
    }
    if (!cls.empty() && !classSeen)
        error = fmt::format("{} has no {} component", o.path(), cls);
    else
        error = fmt::format("no component of {} has a field {}", o.path(), name);
    return {};
}

const char* fieldKindName(ValueKind k) {
    switch (k) {
        case ValueKind::Int:
            return "an int";
        case ValueKind::Float:
            return "a float";
        case ValueKind::Bool:
            return "a bool";
        case ValueKind::String:
            return "a string";
        default:
            return kindName(k);
    }
}

// Only the two lowercase words count; 1, 0 and True give nullopt, which callers turn into a
// message.
std::optional<bool> parseBool(const std::string& s) {
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
}

// --- frames and scenes -----------------------------------------------------------------------------

std::string doLoad(Exec& x, const ScriptCommand& c) {
    const std::string& name = c.args[0];
    if (!x.world.hasScene(name)) return fmt::format("scene \"{}\" is not in the build list", name);
    // Counting loads catches a reload of the scene that is already active.
    const std::uint64_t before = x.world.scenesLoaded();
    x.world.loadScene(name);
    // Each pass runs a frame before looking, so even a scene that is ready at once costs one
    // frame. Both conditions are needed: on a reload the name matches from the start, and the
    // count alone does not say which scene was loaded.
    for (int i = 1; i <= ScriptDriver::kLoadFrameLimit; ++i) {
        x.frame();
        if (x.world.scenesLoaded() > before && x.world.activeScene().name() == name) {
            log::info("scene {} active after {} frame{}", name, i, i == 1 ? "" : "s");
            return "";
        }
    }
    // If the name matches here, the scene was active but no new load was counted, which gets its
    // own message.
    const std::string& active = x.world.activeScene().name();
    if (active == name)
        return fmt::format("scene \"{}\" not loaded again after {} frames", name,
                           ScriptDriver::kLoadFrameLimit);
    return fmt::format("scene \"{}\" not active after {} frames (active: \"{}\")", name,
                       ScriptDriver::kLoadFrameLimit, active);
}

std::string doWait(Exec& x, const ScriptCommand& c) {
    double s = 0;
    // The result is not tested, here and in most handlers below, because run has put each command
    // through checkScriptCommand, which parsed the same token with the same function.
    parseScriptFloat(c.args[0], s);
    // llround goes to the nearest whole frame, with halves away from zero, so a wait shorter than
    // half a frame runs none.
    x.runFrames(std::llround(s * ScriptDriver::kFramesPerSecond));
    return "";
}

std::string doFrames(Exec& x, const ScriptCommand& c) {
    int n = 0;
    parseScriptInt(c.args[0], n);
    x.runFrames(n);
    return "";
}

std::string doMark(Exec& x, const ScriptCommand&) {
    // Two marks are set because the expectations draw on two sources: expect log and expect nolog
    // read the log's lines since its mark, while views, advert calls and opened addresses come
    // from the host.
    log::mark();
    x.host.mark();
    return "";
}

std::string doEcho(Exec&, const ScriptCommand& c) {
    std::string text;
    // Joins the tokens again with single spaces, so echo a   b logs a b; inside quotes the spacing
    // is kept.
    for (const auto& a : c.args) text += (text.empty() ? "" : " ") + a;
    log::info("echo: {}", text);
    return "";
}

// --- input -----------------------------------------------------------------------------------------

std::string doPress(Exec& x, const ScriptCommand& c) {
    std::string err;
    Object* o = x.resolve(c.args[0], err);
    // Two sources of failure share one return: the resolver's message when there is no object,
    // otherwise whatever the host reports for the press.
    return o ? x.host.press(*o) : err;
}

std::string doTap(Exec& x, const ScriptCommand& c) {
    std::string err;
    Object* o = x.resolve(c.args[0], err);
    return o ? x.host.tap(*o) : err;
}

std::string doTouch(Exec& x, const ScriptCommand& c) {
    int id = 0;
    double px = 0, py = 0;
    parseScriptInt(c.args[0], id);
    parseScriptFloat(c.args[2], px);
    parseScriptFloat(c.args[3], py);
    // The last branch can only be up, since the Phase shape lets through just three words.
    const TouchPhase phase = c.args[1] == "down"   ? TouchPhase::Began
                             : c.args[1] == "move" ? TouchPhase::Moved
                                                   : TouchPhase::Ended;
    return x.host.touch(id, phase, static_cast<float>(px), static_cast<float>(py));
}

std::string doKey(Exec& x, const ScriptCommand& c) {
    return x.host.key(c.args[0], c.args[1] == "down");
}

std::string doNet(Exec& x, const ScriptCommand& c) {
    // One handler serves both verbs, and the verb text itself carries the state; doFocus works the
    // same way.
    return x.host.setOnline(c.verb == "net online");
}

std::string doFocus(Exec& x, const ScriptCommand& c) {
    return x.host.setFocus(c.verb == "focus gained");
}

std::string doAds(Exec& x, const ScriptCommand& c) {
    return x.host.setAdFill(c.args[0], c.args[1] == "ready");
}

std::string doAdClose(Exec& x, const ScriptCommand&) { return x.host.closeAdCard(); }

// --- game objects ----------------------------------------------------------------------------------

std::string doCall(Exec& x, const ScriptCommand& c) {
    std::string err;
    Object* o = x.resolve(c.args[0], err);
    if (!o) return err;
    auto [cls, name] = splitMember(c.args[1]);
    Component* target = nullptr;
    const MethodInfo* m = nullptr;
    bool classSeen = false;
    // m is set anew for each candidate, so it is null after the loop unless the loop broke off at
    // a hit. Unlike in findField, a named class that lacks the method does not end the search
    // early; classSeen then picks the message.
    for (auto& comp : o->components()) {
        if (!cls.empty() && cls != comp->className()) continue;
        classSeen = true;
        const ClassDesc* d = Registry::get().find(comp->className());
        if ((m = d ? d->findMethod(name) : nullptr)) {
            target = comp.get();
            break;
        }
    }
    if (!m) {
        if (!cls.empty() && !classSeen) return fmt::format("{} has no {} component", o->path(), cls);
        if (!cls.empty()) return fmt::format("class {} has no method {}", cls, name);
        return fmt::format("no component of {} has a method {}", o->path(), name);
    }
    const std::string label = fmt::format("{}.{}", target->className(), name);
    const bool hasArg = c.args.size() > 2;
    // The script must give an argument exactly when the method takes one. This waits until now
    // because the check before the run knows neither the object nor its methods.
    if (m->arg == ArgKind::None && hasArg)
        return fmt::format("{} takes no argument, got \"{}\"", label, c.args[2]);
    if (m->arg != ArgKind::None && !hasArg)
        return fmt::format("{} takes {}; none given", label, argKindName(m->arg));
    Value arg;
    if (hasArg) {
        const std::string& a = c.args[2];
        const auto mismatch = [&] {
            return fmt::format("{} takes {}, got \"{}\"", label, argKindName(m->arg), a);
        };
        switch (m->arg) {
            case ArgKind::None:
                break;
            case ArgKind::Int: {
                int i = 0;
                if (!parseScriptInt(a, i)) return mismatch();
                arg = i;
                break;
            }
            case ArgKind::Float: {
                double f = 0;
                if (!parseScriptFloat(a, f)) return mismatch();
                arg = static_cast<float>(f);
                break;
            }
            case ArgKind::Bool: {
                auto b = parseBool(a);
                if (!b) return mismatch();
                arg = *b;
                break;
            }
            case ArgKind::String:
                arg = a;
                break;
            case ArgKind::Object: {
                // Resolved at the time of the call, so the reference sees the scene as earlier
                // commands left it. The method gets the object's instance id, not a pointer.
                Object* ref = x.resolve(a, err);
                if (!ref) return fmt::format("{} argument: {}", label, err);
                arg = RefValue{ref->instanceId()};
                break;
            }
        }
    }
    // An exception from the method becomes an ordinary failure with the method's name in it; run
    // would catch it too, but could report only its text.
    try {
        m->call(*target, arg);
    } catch (const std::exception& e) {
        return fmt::format("{} threw: {}", label, e.what());
    }
    return "";
}

std::string doSet(Exec& x, const ScriptCommand& c) {
    std::string err;
    Object* o = x.resolve(c.args[0], err);
    if (!o) return err;
    FieldHit hit = findField(*o, c.args[1], err);
    if (!hit.field) return err;
    const FieldInfo& f = *hit.field;
    const std::string& a = c.args[2];
    const std::string label = fmt::format("{}.{}", hit.component->className(), f.name);
    const auto mismatch = [&] {
        return fmt::format("{} is {}; \"{}\" does not fit", label, fieldKindName(f.type.kind), a);
    };
    Value v;
    // The field's declared kind, not the look of the token, picks the conversion: 1 fits an int, a
    // float or a string field, but not a bool.
    switch (f.type.kind) {
        case ValueKind::Int: {
            int i = 0;
            if (!parseScriptInt(a, i)) return mismatch();
            v = i;
            break;
        }
        case ValueKind::Float: {
            double d = 0;
            if (!parseScriptFloat(a, d)) return mismatch();
            v = static_cast<float>(d);
            break;
        }
        case ValueKind::Bool: {
            auto b = parseBool(a);
            if (!b) return mismatch();
            v = *b;
            break;
        }
        case ValueKind::String:
            v = a;
            break;
        default:
            return fmt::format("{} is a {}; set takes int, float, bool and string fields", label,
                               f.type.text());
    }
    try {
        // The setter can refuse in two ways, by returning a message or by throwing; both end as a
        // failure that names the field.
        if (std::string refused = f.set(*hit.component, v); !refused.empty()) return label + ": " + refused;
    } catch (const std::exception& e) {
        return fmt::format("{} threw: {}", label, e.what());
    }
    return "";
}

std::string doTeleport(Exec& x, const ScriptCommand& c) {
    std::string err;
    Object* o = x.resolve(c.args[0], err);
    if (!o) return err;
    // Both references are resolved before anything moves, so a bad target leaves the object where
    // it was.
    Object* target = x.resolve(c.args[1], err);
    if (!target) return err;
    o->transform().setPositionAndRotation(target->transform().position(), target->transform().rotation());
    // Comes after the transform has changed, so the host is told when the new position and
    // rotation are already in place.
    x.host.teleported(*o);
    return "";
}

// --- the settings store ----------------------------------------------------------------------------

std::string doStoreSet(Exec& x, const ScriptCommand& c) {
    // Each store command tests this first, so a build without a store fails the command before any
    // key is touched.
    if (!x.host.hasStore()) return kNoStore;
    int v = 0;
    parseScriptInt(c.args[1], v);
    x.host.setInt(c.args[0], v);
    return "";
}

std::string doStoreSetFloat(Exec& x, const ScriptCommand& c) {
    if (!x.host.hasStore()) return kNoStore;
    double v = 0;
    parseScriptFloat(c.args[1], v);
    // The store takes a float, so 0.1 is kept rounded; compareNumber allows for that when the
    // value is read back.
    x.host.setFloat(c.args[0], static_cast<float>(v));
    return "";
}

std::string doStoreDelete(Exec& x, const ScriptCommand& c) {
    if (!x.host.hasStore()) return kNoStore;
    x.host.deleteKey(c.args[0]);
    return "";
}

// --- expectations ----------------------------------------------------------------------------------

std::string expectActive(Exec& x, const ScriptCommand& c) {
    std::string err;
    Object* o = x.resolve(c.args[0], err);
    if (!o) return err;
    const bool want = c.verb == "expect active";
    if (o->activeInScene() == want) return "";
    return fmt::format("expected {}, found {} ({})", want ? "active" : "inactive",
                       want ? "inactive" : "active", o->path());
}

std::string expectText(Exec& x, const ScriptCommand& c) {
    std::string err;
    Object* o = x.resolve(c.args[0], err);
    if (!o) return err;
    for (auto& comp : o->components()) {
        const ClassDesc* d = Registry::get().find(comp->className());
        const FieldInfo* f = d ? d->findField("text") : nullptr;
        // Only a string field named text counts; components without one are passed over. The first
        // that has one decides the result, even if a later component would match.
        if (!f || f->type.kind != ValueKind::String) continue;
        // Copies the string, because the Value that get returns is a temporary and is gone after
        // this statement.
        const std::string found = *f->get(*comp).as<std::string>();
        if (found == c.args[1]) return "";
        return fmt::format("expected \"{}\", found \"{}\"", c.args[1], found);
    }
    return fmt::format("no component of {} has a text field", o->path());
}

std::string expectStore(Exec& x, const ScriptCommand& c) {
    if (!x.host.hasStore()) return kNoStore;
    NumberCheck want;
    parseNumberCheck(c, 1, want);
    auto found = readStore(x.host, c.args[0]);
    // A missing key fails even when the script expects 0; no default stands in for it.
    if (!found) return "key missing";
    return compareNumber(want, *found, found->isFloat ? kFloatTolerance : 0.0);
}

std::string expectNoStore(Exec& x, const ScriptCommand& c) {
    if (!x.host.hasStore()) return kNoStore;
    auto found = readStore(x.host, c.args[0]);
    if (!found) return "";
    return fmt::format("expected no key, found {}", found->shown());
}

std::string expectField(Exec& x, const ScriptCommand& c) {
    std::string err;
    Object* o = x.resolve(c.args[0], err);
    if (!o) return err;
    FieldHit hit = findField(*o, c.args[1], err);
    if (!hit.field) return err;
    const std::string label = fmt::format("{}.{}", hit.component->className(), hit.field->name);
    const Value v = hit.field->get(*hit.component);
    const std::string& want = c.args[2];
    // A fourth argument can only be a tolerance, as the Value shape takes nothing else. Either
    // sign means that the script wants a number.
    const bool numeric = c.args.size() > 3 || (!c.quoted[2] && isRangeToken(want));
    if (auto n = numberOf(v)) {
        NumberCheck check;
        // The check before the run lets any single word through for this value, so here the result
        // does matter: abc against a number field fails only now.
        if (std::string bad = parseNumberCheck(c, 2, check); !bad.empty())
            return fmt::format("{} is a number; {}", label, bad);
        return compareNumber(check, *n, n->isFloat ? kFloatTolerance : 0.0);
    }
    // Quotes turn the range reading off: "1..3" is compared as text with a string field, while a
    // bare 1..3 is refused here.
    if (numeric)
        return fmt::format("{} is {}; a tolerance or range compares numbers", label, fieldKindName(v.kind()));
    if (auto b = v.as<bool>()) {
        auto w = parseBool(want);
        if (!w) return fmt::format("{} is a bool; expected true or false, got \"{}\"", label, want);
        if (*w == *b) return "";
        return fmt::format("expected {}, found {}", want, *b ? "true" : "false");
    }
    if (auto s = v.as<std::string>()) {
        if (*s == want) return "";
        return fmt::format("expected \"{}\", found \"{}\"", want, *s);
    }
    return fmt::format("{} is a {}; expect field compares numbers, bools and strings", label,
                       hit.field->type.text());
}

std::string expectAt(Exec& x, const ScriptCommand& c) {
    std::string err;
    Object* o = x.resolve(c.args[0], err);
    if (!o) return err;
    Object* target = x.resolve(c.args[1], err);
    if (!target) return err;
    double tol = kPositionTolerance;
    // substr(1) drops the ~ that the Tol shape guarantees. With the objects at (0, 0, 0) and (3,
    // 4, 0) the distance is 5, so ~5 passes and the default fails.
    if (c.args.size() > 2) parseScriptFloat(std::string_view(c.args[2]).substr(1), tol);
    const Vec3 a = o->transform().position(), b = target->transform().position();
    const float d = glm::distance(a, b);
    if (d <= tol) return "";
    return fmt::format("expected within {} of {} {}, found {}, {} away", tol, target->path(), showVec(b),
                       showVec(a), d);
}

std::string expectScene(Exec& x, const ScriptCommand& c) {
    const std::string& found = x.world.activeScene().name();
    if (found == c.args[0]) return "";
    return fmt::format("expected scene \"{}\", found \"{}\"", c.args[0], found);
}

std::string expectTimeScale(Exec& x, const ScriptCommand& c) {
    NumberCheck want;
    parseNumberCheck(c, 0, want);
    return compareNumber(want, Found{x.world.timeScale(), true}, kFloatTolerance);
}

std::string expectVolume(Exec& x, const ScriptCommand& c) {
    auto v = x.host.listenerVolume();
    // No value means no audio, which is a failure and not a volume of 0.
    if (!v) return "no audio in this build";
    NumberCheck want;
    parseNumberCheck(c, 0, want);
    return compareNumber(want, Found{*v, true}, kFloatTolerance);
}

std::string expectLog(Exec&, const ScriptCommand& c) {
    const auto& lines = log::linesSinceMark();
    // Compares whole lines: a line that only contains the text neither satisfies expect log nor
    // trips expect nolog.
    const bool seen = std::find(lines.begin(), lines.end(), c.args[0]) != lines.end();
    const bool want = c.verb == "expect log";
    if (seen == want) return "";
    if (want) return fmt::format("no log line \"{}\" since the mark ({} lines)", c.args[0], lines.size());
    return fmt::format("log line \"{}\" was written since the mark", c.args[0]);
}

std::string expectView(Exec& x, const ScriptCommand& c) {
    const auto views = x.host.screenViews();
    const bool seen = std::find(views.begin(), views.end(), c.args[0]) != views.end();
    const bool want = c.verb == "expect view";
    if (seen == want) return "";
    if (want)
        return fmt::format("no screen view \"{}\" since the mark (seen: {})", c.args[0], quotedList(views));
    return fmt::format("screen view \"{}\" was shown since the mark", c.args[0]);
}

std::string expectAdCall(Exec& x, const ScriptCommand& c) {
    const auto calls = x.host.adCalls();
    auto it = calls.find(c.args[0]);
    const int count = it == calls.end() ? 0 : it->second;
    // -1 stands for no count given and cannot clash with a real one, since OptCount refuses
    // negatives. A count of 0 is a real demand: the call must not have happened.
    int want = -1;
    if (c.args.size() > 1) parseScriptInt(c.args[1], want);
    if (want < 0 ? count > 0 : count == want) return "";
    std::string seen;
    for (const auto& [name, n] : calls) seen += fmt::format("{}{} {}", seen.empty() ? "" : ", ", name, n);
    const std::string times =
        want < 0 ? "at least once" : fmt::format("{} time{}", want, want == 1 ? "" : "s");
    return fmt::format("expected {} called {} since the mark, found {} (seen: {})", c.args[0], times, count,
                       seen.empty() ? "none" : seen);
}

std::string expectAdShown(Exec& x, const ScriptCommand& c) {
    const auto shown = x.host.adShows();
    // Each entry equal to the argument counts as one showing, whereas adCalls hands over a total
    // per name. The count rules are those of expectAdCall.
    const int count = static_cast<int>(std::count(shown.begin(), shown.end(), c.args[0]));
    int want = -1;
    if (c.args.size() > 1) parseScriptInt(c.args[1], want);
    if (want < 0 ? count > 0 : count == want) return "";
    const std::string times =
        want < 0 ? "at least once" : fmt::format("{} time{}", want, want == 1 ? "" : "s");
    return fmt::format("expected advert \"{}\" shown {} since the mark, found {} (shown: {})", c.args[0], times, count,
                       quotedList(shown));
}

std::string expectCard(Exec& x, const ScriptCommand& c) {
    const std::string found = x.host.adCard();
    // The word none is compared as an empty string, the form in which the host's answer is also
    // printed as none.
    const std::string want = c.args[0] == "none" ? "" : c.args[0];
    if (found == want) return "";
    return fmt::format("expected advert card {}, found {}", want.empty() ? "none" : "\"" + want + "\"",
                       found.empty() ? "none" : "\"" + found + "\"");
}

std::string expectUrl(Exec& x, const ScriptCommand& c) {
    const auto opened = x.host.openedAddresses();
    if (std::find(opened.begin(), opened.end(), c.args[0]) != opened.end()) return "";
    return fmt::format("address \"{}\" not opened since the mark (opened: {})", c.args[0],
                       quotedList(opened));
}

std::string doScreenshot(Exec& x, const ScriptCommand& c) {
    return x.host.screenshot(c.args[0]);
}

const std::map<std::string, Handler, std::less<>>& handlers() {
    // Keys are the full verbs as parseScript builds them, both words for a group. Some opposite
    // pairs, such as expect view and expect noview, share a handler that reads c.verb to tell them
    // apart.
    static const std::map<std::string, Handler, std::less<>> h = {
        {"load", doLoad},
        {"wait", doWait},
        {"frames", doFrames},
        {"mark", doMark},
        {"echo", doEcho},
        {"press", doPress},
        {"tap", doTap},
        {"touch", doTouch},
        {"key", doKey},
        {"call", doCall},
        {"set", doSet},
        {"teleport", doTeleport},
        {"store set", doStoreSet},
        {"store setf", doStoreSetFloat},
        {"store del", doStoreDelete},
        {"net online", doNet},
        {"net offline", doNet},
        {"focus lost", doFocus},
        {"focus gained", doFocus},
        {"ads", doAds},
        {"adclose", doAdClose},
        {"expect active", expectActive},
        {"expect inactive", expectActive},
        {"expect text", expectText},
        {"expect store", expectStore},
        {"expect nostore", expectNoStore},
        {"expect field", expectField},
        {"expect at", expectAt},
        {"expect scene", expectScene},
        {"expect timescale", expectTimeScale},
        {"expect volume", expectVolume},
        {"expect log", expectLog},
        {"expect nolog", expectLog},
        {"expect view", expectView},
        {"expect noview", expectView},
        {"expect adcall", expectAdCall},
        {"expect adshown", expectAdShown},
        {"expect card", expectCard},
        {"expect url", expectUrl},
        {"screenshot", doScreenshot},
    };
    return h;
}

}  // namespace

// Returns 0 when every command succeeded, 1 when one failed while running, and 2 when the script
// is malformed, in which case nothing ran.
int ScriptDriver::run(const Script& script) {
    bool malformed = false;
    // Repeats the parser's check because a Script can be built without parseScript, and the
    // handlers index c.args without testing its size. All malformed commands are logged before
    // giving up.
    for (const ScriptCommand& c : script.commands) {
        if (std::string err = checkScriptCommand(c); !err.empty()) {
            log::error("{}", formatScriptError(script.fileName, {c.line, c.text, err}));
            malformed = true;
        }
    }
    if (malformed) return 2;

    Exec x{world_, host_, frames_};
    for (const ScriptCommand& c : script.commands) {
        // echo writes its own line to the log, so tracing it too would show the text twice.
        if (c.verb != "echo") log::debug("{}:{}: {}", script.fileName, c.line, c.text);
        std::string failure;
        auto it = handlers().find(c.verb);
        if (it == handlers().end()) {
            failure = "this driver cannot run it";
        } else {
            try {
                failure = it->second(x, c);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        if (!failure.empty()) {
            log::error("{}", formatScriptError(script.fileName, {c.line, c.text, failure}));
            // Later commands do not run, and the effects of the earlier ones stay in the world and
            // the host.
            return 1;
        }
    }
    log::info("script {}: all {} commands ran", script.fileName, script.commands.size());
    return 0;
}

int runScript(World& world, AutomationHost& host, std::string_view text, std::string fileName) {
    ScriptParseResult parsed = parseScript(text, std::move(fileName));
    // A script with any malformed line is not run at all; its errors are logged together, and the
    // code is the same 2 that run gives.
    if (!parsed.ok()) {
        for (const ScriptError& e : parsed.errors)
            log::error("{}", formatScriptError(parsed.script.fileName, e));
        return 2;
    }
    return ScriptDriver(world, host).run(parsed.script);
}

int runScriptFile(World& world, AutomationHost& host, const std::filesystem::path& file) {
    // Binary mode hands the bytes over unchanged; the tokenizer treats the \r of CRLF line ends as
    // space.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // The test looks at in, not at text: for an empty file the insertion sets failbit on text
    // only, so the file runs as a script of 0 commands and gives 0.
    if (!in || in.bad()) {
        log::error("script {}: cannot read the file", file.string());
        return 2;
    }
    return runScript(world, host, text.str(), file.string());
}

}  // namespace ds
