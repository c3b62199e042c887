// Sequences and time: a sequence's frames go with its component however it
// is lost, a sequence that switches its component off stops at its next
// wait, and a stopped clock stops the physics.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "scenario.h"
#include "teardown_fixture.h"

using namespace pb;
using namespace pb::test::teardown;
using pb::test::Scenario;

// How a sequence waiting inside a nested one can lose its component; in every
// case the frames go with it (the guards would write into freed memory
// otherwise) and nothing of them is left.
TEST(Teardown, ASequenceWaitingInANestedOneGoesWithItsComponent) {
    struct Case {
        const char* what;
        std::function<void(Scenario&, Sequencer&)> end;
    };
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
        auto* q = s.world().createObject("Lid", &box->transform())->addComponent<Sequencer>();
        s.step(2);
        ASSERT_EQ(g_framesAlive, 2);
        ASSERT_TRUE(q->busy);
        Ref<Sequencer> alive(q);
        c.end(s, *q);
        s.step();
        EXPECT_EQ(g_framesAlive, 0);
        EXPECT_EQ(s.world().routineCount(), 0u);
        s.run(1.5f);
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
    EXPECT_EQ(g_framesAlive, 0) << "the world's end frees the frames, and before the component";
}

TEST(Teardown, ASequenceThatSwitchesItsComponentOffRunsToItsNextWaitAndNoFurther) {
    g_framesAlive = 0;
    Scenario s;
    auto* q = s.world().createObject("Lid")->addComponent<Sequencer>();
    q->stopItself = true;
    s.step(2);
    EXPECT_FALSE(q->enabled());
    EXPECT_EQ(q->steps, (std::vector<std::string>{"inner waits"}));
    EXPECT_EQ(g_framesAlive, 0);
    EXPECT_EQ(s.world().routineCount(), 0u);
    q->stopItself = false;
    q->setEnabled(true);  // onEnable starts a fresh one
    s.run(1.2f);
    EXPECT_EQ(q->steps, (std::vector<std::string>{"inner waits", "inner waits", "inner done", "outer done"}));
    EXPECT_EQ(g_framesAlive, 0);
}

TEST(Teardown, AtTimeScaleZeroPhysicsTakesNoStepsAndResumesAfter) {
    Scenario s;
    World& w = s.world();
    GameObject* ball = w.createObject("Ball");
    ball->transform().setPosition({0, 5, 0});
    ball->addComponent<CircleCollider2D>();
    ball->addComponent<Rigidbody2D>();
    s.step();
    float y = ball->transform().position().y;
    Time::setTimeScale(0);
    s.run(1);
    EXPECT_EQ(ball->transform().position().y, y);
    Time::setTimeScale(1);
    s.run(0.2f);
    EXPECT_LT(ball->transform().position().y, y);
}
