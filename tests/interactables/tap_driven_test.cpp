// Things that answer a tap rather than a drag: a fruit box that hands out its
// fruit one per tap and then runs out, a bag dispenser that puts each bag
// straight into the finger, a lamp and a water tap that switch, a sign that
// steps through its pictures, and a machine that hums and spins while on.
#include <gtest/gtest.h>

#include <algorithm>

#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/sound_manager.h"
#include "harness/scenario.h"
#include "interactables/object_generator.h"
#include "interactables/state_changer_object.h"
#include "interactables/switcher_object.h"
#include "interactables/turn_animation_on_with_switch.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

// Counts exact clip names played since SetUp() cleared the log. The cast brings std::count's
// signed difference type down to the int that the tests compare with.
int timesHeard(const std::string& clip) {
    const auto& log = Audio::playedLog();
    return static_cast<int>(std::count(log.begin(), log.end(), clip));
}

// A fruit to hand out: a picture, a collider and an Interactable (one left
// in the box waits there, not to be carried, until handed out).
std::string fruit(const char* name, const char* emoji, bool carried = true) {
    // Unlike a scene helper that ends in a comma, this returns a bare object, and room() writes
    // the separators. No position is given, so a fruit in the box starts at the box's own place.
    return std::string(R"({"name": ")") + name + R"(", "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:)" +
           emoji + R"(", "sortingOrder": 5},
      {"type": "BoxCollider2D", "size": [0.8, 0.8]}, {"type": "Interactable", "isAllowToDrag": )" +
           (carried ? "true" : "false") + "}]}";
}

std::string room() {
    // The box lists only three of its five children in arrayOfObjectsHolding; the two spares are
    // just children, which is what the leftover case relies on. The water tap turns
    // isParticleLoopBased off while the fountain leaves the key out, and that is the difference
    // between one burst and a steady run. The tappable things stand apart, so a tap at one's
    // centre meets no other collider.
    return std::string(R"({"scene": "TapDriven", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Logic", "components": [
    {"type": "MainScript", "bgTransform": "Background"},
    {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "BottomYLimit": -4, "minScaling": 0.8, "maxScaling": 1.1},
    {"type": "AudioSource"}, {"type": "AudioSource", "loop": true},
    {"type": "SoundManager", "effectSource": "Logic", "loopSource": {"path": "Logic", "index": 1}}]},
  {"name": "Main Camera Rig", "components": [{"type": "CameraController", "bgTransform": "Background"}]},
  {"name": "Floor", "tag": "Ground", "position": [0, -3], "components": [{"type": "BoxCollider2D", "size": [30, 4]}]},
  {"name": "Background", "components": [{"type": "SpriteRenderer", "sprite": "shape:wall_peach", "sortingOrder": -1000, "drawMode": "Sliced", "size": [30, 10]}]},
  {"name": "Toy", "position": [6, -2.5], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🧸", "sortingOrder": 5},
    {"type": "BoxCollider2D", "size": [1, 1]}, {"type": "Interactable"}]},
  {"name": "Drop Spot", "position": [-4, -2.5]},
  {"name": "FruitBox", "position": [-6, 1], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:📦"},
    {"type": "BoxCollider2D", "size": [1.5, 1.5]},
    {"type": "ObjectGenerator", "arrayOfObjectsHolding": ["FruitBox/Apple", "FruitBox/Pear", "FruitBox/Plum"],
     "isObjectToHideAutoAtStart": true, "isGenerateInfinite": false, "instantiationPoint": "Drop Spot",
     "tappingSound": "synth:pop"}], "children": [)") +
           fruit("Apple", "🍎") + "," + fruit("Pear", "🍐") + "," + fruit("Plum", "🍑") + "," +
           fruit("Spare A", "🍊", false) + "," + fruit("Spare B", "🍋", false) + R"(]},
  {"name": "Bags", "position": [-2, 3], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🛍"},
    {"type": "BoxCollider2D", "size": [1.5, 1.5]},
    {"type": "ObjectGenerator", "arrayOfObjectsHolding": ["Bag"], "isObjectToHideAutoAtStart": true,
     "isObjectPickWhenClick": true}]},
  )" + fruit("Bag", "👜") +
           R"(,
  {"name": "Lamp", "position": [1, 3], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:💡"},
    {"type": "BoxCollider2D", "size": [1, 1]},
    {"type": "SwitcherObject", "arrayOfToTurnOn": ["Lamp/Light"], "tappingSound": "synth:switch"}], "children": [
    {"name": "Light", "active": false, "components": [{"type": "SpriteRenderer", "sprite": "emoji:✨"}]}]},
  {"name": "Water Tap", "position": [3, 3], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🚰"},
    {"type": "BoxCollider2D", "size": [1, 1]},
    {"type": "SwitcherObject", "isParticleSystemBased": true, "arrayOfParticleSystems": ["Water Tap/Splash"],
     "isParticleLoopBased": false, "tappingSound": "synth:pouring"}], "children": [
    {"name": "Splash", "components": [{"type": "ParticleSystem", "duration": 0.5, "looping": false}]}]},
  {"name": "Fountain", "position": [5, 3], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:⛲"},
    {"type": "BoxCollider2D", "size": [1, 1]},
    {"type": "SwitcherObject", "isParticleSystemBased": true, "arrayOfParticleSystems": ["Fountain/Spray"],
     "tappingSound": "synth:pouring"}], "children": [
    {"name": "Spray", "components": [{"type": "ParticleSystem", "duration": 0.5}]}]},
  {"name": "Sign", "position": [7, 3], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🍎"},
    {"type": "BoxCollider2D", "size": [1, 1]},
    {"type": "StateChangerObject", "isSpriteBased": true, "tappingSound": "synth:tap",
     "arrayOfSpritesToChangeWith": ["emoji:👗", "emoji:👖", "emoji:🎩"]}]},
  {"name": "Screen", "position": [7, 1], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:📺"},
    {"type": "BoxCollider2D", "size": [1, 1]},
    {"type": "Animator", "clips": ["Still", "Wobble", "Hop"]},
    {"type": "StateChangerObject", "arrayOfAnimatioinClips": ["Wobble", "Hop"]}]},
  {"name": "Machine", "position": [3, 0.5], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:⚙"},
    {"type": "BoxCollider2D", "size": [1.5, 1.5]},
    {"type": "TurnAnimationOnWithSwitch", "animObject": "Machine/Wheel", "tappingSound": "synth:switch",
     "ObjectSound": "synth:machine_hum", "isSpriteBased": true, "arrayOfSprite": ["emoji:🟢", "emoji:🔴"]}], "children": [
    {"name": "Wheel", "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🎡"},
      {"type": "Animator", "enabled": false, "clips": ["Spin"]}]}]}
]})";
}

// gtest builds a new fixture for each test, so each one starts from a freshly loaded scene.
class TapDriven : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadText(room()));
        // Loading can succeed and still record an error, so the log is searched as well. EXPECT
        // lets the loop go on and show each error line, whereas a fatal failure of the load above
        // keeps the test body from running.
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        s.step(2);
        // Anything played during the first two frames is dropped, so the counts in the tests begin
        // at zero.
        Audio::clearPlayedLog();
    }
    // The path must name an object that has a T, because the pointer is dereferenced without a
    // check.
    template <class T>
    T& component(const char* path) {
        return *s.get(path).getComponent<T>();
    }
    Interactable& thing(const char* path) { return component<Interactable>(path); }
    Scenario s;
};

// ---- the spawner ---------------------------------------------------------------

TEST_F(TapDriven, AFruitBoxHandsOutItsThreeFruitsInOrderThenItsLeftoverThenNothing) {
    // The scene text writes these fruits as active and draggable. Both the hiding and the drag
    // lock therefore come from the box's own start during SetUp().
    for (const char* f : {"FruitBox/Apple", "FruitBox/Pear", "FruitBox/Plum"}) {
        EXPECT_FALSE(s.get(f).activeSelf()) << f << " waits out of sight";
        EXPECT_FALSE(thing(f).isAllowToDrag) << f;
    }
    const Vec3 box(-6, 1, 0);
    for (const char* name : {"Apple", "Pear", "Plum"}) {
        SCOPED_TRACE(name);
        // The reference is taken while the fruit is still in the box. Once handed out it is a root
        // object and its old path no longer leads to it, which is why the later lookup uses the
        // bare name.
        GameObject& f = s.get(std::string("FruitBox/") + name);
        // Press and release are spread over two frames, not done with tap(), so that the held view
        // can be seen in between.
        s.fingerDown(box);
        s.step();
        EXPECT_TRUE(CameraController::stop) << "the view holds still under the press";
        s.fingerUp();
        s.step();
        EXPECT_FALSE(CameraController::stop);
        s.run(0.7f);
        EXPECT_TRUE(f.activeSelf());
        EXPECT_EQ(f.transform().parent(), nullptr) << "out of the box";
        EXPECT_TRUE(thing(f.name.c_str()).isAllowToDrag);
        EXPECT_NEAR(f.transform().position().x, -4.f, 0.05f) << "put down at the drop spot";
        // The floor's top edge is at -3 + 4 / 2 = -1, and the limit leaves 0.1 above it.
        EXPECT_LT(f.transform().position().y, -0.9f) << "on the floor";
    }
    EXPECT_EQ(timesHeard("synth:pop"), 3);
    auto& box4 = s.get("FruitBox").transform();
    // Five children less the three handed out leaves Spare A and Spare B, in that order.
    ASSERT_EQ(box4.childCount(), 2u);
    GameObject& spareB = s.get("FruitBox/Spare B");
    s.tap(box);
    s.run(0.7f);
    EXPECT_EQ(spareB.transform().parent(), nullptr) << "the second child comes out";
    // The spare was written with dragging off, so it was the hand-out that turned it on.
    EXPECT_TRUE(thing("Spare B").isAllowToDrag);
    // The tolerance is 1 here and not 0.05, because three fruits already lie at the drop spot and
    // the spare may come to rest next to them.
    EXPECT_NEAR(spareB.transform().position().x, -4.f, 1.f) << "by the drop spot, beside the fruit there";
    EXPECT_LT(spareB.transform().position().y, -0.9f);
    ASSERT_EQ(box4.childCount(), 1u);
    for (int i = 0; i < 3; ++i) s.tap(box);
    s.run(0.7f);
    EXPECT_EQ(box4.childCount(), 1u) << "the last child stays in the box";
    EXPECT_EQ(s.get("FruitBox/Spare A").transform().parent(), &box4);
    // The index stops at 3, the length of the listed fruits. Neither the spare nor the taps that
    // gave nothing moved it on.
    EXPECT_EQ(component<ObjectGenerator>("FruitBox").currentIndexToActive, 3);

    // A handed-out fruit is an ordinary thing to carry.
    s.drag(s.get("Apple").transform().position(), {0, -2.5f});
    s.run(0.7f);
    EXPECT_NEAR(s.get("Apple").transform().position().x, 0.f, 0.3f);
}

// A let-go thing stays selected until it has settled. This case presses the box inside that short
// time.
TEST_F(TapDriven, ABoxPressedWhileALetGoThingSettlesHandsOutNothingButHoldsTheView) {
    s.fingerDown({6, -2.5f});
    s.step();
    s.fingerMove({5, -2.5f});
    s.step();
    s.fingerUp();
    s.step();
    // The case rests on this, so it is fatal: if the toy had already settled, the press below
    // would be an ordinary one and hand out an apple.
    ASSERT_TRUE(ItemMover::selectedItem) << "the toy is still settling";
    s.fingerDown({-6, 1});
    s.step();
    EXPECT_TRUE(CameraController::stop);
    EXPECT_EQ(timesHeard("synth:pop"), 0);
    s.fingerUp();
    s.run(0.7f);
    // Read after the toy has had time to settle, so it also shows that the refused press was not
    // kept and carried out later.
    EXPECT_EQ(component<ObjectGenerator>("FruitBox").currentIndexToActive, 0);
    EXPECT_FALSE(s.get("FruitBox/Apple").activeSelf());
    EXPECT_FALSE(CameraController::stop);
}

TEST_F(TapDriven, ABagGoesStraightIntoTheFingerAndTheSameTouchCarriesItAgainAndAgain) {
    // The bag is a root object, not a child of the dispenser, so its path stays the same
    // throughout the test.
    GameObject& bag = s.get("Bag");
    EXPECT_FALSE(bag.activeSelf());
    // The second round presses the dispenser while the bag lies where the first round left it.
    // There is only one bag, and the same object comes back into the finger.
    for (Vec3 to : {Vec3(-5, -2.5f, 0), Vec3(4, -2, 0)}) {
        SCOPED_TRACE(to.x);
        s.fingerDown({-2, 3});
        s.step();
        EXPECT_EQ(ItemMover::selectedItem.get(), &bag) << "in the finger at once";
        EXPECT_TRUE(CameraController::stop);
        // The finger moves a tenth of the way in each frame, and the last step, i = 10, puts it
        // exactly on the target.
        for (int i = 1; i <= 10; ++i) {
            s.fingerMove(Vec3::lerp(Vec3(-2, 3, 0), to, i / 10.f));
            s.step();
        }
        EXPECT_NEAR(bag.transform().position().x, to.x, 0.3f) << "carried by the same touch";
        s.fingerUp();
        s.step();
        // This differs from the fruit box, where the view is free one frame after the release.
        // Here it stays held while the bag is still falling.
        EXPECT_TRUE(CameraController::stop) << "held until the bag has landed";
        s.run(0.7f);
        EXPECT_FALSE(CameraController::stop);
        EXPECT_EQ(ItemMover::selectedItem, nullptr);
        EXPECT_NEAR(bag.transform().position().x, to.x, 0.3f);
    }
}

// ---- the switches --------------------------------------------------------------

TEST_F(TapDriven, TheLampLightsOnTheFirstTapAndGoesOutOnTheSecond) {
    GameObject& light = s.get("Lamp/Light");
    auto& lamp = component<SwitcherObject>("Lamp");
    for (bool lit : {true, false, true}) {
        s.tap({1, 3});
        EXPECT_EQ(light.activeSelf(), lit);
        // touchCount is a flag here, not a number. It is the reverse of the light: false after the
        // first tap, when the lamp is lit, and true again after the second.
        EXPECT_EQ(lamp.touchCount, !lit) << "true: the next tap switches on";
    }
    EXPECT_EQ(timesHeard("synth:switch"), 3);
    // The scene text does not ask for a trigger, so the switcher sets this on its own collider.
    EXPECT_TRUE(component<BoxCollider2D>("Lamp").isTrigger);
    // The lamp has no AudioSource in the scene text, so the one found here was made by the
    // switcher.
    AudioSource* own = lamp.audioSource();
    ASSERT_NE(own, nullptr) << "a source of its own was added";
    EXPECT_TRUE(own->loop);
    EXPECT_FLOAT_EQ(own->volume, SwitcherObject::kOwnSourceVolume);
}

TEST_F(TapDriven, AWaterTapSplashesOnEveryTapAndItsSoundStopsAfterTheSplash) {
    auto& tap = component<SwitcherObject>("Water Tap");
    auto& splash = component<ParticleSystem>("Water Tap/Splash");
    AudioSource& sound = *tap.audioSource();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        s.tap({3, 3});
        EXPECT_TRUE(splash.isPlaying());
        EXPECT_TRUE(sound.isPlaying());
        // A lamp would now be waiting for its switch-off tap. A burst ends by itself, so the flag
        // is back to true at once and the next tap splashes again.
        EXPECT_TRUE(tap.touchCount) << "ready for the next burst";
        s.run(0.3f);
        EXPECT_TRUE(sound.isPlaying());
        // The splash lasts 0.5 seconds: at 0.3 the sound still plays, and at 0.6 it must have
        // ended.
        s.run(0.3f);
        EXPECT_FALSE(sound.isPlaying()) << "silent after the splash's length";
        EXPECT_EQ(sound.clip, nullptr);
    }
    // A second splash within the first keeps its sound for its own full length.
    s.tap({3, 3});
    s.run(0.3f);
    s.tap({3, 3});
    s.run(0.3f);
    // The first splash would end its sound at 0.5, but the second tap came at 0.3 and moved the
    // end to 0.8. At 0.6 the sound must therefore still play, and at 0.9 it must be silent. A stop
    // left over from the first tap would fail here.
    EXPECT_TRUE(sound.isPlaying());
    s.run(0.3f);
    EXPECT_FALSE(sound.isPlaying());
}

TEST_F(TapDriven, AFountainRunsFromOneTapToTheNext) {
    auto& fountain = component<SwitcherObject>("Fountain");
    auto& spray = component<ParticleSystem>("Fountain/Spray");
    s.tap({5, 3});
    // Two seconds are four times the spray's duration of 0.5, so a single burst would have ended
    // long before.
    s.run(2.f);
    EXPECT_TRUE(spray.isPlaying()) << "runs on past its cycle";
    EXPECT_TRUE(fountain.audioSource()->isPlaying());
    EXPECT_FALSE(fountain.touchCount);
    s.tap({5, 3});
    // Checked right after the tap with no run in between, so particles and sound must both stop at
    // once and not fade out with the cycle.
    EXPECT_FALSE(spray.isPlaying());
    EXPECT_FALSE(fountain.audioSource()->isPlaying());
    EXPECT_EQ(fountain.audioSource()->clip, nullptr);
    EXPECT_TRUE(fountain.touchCount);
}

// ---- the state changers --------------------------------------------------------

TEST_F(TapDriven, TheSignStepsThroughItsPicturesAndWrapsAndTheScreenThroughItsAnimations) {
    auto& sign = component<StateChangerObject>("Sign");
    auto& picture = component<SpriteRenderer>("Sign");
    const char* shown[] = {"emoji:👗", "emoji:👖", "emoji:🎩", "emoji:👗", "emoji:👖"};
    // touchCount is a number here, the place of the picture shown, counted from 1. After the third
    // picture it goes back to 1, not 0. The sign's own apple is not in the list, so it does not
    // come back once the first tap has replaced it.
    const int counts[] = {1, 2, 3, 1, 2};
    for (int i = 0; i < 5; ++i) {
        s.tap({7, 3});
        EXPECT_EQ(picture.sprite->name, shown[i]) << "tap " << i + 1;
        EXPECT_EQ(sign.touchCount, counts[i]) << "tap " << i + 1;
    }
    EXPECT_EQ(timesHeard("synth:tap"), 5);

    auto& screen = component<Animator>("Screen");
    // The Animator also knows "Still", but the state changer lists only "Wobble" and "Hop". The
    // third tap therefore wraps to "Wobble".
    for (const char* state : {"Wobble", "Hop", "Wobble"}) {
        s.tap({7, 1});
        EXPECT_EQ(screen.currentState(), state);
    }
}

// ---- the machine ---------------------------------------------------------------

TEST_F(TapDriven, TheMachineSpinsAndHumsWhileOnAndFreezesSilentWhenOff) {
    auto& machine = component<TurnAnimationOnWithSwitch>("Machine");
    auto& wheel = component<Animator>("Machine/Wheel");
    auto& picture = component<SpriteRenderer>("Machine");
    // The hum plays on the sound manager's shared loop source, the second AudioSource on Logic,
    // and not on a source of the machine's own as with the switchers.
    AudioSource& loop = *SoundManager::instance->loopSource;
    // Presses elsewhere, on the wall and on a thing with a collider of its own, do nothing.
    s.tap({3, -1.5f});
    // The press on the wall was at y = -1.5, below the machine's lower edge at 0.5 - 0.75 = -0.25.
    // This one lands on the toy, and the run after it gives the toy time to settle before the
    // machine is tapped.
    s.tap({6, -2.5f});
    s.run(0.7f);
    EXPECT_FALSE(machine.isSwitchedOn());
    EXPECT_FALSE(wheel.enabled());
    EXPECT_EQ(timesHeard("synth:switch"), 0);

    // The collider reaches 0.75 from the centre (3, 0.5), up to (3.75, 1.25). This point is 0.6
    // away on both axes, so it still counts as a hit.
    s.tap({3.6f, 1.1f});  // near a corner, inside its collider
    EXPECT_TRUE(machine.isSwitchedOn());
    EXPECT_TRUE(wheel.enabled());
    // The first picture in the list stands for on and the second for off. The machine shows its
    // own gear until the first tap.
    EXPECT_EQ(picture.sprite->name, "emoji:🟢");
    // Fatal, because the next line reads the clip's name through this pointer.
    ASSERT_TRUE(loop.clip);
    EXPECT_EQ(loop.clip->name, "synth:machine_hum");
    EXPECT_TRUE(loop.isPlaying());
    s.run(0.25f);
    const float turned = s.get("Machine/Wheel").transform().localEulerAngles().z;
    // Only the size of the turn matters, so the sign is dropped and either direction passes.
    EXPECT_GT(std::abs(turned), 10.f) << "the wheel turns";

    s.tap({3, 0.5f});
    EXPECT_FALSE(machine.isSwitchedOn());
    EXPECT_FALSE(wheel.enabled());
    EXPECT_FALSE(loop.isPlaying());
    EXPECT_EQ(picture.sprite->name, "emoji:🔴");
    // Read after the switch-off and then compared with the angle half a second later. It is not
    // compared with `turned`, because the wheel may have moved on between that reading and the
    // tap.
    const float frozen = s.get("Machine/Wheel").transform().localEulerAngles().z;
    s.run(0.5f);
    EXPECT_FLOAT_EQ(s.get("Machine/Wheel").transform().localEulerAngles().z, frozen)
        << "stays where it stopped";
    // One sound for each of the two taps on the machine, and none for the earlier presses
    // elsewhere.
    EXPECT_EQ(timesHeard("synth:switch"), 2);
}

}  // namespace
}  // namespace pb::test
