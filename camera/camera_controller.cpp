/*
 * Scrolls the camera sideways with the pointer, within limits worked out from the background's
 * width and the screen's shape. start finds the camera and the background and sets the limits;
 * update then polls the pointer and turns a press into a scroll, which follows the finger until
 * release. A separate path, ScrollForCarry, is called from outside while something is carried and
 * pushes the view when the pointer nears an edge. Both paths pass their x through clampX, so the
 * limits must be set before either runs. The static stop flag, shared with the character bar,
 * holds back the finger scroll but is not looked at by the carry scroll.
 */
#include "camera/camera_controller.h"

#include <algorithm>

#include "core/main_script.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/input/input.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(CameraController, Component) {
    f.field("isTouchEnabled", &CameraController::isTouchEnabled);
    f.field("bgTransform", &CameraController::bgTransform);
}

PB_CLASS_STATE_RESET(CameraController, {
    CameraController::instance = nullptr;
    CameraController::stop = false;
});

void CameraController::awake() {
    instance = this;
    isTouchEnabled = true;
}

void CameraController::start() {
    myCamera = Camera::main();
    if (MainScript::instance) bgTransform = MainScript::instance->bgTransform;
    SetCameraRelatedSettings();
}

void CameraController::SetCameraRelatedSettings() {
    SpriteRenderer* bg = bgTransform ? bgTransform->gameObject().getComponent<SpriteRenderer>() : nullptr;
    if (!myCamera || !bg) {
        Log::error(
            "CameraController: needs a main camera and a background with a sprite renderer; the view stays "
            "put");
        // Equal limits make clampX return this x for whatever is asked, so later scrolls leave the
        // view where it stands.
        Vec3 here = transform().position();
        minimum_CameraX = maximum_CameraX = here.x;
        return;
    }
    // Half the view's width in world units. With an orthographic size of 5 on a 1280x720 screen it
    // is 8.89; a background 30 wide centred on 0 then gives limits of -15 + 8.89 = -6.11 and 6.11,
    // where the view's edge meets the picture's.
    float halfWidth = myCamera->orthographicSize * static_cast<float>(Screen::width()) /
                      static_cast<float>(Screen::height());
    float bgX = bgTransform->position().x;
    float bgWidth = bg->bounds().size().x;
    minimum_CameraX = bgX - bgWidth * 0.5f + halfWidth;
    maximum_CameraX = bgX + bgWidth * 0.5f - halfWidth;
}

void CameraController::update() {
    if (Input::getMouseButtonDown(0)) {
        OnTouchBegin(Input::mousePosition());
    } else if (Input::getMouseButtonUp(0)) {
        onTouchMove = false;
    } else if (onTouchMove) {
        OnTouchMoved();
    }
}

void CameraController::OnTouchBegin(Vec3 mousePosition) {
    (void)mousePosition;  // the scroll measures from the pointer as it is now
    if (EventSystem::isPointerOverGameObject() || EventSystem::hasSelected() || stop) return;
    TouchStartingPosition = Input::mousePosition();
    CameraStartingPostion = transform().position();
    onTouchMove = true;
}

void CameraController::OnTouchMoved() {
    // The scroll stays under way and resumes, measured from where it began.
    if (stop || !myCamera) return;
    currentTouchPosition = Input::mousePosition();
    // Both points go through the camera as it stands now, so its own movement since the press
    // cancels out of the difference. The sign is turned because the picture should follow the
    // finger: a drag of 2 units to the right takes the camera from x = 1 to -1.
    Vec3 delta = (myCamera->screenToWorldPoint(currentTouchPosition) -
                  myCamera->screenToWorldPoint(TouchStartingPosition)) *
                 -1.f;
    float x = clampX(CameraStartingPostion.x + delta.x);
    transform().setPosition(Vec3(x, transform().position().y, kCameraZ));
}

float CameraController::clampX(float x) const {
    // A background narrower than the view pins the camera to one of the limits.
    if (x < minimum_CameraX) return minimum_CameraX;
    if (x > maximum_CameraX) return maximum_CameraX;
    return x;
}

bool CameraController::ScrollForCarry(Vec3 pointerScreen, float dt) {
    if (!myCamera) return false;
    const float fingerX = myCamera->screenToWorldPoint(pointerScreen).x;
    const Vec3 here = transform().position();
    const float half = myCamera->halfWidth();
    int way = 0;
    if (fingerX <= here.x - half + kCarryEdgeWidth)
        way = -1;
    else if (fingerX >= here.x + half - kCarryEdgeWidth)
        way = 1;
    if (way == 0) {
        EndCarryScroll();
        return false;
    }
    // The held time sets the speed: 1.5 at first, 4.5 after one second, and the cap of 7 after
    // about 1.83 s. It goes on growing at a limit, where the view cannot move, and is cleared once
    // the pointer leaves both edge zones.
    carryEdgeHeldFor += dt;
    const float speed =
        std::min(kCarryScrollMaxSpeed, kCarryScrollStartSpeed + kCarryScrollGrowth * carryEdgeHeldFor);
    const float x = clampX(here.x + static_cast<float>(way) * speed * dt);
    if (x == here.x) return false;
    transform().setPosition(Vec3(x, here.y, kCameraZ));
    return true;
}

void CameraController::OnTouchEnded() { onTouchMove = false; }

}  // namespace pb
