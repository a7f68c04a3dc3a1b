#pragma once
// The wardrobe booth's camera: glides to the viewpoint of the booth page that is open. The
// viewpoints are the children of the third child of the camera's parent, one per page.
#include "platform/core/behaviour.hpp"

class CamPosChecking : public ds::Behaviour {
    DS_CLASS(CamPosChecking)

    void update() override;
};
