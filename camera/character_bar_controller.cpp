#include "camera/character_bar_controller.h"

#include <limits>

#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(CharacterBarController, Component) {
    f.field("isScrollingOff", &CharacterBarController::isScrollingOff);
    f.field("isCharacterPanelOpen", &CharacterBarController::isCharacterPanelOpen);
    f.field("isAutoGetStandingPoints", &CharacterBarController::isAutoGetStandingPoints);
    f.field("arrayOfStandingPoints", &CharacterBarController::arrayOfStandingPoints);
    f.field("CharacterScalingUpFactor", &CharacterBarController::CharacterScalingUpFactor);
    f.field("CharacterScalingDownFactor", &CharacterBarController::CharacterScalingDownFactor);
    f.field("MakeScalingUpFactor_CharacterScale", &CharacterBarController::MakeScalingUpFactor_CharacterScale);
    f.field("characterPanelTransform", &CharacterBarController::characterPanelTransform);
    f.field("ButtonYPositionWithHiddenPanel", &CharacterBarController::ButtonYPositionWithHiddenPanel);
    f.field("ButtonYPositionWithShowingPanel", &CharacterBarController::ButtonYPositionWithShowingPanel);
    f.field("myBarRenderer", &CharacterBarController::myBarRenderer);
}

void CharacterBarController::awake() { instance = this; }

int CharacterBarController::FindTheNearestChildPoint(GameObject& objectDragged) const {
    const Vec3 at = objectDragged.transform().position();
    int nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i < arrayOfStandingPoints.size(); ++i) {
        if (!arrayOfStandingPoints[i]) continue;
        const float d = (arrayOfStandingPoints[i]->position() - at).length();
        if (d < best) best = d, nearest = static_cast<int>(i);
    }
    return nearest;
}

int CharacterBarController::FindTheNearestChild_WithoutParent(GameObject& objectDragged) const {
    const Vec3 at = objectDragged.transform().position();
    int nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i < arrayOfStandingPoints.size(); ++i) {
        const Transform* point = arrayOfStandingPoints[i].get();
        if (!point) continue;
        const float score = point->childCount() > 0 ? kTakenPoint : (point->position() - at).length();
        if (score < best) best = score, nearest = static_cast<int>(i);
    }
    return nearest;
}

}  // namespace pb
