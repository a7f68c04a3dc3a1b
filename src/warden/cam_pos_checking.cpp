/*
 * Eases the camera toward one viewpoint per frame, chosen by the first active page among the first
 * six children of the customization panel. The page's index doubles as the viewpoint's index, so
 * both lists must keep the same order.
 */
#include "warden/cam_pos_checking.hpp"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/core/world.hpp"
#include "warden/refs.hpp"
#include "warden/traffic_game_manager.hpp"

void CamPosChecking::update() {
    TrafficGameManager* gm = TrafficGameManager::instance();
    if (!gm) return;
    const ds::Transform& pages = gm->CustomizationPanel->transform();
    std::size_t page = 0;
    for (; page < 6 && page < pages.childCount(); ++page)
        if (pages.child(page).object().activeInScene()) break;
    if (page >= 6 || page >= pages.childCount()) return;  // no page open: stay

    ds::Transform* parent = transform().parent();
    if (!parent) throw ds::MissingReference(object().path() + " has no parent holding the booth's viewpoints");
    const ds::Vec3 goal = parent->child(2).child(page).position();
    const ds::Vec3 here = transform().position();
    const ds::Vec3 d = goal - here;
    // A squared length: within 0.00001 units the camera counts as arrived.
    if (glm::dot(d, d) < 1e-10f) return;
    // A fixed share of the way each frame: quick at first, slowing as it nears.
    const float f = std::min(1.f, 2.f * ds::Time::deltaTime());
    // At 0.02 s a frame f is 0.04; the cap at 1 keeps a frame over half a second from
    // overshooting.
    transform().setPosition(here + d * f);
}

void CamPosChecking::describe(ds::ClassInfo<CamPosChecking>&) {}
DS_REGISTER(CamPosChecking)
