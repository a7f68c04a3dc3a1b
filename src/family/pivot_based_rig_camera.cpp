/*
 * Fills the camera and pivot handles from the first camera found among the rig's children, taking
 * that camera's direct parent as the pivot; with no camera both stay as they were.
 */
#include "family/pivot_based_rig_camera.hpp"

#include "platform/render/camera.hpp"

void PivotBasedRigCamera::awake() {
    if (auto* cam = object().getComponentInChildren<ds::Camera>(true)) {
        m_Cam = &cam->object();
        if (ds::Transform* p = cam->transform().parent()) m_Pivot = &p->object();
    }
}

void PivotBasedRigCamera::describe(ds::ClassInfo<PivotBasedRigCamera>& c) {
    c.inherits<TargetFollower>()
        .field("m_Cam", &PivotBasedRigCamera::m_Cam)
        .field("m_Pivot", &PivotBasedRigCamera::m_Pivot)
        .field("m_LastTargetPosition", &PivotBasedRigCamera::m_LastTargetPosition);
}
DS_REGISTER(PivotBasedRigCamera)
