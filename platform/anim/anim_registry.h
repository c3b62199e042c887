#pragma once
// The members of AnimationSystem: enabled animators, particle effects and IK
// chains, in the order in which they were enabled. Not for game code.
namespace pb {
class Animator;
class ParticleSystem;
class IkChain2D;
}  // namespace pb

namespace pb::anim_registry {
void join(Animator* a);
void leave(Animator* a);
void join(ParticleSystem* p);
void leave(ParticleSystem* p);
void join(IkChain2D* k);
void leave(IkChain2D* k);
}  // namespace pb::anim_registry
