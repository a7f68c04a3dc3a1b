#include "platform/ui/event_system.hpp"

#include "platform/core/log.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/toggle.hpp"

namespace ds {

namespace {

// One pass over the components, no allocation: this runs for every object under a pointer query.
const RectTransform* raycastRect(const Object& o) {
    const RectTransform* rt = nullptr;
    bool hasImage = false, imageHit = false, hasControl = false;
    for (const auto& c : o.components()) {
        if (auto im = dynamic_cast<const Image*>(c.get())) {
            hasImage = true;
            imageHit = imageHit || (im->enabled() && im->raycastTarget);
        } else if (auto r = dynamic_cast<const RectTransform*>(c.get())) {
            rt = r;
        } else if (dynamic_cast<const Control*>(c.get())) {
            hasControl = true;
        }
    }
    if (!rt) return nullptr;
    return (hasImage ? imageHit : hasControl) ? rt : nullptr;
}

}  // namespace

EventSystem* EventSystem::current() {
    World* w = World::current();
    return w ? w->system<EventSystem>() : nullptr;
}

Object* EventSystem::hitTest(Vec2 pos) const {
    const std::vector<Object*> order = uiDrawOrder(world_);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const RectTransform* rt = raycastRect(**it);
        if (!rt) continue;
        auto r = rt->screenRect();
        if (r && r->contains(pos)) return *it;
    }
    return nullptr;
}

Control* EventSystem::receiver(Vec2 pos, Object** hitOut) const {
    Object* hit = hitTest(pos);
    if (hitOut) *hitOut = hit;
    if (!hit) return nullptr;
    // A press on a button's icon or label belongs to the button.
    for (Transform* t = &hit->transform(); t; t = t->parent()) {
        if (auto c = t->object().getComponent<Control>()) return c->acceptsPointer() ? c : nullptr;
        if (t->object().getComponent<Canvas>()) break;
    }
    return nullptr;
}

bool EventSystem::isPointerOverControl(int pointerId) const {
    Input* in = world_.system<Input>();
    if (!in) return false;
    if (pointerId == kMousePointer) return isPointerOverControl(in->mousePosition());
    for (const Touch& t : in->touches())
        if (t.id == pointerId) return isPointerOverControl(t.position);
    return false;
}

void EventSystem::down(int id, Vec2 pos) {
    if (auto it = captured_.find(id); it != captured_.end()) {
        // A second press of a pointer we think is down: the release was lost.
        if (Control* c = it->second.get()) c->cancelPointer();
        captured_.erase(it);
    }
    Control* c = receiver(pos);
    if (!c) return;
    Handle<Control> h(c);
    if (c->beginPointer(id, pos) && h) captured_[id] = h;
}

void EventSystem::up(int id, Vec2 pos) {
    auto it = captured_.find(id);
    if (it == captured_.end()) return;
    Handle<Control> h = it->second;
    captured_.erase(it);
    Control* c = h.get();
    if (!c || !c->holds(id)) return;
    const bool over = receiver(pos) == c;
    c->endPointer(id, pos, over);
}

void EventSystem::input(World&) {
    if (Input* in = world_.system<Input>()) {
        // Copy: handlers may inject input.
        const std::vector<PointerEvent> events = in->pointerEvents();
        for (const PointerEvent& e : events) {
            if (e.down) down(e.pointerId, e.position);
            else up(e.pointerId, e.position);
        }
        for (const PointerEvent& p : in->heldPointers()) {
            auto it = captured_.find(p.pointerId);
            if (it == captured_.end()) continue;
            if (Control* c = it->second.get()) c->movePointer(p.pointerId, p.position);
        }
    }
    auto scripted = std::move(scripted_);
    scripted_.clear();
    for (const Scripted& s : scripted) {
        Object* hit = nullptr;
        Control* c = receiver(s.pos, &hit);
        if (Object* want = s.target.get(); want && (!c || &c->object() != want))
            log::info("press {}: the press at ({}, {}) landed on {}", want->path(), s.pos.x, s.pos.y,
                      hit ? hit->path() : std::string("nothing"));
        down(kScriptedPointer, s.pos);
        up(kScriptedPointer, s.pos);
    }
    // Controls that went away or were disabled have already let go; forget them.
    std::erase_if(captured_, [](const auto& kv) {
        Control* c = kv.second.get();
        return !c || !c->holds(kv.first);
    });
}

void EventSystem::sceneEnding(World&, Scene&) {
    captured_.clear();
    scripted_.clear();
}

std::string EventSystem::press(Object& target) {
    if (!target.activeInScene()) return target.path() + " is not active in the scene";
    Control* c = target.getComponent<Button>();
    if (!c) c = target.getComponent<Toggle>();
    if (!c) return target.path() + " has no Button";
    if (!c->interactable()) return target.path() + ": the button is not interactable";
    if (!c->enabled()) return target.path() + ": the button is disabled";
    auto rt = target.getComponent<RectTransform>();
    auto r = rt ? rt->screenRect() : std::nullopt;
    if (!r) return target.path() + " has no rectangle on a canvas";
    scripted_.push_back({Handle<Object>(&target), r->center()});
    return "";
}

std::string EventSystem::press(Button& target) { return press(target.object()); }

}  // namespace ds
