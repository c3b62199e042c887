// The physics components' shapes, bounds and field tables, and the
// Physics2D front end over the current world.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace pb {

// Turns collider fields into shapes, local ones by localShape and world ones by worldShape, and
// passes Physics2D queries to the current world's physics. A box or circle with no size of its own
// is fitted to a picture on its object, or gets a default one unit across. localShape and
// shapeMatches must agree for each collider type, because the physics sync stores the result of
// the first and asks the second whether it still holds. Without a running physics world, the
// Physics2D calls log an error and give an empty result or do nothing.
const std::vector<std::pair<const char*, BodyType>> EnumNames<BodyType>::values = {
    {"Dynamic", BodyType::Dynamic}, {"Kinematic", BodyType::Kinematic}, {"Static", BodyType::Static}};

}  // namespace pb

using namespace pb;

PB_COMPONENT(Collider2D, Component) {
    f.field("isTrigger", &Collider2D::isTrigger);
    f.field("offset", &Collider2D::offset);
    f.field("usedByEffector", &Collider2D::usedByEffector);
}

PB_COMPONENT(BoxCollider2D, Collider2D) { f.field("size", &BoxCollider2D::size); }

PB_COMPONENT(CircleCollider2D, Collider2D) { f.field("radius", &CircleCollider2D::radius); }

PB_COMPONENT(PolygonCollider2D, Collider2D) { f.field("points", &PolygonCollider2D::points); }

PB_COMPONENT(Rigidbody2D, Component) {
    f.field("bodyType", &Rigidbody2D::bodyType);
    f.field("gravityScale", &Rigidbody2D::gravityScale);
    f.field("mass", &Rigidbody2D::mass);
    f.field("constraints", &Rigidbody2D::constraints);
    f.field("simulated", &Rigidbody2D::simulated);
}

PB_COMPONENT(SurfaceEffector2D, Component) {
    f.field("speed", &SurfaceEffector2D::speed);
    f.field("forceScale", &SurfaceEffector2D::forceScale);
}

namespace pb {
namespace {

// Contact pairs are keyed and ordered by these numbers, so no two colliders may share one.
uint64_t g_nextColliderOrder = 1;

// Offset (1, 0) and size (2, 4) give (0, -2), (2, -2), (2, 2), (0, 2). BoxCollider2D::shapeMatches
// relies on entries 0 and 2 being opposite corners in this order.
std::vector<Vec2> boxCorners(Vec2 offset, Vec2 size) {
    float hx = size.x * 0.5f, hy = size.y * 0.5f;
    return {offset + Vec2(-hx, -hy), offset + Vec2(hx, -hy), offset + Vec2(hx, hy), offset + Vec2(-hx, hy)};
}

// `what` only names the caller in the log. Null is an ordinary answer that each caller has to
// check.
PhysicsWorld2D* currentPhysics(const char* what) {
    World* w = World::current();
    PhysicsWorld2D* p = w ? w->system<PhysicsWorld2D>() : nullptr;
    if (!p) Log::error(std::string("Physics2D.") + what + " called without a running world with physics");
    return p;
}

}  // namespace

// ---- colliders ----------------------------------------------------------------

Collider2D::Collider2D() : creationOrder_(g_nextColliderOrder++) {}

ColliderShape Collider2D::worldShape() const {
    ColliderShape s = localShape();
    const Transform& t = transform();
    if (s.kind == ColliderShape::Kind::Circle) {
        Vec3 scale = t.lossyScale();
        s.centre = t.transformPoint(Vec3(s.centre)).xy();
        // A circle stays a circle under uneven scale, and the larger axis decides: radius 0.5 at
        // scale (2, -3) becomes 1.5. The absolute values keep mirroring from making it negative.
        s.radius *= std::max(std::abs(scale.x), std::abs(scale.y));
        return s;
    }
    for (Vec2& p : s.points) p = t.transformPoint(Vec3(p)).xy();
    return s;
}

Bounds2 Collider2D::bounds() const {
    if (!isActiveAndEnabled()) return {};
    ColliderShape s = worldShape();
    if (s.kind == ColliderShape::Kind::Circle)
        return Bounds2(Vec3(s.centre), Vec3(std::abs(s.radius), std::abs(s.radius), 0));
    // A polygon without points is a box of no size at its offset; this also protects the read of
    // points[0] below.
    if (s.points.empty()) return Bounds2(transform().transformPoint(Vec3(offset)), Vec3());
    Vec2 mn = s.points[0], mx = s.points[0];
    for (Vec2 p : s.points) {
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return Bounds2::fromMinMax(mn, mx);
}

// The search starts at the collider's own object and climbs, so the nearest enabled body wins and
// a disabled one is passed over.
Rigidbody2D* Collider2D::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        for (auto* rb : t->gameObject().getComponents<Rigidbody2D>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

namespace {
// The rectangle a collider given no size stands on: that of the first
// picture on its object, if it has one.
struct Fit {
    bool found = false;
    Vec2 centre{}, size{};
};
// The first component to report a picture wins. One about to be destroyed is skipped, so it no
// longer decides the size.
Fit fitOf(const Component& c) {
    Fit f;
    for (auto& other : c.gameObject().components())
        if (other.get() != &c && !other->isDestroyPending() && other->pictureRect(f.centre, f.size)) {
            f.found = true;
            break;
        }
    return f;
}
}  // namespace

Vec2 BoxCollider2D::fittedSize() const {
    // Only a size of zero on both axes counts as not given; (0, 2) is used as it stands.
    // localShape and shapeMatches apply the same test.
    if (size.x != 0 || size.y != 0) return size;
    Fit f = fitOf(*this);
    return f.found ? f.size : Vec2(1, 1);
}

// A fitted box sits on its picture (a picture's pivot need not be its centre).
ColliderShape BoxCollider2D::localShape() const {
    ColliderShape s;
    if (size.x != 0 || size.y != 0) {
        s.points = boxCorners(offset, size);
        return s;
    }
    Fit f = fitOf(*this);
    s.points = f.found ? boxCorners(offset + f.centre, f.size) : boxCorners(offset, Vec2(1, 1));
    return s;
}

// Asked of every box on every frame: two corners worked out in place, with
// no list of points made for the answer.
bool BoxCollider2D::shapeMatches(const ColliderShape& s) const {
    if (s.kind != ColliderShape::Kind::Polygon || s.points.size() != 4) return false;
    Vec2 centre = offset, extent = size;
    if (size.x == 0 && size.y == 0) {
        Fit f = fitOf(*this);
        if (f.found) centre = offset + f.centre;
        extent = f.found ? f.size : Vec2(1, 1);
    }
    const float hx = extent.x * 0.5f, hy = extent.y * 0.5f;
    // Two opposite corners settle an unrotated box, so the other two need no test. The exact
    // comparison works because the corners are computed just as boxCorners does it; a change to
    // one must be made in both.
    return s.points[0] == centre + Vec2(-hx, -hy) && s.points[2] == centre + Vec2(hx, hy);
}

float CircleCollider2D::fittedRadius() const {
    if (radius != 0) return radius;
    Fit f = fitOf(*this);
    // Half the longer side: a picture of 2 by 3 gives 1.5.
    return f.found ? std::max(f.size.x, f.size.y) * 0.5f : 0.5f;
}

ColliderShape CircleCollider2D::localShape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Circle;
    s.centre = offset;
    s.radius = radius;
    // The fitted circle also moves to the picture's centre, which fittedRadius does not tell. The
    // radius rule is repeated here and has to stay the same in both.
    if (radius == 0) {
        Fit f = fitOf(*this);
        if (f.found) s.centre = offset + f.centre;
        s.radius = f.found ? std::max(f.size.x, f.size.y) * 0.5f : 0.5f;
    }
    return s;
}

bool CircleCollider2D::shapeMatches(const ColliderShape& s) const {
    // Working the shape out again notices a changed picture even when no field of the collider
    // changed.
    ColliderShape now = localShape();
    return s.kind == ColliderShape::Kind::Circle && s.centre == now.centre && s.radius == now.radius;
}

ColliderShape PolygonCollider2D::localShape() const {
    ColliderShape s;
    s.points.reserve(points.size());
    for (Vec2 p : points) s.points.push_back(p + offset);
    return s;
}

bool PolygonCollider2D::shapeMatches(const ColliderShape& s) const {
    // The counts must be equal before the loop, which reads both lists with one index.
    if (s.kind != ColliderShape::Kind::Polygon || s.points.size() != points.size()) return false;
    for (size_t i = 0; i < points.size(); ++i)
        if (!(s.points[i] == points[i] + offset)) return false;
    return true;
}

// Hits on several colliders of one body all lead to that body's transform; a collider without a
// body answers with its own.
Transform* RaycastHit2D::bodyTransform() const {
    if (!collider) return nullptr;
    if (Rigidbody2D* rb = collider->attachedRigidbody()) return &rb->transform();
    return &collider->transform();
}

// ---- the front end ----------------------------------------------------------------

namespace Physics2D {

std::vector<Collider2D*> overlapCircleAll(Vec2 centre, float radius, LayerMask mask) {
    auto* p = currentPhysics("overlapCircleAll");
    return p ? p->overlapCircleAll(centre, radius, mask) : std::vector<Collider2D*>{};
}

Collider2D* overlapCircle(Vec2 centre, float radius, LayerMask mask) {
    auto all = overlapCircleAll(centre, radius, mask);
    // All overlaps are collected first, so this costs as much as overlapCircleAll, and its order
    // decides which collider is returned.
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> overlapPointAll(Vec2 point, LayerMask mask) {
    auto* p = currentPhysics("overlapPointAll");
    return p ? p->overlapPointAll(point, mask) : std::vector<Collider2D*>{};
}

std::vector<RaycastHit2D> raycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    auto* p = currentPhysics("raycastAll");
    return p ? p->raycastAll(origin, direction, distance, mask) : std::vector<RaycastHit2D>{};
}

RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    auto all = raycastAll(origin, direction, distance, mask);
    // A miss is a default RaycastHit2D, not an error; otherwise the first entry in raycastAll's
    // order is returned.
    return all.empty() ? RaycastHit2D{} : all.front();
}

Vec2 gravity() {
    auto* p = currentPhysics("gravity");
    return p ? p->gravity() : Vec2{};
}

void setGravity(Vec2 g) {
    if (auto* p = currentPhysics("setGravity")) p->setGravity(g);
}

void syncTransforms() {
    if (auto* p = currentPhysics("syncTransforms")) p->syncTransforms();
}

}  // namespace Physics2D
}  // namespace pb
