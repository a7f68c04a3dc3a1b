/*
 * Binds the tracks of a cutscene asset to live scene objects and moves them along a clock kept in
 * time_. The ways to start all end in the play overload that takes an asset pointer, which binds
 * and then evaluates time 0. After that, update and setTime go through advanceTo, which poses the
 * tracks, fires the due signals and closes the run at the length. Switching an object or firing a
 * signal can call back into this player, so run_ is compared afterwards and the remaining work is
 * dropped once it has changed. stop and the normal end both finish in applyAfter.
 */
#include "platform/anim/cutscene_player.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds {

void CutscenePlayer::describe(ClassInfo<CutscenePlayer>& c) {
    c.inherits<Behaviour>()
        .field("asset", &CutscenePlayer::asset)
        .field("bindingRoot", &CutscenePlayer::bindingRoot)
        .field("onFinished", &CutscenePlayer::onFinished)
        .method("Play", &CutscenePlayer::playBound)
        .method("PlayFile", &CutscenePlayer::playFileBound)
        .method("Stop", &CutscenePlayer::stop);
}
DS_REGISTER(CutscenePlayer)

Object* CutscenePlayer::resolve(const std::string& path) const {
    if (Object* root = bindingRoot.get()) {
        if (path == ".") return root;
        Transform* t = root->transform().find(path);
        return t ? &t->object() : nullptr;
    }
    const auto slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (Object* r : world().roots()) {
        // Several roots may share a name. For "Cams/Wide", a root named Cams without a Wide below
        // it does not end the search; the next root of that name is tried.
        if (r->name() != first) continue;
        if (slash == std::string::npos) return r;
        if (Transform* t = r->transform().find(std::string_view(path).substr(slash + 1))) return &t->object();
    }
    return nullptr;
}

void CutscenePlayer::clearBound() {
    activations_.clear();
    transforms_.clear();
    cameras_.clear();
    signals_.clear();
}

// Records each object's present state for "revert", so it must run before the new cutscene
// switches or moves anything. The bound entries point into the asset's tracks and are valid only
// while that asset is held. A path that is not found costs its own entry, and the rest still
// plays.
void CutscenePlayer::bind() {
    clearBound();
    const CutsceneAsset& a = *asset_;
    const std::string from = bindingRoot ? " under " + bindingRoot->path() : "";
    auto find = [&](const std::string& path, const char* what) -> Object* {
        Object* o = resolve(path);
        if (!o) log::error("cutscene {}: {} names \"{}\", which is not in the scene{}; skipped", a.file, what, path, from);
        return o;
    };
    for (const ActivationTrack& t : a.activations)
        if (Object* o = find(t.object, "an activation track"))
            activations_.push_back({&t, Handle<Object>(o), o->activeSelf()});
    for (const TransformTrack& t : a.transforms)
        if (Object* o = find(t.object, "a transform track"))
            transforms_.push_back({&t, Handle<Object>(o), o->transform().localPosition(), o->transform().localRotation()});
    for (const CameraTrack& t : a.cameras) {
        BoundCamera b{&t, {}, {}};
        for (const CameraKey& k : t.keys) {
            Object* o = find(k.camera, "a camera track");
            // A missing camera still takes a slot, so that perKey keeps the same indices as the
            // track's keys.
            b.perKey.emplace_back(o);
            if (o && std::none_of(b.before.begin(), b.before.end(), [&](const auto& p) { return p.first.get() == o; }))
                b.before.emplace_back(Handle<Object>(o), o->activeSelf());
        }
        cameras_.push_back(std::move(b));
    }
    for (const SignalKey& s : a.signals) {
        Object* target = find(s.target, "a signal");
        if (!target) continue;
        Binding b{Handle<Object>(target), s.component, s.method, s.arg};
        if (!s.argPath.empty()) {
            Object* argObj = find(s.argPath, "a signal's argument");
            if (!argObj) continue;
            b.arg = RefValue{argObj->instanceId()};
        }
        // The argument must be resolved before this check, which looks at b.arg. Checking here
        // reports a bad signal when the cutscene starts, not when its time comes.
        if (std::string err = checkBinding(*target, s.component, s.method, b.arg); !err.empty()) {
            log::error("cutscene {}: the signal at {} s: {}; skipped", a.file, s.time, err);
            continue;
        }
        signals_.push_back({s.time, std::move(b)});
    }
}

bool CutscenePlayer::play() {
    if (!asset) {
        log::error("{}: CutscenePlayer has no asset to play", object().path());
        return false;
    }
    return play(asset.asset);
}

bool CutscenePlayer::play(const CutsceneRef& ref) {
    if (!ref) {
        log::error("{}: CutscenePlayer asked to play an empty cutscene{}", object().path(),
                   ref.path.empty() ? "" : " \"" + ref.path + "\"");
        return false;
    }
    return play(ref.asset);
}

bool CutscenePlayer::playFile(const std::string& path) {
    CutsceneLoad l = loadCutscene(path);
    if (!l.asset) {
        log::error("cutscene {}", l.error);
        return false;
    }
    return play(std::move(l.asset));
}

bool CutscenePlayer::play(std::shared_ptr<const CutsceneAsset> a) {
    if (!a) return false;
    // The old run must apply its "after" states before bind records the new "before" states;
    // otherwise a later revert would bring back poses of the old cutscene.
    if (playing_) stop();
    ++run_;
    asset_ = std::move(a);
    bind();
    time_ = 0;
    playing_ = true;
    finished_ = false;
    startFrame_ = world().time().frameCount;
    // Poses the scene and fires signals at time 0 before play returns. It comes last because those
    // calls may re-enter the player and need its state complete.
    advanceTo(0);
    return true;
}

void CutscenePlayer::stop() {
    if (!playing_) return;
    // Cleared before applyAfter, so a hook that calls stop again returns at once. The new run
    // number makes an evaluate or advanceTo further up the stack give up.
    playing_ = false;
    ++run_;
    applyAfter();
}

void CutscenePlayer::setTime(float t) {
    if (!playing_) return;
    // Comparisons with NaN are false, so the clamp in advanceTo would let it through, and adding
    // frame time to it would give NaN again. Infinity is fine: it clamps to an end.
    if (std::isnan(t)) {
        log::error("{}: CutscenePlayer.setTime(NaN) ignored", object().path());
        return;
    }
    advanceTo(t);
}

void CutscenePlayer::update() {
    if (!playing_ || world().time().frameCount == startFrame_) return;
    advanceTo(time_ + world().time().deltaTime);
}

bool CutscenePlayer::evaluate(float t) {
    // Switching an object runs its hooks, which may start another cutscene here: loop by index
    // and stop as soon as the run is no longer this one.
    const std::uint64_t run = run_;
    const float len = asset_->length;
    for (std::size_t i = 0; i < activations_.size(); ++i) {
        Object* o = activations_[i].object.get();
        if (!o) continue;
        const bool on = activations_[i].track->activeAt(t, len);
        if (o->activeSelf() != on) o->setActive(on);
        if (run_ != run) return false;
    }
    for (auto& b : transforms_)
        if (Object* o = b.object.get()) {
            if (!b.track->positions.empty()) o->transform().setLocalPosition(b.track->positionAt(t));
            if (!b.track->rotations.empty()) o->transform().setLocalEulerAngles(b.track->rotationAt(t));
        }
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        const auto& keys = cameras_[i].track->keys;
        std::size_t n = 0;
        while (n < keys.size() && keys[n].time <= t) ++n;
        if (n == 0) continue;  // before the first key the cameras stay as they were
        // n counts the keys already due. With keys at 0 and 3, t = 3 gives n = 2 and so the second
        // camera.
        Object* chosen = cameras_[i].perKey[n - 1].get();
        if (!chosen) continue;
        // A copy, because a hook may rebuild cameras_ during the loop. The other cameras go off
        // before the chosen one comes on, so the switch does not leave two of them on together.
        const auto cams = cameras_[i].before;
        for (auto& [h, was] : cams)
            if (Object* cam = h.get(); cam && cam != chosen && cam->activeSelf()) {
                cam->setActive(false);
                if (run_ != run) return false;
            }
        if (!chosen->activeSelf()) chosen->setActive(true);
        if (run_ != run) return false;
    }
    return true;
}

void CutscenePlayer::advanceTo(float t) {
    const auto keep = asset_;  // a signal may replace it
    const float len = asset_->length;
    t = std::clamp(t, 0.f, len);
    time_ = t;
    const std::uint64_t run = run_;
    Handle<CutscenePlayer> self(this);
    if (!evaluate(t) || !self) return;
    // By index: a signal may replace this run, which rebuilds the list.
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        if (signals_[i].fired || signals_[i].time > t) continue;
        // Marked before the call, so a signal whose method calls setTime on this player cannot
        // fire itself again. The binding is copied into a local event, which outlives a rebuild of
        // signals_.
        signals_[i].fired = true;
        Event e;
        e.bindings.push_back(signals_[i].binding);
        e.invoke();
        if (!self || run_ != run) return;
    }
    if (t >= len) {
        // The run is closed before any hook or handler is called, so each of them may start the
        // next cutscene.
        playing_ = false;
        finished_ = true;
        ++run_;
        applyAfter();
        // Reported even when a hook above already started the next one.
        if (self) onFinished.invoke();
    }
}

void CutscenePlayer::applyAfter() {
    // The run is over: take its bindings (and keep its asset alive), since the hooks run here may
    // start the next one.
    const auto keep = asset_;
    const auto acts = std::move(activations_);
    const auto xforms = std::move(transforms_);
    const auto cams = std::move(cameras_);
    // Puts the moved-from lists into a known empty state and drops the signals that have not
    // fired.
    clearBound();
    for (auto& b : acts) {
        Object* o = b.object.get();
        if (!o) continue;
        bool on = o->activeSelf();
        switch (b.track->after) {
            case AfterPlay::Inactive: on = false; break;
            case AfterPlay::Active: on = true; break;
            case AfterPlay::Revert: on = b.before; break;
            case AfterPlay::Keep: break;
        }
        if (o->activeSelf() != on) o->setActive(on);
    }
    for (auto& b : xforms)
        if (Object* o = b.object.get(); o && b.track->after == AfterPlay::Revert) {
            // Both values are put back, even when the track drove only one of them.
            o->transform().setLocalPosition(b.position);
            o->transform().setLocalRotation(b.rotation);
        }
    // Cameras come after activations, so for an object named by both, a reverting camera track has
    // the last word.
    for (auto& b : cams)
        if (b.track->after == AfterPlay::Revert)
            for (auto& [h, was] : b.before)
                if (Object* cam = h.get(); cam && cam->activeSelf() != was) cam->setActive(was);
}

}  // namespace ds
