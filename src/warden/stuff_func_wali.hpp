#pragma once
// An item button of the wardrobe booth: which item of which category it shows. While the item is
// not owned the button shows its lock and its price.
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/ui/text.hpp"

class Stuff_FuncWali : public ds::Behaviour {
    DS_CLASS(Stuff_FuncWali)

    int a = 0;        // the item number
    std::string obj;  // the category word
    ds::Handle<ds::Object> lockIcon;  // shown while not owned (optional)
    ds::Handle<ds::Text> priceText;   // the price, shown while not owned (optional)

    // Bound to the button: previews the item and offers it (the level controller's Stuff_Fun).
    void Stuff_Finaly();

    void onEnable() override;
    void update() override;
};
