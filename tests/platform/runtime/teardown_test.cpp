// The hard cases game code puts the runtime through: things destroyed, loaded,
// re-parented and switched off from inside their own calls, and what must hold
// afterwards (every handler a live component's, no frame of a sequence left,
// nothing of an unloaded scene left, nothing kept across loads lost).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "platform/core/event.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"
#include "platform/tween/tween.h"
#include "scenario.h"

using namespace pb;
using pb::test::Scenario;

namespace {

// Shared by every Note and longer lived than any Scenario: notes still alive when a test's world
// ends add their last calls after the test's final clear. A test that compares the whole log
// therefore clears it first.
std::vector<std::string> g_log;
// The handlers in it capture a raw Listener pointer, so one left behind would point at a freed
// component. Its count is how the tests see that none is.
Event<> g_ping;  // a class-level event, like the touch dispatcher's
// Their difference is the number of listeners that were awoken and are still there, and they are
// equal once all of those are gone.
int g_awoken = 0, g_destroyed = 0;

// Listens to g_ping while enabled, with a handler that captures `this`, and
// does what a test asks of it while it goes.
class Listener : public Component {
public:
    // Actions to run once, in the middle of the listener's own onDisable or onDestroy. They are
    // set by a test after the listener is made and are empty otherwise.
    std::function<void(Listener&)> whenDisabled, whenDestroyed;
    void awake() override { ++g_awoken; }
    // The handler is filed under this component and a null second key; onDisable must pass the
    // same pair to take it out again.
    void onEnable() override { g_ping.add(this, nullptr, [this] { ++heard; }); }
    void onDisable() override {
        // The handler goes before the action runs, so whatever the action does to the tree, this
        // listener is already off the event.
        g_ping.remove(this, nullptr);
        // The exchange empties the field before the call. If the action leads to another onDisable
        // of the same listener, it is not run again, and the local f keeps the callable alive
        // while it runs.
        if (auto f = std::exchange(whenDisabled, nullptr)) f(*this);
    }
    void onDestroy() override {
        // Counted ahead of the action, so the count is right even when the action makes or wakes
        // other listeners.
        ++g_destroyed;
        if (auto f = std::exchange(whenDestroyed, nullptr)) f(*this);
    }
    int heard = 0;
};

// Notes its lifecycle calls as "label:call" and runs an optional action in
// one of them.
class Note : public Component {
public:
    std::string label;
    // The call is noted before its action runs, so anything the action sets off comes later in the
    // log. An inAwake action has to be set before the component is awoken, which means adding it
    // between beginLoading and adoptLoaded.
    std::function<void(Note&)> inAwake, inStart, inUpdate;
    void awake() override {
        note("awake");
        if (inAwake) inAwake(*this);
    }
    void onEnable() override { note("enable"); }
    void start() override {
        note("start");
        if (inStart) inStart(*this);
    }
    void update() override {
        // Updates are not noted, which keeps the expected logs to lifecycle calls however many
        // frames a test steps; a test that cares about updates counts them in its own action.
        if (inUpdate) inUpdate(*this);
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* what) { g_log.push_back(label + ":" + what); }
};

// Copies a template into the scene when it awakes.
class Spawner : public Component {
public:
    std::string what;
    // Runs while the scene holding the spawner is being awoken, so the copy is made in the middle
    // of the load. The template is used without a check and must exist under the name in what.
    void awake() override {
        World& w = *World::current();
        w.instantiate(*w.findTemplate(what));
    }
};

// The number of Busy guards in existence: 2 while outer waits for inner, 0 when both frames are
// gone. It is global so that it can still be read after the component or the whole world has
// ended.
int g_framesAlive = 0;

// A sequence started in onEnable that waits inside a nested one. Each frame
// holds a guard that writes into the component when the frame goes, so a
// frame freed after its component is a use after free.
class Sequencer : public Component {
public:
    bool busy = false;
    bool stopItself = false;
    std::vector<std::string> steps;
    // Each enable starts a fresh sequence from the top. Being switched off ends the old one, so
    // off and on again leaves two frames, not four.
    void onEnable() override { startCoroutine(outer()); }

private:
    // A local of the coroutine, so it lives in the coroutine's frame. Its destructor runs when the
    // body ends and also when a waiting frame is destroyed, and in both cases it needs the
    // Sequencer to be still there.
    struct Busy {
        Sequencer* s;
        explicit Busy(Sequencer* x) : s(x) {
            s->busy = true;
            ++g_framesAlive;
        }
        ~Busy() {
            s->busy = false;
            --g_framesAlive;
        }
    };
    Task inner() {
        Busy b(this);
        co_await nextFrame();
        // Switches the component off from inside its own running sequence. The frame cannot be
        // freed under the running code, so the next line still adds "inner waits", and the
        // sequence ends at the wait after it.
        if (stopItself) setEnabled(false);
        steps.push_back("inner waits");
        co_await wait(1);
        steps.push_back("inner done");
    }
    Task outer() {
        Busy b(this);
        // Outer stays suspended here until inner is finished, so a completed run adds "inner
        // waits", "inner done", "outer done" in that order, and ending outer early must take
        // inner's frame with it.
        co_await inner();
        steps.push_back("outer done");
    }
};

// One value for each kind of engine call a Leaver can leave from; the component hears all of them
// and acts on the one chosen.
enum class From { Awake, Start, Update, PointerDown, PointerUp, Contact, Trigger, TweenDone, Sequence };

// How often leave ran. More than 1 means that an object already asked to go was called again.
int g_left = 0;
// Counts sequence code that ran beyond the first wait after leaving, which should not happen.
int g_afterLeaving = 0;

// Destroys its own object and asks for two scene loads (the last one wins)
// from inside one of the engine's calls.
class Leaver : public Component {
public:
    // Has to be set before the component is awoken when the choice is From::Awake, or awake would
    // compare against the default.
    From from = From::Update;
    void awake() override { when(From::Awake); }
    void start() override {
        when(From::Start);
        // The callback holds a raw this, so it relies on the tween finishing while the component
        // is alive. The tween lasts 0.1 and the test runs on for longer than that.
        if (from == From::TweenDone) Tween::move(transform(), {0.5f, 0, 0}, 0.1f).onComplete([this] { leave(); });
        if (from == From::Sequence) startCoroutine(later());
    }
    // Would leave again in each frame in which the object was still updated, so a g_left of 1 also
    // shows that its updates have ended.
    void update() override { when(From::Update); }
    void onPointerDown() override { when(From::PointerDown); }
    void onPointerUp() override { when(From::PointerUp); }
    void onCollisionEnter(const Collision2D&) override { when(From::Contact); }
    void onTriggerEnter(Collider2D*) override { when(From::Trigger); }

private:
    void when(From f) {
        if (f == from) leave();
    }
    // The destroy and the two loads are requests that take effect later in the frame, not inside
    // this call. The rest of leave, and the engine call around it, still run on a live component.
    void leave() {
        World& w = *World::current();
        w.destroy(&gameObject());
        w.loadScene("Elsewhere");
        w.loadScene("Next");
        ++g_left;
    }
    Task later() {
        co_await wait(0.1f);
        leave();
        // The component goes before the next frame, so the sequence must not come back from this
        // wait. The line after it is there to catch one that does.
        co_await nextFrame();
        ++g_afterLeaving;
    }
};

// A Ref tests false once its object is gone, so this can outlive the world that made the object.
// The test using it still sets it to null before and after, so that no keeper starts with an
// object from elsewhere.
Ref<GameObject> g_keptMusic;

// Keeps one music object across loads: a newer one replaces the kept one at
// once when it is created, and is kept from its first frame on.
class MusicKeeper : public Component {
public:
    void awake() override {
        // Destroyed at once instead of at the end of the frame, so the old music is gone before
        // this keeper's start names the new one. On the first menu there is nothing to replace.
        if (g_keptMusic) World::current()->destroyImmediate(g_keptMusic.get());
    }
    void start() override {
        // Looks under the keeper's own object, not in the whole scene, and uses the result
        // unchecked, so the menu must have a child called "Music".
        Transform* music = transform().find("Music");
        g_keptMusic = &music->gameObject();
        // Keeping a child also moves it to the top: the test finds "Music" among the roots
        // although the scene text puts it under "Menu". From then on it no longer goes with the
        // menu.
        World::current()->dontDestroyOnLoad(g_keptMusic.get());
    }
};

}  // namespace

PB_COMPONENT(MusicKeeper, Component) {}
PB_COMPONENT(Leaver, Component) {}
PB_COMPONENT(Listener, Component) {}
// The registered name and the field key are what the scene texts use, as in "type": "Note" with
// "label": "door". A type registered without fields can be named in a scene text, but has nothing
// to set there.
PB_COMPONENT(Note, Component) { f.field("label", &Note::label); }
PB_COMPONENT(Spawner, Component) { f.field("what", &Spawner::what); }
PB_COMPONENT(Sequencer, Component) {}

namespace {

Note* addNote(GameObject* go, std::string label) {
    auto* n = go->addComponent<Note>();
    // The label comes after addComponent has returned. Tests that expect an awake line therefore
    // add their notes between beginLoading and adoptLoaded or through a scene text, where the
    // label is set before awake.
    n->label = std::move(label);
    return n;
}

// Puts a parent ahead of its children, depth first. It follows the transforms and does not ask
// whether an object is active, so switched-off ones are included.
void collect(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (auto* ch : g.transform().children()) collect(ch->gameObject(), out);
}

// Every object reachable from the roots, each checked to be alive.
std::vector<GameObject*> everything(World& w) {
    std::vector<GameObject*> out;
    for (auto* r : w.roots()) {
        // Checked before the walk goes down into it, so a stale root is reported by name of the
        // problem before its children are touched.
        EXPECT_TRUE(Ref<GameObject>(r)) << "a root that is gone";
        collect(*r, out);
    }
    return out;
}

size_t awokenListeners(World& w) {
    size_t n = 0;
    // Inactive objects are asked for as well, since a listener can be awoken and later switched
    // off. One that was never awoken is left out because g_awoken did not count it either.
    for (auto* l : w.findObjectsOfType<Listener>(true))
        if (l->awoken()) ++n;
    return n;
}

size_t listening(World& w) {
    size_t n = 0;
    // Counts the listeners that ought to have a handler in g_ping, which makes it the figure to
    // hold the event's own count against.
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
    return "?";
}

}  // namespace

// A room object "Tray" with an inactive child "Marker" and an active child
// "Cup", every one listening to g_ping, and a kept "Music" object listening
// too. The case's action runs while the tray goes; afterwards every handler
// left belongs to a live, enabled listener, every listener woken and gone was
// destroyed once, and the roots are all alive.
TEST(Teardown, EveryListenerIsSwitchedOffBeforeItIsFreedWhateverItDoesWhileGoing) {
    struct Case {
        const char* what;
        std::function<void(GameObject& tray, GameObject& marker, GameObject& cup)> arrange;
    };
    const std::vector<Case> cases = {
        {"the cup switches on the marker that went before it",
         [](GameObject&, GameObject& marker, GameObject& cup) {
             // The marker has been inactive from the start, so its listener has not been awoken.
             // If this wakes it in the middle of the teardown, it must still be switched off and
             // destroyed with the rest.
             cup.getComponent<Listener>()->whenDisabled = [&marker](Listener&) { marker.setActive(true); };
         }},
        {"the cup switches on the marker as it is destroyed",
         [](GameObject&, GameObject& marker, GameObject& cup) {
             cup.getComponent<Listener>()->whenDestroyed = [&marker](Listener&) { marker.setActive(true); };
         }},
        {"the cup puts a puff of smoke into the scene",
         [](GameObject&, GameObject&, GameObject& cup) {
             // Adds a new root while others are going. When only the tray is destroyed the puff
             // may stay, and it then counts on both sides of the checks; when the scene is
             // unloaded it must go too.
             cup.getComponent<Listener>()->whenDestroyed = [](Listener&) {
                 World::current()->createObject("Puff")->addComponent<Listener>();
             };
         }},
        {"the tray adds a component to itself",
         [](GameObject& tray, GameObject&, GameObject&) {
             tray.getComponent<Listener>()->whenDisabled = [](Listener& l) {
                 // The tray's set of components grows while the tray is being switched off, and
                 // the new listeners need their own onDisable and onDestroy if they were awoken.
                 // They carry no action, so this does not repeat itself.
                 for (int i = 0; i < 8; ++i) l.gameObject().addComponent<Listener>();
             };
         }},
        {"the tray lets go of the cup",
         [](GameObject& tray, GameObject&, GameObject& cup) {
             // The cup leaves the tree after the tray was asked to go, and must still go with it.
             tray.getComponent<Listener>()->whenDisabled = [&cup](Listener&) { cup.transform().setParent(nullptr); };
         }},
    };
    for (Going going : {Going::Destroyed, Going::SceneUnloaded, Going::WorldEnded})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(going)) + ": " + c.what);
            g_ping.clear();
            g_awoken = g_destroyed = 0;
            // Held by pointer so that a case can end the world in the middle of the test. After
            // the reset w and the object pointers are dangling, so that branch looks at the
            // globals and then moves on.
            auto s = std::make_unique<Scenario>();
            World& w = s->world();
            ASSERT_TRUE(s->loadText(R"({"scene": "Room", "objects": []})"));
            w.registerSceneText("Next", R"({"scene": "Next", "objects": []})");
            GameObject* music = w.createObject("Music");
            music->addComponent<Listener>();
            w.dontDestroyOnLoad(music);
            GameObject* tray = w.createObject("Tray");
            GameObject* marker = w.createObject("Marker", &tray->transform());
            GameObject* cup = w.createObject("Cup", &tray->transform());
            // Switched off before it gets its listener, so that listener is not awoken: the three
            // handlers expected below are those of the music, the tray and the cup.
            marker->setActive(false);
            for (GameObject* g : {tray, marker, cup}) g->addComponent<Listener>();
            s->step();
            ASSERT_EQ(g_ping.count(), 3u);
            c.arrange(*tray, *marker, *cup);

            switch (going) {
                case Going::Destroyed:
                    w.destroy(tray);
                    // destroy only asks, and the tray goes at the end of this step. The other two
                    // ways of going act within their own call.
                    s->step();
                    break;
                case Going::SceneUnloaded: ASSERT_TRUE(w.loadSceneNow("Next")); break;
                case Going::WorldEnded: s.reset(); break;
            }
            if (!s) {
                // The end of the world takes the kept music as well, so no handler may remain.
                EXPECT_EQ(g_ping.count(), 0u);
                EXPECT_EQ(g_awoken, g_destroyed);
                continue;
            }
            EXPECT_EQ(g_ping.count(), listening(w));
            // With nothing new awoken, 3 were awoken and the tray and cup destroyed, so 3 - 2 = 1,
            // the music. With a surviving puff it is 4 - 2 = 2.
            EXPECT_EQ(static_cast<size_t>(g_awoken - g_destroyed), awokenListeners(w));
            EXPECT_TRUE(music->getComponent<Listener>()->isActiveAndEnabled()) << "the kept music still listens";
            for (GameObject* g : everything(w)) {
                EXPECT_NE(g->name, "Tray");
                EXPECT_NE(g->name, "Cup") << "the cup was part of the tray when the tray was asked to go";
                if (going == Going::SceneUnloaded) {
                    EXPECT_NE(g->sceneName(), "Room") << g->name;
                }
            }
            // Runs frames over what is left, so that anything still referring to a freed object
            // gets used.
            s->step(2);
        }
    g_ping.clear();
}

// Asking for the shelf to go settles the fate of what is under it at that moment; moving the jar
// to the top afterwards does not save it.
TEST(Teardown, AChildTakenOffADestroyedParentInTheSameFrameStillGoes) {
    Scenario s;
    World& w = s.world();
    // Taken after the Scenario is made, so its own objects are part of the baseline and only the
    // shelf, the jar and their components have to be gone again.
    size_t before = Object::liveCount();
    GameObject* shelf = w.createObject("Shelf");
    GameObject* jar = w.createObject("Jar", &shelf->transform());
    addNote(jar, "jar");
    Ref<GameObject> jarRef(jar);
    s.step();
    w.destroy(shelf);
    jar->transform().setParent(nullptr);  // an item mover picking it up
    s.step();
    EXPECT_FALSE(jarRef);
    EXPECT_TRUE(w.roots().empty());
    EXPECT_EQ(Object::liveCount(), before);
    EXPECT_EQ(g_log.back(), "jar:destroy");
    g_log.clear();
}

// How a sequence waiting inside a nested one can lose its component; in every
// case the frames go with it (the guards would write into freed memory
// otherwise) and nothing of them is left.
TEST(Teardown, ASequenceWaitingInANestedOneGoesWithItsComponent) {
    struct Case {
        const char* what;
        std::function<void(Scenario&, Sequencer&)> end;
    };
    // After the two cases that only switch something off, the component is still alive with its
    // sequence ended; after the other four it is gone.
    const std::vector<Case> cases = {
        {"component destroyed", [](Scenario& s, Sequencer& q) { s.world().destroy(&q); }},
        {"object destroyed", [](Scenario& s, Sequencer& q) { s.world().destroy(&q.gameObject()); }},
        {"parent destroyed",
         [](Scenario& s, Sequencer& q) { s.world().destroy(&q.transform().parent()->gameObject()); }},
        {"component disabled", [](Scenario&, Sequencer& q) { q.setEnabled(false); }},
        {"parent deactivated", [](Scenario&, Sequencer& q) { q.transform().parent()->gameObject().setActive(false); }},
        {"scene unloaded", [](Scenario& s, Sequencer&) { ASSERT_TRUE(s.world().loadSceneNow("Next")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_framesAlive = 0;
        Scenario s;
        ASSERT_TRUE(s.loadText(R"({"scene": "Room", "objects": []})"));
        s.world().registerSceneText("Next", R"({"scene": "Next", "objects": []})");
        GameObject* box = s.world().createObject("Box");
        // The lid sits under a box so that the cases acting on the parent have one, and so that
        // losing the component through an ancestor is covered.
        auto* q = s.world().createObject("Lid", &box->transform())->addComponent<Sequencer>();
        s.step(2);
        ASSERT_EQ(g_framesAlive, 2);
        ASSERT_TRUE(q->busy);
        Ref<Sequencer> alive(q);
        c.end(s, *q);
        // Lets the destroy cases happen, as they wait for the end of the frame.
        s.step();
        EXPECT_EQ(g_framesAlive, 0);
        EXPECT_EQ(s.world().routineCount(), 0u);
        // Longer than the wait of 1 inside inner, so a sequence that had survived would have added
        // "inner done" by now.
        s.run(1.5f);
        // q may be read only while the Ref still holds; in the destroy and unload cases it points
        // at freed memory.
        if (alive) {
            EXPECT_EQ(q->steps, (std::vector<std::string>{"inner waits"}));
        }
    }
    g_framesAlive = 0;
    {
        Scenario s;
        s.world().createObject("Lid")->addComponent<Sequencer>();
        s.step(2);
        EXPECT_EQ(g_framesAlive, 2);
    }
    // Read after the inner scope has closed, with the sequence still waiting when its world ended.
    EXPECT_EQ(g_framesAlive, 0) << "the world's end frees the frames, and before the component";
}

TEST(Teardown, ASequenceThatSwitchesItsComponentOffRunsToItsNextWaitAndNoFurther) {
    g_framesAlive = 0;
    Scenario s;
    auto* q = s.world().createObject("Lid")->addComponent<Sequencer>();
    // Early enough although onEnable may already have started the sequence, because inner reads
    // the flag only after its first nextFrame.
    q->stopItself = true;
    s.step(2);
    EXPECT_FALSE(q->enabled());
    EXPECT_EQ(q->steps, (std::vector<std::string>{"inner waits"}));
    EXPECT_EQ(g_framesAlive, 0);
    EXPECT_EQ(s.world().routineCount(), 0u);
    q->stopItself = false;
    q->setEnabled(true);  // onEnable starts a fresh one
    // Covers the one frame and the wait of 1, so the fresh run gets to its end. The first "inner
    // waits" in the list below is left from the run that was cut short.
    s.run(1.2f);
    EXPECT_EQ(q->steps, (std::vector<std::string>{"inner waits", "inner waits", "inner done", "outer done"}));
    EXPECT_EQ(g_framesAlive, 0);
}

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
        // Being kept protects the music from a load but not from destroy. It is asked for after
        // the loads, in the same update, so both are pending at the end of the frame.
        w.destroy(w.find("Music"));
        n.inUpdate = nullptr;
    };
    s.step();
    EXPECT_EQ(w.activeSceneName(), "Three");
    // The door goes and the new scene is awoken and enabled before the music goes. There is no
    // "three:start", since the switch comes after the frame's starts.
    EXPECT_EQ(g_log, (std::vector<std::string>{"door:disable", "door:destroy", "three:awake", "three:enable",
                                               "music:disable", "music:destroy"}));
    // Inactive objects are searched too, so this shows that scene "Two" was not built at all, not
    // merely hidden.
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
    // The file is read when the switch is due, not when the load is asked for. A failed read must
    // be noticed before the old scene is taken down.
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
    // Goes under the kept object and out again into the scene's shelf, so what counts is where it
    // ended up, not that it was once under the music.
    GameObject* extra = w.createObject("Extra");
    extra->transform().setParent(&music->transform());
    extra->transform().setParent(&w.find("Shelf")->transform());  // and on into the scene again
    // Moving to the top does not hand these two back to the scene: they were under a kept object
    // and stay kept without it.
    note->transform().setParent(nullptr);
    toy->transform().setParent(nullptr);
    EXPECT_EQ(note->sceneName(), "");
    EXPECT_EQ(extra->sceneName(), "One");

    std::vector<Ref<GameObject>> kept = {music, note, toy};
    Ref<GameObject> extraRef(extra);
    ASSERT_TRUE(w.loadSceneNow("Two"));
    for (auto& k : kept) EXPECT_TRUE(k);
    EXPECT_FALSE(extraRef);
    // The music, the note sheet and the toy; scene "Two" brings no objects of its own.
    EXPECT_EQ(w.roots().size(), 3u);
}

// By the time the first one starts, the second is already awoken and enabled, so it is owed a
// disable and a destroy but no longer a start.
TEST(Teardown, AThingDestroyedByAnotherOnesStartNeverStarts) {
    g_log.clear();
    Scenario s;
    World& w = s.world();
    w.beginLoading();
    GameObject* a = w.createObject("First");
    GameObject* b = w.createObject("Second");
    Note* first = addNote(a, "first");
    addNote(b, "second");
    w.adoptLoaded({a, b});
    // Can be set after adoptLoaded because starts wait for the step, unlike awakes.
    first->inStart = [](Note&) { World::current()->destroy(World::current()->find("Second")); };
    s.step(2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"first:awake", "second:awake", "first:enable", "second:enable",
                                               "first:start", "second:disable", "second:destroy"}));
    g_log.clear();
}

TEST(Teardown, AnObjectSwitchedOffInAnAwakeWaitsWithItsOtherComponents) {
    g_log.clear();
    Scenario s;
    World& w = s.world();
    w.beginLoading();
    // The lamp is built while loading, so both notes are on it before the first awake. That makes
    // b a component whose turn had not come when a switched the object off.
    GameObject* lamp = w.createObject("Lamp");
    addNote(lamp, "a")->inAwake = [](Note& n) { n.gameObject().setActive(false); };
    addNote(lamp, "b");
    w.adoptLoaded({lamp});
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:awake"})) << "b is not awoken on an inactive object";
    // Makes up for what was missed: b is awoken now, a is not awoken again, and both are enabled
    // for the first time.
    lamp->setActive(true);
    s.step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:awake", "b:awake", "a:enable", "b:enable", "a:start", "b:start"}));
    g_log.clear();
}

TEST(Teardown, ATemplateCopiedInAnAwakeIsAwokenEnabledAndStartedOnce) {
    g_log.clear();
    Scenario s;
    // One spawner sits on a root beside another component and one on a nested child, so copies are
    // made at different depths of the load.
    ASSERT_TRUE(s.loadText(R"({"scene": "Sparks",
        "templates": {"Spark": {"components": [{"type": "Note", "label": "spark"}]}},
        "objects": [{"name": "Maker", "components": [{"type": "Spawner", "what": "Spark"},
                                                     {"type": "Note", "label": "maker"}]},
                    {"name": "Holder", "children": [{"name": "Inner",
                        "components": [{"type": "Spawner", "what": "Spark"}]}]}]})"));
    s.step(2);
    // Counts are compared instead of the whole log, because the order between the copies and the
    // maker is not what this test fixes.
    auto count = [](const std::string& call) { return std::count(g_log.begin(), g_log.end(), call); };
    EXPECT_EQ(count("spark:awake"), 2);
    EXPECT_EQ(count("spark:enable"), 2);
    EXPECT_EQ(count("spark:start"), 2);
    EXPECT_EQ(count("maker:awake"), 1);
    EXPECT_EQ(s.world().findObjectsOfType<Note>().size(), 3u);
    g_log.clear();
}

TEST(Teardown, FindReadsNamesWithSpacesAndCopiesAndSkipsWhatIsGoing) {
    Scenario s;
    World& w = s.world();
    GameObject* box = w.createObject("Toy Box");
    w.createObject("Red Ball", &box->transform());
    GameObject* copy = w.instantiate(*box);
    GameObject* copiedBall = &copy->transform().child(0)->gameObject();
    EXPECT_EQ(w.find("Toy Box"), box);
    EXPECT_EQ(w.find("Toy Box (Clone)"), copy);
    EXPECT_EQ(w.find("Toy Box (Clone)/Red Ball"), copiedBall);
    EXPECT_EQ(w.find("Toy Box/Red Ball (Clone)"), nullptr);

    // Leaves the ball in place until the end of the frame, but lookups skip it from now on, both
    // from the world and from the parent's transform.
    w.destroy(copiedBall);
    GameObject* newBall = w.createObject("Red Ball", &copy->transform());
    EXPECT_EQ(w.find("Toy Box (Clone)/Red Ball"), newBall) << "the one asked to go is no longer found";
    EXPECT_EQ(copy->transform().find("Red Ball"), &newBall->transform());
    w.destroy(newBall);
    EXPECT_EQ(w.find("Toy Box (Clone)/Red Ball"), nullptr);
    EXPECT_EQ(w.find("Toy Box (Clone)/Red Ball", true), nullptr);
}

TEST(Teardown, AtTimeScaleZeroPhysicsTakesNoStepsAndResumesAfter) {
    Scenario s;
    World& w = s.world();
    GameObject* ball = w.createObject("Ball");
    ball->transform().setPosition({0, 5, 0});
    ball->addComponent<CircleCollider2D>();
    ball->addComponent<Rigidbody2D>();
    // The height is read after a first step, as the figure the stopped ball is compared with.
    s.step();
    float y = ball->transform().position().y;
    Time::setTimeScale(0);
    s.run(1);
    // Compared exactly: if no physics step is taken, the position is the same number, not just a
    // near one.
    EXPECT_EQ(ball->transform().position().y, y);
    // The scale is set through a static call on Time and not on this Scenario, so the test puts it
    // back itself.
    Time::setTimeScale(1);
    s.run(0.2f);
    EXPECT_LT(ball->transform().position().y, y);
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
        // The same floor serves both kinds of touch: as a trigger it reports onTriggerEnter,
        // otherwise the ball lands on it and gets onCollisionEnter. Its top is at -1 + 0.5 = -0.5,
        // below the ball's start at the origin.
        floor->getComponent<BoxCollider2D>()->isTrigger = from == From::Trigger;
        // Holds back the ball's awake until from is set, which the awake case depends on.
        w.beginLoading();
        GameObject* ball = w.createObject("Ball");
        ball->addComponent<CircleCollider2D>();
        ball->addComponent<Rigidbody2D>();
        ball->addComponent<Leaver>()->from = from;
        w.adoptLoaded({ball});

        // Aimed at the origin, where the ball starts, for the press and release cases. It is done
        // in every case, so it also shows that a tap adds no second leaving to the others.
        s.tap({0, 0, 0});
        // Long enough for the tween of 0.1, the sequence's wait of 0.1 and the ball's fall to the
        // floor.
        s.run(1);
        EXPECT_EQ(g_left, 1);
        EXPECT_EQ(g_afterLeaving, 0);
        EXPECT_EQ(w.activeSceneName(), "Next");
        EXPECT_TRUE(musicRef);
        std::vector<std::string> names;
        for (GameObject* g : everything(w)) names.push_back(g->name);
        // Camera, floor and ball went with the room, and "Wrong Turn" was not loaded even for a
        // moment that lasts.
        EXPECT_EQ(names, (std::vector<std::string>{"Music", "Hall"}));
    }
}

// A component that switches off the parent of things updated after it: they
// get no update or late update that frame, one onDisable, and when it is
// switched on again in the same frame, one onEnable.
TEST(Teardown, SwitchingOffTheParentOfWhatIsUpdatedNext) {
    g_log.clear();
    Scenario s;
    World& w = s.world();
    GameObject* room = w.createObject("Room");
    Note* boss = addNote(w.createObject("Boss", &room->transform()), "boss");
    Note* toy = addNote(w.createObject("Toy", &room->transform()), "toy");
    int toyUpdates = 0;
    toy->inUpdate = [&](Note&) { ++toyUpdates; };
    s.step();
    ASSERT_EQ(toyUpdates, 1);
    g_log.clear();
    // The boss is under the room as well, so it switches itself off from inside its own update.
    boss->inUpdate = [room](Note&) { room->setActive(false); };
    s.step();
    EXPECT_EQ(toyUpdates, 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"boss:disable", "toy:disable"}));
    room->setActive(true);
    boss->inUpdate = [room](Note&) {
        room->setActive(false);
        room->setActive(true);
    };
    g_log.clear();
    s.step();
    // Both are switched off before either is switched on again, and neither start is repeated.
    EXPECT_EQ(g_log, (std::vector<std::string>{"boss:disable", "toy:disable", "boss:enable", "toy:enable"}));
    EXPECT_EQ(toyUpdates, 2) << "switched on again before its turn, it is updated";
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
    // leave asks for both scenes by name, so both are registered here although the check is on the
    // press alone.
    w.registerSceneText("Elsewhere", R"({"scene": "Elsewhere", "objects": []})");
    w.registerSceneText("Next", R"({"scene": "Next", "objects": []})");
    g_left = 0;
    s.tap({0, 0, 0});
    // The press goes to the balloon's components in turn, and the first one's destroy call must
    // stop it from reaching the second.
    EXPECT_EQ(g_left, 1);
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
    s.step(2);
    ASSERT_EQ(g_framesAlive, 2);
    g_log.clear();
    auto rootsAre = [&](std::vector<GameObject*> want) { EXPECT_EQ(w.roots(), want); };

    // Moving under an inactive box switches the toy off within the call, which ends its sequence
    // without waiting for a step.
    toy->transform().setParent(&boxA->transform());
    rootsAre({boxA, boxB});
    EXPECT_EQ(g_framesAlive, 0) << "its sequence ended";
    toy->transform().setParent(&boxB->transform());
    rootsAre({boxA, boxB});
    EXPECT_EQ(g_log, (std::vector<std::string>{"toy:disable"}));
    EXPECT_EQ(w.find("Toy"), nullptr);
    EXPECT_EQ(w.find("Box B/Toy", true), toy);

    toy->transform().setParent(nullptr);
    rootsAre({boxA, boxB, toy});
    boxA->setActive(true);
    // Box A is active by now, so both this move and the one back change only the roots and leave
    // the running sequence alone.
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
    // The keeper's start runs here and keeps the music; before that it is still an ordinary child
    // of the menu and would go with it.
    s.step();
    for (const char* next : {"Street", "Menu", "Menu", "Street"}) {
        SCOPED_TRACE(next);
        w.loadScene(next);
        // The first step ends with the scene switch, and the second runs the new keeper's start,
        // so the new music is kept by the time of the checks.
        s.step(2);
        // A multiset, so that a second "Music" would show up instead of being merged with the
        // first.
        std::multiset<std::string> names;
        for (auto* r : w.roots()) names.insert(r->name);
        EXPECT_EQ(names, (std::multiset<std::string>{"Music", next}));
        EXPECT_EQ(w.find("Music"), g_keptMusic.get());
        EXPECT_EQ(g_keptMusic->sceneName(), "");
    }
    auto count = [](const std::string& call) { return std::count(g_log.begin(), g_log.end(), call); };
    // The menu is loaded three times, once before the loop and twice in it. Each later one
    // destroys the music before it, which gives two destroys and two disables, with the third
    // still alive.
    EXPECT_EQ(count("music:awake"), 3);
    EXPECT_EQ(count("music:destroy"), 2);
    EXPECT_EQ(count("music:disable"), 2);
    g_keptMusic = nullptr;
    g_log.clear();
}

TEST(Teardown, AThingCopiedUnderItselfIsCopiedOnce) {
    Scenario s;
    World& w = s.world();
    GameObject* bush = w.createObject("Bush");
    w.createObject("Berry", &bush->transform());
    // The copy becomes a child of the object being copied. Only the berry that was there at the
    // call is copied, or the copying would run into its own result.
    GameObject* copy = w.instantiate(*bush, &bush->transform());
    ASSERT_EQ(bush->transform().childCount(), 2u);
    EXPECT_EQ(bush->transform().child(1), &copy->transform());
    ASSERT_EQ(copy->transform().childCount(), 1u);
    EXPECT_EQ(copy->transform().child(0)->gameObject().name, "Berry");
    GameObject* grand = w.instantiate(*bush, &copy->transform().child(0)->transform());
    EXPECT_EQ(grand->transform().childCount(), 2u) << "the berry's copy of the bush holds a berry and a bush";
}

// The newest world becomes current. Ending an older one must leave that alone, and ending the last
// one must leave null and not a pointer to a freed world.
TEST(Teardown, WorldsEndingInAnyOrderLeaveALiveOneCurrent) {
    auto first = std::make_unique<World>();
    auto second = std::make_unique<World>();
    EXPECT_EQ(World::current(), second.get());
    first.reset();
    EXPECT_EQ(World::current(), second.get());
    second.reset();
    EXPECT_EQ(World::current(), nullptr);
}
