/*
 * Passes the bound scene name straight to the world, and registers the method so bindings reach it
 * by name.
 */
#include "platform/core/scene_loader.hpp"

#include "platform/core/world.hpp"

namespace ds {

void SceneLoader::LoadScene(const std::string& name) { world().loadScene(name); }

void SceneLoader::describe(ClassInfo<SceneLoader>& c) {
    c.inherits<Behaviour>().method("LoadScene", &SceneLoader::LoadScene);
}
DS_REGISTER(SceneLoader)

}  // namespace ds
