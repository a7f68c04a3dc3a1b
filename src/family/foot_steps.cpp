/*
 * Looks up the sound source on its own object once, then plays the clip through it at each step.
 */
#include "family/foot_steps.hpp"

void FootSteps::awake() { audioSource = object().getComponent<ds::AudioSource>(); }

void FootSteps::Step() {
    // Without a source the step is silent.
    if (ds::AudioSource* s = audioSource.get()) s->playOneShot(clip);
}

void FootSteps::describe(ds::ClassInfo<FootSteps>& c) {
    c.field("audioSource", &FootSteps::audioSource).field("clip", &FootSteps::clip).method("Step", &FootSteps::Step);
}
DS_REGISTER(FootSteps)
