/*
 * Turns a resource name into a file under resources/ and has the current SceneFiles build it in
 * the current World; null means that one of these is absent or the build failed.
 */
#include "platform/scene/resources.hpp"

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"
#include "platform/scene/scene_files.hpp"

namespace ds::Resources {

Object* instantiate(std::string_view name, Transform* parent) {
    SceneFiles* files = SceneFiles::current();
    World* w = World::current();
    if (!files || !w) {
        log::error("resource \"{}\": no scene files to make it from", name);
        return nullptr;
    }
    // The name may hold folders: "fx/Big" gives resources/fx/Big.json.
    const std::filesystem::path file = std::filesystem::path("resources") / (std::string(name) + ".json");
    if (!std::filesystem::exists(files->resolve(file))) {
        log::error("resource \"{}\": {} does not exist", name, files->resolve(file).string());
        return nullptr;
    }
    std::vector<SceneError> errors;
    Object* o = files->instantiate(*w, file, parent, errors);
    for (const auto& e : errors) log::error("{}", e.text());
    return o;
}

}  // namespace ds::Resources
