#pragma once
// The picture of one house advert on the screen: the banner strip, the
// interstitial card or the rewarded card (content/templates/HouseAd*.json).
// The house SDK fills it with the advert and its calls; the card counts real
// time, so it goes on while game time is stopped. A close button appears
// after `closeAfter` seconds; a card with `watchSeconds` fills its progress
// bar and reports once when it has been watched to the end.
#include <functional>

#include "platform/ads/house_ads.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui.h"

namespace pb::ads {

class HouseAdCard : public Component {
public:
    const char* typeName() const override { return "HouseAdCard"; }
    Ref<UiImage> picture;         // the advertised game's picture
    Ref<UiText> title;            // its name
    Ref<UiImage> tint;            // takes the advert's colour
    Ref<GameObject> closeButton;  // hidden until closeAfter has passed (none: a banner)
    Ref<UiImage> progress;        // Filled: how much has been watched (rewarded only)

    float closeAfter = 0;    // seconds of real time
    float watchSeconds = 0;  // 0: nothing to watch
    std::function<void()> onClose, onWatched, onVisit;

    // Shows this advert on the card.
    void present(const HouseAdvert& advert);
    void update() override;

    // Bound to the close button.
    void Close();
    // Bound to the card's "get it" button (and the banner itself).
    void Visit();

    float elapsed() const { return elapsed_; }
    bool watched() const { return watched_; }
    bool closeShown() const { return closeButton && closeButton->activeSelf(); }

private:
    void showClose();
    float elapsed_ = 0;
    bool watched_ = false;
    bool closed_ = false;
};

}  // namespace pb::ads
