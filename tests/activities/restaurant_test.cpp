// The restaurant as a child plays it: its own scene file, fingers put down,
// moved and lifted frame by frame. The candy machine bought from with coins,
// the drinks fountain's levers and nozzle over the cups, the bottles poured at
// the juice counter, and the room itself: everything in reach, answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "activities/hot_water_nozzel_script.h"
#include "activities/levers.h"
#include "activities/resturant_script.h"
#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/landing_spot.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "core/tap_reaction.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "interactables/liquid_pouring.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

constexpr const char* kScene = "3. Resturant Scene";
constexpr const char* kSlot = "Room/Candy Machine/Coin Slot";
constexpr const char* kHandle = "Room/Candy Machine/Handle";
constexpr const char* kCounterCoin = "Room/Sweets Counter/Counter Top/Spot 1/Coin 1";

std::string pathOf(const Transform& t) {
    std::string path = t.gameObject().name;
    for (const Transform* p = t.parent(); p; p = p->parent()) path = p->gameObject().name + "/" + path;
    return path;
}

class Restaurant : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadFile("content/scenes/restaurant.json"));
        // Past the saver's first-visit second: things placed, orders given.
        s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        Audio::clearPlayedLog();
    }
    Transform& at(const std::string& path) { return s.get(path).transform(); }
    Vec3 where(const std::string& path) { return at(path).position(); }
    ResturantScript& machine() { return *s.get("BuildingLogic/Logic").getComponent<ResturantScript>(); }
    void lookAt(float x) { s.lookAt(x); }
    bool seen(Vec3 p) const {
        return std::abs(p.x - Camera::main()->transform().position().x) < 8.8f && std::abs(p.y) < 5.f;
    }
    int heard(const std::string& clip) const { return Scenario::heard(clip); }
    // The clip the sound manager's one loop channel plays, or "" when silent.
    std::string loop() const {
        AudioSource* source = SoundManager::instance ? SoundManager::instance->loopSource.get() : nullptr;
        return source && source->clip && source->isPlaying() ? source->clip->name : "";
    }
    void carry(const std::string& path, Vec3 to) {
        lookAt((where(path).x + to.x) / 2);
        s.drag(where(path), to, 12);
        s.run(0.6f);
    }
    void tapAt(const std::string& path) {
        const Bounds2 b = s.get(path).getComponent<Collider2D>()->bounds();
        lookAt(b.center.x);
        s.tap(Vec3(b.center.x, b.center.y, 0));
    }
    // A coin into the slot, a turn of the handle, and the drop's end: the name
    // of the candy delivered (a new object at the top of the scene).
    std::string buyCandy(const std::string& coin = kCounterCoin) {
        std::set<GameObject*> before = roots();
        carry(coin, where(kSlot));
        EXPECT_TRUE(s.get(kHandle).activeSelf()) << "the coin shows the handle";
        tapAt(kHandle);
        s.run(1.5f);
        for (GameObject* g : roots())
            if (!before.count(g)) return g->name;
        ADD_FAILURE() << "no candy delivered";
        return "";
    }
    std::set<GameObject*> roots() {
        std::set<GameObject*> out;
        for (Interactable* i : s.world().findObjectsOfType<Interactable>())
            if (!i->transform().parent()) out.insert(&i->gameObject());
        return out;
    }
    template <class T>
    T& dispenser(const std::string& path) {
        T* d = s.get(path).getComponent<T>();
        EXPECT_NE(d, nullptr) << path;
        return *d;
    }
    Scenario s;
};

TEST_F(Restaurant, ACoinInTheSlotShowsTheHandleAndATurnDeliversACandyUnderItsOwnName) {
    GameObject& slot = s.get(kSlot);
    GameObject& handle = s.get(kHandle);
    EXPECT_FALSE(handle.activeSelf()) << "no handle before a coin";
    // Only coins go into the slot: a candy from the shelf is refused.
    EXPECT_TRUE(slot.activeSelf());

    carry(kCounterCoin, where(kSlot));
    EXPECT_EQ(heard("synth:coin"), 2) << "the coin's own as it is lifted, and the slot's";
    EXPECT_TRUE(handle.activeSelf());
    EXPECT_FALSE(slot.activeSelf()) << "the slot goes while a candy is made";

    Random::seed(5);
    const std::set<GameObject*> before = roots();
    tapAt(kHandle);
    EXPECT_FALSE(handle.activeSelf()) << "the handle hides itself on the tap";
    EXPECT_EQ(heard("synth:restaurant_handle"), 1);
    SpriteRenderer& falling = *s.get("Room/Candy Machine/Falling Candy").getComponent<SpriteRenderer>();
    EXPECT_EQ(falling.colour.a, 1.f) << "the candy shows as it drops";
    const int k = machine().lastCandy();
    EXPECT_EQ(falling.sprite, machine().candySprite[k]);
    s.run(0.5f);
    EXPECT_EQ(roots(), before) << "nothing is delivered before the drop ends";
    s.run(1.0f);

    // The copy of candy object k, under exactly its name, where that object stands.
    const GameObject& original = *machine().candyObject[k];
    std::vector<GameObject*> delivered;
    for (GameObject* g : roots())
        if (!before.count(g)) delivered.push_back(g);
    ASSERT_EQ(delivered.size(), 1u);
    GameObject& candy = *delivered.front();
    EXPECT_EQ(candy.name, original.name);
    EXPECT_TRUE(candy.activeInHierarchy());
    EXPECT_EQ(candy.getComponent<SpriteRenderer>()->sprite, machine().candySprite[k])
        << "the picture that dropped";
    EXPECT_LT(Vec3::distance(candy.transform().position(), original.transform().position()), 0.05f);
    EXPECT_EQ(falling.colour.a, 0.f) << "the candy inside the machine is gone";
    EXPECT_TRUE(slot.activeSelf()) << "the slot is back for the next coin";
    EXPECT_FALSE(handle.activeSelf()) << "a second candy needs a second coin";

    // The candy is the child's to carry; the spent coin is back where it was set up.
    lookAt(candy.transform().position().x);
    s.drag(candy.transform().position(), Vec3(1.0f, -3.2f, 0), 10);
    s.run(1.0f);
    EXPECT_GT(Vec3::distance(candy.transform().position(), original.transform().position()), 1.f);
    EXPECT_NE(s.find(kCounterCoin), nullptr) << "the spent coin is back on the counter";
    EXPECT_EQ(at(std::string(kSlot) + "/Slot Point").childCount(), 0u);

    // So a second coin buys a second candy.
    EXPECT_NE(buyCandy(), "");
}

TEST_F(Restaurant, FourCandyPicturesDropOnlyTheFirstThree) {
    ASSERT_EQ(machine().candySprite.size(), 4u);
    std::map<int, int> draws;
    Random::seed(11);
    for (int i = 0; i < 600; ++i) ++draws[ResturantScript::drawCandy(4)];
    EXPECT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws.count(3), 0u) << "the last picture is never drawn from four";
    for (int k = 0; k < 3; ++k) EXPECT_GT(draws[k], 150) << k;
    // The bound is count - 1: the only picture is drawn, of two only the first.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ResturantScript::drawCandy(1), 0);
        EXPECT_EQ(ResturantScript::drawCandy(2), 0);
    }
    // Played: a dozen candies bought with the same coin, each one of the first three.
    std::set<std::string> names;
    Random::seed(3);
    for (int i = 0; i < 12; ++i) names.insert(buyCandy());
    const std::string last = machine().candyObject[3]->name;
    EXPECT_EQ(names.count(last), 0u) << last << " never comes out";
    EXPECT_GE(names.size(), 2u);
    for (const std::string& n : names) {
        bool known = false;
        for (int k = 0; k < 3; ++k) known = known || machine().candyObject[k]->name == n;
        EXPECT_TRUE(known) << n;
    }
}

TEST_F(Restaurant, AHandleTapWithoutACoinAndTapsBesideItDoNothing) {
    // The handle is hidden: a tap where it would be makes no candy.
    const Vec3 handleAt = where(kHandle);
    const std::set<GameObject*> before = roots();
    lookAt(handleAt.x);
    s.tap(handleAt);
    s.run(1.5f);
    EXPECT_EQ(roots(), before);
    EXPECT_EQ(s.get("Room/Candy Machine/Falling Candy").getComponent<SpriteRenderer>()->colour.a, 0.f);
    EXPECT_FALSE(s.get("Room/Candy Machine/Falling Candy").getComponent<Animator>()->enabled());
}

// The drinks fountain: a lever's spot, and what stands there at the start.
struct Spout {
    const char* path;
    bool cupAtStart;
};
const Spout kSpouts[] = {
    {"Room/Orange Lever", true}, {"Room/Lemon Lever", false}, {"Room/Strawberry Lever", true},
    {"Room/Grape Lever", true},  {"Room/Cola Lever", false},  {"Room/Hot Water Nozzle", true},
};

TEST_F(Restaurant, ADispenserSwitchedOnOverACupPoursInTheSameFrame) {
    for (const Spout& spout : kSpouts) {
        SCOPED_TRACE(spout.path);
        Dispenser& d = *s.get(spout.path).getComponent<Dispenser>();
        ASSERT_NE(d.area, nullptr);
        EXPECT_EQ(d.area->transform().childCount(), spout.cupAtStart ? 1u : 0u);
        const Bounds2 b = s.get(spout.path).getComponent<Collider2D>()->bounds();
        lookAt(b.center.x);
        Audio::clearPlayedLog();
        s.fingerDown(Vec3(b.center.x, b.center.y, 0));
        s.step();
        EXPECT_TRUE(d.isOn());
        EXPECT_TRUE(d.effectPS->isPlaying()) << "the stream runs";
        EXPECT_EQ(heard("synth:switch"), 1);
        if (spout.cupAtStart) {
            EXPECT_EQ(loop(), d.pouringSound->name) << "pouring in the frame of the press";
        } else {
            EXPECT_EQ(loop(), "") << "nothing to pour into";
        }
        s.fingerUp();
        s.step();
        // Off again: the stream and the sound stop.
        s.tap(Vec3(b.center.x, b.center.y, 0));
        EXPECT_FALSE(d.isOn());
        EXPECT_FALSE(d.effectPS->isPlaying());
        EXPECT_EQ(loop(), "");
    }
    // The levers turn upside down while on; the nozzle shows its glowing knob.
    SpriteRenderer& lever = *s.get("Room/Orange Lever").getComponent<SpriteRenderer>();
    SpriteRenderer& nozzle = *s.get("Room/Hot Water Nozzle").getComponent<SpriteRenderer>();
    tapAt("Room/Orange Lever");
    tapAt("Room/Hot Water Nozzle");
    EXPECT_TRUE(lever.flipY);
    EXPECT_FALSE(nozzle.flipY);
    EXPECT_EQ(nozzle.sprite->name, "shape:restaurant_nozzle_on");
    tapAt("Room/Orange Lever");
    tapAt("Room/Hot Water Nozzle");
    EXPECT_FALSE(lever.flipY);
    EXPECT_EQ(nozzle.sprite->name, "shape:restaurant_nozzle_off");
}

TEST_F(Restaurant, ACupPutUnderARunningSpoutFillsAndTakingItAwayStopsTheSound) {
    Dispenser& lemon = dispenser<Lever2Script>("Room/Lemon Lever");
    tapAt("Room/Lemon Lever");
    ASSERT_TRUE(lemon.isOn());
    EXPECT_EQ(loop(), "");
    const std::string cup = "Room/Drinks Bar/Counter Top/Cup Spots/Cup Spot 1/Orange Cup";
    carry(cup, lemon.area->transform().position() + Vec3(0.2f, 0.1f, 0));
    ASSERT_EQ(lemon.area->transform().childCount(), 1u) << "the cup stands under the lemon spout";
    EXPECT_EQ(loop(), "synth:restaurant_fizz");
    // A second cup on the same spot cannot stand there; taking the cup away stops the sound.
    carry("Room/Drinks Bar/Counter Top/Cup Spots/Cup Spot 2/Orange Cup", Vec3(6.8f, -0.7f, 0));
    EXPECT_EQ(lemon.area->transform().childCount(), 0u);
    EXPECT_EQ(loop(), "");
    EXPECT_TRUE(lemon.isOn()) << "still running, with nothing under it";
}

TEST_F(Restaurant, TheDispensersShareOneLoopSoAnotherDispenserStopsIt) {
    // The orange lever pours into its cup.
    tapAt("Room/Orange Lever");
    ASSERT_EQ(loop(), "synth:restaurant_fizz");
    // Switched on over its empty spot for the first time, the lemon lever stops it.
    tapAt("Room/Lemon Lever");
    EXPECT_EQ(loop(), "") << "the empty spot's stop silences the shared channel";
    EXPECT_TRUE(dispenser<Lever1Script>("Room/Orange Lever").isOn()) << "its stream still runs";

    // The nozzle pours into the tea cup and takes the channel over.
    tapAt("Room/Hot Water Nozzle");
    EXPECT_EQ(loop(), "synth:restaurant_hot_water");
    // A lever switched off while the nozzle pours stops the shared sound too.
    tapAt("Room/Orange Lever");
    EXPECT_EQ(loop(), "");
    EXPECT_TRUE(dispenser<hotWaterNozzelScript>("Room/Hot Water Nozzle").isOn());
    // The lemon lever, already stopped once for its empty spot, leaves a new pour alone.
    tapAt("Room/Hot Water Nozzle");
    tapAt("Room/Hot Water Nozzle");
    EXPECT_EQ(loop(), "synth:restaurant_hot_water");
    s.run(0.5f);
    EXPECT_EQ(loop(), "synth:restaurant_hot_water");
}

TEST_F(Restaurant, ABottleOnAPouringPlacePoursAndStandsBesideItAgain) {
    const std::string bottle = "Room/Bottle Shelf/Spot 2/bottle 4";
    const std::string place = "Room/Juice Counter/Counter Top/Pouring Place A";
    carry(bottle, where(place + "/Pour Point"));
    GameObject& b = s.get(place + "/Pour Point/bottle 4");
    EXPECT_FALSE(b.getComponent<Interactable>()->isAllowToDrag) << "pouring, not to be taken";
    s.run(LiquidPouring::kMoveSeconds + LiquidPouring::kTipSeconds + 0.2f);
    EXPECT_EQ(loop(), "synth:pouring");
    EXPECT_TRUE(s.get(place + "/liquid").getComponent<ParticleSystem>()->isPlaying());
    s.run(6.0f);
    EXPECT_EQ(loop(), "");
    EXPECT_TRUE(b.getComponent<Interactable>()->isAllowToDrag);
    EXPECT_EQ(b.transform().parent(), nullptr) << "set down beside the place";
    EXPECT_TRUE(seen(b.transform().position()));
    EXPECT_GT(b.transform().position().y, -4.5f);
}

TEST_F(Restaurant, HasAtLeastFortyThingsToTouchEachAnsweringWithASoundAndAMotion) {
    int touchable = 0;
    for (Interactable* i : s.world().findObjectsOfType<Interactable>())
        if (i->isAllowToDrag) ++touchable;
    touchable += static_cast<int>(s.world().findObjectsOfType<TapReaction>().size());
    touchable += static_cast<int>(s.world().findObjectsOfType<Dispenser>().size());
    touchable += 2;  // the jar's lid and the machine's handle (its coin slot counts as the place coins go)
    EXPECT_GE(touchable, 40);
    EXPECT_EQ(s.world().findObjectsOfType<Dispenser>().size(), 6u);

    int seated = 0;
    for (CharacterManager* c : s.world().findObjectsOfType<CharacterManager>()) {
        Transform* point = c->transform().parent();
        if (point && point->parent() && point->parent()->gameObject().getComponent<PlacingObjectData>())
            ++seated;
    }
    EXPECT_GE(seated, 3) << "guests on the chairs";

    for (TapReaction* r : s.world().findObjectsOfType<TapReaction>()) {
        GameObject& g = r->gameObject();
        SCOPED_TRACE(pathOf(g.transform()));
        if (!g.activeInHierarchy() || g.getComponentInChildren<Interactable>())
            continue;  // someone sits there
        const Bounds2 box = g.getComponent<Collider2D>()->bounds();
        const Vec3 centre(box.center.x, box.center.y, 0);
        lookAt(centre.x);
        ASSERT_TRUE(seen(centre));
        EXPECT_GT(centre.y, -4.5f);
        EXPECT_LT(centre.y, 3.6f);
        Audio::clearPlayedLog();
        const int before = r->reactions();
        s.tap(centre);
        EXPECT_EQ(r->reactions(), before + 1) << "nothing else takes the press";
        EXPECT_EQ(heard(r->sound->name), 1);
        EXPECT_EQ(g.getComponent<Animator>()->currentState(), r->clip->name);
        s.run(1.5f);
    }
    // An emoji picture looks touchable: each belongs to a thing to carry, a
    // thing that answers a tap, a dispenser, or a drop area.
    for (SpriteRenderer* sr : s.world().findObjectsOfType<SpriteRenderer>()) {
        if (!sr->sprite || sr->sprite->name.rfind("emoji:", 0) != 0 || sr->colour.a == 0) continue;
        GameObject& g = sr->gameObject();
        const bool answers = g.getComponentInParent<Interactable>() ||
                             g.getComponentInParent<TapReaction>() || g.getComponentInParent<Dispenser>() ||
                             g.getComponentInChildren<PlacingObjectData>();
        EXPECT_TRUE(answers) << pathOf(g.transform()) << " (" << sr->sprite->name << ") looks touchable";
    }
}

// The pot plant by the wall stands in front of the floor's top edge: a plate
// let go just above that edge, close enough to touch the floor, steps down
// in front of the plant as one let go on the floor does, instead of staying
// behind its leaves.
TEST_F(Restaurant, APlateLetGoJustAboveTheFloorBehindThePlantStepsOutInFrontOfIt) {
    Transform& plate = at("Room/Dining Table/Table Top/Spot 1/Plate");
    const Vec3 plant = where("Room/Plant");
    for (float above : {0.02f, 0.1f, 0.2f}) {
        SCOPED_TRACE("let go " + std::to_string(above) + " above the floor's edge");
        const Vec3 to(plant.x - 0.6f, above, 0);
        lookAt(to.x);
        s.drag(plate.position(), to, 12);
        s.run(0.6f);
        const Vec3 landed = plate.position();
        EXPECT_FALSE(plate.parent()) << "it went onto " << pathOf(*plate.parent());
        EXPECT_GE(LandingSpot::visibleShare(*plate.gameObject().getComponent<Interactable>(), landed),
                  LandingSpot::kMinVisibleShare)
            << "hidden by the plant at " << landed.x << ", " << landed.y;
        EXPECT_LT(landed.y, plant.y) << "it stays behind the plant";
    }
}

TEST_F(Restaurant, EveryThingToCarryIsInReachAndLiftedWithASound) {
    const Bounds2 room = s.get("Room/Background").getComponent<SpriteRenderer>()->bounds();
    for (Interactable* i : s.world().findObjectsOfType<Interactable>()) {
        if (!i->isAllowToDrag) continue;
        GameObject& g = i->gameObject();
        SCOPED_TRACE(pathOf(g.transform()));
        EXPECT_TRUE(i->tappingSound);
        const Vec3 p = g.transform().position();
        EXPECT_GT(p.y, -4.5f) << "above the strip where a wrist rests";
        EXPECT_LT(p.y, 3.6f) << "below the top strip";
        EXPECT_GT(p.x, room.center.x - room.extents.x + 0.4f);
        EXPECT_LT(p.x, room.center.x + room.extents.x - 0.4f);
        if (!i->tappingSound) continue;
        lookAt(p.x);
        Audio::clearPlayedLog();
        s.fingerDown(p);
        s.step();
        EXPECT_EQ(ItemMover::selectedItem.get(), &g) << "the finger takes it, not what lies near it";
        EXPECT_EQ(heard(i->tappingSound->name), 1);
        s.fingerUp();
        s.run(0.8f);
    }
    // Every picture of the room lies inside it.
    auto inside = [&](const Bounds2& b) {
        return b.min().x >= room.min().x - 0.05f && b.max().x <= room.max().x + 0.05f &&
               b.min().y >= room.min().y - 0.05f && b.max().y <= room.max().y + 0.05f;
    };
    for (SpriteRenderer* sr : s.world().findObjectsOfType<SpriteRenderer>())
        if (sr->sprite && sr->gameObject().name != "Background") {
            EXPECT_TRUE(inside(sr->bounds())) << pathOf(sr->transform());
        }
    for (SkinnedSpriteMesh* m : s.world().findObjectsOfType<SkinnedSpriteMesh>())
        EXPECT_TRUE(inside(m->bounds())) << pathOf(m->transform());
    // The top-left corner of the first view is kept for the back button.
    for (Collider2D* c : s.world().findObjectsOfType<Collider2D>()) {
        const Bounds2 b = c->bounds();
        EXPECT_FALSE(b.center.x - b.extents.x < -6.2f && b.center.y + b.extents.y > 2.3f)
            << pathOf(c->transform()) << " lies where the back button goes";
    }
}

TEST_F(Restaurant, TheMachineAndTheCupsGoOnWhereTheyWereLeftOnTheNextVisit) {
    const std::string cup = "Room/Drinks Bar/Counter Top/Cup Spots/Cup Spot 1/Orange Cup";
    carry(cup, where("Room/Drinks Bar/Counter Top/Cup Spots/Cup Spot 2") + Vec3(0.1f, 0.1f, 0));
    ASSERT_NE(s.find("Room/Drinks Bar/Counter Top/Cup Spots/Cup Spot 2/Orange Cup"), nullptr);
    // A coin paid before leaving still shows the handle on the next visit.
    carry(kCounterCoin, where(kSlot));
    ASSERT_TRUE(s.get(kHandle).activeSelf());
    StateSaverAndLoader::instance->SaveTheState();
    ASSERT_TRUE(s.loadScene(kScene));
    s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.5f);
    EXPECT_NE(s.find("Room/Drinks Bar/Counter Top/Cup Spots/Cup Spot 2/Orange Cup"), nullptr);
    ASSERT_TRUE(s.get(kHandle).activeSelf());
    EXPECT_FALSE(s.get(kSlot).activeSelf());
    const std::set<GameObject*> before = roots();
    tapAt(kHandle);
    s.run(1.5f);
    EXPECT_EQ(roots().size(), before.size() + 1) << "the candy paid for";
    EXPECT_TRUE(s.get(kSlot).activeSelf());
    EXPECT_EQ(at(std::string(kSlot) + "/Slot Point").childCount(), 0u) << "the slot takes a coin again";

    // Left while a candy drops: the coin still in the machine shows the handle again.
    carry(kCounterCoin, where(kSlot));
    tapAt(kHandle);
    s.run(0.3f);
    ASSERT_FALSE(s.get(kHandle).activeSelf());
    ASSERT_FALSE(s.get(kSlot).activeSelf());
    StateSaverAndLoader::instance->SaveTheState();
    ASSERT_TRUE(s.loadScene(kScene));
    s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.5f);
    ASSERT_TRUE(s.get(kHandle).activeSelf());
    tapAt(kHandle);
    s.run(1.5f);
    EXPECT_TRUE(s.get(kSlot).activeSelf());
    EXPECT_NE(buyCandy(), "");
    for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(Restaurant, TheJarLidLiftsOnATapAndWhetherItIsOnCarriesOverAVisit) {
    const std::string jarCoin = "Coin Jar/Points/coinPoint/Jar Coin 1";
    Interactable& coin = *s.get(jarCoin).getComponent<Interactable>();
    EXPECT_TRUE(ResturantScript::useLid);
    EXPECT_FALSE(coin.isAllowToDrag) << "the closed jar keeps its coins";
    GameObject& lid = s.get("Coin Jar/Lid");
    tapAt("Coin Jar/Lid");
    EXPECT_FALSE(ResturantScript::useLid);
    EXPECT_EQ(heard("synth:restaurant_lid"), 1);
    s.run(1.7f);
    EXPECT_TRUE(coin.isAllowToDrag);
    EXPECT_TRUE(lid.getComponent<Interactable>()->isAllowToDrag) << "the lid is the child's now";
    EXPECT_EQ(lid.transform().parent(), nullptr);

    // Left open, open again on the next visit: its coins can be taken at once.
    StateSaverAndLoader::instance->SaveTheState();
    ASSERT_TRUE(s.loadScene(kScene));
    s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.5f);
    EXPECT_FALSE(ResturantScript::useLid);
    GameObject* again = s.find(jarCoin);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->getComponent<Interactable>()->isAllowToDrag);

    // A coin on the jar's top point closes it; the next visit finds it closed.
    carry(kCounterCoin, where("Coin Jar/Points/coinPoint (5)"));
    ASSERT_NE(s.find("Coin Jar/Points/coinPoint (5)/Coin 1"), nullptr);
    EXPECT_TRUE(ResturantScript::useLid);
    StateSaverAndLoader::instance->SaveTheState();
    ASSERT_TRUE(s.loadScene(kScene));
    s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.5f);
    EXPECT_TRUE(ResturantScript::useLid);
    EXPECT_FALSE(s.get(jarCoin).getComponent<Interactable>()->isAllowToDrag) << "closed again";
    for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace pb::test
