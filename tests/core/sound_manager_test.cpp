// The shared sound player: overlapping effects and one loop at a time.
#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "platform/ui/ui.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// Only the name is filled in, since the played log is compared by name.
AudioClipPtr clip(const char* name) { return std::make_shared<AudioClip>(AudioClip{name}); }

TEST(SoundManager, EffectsOverlapAndASecondLoopReplacesTheFirstUntilStopped) {
    Scenario s;
    SceneKit kit(s.world());
    kit.finish();
    s.step();
    SoundManager& sounds = *SoundManager::instance;
    // The log is shared by the whole class, so it is emptied after the first step to keep start-up
    // sounds out of the exact comparison below.
    Audio::clearPlayedLog();

    sounds.PlayEffect(clip("pop"));
    sounds.PlayEffect(clip("plop"));
    // A null clip must be accepted and leave no entry, so the log stays at two names.
    sounds.PlayEffect(nullptr);
    EXPECT_EQ(Audio::playedLog(), (std::vector<std::string>{"pop", "plop"}));

    sounds.PlayLoop(clip("hum"));
    sounds.PlayLoop(clip("bubbles"));
    // Stops the test here if the clip is null, before the next line dereferences it.
    ASSERT_TRUE(sounds.loopSource->clip);
    EXPECT_EQ(sounds.loopSource->clip->name, "bubbles");
    EXPECT_TRUE(sounds.loopSource->isPlaying());

    sounds.StopLoop();
    EXPECT_FALSE(sounds.loopSource->isPlaying());
    EXPECT_FALSE(sounds.loopSource->clip);
    sounds.StopLoop();  // nothing playing: no effect
    EXPECT_FALSE(sounds.loopSource->isPlaying());
}

TEST(SoundManager, TheSampleScenesButtonClicksAsItSparkles) {
    Scenario s;
    ASSERT_TRUE(s.loadFile("content/scenes/sample.json"));
    s.step(2);
    Audio::clearPlayedLog();
    // No step follows the click, so the sound must be logged within the call itself, not on a
    // later frame.
    s.get("Canvas/Button").getComponent<UiButton>()->click();
    EXPECT_EQ(Audio::playedLog(), (std::vector<std::string>{"synth:button"}));
    EXPECT_TRUE(s.get("Room/Sparkles").getComponent<ParticleSystem>()->isPlaying());
}

}  // namespace
}  // namespace pb::test
