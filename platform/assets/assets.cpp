// The content folder (kept in platform/core/files.h) and the caches of every
// kind of asset.
#include "platform/assets/assets.h"

#include "platform/core/files.h"

namespace pb::Assets {

const std::string& contentDir() { return Files::contentDir(); }

void setContentDir(std::string dir) {
    Files::setContentDir(std::move(dir));
    clearCache();
}

void clearCache() {
    detail::clearPictures();
    detail::clearSounds();
    detail::clearAnimations();
}

}  // namespace pb::Assets
