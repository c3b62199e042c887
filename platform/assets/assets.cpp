// The content folder (kept in platform/core/files.h) and the caches of every
// kind of asset.
#include "platform/assets/assets.h"

#include <future>
#include <vector>

#include "platform/core/files.h"

namespace pb::Assets {

const std::string& contentDir() { return Files::contentDir(); }

void setContentDir(std::string dir) {
    Files::setContentDir(std::move(dir));
    clearCache();
}

std::vector<std::future<void>> readLibrariesAhead() {
    std::vector<std::future<void>> reading;
    for (void (*read)() : {detail::readShapeLibrary, detail::readAnimationLibrary, detail::readSoundLibrary})
        reading.push_back(std::async(std::launch::async, read));
    return reading;
}

void clearCache() {
    detail::clearPictures();
    detail::clearSounds();
    detail::clearAnimations();
}

}  // namespace pb::Assets
