#pragma once
// Navigation indicators: an on-screen marker for every enabled NavIndicator whose object is
// active, pointing at its target. The service keeps the list the renderer draws from; game code
// switches indicators with setEnabled() and asks the service to refresh().
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/core/world.hpp"

namespace ds {

class NavIndicator : public Behaviour {
    DS_CLASS(NavIndicator)

    // What the marker points at; unset means this object.
    Handle<Object> target;
    Color color{1, 0.85f, 0.1f, 1};
    std::string label;

    Object* targetObject() const;
    // Points the marker at another object (scene events bind it: a chase's marker on the car chased).
    void SetTarget(Object* o) { target = o; }

    void onEnable() override;
    void onDisable() override;
};

class NavIndicatorService : public System {
public:
    struct Element {
        Handle<NavIndicator> indicator;
        Handle<Object> target;
        Vec3 position{0};  // the target's world position at the last refresh
        Color color;
        std::string label;
    };

    // The current world's, or null. Add it before scenes load, so every indicator finds it.
    static NavIndicatorService* current();

    // Rebuilds the elements from the enabled indicators and their targets' positions.
    void refresh();
    const std::vector<Element>& elements() const { return elements_; }
    // refresh() calls so far (the rebuilds before drawing do not count).
    std::uint64_t refreshCount() const { return refreshes_; }

    // An indicator that was switched on or off is picked up before drawing even without a refresh.
    void endOfFrame(World&) override;

    // Where distances are measured from: the player (on foot or in his vehicle). Unset, or gone,
    // the camera's position is used.
    void setOrigin(Object* o) { origin_ = o; }
    Object* origin() const { return origin_.get(); }
    // Hidden markers are not drawn (while a cutscene plays, say); the list is kept.
    void setHidden(bool h) { hidden_ = h; }
    bool hidden() const { return hidden_; }

    // Where a marker goes on a screen of the given size, given the camera's view-projection: on its
    // target when that is on screen (inside margin), else on the screen's edge in the target's
    // direction (a target behind the camera goes to the lower half, on the side to turn to), slid
    // along the edge off any of the keep-out rectangles (the HUD's controls) as far as it takes.
    struct Placement {
        Vec2 point{0};      // the pin's tip, or the arrow's centre, in screen pixels (top-left origin)
        bool onScreen = false;
        Vec2 direction{0, 1};  // for an arrow: the way it points, unit length
    };
    struct Box {
        Vec2 min{0}, max{0};
        bool contains(Vec2 p, float pad) const {
            return p.x >= min.x - pad && p.y >= min.y - pad && p.x <= max.x + pad && p.y <= max.y + pad;
        }
    };
    static Placement place(const Mat4& viewProjection, Vec3 target, Vec2 screen, float margin,
                           const std::vector<Box>& keepOut = {});
    // Where a marker's label of the given size goes: centred above `at` (by gap), else below it,
    // else to its right or left, the first place on screen and clear of every keep-out rectangle;
    // none when all four are covered (the marker then shows without its label).
    static std::optional<Box> labelBox(Vec2 at, Vec2 size, float gap, Vec2 screen, const std::vector<Box>& keepOut);

private:
    friend class NavIndicator;
    void add(NavIndicator& i);
    void remove(NavIndicator& i);
    void rebuild();

    std::vector<Handle<NavIndicator>> enabled_;
    std::vector<Element> elements_;
    bool dirty_ = false;
    std::uint64_t refreshes_ = 0;
    Handle<Object> origin_;
    bool hidden_ = false;
};

}  // namespace ds
