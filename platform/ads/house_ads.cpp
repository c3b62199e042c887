/*
 * Serves adverts from a local list through the interface of an advertising SDK. Settings are read
 * and checked first; the SDK object then decides the outcome of a load at once, and a worker holds
 * that outcome until its delay is over. Results reach the game when pump runs the worker's queue,
 * where the advert objects turn them into events and into cards copied from templates. Adverts
 * refer to the SDK, and callbacks to the adverts, by weak pointers, so either may go first and a
 * late callback finds nothing to act on. A card goes up only after a successful load.
 */
#include "platform/ads/house_ads.h"

#include <algorithm>
#include <chrono>

#include "platform/ads/house_ad_card.h"
#include "platform/ads/parental_gate.h"
#include "platform/assets/assets.h"
#include "platform/core/content_file.h"
#include "platform/core/content_values.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/io/services.h"
#include "platform/scene/world.h"

namespace pb::ads {
namespace {

// Seconds on a clock that never runs backwards, so changing the system time neither hurries nor
// delays a waiting job. The values mean something only beside one another; the due times in
// waiting_ are on this scale.
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const char* kStorePage = "market://details?id=";

// ---- settings file ------------------------------------------------------------

using Json = ContentDoc::Json;

// The returned reference points into the document, and so does the node of the thrown error, so
// both hold only while the ContentDoc is alive.
const Json& member(const Json& obj, const char* key) {
    if (!obj.contains(key)) throw ContentError{&obj, std::string("missing \"") + key + "\""};
    return obj[key];
}

std::string text(const Json& obj, const char* key) {
    const Json& v = member(obj, key);
    if (!v.is_string() || v.get<std::string>().empty())
        throw ContentError{&v, std::string("\"") + key + "\" is a non-empty string"};
    return v.get<std::string>();
}

// Both ends of the range are allowed, and the test is made on the double before it is narrowed to
// float. fillRate goes through here too, although it is a share and not a time.
float seconds(const Json& obj, const char* key, float lo, float hi) {
    const Json& v = member(obj, key);
    if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi)
        throw ContentError{&v, std::string("\"") + key + "\" is a number from " + std::to_string(lo) +
                                   " to " + std::to_string(hi)};
    return v.get<float>();
}

// The first fault throws and ends the reading, so a caller gets complete settings or none at all.
HouseAdsSettings readSettings(const Json& root) {
    if (!root.is_object()) throw ContentError{&root, "expected an object"};
    HouseAdsSettings s;
    s.packageName = text(root, "packageName");
    const Json& units = member(root, "units");
    if (!units.is_object()) throw ContentError{&units, "\"units\" is an object of unit lists by kind"};
    s.sampleBannerUnit = text(units, "sampleBanner");
    s.sampleRewardedUnit = text(units, "sampleRewarded");
    // The sample units join the served ones, so a load for either passes the unit check in
    // HouseAdsSdk::startLoad without being listed again under "served".
    s.units = {s.sampleBannerUnit, s.sampleRewardedUnit};
    const Json& served = member(units, "served");
    if (!served.is_array()) throw ContentError{&served, "\"served\" is a list of unit identifiers"};
    for (const Json& u : served) {
        if (!u.is_string() || u.get<std::string>().empty())
            throw ContentError{&u, "a unit identifier is a non-empty string"};
        s.units.push_back(u.get<std::string>());
    }
    const Json& timing = member(root, "timing");
    s.initialiseSeconds = seconds(timing, "initialiseSeconds", 0, 10);
    s.loadSeconds = seconds(timing, "loadSeconds", 0, 10);
    s.closeButtonSeconds = seconds(timing, "closeButtonSeconds", 0, HouseAdsSettings::kMaxCloseButtonSeconds);
    s.rewardedSeconds = seconds(timing, "rewardedSeconds", 1, 60);
    s.fillRate = seconds(root, "fillRate", 0, 1);
    const Json& adverts = member(root, "adverts");
    if (!adverts.is_array()) throw ContentError{&adverts, "\"adverts\" is a list of house adverts"};
    for (const Json& a : adverts) {
        if (!a.is_object()) throw ContentError{&a, "a house advert is an object"};
        HouseAdvert h;
        h.title = text(a, "title");
        h.picture = text(a, "picture");
        h.package = text(a, "package");
        h.colour = readColour(member(a, "colour"));
        // An advert for this very game is checked like the others and then left out. With packages
        // a, b and c in the file and packageName b, the turn runs over a and c.
        if (h.package != s.packageName) s.adverts.push_back(std::move(h));
    }
    // nextAdvert takes a remainder by the size of this list, so it must not be empty.
    if (s.adverts.empty()) throw ContentError{&adverts, "\"adverts\" needs a game other than this one"};
    return s;
}

// Copies a shared template of the house network as an object kept across
// scene loads; null (logged) when it is missing.
GameObject* copyKept(const char* templateName) {
    World* world = World::current();
    GameObject* tmpl = world ? world->findTemplate(templateName) : nullptr;
    if (!tmpl) {
        Log::error(std::string("house adverts: the template \"") + templateName + "\" is missing");
        return nullptr;
    }
    GameObject* copy = world->instantiate(*tmpl);
    if (copy) world->dontDestroyOnLoad(copy);
    return copy;
}

// Whether an interstitial or rewarded card is up (they have a close button).
bool fullScreenShowing() {
    World* world = World::current();
    if (!world) return false;
    for (auto* card : world->findObjectsOfType<HouseAdCard>())
        if (card->closeButton) return true;
    return false;
}

// The reference is cleared even when there is no world, so a second call finds nothing left to
// destroy. This matters because destroy() and later the destructor of the same advert both come
// through here.
void remove(Ref<GameObject>& shown) {
    if (World* world = World::current(); world && shown) world->destroy(shown.get());
    shown = nullptr;
}

// A tap on an advert: through the parental gate to the advertised game's
// store page.
void visit(const std::string& package, std::function<void()> leaving) {
    // No refusal callback is passed, so a wrong answer or a cancel leaves the advert as it was.
    // The package is captured by value because the banner may have moved on to another advert
    // while the question is open. `leaving` runs before the store page is opened.
    ParentalGate::ask([package, leaving] {
        if (leaving) leaving();
        Device::openUri(kStorePage + package);
    });
}

// What the three kinds of advert share: their unit, the SDK (which may be
// gone before them) and the load under way.
struct AdState {
    std::weak_ptr<HouseAdsSdk*> sdk;
    std::string unitId;
    // Raised by one at the start of a load and captured by that load's callback, which compares
    // the two when it runs.
    uint64_t load = 0;  // numbers the loads so a stale result is dropped
    bool loaded = false;
    bool destroyed = false;
    Ref<GameObject> shown;

    // The handle shares a raw pointer to the SDK and not the SDK itself: a successful lock tells
    // that the SDK is still there but does not keep it alive. Fetch the pointer again for each use
    // instead of storing it.
    HouseAdsSdk* get() const {
        auto p = sdk.lock();
        return p ? *p : nullptr;
    }
};

// Starts a load for `ad`; the result reaches `ad`'s events on the main thread
// unless the advert is destroyed or loaded again first.
template <class Ad>
void startLoad(Ad& ad, const char* kind, const AdRequest& request) {
    HouseAdsSdk* sdk = ad.state.get();
    if (!sdk || ad.state.destroyed) return;
    ad.state.loaded = false;
    // If a second load starts while load 1 is pending, the counter becomes 2; when the first
    // result arrives it carries 1, differs from the counter and is dropped, and the second one is
    // delivered.
    uint64_t load = ++ad.state.load;
    // weak_from_this works only on an object owned by a shared_ptr, which is why the adverts are
    // created through make.
    std::weak_ptr<Ad> self = ad.weak_from_this();
    sdk->startLoad(kind, ad.state.unitId, request, [self, load](const std::string& failure) {
        auto me = self.lock();
        if (!me || me->state.destroyed || me->state.load != load) return;
        if (failure.empty()) {
            me->state.loaded = true;
            // The advert brings itself up to date before the event, so a handler of OnAdLoaded
            // already finds a visible banner's strip in place.
            me->loadedNow();
            me->OnAdLoaded.invoke();
        } else {
            me->OnAdFailedToLoad.invoke(failure);
        }
    });
}

// ---- banner ---------------------------------------------------------------------

class HouseBanner : public BannerView, public std::enable_shared_from_this<HouseBanner> {
public:
    AdState state;
    bool visible = true;  // a banner shows once loaded unless hidden

    void loadAd(const AdRequest& request) override { startLoad(*this, "banner", request); }
    // May be called before the load is finished: the wish is remembered in `visible`, and
    // loadedNow acts on it through refresh.
    void show() override {
        visible = true;
        refresh();
    }
    void hide() override {
        visible = false;
        refresh();
    }
    void destroy() override {
        // Nothing clears this flag again, so later loads are ignored and refresh keeps the strip
        // away.
        state.destroyed = true;
        remove(state.shown);
    }
    // Takes the next advert and removes the old strip first, because refresh fills in a strip only
    // when it makes a new one. Without the removal a reloaded banner would go on showing its
    // previous advert.
    void loadedNow() {
        if (HouseAdsSdk* sdk = state.get()) advert = sdk->nextAdvert();
        remove(state.shown);
        refresh();
    }
    ~HouseBanner() override { remove(state.shown); }

private:
    // Brings the strip in line with the flags. It is made when first wanted, so a banner hidden
    // before its load finishes has no strip until show(); after that, hiding and showing only
    // switch the same strip off and on.
    void refresh() {
        bool want = visible && state.loaded && !state.destroyed;
        if (want && !state.shown) {
            GameObject* strip = copyKept("HouseAdBanner");
            if (!strip) return;
            state.shown = strip;
            if (auto* card = strip->getComponentInChildren<HouseAdCard>(true)) {
                card->present(advert);
                std::weak_ptr<HouseBanner> self = weak_from_this();
                // The card gets a weak reference, so it does not keep the banner alive. The
                // opening event of a banner is raised when the gate has been passed, not when the
                // strip appears.
                card->onVisit = [self, package = advert.package] {
                    visit(package, [self] {
                        if (auto me = self.lock()) {
                            me->OnAdOpening.invoke();
                            me->OnAdLeavingApplication.invoke();
                        }
                    });
                };
            }
        }
        if (state.shown) state.shown->setActive(want);
    }
    HouseAdvert advert;
};

// ---- full-screen cards ----------------------------------------------------------

// Puts a full-screen card up for `ad`: closing it raises closed once.
template <class Ad>
HouseAdCard* showCard(Ad& ad, const char* templateName, float watchSeconds) {
    HouseAdsSdk* sdk = ad.state.get();
    GameObject* card = sdk ? copyKept(templateName) : nullptr;
    HouseAdCard* c = card ? card->template getComponentInChildren<HouseAdCard>(true) : nullptr;
    // Without an SDK, a template or a card component the advert gets null and raises no opening
    // event; state.shown is still untouched at this point.
    if (!c) return nullptr;
    ad.state.shown = card;
    // The limit was already checked when the file was read, but settings() hands out a reference
    // that can be changed, so it is applied again here: a value of 8 set later still gives 5.
    c->closeAfter = std::min(sdk->settings().closeButtonSeconds, HouseAdsSettings::kMaxCloseButtonSeconds);
    c->watchSeconds = watchSeconds;
    HouseAdvert advert = sdk->nextAdvert();
    c->present(advert);
    std::weak_ptr<Ad> self = ad.weak_from_this();
    c->onClose = [self] {
        if (auto me = self.lock()) {
            // The card is taken down before the event, and state.shown is already empty when a
            // handler of OnAdClosed runs.
            remove(me->state.shown);
            me->OnAdClosed.invoke();
        }
    };
    c->onVisit = [self, package = advert.package] {
        visit(package, [self] {
            // Decided at compile time for each type of advert, so one without this event still
            // compiles and simply raises nothing.
            if constexpr (requires(Ad & a) { a.OnAdLeavingApplication; })
                if (auto me = self.lock()) me->OnAdLeavingApplication.invoke();
        });
    };
    return c;
}

class HouseInterstitial : public InterstitialAd, public std::enable_shared_from_this<HouseInterstitial> {
public:
    AdState state;

    void loadAd(const AdRequest& request) override { startLoad(*this, "interstitial", request); }
    bool isLoaded() const override { return state.loaded && !state.destroyed; }
    void show() override {
        // A call at the wrong moment is ignored without an event. The load is not used up when
        // another card is in the way, so show() can be tried again later.
        if (!isLoaded() || fullScreenShowing()) return;
        // Cleared before the card is made, so a card that cannot be drawn uses up the load as
        // well.
        state.loaded = false;  // an advert is shown once
        if (!showCard(*this, "HouseAdInterstitial", 0)) return;
        OnAdOpening.invoke();
    }
    void destroy() override {
        state.destroyed = true;
        remove(state.shown);
    }
    void loadedNow() {}
    ~HouseInterstitial() override { remove(state.shown); }
};

class HouseRewarded : public RewardedAd, public std::enable_shared_from_this<HouseRewarded> {
public:
    AdState state;

    void loadAd(const AdRequest& request) override { startLoad(*this, "rewarded", request); }
    bool isLoaded() const override { return state.loaded && !state.destroyed; }
    // Unlike the interstitial, a refusal here is reported through OnAdFailedToShow. With the SDK
    // gone there is no queue to report through, so the call ends silently.
    void show() override {
        HouseAdsSdk* sdk = state.get();
        if (!sdk) return;
        if (!isLoaded()) {
            failToShow(*sdk, "The ad is not ready");
            return;
        }
        if (fullScreenShowing()) {
            failToShow(*sdk, "Another ad is showing");
            return;
        }
        // Comes after the check for another card, so an advert refused for that reason stays
        // loaded, while one that cannot be drawn has to be loaded again.
        state.loaded = false;
        HouseAdCard* card = showCard(*this, "HouseAdRewarded", sdk->settings().rewardedSeconds);
        if (!card) {
            failToShow(*sdk, "The ad cannot be drawn");
            return;
        }
        std::weak_ptr<HouseRewarded> self = weak_from_this();
        // The reward depends on this callback alone; closing the card goes through onClose and
        // raises only OnAdClosed.
        card->onWatched = [self] {
            if (auto me = self.lock()) me->OnUserEarnedReward.invoke();
        };
        OnAdOpening.invoke();
    }
    void loadedNow() {}
    ~HouseRewarded() override { remove(state.shown); }

private:
    // Reported like every other result: later, on the main thread.
    void failToShow(HouseAdsSdk& sdk, std::string message) {
        std::weak_ptr<HouseRewarded> self = weak_from_this();
        // Going through the queue means the event never fires inside show() itself, so the caller
        // has finished its own work before the handler runs.
        sdk.deliverLater([self, message] {
            if (auto me = self.lock()) me->OnAdFailedToShow.invoke(message);
        });
    }
};

}  // namespace

// ---- settings -----------------------------------------------------------------

std::optional<HouseAdsSettings> HouseAdsSettings::read(const std::string& path, std::string& error) {
    // The document has to outlive the catch below, since the error points at one of its nodes; an
    // error without a node is reported at the root.
    auto doc = ContentDoc::read(path, path, &error);
    if (!doc) return std::nullopt;
    try {
        return readSettings(doc->root());
    } catch (const ContentError& e) {
        error = doc->message(e.node ? *e.node : doc->root(), e.what);
        return std::nullopt;
    }
}

// ---- worker ---------------------------------------------------------------------

HouseWorker::HouseWorker() : thread_([this] { loop(); }) {}

HouseWorker::~HouseWorker() { stop(); }

// Runs twice in normal use, from the SDK's destructor and from the worker's own; the second call
// finds empty lists and a thread that is no longer joinable.
void HouseWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
        delivered_.clear();
        framed_.clear();
    }
    // Both conditions are woken because loop may be waiting for a job and settle for an empty
    // list. The lock is released before the join: loop needs the mutex to see stopping_ and
    // return, so joining while holding it would never end.
    wake_.notify_all();
    settled_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// A negative delay counts as zero, and a job posted after stop() is dropped. With the frame clock
// on, the job skips the thread altogether and waits in framed_ for runDelivered, so there is no
// need to wake anyone.
void HouseWorker::post(float seconds, std::function<void()> deliver) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (frameClock_) {
            framed_.push_back({Time::realtimeSinceStartup() + std::max(0.f, seconds), std::move(deliver)});
            return;
        }
        waiting_.push_back({now() + std::max(0.f, seconds), std::move(deliver)});
    }
    wake_.notify_all();
}

// The switch is shared by all workers. Jobs already in waiting_ keep their old clock and still
// arrive by way of the thread.
void HouseWorker::useFrameClock(bool on) { frameClock_ = on; }

// Holds the mutex except while it waits. After each wait it starts over from the top, because a
// spurious wake, an earlier job or stop() may have changed what is to be done.
void HouseWorker::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiting_.empty()) {
            settled_.notify_all();
            wake_.wait(lock);
            continue;
        }
        // Jobs posted with the same delay are handed over in the order given.
        auto first = std::min_element(waiting_.begin(), waiting_.end(),
                                      [](const Job& a, const Job& b) { return a.due < b.due; });
        // Copied out because the wait below releases the mutex, and a post() in that time may move
        // the elements and leave `first` dangling.
        double due = first->due;
        if (now() < due) {
            wake_.wait_for(lock, std::chrono::duration<double>(due - now()));
            continue;
        }
        delivered_.push_back(std::move(first->deliver));
        waiting_.erase(first);
    }
}

// Takes everything that is due under the lock and runs it after the lock is released, so a
// callback can call post() without blocking itself. Whatever it posts waits for a later call, even
// with a delay of zero.
void HouseWorker::runDelivered() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(delivered_);
        // The frame clock's jobs that are due, earliest first (ties in the
        // order posted).
        const double now = Time::realtimeSinceStartup();
        std::stable_sort(framed_.begin(), framed_.end(), [](const Job& a, const Job& b) { return a.due < b.due; });
        auto due = std::find_if(framed_.begin(), framed_.end(), [&](const Job& j) { return j.due > now; });
        for (auto it = framed_.begin(); it != due; ++it) ready.push_back(std::move(it->deliver));
        framed_.erase(framed_.begin(), due);
    }
    for (auto& fn : ready)
        if (fn) fn();
}

void HouseWorker::settle() {
    std::unique_lock lock(mutex_);
    // Waits until the thread has moved its jobs to delivered_; their callbacks still need
    // runDelivered. Jobs in framed_ are not waited for, as only runDelivered moves those.
    settled_.wait(lock, [this] { return waiting_.empty() || stopping_; });
}

// ---- the SDK --------------------------------------------------------------------

HouseAdsSdk::HouseAdsSdk(HouseAdsSettings settings)
    : settings_(std::move(settings)),
      worker_(std::make_shared<HouseWorker>()),
      handle_(std::make_shared<HouseAdsSdk*>(this)) {}

HouseAdsSdk::~HouseAdsSdk() {
    // The worker goes first, so its thread has ended and its queue is empty before the handle
    // expires. From then on AdState::get() returns null to adverts that live longer than the SDK.
    worker_->stop();
    handle_.reset();
}

// Repeated calls are not merged: two calls count as two and run both callbacks.
void HouseAdsSdk::initialize(std::function<void()> onReady) {
    ++initializeCalls_;
    worker_->post(settings_.initialiseSeconds, [onReady = std::move(onReady)] {
        if (onReady) onReady();
    });
}

void HouseAdsSdk::pump() { worker_->runDelivered(); }

void HouseAdsSdk::deliverLater(std::function<void()> fn) { worker_->post(0, std::move(fn)); }

void HouseAdsSdk::startLoad(const std::string& kind, const std::string& unitId, const AdRequest& request,
                            std::function<void(const std::string&)> done) {
    if (!done) return;
    // Recorded before the checks, so refused loads appear in loads() too.
    loads_.push_back({kind, unitId, request, Time::realtimeSinceStartup()});
    // The first reason that applies wins, so an unknown unit on an offline device reports the
    // missing connection. A failure takes the same delay as a success. The random draw comes last
    // and only for a rate below 1: at 0.25 a draw of 0.2 is filled and one of 0.25 is not.
    std::string failure;
    if (Device::internetReachability() == Device::Reachability::NotReachable)
        failure = "No internet connection";
    else if (std::find(settings_.units.begin(), settings_.units.end(), unitId) == settings_.units.end())
        failure = "Unknown ad unit \"" + unitId + "\"";
    else if (!request.childDirected || !request.underAgeOfConsent ||
             request.maxContentRating != ContentRating::G)
        failure = "The request is not marked for children";
    else if (settings_.fillRate < 1 && Random::value() >= settings_.fillRate)
        failure = "No fill";
    worker_->post(settings_.loadSeconds, [done = std::move(done), failure] { done(failure); });
}

HouseAdvert HouseAdsSdk::nextAdvert() {
    // The turn is shared by banners and full-screen cards. With three adverts the turns 0, 1, 2, 3
    // give the entries 0, 1, 2, 0.
    const HouseAdvert& a = settings_.adverts[advertTurn_ % settings_.adverts.size()];
    ++advertTurn_;
    return a;
}

namespace {
template <class Ad>
std::shared_ptr<Ad> make(HouseAdsSdk* sdk, const std::string& unitId) {
    auto ad = std::make_shared<Ad>();
    ad->state.sdk = sdk->handle();
    ad->state.unitId = unitId;
    return ad;
}
}  // namespace

// The size and position have no effect here, as refresh copies the same template whatever is asked
// for.
std::shared_ptr<BannerView> HouseAdsSdk::createBanner(const std::string& unitId, AdSize, AdPosition) {
    return make<HouseBanner>(this, unitId);
}

std::shared_ptr<InterstitialAd> HouseAdsSdk::createInterstitial(const std::string& unitId) {
    return make<HouseInterstitial>(this, unitId);
}

std::shared_ptr<RewardedAd> HouseAdsSdk::createRewarded(const std::string& unitId) {
    return make<HouseRewarded>(this, unitId);
}

HouseAdsSdk* installHouseAds(World& world, const std::string& settingsPath) {
    std::string path = settingsPath.empty() ? Assets::contentDir() + "/ads.json" : settingsPath;
    std::string error;
    auto settings = HouseAdsSettings::read(path, error);
    if (!settings) {
        Log::error("house adverts: " + error + "; the game runs without adverts");
        return nullptr;
    }
    auto sdk = std::make_unique<HouseAdsSdk>(std::move(*settings));
    // Taken before the move, which leaves `sdk` empty. The caller gets a plain pointer and must
    // not delete it.
    HouseAdsSdk* raw = sdk.get();
    AdsSdk::install(std::move(sdk));
    // AdsStep is what hands results to the game, so the world needs one; the check keeps a second
    // installation from adding another.
    if (!world.system<AdsStep>()) world.addSystem<AdsStep>(FramePhase::Input);
    return raw;
}

}  // namespace pb::ads
