#include <algorithm>
#include <cmath>

#include "platform/anim/anim_registry.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(ParticleSystem, Component) {
    f.field("duration", &ParticleSystem::duration);
    f.field("looping", &ParticleSystem::looping);
    f.field("playOnAwake", &ParticleSystem::playOnAwake);
    f.field("startLifetime", &ParticleSystem::startLifetime);
    f.field("startSpeed", &ParticleSystem::startSpeed);
    f.field("startSize", &ParticleSystem::startSize);
    f.field("gravity", &ParticleSystem::gravity);
    f.field("spread", &ParticleSystem::spread);
    f.field("shapeRadius", &ParticleSystem::shapeRadius);
    f.field("startColour", &ParticleSystem::startColour);
    f.field("endColour", &ParticleSystem::endColour);
    f.field("rateOverTime", &ParticleSystem::rateOverTime);
    f.field("burstCount", &ParticleSystem::burstCount);
    f.field("maxParticles", &ParticleSystem::maxParticles);
    f.field("sprite", &ParticleSystem::sprite);
    f.field("sortingLayerName", &ParticleSystem::sortingLayerName);
    f.field("sortingOrder", &ParticleSystem::sortingOrder);
    f.field("drawnInFrontOf", &ParticleSystem::drawnInFrontOf);
    pb::operation(f, "Play", &ParticleSystem::play);
    pb::operation(f, "Stop", &ParticleSystem::stop);
}

void ParticleSystem::play() {
    // A looping effect goes on as it is; one that does not loop starts a new
    // cycle, so that every tap on a one-shot effect gives its burst.
    if (playing_ && looping) return;
    playing_ = true;
    time_ = 0;
    burstsDone_ = 0;
}

void ParticleSystem::stop() { playing_ = false; }

std::string_view ParticleSystem::drawLayer() const {
    return drawnInFrontOf ? std::string_view(drawnInFrontOf->sortingLayerName) : std::string_view(sortingLayerName);
}

int ParticleSystem::drawOrder() const { return drawnInFrontOf ? drawnInFrontOf->sortingOrder + 2 : sortingOrder; }

void ParticleSystem::onEnable() {
    anim_registry::join(this);
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    anim_registry::leave(this);
    // A hidden effect neither emits nor keeps its particles.
    playing_ = false;
    particles.clear();
}

Colour ParticleSystem::colourOf(const Particle& p) const {
    float f = p.life > 0 ? clamp01(p.age / p.life) : 1.f;
    return Colour::lerp(startColour, endColour, f);
}

void ParticleSystem::emit(int count) {
    Vec3 origin = transform().position();
    Quat rotation = transform().rotation();
    for (int i = 0; i < count && static_cast<int>(particles.size()) < maxParticles; ++i) {
        float angle = Random::range(-spread, spread);
        Vec3 dir = (rotation * Quat::aroundZ(angle)).rotate(Vec3(0, 1, 0));
        Particle p{origin, dir * startSpeed, 0, startLifetime, startSize};
        if (shapeRadius > 0) {
            float a = Random::range(0.f, 360.f) * kDegToRad;
            float r = shapeRadius * std::sqrt(Random::value());  // even over the disc
            p.position += Vec3(std::cos(a) * r, std::sin(a) * r, 0);
        }
        particles.push_back(p);
    }
}

void ParticleSystem::advance(float dt) {
    // Live particles first, so that new ones start exactly at the emitter.
    for (auto& p : particles) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.life; });
    if (!playing_) return;

    double from = time_, to = time_ + dt;
    if (!looping) to = std::min(to, static_cast<double>(std::max(duration, 0.f)));
    // A burst at the start of every cycle reached by now (one cycle only
    // when the effect does not loop or its cycle has no length).
    int bursts = 0;
    bool oneCycle = !looping || duration <= 0;
    while ((!oneCycle || burstsDone_ == 0) && burstsDone_ * static_cast<double>(duration) <= to &&
           bursts < 64) {
        ++burstsDone_;
        ++bursts;
    }
    // The rate counts from the start of playing, so frame lengths do not add
    // rounding up.
    auto emitted = [this](double t) { return static_cast<long long>(std::floor(rateOverTime * t + 1e-6)); };
    long long byRate = rateOverTime > 0 ? emitted(to) - emitted(from) : 0;
    emit(bursts * burstCount + static_cast<int>(byRate));
    time_ = to;
    if (!looping && time_ >= duration) playing_ = false;
}

}  // namespace pb
