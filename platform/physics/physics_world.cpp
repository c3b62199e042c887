// The Box2D side of the physics components.
//
// Every enabled collider has a ColliderData: the body it is part of (its own
// static body, or the body of its Rigidbody2D) and the Box2D fixtures that
// make its shape in that body's frame. Shapes are rebuilt only when they
// change in the body's frame (scale, shape fields, a move relative to the
// rigid body); a plain move of a static collider only moves its body.
//
// Contacts are counted per pair of colliders (a polygon may be several
// fixtures). The contact listener only counts; after each step the counts are
// compared with what was reported, which yields the enter, stay and exit
// calls. A shape rebuilt between steps therefore causes no exit and re-enter.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/geometry.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace pb {
namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Length of an "unlimited" ray, in world units (scenes are a few dozen wide).
constexpr float kUnlimitedRay = 10000.f;
// Shapes within this distance (world units) of their last build are kept.
constexpr float kShapeTolerance = 1e-4f;
// Box2D rejects polygons with corners closer than half its linear slop or
// with no area; pieces are cleaned with a margin above that.
constexpr float kPieceWeld = 0.006f;
constexpr float kPieceFlat = 0.001f;
constexpr float kDefaultFriction = 0.4f;
constexpr float kMinMass = 1e-4f;
// Ray distances closer than this count as a tie (then creation order decides).
constexpr float kRayTieResolution = 1e-5f;

struct Pose {
    b2Vec2 pos{0, 0};
    float angle = 0;
};

// The rotation about z that carries the local x axis, in radians.
float angleOf(const Quat& q) {
    Vec3 x = q.rotate(Vec3(1, 0, 0));
    if (std::abs(x.x) < 1e-6f && std::abs(x.y) < 1e-6f) return 0;
    return std::atan2(x.y, x.x);
}

Pose poseOf(const Transform& t) {
    Vec3 p = t.position();
    return {b2Vec2(p.x, p.y), angleOf(t.rotation())};
}

// A transform with a zero scale somewhere above it can give NaNs; Box2D must
// never see them.
bool finite(const Pose& p) {
    return std::isfinite(p.pos.x) && std::isfinite(p.pos.y) && std::isfinite(p.angle);
}

bool finite(const std::vector<float>& g) {
    return std::all_of(g.begin(), g.end(), [](float v) { return std::isfinite(v); });
}

b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Dynamic:
            return b2_dynamicBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
    }
    return b2_dynamicBody;
}

// Destroyed, or on an object (or below one) that is being destroyed.
bool gone(const Collider2D* c) {
    if (!c || c->isDestroyPending()) return true;
    for (const Transform* t = &c->transform(); t; t = t->parent())
        if (t->gameObject().isDestroyPending()) return true;
    return false;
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

}  // namespace

struct BodyData;

struct ColliderData {
    PhysicsWorld2D::Impl* owner = nullptr;
    Collider2D* collider = nullptr;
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
};

struct BodyData {
    PhysicsWorld2D::Impl* owner = nullptr;
    Rigidbody2D* rb = nullptr;
    size_t index = 0;
    b2Body* body = nullptr;
    uint64_t version = 0;  // transform version after the last sync or write-back
    Pose pose;             // the pose last taken from or written to the transform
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

// What a query checks for every collider before it runs: kept apart from
// the collider data, in one array, so the check stays cheap with thousands
// of colliders.
struct SyncEntry {
    const Transform* transform = nullptr;
    uint64_t version = 0;  // transform version at the last sync
    bool dirty = true;     // new, or changed through a setter
};

struct PhysicsWorld2D::Impl : b2ContactListener {
    b2World world{b2Vec2(0, -9.81f)};
    std::vector<std::unique_ptr<ColliderData>> colliders;
    std::vector<SyncEntry> syncEntries;  // parallel to `colliders`
    uint64_t syncedEpoch = 0;            // epoch at the last full sync
    std::vector<std::unique_ptr<BodyData>> bodies;
    // Bumped when a rigid body appears or goes: every collider looks for its
    // body again at the next sync.
    uint64_t epoch = 1;
    uint64_t queryStamp = 0;
    std::map<std::pair<uint64_t, uint64_t>, PairState> pairs;
    std::vector<ContactEvent> events;
    std::vector<ColliderData*> inStep;  // scratch for writeBack

    Impl() {
        world.SetContactListener(this);
        // A static trigger moved by its transform must find bodies at rest.
        world.SetAllowSleeping(false);
    }

    ~Impl() override {
        for (auto& d : colliders)
            if (d->collider) d->collider->backendData = nullptr;
        for (auto& b : bodies)
            if (b->rb) b->rb->backendData = nullptr;
    }

    static ColliderData* dataOf(b2Fixture* f) {
        return reinterpret_cast<ColliderData*>(f->GetUserData().pointer);
    }

    // ---- colliders ------------------------------------------------------------

    ColliderData& addCollider(Collider2D& c) {
        auto d = std::make_unique<ColliderData>();
        d->owner = this;
        d->collider = &c;
        d->index = colliders.size();
        c.backendData = d.get();
        colliders.push_back(std::move(d));
        syncEntries.push_back({&c.transform(), 0, true});
        return *colliders.back();
    }

    void markDirty(ColliderData& d) {
        d.built = false;
        syncEntries[d.index].dirty = true;
    }

    void destroyFixtures(ColliderData& d) {
        b2Body* body = d.host ? d.host->body : d.ownBody;
        if (body)
            for (b2Fixture* f : d.fixtures) body->DestroyFixture(f);
        d.fixtures.clear();
    }

    void detachFromHost(ColliderData& d) {
        if (!d.host) return;
        auto& list = d.host->attached;
        list.erase(std::remove(list.begin(), list.end(), &d), list.end());
        d.host->massDirty = true;
        d.host = nullptr;
    }

    void removeCollider(ColliderData& d) {
        destroyFixtures(d);
        detachFromHost(d);
        if (d.ownBody) world.DestroyBody(d.ownBody);
        d.ownBody = nullptr;
        if (d.collider) d.collider->backendData = nullptr;
        size_t i = d.index;
        std::swap(colliders[i], colliders.back());
        std::swap(syncEntries[i], syncEntries.back());
        colliders[i]->index = i;
        colliders.pop_back();  // frees d
        syncEntries.pop_back();
    }

    BodyData* findHost(const Collider2D& c) {
        for (const Transform* t = &c.transform(); t; t = t->parent())
            for (auto& comp : t->gameObject().components()) {
                auto* rb = dynamic_cast<Rigidbody2D*>(comp.get());
                if (!rb || !rb->backendData || !rb->isActiveAndEnabled()) continue;
                auto* bd = static_cast<BodyData*>(rb->backendData);
                if (bd->owner == this) return bd;
            }
        return nullptr;
    }

    // The shape in the frame of `xf`: {0, cx, cy, r} or {1, x0, y0, x1, y1, ...}.
    static std::vector<float> geometryIn(const ColliderShape& world, const b2Transform& xf) {
        std::vector<float> g;
        if (world.kind == ColliderShape::Kind::Circle) {
            b2Vec2 c = b2MulT(xf, toB2(world.centre));
            return {0.f, c.x, c.y, std::abs(world.radius)};
        }
        g.reserve(1 + world.points.size() * 2);
        g.push_back(1.f);
        for (Vec2 p : world.points) {
            b2Vec2 l = b2MulT(xf, toB2(p));
            g.push_back(l.x);
            g.push_back(l.y);
        }
        return g;
    }

    static bool sameGeometry(const std::vector<float>& a, const std::vector<float>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i] - b[i]) > kShapeTolerance) return false;
        return true;
    }

    void addFixture(ColliderData& d, b2Body* body, const b2Shape& shape) {
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1;
        fd.friction = kDefaultFriction;
        fd.isSensor = d.collider->isTrigger;
        fd.userData.pointer = reinterpret_cast<uintptr_t>(&d);
        d.fixtures.push_back(body->CreateFixture(&fd));
    }

    void buildFixtures(ColliderData& d, b2Body* body, const std::vector<float>& g) {
        if (g.empty()) return;
        if (g[0] == 0.f) {
            if (g[3] <= 0) return;
            b2CircleShape s;
            s.m_p.Set(g[1], g[2]);
            s.m_radius = g[3];
            addFixture(d, body, s);
            return;
        }
        geom::Polygon outline;
        for (size_t i = 1; i + 1 < g.size(); i += 2) outline.push_back({g[i], g[i + 1]});
        for (const geom::Polygon& raw : geom::convexPieces(outline, b2_maxPolygonVertices)) {
            geom::Polygon piece = geom::clean(raw, kPieceWeld, kPieceFlat);
            if (piece.size() < 3) continue;  // a sliver too thin for Box2D
            std::vector<b2Vec2> v;
            for (Vec2 p : piece) v.push_back(toB2(p));
            b2PolygonShape s;
            s.Set(v.data(), static_cast<int32>(v.size()));
            addFixture(d, body, s);
        }
    }

    b2Body* staticBodyFor(ColliderData& d) {
        Pose p = poseOf(d.collider->transform());
        if (!d.ownBody) {
            if (!finite(p)) p = {};
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position = p.pos;
            def.angle = p.angle;
            d.ownBody = world.CreateBody(&def);
        } else if (finite(p) && (!(d.ownBody->GetPosition() == p.pos) || d.ownBody->GetAngle() != p.angle)) {
            d.ownBody->SetTransform(p.pos, p.angle);
        }
        return d.ownBody;
    }

    void syncCollider(ColliderData& d) {
        Collider2D& c = *d.collider;
        uint64_t v = c.transform().version();
        bool current = d.built && v == d.version && d.epoch == epoch && c.shapeMatches(d.local);
        if (!current) rebuildIfNeeded(d, v);
        if (d.sensor != c.isTrigger) {
            for (b2Fixture* f : d.fixtures) f->SetSensor(c.isTrigger);
            d.sensor = c.isTrigger;
        }
    }

    void rebuildIfNeeded(ColliderData& d, uint64_t version) {
        Collider2D& c = *d.collider;
        BodyData* host = findHost(c);
        if (host != d.host || !d.built) {
            destroyFixtures(d);
            detachFromHost(d);
            d.hostGeometry.clear();
            if (host) {
                d.host = host;
                host->attached.push_back(&d);
            }
        }
        b2Body* body;
        if (host) {
            if (d.ownBody) world.DestroyBody(d.ownBody);
            d.ownBody = nullptr;
            syncBody(*host);
            body = host->body;
        } else {
            body = staticBodyFor(d);
        }
        std::vector<float> g = geometryIn(c.worldShape(), body->GetTransform());
        if (!finite(g) || !finite(poseOf(c.transform()))) {
            if (!d.hostGeometry.empty())
                Log::warning("collider on \"" + c.name() +
                             "\" has no valid place (zero scale?); it is out of reach");
            g.clear();
        }
        if (!d.built || !sameGeometry(g, d.hostGeometry)) {
            destroyFixtures(d);
            d.sensor = c.isTrigger;
            buildFixtures(d, body, g);
            d.hostGeometry = std::move(g);
            if (host) host->massDirty = true;
        }
        if (!c.shapeMatches(d.local)) d.local = c.localShape();
        d.version = version;
        d.epoch = epoch;
        d.built = true;
        syncEntries[d.index] = {&c.transform(), version, false};
        if (host) settleMass(*host);
    }

    // ---- bodies -----------------------------------------------------------------

    void addBody(Rigidbody2D& rb) {
        auto bd = std::make_unique<BodyData>();
        bd->owner = this;
        bd->rb = &rb;
        bd->index = bodies.size();
        Pose p = poseOf(rb.transform());
        if (!finite(p)) p = {};
        b2BodyDef def;
        def.type = toB2(rb.bodyType);
        def.position = p.pos;
        def.angle = p.angle;
        def.gravityScale = rb.gravityScale;
        def.fixedRotation = (rb.constraints & FreezeRotation) != 0;
        def.enabled = rb.simulated;
        bd->body = world.CreateBody(&def);
        bd->pose = p;
        bd->version = rb.transform().version();
        bd->type = rb.bodyType;
        bd->gravityScale = rb.gravityScale;
        bd->mass = rb.mass;
        bd->constraints = rb.constraints;
        bd->simulated = rb.simulated;
        rb.backendData = bd.get();
        bodies.push_back(std::move(bd));
        ++epoch;
    }

    void removeBody(BodyData& bd) {
        for (ColliderData* d : bd.attached) {
            destroyFixtures(*d);
            d->host = nullptr;
            markDirty(*d);  // rebuilt as a static shape at the next sync
        }
        bd.attached.clear();
        world.DestroyBody(bd.body);
        if (bd.rb) bd.rb->backendData = nullptr;
        size_t i = bd.index;
        std::swap(bodies[i], bodies.back());
        bodies[i]->index = i;
        bodies.pop_back();
        ++epoch;
    }

    void applySettings(BodyData& bd) {
        Rigidbody2D& rb = *bd.rb;
        b2Body* b = bd.body;
        if (rb.bodyType != bd.type) {
            b->SetType(toB2(rb.bodyType));
            bd.type = rb.bodyType;
            bd.massDirty = true;
        }
        if (rb.gravityScale != bd.gravityScale) {
            b->SetGravityScale(rb.gravityScale);
            bd.gravityScale = rb.gravityScale;
        }
        if (rb.constraints != bd.constraints) {
            bool fixed = (rb.constraints & FreezeRotation) != 0;
            b->SetFixedRotation(fixed);
            if (fixed) b->SetAngularVelocity(0);
            bd.constraints = rb.constraints;
            bd.massDirty = true;
        }
        if (rb.simulated != bd.simulated) {
            b->SetEnabled(rb.simulated);
            bd.simulated = rb.simulated;
        }
        if (rb.mass != bd.mass) {
            bd.mass = rb.mass;
            bd.massDirty = true;
        }
    }

    // The body's mass follows the component's field, whatever its shapes.
    void settleMass(BodyData& bd) {
        if (!bd.massDirty) return;
        bd.massDirty = false;
        if (bd.body->GetType() != b2_dynamicBody) return;
        b2MassData md;
        bd.body->GetMassData(&md);
        float target = std::max(bd.mass, kMinMass);
        if (md.mass > 0) md.I *= target / md.mass;
        md.mass = target;
        bd.body->SetMassData(&md);
    }

    void syncBody(BodyData& bd) {
        applySettings(bd);
        uint64_t v = bd.rb->transform().version();
        if (v == bd.version) return;
        Pose p = poseOf(bd.rb->transform());
        if (!finite(p)) return;
        if (!(bd.body->GetPosition() == p.pos) || bd.body->GetAngle() != p.angle)
            bd.body->SetTransform(p.pos, p.angle);
        bd.pose = p;
        bd.version = v;
    }

    // Writes the simulated pose back to the transform when it changed. The
    // body's colliders moved with it, so those already in step keep their
    // shapes without a new look at their geometry.
    void writeBack(BodyData& bd) {
        b2Vec2 p = bd.body->GetPosition();
        float a = bd.body->GetAngle();
        if (p == bd.pose.pos && a == bd.pose.angle) return;
        inStep.clear();
        for (ColliderData* d : bd.attached)
            if (d->built && d->collider->transform().version() == d->version) inStep.push_back(d);
        Transform& t = bd.rb->transform();
        if (!(p == bd.pose.pos)) t.setPosition(Vec3(p.x, p.y, t.position().z));
        if (a != bd.pose.angle) {
            Quat q = t.rotation();
            if (std::abs(q.x) < 1e-6f && std::abs(q.y) < 1e-6f)
                t.setRotation(Quat::aroundZ(a * kRadToDeg));
            else
                t.setRotation(Quat::aroundZ((a - bd.pose.angle) * kRadToDeg) * q);
        }
        bd.pose = {p, a};
        bd.version = t.version();
        for (ColliderData* d : inStep) {
            d->version = d->collider->transform().version();
            syncEntries[d->index].version = d->version;
        }
    }

    static bool frozen(const BodyData& bd) {
        return bd.body->GetType() != b2_staticBody && (bd.constraints & FreezePosition) != 0;
    }

    static b2Vec2 zeroFrozen(b2Vec2 v, uint32_t c) {
        if (c & FreezePositionX) v.x = 0;
        if (c & FreezePositionY) v.y = 0;
        return v;
    }

    void holdFrozen() {
        for (auto& bd : bodies) {
            if (!frozen(*bd)) continue;
            bd->body->SetLinearVelocity(zeroFrozen(bd->body->GetLinearVelocity(), bd->constraints));
            bd->heldPosition = bd->body->GetPosition();
        }
    }

    void restoreFrozen() {
        for (auto& bd : bodies) {
            if (!frozen(*bd)) continue;
            b2Body* b = bd->body;
            b2Vec2 p = b->GetPosition();
            if (bd->constraints & FreezePositionX) p.x = bd->heldPosition.x;
            if (bd->constraints & FreezePositionY) p.y = bd->heldPosition.y;
            if (!(p == b->GetPosition())) b->SetTransform(p, b->GetAngle());
            b->SetLinearVelocity(zeroFrozen(b->GetLinearVelocity(), bd->constraints));
        }
    }

    // ---- sync and step ------------------------------------------------------------

    // Everything: transforms, shape and trigger fields, body settings.
    void syncAll() {
        for (auto& bd : bodies) syncBody(*bd);
        for (auto& d : colliders) syncCollider(*d);
        for (auto& bd : bodies) settleMass(*bd);
        syncedEpoch = epoch;
    }

    // Before a query: what moved, was added or was changed through a setter.
    // Shape fields written directly are left to the next full sync.
    void syncForQuery() {
        if (syncedEpoch != epoch) return syncAll();
        for (auto& bd : bodies) syncBody(*bd);
        for (size_t i = 0; i < syncEntries.size(); ++i) {
            const SyncEntry& e = syncEntries[i];
            if (e.dirty || e.transform->version() != e.version) syncCollider(*colliders[i]);
        }
        for (auto& bd : bodies) settleMass(*bd);
    }

    void step(float dt) {
        syncAll();
        holdFrozen();
        world.Step(dt, kVelocityIterations, kPositionIterations);
        restoreFrozen();
        for (auto& bd : bodies)
            if (bd->simulated && bd->type != BodyType::Static) writeBack(*bd);
        scanKinematicTriggers();
        collectEvents();
    }

    // ---- contacts -------------------------------------------------------------------

    // The pair of two fixtures' colliders, made when `create` is set.
    PairState* pairOf(b2Fixture* fa, b2Fixture* fb, bool create) {
        ColliderData* da = dataOf(fa);
        ColliderData* db = dataOf(fb);
        if (!da || !db || !da->collider || !db->collider) return nullptr;
        Collider2D* a = da->collider;
        Collider2D* b = db->collider;
        if (a->creationOrder() > b->creationOrder()) std::swap(a, b);
        auto key = std::make_pair(a->creationOrder(), b->creationOrder());
        auto it = pairs.find(key);
        if (it != pairs.end()) return &it->second;
        if (!create) return nullptr;
        PairState s;
        s.a = a;
        s.b = b;
        s.trigger = fa->IsSensor() || fb->IsSensor();
        return &pairs.emplace(key, s).first->second;
    }

    void touch(b2Contact* contact, int delta) {
        if (PairState* p = pairOf(contact->GetFixtureA(), contact->GetFixtureB(), delta > 0))
            p->touching += delta;
    }

    // Box2D makes no contacts unless one side is dynamic, but a kinematic
    // body passing a static or kinematic trigger (or a kinematic trigger
    // passing anything fixed) still enters it: those overlaps are looked up
    // after each step.
    void scanKinematicTriggers() {
        for (auto& [key, p] : pairs) p.overlapping = false;
        for (auto& bd : bodies) {
            b2Body* body = bd->body;
            if (body->GetType() != b2_kinematicBody || !body->IsEnabled()) continue;
            for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
                for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) scanFixture(f, child);
        }
    }

    void scanFixture(b2Fixture* f, int32 child) {
        struct Callback : b2QueryCallback {
            Impl* self;
            b2Fixture* f;
            int32 child;
            bool ReportFixture(b2Fixture* g) override {
                b2Body* other = g->GetBody();
                if (other == f->GetBody() || other->GetType() == b2_dynamicBody) return true;
                if (!f->IsSensor() && !g->IsSensor()) return true;
                for (int32 k = 0; k < g->GetShape()->GetChildCount(); ++k) {
                    if (!b2TestOverlap(f->GetShape(), child, g->GetShape(), k, f->GetBody()->GetTransform(),
                                       other->GetTransform()))
                        continue;
                    if (PairState* p = self->pairOf(f, g, true)) p->overlapping = true;
                    break;
                }
                return true;
            }
        } cb;
        cb.self = this;
        cb.f = f;
        cb.child = child;
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), child);
        world.QueryAABB(&cb, box);
    }

    void BeginContact(b2Contact* contact) override { touch(contact, +1); }
    void EndContact(b2Contact* contact) override { touch(contact, -1); }

    void PreSolve(b2Contact* contact, const b2Manifold*) override {
        driveByEffector(contact, contact->GetFixtureA());
        driveByEffector(contact, contact->GetFixtureB());
    }

    // A belt's contact moves the other body along the belt's surface. The
    // tangent speed is relative to fixture A's surface direction, and turns
    // out the same sign whichever side the belt is on.
    static void driveByEffector(b2Contact* contact, b2Fixture* fixture) {
        ColliderData* d = dataOf(fixture);
        if (!d || !d->collider || !d->collider->usedByEffector) return;
        auto* effector = d->collider->gameObject().getComponent<SurfaceEffector2D>();
        if (!effector || !effector->isActiveAndEnabled()) return;
        contact->SetTangentSpeed(effector->speed);
        contact->SetFriction(std::clamp(effector->forceScale, 0.f, 1.f));
    }

    void collectEvents() {
        for (auto it = pairs.begin(); it != pairs.end();) {
            PairState& p = it->second;
            bool alive = p.a.get() && p.b.get();
            if ((p.touching > 0 || p.overlapping) && alive) {
                if (!p.reported) {
                    p.reported = true;
                    queue(p, p.trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter);
                }
                if (p.trigger) queue(p, EventKind::TriggerStay);
                ++it;
                continue;
            }
            if (p.reported && alive) queue(p, p.trigger ? EventKind::TriggerExit : EventKind::CollisionExit);
            it = pairs.erase(it);
        }
    }

    void queue(const PairState& p, EventKind kind) { events.push_back({kind, p.a, p.b}); }

    static bool needsBothEnabled(EventKind k) {
        return k != EventKind::CollisionExit && k != EventKind::TriggerExit;
    }

    static bool deliverable(const ContactEvent& e) {
        Collider2D* a = e.a.get();
        Collider2D* b = e.b.get();
        if (gone(a) || gone(b)) return false;
        return !needsBothEnabled(e.kind) || (a->isActiveAndEnabled() && b->isActiveAndEnabled());
    }

    static void call(Component& target, EventKind kind, Collider2D& ours, Collider2D& other) {
        switch (kind) {
            case EventKind::CollisionEnter:
                target.onCollisionEnter(Collision2D{&other, &ours});
                break;
            case EventKind::CollisionExit:
                target.onCollisionExit(Collision2D{&other, &ours});
                break;
            case EventKind::TriggerEnter:
                target.onTriggerEnter(&other);
                break;
            case EventKind::TriggerStay:
                target.onTriggerStay(&other);
                break;
            case EventKind::TriggerExit:
                target.onTriggerExit(&other);
                break;
        }
    }

    // Calls every enabled component of `ours`'s object (and of its rigid
    // body's object), re-checking the pair before each call.
    static void deliverSide(const ContactEvent& e, bool aSide) {
        Collider2D* ours = aSide ? e.a.get() : e.b.get();
        std::vector<GameObject*> objects{&ours->gameObject()};
        if (Rigidbody2D* rb = ours->attachedRigidbody(); rb && &rb->gameObject() != objects[0])
            objects.push_back(&rb->gameObject());
        std::vector<Ref<Component>> targets;
        for (GameObject* o : objects)
            for (auto& c : o->components()) targets.emplace_back(c.get());
        for (auto& ref : targets) {
            if (!deliverable(e)) return;
            Component* c = ref.get();
            if (!c || c->isDestroyPending() || !c->isActiveAndEnabled()) continue;
            Collider2D* a = e.a.get();
            Collider2D* b = e.b.get();
            call(*c, e.kind, aSide ? *a : *b, aSide ? *b : *a);
        }
    }

    void deliver() {
        std::vector<ContactEvent> batch;
        batch.swap(events);
        for (const ContactEvent& e : batch) {
            if (!deliverable(e)) continue;
            deliverSide(e, true);
            deliverSide(e, false);
        }
    }

    // ---- queries --------------------------------------------------------------------

    // Exact point test of one collider, brought up to date first.
    bool contains(ColliderData& d, b2Vec2 p) {
        syncCollider(d);
        for (b2Fixture* f : d.fixtures)
            if (f->GetBody()->IsEnabled() && f->TestPoint(p)) return true;
        return false;
    }

    bool admit(ColliderData* d, LayerMask mask) {
        if (!d || !d->collider || d->queryStamp == queryStamp) return false;
        Collider2D& c = *d->collider;
        // Destroyed this frame (it goes at the end of it): already out of reach.
        if (c.isDestroyPending() || !c.isActiveAndEnabled()) return false;
        return mask.contains(c.gameObject().layer);
    }

    template <class Test>
    std::vector<Collider2D*> queryArea(b2AABB box, LayerMask mask, Test test) {
        struct Callback : b2QueryCallback {
            Impl* self;
            LayerMask mask;
            Test* test;
            std::vector<Collider2D*> found;
            bool ReportFixture(b2Fixture* f) override {
                ColliderData* d = dataOf(f);
                if (!self->admit(d, mask) || !(*test)(f)) return true;
                d->queryStamp = self->queryStamp;
                found.push_back(d->collider);
                return true;
            }
        } cb;
        cb.self = this;
        cb.mask = mask;
        cb.test = &test;
        ++queryStamp;
        world.QueryAABB(&cb, box);
        std::sort(cb.found.begin(), cb.found.end(),
                  [](Collider2D* x, Collider2D* y) { return x->creationOrder() < y->creationOrder(); });
        return std::move(cb.found);
    }

    // Exact: the distance from the centre to the shape's core is compared
    // with the query radius (plus the shape's own radius for circles), so
    // Box2D's polygon skin does not widen the test.
    static bool circleTouches(b2Fixture* f, b2Vec2 centre, float radius) {
        b2CircleShape point;
        point.m_radius = 0;
        b2DistanceInput in;
        in.proxyA.Set(&point, 0);
        in.transformA.Set(centre, 0);
        in.transformB = f->GetBody()->GetTransform();
        in.useRadii = false;
        float reach = radius;
        if (f->GetType() == b2Shape::e_circle) reach += f->GetShape()->m_radius;
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            in.proxyB.Set(f->GetShape(), child);
            b2SimplexCache cache;
            cache.count = 0;
            b2DistanceOutput out;
            b2Distance(&out, &cache, &in);
            if (out.distance <= reach) return true;
        }
        return false;
    }

    std::vector<Collider2D*> overlapCircle(Vec2 c, float r, LayerMask mask) {
        syncForQuery();
        r = std::max(r, 0.f);
        b2AABB box;
        box.lowerBound.Set(c.x - r, c.y - r);
        box.upperBound.Set(c.x + r, c.y + r);
        b2Vec2 centre = toB2(c);
        return queryArea(box, mask, [&](b2Fixture* f) { return circleTouches(f, centre, r); });
    }

    std::vector<Collider2D*> overlapPoint(Vec2 p, LayerMask mask) {
        syncForQuery();
        return pointQuery(toB2(p), mask);
    }

    std::vector<Collider2D*> pointQuery(b2Vec2 p, LayerMask mask) {
        b2AABB box;
        box.lowerBound = p;
        box.upperBound = p;
        return queryArea(box, mask, [&](b2Fixture* f) { return f->TestPoint(p); });
    }

    std::vector<RaycastHit2D> raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
        syncForQuery();
        std::vector<RaycastHit2D> hits;
        float dirLen = direction.length();
        if (!(dirLen > 0)) return hits;
        Vec2 dir = direction * (1.f / dirLen);
        float len = distance < 0 ? kUnlimitedRay : distance;
        // A collider that contains the origin is hit where the ray starts.
        for (Collider2D* c : pointQuery(toB2(origin), mask)) hits.push_back({c, origin, dir * -1.f, 0.f});
        if (len > 0) castRay(origin, dir, len, mask, hits);
        auto key = [](const RaycastHit2D& h) { return std::llround(h.distance / kRayTieResolution); };
        std::sort(hits.begin(), hits.end(), [&](const RaycastHit2D& x, const RaycastHit2D& y) {
            if (key(x) != key(y)) return key(x) < key(y);
            return x.collider->creationOrder() < y.collider->creationOrder();
        });
        return hits;
    }

    // Adds the nearest entry point of every collider the ray crosses and that
    // is not hit yet.
    void castRay(Vec2 origin, Vec2 dir, float len, LayerMask mask, std::vector<RaycastHit2D>& hits) {
        struct Callback : b2RayCastCallback {
            std::vector<std::pair<b2Fixture*, RaycastHit2D>> raw;
            float len = 0;
            float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                                float fraction) override {
                RaycastHit2D h;
                h.point = fromB2(point);
                h.normal = fromB2(normal);
                h.distance = fraction * len;
                raw.push_back({f, h});
                return 1.f;  // keep going: every hit is wanted
            }
        } cb;
        cb.len = len;
        world.RayCast(&cb, toB2(origin), toB2(origin + dir * len));
        std::map<ColliderData*, RaycastHit2D> nearest;
        ++queryStamp;
        for (auto& h : hits) static_cast<ColliderData*>(h.collider->backendData)->queryStamp = queryStamp;
        for (auto& [f, h] : cb.raw) {
            ColliderData* d = dataOf(f);
            if (!admit(d, mask)) continue;
            auto it = nearest.find(d);
            if (it == nearest.end() || h.distance < it->second.distance) {
                RaycastHit2D hit = h;
                hit.collider = d->collider;
                nearest[d] = hit;
            }
        }
        for (auto& [d, h] : nearest) hits.push_back(h);
    }
};

// ---- PhysicsWorld2D ---------------------------------------------------------------

PhysicsWorld2D::PhysicsWorld2D() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;

void PhysicsWorld2D::runFrame(World&) {
    constexpr double kTimeEpsilon = 1e-6;
    syncTransforms();
    fixedAccumulator_ += Time::deltaTime();
    int steps = 0;
    const float fixed = Time::fixedDeltaTime();
    while (fixedAccumulator_ + kTimeEpsilon >= fixed && steps < kMaxFixedStepsPerFrame) {
        step(fixed);
        deliverContacts();
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;
}

void PhysicsWorld2D::syncTransforms() { impl_->syncAll(); }
void PhysicsWorld2D::step(float dt) { impl_->step(dt); }
void PhysicsWorld2D::deliverContacts() { impl_->deliver(); }

std::vector<Collider2D*> PhysicsWorld2D::overlapCircleAll(Vec2 c, float r, LayerMask mask) {
    return impl_->overlapCircle(c, r, mask);
}
std::vector<Collider2D*> PhysicsWorld2D::overlapPointAll(Vec2 p, LayerMask mask) {
    return impl_->overlapPoint(p, mask);
}
std::vector<RaycastHit2D> PhysicsWorld2D::raycastAll(Vec2 o, Vec2 d, float dist, LayerMask mask) {
    return impl_->raycast(o, d, dist, mask);
}

Vec2 PhysicsWorld2D::gravity() const { return fromB2(impl_->world.GetGravity()); }
void PhysicsWorld2D::setGravity(Vec2 g) { impl_->world.SetGravity(toB2(g)); }

void PhysicsWorld2D::colliderEnabled(Collider2D& c) {
    if (c.backendData) return impl_->markDirty(*static_cast<ColliderData*>(c.backendData));
    impl_->addCollider(c);
}

void PhysicsWorld2D::colliderDisabled(Collider2D& c) {
    if (c.backendData) impl_->removeCollider(*static_cast<ColliderData*>(c.backendData));
}

void PhysicsWorld2D::colliderShapeChanged(Collider2D& c) {
    if (c.backendData) impl_->markDirty(*static_cast<ColliderData*>(c.backendData));
}

bool PhysicsWorld2D::colliderOverlapPoint(Collider2D& c, Vec2 p) {
    auto* d = static_cast<ColliderData*>(c.backendData);
    return d && c.isActiveAndEnabled() && impl_->contains(*d, toB2(p));
}

void PhysicsWorld2D::bodyEnabled(Rigidbody2D& b) {
    if (!b.backendData) impl_->addBody(b);
}

void PhysicsWorld2D::bodyChanged(Rigidbody2D& b) {
    if (b.backendData && !impl_->world.IsLocked())
        impl_->applySettings(*static_cast<BodyData*>(b.backendData));
}

void PhysicsWorld2D::bodyRemoved(Rigidbody2D& b) {
    if (b.backendData) impl_->removeBody(*static_cast<BodyData*>(b.backendData));
}

size_t PhysicsWorld2D::colliderCount() const { return impl_->colliders.size(); }

size_t PhysicsWorld2D::fixtureCount() const {
    size_t n = 0;
    for (auto& d : impl_->colliders) n += d->fixtures.size();
    return n;
}

// ---- component hooks ------------------------------------------------------------------

namespace {
PhysicsWorld2D* runningPhysics() {
    World* w = World::current();
    return w ? w->system<PhysicsWorld2D>() : nullptr;
}
}  // namespace

Collider2D::~Collider2D() {
    if (backendData) {
        auto* d = static_cast<ColliderData*>(backendData);
        d->owner->removeCollider(*d);
    }
}

void Collider2D::onEnable() {
    if (auto* p = runningPhysics()) p->colliderEnabled(*this);
}

void Collider2D::onDisable() {
    if (backendData) {
        auto* d = static_cast<ColliderData*>(backendData);
        d->owner->removeCollider(*d);
    }
}

void Collider2D::onDestroy() { onDisable(); }

void Collider2D::shapeChanged() {
    if (backendData) {
        auto* d = static_cast<ColliderData*>(backendData);
        d->owner->markDirty(*d);
    }
}

bool Collider2D::overlapPoint(Vec2 p) const {
    auto* d = static_cast<ColliderData*>(backendData);
    return d && isActiveAndEnabled() && d->owner->contains(*d, toB2(p));
}

namespace {
BodyData* bodyOf(const Rigidbody2D& rb) { return static_cast<BodyData*>(rb.backendData); }
}  // namespace

Rigidbody2D::~Rigidbody2D() {
    if (auto* bd = bodyOf(*this)) bd->owner->removeBody(*bd);
}

void Rigidbody2D::onEnable() {
    auto* p = runningPhysics();
    if (!p) return;
    p->bodyEnabled(*this);
    if (auto* bd = bodyOf(*this)) {
        bd->body->SetLinearVelocity(toB2(velocity_));
        bd->body->SetAngularVelocity(angularVelocity_ * kDegToRad);
    }
}

void Rigidbody2D::onDisable() {
    auto* bd = bodyOf(*this);
    if (!bd) return;
    velocity_ = fromB2(bd->body->GetLinearVelocity());
    angularVelocity_ = bd->body->GetAngularVelocity() * kRadToDeg;
    bd->owner->removeBody(*bd);
}

void Rigidbody2D::onDestroy() { onDisable(); }

Vec2 Rigidbody2D::velocity() const {
    auto* bd = bodyOf(*this);
    return bd ? fromB2(bd->body->GetLinearVelocity()) : velocity_;
}

void Rigidbody2D::setVelocity(Vec2 v) {
    velocity_ = v;
    if (auto* bd = bodyOf(*this)) bd->body->SetLinearVelocity(toB2(v));
}

float Rigidbody2D::angularVelocity() const {
    auto* bd = bodyOf(*this);
    return bd ? bd->body->GetAngularVelocity() * kRadToDeg : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float degPerSec) {
    angularVelocity_ = degPerSec;
    if (auto* bd = bodyOf(*this)) bd->body->SetAngularVelocity(degPerSec * kDegToRad);
}

void Rigidbody2D::setConstraints(uint32_t c) {
    constraints = c;
    if (auto* bd = bodyOf(*this); bd && !bd->owner->world.IsLocked()) bd->owner->applySettings(*bd);
}

void Rigidbody2D::setBodyType(BodyType t) {
    bodyType = t;
    if (auto* bd = bodyOf(*this); bd && !bd->owner->world.IsLocked()) bd->owner->applySettings(*bd);
}

void Rigidbody2D::addForce(Vec2 f) {
    if (auto* bd = bodyOf(*this)) bd->body->ApplyForceToCenter(toB2(f), true);
}

}  // namespace pb
