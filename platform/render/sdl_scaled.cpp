/*
 * Keeps textures already scaled to the size they are drawn at, and plain one-colour textures, so
 * that later frames can copy them without scaling. Both kinds share one byte budget, and a null
 * answer means that the caller has no copy to use. Requests stamp an entry with the current frame;
 * endFrame(), to be called once a frame, advances that count and throws out entries long unused or
 * whose picture is gone.
 */
#include "platform/render/sdl_scaled.h"

#include <algorithm>

#include "platform/render/sdl_picture.h"

namespace pb::render {

namespace {
constexpr uint64_t kKeepFrames = 120;
// A 1920 by 1080 copy takes about 8.3 million bytes, so eight fit; one of 4096 by 4096 fills the
// budget alone.
constexpr size_t kMostBytes = size_t{64} << 20;  // all copies together
constexpr int kLargestSide = 4096;
}  // namespace

// Must run while the renderer still exists, since destroying a renderer takes its textures with
// it.
ScaledCopies::~ScaledCopies() {
    for (auto& [k, e] : entries_) drop(e);
    for (auto& [k, e] : solids_) drop(e);
}

// Harmless to repeat: the texture is cleared and its bytes are given back only once.
void ScaledCopies::drop(Entry& e) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    e.texture = nullptr;
    bytes_ -= e.bytes;
    e.bytes = 0;
}

SDL_Texture* ScaledCopies::get(const std::shared_ptr<void>& owner, SDL_Rect from, int w, int h) {
    if (!owner || w <= 0 || h <= 0 || w > kLargestSide || h > kLargestSide) return nullptr;
    Key key{owner.get(), from.x, from.y, from.w, from.h, w, h};
    auto [it, fresh] = entries_.try_emplace(key);
    Entry& e = it->second;
    if (!fresh && e.owner.expired()) drop(e);  // another picture now at the same address
    // A copy is made only for a size asked for again in the same or the next frame, so a picture
    // whose size keeps changing does not fill the cache. First asked for in frame 10, it gets
    // null; in frame 11 it is made; in frame 13 it would start over.
    bool drawnBefore = !fresh && !e.owner.expired() && e.lastUsed + 1 >= frame_;
    e.owner = owner;
    e.lastUsed = frame_;
    if (e.texture || !drawnBefore) return e.texture;

    size_t bytes = static_cast<size_t>(w) * h * 4;
    auto* picture = static_cast<Picture*>(owner.get());
    SDL_Surface* src = picture->surface();
    if (!src || bytes_ + bytes > kMostBytes || from.w <= 0 || from.h <= 0 || from.x < 0 || from.y < 0 ||
        from.x + from.w > src->w || from.y + from.h > src->h)
        return nullptr;
    // The stretch needs both surfaces in one 32-bit format, hence the source's.
    SurfacePtr scaled(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, src->format->format));
    if (!scaled || SDL_SoftStretchLinear(src, &from, scaled.get(), nullptr) != 0) return nullptr;
    e.texture = picture->opaque() ? textureInWindowFormat(renderer_, scaled.get()) : nullptr;
    if (!e.texture) e.texture = SDL_CreateTextureFromSurface(renderer_, scaled.get());
    if (e.texture) e.bytes = bytes, bytes_ += bytes;
    return e.texture;
}

SDL_Texture* ScaledCopies::solid(SDL_Color c, int w, int h) {
    if (w <= 0 || h <= 0 || w > kLargestSide || h > kLargestSide) return nullptr;
    // Alpha is left out of the key, so fills differing only in alpha share one texture.
    auto [it, fresh] = solids_.try_emplace(std::make_tuple(w, h, c.r, c.g, c.b));
    Entry& e = it->second;
    e.lastUsed = frame_;
    // Unlike get(), a failure is remembered for as long as its entry lives.
    if (e.texture || !fresh) return e.texture;  // made, or it could not be
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    const Uint32 format = window ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
    // Without an alpha channel, so that SDL copies it with the one alpha of the fill.
    if (bytes_ + bytes > kMostBytes || SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_ALPHA(format))
        return nullptr;
    // Streaming access, because SDL_LockTexture works on no other kind.
    SDL_Texture* t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* pixels = nullptr;
    int pitch = 0;
    SDL_PixelFormat* pf = SDL_AllocFormat(format);
    if (!t || !pf || SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
        if (pf) SDL_FreeFormat(pf);
        if (t) SDL_DestroyTexture(t);
        return nullptr;
    }
    const Uint32 value = SDL_MapRGB(pf, c.r, c.g, c.b);
    SDL_FreeFormat(pf);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
        std::fill(row, row + w, value);
    }
    SDL_UnlockTexture(t);
    e.texture = t;
    e.bytes = bytes, bytes_ += bytes;
    return t;
}

void ScaledCopies::endFrame() {
    ++frame_;
    for (auto it = solids_.begin(); it != solids_.end();) {
        // An entry last used in frame 10 survives up to frame 130 and goes when the count reaches
        // 131.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            drop(it->second);
            it = solids_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames || it->second.owner.expired()) {
            drop(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace pb::render
