// Animation clips: reading clip files and sampling tracks (the library that
// Assets::animation serves clips from is in platform/assets/animations.cpp).
#include "platform/anim/animation.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/core/content_values.h"
#include "platform/core/log.h"

namespace pb {

// ---- properties ------------------------------------------------------------------

namespace {
struct PropertyName {
    AnimProperty property;
    const char* name;
};
// Read in both directions, by property and by name, so a new property needs its entry here to be
// usable in clip files.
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

// `out` is left as it was when the name is unknown.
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

// Decides which tracks may be relative. A property that is not named here counts as a transform
// property, so a new one of another sort has to be added to the list.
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

// Needs keys sorted by time, as readTrack leaves them. Outside their range the first or last key
// is returned whole, with its own time and not t. Between two keys the values are blended: with 10
// at time 0 and 20 at time 1, t = 0.25 gives 12.5.
AnimKey AnimTrack::sample(float t) const {
    if (keys.empty()) return {};
    // First key later than t.
    auto after =
        std::upper_bound(keys.begin(), keys.end(), t, [](float x, const AnimKey& k) { return x < k.time; });
    if (after == keys.begin()) return keys.front();
    if (after == keys.end()) return keys.back();
    // A key exactly at t already counts as reached. Of two keys with the same time the later one
    // in the list is used from that time on, which allows a sudden jump.
    const AnimKey& a = *(after - 1);
    // On or off has nothing in between, so the earlier key holds until the next one is reached.
    if (property == AnimProperty::Active) return a;
    const AnimKey& b = *after;
    float span = b.time - a.time;
    // With sorted keys a.time <= t < b.time holds here, so the span is positive and f stays from 0
    // to below 1; the other branch just keeps a division by zero out.
    float f = span > 0 ? (t - a.time) / span : 1.f;
    AnimKey out;
    out.time = t;
    for (int i = 0; i < 4; ++i) out.v[i] = a.v[i] + (b.v[i] - a.v[i]) * f;
    return out;
}

// Pictures are not blended: the last key reached holds until the next. Before the first key its
// picture is shown already, and null means that the track has no sprite keys.
const AnimSpriteKey* AnimTrack::spriteAt(float t) const {
    if (sprites.empty()) return nullptr;
    auto after = std::upper_bound(sprites.begin(), sprites.end(), t,
                                  [](float x, const AnimSpriteKey& k) { return x < k.time; });
    return after == sprites.begin() ? &sprites.front() : &*(after - 1);
}

// ---- reading clip files ------------------------------------------------------------

namespace {
using Json = ContentDoc::Json;

// A fault of a clip, a track or an event, and the value it is about.
using ParseError = ContentError;

float number(const Json& j, const char* what) {
    if (!j.is_number()) throw ParseError{&j, std::string("expected a number for ") + what};
    return j.get<float>();
}

// zDefault is handed to readVec3 for the third component: 0 for a position, 1 for a scale, so that
// a flat scale leaves depth unchanged.
void readVector(const Json& j, AnimKey& k, float zDefault) {
    Vec3 v = readVec3(j, zDefault);
    k.v[0] = v.x, k.v[1] = v.y, k.v[2] = v.z;
}

void readValue(const Json& j, AnimProperty p, AnimKey& k) {
    switch (p) {
        case AnimProperty::Position:
            readVector(j, k, 0);
            break;
        case AnimProperty::Scale:
            // One number scales both axes alike: 2 becomes (2, 2, 1).
            if (j.is_number()) {
                k.v[0] = k.v[1] = j.get<float>();
                k.v[2] = 1;
            } else {
                readVector(j, k, 1);
            }
            break;
        case AnimProperty::Colour: {
            Colour c = readColour(j);
            k.v[0] = c.r, k.v[1] = c.g, k.v[2] = c.b, k.v[3] = c.a;
            break;
        }
        case AnimProperty::Active:
            if (!j.is_boolean()) throw ParseError{&j, "expected true or false"};
            // Stored as 1 or 0 so that it fits the same key as the numeric properties.
            k.v[0] = j.get<bool>() ? 1.f : 0.f;
            break;
        // Rotation, alpha and the single axes end up here with their value in v[0]. Sprite tracks
        // do not reach this function, because readTrack handles their keys itself.
        default:
            k.v[0] = number(j, "the value");
            break;
    }
}

// Throws at the first fault, and readClip then leaves out the whole track, so no track is kept
// with some of its keys missing.
AnimTrack readTrack(const Json& j) {
    if (!j.is_object()) throw ParseError{&j, "expected an object"};
    AnimTrack t;
    if (j.contains("path")) {
        if (!j["path"].is_string()) throw ParseError{&j["path"], "\"path\" must be a string"};
        t.path = j["path"].get<std::string>();
    }
    if (!j.contains("property") || !j["property"].is_string()) throw ParseError{&j, "needs a \"property\""};
    std::string prop = j["property"].get<std::string>();
    if (!animPropertyFromName(prop, t.property))
        throw ParseError{&j["property"], "unknown property \"" + prop + "\""};
    if (j.contains("relative")) {
        if (!j["relative"].is_boolean())
            throw ParseError{&j["relative"], "\"relative\" must be true or false"};
        t.relative = j["relative"].get<bool>();
        // Checked after the property is known, since it depends on it. An explicit false is
        // accepted for any property.
        if (t.relative && !isTransformProperty(t.property))
            throw ParseError{&j["relative"], "only position, rotation and scale tracks can be relative"};
    }
    // An empty list is refused as well, so a track that was read has at least one key, in
    // `sprites` for pictures and in `keys` for the rest.
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
        throw ParseError{j.contains("keys") ? &j["keys"] : &j,
                         "needs a list of \"keys\", each [time, value]"};
    const Json& keys = j["keys"];
    for (size_t i = 0; i < keys.size(); ++i) {
        const Json& kj = keys[i];
        try {
            if (!kj.is_array() || kj.size() != 2) throw ParseError{&kj, "expected [time, value]"};
            float time = number(kj[0], "the time");
            if (time < 0) throw ParseError{&kj[0], "the time is negative"};
            if (t.property == AnimProperty::Sprite) {
                if (!kj[1].is_string() && !kj[1].is_null())
                    throw ParseError{&kj[1], "expected a picture name or null"};
                AnimSpriteKey sk;
                sk.time = time;
                // A null in the file becomes an empty name, which resolve() turns into a null
                // sprite; this is how a track shows no picture for a while.
                sk.picture = kj[1].is_null() ? "" : kj[1].get<std::string>();
                t.sprites.push_back(std::move(sk));
            } else {
                AnimKey k;
                k.time = time;
                readValue(kj[1], t.property, k);
                t.keys.push_back(k);
            }
        } catch (ParseError& e) {
            // Thrown anew with the position of the key, counted from 0, and with the same node, so
            // the message still points at the exact value: "key 2: the time is negative".
            throw ParseError{e.node, "key " + std::to_string(i) + ": " + e.what};
        }
    }
    // Files may list keys in any order, but sampling searches by halves and needs them sorted. The
    // sort is stable so that keys with equal times keep their order in the file, on which the
    // choice in sample() rests.
    std::stable_sort(t.keys.begin(), t.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(t.sprites.begin(), t.sprites.end(), [](auto& a, auto& b) { return a.time < b.time; });
    return t;
}

// The argument is optional; a null is accepted and treated as if it were absent, leaving the
// default in place.
AnimEvent readEvent(const Json& j) {
    if (!j.is_object()) throw ParseError{&j, "expected an object"};
    AnimEvent e;
    if (!j.contains("time")) throw ParseError{&j, "needs a \"time\""};
    e.time = number(j["time"], "the time");
    if (e.time < 0) throw ParseError{&j["time"], "the time is negative"};
    if (!j.contains("function") || !j["function"].is_string() || j["function"].get<std::string>().empty())
        throw ParseError{j.contains("function") ? &j["function"] : &j,
                         "needs a \"function\" (the operation to call)"};
    e.function = j["function"].get<std::string>();
    if (j.contains("argument")) {
        const Json& a = j["argument"];
        if (a.is_boolean())
            e.argument = OpArg::of(a.get<bool>());
        else if (a.is_number())
            e.argument = OpArg::of(a.get<double>());
        else if (a.is_string())
            e.argument = OpArg::of(a.get<std::string>());
        else if (!a.is_null())
            throw ParseError{&a, "\"argument\" must be a bool, a number or a string"};
    }
    return e;
}

// A message about a fault, at the value it names (or `fallback`).
std::string say(const ContentDoc& doc, const ParseError& e, const Json& fallback, const std::string& what) {
    return doc.message(e.node ? *e.node : fallback, what);
}

// Faults are handled on two levels. A bad track or event is noted in `errors` and left out while
// the clip goes on; a fault of the clip itself, such as a "loop" that is not a boolean, is thrown
// and costs the whole clip. Messages noted before such a throw remain in the list.
AnimationClipPtr readClip(const std::string& name, const Json& j, const ContentDoc& doc,
                          std::vector<std::string>& errors) {
    if (!j.is_object()) throw ParseError{&j, "expected an object"};
    auto clip = std::make_shared<AnimationClip>();
    auto data = std::make_shared<AnimationClipData>();
    clip->name = name;
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) throw ParseError{&j["loop"], "\"loop\" must be true or false"};
        clip->loop = j["loop"].get<bool>();
    }
    if (j.contains("tracks")) {
        if (!j["tracks"].is_array()) throw ParseError{&j["tracks"], "\"tracks\" must be a list"};
        const Json& tracks = j["tracks"];
        for (size_t i = 0; i < tracks.size(); ++i) {
            try {
                data->tracks.push_back(readTrack(tracks[i]));
            } catch (ParseError& e) {
                errors.push_back(say(doc, e, tracks[i],
                                     "clip \"" + name + "\": track " + std::to_string(i) + ": " + e.what +
                                         " (the track is left out)"));
            }
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) throw ParseError{&j["events"], "\"events\" must be a list"};
        const Json& events = j["events"];
        for (size_t i = 0; i < events.size(); ++i) {
            try {
                data->events.push_back(readEvent(events[i]));
            } catch (ParseError& e) {
                errors.push_back(say(doc, e, events[i],
                                     "clip \"" + name + "\": event " + std::to_string(i) + ": " + e.what +
                                         " (the event is left out)"));
            }
        }
        // Stable, so events at the same time stay in the order of the file.
        std::stable_sort(data->events.begin(), data->events.end(),
                         [](auto& a, auto& b) { return a.time < b.time; });
    }
    // Without a length the clip ends at its last key or event.
    float last = 0;
    // The lists are sorted by now, so the last element has the latest time. With a last key at 1.5
    // and an event at 2 the length becomes 2; a clip without either gets 0.
    for (auto& t : data->tracks) {
        if (!t.keys.empty()) last = std::max(last, t.keys.back().time);
        if (!t.sprites.empty()) last = std::max(last, t.sprites.back().time);
    }
    for (auto& e : data->events) last = std::max(last, e.time);
    clip->length = last;
    if (j.contains("length")) {
        float len = number(j["length"], "\"length\"");
        if (len < 0) throw ParseError{&j["length"], "\"length\" is negative"};
        // A stated length wins even when it is shorter than the keys: with "length" 1 and a last
        // key at 2 the clip is 1 long, and the key stays in the track.
        clip->length = len;
    }
    clip->data = std::move(data);
    return clip;
}
}  // namespace

namespace AnimationLibrary {

// Adds to `out` and `errors` without clearing them, so the results of several files can be
// gathered in the same lists. A wrong outer shape gives one message and no clips; otherwise a bad
// clip does not stop the ones after it.
void parse(const ContentDoc& doc, std::vector<AnimationClipPtr>& out, std::vector<std::string>& errors) {
    const Json& root = doc.root();
    // find is meant for objects, so any other root gets end() here and is turned away by the test
    // below.
    auto clips = root.is_object() ? root.find("clips") : root.end();
    if (!root.is_object() || clips == root.end() || !clips->is_object()) {
        errors.push_back(doc.message(root, "expected {\"clips\": {\"Name\": {...}, ...}}"));
        return;
    }
    for (auto& [name, value] : clips->items()) {
        try {
            out.push_back(readClip(name, value, doc, errors));
        } catch (ParseError& e) {
            errors.push_back(
                say(doc, e, value, "clip \"" + name + "\": " + e.what + " (the clip is left out)"));
        }
    }
}

void parse(std::string_view jsonText, std::string_view sourceName, std::vector<AnimationClipPtr>& out,
           std::vector<std::string>& errors) {
    std::string error;
    auto doc = ContentDoc::parse(jsonText, std::string(sourceName), &error);
    if (!doc) {
        errors.push_back(error);
        return;
    }
    // The document stays alive during this call, which the messages need because the errors point
    // at its nodes.
    parse(*doc, out, errors);
}

}  // namespace AnimationLibrary

}  // namespace pb
