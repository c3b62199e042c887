/*
 * Measures the average time SDL's software renderer takes to draw a list of quads, in a hidden
 * window of its own. Textures are fetched before the clock starts, then each frame clears, queues
 * the quads in list order, draws them in batches and presents. Neighbouring quads with the same
 * texture share one draw call. A negative result means SDL could not be set up.
 */
#include "platform/render/draw_reference.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/sdl_picture.h"

namespace pb::render {

double bareSdlFrameSeconds(const std::vector<ReferenceQuad>& quads, int width, int height, int frames) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
    // Set before the window and renderer exist, so that the software picture is not presented
    // through the graphics card.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("reference", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    if (!window) return -1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        SDL_DestroyWindow(window);
        return -1;
    }
    std::vector<SDL_Texture*> textures;
    for (auto& q : quads) {
        Picture* p = q.sprite ? pictureOf(*q.sprite) : nullptr;
        textures.push_back(p ? p->texture(renderer) : nullptr);
    }
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    SDL_Texture* batch = nullptr;
    // Draws with the current batch texture, so it has to run before batch is changed to the next
    // one.
    auto flush = [&] {
        if (!verts.empty())
            SDL_RenderGeometry(renderer, batch, verts.data(), static_cast<int>(verts.size()), indices.data(),
                               static_cast<int>(indices.size()));
        verts.clear();
        indices.clear();
    };
    // Clamped first so the cast cannot wrap; 0.5 becomes 128.
    auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    Uint64 start = SDL_GetPerformanceCounter();
    for (int f = 0; f < frames; ++f) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (size_t i = 0; i < quads.size(); ++i) {
            const ReferenceQuad& q = quads[i];
            if (textures[i] != batch) {
                flush();
                batch = textures[i];
            }
            // The corners turned clockwise on screen about the centre.
            float rad = q.degrees * 3.14159265f / 180.f, c = std::cos(rad), s = std::sin(rad);
            SDL_Color colour{b(q.colour.r), b(q.colour.g), b(q.colour.b), b(q.colour.a)};
            const float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            int first = static_cast<int>(verts.size());
            for (int k = 0; k < 4; ++k) {
                // Screen y grows downwards, so at 90 degrees the top right corner (w/2, -h/2)
                // turns to (h/2, w/2), the bottom right.
                float x = corner[k][0] * q.size.x, y = corner[k][1] * q.size.y;
                verts.push_back(
                    {{q.centre.x + x * c - y * s, q.centre.y + x * s + y * c}, colour, {uv[k][0], uv[k][1]}});
            }
            // Two triangles share the diagonal; a second quad in the batch, with first at 4, adds
            // 4, 5, 6 and 4, 6, 7.
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(first + k);
        }
        flush();
        batch = nullptr;
        SDL_RenderPresent(renderer);
    }
    double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) / SDL_GetPerformanceFrequency();
    // Done while the renderer still exists, since destroying it frees its textures too.
    releaseTextures(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return frames > 0 ? seconds / frames : 0;
}

}  // namespace pb::render
