#pragma once
// Pictures scaled ahead of drawing, for SDL's software renderer. Without a
// GPU, every scaled draw filters the whole picture again (the wall and the
// floor, a million pixels a frame); a copy kept at the size it is drawn is
// only copied. A copy is made once a picture is drawn at one size two frames
// running, so things that grow and shrink every frame keep the plain path,
// and copies not drawn for a while are forgotten.
#include <SDL.h>

#include <map>
#include <memory>
#include <tuple>

namespace pb::render {

class Picture;

class ScaledCopies {
public:
    explicit ScaledCopies(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~ScaledCopies();
    ScaledCopies(const ScaledCopies&) = delete;
    ScaledCopies& operator=(const ScaledCopies&) = delete;

    // The part `from` of `owner`'s picture (in its pixels) scaled to w x h
    // pixels, or null while there is none (not drawn at this size on the
    // frame before, too large, or the picture has no pixels).
    SDL_Texture* get(const std::shared_ptr<void>& owner, SDL_Rect from, int w, int h);
    // A w x h picture all of the opaque colour `c`, in the window's format,
    // or null when there can be none. Copied with the alpha of a see-through
    // fill it looks the same as that fill and costs a third of it (the
    // screen cover while a scene fades in or out).
    SDL_Texture* solid(SDL_Color c, int w, int h);
    // Forgets copies unused for a while; call once per frame.
    void endFrame();

private:
    using Key = std::tuple<const void*, int, int, int, int, int, int>;
    struct Entry {
        std::weak_ptr<void> owner;  // the picture, to notice it has gone
        SDL_Texture* texture = nullptr;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    void drop(Entry& e);

    SDL_Renderer* renderer_;
    std::map<Key, Entry> entries_;
    std::map<std::tuple<int, int, Uint8, Uint8, Uint8>, Entry> solids_;
    size_t bytes_ = 0;
    uint64_t frame_ = 1;
};

}  // namespace pb::render
