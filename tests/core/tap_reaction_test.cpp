// Things that are not carried answer a tap: a sound and a motion at once, not
// again while a finger drums on them, and not at all while they hold a thing
// to carry (the press is for that thing). In the playroom, every such thing
// that looks touchable answers.
#include "core/tap_reaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/item_mover.h"
#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"

namespace pb::test {
namespace {

int timesHeard(const std::string& clip) {
    const auto& log = Audio::playedLog();
    return static_cast<int>(std::count(log.begin(), log.end(), clip));
}

float degrees(const Transform& t) {
    float z = t.localEulerAngles().z;
    return z > 180 ? z - 360 : z;
}

// A bell on the wall that wobbles and rings, a swing seat that may hold a toy,
// and a floor to put the toy down on.
const char* kRoom = R"({"scene": "Taps", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Logic", "components": [
    {"type": "MainScript", "bgTransform": "Background"},
    {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "BottomYLimit": -4, "minScaling": 0.8, "maxScaling": 1.1},
    {"type": "AudioSource"}, {"type": "AudioSource", "loop": true},
    {"type": "SoundManager", "effectSource": "Logic", "loopSource": {"path": "Logic", "index": 1}}]},
  {"name": "Floor", "tag": "Ground", "position": [0, -3], "components": [{"type": "BoxCollider2D", "size": [18, 4]}]},
  {"name": "Background", "components": [{"type": "SpriteRenderer", "sprite": "shape:wall_peach", "sortingOrder": -1000, "drawMode": "Sliced", "size": [18, 10]}]},
  {"name": "Bell", "position": [-4, 2], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🔔"},
    {"type": "BoxCollider2D"},
    {"type": "Animator", "clips": ["Still", "Wobble"]},
    {"type": "TapReaction", "sound": "synth:door_chime", "clip": "Wobble", "coolDown": 0.5}]},
  {"name": "Seat", "position": [3, 1], "components": [
    {"type": "SpriteRenderer", "sprite": "shape:shelf_wood", "drawMode": "Sliced", "size": [3, 0.4]},
    {"type": "BoxCollider2D", "size": [3, 2], "isTrigger": true},
    {"type": "Animator", "clips": ["Still", "Wobble"]},
    {"type": "TapReaction", "sound": "synth:squeak", "clip": "Wobble"}], "children": [
    {"name": "Toy", "position": [-0.8, 0.5], "scale": 0.8, "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🧸", "sortingOrder": 5},
      {"type": "BoxCollider2D", "size": [1.2, 1.2]},
      {"type": "Interactable"}]}]}
]})";

class TapReactionScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadText(kRoom));
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        s.step(2);
        Audio::clearPlayedLog();
    }
    TapReaction& bell() { return *s.get("Bell").getComponent<TapReaction>(); }
    Scenario s;
};

TEST_F(TapReactionScene, ATapRingsAtOnceAndWobblesTheBellBackToWhereItHung) {
    Transform& t = s.get("Bell").transform();
    s.fingerDown({-3.7f, 2.2f});  // off centre, inside the picture: the collider fits it
    s.step();
    EXPECT_EQ(timesHeard("synth:door_chime"), 1) << "heard on touch-down";
    EXPECT_EQ(s.get("Bell").getComponent<Animator>()->currentState(), "Wobble");
    s.fingerUp();
    float widest = 0;
    for (int f = 0; f < 50; ++f) {
        s.step();
        widest = std::max(widest, std::abs(degrees(t)));
    }
    EXPECT_GT(widest, 4.f) << "a motion a child sees";
    EXPECT_NEAR(degrees(t), 0.f, 1e-3f) << "and it hangs straight again";
    EXPECT_EQ(t.position(), Vec3(-4, 2, 0));
}

TEST_F(TapReactionScene, ADrummingFingerIsAnsweredOncePerCoolDownAndATapBesideItNotAtAll) {
    s.tap({-4.f, 3.5f});  // above the bell's picture, on the wall
    EXPECT_EQ(bell().reactions(), 0);
    for (int i = 0; i < 6; ++i) {  // a tap every 4 frames: 0.4 s
        s.tap({-4.f, 2.f});
        s.step(2);
    }
    EXPECT_EQ(bell().reactions(), 1);
    EXPECT_EQ(timesHeard("synth:door_chime"), 1);
    s.run(0.15f);
    s.tap({-4.f, 2.f});
    EXPECT_EQ(bell().reactions(), 2) << "the cool-down is over";
    EXPECT_LT(s.get("Bell").getComponent<Animator>()->normalizedTime(), 0.1f) << "the motion starts again";
}

TEST_F(TapReactionScene, ASeatHoldingAToyStaysQuietAndAnswersOnceTheToyIsCarriedAway) {
    TapReaction& seat = *s.get("Seat").getComponent<TapReaction>();
    s.tap({3.8f, 1.f});   // on the seat, beside the toy
    s.tap({2.2f, 1.5f});  // on the toy
    EXPECT_EQ(seat.reactions(), 0);
    EXPECT_EQ(timesHeard("synth:squeak"), 0);

    s.drag({2.2f, 1.5f}, {-2.f, -3.f}, 10);
    s.run(0.6f);
    ASSERT_EQ(s.get("Toy").transform().parent(), nullptr) << "carried off the seat";
    s.run(0.5f);
    s.tap({3.8f, 1.f});
    EXPECT_EQ(seat.reactions(), 1);
    EXPECT_EQ(timesHeard("synth:squeak"), 1);
}

// The playroom: everything on the walls and the floor that looks touchable
// and is not carried answers a tap with its sound and a motion.
TEST(PlayroomTaps, TheDoorGiftStarWindowAndEmptySwingEachAnswerATapWithASoundAndAMotion) {
    Scenario s;
    ASSERT_TRUE(s.loadFile("content/scenes/playroom.json"));
    s.step(2);
    struct Case {
        const char* path;
        const char* sound;
    };
    for (const Case& c : {Case{"Room/Door", "synth:door_creak"}, Case{"Room/Gift", "synth:pop"},
                          Case{"Room/Star", "synth:sparkle"}, Case{"Room/Window", "synth:chirp"},
                          Case{"Room/Swing", "synth:squeak"}}) {
        SCOPED_TRACE(c.path);
        GameObject& thing = s.get(c.path);
        auto* reaction = thing.getComponent<TapReaction>();
        ASSERT_NE(reaction, nullptr);
        ASSERT_TRUE(reaction->clip);
        EXPECT_EQ(reaction->sound ? reaction->sound->name : "", c.sound);
        // Bring it into view, as a child scrolling there would.
        Camera& cam = *Camera::main();
        const float halfView = cam.orthographicSize * cam.aspect();
        const float x = std::clamp(thing.transform().position().x, halfView - 9.f, 21.f - halfView);
        cam.transform().setPosition({x, 0, -10});
        s.step();

        // Where a child would press: the middle of what it draws.
        auto* collider = thing.getComponent<Collider2D>();
        ASSERT_NE(collider, nullptr);
        const Vec3 press(collider->bounds().center.x, collider->bounds().center.y, 0);
        // A point off the pivot of every part, so turns and stretches show too.
        const Vec3 corner(0.5f, 0.5f, 0);
        std::vector<std::pair<Transform*, Vec3>> poses;
        for (Transform* t : thing.getComponentsInChildren<Transform>(true))
            poses.emplace_back(t, t->transformPoint(corner));
        Audio::clearPlayedLog();
        s.tap(press);
        EXPECT_EQ(reaction->reactions(), 1);
        EXPECT_EQ(timesHeard(c.sound), 1);
        EXPECT_EQ(thing.getComponent<Animator>()->currentState(), reaction->clip->name);
        EXPECT_EQ(ItemMover::selectedItem, nullptr) << "nothing was picked up";
        float moved = 0;
        for (int f = 0; f < 60; ++f) {
            s.step();
            for (auto& [t, before] : poses)
                moved = std::max(moved, Vec3::distance(t->transformPoint(corner), before));
        }
        EXPECT_GT(moved, 0.1f) << "a motion a child sees";
        s.run(3.f);
    }
}

}  // namespace
}  // namespace pb::test
