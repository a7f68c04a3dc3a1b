/*
 * The component side of the collision shapes: values are kept here, while the Bullet objects are
 * made and dropped through PhysicsWorld::Impl. onEnable and onDisable join and leave the physics;
 * between them a changed shape value goes through shapeChanged, which asks for a rebuild. Centre,
 * friction, bounciness and capsule direction are tested in their setters, which keep the old value
 * on bad input; sizes, radii, heights and mesh data are stored as given and left for checkShape to
 * judge. Queries read proxy_, which is null while the collider is out of the physics.
 */
#include "platform/physics/collider.hpp"

#include <cmath>

#include "platform/core/log.hpp"
#include "platform/physics/detail/bullet_world.hpp"

namespace ds {

namespace {
// The finite test is for infinity, which would pass v > 0; NaN fails both.
bool positive(float v) { return std::isfinite(v) && v > 0; }
std::string vec(Vec3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
}  // namespace

// Points on the faces count as inside, so a box with zero extents still contains its own centre.
bool Bounds::contains(Vec3 p) const {
    const Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

// --- Collider ------------------------------------------------------------------------------------

void Collider::describe(ClassInfo<Collider>& c) {
    c.inherits<Behaviour>()
        .property("isTrigger", &Collider::isTrigger, &Collider::setIsTrigger)
        .property("center", &Collider::center, &Collider::setCenter)
        .property("friction", &Collider::friction, &Collider::setFriction)
        .property("bounciness", &Collider::bounciness, &Collider::setBounciness)
        .abstract();
}
DS_REGISTER(Collider)

void Collider::onEnable() {
    // Set even when there is no physics world: it means enabled, not registered, which is what
    // proxy_ tells.
    wantsPhysics_ = true;
    if (PhysicsWorld* pw = PhysicsWorld::of(world())) pw->impl().addCollider(*this);
}

void Collider::onDisable() {
    wantsPhysics_ = false;
    if (PhysicsWorld* pw = PhysicsWorld::of(world())) pw->impl().removeCollider(*this);
}

void Collider::shapeChanged() {
    // Before its first onEnable (a scene still being filled) there is nothing to rebuild.
    if (!wantsPhysics_) return;
    // The rebuild keeps the collider's id, so pairs keyed on it stay valid; removing and adding
    // would not.
    if (PhysicsWorld* pw = PhysicsWorld::of(world())) pw->impl().rebuildCollider(*this);
}

void Collider::setIsTrigger(bool on) {
    // Setting the same value again must not cut the contacts that leaving and rejoining would end.
    if (on == isTrigger_) return;
    isTrigger_ = on;
    // A different kind of contact altogether: it leaves and rejoins the physics.
    if (wantsPhysics_) {
        if (PhysicsWorld* pw = PhysicsWorld::of(world())) {
            pw->impl().removeCollider(*this);
            pw->impl().addCollider(*this);
        }
    }
}

void Collider::setCenter(Vec3 c) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
        log::error("{}: {} center {} refused: it must be a finite point", object().path(), className(), vec(c));
        return;
    }
    center_ = c;
    shapeChanged();
}

void Collider::setFriction(float f) {
    if (!(f >= 0) || !std::isfinite(f)) {
        log::error("{}: {} friction {} refused: it must be 0 or more", object().path(), className(), f);
        return;
    }
    friction_ = f;
    shapeChanged();
}

void Collider::setBounciness(float b) {
    // Written as a negated range so that NaN, which fails every comparison, is refused; b < 0 || b
    // > 1 would let it through.
    if (!(b >= 0 && b <= 1)) {
        log::error("{}: {} bounciness {} refused: it must be within 0..1", object().path(), className(), b);
        return;
    }
    bounciness_ = b;
    shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    // Once registered, the proxy decides: one without a body gives null, and the hierarchy is not
    // searched.
    if (proxy_) return proxy_->body ? proxy_->body->rb : nullptr;
    // Out of the physics, the nearest Rigidbody from this object upwards is the answer, so it may
    // be one the physics does not hold.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto rb = t->object().getComponent<Rigidbody>()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    Bounds b;
    b.center = transform().position();
    if (!proxy_) return b;
    btTransform t;
    // A BodyPart has no collision object of its own, so its pose is the body's times its local
    // one: a body at x = 10 with an unrotated part at x = 2 gives 12. Nothing is synced here; a
    // transform moved since the last sync does not show yet.
    if (proxy_->kind == ProxyKind::BodyPart) t = proxy_->body->body->getWorldTransform() * proxy_->local;
    else t = proxy_->object->getWorldTransform();
    btVector3 lo, hi;
    proxy_->shape->getAabb(t, lo, hi);
    // The box is axis-aligned, so it grows as the shape turns: a unit cube turned 45 degrees about
    // Y is about 1.41 wide in X and Z.
    b.center = fromBt((lo + hi) * 0.5f);
    b.extents = fromBt((hi - lo) * 0.5f);
    return b;
}

// --- shapes ----------------------------------------------------------------------------------------

void BoxCollider::describe(ClassInfo<BoxCollider>& c) {
    c.inherits<Collider>().property("size", &BoxCollider::size, &BoxCollider::setSize);
}
DS_REGISTER(BoxCollider)

std::string BoxCollider::checkShape() const {
    if (!positive(size_.x) || !positive(size_.y) || !positive(size_.z)) return "size " + vec(size_) + " must be above 0 on every axis";
    return "";
}

void BoxCollider::setSize(Vec3 s) {
    size_ = s;
    shapeChanged();
}

void SphereCollider::describe(ClassInfo<SphereCollider>& c) {
    c.inherits<Collider>().property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
}
DS_REGISTER(SphereCollider)

std::string SphereCollider::checkShape() const {
    if (!positive(radius_)) return fmt::format("radius {} must be above 0", radius_);
    return "";
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::describe(ClassInfo<CapsuleCollider>& c) {
    c.inherits<Collider>()
        .property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius)
        .property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight)
        .property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
}
DS_REGISTER(CapsuleCollider)

std::string CapsuleCollider::checkShape() const {
    if (!positive(radius_)) return fmt::format("radius {} must be above 0", radius_);
    if (!positive(height_)) return fmt::format("height {} must be above 0", height_);
    return "";
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}
void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}
void CapsuleCollider::setDirection(int axis) {
    // Refused here because checkShape has no test for the axis.
    if (axis < 0 || axis > 2) {
        log::error("{}: {} direction {} refused: it is 0 (X), 1 (Y) or 2 (Z)", object().path(), className(), axis);
        return;
    }
    direction_ = axis;
    shapeChanged();
}

void MeshCollider::describe(ClassInfo<MeshCollider>& c) {
    c.inherits<Collider>()
        .property("vertices", &MeshCollider::verticesValue, &MeshCollider::setVertices)
        .property("triangles", &MeshCollider::trianglesValue, &MeshCollider::setTriangles);
}
DS_REGISTER(MeshCollider)

std::string MeshCollider::checkShape() const {
    if (triangles_.empty()) return "has no triangles";
    if (triangles_.size() % 3 != 0) return fmt::format("triangles has {} indices, not a multiple of 3", triangles_.size());
    // With 8 vertices, indices 0 to 7 pass and 8 is reported; without vertices the first index
    // already fails.
    for (std::size_t i = 0; i < triangles_.size(); ++i)
        if (triangles_[i] < 0 || static_cast<std::size_t>(triangles_[i]) >= vertices_.size())
            return fmt::format("triangles[{}] = {} is outside the {} vertices", i, triangles_[i], vertices_.size());
    // Vertices that no triangle uses are tested as well.
    for (Vec3 v : vertices_)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return "has a vertex that is not a finite point";
    return "";
}

// Both lists change before the single rebuild, so new indices are never checked against old
// vertices.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    shapeChanged();
}

// Alone, this can leave indices out of range: going from 8 vertices to 4 while a triangle still
// names 7 fails checkShape until setTriangles follows.
void MeshCollider::setVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    shapeChanged();
}

void MeshCollider::setTriangles(std::vector<int> t) {
    triangles_ = std::move(t);
    shapeChanged();
}

void MeshCollider::addBox(Vec3 c, Vec3 size) {
    const Vec3 h = size * 0.5f;
    // Taken before the corners are appended, so the new indices start after the vertices already
    // there: 0 for a first box, 8 for a second.
    const int base = static_cast<int>(vertices_.size());
    // The bits of i pick the sides: bit 0 for X, 1 for Y, 2 for Z. Corner 5 (binary 101) is +X,
    // -Y, +Z; kFaces depends on this numbering.
    for (int i = 0; i < 8; ++i)
        vertices_.push_back(c + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    // Wound so that each face's normal (right-hand rule) points out of the box.
    static constexpr int kFaces[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                                          {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    for (const auto& f : kFaces)
        for (int k : f) triangles_.push_back(base + k);
    // One rebuild per box, after all twelve triangles are in; on an enabled collider, many boxes
    // cost as many rebuilds.
    shapeChanged();
}

}  // namespace ds
