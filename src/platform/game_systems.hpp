#pragma once
// The engine systems a running game needs, added to a world in the one order the frame relies on:
// input, then the event system (presses see this frame's events), physics before any scene is
// built, the navmesh after physics, the store, audio, localization, analytics, adverts and the
// navigation markers. The app, the soak, the benchmarks and the real-scene test fixtures all start
// their worlds through here, so they run the game as the app does.
#include <filesystem>

#include "platform/audio/audio.hpp"

namespace ds {

class World;
class SettingsStore;
class Input;
class Localization;
class AdServices;

struct GameSystems {
    Input& input;
    Localization& localization;
    AdServices& ads;
};

// dataDir holds the analytics queue and the baked navigation meshes (cache/navmesh); the store is
// the world's saved settings.
// Where the game keeps each scene's navigation mesh between starts: the data folder's cache/navmesh.
std::filesystem::path navMeshBakeFolder(const std::filesystem::path& dataDir);

GameSystems addGameSystems(World& world, SettingsStore& store, const std::filesystem::path& dataDir,
                           AudioSystem::Backend audio = AudioSystem::Backend::Silent);

}  // namespace ds
