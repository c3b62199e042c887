#pragma once
// Texts of the UI drawn with SDL_ttf in the game's typeface (Comfortaa
// Bold), cached as textures while they stay on screen.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>

namespace pb::render {

class TextCache {
public:
    explicit TextCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Rendered {
        SDL_Texture* texture = nullptr;  // white text; tint with vertex colours
        int w = 0, h = 0;
    };
    // The text at `pixelSize`, wrapped to `wrapWidth` pixels (0: one line)
    // with lines aligned 0 left, 1 centre, 2 right.
    Rendered get(const std::string& text, int pixelSize, int wrapWidth, int lineAlign);
    // The width of the text on one line (0 if the typeface is missing).
    int measure(const std::string& text, int pixelSize);
    // Forgets textures unused for a while; call once per frame.
    void endFrame();

private:
    TTF_Font* font(int pixelSize);
    struct Entry {
        Rendered r;
        uint64_t lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::string, Entry> entries_;
    uint64_t frame_ = 0;
    bool warned_ = false;
};

}  // namespace pb::render
