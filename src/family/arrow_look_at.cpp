/*
 * Picks the first objective from the level the GameManager settled on, then turns towards Target
 * each frame. Other code reaches the arrow through the static handle, which start sets and
 * onDestroy clears.
 */
#include "family/arrow_look_at.hpp"

#include <cmath>

#include "family/game_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/services/prefs.hpp"
#include "state/keys.hpp"

ds::Handle<ArrowLookAt> ArrowLookAt::instance_;

ArrowLookAt* ArrowLookAt::instance() { return instance_.get(); }

ds::Object* ArrowLookAt::firstTarget(ds::Transform& root, int level) {
    switch (level) {
        // Level 5, for example, points at the fourth child, since children count from 0.
        case 5: return &root.child(3).object();
        case 6: return &root.child(2).object();
        case 7: return &root.child(1).child(0).object();
        default: return &root.child(1).object();
    }
}

void ArrowLookAt::start() {
    instance_ = this;
    // GameManager fills in its instance and level in awake, so both are ready by the time this
    // start runs.
    GameManager* gm = GameManager::instance();
    if (!gm) throw ds::MissingReference("no GameManager in this scene for the arrow's first target");
    // The controller has already set the level (it plays 0 for a saved value it cannot play).
    const int level = gm->currentLevel;
    Target = firstTarget(gm->levels->transform().child(static_cast<std::size_t>(level)), level);
}

void ArrowLookAt::onDestroy() {
    // Clears the handle only if it is still this arrow's, so a newer arrow that has registered
    // keeps it.
    if (instance_.get() == this) instance_.reset();
}

void ArrowLookAt::update() {
    ds::Object* t = Target.get();
    if (!t) return;
    ds::Transform& me = transform();
    const ds::Vec3 d = t->transform().position() - me.position();
    // The limit is on the squared distance, so it means 0.0001 units. Normalising a zero vector
    // would divide by zero, and the negated test also stops on NaN.
    if (!(glm::dot(d, d) > 1e-8f)) return;
    const ds::Vec3 dir = glm::normalize(d);
    // Straight up or down has no heading; keep the last one.
    if (std::abs(dir.y) > 0.9999f) return;
    me.lookAt(t->transform().position());
}

void ArrowLookAt::describe(ds::ClassInfo<ArrowLookAt>& c) { c.field("Target", &ArrowLookAt::Target); }
DS_REGISTER(ArrowLookAt)
