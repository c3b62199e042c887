#pragma once
// The engine's systems, registered with a World in the frame order that
// world.h documents. The game and the test harness register the same set, so
// a test frame is a game frame without a window.
//
//   World world;
//   registerEngineSystems(world);
//   world.system<InputSystem>()->setSource(fingers);
#include <string_view>

#include "platform/scene/world_system.h"

namespace pb {

class Presentation;

// The drawing part of the frame (FramePhase::AfterLateUpdate, last): draws
// through the Presentation attached to the World, if any. It also reports a
// scene loaded without any camera, which shows nothing but the background.
class DrawStep : public WorldSystem {
public:
    void runFrame(World& world) override;
    void sceneLoaded(World& world, std::string_view scene) override;
    // Set by Presentation::attach and detach.
    void setPresentation(Presentation* p) { presentation_ = p; }
    Presentation* presentation() const { return presentation_; }

private:
    Presentation* presentation_ = nullptr;
};

// Registers, in this order: InputSystem, UiInput, PressDispatch and
// ads::AdsStep (input; it also brings the advert layer's UI components),
// PhysicsWorld2D (physics), TweenSystem (after timed sequences), and
// AnimationStep, AudioStep and DrawStep (after lateUpdate). Call it once,
// right after making the World and before creating or loading anything.
void registerEngineSystems(World& world);

}  // namespace pb
