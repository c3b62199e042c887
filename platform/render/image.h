#pragma once
// Plain RGBA images for checking what was drawn: screenshots, PNG files and
// the pixels of a picture, without SDL types.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/assets/assets.h"

namespace pb {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel
    // The pixel at (x, y) counted from the top left, 0..255 per channel
    // (0s outside the image).
    struct Pixel {
        int r = 0, g = 0, b = 0, a = 0;
    };
    Pixel at(int x, int y) const;
    // The largest channel difference to (r, g, b).
    int distance(int x, int y, int r, int g, int b) const;
};

std::optional<Image> loadImage(const std::string& path);
bool savePng(const Image& image, const std::string& path);
// The pixels of a picture (made when first asked for); none for a sprite
// made without one.
std::optional<Image> spritePixels(const Sprite& sprite);

}  // namespace pb
