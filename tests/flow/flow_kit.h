#pragma once
// Small rooms for the scene flow's scenario tests: a room with a saver, a
// toy, the shared screen cover and whatever the test adds, and empty scenes
// standing in for the buildings a transition leads to.
#include <filesystem>
#include <string>

#include "harness/scenario.h"
#include "persistence/save_file_store.h"
#include "platform/scene/world.h"

namespace pb::test {

inline const char* kCamera =
    R"({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]})";

// A building-like room named `scene`: a saver listing its toy, the shared
// SoundManager click, the screen cover, and `extra` (object entries, each
// starting with a comma) at the top level.
inline std::string roomScene(const std::string& scene, const std::string& extra = "") {
    return R"({"scene": ")" + scene + R"(", "objects": [)" + kCamera + R"(,
  {"name": "Logic", "components": [
    {"type": "MainScript", "bgTransform": "Room/Background"},
    {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "BottomYLimit": -4},
    {"type": "AudioSource"},
    {"type": "SoundManager", "effectSource": "Logic", "buttonClick": "synth:button"},
    {"type": "StateSaverAndLoader", "autoSaveSeconds": 0,
     "arrayOfObjectStateToSave": ["Room/Toy"], "arrayOfAllObjects": {"childrenOf": "Room", "recursive": true, "includeSelf": true}}]},
  {"name": "Room", "children": [
    {"name": "Background", "components": [{"type": "SpriteRenderer", "sprite": "shape:wall_peach", "drawMode": "Sliced", "size": [18, 10], "sortingOrder": -1000}]},
    {"name": "Toy", "layer": "InteractableObject", "position": [-3, -2], "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🧸"}, {"type": "BoxCollider2D"}, {"type": "Interactable"}]}]},
  {"template": "ScreenFader"})" +
           extra + "]}";
}

// An empty scene under a catalogue name that is not built yet.
inline void registerStandIn(Scenario& s, const std::string& scene) {
    s.world().registerSceneText(scene, R"({"scene": ")" + scene + R"(", "objects": [)" + kCamera + "]}");
}

inline bool hasSaveFile(const std::string& scene) {
    return std::filesystem::exists(SaveFileStore::pathFor(scene));
}

// Steps until the active scene is `scene` or `seconds` have passed.
inline bool runUntilScene(Scenario& s, const std::string& scene, float seconds) {
    for (int f = 0; f < static_cast<int>(seconds / Scenario::kFrame); ++f) {
        if (s.world().activeSceneName() == scene) return true;
        s.step();
    }
    return s.world().activeSceneName() == scene;
}

}  // namespace pb::test
