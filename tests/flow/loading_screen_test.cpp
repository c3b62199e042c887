// The scene catalogue and the loading screens: a number becomes its scene
// through "LoadingScene", a number outside the catalogue ends on the street
// with an error in the log, the bar fills at 0.6 a second with its text, the
// advert caption follows the advert flag once, and "Fb Ad" leads to the
// street.
#include <gtest/gtest.h>

#include "ads/game_manager.h"
#include "flow/loading_scene.h"
#include "flow/scene_catalogue.h"
#include "flow/screen_fader.h"
#include "flow_kit.h"
#include "platform/core/time.h"
#include "platform/io/services.h"
#include "platform/ui/ui.h"

namespace pb::test {
namespace {

class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 2; n < SceneCatalogue::kCount; ++n)
            registerStandIn(s, std::string(*SceneCatalogue::nameOf(n)));
        ASSERT_TRUE(s.loadText(roomScene("Start Room")));
        s.step();
    }
    // Asks for scene `number` and steps until the loading screen is up.
    LoadingScene& enterLoading(int number) {
        LoadingScene::LoadScene(number);
        s.step(2);  // the load at the end of a frame, the screen's first frame
        EXPECT_EQ(s.world().activeSceneName(), "LoadingScene");
        auto* screen = s.world().findObjectOfType<LoadingScene>();
        if (!screen) throw std::runtime_error("the loading screen has no LoadingScene");
        return *screen;
    }
    UiImage& bar() { return *s.get("Canvas/Bar/Fill").getComponent<UiImage>(); }
    std::string text() { return s.get("Canvas/Percentage").getComponent<UiText>()->text; }
    Scenario s;
};

TEST_F(LoadingScreenTest, EveryNumberLeadsToItsSceneAndOthersToTheStreetWithAnError) {
    struct Case {
        int number;
        std::string scene;
        bool error;
    };
    for (const Case& c : {Case{0, "1. MainMenu Scene", false}, Case{1, "Fb Scene", false},
                          Case{11, "11. CashRegister Scene", false}, Case{12, "2. Selection Scene", true},
                          Case{-1, "2. Selection Scene", true}}) {
        Log::clearRecorded();
        enterLoading(c.number);
        EXPECT_EQ(LoadingScene::SceneNumber, c.number);
        EXPECT_TRUE(runUntilScene(s, c.scene, 2.5f))
            << c.number << " ends on " << s.world().activeSceneName();
        EXPECT_EQ(s.logHas("is not in the catalogue"), c.error) << c.number;
        ASSERT_TRUE(s.loadText(roomScene("Start Room")));
    }
}

TEST_F(LoadingScreenTest, TheBarFillsAtPointSixASecondAndMovesOnOneFrameAfterItIsFull) {
    LoadingScene& screen = enterLoading(4);
    EXPECT_EQ(text(), "Loading: 1%") << "the first text is after the first fill step (0.6 / 60)";
    s.run(1.0f);
    EXPECT_NEAR(bar().fillAmount, 0.61f, 0.011f) << "61 frames of 0.01";
    EXPECT_EQ(text(), "Loading: " + std::to_string(std::lround(bar().fillAmount * 100)) + "%");
    // Full after 100 frames in all; the request follows on the next frame,
    // and the scene replaces the loading screen at that frame's end.
    while (bar().fillAmount < 1) s.step();
    EXPECT_FALSE(screen.requested()) << "the frame that fills the bar does not move on yet";
    EXPECT_EQ(s.world().activeSceneName(), "LoadingScene");
    s.step();
    EXPECT_EQ(s.world().activeSceneName(), "4. ClothesShop Scene");
}

TEST_F(LoadingScreenTest, ALongFrameFillsTheBarToOneAndTheTextToOneHundred) {
    enterLoading(3);
    bar().fillAmount = 0.9f;
    Time::setTimeScale(30);  // one frame of three seconds
    s.step();
    Time::setTimeScale(1);
    EXPECT_FLOAT_EQ(bar().fillAmount, 1.f);
    EXPECT_EQ(text(), "Loading: 100%");
}

TEST_F(LoadingScreenTest, TheAdvertCaptionShowsOnceWhenTheFlagIsUpAndClearsIt) {
    GameManager::showAds = true;
    enterLoading(6);
    EXPECT_TRUE(s.get("Canvas/Ads Text").activeSelf());
    EXPECT_FALSE(s.get("Canvas/Num Text").activeSelf());
    EXPECT_FALSE(GameManager::showAds);
    ASSERT_TRUE(runUntilScene(s, "6. DentalOffice Scene", 2.5f));
    enterLoading(5);
    EXPECT_FALSE(s.get("Canvas/Ads Text").activeSelf()) << "the next loading screen shows the plain caption";
    EXPECT_TRUE(s.get("Canvas/Num Text").activeSelf());
}

TEST_F(LoadingScreenTest, TheBannerIsAskedForOnlyWhenOnline) {
    EXPECT_TRUE(enterLoading(4).showedBanner());
    Device::setOnline(false);
    EXPECT_FALSE(enterLoading(4).showedBanner());
}

TEST_F(LoadingScreenTest, ASecondRequestBeforeTheScreenAppearsWins) {
    LoadingScene::LoadScene(9);
    LoadingScene::LoadScene(10);
    EXPECT_TRUE(runUntilScene(s, "10. Market Scene", 3.f));
}

TEST_F(LoadingScreenTest, TheParentsPageButtonLeadsThroughFbAdToTheStreet) {
    ASSERT_TRUE(s.loadScene("Fb Scene"));
    s.step();
    GameObject& button = s.get("Canvas/To The Street");
    button.getComponent<UiButton>()->click();
    EXPECT_TRUE(s.get("Sparkles").getComponent<ParticleSystem>()->isPlaying());
    EXPECT_EQ(ScreenFader::instance->direction(), 1);
    s.run(0.7f);
    EXPECT_EQ(s.world().activeSceneName(), "Fb Scene") << "the cover takes FadingSpeed seconds to close";
    EXPECT_TRUE(runUntilScene(s, "Fb Ad", 0.3f));
    EXPECT_TRUE(runUntilScene(s, "2. Selection Scene", 2.f));
}

}  // namespace
}  // namespace pb::test
