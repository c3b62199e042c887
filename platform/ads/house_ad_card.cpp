/*
 * Runs a house advert's card on unscaled time: present() fills it and restarts the clock, update()
 * reveals the close button and reports the watch, and button presses reach the owner through
 * callbacks. Once closed, the card ignores further frames and presses.
 */
#include "platform/ads/house_ad_card.h"

#include <algorithm>

#include "platform/assets/assets.h"
#include "platform/core/time.h"
#include "platform/scene/fields.h"

namespace pb::ads {

PB_COMPONENT(HouseAdCard, Component) {
    f.field("picture", &HouseAdCard::picture);
    f.field("title", &HouseAdCard::title);
    f.field("tint", &HouseAdCard::tint);
    f.field("closeButton", &HouseAdCard::closeButton);
    f.field("progress", &HouseAdCard::progress);
    pb::operation(f, "Close", &HouseAdCard::Close);
    pb::operation(f, "Visit", &HouseAdCard::Visit);
}

void HouseAdCard::present(const HouseAdvert& advert) {
    if (picture) picture->sprite = Assets::sprite(advert.picture);
    if (title) title->text = advert.title;
    if (tint) tint->colour = advert.colour;
    if (progress) progress->fillAmount = 0;
    elapsed_ = 0;
    watched_ = false;
    // Read here, so closeAfter must be set before present(); zero or less shows the button at
    // once.
    if (closeButton) closeButton->setActive(closeAfter <= 0);
}

void HouseAdCard::update() {
    if (closed_) return;
    elapsed_ += Time::unscaledDeltaTime();
    if (closeButton && !closeButton->activeSelf() && elapsed_ >= closeAfter) showClose();
    if (watchSeconds <= 0) return;
    // With watchSeconds 20, 5 elapsed seconds fill 0.25; the cap holds it at 1 afterwards.
    if (progress) progress->fillAmount = std::min(1.f, elapsed_ / watchSeconds);
    if (!watched_ && elapsed_ >= watchSeconds) {
        watched_ = true;
        if (onWatched) onWatched();
    }
}

void HouseAdCard::showClose() {
    if (closeButton) closeButton->setActive(true);
}

void HouseAdCard::Close() {
    // A hidden button blocks closing; a card without one can close at any time.
    if (closed_ || (closeButton && !closeButton->activeSelf())) return;
    closed_ = true;
    // The local copy keeps the callable alive even if the handler replaces onClose or destroys the
    // card.
    if (auto call = onClose) call();
}

void HouseAdCard::Visit() {
    if (closed_) return;
    if (auto call = onVisit) call();
}

}  // namespace pb::ads
