#pragma once
// What the game needs of a mobile advertising SDK: starting it, the consent
// flag of a mediation adapter, a request builder, and banner, interstitial
// and rewarded adverts with their operations and events.
//
// Every operation is called on the game's main thread, and every event and
// completion call arrives there too: a backend finishes its work wherever it
// likes and hands the results to pump(), which the frame loop runs once per
// frame (AdsStep). An Android backend puts the vendor's SDK behind this
// interface (docs/ads.md says what it must do); on the desktop the house
// backend (house_ads.h) serves the studio's own adverts.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/scene/world_system.h"

namespace pb::ads {

// Content ratings a request may allow, most restrictive first.
enum class ContentRating { G, PG, T, MA };
const char* ratingName(ContentRating r);

// One advert request. Every request of this game is directed to children:
// the builder starts with those marks set and offers no way to clear them,
// and there is no field for a device or advertising identifier at all.
struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
    bool childDirected = true;      // treat as directed to children
    bool underAgeOfConsent = true;  // the user is below the age of consent
    ContentRating maxContentRating = ContentRating::G;

    class Builder;
};

// Builds a request: keywords and extras (key, value).
class AdRequest::Builder {
public:
    Builder& addKeyword(std::string keyword);
    Builder& addExtra(std::string key, std::string value);
    AdRequest build() const { return request_; }

private:
    AdRequest request_;
};

// Where and how large a banner is: this game uses one size and place only.
enum class AdSize { SmartBanner };  // the full width of the screen
enum class AdPosition { Top };

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    Event<> OnAdLoaded;
    Event<std::string> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    // Closed and failed-to-load arrive at most once for each load.
    Event<> OnAdLoaded;
    Event<std::string> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    // When the player earns the reward, OnUserEarnedReward comes before
    // OnAdClosed.
    Event<> OnAdLoaded;
    Event<std::string> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<std::string> OnAdFailedToShow;
    Event<> OnUserEarnedReward;
    Event<> OnAdClosed;
};

// The SDK itself: one per run, installed by the program (or a test).
class AdsSdk {
public:
    virtual ~AdsSdk() = default;

    // Starts the SDK; `onReady` runs once, on the main thread, when it is.
    // Each call starts it again (a real SDK does the same).
    virtual void initialize(std::function<void()> onReady) = 0;
    // Pause the application while a full-screen advert shows (an iOS
    // setting; other platforms keep it and change nothing).
    virtual void setAppPausedWhileFullScreen(bool on) = 0;
    // The consent flag handed to the second network's mediation adapter.
    virtual void setMediationConsent(bool consent) = 0;

    virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                                     AdPosition where) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) = 0;

    // The sample unit identifiers of the SDK, for services that are given
    // none.
    virtual std::string sampleBannerUnit() const = 0;
    virtual std::string sampleRewardedUnit() const = 0;

    // Runs, on the calling (main) thread, every result that is ready.
    virtual void pump() = 0;

    // The installed SDK (null when none is).
    static AdsSdk* current();
    static void install(std::unique_ptr<AdsSdk> sdk);
    static void uninstall();
};

// The SDK's part of the frame (FramePhase::Input, after the engine's input
// systems; registerEngineSystems adds it): delivers the SDK's results on the
// main thread. It uninstalls the SDK when the World ends.
class AdsStep : public WorldSystem {
public:
    AdsStep();
    ~AdsStep() override;
    void runFrame(World& world) override;
};

}  // namespace pb::ads
