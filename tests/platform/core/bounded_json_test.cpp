/*
 * Runs parseBoundedJson on texts it must refuse and on close neighbours it must accept, so that a
 * limit is held from both sides. Refused texts go through a table under tightened limits and are
 * judged by a fragment of the exception's message. Accepted ones use the default limits and are
 * judged by a value read back from the result.
 */
#include "platform/core/detail/bounded_json.hpp"

#include <gtest/gtest.h>

#include <string>

using ds::detail::BoundedJsonError;
using ds::detail::parseBoundedJson;

namespace {

// nested(2) is "[[]]": the innermost array is empty and each outer one holds a single element.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

// Files the game did not write: each limit gives one error saying what is wrong, never a crash,
// a non-finite number or memory without bound.
TEST(BoundedJson, HostileInputsGiveOneClearError) {
    // Tightened so that short texts go over: 26 letters against 16, nine numbers against 8. The
    // depth limit keeps its default, which the expected message names as 64.
    ds::detail::JsonLimits small;
    small.maxString = 16;
    small.maxElements = 8;
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"deep nesting", nested(100000), "nested deeper than 64"},
        {"deep objects", [] { std::string s; for (int i = 0; i < 80; ++i) s += "{\"a\":"; s += "1"; for (int i = 0; i < 80; ++i) s += "}"; return s; }(), "nested deeper"},
        {"infinite number", R"({"position": [1e999, 0, 0]})", "out of range"},
        {"negative infinity", R"([-1e400])", "out of range"},
        {"long string", R"({"name": "abcdefghijklmnopqrstuvwxyz"})", "longer than 16"},
        {"long key", R"({"abcdefghijklmnopqrstuvwxyz": 1})", "longer than 16"},
        {"many entries", "[1,2,3,4,5,6,7,8,9]", "more than 8"},
        {"broken", "{\"a\": }", "line 1, column 7"},
        {"key twice at the top", R"({"a": 1, "b": 2, "a": 3})", "the key \"a\" appears twice in the top-level object"},
        {"key twice deep down", R"({"l": [0, [1, {"x": {"k": 1, "k": 2}}]]})", "the key \"k\" appears twice in l[1][1].x"},
        {"key twice after nested objects", R"([{"a": {"b": 1}, "c": [], "a": 2}])", "the key \"a\" appears twice in [0]"},
    };
    // Reaching ADD_FAILURE means nothing was thrown; the remaining cases still run.
    for (const auto& c : cases) {
        try {
            parseBoundedJson(c.text, small);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const BoundedJsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // Exactly 64 levels still pass, and the array one level in has its single element.
    EXPECT_EQ(parseBoundedJson(nested(64))[0].size(), 1u);
    // The same key in sibling and nested objects is not a repeat.
    EXPECT_EQ(parseBoundedJson(R"([{"k": 1}, {"k": {"k": 2}}])")[1]["k"]["k"], 2);
    // Left open after "k29" so that each use below can add its own ending.
    std::string wide = "[{";  // a wide object, then a narrow one at the same depth
    for (int i = 0; i < 30; ++i) wide += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 0";
    // k1 and k2 also occur in the wide object, so keys remembered from it must not count against
    // its narrow sibling.
    EXPECT_EQ(parseBoundedJson(wide + R"(}, {"k1": 1, "k2": 2}])")[1]["k2"], 2);
    try {
        parseBoundedJson(wide + R"(, "k3": 1}])");
        ADD_FAILURE() << "a repeat among many keys was accepted";
    } catch (const BoundedJsonError& e) {
        // The whole message is compared here, including the path to the object with the repeat.
        EXPECT_STREQ(e.what(), "the key \"k3\" appears twice in [0]");
    }
    EXPECT_EQ(parseBoundedJson(R"({"position": [1e300, -2.5, 0]})")["position"][0].get<double>(), 1e300);
    EXPECT_THROW(parseBoundedJson(std::string(ds::detail::kMaxJsonFileBytes + 1, ' ')), BoundedJsonError);
}
