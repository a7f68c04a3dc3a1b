#pragma once
// An item button of the wardrobe booth: which item of which category it shows.
#include <string>

#include "platform/core/behaviour.hpp"

class Stuff_FuncWali : public ds::Behaviour {
    DS_CLASS(Stuff_FuncWali)

    int a = 0;        // the item number
    std::string obj;  // the category word

    // Bound to the button: previews the item and offers it (the level controller's Stuff_Fun).
    void Stuff_Finaly();
};
