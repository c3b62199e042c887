/*
 * Keeps one advert service alive across scene loads and runs its banner, interstitial and rewarded
 * adverts. InitializeAds() has to be called first; once the SDK reports ready, onSdkReady()
 * requests the kinds that are switched on. Interstitial and rewarded adverts are loaded ahead,
 * shown on request and replaced when closed, and a failed load is tried again after a growing
 * delay. Interstitials take turns through InterstitialIds, while the rewarded advert keeps one
 * unit. The advert handles are class state, so they do not belong to a single component.
 */
#include "ads/mob_ads_network.h"

#include <algorithm>
#include <cmath>

#include "ads/game_manager.h"
#include "platform/ads/parental_gate.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/io/services.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/scene/world.h"

namespace pb {

PB_COMPONENT(MobAdsNetwork, Component) {
    f.field("BannerID", &MobAdsNetwork::BannerID);
    f.field("RewardedVideoId", &MobAdsNetwork::RewardedVideoId);
    f.field("InterstitialIds", &MobAdsNetwork::InterstitialIds);
    f.field("PackageName", &MobAdsNetwork::PackageName);
    f.field("bannerUsed", &MobAdsNetwork::bannerUsed);
    f.field("intersitialUsed", &MobAdsNetwork::intersitialUsed);
    f.field("rewardedAdUsed", &MobAdsNetwork::rewardedAdUsed);
    pb::operation(f, "InitializeAds", &MobAdsNetwork::InitializeAds);
    pb::operation(f, "showBanner", &MobAdsNetwork::showBanner);
    pb::operation(f, "HideBanner", &MobAdsNetwork::HideBanner);
    pb::operation(f, "ShowInterstitial", &MobAdsNetwork::ShowInterstitial);
    pb::operation(f, "RateUs", &MobAdsNetwork::RateUs);
}

// A fresh run: no service, no adverts.
PB_CLASS_STATE_RESET(MobAdsNetwork, {
    MobAdsNetwork::instance = nullptr;
    MobAdsNetwork::bannerView.reset();
    MobAdsNetwork::interstitial.reset();
    MobAdsNetwork::rewardedAd.reset();
    GameManager::showAds = false;
    GameManager::rateUsActive = false;
});

namespace {
const char* kStorePage = "market://details?id=";
}

// Banner and rewarded units start as the SDK's sample units if an SDK is current by now.
// InterstitialIds gets no such default and has to be filled, or no interstitial is loaded.
MobAdsNetwork::MobAdsNetwork() {
    if (ads::AdsSdk* sdk = ads::AdsSdk::current()) {
        BannerID = sdk->sampleBannerUnit();
        RewardedVideoId = sdk->sampleRewardedUnit();
    }
}

// The wait doubles with each failure in a row: kFirstRetry after the first, twice that after the
// second, four times after the third, up to kLongestRetry. The exponent stops at 16, so a long run
// of failures cannot push the power of two to infinity.
float MobAdsNetwork::retryDelay(int failures) {
    if (failures <= 1) return kFirstRetry;
    return std::min(kLongestRetry, kFirstRetry * std::ldexp(1.f, std::min(failures - 1, 16)));
}

void MobAdsNetwork::awake() {
    if (instance && instance.get() != this) {
        // The first service stays and the newcomer removes its whole object. The flag keeps
        // start() quiet should it still run before the object is gone.
        duplicate_ = true;
        World::current()->destroy(&gameObject());
        return;
    }
    World::current()->dontDestroyOnLoad(&gameObject());
    instance = this;
}

// Reports the package name and nothing more; the SDK is not started here but by InitializeAds().
void MobAdsNetwork::start() {
    if (duplicate_ || initialized) return;
    if (PackageName.empty())
        Log::error("Enter a valid package name in inspector view!");
    else
        Log::info("Package Name IS :" + PackageName);
}

void MobAdsNetwork::InitializeAds() {
    if (initialized) return;
    ads::AdsSdk* sdk = ads::AdsSdk::current();
    if (!sdk) {
        Log::error("MobAdsNetwork: no advertising SDK is installed; no adverts are shown");
        return;
    }
    // Consent counts as given only when the setting exists and is exactly 1. It is handed over
    // before initialize() so that the SDK has it when it starts.
    sdk->setMediationConsent(Settings::hasKey("ConsentSet") && Settings::getInt("ConsentSet") == 1);
    Ref<MobAdsNetwork> self(this);
    // `initialized` is set in the ready callback, not here, so a start that never reports ready
    // can be tried again.
    sdk->initialize([self] {
        if (self) self->onSdkReady();
    });
}

void MobAdsNetwork::onSdkReady() {
    if (initialized) return;  // a second start reported ready as well
    initialized = true;
    if (intersitialUsed) LoadInterstitial(0);
    if (bannerUsed) RequestBanner();
    if (rewardedAdUsed) CreateAndLoadRewardedAd();
    // Entry 0 was the one loaded above, so the next advance goes to entry 1.
    interstitialCounter = 0;
    if (ads::AdsSdk* sdk = ads::AdsSdk::current()) sdk->setAppPausedWhileFullScreen(true);
}

ads::AdRequest MobAdsNetwork::CreateAdRequest() const {
    // "ConsentSet" is read as before, but a children's game asks for
    // non-personalised adverts whatever it holds.
    [[maybe_unused]] int consent = Settings::getInt("ConsentSet", 0);
    return ads::AdRequest::Builder().addKeyword("game").addExtra("npa", "1").build();
}

void MobAdsNetwork::RateUs() {
    std::string uri = kStorePage + PackageName;
    // The address is copied into the callback, since this method may have returned before the gate
    // answers.
    ads::ParentalGate::ask([uri] { Device::openUri(uri); });
}

// ---- banner ---------------------------------------------------------------------

void MobAdsNetwork::showBanner() {
    if (bannerView) bannerView->show();
}

void MobAdsNetwork::HideBanner() {
    if (bannerView) bannerView->hide();
}

void MobAdsNetwork::RequestBanner() {
    ads::AdsSdk* sdk = ads::AdsSdk::current();
    if (!sdk) return;
    // One banner is kept at a time: the earlier one is destroyed before its handle is replaced.
    if (bannerView) bannerView->destroy();
    bannerView = sdk->createBanner(BannerID, ads::AdSize::SmartBanner, ads::AdPosition::Top);
    // The handlers are attached before loadAd(), so that an early answer is not missed. They write
    // to the log and leave the banner as it is; a failed banner is not requested again from here.
    bannerView->OnAdLoaded.add(this, handlerId<&MobAdsNetwork::RequestBanner>(),
                               [] { Log::info("HandleAdLoaded event received"); });
    bannerView->OnAdFailedToLoad.add(
        this, handlerId<&MobAdsNetwork::RequestBanner>(),
        [](const std::string& m) { Log::info("HandleFailedToReceiveAd event received with message: " + m); });
    bannerView->OnAdOpening.add(this, handlerId<&MobAdsNetwork::RequestBanner>(),
                                [] { Log::info("HandleAdOpened event received"); });
    bannerView->OnAdClosed.add(this, handlerId<&MobAdsNetwork::RequestBanner>(),
                               [] { Log::info("HandleAdClosed event received"); });
    bannerView->OnAdLeavingApplication.add(this, handlerId<&MobAdsNetwork::RequestBanner>(),
                                           [] { Log::info("HandleAdLeavingApplication event received"); });
    bannerView->loadAd(CreateAdRequest());
}

// ---- interstitial -----------------------------------------------------------------

void MobAdsNetwork::ShowInterstitial() {
    // An advert that is not loaded yet is skipped silently; unlike ShowRewardedAd(), the caller is
    // not told.
    if (interstitial && interstitial->isLoaded()) interstitial->show();
}

void MobAdsNetwork::LoadInterstitial() {
    if (InterstitialIds.empty()) {
        LoadInterstitial(0);  // reports the empty list
        return;
    }
    // With three identifiers, a counter of 2 becomes 3, which is past the end, and wraps to 0.
    ++interstitialCounter;
    if (interstitialCounter >= static_cast<int>(InterstitialIds.size())) interstitialCounter = 0;
    LoadInterstitial(interstitialCounter);
}

void MobAdsNetwork::LoadInterstitial(int id) {
    int count = static_cast<int>(InterstitialIds.size());
    if (count == 0) {
        // Reported once per component, so repeated requests do not fill the log.
        if (!emptyListReported_)
            Log::error("MobAdsNetwork: InterstitialIds is empty, so no interstitial is loaded");
        emptyListReported_ = true;
        return;
    }
    // An identifier outside the list is replaced by the next in turn: with three entries, counter
    // 1 and id 7, entry 2 is loaded. An id inside the list is used as it is and leaves the counter
    // alone.
    while (id < 0 || id >= count) {
        ++interstitialCounter;
        if (interstitialCounter < count) {
            id = interstitialCounter;
        } else {
            interstitialCounter = 0;
            id = 0;
        }
    }
    createAndLoadInterstitial(id);
}

// `id` must be a valid index into InterstitialIds; it is not checked here, so callers bring it
// into range first.
void MobAdsNetwork::createAndLoadInterstitial(int id) {
    ads::AdsSdk* sdk = ads::AdsSdk::current();
    if (!sdk) return;
    if (interstitial) {
        // Unsubscribed before it is destroyed, so an event raised by the old advert on its way out
        // cannot start another load.
        unsubscribeInterstitial();
        interstitial->destroy();
    }
    interstitial = sdk->createInterstitial(InterstitialIds[static_cast<size_t>(id)]);
    // `this` is given as the owner of each handler, which is how unsubscribeInterstitial() finds
    // them again. An event added here needs its removal there.
    interstitial->OnAdLoaded.add(this, handlerId<&MobAdsNetwork::HandleInterstitialLoaded>(),
                                 [this] { HandleInterstitialLoaded(); });
    interstitial->OnAdFailedToLoad.add(this, handlerId<&MobAdsNetwork::HandleInterstitialFailedToLoad>(),
                                       [this](const std::string& m) { HandleInterstitialFailedToLoad(m); });
    interstitial->OnAdOpening.add(this, handlerId<&MobAdsNetwork::HandleInterstitialOpened>(),
                                  [this] { HandleInterstitialOpened(); });
    interstitial->OnAdClosed.add(this, handlerId<&MobAdsNetwork::HandleInterstitialClosed>(),
                                 [this] { HandleInterstitialClosed(); });
    interstitial->OnAdLeavingApplication.add(this,
                                             handlerId<&MobAdsNetwork::HandleInterstitialLeftApplication>(),
                                             [this] { HandleInterstitialLeftApplication(); });
    interstitial->loadAd(CreateAdRequest());
}

void MobAdsNetwork::unsubscribeInterstitial() {
    if (!interstitial) return;
    interstitial->OnAdLoaded.removeAll(this);
    interstitial->OnAdFailedToLoad.removeAll(this);
    interstitial->OnAdOpening.removeAll(this);
    interstitial->OnAdClosed.removeAll(this);
    interstitial->OnAdLeavingApplication.removeAll(this);
}

// The next identifier in turn (wrapping from the last to the first), loaded
// after `delay` seconds of real time (none: at once).
void MobAdsNetwork::advanceAndLoadInterstitial(float delay) {
    int count = static_cast<int>(InterstitialIds.size());
    if (count == 0) return;
    ++interstitialCounter;
    if (interstitialCounter >= count) interstitialCounter = 0;
    // The chosen index travels with the delayed load, so that load keeps its entry even if the
    // counter moves on during the wait.
    if (delay <= 0)
        createAndLoadInterstitial(interstitialCounter);
    else
        startCoroutine(loadInterstitialLater(delay, interstitialCounter));
}

Task MobAdsNetwork::loadInterstitialLater(float delay, int id) {
    co_await waitRealtime(delay);
    createAndLoadInterstitial(id);
}

void MobAdsNetwork::HandleInterstitialLoaded() {
    // A success ends the run of failures, so the next failure waits kFirstRetry again.
    interstitialFailures_ = 0;
    Log::info("HandleInterstitialLoaded event received");
}

void MobAdsNetwork::HandleInterstitialFailedToLoad(const std::string& message) {
    Log::info("HandleInterstitialFailedToLoad event received with message: " + message);
    // The failed advert is cut off first, so a further event from it cannot start a second chain
    // of loads.
    unsubscribeInterstitial();
    ++interstitialFailures_;
    // The count already includes this failure, so the first one waits retryDelay(1). The retry
    // also moves on to the next identifier instead of repeating the one that failed.
    advanceAndLoadInterstitial(retryDelay(interstitialFailures_));
}

void MobAdsNetwork::HandleInterstitialOpened() { Log::info("HandleInterstitialOpened event received"); }

void MobAdsNetwork::HandleInterstitialClosed() {
    Log::info("HandleInterstitialClosed event received");
    unsubscribeInterstitial();
    // A closed advert has had its showing, so the next one is requested without delay to be ready
    // for the next ShowInterstitial().
    advanceAndLoadInterstitial(0);
}

void MobAdsNetwork::HandleInterstitialLeftApplication() {
    Log::info("HandleInterstitialLeftApplication event received");
}

// ---- rewarded ---------------------------------------------------------------------

void MobAdsNetwork::CreateAndLoadRewardedAd() {
    ads::AdsSdk* sdk = ads::AdsSdk::current();
    if (!sdk) return;
    // The handle is replaced without a destroy() call; the handlers that lead here have already
    // unsubscribed from the previous advert.
    rewardedAd = sdk->createRewarded(RewardedVideoId);
    rewardedAd->OnAdLoaded.add(this, handlerId<&MobAdsNetwork::HandleRewardedAdLoaded>(),
                               [this] { HandleRewardedAdLoaded(); });
    rewardedAd->OnAdFailedToLoad.add(this, handlerId<&MobAdsNetwork::HandleRewardedAdFailedToLoad>(),
                                     [this](const std::string& m) { HandleRewardedAdFailedToLoad(m); });
    rewardedAd->OnAdOpening.add(this, handlerId<&MobAdsNetwork::HandleRewardedAdOpening>(),
                                [this] { HandleRewardedAdOpening(); });
    rewardedAd->OnAdFailedToShow.add(this, handlerId<&MobAdsNetwork::HandleRewardedAdFailedToShow>(),
                                     [this](const std::string& m) { HandleRewardedAdFailedToShow(m); });
    rewardedAd->OnUserEarnedReward.add(this, handlerId<&MobAdsNetwork::HandleUserEarnedReward>(),
                                       [this] { HandleUserEarnedReward(); });
    rewardedAd->OnAdClosed.add(this, handlerId<&MobAdsNetwork::HandleRewardedAdClosed>(),
                               [this] { HandleRewardedAdClosed(); });
    rewardedAd->loadAd(CreateAdRequest());
}

// Has to match the events added in CreateAndLoadRewardedAd(), as the interstitial pair does.
void MobAdsNetwork::unsubscribeRewarded() {
    if (!rewardedAd) return;
    rewardedAd->OnAdLoaded.removeAll(this);
    rewardedAd->OnAdFailedToLoad.removeAll(this);
    rewardedAd->OnAdOpening.removeAll(this);
    rewardedAd->OnAdFailedToShow.removeAll(this);
    rewardedAd->OnUserEarnedReward.removeAll(this);
    rewardedAd->OnAdClosed.removeAll(this);
}

void MobAdsNetwork::ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail) {
    if (!rewardedAd) {
        // No advert was ever created, for example before the SDK was ready, so the failure is
        // reported inside this call and nothing is stored.
        if (Fail) Fail();
        return;
    }
    successAction = std::move(Success);
    failAction = std::move(Fail);
    // Cleared before the show, because the close handler reads it: a value left from an earlier
    // reward would hide that this one was missed.
    rewardEarned_ = false;
    if (rewardedAd->isLoaded()) {
        rewardedAd->show();
    } else {
        // The advert is still loading or waiting for a retry. The caller hears the failure before
        // this method returns, and the load goes on undisturbed.
        reportRewarded(false);
        Log::info("Rewarded ad is not ready yet");
    }
}

// Exactly one outcome for each show: the callbacks are let go once called.
void MobAdsNetwork::reportRewarded(bool success) {
    // The callback is moved out and both members are emptied before it runs. A callback that asks
    // for another show can then store new ones without having them wiped afterwards.
    auto call = success ? std::move(successAction) : std::move(failAction);
    successAction = failAction = nullptr;
    if (call) call();
}

void MobAdsNetwork::HandleRewardedAdLoaded() {
    rewardedFailures_ = 0;
    Log::info("RewardedAdLoaded event received");
}

void MobAdsNetwork::HandleRewardedAdFailedToLoad(const std::string& message) {
    unsubscribeRewarded();
    ++rewardedFailures_;
    // There is one rewarded unit, so the same one is tried again after the delay. Its failures are
    // counted apart from the interstitial's, and trouble with one kind does not slow the other.
    startCoroutine(loadRewardedLater(retryDelay(rewardedFailures_)));
    Log::info("RewardedAdFailedToLoad event received with message: " + message);
}

Task MobAdsNetwork::loadRewardedLater(float delay) {
    co_await waitRealtime(delay);
    CreateAndLoadRewardedAd();
}

void MobAdsNetwork::HandleRewardedAdOpening() { Log::info("RewardedAdOpening event received"); }

void MobAdsNetwork::HandleRewardedAdFailedToShow(const std::string& message) {
    unsubscribeRewarded();
    reportRewarded(false);
    // The advert that could not be shown is replaced at once, without the growing delay, which is
    // for failed loads.
    CreateAndLoadRewardedAd();
    Log::info("RewardedAdFailedToShow event received with message: " + message);
}

void MobAdsNetwork::HandleUserEarnedReward() {
    // The reward is reported as soon as it is earned, while the advert may still be open. The flag
    // tells the close event that follows not to report a failure: earned then closed gives one
    // success, closed alone gives one failure.
    rewardEarned_ = true;
    reportRewarded(true);
}

void MobAdsNetwork::HandleRewardedAdClosed() {
    unsubscribeRewarded();
    // Closed before the end: the reward is lost, and the caller hears so.
    if (!rewardEarned_) reportRewarded(false);
    // The next advert is requested whether or not the reward was earned.
    CreateAndLoadRewardedAd();
    Log::info("RewardedAdClosed event received");
}

}  // namespace pb
