/*
 * Turns cutscene JSON into a checked CutsceneAsset and samples its tracks by time. parseCutscene
 * reads the length first, because the track readers check or clip their times against it, then
 * hands each track to the reader for its type, which appends to the asset. A reader reports a
 * fault by throwing Bad with a JSON path, and parseCutscene turns that into an error string, so a
 * caller gets a whole asset or a message, not a half-read asset. loadCutscene adds the file access
 * and the shared root folder, and the CutsceneRef conversion goes through it.
 */
#include "platform/anim/cutscene.hpp"

#include "platform/core/detail/bounded_json.hpp"

#include "platform/core/text_position.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace ds {

using json = nlohmann::json;

namespace {

// One folder is shared by the whole process. The static is built on first use, so it exists even
// if the root is set during static initialisation, and it stays empty until then.
std::filesystem::path& rootDir() {
    static std::filesystem::path dir;
    return dir;
}

// Thrown while reading a parsed document: where (a JSON path) and what.
struct Bad {
    std::string where, what;
};

const char* typeOf(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "true/false";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        case json::value_t::discarded: return "nothing";
        // The library keeps signed, unsigned and floating numbers apart; all three land here.
        default: return "a number";
    }
}

// The result refers into obj, so it is valid only while the parsed document lives. A key that is
// present but null passes here and is left to the typed reader that follows.
const json& need(const json& obj, const char* key, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) throw Bad{where, std::string("missing \"") + key + "\""};
    return *it;
}

float number(const json& j, const std::string& where) {
    if (!j.is_number()) throw Bad{where, std::string("expected a number, got ") + typeOf(j)};
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > 1e9) throw Bad{where, "the number is out of range"};
    return static_cast<float>(d);
}

float readTime(const json& j, const std::string& where) {
    const float t = number(j, where);
    if (t < 0) throw Bad{where, "a time is 0 or more, got " + j.dump()};
    return t;
}

std::string readText(const json& j, const std::string& where) {
    // The type test must come first: get_ref on another type throws the library's own exception,
    // which the handler for Bad in parseCutscene would not catch.
    if (!j.is_string() || j.get_ref<const std::string&>().empty())
        throw Bad{where, std::string("expected a non-empty string, got ") + typeOf(j)};
    return j.get<std::string>();
}

Vec3 vec3(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 3) throw Bad{where, "expected [x, y, z]"};
    return {number(j[0], where + "[0]"), number(j[1], where + "[1]"), number(j[2], where + "[2]")};
}

const json& list(const json& j, const std::string& where) {
    if (!j.is_array()) throw Bad{where, std::string("expected a list, got ") + typeOf(j)};
    return j;
}

// A missing key gives the track type's default. A value that is not a string becomes empty text,
// matches no word and ends in the same error as a misspelt one. The activation flag admits the two
// extra words that make sense only for switching objects.
AfterPlay after(const json& track, const std::string& where, AfterPlay def, bool activation) {
    auto it = track.find("after");
    if (it == track.end()) return def;
    const std::string w = where + ".after";
    const std::string s = it->is_string() ? it->get<std::string>() : "";
    if (s == "keep") return AfterPlay::Keep;
    if (s == "revert") return AfterPlay::Revert;
    if (activation && s == "inactive") return AfterPlay::Inactive;
    if (activation && s == "active") return AfterPlay::Active;
    throw Bad{w, activation ? "expected \"inactive\", \"active\", \"keep\" or \"revert\"" : "expected \"keep\" or \"revert\""};
}

// Rejecting unknown keys turns a misspelt optional key into an error; otherwise the default would
// be used without a word.
void noOtherKeys(const json& obj, std::initializer_list<const char*> keys, const std::string& where) {
    for (const auto& item : obj.items()) {
        const std::string& k = item.key();
        if (std::find_if(keys.begin(), keys.end(), [&](const char* a) { return k == a; }) == keys.end())
            throw Bad{where, "unknown key \"" + k + "\""};
    }
}

std::vector<float> ascendingTimes(const json& j, const std::string& where, float length) {
    std::vector<float> out;
    for (std::size_t i = 0; i < list(j, where).size(); ++i) {
        const std::string w = where + "[" + std::to_string(i) + "]";
        const float t = readTime(j[i], w);
        if (t > length) throw Bad{w, "time " + j[i].dump() + " is beyond the length"};
        // Equal neighbours are allowed and make a jump: [0, 2, 2, 5] is accepted, [0, 3, 2] is
        // refused at index 2.
        if (!out.empty() && t < out.back()) throw Bad{w, "times must not go backwards"};
        out.push_back(t);
    }
    return out;
}

void readActivation(const json& tr, const std::string& w, float length, CutsceneAsset& a) {
    noOtherKeys(tr, {"type", "object", "intervals", "after"}, w);
    ActivationTrack t;
    t.object = readText(need(tr, "object", w), w + ".object");
    const json& iv = list(need(tr, "intervals", w), w + ".intervals");
    for (std::size_t i = 0; i < iv.size(); ++i) {
        const std::string wi = w + ".intervals[" + std::to_string(i) + "]";
        if (!iv[i].is_array() || iv[i].size() != 2) throw Bad{wi, "expected [start, end]"};
        const float s = readTime(iv[i][0], wi + "[0]"), e = readTime(iv[i][1], wi + "[1]");
        if (e < s) throw Bad{wi, "the interval ends before it starts"};
        // The end is clipped, not refused. With length 6, [4, 9] is stored as 4 to 6, which
        // activeAt then treats as reaching the length.
        t.intervals.emplace_back(s, std::min(e, length));
    }
    t.after = after(tr, w, AfterPlay::Inactive, true);
    a.activations.push_back(std::move(t));
}

void readTransform(const json& tr, const std::string& w, float length, CutsceneAsset& a) {
    noOtherKeys(tr, {"type", "object", "times", "positions", "rotations", "interpolation", "after"}, w);
    TransformTrack t;
    t.object = readText(need(tr, "object", w), w + ".object");
    t.times = ascendingTimes(need(tr, "times", w), w + ".times", length);
    if (t.times.empty()) throw Bad{w + ".times", "a transform track needs at least one key"};
    // A missing list leaves the vector empty, which means the track does not drive that property.
    // A list that is present must match the times one for one, because sample uses the same index
    // for both.
    auto keys = [&](const char* name, std::vector<Vec3>& out) {
        auto it = tr.find(name);
        if (it == tr.end()) return;
        const std::string wk = w + "." + name;
        if (list(*it, wk).size() != t.times.size())
            throw Bad{wk, std::to_string(it->size()) + " keys for " + std::to_string(t.times.size()) + " times"};
        for (std::size_t i = 0; i < it->size(); ++i) out.push_back(vec3((*it)[i], wk + "[" + std::to_string(i) + "]"));
    };
    keys("positions", t.positions);
    keys("rotations", t.rotations);
    if (t.positions.empty() && t.rotations.empty()) throw Bad{w, "a transform track needs positions or rotations"};
    if (auto it = tr.find("interpolation"); it != tr.end()) {
        if (*it == "smooth") t.smooth = true;
        else if (*it != "linear") throw Bad{w + ".interpolation", "expected \"linear\" or \"smooth\""};
    }
    t.after = after(tr, w, AfterPlay::Keep, false);
    a.transforms.push_back(std::move(t));
}

void readCamera(const json& tr, const std::string& w, float length, CutsceneAsset& a) {
    noOtherKeys(tr, {"type", "keys", "after"}, w);
    CameraTrack t;
    const json& keys = list(need(tr, "keys", w), w + ".keys");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string wk = w + ".keys[" + std::to_string(i) + "]";
        if (!keys[i].is_object()) throw Bad{wk, "expected { \"time\": t, \"camera\": path }"};
        noOtherKeys(keys[i], {"time", "camera"}, wk);
        CameraKey k;
        k.time = readTime(need(keys[i], "time", wk), wk + ".time");
        if (k.time > length) throw Bad{wk + ".time", "the time is beyond the length"};
        // Keys may share a time; the player picks the last key that is due, so the later one wins.
        if (!t.keys.empty() && k.time < t.keys.back().time) throw Bad{wk + ".time", "times must not go backwards"};
        k.camera = readText(need(keys[i], "camera", wk), wk + ".camera");
        t.keys.push_back(std::move(k));
    }
    t.after = after(tr, w, AfterPlay::Revert, false);
    a.cameras.push_back(std::move(t));
}

void readSignals(const json& tr, const std::string& w, float length, CutsceneAsset& a) {
    noOtherKeys(tr, {"type", "signals"}, w);
    const json& sigs = list(need(tr, "signals", w), w + ".signals");
    for (std::size_t i = 0; i < sigs.size(); ++i) {
        const std::string ws = w + ".signals[" + std::to_string(i) + "]";
        const json& s = sigs[i];
        if (!s.is_object()) throw Bad{ws, "expected { \"time\", \"target\", \"method\" }"};
        noOtherKeys(s, {"time", "target", "class", "method", "arg"}, ws);
        SignalKey k;
        k.time = readTime(need(s, "time", ws), ws + ".time");
        if (k.time > length) throw Bad{ws + ".time", "the time is beyond the length"};
        k.target = readText(need(s, "target", ws), ws + ".target");
        k.method = readText(need(s, "method", ws), ws + ".method");
        if (auto it = s.find("class"); it != s.end()) k.component = readText(*it, ws + ".class");
        if (auto it = s.find("arg"); it != s.end()) {
            const json& v = *it;
            const std::string wa = ws + ".arg";
            // Integers are tested before numbers in general, since is_number is true for both: 3
            // stays an int and 3.5 becomes a float. A null arg leaves the value as if the key were
            // absent. A ref is kept as a path, because an object id exists only once the player
            // binds the cutscene to a scene.
            if (v.is_boolean()) k.arg = v.get<bool>();
            else if (v.is_number_integer()) k.arg = v.get<int>();
            else if (v.is_number()) k.arg = number(v, wa);
            else if (v.is_string()) k.arg = v.get<std::string>();
            else if (v.is_object() && v.size() == 1 && v.contains("ref")) k.argPath = readText(v["ref"], wa + ".ref");
            else if (!v.is_null()) throw Bad{wa, "expected a number, true/false, a string or {\"ref\": path}"};
        }
        // The signals of all signal tracks share one list, which parseCutscene sorts after the
        // last track is read.
        a.signals.push_back(std::move(k));
    }
}

}  // namespace

// One matching interval is enough, so intervals may overlap and need no order. With length 6 and
// intervals 0 to 2 and 4 to 6, the result is false at 2, because 2 is not below its end, and true
// at 6, because that end reaches the length.
bool ActivationTrack::activeAt(float t, float length) const {
    for (auto [s, e] : intervals)
        if (t >= s && (t < e || e >= length)) return true;
    return false;
}

namespace {

// Keys by time: linear, or a cubic through the keys (tangents from the neighbouring keys).
Vec3 sample(const std::vector<float>& times, const std::vector<Vec3>& keys, float t, bool smooth) {
    // Needs at least one time and one key per time. Outside the range the nearest end key holds,
    // and these early returns also ensure that the search below finds a key on both sides of t.
    const std::size_t n = times.size();
    if (n == 1 || t <= times.front()) return keys.front();
    if (t >= times.back()) return keys.back();
    // upper_bound gives the first time after t, so the key before it starts the span. For times
    // [0, 2, 2, 5] and t = 2 it finds index 3 and i is 2: of two keys at the same time, the later
    // one counts from that moment on.
    const std::size_t i = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const float h = times[i + 1] - times[i];
    if (h <= 0) return keys[i + 1];
    const float s = (t - times[i]) / h;
    if (!smooth) return keys[i] + (keys[i + 1] - keys[i]) * s;
    // The slope at a key is taken between its two neighbours, or one-sided at the ends. For times
    // 0, 1, 3 and values 0, 2, 3 the slopes are 2, 1 and 0.5. If both neighbours share one time
    // the slope is zero, which avoids a division by zero.
    auto tangent = [&](std::size_t k) {
        const std::size_t a = k == 0 ? 0 : k - 1, b = std::min(k + 1, n - 1);
        const float dt = times[b] - times[a];
        return dt > 0 ? (keys[b] - keys[a]) / dt : Vec3(0);
    };
    const float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights: s = 0 gives keys[i] and s = 1 gives keys[i + 1]. The slopes are per
    // second, so h scales them to the span. At s = 0.5 the result is the mean of the two keys plus
    // h / 8 times the difference of the slopes, so the curve can pass beyond its keys.
    return (2 * s3 - 3 * s2 + 1) * keys[i] + (s3 - 2 * s2 + s) * h * tangent(i) + (-2 * s3 + 3 * s2) * keys[i + 1] +
           (s3 - s2) * h * tangent(i + 1);
}

}  // namespace

// Call only when positions is not empty, since sample reads a key without checking;
// CutscenePlayer::evaluate tests this first.
Vec3 TransformTrack::positionAt(float t) const { return sample(times, positions, t, smooth); }
// The same condition holds for rotations. Angles are blended as plain numbers for each axis, so
// halfway from 350 to 10 on a linear track is 180, not 0.
Vec3 TransformTrack::rotationAt(float t) const { return sample(times, rotations, t, smooth); }

CutsceneLoad parseCutscene(std::string_view textIn, const std::string& fileName) {
    CutsceneLoad out;
    json doc;
    try {
        doc = detail::parseBoundedJson(textIn);
    } catch (const detail::BoundedJsonError& e) {
        out.error = e.where.empty() ? fileName + ": not valid JSON: " + e.detail
                                    : fileName + ": " + e.where + ": not valid JSON: " + e.detail;
        return out;
    }
    auto a = std::make_shared<CutsceneAsset>();
    a->file = fileName;
    try {
        if (!doc.is_object()) throw Bad{"the file", std::string("expected an object, got ") + typeOf(doc)};
        noOtherKeys(doc, {"length", "tracks"}, "the file");
        a->length = number(need(doc, "length", "the file"), "length");
        if (!(a->length > 0)) throw Bad{"length", "the length must be above 0"};
        const json& tracks = list(need(doc, "tracks", "the file"), "tracks");
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const std::string w = "tracks[" + std::to_string(i) + "]";
            const json& tr = tracks[i];
            if (!tr.is_object()) throw Bad{w, std::string("expected an object, got ") + typeOf(tr)};
            const std::string type = readText(need(tr, "type", w), w + ".type");
            if (type == "activation") readActivation(tr, w, a->length, *a);
            else if (type == "transform") readTransform(tr, w, a->length, *a);
            else if (type == "camera") readCamera(tr, w, a->length, *a);
            else if (type == "signals") readSignals(tr, w, a->length, *a);
            else throw Bad{w + ".type", "unknown track type \"" + type + "\" (activation, transform, camera, signals)"};
        }
    } catch (const Bad& b) {
        out.error = fileName + ": " + b.where + ": " + b.what;
        return out;
    }
    // The player fires signals by index and relies on this order. A stable sort keeps signals with
    // equal times in file order, across tracks too.
    std::stable_sort(a->signals.begin(), a->signals.end(), [](const SignalKey& x, const SignalKey& y) { return x.time < y.time; });
    out.asset = std::move(a);
    return out;
}

void setCutsceneRoot(std::filesystem::path dir) { rootDir() = std::move(dir); }
const std::filesystem::path& cutsceneRoot() { return rootDir(); }

CutsceneLoad loadCutscene(const std::filesystem::path& file) {
    // With root "assets", "intro.json" opens "assets/intro.json". Messages show the path as it was
    // given, not the joined one.
    const std::filesystem::path full = file.is_absolute() || rootDir().empty() ? file : rootDir() / file;
    const std::string shown = file.generic_string();
    std::ifstream in(full, std::ios::binary);
    if (!in) return {nullptr, shown + ": cannot read the file"};
    std::ostringstream ss;
    ss << in.rdbuf();
    return parseCutscene(ss.str(), shown);
}

// Returns an error text, where empty means success. An empty path is valid and clears the
// reference. When the load fails, out keeps its earlier value, since it is assigned only after the
// asset is known to exist.
std::string ValueTraits<CutsceneRef>::from(const Value& v, CutsceneRef& out) {
    auto s = v.as<std::string>();
    if (!s) return "expected a cutscene file path";
    if (s->empty()) return out = CutsceneRef{}, "";
    CutsceneLoad l = loadCutscene(*s);
    if (!l.asset) return "cutscene " + l.error;
    out = CutsceneRef{*s, std::move(l.asset)};
    return "";
}

}  // namespace ds
