#pragma once
// Draws a World's frame with an SDL_Renderer: the main camera's view of the
// sprites, skinned sprite meshes, lines and particles (by sorting layer, then
// sorting order, then creation), then the UI canvases, then the overlay (the
// order of kFrameParts in draw_order.h).
// Quads go through SDL_RenderGeometry, batched while the texture stays the
// same.
#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/input/sdl_input.h"
#include "platform/render/sdl_picture.h"

namespace pb {
class World;
}

namespace pb::render {

class TextCache;

struct DrawStats {
    int items = 0;    // things drawn (a particle effect counts once)
    int batches = 0;  // SDL_RenderGeometry calls
};

class SceneDrawer {
public:
    explicit SceneDrawer(SDL_Renderer* renderer);
    ~SceneDrawer();
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    // Draws the frame into `area` of the renderer's output; the rest is black.
    void draw(World& world, GameArea area);
    const DrawStats& stats() const { return stats_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    DrawStats stats_;
};

}  // namespace pb::render
