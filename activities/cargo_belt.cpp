#include "activities/cargo_belt.h"

#include <algorithm>

#include "platform/physics/physics.h"
#include "platform/scene/fields.h"

namespace pb {

using Pieces = std::vector<Ref<GameObject>>;

PB_COMPONENT(beltScript, Component) {
    f.field<Pieces>("belt", &beltScript::belt);
    f.field<Vec3>("respawnPosition", &beltScript::respawnPosition);
}
PB_COMPONENT(resetBox, Component) {
    f.field<Pieces>("belt", &resetBox::belt);
    f.field<Vec3>("respawnPosition", &resetBox::respawnPosition);
}
PB_COMPONENT(boxHandler, Component) {}
PB_COMPONENT(TriggerScript, Component) {}

void BeltRing::update() {
    if (belt.empty() || !belt.back()) return;
    const Vec3 last = belt.back()->transform().position();
    respawnPosition = Vec3(last.x - shiftBack(), last.y, 0);
}

void BeltRing::onCollisionEnter(const Collision2D& collision) {
    GameObject* piece = collision.gameObject();
    if (!piece || belt.empty()) return;
    const bool ours = std::any_of(belt.begin(), belt.end(),
                                  [&](const Ref<GameObject>& p) { return p && p->name == piece->name; });
    if (!ours) return;
    // The piece goes on at the pace of the one it goes behind: the belt moves
    // as one, with no gap opening while a stopped piece picks up speed again.
    // Behind where the last piece is now, not where it was at the frame's start.
    Vec2 pace{};
    if (const GameObject* last = belt.back().get()) {
        respawnPosition = Vec3(last->transform().position().x - shiftBack(), last->transform().position().y, 0);
        if (const auto* body = last->getComponent<Rigidbody2D>()) pace = body->velocity();
    }
    belt.erase(belt.begin());
    belt.emplace_back(piece);
    piece->transform().setPosition(respawnPosition);
    piece->transform().setRotation(Quat::identity());
    if (auto* body = piece->getComponent<Rigidbody2D>()) body->setVelocity(pace);
}

void boxHandler::onCollisionEnter(const Collision2D& collision) {
    GameObject* other = collision.gameObject();
    if (!other || !other->compareTag("box")) return;
    if (!other->getComponent<Rigidbody2D>()) other->addComponent<Rigidbody2D>();
}

void TriggerScript::onTriggerEnter(Collider2D* other) {
    if (!other || !other->gameObject().compareTag("box")) return;
    if (auto* body = other->gameObject().getComponent<Rigidbody2D>()) body->setConstraints(FreezeRotation);
}

}  // namespace pb
