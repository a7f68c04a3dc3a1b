#pragma once
// The line-up's taps: the player taps (or clicks) the person he takes for the offender, through
// the main camera, or picks him with keys or a pad: left and right move a highlight between the
// people in `choices`, Enter, Space, E or the pad's A takes the highlighted one. Also the hook
// that puts an on-screen marker on a scene object.
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input.hpp"
#include "platform/physics/layers.hpp"
#include "platform/physics/physics_world.hpp"

class ClickableObjects : public ds::Behaviour {
    DS_CLASS(ClickableObjects)

    static ClickableObjects* instance();

    float rayLength = 100;  // world units
    ds::LayerMask layermask;
    std::optional<ds::RaycastHit> hit;  // the last tap that hit something
    std::string hitObjName;
    std::vector<ds::Handle<ds::Object>> choices;  // what keys and the pad pick between
    ds::Handle<ds::Object> highlight;              // shown over the one the keys are on
    float highlightHeight = 2.1f;                  // above the chosen one's feet

    void start() override;
    void update() override;
    void onDestroy() override;

    // Casts the tap at a screen position; true when it hit something (and the outcome follows
    // half a second later).
    bool tapAt(ds::Vec2 screenPos);
    void ItemOnAfterEffect();
    // The one the keys are on (none until a key or the pad moves the highlight).
    ds::Object* selected() const;

private:
    void keysAndPad(const ds::Input& in);
    void moveSelection(int dir);
    void choose(ds::Object& o);
    int selected_ = -1;
    float stickX_ = 0;  // last frame's stick, so one push moves the highlight one step
    static ds::Handle<ClickableObjects> instance_;
    ds::Handle<ds::Object> hitObject_;  // what `hit` names, checked before use
    bool decided_ = false;              // the line-up has had its outcome
};

enum class IndicatorType { Normal = 0, Other = 1, other1 = 2, other2 = 3, other3 = 4, other4 = 5 };

template <>
struct ds::ValueTraits<IndicatorType> {
    static constexpr ValueKind kind = ValueKind::String;
    static std::string from(const Value& v, IndicatorType& out);
    static Value to(IndicatorType t);
};

// Puts the marker of this object's NavIndicator on `t` (this object when unset) while the object
// is active; the kind picks the marker's colour.
class IndicatorController : public ds::Behaviour {
    DS_CLASS(IndicatorController)

    ds::Handle<ds::Object> t;
    IndicatorType type = IndicatorType::Normal;

    void onEnable() override;
    void onDisable() override;
    void ShowIndicator();
    void Remove();
};
