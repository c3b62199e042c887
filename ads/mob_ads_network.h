#pragma once
// The game's one advertising service. It starts the SDK, keeps one banner,
// one interstitial and one rewarded advert loaded, takes the interstitial
// units in turn, and builds every request. The first service stays for the
// whole run; one in a later scene destroys itself at once.
//
// Safe for children: every request is marked as directed to children and
// asks for non-personalised adverts ("npa" = "1") whatever "ConsentSet"
// holds; a failed load waits before the next attempt (one second, doubling
// up to a minute); leaving the game for the store passes the parental gate.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class MobAdsNetwork : public Component {
public:
    MobAdsNetwork();
    const char* typeName() const override { return "MobAdsNetwork"; }

    static inline Ref<MobAdsNetwork> instance;

    std::string BannerID;                      // default: the SDK's sample banner unit
    std::string RewardedVideoId;               // default: the SDK's sample rewarded unit
    std::vector<std::string> InterstitialIds;  // used in turn
    int interstitialCounter = -1;              // 0 once the SDK is ready
    std::string PackageName;                   // the game's store package (RateUs)
    bool bannerUsed = true, intersitialUsed = true, rewardedAdUsed = true;
    bool initialized = false;

    static inline std::shared_ptr<ads::BannerView> bannerView;
    static inline std::shared_ptr<ads::InterstitialAd> interstitial;
    static inline std::shared_ptr<ads::RewardedAd> rewardedAd;
    std::function<void()> successAction, failAction;

    // The wait before the next attempt after `failures` failed loads in a row.
    static float retryDelay(int failures);
    static constexpr float kFirstRetry = 1, kLongestRetry = 60;

    void awake() override;
    void start() override;

    void InitializeAds();
    void showBanner();
    void HideBanner();
    void ShowInterstitial();
    void LoadInterstitial();
    void LoadInterstitial(int id);
    void ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail);
    ads::AdRequest CreateAdRequest() const;
    // Through the parental gate to the game's store page.
    void RateUs();

    // Failed loads in a row (reset by a load that succeeds).
    int interstitialFailures() const { return interstitialFailures_; }
    int rewardedFailures() const { return rewardedFailures_; }

private:
    void onSdkReady();
    void RequestBanner();
    void CreateAndLoadRewardedAd();
    void createAndLoadInterstitial(int id);
    void advanceAndLoadInterstitial(float delay);
    void unsubscribeInterstitial();
    void unsubscribeRewarded();
    void reportRewarded(bool success);
    Task loadInterstitialLater(float delay, int id);
    Task loadRewardedLater(float delay);

    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    void HandleUserEarnedReward();
    void HandleRewardedAdClosed();

    bool duplicate_ = false;
    bool emptyListReported_ = false;
    bool rewardEarned_ = false;
    int interstitialFailures_ = 0;
    int rewardedFailures_ = 0;
};

}  // namespace pb
