/*
 * Turns the text of an object reference into a pointer to a live object in two stages.
 * parseObjectRef splits the text into an ObjectRef without looking at the world, so a script can
 * be checked before its scene is loaded. resolveObjectRef then finds a starting object, by name or
 * through a component and its reference field, and walks the remaining steps down the transform
 * tree. Neither stage keeps state between calls, so the same ObjectRef can lead to another object
 * once the scene has changed.
 */
#include "platform/automation/object_ref.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>

#include "platform/core/world.hpp"

namespace ds {

namespace {

bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool isDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool parseIndex(std::string_view digits, std::size_t& out) {
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return ec == std::errc() && p == digits.data() + digits.size();
}

// Depth-first, the object itself first.
template <class F>
Object* depthFirst(Object& o, const F& match) {
    // Testing the object before its children makes this pre-order: with A holding B and C, and B
    // holding D, the order is A, B, D, C, and the search stops at the first match.
    if (match(o)) return &o;
    for (Transform* c : o.transform().children())
        if (Object* f = depthFirst(c->object(), match)) return f;
    return nullptr;
}

// Finishes one root's whole subtree before the next root, so a deep match under an earlier root
// wins over a later root that has the name itself. resolveObjectRef therefore tries the roots' own
// names before calling this.
Object* findNamed(const std::vector<Object*>& roots, std::string_view name) {
    for (Object* r : roots)
        if (Object* f = depthFirst(*r, [&](Object& o) { return o.name() == name; })) return f;
    return nullptr;
}

Component* findComponentOfClass(const std::vector<Object*>& roots, std::string_view cls) {
    Component* found = nullptr;
    // The predicate stores the matching component as a side effect, since depthFirst hands back
    // only the object.
    auto match = [&](Object& o) {
        for (auto& c : o.components())
            if (cls == c->className()) {
                found = c.get();
                return true;
            }
        return false;
    };
    for (Object* r : roots)
        if (depthFirst(*r, match)) return found;
    return nullptr;
}

std::string elements(std::size_t n) {
    return fmt::format("{} element{}", n, n == 1 ? "" : "s");
}

}  // namespace

std::string parseObjectRef(std::string_view text, ObjectRef& out) {
    // Clearing out first means a reused ObjectRef carries nothing over. After an error it holds
    // the text and whatever parts were read up to that point.
    out = {};
    out.text = std::string(text);
    if (text.empty()) return "empty reference";
    const std::size_t n = text.size();
    std::size_t i = 0;
    if (text[0] == '@') {
        // Reads from i up to the first character that cannot be in an identifier and leaves i
        // there. The result may be empty or start with a digit, so both callers test for that.
        auto ident = [&] {
            std::size_t s = i;
            while (i < n && isIdentChar(text[i])) ++i;
            return text.substr(s, i - s);
        };
        i = 1;
        out.className = std::string(ident());
        if (out.className.empty() || std::isdigit(static_cast<unsigned char>(out.className[0])))
            return "a class name must follow @";
        if (i < n && text[i] == '.') {
            ++i;
            out.field = std::string(ident());
            if (out.field.empty() || std::isdigit(static_cast<unsigned char>(out.field[0])))
                return "a field name must follow the dot";
            if (i < n && text[i] == '[') {
                std::size_t close = text.find(']', i);
                if (close == std::string_view::npos) return "unterminated [ (write [N])";
                std::string_view digits = text.substr(i + 1, close - i - 1);
                std::size_t index = 0;
                // [] and [-1] fail isDigits, and a number too large for std::size_t fails
                // parseIndex; both give the same message.
                if (!isDigits(digits) || !parseIndex(digits, index))
                    return fmt::format("bad index [{}] (write [N] with N 0 or more)", digits);
                out.element = index;
                i = close + 1;
            }
        }
        if (i < n && text[i] != '/')
            return fmt::format("unexpected \"{}\" after \"{}\"", text.substr(i), text.substr(0, i));
    } else {
        if (text[0] == '/') return "a reference starts with a name or @Class, not /";
        // With no slash find gives npos, which min turns into n, so the whole text is the first
        // name and the loop below does not run. This segment is a name even when it is all digits.
        i = std::min(text.find('/'), n);
        out.first = std::string(text.substr(0, i));
    }
    // On each pass text[i] is a slash: the branches above stop at one or at the end, and each pass
    // leaves i at the next. For a/2//b the steps are ChildAt 2, then Descendant b.
    while (i < n) {
        const bool descendant = i + 1 < n && text[i + 1] == '/';
        i += descendant ? 2 : 1;
        const std::size_t end = std::min(text.find('/', i), n);
        std::string_view seg = text.substr(i, end - i);
        if (seg.empty()) {
            if (descendant) return "a name must follow //";
            return end == n ? "the reference ends with /" : "an empty name between slashes";
        }
        ObjectRefStep s;
        s.name = std::string(seg);
        // After // a segment of digits stays a name, so a//2 looks for a descendant called 2 while
        // a/2 takes the third child.
        if (descendant) {
            s.kind = ObjectRefStep::Kind::Descendant;
        } else if (isDigits(seg)) {
            s.kind = ObjectRefStep::Kind::ChildAt;
            if (!parseIndex(seg, s.index)) return fmt::format("child index {} is too large", seg);
        }
        out.steps.push_back(std::move(s));
        i = end;
    }
    return "";
}

Object* resolveObjectRef(const World& world, const ObjectRef& r, std::string* error) {
    auto fail = [&](std::string m) -> Object* {
        if (error) *error = std::move(m);
        return nullptr;
    };
    const std::vector<Object*> roots = world.roots();
    Object* cur = nullptr;
    std::size_t step = 0;
    if (!r.className.empty()) {
        Component* comp = findComponentOfClass(roots, r.className);
        if (!comp) return fail(fmt::format("class {} not found in the scene", r.className));
        if (r.field.empty()) {
            cur = &comp->object();
        } else {
            const ClassDesc* d = Registry::get().find(r.className);
            if (!d) return fail(fmt::format("class {} is not registered", r.className));
            const FieldInfo* f = d->findField(r.field);
            if (!f) return fail(fmt::format("class {} has no field {}", r.className, r.field));
            const Value v = f->get(*comp);
            Value picked = v;
            std::string what = "field " + r.field;
            if (f->type.kind == ValueKind::List) {
                if (f->type.element != ValueKind::Ref)
                    return fail(fmt::format("field {} of {} is not a list of references ({})", r.field,
                                            r.className, f->type.text()));
                // An explicit [i] wins: @Manager.levels[3]/2 takes element 3 and then its child 2,
                // while @Manager.levels/3/2 reaches the same object by spending the first step on
                // the element.
                std::optional<std::size_t> idx = r.element;
                // A list field takes its element from the first /N as well.
                if (!idx && !r.steps.empty() && r.steps[0].kind == ObjectRefStep::Kind::ChildAt) {
                    idx = r.steps[0].index;
                    step = 1;
                }
                if (!idx)
                    return fail(fmt::format("field {} is a list; pick an element with [i] or /i", r.field));
                const auto& list = *v.as<Value::List>();
                if (*idx >= list.size())
                    return fail(
                        fmt::format("field {} has {}, asked for {}", r.field, elements(list.size()), *idx));
                picked = list[*idx];
                what = fmt::format("element {} of field {}", *idx, r.field);
            } else if (f->type.kind == ValueKind::Ref) {
                if (r.element)
                    return fail(fmt::format("field {} is not a list; [{}] needs one", r.field, *r.element));
            } else {
                return fail(fmt::format("field {} of {} is not a reference ({})", r.field, r.className,
                                        f->type.text()));
            }
            const RefValue* ref = picked.as<RefValue>();
            // An id of 0 counts as unset, a different failure from an id that no longer finds an
            // instance, which the casts below report.
            if (!ref || !ref->id) return fail(what + " is not set");
            // The reference may name an object or a component; a component leads to the object it
            // sits on. A null result fails both casts and ends in the last message.
            Instance* inst = instances::find(ref->id);
            if (auto o = dynamic_cast<Object*>(inst))
                cur = o;
            else if (auto c = dynamic_cast<Component*>(inst))
                cur = &c->object();
            else
                return fail(what + " names something that was destroyed");
        }
    } else {
        for (Object* root : roots)
            if (root->name() == r.first) {
                cur = root;
                break;
            }
        if (!cur) cur = findNamed(roots, r.first);
        if (!cur) return fail(fmt::format("no object named {}", r.first));
    }
    for (; step < r.steps.size(); ++step) {
        const ObjectRefStep& s = r.steps[step];
        Transform& t = cur->transform();
        Object* next = nullptr;
        switch (s.kind) {
            case ObjectRefStep::Kind::ChildAt:
                if (s.index >= t.childCount())
                    return fail(fmt::format("child {} of {} does not exist", s.index, cur->path()));
                next = &t.child(s.index).object();
                break;
            case ObjectRefStep::Kind::Child:
                for (Transform* c : t.children())
                    if (c->object().name() == s.name) {
                        next = &c->object();
                        break;
                    }
                if (!next) return fail(fmt::format("{} has no child named {}", cur->path(), s.name));
                break;
            case ObjectRefStep::Kind::Descendant:
                // Starting from the children keeps cur itself out of the match: from an object A
                // that holds another A, //A gives the inner one.
                for (Transform* c : t.children())
                    if ((next = depthFirst(c->object(), [&](Object& o) { return o.name() == s.name; })))
                        break;
                if (!next) return fail(fmt::format("{} has no descendant named {}", cur->path(), s.name));
                break;
        }
        cur = next;
    }
    return cur;
}

Object* resolveObjectRef(const World& world, std::string_view text, std::string* error) {
    ObjectRef r;
    if (std::string err = parseObjectRef(text, r); !err.empty()) {
        if (error) *error = fmt::format("bad reference \"{}\": {}", text, err);
        return nullptr;
    }
    return resolveObjectRef(world, r, error);
}

}  // namespace ds
