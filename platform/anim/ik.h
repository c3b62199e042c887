#pragma once
// A chain of bones bent towards a target by cyclic coordinate descent, for
// hinged machine arms: each pass turns every bone about z, from the tip back
// to the root, so that the line from the bone to the effector points at the
// target. Solved once a frame by AnimationSystem, after the animators.
#include <vector>

#include "platform/scene/game_object.h"

namespace pb {

class IkChain2D : public Component {
public:
    const char* typeName() const override { return "IkChain2D"; }
    Ref<Transform> target;
    std::vector<Ref<Transform>> bones;  // root first; each a descendant of the one before
    Ref<Transform> effector;            // the tip that should reach the target; none: the last bone
    int iterations = 10;                // passes over the chain at most, per solve
    float tolerance = 0.01f;            // world units: close enough
    // Hinge limits, bone by bone: the local turn about z (degrees, -180 to
    // 180) stays within [x, y]. Bones past the end of the list turn freely.
    std::vector<Vec2> limits;

    // Bends the chain; true when the effector ends within tolerance of the
    // target. Does nothing (false) without a target or bones.
    bool solve();

    void onEnable() override;
    void onDisable() override;
};

}  // namespace pb
