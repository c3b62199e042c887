// Pictures' surfaces and their textures for the SDL backend.
#include "platform/render/sdl_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pb::render {

namespace {
// Pictures holding a texture, so that the textures go before their renderer.
std::vector<Picture*>& withTextures() {
    static std::vector<Picture*> v;
    return v;
}
void forget(Picture* p) {
    auto& v = withTextures();
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
}  // namespace

Picture::~Picture() { dropTexture(); }

SDL_Texture* textureInWindowFormat(SDL_Renderer* renderer, SDL_Surface* s) {
    SDL_RendererInfo info{};
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (!window || SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
        return nullptr;
    Uint32 format = SDL_GetWindowPixelFormat(window);
    if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_BYTESPERPIXEL(format) != 4) return nullptr;
    SurfacePtr converted(SDL_ConvertSurfaceFormat(s, format, 0));
    if (!converted) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
    if (t && SDL_UpdateTexture(t, nullptr, converted->pixels, converted->pitch) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    return t;
}

SDL_Surface* Picture::surface() {
    if (!surface_ && !tried_ && make_) {
        tried_ = true;
        surface_ = make_();
    }
    return surface_.get();
}

SDL_Texture* Picture::texture(SDL_Renderer* renderer) {
    if (texture_ && owner_ == renderer) return texture_;
    dropTexture();
    SDL_Surface* s = surface();
    if (!s) return nullptr;
    texture_ = opaque() ? textureInWindowFormat(renderer, s) : nullptr;
    if (!texture_) texture_ = SDL_CreateTextureFromSurface(renderer, s);
    if (!texture_) return nullptr;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    owner_ = renderer;
    withTextures().push_back(this);
    return texture_;
}

bool Picture::opaque() {
    if (opaque_ < 0) {
        SDL_Surface* s = surface();
        opaque_ = s && s->format->format == SDL_PIXELFORMAT_RGBA32;
        for (int y = 0; opaque_ && y < s->h; ++y) {
            const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < s->w; ++x)
                if (row[x * 4 + 3] != 255) {
                    opaque_ = 0;
                    break;
                }
        }
    }
    return opaque_ == 1;
}

void Picture::dropTexture() {
    if (!texture_) return;
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    owner_ = nullptr;
    forget(this);
}

Picture* pictureOf(const Sprite& s) { return static_cast<Picture*>(s.texture.get()); }

void releaseTextures(SDL_Renderer* renderer) {
    std::vector<Picture*> all = withTextures();
    for (Picture* p : all)
        if (p->textureOwner() == renderer) p->dropTexture();
}

SurfacePtr toRgba(SDL_Surface* s) {
    if (!s) return nullptr;
    SurfacePtr out(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0));
    SDL_FreeSurface(s);
    return out;
}

SurfacePtr checkerSurface(int w, int h) {
    w = std::max(w, 1), h = std::max(h, 1);
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) return nullptr;
    int cell = std::max(4, std::min(w, h) / 8);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < w; ++x) {
            bool odd = ((x / cell) + (y / cell)) % 2;
            Uint8* p = row + x * 4;
            p[0] = odd ? 40 : 255, p[1] = odd ? 0 : 0, p[2] = odd ? 40 : 255, p[3] = 255;
        }
    }
    return s;
}

SurfacePtr discSurface(int size) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) return nullptr;
    float r = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;  // 0 centre, 1 edge
            float a = std::clamp(1.f - d, 0.f, 1.f);
            Uint8* p = row + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<Uint8>(std::lround(std::sqrt(a) * 255.f));
        }
    }
    return s;
}

}  // namespace pb::render
