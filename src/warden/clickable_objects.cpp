/*
 * Turns a tap, a click, a key or a pad press into one pick between people in the scene, and half a
 * second later shows the panel that belongs to the person picked. Taps reach a person by a ray
 * through the main camera, keys and pad by a highlight that moves between the listed choices; both
 * routes end in choose(), so a later pick replaces a waiting one. Once a pick has decided the
 * outcome, decided_ blocks any further one. The second class sets up and switches the NavIndicator
 * marker on its own object.
 */
#include "warden/clickable_objects.hpp"

#include <algorithm>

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

void ClickableObjects::onDestroy() {
    // Clears the shared handle only while it still names this object, so a newer instance that has
    // registered itself stays reachable.
    if (instance_.get() == this) instance_.reset();
}

void ClickableObjects::update() {
    ds::Input* input = ds::Input::current();
    if (!input) return;
    // Keys run before the pointer, so when both pick in one frame the tap's choose() comes last
    // and wins.
    keysAndPad(*input);
    // The primary pointer: the mouse's left button or the first finger.
    for (const ds::PointerEvent& e : input->pointerEvents()) {
        if (!e.down || (e.pointerId != ds::kMousePointer && e.pointerId != 0)) continue;
        ds::EventSystem* ui = ds::EventSystem::current();
        // This ends the search for the whole frame: later pointer events in the list are not tried
        // either.
        if (ui && ui->isPointerOverControl(e.position)) return;  // a press on the HUD, not a tap
        tapAt(e.position);
        return;
    }
}

bool ClickableObjects::tapAt(ds::Vec2 screenPos) {
    ds::Camera* cam = ds::Camera::main();
    if (!cam) return false;
    const ds::Ray ray = cam->screenPointToRay(screenPos);
    // A miss returns before `hit` is written, so the last hit and a pick still waiting stay as
    // they were.
    auto found = ds::Physics::raycast(ray.origin, ray.direction, rayLength, layermask);
    if (!found) return false;
    hit = found;
    choose(found->object());
    return true;
}

void ClickableObjects::choose(ds::Object& o) {
    hitObject_ = &o;
    hitObjName = o.name();
    ds::log::info("{}", hitObjName);
    // A newer pick within the half second replaces the one waiting, so one pick decides.
    cancelInvoke(&ClickableObjects::ItemOnAfterEffect);
    // A pick at 0 s and another at 0.3 s give one outcome, at 0.8 s, for the second.
    invoke(&ClickableObjects::ItemOnAfterEffect, 0.5f);
}

ds::Object* ClickableObjects::selected() const {
    // selected_ starts at -1, and the list can be shorter than it was when the index was stored. A
    // null result therefore means no highlight yet, an index out of range or a person who is gone.
    if (selected_ < 0 || selected_ >= static_cast<int>(choices.size())) return nullptr;
    return choices[static_cast<std::size_t>(selected_)].get();
}

void ClickableObjects::keysAndPad(const ds::Input& in) {
    // Returns before takeMovement(), so without choices, or once decided, this code does not claim
    // the movement input.
    if (choices.empty() || decided_) return;
    // The arrows pick a person here, not a button on the HUD.
    in.takeMovement();
    const float x = in.padMove().x;
    int dir = 0;
    // The stick counts only in the frame it crosses half way: from 0.2 to 0.7 is one step right,
    // from 0.7 to 0.9 none. Right is tested last, so it wins over left in the same frame.
    if (in.keyDown(ds::Key::Left) || in.keyDown(ds::Key::A) || (x < -0.5f && stickX_ >= -0.5f)) dir = -1;
    if (in.keyDown(ds::Key::Right) || in.keyDown(ds::Key::D) || (x > 0.5f && stickX_ <= 0.5f)) dir = 1;
    stickX_ = x;
    if (dir) moveSelection(dir);
    const bool pick = in.keyDown(ds::Key::Return) || in.keyDown(ds::Key::Space) || in.keyDown(ds::Key::E) ||
                      in.padDown(ds::PadButton::A);
    if (pick) {
        if (ds::Object* s = selected()) choose(*s);
        else moveSelection(1);  // the first press shows the highlight, the next one picks
    }
}

void ClickableObjects::moveSelection(int dir) {
    // Left and right as the player sees them through the camera, whatever order the scene lists.
    ds::Camera* cam = ds::Camera::main();
    // Pairs sort by screen x first, then by index in choices. With x at 600, 200 and 400 for
    // people 0, 1 and 2 the order is 1, 2, 0, so Right from person 1 goes to person 2.
    std::vector<std::pair<float, int>> onScreen;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (ds::Object* o = choices[i].get(); o && o->activeInScene())
            onScreen.emplace_back(cam ? cam->worldToScreenPoint(o->transform().position()).x : static_cast<float>(i),
                                  static_cast<int>(i));
    if (onScreen.empty()) return;
    std::sort(onScreen.begin(), onScreen.end());
    // `at` is a place in the sorted row, while selected_ is an index in choices. It stays -1 when
    // nobody is selected or the selected one is gone or inactive.
    int at = -1;
    for (std::size_t k = 0; k < onScreen.size(); ++k)
        if (onScreen[k].second == selected_) at = static_cast<int>(k);
    // Without a current place Right starts at the leftmost person and Left at the rightmost.
    // Otherwise the step stops at the ends and does not wrap round.
    if (at < 0) at = dir > 0 ? 0 : static_cast<int>(onScreen.size()) - 1;
    else at = std::clamp(at + dir, 0, static_cast<int>(onScreen.size()) - 1);
    selected_ = onScreen[static_cast<std::size_t>(at)].second;
    if (ds::Object* h = highlight.get()) {
        // selected() cannot be null here, since the index was just taken from people found alive
        // above.
        h->transform().setPosition(selected()->transform().position() + ds::Vec3(0, highlightHeight, 0));
        h->setActive(true);
    }
}

// The handle is read again because the person may have gone during the half second. A name other
// than the two below leaves decided_ false, so the player can pick again.
void ClickableObjects::ItemOnAfterEffect() {
    TrafficGameManager& gm = controller();
    gm.car1->setActive(true);
    ds::Object* tapped = hitObject_.get();
    if (!tapped || decided_) return;  // the line-up is decided once: its reward is paid once
    if (ds::Object* h = highlight.get()) h->setActive(false);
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
        .field("choices", &ClickableObjects::choices)
        .field("highlight", &ClickableObjects::highlight)
        .field("highlightHeight", &ClickableObjects::highlightHeight)
        .method("ItemOnAfterEffect", &ClickableObjects::ItemOnAfterEffect);
}
DS_REGISTER(ClickableObjects)

// --- IndicatorController -------------------------------------------------------------------------

namespace {
// Both tables are indexed by the enum's value, so their order must follow IndicatorType: other2 is
// 3 and takes the fourth name and the fourth colour.
constexpr const char* kIndicatorNames[] = {"Normal", "Other", "other1", "other2", "other3", "other4"};
// One colour per kind: the usual yellow, then colours that tell markers apart.
constexpr ds::Color kIndicatorColors[] = {
    {1, 0.85f, 0.1f, 1}, {0.2f, 0.8f, 1, 1}, {1, 0.3f, 0.25f, 1}, {0.4f, 1, 0.4f, 1}, {1, 0.5f, 1, 1}, {1, 1, 1, 1},
};
}  // namespace

// Takes the kind by name or by number. `out` is written only on a match; otherwise it keeps its
// value and the returned text says what was expected.
std::string ds::ValueTraits<IndicatorType>::from(const Value& v, IndicatorType& out) {
    if (auto s = v.as<std::string>()) {
        for (int i = 0; i < 6; ++i)
            if (*s == kIndicatorNames[i]) return out = static_cast<IndicatorType>(i), "";
        return "unknown indicator type \"" + *s + "\" (Normal, Other, other1 .. other4)";
    }
    // The range check matters because the value later indexes the name and colour tables
    // unchecked.
    if (auto i = v.as<int>(); i && *i >= 0 && *i <= 5) return out = static_cast<IndicatorType>(*i), "";
    return "expected an indicator type: Normal, Other, other1 .. other4 or 0 .. 5";
}

// Writes the name, not the number, in the spelling from() accepts.
ds::Value ds::ValueTraits<IndicatorType>::to(IndicatorType t) { return kIndicatorNames[static_cast<int>(t)]; }

void IndicatorController::onEnable() { ShowIndicator(); }
void IndicatorController::onDisable() { Remove(); }

// Copies the target and colour into the marker, so a later change of `t` or `type` shows only
// after another call.
void IndicatorController::ShowIndicator() {
    auto& marker = warden::need<ds::NavIndicator>(object());
    marker.target = t ? t.get() : &object();
    marker.color = kIndicatorColors[static_cast<int>(type)];
    marker.setEnabled(true);
}

void IndicatorController::Remove() {
    // The marker is switched off, not taken away, so ShowIndicator can switch it on again; without
    // one there is nothing to do.
    if (auto* marker = object().getComponent<ds::NavIndicator>()) marker->setEnabled(false);
}

void IndicatorController::describe(ds::ClassInfo<IndicatorController>& c) {
    c.field("t", &IndicatorController::t)
        .field("type", &IndicatorController::type)
        .method("ShowIndicator", &IndicatorController::ShowIndicator)
        .method("Remove", &IndicatorController::Remove);
}
DS_REGISTER(IndicatorController)
