/*
 * Keeps one item button in step with the saved purchases. The price text is written on each
 * enable, while the visibility of lock and price is worked out anew from the ownership flag on
 * each update. A tap only passes the item number and category on to the level controller.
 */
#include "warden/stuff_func_wali.hpp"

#include "platform/services/prefs.hpp"
#include "state/keys.hpp"
#include "warden/refs.hpp"
#include "warden/wardrobe.hpp"

void Stuff_FuncWali::Stuff_Finaly() { warden::controller().Stuff_Fun(a, obj); }

void Stuff_FuncWali::onEnable() {
    if (ds::Text* t = priceText.get())
        if (TrafficGameManager* gm = TrafficGameManager::instance()) {
            // A pair without a price empties the text, so no earlier amount stays; 250 reads "250
            // $".
            std::optional<int> price = wardrobe::priceOf(*gm, obj, a);
            t->setText(price ? std::to_string(*price) + " $" : "");
        }
    update();
}

void Stuff_FuncWali::update() {
    if (!lockIcon && !priceText) return;
    // Read every frame while the page is open: a purchase takes the lock off at once.
    const bool owned = wardrobe::isCategory(obj) && ds::Prefs::getInt(keys::wardenOwned(obj, a)) == 1;
    if (ds::Object* l = lockIcon.get()) l->setActive(!owned);
    if (ds::Text* t = priceText.get()) t->object().setActive(!owned);
}

void Stuff_FuncWali::describe(ds::ClassInfo<Stuff_FuncWali>& c) {
    using T = Stuff_FuncWali;
    c.field("a", &T::a).field("obj", &T::obj).field("lockIcon", &T::lockIcon).field("priceText", &T::priceText).method("Stuff_Finaly", &T::Stuff_Finaly);
}
DS_REGISTER(Stuff_FuncWali)
