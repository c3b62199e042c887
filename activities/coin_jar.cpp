/*
 * Opens the coin jar and holds its coins while it is shut. The object has no state but a reference
 * to the activity's lid flag, so it can be built afresh for each call. A press on the lid clears
 * the flag and starts three chained tweens, the last of which calls openUp; start calls openUp
 * directly when the flag is already clear. keepCoinsIn has to run every frame, as it is what locks
 * the coins again once the flag is set.
 */
#include "activities/coin_jar.h"

#include <array>
#include <string_view>

#include "core/interactable.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

namespace pb {

namespace {

// Switches the component and its drag permission together, so that the two agree; things without
// an Interactable are passed over.
void setTakeable(GameObject& thing, bool on) {
    if (auto* interactable = thing.getComponent<Interactable>()) {
        interactable->setEnabled(on);
        interactable->isAllowToDrag = on;
    }
}

// The lid off and lying beside the jar: everything of the jar can be taken
// and the jar's front takes drops.
void openUp(GameObject* lid, GameObject* front, const std::vector<Ref<GameObject>>* coins) {
    if (coins)
        for (const Ref<GameObject>& coin : *coins)
            if (coin) setTakeable(*coin, true);
    if (lid) {
        lid->transform().detachFromParent();
        setTakeable(*lid, true);
    }
    if (front)
        if (auto* area = front->getComponent<PlacingObjectData>()) area->setEnabled(true);
}

}  // namespace

bool CoinJar::isCoinPoint(const std::string& pointName) {
    static constexpr std::array<std::string_view, 5> kPoints{
        "coinPoint", "coinPoint (1)", "coinPoint (2)", "coinPoint (3)", "coinPoint (4)"};
    for (std::string_view p : kPoints)
        if (pointName == p) return true;
    return false;
}

void CoinJar::start(const Parts& parts) const {
    if (!useLid_) openUp(parts.jarLid, parts.jarFront, parts.coins);
}

bool CoinJar::press(const Parts& parts, Vec3 point) const {
    if (!useLid_ || !parts.jarLid) return false;
    auto* collider = parts.jarLid->getComponent<Collider2D>();
    if (!collider || !collider->bounds().contains(point)) return false;

    // Cleared before the lid moves, so a second tap during the lift returns false above. The flag
    // is a reference member, which is why this const method can write it. Coins already locked
    // stay locked until openUp runs at the end.
    useLid_ = false;
    if (SoundManager::instance) SoundManager::instance->PlayEffect(parts.lidSound);
    Transform& lid = parts.jarLid->transform();
    // The completion calls hold references that turn empty if the scene goes first.
    Ref<GameObject> lidRef = parts.jarLid;
    Ref<GameObject> frontRef = parts.jarFront;
    // Copied, because parts.coins points into the activity, which may be gone when the tweens
    // complete.
    std::vector<Ref<GameObject>> coins = parts.coins ? *parts.coins : std::vector<Ref<GameObject>>{};
    // A lid at y 2.0 rises to 2.25, slides 0.3 left, then sinks to 1.45, taking 1.5 seconds in
    // all.
    Tween::moveY(lid, lid.position().y + kLiftUp, kStepSeconds).onComplete([lidRef, frontRef, coins] {
        GameObject* l = lidRef.get();
        if (!l) return;
        Transform& t = l->transform();
        Tween::moveX(t, t.position().x - kSlideLeft, kStepSeconds).onComplete([lidRef, frontRef, coins] {
            GameObject* l2 = lidRef.get();
            if (!l2) return;
            Transform& t2 = l2->transform();
            Tween::moveY(t2, t2.position().y - kPutDown, kStepSeconds).onComplete([lidRef, frontRef, coins] {
                openUp(lidRef.get(), frontRef.get(), &coins);
            });
        });
    });
    return true;
}

void CoinJar::keepCoinsIn(const Parts& parts) const {
    if (!useLid_ || !parts.coins) return;
    for (const Ref<GameObject>& coin : *parts.coins) {
        if (!coin) continue;
        Transform* point = coin->transform().parent();
        // A coin being carried without a parent, or lying at some other point, keeps its present
        // state.
        if (!point || !isCoinPoint(point->gameObject().name)) continue;
        if (auto* interactable = coin->getComponent<Interactable>()) {
            interactable->setEnabled(false);
            interactable->isAllowToDrag = false;
        }
    }
}

}  // namespace pb
