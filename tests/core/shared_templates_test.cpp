// The shared templates of content/templates as scenes use them, and the
// playroom built from them: things on the floor stand exactly as the drag code
// would put them there, things set on a shelf or a table draw as a drop there
// would draw them, spots come from each copy's own children, people are
// characters on a skeleton, dressed per copy by garment numbers, of every age
// and staff kind, with drop areas on their bodies; they wave when picked up
// and breathe and blink without fighting the size the floor gives them;
// animals answer a pick-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <set>

#include "core/depth_rule.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "interactables/placement_reactions.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

// Compares what a scene file sets up with what the game code works out for the same place. A Stack
// records the drawing orders and size of one thing; taken before and after the code restacks it,
// two equal stacks mean the file already holds the computed numbers. PlayroomDepth does this on
// the real playroom, while SharedTemplates loads kRoom, a room written as text below. The people
// tests walk the kPeople table, so each row there needs an object in kRoom at the same path,
// wearing the garment numbers the row gives.
struct Stack {
    std::vector<int> orders;
    Vec3 scale;
    // Compares member by member, so the orders must agree in number, sequence and value, and the
    // scale must match too.
    bool operator==(const Stack&) const = default;
};

// Google Test finds this by argument lookup, so it has to stay in the same namespace as Stack. It
// prints the x of the scale alone; stacks that differ just in y or z would look alike in a failure
// message.
void PrintTo(const Stack& s, std::ostream* os) {
    *os << "orders";
    for (int o : s.orders) *os << " " << o;
    *os << ", scale " << s.scale.x;
}

// Sprites come first and skinned meshes after them, so orders.front() is the first sprite's order,
// or the first mesh's on a thing without sprites.
Stack stackOf(const Interactable& t) {
    Stack s{{}, t.transform().localScale()};
    // Passing true takes in parts that are switched off, so a garment not being worn is compared
    // as well and cannot fall behind when its owner is restacked.
    for (auto* r : t.gameObject().getComponentsInChildren<SpriteRenderer>(true))
        s.orders.push_back(r->sortingOrder);
    for (auto* r : t.gameObject().getComponentsInChildren<SkinnedSpriteMesh>(true))
        s.orders.push_back(r->sortingOrder);
    return s;
}

// An empty reference becomes "-", so a lost point shows up as a readable difference in the list.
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

// The stack is taken as loaded, then the thing is told to work out its order from where it stands.
// A difference means the numbers in the scene file no longer fit the thing's height.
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
        // The order remembered at set-up has to be the loaded one, since a thing put back returns
        // to it.
        EXPECT_EQ(t->initialSortingOrder(), loaded.orders.front()) << "put back where it was set up";
    }
    // Naming the expected things guards the loop above: if the filter let nothing through, the
    // loop would pass without checking anything.
    EXPECT_EQ(onFloor, (std::set<std::string>{"Apple", "Grapes", "Teddy", "Duckling", "Cat"}));
    // Lower is nearer: the grapes, lowest of all, draw over the cat, highest.
    EXPECT_GT(stackOf(*s.get("Room/Grapes").getComponent<Interactable>()).orders.front(),
              stackOf(*s.get("Room/Cat").getComponent<Interactable>()).orders.front());
}

TEST_F(PlayroomDepth, FurnitureOnTheFloorDrawsByTheSameRuleSoThingsLetGoInFrontDrawInFront) {
    for (const char* path : {"Room/Chair", "Room/Bin", "Room/Gift"}) {
        GameObject& g = s.get(path);
        // The order follows from the height alone, so furniture moved up or down in the scene file
        // needs its sortingOrder worked out anew.
        EXPECT_EQ(g.getComponent<SpriteRenderer>()->sortingOrder,
                  DepthRule::sortingOrderAt(g.transform().position().y, MainScript::maxHeightFromCenter))
            << path;
    }
    // The duckling let go just in front of the bin is drawn over it.
    s.drag(s.get("Room/Duckling").transform().position(), {6.6f, -2.9f}, 12);
    s.run(0.6f);
    // The duckling is looked up without the Room because a drop on the floor leaves it at the top
    // of the scene.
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
        // The lowest part sits exactly at the order the area hands out, and the thing's other
        // parts stack up from there.
        EXPECT_EQ(thing.GetLowesetSortingOrder(),
                  s.get(c.area).getComponent<PlacingObjectData>()->getSortingOrderToPlace());
        // On a shelf or table the size is plain 1; the scaling by height belongs to the floor.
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
    {"template": "Grandparent", "name": "Grandma", "position": [-1, -1.5], "children": [
      {"name": "SpriteMeshes", "children": [
        {"name": "Head", "components": [{"type": "SkinnedSpriteMesh", "colour": "#8D5524"}]},
        {"name": "Hair Bun", "active": true},
        {"name": "Dresses", "children": [{"name": "Dress 3", "active": false}, {"name": "Dress 2", "active": true}]}]}]},
    {"template": "Child", "name": "Kid", "position": [-8, -2.5]},
    {"template": "Doctor", "name": "Doctor", "position": [9, -2.5]},
    {"template": "Dentist", "name": "Dentist", "position": [11, -2.5]},
    {"template": "Cook", "name": "Cook", "position": [13, -2.5]},
    {"template": "Shopkeeper", "name": "Shopkeeper", "position": [-11, -2.5]},
    {"template": "Courier", "name": "Courier", "position": [-13, -2.5]},
    {"template": "Carry", "name": "Top Hat", "tag": "hat", "position": [-3, 2], "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🎩"},
      {"type": "Interactable", "arrayOfAreasToCollideWith": ["Room/Ada/Bones/Spine/Head/Hat Area"]}]},
    {"template": "Carry", "name": "Specs", "tag": "glasses", "position": [-5, 2], "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:👓"},
      {"type": "Interactable", "arrayOfAreasToCollideWith": ["Room/Ada/Bones/Spine/Head/Glasses Area"]}]},
    {"template": "Carry", "name": "Balloon", "position": [-7, 2], "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🎈"},
      {"type": "Interactable", "arrayOfAreasToCollideWith": ["Room/Ada/Bones/Spine/RightArm_3/RightHand"]}]}
  ]}
]})";

class SharedTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before loading, so the check below judges just the messages this load produces.
        Log::clearRecorded();
        ASSERT_TRUE(s.loadText(kRoom));
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        s.step(2);
        // Sounds from the first two frames are dropped, so a pick-up sound found later belongs to
        // the test.
        Audio::clearPlayedLog();
    }
    bool heard(const std::string& clip) const {
        const auto& log = Audio::playedLog();
        return std::find(log.begin(), log.end(), clip) != log.end();
    }
    Scenario s;
};

// The expected lists show how a copy's children are merged into its template. The shelf loses Spot
// 2 and gains Spot 4 at the end; the set table counts Plate, which carries the tag, but not Vase,
// which does not; the plain table has no spots.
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

// People built from the person template and its age and staff templates.
struct PersonCase {
    const char* path;
    // Positions in the person's arrayOfDress and arrayOfPants, counted from 0, of the garments
    // worn after loading.
    int dress, pant;
};
// Grandma's dress 2 is her copy's own choice: kRoom switches Dress 3 off and Dress 2 on. The other
// rows give what the templates choose, as their copies change no garments.
const PersonCase kPeople[] = {{"Room/Ada", 0, 0},        {"Room/Grandma", 2, 4},    {"Room/Kid", 0, 2},
                              {"Room/Doctor", 4, 4},     {"Room/Dentist", 5, 0},    {"Room/Cook", 6, 4},
                              {"Room/Shopkeeper", 7, 3}, {"Room/Courier", 8, 0}};

// Looks at each variant's own switch and not at its parents', and counts an empty reference as not
// worn.
int activeCount(const std::vector<Ref<GameObject>>& variants) {
    return static_cast<int>(std::count_if(variants.begin(), variants.end(),
                                          [](const Ref<GameObject>& v) { return v && v->activeSelf(); }));
}

SkinnedSpriteMesh& meshAt(Scenario& s, const std::string& path) {
    auto* mesh = s.get(path).getComponent<SkinnedSpriteMesh>();
    EXPECT_NE(mesh, nullptr) << path;
    return *mesh;
}

// The highest order of the person's parts other than `except`.
int highestOther(const CharacterManager& who, const SkinnedSpriteMesh& except) {
    // Starts at the smallest int so that the first part always replaces it, also when the orders
    // are negative.
    int top = INT_MIN;
    for (auto* m : who.gameObject().getComponentsInChildren<SkinnedSpriteMesh>(true))
        if (m != &except) top = std::max(top, m->sortingOrder);
    return top;
}

// Walks each row of kPeople and checks the parts that other code finds by name or by position.
// Renaming a bone, or putting another child before a hand or its point, breaks these lookups even
// though the picture may look the same.
TEST_F(SharedTemplates, EveryPersonIsACharacterWithTheSkeletonHandsAndOneOutfitTheCodeRelisOn) {
    for (const PersonCase& c : kPeople) {
        SCOPED_TRACE(c.path);
        const std::string who = c.path;
        auto* person = s.get(who).getComponent<CharacterManager>();
        ASSERT_NE(person, nullptr);
        EXPECT_TRUE(s.get(who).compareTag("Character"));
        // Hands found by name: the first children of the arm bones, each holding its point first.
        ASSERT_EQ(names(person->arrayOfHands), (std::vector<std::string>{"LeftHand", "RightHand"}));
        for (const char* arm : {"LeftArm_3", "RightArm_3"}) {
            Transform& bone = s.get(who + "/Bones/Spine/" + arm).transform();
            // The arm's first letter picks the index: "LeftArm_3" belongs to hand 0 and
            // "RightArm_3" to hand 1.
            EXPECT_EQ(&bone, person->arrayOfHands[arm[0] == 'L' ? 0 : 1]->parent());
            // The first child of the arm bone is the hand and the hand's first child is its point,
            // so LeftHand must hold "LeftHand Point" before anything else.
            EXPECT_EQ(bone.child(0)->child(0)->gameObject().name, bone.child(0)->gameObject().name + " Point");
        }
        // The numbers differ on purpose of the check: the mesh LeftArm_2 hangs on the bone
        // LeftArm_3, and likewise on the right.
        EXPECT_EQ(meshAt(s, who + "/SpriteMeshes/LeftArm_2").rootBone.get(),
                  &s.get(who + "/Bones/Spine/LeftArm_3").transform());
        EXPECT_EQ(meshAt(s, who + "/SpriteMeshes/RightArm_2").rootBone.get(),
                  &s.get(who + "/Bones/Spine/RightArm_3").transform());
        // Exactly one upper and one lower garment, numbered by place in the list.
        EXPECT_EQ(person->arrayOfDress.size(), 9u);
        // Nine dresses and five pants make 8 and 4 the highest valid numbers, which are also the
        // highest in kPeople.
        EXPECT_EQ(person->arrayOfPants.size(), 5u);
        EXPECT_EQ(activeCount(person->arrayOfDress), 1);
        EXPECT_EQ(activeCount(person->arrayOfPants), 1);
        EXPECT_EQ(person->currentDressNumber, c.dress);
        EXPECT_EQ(person->currentPantNumber, c.pant);
        // Drop areas on the body: the hat, the glasses and both hands.
        std::set<std::string> areas;
        // Gathered into a set because the order of the body parts does not matter here, just which
        // ones there are.
        for (const Ref<PlacingObjectData>& a : person->arrayOfBodyParts) areas.insert(a->gameObject().name);
        EXPECT_EQ(areas, (std::set<std::string>{"Hat Area", "Glasses Area", "LeftHand", "RightHand"}));
        EXPECT_NE(s.get(who + "/Bones/Spine/Head/Hat Area").getComponent<hatHandler>(), nullptr);
        EXPECT_NE(s.get(who + "/Bones/Spine/Head/Glasses Area").getComponent<placeGlassesHandler>(), nullptr);
    }
    // The child's smaller size sits on the Bones and not on the person, whose own scale is
    // overwritten by the size for its height on the floor.
    EXPECT_LT(s.get("Room/Kid/Bones").transform().localScale().x, 0.8f) << "a child is smaller";
    EXPECT_TRUE(s.get("Room/Grandma/SpriteMeshes/Face/Specs").activeSelf());
    EXPECT_TRUE(s.get("Room/Grandma/SpriteMeshes/Hair Bun").activeSelf()) << "the copy's own choice";
    EXPECT_NE(meshAt(s, "Room/Grandma/SpriteMeshes/Head").colour, meshAt(s, "Room/Ada/SpriteMeshes/Head").colour);
}

// A garment's number is its place in the list, so its pictures must carry the same number. If the
// children were reordered, a person told to wear one garment would appear in another.
TEST_F(SharedTemplates, GarmentNumberNIsWornAsDressNAndPantNAndHasAFoldedPicture) {
    Log::clearRecorded();
    auto& ada = *s.get("Room/Ada").getComponent<CharacterManager>();
    struct Kind {
        const char* prefix;
        const std::vector<Ref<GameObject>>& variants;
    };
    for (const Kind& k : {Kind{"dress_", ada.arrayOfDress}, Kind{"pant_", ada.arrayOfPants}}) {
        for (size_t n = 0; n < k.variants.size(); ++n) {
            // For dress number 3 this is "shape:dress_3", and its folded picture is
            // "shape:dress_3_folded".
            const std::string own = std::string("shape:") + k.prefix + std::to_string(n);
            SCOPED_TRACE(own);
            int worn = 0;
            for (auto* m : k.variants[n]->getComponentsInChildren<SkinnedSpriteMesh>(true)) {
                const std::string& pic = m->sprite->name;
                if (pic.rfind(std::string("shape:") + k.prefix, 0) != 0) continue;  // emoji badges
                // Accepts the picture itself or one whose name goes on with an underscore. Without
                // the underscore, dress_1 would also accept a dress_10.
                EXPECT_TRUE(pic == own || pic.rfind(own + "_", 0) == 0) << pic << " drawn on number " << n;
                EXPECT_FALSE(m->sprite->missing) << pic;
                ++worn;
            }
            // At least one picture must have matched, or a garment made up of badges alone would
            // pass the loop unchecked.
            EXPECT_GE(worn, 1);
            EXPECT_FALSE(Assets::sprite(own + "_folded")->missing);
        }
    }
    // Ada starts in dress 0, so changing to 6 has to switch the old one off as well as the new one
    // on.
    ada.ChangeMyDressTo(6);
    EXPECT_EQ(activeCount(ada.arrayOfDress), 1);
    EXPECT_TRUE(ada.arrayOfDress[6]->activeSelf());
    for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(SharedTemplates, PeoplesPartsStackAboveTheirPlaceOnTheFloorAndTheWavingArmComesInFront) {
    s.run(2.f);  // the hello wave has ended
    for (const PersonCase& c : kPeople) {
        SCOPED_TRACE(c.path);
        const std::string who = c.path;
        auto& person = *s.get(who).getComponent<CharacterManager>();
        const Stack loaded = stackOf(person);
        // Naming the base class picks Interactable's own version of the call, even if
        // CharacterManager overrides it, so the person is stacked by the same rule as an ordinary
        // thing.
        person.Interactable::ChangeMySortingOrderAccordingToWorld();
        EXPECT_EQ(stackOf(person), loaded) << "as a drop there would stand it";
        // A thing a hundredth of a unit lower draws kOrdersPerHundredth higher. As long as a
        // person's parts span less than that, the two ranges cannot overlap and no part of one
        // slips between parts of the other.
        EXPECT_LT(person.GetHighestSortingOrder() - person.GetLowesetSortingOrder(),
                  Interactable::kOrdersPerHundredth)
            << "never interleaved with a thing a hundredth lower";
        auto order = [&](const std::string& part) { return meshAt(s, who + "/SpriteMeshes/" + part).sortingOrder; };
        const std::string dress = "Dresses/Dress " + std::to_string(c.dress) + "/Torso";
        const std::string pant = "Pants/Pant " + std::to_string(c.pant) + "/Waist";
        // Together these fix the order from back to front: legs, pants, dress, head, eyes, hair,
        // with the arm somewhere behind the dress.
        EXPECT_LT(order("Legs"), order(pant));
        EXPECT_LT(order(pant), order(dress));
        EXPECT_LT(order("RightArm_2"), order(dress)) << "arms hang behind the body";
        EXPECT_LT(order(dress), order("Head"));
        EXPECT_LT(order("Head"), order("Face/Eye L"));
        EXPECT_LT(order("Face/Eye L"), order("Hair"));
    }

    // Picked up, Ada waves: the right arm swings up in front of everything, then back behind the body.
    Transform& ada = s.get("Room/Ada").transform();
    auto& person = *ada.gameObject().getComponent<CharacterManager>();
    SkinnedSpriteMesh& arm = meshAt(s, "Room/Ada/SpriteMeshes/RightArm_2");
    SkinnedSpriteMesh& torso = meshAt(s, "Room/Ada/SpriteMeshes/Dresses/Dress 0/Torso");
    Transform& shoulder = s.get("Room/Ada/Bones/Spine/RightArm_3").transform();
    // The parts' orders above the lowest one.
    auto shape = [&] {
        std::vector<int> orders = stackOf(person).orders;
        const int lowest = *std::min_element(orders.begin(), orders.end());
        // Being lifted and let go can shift all the orders together, so they are compared relative
        // to the lowest: 100, 103, 101 becomes 0, 3, 1.
        for (int& o : orders) o -= lowest;
        return orders;
    };
    const std::vector<int> before = shape();
    // Three rounds, because an arm that came back one order off each time could go unnoticed after
    // a single wave.
    for (int pickUp = 0; pickUp < 3; ++pickUp) {
        s.fingerDown(ada.position());
        s.step(2);
        EXPECT_GT(arm.sortingOrder, highestOther(person, arm)) << "waving in front";
        float raised = 0;
        // Keeps the highest angle over 40 frames, two thirds of a second, as the arm swings and
        // may be on its way down when the loop ends.
        for (int f = 0; f < 40; ++f) {
            s.step();
            raised = std::max(raised, shoulder.localEulerAngles().z);
        }
        EXPECT_GT(raised, 100.f) << "the hand goes up above the shoulder";
        s.fingerUp();
        // The finger's lift does not cut the wave short; two seconds let it finish before the
        // arm's order is read and the next pick-up begins.
        s.run(2.f);
        EXPECT_LT(arm.sortingOrder, torso.sortingOrder);
        EXPECT_EQ(shape(), before) << "the arm back at its own order after every wave, no creeping";
    }
}

TEST_F(SharedTemplates, PeopleBreatheAndBlinkAndACarriedOneTakesTheSizeOfWhereItIsLetGo) {
    Transform& ada = s.get("Room/Ada").transform();
    // A copy taken before any breath, to be compared exactly with the person's scale in each
    // frame.
    const Vec3 size = ada.localScale();
    float deepest = 1, lowestLid = 1;
    // Seven seconds of frames, keeping the extremes: the spine stretches for a breath and the eyes
    // flatten for a blink. Both are children of the person, which leaves the person's own scale
    // free for the floor's size.
    for (int f = 0; f < 60 * 7; ++f) {
        s.step();
        deepest = std::max(deepest, s.get("Room/Ada/Bones/Spine").transform().localScale().y);
        lowestLid = std::min(lowestLid, s.get("Room/Ada/Bones/Spine/Head/Face/Eyes").transform().localScale().y);
        ASSERT_EQ(ada.localScale(), size) << "breathing leaves the person's own size alone";
    }
    EXPECT_GT(deepest, 1.02f);
    EXPECT_LT(lowestLid, 0.5f);

    const ItemMover& mover = *s.get("Logic").getComponent<ItemMover>();
    s.drag(ada.position(), {3, -3.6f}, 12);
    s.run(0.7f);
    EXPECT_NEAR(ada.position().y, -3.6f, 0.02f);
    // With kRoom's limit of -4 and scales of 0.8 to 1.1, y -3.6 is nine tenths of the way down:
    // 0.8 + 0.3 * 0.9 = 1.07.
    EXPECT_FLOAT_EQ(ada.localScale().x, mover.scaleForHeight(ada.position().y));
    s.run(1.f);
    // Checked again a second later, because an animation that wrote the person's scale would have
    // replaced the floor's size by then.
    EXPECT_FLOAT_EQ(ada.localScale().x, mover.scaleForHeight(ada.position().y)) << "and keeps it while breathing";
}

TEST_F(SharedTemplates, AHatOnTheHeadGlassesOnTheEyesAndAThingInTheHandLandOnTheirPoints) {
    const std::string head = "Room/Ada/Bones/Spine/Head/";
    struct Case {
        const char* thing;
        std::string area, point;
        float grownTo;  // the area's scale after the drop
    };
    for (const Case& c : {Case{"Room/Top Hat", head + "Hat Area", "Hat Point", 1.25f},
                          Case{"Room/Specs", head + "Glasses Area", "Glasses Point", 1.1f},
                          Case{"Room/Balloon", "Room/Ada/Bones/Spine/RightArm_3/RightHand", "RightHand Point", 1.f}}) {
        SCOPED_TRACE(c.thing);
        // The reference and the name are taken before the drag, since the drop moves the thing out
        // of the Room and below the area's point.
        Transform& thing = s.get(c.thing).transform();
        const std::string name = thing.gameObject().name;
        s.drag(thing.position(), s.get(c.area).transform().position(), 12);
        s.run(0.6f);
        // Stops the test at the first thing that is not on its point, as the checks after the loop
        // need the hat in its place.
        ASSERT_NE(s.find(c.area + "/" + c.point + "/" + name), nullptr);
        // The hat and glasses areas stay enlarged while something sits on them; the hand keeps its
        // scale of 1.
        EXPECT_FLOAT_EQ(s.get(c.area).transform().localScale().x, c.grownTo);
    }
    // The hat sits above the hair, and everything held moves with the person.
    auto& hat = *s.get(head + "Hat Area/Hat Point/Top Hat").getComponent<Interactable>();
    // Even the hat's lowest part must be above the hair, or strands would show through it.
    EXPECT_GT(hat.GetLowesetSortingOrder(), meshAt(s, "Room/Ada/SpriteMeshes/Hair").sortingOrder);
    Transform& ada = s.get("Room/Ada").transform();
    const Vec3 offset = hat.transform().position() - ada.position();
    s.drag(ada.position() + Vec3(0, -0.5f, 0), {6, -3}, 12);
    s.run(1.f);
    // The tolerance is wide because Ada is resized by height, breathes and waves while carried, so
    // the hat's distance from her changes a little. A hat left behind would be off by much more.
    EXPECT_LT(Vec3::distance(hat.transform().position() - ada.position(), offset), 0.5f);
}

TEST_F(SharedTemplates, AnAnimalBreathesAndNowAndThenBlinksWithoutFightingTheSizeTheFloorGivesIt) {
    Transform& fox = s.get("Room/Fox").transform();
    Transform& body = s.get("Room/Fox/Body").transform();
    const Vec3 size = fox.localScale();
    float deepest = 1, squint = 1;
    int blinks = 0;
    // Remembers whether the last frame was squinting, so a blink lasting several frames is counted
    // once: 0.97, 0.94, 0.92, 0.94, 0.97 makes one.
    bool shut = false;
    // Ten seconds of frames. The breath and the blink both work on the Body's height, so the
    // largest value shows the breath and the smallest the blink.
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
    // Let go at y -3.8 the fox is 0.95 of the way to the limit of -4, which gives 0.8 + 0.3 * 0.95
    // = 1.085.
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
        // Takes the tilt to either side: a reading of 354 is 6 degrees the other way.
        widest = std::max(widest, std::abs(z > 180 ? z - 360 : z));
    }
    EXPECT_GT(widest, 4.f) << "a wobble a child can see";
    // The finger jumps to the seat in one frame while still holding the fox, so the drop below
    // happens right over the seat's point.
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
    // Back below the Room, where kRoom put it. A drop on the floor would have left it without a
    // parent.
    EXPECT_EQ(fox.parent(), &s.get("Room").transform());
    // The bin returns the fox to its set-up place at (-2, -3), not to the chair it was taken from.
    EXPECT_LT(Vec3::distance(fox.position(), Vec3(-2, -3, 0)), 1e-3f);
}

}  // namespace
}  // namespace pb::test
