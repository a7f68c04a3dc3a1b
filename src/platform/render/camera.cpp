/*
 * Turns a camera's transform and lens fields into matrices and into conversions between pixels and
 * world points, and finds the current world's main camera. Enabling and disabling maintain one
 * list shared by all worlds, which main() searches. The lens fields are public and unchecked, so
 * the maths reads them through fov(), nearPlane() and farPlane(). Both screen conversions repeat
 * the projection's field of view and aspect and must change along with it.
 */
#include "platform/render/camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "platform/input/input.hpp"

namespace ds {

namespace {
// Enabled cameras in the order they were enabled; a camera belongs to its own world.
std::vector<Camera*>& enabledCameras() {
    static std::vector<Camera*> list;
    return list;
}
}  // namespace

void Camera::describe(ClassInfo<Camera>& c) {
    c.inherits<Behaviour>()
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("isMain", &Camera::isMain);
}
DS_REGISTER(Camera)

void Camera::onEnable() { enabledCameras().push_back(this); }
void Camera::onDisable() { std::erase(enabledCameras(), this); }

Camera* Camera::main() {
    World* w = World::current();
    if (!w) return nullptr;
    // A tagged camera is only remembered, so one marked isMain later in the list still wins over
    // it.
    Camera* tagged = nullptr;
    for (Camera* c : enabledCameras()) {
        if (&c->world() != w || !c->isActiveAndEnabled()) continue;
        if (c->isMain) return c;
        if (!tagged && c->object().compareTag("MainCamera")) tagged = c;
    }
    return tagged;
}

// NaN would pass through clamp unchanged, hence the separate test: 0 gives 1, 200 gives 179 and
// NaN gives 60.
float Camera::fov() const { return std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.f, 179.f) : 60.f; }
float Camera::nearPlane() const { return std::isfinite(nearClipPlane) && nearClipPlane > 0 ? nearClipPlane : 0.3f; }
float Camera::farPlane() const {
    const float n = nearPlane();
    return std::isfinite(farClipPlane) && farClipPlane > n ? farClipPlane : n + 1000.f;
}

Vec2 Camera::pixelSize() const {
    Input* in = world().system<Input>();
    Vec2 s = in ? in->screenSize() : Vec2(1280, 720);
    // The negated tests also catch NaN, and they keep aspect() from dividing by zero.
    if (!(s.x >= 1) || !(s.y >= 1)) s = Vec2(1280, 720);
    return s;
}

float Camera::aspect() const {
    const Vec2 s = pixelSize();
    return s.x / s.y;
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    const Vec3 eye = t.position();
    return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

Mat4 Camera::projectionMatrix() const { return glm::perspectiveLH_NO(glm::radians(fov()), aspect(), nearPlane(), farPlane()); }

Ray Camera::screenPointToRay(Vec2 pixel) const {
    const Vec2 size = pixelSize();
    const float ndcX = 2.f * pixel.x / size.x - 1.f;
    const float ndcY = 1.f - 2.f * pixel.y / size.y;
    const float tanHalf = std::tan(glm::radians(fov()) * 0.5f);
    const Vec3 local(ndcX * tanHalf * aspect(), ndcY * tanHalf, 1.f);
    const Transform& t = transform();
    Ray r;
    r.direction = glm::normalize(t.rotation() * local);
    // local has a depth of 1, so scaling it by the near distance lands on the near plane; the
    // normalized direction would fall short of it away from the centre.
    r.origin = t.position() + t.rotation() * (local * nearPlane());
    return r;
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const Transform& t = transform();
    const Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
    const Vec2 size = pixelSize();
    const float tanHalf = std::tan(glm::radians(fov()) * 0.5f);
    // At the camera's own depth the division below has no usable result, so the screen centre with
    // depth 0 is returned.
    if (std::abs(local.z) < 1e-6f) return Vec3(size * 0.5f, 0.f);
    const float ndcX = local.x / (local.z * tanHalf * aspect());
    const float ndcY = local.y / (local.z * tanHalf);
    return Vec3((ndcX + 1.f) * 0.5f * size.x, (1.f - ndcY) * 0.5f * size.y, local.z);
}

}  // namespace ds
