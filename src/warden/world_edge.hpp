#pragma once
// The town's last safety net: anything with a body that still falls below the world (past the
// barriers, through a gap) is put back on the nearest road, facing along it, at rest.
#include <vector>

#include "platform/core/world.hpp"

class WorldEdge : public ds::Behaviour {
    DS_CLASS(WorldEdge)

    std::vector<ds::Handle<ds::Object>> roads;  // flat boxes: their scale is the road's size
    float floor = -5;                           // below this height a body has fallen out
    float endMargin = 4;                        // how far from a road's end it is put back

    void start() override;
    void fixedUpdate() override;

    // Puts the object on the nearest road, facing along it the way closest to its heading.
    void putBack(ds::Object& o);

private:
    std::vector<ds::Handle<ds::Object>> bodies_;
};
