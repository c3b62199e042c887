/*
 * Moves pixels between SDL surfaces and tightly packed RGBA rows. Loading a file and reading a
 * sprite both end in fromSurface, while savePng makes the same row copy the other way. A load or
 * read that finds no surface gives an empty optional, and a failed save gives false.
 */
#include "platform/render/image.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/render/sdl_picture.h"

namespace pb {

namespace {
// Takes four bytes a pixel without looking at the format. Rows are copied one at a time because a
// surface's pitch may be wider than its pixels.
Image fromSurface(SDL_Surface* s) {
    Image img;
    img.width = s->w, img.height = s->h;
    img.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&img.rgba[static_cast<size_t>(y) * s->w * 4],
                    static_cast<Uint8*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * 4);
    return img;
}
}  // namespace

Image::Pixel Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // In an image 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Alpha is ignored, and a point outside the image compares as black.
int Image::distance(int x, int y, int r, int g, int b) const {
    Pixel p = at(x, y);
    return std::max({std::abs(p.r - r), std::abs(p.g - g), std::abs(p.b - b)});
}

std::optional<Image> loadImage(const std::string& path) {
    render::SurfacePtr s = render::toRgba(IMG_Load(path.c_str()));
    if (!s) return std::nullopt;
    return fromSurface(s.get());
}

bool savePng(const Image& image, const std::string& path) {
    render::SurfacePtr s(
        SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) return false;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch,
                    &image.rgba[static_cast<size_t>(y) * image.width * 4],
                    static_cast<size_t>(image.width) * 4);
    return IMG_SavePNG(s.get(), path.c_str()) == 0;
}

std::optional<Image> spritePixels(const Sprite& sprite) {
    render::Picture* p = render::pictureOf(sprite);
    SDL_Surface* s = p ? p->surface() : nullptr;
    if (!s) return std::nullopt;
    return fromSurface(s);
}

}  // namespace pb
