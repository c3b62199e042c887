/*
 * Small answers to a drop, all fed by one route: the base class subscribes to the drop area on its
 * own object, the area's event passes the point, and the override looks up the thing as that
 * point's first child. What happens next depends on the thing's tag, its object name or the
 * point's name, and some reactions accept whatever arrives. Seating, the lid flags and the highest
 * drawing order are static, so they are shared by all instances and outlive the components that
 * write them.
 */
#include "interactables/placement_reactions.h"

#include <array>
#include <utility>

#include "core/interactable.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace pb {

PB_COMPONENT(handleHandler, Component) {
    f.field("handle", &handleHandler::handle);
    f.field("slotSound", &handleHandler::slotSound);
}
PB_COMPONENT(hatHandler, Component) {}
PB_COMPONENT(jarLidScript, Component) {
    f.field("jarFront", &jarLidScript::jarFront);
    f.field("coins", &jarLidScript::coins);
}
PB_COMPONENT(placeGlassesHandler, Component) {}
PB_COMPONENT(seatScript, Component) {}
PB_COMPONENT(sortingOrderScript, Component) {}
PB_COMPONENT(stickerHandler, Component) {}
PB_COMPONENT(ticketSlotScript, Component) {
    f.field("ticketButton", &ticketSlotScript::ticketButton);
    f.field("slotSound", &ticketSlotScript::slotSound);
}
PB_COMPONENT(weighScript, Component) { f.field("txt", &weighScript::txt); }

// Puts the static values back to their starting state. A new static flag in these classes needs
// its line here too, or it carries its value through a reset.
PB_CLASS_STATE_RESET(placement_reactions, {
    seatScript::seating = false;
    sortingOrderScript::highestSortingOrder = sortingOrderScript::kStartOrder;
    JarLidFlags::cargoUseLid = true;
    JarLidFlags::resturantUseLid = true;
});

namespace {

void playThroughSoundManager(const AudioClipPtr& clip) {
    if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
}

// A thing that must stay where it was put: no more picking up.
void freeze(Transform& thing) {
    Interactable* interactable = thing.gameObject().getComponent<Interactable>();
    if (!interactable) return;
    interactable->setEnabled(false);
    interactable->isAllowToDrag = false;
}

// Sets the scale instead of multiplying it, so a second hat leaves the area at 1.25 and does not
// grow it further. Whatever scale the area had before is replaced.
void growTo(Transform& area, float scale) { area.setLocalScale(Vec3(scale, scale, 0)); }

// Accepts null, so a reaction can pass on the result of placedThing unchecked.
bool hasTag(const Transform* thing, const char* tag) { return thing && thing->gameObject().tag == tag; }

}  // namespace

// ---- the shared subscription ------------------------------------------------

void PlacementReaction::onEnable() {
    PlacingObjectData* area = getComponent<PlacingObjectData>();
    if (!area) {
        Log::warning(std::string(typeName()) + " on \"" + name() + "\": no drop area on this object");
        return;
    }
    // Kept so that onDisable removes the handler from the very area it was added to. Without an
    // area it stays null and onDisable has nothing to undo.
    subscribedTo = area;
    // The owner and the handler id form the key for removal, as a lambda cannot be compared. Both
    // calls must use the same pair, or the area would go on calling a disabled reaction through
    // the captured pointer.
    area->OnObjectPlaced.add(this, handlerId<&PlacementReaction::OnObjectPlaced>(),
                             [this](Transform* point) { OnObjectPlaced(point); });
}

void PlacementReaction::onDisable() {
    if (PlacingObjectData* area = subscribedTo.get())
        area->OnObjectPlaced.remove(this, handlerId<&PlacementReaction::OnObjectPlaced>());
    subscribedTo = nullptr;
}

Transform* PlacementReaction::placedThing(Transform* parentX) {
    return parentX ? parentX->child(0) : nullptr;
}

void PlacementReaction::logPlaced(const char* who, Transform* thing) {
    Log::info(std::string(who) + ": placed " + (thing ? "\"" + thing->gameObject().name + "\"" : "nothing"));
}

// ---- the reactions ----------------------------------------------------------

void handleHandler::OnObjectPlaced(Transform* parentX) {
    Transform* thing = placedThing(parentX);
    logPlaced("handleHandler", thing);
    playThroughSoundManager(slotSound);
    if (!hasTag(thing, "coin")) return;
    if (handle) handle->setActive(true);
    // The handle has to sit outside this object in the scene tree, or it would disappear together
    // with the slot.
    gameObject().setActive(false);
}

void hatHandler::OnObjectPlaced(Transform* parentX) {
    Transform* thing = placedThing(parentX);
    logPlaced("hatHandler", thing);
    if (hasTag(thing, "hat")) growTo(transform(), kHatScale);
}

void jarLidScript::OnObjectPlaced(Transform* parentX) {
    if (!parentX) return;
    Log::info("jarLidScript: a coin on \"" + parentX->gameObject().name + "\"");
    // The name must match exactly; a coin on another point of the jar is only logged.
    if (parentX->gameObject().name != kLidPointName) return;
    if (Transform* coin = placedThing(parentX)) freeze(*coin);
    if (jarFront)
        if (auto* front = jarFront->getComponent<PlacingObjectData>()) front->setEnabled(false);
    // Without a current world the name stays empty and matches neither scene, so no flag changes.
    // The coin and the jar's front have been dealt with by then in any scene.
    World* world = World::current();
    const std::string scene = world ? world->activeSceneName() : std::string();
    if (scene == kCargoScene)
        JarLidFlags::cargoUseLid = true;
    else if (scene == kResturantScene)
        JarLidFlags::resturantUseLid = true;
}

void placeGlassesHandler::OnObjectPlaced(Transform* parentX) {
    Transform* thing = placedThing(parentX);
    logPlaced("placeGlassesHandler", thing);
    if (hasTag(thing, "glasses")) growTo(transform(), kGlassesScale);
}

void seatScript::OnObjectPlaced(Transform* parentX) {
    logPlaced("seatScript", placedThing(parentX));
    // Set for whatever arrives, without a look at its tag or even at whether the thing is still on
    // the point.
    seating = true;
}

void sortingOrderScript::OnObjectPlaced(Transform* parentX) {
    Transform* thing = placedThing(parentX);
    logPlaced("sortingOrderScript", thing);
    if (!thing) return;
    // From the starting 11, the first thing gets 12 and its child 13, and the next thing gets 14
    // and 15.
    if (auto* own = thing->gameObject().getComponent<SpriteRenderer>())
        own->sortingOrder = highestSortingOrder + 1;
    Transform* first = thing->child(0);
    if (auto* inner = first ? first->gameObject().getComponent<SpriteRenderer>() : nullptr)
        inner->sortingOrder = highestSortingOrder + 2;
    else
        Log::warning("sortingOrderScript: \"" + thing->gameObject().name +
                     "\" has no first child with a sprite");
    // Moves on by two even if one of the sprites was missing, so each thing keeps a pair of orders
    // to itself. A null thing has left earlier and uses none.
    highestSortingOrder += 2;
}

void stickerHandler::OnObjectPlaced(Transform* parentX) {
    // No tag is checked: anything with an Interactable that lands here is fixed in place.
    if (Transform* sticker = placedThing(parentX)) freeze(*sticker);
}

void ticketSlotScript::OnObjectPlaced(Transform* parentX) {
    Transform* thing = placedThing(parentX);
    logPlaced("ticketSlotScript", thing);
    playThroughSoundManager(slotSound);
    if (!hasTag(thing, "coin")) return;
    for (const Ref<GameObject>& button : ticketButton)
        if (button) button->setActive(true);
}

std::string weighScript::weightOf(const std::string& animal) {
    static const std::array<std::pair<const char*, const char*>, 6> kWeights{{
        {"Fox", "50"},
        {"Rabbit", "56"},
        {"Cat", "52"},
        {"Monkey", "57"},
        {"Sheep", "51"},
        {"Cow", "60"},
    }};
    // The whole name is compared, case included: "Cow" gives "60", while "cow" or "Cow (1)" gives
    // an empty string, which the caller takes as unknown.
    for (const auto& [name, weight] : kWeights)
        if (animal == name) return weight;
    return {};
}

void weighScript::OnObjectPlaced(Transform* parentX) {
    Transform* thing = placedThing(parentX);
    logPlaced("weighScript", thing);
    if (!thing) return;
    const std::string weight = weightOf(thing->gameObject().name);
    if (weight.empty()) return;
    // Covers both an unset txt and an object without a UiText; either ends in the warning.
    if (auto* text = txt ? txt->getComponent<UiText>() : nullptr)
        text->text = weight;
    else
        Log::warning("weighScript on \"" + name() + "\": txt has no UI text");
}

}  // namespace pb
