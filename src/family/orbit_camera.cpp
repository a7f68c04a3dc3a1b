#include "family/orbit_camera.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/world.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/event_system.hpp"

namespace {

// The rotation reduced to its turn about the vertical.
ds::Quat yawOnly(ds::Quat q) {
    q.x = 0;
    q.z = 0;
    const float len = std::sqrt(q.w * q.w + q.y * q.y);
    // Both parts are near zero for a half turn about a horizontal axis, which has no heading to
    // keep, and the divisions below would fail. Otherwise w 0.3 and y 0.4 have length 0.5 and
    // become 0.6 and 0.8.
    if (len < 1e-6f) return ds::identityQuat();
    q.w /= len;
    q.y /= len;
    return q;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

void OrbitCamera::awake() {
    PivotBasedRigCamera::awake();
    // Read once, before the camera is pulled in. Every later placement scales this offset, so
    // taking it again from a pulled-in camera would shrink it for good.
    if (m_Cam) camRest_ = m_Cam->transform().localPosition();
    lockCursor(m_LockCursor);
}

void OrbitCamera::onEnable() {
    if (m_Pivot) {
        m_PivotEulers = m_Pivot->transform().eulerAngles();
        m_PivotTargetRot = m_Pivot->transform().localRotation();
    }
    m_TransformTargetRot = transform().localRotation();
    const ds::Input* in = ds::Input::current();
    Mobile = in && in->touchDevice();
}

void OrbitCamera::onDisable() { lockCursor(false); }

void OrbitCamera::lockCursor(bool on) {
    if (ds::Input* in = ds::Input::current()) in->setCursorLocked(on);
}

void OrbitCamera::update() {
    const float dt = ds::Time::deltaTime();
    // In effect a test for time scale 0: while time is stopped the camera holds still, and x and y
    // keep their last values.
    if (ds::Time::timeScale() < std::numeric_limits<float>::min()) return;
    ds::Transform& rig = transform();
    // The first frame: start behind the father wherever the level put him.
    if (!snapped_ && m_Target) SnapToTarget();
    // Yaw
    if (focus) m_LookAngle = rig.localEulerAngles().y;
    else m_LookAngle = m_LookAngle + x * m_TurnSpeed;
    // x was read on the previous frame: 2 at a turn speed of 1.5 adds 3 degrees. While focus is
    // on, the angle copies the rig's own heading, so turning carries on from there afterwards.
    m_TransformTargetRot = ds::quatFromEuler(ds::Vec3(xRotationAnglePivot, m_LookAngle, 0));
    if (m_Cam) m_Cam->transform().setLocalEulerAngles(ds::Vec3(xRotationAngleCam, 0, 0));

    ds::Object* target = m_Target.get();
    if (focus && focusTarget) {
        const ds::Vec3 d = focusTarget->transform().position() - rig.position();
        if (glm::dot(d, d) > 1e-8f) {
            const ds::Quat want = glm::quatLookAtLH(glm::normalize(d), ds::Vec3(0, 1, 0));
            // Covers a fraction of the remaining angle: speed 2 and a 0.02 s frame give 4 percent.
            // The clamp keeps a long frame from turning past the object.
            rig.setRotation(glm::slerp(rig.rotation(), want, std::clamp(PlayerLockSpeed * dt, 0.f, 1.f)));
        }
        if (rig.childCount() > 0) rig.child(0).setLocalEulerAngles(ds::Vec3(xRotationAnglePivot, 0, 0));
        if (PlayerLock && target) target->transform().setRotation(yawOnly(rig.rotation()));
        keepCameraOutOfWalls();
        return;
    }
    if (PlayerLock && target) {
        ds::Transform& t = target->transform();
        // Only the heading is taken, so a tilted rig does not tip him over; PlayerOffset then
        // turns him relative to that heading.
        const ds::Quat want = yawOnly(rig.rotation()) * PlayerOffset;
        t.setRotation(glm::slerp(t.rotation(), want, std::clamp(dt * PlayerLockSpeed, 0.f, 1.f)));
    }

    readInput();

    float tilt;
    if (m_VerticalAutoReturn) {
        // Tilt follows y alone, so it falls back to 0 when y does. With limits 45 and 75, y 0.5
        // gives -22.5 and y -0.5 gives 37.5.
        tilt = y > 0 ? lerp(0, -m_TiltMin, y) : lerp(0, m_TiltMax, -y);
    } else {
        // Here tilt builds up from frame to frame: y 2 at turn speed 1.5 takes 3 degrees off.
        // m_TiltMin is stored as a positive number, so the default range is -45 to 75.
        tilt = std::clamp(m_TiltAngle - y * m_TurnSpeed, -m_TiltMin, m_TiltMax);
    }
    m_TiltAngle = tilt;
    m_PivotTargetRot = ds::quatFromEuler(ds::Vec3(tilt, m_PivotEulers.y, m_PivotEulers.z));

    if (m_TurnSmoothing > 0) {
        const float f = std::clamp(m_TurnSmoothing * dt, 0.f, 1.f);
        if (m_Pivot) m_Pivot->transform().setLocalRotation(glm::slerp(m_Pivot->transform().localRotation(), m_PivotTargetRot, f));
        rig.setLocalRotation(glm::slerp(rig.localRotation(), m_TransformTargetRot, f));
    } else {
        if (m_Pivot) m_Pivot->transform().setLocalRotation(m_PivotTargetRot);
        rig.setLocalRotation(m_TransformTargetRot);
    }
    keepCameraOutOfWalls();
}

void OrbitCamera::readInput() {
    const ds::Input* in = ds::Input::current();
    if (!in) return;
    const ds::EventSystem* es = ds::EventSystem::current();
    auto overControl = [&](ds::Vec2 p) { return es && es->isPointerOverControl(p); };
    // A finger on the screen turns the camera on any machine, a touch-screen laptop too.
    if (Mobile || !in->touches().empty() || turningTouch_ >= 0) {
        const auto& touches = in->touches();
        if (touches.empty()) return;  // no finger: the last turn goes on
        for (const ds::Touch& t : touches) {
            if (t.phase == ds::TouchPhase::Ended && t.id == turningTouch_) {
                // The turning finger lifted, over a control or not: the turn stops.
                x = y = 0;
                turningTouch_ = -1;
                continue;
            }
            if (overControl(t.position)) continue;
            if (t.phase == ds::TouchPhase::Ended) {
                x = y = 0;
            } else if (t.phase == ds::TouchPhase::Moved && t.position.x > in->screenSize().x / kTouchAreaDivisor) {
                // Pixels of a 720-pixel-high screen, so a drag across the same share of the screen
                // turns as far on a dense phone screen as on the desktop window.
                const float perPixel = kTouchScale * 720.f / std::max(in->screenSize().y, 1.f);
                x = t.delta.x * perPixel;
                y = -t.delta.y * perPixel;  // screen y runs down; up the screen tilts up
                turningTouch_ = t.id;
            }
        }
        return;
    }
    // Desktop
    x = y = 0;
    for (const ds::PointerEvent& e : in->pointerEvents()) {
        if (e.pointerId != ds::kMousePointer) continue;
        if (e.down) dragFromOutside_ = !overControl(e.position);
        else {
            dragFromOutside_ = false;
            if (m_LockCursor) lockCursor(true);
        }
    }
    const ds::Vec2 d = in->mouseDelta();
    if (in->middleHeld() || (in->mouseHeld() && dragFromOutside_)) {
        x = d.x;
        y = -d.y;
    }
    const float keys = (in->key(ds::Key::D) || in->key(ds::Key::Right) ? 1.f : 0.f) - (in->key(ds::Key::A) || in->key(ds::Key::Left) ? 1.f : 0.f);
    x += keys * keyTurnRate * ds::Time::unscaledDeltaTime();
    // A pad: the right stick turns and tilts the camera, the left stick's sideways push turns too.
    const float padTurn = in->padAxis(ds::PadAxis::RightX) + in->padMove().x;
    x += std::clamp(padTurn, -1.f, 1.f) * keyTurnRate * ds::Time::unscaledDeltaTime();
    y += in->padAxis(ds::PadAxis::RightY) * keyTurnRate * 0.5f * ds::Time::unscaledDeltaTime();
    in->takeMovement();
}

void OrbitCamera::SnapToTarget() {
    ds::Object* t = m_Target.get();
    if (!t) return;
    snapped_ = true;
    transform().setPosition(t->transform().position());
    const ds::Vec3 f = t->transform().forward();
    // Heading is measured from +z towards +x, so facing +x gives 90. A target facing straight up
    // or down has none, and the old angle stays.
    if (f.x * f.x + f.z * f.z > 1e-8f) m_LookAngle = glm::degrees(std::atan2(f.x, f.z));
    m_TransformTargetRot = ds::quatFromEuler(ds::Vec3(xRotationAnglePivot, m_LookAngle, 0));
    transform().setLocalRotation(m_TransformTargetRot);
}

void OrbitCamera::FollowTarget(float deltaTime) {
    ds::Object* t = m_Target.get();
    if (!t) return;
    const ds::Vec3 from = transform().position();
    const ds::Vec3 to = t->transform().position();
    transform().setPosition(from + (to - from) * std::clamp(deltaTime * m_MoveSpeed, 0.f, 1.f));
    m_LastTargetPosition = to;
}

float OrbitCamera::lensRadius() const {
    // Half the diagonal of the near plane: nothing may come nearer the lens than that.
    float nearPlane = 0.1f, fov = 60.f, aspect = 16.f / 9.f;
    if (const ds::Camera* c = m_Cam ? m_Cam->getComponent<ds::Camera>() : nullptr) {
        nearPlane = std::max(c->nearClipPlane, 0.01f);
        fov = std::clamp(c->fieldOfView, 1.f, 179.f);
        aspect = std::clamp(c->aspect(), 0.1f, 2.4f);  // up to 21:9
    }
    const float halfH = nearPlane * std::tan(glm::radians(fov) * 0.5f);
    return halfH * std::sqrt(1.f + aspect * aspect) + 0.02f;
}

// Whether something solid other than the father lies between from and to (with the clearance in
// front of it); free gets how far along the way is clear.
bool OrbitCamera::blocked(ds::Vec3 from, ds::Vec3 to, float* free) const {
    const ds::PhysicsWorld* pw = ds::PhysicsWorld::of(world());
    const ds::Vec3 d = to - from;
    const float l = glm::length(d);
    if (free) *free = l;
    if (!pw || l < 1e-4f) return false;
    const ds::Object* target = m_Target.get();
    const float clearance = std::max(clipMargin, lensRadius());
    for (const ds::RaycastHit& h : pw->raycastAll(from, d / l, l + clearance)) {
        if (target && h.collider->object().transform().isChildOf(target->transform())) continue;
        if (free) *free = std::max(h.distance - clearance, 0.f);
        return true;
    }
    return false;
}

bool OrbitCamera::overlapsSolid(ds::Vec3 at) const {
    const ds::PhysicsWorld* pw = ds::PhysicsWorld::of(world());
    if (!pw) return false;
    const ds::Object* target = m_Target.get();
    for (const ds::Collider* c : pw->overlapSphere(at, lensRadius(), ds::kDefaultRaycastLayers)) {
        if (!target || !c->object().transform().isChildOf(target->transform())) return true;
    }
    return false;
}

ds::Vec3 OrbitCamera::clearPlace(ds::Vec3 head, float& pitch) const {
    const ds::Transform& pivot = m_Pivot->transform();
    const ds::Transform& rig = transform();
    pitch = 0;
    const float len = glm::length(camRest_);
    const float side = std::max(clipMargin, lensRadius());
    const ds::Vec3 chest = head - ds::Vec3(0, kChestBelowPivot, 0);
    // How far the boom to wanted is clear, from his head and his chest to the camera's place and
    // to points around it the size of what the lens sees up close: a slab edge that hides his body
    // though not his head, or one that passes just beside the camera (and would fill the screen),
    // counts as well as a wall behind.
    auto boomFree = [&](const ds::Transform& frame, ds::Vec3 wanted) {
        const ds::Vec3 up = frame.up() * side, right = frame.right() * side;
        float free = len;
        for (const ds::Vec3& from : {head, chest}) {
            for (const ds::Vec3& off : {ds::Vec3(0), up, -up, right, -right}) {
                float f = 0;
                const ds::Vec3 to = wanted + off;
                if (blocked(from, to, &f)) free = std::min(free, f * len / glm::length(to - from));
            }
        }
        return free;
    };
    const float free = boomFree(pivot, pivot.transformPoint(camRest_));
    if (free >= kMinDistance) return camRest_ * (free / len);
    // The player's tilt, undone where the camera leaves it (a slab over him, the boom tilted up).
    const float tilt = glm::degrees(std::asin(std::clamp(-glm::dot(pivot.forward(), rig.up()), -1.f, 1.f)));
    const ds::Vec3 levelBoom = rig.transformDirection(camRest_);
    const float freeLevel = boomFree(rig, head + levelBoom);
    if (freeLevel >= kMinDistance) {
        pitch = -tilt;
        return pivot.inverseTransformPoint(head + levelBoom * (freeLevel / len));
    }
    // No room behind him: rise over his head, close behind, and look down on him, rather than
    // come into his head or wait inside the wall.
    const float back = std::max(std::max(free, freeLevel), 0.f) * std::abs(camRest_.z) / len;
    const ds::Vec3 over = rig.transformDirection(
        ds::Vec3(0, std::sqrt(std::max(kMinDistance * kMinDistance - back * back, 0.f)), -back));
    float upFree = 0;
    blocked(head, head + over, &upFree);
    // Under a low ceiling as well: as far up as it goes, the lens out of everything.
    const float rise = std::min(upFree, kMinDistance) / kMinDistance;
    // Looking down at his chest a little ahead of him, so his head and shoulders are in the picture.
    pitch = glm::degrees(std::atan2(over.y * rise + kChestBelowPivot, back + 0.8f)) - xRotationAngleCam - tilt;
    return pivot.inverseTransformPoint(head + over * rise);
}

void OrbitCamera::keepCameraOutOfWalls() {
    if (!m_Cam || !m_Pivot) return;
    ds::Transform& pivot = m_Pivot->transform();
    ds::Transform& cam = m_Cam->transform();
    const ds::Vec3 head = pivot.position();
    if (!ds::PhysicsWorld::of(world()) || glm::length(camRest_) < 1e-4f) {
        cam.setLocalPosition(camRest_);
        return;
    }
    float pitch = 0;
    const ds::Vec3 want = clearPlace(head, pitch);
    if (!camPlaced_) {
        camLocal_ = want;
        camPitch_ = pitch;
        camPlaced_ = true;
    } else {
        // In at once when something comes between; back out eased, and only through clear space.
        const float f = 1.f - std::exp(-kEaseOutRate * std::max(ds::Time::deltaTime(), 0.f));
        const ds::Vec3 eased = camLocal_ + (want - camLocal_) * f;
        const ds::Vec3 at = pivot.transformPoint(eased);
        if (glm::length(want) < glm::length(camLocal_) - 1e-3f || blocked(head, at) || overlapsSolid(at)) {
            camLocal_ = want;
            camPitch_ = pitch;
        } else {
            camLocal_ = eased;
            camPitch_ += (pitch - camPitch_) * f;
        }
    }
    // The rays pass between thin posts and rails: a last look at what the lens itself touches.
    ds::Vec3 local = camLocal_;
    for (int i = 0; i < 20 && glm::length(local) > 0.05f && overlapsSolid(pivot.transformPoint(local)); ++i) local *= 0.85f;
    camLocal_ = local;
    cam.setLocalPosition(camLocal_);
    cam.setLocalEulerAngles(ds::Vec3(xRotationAngleCam + camPitch_, 0, 0));
}

void OrbitCamera::describe(ds::ClassInfo<OrbitCamera>& c) {
    using T = OrbitCamera;
    c.inherits<PivotBasedRigCamera>()
        .field("m_MoveSpeed", &T::m_MoveSpeed)
        .field("m_TurnSpeed", &T::m_TurnSpeed)
        .field("m_TurnSmoothing", &T::m_TurnSmoothing)
        .field("m_TiltMax", &T::m_TiltMax)
        .field("m_TiltMin", &T::m_TiltMin)
        .field("m_LockCursor", &T::m_LockCursor)
        .field("m_VerticalAutoReturn", &T::m_VerticalAutoReturn)
        .field("m_LookAngle", &T::m_LookAngle)
        .field("m_TiltAngle", &T::m_TiltAngle)
        .field("m_PivotEulers", &T::m_PivotEulers)
        .field("x", &T::x)
        .field("y", &T::y)
        .field("Mobile", &T::Mobile)
        .field("PlayerLock", &T::PlayerLock)
        .field("PlayerLockSpeed", &T::PlayerLockSpeed)
        .field("focus", &T::focus)
        .field("focusTarget", &T::focusTarget)
        .field("xRotationAnglePivot", &T::xRotationAnglePivot)
        .field("xRotationAngleCam", &T::xRotationAngleCam)
        .field("clipMargin", &T::clipMargin)
        .field("keyTurnRate", &T::keyTurnRate)
        .method("SnapToTarget", &T::SnapToTarget);
}
DS_REGISTER(OrbitCamera)
