// The clothes shop as a child plays it: its own scene file, fingers put down,
// moved and lifted frame by frame, the view scrolled to each corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/placing_object_data.h"
#include "core/tap_reaction.h"
#include "harness/scenario.h"
#include "interactables/object_generator.h"
#include "interactables/placement_reactions.h"
#include "interactables/state_changer_object.h"
#include "interactables/switcher_object.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

class ClothesShop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadFile("content/scenes/clothes_shop.json"));
        s.step(2);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        Audio::clearPlayedLog();
    }
    template <class T>
    T& component(const std::string& path) {
        T* c = s.get(path).getComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    Transform& at(const std::string& path) { return s.get(path).transform(); }
    Vec3 where(const std::string& path) { return at(path).position(); }
    // Brings the view over x, as far as the room goes (the scroll itself is
    // the camera's own tests' business).
    void lookAt(float x) {
        CameraController& cam = *CameraController::instance;
        Transform& t = Camera::main()->transform();
        t.setPosition({std::clamp(x, cam.minimumX(), cam.maximumX()), t.position().y, t.position().z});
    }
    bool seen(Vec3 p) const {
        const float x = Camera::main()->transform().position().x;
        return std::abs(p.x - x) < 8.8f && std::abs(p.y) < 5.f;
    }
    int heard(const std::string& clip) const {
        const auto& log = Audio::playedLog();
        return static_cast<int>(std::count(log.begin(), log.end(), clip));
    }
    // Carries the thing at `path` to `to` and lets it settle.
    void carry(const std::string& path, Vec3 to) {
        lookAt(where(path).x);
        s.drag(where(path), to, 12);
        s.run(0.6f);
    }
    Scenario s;
};

// What a tap on a thing that is not carried sounds like: its own reaction's
// sound or that of the tap-driven component beside it.
const AudioClip* tapSound(GameObject& g) {
    if (auto* t = g.getComponent<TapReaction>(); t && t->sound) return t->sound.get();
    if (auto* o = g.getComponent<ObjectGenerator>()) return o->tappingSound.get();
    if (auto* o = g.getComponent<SwitcherObject>()) return o->tappingSound.get();
    if (auto* o = g.getComponent<StateChangerObject>()) return o->tappingSound.get();
    return nullptr;
}

TEST_F(ClothesShop, EveryThingThatLooksTouchableAnswersATapWithASoundAndAMotion) {
    int answered = 0;
    for (TapReaction* r : s.world().findObjectsOfType<TapReaction>()) {
        GameObject& g = r->gameObject();
        SCOPED_TRACE(g.name);
        const AudioClip* sound = tapSound(g);
        ASSERT_NE(sound, nullptr) << "a tap is heard";
        ASSERT_TRUE(r->clip) << "and seen";
        auto* box = g.getComponent<Collider2D>();
        ASSERT_NE(box, nullptr);
        const Vec3 centre(box->bounds().center.x, box->bounds().center.y, 0);
        lookAt(centre.x);
        ASSERT_TRUE(seen(centre)) << "the view reaches it";
        EXPECT_GT(centre.y, -4.5f) << "above the strip where a wrist rests";
        EXPECT_LT(centre.y, 3.6f) << "below the top strip";
        Audio::clearPlayedLog();
        const int before = r->reactions();
        s.tap(centre);
        EXPECT_EQ(r->reactions(), before + 1) << "nothing else takes the press";
        EXPECT_GE(heard(sound->name), 1);
        EXPECT_EQ(g.getComponent<Animator>()->currentState(), r->clip->name);
        s.run(1.5f);
        ++answered;
    }
    EXPECT_GE(answered, 14);

    int carried = 0;
    for (Interactable* thing : s.world().findObjectsOfType<Interactable>()) {
        if (!thing->isAllowToDrag) continue;  // the bags wait in the till
        GameObject& g = thing->gameObject();
        SCOPED_TRACE(g.name);
        ASSERT_TRUE(thing->tappingSound) << "lifted with a sound";
        const Vec3 home = g.transform().position();
        lookAt(home.x);
        ASSERT_TRUE(seen(home));
        EXPECT_GT(home.y, -4.5f);
        EXPECT_LT(home.y, 3.6f);
        Audio::clearPlayedLog();
        s.fingerDown(home);
        s.step();
        ASSERT_EQ(ItemMover::selectedItem.get(), &g) << "the finger takes it, not what lies near it";
        EXPECT_EQ(heard(thing->tappingSound->name), 1);
        s.fingerMove(home + Vec3(0.4f, -0.3f, 0));
        s.step();
        EXPECT_GT(Vec3::distance(g.transform().position(), home), 0.3f) << "it follows the finger";
        s.fingerMove(home);
        s.step();
        s.fingerUp();
        s.run(0.8f);
        EXPECT_LT(Vec3::distance(g.transform().position(), home), 0.05f) << "let go where it was, it stays";
        ++carried;
    }
    EXPECT_GE(carried, 19);
}

TEST_F(ClothesShop, TheTillHandsOutThreeBagsOntoTheCounterAndThenNoMore) {
    const std::string till = "Room/Till Counter/Till";
    auto& generator = component<ObjectGenerator>(till);
    EXPECT_FALSE(generator.isGenerateInfinite);
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(s.get(till + "/Bag " + std::to_string(i)).activeSelf());
    lookAt(where(till).x);
    const Vec3 press = where(till);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        GameObject& bag = s.get(till + "/Bag " + std::to_string(i));
        s.tap(press);
        s.run(0.5f);
        EXPECT_TRUE(bag.activeSelf());
        EXPECT_EQ(bag.transform().parent(), &at("Room/Till Counter/Till Top/Bag Spot " + std::to_string(i)))
            << "on the counter's next free place";
        EXPECT_TRUE(bag.getComponent<Interactable>()->isAllowToDrag);
    }
    EXPECT_EQ(heard("synth:cash_register"), 3);
    const std::size_t childrenLeft = at(till).childCount();
    for (int i = 0; i < 3; ++i) {
        s.tap(press);
        s.run(0.5f);
    }
    EXPECT_EQ(generator.currentIndexToActive, 3);
    EXPECT_EQ(at(till).childCount(), childrenLeft) << "the till's own face is not handed out";
    EXPECT_EQ(heard("synth:cash_register"), 6) << "it still rings";
    EXPECT_EQ(component<TapReaction>(till).reactions(), 6) << "and its drawer still opens";

    // A handed-out bag is carried like any thing.
    const std::string bag = "Room/Till Counter/Till Top/Bag Spot 1/Bag 1";
    carry(bag, {22.f, -3.f});
    EXPECT_EQ(at("Bag 1").parent(), nullptr);
}

TEST_F(ClothesShop, TheLampLightsOnTheFirstTapAndGoesOutOnTheNext) {
    const std::string shade = "Room/Lamp/Shade";
    GameObject& glow = s.get(shade + "/Glow");
    lookAt(where(shade).x);
    EXPECT_FALSE(glow.activeSelf());
    for (bool lit : {true, false, true}) {
        s.tap(where(shade));
        EXPECT_EQ(glow.activeSelf(), lit);
        EXPECT_EQ(component<SwitcherObject>(shade).touchCount, !lit);
        s.run(0.4f);
    }
    EXPECT_EQ(heard("synth:switch"), 3);
}

TEST_F(ClothesShop, TheSignShowsWhatTheShopSellsTapByTapAndStartsAgain) {
    const std::string sign = "Room/Sign/Picture";
    auto& picture = component<SpriteRenderer>(sign);
    EXPECT_EQ(picture.sprite->name, "emoji:👗");
    lookAt(where(sign).x);
    const char* shown[] = {"emoji:👖", "emoji:👒", "emoji:👓", "emoji:👟", "emoji:👗", "emoji:👖"};
    for (int i = 0; i < 6; ++i) {
        s.tap(where(sign));
        EXPECT_EQ(picture.sprite->name, shown[i]) << "tap " << i + 1;
        EXPECT_EQ(component<StateChangerObject>(sign).touchCount, i < 5 ? i + 1 : 1) << "tap " << i + 1;
        s.run(0.3f);
    }
    EXPECT_EQ(heard("synth:tap"), 6);
}

TEST_F(ClothesShop, AStickerStuckOnTheBoardStaysThereWhileOneOnTheSheetCanMoveAgain) {
    const std::string star = "Room/Sticker Sheet/Sheet Spot 1/Star Sticker";
    carry(star, where("Room/Sticker Board/Board Spot 2") + Vec3(0.2f, 0.2f, 0));
    GameObject& stuck = s.get("Room/Sticker Board/Board Spot 2/Star Sticker");
    EXPECT_TRUE(heard("synth:pop"));
    EXPECT_FALSE(stuck.getComponent<Interactable>()->enabled());
    EXPECT_FALSE(stuck.getComponent<Interactable>()->isAllowToDrag);
    const Vec3 stuckAt = stuck.transform().position();
    s.drag(stuckAt, {-3.f, -3.f}, 12);
    s.run(0.6f);
    EXPECT_EQ(ItemMover::selectedItem, nullptr);
    EXPECT_EQ(stuck.transform().parent(), &at("Room/Sticker Board/Board Spot 2")) << "a finger cannot peel it off";
    EXPECT_LT(Vec3::distance(stuck.transform().position(), stuckAt), 1e-3f);

    // Moved along the sheet instead, a sticker stays free.
    const std::string heart = "Room/Sticker Sheet/Sheet Spot 2/Heart Sticker";
    carry(heart, where("Room/Sticker Sheet/Sheet Spot 1"));
    GameObject& moved = s.get("Room/Sticker Sheet/Sheet Spot 1/Heart Sticker");
    EXPECT_TRUE(moved.getComponent<Interactable>()->isAllowToDrag);
    carry("Room/Sticker Sheet/Sheet Spot 1/Heart Sticker", where("Room/Sticker Sheet/Sheet Spot 2"));
    EXPECT_EQ(moved.transform().parent(), &at("Room/Sticker Sheet/Sheet Spot 2"));
}

TEST_F(ClothesShop, AThingLetGoOverItsFurnitureGlidesOntoTheFreePlace) {
    struct Case {
        const char* thing;
        const char* place;
        const char* sound;
    };
    const Case cases[] = {
        {"Room/Glasses Shelf/Spot 1/Round Glasses", "Room/Hat Shelf/Spot 4", "synth:placed"},
        {"Room/Hat Shelf/Spot 1/Top Hat", "Room/Hat Shelf/Spot 1", "synth:placed"},
        {"Room/Clothes Rack/Spot 1/T-Shirt", "Room/Clothes Rack/Spot 3", "synth:placed"},
        {"Room/Bottle Shelf/Spot 3/bottle 4", "Room/Drinks Counter/Pouring Place/Pour Point", "synth:placed"},
        {"Room/Bottle Shelf/Spot 2/bottle 3", "Room/Bottle Shelf/Spot 3", "synth:placed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thing);
        const std::string name = std::string(c.thing).substr(std::string(c.thing).rfind('/') + 1);
        Audio::clearPlayedLog();
        carry(c.thing, where(c.place) + Vec3(0.25f, 0.15f, 0));
        ASSERT_NE(s.find(std::string(c.place) + "/" + name), nullptr);
        EXPECT_LT(Vec3::distance(where(std::string(c.place) + "/" + name), where(c.place)), 1e-3f);
        EXPECT_EQ(heard(c.sound), 1);
    }
    // A hat let go over the sticker board, which takes no hats, falls to the floor in front, seen.
    carry("Room/Hat Shelf/Spot 2/Sun Hat", where("Room/Sticker Board/Board Spot 3"));
    EXPECT_EQ(at("Sun Hat").parent(), nullptr);
    EXPECT_LT(where("Sun Hat").y, 0.f);
    EXPECT_GT(where("Sun Hat").y, -4.5f);
}

TEST_F(ClothesShop, TheDrinksCornerHasItsBottlesAndAPouringPlaceReadyToPour) {
    for (const char* n : {"bottle 1", "bottle 3", "bottle 4", "bottle 7", "bottle 9"}) {
        SCOPED_TRACE(n);
        Interactable* bottle = nullptr;
        for (Interactable* i : s.world().findObjectsOfType<Interactable>())
            if (i->gameObject().name == n) bottle = i;
        ASSERT_NE(bottle, nullptr);
        const auto& areas = bottle->arrayOfAreasToCollideWith;
        EXPECT_TRUE(std::any_of(areas.begin(), areas.end(), [&](const Ref<Collider2D>& c) {
            return c && &c->gameObject() == &s.get("Room/Drinks Counter/Pouring Place");
        }));
    }
    auto& place = component<PlacingObjectData>("Room/Drinks Counter/Pouring Place");
    EXPECT_EQ(place.arrayOfPoints.size(), 1u);
    auto& liquid = component<ParticleSystem>("Room/Drinks Counter/Pouring Place/liquid");
    EXPECT_FALSE(liquid.isPlaying()) << "nothing pours before a bottle is there";
}

TEST_F(ClothesShop, EverySeatTakesOneGuestAndTellsTheShopSomeoneSits) {
    const char* chairs[] = {"Chair A", "Chair B", "Chair C", "Chair D"};
    for (const char* chair : chairs) {
        SCOPED_TRACE(chair);
        const std::string seat = std::string("Room/") + chair + "/Seat";
        EXPECT_NE(s.get(seat).getComponent<seatScript>(), nullptr);
        EXPECT_EQ(component<PlacingObjectData>(seat).arrayOfPoints.size(), 1u);
    }
    seatScript::seating = false;
    carry("Room/Cat", where("Room/Chair B/Seat"));
    ASSERT_NE(s.find("Room/Chair B/Seat/Seat Point/Cat"), nullptr);
    EXPECT_TRUE(heard("synth:squeak"));
    EXPECT_TRUE(seatScript::seating);
    // Someone sits there: the chair leaves the press to the cat.
    const int wobbles = component<TapReaction>("Room/Chair B").reactions();
    s.fingerDown(where("Room/Chair B/Seat/Seat Point/Cat"));
    s.step();
    EXPECT_EQ(ItemMover::selectedItem->name, "Cat");
    s.fingerUp();
    s.run(0.6f);
    EXPECT_EQ(component<TapReaction>("Room/Chair B").reactions(), wobbles);
}

}  // namespace
}  // namespace pb::test
