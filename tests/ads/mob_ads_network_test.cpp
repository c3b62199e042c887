// The advert service on the house network: the turn of interstitial units,
// the growing wait after failed loads, the marks every request carries, one
// service for the run, starting twice, and the rewarded outcomes.
#include "ads/mob_ads_network.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "platform/ads/parental_gate.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"

namespace pb::test {
namespace {

using Units = std::vector<std::string>;

class MobAdsNetworkTest : public AdsFixture {
protected:
    // The base SetUp comes first, as it installs the house network in the world; the scene's
    // service, which the tests reach through its static instance, is loaded only after that.
    void SetUp() override {
        AdsFixture::SetUp();
        ASSERT_TRUE(load(serviceScene("Ads Scene")));
    }
};

TEST_F(MobAdsNetworkTest, InterstitialsTakeTheUnitsInTurnAfterEachClose) {
    ready();
    EXPECT_EQ(loadedUnits("interstitial"), Units{"i-a"});
    // Each round needs two deliveries: closeCard() brings the close, which starts the next load,
    // and the extra deliver() brings that load's result, so isLoaded() holds when the next round
    // begins.
    for (int shown = 0; shown < 3; ++shown) {
        ASSERT_TRUE(MobAdsNetwork::interstitial->isLoaded());
        service().ShowInterstitial();
        closeCard();
        deliver();
    }
    // The first load plus one after each of three closes makes four, and the fourth wraps round to
    // the first unit.
    EXPECT_EQ(loadedUnits("interstitial"), (Units{"i-a", "i-b", "i-c", "i-a"}));
    EXPECT_TRUE(Log::contains("HandleInterstitialClosed event received"));
}

TEST_F(MobAdsNetworkTest, FailedLoadsPassTheTurnOnAfterAWaitThatGrowsToAMinute) {
    // The network goes offline before the service starts, so that even the very first load fails.
    Device::setOnline(false);
    ready();
    // Every frame gets the worker's results, so each failure is heard one
    // frame after its load.
    while (loadedUnits("interstitial").size() < 6 && Time::realtimeSinceStartup() < 60) deliver();
    // Six loads are two full rounds of the three units: a failure moves the turn on just as a
    // close does.
    EXPECT_EQ(loadedUnits("interstitial"), (Units{"i-a", "i-b", "i-c", "i-a", "i-b", "i-c"}));
    std::vector<double> at;
    for (auto& l : sdk->loads())
        if (l.kind == "interstitial") at.push_back(l.at);
    // The gap before load i is the wait after i failures in a row, so the five gaps grow from 1
    // second to 16, about 31 seconds in all and well inside the loop's 60. Three frames of slack
    // cover the failure being heard, and the retry starting, on frame boundaries.
    for (size_t i = 1; i < at.size(); ++i) {
        float wait = MobAdsNetwork::retryDelay(static_cast<int>(i));
        EXPECT_NEAR(at[i] - at[i - 1], wait, 3 * Scenario::kFrame) << "after failure " << i;
    }
    size_t lines = 0;
    for (auto& l : Log::recorded())
        lines += l.text.find("HandleInterstitialFailedToLoad") != std::string::npos;
    // Five and not six, because the loop above ends as soon as the sixth load is recorded, before
    // its failure is delivered.
    EXPECT_EQ(lines, 5u) << "one line for each failure";
    // The wait doubles from 1 second: 4 after the third failure, 32 after the sixth. The seventh
    // would give 64 and is held at 60, and a count of 1000 must still give 60 rather than
    // overflow.
    EXPECT_EQ(MobAdsNetwork::retryDelay(1), 1);
    EXPECT_EQ(MobAdsNetwork::retryDelay(3), 4);
    EXPECT_EQ(MobAdsNetwork::retryDelay(6), 32);
    EXPECT_EQ(MobAdsNetwork::retryDelay(7), 60);
    EXPECT_EQ(MobAdsNetwork::retryDelay(1000), 60);
    EXPECT_FALSE(MobAdsNetwork::interstitial->isLoaded());
}

TEST_F(MobAdsNetworkTest, AGoodLoadStartsTheWaitFromOneSecondAgain) {
    Device::setOnline(false);
    ready();
    // Just past the 1 second wait that follows the first failure, so the second load has started
    // and the next delivery brings its failure.
    s.run(1.05f);
    deliver();  // second failure: 2 s to wait now
    EXPECT_EQ(service().interstitialFailures(), 2);
    Device::setOnline(true);
    // The device is online again before the 2 second wait runs out, so the retry at its end is the
    // load that succeeds and clears the count.
    s.run(2.05f);
    deliver();
    deliver();
    EXPECT_EQ(service().interstitialFailures(), 0);
    EXPECT_TRUE(MobAdsNetwork::interstitial->isLoaded());
}

TEST_F(MobAdsNetworkTest, EveryRequestIsForChildrenAndNonPersonalisedWhateverConsentSetHolds) {
    // The three states are no key at all, 0 and 1; the request must come out the same for each.
    // Comparing the whole extras map also shows that no other entry slips in.
    for (std::optional<int> consent : {std::optional<int>(), std::optional<int>(0), std::optional<int>(1)}) {
        if (consent)
            Settings::setInt("ConsentSet", *consent);
        else
            Settings::deleteKey("ConsentSet");
        ads::AdRequest r = service().CreateAdRequest();
        EXPECT_EQ(r.keywords, Units{"game"});
        EXPECT_EQ(r.extras, (std::map<std::string, std::string>{{"npa", "1"}}));
        EXPECT_TRUE(r.childDirected && r.underAgeOfConsent);
        EXPECT_EQ(r.maxContentRating, ads::ContentRating::G);
    }
    Settings::setInt("ConsentSet", 1);
    ready();
    EXPECT_TRUE(sdk->mediationConsent()) << "the adapter's flag still follows ConsentSet";
    // Checked before the loop, which would pass without testing anything if no load had been made.
    ASSERT_EQ(sdk->loads().size(), 3u) << "interstitial, banner, rewarded";
    for (auto& l : sdk->loads()) {
        EXPECT_TRUE(l.request.childDirected) << l.kind;
        EXPECT_EQ(l.request.extras.at("npa"), "1") << l.kind;
    }
}

TEST_F(MobAdsNetworkTest, ASecondServiceInALaterSceneDestroysItselfAndTheFirstStays) {
    // The address is kept from before the scene change: the same pointer afterwards, with one
    // service left in the world, shows that the first outlived its scene and the newcomer went.
    MobAdsNetwork* first = &service();
    ASSERT_TRUE(load(serviceScene("Next Scene")));
    s.step();
    EXPECT_EQ(MobAdsNetwork::instance.get(), first);
    EXPECT_EQ(s.world().findObjectsOfType<MobAdsNetwork>().size(), 1u);
}

TEST_F(MobAdsNetworkTest, StartingTwiceBeforeReadyStartsTheSdkTwiceAndOnceReadyNeverAgain) {
    service().InitializeAds();
    // The first start has not been delivered yet, so the service does not count as initialized and
    // this call reaches the SDK too.
    service().InitializeAds();
    EXPECT_EQ(sdk->initializeCalls(), 2);
    deliver();
    deliver();
    EXPECT_TRUE(service().initialized);
    // Still at the first unit: the second start becoming ready has not moved the turn on.
    EXPECT_EQ(service().interstitialCounter, 0);
    EXPECT_EQ(sdk->loads().size(), 3u) << "the adverts are loaded once";
    service().InitializeAds();
    EXPECT_EQ(sdk->initializeCalls(), 2);
    EXPECT_TRUE(sdk->pauseWhileFullScreen());
}

TEST_F(MobAdsNetworkTest, AnEmptyListLoadsNoInterstitialAndSaysSoOnce) {
    // SetUp has already made a service with three units the instance, so the one in this scene
    // gives way to it. Only after the instance is cleared can a service with an empty list take
    // its place.
    ASSERT_TRUE(load(serviceScene("Empty", "")));
    MobAdsNetwork::instance = nullptr;  // as in a run whose first scene has the empty list
    ASSERT_TRUE(load(serviceScene("Empty Again", "")));
    ready();
    // A second attempt after the one made on starting; the error must still be logged once.
    service().LoadInterstitial();
    EXPECT_TRUE(loadedUnits("interstitial").empty());
    size_t errors = 0;
    for (auto& l : Log::recorded()) errors += l.text.find("InterstitialIds is empty") != std::string::npos;
    EXPECT_EQ(errors, 1u);
}

TEST_F(MobAdsNetworkTest, RateUsOpensTheStorePageOnlyPastTheParentalGate) {
    // The wrong answer goes first, so the empty check at the start of the second round also shows
    // that it opened nothing.
    for (bool right : {false, true}) {
        service().RateUs();
        ads::ParentalGate* gate = ads::ParentalGate::current();
        ASSERT_NE(gate, nullptr);
        EXPECT_TRUE(Device::openedUris().empty()) << "nothing before the answer";
        // A wrong answer is one more than the right one, except that 81 becomes 80. If 42 is
        // expected, 43 is typed as the digits 4 and 3.
        int typed = right ? gate->expected() : (gate->expected() == 81 ? 80 : gate->expected() + 1);
        gate->Digit(typed / 10);
        gate->Digit(typed % 10);
        s.step();
    }
    EXPECT_EQ(Device::openedUris(), std::vector<std::string>{"market://details?id=com.pebblestreet.town"});
}

// The rewarded outcomes: exactly one of the two callbacks for each show.
TEST_F(MobAdsNetworkTest, RewardedReportsExactlyOneOutcome) {
    struct Case {
        const char* what;
        bool startFirst;
        bool interstitialUp;  // another card is up, so it fails to show
        float watch;          // seconds before the close button is tapped
        int success, fail;
    };
    // The two watching times fall on either side of the point where the reward is earned: closing
    // after 5.2 seconds succeeds, closing after 4 fails.
    const Case cases[] = {
        {"nothing loaded", false, false, 0, 0, 1},
        {"watched to the end, then closed", true, false, 5.2f, 1, 0},
        {"closed early", true, false, 4, 0, 1},
        {"failed to show", true, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the static state left by the previous case; otherwise its service would still be
        // the instance and the new scene's would destroy itself.
        ClassState::resetAll();
        ASSERT_TRUE(load(serviceScene(std::string("Rewarded ") + c.what)));
        if (c.startFirst) ready();
        if (c.interstitialUp) service().ShowInterstitial();
        int success = 0, fail = 0;
        // The callbacks hold references to this round's counters, so the outcome has to arrive
        // before the round ends.
        service().ShowRewardedAd([&] { ++success; }, [&] { ++fail; });
        deliver();
        if (c.watch > 0) {
            ASSERT_NE(card(), nullptr);
            s.run(c.watch);
            card()->Close();
            deliver();
        }
        // One more frame, in which a second, late callback would show up in the counts.
        deliver();
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(fail, c.fail);
        if (c.startFirst) {
            deliver();
            EXPECT_TRUE(MobAdsNetwork::rewardedAd->isLoaded()) << "a new one is loaded after each show";
        }
        // In the last case the interstitial is still up, since the rewarded advert never replaced
        // it.
        if (card()) closeCard();
    }
}

}  // namespace
}  // namespace pb::test
