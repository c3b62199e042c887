#pragma once
// The coin jar of the cargo yard and the restaurant counter. While its lid is
// on, the coins in the jar's points ("coinPoint" to "coinPoint (4)") stay
// where they are; a tap on the lid lifts it off in three short moves, after
// which the coins and the lid can be taken and the jar's front takes drops.
// The lid put back on its point ("coinPoint (5)", jarLidScript) closes it
// again. Whether the lid is on is a class-level flag of the scene's activity,
// so it carries over from one visit to the next; the jar is a plain part
// that the activity owns and calls, given that flag.
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/scene/game_object.h"

namespace pb {

class CoinJar {
public:
    // The lid's way off the jar: up, left, then down beside it, each step
    // from where the last one ended, each taking kStepSeconds.
    static constexpr float kLiftUp = 0.25f;
    static constexpr float kSlideLeft = 0.3f;
    static constexpr float kPutDown = 0.8f;
    static constexpr float kStepSeconds = 0.5f;

    // The jar's objects, as the activity's fields give them.
    struct Parts {
        GameObject* jarLid = nullptr;    // with a 2D collider and an Interactable
        GameObject* jarFront = nullptr;  // with the jar's PlacingObjectData
        const std::vector<Ref<GameObject>>* coins = nullptr;
        AudioClipPtr lidSound;
    };

    // `useLid`: the activity's class-level flag, true while the lid is on.
    explicit CoinJar(bool& useLid) : useLid_(useLid) {}

    // Before the first frame: a jar left open on the last visit is open
    // again (coins and lid to take, the front taking drops), as the flag says.
    void start(const Parts& parts) const;
    // A press at `point` (world): on the closed jar's lid it lifts the lid
    // off; true when it did.
    bool press(const Parts& parts, Vec3 point) const;
    // Every frame: while the lid is on, coins in the jar's points cannot be taken.
    void keepCoinsIn(const Parts& parts) const;

    bool lidOn() const { return useLid_; }
    // Whether `pointName` is one of the jar's coin points under the lid.
    static bool isCoinPoint(const std::string& pointName);

private:
    bool& useLid_;
};

}  // namespace pb
