// Scene loads asked for from inside the game's own calls: the last one asked
// for wins, nothing of the room left behind is left, and what is kept across
// loads stays, exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "scenario.h"
#include "teardown_fixture.h"

using namespace pb;
using namespace pb::test::teardown;
using pb::test::Scenario;

// A load asked for twice in a frame loads the last one asked for; the scene
// switch comes before the frame's destructions, as the frame order says.
TEST(Teardown, TheEndOfTheFrameSwitchesTheSceneThenDestroys) {
    g_log.clear();
    Scenario s;
    World& w = s.world();
    ASSERT_TRUE(s.loadText(R"({"scene": "One", "objects": [
        {"name": "Door", "components": [{"type": "Note", "label": "door"}]}]})"));
    w.registerSceneText("Two", R"({"scene": "Two", "objects": [
        {"name": "Hall", "components": [{"type": "Note", "label": "two"}]}]})");
    w.registerSceneText("Three", R"({"scene": "Three", "objects": [
        {"name": "Yard", "components": [{"type": "Note", "label": "three"}]}]})");
    GameObject* music = w.createObject("Music");
    addNote(music, "music");
    w.dontDestroyOnLoad(music);
    s.step();
    g_log.clear();
    w.find("Door")->getComponent<Note>()->inUpdate = [](Note& n) {
        World& w = *World::current();
        w.loadScene("Two");
        w.loadScene("Three");
        w.destroy(w.find("Music"));
        n.inUpdate = nullptr;
    };
    s.step();
    EXPECT_EQ(w.activeSceneName(), "Three");
    EXPECT_EQ(g_log, (std::vector<std::string>{"door:disable", "door:destroy", "three:awake", "three:enable",
                                               "music:disable", "music:destroy"}));
    EXPECT_EQ(w.find("Hall", true), nullptr);
    ASSERT_EQ(w.roots().size(), 1u);
    EXPECT_EQ(w.roots()[0]->name, "Yard");
    g_log.clear();
}

TEST(Teardown, ASceneFileThatCannotBeReadLeavesTheCurrentSceneInPlace) {
    Scenario s;
    World& w = s.world();
    ASSERT_TRUE(s.loadText(R"({"scene": "Room", "objects": [{"name": "Chair"}]})"));
    w.registerSceneFile("Gone", s.dataDir() + "/no such scene.json");
    w.loadScene("Gone");
    s.step();
    EXPECT_TRUE(s.logHas("cannot read the scene file"));
    EXPECT_EQ(w.activeSceneName(), "Room");
    EXPECT_NE(w.find("Chair"), nullptr);
}

// What belongs to a kept object is kept, whatever was re-parented when; what
// is put under a scene's object goes with that scene.
TEST(Teardown, ThingsUnderAKeptObjectAreKeptAcrossLoads) {
    Scenario s;
    World& w = s.world();
    ASSERT_TRUE(s.loadText(R"({"scene": "One", "objects": [{"name": "Shelf"}, {"name": "Toy"}]})"));
    w.registerSceneText("Two", R"({"scene": "Two", "objects": []})");
    GameObject* music = w.createObject("Music");
    w.dontDestroyOnLoad(music);
    GameObject* note = w.createObject("Note Sheet", &music->transform());  // made under it after it was kept
    GameObject* toy = w.find("Toy");
    toy->transform().setParent(&music->transform());  // moved under it
    GameObject* extra = w.createObject("Extra");
    extra->transform().setParent(&music->transform());
    extra->transform().setParent(&w.find("Shelf")->transform());  // and on into the scene again
    note->transform().setParent(nullptr);
    toy->transform().setParent(nullptr);
    EXPECT_EQ(note->sceneName(), "");
    EXPECT_EQ(extra->sceneName(), "One");

    std::vector<Ref<GameObject>> kept = {music, note, toy};
    Ref<GameObject> extraRef(extra);
    ASSERT_TRUE(w.loadSceneNow("Two"));
    for (auto& k : kept) EXPECT_TRUE(k);
    EXPECT_FALSE(extraRef);
    EXPECT_EQ(w.roots().size(), 3u);
}

// Leaving a room from inside each kind of call the engine makes: the call
// comes once, the last load asked for wins, nothing of the room is left and
// the kept music stays.
TEST(Teardown, LeavingTheRoomFromInsideAnyCallOfTheEngine) {
    const std::vector<std::pair<const char*, From>> cases = {
        {"awake", From::Awake},         {"start", From::Start},          {"update", From::Update},
        {"press", From::PointerDown},   {"release", From::PointerUp},    {"contact", From::Contact},
        {"trigger", From::Trigger},     {"tween done", From::TweenDone}, {"sequence", From::Sequence},
    };
    for (auto [what, from] : cases) {
        SCOPED_TRACE(what);
        g_left = g_afterLeaving = 0;
        Scenario s;
        World& w = s.world();
        ASSERT_TRUE(s.loadText(R"({"scene": "Room", "objects": [{"name": "Main Camera"}]})"));
        w.registerSceneText("Elsewhere", R"({"scene": "Elsewhere", "objects": [{"name": "Wrong Turn"}]})");
        w.registerSceneText("Next", R"({"scene": "Next", "objects": [{"name": "Hall"}]})");
        w.find("Main Camera")->addComponent<Camera>();
        GameObject* music = w.createObject("Music");
        w.dontDestroyOnLoad(music);
        Ref<GameObject> musicRef(music);

        GameObject* floor = w.createObject("Floor");
        floor->transform().setPosition({0, -1, 0});
        floor->addComponent<BoxCollider2D>()->setSize({10, 1});
        floor->getComponent<BoxCollider2D>()->isTrigger = from == From::Trigger;
        w.beginLoading();
        GameObject* ball = w.createObject("Ball");
        ball->addComponent<CircleCollider2D>();
        ball->addComponent<Rigidbody2D>();
        ball->addComponent<Leaver>()->from = from;
        w.adoptLoaded({ball});

        s.tap({0, 0, 0});
        s.run(1);
        EXPECT_EQ(g_left, 1);
        EXPECT_EQ(g_afterLeaving, 0);
        EXPECT_EQ(w.activeSceneName(), "Next");
        EXPECT_TRUE(musicRef);
        std::vector<std::string> names;
        for (GameObject* g : everything(w)) names.push_back(g->name);
        EXPECT_EQ(names, (std::vector<std::string>{"Music", "Hall"}));
    }
}

TEST(Teardown, AKeptMusicObjectReplacedByTheNextMenuLeavesExactlyOne) {
    g_log.clear();
    g_keptMusic = nullptr;
    Scenario s;
    World& w = s.world();
    w.registerSceneText("Menu", R"({"scene": "Menu", "objects": [{"name": "Menu",
        "components": [{"type": "MusicKeeper"}],
        "children": [{"name": "Music", "components": [{"type": "Note", "label": "music"}]}]}]})");
    w.registerSceneText("Street", R"({"scene": "Street", "objects": [{"name": "Street"}]})");
    ASSERT_TRUE(w.loadSceneNow("Menu"));
    s.step();
    for (const char* next : {"Street", "Menu", "Menu", "Street"}) {
        SCOPED_TRACE(next);
        w.loadScene(next);
        s.step(2);
        std::multiset<std::string> names;
        for (auto* r : w.roots()) names.insert(r->name);
        EXPECT_EQ(names, (std::multiset<std::string>{"Music", next}));
        EXPECT_EQ(w.find("Music"), g_keptMusic.get());
        EXPECT_EQ(g_keptMusic->sceneName(), "");
    }
    auto count = [](const std::string& call) { return std::count(g_log.begin(), g_log.end(), call); };
    EXPECT_EQ(count("music:awake"), 3);
    EXPECT_EQ(count("music:destroy"), 2);
    EXPECT_EQ(count("music:disable"), 2);
    g_keptMusic = nullptr;
    g_log.clear();
}
