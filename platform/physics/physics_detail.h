#pragma once
// The Box2D side of the physics components, shared by the physics files
// (fixture and body sync, contacts, queries, component hooks). Not for game
// code.
//
// Every enabled collider has a ColliderData: the body it is part of (its own
// static body, or the body of its Rigidbody2D) and the Box2D fixtures that
// make its shape in that body's frame. Shapes are rebuilt only when they
// change in the body's frame (scale, shape fields, a move relative to the
// rigid body); a plain move of a static collider only moves its body.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/query_grid.h"

namespace pb {

struct ColliderData;
struct BodyData;

namespace physics_detail {

struct Pose {
    b2Vec2 pos{0, 0};
    float angle = 0;
};

// The rotation about z that carries the local x axis, in radians.
inline float angleOf(const Quat& q) {
    Vec3 x = q.rotate(Vec3(1, 0, 0));
    if (std::abs(x.x) < 1e-6f && std::abs(x.y) < 1e-6f) return 0;
    return std::atan2(x.y, x.x);
}

inline Pose poseOf(const Transform& t) {
    Vec3 p = t.position();
    return {b2Vec2(p.x, p.y), angleOf(t.rotation())};
}

// A transform with a zero scale somewhere above it can give NaNs; Box2D must
// never see them.
inline bool finite(const Pose& p) {
    return std::isfinite(p.pos.x) && std::isfinite(p.pos.y) && std::isfinite(p.angle);
}

inline bool finite(const std::vector<float>& g) {
    return std::all_of(g.begin(), g.end(), [](float v) { return std::isfinite(v); });
}

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

// The box around a world-space outline, grown by more than the skin and the
// welding that Box2D's pieces may add; false when it is not finite.
inline bool worldBox(const ColliderShape& s, b2AABB& out) {
    constexpr float kGrow = 0.05f;
    b2Vec2 lo, hi;
    if (s.kind == ColliderShape::Kind::Circle) {
        const float r = std::abs(s.radius);
        lo.Set(s.centre.x - r, s.centre.y - r);
        hi.Set(s.centre.x + r, s.centre.y + r);
    } else {
        if (s.points.empty()) return false;
        lo = hi = toB2(s.points[0]);
        for (Vec2 p : s.points) {
            lo = b2Min(lo, toB2(p));
            hi = b2Max(hi, toB2(p));
        }
    }
    if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y))
        return false;
    out.lowerBound.Set(lo.x - kGrow, lo.y - kGrow);
    out.upperBound.Set(hi.x + kGrow, hi.y + kGrow);
    return true;
}

// The collider a fixture belongs to (kept in the fixture's user data).
inline ColliderData* dataOf(b2Fixture* f) {
    return reinterpret_cast<ColliderData*>(f->GetUserData().pointer);
}

enum class EventKind { CollisionEnter, CollisionExit, TriggerEnter, TriggerStay, TriggerExit };

struct ContactEvent {
    EventKind kind;
    Ref<Collider2D> a, b;
};

struct PairState {
    Ref<Collider2D> a, b;
    int touching = 0;          // Box2D contacts between the two that touch now
    bool overlapping = false;  // found by the kinematic trigger scan this step
    bool reported = false;
    bool trigger = false;
};

}  // namespace physics_detail

struct ColliderData {
    PhysicsWorld2D::Impl* owner = nullptr;
    Collider2D* collider = nullptr;
    const Transform* transform = nullptr;  // the collider's, for collidersOn
    size_t index = 0;
    BodyData* host = nullptr;   // the rigid body it is part of, or none
    b2Body* ownBody = nullptr;  // its own static body when it is part of none
    std::vector<b2Fixture*> fixtures;
    ColliderShape local;              // localShape() at the last build
    std::vector<float> hostGeometry;  // the shape in the body's frame at the last build
    uint64_t version = 0;             // transform version at the last sync
    uint64_t epoch = 0;               // attachment epoch at the last sync
    bool built = false;
    bool sensor = false;
    uint64_t queryStamp = 0;
    bool dirty = true;  // new, or changed through a setter: in the dirty list
    // Where it is filed in the query grid: a box around its fixtures as
    // Box2D has them; not filed without fixtures.
    physics_detail::GridPlace gridPlace;
    // Moved, but away from every query since: in the waiting list, with the
    // box it has now (at transform version waitVersion).
    bool waiting = false;
    b2AABB waitBox{};
    uint64_t waitVersion = 0;
};

struct BodyData {
    PhysicsWorld2D::Impl* owner = nullptr;
    Rigidbody2D* rb = nullptr;
    const Transform* transform = nullptr;  // the body's, for bodiesOn
    size_t index = 0;
    b2Body* body = nullptr;
    uint64_t version = 0;       // transform version after the last sync or write-back
    physics_detail::Pose pose;  // the pose last taken from or written to the transform
    std::vector<ColliderData*> attached;
    // Settings as applied to the Box2D body.
    BodyType type = BodyType::Dynamic;
    float gravityScale = 1;
    float mass = 1;
    uint32_t constraints = ConstraintsNone;
    bool simulated = true;
    bool massDirty = true;
    b2Vec2 heldPosition{0, 0};  // where frozen axes are kept during a step
};

struct PhysicsWorld2D::Impl : b2ContactListener {
    b2World world{b2Vec2(0, -9.81f)};
    std::vector<std::unique_ptr<ColliderData>> colliders;
    // What a query syncs before it runs: the colliders and bodies on the
    // transforms that moved since the last sync (and in their subtrees), and
    // the colliders changed through a setter. Nothing else is looked at, so
    // a query costs the same among 100 or 10,000 colliders.
    Transform::MovedList moved;
    std::vector<Transform*> movedScratch;
    std::vector<ColliderData*> dirtyColliders;
    // Moved colliders on their own static bodies that no query has come near
    // since: brought up to date by the first query that may meet them, or by
    // the next full sync. A thing lifted at one end of a crowded room costs a
    // press at the other end nothing.
    std::vector<ColliderData*> waitingColliders;
    // More than this many waiting are brought up to date at once: a query
    // never looks through a long list.
    static constexpr size_t kMaxWaiting = 64;
    physics_detail::QueryGrid grid;
    std::unordered_map<const Transform*, std::vector<ColliderData*>> collidersOn;
    std::unordered_map<const Transform*, std::vector<BodyData*>> bodiesOn;
    uint64_t syncedEpoch = 0;  // epoch at the last full sync
    std::vector<std::unique_ptr<BodyData>> bodies;
    // Bumped when a rigid body appears or goes: every collider looks for its
    // body again at the next sync.
    uint64_t epoch = 1;
    uint64_t queryStamp = 0;
    std::vector<ColliderData*> candidates;  // scratch for queryArea
    std::map<std::pair<uint64_t, uint64_t>, physics_detail::PairState> pairs;
    std::vector<physics_detail::ContactEvent> events;
    std::vector<ColliderData*> inStep;  // scratch for writeBack

    // Sync and step (physics_world.cpp).
    Impl();
    ~Impl() override;
    void syncAll();
    // Before a query whose reach is `around`.
    void syncForQuery(const b2AABB& around);
    void syncMoved(const Transform& t, const b2AABB& around);
    // Syncs a moved collider now, or lets it wait when the query cannot meet it.
    void syncOrWait(ColliderData& d, const b2AABB& around);
    bool mayMeet(ColliderData& d, const b2AABB& around);
    // Files the collider in the query grid where its fixtures are now.
    void refile(ColliderData& d);
    void step(float dt);

    // Colliders and their fixtures (fixture_sync.cpp).
    ColliderData& addCollider(Collider2D& c);
    void markDirty(ColliderData& d);
    void destroyFixtures(ColliderData& d);
    void detachFromHost(ColliderData& d);
    void removeCollider(ColliderData& d);
    BodyData* findHost(const Collider2D& c);
    void addFixture(ColliderData& d, b2Body* body, const b2Shape& shape);
    void buildFixtures(ColliderData& d, b2Body* body, const std::vector<float>& g);
    b2Body* staticBodyFor(ColliderData& d);
    void syncCollider(ColliderData& d);
    void rebuildIfNeeded(ColliderData& d, uint64_t version);

    // Rigid bodies (body_sync.cpp).
    void addBody(Rigidbody2D& rb);
    void removeBody(BodyData& bd);
    void applySettings(BodyData& bd);
    void settleMass(BodyData& bd);
    void syncBody(BodyData& bd);
    void writeBack(BodyData& bd);
    void holdFrozen();
    void restoreFrozen();

    // Contacts and their calls (contacts.cpp).
    physics_detail::PairState* pairOf(b2Fixture* fa, b2Fixture* fb, bool create);
    void touch(b2Contact* contact, int delta);
    void scanKinematicTriggers();
    void scanFixture(b2Fixture* f, int32 child);
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold*) override;
    void collectEvents();
    void queue(const physics_detail::PairState& p, physics_detail::EventKind kind);
    void deliver();

    // Queries (queries.cpp).
    bool contains(ColliderData& d, b2Vec2 p);
    bool admit(ColliderData* d, LayerMask mask);
    template <class Test>
    std::vector<Collider2D*> queryArea(b2AABB box, LayerMask mask, Test test);
    std::vector<Collider2D*> overlapCircle(Vec2 c, float r, LayerMask mask);
    std::vector<Collider2D*> overlapPoint(Vec2 p, LayerMask mask);
    std::vector<Collider2D*> pointQuery(b2Vec2 p, LayerMask mask);
    std::vector<RaycastHit2D> raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask);
    void castRay(Vec2 origin, Vec2 dir, float len, LayerMask mask, std::vector<RaycastHit2D>& hits);
};

}  // namespace pb
