#pragma once
// A scene with the advert service on the house network, whose results come
// at once: deliver() lets the worker hand them over and runs one frame, the
// frame in which the main thread receives them.
#include <gtest/gtest.h>

#include "ads/mob_ads_network.h"
#include "harness/scenario.h"
#include "platform/ads/house_ad_card.h"
#include "platform/ads/house_ads.h"
#include "platform/io/services.h"

namespace pb::test {

inline std::string serviceScene(const std::string& name, const std::string& ids = R"("i-a", "i-b", "i-c")") {
    return R"({"scene": ")" + name + R"(", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Ads", "components": [{"type": "MobAdsNetwork", "PackageName": "com.pebblestreet.town",
    "InterstitialIds": [)" +
           ids + R"(]}]}]})";
}

class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sdk = ads::installHouseAds(s.world(), repoPath("content/ads.json"));
        ASSERT_NE(sdk, nullptr);
        auto& set = sdk->settings();
        set.initialiseSeconds = set.loadSeconds = 0;
        set.units.insert(set.units.end(), {"i-a", "i-b", "i-c"});
    }
    bool load(const std::string& text) { return s.loadText(text) && (s.step(), true); }
    MobAdsNetwork& service() { return *MobAdsNetwork::instance; }
    void deliver() {
        sdk->settle();
        s.step();
    }
    // Starts the service and lets every first load arrive.
    void ready() {
        service().InitializeAds();
        deliver();  // ready: the loads start
        deliver();  // their results
    }
    std::vector<std::string> loadedUnits(const std::string& kind) const {
        std::vector<std::string> out;
        for (auto& l : sdk->loads())
            if (l.kind == kind) out.push_back(l.unitId);
        return out;
    }
    // The full-screen card that is up, if any.
    ads::HouseAdCard* card() {
        for (auto* c : s.world().findObjectsOfType<ads::HouseAdCard>())
            if (c->closeButton) return c;
        return nullptr;
    }
    // Waits for the close button and taps it.
    void closeCard() {
        ASSERT_NE(card(), nullptr);
        s.run(ads::HouseAdsSettings::kMaxCloseButtonSeconds);
        ASSERT_TRUE(card()->closeShown());
        card()->Close();
        deliver();
    }

    Scenario s;
    ads::HouseAdsSdk* sdk = nullptr;
};

}  // namespace pb::test
