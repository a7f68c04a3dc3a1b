#include "warden/stuff_checker.hpp"

#include "platform/core/log.hpp"
#include "platform/services/prefs.hpp"
#include "state/keys.hpp"
#include "warden/wardrobe.hpp"

using ds::Prefs::getInt;
using ds::Prefs::hasKey;

namespace {

// Whether any of items first..4 of a category is owned.
bool ownsAnyFrom(std::string_view category, int first) {
    for (int n = first; n < wardrobe::kItems; ++n)
        if (getInt(keys::wardenOwned(category, n)) == 1) return true;
    return false;
}

}  // namespace

void Stuff_Checker::Dress() {
    for (ds::Object* g : {&*Shirts, &*Pents, &*Tie, &*Shoes, &*Hats})
        for (ds::Transform* c : g->transform().children()) c->object().setActive(false);
    const std::string who = object().path();
    auto wear = [&](ds::Object& group, std::string_view key, int item) {
        wardrobe::showOnly(group, item, fmt::format("{} wearing \"{}\"", who, key));
    };
    wear(*Shirts, keys::Shirts, getInt(keys::Shirts));
    wear(*Pents, keys::Pents, getInt(keys::Pents));
    // Ties and shoes stay off until one has been chosen or bought; item 0 of each is free, so
    // only a stored choice of it counts.
    if (ownsAnyFrom(keys::Hats, 0)) wear(*Hats, keys::Hats, getInt(keys::Hats));
    if (ownsAnyFrom(keys::Tie, 1)) wear(*Tie, keys::Tie, getInt(keys::Tie));
    if (ownsAnyFrom(keys::Shoes, 1)) wear(*Shoes, keys::Shoes, getInt(keys::Shoes));
    if (hasKey(keys::Tie) && getInt(keys::Tie) == 0) wear(*Tie, keys::Tie, 0);
    if (hasKey(keys::Shoes) && getInt(keys::Shoes) == 0) wear(*Shoes, keys::Shoes, 0);
}

void Stuff_Checker::update() {
    // Hats 0 to 3 cover the hair; hat 4 sits on top of it.
    const ds::Transform& hats = Hats->transform();
    bool covered = false;
    for (std::size_t i = 0; i < 4 && i < hats.childCount(); ++i) covered = covered || hats.child(i).object().activeSelf();
    if (covered) {
        hair->setActive(false);
        ds::log::debug("hair false");
    } else {
        hair->setActive(true);
    }
}

void Stuff_Checker::describe(ds::ClassInfo<Stuff_Checker>& c) {
    using T = Stuff_Checker;
    c.field("Shirts", &T::Shirts)
        .field("Pents", &T::Pents)
        .field("Tie", &T::Tie)
        .field("Shoes", &T::Shoes)
        .field("Hats", &T::Hats)
        .field("hair", &T::hair)
        .method("Dress", &T::Dress);
}
DS_REGISTER(Stuff_Checker)
