// Point, circle and ray queries against the colliders, each brought up to
// date first. A query given a point, radius or direction that is not a
// finite number finds nothing, and Box2D never sees it (its tree asserts on
// rays of no length and takes NaN points to be inside every polygon).
#include <box2d/b2_distance.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "platform/physics/physics_detail.h"

namespace pb {

using namespace physics_detail;

namespace {

// Length of an "unlimited" ray, in world units (scenes are a few dozen wide).
constexpr float kUnlimitedRay = 10000.f;
// Ray distances closer than this count as a tie (then creation order decides).
constexpr float kRayTieResolution = 1e-5f;

// Exact: the distance from the centre to the shape's core is compared
// with the query radius (plus the shape's own radius for circles), so
// Box2D's polygon skin does not widen the test.
bool circleTouches(b2Fixture* f, b2Vec2 centre, float radius) {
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

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The box a ray may meet anything in (everything, when its end is out of floats' reach).
b2AABB reachOfRay(Vec2 origin, Vec2 dir, float len) {
    const Vec2 end = origin + dir * len;
    b2AABB box;
    if (!finite(end)) {
        constexpr float kFar = std::numeric_limits<float>::max();
        box.lowerBound.Set(-kFar, -kFar);
        box.upperBound.Set(kFar, kFar);
        return box;
    }
    box.lowerBound = b2Min(toB2(origin), toB2(end));
    box.upperBound = b2Max(toB2(origin), toB2(end));
    return box;
}

}  // namespace

// Exact point test of one collider, brought up to date first.
bool PhysicsWorld2D::Impl::contains(ColliderData& d, b2Vec2 p) {
    if (!finite(fromB2(p))) return false;
    syncCollider(d);
    for (b2Fixture* f : d.fixtures)
        if (f->GetBody()->IsEnabled() && f->TestPoint(p)) return true;
    return false;
}

bool PhysicsWorld2D::Impl::admit(ColliderData* d, LayerMask mask) {
    if (!d || !d->collider || d->queryStamp == queryStamp) return false;
    Collider2D& c = *d->collider;
    // Destroyed this frame (it goes at the end of it): already out of reach.
    if (c.isDestroyPending() || !c.isActiveAndEnabled()) return false;
    return mask.contains(c.gameObject().layer);
}

// Every collider with a fixture that passes `test`, from the query grid's
// cells around `box`, in creation order.
template <class Test>
std::vector<Collider2D*> PhysicsWorld2D::Impl::queryArea(b2AABB box, LayerMask mask, Test test) {
    // The candidates are gathered first, and what their tests read is asked
    // of memory for all of them at once, one link of the chain at a time
    // (collider, component, object and fixtures, body and shape): in a room
    // of thousands of things a press waits on memory, and reads asked side
    // by side are waited for together rather than one after another.
    candidates.clear();
    grid.forEachTouching(box, [&](ColliderData& d) { candidates.push_back(&d); });
    for (ColliderData* d : candidates) __builtin_prefetch(d);
    for (ColliderData* d : candidates) {
        if (d->collider) __builtin_prefetch(d->collider);
        if (!d->fixtures.empty()) __builtin_prefetch(d->fixtures.data());
    }
    for (ColliderData* d : candidates) {
        if (d->collider) __builtin_prefetch(&d->collider->gameObject());
        for (b2Fixture* f : d->fixtures) __builtin_prefetch(f);
    }
    for (ColliderData* d : candidates) {
        if (d->collider) __builtin_prefetch(&d->collider->gameObject().layer);
        for (b2Fixture* f : d->fixtures) {
            __builtin_prefetch(f->GetBody());
            __builtin_prefetch(f->GetShape());
        }
    }
    std::vector<Collider2D*> found;
    ++queryStamp;
    for (ColliderData* d : candidates) {
        if (!admit(d, mask)) continue;
        for (b2Fixture* f : d->fixtures) {
            // A body switched off has left Box2D's broadphase: out of reach.
            if (!f->GetBody()->IsEnabled() || !test(f)) continue;
            d->queryStamp = queryStamp;
            found.push_back(d->collider);
            break;
        }
    }
    std::sort(found.begin(), found.end(),
              [](Collider2D* x, Collider2D* y) { return x->creationOrder() < y->creationOrder(); });
    return found;
}

std::vector<Collider2D*> PhysicsWorld2D::Impl::overlapCircle(Vec2 c, float r, LayerMask mask) {
    if (!finite(c) || !std::isfinite(r)) return {};
    r = std::max(r, 0.f);
    b2AABB box;
    box.lowerBound.Set(c.x - r, c.y - r);
    box.upperBound.Set(c.x + r, c.y + r);
    syncForQuery(box);
    b2Vec2 centre = toB2(c);
    return queryArea(box, mask, [&](b2Fixture* f) { return circleTouches(f, centre, r); });
}

std::vector<Collider2D*> PhysicsWorld2D::Impl::overlapPoint(Vec2 p, LayerMask mask) {
    if (!finite(p)) return {};
    b2AABB box;
    box.lowerBound = box.upperBound = toB2(p);
    syncForQuery(box);
    return pointQuery(toB2(p), mask);
}

std::vector<Collider2D*> PhysicsWorld2D::Impl::pointQuery(b2Vec2 p, LayerMask mask) {
    b2AABB box;
    box.lowerBound = p;
    box.upperBound = p;
    return queryArea(box, mask, [&](b2Fixture* f) { return f->TestPoint(p); });
}

std::vector<RaycastHit2D> PhysicsWorld2D::Impl::raycast(Vec2 origin, Vec2 direction, float distance,
                                                        LayerMask mask) {
    std::vector<RaycastHit2D> hits;
    float dirLen = direction.length();
    if (!finite(origin) || !std::isfinite(dirLen) || !(dirLen > 0) || std::isnan(distance)) return hits;
    Vec2 dir = direction * (1.f / dirLen);
    float len = distance < 0 || std::isinf(distance) ? kUnlimitedRay : distance;
    syncForQuery(reachOfRay(origin, dir, len));
    // A collider that contains the origin is hit where the ray starts.
    for (Collider2D* c : pointQuery(toB2(origin), mask)) hits.push_back({c, origin, dir * -1.f, 0.f});
    // Far out a ray can be too short to move its end off its start in
    // floats, a tiny one too short to have a length squared, and a long one
    // can overflow: then only the start counts.
    Vec2 end = origin + dir * len;
    Vec2 span = end - origin;
    if (finite(end) && span.x * span.x + span.y * span.y > 0) castRay(origin, dir, len, mask, hits);
    auto key = [](const RaycastHit2D& h) { return std::llround(h.distance / kRayTieResolution); };
    std::sort(hits.begin(), hits.end(), [&](const RaycastHit2D& x, const RaycastHit2D& y) {
        if (key(x) != key(y)) return key(x) < key(y);
        return x.collider->creationOrder() < y.collider->creationOrder();
    });
    return hits;
}

// Adds the nearest entry point of every collider the ray crosses and that
// is not hit yet.
void PhysicsWorld2D::Impl::castRay(Vec2 origin, Vec2 dir, float len, LayerMask mask,
                                   std::vector<RaycastHit2D>& hits) {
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

}  // namespace pb
