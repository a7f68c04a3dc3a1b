// Rays through the physics. Bullet tests a ray against a box, sphere or capsule with its generic
// convex cast (an iterative search over the shape's support points); these shapes have closed
// forms that cost a fraction of that, and they are nearly all a level is made of.
//
// The answers are the same as Bullet's: a ray that starts inside a shape does not hit it, a hit
// must lie before the end of the ray (and before the nearest one so far), the normal is the
// surface's at the hit, in world space.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/physics/detail/bullet_world.hpp"
#include "platform/physics/detail/test_switches.hpp"

namespace ds {

namespace {

// Finds what a segment hits by narrowing one shared RayVisit. castRay gathers candidates from two
// disjoint sets: resting colliders held in a tree of boxes, and everything else, which is scanned
// as a list or found through Bullet's broadphase. castRayAt then tests each wanted object with a
// closed form where its shape allows and with Bullet otherwise, and passes hits to the visit,
// whose closest fraction cuts off later work. refreshIndex must run before either set is read,
// because it rebuilds the tree and the list lazily.
struct ShapeHit {
    // A fraction of d, not a distance: with d 4 units long, 0.5 means 2 units along.
    btScalar t;
    btVector3 normal;
};

// Along from + t d, t in [0, 1]: the entry into a box (half extents h, pose T).
std::optional<ShapeHit> rayBox(const btVector3& from, const btVector3& d, const btTransform& T, const btVector3& h) {
    const btVector3 a = T.invXform(from);
    // Both the start and the direction go into the box's own space, where its faces are
    // axis-aligned. A rotation keeps lengths, so t means the same in both spaces.
    const btVector3 dl = d * T.getBasis();  // the basis transposed, times d
    btScalar tNear = -BT_LARGE_FLOAT, tFar = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing would blow up, and the axis can only rule the
        // box out, when the start lies outside the slab.
        if (std::abs(dl[i]) < btScalar(1e-12)) {
            if (a[i] < -h[i] || a[i] > h[i]) return std::nullopt;
            continue;
        }
        const btScalar inv = btScalar(1) / dl[i];
        // Fractions at which the ray crosses the two faces. With h = 1, a = -3 and dl = 4 they are
        // 0.5 and 1, so the ray enters through the negative face at 0.5.
        btScalar t1 = (-h[i] - a[i]) * inv, t2 = (h[i] - a[i]) * inv;
        btScalar s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        // The ray is inside the box only once it is inside every slab, so the latest entry counts,
        // and its axis and side give the normal. The earliest exit bounds it from the other end.
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
            side = s;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return std::nullopt;
    }
    // Never entering (inside on every axis), or starting inside, or the box lies behind.
    if (axis < 0 || tNear < 0) return std::nullopt;
    btVector3 n(0, 0, 0);
    n[axis] = side;
    return ShapeHit{tNear, T.getBasis() * n};
}

std::optional<ShapeHit> raySphere(const btVector3& from, const btVector3& d, const btVector3& c, btScalar r) {
    const btVector3 m = from - c;
    // Squared distance from the centre less the squared radius, so it is positive only outside.
    // With b < 0 as well, both roots are positive and the smaller one is the entry.
    const btScalar cc = m.length2() - r * r;
    if (cc <= 0) return std::nullopt;  // starts inside
    const btScalar b = m.dot(d), dd = d.length2();
    if (b >= 0 || dd <= 0) return std::nullopt;  // moving away
    const btScalar disc = b * b - dd * cc;
    if (disc < 0) return std::nullopt;
    // From x = -3 with d = 4 along x towards a unit sphere at the origin: cc = 8, b = -12, dd =
    // 16, disc = 16, so t = (12 - 4) / 16 = 0.5 and the normal is -x.
    const btScalar t = (-b - std::sqrt(disc)) / dd;
    return ShapeHit{t, (m + d * t) / r};
}

// A capsule: the points within r of the segment p..q.
std::optional<ShapeHit> rayCapsule(const btVector3& from, const btVector3& d, const btVector3& p, const btVector3& q, btScalar r) {
    const btVector3 ab = q - p, ao = from - p;
    const btScalar abab = ab.length2();
    {
        // The nearest point of the segment to the start, clamped to its ends; a zero-length
        // segment uses p. This check has to come first: a start between the end spheres would
        // otherwise report a hit on one of them from within the capsule.
        const btScalar s = abab > 0 ? btClamped(ao.dot(ab) / abab, btScalar(0), btScalar(1)) : btScalar(0);
        if ((ao - ab * s).length2() <= r * r) return std::nullopt;  // starts inside
    }
    std::optional<ShapeHit> best;
    const btScalar abd = ab.dot(d), abao = ab.dot(ao);
    // Squared length of the cross product of ab and d, which vanishes when the ray runs along the
    // axis. The threshold scales with both lengths; below it the side is skipped and only the end
    // spheres can be hit.
    const btScalar a = abab * d.length2() - abd * abd;
    if (a > btScalar(1e-12) * abab * d.length2()) {
        // The quadratic of the infinite cylinder around the axis, multiplied through by abab to
        // avoid divisions. For p = (0,-1,0), q = (0,1,0), r = 0.5, from (-2,0,0) and d = (4,0,0):
        // a = 64, b = -32, c = 15, so t = 24 / 64 = 0.375, which is x = -0.5.
        const btScalar b = abab * d.dot(ao) - abd * abao;
        const btScalar c = abab * ao.length2() - abao * abao - r * r * abab;
        const btScalar disc = b * b - a * c;
        if (disc >= 0) {
            const btScalar t = (-b - std::sqrt(disc)) / a;
            // Where the hit falls along the segment, 0 at p and 1 at q. Outside that range the
            // infinite cylinder was hit beyond the capsule, and only the end spheres count.
            const btScalar s = (abao + t * abd) / abab;
            if (t >= 0 && s >= 0 && s <= 1) best = ShapeHit{t, (ao + d * t - ab * s) / r};
        }
    }
    // The smallest t of side and ends is the true entry, since the parts of the end spheres buried
    // in the capsule are reached later.
    for (const btVector3& e : {p, q})
        if (auto h = raySphere(from, d, e, r); h && (!best || h->t < best->t)) best = h;
    return best;
}

// Keep this list in step with the cases of raySimple: castRayAt takes a missing answer for a
// listed shape as a miss and does not ask Bullet.
bool simpleShape(const btCollisionShape* s) {
    const int t = s->getShapeType();
    return t == BOX_SHAPE_PROXYTYPE || t == SPHERE_SHAPE_PROXYTYPE || t == CAPSULE_SHAPE_PROXYTYPE;
}

std::optional<ShapeHit> raySimple(const btVector3& from, const btVector3& d, const btCollisionShape* s, const btTransform& T) {
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: return rayBox(from, d, T, static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin());
        case SPHERE_SHAPE_PROXYTYPE: return raySphere(from, d, T.getOrigin(), static_cast<const btSphereShape*>(s)->getRadius());
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(s);
            // Bullet's half height leaves out the round caps, so this reaches from the middle to a
            // cap's centre, as rayCapsule expects.
            btVector3 half(0, 0, 0);
            half[cap->getUpAxis()] = cap->getHalfHeight();
            return rayCapsule(from, d, T * -half, T * half, cap->getRadius());
        }
        default: return std::nullopt;
    }
}

// Bullet's generic test for one object, its results handed on to the visit.
struct HandOn : btCollisionWorld::RayResultCallback {
    PhysicsWorld::Impl::RayVisit* v = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        v->hit(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, r.m_hitFraction, n);
        // Bullet drops later results beyond this fraction, so it must follow whatever the visit
        // now holds as closest.
        m_closestHitFraction = v->closest;
        return v->closest;
    }
};

// Receives proxies from Bullet's broadphase walk. With skipIndexed set, colliders in the static
// tree are passed over because castRay has already tested them; the owner index is checked before
// the user pointer is cast.
struct Candidates : btBroadphaseRayCallback {
    const PhysicsWorld::Impl* im = nullptr;
    PhysicsWorld::Impl::RayVisit* v = nullptr;
    btVector3 from, to;
    bool skipIndexed = false;
    bool process(const btBroadphaseProxy* proxy) override {
        if (v->closest <= 0) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (skipIndexed && o->getUserIndex() == kOwnerCollider && static_cast<const ColliderProxy*>(o->getUserPointer())->indexed) return true;
        if (v->wants(o)) im->castRayAt(from, to, o, *v);
        return true;
    }
};

// Surface area of a box, for the split that makes a ray's walk cheapest.
btScalar area(const btVector3& lo, const btVector3& hi) {
    // Half the real surface area; the missing factor 2 changes no comparison. A 1 by 2 by 3 box
    // gives 11 rather than 22.
    const btVector3 e = hi - lo;
    return e.x() * e.y() + e.y() * e.z() + e.z() * e.x();
}

struct Item {
    std::uint32_t ref;
    btVector3 lo, hi, mid;
};

// Appends the subtree in preorder: the left child directly follows its parent, so only the right
// child's index is stored. Nodes are reached by index throughout because the recursion can grow
// the vector and move them. Each call reorders only its own range of items, so finished leaves
// stay valid.
void buildNode(std::vector<StaticIndex::Node>& nodes, std::vector<Item>& items, int first, int count) {
    const int self = static_cast<int>(nodes.size());
    nodes.emplace_back();
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo, midLo = lo, midHi = -lo;
    for (int i = first; i < first + count; ++i) {
        const Item& it = items[static_cast<std::size_t>(i)];
        lo.setMin(it.lo);
        hi.setMax(it.hi);
        midLo.setMin(it.mid);
        midHi.setMax(it.mid);
    }
    nodes[static_cast<std::size_t>(self)].lo = lo;
    nodes[static_cast<std::size_t>(self)].hi = hi;
    if (count <= 2) {
        nodes[static_cast<std::size_t>(self)].first = first;
        nodes[static_cast<std::size_t>(self)].count = count;
        return;
    }
    // Along the widest spread of centres, the split point with the least area on both sides.
    const int axis = (midHi - midLo).maxAxis();
    auto begin = items.begin() + first, end = begin + count;
    std::sort(begin, end, [axis](const Item& a, const Item& b) { return a.mid[axis] < b.mid[axis]; });
    std::vector<btScalar> leftArea(static_cast<std::size_t>(count));
    btVector3 l = begin->lo, h = begin->hi;
    for (int i = 0; i < count; ++i) {
        l.setMin(begin[i].lo);
        h.setMax(begin[i].hi);
        leftArea[static_cast<std::size_t>(i)] = area(l, h);
    }
    int best = count / 2;
    btScalar bestCost = BT_LARGE_FLOAT;
    l = begin[count - 1].lo;
    h = begin[count - 1].hi;
    // Sweeps from the right, weighing each side's area by its item count. Unit cubes centred at x
    // = 0, 1 and 10 cost 2 * 5 + 1 * 3 = 13 when split after the second and 1 * 3 + 2 * 21 = 45
    // after the first. Since i stays within 1 and count - 1, neither side is empty.
    for (int i = count - 1; i > 0; --i) {
        l.setMin(begin[i].lo);
        h.setMax(begin[i].hi);
        const btScalar cost = leftArea[static_cast<std::size_t>(i - 1)] * btScalar(i) + area(l, h) * btScalar(count - i);
        if (cost < bestCost) {
            bestCost = cost;
            best = i;
        }
    }
    buildNode(nodes, items, first, best);
    nodes[static_cast<std::size_t>(self)].right = static_cast<int>(nodes.size());
    buildNode(nodes, items, first + best, count - best);
}

}  // namespace

void StaticIndex::build(const std::vector<std::pair<const btCollisionObject*, std::uint32_t>>& objects) {
    nodes.clear();
    items.clear();
    std::vector<Item> all;
    all.reserve(objects.size());
    for (const auto& [o, ref] : objects) {
        const btBroadphaseProxy* bp = o->getBroadphaseHandle();
        if (!bp) continue;
        all.push_back({ref, bp->m_aabbMin, bp->m_aabbMax, (bp->m_aabbMin + bp->m_aabbMax) * btScalar(0.5)});
    }
    if (all.empty()) return;
    nodes.reserve(all.size());
    buildNode(nodes, all, 0, static_cast<int>(all.size()));
    items.reserve(all.size());
    // Copied only after buildNode, which sorts the items into the order that the leaves' first and
    // count refer to.
    for (const Item& it : all) items.push_back(it.ref);
}

// Only colliders with a collision object of their own that no body carries may enter the tree,
// since its boxes are fixed when it is built.
bool PhysicsWorld::Impl::indexable(const ColliderProxy& p) {
    return p.object && (p.kind == ProxyKind::Static || (p.kind == ProxyKind::Trigger && !p.body));
}

void PhysicsWorld::Impl::refreshIndex() const {
    // Tolerates some changes before paying for a rebuild: up to 8 with 20 items in the tree, up to
    // 25 with 100.
    if (!staticDirty && treeChanges > std::max<std::size_t>(8, staticIndex.items.size() / 4)) staticDirty = true;
    // nextSettle is the earliest step at which a waiting collider may join the tree, 0 when none
    // waits. If that collider's settlesAt has since moved from 50 to 70, the scan just sets 70 and
    // the tree stays.
    if (!staticDirty && nextSettle != 0 && steps >= nextSettle) {
        // Made again only when something did stand still long enough; what still moves waits on.
        nextSettle = 0;
        for (const auto& c : colliders) {
            if (!c->inWorld || c->indexed || !indexable(*c)) continue;
            if (steps >= c->settlesAt) staticDirty = true;
            else if (nextSettle == 0 || c->settlesAt < nextSettle) nextSettle = c->settlesAt;
        }
    }
    if (staticDirty) {
        std::vector<std::pair<const btCollisionObject*, std::uint32_t>> still;
        treeRefs.clear();
        nextSettle = 0;
        for (const auto& c : colliders) {
            c->indexed = false;
            c->treeRef = -1;
            if (!c->inWorld || !indexable(*c)) continue;
            if (steps >= c->settlesAt) {
                c->indexed = true;
                c->treeRef = static_cast<std::int32_t>(treeRefs.size());
                // The ref is the size before the push below, so that treeRefs[ref] finds this
                // collider again.
                still.emplace_back(c->object.get(), static_cast<std::uint32_t>(treeRefs.size()));
                treeRefs.push_back(c.get());
            } else if (nextSettle == 0 || c->settlesAt < nextSettle) {
                nextSettle = c->settlesAt;
            }
        }
        staticIndex.build(still);
        treeChanges = 0;
        // The indexed flags have just changed, so the list below must be remade too; otherwise a
        // collider could be in both sets or in neither.
        moversDirty = true;
        staticDirty = false;
    }
    if (moversDirty) {
        movers.clear();
        for (const auto& c : colliders)
            if (c->inWorld && !c->indexed) movers.push_back(c->object.get());
        for (const auto& b : bodies)
            if (b->inWorld) movers.push_back(b->body.get());
        moversDirty = false;
    }
}

void PhysicsWorld::Impl::castRayAt(const btVector3& from, const btVector3& to, const btCollisionObject* o, RayVisit& v) const {
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& T = o->getWorldTransform();
    const btVector3 d = to - from;
    if (shapeRayTests) {
        if (simpleShape(shape)) {
            if (auto h = raySimple(from, d, shape, T); h && h->t < v.closest) v.hit(o, -1, h->t, h->normal);
            // Returns on a miss as well: the closed form's answer is final.
            return;
        }
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* c = static_cast<const btCompoundShape*>(shape);
            // One child of another kind, a nested compound included, sends the whole object to
            // Bullet, so no child is tested twice.
            bool allSimple = true;
            for (int i = 0; i < c->getNumChildShapes() && allSimple; ++i) allSimple = simpleShape(c->getChildShape(i));
            if (allSimple) {
                // Each hit may lower v.closest, which the next child is compared with. The child's
                // index goes where Bullet's path passes the triangle index.
                for (int i = 0; i < c->getNumChildShapes() && v.closest > 0; ++i)
                    if (auto h = raySimple(from, d, c->getChildShape(i), T * c->getChildTransform(i)); h && h->t < v.closest)
                        v.hit(o, i, h->t, h->normal);
                return;
            }
        }
    }
    HandOn cb;
    cb.v = &v;
    cb.m_closestHitFraction = v.closest;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    const_cast<btCollisionObject*>(o), shape, T, cb);
}

void PhysicsWorld::Impl::castRay(const btVector3& from, const btVector3& to, RayVisit& v) const {
    if (useStaticIndex) {
        refreshIndex();
        // With few movers, checking each one's box in turn replaces the broadphase walk; above the
        // limit the walk below finds them instead.
        if (movers.size() <= kMaxMovers) {
            const btVector3 d = to - from;
            auto look = [&](const btCollisionObject* o) {
                if (v.closest > 0 && v.wants(o)) castRayAt(from, to, o, v);
            };
            staticIndex.segment(from, to, btVector3(0, 0, 0), [&] { return v.closest; }, [&](std::uint32_t ref) {
                // An entry can be null or no longer indexed between rebuilds, so it is checked at
                // each use.
                if (const ColliderProxy* p = treeRefs[ref]; p && p->indexed) look(p->object.get());
            });
            for (const btCollisionObject* o : movers) {
                const btBroadphaseProxy* bp = o->getBroadphaseHandle();
                if (bp && segmentMeetsBox(from, d, bp->m_aabbMin, bp->m_aabbMax, v.closest)) look(o);
            }
            return;
        }
    }
    Candidates cb;
    cb.im = this;
    cb.v = &v;
    cb.from = from;
    cb.to = to;
    cb.skipIndexed = useStaticIndex;
    if (useStaticIndex)
        staticIndex.segment(from, to, btVector3(0, 0, 0), [&] { return v.closest; }, [&](std::uint32_t ref) {
            const ColliderProxy* p = treeRefs[ref];
            if (p && p->indexed && v.closest > 0 && v.wants(p->object.get())) castRayAt(from, to, p->object.get(), v);
        });
    // As Bullet's own world ray test sets up its broadphase walk.
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
        // A zero component gets a huge inverse instead of a division by zero; the signs tell
        // Bullet which corner of a box the ray meets first on each axis.
        cb.m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
    }
    // dir has unit length, so this is the segment's length: 5 for a ray from the origin to
    // (0,0,5).
    cb.m_lambda_max = dir.dot(to - from);
    const_cast<btDbvtBroadphase&>(broadphase).rayTest(from, to, cb);
}

void detail::setShapeRayTests(PhysicsWorld& physics, bool on) { physics.impl().shapeRayTests = on; }
void detail::setStaticIndex(PhysicsWorld& physics, bool on) { physics.impl().useStaticIndex = on; }
std::size_t detail::staticIndexSize(PhysicsWorld& physics) {
    const PhysicsWorld::Impl& im = physics.impl();
    // The tree is otherwise refreshed only when a ray is cast, so without this the count could be
    // out of date.
    im.refreshIndex();
    std::size_t n = 0;
    for (const ColliderProxy* p : im.treeRefs) n += p && p->indexed;
    return n;
}

}  // namespace ds
