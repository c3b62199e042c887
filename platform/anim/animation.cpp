// Animation clips: reading clip files, sampling tracks, and the library that
// Assets::animation serves clips from.
#include "platform/anim/animation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/log.h"

namespace pb {

using nlohmann::json;

// ---- properties ------------------------------------------------------------------

namespace {
struct PropertyName {
    AnimProperty property;
    const char* name;
};
constexpr PropertyName kPropertyNames[] = {
    {AnimProperty::Position, "position"},    {AnimProperty::PositionX, "position.x"},
    {AnimProperty::PositionY, "position.y"}, {AnimProperty::PositionZ, "position.z"},
    {AnimProperty::Rotation, "rotation"},    {AnimProperty::Scale, "scale"},
    {AnimProperty::ScaleX, "scale.x"},       {AnimProperty::ScaleY, "scale.y"},
    {AnimProperty::Sprite, "sprite"},        {AnimProperty::Colour, "colour"},
    {AnimProperty::Alpha, "alpha"},          {AnimProperty::Active, "active"},
};
}  // namespace

const char* animPropertyName(AnimProperty p) {
    for (auto& n : kPropertyNames)
        if (n.property == p) return n.name;
    return "?";
}

bool animPropertyFromName(std::string_view name, AnimProperty& out) {
    for (auto& n : kPropertyNames)
        if (name == n.name) {
            out = n.property;
            return true;
        }
    if (name == "color") {  // the other spelling, for authors used to it
        out = AnimProperty::Colour;
        return true;
    }
    return false;
}

bool isTransformProperty(AnimProperty p) {
    switch (p) {
        case AnimProperty::Sprite:
        case AnimProperty::Colour:
        case AnimProperty::Alpha:
        case AnimProperty::Active:
            return false;
        default:
            return true;
    }
}

// ---- sampling ----------------------------------------------------------------------

const SpritePtr& AnimSpriteKey::resolve() const {
    if (!sprite && !picture.empty()) sprite = Assets::sprite(picture);
    return sprite;
}

AnimKey AnimTrack::sample(float t) const {
    if (keys.empty()) return {};
    // First key later than t.
    auto after =
        std::upper_bound(keys.begin(), keys.end(), t, [](float x, const AnimKey& k) { return x < k.time; });
    if (after == keys.begin()) return keys.front();
    if (after == keys.end()) return keys.back();
    const AnimKey& a = *(after - 1);
    if (property == AnimProperty::Active) return a;
    const AnimKey& b = *after;
    float span = b.time - a.time;
    float f = span > 0 ? (t - a.time) / span : 1.f;
    AnimKey out;
    out.time = t;
    for (int i = 0; i < 4; ++i) out.v[i] = a.v[i] + (b.v[i] - a.v[i]) * f;
    return out;
}

const AnimSpriteKey* AnimTrack::spriteAt(float t) const {
    if (sprites.empty()) return nullptr;
    auto after = std::upper_bound(sprites.begin(), sprites.end(), t,
                                  [](float x, const AnimSpriteKey& k) { return x < k.time; });
    return after == sprites.begin() ? &sprites.front() : &*(after - 1);
}

// ---- reading clip files ------------------------------------------------------------

namespace {
struct ParseError {
    std::string message;
};

float number(const json& j, const char* what) {
    if (!j.is_number()) throw ParseError{std::string("expected a number for ") + what};
    return j.get<float>();
}

// "#RRGGBB" or "#RRGGBBAA".
bool hexColour(const std::string& s, float out[4]) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        unsigned v = 0;
        std::istringstream in(s.substr(1 + i * 2, 2));
        if (!(in >> std::hex >> v)) return false;
        out[i] = static_cast<float>(v) / 255.f;
    }
    if (s.size() == 7) out[3] = 1;
    return true;
}

void readVector(const json& j, AnimKey& k, float zDefault) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) throw ParseError{"expected [x, y] or [x, y, z]"};
    k.v[0] = number(j[0], "x");
    k.v[1] = number(j[1], "y");
    k.v[2] = j.size() > 2 ? number(j[2], "z") : zDefault;
}

void readValue(const json& j, AnimProperty p, AnimKey& k) {
    switch (p) {
        case AnimProperty::Position:
            readVector(j, k, 0);
            break;
        case AnimProperty::Scale:
            if (j.is_number()) {
                k.v[0] = k.v[1] = j.get<float>();
                k.v[2] = 1;
            } else {
                readVector(j, k, 1);
            }
            break;
        case AnimProperty::Colour:
            if (j.is_string()) {
                if (!hexColour(j.get<std::string>(), k.v))
                    throw ParseError{"expected a colour \"#RRGGBB\" or \"#RRGGBBAA\""};
            } else {
                if (!j.is_array() || j.size() < 3 || j.size() > 4)
                    throw ParseError{"expected [r, g, b] or [r, g, b, a]"};
                for (size_t i = 0; i < j.size(); ++i) k.v[i] = number(j[i], "a colour channel");
                if (j.size() == 3) k.v[3] = 1;
            }
            break;
        case AnimProperty::Active:
            if (!j.is_boolean()) throw ParseError{"expected true or false"};
            k.v[0] = j.get<bool>() ? 1.f : 0.f;
            break;
        default:
            k.v[0] = number(j, "the value");
            break;
    }
}

AnimTrack readTrack(const json& j) {
    if (!j.is_object()) throw ParseError{"expected an object"};
    AnimTrack t;
    if (j.contains("path")) {
        if (!j["path"].is_string()) throw ParseError{"\"path\" must be a string"};
        t.path = j["path"].get<std::string>();
    }
    if (!j.contains("property") || !j["property"].is_string()) throw ParseError{"needs a \"property\""};
    std::string prop = j["property"].get<std::string>();
    if (!animPropertyFromName(prop, t.property)) throw ParseError{"unknown property \"" + prop + "\""};
    if (j.contains("relative")) {
        if (!j["relative"].is_boolean()) throw ParseError{"\"relative\" must be true or false"};
        t.relative = j["relative"].get<bool>();
        if (t.relative && !isTransformProperty(t.property))
            throw ParseError{"only position, rotation and scale tracks can be relative"};
    }
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
        throw ParseError{"needs a list of \"keys\", each [time, value]"};
    const json& keys = j["keys"];
    for (size_t i = 0; i < keys.size(); ++i) {
        const json& kj = keys[i];
        try {
            if (!kj.is_array() || kj.size() != 2) throw ParseError{"expected [time, value]"};
            float time = number(kj[0], "the time");
            if (time < 0) throw ParseError{"the time is negative"};
            if (t.property == AnimProperty::Sprite) {
                if (!kj[1].is_string() && !kj[1].is_null())
                    throw ParseError{"expected a picture name or null"};
                AnimSpriteKey sk;
                sk.time = time;
                sk.picture = kj[1].is_null() ? "" : kj[1].get<std::string>();
                t.sprites.push_back(std::move(sk));
            } else {
                AnimKey k;
                k.time = time;
                readValue(kj[1], t.property, k);
                t.keys.push_back(k);
            }
        } catch (ParseError& e) {
            throw ParseError{"key " + std::to_string(i) + ": " + e.message};
        }
    }
    std::stable_sort(t.keys.begin(), t.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(t.sprites.begin(), t.sprites.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return t;
}

AnimEvent readEvent(const json& j) {
    if (!j.is_object()) throw ParseError{"expected an object"};
    AnimEvent e;
    if (!j.contains("time")) throw ParseError{"needs a \"time\""};
    e.time = number(j["time"], "the time");
    if (e.time < 0) throw ParseError{"the time is negative"};
    if (!j.contains("function") || !j["function"].is_string() || j["function"].get<std::string>().empty())
        throw ParseError{"needs a \"function\" (the operation to call)"};
    e.function = j["function"].get<std::string>();
    if (j.contains("argument")) {
        const json& a = j["argument"];
        if (a.is_boolean())
            e.argument = OpArg::of(a.get<bool>());
        else if (a.is_number())
            e.argument = OpArg::of(a.get<double>());
        else if (a.is_string())
            e.argument = OpArg::of(a.get<std::string>());
        else if (!a.is_null())
            throw ParseError{"\"argument\" must be a bool, a number or a string"};
    }
    return e;
}

AnimationClipPtr readClip(const std::string& name, const json& j, std::vector<std::string>& errors) {
    if (!j.is_object()) throw ParseError{"expected an object"};
    auto clip = std::make_shared<AnimationClip>();
    auto data = std::make_shared<AnimationClipData>();
    clip->name = name;
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) throw ParseError{"\"loop\" must be true or false"};
        clip->loop = j["loop"].get<bool>();
    }
    if (j.contains("tracks")) {
        if (!j["tracks"].is_array()) throw ParseError{"\"tracks\" must be a list"};
        const json& tracks = j["tracks"];
        for (size_t i = 0; i < tracks.size(); ++i) {
            try {
                data->tracks.push_back(readTrack(tracks[i]));
            } catch (ParseError& e) {
                errors.push_back("clip \"" + name + "\": track " + std::to_string(i) + ": " + e.message +
                                 " (the track is left out)");
            }
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) throw ParseError{"\"events\" must be a list"};
        const json& events = j["events"];
        for (size_t i = 0; i < events.size(); ++i) {
            try {
                data->events.push_back(readEvent(events[i]));
            } catch (ParseError& e) {
                errors.push_back("clip \"" + name + "\": event " + std::to_string(i) + ": " + e.message +
                                 " (the event is left out)");
            }
        }
        std::stable_sort(data->events.begin(), data->events.end(),
                         [](auto& a, auto& b) { return a.time < b.time; });
    }
    // Without a length the clip ends at its last key or event.
    float last = 0;
    for (auto& t : data->tracks) {
        if (!t.keys.empty()) last = std::max(last, t.keys.back().time);
        if (!t.sprites.empty()) last = std::max(last, t.sprites.back().time);
    }
    for (auto& e : data->events) last = std::max(last, e.time);
    clip->length = last;
    if (j.contains("length")) {
        float len = number(j["length"], "\"length\"");
        if (len < 0) throw ParseError{"\"length\" is negative"};
        clip->length = len;
    }
    clip->data = std::move(data);
    return clip;
}
}  // namespace

namespace AnimationLibrary {

void parse(std::string_view jsonText, std::string_view sourceName, std::vector<AnimationClipPtr>& out,
           std::vector<std::string>& errors) {
    std::string src(sourceName);
    json root = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (root.is_discarded()) {
        errors.push_back(src + ": not valid JSON");
        return;
    }
    if (!root.is_object() || !root.contains("clips") || !root["clips"].is_object()) {
        errors.push_back(src + ": expected {\"clips\": {\"Name\": {...}, ...}}");
        return;
    }
    for (auto& [name, value] : root["clips"].items()) {
        try {
            out.push_back(readClip(name, value, errors));
        } catch (ParseError& e) {
            errors.push_back(src + ": clip \"" + name + "\": " + e.message + " (the clip is left out)");
        }
    }
}

}  // namespace AnimationLibrary

// ---- the library --------------------------------------------------------------------

namespace {
struct Library {
    std::map<std::string, AnimationClipPtr, std::less<>> clips;
    bool filesRead = false;
};
Library& library() {
    static Library lib;
    return lib;
}

size_t addClips(std::string_view text, std::string_view source) {
    std::vector<AnimationClipPtr> clips;
    std::vector<std::string> errors;
    AnimationLibrary::parse(text, source, clips, errors);
    for (auto& e : errors) Log::error("animations: " + e);
    for (auto& c : clips) library().clips[c->name] = c;
    return clips.size();
}

void readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::error("animations: cannot read " + path.string());
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    addClips(ss.str(), path.string());
}

// content/animations.json, then every .json file of content/animations/ in
// name order (a later clip of the same name replaces an earlier one).
void readFilesOnce() {
    Library& lib = library();
    if (lib.filesRead) return;
    lib.filesRead = true;
    namespace fs = std::filesystem;
    fs::path dir = Assets::contentDir();
    std::error_code ec;
    if (fs::exists(dir / "animations.json", ec)) readFile(dir / "animations.json");
    if (fs::is_directory(dir / "animations", ec)) {
        std::vector<fs::path> files;
        for (auto& entry : fs::directory_iterator(dir / "animations", ec))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (auto& f : files) readFile(f);
    }
}
}  // namespace

size_t AnimationLibrary::addFromText(std::string_view jsonText, std::string_view sourceName) {
    readFilesOnce();  // so that the files never replace clips added here
    return addClips(jsonText, sourceName);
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

void Assets::detail::clearAnimations() { library() = Library{}; }

}  // namespace pb
