#pragma once
// Plays the footstep sound when the walk animation of its object calls Step (an animation event
// of the walk's leg rules), on top of whatever its sound source already plays.
#include <string>

#include "platform/audio/audio.hpp"

class FootSteps : public ds::Behaviour {
    DS_CLASS(FootSteps)

    ds::Handle<ds::AudioSource> audioSource;
    std::string clip = "footstep";

    void awake() override;
    void Step();
};
