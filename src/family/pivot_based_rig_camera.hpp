#pragma once
// A rig of three objects: the rig (follows and turns about the vertical), its pivot (tilts) and
// the camera under the pivot, found among the rig's children when it is created.
#include "family/target_follower.hpp"

class PivotBasedRigCamera : public TargetFollower {
    DS_CLASS(PivotBasedRigCamera)

    ds::Handle<ds::Object> m_Cam;
    ds::Handle<ds::Object> m_Pivot;
    ds::Vec3 m_LastTargetPosition{0};

    void awake() override;
};
