#pragma once
// Chasing lights over a row of sprites (the coloured quads among its object's children): a dark
// band NextRound sprites long runs along the row, one sprite every Speed seconds.
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/render/mesh_renderer.hpp"

class Trail : public ds::Behaviour {
    DS_CLASS(Trail)

    static constexpr int kDefaultNextRound = 8;

    std::vector<ds::Handle<ds::MeshRenderer>> Pair;  // collected at start, in hierarchy order
    ds::Color MainColor{1, 1, 1, 1};                 // a lit sprite
    ds::Color Alpha{0, 0, 0, 0};                     // a dark sprite
    float Speed = 0.5f;                              // seconds between two sprites
    int NextRound = kDefaultNextRound;               // the sprite at which the next wave starts

    void start() override;

private:
    ds::Routine wave(bool lit, float delay);
};
