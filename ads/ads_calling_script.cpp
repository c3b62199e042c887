/*
 * Passes the panel's button presses on to the shared MobAdsNetwork and counts how its rewarded
 * adverts end. The service is looked up at each press; when there is none, an error is logged and
 * no advert call is made.
 */
#include "ads/ads_calling_script.h"

#include "ads/mob_ads_network.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

PB_COMPONENT(AdsCallingScript, Component) {
    f.field("successCount", &AdsCallingScript::successCount);
    f.field("failCOunt", &AdsCallingScript::failCOunt);
    pb::operation(f, "InitializeAds", &AdsCallingScript::InitializeAds);
    pb::operation(f, "ShowIntersitial", &AdsCallingScript::ShowIntersitial);
    pb::operation(f, "ShowBanner", &AdsCallingScript::ShowBanner);
    pb::operation(f, "HideBanner", &AdsCallingScript::HideBanner);
    pb::operation(f, "ShowRewardedAd", &AdsCallingScript::ShowRewardedAd);
    pb::operation(f, "RewardSuccessfull", &AdsCallingScript::RewardSuccessfull);
    pb::operation(f, "RewardFailed", &AdsCallingScript::RewardFailed);
}

namespace {
MobAdsNetwork* service() {
    MobAdsNetwork* s = MobAdsNetwork::instance.get();
    if (!s) Log::error("AdsCallingScript: there is no MobAdsNetwork in the scene");
    return s;
}
}  // namespace

void AdsCallingScript::InitializeAds() {
    if (auto* s = service()) s->InitializeAds();
    // The texts are set whether or not a service was found, and before the SDK has reported ready.
    if (successCount) successCount->text = "0";
    if (failCOunt) failCOunt->text = "0";
}

void AdsCallingScript::ShowIntersitial() {
    if (auto* s = service()) s->ShowInterstitial();
}

void AdsCallingScript::ShowBanner() {
    if (auto* s = service()) s->showBanner();
}

void AdsCallingScript::HideBanner() {
    if (auto* s = service()) s->HideBanner();
}

void AdsCallingScript::ShowRewardedAd() {
    auto* s = service();
    if (!s) return;
    // The outcome can arrive long after the press, when the panel may have gone with its scene, so
    // both callbacks test `self` before they count.
    Ref<AdsCallingScript> self(this);
    s->ShowRewardedAd(
        [self] {
            if (self) self->RewardSuccessfull();
        },
        [self] {
            if (self) self->RewardFailed();
        });
}

void AdsCallingScript::RewardSuccessfull() {
    // The counter goes up even when no text is attached to show it.
    ++success;
    if (successCount) successCount->text = std::to_string(success);
}

void AdsCallingScript::RewardFailed() {
    ++fails;
    if (failCOunt) failCOunt->text = std::to_string(fails);
}

}  // namespace pb
