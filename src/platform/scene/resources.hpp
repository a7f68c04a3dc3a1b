#pragma once
// Objects made at run time from the prefab files under assets/resources/, by name:
// Resources::instantiate("Big") builds resources/Big.json as a root of the active scene.
#include <string_view>

#include "platform/core/object.hpp"

namespace ds::Resources {

// The new object, or null when there is no such resource or its file has faults (each logged in
// one line naming the file).
Object* instantiate(std::string_view name, Transform* parent = nullptr);

}  // namespace ds::Resources
