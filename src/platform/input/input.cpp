/*
 * Turns raw device events into per-frame input state. The inject functions only append to a queue;
 * input() drains it once per frame, in arrival order, into held flags, one-frame press and release
 * flags, touches, pointer events and the last device used. Nothing injected is therefore visible
 * before the next input(). The name tables at the top translate keys and pad buttons to and from
 * text, for settings and for display.
 */
#include "platform/input/input.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace ds {

namespace {
// Indexed by the value of Key, so the order must match the enum. A surplus entry fails to compile,
// but a missing one leaves a null pointer at the end that the name lookups would compare against.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kNames = {
    "Escape", "Left", "Right", "Up", "Down", "Q", "E", "LeftShift", "Space", "W", "A", "S", "D", "Return", "F11",
    "Tab", "C", "F", "G", "H", "I", "P", "R", "X", "Y", "N", "O"};
// Display text in the same order as kNames; a key added to one table needs its entry at the same
// index in the other.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kLabels = {
    "Esc", "\u2190", "\u2192", "\u2191", "\u2193", "Q", "E", "Shift", "Space", "W", "A", "S", "D", "Enter", "F11",
    "Tab", "C", "F", "G", "H", "I", "P", "R", "X", "Y", "N", "O"};
constexpr std::array<const char*, static_cast<std::size_t>(PadButton::Count)> kPadNames = {
    "A", "B", "X", "Y", "Back", "Start", "LeftShoulder", "RightShoulder", "LeftStick", "RightStick",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
}  // namespace

// The match is exact, case included: "DPadUp" is found at index 10, "dpadup" gives nullopt.
std::optional<PadButton> padButtonFromName(std::string_view name) {
    for (std::size_t i = 0; i < kPadNames.size(); ++i)
        if (name == kPadNames[i]) return static_cast<PadButton>(i);
    return std::nullopt;
}

// The button must be a real one: PadButton::Count, which stands for no button, is one past the end
// of the table.
const char* padButtonName(PadButton b) { return kPadNames[static_cast<std::size_t>(b)]; }
const char* padButtonLabel(PadButton b) {
    constexpr std::array<const char*, static_cast<std::size_t>(PadButton::Count)> labels = {
        "A", "B", "X", "Y", "Back", "Start", "LB", "RB", "L3", "R3", "\u2191", "\u2193", "\u2190", "\u2192"};
    return labels[static_cast<std::size_t>(b)];
}

// Returns an empty string on success and the error text otherwise. Empty input is valid and means
// no key, stored as Key::Count; on an error out is left as it was.
std::string ValueTraits<Key>::from(const Value& v, Key& out) {
    auto s = v.as<std::string>();
    if (!s) return "expected a key name";
    // The comma operator assigns out first, then returns the empty string.
    if (s->empty()) return out = Key::Count, "";
    if (auto k = keyFromName(*s)) return out = *k, "";
    std::string names;
    for (const char* n : kNames) names += (names.empty() ? "" : ", ") + std::string(n);
    return "unknown key \"" + *s + "\" (" + names + ")";
}

std::string ValueTraits<PadButton>::from(const Value& v, PadButton& out) {
    auto s = v.as<std::string>();
    if (!s) return "expected a pad button name";
    if (s->empty()) return out = PadButton::Count, "";
    if (auto b = padButtonFromName(*s)) return out = *b, "";
    std::string names;
    for (const char* n : kPadNames) names += (names.empty() ? "" : ", ") + std::string(n);
    return "unknown pad button \"" + *s + "\" (" + names + ")";
}

const char* keyLabel(Key k) { return kLabels[static_cast<std::size_t>(k)]; }

void Input::injectPadButton(PadButton b, bool down) {
    Raw r{Raw::PadButtonEv};
    r.padButton = b;
    r.down = down;
    queue_.push_back(r);
}

// Infinities and NaN become 0, since clamp would let a NaN through into the axis state. The value
// travels in pos.x.
void Input::injectPadAxis(PadAxis a, float value) {
    Raw r{Raw::PadAxisEv};
    r.padAxis = a;
    r.pos = Vec2(std::isfinite(value) ? std::clamp(value, -1.f, 1.f) : 0.f, 0);
    queue_.push_back(r);
}

float Input::padAxis(PadAxis a) const {
    const float v = axes_[static_cast<std::size_t>(a)];
    const float m = std::abs(v);
    if (m <= kDeadZone) return 0;
    // Rescales what lies beyond the dead zone to the full range, so output starts at 0 instead of
    // jumping. With a dead zone of 0.2, a reading of -0.6 would give -0.5.
    return std::copysign((m - kDeadZone) / (1 - kDeadZone), v);
}

Vec2 Input::padMove() const {
    Vec2 v(padAxis(PadAxis::LeftX), padAxis(PadAxis::LeftY));
    v.x += (pad(PadButton::DPadRight) ? 1.f : 0.f) - (pad(PadButton::DPadLeft) ? 1.f : 0.f);
    v.y += (pad(PadButton::DPadUp) ? 1.f : 0.f) - (pad(PadButton::DPadDown) ? 1.f : 0.f);
    // Stick and d-pad add up, so the sum is capped at length 1: full right plus DPadUp is (1, 1)
    // and becomes about (0.71, 0.71). Shorter vectors keep their length, and zero is never
    // normalized.
    if (glm::length(v) > 1.f) v = glm::normalize(v);
    return v;
}

std::optional<Key> keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<Key>(i);
    return std::nullopt;
}

const char* keyName(Key k) { return kNames[static_cast<std::size_t>(k)]; }

// Null when there is no world, or when the world has no Input system.
Input* Input::current() {
    World* w = World::current();
    return w ? w->system<Input>() : nullptr;
}

void Input::injectKey(Key k, bool down) {
    Raw r{Raw::KeyEv};
    r.key = k;
    r.down = down;
    queue_.push_back(r);
}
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

// Queues a release for whatever is held, so the next input() reports ordinary release edges and
// pointer-up events. The queue is emptied first, otherwise a waiting press would be applied ahead
// of these releases and could stay held.
void Input::releaseAll() {
    queue_.clear();
    for (std::size_t i = 0; i < static_cast<std::size_t>(Key::Count); ++i)
        if (held_[i]) injectKey(static_cast<Key>(i), false);
    for (std::size_t i = 0; i < static_cast<std::size_t>(PadButton::Count); ++i)
        if (padHeld_[i]) injectPadButton(static_cast<PadButton>(i), false);
    for (std::size_t i = 0; i < static_cast<std::size_t>(PadAxis::Count); ++i)
        if (axes_[i] != 0) injectPadAxis(static_cast<PadAxis>(i), 0);
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended) injectTouch(t.id, TouchPhase::Ended, t.position);
    if (mouseHeld_) injectMouseButton(false, mouse_);
    if (middleHeld_) injectMiddleButton(false);
}

void Input::resumed(World&) {
    // What was held under the card is let go first; what came after its close still counts.
    auto after = std::move(queue_);
    // releaseAll() empties the queue, which is why the later events were moved out beforehand. A
    // key held before and pressed again since then gets both a release and a new press in the next
    // frame.
    releaseAll();
    queue_.insert(queue_.end(), after.begin(), after.end());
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
    std::fill(std::begin(padPressed_), std::end(padPressed_), false);
    backTaken_ = false;
    // Carry the flag over before clearing it; the other way round the last frame's value would be
    // lost.
    movementLast_ = movementNow_;
    movementNow_ = false;
    std::fill(std::begin(padReleased_), std::end(padReleased_), false);
    pointerEvents_.clear();
    mouseDelta_ = Vec2(0);
    // Touches that ended last frame are gone; the rest stand still unless moved below.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.delta = Vec2(0);
    }
    // Events injected after this point wait for the next frame.
    auto queue = std::move(queue_);
    queue_.clear();
    for (const Raw& r : queue) {
        switch (r.kind) {
            case Raw::KeyEv: {
                const std::size_t i = idx(r.key);
                // Edges come from comparing with the held state, so a repeated down is not a
                // second press. A down and up in one batch set both flags and leave the key not
                // held, so a quick tap is still seen.
                if (r.down && !held_[i]) pressed_[i] = true;
                if (!r.down && held_[i]) released_[i] = true;
                held_[i] = r.down;
                if (r.down) lastDevice_ = InputDevice::Keyboard;
                break;
            }
            case Raw::PadButtonEv: {
                const std::size_t i = pidx(r.padButton);
                if (r.down && !padHeld_[i]) padPressed_[i] = true;
                if (!r.down && padHeld_[i]) padReleased_[i] = true;
                padHeld_[i] = r.down;
                if (r.down) lastDevice_ = InputDevice::Gamepad;
                break;
            }
            case Raw::PadAxisEv:
                axes_[static_cast<std::size_t>(r.padAxis)] = r.pos.x;
                // Only a push past half way switches the device, so slight stick movement does
                // not.
                if (std::abs(r.pos.x) > 0.5f) lastDevice_ = InputDevice::Gamepad;
                break;
            case Raw::TouchEv: {
                auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == r.id; });
                if (r.phase == TouchPhase::Began) {
                    if (it == touches_.end()) {
                        touches_.push_back({r.id, r.pos, Vec2(0), TouchPhase::Began});
                    } else {
                        // An id still in the list, even one that ended earlier in this batch,
                        // restarts in its own entry, so ids stay unique.
                        it->delta += r.pos - it->position;
                        it->position = r.pos;
                        it->phase = TouchPhase::Began;
                    }
                    pointerEvents_.push_back({r.id, r.pos, true});
                    lastDevice_ = InputDevice::Pointer;
                } else if (it != touches_.end()) {
                    // Deltas add up over the frame: moves from x 10 to 14 to 20 give 10.
                    it->delta += r.pos - it->position;
                    it->position = r.pos;
                    if (r.phase == TouchPhase::Ended) {
                        // The ended touch stays listed for this frame and is erased by the next
                        // input().
                        it->phase = TouchPhase::Ended;
                        pointerEvents_.push_back({r.id, r.pos, false});
                    } else if (it->phase != TouchPhase::Began) {
                        // A touch that began this frame keeps Began even if it also moved, so its
                        // start is not missed.
                        it->phase = TouchPhase::Moved;
                    }
                }
                break;
            }
            case Raw::MouseMove:
                mouseDelta_ += r.pos - mouse_;
                mouse_ = r.pos;
                break;
            // Relative motion adds to the delta but leaves the pointer position alone.
            case Raw::MouseDelta: mouseDelta_ += r.pos; break;
            case Raw::MiddleButton: middleHeld_ = r.down; break;
            case Raw::MouseButton:
                mouseDelta_ += r.pos - mouse_;
                mouse_ = r.pos;
                // Compared before mouseHeld_ is updated below, so only a real change yields a
                // pointer event.
                if (r.down != mouseHeld_) pointerEvents_.push_back({kMousePointer, r.pos, r.down});
                if (r.down) lastDevice_ = InputDevice::Pointer;
                mouseHeld_ = r.down;
                break;
        }
    }
}

}  // namespace ds
