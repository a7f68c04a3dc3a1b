#pragma once
// The mode selection: the Warden mode, and the Family mode, which stays locked behind its video
// badge until it has been opened once ("epv").
#include "platform/core/behaviour.hpp"
#include "platform/ui/button.hpp"

class ModeSelection : public ds::Behaviour {
    DS_CLASS(ModeSelection)

    ds::Handle<ds::Object> loading;
    ds::Handle<ds::Object> video;  // the badge over the Family button while the mode is locked
    ds::Handle<ds::Button> EP2;    // the Family button; the scene makes it not interactable

    void start() override;

    void LoadDadGame();
    void LoadWardenGmae();
    void BackBtn();
    void RateUs();
};
