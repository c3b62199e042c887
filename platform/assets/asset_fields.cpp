// Scene-file fields that hold assets: a picture, a sound or an animation clip
// is written as its name (null, or an empty name, for none) and read back by
// loading that name. They sit with the assets so the scene layer needs no
// asset loading of its own; field tables find them by argument-dependent
// lookup wherever a component with such a field registers.
#include "platform/assets/assets.h"
#include "platform/scene/fields.h"

namespace pb {

namespace {

// Empty names and JSON null mean "no asset".
bool assetName(JsonView v, const char* what, std::string& name) {
    if (v.isNull()) return false;
    if (!v.isString()) throw FieldError{std::string("expected the name of ") + what + " or null"};
    name = v.asString();
    return !name.empty();
}

std::string assetText(const std::string* name, const char* what) {
    if (!name) return "null";
    if (name->empty()) throw FieldError{std::string(what) + " made at run time has no name to write"};
    return jsonString(*name);
}

}  // namespace

void readField(JsonView v, SpritePtr& out, LoadContext&) {
    std::string name;
    out = assetName(v, "a picture", name) ? Assets::sprite(name) : nullptr;
}

void readField(JsonView v, AudioClipPtr& out, LoadContext&) {
    std::string name;
    out = assetName(v, "a sound", name) ? Assets::clip(name) : nullptr;
}

void readField(JsonView v, AnimationClipPtr& out, LoadContext&) {
    std::string name;
    out = assetName(v, "an animation clip", name) ? Assets::animation(name) : nullptr;
}

std::string writeField(const SpritePtr& v, SaveContext&) {
    return assetText(v ? &v->name : nullptr, "a picture");
}

std::string writeField(const AudioClipPtr& v, SaveContext&) {
    return assetText(v ? &v->name : nullptr, "a sound");
}

std::string writeField(const AnimationClipPtr& v, SaveContext&) {
    return assetText(v ? &v->name : nullptr, "an animation clip");
}

}  // namespace pb
