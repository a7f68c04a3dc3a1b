#pragma once
// Part of a wardrobe item that lives on a moving limb (the sleeves, trouser legs and shoes ride on
// the arms and legs the animator swings): while the item is worn its tint colours those parts,
// and with hideWhenOff they are hidden again when it is taken off (no shoes: bare feet).
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/render/mesh_renderer.hpp"

class ItemTint : public ds::Behaviour {
    DS_CLASS(ItemTint)

    std::vector<ds::Handle<ds::MeshRenderer>> targets;
    ds::Color color{1, 1, 1, 1};
    bool hideWhenOff = false;

    void onEnable() override;
    void onDisable() override;
};
