// The animation clips that Assets::animation serves by name: every clip file
// of the content folder, read on first use, and clips added from text.
#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/anim/animation.h"
#include "platform/assets/assets.h"
#include "platform/assets/content_files.h"
#include "platform/core/content_file.h"
#include "platform/core/log.h"

namespace pb {

namespace {
struct Library {
    std::map<std::string, AnimationClipPtr, std::less<>> clips;
    bool filesRead = false;
};
Library& library() {
    static Library lib;
    return lib;
}

// Adds the clips of a parsed file, or logs why it could not be read.
size_t addClips(const std::optional<ContentDoc>& doc, const std::string& error) {
    if (!doc) {
        Log::error("animations: " + error);
        return 0;
    }
    std::vector<AnimationClipPtr> clips;
    std::vector<std::string> errors;
    AnimationLibrary::parse(*doc, clips, errors);
    for (auto& e : errors) Log::error("animations: " + e);
    for (auto& c : clips) library().clips[c->name] = c;
    return clips.size();
}

// content/animations.json, then every .json file of content/animations/ in
// name order (a later clip of the same name replaces an earlier one); each
// file's label is its path under the content folder ("animations/rigs.json").
void readFilesOnce() {
    Library& lib = library();
    // The library may be being read ahead on another thread: wait for it.
    static std::mutex reading;
    std::lock_guard hold(reading);
    if (lib.filesRead) return;
    lib.filesRead = true;
    const auto files = assets_detail::libraryFiles(Assets::contentDir(), "animations", false);
    for (auto& r : assets_detail::readContentFiles(files)) addClips(r.doc, r.error);
}
}  // namespace

size_t AnimationLibrary::addFromText(std::string_view jsonText, std::string_view sourceName) {
    readFilesOnce();  // so that the files never replace clips added here
    std::string error;
    auto doc = ContentDoc::parse(jsonText, std::string(sourceName), &error);
    return addClips(doc, error);
}

AnimationClipPtr Assets::animation(std::string_view name) {
    if (name.empty()) return nullptr;
    readFilesOnce();
    Library& lib = library();
    if (auto it = lib.clips.find(name); it != lib.clips.end()) return it->second;
    Log::error("animations: no clip named \"" + std::string(name) + "\"");
    // An empty clip stands in, so that the state exists and the error is
    // logged once.
    auto missing = std::make_shared<AnimationClip>();
    missing->name = std::string(name);
    missing->length = 0;
    lib.clips.emplace(std::string(name), missing);
    return missing;
}

void Assets::detail::readAnimationLibrary() { readFilesOnce(); }

void Assets::detail::clearAnimations() { library() = Library{}; }

}  // namespace pb
