// The game's start to its first drawn frame, against a bare SDL program that
// opens a window of the game's size, a renderer and the sound device and
// presents one frame: both run as fresh processes, taking turns, and the
// figures are the medians. Target: the game within 1.3x of the bare program.
// The first frame is the moment a program says so on its error stream (the
// game logs "first frame drawn", the bare program prints the same words).
// The time to each program's end is printed too: it adds the closing of the
// sound device (SDL's dummy driver lets its sound thread finish the buffer it
// sleeps on and then sleep two more: 46 to 69 ms of both) and the game's
// tidying up.
// Both programs are measured twice, with the same drivers each time:
//  - in a window on the X display of DISPLAY (SDL's x11 driver and the
//    renderer both pick there, OpenGL), when there is one: a window and a
//    graphics context to make, as on a phone; the target is judged here;
//  - without a display (SDL's offscreen driver, the software renderer): the
//    first frame of the menu is then drawn by the CPU, which the bare
//    program, clearing its window, never does.
// SDL_VIDEODRIVER in the environment measures that driver alone (judged).
// Sound on SDL_AUDIODRIVER, else the dummy driver. The game's turns share one
// fresh data folder: the first is a first start (nothing in the data
// folder's caches of pictures and sounds yet), printed apart; the medians
// are of them all.
// Usage: bench_startup [RUNS]   (bench_startup --bare is the bare program)
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_build.h"

namespace {

constexpr double kTarget = 1.3;

int bare() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 723, 0);
    if (!w) return 1;
    // The renderer the game picks: software on a virtual display, else accelerated.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool virtualDisplay = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    if (virtualDisplay) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* r = virtualDisplay ? nullptr : SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    bool sound = Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
    SDL_SetRenderDrawColor(r, 40, 120, 200, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    std::fputs("first frame drawn\n", stderr);
    if (sound) Mix_CloseAudio();
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

struct Run {
    double firstFrame = -1;  // seconds from the start to the first frame drawn
    double end = -1;         // to the program's end; negative when it failed
};

// Starts `argv` and times it, reading its error stream for the first frame.
Run run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    Run r;
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buf, sizeof buf)) > 0;) {
        if (r.firstFrame >= 0) continue;
        said.append(buf, static_cast<size_t>(n));
        if (said.find("first frame drawn") != std::string::npos) r.firstFrame = since();
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.firstFrame >= 0) r.end = since();
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Medians {
    double bareFirst = 0, gameFirst = 0, gameFirstStart = 0, bareEnd = 0, gameEnd = 0, gameEndStart = 0;
};

// Both programs `runs` times each, taking turns, on the video driver
// `video`; nothing when either could not run there.
std::optional<Medians> measure(const char* self, const std::string& video, int runs) {
    setenv("SDL_VIDEODRIVER", video.c_str(), 1);
    auto data = std::filesystem::temp_directory_path() / "pebble-bench-startup";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    std::vector<double> gameFirst, gameEnd, bareFirst, bareEnd;
    for (int i = 0; i < runs; ++i) {
        const Run bareRun = run({self, "--bare"});
        const Run gameRun = run({PEBBLE_GAME_BINARY, "--frames", "1", "--data-dir", data.string()});
        if (bareRun.end < 0 || gameRun.end < 0) {
            std::fprintf(stderr, "bench_startup: %s did not run on SDL's %s driver\n",
                         bareRun.end < 0 ? "the bare program" : "the game", video.c_str());
            std::filesystem::remove_all(data);
            return std::nullopt;
        }
        bareFirst.push_back(bareRun.firstFrame), bareEnd.push_back(bareRun.end);
        gameFirst.push_back(gameRun.firstFrame), gameEnd.push_back(gameRun.end);
    }
    std::filesystem::remove_all(data);
    return Medians{median(bareFirst), median(gameFirst), gameFirst.front(),
                   median(bareEnd),   median(gameEnd),   gameEnd.front()};
}

// One driver's figures; `tag` ends each figure's label, so that a reader of
// this output tells the drivers apart.
void print(const Medians& m, const std::string& tag, bool judged) {
    const double ratio = m.gameFirst / m.bareFirst;
    std::printf("  bare SDL program %s (window 1280x723, renderer, mixer, one frame): %.3f s\n", tag.c_str(),
                m.bareFirst);
    std::printf("  pebblestreet --frames 1 %s:                                     %.3f s\n", tag.c_str(),
                m.gameFirst);
    std::printf("  pebblestreet --frames 1 %s, its first start (empty caches):     %.3f s\n", tag.c_str(),
                m.gameFirstStart);
    if (judged)
        std::printf("  ratio %.2fx (target at most %.1fx: %s)\n", ratio, kTarget, ratio <= kTarget ? "met" : "MISSED");
    else
        std::printf("  ratio %.2fx (not judged: the CPU draws the menu's first frame, the bare program only clears)\n",
                    ratio);
    std::printf("  to the end (closing the sound device and tidying up): the bare program %.3f s, the game %.3f s "
                "(its first start %.3f s): %.2fx\n",
                m.bareEnd, m.gameEnd, m.gameEndStart, m.gameEnd / m.bareEnd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--bare") return bare();
    bench::printBuild("bench_startup");
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    setenv("SDL_AUDIODRIVER", std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy", 1);
    std::printf("start to the first drawn frame, medians of %d turns each (audio %s):\n", runs,
                std::getenv("SDL_AUDIODRIVER"));
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) {
        const std::string video = chosen;
        auto m = measure(argv[0], video, runs);
        if (!m) return 1;
        std::printf(" on SDL's %s video driver:\n", video.c_str());
        const bool virtualDisplay = video == "offscreen" || video == "dummy";
        print(*m, virtualDisplay ? "[offscreen]" : "[window]", true);
        return 0;
    }
    const char* display = std::getenv("DISPLAY");
    std::optional<Medians> window;
    if (display && *display) {
        window = measure(argv[0], "x11", runs);
        if (window) {
            std::printf(" in a window on the X display %s (x11 driver, the renderer both pick there):\n", display);
            print(*window, "[window]", true);
        }
    } else {
        std::printf(" in a window: no X display (DISPLAY is not set; scripts/figures starts one with xvfb-run)\n");
    }
    auto offscreen = measure(argv[0], "offscreen", runs);
    if (!offscreen) return 1;
    std::printf(" without a display (offscreen driver, software renderer):\n");
    print(*offscreen, "[offscreen]", !window);
    return 0;
}
