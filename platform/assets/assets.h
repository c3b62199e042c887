#pragma once
// Content assets: pictures, sounds and animation clips, loaded by name and
// shared. They are plain data (not scene objects): fields hold them as
// shared pointers. The whole module lives in platform/assets/: the content
// folder and caches (assets.cpp), pictures (pictures.cpp) with the drawn
// shapes they are made from (shapes.h), sounds (sounds.cpp), animation
// clips (animations.cpp) and the scene-file fields that hold them
// (asset_fields.cpp).
//
// Picture names:
//   "emoji:🍎"            a glyph of the colour emoji font (136x128 px)
//   "emoji:🍎@1.5"        the same drawn 1.5 times as large
//   "shape:NAME"          a drawn shape declared in content/shapes.json
//   "pictures/x.png"      a PNG file under the content folder
// Sound names: "sounds/x.wav" or ".ogg" files, or "synth:NAME" declared in
// content/sounds.json. Animation clips: "NAME" declared in
// content/animations.json.
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace pb {

struct Sprite {
    std::string name;
    float widthPx = 100, heightPx = 100;
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};  // 0..1 from the bottom left
    // Nine-slice borders in pixels (left, bottom, right, top) for sliced drawing.
    float border[4] = {0, 0, 0, 0};
    bool missing = false;  // drawn as a placeholder
    Vec2 worldSize() const { return {widthPx / pixelsPerUnit, heightPx / pixelsPerUnit}; }
    // Filled in by the drawing backend.
    mutable std::shared_ptr<void> texture;
};
using SpritePtr = std::shared_ptr<const Sprite>;

struct AudioClip {
    std::string name;
    float length = 0.2f;  // seconds
    bool missing = false;
    mutable std::shared_ptr<void> data;  // filled in by the audio backend
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

struct AnimationClipData;  // keyframes, see platform/anim/animation.h
struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::shared_ptr<const AnimationClipData> data;
};
using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

// Scene-file fields holding assets (asset_fields.cpp): the asset's name, or
// null for none. Declared here, next to their types, so a field table of a
// component that holds an asset finds them; see platform/scene/fields.h.
class JsonView;
class LoadContext;
class SaveContext;
void readField(JsonView v, SpritePtr& out, LoadContext&);
void readField(JsonView v, AudioClipPtr& out, LoadContext&);
void readField(JsonView v, AnimationClipPtr& out, LoadContext&);
std::string writeField(const SpritePtr& v, SaveContext&);
std::string writeField(const AudioClipPtr& v, SaveContext&);
std::string writeField(const AnimationClipPtr& v, SaveContext&);

namespace Assets {
// The content folder (Files::contentDir(); default: the one the build was
// made with, overridable by PEBBLE_CONTENT_DIR in the environment). Setting
// it here also empties the asset caches.
const std::string& contentDir();
void setContentDir(std::string dir);
// Loads or returns the cached asset; a missing one logs an error once and
// comes back marked `missing` (never null for a non-empty name).
SpritePtr sprite(std::string_view name);
AudioClipPtr clip(std::string_view name);
AnimationClipPtr animation(std::string_view name);
void clearCache();
// Starts reading the content folder's libraries of shapes, sounds and
// animations, each on a thread of its own, so that the first scene's load
// finds them read (a first use meanwhile waits for its library). Keep what
// it returns while they may be read: letting go of it waits for them.
std::vector<std::future<void>> readLibrariesAhead();
namespace detail {
// The libraries, read once (the first caller reads, the others wait).
void readShapeLibrary();
void readSoundLibrary();
void readAnimationLibrary();
// Each kind of asset empties its own cache (pictures.cpp, sounds.cpp,
// animations.cpp); clearCache() calls all three.
void clearPictures();
void clearSounds();
void clearAnimations();
}  // namespace detail
}  // namespace Assets

}  // namespace pb
