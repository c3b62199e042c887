// Pictures' surfaces and their textures for the SDL backend.
#include "platform/render/sdl_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace pb::render {

namespace {
// Pictures holding a texture, so that the textures go before their renderer.
std::vector<Picture*>& withTextures() {
    static std::vector<Picture*> v;
    return v;
}
void forget(Picture* p) {
    // A picture that is not listed leaves the vector unchanged.
    auto& v = withTextures();
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

// The picture makers: a few threads that make pictures' pixels ahead of
// their first drawing, oldest first. Before start() (no drawing backend yet:
// headless runs, tests, tools) pictures only wait in a list, and nothing is
// made unless something asks for it.
class Makers {
public:
    // Sets the flag under the lock so that no maker can miss it between testing and sleeping, then
    // waits for each thread to finish the picture it is on. Pictures still queued are left unmade.
    ~Makers() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    void add(std::weak_ptr<Picture> p) {
        {
            std::lock_guard lock(mutex_);
            // The limit doubles with what survives, so the sweep stays rare: 50 live pictures left
            // put the next one at 100 entries, 10 left put it back at 64.
            if (queue_.size() >= pruneAt_) {
                // Pictures dropped before anyone made them (a cleared cache).
                std::erase_if(queue_, [](auto& w) { return w.expired(); });
                pruneAt_ = std::max<size_t>(64, queue_.size() * 2);
            }
            queue_.push_back(std::move(p));
        }
        if (running_) wake_.notify_one();
    }

    // Pictures queued earlier need no wake-up: a new thread tests the queue before it first
    // sleeps. Later calls return at once.
    void start() {
        std::lock_guard lock(mutex_);
        if (running_) return;
        running_ = true;
        unsigned cores = std::thread::hardware_concurrency();
        // Leaves one core for the main thread: 8 cores give 4 makers, 4 give 3, and 1 or an
        // unknown count (0) gives 1.
        unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // Tested before the queue is touched, so stopping wins over pictures still waiting.
            if (stop_) return;
            std::weak_ptr<Picture> next = std::move(queue_.front());
            queue_.pop_front();
            // Makes the picture without the queue's lock, so that add() and the other makers need
            // not wait for it.
            lock.unlock();
            // The strong reference keeps the picture alive while it is made, and goes before the
            // lock is taken again. One that was already dropped is skipped.
            if (auto p = next.lock()) p->makeQueued();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<Picture>> queue_;
    size_t pruneAt_ = 64;
    // Atomic because add() reads it after letting go of the mutex.
    std::atomic<bool> running_{false};
    bool stop_ = false;
    std::vector<std::thread> threads_;
};
Makers& makers() {
    static Makers m;
    return m;
}
}  // namespace

std::mutex& fontLock() {
    // Never destroyed: a maker finishing a glyph while the program ends may
    // still take it.
    static std::mutex* m = new std::mutex;
    return *m;
}

std::shared_ptr<Picture> madeLater(std::function<SurfacePtr()> make) {
    auto p = std::make_shared<Picture>(std::move(make));
    // The queue takes only a weak reference, so waiting there does not keep a picture alive.
    makers().add(p);
    return p;
}

void startPictureMakers() { makers().start(); }

// Also takes the picture off the list of texture holders, so releaseTextures() cannot meet a dead
// pointer.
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
    // A texture that could not be filled is destroyed here; callers take null as the sign to
    // create an ordinary texture from the surface.
    if (t && SDL_UpdateTexture(t, nullptr, converted->pixels, converted->pitch) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    return t;
}

SDL_Surface* Picture::surface() {
    // The acquire pairs with the release in makeHere(): whoever sees true also sees the finished
    // surface_, without locking.
    if (made_.load(std::memory_order_acquire)) return surface_.get();
    std::unique_lock lock(mutex_);
    if (state_ == State::Waiting) makeHere(lock);
    // Passes straight through after makeHere() above; it blocks only while another thread is in
    // the Making state.
    madeSignal_.wait(lock, [&] { return state_ == State::Made; });
    return surface_.get();
}

bool Picture::made() const { return made_.load(std::memory_order_acquire); }

void Picture::makeQueued() {
    std::unique_lock lock(mutex_);
    // Does not wait when another thread is already making the pixels, so the maker goes on to its
    // next picture.
    if (state_ == State::Waiting) makeHere(lock);
}

// Moves the state from Waiting to Making to Made, never back, so the make function runs at most
// once. A null result counts as Made too, and is not tried again.
void Picture::makeHere(std::unique_lock<std::mutex>& lock) {
    state_ = State::Making;
    // Moved into a local, so that whatever the function captured is freed when this returns, not
    // kept for the picture's life.
    std::function<SurfacePtr()> make = std::move(make_);
    lock.unlock();
    SurfacePtr made = make ? make() : nullptr;
    lock.lock();
    surface_ = std::move(made);
    state_ = State::Made;
    // Set only after surface_ is in place, since surface() reads it without the lock.
    made_.store(true, std::memory_order_release);
    madeSignal_.notify_all();
}

SDL_Texture* Picture::texture(SDL_Renderer* renderer) {
    if (texture_ && owner_ == renderer) return texture_;
    // A texture belongs to one renderer, so one made for another is destroyed first; switching
    // between two renderers would remake it each time.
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
        // No pixels, or another pixel format, counts as not opaque. The result is kept as 0 or 1,
        // with -1 meaning not looked at.
        opaque_ = s && s->format->format == SDL_PIXELFORMAT_RGBA32;
        for (int y = 0; opaque_ && y < s->h; ++y) {
            // Steps by pitch because rows may be padded. RGBA32 holds bytes in the order R, G, B,
            // A, so alpha is byte 3 of each pixel.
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

SDL_Surface* Picture::pixelsHolding(SDL_Rect part) {
    SDL_Surface* s = surface();
    if (!s || s->format->format != SDL_PIXELFORMAT_RGBA32 || part.w <= 0 || part.h <= 0 || part.x < 0 ||
        part.y < 0 || part.x + part.w > s->w || part.y + part.h > s->h)
        return nullptr;
    return s;
}

std::optional<SDL_Color> Picture::oneColourIn(SDL_Rect part) {
    auto key = std::make_tuple(part.x, part.y, part.w, part.h);
    if (auto it = oneColour_.find(key); it != oneColour_.end()) return it->second;
    // Stores the empty answer first, so that every early return below leaves "not one colour"
    // remembered for this part.
    std::optional<SDL_Color>& found = oneColour_[key];
    SDL_Surface* s = pixelsHolding(part);
    if (!s) return found;
    const auto* first = static_cast<const Uint8*>(s->pixels) + part.y * s->pitch + part.x * 4;
    for (int y = part.y; y < part.y + part.h; ++y) {
        const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        // Compares all four bytes, so a difference in alpha alone also counts as another colour.
        for (int x = part.x; x < part.x + part.w; ++x)
            if (std::memcmp(row + x * 4, first, 4) != 0) return found;
    }
    found = SDL_Color{first[0], first[1], first[2], first[3]};
    return found;
}

const std::vector<SDL_Color>* Picture::rowColoursIn(SDL_Rect part) {
    auto key = std::make_tuple(part.x, part.y, part.w, part.h);
    if (auto it = rowColours_.find(key); it != rowColours_.end()) return it->second ? &*it->second : nullptr;
    // An empty entry stands for "no" until the whole part has passed. Map entries stay where they
    // are as others are added, so the returned pointer holds for the picture's life.
    std::optional<std::vector<SDL_Color>>& found = rowColours_[key];
    SDL_Surface* s = pixelsHolding(part);
    if (!s) return nullptr;
    std::vector<SDL_Color> rows;
    rows.reserve(static_cast<size_t>(part.h));
    for (int y = part.y; y < part.y + part.h; ++y) {
        const auto* first = static_cast<const Uint8*>(s->pixels) + y * s->pitch + part.x * 4;
        // Each row is compared with its own first pixel, not with the row above; a single
        // differing pixel ends the search.
        for (int x = 1; x < part.w; ++x)
            if (std::memcmp(first + x * 4, first, 4) != 0) return nullptr;
        rows.push_back(SDL_Color{first[0], first[1], first[2], first[3]});
    }
    found = std::move(rows);
    return &*found;
}

void Picture::dropTexture() {
    if (!texture_) return;
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    owner_ = nullptr;
    forget(this);
}

// The cast is unchecked: the sprite's texture must hold a Picture or be null.
Picture* pictureOf(const Sprite& s) { return static_cast<Picture*>(s.texture.get()); }

void releaseTextures(SDL_Renderer* renderer) {
    // Works on a copy, because dropTexture() erases from the list being walked.
    std::vector<Picture*> all = withTextures();
    for (Picture* p : all)
        if (p->textureOwner() == renderer) p->dropTexture();
}

SurfacePtr toRgba(SDL_Surface* s) {
    if (!s) return nullptr;
    SurfacePtr out(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0));
    // Freed even when the conversion fails, so the caller must not use `s` afterwards.
    SDL_FreeSurface(s);
    return out;
}

std::string surfaceBytes(const SDL_Surface& s) {
    // A 2 by 3 surface gives 8 + 2 * 3 * 4 = 32 bytes. The surface must have four bytes a pixel.
    std::string out(8 + static_cast<size_t>(s.w) * s.h * 4, '\0');
    const uint32_t size[2] = {static_cast<uint32_t>(s.w), static_cast<uint32_t>(s.h)};
    std::memcpy(out.data(), size, 8);
    // Copied row by row to leave out any padding between rows.
    for (int y = 0; y < s.h; ++y)
        std::memcpy(out.data() + 8 + static_cast<size_t>(y) * s.w * 4,
                    static_cast<const Uint8*>(s.pixels) + static_cast<size_t>(y) * s.pitch,
                    static_cast<size_t>(s.w) * 4);
    return out;
}

SurfacePtr surfaceToFill(std::string_view head, size_t pixelBytes) {
    uint32_t size[2] = {0, 0};
    if (head.size() != 8) return nullptr;
    std::memcpy(size, head.data(), 8);
    // The side limit is tested before the sizes become ints, and the product is worked out in
    // size_t so that it cannot wrap at 32 bits.
    if (size[0] < 1 || size[1] < 1 || size[0] > 16384 || size[1] > 16384 ||
        pixelBytes != static_cast<size_t>(size[0]) * size[1] * 4)
        return nullptr;
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(size[0]), static_cast<int>(size[1]), 32,
                                                SDL_PIXELFORMAT_RGBA32));
    // Its rows one after another, as the bytes hold them.
    if (!s || s->pitch != s->w * 4) return nullptr;
    return s;
}

SurfacePtr checkerSurface(int w, int h) {
    w = std::max(w, 1), h = std::max(h, 1);
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) return nullptr;
    // About eight cells along the shorter side, but at least 4 pixels each: 64 by 64 gives cells
    // of 8, 16 by 16 gives 4 rather than 2.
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
            // Measured from the pixel's middle. With size 4, pixel (1,1) lies at 0.35 and the
            // corner (0,0) at 1.06, which the clamp turns into alpha 0.
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;  // 0 centre, 1 edge
            float a = std::clamp(1.f - d, 0.f, 1.f);
            Uint8* p = row + x * 4;
            p[0] = p[1] = p[2] = 255;
            // The square root keeps the disc fuller towards its edge: a distance of 0.75 gives
            // alpha 128, where a straight fade would give 64.
            p[3] = static_cast<Uint8>(std::lround(std::sqrt(a) * 255.f));
        }
    }
    return s;
}

}  // namespace pb::render
