/*
 * Opens an SDL window with a renderer and shows a World's frames in it. create() builds the parts
 * in an Impl and returns null if the video, window or renderer cannot be had. attach() then links
 * the window to the World's DrawStep, which calls drawFrame() once a frame. Both drawFrame() and
 * capture() go through Impl::render(), which measures the game area, passes its size to Screen and
 * draws the scene. The caller takes the time step for each frame from pace().
 */
#include "platform/app/presentation.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/sdl_draw.h"
#include "platform/render/sdl_picture.h"
#include "platform/scene/world.h"

namespace pb {

namespace {
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kLongestFrame = 0.1f;
constexpr int kMinWidth = 340, kMinHeight = 192;
// The program's start, near enough: set before main runs.
const std::chrono::steady_clock::time_point g_programStart = std::chrono::steady_clock::now();
// One flag for the whole program, so the start-up time is logged once however many windows open.
bool g_firstFrameShown = false;
}  // namespace

// Owns the window, renderer and drawer. The World is borrowed, and null while detached.
struct Presentation::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<render::SceneDrawer> drawer;
    World* world = nullptr;
    bool readInput = false;
    bool software = false, vsync = false;
    bool closeRequested = false;
    std::string name;
    Uint64 lastPace = 0;

    // When the graphics device is lost (Android after a pause, Direct3D) the
    // textures are gone: forget them, and they are made again when drawn.
    static int onEvent(void* self, SDL_Event* e) {
        auto* impl = static_cast<Impl*>(self);
        // Only marks the loss: the drawer is replaced in render(), before it next draws.
        if (e->type == SDL_RENDER_DEVICE_RESET || e->type == SDL_RENDER_TARGETS_RESET)
            impl->devicesLost = true;
        return 0;
    }
    bool devicesLost = false;

    ~Impl() {
        // The watch holds a pointer to this Impl, so it is removed first. Then the drawer goes
        // before the renderer it draws with, and the renderer before its window.
        SDL_DelEventWatch(&Impl::onEvent, this);
        drawer.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }

    GameArea area() const {
        int w = 1, h = 1;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        return fitGameArea(w, h);
    }

    // Keeps the window responsive when the World reads another input source.
    void pumpOnly() {
        SDL_Event e;
        // Empties the whole queue, and events other than a close are dropped.
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
                closeRequested = true;
    }

    void render() {
        if (devicesLost) {
            devicesLost = false;
            drawer = std::make_unique<render::SceneDrawer>(renderer);
        }
        // Measured for every frame, so a resized window takes effect at the next one.
        GameArea a = area();
        Screen::setSize(a.w, a.h);
        if (world) drawer->draw(*world, a);
    }
};

Presentation::Presentation(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Presentation::~Presentation() {
    // The pointer is only compared here. detach() follows it just when it is still the current
    // World, since one destroyed earlier must not be touched.
    if (impl_->world && World::current() == impl_->world) detach(*impl_->world);
}

std::unique_ptr<Presentation> Presentation::create(const WindowOptions& o, std::string* error) {
    // Adds SDL's last error to the reason. On return the half-built Impl goes out of scope, and
    // its destructor closes whatever was opened so far.
    auto fail = [&](std::string why) -> std::unique_ptr<Presentation> {
        why += std::string(": ") + SDL_GetError();
        Log::error("window: " + why);
        if (error) *error = why;
        return nullptr;
    };
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail("cannot start SDL's video");
    {
        // The picture makers may be drawing emoji glyphs already.
        std::lock_guard lock(render::fontLock());
        if (!TTF_WasInit()) TTF_Init();
    }
    IMG_Init(IMG_INIT_PNG);
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    // SDL reads this hint when a texture is made, so it is set before anything is drawn.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    auto impl = std::make_unique<Impl>();
    Uint32 flags =
        (o.resizable ? SDL_WINDOW_RESIZABLE : 0) | (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // A width of 200 opens at 340: the smallest size holds from the start and, through the call
    // below, for later resizing.
    impl->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(o.width, kMinWidth), std::max(o.height, kMinHeight), flags);
    if (!impl->window) return fail("cannot open the window");
    SDL_SetWindowMinimumSize(impl->window, kMinWidth, kMinHeight);

    const char* driver = SDL_GetCurrentVideoDriver();
    bool virtualDisplay =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // On a virtual display the window's pixels stay in memory: a software
    // framebuffer, never one behind a GL context.
    if (virtualDisplay) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!o.software && !virtualDisplay)
        impl->renderer = SDL_CreateRenderer(
            impl->window, -1, SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    // Reached when software was asked for, on a virtual display, and when no accelerated renderer
    // could be made.
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) return fail("cannot create a renderer");
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);

    SDL_RendererInfo info{};
    SDL_GetRendererInfo(impl->renderer, &info);
    impl->name = info.name ? info.name : "?";
    impl->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // What SDL granted, not what was asked for. pace() relies on it: if it were true where
    // presenting does not wait, nothing would hold the loop back.
    impl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !virtualDisplay;
    impl->drawer = std::make_unique<render::SceneDrawer>(impl->renderer);
    // The Impl stays at the same heap address when its ownership passes to the Presentation, so
    // this pointer remains valid.
    SDL_AddEventWatch(&Impl::onEvent, impl.get());
    Log::info("window: " + std::to_string(o.width) + "x" + std::to_string(o.height) + " with the " +
              impl->name + " renderer" + (impl->vsync ? " (vsync)" : ""));
    return std::unique_ptr<Presentation>(new Presentation(std::move(impl)));
}

void Presentation::attach(World& world, bool readInput) {
    DrawStep* draw = world.system<DrawStep>();
    InputSystem* input = world.system<InputSystem>();
    // Checked before anything is changed, so a refused attach leaves both the window and the World
    // as they were.
    if (!draw || (readInput && !input)) {
        Log::error("the window cannot show a World without the engine systems (registerEngineSystems)");
        return;
    }
    // The screen's size is the World's to read from here on (the window may
    // have been opened while a scene was loading on another thread).
    GameArea a = impl_->area();
    Screen::setSize(a.w, a.h);
    impl_->world = &world;
    impl_->readInput = readInput;
    draw->setPresentation(this);
    if (readInput) input->setSource(std::make_shared<SdlInput>(impl_->window, impl_->renderer));
}

void Presentation::detach(World& world) {
    if (impl_->world != &world) return;
    // Another Presentation may have attached to this World since, and its link is left in place.
    if (DrawStep* draw = world.system<DrawStep>(); draw && draw->presentation() == this)
        draw->setPresentation(nullptr);
    if (InputSystem* input = world.system<InputSystem>(); input && impl_->readInput)
        input->setSource(nullptr);
    impl_->world = nullptr;
}

void Presentation::drawFrame() {
    // With readInput the World's input source needs the events, and emptying the queue here would
    // take them from it.
    if (!impl_->readInput) impl_->pumpOnly();
    impl_->render();
    SDL_RenderPresent(impl_->renderer);
    if (!g_firstFrameShown) {
        g_firstFrameShown = true;
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_programStart);
        Log::info("first frame drawn " + std::to_string(std::lround(ms.count())) + " ms after the start");
    }
}

std::optional<Image> Presentation::capture() {
    // Drawn again without presenting, because SDL does not promise the back buffer's contents
    // after a present.
    impl_->render();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    Image img;
    img.width = w, img.height = h;
    // The cast comes first so that the product is worked out in size_t and not in int.
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w * 4) != 0) {
        Log::error(std::string("screenshot: cannot read the frame: ") + SDL_GetError());
        return std::nullopt;
    }
    // Fully opaque, whatever the backend left in the alpha channel.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

bool Presentation::screenshot(const std::string& path) {
    auto img = capture();
    // capture() has already logged the reason.
    if (!img) return false;
    if (!savePng(*img, path)) {
        Log::error("screenshot: cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    Log::info("screenshot: wrote " + path);
    return true;
}

float Presentation::pace() {
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 now = SDL_GetPerformanceCounter();
    // The first call has no earlier moment to measure from, so it returns one nominal frame.
    if (impl_->lastPace == 0) {
        impl_->lastPace = now;
        return static_cast<float>(kFrameSeconds);
    }
    if (!impl_->vsync) {
        // With 1000 ticks a second and a last call at 5000, the frame is due at 5016. At 5010 this
        // sleeps 6 ms, then reads the clock again, as a sleep may run over.
        Uint64 due = impl_->lastPace + static_cast<Uint64>(kFrameSeconds * freq);
        if (now < due) {
            std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(due - now) / freq));
            now = SDL_GetPerformanceCounter();
        }
    }
    double dt = static_cast<double>(now - impl_->lastPace) / freq;
    // Counted from the real time and not from the due time, so a late frame is not made up by
    // shorter ones. After a stall of 0.5 s the call returns 0.1 and the other 0.4 is dropped.
    impl_->lastPace = now;
    return std::min(static_cast<float>(dt), kLongestFrame);
}

bool Presentation::closeRequested() const { return impl_->closeRequested; }
GameArea Presentation::gameArea() const { return impl_->area(); }
// This, hasVsync() and rendererName() return what create() recorded, while gameArea() asks the
// renderer anew.
bool Presentation::isSoftware() const { return impl_->software; }
bool Presentation::hasVsync() const { return impl_->vsync; }
std::string Presentation::rendererName() const { return impl_->name; }
// capture() uses the same drawer, so after a screenshot the counts come from that drawing.
int Presentation::lastItems() const { return impl_->drawer->stats().items; }
int Presentation::lastBatches() const { return impl_->drawer->stats().batches; }

}  // namespace pb
