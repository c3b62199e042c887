// Scene files: field values of every type, the hierarchy and object keys,
// references resolved after every object exists, templates and the copies
// built from them, shared template files, and one clear error (with nothing
// built) for each kind of bad file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/assets/assets.h"
#include "platform/render/renderers.h"
#include "scene_fixture.h"

using namespace pb;
using namespace scene_test;

namespace {

// The rotations in these tests turn about z alone, so this one angle in degrees is enough to
// compare them.
float zDegrees(Quat q) { return q.eulerAngles().z; }

// Names of the direct children in sibling order, so comparing the result checks the order as well
// as the names. Grandchildren are left out.
std::vector<std::string> childNames(const GameObject& g) {
    std::vector<std::string> out;
    for (auto* c : g.transform().children()) out.push_back(c->gameObject().name);
    return out;
}

// The template test indexes this list, relying on components coming back in the order the file
// wrote them.
std::vector<TestProbe*> probes(const GameObject& g) { return g.getComponents<TestProbe>(); }

}  // namespace

class SceneFileTest : public SceneFixture {};

// Most scalar fields are given a value unlike their default in probes.h (flag true, count -3, mood
// Sleepy), so a field the loader skipped would show up as a mismatch.
TEST_F(SceneFileTest, ReadsEveryFieldType) {
    // "P" refers to objects written after it: references wait for the whole file.
    auto r = build(R"js({"scene": "All", "objects": [
      {"name": "P", "components": [{"type": "TestProbe",
        "flag": true, "count": -3, "bits": 4000000000, "speed": 2.5, "label": "hi",
        "point": [1, 2], "place": [1, 2, 3], "turn": 90, "tint": "#ff000080",
        "mask": ["InteractableObject", "Ground"],
        "picture": "emoji:🍎", "sound": "sounds/pop.wav", "clip": "Wave", "mood": "Sleepy",
        "target": "Room/Shelf (Clone)/Point 2", "anchor": "Room/Shelf (Clone)", "partner": "Q",
        "prefab": {"template": "Apple"},
        "points": ["Room/Shelf (Clone)/Point 1", "Room", null],
        "weights": [0.5, 1, 2], "switches": [true, false, true], "moods": ["Happy", 0]}]},
      {"name": "Room", "children": [
        {"name": "Shelf (Clone)", "children": [{"name": "Point 1"}, {"name": "Point 2"}]}]},
      {"name": "Q", "components": [{"type": "TestMarker"}, {"type": "TestProbe"}]}],
     "templates": {"Apple": {"components": [{"type": "TestMarker"}]}}})js");
    // An ASSERT, because the checks below look up objects that exist only after a successful
    // build. On failure it prints the loader's own message.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.sceneName, "All");

    TestProbe& p = probe();
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.count, -3);
    // 4000000000 is above 2147483647, the largest 32-bit int, so this holds only if the value is
    // read as unsigned all the way.
    EXPECT_EQ(p.bits, 4000000000u);
    EXPECT_FLOAT_EQ(p.speed, 2.5f);
    EXPECT_EQ(p.label, "hi");
    EXPECT_EQ(p.point, Vec2(1, 2));
    EXPECT_EQ(p.place, Vec3(1, 2, 3));
    // A single number is a turn about z in degrees. It goes through a quaternion and back, hence
    // the tolerance.
    EXPECT_NEAR(zDegrees(p.turn), 90, 1e-3);
    EXPECT_NEAR(p.tint.r, 1, 1e-6);
    EXPECT_NEAR(p.tint.g, 0, 1e-6);
    // With eight hex digits the last pair is alpha: 80 is 128, and 128 / 255 is about 0.502, not
    // exactly one half.
    EXPECT_NEAR(p.tint.a, 128 / 255.f, 1e-6);
    // Layer names turn into bits of the mask. InteractableObject is layer 8 and Ground is layer
    // 10, so the value is 256 + 1024 = 1280.
    EXPECT_EQ(p.mask.value, (1u << 8) | (1u << 10));
    ASSERT_TRUE(p.picture);
    EXPECT_EQ(p.picture->name, "emoji:🍎");
    ASSERT_TRUE(p.sound);
    EXPECT_EQ(p.sound->name, "sounds/pop.wav");
    ASSERT_TRUE(p.clip);
    EXPECT_EQ(p.clip->name, "Wave");
    EXPECT_EQ(p.mood, Mood::Sleepy);

    GameObject& shelf = get("Room/Shelf (Clone)");
    EXPECT_EQ(p.target.get(), &get("Room/Shelf (Clone)/Point 2"));
    EXPECT_EQ(p.anchor.get(), &shelf.transform());
    // The path "Q" names an object, and the type of the field picks the component on it. Q carries
    // a TestMarker first, so taking simply the first component would fail here.
    EXPECT_EQ(p.partner.get(), get("Q").getComponent<TestProbe>());
    // A template reference gives the stored template itself, not a copy of it.
    EXPECT_EQ(p.prefab.get(), world().findTemplate("Apple"));
    ASSERT_EQ(p.points.size(), 3u);
    EXPECT_EQ(p.points[0].get(), &get("Room/Shelf (Clone)/Point 1"));
    EXPECT_EQ(p.points[1].get(), &get("Room"));
    // A null in a list of references keeps its place as an empty reference, which is why the size
    // above is 3 and not 2.
    EXPECT_EQ(p.points[2].get(), nullptr);
    EXPECT_EQ(p.weights, (std::vector<float>{0.5f, 1, 2}));
    EXPECT_EQ(p.switches, (std::vector<bool>{true, false, true}));
    // One list may mix names and numbers: "Happy" is looked up by name, while 0 is the number of
    // Calm.
    EXPECT_EQ(p.moods, (std::vector<Mood>{Mood::Happy, Mood::Calm}));
}

TEST_F(SceneFileTest, AcceptsEveryWrittenFormOfAValue) {
    struct Case {
        // A piece of JSON holding only the fields under test. It also serves as the trace label
        // when a case fails.
        const char* fields;
        // The parameter is const, so the auto& in the lambdas below becomes const TestProbe& and a
        // check cannot change the probe.
        std::function<void(const TestProbe&)> check;
    };
    // The quaternion with z and w of 0.7071068 is a turn of 90 degrees, as both are the sine and
    // cosine of 45. The one with z and w of 2 has length 2.828 and must be normalised: 2 / 2.828
    // is 0.7071. A colour without alpha gets alpha 1, a place with two numbers gets z 0, and 2.0
    // counts as a whole number although 1.5 is refused in the bad-file test.
    const Case cases[] = {
        {R"("turn": [0, 0, 45])", [](auto& p) { EXPECT_NEAR(zDegrees(p.turn), 45, 1e-3); }},
        {R"("turn": {"x": 0, "y": 0, "z": 0.7071068, "w": 0.7071068})",
         [](auto& p) { EXPECT_NEAR(zDegrees(p.turn), 90, 1e-3); }},
        {R"("turn": {"x": 0, "y": 0, "z": 2, "w": 2})",
         [](auto& p) { EXPECT_NEAR(p.turn.w, 0.7071068f, 1e-5); }},
        {R"("tint": "#00FF00")", [](auto& p) { EXPECT_EQ(p.tint, Colour(0, 1, 0, 1)); }},
        {R"("tint": [0.25, 0.5, 1])", [](auto& p) { EXPECT_EQ(p.tint, Colour(0.25f, 0.5f, 1, 1)); }},
        {R"("tint": [0, 0, 0, 0.5])", [](auto& p) { EXPECT_EQ(p.tint, Colour(0, 0, 0, 0.5f)); }},
        {R"("mask": 5)", [](auto& p) { EXPECT_EQ(p.mask.value, 5u); }},
        {R"("mask": [])", [](auto& p) { EXPECT_EQ(p.mask.value, 0u); }},
        {R"("place": [4, 5])", [](auto& p) { EXPECT_EQ(p.place, Vec3(4, 5, 0)); }},
        {R"("count": 2.0)", [](auto& p) { EXPECT_EQ(p.count, 2); }},
        {R"("mood": 1)", [](auto& p) { EXPECT_EQ(p.mood, Mood::Happy); }},
        {R"("picture": null, "sound": "", "clip": null)",
         [](auto& p) {
             // For assets, null and the empty string both mean that nothing is set, and neither is
             // an error.
             EXPECT_FALSE(p.picture);
             EXPECT_FALSE(p.sound);
             EXPECT_FALSE(p.clip);
         }},
        {R"("target": null, "points": [], "weights": [])",
         [](auto& p) {
             EXPECT_FALSE(p.target);
             EXPECT_TRUE(p.points.empty());
         }},
        {R"("target": "Other/Kid", "anchor": "Other")",
         [](auto& p) {
             // An ASSERT inside a lambda leaves only the lambda. It protects the dereference on
             // the next line, and the loop then goes on with the next case.
             ASSERT_TRUE(p.target);
             EXPECT_EQ(p.target->name, "Kid");
             ASSERT_TRUE(p.anchor);
             EXPECT_EQ(p.anchor->gameObject().name, "Other");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        auto r = buildProbe(c.fields);
        // Unlike an ASSERT inside a check, this one ends the whole test, so the cases after a
        // refused one are not run.
        ASSERT_TRUE(r.ok) << r.error;
        c.check(probe());
        // The cases share one world, so the objects of this round must go at once. Otherwise the
        // next round could find a leftover object of the same name instead of its own.
        for (auto* root : r.roots) world().destroyImmediate(root);
    }
}

TEST_F(SceneFileTest, BuildsTheHierarchyWithObjectKeys) {
    auto r = build(R"({"scene": "H", "objects": [
      {"name": "Room", "tag": "Ground", "layer": "InteractableObject", "position": [1, 2], "rotation": 30, "scale": 2,
       "children": [
         {"name": "A", "position": [0, 0, 5], "rotation": [0, 0, 10], "scale": [2, 3]},
         {"name": "B", "active": false},
         {"name": "C", "layer": 9}]},
      {"name": "Plain", "components": [{"type": "TestMarker", "enabled": false}]},
      {}]})");
    ASSERT_TRUE(r.ok) << r.error;
    // Only top-level objects count as roots, in file order. A, B and C hang under Room and are not
    // among them.
    ASSERT_EQ(r.roots.size(), 3u);
    EXPECT_EQ(r.roots[0]->name, "Room");
    EXPECT_EQ(r.roots[1]->name, "Plain");
    // An empty object is valid: with no name and no template it gets the name "GameObject".
    EXPECT_EQ(r.roots[2]->name, "GameObject");

    GameObject& room = *r.roots[0];
    EXPECT_EQ(room.tag, "Ground");
    // The layer was written as a name and is stored as its number. Child C writes the number 9
    // directly, so both forms are covered.
    EXPECT_EQ(room.layer, 8);
    // Two numbers set x and y and leave z at 0. Child A writes three numbers and keeps its z of 5.
    EXPECT_EQ(room.transform().localPosition(), Vec3(1, 2, 0));
    EXPECT_NEAR(zDegrees(room.transform().localRotation()), 30, 1e-3);
    // A single number scales all three axes alike. Child A writes the pair [2, 3] instead and gets
    // z 1, not the 0 that a short position gets, because a z scale of 0 would flatten it.
    EXPECT_EQ(room.transform().localScale(), Vec3(2, 2, 2));
    EXPECT_EQ(childNames(room), (std::vector<std::string>{"A", "B", "C"}));

    GameObject& a = get("Room/A");
    EXPECT_EQ(a.transform().localPosition(), Vec3(0, 0, 5));
    EXPECT_NEAR(zDegrees(a.transform().localRotation()), 10, 1e-3);
    EXPECT_EQ(a.transform().localScale(), Vec3(2, 3, 1));
    // Asks for the object's own switch, which is what the "active" key sets.
    EXPECT_FALSE(get("Room/B").activeSelf());
    EXPECT_EQ(get("Room/C").layer, 9);

    GameObject& plain = *r.roots[1];
    // Plain writes no tag, layer, active or scale, so this and the next three checks pin the
    // defaults for absent keys.
    EXPECT_EQ(plain.tag, "Untagged");
    EXPECT_EQ(plain.layer, 0);
    EXPECT_TRUE(plain.activeSelf());
    EXPECT_EQ(plain.transform().localScale(), Vec3(1, 1, 1));
    ASSERT_TRUE(plain.getComponent<TestMarker>());
    // The key "enabled" works although the field table of TestMarker is empty, so it belongs to
    // components in general.
    EXPECT_FALSE(plain.getComponent<TestMarker>()->enabled());
}

// Follows Apple along two routes: copied straight into the scene with patches, and copied into
// Basket, which is then copied itself. Patches must touch only the copy, and references written
// with a leading dot must follow each copy, while a reference to a template must go on naming the
// stored one.
TEST_F(SceneFileTest, ObjectsBuiltFromTemplatesAreCopiesWithTheirOwnKeysOnTop) {
    auto r = build(R"({"scene": "T",
      "templates": {
        "Apple": {"tag": "food", "components": [
            {"type": "TestProbe", "count": 1, "label": "apple", "target": "./Leaf", "partner": ".",
             "points": [".", "./Leaf"]},
            {"type": "TestProbe", "count": 2}],
          "children": [{"name": "Leaf", "components": [{"type": "TestMarker"}]}]},
        "Basket": {"children": [{"template": "Apple", "name": "Inner Apple", "position": [1, 0]}],
                   "components": [{"type": "TestProbe", "prefab": {"template": "Apple"},
                                   "target": "./Inner Apple/Leaf"}]}},
      "objects": [
        {"name": "Table", "children": [
          {"template": "Apple", "name": "Red Apple", "position": [3, 4],
           "components": [{"type": "TestProbe", "label": "red"}, {"type": "TestMarker"}],
           "children": [{"name": "Worm"}]}]},
        {"template": "Apple"},
        {"template": "Basket", "active": false}]})");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.roots.size(), 3u);

    // Stored templates are not part of the scene and never wake up.
    GameObject* apple = world().findTemplate("Apple");
    // Stops here if the template is missing, as the pointer is dereferenced just below and
    // compared again near the end.
    ASSERT_TRUE(apple);
    EXPECT_EQ(apple->name, "Apple");
    // The template is kept by the world but is not one of its roots, so walking the scene does not
    // meet it.
    EXPECT_EQ(std::count(world().roots().begin(), world().roots().end(), apple), 0);
    EXPECT_FALSE(apple->getComponent<TestProbe>()->awoken());

    GameObject& red = get("Table/Red Apple");
    EXPECT_EQ(red.tag, "food");
    EXPECT_EQ(red.transform().localPosition(), Vec3(3, 4, 0));
    // The object's own children are added after those of the template. They do not replace them.
    EXPECT_EQ(childNames(red), (std::vector<std::string>{"Leaf", "Worm"}));
    auto redProbes = probes(red);
    // The object's TestProbe entry patches the first probe of the copy, so there are still two and
    // not three.
    ASSERT_EQ(redProbes.size(), 2u);
    EXPECT_EQ(redProbes[0]->count, 1);      // kept from the template
    EXPECT_EQ(redProbes[0]->label, "red");  // patched by the object
    EXPECT_EQ(redProbes[1]->count, 2);      // the second of its type is untouched
    // This probe wrote no label in the template. It would read "red" if the patch had been applied
    // to each component of the type.
    EXPECT_EQ(redProbes[1]->label, "");
    // The root of Apple has no TestMarker, only its Leaf does, so here the entry adds a component
    // instead of patching one.
    EXPECT_TRUE(red.getComponent<TestMarker>());
    // The copy in the scene has woken, in contrast to the stored template checked above.
    EXPECT_TRUE(redProbes[0]->awoken());
    // References inside the template point into the copy.
    GameObject& redLeaf = get("Table/Red Apple/Leaf");
    EXPECT_EQ(redProbes[0]->target.get(), &redLeaf);
    // "." is the root of the template, and the field's type then selects a TestProbe on it. With
    // two of them there, the first is taken.
    EXPECT_EQ(redProbes[0]->partner.get(), redProbes[0]);
    ASSERT_EQ(redProbes[0]->points.size(), 2u);
    EXPECT_EQ(redProbes[0]->points[0].get(), &red);
    EXPECT_EQ(redProbes[0]->points[1].get(), &redLeaf);

    EXPECT_EQ(r.roots[1]->name, "Apple");  // the template's name, without " (Clone)"

    GameObject& basket = *r.roots[2];
    EXPECT_EQ(basket.name, "Basket");
    // The key "active" sits beside "template" in the object, so it changes this copy and not the
    // stored Basket.
    EXPECT_FALSE(basket.activeSelf());
    GameObject& inner = get("Basket/Inner Apple");
    EXPECT_EQ(inner.transform().localPosition(), Vec3(1, 0, 0));
    TestProbe* basketProbe = basket.getComponent<TestProbe>();
    // Copying does not redirect this one: it still names the stored Apple, even though Basket
    // holds a copy of Apple as a child.
    EXPECT_EQ(basketProbe->prefab.get(), apple);
    EXPECT_EQ(basketProbe->target.get(), &get("Basket/Inner Apple/Leaf"));
    // Copied twice (Apple into Basket, Basket into the scene), still its own leaf.
    EXPECT_EQ(probes(inner)[0]->target.get(), &get("Basket/Inner Apple/Leaf"));
}

// The file writes the base and derived fields side by side in one component, with nothing to tell
// them apart.
TEST_F(SceneFileTest, DerivedTypesLoadTheFieldsOfTheirBase) {
    auto r = build(R"({"scene": "I", "objects": [
      {"name": "D", "components": [{"type": "TestDerived", "baseValue": 7, "extra": 1.5, "baseTarget": "D"}]}]})");
    ASSERT_TRUE(r.ok) << r.error;
    auto* d = get("D").getComponent<TestDerived>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->baseValue, 7);
    EXPECT_FLOAT_EQ(d->extra, 1.5f);
    // The path names the very object that holds the component, which works because references are
    // resolved after the objects exist.
    EXPECT_EQ(d->baseTarget.get(), &get("D"));
}

TEST_F(SceneFileTest, LoadsThroughTheWorld) {
    // Goes through the scenario and not through build(), so the outcome is a bool and the log, and
    // there is no result object to read.
    ASSERT_TRUE(scenario.loadText(R"({"scene": "Via World",
      "sortingLayers": ["Back", "Default", "Front"],
      "templates": {"Apple": {"components": [{"type": "TestProbe"}]}},
      "objects": [{"template": "Apple", "name": "A"}]})"));
    // The order of the file is kept, and Default may stand between other layers.
    EXPECT_EQ(SortingLayers::all(), (std::vector<std::string>{"Back", "Default", "Front"}));
    EXPECT_TRUE(get("A").getComponent<TestProbe>()->awoken());
    // Loading wakes what is in the scene, but the stored template stays asleep on this route as
    // well.
    EXPECT_FALSE(world().findTemplate("Apple")->getComponent<TestProbe>()->awoken());

    // The bad key makes the load return false, and the reason can then be found only in the log.
    EXPECT_FALSE(scenario.loadText(R"({"scene": "Broken", "objects": [{"name": "X", "colour": 1}]})"));
    EXPECT_TRUE(Log::contains("unknown key \"colour\""));
}

TEST_F(SceneFileTest, ABadFileGivesOneClearErrorAndBuildsNothing) {
    // One bad file with the pieces of text its error must hold. The pieces are looked for one by
    // one, so their order in the message is free.
    struct Case {
        const char* what;
        // Owns its text, since many cases are joined together at run time and a plain pointer into
        // such a temporary would dangle.
        std::string text;
        std::vector<std::string> fragments;
    };
    // The probe object sits in "Room/Shelf" so messages must name the full path.
    auto inShelf = [](const std::string& component) {
        // The spaces and line break in this text count. The second line has 18 spaces and then 33
        // characters up to the bracket, so the component begins at column 52, the number one case
        // below expects. Changing the layout here means changing that number.
        return R"({"scene": "S", "templates": {"Apple": {}}, "objects": [{"name": "Room", "children": [
                  {"name": "Shelf", "components": [)" +
               component + R"(]}]}, {"name": "Floor"}]})";
    };
    // Puts the fields after the type and a comma, so the argument must hold at least one field. An
    // empty one would leave a trailing comma and test bad JSON instead.
    auto probeCase = [&](const std::string& fields) {
        return inShelf(R"({"type": "TestProbe", )" + fields + "}");
    };
    // Positions count from 1: in the 1e999 case the number itself starts at column 55. List items
    // count from 0, so the "x" in [1, "x"] is item 1 and the first unnamed object is objects[0].
    // Inside a template "." stands for its root, so the child Leaf is reported as "./Leaf". The
    // cases go from the file as a whole to object keys, components, field values, references and
    // templates.
    const Case cases[] = {
        {"bad JSON syntax",
         "{\n  \"scene\": \"S\",\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
         {"test.json: line 4, column", "not valid JSON"}},
        {"number too large",
         R"({"scene": "S", "objects": [{"name": "A", "position": [1e999, 0]}]})",
         {"test.json: line 1, column 55: not valid JSON", "number overflow"}},
        {"not an object", "[1, 2]", {"a scene file is a JSON object"}},
        {"missing scene name", R"({"objects": []})", {"missing \"scene\""}},
        {"empty scene name", R"({"scene": "", "objects": []})", {"missing \"scene\""}},
        {"unknown top-level key",
         R"({"scene": "S", "object": []})",
         {"unknown key \"object\"", "top of the file"}},
        {"objects not a list", R"({"scene": "S", "objects": {}})", {"key \"objects\"", "list"}},
        {"sorting layers not names", R"({"scene": "S", "sortingLayers": [1]})", {"key \"sortingLayers\""}},
        {"unknown object key",
         R"({"scene": "S", "objects": [{"name": "Room", "positon": [0, 0]}]})",
         {"object \"Room\"", "unknown key \"positon\""}},
        {"bad position",
         R"({"scene": "S", "objects": [{"name": "Room", "position": [1]}]})",
         {"object \"Room\"", "key \"position\"", "[x, y]"}},
        {"bad scale",
         R"({"scene": "S", "objects": [{"name": "Room", "scale": "big"}]})",
         {"object \"Room\"", "key \"scale\""}},
        {"unknown layer",
         R"({"scene": "S", "objects": [{"name": "Room", "layer": "Lava"}]})",
         {"key \"layer\"", "unknown layer \"Lava\""}},
        {"name not a string",
         R"({"scene": "S", "objects": [{"name": 5}]})",
         {"object \"objects[0]\"", "key \"name\""}},
        {"children not a list",
         R"({"scene": "S", "objects": [{"name": "Room", "children": {}}]})",
         {"object \"Room\"", "key \"children\""}},
        {"unknown component type",
         inShelf(R"({"type": "Nope"})"),
         {"test.json: line 2, column 52: object \"Room/Shelf\"", "unknown component type \"Nope\""}},
        {"component without a type",
         inShelf(R"({"count": 1})"),
         {"object \"Room/Shelf\"", "missing \"type\""}},
        {"transform as a component", inShelf(R"({"type": "Transform"})"), {"position, rotation and scale"}},
        {"abstract type", inShelf(R"({"type": "TestAbstract"})"), {"component \"TestAbstract\"", "abstract"}},
        {"unknown field",
         probeCase(R"("spede": 1)"),
         {"object \"Room/Shelf\"", "component \"TestProbe\"", "field \"spede\"", "unknown field", "speed"}},
        {"enabled not a bool", probeCase(R"("enabled": 1)"), {"field \"enabled\"", "true or false"}},
        {"int given a fraction",
         probeCase(R"("count": 1.5)"),
         {"object \"Room/Shelf\"", "component \"TestProbe\"", "field \"count\"", "whole number"}},
        {"uint given a negative", probeCase(R"("bits": -1)"), {"field \"bits\"", "whole number"}},
        {"bool given a number", probeCase(R"("flag": 1)"), {"field \"flag\"", "true or false"}},
        {"float given a string", probeCase(R"("speed": "fast")"), {"field \"speed\"", "expected a number"}},
        {"string given a number", probeCase(R"("label": 3)"), {"field \"label\"", "expected a string"}},
        {"Vec2 with one number", probeCase(R"("point": [1])"), {"field \"point\"", "[x, y]"}},
        {"Vec3 with four numbers", probeCase(R"("place": [1, 2, 3, 4])"), {"field \"place\"", "[x, y, z]"}},
        {"rotation as a pair", probeCase(R"("turn": [1, 2])"), {"field \"turn\"", "rotation"}},
        {"rotation all zeros",
         probeCase(R"("turn": {"x": 0, "y": 0, "z": 0, "w": 0})"),
         {"field \"turn\"", "zeros"}},
        {"short hex colour", probeCase(R"("tint": "#12345")"), {"field \"tint\"", "colour"}},
        {"colour not hex", probeCase(R"("tint": "#gg0000")"), {"field \"tint\"", "colour"}},
        {"colour out of range", probeCase(R"("tint": [2, 0, 0])"), {"field \"tint\"", "from 0 to 1"}},
        {"unknown layer in a mask",
         probeCase(R"("mask": ["Default", "Nope"])"),
         {"field \"mask\"", "unknown layer \"Nope\""}},
        {"picture given a number", probeCase(R"("picture": 5)"), {"field \"picture\"", "picture"}},
        {"unknown enum value",
         probeCase(R"("mood": "Grumpy")"),
         {"field \"mood\"", "unknown value \"Grumpy\"", "Calm, Happy, Sleepy"}},
        {"enum given a fraction", probeCase(R"("mood": 0.5)"), {"field \"mood\"", "whole number"}},
        {"bad item in a list", probeCase(R"("weights": [1, "x"])"), {"field \"weights\"", "item 1"}},
        {"list given a number", probeCase(R"("switches": 1)"), {"field \"switches\"", "list"}},
        {"dangling reference",
         probeCase(R"("target": "Room/Shelff")"),
         {"object \"Room/Shelf\"", "component \"TestProbe\"", "field \"target\"",
          "no object \"Shelff\" under \"Room\""}},
        {"dangling top-level reference",
         probeCase(R"("target": "Nowhere")"),
         {"field \"target\"", "no object \"Nowhere\" at the top of the file"}},
        {"dangling reference in a list",
         probeCase(R"("points": ["Floor", "Ceiling"])"),
         {"field \"points\"", "\"Ceiling\""}},
        {"reference with an empty part",
         probeCase(R"("target": "Room//Shelf")"),
         {"field \"target\"", "empty part"}},
        {"reference of the wrong kind", probeCase(R"("target": 3)"), {"field \"target\"", "reference"}},
        {"reference object without template",
         probeCase(R"("target": {"where": "Room"})"),
         {"field \"target\"", "a reference is a path string or {\"template\""}},
        {"component reference to an object without it",
         probeCase(R"("partner": "Floor")"),
         {"field \"partner\"", "no component of the wanted type"}},
        {"reference to an unknown template",
         probeCase(R"("prefab": {"template": "Pear"})"),
         {"field \"prefab\"", "unknown template \"Pear\""}},
        {"template path outside a template",
         probeCase(R"("target": "./Room")"),
         {"field \"target\"", "only templates use"}},
        {"unknown template",
         R"({"scene": "S", "objects": [{"name": "Room", "template": "Pear"}]})",
         {"object \"Room\"", "key \"template\"", "unknown template \"Pear\""}},
        {"template built from itself",
         R"({"scene": "S", "templates": {"A": {"template": "B"}, "B": {"children": [{"template": "A"}]}}})",
         {"built from itself"}},
        {"template path into the scene that the copy's scene lacks",
         R"({"scene": "S", "templates": {"Apple": {"children": [{"name": "Leaf"}],
             "components": [{"type": "TestProbe", "target": "Leaf"}]}}, "objects": [{"template": "Apple"}]})",
         {"template \"Apple\"", "object \".\"", "field \"target\"", "copy \"Apple\"", "no object \"Leaf\""}},
        {"dangling path inside a template",
         R"({"scene": "S", "templates": {"Apple": {"children": [{"name": "Leaf"}],
             "components": [{"type": "TestProbe", "target": "./Stem"}]}}})",
         {"template \"Apple\"", "no object \"Stem\" under \".\""}},
        {"bad field in a template's child",
         R"({"scene": "S", "templates": {"Apple": {"children": [{"name": "Leaf",
             "components": [{"type": "TestProbe", "count": "many"}]}]}}})",
         {"template \"Apple\"", "object \"./Leaf\"", "field \"count\""}},
        {"error after a template was copied",
         R"({"scene": "S", "templates": {"Apple": {"components": [{"type": "TestProbe"}]}},
             "objects": [{"template": "Apple", "name": "A"}, {"name": "B", "rotation": "left"}]})",
         {"object \"B\"", "key \"rotation\""}},
    };
    for (const Case& c : cases) {
        // Adds the case's label to each failure in this round, since the checks below are the same
        // lines for all cases.
        SCOPED_TRACE(c.what);
        // Both counts are taken afresh just before the build, so a case that leaves something
        // behind does not make the later ones fail too.
        size_t live = Object::liveCount();
        size_t roots = world().roots().size();
        auto r = build(c.text);
        EXPECT_FALSE(r.ok);
        // The message must begin with the name of the file, not merely contain it.
        EXPECT_TRUE(r.error.starts_with("test.json: ")) << r.error;
        for (auto& f : c.fragments)
            EXPECT_NE(r.error.find(f), std::string::npos) << "missing \"" << f << "\" in: " << r.error;
        EXPECT_TRUE(r.roots.empty());
        // Guards against a root that stays in the world although the result lists none.
        EXPECT_EQ(world().roots().size(), roots);
        // Counts live objects wherever they hang, so it also catches components and stored
        // templates that the root count misses.
        EXPECT_EQ(Object::liveCount(), live) << "objects were left behind";
        // Many cases declare a valid Apple, and the last one fails only after copying it. A failed
        // build must take back stored templates too, not just scene objects.
        EXPECT_EQ(world().findTemplate("Apple"), nullptr);
    }
}

TEST_F(SceneFileTest, DeclaredNameReadsOnlyTheName) {
    std::string err;
    // "bad" is not a known object key and a full build would refuse it. The name still comes back,
    // so the objects are not checked here.
    EXPECT_EQ(SceneFile::declaredName(R"({"scene": "Market", "objects": [{"bad": 1}]})", "m.json", &err),
              "Market");
    // An empty result is the sign of failure, and the reason goes to err. That is unambiguous
    // because an empty scene name is itself refused.
    EXPECT_EQ(SceneFile::declaredName(R"({"objects": []})", "m.json", &err), "");
    EXPECT_NE(err.find("m.json: missing \"scene\""), std::string::npos) << err;
    // Broken JSON gives the same empty result, but here the message carries a line number after
    // the file name.
    EXPECT_EQ(SceneFile::declaredName("{", "m.json", &err), "");
    EXPECT_NE(err.find("m.json: line 1"), std::string::npos) << err;
}

// Points the asset code at a content folder of the test's own, so that only template files the
// test writes are found there.
class SharedTemplatesTest : public SceneFixture {
protected:
    // The content folder itself. The template files go one level down, in "templates".
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::path(scenario.dataDir()) / "content";
        // Makes both levels. Opening a file for writing does not create folders, so without this
        // write() would leave nothing on disk.
        std::filesystem::create_directories(dir / "templates");
        Assets::setContentDir(dir.string());
    }
    // The content folder is set without naming a world or fixture, so it would outlast the test
    // and send later ones to this folder. GoogleTest calls this after a failed ASSERT as well.
    void TearDown() override { Assets::setContentDir(pb::test::repoPath("content")); }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the loader reads it.
        std::ofstream(dir / "templates" / name) << text;
    }
};

// The scene, the shared files and the broken ones all meet here. The scene's Apple must win by
// name, shared templates must still be built from shared ones, and a bad file must cost only
// itself and what depends on it.
TEST_F(SharedTemplatesTest, LoadFromTheContentFolderAndGiveWayToTheScenesOwn) {
    // Basket is built from Apple, which a later file declares: built on demand.
    write("a_basket.json", R"({"template": "Basket", "children": [{"template": "Apple"}],
        "components": [{"type": "TestProbe", "label": "shared basket", "target": "./Apple"}]})");
    write("b_apple.json",
          R"({"template": "Apple", "components": [{"type": "TestProbe", "label": "shared apple"}]})");
    // This file is valid JSON with a bad component, unlike the fifth, which cannot be parsed. The
    // two fail at different stages and must both be reported.
    write("c_broken.json", R"({"template": "Broken", "components": [{"type": "Nope"}]})");
    // The second Apple must come after b_apple.json, as the test expects this file to be refused
    // and the earlier one kept. The letters in front of the names keep that order plain.
    write("d_apple_again.json", R"({"template": "Apple"})");
    write("e_bad_json.json", "{ nope");
    write("f_needs_broken.json", R"({"template": "NeedsBroken", "children": [{"template": "Broken"}]})");
    // A shared template built from another names it "base"; the rest patches the copy.
    write("g_green_apple.json", R"({"template": "Green Apple", "base": "Apple", "tag": "green",
        "components": [{"type": "TestProbe", "count": 3}]})");

    ASSERT_TRUE(scenario.loadText(R"({"scene": "Shared",
      "templates": {"Apple": {"components": [{"type": "TestProbe", "label": "scene apple"}]}},
      "objects": [{"template": "Apple", "name": "A"}, {"template": "Basket", "name": "B"}]})"));

    // Both Apples have the same name, so the label is what tells which one was used.
    EXPECT_EQ(probe("A").label, "scene apple");
    EXPECT_EQ(probe("B").label, "shared basket");
    // The child of the shared Basket comes from the shared Apple, although the scene has its own
    // template of that name.
    EXPECT_EQ(probe("B/Apple").label, "shared apple");
    // "./Apple" points at the child inside this copy of Basket, even though it came from another
    // file.
    EXPECT_EQ(probe("B").target.get(), &get("B/Apple"));
    EXPECT_EQ(world().findTemplate("Apple")->getComponent<TestProbe>()->label, "scene apple");

    GameObject* green = world().findTemplate("Green Apple");
    ASSERT_NE(green, nullptr);
    // The copy takes the name declared in "template", not that of its base.
    EXPECT_EQ(green->name, "Green Apple");
    EXPECT_EQ(green->tag, "green");
    // The label is kept from the base, while the count of 3 below comes from the patch. It also
    // shows that "base" means the shared Apple and not the scene's.
    EXPECT_EQ(green->getComponent<TestProbe>()->label, "shared apple");
    EXPECT_EQ(green->getComponent<TestProbe>()->count, 3);

    EXPECT_EQ(world().findTemplate("Broken"), nullptr);
    // The file itself is sound, but its child cannot be built, so the failure passes on to it.
    EXPECT_EQ(world().findTemplate("NeedsBroken"), nullptr);
    // Column 39 is the opening brace of the component. Keep these log checks after the lookups
    // above: shared templates are built when first wanted, so a build error may not have been
    // logged earlier.
    EXPECT_TRUE(
        Log::contains("templates/c_broken.json: line 1, column 39: template \"Broken\": object \".\": component \"Nope\""));
    EXPECT_TRUE(Log::contains("templates/f_needs_broken.json"));
    EXPECT_TRUE(Log::contains("templates/d_apple_again.json: template \"Apple\" is already declared"));
    EXPECT_TRUE(Log::contains("templates/e_bad_json.json: line 1"));

    // Once per World: a second call stores nothing more.
    size_t live = Object::liveCount();
    SceneFile::loadSharedTemplates(world());
    EXPECT_EQ(Object::liveCount(), live);
}

TEST_F(SharedTemplatesTest, EachIsBuiltWhenFirstWantedAndOfSharedOnes) {
    write("a_basket.json", R"({"template": "Basket", "children": [{"template": "Apple"}]})");
    write("b_apple.json",
          R"({"template": "Apple", "components": [{"type": "TestProbe", "label": "shared apple"}]})");
    write("c_crate.json", R"({"template": "Crate", "components": [{"type": "TestProbe", "label": "crate"}]})");
    // The scene uses only Crate, and has an Apple of its own.
    ASSERT_TRUE(scenario.loadText(R"({"scene": "Shared",
      "templates": {"Apple": {"components": [{"type": "TestProbe", "label": "scene apple"}]}},
      "objects": [{"template": "Crate", "name": "C"}]})"));
    // Crate is named by the scene, so loading the scene had to build it.
    EXPECT_EQ(probe("C").label, "crate");
    // Looks through the list of stored templates because findTemplate would build a missing one
    // and so change what is being checked. The shared flag matters too: by name alone, the scene's
    // own Apple would count.
    auto stored = [&](const std::string& name) {
        for (auto& t : world().templates())
            if (t.shared && t.name == name) return true;
        return false;
    };
    EXPECT_TRUE(stored("Crate"));
    EXPECT_FALSE(stored("Basket"));
    // The scene's own Apple is stored, but the shared one is not, since nothing has asked for it
    // or for Basket yet.
    EXPECT_FALSE(stored("Apple"));

    // Asked for while the scene runs: built now, of the shared Apple.
    GameObject* basket = world().findTemplate("Basket");
    ASSERT_NE(basket, nullptr);
    EXPECT_TRUE(stored("Basket"));
    GameObject* copy = world().instantiate(*basket);
    ASSERT_NE(copy, nullptr);
    // An ASSERT, as the next line takes child 0 without asking whether there is one.
    ASSERT_EQ(copy->transform().childCount(), 1u);
    EXPECT_EQ(copy->transform().child(0)->gameObject().getComponent<TestProbe>()->label, "shared apple");
    // The scene's own Apple still wins a lookup by name; built once.
    EXPECT_EQ(world().findTemplate("Apple")->getComponent<TestProbe>()->label, "scene apple");
    // Counted after Basket and its copy were made, so the lookup below has to return the stored
    // one without creating anything.
    size_t live = Object::liveCount();
    EXPECT_EQ(world().findTemplate("Basket"), basket);
    EXPECT_EQ(Object::liveCount(), live);
}

// Builds the examples of the page as they are printed there, so a change to the format that the
// page does not follow fails here.
TEST_F(SceneFileTest, TheExamplesOfTheFormatPageBuild) {
    // If the page cannot be opened, the text stays empty, no block is found, and the count check
    // below fails.
    std::ifstream in(pb::test::repoPath("docs/scene-format.md"));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string page = ss.str();
    std::vector<std::string> blocks;
    for (size_t at = page.find("```json\n"); at != std::string::npos; at = page.find("```json\n", at)) {
        // Skips the opening fence: three backticks, "json" and the line break make 8 characters.
        // The next search starts from here, so the same fence is not found twice.
        at += 8;
        size_t end = page.find("```", at);
        // The length stops just before the closing fence. With no closing fence, substr would take
        // the rest of the page.
        blocks.push_back(page.substr(at, end - at));
    }
    // At least a scene, Coin and Big Coin are needed. It must stop the test, as blocks[0] is read
    // next.
    ASSERT_GE(blocks.size(), 3u);

    // The first JSON example on the page has to be a whole scene with Red Apple under Room.
    // Putting another example before it breaks this test.
    auto r = build(blocks[0], "scene-format.md");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(get("Room/Red Apple").getComponent<SpriteRenderer>());
    // The template files: Coin, then Big Coin built from it.
    auto blockStarting = [&](const std::string& start) {
        // Matches the exact opening text, spaces included. The closing quote after the name in the
        // calls below keeps Coin from matching a longer name that begins with it.
        for (auto& b : blocks)
            if (b.starts_with(start)) return b;
        // FAIL() returns without a value and cannot be used in a lambda that returns a string, so
        // the failure is added and the function goes on.
        ADD_FAILURE() << "no example starting " << start;
        // Spelled as a std::string because both returns must give the lambda the same type.
        return std::string();
    };
    // Unlike build(), this takes the text of one template file and stores the result in the world.
    auto t = SceneFile::buildTemplate(world(), blockStarting(R"({"template": "Coin")"), "scene-format.md");
    ASSERT_TRUE(t.ok) << t.error;
    // The root handed back is the stored template itself, which is how the next build can find it
    // by name.
    EXPECT_EQ(world().findTemplate("Coin"), t.roots.front());
    // Needs the same world as the build above, and must come after it.
    auto big = SceneFile::buildTemplate(world(), blockStarting(R"({"template": "Big Coin")"), "scene-format.md");
    ASSERT_TRUE(big.ok) << big.error;
    EXPECT_EQ(big.roots.front()->name, "Big Coin");
    EXPECT_TRUE(big.roots.front()->getComponent<SpriteRenderer>());
}
