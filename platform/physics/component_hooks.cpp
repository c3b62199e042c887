// What colliders and rigid bodies do when they are enabled, disabled,
// destroyed or changed: register with the running world's physics and pass
// their changes on to their Box2D data.
#include "platform/physics/physics_detail.h"
#include "platform/scene/world.h"

namespace pb {

using namespace physics_detail;

namespace {
// Ties the life of colliders and rigid bodies to their Box2D records, which exist only while
// backendData is set. The current world is needed just to register; later calls reach the physics
// through the record's owner, so they do not depend on which world is current. A rigid body's
// velocity is read from Box2D while it has a body and from its own fields otherwise: onDisable
// saves it and onEnable hands it back. Angular velocity is in degrees on the component and radians
// in Box2D.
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

// Removal clears backendData, so a destroy after a disable, or the destructor after either, finds
// nothing left to remove.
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
    // Both velocities must be read before removeBody, which destroys the Box2D body and frees the
    // record.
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
    // During a step the world is locked, so only the field changes; the next syncBody sees the
    // difference and applies it.
    if (auto* bd = bodyOf(*this); bd && !bd->owner->world.IsLocked()) bd->owner->applySettings(*bd);
}

void Rigidbody2D::setBodyType(BodyType t) {
    bodyType = t;
    if (auto* bd = bodyOf(*this); bd && !bd->owner->world.IsLocked()) bd->owner->applySettings(*bd);
}

void Rigidbody2D::addForce(Vec2 f) {
    // The true wakes a sleeping body. Without a body the force is dropped, not kept for later.
    if (auto* bd = bodyOf(*this)) bd->body->ApplyForceToCenter(toB2(f), true);
}

}  // namespace pb
