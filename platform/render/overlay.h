#pragma once
// An immediate-mode overlay over the scene and the UI canvases: pictures
// stretched over the whole game screen, such as the screen cover of scene
// changes, which must hide the buttons and texts too. Call drawTexture
// every frame the picture should show; calls of earlier frames are
// forgotten. Headless, the calls are kept for the frame and can be
// inspected.
#include <cstdint>
#include <vector>

#include "platform/assets/assets.h"

namespace pb::Overlay {

struct Call {
    SpritePtr sprite;  // none: a plain rectangle of the colour
    int depth = 0;
    Colour colour = Colour::white();
    uint64_t sequence = 0;  // order of the calls within the frame
};

// Draws `sprite` over the game screen this frame, tinted by `colour` (its
// alpha fades it). A lower depth draws on top of a higher one; equal depths
// draw in call order.
void drawTexture(SpritePtr sprite, int depth, Colour colour = Colour::white());
// This frame's calls in drawing order (the topmost last).
std::vector<Call> frameCalls();
void clear();

}  // namespace pb::Overlay
