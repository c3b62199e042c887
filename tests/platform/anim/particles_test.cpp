// Particle effects: how many particles rate and bursts emit, stopping, the
// end of a cycle that does not loop, world space and determinism.
#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"

namespace pb {
namespace {

// Runs particle systems through fixed time steps and checks how many particles there are, where
// they are and whether the effect still plays. A test gets an emitter from effect() or builds one
// by hand, sets its fields, starts it with play() or by activating its object, and then advances
// time with frames() or world.step(). Fields are set before the start so that the first step
// already sees them. Expected counts follow from simulated seconds, the number of frames times the
// frame time, and not from the real clock.
class ParticlesTest : public ::testing::Test {
protected:
    // Must stay declared before world: members are initialised in declaration order, and world is
    // bound by calling s.world().
    test::Scenario s;
    World& world = s.world();

    // The lifetime of 5 s outlasts the longest row of the emission table, 20 frames of 0.1 s, so
    // particleCount() there equals the number emitted. Tests about dying particles set
    // startLifetime again afterwards.
    ParticleSystem& effect(Vec3 at = {}) {
        GameObject* g = world.createObject("Sparkles");
        g->transform().setPosition(at);
        auto* p = g->addComponent<ParticleSystem>();
        p->startLifetime = 5;  // nothing dies while emission is counted
        return *p;
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
};

// One row of the emission table. Rows are filled by position, so a field added or moved here has
// to be added or moved in every row.
struct EmitCase {
    const char* what;
    float rate;
    int burst;
    bool looping;
    float duration;
    int maxParticles;
    float frameTime;
    int frames;
    size_t expected;
    bool stillPlaying;
};

class ParticleEmission : public ParticlesTest, public ::testing::WithParamInterface<EmitCase> {};

TEST_P(ParticleEmission, EmitsByRateAndBurst) {
    const EmitCase c = GetParam();
    ParticleSystem& p = effect();
    p.rateOverTime = c.rate;
    p.burstCount = c.burst;
    p.looping = c.looping;
    p.duration = c.duration;
    p.maxParticles = c.maxParticles;
    p.play();
    frames(c.frames, c.frameTime);
    EXPECT_EQ(p.particleCount(), c.expected) << c.what;
    EXPECT_EQ(p.isPlaying(), c.stillPlaying) << c.what;
}

// Worked rows: rate 30 for 45 frames of 1/60 s is 22.5, and only the 22 whole particles count.
// Rate 10 for 1.5 s gives 15, plus a burst of 5 for each of the two cycles begun. Rate 20 stops
// after its 0.5 s cycle, so 10 and not 20. A cycle of length 0 still gives its burst of 6 but
// nothing from its rate.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleEmission,
    ::testing::Values(EmitCase{"rate only", 10, 0, true, 1, 200, 0.1f, 9, 9, true},
                      EmitCase{"rate at 60 fps", 30, 0, true, 1, 200, 1.f / 60.f, 45, 22, true},
                      EmitCase{"a burst per cycle", 10, 5, true, 1, 200, 0.1f, 15, 15 + 10, true},
                      EmitCase{"one burst, then stops", 0, 8, false, 0.5f, 200, 0.1f, 20, 8, false},
                      EmitCase{"rate ends with the cycle", 20, 0, false, 0.5f, 200, 1.f / 60.f, 60, 10,
                               false},
                      EmitCase{"a cycle of no length", 50, 6, false, 0, 200, 0.1f, 5, 6, false},
                      EmitCase{"capped", 100, 0, true, 1, 30, 0.1f, 10, 30, true}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so two descriptions must not differ in punctuation alone. "rate at 60 fps"
        // becomes "rate_at_60_fps".
        std::string n = info.param.what;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(ParticlesTest, StopEndsEmissionAndLiveParticlesFinishTheirLives) {
    ParticleSystem& p = effect();
    p.rateOverTime = 10;
    p.startLifetime = 1;
    p.play();
    frames(5, 0.1f);
    p.stop();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.particleCount(), 5u);
    frames(6, 0.1f);  // the first one reaches the end of its life
    // Now at 1.1 s: the particle from the first frame has lived its full second, the other four
    // have not. By 1.6 s the last one, born at 0.5 s, is gone too.
    EXPECT_EQ(p.particleCount(), 4u);
    frames(5, 0.1f);
    EXPECT_EQ(p.particleCount(), 0u);
    EXPECT_FALSE(p.isAlive());
}

TEST_F(ParticlesTest, PlayRestartsAOneShotEffectButNotALoopingOne) {
    ParticleSystem& once = effect();
    once.rateOverTime = 0;
    once.burstCount = 4;
    once.looping = false;
    once.duration = 0.5f;
    ParticleSystem& loop = effect();
    loop.rateOverTime = 0;
    loop.burstCount = 4;
    // Longer than the 0.7 s that pass before the counts are read, so a second burst could only
    // come from play() restarting the loop.
    loop.duration = 1;
    once.play();
    loop.play();
    frames(2, 0.1f);
    once.play();  // a second tap within the cycle: a second burst
    loop.play();  // already running: nothing new
    frames(5, 0.1f);
    EXPECT_EQ(once.particleCount(), 8u);
    EXPECT_EQ(loop.particleCount(), 4u);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(loop.isPlaying());
    once.play();  // and after the end
    frames(1, 0.1f);
    EXPECT_EQ(once.particleCount(), 12u);
}

TEST_F(ParticlesTest, ParticlesLiveInWorldSpaceFromTheEmittersPosition) {
    GameObject* holder = world.createObject("Tap");
    holder->transform().setPosition({3, 1, 0});
    GameObject* g = world.createObject("Water", &holder->transform());
    g->transform().setLocalPosition({0, 1, 0});
    g->transform().setLocalEulerAngles({0, 0, 180});  // pointing down
    // Built without effect(), so startLifetime keeps the component's default, which has to outlast
    // the five frames below for particles[0] to exist.
    auto* p = g->addComponent<ParticleSystem>();
    p->spread = 0;
    p->startSpeed = 2;
    p->gravity = 0;
    p->rateOverTime = 0;
    p->burstCount = 1;
    p->looping = false;
    p->duration = 0.1f;
    p->play();
    world.step(0.1f);
    ASSERT_EQ(p->particleCount(), 1u);
    EXPECT_NEAR(p->particles[0].position.x, 3, 1e-4f);
    // The holder's height 1 plus the local offset 1. A particle does not move in the step that
    // emits it.
    EXPECT_NEAR(p->particles[0].position.y, 2, 1e-4f);
    EXPECT_NEAR(p->particles[0].velocity.y, -2, 1e-4f);

    holder->transform().setPosition({-5, 0, 0});  // the tap moves; its water does not
    frames(5, 0.1f);
    EXPECT_NEAR(p->particles[0].position.x, 3, 1e-4f);
    // Five frames of 0.1 s at speed 2 carry it one unit down, from 2 to 1.
    EXPECT_NEAR(p->particles[0].position.y, 1, 1e-4f);
}

TEST_F(ParticlesTest, GravityPullsDownAndColourFadesOverLife) {
    ParticleSystem& p = effect();
    p.spread = 0;
    p.startSpeed = 0;
    p.gravity = 10;
    p.startLifetime = 1;
    p.startColour = Colour(1, 0, 0, 1);
    p.endColour = Colour(1, 0, 0, 0);
    p.rateOverTime = 0;
    p.burstCount = 1;
    p.looping = false;
    p.play();
    world.step(0.1f);
    frames(5, 0.1f);
    ASSERT_EQ(p.particleCount(), 1u);
    EXPECT_NEAR(p.particles[0].velocity.y, -5, 1e-4f);
    // Falling for 0.5 s at 10 gives -1.25 exactly, or -1.5 when each step updates velocity before
    // position, so the bound leaves room for either.
    EXPECT_LT(p.particles[0].position.y, -1);
    // Age 0.5 of a lifetime of 1 lies half way between alpha 1 and alpha 0.
    EXPECT_NEAR(p.colourOf(p.particles[0]).a, 0.5f, 1e-4f);
}

TEST_F(ParticlesTest, SameSeedGivesTheSameParticles) {
    auto run = [this](uint64_t seed) {
        Random::seed(seed);
        ParticleSystem& p = effect();
        p.spread = 60;
        p.shapeRadius = 0.5f;
        p.rateOverTime = 20;
        p.play();
        frames(10, 0.05f);
        std::vector<Vec3> at;
        // Positions are copied out because the particles go away with the object destroyed below.
        for (auto& q : p.particles) at.push_back(q.position);
        world.destroy(&p.gameObject());  // draws no more numbers in the next run
        return at;
    };
    auto a = run(7), b = run(7), c = run(8);
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticlesTest, PlayOnAwakeStartsWhenEnabledAndHidingClearsTheEffect) {
    GameObject* g = world.createObject("Steam");
    // Inactive while the component is added and set up, so that playOnAwake and the rate are in
    // place when the object is first enabled.
    g->setActive(false);
    auto* p = g->addComponent<ParticleSystem>();
    p->playOnAwake = true;
    p->rateOverTime = 10;
    frames(3, 0.1f);
    EXPECT_EQ(p->particleCount(), 0u);
    g->setActive(true);
    frames(3, 0.1f);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(p->particleCount(), 3u);
    g->setActive(false);
    EXPECT_EQ(p->particleCount(), 0u);
    EXPECT_FALSE(p->isPlaying());
    g->setActive(true);  // plays again from the start of a cycle
    frames(1, 0.1f);
    EXPECT_EQ(p->particleCount(), 1u);
}

}  // namespace
}  // namespace pb
