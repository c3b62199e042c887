// Contacts between colliders and the calls they make.
//
// Contacts are counted per pair of colliders (a polygon may be several
// fixtures). The contact listener only counts; after each step the counts are
// compared with what was reported, which yields the enter, stay and exit
// calls. A shape rebuilt between steps therefore causes no exit and re-enter.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/physics/physics_detail.h"

namespace pb {

using namespace physics_detail;

namespace {

// Destroyed, or on an object (or below one) that is being destroyed.
bool gone(const Collider2D* c) {
    if (!c || c->isDestroyPending()) return true;
    for (const Transform* t = &c->transform(); t; t = t->parent())
        if (t->gameObject().isDestroyPending()) return true;
    return false;
}

// A belt's contact moves the other body along the belt's surface. The
// tangent speed is relative to fixture A's surface direction, and turns
// out the same sign whichever side the belt is on.
void driveByEffector(b2Contact* contact, b2Fixture* fixture) {
    ColliderData* d = dataOf(fixture);
    if (!d || !d->collider || !d->collider->usedByEffector) return;
    auto* effector = d->collider->gameObject().getComponent<SurfaceEffector2D>();
    if (!effector || !effector->isActiveAndEnabled()) return;
    contact->SetTangentSpeed(effector->speed);
    contact->SetFriction(std::clamp(effector->forceScale, 0.f, 1.f));
}

bool needsBothEnabled(EventKind k) { return k != EventKind::CollisionExit && k != EventKind::TriggerExit; }

bool deliverable(const ContactEvent& e) {
    Collider2D* a = e.a.get();
    Collider2D* b = e.b.get();
    if (gone(a) || gone(b)) return false;
    return !needsBothEnabled(e.kind) || (a->isActiveAndEnabled() && b->isActiveAndEnabled());
}

void call(Component& target, EventKind kind, Collider2D& ours, Collider2D& other) {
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
void deliverSide(const ContactEvent& e, bool aSide) {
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

}  // namespace

// The pair of two fixtures' colliders, made when `create` is set.
PairState* PhysicsWorld2D::Impl::pairOf(b2Fixture* fa, b2Fixture* fb, bool create) {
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

void PhysicsWorld2D::Impl::touch(b2Contact* contact, int delta) {
    if (PairState* p = pairOf(contact->GetFixtureA(), contact->GetFixtureB(), delta > 0))
        p->touching += delta;
}

// Box2D makes no contacts unless one side is dynamic, but a kinematic
// body passing a static or kinematic trigger (or a kinematic trigger
// passing anything fixed) still enters it: those overlaps are looked up
// after each step.
void PhysicsWorld2D::Impl::scanKinematicTriggers() {
    for (auto& [key, p] : pairs) p.overlapping = false;
    for (auto& bd : bodies) {
        b2Body* body = bd->body;
        if (body->GetType() != b2_kinematicBody || !body->IsEnabled()) continue;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) scanFixture(f, child);
    }
}

void PhysicsWorld2D::Impl::scanFixture(b2Fixture* f, int32 child) {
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

void PhysicsWorld2D::Impl::BeginContact(b2Contact* contact) { touch(contact, +1); }

void PhysicsWorld2D::Impl::EndContact(b2Contact* contact) { touch(contact, -1); }

void PhysicsWorld2D::Impl::PreSolve(b2Contact* contact, const b2Manifold*) {
    driveByEffector(contact, contact->GetFixtureA());
    driveByEffector(contact, contact->GetFixtureB());
}

void PhysicsWorld2D::Impl::collectEvents() {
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

void PhysicsWorld2D::Impl::queue(const PairState& p, EventKind kind) { events.push_back({kind, p.a, p.b}); }

void PhysicsWorld2D::Impl::deliver() {
    std::vector<ContactEvent> batch;
    batch.swap(events);
    for (const ContactEvent& e : batch) {
        if (!deliverable(e)) continue;
        deliverSide(e, true);
        deliverSide(e, false);
    }
}

}  // namespace pb
