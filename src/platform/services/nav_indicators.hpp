#pragma once
// Navigation indicators: an on-screen marker for every enabled NavIndicator whose object is
// active, pointing at its target. The service keeps the list the renderer draws from; game code
// switches indicators with setEnabled() and asks the service to refresh().
#include <cstdint>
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

private:
    friend class NavIndicator;
    void add(NavIndicator& i);
    void remove(NavIndicator& i);
    void rebuild();

    std::vector<Handle<NavIndicator>> enabled_;
    std::vector<Element> elements_;
    bool dirty_ = false;
    std::uint64_t refreshes_ = 0;
};

}  // namespace ds
