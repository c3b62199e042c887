/*
 * Turns a list of bones about z until a tip lies within a tolerance of a goal. solve() reads the
 * world positions afresh for every bone, because each turn moves the tip that the next bone aims
 * with. clampHinge() then holds the bone's local angle to its range, so a limited bone may fall
 * short and leave the rest to later bones and passes.
 */
#include "platform/anim/ik.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/anim_registry.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(IkChain2D, Component) {
    f.field("target", &IkChain2D::target);
    f.field("bones", &IkChain2D::bones);
    f.field("effector", &IkChain2D::effector);
    f.field("iterations", &IkChain2D::iterations);
    f.field("tolerance", &IkChain2D::tolerance);
    f.field("limits", &IkChain2D::limits);
}

namespace {
// Keeps a bone's local turn about z within its hinge's range.
void clampHinge(Transform& bone, Vec2 range) {
    float z = bone.localEulerAngles().z;
    // A reading of 350 becomes -10, which a range of -20 to 20 leaves alone.
    if (z > 180) z -= 360;
    float clamped = std::clamp(z, std::min(range.x, range.y), std::max(range.x, range.y));
    if (clamped != z) bone.setLocalRotation(Quat::aroundZ(clamped));
}
}  // namespace

void IkChain2D::onEnable() { anim_registry::join(this); }
void IkChain2D::onDisable() { anim_registry::leave(this); }

bool IkChain2D::solve() {
    Transform* goal = target.get();
    if (!goal || bones.empty()) return false;
    Transform* tip = effector.get();
    if (!tip) tip = bones.back().get();
    if (!tip) return false;

    Vec2 aim = goal->position().xy();
    auto closeEnough = [&] { return (tip->position().xy() - aim).length() <= tolerance; };
    if (closeEnough()) return true;
    for (int pass = 0; pass < iterations; ++pass) {
        // From the bone nearest the tip back to the root.
        for (size_t i = bones.size(); i-- > 0;) {
            Transform* bone = bones[i].get();
            if (!bone || bone == tip) continue;
            Vec2 pivot = bone->position().xy();
            Vec2 toTip = tip->position().xy() - pivot;
            Vec2 toAim = aim - pivot;
            // A direction of no length has no angle to turn by.
            if (toTip.length() < 1e-6f || toAim.length() < 1e-6f) continue;
            float cross = toTip.x * toAim.y - toTip.y * toAim.x;
            float dot = toTip.x * toAim.x + toTip.y * toAim.y;
            // The signed angle from toTip to toAim: (1, 0) and (0, 1) give cross 1, dot 0 and a
            // turn of 90.
            float turn = std::atan2(cross, dot) * kRadToDeg;
            bone->setRotation((Quat::aroundZ(turn) * bone->rotation()).normalized());
            if (i < limits.size()) clampHinge(*bone, limits[i]);
        }
        if (closeEnough()) return true;
    }
    return false;
}

}  // namespace pb
