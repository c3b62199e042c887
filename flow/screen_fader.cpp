/*
 * Keeps the opacity of the scene's cover and draws it every frame. Other code finds the cover
 * through instance and sets only a direction; lateUpdate does the fading.
 */
#include "flow/screen_fader.h"

#include <algorithm>

#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/render/overlay.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

PB_COMPONENT(ScreenFader, Component) {
    f.field("FadingTexture", &ScreenFader::FadingTexture);
    f.field("colour", &ScreenFader::colour);
    f.field("FadingSpeed", &ScreenFader::FadingSpeed);
    pb::operation(f, "sceneLoaded", &ScreenFader::sceneLoaded);
}

PB_CLASS_STATE_RESET(ScreenFader, { ScreenFader::instance = nullptr; });

void ScreenFader::awake() { instance = this; }

void ScreenFader::onDestroy() {
    // Another cover may have taken over instance in its awake by now, and that reference must
    // stay.
    if (instance.get() == this) instance = nullptr;
}

void ScreenFader::lateUpdate() {
    // At 0.8 a second a full change takes 1.25 seconds; the clamp then holds it at 0 or 1.
    a = std::clamp(a + FadingSpeed * static_cast<float>(FadingDirection) * Time::deltaTime(), 0.f, 1.f);
    Colour c = colour;
    c.a = a;
    Overlay::drawTexture(FadingTexture, Depth, c);
}

void ScreenFader::sceneLoaded(int direction) { FadingDirection = direction; }

}  // namespace pb
