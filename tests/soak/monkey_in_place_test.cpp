// The monkey's child kept in one scene (Monkey::playInPlace, behind the
// table of figures): every frame asked for is played and timed in that
// scene, the back key is never pressed, and a scene the game leaves is
// loaded again.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/monkey/monkey.h"
#include "harness/scenario.h"
#include "platform/audio/audio.h"

namespace pb::test {
namespace {

bool heard(const std::string& clip) {
    const auto& log = Audio::playedLog();
    return std::find(log.begin(), log.end(), clip) != log.end();
}

// The sample room's back-key prompt announces itself with this sound.
constexpr const char* kPromptOpens = "synth:slide";

TEST(MonkeyInPlace, NeverPressesTheBackKey) {
    {
        // The sound is how a press shows: one press of the back key opens the prompt.
        Scenario s;
        ASSERT_TRUE(s.loadScene("Sample"));
        Audio::clearPlayedLog();
        s.pressBack();
        s.step(2);
        ASSERT_TRUE(heard(kPromptOpens));
    }
    Scenario s;
    ASSERT_TRUE(s.loadScene("Sample"));
    Audio::clearPlayedLog();
    MonkeyPlan plan;
    plan.seed = 3;
    // A minute of play: the monkey's own mix presses the back key every few hundred frames.
    const InPlacePlay play = Monkey(s.world(), s.input(), plan).playInPlace(3600);
    EXPECT_FALSE(heard(kPromptOpens));
    EXPECT_EQ(play.frameSeconds.size(), 3600u);
    EXPECT_EQ(play.returns, 0);
    EXPECT_EQ(s.world().activeSceneName(), "Sample");
}

TEST(MonkeyInPlace, ASceneThatLeadsOnIsLoadedAgainAndEveryFrameIsItsOwn) {
    // The loading screen leads on by itself once its bar is full (in under two seconds).
    Scenario s;
    ASSERT_TRUE(s.loadScene("LoadingScene"));
    MonkeyPlan plan;
    plan.seed = 5;
    const InPlacePlay play = Monkey(s.world(), s.input(), plan).playInPlace(300);
    ASSERT_EQ(play.frameSeconds.size(), 300u);
    EXPECT_GE(play.returns, 2);
    EXPECT_FALSE(play.closed);
    EXPECT_EQ(s.world().activeSceneName(), "LoadingScene");
    EXPECT_TRUE(
        std::all_of(play.frameSeconds.begin(), play.frameSeconds.end(), [](double t) { return t > 0; }));
}

}  // namespace
}  // namespace pb::test
