/*
 * Keeps the list of enabled indicators, turns it into elements to draw, and works out where
 * markers and labels land on screen. Enabling or disabling an indicator edits the handle list and
 * marks it dirty; the elements are built from it later, by refresh() or at the end of the frame.
 * Each element is a snapshot, so a target that moves keeps its old position there until the next
 * rebuild. place() and labelBox() read no service state and work in pixels with y growing
 * downwards.
 */
#include "platform/services/nav_indicators.hpp"

#include <algorithm>
#include <cmath>

namespace ds {

// A target that was set and has gone is no target, not this object.
Object* NavIndicator::targetObject() const { return target.id() ? target.get() : &object(); }

void NavIndicator::onEnable() {
    if (auto* s = world().system<NavIndicatorService>()) s->add(*this);
}

void NavIndicator::onDisable() {
    if (auto* s = world().system<NavIndicatorService>()) s->remove(*this);
}

void NavIndicator::describe(ClassInfo<NavIndicator>& c) {
    c.inherits<Behaviour>()
        .field("target", &NavIndicator::target)
        .field("color", &NavIndicator::color)
        .field("label", &NavIndicator::label)
        .method("SetTarget", &NavIndicator::SetTarget);
}
DS_REGISTER(NavIndicator)

NavIndicatorService* NavIndicatorService::current() {
    World* w = World::current();
    return w ? w->system<NavIndicatorService>() : nullptr;
}

void NavIndicatorService::add(NavIndicator& i) {
    Handle<NavIndicator> h(&i);
    // Enabling an indicator already listed leaves one entry, so it cannot get two markers.
    if (std::find(enabled_.begin(), enabled_.end(), h) == enabled_.end()) enabled_.push_back(h);
    dirty_ = true;
}

void NavIndicatorService::remove(NavIndicator& i) {
    std::erase(enabled_, Handle<NavIndicator>(&i));
    dirty_ = true;
}

void NavIndicatorService::refresh() {
    ++refreshes_;
    // Rebuilds even when nothing is dirty, because a moved target does not set the flag.
    rebuild();
}

void NavIndicatorService::rebuild() {
    dirty_ = false;
    // Handles of destroyed indicators go first, so get() in the loop below has an object to
    // return.
    std::erase_if(enabled_, [](const Handle<NavIndicator>& h) { return !h; });
    elements_.clear();
    for (const auto& h : enabled_) {
        NavIndicator* i = h.get();
        Object* t = i->targetObject();
        // A skipped indicator stays in enabled_, so a later rebuild can show it once its object is
        // active again.
        if (!t || !i->isActiveAndEnabled()) continue;
        elements_.push_back({h, Handle<Object>(t), t->transform().position(), i->color, i->label});
    }
}

void NavIndicatorService::endOfFrame(World&) {
    if (dirty_) rebuild();
}

std::optional<NavIndicatorService::Box> NavIndicatorService::labelBox(Vec2 at, Vec2 size, float gap, Vec2 screen,
                                                                     const std::vector<Box>& keepOut) {
    // With at (100, 20), size 40x20 and gap 5, the box above would span y -5 to 15 and is
    // rejected; the one below spans 25 to 45 and is tried next.
    const Vec2 half = size * 0.5f;
    const Vec2 centres[] = {at - Vec2(0, gap + half.y), at + Vec2(0, gap + half.y), at + Vec2(gap + half.x, 0),
                            at - Vec2(gap + half.x, 0)};
    for (Vec2 c : centres) {
        const Box b{c - half, c + half};
        if (b.min.x < 0 || b.min.y < 0 || b.max.x > screen.x || b.max.y > screen.y) continue;
        const bool clear = std::none_of(keepOut.begin(), keepOut.end(), [&](const Box& k) {
            // Strict comparisons: boxes that only share an edge do not overlap.
            return b.min.x < k.max.x && k.min.x < b.max.x && b.min.y < k.max.y && k.min.y < b.max.y;
        });
        if (clear) return b;
    }
    return std::nullopt;
}

NavIndicatorService::Placement NavIndicatorService::place(const Mat4& viewProjection, Vec3 target, Vec2 screen,
                                                          float margin, const std::vector<Box>& keepOut) {
    Placement out;
    const Vec4 clip = viewProjection * Vec4(target, 1);
    const bool behind = clip.w <= 1e-4f;
    // Behind the camera the division by a negative w mirrors both axes; the way to turn is the
    // unmirrored side (a target behind the right shoulder is to the right).
    const Vec2 ndc = behind ? Vec2(clip.x, clip.y) / std::max(-clip.w, 1e-3f) : Vec2(clip.x, clip.y) / clip.w;
    // From -1..1 with y up to pixels with y down: (0.5, 0.5) on 800x600 becomes (600, 150).
    const Vec2 p((ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y);
    const Vec2 lo(margin), hi = screen - Vec2(margin);
    if (!behind && p.x >= lo.x && p.y >= lo.y && p.x <= hi.x && p.y <= hi.y) {
        out.point = p;
        out.onScreen = true;
        return out;
    }
    const Vec2 centre = screen * 0.5f;
    Vec2 d = p - centre;
    if (behind) d.y = std::abs(d.y) + std::abs(d.x) * 0.25f;  // behind: the lower half, leaning down
    // A target straight behind gives a zero vector, which normalize() cannot take; point down
    // instead.
    if (glm::length(d) < 1e-3f) d = Vec2(0, 1);
    const Vec2 half = glm::max(centre - Vec2(margin), Vec2(1));
    // Scales d to the nearer edge of the inset border. On 800x600 with margin 20, half is (380,
    // 280); d (760, 100) gives k = min(0.5, 2.8), so the point is (780, 350). 1e9 rules out an
    // axis along which d does not move.
    const float k = std::min(std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e9f, std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e9f);
    out.point = centre + d * k;
    out.direction = glm::normalize(d);
    // Slide along the edge (the screen's border inset by margin, walked as one loop) until no
    // keep-out rectangle covers the arrow.
    auto covered = [&](Vec2 at) {
        // Rectangles grow by three quarters of the margin, since only the arrow's centre is
        // tested: margin 40 keeps it 30 pixels clear.
        for (const Box& b : keepOut)
            if (b.contains(at, margin * 0.75f)) return true;
        return false;
    };
    if (!covered(out.point)) return out;
    const Vec2 size = hi - lo;
    const float perimeter = 2 * (size.x + size.y);
    // A margin too large for the screen leaves no loop to walk, and the fmod below needs a
    // positive divisor.
    if (!(perimeter > 0)) return out;
    auto along = [&](Vec2 at) {  // distance along the loop, clockwise from the top-left corner
        // The half-pixel tolerance absorbs rounding in the point. For a 760x560 loop from (20,
        // 20), (780, 350) lies at 760 + 330 = 1090, and pointAt(1090) gives it back.
        if (std::abs(at.y - lo.y) < 0.5f) return at.x - lo.x;
        if (std::abs(at.x - hi.x) < 0.5f) return size.x + (at.y - lo.y);
        if (std::abs(at.y - hi.y) < 0.5f) return size.x + size.y + (hi.x - at.x);
        return 2 * size.x + size.y + (hi.y - at.y);
    };
    auto pointAt = [&](float t) {
        // The second fmod brings negative distances into range: -10 on a loop of 2640 becomes
        // 2630.
        t = std::fmod(std::fmod(t, perimeter) + perimeter, perimeter);
        if (t < size.x) return Vec2(lo.x + t, lo.y);
        t -= size.x;
        if (t < size.y) return Vec2(hi.x, lo.y + t);
        t -= size.y;
        if (t < size.x) return Vec2(hi.x - t, hi.y);
        t -= size.x;
        return Vec2(lo.x, hi.y - t);
    };
    const float start = along(out.point);
    const float step = std::max(4.f, margin * 0.25f);
    // Tries both ways at growing distance, clockwise first, so the arrow moves as little as the
    // step allows; half the perimeter each way covers the loop.
    for (float off = step; off < perimeter * 0.5f; off += step)
        for (float sign : {1.f, -1.f}) {
            const Vec2 at = pointAt(start + sign * off);
            if (!covered(at)) {
                out.point = at;
                // Turned to face outwards from the new spot, no longer exactly along the line to
                // the target.
                out.direction = glm::normalize(at - centre);
                return out;
            }
        }
    return out;  // the whole edge is covered: stay where it points
}

}  // namespace ds
