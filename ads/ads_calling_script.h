#pragma once
// A panel of buttons that tries the advert service: start it, show an
// interstitial, show and hide the banner, show a rewarded advert, and count
// the rewarded outcomes on two texts.
#include "platform/scene/game_object.h"
#include "platform/ui/ui.h"

namespace pb {

class AdsCallingScript : public Component {
public:
    const char* typeName() const override { return "AdsCallingScript"; }
    int success = 0, fails = 0;
    Ref<UiText> successCount, failCOunt;

    void InitializeAds();
    void ShowIntersitial();
    void ShowBanner();
    void HideBanner();
    void ShowRewardedAd();
    void RewardSuccessfull();
    void RewardFailed();
};

}  // namespace pb
