// Things going while they work: every listener is switched off before it is
// freed whatever it does as it goes, what is asked to go is gone for the rest
// of the frame, and worlds may end in any order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "scenario.h"
#include "teardown_fixture.h"

using namespace pb;
using namespace pb::test::teardown;
using pb::test::Scenario;

namespace {

// Makes objects disappear by destroying them, unloading their scene or ending their world, while
// their own callbacks change the scene around them. Listener counts its awakes and destroys in
// globals and holds a handler in g_ping while enabled, so these totals can be compared with the
// listeners still found in the world. The remaining tests look at single cases: a child moved
// away, a start or a press that must not arrive, and the current world. The globals outlive each
// world, so tests reset those they rely on.
size_t awokenListeners(World& w) {
    size_t n = 0;
    for (auto* l : w.findObjectsOfType<Listener>(true))
        if (l->awoken()) ++n;
    return n;
}

// Gives the number of handlers g_ping should hold, since a Listener adds its handler when enabled
// and removes it when disabled. A higher count in g_ping would mean a handler that outlived its
// component.
size_t listening(World& w) {
    size_t n = 0;
    for (auto* l : w.findObjectsOfType<Listener>())
        if (l->isActiveAndEnabled()) ++n;
    return n;
}

enum class Going { Destroyed, SceneUnloaded, WorldEnded };
const char* nameOf(Going g) {
    switch (g) {
        case Going::Destroyed: return "destroyed";
        case Going::SceneUnloaded: return "scene unloaded";
        case Going::WorldEnded: return "world ended";
    }
    // Reached only by a value outside the enum; each named case returns above.
    return "?";
}

}  // namespace

// A room object "Tray" with an inactive child "Marker" and an active child
// "Cup", every one listening to g_ping, and a kept "Music" object listening
// too. The case's action runs while the tray goes; afterwards every handler
// left belongs to a live, enabled listener, every listener woken and gone was
// destroyed once, and the roots are all alive.
TEST(Teardown, EveryListenerIsSwitchedOffBeforeItIsFreedWhateverItDoesWhileGoing) {
    // A case only plants a callback on a listener. The callback runs later, from inside onDisable
    // or onDestroy, and Listener empties it before the call, so it acts once at most.
    struct Case {
        const char* what;
        std::function<void(GameObject& tray, GameObject& marker, GameObject& cup)> arrange;
    };
    const std::vector<Case> cases = {
        {"the cup switches on the marker that went before it",
         [](GameObject&, GameObject& marker, GameObject& cup) {
             cup.getComponent<Listener>()->whenDisabled = [&marker](Listener&) { marker.setActive(true); };
         }},
        {"the cup switches on the marker as it is destroyed",
         [](GameObject&, GameObject& marker, GameObject& cup) {
             cup.getComponent<Listener>()->whenDestroyed = [&marker](Listener&) { marker.setActive(true); };
         }},
        {"the cup puts a puff of smoke into the scene",
         [](GameObject&, GameObject&, GameObject& cup) {
             // The new listener wakes in the middle of the teardown and has to be accounted for as
             // well. When the world itself is ending, it must also be destroyed for the awake and
             // destroy counts to match.
             cup.getComponent<Listener>()->whenDestroyed = [](Listener&) {
                 World::current()->createObject("Puff")->addComponent<Listener>();
             };
         }},
        {"the tray adds a component to itself",
         [](GameObject& tray, GameObject&, GameObject&) {
             tray.getComponent<Listener>()->whenDisabled = [](Listener& l) {
                 // Makes the object's component list grow while its components are being switched
                 // off, so a walk over that list must not rely on its old size or storage.
                 for (int i = 0; i < 8; ++i) l.gameObject().addComponent<Listener>();
             };
         }},
        {"the tray lets go of the cup",
         [](GameObject& tray, GameObject&, GameObject& cup) {
             // Moves the cup out of the tray's children during the walk. It must still go, as the
             // check on its name below requires.
             tray.getComponent<Listener>()->whenDisabled = [&cup](Listener&) { cup.transform().setParent(nullptr); };
         }},
    };
    // Three ways of going times five cases gives fifteen runs, each with a new world.
    for (Going going : {Going::Destroyed, Going::SceneUnloaded, Going::WorldEnded})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(going)) + ": " + c.what);
            g_ping.clear();
            g_awoken = g_destroyed = 0;
            // Held by pointer so that the WorldEnded case can end the world in the middle of the
            // run.
            auto s = std::make_unique<Scenario>();
            World& w = s->world();
            // Loads an empty scene first, so that objects created afterwards belong to "Room" and
            // can be told apart after the unload.
            ASSERT_TRUE(s->loadText(R"({"scene": "Room", "objects": []})"));
            w.registerSceneText("Next", R"({"scene": "Next", "objects": []})");
            GameObject* music = w.createObject("Music");
            music->addComponent<Listener>();
            w.dontDestroyOnLoad(music);
            GameObject* tray = w.createObject("Tray");
            GameObject* marker = w.createObject("Marker", &tray->transform());
            GameObject* cup = w.createObject("Cup", &tray->transform());
            // Done before its listener is added, so the marker has not woken unless a case
            // switches it on.
            marker->setActive(false);
            for (GameObject* g : {tray, marker, cup}) g->addComponent<Listener>();
            s->step();
            // Music, tray and cup; the inactive marker has added no handler.
            ASSERT_EQ(g_ping.count(), 3u);
            c.arrange(*tray, *marker, *cup);

            switch (going) {
                case Going::Destroyed:
                    w.destroy(tray);
                    s->step();
                    break;
                // Loads at once, without a frame, so the checks below see the state right after
                // the unload.
                case Going::SceneUnloaded: ASSERT_TRUE(w.loadSceneNow("Next")); break;
                case Going::WorldEnded: s.reset(); break;
            }
            // The world is gone here and w refers to nothing, so only the globals may be read. The
            // kept music has to be gone too, since being kept across loads does not outlast the
            // world.
            if (!s) {
                EXPECT_EQ(g_ping.count(), 0u);
                EXPECT_EQ(g_awoken, g_destroyed);
                continue;
            }
            EXPECT_EQ(g_ping.count(), listening(w));
            // Listeners that never woke are left out on both sides: the marker raises neither
            // count until it is switched on.
            EXPECT_EQ(static_cast<size_t>(g_awoken - g_destroyed), awokenListeners(w));
            EXPECT_TRUE(music->getComponent<Listener>()->isActiveAndEnabled()) << "the kept music still listens";
            for (GameObject* g : everything(w)) {
                EXPECT_NE(g->name, "Tray");
                EXPECT_NE(g->name, "Cup") << "the cup was part of the tray when the tray was asked to go";
                // Only an unload empties the room; after a plain destroy, the puff of smoke may
                // rightly remain in it.
                if (going == Going::SceneUnloaded) {
                    EXPECT_NE(g->sceneName(), "Room") << g->name;
                }
            }
            // Two more frames give anything left half removed a chance to show itself.
            s->step(2);
        }
    g_ping.clear();
}

TEST(Teardown, AChildTakenOffADestroyedParentInTheSameFrameStillGoes) {
    Scenario s;
    World& w = s.world();
    // Taken before anything is created, so the equal count at the end shows that neither the
    // objects nor their components were left behind.
    size_t before = Object::liveCount();
    GameObject* shelf = w.createObject("Shelf");
    GameObject* jar = w.createObject("Jar", &shelf->transform());
    addNote(jar, "jar");
    Ref<GameObject> jarRef(jar);
    s.step();
    w.destroy(shelf);
    // The jar was covered by the destroy when its parent was asked to go, so leaving the shelf
    // afterwards does not save it.
    jar->transform().setParent(nullptr);  // an item mover picking it up
    s.step();
    EXPECT_FALSE(jarRef);
    EXPECT_TRUE(w.roots().empty());
    EXPECT_EQ(Object::liveCount(), before);
    EXPECT_EQ(g_log.back(), "jar:destroy");
    g_log.clear();
}

TEST(Teardown, AThingDestroyedByAnotherOnesStartNeverStarts) {
    g_log.clear();
    Scenario s;
    World& w = s.world();
    // Loading holds back awake until both labels are set, and brings both starts into the same
    // frame.
    w.beginLoading();
    GameObject* a = w.createObject("First");
    GameObject* b = w.createObject("Second");
    Note* first = addNote(a, "first");
    addNote(b, "second");
    w.adoptLoaded({a, b});
    // Planted before the first step, in which start is called. Second is enabled by then and
    // waiting for its own start.
    first->inStart = [](Note&) { World::current()->destroy(World::current()->find("Second")); };
    s.step(2);
    // Second gets disable and destroy because it had been enabled, but its start is skipped
    // although it was due in the same frame.
    EXPECT_EQ(g_log, (std::vector<std::string>{"first:awake", "second:awake", "first:enable", "second:enable",
                                               "first:start", "second:disable", "second:destroy"}));
    g_log.clear();
}

TEST(Teardown, APressReachesNoComponentOfAThingAskedToGoByAnEarlierOne) {
    Scenario s;
    World& w = s.world();
    w.createObject("Main Camera")->addComponent<Camera>();
    GameObject* balloon = w.createObject("Balloon");
    balloon->addComponent<CircleCollider2D>();
    auto* pop = balloon->addComponent<Leaver>();
    pop->from = From::PointerDown;
    auto* other = balloon->addComponent<Leaver>();  // would leave too if it heard the press
    other->from = From::PointerDown;
    // Leaver asks for both loads when it leaves, so both names have to be known.
    w.registerSceneText("Elsewhere", R"({"scene": "Elsewhere", "objects": []})");
    w.registerSceneText("Next", R"({"scene": "Next", "objects": []})");
    g_left = 0;
    s.tap({0, 0, 0});
    // Each Leaver that hears the press adds one, so 2 would mean that the press went on to the
    // second component after the first had destroyed their object.
    EXPECT_EQ(g_left, 1);
}

TEST(Teardown, WorldsEndingInAnyOrderLeaveALiveOneCurrent) {
    auto first = std::make_unique<World>();
    auto second = std::make_unique<World>();
    EXPECT_EQ(World::current(), second.get());
    // Ending the older world must not clear the current one, which is the newer.
    first.reset();
    EXPECT_EQ(World::current(), second.get());
    second.reset();
    EXPECT_EQ(World::current(), nullptr);
}
