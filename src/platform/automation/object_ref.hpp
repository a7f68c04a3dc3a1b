#pragma once
// Object references in automation scripts. Inactive objects are always included.
//
//   Canvas/Panel/Next        a path from a root (the active scene's, then the survivors'); when no
//                            root has the first name, it is the first object of that name anywhere
//   Next                     the first object named Next, depth-first over the roots in order
//   @ScoreLabel              the object of the first ScoreLabel component, depth-first
//   @Manager.title           the object the reference field `title` names
//   @Manager.levels[3]       element 3 of the list field `levels` (also written @Manager.levels/3)
//   .../2                    child 2 by position (a segment of digits only)
//   .../Road                 child by name
//   ...//CarStop             the first descendant named CarStop, depth-first
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class World;
class Object;

struct ObjectRefStep {
    enum class Kind { ChildAt, Child, Descendant };
    Kind kind = Kind::Child;
    std::string name;
    std::size_t index = 0;
};

struct ObjectRef {
    std::string text;                    // as written
    std::string first;                   // path form: the first segment
    std::string className;               // @ form
    std::string field;                   // @Class.field, else empty
    std::optional<std::size_t> element;  // @Class.field[i]
    std::vector<ObjectRefStep> steps;
};

// Empty on success, else what is wrong with the syntax.
std::string parseObjectRef(std::string_view text, ObjectRef& out);

// The object named, or null with the failing step in *error.
Object* resolveObjectRef(const World& world, const ObjectRef& ref, std::string* error);
// Parses and resolves in one go.
Object* resolveObjectRef(const World& world, std::string_view text, std::string* error);

}  // namespace ds
