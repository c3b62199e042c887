#pragma once
// Scene files: JSON descriptions of scenes and reusable templates (format in
// docs/scene-format.md). Building one creates its objects in the World with
// their components and field values; a bad file gives one clear error naming
// the file, the object and the field, and builds nothing.
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "platform/scene/world.h"

namespace pb::SceneFile {

struct Result {
    bool ok = false;
    std::string error;                 // "file: object \"A/B\": field \"x\": expected a number"
    std::string sceneName;             // the name the file declares
    std::vector<GameObject*> roots;    // top-level objects built
};

// The scene name a file declares, without building it ("" and an error on failure).
std::string declaredName(const std::string& jsonText, const std::string& label, std::string* error = nullptr);
// Builds the file's objects into the world (inside beginLoading/adoptLoaded).
Result build(World& world, const std::string& jsonText, const std::string& label);
// Builds one template description ({"template": "NAME", <object keys>...})
// as a stored template; `roots` holds its root. Shared templates stay across
// scene loads.
Result buildTemplate(World& world, const std::string& jsonText, const std::string& label, bool shared = true);
// A copy of a stored template made by game code and furnished by the same
// rules as a copy in a scene file: `patchJson` is what a file would write
// after "template" ({"name": "Shelf 2", "children": [{"name": "Spot 1",
// "remove": true}]}; "" for none). Paths in it start at the running scene's
// objects. Put under `parent` (its local place kept). On a fault nothing is
// made: null, with the message logged and put in `error`.
GameObject* instantiate(World& world, const std::string& templateName, const std::string& patchJson,
                        Transform* parent = nullptr, std::string* error = nullptr);
// Loads every *.json of content/templates as shared templates (once per World).
void loadSharedTemplates(World& world);

// The game's depth rule, for values written "depth" in scene files: the draw
// order ("sortingOrder": "depth", "depth+1") and the size ("scale": "depth")
// that a thing gets from where it stands on the floor. Each gets the object
// and the top-level objects of the scene it stands in (to find the scene's
// settings). Set once by the game; without it "depth" is a load error.
struct DepthRule {
    std::function<int(const GameObject& thing, const std::vector<GameObject*>& sceneRoots)> sortingOrder;
    std::function<float(const GameObject& thing, const std::vector<GameObject*>& sceneRoots)> scale;
};
// What a template's component (or its transform, for "scale") was given for
// a field that is worked out for each copy (a scene path, a selector,
// "depth"), as JSON text; nothing for other fields. For writing scenes back.
std::optional<std::string> lateValue(const Component& owner, std::string_view field);

// Returns the rule it replaces.
DepthRule setDepthRule(DepthRule rule);

}  // namespace pb::SceneFile
