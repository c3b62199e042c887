#pragma once
// The character bar below a building's picture: a button slides the view
// down to show the cast standing in a row, and back up again. While it is
// open the child scrolls the row sideways, drags people out into the scene
// and back in, and the others step aside to make room for one held over it.
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui.h"

namespace pb {

class CharacterBarController : public Component {
public:
    static constexpr float kSlideSeconds = 0.8f;
    static constexpr float kStepAsideSeconds = 0.25f;
    // Score of a standing point that holds somebody already.
    static constexpr float kTakenPoint = 100.f;

    static inline Ref<CharacterBarController> instance;

    bool isScrollingOff = false;
    bool isCharacterPanelOpen = false;
    // Opening or closing: its people are made carriable, or put away, when
    // the slide ends.
    bool isSliding() const { return sliding; }
    bool isAutoGetStandingPoints = false;
    std::vector<Ref<Transform>> arrayOfStandingPoints;
    float CharacterScalingUpFactor = 0.7f;
    float CharacterScalingDownFactor = 0.1f;
    bool MakeScalingUpFactor_CharacterScale = false;
    Ref<Transform> characterPanelTransform;
    float ButtonYPositionWithHiddenPanel = 0;
    float ButtonYPositionWithShowingPanel = 0;
    Ref<SpriteRenderer> myBarRenderer;

    void awake() override;
    // Listens to the touch dispatcher while the bar is shown or moving.
    void onEnable() override;
    // Stops listening; a lock on the view held by the bar is given back.
    void onDisable() override;
    // Lays the bar out under the picture, wires the button and starts closed.
    void start() override;

    void OnTouchBegin(Vec3 mosPosition);
    void OnTouchMoved();
    void OnTouchEnded();
    void PanelButtonFunction();
    void OpenPanel();
    void ClosePanel();
    void SetPanelRelatedSettings();
    void CalculatePositionsData();
    // The standing point nearest to the dragged thing, taken or not.
    int FindTheNearestChildPoint(GameObject& objectDragged) const;
    // The nearest free standing point (0 when every point is taken).
    int FindTheNearestChild_WithoutParent(GameObject& objectDragged) const;
    void ScaleUpCharacter();
    void ScaleDownCharacter();

    // Closed or moving: touches are ignored.
    bool isStopped() const { return stop; }
    float barHeight() const { return panelHeight; }
    // How far the bar, open or sliding, has lowered the view below where it
    // rests with the bar shut (0 when shut).
    float viewLowered() const;
    float minimumX() const { return minimum_CameraX; }
    float maximumX() const { return maximum_CameraX; }

private:
    // The button's click: a click sound, then the toggle.
    void onButtonClicked();
    // The dragged thing, when it is a person held over the bar's picture.
    GameObject* heldCharacterOverBar() const;
    bool insideBar(Vec3 world) const;
    void makeRoomFor(GameObject& held);
    void stepAside(int from, int to);
    void takeIntoBar(GameObject& character);
    // The person standing on a point (its first child), or null.
    GameObject* standingOn(const Ref<Transform>& point) const;
    void setCharactersDraggable(bool on);
    // Runs the three 0.8 s slides of button, bar and camera; `done` runs
    // when the camera arrives.
    void slide(float buttonY, float barY, float cameraY, std::function<void()> done);
    void setButtonInteractable(bool on);

    Ref<UiButton> characterPanelButton;
    Ref<Camera> myCamera;
    bool stop = true;
    Vec3 location{0, 0, 0};
    bool onTouchMove = false;
    float panelHeight = 0;
    float originalPositionY = 0;
    float cameraInitPositionY = 0;
    float minimum_CameraX = 0;
    float maximum_CameraX = 0;
    Vec3 TouchStartingPosition{0, 0, 0};
    Vec3 currentTouchPosition{0, 0, 0};
    Vec3 PanelStartingPostion{0, 0, 0};
    // A slide holds the view's lock until the camera arrives.
    bool sliding = false;
};

}  // namespace pb
