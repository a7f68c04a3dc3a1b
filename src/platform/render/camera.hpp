#pragma once
// A camera: where the world is seen from. It looks along its transform's +Z with +Y up and +X to
// the right of the picture, so its view and projection are left-handed (clip space is GL's, -1..1
// in depth). Screen points are pixels from the top-left corner of the viewport, which is the
// Input screen size (1280 x 720 without an Input).
#include "platform/core/behaviour.hpp"
#include "platform/physics/physics_world.hpp"

namespace ds {

class Camera : public Behaviour {
    DS_CLASS(Camera)

    float fieldOfView = 60;  // vertical, in degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool isMain = false;

    // The first active, enabled camera marked isMain (in the order they were enabled), else the
    // first one tagged "MainCamera"; null when there is none.
    static Camera* main();

    Vec2 pixelSize() const;
    float aspect() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;

    // The ray from the near plane through a screen pixel.
    Ray screenPointToRay(Vec2 pixel) const;
    // Pixel x, y of a world point, and its depth in front of the camera in z (negative: behind).
    Vec3 worldToScreenPoint(Vec3 world) const;

    void onEnable() override;
    void onDisable() override;

private:
    // Values fixed up for use: a field of view in 1..179, 0 < near < far.
    float fov() const;
    float nearPlane() const;
    float farPlane() const;
};

}  // namespace ds
