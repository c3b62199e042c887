// Animators, particle effects and IK chains as a scene file sets them up:
// their field tables, references and the copy of a template.
#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/anim/ik.h"
#include "platform/render/renderers.h"

namespace pb {
namespace {

// Loads a scene with an animated crane, an arm bent by an IK chain and a particle effect, runs it
// for a quarter second and checks that the fields in the text took effect. The clips the Animator
// names are registered before the scene is loaded. The crane is then instantiated again to see
// which references follow the copy.
const char* kScene = R"({
  "scene": "Motion Fields",
  "objects": [
    { "name": "Crane",
      "components": [
        { "type": "Animator", "clips": ["Test_Fields_Nod", "Test_Fields_Still"], "speed": 2 },
        { "type": "IkChain2D", "target": "Goal", "bones": ["Crane/Boom", "Crane/Boom/Jib"],
          "effector": "Crane/Boom/Jib/Hook", "iterations": 30, "tolerance": 0.005 }
      ],
      "children": [
        { "name": "Boom", "children": [
          { "name": "Jib", "position": [2, 0], "children": [ { "name": "Hook", "position": [1.5, 0] } ] } ] }
      ] },
    { "name": "Goal", "position": [1, 2] },
    { "name": "Steam", "position": [4, 0],
      "components": [
        { "type": "ParticleSystem", "playOnAwake": true, "looping": false, "duration": 0.5, "rateOverTime": 20,
          "burstCount": 3, "startLifetime": 2, "startSpeed": 1, "startSize": 0.2, "gravity": -1, "spread": 10,
          "shapeRadius": 0.1, "startColour": "#FFFFFFCC", "endColour": [1, 1, 1, 0], "maxParticles": 50,
          "sprite": "emoji:☁️", "sortingLayerName": "Default", "sortingOrder": 40 }
      ] }
  ]
})";

TEST(MotionSceneFields, ASceneFileSetsUpAnimatorsEffectsAndChains) {
    test::Scenario s;
    ASSERT_EQ(AnimationLibrary::addFromText(R"({"clips": {
        "Test_Fields_Nod": {"length": 1, "tracks": [{"path": "Boom", "property": "scale.y", "keys": [[0, 1], [1, 3]]}]},
        "Test_Fields_Still": {"length": 1}}})"),
              2u);
    ASSERT_TRUE(s.loadText(kScene));
    s.run(0.25f);

    auto* animator = s.get("Crane").getComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    // The first entry of "clips" is the state an Animator starts in.
    EXPECT_EQ(animator->currentState(), "Test_Fields_Nod");
    EXPECT_TRUE(animator->hasState("Test_Fields_Still"));
    EXPECT_GT(s.get("Crane/Boom").transform().localScale().y,
              1.9f);  // speed 2: half way after a quarter second

    Transform& hook = s.get("Crane/Boom/Jib/Hook").transform();
    // The same distance as the chain's "tolerance". With unscaled segments of 2 and 1.5 the arm
    // reaches from 0.5 to 3.5, and the goal lies about 2.24 from its root.
    EXPECT_LE(Vec3::distance(hook.position(), {1, 2, 0}), 0.005f);

    auto* steam = s.get("Steam").getComponent<ParticleSystem>();
    ASSERT_NE(steam, nullptr);
    EXPECT_TRUE(steam->isPlaying());
    // The burst of 3 plus rate 20 for 0.25 s, which is 5; asking for 4 allows for one not yet
    // emitted. None has died, as they live 2 s.
    EXPECT_GE(steam->particleCount(), 3u + 4u);
    EXPECT_EQ(steam->sprite->name, "emoji:☁️");
    EXPECT_EQ(steam->sortingOrder, 40);

    // A copy keeps the settings, and its chain bends its own bones.
    GameObject* copy = s.world().instantiate(s.get("Crane"));
    auto* chain = copy->getComponent<IkChain2D>();
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->bones.size(), 2u);
    EXPECT_TRUE(chain->bones[0]->isChildOf(&copy->transform()));
    // Goal lies outside the copied subtree, so this reference still points at the original object,
    // while the bones inside the subtree are replaced by the copy's own.
    EXPECT_EQ(chain->target.get(), &s.get("Goal").transform());
    EXPECT_EQ(chain->iterations, 30);
    EXPECT_FLOAT_EQ(copy->getComponent<Animator>()->speed, 2);
}

}  // namespace
}  // namespace pb
