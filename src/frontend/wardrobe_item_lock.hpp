#pragma once
// The lock on a wardrobe item button: shown while the item is locked, gone once it is unlocked
// (a flag the wardrobe writes when the item is tried or bought with an advert).
#include <string>

#include "platform/core/behaviour.hpp"

class WardrobeItemLock : public ds::Behaviour {
    DS_CLASS(WardrobeItemLock)

    std::string stem;   // the unlocked-flag stem: "ShirtOwn", "HatOwn", ...
    int index = 0;      // the item
    bool free = false;  // item 0 of every category but the hats needs no unlock
    ds::Handle<ds::Object> Lock;

    void start() override { refresh(); }
    void update() override { refresh(); }

private:
    void refresh();
};
