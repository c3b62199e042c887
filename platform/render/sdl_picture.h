#pragma once
// The pixels behind a Sprite, for the SDL drawing backend. Assets fill
// Sprite::texture with a Picture: the surface is made on first use (emoji
// glyphs, PNG files) or at load time (drawn shapes); the texture is created
// lazily by the backend that draws it.
#include <SDL.h>

#include <functional>
#include <memory>

#include "platform/assets/assets.h"

namespace pb::render {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

class Picture {
public:
    explicit Picture(std::function<SurfacePtr()> make) : make_(std::move(make)) {}
    explicit Picture(SurfacePtr ready) : surface_(std::move(ready)) {}
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The pixels in SDL_PIXELFORMAT_RGBA32 (made on first call; null if that failed).
    SDL_Surface* surface();
    // The texture for `renderer`, created on first use.
    SDL_Texture* texture(SDL_Renderer* renderer);
    // Every pixel is fully opaque (looked at once, on the first call), so
    // the picture can be copied over what lies below instead of blended.
    bool opaque();
    // Forgets the texture (its renderer is going away).
    void dropTexture();
    SDL_Renderer* textureOwner() const { return owner_; }

private:
    std::function<SurfacePtr()> make_;
    SurfacePtr surface_;
    bool tried_ = false;
    int opaque_ = -1;  // not looked at yet
    SDL_Texture* texture_ = nullptr;
    SDL_Renderer* owner_ = nullptr;
};

// The sprite's picture, or null for a sprite made without one.
Picture* pictureOf(const Sprite& s);
// Destroys every texture made for `renderer` (call before destroying it).
void releaseTextures(SDL_Renderer* renderer);

// Without a GPU, SDL scales a picture straight into the window only when
// both have one pixel format; otherwise it converts and scales into scratch
// surfaces on every draw. An opaque picture loses nothing in the window's
// format, so there it is kept in that format. Null when that does not apply
// (a GPU renderer, or a window format of other than four bytes a pixel).
SDL_Texture* textureInWindowFormat(SDL_Renderer* renderer, SDL_Surface* s);
// A magenta and dark checkerboard, for missing pictures.
SurfacePtr checkerSurface(int w, int h);
// A soft white disc, the default particle.
SurfacePtr discSurface(int size);
// Converts any surface to RGBA32 and frees the original (null in, null out).
SurfacePtr toRgba(SDL_Surface* s);

}  // namespace pb::render
