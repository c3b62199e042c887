// The content folder and the caches of every kind of asset.
#include "platform/assets/assets.h"

#include <cstdlib>

namespace pb::Assets {
namespace {

std::string& contentDirStorage() {
    static std::string dir = [] {
        const char* env = std::getenv("PEBBLE_CONTENT_DIR");
        return std::string(env && *env ? env : PEBBLE_CONTENT_DIR);
    }();
    return dir;
}

}  // namespace

const std::string& contentDir() { return contentDirStorage(); }

void setContentDir(std::string dir) {
    contentDirStorage() = std::move(dir);
    clearCache();
}

void clearCache() {
    detail::clearPictures();
    detail::clearSounds();
    detail::clearAnimations();
}

}  // namespace pb::Assets
