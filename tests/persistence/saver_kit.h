/*
 * Builds a scene as JSON text and wraps the scenario that runs it, so that a test can move things
 * about, save, and load the same scene again. thing() makes the text of one draggable object,
 * shopScene() sets such objects into the room beside the saver's lists, and Shop::open() loads the
 * result. The pieces are tied together by names: the lists, the drop areas and the tests find
 * objects by paths such as "Room/Shelf/Spot 2", and the save file is named after the scene, so
 * renaming one means changing the others. open() has to succeed before the other members of Shop
 * are used, as they look things up in the loaded scene.
 */
#pragma once
// A small shop for the saver's scenario tests: a shelf with three places, a
// tray (an area with no places, not refreshed), things on the floor and on
// the shelf, a fruit box that hands out four fruit, a lamp, a sign with
// three pictures, and the saver listing them all.
#include <string>

#include "core/interactable.h"
#include "harness/scenario.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/core/files.h"

namespace pb::test {

// Returns the JSON for one object that can be dragged onto the shelf or the tray. The name and the
// emoji are pasted in unescaped, so neither may hold a quote or a backslash.
inline std::string thing(const std::string& name, const std::string& emoji, float x, float y, int order,
                         bool active = true) {
    // std::to_string gives six decimals, so -2 is written as -2.000000, which JSON reads as the
    // same number.
    return R"({"name": ")" + name + R"(", "layer": "InteractableObject", "position": [)" + std::to_string(x) +
           ", " + std::to_string(y) + R"(], "active": )" + (active ? "true" : "false") +
           R"(, "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:)" +
           emoji + R"(", "sortingOrder": )" + std::to_string(order) +
           R"(},
      {"type": "BoxCollider2D", "size": [0.8, 0.8]},
      {"type": "Interactable", "arrayOfAreasToCollideWith": ["Room/Shelf", "Room/Tray"]}]})";
}

// The shop's scene file; `saver` replaces the saver's fields (for the load
// error cases).
inline std::string shopScene(const std::string& saver = "") {
    // A non-empty saver text replaces this whole block, autoSaveSeconds included, so a list it
    // does not name is absent from the scene. It is pasted after the component's type, and must
    // therefore be fields parted by commas, with none at the end.
    const std::string lists = saver.empty() ? R"(
      "arrayOfObjectStateToSave": {"childrenOf": "Room", "component": "Interactable", "recursive": true},
      "arrayOfAllObjects": {"childrenOf": "Room", "recursive": true, "includeSelf": true},
      "arrayOfPlacingObjectsToRefresh": ["Room/Shelf"],
      "arrayOfGeneratorsObjects": ["Room/Fruit Box"],
      "arrayOfSwitcherObjects": ["Room/Lamp"],
      "arrayOfStateChangerObjects": ["Room/Sign"],
      "arrayOfInteractableForInitStoringOrder": ["Room/Apple", "Room/Pear"],
      "autoSaveSeconds": 2)"
                                            : saver;
    // The numbers are chosen so that a test can tell who set an order: the shelf gives 50, the
    // tray 70, and the apple and pear are authored at 5 and 6. The background is 10 high around y
    // = 0, which puts its top at 5, the height the first-visit orders are counted from. The lamp's
    // light is authored off, so a light that is on after a visit shows that the switch was
    // replayed.
    return R"({"scene": "Saver Shop", "sortingLayers": ["Background", "Default", "Drag_Layer"], "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
    {"type": "Camera", "orthographicSize": 5}]},
  {"name": "Logic", "components": [
    {"type": "MainScript", "bgTransform": "Room/Background"},
    {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "TopYLimit": 3, "BottomYLimit": -4,
     "minScaling": 0.8, "maxScaling": 1.1},
    {"type": "IdleHint", "idleSeconds": 3, "pulseSeconds": 1.2, "beats": 2, "growth": 0.2, "maxThings": 3},
    {"type": "StateSaverAndLoader", )" +
           lists + R"(}]},
  {"name": "Room", "children": [
    {"name": "Background", "components": [
      {"type": "SpriteRenderer", "sprite": "shape:wall_peach", "sortingLayerName": "Background",
       "drawMode": "Sliced", "size": [20, 10]}]},
    {"name": "Floor", "tag": "Ground", "position": [0, -3], "components": [{"type": "BoxCollider2D", "size": [20, 4]}]},
    {"name": "Shelf", "position": [3, 2], "components": [
      {"type": "SpriteRenderer", "sprite": "shape:shelf_wood", "sortingOrder": 40},
      {"type": "BoxCollider2D", "size": [4, 1.2]},
      {"type": "PlacingObjectData", "isManualMode": true, "sortingOrderOfPlacingObject": 50,
       "sortingLayerNameOfPlacingObject": "Default",
       "arrayOfPoints": ["Room/Shelf/Spot 1", "Room/Shelf/Spot 2", "Room/Shelf/Spot 3"]}], "children": [
      {"name": "Spot 1", "position": [-1.3, 0.3], "children": [)" +
           thing("Milk", "🥛", 0, 0, 50) + R"(]},
      {"name": "Spot 2", "position": [0, 0.3]},
      {"name": "Spot 3", "position": [1.3, 0.3]}]},
    {"name": "Tray", "position": [-4, 2], "components": [
      {"type": "BoxCollider2D", "size": [2.5, 1]},
      {"type": "PlacingObjectData", "isManualMode": true, "sortingOrderOfPlacingObject": 70,
       "sortingLayerNameOfPlacingObject": "Default"}]},
    )" + thing("Apple", "🍎", -2, -2, 5) +
           ",\n    " + thing("Pear", "🍐", 1, -1, 6) + R"(,
    {"name": "Drop Spot", "position": [6, -2.5]},
    {"name": "Fruit Box", "position": [-7, 0], "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:📦"},
      {"type": "BoxCollider2D", "size": [1.5, 1.5]},
      {"type": "ObjectGenerator", "arrayOfObjectsHolding": ["Room/Fruit Box/Plum", "Room/Fruit Box/Kiwi",
        "Room/Fruit Box/Lime", "Room/Fruit Box/Fig"], "isObjectToHideAutoAtStart": true,
       "isGenerateInfinite": false, "instantiationPoint": "Room/Drop Spot"}], "children": [
      )" + thing("Plum", "🍑", 0, 0, 8) +
           ", " + thing("Kiwi", "🥝", 0, 0, 8) + ", " + thing("Lime", "🍋", 0, 0, 8) + ", " +
           thing("Fig", "🍈", 0, 0, 8) + R"(]},
    {"name": "Lamp", "position": [-7, 3.5], "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:💡"},
      {"type": "BoxCollider2D", "size": [1, 1]},
      {"type": "SwitcherObject", "arrayOfToTurnOn": ["Room/Lamp/Light"]}], "children": [
      {"name": "Light", "active": false, "components": [{"type": "SpriteRenderer", "sprite": "emoji:✨"}]}]},
    {"name": "Sign", "position": [7, 3.5], "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:⚪"},
      {"type": "BoxCollider2D", "size": [1, 1]},
      {"type": "StateChangerObject", "isSpriteBased": true,
       "arrayOfSpritesToChangeWith": ["emoji:🔴", "emoji:🟢", "emoji:🔵"]}]}
  ]}
]})";
}

// A running shop and what the tests ask of it.
class Shop {
public:
    // Returns false when the scene is refused, so callers assert on it. Tests that need the first
    // frames to have run step them afterwards.
    bool open(const std::string& scene = shopScene()) {
        text_ = scene;
        return s.loadText(scene);
    }
    // Leaves and comes back: a fresh copy of the scene in the same World.
    bool reenter() { return s.world().loadSceneNow("Saver Shop"); }
    // Looks the instance up at each call, because reenter() brings a new saver; a reference kept
    // from before belongs to the scene that was left.
    StateSaverAndLoader& saver() { return *StateSaverAndLoader::instance; }
    // The path is where the thing hangs now: an apple carried to the second place is no longer
    // "Apple" but "Shelf/Spot 2/Apple".
    Transform& at(const std::string& path) { return s.get("Room/" + path).transform(); }
    Interactable& item(const std::string& path) {
        return *s.get("Room/" + path).getComponent<Interactable>();
    }
    std::string path() { return saver().savePath(); }
    // Carries a thing to `to` and lets it settle.
    void carry(const std::string& path, Vec3 to) {
        // Starts from the thing's present position, so `path` must be its path before the drag.
        // The 0.7 s afterwards let the glide onto its place end; a test that wants a thing still
        // gliding calls s.drag itself.
        s.drag(at(path).position(), to, 10);
        s.run(0.7f);
    }

    Scenario s;

private:
    std::string text_;
};

}  // namespace pb::test
