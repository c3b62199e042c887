// Rigid bodies in Box2D: their settings and mass, their transforms read
// before a step and written back after it, and frozen axes held in place.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_detail.h"

namespace pb {

using namespace physics_detail;

namespace {

// Keeps each Rigidbody2D and its Box2D body in agreement through a BodyData record of the
// settings, pose and transform version last exchanged. syncBody carries changed settings and a
// moved transform into Box2D; writeBack carries the simulated pose the other way and records the
// resulting version, so that the next syncBody does not take it for an outside move. Mass changes
// are only flagged until settleMass runs. holdFrozen and restoreFrozen belong on either side of a
// step: the first records the positions that the second puts back.
constexpr float kMinMass = 1e-4f;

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

bool frozen(const BodyData& bd) {
    return bd.body->GetType() != b2_staticBody && (bd.constraints & FreezePosition) != 0;
}

// With FreezePositionY alone, (3, -2) becomes (3, 0).
b2Vec2 zeroFrozen(b2Vec2 v, uint32_t c) {
    if (c & FreezePositionX) v.x = 0;
    if (c & FreezePositionY) v.y = 0;
    return v;
}

}  // namespace

void PhysicsWorld2D::Impl::addBody(Rigidbody2D& rb) {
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
    // These copies record what Box2D was just given; applySettings and syncBody compare against
    // them.
    bd->pose = p;
    bd->version = rb.transform().version();
    bd->type = rb.bodyType;
    bd->gravityScale = rb.gravityScale;
    bd->mass = rb.mass;
    bd->constraints = rb.constraints;
    bd->simulated = rb.simulated;
    rb.backendData = bd.get();
    bd->transform = &rb.transform();
    bodiesOn[bd->transform].push_back(bd.get());
    bodies.push_back(std::move(bd));
    // Colliders remember the epoch they were synced under, so raising it makes each look for its
    // host body again.
    ++epoch;
}

void PhysicsWorld2D::Impl::removeBody(BodyData& bd) {
    // Fixtures go first, while d->host still names the body they belong to; destroyFixtures finds
    // the body through it.
    for (ColliderData* d : bd.attached) {
        destroyFixtures(*d);
        d->host = nullptr;
        markDirty(*d);  // rebuilt as a static shape at the next sync
    }
    bd.attached.clear();
    world.DestroyBody(bd.body);
    if (bd.rb) bd.rb->backendData = nullptr;
    if (auto on = bodiesOn.find(bd.transform); on != bodiesOn.end()) {
        std::erase(on->second, &bd);
        if (on->second.empty()) bodiesOn.erase(on);
    }
    // The last record fills the gap: removing index 1 of 5 moves record 4 into slot 1. The pop
    // frees bd, so nothing may use it afterwards.
    size_t i = bd.index;
    std::swap(bodies[i], bodies.back());
    bodies[i]->index = i;
    bodies.pop_back();
    ++epoch;
}

// Must not run while the world is locked: Box2D refuses such changes during a step, yet the copies
// would record them as made.
void PhysicsWorld2D::Impl::applySettings(BodyData& bd) {
    Rigidbody2D& rb = *bd.rb;
    b2Body* b = bd.body;
    if (rb.bodyType != bd.type) {
        b->SetType(toB2(rb.bodyType));
        bd.type = rb.bodyType;
        // SetType recomputes the mass from the fixtures, so the component's mass has to be put
        // back.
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
void PhysicsWorld2D::Impl::settleMass(BodyData& bd) {
    if (!bd.massDirty) return;
    // Cleared for static and kinematic bodies too; a later switch to dynamic flags the mass again.
    bd.massDirty = false;
    if (bd.body->GetType() != b2_dynamicBody) return;
    b2MassData md;
    bd.body->GetMassData(&md);
    float target = std::max(bd.mass, kMinMass);
    // Inertia scales with mass: shapes of mass 4 and inertia 2 with a target of 8 get inertia 4.
    if (md.mass > 0) md.I *= target / md.mass;
    md.mass = target;
    bd.body->SetMassData(&md);
}

void PhysicsWorld2D::Impl::syncBody(BodyData& bd) {
    applySettings(bd);
    uint64_t v = bd.rb->transform().version();
    if (v == bd.version) return;
    Pose p = poseOf(bd.rb->transform());
    // The version is not recorded here, so the pose is tried again at the next sync; the body
    // stays where it was.
    if (!finite(p)) return;
    if (!(bd.body->GetPosition() == p.pos) || bd.body->GetAngle() != p.angle) {
        bd.body->SetTransform(p.pos, p.angle);
        for (ColliderData* d : bd.attached) refile(*d);
    }
    bd.pose = p;
    bd.version = v;
}

// Writes the simulated pose back to the transform when it changed. The
// body's colliders moved with it, so those already in step keep their
// shapes without a new look at their geometry; they are filed again where
// the step took them.
void PhysicsWorld2D::Impl::writeBack(BodyData& bd) {
    b2Vec2 p = bd.body->GetPosition();
    float a = bd.body->GetAngle();
    if (p == bd.pose.pos && a == bd.pose.angle) return;
    // Must be gathered before the transform is written, since afterwards a collider with an unseen
    // change of its own looks like one merely carried along.
    inStep.clear();
    for (ColliderData* d : bd.attached)
        if (d->built && d->collider->transform().version() == d->version) inStep.push_back(d);
    Transform& t = bd.rb->transform();
    if (!(p == bd.pose.pos)) t.setPosition(Vec3(p.x, p.y, t.position().z));
    if (a != bd.pose.angle) {
        Quat q = t.rotation();
        // An untilted rotation is set outright. A tilted one is only turned by the change, which
        // keeps its tilt: from 0.5 to 0.75 radians it turns by about 14.3 degrees.
        if (std::abs(q.x) < 1e-6f && std::abs(q.y) < 1e-6f)
            t.setRotation(Quat::aroundZ(a * kRadToDeg));
        else
            t.setRotation(Quat::aroundZ((a - bd.pose.angle) * kRadToDeg) * q);
    }
    bd.pose = {p, a};
    bd.version = t.version();
    for (ColliderData* d : inStep) d->version = d->collider->transform().version();
    for (ColliderData* d : bd.attached) refile(*d);
}

void PhysicsWorld2D::Impl::holdFrozen() {
    for (auto& bd : bodies) {
        if (!frozen(*bd)) continue;
        bd->body->SetLinearVelocity(zeroFrozen(bd->body->GetLinearVelocity(), bd->constraints));
        bd->heldPosition = bd->body->GetPosition();
    }
}

void PhysicsWorld2D::Impl::restoreFrozen() {
    for (auto& bd : bodies) {
        if (!frozen(*bd)) continue;
        b2Body* b = bd->body;
        b2Vec2 p = b->GetPosition();
        if (bd->constraints & FreezePositionX) p.x = bd->heldPosition.x;
        if (bd->constraints & FreezePositionY) p.y = bd->heldPosition.y;
        // Contacts can push a body during the step even if its velocity began at zero. Only the
        // frozen axes go back; the angle stays as simulated.
        if (!(p == b->GetPosition())) b->SetTransform(p, b->GetAngle());
        b->SetLinearVelocity(zeroFrozen(b->GetLinearVelocity(), bd->constraints));
    }
}

}  // namespace pb
