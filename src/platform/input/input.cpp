#include "platform/input/input.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace ds {

namespace {
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kNames = {
    "Escape", "Left", "Right", "Up", "Down", "Q", "E", "LeftShift", "Space", "W", "A", "S", "D", "Return", "F11"};
}

std::optional<Key> keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<Key>(i);
    return std::nullopt;
}

const char* keyName(Key k) { return kNames[static_cast<std::size_t>(k)]; }

Input* Input::current() {
    World* w = World::current();
    return w ? w->system<Input>() : nullptr;
}

void Input::injectKey(Key k, bool down) { queue_.push_back({Raw::KeyEv, k, down}); }
void Input::injectTouch(int id, TouchPhase phase, Vec2 position) {
    Raw r{Raw::TouchEv};
    r.id = id;
    r.phase = phase;
    r.pos = position;
    queue_.push_back(r);
}
void Input::injectMouseMove(Vec2 position) {
    Raw r{Raw::MouseMove};
    r.pos = position;
    queue_.push_back(r);
}
void Input::injectMouseButton(bool down, Vec2 position) {
    Raw r{Raw::MouseButton};
    r.down = down;
    r.pos = position;
    queue_.push_back(r);
}

void Input::injectMiddleButton(bool down) {
    Raw r{Raw::MiddleButton};
    r.down = down;
    queue_.push_back(r);
}
void Input::injectMouseDelta(Vec2 delta) {
    Raw r{Raw::MouseDelta};
    r.pos = delta;
    queue_.push_back(r);
}

void Input::releaseAll() {
    queue_.clear();
    for (std::size_t i = 0; i < static_cast<std::size_t>(Key::Count); ++i)
        if (held_[i]) injectKey(static_cast<Key>(i), false);
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended) injectTouch(t.id, TouchPhase::Ended, t.position);
    if (mouseHeld_) injectMouseButton(false, mouse_);
    if (middleHeld_) injectMiddleButton(false);
}

std::vector<PointerEvent> Input::heldPointers() const {
    std::vector<PointerEvent> out;
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended) out.push_back({t.id, t.position, true});
    if (mouseHeld_) out.push_back({kMousePointer, mouse_, true});
    return out;
}

void Input::input(World&) {
    std::fill(std::begin(pressed_), std::end(pressed_), false);
    std::fill(std::begin(released_), std::end(released_), false);
    pointerEvents_.clear();
    mouseDelta_ = Vec2(0);
    // Touches that ended last frame are gone; the rest stand still unless moved below.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.delta = Vec2(0);
    }
    auto queue = std::move(queue_);
    queue_.clear();
    for (const Raw& r : queue) {
        switch (r.kind) {
            case Raw::KeyEv: {
                const std::size_t i = idx(r.key);
                if (r.down && !held_[i]) pressed_[i] = true;
                if (!r.down && held_[i]) released_[i] = true;
                held_[i] = r.down;
                break;
            }
            case Raw::TouchEv: {
                auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == r.id; });
                if (r.phase == TouchPhase::Began) {
                    if (it == touches_.end()) {
                        touches_.push_back({r.id, r.pos, Vec2(0), TouchPhase::Began});
                    } else {
                        it->delta += r.pos - it->position;
                        it->position = r.pos;
                        it->phase = TouchPhase::Began;
                    }
                    pointerEvents_.push_back({r.id, r.pos, true});
                } else if (it != touches_.end()) {
                    it->delta += r.pos - it->position;
                    it->position = r.pos;
                    if (r.phase == TouchPhase::Ended) {
                        it->phase = TouchPhase::Ended;
                        pointerEvents_.push_back({r.id, r.pos, false});
                    } else if (it->phase != TouchPhase::Began) {
                        it->phase = TouchPhase::Moved;
                    }
                }
                break;
            }
            case Raw::MouseMove:
                mouseDelta_ += r.pos - mouse_;
                mouse_ = r.pos;
                break;
            case Raw::MouseDelta: mouseDelta_ += r.pos; break;
            case Raw::MiddleButton: middleHeld_ = r.down; break;
            case Raw::MouseButton:
                mouseDelta_ += r.pos - mouse_;
                mouse_ = r.pos;
                if (r.down != mouseHeld_) pointerEvents_.push_back({kMousePointer, r.pos, r.down});
                mouseHeld_ = r.down;
                break;
        }
    }
}

}  // namespace ds
