#pragma once
// The game's window and how each frame reaches it. One Presentation owns an
// SDL window and renderer (accelerated with vsync when the system has one,
// software otherwise; SDL's offscreen driver works too). Attached to a World
// it draws every frame (through the World's DrawStep, see engine.h), feeds
// SDL's events in as input and keeps the game area letterboxed at 85:48.
//
//   World world;
//   registerEngineSystems(world);
//   auto window = Presentation::create({}, &error);
//   window->attach(world);
//   while (!world.system<InputSystem>()->quitRequested()) {
//       world.step(window->pace());
//       if (++frames == n) window->screenshot("out.png");
//   }
#include <memory>
#include <optional>
#include <string>

#include "platform/input/sdl_input.h"
#include "platform/render/image.h"

namespace pb {

class World;

struct WindowOptions {
    int width = 1280, height = 723;  // the window's size in pixels
    std::string title = "Pebble Street";
    bool resizable = true;
    bool vsync = true;
    bool software = false;  // skip looking for an accelerated renderer
    bool hidden = false;    // no visible window (benchmarks, tools)
};

class Presentation {
public:
    // Opens the window; null and a one-line reason on failure. It touches no
    // World and no game state (the screen's size is set by attach), so a
    // scene may load on another thread meanwhile.
    static std::unique_ptr<Presentation> create(const WindowOptions& options, std::string* error = nullptr);
    ~Presentation();
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // Draws `world` every frame and, with `readInput`, makes the window its
    // input source (without, the window's events are still pumped so that
    // it stays responsive; see closeRequested()). The World needs the engine
    // systems (registerEngineSystems); without them this logs and attaches
    // nothing. Detach before destroying the World (the Presentation
    // detaches itself from the current World when it goes first).
    void attach(World& world, bool readInput = true);
    void detach(World& world);

    // Draws and shows one frame of the attached world now.
    void drawFrame();
    // Writes the frame as it is now to a PNG file (drawn again, so it can be
    // called at any time between frames). False and a log line on failure.
    bool screenshot(const std::string& path);
    // The frame as it is now, drawn again and read back (opaque pixels).
    std::optional<Image> capture();

    // Waits until the next frame is due: vsync paces presenting, otherwise
    // this sleeps to 60 frames a second. Returns the real seconds since the
    // previous call (at most a tenth of a second, so a stall does not jump
    // the game ahead).
    float pace();

    // The window was closed while the World read another input source.
    bool closeRequested() const;

    GameArea gameArea() const;
    bool isSoftware() const;
    bool hasVsync() const;
    std::string rendererName() const;
    // Number of things drawn and batches in the last frame.
    int lastItems() const;
    int lastBatches() const;

    struct Impl;

private:
    explicit Presentation(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pb
