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
    struct Frame {
        bool object = false;
        std::unordered_set<std::string> keys;  // objects: the keys so far
        std::string key;                       // objects: the key being read
        long index = -1;                       // arrays: the element being read
    };
    std::vector<Frame> frames;
    auto path = [&frames] {
        std::string p;
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            const Frame& f = frames[i];
            // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) on "[" + s + "]" here.
            if (f.object) {
                if (!p.empty()) p.push_back('.');
                p.append(f.key);
            } else {
                p.push_back('[');
                p.append(std::to_string(f.index));
                p.push_back(']');
            }
        }
        return p.empty() ? std::string("the top-level object") : p;
    };
    auto enterValue = [&frames] {
        if (!frames.empty() && !frames.back().object) ++frames.back().index;
    };
    // The parser builds iteratively but hands every value to this callback, with its depth; the
    // first breach stops the parse (the callback's refusal is turned into an error below).
    auto check = [&](int depth, json::parse_event_t event, json& parsed) -> bool {
        if (!problem.empty()) return false;
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                enterValue();
                frames.push_back({event == json::parse_event_t::object_start, {}, {}, -1});
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!frames.empty()) frames.pop_back();
                break;
            case json::parse_event_t::value: enterValue(); break;
            case json::parse_event_t::key:
                if (!frames.empty() && parsed.is_string()) {
                    Frame& f = frames.back();
                    f.key = parsed.get_ref<const std::string&>();
                    if (!f.keys.insert(f.key).second) {
                        problem = "the key \"";
                        problem.append(f.key).append("\" appears twice in ").append(path());
                        return false;
                    }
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
