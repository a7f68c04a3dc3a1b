#pragma once
// Objects, components and transforms: the scene tree.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/instance.hpp"
#include "platform/core/math.hpp"
#include "platform/core/reflection.hpp"

namespace ds {

class World;
class Scene;
class Object;
class Transform;

class Component : public Instance {
public:
    static constexpr const char* kClassName = "Component";
    ~Component() override = default;
    virtual const char* className() const { return kClassName; }
    const ClassDesc& classDesc() const;

    Object& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;

private:
    friend class Object;
    friend class World;
    Object* object_ = nullptr;
    mutable const ClassDesc* desc_ = nullptr;  // found by name once: calls by name look it up often
    std::uint64_t kinds_ = 0;  // the kept lists (World::components) it is on, by kind bit
    bool leaving_ = false;     // about to be freed: kept lists drop it
};

namespace detail {
// A component type that kept lists are made for. Each type is tested once per concrete class
// (the answer is remembered by typeid), not once per component or per frame.
using KindTest = bool (*)(const Component&);
std::size_t registerKind(KindTest test);  // at most 64 kinds
std::uint64_t kindsOf(const Component& c, std::uint64_t wanted);
template <class T>
std::size_t kindId() {
    static const std::size_t id = registerKind([](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    return id;
}
}  // namespace detail

enum class Space { Self, World };

class Transform final : public Component {
    DS_CLASS(Transform)

    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    // Angles come back in 0..360, so -90 set on Y alone reads as 270.
    Vec3 localEulerAngles() const { return eulerFromQuat(localRot_); }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(quatFromEuler(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setEulerAngles(Vec3 degrees) { setRotation(quatFromEuler(degrees)); }
    void setPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const;  // +Z
    Vec3 right() const;    // +X
    Vec3 up() const;       // +Y
    // Refers to the cache, which a later call may overwrite; copy the matrix to keep an earlier
    // pose.
    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(Vec3 p) const;
    Vec3 inverseTransformPoint(Vec3 p) const;
    Vec3 transformDirection(Vec3 d) const;
    Vec3 inverseTransformDirection(Vec3 d) const;

    void translate(Vec3 delta, Space space = Space::Self);
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void rotateAround(Vec3 point, Vec3 axis, float degrees);
    void lookAt(Vec3 target, Vec3 worldUp = Vec3(0, 1, 0));
    void lookAt(const Transform& target, Vec3 worldUp = Vec3(0, 1, 0)) { lookAt(target.position(), worldUp); }

    // Hierarchy. Re-parenting keeps the world pose unless told otherwise; a parent inside this
    // object's own subtree is refused (returns false).
    Transform* parent() const { return parent_; }
    bool setParent(Transform* parent, bool keepWorldPose = true);
    std::size_t childCount() const { return children_.size(); }
    Transform& child(std::size_t index) const;  // throws std::out_of_range
    // This is the live list: setParent() and setSiblingIndex() alter it, so copy it before moving
    // children in a loop.
    const std::vector<Transform*>& children() const { return children_; }
    // A child by name, or a path of names below this one ("Panel/Buttons/Next").
    Transform* find(std::string_view nameOrPath) const;
    std::size_t siblingIndex() const;
    void setSiblingIndex(std::size_t index);
    Transform& root();
    bool isChildOf(const Transform& other) const;  // true for itself too

private:
    friend class World;
    friend class Object;
    void markDirty();
    Vec3 localPos_{0, 0, 0};
    Quat localRot_ = identityQuat();
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable Mat4 world_{1.0f};
    mutable Quat worldRot_ = identityQuat();
    mutable Mat4 inverse_{1.0f};
    mutable bool inverseKnown_ = false;
    mutable bool dirty_ = true;
    bool queued_ = false;           // in the world's moved queue
    std::uint16_t watchers_ = 0;    // World::watchTransform
};

class Object final : public Instance {
public:
    ~Object() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int layer);  // 0..31; out of range is logged and ignored

    bool activeSelf() const { return activeSelf_; }
    bool activeInScene() const { return activeInScene_; }
    void setActive(bool active);

    Transform& transform() const { return *transform_; }
    World& world() const { return world_; }
    Scene* scene() const { return scene_; }
    // Names from the root down: "Canvas/Panel/Next".
    std::string path() const;
    // True once destroy() was asked for it (or an ancestor) and it has not gone yet.
    bool destroying() const { return destroying_; }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* addComponent() {
        static const bool hooksNoted = (detail::noteHooks<T>(), true);
        (void)hooksNoted;
        auto* p = new T();
        attach(std::unique_ptr<Component>(p));
        return p;
    }
    // By registered class name; throws ReflectionError for an unknown or abstract class.
    Component* addComponent(std::string_view className);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    Object(World& w, std::string name);
    void attach(std::unique_ptr<Component> c);

    World& world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // Starts false although activeSelf_ starts true, and Object itself never writes it, so by
    // default getComponentInChildren() finds nothing on a new object until World changes this.
    bool activeInScene_ = false;
    bool destroying_ = false;
    bool survives_ = false;
    Scene* scene_ = nullptr;
    std::size_t slot_ = 0;  // index in the world's object list
    Transform* transform_ = nullptr;
    // Declared last and therefore destroyed first, while name_ and the other members still exist.
    // The constructor puts in the transform that transform_ points to.
    std::vector<std::unique_ptr<Component>> components_;
};

// Searches depth first, starting with this object. Unless includeInactive is set, an inactive
// object ends the search of its whole branch.
template <class T>
T* Object::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInScene_) return nullptr;
    if (auto p = getComponent<T>()) return p;
    for (Transform* c : transform_->children())
        if (auto p = c->object().getComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
}

namespace detail {
// Defined here because it needs the complete Object. fieldTypeOf() stores its address for
// component references, so a field's type is enough to get the wanted component from an object.
template <class T>
Component* pick(Object& o) {
    return o.getComponent<T>();
}
}  // namespace detail

}  // namespace ds
