// The Box2D world behind the physics components: the full sync before a
// step, the lighter one before a query, the step itself, and PhysicsWorld2D's
// calls into it.
#include <memory>
#include <vector>

#include "platform/core/time.h"
#include "platform/physics/physics_detail.h"

namespace pb {

using namespace physics_detail;

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

}  // namespace

PhysicsWorld2D::Impl::Impl() {
    world.SetContactListener(this);
    // A static trigger moved by its transform must find bodies at rest.
    world.SetAllowSleeping(false);
}

PhysicsWorld2D::Impl::~Impl() {
    for (auto& d : colliders)
        if (d->collider) d->collider->backendData = nullptr;
    for (auto& b : bodies)
        if (b->rb) b->rb->backendData = nullptr;
}

// Everything: transforms, shape and trigger fields, body settings.
void PhysicsWorld2D::Impl::syncAll() {
    movedScratch.clear();
    moved.take(movedScratch);  // all of it is looked at now
    for (ColliderData* d : waitingColliders) d->waiting = false;
    waitingColliders.clear();
    for (auto& bd : bodies) syncBody(*bd);
    for (auto& d : colliders) syncCollider(*d);
    for (auto& bd : bodies) settleMass(*bd);
    for (ColliderData* d : dirtyColliders) d->dirty = false;
    dirtyColliders.clear();
    syncedEpoch = epoch;
}

// Before a query: what moved, was added or was changed through a setter.
// Shape fields written directly are left to the next full sync; body
// settings are cheap to compare and are looked at every time. A moved
// collider on its own static body that the query cannot meet (neither
// where Box2D has it nor where it is now) waits.
void PhysicsWorld2D::Impl::syncForQuery(const b2AABB& around) {
    if (syncedEpoch != epoch) return syncAll();
    for (auto& bd : bodies) applySettings(*bd);
    std::erase_if(waitingColliders, [&](ColliderData* d) {
        if (!mayMeet(*d, around)) return false;
        d->waiting = false;
        syncCollider(*d);
        return true;
    });
    movedScratch.clear();
    moved.take(movedScratch);
    // Bodies first: a collider on a moved body is built in the body's frame.
    for (Transform* t : movedScratch) syncMoved(*t, around);
    for (ColliderData* d : dirtyColliders) {
        d->dirty = false;
        syncCollider(*d);
    }
    dirtyColliders.clear();
    for (auto& bd : bodies) settleMass(*bd);
}

// The bodies and colliders on `t` and below it.
void PhysicsWorld2D::Impl::syncMoved(const Transform& t, const b2AABB& around) {
    if (auto b = bodiesOn.find(&t); b != bodiesOn.end())
        for (BodyData* bd : b->second) syncBody(*bd);
    if (auto c = collidersOn.find(&t); c != collidersOn.end())
        for (ColliderData* d : c->second) syncOrWait(*d, around);
    for (const Transform* child : t.children()) syncMoved(*child, around);
}

void PhysicsWorld2D::Impl::syncOrWait(ColliderData& d, const b2AABB& around) {
    if (d.waiting) return;  // looked at again after the moved list
    if (waitingColliders.size() >= kMaxWaiting || mayMeet(d, around)) return syncCollider(d);
    d.waiting = true;
    waitingColliders.push_back(&d);
}

bool PhysicsWorld2D::Impl::mayMeet(ColliderData& d, const b2AABB& around) {
    // Only a collider alone on its static body, built and in no other list,
    // is known well enough to wait.
    if (d.host || !d.ownBody || !d.built || d.dirty || d.epoch != epoch) return true;
    if (d.gridPlace.filed && b2TestOverlap(d.gridPlace.box, around)) return true;
    const uint64_t v = d.collider->transform().version();
    if (!d.waiting || v != d.waitVersion) {
        if (!worldBox(d.collider->worldShape(), d.waitBox)) return true;
        d.waitVersion = v;
    }
    return b2TestOverlap(d.waitBox, around);
}

void PhysicsWorld2D::Impl::refile(ColliderData& d) {
    bool any = false;
    b2AABB all{};
    for (b2Fixture* f : d.fixtures)
        for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), child);
            if (any)
                all.Combine(box);
            else
                all = box;
            any = true;
        }
    if (!any) return grid.remove(d);
    // Filed a little larger than it is, so that a thing nudged by a step
    // or a finger stays where it is filed.
    if (d.gridPlace.filed && d.gridPlace.box.Contains(all)) return;
    constexpr float kMargin = 0.1f;
    all.lowerBound -= b2Vec2(kMargin, kMargin);
    all.upperBound += b2Vec2(kMargin, kMargin);
    grid.place(d, all);
}

void PhysicsWorld2D::Impl::step(float dt) {
    syncAll();
    holdFrozen();
    world.Step(dt, kVelocityIterations, kPositionIterations);
    restoreFrozen();
    for (auto& bd : bodies)
        if (bd->simulated && bd->type != BodyType::Static) writeBack(*bd);
    scanKinematicTriggers();
    collectEvents();
}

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

}  // namespace pb
