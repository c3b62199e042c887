#pragma once
// The desktop's advertising SDK: a local network that serves the studio's
// own adverts (our other games) and behaves like a real SDK. Starting it
// and loading an advert finish on a worker thread after the delays of its
// settings file (content/ads.json) and are handed to the game on the main
// thread by AdsStep. A load fails with a message while the device reports no
// internet (the --offline option), for a unit the settings do not list, and
// otherwise as often as the fill rate says.
//
// Shown adverts are drawn with the UI from shared templates
// (content/templates/HouseAd*.json) and kept across scene loads: the banner
// is a strip across the top of the screen, an interstitial a full-screen
// card whose close button appears within five seconds, a rewarded advert a
// card whose reward is earned by watching it to its end. Every tap that
// would leave the game first passes the parental gate (parental_gate.h).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/ads/ads.h"
#include "platform/core/math.h"

namespace pb {
class World;
}

namespace pb::ads {

// One house advert: a game of ours, shown on the cards.
struct HouseAdvert {
    std::string title;    // "Pebble Farm"
    std::string picture;  // any picture name ("emoji:🐄")
    Colour colour = Colour::white();
    std::string package;  // its store package name
};

// The settings file of the house network.
struct HouseAdsSettings {
    std::string packageName;  // this game's package: never advertised to itself
    std::string sampleBannerUnit, sampleRewardedUnit;
    std::vector<std::string> units;  // every unit the network serves
    float initialiseSeconds = 0.3f;  // from initialize() to ready
    float loadSeconds = 0.8f;        // from a load to its result
    float fillRate = 1;              // share of online loads that get an advert
    float closeButtonSeconds = 3;    // an interstitial's close button appears after (at most 5)
    float rewardedSeconds = 5;       // watching time that earns the reward
    std::vector<HouseAdvert> adverts;

    static constexpr float kMaxCloseButtonSeconds = 5;
    // Reads a settings file; nothing, with one line in `error`, when it is bad.
    static std::optional<HouseAdsSettings> read(const std::string& path, std::string& error);
};

// Where the work of the house network is timed: a worker thread that keeps
// jobs until they are due and then hands them to the main thread's queue.
class HouseWorker {
public:
    HouseWorker();
    ~HouseWorker();  // stops the worker; undelivered results are dropped
    HouseWorker(const HouseWorker&) = delete;
    HouseWorker& operator=(const HouseWorker&) = delete;

    // `deliver` runs on the main thread (in runDelivered) once `seconds` of
    // real time have passed.
    void post(float seconds, std::function<void()> deliver);
    // Runs every delivered result on the calling thread.
    void runDelivered();
    // Blocks until every job posted so far has been delivered (tests).
    void settle();
    void stop();
    // Times the jobs posted from now on by the game's real time
    // (Time::realtimeSinceStartup, which the frame loop advances) instead of
    // the wall clock, each handed over by the first runDelivered at or after
    // its time: headless and scripted runs step fixed frames, and with this an
    // advert arrives in the same frame on every replay of a script.
    static void useFrameClock(bool on);

private:
    void loop();
    struct Job {
        double due;
        std::function<void()> deliver;
    };
    static inline std::atomic<bool> frameClock_{false};
    // Jobs timed by the frame clock, in the order posted (the main thread's).
    std::vector<Job> framed_;
    std::mutex mutex_;
    std::condition_variable wake_, settled_;
    std::vector<Job> waiting_;
    std::deque<std::function<void()>> delivered_;
    bool stopping_ = false;
    std::thread thread_;
};

class HouseAdsSdk : public AdsSdk {
public:
    explicit HouseAdsSdk(HouseAdsSettings settings);
    ~HouseAdsSdk() override;

    void initialize(std::function<void()> onReady) override;
    void setAppPausedWhileFullScreen(bool on) override { pauseWhileFullScreen_ = on; }
    void setMediationConsent(bool consent) override { mediationConsent_ = consent; }
    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                             AdPosition where) override;
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;
    std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) override;
    std::string sampleBannerUnit() const override { return settings_.sampleBannerUnit; }
    std::string sampleRewardedUnit() const override { return settings_.sampleRewardedUnit; }
    void pump() override;

    // ---- what it has seen (diagnostics and tests) ---------------------------
    struct LoadSeen {
        std::string kind;  // "banner", "interstitial", "rewarded"
        std::string unitId;
        AdRequest request;
        double at;  // the game's real time of the load
    };
    const std::vector<LoadSeen>& loads() const { return loads_; }
    bool mediationConsent() const { return mediationConsent_; }
    bool pauseWhileFullScreen() const { return pauseWhileFullScreen_; }
    int initializeCalls() const { return initializeCalls_; }
    HouseAdsSettings& settings() { return settings_; }
    // Waits for the worker to hand over everything asked so far (tests).
    void settle() { worker_->settle(); }

    // ---- used by the advert objects -----------------------------------------
    // Starts a load: the outcome is decided now (internet, unit, fill) and
    // `done` runs on the main thread after the load delay, with "" for an
    // advert and the failure's message otherwise.
    void startLoad(const std::string& kind, const std::string& unitId, const AdRequest& request,
                   std::function<void(const std::string& failure)> done);
    // The next advert to show (in turn), never this game itself.
    HouseAdvert nextAdvert();
    // Runs `fn` on the main thread with the next results.
    void deliverLater(std::function<void()> fn);
    // What the adverts hold of the SDK: empty once it is gone (an advert may
    // outlive it in a class-level field).
    std::weak_ptr<HouseAdsSdk*> handle() const { return handle_; }

private:
    HouseAdsSettings settings_;
    std::shared_ptr<HouseWorker> worker_;
    std::shared_ptr<HouseAdsSdk*> handle_;
    std::vector<LoadSeen> loads_;
    bool pauseWhileFullScreen_ = false;
    bool mediationConsent_ = false;
    int initializeCalls_ = 0;
    size_t advertTurn_ = 0;
};

// Reads content/ads.json (or `settingsPath`) and installs the house SDK for
// `world` (adding AdsStep if registerEngineSystems has not). Call it right
// after registerEngineSystems. Without a
// readable settings file no SDK is installed (logged), and the game runs
// without adverts.
HouseAdsSdk* installHouseAds(World& world, const std::string& settingsPath = "");

}  // namespace pb::ads
