/*
 * Makes a navigation mesh from scene triangles with Recast, holds it in Detour, and walks
 * NavAgents over it. When a scene starts, its marked colliders are gathered into triangles, and
 * the tiles come either from the bake file or from a fresh build. Both ways end in useTiles, which
 * sets up the mesh, the queries and the crowd and puts the known agents back in. Each fixed step
 * then passes moved transforms to the crowd, updates it and writes the results back. Detour's
 * surface lies half a voxel high: points handed out have lift() taken off, and points going into
 * Detour have it added.
 */
#include "platform/nav/nav_mesh.hpp"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/log.hpp"
#include "platform/nav/detail/detour_world.hpp"
#include "platform/nav/detail/nav_bake.hpp"
#include "platform/nav/nav_static.hpp"
#include "platform/physics/collider.hpp"

namespace ds {

namespace {

// The one polygon flag. buildTile sets it and both the system's filter and the crowd's filter ask
// for it; if they disagreed, no query would find a polygon.
constexpr unsigned short kWalkFlag = 1;
// Limits the polygons of a found path as well as the corner points drawn from it; the stack arrays
// below are sized by it.
constexpr int kMaxPath = 256;

// Recast reports its troubles here; the first one of a build goes to the log.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) {}
    std::string firstError;

protected:
    // Keeps the first error and drops the rest. Each worker thread has its own context, so this
    // needs no lock.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, static_cast<std::size_t>(std::max(0, len)));
    }
};

// The buffer comes from Detour's allocator and must go back through dtFree. Null data means the
// tile has nothing to walk on or a stage failed.
struct TileData {
    unsigned char* data = nullptr;
    int size = 0;
    int polys = 0;
};

// Shared by the worker threads, which only read it. What it points to must live until they are
// joined.
struct TileJob {
    const NavGeometry* g;
    const NavMeshSettings* s;
    const float* bmin;  // of the whole mesh
    const float* bmax;
    std::vector<float> triMinMax;  // per triangle: min x, min z, max x, max z
};

// Takes one tile through Recast's stages: voxels, filters, regions, contours, polygons, and last
// Detour's tile data. A stage that fails or leaves nothing frees what exists and returns an empty
// tile, so the other tiles still get built.
TileData buildTile(const TileJob& job, int tx, int ty, BuildContext& ctx) {
    const NavMeshSettings& s = *job.s;
    const NavGeometry& g = *job.g;
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the mesh does not offer more than the
    // agent can manage. With cell height 0.2, an agent 1.5 high needs 8 voxels (7.5 rounded up),
    // and a climb of 0.5 allows 2 (2.5 rounded down).
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The setting is a side length in cells, squared into an area: 8 gives 64 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionSize * s.minRegionSize);
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionSize * s.mergeRegionSize);
    // Detour's own limit for the corners of a polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = s.tileSize;
    // The tile is voxelised with a margin so that erosion sees what lies past its edge. Without it
    // the agent radius would be cut away along every seam. A radius of 2 cells gives a border of
    // 5, so a tile of 64 cells uses a grid of 74.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // Recast takes 0 as no extra height samples; spacings under 0.9 cells are treated as that.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    // Example with 64 cells of 0.25: a tile is 16 wide and a border of 5 cells is 1.25. Tile 1 of
    // a mesh that starts at 0 covers 14.75 to 33.25. Vertically, each tile spans the whole mesh.
    cfg.bmin[0] = job.bmin[0] + static_cast<float>(tx) * tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[1] = job.bmin[1];
    cfg.bmin[2] = job.bmin[2] + static_cast<float>(ty) * tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] = job.bmin[0] + static_cast<float>(tx + 1) * tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[1] = job.bmax[1];
    cfg.bmax[2] = job.bmin[2] + static_cast<float>(ty + 1) * tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;

    // The triangles that reach into this tile (with its border).
    std::vector<int> tris, walkTris;
    // For each walkable triangle, its place in tris, so that its area can be copied back after
    // marking.
    std::vector<std::size_t> walkSlots;
    const std::size_t n = g.triangleCount();
    for (std::size_t i = 0; i < n; ++i) {
        const float* mm = &job.triMinMax[i * 4];
        // An overlap test on the ground plane between the triangle's bounds and the tile with its
        // border. A triangle that crosses a seam is taken into each tile it touches.
        if (mm[0] > cfg.bmax[0] || mm[2] < cfg.bmin[0] || mm[1] > cfg.bmax[2] || mm[3] < cfg.bmin[2]) continue;
        const auto first = g.triangles.begin() + static_cast<std::ptrdiff_t>(i * 3);
        if (g.walkable[i]) {
            walkSlots.push_back(tris.size() / 3);
            walkTris.insert(walkTris.end(), first, first + 3);
        }
        tris.insert(tris.end(), first, first + 3);
    }
    TileData out;
    if (tris.empty()) return out;
    // Recast reads the vertices as one run of floats, so Vec3 must be three packed floats.
    const float* verts = &g.vertices[0].x;
    const int nv = static_cast<int>(g.vertices.size());
    const int nt = static_cast<int>(tris.size() / 3);
    // Walkable triangles flat enough to stand on get the walkable area; obstacles stay at 0.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
    {
        std::vector<unsigned char> walkAreas(walkSlots.size(), 0);
        // Runs on the walkable list alone; over all triangles it would also mark the flat tops of
        // obstacles.
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, walkTris.data(), static_cast<int>(walkSlots.size()), walkAreas.data());
        for (std::size_t i = 0; i < walkSlots.size(); ++i) areas[walkSlots[i]] = walkAreas[i];
    }

    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    // Can run after any stage: what is not allocated yet is null, which Recast's free functions
    // accept.
    auto cleanup = [&] {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    };
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
        !rcRasterizeTriangles(&ctx, verts, nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb)) {
        cleanup();
        return out;
    }
    // The order matters. The first filter makes low obstacles within the climb height walkable;
    // the next two take walkable spans away at ledges and under low ceilings, and must have the
    // last word.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    chf = rcAllocCompactHeightfield();
    // Erosion pulls the walkable area back by the agent's radius, so that its centre can follow
    // the mesh edge without the body entering a wall. It has to happen before the regions are
    // formed from that area.
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) ||
        !rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea)) {
        cleanup();
        return out;
    }
    cset = rcAllocContourSet();
    // No contours means nothing walkable in this tile, which is ordinary and not logged.
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) || cset->nconts == 0) {
        cleanup();
        return out;
    }
    pmesh = rcAllocPolyMesh();
    dmesh = rcAllocPolyMeshDetail();
    if (!pmesh || !dmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh) || pmesh->npolys == 0) {
        cleanup();
        return out;
    }
    // Recast leaves the flags at 0, which every query filter refuses.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Here 0 is Detour's area type, which selects a travel cost in the filter; it is not
        // Recast's unwalkable area.
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
        pmesh->flags[i] = kWalkFlag;
    }
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour wants these in world units, not in the voxel counts used above.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.tileX = tx;
    params.tileY = ty;
    params.tileLayer = 0;
    // The contour stage has already taken the border off these bounds; cfg.bmin would place the
    // tile one border too far out.
    std::memcpy(params.bmin, pmesh->bmin, sizeof(params.bmin));
    std::memcpy(params.bmax, pmesh->bmax, sizeof(params.bmax));
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    // On success out.data belongs to the caller. On failure polys stays 0.
    if (dtCreateNavMeshData(&params, &out.data, &out.size)) out.polys = pmesh->npolys;
    cleanup();
    return out;
}

// Smallest power of two not below v: 5 gives 8, and both 0 and 1 give 1.
unsigned nextPow2(unsigned v) {
    unsigned p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Position of the highest set bit: 64 gives 6, and both 0 and 1 give 0.
unsigned ilog2(unsigned v) {
    unsigned r = 0;
    while (v >>= 1) ++r;
    return r;
}

}  // namespace

// --- geometry --------------------------------------------------------------------------------------

void NavGeometry::addTriangle(Vec3 a, Vec3 b, Vec3 c, bool walk) {
    // Each triangle brings three vertices of its own, so its indices follow from the vertex count
    // before it.
    const int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    // Recast takes the up side of a walkable triangle from its winding: make it face +Y.
    const Vec3 n = glm::cross(b - a, c - a);
    // A downward normal is turned by swapping the last two corners. Vertical triangles, with n.y
    // at 0, keep their order.
    if (n.y >= 0) triangles.insert(triangles.end(), {base, base + 1, base + 2});
    else triangles.insert(triangles.end(), {base, base + 2, base + 1});
    walkable.push_back(walk ? 1 : 0);
}

void NavGeometry::addBox(Vec3 center, Vec3 size, Quat rotation, bool walk) {
    const Vec3 h = size * 0.5f;
    Vec3 v[8];
    // The bits of i choose the side on x, y and z: corner 5 (binary 101) is +x, -y, +z. kFaces
    // lists the corners around each face, and each face splits along its first and third corner,
    // making 12 triangles. The winding in the table does not matter, as addTriangle sets it.
    for (int i = 0; i < 8; ++i) v[i] = center + rotation * Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : kFaces) {
        addTriangle(v[f[0]], v[f[1]], v[f[2]], walk);
        addTriangle(v[f[0]], v[f[2]], v[f[3]], walk);
    }
}

// --- Impl ------------------------------------------------------------------------------------------

NavMeshSystem::Impl::Impl() {
    filter.setIncludeFlags(kWalkFlag);
    filter.setExcludeFlags(0);
}

NavMeshSystem::Impl::~Impl() {
    // Agents may outlive the system; clearing their pointer keeps them from reaching a freed
    // proxy. The handle gives null for an agent that is already gone.
    for (auto& p : agents)
        if (NavAgent* a = p->handle.get()) a->proxy_ = nullptr;
    destroyMesh();
}

// Crowd indices die with the crowd, so each proxy goes back to -1. The proxies themselves stay,
// which lets useTiles put the agents back on the next mesh. The crowd and the query refer to the
// mesh and are freed before it.
void NavMeshSystem::Impl::destroyMesh() {
    for (auto& p : agents) p->idx = -1;
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    crowd = nullptr;
    query = nullptr;
    mesh = nullptr;
}

// The old mesh goes first, so a failed build leaves none. On success `built` still holds the
// tiles, for buildOrReuse to write to the bake file.
bool NavMeshSystem::Impl::buildTiles(const NavGeometry& g) {
    const auto t0 = std::chrono::steady_clock::now();
    destroyMesh();
    built = {};
    stats = {};
    stats.inputTriangles = g.triangleCount();
    if (g.triangleCount() == 0 || g.triangles.size() != g.triangleCount() * 3) {
        log::error("navigation: no static geometry marked with NavStatic; there is no navigation mesh");
        return false;
    }
    for (int i : g.triangles)
        if (i < 0 || static_cast<std::size_t>(i) >= g.vertices.size()) {
            log::error("navigation: a triangle names vertex {} of {}; there is no navigation mesh", i, g.vertices.size());
            return false;
        }
    const NavMeshSettings& s = settings;
    // Written as negated comparisons so that NaN is refused too.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || !(s.agentRadius >= 0) || s.tileSize < 16) {
        log::error("navigation: settings refused (cell size, cell height and agent height above 0, tile size 16 or more)");
        return false;
    }
    float bmin[3], bmax[3];
    rcCalcBounds(&g.vertices[0].x, static_cast<int>(g.vertices.size()), bmin, bmax);
    // Recast lifts a surface to the next voxel boundary above it. With the voxels offset by half a
    // cell, floors on the cell grid come out exactly half a cell up, which lift() takes off again.
    bmin[1] = std::floor(bmin[1] / s.cellHeight) * s.cellHeight - 0.5f * s.cellHeight;
    // With cell height 0.2 and the lowest floor at y 0, the grid starts at -0.1. The floor then
    // falls in the middle of the first voxel, whose top is at 0.1: half a cell up. One extra cell
    // leaves the highest surface room for the same rise.
    bmax[1] += s.cellHeight;
    TileJob job{&g, &s, bmin, bmax, {}};
    // Found once here, because each tile tests all the triangles against its own bounds.
    job.triMinMax.resize(g.triangleCount() * 4);
    for (std::size_t i = 0; i < g.triangleCount(); ++i) {
        const Vec3& a = g.vertices[static_cast<std::size_t>(g.triangles[i * 3])];
        const Vec3& b = g.vertices[static_cast<std::size_t>(g.triangles[i * 3 + 1])];
        const Vec3& c = g.vertices[static_cast<std::size_t>(g.triangles[i * 3 + 2])];
        job.triMinMax[i * 4 + 0] = std::min({a.x, b.x, c.x});
        job.triMinMax[i * 4 + 1] = std::min({a.z, b.z, c.z});
        job.triMinMax[i * 4 + 2] = std::max({a.x, b.x, c.x});
        job.triMinMax[i * 4 + 3] = std::max({a.z, b.z, c.z});
    }
    const float tileWorld = static_cast<float>(s.tileSize) * s.cellSize;
    // At least one tile each way, so that a very narrow level still gets a grid. An extent of 100
    // with tiles of 16 needs 7.
    const int gw = std::max(1, static_cast<int>(std::ceil((bmax[0] - bmin[0]) / tileWorld)));
    const int gh = std::max(1, static_cast<int>(std::ceil((bmax[2] - bmin[2]) / tileWorld)));
    // Tile and polygon numbers share 22 bits of a Detour reference. A grid of 7 by 5 is 35 tiles,
    // rounded up to 64: 6 bits for tiles and 16 left for polygons, 65536 per tile. The cap of 14
    // bits allows 16384 tiles and still leaves 8 bits, 256 polygons per tile.
    const unsigned tileBits = std::min(ilog2(nextPow2(static_cast<unsigned>(gw * gh))), 14u);
    if ((1u << tileBits) < static_cast<unsigned>(gw * gh)) {
        log::error("navigation: the level needs {} tiles, more than a mesh holds; raise the tile size or the cell size", gw * gh);
        return false;
    }
    const unsigned polyBits = 22 - tileBits;

    dtNavMeshParams mp{};
    std::memcpy(mp.orig, bmin, sizeof(mp.orig));
    mp.tileWidth = tileWorld;
    mp.tileHeight = tileWorld;
    mp.maxTiles = 1 << tileBits;
    mp.maxPolys = 1 << polyBits;

    // Tiles are independent: build them side by side, then add them in a fixed order.
    const int count = gw * gh;
    // Sized before the threads start and never resized while they run, so each worker can write
    // its own slots without a lock.
    std::vector<TileData> tiles(static_cast<std::size_t>(count));
    std::atomic<int> next{0};
    std::mutex errorLock;
    std::string firstError;
    auto worker = [&] {
        BuildContext ctx;
        // The atomic counter hands out each index once. Tiles are numbered row by row: with gw at
        // 7, index 16 is column 2 of row 2.
        for (int i = next++; i < count; i = next++) tiles[static_cast<std::size_t>(i)] = buildTile(job, i % gw, i / gw, ctx);
        if (!ctx.firstError.empty()) {
            std::lock_guard<std::mutex> lock(errorLock);
            if (firstError.empty()) firstError = ctx.firstError;
        }
    };
    // hardware_concurrency may return 0 when it does not know, hence the minimum of one. More
    // threads than tiles would find no work.
    unsigned threads = s.threads > 0 ? static_cast<unsigned>(s.threads) : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, static_cast<unsigned>(count));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works as well.
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(worker);
    worker();
    // Joined before the results are read and before the locals that the workers refer to go away.
    for (auto& t : pool) t.join();
    // Logged but not fatal: the tiles that did come out are still used.
    if (!firstError.empty()) log::error("navigation: {}", firstError);

    built.params = mp;
    built.tiles.clear();
    // Copies into `built` in index order, whichever thread finished first, so the thread count
    // does not change the order in the baked file. Detour's buffers are freed here.
    for (auto& t : tiles) {
        if (!t.data) continue;
        built.tiles.push_back({std::vector<unsigned char>(t.data, t.data + t.size), t.polys});
        dtFree(t.data);
    }
    int polygons = 0;
    for (const auto& t : built.tiles) polygons += t.polys;
    if (polygons == 0) {
        log::error("navigation: nothing in the {} NavStatic triangles is walkable for the agent; there is no navigation mesh",
                   g.triangleCount());
        built = {};
        return false;
    }
    if (!useTiles(built)) return false;
    // Set after useTiles, which clears the statistics.
    stats.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return true;
}

// `report` separates the two callers. A fresh build passes true: failures are logged and a refused
// tile is skipped. A baked file passes false: the first refusal fails the whole mesh without a log
// line, and buildOrReuse then logs and rebuilds.
bool NavMeshSystem::Impl::useTiles(const NavTiles& tiles, bool report) {
    const NavMeshSettings& s = settings;
    destroyMesh();
    // The caller has set this count already, so it is carried over the reset.
    const std::size_t triangles = stats.inputTriangles;
    stats = {};
    stats.inputTriangles = triangles;
    mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&tiles.params))) {
        if (report) log::error("navigation: the navigation mesh could not be set up");
        destroyMesh();
        return false;
    }
    for (const auto& t : tiles.tiles) {
        // Detour keeps (and frees) its own copy of each tile's data.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.data.size()), DT_ALLOC_PERM));
        if (!data) continue;
        std::memcpy(data, t.data.data(), t.data.size());
        // With DT_TILE_FREE_DATA the mesh owns the buffer once the tile is added; after a refusal
        // it is still ours to free.
        if (dtStatusFailed(mesh->addTile(data, static_cast<int>(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            if (report) continue;  // a fresh build goes on without the odd tile Detour refuses
            destroyMesh();         // a read one is not to be trusted at all
            return false;
        }
        ++stats.tiles;
        stats.polygons += t.polys;
    }
    query = dtAllocNavMeshQuery();
    crowd = dtAllocCrowd();
    // 4096 is the number of search nodes a query may use. The crowd derives its own search boxes
    // from the largest agent radius given here, which is at least 2.
    if (!query || dtStatusFailed(query->init(mesh, 4096)) || !crowd ||
        !crowd->init(std::max(1, s.maxAgents), std::max(s.agentRadius, 2.f), mesh)) {
        if (report) log::error("navigation: the path queries could not be set up");
        destroyMesh();
        return false;
    }
    // The crowd does not use the system's filter but has its own; agents use number 0 because
    // their parameters leave the filter type at zero.
    crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
    // Agents known from before join the new crowd. Destinations are set again because the stored
    // target point was snapped to the previous mesh.
    for (auto& p : agents) {
        p->appliedSpeed = -1;
        place(*p, p->agent->transform().position());
        if (p->agent->hasDestination()) setDestination(*p, p->agent->destination());
    }
    return true;
}

// Looks in a tight box first, then in growing cubes. Returns 0 when nothing is found. `out` has
// the lift taken off, so a caller that passes it on to Detour must add it again.
dtPolyRef NavMeshSystem::Impl::nearest(Vec3 p, float reach, Vec3& out, bool* onMesh) const {
    if (onMesh) *onMesh = false;
    if (!query) return 0;
    const float climb = std::max(settings.agentMaxClimb, settings.cellHeight * 2);
    // Standing on the mesh: within a couple of voxels across and a step up or down.
    const float across = std::max(settings.agentRadius, settings.cellSize * 2);
    const float nearExt[3] = {across, std::max(settings.agentHeight, climb * 2), across};
    dtPolyRef ref = 0;
    float pt[3] = {p.x, p.y, p.z};
    if (dtStatusSucceed(query->findNearestPoly(&p.x, nearExt, &filter, &ref, pt)) && ref) {
        // Measured on the ground plane alone, since the height may differ by a step or by the
        // voxel lift.
        const float dx = pt[0] - p.x, dz = pt[2] - p.z;
        if (onMesh) *onMesh = std::sqrt(dx * dx + dz * dz) <= settings.cellSize * 2 + 1e-3f;
        out = Vec3(pt[0], pt[1] - lift(), pt[2]);
        return ref;
    }
    // Half sizes of 4, 16, 64 and so on, up to twice the reach. A reach of 2 allows one try, at 4;
    // a reach of 10000 allows seven, the last at 16384. `onMesh` stays false for whatever is found
    // here.
    for (float ext = 4; ext <= std::max(reach, 4.f) * 2; ext *= 4) {
        const float e[3] = {ext, ext, ext};
        if (dtStatusSucceed(query->findNearestPoly(&p.x, e, &filter, &ref, pt)) && ref) {
            out = Vec3(pt[0], pt[1] - lift(), pt[2]);
            return ref;
        }
    }
    return 0;
}

// --- agents --------------------------------------------------------------------------------------

void NavMeshSystem::Impl::addAgent(NavAgent& a) {
    // Adding an agent twice does nothing. The proxy is allocated on its own, so the agent's
    // pointer to it holds when the vector grows or is reordered.
    if (a.proxy_) return;
    auto owned = std::make_unique<NavAgentProxy>();
    owned->agent = &a;
    owned->handle = &a;
    owned->slot = agents.size();
    a.proxy_ = owned.get();
    agents.push_back(std::move(owned));
    // Without a crowd the agent is just remembered, and useTiles places it later.
    if (crowd) {
        place(*a.proxy_, a.transform().position());
        if (a.hasDestination()) setDestination(*a.proxy_, a.destination());
    }
}

void NavMeshSystem::Impl::removeAgent(NavAgent& a) {
    NavAgentProxy* p = a.proxy_;
    if (!p) return;
    leaveCrowd(*p);
    a.proxy_ = nullptr;
    const std::size_t slot = p->slot;
    // The last proxy takes the freed slot, which avoids shifting the rest. Removing slot 1 of 4
    // moves slot 3 to 1, and its stored slot must follow or its own removal would hit the wrong
    // entry.
    if (slot != agents.size() - 1) {
        std::swap(agents[slot], agents.back());
        agents[slot]->slot = slot;
    }
    agents.pop_back();
}

void NavMeshSystem::Impl::leaveCrowd(NavAgentProxy& p) {
    if (crowd && p.idx >= 0) crowd->removeAgent(p.idx);
    p.idx = -1;
}

// Unless forced, does nothing while speed, acceleration, radius and height are what was last
// applied. The values remembered are the agent's own, before clamping, so a clamped value does not
// count as a change every step.
void NavMeshSystem::Impl::applyParams(NavAgentProxy& p, bool force) {
    if (!crowd || p.idx < 0) return;
    NavAgent& a = *p.agent;
    // Being stopped is passed on as speed 0, which step also looks for to halt the agent at once.
    const float speed = a.isStopped() ? 0.f : a.speed();
    if (!force && speed == p.appliedSpeed && a.acceleration == p.appliedAccel && a.radius == p.appliedRadius && a.height == p.appliedHeight)
        return;
    p.appliedSpeed = speed;
    p.appliedAccel = a.acceleration;
    p.appliedRadius = a.radius;
    p.appliedHeight = a.height;
    dtCrowdAgentParams ap{};
    // Infinite or NaN sizes fall back to the defaults, others are clamped. An acceleration that is
    // not positive becomes 8.
    ap.radius = std::clamp(std::isfinite(a.radius) ? a.radius : 0.5f, 0.05f, 10.f);
    ap.height = std::clamp(std::isfinite(a.height) ? a.height : 2.f, 0.1f, 50.f);
    ap.maxAcceleration = std::isfinite(a.acceleration) && a.acceleration > 0 ? a.acceleration : 8.f;
    ap.maxSpeed = speed;
    // Both ranges grow with the agent: a radius of 0.5 looks 6 around for neighbours and
    // straightens its path up to 15 ahead.
    ap.collisionQueryRange = ap.radius * 12;
    ap.pathOptimizationRange = ap.radius * 30;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE |
                     DT_CROWD_SEPARATION;
    ap.obstacleAvoidanceType = 0;
    ap.separationWeight = 2;
    crowd->updateAgentParameters(p.idx, &ap);
}

// Leaves the crowd first, so an agent never holds two places in it, and a failure leaves it
// outside with idx at -1.
bool NavMeshSystem::Impl::place(NavAgentProxy& p, Vec3 at) {
    leaveCrowd(p);
    if (!crowd) return false;
    NavAgent& a = *p.agent;
    Vec3 pos;
    bool onMesh = false;
    const dtPolyRef ref = nearest(at, settings.agentHeight, pos, &onMesh);
    // Within an agent radius of the mesh is close enough to stand on it.
    if (!ref || glm::distance(Vec2(pos.x, pos.z), Vec2(at.x, at.z)) > std::max(settings.agentRadius, settings.cellSize * 2) + 1e-3f) {
        if (!p.reportedOffMesh)
            log::error("{}: NavAgent at ({}, {}, {}) is not on the navigation mesh; it stays where it is", a.object().path(), at.x, at.y, at.z);
        p.reportedOffMesh = true;
        // Remembers where it failed, so step does not try again until the object has moved from
        // there.
        p.written = at;
        return false;
    }
    p.reportedOffMesh = false;
    dtCrowdAgentParams ap{};
    ap.radius = 0.5f;
    ap.height = 2;
    pos.y += lift();
    p.idx = crowd->addAgent(&pos.x, &ap);
    if (p.idx < 0) {
        log::error("{}: NavAgent cannot join: the navigation holds {} agents at most", a.object().path(), settings.maxAgents);
        return false;
    }
    applyParams(p, true);
    // A newly joined agent has no target in the crowd. Forgetting the last request keeps
    // requestTarget from taking the same target as already asked.
    p.requested = Vec3(std::numeric_limits<float>::quiet_NaN());
    if (p.wantsTarget || a.hasDestination()) requestTarget(p);
    // The transform stays put until the agent moves: a small snap to the mesh would read as a teleport.
    p.written = a.transform().position();
    return true;
}

bool NavMeshSystem::Impl::setDestination(NavAgentProxy& p, Vec3 dest) {
    NavAgent& a = *p.agent;
    if (!query) {
        // No mesh yet: the wish is noted, and useTiles sets the destination again for agents that
        // have one.
        p.wantsTarget = true;
        return false;
    }
    Vec3 pt;
    bool onMesh = false;
    // A reach this large finds the mesh from almost anywhere in a level, so a far-off destination
    // still gives a point to walk to.
    const dtPolyRef ref = nearest(dest, 1e4f, pt, &onMesh);
    if (!ref) {
        log::error("{}: NavAgent destination ({}, {}, {}) has no navigation mesh anywhere near; it stays", a.object().path(), dest.x,
                   dest.y, dest.z);
        return false;
    }
    if (!onMesh) {
        if (!a.offMeshLogged_)
            log::warn("{}: NavAgent destination ({}, {}, {}) is off the navigation mesh; it walks to the nearest point ({}, {}, {})",
                      a.object().path(), dest.x, dest.y, dest.z, pt.x, pt.y, pt.z);
        a.offMeshLogged_ = true;
    } else {
        a.offMeshLogged_ = false;
    }
    a.target_ = pt;
    p.wantsTarget = true;
    requestTarget(p);
    return true;
}

// Does nothing until the agent is in the crowd and wants a target. wantsTarget stays set
// meanwhile, so place can ask again when it joins.
void NavMeshSystem::Impl::requestTarget(NavAgentProxy& p) {
    if (!crowd || p.idx < 0 || !p.wantsTarget) return;
    NavAgent& a = *p.agent;
    const Vec3 t = a.target_;
    // A target that moves a little each frame is not asked for again every frame.
    if (!std::isnan(p.requested.x) && glm::distance(t, p.requested) < 0.1f) return;
    // target_ is a bare point, so the polygon it lies on is looked up again in the present mesh.
    Vec3 pt;
    const dtPolyRef ref = nearest(t, 1e4f, pt);
    if (!ref) return;
    pt.y += lift();
    crowd->requestMoveTarget(p.idx, ref, &pt.x);
    p.requested = t;
    a.pending_ = true;
    // The straight distance stands in until the path is found and step can measure it.
    a.remaining_ = glm::distance(a.transform().position(), t);
}

// Adds up the straight pieces between the corners of the agent's remaining corridor: corners at
// (0,0,0), (3,0,0) and (3,0,4) give 3 + 4 = 7. An empty corridor gives 0.
float NavMeshSystem::Impl::pathLength(const dtCrowdAgent& ag) const {
    const dtPathCorridor& c = ag.corridor;
    if (c.getPathCount() == 0) return 0;
    float pts[kMaxPath * 3];
    int n = 0;
    query->findStraightPath(ag.npos, c.getTarget(), c.getPath(), c.getPathCount(), pts, nullptr, nullptr, &n, kMaxPath);
    float len = 0;
    for (int i = 1; i < n; ++i) len += dtVdist(&pts[(i - 1) * 3], &pts[i * 3]);
    return len;
}

// Transforms go in first, then the crowd updates, then positions come out. `written` ties the
// passes together: a transform that differs from it by more than a millimetre was moved by other
// code, and that move wins over the crowd's position.
void NavMeshSystem::Impl::step(float dt) {
    if (!crowd) return;
    for (auto& owned : agents) {
        NavAgentProxy& p = *owned;
        NavAgent& a = *p.agent;
        const Vec3 pos = a.transform().position();
        if (p.idx < 0) {
            // Not on the mesh yet: try again once something moved it.
            if (glm::distance(pos, p.written) > 1e-3f || std::isnan(p.written.x)) place(p, pos);
            continue;
        }
        if (glm::distance(pos, p.written) > 1e-3f) {
            // Moved by someone else: the agent goes with it and plans again from there.
            place(p, pos);
            if (p.idx < 0) continue;
        }
        applyParams(p, false);
    }
    crowd->update(dt, nullptr);
    for (auto& owned : agents) {
        NavAgentProxy& p = *owned;
        if (p.idx < 0) continue;
        NavAgent& a = *p.agent;
        dtCrowdAgent* ag = crowd->getEditableAgent(p.idx);
        if (!ag || !ag->active) continue;
        // A top speed of 0 alone would let the crowd slow the agent by its acceleration; clearing
        // the current, planned and desired velocity stops it now.
        if (p.appliedSpeed == 0) {
            // Speed 0 stops it where it stands, with no glide.
            dtVset(ag->vel, 0, 0, 0);
            dtVset(ag->nvel, 0, 0, 0);
            dtVset(ag->dvel, 0, 0, 0);
        }
        Transform& t = a.transform();
        const Vec3 np(ag->npos[0], ag->npos[1] - lift(), ag->npos[2]);
        const Vec3 vel(ag->vel[0], ag->vel[1], ag->vel[2]);
        if (glm::distance(np, t.position()) > 1e-5f) t.setPosition(np);
        // Takes what the transform reports back, so that the next step does not mistake this move
        // for one made elsewhere.
        p.written = t.position();
        a.velocity_ = vel;
        const float flat = std::sqrt(vel.x * vel.x + vel.z * vel.z);
        // Below 0.1 the direction of travel is mostly noise, and the agent would twitch when
        // nearly still.
        if (a.updateRotation && flat > 0.1f && dt > 0) {
            // Yaw is measured from +Z towards +X: moving along +Z gives 0, along +X gives 90.
            const float want = glm::degrees(std::atan2(vel.x, vel.z));
            const Vec3 f = t.forward();
            const float have = glm::degrees(std::atan2(f.x, f.z));
            // Brings the difference into -180..180, so the turn goes the short way. Wanting 170
            // while facing -170 differs by 340: 880 mod 360 is 160, less 180 is -20. The 540 keeps
            // fmod's input positive.
            float diff = std::fmod(want - have + 540.f, 360.f) - 180.f;
            // At 120 degrees per second, a step of 0.02 s turns 2.4 degrees at most.
            const float maxTurn = std::max(0.f, a.angularSpeed) * dt;
            diff = std::clamp(diff, -maxTurn, maxTurn);
            // Replaces the whole rotation with a yaw, so any tilt of the object is lost while it
            // turns.
            t.setRotation(glm::angleAxis(glm::radians(have + diff), Vec3(0, 1, 0)));
        }
        const bool moving = ag->targetState == DT_CROWDAGENT_TARGET_VALID;
        a.pending_ = ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                     ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
        if (moving) {
            a.remaining_ = pathLength(*ag);
            // Even with a stopping distance of 0 the agent counts as arrived within 0.05, as it
            // rarely lands on the exact point.
            const float stopAt = std::max(a.stoppingDistance, 0.05f);
            // While a new plan is due the corridor may be out of date, so its length is not taken
            // as arrival. On arrival the request is forgotten as well, so the same destination can
            // be given again.
            if (a.remaining_ <= stopAt && !ag->targetReplan) {
                crowd->resetMoveTarget(p.idx);
                dtVset(ag->vel, 0, 0, 0);
                a.velocity_ = Vec3(0);
                p.wantsTarget = false;
                p.requested = Vec3(std::numeric_limits<float>::quiet_NaN());
            }
        } else if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            a.remaining_ = std::numeric_limits<float>::infinity();
        }
    }
}

// --- NavMeshSystem ---------------------------------------------------------------------------------

NavMeshSystem::NavMeshSystem(NavMeshSettings settings) : impl_(std::make_unique<Impl>()) { impl_->settings = settings; }
// Defined here because the unique_ptr needs the full Impl to delete it, and the public header only
// names that type.
NavMeshSystem::~NavMeshSystem() = default;

NavMeshSystem* NavMeshSystem::current() {
    World* w = World::current();
    return w ? w->system<NavMeshSystem>() : nullptr;
}

const NavMeshSettings& NavMeshSystem::settings() const { return impl_->settings; }
void NavMeshSystem::setSettings(const NavMeshSettings& s) { impl_->settings = s; }
// useTiles sets up the crowd last and tears everything down on failure, so a crowd means that the
// mesh and the query exist too.
bool NavMeshSystem::ready() const { return impl_->crowd != nullptr; }
const NavBuildStats& NavMeshSystem::stats() const { return impl_->stats; }
void NavMeshSystem::clear() { impl_->destroyMesh(); }

bool NavMeshSystem::build(const NavGeometry& geometry) { return impl_->buildTiles(geometry); }

bool NavMeshSystem::build(World& w) { return impl_->buildTiles(gather(w)); }

NavGeometry NavMeshSystem::gather(World& w) const {
    NavGeometry g;
    const bool all = impl_->settings.includeInactive;
    // Walks the tree with the mark in force. A NavStatic applies to its object and everything
    // below until a child has an enabled one of its own, so an obstacle can sit under a walkable
    // floor. The lambda receives itself as an argument in order to recurse.
    auto gather = [&](auto&& self, Object& o, const NavStatic* mark) -> void {
        // Returning here skips the children as well.
        if (!all && !o.activeInScene()) return;
        if (o.destroying()) return;
        if (auto n = o.getComponent<NavStatic>(); n && n->enabled()) mark = n;
        if (mark) {
            const bool walk = mark->area == NavArea::Walkable;
            const Transform& t = o.transform();
            for (auto& comp : o.components()) {
                auto* c = dynamic_cast<Collider*>(comp.get());
                // Triggers block nobody, and a collider whose shape check reports a problem is
                // passed over. Of the rest, boxes and meshes give triangles; other collider types
                // add none.
                if (!c || !c->enabled() || c->isTrigger() || !c->checkShape().empty()) continue;
                if (auto box = dynamic_cast<BoxCollider*>(c)) {
                    const Vec3 h = box->size() * 0.5f;
                    Vec3 v[8];
                    // Each corner goes through the transform by itself, so scaling is kept; addBox
                    // takes a size and a rotation and would need it worked out first.
                    for (int i = 0; i < 8; ++i)
                        v[i] = t.transformPoint(box->center() + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
                    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
                    for (const auto& f : kFaces) {
                        g.addTriangle(v[f[0]], v[f[1]], v[f[2]], walk);
                        g.addTriangle(v[f[0]], v[f[2]], v[f[3]], walk);
                    }
                } else if (auto mesh = dynamic_cast<MeshCollider*>(c)) {
                    const auto& vs = mesh->vertices();
                    const auto& ts = mesh->triangles();
                    // Indices left over at the end that do not fill a triangle are ignored.
                    for (std::size_t i = 0; i + 2 < ts.size(); i += 3)
                        g.addTriangle(t.transformPoint(vs[static_cast<std::size_t>(ts[i])]), t.transformPoint(vs[static_cast<std::size_t>(ts[i + 1])]),
                                      t.transformPoint(vs[static_cast<std::size_t>(ts[i + 2])]), walk);
                }
            }
        }
        for (Transform* c : o.transform().children()) self(self, c->object(), mark);
    };
    for (Object* r : w.roots()) gather(gather, *r, nullptr);
    return g;
}

void NavMeshSystem::setBakeFolder(std::filesystem::path folder) { impl_->bakeFolder = std::move(folder); }
const std::filesystem::path& NavMeshSystem::bakeFolder() const { return impl_->bakeFolder; }

std::filesystem::path NavMeshSystem::bakeFile(std::string_view sceneName) const {
    // No folder means no baking; callers see the empty path and build directly.
    if (impl_->bakeFolder.empty()) return {};
    // Scene names are the game's own, but keep the file name to plain characters all the same.
    std::string name = sceneName.empty() ? std::string("_") : std::string(sceneName);
    // "Cave 2/b" becomes "Cave_2_b". The cast matters because isalnum is undefined for negative
    // char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return impl_->bakeFolder / (name + ".navmesh");
}

// Returns an empty string when the file matches this geometry and these settings. It reads and
// decodes the file but leaves the mesh in use alone.
std::string NavMeshSystem::checkBake(const std::filesystem::path& file, const NavGeometry& geometry) const {
    NavTiles tiles;
    std::string why;
    switch (navbake::load(file, navbake::geometryHash(geometry, impl_->settings), tiles, why)) {
        case navbake::Read::Ok: return "";
        case navbake::Read::Missing: return "missing";
        case navbake::Read::Stale: return "stale (" + why + ")";
        case navbake::Read::Damaged: break;
    }
    return "damaged (" + why + ")";
}

// Uses the baked tiles when they fit, and otherwise builds and writes a new file. Without a bake
// folder it just builds. False means there is no mesh; a file that cannot be written is a warning
// only.
bool NavMeshSystem::buildOrReuse(const NavGeometry& g, std::string_view sceneName) {
    Impl& im = *impl_;
    const std::filesystem::path file = bakeFile(sceneName);
    if (file.empty()) return im.buildTiles(g);
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t hash = navbake::geometryHash(g, im.settings);
    NavTiles tiles;
    std::string why;
    navbake::Read read = navbake::load(file, hash, tiles, why);
    if (read == navbake::Read::Ok) {
        // Set before useTiles, which keeps this count but clears the other statistics. For the
        // same reason `bake` is set after it.
        im.stats.inputTriangles = g.triangleCount();
        if (im.useTiles(tiles, false)) {
            im.stats.bake = NavBake::Reused;
            im.stats.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            return true;
        }
        // The file decoded well but Detour would not take it; from here it is logged and replaced
        // like a damaged one.
        read = navbake::Read::Damaged;
        why = "Detour refused its tiles";
    }
    if (read == navbake::Read::Stale) log::info("navigation: {} is {}; building it again", file.string(), why);
    if (read == navbake::Read::Damaged) log::warn("navigation: {} is damaged ({}); building it again", file.string(), why);
    if (!im.buildTiles(g)) return false;
    im.stats.bake = read == navbake::Read::Stale     ? NavBake::RemadeStale
                    : read == navbake::Read::Damaged ? NavBake::RemadeDamaged
                                                     : NavBake::Made;
    if (std::string err = navbake::save(file, navbake::encode(im.built, hash)); !err.empty())
        log::warn("navigation: cannot keep the mesh in {}: {}", file.string(), err);
    // Detour has its own copy of the tiles by now, so this one is released.
    im.built = {};
    return true;
}

std::optional<Vec3> NavMeshSystem::samplePosition(Vec3 p, float maxDistance) const {
    if (!impl_->query || !(maxDistance >= 0)) return std::nullopt;
    const float e[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(impl_->query->findNearestPoly(&p.x, e, &impl_->filter, &ref, pt)) || !ref) return std::nullopt;
    const Vec3 out(pt[0], pt[1] - impl_->lift(), pt[2]);
    // The search box reaches further at its corners than maxDistance does, about 1.73 for a
    // distance of 1, so the true distance is checked as well. NaN distances were refused above.
    if (glm::distance(out, p) > maxDistance) return std::nullopt;
    return out;
}

std::vector<Vec3> NavMeshSystem::findPath(Vec3 from, Vec3 to, bool* complete) const {
    std::vector<Vec3> out;
    if (complete) *complete = false;
    Impl& im = *impl_;
    if (!im.query) return out;
    Vec3 a, b;
    bool bOn = false;
    // The start must lie near the mesh, since it is searched for within a few metres; the end may
    // be far off and is moved to the nearest point.
    const dtPolyRef ra = im.nearest(from, im.settings.agentHeight, a);
    const dtPolyRef rb = im.nearest(to, 1e4f, b, &bOn);
    if (!ra || !rb) return out;
    a.y += im.lift();
    b.y += im.lift();
    dtPolyRef path[kMaxPath];
    int n = 0;
    const dtStatus st = im.query->findPath(ra, rb, &a.x, &b.x, &im.filter, path, &n, kMaxPath);
    if (dtStatusFailed(st) || n == 0) return out;
    Vec3 end = b;
    // When the end polygon was not reached, the path stops at the point of its last polygon that
    // is closest to the goal.
    if (path[n - 1] != rb) im.query->closestPointOnPoly(path[n - 1], &b.x, &end.x, nullptr);
    float pts[kMaxPath * 3];
    int np = 0;
    im.query->findStraightPath(&a.x, &end.x, path, n, pts, nullptr, nullptr, &np, kMaxPath);
    for (int i = 0; i < np; ++i) out.emplace_back(pts[i * 3], pts[i * 3 + 1] - im.lift(), pts[i * 3 + 2]);
    // Complete needs all three: the goal itself is on the mesh, the path ends in its polygon, and
    // Detour did not report a partial result.
    if (complete) *complete = bOn && path[n - 1] == rb && !(st & DT_PARTIAL_RESULT);
    return out;
}

void NavMeshSystem::fixedStep(World&, float dt) { impl_->step(dt); }

void NavMeshSystem::sceneStarted(World& w, Scene& s) {
    // Menus and other flat screens mark nothing walkable: they simply have no navigation mesh.
    bool marked = false;
    for (Object* r : w.roots()) marked = marked || r->getComponentInChildren<NavStatic>(true) != nullptr;
    if (!marked) {
        // Drops whatever mesh was there before, so agents in this scene do not walk on it.
        impl_->destroyMesh();
        return;
    }
    // The result is not needed: a failed build has logged its reason, and the scene runs without a
    // mesh.
    buildOrReuse(gather(w), s.name());
}

// Agents still registered leave the crowd but keep their proxies, and join again when the next
// mesh is ready.
void NavMeshSystem::sceneEnding(World&, Scene&) { impl_->destroyMesh(); }

}  // namespace ds
