#pragma once
// Developer test panel switcher: while the loaded scene is "Test" its two buttons show, each
// bringing up one of the two test panels and hiding the other.
#include "platform/core/behaviour.hpp"

class tarvodemo : public ds::Behaviour {
    DS_CLASS(tarvodemo)

    ds::Handle<ds::Object> Buttons;  // the two switch buttons
    ds::Handle<ds::Object> Panel1;
    ds::Handle<ds::Object> Panel2;

    void update() override;
    void ShowPanel1();
    void ShowPanel2();
    void BackToMenu();  // leaves the test scenes for the main menu
};
