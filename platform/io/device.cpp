/*
 * Keeps the device's state as the game sees it: network reachability, opened links and the wish to
 * quit. The values live in one shared State that setters change and queries read, so a test can
 * drive them without real hardware. Only openUri() reaches the system, and only for web links when
 * opening is allowed.
 */
#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/io/services.h"

namespace pb::Device {
namespace {

struct State {
    bool online = true;
    bool quit = false;
    std::optional<bool> externalOpening;  // unset: decided by the display
    std::vector<std::string> opened;
};
// Built on first use, so it is ready even for calls made while other statics are being set up.
State& state() {
    static State s;
    return s;
}

// An unset SDL_VIDEODRIVER counts as a real display.
bool hasRealDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
}

// "HTTPS://x" and "https://x" alike.
std::string schemeOf(const std::string& uri) {
    size_t colon = uri.find(':');
    if (colon == std::string::npos) return "";
    std::string s = uri.substr(0, colon);
    // tolower() is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

Reachability internetReachability() {
    return state().online ? Reachability::ViaLocalArea : Reachability::NotReachable;
}

void setOnline(bool online) { state().online = online; }

void openUri(const std::string& uri) {
    State& s = state();
    // Recorded before any check, so openedUris() also lists links that were refused or failed.
    s.opened.push_back(uri);
    std::string scheme = schemeOf(uri);
    bool web = scheme == "http" || scheme == "https";
    if (!web) {
        Log::info("device: no handler for \"" + uri + "\" on this platform; not opened");
        return;
    }
    // A value from setExternalOpening() wins over the guess from the display.
    if (!s.externalOpening.value_or(hasRealDisplay())) {
        Log::info("device: would open \"" + uri + "\" (no display)");
        return;
    }
    // SDL returns 0 on success. A failure is only logged; the caller isn't told.
    if (SDL_OpenURL(uri.c_str()) != 0)
        Log::warning("device: cannot open \"" + uri + "\": " + SDL_GetError());
    else
        Log::info("device: opened \"" + uri + "\"");
}

const std::vector<std::string>& openedUris() { return state().opened; }
void setExternalOpening(bool on) { state().externalOpening = on; }

// A fresh run: online, nothing opened, no quit asked for.
PB_CLASS_STATE_RESET(DeviceState, { state() = State{}; });

// Only raises a flag, which stays up until resetQuit() or a state reset; the main loop has to ask
// for it.
void quit() { state().quit = true; }
bool quitRequested() { return state().quit; }
void resetQuit() { state().quit = false; }

}  // namespace pb::Device
