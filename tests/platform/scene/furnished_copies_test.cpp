// Furnishing copies of templates in scene files: children patched, added and
// left out by name; templates whose values are worked out for each copy
// (paths into the scene, list selectors, the depth rule), copies made by
// code included; parallel lists; components other than the first of their
// type; and the errors of each.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "scene_fixture.h"

using namespace pb;
using namespace scene_test;

namespace {

// Gives the direct children only, in child order and with repeated names kept, so a comparison
// shows where a child was added or left out.
std::vector<std::string> childNames(const GameObject& g) {
    std::vector<std::string> out;
    for (auto* c : g.transform().children()) out.push_back(c->gameObject().name);
    return out;
}

// A shelf with two spots (each with a label), used by most cases below.
const char* kShelfTemplate = R"("Shelf": {"tag": "shelf", "children": [
      {"name": "Spot", "position": [-1, 0], "children": [{"name": "Label", "tag": "label"}]},
      {"name": "Spot", "position": [1, 0], "children": [{"name": "Label", "tag": "label"}]},
      {"name": "Sign", "components": [{"type": "TestProbe", "count": 1}, {"type": "TestProbe", "count": 2}]}]})";

// Both arguments are bare JSON: objects is the inside of the "objects" array, and moreTemplates
// holds further "name": {...} members. The comma is written only when there are more templates,
// since a trailing one would break the JSON.
std::string sceneWith(const std::string& objects, const std::string& moreTemplates = "") {
    return std::string(R"({"scene": "S", "templates": {)") + kShelfTemplate +
           (moreTemplates.empty() ? "" : ", " + moreTemplates) + R"(}, "objects": [)" + objects + "]}";
}

// Turns a load into a string that is empty on success, so a test can compare it with "" and see
// the message when the load fails.
class LoadingFixture : public SceneFixture {
protected:
    // Loads a scene as the World does (the one before goes): "" or the error.
    std::string load(const std::string& text) {
        // Without this, an error left from an earlier load could be returned as the reason for
        // this one.
        Log::clearRecorded();
        if (scenario.loadText(text)) return "";
        auto& lines = Log::recorded();
        // Searched from the end, so that of several errors the latest is returned, and later lines
        // of other levels are passed over.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->level == LogLevel::Error) return it->text;
        // A failed load must not give an empty string, because callers take that as success.
        return "failed without a message";
    }
};

// A depth rule easy to check by hand: the order is -100 y, the size 1 - y / 10.
class DepthRuleFixture : public LoadingFixture {
protected:
    // The rule is held by SceneFile and not by the world, so it is swapped for the length of one
    // test and the one in force before is kept.
    void SetUp() override {
        saved = SceneFile::setDepthRule(
            {[](const GameObject& g, const std::vector<GameObject*>&) {
                 // Rounded rather than cut off, so a product that falls just short of a whole
                 // number still gives the expected order. World height -2 gives 200.
                 return static_cast<int>(std::lround(-100 * g.transform().position().y));
             },
             [](const GameObject& g, const std::vector<GameObject*>&) {
                 // Objects lower down are larger: height -2 gives 1 + 0.2 = 1.2, and height 0
                 // gives exactly 1.
                 return 1 - g.transform().position().y / 10;
             }});
    }
    // Puts the earlier rule back even when the test itself has set another one, so later tests
    // don't inherit it.
    void TearDown() override { SceneFile::setDepthRule(saved); }
    SceneFile::DepthRule saved;
};

}  // namespace

class FurnishedCopiesTest : public LoadingFixture {};

TEST_F(FurnishedCopiesTest, ChildrenOfACopyArePatchedAddedAndLeftOutByName) {
    // One way of furnishing a shelf: the text put inside "children", the child names expected in
    // order, and a closer look where names alone don't show the result.
    struct Case {
        const char* what;
        const char* children;
        std::vector<std::string> expectNames;
        // May be null, when the list of names already proves the case.
        std::function<void(GameObject&)> check;
    };
    std::vector<Case> cases{
        {"no children given: the template's own", "", {"Spot", "Spot", "Sign"}, nullptr},
        {"a matching name patches that child",
         R"({"name": "Sign", "tag": "big", "position": [0, 2]})",
         {"Spot", "Spot", "Sign"},
         [](GameObject& s) {
             // Sign is child 2, after the two Spots. A patch must leave it in that place and not
             // move it to the end.
             GameObject& sign = s.transform().children()[2]->gameObject();
             EXPECT_EQ(sign.tag, "big");
             // The two numbers given replace x and y, and z is 0.
             EXPECT_EQ(sign.transform().localPosition(), Vec3(0, 2, 0));
         }},
        {"the second entry of a name patches the second child of that name",
         R"({"name": "Spot"}, {"name": "Spot", "position": [3, 0]})",
         {"Spot", "Spot", "Sign"},
         [](GameObject& s) {
             // The first entry has only a name. It changes nothing but uses up the first Spot, so
             // the second entry lands on the other one: -1 stays and 1 becomes 3.
             EXPECT_EQ(s.transform().children()[0]->localPosition(), Vec3(-1, 0, 0));
             EXPECT_EQ(s.transform().children()[1]->localPosition(), Vec3(3, 0, 0));
         }},
        {"a new name adds a child after the template's",
         R"({"name": "Spot 3", "position": [2, 0]})",
         {"Spot", "Spot", "Sign", "Spot 3"},
         nullptr},
        {"remove leaves a child out",
         R"({"name": "Sign", "remove": true})",
         {"Spot", "Spot"},
         nullptr},
        {"patches reach any depth",
         R"({"name": "Spot", "children": [{"name": "Label", "tag": "price"}, {"name": "Price Tag"}]})",
         {"Spot", "Spot", "Sign"},
         [](GameObject& s) {
             GameObject& spot = s.transform().children()[0]->gameObject();
             EXPECT_EQ(childNames(spot), (std::vector<std::string>{"Label", "Price Tag"}));
             EXPECT_EQ(spot.transform().children()[0]->gameObject().tag, "price");
             // Only one Spot entry was given, so the second Spot keeps the template's label as it
             // was.
             EXPECT_EQ(s.transform().children()[1]->children()[0]->gameObject().tag, "label");
         }},
        {"components of a patched child by type and position",
         R"({"name": "Sign", "components": [{"type": "TestProbe"}, {"type": "TestProbe", "count": 20},
                                            {"type": "TestProbe", "count": 30}]})",
         {"Spot", "Spot", "Sign"},
         [](GameObject& s) {
             // Entries of one type are matched by position. The first has no values and leaves
             // count 1, the second turns 2 into 20, and the third has no partner among the
             // template's two and is added with 30.
             auto probes = s.transform().children()[2]->gameObject().getComponents<TestProbe>();
             ASSERT_EQ(probes.size(), 3u);
             EXPECT_EQ(probes[0]->count, 1);
             EXPECT_EQ(probes[1]->count, 20);
             EXPECT_EQ(probes[2]->count, 30);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With no children text the key is left out altogether, which is a different case from an
        // empty list.
        std::string kids = *c.children ? std::string(R"(, "children": [)") + c.children + "]" : "";
        // Each load replaces the scene before it, so "My Shelf" is found afresh for every case and
        // nothing is carried over.
        ASSERT_EQ(load(sceneWith(R"({"template": "Shelf", "name": "My Shelf")" + kids + "}")), "");
        GameObject& s = get("My Shelf");
        EXPECT_EQ(childNames(s), c.expectNames);
        if (c.check) c.check(s);
    }
}

TEST_F(FurnishedCopiesTest, PathsIntoAPatchedCopyAndItsAddedChildrenResolve) {
    auto r = build(sceneWith(R"(
      {"template": "Shelf", "name": "My Shelf", "children": [{"name": "Extra"}]},
      {"name": "P", "components": [{"type": "TestProbe", "target": "My Shelf/Extra",
                                    "points": ["My Shelf/Spot/Label", "My Shelf/Sign"]}]})"));
    ASSERT_TRUE(r.ok) << r.error;
    // Extra exists only because the copy was patched, so paths must be resolved after the children
    // of copies have been added.
    EXPECT_EQ(probe().target.get(), &get("My Shelf/Extra"));
    ASSERT_EQ(probe().points.size(), 2u);
    EXPECT_EQ(probe().points[0]->tag, "label");
}

TEST_F(FurnishedCopiesTest, TemplatesMayReferToTheScenesObjectsForEachCopy) {
    // The template refers to "Room/Bin" of whatever scene the copy is made in.
    auto r = build(sceneWith(R"(
      {"name": "Room", "children": [{"name": "Bin"}]},
      {"template": "Toy", "name": "Toy 1"},
      {"template": "Toy", "name": "Toy 2", "components": [{"type": "TestProbe", "target": "Room"}]})",
                             R"("Toy": {"components": [{"type": "TestProbe", "target": "Room/Bin",
                                                         "points": ["./Wheel", "Room/Bin"]}],
                                         "children": [{"name": "Wheel"}]})"));
    ASSERT_TRUE(r.ok) << r.error;
    GameObject& bin = get("Room/Bin");
    EXPECT_EQ(probe("Toy 1").target.get(), &bin);
    ASSERT_EQ(probe("Toy 1").points.size(), 2u);
    // A path starting with "./" begins at the copy that holds the component, while "Room/Bin"
    // beside it begins at the scene. One list may mix both.
    EXPECT_EQ(probe("Toy 1").points[0].get(), &get("Toy 1/Wheel"));
    EXPECT_EQ(probe("Toy 1").points[1].get(), &bin);
    // A value written on the copy wins over the template's.
    EXPECT_EQ(probe("Toy 2").target.get(), &get("Room"));
    // Toy 2 writes only "target", so "points" still comes from the template and is worked out
    // against Toy 2's own Wheel, not Toy 1's.
    EXPECT_EQ(probe("Toy 2").points[0].get(), &get("Toy 2/Wheel"));

    // A copy made by game code while the scene runs is worked out the same way.
    GameObject* made = world().instantiate(*world().findTemplate("Toy"));
    ASSERT_NE(made, nullptr);
    TestProbe* p = made->getComponent<TestProbe>();
    EXPECT_EQ(p->target.get(), &bin);
    // Wheel is the template's only child, so it is child 0 of the new copy. It is reached from the
    // copy itself, without relying on a path by name.
    EXPECT_EQ(p->points[0].get(), &made->transform().children()[0]->gameObject());
}

TEST_F(FurnishedCopiesTest, AScenePathMissingForACopyIsAnErrorNamingTheCopyAndTheField) {
    const char* toy = R"("Toy": {"components": [{"type": "TestProbe", "target": "Room/Bin"}]})";
    // Room is there but has no Bin, so the path fails at its second step and the message must name
    // "Bin", along with the copy and the field being filled.
    std::string error = load(sceneWith(R"({"name": "Room"}, {"template": "Toy", "name": "Toy 1"})", toy));
    EXPECT_NE(error.find("copy \"Toy 1\""), std::string::npos) << error;
    EXPECT_NE(error.find("field \"target\""), std::string::npos) << error;
    EXPECT_NE(error.find("no object \"Bin\""), std::string::npos) << error;

    // From code: the copy is made, the field stays empty, and the log says why.
    ASSERT_EQ(load(sceneWith(R"({"name": "Room"})", toy)), "");
    // Cleared after the load, so the lines checked below can only come from making the copy.
    Log::clearRecorded();
    GameObject* made = world().instantiate(*world().findTemplate("Toy"));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->getComponent<TestProbe>()->target);
    EXPECT_TRUE(Log::contains("field \"target\""));
    EXPECT_TRUE(Log::contains("no object \"Bin\""));
}

TEST_F(FurnishedCopiesTest, SelectorsGiveListsInChildOrder) {
    auto r = build(sceneWith(R"(
      {"name": "Room", "children": [
        {"name": "A", "tag": "spot", "components": [{"type": "TestMarker"}], "children": [{"name": "A1", "tag": "spot"}]},
        {"name": "B"},
        {"name": "C", "tag": "spot", "components": [{"type": "TestMarker"}]}]},
      {"name": "P", "components": [{"type": "TestProbe", "points": {"childrenOf": "Room"}}]},
      {"name": "Q", "components": [{"type": "TestProbe", "points": {"childrenOf": "Room", "tag": "spot", "recursive": true}}]},
      {"name": "L", "components": [{"type": "TestLists", "markers": {"childrenOf": "Room", "component": "TestMarker"}}]},
      {"name": "Shelf Row", "children": [{"name": "S1"}, {"name": "S2"}]},
      {"name": "M", "components": [{"type": "TestProbe", "points": [
        "Room/B", {"childrenOf": "Shelf Row"}, {"childrenOf": "Room", "tag": "spot"}, "P"]}]})"));
    ASSERT_TRUE(r.ok) << r.error;
    // An empty reference is written as "-", so it would show up in the comparison at its place
    // instead of crashing the test.
    auto names = [](const std::vector<Ref<GameObject>>& l) {
        std::vector<std::string> out;
        for (auto& g : l) out.push_back(g ? g->name : "-");
        return out;
    };
    // Without "recursive" only direct children are picked, so A1, which lies under A, is missing.
    EXPECT_EQ(names(probe("P").points), (std::vector<std::string>{"A", "B", "C"}));
    // The recursive search takes a child's descendants before its next sibling, so A1 comes
    // between A and C. B is passed over because it lacks the tag.
    EXPECT_EQ(names(probe("Q").points), (std::vector<std::string>{"A", "A1", "C"}));
    // Selectors and paths in one list: each selector's picks in its place.
    EXPECT_EQ(names(probe("M").points), (std::vector<std::string>{"B", "S1", "S2", "A", "C", "P"}));
    // With "component" the selector skips children that don't have it. B has no TestMarker, so two
    // markers are found for three children, and C's is the second.
    auto& markers = get("L").getComponent<TestLists>()->markers;
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[1].get(), get("Room/C").getComponent<TestMarker>());
}

TEST_F(FurnishedCopiesTest, ATemplatesSelectorPicksEachCopysOwnParts) {
    // "spots" and "heights" are parallel lists and must have the same length. The template alone
    // fits, with two spots and two heights.
    const char* rack = R"("Rack": {"components": [{"type": "TestLists",
        "spots": {"childrenOf": "./Spots"}, "heights": [1, 2]}],
        "children": [{"name": "Spots", "children": [{"name": "S1"}, {"name": "S2"}]}]})";
    auto r = build(sceneWith(R"(
      {"template": "Rack", "name": "Plain"},
      {"template": "Rack", "name": "Longer", "children": [{"name": "Spots", "children": [{"name": "S3"}]}],
       "components": [{"type": "TestLists", "heights": [1, 2, 3]}]})",
                             rack));
    // Longer adds S3 to the spots and a third height. That this builds shows that lengths are
    // compared after the copy's own changes: three against three, and not three against the
    // template's two.
    ASSERT_TRUE(r.ok) << r.error;
    auto& plain = get("Plain").getComponent<TestLists>()->spots;
    ASSERT_EQ(plain.size(), 2u);
    // This list holds transforms, so the selector gives the transform of each child it picks
    // rather than the object.
    EXPECT_EQ(plain[1].get(), &get("Plain/Spots/S2").transform());
    auto& longer = get("Longer").getComponent<TestLists>()->spots;
    // The selector is worked out for each copy after its children are patched, so the added S3 is
    // picked too, behind the template's S1 and S2.
    ASSERT_EQ(longer.size(), 3u);
    EXPECT_EQ(longer[2].get(), &get("Longer/Spots/S3").transform());
}

TEST_F(FurnishedCopiesTest, AComponentOtherThanTheFirstOfItsTypeCanBeReferredTo) {
    auto r = build(sceneWith(R"(
      {"template": "Shelf", "name": "My Shelf"},
      {"name": "P", "components": [{"type": "TestProbe", "partner": {"path": "My Shelf/Sign", "index": 1}}]},
      {"name": "R", "components": [{"type": "TestProbe", "partner": {"path": "My Shelf/Sign"}}]})"));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(probe().partner);
    // Indexes start at 0 and count components of the wanted type, so index 1 is Sign's second
    // probe, whose count is 2.
    EXPECT_EQ(probe().partner->count, 2);
    // The same form without "index" means the first one.
    EXPECT_EQ(probe("R").partner->count, 1);
}

TEST_F(FurnishedCopiesTest, BadFurnishingGivesOneClearError) {
    // One faulty scene, with the pieces of text its error must contain. Pieces rather than whole
    // messages leave the wording around them free to change.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> mentions;
    };
    // The numbers sit just past what is allowed where that matters: Sign has probes 0 and 1, so
    // index 2 is the first that fails, and one child K gives one spot against two heights.
    std::vector<Case> cases{
        {"remove of a child the template does not have",
         sceneWith(R"({"template": "Shelf", "children": [{"name": "Door", "remove": true}]})"),
         {"key \"remove\"", "no child of this name"}},
        {"remove outside a copy", sceneWith(R"({"name": "A", "remove": true})"), {"only a child of a copy"}},
        {"remove with other keys",
         sceneWith(R"({"template": "Shelf", "children": [{"name": "Sign", "remove": true, "tag": "x"}]})"),
         {"no other keys"}},
        {"a patched child given a template",
         sceneWith(R"({"template": "Shelf", "children": [{"name": "Sign", "template": "Shelf"}]})"),
         {"patches the template's child \"Sign\""}},
        {"a typo in a patched child",
         sceneWith(R"({"template": "Shelf", "name": "S", "children": [{"name": "Sign", "tagg": "x"}]})"),
         {"object \"S/Sign\"", "unknown key \"tagg\""}},
        {"index beyond the components",
         sceneWith(R"({"template": "Shelf", "name": "S"},
                      {"name": "P", "components": [{"type": "TestProbe", "partner": {"path": "S/Sign", "index": 2}}]})"),
         {"field \"partner\"", "no index 2"}},
        {"index on an object reference",
         sceneWith(R"({"name": "P", "components": [{"type": "TestProbe", "target": {"path": "P", "index": 1}}]})"),
         {"field \"target\"", "picks a component"}},
        {"selector for a list of numbers",
         sceneWith(R"({"name": "P", "components": [{"type": "TestProbe", "weights": {"childrenOf": "P"}}]})"),
         {"field \"weights\"", "not of values"}},
        {"selector with an unknown key",
         sceneWith(R"({"name": "P", "components": [{"type": "TestProbe", "points": {"childrenOf": "P", "tags": "x"}}]})"),
         {"field \"points\"", "unknown key \"tags\""}},
        {"selector picking objects without the component",
         sceneWith(R"({"name": "P", "children": [{"name": "K"}],
                       "components": [{"type": "TestLists", "markers": {"childrenOf": "P"}}]})"),
         {"field \"markers\"", "no component of the wanted type", "add \"component\""}},
        {"parallel lists of different lengths",
         sceneWith(R"({"name": "P", "children": [{"name": "K"}],
                       "components": [{"type": "TestLists", "spots": {"childrenOf": "P"}, "heights": [1, 2]}]})"),
         {"object \"P\"", "\"spots\" and \"heights\"", "1 items", "has 2"}},
        {"nested too deep", [] {
             // Built by a function called on the spot, because the text is too long to write out.
             // Each of the 150 passes opens an object and its "children" list, the second loop
             // closes them all, and the last "]}" closes the scene.
             std::string s = R"({"scene": "Deep", "objects": [)";
             for (int i = 0; i < 150; ++i) s += R"({"name": "N", "children": [)";
             for (int i = 0; i < 150; ++i) s += "]}";
             return s + "]}";
         }(),
         {"nested more than 100 deep"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each case, so that a failed build is seen to leave no root objects
        // behind in the world.
        size_t before = world().roots().size();
        auto r = build(c.text);
        EXPECT_FALSE(r.ok);
        // Every piece must be found, in whatever order, and the failure text shows which one was
        // missing beside the whole error.
        for (auto& m : c.mentions)
            EXPECT_NE(r.error.find(m), std::string::npos) << "missing " << m << " in " << r.error;
        EXPECT_EQ(world().roots().size(), before);
    }
}

class DepthValuesTest : public DepthRuleFixture {};

TEST_F(DepthValuesTest, DrawOrdersAndSizesComeFromTheDepthRule) {
    auto r = build(sceneWith(R"(
      {"name": "Floor", "position": [0, -1], "children": [
        {"name": "Toy", "position": [0, -1], "scale": "depth",
         "components": [{"type": "TestLists", "order": "depth"}],
         "children": [{"name": "Bow", "components": [{"type": "TestLists", "order": "depth+2"}]}]}]},
      {"template": "Ball", "name": "Ball 1", "position": [0, -3]},
      {"template": "Ball", "name": "Ball 2", "position": [0, -4], "scale": 2,
       "components": [{"type": "TestLists", "order": 7}]},
      {"name": "Kept", "scale": 0.5, "components": [{"type": "TestLists", "order": 12}]},
      {"name": "Table", "position": [0, -1], "components": [{"type": "TestLists", "order": "depth"}], "children": [
        {"name": "Leg", "position": [0, -1], "components": [{"type": "TestLists", "order": "depth-2"}]},
        {"name": "Rail", "position": [0, -1], "components": [{"type": "TestLists", "order": "depth+0"}], "children": [
          {"name": "Peg", "position": [0, -1], "components": [{"type": "TestLists", "order": "depth+1"}]}]}]})",
                             R"("Ball": {"scale": "depth", "components": [{"type": "TestLists", "order": "depth-1"}]})"));
    ASSERT_TRUE(r.ok) << r.error;
    // World height -2: order 200, size 1.2; the bow draws two above the toy.
    EXPECT_EQ(get("Floor/Toy").getComponent<TestLists>()->order, 200);
    // The rule reads the world height, which is Floor's -1 plus Toy's own -1. Toy's local height
    // alone would give 1.1.
    EXPECT_FLOAT_EQ(get("Floor/Toy").transform().localScale().x, 1.2f);
    // Bow counts from Toy, the nearest object above it with a plain "depth": 200 + 2.
    EXPECT_EQ(get("Floor/Toy/Bow").getComponent<TestLists>()->order, 202);
    // Each copy where it stands, unless the copy writes its own value.
    EXPECT_EQ(get("Ball 1").getComponent<TestLists>()->order, 299);
    // Ball 1 has nothing above it, so "depth-1" starts from its own height of -3: 300 - 1 = 299,
    // with size 1 + 0.3.
    EXPECT_FLOAT_EQ(get("Ball 1").transform().localScale().x, 1.3f);
    EXPECT_EQ(get("Ball 2").getComponent<TestLists>()->order, 7);
    EXPECT_FLOAT_EQ(get("Ball 2").transform().localScale().x, 2.f);
    // Plain numbers are taken as written. At height 0 the rule would have given order 0 and size
    // 1.
    EXPECT_EQ(get("Kept").getComponent<TestLists>()->order, 12);
    EXPECT_FLOAT_EQ(get("Kept").transform().localScale().x, 0.5f);
    // A part counts from the object above it that stands on the floor (its legs stay under the table).
    EXPECT_EQ(get("Table").getComponent<TestLists>()->order, 100);
    // By its own world height of -2 the leg would get 200 - 2 = 198 and be drawn in front of the
    // table. Counted from the table's 100 it gets 98.
    EXPECT_EQ(get("Table/Leg").getComponent<TestLists>()->order, 98);
    // "depth+0" is a part's order, not one that stands on the floor: what hangs below it counts from the table too.
    EXPECT_EQ(get("Table/Rail").getComponent<TestLists>()->order, 100);
    // Peg stands at world height -3, but its order passes over Rail and comes from Table: 100 + 1,
    // not 301 from its own height.
    EXPECT_EQ(get("Table/Rail/Peg").getComponent<TestLists>()->order, 101);

    // A copy made by code takes the rule where it is made.
    GameObject* made = world().instantiate(*world().findTemplate("Ball"), Vec3(0, -2, 0), Quat());
    ASSERT_NE(made, nullptr);
    // Made at height -2, so the order is 200 - 1 = 199. The position has to be known before the
    // template's depth values are worked out.
    EXPECT_EQ(made->getComponent<TestLists>()->order, 199);
    EXPECT_FLOAT_EQ(made->transform().localScale().x, 1.2f);
}

TEST_F(DepthValuesTest, BadDepthValuesAreErrors) {
    // Only a whole number added or taken away may follow "depth", and the message must show the
    // accepted form.
    auto r = buildProbe(R"("count": "depth*2")");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("\"depth+N\""), std::string::npos) << r.error;

    // An empty rule means there is none. The value returned here can be dropped, since the fixture
    // already holds the rule that TearDown puts back.
    SceneFile::setDepthRule({});
    // The text is well formed this time, so the failure comes from the absent rule and not from
    // how the value is written.
    r = buildProbe(R"("count": "depth")");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("field \"count\""), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("depth rule"), std::string::npos) << r.error;
}

TEST_F(FurnishedCopiesTest, GameCodeFurnishesItsCopiesByTheSameRules) {
    // The scene must be loaded first: it brings the Shelf template that the calls below ask for by
    // name, and the wall that the patch refers to.
    ASSERT_EQ(load(sceneWith(R"({"name": "Room", "children": [{"name": "Wall"}]})")), "");
    GameObject& wall = get("Room/Wall");
    std::string error;
    GameObject* made = SceneFile::instantiate(world(), "Shelf", R"({"name": "Spare Shelf", "position": [4, 1],
        "children": [{"name": "Sign", "remove": true}, {"name": "Spot", "tag": "first"}, {"name": "Hook",
         "components": [{"type": "TestProbe", "target": "Room/Wall"}]}]})",
                                              &wall.transform(), &error);
    ASSERT_NE(made, nullptr) << error;
    EXPECT_EQ(made->transform().parent(), &wall.transform());
    EXPECT_EQ(made->name, "Spare Shelf");
    // The position in the patch is relative to the parent given in the call, here the wall.
    EXPECT_EQ(made->transform().localPosition(), Vec3(4, 1, 0));
    // Sign is left out and Hook is added after the template's remaining children, so Hook is child
    // 2.
    EXPECT_EQ(childNames(*made), (std::vector<std::string>{"Spot", "Spot", "Hook"}));
    EXPECT_EQ(made->transform().children()[0]->gameObject().tag, "first");
    // "Room/Wall" is looked up from the top of the scene, even though the copy itself hangs under
    // that wall.
    EXPECT_EQ(made->transform().children()[2]->gameObject().getComponent<TestProbe>()->target.get(), &wall);
    EXPECT_TRUE(made->activeInHierarchy());

    // A bad patch makes nothing and says why.
    size_t before = Object::liveCount();
    EXPECT_EQ(SceneFile::instantiate(world(), "Shelf", R"({"children": [{"name": "Door", "remove": true}]})",
                                     nullptr, &error),
              nullptr);
    EXPECT_NE(error.find("no child of this name"), std::string::npos) << error;
    EXPECT_EQ(SceneFile::instantiate(world(), "Pear", "", nullptr, &error), nullptr);
    EXPECT_NE(error.find("unknown template \"Pear\""), std::string::npos) << error;
    // Checked once after both failures, the bad patch and the unknown template: neither may leave
    // an object alive.
    EXPECT_EQ(Object::liveCount(), before);
}
