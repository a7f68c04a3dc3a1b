#pragma once
// A short hint on the HUD for a level whose objective does not say how it is done: shown in its
// level while `whileActive` is active in the scene, and gone for good once one of `doneWhen` is.
#include <vector>

#include "platform/core/behaviour.hpp"

class LevelHint : public ds::Behaviour {
    DS_CLASS(LevelHint)

    int level = -1;                                // the level (saved index) it belongs to
    ds::Handle<ds::Object> whileActive;            // the hint shows while this is active
    std::vector<ds::Handle<ds::Object>> doneWhen;  // any of these active: the hint has done its work
    ds::Handle<ds::Object> box;                    // what shows (a child: this object keeps running)

    void update() override;

private:
    bool done_ = false;
};
