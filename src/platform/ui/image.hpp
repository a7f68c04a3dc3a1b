#pragma once
// A coloured (optionally textured) rectangle. With raycastTarget it takes pointer presses, so a
// panel covering a button takes the press instead of the button.
#include <string>

#include "platform/core/behaviour.hpp"

namespace ds {

class Image : public Behaviour {
    DS_CLASS(Image)

    Color color{1, 1, 1, 1};
    std::string texture;  // asset path, empty for a plain colour
    bool raycastTarget = true;
    // A bubble behind a label: drawn only while one of its children's Texts has something to say.
    bool onlyWithText = false;
    // How it is drawn: "flat" a plain rectangle; "button" a rounded key with a soft shadow that
    // sinks while pressed; "panel" a rounded card with a shadow and an edge; "round" a disc. Empty:
    // "button" on a Button, "panel" for the card of a modal panel, else "flat".
    std::string style;
    // A symbol drawn in the label's colour: centred when the label is empty, else before it. One of
    // pause, info, help, horn, lift, spikes, camera, coin, lock, sound, mute, back, play.
    std::string icon;

    bool hasShownText() const;
};

}  // namespace ds
