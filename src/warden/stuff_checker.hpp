#pragma once
// The dresser of a warden model (the warden himself, the booth's display figure, a cutscene's
// stand-in): whenever the model is switched on it shows the worn items of the wardrobe, and every
// frame it hides the hair under the hats that cover it.
#include "platform/core/behaviour.hpp"

class Stuff_Checker : public ds::Behaviour {
    DS_CLASS(Stuff_Checker)

    // The model's item groups: child n of a group is item n of that category.
    ds::Handle<ds::Object> Shirts;
    ds::Handle<ds::Object> Pents;
    ds::Handle<ds::Object> Tie;
    ds::Handle<ds::Object> Shoes;
    ds::Handle<ds::Object> Hats;
    ds::Handle<ds::Object> hair;

    void onEnable() override { Dress(); }
    void update() override;

    // Shows the worn items from the saved keys, everything else off.
    void Dress();
};
