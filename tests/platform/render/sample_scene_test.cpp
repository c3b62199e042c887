// The sample scene, played headless: it loads without a single error (every
// picture, sound and clip it names exists), and its button, music, steam and
// balloon all do what they show.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"

using namespace pb;

TEST(SampleScene, LoadsCleanlyAndComesAlive) {
    test::Scenario s;
    ASSERT_TRUE(s.loadScene("Sample"));
    Vec3 balloonStart = s.get("Room/Balloon").transform().position();
    s.run(1.f);
    for (auto& line : Log::recorded()) EXPECT_LT(line.level, LogLevel::Warning) << line.text;
    for (auto* r : s.world().findObjectsOfType<SpriteRenderer>())
        EXPECT_FALSE(r->sprite && r->sprite->missing) << r->sprite->name;

    const auto& played = Audio::playedLog();
    EXPECT_NE(std::find(played.begin(), played.end(), "synth:music_building"), played.end());
    EXPECT_GT(s.get("Room/Shelf/Cup/Steam").getComponent<ParticleSystem>()->particleCount(), 0u);
    EXPECT_NE(s.get("Room/Balloon").transform().position(), balloonStart) << "the balloon bobs";

    auto* sparkles = s.get("Room/Sparkles").getComponent<ParticleSystem>();
    EXPECT_EQ(sparkles->particleCount(), 0u);
    UiRect button = uiVisibleRectOf(s.get("Canvas/Button"));
    Vec2 centre = Canvas::canvasToScreen({button.x + button.w / 2, button.y + button.h / 2});
    s.fingerDownScreen(centre);
    s.step();
    s.fingerUp();
    s.step(2);
    EXPECT_GT(sparkles->particleCount(), 0u) << "the button's bound call plays the sparkles";
}
