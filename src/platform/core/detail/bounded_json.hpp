#pragma once
// JSON from files the game did not write (a modded scene, a hand-edited cutscene, a damaged
// settings file): parsed with limits that hold whatever the input, so a hostile file gives one
// clear error instead of a stack overflow, unbounded memory or a NaN in a transform.
// Platform-internal: nlohmann never reaches a game header.
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/text_position.hpp"

namespace ds::detail {

struct JsonLimits {
    // Arrays and objects inside each other. Scenes nest objects a dozen deep; 64 leaves room.
    int maxDepth = 64;
    // Characters in one string, elements in one array or keys in one object.
    std::size_t maxString = 64 * 1024;
    std::size_t maxElements = 100000;
};

// The text is not JSON, or breaks a limit. what() is "line L, column C: what is wrong" (or just
// what is wrong for a limit of the whole file); where and detail are the two halves.
struct BoundedJsonError : std::runtime_error {
    BoundedJsonError(std::string where_, std::string detail_)
        : std::runtime_error(where_.empty() ? detail_ : where_ + ": " + detail_),
          where(std::move(where_)), detail(std::move(detail_)) {}
    std::string where;   // "line L, column C", empty when the limit is not at one place
    std::string detail;  // what is wrong
};

// Largest file any loader reads whole.
inline constexpr std::size_t kMaxJsonFileBytes = 16u * 1024u * 1024u;

inline nlohmann::json parseBoundedJson(std::string_view text, const JsonLimits& limits = {}) {
    using json = nlohmann::json;
    if (text.size() > kMaxJsonFileBytes)
        throw BoundedJsonError("", "the file is " + std::to_string(text.size()) + " bytes; at most " +
                                       std::to_string(kMaxJsonFileBytes) + " are read");
    std::string problem;
    // Where the parse is: one frame per open object or array. An object keeps the keys it has seen,
    // so a key named twice is refused (the parser would keep the last silently, and a scene's
    // second "Button" would wipe the first one's key binding); an array keeps the index of the
    // element being read. Together they spell the path shown in the error.
    // Frames are kept when closed and reused by the next object or array at that depth, so a
    // parse allocates for its widest objects once, not for every object.
    struct Frame {
        bool object = false;
        std::vector<std::string> keys;         // objects: the keys so far (short keys: no allocation)
        std::unordered_set<std::string> many;  // objects with many keys: all of them, for quick lookup
        long index = -1;                       // arrays: the element being read
    };
    static constexpr std::size_t kScanKeys = 16;  // up to this many, a scan beats hashing
    std::vector<Frame> frames;
    std::size_t open = 0;  // frames[0, open) are the objects and arrays being read
    auto path = [&] {
        std::string p;
        for (std::size_t i = 0; i + 1 < open; ++i) {
            const Frame& f = frames[i];
            // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) on "[" + s + "]" here.
            if (f.object) {
                if (!p.empty()) p.push_back('.');
                p.append(f.keys.back());
            } else {
                p.push_back('[');
                p.append(std::to_string(f.index));
                p.push_back(']');
            }
        }
        return p.empty() ? std::string("the top-level object") : p;
    };
    auto enterValue = [&] {
        if (open > 0 && !frames[open - 1].object) ++frames[open - 1].index;
    };
    // Adds the key to the innermost object; false when it is there already.
    auto addKey = [&](const std::string& key) {
        Frame& f = frames[open - 1];
        if (f.keys.size() < kScanKeys) {
            for (const auto& k : f.keys)
                if (k == key) return false;
        } else {
            if (f.many.empty()) f.many.insert(f.keys.begin(), f.keys.end());
            if (!f.many.insert(key).second) return false;
        }
        // The last key stays at the back: it names the member being read, for the path.
        f.keys.push_back(key);
        return true;
    };
    // The parser builds iteratively but hands every value to this callback, with its depth; the
    // first breach stops the parse (the callback's refusal is turned into an error below).
    auto check = [&](int depth, json::parse_event_t event, json& parsed) -> bool {
        if (!problem.empty()) return false;
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start: {
                enterValue();
                if (open == frames.size()) frames.emplace_back();
                Frame& f = frames[open++];
                f.object = event == json::parse_event_t::object_start;
                f.keys.clear();
                f.many.clear();
                f.index = -1;
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (open > 0) --open;
                break;
            case json::parse_event_t::value: enterValue(); break;
            case json::parse_event_t::key:
                if (open > 0 && parsed.is_string() && !addKey(parsed.get_ref<const std::string&>())) {
                    problem = "the key \"";
                    problem.append(parsed.get_ref<const std::string&>()).append("\" appears twice in ").append(path());
                    return false;
                }
                break;
        }
        if (depth > limits.maxDepth) {
            problem = "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
        } else if (event == json::parse_event_t::value || event == json::parse_event_t::key) {
            if (parsed.is_string() && parsed.get_ref<const std::string&>().size() > limits.maxString)
                problem = "a string longer than " + std::to_string(limits.maxString) + " characters";
            else if (parsed.is_number_float() && !std::isfinite(parsed.get<double>()))
                problem = "a number out of range (it does not fit a double)";
        } else if (event == json::parse_event_t::array_end || event == json::parse_event_t::object_end) {
            if (parsed.size() > limits.maxElements)
                problem = "more than " + std::to_string(limits.maxElements) + " entries in one list";
        }
        return problem.empty();
    };
    json doc;
    try {
        doc = json::parse(text.begin(), text.end(), check);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ...": keep
        // the part after the position.
        if (auto p = what.find("parse error at "); p != std::string::npos)
            if (auto c = what.find(": ", p); c != std::string::npos) what = what.substr(c + 2);
        throw BoundedJsonError(lineColumn(text, e.byte ? e.byte - 1 : 0), what);
    } catch (const json::out_of_range& e) {
        // "number overflow parsing '1e999'"
        std::string what = e.what();
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        throw BoundedJsonError("", "a number out of range (" + what + ")");
    } catch (const json::exception& e) {
        throw BoundedJsonError("", e.what());
    }
    if (!problem.empty()) throw BoundedJsonError("", problem);
    return doc;
}

}  // namespace ds::detail
