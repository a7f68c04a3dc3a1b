#pragma once
// The guidance arrow above the father: it turns every frame so that its forward axis points at
// the current objective (world up kept up). The chores' chain moves Target on through instance.
#include "platform/core/behaviour.hpp"

class ArrowLookAt : public ds::Behaviour {
    DS_CLASS(ArrowLookAt)

    static ArrowLookAt* instance();

    ds::Handle<ds::Object> Target;

    void start() override;
    void update() override;
    void onDestroy() override;

    // The first target of a level: child 3 of its root in level 5, child 2 in level 6, child 0 of
    // child 1 in level 7, child 1 elsewhere.
    static ds::Object* firstTarget(ds::Transform& levelRoot, int level);

private:
    static ds::Handle<ArrowLookAt> instance_;
};
