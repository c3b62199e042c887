// The shared templates of content/templates as scenes use them, and the
// playroom built from them: things on the floor stand exactly as the drag code
// would put them there, things set on a shelf or a table draw as a drop there
// would draw them, spots come from each copy's own children, people are
// dressed per copy and breathe and blink without fighting the size the floor
// gives them, animals answer a pick-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>

#include "core/depth_rule.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

struct Stack {
    std::vector<int> orders;
    Vec3 scale;
    bool operator==(const Stack&) const = default;
};

void PrintTo(const Stack& s, std::ostream* os) {
    *os << "orders";
    for (int o : s.orders) *os << " " << o;
    *os << ", scale " << s.scale.x;
}

Stack stackOf(const Interactable& t) {
    Stack s{{}, t.transform().localScale()};
    for (auto* r : t.gameObject().getComponentsInChildren<SpriteRenderer>(true))
        s.orders.push_back(r->sortingOrder);
    return s;
}

std::vector<std::string> names(const std::vector<Ref<Transform>>& list) {
    std::vector<std::string> out;
    for (auto& t : list) out.push_back(t ? t->gameObject().name : "-");
    return out;
}

class PlayroomDepth : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadFile("content/scenes/playroom.json"));
        s.step(2);
    }
    Scenario s;
};

TEST_F(PlayroomDepth, ThingsOnTheFloorDrawAndSizeAsTheDepthRuleOfTheDragGivesThem) {
    // Standing on the floor: in the room itself (not on a shelf or a seat), below the wall.
    std::set<std::string> onFloor;
    for (Interactable* t : s.world().findObjectsOfType<Interactable>()) {
        if (t->transform().parent() != &s.get("Room").transform() || t->transform().position().y >= 0)
            continue;
        onFloor.insert(t->gameObject().name);
        const Stack loaded = stackOf(*t);
        t->ChangeMySortingOrderAccordingToWorld();
        EXPECT_EQ(stackOf(*t), loaded) << t->gameObject().name;
        EXPECT_EQ(t->initialSortingOrder(), loaded.orders.front()) << "put back where it was set up";
    }
    EXPECT_EQ(onFloor, (std::set<std::string>{"Apple", "Grapes", "Teddy", "Duckling", "Cat"}));
    // Lower is nearer: the grapes, lowest of all, draw over the cat, highest.
    EXPECT_GT(stackOf(*s.get("Room/Grapes").getComponent<Interactable>()).orders.front(),
              stackOf(*s.get("Room/Cat").getComponent<Interactable>()).orders.front());
}

TEST_F(PlayroomDepth, FurnitureOnTheFloorDrawsByTheSameRuleSoThingsLetGoInFrontDrawInFront) {
    for (const char* path : {"Room/Chair", "Room/Bin", "Room/Gift"}) {
        GameObject& g = s.get(path);
        EXPECT_EQ(g.getComponent<SpriteRenderer>()->sortingOrder,
                  DepthRule::sortingOrderAt(g.transform().position().y, MainScript::maxHeightFromCenter))
            << path;
    }
    // The duckling let go just in front of the bin is drawn over it.
    s.drag(s.get("Room/Duckling").transform().position(), {6.6f, -2.9f}, 12);
    s.run(0.6f);
    EXPECT_GT(s.get("Duckling/Body").getComponent<SpriteRenderer>()->sortingOrder,
              s.get("Room/Bin").getComponent<SpriteRenderer>()->sortingOrder);
}

TEST_F(PlayroomDepth, ThingsSetOnAShelfOrATableDrawAsADropThereWouldDrawThem) {
    struct Case {
        const char* thing;
        const char* area;
    };
    for (const Case& c :
         {Case{"Room/Shelf/Spot 1/Banana", "Room/Shelf"}, Case{"Room/Shelf/Spot 3/Milk", "Room/Shelf"},
          Case{"Room/Table/Table Top/Spot 3/Cup", "Room/Table/Table Top"},
          Case{"Room/Table/Table Top/Spot 1/Salt", "Room/Table/Table Top"}}) {
        SCOPED_TRACE(c.thing);
        Interactable& thing = *s.get(c.thing).getComponent<Interactable>();
        EXPECT_EQ(thing.GetLowesetSortingOrder(),
                  s.get(c.area).getComponent<PlacingObjectData>()->getSortingOrderToPlace());
        EXPECT_EQ(thing.transform().localScale(), Vec3(1, 1, 1));
    }
}

// A small room furnished from the shared templates only.
const char* kRoom = R"({"scene": "Furnished", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Logic", "components": [
    {"type": "MainScript", "bgTransform": "Room/Background"},
    {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "BottomYLimit": -4, "minScaling": 0.8, "maxScaling": 1.1},
    {"type": "AudioSource"}, {"type": "AudioSource", "loop": true},
    {"type": "SoundManager", "effectSource": "Logic", "loopSource": {"path": "Logic", "index": 1}}]},
  {"name": "Room", "children": [
    {"name": "Background", "components": [{"type": "SpriteRenderer", "sprite": "shape:wall_peach", "sortingOrder": -1000, "drawMode": "Sliced", "size": [30, 10]}]},
    {"name": "Floor", "tag": "Ground", "position": [0, -2.5], "components": [{"type": "BoxCollider2D", "size": [30, 5]}]},
    {"template": "Shelf", "name": "Shelf", "position": [-5, 1.6], "children": [
      {"name": "Spot 2", "remove": true}, {"name": "Spot 4", "tag": "spot", "position": [2.4, 0.78]}]},
    {"template": "Table", "name": "Table", "position": [2, -1]},
    {"template": "Table", "name": "Set Table", "position": [8, -1], "children": [
      {"name": "Table Top", "children": [{"name": "Plate", "tag": "spot"}, {"name": "Vase"}]}]},
    {"template": "Chair", "name": "Chair", "position": [-6, -2]},
    {"template": "Bin", "name": "Bin", "position": [6, -2.5]},
    {"template": "Door", "name": "Door", "position": [12, 1.3]},
    {"template": "Animal", "name": "Fox", "position": [-2, -3], "components": [
      {"type": "Interactable", "arrayOfAreasToCollideWith": ["Room/Chair/Seat", "Room/Bin/Bin Mouth"]}], "children": [
      {"name": "Body", "components": [{"type": "SpriteRenderer", "sprite": "emoji:🦊"}]}]},
    {"template": "Carry", "name": "Ball", "position": [0, -3.5], "components": [{"type": "SpriteRenderer", "sprite": "emoji:⚽"}]},
    {"template": "Person", "name": "Ada", "position": [3, -2]},
    {"template": "Person", "name": "Grandma", "position": [-1, -1.5], "children": [
      {"name": "Head", "components": [{"type": "SpriteRenderer", "colour": "#8D5524"}]},
      {"name": "Hair", "components": [{"type": "SpriteRenderer", "colour": "#D8D8D8"}]},
      {"name": "Hair Back", "active": true, "components": [{"type": "SpriteRenderer", "colour": "#D8D8D8"}]},
      {"name": "Trousers", "remove": true},
      {"name": "Dress", "active": true},
      {"name": "Face", "children": [{"name": "Glasses", "components": [{"type": "SpriteRenderer", "sprite": "emoji:👓", "sortingOrder": "depth+8"}]}]}]}
  ]}
]})";

class SharedTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clearRecorded();
        ASSERT_TRUE(s.loadText(kRoom));
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        s.step(2);
        Audio::clearPlayedLog();
    }
    bool heard(const std::string& clip) const {
        const auto& log = Audio::playedLog();
        return std::find(log.begin(), log.end(), clip) != log.end();
    }
    Scenario s;
};

TEST_F(SharedTemplates, SpotsAreEachCopysOwnChildrenTaggedSpot) {
    struct Case {
        const char* area;
        std::vector<std::string> spots;
    };
    for (const Case& c :
         {Case{"Room/Shelf", {"Spot 1", "Spot 3", "Spot 4"}}, Case{"Room/Table/Table Top", {}},
          Case{"Room/Set Table/Table Top", {"Plate"}}, Case{"Room/Chair/Seat", {"Seat Point"}},
          Case{"Room/Bin/Bin Mouth", {"Bin Point"}}}) {
        SCOPED_TRACE(c.area);
        EXPECT_EQ(names(s.get(c.area).getComponent<PlacingObjectData>()->arrayOfPoints), c.spots);
    }
}

TEST_F(SharedTemplates, PeopleAreDressedPerCopyAndTheirPartsStackAboveTheirPlaceOnTheFloor) {
    auto colour = [&](const std::string& path) { return s.get(path).getComponent<SpriteRenderer>()->colour; };
    EXPECT_NE(colour("Room/Ada/Head"), colour("Room/Grandma/Head"));
    EXPECT_EQ(colour("Room/Ada/Head"), colour("Room/Ada/Arm L")) << "one skin";
    EXPECT_FALSE(s.get("Room/Ada/Dress").activeSelf());
    EXPECT_TRUE(s.get("Room/Grandma/Dress").activeSelf());
    EXPECT_EQ(s.find("Room/Grandma/Trousers"), nullptr);
    ASSERT_NE(s.find("Room/Grandma/Face/Glasses"), nullptr);

    for (const char* who : {"Room/Ada", "Room/Grandma"}) {
        SCOPED_TRACE(who);
        Interactable& person = *s.get(who).getComponent<Interactable>();
        const Stack loaded = stackOf(person);
        person.ChangeMySortingOrderAccordingToWorld();
        EXPECT_EQ(stackOf(person), loaded) << "as a drop there would stand it";
        const int base = person.GetLowesetSortingOrder();
        EXPECT_LT(person.GetHighestSortingOrder() - base, Interactable::kOrdersPerHundredth)
            << "never interleaved with a thing a hundredth lower";
        auto order = [&](const char* part) {
            return s.get(std::string(who) + "/" + part).getComponent<SpriteRenderer>()->sortingOrder;
        };
        EXPECT_LT(order("Dress"), order("Top"));
        EXPECT_LT(order("Top"), order("Head"));
        EXPECT_LT(order("Head"), order("Face/Eyes/Eye L"));
        EXPECT_LT(order("Hair Back"), order("Head"));
        EXPECT_LT(order("Head"), order("Hair"));
    }
}

TEST_F(SharedTemplates, PeopleBreatheAndBlinkAndACarriedOneTakesTheSizeOfWhereItIsLetGo) {
    Transform& ada = s.get("Room/Ada").transform();
    const Vec3 size = ada.localScale();
    float deepest = 1, lowestLid = 1;
    for (int f = 0; f < 60 * 5; ++f) {
        s.step();
        deepest = std::max(deepest, s.get("Room/Ada/Top").transform().localScale().y);
        lowestLid = std::min(lowestLid, s.get("Room/Ada/Face/Eyes").transform().localScale().y);
        ASSERT_EQ(ada.localScale(), size) << "breathing leaves the person's own size alone";
    }
    EXPECT_GT(deepest, 1.02f);
    EXPECT_LT(lowestLid, 0.5f);

    const ItemMover& mover = *s.get("Logic").getComponent<ItemMover>();
    s.drag(ada.position(), {3, -3.6f}, 12);
    s.run(0.7f);
    EXPECT_NEAR(ada.position().y, -3.6f, 0.02f);
    EXPECT_FLOAT_EQ(ada.localScale().x, mover.scaleForHeight(ada.position().y));
    s.run(1.f);
    EXPECT_FLOAT_EQ(ada.localScale().x, mover.scaleForHeight(ada.position().y))
        << "and keeps it while breathing";
}

TEST_F(SharedTemplates, AnAnimalBreathesAndNowAndThenBlinksWithoutFightingTheSizeTheFloorGivesIt) {
    Transform& fox = s.get("Room/Fox").transform();
    Transform& body = s.get("Room/Fox/Body").transform();
    const Vec3 size = fox.localScale();
    float deepest = 1, squint = 1;
    int blinks = 0;
    bool shut = false;
    for (int f = 0; f < 60 * 10; ++f) {
        s.step();
        const float y = body.localScale().y;
        deepest = std::max(deepest, y);
        squint = std::min(squint, y);
        if (y < 0.95f && !shut) ++blinks;
        shut = y < 0.95f;
        ASSERT_EQ(fox.localScale(), size) << "its own size is the floor's";
    }
    EXPECT_GT(deepest, 1.02f) << "breathing a child can see";
    EXPECT_LT(deepest, 1.06f) << "and a gentle one";
    EXPECT_LT(squint, 0.93f);
    EXPECT_GE(blinks, 1);
    EXPECT_LE(blinks, 3) << "now and then, not all the time";

    // Carried and let go lower, it takes the size of where it lands and breathes on.
    const ItemMover& mover = *s.get("Logic").getComponent<ItemMover>();
    s.drag(fox.position(), {-2, -3.8f}, 12);
    s.run(1.5f);
    EXPECT_FLOAT_EQ(fox.localScale().x, mover.scaleForHeight(fox.position().y));
}

TEST_F(SharedTemplates, AnAnimalPeepsAndWobblesWhenPickedUpAndSitsOnTheChairWithASqueak) {
    Transform& fox = s.get("Room/Fox").transform();
    s.fingerDown(fox.position());
    s.step();
    EXPECT_TRUE(heard("synth:chirp"));
    float widest = 0;
    for (int f = 0; f < 30; ++f) {
        s.step();
        float z = fox.localEulerAngles().z;
        widest = std::max(widest, std::abs(z > 180 ? z - 360 : z));
    }
    EXPECT_GT(widest, 4.f) << "a wobble a child can see";
    s.fingerMove(s.get("Room/Chair/Seat/Seat Point").transform().position());
    s.step();
    s.fingerUp();
    s.run(0.4f);
    EXPECT_NE(s.find("Room/Chair/Seat/Seat Point/Fox"), nullptr);
    EXPECT_TRUE(heard("synth:squeak"));

    // Into the bin: it goes in with a whoosh and is back where it was set up.
    Audio::clearPlayedLog();
    s.drag(fox.position(), s.get("Room/Bin/Bin Mouth").transform().position(), 12);
    s.run(0.5f);
    EXPECT_TRUE(heard("synth:whoosh"));
    EXPECT_EQ(fox.parent(), &s.get("Room").transform());
    EXPECT_LT(Vec3::distance(fox.position(), Vec3(-2, -3, 0)), 1e-3f);
}

}  // namespace
}  // namespace pb::test
