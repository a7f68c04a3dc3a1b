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

    bool hasShownText() const;
};

}  // namespace ds
