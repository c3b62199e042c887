#pragma once
// The pixels behind a Sprite, for the SDL drawing backend. Assets fill
// Sprite::texture with a Picture: the surface of an emoji glyph or a drawn
// shape is made when something first wants it (never headless unless a test
// asks), PNG files are read at load time; the texture is created lazily by
// the backend that draws it.
//
// Once a drawing backend exists (startPictureMakers), pictures are made
// ahead on the picture makers' threads, so that the first frame of a scene
// mostly finds its pixels ready; a picture still waiting when it is drawn is
// made on the spot (or waited for when a maker is at it), so a frame never
// shows a picture unfinished or wrong.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/assets/assets.h"

namespace pb::render {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

class Picture {
public:
    // `make` may run on a picture maker's thread: it must not touch the
    // renderer or anything else of the main thread's.
    explicit Picture(std::function<SurfacePtr()> make) : make_(std::move(make)) {}
    explicit Picture(SurfacePtr ready) : surface_(std::move(ready)), state_(State::Made), made_(true) {}
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The pixels in SDL_PIXELFORMAT_RGBA32: made here when nobody has made
    // them yet, waited for while a maker thread is at them; made once (null
    // if that failed). Safe to call from any thread.
    SDL_Surface* surface();
    // The pixels have been made (never waits).
    bool made() const;
    // A picture maker's thread: makes the pixels unless someone has.
    void makeQueued();
    // The texture for `renderer`, created on first use.
    SDL_Texture* texture(SDL_Renderer* renderer);
    // Every pixel is fully opaque (looked at once, on the first call), so
    // the picture can be copied over what lies below instead of blended.
    bool opaque();
    // The one colour of every pixel of `part` (in the picture's pixels), when
    // they are all the same: that part, however scaled, draws as a rectangle
    // of that colour (the middle of a nine-slice panel, a plain picture).
    // Each part is looked at once.
    std::optional<SDL_Color> oneColourIn(SDL_Rect part);
    // The colour of each row of `part`, top first, when every row is all one
    // colour (a sky or a floor shaded from top to bottom): that part, however
    // scaled, draws as bands of those colours. Null otherwise. Each part is
    // looked at once.
    const std::vector<SDL_Color>* rowColoursIn(SDL_Rect part);
    // Forgets the texture (its renderer is going away).
    void dropTexture();
    SDL_Renderer* textureOwner() const { return owner_; }

private:
    enum class State { Waiting, Making, Made };
    // The pixels in SDL_PIXELFORMAT_RGBA32 when they hold all of `part`, else null.
    SDL_Surface* pixelsHolding(SDL_Rect part);
    // With the lock held and the picture waiting: makes the pixels, the
    // lock let go meanwhile.
    void makeHere(std::unique_lock<std::mutex>& lock);
    std::function<SurfacePtr()> make_;
    SurfacePtr surface_;
    std::mutex mutex_;
    std::condition_variable madeSignal_;
    State state_ = State::Waiting;
    std::atomic<bool> made_{false};  // state_ is Made (read without the lock)
    int opaque_ = -1;  // not looked at yet
    std::map<std::tuple<int, int, int, int>, std::optional<SDL_Color>> oneColour_;  // by part
    std::map<std::tuple<int, int, int, int>, std::optional<std::vector<SDL_Color>>> rowColours_;  // by part
    SDL_Texture* texture_ = nullptr;
    SDL_Renderer* owner_ = nullptr;
};

// The sprite's picture, or null for a sprite made without one.
Picture* pictureOf(const Sprite& s);
// A picture whose pixels `make` makes: made ahead on the picture makers'
// threads once they run, else when first wanted.
std::shared_ptr<Picture> madeLater(std::function<SurfacePtr()> make);
// A drawing backend exists: from now on pictures are made ahead, those
// already loaded first (in the order they were loaded). Called by every
// SceneDrawer; the threads stop when the program ends.
void startPictureMakers();
// Guards SDL_ttf's shared state: opening and closing fonts, and using the
// emoji font, which the picture makers share with the main thread.
std::mutex& fontLock();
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
// An RGBA32 surface as bytes (its width and height, then its rows), and a
// surface to read such bytes back into: `head` is their first 8 bytes, and
// `pixelBytes` how many follow; null when they do not make a whole surface.
// Its pixels take the rows as they are.
std::string surfaceBytes(const SDL_Surface& s);
SurfacePtr surfaceToFill(std::string_view head, size_t pixelBytes);

}  // namespace pb::render
