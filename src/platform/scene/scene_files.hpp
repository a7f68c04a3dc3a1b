#pragma once
// Scene and prefab files: JSON under assets/, built through reflection into the world.
//
// A scene file:  { "objects": [ OBJECT, ... ] }
// A prefab file: { "object": OBJECT }, or { "scenePaths": true, "object": OBJECT } for a piece of
//   one scene kept in a file of its own (a level's group, a panel): its paths are the scene's.
// OBJECT: { "name": "Door", "tag": "Trigger", "layer": 3, "active": true, "keep": false,
//           "position": [x,y,z], "rotation": [x,y,z] (degrees), "scale": [x,y,z],
//           "components": [ { "class": "Zone", "field": value, ... } ],
//           "children": [ OBJECT, ... ] }
//   or a prefab instance, where every key above is optional and applies to the prefab's root:
//         { "prefab": "prefabs/zone.json", "name": "CarStop",
//           "overrides": [ { "path": "Arm/Hand", "active": false, "components": { "Text": { "text": "Hi" } } } ] }
// Values follow the field's declared type: numbers, true/false, strings, [x,y,z], colours as
// [r,g,b(,a)] or "#rrggbb(aa)", references as a path string (or {"ref": path}, or null), lists as
// arrays, bindings as { "target": path, "method": "Next", "class": "Optional", "arg": value }.
// Paths in a scene file start at a root of the scene ("Levels/Level3/CarStop"); paths inside a
// prefab start at the prefab's root ("." is the root itself), unless the prefab says "scenePaths";
// a path that begins with "/" starts at the scene's roots wherever it is written ("/GameManager":
// a HUD prefab's buttons bound to the scene's level controller).
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.hpp"

namespace ds {

struct SceneError {
    std::string file;
    std::string object;  // path of the object, may be empty
    std::string field;   // "Class.field", may be empty
    std::string message;
    std::string text() const;  // "file: object: Class.field: message"
};

struct SceneEntryInfo {
    std::string name;
    std::filesystem::path file;
};

class SceneFiles {
public:
    explicit SceneFiles(std::filesystem::path assetsDir);
    ~SceneFiles();
    SceneFiles(const SceneFiles&) = delete;
    SceneFiles& operator=(const SceneFiles&) = delete;

    // The files the game runs on (the last made that is still alive), or null.
    static SceneFiles* current();

    const std::filesystem::path& assetsDir() const { return assets_; }

    // Reads scenes/build.json (the build list: names in build order with their files) and adds
    // each scene to the world's build list. Errors name the build file.
    std::vector<SceneError> registerBuildList(World& w);
    const std::vector<SceneEntryInfo>& buildList() const { return list_; }

    // Builds a scene file's objects into the world's active scene. On any error nothing of it is
    // left in the world and the errors are returned.
    std::vector<SceneError> build(World& w, const std::filesystem::path& file);
    // Checks a scene file by building it into an inert world (no game hook runs).
    std::vector<SceneError> check(const std::filesystem::path& file);
    // Every scene of the build list (registerBuildList first).
    std::vector<SceneError> checkAll();
    // A prefab instance under parent (or as a root), at run time. Null and errors on failure.
    Object* instantiate(World& w, const std::filesystem::path& prefab, Transform* parent, std::vector<SceneError>& errors);

    // Errors of the last scene the build list's builders tried to load (for the app's exit status).
    const std::vector<SceneError>& lastLoadErrors() const { return lastLoadErrors_; }

    std::filesystem::path resolve(const std::filesystem::path& relative) const;

private:
    struct Impl;
    std::filesystem::path assets_;
    std::vector<SceneEntryInfo> list_;
    std::vector<SceneError> lastLoadErrors_;
    std::unique_ptr<Impl> impl_;
    SceneFiles* previous_ = nullptr;
};

}  // namespace ds
