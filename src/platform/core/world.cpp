/*
 * Drives a world of objects and their components: it stores them, runs the behaviours' hooks, and
 * advances time, delayed calls, routines and scene changes one frame at a time. runFrame is the
 * main path, and it calls flushDestroys between its phases, so destroy() only marks and queues
 * while the memory is freed at those points. Slots in the behaviour list are nulled rather than
 * erased, and live_ keeps one bit per slot and pass, so indices hold while hooks change the tree.
 * Hooks may create, disable or destroy almost anything, which is why the code works on handles and
 * copied lists and tests state again after each hook. A LifecycleHold postpones awake and onEnable
 * until a whole group of objects has been built.
 */
#include "platform/core/world.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/core/log.hpp"

namespace ds {

namespace {
// Set by the constructor and for the length of runFrame. Each world remembers the one it displaced
// and puts it back when it ends.
World* gCurrent = nullptr;
// Slack for comparing sums of frame times: an accumulator that rounding left 1e-10 short of its
// step still counts as full.
constexpr double kTimeEpsilon = 1e-9;
// Shared by all worlds, so two worlds never carry the same stamp. It is raised before use, so the
// first stamp handed out is 1.
std::atomic<std::uint64_t> gStamps{0};
std::atomic<std::size_t> gCacheSlots{0};
}  // namespace

namespace detail {
std::size_t nextCacheSlot() { return gCacheSlots++; }
std::size_t nextSystemSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}
double gameTimeOf(World* w) { return w ? w->time().time : 0.0; }
// A wait stamped between frames ends in the next frame to run; one stamped inside frame F ends in F + 1.
std::uint64_t frameOf(World* w) { return w ? w->time().frameCount + (w->inFrame() ? 1 : 0) : 0; }
}  // namespace detail

void logGuardFailure(const Component& c, const char* what, const char* message) {
    log::error("{} in {}.{}: {}", c.object().path(), c.className(), what, message);
}

// previous_ is read from gCurrent in the initializer list, before the body overwrites it.
World::World() : active_(std::make_unique<Scene>()), previous_(gCurrent), stamp_(++gStamps) {
    active_->name_ = "";
    survivors_.name_ = "(kept across scenes)";
    gCurrent = this;
}

World::~World() {
    // End everything with its hooks, the survivors last.
    for (auto& r : routines_)
        if (r.h) r.h.destroy();
    routines_.clear();
    calls_.clear();
    auto endScene = [&](Scene& s) {
        // A copy, because destroyNow takes each root out of roots_ while this loop runs.
        std::vector<Object*> roots = s.roots_;
        for (Object* o : roots) destroyNow(*o);
    };
    endScene(*active_);
    endScene(survivors_);
    objects_.clear();
    // When a newer world is current, ending this one must not displace it.
    if (gCurrent == this) gCurrent = previous_;
}

World* World::current() { return gCurrent; }

void World::setTimeScale(float s) {
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // negative values. 0 is accepted and pauses scaled time.
    if (!(s >= 0)) {
        log::error("time scale {} refused: it must be 0 or more", s);
        return;
    }
    time_.timeScale = s;
}

void World::setFixedDeltaTime(float seconds) {
    // The negated test also catches NaN. A step of 0 would never use up the accumulator in
    // fixedSteps.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        log::error("fixed delta time {} refused: it must be above 0", seconds);
        return;
    }
    time_.fixedDeltaTime = seconds;
}

// --- kept lists ----------------------------------------------------------------------------------

void World::touch() { stamp_ = ++gStamps; }

// Builds the list for a kind on its first request by scanning all objects; from then on track adds
// to it and untrackLeaving removes from it. The kind is a bit index and must stay below 64: kind 3
// uses bit value 8 and needs four entries in kinds_.
const std::vector<Component*>& World::kindList(std::size_t kind) {
    const std::uint64_t bit = std::uint64_t{1} << kind;
    if (kinds_.size() <= kind) kinds_.resize(kind + 1);
    if (!(builtKinds_ & bit)) {
        builtKinds_ |= bit;
        std::vector<Component*>& list = kinds_[kind];
        for (const auto& o : objects_)
            for (const auto& c : o->components_)
                if (detail::kindsOf(*c, bit)) {
                    // The component remembers which lists hold it, so its removal has to search
                    // those lists alone.
                    c->kinds_ |= bit;
                    list.push_back(c.get());
                }
    }
    return kinds_[kind];
}

void World::track(Component& c) {
    // With no list built there is nothing to keep up to date; a list requested later finds this
    // component in its own scan.
    if (!builtKinds_) return;
    const std::uint64_t kinds = detail::kindsOf(c, builtKinds_);
    c.kinds_ |= kinds;
    for (std::size_t k = 0; k < kinds_.size(); ++k)
        if (kinds & (std::uint64_t{1} << k)) kinds_[k].push_back(&c);
}

// The caller sets leaving_ on the components first and passes the union of their kinds. Each
// affected list is then swept once, however many components leave together.
void World::untrackLeaving(std::uint64_t kinds) {
    kinds &= builtKinds_;
    for (std::size_t k = 0; kinds && k < kinds_.size(); ++k)
        if (kinds & (std::uint64_t{1} << k)) std::erase_if(kinds_[k], [](const Component* c) { return c->leaving_; });
}

// --- objects -------------------------------------------------------------------------------------

Object& World::createObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name)));
    Object& o = *owned;
    // The index in objects_ lets destroyNow remove the object without a search.
    o.slot_ = objects_.size();
    objects_.push_back(std::move(owned));
    track(*o.transform_);
    touch();
    // A child takes its scene and active state from the parent; a root joins the active scene and
    // starts active.
    if (parent) {
        o.transform_->parent_ = parent;
        parent->children_.push_back(o.transform_);
        o.scene_ = parent->object().scene_;
        o.activeInScene_ = parent->object().activeInScene_;
    } else {
        attachToScene(o, *active_);
        o.activeInScene_ = true;
    }
    // Under a hold the object is noted, so that its hooks can run when the hold ends.
    if (holds_ > 0) heldObjects_.emplace_back(&o);
    return o;
}

// Puts a subtree under a scene as a root. It clears the parent pointer but not the parent's child
// list, so an object that already has a place must first go through detachFromParentOrScene. With
// three roots, a position of 1 inserts after the first, while 3 or more appends.
void World::attachToScene(Object& o, Scene& s, std::optional<std::size_t> at) {
    touch();
    o.transform_->parent_ = nullptr;
    std::vector<Object*> sub;
    collectSubtree(o, sub);
    for (Object* x : sub) x->scene_ = &s;
    if (at && *at < s.roots_.size()) s.roots_.insert(s.roots_.begin() + static_cast<std::ptrdiff_t>(*at), &o);
    else s.roots_.push_back(&o);
}

// Unlinks the object from whichever list holds it. scene_ keeps its old value, which attachToScene
// replaces afterwards.
void World::detachFromParentOrScene(Object& o) {
    touch();
    Transform& t = *o.transform_;
    if (t.parent_) {
        std::erase(t.parent_->children_, &t);
        t.parent_ = nullptr;
    } else if (o.scene_) {
        std::erase(o.scene_->roots_, &o);
    }
}

// Parents come before their children in the result. destroyNow relies on this, walking the list
// backwards to free children first.
void World::collectSubtree(Object& o, std::vector<Object*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform_->children_) collectSubtree(c->object(), out);
}

void World::registerComponent(Component& c) {
    track(c);
    touch();
    if (auto b = dynamic_cast<Behaviour*>(&c)) {
        // The slot is the behaviour's index in behaviours_ and also its bit position in each live_
        // pass.
        b->slot_ = behaviours_.size();
        behaviours_.push_back(b);
        b->hooks_ = detail::hooksOf(typeid(*b));
        // One word covers 64 behaviours: the 64th still fits in the first word, the 65th adds a
        // second. The passes grow together, so checking the first is enough.
        if (live_[0].size() * 64 < behaviours_.size())
            for (auto& bits : live_) bits.push_back(0);
    }
}

void World::componentAttached(Object& o, Component& c) {
    registerComponent(c);
    // Under a hold awake must wait, since the objects it may look for could still be under
    // construction.
    if (holds_ > 0) {
        heldComponents_.emplace_back(&c);
        return;
    }
    auto b = dynamic_cast<Behaviour*>(&c);
    if (b && o.activeInScene_) {
        // Set before the call, so that an awake which switches its own object off and on does not
        // run a second time.
        b->awoken_ = true;
        guarded(*b, "awake", [&] { b->awake(); });
        // Tested after awake, which may have disabled the behaviour, deactivated the object or
        // already caused the enable hook to run.
        if (b->enabled_ && o.activeInScene_ && !b->enableHookOn_) enableBehaviour(*b);
    }
}

void World::setActive(Object& o, bool active) {
    if (o.activeSelf_ == active) return;
    o.activeSelf_ = active;
    refreshActivation(o);
}

// Recomputes the active state from this object downwards. An object is on when its parent is on,
// its own flag is set and it is not being destroyed; a root's parent counts as on if it belongs to
// a scene. States are all settled before the first hook runs.
void World::refreshActivation(Object& top) {
    bool parentActive = top.transform_->parent_ ? top.transform_->parent_->object().activeInScene_ : top.scene_ != nullptr;
    std::vector<std::pair<Object*, bool>> changed;
    auto walk = [&](auto&& self, Object& o, bool parentOn) -> void {
        bool on = parentOn && o.activeSelf_ && !o.destroying_;
        if (on == o.activeInScene_) return;  // the subtree below keeps its state too
        o.activeInScene_ = on;
        changed.emplace_back(&o, on);
        for (Transform* c : o.transform_->children_) self(self, c->object(), on);
    };
    walk(walk, top, parentActive);
    if (!changed.empty()) touch();
    // The states are already updated here. When the hold ends, its destructor runs the hooks of
    // the held objects that are active by then.
    if (holds_ > 0) return;
    // Hooks run after the whole subtree has its new state, in tree order; a hook that changes the
    // tree again only skips the objects whose state it flipped back.
    std::vector<Handle<Object>> handles;
    handles.reserve(changed.size());
    for (auto& [o, on] : changed) handles.emplace_back(o);
    for (std::size_t i = 0; i < changed.size(); ++i) {
        Object* o = handles[i].get();
        if (o && o->activeInScene_ == changed[i].second) runEnableHooks(*o, changed[i].second);
    }
}

void World::runEnableHooks(Object& o, bool nowActive) {
    // Collected up front because a hook may add or remove components and so change components_. A
    // component added meanwhile gets its hooks from componentAttached.
    std::vector<Handle<Behaviour>> list;
    for (auto& c : o.components_)
        if (auto b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
    for (auto& h : list) {
        Behaviour* b = h.get();
        // If an earlier hook flipped the object back, the remaining behaviours are skipped.
        if (!b || o.activeInScene_ != nowActive) continue;
        if (nowActive) {
            if (!b->awoken_) {
                b->awoken_ = true;
                guarded(*b, "awake", [&] { b->awake(); });
            }
            // The handle is read again because awake ran in between and may have ended this
            // behaviour.
            if ((b = h.get()) && b->enabled_ && o.activeInScene_ && !b->enableHookOn_) enableBehaviour(*b);
        } else {
            disableBehaviour(*b);
            // Deactivating an object ends its routines. disableBehaviour on its own leaves them
            // running.
            if ((b = h.get())) stopRoutinesOf(*b);
        }
    }
}

void World::enableBehaviour(Behaviour& b) {
    if (b.enableHookOn_) return;
    // The flag pairs onEnable with onDisable. It changes before the hook runs, so a nested call
    // returns at once instead of repeating the hook.
    b.enableHookOn_ = true;
    // The bit is set at once, so a pass in progress still reaches this behaviour if its slot lies
    // ahead and existed when the pass began.
    markLive(b, true);
    guarded(b, "onEnable", [&] { b.onEnable(); });
}

void World::disableBehaviour(Behaviour& b) {
    if (!b.enableHookOn_) return;
    b.enableHookOn_ = false;
    markLive(b, false);
    guarded(b, "onDisable", [&] { b.onDisable(); });
}

void World::ensureStarted(Behaviour& b) {
    if (b.started_) return;
    // Set before the call: start gets one attempt, even if it throws or leads back here.
    b.started_ = true;
    guarded(b, "start", [&] { b.start(); });
}

World::LifecycleHold::LifecycleHold(World& w) : w_(w) { ++w_.holds_; }

World::LifecycleHold::~LifecycleHold() {
    // Holds nest, and the hooks wait for the outermost one to end.
    if (--w_.holds_ > 0) return;
    // A set, because a new object and several components added to it would otherwise list the same
    // object more than once.
    std::unordered_set<Object*> touched;
    for (auto& h : w_.heldObjects_)
        if (Object* o = h.get()) touched.insert(o);
    for (auto& h : w_.heldComponents_)
        if (Component* c = h.get()) touched.insert(&c->object());
    // Emptied before the first hook, since holds_ is 0 by now and a hook may open a new hold that
    // fills these lists again.
    w_.heldObjects_.clear();
    w_.heldComponents_.clear();
    if (touched.empty()) return;
    // Tree order over every root; objects destroyed meanwhile are simply not found.
    std::vector<Object*> order;
    for (Object* r : w_.roots()) w_.collectSubtree(*r, order);
    std::vector<Handle<Object>> todo;
    for (Object* o : order)
        if (touched.count(o)) todo.emplace_back(o);
    // Inactive objects are passed over; their awake comes when refreshActivation first switches
    // them on.
    for (auto& h : todo)
        if (Object* o = h.get(); o && o->activeInScene_ && !o->destroying_) w_.runEnableHooks(*o, true);
}

// A positive delay is counted in scaled time: at time 10 a delay of 2 falls due at 12, and a time
// scale of 0 holds it back. Without a delay the subtree is marked now and freed by the next
// flushDestroys; until then the objects stay in place, but the passes skip them.
void World::destroy(Object& o, float delay) {
    if (delay > 0) {
        timedDestroys_.push_back({Handle<Object>(&o), time_.time + delay});
        return;
    }
    // A repeated request, or one for a child of an object already marked, adds nothing to the
    // queue.
    if (o.destroying_) return;
    std::vector<Object*> sub;
    collectSubtree(o, sub);
    for (Object* x : sub) x->destroying_ = true;
    pendingDestroy_.emplace_back(&o);
}

void World::destroy(Component& c) {
    if (dynamic_cast<Transform*>(&c)) {
        log::error("the transform of {} cannot be destroyed; destroy the object", c.object().path());
        return;
    }
    // A component may be queued twice; by the second entry its handle is null and flushDestroys
    // skips it.
    pendingComponentDestroy_.emplace_back(&c);
}

void World::flushDestroys() {
    // Hooks run in here can queue further destroys, so the loop goes on until both queues stay
    // empty.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        // The queue is moved out first, because onDisable or onDestroy may append to it during the
        // walk.
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (auto& h : comps) {
            Component* c = h.get();
            if (!c) continue;
            Object& o = c->object();
            if (auto b = dynamic_cast<Behaviour*>(c)) {
                disableBehaviour(*b);
                stopRoutinesOf(*b);
                // A behaviour that never ran awake gets no onDestroy either.
                if (b->awoken_) guarded(*b, "onDestroy", [&] { b->onDestroy(); });
                // The slot is nulled rather than erased, which would shift the indices of a pass
                // in progress. The bit is cleared first, since markLive ignores a behaviour whose
                // slot no longer points to it.
                if (b->slot_ < behaviours_.size() && behaviours_[b->slot_] == b) markLive(*b, false), behaviours_[b->slot_] = nullptr;
                behavioursDirty_ = true;
            }
            // leaving_ has to be set before the sweep, and the sweep has to come before the erase,
            // or the kind lists would hold a freed pointer.
            c->leaving_ = true;
            untrackLeaving(c->kinds_);
            touch();
            std::erase_if(o.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        auto objs = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& h : objs)
            if (Object* o = h.get()) destroyNow(*o);
    }
}

// Destroys a whole subtree at once: hooks first, while the tree is still linked, then removal from
// the lists, then the memory.
void World::destroyNow(Object& o) {
    std::vector<Object*> sub;
    collectSubtree(o, sub);
    std::vector<Handle<Object>> handles(sub.begin(), sub.end());
    for (Object* x : sub) x->destroying_ = true;
    // Deactivation first (onDisable), in tree order, then onDestroy.
    for (auto& h : handles)
        if (Object* x = h.get(); x && x->activeInScene_) {
            x->activeInScene_ = false;
            runEnableHooks(*x, false);
        }
    for (auto& h : handles) {
        Object* x = h.get();
        if (!x) continue;
        // Walked by index with the size read each time, because onDestroy may add a component and
        // move the array.
        for (std::size_t i = 0; i < x->components_.size(); ++i) {
            auto b = dynamic_cast<Behaviour*>(x->components_[i].get());
            if (!b) continue;
            stopRoutinesOf(*b);
            if (b->awoken_) guarded(*b, "onDestroy", [&] { b->onDestroy(); });
            if (b->slot_ < behaviours_.size() && behaviours_[b->slot_] == b) markLive(*b, false), behaviours_[b->slot_] = nullptr;
        }
    }
    behavioursDirty_ = true;
    // Only the top of the subtree is unlinked; the links below it disappear with their objects.
    if (o.instanceId() == handles[0].id() && handles[0].get()) detachFromParentOrScene(o);
    // Gathered over the whole subtree, so that each kind list is swept once instead of once per
    // component.
    std::uint64_t leavingKinds = 0;
    for (auto& h : handles)
        if (Object* x = h.get())
            for (auto& c : x->components_) {
                c->leaving_ = true;
                leavingKinds |= c->kinds_;
            }
    untrackLeaving(leavingKinds);
    touch();
    // Free bottom-up so no object outlives the memory of its parent's child list.
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
        Object* x = it->get();
        if (!x) continue;
        std::size_t slot = x->slot_;
        // The last object takes the freed place, which avoids shifting the rest: removing slot 1
        // of 5 moves the object from slot 4 to slot 1 and corrects its slot_. objects_ therefore
        // does not stay in creation order.
        if (slot != objects_.size() - 1) {
            std::swap(objects_[slot], objects_.back());
            objects_[slot]->slot_ = slot;
        }
        objects_.pop_back();
    }
}

void World::watchTransform(Transform& t) {
    // Dirty and watched means queued: a transform dirty already would not queue on its next move.
    if (t.watchers_++ == 0 && t.dirty_) queueMoved(t);
}

void World::unwatchTransform(Transform& t) {
    // An unmatched call is ignored, so the count cannot wrap below 0.
    if (t.watchers_ == 0) return;
    if (--t.watchers_ == 0 && t.queued_) {
        // With its last watcher gone the transform leaves the queue, so takeMovedTransforms does
        // not report it.
        std::erase(moved_, &t);
        t.queued_ = false;
    }
}

void World::queueMoved(Transform& t) {
    // queued_ mirrors membership of moved_ and must change together with it.
    t.queued_ = true;
    moved_.push_back(&t);
}

// Hands over the queued transforms and starts an empty queue. The swap gives the caller's cleared
// buffer to moved_, so its capacity is used again.
void World::takeMovedTransforms(std::vector<Transform*>& out) {
    out.clear();
    out.swap(moved_);
    for (Transform* t : out) {
        t->queued_ = false;
        // Called for its effect, as the result is dropped: a transform left dirty here would not
        // queue on its next move.
        t->localToWorld();
    }
}

// Moves the whole root, even when called on a child, to the scene that switchScene does not empty.
// A second call changes nothing.
void World::keepAcrossScenes(Object& o) {
    Object& root = o.transform_->root().object();
    if (&root != &o) log::warn("{} is not a root; its root {} is kept across scenes", o.path(), root.name());
    if (root.scene_ == &survivors_) return;
    // Must come before the attach, which overwrites the scene pointer used here to find the old
    // root list.
    detachFromParentOrScene(root);
    attachToScene(root, survivors_);
}

// Searches active objects, the active scene's roots before the survivors, and gives null when
// nothing matches. A plain name matches at any depth, parents before children.
Object* World::find(std::string_view nameOrPath) const {
    std::vector<Object*> rs = roots();
    if (nameOrPath.find('/') != std::string_view::npos) {
        auto slash = nameOrPath.find('/');
        // "A/B/C" splits into the root name "A" and the rest "B/C", which is looked up below that
        // root.
        std::string_view first = nameOrPath.substr(0, slash), rest = nameOrPath.substr(slash + 1);
        for (Object* r : rs) {
            if (r->name() != first || !r->activeInScene_) continue;
            // On failure the search goes on, as another root may have the same name.
            if (Transform* t = r->transform_->find(rest); t && t->object().activeInScene_) return &t->object();
        }
        return nullptr;
    }
    auto walk = [&](auto&& self, Object& o) -> Object* {
        // An inactive object hides everything below it.
        if (!o.activeInScene_) return nullptr;
        if (o.name() == nameOrPath) return &o;
        for (Transform* c : o.transform_->children_)
            if (Object* f = self(self, c->object())) return f;
        return nullptr;
    };
    for (Object* r : rs)
        if (Object* f = walk(walk, *r)) return f;
    return nullptr;
}

Object* World::findWithTag(std::string_view tag) const {
    // The first match in storage order wins. That order changes as objects are removed, so with
    // several matches the choice is not fixed.
    for (const auto& o : objects_)
        if (o->activeInScene_ && !o->destroying_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<Object*> World::findAllWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    for (const auto& o : objects_)
        if (o->activeInScene_ && !o->destroying_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

std::vector<Object*> World::roots() const {
    // Returned as a copy, so a caller may change the tree while walking it.
    std::vector<Object*> out = active_->roots_;
    out.insert(out.end(), survivors_.roots_.begin(), survivors_.roots_.end());
    return out;
}

void World::markLive(const Behaviour& b, bool on) {
    const std::size_t i = b.slot_;
    // A behaviour whose slot was nulled is ignored, which keeps it from touching the bit of
    // another one.
    if (i >= behaviours_.size() || behaviours_[i] != &b) return;
    // Until it has started, a behaviour is visited by the fixed and frame passes whatever its
    // hooks, since the first of them to reach it runs its start().
    const bool pass[kPasses] = {on && ((b.hooks_ & detail::kHookFixedUpdate) || !b.started_),
                                on && ((b.hooks_ & detail::kHookUpdate) || !b.started_), on && (b.hooks_ & detail::kHookLateUpdate)};
    for (int p = 0; p < kPasses; ++p) setLive(p, i, pass[p]);
}

void World::setLive(int pass, std::size_t i, bool on) {
    // Slot 70 is bit 6 of word 1.
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (on) live_[pass][i / 64] |= bit;
    else live_[pass][i / 64] &= ~bit;
}

// Gives the next slot at or after i whose bit is set. From i = 70 with slot 75 live, word 1
// shifted by 6 has five trailing zeros, so the result is 75; with no bit left in the word, the
// search jumps to 128. The result can be n or more when behaviours were added during the pass, so
// callers test it against n.
std::size_t World::nextLive(int pass, std::size_t i, std::size_t n) const {
    // Read afresh at each step: a hook may enable or disable behaviours further on.
    while (i < n) {
        const std::uint64_t word = live_[pass][i / 64] >> (i % 64);
        if (word) return i + static_cast<std::size_t>(std::countr_zero(word));
        i = (i / 64 + 1) * 64;
    }
    return n;
}

// Closes the gaps left by destroyed behaviours. Slots are renumbered, so an index taken before
// this call means nothing after it.
void World::compactBehaviours() {
    if (!behavioursDirty_) return;
    std::erase(behaviours_, nullptr);
    // The bits are rebuilt from zero, because each one belongs to an old slot number.
    for (auto& bits : live_) bits.assign((behaviours_.size() + 63) / 64, 0);
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        // Assigned before markLive, which finds the behaviour through its slot.
        behaviours_[i]->slot_ = i;
        if (behaviours_[i]->enableHookOn_) markLive(*behaviours_[i], true);
    }
    behavioursDirty_ = false;
}

// --- delayed calls -------------------------------------------------------------------------------

void World::addCall(DelayedCall c) {
    // Kept in the order they fall due (ties in the order made): the due ones are always in front.
    // A new call's sequence number is the highest yet, so it goes last among equal times.
    if (std::isnan(c.due)) c.due = std::numeric_limits<double>::infinity();  // never due, as before
    // The usual case needs no search. Equal times also end up here, behind the earlier calls.
    if (calls_.empty() || c.due >= calls_.back().due) {
        calls_.push_back(std::move(c));
        return;
    }
    // Finds the first call due strictly later: with calls at 1, 2, 2 and 5, a new one at 2 goes
    // just before the 5.
    auto at = std::upper_bound(calls_.begin(), calls_.end(), c.due, [](double due, const DelayedCall& x) { return due < x.due; });
    calls_.insert(at, std::move(c));
}

void World::runDelayedCalls() {
    // Only calls that existed when this pass began: a handler that schedules itself with no
    // delay runs next frame, not in an endless loop now.
    const double now = time_.time + kTimeEpsilon;
    if (calls_.empty() || calls_.front().due > now) return;
    std::vector<DelayedCall> ready;
    // The due calls are taken out before any handler runs, so handlers can add calls without
    // disturbing this walk.
    while (!calls_.empty() && calls_.front().due <= now) {
        ready.push_back(std::move(calls_.front()));
        calls_.pop_front();
    }
    for (auto& c : ready) {
        Behaviour* b = c.target.get();
        // A call whose target is gone or about to go is dropped. A disabled target still receives
        // its call.
        if (!b || b->object().destroying()) continue;
        guarded(*b, c.method->name.c_str(), [&] { c.method->call(*b, c.arg); });
    }
}

// --- routines ------------------------------------------------------------------------------------

RoutineId World::startRoutine(Behaviour& owner, Routine r) {
    // The coroutine frame now belongs to this function, which must either destroy it or store it
    // in a slot.
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner.object().activeInScene() || owner.object().destroying()) {
        log::error("{}: a routine cannot start while the object is inactive", owner.object().path());
        h.destroy();
        return {};
    }
    h.promise().world = this;
    routines_.push_back({h, Handle<Behaviour>(&owner), ++routineSeq_});
    // Taken before the resume, since the routine may start others and raise routineSeq_.
    const RoutineId id{routineSeq_};
    // The routine runs at once up to its first wait, so it may already have finished when the
    // caller gets the id.
    resumeRoutine(routines_.size() - 1);
    return id;
}

// Ends a routine but leaves its slot empty in the list, so that indices in use stay valid. A
// running coroutine cannot be destroyed from inside itself; it is flagged, and resumeRoutine
// destroys it once it suspends.
void World::destroyRoutineSlot(std::size_t i) {
    RoutineSlot& s = routines_[i];
    if (!s.h) return;
    if (s.running) {
        s.stopRequested = true;
        return;
    }
    s.h.destroy();
    s.h = {};
}

void World::stopRoutine(const Behaviour& owner, RoutineId id) {
    for (std::size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i].id == id.value && routines_[i].owner.id() == owner.instanceId()) destroyRoutineSlot(i);
}

void World::stopRoutinesOf(const Behaviour& b) {
    const InstanceId me = b.instanceId();
    for (std::size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i].h && routines_[i].owner.id() == me) destroyRoutineSlot(i);
}

std::size_t World::runningRoutines() const {
    return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(), [](const RoutineSlot& s) { return bool(s.h); }));
}

// Runs one routine to its next wait or its end. It takes an index because the routine may start
// others and make routines_ reallocate.
void World::resumeRoutine(std::size_t i) {
    routines_[i].running = true;
    routines_[i].h.promise().wait = WaitKind::None;
    routines_[i].h.resume();
    RoutineSlot& s = routines_[i];  // the list may have grown meanwhile
    s.running = false;
    // An exception does not leave through resume(); it is kept in the promise, logged under the
    // owner if that still exists, and ends the routine.
    if (s.h.promise().error) {
        try {
            std::rethrow_exception(s.h.promise().error);
        } catch (const std::exception& e) {
            if (Behaviour* b = s.owner.get()) logGuardFailure(*b, "routine", e.what());
        } catch (...) {
            if (Behaviour* b = s.owner.get()) logGuardFailure(*b, "routine", "unknown exception");
        }
        s.stopRequested = true;
    }
    // This also carries out a stop that was requested while the routine ran.
    if (s.h.done() || s.stopRequested || !s.owner) {
        s.h.destroy();
        s.h = {};
    }
}

void World::runRoutines() {
    // Routines started during this pass have already run their first stretch in startRoutine, so
    // they wait for the next pass.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& s = routines_[i];
        if (!s.h) continue;
        Behaviour* owner = s.owner.get();
        if (!owner || owner->object().destroying()) {
            destroyRoutineSlot(i);
            continue;
        }
        auto& p = s.h.promise();
        bool ready = false;
        // The earliest frame limits each kind of wait: a wait whose seconds have passed still does
        // not resume before it.
        if (time_.frameCount >= p.frame) {
            switch (p.wait) {
                case WaitKind::Seconds: ready = time_.time + kTimeEpsilon >= p.until; break;
                case WaitKind::Frame: ready = true; break;
                case WaitKind::Until: {
                    // Starts false, so a condition that gives no answer leaves the routine
                    // waiting, to be asked again next frame.
                    bool ok = false;
                    guarded(*owner, "routine condition", [&] { ok = p.cond(); });
                    ready = ok;
                    break;
                }
                case WaitKind::None: ready = true; break;
            }
        }
        // The slot is looked up again because the condition may have stopped this routine or
        // started another and moved the list.
        if (ready && routines_[i].h) resumeRoutine(i);
    }
    // Empty slots go only after the loop, which counts on stable indices.
    std::erase_if(routines_, [](const RoutineSlot& s) { return !s.h; });
}

// --- scenes --------------------------------------------------------------------------------------

void World::addScene(std::string name, SceneBuilder builder) {
    for (auto& e : build_)
        if (e.name == name) {
            // A repeated name replaces the builder and keeps its place, so build indices do not
            // change.
            e.builder = std::move(builder);
            return;
        }
    build_.push_back({std::move(name), std::move(builder)});
}

bool World::hasScene(std::string_view name) const { return buildIndexOf(name).has_value(); }

std::optional<int> World::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) return static_cast<int>(i);
    return std::nullopt;
}

std::vector<std::string> World::sceneNames() const {
    std::vector<std::string> out;
    for (auto& e : build_) out.push_back(e.name);
    return out;
}

void World::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        log::error("scene \"{}\" is not in the build list", name);
        return;
    }
    // Only the name is recorded; a later call in the same frame overrides it, and runFrame does
    // the switch.
    pendingScene_ = std::string(name);
}

std::shared_ptr<const SceneLoad> World::loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<SceneLoad>();
    op->name_ = std::string(name);
    if (!hasScene(name)) {
        log::error("scene \"{}\" is not in the build list", name);
        return op;  // never completes, as a load of a missing scene never would
    }
    // A newer request takes the place of an unfinished one, whose progress then stands still and
    // which is never marked done.
    asyncLoad_ = op;
    return op;
}

bool World::loadSceneNow(std::string_view name) {
    if (!hasScene(name)) {
        log::error("scene \"{}\" is not in the build list", name);
        return false;
    }
    // The old scene is gone and the new one built when this returns, unlike the loads that wait
    // for the end of the frame.
    switchScene(std::string(name));
    return true;
}

// Replaces the active scene in a fixed order: systems are told while the old scene is whole, its
// objects are destroyed, leftovers are cleared, the new scene is built, and systems are told
// again. Survivors and their calls and routines stay.
void World::switchScene(const std::string& name) {
    auto idx = buildIndexOf(name);
    if (!idx) return;
    flushDestroys();
    for (auto& s : systems_) s->sceneEnding(*this, *active_);
    std::vector<Object*> roots = active_->roots_;
    for (Object* o : roots) {
        Handle<Object> h(o);
        if (h) destroyNow(*o);
    }
    // Hooks run by the teardown may have queued more destroys, which must finish before the scene
    // is replaced.
    flushDestroys();
    // Calls and routines of the old scene's objects are gone with their targets.
    std::erase_if(calls_, [](const DelayedCall& c) { return !c.target; });
    for (std::size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i].h && !routines_[i].owner) destroyRoutineSlot(i);
    std::erase_if(routines_, [](const RoutineSlot& s) { return !s.h; });
    compactBehaviours();

    active_ = std::make_unique<Scene>();
    touch();
    active_->name_ = name;
    active_->buildIndex_ = *idx;
    ++scenesLoaded_;
    {
        // Keeps awake and onEnable back until the builder is through, so they can find all of the
        // new scene. They run when this block closes, before sceneStarted; start waits for the
        // first pass.
        LifecycleHold hold(*this);
        // After a failed build, whatever was already created stays and still gets its hooks.
        try {
            build_[static_cast<std::size_t>(*idx)].builder(*this, *active_);
        } catch (const std::exception& e) {
            log::error("scene \"{}\" failed to build: {}", name, e.what());
        }
    }
    for (auto& s : systems_) s->sceneStarted(*this, *active_);
}

// --- the frame -----------------------------------------------------------------------------------

void World::fixedSteps() {
    // Scaled frame time collects here and is spent in whole steps: 0.05 s with a step of 0.02
    // gives two steps and leaves 0.01 for the next frame.
    accumulator_ += static_cast<double>(time_.unscaledDeltaTime) * time_.timeScale;
    const double step = time_.fixedDeltaTime;
    int steps = 0;
    while (accumulator_ + kTimeEpsilon >= step) {
        if (steps == time_.maxFixedSteps) {
            accumulator_ = 0;  // falling behind: drop the rest rather than spiral
            break;
        }
        accumulator_ -= step;
        ++steps;
        time_.inFixedStep = true;
        // During a step deltaTime holds the step length, so a hook reading it gets the right
        // value; the frame's own value returns afterwards.
        const float savedDelta = time_.deltaTime;
        time_.deltaTime = time_.fixedDeltaTime;
        time_.fixedTime += step;
        // Fixed before the pass, so behaviours added during it wait for the next one.
        const std::size_t n = behaviours_.size();
        for (std::size_t i = nextLive(kFixedPass, 0, n); i < n; i = nextLive(kFixedPass, i + 1, n)) {
            Behaviour* b = behaviours_[i];
            if (!b || !b->enableHookOn_ || b->object().destroying_) continue;
            ensureStarted(*b);
            if (!(b->hooks_ & detail::kHookFixedUpdate)) {
                // A behaviour without a fixedUpdate was visited for its start alone, so its bit is
                // dropped. The slot is checked first because start may have altered the list.
                if (b->slot_ == i && behaviours_[i] == b && b->started_) setLive(kFixedPass, i, false);
                continue;
            }
            // Tested again, since start may have disabled the behaviour.
            if (b->enableHookOn_) guarded(*b, "fixedUpdate", [&] { b->fixedUpdate(); });
        }
        for (auto& s : systems_) s->fixedStep(*this, time_.fixedDeltaTime);
        time_.deltaTime = savedDelta;
        time_.inFixedStep = false;
    }
}

void World::runFrame(float unscaledDt) {
    // Saved so that a frame run from inside another world's frame gives the current world back at
    // the end.
    World* saved = gCurrent;
    gCurrent = this;
    // One system is enough to suspend the game. Neither time nor the frame count advances then,
    // and no behaviour hook is run from here.
    if (std::any_of(systems_.begin(), systems_.end(), [](const auto& s) { return s->suspendsGame(); })) {
        suspended_ = true;
        for (auto& s : systems_) s->whileSuspended(*this, unscaledDt);
        gCurrent = saved ? saved : this;
        return;
    }
    if (suspended_) {
        suspended_ = false;
        for (auto& s : systems_) s->resumed(*this);
    }
    inFrame_ = true;
    compactBehaviours();
    time_.unscaledDeltaTime = unscaledDt;
    time_.unscaledTime += unscaledDt;
    // With a frame of 0.02 s and a scale of 0.5, deltaTime is 0.01 while the unscaled value stays
    // 0.02. At scale 0 update still runs, with a delta of 0.
    time_.deltaTime = unscaledDt * time_.timeScale;
    time_.time += static_cast<double>(unscaledDt) * time_.timeScale;

    // 1. input
    for (auto& s : systems_) s->input(*this);
    // Flushing between phases means that objects destroyed in one are gone before the next begins.
    flushDestroys();
    // 2. fixed steps with physics
    fixedSteps();
    flushDestroys();
    // 3. frame step
    {
        const std::size_t n = behaviours_.size();
        for (std::size_t i = nextLive(kUpdatePass, 0, n); i < n; i = nextLive(kUpdatePass, i + 1, n)) {
            Behaviour* b = behaviours_[i];
            if (!b || !b->enableHookOn_ || b->object().destroying_) continue;
            ensureStarted(*b);
            if (!(b->hooks_ & detail::kHookUpdate)) {
                if (b->slot_ == i && behaviours_[i] == b && b->started_) setLive(kUpdatePass, i, false);
                continue;
            }
            if (b->enableHookOn_) guarded(*b, "update", [&] { b->update(); });
        }
    }
    flushDestroys();
    // 4. delayed calls, delayed destroys, routines
    runDelayedCalls();
    if (!timedDestroys_.empty()) {
        // Splits the list with those not yet due in front and the due ones behind, both in their
        // original order.
        auto due = std::stable_partition(timedDestroys_.begin(), timedDestroys_.end(),
                                         [&](const TimedDestroy& d) { return d.due > time_.time + kTimeEpsilon; });
        // Copied out and erased before any destroy call, so the list is settled by then.
        std::vector<TimedDestroy> now(due, timedDestroys_.end());
        timedDestroys_.erase(due, timedDestroys_.end());
        for (auto& d : now)
            if (Object* o = d.target.get()) destroy(*o);
    }
    runRoutines();
    flushDestroys();
    // 5. late frame step
    {
        const std::size_t n = behaviours_.size();
        for (std::size_t i = nextLive(kLatePass, 0, n); i < n; i = nextLive(kLatePass, i + 1, n)) {
            Behaviour* b = behaviours_[i];
            if (!b || !b->enableHookOn_ || b->object().destroying_) continue;
            // The late bit is set only for behaviours that have a lateUpdate, so the hook needs no
            // check here.
            guarded(*b, "lateUpdate", [&] { b->lateUpdate(); });
        }
    }
    flushDestroys();
    // 6. scene change
    if (asyncLoad_) {
        if (asyncLoad_->progress_ >= 0.9f) {
            auto op = std::move(asyncLoad_);
            asyncLoad_.reset();
            // A finished asynchronous load wins over a load by name from the same frame. It is
            // cleared before the switch, so a request made by the new scene's hooks survives and
            // is handled just below.
            pendingScene_.reset();
            switchScene(op->name_);
            // Reported after the switch: a caller that sees done_ can rely on the switch having
            // been carried out.
            op->progress_ = 1.0f;
            op->done_ = true;
        } else {
            // Counted from 0, progress goes 0.3, 0.6, 0.9 over three frames, and the switch comes
            // in the fourth.
            asyncLoad_->progress_ = std::min(0.9f, asyncLoad_->progress_ + 0.3f);
        }
    }
    if (pendingScene_) {
        std::string name = std::move(*pendingScene_);
        // Cleared before the switch, so a load requested while the new scene wakes is kept for the
        // end of the next frame.
        pendingScene_.reset();
        // A load by name cancels an unfinished asynchronous one.
        asyncLoad_.reset();
        switchScene(name);
    }
    // 7. drawing and the store's flush
    for (auto& s : systems_) s->endOfFrame(*this);
    // frameOf depends on this pair: a wait stamped inside frame 7 gets 7 + 1, and one stamped
    // after it gets the raised count, also 8.
    ++time_.frameCount;
    inFrame_ = false;
    // With no world current before the frame, this one stays current.
    gCurrent = saved ? saved : this;
}

}  // namespace ds
