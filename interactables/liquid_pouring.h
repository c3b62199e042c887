#pragma once
// A pouring place on a drop area: a bottle put there is taken out of the
// child's hands, moved beside the place, tipped over, pours for a while with
// its liquid running behind it and the pouring sound, tips back and is set
// down next to the place, free to be carried again. While it pours it stays
// on its point, so the point takes no other bottle.
#include <string>
#include <vector>

#include "interactables/placement_reactions.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/task.h"

namespace pb {

class LiquidPouring : public PlacementReaction {
public:
    // The steps of a pour, in seconds: to the pouring place, tipping over,
    // running, dripping out, tipping back, down beside the place. 6.4 in all.
    static constexpr float kMoveSeconds = 0.6f;
    static constexpr float kTipSeconds = 0.6f;
    static constexpr float kPourSeconds = 3.f;
    static constexpr float kDripSeconds = 1.f;
    // How far the bottle tips (degrees about its own z).
    static constexpr float kTipDegrees = 120.f;
    // The liquid draws this many orders below the bottle while it runs.
    static constexpr int kLiquidBelowBottle = 2;
    // After the pour the bottle stands this far right of the area's holder.
    static constexpr float kSetDownRight = 0.3f;
    // The particle effects of the liquid are the active ones of this name below this object.
    static constexpr const char* kLiquidName = "liquid";

    // The loop heard while the liquid runs.
    AudioClipPtr pouringSound;

    // Starts the pour of the bottle that has just arrived on `parentX`.
    void OnObjectPlaced(Transform* parentX) override;
    // The running and the way back of the bottle on `parentObject`; `num`
    // is the draw order the liquid had before the pour.
    Task halt(int num, Transform* parentObject);

    // Where a bottle of this name pours from, beside the point at `point`.
    static Vec3 pouringPosition(const std::string& bottleName, Vec3 point);
    // Where the bottle is set down after pouring from `point`: right of the area's holder.
    static Vec3 setDownPosition(const Transform& point);
    // That place, or the first free one to its right when a bottle poured
    // before still stands there.
    static constexpr int kSetDownTries = 5;
    static Vec3 freeSetDownPosition(const Transform& point, const Transform& bottle);

private:
    std::vector<ParticleSystem*> liquidEffects() const;
    // After the tip over: the liquid goes behind the bottle and runs.
    void startRunning(Transform& bottle, Transform& point);
};

}  // namespace pb
