/*
 * Turns a tap on the handle into a delivered candy and passes presses and frames on to the coin
 * jar. pressHandle draws an index, shows its picture and starts the drop animation. When
 * animationComplete is set from outside, the next update delivers a copy of the candy object at
 * that index and shows the slot again. Coins left on the visible slot are then sent back. The
 * index links the two halves, so it must not change between the press and the delivery.
 */
#include "activities/resturant_script.h"

#include "ads/mob_ads_network.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(ResturantScript, Component) {
    f.field("jarLid", &ResturantScript::jarLid);
    f.field("jarFront", &ResturantScript::jarFront);
    f.field("coins", &ResturantScript::coins);
    f.field("handle", &ResturantScript::handle);
    f.field("candy", &ResturantScript::candy);
    f.field("candySprite", &ResturantScript::candySprite);
    f.field("candyObject", &ResturantScript::candyObject);
    f.field("coinSlot", &ResturantScript::coinSlot);
    f.field("lidSound", &ResturantScript::lidSound);
    f.field("handleSound", &ResturantScript::handleSound);
    f.field("dropSound", &ResturantScript::dropSound);
    // Pictures and objects are paired by index, so four pictures need at least four objects; extra
    // objects are accepted.
    f.check([](const ResturantScript& r) -> std::string {
        if (r.candyObject.size() < r.candySprite.size())
            return "candyObject needs a candy object for each of the " +
                   std::to_string(r.candySprite.size()) + " pictures of candySprite (it has " +
                   std::to_string(r.candyObject.size()) + ")";
        return "";
    });
}

// Covers only the animation flag; useLid is a reference to the flag in JarLidFlags.
PB_CLASS_STATE_RESET(ResturantScript, { ResturantScript::animationComplete = false; });

namespace {

Collider2D* colliderOf(const Ref<GameObject>& g) { return g ? g->getComponent<Collider2D>() : nullptr; }

}  // namespace

CoinJar::Parts ResturantScript::jarParts() const { return {jarLid.get(), jarFront.get(), &coins, lidSound}; }

void ResturantScript::start() {
    index = 0;
    CoinJar(useLid).start(jarParts());
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->ShowInterstitial();
}

void ResturantScript::update() {
    if (Input::getMouseButtonDown(0)) OnTouchBegin();
    if (animationComplete) {
        // Cleared first, so one finished animation delivers one candy.
        animationComplete = false;
        deliverCandy();
    }
    CoinJar(useLid).keepCoinsIn(jarParts());
    // Runs after the delivery, so a slot shown again in this frame has its spent coin sent back in
    // the same frame.
    returnSpentCoins();
}

void ResturantScript::OnTouchBegin() {
    Camera* cam = Camera::main();
    if (!cam) return;
    location = cam->screenToWorldPoint(Input::mousePosition());
    location.z = 0;
    CoinJar(useLid).press(jarParts(), location);
    Collider2D* handleBox = colliderOf(handle);
    if (handleBox && handleBox->bounds().contains(location)) pressHandle();
}

// The upper end is left out: five pictures give range(0, 4), so 0 to 3.
int ResturantScript::drawCandy(int count) { return Random::range(0, count - 1); }

void ResturantScript::pressHandle() {
    // Leaves before the handle is hidden, so it stays in view when there is nothing to draw.
    if (candySprite.empty()) {
        Log::warning("ResturantScript \"" + name() + "\": no candy pictures; the handle does nothing");
        return;
    }
    const int k = drawCandy(static_cast<int>(candySprite.size()));
    auto* picture = candy ? candy->getComponent<SpriteRenderer>() : nullptr;
    if (picture) picture->sprite = candySprite[k];
    handle->setActive(false);
    if (auto* animator = candy ? candy->getComponent<Animator>() : nullptr) animator->setEnabled(true);
    // Undoes the zero alpha that deliverCandy leaves on the picture between drops.
    if (picture) picture->colour = Colour(1, 1, 1, 1);
    index = k;
    if (SoundManager* sound = SoundManager::instance.get()) {
        sound->PlayEffect(handleSound);
        sound->PlayEffect(dropSound);
    }
}

void ResturantScript::deliverCandy() {
    if (candy) {
        if (auto* animator = candy->getComponent<Animator>()) {
            // The animator rests switched off until the next pressHandle enables it.
            animator->setEnabled(false);
            animator->rebind();
        }
        if (auto* picture = candy->getComponent<SpriteRenderer>()) picture->colour = Colour(1, 1, 1, 0);
    }
    World* world = World::current();
    // If index 2 was drawn, candyObject[2] is the template. A short list or an empty entry gives
    // null: no copy is made, but the slot still comes back below.
    const GameObject* original =
        index < static_cast<int>(candyObject.size()) ? candyObject[index].get() : nullptr;
    if (world && original) {
        if (GameObject* copy =
                world->instantiate(*original, original->transform().position(), Quat::identity())) {
            // The copy takes the template's exact name and is activated itself, because the
            // template stays hidden for later candies.
            copy->name = original->name;
            copy->setActive(true);
        }
    }
    if (coinSlot) coinSlot->setActive(true);
}

void ResturantScript::returnSpentCoins() {
    // A coin that went into the slot stays on the slot's point while the
    // slot is hidden; once the slot shows again (after the candy, or on the
    // next visit) it would take the point the next coin needs. It goes back
    // to where it was set up instead, for the next candy.
    if (!coinSlot || !coinSlot->activeInHierarchy()) return;
    auto* slot = coinSlot->getComponent<PlacingObjectData>();
    if (!slot) return;
    for (const Ref<Transform>& point : slot->arrayOfPoints) {
        if (!point) continue;
        const std::vector<Transform*> things = point->children();  // ResetMe takes them off
        for (Transform* thing : things) {
            auto* coin = thing->gameObject().getComponent<Interactable>();
            // A coin still gliding or held by the child is left alone; as this runs every frame,
            // it is looked at again on the next one.
            if (!coin || Tween::isTweening(*thing) || ItemMover::selectedItem.get() == &thing->gameObject())
                continue;
            coin->ResetMe();
        }
    }
}

}  // namespace pb
