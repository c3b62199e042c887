// libFuzzer target: the loaders of every content format on arbitrary text.
// The first byte picks the format, the rest is the file:
//   0 a scene file (built into a world that has the shared templates)
//   1 a template file
//   2 a shapes file (each declared shape drawn, when of a sane size)
//   3 an animations file
//   4 a sounds file (each declared sound rendered)
//   5 the advertising settings (content/ads.json)
// Each must refuse with a message or load, without crashing, leaking or
// running away. fuzz/corpus/content_loader/ holds the game's own content in
// this form (scripts/fuzz-corpus writes it).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ads/house_ads.h"
#include "platform/anim/animation.h"
#include "platform/app/engine.h"
#include "platform/assets/assets.h"
#include "platform/assets/shapes.h"
#include "platform/audio/synth.h"
#include "platform/core/content_file.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"

namespace {

// The biggest shape drawn (pixels): larger ones are still read.
constexpr double kMaxShapePixels = 1 << 20;
// Sounds longer than two seconds are read, not rendered.
constexpr size_t kMaxSoundSamples = 2 * pb::Synth::kSampleRate;
constexpr const char* kEmptyScene = R"({"scene": "Fuzz Empty", "objects": []})";

pb::World& world() {
    static pb::World* w = [] {
        pb::Log::setPrintLevel(pb::LogLevel::Error);
        auto* made = new pb::World();
        pb::registerEngineSystems(*made);
        pb::SceneFile::loadSharedTemplates(*made);
        made->registerSceneText("Fuzz Empty", kEmptyScene);
        made->loadSceneNow("Fuzz Empty");
        return made;
    }();
    return *w;
}

void scene(const std::string& text) {
    pb::World& w = world();
    const std::string name = pb::SceneFile::declaredName(text, "fuzz scene");
    if (name.empty()) return;
    w.registerSceneText(name, text);
    w.loadSceneNow(name);
    w.loadSceneNow("Fuzz Empty");  // the fuzzed scene's objects go
}

void templateFile(const std::string& text) {
    pb::World& w = world();
    (void)pb::SceneFile::buildTemplate(w, text, "fuzz template", false);
    w.loadSceneNow("Fuzz Empty");  // a scene's own templates go with it
}

void shapes(const std::string& text) {
    std::string error;
    for (const auto& [name, desc] : pb::render::parseShapesFile(text, "fuzz shapes", &error))
        if (double(desc.width) * double(desc.height) <= kMaxShapePixels) (void)pb::render::rasterise(desc);
}

void animations(const std::string& text) {
    std::vector<pb::AnimationClipPtr> clips;
    std::vector<std::string> errors;
    pb::AnimationLibrary::parse(text, "fuzz animations", clips, errors);
}

void sounds(const std::string& text) {
    std::string error;
    auto doc = pb::ContentDoc::parse(text, "fuzz sounds", &error);
    if (!doc) return;
    // Every description is read and checked; only the short ones are
    // rendered, so that the game's own minute of music does not take the
    // fuzzer's whole time (the synthesizer's sums do not depend on length).
    for (const std::string& name : pb::Synth::names(*doc))
        if (auto pending = pb::Synth::prepare(*doc, name, error); pending && pending->sampleCount() <= kMaxSoundSamples)
            (void)pending->samples();
}

void adsSettings(const std::string& text) {
    static const std::string path = "/tmp/pebble-fuzz-ads-" + std::to_string(getpid()) + ".json";
    std::ofstream(path, std::ios::trunc | std::ios::binary) << text;
    std::string error;
    (void)pb::ads::HouseAdsSettings::read(path, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0:
            scene(text);
            break;
        case 1:
            templateFile(text);
            break;
        case 2:
            shapes(text);
            break;
        case 3:
            animations(text);
            break;
        case 4:
            sounds(text);
            break;
        case 5:
            adsSettings(text);
            break;
    }
    pb::Log::clearRecorded();
    return 0;
}
