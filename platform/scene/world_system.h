#pragma once
// Engine services that take part in the World's frame: input, UI touches,
// presses on colliders, physics, tweens, animation, sound and drawing. The
// World knows them only through this interface. Each is registered with its
// place in the frame and runs there, after the ones registered before it at
// the same place (platform/app's registerEngineSystems registers the engine's
// set; see the frame order in world.h).
#include <string_view>

namespace pb {

class World;

// The places in a frame that belong to registered systems.
enum class FramePhase {
    Input,            // first: this frame's fingers and keys, and what they press
    Physics,          // fixed steps and their contact calls, before start and update
    AfterSequences,   // after update and timed sequences, before lateUpdate
    AfterLateUpdate,  // after lateUpdate: animation, sound, drawing
};

class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    // Its part of one frame of `world`.
    virtual void runFrame(World& world) = 0;
    // A scene has just been loaded into `world` (its objects awake and
    // enabled, none started yet).
    virtual void sceneLoaded(World& /*world*/, std::string_view /*scene*/) {}
};

}  // namespace pb
