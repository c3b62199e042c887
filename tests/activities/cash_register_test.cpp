// The cash register as a child plays it: its own scene file, fingers put
// down, moved and lifted frame by frame. The shop first (everything answers,
// lands and stays in reach), then the till: every price tag scanned, the card,
// the PIN, the slip, and the way on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "activities/cash_register_script.h"
#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "core/tap_reaction.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "interactables/state_changer_object.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"

namespace pb::test {
namespace {

// The name used to load the scene again inside a test; SetUp opens the same scene by its file path
// instead.
constexpr const char* kScene = "11. CashRegister Scene";

// Walks up to the root and puts each parent's name in front, giving text such as "Room/Toy
// Shelf/Spot 3". That is the form s.find takes, so a path noted on one visit can be looked up on
// the next.
std::string pathOf(const Transform& t) {
    std::string path = t.gameObject().name;
    for (const Transform* p = t.parent(); p; p = p->parent()) path = p->gameObject().name + "/" + path;
    return path;
}

// A transform counts as below itself, because the walk starts at t and not at its parent.
bool below(const Transform& t, const Transform& ancestor) {
    for (const Transform* p = &t; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// The object must carry a Collider2D, as the result is not checked for null. The centre can differ
// from the transform's position, so taps aim here. z is set to 0.
Vec3 centreOf(const GameObject& g) {
    const Bounds2 b = g.getComponent<Collider2D>()->bounds();
    return {b.center.x, b.center.y, 0};
}

// Fixture shared by the shop tests and, through Till, the checkout tests. SetUp leaves the scene
// one frame old; shop tests then call settle() so that the saver's opening delay has passed, while
// the till tests start at once. carried() and somewhereElse() find what to move and where to, and
// carry() does the moving.
class CashRegister : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadFile("content/scenes/cash_register.json"));
        // A single frame, so that derived tests can still play from the scene's opening moments.
        s.step();
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        // Sounds played while loading would otherwise count in heard().
        Audio::clearPlayedLog();
    }
    // Past the saver's first-visit second: things placed, orders given.
    void settle() {
        // The extra 0.2 s puts the clock clearly beyond the delay, so the saver's work is done
        // before a test notes where things stand.
        s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
        Audio::clearPlayedLog();
    }
    Transform& at(const std::string& path) { return s.get(path).transform(); }
    Vec3 where(const std::string& path) { return at(path).position(); }
    Bounds2 room() { return s.get("Room/Background").getComponent<SpriteRenderer>()->bounds(); }
    void lookAt(float x) { s.lookAt(x); }
    // Half a view is 8.6 to either side of the camera and 5 up or down. The x test follows the
    // camera; the y test is taken from world zero, so it holds for a camera that moves sideways.
    bool seen(Vec3 p) const {
        return std::abs(p.x - Camera::main()->transform().position().x) < 8.6f && std::abs(p.y) < 5.f;
    }
    int heard(const std::string& clip) const { return Scenario::heard(clip); }
    // The drag flag is read at the moment of the call, so something that becomes draggable later
    // is missing from a list fetched earlier.
    std::vector<Interactable*> carried() {
        std::vector<Interactable*> out;
        for (Interactable* i : s.world().findObjectsOfType<Interactable>())
            if (i->isAllowToDrag) out.push_back(i);
        return out;
    }
    // The nearest free place on an area of the thing's own list, other than
    // the one it is on.
    struct Target {
        PlacingObjectData* area = nullptr;
        Transform* place = nullptr;
        Vec3 at;
    };
    // Looks at the areas the thing itself accepts and takes the place nearest in x; height plays
    // no part. On a tie the earlier area stays: from x = 2, places at 5 and -1 are both 3 away and
    // the first listed wins. The result is empty when no other area has room.
    std::optional<Target> somewhereElse(Interactable& thing) {
        std::optional<Target> best;
        const Vec3 home = thing.transform().position();
        for (const Ref<Collider2D>& c : thing.arrayOfAreasToCollideWith) {
            auto* area = c ? c->gameObject().getComponent<PlacingObjectData>() : nullptr;
            // Skips empty references, colliders that are no placing area, and the area the thing
            // hangs under now, since a drop there would prove no move.
            if (!area || below(thing.transform(), area->transform())) continue;
            std::optional<Target> place;
            // An area without points takes things anywhere on itself, so the area's own transform
            // is the expected parent and its collider's centre the aim.
            if (area->arrayOfPoints.empty())
                place = Target{area, &area->transform(), centreOf(area->gameObject())};
            // The first point without a child is taken. An area whose points are all occupied
            // leaves `place` empty and drops out.
            for (const Ref<Transform>& p : area->arrayOfPoints)
                if (!place && p && p->childCount() == 0) place = Target{area, p.get(), p->position()};
            if (place && (!best || std::abs(place->at.x - home.x) < std::abs(best->at.x - home.x)))
                best = place;
        }
        return best;
    }
    // Carries a thing to `to` with the view between the two ends; across the
    // shop with a stop on the floor near the front.
    void carry(Interactable& thing, Vec3 to) {
        // A leg covers at most 14 in x, so three legs reach 42. For 30 to the right the stops are
        // 14, 28 and 30; for 45 the last leg ends at 42 and the helper reports a failure.
        for (int leg = 0; leg < 3; ++leg) {
            // Read again for each leg, because the thing may have settled a little away from where
            // the finger let it go.
            const Vec3 from = thing.transform().position();
            const bool last = std::abs(to.x - from.x) <= 14.f;
            const Vec3 next = last ? to : Vec3(from.x + std::clamp(to.x - from.x, -14.f, 14.f), -4.0f, 0);
            // With the view midway, the ends of a 14-wide leg lie 7 from its centre, inside the
            // 8.6 that seen() allows.
            lookAt((from.x + next.x) / 2);
            // A failed ASSERT in a helper leaves the helper, not the test; the caller goes on and
            // its own checks then fail too.
            ASSERT_TRUE(seen(from) && seen(next)) << "both ends in one view";
            s.drag(from, next, 14);
            // Gives the let-go thing time to come to rest before its position is read again.
            s.run(0.8f);
            if (last) return;
        }
        ADD_FAILURE() << "not there in three legs";
    }
    Scenario s;
};

TEST_F(CashRegister, FortyThingsAndMoreAnswerATapWithASoundAndAMotion) {
    settle();
    int answered = 0;
    for (TapReaction* r : s.world().findObjectsOfType<TapReaction>()) {
        GameObject& g = r->gameObject();
        SCOPED_TRACE(pathOf(g.transform()));
        ASSERT_TRUE(r->sound) << "a tap is heard";
        ASSERT_TRUE(r->clip) << "and seen";
        // A chair with a person on it would hand the press to the person, so its own reaction
        // could not be counted.
        if (g.getComponentInChildren<Interactable>()) continue;  // someone sits there: the press is theirs
        const Vec3 centre = centreOf(g);
        lookAt(centre.x);
        ASSERT_TRUE(seen(centre));
        EXPECT_GT(centre.y, -4.5f) << "above the strip where a wrist rests";
        EXPECT_LT(centre.y, 3.6f) << "below the top strip";
        Audio::clearPlayedLog();
        // The reaction count is compared before and after, so a press swallowed by something lying
        // in front shows up even if some sound was heard.
        const int before = r->reactions();
        s.tap(centre);
        EXPECT_EQ(r->reactions(), before + 1) << "nothing else takes the press";
        EXPECT_EQ(heard(r->sound->name), 1);
        EXPECT_EQ(g.getComponent<Animator>()->currentState(), r->clip->name);
        // Lets the motion play on before the next thing is tapped, so one reaction does not run
        // into the next.
        s.run(1.3f);
        ++answered;
    }
    EXPECT_GE(answered, 14);

    // The till's drawer rolls out with the money inside, tap by tap, and back in.
    GameObject& drawer = s.get("Room/Checkout Counter/Till/Drawer");
    GameObject& money = s.get("Room/Checkout Counter/Till/Drawer/Money");
    lookAt(where("Room/Checkout Counter/Till").x);
    const float shut = drawer.transform().position().y;
    EXPECT_FALSE(money.activeInHierarchy());
    // Three taps show that the drawer toggles and can be opened again after closing. The tap point
    // is worked out afresh each time because the collider moves with the drawer, which rests 0.35
    // lower when open.
    for (bool open : {true, false, true}) {
        SCOPED_TRACE(open ? "opening" : "closing");
        Audio::clearPlayedLog();
        s.tap(centreOf(drawer));
        s.run(0.5f);
        EXPECT_EQ(heard("synth:cash_drawer"), 1);
        EXPECT_EQ(money.activeInHierarchy(), open);
        EXPECT_NEAR(drawer.transform().position().y, open ? shut - 0.35f : shut, 0.02f);
    }
    // The drawer counts as one more thing that answers, after the check on the 14 others.
    ++answered;

    // Everything else a finger takes is carried, lifted with a sound.
    int people = 0, things = 0;
    for (Interactable* i : carried()) {
        SCOPED_TRACE(i->gameObject().name);
        EXPECT_TRUE(i->tappingSound) << "lifted with a sound";
        (dynamic_cast<CharacterManager*>(i) ? people : things)++;
    }
    EXPECT_GE(people, 5) << "the queue, a shopper on a chair, the cashier";
    EXPECT_GE(things, 15);
    // The separate minimums give only 15 + 5 + 15 + 1 = 36, so at least four more must come from
    // one of the groups. Removing things from the scene can fail this line while the checks above
    // still pass.
    EXPECT_GE(answered + people + things + 1, 40) << "the scanner is one more";

    // An emoji picture looks touchable: it is part of something that answers.
    for (SpriteRenderer* sr : s.world().findObjectsOfType<SpriteRenderer>()) {
        // Passes over renderers without a sprite, pictures that are not emoji, and fully
        // transparent ones, which a child cannot see and so would not try to touch.
        if (!sr->sprite || sr->sprite->name.rfind("emoji:", 0) != 0 || sr->colour.a == 0) continue;
        if (!below(sr->transform(), at("Room"))) continue;
        GameObject& g = sr->gameObject();
        const bool answers = g.getComponentInParent<Interactable>() ||
                             g.getComponentInParent<TapReaction>() ||
                             g.getComponentInParent<StateChangerObject>();
        EXPECT_TRUE(answers) << pathOf(g.transform()) << " (" << sr->sprite->name << ") looks touchable";
    }
}

TEST_F(CashRegister, EveryCarriedThingLetGoOverAnotherPlaceLandsThereAndGoesBack) {
    settle();
    int moved = 0;
    // The list is made once, before anything moves. Each thing is put back at the end of its turn,
    // so the next one meets the shop much as it was at the start.
    for (Interactable* thing : carried()) {
        GameObject& g = thing->gameObject();
        SCOPED_TRACE(g.name);
        auto target = somewhereElse(*thing);
        ASSERT_TRUE(target) << "some other area takes it";
        // The parent and position are noted before the move; afterwards they could no longer be
        // told from the thing itself.
        Transform* home = g.transform().parent();
        const Vec3 was = g.transform().position();
        // Let go slightly off the target. Where the area has points, the thing must still end
        // within 0.001 of the point, which shows that it snaps there and does not merely lie where
        // the finger left it.
        carry(*thing, target->at + Vec3(0.2f, 0.1f, 0));
        ASSERT_EQ(g.transform().parent(), target->place) << "let go over " << pathOf(*target->place);
        if (!target->area->arrayOfPoints.empty()) {
            EXPECT_LT(Vec3::distance(g.transform().position(), target->place->position()), 1e-3f);
        }
        carry(*thing, was);
        // The way back is checked by parent only where the thing began on a point of an area. One
        // that lay loose in the room, or directly on an area, has no single point to return to.
        if (home && home != &at("Room") && !home->gameObject().getComponent<PlacingObjectData>()) {
            EXPECT_EQ(g.transform().parent(), home) << "back on " << pathOf(*home);
        }
        ++moved;
    }
    EXPECT_GE(moved, 20);
}

TEST_F(CashRegister, NothingLiesOutsideTheShopOrWhereAFingerCannotReachIt) {
    settle();
    const Bounds2 r = room();
    EXPECT_NEAR(r.extents.y, 5.f, 1e-3f);
    // The room's width counted in views of 17.7. The limits let it be one or two views wide,
    // roughly 17.5 to 35.6.
    const float views = 2 * r.extents.x / 17.7f;
    EXPECT_GE(views, 0.99f);
    EXPECT_LE(views, 2.01f);
    // Both edges on both axes must lie within the background; the 0.05 allows for rounding and a
    // hair of overlap.
    auto inside = [&](const Bounds2& b) {
        return b.center.x - b.extents.x >= r.center.x - r.extents.x - 0.05f &&
               b.center.x + b.extents.x <= r.center.x + r.extents.x + 0.05f &&
               b.center.y - b.extents.y >= r.center.y - r.extents.y - 0.05f &&
               b.center.y + b.extents.y <= r.center.y + r.extents.y + 0.05f;
    };
    for (SpriteRenderer* sr : s.world().findObjectsOfType<SpriteRenderer>())
        if (sr->sprite && below(sr->transform(), at("Room"))) {
            EXPECT_TRUE(inside(sr->bounds())) << pathOf(sr->transform());
        }
    for (SkinnedSpriteMesh* m : s.world().findObjectsOfType<SkinnedSpriteMesh>())
        EXPECT_TRUE(inside(m->bounds())) << pathOf(m->transform());
    for (Interactable* i : carried()) {
        const Vec3 p = i->transform().position();
        EXPECT_GT(p.y, -4.5f) << i->gameObject().name;
        EXPECT_LT(p.y, 3.6f) << i->gameObject().name;
    }
    // The top-left corner of the first view is kept for the back button.
    for (Collider2D* c : s.world().findObjectsOfType<Collider2D>()) {
        const Bounds2 b = c->bounds();
        // A collider fails only if it reaches both left of -6.2 and above 2.3. A tall thing
        // further right, or a low one at the left wall, is fine.
        EXPECT_FALSE(b.center.x - b.extents.x < -6.2f && b.center.y + b.extents.y > 2.3f)
            << pathOf(c->transform()) << " lies where the back button goes";
    }
    ASSERT_NE(StateSaverAndLoader::instance, nullptr);
    EXPECT_EQ(StateSaverAndLoader::instance->listProblem(), "");
    EXPECT_NE(s.find("BuildingLogic/BackButton/Back Button"), nullptr);
    EXPECT_NE(s.find("BuildingLogic/BackButton/Back Key"), nullptr);
}

TEST_F(CashRegister, TheSaverPutsAMovedThingBackOnTheNextVisit) {
    settle();
    Interactable& roll =
        *s.get("Room/Wrap Counter/Counter Top/Spot 1/Receipt Roll").getComponent<Interactable>();
    carry(roll, where("Room/Toy Shelf/Spot 3"));
    Transform* shelfSpot = roll.transform().parent();
    ASSERT_NE(shelfSpot, nullptr);
    // Kept as text, because the transforms of this visit must not be used once the scene has been
    // loaded again.
    const std::string place = pathOf(*shelfSpot);
    ASSERT_EQ(place, "Room/Toy Shelf/Spot 3");
    // Saving has to come before the reload, as the new visit is restored from what was saved here.
    StateSaverAndLoader::instance->SaveTheState();
    ASSERT_TRUE(s.loadScene(kScene));
    // The roll is put back only after the saver's delay, so looking for it sooner would find it at
    // its starting place.
    s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
    EXPECT_NE(s.find(place + "/Receipt Roll"), nullptr) << "on " << place << " again";
    for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

// ---- the till -------------------------------------------------------------

class Till : public CashRegister {
protected:
    // Looked up on each call, so a test that loads the scene again gets the new scene's script and
    // not a stale one.
    CashRegisterScript& till() { return *s.get("Checkout").getComponent<CashRegisterScript>(); }
    GameObject& scanner() { return s.get("Room/Checkout Counter/Scanner"); }
    // Where the finger holds the scanner so that its reading window lies over `p`.
    Vec3 windowOver(Vec3 p) {
        // The finger holds the scanner by its own position while the window sits beside it. With
        // the window at (-0.5, 1) from the scanner, reading a tag at (3, 2) means holding it at
        // (3.5, 1).
        const Vec3 offset = where("Room/Checkout Counter/Scanner/Window") - scanner().transform().position();
        return p - offset;
    }
    std::vector<std::string> tagsLeft() {
        std::vector<std::string> names;
        // A tag that has been read shows up as an empty reference. The others are named by the
        // product they hang on, in the till's list order, which the tests compare against.
        for (const Ref<GameObject>& tag : till().tags)
            if (tag) names.push_back(tag->transform().parent()->gameObject().name);
        return names;
    }
    // Takes the scanner where it stands and carries it, step by step, above
    // the other tags and down onto this one until its window lies over it;
    // the finger stays down.
    void scanOver(const std::string& product) {
        // The scanner must be free when this is called: during a flight or while the light is on
        // the till ignores the press, and the check on held() fails.
        const Vec3 tag = where("Room/Checkout Counter/" + product + "/Price Tag");
        const Vec3 from = scanner().transform().position();
        lookAt(from.x);
        s.fingerDown(from);
        s.step();
        ASSERT_EQ(till().held(), &scanner()) << "the scanner is taken";
        const Vec3 to = windowOver(tag);
        const float high = tag.y + 1.4f;
        // Up, across, then down. The crossing runs 1.4 above the tag, so the window comes over it
        // only on the last leg.
        for (Vec3 p : {Vec3(from.x, high, 0), Vec3(to.x, high, 0), to}) {
            const Vec3 start = scanner().transform().position();
            for (int i = 1; i <= 6; ++i) {
                // Six even moves with a frame after each, so the till sees the scanner on its way
                // and not just at the end of a jump.
                s.fingerMove(start + (p - start) * (i / 6.f));
                s.step();
            }
        }
    }
    // One tag read: over it, let go, the flight and the light.
    void scan(const std::string& product) {
        scanOver(product);
        s.fingerUp();
        // Waits out the flight and the light, so the scanner can be taken again as soon as this
        // returns.
        s.run(ScanningCheckout::kFlightSeconds + ScanningCheckout::kLightSeconds + 0.1f);
    }
    // The total as the child sees it, to be compared with the script's own. std::stoi throws if
    // the text does not start with a number.
    int shown() { return std::stoi(s.get("Till Canvas/Total/Amount").getComponent<UiText>()->text); }
    // A press on a UI control where it is drawn now.
    void press(const std::string& path) {
        // Measured at the moment of the press, then turned from canvas to screen units. Down and
        // up get a frame each, so the control sees both.
        const UiRect r = uiVisibleRectOf(s.get(path));
        s.fingerDownScreen(Canvas::canvasToScreen({r.x + r.w * 0.5f, r.y + r.h * 0.5f}));
        s.step();
        s.fingerUp();
        s.step();
    }
    void key(const std::string& k) {
        press("BuildingLogic/Main Camera/CardMachine/Pad Canvas/Keys/Key " + k);
    }
    std::string digits() {
        return s.get("BuildingLogic/Main Camera/CardMachine/Pad Canvas/Digits").getComponent<UiText>()->text;
    }
    // An empty part leaves a path ending in a slash; the tests use that to get the card machine
    // itself.
    GameObject& machine(const std::string& part) {
        return s.get("BuildingLogic/Main Camera/CardMachine/" + part);
    }
    // In the order of the till's own tag list; tagsLeft() is compared with it directly.
    const std::vector<std::string> kProducts{"Apple", "Milk", "Bread", "Cheese", "Teddy Bear"};
};

TEST_F(Till, PlayedFromTheFirstFrameToTheWayOnButton) {
    // The first frame: the scanner is taken at once, the shop is not locked.
    EXPECT_FALSE(till().isStopped());
    // Comes before any settle(), so the tags must be ready from the opening frame.
    EXPECT_EQ(tagsLeft(), kProducts) << "every tag on the belt is to be read";
    EXPECT_TRUE(s.find("Room/Checkout Counter/Apple")->getComponent<TapReaction>() != nullptr);
    const Vec3 home = scanner().transform().position();
    int total = 0;
    for (const std::string& product : kProducts) {
        SCOPED_TRACE(product);
        scanOver(product);
        const Vec3 tag = where("Room/Checkout Counter/" + product + "/Price Tag");
        // The finger is still down here. The read itself takes the scanner out of the hand, not
        // the lifting of the finger.
        EXPECT_EQ(till().held(), nullptr) << "read: the scanner flies on by itself";
        Audio::clearPlayedLog();
        s.fingerUp();
        s.run(ScanningCheckout::kFlightSeconds + 0.05f);
        // After a read the scanner stops 1.5 to the right of the tag and stays there, so the next
        // scanOver() picks it up from that spot.
        EXPECT_LT(Vec3::distance(scanner().transform().position(), Vec3(tag.x + 1.5f, tag.y, 0)), 1e-3f);
        EXPECT_EQ(heard("synth:scanner"), 1);
        EXPECT_TRUE(s.get("Room/Checkout Counter/Scanner/Light").activeSelf());
        // The price is drawn at random, so it is taken as the growth of the total and checked
        // against the limits, not against a fixed number.
        const int price = till().total() - total;
        EXPECT_GE(price, CashRegisterScript::kLowestPrice);
        EXPECT_LE(price, CashRegisterScript::kHighestPrice);
        total = till().total();
        EXPECT_EQ(shown(), total);
        s.run(ScanningCheckout::kLightSeconds);
        EXPECT_FALSE(s.get("Room/Checkout Counter/Scanner/Light").activeSelf());
    }
    EXPECT_TRUE(tagsLeft().empty());
    // Five reads of 3 to 9 each give a total between 15 and 45.
    EXPECT_GE(total, 3 * 5);
    EXPECT_LE(total, 9 * 5);

    // Home, and the card machine at once.
    s.run(ScanningCheckout::kFlightSeconds + 0.05f);
    EXPECT_LT(Vec3::distance(scanner().transform().position(), home), 1e-3f);
    EXPECT_EQ(scanner().getComponent<SpriteRenderer>()->sortingLayerName, "Default_Layer");
    ASSERT_TRUE(machine("").activeInHierarchy()) << "the card machine opens";
    EXPECT_TRUE(till().inPopUpPhase());
    EXPECT_TRUE(machine("Pad Canvas/Keys/Key 1").activeSelf());

    // The card into the slot.
    const Vec3 card = machine("Card").transform().position();
    s.drag(card, machine("Slot").transform().position(), 12);
    // Cleared after the drag, so the one slide counted below is the card's own glide into the
    // machine.
    Audio::clearPlayedLog();
    s.run(CardCheckout::kSlideWait + CardCheckout::kSlideSeconds + 0.1f);
    EXPECT_TRUE(till().isCardInserted());
    EXPECT_EQ(heard("synth:slide"), 1);
    EXPECT_TRUE(machine("Pad Canvas/PIN Hint").activeSelf());

    // The PIN, a wrong one first.
    for (const char* k : {"1", "2", "4", "4", "Ok"}) key(k);
    EXPECT_EQ(digits(), "****") << "a wrong PIN changes nothing";
    key("Clear");
    EXPECT_EQ(digits(), "");
    for (const char* k : {"1", "2", "3", "4", "Ok"}) key(k);
    EXPECT_TRUE(machine("Pad Canvas/Thanks").activeSelf());
    // The slip needs its wait and its printing time; until then it may not be taken.
    s.run(CardCheckout::kPrintWait + CardCheckout::kPrintSeconds + 0.1f);
    ASSERT_TRUE(till().mayTakeSlip());

    // The slip, the cheers, the way on.
    Audio::clearPlayedLog();
    s.tap(machine("Slip").transform().position());
    EXPECT_FALSE(machine("Slip").activeSelf());
    EXPECT_EQ(heard("synth:sparkle"), 1);
    s.run(CashRegisterScript::kExitWait + 0.05f);
    EXPECT_FALSE(machine("").activeInHierarchy()) << "the pop-up closes";
    EXPECT_TRUE(till().isDone());
    EXPECT_GE(heard("synth:cheer_big"), 1) << "the end sound";
    // The big cheer counts in this sum as well, so one big and one small cheer are enough to reach
    // 2.
    EXPECT_GE(heard("synth:cheer") + heard("synth:cheer_big"), 2) << "and a cheer";
    EXPECT_FALSE(s.get("Till Canvas/Way On").activeSelf());
    s.run(CashRegisterScript::kButtonWait);
    EXPECT_TRUE(s.get("Till Canvas/Way On").activeSelf());
    EXPECT_EQ(shown(), total) << "the till keeps the whole total";

    EXPECT_TRUE(CameraController::instance->enabled()) << "the far end of the shop stays in reach";

    // Presses do nothing any more.
    s.fingerDown(scanner().transform().position());
    s.step();
    EXPECT_EQ(till().held(), nullptr);
    s.fingerUp();
    s.step();
    for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(Till, TheScannerIsTakenInTheScenesVeryFirstFrame) {
    // SetUp has already run a frame, so the scene is loaded anew and the finger goes down before
    // its first step.
    ASSERT_TRUE(s.loadScene(kScene));
    s.fingerDown(centreOf(scanner()));
    s.step();
    EXPECT_EQ(till().held(), &scanner());
    // While held, the scanner is drawn on the drag layer; once let go or back home it returns to
    // "Default_Layer", which other tests check.
    EXPECT_EQ(scanner().getComponent<SpriteRenderer>()->sortingLayerName, "PopUpDrag_Layer");
    EXPECT_TRUE(CameraController::stop) << "the view holds still under the finger";
    s.fingerUp();
    s.step();
    EXPECT_FALSE(CameraController::stop);
}

TEST_F(Till, TwoTagsUnderTheScannerAreReadOneAtATime) {
    // The milk's tag is pushed against the apple's, so one window covers both.
    Transform& milkTag = at("Room/Checkout Counter/Milk/Price Tag");
    // Only the tag moves, not the milk. It stays the milk's child, so scan("Milk") still finds it
    // by path.
    milkTag.setPosition(where("Room/Checkout Counter/Apple/Price Tag") + Vec3(0.3f, 0, 0));
    scanOver("Apple");
    s.fingerUp();
    s.run(ScanningCheckout::kFlightSeconds + ScanningCheckout::kLightSeconds + 0.1f);
    std::vector<std::string> left = tagsLeft();
    EXPECT_EQ(left.size(), 4u);
    // Apple comes before Milk in the list, so Milk at the front with four left means the apple's
    // tag was the one read.
    EXPECT_EQ(left.front(), "Milk") << "only the first in the list was read";
    const int afterOne = till().total();
    // Another pass reads the second.
    scan("Milk");
    EXPECT_EQ(tagsLeft().size(), 3u);
    // Strictly more, since even the lowest price adds 3.
    EXPECT_GT(till().total(), afterOne);
}

TEST_F(Till, PressesWaitWhileTheScannerFliesAndItsLightIsOn) {
    scanOver("Bread");
    s.fingerUp();
    s.step();
    const Vec3 flying = scanner().transform().position();
    // Twice in the flight, once while the light is on.
    for (float pause : {0.3f, 0.3f, 0.6f}) {
        s.run(pause);
        const Vec3 now = scanner().transform().position();
        // Pressed right on the scanner where it is at that moment, so a miss cannot be the reason
        // that nothing is held. The move that follows would drag it off course if the press had
        // been taken.
        s.fingerDown(now);
        s.step();
        EXPECT_EQ(till().held(), nullptr) << "the press is ignored";
        s.fingerMove(now + Vec3(-2, 1, 0));
        s.step();
        s.fingerUp();
        s.step();
    }
    EXPECT_NE(scanner().transform().position(), flying);
    const Vec3 tag = where("Room/Checkout Counter/Bread/Price Tag");
    s.run(0.8f);
    EXPECT_LT(Vec3::distance(scanner().transform().position(), Vec3(tag.x + 1.5f, tag.y, 0)), 1e-3f)
        << "the flight was not pulled away";
    // Four left of five: the ignored presses caused no second read.
    EXPECT_EQ(tagsLeft().size(), 4u);
    // Light off: the scanner is taken again where it stands.
    s.fingerDown(scanner().transform().position());
    s.step();
    EXPECT_EQ(till().held(), &scanner());
    s.fingerUp();
    s.step();
}

TEST_F(Till, ALetGoScannerGoesBackAboveTheCounterAndALetGoCardOnThePopUpsLayer) {
    const Vec3 home = scanner().transform().position();
    s.drag(home, home + Vec3(0, 2.5f, 0), 8);  // over no tag
    // Checked straight after the drag with no extra running time, so the return must be finished
    // by then.
    EXPECT_LT(Vec3::distance(scanner().transform().position(), home), 1e-3f);
    EXPECT_EQ(scanner().getComponent<SpriteRenderer>()->sortingLayerName, "Default_Layer")
        << "over the counter";
    EXPECT_FALSE(till().isStopped());
    for (const std::string& product : kProducts) scan(product);
    // The last scan() ends when the light goes out; the flight home and the opening of the card
    // machine still have to follow.
    s.run(ScanningCheckout::kFlightSeconds + 0.1f);
    ASSERT_TRUE(till().inPopUpPhase());
    const Vec3 card = machine("Card").transform().position();
    s.drag(card, card + Vec3(-1.5f, 2.f, 0), 8);  // not onto the slot
    EXPECT_LT(Vec3::distance(machine("Card").transform().position(), card), 1e-3f);
    EXPECT_EQ(machine("Card").getComponent<SpriteRenderer>()->sortingLayerName, "PopUp_Layer");
    EXPECT_FALSE(till().isCardInserted());
    // In the payment the scanner is not taken.
    s.fingerDown(scanner().transform().position());
    s.step();
    EXPECT_EQ(till().held(), nullptr);
    s.fingerUp();
    s.step();
}

// The price a read adds, drawn many times: 3 to 9, both ends included (the
// play-through above checks it on the till's own reads).
TEST(TillPrice, EveryDrawIsThreeToNineAndAllOfThemComeUp) {
    // Deriving from the script lets the test call priceOf directly. Inside this test the local
    // name hides the fixture called Till.
    struct Till : CashRegisterScript {
        int draw() { return priceOf(0); }
    } till;
    // A fixed seed makes the draws the same on every run, so the test cannot fail by chance.
    Random::seed(3);
    std::set<int> prices;
    for (int i = 0; i < 700; ++i) {
        const int p = till.draw();
        ASSERT_GE(p, 3);
        ASSERT_LE(p, 9);
        prices.insert(p);
    }
    // The set keeps each price once, so equality means that all seven values came up and nothing
    // else did. Evenly spread, 700 draws would give about 100 of each.
    EXPECT_EQ(prices, (std::set<int>{3, 4, 5, 6, 7, 8, 9})) << "3 and 9 included";
}

}  // namespace
}  // namespace pb::test
