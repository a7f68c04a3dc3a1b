#pragma once
// The line-up's taps: the player taps (or clicks) the person he takes for the offender, through
// the main camera. Also the hook that puts an on-screen marker on a scene object.
#include <optional>
#include <string>

#include "platform/physics/layers.hpp"
#include "platform/physics/physics_world.hpp"

class ClickableObjects : public ds::Behaviour {
    DS_CLASS(ClickableObjects)

    static ClickableObjects* instance();

    float rayLength = 100;  // world units
    ds::LayerMask layermask;
    std::optional<ds::RaycastHit> hit;  // the last tap that hit something
    std::string hitObjName;

    void start() override;
    void update() override;
    void onDestroy() override;

    // Casts the tap at a screen position; true when it hit something (and the outcome follows
    // half a second later).
    bool tapAt(ds::Vec2 screenPos);
    void ItemOnAfterEffect();

private:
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
