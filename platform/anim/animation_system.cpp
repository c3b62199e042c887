// The once-a-frame pass over animators, particle effects and IK chains. Each
// kind keeps a list of weak handles, joined on enable and left on disable,
// so that the frame never searches the scene.
#include <algorithm>
#include <vector>

#include "platform/anim/anim_registry.h"
#include "platform/anim/animator.h"
#include "platform/anim/ik.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"

namespace pb {

namespace {
template <class T>
struct Members {
    std::vector<Ref<T>> list;
    bool iterating = false;

    void join(T* c) {
        for (auto& r : list)
            if (r.get() == c) return;
        list.emplace_back(c);
    }
    void leave(T* c) {
        for (auto& r : list)
            if (r.get() == c) r.reset();  // compacted after the pass
        if (!iterating) compact();
    }
    void compact() {
        std::erase_if(list, [](const Ref<T>& r) { return !r; });
    }
    // Calls fn on every live, enabled member. Members that join during the
    // pass (an animation event enabling another animator) wait for the next.
    template <class Fn>
    void each(Fn fn) {
        iterating = true;
        size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            T* c = list[i].get();
            if (c && !c->isDestroyPending() && c->isActiveAndEnabled()) fn(*c);
        }
        iterating = false;
        compact();
    }
    size_t count() const {
        return static_cast<size_t>(
            std::count_if(list.begin(), list.end(), [](const Ref<T>& r) { return bool(r); }));
    }
};

struct Registry {
    Members<Animator> animators;
    Members<ParticleSystem> particles;
    Members<IkChain2D> chains;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

PB_CLASS_STATE_RESET(AnimationSystemMembers, { registry() = Registry{}; });

namespace anim_registry {
void join(Animator* a) { registry().animators.join(a); }
void leave(Animator* a) { registry().animators.leave(a); }
void join(ParticleSystem* p) { registry().particles.join(p); }
void leave(ParticleSystem* p) { registry().particles.leave(p); }
void join(IkChain2D* k) { registry().chains.join(k); }
void leave(IkChain2D* k) { registry().chains.leave(k); }
}  // namespace anim_registry

namespace AnimationSystem {
void advance(float dt) {
    Registry& r = registry();
    r.animators.each([dt](Animator& a) { a.advance(dt); });
    r.particles.each([dt](ParticleSystem& p) { p.advance(dt); });
    r.chains.each([](IkChain2D& k) { k.solve(); });
}
size_t animatorCount() { return registry().animators.count(); }
size_t particleSystemCount() { return registry().particles.count(); }
}  // namespace AnimationSystem

void AnimationStep::runFrame(World&) { AnimationSystem::advance(Time::deltaTime()); }

}  // namespace pb
