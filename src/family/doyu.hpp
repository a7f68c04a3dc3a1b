#pragma once
// Keeps its object alive across scene changes and, in the scene the game starts in, draws that
// scene's "Canvas" above the others (sort order 5). One copy at most survives: a later load of
// its scene brings a fresh copy, which removes itself when one already lives.
#include "platform/core/behaviour.hpp"

class DOYU : public ds::Behaviour {
    DS_CLASS(DOYU)

    static constexpr int kCanvasOrder = 5;

    void start() override;
    void onDestroy() override;
    // Counts down from 30 in steps of 1 s and asks the more-apps page to refresh, then again.
    void Timer();

    static DOYU* survivor();

private:
    ds::Routine countdown(int from);
    static ds::Handle<DOYU> survivor_;
};
