#pragma once
// A reference for the drawing benchmark: the same pictures drawn by a bare
// SDL loop on the path the engine draws with (SDL_RenderGeometry, one call
// per run of pictures with the same texture; no scene, no sorting), so the
// engine's cost can be given as a ratio to what SDL alone needs.
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/math.h"

namespace pb::render {

struct ReferenceQuad {
    SpritePtr sprite;
    Vec2 centre;    // window pixels, top-left origin
    Vec2 size;      // pixels
    float degrees;  // clockwise on screen
    Colour colour;
};

// Opens a hidden window with the software renderer, draws `quads` `frames`
// times (presenting each frame) and returns the mean seconds per frame
// (negative if SDL could not open the window).
double bareSdlFrameSeconds(const std::vector<ReferenceQuad>& quads, int width, int height, int frames);

}  // namespace pb::render
