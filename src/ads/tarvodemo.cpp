/*
 * Checks the active scene every frame to decide whether the switch buttons show, while the panel
 * methods swap two objects so that one is active at a time.
 */
#include "ads/tarvodemo.hpp"

#include "platform/core/world.hpp"

void tarvodemo::update() {
    const bool inTest = world().activeScene().name() == "Test";
    // Comparing first means setActive is called only when the state really changes.
    if (Buttons && Buttons->activeSelf() != inTest) Buttons->setActive(inTest);
}

void tarvodemo::ShowPanel1() {
    // Both panels must be assigned; unlike Buttons they are not tested.
    Panel1->setActive(true);
    Panel2->setActive(false);
}

void tarvodemo::ShowPanel2() {
    Panel1->setActive(false);
    Panel2->setActive(true);
}

void tarvodemo::BackToMenu() { world().loadScene("Main Menu"); }

void tarvodemo::describe(ds::ClassInfo<tarvodemo>& c) {
    c.field("Buttons", &tarvodemo::Buttons)
        .field("Panel1", &tarvodemo::Panel1)
        .field("Panel2", &tarvodemo::Panel2)
        .method("ShowPanel1", &tarvodemo::ShowPanel1)
        .method("ShowPanel2", &tarvodemo::ShowPanel2)
        .method("BackToMenu", &tarvodemo::BackToMenu);
}

DS_REGISTER(tarvodemo)
