#include "interactables/character_manager.h"

#include <functional>

#include "core/placing_object_data.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

PB_COMPONENT(CharacterManager, Interactable) {
    f.field("arrayOfDress", &CharacterManager::arrayOfDress);
    f.field("arrayOfPants", &CharacterManager::arrayOfPants);
    f.field("currentDressNumber", &CharacterManager::currentDressNumber);
    f.field("currentPantNumber", &CharacterManager::currentPantNumber);
    f.field("AutoGetParts", &CharacterManager::AutoGetParts);
    f.field("arrayOfHands", &CharacterManager::arrayOfHands);
    pb::operation(f, "ChangeLeftHandSorting", &CharacterManager::ChangeLeftHandSorting);
    pb::operation(f, "ChangeRightHandSorting", &CharacterManager::ChangeRightHandSorting);
    pb::operation(f, "ResetMyAnimatorEventValues", &CharacterManager::ResetMyAnimatorEventValues);
}

namespace {
// Every transform of the active hierarchy under (and with) `t`, depth first.
void forEachActive(Transform& t, const std::function<void(Transform&)>& visit) {
    if (!t.gameObject().activeInHierarchy()) return;
    visit(t);
    for (Transform* c : t.children()) forEachActive(*c, visit);
}

int lastActive(const std::vector<Ref<GameObject>>& variants, int current) {
    for (size_t i = 0; i < variants.size(); ++i)
        if (variants[i] && variants[i]->activeSelf()) current = static_cast<int>(i);
    return current;
}

void showOnly(const std::vector<Ref<GameObject>>& variants, int index) {
    for (const Ref<GameObject>& v : variants)
        if (v) v->setActive(false);
    if (index >= 0 && static_cast<size_t>(index) < variants.size() && variants[index])
        variants[index]->setActive(true);
}
}  // namespace

void CharacterManager::start() {
    Interactable::start();
    if (arrayOfHands.size() < 2) arrayOfHands.resize(2);
    if (AutoGetParts)
        forEachActive(transform(), [this](Transform& t) {
            if (t.childCount() == 0) return;
            if (t.name() == "LeftArm_3") arrayOfHands[0] = t.child(0);
            if (t.name() == "RightArm_3") arrayOfHands[1] = t.child(0);
        });
    arrayOfBodyParts.clear();
    for (PlacingObjectData* area : gameObject().getComponentsInChildren<PlacingObjectData>())
        arrayOfBodyParts.push_back(area);
    GetActiveDressNumber();
    GetActivePantNumber();
}

void CharacterManager::GetActiveDressNumber() { currentDressNumber = lastActive(arrayOfDress, currentDressNumber); }
void CharacterManager::GetActivePantNumber() { currentPantNumber = lastActive(arrayOfPants, currentPantNumber); }
void CharacterManager::ChangeMyDressTo(int index) { showOnly(arrayOfDress, index); }
void CharacterManager::ChangeMyPantTo(int index) { showOnly(arrayOfPants, index); }

void CharacterManager::ChangeLeftHandSorting(int orderNumber) { setArmOrder("LeftArm_2", orderNumber); }
void CharacterManager::ChangeRightHandSorting(int orderNumber) { setArmOrder("RightArm_2", orderNumber); }
void CharacterManager::ResetMyAnimatorEventValues() { stopAnimationEvent = false; }

void CharacterManager::setArmOrder(const char* arm, int orderNumber) {
    if (stopAnimationEvent) return;
    stopAnimationEvent = true;
    const int order = orderNumber == 1 ? GetHighestSortingOrder() + 1 : GetLowesetSortingOrder() - 1;
    Transform* meshes = transform().find("SpriteMeshes");
    Transform* armMesh = meshes ? meshes->find(arm) : nullptr;
    if (!armMesh) return;
    if (auto* mesh = armMesh->gameObject().getComponent<SkinnedSpriteMesh>()) mesh->sortingOrder = order;
}

// The landing and the way home are built on the touch core's placement.
void CharacterManager::InteractedWith() { Interactable::InteractedWith(); }
void CharacterManager::ResetMyCharacter() { ResetMe(); }

}  // namespace pb
