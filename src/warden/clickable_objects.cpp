/*
 * Turns a press on the scene into the line-up's verdict, and drives the on-screen marker of a
 * scene object. A press that misses the HUD is cast as a ray from the main camera; what it hits is
 * remembered and judged by object name after a delay. The marker half is independent of the taps:
 * it follows its object's enable and disable calls, and its kind can be read from stored data as a
 * name or a number.
 */
#include "warden/clickable_objects.hpp"

#include "platform/core/log.hpp"
#include "platform/input/input.hpp"
#include "platform/render/camera.hpp"
#include "platform/services/nav_indicators.hpp"
#include "platform/ui/event_system.hpp"
#include "warden/refs.hpp"

using warden::controller;

// --- ClickableObjects ----------------------------------------------------------------------------

ds::Handle<ClickableObjects> ClickableObjects::instance_;

ClickableObjects* ClickableObjects::instance() { return instance_.get(); }

void ClickableObjects::start() { instance_ = this; }

// Clears the shared handle only while it still names this object, so a newer instance that
// registered meanwhile stays reachable.
void ClickableObjects::onDestroy() {
    if (instance_.get() == this) instance_.reset();
}

void ClickableObjects::update() {
    ds::Input* input = ds::Input::current();
    if (!input) return;
    // The primary pointer: the mouse's left button or the first finger.
    for (const ds::PointerEvent& e : input->pointerEvents()) {
        if (!e.down || (e.pointerId != ds::kMousePointer && e.pointerId != 0)) continue;
        ds::EventSystem* ui = ds::EventSystem::current();
        // Returning here also drops the rest of this frame's pointer events.
        if (ui && ui->isPointerOverControl(e.position)) return;  // a press on the HUD, not a tap
        tapAt(e.position);
        return;
    }
}

// A miss returns before anything is written, so an earlier tap still waiting keeps its target and
// its timer.
bool ClickableObjects::tapAt(ds::Vec2 screenPos) {
    ds::Camera* cam = ds::Camera::main();
    if (!cam) return false;
    const ds::Ray ray = cam->screenPointToRay(screenPos);
    auto found = ds::Physics::raycast(ray.origin, ray.direction, rayLength, layermask);
    if (!found) return false;
    hit = found;
    // Kept as a handle because the object may be gone by the time the delayed verdict reads it.
    hitObject_ = &found->object();
    hitObjName = found->object().name();
    ds::log::info("{}", hitObjName);
    // A newer tap within the half second replaces the one waiting, so one tap decides.
    cancelInvoke(&ClickableObjects::ItemOnAfterEffect);
    invoke(&ClickableObjects::ItemOnAfterEffect, 0.5f);
    return true;
}

void ClickableObjects::ItemOnAfterEffect() {
    TrafficGameManager& gm = controller();
    // Runs before the checks below, so the car is switched on whatever was tapped, even scenery.
    gm.car1->setActive(true);
    ds::Object* tapped = hitObject_.get();
    if (!tapped || decided_) return;  // the line-up is decided once: its reward is paid once
    // Other names leave decided_ false, so the player can tap again.
    if (tapped->name() == "Criminal") {
        decided_ = true;
        gm.TaskCompeletPanel->setActive(true);
    } else if (tapped->name() == "Innocent") {
        decided_ = true;
        gm.GameWinPanel->setActive(true);
        gm.TakeBribeF();
    }
}

void ClickableObjects::describe(ds::ClassInfo<ClickableObjects>& c) {
    c.field("rayLength", &ClickableObjects::rayLength)
        .field("layermask", &ClickableObjects::layermask)
        .field("hitObjName", &ClickableObjects::hitObjName)
        .method("ItemOnAfterEffect", &ClickableObjects::ItemOnAfterEffect);
}
DS_REGISTER(ClickableObjects)

// --- IndicatorController -------------------------------------------------------------------------

namespace {
// Indexed by the enum's value in both directions of the conversion, so the order must match
// IndicatorType; the colours below follow the same order.
constexpr const char* kIndicatorNames[] = {"Normal", "Other", "other1", "other2", "other3", "other4"};
// One colour per kind: the usual yellow, then colours that tell markers apart.
constexpr ds::Color kIndicatorColors[] = {
    {1, 0.85f, 0.1f, 1}, {0.2f, 0.8f, 1, 1}, {1, 0.3f, 0.25f, 1}, {0.4f, 1, 0.4f, 1}, {1, 0.5f, 1, 1}, {1, 1, 1, 1},
};
}  // namespace

// Tries the value as a name first, then as a number; out is written only on a match. "other1" and
// 2 both give IndicatorType::other1, while 6 falls through to the message.
std::string ds::ValueTraits<IndicatorType>::from(const Value& v, IndicatorType& out) {
    if (auto s = v.as<std::string>()) {
        for (int i = 0; i < 6; ++i)
            if (*s == kIndicatorNames[i]) return out = static_cast<IndicatorType>(i), "";
        return "unknown indicator type \"" + *s + "\" (Normal, Other, other1 .. other4)";
    }
    if (auto i = v.as<int>(); i && *i >= 0 && *i <= 5) return out = static_cast<IndicatorType>(*i), "";
    return "expected an indicator type: Normal, Other, other1 .. other4 or 0 .. 5";
}

ds::Value ds::ValueTraits<IndicatorType>::to(IndicatorType t) { return kIndicatorNames[static_cast<int>(t)]; }

void IndicatorController::onEnable() { ShowIndicator(); }
void IndicatorController::onDisable() { Remove(); }

void IndicatorController::ShowIndicator() {
    auto& marker = warden::need<ds::NavIndicator>(object());
    // An unset or vanished t falls back to this object. The choice is made at the time of the
    // call, so a later change of t or type needs another ShowIndicator.
    marker.target = t ? t.get() : &object();
    marker.color = kIndicatorColors[static_cast<int>(type)];
    marker.setEnabled(true);
}

// Disables the marker component instead of removing it, so ShowIndicator can switch it on again;
// an object without one is left alone.
void IndicatorController::Remove() {
    if (auto* marker = object().getComponent<ds::NavIndicator>()) marker->setEnabled(false);
}

void IndicatorController::describe(ds::ClassInfo<IndicatorController>& c) {
    c.field("t", &IndicatorController::t)
        .field("type", &IndicatorController::type)
        .method("ShowIndicator", &IndicatorController::ShowIndicator)
        .method("Remove", &IndicatorController::Remove);
}
DS_REGISTER(IndicatorController)
