#pragma once
// Animators play named states; each state plays one animation clip (keyframes
// of position, rotation, scale, sprite, colour and active flag of the object
// and its children, see platform/anim/animation.h), looping or not, and fires
// animation events that call a component operation by name on the animator's
// object (operations are registered with pb::operation in PB_COMPONENT).
//
// Particle effects emit small sprites in world space from the object's world
// position.
//
// Both are advanced by AnimationSystem::advance once a frame, after
// lateUpdate; a disabled animator or effect stands still.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/assets/assets.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world_system.h"

namespace pb {

class Renderer;

class Animator : public Component {
public:
    const char* typeName() const override { return "Animator"; }
    // The controller: its states, each named like its clip; the first one is
    // the entry state, played when the animator starts.
    std::vector<AnimationClipPtr> clips;
    float speed = 1;  // playback rate; 0 holds the pose

    // Plays the state from its start (also when it is already playing).
    // Unknown names are logged and ignored.
    void play(std::string_view stateName);
    // Back to the entry state, with its first pose applied at once.
    void rebind();
    std::string firstClipName() const;
    const std::string& currentState() const { return current_; }
    // Time into the current pass over the clip's length (1 once a clip that
    // does not loop has ended).
    float normalizedTime() const;
    bool hasState(std::string_view name) const;
    // A clip that does not loop has reached its end; its last pose stays.
    bool isFinished() const { return finished_; }

    void start() override;
    void onEnable() override;
    void onDisable() override;
    // Advances by dt seconds of game time: fires the events passed and
    // applies the pose. Called by AnimationSystem.
    void advance(float dt);
    // Applies the current clip's pose at a time (seconds) without moving on.
    void sample(float time);

private:
    const AnimationClip* findClip(std::string_view name) const;
    void bind();
    // Fires the events in [from, to) or [from, to]; false when an event
    // changed the state or stopped the animator.
    bool fireEvents(double from, double to, bool includeEnd);

public:
    // What a track of the current clip writes to, and for relative tracks
    // the pose it offsets.
    struct Binding {
        Ref<Transform> target;
        Vec3 restPosition{};
        float restRotation = 0;  // degrees about z
        Vec3 restScale{1, 1, 1};
    };

private:
    void restoreRest();

    std::string current_;
    AnimationClipPtr clip_;
    std::vector<Binding> bound_;  // per track of clip_
    double time_ = 0;
    bool finished_ = false;
    uint64_t playSerial_ = 0;  // bumped by play() and rebind()
    std::vector<std::string> warnedEvents_;
};

class ParticleSystem : public Component {
public:
    const char* typeName() const override { return "ParticleSystem"; }
    // The main module. One cycle lasts `duration`; a looping effect starts a
    // new cycle after it, one that does not loop stops emitting.
    float duration = 1;
    bool looping = true;
    bool playOnAwake = false;  // play whenever the effect is enabled
    float startLifetime = 1;   // seconds
    float startSpeed = 2;      // world units per second
    float startSize = 0.3f;    // world units
    float gravity = 0;         // world units per second², pulling down
    float spread = 30;         // degrees either side of the emitter's up direction
    float shapeRadius = 0;     // particles start within this distance of the emitter
    Colour startColour = Colour::white();
    Colour endColour{1, 1, 1, 0};  // colour at the end of a particle's life
    // Emission.
    float rateOverTime = 10;  // particles per second while emitting
    int burstCount = 0;       // particles at the start of each cycle
    int maxParticles = 200;
    // Renderer.
    SpritePtr sprite;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    // When set, the particles are drawn in front of this picture and of what
    // is set on it (its order plus two, on its layer), wherever the depth rule
    // puts it: a drink's stream in front of the cups on the counter below.
    Ref<Renderer> drawnInFrontOf;
    // The layer and order the particles are drawn with now.
    std::string_view drawLayer() const;
    int drawOrder() const;

    // Starts emitting from the start of a cycle. A looping effect that is
    // already playing goes on unchanged; one that does not loop restarts.
    void play();
    // Stops emitting; live particles finish their lives.
    void stop();
    // Emitting (between play and stop, or the end of a non-looping cycle).
    bool isPlaying() const { return playing_; }
    // Emitting or with live particles.
    bool isAlive() const { return playing_ || !particles.empty(); }
    size_t particleCount() const { return particles.size(); }
    // Removes every live particle.
    void clear() { particles.clear(); }

    void onEnable() override;
    void onDisable() override;
    void advance(float dt);

    struct Particle {
        Vec3 position, velocity;  // world space
        float age, life, size;
    };
    std::vector<Particle> particles;
    // The colour a particle is drawn in now (start to end colour over its life).
    Colour colourOf(const Particle& p) const;

private:
    void emit(int count);
    bool playing_ = false;
    double time_ = 0;           // into the emission since play
    long long burstsDone_ = 0;  // cycles whose burst has been emitted
};

// Advances every enabled animator, particle effect and IK chain of the
// current World (in that order: IK bends what the animators posed);
// AnimationStep calls it after lateUpdate with the scaled frame time.
// Components join when enabled and leave when disabled.
namespace AnimationSystem {
void advance(float dt);
// How many live members it holds (for tests).
size_t animatorCount();
size_t particleSystemCount();
}  // namespace AnimationSystem

// The animation part of the frame: an engine system of the World
// (FramePhase::AfterLateUpdate) that advances AnimationSystem by the frame's
// scaled time.
class AnimationStep : public WorldSystem {
public:
    void runFrame(World& world) override;
};

}  // namespace pb
