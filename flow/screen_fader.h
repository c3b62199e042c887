#pragma once
// The screen cover: a picture over the whole screen, above the UI, whose
// opacity falls from opaque to clear when a scene starts and rises again
// when a transition asks for it (sceneLoaded(1)) before the scene changes.
// One in every scene that changes scenes; a scene copies the shared
// template {"template": "ScreenFader"}.
#include "platform/assets/assets.h"
#include "platform/core/math.h"
#include "platform/scene/game_object.h"

namespace pb {

class ScreenFader : public Component {
public:
    const char* typeName() const override { return "ScreenFader"; }
    // The scene's cover (the one created last).
    static inline Ref<ScreenFader> instance;

    // Drawn stretched over the screen, tinted by `colour` with its opacity
    // replaced by the cover's.
    SpritePtr FadingTexture;
    Colour colour = Colour::white();
    static constexpr float kDefaultFadingSpeed = 0.8f;
    // Opacity change per second; transitions also wait this many seconds.
    float FadingSpeed = kDefaultFadingSpeed;

    void awake() override;
    void onDestroy() override;
    // Steps the opacity by this frame's time and draws the cover.
    void lateUpdate() override;

    // -1: clear the cover (the scene shows), 1: close it (the screen darkens).
    void sceneLoaded(int direction);

    float opacity() const { return a; }
    int direction() const { return FadingDirection; }

private:
    float a = 1;
    int Depth = -1000;  // lower lies above other overlay pictures
    int FadingDirection = -1;
};

}  // namespace pb
