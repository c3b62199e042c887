#pragma once
// Components used only by the scene-loading tests: one with a field of every
// supported type, a small inheritance pair, an abstract type and a type with
// no fields.
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/scene/fields.h"

namespace scene_test {

enum class Mood { Calm, Happy, Sleepy };

class TestProbe : public pb::Component {
public:
    bool flag = false;
    int count = 0;
    uint32_t bits = 0;
    float speed = 0;
    std::string label;
    pb::Vec2 point;
    pb::Vec3 place;
    pb::Quat turn;
    pb::Colour tint;
    pb::LayerMask mask;
    pb::SpritePtr picture;
    pb::AudioClipPtr sound;
    pb::AnimationClipPtr clip;
    Mood mood = Mood::Calm;
    pb::Ref<pb::GameObject> target;
    pb::Ref<pb::Transform> anchor;
    pb::Ref<TestProbe> partner;
    pb::Ref<pb::GameObject> prefab;
    std::vector<pb::Ref<pb::GameObject>> points;
    std::vector<float> weights;
    std::vector<bool> switches;
    std::vector<Mood> moods;
};

class TestBase : public pb::Component {
public:
    int baseValue = 0;
    pb::Ref<pb::GameObject> baseTarget;
};

class TestDerived : public TestBase {
public:
    float extra = 0;
};

class TestAbstract : public pb::Component {
public:
    virtual void mustOverride() = 0;
    int value = 0;
};

class TestMarker : public pb::Component {};

}  // namespace scene_test

template <>
struct pb::EnumNames<scene_test::Mood> {
    static inline const std::vector<std::pair<const char*, scene_test::Mood>> values{
        {"Calm", scene_test::Mood::Calm},
        {"Happy", scene_test::Mood::Happy},
        {"Sleepy", scene_test::Mood::Sleepy}};
};

namespace scene_test {

// Parallel lists (declared to be of the same length) and a list of probes.
class TestLists : public pb::Component {
public:
    std::vector<pb::Ref<pb::Transform>> spots;
    std::vector<float> heights;
    std::vector<pb::Ref<TestMarker>> markers;
    int order = 0;
};

}  // namespace scene_test
