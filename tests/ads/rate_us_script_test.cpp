// The rating prompt: its counter over scene starts, "IsWeRated", the dimming
// and the game time stopped while it is up, and the parental gate in front
// of the store page.
#include "ads/rate_us_script.h"

#include <gtest/gtest.h>

#include "ads/ads_calling_script.h"
#include "ads/game_manager.h"
#include "ads_fixture.h"
#include "platform/ads/parental_gate.h"
#include "platform/core/time.h"
#include "platform/tween/tween.h"

namespace pb::test {
namespace {

std::string promptScene(int n) {
    return R"({"scene": "Prompt )" + std::to_string(n) + R"(", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Toy", "components": [{"type": "SpriteRenderer", "sprite": "emoji:🧸"}]},
  {"template": "RateUsPrompt"}]})";
}

class RateUsTest : public AdsFixture {
protected:
    // Loads a scene with a counter-based prompt; true when the prompt comes up.
    bool startScene() {
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. The number goes up first, so the first scene is "Prompt 1".
        EXPECT_TRUE(load(promptScene(++scenes)));
        // The prompt is up only once the dimming has finished, so it is looked for a little after
        // that.
        s.run(RateUsScript::kDimSeconds + 0.1f);
        return prompt().isShown();
    }
    RateUsScript& prompt() { return *RateUsScript::instance; }
    void answerGate(bool right) {
        ads::ParentalGate* gate = ads::ParentalGate::current();
        ASSERT_NE(gate, nullptr);
        // A wrong answer is one more than the right one, or 80 in place of 81; 56 expected gives
        // 57, typed as 5 and then 7.
        int typed = right ? gate->expected() : gate->expected() == 81 ? 80 : gate->expected() + 1;
        gate->Digit(typed / 10);
        gate->Digit(typed % 10);
    }
    int scenes = 0;
};

TEST_F(RateUsTest, LaterKeepsItAwayForFourStartsAndItComesBackOnTheFifth) {
    EXPECT_TRUE(startScene());
    prompt().WillRateUsLaterButton();
    // The counter is static and so outlasts the scenes: the next four starts use up the 4, and the
    // fifth shows the prompt again.
    EXPECT_EQ(RateUsScript::iterationCounter, 4);
    for (int start = 1; start <= 4; ++start) EXPECT_FALSE(startScene()) << "start " << start;
    EXPECT_TRUE(startScene()) << "the fifth start";
    EXPECT_FALSE(Settings::hasKey("IsWeRated"));
}

TEST_F(RateUsTest, RateNowPassesTheGateOpensTheStoreAndEndsThePromptForGood) {
    ASSERT_TRUE(startScene());
    prompt().rateUsButton();
    EXPECT_TRUE(Device::openedUris().empty()) << "nothing before the gate is answered";
    answerGate(true);
    EXPECT_EQ(Device::openedUris(), std::vector<std::string>{"market://details?id=com.pebblestreet.town"});
    EXPECT_EQ(Settings::getInt("IsWeRated"), 1);
    EXPECT_FALSE(prompt().isShown());
    EXPECT_EQ(Time::timeScale(), 1);
    // Six starts are one more than "later" needs to bring the prompt back, so a prompt that was
    // merely put off would show up here.
    for (int start = 0; start < 6; ++start) EXPECT_FALSE(startScene());
}

TEST_F(RateUsTest, AWrongAnswerAtTheGateOpensNothingAndPlaysOn) {
    ASSERT_TRUE(startScene());
    prompt().rateUsButton();
    answerGate(false);
    EXPECT_TRUE(Device::openedUris().empty());
    EXPECT_FALSE(Settings::hasKey("IsWeRated"));
    EXPECT_FALSE(prompt().isShown());
    EXPECT_FALSE(GameManager::rateUsActive);
    EXPECT_EQ(Time::timeScale(), 1);
    // The counter is back at its full value, so the prompt stays away for a while but is not
    // ended, which is why "IsWeRated" must stay unset above.
    EXPECT_EQ(RateUsScript::iterationCounter, prompt().afterHowMuchIteration) << "as if later was chosen";
}

TEST_F(RateUsTest, GameTimeStandsStillWhileThePromptIsUpAndTheScreenIsDimmed) {
    // Loaded directly and not through startScene(), which would run past the dimming and miss the
    // moment when the flag is set but the prompt is not yet up.
    ASSERT_TRUE(load(promptScene(1)));
    EXPECT_TRUE(GameManager::rateUsActive) << "from the moment it starts to show";
    Transform& toy = s.get("Toy").transform();
    // The move takes ten seconds, long enough to be still under way when the prompt stops it and
    // again when play goes on.
    Tween::moveX(toy, 5, 10);
    s.run(RateUsScript::kDimSeconds + 0.05f);
    ASSERT_TRUE(prompt().isShown());
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_FLOAT_EQ(prompt().blackTexture->colour.a, 0.5f);
    EXPECT_TRUE(prompt().blackTexture->raycastTarget) << "it keeps touches from the scene";
    // Noted once time has stopped. The two seconds of frames that follow must leave both values
    // exactly the same, so they are compared without a tolerance.
    float x = toy.position().x;
    double gameTime = Time::time();
    s.run(2);
    EXPECT_EQ(toy.position().x, x);
    EXPECT_EQ(Time::time(), gameTime);
    prompt().WillRateUsLaterButton();
    EXPECT_FALSE(GameManager::rateUsActive);
    // This second gives the toy time to move on and the dimming time to clear completely.
    s.run(1);
    EXPECT_GT(toy.position().x, x) << "the game goes on";
    EXPECT_FLOAT_EQ(prompt().blackTexture->colour.a, 0);
}

TEST_F(RateUsTest, OfflineThePromptDoesNotAppear) {
    // Set before the scene loads, since the prompt starts to show in the scene's first frame.
    Device::setOnline(false);
    EXPECT_FALSE(startScene());
    EXPECT_FALSE(GameManager::rateUsActive);
}

// The test panel counts the rewarded outcomes on its texts.
TEST_F(RateUsTest, TheTestPanelCountsRewardedOutcomes) {
    // This scene replaces the prompt scenes and is driven through the panel's own methods, as its
    // buttons would be.
    ASSERT_TRUE(s.loadFile("content/scenes/ads_test_panel.json"));
    s.step();
    auto* panel = s.get("Canvas").getComponent<AdsCallingScript>();
    ASSERT_NE(panel, nullptr);
    panel->ShowRewardedAd();  // before the service starts: nothing loaded
    EXPECT_EQ(panel->fails, 1);
    panel->InitializeAds();
    // Starting the service puts the text back to zero, although a fail was counted just before.
    EXPECT_EQ(panel->failCOunt->text, "0");
    deliver();
    deliver();
    panel->ShowRewardedAd();
    // Slightly longer than the advert's full length, so closing the card now earns the reward; an
    // earlier close would count as a fail.
    s.run(sdk->settings().rewardedSeconds + 0.1f);
    card()->Close();
    deliver();
    EXPECT_EQ(panel->success, 1);
    EXPECT_EQ(panel->successCount->text, "1");
}

}  // namespace
}  // namespace pb::test
