/*
 * Renders strings into white SDL textures and keeps them for reuse. A request is looked up by
 * size, wrap width, alignment and content; on a miss it is drawn with a font that is opened on
 * first need and then kept. Each request stamps its entry with the current frame number, and the
 * call at the end of a frame advances that number and destroys entries left unused too long.
 */
#include "platform/ui/sdl_text.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/sdl_picture.h"

namespace pb::render {

namespace {
constexpr const char* kTypeface = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
// An entry last used on frame 10 survives the endFrame() that reaches 130 and is destroyed by the
// one that reaches 131.
constexpr uint64_t kKeepFrames = 120;
}  // namespace

// Must run while the renderer still exists, because SDL frees a renderer's textures along with it.
TextCache::~TextCache() {
    for (auto& [k, e] : entries_) SDL_DestroyTexture(e.r.texture);
    std::lock_guard lock(fontLock());
    for (auto& [s, f] : fonts_) TTF_CloseFont(f);
}

TTF_Font* TextCache::font(int pixelSize) {
    // Sizes beyond the limits share a font: 2 and 4 both use the one stored under 4.
    pixelSize = std::clamp(pixelSize, 4, 512);
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    // The picture makers may be opening or using the emoji font meanwhile.
    std::lock_guard lock(fontLock());
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    TTF_Font* f = TTF_OpenFont(kTypeface, pixelSize);
    // A failed open is logged once per cache but not stored, so the next call tries again.
    if (!f && !warned_) {
        warned_ = true;
        Log::error(std::string("fonts: cannot open ") + kTypeface + ": " + TTF_GetError());
    }
    if (f) fonts_[pixelSize] = f;
    return f;
}

TextCache::Rendered TextCache::get(const std::string& text, int pixelSize, int wrapWidth, int lineAlign) {
    if (text.empty()) return {};
    // The text comes last, so a slash inside it cannot make two different requests share a key.
    std::string key = std::to_string(pixelSize) + "/" + std::to_string(wrapWidth) + "/" +
                      std::to_string(lineAlign) + "/" + text;
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.r;
    }
    TTF_Font* f = font(pixelSize);
    if (!f) return {};
    SDL_Surface* s = nullptr;
    const SDL_Color white{255, 255, 255, 255};
    if (wrapWidth > 0) {
        TTF_SetFontWrappedAlign(f, lineAlign == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                   : lineAlign == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                                    : TTF_WRAPPED_ALIGN_RIGHT);
        s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(wrapWidth));
    } else {
        s = TTF_RenderUTF8_Blended(f, text.c_str(), white);
    }
    if (!s) return {};
    Rendered r;
    r.texture = SDL_CreateTextureFromSurface(renderer_, s);
    r.w = s->w, r.h = s->h;
    SDL_FreeSurface(s);
    if (!r.texture) return {};
    SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
    // The cache keeps ownership of the texture, so callers must not destroy it and should ask
    // again each frame, which also renews the stamp.
    entries_[key] = {r, frame_};
    return r;
}

int TextCache::measure(const std::string& text, int pixelSize) {
    TTF_Font* f = font(pixelSize);
    int w = 0, h = 0;
    if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

void TextCache::endFrame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            // The texture goes before its entry, which holds the pointer to it; erase() then gives
            // the next valid position.
            SDL_DestroyTexture(it->second.r.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace pb::render
