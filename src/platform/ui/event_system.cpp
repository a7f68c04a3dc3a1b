#include "platform/ui/event_system.hpp"

#include "platform/core/log.hpp"
#include "platform/input/input.hpp"
#include "platform/services/ads.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/gameplay_pause.hpp"
#include "platform/ui/modal_panel.hpp"
#include "platform/ui/orientation.hpp"
#include "platform/ui/toggle.hpp"

#include <cmath>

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

// Presses made by keys and pad buttons use pointer ids of their own, one per key and button.
constexpr int kKeyPointerBase = -1000;
constexpr int kPadPointerBase = -2000;
constexpr int kFocusKeyPointer = -3000;  // Enter on the focused control
constexpr int kFocusPadPointer = -3001;  // the pad's A on it

Vec2 centerOf(const Control& c) {
    auto* rt = c.object().getComponent<RectTransform>();
    auto r = rt ? rt->screenRect() : std::nullopt;
    return r ? r->center() : Vec2(0);
}

}  // namespace

EventSystem* EventSystem::current() {
    World* w = World::current();
    return w ? w->system<EventSystem>() : nullptr;
}

Object* EventSystem::hitTest(Vec2 pos) const { return hitIn(uiLayers(world_).order, pos); }

Object* EventSystem::hitIn(const std::vector<Object*>& order, Vec2 pos) {
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const RectTransform* rt = raycastRect(**it);
        if (!rt) continue;
        auto r = rt->screenRect();
        if (r && r->contains(pos)) return *it;
    }
    return nullptr;
}

Control* EventSystem::receiver(Vec2 pos, Object** hitOut) const { return receiverIn(uiLayers(world_), pos, hitOut); }

Control* EventSystem::receiverIn(const UiLayers& layers, Vec2 pos, Object** hitOut) {
    Object* hit = hitIn(layers.order, pos);
    if (hitOut) *hitOut = hit;
    // While a modal shows, a press beside it goes nowhere.
    if (!hit || !layers.reachable(*hit)) return nullptr;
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

std::vector<Control*> EventSystem::shownControls() const {
    // Only what a finger could press: a control under a panel's backdrop is out of reach of keys
    // and the focus too, so a key never acts behind the pause panel.
    // This runs each frame: the draw order and the raycast targets' rectangles are taken once, so
    // each control's test is a walk over rectangles, not over the whole UI's components.
    // While a modal panel shows, only its own controls count.
    std::vector<Control*> out;
    const UiLayers& layers = uiLayers(world_);
    const std::vector<Object*>& order = layers.order;
    std::vector<std::pair<Object*, Rect>> targets;
    for (Object* o : order)
        if (const RectTransform* rt = raycastRect(*o))
            if (auto r = rt->screenRect()) targets.emplace_back(o, *r);
    auto topAt = [&](Vec2 pos) -> Object* {
        for (auto it = targets.rbegin(); it != targets.rend(); ++it)
            if (it->second.contains(pos)) return it->first;
        return nullptr;
    };
    for (Object* o : order) {
        auto* c = o->getComponent<Control>();
        if (!c || !c->acceptsPointer() || !o->getComponent<RectTransform>() || !layers.reachable(*o)) continue;
        Object* hit = topAt(centerOf(*c));
        Control* owner = nullptr;
        for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
            if (auto oc = t->object().getComponent<Control>()) {
                owner = oc->acceptsPointer() ? oc : nullptr;
                break;
            }
            if (t->object().getComponent<Canvas>()) break;
        }
        if (owner == c) out.push_back(c);
    }
    return out;
}

Control* EventSystem::focused() const { return focused_.get(); }

void EventSystem::setFocus(Control* c) { focused_ = c ? Handle<Control>(c) : Handle<Control>(); }

void EventSystem::pressBinding(int pointer, Control& c) {
    if (auto it = captured_.find(pointer); it != captured_.end()) {
        if (Control* old = it->second.get()) old->cancelPointer();
        captured_.erase(it);
    }
    Handle<Control> h(&c);
    if (c.beginPointer(pointer, centerOf(c)) && h) captured_[pointer] = h;
}

void EventSystem::releaseBinding(int pointer) {
    auto it = captured_.find(pointer);
    if (it == captured_.end()) return;
    Handle<Control> h = it->second;
    captured_.erase(it);
    Control* c = h.get();
    if (c && c->holds(pointer)) c->endPointer(pointer, centerOf(*c), true);
}

void EventSystem::moveFocus(Vec2 dir) {
    const std::vector<Control*> shown = shownControls();
    if (shown.empty()) return;
    Control* f = focused_.get();
    if (!f || !f->acceptsPointer()) {
        focused_ = Handle<Control>(shown.back());  // the top-most first
        return;
    }
    const Vec2 from = centerOf(*f);
    Control* best = nullptr;
    float bestScore = 0;
    for (Control* c : shown) {
        if (c == f) continue;
        const Vec2 d = centerOf(*c) - from;
        const float along = glm::dot(d, dir);
        if (along <= 1) continue;
        const float across = std::abs(d.x * dir.y - d.y * dir.x);
        const float score = along + 2 * across;  // prefer what lies straight ahead
        if (!best || score < bestScore) best = c, bestScore = score;
    }
    if (best) focused_ = Handle<Control>(best);
}

void EventSystem::whileSuspended(World&, float) {
    Input* in = world_.system<Input>();
    auto* ads = world_.system<AdServices>();
    if (in && ads && ads->card() && in->backReleased()) {
        in->takeBack();
        ads->pressClose();
    }
}

void EventSystem::keysAndPad(Input& in) {
    // The frame a card goes up in, it already takes the keys (the frames after are suspended).
    if (auto* ads = world_.system<AdServices>(); ads && ads->card()) return;
    // Focus first: Tab steps through the shown controls, arrows and the d-pad by direction. A
    // focus on a control that went out of reach (hidden, covered, behind a modal that opened) is
    // dropped, so Enter never presses what the player cannot see.
    // The shown controls are taken once, before any of the frame's presses and releases, and only
    // in a frame where some key or button went down.
    bool anyDown = false;
    for (int k = 0; k < static_cast<int>(Key::Count) && !anyDown; ++k) anyDown = in.keyDown(static_cast<Key>(k));
    for (int b = 0; b < static_cast<int>(PadButton::Count) && !anyDown; ++b) anyDown = in.padDown(static_cast<PadButton>(b));
    const std::vector<Control*> shown = anyDown ? shownControls() : std::vector<Control*>{};
    if (Control* f = focused_.get(); f && (!f->acceptsPointer() || (anyDown && std::find(shown.begin(), shown.end(), f) == shown.end())))
        focused_ = {};
    if (in.keyDown(Key::Tab)) {
        if (!shown.empty()) {
            auto it = std::find(shown.begin(), shown.end(), focused_.get());
            focused_ = Handle<Control>(it == shown.end() || it + 1 == shown.end() ? shown.front() : *(it + 1));
        }
    }
    const bool arrowsFree = !in.movementTaken() || world_.timeScale() < 0.01f;
    const struct { Key key; PadButton pad; Vec2 dir; } moves[] = {
        {Key::Left, PadButton::DPadLeft, {-1, 0}}, {Key::Right, PadButton::DPadRight, {1, 0}},
        {Key::Up, PadButton::DPadUp, {0, -1}}, {Key::Down, PadButton::DPadDown, {0, 1}}};
    for (const auto& m : moves)
        if ((arrowsFree && in.keyDown(m.key)) || (arrowsFree && in.padDown(m.pad))) moveFocus(m.dir);

    // Enter and the pad's A press the focused control.
    if (Control* f = focused_.get()) {
        if (in.keyDown(Key::Return)) pressBinding(kFocusKeyPointer, *f);
        if (in.padDown(PadButton::A)) pressBinding(kFocusPadPointer, *f);
    }
    if (in.keyUp(Key::Return)) releaseBinding(kFocusKeyPointer);
    if (in.padUp(PadButton::A)) releaseBinding(kFocusPadPointer);

    // Bound keys and pad buttons. A key tapped within one frame is pressed, then released (a
    // click); one let go and pressed again within a frame ends its press before the next.
    // The top modal's back control takes the back key like a control bound to Escape.
    const Control* modalBack = nullptr;
    if (anyDown)
        if (const UiLayers& layers = uiLayers(world_); layers.top) modalBack = layers.top->backControl();
    const bool focusTookA = focused_.get() && in.padDown(PadButton::A);
    const bool focusTookEnter = focused_.get() && in.keyDown(Key::Return);
    auto pressTopMost = [&](int pointer, auto matches) {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (matches(**it)) {
                pressBinding(pointer, **it);
                return;
            }
    };
    auto release = [&](int pointer, bool back) {
        if (back && captured_.count(pointer)) in.takeBack();
        releaseBinding(pointer);
    };
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        const Key key = static_cast<Key>(k);
        const bool down = in.keyDown(key) && !(key == Key::Return && focusTookEnter), up = in.keyUp(key);
        if (!down && !up) continue;
        const int pointer = kKeyPointerBase - k;
        auto press = [&] {
            pressTopMost(pointer, [&](const Control& c) { return c.key == key || (key == Key::Escape && &c == modalBack); });
        };
        if (up && in.key(key)) release(pointer, key == Key::Escape);
        if (down) press();
        if (up && !in.key(key)) release(pointer, key == Key::Escape);
    }
    for (int b = 0; b < static_cast<int>(PadButton::Count); ++b) {
        const PadButton pb = static_cast<PadButton>(b);
        const bool down = in.padDown(pb) && !(pb == PadButton::A && focusTookA), up = in.padUp(pb);
        if (!down && !up) continue;
        const int pointer = kPadPointerBase - b;
        // The pad's Back is the back key: it also presses what Escape would.
        auto press = [&] {
            pressTopMost(pointer, [&](const Control& c) {
                return c.padButton == pb || (pb == PadButton::Back && (c.key == Key::Escape || &c == modalBack));
            });
        };
        if (up && in.pad(pb)) release(pointer, pb == PadButton::Back);
        if (down) press();
        if (up && !in.pad(pb)) release(pointer, pb == PadButton::Back);
    }
}

void EventSystem::endOfFrame(World&) {
    Input* in = world_.system<Input>();
    if (in && in->backReleased() && !in->backTaken()) {
        in->takeBack();
        // A modal without a back control keeps the key: no pause opens behind a level's end.
        if (!uiLayers(world_).top) GameplayPause::request();
    }
}

void EventSystem::input(World&) {
    // A screen taller than wide shows the turn-your-phone notice: nothing under it takes input,
    // and a level pauses as the notice comes.
    if (Input* in = world_.system<Input>(); in && turnScreenNotice(in->screenSize())) {
        if (!portrait_) {
            portrait_ = true;
            for (auto& [id, h] : captured_)
                if (Control* c = h.get()) c->cancelPointer();
            captured_.clear();
            GameplayPause::request(GameplayPause::Cause::FocusLost);
        }
        if (in->backReleased()) in->takeBack();
        scripted_.clear();
        return;
    }
    portrait_ = false;
    if (Input* in = world_.system<Input>()) keysAndPad(*in);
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
    focused_ = {};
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
