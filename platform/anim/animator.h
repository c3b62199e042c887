#pragma once
// Animators play named states; each state plays one animation clip (keyframes
// of position, rotation, scale, sprite, colour and active flag of the object
// and its children), looping or not, and fires animation events that call a
// component operation by name.
#include <string>
#include <vector>

#include "platform/render/assets.h"
#include "platform/scene/game_object.h"

namespace pb {

class Animator : public Component {
public:
    const char* typeName() const override { return "Animator"; }
    // The controller: its states, each named like its clip; the first one is
    // the entry state, played when the animator starts.
    std::vector<AnimationClipPtr> clips;
    float speed = 1;

    void play(std::string_view stateName);
    // Back to the first pose of the entry state.
    void rebind();
    std::string firstClipName() const;
    const std::string& currentState() const { return current_; }
    float normalizedTime() const;
    bool hasState(std::string_view name) const;

    void start() override;
    // Advanced by the engine after lateUpdate.
    void advance(float dt);

private:
    std::string current_;
    float time_ = 0;
    bool applied_ = false;
};

class ParticleSystem : public Component {
public:
    ~ParticleSystem() override;
    const char* typeName() const override { return "ParticleSystem"; }
    // The main module.
    float duration = 1;
    bool looping = true;
    bool playOnAwake = false;
    float startLifetime = 1;
    float startSpeed = 2;
    float startSize = 0.3f;
    float gravity = 0;
    float spread = 30;  // degrees either side of the emitter's up direction
    Colour startColour = Colour::white();
    Colour endColour{1, 1, 1, 0};
    // Emission.
    float rateOverTime = 10;
    int burstCount = 0;
    int maxParticles = 200;
    // Renderer.
    SpritePtr sprite;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    size_t particleCount() const { return particles.size(); }

    void onEnable() override;
    void advance(float dt);

    struct Particle {
        Vec3 position, velocity;
        float age, life, size;
    };
    std::vector<Particle> particles;

private:
    bool playing_ = false;
    float time_ = 0;
    float emitDebt_ = 0;
};

// Advances every enabled animator and particle effect of the current World;
// the frame loop calls it after lateUpdate with the scaled frame time.
namespace AnimationSystem {
void advance(float dt);
}

}  // namespace pb
