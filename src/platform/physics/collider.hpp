#pragma once
// Colliders: the shapes the physics sees. A collider on an object (or below it) with a Rigidbody
// is part of that body; any other solid collider is static level geometry that still follows its
// transform if something moves it. A trigger reports bodies entering and leaving it instead of
// pushing them (Behaviour::onTriggerEnter / onTriggerExit, on the objects of both colliders).
//
// Shapes take the object's scale. A size, radius or height that is zero, negative or not a number
// is logged once with the object's path and the collider stays out of the physics (no contact)
// until a valid value is set.
//
// Going away: a collider that is disabled, or whose object becomes inactive or is destroyed,
// reports nothing more and leaves every volume it was in at once. Neither side gets a leave report
// for that: the object that went away is gone from the physics, and the object that stays sees
// no leave either (a volume's occupant that vanished simply stops being reported). Should the
// collider come back while it still overlaps, both sides get a fresh enter.
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"

namespace ds {

class Rigidbody;
class PhysicsWorld;
class Collider;
struct ColliderProxy;
namespace detail {
int layerInPhysics(const Collider& c);
}

// An axis-aligned box in world space.
struct Bounds {
    Vec3 center{0};
    Vec3 extents{0};  // half the size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.f; }
    bool contains(Vec3 p) const;
};

class Collider : public Behaviour {
    DS_CLASS(Collider)

    enum class Shape { Box, Sphere, Capsule, Mesh, Character };
    virtual Shape shape() const = 0;
    // Empty when the shape's values are usable, else what is wrong with them.
    virtual std::string checkShape() const = 0;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    // Offset of the shape from the object's origin, in the object's own space.
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    float friction() const { return friction_; }
    void setFriction(float f);
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);

    // True while the physics holds this collider (enabled, active, valid shape, a physics world).
    bool inPhysics() const { return proxy_ != nullptr; }
    // The body this collider is part of or rides on (solid or trigger), or null.
    Rigidbody* attachedRigidbody() const;
    // World box of the shape as the physics sees it now; empty (zero extents at the object's
    // position) when the collider is not in the physics.
    Bounds bounds() const;

    void onEnable() override;
    void onDisable() override;

protected:
    // A shape value changed: the physics rebuilds the shape (keeping its contacts).
    void shapeChanged();
    ColliderProxy* physicsProxy() const { return proxy_; }

private:
    friend class PhysicsWorld;
    friend int detail::layerInPhysics(const Collider& c);
    ColliderProxy* proxy_ = nullptr;
    bool isTrigger_ = false;
    Vec3 center_{0};
    float friction_ = 0.6f;
    float bounciness_ = 0;
    bool reportedBad_ = false;   // the bad-shape line is written once until the shape is fixed
    bool wantsPhysics_ = false;  // between onEnable and onDisable
};

class BoxCollider : public Collider {
    DS_CLASS(BoxCollider)
    Shape shape() const override { return Shape::Box; }
    std::string checkShape() const override;
    Vec3 size() const { return size_; }
    void setSize(Vec3 s);

private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
    DS_CLASS(SphereCollider)
    Shape shape() const override { return Shape::Sphere; }
    std::string checkShape() const override;
    float radius() const { return radius_; }
    void setRadius(float r);

private:
    float radius_ = 0.5f;
};

// Axis 0 = X, 1 = Y, 2 = Z. A height below twice the radius is a sphere.
class CapsuleCollider : public Collider {
    DS_CLASS(CapsuleCollider)
    Shape shape() const override { return Shape::Capsule; }
    std::string checkShape() const override;
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    int direction() const { return direction_; }
    void setDirection(int axis);

private:
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

// Static triangle geometry for levels: vertices in the object's space and three indices per
// triangle. A mesh collider on a dynamic body is refused (logged); on a kinematic one it is fine.
class MeshCollider : public Collider {
    DS_CLASS(MeshCollider)
    Shape shape() const override { return Shape::Mesh; }
    std::string checkShape() const override;
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    void setMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    // Appends the twelve triangles of a box (centre and size in the object's space).
    void addBox(Vec3 center, Vec3 size);

private:
    std::vector<Vec3> verticesValue() const { return vertices_; }
    std::vector<int> trianglesValue() const { return triangles_; }
    void setVertices(std::vector<Vec3> v);
    void setTriangles(std::vector<int> t);
    std::vector<Vec3> vertices_;
    std::vector<int> triangles_;
};

}  // namespace ds
