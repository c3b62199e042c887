// The CCD chain of the hinged machine arms.
#include "platform/anim/ik.h"

#include <gtest/gtest.h>

#include <cmath>

#include "harness/scenario.h"

namespace pb {
namespace {

class IkTest : public ::testing::Test {
protected:
    test::Scenario s;
    World& world = s.world();
    IkChain2D* chain = nullptr;
    Transform* tip = nullptr;
    Transform* goal = nullptr;

    // Three bones of lengths 2, 1.5 and 1 from the origin along +x; the tip
    // sits at the end of the last one.
    void SetUp() override {
        GameObject* arm = world.createObject("Arm");
        Transform* parent = &arm->transform();
        chain = arm->addComponent<IkChain2D>();
        float lengths[] = {0, 2, 1.5f};
        for (float len : lengths) {
            GameObject* bone = world.createObject("Bone", parent);
            bone->transform().setLocalPosition({len, 0, 0});
            chain->bones.emplace_back(&bone->transform());
            parent = &bone->transform();
        }
        tip = &world.createObject("Tip", parent)->transform();
        tip->setLocalPosition({1, 0, 0});
        chain->effector = tip;
        goal = &world.createObject("Target")->transform();
        chain->target = goal;
    }
};

struct ReachCase {
    Vec3 target;
    int frames;  // frames allowed: near full stretch CCD closes in slowly
};

class IkReach : public IkTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(IkReach, ReachesAReachableTargetWithinTolerance) {
    const ReachCase c = GetParam();
    goal->setPosition(c.target);
    for (int i = 0; i < c.frames; ++i) world.step(1.f / 60.f);
    EXPECT_LE(Vec3::distance(tip->position(), c.target), chain->tolerance);
    // Bones keep their lengths: only turns.
    EXPECT_NEAR(Vec3::distance(chain->bones[0]->position(), chain->bones[1]->position()), 2, 1e-4f);
    EXPECT_NEAR(Vec3::distance(chain->bones[2]->position(), tip->position()), 1, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Targets, IkReach,
                         ::testing::Values(ReachCase{{3, 2, 0}, 1},      // up and out
                                           ReachCase{{-2, 1, 0}, 1},     // behind the root
                                           ReachCase{{0.5f, -1, 0}, 1},  // folded in close
                                           ReachCase{{0, 4.4f, 0},
                                                     10}));  // nearly straight, across the chain

TEST_F(IkTest, UnreachableTargetStretchesTheArmTowardsIt) {
    goal->setPosition({0, 10, 0});
    EXPECT_FALSE(chain->solve());
    Vec3 p = tip->position();
    EXPECT_NEAR(p.x, 0, 0.05f);
    EXPECT_NEAR(p.y, 4.5f, 0.05f);
}

TEST_F(IkTest, FollowsAMovingTargetEveryFrameAndStopsWhenDisabled) {
    goal->setPosition({3, 2, 0});
    world.step(1.f / 60.f);
    goal->setPosition({2, 3, 0});
    world.step(1.f / 60.f);
    EXPECT_LE(Vec3::distance(tip->position(), {2, 3, 0}), chain->tolerance);
    chain->setEnabled(false);
    Vec3 held = tip->position();
    goal->setPosition({-3, 0, 0});
    world.step(1.f / 60.f);
    EXPECT_EQ(tip->position(), held);
}

TEST_F(IkTest, HingeLimitsHoldWhileTheRestOfTheChainDoesItsBest) {
    chain->limits = {{-10, 10}};  // the root barely turns; the others are free
    goal->setPosition({0, 4, 0});
    for (int i = 0; i < 10; ++i) world.step(1.f / 60.f);
    float rootTurn = chain->bones[0]->localEulerAngles().z;
    if (rootTurn > 180) rootTurn -= 360;
    EXPECT_LE(std::abs(rootTurn), 10.f + 1e-3f);
    EXPECT_NEAR(rootTurn, 10, 1e-3f);  // pressed against the stop
    // The elbow is 2 units out along the stopped root; the tip gets as close
    // as the remaining 2.5 units allow.
    float elbowToGoal = Vec3::distance(chain->bones[1]->position(), {0, 4, 0});
    EXPECT_NEAR(Vec3::distance(tip->position(), {0, 4, 0}), elbowToGoal - 2.5f, 0.05f);
}

TEST_F(IkTest, WithoutATargetNothingMoves) {
    chain->target = nullptr;
    Vec3 before = tip->position();
    EXPECT_FALSE(chain->solve());
    EXPECT_EQ(tip->position(), before);
}

}  // namespace
}  // namespace pb
