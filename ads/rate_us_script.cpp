/*
 * Runs a rating prompt from its scene's start to the player's answer. Showing it dims the screen,
 * then opens the pop-up and stops game time; both answers restart time and end in HideRateUs. The
 * static iterationCounter carries the wait from one scene's prompt to the next, while the
 * "IsWeRated" setting ends the prompting.
 */
#include "ads/rate_us_script.h"

#include "ads/game_manager.h"
#include "platform/ads/parental_gate.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/io/services.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(RateUsScript, Component) {
    f.field("blackTexture", &RateUsScript::blackTexture);
    f.field("rateUsPopUp", &RateUsScript::rateUsPopUp);
    f.field("isCounterBased", &RateUsScript::isCounterBased);
    f.field("rateUsLink", &RateUsScript::rateUsLink);
    f.field("afterHowMuchIteration", &RateUsScript::afterHowMuchIteration);
    pb::operation(f, "ShowRateUsPopUp", &RateUsScript::ShowRateUsPopUp);
    pb::operation(f, "HideRateUs", &RateUsScript::HideRateUs);
    pb::operation(f, "rateUsButton", &RateUsScript::rateUsButton);
    pb::operation(f, "WillRateUsLaterButton", &RateUsScript::WillRateUsLaterButton);
}

PB_CLASS_STATE_RESET(RateUsScript, {
    RateUsScript::instance = nullptr;
    RateUsScript::iterationCounter = 0;
});

namespace {
const char* kStorePage = "market://details?id=";
}

void RateUsScript::awake() {
    instance = this;
    if (rateUsPopUp) rateUsPopUp->setActive(false);
    if (blackTexture) blackTexture->raycastTarget = false;
}

// With afterHowMuchIteration at 4, "later" makes the next four counter-based starts count 4 down
// to 0, and the fifth asks again. The counter stays 0 when ShowRateUsPopUp returns early, so the
// next start tries again.
void RateUsScript::start() {
    if (!isCounterBased) return;
    if (iterationCounter == 0)
        ShowRateUsPopUp();
    else
        --iterationCounter;
}

void RateUsScript::ShowRateUsPopUp() {
    if (Settings::getInt("IsWeRated", 0) != 0) return;
    if (Device::internetReachability() == Device::Reachability::NotReachable) return;
    if (!blackTexture || !rateUsPopUp) {
        Log::error("RateUsScript on \"" + name() + "\" needs its blackTexture and rateUsPopUp");
        return;
    }
    // Set before the fade, so the layer takes touches while it is still darkening.
    blackTexture->raycastTarget = true;
    GameManager::rateUsActive = true;
    Ref<RateUsScript> self(this);
    Tween::colour(*blackTexture, Colour(1, 1, 1, 0.5f), kDimSeconds).onComplete([self] {
        // HideRateUs may run during the half-second fade; without this check the pop-up would
        // still open and stop time after being dismissed.
        if (!self || !GameManager::rateUsActive) return;
        if (self->rateUsPopUp) self->rateUsPopUp->setActive(true);
        Time::setTimeScale(0);
    });
}

void RateUsScript::rateUsButton() {
    // A grown-up answers the gate first; a wrong answer plays on as if
    // "later" had been chosen, and nothing is opened.
    Ref<RateUsScript> self(this);
    ads::ParentalGate::ask(
        [self] {
            if (self) self->rateNow();
        },
        [self] {
            if (self) self->WillRateUsLaterButton();
        });
}

void RateUsScript::rateNow() {
    // HideRateUs leaves the time scale alone, so each answer restores it first.
    Time::setTimeScale(1);
    Settings::setInt("IsWeRated", 1);
    Device::openUri(kStorePage + rateUsLink);
    HideRateUs();
}

void RateUsScript::WillRateUsLaterButton() {
    Time::setTimeScale(1);
    iterationCounter = afterHowMuchIteration;
    HideRateUs();
}

void RateUsScript::HideRateUs() {
    if (blackTexture) {
        blackTexture->raycastTarget = false;
        // Only the alpha differs from the dimmed colour, so the layer fades out without changing
        // tint.
        Tween::colour(*blackTexture, Colour(1, 1, 1, 0), kDimSeconds);
    }
    if (rateUsPopUp) rateUsPopUp->setActive(false);
    GameManager::rateUsActive = false;
}

}  // namespace pb
