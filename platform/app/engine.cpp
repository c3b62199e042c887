/*
 * Registers the engine's systems with a World by frame phase, and holds the step that draws.
 * DrawStep keeps a pointer to a Presentation it does not own and hands each frame over to it. With
 * none set the frame passes undrawn, so a World can run without a window.
 */
#include "platform/app/engine.h"

#include <string>

#include "platform/ads/ads.h"
#include "platform/anim/animator.h"
#include "platform/app/presentation.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/press_dispatch.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace pb {

void DrawStep::runFrame(World&) {
    if (presentation_) presentation_->drawFrame();
}

void DrawStep::sceneLoaded(World& world, std::string_view scene) {
    // A camera kept from an earlier scene, or one switched off for now,
    // counts: the scene can be seen through it.
    if (world.findObjectOfType<Camera>(true)) return;
    Log::error("the scene \"" + std::string(scene) +
               "\" has no camera: nothing but the background is drawn until one is added");
}

void registerEngineSystems(World& world) {
    world.addSystem<InputSystem>(FramePhase::Input);
    world.addSystem<UiInput>(FramePhase::Input);
    world.addSystem<PressDispatch>(FramePhase::Input);
    world.addSystem<ads::AdsStep>(FramePhase::Input);
    world.addSystem<PhysicsWorld2D>(FramePhase::Physics);
    world.addSystem<TweenSystem>(FramePhase::AfterSequences);
    world.addSystem<AnimationStep>(FramePhase::AfterLateUpdate);
    world.addSystem<AudioStep>(FramePhase::AfterLateUpdate);
    // After AnimationStep, so that a frame shows the poses of its own step and not those of the
    // one before.
    world.addSystem<DrawStep>(FramePhase::AfterLateUpdate);
}

}  // namespace pb
