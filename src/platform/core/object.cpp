/*
 * Implements components, transforms and the objects that own them, together with per-class tables
 * that remember which kinds and hooks a component class has. A transform stores its local pose and
 * works out its world matrix only when read: setters mark the subtree dirty, and localToWorld()
 * rebuilds from the parent down. World-space setters convert into the parent's space and go
 * through the local setters, so marking happens in one place. Changes to hierarchy, layer and
 * activation are passed to the World, which also hears of each component added through attach().
 */
#include "platform/core/object.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace ds {

// --- kinds of components ------------------------------------------------------------------------

namespace detail {
namespace {
// Bit i of both masks in Known belongs to tests[i]. A bit set in tested but not in is means a
// known no.
struct KindTable {
    std::mutex lock;
    std::vector<KindTest> tests;
    struct Known {
        std::uint64_t tested = 0;
        std::uint64_t is = 0;
    };
    std::unordered_map<std::type_index, Known> byClass;
};
KindTable& kindTable() {
    static KindTable t;
    return t;
}
}  // namespace

// The returned index is the kind's bit position, so the third kind gets 2 and mask 4. The limit of
// 64 is the width of the masks.
std::size_t registerKind(KindTest test) {
    KindTable& t = kindTable();
    std::lock_guard<std::mutex> g(t.lock);
    if (t.tests.size() == 64) throw std::logic_error("more than 64 kinds of kept component lists");
    t.tests.push_back(test);
    return t.tests.size() - 1;
}

// Runs each test once per concrete class: with wanted 0b110 and tested 0b010, only test 2 runs.
// The answer then serves every instance, so a test may depend on the type alone. Tests run under
// the lock and must not call back into this table.
std::uint64_t kindsOf(const Component& c, std::uint64_t wanted) {
    KindTable& t = kindTable();
    std::lock_guard<std::mutex> g(t.lock);
    KindTable::Known& k = t.byClass[std::type_index(typeid(c))];
    if (std::uint64_t missing = wanted & ~k.tested) {
        for (std::size_t i = 0; i < t.tests.size(); ++i)
            if (missing & (std::uint64_t{1} << i)) {
                if (t.tests[i](c)) k.is |= std::uint64_t{1} << i;
                k.tested |= std::uint64_t{1} << i;
            }
    }
    return k.is & wanted;
}
namespace {
struct HookTable {
    std::mutex lock;
    std::unordered_map<std::type_index, std::uint8_t> byClass;
};
HookTable& hookTable() {
    static HookTable t;
    return t;
}
}  // namespace

void registerHooks(const std::type_info& type, std::uint8_t hooks) {
    HookTable& t = hookTable();
    std::lock_guard<std::mutex> g(t.lock);
    t.byClass[std::type_index(type)] = hooks;
}

// A class that was not registered counts as overriding every hook, so none of its hooks is skipped
// for lack of an entry.
std::uint8_t hooksOf(const std::type_info& type) {
    HookTable& t = hookTable();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byClass.find(std::type_index(type));
    return it == t.byClass.end() ? std::uint8_t{kHookAll} : it->second;
}
}  // namespace detail

// --- Component -----------------------------------------------------------------------------------

const ClassDesc& Component::classDesc() const {
    // Looked up on first use, not in the constructor, where the virtual className() would still
    // give the base class's name.
    if (!desc_) desc_ = &Registry::get().require(className());  // descriptions live as long as the registry
    return *desc_;
}
Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }

// --- Transform -----------------------------------------------------------------------------------

void Transform::markDirty() {
    // A dirty transform has dirty descendants already, and is queued if it is watched.
    if (dirty_) return;
    dirty_ = true;
    if (watchers_ && !queued_) object().world().queueMoved(*this);
    for (Transform* c : children_) c->markDirty();
}

void Transform::setLocalPosition(Vec3 p) {
    localPos_ = p;
    // Cleared so that markDirty() does not return early: a transform still dirty from an earlier
    // change must pass the watcher check again.
    dirty_ = false;
    markDirty();
}
void Transform::setLocalRotation(Quat q) {
    localRot_ = glm::normalize(q);
    dirty_ = false;
    markDirty();
}
void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    dirty_ = false;
    markDirty();
}

// Scale applies first, then rotation, then translation, then the parent's matrix. A child at local
// (1,0,0) under an unrotated parent at (10,0,0) with scale 2 ends up at (12,0,0). Reading the
// parent through its own localToWorld() cleans every dirty ancestor first, which keeps the rule
// markDirty() relies on.
const Mat4& Transform::localToWorld() const {
    if (dirty_) {
        Mat4 local = glm::translate(Mat4(1.0f), localPos_) * glm::mat4_cast(localRot_) * glm::scale(Mat4(1.0f), localScale_);
        world_ = parent_ ? parent_->localToWorld() * local : local;
        // Kept with the matrix, so they go stale exactly when it does.
        worldRot_ = parent_ ? glm::normalize(parent_->rotation() * localRot_) : localRot_;
        // The inverse is only marked stale here; worldToLocal() computes it when someone asks.
        inverseKnown_ = false;
        dirty_ = false;
    }
    return world_;
}
Mat4 Transform::worldToLocal() const {
    const Mat4& m = localToWorld();
    if (!inverseKnown_) {
        inverse_ = glm::inverse(m);
        inverseKnown_ = true;
    }
    return inverse_;
}

Vec3 Transform::position() const { return Vec3(localToWorld()[3]); }
Quat Transform::rotation() const {
    // Called for its side effect: it refreshes worldRot_ if the transform is dirty.
    localToWorld();
    return worldRot_;
}
// Multiplies scales axis by axis and ignores rotation, so under a turned parent with uneven scale
// the result is an approximation.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::setPosition(Vec3 p) {
    setLocalPosition(parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1)) : p);
}
void Transform::setRotation(Quat q) {
    // World rotation is parent * local, so the local one is inverse(parent) * world.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
}

Vec3 Transform::forward() const { return glm::normalize(rotation() * Vec3(0, 0, 1)); }
Vec3 Transform::right() const { return glm::normalize(rotation() * Vec3(1, 0, 0)); }
Vec3 Transform::up() const { return glm::normalize(rotation() * Vec3(0, 1, 0)); }
Vec3 Transform::transformPoint(Vec3 p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
Vec3 Transform::inverseTransformPoint(Vec3 p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
// Uses rotation only, so the length of d is kept whatever the scale.
Vec3 Transform::transformDirection(Vec3 d) const { return rotation() * d; }
Vec3 Transform::inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

void Transform::translate(Vec3 delta, Space space) {
    // A Self delta is turned but not scaled, so it stays in world units.
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::rotate(Vec3 eulerDegrees, Space space) {
    Quat r = quatFromEuler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world's.
    if (space == Space::Self) setLocalRotation(localRot_ * r);
    else setRotation(r * rotation());
}

// Swings the position about the point and turns the object by the same angle. With the point at
// the origin, axis Y and 90 degrees, (1,0,0) moves to (0,0,-1). The axis is normalised, so it must
// not have zero length.
void Transform::rotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    // Looking straight up with worldUp (0,1,0) leaves no sideways axis, so +Z serves as up
    // instead.
    if (glm::length(glm::cross(dir, worldUp)) < 1e-6f) worldUp = Vec3(0, 0, 1);
    setRotation(glm::quatLookAtLH(dir, worldUp));
}

// A transform counts as a child of itself, which is how setParent() also refuses to put an object
// under itself.
bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

bool Transform::setParent(Transform* parent, bool keepWorldPose) {
    if (parent == parent_) return true;
    if (parent && parent->isChildOf(*this)) {
        log::error("cannot put {} under {}: it is inside its own subtree", object().path(), parent->object().path());
        return false;
    }
    // The world pose depends on the old parent, so it is read before detaching.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    World& w = world();
    Object& self = object();
    w.detachFromParentOrScene(self);
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(this);
        Scene* s = parent->object().scene_;
        if (s != self.scene_) {
            // Every object below moves to the new scene too, or the subtree would be split between
            // two scenes.
            std::vector<Object*> sub;
            w.collectSubtree(self, sub);
            for (Object* o : sub) o->scene_ = s;
        }
    } else {
        w.attachToScene(self, self.scene_ ? *self.scene_ : w.activeScene());
    }
    dirty_ = false;
    markDirty();
    if (keepWorldPose) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        // Dividing by the parent's scale keeps the world scale: 2 under a parent of 4 becomes 0.5.
        // An axis where the parent's scale is 0 takes the old world value.
        setLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    // The new ancestors may differ in being active, so activation is worked out last, once links,
    // scene and pose are settled.
    w.refreshActivation(self);
    return true;
}

Transform& Transform::child(std::size_t index) const {
    if (index >= children_.size())
        throw std::out_of_range("child " + std::to_string(index) + " of " + object().path() + " does not exist (it has " +
                                std::to_string(children_.size()) + ")");
    return *children_[index];
}

// Walks one name per level: "arm/hand" finds child arm, then hand inside it. The first child with
// a matching name wins and is not revisited if the rest of the path fails. An empty path gives
// this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->object().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

// The result is 0 for an object in no scene as well as for the first in a list.
std::size_t Transform::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
    if (parent_) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == this) return i;
        return 0;
    }
    const Scene* s = object().scene();
    if (!s) return 0;
    for (std::size_t i = 0; i < s->roots().size(); ++i)
        if (s->roots()[i] == &object()) return i;
    return 0;
}

// The index counts places after the object has been taken out: in A, B, C, moving A to 2 gives B,
// C, A. Larger values are clamped to the end.
void Transform::setSiblingIndex(std::size_t index) {
    world().touch();
    if (parent_) {
        auto& list = parent_->children_;
        std::erase(list, this);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), this);
    } else if (Scene* s = object().scene()) {
        auto& list = s->roots_;
        std::erase(list, &object());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), &object());
    }
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

void Transform::describe(ClassInfo<Transform>& c) {
    c.property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
        .property("localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles)
        .property("localScale", &Transform::localScale, &Transform::setLocalScale)
        .property("position", &Transform::position, &Transform::setPosition)
        .abstract();
}
DS_REGISTER(Transform)

// --- Object --------------------------------------------------------------------------------------

Object::Object(World& w, std::string name) : world_(w), name_(std::move(name)) {
    // Every object starts with its transform as first component, added directly rather than
    // through attach(), so componentAttached() is not called for it. transform_ stays valid when
    // the vector grows, since only the owning pointers move.
    auto t = std::make_unique<Transform>();
    t->object_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

Object::~Object() = default;

void Object::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        log::error("layer {} of {} is outside 0..31", layer, path());
        return;
    }
    if (layer == layer_) return;
    layer_ = layer;
    // A layer change reaches watchers through the same queue as a move, and queued_ prevents a
    // second entry.
    if (transform_->watchers_ && !transform_->queued_) world_.queueMoved(*transform_);
}

void Object::setActive(bool active) { world_.setActive(*this, active); }

std::string Object::path() const {
    std::string p = name_;
    for (Transform* t = transform_->parent(); t; t = t->parent()) p = t->object().name() + "/" + p;
    return p;
}

void Object::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    // The reference is taken before the move empties c, and object_ is already set when the world
    // is told.
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_.componentAttached(*this, ref);
}

Component* Object::addComponent(std::string_view className) {
    std::unique_ptr<Component> c = Registry::get().create(className);
    // The object owns the component; callers get a plain pointer that must not be deleted.
    Component* p = c.get();
    attach(std::move(c));
    return p;
}

}  // namespace ds
