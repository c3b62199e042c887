// The house advert network: results come from its worker and reach the game
// on the main thread only; offline loads fail with a message; the cards'
// close button and reward; the settings file; the parental gate.
#include "platform/ads/house_ads.h"

#include <gtest/gtest.h>

#include <thread>

#include "harness/scenario.h"
#include "platform/ads/house_ad_card.h"
#include "platform/ads/parental_gate.h"
#include "platform/io/services.h"

namespace pb::test {
namespace {

// Installs the advert network in a scenario world and checks its events, cards, settings and gate
// against a one-camera room. A load's result arrives in two stages: settle() waits for the worker
// to finish, and the next s.step() hands the result to the main thread, so load events are
// asserted after both calls. Shown adverts are found as card objects in the world, and a tap on
// one leads to the parental gate before any address is opened. Settings are changed through the
// sdk pointer before the load they should affect.
const char* kRoom = R"({"scene": "Ad Room", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]}]})";

class HouseAdsTest : public ::testing::Test {
protected:
    // Installation must succeed before anything else, because the next line dereferences the
    // pointer; the ASSERT ends the set-up when it is null. Both delays are zeroed so that loads
    // finish without a real wait.
    void SetUp() override {
        sdk = ads::installHouseAds(s.world(), repoPath("content/ads.json"));
        ASSERT_NE(sdk, nullptr);
        sdk->settings().initialiseSeconds = sdk->settings().loadSeconds = 0;
        ASSERT_TRUE(s.loadText(kRoom));
    }
    // A loaded interstitial of the first served unit.
    std::shared_ptr<ads::InterstitialAd> loadedInterstitial() {
        auto ad = sdk->createInterstitial(sdk->settings().units.back());
        ad->loadAd(ads::AdRequest::Builder().build());
        // The order matters: stepping before the worker has finished could leave the result
        // undelivered, and the caller would get an advert that is not loaded yet.
        sdk->settle();
        s.step();
        return ad;
    }
    // Searched afresh on each call, so no test keeps a pointer to a card that has since been
    // destroyed. Null means no card exists, which several tests use as their proof that nothing is
    // showing.
    ads::HouseAdCard* card() { return s.world().findObjectOfType<ads::HouseAdCard>(); }

    Scenario s;
    ads::HouseAdsSdk* sdk = nullptr;
};

TEST_F(HouseAdsTest, ResultsComeFromTheWorkerAndReachTheGameOnTheMainThreadOnly) {
    std::vector<std::thread::id> heard;
    auto ad = sdk->createInterstitial(sdk->settings().units.back());
    // Recording the thread id on each call lets one list prove both how often the event fired and
    // on which thread.
    ad->OnAdLoaded.addUnowned(this, nullptr, [&] { heard.push_back(std::this_thread::get_id()); });
    bool ready = false;
    sdk->initialize([&] { ready = true; });
    ad->loadAd(ads::AdRequest::Builder().build());
    sdk->settle();  // the worker has finished both
    EXPECT_FALSE(ready) << "nothing is called from the worker";
    EXPECT_TRUE(heard.empty());
    s.step();
    EXPECT_TRUE(ready);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::this_thread::get_id());
    EXPECT_TRUE(ad->isLoaded());
}

TEST_F(HouseAdsTest, LoadsFailWithAMessageOfflineForAnUnknownUnitAndWithNoFill) {
    struct Case {
        const char* what;
        bool online;
        std::string unit;
        float fill;
        std::string message;
    };
    // Each row breaks one condition and leaves the other two good, so the message can come from
    // that condition alone.
    const Case cases[] = {
        {"offline", false, sdk->settings().units.back(), 1, "No internet connection"},
        {"unknown unit", true, "nobody's", 1, "Unknown ad unit \"nobody's\""},
        {"no fill", true, sdk->settings().units.back(), 0, "No fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Connection and fill rate are set again in each round, so a row never inherits the state
        // of the one before.
        Device::setOnline(c.online);
        sdk->settings().fillRate = c.fill;
        auto ad = sdk->createRewarded(c.unit);
        std::vector<std::string> failures;
        ad->OnAdFailedToLoad.addUnowned(this, nullptr, [&](const std::string& m) { failures.push_back(m); });
        ad->loadAd(ads::AdRequest::Builder().build());
        sdk->settle();
        s.step();
        // Comparing whole lists checks the text and also that the failure was reported exactly
        // once.
        EXPECT_EQ(failures, std::vector<std::string>{c.message});
        EXPECT_FALSE(ad->isLoaded());
        EXPECT_EQ(card(), nullptr);
    }
}

TEST_F(HouseAdsTest, AStaleOrDestroyedLoadReportsNothing) {
    auto ad = sdk->createInterstitial(sdk->settings().units.back());
    int loaded = 0;
    ad->OnAdLoaded.addUnowned(this, nullptr, [&] { ++loaded; });
    ad->loadAd({});
    ad->loadAd({});  // the first result is stale now
    sdk->settle();
    s.step();
    EXPECT_EQ(loaded, 1);
    // This load is abandoned by destroy() before its result is delivered, so the count must stay
    // at 1 from the earlier load.
    ad->loadAd({});
    ad->destroy();
    sdk->settle();
    s.step();
    EXPECT_EQ(loaded, 1);
}

TEST_F(HouseAdsTest, TheInterstitialsCloseButtonComesWithinFiveSecondsAndClosesItOnce) {
    auto ad = loadedInterstitial();
    int opened = 0, closed = 0;
    ad->OnAdOpening.addUnowned(this, nullptr, [&] { ++opened; });
    ad->OnAdClosed.addUnowned(this, nullptr, [&] { ++closed; });
    ad->show();
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(card()->closeShown());
    card()->Close();
    EXPECT_EQ(closed, 0) << "no close before the button is there";
    // The extra 0.05 seconds keeps rounding in the summed frame times from stopping just short of
    // the moment the button appears.
    s.run(sdk->settings().closeButtonSeconds + 0.05f);
    ASSERT_TRUE(card()->closeShown());
    EXPECT_LE(card()->elapsed(), ads::HouseAdsSettings::kMaxCloseButtonSeconds);
    UiRect r = uiVisibleRectOf(*card()->closeButton);
    // Presses the middle of the button as a real finger would, converted from canvas to screen
    // units. A rectangle with x 10 and width 40 is pressed at x 30.
    s.fingerDownScreen(Canvas::canvasToScreen({r.x + r.w / 2, r.y + r.h / 2}));
    s.step();
    s.fingerUp();
    s.step(2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(card(), nullptr);
    EXPECT_FALSE(ad->isLoaded()) << "shown once";
    // The advert was used up by its first showing, so this call must neither raise the opening
    // event again nor need a new load to be harmless.
    ad->show();
    EXPECT_EQ(opened, 1);
}

TEST_F(HouseAdsTest, TheBannerShowsOnceLoadedAtTheTopAndHides) {
    auto banner = sdk->createBanner(sdk->sampleBannerUnit(), ads::AdSize::SmartBanner, ads::AdPosition::Top);
    banner->loadAd({});
    EXPECT_EQ(card(), nullptr);
    sdk->settle();
    s.step();
    ASSERT_NE(card(), nullptr);
    UiRect strip = uiVisibleRectOf(s.get("HouseAdBanner (Clone)/Strip"));
    // The canvas's y runs upwards, so a strip at the top has its lower edge plus its height equal
    // to the reference height.
    EXPECT_FLOAT_EQ(strip.y + strip.h, Canvas::kReferenceHeight);
    EXPECT_FLOAT_EQ(strip.w, Canvas::kReferenceWidth);
    // Hiding and showing take effect at once, with no frame between; the check after destroy()
    // allows one frame.
    banner->hide();
    EXPECT_EQ(card(), nullptr);
    banner->show();
    EXPECT_NE(card(), nullptr);
    banner->destroy();
    s.step();
    EXPECT_EQ(card(), nullptr);
}

TEST_F(HouseAdsTest, TheSettingsFileIsReadAndABadOneIsRefusedWithItsPlace) {
    std::string error;
    auto read = ads::HouseAdsSettings::read(repoPath("content/ads.json"), error);
    ASSERT_TRUE(read) << error;
    EXPECT_LE(read->closeButtonSeconds, ads::HouseAdsSettings::kMaxCloseButtonSeconds);
    for (auto& a : read->adverts) EXPECT_NE(a.package, read->packageName) << "never advertises itself";
    std::string bad = s.dataDir() + "/ads.json";
    std::string text = *Files::readText(repoPath("content/ads.json"));
    // The replaced text is 23 characters long, quotes included. It must occur exactly so in the
    // content file: if it is not found, replace() throws instead of producing a bad file.
    text.replace(text.find("\"closeButtonSeconds\": 3"), 23, "\"closeButtonSeconds\": 9");
    ASSERT_TRUE(Files::writeText(bad, text));
    EXPECT_FALSE(ads::HouseAdsSettings::read(bad, error));
    EXPECT_NE(error.find("closeButtonSeconds"), std::string::npos) << error;
    EXPECT_NE(error.find("line"), std::string::npos) << error;
}

// The parental gate: two-digit products; only the right answer passes.
TEST_F(HouseAdsTest, TheGatePassesTheRightAnswerOnlyAndARefusalOpensNothing) {
    // Even rounds type the right answer and odd rounds a wrong one, with a newly asked question
    // each time.
    for (int round = 0; round < 20; ++round) {
        bool passed = false, refused = false;
        auto* gate = ads::ParentalGate::ask([&] { passed = true; }, [&] { refused = true; });
        ASSERT_NE(gate, nullptr);
        int want = gate->expected();
        // These bounds guarantee two digits, so dividing by 10 and taking the remainder give
        // exactly the two key presses needed.
        ASSERT_GE(want, 16);
        ASSERT_LE(want, 81);
        bool right = round % 2 == 0;
        // The wrong answer differs in its last digit alone: 56 becomes 57, but 49 becomes 48,
        // since 50 would change the tens as well. The first press therefore looks the same in both
        // kinds of round.
        int typed = right ? want : (want % 10 == 9 ? want - 1 : want + 1);
        gate->Digit(typed / 10);
        EXPECT_FALSE(passed || refused) << "waits for the second digit";
        gate->Digit(typed % 10);
        EXPECT_EQ(passed, right);
        EXPECT_EQ(refused, !right);
        EXPECT_EQ(ads::ParentalGate::current(), nullptr);
        s.step();
    }
    bool refused = false;
    ads::ParentalGate::ask([] { FAIL() << "closed, not passed"; }, [&] { refused = true; })->Cancel();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(Device::openedUris().empty());
}

TEST_F(HouseAdsTest, ATapOnAnAdvertLeavesOnlyThroughTheGate) {
    auto ad = loadedInterstitial();
    int leaving = 0;
    ad->OnAdLeavingApplication.addUnowned(this, nullptr, [&] { ++leaving; });
    ad->show();
    card()->Visit();
    ASSERT_NE(ads::ParentalGate::current(), nullptr);
    EXPECT_TRUE(Device::openedUris().empty());
    // Kept in a variable because the second digit ends the gate, after which current() is null.
    ads::ParentalGate* gate = ads::ParentalGate::current();
    gate->Digit(gate->expected() / 10);
    gate->Digit(gate->expected() % 10);
    EXPECT_EQ(leaving, 1);
    ASSERT_EQ(Device::openedUris().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // that leaves the rest of the address open.
    EXPECT_EQ(Device::openedUris()[0].rfind("market://details?id=com.pebblestreet.", 0), 0u);
}

}  // namespace
}  // namespace pb::test
