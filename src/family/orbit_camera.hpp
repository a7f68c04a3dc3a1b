#pragma once
// The father's camera: follows him, turns about him with the player's finger (or the mouse, or
// the keys) and, with PlayerLock, turns him to the camera's heading, so that a character who only
// walks forward and back changes direction with the camera. The camera is pulled in towards the
// pivot when walls or floors stand between them, so it never looks from inside a wall; with no
// room behind him it rises over his head rather than into it, and eases back out.
//
// Input: on a touch device, a finger dragged on the right part of the screen (x above width / 2.5)
// and not over a control; a finger that rests keeps the last turn. Elsewhere the middle mouse
// button held, or the left button dragged from outside every control, or A/D and Left/Right.
#include "family/pivot_based_rig_camera.hpp"

class OrbitCamera : public PivotBasedRigCamera {
    DS_CLASS(OrbitCamera)

    float m_MoveSpeed = 1;
    float m_TurnSpeed = 1.5f;
    float m_TurnSmoothing = 0;
    float m_TiltMax = 75;
    float m_TiltMin = 45;
    bool m_LockCursor = false;
    bool m_VerticalAutoReturn = false;
    float m_LookAngle = 0;
    float m_TiltAngle = 0;
    ds::Vec3 m_PivotEulers{0};
    ds::Quat m_PivotTargetRot = ds::identityQuat();
    ds::Quat m_TransformTargetRot = ds::identityQuat();
    float x = 0;
    float y = 0;
    bool Mobile = false;
    bool PlayerLock = false;
    float PlayerLockSpeed = 2;
    bool focus = false;
    ds::Handle<ds::Object> focusTarget;
    float xRotationAnglePivot = 0;
    float xRotationAngleCam = 0;
    ds::Quat PlayerOffset = ds::identityQuat();
    // Keeping the camera out of walls: the clearance kept in front of what it meets (metres).
    float clipMargin = 0.25f;
    static constexpr float kMinDistance = 1.2f;      // nearer than this his head fills the view
    static constexpr float kEaseOutRate = 4.f;       // per second, back out once the way is clear
    static constexpr float kChestBelowPivot = 0.7f;  // his chest, under the pivot at his head
    // Turn input per second from the keys (A/D, Left/Right), in the same units as a drag.
    float keyTurnRate = 60;

    static constexpr float kTouchScale = 0.1f;
    static constexpr float kTouchAreaDivisor = 2.5f;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void FollowTarget(float deltaTime) override;
    // Puts the rig at its target at once, looking the way the target faces (the level's start).
    void SnapToTarget();

    // Where the camera sits under the pivot when nothing is in the way (its scene position).
    ds::Vec3 restPosition() const { return camRest_; }

private:
    void readInput();
    void keepCameraOutOfWalls();
    void lockCursor(bool on);
    // Where the camera may sit for the boom it wants (pivot space): along the boom short of the
    // first hit, or over his head when there is no room behind him; pitch is the extra look down.
    ds::Vec3 clearPlace(ds::Vec3 head, float& pitch) const;
    bool blocked(ds::Vec3 from, ds::Vec3 to, float* free = nullptr) const;
    bool overlapsSolid(ds::Vec3 at) const;
    float lensRadius() const;
    ds::Vec3 camRest_{0, 0, -4};
    ds::Vec3 camLocal_{0};  // where the camera is now, eased towards clearPlace
    float camPitch_ = 0;
    bool camPlaced_ = false;
    int turningTouch_ = -1;      // the finger whose drag gave the current turn
    bool dragFromOutside_ = false;  // the left button went down away from every control
    bool snapped_ = false;
};
