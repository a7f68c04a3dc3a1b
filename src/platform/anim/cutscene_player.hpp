#pragma once
// Plays cutscene assets (cutscene.hpp) on the objects of the scene.
//
// play() starts from 0 and replaces whatever was playing (the old one's tracks apply their
// "after" states, its remaining signals never fire). Time advances in update() by scaled frame
// time, from the frame after play(): at time scale 0 a cutscene holds still. It advances only
// while the player's object is active and the player enabled. At the length it ends: tracks are
// evaluated at the length, the remaining signals fire, the "after" states apply, onFinished runs.
//
// setTime jumps: tracks are evaluated at the new time, and signals passed over fire, in time
// order. Each signal fires at most once per play, even when a jump back (a skip pressed twice)
// passes it again. A jump to the length or beyond ends the cutscene at once. stop() ends it without the remaining signals or onFinished.
// Objects are switched through Object::setActive, so their hooks run.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/cutscene.hpp"
#include "platform/core/behaviour.hpp"
#include "platform/core/event.hpp"

namespace ds {

class CutscenePlayer : public Behaviour {
    DS_CLASS(CutscenePlayer)

    CutsceneRef asset;          // what Play() plays
    Handle<Object> bindingRoot; // paths start here; none: at the scene roots
    Event onFinished;           // the cutscene reached its end (not after stop or a replacement)

    // False (and nothing happens) without a usable asset; a bad file has been logged.
    bool play();
    bool play(const CutsceneRef& ref);
    bool play(std::shared_ptr<const CutsceneAsset> a);
    bool playFile(const std::string& path);
    void stop();

    bool playing() const { return playing_; }
    // The last cutscene played ran to its end.
    bool finished() const { return finished_; }
    const CutsceneAsset* current() const { return asset_.get(); }
    float duration() const { return asset_ ? asset_->length : 0.f; }
    float time() const { return time_; }
    // Ignored unless playing.
    void setTime(float t);

    void update() override;

private:
    struct BoundActivation {
        const ActivationTrack* track;
        Handle<Object> object;
        bool before;
    };
    struct BoundTransform {
        const TransformTrack* track;
        Handle<Object> object;
        Vec3 position;
        Quat rotation;
    };
    struct BoundCamera {
        const CameraTrack* track;
        std::vector<Handle<Object>> perKey;
        std::vector<std::pair<Handle<Object>, bool>> before;  // each camera once
    };
    struct BoundSignal {
        float time;
        Binding binding;
        bool fired = false;
    };

    void playBound() { play(); }
    void playFileBound(std::string path) { playFile(path); }
    Object* resolve(const std::string& path) const;
    void bind();
    void advanceTo(float t);
    // False when a hook run by a switch replaced or stopped this run.
    bool evaluate(float t);
    void applyAfter();
    void clearBound();

    std::shared_ptr<const CutsceneAsset> asset_;
    std::vector<BoundActivation> activations_;
    std::vector<BoundTransform> transforms_;
    std::vector<BoundCamera> cameras_;
    std::vector<BoundSignal> signals_;
    float time_ = 0;
    bool playing_ = false;
    bool finished_ = false;
    std::uint64_t startFrame_ = 0;
    std::uint64_t run_ = 0;  // counts plays and stops, so a signal that replaces the run is noticed
};

}  // namespace ds
