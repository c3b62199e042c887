/*
 * Starts and stops sounds when animation clips reach certain points, through methods registered as
 * operations under their own names. The bird methods each pass one sound to one of two shared
 * helpers, which read the static day flag at the moment of the call. The candy method only raises
 * a static flag of another class, and the truck method only stops its engine sound.
 */
#include "street/animation_script.h"

#include "activities/resturant_script.h"
#include "platform/anim/animator.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "street/day_and_night_animation.h"

namespace pb {

PB_COMPONENT(AnimationScript, Component) {
    f.field("ParrotSound", &AnimationScript::ParrotSound);
    f.field("Parrot1Sound", &AnimationScript::Parrot1Sound);
    f.field("CrowSound", &AnimationScript::CrowSound);
    f.field("Crow1Sound", &AnimationScript::Crow1Sound);
    f.field("Crow2Sound", &AnimationScript::Crow2Sound);
    f.field("TruckSound", &AnimationScript::TruckSound);
    // Operations are found by these strings, so renaming a method must leave its string alone or
    // change the clips too.
    pb::operation(f, "StartParrotSound", &AnimationScript::StartParrotSound);
    pb::operation(f, "StartParrot1Sound", &AnimationScript::StartParrot1Sound);
    pb::operation(f, "StartCrowSound", &AnimationScript::StartCrowSound);
    pb::operation(f, "StartCrow1Sound", &AnimationScript::StartCrow1Sound);
    pb::operation(f, "StartCrow2Sound", &AnimationScript::StartCrow2Sound);
    pb::operation(f, "stopAnimation", &AnimationScript::stopAnimation);
    pb::operation(f, "stop1Animation", &AnimationScript::stop1Animation);
    pb::operation(f, "stop2Animation", &AnimationScript::stop2Animation);
    pb::operation(f, "stop3Animation", &AnimationScript::stop3Animation);
    pb::operation(f, "stop4Animation", &AnimationScript::stop4Animation);
    pb::operation(f, "candyAnimation", &AnimationScript::candyAnimation);
    pb::operation(f, "truckComplete", &AnimationScript::truckComplete);
}

// Does nothing at night or when no sound is assigned.
void AnimationScript::callByDay(const Ref<AudioSource>& call) {
    if (DayAndNightAnimation::isDayTime && call) call->play();
}

void AnimationScript::endFlight(const Ref<AudioSource>& call) {
    // The flag is read when the flight ends, so a flight begun by day and ended after dark still
    // stops here. Nothing in this class switches the animator on again.
    if (!DayAndNightAnimation::isDayTime)
        if (auto* animator = gameObject().getComponent<Animator>()) animator->setEnabled(false);
    // Stops by day and night alike, so a call begun before nightfall is also cut off.
    if (call) call->stop();
}

void AnimationScript::StartParrotSound() { callByDay(ParrotSound); }
void AnimationScript::StartParrot1Sound() { callByDay(Parrot1Sound); }
void AnimationScript::StartCrowSound() { callByDay(CrowSound); }
void AnimationScript::StartCrow1Sound() { callByDay(Crow1Sound); }
void AnimationScript::StartCrow2Sound() { callByDay(Crow2Sound); }
// The numbers run across both kinds of bird: none and 1 are the parrots, 2 to 4 are the crows. So
// stop2Animation ends CrowSound, not Crow2Sound.
void AnimationScript::stopAnimation() { endFlight(ParrotSound); }
void AnimationScript::stop1Animation() { endFlight(Parrot1Sound); }
void AnimationScript::stop2Animation() { endFlight(CrowSound); }
void AnimationScript::stop3Animation() { endFlight(Crow1Sound); }
void AnimationScript::stop4Animation() { endFlight(Crow2Sound); }
// The flag is static and only ever set here, so clearing it is left to other code.
void AnimationScript::candyAnimation() { ResturantScript::animationComplete = true; }
void AnimationScript::truckComplete() {
    if (TruckSound) TruckSound->stop();
}

}  // namespace pb
