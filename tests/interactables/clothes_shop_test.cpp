// The clothes shop as a child plays it: its own scene file, fingers put down,
// moved and lifted frame by frame, the view scrolled to each corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "camera/character_bar_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "core/tap_reaction.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "interactables/cloth_attacher_objects.h"
#include "interactables/liquid_pouring.h"
#include "interactables/locker_object.h"
#include "interactables/object_generator.h"
#include "interactables/placement_reactions.h"
#include "interactables/state_changer_object.h"
#include "interactables/switcher_object.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/core/files.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"

namespace pb::test {
namespace {

// Loads the shop's scene afresh for each test and gives the tests paths, positions, finger moves
// and sound counts to work with. A path names a thing by where it hangs now, so it goes stale once
// the thing is put down elsewhere, while a reference taken earlier still follows the same object.
// Tests therefore read positions again after a scroll or a drop, and scroll before they press,
// since a press lands in the view as it is at that moment.
class ClothesShop : public ::testing::Test {
protected:
    // If the scene does not load, the fatal check ends SetUp and gtest skips the test body. The
    // two frames run before the log is read, so errors from the first frames count too, and the
    // played log is emptied last so that no sound of the start is counted as an answer to a
    // finger.
    void SetUp() override {
        ASSERT_TRUE(s.loadFile("content/scenes/clothes_shop.json"));
        s.step(2);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        Audio::clearPlayedLog();
    }
    template <class T>
    T& component(const std::string& path) {
        // A fatal gtest check can't stand in a function that returns a reference, so a missing
        // component is reported with its path by EXPECT. The component has to be there for the
        // return below it.
        T* c = s.get(path).getComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    // The path is resolved on every call, so after a drop the caller must pass the new place, for
    // instance "Room/Hat Shelf/Spot 4/Round Glasses" for glasses that began on their own shelf.
    Transform& at(const std::string& path) { return s.get(path).transform(); }
    Vec3 where(const std::string& path) { return at(path).position(); }
    // Brings the view over x, as far as the room goes (the scroll itself is
    // the camera's own tests' business).
    void lookAt(float x) { s.lookAt(x); }
    // Inside the view, and how high above the view's lower edge (the bar
    // moves the view down while it is open).
    bool seen(Vec3 p) const {
        // Measured from the camera, not from the room: with the view at x 10, a point counts as
        // seen between 1.2 and 18.8. The depth plays no part.
        const Vec3 c = Camera::main()->transform().position();
        return std::abs(p.x - c.x) < 8.8f && std::abs(p.y - c.y) < 5.f;
    }
    // The lower edge lies 5 below the camera's centre, so with the camera at y 0 a point at y -4.5
    // gives 0.5 and one at 3.6 gives 8.6, the two limits the tests use.
    float aboveViewBottom(Vec3 p) const { return p.y - Camera::main()->transform().position().y + 5.f; }
    int heard(const std::string& clip) const { return Scenario::heard(clip); }
    // Carries the thing at `path` to `to` and lets it settle.
    void carry(const std::string& path, Vec3 to) {
        // The scroll comes first because the start is read again for the drag: someone in the bar
        // moves with the view, and a position read before the scroll would miss them. Only the
        // start is brought into view, so `to` has to be within reach of it.
        lookAt(where(path).x);
        s.drag(where(path), to, 12);
        s.run(0.6f);
    }
    // The character bar and its people.
    CharacterBarController& bar() { return *CharacterBarController::instance; }
    // Points count from 0 to 7, left to right as row() lists them.
    Transform& point(int i) { return at("Main Camera/CharacterBar/Bar/Point " + std::to_string(i)); }
    // Looks people up by name among the character managers, not by path, because they change
    // parents between bar, chair and floor. Those in a shut bar are not found this way, so open it
    // before asking for one of them.
    GameObject& person(const std::string& name) {
        for (CharacterManager* c : s.world().findObjectsOfType<CharacterManager>())
            if (c->gameObject().name == name) return c->gameObject();
        // Records the failure and then falls back on the general lookup, because a reference has
        // to be returned.
        ADD_FAILURE() << "nobody called " << name;
        return s.get(name);
    }
    // Gives one text per point, so a whole row compares in one check. A free place is an empty
    // text, and two people on one point would read "Leo+Ben", which makes a shared place show up
    // as a mismatch.
    std::vector<std::string> row() {
        std::vector<std::string> out;
        for (int i = 0; i < 8; ++i) {
            std::string names;
            for (Transform* c : point(i).children()) names += (names.empty() ? "" : "+") + c->gameObject().name;
            out.push_back(names);
        }
        return out;
    }
    // A press on the cast button where it is drawn now.
    void tapCastButton() {
        // The rectangle is asked for at each press because the button travels with the bar. Its
        // middle is in canvas units and has to be turned into screen units for the finger.
        const UiRect r = uiVisibleRectOf(s.get("Main Camera/CharacterBar/Button Canvas/Cast Button"));
        s.fingerDownScreen(Canvas::canvasToScreen({r.x + r.w * 0.5f, r.y + r.h * 0.5f}));
        // The press and the lift get a frame of their own, so the button sees the finger down
        // before it sees it gone.
        s.step();
        s.fingerUp();
        s.step();
    }
    // Expects a shut bar, since the same button shuts an open one; call it once per loaded scene.
    // The fatal check at the end leaves only this helper, so the calling test still runs on after
    // a failure.
    void openBar() {
        s.run(CharacterBarController::kSlideSeconds);  // the scene starts with the bar sliding shut
        tapCastButton();
        // The small extra time carries the slide past its last frame, so people are at rest before
        // a test reads where they stand.
        s.run(CharacterBarController::kSlideSeconds + 0.05f);
        ASSERT_TRUE(bar().isCharacterPanelOpen);
    }
    // The floor runs from wall to wall, so only without it does a person find nothing under it.
    void takeTheFloorAway() { s.get("Room/Floor").getComponent<Collider2D>()->setEnabled(false); }
    // Climbs from the parent upwards, so a person on a point is found two levels below the bar,
    // and the bar itself does not count as being in it.
    bool inTheBar(GameObject& g) {
        for (Transform* t = g.transform().parent(); t; t = t->parent())
            if (t == &at("Main Camera/CharacterBar/Bar")) return true;
        return false;
    }
    // Counts lines that contain the text, one per line however often it occurs there. The tests do
    // not empty the log in between, so the number grows over a test and later checks include the
    // earlier ones.
    static int logged(const std::string& text) {
        int n = 0;
        for (const LogLine& line : Log::recorded()) n += line.text.find(text) != std::string::npos;
        return n;
    }
    Scenario s;
};

// What a tap on a thing that is not carried sounds like: its own reaction's
// sound or that of the tap-driven component beside it.
const AudioClip* tapSound(GameObject& g) {
    // The reaction's own sound wins. Without one, the first of the three components found decides,
    // even if its sound is empty; the caller then sees null and fails with the thing's name.
    if (auto* t = g.getComponent<TapReaction>(); t && t->sound) return t->sound.get();
    if (auto* o = g.getComponent<ObjectGenerator>()) return o->tappingSound.get();
    if (auto* o = g.getComponent<SwitcherObject>()) return o->tappingSound.get();
    if (auto* o = g.getComponent<StateChangerObject>()) return o->tappingSound.get();
    return nullptr;
}

// Works through the room in stages that depend on each other: tap what reacts, carry what is free,
// open the cupboards, carry what that set free, then open the bar and carry its people. The counts
// at each stage keep the loops from passing because they found nothing.
TEST_F(ClothesShop, EveryThingThatLooksTouchableAnswersATapWithASoundAndAMotion) {
    int answered = 0;
    for (TapReaction* r : s.world().findObjectsOfType<TapReaction>()) {
        GameObject& g = r->gameObject();
        SCOPED_TRACE(g.name);
        const AudioClip* sound = tapSound(g);
        ASSERT_NE(sound, nullptr) << "a tap is heard";
        ASSERT_TRUE(r->clip) << "and seen";
        // The finger aims at the middle of the touch box, because that is where the press is
        // tested, and the thing's own origin may lie elsewhere.
        auto* box = g.getComponent<Collider2D>();
        ASSERT_NE(box, nullptr);
        const Vec3 centre(box->bounds().center.x, box->bounds().center.y, 0);
        lookAt(centre.x);
        ASSERT_TRUE(seen(centre)) << "the view reaches it";
        EXPECT_GT(centre.y, -4.5f) << "above the strip where a wrist rests";
        EXPECT_LT(centre.y, 3.6f) << "below the top strip";
        // Emptied right before the tap, so whatever is heard next belongs to this thing and not to
        // the one before it.
        Audio::clearPlayedLog();
        // The counter runs on over the thing's life, so the check compares with the number before
        // the tap. Exactly one more also rules out a double reaction.
        const int before = r->reactions();
        s.tap(centre);
        EXPECT_EQ(r->reactions(), before + 1) << "nothing else takes the press";
        EXPECT_GE(heard(sound->name), 1);
        // Asked straight after the tap, while the reaction's clip is the state being played; after
        // the pause below it may have moved on.
        EXPECT_EQ(g.getComponent<Animator>()->currentState(), r->clip->name);
        s.run(1.5f);
        ++answered;
    }
    EXPECT_GE(answered, 14);

    // Every thing to carry that a finger can take now is lifted with a sound,
    // follows the finger, and let go where it was stays there.
    std::set<Interactable*> tried;
    // Returns how many things it carried in this pass. It shares `tried` with the later passes, so
    // a second call carries only what has become free since and the counts don't overlap.
    auto liftEveryFreeThing = [&] {
        int carried = 0;
        for (Interactable* thing : s.world().findObjectsOfType<Interactable>()) {
            // A locked thing is skipped before it is entered in `tried`. Entered first, the scarf
            // or the shorts would be passed over for good and the pass after the cupboards would
            // count nothing.
            if (!thing->isAllowToDrag || tried.count(thing)) continue;  // the bags wait in the till
            tried.insert(thing);
            GameObject& g = thing->gameObject();
            SCOPED_TRACE(g.name);
            EXPECT_TRUE(thing->tappingSound) << "lifted with a sound";
            if (!thing->tappingSound) continue;
            // The bar's people travel with the view: it only needs to come over the room's things.
            if (!seen(g.transform().position())) lookAt(g.transform().position().x);
            // Read after the possible scroll, since a person in the bar has moved with the view by
            // then. The view is remembered as well, to work out later how far it went.
            const Vec3 home = g.transform().position();
            const Vec3 view = Camera::main()->transform().position();
            EXPECT_TRUE(seen(home));
            EXPECT_GT(aboveViewBottom(home), 0.5f) << "above the strip where a wrist rests";
            EXPECT_LT(aboveViewBottom(home), 8.6f) << "below the top strip";
            Audio::clearPlayedLog();
            // The press is made at the thing's own position, so something lying over that point
            // would be picked up instead and the next check would name the wrong object.
            s.fingerDown(home);
            s.step();
            EXPECT_EQ(ItemMover::selectedItem.get(), &g) << "the finger takes it, not what lies near it";
            EXPECT_EQ(heard(thing->tappingSound->name), 1);
            // The finger moves 0.5 in all (0.4 across, 0.3 down), so asking for more than 0.3
            // proves that the thing follows while leaving room for some lag.
            s.fingerMove(home + Vec3(0.4f, -0.3f, 0));
            s.step();
            EXPECT_GT(Vec3::distance(g.transform().position(), home), 0.3f) << "it follows the finger";
            // Back to the start with a frame in between, so the thing is there when the finger
            // lifts and the drop is judged from its old place.
            s.fingerMove(home);
            s.step();
            s.fingerUp();
            s.run(0.8f);
            // In the bar: where it stands in the bar, which goes with the view.
            const Vec3 drift = inTheBar(g) ? Camera::main()->transform().position() - view : Vec3();
            // The drift is zero for things in the room. For a person in the bar it is the view's
            // own movement: if the view sank by 1 meanwhile, she is expected 1 lower than before.
            EXPECT_LT(Vec3::distance(g.transform().position(), home + drift), 0.05f)
                << "let go where it was, it stays";
            ++carried;
        }
        return carried;
    };
    const int outInTheRoom = liftEveryFreeThing();
    EXPECT_GE(outInTheRoom, 22);

    // The cupboards answer a tap on their curtain or door with their sound, and open.
    struct Cupboard {
        const char* locker;
        const char* pressOn;
        const char* sound;
    };
    // The part that is pressed is named apart from the object that holds the locker, because the
    // state is kept on the one and the picture to press is on the other.
    for (const Cupboard& c : {Cupboard{"Room/Changing Cabinet", "Room/Changing Cabinet/Closed Curtain", "synth:slide"},
                              Cupboard{"Room/Wardrobe/Hinge", "Room/Wardrobe/Hinge/Door", "synth:door_creak"}}) {
        SCOPED_TRACE(c.locker);
        auto& locker = component<LockerObject>(c.locker);
        // The middle of the drawn picture is pressed; a hinged or hanging part may have its origin
        // at an edge.
        const Vec3 press = component<SpriteRenderer>(c.pressOn).bounds().center;
        lookAt(press.x);
        ASSERT_TRUE(seen(press));
        EXPECT_GT(aboveViewBottom(press), 0.5f);
        EXPECT_LT(aboveViewBottom(press), 8.6f);
        Audio::clearPlayedLog();
        s.tap(press);
        // The state changes with the tap itself, before the door has finished turning.
        EXPECT_EQ(locker.CurrentState(), lockerState::open);
        EXPECT_EQ(heard(c.sound), 1);
        // The wardrobe's things are set free only when the turn is over, so without this wait the
        // next pass would skip them.
        s.run(LockerObject::kTurnSeconds + 0.1f);
        ++answered;
    }
    // What was inside them, and then the people in the opened bar, carry the same way.
    const int fromCupboards = liftEveryFreeThing();
    // Three things hang or stand in the changing cabinet and four lie in the wardrobe. Adding a
    // thing to either one changes this number.
    EXPECT_EQ(fromCupboards, 7);
    openBar();
    const int fromTheBar = liftEveryFreeThing();
    // Six of the bar's eight points are taken at the start: Leo, Gran, Mia, Sam, Kit and Ben.
    EXPECT_EQ(fromTheBar, 6);
    EXPECT_GE(answered + outInTheRoom + fromCupboards + fromTheBar, 40);
}

// The bags are in the scene from the start as switched-off children of the till. Handing one out
// switches it on and hangs it on the counter, so the till runs out when its bags are gone.
TEST_F(ClothesShop, TheTillHandsOutThreeBagsOntoTheCounterAndThenNoMore) {
    const std::string till = "Room/Till Counter/Till";
    auto& generator = component<ObjectGenerator>(till);
    EXPECT_FALSE(generator.isGenerateInfinite);
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(s.get(till + "/Bag " + std::to_string(i)).activeSelf());
    lookAt(where(till).x);
    // Kept for all six taps; the view is not moved in between.
    const Vec3 press = where(till);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // Looked up before the tap, while the bag still hangs on the till. Afterwards that path is
        // gone, but the reference still means the same bag.
        GameObject& bag = s.get(till + "/Bag " + std::to_string(i));
        s.tap(press);
        s.run(0.5f);
        EXPECT_TRUE(bag.activeSelf());
        EXPECT_EQ(bag.transform().parent(), &at("Room/Till Counter/Till Top/Bag Spot " + std::to_string(i)))
            << "on the counter's next free place";
        EXPECT_TRUE(bag.getComponent<Interactable>()->isAllowToDrag);
    }
    // The played log is not emptied in this test, so three taps give 3 here and the three further
    // ones bring it to 6.
    EXPECT_EQ(heard("synth:cash_register"), 3);
    // Counted after the third bag has left, so what remains belongs to the till itself and must
    // stay through the taps that follow.
    const std::size_t childrenLeft = at(till).childCount();
    for (int i = 0; i < 3; ++i) {
        s.tap(press);
        s.run(0.5f);
    }
    // The index stops behind the last bag: 3 after three taps and still 3 after six.
    EXPECT_EQ(generator.currentIndexToActive, 3);
    EXPECT_EQ(at(till).childCount(), childrenLeft) << "the till's own face is not handed out";
    EXPECT_EQ(heard("synth:cash_register"), 6) << "it still rings";
    EXPECT_EQ(component<TapReaction>(till).reactions(), 6) << "and its drawer still opens";

    // A handed-out bag is carried like any thing.
    const std::string bag = "Room/Till Counter/Till Top/Bag Spot 1/Bag 1";
    // The path holds the bag's place on the counter. Dropped on the floor it has no parent, so
    // below it is found by its bare name.
    carry(bag, {22.f, -3.f});
    EXPECT_EQ(at("Bag 1").parent(), nullptr);
}

// The glow is a child switched on and off by the tap, and the count flips along with it: 0 while
// lit, 1 while dark.
TEST_F(ClothesShop, TheLampLightsOnTheFirstTapAndGoesOutOnTheNext) {
    const std::string shade = "Room/Lamp/Shade";
    GameObject& glow = s.get(shade + "/Glow");
    lookAt(where(shade).x);
    EXPECT_FALSE(glow.activeSelf());
    for (bool lit : {true, false, true}) {
        s.tap(where(shade));
        EXPECT_EQ(glow.activeSelf(), lit);
        // The expected count is the opposite of the light, so over the three taps it reads 0, 1,
        // 0.
        EXPECT_EQ(component<SwitcherObject>(shade).touchCount, !lit);
        s.run(0.4f);
    }
    EXPECT_EQ(heard("synth:switch"), 3);
}

// Five pictures in a ring, starting with the dress. The fifth tap brings the dress back and the
// sixth shows the trousers again.
TEST_F(ClothesShop, TheSignShowsWhatTheShopSellsTapByTapAndStartsAgain) {
    const std::string sign = "Room/Sign/Picture";
    auto& picture = component<SpriteRenderer>(sign);
    EXPECT_EQ(picture.sprite->name, "emoji:👗");
    lookAt(where(sign).x);
    const char* shown[] = {"emoji:👖", "emoji:👒", "emoji:👓", "emoji:👟", "emoji:👗", "emoji:👖"};
    for (int i = 0; i < 6; ++i) {
        s.tap(where(sign));
        EXPECT_EQ(picture.sprite->name, shown[i]) << "tap " << i + 1;
        // The count goes round a step later than one might think: it reads 5 on the tap that
        // returns to the first picture, and the next tap makes it 1, not 6 or 0.
        EXPECT_EQ(component<StateChangerObject>(sign).touchCount, i < 5 ? i + 1 : 1) << "tap " << i + 1;
        s.run(0.3f);
    }
    EXPECT_EQ(heard("synth:tap"), 6);
}

// The same kind of sticker behaves differently by where it lands: on the board it is fixed for
// good, on the sheet it stays free. The star has to go first, because its empty sheet place is the
// one the heart moves to.
TEST_F(ClothesShop, AStickerStuckOnTheBoardStaysThereWhileOneOnTheSheetCanMoveAgain) {
    const std::string star = "Room/Sticker Sheet/Sheet Spot 1/Star Sticker";
    carry(star, where("Room/Sticker Board/Board Spot 2") + Vec3(0.2f, 0.2f, 0));
    // Finding it under the board's spot is already part of the check, as it means the drop hung
    // the sticker there.
    GameObject& stuck = s.get("Room/Sticker Board/Board Spot 2/Star Sticker");
    EXPECT_TRUE(heard("synth:pop"));
    // Both the component and its permission to be dragged are off, so a change that restores just
    // one of them is noticed.
    EXPECT_FALSE(stuck.getComponent<Interactable>()->enabled());
    EXPECT_FALSE(stuck.getComponent<Interactable>()->isAllowToDrag);
    const Vec3 stuckAt = stuck.transform().position();
    // A full drag from the sticker's middle, so the finger has every chance to take it; neither
    // its parent nor its place may change.
    s.drag(stuckAt, {-3.f, -3.f}, 12);
    s.run(0.6f);
    EXPECT_EQ(ItemMover::selectedItem, nullptr);
    EXPECT_EQ(stuck.transform().parent(), &at("Room/Sticker Board/Board Spot 2")) << "a finger cannot peel it off";
    EXPECT_LT(Vec3::distance(stuck.transform().position(), stuckAt), 1e-3f);

    // Moved along the sheet instead, a sticker stays free.
    const std::string heart = "Room/Sticker Sheet/Sheet Spot 2/Heart Sticker";
    // Star Sticker left this place a moment ago. Were it still taken, the heart would have nowhere
    // to land here.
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
        {"Room/Bottle Shelf/Spot 2/bottle 3", "Room/Bottle Shelf/Spot 2", "synth:placed"},
        {"Room/Clothes Table/Table Top/Table Spot 1/Red Jumper", "Room/Clothes Table/Table Top/Table Spot 1", "synth:tap"},
    };
    // Some things go back to their own place and others to a free one, even on other furniture, as
    // the glasses on the hat shelf do. The drops build on one another, so the order of the cases
    // is part of the setup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thing);
        // The last part of the path, "Top Hat" from "Room/Hat Shelf/Spot 1/Top Hat", since after
        // the drop the thing is looked for under its new place.
        const std::string name = std::string(c.thing).substr(std::string(c.thing).rfind('/') + 1);
        Audio::clearPlayedLog();
        // Let go about 0.29 beside the place, while the check below allows 0.001, so a thing that
        // simply stayed where it was dropped fails.
        carry(c.thing, where(c.place) + Vec3(0.25f, 0.15f, 0));
        // Fatal, because the next check asks for the position at this very path.
        ASSERT_NE(s.find(std::string(c.place) + "/" + name), nullptr);
        EXPECT_LT(Vec3::distance(where(std::string(c.place) + "/" + name), where(c.place)), 1e-3f);
        EXPECT_EQ(heard(c.sound), 1);
    }
    // A hat let go over the sticker board, which takes no hats, falls to the floor in front, seen.
    carry("Room/Hat Shelf/Spot 2/Sun Hat", where("Room/Sticker Board/Board Spot 3"));
    // The bare name alone doesn't prove that it lies loose, as a lookup by name can also find a
    // thing hung on another; the missing parent does.
    EXPECT_EQ(at("Sun Hat").parent(), nullptr);
    EXPECT_LT(where("Sun Hat").y, 0.f);
    EXPECT_GT(where("Sun Hat").y, -4.5f);
}

TEST_F(ClothesShop, TheDrinksCornerHasItsBottlesAndAPouringPlaceReadyToPour) {
    for (const char* n : {"bottle 1", "bottle 3", "bottle 4", "bottle 7", "bottle 9"}) {
        SCOPED_TRACE(n);
        // Searched over all things that can be carried, so it doesn't matter on which shelf spot a
        // bottle stands.
        Interactable* bottle = nullptr;
        for (Interactable* i : s.world().findObjectsOfType<Interactable>())
            if (i->gameObject().name == n) bottle = i;
        ASSERT_NE(bottle, nullptr);
        const auto& areas = bottle->arrayOfAreasToCollideWith;
        // A bottle is only offered the places in its own list, so one without the pouring place
        // there could never be poured. Empty references in the list are passed over before they
        // are followed.
        EXPECT_TRUE(std::any_of(areas.begin(), areas.end(), [&](const Ref<Collider2D>& c) {
            return c && &c->gameObject() == &s.get("Room/Drinks Counter/Counter Top/Pouring Place");
        }));
    }
    auto& place = component<PlacingObjectData>("Room/Drinks Counter/Counter Top/Pouring Place");
    // One point means one bottle at a time.
    EXPECT_EQ(place.arrayOfPoints.size(), 1u);
    auto& liquid = component<ParticleSystem>("Room/Drinks Counter/Counter Top/Pouring Place/liquid");
    EXPECT_FALSE(liquid.isPlaying()) << "nothing pours before a bottle is there";
}

// The four seats are checked for their parts, and one of them is then played through with the cat.
TEST_F(ClothesShop, EverySeatTakesOneGuestAndTellsTheShopSomeoneSits) {
    const char* chairs[] = {"Chair A", "Chair B", "Chair C", "Chair D"};
    for (const char* chair : chairs) {
        SCOPED_TRACE(chair);
        const std::string seat = std::string("Room/") + chair + "/Seat";
        EXPECT_NE(s.get(seat).getComponent<seatScript>(), nullptr);
        EXPECT_EQ(component<PlacingObjectData>(seat).arrayOfPoints.size(), 1u);
    }
    // This flag is static and outlives a loaded scene, so a guest seated in an earlier test could
    // leave it true and the check below would prove nothing.
    seatScript::seating = false;
    carry("Room/Cat", where("Room/Chair B/Seat"));
    ASSERT_NE(s.find("Room/Chair B/Seat/Seat Point/Cat"), nullptr);
    EXPECT_TRUE(heard("synth:squeak"));
    EXPECT_TRUE(seatScript::seating);
    // Someone sits there: the chair leaves the press to the cat.
    const int wobbles = component<TapReaction>("Room/Chair B").reactions();
    s.fingerDown(where("Room/Chair B/Seat/Seat Point/Cat"));
    s.step();
    // The cat and the chair lie under the same finger. The cat has to win, and the chair's
    // unchanged count below shows that it did not react as well.
    EXPECT_EQ(ItemMover::selectedItem->name, "Cat");
    s.fingerUp();
    s.run(0.6f);
    EXPECT_EQ(component<TapReaction>("Room/Chair B").reactions(), wobbles);
}

// ---- people, clothes, cupboards, the bar and the drinks -----------------------------

TEST_F(ClothesShop, PinkDressTwoOnMiaWearingTopZeroSwapsThemAndTheSameDropSwapsThemBack) {
    openBar();
    // The scroll has to come before Mia's position is read, as she moves along with the bar.
    lookAt(10.f);  // the bar travels with the view
    GameObject& mia = person("Mia");
    auto& wearer = *mia.getComponent<CharacterManager>();
    ASSERT_EQ(wearer.currentDressNumber, 0);
    // She is set on the floor first, so the dress meets someone standing in the room and the fall
    // to the floor can be followed.
    s.drag(mia.transform().position(), {10.f, -2.4f}, 12);
    s.run(0.6f);
    ASSERT_EQ(mia.transform().parent(), nullptr) << "she stands on the floor by the table";

    GameObject& dress = s.get("Room/Clothes Table/Table Top/Table Spot 3/Pink Dress");
    auto& piece = *dress.getComponent<ClothAttacherObjects>();
    const int pantBefore = wearer.currentPantNumber;
    // The dress and its wearer trade numbers. At first she wears 0 and the dress holds 2; after
    // the first drop she wears 2 and it holds 0, and the second drop turns that round.
    for (int worn : {2, 0}) {
        SCOPED_TRACE(worn);
        const int left = 2 - worn;
        Audio::clearPlayedLog();
        // Both positions are read again in each round, because the dress has fallen somewhere else
        // since. The drop is aimed 0.6 above Mia's origin, at her body.
        s.drag(dress.transform().position(), mia.transform().position() + Vec3(0, 0.6f, 0), 12);
        // Long enough for the swap but not for the whole fall, which is waited for separately
        // further down.
        s.run(ItemMover::kSettleSeconds + 0.05f);
        EXPECT_EQ(wearer.currentDressNumber, worn);
        // Goes over every dress she has, so one left switched on beneath the new one is caught as
        // well.
        for (std::size_t n = 0; n < wearer.arrayOfDress.size(); ++n)
            EXPECT_EQ(wearer.arrayOfDress[n]->activeSelf(), static_cast<int>(n) == worn) << "dress " << n;
        EXPECT_EQ(wearer.currentPantNumber, pantBefore) << "a dress leaves the trousers alone";
        EXPECT_EQ(piece.currentIndexHolding, left);
        ASSERT_TRUE(piece.shownPicture());
        // The picture follows the number it holds: after the first drop it is
        // "shape:dress_0_folded", after the second "shape:dress_2_folded".
        EXPECT_EQ(piece.shownPicture()->name, "shape:dress_" + std::to_string(left) + "_folded");
        s.run(ClothAttacherObjects::kFallSeconds + 0.1f);
        EXPECT_EQ(dress.transform().parent(), nullptr);
        // Onto the floor, or further down in front of her where she would hide it.
        EXPECT_LE(dress.transform().position().y, where("Room/Floor").y + 1e-3f) << "fallen onto the floor";
        EXPECT_TRUE(seen(dress.transform().position()));
        EXPECT_GT(aboveViewBottom(dress.transform().position()), 0.5f);
        // Compared with the highest order among her parts, because being in front of some of them
        // would still leave the dress partly covered.
        EXPECT_GT(dress.getComponent<SpriteRenderer>()->sortingOrder,
                  mia.getComponent<CharacterManager>()->GetHighestSortingOrder())
            << "in front of her feet, not hidden behind her";
    }
}

// A person waiting in the bar draws on the bar's layer, over the bar's own
// picture: so does a dress put on her there, one she was not wearing when
// the bar first took her.
TEST_F(ClothesShop, ADressPutOnAPersonInTheBarDrawsOverTheBarWithTheRestOfHer) {
    openBar();
    lookAt(10.f);  // the bar travels with the view
    GameObject& kit = person("Kit");
    ASSERT_TRUE(inTheBar(kit));
    auto& wearer = *kit.getComponent<CharacterManager>();
    // Remembered so that the test can tell a real change of dress from a drop that missed her.
    const int before = wearer.currentDressNumber;
    GameObject& dress = s.get("Room/Clothes Table/Table Top/Table Spot 3/Pink Dress");
    s.drag(dress.transform().position(), kit.transform().position() + Vec3(0, 0.6f, 0), 12);
    s.run(ItemMover::kSettleSeconds + ClothAttacherObjects::kFallSeconds + 0.1f);
    // Has to hold before the layers mean anything: had she kept her old dress, the loop would look
    // only at parts the bar had already moved to its layer.
    ASSERT_NE(wearer.currentDressNumber, before) << "the dress did not go on her";
    ASSERT_TRUE(inTheBar(kit));
    // Goes over her shown parts, the new dress among them; one part left on the room's layer would
    // be hidden by the bar's picture.
    for (Renderer* r : kit.getComponentsInChildren<Renderer>(false))
        EXPECT_EQ(r->sortingLayerName, "Character_Layer") << r->gameObject().name << " of "
                                                          << r->transform().parent()->gameObject().name;
}

TEST_F(ClothesShop, APersonFromTheBarSitsOnTheChairUnderItAndTheSeatHearsOfItOnArrival) {
    openBar();
    // Static, so it is cleared by hand; otherwise the check right after the drop could fail
    // because of an earlier guest.
    seatScript::seating = false;
    const std::string seat = "Room/Chair B/Seat";
    GameObject& gran = person("Gran");
    Audio::clearPlayedLog();
    s.drag(gran.transform().position(), where(seat) + Vec3(0.3f, 0.1f, 0), 12);
    // The drag ends with the finger lifted, yet the seat is told only after the settling and the
    // glide. Telling it at the drop would fail here.
    EXPECT_FALSE(seatScript::seating) << "not before she is there";
    s.run(ItemMover::kSettleSeconds + Interactable::kGlideSeconds + 0.05f);
    EXPECT_EQ(gran.transform().parent(), &at(seat + "/Seat Point"));
    EXPECT_LT(Vec3::distance(gran.transform().position(), where(seat + "/Seat Point")), 1e-3f);
    EXPECT_TRUE(seatScript::seating);
    // Exactly one squeak over the whole way, so the seat is told once and not on each frame she
    // sits.
    EXPECT_EQ(heard("synth:squeak"), 1);
    for (const Ref<Transform>& hand : gran.getComponent<CharacterManager>()->arrayOfHands)
        EXPECT_TRUE(hand->gameObject().activeSelf()) << "out of the bar her hands show";

    // The chair is taken: Leo let go over it stands on the floor there (just
    // in front of the chair, which would hide him), seen.
    GameObject& leo = person("Leo");
    // On the other side of the seat's middle from Gran's drop, but still near enough to be over
    // the chair.
    const Vec3 letGo = where(seat) + Vec3(-0.3f, 0.1f, 0);
    s.drag(leo.transform().position(), letGo, 12);
    s.run(0.6f);
    EXPECT_EQ(leo.transform().parent(), nullptr);
    EXPECT_NEAR(leo.transform().position().x, letGo.x, 0.05f);
    // He may stand lower than where he was let go, but not higher, with 0.05 of leeway.
    EXPECT_LE(leo.transform().position().y, letGo.y + 0.05f);
    EXPECT_TRUE(seen(leo.transform().position()));
    // Gran is still alone on the seat's point.
    EXPECT_EQ(at(seat + "/Seat Point").childCount(), 1u);
}

TEST_F(ClothesShop, APersonFromTheBarThatFindsNothingGoesBackToTheBarsNearestFreePlace) {
    openBar();
    takeTheFloorAway();
    // The floor has to be gone before she is let go, or she would land on it and never return to
    // the bar.
    GameObject& mia = person("Mia");  // from point 2; points 6 and 7 are free
    const Vec3 overTheWall(point(7).position().x, 1.5f, 0);
    // Lifted straight up out of the row first, so nobody steps aside for her.
    s.fingerDown(mia.transform().position());
    // Each finger position needs its own frame. Without this one the upward move would never be
    // seen, and she would be dragged straight along the row.
    s.step();
    s.fingerMove(mia.transform().position() + Vec3(0, 3.f, 0));
    s.step();
    s.fingerMove(overTheWall);
    s.step();
    s.fingerUp();
    s.run(0.6f);
    EXPECT_EQ(logged("Resetting the Character Position."), 1);
    EXPECT_EQ(mia.transform().parent(), &point(7)) << "the free place nearest to where she was let go";
    EXPECT_NEAR(mia.transform().localPosition().length(), 0, 1e-4f);
    // The bar is open, so the larger of its two scales applies; the shut bar uses the smaller one.
    EXPECT_NEAR(mia.transform().localScale().x, bar().CharacterScalingUpFactor, 1e-4f);
    for (Renderer* r : mia.getComponentsInChildren<Renderer>(false))
        EXPECT_EQ(r->sortingLayerName, "Character_Layer") << r->gameObject().name;
    // Her old place, point 2, stays empty and nobody has moved up: she took the nearest place to
    // the drop, not the one she came from.
    EXPECT_EQ(row(), (std::vector<std::string>{"Leo", "Gran", "", "Sam", "Kit", "Ben", "", "Mia"}));
}

TEST_F(ClothesShop, APersonTakenInTheRoomThatFindsNothingIsPlacedOnceMoreFromWhereItWasTaken) {
    // Seated first, Mia is taken from the chair: from there she is seated again.
    openBar();
    const std::string seatPoint = "Room/Chair B/Seat/Seat Point";
    GameObject& mia = person("Mia");
    s.drag(mia.transform().position(), where(seatPoint), 12);
    s.run(0.6f);
    ASSERT_EQ(mia.transform().parent(), &at(seatPoint));
    // Taken away after Mia is seated, because the first part needs only the chair.
    takeTheFloorAway();
    s.drag(where(seatPoint), {point(7).position().x, 1.5f, 0}, 12);
    s.run(0.6f);
    // One message for one retry: the first drop finds nothing, and the retry from the chair's
    // place seats her again.
    EXPECT_EQ(logged("Resetting the Character Position."), 1);
    EXPECT_EQ(mia.transform().parent(), &at(seatPoint));
    EXPECT_LT(Vec3::distance(mia.transform().position(), where(seatPoint)), 1e-3f);

    // Pat, taken from the floor that is no longer there, finds nothing from
    // there either: he stays where he was taken, and it is tried no further.
    GameObject& pat = person("Pat");
    // Pat stands on the floor that was just removed, so this position offers him nothing when the
    // drop is tried again from there.
    const Vec3 taken = pat.transform().position();
    lookAt(taken.x);
    s.drag(taken, {15.f, 1.5f, 0}, 12);
    s.run(0.6f);
    // The total for the whole test: one from Mia and two from Pat, as his drop and his retry both
    // fail. A fourth would mean that the retry had started another.
    EXPECT_EQ(logged("Resetting the Character Position."), 3);
    EXPECT_EQ(pat.transform().parent(), nullptr);
    EXPECT_LT(Vec3::distance(pat.transform().position(), taken), 1e-3f);
    EXPECT_TRUE(pat.getComponent<Interactable>()->isAllowToDrag) << "and can be taken again";
}

TEST_F(ClothesShop, BothCupboardsStartShutWithTheirThingsLockedAndFreeThemOnlyWhenOpen) {
    auto& cabinet = component<LockerObject>("Room/Changing Cabinet");
    auto& wardrobe = component<LockerObject>("Room/Wardrobe/Hinge");
    const std::vector<std::string> inCabinet = {"Room/Changing Cabinet/Inside/Hook Spot 1/Scarf",
                                                "Room/Changing Cabinet/Inside/Hook Spot 2/Handbag",
                                                "Room/Changing Cabinet/Inside/Floor Spot 1/Shoes"};
    const std::vector<std::string> inWardrobe = {
        "Room/Wardrobe/Upper Shelf/Spot 1/Green Shorts", "Room/Wardrobe/Upper Shelf/Spot 2/Brown Trousers",
        "Room/Wardrobe/Lower Shelf/Spot 1/Grey Trousers", "Room/Wardrobe/Lower Shelf/Spot 2/Blue Tunic"};
    auto draggable = [&](const std::string& path) {
        return s.get(path).getComponent<Interactable>()->isAllowToDrag;
    };
    EXPECT_EQ(cabinet.CurrentState(), lockerState::close);
    EXPECT_EQ(wardrobe.CurrentState(), lockerState::close);
    for (const std::string& p : inCabinet) EXPECT_FALSE(draggable(p)) << p;
    EXPECT_FALSE(s.get("Room/Changing Cabinet/Inside").activeInHierarchy()) << "hidden behind the curtain";
    // The door's drawing order is the bar the wardrobe's things have to stay below to be covered
    // while it is shut. The cabinet's things need no such check, as their parent is switched off.
    const int door = component<SpriteRenderer>("Room/Wardrobe/Hinge/Door").sortingOrder;
    for (const std::string& p : inWardrobe) {
        EXPECT_FALSE(draggable(p)) << p;
        EXPECT_LT(component<SpriteRenderer>(p).sortingOrder, door) << p << " waits behind the door";
    }
    // With their touch boxes off, shelves behind the shut door can't receive a thing dropped over
    // them.
    for (const char* shelf : {"Room/Wardrobe/Upper Shelf", "Room/Wardrobe/Lower Shelf"})
        EXPECT_FALSE(component<Collider2D>(shelf).isActiveAndEnabled()) << shelf << " takes nothing";

    // A finger on the shut door over the shorts takes nothing and opens the
    // door; the shorts are free once it stands open.
    const std::string shorts = inWardrobe[0];
    lookAt(where(shorts).x);
    Audio::clearPlayedLog();
    // Pressed where the shorts lie, so the shut door and the locked shorts are both under the
    // finger.
    s.fingerDown(where(shorts));
    s.step();
    EXPECT_EQ(ItemMover::selectedItem, nullptr);
    s.fingerUp();
    s.step();
    EXPECT_EQ(wardrobe.CurrentState(), lockerState::open);
    EXPECT_EQ(heard("synth:door_creak"), 1);
    // Half the turn now and the other half plus a margin below, so the two checks stand on either
    // side of the moment when the things are freed.
    s.run(LockerObject::kTurnSeconds * 0.5f);
    EXPECT_FALSE(draggable(shorts)) << "not while the door still turns";
    s.run(LockerObject::kTurnSeconds * 0.5f + 0.1f);
    for (const std::string& p : inWardrobe) EXPECT_TRUE(draggable(p)) << p;
    // The left edge of the door's touch box has to be more than 1 to the right of the shorts, or
    // the open door would still take presses meant for them.
    EXPECT_GT(component<Collider2D>("Room/Wardrobe/Hinge/Door").bounds().min().x, where(shorts).x + 1.f)
        << "the open door stands clear of the shelves";

    // The curtain opens at once; a jumper put inside is shut in with the rest.
    lookAt(where("Room/Changing Cabinet").x);
    // Unlike the wardrobe, the cabinet is checked without waiting for a turn: its inside is shown
    // and free right after the tap.
    s.tap(component<SpriteRenderer>("Room/Changing Cabinet/Closed Curtain").bounds().center);
    EXPECT_EQ(cabinet.CurrentState(), lockerState::open);
    EXPECT_TRUE(s.get("Room/Changing Cabinet/Inside").activeInHierarchy());
    for (const std::string& p : inCabinet) EXPECT_TRUE(draggable(p)) << p;
    carry("Room/Clothes Table/Table Top/Table Spot 1/Red Jumper",
          where("Room/Changing Cabinet/Inside/Floor Spot 2") + Vec3(0.2f, 0.2f, 0));
    ASSERT_NE(s.find("Room/Changing Cabinet/Inside/Floor Spot 2/Red Jumper"), nullptr);
    // The carry scrolled to the table where the jumper lay, so the view has to come back before
    // the curtain can be pressed.
    lookAt(where("Room/Changing Cabinet").x);
    // The open and the shut curtain are two objects, so closing presses another one than opening
    // did.
    s.tap(component<SpriteRenderer>("Room/Changing Cabinet/Open Curtain").bounds().center);
    EXPECT_EQ(cabinet.CurrentState(), lockerState::close);
    // Shows that the locker looks at what is inside when it shuts, not at a list made when the
    // scene was loaded, since the jumper was not there then.
    EXPECT_FALSE(draggable("Room/Changing Cabinet/Inside/Floor Spot 2/Red Jumper"));
    EXPECT_FALSE(s.get("Room/Changing Cabinet/Inside").activeInHierarchy());
}

TEST_F(ClothesShop, EachBottlePoursFromItsOwnPlaceForThreeSecondsAndStandsFreeBesideTheCounter) {
    const std::string place = "Room/Drinks Counter/Counter Top/Pouring Place";
    auto& area = component<PlacingObjectData>(place);
    ASSERT_NE(s.get(place).getComponent<LiquidPouring>(), nullptr);
    // A negative time means that no bottle has arrived yet; it is set back to that before each
    // bottle.
    double placedAt = -1;
    // Notes the moment the place reports a bottle. The steps of pouring are timed from there and
    // not from the lifted finger, as the glide in between takes time of its own.
    area.OnObjectPlaced.addUnowned(&placedAt, &placedAt, [&placedAt](Transform*) { placedAt = Time::time(); });
    // Runs up to a moment counted from the arrival, not for a length of time, so the small
    // overshoot of one wait does not add to the next.
    auto runTo = [&](double seconds) {
        while (Time::time() < placedAt + seconds) s.step();
    };
    auto& liquid = component<ParticleSystem>(place + "/liquid");
    // The stream's own order, remembered because pouring changes it and it has to be back once a
    // bottle is done.
    const int liquidOrder = liquid.sortingOrder;
    const Vec3 p = where(place + "/Pour Point");
    const Vec3 holder = where("Room/Drinks Counter/Counter Top");
    struct Case {
        const char* shelfSpot;
        const char* bottle;
        float dx, dy;
    };
    // The offsets say where each bottle has to stand to pour, seen from the pour point: bottle 4
    // at 0.4 right and 0.4 up, bottle 1 at 0.55 and 0.5. They differ from bottle to bottle.
    const Case cases[] = {
        {"Spot 3", "bottle 4", 0.4f, 0.4f}, {"Spot 2", "bottle 3", 0.45f, 0.5f}, {"Spot 1", "bottle 1", 0.55f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottle);
        placedAt = -1;
        Audio::clearPlayedLog();
        lookAt(p.x);
        s.drag(where(std::string("Room/Bottle Shelf/") + c.shelfSpot + "/" + c.bottle), p + Vec3(0.2f, 0.3f, 0), 12);
        // Waits for the arrival, but for 60 frames at most, so a bottle that never gets there
        // fails the next check instead of hanging the test.
        for (int i = 0; i < 60 && placedAt < 0; ++i) s.step();
        ASSERT_GE(placedAt, 0) << "it reaches the pouring place";
        GameObject& bottle = s.get(std::string(place) + "/Pour Point/" + c.bottle);
        Transform& b = bottle.transform();
        EXPECT_FALSE(bottle.getComponent<Interactable>()->isAllowToDrag) << "out of the child's hands";

        // Just past the move and the tipping, so the bottle stands at its own offset, fully
        // tipped, and the stream has begun.
        runTo(LiquidPouring::kMoveSeconds + LiquidPouring::kTipSeconds + 0.05);
        EXPECT_NEAR(b.position().x, p.x + c.dx, 1e-3f);
        EXPECT_NEAR(b.position().y, p.y + c.dy, 1e-3f);
        EXPECT_NEAR(b.localEulerAngles().z, LiquidPouring::kTipDegrees, 0.05f);
        EXPECT_TRUE(liquid.isPlaying());
        // Set from the bottle's order at that time, so the stream stays behind whichever bottle is
        // pouring.
        EXPECT_EQ(liquid.sortingOrder, bottle.getComponent<SpriteRenderer>()->sortingOrder - 2) << "behind the bottle";
        EXPECT_TRUE(SoundManager::instance->loopSource->isPlaying());
        EXPECT_EQ(heard("synth:pouring"), 1);

        // This check and the next lie 0.05 before and after the end of pouring, which pins its
        // length to within a tenth of a second.
        runTo(LiquidPouring::kMoveSeconds + LiquidPouring::kTipSeconds + LiquidPouring::kPourSeconds - 0.05);
        EXPECT_TRUE(liquid.isPlaying()) << "three seconds of pouring";
        runTo(LiquidPouring::kMoveSeconds + LiquidPouring::kTipSeconds + LiquidPouring::kPourSeconds + 0.05);
        EXPECT_FALSE(liquid.isPlaying());
        // The pouring sound loops, so it has to be stopped explicitly; it ends together with the
        // stream.
        EXPECT_FALSE(SoundManager::instance->loopSource->isPlaying());

        runTo(6.4 + 0.05);
        EXPECT_EQ(liquid.sortingOrder, liquidOrder);
        EXPECT_EQ(b.parent(), nullptr);
        EXPECT_NEAR(b.position().x, holder.x + LiquidPouring::kSetDownRight, 1e-3f);
        EXPECT_NEAR(b.position().y, holder.y, 1e-3f);
        // Turns an angle such as 359.98 into -0.02, so a bottle a hair short of a full turn still
        // counts as upright.
        EXPECT_NEAR(std::remainder(b.localEulerAngles().z, 360.f), 0, 0.05f) << "upright again";
        EXPECT_TRUE(bottle.getComponent<Interactable>()->isAllowToDrag);
        EXPECT_TRUE(seen(b.position()));
        // Carried back to the shelf, out of the way of the next one.
        carry(c.bottle, where(std::string("Room/Bottle Shelf/") + c.shelfSpot) + Vec3(0.1f, 0.2f, 0));
        // The shelf takes the bottle again, which also leaves the pouring place free for the next
        // case.
        EXPECT_NE(s.find(std::string("Room/Bottle Shelf/") + c.shelfSpot + "/" + c.bottle), nullptr);
    }
}

TEST_F(ClothesShop, BenHeldOverThePlaceOfGranMakesTheRowStepTowardsHisFreePlace) {
    openBar();
    // Ben stands on point 5. He is lifted there and held over Gran's point 1 without being let go.
    s.fingerDown(point(5).position());
    s.step();
    ASSERT_TRUE(ItemMover::selectedItem);
    ASSERT_EQ(ItemMover::selectedItem->name, "Ben");
    s.fingerMove(point(1).position());
    s.step();
    // Gran, Mia, Sam and Kit each move one point to the right, from 1 to 4 onto 2 to 5, so Ben's
    // old place is filled and point 1 opens for him. The free points 6 and 7 are left alone.
    EXPECT_EQ(row(), (std::vector<std::string>{"Leo", "", "Gran", "Mia", "Sam", "Kit", "", ""}));
    // The parents change within one frame, while the pictures still glide over; only after this
    // time do they stand on their points.
    s.run(CharacterBarController::kStepAsideSeconds + 0.05f);
    for (int i : {2, 3, 4, 5}) EXPECT_NEAR(point(i).child(0)->localPosition().x, 0, 1e-4f) << "point " << i;
    s.fingerUp();
    s.step();
    s.run(0.3f);
    // The lift puts Ben into the gap and moves nobody else.
    EXPECT_EQ(row(), (std::vector<std::string>{"Leo", "Ben", "Gran", "Mia", "Sam", "Kit", "", ""}));
}

TEST_F(ClothesShop, TheCastButtonPressedWhileAFingerHoldsPatOverTheBarTakesHimInAndShuts) {
    openBar();
    GameObject& pat = person("Pat");
    // Pat stands in the room, not in the bar, so the view goes to him first and the bar comes
    // along. That puts him and point 6 within one view.
    lookAt(pat.transform().position().x);
    s.fingerDown(pat.transform().position());
    s.step();
    ASSERT_EQ(ItemMover::selectedItem.get(), &pat);
    s.fingerMove(point(6).position() + Vec3(0.2f, 0.3f, 0));
    s.step();
    // Called directly because the one finger is busy holding Pat. The checks after it run without
    // another frame, so he must be taken in within this call.
    bar().PanelButtonFunction();  // what the button's click runs
    EXPECT_EQ(ItemMover::selectedItem, nullptr);
    EXPECT_EQ(pat.transform().parent(), &point(6));
    // In the bar hands are hidden, the reverse of what a person shows when let out of it.
    for (const Ref<Transform>& hand : pat.getComponent<CharacterManager>()->arrayOfHands)
        EXPECT_FALSE(hand->gameObject().activeSelf());
    s.run(CharacterBarController::kSlideSeconds + 0.05f);
    EXPECT_FALSE(bar().isCharacterPanelOpen);
    EXPECT_NEAR(pat.transform().localScale().x, bar().CharacterScalingDownFactor, 1e-4f) << "shrunk with the rest";
    // Nobody in a shut bar can be taken.
    EXPECT_FALSE(pat.getComponent<Interactable>()->isAllowToDrag);
    // The finger is still down from before; its later move and lift must find nothing to carry or
    // to drop.
    s.fingerMove({20.f, -2.f, 0});
    s.step();
    s.fingerUp();
    s.run(0.5f);
    EXPECT_EQ(pat.transform().parent(), &point(6)) << "the finger let go later moves him no more";
    EXPECT_NEAR(pat.transform().localPosition().length(), 0, 1e-4f);
}

// The shop has no thing on a string, so closing the bar has nothing tethered to send back.

}  // namespace
}  // namespace pb::test

namespace pb::test {
namespace {

// Leaving the shop and coming back: what the child arranged is there again,
// the cupboards are shut with their things locked, and the cast is back in
// the bar. The save that happens without leaving (the app sent to the
// background, the window closed) writes the same record and changes nothing
// the child sees.
class ClothesShopVisits : public ClothesShop {
protected:
    // Asked for anew on each call, so no reference to a saver is kept over a reload of the scene.
    StateSaverAndLoader& saver() { return *StateSaverAndLoader::instance; }
    // A file that can't be read gives no bytes instead of an error, which is why the test first
    // makes sure that the save succeeded.
    std::vector<uint8_t> savedBytes() { return Files::readAll(saver().savePath()).value_or(std::vector<uint8_t>{}); }
    // Loads the scene again and waits until the delayed restoring is over. The objects of the old
    // scene are gone after this, so tests look things up anew and compare only with positions they
    // copied before.
    void comeBack() {
        ASSERT_TRUE(s.world().loadSceneNow("4. ClothesShop Scene"));
        s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
    }
    bool draggable(const std::string& path) { return component<Interactable>(path).isAllowToDrag; }
};

TEST_F(ClothesShopVisits, WhatTheChildArrangedComesBackWithTheCupboardsShutAndTheCastInTheBar) {
    openBar();
    // Mia goes to a chair, the sun hat onto the floor, the wardrobe is opened.
    GameObject& mia = person("Mia");
    const Vec3 seat = where("Room/Chair A/Seat");
    // The view goes to the chair before Mia's position is read, as the bar carries her along.
    lookAt(seat.x);
    s.drag(mia.transform().position(), seat + Vec3(0, 0.3f, 0), 14);
    s.run(0.6f);
    ASSERT_TRUE(mia.transform().isChildOf(&at("Room/Chair A")));
    carry("Room/Hat Shelf/Spot 2/Sun Hat", {-3, -3, 0});
    // Read after the hat has come to rest, since that is where it has to be found again, not where
    // the finger let it go.
    const Vec3 hatAt = where("Sun Hat");
    lookAt(where("Room/Wardrobe/Hinge").x);
    s.tap(component<Collider2D>("Room/Wardrobe/Hinge/Door").bounds().center);
    s.run(LockerObject::kTurnSeconds + 0.1f);
    // Makes sure the wardrobe really stands open at the save; otherwise finding it shut afterwards
    // would prove nothing.
    ASSERT_TRUE(draggable("Room/Wardrobe/Upper Shelf/Spot 1/Green Shorts"));

    // Copied as plain positions, which stay valid when the scene is replaced.
    const Vec3 shortsAt = where("Room/Wardrobe/Upper Shelf/Spot 1/Green Shorts");
    const Vec3 scarfAt = where("Room/Changing Cabinet/Inside/Hook Spot 1/Scarf");
    saver().SaveTheState();
    comeBack();

    // Looked up again, because the earlier reference belongs to the scene that was left.
    EXPECT_TRUE(person("Mia").transform().isChildOf(&at("Room/Chair A")));
    // The cupboards' things are still inside, where they were.
    EXPECT_NEAR(Vec3::distance(where("Room/Wardrobe/Upper Shelf/Spot 1/Green Shorts"), shortsAt), 0, 1e-3f);
    EXPECT_NEAR(Vec3::distance(where("Room/Changing Cabinet/Inside/Hook Spot 1/Scarf"), scarfAt), 0, 1e-3f);
    GameObject* hat = s.find("Sun Hat");
    ASSERT_NE(hat, nullptr) << "the hat is back where it was left, at the room's top";
    EXPECT_NEAR(hat->transform().position().x, hatAt.x, 1e-3f);
    EXPECT_NEAR(hat->transform().position().y, hatAt.y, 1e-3f);
    EXPECT_EQ(component<LockerObject>("Room/Wardrobe/Hinge").CurrentState(), lockerState::close);
    EXPECT_FALSE(draggable("Room/Wardrobe/Upper Shelf/Spot 1/Green Shorts"));
    // The bar is shut again, so its people are not drawn (nor found among the drawn ones).
    std::set<std::string> inBar;
    // The argument makes the search take in switched-off objects too; without it the shut bar's
    // people would be missing and the set would come out empty.
    for (CharacterManager* c : s.world().findObjectsOfType<CharacterManager>(true))
        if (inTheBar(c->gameObject())) inBar.insert(c->gameObject().name);
    // Mia is absent because she kept her chair. The other five return to the bar.
    EXPECT_EQ(inBar, (std::set<std::string>{"Leo", "Gran", "Sam", "Kit", "Ben"}));
    // Read again at the end, so errors logged while saving, loading and restoring count as well.
    for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(ClothesShopVisits, TheSaveWithoutLeavingWritesWhatLeavingWouldAndLeavesTheShopAsItIs) {
    openBar();
    lookAt(where("Room/Changing Cabinet").x);
    // The cabinet and the bar are both opened first, since those are the two things that leaving
    // would shut and a save in the background must not.
    s.tap(component<SpriteRenderer>("Room/Changing Cabinet/Closed Curtain").bounds().center);
    s.step(2);
    ASSERT_TRUE(draggable("Room/Changing Cabinet/Inside/Hook Spot 1/Scarf"));

    ASSERT_TRUE(saver().SaveWithoutLeaving());
    // Copied right away, because the second save goes to the same file.
    const auto background = savedBytes();
    EXPECT_TRUE(bar().isCharacterPanelOpen) << "the bar stays open";
    EXPECT_TRUE(draggable("Room/Changing Cabinet/Inside/Hook Spot 1/Scarf")) << "the cabinet stays open";

    saver().SaveTheState();
    // Compared inside EXPECT_TRUE, so a mismatch prints the message and not two long rows of
    // bytes.
    EXPECT_TRUE(savedBytes() == background) << "the same record as leaving";
}

TEST_F(ClothesShopVisits, AThingStillInTheFingerWhenTheShopIsSavedComesBackAtItsPlace) {
    lookAt(where("Room/Hat Shelf").x);
    const Vec3 from = where("Room/Hat Shelf/Spot 1/Top Hat");
    s.fingerDown(from);
    s.step();
    s.fingerMove(from + Vec3(0, -4, 0));
    s.step(3);
    // Without a hat in the finger at this moment the test would only show that an untouched hat
    // stays on its shelf.
    ASSERT_TRUE(ItemMover::selectedItem);
    ASSERT_TRUE(saver().SaveWithoutLeaving());  // the window is closed mid-drag
    // Lifted after the save and before the reload, so the record was made in mid-drag and the new
    // scene starts with no finger down.
    s.fingerUp();
    s.step();
    comeBack();
    // Found on the spot it was taken from, not below it where the finger held it.
    EXPECT_NE(s.find("Room/Hat Shelf/Spot 1/Top Hat"), nullptr);
}

}  // namespace
}  // namespace pb::test

namespace pb::test {
namespace {

TEST_F(ClothesShop, AHatOrGlassesOnAPersonAreTakenOffByAPressOnThem) {
    struct Case {
        const char* from;
        const char* area;
        const char* name;
    };
    // The hat and the glasses sit close together on the same head, so each one is tried alone and
    // cleared away before the next.
    for (const Case& c : {Case{"Room/Hat Shelf/Spot 2/Sun Hat", "Hat Area", "Sun Hat"},
                          Case{"Room/Glasses Shelf/Spot 1/Round Glasses", "Glasses Area", "Round Glasses"}}) {
        SCOPED_TRACE(c.name);
        // Carried along the shop to Pat at the till, a view at a time (the
        // floor takes it between the legs).
        const Vec3 onPat = where(std::string("Room/Pat/Bones/Spine/Head/") + c.area);
        carry(c.from, {3, -3, 0});
        // Three legs: two stops on the floor at x 10 and 16, then Pat himself. The whole way would
        // not fit into one view.
        for (float x : {10.f, 16.f, onPat.x}) {
            const Vec3 from = where(c.name);
            // Centred between the start and the end of the leg so that both are in view: from 3 to
            // 10 the view stands at 6.5, with 3.5 to either side.
            lookAt((from.x + x) / 2);
            // The comparison is exact on purpose, as the last stop is a copy of the same number.
            // Only that leg ends on the head; the others end on the floor at y -3.
            s.drag(from, x == onPat.x ? onPat : Vec3(x, -3, 0), 12);
            s.run(0.8f);
        }
        GameObject* worn = s.find(c.name);
        ASSERT_NE(worn, nullptr);
        // A lookup by bare name also finds a thing that hangs on someone, so being worn has to be
        // asked for separately.
        ASSERT_TRUE(worn->transform().isChildOf(&at("Room/Pat"))) << "it is on Pat";
        lookAt(worn->transform().position().x);
        s.fingerDown(worn->transform().position());
        s.step();
        // The piece and Pat lie under the same point. The piece has to win, or a child could not
        // undress him without carrying him off.
        EXPECT_EQ(ItemMover::selectedItem.get(), worn) << "it comes off, not Pat with it";
        // Taken away again, so that the next one is not under it.
        s.fingerMove(worn->transform().position() + Vec3(-3, -2.5f, 0));
        s.step(5);
        s.fingerUp();
        s.run(1.f);
    }
}

}  // namespace
}  // namespace pb::test
