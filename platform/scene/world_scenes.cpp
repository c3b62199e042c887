// Scenes and templates: registering, loading and unloading scenes, and the
// stored templates that scenes and code copy.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/scene/world_detail.h"

namespace pb {

using world_detail::kMaxTeardownPasses;

// ---- templates ------------------------------------------------------------------

void World::addTemplate(std::string name, GameObject* root, bool shared) {
    if (!root) return;
    removeRoot(root);
    Transform& t = root->transform();
    if (t.parent_) {
        auto& c = t.parent_->children_;
        c.erase(std::find(c.begin(), c.end(), &t));
    }
    t.parent_ = &templateHolder_->transform();
    templateHolder_->transform().children_.push_back(&t);
    std::vector<GameObject*> tree;
    collectTree(*root, tree);
    for (auto* o : tree) o->scene_ = shared ? std::string() : activeScene_;
    templates_.push_back({std::move(name), root, shared});
}

GameObject* World::findTemplate(std::string_view name) const {
    // A scene's own templates win over shared ones of the same name.
    for (auto& t : templates_)
        if (!t.shared && t.name == name) return t.root;
    for (auto& t : templates_)
        if (t.shared && t.name == name) return t.root;
    // A shared template not built yet is built now. Building stores it, so
    // the World changes, though finding a template is asked of a const one.
    return templateSource_ ? templateSource_(const_cast<World&>(*this), name) : nullptr;
}

// ---- scenes ------------------------------------------------------------------------

void World::registerSceneFile(std::string name, std::string path) {
    std::erase_if(scenes_, [&](auto& s) { return s.name == name; });
    scenes_.push_back({std::move(name), std::move(path), {}});
}

void World::registerSceneText(std::string name, std::string jsonText) {
    std::erase_if(scenes_, [&](auto& s) { return s.name == name; });
    scenes_.push_back({std::move(name), {}, std::move(jsonText)});
}

void World::registerSceneFolder(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec) {
        Log::error("cannot read the scene folder " + folder + ": " + ec.message());
        return;
    }
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        auto text = Files::readText(f.string());
        if (!text) continue;
        std::string err;
        std::string name = SceneFile::declaredName(*text, f.filename().string(), &err);
        if (name.empty()) {
            Log::error(err);
            continue;
        }
        registerSceneFile(name, f.string());
    }
}

bool World::hasScene(std::string_view name) const {
    return std::any_of(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.name == name; });
}

std::vector<std::string> World::sceneNames() const {
    std::vector<std::string> out;
    for (auto& s : scenes_) out.push_back(s.name);
    return out;
}

void World::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        Log::error("there is no scene named \"" + std::string(name) + "\"");
        return;
    }
    pendingScene_ = std::string(name);
}

bool World::loadSceneNow(std::string_view name) {
    const auto started = std::chrono::steady_clock::now();
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.name == name; });
    if (it == scenes_.end()) {
        Log::error("there is no scene named \"" + std::string(name) + "\"");
        return false;
    }
    // Read before unloading: a file that cannot be read leaves the current
    // scene as it is.
    std::string text = it->text;
    std::string label = it->path.empty() ? it->name : it->path;
    if (!it->path.empty()) {
        auto t = Files::readText(it->path);
        if (!t) {
            Log::error("cannot read the scene file " + it->path);
            return false;
        }
        text = std::move(*t);
    }
    std::string sceneName(name);
    unloadScene();
    if (!buildScene(sceneName, text, label)) return false;
    // What a child waits for at a door: reading, unloading, building, waking.
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    Log::info("scene \"" + sceneName + "\" loaded in " + std::to_string(std::lround(ms)) + " ms");
    return true;
}

void World::unloadScene() {
    // Objects that teardown code makes still belong to this scene and go in
    // a further pass; kept ones (no scene) stay.
    for (int pass = 0; pass < kMaxTeardownPasses; ++pass) {
        std::vector<Ref<GameObject>> doomed;
        for (auto* r : roots_)
            if (!r->sceneName().empty()) doomed.emplace_back(r);
        if (doomed.empty()) break;
        for (auto& r : doomed) destroyNow(r.get());
    }
    for (auto& t : templates_)
        if (!t.shared) destroyNow(t.root);
    std::erase_if(templates_, [](auto& t) { return !t.shared; });
    // Tweens of the unloaded scene's things end quietly with their targets;
    // those of kept things (a music fade across a load) go on.
}

bool World::buildScene(const std::string& name, const std::string& text, const std::string& label) {
    SceneFile::loadSharedTemplates(*this);
    activeScene_ = name;
    beginLoading();
    SceneFile::Result res = SceneFile::build(*this, text, label);
    if (!res.ok) {
        loading_ = 0;
        pendingAdopt_.clear();
        Log::error(res.error);
        return false;
    }
    adoptLoaded(res.roots);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->sceneLoaded(*this, name);
    return true;
}

}  // namespace pb
