#pragma once
// The world: the frame loop, time, the objects of the running scene and the survivors, delayed
// calls and routines.
//
// One frame, in order (this order is the engine's contract and is pinned by tests):
//   1. Input: every system's input() (pointer presses reach on-screen controls and their handlers).
//   2. Fixed steps: scaled time accumulates; each fixedDeltaTime of it runs every fixedUpdate,
//      then every system's fixedStep() (the physics step and its trigger/collision reports).
//      At most maxFixedSteps per frame; time beyond that is dropped.
//   3. update() of every active behaviour, each preceded once by its start().
//   4. Delayed calls that are due, then routines whose wait is over.
//   5. lateUpdate() of every active behaviour.
//   6. A requested scene change takes effect: the old scene ends (its delayed calls and routines
//      with it) and the new one is built.
//   7. Every system's endOfFrame() (drawing, the settings store's flush).
// Objects asked to be destroyed go after each of steps 2 to 5 (and inside 6).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"

namespace ds {

class World;

// A kept list of components of one type (World::components<T>), read as T*.
template <class T>
class KeptList {
public:
    explicit KeptList(const std::vector<Component*>& items) : items_(&items) {}
    class iterator {
    public:
        explicit iterator(std::vector<Component*>::const_iterator it) : it_(it) {}
        T* operator*() const { return static_cast<T*>(*it_); }
        iterator& operator++() {
            ++it_;
            return *this;
        }
        friend bool operator==(const iterator&, const iterator&) = default;

    private:
        std::vector<Component*>::const_iterator it_;
    };
    iterator begin() const { return iterator(items_->begin()); }
    iterator end() const { return iterator(items_->end()); }
    std::size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    T* operator[](std::size_t i) const { return static_cast<T*>((*items_)[i]); }

private:
    const std::vector<Component*>* items_;
};

// A per-world cache of something derived from the tree (see World::cache).
class WorldCache {
public:
    virtual ~WorldCache() = default;
};

namespace detail {
std::size_t nextCacheSlot();
std::size_t nextSystemSlot();  // one per type asked for through World::system<T>()
}

class Scene {
public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    const std::vector<Object*>& roots() const { return roots_; }

private:
    friend class World;
    friend class Transform;
    std::string name_;
    int buildIndex_ = -1;
    std::vector<Object*> roots_;
};

// Engine services hook into the frame here (physics, input, drawing, the store).
class System {
public:
    virtual ~System() = default;
    virtual void input(World&) {}
    virtual void fixedStep(World&, float dt) { (void)dt; }
    virtual void endOfFrame(World&) {}
    virtual void sceneEnding(World&, Scene&) {}
    virtual void sceneStarted(World&, Scene&) {}
    // Something that takes the whole device (a full-screen advert) suspends the game as a device
    // suspends an app: while any system says so, a frame runs only whileSuspended (no game frame,
    // no game time, no input for the game), and resumed follows once it ends.
    virtual bool suspendsGame() const { return false; }
    virtual void whileSuspended(World&, float unscaledDt) { (void)unscaledDt; }
    virtual void resumed(World&) {}
};

struct TimeState {
    double time = 0;          // scaled game time since the world began
    double unscaledTime = 0;
    double fixedTime = 0;     // scaled time of the last fixed step
    float deltaTime = 0;      // scaled time of this frame (fixedDeltaTime inside a fixed step)
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    int maxFixedSteps = 8;
    std::uint64_t frameCount = 0;  // frames completed
    bool inFixedStep = false;
};

// Builds a scene's objects into the world (scene files, or code in tests and benchmarks).
using SceneBuilder = std::function<void(World&, Scene&)>;

// An asynchronous scene load, polled once per frame.
class SceneLoad {
public:
    float progress() const { return progress_; }  // raw, 0..1; holds at 0.9 until the switch
    bool done() const { return done_; }
    const std::string& sceneName() const { return name_; }

private:
    friend class World;
    std::string name_;
    float progress_ = 0;
    bool done_ = false;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the game runs in (the last one made that is still alive).
    static World* current();

    // --- frame loop ------------------------------------------------------------------------------
    void runFrame(float unscaledDt);
    const TimeState& time() const { return time_; }
    void setTimeScale(float s);  // negative values are refused and logged
    bool inFrame() const { return inFrame_; }
    // A system suspends the game (see System::suspendsGame); true from the first suspended frame.
    bool suspended() const { return suspended_; }
    // The length of one fixed step (0.02 s by default); zero, negative or NaN is refused and logged.
    void setFixedDeltaTime(float seconds);
    float timeScale() const { return time_.timeScale; }

    // --- objects ---------------------------------------------------------------------------------
    // Objects are created active, as roots of the active scene unless a parent is given.
    Object& createObject(std::string name, Transform* parent = nullptr);
    template <class T>
    T& createWith(std::string name, Transform* parent = nullptr) {
        return *createObject(std::move(name), parent).addComponent<T>();
    }
    // Destroys the object and its subtree after the current step, or after a delay (scaled).
    void destroy(Object& o, float delay = 0);
    void destroy(Component& c);
    // Now, with its hooks; for loaders undoing a half-built scene and for tear-down.
    void destroyImmediate(Object& o) { destroyNow(o); }
    // Keeps a root object (and its subtree) across scene changes.
    void keepAcrossScenes(Object& o);
    // An active object by name or by path from a root ("Canvas/Panel"); null when none.
    Object* find(std::string_view nameOrPath) const;
    // An active object carrying the tag (which one, when several do, is not promised); null when none.
    Object* findWithTag(std::string_view tag) const;
    std::vector<Object*> findAllWithTag(std::string_view tag) const;
    // Every live root: the active scene's, then the survivors'.
    std::vector<Object*> roots() const;
    std::size_t objectCount() const { return objects_.size(); }

    // Every live component of type T (subclasses included), inactive objects' too, in no
    // promised order. The first call in a world makes the list with one pass over the
    // objects; from then on it is kept as components come and go, so code that runs every
    // frame reads it instead of walking the tree. Do not hold it across code that adds or
    // destroys components.
    template <class T>
    KeptList<T> components() {
        return KeptList<T>(kindList(detail::kindId<T>()));
    }
    // Changes whenever the tree changes in a way a list derived from it could see: an object
    // made, destroyed, re-parented or moved among its siblings, an activation, a component
    // added or removed, a behaviour enabled or disabled, a scene change. Unique across worlds.
    std::uint64_t treeStamp() const { return stamp_; }
    // One T per world, made on first use and kept for the world's life: for lists derived from
    // the tree that are rebuilt only when treeStamp() moves.
    template <class T>
    T& cache() {
        static const std::size_t slot = detail::nextCacheSlot();
        if (caches_.size() <= slot) caches_.resize(slot + 1);
        if (!caches_[slot]) caches_[slot] = std::make_unique<T>();
        return static_cast<T&>(*caches_[slot]);
    }

    // Transforms that something follows (the physics: those its colliders sit on), for a system
    // that copies poses out every step without looking at what stood still. A watched transform
    // is queued once when it (or any parent) moves, turns, scales or is re-parented, or its
    // object changes layer. takeMovedTransforms hands the queue over and brings every transform
    // in it up to date, so that its next change queues it again. Watches are counted; the last
    // unwatch drops the transform from the queue.
    void watchTransform(Transform& t);
    void unwatchTransform(Transform& t);
    void takeMovedTransforms(std::vector<Transform*>& out);

    // While a hold is alive, new objects and components run no lifecycle hooks; when the last
    // hold ends, everything created meanwhile gets its awake and onEnable in tree order. Scene
    // and prefab loading use it so that hooks see fully filled fields.
    class LifecycleHold {
    public:
        explicit LifecycleHold(World& w);
        ~LifecycleHold();
        LifecycleHold(const LifecycleHold&) = delete;
        LifecycleHold& operator=(const LifecycleHold&) = delete;

    private:
        World& w_;
    };

    // A world that never runs a lifecycle hook: scene checking builds into one, so game code in
    // awake or onEnable cannot act on a scene that is only being looked at.
    void makeInert() {
        if (!inert_) ++holds_;
        inert_ = true;
    }
    bool inert() const { return inert_; }

    // --- scenes ----------------------------------------------------------------------------------
    // The build list: names compared exactly; the index is the order of adding.
    void addScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    std::optional<int> buildIndexOf(std::string_view name) const;
    std::vector<std::string> sceneNames() const;
    Scene& activeScene() { return *active_; }
    const Scene& activeScene() const { return *active_; }
    Scene& survivorScene() { return survivors_; }
    // Loads at the end of the current frame. An unknown name is logged and ignored.
    void loadScene(std::string_view name);
    // Loads over a few frames, polled once per frame; the switch happens at step 6.
    std::shared_ptr<const SceneLoad> loadSceneAsync(std::string_view name);
    // Builds the named scene now (outside the frame: start-up and tests). False if unknown.
    bool loadSceneNow(std::string_view name);
    std::uint64_t scenesLoaded() const { return scenesLoaded_; }

    // --- systems ---------------------------------------------------------------------------------
    template <class T>
    T& addSystem(std::unique_ptr<T> s) {
        T& ref = *s;
        systems_.push_back(std::move(s));
        systemCache_.clear();
        return ref;
    }
    // The first system that is a T, or null. Looked up once per type and kept until a system is
    // added: behaviours ask for theirs every frame.
    template <class T>
    T* system() const {
        static const std::size_t slot = detail::nextSystemSlot();
        if (slot < systemCache_.size() && systemCache_[slot].known) return static_cast<T*>(systemCache_[slot].system);
        T* found = nullptr;
        for (auto& s : systems_)
            if (auto p = dynamic_cast<T*>(s.get())) {
                found = p;
                break;
            }
        if (systemCache_.size() <= slot) systemCache_.resize(slot + 1);
        systemCache_[slot] = {found, true};
        return found;
    }

    // --- delayed calls and routines (used through Behaviour) -------------------------------------
    std::size_t pendingCalls() const { return calls_.size(); }
    std::size_t runningRoutines() const;

    // Calls into game code go through here: an exception is logged with the object's path
    // and the hook's name, and the frame goes on.
    template <class F>
    void guarded(const Component& c, const char* what, F&& f);

private:
    friend class Object;
    friend class Behaviour;
    friend class Transform;

    struct DelayedCall {
        Handle<Behaviour> target;
        const MethodInfo* method;
        Value arg;
        double due;
        std::uint64_t seq;
    };
    struct RoutineSlot {
        Routine::Handle h;
        Handle<Behaviour> owner;
        std::uint64_t id;
        bool running = false;        // inside its own resume
        bool stopRequested = false;  // stopped while running: destroyed once it yields
    };
    struct TimedDestroy {
        Handle<Object> target;
        double due;
    };
    struct SceneEntry {
        std::string name;
        SceneBuilder builder;
    };

    const std::vector<Component*>& kindList(std::size_t kind);
    void track(Component& c);
    void untrackLeaving(std::uint64_t kinds);  // drops components marked leaving_ from those lists
    void touch();
    void registerComponent(Component& c);
    void componentAttached(Object& o, Component& c);
    void setActive(Object& o, bool active);
    void refreshActivation(Object& top);
    void runEnableHooks(Object& o, bool nowActive);
    void enableBehaviour(Behaviour& b);
    void disableBehaviour(Behaviour& b);
    void ensureStarted(Behaviour& b);
    void flushDestroys();
    void destroyNow(Object& o);
    void collectSubtree(Object& o, std::vector<Object*>& out);
    void detachFromParentOrScene(Object& o);
    void attachToScene(Object& o, Scene& s, std::optional<std::size_t> at = {});
    void compactBehaviours();
    void markLive(const Behaviour& b, bool on);
    void setLive(int pass, std::size_t slot, bool on);
    std::size_t nextLive(int pass, std::size_t i, std::size_t n) const;  // the first live slot at i or after, else n
    void addCall(DelayedCall c);
    void runDelayedCalls();
    void runRoutines();
    void resumeRoutine(std::size_t slot);
    void stopRoutinesOf(const Behaviour& b);
    RoutineId startRoutine(Behaviour& owner, Routine r);
    void stopRoutine(const Behaviour& owner, RoutineId id);
    void destroyRoutineSlot(std::size_t i);
    void switchScene(const std::string& name);
    void fixedSteps();

    void queueMoved(Transform& t);

    TimeState time_;
    double accumulator_ = 0;
    std::vector<Transform*> moved_;  // watched transforms changed since the last take
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Behaviour*> behaviours_;  // creation order; nulls are compacted between frames
    // Per pass (fixed, frame, late), one bit per slot of behaviours_: set while its onEnable has
    // run and its onDisable not, and its class has that hook (or it has yet to start), so the
    // passes step over the rest a word at a time.
    static constexpr int kPasses = 3, kFixedPass = 0, kUpdatePass = 1, kLatePass = 2;
    std::vector<std::uint64_t> live_[kPasses];
    bool behavioursDirty_ = false;
    std::vector<Handle<Object>> pendingDestroy_;
    std::vector<Handle<Component>> pendingComponentDestroy_;
    std::vector<TimedDestroy> timedDestroys_;
    std::deque<DelayedCall> calls_;  // by due time, then by sequence (addCall)
    std::uint64_t callSeq_ = 0;
    std::vector<RoutineSlot> routines_;
    std::uint64_t routineSeq_ = 0;
    std::vector<std::unique_ptr<System>> systems_;
    struct KnownSystem {
        void* system = nullptr;  // the T* that system<T>() found, or null
        bool known = false;
    };
    mutable std::vector<KnownSystem> systemCache_;
    std::unique_ptr<Scene> active_;
    Scene survivors_;
    std::vector<SceneEntry> build_;
    std::optional<std::string> pendingScene_;
    std::shared_ptr<SceneLoad> asyncLoad_;
    std::uint64_t scenesLoaded_ = 0;
    int holds_ = 0;
    bool inert_ = false;
    bool inFrame_ = false;
    bool suspended_ = false;
    std::vector<Handle<Object>> heldObjects_;  // handles: a held object may be destroyed meanwhile
    std::vector<Handle<Component>> heldComponents_;
    World* previous_ = nullptr;
    std::uint64_t stamp_ = 0;
    std::vector<std::vector<Component*>> kinds_;  // by kind id; filled for the kinds in builtKinds_
    std::uint64_t builtKinds_ = 0;
    std::vector<std::unique_ptr<WorldCache>> caches_;
};

void logGuardFailure(const Component& c, const char* what, const char* message);

template <class F>
void World::guarded(const Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        logGuardFailure(c, what, e.what());
    } catch (...) {
        logGuardFailure(c, what, "unknown exception");
    }
}

// Time as game code reads it: the current world's.
namespace Time {
inline float deltaTime() { return World::current()->time().deltaTime; }
inline float unscaledDeltaTime() { return World::current()->time().unscaledDeltaTime; }
inline float fixedDeltaTime() { return World::current()->time().fixedDeltaTime; }
inline float timeScale() { return World::current()->timeScale(); }
inline void setTimeScale(float s) { World::current()->setTimeScale(s); }
inline double time() { return World::current()->time().time; }
inline std::uint64_t frameCount() { return World::current()->time().frameCount; }
}  // namespace Time

}  // namespace ds
