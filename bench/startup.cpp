// The game's start to its first drawn frame, against a bare SDL program that
// opens a window of the game's size, a renderer and the sound device and
// presents one frame: both run as fresh processes, taking turns, and the
// figures are the medians. Target: the game within 1.3x of the bare program.
// Both use the same drivers (SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy
// unless the environment sets them). The game's turns share one fresh data
// folder: the first is a first start (nothing in the data folder's caches of
// pictures and sounds yet), printed apart; the median is of them all.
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
    if (sound) Mix_CloseAudio();
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

// Seconds from starting `argv` to its end; negative when it failed.
double runSeconds(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--bare") return bare();
    bench::printBuild("bench_startup");
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    setenv("SDL_VIDEODRIVER", std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "offscreen",
           1);
    setenv("SDL_AUDIODRIVER", std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy", 1);
    auto data = std::filesystem::temp_directory_path() / "pebble-bench-startup";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    std::vector<double> game, sdl;
    for (int i = 0; i < runs; ++i) {
        sdl.push_back(runSeconds({argv[0], "--bare"}));
        game.push_back(runSeconds({PEBBLE_GAME_BINARY, "--frames", "1", "--data-dir", data.string()}));
        if (sdl.back() < 0 || game.back() < 0) {
            std::fprintf(stderr, "bench_startup: %s did not run\n",
                         sdl.back() < 0 ? "the bare program" : "the game");
            return 1;
        }
    }
    std::filesystem::remove_all(data);
    double g = median(game), b = median(sdl);
    std::printf("start to first drawn frame and exit, median of %d turns each (video %s, audio %s):\n", runs,
                std::getenv("SDL_VIDEODRIVER"), std::getenv("SDL_AUDIODRIVER"));
    std::printf("  bare SDL program (window 1280x723, renderer, mixer, one frame): %.3f s\n", b);
    std::printf("  pebblestreet --frames 1:                                      %.3f s\n", g);
    std::printf("  pebblestreet --frames 1, its first start (empty caches):      %.3f s\n", game.front());
    std::printf("  ratio %.2fx (target at most %.1fx: %s)\n", g / b, kTarget,
                g / b <= kTarget ? "met" : "MISSED");
    return 0;
}
