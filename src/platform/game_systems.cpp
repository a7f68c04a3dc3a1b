/*
 * Registers the engine's services with a world, one after another in a fixed sequence, and hands
 * back references to three of them. The world takes ownership of every service, so those
 * references are good only while the world lives.
 */
#include "platform/game_systems.hpp"

#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/nav/nav_mesh.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/localization.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/services/prefs.hpp"
#include "platform/ui/event_system.hpp"

namespace ds {

std::filesystem::path navMeshBakeFolder(const std::filesystem::path& dataDir) { return dataDir / "cache" / "navmesh"; }

// Call this once per world: a second call would add a second set, while World::system<T>() goes on
// returning the first match. The store is not owned here; StoreSystem gets a reference to it and
// Localization a pointer to the same object.
GameSystems addGameSystems(World& world, SettingsStore& store, const std::filesystem::path& dataDir,
                           AudioSystem::Backend audio) {
    auto& input = world.addSystem(std::make_unique<Input>());
    world.addSystem(std::make_unique<EventSystem>(world));  // after Input: presses see this frame's events
    world.addSystem(std::make_unique<PhysicsWorld>());        // before scenes are built
    auto& nav = world.addSystem(std::make_unique<NavMeshSystem>());  // after physics
    nav.setBakeFolder(navMeshBakeFolder(dataDir));  // each scene's mesh is built once, then read
    world.addSystem(std::make_unique<StoreSystem>(store));
    world.addSystem(std::make_unique<AudioSystem>(AudioSystem::Options{audio, {}}));
    auto& loc = world.addSystem(std::make_unique<Localization>(Localization::Options{{}, &store}));
    world.addSystem(std::make_unique<Analytics>(Analytics::Options{dataDir}));
    auto& ads = world.addSystem(std::make_unique<AdServices>());
    world.addSystem(std::make_unique<NavIndicatorService>());
    return {input, loc, ads};
}

}  // namespace ds
