// The component lifecycle, timed sequences and weak handles, driven frame by
// frame the way the game meets them.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/scene/fields.h"
#include "platform/tween/tween.h"
#include "scenario.h"

using namespace pb;
using pb::test::Scenario;

namespace {

// Builds small worlds of probe components, steps them a frame at a time and compares what the
// probes noted with an exact expected list. Recorder, PlaceProbe and FrameNotes append to the
// shared g_calls, so the comparison covers order and repetition as well as presence. The other
// probes keep their results in members or in a global that outlives them. Later tests use the same
// worlds for parenting, copying objects, resetting class state and scene loads. Since g_calls
// outlives each test, it has to be emptied before a test notes anything.
std::vector<std::string> g_calls;

// Records every lifecycle call as "name:call".
class Recorder : public Component {
public:
    std::string label;
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override {
        // Off by default, so the expected lists need no update entries however many frames a test
        // steps.
        if (logUpdates) note("update");
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    bool logUpdates = false;

private:
    // The label is read at the moment of the call, so it must be set before the first lifecycle
    // call that a test compares.
    void note(const char* what) { g_calls.push_back(label + ":" + what); }
};

// Waits 0.05 s of game time, then notes the frame.
class Waiter : public Component {
public:
    // Zero stands for "not resumed yet"; the tests compare against it after frames have already
    // been counted.
    uint64_t resumedFrame = 0;
    double resumedAt = -1;
    bool realTime = false;
    float seconds = 0.05f;
    // The wait's length and kind are read only when the sequence starts, in the first stepped
    // frame. A test can therefore still set them after addComponent returns, but not after its
    // first step.
    void start() override { startCoroutine(run()); }
    Task run() {
        if (realTime)
            co_await waitRealtime(seconds);
        else
            co_await wait(seconds);
        resumedFrame = Time::frameCount();
        resumedAt = Time::time();
    }
};

// A sequence that awaits a nested one.
class Nested : public Component {
public:
    std::vector<int> steps;
    void start() override { startCoroutine(outer()); }
    Task inner() {
        steps.push_back(2);
        co_await nextFrame();
        steps.push_back(3);
    }
    // The numbers give the expected order across both sequences: 1 and 2 in the first frame, then
    // 3 and 4 together in the second, because the outer sequence goes on in the frame in which the
    // inner one ends. The 5 follows 0.1 s later.
    Task outer() {
        steps.push_back(1);
        co_await inner();
        steps.push_back(4);
        co_await wait(0.1f);
        steps.push_back(5);
    }
};

// Notes its name in g_calls when its place in the frame comes.
template <FramePhase P, int N = 0>
class PlaceProbe : public WorldSystem {
public:
    // P and N are not read in the class. They only make distinct types, since a world holds one
    // system of each type; the phase that counts is the one passed to addSystem.
    explicit PlaceProbe(std::string n) : name(std::move(n)) {}
    void runFrame(World&) override { g_calls.push_back(name); }
    std::string name;
};

// Notes its start, update, late update and a sequence that waits a frame.
class FrameNotes : public Component {
public:
    void start() override {
        g_calls.push_back("start");
        startCoroutine(run());
    }
    void update() override { g_calls.push_back("update"); }
    void lateUpdate() override { g_calls.push_back("late"); }
    // The first note falls in the frame of start, the second in the next frame, which shows where
    // a resumed sequence stands relative to update.
    Task run() {
        g_calls.push_back("sequence");
        co_await nextFrame();
        g_calls.push_back("sequence");
    }
};

}  // namespace

PB_COMPONENT(FrameNotes, Component) {}
PB_COMPONENT(Recorder, Component) { f.field("label", &Recorder::label); }
PB_COMPONENT(Waiter, Component) {}
PB_COMPONENT(Nested, Component) {}

class Lifecycle : public ::testing::Test {
protected:
    // The fixture's Scenario is built before this runs and ends after the test body, so calls
    // noted while a previous world went away are dropped here too.
    void SetUp() override { g_calls.clear(); }
    // The label is set only after addComponent returns, so a call made during addComponent is
    // noted without it. Tests that compare awake or enable therefore add the recorder while
    // loading or on an inactive object.
    Recorder* addRecorder(GameObject* go, std::string label) {
        auto* r = go->addComponent<Recorder>();
        r->label = std::move(label);
        return r;
    }
    Scenario s;
};

TEST_F(Lifecycle, LoadedObjectsAreAllCreatedThenEnabledThenStarted) {
    World& w = s.world();
    // While loading, awake is held back until the objects are handed over, which gives addRecorder
    // time to set both labels.
    w.beginLoading();
    GameObject* a = w.createObject("A");
    GameObject* b = w.createObject("B", &a->transform());
    addRecorder(a, "a");
    addRecorder(b, "b");
    // Only the root is handed over; b is reached as its child.
    w.adoptLoaded({a});
    s.step();
    // Each stage passes over the whole set before the next begins: b is awake before a is enabled,
    // so onEnable can count on its neighbours having woken.
    std::vector<std::string> want = {"a:awake", "b:awake", "a:enable", "b:enable", "a:start", "b:start"};
    EXPECT_EQ(g_calls, want);
}

TEST_F(Lifecycle, DeactivatingAParentDisablesChildrenAndInactiveObjectsAwakeOnFirstActivation) {
    World& w = s.world();
    GameObject* parent = w.createObject("Parent");
    GameObject* child = w.createObject("Child", &parent->transform());
    // Switched off before the recorder is added, so that awake waits and the label is in place
    // when it comes.
    child->setActive(false);
    addRecorder(child, "c");
    EXPECT_TRUE(g_calls.empty()) << "an inactive object's components wait for its first activation";
    child->setActive(true);
    // Both calls come from within setActive, with no frame stepped.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c:awake", "c:enable"}));
    g_calls.clear();
    parent->setActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c:disable"}));
    // The child's own switch is untouched by its parent's; only the combined state in the
    // hierarchy turns false.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    g_calls.clear();
    parent->setActive(true);
    s.step();
    // No second awake, as that comes once. The start still appears because no frame was stepped
    // during the child's first active spell, so it was still owed.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c:enable", "c:start"}));
}

TEST_F(Lifecycle, DestructionHappensAtTheEndOfTheFrameAndHandlesThenReadNone) {
    World& w = s.world();
    GameObject* go = w.createObject("Thing");
    Recorder* r = addRecorder(go, "t");
    // Both handles are taken while their targets live, so the later checks show them turning to
    // none by themselves.
    Ref<GameObject> objRef(go);
    Ref<Recorder> compRef(r);
    s.step();
    g_calls.clear();
    w.destroy(go);
    EXPECT_TRUE(objRef) << "still there until the frame ends";
    EXPECT_EQ(w.find("Thing"), nullptr) << "but no longer found";
    s.step();
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(compRef.get(), nullptr);
    // Disable comes before destroy, and each comes once.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"t:disable", "t:destroy"}));
    // A new object may reuse the slot; the old handle still reads none.
    GameObject* again = w.createObject("Other");
    EXPECT_FALSE(objRef);
    EXPECT_TRUE(Ref<GameObject>(again));
}

TEST_F(Lifecycle, RemovingAComponentAtRunTime) {
    World& w = s.world();
    GameObject* go = w.createObject("Box");
    Recorder* r = addRecorder(go, "r");
    s.step();
    g_calls.clear();
    // This overload takes a component, so the object itself stays alive and only the recorder
    // goes.
    w.destroy(r);
    EXPECT_EQ(go->getComponent<Recorder>(), nullptr) << "a component asked to go is no longer found";
    s.step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:disable", "r:destroy"}));
    EXPECT_EQ(go->components().size(), 1u) << "only the transform is left";
}

// At 1/60 s a frame, 0.05 s is exactly three frames: begun at 1/60, the wait is due at 4/60.
// Frames 2 and 3 come too early and frame 4 resumes it, so the test also guards against rounding
// that would push the wait to a fourth frame.
TEST_F(Lifecycle, WaitOfFiftyMillisecondsResumesOnTheThirdFrame) {
    World& w = s.world();
    GameObject* go = w.createObject("W");
    auto* waiter = go->addComponent<Waiter>();
    s.step();  // frame 1: start, the wait begins at t = 1/60
    uint64_t startedOn = Time::frameCount();
    s.step(2);
    EXPECT_EQ(waiter->resumedFrame, 0u) << "0.033 s later it still waits";
    s.step();
    EXPECT_EQ(waiter->resumedFrame, startedOn + 3);
    EXPECT_NEAR(waiter->resumedAt, 4.0 / 60.0, 1e-6);
}

TEST_F(Lifecycle, TimeScaleZeroFreezesGameTimeWaitsButNotRealTimeOnes) {
    World& w = s.world();
    auto* game = w.createObject("Game")->addComponent<Waiter>();
    auto* real = w.createObject("Real")->addComponent<Waiter>();
    real->realTime = true;
    // Set before the first step, so both waits begin under a frozen clock. Frames still run at
    // scale zero: start is called and the real-time wait ends.
    Time::setTimeScale(0);
    s.run(0.5f);
    EXPECT_EQ(game->resumedFrame, 0u);
    EXPECT_NE(real->resumedFrame, 0u);
    Time::setTimeScale(1);
    // Twice the 0.05 s wait, which had made no progress while game time stood still.
    s.run(0.1f);
    EXPECT_NE(game->resumedFrame, 0u);
}

TEST_F(Lifecycle, SequencesEndWithTheirComponent) {
    World& w = s.world();
    GameObject* go = w.createObject("W");
    auto* waiter = go->addComponent<Waiter>();
    waiter->seconds = 1;
    s.step();
    EXPECT_EQ(w.routineCount(), 1u);
    waiter->setEnabled(false);
    // Disabling drops the sequence at once, without a frame in between.
    EXPECT_EQ(w.routineCount(), 0u);
    // Enabling again does not call start a second time. If it did, a new one-second wait would
    // finish within the two seconds below and set resumedFrame.
    waiter->setEnabled(true);
    s.run(2);
    EXPECT_EQ(waiter->resumedFrame, 0u) << "a stopped sequence never resumes";
    auto* other = w.createObject("X")->addComponent<Waiter>();
    other->seconds = 1;
    s.step();
    // The destroy is asked for while the one-second wait is pending, and the run that follows goes
    // well past the moment at which it would have resumed.
    w.destroy(&other->gameObject());
    s.run(2);  // must not touch the freed component
    EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(Lifecycle, NestedSequencesRunInOrder) {
    auto* n = s.world().createObject("N")->addComponent<Nested>();
    s.step();
    EXPECT_EQ(n->steps, (std::vector<int>{1, 2}));
    s.step();
    EXPECT_EQ(n->steps, (std::vector<int>{1, 2, 3, 4}));
    // At 1/60 s a frame, 0.1 s is six frames, just enough for the wait that began in the second
    // frame.
    s.run(0.1f);
    EXPECT_EQ(n->steps, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(FrameOrder, RegisteredSystemsRunAtTheirPlacesAroundTheWorldsOwnSteps) {
    // This test does not use the Lifecycle fixture, so it clears the shared state itself. Emptying
    // the log also ensures that the message looked for below was written by this test.
    Time::reset();
    Log::clearRecorded();
    g_calls.clear();
    World w;  // only the probes below, registered out of the frame's order
    w.addSystem<PlaceProbe<FramePhase::AfterLateUpdate>>(FramePhase::AfterLateUpdate, "after late");
    w.addSystem<PlaceProbe<FramePhase::AfterSequences>>(FramePhase::AfterSequences, "after sequences");
    auto& input = w.addSystem<PlaceProbe<FramePhase::Input>>(FramePhase::Input, "input");
    w.addSystem<PlaceProbe<FramePhase::Physics>>(FramePhase::Physics, "physics");
    w.addSystem<PlaceProbe<FramePhase::Input, 1>>(FramePhase::Input, "input, registered later");
    // The type is already registered as "input", so the phase and name given here are ignored: the
    // first system is returned and a message is logged. That is why "a second of a type" is in
    // neither expected frame.
    auto& again = w.addSystem<PlaceProbe<FramePhase::Input>>(FramePhase::Physics, "a second of a type");
    EXPECT_EQ(&again, &input);
    EXPECT_TRUE(Log::contains("a second engine system"));
    EXPECT_EQ(w.system<PlaceProbe<FramePhase::Physics>>()->name, "physics");
    // The extra parentheses are needed because the comma between the template arguments would
    // otherwise split the macro's arguments.
    EXPECT_EQ((w.system<PlaceProbe<FramePhase::Physics, 1>>()), nullptr);

    w.createObject("Thing")->addComponent<FrameNotes>();
    w.step(1.f / 60);
    w.step(1.f / 60);
    std::vector<std::string> frame = {"input", "input, registered later", "physics"};
    std::vector<std::string> want = frame;
    // In the first frame start and the sequence's opening part come before update, giving nine
    // entries with the three shared ones.
    for (const char* c : {"start", "sequence", "update", "after sequences", "late", "after late"})
        want.push_back(c);
    want.insert(want.end(), frame.begin(), frame.end());
    // In the second frame start is gone and the sequence resumes after update but before the
    // AfterSequences systems. That makes eight entries, seventeen in all.
    for (const char* c : {"update", "sequence", "after sequences", "late", "after late"}) want.push_back(c);
    EXPECT_EQ(g_calls, want);
}

TEST(Transforms, ReparentingKeepsTheWorldPlaceOrTheLocalOne) {
    Scenario s;
    World& w = s.world();
    GameObject* shelf = w.createObject("Shelf");
    shelf->transform().setPosition({2, 1, 0});
    shelf->transform().setLocalScale({2, 2, 1});
    // Place, scale and turn are all non-trivial, so a conversion that leaves one out or applies
    // them in the wrong order gives a wrong local place.
    shelf->transform().setLocalEulerAngles({0, 0, 90});
    GameObject* cup = w.createObject("Cup");
    cup->transform().setPosition({3, 1, 0});

    cup->transform().setParent(&shelf->transform(), true);
    Vec3 p = cup->transform().position();
    EXPECT_NEAR(p.x, 3, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    // The shelf doubles its children, so the cup's own scale has to be halved to keep its world
    // size at 1.
    EXPECT_NEAR(cup->transform().lossyScale().x, 1, 1e-5);
    Vec3 local = cup->transform().localPosition();
    EXPECT_NEAR(local.x, 0, 1e-5);
    // The cup lies (1, 0) from the shelf. Undoing the 90 degree turn gives (0, -1), and dividing
    // by the scale of 2 gives (0, -0.5).
    EXPECT_NEAR(local.y, -0.5f, 1e-5);
    // A parented object leaves the list of roots; detaching it below puts it back.
    EXPECT_EQ(w.roots().size(), 1u);

    cup->transform().detachFromParent();
    EXPECT_NEAR(cup->transform().position().x, 3, 1e-5);
    EXPECT_EQ(w.roots().size(), 2u);

    cup->transform().setParent(&shelf->transform(), false);
    // With false the numbers stay and the world place moves: local (3, 1) is scaled to (6, 2),
    // turned to (-2, 6) and shifted by (2, 1) to land at (0, 7).
    EXPECT_NEAR(cup->transform().localPosition().x, 3, 1e-5) << "the local place is kept instead";
    EXPECT_EQ(shelf->transform().child(0), &cup->transform());
    EXPECT_EQ(w.find("Shelf/Cup"), cup);
    EXPECT_EQ(cup->transform().root(), &shelf->transform());

    // A thing cannot become a child of its own child.
    shelf->transform().setParent(&cup->transform());
    // The request is refused and the shelf stays a root; accepting it would close a loop that no
    // walk up to the root could leave.
    EXPECT_EQ(shelf->transform().parent(), nullptr);
}

TEST(Transforms, EulerAnglesRoundTrip) {
    // Angles must come back in the range from 0 up to 360: 270 has to read as 270, not as the
    // equal turn of -90.
    for (float z : {0.f, 15.f, 90.f, 179.f, 270.f, 359.f}) {
        Vec3 e = Quat::euler(0, 0, z).eulerAngles();
        EXPECT_NEAR(e.z, z, 1e-3) << z;
    }
}

namespace {
int g_counter = 0;
}
// The block is registered under a name and run by ClassState::resetAll. It has to come after
// g_counter, which it assigns.
PB_CLASS_STATE_RESET(TestCounter, { g_counter = 0; })

TEST(ClassState, ResetPutsRegisteredStateBack) {
    // A value other than the initial one, so that the reset has something to undo.
    g_counter = 5;
    ClassState::resetAll();
    EXPECT_EQ(g_counter, 0);
}

namespace {
// Points at a child of its own object, and at something outside.
class Pointer : public Component {
public:
    Ref<Transform> inside;
    Ref<GameObject> outside;
    std::vector<Ref<Transform>> several;
    int count = 0;
};
}  // namespace
// The fields cover a single reference to each kind of target, a list of references and a plain
// number, each checked in the copy.
PB_COMPONENT(Pointer, Component) {
    f.field("inside", &Pointer::inside);
    f.field("outside", &Pointer::outside);
    f.field("several", &Pointer::several);
    f.field("count", &Pointer::count);
}

TEST(Instantiate, CopiesComponentsAndPointsInnerReferencesIntoTheCopy) {
    Scenario s;
    World& w = s.world();
    GameObject* anchor = w.createObject("Anchor");
    GameObject* src = w.createObject("Basket");
    GameObject* handle = w.createObject("Handle", &src->transform());
    handle->transform().setLocalPosition({0, 0.5f, 0});
    auto* p = src->addComponent<Pointer>();
    p->inside = &handle->transform();
    p->outside = anchor;
    // One list holds both an inner and an outer target, so each entry has to be judged by itself
    // when copied.
    p->several = {&handle->transform(), &anchor->transform()};
    p->count = 7;
    s.step();

    GameObject* copy = w.instantiate(*src, {4, 2, 0}, Quat::identity());
    // Only the top object's name gets the suffix.
    EXPECT_EQ(copy->name, "Basket (Clone)");
    ASSERT_EQ(copy->transform().childCount(), 1u);
    EXPECT_EQ(copy->transform().child(0)->gameObject().name, "Handle") << "children keep their names";
    auto* q = copy->getComponent<Pointer>();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->count, 7);
    // The reference leads to the copy's own handle; pointing at the source's handle would tie the
    // two objects together.
    EXPECT_EQ(q->inside.get(), copy->transform().child(0));
    EXPECT_EQ(q->outside.get(), anchor) << "references outside the copy stay";
    EXPECT_EQ(q->several[0].get(), copy->transform().child(0));
    EXPECT_EQ(q->several[1].get(), &anchor->transform());
    // The copy stands at y = 2 and its handle keeps the local 0.5, which makes 2.5.
    EXPECT_NEAR(copy->transform().child(0)->position().y, 2.5f, 1e-5);
    // No frame has been stepped since the copy was made, so instantiate itself must have woken it.
    EXPECT_TRUE(q->awoken());
}

namespace {
// Counts frames with a loop of zero-second waits.
class ZeroWaiter : public Component {
public:
    int passes = 0;
    void start() override { startCoroutine(loop()); }
    Task loop() {
        // The loop never ends by itself, so each wait has to hand control back even at zero
        // seconds; otherwise the first frame would not finish.
        for (;;) {
            ++passes;
            co_await wait(0.f);
        }
    }
};
}  // namespace
PB_COMPONENT(ZeroWaiter, Component) {}

TEST_F(Lifecycle, AZeroWaitLetsOneFramePass) {
    auto* z = s.world().createObject("Z")->addComponent<ZeroWaiter>();
    s.step(5);
    // The first pass runs in the frame of start and each of the four later frames adds one.
    EXPECT_EQ(z->passes, 5) << "one pass a frame, never a spin";
}

namespace {
// Global rather than a member, because it is read after the component that sets it has been
// destroyed.
bool g_resumed = false;
class FlagWaiter : public Component {
public:
    void start() override { startCoroutine(run()); }
    Task run() {
        co_await wait(0.05f);
        g_resumed = true;
    }
};
// Destroys its victim during the frame's updates.
class Remover : public Component {
public:
    Ref<GameObject> victim;
    void update() override {
        // The handle reads none once the victim is gone, so later updates do nothing.
        if (victim) World::current()->destroy(victim.get());
    }
};
}  // namespace
PB_COMPONENT(FlagWaiter, Component) {}
PB_COMPONENT(Remover, Component) {}

TEST_F(Lifecycle, ASequenceOfAComponentAskedToGoDoesNotResume) {
    World& w = s.world();
    // The fixture clears only g_calls, so this flag is put back here.
    g_resumed = false;
    GameObject* go = w.createObject("W");
    go->addComponent<FlagWaiter>();
    s.step(3);  // the wait ends in the next frame
    ASSERT_FALSE(g_resumed);
    // The wait begun in frame 1 is due in frame 4, the next one. In that frame updates run before
    // sequences, so the destroy is asked for just before the sequence would resume, while its
    // component still exists.
    w.createObject("K")->addComponent<Remover>()->victim = go;
    s.step();
    EXPECT_FALSE(g_resumed) << "the rest must not run on a component that is going";
    EXPECT_EQ(w.routineCount(), 0u);
}

TEST(SceneLoads, TweensOfKeptThingsGoOnAcrossALoad) {
    Scenario s;
    ASSERT_TRUE(s.loadText(R"({"scene": "First", "objects": [{"name": "Chair"}]})"));
    // Registered by name so that loadScene can find the text without a file.
    s.world().registerSceneText("Second", R"({"scene": "Second", "objects": [{"name": "Table"}]})");
    GameObject* music = s.world().createObject("Music");
    s.world().dontDestroyOnLoad(music);
    // The reference is used only before the load; afterwards the chair is looked up by name.
    Transform& chair = s.get("Chair").transform();
    Tween::moveX(music->transform(), 5, 0.5f);
    // This tween's target goes with the first scene while the tween is still running, so the load
    // has to end it without ending the one on the kept object.
    Tween::moveX(chair, 5, 0.5f);
    s.world().loadScene("Second");
    s.step();
    EXPECT_EQ(s.find("Chair"), nullptr);
    // Longer than the 0.5 s tween, so the kept object has reached its end place.
    s.run(0.6f);
    EXPECT_NEAR(music->transform().position().x, 5, 1e-4) << "the kept thing's tween went on";
    EXPECT_NE(s.find("Table"), nullptr);
}
