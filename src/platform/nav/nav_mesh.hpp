#pragma once
// The navigation mesh of a world, on Recast/Detour, and the agents that walk on it. The app adds
// it to the World (after the physics):
//
//   world.addSystem(std::make_unique<ds::NavMeshSystem>());
//
// When a scene starts, the mesh is built from the static geometry marked with NavStatic (in tiles,
// on several threads), inactive objects included: a scene that holds all its levels and switches
// one on at its first frame gets the ground of every level. build() makes it again on demand.
//
// With a bake folder set (the app sets its data folder's cache/navmesh), a scene start keeps the
// mesh it made in a file per scene (Detour's tile data), and the next start of that scene reads
// it instead of building, as long as it was made from the same geometry and settings. A file made
// from other geometry or damaged is built again and rewritten, with one log line; never used. Agents (NavAgent) move in the fixed steps, after the physics, along Detour
// paths around the obstacles, keeping out of each other's way.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.hpp"

namespace ds {

struct NavMeshSettings {
    float cellSize = 0.3f;      // metres per voxel across
    float cellHeight = 0.2f;    // metres per voxel up
    float agentHeight = 2.0f;   // what the mesh leaves room for
    float agentRadius = 0.5f;   // the mesh keeps this far from walls
    float agentMaxClimb = 0.4f; // steps an agent walks up
    float agentMaxSlope = 45;   // degrees
    int tileSize = 64;          // voxels per tile side
    float edgeMaxLength = 12;   // metres
    float edgeMaxError = 1.3f;  // voxels
    float minRegionSize = 8;    // voxels per side of the smallest island kept
    float mergeRegionSize = 20;
    float detailSampleDistance = 6;  // voxels
    float detailSampleMaxError = 1;  // voxels
    int maxAgents = 128;
    int threads = 0;  // 0: one per hardware thread
    bool includeInactive = true;  // geometry of inactive objects is part of the mesh
};

// Triangles for a build: walkable ground or obstacles, in world space.
struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;  // three per triangle
    std::vector<unsigned char> walkable;  // one per triangle
    void addTriangle(Vec3 a, Vec3 b, Vec3 c, bool walk);
    void addBox(Vec3 center, Vec3 size, Quat rotation, bool walk);
    std::size_t triangleCount() const { return walkable.size(); }
};

// What a scene start did about the baked file.
enum class NavBake { NotUsed, Reused, Made, RemadeStale, RemadeDamaged };

struct NavBuildStats {
    NavBake bake = NavBake::NotUsed;
    double milliseconds = 0;
    int tiles = 0;
    int polygons = 0;
    std::size_t inputTriangles = 0;
};

class NavMeshSystem : public System {
public:
    explicit NavMeshSystem(NavMeshSettings settings = {});
    ~NavMeshSystem() override;
    NavMeshSystem(const NavMeshSystem&) = delete;
    NavMeshSystem& operator=(const NavMeshSystem&) = delete;

    static NavMeshSystem* of(const World& w) { return w.system<NavMeshSystem>(); }
    static NavMeshSystem* current();

    const NavMeshSettings& settings() const;
    void setSettings(const NavMeshSettings& s);  // takes effect at the next build

    // Builds from the world's NavStatic geometry (done on its own when a scene starts).
    // False, with a log line, when there is nothing to walk on.
    bool build(World& w);
    bool build(const NavGeometry& geometry);
    // The NavStatic geometry of the world, as build(World&) takes it.
    NavGeometry gather(World& w) const;

    // Where scene starts keep their meshes; empty (the default): nowhere, each start builds.
    void setBakeFolder(std::filesystem::path folder);
    const std::filesystem::path& bakeFolder() const;
    // The file a scene's mesh is kept in (empty without a bake folder).
    std::filesystem::path bakeFile(std::string_view sceneName) const;
    // Reads the scene's baked mesh if it was made from this geometry, else builds it and writes
    // the file. What happened is in stats().bake.
    bool buildOrReuse(const NavGeometry& geometry, std::string_view sceneName);
    // Whether a baked file would be used for this geometry: empty when it would, else why not
    // ("missing", "stale (made from other geometry)", "damaged (its checksum does not match)").
    std::string checkBake(const std::filesystem::path& file, const NavGeometry& geometry) const;
    void clear();
    bool ready() const;
    const NavBuildStats& stats() const;

    // The nearest point of the mesh within maxDistance of p (across and up or down).
    std::optional<Vec3> samplePosition(Vec3 p, float maxDistance) const;
    // The corners of the path from `from` to `to`, both ends included. When `to` cannot be
    // reached the path ends at the nearest reachable point and `complete` is false. Empty when
    // either end is off the mesh.
    std::vector<Vec3> findPath(Vec3 from, Vec3 to, bool* complete = nullptr) const;

    void fixedStep(World& w, float dt) override;
    void sceneStarted(World& w, Scene& s) override;
    void sceneEnding(World& w, Scene& s) override;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ds
