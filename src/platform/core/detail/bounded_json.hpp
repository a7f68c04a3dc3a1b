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

// Builds the document from the parser's events, checking every limit as it goes. Each object's
// keys go straight into its map, so a key named twice is found by the insertion itself (the stock
// parser would keep the last silently: a scene's second "Button" would wipe the first one's key
// binding). The stack of open objects and arrays spells the path shown in that error.
class BoundedJsonBuilder {
public:
    using json = nlohmann::json;

    explicit BoundedJsonBuilder(const JsonLimits& limits) : limits_(limits) {}

    json root;
    std::string problem;   // a limit or a repeated key; empty while all is well
    std::string syntax;    // the parser's own error, when the text is not JSON
    std::size_t byte = 0;  // where the parser stopped, for syntax
    bool overflow = false;  // syntax is a number too large for a double

    bool null() { return put(json(nullptr)); }
    bool boolean(bool b) { return put(json(b)); }
    bool number_integer(json::number_integer_t v) { return put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) {
        if (!std::isfinite(v)) return fail("a number out of range (it does not fit a double)");
        return put(json(v));
    }
    bool string(json::string_t& s) {
        if (s.size() > limits_.maxString) return tooLong();
        return put(json(std::move(s)));
    }
    bool binary(json::binary_t&) { return fail("binary data, which JSON text cannot hold"); }
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        if (k.size() > limits_.maxString) return tooLong();
        Open& o = open_.back();
        auto& members = o.node->get_ref<json::object_t&>();
        if (members.size() >= limits_.maxElements) return tooMany();
        auto [at, added] = members.emplace(std::move(k), nullptr);
        if (!added) {
            problem = "the key \"";
            problem.append(at->first).append("\" appears twice in ").append(path());
            return false;
        }
        o.key = &at->first;
        o.slot = &at->second;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        byte = position;
        syntax = e.what();
        overflow = e.id == 406;  // out_of_range.406: "number overflow parsing '1e999'"
        return false;
    }

private:
    struct Open {
        json* node;                       // the object or array being filled
        const std::string* key = nullptr;  // objects: the member being read
        json* slot = nullptr;              // objects: where its value goes
    };

    bool fail(std::string why) {
        problem = std::move(why);
        return false;
    }
    bool tooLong() { return fail("a string longer than " + std::to_string(limits_.maxString) + " characters"); }
    bool tooMany() { return fail("more than " + std::to_string(limits_.maxElements) + " entries in one list"); }

    // Puts a value where the parse is: the root, the next element of an array, or the member
    // whose key came last. Containers stay where they are put while they are filled (map nodes do
    // not move; an array grows only once its last element is closed).
    json* place(json&& v) {
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        Open& o = open_.back();
        if (o.node->is_array()) {
            auto& items = o.node->get_ref<json::array_t&>();
            if (items.size() >= limits_.maxElements) {
                tooMany();
                return nullptr;
            }
            items.push_back(std::move(v));
            return &items.back();
        }
        *o.slot = std::move(v);
        return o.slot;
    }
    bool put(json&& v) { return place(std::move(v)) != nullptr; }
    bool open(json::value_t type) {
        if (open_.size() >= static_cast<std::size_t>(limits_.maxDepth))
            return fail("nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
        json* node = place(json(type));
        if (!node) return false;
        open_.push_back({node});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    // "objects[5].overrides[0].components": the members and elements down to the innermost object.
    std::string path() const {
        std::string p;
        for (std::size_t i = 0; i + 1 < open_.size(); ++i) {
            const Open& o = open_[i];
            // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) on "[" + s + "]" here.
            if (o.node->is_object()) {
                if (!p.empty()) p.push_back('.');
                p.append(*o.key);
            } else {
                p.push_back('[');
                p.append(std::to_string(o.node->size() - 1));
                p.push_back(']');
            }
        }
        return p.empty() ? std::string("the top-level object") : p;
    }

    const JsonLimits& limits_;
    std::vector<Open> open_;
};

inline nlohmann::json parseBoundedJson(std::string_view text, const JsonLimits& limits = {}) {
    using json = nlohmann::json;
    if (text.size() > kMaxJsonFileBytes)
        throw BoundedJsonError("", "the file is " + std::to_string(text.size()) + " bytes; at most " +
                                       std::to_string(kMaxJsonFileBytes) + " are read");
    BoundedJsonBuilder b(limits);
    if (json::sax_parse(text.begin(), text.end(), &b)) return std::move(b.root);
    if (!b.problem.empty()) throw BoundedJsonError("", b.problem);
    std::string what = b.syntax;
    if (b.overflow) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e999'"
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        throw BoundedJsonError("", "a number out of range (" + what + ")");
    }
    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ...": keep the
    // part after the position.
    if (auto p = what.find("parse error at "); p != std::string::npos)
        if (auto c = what.find(": ", p); c != std::string::npos) what = what.substr(c + 2);
    throw BoundedJsonError(lineColumn(text, b.byte ? b.byte - 1 : 0), what);
}

}  // namespace ds::detail
