/*
 * Drives the street's cycle with coroutines. One alternates between night and day, starting all
 * the fades of a change together, while four others take cars and birds from their queues and
 * enable their animators one by one. The queues are members that the starters use up: the car
 * queues run through once, but each change to day refills the bird queues and launches new
 * starters for them. isDayTime is static, so all instances share it.
 */
#include "street/day_and_night_animation.h"

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(DayAndNightAnimation, Component) {
    f.field("dayBg", &DayAndNightAnimation::dayBg);
    f.field("nightBg", &DayAndNightAnimation::nightBg);
    f.field("sun", &DayAndNightAnimation::sun);
    f.field("moon", &DayAndNightAnimation::moon);
    f.field("lampLights", &DayAndNightAnimation::lampLights);
    f.field("carLights", &DayAndNightAnimation::carLights);
    f.field("clouds", &DayAndNightAnimation::clouds);
    f.field("leftCars", &DayAndNightAnimation::leftCars);
    f.field("rightCars", &DayAndNightAnimation::rightCars);
    f.field("parrots", &DayAndNightAnimation::parrots);
    f.field("crows", &DayAndNightAnimation::crows);
    f.field("parrotsR", &DayAndNightAnimation::parrotsR);
    f.field("crowsR", &DayAndNightAnimation::crowsR);
    f.field("delayTime", &DayAndNightAnimation::delayTime);
    f.field("fadeSpeed", &DayAndNightAnimation::fadeSpeed);
}

// A static value outlives the component, so it needs its own reset to day.
PB_CLASS_STATE_RESET(DayAndNightAnimation, { DayAndNightAnimation::isDayTime = true; });

namespace {

SpriteRenderer* spriteOf(const Ref<GameObject>& obj) {
    // Null for a missing object as well as a missing renderer, so the fades and tints below simply
    // skip such entries.
    return obj ? obj->getComponent<SpriteRenderer>() : nullptr;
}

// Fades the first `count` entries (those there are) to `alpha`.
void fadeAll(const std::vector<Ref<GameObject>>& list, int count, float alpha, float seconds) {
    for (int i = 0; i < count && i < static_cast<int>(list.size()); ++i)
        if (SpriteRenderer* r = spriteOf(list[static_cast<size_t>(i)])) Tween::fade(*r, alpha, seconds);
}

void fadeOne(const Ref<GameObject>& obj, float alpha, float seconds) {
    if (SpriteRenderer* r = spriteOf(obj)) Tween::fade(*r, alpha, seconds);
}

// The target colour carries alpha too, so the clouds turn see-through at night and solid by day
// without a separate fade.
void tintAll(const std::vector<Ref<GameObject>>& list, int count, Colour to, float seconds) {
    for (int i = 0; i < count && i < static_cast<int>(list.size()); ++i)
        if (SpriteRenderer* r = spriteOf(list[static_cast<size_t>(i)])) Tween::colour(*r, to, seconds);
}

// Sets the car or bird off: its animator runs from here on.
void switchOn(const Ref<GameObject>& obj) {
    if (!obj) return;
    if (auto* animator = obj->getComponent<Animator>()) animator->setEnabled(true);
}

void checkCount(const std::vector<Ref<GameObject>>& list, size_t wanted, const char* field,
                const std::string& who) {
    // Only reports: a short list still works, because the loops also stop at its end. With 3 of 5
    // layers, entries 0 to 2 fade.
    if (list.size() < wanted)
        Log::error("DayAndNightAnimation on \"" + who + "\": " + field + " has " +
                   std::to_string(list.size()) + " entries, the cycle uses " + std::to_string(wanted));
}

}  // namespace

void DayAndNightAnimation::checkCounts() const {
    checkCount(dayBg, kBackgroundLayers, "dayBg", name());
    checkCount(nightBg, kBackgroundLayers, "nightBg", name());
    checkCount(lampLights, kLamps, "lampLights", name());
    checkCount(carLights, kCarLights, "carLights", name());
    checkCount(clouds, kClouds, "clouds", name());
    // One entry is what start sets off at once. The crows have no such check, and an empty list
    // just ends moveCrow.
    checkCount(leftCars, 1, "leftCars", name());
    checkCount(rightCars, 1, "rightCars", name());
    checkCount(parrots, 1, "parrots", name());
}

void DayAndNightAnimation::start() {
    checkCounts();
    startCoroutine(halt());
    // The first of each queue must be started here, since startInTurn drops the front entry as
    // already gone. Without this it would leave the queue without ever moving.
    if (!leftCars.empty()) switchOn(leftCars.front());
    if (!rightCars.empty()) switchOn(rightCars.front());
    if (!parrots.empty()) switchOn(parrots.front());
    startCoroutine(moveLeftCar());
    startCoroutine(moveRightCar());
    startCoroutine(moveParrot());
    startCoroutine(moveCrow());
}

// One run is a full cycle, and it starts its successor at the end. With a delayTime of 30, night
// falls at 30 seconds, day returns at 60 and night falls again at 90.
Task DayAndNightAnimation::halt() {
    co_await wait(delayTime);
    EnableNightTime();
    co_await wait(delayTime);
    EnableDayTime();
    startCoroutine(halt());
}

void DayAndNightAnimation::EnableNightTime() {
    fadeAll(dayBg, kBackgroundLayers, 0, fadeSpeed);
    fadeOne(sun, 0, fadeSpeed);
    fadeAll(nightBg, kBackgroundLayers, 1, fadeSpeed);
    fadeOne(moon, 1, fadeSpeed);
    fadeAll(lampLights, kLamps, 1, fadeSpeed);
    fadeAll(carLights, kCarLights, 1, fadeSpeed);
    tintAll(clouds, kClouds, Colour{kNightCloudGrey, kNightCloudGrey, kNightCloudGrey, kNightCloudAlpha},
            fadeSpeed);
    // Changes as the fades begin, not when they finish, and the same holds for the change to day.
    isDayTime = false;
}

void DayAndNightAnimation::EnableDayTime() {
    fadeAll(nightBg, kBackgroundLayers, 0, fadeSpeed);
    fadeOne(moon, 0, fadeSpeed);
    fadeAll(dayBg, kBackgroundLayers, 1, fadeSpeed);
    fadeOne(sun, 1, fadeSpeed);
    fadeAll(lampLights, kLamps, 0, fadeSpeed);
    fadeAll(carLights, kCarLights, 0, fadeSpeed);
    tintAll(clouds, kClouds, Colour::white(), fadeSpeed);
    // Must come before the lines below: the queues may be used up by now, and the new starters
    // would then find nothing to send off.
    resetParrots();
    isDayTime = true;
    if (!parrots.empty()) switchOn(parrots.front());
    startCoroutine(moveParrot());
    startCoroutine(moveCrow());
}

void DayAndNightAnimation::resetParrots() {
    // Emptied first so that birds still waiting are not listed twice: with one of four left, the
    // result is four and not five.
    parrots.clear();
    crows.clear();
    parrots.insert(parrots.end(), parrotsR.begin(), parrotsR.end());
    crows.insert(crows.end(), crowsR.begin(), crowsR.end());
}

// The car and parrot starters: the first one is already off; every `gap`
// seconds the next one sets off, until the list is used up.
Task DayAndNightAnimation::startInTurn(std::vector<Ref<GameObject>>& queue, float gap) {
    while (true) {
        co_await wait(gap);
        // Tested again after the wait, because the list can change while the coroutine sleeps.
        if (queue.empty()) co_return;
        queue.erase(queue.begin());
        if (queue.empty()) co_return;
        switchOn(queue.front());
    }
}

Task DayAndNightAnimation::moveLeftCar() { co_await startInTurn(leftCars, kCarGap); }
Task DayAndNightAnimation::moveRightCar() { co_await startInTurn(rightCars, kCarGap); }
Task DayAndNightAnimation::moveParrot() { co_await startInTurn(parrots, kParrotGap); }

// Crows differ: the first one also waits its turn.
Task DayAndNightAnimation::moveCrow() {
    while (!crows.empty()) {
        co_await wait(kCrowGap);
        if (crows.empty()) co_return;
        // Switched on before it is erased, the reverse of startInTurn, so A starts at 5 seconds, B
        // at 10 and C at 15.
        switchOn(crows.front());
        crows.erase(crows.begin());
    }
}

}  // namespace pb
