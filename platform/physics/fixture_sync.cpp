// Colliders in Box2D: each collider's fixtures, on its own static body or on
// the body of its Rigidbody2D, rebuilt only when its shape changed in that
// body's frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/geometry.h"
#include "platform/physics/physics_detail.h"

namespace pb {

using namespace physics_detail;

namespace {

// Shapes within this distance (world units) of their last build are kept.
constexpr float kShapeTolerance = 1e-4f;
// Box2D rejects polygons with corners closer than half its linear slop or
// with no area; pieces are cleaned with a margin above that.
constexpr float kPieceWeld = 0.006f;
constexpr float kPieceFlat = 0.001f;
// Given to every fixture; an active surface effector replaces it on its contacts with its own
// forceScale.
constexpr float kDefaultFriction = 0.4f;

// The shape in the frame of `xf`: {0, cx, cy, r} or {1, x0, y0, x1, y1, ...}.
std::vector<float> geometryIn(const ColliderShape& world, const b2Transform& xf) {
    std::vector<float> g;
    if (world.kind == ColliderShape::Kind::Circle) {
        b2Vec2 c = b2MulT(xf, toB2(world.centre));
        return {0.f, c.x, c.y, std::abs(world.radius)};
    }
    g.reserve(1 + world.points.size() * 2);
    g.push_back(1.f);
    for (Vec2 p : world.points) {
        // b2MulT undoes the body's transform: a corner at (5, 2) on an unrotated body at (4, 2) is
        // stored as (1, 0). A collider moving along with its body therefore keeps the same
        // numbers.
        b2Vec2 l = b2MulT(xf, toB2(p));
        g.push_back(l.x);
        g.push_back(l.y);
    }
    return g;
}

// The comparison is with the last build, not the last look, so slow drift adds up until it forces
// a rebuild. A NaN would pass as equal, which is why rebuildIfNeeded tests for finite values
// first.
bool sameGeometry(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > kShapeTolerance) return false;
    return true;
}

}  // namespace

ColliderData& PhysicsWorld2D::Impl::addCollider(Collider2D& c) {
    auto d = std::make_unique<ColliderData>();
    d->owner = this;
    d->collider = &c;
    d->index = colliders.size();
    c.backendData = d.get();
    d->transform = &c.transform();
    collidersOn[d->transform].push_back(d.get());
    dirtyColliders.push_back(d.get());
    colliders.push_back(std::move(d));
    return *colliders.back();
}

void PhysicsWorld2D::Impl::markDirty(ColliderData& d) {
    d.built = false;
    // The flag keeps a record from being listed twice and tells removeCollider whether the list
    // holds it.
    if (!d.dirty) dirtyColliders.push_back(&d);
    d.dirty = true;
}

void PhysicsWorld2D::Impl::destroyFixtures(ColliderData& d) {
    // Needs host and ownBody as they were when the fixtures were made, so callers change those
    // only afterwards.
    b2Body* body = d.host ? d.host->body : d.ownBody;
    if (body)
        for (b2Fixture* f : d.fixtures) body->DestroyFixture(f);
    d.fixtures.clear();
    grid.remove(d);
}

void PhysicsWorld2D::Impl::detachFromHost(ColliderData& d) {
    if (!d.host) return;
    auto& list = d.host->attached;
    list.erase(std::remove(list.begin(), list.end(), &d), list.end());
    // Box2D recomputes the mass when fixtures go, so the host's own mass has to be settled again.
    d.host->massDirty = true;
    d.host = nullptr;
}

void PhysicsWorld2D::Impl::removeCollider(ColliderData& d) {
    destroyFixtures(d);
    detachFromHost(d);
    if (d.ownBody) world.DestroyBody(d.ownBody);
    d.ownBody = nullptr;
    // Both work lists hold plain pointers, so d has to leave them before it is freed below.
    if (d.dirty) std::erase(dirtyColliders, &d);
    if (d.waiting) std::erase(waitingColliders, &d);
    if (d.collider) d.collider->backendData = nullptr;
    if (auto on = collidersOn.find(d.transform); on != collidersOn.end()) {
        std::erase(on->second, &d);
        if (on->second.empty()) collidersOn.erase(on);
    }
    size_t i = d.index;
    std::swap(colliders[i], colliders.back());
    colliders[i]->index = i;
    colliders.pop_back();  // frees d
}

// Unlike attachedRigidbody, this passes over an enabled body that is not yet registered here. Its
// later registration raises the epoch, which brings the collider back to look again.
BodyData* PhysicsWorld2D::Impl::findHost(const Collider2D& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (auto& comp : t->gameObject().components()) {
            auto* rb = dynamic_cast<Rigidbody2D*>(comp.get());
            if (!rb || !rb->backendData || !rb->isActiveAndEnabled()) continue;
            auto* bd = static_cast<BodyData*>(rb->backendData);
            if (bd->owner == this) return bd;
        }
    return nullptr;
}

void PhysicsWorld2D::Impl::addFixture(ColliderData& d, b2Body* body, const b2Shape& shape) {
    b2FixtureDef fd;
    fd.shape = &shape;
    // The density only gives Box2D a mass and inertia to start from; settleMass scales them to the
    // component's mass.
    fd.density = 1;
    fd.friction = kDefaultFriction;
    fd.isSensor = d.collider->isTrigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&d);
    d.fixtures.push_back(body->CreateFixture(&fd));
}

void PhysicsWorld2D::Impl::buildFixtures(ColliderData& d, b2Body* body, const std::vector<float>& g) {
    if (g.empty()) return;
    if (g[0] == 0.f) {
        // A circle of no radius gets no fixture but stays registered.
        if (g[3] <= 0) return;
        b2CircleShape s;
        s.m_p.Set(g[1], g[2]);
        s.m_radius = g[3];
        addFixture(d, body, s);
        return;
    }
    geom::Polygon outline;
    for (size_t i = 1; i + 1 < g.size(); i += 2) outline.push_back({g[i], g[i + 1]});
    // Box2D takes only convex polygons with a limited number of corners, so one outline may become
    // several fixtures.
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

b2Body* PhysicsWorld2D::Impl::staticBodyFor(ColliderData& d) {
    Pose p = poseOf(d.collider->transform());
    if (!d.ownBody) {
        // The body is made even without a valid pose, so the caller has a frame to work in;
        // rebuildIfNeeded then gives it no fixtures.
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

void PhysicsWorld2D::Impl::syncCollider(ColliderData& d) {
    Collider2D& c = *d.collider;
    uint64_t v = c.transform().version();
    // The version shows a changed transform, the epoch a body added or removed, and shapeMatches
    // an edited field or a changed picture. If none differs, the costlier work is skipped.
    bool current = d.built && v == d.version && d.epoch == epoch && c.shapeMatches(d.local);
    if (!current) rebuildIfNeeded(d, v);
    if (d.sensor != c.isTrigger) {
        for (b2Fixture* f : d.fixtures) f->SetSensor(c.isTrigger);
        d.sensor = c.isTrigger;
    }
}

void PhysicsWorld2D::Impl::rebuildIfNeeded(ColliderData& d, uint64_t version) {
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
        // The host must stand at its transform before shapes are measured in its frame, or a host
        // moved since the last sync would give a shifted shape.
        syncBody(*host);
        body = host->body;
    } else {
        body = staticBodyFor(d);
    }
    std::vector<float> g = geometryIn(c.worldShape(), body->GetTransform());
    if (!finite(g) || !finite(poseOf(c.transform()))) {
        // Warns only when a valid shape is lost; the stored geometry becomes empty below, so later
        // syncs stay quiet.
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
    // d.local is the shape in the collider's own frame, d.hostGeometry in the body's. Moving a
    // child collider within its body changes only the second.
    if (!c.shapeMatches(d.local)) d.local = c.localShape();
    d.version = version;
    d.epoch = epoch;
    d.built = true;
    // Has to follow the fixture changes, each of which makes Box2D recompute the mass from
    // density.
    if (host) settleMass(*host);
    refile(d);
}

}  // namespace pb
