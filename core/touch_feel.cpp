#include "core/touch_feel.h"

#include <cmath>
#include <memory>
#include <optional>

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

TouchFeel::LiftPose TouchFeel::liftAt(float t) {
    const float u = clamp01(kLiftSeconds > 0 ? t / kLiftSeconds : 1.f);
    // One squash that springs back, while the thing rises and eases to a stop.
    const float squash = kLiftSquash * std::sin(kPi * u);
    LiftPose pose;
    pose.scaleFactor = Vec3(1 + squash, 1 - squash, 1);
    pose.rise = kLiftRise * evaluateEase(Ease::OutQuad, u);
    return pose;
}

void TouchFeel::settle(Transform& thing) {
    Ref<Transform> t(&thing);
    // The size to settle back to is read when the bounce first moves, so a
    // glide that ends in the same frame has written its last value by then.
    auto rest = std::make_shared<std::optional<Vec3>>();
    Tween::value(thing, 0.f, 1.f, kBounceSeconds, [t, rest](float u) {
        if (!t) return;
        if (!*rest) *rest = t->localScale();
        // Squashed as it meets the ground, stretched once, then still.
        const float w = kBounceSquash * std::sin(2 * kPi * u) * (1 - u);
        const Vec3 r = **rest;
        t->setLocalScale(u >= 1.f ? r : Vec3(r.x * (1 + w), r.y * (1 - w), r.z));
    }).ease(Ease::Linear);
}

void TouchFeel::endSettle(Transform& thing) {
    if (World* world = World::current())
        if (TweenSystem* tweens = world->system<TweenSystem>()) tweens->kill(thing, TweenKind::Value, true);
}

}  // namespace pb
