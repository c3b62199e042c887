// Placement reactions: what a drop area does once a thing has arrived on one
// of its points. Each case is a small scene written as scene-file text and
// played with a finger, frame by frame.
#include <gtest/gtest.h>

#include <string>

#include "core/interactable.h"
#include "core/placing_object_data.h"
#include "harness/scenario.h"
#include "interactables/placement_reactions.h"
#include "platform/audio/audio.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"

namespace pb::test {
namespace {

// A scene named `name`: camera, dispatcher, item mover, sound manager and a
// floor under the lower half, with `objects` (scene-file objects) added.
std::string sceneText(const std::string& name, const std::string& objects) {
    // Both arguments are pasted into the scene text as they are, with no escaping. A comma already
    // stands before `objects` and only the closing bracket follows it, so that text must hold at
    // least one object and must not end in a comma. The floor is 4 high around y = -3, so it spans
    // -5 to -1 and its top edge lies at -1.
    return R"({
  "scene": ")" +
           name + R"(",
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Logic", "components": [
      {"type": "MainScript", "bgTransform": "Background"},
      {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "TopYLimit": 4, "BottomYLimit": -4},
      {"type": "AudioSource"},
      {"type": "AudioSource", "loop": true},
      {"type": "SoundManager", "effectSource": "Logic", "loopSource": {"path": "Logic", "index": 1}}
    ]},
    {"name": "Background", "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🟫", "drawMode": "Sliced", "size": [20, 10], "sortingOrder": -1000}
    ]},
    {"name": "Floor", "tag": "Ground", "position": [0, -3], "components": [
      {"type": "BoxCollider2D", "size": [20, 4]}
    ]},
    )" + objects +
           R"(
  ]
})";
}

// A drop area at (x, 2) with `points` spots along it, and a reaction of `reaction`
// (a component's scene-file text, empty for none).
std::string area(const std::string& name, float x, const std::string& reaction, int points = 1) {
    // The points are children named "Spot 0", "Spot 1" and so on, and the tests look them up by
    // those paths.
    std::string children;
    // Each point sits 0.5 to the right of the one before, starting at the area's centre: `points`
    // = 2 gives local x 0 and 0.5. The comma goes before each point but the first, so the list has
    // no trailing comma.
    for (int i = 0; i < points; ++i)
        children += std::string(i ? "," : "") + R"({"name": "Spot )" + std::to_string(i) +
                    R"(", "position": [)" + std::to_string(0.5f * i) + ", 0]}";
    // The text ends in a comma so that areas and things can be joined with a plain +. The reaction
    // brings its own leading comma, because an empty one must leave the component list well
    // formed.
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, 2], "components": [
      {"type": "BoxCollider2D", "size": [1.6, 1]},
      {"type": "PlacingObjectData", "isAutoGet": true, "isManualMode": true, "sortingOrderOfPlacingObject": 5})" +
           (reaction.empty() ? "" : ",\n      " + reaction) + R"(
    ], "children": [)" +
           children + "]},";
}

// A thing to carry at (x, -3), taken by the listed areas; `extra` adds keys
// to the object (a tag, children).
std::string thing(const std::string& name, float x, const std::string& areas, const std::string& extra = "") {
    // `extra` lands in the middle of the object, right before "components", so it must end with
    // its own comma, as in "tag": "toy",. `areas` goes inside a JSON array and therefore carries
    // its own quotes around each name.
    return R"({"name": ")" + name + R"(", "layer": "InteractableObject", "position": [)" + std::to_string(x) +
           R"(, -3],)" + extra + R"( "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🍎", "sortingOrder": 3},
      {"type": "BoxCollider2D", "size": [0.8, 0.8]},
      {"type": "Interactable", "arrayOfAreasToCollideWith": [)" +
           areas + "]}\n    ]},";
}

// Trailing commas of the helpers end with a harmless last object.
const char* kEnd = R"({"name": "End"})";

// One small scene of a case, with the finger moves the cases share.
struct Room {
    // Returns void because gtest's fatal assertions can only be used in void functions. The played
    // log is cleared after the first frame, so heard() counts only sounds that come from a test's
    // own moves.
    void load(const std::string& objects, const std::string& name = "Reactions Room") {
        ASSERT_TRUE(s.loadText(sceneText(name, objects + kEnd)));
        s.step();
        Audio::clearPlayedLog();
    }
    // Carries the thing standing at (x, -3) onto the area at (toX, 2) and lets it settle.
    void carry(float x, float toX) {
        // The fixed heights match the y that thing() and area() write, -3 and 2. The thing must
        // therefore still be where the scene put it, as the finger goes down at that point and not
        // at the thing's current position.
        s.drag({x, -3}, {toX, 2}, 8);
        s.run(0.6f);
    }
    // Counts exact name matches since load(). Nothing clears the log between carries, so the
    // expected numbers in a test add up from one carry to the next.
    int heard(const std::string& clip) const {
        int n = 0;
        for (const std::string& c : Audio::playedLog()) n += c == clip;
        return n;
    }
    // Gives null for a thing at the scene root. A placed thing hangs under a point and the point
    // under its area, so tests call parent() once more on this result to reach the area.
    Transform* parentOf(const std::string& path) { return s.get(path).transform().parent(); }

    Scenario s;
};

// The slot gets two points so that the coin still finds one free after the pebble has taken the
// other.
TEST(Reactions, TicketSlotPlaysItsSoundForAnyThingAndShowsTheTicketsForACoinOnly) {
    Room r;
    r.load(
        area("Slot", -4, R"({"type": "ticketSlotScript", "slotSound": "synth:tap",
            "ticketButton": ["Tickets/Ticket 1", "Tickets/Ticket 2"]})",
             2) +
        R"({"name": "Tickets", "children": [{"name": "Ticket 1", "active": false}, {"name": "Ticket 2", "active": false}]},)" +
        thing("Pebble", -5, R"("Slot")", R"( "tag": "toy",)") +
        thing("Coin", 0, R"("Slot")", R"( "tag": "coin",)"));
    r.carry(-5, -4);
    ASSERT_EQ(r.parentOf("Pebble")->parent(), &r.s.get("Slot").transform());
    EXPECT_EQ(r.heard("synth:tap"), 1);
    EXPECT_FALSE(r.s.get("Tickets/Ticket 1").activeSelf());

    r.carry(0, -4);
    ASSERT_EQ(r.parentOf("Coin")->parent(), &r.s.get("Slot").transform());
    // The total is 2 because the pebble's sound is still in the log: one for each placement,
    // whatever the tag.
    EXPECT_EQ(r.heard("synth:tap"), 2);
    EXPECT_TRUE(r.s.get("Tickets/Ticket 1").activeSelf());
    EXPECT_TRUE(r.s.get("Tickets/Ticket 2").activeSelf());
    EXPECT_TRUE(r.s.logHas("ticketSlotScript: placed \"Coin\""));
}

// The three things are carried in a fixed order: a wrong tag, the coin that makes the change, and
// a second coin that meets the slot when it is already inactive.
TEST(Reactions, HandleSlotTurnsIntoTheHandleOnACoinAndThenTakesNothing) {
    Room r;
    r.load(area("Slot", -4, R"({"type": "handleHandler", "slotSound": "synth:tap", "handle": "Handle"})", 2) +
           R"({"name": "Handle", "active": false},)" + thing("Button", -5, R"("Slot")", R"( "tag": "toy",)") +
           thing("Coin", 0, R"("Slot")", R"( "tag": "coin",)") +
           thing("Coin 2", 3, R"("Slot")", R"( "tag": "coin",)"));
    r.carry(-5, -4);
    EXPECT_EQ(r.heard("synth:tap"), 1);
    EXPECT_TRUE(r.s.get("Slot").activeSelf());
    EXPECT_FALSE(r.s.get("Handle").activeSelf());

    r.carry(0, -4);
    EXPECT_EQ(r.heard("synth:tap"), 2);
    // The swap has two halves, the slot going inactive and the handle becoming active, and both
    // are checked because either could happen without the other.
    EXPECT_FALSE(r.s.get("Slot").activeSelf());
    EXPECT_TRUE(r.s.get("Handle").activeSelf());

    r.carry(3, -4);  // the slot has gone: the coin falls to the floor, unheard by the slot
    EXPECT_EQ(r.heard("synth:tap"), 2);
    // A null parent means the coin is still a root object, so no point of the inactive slot has
    // taken it.
    EXPECT_EQ(r.parentOf("Coin 2"), nullptr);
}

TEST(Reactions, HatAndGlassesAreasGrowOnlyForTheirOwnKindAndStayGrown) {
    struct Case {
        const char* reaction;
        const char* tag;
        float scale;
    };
    // Each reaction is tried with its own tag and with the other's. A scale of 1 means that the
    // area took the thing but did not grow.
    const Case cases[] = {
        {"hatHandler", "hat", 1.25f},
        {"hatHandler", "glasses", 1.f},
        {"placeGlassesHandler", "glasses", 1.1f},
        {"placeGlassesHandler", "hat", 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reaction) + " with a " + c.tag);
        Room r;
        r.load(area("Head", -4, std::string(R"({"type": ")") + c.reaction + R"("})") +
               thing("Thing", 0, R"("Head")", std::string(R"( "tag": ")") + c.tag + R"(",)"));
        r.carry(0, -4);
        // Checked before the size, because an unchanged scale in the 1.f cases would prove nothing
        // if the thing had missed the area.
        ASSERT_EQ(r.parentOf("Thing")->parent(), &r.s.get("Head").transform());
        const Vec3 grown = r.s.get("Head").transform().localScale();
        EXPECT_FLOAT_EQ(grown.x, c.scale);
        EXPECT_FLOAT_EQ(grown.y, c.scale);

        // Taken off again: the area keeps its size.
        const Vec3 at = r.s.get("Thing").transform().position();
        // The drag starts from where the thing really lies. It ends at x = 2, well clear of the
        // area around x = -4 even when that is grown to 1.25, so the thing cannot drop straight
        // back.
        r.s.drag(at, {2, -3}, 8);
        r.s.run(0.8f);
        ASSERT_NE(r.parentOf("Thing"), &r.s.get("Head/Spot 0").transform());
        EXPECT_FLOAT_EQ(r.s.get("Head").transform().localScale().x, c.scale);
    }
}

// The flag is static and shared by both seats. The disabled one has to go first: once the chair
// has set the flag, a false reading for the stool could no longer be expected.
TEST(Reactions, SeatSetsTheSharedSeatingFlagOnlyWhileItsReactionIsOn) {
    Room r;
    r.load(area("Stool", -4, R"({"type": "seatScript", "enabled": false})") +
           area("Chair", 3, R"({"type": "seatScript"})") + thing("Teddy", -5, R"("Stool")") +
           thing("Bunny", 0, R"("Chair")"));
    r.carry(-5, -4);
    ASSERT_EQ(r.parentOf("Teddy")->parent(), &r.s.get("Stool").transform());
    EXPECT_FALSE(seatScript::seating);
    r.carry(0, 3);
    ASSERT_EQ(r.parentOf("Bunny")->parent(), &r.s.get("Chair").transform());
    EXPECT_TRUE(seatScript::seating);
}

TEST(Reactions, EachThingOnAStackingAreaDrawsAboveAllPutThereBeforeOnAnySuchArea) {
    Room r;
    // The filling starts at order 4, one above the 3 that thing() gives its parent. The reaction
    // has to renumber both and keep the filling in front.
    const std::string inner = R"( "children": [{"name": "Filling", "components": [
        {"type": "SpriteRenderer", "sprite": "emoji:🍓", "sortingOrder": 4, "sortingLayerName": "Default"}]}],)";
    r.load(area("Plate", -4, R"({"type": "sortingOrderScript"})") +
           area("Tray", 3, R"({"type": "sortingOrderScript"})") + thing("Cake", -5, R"("Plate")", inner) +
           thing("Tart", 0, R"("Tray")", inner));
    r.carry(-5, -4);
    r.carry(0, 3);
    // Looking a thing up by its full path also proves that it landed on the first point of that
    // area.
    auto order = [&](const std::string& path) {
        return r.s.get(path).getComponent<SpriteRenderer>()->sortingOrder;
    };
    // The numbers run on from one area to the other: the cake and its filling take 12 and 13, and
    // the tart on the tray goes on with 14 and 15. They are exact values, so they depend on where
    // the shared counter starts and on the cake being placed first.
    EXPECT_EQ(order("Plate/Spot 0/Cake"), 12);
    EXPECT_EQ(order("Plate/Spot 0/Cake/Filling"), 13);
    EXPECT_EQ(order("Tray/Spot 0/Tart"), 14);
    EXPECT_EQ(order("Tray/Spot 0/Tart/Filling"), 15);
    EXPECT_EQ(sortingOrderScript::highestSortingOrder, 15);
    EXPECT_EQ(r.s.get("Tray/Spot 0/Tart/Filling").getComponent<SpriteRenderer>()->sortingLayerName,
              "Default");
}

TEST(Reactions, AStickerStaysFrozenWhereItWasPut) {
    Room r;
    r.load(area("Sticker Sheet", -4, R"({"type": "stickerHandler"})", 3) +
           thing("Star", 0, R"("Sticker Sheet")"));
    r.carry(0, -4);
    Transform& star = r.s.get("Star").transform();
    // The sheet has three points, so the exact one is remembered. Comparing only the area would
    // miss a sticker that hopped to a neighbouring point.
    Transform* spot = star.parent();
    ASSERT_EQ(spot->parent(), &r.s.get("Sticker Sheet").transform());
    auto* interactable = r.s.get("Star").getComponent<Interactable>();
    EXPECT_FALSE(interactable->enabled());
    EXPECT_FALSE(interactable->isAllowToDrag);

    // A finger tries to peel it off, frame by frame: it does not move.
    const Vec3 at = star.position();
    r.s.fingerDown(at);
    r.s.step();
    // The finger ends 4 to the right and 5 below its start. The parent is checked in each frame
    // because a sticker lifted for a moment and then put back would look untouched at the end.
    for (int i = 1; i <= 10; ++i) {
        r.s.fingerMove(at + Vec3(0.4f * i, -0.5f * i, 0));
        r.s.step();
        EXPECT_EQ(star.parent(), spot);
    }
    r.s.fingerUp();
    // Gives a sticker that had come loose time to fall or settle before the final position is
    // compared.
    r.s.run(0.6f);
    EXPECT_EQ(star.parent(), spot);
    EXPECT_NEAR(star.position().x, at.x, 1e-4f);
    EXPECT_NEAR(star.position().y, at.y, 1e-4f);
}

TEST(Reactions, ACoinOnTheJarsLidPointClosesTheJarAndTellsTheSceneActivity) {
    struct Case {
        const char* scene;
        bool resturant;
        bool cargo;
    };
    // The scene's name decides which flag the lid sets. The last row has a name that fits neither,
    // and there the jar still closes but both flags stay false.
    const Case cases[] = {
        {"3. Resturant Scene", true, false},
        {"9. Cargo Scene", false, true},
        {"Reactions Room", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // The jar's text below needs the raw string delimiter j, because the point's name is
        // followed by a bracket and a quote, which would end a plain raw string early.
        Room r;
        // The lid's only point is the lid point; the front takes coins too.
        r.load(R"j({"name": "Jar", "position": [-4, 2], "components": [
                {"type": "BoxCollider2D", "size": [1.6, 1]},
                {"type": "PlacingObjectData", "arrayOfPoints": ["Jar/coinPoint (5)"]},
                {"type": "jarLidScript", "jarFront": "Jar Front"}
              ], "children": [{"name": "coinPoint (5)"}]},)j" +
                   area("Jar Front", 3, "") + thing("Coin", 0, R"("Jar")", R"( "tag": "coin",)") +
                   thing("Coin 2", 2, R"("Jar Front")", R"( "tag": "coin",)"),
               c.scene);
        // The flags are shared by the whole program and do not belong to the Room, so they are set
        // by hand before each case. A true left by the first row would break the second, which
        // expects false.
        JarLidFlags::resturantUseLid = JarLidFlags::cargoUseLid = false;  // both jars open
        r.carry(0, -4);
        ASSERT_EQ(r.parentOf("Coin"), &r.s.get("Jar/coinPoint (5)").transform());
        EXPECT_FALSE(r.s.get("Coin").getComponent<Interactable>()->isAllowToDrag);
        EXPECT_FALSE(r.s.get("Jar Front").getComponent<PlacingObjectData>()->enabled());
        EXPECT_EQ(JarLidFlags::resturantUseLid, c.resturant);
        EXPECT_EQ(JarLidFlags::cargoUseLid, c.cargo);
        EXPECT_TRUE(r.s.logHas("coinPoint (5)"));

        r.carry(2, 3);  // the front takes no more coins
        // "Spot 0" is the front's only point, so not hanging there means that the front did not
        // take the coin.
        EXPECT_NE(r.parentOf("Coin 2"), &r.s.get("Jar Front/Spot 0").transform());
    }
}

TEST(Reactions, TheScaleShowsEachAnimalsWeightAndKeepsTheLastForAStranger) {
    Room r;
    // The dog is the stranger. It must come right after the cow, because the 60 expected for it is
    // the cow's weight left on the display.
    const char* animals[] = {"Fox", "Rabbit", "Cat", "Monkey", "Sheep", "Cow", "Dog"};
    const char* shown[] = {"50", "56", "52", "57", "51", "60", "60"};
    std::string things;
    // The animals stand 2 apart from x = -6 to x = 6. The scale gets seven points, one for each,
    // since none is taken off between weighings.
    for (int i = 0; i < 7; ++i) things += thing(animals[i], -6 + 2 * i, R"("Scale")");
    r.load(area("Scale", 0, R"({"type": "weighScript", "txt": "Canvas/Weight"})", 7) +
           R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
              {"name": "Weight", "components": [{"type": "RectTransform"}, {"type": "UiText", "text": "0"}]}]},)" +
           things);
    auto* text = r.s.get("Canvas/Weight").getComponent<UiText>();
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(animals[i]);
        r.carry(-6 + 2 * i, 0);
        ASSERT_EQ(r.parentOf(animals[i])->parent(), &r.s.get("Scale").transform());
        EXPECT_EQ(text->text, shown[i]);
    }
}

}  // namespace
}  // namespace pb::test
