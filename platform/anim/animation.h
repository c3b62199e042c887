#pragma once
// Keyframe data of an animation clip (the file format is described in
// docs/animation-format.md) and its sampling.
//
// A clip has tracks, one property of one object each: the animator's own
// object (path "") or a descendant ("Arm/Hand"). Numeric tracks (position,
// rotation about z, scale, colour, alpha) interpolate linearly between keys;
// sprite and active tracks step (a key holds until the next one). Before the
// first key a track holds the first value, after the last key the last one.
// Transform tracks set the local value, or with "relative" offset the pose
// that the object had when the clip started.
// Events at times call an operation by name on the animator's object.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/content_file.h"
#include "platform/scene/operations.h"

namespace pb {

enum class AnimProperty {
    Position,  // local position, 2 or 3 numbers
    PositionX,
    PositionY,
    PositionZ,
    Rotation,  // local rotation about z, degrees
    Scale,     // local scale, 2 or 3 numbers, or one for x and y
    ScaleX,
    ScaleY,
    Sprite,  // picture of the object's sprite renderer or UI image (step)
    Colour,  // colour of the object's renderer or UI graphic
    Alpha,   // only the alpha of that colour
    Active,  // the object's active flag (step)
};

// The property's name in clip files ("position", "scale.x", ...).
const char* animPropertyName(AnimProperty p);
bool animPropertyFromName(std::string_view name, AnimProperty& out);
// Position, rotation and scale tracks (the ones that may be relative).
bool isTransformProperty(AnimProperty p);

struct AnimKey {
    float time = 0;
    float v[4] = {0, 0, 0, 0};  // as many as the property has; active: 0 or 1
};

struct AnimSpriteKey {
    float time = 0;
    std::string picture;       // "" shows no picture
    mutable SpritePtr sprite;  // loaded on first use
    const SpritePtr& resolve() const;
};

struct AnimTrack {
    std::string path;
    AnimProperty property = AnimProperty::Position;
    // Position and rotation keys add to, scale keys multiply, the object's
    // pose when the clip starts (a bob or a pulse wherever the thing stands).
    bool relative = false;
    std::vector<AnimKey> keys;           // numeric and active tracks, by time
    std::vector<AnimSpriteKey> sprites;  // sprite tracks, by time
    // Linear between numeric keys (active: the last key at or before t).
    AnimKey sample(float t) const;
    const AnimSpriteKey* spriteAt(float t) const;
};

struct AnimEvent {
    float time = 0;
    std::string function;  // the operation called on the animator's object
    OpArg argument;
};

struct AnimationClipData {
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;  // by time
};

namespace AnimationLibrary {
// Reads a parsed clip file. Each clip that is well formed goes into `out`;
// every problem is described in `errors` (one line each, naming the file,
// line, column and clip) and the clip or track concerned is left out.
void parse(const ContentDoc& doc, std::vector<AnimationClipPtr>& out, std::vector<std::string>& errors);
// The same from a file's text; `sourceName` names the file in messages.
void parse(std::string_view jsonText, std::string_view sourceName, std::vector<AnimationClipPtr>& out,
           std::vector<std::string>& errors);
// Adds clips from a text to the library (tests and tools); a clip of a name
// already known replaces it. Errors are logged. Returns the clips added.
size_t addFromText(std::string_view jsonText, std::string_view sourceName = "text");
}  // namespace AnimationLibrary

}  // namespace pb
