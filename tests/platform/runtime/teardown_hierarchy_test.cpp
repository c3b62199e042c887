// Switching off, re-parenting, copying and finding from inside the game's own
// calls: each lifecycle call comes once per real change, and copies and finds
// see the tree as it is now.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "scenario.h"
#include "teardown_fixture.h"

using namespace pb;
using namespace pb::test::teardown;
using pb::test::Scenario;

// Note a turns the lamp off while the lamp is still being awoken, so b's awake and both enables
// and starts are held back until the lamp is active again. The calls still owed then come once,
// and a is not awoken a second time.
TEST(Teardown, AnObjectSwitchedOffInAnAwakeWaitsWithItsOtherComponents) {
    g_log.clear();
    Scenario s;
    World& w = s.world();
    // Nothing is awoken between beginLoading and adoptLoaded, so the label and the inAwake action
    // are in place when awake reads them.
    w.beginLoading();
    GameObject* lamp = w.createObject("Lamp");
    addNote(lamp, "a")->inAwake = [](Note& n) { n.gameObject().setActive(false); };
    addNote(lamp, "b");
    w.adoptLoaded({lamp});
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:awake"})) << "b is not awoken on an inactive object";
    lamp->setActive(true);
    s.step();
    // The calls go in rounds, the missing awake first, then both enables, then both starts, and
    // within a round the components keep the order they were added in.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:awake", "b:awake", "a:enable", "b:enable", "a:start", "b:start"}));
    g_log.clear();
}

// Both spawners copy the template while the scene's own objects are being awoken. A copy must not
// be picked up twice, by the copying and again by the load, nor be missed by both.
TEST(Teardown, ATemplateCopiedInAnAwakeIsAwokenEnabledAndStartedOnce) {
    g_log.clear();
    Scenario s;
    ASSERT_TRUE(s.loadText(R"({"scene": "Sparks",
        "templates": {"Spark": {"components": [{"type": "Note", "label": "spark"}]}},
        "objects": [{"name": "Maker", "components": [{"type": "Spawner", "what": "Spark"},
                                                     {"type": "Note", "label": "maker"}]},
                    {"name": "Holder", "children": [{"name": "Inner",
                        "components": [{"type": "Spawner", "what": "Spark"}]}]}]})"));
    // The second step is there to show a start that comes twice.
    s.step(2);
    auto count = [](const std::string& call) { return std::count(g_log.begin(), g_log.end(), call); };
    EXPECT_EQ(count("spark:awake"), 2);
    EXPECT_EQ(count("spark:enable"), 2);
    EXPECT_EQ(count("spark:start"), 2);
    EXPECT_EQ(count("maker:awake"), 1);
    // Two sparks and the maker's note make three; the template itself is not counted among the
    // scene's objects.
    EXPECT_EQ(s.world().findObjectsOfType<Note>().size(), 3u);
    g_log.clear();
}

TEST(Teardown, FindReadsNamesWithSpacesAndCopiesAndSkipsWhatIsGoing) {
    Scenario s;
    World& w = s.world();
    GameObject* box = w.createObject("Toy Box");
    w.createObject("Red Ball", &box->transform());
    // The copy's root gets " (Clone)" after its name while the children keep theirs, which is why
    // the lookup of "Red Ball (Clone)" below finds nothing.
    GameObject* copy = w.instantiate(*box);
    GameObject* copiedBall = &copy->transform().child(0)->gameObject();
    EXPECT_EQ(w.find("Toy Box"), box);
    EXPECT_EQ(w.find("Toy Box (Clone)"), copy);
    EXPECT_EQ(w.find("Toy Box (Clone)/Red Ball"), copiedBall);
    EXPECT_EQ(w.find("Toy Box/Red Ball (Clone)"), nullptr);

    w.destroy(copiedBall);
    // No step has run since the destroy call, so the parent may hold two children called "Red
    // Ball"; both lookups must pass over the first one.
    GameObject* newBall = w.createObject("Red Ball", &copy->transform());
    EXPECT_EQ(w.find("Toy Box (Clone)/Red Ball"), newBall) << "the one asked to go is no longer found";
    EXPECT_EQ(copy->transform().find("Red Ball"), &newBall->transform());
    w.destroy(newBall);
    EXPECT_EQ(w.find("Toy Box (Clone)/Red Ball"), nullptr);
    // Asking for inactive objects as well does not bring back one that is asked to go.
    EXPECT_EQ(w.find("Toy Box (Clone)/Red Ball", true), nullptr);
}

// A component that switches off the parent of things updated after it: they
// get no update or late update that frame, one onDisable, and when it is
// switched on again in the same frame, one onEnable.
TEST(Teardown, SwitchingOffTheParentOfWhatIsUpdatedNext) {
    g_log.clear();
    Scenario s;
    World& w = s.world();
    GameObject* room = w.createObject("Room");
    // Boss is made before Toy and is updated first, so what it does to the room comes before the
    // toy's turn in the same step.
    Note* boss = addNote(w.createObject("Boss", &room->transform()), "boss");
    Note* toy = addNote(w.createObject("Toy", &room->transform()), "toy");
    int toyUpdates = 0;
    toy->inUpdate = [&](Note&) { ++toyUpdates; };
    s.step();
    ASSERT_EQ(toyUpdates, 1);
    g_log.clear();
    boss->inUpdate = [room](Note&) { room->setActive(false); };
    s.step();
    EXPECT_EQ(toyUpdates, 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"boss:disable", "toy:disable"}));
    room->setActive(true);
    boss->inUpdate = [room](Note&) {
        room->setActive(false);
        room->setActive(true);
    };
    // The enables from switching the room on outside a step are dropped here, leaving just the
    // calls made during the next step.
    g_log.clear();
    s.step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"boss:disable", "toy:disable", "boss:enable", "toy:enable"}));
    EXPECT_EQ(toyUpdates, 2) << "switched on again before its turn, it is updated";
    g_log.clear();
}

// Put under a switched-off parent, under another, and back to the top: the
// roots follow, and the calls come once per real change.
TEST(Teardown, ReparentingUnderInactiveParentsAndBack) {
    g_log.clear();
    g_framesAlive = 0;
    Scenario s;
    World& w = s.world();
    GameObject* boxA = w.createObject("Box A");
    GameObject* boxB = w.createObject("Box B");
    boxA->setActive(false);
    boxB->setActive(false);
    GameObject* toy = w.createObject("Toy");
    addNote(toy, "toy");
    toy->addComponent<Sequencer>();
    // Two steps bring the sequence to its wait in the nested one, where outer and inner hold one
    // guard each, hence 2.
    s.step(2);
    ASSERT_EQ(g_framesAlive, 2);
    g_log.clear();
    auto rootsAre = [&](std::vector<GameObject*> want) { EXPECT_EQ(w.roots(), want); };

    toy->transform().setParent(&boxA->transform());
    rootsAre({boxA, boxB});
    EXPECT_EQ(g_framesAlive, 0) << "its sequence ended";
    // From one inactive parent to another the toy's own state does not change, so the log stays at
    // the single disable from the first move.
    toy->transform().setParent(&boxB->transform());
    rootsAre({boxA, boxB});
    EXPECT_EQ(g_log, (std::vector<std::string>{"toy:disable"}));
    EXPECT_EQ(w.find("Toy"), nullptr);
    EXPECT_EQ(w.find("Box B/Toy", true), toy);

    toy->transform().setParent(nullptr);
    rootsAre({boxA, boxB, toy});
    // The toy is at the top by now, so switching Box A on adds nothing to the log.
    boxA->setActive(true);
    toy->transform().setParent(&boxA->transform());  // active to active: nothing
    toy->transform().setParent(nullptr);
    rootsAre({boxA, boxB, toy});
    s.step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"toy:disable", "toy:enable"}));
    EXPECT_EQ(g_framesAlive, 2) << "onEnable started it again";
    w.destroy(boxB);
    s.step();
    rootsAre({boxA, toy});
}

TEST(Teardown, AThingCopiedUnderItselfIsCopiedOnce) {
    Scenario s;
    World& w = s.world();
    GameObject* bush = w.createObject("Bush");
    w.createObject("Berry", &bush->transform());
    GameObject* copy = w.instantiate(*bush, &bush->transform());
    ASSERT_EQ(bush->transform().childCount(), 2u);
    EXPECT_EQ(bush->transform().child(1), &copy->transform());
    ASSERT_EQ(copy->transform().childCount(), 1u);
    EXPECT_EQ(copy->transform().child(0)->gameObject().name, "Berry");
    // The bush now holds the berry and its first copy, and the new copy goes deep inside the very
    // tree being copied. It must hold the two children the bush had at the call, not itself again.
    GameObject* grand = w.instantiate(*bush, &copy->transform().child(0)->transform());
    EXPECT_EQ(grand->transform().childCount(), 2u) << "the berry's copy of the bush holds a berry and a bush";
}
