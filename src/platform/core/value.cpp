/*
 * Turns values into short text for people to read: one function names a kind, the other prints the
 * content. The printing visits the variant and calls itself for list elements and for a binding's
 * argument, so nested values come out at whatever depth they have.
 */
#include "platform/core/value.hpp"

#include <fmt/format.h>

namespace ds {

const char* kindName(ValueKind k) {
    switch (k) {
        case ValueKind::None: return "nothing";
        case ValueKind::Int: return "int";
        case ValueKind::Float: return "float";
        case ValueKind::Bool: return "bool";
        case ValueKind::String: return "string";
        case ValueKind::Vec2: return "vector2";
        case ValueKind::Vec3: return "vector3";
        case ValueKind::Color: return "colour";
        case ValueKind::Ref: return "reference";
        case ValueKind::List: return "list";
        case ValueKind::Binding: return "binding";
    }
    // Reached when the number lies outside the enum, for instance after a bad cast.
    return "?";
}

std::string describe(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return fmt::format("{}", f); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const Vec2& p) const { return fmt::format("[{}, {}]", p.x, p.y); }
        std::string operator()(const Vec3& p) const { return fmt::format("[{}, {}, {}]", p.x, p.y, p.z); }
        std::string operator()(const Color& c) const { return fmt::format("[{}, {}, {}, {}]", c.r, c.g, c.b, c.a); }
        std::string operator()(const RefValue& r) const { return r.id ? fmt::format("ref#{}", r.id.index) : "null"; }
        std::string operator()(const BindingValue& b) const {
            // The doubled brace is fmt's way to print one brace. Target index 7, component Door,
            // method Open and argument true give {ref#7 Door.Open true}; without a component it is
            // {ref#7 Open true}.
            std::string s = fmt::format("{{ref#{} ", b.target.index);
            if (!b.component.empty()) s.append(b.component).append(".");
            s.append(b.method);
            if (!b.arg.empty()) s.append(" ").append(describe(b.arg[0]));
            return s.append("}");
        }
        std::string operator()(const Value::List& l) const {
            std::string s = "[";
            for (std::size_t i = 0; i < l.size(); ++i) {
                // The separator goes before each element but the first, so an empty list prints as
                // [].
                if (i) s.append(", ");
                s.append(describe(l[i]));
            }
            return s.append("]");
        }
    };
    // Each alternative matches its own overload exactly, so a bool prints as true and not as 1.
    return std::visit(V{}, v.data);
}

}  // namespace ds
