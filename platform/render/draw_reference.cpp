#include "platform/render/draw_reference.h"

#include <SDL.h>

#include <cmath>

#include "platform/render/sdl_picture.h"

namespace pb::render {

double bareSdlFrameSeconds(const std::vector<ReferenceQuad>& quads, int width, int height, int frames) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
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
    Uint64 start = SDL_GetPerformanceCounter();
    for (int f = 0; f < frames; ++f) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (size_t i = 0; i < quads.size(); ++i) {
            const ReferenceQuad& q = quads[i];
            SDL_FRect dst{q.centre.x - q.size.x / 2, q.centre.y - q.size.y / 2, q.size.x, q.size.y};
            auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
            SDL_SetTextureColorMod(textures[i], b(q.colour.r), b(q.colour.g), b(q.colour.b));
            SDL_SetTextureAlphaMod(textures[i], b(q.colour.a));
            SDL_RenderCopyExF(renderer, textures[i], nullptr, &dst, q.degrees, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(renderer);
    }
    double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) / SDL_GetPerformanceFrequency();
    releaseTextures(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return frames > 0 ? seconds / frames : 0;
}

}  // namespace pb::render
