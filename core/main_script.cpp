#include "core/main_script.h"

#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/input/input.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(MainScript, Component) { f.field("bgTransform", &MainScript::bgTransform); }

PB_CLASS_STATE_RESET(MainScript, {
    MainScript::instance = nullptr;
    MainScript::OnMouseDown.clear();
    MainScript::OnMouseMoved.clear();
    MainScript::OnMouseEnded.clear();
    MainScript::maxHeightFromCenter = 0;
});

void MainScript::awake() {
    instance = this;
    isTouchEnabled = true;
}

void MainScript::onEnable() {
    SpriteRenderer* bg = bgTransform ? bgTransform->gameObject().getComponent<SpriteRenderer>() : nullptr;
    if (!bg) {
        Log::error("MainScript on \"" + name() +
                   "\": bgTransform needs a sprite renderer; the drag limit stays " +
                   std::to_string(maxHeightFromCenter));
        return;
    }
    maxHeightFromCenter = bg->bounds().size().y * 0.5f;
}

void MainScript::update() {
    if (!isTouchEnabled || Input::touchCount() == 0) return;
    // Finger ids are not tracked: whatever touch comes first is followed.
    Touch touch = Input::getTouch(0);
    switch (touch.phase) {
        case TouchPhase::Began:
            // A press on a button must never also pick up the thing behind it.
            if (EventSystem::isPointerOverGameObject() || EventSystem::hasSelected()) return;
            OnMouseDown.invoke(Vec3(touch.position.x, touch.position.y, 0));
            break;
        case TouchPhase::Moved:
            OnMouseMoved.invoke();
            break;
        case TouchPhase::Ended:
        // The platform took the finger away (the window lost focus, the app
        // went to the background): whatever it held is let go where it is,
        // as a lift there would, so nothing stays hanging in the air.
        case TouchPhase::Canceled:
            OnMouseEnded.invoke();
            break;
        case TouchPhase::Stationary:
            break;
    }
}

}  // namespace pb
