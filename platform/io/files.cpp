// The app's persistent data folder: an override, the environment, or SDL's
// preference path.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/io/services.h"

namespace pb::Files {
namespace {

namespace fs = std::filesystem;

struct DataPath {
    std::string override;  // setPersistentDataPath
    std::string resolved;  // empty until first use
};
DataPath& dataPath() {
    static DataPath d;
    return d;
}

// The override wins, then a non-empty PEBBLE_DATA_DIR, then SDL's folder, and last the current
// folder.
std::string resolveDataPath() {
    if (!dataPath().override.empty()) return dataPath().override;
    if (const char* env = std::getenv("PEBBLE_DATA_DIR"); env && *env) return env;
    if (char* pref = SDL_GetPrefPath("PebbleStudio", "PebbleStreet")) {
        // Copied before SDL's buffer is freed. Trailing slashes are then dropped, but a lone "/"
        // stays.
        std::string p = pref;
        SDL_free(pref);
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    }
    Log::warning(std::string("files: no preference folder (") + SDL_GetError() +
                 "), using the current folder");
    return fs::current_path().string();
}

}  // namespace

// Resolves and creates the folder once, then answers from the cache. If creation fails, the error
// is logged and the path is still returned.
const std::string& persistentDataPath() {
    DataPath& d = dataPath();
    if (d.resolved.empty()) {
        d.resolved = resolveDataPath();
        std::error_code ec;
        fs::create_directories(d.resolved, ec);
        if (ec) Log::error("files: cannot create the data folder " + d.resolved + ": " + ec.message());
    }
    return d.resolved;
}

void setPersistentDataPath(std::string dir) {
    dataPath().override = std::move(dir);
    // Makes the next persistentDataPath() resolve again. References it returned earlier point at
    // this same string and read empty until then.
    dataPath().resolved.clear();
}

}  // namespace pb::Files
