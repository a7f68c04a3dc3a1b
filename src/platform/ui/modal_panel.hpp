#pragma once
// A panel that holds the input while it shows: a card asking the player something (pause, a
// level's end, a confirmation, a settings page). The layering rule of the on-screen layer:
//
//   3D world < navigation markers < canvases (HUD, menus) by sortOrder < banners and the
//   in-house advert pieces < modal panels, the last one opened on top < the advert card
//
// While one is shown, pointers, keys, the pad and the focus ring reach only the controls inside
// the top-most one (a press elsewhere goes nowhere; a focus left on a control behind it is
// dropped), and the back key presses its back control: `back` when set, else its control bound
// to Escape. A modal without either swallows the back key (no pause opens behind a level's end).
// The renderer dims the screen under it.
#include <cstddef>
#include <vector>

#include "platform/core/behaviour.hpp"

namespace ds {

class Button;
class Control;
class World;

class ModalPanel : public Behaviour {
    DS_CLASS(ModalPanel)

    Handle<Button> back;  // Close, No, OK, Back: what the back key presses
    float dim = 0.55f;    // how dark the screen under the panel goes (0 none, 1 black)

    // The control the back key presses, or null.
    Control* backControl() const;
};

// The draw order of the on-screen layer with the rule applied: uiDrawOrder with every shown
// modal panel's subtree moved after everything else (in their own order). Hit tests walk it
// backwards, so what is drawn on top takes the press. Kept per world like uiDrawOrder; do not
// hold it across code that may change the tree.
struct UiLayers {
    std::vector<Object*> order;
    std::size_t modalsFrom = 0;  // order[modalsFrom..] belong to modal panels
    ModalPanel* top = nullptr;   // the modal that holds the input, or null
    // True when o is the top modal's object or lies under it (true for any o when none shows).
    bool reachable(const Object& o) const;
};
const UiLayers& uiLayers(World& w);

}  // namespace ds
