#pragma once
// Engine-internal: the Recast/Detour side of NavMeshSystem. Game code never includes this.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "platform/nav/nav_agent.hpp"
#include "platform/nav/nav_mesh.hpp"

namespace ds {

struct NavAgentProxy {
    NavAgent* agent = nullptr;
    Handle<NavAgent> handle;
    int idx = -1;  // in the crowd, or -1
    Vec3 written{std::numeric_limits<float>::quiet_NaN()};  // the position last given to the transform
    Vec3 requested{std::numeric_limits<float>::quiet_NaN()};  // the target last asked of the crowd
    bool wantsTarget = false;      // a target waits for the agent to join the crowd
    bool reportedOffMesh = false;  // its position is not on the mesh (logged once)
    float appliedSpeed = -1, appliedAccel = -1, appliedRadius = -1, appliedHeight = -1;
    std::size_t slot = 0;
};

// A mesh as Detour's own tile data: what a build makes and what a baked file holds.
struct NavTiles {
    struct Tile {
        std::vector<unsigned char> data;
        int polys = 0;
    };
    dtNavMeshParams params{};
    std::vector<Tile> tiles;
};

struct NavMeshSystem::Impl {
    NavMeshSettings settings;
    std::filesystem::path bakeFolder;
    NavTiles built;  // the tiles of the last build, until they are written to the bake file
    NavBuildStats stats;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    std::vector<std::unique_ptr<NavAgentProxy>> agents;

    Impl();
    ~Impl();
    void destroyMesh();
    bool buildTiles(const NavGeometry& g);
    bool useTiles(const NavTiles& tiles, bool report = true);  // the mesh, queries and crowd from ready tile data

    void addAgent(NavAgent& a);
    void removeAgent(NavAgent& a);
    bool place(NavAgentProxy& p, Vec3 at);  // joins the crowd at the mesh point nearest `at`
    void leaveCrowd(NavAgentProxy& p);
    bool setDestination(NavAgentProxy& p, Vec3 dest);
    void requestTarget(NavAgentProxy& p);
    void applyParams(NavAgentProxy& p, bool force);
    // The nearest mesh point to p: searched in boxes that grow up to `reach` across. `onMesh` is
    // whether p itself stands on the mesh.
    dtPolyRef nearest(Vec3 p, float reach, Vec3& out, bool* onMesh = nullptr) const;
    float pathLength(const dtCrowdAgent& ag) const;
    // How far the mesh sits above the geometry it was built from.
    float lift() const { return 0.5f * settings.cellHeight; }
    void step(float dt);
};

}  // namespace ds
